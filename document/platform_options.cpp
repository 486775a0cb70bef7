/*
 * Holds the option sections of the target platforms and the database, from their XML form to the
 * command lines of the tools they name. Each section follows one pattern: ReadFromTag fills it
 * from its element, the Write methods put it back, Assign and Equals copy and compare it, and the
 * DetectDefaults methods here look at the machine to replace tool paths that no longer lead to a
 * file. Paths are kept as UTF-8 text in their stored form and pass through ToSystemPath when the
 * file system or a process needs them. Fonts and mappings are built at first use, while the Java,
 * Palm and mobile parts exist from construction. The Run methods turn the settings into arguments
 * and hand them to RunToolProgram. Several defaults are derived from the tool's path, so that path
 * must be read before the values that depend on it.
 */
#include "document/platform_options.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/core_strings.h"
#include "core/cultures.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/ql_lists.h"
#include "core/text_file.h"
#include "core/tokenizers.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/database_types.h"
#include "document/mappings.h"
#include "platform/process.h"
#include "platform/settings_store.h"

namespace ql {

namespace {

// Both separators count, because a stored path may be written in either style whatever system the
// program runs on.
bool IsSeparator(char C) { return C == '\\' || C == '/'; }

// Options are UTF-8 in memory and wide text in the XML file. This and ReadPath are the two
// directions, also used here for values that are not paths, such as languages and parameters.
WideString PathText(std::string_view Path) { return Utf8ToWide(Path); }
AnsiString ReadPath(const TQlXmlAttributes& A, WideStringView Name, std::string_view Default = {}) {
  return WideToUtf8(A.ReadString(Name, Utf8ToWide(Default)));
}

// Java on this platform separates class-path entries with ":".
constexpr char ClassPathSeparator = ':';

}  // namespace

// An empty path gives false, and so does a path that cannot be examined: the error_code overload
// reports the failure instead of throwing, so a bad setting cannot interrupt detection.
bool StoredPathIsFile(std::string_view Path) {
  if (Path.empty()) return false;
  std::error_code Error;
  return std::filesystem::is_regular_file(ToSystemPath(Path), Error);
}

bool StoredPathIsFolder(std::string_view Path) {
  if (Path.empty()) return false;
  std::error_code Error;
  return std::filesystem::is_directory(ToSystemPath(Path), Error);
}

// Works on the text alone and never looks at the disk. Trailing separators are dropped first, so
// "C:\Tools\bin\" gives "C:\Tools", the same as without the last one. A name without a separator
// gives an empty result, and so does "C:\", which is cut to "C:" before the search.
AnsiString StoredPathFolder(std::string_view Path) {
  while (Path.size() > 1 && IsSeparator(Path.back())) Path.remove_suffix(1);
  const size_t Last = Path.find_last_of("\\/");
  if (Last == std::string_view::npos) return {};
  // "C:\x" keeps the drive's root; "/x" keeps the root.
  if (Last == 0 || (Last == 2 && Path[1] == ':')) return AnsiString(Path.substr(0, Last + 1));
  return AnsiString(Path.substr(0, Last));
}

// The result is again a stored path: "C:\Emu" and "English.psf" give "C:\Emu\English.psf". With an
// empty Path the name stands alone, without a leading separator that would make it start at the
// root.
AnsiString JoinStoredPath(std::string_view Path, std::string_view Name) {
  if (Path.empty()) return AnsiString(Name);
  return AddTrailingBackslash(Path) + AnsiString(Name);
}

// The common last step of the Run methods. A start error is returned before anything else; after
// that the result is the program's exit code when Wait is set, and 0 when it is not, since the
// program may still be running.
int RunToolProgram(std::string_view Program, const std::vector<std::string>& Arguments, bool Wait) {
  TProcessOptions Options;
  Options.Program = ToSystemPath(Program);
  Options.Arguments = Arguments;
  Options.Wait = Wait;
  Options.DiscardOutput = true;
  const TProcessResult Result = RunProcess(Options);
  if (Result.StartError) return Result.StartError;
  return Wait ? Result.ExitCode : 0;
}

// ---- TPlatformOptions, TGuiOptions -------------------------------------------------------------

bool TPlatformOptions::FileMissing(std::string_view FileName) { return !StoredPathIsFile(FileName); }

TGuiOptions::TGuiOptions() = default;
TGuiOptions::~TGuiOptions() = default;

// The fonts are created at the first call, with the purpose GetFontPurpose() gives at that moment.
// The other methods go through here instead of using FFonts, which is null until then.
TPurposeFonts& TGuiOptions::GetFonts() const {
  if (!FFonts) FFonts = std::make_unique<TPurposeFonts>(GetFontPurpose());
  return *FFonts;
}

// A Source of another class leaves the fonts as they are. The base part is assigned in either
// case.
void TGuiOptions::Assign(const TQlObject& Source) {
  TPlatformOptions::Assign(Source);
  if (auto* S = dynamic_cast<const TGuiOptions*>(&Source); S && S != this) GetFonts().Assign(S->GetFonts());
}

bool TGuiOptions::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TGuiOptions*>(&Obj);
  return Other && GetFonts().Equals(Other->GetFonts());
}

