/*
 * Implements the .NET targets: Visual Studio and Borland projects, solutions and project groups,
 * single resource files and compiled programs. Each target keeps a TNetTargetSettings, which it
 * saves, loads and compares along with its own attributes. PrepareScan estimates the steps; Scan
 * then reads the project file again, or extracts a program's resources, passes each resource to
 * ScanResxFile and, in a build, gives the names and compiled files to BuildSatelliteAssembly. A
 * group keeps one folder per member project, and that folder does the project's work under the
 * group's settings. Names and files travel as two lists that the scans keep equally long.
 */
#include "targets/dotnet-java-data/net_targets.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/debug_log.h"
#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/format_items.h"
#include "core/net_scanner.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "document/targets.h"
#include "forms/net_property.h"
#include "platform/pe_cli.h"
#include "platform/process.h"
#include "targets/dotnet-java-data/bundle_targets.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/net_build.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_project_files.h"
#include "targets/dotnet-java-data/net_resources.h"

namespace ql {

namespace {

// The position is the bit number in TNetBuildOptions: "scanimages" is bit 0, "deleteresources" bit
// 7. Reading and writing both index this table, and the names stand in saved projects, so moving
// or renaming an entry would misread existing files.
constexpr const char16_t* BuildOptionNames[] = {u"scanimages",       u"setrighttoleft", u"mirrorforms",
                                                u"compileresource",  u"createassemblies", u"privateresource",
                                                u"deleteresx",       u"deleteresources"};

constexpr TOutputItems NetOutputItems = TOutputItems::FromBits(2);
// 16 shifted left by 20 bits is 16,777,216 bytes; GetFontPurpose does not read a larger project
// file.
constexpr uintmax_t MaxProjectFileSize = uintmax_t(16) << 20;
// Rows of the file-type table.
constexpr int FileTypeText = 61;
constexpr int FileTypeResx = 67;

// The project file's name without folder and extension.
AnsiString BaseNameOf(const AnsiString& FileName) { return ChangeStoredFileExt(StoredFileName(FileName), ""); }

bool SameFolded(const AnsiString& A, const AnsiString& B) { return CompareFolded(Utf8ToWide(A), Utf8ToWide(B)) == 0; }

// Gives the numbers DesignerSourceExtension uses. Both Visual Basic kinds share 2, and both C#
// kinds take the default.
int SourceLanguageOfKind(TVisualStudioNetProject Kind) {
  switch (Kind) {
    case vsnpVisualBasic:
    case vsnpEmbeddedVisualBasic: return 2;
    case vsnpJSharp: return 3;
    default: return 1;
  }
}

// 0 for anything else, an empty personality included; LocalizeResxFile then looks for the source
// file itself.
int SourceLanguageOfPersonality(const AnsiString& Personality) {
  if (Personality == "DelphiDotNet.Personality") return 4;
  if (Personality == "CSharp.Personality") return 1;
  return 0;
}

}  // namespace

// Each bit goes out with its own default from DefaultNetBuildOptions. ReadNetBuildOptions falls
// back on the same bits, so the two must keep using one constant.
void WriteNetBuildOptions(TQlXmlAttributes& Attributes, TNetBuildOptions Options) {
  for (int Bit = 0; Bit < 8; ++Bit)
    Attributes.WriteBoolean(BuildOptionNames[Bit], (Options >> Bit) & 1, true, (DefaultNetBuildOptions >> Bit) & 1);
}

// Starts from zero and sets each bit whose attribute reads as true; a tag without any of the eight
// attributes gives the default options.
TNetBuildOptions ReadNetBuildOptions(const TQlXmlAttributes& Attributes) {
  TNetBuildOptions Options = 0;
  for (int Bit = 0; Bit < 8; ++Bit)
    if (Attributes.ReadBoolean(BuildOptionNames[Bit], (DefaultNetBuildOptions >> Bit) & 1))
      Options = static_cast<TNetBuildOptions>(Options | (1u << Bit));
  return Options;
}

// A name's position is the enum's ordinal. Saved projects hold the names, so a new kind needs its
// name at the matching place.
const TEnumNames& VisualStudioNetProjectNames() {
  static const TEnumNames Names{"vsnpCSharp", "vsnpVisualBasic", "vsnpJSharp", "vsnpEmbeddedCSharp",
                                "vsnpEmbeddedVisualBasic"};
  return Names;
}

// Any other extension counts as C#, which is also how .csproj gets its kind.
TVisualStudioNetProject VisualStudioNetProjectOfFile(std::string_view FileName) {
  const AnsiString Name(FileName);
  if (HasFileExt(Name, ".vbproj")) return vsnpVisualBasic;
  if (HasFileExt(Name, ".vjsproj")) return vsnpJSharp;
  if (HasFileExt(Name, ".csdproj")) return vsnpEmbeddedCSharp;
  if (HasFileExt(Name, ".vbdproj")) return vsnpEmbeddedVisualBasic;
  return vsnpCSharp;
}

const TEnumNames& NetResourceKindNames() {
  static const TEnumNames Names{"nrkText", "nrkString", "nrkForm"};
  return Names;
}

// Saved projects use the one class name TNetResourceFolder for all three folders and tell them
// apart by the "kind" attribute. The name is replaced here by the real class; without a kind it
// becomes the text folder, and other class names pass unchanged.
void MapNetResourceFolderClass(AnsiString& ClassName, const TQlXmlTag& Tag) {
  if (ClassName != "TNetResourceFolder") return;
  switch (Tag.Attributes().ReadEnumValue(u"kind", NetResourceKindNames(), nrkText)) {
    case nrkString: ClassName = "TNetStringFolder"; break;
    case nrkForm: ClassName = "TNetFormFolder"; break;
    default: ClassName = "TNetTextFolder";
  }
}

AnsiString TNetVersion::GetText() const {
  AnsiString Text;
  for (int I = 0; I < 4; ++I) {
    if (I > 0) Text += '.';
    Text += std::to_string(Numbers[I] < 0 ? 0 : Numbers[I]);
  }
  return Text;
}

namespace {

// Where a project's program is built: its folder, "bin", "bin\Debug", "bin\Release".
std::vector<AnsiString> NetProgramFolders(const AnsiString& ProjectFile) {
  // The order matters: TNetProjectTarget::GetDefaultOutputDir takes the first of these folders
  // that holds the program.
  const AnsiString Folder = StoredFileDir(ProjectFile);
  const AnsiString Bin = JoinStoredPath(Folder, "bin");
  return {Folder, Bin, JoinStoredPath(Bin, "Debug"), JoinStoredPath(Bin, "Release")};
}

// The copies of a project's files are resource targets.
std::unique_ptr<TStorageTarget> NetResourceTargetOn(const AnsiString& FileName) {
  auto Copy = QlCreate<TNetResourceTarget>();
  Copy->SetFileName(FileName);
  return Copy;
}

}  // namespace

// Picks the newest of the programs in the project's output folders, so after a Debug and a later
// Release build the Release one runs. On equal times the earlier folder keeps its place, because
// only a later time replaces it. Nothing built yet gives an empty name.
AnsiString FindNetRunFile(const AnsiString& ProjectFile, const AnsiString& AssemblyName) {
  const AnsiString Name = AssemblyName + ".exe";
  AnsiString Newest;
  double NewestTime = 0;
  for (const AnsiString& Dir : NetProgramFolders(ProjectFile)) {
    const AnsiString Candidate = JoinStoredPath(Dir, Name);
    if (!StoredFileExists(Candidate)) continue;
    const double Time = GetFileDateTime(ToSystemPath(Candidate).string(), false);
    if (Newest.empty() || Time > NewestTime) {
      Newest = Candidate;
      NewestTime = Time;
    }
  }
  return Newest;
}

// Puts the language code in the place of the first "%": "/lang:%" with German (Germany) gives
// "/lang:de-DE", and without a language "/lang:". A parameter without "%" yields no argument at
// all. The result is a single argument, even where the parameter holds spaces.
std::vector<std::string> NetRunArguments(const AnsiString& Parameter, const TQlCulture* Language) {
  const size_t Percent = Parameter.find('%');
  if (Percent == AnsiString::npos) return {};
  const AnsiString Code = Language ? TLocalizedFile::LanguageCodeForCoding(Language, lfcNet, "-") : AnsiString();
  return {Parameter.substr(0, Percent) + Code + Parameter.substr(Percent + 1)};
}

// Programs are started through mono, so they can be run only where it is found on the path.
bool CanRunNetPrograms() { return !FindProgramOnPath("mono").empty(); }

// Starts the program under mono and does not wait for its end, so only a failed start is reported.
// An empty name, as FindNetRunFile gives when nothing was built, is passed over without an error.
void RunNetProgram(const AnsiString& Program, const AnsiString& Parameter, const TQlCulture* Language) {
  if (Program.empty()) return;
  TProcessOptions Options;
  Options.Program = FindProgramOnPath("mono");
  if (Options.Program.empty()) throw Exception(Format(res::SNetMonoMissing, {Utf8ToWide(Program)}));
  Options.Arguments.push_back(FileArgument(ToSystemPath(Program).string()));
  for (std::string& Argument : NetRunArguments(Parameter, Language)) Options.Arguments.push_back(std::move(Argument));
  Options.Wait = false;
  const TProcessResult Result = RunProcess(Options);
  if (Result.StartError)
    throw Exception(Format(res::SNetCannotRun, {Utf8ToWide(Program), Utf8ToWide(SystemErrorText(Result.StartError))}));
}

// The fonts from the user's options count for the purpose fpNet only; for another purpose, or
// without a "net" section, TChangeFonts is made from the purpose alone. Each call makes a new
// object that the caller owns.
std::unique_ptr<TChangeFonts> CreateNetFonts(TFontPurpose Purpose) {
  const TOptions* Options = GlobalOptions();
  const auto* Net = Options ? dynamic_cast<const TNetOptions*>(Options->GetSection("net")) : nullptr;
  if (Net && Purpose == fpNet) return std::make_unique<TChangeFonts>(Net->GetFonts());
  return std::make_unique<TChangeFonts>(Purpose);
}

// ---- TNetTargetSettings -------------------------------------------------------------------------

TNetTargetSettings::TNetTargetSettings()
    : Fonts(CreateNetFonts()), ImeModes(QlCreate<TImeModes>()), ExcludedProperties(QlCreate<TTargetExcludeProperties>()) {}

// Runs the default constructor first, because the assignment copies into Fonts, ImeModes and
// ExcludedProperties and needs them to exist.
TNetTargetSettings::TNetTargetSettings(const TNetTargetSettings& Source) : TNetTargetSettings() { *this = Source; }

// Copies into the objects held and does not exchange them, so a pointer to them, such as
// InstallNetTargetQuery hands out, stays valid across an assignment.
TNetTargetSettings& TNetTargetSettings::operator=(const TNetTargetSettings& Source) {
  if (this == &Source) return *this;
  Options = Source.Options;
  AlParameters = Source.AlParameters;
  LanguageParameter = Source.LanguageParameter;
  Fonts->Assign(*Source.Fonts);
  ImeModes->Assign(*Source.ImeModes);
  ExcludedProperties->Assign(*Source.ExcludedProperties);
  return *this;
}

TNetTargetSettings::~TNetTargetSettings() = default;

// WithParameters is false for single resource files, which have neither an assembly to link nor a
// program to run. Reading must be called with the same value as writing.
void TNetTargetSettings::WriteAttributes(TQlXmlAttributes& Attributes, bool WithParameters) const {
  WriteNetBuildOptions(Attributes, Options);
  if (!WithParameters) return;
  Attributes.WriteString(u"alparameters", Utf8ToWide(AlParameters), true, {});
  Attributes.WriteString(u"languageparameter", Utf8ToWide(LanguageParameter), true, {});
}

// Without WithParameters the two strings keep the values they have.
void TNetTargetSettings::ReadAttributes(const TQlXmlAttributes& Attributes, bool WithParameters) {
  Options = ReadNetBuildOptions(Attributes);
  if (!WithParameters) return;
  AlParameters = WideToUtf8(Attributes.ReadString(u"alparameters"));
  LanguageParameter = WideToUtf8(Attributes.ReadString(u"languageparameter"));
}

void TNetTargetSettings::WriteChildren(TQlXmlFile& XmlFile, const TNode& Owner, bool WithFonts) const {
  if (WithFonts) {
    // Only the fonts of the project's languages that differ are kept.
    if (TDocument* Document = Owner.GetDocument()) Document->MarkChangedFonts(*Fonts);
    Fonts->SaveToXml(XmlFile, u"fonts");
    // The modes are written only where they differ from a fresh set; a missing tag is therefore
    // normal when reading.
    if (!ImeModes->Equals(TImeModes())) ImeModes->SaveToXml(XmlFile, u"ime");
  }
  ExcludedProperties->SaveToXml(XmlFile, u"excludes");
}

// Missing "fonts" and "ime" tags leave the present objects as they are, so whoever needs other
// base fonts has to set them before this call, as TNetBinaryTarget::ReadFromTag does.
void TNetTargetSettings::ReadChildren(const TQlXmlTag& Tag, bool WithFonts) {
  if (WithFonts) {
    if (const TQlXmlTag* Child = Tag.FindChild(u"fonts")) Fonts->ReadFromTag(*Child);
    if (const TQlXmlTag* Child = Tag.FindChild(u"ime")) ImeModes->ReadFromTag(*Child);
  }
  // Cleared even when the tag is missing: no "excludes" tag means that nothing is excluded.
  ExcludedProperties->Clear();
  if (const TQlXmlTag* Child = Tag.FindChild(u"excludes")) ExcludedProperties->ReadFromTag(*Child);
}

// Project groups and binary targets pass false for WithExcludes, so different excluded properties
// alone do not make two of them incompatible.
bool TNetTargetSettings::Equals(const TNetTargetSettings& Other, bool WithExcludes) const {
  return Options == Other.Options && AlParameters == Other.AlParameters &&
         LanguageParameter == Other.LanguageParameter && Fonts->Equals(*Other.Fonts) &&
         ImeModes->Equals(*Other.ImeModes) &&
         (!WithExcludes || ExcludedProperties->Equals(*Other.ExcludedProperties));
}

// ---- TNetProjectTarget --------------------------------------------------------------------------

void TNetProjectTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  // Another kind of target as the source gives only what the base class copies; the settings stay
  // as they are.
  if (const auto* Other = dynamic_cast<const TNetProjectTarget*>(&Source)) Settings = Other->Settings;
}

