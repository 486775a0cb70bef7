// The rule that names the localized copies of a file: where they go (an output folder), how the
// language shows in the name (a folder, a suffix of the base name, the extension) and how the
// language code is spelled (the product's culture ids, ISO, .NET or Windows codes).
#pragma once

#include <cstdint>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/document_types.h"
#include "document/object_pool.h"

namespace ql {

class TQlCulture;
class TEnumNames;

enum TLocalizedFileKind : uint8_t { lfkDirectory, lfkBundle, lfkExtension };
enum TLocalizedFileCoding : uint8_t { lfcQuillory, lfcIso, lfcNet, lfcWindows };
const TEnumNames& LocalizedFileKindNames();
const TEnumNames& LocalizedFileCodingNames();

struct TLocalizedFileData {
  TLocalizedFileKind Kind;
  TLocalizedFileCoding Coding;
  const char* LocaleSeparator;
  const char* CountrySeparator;
};

// The six rows owners pick their defaults from; Row outside 0..5 reads as row 0.
inline constexpr int LocalizedFileDataCount = 6;
const TLocalizedFileData& LocalizedFileDefaults(int Row);
// The separators used when a rule's separator is empty, by coding.
const char* DefaultLocaleSeparator(TLocalizedFileCoding Coding);
const char* DefaultCountrySeparator(TLocalizedFileCoding Coding);

class TLocalizedFile : public TQlXmlObject {
  QL_CLASS(TLocalizedFile, TQlXmlObject)
  // Every file target holds one: a project of many small targets makes them by the ten thousand.
  QL_POOLED_OBJECTS

 public:
  // The row a written rule compares with; an owner sets it to its own row while it writes.
  static uint8_t GetDefaultsRow();
  static void SetDefaultsRow(uint8_t Row);
  // Sets the defaults row for its lifetime and puts the previous one back, also on failure.
  class TDefaultsRowScope {
   public:
    explicit TDefaultsRowScope(uint8_t Row);
    ~TDefaultsRowScope();
    TDefaultsRowScope(const TDefaultsRowScope&) = delete;
    TDefaultsRowScope& operator=(const TDefaultsRowScope&) = delete;

   private:
    uint8_t FPrevious;
  };

  void Assign(const TQlObject& Source) override;  // not the owner
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override;  // attributes only
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  void LoadDefaults(int Row);  // kind, coding and separators; the output folder stays
  using TQlXmlObject::IsDefault;
  bool IsDefault(int Row) const;
  // The folder of the owner's file (a storage target or a project folder); else empty.
  AnsiString GetOwnerDir() const;
  AnsiString GetLocalizedFileName(const AnsiString& FileName, const TQlCulture* Language, bool CreateDir) const;
  AnsiString GetLocalizedFileNameOfKind(const AnsiString& FileName, const TQlCulture* Language, bool CreateDir,
                                        TLocalizedFileKind AKind) const;
  AnsiString GetCurrentLocalizedFileName(const AnsiString& FileName, bool CreateDir) const;
  AnsiString GetOwnerLocalizedFileName() const;

  static AnsiString LanguageCodeForCoding(const TQlCulture* Language, TLocalizedFileCoding Coding,
                                          const AnsiString& CountrySep);
  static AnsiString BuildLocalizedFileName(const AnsiString& FileName, const TQlCulture* Language,
                                           const AnsiString& AllName, bool CreateDir, const AnsiString& OutputDir,
                                           const AnsiString& SourceDir, const AnsiString& CountrySep,
                                           const AnsiString& LocaleSep,
                                           TLocalizedFileCoding Coding, TLocalizedFileKind Kind);

  TNode* Owner = nullptr;  // not owned
  AnsiString OutputDir;    // absolute; empty: the folder of the file being localized
  TLocalizedFileKind Kind = lfkDirectory;
  TLocalizedFileCoding Coding = lfcQuillory;
  AnsiString LocaleSeparator;
  AnsiString CountrySeparator;
};

}  // namespace ql