// Compares with a freshly made set for the same purpose, so "changed" means different from the
// built-in fonts, not from what was last read.
bool TGuiOptions::FontsChanged() const { return !GetFonts().Equals(TPurposeFonts(GetFontPurpose())); }

// The element kind is chosen by the same test that decides whether there are font children to
// write. A derived class with more children has to widen it, as TRadOptions and TPalmOptions do.
int TGuiOptions::GetElementKind() const { return FontsChanged() ? ekMultiLine : ekEmpty; }

void TGuiOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TPlatformOptions::WriteChildren(XmlFile);
  GetFonts().WriteChanged(XmlFile, u"fonts", GetFontPurpose());
}

void TGuiOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TPlatformOptions::ReadFromTag(Tag);
  GetFonts().LoadFromXml(&Tag, u"fonts");
}

// ---- TRadOptions ---------------------------------------------------------------------------------

TRadOptions::TRadOptions() = default;
TRadOptions::~TRadOptions() = default;

// Builds two equal sets, one to be edited and one to compare with. Both are finished in local
// pointers before either member is set, so an exception from AddDefaultMappings leaves the object
// without mappings and the next call starts again. Testing FMappings alone is enough because the
// two members are set together.
void TRadOptions::MakeMappings() const {
  if (FMappings) return;
  auto Mappings = std::make_unique<TRadMappings>();
  auto Defaults = std::make_unique<TRadMappings>();
  AddDefaultMappings(*Mappings);
  AddDefaultMappings(*Defaults);
  FMappings = std::move(Mappings);
  FDefaultMappings = std::move(Defaults);
}

TRadMappings& TRadOptions::GetMappings() const {
  MakeMappings();
  return *FMappings;
}

// The untouched twin of GetMappings(). It is const because GetElementKind and WriteChildren
// measure changes against it; altering it would make edited mappings look like defaults.
const TRadMappings& TRadOptions::GetDefaultMappings() const {
  MakeMappings();
  return *FDefaultMappings;
}

void TRadOptions::Assign(const TQlObject& Source) {
  TGuiOptions::Assign(Source);
  if (auto* S = dynamic_cast<const TRadOptions*>(&Source); S && S != this) GetMappings().Assign(S->GetMappings());
}

// The exact class must match too: two sections of different target platforms are unequal even when
// their fonts and mappings agree. Other is tested first because the later operands dereference it.
bool TRadOptions::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TRadOptions*>(&Obj);
  return Other && &Other->ClassType() == &ClassType() && TGuiOptions::Equals(Obj) &&
         GetMappings().Equals(Other->GetMappings());
}

// Must agree with WriteChildren: the element needs room for children as soon as either the fonts
// or the mappings differ from their defaults.
int TRadOptions::GetElementKind() const {
  return FontsChanged() || !GetMappings().Equals(GetDefaultMappings()) ? ekMultiLine : ekEmpty;
}

void TRadOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TGuiOptions::WriteChildren(XmlFile);
  const TRadMappings& Mappings = GetMappings();
  // The mappings know their defaults only while they are being written. IsDefault() and
  // SaveToXml() run between setting and clearing this reference, so the order of these steps
  // matters.
  Mappings.SetReference(&GetDefaultMappings());
  try {
    if (!Mappings.IsDefault()) Mappings.SaveToXml(XmlFile);
  } catch (...) {
    // The reference is taken back on failure as well, otherwise a write error would leave the
    // mappings tied to the default set after this call.
    Mappings.SetReference(nullptr);
    throw;
  }
  Mappings.SetReference(nullptr);
}

void TRadOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TGuiOptions::ReadFromTag(Tag);
  TRadMappings& Mappings = GetMappings();
  Mappings.LoadFromXml(&Tag, u"mappings");
  // A list of changes to the components' Excluded flag: an "add" child sets it for the component
  // it names and a "remove" child clears it. It is applied after "mappings", so it has the last
  // word on that flag.
  if (const TQlXmlTag* Old = Tag.FindChild(u"excludedcomponents")) {
    for (const TQlXmlTag* Child : Old->Children()) {
      const bool Add = Child->Name() == u"add";
      if (!Add && Child->Name() != u"remove") continue;
      // The list only adjusts components that the mappings already hold. A name that is not found
      // is passed over and creates nothing.
      if (TMapComponent* M = Mappings.GetComponents().Find(WideToUtf8(Child->ReadText()))) M->Excluded = Add;
    }
  }
}

// The general answer is that each component can be mapped; TWindowsOptions narrows it to controls.
bool TRadOptions::IsMappableComponent(const TQlObject&) const { return true; }

// ---- TDatabaseOptions ----------------------------------------------------------------------------

namespace {
// The order of the names carries their meaning: "dtInterbase" stands second and so belongs to the
// value 1. A new database type needs its name here at the same position as in the enumeration.
const TEnumNames& DatabaseOptionTypeNames() {
  // The value names of TQlDatabaseType, for reading a name; the number is what is written.
  static const TEnumNames Names{"dtDbisam", "dtInterbase", "dtMySql322", "dtMySql323", "dtOracle",
                                "dtDb2",    "dtAccess",    "dtAdo",      "dtParadox",  "dtDbase",
                                "dtBde",    "dtMySQL",     "dtZeosDriver", "dtTradOS", "dtQlTMServer"};
  // Ties the fifteen names to a last value of 14, so extending the enumeration at its end without
  // adding a name stops the build.
  static_assert(dtQlTMServer + 1 == 15, "the names above follow TQlDatabaseType");
  return Names;
}
}  // namespace

