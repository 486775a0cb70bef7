#include "document/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/import_data.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "document/targets.h"

namespace ql {

namespace {

enum { rlNotYetSupported, rlMigration, rlNoLongerSupported };

std::map<std::string, TUpgradeHooks::TSettingsHook, std::less<>>& SettingsHooks() {
  static std::map<std::string, TUpgradeHooks::TSettingsHook, std::less<>> Hooks;
  return Hooks;
}

// Children are found by exact name; the first one counts.
const TQlXmlTag* Child(const TQlXmlTag& Tag, WideStringView Name) {
  for (const TQlXmlTag* C : Tag.Children())
    if (IsElementTag(*C) && C->Name() == Name) return C;
  return nullptr;
}

WideString ChildText(const TQlXmlTag& Tag, WideStringView Name) {
  const TQlXmlTag* C = Child(Tag, Name);
  return C ? C->ReadText() : WideString();
}

int64_t ChildInt(const TQlXmlTag& Tag, WideStringView Name, int64_t Default) {
  const TQlXmlTag* C = Child(Tag, Name);
  if (!C) return Default;
  int32_t Value;
  return TryStrToInt(C->ReadText(), Value) ? Value : Default;
}

bool ChildBool(const TQlXmlTag& Tag, WideStringView Name, bool Default) {
  const TQlXmlTag* C = Child(Tag, Name);
  if (!C) return Default;
  const WideString Text = C->ReadText();
  return Text == u"1" ? true : Text == u"0" ? false : Default;
}

WideString Decode(const WideString& Text) { return WideDecodeHashCodes(Text, nlCrLf); }

WideString LowerExtension(const AnsiString& FileName) {
  // Stored names may use "\" as the separator.
  AnsiString Name = FileName;
  const size_t Slash = Name.find_last_of("\\/");
  if (Slash != AnsiString::npos) Name.erase(0, Slash + 1);
  const size_t Dot = Name.rfind('.');
  AnsiString Ext = Dot == AnsiString::npos ? AnsiString() : Name.substr(Dot);
  for (char& C : Ext)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return Utf8ToWide(Ext);
}

// The context recipes: parts are LOCATION children, or fixed segments written with a leading '='.
struct TRecipe {
  const char16_t* Type;
  std::vector<const char16_t*> Parts;
};
const TRecipe Recipes[] = {
    {u"STRING", {u"TARGET", u"=Strings", u"UNITNAME", u"ITEMNAME"}},
    {u"FORM", {u"TARGET", u"=Forms", u"UNIT", u"ITEM", u"PROPERTY"}},
    {u"DIALOG", {u"TARGET", u"=Dialogs", u"UNIT", u"DIALOG_ITEM"}},
    {u"ACCELERATOR", {u"TARGET", u"=Accelerators", u"UNIT", u"ITEM"}},
    {u"MENU", {u"TARGET", u"UNIT", u"PARENTITEM", u"ITEM"}},
    {u"XML", {u"TARGET"}},
    {u"INI", {u"TARGET", u"SECTION", u"KEY"}},
    {u"KEY", {u"TARGET", u"SECTION", u"KEY"}},
    {u"TEXT", {u"TARGET", u"KEY"}},
    {u"BUNDLE", {u"TARGET", u"KEY"}},
    {u"DATABASE", {u"TARGET", u"TABLE", u"FIELD", u"PKVALUES"}},
    {u"PROJECT", {}},
    {u"INCLUDE", {}},
    {u"SOURCE", {}},
};

}  // namespace

const TQlXmlTag* UpgradeChild(const TQlXmlTag& Tag, WideStringView Name) { return Child(Tag, Name); }
WideString UpgradeChildText(const TQlXmlTag& Tag, WideStringView Name) { return ChildText(Tag, Name); }

bool IsWindowsAbsolutePath(WideStringView Path) {
  const auto Separator = [](WideChar C) { return C == u'\\' || C == u'/'; };
  const bool Letter = !Path.empty() && (Path[0] | 0x20) >= u'a' && (Path[0] | 0x20) <= u'z';
  if (Path.size() >= 3 && Letter && Path[1] == u':' && Separator(Path[2])) return true;
  return Path.size() >= 3 && Path[0] == u'\\' && Path[1] == u'\\' && !Separator(Path[2]);
}

WideString UpgradeContextPath(const TQlXmlTag& Location, WideStringView Target) {
  const WideString Type = ChildText(Location, u"TYPE");
  for (const TRecipe& Recipe : Recipes) {
    if (Type != Recipe.Type) continue;
    WideString Path;
    for (const char16_t* Part : Recipe.Parts) {
      const WideString Text = Part[0] == u'=' ? WideString(Part + 1)
                              : !Target.empty() && WideStringView(Part) == u"TARGET" ? WideString(Target)
                                                                                     : ChildText(Location, Part);
      if (Text.empty()) continue;
      if (!Path.empty()) Path += u'.';
      Path += Text;
    }
    return Path;
  }
  // A location without a type is taken as one of an unknown, empty type.
  if (TTask* Task = GlobalTask()) Task->WriteWarningFmt(res::SUnknownLocation, {Type});
  return {};
}

namespace {

std::unique_ptr<TImportData> ReadRow(const TQlXmlTag& Row, const TQlXmlTag& Location, TDocument& Document,
                                     WideStringView Target) {
  auto Data = std::make_unique<TImportData>(Document.GetLanguageCount());
  Data->Native = Decode(ChildText(Row, u"NATIVE"));
  for (const TQlXmlTag* C : Row.Children()) {
    if (!IsElementTag(*C) || C->Name() != u"TRANSLATION") continue;
    const WideString Value = Decode(ChildText(*C, u"VALUE"));
    if (Value.empty()) continue;
    const int Index = Document.IndexOfLanguage(WideToUtf8(C->Attributes().ReadString(u"language")));
    if (Index < 0 || Index >= static_cast<int>(Data->Translations.size())) continue;
    TImportTranslation& T = Data->Translations[static_cast<size_t>(Index)];
    T.Value = Value;
    T.Status = ChildInt(*C, u"STATUS", 0) == 1 ? tsReady : tsNotReady;
  }
  Data->Comment = ChildText(Row, u"COMMENT");
  Data->DoNotTranslate = ChildBool(Row, u"NOTRANSLATE", false);
  Data->MessageString = static_cast<TMessageString>(static_cast<uint8_t>(ChildInt(Row, u"MESSAGESTRING", 0)));
  Data->MaxChars = static_cast<int32_t>(ChildInt(Location, u"CHARS", 0));
  Data->MaxPixels = static_cast<int32_t>(ChildInt(Location, u"PIXELS", 0));
  Data->Context = UpgradeContextPath(Location, Target);
  return Data;
}

WideString JoinNames(const std::vector<WideString>& Names) {
  WideString Joined;
  for (const WideString& Name : Names) Joined += (Joined.empty() ? u"" : u", ") + Name;
  return Joined;
}

}  // namespace

TUpgradeHooks& UpgradeHooks() {
  static TUpgradeHooks Hooks;
  return Hooks;
}

void SetUpgradeSettingsHook(std::string_view ClassName, TUpgradeHooks::TSettingsHook Hook) {
  SettingsHooks()[std::string(ClassName)] = std::move(Hook);
}

void ResetUpgradeHooks() {
  UpgradeHooks() = TUpgradeHooks();
  SettingsHooks().clear();
}

// ---- Targets --------------------------------------------------------------------------------

namespace {

// The file (or, for a pattern of files, its folder) is there to be scanned.
bool TargetFileFound(const AnsiString& FileName) {
  std::error_code Error;
  const std::filesystem::path Path = ToSystemPath(FileName);
  if (FileName.find_first_of("*?") != AnsiString::npos) return std::filesystem::is_directory(Path.parent_path(), Error);
  return std::filesystem::exists(Path, Error);
}

// The file's name after its last separator ("\\" or "/").
AnsiString StoredFileName(const AnsiString& Path) {
  const size_t Slash = Path.find_last_of("\\/");
  return Slash == AnsiString::npos ? Path : Path.substr(Slash + 1);
}

// Where a target's file is: as the project names it (relative to the project's folder). A
// Windows path whose drive or share is not there is looked for beside the project, by its file
// name, where a user on this system can put it.
AnsiString TargetFilePath(const TDocument& Document, const WideString& Name) {
  const AnsiString Path = Document.AbsolutePath(WideToUtf8(Name));
  if (!IsWindowsAbsolutePath(Name) || TargetFileFound(Path)) return Path;
  const AnsiString Beside = Document.AbsolutePath(StoredFileName(WideToUtf8(Name)));
  return TargetFileFound(Beside) ? Beside : Path;
}

}  // namespace

TTarget* TQpr51Reader::AddTarget(std::string_view ClassName, const AnsiString& FileName, const TQlXmlTag& Element) {
  // A kind made from a file has its name from it: without one it could not be scanned, and a
  // target without a name saves in a form no project load takes back.
  if (FileName.empty() && ClassName != "TDatabaseTarget") {
    if (TTask* Task = GlobalTask()) Task->WriteWarningFmt(res::STargetWithoutFile, {Element.Name()});
    return nullptr;
  }
  std::unique_ptr<TTarget> Target = QlCast<TTarget>(TQlObject::CreateByClassName(ClassName));
  if (auto* Storage = dynamic_cast<TStorageTarget*>(Target.get()); Storage && !FileName.empty())
    Storage->SetFileName(FileName);
  TTarget* Added = Target.release();
  try {
    Added->SetDocument(Document);  // the document's child list owns it now
  } catch (...) {
    delete Added;
    throw;
  }
  auto& Hooks = SettingsHooks();
  if (auto It = Hooks.find(ClassName); It != Hooks.end() && It->second) It->second(*Added, Element, *Document);
  return Added;
}

void TQpr51Reader::Refuse(int List, const char16_t* DisplayName, const char16_t* Warning) {
  if (TTask* Task = GlobalTask()) Task->WriteWarning(Warning);
  FRefused[List].emplace_back(DisplayName);
}

void TQpr51Reader::CreateFromProject(const TQlXmlTag& Element, bool CBuilder) {
  const AnsiString ProjectFile = Document->AbsolutePath(WideToUtf8(ChildText(Element, u"PROJECTFILE")));
  const auto& Hook = UpgradeHooks().ProjectBinary;
  const AnsiString Binary = Hook ? Hook(ProjectFile, CBuilder) : AnsiString();
  std::error_code Ec;
  if (Binary.empty() || !std::filesystem::is_regular_file(ToSystemPath(Binary), Ec)) {
    const WideString Message = Format(res::SNoExecutable, {Utf8ToWide(ProjectFile)});
    if (UpgradeHooks().ShowError) UpgradeHooks().ShowError(Message);
    // The log line also says what became of the target.
    if (TTask* Task = GlobalTask()) Task->WriteError(Format(res::STargetLeftOut, {Message}));
    return;
  }
  TTarget* Target = AddTarget(CBuilder ? "TCBuilderBinaryTarget" : "TDelphiBinaryTarget", Binary, Element);
  (void)Target;
  if (TTask* Task = GlobalTask())
    Task->WriteLn(Format(res::SConvertedToBinary, {Utf8ToWide(ProjectFile), Utf8ToWide(Binary)}));
}

void TQpr51Reader::CreateTarget(const TQlXmlTag& Element) {
  const WideString& Kind = Element.Name();
  const AnsiString FileName = [&] {
    const WideString Name = ChildText(Element, u"FILENAME");
    return Name.empty() ? AnsiString() : TargetFilePath(*Document, Name);
  }();
  const AnsiString ProjectFile = [&] {
    const WideString Name = ChildText(Element, u"PROJECTFILE");
    return Name.empty() ? AnsiString() : TargetFilePath(*Document, Name);
  }();
  struct TSimple {
    const char16_t* Element;
    const char* ClassName;
    bool Project;
  };
  static const TSimple Simple[] = {
      {u"DELPHI_BINARY", "TDelphiBinaryTarget", false},
      {u"CBUILDER_BINARY", "TCBuilderBinaryTarget", false},
      {u"VB_BINARY", "TVisualBasicBinaryTarget", false},
      {u"CPP_BINARY", "TWindowsResourceBinaryTarget", false},
      {u"VISUAL_STUDIO_NET_PROJECT", "TVisualStudioNetProjectTarget", true},
      {u"CSHARP_BUILDER_PROJECT", "TBorlandNetProjectTarget", true},
      {u"NET_RESOURCE", "TNetResourceTarget", false},
      {u"JAVA_ME_RESOURCE", "TJavaResourceTarget", false},
      {u"JAVA_SE_RESOURCE", "TJavaResourceTarget", false},
      {u"JBUILDER_PROJECT", "TJBuilderTarget", true},
      {u"PALM_BINARY", "TPalmPRCTarget", false},
      {u"SYMBIAN_PROJECT", "TSymbianTarget", true},
      {u"XML", "TXmlTarget", false},
      {u"INI", "TIniTarget", false},
      {u"TEXT", "TKeyTarget", false},
  };
  for (const TSimple& S : Simple) {
    if (Kind != S.Element) continue;
    AddTarget(S.ClassName, S.Project ? ProjectFile : FileName, Element);
    return;
  }
  TTask* Task = GlobalTask();
  if (Kind == u"DELPHI_PROJECT" || Kind == u"CBUILDER_PROJECT") {
    CreateFromProject(Element, Kind == u"CBUILDER_PROJECT");
  } else if (Kind == u"FORM") {
    if (LowerExtension(FileName) == u".rtm")
      AddTarget("TReportBuilderTarget", FileName, Element);
    else
      Refuse(rlMigration, u"Form with components", u"Quillory 6.0 does not support component form localization any more");
  } else if (Kind == u"VISUAL_BASIC_PROJECT") {
    const bool Embedded = LowerExtension(ProjectFile) == u".ebp";
    TTarget* Target =
        AddTarget(Embedded ? "TEmbeddedVisualBasicProjectTarget" : "TVisualBasicProjectTarget", ProjectFile, Element);
    if (Target && ChildInt(Element, u"ACTION", 0) == 1 && Task)
      Task->WriteLn(Format(res::SConvertedToSource, {Target->GetFileName()}));
  } else if (Kind == u"DATABASE") {
    AddTarget("TDatabaseTarget", {}, Element);
  } else if (Kind == u"ORACLEFORMS") {
    Refuse(rlNotYetSupported, u"Oracle Forms", u"Quillory 6 does not support Oracle Forms localization");
  } else if (Kind == u"XHTML") {
    Refuse(rlNotYetSupported, u"XHTML", u"Quillory 6 does not support XHTML localization");
  } else if (Kind == u"SYMBIAN_RESOURCE") {
    Refuse(rlNotYetSupported, u"Symbian",
           u"Quillory 6 does not support Symbian resource file (.rss) localization any more. Use Symbian project file "
           u"(.mmp) localization");
  } else if (Kind == u"SOURCE") {
    Refuse(rlMigration, u"Source code with components",
           u"Quillory 6.0 does not support component source localization any more");
  } else if (Kind == u"JAVA") {
    Refuse(rlNoLongerSupported, u"Java source code with components",
           u"Quillory 6.0 does not support component Java source localization any more");
  } else if (Kind == u"VISUALJ_PROJECT") {
    Refuse(rlNoLongerSupported, u"Visual J++", u"Quillory 6.0 does not support Visual J++ localization any more");
  } else if (Kind == u"WML") {
    Refuse(rlNoLongerSupported, u"Wap", u"Quillory 6.0 does not support Wap localization any more");
  } else if (Kind == u"STREAMSERVE") {
    Refuse(rlNoLongerSupported, u"StreamServe", u"Quillory 6.0 does not support StreamServer localization any more");
  } else if (Task) {
    Task->WriteWarningFmt(res::SUnknownTarget, {Kind});
  }
}

// ---- The upgrade ----------------------------------------------------------------------------

bool TQpr51Reader::Execute() {
  TTask* Task = GlobalTask();
  if (Task) Task->Verbose = false;
  for (auto& List : FRefused) List.clear();
  const TQlXmlTag& Project = *ProjectTag;

  // A project without these names no target or row to upgrade: refused as a whole, before
  // anything is made of it.
  const TQlXmlTag* Data = Child(Project, u"DATA");
  const TQlXmlTag* Languages = Data ? Child(*Data, u"LANGUAGES") : nullptr;
  const TQlXmlTag* Rows = Data ? Child(*Data, u"ROWS") : nullptr;
  const TQlXmlTag* Targets = Child(Project, u"TARGETS");
  if (!Targets) Targets = Child(Project, u"SCANTARGETS");
  const auto RefuseWithout = [](const char16_t* Absent) {
    throw EUnsupportedProject(Format(res::SUpgradeElementMissing, {WideString(Absent)}));
  };
  if (!Targets) RefuseWithout(u"PROJECT/TARGETS");
  if (!Data) RefuseWithout(u"PROJECT/DATA");
  if (!Languages) RefuseWithout(u"PROJECT/DATA/LANGUAGES");
  for (const TQlXmlTag* L : Languages->Children()) {
    if (!IsElementTag(*L) || L->Name() != u"LANGUAGE") continue;
    // The attribute wins even when it is empty.
    const WideString Id = L->Attributes().Find(u"language") ? L->Attributes().ReadString(u"language")
                                                            : ChildText(*L, u"ID");
    if (!Id.empty()) Document->AddLanguageById(WideToUtf8(Id));
  }
  if (Document->GetLanguageCount() > 0) Document->SwitchLanguage(0);

  FStoredNames.clear();
  for (const TQlXmlTag* Element : Targets->Children()) {
    if (!IsElementTag(*Element)) continue;
    std::vector<const TNode*> Before;
    for (int I = 0; I < Document->GetNodeCount(); ++I) Before.push_back(Document->GetNode(I));
    CreateTarget(*Element);
    // The target it made, if any: the one not there before.
    for (int I = 0; I < Document->GetNodeCount(); ++I) {
      const auto* Made = dynamic_cast<const TTarget*>(Document->GetNode(I));
      if (!Made || std::find(Before.begin(), Before.end(), Made) != Before.end()) continue;
      for (const char16_t* Name : {u"FILENAME", u"PROJECTFILE"})
        if (const WideString Stored = ChildText(*Element, Name); !Stored.empty())
          FStoredNames.emplace_back(Stored, Made);
    }
  }
  if (Task) Task->Stop();

  bool HasTarget = false;
  for (int I = 0; I < Document->GetNodeCount() && !HasTarget; ++I)
    HasTarget = dynamic_cast<TTarget*>(Document->GetNode(I)) != nullptr;
  if (!HasTarget) {
    if (!FRefused[rlNotYetSupported].empty())
      throw EUnsupportedProject(Format(res::SUpgradeNotYetSupported, {JoinNames(FRefused[rlNotYetSupported])}),
                                u"NotYetImplemented");
    if (!FRefused[rlMigration].empty())
      throw EMigrationException(Format(res::SUpgradeMigration, {JoinNames(FRefused[rlMigration])}));
    if (!FRefused[rlNoLongerSupported].empty())
      throw EUnsupportedProject(Format(res::SUpgradeNoLonger, {JoinNames(FRefused[rlNoLongerSupported])}),
                                u"NotSupportedAnyMore");
    throw EUnsupportedProject(res::SUpgradeFailed);
  }

  // Without rows there is nothing to carry over: refused before the targets are scanned (a project
  // whose targets all fail says that first).
  if (!Rows) RefuseWithout(u"PROJECT/DATA/ROWS");

  // A target whose file is not where the project says is not scanned (its scan would fail with
  // the system's message, or find nothing); the translations the older project holds for it then
  // find no rows, which the user is told, file by file.
  std::vector<const TTarget*> Missing;
  for (int I = 0; I < Document->GetNodeCount(); ++I) {
    const auto* Storage = dynamic_cast<const TStorageTarget*>(Document->GetNode(I));
    if (!Storage || Storage->FileName.empty() || TargetFileFound(Storage->FileName)) continue;
    Missing.push_back(Storage);
    if (!Task) continue;
    if (IsWindowsAbsolutePath(Utf8ToWide(Storage->FileName)))
      Task->WriteError(Format(res::SUpgradeWindowsFileMissing,
                              {Utf8ToWide(Storage->FileName), Utf8ToWide(Storage->GetKindName()),
                               Utf8ToWide(ToSystemPath(Storage->FileName).string()),
                               Utf8ToWide(Document->AbsolutePath(StoredFileName(Storage->FileName)))}));
    else
      Task->WriteError(
          Format(res::SUpgradeFileMissing, {Utf8ToWide(Storage->FileName), Utf8ToWide(Storage->GetKindName())}));
  }
  // The scan leaves the document idle: it goes on loading afterwards.
  const uint8_t State = Document->GetState();
  ScanAll(*Document, Missing);
  Document->SetState(State);

  // A location names its target as the project wrote it, in any letter case: the target made
  // of that name (or named so) takes its rows, as its file was found whatever the case.
  const auto TargetOf = [&](const TQlXmlTag& Location) -> WideString {
    const WideString Named = ChildText(Location, u"TARGET");
    if (Named.empty()) return {};
    WideString Found;
    for (int I = 0; I < Document->GetNodeCount(); ++I) {
      const TNode* Node = Document->GetNode(I);
      if (Node->GetName() == Named) return {};  // as written
      if (Found.empty() && WideCompareText(Node->GetName(), Named) == 0) Found = Node->GetName();
    }
    for (const auto& [Stored, Target] : FStoredNames)
      if (Found.empty() && WideCompareText(Stored, Named) == 0) Found = Target->GetName();
    return Found;
  };
  TImportDatas Datas;
  if (Task) Task->Start(res::SReadingOldData, Rows->GetChildCount(), true);
  for (const TQlXmlTag* Row : Rows->Children()) {
    if (IsElementTag(*Row) && Row->Name() == u"ROW") {
      if (const TQlXmlTag* Location = Child(*Row, u"LOCATION")) {
        std::unique_ptr<TImportData> Entry = ReadRow(*Row, *Location, *Document, TargetOf(*Location));
        if (!Entry->Context.empty()) Datas.Add(std::move(Entry));
      }
    }
    if (Task) Task->Step();
  }
  if (Task) {
    Task->WriteLn(res::SOldDataRead);
    Task->Stop();
  }

  TImportOptions Options;
  Options.Method = imContextFirstThenValue;
  Options.Overwrite = ioAlways;
  Options.NotEmpty = true;
  Options.Differs = false;
  Options.PromptOverwrite = false;
  Options.DoNotTranslate = false;
  Options.MaxLength = false;
  Options.Comment = icEmpty;
  Options.Upgrade = true;
  TImportLanguages Map;
  for (int I = 0; I < Document->GetLanguageCount(); ++I) Map.Add(Document->GetLanguage(I), I);
  TImporter::ImportRows(*Document, Datas, Map, Options);

  if (const TQlXmlTag* Excludes = Child(Project, u"EXCLUDESTRINGS"))
    for (const TQlXmlTag* Item : Excludes->Children())
      if (IsElementTag(*Item)) Document->GetExcludedNatives().AddString(Item->ReadText());

  Document->MarkModified();
  if (Task) {
    Task->WriteLn();
    Task->WriteLn(res::SUpgradeCompleted);
  }
  return true;
}

void UpgradeOldProject(TDocument& Document, const TQlXmlTag& ProjectTag) {
  TQpr51Reader Reader;
  Reader.Document = &Document;
  Reader.ProjectTag = &ProjectTag;
  struct TVerbose {
    ~TVerbose() {
      if (TTask* Task = GlobalTask()) Task->Verbose = true;
    }
  } Verbose;
  Reader.Execute();
}

bool IsOldDictionaryComponent(std::string_view ClassName) {
  static const char* const Names[] = {"TVkBinaryDictionary", "TVkTextDictionary", "TVkDatabaseDictionary",
                                      "TVkUserDictionary",   "TVkTestDictionary", "TVkControlModule",
                                      "TVkDialogModule"};
  for (const char* Name : Names) {
    const std::string_view N(Name);
    if (N.size() != ClassName.size()) continue;
    bool Same = true;
    for (size_t I = 0; I < N.size() && Same; ++I) {
      auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
      Same = Lower(N[I]) == Lower(ClassName[I]);
    }
    if (Same) return true;
  }
  return false;
}

}  // namespace ql
