/*
 * Handles binaries built with Delphi or C++Builder as localization targets: it stores their form
 * options, recognises them by a resource, finds their languages and localized files, and runs them
 * through Wine. The shared class does most of the work, while the Delphi and C++Builder classes
 * differ in where they read the resource DLL projects and in the .drc string map that only Delphi
 * uses. GetRunInfo decides which output is to be run, and CanRun, Run and OpenOriginal follow its
 * answer. The string map is loaded by BeginResourceType, serves FindDrcString and is dropped by
 * EndResourceType.
 */
#include "targets/windows/vcl_target.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "core/debug_log.h"
#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/fonts.h"
#include "core/format.h"
#include "core/format_items.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "core/tokenizers.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/mappings.h"
#include "platform/pe_file_map.h"
#include "platform/pe_resources.h"
#include "platform/process.h"
#include "targets/windows/vcl_drc_file.h"
#include "targets/windows/vcl_ini.h"
#include "targets/windows/vcl_options.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

// The order must match the ordinals of TVclScaling: ReadFormOptions casts the position of a name
// in this list straight to the enum.
const TEnumNames& VclScalingNames() {
  static const TEnumNames Names{"vsSetScaledFalse", "vsScaleForm", "vsNone"};
  return Names;
}

namespace {

namespace fs = std::filesystem;

// The file begins with "MZ": a Windows program or library.
bool IsExecutableFile(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  char Magic[2] = {};
  // A file that cannot be opened or is shorter than two bytes fails the read and counts as no
  // executable.
  return In.read(Magic, 2) && Magic[0] == 'M' && Magic[1] == 'Z';
}

// Every VCL-built binary carries the RCDATA resource "DVCLAL", in whatever language.
bool HasVclSignature(const AnsiString& FileName) {
  try {
    const pe::TMappedFile Mapped(ToSystemPath(FileName));
    const pe::TPeResourceTree Tree = pe::ReadResourceTree(pe::TPeImage(Mapped.Data()));
    for (const pe::TPeResType& Type : Tree.Types) {
      // 10 is the predefined Windows resource type RT_RCDATA; a type identified by a name instead
      // of a number cannot be it.
      if (Type.Id.Named || Type.Id.Id != 10) continue;
      for (const pe::TPeResName& Name : Type.Names)
        if (Name.Id.Named && CompareFolded(Name.Id.Name, u"DVCLAL") == 0 && !Name.Languages.empty()) return true;
    }
  } catch (const std::exception&) {
    // Not a PE image, or one whose resources cannot be read: no VCL binary.
  }
  return false;
}

// The regular files of Folder in the order the Windows file system lists them: by name, case
// ignored.
std::vector<AnsiString> FolderFiles(const fs::path& Folder) {
  std::vector<AnsiString> Names;
  std::error_code Ec;
  // The error_code overloads keep a missing or unreadable folder from throwing: the caller gets an
  // empty list, or the names collected before the error.
  for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    if (It->is_regular_file(Ec2)) Names.push_back(It->path().filename().string());
  }
  std::sort(Names.begin(), Names.end(), [](const AnsiString& A, const AnsiString& B) {
    const int Order = CompareFolded(Utf8ToWide(A), Utf8ToWide(B));
    // On a case-sensitive file system "App.de" and "app.DE" can both exist. Comparing the bytes as
    // well gives such names a fixed order, so taking the first match is repeatable.
    return Order != 0 ? Order < 0 : A < B;
  });
  return Names;
}

bool StartsWithFolded(const AnsiString& Text, const AnsiString& Prefix) {
  return Text.size() >= Prefix.size() && CompareFolded(Utf8ToWide(Text.substr(0, Prefix.size())), Utf8ToWide(Prefix)) == 0;
}

