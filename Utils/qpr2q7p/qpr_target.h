// One old target on its way into the new project file: its string rows collected once per
// project language, merged by converted name, and written as a "target" element with its
// context excludes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Utils/qpr2q7p/name_keys.h"
#include "Utils/qpr2q7p/scanner_options.h"
#include "Utils/qpr2q7p/target_tables.h"
#include "core/ql_string.h"

namespace ql {

class TNode;
class TRow;
class TTarget;
class TXmlNode;

// One language's translation of a converted row.
class TQPRTranslation {
 public:
  TQPRTranslation(AnsiString LanguageCode, WideString Value, WideString Comment, uint8_t Status);

  WideString GetStatusText() const;
  // A "lang" element under Parent; nothing for an absent parent or an empty translation.
  void WriteXml(TXmlNode* Parent) const;

  AnsiString LanguageCode;
  WideString Value;
  WideString Comment;
  uint8_t Status;  // TTranslationStatus ordinal
};

// One converted row with its translations, ordered by language code without regard to case.
class TQPRRow {
 public:
  TQPRRow(WideString Name, WideString Native, WideString Comment, uint8_t Status, bool ReadOnly, int32_t MaxChars);

  // Adds the translation unless one for that language code is present. LanguageKey is the code's
  // key (TNameKeys); it must outlive the row (the target keeps one per language).
  void AddTranslation(WideString Value, WideString Comment, uint8_t Status, const AnsiString& LanguageCode,
                      const std::string& LanguageKey);
  WideString GetStatusText() const;
  // A "row" element with its "native" and "lang" children; nothing for an absent parent.
  void WriteXml(TXmlNode* Parent) const;
  // Room for Count translations, so that adding them one by one does not move them again.
  void ReserveTranslations(size_t Count) { FTranslations.reserve(Count); }

  WideString Name;
  WideString Native;
  WideString Comment;
  uint8_t Status;  // TRowStatus ordinal
  bool ReadOnly;
  int32_t MaxChars;

 private:
  // Key order; few entries, so a sorted vector.
  std::vector<std::pair<const std::string*, TQPRTranslation>> FTranslations;
};

// How the text-file options of an old key-file target are read. Without an installed reader the
// key-file target's own options are read (TAB delimiter and no quotes for another class); tests
// install one to supply other values.
using TKeyFileSyntaxReader = std::function<TKeyFileSyntax(const TTarget& Target)>;
void SetKeyFileSyntaxReader(TKeyFileSyntaxReader Reader);

class TQPRTarget {
 public:
  explicit TQPRTarget(TTarget& Target);
  ~TQPRTarget();
  TQPRTarget(const TQPRTarget&) = delete;
  TQPRTarget& operator=(const TQPRTarget&) = delete;

  // Converter kind of the target's look-up row; 0 without one.
  ConverterKind GetKind() const;
  WideString GetOldKind() const;
  // The scanner name, "CustomText" for the text scanner; empty without a look-up row.
  WideString GetNewKind() const;
  std::string GetScannerGuid() const;

  // One pass over the target's string rows for the language that the caller selected in the
  // document. A row whose context does not begin with the target's name is an internal error
  // (EAssertionFailed).
  void CollectRows(const AnsiString& LanguageCode);
  // The "target" element under Targets; nothing without Targets or scanner identifier.
  void WriteTargetXml(TXmlNode* Targets) const;
  // The same element, each converted row freed as soon as it is written, so that the rows and
  // the new tree are not held side by side. The rows stay counted; collecting afterwards
  // starts from no rows.
  void MoveTargetXml(TXmlNode* Targets);
  // The document's excluded contexts that belong to this target, converted, under Excludes.
  void WriteContextExcludes(TXmlNode* Excludes) const;
  int GetRowCount() const { return static_cast<int>(FRows.size() + FMovedRows); }

  const WideString& GetName() const { return FName; }

 private:
  void CollectNode(const TNode& Node);
  void CollectRow(const TRow& Row);
  // The converted row of an old row; nullptr for a row that is skipped.
  TQPRRow* ConvertedRow(const TRow& Row);
  // The "target" element with its options and an empty "stringdata"; nullptr without Targets
  // or scanner identifier.
  TXmlNode* WriteTargetElement(TXmlNode* Targets) const;

  TTarget& FTarget;  // not owned
  WideString FName;
  int FLutRow;
  AnsiString FLanguageCode;
  const std::string* FLanguageKey = nullptr;
  std::deque<std::string> FLanguageKeys;  // stable addresses for the rows' translations
  TNameKeys FKeys;
  std::map<std::string, std::unique_ptr<TQPRRow>> FRows;
  // Contexts do not change between the language passes: each old row is converted once.
  std::unordered_map<const TRow*, TQPRRow*> FConverted;
  // The rows of the first pass in the order met; a later pass that meets them in the same order
  // finds each at FNext without a look-up.
  std::vector<std::pair<const TRow*, TQPRRow*>> FOrder;
  size_t FNext = 0;
  size_t FMovedRows = 0;  // rows written and freed by MoveTargetXml
};

}  // namespace ql
