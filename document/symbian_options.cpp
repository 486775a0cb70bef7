/*
 * Detects which of three Symbian SDK versions the machine has and keeps them as a list whose
 * default entry is chosen by index. A static table gives each version's relative paths. The
 * environment object joins them to a root taken from EPOCROOT and the drive table or, for version
 * 2, from the settings store, and accepts a path only if it exists. Clearing the SDK list runs
 * this detection and builds one record per installed version. Saving writes the records as XML,
 * but loading the list takes back just the default index, so the drive table must be filled before
 * detection.
 */
#include "document/symbian_options.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "document/mappings.h"
#include "platform/settings_store.h"

namespace ql {

namespace {

// The position in this table is the version index used throughout: index 2 gets its root from the
// settings store, and index 1 is the fallback for unknown versions. The first field is the text
// saved in XML and matched on reading, so changing it makes stored values fall back to index 1.
constexpr TSymbianVersionData Versions[SymbianVersionCount] = {
    {"6", "6.0", "Series 80", "NokiaEx", "\\shared\\epoc32\\gcc\\bin\\cpp.exe", "\\shared\\epoc32\\tools\\rcomp.exe",
     {"\\epoc32\\release\\wins\\udeb\\epoc.exe", nullptr},
     {"\\epoc32\\release\\wins\\udeb\\z\\system\\apps", nullptr},
     ""},
    {"6.1", "6.1", "Series 60", "Series60Ex", "\\shared\\epoc32\\gcc\\bin\\cpp.exe",
     "\\shared\\epoc32\\tools\\rcomp.exe",
     {"\\epoc32\\release\\wins\\udeb\\epoc.exe", "\\epoc32\\release\\winsb\\udeb\\epoc.exe"},
     {"\\epoc32\\release\\wins\\udeb\\z\\system\\apps", "\\epoc32\\release\\winsb\\udeb\\z\\system\\apps"},
     ""},
    {"7", "7.0", "UIQ", "UIQExamples", "\\epoc32\\gcc\\bin\\cpp.exe", "\\epoc32\\tools\\rcomp.exe",
     {"\\epoc32\\release\\winscw\\udeb\\epoc.exe", nullptr},
     {"\\epoc32\\release\\winscw\\udeb\\z\\system\\apps", nullptr},
     "UIQ_70:com.symbian.UIQ"}};

// Two folder levels below the SDK root; TSymbianSdk::GetRootDir removes exactly two levels to get
// back from the include folder to the root, so the two must change together.
constexpr char IncludeFolder[] = "\\epoc32\\Include";

bool ValidIndex(int Index) { return Index >= 0 && Index < SymbianVersionCount; }

bool IsSep(char C) { return C == '\\' || C == '/'; }

// Path without its trailing separators and its last Levels folder names.
AnsiString DropLevels(std::string_view Path, int Levels) {
  while (!Path.empty() && IsSep(Path.back())) Path.remove_suffix(1);
  // With Levels 2, "D:\Symbian\6.1\Series60\epoc32\Include" becomes "D:\Symbian\6.1\Series60".
  // Once no separator is left the path becomes empty and stays so in further rounds.
  for (int I = 0; I < Levels; ++I) {
    const size_t Last = Path.find_last_of("\\/");
    Path = Last == std::string_view::npos ? std::string_view() : Path.substr(0, Last);
  }
  return AnsiString(Path);
}

// Trailing separators are cut first, since an EPOCROOT value may end in one:
// "\Symbian\6.1\Series60\" gives "Series60". A path without separators is returned whole.
AnsiString LastFolderName(std::string_view Path) {
  while (!Path.empty() && IsSep(Path.back())) Path.remove_suffix(1);
  const size_t Last = Path.find_last_of("\\/");
  return AnsiString(Last == std::string_view::npos ? Path : Path.substr(Last + 1));
}

// getenv answers null for an unset variable; it becomes an empty string here, so callers cannot
// tell unset from empty.
AnsiString GetVariable(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? AnsiString(Value) : AnsiString();
}

void SetVariable(const char* Name, std::string_view Value) {
  if (GetVariable(Name) == Value) return;
  if (Value.empty())
    ::unsetenv(Name);
  else
    ::setenv(Name, AnsiString(Value).c_str(), 1);
}

WideString Text(std::string_view S) { return Utf8ToWide(S); }
// XML attributes hold wide text while the fields hold UTF-8; this and Text convert at that border.
AnsiString ReadText(const TQlXmlAttributes& A, WideStringView Name) { return WideToUtf8(A.ReadString(Name)); }

}  // namespace

// Throws EListError for an index outside 0 to 2, which is how the per-version look-ups reject a
// bad index.
const TSymbianVersionData& SymbianVersionData(int Index) {
  if (!ValidIndex(Index)) throw EListError(res::SListIndexError);
  return Versions[Index];
}

// ---- TSymbianEnvironment -------------------------------------------------------------------------

AnsiString TSymbianEnvironment::GetEpocRoot() { return GetVariable("EPOCROOT"); }
void TSymbianEnvironment::SetEpocRoot(std::string_view Value) { SetVariable("EPOCROOT", Value); }
AnsiString TSymbianEnvironment::GetEpocDevice() { return GetVariable("EPOCDEVICE"); }
void TSymbianEnvironment::SetEpocDevice(std::string_view Value) { SetVariable("EPOCDEVICE", Value); }

// Maps a stored Windows-style path through the drive table. With drive D at /mnt/d,
// "d:\Symbian\6.1" becomes /mnt/d/Symbian/6.1, and "D:" alone becomes the drive's folder. A drive
// that is not listed gives an empty path, which FileExists and FolderExists take as not found.
std::filesystem::path TSymbianEnvironment::SystemPath(std::string_view StoredPath) const {
  if (StoredPath.size() >= 2 && StoredPath[1] == ':') {
    // The letter is uppercased before the comparison, so the table's letters must be uppercase.
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    const char Letter = static_cast<char>(std::toupper(static_cast<unsigned char>(StoredPath[0])));
    for (const TSymbianDrive& Drive : Drives) {
      if (Drive.Letter != Letter) continue;
      // The leading separators have to go: joining a folder with a path that starts with a slash
      // would drop the folder and leave only the right-hand side.
      std::string Rest(StoredPath.substr(2));
      for (char& C : Rest)
        if (C == '\\') C = '/';
      while (!Rest.empty() && Rest.front() == '/') Rest.erase(0, 1);
      return ToSystemPath(Rest.empty() ? Drive.Folder : Drive.Folder / Rest);
    }
    // A drive this system does not have.
    return {};
  }
  return ToSystemPath(StoredPath);
}

bool TSymbianEnvironment::FileExists(std::string_view StoredPath) const {
  const std::filesystem::path P = SystemPath(StoredPath);
  // The error_code overload makes an unreadable or missing path answer false instead of throwing.
  std::error_code Error;
  return !P.empty() && std::filesystem::is_regular_file(P, Error);
}

bool TSymbianEnvironment::FolderExists(std::string_view StoredPath) const {
  const std::filesystem::path P = SystemPath(StoredPath);
  std::error_code Error;
  return !P.empty() && std::filesystem::is_directory(P, Error);
}

// EPOCROOT carries no drive, so each letter is tried in front of it: "\Symbian\6.1\Series60\" is
// looked up as "C:\Symbian\6.1\Series60\", then on D and so on. The outer loop runs over letters
// so that the result does not depend on the order of different letters in the drive table.
AnsiString TSymbianEnvironment::GetEpocRootFolder() const {
  const AnsiString EpocRoot = GetEpocRoot();
  if (EpocRoot.empty()) return {};
  for (char Letter = 'C'; Letter <= 'Z'; ++Letter) {
    const TSymbianDrive* Drive = nullptr;
    for (const TSymbianDrive& D : Drives)
      if (D.Letter == Letter) Drive = &D;
    if (!Drive || Drive->Type <= dtRemovable) continue;
    AnsiString Folder = AnsiString(1, Letter) + ":" + EpocRoot;
    if (FolderExists(Folder)) return RemoveTrailingBackslash(Folder);
  }
  return {};
}

// A matching entry without a "Target" value ends the search with an empty result, which callers
// treat as no SDK.
AnsiString TSymbianEnvironment::GetUiqFolder() const {
  const TSettingsStore& Store = SettingsStore();
  for (const std::string& Sub : Store.GetSubKeys(SymbianUninstallKey)) {
    std::string Key = SymbianUninstallKey;
    Key += '\\';
    Key += Sub;
    if (Store.ReadString(Key, "DisplayName").value_or("") == "Symbian OS Kit Installer UIQ_70")
      return Store.ReadString(Key, "Target").value_or("");
  }
  return {};
}

// Versions 0 and 1 share the one EPOCROOT folder; IsSdkInstalled tells them apart. The index is
// not checked here.
AnsiString TSymbianEnvironment::GetRootDir(int Index) const {
  return Index == 2 ? GetUiqFolder() : GetEpocRootFolder();
}

// For versions 0 and 1 the tools sit beside the SDK folder, in "shared": root
// "C:\Symbian\6.1\Series60" gives "C:\Symbian\6.1", and the table adds
// "\shared\epoc32\tools\rcomp.exe". Version 2 keeps them inside its root.
AnsiString TSymbianEnvironment::GetToolsDir(int Index) const {
  if (Index == 2) return GetUiqFolder();
  const AnsiString Root = GetEpocRootFolder();
  return Root.empty() ? Root : DropLevels(Root, 1);
}

// The platform name is used only when the version's examples folder exists below the root;
// otherwise the name is formatted from the version number. The second argument is ignored, since
// there is always a name to return.
AnsiString TSymbianEnvironment::GetSdkName(int Index, std::string_view) const {
  const TSymbianVersionData& V = SymbianVersionData(Index);
  const AnsiString Root = GetRootDir(Index);
  if (!Root.empty() && FolderExists(Root + "\\" + V.ExamplesFolder)) return V.PlatformName;
  return WideToUtf8(Format(res::SSymbianVersionName, {Text(V.Name)}));
}

AnsiString TSymbianEnvironment::GetPreprocessor(int Index, std::string_view Default) const {
  const AnsiString Tools = GetToolsDir(Index);
  const AnsiString Path = Tools + SymbianVersionData(Index).Preprocessor;
  // An empty tools folder must be ruled out first, because Path would then be just the table's
  // relative part and could be tested against an unrelated place.
  return !Tools.empty() && FileExists(Path) ? Path : AnsiString(Default);
}

AnsiString TSymbianEnvironment::GetResourceCompiler(int Index, std::string_view Default) const {
  const AnsiString Tools = GetToolsDir(Index);
  const AnsiString Path = Tools + SymbianVersionData(Index).ResourceCompiler;
  return !Tools.empty() && FileExists(Path) ? Path : AnsiString(Default);
}

AnsiString TSymbianEnvironment::GetIncludeDir(int Index, std::string_view Default) const {
  // Called only for its range check: GetRootDir would accept any index and treat it like version 0
  // or 1.
  SymbianVersionData(Index);
  const AnsiString Root = GetRootDir(Index);
  const AnsiString Path = Root + IncludeFolder;
  return !Root.empty() && FolderExists(Path) ? Path : AnsiString(Default);
}

// Comes from the table alone, without looking at the disk; only version 2 has a device there, so
// the others answer Default.
AnsiString TSymbianEnvironment::GetDevice(int Index, std::string_view Default) const {
  const AnsiString Device = SymbianVersionData(Index).Device;
  return Device.empty() ? AnsiString(Default) : Device;
}

// Candidates are tried in table order, so version 1 prefers the "wins" emulator to the "winsb"
// one. The null second entry of the other versions is skipped.
AnsiString TSymbianEnvironment::GetEmulator(int Index, std::string_view Default) const {
  const TSymbianVersionData& V = SymbianVersionData(Index);
  const AnsiString Root = GetRootDir(Index);
  if (!Root.empty())
    for (const char* Candidate : V.Emulator)
      if (Candidate && FileExists(Root + Candidate)) return Root + Candidate;
  return AnsiString(Default);
}

// Chooses among the candidates separately from GetEmulator, so for version 1 the two results can
// come from different build folders.
AnsiString TSymbianEnvironment::GetApplicationDir(int Index, std::string_view Default) const {
  const TSymbianVersionData& V = SymbianVersionData(Index);
  const AnsiString Root = GetRootDir(Index);
  if (!Root.empty())
    for (const char* Candidate : V.ApplicationDir)
      if (Candidate && FolderExists(Root + Candidate)) return Root + Candidate;
  return AnsiString(Default);
}

// Versions 0 and 1 have the same root and the same compiler path, so a found compiler proves
// neither. The last folder of EPOCROOT decides: "Series60" rules out version 0 and "NokiaCPP"
// rules out version 1. With any other name both count as installed.
bool TSymbianEnvironment::IsSdkInstalled(int Index) const {
  if (GetResourceCompiler(Index).empty()) return false;
  const AnsiString Last = LastFolderName(GetEpocRoot());
  if (Index == 1 && SameText(Last, "NokiaCPP")) return false;
  if (Index == 0 && SameText(Last, "Series60")) return false;
  return true;
}

namespace {
std::unique_ptr<TSymbianEnvironment>& EnvironmentInstance() {
  static std::unique_ptr<TSymbianEnvironment> Instance;
  return Instance;
}
}  // namespace

// Created on first use with an empty drive table.
TSymbianEnvironment& SymbianEnvironment() {
  auto& Instance = EnvironmentInstance();
  if (!Instance) Instance = std::make_unique<TSymbianEnvironment>();
  return *Instance;
}

// Destroys the instance together with its drive table, so references obtained earlier become
// invalid; the next call of SymbianEnvironment starts afresh.
void ResetSymbianEnvironment() { EnvironmentInstance().reset(); }

// ---- TSymbianSdk ---------------------------------------------------------------------------------

std::unique_ptr<TSymbianSdk> TSymbianSdk::CreateForVersion(int Index) {
  const TSymbianEnvironment& E = SymbianEnvironment();
  auto Sdk = std::make_unique<TSymbianSdk>();
  // An index out of range becomes version 1 here, so the look-ups below do not throw for it.
  // Version must be set first because they all use it, and a tool or folder that is not found
  // leaves its field empty.
  Sdk->Version = ValidIndex(Index) ? Index : 1;
  Sdk->Name = E.GetSdkName(Sdk->Version);
  Sdk->Preprocessor = E.GetPreprocessor(Sdk->Version);
  Sdk->IncludeDir = E.GetIncludeDir(Sdk->Version);
  Sdk->ResourceCompiler = E.GetResourceCompiler(Sdk->Version);
  Sdk->Device = E.GetDevice(Sdk->Version);
  Sdk->Emulator = E.GetEmulator(Sdk->Version);
  Sdk->ApplicationDir = E.GetApplicationDir(Sdk->Version);
  return Sdk;
}

// A source of another class reaches only the base class. Default is left alone because it
// describes a place in a list: TSymbianSdks::WriteChildren sets it from DefaultIndex. Equals
// ignores it for the same reason.
void TSymbianSdk::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TSymbianSdk*>(&Source)) {
    Name = S->Name;
    Version = S->Version;
    Preprocessor = S->Preprocessor;
    IncludeDir = S->IncludeDir;
    ResourceCompiler = S->ResourceCompiler;
    Device = S->Device;
    Emulator = S->Emulator;
    ApplicationDir = S->ApplicationDir;
  }
}