// The executables beside Path whose names begin with Path's name, in listing order.
std::vector<fs::path> ExecutablesStartingWith(const AnsiString& Path) {
  // The name is tested before the content, so only files with a matching name are opened.
  std::vector<fs::path> Result;
  const fs::path Folder = ToSystemPath(StoredFileDir(Path));
  const AnsiString Prefix = StoredFileName(Path);
  for (const AnsiString& Name : FolderFiles(Folder))
    if (StartsWithFolded(Name, Prefix) && IsExecutableFile(Folder / Name)) Result.push_back(Folder / Name);
  return Result;
}

// The locale a Windows program is started in: it picks its resource DLL by it.
AnsiString PosixLocaleOf(const TQlCulture& Language) {
  AnsiString Country = Language.GetCountry();
  // Without a country of its own the language takes its default one: "de" becomes "de_DE.UTF-8".
  // If there is no default either, the result is just "de.UTF-8".
  if (Country.empty()) Country = GetDefaultCountry(Language.GetLanguage(), Language.GetScript());
  return Language.GetLanguage() + (Country.empty() ? AnsiString() : "_" + Country) + ".UTF-8";
}

// Wine's registry and path tools speak UTF-8 in this locale, whatever the user's is.
const std::pair<std::string, std::string> WineToolLocale{"LC_ALL", "C.UTF-8"};

// The name a Windows program sees for File in the Wine prefix it runs in (Wine's own mapping,
// "Z:\..." for a file outside the prefix's drives); Wine's default mapping when it does not answer.
std::string WineFileName(const fs::path& Wine, const fs::path& File) {
  TProcessOptions Options;
  Options.Program = Wine;
  Options.Arguments = {"winepath", "-w", FileArgument(File.string())};
  Options.Capture = true;
  Options.TimeoutMs = 120000;  // a new prefix is made on the first call
  Options.Environment = {WineToolLocale};
  const TProcessResult Result = RunProcess(Options);
  std::string Name = Result.Output;
  while (!Name.empty() && (Name.back() == '\n' || Name.back() == '\r')) Name.pop_back();
  // Anything but a clean exit with exactly one line of output is distrusted. The fallback turns
  // "/opt/app/Demo.exe" into "Z:\opt\app\Demo.exe".
  if (Result.StartError || Result.TimedOut || Result.ExitCode != 0 || Name.empty() ||
      Name.find('\n') != std::string::npos) {
    Name = "Z:" + File.string();
    std::replace(Name.begin(), Name.end(), '/', '\\');
  }
  return Name;
}

// A VCL program loads the resource DLL of the language named in HKEY_CURRENT_USER
// "Software\Borland\Locales" under its own file name: the value is written in the Wine prefix the
// program runs in, through Wine's registry tool, each argument passed as it is. False when Wine
// refused it.
bool WriteWineLocale(const fs::path& Wine, const fs::path& Program, const std::string& Abbreviation) {
  TProcessOptions Options;
  Options.Program = Wine;
  // The value's name is the program's own Windows path, so each program has its separate language.
  // "/f" overwrites an earlier value without asking.
  Options.Arguments = {"reg", "add", "HKCU\\Software\\Borland\\Locales", "/v", WineFileName(Wine, Program),
                       "/t",  "REG_SZ", "/d", Abbreviation, "/f"};
  Options.Capture = true;
  Options.TimeoutMs = 120000;
  Options.Environment = {WineToolLocale};
  const TProcessResult Result = RunProcess(Options);
  return !Result.StartError && !Result.TimedOut && Result.ExitCode == 0;
}

}  // namespace

// ---- TVclBinaryTarget -------------------------------------------------------------------------

void TVclBinaryTarget::WriteFormOptions(TQlXmlAttributes& Attributes, uint8_t Options, TVclScaling Scaling) {
  // The last argument of each call agrees with what ReadFormOptions assumes for a missing
  // attribute (true, true, false). Change the two methods together, or stored documents will read
  // back differently.
  Attributes.WriteBoolean(u"scanimages", (Options & foScanImages) != 0, true, true);
  Attributes.WriteBoolean(u"setbidi", (Options & foSetBiDi) != 0, true, true);
  Attributes.WriteBoolean(u"mirrorforms", (Options & foMirrorForms) != 0, true, false);
  Attributes.WriteEnum(u"scaling", &VclScalingNames(), Scaling, true, vsSetScaledFalse);
}