// Asks for exactly the same class, not just a common base, so a Visual Studio project does not
// match a Borland one even with equal settings.
bool TNetProjectTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TNetProjectTarget*>(&Other);
  return Target && &Target->ClassType() == &ClassType() && Settings.Equals(Target->Settings, true);
}

AnsiString TNetProjectTarget::GetDefaultAssemblyName() const { return BaseNameOf(FileName); }

// An empty assembly name stands for the project file's own: App.csproj without a name gives "App".
AnsiString TNetProjectTarget::GetEffectiveAssemblyName() const {
  return AssemblyName.empty() ? GetDefaultAssemblyName() : AssemblyName;
}

void TNetProjectTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectTarget::WriteAttributes(Attributes);
  Settings.WriteAttributes(Attributes, true);
  // Written against the name derived from the project file, which is also what ReadFromTag assumes
  // when the attribute is missing.
  Attributes.WriteString(u"assemblyname", Utf8ToWide(AssemblyName), true, Utf8ToWide(GetDefaultAssemblyName()));
  Attributes.WriteString(u"rootnamespace", Utf8ToWide(RootNamespace), true, {});
}

void TNetProjectTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  Settings.WriteChildren(XmlFile, *this, true);
  TProjectTarget::WriteChildren(XmlFile);
}

void TNetProjectTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TProjectTarget::ReadFromTag(Tag);  // the file name first: the assembly's name defaults to it
  const TQlXmlAttributes& A = Tag.Attributes();
  Settings.ReadAttributes(A, true);
  AssemblyName = WideToUtf8(A.ReadString(u"assemblyname", Utf8ToWide(GetDefaultAssemblyName())));
  RootNamespace = WideToUtf8(A.ReadString(u"rootnamespace"));
  Settings.ReadChildren(Tag, true);
  // The default output folder is the program's, which bears the assembly's name just read.
  if (GetLocalizedFile().OutputDir.empty()) GetLocalizedFile().OutputDir = GetDefaultOutputDir();
}

// Runs the base class first, so that the folder rule sees the name the base class leaves.
void TNetProjectTarget::MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) {
  TProjectTarget::MapChildClassName(ClassName, Name, Tag);
  MapNetResourceFolderClass(ClassName, Tag);
}

TOutputItems TNetProjectTarget::GetOutputItems() const { return NetOutputItems; }
TOutputItems TNetProjectTarget::GetDefaultOutputItems() const { return NetOutputItems; }
TQlEncodingFamilies TNetProjectTarget::GetEncodingFamilies() const { return EncodingFamilies({efUtf8}); }
int TNetProjectTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(NetFormatItems, Text);
}
void TNetProjectTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(NetFormatItems, Text, Items);
}

AnsiString TNetProjectTarget::GetRunFileName() const { return FindNetRunFile(FileName, GetEffectiveAssemblyName()); }

// Without a language the "%" of the parameter is replaced by nothing.
void TNetProjectTarget::OpenOriginal() { RunNetProgram(GetRunFileName(), Settings.LanguageParameter, nullptr); }

void TNetProjectTarget::Run() { RunNetProgram(GetRunFileName(), Settings.LanguageParameter, GetCurrentLanguage()); }

AnsiString TNetProjectTarget::GetOutputFileName() const { return GetSatelliteFileName(true); }