bool TSymbianSdk::Equals(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TSymbianSdk*>(&Obj);
  return O && O->Name == Name && O->Version == Version && O->Preprocessor == Preprocessor &&
         O->IncludeDir == IncludeDir && O->ResourceCompiler == ResourceCompiler && O->Device == Device &&
         O->Emulator == Emulator && O->ApplicationDir == ApplicationDir;
}

void TSymbianSdk::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", Text(Name), true, {});
  // The table's text is stored rather than the index; an index out of range is written as "6.1"
  // and does not read past the table.
  Attributes.WriteString(u"version", AsciiToWide(Versions[ValidIndex(Version) ? Version : 1].Text), true, u"6.1");
  Attributes.WriteString(u"preprocessor", Text(Preprocessor), true, {});
  Attributes.WriteString(u"includedir", Text(IncludeDir), true, {});
  Attributes.WriteString(u"resourcecompiler", Text(ResourceCompiler), true, {});
  Attributes.WriteString(u"device", Text(Device), true, {});
  Attributes.WriteString(u"emulator", Text(Emulator), true, {});
  Attributes.WriteString(u"applicationdir", Text(ApplicationDir), true, {});
  Attributes.WriteBoolean(u"default", Default, true, false);
}

void TSymbianSdk::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Name = ReadText(A, u"name");
  const AnsiString VersionText = ReadText(A, u"version");
  // Version 1 stands when the text is missing or unknown; "7" gives index 2. The match is exact,
  // so "7.0" is unknown.
  Version = 1;
  for (int I = 0; I < SymbianVersionCount; ++I)
    if (VersionText == Versions[I].Text) Version = I;
  Preprocessor = ReadText(A, u"preprocessor");
  IncludeDir = ReadText(A, u"includedir");
  ResourceCompiler = ReadText(A, u"resourcecompiler");
  Device = ReadText(A, u"device");
  Emulator = ReadText(A, u"emulator");
  ApplicationDir = ReadText(A, u"applicationdir");
  Default = A.ReadBoolean(u"default", false);
}