void TVclBinaryTarget::ReadFormOptions(const TQlXmlAttributes& Attributes, uint8_t& Options, TVclScaling& Scaling) {
  // Options is rebuilt from nothing, but Scaling is only replaced when the tag says something
  // about it; otherwise the caller's value stays.
  Options = 0;
  if (Attributes.ReadBoolean(u"scanimages", true)) Options |= foScanImages;
  if (Attributes.ReadBoolean(u"setbidi", true)) Options |= foSetBiDi;
  if (Attributes.ReadBoolean(u"mirrorforms", false)) Options |= foMirrorForms;
  // -1 marks a missing attribute, which lets the boolean "checkscaled" decide instead: when it is
  // true, the scaling becomes vsSetScaledFalse.
  const int Ordinal = Attributes.Find(u"scaling")
                          ? VclScalingNames().OrdinalOf(WideToUtf8(Attributes.ReadString(u"scaling")))
                          : -1;
  if (Ordinal >= 0)
    Scaling = static_cast<TVclScaling>(Ordinal);
  else if (Attributes.ReadBoolean(u"checkscaled", false))
    Scaling = vsSetScaledFalse;
}

void TVclBinaryTarget::ReadDllProjectSection(const TIniText& Ini, TMyList& List) {
  // Each value holds four fields parted by "*": "German*1031*a*b" gives the name "German", the
  // locale 1031 and the two texts "a" and "b". Items are appended; List is not cleared first.
  for (const auto& [Key, Value] : Ini.ReadSection("Resource DLL Projects")) {
    TQlAnsiParser Parser(Value, qtNone, '*');
    auto Item = QlCreate<TIteLanguage>();
    Item->Name = Parser.ReadToken();
    Item->LocaleId = StrToInt(Parser.ReadToken());
    Item->Text1 = Parser.ReadToken();
    Item->Text2 = Parser.ReadToken();
    List.Add(std::move(Item));
  }
}

void TVclBinaryTarget::Assign(const TQlObject& Source) {
  TWindowsBinaryTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TVclBinaryTarget*>(&Source)) {
    // The setters are used so that Changed is called only for a value that really differs. A
    // source of another class passes on just what the base class copies.
    SetFormOptions(Other->FFormOptions);
    SetScaling(Other->FScaling);
  }
}

void TVclBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWindowsBinaryTarget::WriteAttributes(Attributes);
  WriteFormOptions(Attributes, FFormOptions, FScaling);
}

void TVclBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  // Loading writes the fields directly, not through the setters, so these options do not report a
  // change.
  ReadFormOptions(Tag.Attributes(), FFormOptions, FScaling);
  TWindowsBinaryTarget::ReadFromTag(Tag);
}

bool TVclBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TWindowsBinaryTarget::IsCompatible(Other)) return false;
  // A Windows target that is not a VCL one fails the cast and is not compatible, whatever its
  // other settings are.
  const auto* Target = dynamic_cast<const TVclBinaryTarget*>(&Other);
  return Target && Target->FFormOptions == FFormOptions && Target->FScaling == FScaling;
}

bool TVclBinaryTarget::IsFixedCharsetFont(const WideString& FontName) const {
  return IsVclFixedCharsetFont(FontName);
}

TQlEncodingFamilies TVclBinaryTarget::GetEncodingFamilies() const {
  return EncodingFamilies({efUtf8, efUtf16Le, efAnsi});
}

int TVclBinaryTarget::CountFormatItems(const WideString& Text) const {
  // This is a yes or no in the form of a count: "%s of %d" gives 1, not 2.
  return TQlFormatItems::HasDelphiItems(Text) ? 1 : 0;
}

// By index and type: "%8.2f" keeps the placeholder of "%.2f", "%0:s" that of "%s".
void TVclBinaryTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  TQlFormatItems Parsed;
  TQlFormatItems::ParseDelphi(Parsed, Text);
  AppendFormatItemKeys(Parsed, Items);
}