void TDatabaseOptions::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TDatabaseOptions*>(&Source)) DatabaseType = S->DatabaseType;
}

bool TDatabaseOptions::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TDatabaseOptions*>(&Obj);
  return Other && Other->DatabaseType == DatabaseType;
}

void TDatabaseOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  // Written as a number with 0 as the default; ReadFromTag uses the same 0 when it reads the
  // attribute.
  Attributes.WriteInteger(u"databasetype", DatabaseType, true, 0);
}

void TDatabaseOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  DatabaseType = static_cast<uint8_t>(Tag.Attributes().ReadEnum(u"databasetype", &DatabaseOptionTypeNames(), 0));
}

// ---- TWindowsOptions -----------------------------------------------------------------------------

void TWindowsOptions::AddDefaultMappings(TRadMappings& Mappings) const {
  // Pairs of keyword and component class name. Two keywords may share a class, as "Group" and
  // "GroupBox" do.
  static constexpr const char* Keywords[][2] = {
      {"Button", "TRadButton"},     {"CheckBox", "TRadCheckBox"}, {"ComboBox", "TRadComboBox"},
      {"Edit", "TRadEdit"},         {"Group", "TRadGroupBox"},    {"GroupBox", "TRadGroupBox"},
      {"Label", "TRadLabel"},       {"ListBox", "TRadListBox"},   {"Memo", "TRadMemo"},
      {"RadioButton", "TRadRadioButton"}, {"Panel", "TRadPanel"}};
  // The component classes register with the form model; before that a keyword has no class.
  for (const auto& K : Keywords) Mappings.GetKeywords().AddKeyword(K[0], ClassRegistry().Find(K[1]));
}

bool TWindowsOptions::IsMappableComponent(const TQlObject& Component) const {
  // Controls are the components drawn on a form; every other component is non-visual.
  return ClassIsNamed(&Component.ClassType(), "TRadControl");
}

// ---- TMobileVbOptions ----------------------------------------------------------------------------

namespace {
struct TMobileVbFontSet {
  TFontPurpose Purpose;
  const char16_t* Element;
};
// The position in this table is also the index into FFonts, so entry 2 describes both the purpose
// of FFonts[2] and its element "series80fonts". The loops below run to the same 5; a further set
// needs the table, the array and the loops changed together.
constexpr TMobileVbFontSet MobileVbFontSets[5] = {{fpPalm, u"palmfonts"},
                                                  {fpSeries60, u"series60fonts"},
                                                  {fpSeries80, u"series80fonts"},
                                                  {fpUiq, u"uiqfonts"},
                                                  {fpCe, u"cefonts"}};
}  // namespace

// All five sets exist from here on, which is why the other methods use FFonts[I] without testing
// for null.
TMobileVbOptions::TMobileVbOptions() {
  for (int I = 0; I < 5; ++I) FFonts[I] = std::make_unique<TPurposeFonts>(MobileVbFontSets[I].Purpose);
}

TMobileVbOptions::~TMobileVbOptions() = default;

// Copies the contents of the font sets rather than their pointers, so the two objects never share
// a set.
void TMobileVbOptions::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TMobileVbOptions*>(&Source); S && S != this) {
    Compiler = S->Compiler;
    for (int I = 0; I < 5; ++I) FFonts[I]->Assign(*S->FFonts[I]);
  }
}

bool TMobileVbOptions::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TMobileVbOptions*>(&Obj);
  if (!Other || Other->Compiler != Compiler) return false;
  for (int I = 0; I < 5; ++I)
    if (!FFonts[I]->Equals(*Other->FFonts[I])) return false;
  return true;
}

// Only the fonts decide, because they are the children. The compiler path is an attribute and fits
// an empty element.
int TMobileVbOptions::GetElementKind() const {
  for (int I = 0; I < 5; ++I)
    if (!FFonts[I]->Equals(TPurposeFonts(MobileVbFontSets[I].Purpose))) return ekMultiLine;
  return ekEmpty;
}

void TMobileVbOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"compiler", PathText(Compiler), true, {});
}

void TMobileVbOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  for (int I = 0; I < 5; ++I) FFonts[I]->WriteChanged(XmlFile, MobileVbFontSets[I].Element, MobileVbFontSets[I].Purpose);
}

void TMobileVbOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Compiler = ReadPath(Tag.Attributes(), u"compiler");
  for (int I = 0; I < 5; ++I) FFonts[I]->LoadFromXml(&Tag, MobileVbFontSets[I].Element);
}

