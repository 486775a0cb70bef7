#include "document/upgrade.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/import_data.h"
#include "document/languages.h"
#include "document/project_stream.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "document/text_scanner.h"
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

WideString JoinNames(const std::vector<WideString>& Names) {
  WideString Joined;
  for (const WideString& Name : Names) Joined += (Joined.empty() ? u"" : u", ") + Name;
  return Joined;
}

WideString Trimmed(WideString Text) { return WideTrimVar(Text); }

// A file name as the project names it: the white space an editor laid around it (a line break,
// an indent) is no part of it, as no Windows name holds a line break or ends in a blank.
WideString FileNameText(const TQlXmlTag& Tag, WideStringView Name) { return Trimmed(ChildText(Tag, Name)); }

// The name after the last "\" or "/".
WideString BareFileName(const WideString& Path) {
  const size_t Slash = Path.find_last_of(u"\\/");
  return Slash == WideString::npos ? Path : Path.substr(Slash + 1);
}

// Version 5 data elements whose children are taken one by one, each with its place: the lines of
// rows and translations, and of what the upgrade passes over in them, can be told.
bool PulledPiecewise(WideStringView Parent, WideStringView Name) {
  if (Parent == u"PROJECT") return Name == u"DATA" || Name == u"TARGETS" || Name == u"SCANTARGETS";
  if (Parent == u"DATA") return Name == u"LANGUAGES" || Name == u"ROWS";
  if (Parent == u"ROWS") return Name == u"ROW";
  if (Parent == u"ROW") return Name == u"TRANSLATION";
  return false;
}

std::unique_ptr<TQlXmlTag> PullMarked(TQlXmlFile& File) {
  std::unique_ptr<TQlXmlTag> Tag = File.PullElement();
  if (Tag) {
    Tag->Ordinal = File.MarkPlace();
    return Tag;
  }
  if (File.Cancelled) throw ECancelException();
  if (File.Truncated) throw XMLException(ProjectCutOffMessage(File, u"PROJECT"));
  return nullptr;
}

void PullInto(TQlXmlFile& File, TQlXmlTag& Element) {
  while (std::unique_ptr<TQlXmlTag> Child = PullMarked(File)) {
    if (Child->Kind == xkElement) {
      if (PulledPiecewise(Element.Name(), Child->Name()))
        PullInto(File, *Child);
      else
        File.PullContent(*Child);
    }
    Element.AddChildAt(std::move(Child));
  }
}

}  // namespace

void PullOldProject(TQlXmlFile& File, TQlXmlTag& Project) {
  // Entities of a document type may stand for markup, which only the whole tree's reading gives.
  bool DocType = false;
  for (int I = 0; I < File.NodeCount() && !DocType; ++I) DocType = File.GetNode(I)->Kind == xkDocType;
  if (DocType || Project.Kind != xkElement) {
    if (Project.Kind == xkElement) File.PullContent(Project);
    return;
  }
  PullInto(File, Project);
}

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

struct TQpr51Reader::TMade {
  TTarget* Target;
  WideString Stored;     // FILENAME, PROJECTFILE or the database's NAME as the project writes it
  int32_t Place;         // of its element
  bool Scanned = true;   // its file was there
};

struct TQpr51Reader::TOldRow {
  TImportData* Data = nullptr;  // the row's import data; nil when it was left out
  WideString Name;              // its context, else its native
  int32_t Place = 0;            // of its element
  const TMade* Target = nullptr;
  WideString Named;             // the TARGET its location names, where no target has that name
  bool HasText = false;         // a translation or comment to carry over
  bool ByText = false;          // its location names its target only: found by its native text
  bool Deferred = false;        // read after the others (ReadRow)
  const TQlXmlTag* Element = nullptr;
};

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

}  // namespace

// A Windows path whose drive or share is not there is looked for beside the project, by its file
// name, where a user on this system can put it.
AnsiString UpgradeFilePath(const TDocument& Document, const WideString& Name) {
  const AnsiString Path = Document.AbsolutePath(WideToUtf8(Name));
  if (!IsWindowsAbsolutePath(Name) || TargetFileFound(Path)) return Path;
  const AnsiString Beside = Document.AbsolutePath(StoredFileName(WideToUtf8(Name)));
  return TargetFileFound(Beside) ? Beside : Path;
}