std::unique_ptr<TChangeFonts> TVclBinaryTarget::CreateFonts() const { return CreateVclFonts(); }

// Picks the output to run in a fixed order: the localized file, then the original program with its
// resource DLLs (Kind 1), then the multilingual file (Kind 2). Kind is 0 both for the localized
// file and when nothing fits, so callers must test RunFile for being empty.
void TVclBinaryTarget::GetRunInfo(uint8_t& Kind, AnsiString& RunFile) const {
  const TOutputItems Items = GetOutputItems();
  const TLanguage* Language = GetCurrentLanguage();
  Kind = 0;
  RunFile.clear();
  if (Items.Contains(oiLocalizedFile)) {
    RunFile = OutputFileName(oiLocalizedFile, Language);
  } else if (Items.Contains(oiResourceFile) && GetRootResources()) {
    Kind = 1;
    // A resource DLL cannot be started by itself: the original program runs and loads the DLL.
    RunFile = FileName;
  } else if (Items.Contains(oiMultilingualFile)) {
    Kind = 2;
    RunFile = OutputFileName(oiMultilingualFile, Language);
  }
}

bool TVclBinaryTarget::CanRun() const {
  uint8_t Kind = 0;
  AnsiString RunFile;
  GetRunInfo(Kind, RunFile);
  // A Windows program starts only through Wine here.
  return !RunFile.empty() && StoredFileExists(RunFile) && !FindProgramOnPath("wine").empty();
}

// Follows the same order as GetRunInfo, but for resource DLLs it takes the date of the DLL, not of
// the program that loads it. With no matching output the original file counts; a file that does
// not exist gives 0.
TDateTime TVclBinaryTarget::GetBuildTime() const {
  const TOutputItems Items = GetOutputItems();
  const TLanguage* Language = GetCurrentLanguage();
  AnsiString Built = FileName;
  if (Items.Contains(oiLocalizedFile))
    Built = OutputFileName(oiLocalizedFile, Language);
  else if (Items.Contains(oiResourceFile) && GetRootResources())
    Built = OutputFileName(oiResourceFile, Language);
  else if (Items.Contains(oiMultilingualFile))
    Built = OutputFileName(oiMultilingualFile, Language);
  return StoredFileExists(Built) ? GetFileDateTime(ToSystemPath(Built).string(), true) : 0;
}

void TVclBinaryTarget::OpenOriginal() {
  uint8_t Kind = 0;
  AnsiString RunFile;
  GetRunInfo(Kind, RunFile);
  // The original program would load a resource DLL lying beside it and appear translated. The DLLs
  // of all the document's languages are therefore deleted before it opens, and have to be built
  // again afterwards.
  if (Kind == 1)
    if (const TDocument* Document = GetDocument())
      for (int I = 0; I < Document->GetLanguageCount(); ++I) {
        const AnsiString Dll = OutputFileName(oiResourceFile, Document->GetLanguage(I));
        if (StoredFileExists(Dll)) {
          std::error_code Ec;
          // The error code is ignored on purpose of the call form: a DLL that cannot be deleted
          // does not keep the original from opening.
          fs::remove(ToSystemPath(Dll), Ec);
        }
      }
  TWindowsBinaryTarget::OpenOriginal();
}

