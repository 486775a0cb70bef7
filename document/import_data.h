// Import of translations from outside: the neutral import data (one entry per native string, one
// translation per import column), the map of import columns to project languages, the import
// settings, and the importer that merges the data into a document's rows by context path and
// then by native text. The upgrade of older projects goes through the same merge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"
#include "document/document_types.h"

namespace ql {

class TEnumNames;
class TLanguage;
class TTranslation;

// Base of the objects that work on a whole document (the upgrade reader, the importer).
class TStepper {
 public:
  TStepper* Link = this;
  bool Flag = false;
  std::function<void(int Code, TQlObject* Object)> OnFirst;
  std::function<void(int Code, TQlObject* Object)> OnSecond;
};

class TDocumentWorker {
 public:
  TDocumentWorker();
  virtual ~TDocumentWorker();
  virtual void FirstNotification(int, TQlObject*) {}
  virtual void SecondNotification(int, TQlObject*) {}
  // True when the work succeeded.
  virtual bool Execute() = 0;

  TDocument* Document = nullptr;  // not owned
  TStepper& Stepper() { return *FStepper; }

 private:
  std::unique_ptr<TStepper> FStepper;
};

struct TImportTranslation {
  WideString Value;
  WideString Comment;
  TTranslationStatus Status = tsNotReady;
};

class TImportData {
 public:
  explicit TImportData(int ColumnCount) : Translations(static_cast<size_t>(ColumnCount > 0 ? ColumnCount : 0)) {}
  WideString Native;
  std::vector<TImportTranslation> Translations;
  WideString Context;
  WideString Comment;
  bool DoNotTranslate = false;
  TMessageString MessageString = msAutomatic;
  int32_t MaxChars = 0;
  int32_t MaxPixels = 0;
  // Rows of the document the merge found this entry for, by context and by native text.
  mutable int32_t TakenByContext = 0;
  mutable int32_t TakenByNative = 0;
};

// Owning list in the order of adding. Native and Context are the keys of the look-ups: set them
// before the entry is added.
class TImportDatas {
 public:
  int GetCount() const { return static_cast<int>(FItems.size()); }
  TImportData* GetItem(int Index) const;  // EListError outside the list
  TImportData* Add(std::unique_ptr<TImportData> Data);
  // The first entry with exactly that text; nullptr when none.
  TImportData* FindByNative(WideStringView Text) const;
  TImportData* FindByContext(WideStringView Text) const;

 private:
  std::vector<std::unique_ptr<TImportData>> FItems;
  std::unordered_map<WideString, TImportData*> FByNative;
  std::unordered_map<WideString, TImportData*> FByContext;
};

struct TImportLanguage {
  TLanguage* Language = nullptr;  // not owned
  int32_t LanguageIndex = -1;     // negative: the column is not imported
};

class TImportLanguages {
 public:
  AnsiString SourceLanguage;
  int GetCount() const { return static_cast<int>(FItems.size()); }
  const TImportLanguage& GetItem(int Index) const;  // EListError outside the list
  void Add(TLanguage* Language, int32_t LanguageIndex) { FItems.push_back({Language, LanguageIndex}); }
  // The first column whose language has exactly this culture id; -1 when none.
  int IndexOfId(std::string_view Id) const;

 private:
  std::vector<TImportLanguage> FItems;
};

enum TImportMethod : uint8_t { imContext, imValue, imContextFirstThenValue };
enum TImportOverwrite : uint8_t { ioNever, ioAtLeastEqualStatus, ioGreaterStatus, ioAlways };
enum TImportStatus : uint8_t { isNo, isYes, isSet };
enum TImportComment : uint8_t { icNo, icEmpty, icAll };
const TEnumNames& ImportMethodNames();
const TEnumNames& ImportOverwriteNames();
const TEnumNames& ImportStatusNames();
const TEnumNames& ImportCommentNames();

class TImportOptions : public TQlXmlObject {
  QL_CLASS(TImportOptions, TQlXmlObject)

 public:
  TImportOptions() { Clear(); }
  void Clear() override;
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TImportMethod Method = imContext;
  bool ContextAndNativeMatch = true;
  TImportOverwrite Overwrite = ioAtLeastEqualStatus;
  bool NotEmpty = true;
  bool Differs = true;
  bool PromptOverwrite = false;
  TImportStatus Status = isYes;
  TTranslationStatus TranslationStatus = tsReady;
  bool DoNotTranslate = false;
  bool MaxLength = false;
  TImportComment Comment = icEmpty;
  bool Upgrade = false;
  bool OnlyStrings = false;
};

class TImporter : public TDocumentWorker {
 public:
  // The import command of the document does nothing through this: the merge is ImportRows.
  bool Execute() override { return false; }
  int32_t LanguageIndex = -1;

  // Merges Datas into Document's rows; logs the number of translations taken.
  static void ImportRows(TDocument& Document, const TImportDatas& Datas, const TImportLanguages& Languages,
                         const TImportOptions& Options);
};

// Merges one value into one translation of a row; true when the value was taken.
bool MergeImportValue(WideStringView Native, bool ByContext, const TImportOptions& Options, TTranslation& Translation,
                      TTranslationStatus Status, const WideString& Comment, const WideString& Value);

}  // namespace ql