TTarget* TQpr51Reader::AddTarget(std::string_view ClassName, const AnsiString& FileName, const TQlXmlTag& Element) {
  // A kind made from a file has its name from it: without one it could not be scanned, and a
  // target without a name saves in a form no project load takes back.
  if (FileName.empty() && ClassName != "TDatabaseTarget") {
    if (TTask* Task = GlobalTask()) Task->WriteWarningFmt(res::STargetWithoutFile, {Element.Name()});
    return nullptr;
  }
  // Named as a project of today names it, by its path from the project's folder: files of one
  // name in different folders stay apart.
  const WideString Name = FileName.empty() ? WideString() : Utf8ToWide(Document->RelativePath(FileName));
  if (!Name.empty()) {
    for (const TMade& Made : FMade) {
      if (WideCompareText(Made.Target->GetName(), Name) != 0) continue;
      if (TTask* Task = GlobalTask())
        Task->WriteWarning(
            Format(res::SOldTargetTwice, {Element.Name(), NearLine(Element), Made.Target->GetName(), PlaceNear(Made.Place)}));
      return nullptr;
    }
  }
  std::unique_ptr<TTarget> Target = QlCast<TTarget>(TQlObject::CreateByClassName(ClassName));
  if (auto* Storage = dynamic_cast<TStorageTarget*>(Target.get()); Storage && !FileName.empty()) {
    Storage->SetFileName(FileName);
    Storage->SetName(Name);
  }
  TTarget* Added = Target.release();
  try {
    Added->SetDocument(Document);  // the document's child list owns it now
  } catch (...) {
    delete Added;
    throw;
  }
  auto& Hooks = SettingsHooks();
  if (auto It = Hooks.find(ClassName); It != Hooks.end() && It->second) It->second(*Added, Element, *Document);
  // The rows' locations name their target as the project writes its file (or its database).
  WideString Stored = FileNameText(Element, u"FILENAME");
  if (Stored.empty()) Stored = FileNameText(Element, u"PROJECTFILE");
  if (Stored.empty())
    if (const TQlXmlTag* Database = Child(Element, u"DATABASE")) Stored = ChildText(*Database, u"NAME");
  FMade.push_back({Added, Stored, Element.Ordinal});
  return Added;
}

void TQpr51Reader::Refuse(int List, const char16_t* DisplayName, const char16_t* Warning) {
  if (TTask* Task = GlobalTask()) Task->WriteWarning(Warning);
  FRefused[List].emplace_back(DisplayName);
}

void TQpr51Reader::CreateFromProject(const TQlXmlTag& Element, bool CBuilder) {
  const AnsiString ProjectFile = Document->AbsolutePath(WideToUtf8(FileNameText(Element, u"PROJECTFILE")));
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
    const WideString Name = FileNameText(Element, u"FILENAME");
    return Name.empty() ? AnsiString() : UpgradeFilePath(*Document, Name);
  }();
  const AnsiString ProjectFile = [&] {
    const WideString Name = FileNameText(Element, u"PROJECTFILE");
    return Name.empty() ? AnsiString() : UpgradeFilePath(*Document, Name);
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
    TTarget* Target = AddTarget(S.ClassName, S.Project ? ProjectFile : FileName, Element);
    // Ini and key files are read in a code page unless their bytes say otherwise.
    if (Target && (Kind == u"INI" || Kind == u"TEXT")) TakeEncodingOfFile(*Target);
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

void TQpr51Reader::TakeEncodingOfFile(TTarget& Target) {
  auto* Storage = dynamic_cast<TStorageTarget*>(&Target);
  if (!Storage || Storage->FileName.empty() || !StoredFileExists(Storage->FileName)) return;
  if (TQlTextFile::FormatOfEncodingName(Target.GetEncoding().empty() ? Target.GetDefaultNativeEncoding()
                                                                      : Target.GetEncoding()) != tffAnsi)
    return;
  std::ifstream In(ToSystemPath(Storage->FileName), std::ios::binary);
  std::string Bytes;
  char Piece[1 << 14];
  while (In && static_cast<int64_t>(Bytes.size()) <= MaxScannedTextFileSize) {
    In.read(Piece, sizeof Piece);
    Bytes.append(Piece, static_cast<size_t>(In.gcount()));
  }
  // A byte-order mark says the encoding itself; plain ASCII reads alike in every code page.
  if (Bytes.starts_with("\xEF\xBB\xBF") || Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF")) return;
  const size_t First = static_cast<size_t>(
      std::find_if(Bytes.begin(), Bytes.end(), [](char C) { return static_cast<unsigned char>(C) >= 0x80; }) -
      Bytes.begin());
  if (First == Bytes.size()) return;
  const WideString Text = StrictUtf8ToWide(Bytes, true);
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] >= 0xDC80 && Text[I] <= 0xDCFF && (I == 0 || !IsHighSurrogate(Text[I - 1]))) return;  // not UTF-8
  const uint32_t CodePage = Target.GetNativeCodePage();
  Target.SetEncoding("utf-8");
  // The first character that reads otherwise, and its line.
  const int Line = 1 + static_cast<int>(std::count(Bytes.begin(), Bytes.begin() + static_cast<ptrdiff_t>(First), '\n'));
  size_t End = First + 1;
  while (End < Bytes.size() && (static_cast<unsigned char>(Bytes[End]) & 0xC0) == 0x80) ++End;
  if (TTask* Task = GlobalTask())
    Task->WriteWarning(Format(res::SOldTargetUtf8, {Utf8ToWide(Storage->FileName), Utf8ToWide(Target.GetKindName()), Line,
                                                    Utf8ToWide(Bytes.substr(First, End - First)),
                                                    static_cast<int>(CodePage)}));
}