void TVclBinaryTarget::Run() {
  uint8_t Kind = 0;
  AnsiString RunFile;
  GetRunInfo(Kind, RunFile);
  if (RunFile.empty()) return;
  const fs::path Program = ToSystemPath(RunFile);
  TProcessOptions Options;
  Options.Program = FindProgramOnPath("wine");
  if (Options.Program.empty()) throw Exception(Format(res::SWineMissing, {Utf8ToWide(Program.string())}));
  Options.Arguments = {FileArgument(Program.string())};
  // The program runs on by itself, so only a failure to start it is reported below, not its exit
  // code.
  Options.Wait = false;
  // The program loads the resource DLL of the language the registry names for it; it also runs in
  // that language's locale. A value that cannot be written leaves the program started all the same.
  if (Kind == 1)
    if (const TLanguage* Language = GetCurrentLanguage()) {
      // A language without an abbreviation skips the registry but still gets its locale. For the
      // other kinds of output neither is set, as the language is already in the file.
      const std::string Abbreviation = GetLanguageAbbreviation(static_cast<uint32_t>(Language->GetLangId()));
      if (!Abbreviation.empty() && !WriteWineLocale(Options.Program, Program, Abbreviation) && DebugLogRunning())
        DebugLog("Could not write the Wine registry value Software\\Borland\\Locales for " + Program.string(), 1);
      Options.Environment = {{"LC_ALL", PosixLocaleOf(*Language)}, {"LANG", PosixLocaleOf(*Language)}};
    }
  const TProcessResult Result = RunProcess(Options);
  if (Result.StartError)
    throw Exception(
        Format(res::SCannotStartProgram, {Utf8ToWide(Program.string()), Utf8ToWide(SystemErrorText(Result.StartError))}));
}

void TVclBinaryTarget::FindLanguages(std::vector<AnsiString>& List) {
  // Locales without a culture id are dropped, and an id already in List is not added twice,
  // including one the caller put there.
  auto Add = [&List](uint32_t Lcid) {
    const AnsiString Id = LcidToCultureId(Lcid);
    if (!Id.empty() && std::find(List.begin(), List.end(), Id) == List.end()) List.push_back(Id);
  };
  TMyList Projects;
  ReadResourceDllProjects(Projects);
  // The languages listed in the project take precedence; the folder is searched only when the
  // project lists none.
  if (Projects.Count() > 0) {
    for (int I = 0; I < Projects.Count(); ++I) Add(static_cast<uint32_t>(Projects.ItemAs<TIteLanguage>(I)->LocaleId));
    return;
  }
  // For "Demo.exe" the prefix is "Demo.", so a file such as "Demo.DEU" is examined and its
  // extension gives the locale.
  for (const fs::path& File : ExecutablesStartingWith(ChangeStoredFileExt(FileName, ".")))
    if (const uint32_t Lcid = LcidOfFileExtension(File.filename().string())) Add(Lcid);
}

void TVclBinaryTarget::FindLocalizedFiles(TQlWideStringList& List) {
  const TDocument* Document = GetDocument();
  if (!Document) return;
  for (int I = 0; I < Document->GetLanguageCount(); ++I) {
    const TLanguage* Language = Document->GetLanguage(I);
    const AnsiString Code = TLocalizedFile::LanguageCodeForCoding(Language, lfcWindows, {});
    if (Code.empty()) continue;
    AnsiString File = ChangeStoredFileExt(FileName, "." + Code);
    // Three names are tried in turn: the full code, the code without its last letter if the
    // language has a country, and then the first executable whose name begins with what is left.
    // "Demo.DEA" can so lead to "Demo.DE" and on to "Demo.DEU". Chinese accepts only the full
    // code.
    if (!StoredFileExists(File) && Language->GetLanguage() != "zh") {
      if (!Language->GetCountry().empty()) File.pop_back();  // DEA gives DE
      if (!StoredFileExists(File)) {
        const std::vector<fs::path> Found = ExecutablesStartingWith(File);
        File = Found.empty() ? AnsiString() : Found.front().string();
      }
    }
    // The language's index in the document goes along as the entry's object, since languages
    // without a file are left out and positions in List do not match. One file can be listed for
    // several languages.
    if (!File.empty() && StoredFileExists(File)) List.AddObject(Utf8ToWide(ToSystemPath(File).string()), I);
  }
}