// Asks for the name with CreateDir false, since a mere question about the time must not create
// folders. 0 means that there is no satellite assembly yet.
TDateTime TNetProjectTarget::GetBuildTime() const {
  const AnsiString Satellite = GetSatelliteFileName(false);
  return StoredFileExists(Satellite) ? GetFileDateTime(ToSystemPath(Satellite).string(), true) : 0;
}

// Takes the first folder that holds the program, whatever its age; an empty result means it was
// not built.
AnsiString TNetProjectTarget::GetDefaultOutputDir() const {
  const AnsiString Program = GetEffectiveAssemblyName() + ".exe";
  for (const AnsiString& Dir : NetProgramFolders(FileName))
    if (StoredFileExists(JoinStoredPath(Dir, Program))) return Dir;
  return {};
}

void TNetProjectTarget::InitDefaults() {
  TProjectTarget::InitDefaults();
  // The program is named after the assembly the project file names.
  try {
    ReadAssemblyNames();
  } catch (const std::exception&) {
    // A project file that cannot be read keeps the names as they are.
  }
  // Has to follow the reading of the names: the folder is found by looking for a program named
  // after the assembly.
  GetLocalizedFile().OutputDir = GetDefaultOutputDir();
}

std::unique_ptr<TStorageTarget> TNetProjectTarget::CreateCopy(const AnsiString& AFileName) const {
  return NetResourceTargetOn(AFileName);
}

int TNetProjectTarget::GetFileType(int Index) const { return Index == 0 ? FileTypeResx : FileTypeText; }

// Counts 110 steps for each resource file, in a build 20 more, and 10 for the satellite assembly.
// Three files make 330 for a scan, and 330 + 60 + 10 = 400 for a build that creates the assembly.
// The file list is not kept; Scan reads the project file again.
bool TNetProjectTarget::PrepareScan(int Mode, int& StepCount) {
  // Comes before ReadProjectFile because, for Visual Studio projects, it also sets the kind that
  // reading the project depends on. The root namespace read here is the one Scan uses later.
  ReadAssemblyNames();
  std::vector<AnsiString> Files;
  AnsiString AssemblyInfo;
  StepCount = 0;
  try {
    ReadProjectFile(FileName, Files, AssemblyInfo);
  } catch (const std::exception&) {
    return true;  // the scan reports it
  }
  const int Count = static_cast<int>(Files.size());
  StepCount = Count * 110;
  if (Mode == pmBuild) StepCount += Count * 20 + (HasNetOption(Settings.Options, nboCreateAssemblies) ? 10 : 0);
  return true;
}

AnsiString TNetProjectTarget::GetSatelliteFileName(bool CreateDir) const {
  const TDocument* Document = GetDocument();
  return SatelliteAssemblyName(FileName, GetEffectiveAssemblyName(), Document ? Document->GetCurrentLanguage() : nullptr,
                               GetLocalizedFile(), CreateDir);
}

// Handles the resource files one by one. An error in one is written to the task and the next file
// follows; an error in reading the project file or in making the assembly ends the scan, again
// with a message and without an exception to the caller.
void TNetProjectTarget::Scan(int Mode) {
  TTask* Task = ScanTaskOf(*this);
  try {
    // Has to come first, because localizing the files adds its own lines to the script.
    ResetBuildScript(Task);
    const bool Build = Mode == pmBuild;
    const AnsiString OutputFile = Build ? GetSatelliteFileName() : AnsiString();
    std::vector<AnsiString> Files;
    AnsiString AssemblyInfo;
    ReadProjectFile(FileName, Files, AssemblyInfo);
    // Supplies the version for the satellite assembly; without such a file Version keeps its
    // present value.
    if (!AssemblyInfo.empty()) ReadAssemblyInfo(AssemblyInfo);
    std::vector<AnsiString> Names;
    for (const AnsiString& File : Files) {
      AnsiString NodeName;
      try {
        if (!StoredFileExists(File)) {
          if (Task) Task->WriteError(res::SNetFileMissing);
        } else {
          ScanResxFile(NodeName, File, GetFileDir(), true, HasNetOption(Settings.Options, nboDeleteResx),
                       HasNetOption(Settings.Options, nboCompileResource), *this, GetSourceLanguage(), RootNamespace);
        }
      } catch (const std::exception& E) {
        if (Task) Task->WriteException(E);
      }
      // Added for a missing or failed file as well, so that Names has one entry per file, just as
      // ResourceFiles below.
      Names.push_back(NodeName);
    }
    if (Build && HasNetOption(Settings.Options, nboCreateAssemblies)) {
      std::vector<AnsiString> ResourceFiles;
      // The compiled files are named relative to the project's folder, which goes along as the
      // second argument: Forms\Main.resx gives Forms\Main.resources.
      for (const AnsiString& File : Files)
        ResourceFiles.push_back(ChangeStoredFileExt(StoredRelativePath(File, GetFileDir()), ".resources"));
      const TDocument* Document = GetDocument();
      BuildSatelliteAssembly(OutputFile, GetFileDir(), Document ? Document->GetCurrentLanguage() : nullptr,
                             Settings.AlParameters, HasNetOption(Settings.Options, nboDeleteResources), Names,
                             ResourceFiles, HasNetOption(Settings.Options, nboPrivateResource), Version.GetText(),
                             Task);
      if (Task) Task->StepBy(10);
    }
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
}

// An error in reading the project file reaches the caller here, unlike in PrepareScan, which
// leaves it to the scan.
void TNetProjectTarget::FindLanguages(std::vector<AnsiString>& List) {
  std::vector<AnsiString> Files;
  AnsiString AssemblyInfo;
  ReadProjectFile(FileName, Files, AssemblyInfo);
  for (const AnsiString& File : Files) FindResourceLanguages(File, List);
}

void TNetProjectTarget::FindLocalizedFiles(TQlWideStringList& List) {
  std::vector<AnsiString> Files;
  AnsiString AssemblyInfo;
  ReadProjectFile(FileName, Files, AssemblyInfo);
  // No search in subfolders: the project file names each resource with its path.
  for (const AnsiString& File : Files) FindLocalizedResourceFiles(*this, File, false, List);
}

namespace {

// The kind of a Visual Studio project from its file name, then its assembly name and namespace.
void ReadVisualStudioNames(const AnsiString& FileName, TVisualStudioNetProject& ProjectKind, AnsiString& AssemblyName,
                           AnsiString& RootNamespace) {
  // The kind comes first, as it chooses the XML element to read. The names are cleared so that a
  // project without them does not keep earlier ones; an empty assembly name then falls back on the
  // file name.
  ProjectKind = VisualStudioNetProjectOfFile(FileName);
  AssemblyName.clear();
  RootNamespace.clear();
  ReadVisualStudioAssemblyNames(FileName, DesignerElementName(ProjectKind), AssemblyName, RootNamespace);
}

}  // namespace

// ---- TVisualStudioNetProjectTarget ---------------------------------------------------------------

TTargetFileData TVisualStudioNetProjectTarget::GetFileData(int Index) const {
  switch (Index) {
    case 0: return {res::SNetCSharpProjectFiles, u"csproj;csdproj"};
    case 1: return {res::SNetVisualBasicProjectFiles, u"vbproj;vbdproj"};
    default: return {res::SNetJSharpProjectFiles, u"vjsproj"};
  }
}

void TVisualStudioNetProjectTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TNetProjectTarget::WriteAttributes(Attributes);
  // The default is the kind told by the file's extension; ReadFromTag uses the same rule, so both
  // must change together.
  Attributes.WriteEnum(u"projecttype", &VisualStudioNetProjectNames(), ProjectKind, true,
                       VisualStudioNetProjectOfFile(FileName));
}

void TVisualStudioNetProjectTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TNetProjectTarget::ReadFromTag(Tag);
  // Needs FileName, which the base class has read by now.
  ProjectKind = Tag.Attributes().ReadEnumValue(u"projecttype", VisualStudioNetProjectNames(),
                                               VisualStudioNetProjectOfFile(FileName));
}

TSourceCodeLanguage TVisualStudioNetProjectTarget::GetSourceCodeLanguage() const {
  switch (ProjectKind) {
    case vsnpVisualBasic:
    case vsnpEmbeddedVisualBasic: return sclBasic;
    case vsnpJSharp: return sclJava;
    default: return sclCSharp;
  }
}

// Prefers the newest program, where the base class takes the first folder that holds one. With an
// older program in bin\Debug and a newer one in bin\Release this gives bin\Release, the base class
// bin\Debug.
AnsiString TVisualStudioNetProjectTarget::GetDefaultOutputDir() const {
  const AnsiString Program = GetRunFileName();
  return Program.empty() ? TNetProjectTarget::GetDefaultOutputDir() : StoredFileDir(Program);
}

int TVisualStudioNetProjectTarget::GetSourceLanguage() const { return SourceLanguageOfKind(ProjectKind); }

void TVisualStudioNetProjectTarget::ReadAssemblyInfo(const AnsiString& AFileName) {
  ReadAssemblyInfoVersion(AFileName, Version, ScanTaskOf(*this));
}

