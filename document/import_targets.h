// Import targets: each reads one import source (an older project, a column text file, TMX, CSV,
// a dictionary or a translation repository file) and delivers its strings as import data for
// the importer, or straight into a translation memory. Registered with their own factory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/str_utils.h"
#include "core/text_file.h"
#include "document/targets.h"

namespace ql {

class TImportDatas;
class TImportLanguages;
class TImportOptions;

// What a memory works out of a pair's native before it stores the pair.
class TImportPrepared {
 public:
  virtual ~TImportPrepared() = default;
};

// Prepares natives on a thread of its own (the one reading the file), ahead of their storing.
class IImportPreparer {
 public:
  virtual ~IImportPreparer() = default;
  virtual std::unique_ptr<TImportPrepared> Prepare(const WideString& Native, const AnsiString& SourceLanguage) = 0;
};

// What an import needs of a translation memory.
class IImportMemory {
 public:
  virtual ~IImportMemory() = default;
  // The culture id of the memory's own source language.
  virtual AnsiString GetSourceLanguage() const = 0;
  virtual void ImportTranslation(const WideString& Native, const AnsiString& SourceLanguage,
                                 const AnsiString& TargetLanguage, const WideString& Translation) = 0;
  // A preparer for another thread, made on the caller's (null: the memory prepares nothing).
  virtual std::unique_ptr<IImportPreparer> MakePreparer() { return nullptr; }
  // ImportTranslation with what the preparer made of the native.
  virtual void ImportPrepared(const WideString& Native, const AnsiString& SourceLanguage,
                              const AnsiString& TargetLanguage, const WideString& Translation,
                              std::unique_ptr<TImportPrepared> Prepared) {
    (void)Prepared;
    ImportTranslation(Native, SourceLanguage, TargetLanguage, Translation);
  }
};

// GetAvailableData bits.
inline constexpr uint8_t adContexts = 1;
inline constexpr uint8_t adComments = 2;
inline constexpr uint8_t adStatuses = 4;

class TImportTarget : public TTarget {
  QL_ABSTRACT_CLASS(TImportTarget, TTarget)

 public:
  using TProgressEvent = std::function<void(TImportTarget& Sender, bool& Cancel, int64_t Total, int64_t Position)>;

  // New virtual operations, in slot order.
  virtual uint8_t GetAvailableData() = 0;
  virtual WideString GetSourceName() const = 0;
  virtual void Import() = 0;
  // Adds the source's native language.
  virtual void FindNativeLanguages(std::vector<AnsiString>& List) { (void)List; }

  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int) override {}
  AnsiString GetImage() const override { return "Import"; }
  AnsiString GetXliffDataType() const override { return "x-import"; }
  WideString GetFileName() const override { return GetSourceName(); }

  IImportMemory* Memory = nullptr;       // not owned; set: pairs go to the memory
  TDocument* ImportDocument = nullptr;   // not owned; set: progress through the global task
  TImportDatas* Datas = nullptr;         // not owned
  TImportLanguages* Languages = nullptr; // not owned
  TProgressEvent OnProgress;

 protected:
  // True: stop the import.
  bool ReportProgress(int64_t Total, int64_t Position);
  // Puts Translation of TargetLanguage into the entry (made when missing) of Native.
  void DeliverByNative(const WideString& Native, const AnsiString& TargetLanguage, const WideString& Translation);
  int ColumnCount() const;
};

class TFileImportTarget : public TImportTarget {
  QL_ABSTRACT_CLASS(TFileImportTarget, TImportTarget)

 public:
  WideString GetSourceName() const override { return Utf8ToWide(FileName); }
  virtual void CheckFile() {}
  AnsiString FileName;
};

// An older (version 5) project's rows and translations.
class TProjectImportTarget : public TFileImportTarget {
  QL_CLASS(TProjectImportTarget, TFileImportTarget)