WideString TVclBinaryTarget::FindVclFile(const WideString& Dir, const WideString& Name, bool Skip,
                                         const WideString& Companion) const {
  if (Skip) return {};
  const WideString Found = LocateFile(Dir, GetFileExtensions(), Companion, Name);
  // LocateFile goes by names and extensions only; the signature test then rejects a binary that
  // was not built with the VCL. Skip gives an empty result without touching the disk.
  return !Found.empty() && HasVclSignature(WideToUtf8(Found)) ? Found : WideString();
}

void TVclBinaryTarget::SetFormOptions(uint8_t Value) {
  if (Value == FFormOptions) return;
  FFormOptions = Value;
  Changed();
}

void TVclBinaryTarget::SetScaling(TVclScaling Value) {
  if (Value == FScaling) return;
  FScaling = Value;
  Changed();
}

// ---- TDelphiBinaryTarget ----------------------------------------------------------------------

void TDelphiBinaryTarget::Assign(const TQlObject& Source) {
  TVclBinaryTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TDelphiBinaryTarget*>(&Source)) SetDrcFileName(Other->FDrcFileName);
}

WideString TDelphiBinaryTarget::GetDefaultDrcFileName() const {
  if (FileName.empty()) return {};
  const AnsiString Name = ChangeStoredFileExt(FileName, ".drc");
  // For "Demo.exe" this is "Demo.drc" beside it, and only if that file exists; callers take an
  // empty result as no default.
  return StoredFileExists(Name) ? Utf8ToWide(Name) : WideString();
}

void TDelphiBinaryTarget::SetDrcFileName(const WideString& Value) {
  if (Value == FDrcFileName) return;
  // FDrcFileName is the path the code opens, FStoredDrcName the text kept for the document. A name
  // set here serves as both.
  FDrcFileName = Value;
  FStoredDrcName = Value;
  Changed();
}

void TDelphiBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TVclBinaryTarget::WriteAttributes(Attributes);
  const AnsiString Drc = WideToUtf8(FDrcFileName);
  if (!Drc.empty() && StoredFileExists(Drc)) {
    // A map at its default place is not written, because ReadFromTag finds it again by itself. Any
    // other existing map is stored relative.
    if (CompareFolded(FDrcFileName, GetDefaultDrcFileName()) != 0)
      Attributes.WriteString(u"drcfile", Utf8ToWide(MakeRelativePath(Drc)), false, {});
  } else {
    // When the map is missing, the stored text is written back unchanged, so saving on a machine
    // without the file does not lose the reference.
    Attributes.WriteString(u"drcfile", FStoredDrcName, true, {});
  }
}

void TDelphiBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TVclBinaryTarget::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The default is derived from FileName, which must be set by now for a map beside the binary to
  // be found.
  FStoredDrcName = A.Find(u"drcfile") ? A.ReadString(u"drcfile") : GetDefaultDrcFileName();
  FDrcFileName = FStoredDrcName.empty() ? WideString()
                                        : Utf8ToWide(MakeAbsolutePath(WideToUtf8(FStoredDrcName)));
}

bool TDelphiBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TVclBinaryTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TDelphiBinaryTarget*>(&Other);
  // The map's paths are compared exactly, case included, unlike the folded comparison in
  // WriteAttributes.
  return Target && Target->FDrcFileName == FDrcFileName;
}

// Destroying the map needs the complete type TVclDrcFile, which is included here; defining both
// members in this place lets the header do with a forward declaration.
TDelphiBinaryTarget::TDelphiBinaryTarget() = default;
TDelphiBinaryTarget::~TDelphiBinaryTarget() = default;

void TDelphiBinaryTarget::BeginResourceType() {
  FDrcMap.reset();
  // A project moved without its map still scans: its strings keep their numbers.
  std::error_code Error;
  if (FDrcFileName.empty() || !std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(FDrcFileName)), Error))
    return;
  // The map is loaded into a local first: if LoadFromFile throws, FDrcMap stays empty and no
  // half-read map is used.
  auto Map = std::make_unique<TVclDrcFile>();
  Map->LoadFromFile(std::filesystem::path(WideToUtf8(FDrcFileName)));
  FDrcMap = std::move(Map);
}

