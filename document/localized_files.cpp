/*
 * Works out where the localized copy of a file goes and what it is called, from a rule of output
 * folder, file kind, language coding and two separators. A rule takes its values from a row of the
 * defaults table, from another rule or from an XML tag. The name requests all end in
 * BuildLocalizedFileName, which gets the language part from LanguageCodeForCoding and places the
 * result relative to the folder of the rule's owner. Writing compares the rule with a defaults row
 * held once for the whole process, so that row has to be set before a rule is written.
 */
#include "document/localized_files.h"

#include "core/cultures.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/locale_tables.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/project_targets.h"
#include "document/storage_targets.h"
#include "document/targets.h"

namespace ql {

namespace {

// A row's position is its number for LoadDefaults, IsDefault and SetDefaultsRow, so a row put in
// the middle changes what the numbers after it mean. Row 0 also serves for numbers out of range.
constexpr TLocalizedFileData DefaultsTable[LocalizedFileDataCount] = {
    {lfkDirectory, lfcQuillory, "_", "_"}, {lfkBundle, lfcQuillory, "_", "_"}, {lfkDirectory, lfcNet, ".", "-"},
    {lfkBundle, lfcNet, ".", "-"},         {lfkBundle, lfcIso, "_", "-"},      {lfkExtension, lfcWindows, "", ""},
};

// One value shared by the getter, the setter and TDefaultsRowScope; it starts at row 0.
uint8_t& DefaultsRowValue() {
  static uint8_t Row = 0;
  return Row;
}

bool SameFolderText(const AnsiString& A, const AnsiString& B) { return CompareFolded(Utf8ToWide(A), Utf8ToWide(B)) == 0; }

inline bool IsFolderSeparator(char C) { return C == '\\' || C == '/'; }

// Dir lies inside Folder: Folder is a prefix (ignoring case) that ends at a folder boundary.
bool IsInsideFolder(const AnsiString& Dir, const AnsiString& Folder) {
  // The size test leaves out the folder itself and makes the index Dir[Folder.size()] below valid.
  if (Folder.empty() || Dir.size() <= Folder.size()) return false;
  if (CompareFolded(Utf8ToWide(Dir.substr(0, Folder.size())), Utf8ToWide(Folder)) != 0) return false;
  // Without the boundary test, "C:\application" would count as inside "C:\app": the character
  // after the prefix is "l", not a separator. A folder such as "C:\" carries its boundary at its
  // own end.
  return IsFolderSeparator(Folder.back()) || IsFolderSeparator(Dir[Folder.size()]);
}

}  // namespace

// The order must be that of the enum, because ReadFromTag casts the ordinal of a name back to the
// kind. The names are also what the file holds, so renaming one leaves stored rules unread.
const TEnumNames& LocalizedFileKindNames() {
  static const TEnumNames Names{"lfkDirectory", "lfkBundle", "lfkExtension"};
  return Names;
}

const TEnumNames& LocalizedFileCodingNames() {
  static const TEnumNames Names{"lfcQuillory", "lfcIso", "lfcNet", "lfcWindows"};
  return Names;
}

const TLocalizedFileData& LocalizedFileDefaults(int Row) {
  return DefaultsTable[Row >= 0 && Row < LocalizedFileDataCount ? Row : 0];
}

const char* DefaultLocaleSeparator(TLocalizedFileCoding Coding) {
  switch (Coding) {
    case lfcNet: return ".";
    case lfcWindows: return "";
    default: return "_";
  }
}

const char* DefaultCountrySeparator(TLocalizedFileCoding Coding) {
  switch (Coding) {
    case lfcNet: return "-";
    case lfcWindows: return "";
    default: return "_";
  }
}

uint8_t TLocalizedFile::GetDefaultsRow() { return DefaultsRowValue(); }
void TLocalizedFile::SetDefaultsRow(uint8_t Row) { DefaultsRowValue() = Row; }

// Remembers the row in force and the destructor puts it back, so scopes may be nested as long as
// they end in reverse order.
TLocalizedFile::TDefaultsRowScope::TDefaultsRowScope(uint8_t Row) : FPrevious(DefaultsRowValue()) {
  DefaultsRowValue() = Row;
}

TLocalizedFile::TDefaultsRowScope::~TDefaultsRowScope() { DefaultsRowValue() = FPrevious; }

void TLocalizedFile::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class passes on what the base copies and leaves the rule's own fields as
  // they are. The owner is not among the fields copied here.
  if (const auto* Rule = dynamic_cast<const TLocalizedFile*>(&Source)) {
    OutputDir = Rule->OutputDir;
    Kind = Rule->Kind;
    Coding = Rule->Coding;
    LocaleSeparator = Rule->LocaleSeparator;
    CountrySeparator = Rule->CountrySeparator;
  }
}