// A compiler path that still leads to a file is kept, so the user's choice wins over detection.
// Otherwise the path is cleared and looked for below the toolkit's ROOTDIR setting: a root of
// "C:\Forge" gives "C:\Forge\VB Toolkit\bin\afvbc.exe". It is taken only if that file exists; in
// the other cases the path stays empty.
void TMobileVbOptions::DetectDefaults() {
  if (!TPlatformOptions::FileMissing(Compiler)) return;
  Compiler.clear();
  const auto Root = SettingsStore().ReadString(AppForgeKey, "ROOTDIR");
  if (!Root || Root->empty()) return;
  const AnsiString Candidate = JoinStoredPath(*Root, "VB Toolkit\\bin\\afvbc.exe");
  if (StoredPathIsFile(Candidate)) Compiler = Candidate;
}

// ---- Java ----------------------------------------------------------------------------------------

const TEnumNames& J2MeEmulatorStartNames() {
  static const TEnumNames Names{"esDirect", "esJad"};
  return Names;
}

const TEnumNames& J2MeEmulatorLanguageNames() {
  static const TEnumNames Names{"elNone", "elNokia"};
  return Names;
}

// Recognises an emulator by its file name alone, ignoring case and folder: "C:\Tools\7210.exe" is
// compared as "7210.exe" and gives the entry with esJad and elNokia. The result points into a
// static table, so it stays valid and is not to be freed; an unknown program gives nullptr.
const TJ2MeEmulatorData* FindJ2MeEmulator(std::string_view Application) {
  static constexpr TJ2MeEmulatorData Known[] = {{"Midp SDK", "midp.exe", esDirect, elNone},
                                                {"J2ME Wireless Toolkit", "emulator.exe", esDirect, elNone},
                                                {"7210 MIDP SDK", "7210.exe", esJad, elNokia}};
  const size_t Slash = Application.find_last_of("\\/");
  const std::string_view Name = Slash == std::string_view::npos ? Application : Application.substr(Slash + 1);
  for (const auto& E : Known)
    if (SameText(Name, E.Program)) return &E;
  return nullptr;
}

// Looks beside the program's folder, not in it. For "C:\WTK\bin\emulator.exe" the folder is
// "C:\WTK\bin", the one above it "C:\WTK", and the candidates are "C:\WTK\lib" and then
// "C:\WTK\classes". The first that exists wins; with neither the result is empty. As it asks the
// disk, the answer can differ from one machine to another.
AnsiString TJavaEmulator::DefaultClassPath(std::string_view Application) {
  const AnsiString Folder = StoredPathFolder(Application);
  // An application without a folder has no folder above it (a bare separator would name the root).
  if (Folder.empty() || Folder.find_first_not_of("\\/") == AnsiString::npos) return {};
  const AnsiString Above = StoredPathFolder(Folder);
  if (Above.empty()) return {};
  for (const char* Sub : {"lib", "classes"}) {
    const AnsiString Candidate = JoinStoredPath(Above, Sub);
    if (StoredPathIsFolder(Candidate)) return Candidate;
  }
  return {};
}

// A program that is not in the table is started directly, with the class name on its command line.
TJ2MeEmulatorStart TJavaEmulator::DefaultStart(std::string_view Application) {
  const TJ2MeEmulatorData* Data = FindJ2MeEmulator(Application);
  return Data ? Data->Start : esDirect;
}

TJ2MeEmulatorLanguage TJavaEmulator::DefaultLanguage(std::string_view Application) {
  const TJ2MeEmulatorData* Data = FindJ2MeEmulator(Application);
  return Data ? Data->Language : elNone;
}

void TJavaEmulator::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TJavaEmulator*>(&Source)) {
    Application = S->Application;
    ClassPath = S->ClassPath;
    Parameters = S->Parameters;
  }
}

bool TJavaEmulator::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TJavaEmulator*>(&Obj);
  return Other && Other->Application == Application && Other->ClassPath == ClassPath &&
         Other->Parameters == Parameters;
}

void TJavaEmulator::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"application", PathText(Application), true, {});
  // The default passed here is worked out from Application, just as in ReadFromTag. The two must
  // stay the same function, or a class path would be judged against one default when written and
  // given another when read.
  Attributes.WriteString(u"classpath", PathText(ClassPath), true, PathText(DefaultClassPath(Application)));
  Attributes.WriteString(u"parameters", PathText(Parameters), true, {});
}

void TJavaEmulator::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // Has to come before the class path, whose default is derived from the application just read.
  Application = ReadPath(A, u"application");
  ClassPath = ReadPath(A, u"classpath", DefaultClassPath(Application));
  Parameters = ReadPath(A, u"parameters");
}

void TJ2MeEmulator::Assign(const TQlObject& Source) {
  TJavaEmulator::Assign(Source);
  if (auto* S = dynamic_cast<const TJ2MeEmulator*>(&Source)) {
    Start = S->Start;
    Language = S->Language;
  }
}

bool TJ2MeEmulator::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TJ2MeEmulator*>(&Obj);
  return Other && TJavaEmulator::Equals(Obj) && Other->Start == Start && Other->Language == Language;
}

void TJ2MeEmulator::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TJavaEmulator::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"start", &J2MeEmulatorStartNames(), Start, true, DefaultStart(Application));
  Attributes.WriteEnum(u"language", &J2MeEmulatorLanguageNames(), Language, true, DefaultLanguage(Application));
}