void TDelphiBinaryTarget::EndResourceType() { FDrcMap.reset(); }

WideString TDelphiBinaryTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const {
  return FindVclFile(Dir, Name, Skip, {});
}

// Works only between BeginResourceType and EndResourceType with a map loaded. On false, Index is 0
// but UnitName and Name keep the caller's values.
bool TDelphiBinaryTarget::FindDrcString(uint16_t Id, AnsiString& UnitName, AnsiString& Name, int32_t& Index) const {
  Index = 0;
  const TVclDrcItem* Item = FDrcMap ? FDrcMap->FindDrcItem(Id) : nullptr;
  if (!Item) return false;
  UnitName = Item->UnitName;
  Name = Item->Name;
  Index = Item->Index;
  return true;
}

void TDelphiBinaryTarget::FileNameChanged() {
  TVclBinaryTarget::FileNameChanged();
  const WideString Default = GetDefaultDrcFileName();
  // With no map beside the new file the former one stays in use.
  if (!Default.empty()) FDrcFileName = Default;
}

std::unique_ptr<TStorageTarget> TDelphiBinaryTarget::CreateCopy(const AnsiString& AFileName) const {
  std::unique_ptr<TStorageTarget> Copy = TVclBinaryTarget::CreateCopy(AFileName);
  // The copy is given this target's map explicitly, so it has one even if none lies beside
  // AFileName.
  if (auto* Delphi = dynamic_cast<TDelphiBinaryTarget*>(Copy.get())) Delphi->SetDrcFileName(FDrcFileName);
  return Copy;
}

int TDelphiBinaryTarget::GetCompilerVersion() const {
  const AnsiString Drc = WideToUtf8(FDrcFileName);
  if (Drc.empty() || !StoredFileExists(Drc)) return 0;
  TQlTextFile File(ToSystemPath(Drc));
  const AnsiString Line = File.Eof() ? AnsiString() : WideToUtf8(File.ReadLine());
  if (Line.find("VER") == AnsiString::npos) return 0;
  AnsiString Digits;
  for (char C : Line)
    if (std::isdigit(static_cast<unsigned char>(C))) Digits += C;
  int32_t Version = 0;
  return TryStrToInt(Digits, Version) ? Version : 0;
}

void TDelphiBinaryTarget::ReadResourceDllProjects(TMyList& List) const {
  TIniText Ini;
  // Without a readable .dof file List stays as it was, and FindLanguages then turns to the files
  // in the folder.
  if (Ini.LoadFromFile(ChangeStoredFileExt(FileName, ".dof"))) ReadDllProjectSection(Ini, List);
}

// ---- TCBuilderBinaryTarget --------------------------------------------------------------------

WideString TCBuilderBinaryTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const {
  return FindVclFile(Dir, Name, Skip, u"bpr");
}

void TCBuilderBinaryTarget::ReadResourceDllProjects(TMyList& List) const {
  const AnsiString Project = ChangeStoredFileExt(FileName, ".bpr");
  if (!StoredFileExists(Project)) return;
  {
    // The block closes this reader before the XML loader opens the same file. A first line that
    // does not begin with "<" marks a project not kept as XML, which is left alone instead of
    // failing in the loader.
    TQlTextFile File(ToSystemPath(Project));
    const AnsiString First = File.Eof() ? AnsiString() : WideToUtf8(File.ReadLine());
    if (First.empty() || First.front() != '<') return;
  }
  TQlXmlFile Xml;
  Xml.LoadFromFile(ToSystemPath(Project));
  const TQlXmlTag* Options = Xml.Root() ? Xml.Root()->FindChild(u"IDEOPTIONS") : nullptr;
  if (!Options) return;
  // The ini text is held in memory: no temporary file is needed.
  TIniText Ini;
  // The text of IDEOPTIONS is itself ini text with the same section as a Delphi .dof file, so both
  // kinds of project share one reader.
  Ini.SetText(WideToUtf8(Options->ReadText()));
  ReadDllProjectSection(Ini, List);
}

}  // namespace ql