// ---- Languages and rows ---------------------------------------------------------------------

WideString TQpr51Reader::PlaceNear(int32_t Place) const {
  const int Line = Lines && Place > 0 ? Lines->LineOfPlace(Place) : 0;
  return Line > 0 ? Format(res::SNearLine, {Line}) : WideString();
}

WideString TQpr51Reader::NearLine(const TQlXmlTag& Tag) const { return PlaceNear(Tag.Ordinal); }

void TQpr51Reader::PassOver(WideStringView Fmt, std::initializer_list<TVarRec> Args) const {
  if (TTask* Task = GlobalTask()) Task->WriteWarning(Format(Fmt, Args));
}

void TQpr51Reader::ReadLanguages(const TQlXmlTag& Languages) {
  FLanguageIds.clear();
  for (const TQlXmlTag* L : Languages.Children()) {
    if (!IsElementTag(*L)) continue;
    if (L->Name() != u"LANGUAGE") {
      PassOver(res::SSkippedElement, {L->Name(), NearLine(*L), WideString(u"LANGUAGES")});
      continue;
    }
    // The attribute wins even when it is empty.
    const WideString Id = Trimmed(L->Attributes().Find(u"language") ? L->Attributes().ReadString(u"language")
                                                                    : ChildText(*L, u"ID"));
    if (Id.empty()) {
      PassOver(res::SOldLanguageWithoutId, {NearLine(*L)});
      continue;
    }
    const auto Twice = [&] { return Exception(Format(res::SOldLanguageTwice, {Id, NearLine(*L)})); };
    for (const auto& [Written, Index] : FLanguageIds)
      if (Written == Id) throw Twice();
    const int Before = Document->GetLanguageCount();
    try {
      Document->AddLanguageById(WideToUtf8(Id));
    } catch (const Exception&) {
      // Another id of a language the project already has.
      if (Document->GetLanguageCount() == Before) throw Twice();
      throw;
    }
    FLanguageIds.emplace_back(Id, Before);
  }
}

namespace {

// The children of a ROW the upgrade reads, each once.
constexpr WideStringView OldRowElements[] = {u"NATIVE", u"TRANSLATION", u"COMMENT", u"NOTRANSLATE", u"MESSAGESTRING",
                                             u"LOCATION"};
constexpr WideStringView OldLocationElements[] = {
    u"CHARS", u"PIXELS", u"TYPE", u"TARGET", u"UNITNAME", u"ITEMNAME", u"UNIT", u"ITEM", u"PROPERTY", u"DIALOG_ITEM",
    u"PARENTITEM", u"SECTION", u"KEY", u"TABLE", u"FIELD", u"PKVALUES"};

template <size_t N>
bool IsOneOf(WideStringView Name, const WideStringView (&Names)[N]) {
  return std::find(std::begin(Names), std::end(Names), Name) != std::end(Names);
}

const TRecipe* RecipeOf(WideStringView Type) {
  for (const TRecipe& Recipe : Recipes)
    if (Type == Recipe.Type) return &Recipe;
  return nullptr;
}

void AddContexts(const TNode& Node, std::unordered_set<WideString>& Contexts) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (const TRow* Row = Node.GetRow(I); Row && Row->IsStringRow()) Contexts.insert(Row->GetContextPath());
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (const TNode* Child = Node.GetNode(I)) AddContexts(*Child, Contexts);
}

}  // namespace