// The base call comes first because it sets Application, from which both defaults follow. An
// element naming "midp.exe" without a "start" attribute gets esDirect, one naming "7210.exe" gets
// esJad.
void TJ2MeEmulator::ReadFromTag(const TQlXmlTag& Tag) {
  TJavaEmulator::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Start = A.ReadEnumValue(u"start", J2MeEmulatorStartNames(), DefaultStart(Application));
  Language = A.ReadEnumValue(u"language", J2MeEmulatorLanguageNames(), DefaultLanguage(Application));
}

// The name depends only on the MIDlet, so a later run of the same MIDlet uses the same file.
std::string TJ2MeEmulator::JadFileName(std::string_view MidletName) {
  // Only the name's last part: a MIDlet name must not place the file outside the temporary folder.
  const size_t Slash = MidletName.find_last_of("\\/");
  std::string Name(Slash == std::string_view::npos ? MidletName : MidletName.substr(Slash + 1));
  // A name such as "Demo/" has nothing after its last separator, and "." or ".." would mean a
  // folder. These become "midlet.jad".
  if (Name.empty() || Name == "." || Name == "..") Name = "midlet";
  return (std::filesystem::path(GetTempFolder()) / (Name + ".jad")).string();
}

// Builds the arguments without starting anything. The order is class path, language, then what to
// run: the descriptor file for esJad, otherwise the class name. JadFile is not looked at for a
// direct start, so it may be empty then.
std::vector<std::string> TJ2MeEmulator::MidletArguments(std::string_view ClassPath, std::string_view MidletClass,
                                                        const TQlCulture* Culture, std::string_view JadFile) const {
  std::string Path(ClassPath);
  // The parameter hides the member of the same name, hence "this". The program's path comes first
  // and is therefore searched first: "app.jar" with the emulator's "/wtk/lib" gives
  // "app.jar:/wtk/lib".
  if (!this->ClassPath.empty()) {
    Path += ClassPathSeparator;
    Path += this->ClassPath;
  }
  std::vector<std::string> Arguments{"-classpath", Path};
  // The option is passed only to emulators marked elNokia, and only when a culture was asked for.
  if (Culture && Language == elNokia) {
    Arguments.push_back("-language");
    Arguments.push_back(WideToUtf8(GetLanguageName(Culture->GetLanguage(), Culture->GetScript(), {})));
  }
  if (Start == esJad)
    Arguments.emplace_back(JadFile);
  else
    Arguments.emplace_back(MidletClass);
  return Arguments;
}

// Waits until the emulator ends and returns what RunToolProgram reports. For esJad the descriptor
// must be complete on disk first, since the emulator gets its file name instead of the class.
int TJ2MeEmulator::RunMidlet(std::string_view MidletName, std::string_view ClassPath, std::string_view MidletClass,
                             std::string_view, const TQlCulture* Culture) {
  std::string JadFile;
  if (Start == esJad) {
    JadFile = JadFileName(MidletName);
    TQlTextFile Jad;
    Jad.OpenWrite(JadFile);
    // The descriptor line holds name, icon and class, separated by commas. The icon is left empty,
    // but its comma must stay or the class would be taken for the icon.
    Jad.WriteLine(Format(u"MIDlet-1: %s, , %s", {Utf8ToWide(MidletName), Utf8ToWide(MidletClass)}));
    // Closed before the emulator starts, so that the other process finds the whole line in the
    // file.
    Jad.Close();
  }
  return RunToolProgram(Application, MidletArguments(ClassPath, MidletClass, Culture, JadFile), true);
}

int TJ2SeEmulator::RunMidlet(std::string_view, std::string_view, std::string_view, std::string_view,
                             const TQlCulture*) {
  return RunToolProgram(Application, {}, false);
}

// The options must stand before the main class, because the Java launcher hands whatever follows
// the class name to the program itself. A culture sets language, country and variant, of which the
// last two may be empty; without a culture just an empty user.language is passed.
std::vector<std::string> TJ2SeEmulator::ClassArguments(std::string_view ClassPath, std::string_view MainClass,
                                                       const TQlCulture* Culture) const {
  std::vector<std::string> Arguments{"-classpath", std::string(ClassPath)};
  if (Culture) {
    Arguments.push_back("-Duser.language=" + Culture->GetLanguage());
    Arguments.push_back("-Duser.country=" + Culture->GetCountry());
    Arguments.push_back("-Duser.variant=" + Culture->GetVariant());
  } else {
    Arguments.push_back("-Duser.language=");
  }
  Arguments.emplace_back(MainClass);
  return Arguments;
}

// Does not wait for the program, so 0 means only that it was started.
int TJ2SeEmulator::RunClass(std::string_view ClassPath, std::string_view MainClass, const TQlCulture* Culture) {
  return RunToolProgram(Application, ClassArguments(ClassPath, MainClass, Culture), false);
}

// Both emulators are made here and never replaced, so the methods below use them without a null
// test and copy between objects by value.
TJavaOptions::TJavaOptions() : FJ2Me(std::make_unique<TJ2MeEmulator>()), FJ2Se(std::make_unique<TJ2SeEmulator>()) {}