bool TSymbianSdk::IsEmulatorPresent() const { return !Emulator.empty() && SymbianEnvironment().FileExists(Emulator); }

bool TSymbianSdk::IsApplicationDirPresent() const {
  return !ApplicationDir.empty() && SymbianEnvironment().FolderExists(ApplicationDir);
}

// Works back from the include folder, so it follows an edited IncludeDir:
// "D:\Symbian\6.1\Series60\epoc32\Include" gives "D:\Symbian\6.1\Series60\". When nothing is left
// after two levels, no backslash is added and the result stays empty.
AnsiString TSymbianSdk::GetRootDir() const {
  const AnsiString Root = DropLevels(IncludeDir, 2);
  return Root.empty() ? Root : Root + "\\";
}

// Version 2 is located through the settings store, not EPOCROOT, hence the empty answer. For the
// others the drive is cut off because GetEpocRootFolder puts drive letters in front itself:
// "D:\Symbian\6.1\Series60\" becomes "\Symbian\6.1\Series60\".
AnsiString TSymbianSdk::GetEpocRoot() const {
  if (Version == 2) return {};
  AnsiString Root = GetRootDir();
  if (Root.size() >= 2 && Root[1] == ':') Root.erase(0, 2);
  return Root;
}

// ---- TSymbianSdks --------------------------------------------------------------------------------