void TVisualStudioNetProjectTarget::ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                                                    AnsiString& AssemblyInfoFile) {
  ReadVisualStudioProject(AFileName, DesignerElementName(ProjectKind), ProjectKind, AssemblyInfoFile, ResourceFiles,
                          ScanTaskOf(*this));
}

// Sets ProjectKind again from the file's extension, so a stored "projecttype" holds only until the
// names are read.
void TVisualStudioNetProjectTarget::ReadAssemblyNames() {
  ReadVisualStudioNames(FileName, ProjectKind, AssemblyName, RootNamespace);
}

// ---- TBorlandNetProjectTarget ---------------------------------------------------------------------

namespace {

// The personality of a Borland project, read once from its file.
const AnsiString& BorlandPersonality(const AnsiString& FileName, AnsiString& Personality) {
  // An empty result is not remembered: a missing file, or one without a personality, is tried
  // again at the next call.
  if (Personality.empty() && StoredFileExists(FileName)) Personality = ReadBorlandPersonality(FileName);
  return Personality;
}

// Whatever is not C# is read as Delphi, an empty personality included.
void ReadBorlandNames(const AnsiString& FileName, const AnsiString& Personality, AnsiString& AssemblyName,
                      AnsiString& RootNamespace) {
  AssemblyName.clear();
  RootNamespace.clear();
  ReadBorlandAssemblyNames(FileName, Personality, Personality != "CSharp.Personality", AssemblyName, RootNamespace);
}

}  // namespace

TTargetFileData TBorlandNetProjectTarget::GetFileData(int) const { return {res::SNetBorlandProjectFiles, u"bdsproj"}; }

// Uses the member as it stands and gives 0 until GetPersonality has filled it. In a scan
// ReadProjectFile has done that before the language is asked for.
int TBorlandNetProjectTarget::GetSourceLanguage() const { return SourceLanguageOfPersonality(Personality); }

// Here everything but Delphi counts as C#, where GetSourceLanguage answers 0 for an unknown
// personality.
TSourceCodeLanguage TBorlandNetProjectTarget::GetSourceCodeLanguage() const {
  return Personality == "DelphiDotNet.Personality" ? sclPascal : sclCSharp;
}

const AnsiString& TBorlandNetProjectTarget::GetPersonality() { return BorlandPersonality(FileName, Personality); }

void TBorlandNetProjectTarget::ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                                               AnsiString& AssemblyInfoFile) {
  // Stays empty for Borland projects, so the scan does not call ReadAssemblyInfo and Version is
  // left alone.
  AssemblyInfoFile.clear();
  ReadBorlandProjectFiles(AFileName, GetPersonality(), ResourceFiles);
}

void TBorlandNetProjectTarget::ReadAssemblyNames() {
  ReadBorlandNames(FileName, GetPersonality(), AssemblyName, RootNamespace);
}

// ---- TNetProjectGroupTarget ---------------------------------------------------------------------

void TNetProjectGroupTarget::Assign(const TQlObject& Source) {
  TProjectGroupTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TNetProjectGroupTarget*>(&Source)) Settings = Other->Settings;
}

// Leaves the excluded properties out of the comparison, unlike the single project target.
bool TNetProjectGroupTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectGroupTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TNetProjectGroupTarget*>(&Other);
  return Target && &Target->ClassType() == &ClassType() && Settings.Equals(Target->Settings, false);
}

void TNetProjectGroupTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectGroupTarget::WriteAttributes(Attributes);
  Settings.WriteAttributes(Attributes, true);
}

void TNetProjectGroupTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  Settings.WriteChildren(XmlFile, *this, true);
  TProjectGroupTarget::WriteChildren(XmlFile);
}

void TNetProjectGroupTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TProjectGroupTarget::ReadFromTag(Tag);
  Settings.ReadAttributes(Tag.Attributes(), true);
  Settings.ReadChildren(Tag, true);
}

TOutputItems TNetProjectGroupTarget::GetOutputItems() const { return NetOutputItems; }
TOutputItems TNetProjectGroupTarget::GetDefaultOutputItems() const { return NetOutputItems; }
TQlEncodingFamilies TNetProjectGroupTarget::GetEncodingFamilies() const { return EncodingFamilies({efUtf8}); }
int TNetProjectGroupTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(NetFormatItems, Text);
}
void TNetProjectGroupTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(NetFormatItems, Text, Items);
}

// Climbs from the selected node to the nearest project folder. If the climb meets the group first,
// as when the group itself is selected, the group's first child stands in. The cast at the end
// turns a child that is no project folder, or a climb past the root, into nullptr, as it does when
// nothing is selected.
TNetProjectFolder* TNetProjectGroupTarget::GetSelectedProjectFolder() const {
  const TDocument* Document = GetDocument();
  TNode* Node = Document ? Document->GetSelectedNode() : nullptr;
  for (; Node; Node = Node->GetParent()) {
    if (dynamic_cast<TNetProjectFolder*>(Node)) break;
    if (dynamic_cast<TNetProjectGroupTarget*>(Node)) {
      Node = Node->GetNodeCount() > 0 ? Node->GetNode(0) : nullptr;
      break;
    }
  }
  return dynamic_cast<TNetProjectFolder*>(Node);
}

// An empty name makes RunNetProgram do nothing, so running a group without a project folder has no
// effect.
AnsiString TNetProjectGroupTarget::GetMainFileName() const {
  const TNetProjectFolder* Folder = GetSelectedProjectFolder();
  return Folder ? Folder->GetRunFileName() : AnsiString();
}

// 0 means either that no project folder could be chosen or that its satellite assembly does not
// exist.
TDateTime TNetProjectGroupTarget::GetBuildTime() const {
  const TNetProjectFolder* Folder = GetSelectedProjectFolder();
  if (!Folder) return 0;
  const AnsiString Satellite = Folder->GetSatelliteFileName(false);
  return StoredFileExists(Satellite) ? GetFileDateTime(ToSystemPath(Satellite).string(), true) : 0;
}

void TNetProjectGroupTarget::OpenOriginal() { RunNetProgram(GetMainFileName(), Settings.LanguageParameter, nullptr); }

void TNetProjectGroupTarget::Run() { RunNetProgram(GetMainFileName(), Settings.LanguageParameter, GetCurrentLanguage()); }

std::unique_ptr<TStorageTarget> TNetProjectGroupTarget::CreateCopy(const AnsiString& AFileName) const {
  return NetResourceTargetOn(AFileName);
}

void TNetProjectGroupTarget::FindLocalizedFiles(TQlWideStringList& List) {
  std::vector<AnsiString> Projects;
  ReadProjectGroup(FileName, Projects);
  for (const AnsiString& Project : Projects) {
    // A project listed in the group but missing on disk is left out of the search.
    if (!StoredFileExists(Project)) continue;
    // A passing folder of the group's kind reads the member's file; the group keeps no trace of it.
    std::unique_ptr<TNetProjectFolder> Reader = CreateProjectFolder();
    // Has to be set before reading, because a Borland folder takes its personality from FileName
    // and not from the argument.
    Reader->FileName = Project;
    std::vector<AnsiString> Files;
    AnsiString AssemblyInfo;
    Reader->ReadProjectFile(Project, Files, AssemblyInfo);
    for (const AnsiString& File : Files) FindLocalizedResourceFiles(*this, File, false, List);
  }
}

// Uses the member's folder again if the group has one, so its nodes are kept and PrepareScan and
// Scan work on the same folder. Only a project not seen before gets a new one.
TNetProjectFolder* TNetProjectGroupTarget::FolderOf(const AnsiString& ProjectFile) {
  if (auto* Found = dynamic_cast<TNetProjectFolder*>(FindFolder(ProjectFile))) return Found;
  std::unique_ptr<TNetProjectFolder> Created = CreateProjectFolder();
  TNetProjectFolder* Folder = Created.get();
  // The pointer gives up the folder only after SetParent has returned; until then an exception
  // still leaves Created as the owner.
  Folder->SetParent(this);
  Created.release();  // the group owns it now
  Folder->SetFileName(ProjectFile);
  return Folder;
}

// Adds up the members by the same rule as a single project. Two members with 3 and 2 files, built
// with assemblies, make 5 * 110 + 5 * 20 + 2 * 10 = 670. Folders for new members are created on
// the way, and a member whose file list cannot be read counts no files.
bool TNetProjectGroupTarget::PrepareScan(int Mode, int& StepCount) {
  StepCount = 0;
  std::vector<AnsiString> Projects;
  ReadProjectGroup(FileName, Projects);
  for (const AnsiString& Project : Projects) {
    TNetProjectFolder* Folder = FolderOf(Project);
    Folder->ReadAssemblyNames();
    const int Count = static_cast<int>(Folder->ResourceFilesOfProject().size());
    StepCount += Count * 110;
    if (Mode == pmBuild) StepCount += Count * 20 + (HasNetOption(Settings.Options, nboCreateAssemblies) ? 10 : 0);
  }
  return true;
}