const TQpr51Reader::TMade* TQpr51Reader::TargetOf(const TQlXmlTag& Location, bool Decide, WideString& Name,
                                                   bool& Shared) {
  const WideString Named = FileNameText(Location, u"TARGET");
  Name = Named;
  Shared = false;
  if (Named.empty()) return nullptr;
  // As the target is named, as the project writes its file, in any letter case.
  for (const TMade& Made : FMade)
    if (Made.Target->GetName() == Named) return &Made;
  for (const TMade& Made : FMade)
    if (Made.Stored == Named) return Name = Made.Target->GetName(), &Made;
  for (const TMade& Made : FMade)
    if (WideCompareText(Made.Target->GetName(), Named) == 0 || WideCompareText(Made.Stored, Named) == 0)
      return Name = Made.Target->GetName(), &Made;
  // By its file name alone: the target of that file name. Where several targets have it, decided
  // after the rows whose locations name their target whole: the first whose scan has a row at the
  // location that no old row has taken.
  std::vector<const TMade*> Candidates;
  const WideString Bare = BareFileName(Named);
  for (const TMade& Made : FMade)
    if (WideCompareText(BareFileName(Made.Stored.empty() ? Made.Target->GetName() : Made.Stored), Bare) == 0)
      Candidates.push_back(&Made);
  if (Candidates.empty()) return nullptr;
  if (Candidates.size() > 1) {
    Shared = true;
    if (!Decide) return nullptr;
    if (!FSharedContextsMade) {
      for (const TMade& Made : FMade) AddContexts(*Made.Target, FSharedContexts);
      FSharedContextsMade = true;
    }
    const TMade* Free = nullptr;
    const TMade* Held = nullptr;
    for (const TMade* Made : Candidates) {
      const WideString Context = UpgradeContextPath(Location, Made->Target->GetName());
      if (!FSharedContexts.count(Context)) continue;
      if (!Held) Held = Made;
      if (!FLocated.count(Context)) {
        Free = Made;
        break;
      }
    }
    if (const TMade* Chosen = Free ? Free : Held) {
      Name = Chosen->Target->GetName();
      return Chosen;
    }
  }
  Name = Candidates.front()->Target->GetName();
  return Candidates.front();
}