TSymbianSdks::TSymbianSdks() = default;
TSymbianSdks::~TSymbianSdks() = default;

// The list is refilled at once, so it is empty afterwards only when no SDK is found. All earlier
// item pointers become invalid. Counting down from index 2 puts the newest version first, which is
// what GetFirst and a default index of 0 then select.
void TSymbianSdks::Clear() {
  TQlXmlObject::Clear();
  FItems.clear();
  const TSymbianEnvironment& E = SymbianEnvironment();
  for (int Index = SymbianVersionCount - 1; Index >= 0; --Index)
    if (E.IsSdkInstalled(Index)) Add(TSymbianSdk::CreateForVersion(Index));
}

void TSymbianSdks::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteInteger(u"default", DefaultIndex, true, 0);
}

void TSymbianSdks::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  for (size_t I = 0; I < FItems.size(); ++I) {
    // The flag is brought in line with DefaultIndex just before saving; this is possible in a
    // const method because the items are held by pointer.
    FItems[I]->Default = static_cast<int32_t>(I) == DefaultIndex;
    FItems[I]->SaveToXml(XmlFile, u"item");
  }
}

// Reads no "item" elements. The index is not compared with the number of SDKs here; GetDefault
// does that when it is asked.
void TSymbianSdks::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const int64_t Value = Tag.Attributes().ReadInteger(u"default", 0);
  // Outside 0..int32 the stored index is no index at all.
  DefaultIndex = Value < 0 || Value > INT32_MAX ? 0 : static_cast<int32_t>(Value);
}