void TNetProjectGroupTarget::Scan(int Mode) {
  std::vector<AnsiString> Projects;
  ReadProjectGroup(FileName, Projects);
  for (const AnsiString& Project : Projects) {
    TNetProjectFolder* Folder = FolderOf(Project);
    // Marks the folder as still listed; a folder whose project is no longer in the group file is
    // not reached here and stays unmarked.
    Folder->MarkUsed();
    // The options come from the group, so all its members are built alike.
    Folder->ScanProject(Mode, Settings);
  }
}

TTargetFileData TVisualStudioNetSolutionTarget::GetFileData(int) const { return {res::SNetSolutionFiles, u"sln"}; }

void TVisualStudioNetSolutionTarget::ReadProjectGroup(const AnsiString& AFileName, std::vector<AnsiString>& Projects) const {
  ReadSolutionProjects(AFileName, Projects);
}

void TBorlandNetProjectGroupTarget::ReadProjectGroup(const AnsiString& AFileName, std::vector<AnsiString>& Projects) const {
  ReadProjectGroupProjects(AFileName, Projects);
}

TTargetFileData TBorlandNetProjectGroupTarget::GetFileData(int) const { return {res::SNetProjectGroupFiles, u"bdsgroup"}; }

// ---- TNetProjectFolder ----------------------------------------------------------------------------

TNetProjectFolder::TNetProjectFolder() { Version.Numbers[0] = Version.Numbers[1] = Version.Numbers[2] = Version.Numbers[3] = 0; }

AnsiString TNetProjectFolder::GetDefaultAssemblyName() const { return BaseNameOf(FileName); }

AnsiString TNetProjectFolder::GetEffectiveAssemblyName() const {
  return AssemblyName.empty() ? GetDefaultAssemblyName() : AssemblyName;
}

AnsiString TNetProjectFolder::GetSatelliteFileName(bool CreateDir) const {
  const TDocument* Document = GetDocument();
  return SatelliteAssemblyName(FileName, AssemblyName, Document ? Document->GetCurrentLanguage() : nullptr,
                               GetLocalizedFile(), CreateDir);
}

AnsiString TNetProjectFolder::GetRunFileName() const { return FindNetRunFile(FileName, GetEffectiveAssemblyName()); }

// The folder of the newest program built; the base class answers only while there is none.
AnsiString TVisualStudioNetProjectFolder::GetDirectory() const {
  const AnsiString Program = GetRunFileName();
  return Program.empty() ? TNetProjectFolder::GetDirectory() : StoredFileDir(Program);
}

// Serves the step count of the group. A project that cannot be read counts as one without files,
// and clearing the list also drops what was read before the error.
std::vector<AnsiString> TNetProjectFolder::ResourceFilesOfProject() {
  std::vector<AnsiString> Files;
  AnsiString AssemblyInfo;
  try {
    ReadProjectFile(FileName, Files, AssemblyInfo);
  } catch (const std::exception&) {
    Files.clear();  // the scan reports it
  }
  return Files;
}

// Does for a member what TNetProjectTarget::Scan does for a single project, but reads the names
// itself and announces the project to the task. The resource nodes are placed below this folder,
// not below the group. An error in one resource file is written and the next file follows; one
// that reaches the outer handler ends this project only, and the group goes on with the next.
void TNetProjectFolder::ScanProject(int Mode, const TNetTargetSettings& Settings) {
  TTask* Task = ScanTaskOf(*this);
  ResetBuildScript(Task);
  ReadAssemblyNames();
  const bool Build = Mode == pmBuild;
  const TDocument* Document = GetDocument();
  const TQlCulture* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  AnsiString OutputFile;
  // A build needs the output name with or without a task; the task only decides whether a line is
  // written.
  if (Task) {
    if (Build) {
      OutputFile = GetSatelliteFileName();
      Task->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(OutputFile), true, CurrentLanguageName(*this));
    } else {
      Task->WriteScanning(Utf8ToWide(FileName), true);
    }
  } else if (Build) {
    OutputFile = GetSatelliteFileName();
  }
  try {
    std::vector<AnsiString> Files;
    AnsiString AssemblyInfo;
    ReadProjectFile(FileName, Files, AssemblyInfo);
    if (!AssemblyInfo.empty()) ReadAssemblyInfo(AssemblyInfo);
    const AnsiString Dir = StoredFileDir(FileName);
    std::vector<AnsiString> Names;
    for (const AnsiString& File : Files) {
      AnsiString NodeName;
      try {
        ScanResxFile(NodeName, File, Dir, true, HasNetOption(Settings.Options, nboDeleteResx),
                     HasNetOption(Settings.Options, nboCompileResource), *this, GetSourceLanguage(), RootNamespace);
      } catch (const std::exception& E) {
        if (Task) Task->WriteException(E);
      }
      // One entry per file, failed or not, to match ResourceFiles below.
      Names.push_back(NodeName);
    }
    if (Build && HasNetOption(Settings.Options, nboCreateAssemblies)) {
      std::vector<AnsiString> ResourceFiles;
      for (const AnsiString& File : Files) ResourceFiles.push_back(ChangeStoredFileExt(StoredRelativePath(File, Dir), ".resources"));
      BuildSatelliteAssembly(OutputFile, Dir, Language, Settings.AlParameters, HasNetOption(Settings.Options, nboDeleteResources),
                             Names, ResourceFiles, HasNetOption(Settings.Options, nboPrivateResource),
                             Version.GetText(), Task);
    }
    if (Task) Task->WriteOK();
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
}

void TNetProjectFolder::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectFolder::WriteAttributes(Attributes);
  Attributes.WriteString(u"assemblyname", Utf8ToWide(AssemblyName), true, Utf8ToWide(GetDefaultAssemblyName()));
  Attributes.WriteString(u"rootnamespace", Utf8ToWide(RootNamespace), true, {});
}

// The base class goes first, because the default assembly name is derived from the file name it
// reads.
void TNetProjectFolder::ReadFromTag(const TQlXmlTag& Tag) {
  TProjectFolder::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  AssemblyName = WideToUtf8(A.ReadString(u"assemblyname", Utf8ToWide(GetDefaultAssemblyName())));
  RootNamespace = WideToUtf8(A.ReadString(u"rootnamespace"));
}

void TNetProjectFolder::MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) {
  TProjectFolder::MapChildClassName(ClassName, Name, Tag);
  MapNetResourceFolderClass(ClassName, Tag);
}

void TVisualStudioNetProjectFolder::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TNetProjectFolder::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"projecttype", &VisualStudioNetProjectNames(), ProjectKind, true,
                       VisualStudioNetProjectOfFile(FileName));
}

void TVisualStudioNetProjectFolder::ReadFromTag(const TQlXmlTag& Tag) {
  TNetProjectFolder::ReadFromTag(Tag);
  ProjectKind = Tag.Attributes().ReadEnumValue(u"projecttype", VisualStudioNetProjectNames(),
                                               VisualStudioNetProjectOfFile(FileName));
}

int TVisualStudioNetProjectFolder::GetSourceLanguage() const { return SourceLanguageOfKind(ProjectKind); }

void TVisualStudioNetProjectFolder::ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                                                    AnsiString& AssemblyInfoFile) {
  ReadVisualStudioProject(AFileName, DesignerElementName(ProjectKind), ProjectKind, AssemblyInfoFile, ResourceFiles,
                          ScanTaskOf(*this));
}

void TVisualStudioNetProjectFolder::ReadAssemblyNames() {
  ReadVisualStudioNames(FileName, ProjectKind, AssemblyName, RootNamespace);
}

void TVisualStudioNetProjectFolder::ReadAssemblyInfo(const AnsiString& AFileName) {
  ReadAssemblyInfoVersion(AFileName, Version, ScanTaskOf(*this));
}

// Depends on GetPersonality having run, which both reading methods below see to; before that the
// answer is 0.
int TBorlandNetProjectFolder::GetSourceLanguage() const { return SourceLanguageOfPersonality(Personality); }

const AnsiString& TBorlandNetProjectFolder::GetPersonality() { return BorlandPersonality(FileName, Personality); }

void TBorlandNetProjectFolder::ReadProjectFile(const AnsiString& AFileName, std::vector<AnsiString>& ResourceFiles,
                                               AnsiString& AssemblyInfoFile) {
  AssemblyInfoFile.clear();
  ReadBorlandProjectFiles(AFileName, GetPersonality(), ResourceFiles);
}

void TBorlandNetProjectFolder::ReadAssemblyNames() {
  ReadBorlandNames(FileName, GetPersonality(), AssemblyName, RootNamespace);
}

// ---- TNetResourceTarget ------------------------------------------------------------------------------

void TNetResourceTarget::Assign(const TQlObject& Source) {
  TBundleTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TNetResourceTarget*>(&Source)) Settings = Other->Settings;
}