std::unique_ptr<TImportData> TQpr51Reader::ReadRow(const TQlXmlTag& Row, const TQlXmlTag* Location, TOldRow& Old,
                                                   bool Decide) {
  // A location that names its target by a file name several targets have waits for the others.
  if (Location && !Decide) {
    WideString Name;
    bool Shared = false;
    TargetOf(*Location, false, Name, Shared);
    if (Shared && RecipeOf(ChildText(*Location, u"TYPE"))) {
      Old.Deferred = true;
      return nullptr;
    }
  }
  auto Data = std::make_unique<TImportData>(Document->GetLanguageCount());
  Data->Native = Decode(ChildText(Row, u"NATIVE"));
  Old.Name = MessagePiece(Data->Native);
  const WideString Near = NearLine(Row);
  if (!Location) {
    PassOver(res::SOldRowWithoutLocation, {Old.Name, Near});
    return nullptr;
  }
  const WideString Type = ChildText(*Location, u"TYPE");
  const TRecipe* Recipe = RecipeOf(Type);
  if (!Recipe) {
    PassOver(res::SUnknownOldLocation, {Type, Old.Name, Near});
    return nullptr;
  }
  if (Recipe->Parts.empty()) {
    // Told once for all rows of the type, after the rows.
    auto It = std::find_if(FDroppedTypes.begin(), FDroppedTypes.end(), [&](const auto& D) { return D.Type == Type; });
    if (It == FDroppedTypes.end()) FDroppedTypes.push_back({Type, 1, Row.Ordinal});
    else ++It->Count;
    return nullptr;
  }
  WideString TargetName;
  bool Shared = false;
  Old.Target = TargetOf(*Location, true, TargetName, Shared);
  if (!Old.Target) Old.Named = TargetName;
  Data->Context = UpgradeContextPath(*Location, TargetName);
  if (Data->Context.empty()) {
    PassOver(res::SOldEmptyLocation, {Old.Name, Near, Type});
    return nullptr;
  }
  Old.Name = Data->Context;

  const TQlXmlTag* Seen[std::size(OldRowElements)] = {};
  for (const TQlXmlTag* C : Row.Children()) {
    if (!IsElementTag(*C)) continue;
    const WideStringView Name = C->Name();
    const auto Known = std::find(std::begin(OldRowElements), std::end(OldRowElements), Name);
    if (Known == std::end(OldRowElements)) {
      PassOver(res::SUnknownRowElement, {Old.Name, NearLine(*C), WideString(Name)});
      continue;
    }
    if (Name == u"TRANSLATION") continue;
    const TQlXmlTag*& First = Seen[Known - std::begin(OldRowElements)];
    if (First) PassOver(res::SOldSecondElement, {Old.Name, NearLine(*C), WideString(Name), WideString()});
    else First = C;
  }
  for (const TQlXmlTag* C : Location->Children())
    if (IsElementTag(*C) && !IsOneOf(C->Name(), OldLocationElements))
      PassOver(res::SOldElementIn, {Old.Name, Near, C->Name(), WideString(u"LOCATION")});

  for (const TQlXmlTag* C : Row.Children()) {
    if (!IsElementTag(*C) || C->Name() != u"TRANSLATION") continue;
    const WideString NearTranslation = NearLine(*C);
    const TQlXmlAttribute* Language = C->Attributes().Find(u"language");
    const WideString Id = Language ? Trimmed(C->Attributes().ReadString(u"language")) : WideString();
    const TQlXmlTag* Value = nullptr;
    const TQlXmlTag* Status = nullptr;
    for (const TQlXmlTag* Part : C->Children()) {
      if (!IsElementTag(*Part)) continue;
      const TQlXmlTag** First = Part->Name() == u"VALUE" ? &Value : Part->Name() == u"STATUS" ? &Status : nullptr;
      if (!First)
        PassOver(res::SOldElementIn, {Old.Name, NearLine(*Part), Part->Name(), WideString(u"TRANSLATION")});
      else if (*First)
        PassOver(res::SOldSecondElement, {Old.Name, NearLine(*Part), Part->Name(),
                                          Format(res::SOldInTranslation, {Id})});
      else
        *First = Part;
    }
    const WideString Text = Value ? Decode(Value->ReadText()) : WideString();
    if (Text.empty()) continue;  // nothing to carry over
    if (Id.empty()) {
      PassOver(res::SOldTranslationWithoutLanguage, {Old.Name, NearTranslation});
      continue;
    }
    int Index = -1;
    for (const auto& [Written, I] : FLanguageIds)
      if (Written == Id) Index = I;
    if (Index < 0) Index = Document->IndexOfLanguage(WideToUtf8(Id));
    if (Index < 0 || Index >= static_cast<int>(Data->Translations.size())) {
      PassOver(res::STranslationOfNoLanguage, {Old.Name, NearTranslation, Id});
      continue;
    }
    const WideString StatusText = Status ? Trimmed(Status->ReadText()) : WideString(u"0");
    if (StatusText != u"0" && StatusText != u"1")
      PassOver(res::SOldUnreadableStatus, {Old.Name, NearTranslation, Id, StatusText});
    const TTranslationStatus Taken = StatusText == u"1" ? tsReady : tsNotReady;
    TImportTranslation& T = Data->Translations[static_cast<size_t>(Index)];
    if (!T.Value.empty()) {
      if (T.Value != Text || T.Status != Taken)
        PassOver(res::SOldSecondTranslation, {Old.Name, NearTranslation, Id, MessagePiece(Text), MessagePiece(T.Value)});
      continue;
    }
    T.Value = Text;
    T.Status = Taken;
    Old.HasText = true;
  }

  // Values that cannot be read are named with what they were taken as.
  const auto Read = [&](const TQlXmlTag& Parent, WideStringView Name, const char16_t* What, auto&& Parse) {
    const TQlXmlTag* C = Child(Parent, Name);
    if (!C) return;
    const WideString Text = Trimmed(C->ReadText());
    // A location's parts have no place of their own: its row's line names them.
    if (!Parse(Text)) PassOver(res::SOldUnreadableValue, {Old.Name, C->Ordinal > 0 ? NearLine(*C) : Near, Text,
                                                          WideString(Name), What, WideString(u"0")});
  };
  Data->Comment = ChildText(Row, u"COMMENT");
  if (!Data->Comment.empty()) Old.HasText = true;
  Read(Row, u"NOTRANSLATE", res::SOldBoolean, [&](const WideString& Text) {
    Data->DoNotTranslate = Text == u"1";
    return Text == u"1" || Text == u"0";
  });
  Read(Row, u"MESSAGESTRING", res::SOldMessageString, [&](const WideString& Text) {
    const bool Known = Text == u"0" || Text == u"1" || Text == u"2";
    Data->MessageString = Known ? static_cast<TMessageString>(Text[0] - u'0') : msAutomatic;
    return Known;
  });
  for (const auto& [Name, Field] : {std::pair{u"CHARS", &Data->MaxChars}, std::pair{u"PIXELS", &Data->MaxPixels}})
    Read(*Location, Name, res::SOldNumber, [&, Field = Field](const WideString& Text) {
      int32_t Value = 0;
      const bool Ok = TryStrToInt(Text, Value);
      *Field = Ok ? Value : 0;
      return Ok;
    });

  // An old row is found by its location once; one whose location names only its target (an XML
  // file's) is found by its native text.
  Old.ByText = Data->Context == TargetName;
  if (Old.ByText) return Data;
  if (auto [It, New] = FLocated.try_emplace(Data->Context, Row.Ordinal); !New) {
    PassOver(res::SOldSameLocation, {Old.Name, Near, PlaceNear(It->second)});
    return nullptr;
  }
  return Data;
}

