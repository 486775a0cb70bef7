// One old target on its way into the new project file: its string rows merged by converted name,
// ordered by their keys, and written as a "target" element with its context excludes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/name_keys.h"
#include "Utils/qpr2q7p/scanner_options.h"
#include "Utils/qpr2q7p/target_tables.h"
#include "core/ql_string.h"

namespace ql {

class TNode;
class TRow;
class TTranslation;
class TTarget;
class TNativeXml;
class TXmlNode;

// How the text-file options of an old key-file target are read. Without an installed reader the
// key-file target's own options are read (TAB delimiter and no quotes for another class); tests
// install one to supply other values.
using TKeyFileSyntaxReader = std::function<TKeyFileSyntax(const TTarget& Target)>;
void SetKeyFileSyntaxReader(TKeyFileSyntaxReader Reader);

// The row writer that the targets of one project share while their rows are written.
class TRowElementWriter;
struct TRowWriterCache {
  std::unique_ptr<TRowElementWriter> Rows;
  // The element writer Rows writes through now and the languages it was made for.
  uint64_t RowsFor = 0;
  const void* RowsLanguages = nullptr;
  // The user's collation opened once for the project's targets, when the first needs it.
  std::unique_ptr<TNameKeys> Keys;
  // The document's languages in key order, found once for its targets.
  struct TLanguages;
  std::unique_ptr<TLanguages> Languages;
  // The texts of the row being written, one per language: room the targets' rows take in turn.
  struct TRowTexts;
  std::unique_ptr<TRowTexts> Texts;
  // The markup of the targets' "options" around their file name, per kind and writer.
  struct TOptionsShape {
    const TNativeXml* Settings;
    int Level;
    ConverterKind Kind;
    AnsiChar Delimiter;
    TQlQuoteType Quote;
    std::vector<std::string> Pieces;
  };
  std::vector<TOptionsShape> OptionsShapes;
  // A node's path while its rows are collected: room the targets take in turn.
  WideString Path;
  // Made and destroyed where TLanguages is complete.
  TRowWriterCache();
  ~TRowWriterCache();
};

// The converted string rows of a target, in the order the new file lists them: an index of the
// document's own rows, read again only as each row is written.
class TQPRRowIndex;

class TQPRTarget {
 public:
  explicit TQPRTarget(TTarget& Target);
  ~TQPRTarget();
  TQPRTarget(const TQPRTarget&) = delete;
  TQPRTarget& operator=(const TQPRTarget&) = delete;

  // Converter kind of the target's look-up row; 0 without one.
  ConverterKind GetKind() const;
  // The kinds are texts of the look-up table, which lives as long as the program.
  WideStringView GetOldKind() const;
  // The scanner name, "CustomText" for the text scanner; empty without a look-up row.
  WideStringView GetNewKind() const;
  // The look-up row of the target's kind; -1 without one.
  int GetLutRow() const { return FLutRow; }
  const std::string& GetScannerGuid() const;

  // Indexes the target's string rows by converted name: the first old row of a name gives the
  // row's values and, per project language, its translation; the project's languages are
  // listed by code without regard to case, the first of equal codes kept. A project without
  // languages gives no rows. A row whose context does not begin with the target's name is an
  // internal error (EAssertionFailed).
  void CollectRows();
  // The "target" element under Targets with its options and "stringdata"; nothing without Targets
  // or scanner identifier. With Streamed the rows are made only while the document is written
  // (the target's document must live until then) and the index goes with the element;
  // otherwise they are added to the tree now. The rows stay counted.
  void WriteTargetXml(TXmlNode* Targets, bool Streamed);
  // The document's excluded contexts that belong to this target, converted, under Excludes.
  // With Owned (the places of this target's contexts among the document's, as
  // ExcludedContextsByTarget gives them) no other target is looked at.
  void WriteContextExcludes(TXmlNode* Excludes, const std::vector<size_t>* Owned = nullptr) const;
  int GetRowCount() const { return FRowCount; }

  const WideString& GetName() const { return *FNameOf; }

  // Told the target's name and a row's name for each row written whose texts hold characters
  // that XML 1.0 cannot (set before WriteTargetXml; called while the rows are written).
  // Kinds: what XML 1.0 cannot hold that they hold (XmlRefusedKinds).
  std::function<void(const WideString& TargetName, WideStringView RowName, int Kinds)> OnControlCharacters;
  // Told the target's name and an excluded context (as the old project holds it) for each one
  // written whose text XML 1.0 cannot hold (called by WriteContextExcludes).
  std::function<void(const WideString& TargetName, WideStringView Context)> OnControlContext;
  // The same for texts that hold a lone surrogate (written as U+FFFD), with the first of them.
  std::function<void(const WideString& TargetName, WideStringView RowName, char16_t Unit)> OnLoneSurrogate;
  std::function<void(const WideString& TargetName, WideStringView Context, char16_t Unit)> OnLoneSurrogateContext;
  // Told each old row that becomes the same row of the new project as an old row before it (the
  // new project keys names without regard to case): Kept gives that row whole, LeftOut is left
  // out (set before CollectRows; called by it).
  std::function<void(const WideString& TargetName, WideStringView NewName, const TRow& Kept, const TRow& LeftOut)>
      OnRowLeftOut;
  // Told each row kept whose translation into a language is empty but was stored (an empty text,
  // or a comment alone): the new project holds no empty translation (set before CollectRows).
  std::function<void(const WideString& TargetName, WideStringView RowName, const WideString& LanguageCode,
                     const TTranslation& Translation)>
      OnEmptyTranslation;
  // Shared with the project's other targets (set before WriteTargetXml); none: a writer of its own.
  std::shared_ptr<TRowWriterCache> RowWriters;

 private:
  void CollectNode(const TNode& Node, TQPRRowIndex& Index);
  // Node's path (TNode::GetPath from the document), the target's name taken as it is, into Path.
  void PathOf(const TNode& Node, WideString& Path) const;
  // The "target" element with its options and an empty "stringdata"; nullptr without Targets
  // or scanner identifier.
  TXmlNode* WriteTargetElement(TXmlNode* Targets) const;
  // The index tells its reports of the rows written (OnControlCharacters, OnLoneSurrogate).
  void SetRowReports();
  // RowWriters' keys, or the target's own without it.
  const TNameKeys& Keys();

  TTarget& FTarget;  // not owned
  // The name, until the streamed element takes it over: then FNameOf is the element's, which
  // FHolder keeps.
  WideString FName;
  const WideString* FNameOf = &FName;
  std::shared_ptr<const void> FHolder;
  WideString FPath;  // PathOf's room without RowWriters
  int FLutRow;
  std::unique_ptr<TNameKeys> FKeys;
  std::unique_ptr<TQPRRowIndex> FIndex;
  int FRowCount = 0;
};

}  // namespace ql