// No test for the exact class as with projects: any target that passes the base class and the cast
// is compared by its settings, excluded properties included.
bool TNetResourceTarget::IsCompatible(const TNode& Other) const {
  if (!TBundleTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TNetResourceTarget*>(&Other);
  return Target && Settings.Equals(Target->Settings, true);
}

// Without the assembly and language parameters; ReadFromTag passes the same false.
void TNetResourceTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TBundleTarget::WriteAttributes(Attributes);
  Settings.WriteAttributes(Attributes, false);
}

// Fonts and IME modes are not stored for single resource files, only the excluded properties.
void TNetResourceTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  Settings.WriteChildren(XmlFile, *this, false);
  TBundleTarget::WriteChildren(XmlFile);
}

void TNetResourceTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TBundleTarget::ReadFromTag(Tag);
  Settings.ReadAttributes(Tag.Attributes(), false);
  Settings.ReadChildren(Tag, false);
}

void TNetResourceTarget::MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) {
  TBundleTarget::MapChildClassName(ClassName, Name, Tag);
  MapNetResourceFolderClass(ClassName, Tag);
}

TTargetFileData TNetResourceTarget::GetFileData(int Index) const {
  return Index == 0 ? TTargetFileData{res::SNetResxFiles, u"resx"} : TTargetFileData{res::SNetTextResourceFiles, u"txt"};
}

TQlEncodingFamilies TNetResourceTarget::GetEncodingFamilies() const { return EncodingFamilies({efUtf8}); }
int TNetResourceTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(NetFormatItems, Text);
}
void TNetResourceTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(NetFormatItems, Text, Items);
}

// Splits the file's own name without its folder, so a dotted folder name cannot pass for a
// culture. FindLocalizedResourceFiles uses this to leave copies out of the base files.
bool TNetResourceTarget::IsLocalizedFileName(const WideString& AFileName) const {
  AnsiString Base, Language, Country, Variant;
  if (!ql::SplitBundleFileName(StoredFileName(WideToUtf8(AFileName)), Base, Language, Country, Variant, '.', '-'))
    return false;
  return !Language.empty();
}

void TNetResourceTarget::FindLanguages(std::vector<AnsiString>& List) { FindResourceLanguages(FileName, List); }

void TNetResourceTarget::FindLocalizedFiles(TQlWideStringList& List) {
  // The name is joined to the target's folder again, and Subdirs lets the search go down into the
  // folders below it.
  FindLocalizedResourceFiles(*this, ExpandPath(StoredFileName(FileName), GetFileDir(), false), Subdirs, List);
}

// The same 110 and 20 steps as for a file in a project. The 10 for an assembly are missing,
// because a resource target does not create one.
void TNetResourceTarget::CountFile(const AnsiString&, int Mode) {
  AddScanCount(110);
  if (Mode == pmBuild) AddScanCount(20);
}

void TNetResourceTarget::ProcessFile(const AnsiString& AFileName, int Mode) {
  TBundleTarget::ProcessFile(AFileName, Mode);
  try {
    AnsiString NodeName;
    // There is no project here to ask: with 0 the designer language is found from the source file
    // beside the resource, and no root namespace is given.
    ScanResxFile(NodeName, AFileName, GetFileDir(), false, HasNetOption(Settings.Options, nboDeleteResx),
                 HasNetOption(Settings.Options, nboCompileResource), *this, 0, {});
  } catch (const ECancelException&) {
    // A cancel has to pass through before the general handler sees it; otherwise it would be
    // written as an error of this file and the run would go on.
    throw;
  } catch (const std::exception& E) {
    if (TTask* Task = ScanTaskOf(*this)) Task->WriteException(E);
  }
}

// ---- TNetBinaryTarget ------------------------------------------------------------------------------------

const TEnumNames& NetVclScalingNames() {
  // Positions are the ordinals of TVclScaling: reading casts the position found here straight to
  // the enum.
  static const TEnumNames Names{"vsSetScaledFalse", "vsScaleForm", "vsNone"};
  return Names;
}

// Reads the whole file into memory and asks the PE reader for the .NET header. A native program
// and a file that is missing or damaged all give false, so callers need no handler of their own.
bool IsNetAssemblyFile(const AnsiString& AFileName) {
  try {
    std::ifstream In(ToSystemPath(AFileName), std::ios::binary);
    if (!In) return false;
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    return pe::IsCliImage(pe::TPeImage(Bytes));
  } catch (const std::exception&) {
    return false;
  }
}

// A file found by name counts only if it is a .NET assembly; a native library that matches is not
// taken for the localized version. Skip ends the search before it begins.
WideString TNetBinaryTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const {
  if (Skip) return {};
  const WideString Found = LocateFile(Dir, GetFileExtensions(), {}, Name);
  return !Found.empty() && IsNetAssemblyFile(WideToUtf8(Found)) ? Found : WideString();
}

AnsiString TNetBinaryTarget::GetOutputFileName() const {
  // App.exe becomes App.resources.dll first; the localized file settings then build the name for
  // the current language from it.
  return GetLocalizedFile().GetLocalizedFileName(ChangeStoredFileExt(FileName, ".resources.dll"), GetCurrentLanguage(),
                                                 false);
}

void TNetBinaryTarget::OpenOriginal() {
  if (CanOpenOriginal()) RunNetProgram(FileName, Settings.LanguageParameter, nullptr);
}

void TNetBinaryTarget::Run() {
  if (CanRun()) RunNetProgram(FileName, Settings.LanguageParameter, GetCurrentLanguage());
}

void TNetBinaryTarget::InitDefaults() {
  TFileTarget::InitDefaults();
  // Goes through SetProjectFile, because the project found also decides which fonts the target
  // starts with.
  if (const AnsiString Found = FindProjectFile(); !Found.empty()) SetProjectFile(Found);
}

void InstallNetTargetQuery() {
  // Result gets bare pointers into the target's settings and owns nothing. They are good only
  // while the target lives, and the one to the fonts only until SetProjectFile or ReadFromTag of a
  // binary target replaces that object.
  SetNetTargetQuery([](const TTarget& Target, TNetTargetFormSettings& Result) {
    const TNetTargetSettings* Settings = nullptr;
    // In this order, so a subclass is served by the first class it belongs to.
    if (const auto* Project = dynamic_cast<const TNetProjectTarget*>(&Target)) Settings = &Project->Settings;
    else if (const auto* Group = dynamic_cast<const TNetProjectGroupTarget*>(&Target)) Settings = &Group->Settings;
    else if (const auto* Binary = dynamic_cast<const TNetBinaryTarget*>(&Target)) Settings = &Binary->Settings;
    else if (const auto* Resource = dynamic_cast<const TNetResourceTarget*>(&Target)) Settings = &Resource->Settings;
    // The target has no .NET settings; Result is left untouched.
    if (!Settings) return false;
    Result.Options = Settings->Options;
    Result.Fonts = Settings->Fonts.get();
    Result.ImeModes = Settings->ImeModes.get();
    Result.ExcludedProperties = Settings->ExcludedProperties.get();
    return true;
  });
}

void TNetBinaryTarget::Assign(const TQlObject& Source) {
  TFileTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TNetBinaryTarget*>(&Source)) {
    // Set directly and not through SetProjectFile, which would put fresh fonts in place; the
    // source's fonts arrive with Settings.
    ProjectFile = Other->ProjectFile;
    Settings = Other->Settings;
    VclProject = Other->VclProject;
    VclOptions = Other->VclOptions;
    VclScaling = Other->VclScaling;
  }
}

bool TNetBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TFileTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TNetBinaryTarget*>(&Other);
  // The project file is compared letter by letter, case included; excluded properties do not
  // count.
  return Target && ProjectFile == Target->ProjectFile && Settings.Equals(Target->Settings, false) &&
         VclProject == Target->VclProject && VclOptions == Target->VclOptions && VclScaling == Target->VclScaling;
}

// Guesses the project from the program's path. The program's own folder is tried first, then the
// folder above "bin": C:\App\bin\Release\App.exe leads to C:\App\App.csproj. For each place the
// extensions are tried in the order written below, and the first file that exists wins; without
// one the result is empty.
AnsiString TNetBinaryTarget::FindProjectFile() const {
  if (FileName.empty()) return {};
  std::vector<AnsiString> Bases{FileName};
  const AnsiString Name = StoredFileName(FileName);
  for (const char* Sub : {"\\bin\\Release", "\\bin\\Debug", "\\bin"}) {
    // Stored names may use either separator.
    AnsiString Slashed(Sub);
    for (char& C : Slashed)
      if (C == '\\') C = '/';
    size_t Pos = FileName.find(Sub);
    if (Pos == AnsiString::npos) Pos = FileName.find(Slashed);
    // Pos + 1 keeps the separator in front of the name. A path with \bin\Release also matches the
    // plain \bin and adds the same place once more, which costs only a second look.
    if (Pos != AnsiString::npos) Bases.push_back(FileName.substr(0, Pos + 1) + Name);
  }
  for (const AnsiString& Base : Bases)
    for (const char* Extensions : {"csproj;csdproj", "vbproj;vbdproj", "vjsproj", "bdsproj"}) {
      std::string_view List(Extensions);
      while (!List.empty()) {
        // Without a semicolon the position is npos: substr then takes all that is left, and the
        // last line of the loop empties the list.
        const size_t Semicolon = List.find(';');
        const std::string_view Ext = List.substr(0, Semicolon);
        const AnsiString Candidate = ChangeStoredFileExt(Base, "." + AnsiString(Ext));
        if (StoredFileExists(Candidate)) return Candidate;
        List = Semicolon == std::string_view::npos ? std::string_view() : List.substr(Semicolon + 1);
      }
    }
  return {};
}