 public:
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override;
  AnsiString GetKindName() const override { return "Quillory project"; }
  uint8_t GetAvailableData() override { return FOldProject ? 0 : 63; }
  void CheckFile() override;
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;

 private:
  bool FOldProject = false;
};

// Column kinds of a text file layout.
enum TTextColumnKind : uint8_t { tckNative, tckContext, tckComment, tckIgnore, tckTranslation };
struct TTextImportColumn {
  TTextColumnKind Kind = tckIgnore;
  AnsiString Language;  // culture id of a translation column
};

class TTextImportTarget : public TFileImportTarget {
  QL_CLASS(TTextImportTarget, TFileImportTarget)

 public:
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override;
  AnsiString GetKindName() const override { return "Text file"; }
  uint8_t GetAvailableData() override;
  void FindNativeLanguages(std::vector<AnsiString>& List) override { FindLanguages(List); }
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;

  std::vector<TTextImportColumn> Columns;
  TQlTextFileFormat Format = tffAnsi;
  TQlQuoteType QuoteType = qtDouble;
  WideChar Delimiter = u'\t';
  WideString CommentMarker;
  int32_t IgnoreCount = 0;
};

class TTmxImportTarget : public TFileImportTarget {
  QL_CLASS(TTmxImportTarget, TFileImportTarget)

 public:
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override;
  AnsiString GetKindName() const override { return "Translation Memory Exchange file"; }
  uint8_t GetAvailableData() override;
  void FindNativeLanguages(std::vector<AnsiString>& List) override { FindLanguages(List); }
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;

 private:
  void Analyse();
  bool FAnalysed = false;
  uint8_t FFoundData = 0;
  std::vector<AnsiString> FLanguages;
};

class TCsvImportTarget : public TFileImportTarget {
  QL_CLASS(TCsvImportTarget, TFileImportTarget)

 public:
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override;
  AnsiString GetKindName() const override { return "Comma Separated Values file"; }
  uint8_t GetAvailableData() override { return 0; }
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;

  AnsiString Language;
  uint8_t Separator = 0;
};

class TQldImportTarget : public TFileImportTarget {
  QL_CLASS(TQldImportTarget, TFileImportTarget)

 public:
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override;
  AnsiString GetKindName() const override { return "Quillory dictionary file"; }
  uint8_t GetAvailableData() override { return 0; }
  void FindNativeLanguages(std::vector<AnsiString>& List) override;
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;
};

class TBorlandTrImportTarget : public TFileImportTarget {
  QL_CLASS(TBorlandTrImportTarget, TFileImportTarget)

 public:
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override;
  AnsiString GetKindName() const override { return "Borland translation repository file"; }
  uint8_t GetAvailableData() override { return 0; }
  void FindNativeLanguages(std::vector<AnsiString>& List) override;
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;
};

// Import-target classes in registration order.
class TImportTargetFactory {
 public:
  // Raises "Import target %s has allready been registered" for a listed class.
  void Register(const TQlClass& Class);
  int GetCount() const { return static_cast<int>(FClasses.size()); }
  const TQlClass* GetClass(int Index) const { return FClasses.at(static_cast<size_t>(Index)); }

 private:
  std::vector<const TQlClass*> FClasses;
};
TImportTargetFactory& ImportTargetFactory();
void ResetImportTargetFactory();
// Start-up of the import unit: the import-target classes (factory and class-by-name registry)
// and the options' "import" section class.
void RegisterImportTargets();

// Reads Target's source whole, then merges it into Document: a source that cannot be read
// raises before the document changes. LanguageIndex -1 takes every project language the source
// holds, another index that language only.
void ImportIntoDocument(TDocument& Document, TImportTarget& Target, const TImportOptions& Options,
                        int LanguageIndex = -1);
// A new import target of the registered class whose file type has the extension of FileName
// (case ignored), its file name set and checked; nullptr when no class reads such files.
std::unique_ptr<TFileImportTarget> CreateFileImportTarget(const std::filesystem::path& FileName);

}  // namespace ql