bool TLocalizedFile::Equals(const TQlObject& Obj) const {
  if (!TQlXmlObject::Equals(Obj)) return false;
  const auto* Rule = dynamic_cast<const TLocalizedFile*>(&Obj);
  return Rule && OutputDir == Rule->OutputDir && Kind == Rule->Kind && Coding == Rule->Coding &&
         LocaleSeparator == Rule->LocaleSeparator && CountrySeparator == Rule->CountrySeparator;
}

int TLocalizedFile::GetElementKind() const { return ekEmpty; }

void TLocalizedFile::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  const TLocalizedFileData& Row = LocalizedFileDefaults(GetDefaultsRow());
  Attributes.WriteString(u"outputdir", Utf8ToWide(StoredRelativePath(OutputDir, GetOwnerDir())), true, {});
  // Kind and coding are left out when they equal the current row's. ReadFromTag keeps the values
  // it finds when they are missing, so the reading rule must already hold those of the same row.
  if (Kind != Row.Kind) Attributes.WriteString(u"kind", Utf8ToWide(LocalizedFileKindNames().NameOf(Kind)), false, {});
  if (Coding != Row.Coding)
    Attributes.WriteString(u"coding", Utf8ToWide(LocalizedFileCodingNames().NameOf(Coding)), false, {});
  Attributes.WriteString(u"localeseparator", Utf8ToWide(LocaleSeparator), true, Utf8ToWide(Row.LocaleSeparator));
  Attributes.WriteString(u"countryseparator", Utf8ToWide(CountrySeparator), true, Utf8ToWide(Row.CountrySeparator));
}

void TLocalizedFile::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The stored path is relative to the owner's folder, so Owner must be set before the tag is
  // read. A missing attribute clears the folder, unlike kind and coding, which then stay.
  if (const TQlXmlAttribute* Dir = A.Find(u"outputdir"))
    OutputDir = StoredAbsolutePath(WideToUtf8(Dir->GetValue()), GetOwnerDir());
  else
    OutputDir.clear();
  if (A.Find(u"kind")) {
    const int Value = LocalizedFileKindNames().OrdinalOf(WideToUtf8(A.ReadString(u"kind")));
    // An unknown name gives a negative ordinal and leaves the present kind in place.
    if (Value >= 0) Kind = static_cast<TLocalizedFileKind>(Value);
  }
  if (A.Find(u"coding")) {
    const int Value = LocalizedFileCodingNames().OrdinalOf(WideToUtf8(A.ReadString(u"coding")));
    if (Value >= 0) Coding = static_cast<TLocalizedFileCoding>(Value);
  }
  // Read after the coding, since the fallbacks of both separators depend on it.
  LocaleSeparator = WideToUtf8(A.ReadString(u"localeseparator", Utf8ToWide(DefaultLocaleSeparator(Coding))));
  CountrySeparator = WideToUtf8(A.ReadString(u"countryseparator", Utf8ToWide(DefaultCountrySeparator(Coding))));
}

// OutputDir is not part of a row and keeps its value.
void TLocalizedFile::LoadDefaults(int Row) {
  const TLocalizedFileData& Data = LocalizedFileDefaults(Row);
  Kind = Data.Kind;
  Coding = Data.Coding;
  // Loaded at every target's making and again at its start: mostly the separators it holds.
  const auto Keep = [](AnsiString& Text, std::string_view Value) {
    if (Text != Value) Text.assign(Value);
  };
  Keep(LocaleSeparator, Data.LocaleSeparator);
  Keep(CountrySeparator, Data.CountrySeparator);
}

bool TLocalizedFile::IsDefault(int Row) const {
  TLocalizedFile Fresh;
  Fresh.Owner = Owner;
  Fresh.LoadDefaults(Row);
  // An output folder equal to the owner's folder counts as default, just like an empty one; with
  // any other folder Equals fails.
  if (!OutputDir.empty()) Fresh.OutputDir = GetOwnerDir();
  return Equals(Fresh);
}