TJavaOptions::~TJavaOptions() = default;

void TJavaOptions::Assign(const TQlObject& Source) {
  TPlatformOptions::Assign(Source);
  if (auto* S = dynamic_cast<const TJavaOptions*>(&Source); S && S != this) {
    FJ2Me->Assign(*S->FJ2Me);
    FJ2Se->Assign(*S->FJ2Se);
  }
}

bool TJavaOptions::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TJavaOptions*>(&Obj);
  return Other && FJ2Me->Equals(*Other->FJ2Me) && FJ2Se->Equals(*Other->FJ2Se);
}

void TJavaOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TPlatformOptions::WriteChildren(XmlFile);
  FJ2Me->SaveToXml(XmlFile, u"j2me");
  FJ2Se->SaveToXml(XmlFile, u"j2se");
}

void TJavaOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TPlatformOptions::ReadFromTag(Tag);
  FJ2Me->LoadFromXml(&Tag, u"j2me");
  FJ2Se->LoadFromXml(&Tag, u"j2se");
}

// ---- Palm OS -------------------------------------------------------------------------------------

std::unique_ptr<TPalmItem> TPalmItem::CreateItem(std::string_view FileName, std::string_view Language) {
  return std::make_unique<TPalmItem>(AnsiString(FileName), AnsiString(Language));
}

// Judges by the base name alone, without folder or extension. TPalmEmulator::DetectDefaults takes
// an empty result to mean that the file belongs to no language.
AnsiString TPalmItem::LanguageOfFile(std::string_view FileName) {
  std::string Code;
  LanguageCodeOfName(Utf8ToWide(ExtractFileBaseName(FileName)), Code);
  return Code;
}

void TPalmItem::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TPalmItem*>(&Source)) {
    Language = S->Language;
    FileName = S->FileName;
  }
}

bool TPalmItem::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TPalmItem*>(&Obj);
  return Other && Other->FileName == FileName && Other->Language == Language;
}

void TPalmItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"lang", PathText(Language), true, {});
  Attributes.WriteString(u"filename", PathText(FileName), true, {});
}

void TPalmItem::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Language = ReadPath(Tag.Attributes(), u"lang");
  FileName = ReadPath(Tag.Attributes(), u"filename");
}

TPalmTester::TPalmTester() = default;
TPalmTester::~TPalmTester() = default;

// Close goes back to true, the value that WriteAttributes and ReadFromTag also use as the default.
// The three places must agree.
void TPalmTester::Clear() {
  TQlXmlObject::Clear();
  ProgramFile.clear();
  Close = true;
  FItems.clear();
}

// The items are compared by position, so the same files in another order count as a difference.
// The sizes are checked first, which keeps the index within both lists.
bool TPalmTester::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TPalmTester*>(&Obj);
  if (!Other || Other->ProgramFile != ProgramFile || Other->Close != Close || Other->FItems.size() != FItems.size())
    return false;
  for (size_t I = 0; I < FItems.size(); ++I)
    if (!FItems[I]->Equals(*Other->FItems[I])) return false;
  return true;
}

void TPalmTester::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // The test against this is needed: the list is cleared before it is filled, so assigning an
  // object to itself would lose its items.
  if (auto* S = dynamic_cast<const TPalmTester*>(&Source); S && S != this) {
    ProgramFile = S->ProgramFile;
    Close = S->Close;
    FItems.clear();
    for (const auto& Item : S->FItems) FItems.push_back(TPalmItem::CreateItem(Item->FileName, Item->Language));
  }
}

int TPalmTester::GetElementKind() const { return FItems.empty() ? ekEmpty : ekMultiLine; }

void TPalmTester::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"filename", PathText(ProgramFile), true, {});
  Attributes.WriteBoolean(u"close", Close, true, true);
}

void TPalmTester::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  if (FItems.empty()) return;
  XmlFile.WriteStartTag(u"items");
  for (const auto& Item : FItems) Item->SaveToXml(XmlFile, u"item");
  XmlFile.WriteEndTag();
}

// An "items" element replaces the list, while without one this method leaves the list alone. The
// items go through AddItemObject, so a language that occurs twice keeps its first file.
void TPalmTester::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  ProgramFile = ReadPath(Tag.Attributes(), u"filename");
  Close = Tag.Attributes().ReadBoolean(u"close", true);
  const TQlXmlTag* Items = Tag.FindChild(u"items");
  if (!Items) return;
  FItems.clear();
  for (const TQlXmlTag* Child : Items->Children()) {
    // The children can include nodes that are not elements, such as text between the tags. Those
    // and elements of other names are skipped.
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"item") continue;
    auto Item = std::make_unique<TPalmItem>();
    Item->ReadFromTag(*Child);
    AddItemObject(std::move(Item));
  }
}

// The tester keeps ownership. The pointer survives later additions, as the list stores pointers,
// but not Clear, Assign or reading a new list.
TPalmItem* TPalmTester::GetItem(int Index) const {
  if (Index < 0 || Index >= GetItemCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)].get();
}