void TQpr51Reader::TellRowsNotCarried() {
  struct TGroup {
    WideString Named;
    int Count;
    int32_t Place;
    int ByNative;
  };
  std::vector<TGroup> Absent;
  const auto Near = [this](int32_t Place) { return PlaceNear(Place); };
  // The old row whose translations the rows of each native text took.
  std::unordered_map<WideString, int32_t> TakenNative;
  for (const TOldRow& Old : FOldRows)
    if (Old.Data && Old.Data->TakenByNative > 0) TakenNative.try_emplace(Old.Data->Native, Old.Place);
  for (const TOldRow& Old : FOldRows) {
    if (!Old.Data || !Old.HasText || Old.Data->TakenByContext > 0) continue;
    if (Old.ByText && Old.Data->TakenByNative > 0) continue;
    if (!Old.Target) {
      auto It = std::find_if(Absent.begin(), Absent.end(), [&](const TGroup& G) { return G.Named == Old.Named; });
      if (It == Absent.end()) It = Absent.insert(Absent.end(), {Old.Named, 0, Old.Place, 0});
      ++It->Count;
      if (Old.Data->TakenByNative > 0) ++It->ByNative;
      continue;
    }
    // A target whose file is missing is named in an error of its own.
    if (!Old.Target->Scanned) continue;
    if (const auto Taken = TakenNative.find(Old.Data->Native); Old.ByText && Taken != TakenNative.end())
      PassOver(res::SOldRowTextTaken, {Old.Name, Near(Old.Place), Old.Target->Target->GetName(), Near(Taken->second)});
    else if (Old.ByText)
      PassOver(res::SOldRowTextNotFound, {Old.Name, Near(Old.Place), Old.Target->Target->GetName()});
    else if (Old.Data->TakenByNative > 0)
      PassOver(res::SOldRowNotFoundByNative, {Old.Name, Near(Old.Place), Old.Target->Target->GetName(),
                                              Old.Data->TakenByNative});
    else
      PassOver(res::SOldRowNotFound, {Old.Name, Near(Old.Place), Old.Target->Target->GetName()});
  }
  for (const TGroup& G : Absent)
    PassOver(res::SOldRowsWithoutTarget,
             {G.Named, G.Count, Near(G.Place), G.ByNative > 0 ? Format(res::SOldRowsByNative, {G.ByNative}) : WideString()});
  for (const TDroppedType& D : FDroppedTypes) PassOver(res::SOldRowsOfType, {D.Type, D.Count, Near(D.Place)});
}