// A null owner, or one of another class, gives an empty folder, which BuildLocalizedFileName
// treats as having no source folder to compare with.
AnsiString TLocalizedFile::GetOwnerDir() const {
  if (const auto* Target = dynamic_cast<const TStorageTarget*>(Owner)) return Target->GetFileDir();
  if (const auto* Folder = dynamic_cast<const TProjectFolder*>(Owner)) return Folder->GetFileDir();
  return {};
}

AnsiString TLocalizedFile::GetLocalizedFileName(const AnsiString& FileName, const TQlCulture* Language,
                                                bool CreateDir) const {
  return GetLocalizedFileNameOfKind(FileName, Language, CreateDir, Kind);
}

AnsiString TLocalizedFile::GetLocalizedFileNameOfKind(const AnsiString& FileName, const TQlCulture* Language,
                                                      bool CreateDir, TLocalizedFileKind AKind) const {
  return BuildLocalizedFileName(FileName, Language, "all", CreateDir, OutputDir, GetOwnerDir(), CountrySeparator,
                                LocaleSeparator, Coding, AKind);
}

// Without an owner or a document the language is null, and the name then carries "all" in place of
// a code.
AnsiString TLocalizedFile::GetCurrentLocalizedFileName(const AnsiString& FileName, bool CreateDir) const {
  const TDocument* Document = Owner ? Owner->GetDocument() : nullptr;
  return GetLocalizedFileName(FileName, Document ? Document->GetCurrentLanguage() : nullptr, CreateDir);
}

AnsiString TLocalizedFile::GetOwnerLocalizedFileName() const {
  AnsiString FileName;
  if (const auto* Target = dynamic_cast<const TStorageTarget*>(Owner))
    FileName = Target->FileName;
  else if (const auto* Folder = dynamic_cast<const TProjectFolder*>(Owner))
    FileName = Folder->FileName;
  else
    return {};
  return GetCurrentLocalizedFileName(FileName, false);
}

AnsiString TLocalizedFile::LanguageCodeForCoding(const TQlCulture* Language, TLocalizedFileCoding Coding,
                                                 const AnsiString& CountrySep) {
  if (!Language) return {};
  const AnsiString Sep = CountrySep.empty() ? AnsiString(DefaultCountrySeparator(Coding)) : CountrySep;
  const AnsiString Lang = Language->GetLanguage();
  const AnsiString Country = Language->GetCountry();
  const AnsiString Variant = Language->GetVariant();
  uint8_t Script = Language->GetScript();
  // Resolved here so that the script tests below see the actual script rather than the default
  // marker.
  if (Script == scDefault) Script = Language->GetDefaultScript();
  const auto WithCountry = [&](const AnsiString& Code) { return Country.empty() ? Code : Code + Sep + Country; };

  switch (Coding) {
    case lfcIso:
      return WithCountry(Lang);
    case lfcNet:
      // Chinese without a country is told apart by script, "zh-CHT" or "zh-CHS"; with a country it
      // falls through to the plain form, such as "zh-TW".
      if (Lang == "zh" && Country.empty()) return "zh" + Sep + (Script == scChineseTraditional ? "CHT" : "CHS");
      // Nynorsk gives "nn-NO" whatever the country. Otherwise country NO gives "nb-NO", and no
      // country gives plain "no".
      if (Lang == "no") {
        if (Variant == "NYNORSK") return "nn" + Sep + "NO";
        return WithCountry(Country == "NO" ? "nb" : "no");
      }
      // Cyrillic names the home country even when the culture has none: "az" becomes "az-AZ-Cyrl".
      // The Latin suffix needs that country to be set, so "az" alone stays "az". The separator
      // setting does not affect the hyphen before the script.
      if (Lang == "az" || Lang == "uz") {
        const AnsiString Upper = Lang == "az" ? "AZ" : "UZ";
        if (Script == scCyrillic) return Lang + Sep + Upper + "-Cyrl";
        if (Country == Upper) return Lang + Sep + Upper + "-Latn";
        return WithCountry(Lang);
      }
      // The code "sh" itself is not written: Cyrillic gives "sr-SP-Cyrl", country YU gives
      // "sr-SP-Latn", and the rest becomes "hr" with its country, if any.
      if (Lang == "sh") {
        if (Script == scCyrillic) return "sr" + Sep + "SP-Cyrl";
        if (Country == "YU") return "sr" + Sep + "SP-Latn";
        return WithCountry("hr");
      }
      return WithCountry(Lang);
    case lfcWindows: {
      // The abbreviation of a neutral locale id is that of its default sub-language ("DEU"); the
      // rule below shortens it.
      uint32_t Lcid = static_cast<uint32_t>(Language->GetLocaleId()) & 0xFFFF;
      // The mask keeps the language id without the sort bits. Neutral German 0x0007 has
      // sub-language 0 and becomes 0x0407.
      if (SubLangId(Lcid) == 0) Lcid = MakeLangId(PrimaryLangId(Lcid), 1);
      AnsiString Code = GetLanguageAbbreviation(Lcid);
      // Without a country the last letter goes, so "DEU" becomes "DE", while German with a country
      // keeps "DEU". Chinese keeps its full abbreviation. The empty test is needed because
      // pop_back on an empty string is undefined.
      if (Country.empty() && Lang != "zh" && !Code.empty()) Code.pop_back();
      return Code;
    }
    default: {
      AnsiString Code = WithCountry(Lang);
      // The script is added when it differs from the one the culture name already implies, after a
      // point that no separator setting changes.
      if (Script != DefaultScriptOfCultureName(Language->GetName())) {
        const AnsiString ScriptCode = GetScriptCode(Script);
        if (!ScriptCode.empty()) Code += "." + ScriptCode;
      }
      return Code;
    }
  }
}