// Asking for an item can grow the list: with one SDK present, index 3 appends three empty ones.
// Existing item pointers survive the growth because the vector holds the SDKs by pointer.
TSymbianSdk* TSymbianSdks::GetItem(int Index) {
  if (Index < 0) throw EListError(res::SListIndexError);
  while (static_cast<int>(FItems.size()) <= Index) FItems.push_back(std::make_unique<TSymbianSdk>());
  return FItems[static_cast<size_t>(Index)].get();
}

// The corrected index is stored, not just used: 5 with two SDKs becomes 1, and a later save writes
// 1. An empty list leaves the index as it is.
TSymbianSdk* TSymbianSdks::GetDefault() {
  if (FItems.empty()) return nullptr;
  if (DefaultIndex >= GetCount()) DefaultIndex = GetCount() - 1;
  if (DefaultIndex < 0) DefaultIndex = 0;
  return FItems[static_cast<size_t>(DefaultIndex)].get();
}

AnsiString TSymbianSdks::GetDefaultName() {
  const TSymbianSdk* Sdk = GetDefault();
  return Sdk ? Sdk->Name : AnsiString();
}

// The first match wins when names repeat. Even with OrFirst the result is nullptr for an empty
// list.
TSymbianSdk* TSymbianSdks::FindByName(std::string_view Name, bool OrFirst) const {
  for (const auto& Sdk : FItems)
    if (SameText(Sdk->Name, Name)) return Sdk.get();
  return OrFirst ? GetFirst() : nullptr;
}

