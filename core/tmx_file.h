// TTmxFile: streams a translation-memory exchange file (TMX 1.0 to 1.4) unit by unit, reporting
// each translation variant through OnUnit, so that a large memory is never held as one tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "core/xml_file.h"

namespace ql {

class TQlProjectLanguages;

// Versions in file order: "1.0" (code "10") .. "1.4" ("14").
inline constexpr int TmxVersionCount = 5;
struct TTmxVersionData {
  const char16_t* Text;
  const char16_t* Code;
};
extern const TTmxVersionData TmxVersionData[TmxVersionCount];

// Segment types: "block", "paragraph", "sentence", "phrase".
inline constexpr int TmxSegTypeCount = 4;
extern const char16_t* const TmxSegTypes[TmxSegTypeCount];

struct TTmxFileHeader {
  WideString OTmf;
  WideString CreationTool;
  WideString CreationToolVersion;
  WideString DataType;
  int SegType = 2;
  AnsiString AdminLang;
  AnsiString SrcLang;
};

// FoundData bits.
inline constexpr uint8_t tfdContext = 1;
inline constexpr uint8_t tfdNote = 2;
inline constexpr uint8_t tfdStatus = 4;

class TTmxFile : public TQlXmlFileObject {
 public:
  struct TUnitData {
    WideString NativeText;
    AnsiString NativeLanguage;
    WideString Text;
    AnsiString Language;
    WideString Context;
    WideString UnitNote;
    WideString UnitStatus;
    WideString VariantNote;
    WideString VariantStatus;
    int Percent = 0;
  };
  using TUnitEvent = std::function<void(const TUnitData& Data, bool& Cancel)>;
  using TLanguagesEvent = std::function<void(TQlProjectLanguages& Languages)>;

  TTmxFile();
  ~TTmxFile() override;

  AnsiString NativeLanguage;
  uint8_t FoundData = 0;
  bool ReportSourceVariant = true;
  int Version = TmxVersionCount - 1;
  TTmxFileHeader Header;
  TUnitEvent OnUnit;
  TLanguagesEvent OnLanguages;

  TQlProjectLanguages& Languages() { return *FLanguages; }

  // Raises XMLException for malformed files, files cut short and bytes that are not in the
  // file's encoding (the declaration's, or UTF-8); units reported before the error stay reported.
  void LoadFromFile(const std::filesystem::path& FileName);
  // Units read whole and reported by the last load.
  int UnitsRead = 0;

  static int VersionIndex(WideStringView Text);
  static int SegTypeIndex(WideStringView Text);
  // "xml:lang" (or "lang") to the code the reader reports: "en-US" gives "en_US".
  static AnsiString LanguageCode(WideStringView Lang);

 private:
  void HandleElement(TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action);
  void ReadUnit(TQlXmlFile& Sender, int& Action);
  AnsiString VariantLanguage(const TQlXmlTag& Variant);

  std::unique_ptr<TQlProjectLanguages> FLanguages;
  // The codes of this load already in FLanguages.
  std::vector<AnsiString> FListedCodes;
  bool FRootRead = false;
};

}  // namespace ql