// At most one file per language, ignoring case, and the first one stays. The empty language counts
// like any other, so there is one general file at most.
void TPalmTester::AddItem(std::string_view FileName, std::string_view Language) {
  if (IndexOfLanguage(Language) < 0) FItems.push_back(TPalmItem::CreateItem(FileName, Language));
}

// Takes ownership in either case: an item whose language is already present is destroyed with the
// parameter, so the caller must not keep a pointer to it.
void TPalmTester::AddItemObject(std::unique_ptr<TPalmItem> Item) {
  if (Item && IndexOfLanguage(Item->Language) < 0) FItems.push_back(std::move(Item));
}

int TPalmTester::IndexOfLanguage(std::string_view Language) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (SameText(FItems[I]->Language, Language)) return static_cast<int>(I);
  return -1;
}

// Picks the best file that exists: an exact match returns at once, then one whose first two
// letters agree, then the one without a language. With items "" and "de", the culture "de-AT" gets
// the "de" file and "fr-FR" the general one. Of several two-letter matches the last in the list is
// used. An empty CultureName matches the item without a language exactly.
AnsiString TPalmTester::FindFileForLanguage(std::string_view CultureName) const {
  AnsiString Candidate, Fallback;
  for (const auto& Item : FItems) {
    if (!StoredPathIsFile(Item->FileName)) continue;
    if (Item->Language == CultureName) return Item->FileName;
    if (Item->Language.empty())
      Fallback = Item->FileName;
    else if (Item->Language.size() >= 2 && CultureName.size() >= 2 &&
             Item->Language.compare(0, 2, CultureName.substr(0, 2)) == 0)
      Candidate = Item->FileName;
  }
  return !Candidate.empty() ? Candidate : Fallback;
}

// The skin option is left out when no file fits, so the emulator starts with its own choice.
// Without a culture the search uses an empty name, which leads to the item without a language.
std::vector<std::string> TPalmEmulator::RunArguments(std::string_view AppFile, std::string_view AppName,
                                                     const TQlCulture* Language) const {
  std::vector<std::string> Arguments;
  const AnsiString Skin = FindFileForLanguage(Language ? Language->GetName() : AnsiString());
  if (!Skin.empty()) {
    Arguments.push_back("-psf");
    Arguments.push_back(ToSystemPath(Skin).string());
  }
  Arguments.push_back("-load_apps");
  Arguments.push_back(ToSystemPath(AppFile).string());
  Arguments.push_back("-run_app");
  Arguments.emplace_back(AppName);
  if (Close) Arguments.push_back("-quit_on_exit");
  return Arguments;
}

int TPalmEmulator::Run(std::string_view AppFile, std::string_view AppName, const TQlCulture* Language) {
  return RunToolProgram(ProgramFile, RunArguments(AppFile, AppName, Language), false);
}

// First settles the program, then fills the skin list from the program's folder. A program path
// that still leads to a file is kept.
void TPalmEmulator::DetectDefaults() {
  if (TPlatformOptions::FileMissing(ProgramFile)) {
    ProgramFile.clear();
    // The icon reference of the emulator program: its file, then "," and an icon index.
    if (const auto Icon = SettingsStore().ReadString(PsfFileIconKey, "")) {
      TQlAnsiParser Parser(*Icon, qtNone, ',');
      // A value of "C:\Emu\Emulator.exe,1" yields "C:\Emu\Emulator.exe"; the part after the comma
      // is not read.
      ProgramFile = Parser.ReadToken();
    }
  }
  // The skins are looked up beside the program, so without it there is no place to search. A list
  // that already has items is left untouched, which keeps the user's own files.
  if (!ProgramExists() || !FItems.empty()) return;
  const AnsiString Folder = StoredPathFolder(ProgramFile);
  // The first of these that exists becomes the item without a language, the one
  // FindFileForLanguage falls back to. The loop stops there because a second such item would be
  // refused anyway.
  for (const char* Name : {"English", "German", "French"}) {
    const AnsiString Skin = JoinStoredPath(Folder, AnsiString(Name) + ".psf");
    if (StoredPathIsFile(Skin)) {
      AddItem(Skin, "");
      break;
    }
  }
  std::vector<std::filesystem::path> Skins;
  std::error_code Error;
  // With the error_code forms a folder that cannot be opened or read further ends the loop instead
  // of throwing. What was found up to then is still used.
  for (std::filesystem::directory_iterator It(ToSystemPath(Folder), Error), End; !Error && It != End;
       It.increment(Error)) {
    const std::filesystem::path& P = It->path();
    if (SameText(P.extension().string(), ".psf") && It->is_regular_file(Error)) Skins.push_back(P);
  }
  // The order in which a folder is listed is unspecified, and AddItem keeps the first file of a
  // language. Sorting makes the choice between two files of one language the same on each run.
  std::sort(Skins.begin(), Skins.end());
  for (const auto& P : Skins) {
    const AnsiString Language = TPalmItem::LanguageOfFile(P.filename().string());
    // Files without a recognised language are left out here, because an empty language would make
    // them the general skin.
    if (!Language.empty()) AddItem(JoinStoredPath(Folder, P.filename().string()), Language);
  }
}