// Builds the name in three steps: the language code, the target folder, then the pattern of the
// kind. For "main.txt" in German (Germany) with lfcQuillory and default separators, a bundle gives
// "main_de_DE.txt" and a directory gives "de_DE\main.txt".
AnsiString TLocalizedFile::BuildLocalizedFileName(const AnsiString& FileName, const TQlCulture* Language,
                                                  const AnsiString& AllName, bool CreateDir,
                                                  const AnsiString& OutputDir, const AnsiString& SourceDir,
                                                  const AnsiString& CountrySeparator,
                                                  const AnsiString& LocaleSeparator, TLocalizedFileCoding Coding,
                                                  TLocalizedFileKind Kind) {
  // An empty separator means the coding's default, so the parts are joined directly just for
  // lfcWindows, as in "mainDEU.txt".
  const AnsiString LocaleSep = LocaleSeparator.empty() ? AnsiString(DefaultLocaleSeparator(Coding)) : LocaleSeparator;
  const AnsiString CountrySep =
      CountrySeparator.empty() ? AnsiString(DefaultCountrySeparator(Coding)) : CountrySeparator;
  const AnsiString Code = Language ? LanguageCodeForCoding(Language, Coding, CountrySep) : AllName;

  const AnsiString FileDir = StoredFileDir(FileName);
  const AnsiString Base = OutputDir.empty() ? SourceDir : OutputDir;
  AnsiString Folder;
  // The place below the source folder is kept under the output folder: with source "C:\app" and
  // output "D:\out", "C:\app\sub\main.txt" goes to "D:\out\sub". A file outside the source folder
  // stays in its own folder, and the output folder is not used for it.
  if (!SourceDir.empty()) {
    if (SameFolderText(FileDir, SourceDir))
      Folder = Base;
    else if (IsInsideFolder(FileDir, SourceDir))
      Folder = AddTrailingBackslash(Base) + StoredFileDir(MakeRelativePath(FileName, SourceDir));
    else
      Folder = FileDir;
  } else {
    Folder = OutputDir.empty() ? FileDir : OutputDir;
  }
  // An empty folder is left empty, so a bare file name stays relative.
  if (!Folder.empty()) Folder = AddTrailingBackslash(Folder);

  switch (Kind) {
    case lfkBundle:
      return Folder + ExtractFileBaseName(FileName) + LocaleSep + Code + StoredFileExt(FileName);
    case lfkExtension:
      // The code takes the place of the extension, as in "main.DEU"; the locale separator plays no
      // part.
      return Folder + ExtractFileBaseName(FileName) + "." + Code;
    default: {
      // The file keeps its name and the language shows in the folder alone. CreateDir has an
      // effect for this kind only.
      const AnsiString LanguageFolder = Folder + Code;
      if (CreateDir) {
        // A folder that cannot be made shows when the file is written; the name stands.
        try {
          CreateFolderPath(ToSystemPath(LanguageFolder).string());
        } catch (const Exception&) {
        }
      }
      return AddTrailingBackslash(LanguageFolder) + StoredFileName(FileName);
    }
  }
}

}  // namespace ql