TFontPurpose TNetBinaryTarget::GetFontPurpose() const {
  if (!HasFileExt(ProjectFile, ".bdsproj") || !StoredFileExists(ProjectFile)) return fpNet;
  // A project file is small; a huge one is no Delphi project to read whole.
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(ToSystemPath(ProjectFile), Ec);
  // A size that cannot be read is treated like one that is too large.
  if (Ec || Size > MaxProjectFileSize) return fpNet;
  std::ifstream In(ToSystemPath(ProjectFile), std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  AnsiString Lower = Text.str();
  // std::tolower is defined only for values of unsigned char and EOF, so a negative char has to be
  // converted first.
  for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Lower.find(".resx") == AnsiString::npos ? fpNetVcl : fpNet;
}

// Setting the same file again returns at once and keeps the fonts. A new file marks the target as
// changed and replaces the fonts with those of the new purpose, so font changes made before are
// dropped.
void TNetBinaryTarget::SetProjectFile(const AnsiString& Value) {
  if (Value == ProjectFile) return;
  ProjectFile = Value;
  Changed();
  Settings.Fonts = CreateNetFonts(GetFontPurpose());
}

void TNetBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFileTarget::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"vclproject", VclProject, true, false);
  // Written only where it differs, apart from letter case, from the file FindProjectFile would
  // find again. The path is relative to the program's folder, so the two can move together.
  if (!SameFolded(ProjectFile, FindProjectFile()))
    Attributes.WriteString(u"projectfile", Utf8ToWide(StoredRelativePath(ProjectFile, GetFileDir())), false, {});
  Settings.WriteAttributes(Attributes, true);
}

void TNetBinaryTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  Settings.WriteChildren(XmlFile, *this, true);
  // With all VCL settings at their defaults the element is left out, and ReadFromTag leaves them
  // alone when it is missing.
  if (VclOptions != DefaultNetVclOptions || VclScaling != vsSetScaledFalse) {
    TQlXmlAttributes A;
    // Bit 0 is the scan of images, bit 1 the reading direction, bit 2 the mirroring of forms. The
    // defaults true, true and false have to be the ones ReadFromTag uses.
    A.WriteBoolean(u"scanimages", VclOptions & 1, true, true);
    A.WriteBoolean(u"setbidi", (VclOptions >> 1) & 1, true, true);
    A.WriteBoolean(u"mirrorforms", (VclOptions >> 2) & 1, true, false);
    A.WriteEnum(u"scaling", &NetVclScalingNames(), VclScaling, true, vsSetScaledFalse);
    XmlFile.WriteEmptyElement(u"vcloptions", &A);
  }
  TFileTarget::WriteChildren(XmlFile);
}

void TNetBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  VclProject = A.ReadBoolean(u"vclproject", false);
  TFileTarget::ReadFromTag(Tag);
  const AnsiString Found = FindProjectFile();
  // Without the attribute the project file is the one found near the program, the counterpart to
  // leaving it out when writing.
  const WideString Stored = A.ReadString(u"projectfile", Utf8ToWide(Found));
  ProjectFile = Stored.empty() ? AnsiString() : StoredAbsolutePath(WideToUtf8(Stored), GetFileDir());
  // The fonts for the project's purpose have to be in place before ReadChildren, which leaves them
  // as they are when the tag holds no fonts.
  Settings.Fonts = CreateNetFonts(GetFontPurpose());
  Settings.ReadChildren(Tag, true);
  Settings.ReadAttributes(A, true);
  if (const TQlXmlTag* Vcl = Tag.FindChild(u"vcloptions")) {
    const TQlXmlAttributes& V = Vcl->Attributes();
    // A tag without any of the three attributes gives 1 + 2 + 0 = 3.
    VclOptions = static_cast<uint8_t>((V.ReadBoolean(u"scanimages", true) ? 1 : 0) |
                                      (V.ReadBoolean(u"setbidi", true) ? 2 : 0) |
                                      (V.ReadBoolean(u"mirrorforms", false) ? 4 : 0));
    // An unknown or missing name leaves the decision to "checkscaled"; if that is not set either,
    // VclScaling keeps its value.
    const int Scaling = NetVclScalingNames().OrdinalOf(WideToUtf8(V.ReadString(u"scaling")));
    if (Scaling >= 0)
      VclScaling = static_cast<TVclScaling>(Scaling);
    else if (V.ReadBoolean(u"checkscaled", false))
      VclScaling = vsSetScaledFalse;
  }
}

void TNetBinaryTarget::MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag) {
  TFileTarget::MapChildClassName(ClassName, Name, Tag);
  MapNetResourceFolderClass(ClassName, Tag);
}

TTargetFileData TNetBinaryTarget::GetFileData(int Index) const {
  return Index == 0 ? TTargetFileData{res::SNetProgramFiles, u"exe"} : TTargetFileData{res::SNetLibraryFiles, u"dll"};
}

TOutputItems TNetBinaryTarget::GetOutputItems() const { return NetOutputItems; }
TOutputItems TNetBinaryTarget::GetDefaultOutputItems() const { return NetOutputItems; }
TQlEncodingFamilies TNetBinaryTarget::GetEncodingFamilies() const { return EncodingFamilies({efUtf8}); }
int TNetBinaryTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(NetFormatItems, Text);
}
void TNetBinaryTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(NetFormatItems, Text, Items);
}

namespace {

// Our own folder below the temporary folder, made once per process with a name nobody can
// foresee (a fixed shared name could be planted as a link by another user), emptied before
// each extraction.
// The folder goes, with what was extracted into it, when the program ends.
struct TNetExtractFolder {
  // Empty until the first extraction; the destructor has nothing to remove then.
  AnsiString Path;
  ~TNetExtractFolder() {
    std::error_code Ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, Ec);
  }
};

// Hands out the same folder for the whole run of the program and empties it each time, so whoever
// calls it must be done with the files of the extraction before. If the folder has vanished in the
// meantime, a new one is made.
AnsiString NetExtractFolder() {
  static TNetExtractFolder Folder;
  std::error_code Ec;
  if (Folder.Path.empty() || !std::filesystem::is_directory(Folder.Path, Ec)) {
    // mkdtemp replaces the six X in the string itself, which is why it needs a buffer it may write
    // to, and creates the folder for the current user only.
    std::string Template = (std::filesystem::temp_directory_path(Ec) / "QlNet.XXXXXX").string();
    if (!::mkdtemp(Template.data())) throw Exception(Format(res::STempFolderError, {Utf8ToWide(Template)}));
    Folder.Path = Template;
  }
  for (const auto& Entry : std::filesystem::directory_iterator(Folder.Path, Ec)) std::filesystem::remove_all(Entry.path(), Ec);
  return Folder.Path;
}

std::vector<AnsiString> ResxFilesIn(const AnsiString& Folder) { return MatchingFiles(Folder, "*.resx"); }

void NetDebug(const char* Text) {
  if (DebugLogRunning()) DebugLog(std::string_view(Text), 1);
}

}  // namespace

// Extracts the resources just to count them, one step for each .resx; Scan empties the folder and
// extracts again. A failed extraction is told to the task and gives false, while an exception
// gives true, so that the scan runs into the same error and writes it.
bool TNetBinaryTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  try {
    const AnsiString Folder = NetExtractFolder();
    TQlNetScanner& Scanner = NetScanner();
    if (!Scanner.ExtractResourceFiles(FileName, Folder, (ProgramFolder() / "Assemblies").string())) {
      if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn(Scanner.GetLastError());
      return false;
    }
    StepCount = static_cast<int>(ResxFilesIn(Folder).size());
    return true;
  } catch (const std::exception&) {
    return true;  // the scan reports it
  }
}