// Without a fitting file the list is empty and the simulator is started without arguments.
std::vector<std::string> TPalmSimulator::RunArguments(const TQlCulture* Language) const {
  const AnsiString Rom = FindFileForLanguage(Language ? Language->GetName() : AnsiString());
  if (Rom.empty()) return {};
  return {"-rom:" + ToSystemPath(Rom).string()};
}

// The program is passed by its place, not by an argument: it is copied into an auto-run folder
// beside the simulator, and this must be done before the start.
int TPalmSimulator::Run(std::string_view AppFile, std::string_view, const TQlCulture* Language) {
  // The auto-run folders are cleared only beside a simulator that is there: never in whatever
  // folder an empty or stale setting would point at.
  if (!ProgramExists()) return RunToolProgram(ProgramFile, {}, false);
  const std::filesystem::path Base = ToSystemPath(StoredPathFolder(ProgramFile));
  // Both folders go, not just the one needed now. Otherwise a program left from an earlier run,
  // perhaps with the other Close setting, would remain beside the new one.
  DeleteFolderTree((Base / "AutoRunAndQuit").string());
  DeleteFolderTree((Base / "AutoRun").string());
  const std::filesystem::path AutoRun = Base / (Close ? "AutoRunAndQuit" : "AutoRun");
  std::error_code Error;
  std::filesystem::create_directories(AutoRun, Error);
  const std::filesystem::path App = ToSystemPath(AppFile);
  CopyFileOverwrite(App.string(), (AutoRun / App.filename()).string());
  return RunToolProgram(ProgramFile, RunArguments(Language), false);
}

// Only drops a path that no longer leads to a file; no search for a replacement follows.
void TPalmSimulator::DetectDefaults() {
  if (TPlatformOptions::FileMissing(ProgramFile)) ProgramFile.clear();
}

TPalmOptions::TPalmOptions()
    : FEmulator(std::make_unique<TPalmEmulator>()), FSimulator(std::make_unique<TPalmSimulator>()) {}

TPalmOptions::~TPalmOptions() = default;

void TPalmOptions::Assign(const TQlObject& Source) {
  TGuiOptions::Assign(Source);
  if (auto* S = dynamic_cast<const TPalmOptions*>(&Source); S && S != this) {
    FEmulator->Assign(*S->FEmulator);
    FSimulator->Assign(*S->FSimulator);
  }
}

bool TPalmOptions::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TPalmOptions*>(&Obj);
  return Other && TGuiOptions::Equals(Obj) && FEmulator->Equals(*Other->FEmulator) &&
         FSimulator->Equals(*Other->FSimulator);
}

// Uses the same three conditions as WriteChildren, so the element is opened for children exactly
// when the fonts, the emulator or the simulator has something to write. A new child has to be
// added in both.
int TPalmOptions::GetElementKind() const {
  return FontsChanged() || !FEmulator->IsDefault() || !FSimulator->IsDefault() ? ekMultiLine : ekEmpty;
}

void TPalmOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TGuiOptions::WriteChildren(XmlFile);
  if (!FEmulator->IsDefault()) FEmulator->SaveToXml(XmlFile, u"emulator");
  if (!FSimulator->IsDefault()) FSimulator->SaveToXml(XmlFile, u"simulator");
}

void TPalmOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TGuiOptions::ReadFromTag(Tag);
  FEmulator->LoadFromXml(&Tag, u"emulator");
  FSimulator->LoadFromXml(&Tag, u"simulator");
}

// The two detections are independent of each other; neither reads what the other found.
void TPalmOptions::DetectDefaults() {
  FEmulator->DetectDefaults();
  FSimulator->DetectDefaults();
}

// ---- TTargetExcludeProperties --------------------------------------------------------------------

void TTargetExcludeProperties::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TTargetExcludeProperties*>(&Source)) FPatterns = S->FPatterns;
}

bool TTargetExcludeProperties::Equals(const TQlObject& Obj) const {
  auto* Other = dynamic_cast<const TTargetExcludeProperties*>(&Obj);
  return Other && Other->FPatterns == FPatterns;
}

void TTargetExcludeProperties::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  for (const AnsiString& Pattern : FPatterns) XmlFile.WriteStringElement(u"item", PathText(Pattern), true, {}, false);
}

void TTargetExcludeProperties::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  for (const TQlXmlTag* Child : Tag.Children())
    if ((Child->Kind == xkElement || Child->Kind == xkEmptyElement) && Child->Name() == u"item")
      FPatterns.push_back(WideToUtf8(Child->ReadText()));
}

// One matching pattern is enough, so the order of the patterns does not affect the answer, and an
// empty list excludes nothing. WildcardMatch is told whether to ignore case, hence the negation of
// CaseSensitive. With the pattern "Font*" the name "FontName" is excluded.
bool TTargetExcludeProperties::IsExcluded(std::string_view Name) const {
  for (const AnsiString& Pattern : FPatterns)
    if (WildcardMatch(Pattern, Name, !CaseSensitive)) return true;
  return false;
}

// The reference points into the list, so it is good only until the patterns are changed.
const AnsiString& TTargetExcludeProperties::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
  return FPatterns[static_cast<size_t>(Index)];
}

}  // namespace ql