// Takes ownership; a null pointer is dropped, so the other methods can use every item without
// checking.
void TSymbianSdks::Add(std::unique_ptr<TSymbianSdk> Sdk) {
  if (Sdk) FItems.push_back(std::move(Sdk));
}

// ---- TSymbianOptions -----------------------------------------------------------------------------

TSymbianOptions::TSymbianOptions() : FSdks(std::make_unique<TSymbianSdks>()) {}
TSymbianOptions::~TSymbianOptions() = default;

void TSymbianOptions::WriteChildren(TQlXmlFile& XmlFile) const {
  TPlatformOptions::WriteChildren(XmlFile);
  FSdks->SaveToXml(XmlFile, u"sdk");
}

void TSymbianOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TPlatformOptions::ReadFromTag(Tag);
  FSdks->LoadFromXml(&Tag, u"sdk");
}

// The check matters because Clear discards the present items before it detects, including any
// added by other means.
void TSymbianOptions::DetectDefaults() {
  if (FSdks->GetCount() == 0) FSdks->Clear();
}

// Only TBUF is matched by its first four characters, so "TBUF32" gives 0; the other names must
// match whole, and "MENU_BAR2" gives 5.
int TSymbianOptions::GetResourceKind(std::string_view StructName) {
  if (StructName.substr(0, 4) == "TBUF") return 0;
  if (StructName == "MENU_BAR") return 1;
  if (StructName == "MENU_PANE") return 2;
  if (StructName == "ARRAY") return 3;
  if (StructName == "HOTKEYS") return 4;
  return 5;
}

}  // namespace ql