// Extracts the resources embedded in the program as .resx files and scans them like files on disk;
// a build then puts the compiled ones into the satellite assembly. In a VCL program only the
// resource strings and the form file are read, each by its own method; in any other program each
// .resx goes to ScanResxFile, with this target as the parent node.
void TNetBinaryTarget::Scan(int Mode) {
  TTask* Task = ScanTaskOf(*this);
  TQlNetScanner& Scanner = NetScanner();
  if (Scanner.HasFailed(nsfLibrary)) {
    if (Task) Task->WriteLn(res::SNetScannerUnavailable);
    return;
  }
  const bool Build = Mode == pmBuild;
  const TDocument* Document = GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  const WideString LanguageName = CurrentLanguageName(*this);
  AnsiString OutputFile;
  try {
    if (Build) {
      OutputFile = SatelliteAssemblyName(FileName, {}, Language, GetLocalizedFile());
      if (Task) Task->WriteCreatingResource(Utf8ToWide(FileName), Utf8ToWide(OutputFile), false, LanguageName);
    } else if (Task) {
      Task->WriteScanning(Utf8ToWide(FileName), false);
    }
    const AnsiString Folder = NetExtractFolder();
    if (!Scanner.ExtractResourceFiles(FileName, Folder, (ProgramFolder() / "Assemblies").string())) {
      if (Task) Task->WriteErrorFmt(res::SNetExtractFailed, {Scanner.GetLastError()});
      return;
    }
    // Resources the library could not read were skipped; it names them.
    if (const WideString Skipped = Scanner.GetLastError(); !Skipped.empty() && Task)
      for (size_t Start = 0; Start <= Skipped.size();) {
        // On the last line find gives npos, which std::min turns into the length. Start then lies
        // beyond the end and the loop stops, so the text needs no closing line break.
        const size_t End = std::min(Skipped.find(u'\n', Start), Skipped.size());
        Task->WriteWarning(WideStringView(Skipped).substr(Start, End - Start));
        Start = End + 1;
      }
    const std::vector<AnsiString> Files = ResxFilesIn(Folder);
    // A file named _VCLForms.resx, in any letter case, makes this a VCL program. The answer is
    // kept in the target, and only a different one marks the target as changed.
    bool Vcl = false;
    for (const AnsiString& File : Files) Vcl |= CompareFolded(Utf8ToWide(StoredFileName(File)), u"_VCLForms.resx") == 0;
    if (Vcl != VclProject) {
      VclProject = Vcl;
      Changed();
    }
    std::vector<AnsiString> Recorded, Names;
    for (const AnsiString& File : Files) {
      const WideString Short = Utf8ToWide(StoredFileName(File));
      if (VclProject) {
        if (CompareFolded(Short, u"_ResourceStrings.resx") == 0) {
          ScanResourceStrings(File, Build);
          Recorded.push_back(File);
          // The empty name keeps Names as long as Recorded.
          Names.emplace_back();
        } else if (CompareFolded(Short, u"_VCLForms.resx") == 0) {
          ScanVclForms(File, Build);
          Recorded.push_back(File);
          Names.emplace_back();
        }
        // Other resources of a VCL program are left out, also from the satellite assembly.
        continue;
      }
      try {
        if (!Build && Task) Task->WriteOutputFile(Utf8ToWide(RemoveFileExt(StoredFileName(File))));
        AnsiString NodeName;
        // Compiling and deleting are fixed to true and not taken from the options: these .resx
        // files are only extracted copies, and the assembly is made from the compiled ones.
        ScanResxFile(NodeName, File, Folder, false, true, true, *this, 0, {});
        Recorded.push_back(File);
        Names.push_back(NodeName);
        if (!Build && Task) Task->WriteOK();
      } catch (const std::exception& E) {
        if (Task) Task->WriteException(E);
        // Unlike in a project, the first file that fails ends the loop. What was recorded before
        // it still goes into the assembly in a build.
        break;
      }
    }
    NetDebug("Starting to compile localized satellite assembly file.");
    if (Build) {
      std::vector<AnsiString> ResourceFiles;
      // Only files that were handled count here, so a failed one is not asked for when the
      // assembly is made.
      for (const AnsiString& File : Recorded)
        ResourceFiles.push_back(ChangeStoredFileExt(StoredRelativePath(File, GetFileDir()), ".resources"));
      // The option nboCreateAssemblies is not consulted: for a program the satellite assembly is
      // the whole result of a build.
      BuildSatelliteAssembly(OutputFile, StoredFileDir(FileName), Language, Settings.AlParameters,
                             HasNetOption(Settings.Options, nboDeleteResources), Names, ResourceFiles,
                             HasNetOption(Settings.Options, nboPrivateResource), Version.GetText(), Task);
    }
    NetDebug("Finishing compiling of localized satellite assembly file.");
    if (Task) Task->WriteOK();
  } catch (const std::exception& E) {
    if (Task) {
      Task->WriteException(E);
      // After a cancel the hint about the scanner would mislead, so it is given for other errors
      // only.
      if (!dynamic_cast<const ECancelException*>(&E)) Task->WriteWarning(res::SNetScannerUnavailable);
    }
  }
}

namespace {
// A static inside the function is created at the first call, so the pass can be set from anywhere
// during start-up. It is empty until SetNetVclFormPass is called, and ScanVclForms then warns and
// returns.
TNetVclFormPass& VclFormPass() {
  static TNetVclFormPass Pass;
  return Pass;
}
}  // namespace

void SetNetVclFormPass(TNetVclFormPass Pass) { VclFormPass() = std::move(Pass); }

void TNetBinaryTarget::ScanVclForms(const AnsiString& File, bool Build) {
  TTask* Task = ScanTaskOf(*this);
  if (!VclFormPass()) {
    if (Task) Task->WriteWarningFmt(res::SNetVclFormsSkipped, {Utf8ToWide(StoredFileName(File))});
    return;
  }
  const TLanguage* Language = GetDocument() ? GetDocument()->GetCurrentLanguage() : nullptr;
  const AnsiString OutputResx = LocalizedResourceFile(File, Language);
  std::unique_ptr<TQlXmlFile> Resx = LoadResxFile(File);
  const WideString LanguageName = CurrentLanguageName(*this);
  // The pass gets the loaded tree itself. In a build that tree is saved below, so translations
  // have to be in it when the pass returns.
  VclFormPass()(*this, *Resx, Build, LanguageName);
  if (!Build) return;
  if (Task) Task->WriteCreatingVersion(Utf8ToWide(OutputResx), LanguageName);
  Resx->SaveToFile(ToSystemPath(OutputResx));
  if (Task) {
    Task->WriteOK();
    Task->Step();
  }
  CompileLocalizedResx(OutputResx, false, Task);
  std::error_code Ec;
  // The localized .resx was only needed for the compiler; a failure to remove it is ignored.
  std::filesystem::remove(ToSystemPath(OutputResx), Ec);
  if (Task) Task->Step();
}

// Turns the resource strings of a VCL program into rows: one string node for each unit, one row
// for each string. In a build the translations are set in the same tree, which is then saved,
// compiled and removed again.
void TNetBinaryTarget::ScanResourceStrings(const AnsiString& File, bool Build) {
  TTask* Task = ScanTaskOf(*this);
  const TLanguage* Language = GetDocument() ? GetDocument()->GetCurrentLanguage() : nullptr;
  const AnsiString OutputResx = LocalizedResourceFile(File, Language);
  if (Task) {
    if (Build)
      Task->WriteCreatingVersion(Utf8ToWide(File), CurrentLanguageName(*this));
    else
      Task->WriteOutputFile(res::SNetResourceStrings);
  }
  std::unique_ptr<TQlXmlFile> Resx = LoadResxFile(File);
  TNode* Folder = FindOrCreateNode(res::SNetStrings, &TNetStringFolder::StaticClass());
  for (TQlXmlTag* Data : Resx->Root()->Children()) {
    if (Data->Kind != xkElement || Data->Name() != u"data") continue;
    const WideString Name = Data->Attributes().ReadString(u"name");
    // "Controls:SOk" gives the unit "Controls" and the string "SOk". Without a colon the position
    // is npos, so the whole name becomes the unit and the string's name is empty.
    const size_t Colon = Name.find(u':');
    const WideString Unit = Name.substr(0, Colon);
    const WideString StringName = Colon == WideString::npos ? WideString() : Name.substr(Colon + 1);
    TNode* Node = Folder->FindOrCreateNode(Unit, &TNetStringNode::StaticClass());
    TQlXmlTag* Value = Data->FindChild(u"value");
    auto* Link = dynamic_cast<TStringLink*>(Node->FindLink(StringName, nullptr));
    if (!Link) {
      auto Created = QlCreate<TStringLink>();
      Created->SetName(StringName);  // named before it joins the sorted list
      Created->SetParent(Node);
      Link = Created.release();  // the node owns it now
    } else {
      Link->MarkUsed();
    }
    // An entry without a value element still gets its row, with an empty native text.
    Link->SetNative(Value ? Value->ReadText() : WideString());
    // Entries without a translation keep their original text and stay in the tree, unlike in
    // ScanStringResx, so the localized copy holds the complete table.
    if (Build && Value && Link->IsTranslated()) Value->SetText(Link->GetDisplayText());
  }
  if (Task) Task->WriteOK();
  if (!Build) return;
  Resx->SaveToFile(ToSystemPath(OutputResx));
  if (Task) Task->Step();
  CompileLocalizedResx(OutputResx, false, Task);
  std::error_code Ec;
  std::filesystem::remove(ToSystemPath(OutputResx), Ec);
  if (Task) Task->Step();
}

}  // namespace ql