// ---- The upgrade ----------------------------------------------------------------------------

bool TQpr51Reader::Execute() {
  TTask* Task = GlobalTask();
  if (Task) Task->Verbose = false;
  for (auto& List : FRefused) List.clear();
  FMade.clear();
  FOldRows.clear();
  FLocated.clear();
  FDroppedTypes.clear();
  FSharedContexts.clear();
  FSharedContextsMade = false;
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
  // Only the first of each part is read: what stands beside them is named, not passed over unsaid.
  const TQlXmlTag* Excludes = Child(Project, u"EXCLUDESTRINGS");
  for (const TQlXmlTag* Part : Project.Children())
    if (IsElementTag(*Part))
      for (const TQlXmlTag* First : {Data, Targets, Excludes})
        if (First && Part != First && Part->Name() == First->Name())
          PassOver(res::SOldSecondPart, {Part->Name(), NearLine(*Part), WideString(u"PROJECT"), NearLine(*First)});
  for (const TQlXmlTag* Part : Data->Children()) {
    if (!IsElementTag(*Part) || Part == Languages || Part == Rows) continue;
    const TQlXmlTag* First = Part->Name() == u"LANGUAGES" ? Languages : Part->Name() == u"ROWS" ? Rows : nullptr;
    if (First)
      PassOver(res::SOldSecondPart, {Part->Name(), NearLine(*Part), WideString(u"DATA"), NearLine(*First)});
    else
      PassOver(res::SSkippedElement, {Part->Name(), NearLine(*Part), WideString(u"DATA")});
  }
  ReadLanguages(*Languages);
  if (Document->GetLanguageCount() > 0) Document->SwitchLanguage(0);

  for (const TQlXmlTag* Element : Targets->Children())
    if (IsElementTag(*Element)) CreateTarget(*Element);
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
  for (TMade& Made : FMade) {
    const auto* Storage = dynamic_cast<const TStorageTarget*>(Made.Target);
    if (!Storage || Storage->FileName.empty() || TargetFileFound(Storage->FileName)) continue;
    Made.Scanned = false;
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

  TImportDatas Datas;
  if (Task) Task->Start(res::SReadingOldData, Rows->GetChildCount(), true);
  for (const TQlXmlTag* Row : Rows->Children()) {
    if (IsElementTag(*Row) && Row->Name() != u"ROW") {
      PassOver(res::SSkippedElement, {Row->Name(), NearLine(*Row), WideString(u"ROWS")});
    } else if (IsElementTag(*Row)) {
      TOldRow Old;
      Old.Place = Row->Ordinal;
      Old.Element = Row;
      if (std::unique_ptr<TImportData> Entry = ReadRow(*Row, Child(*Row, u"LOCATION"), Old, false))
        Old.Data = Datas.Add(std::move(Entry));
      FOldRows.push_back(std::move(Old));
    }
    if (Task) Task->Step();
  }
  for (TOldRow& Old : FOldRows)
    if (Old.Deferred)
      if (std::unique_ptr<TImportData> Entry = ReadRow(*Old.Element, Child(*Old.Element, u"LOCATION"), Old, true))
        Old.Data = Datas.Add(std::move(Entry));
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
  TellRowsNotCarried();
  FOldRows.clear();

  if (Excludes)
    for (const TQlXmlTag* Item : Excludes->Children())
      if (IsElementTag(*Item)) Document->GetExcludedNatives().AddString(Item->ReadText());

  Document->MarkModified();
  if (Task) {
    Task->WriteLn();
    Task->WriteLn(res::SUpgradeCompleted);
  }
  return true;
}

void UpgradeOldProject(TDocument& Document, const TQlXmlTag& ProjectTag, TQlXmlFile* Lines) {
  TQpr51Reader Reader;
  Reader.Document = &Document;
  Reader.ProjectTag = &ProjectTag;
  Reader.Lines = Lines;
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
