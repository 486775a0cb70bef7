/*
 * Works out which registered form each inherited form descends from and builds the form tree from
 * that. SetFileName fixes the project kind, AddForm registers forms at the top level, and
 * ResolveAncestors then runs the same linking pass over up to three sources of class declarations.
 * A linked form leaves the top-level list and hangs below its ancestor, so a later source handles
 * only what is still unlinked. Declarations along a search path come from a plain text scan of the
 * units that lie beside form files.
 */
#include "targets/windows/vcl_project.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "document/targets.h"
#include "platform/settings_store.h"
#include "targets/windows/vcl_ini.h"
#include "targets/windows/vcl_project_files.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

bool IsWhite(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

std::string_view TrimmedWhite(std::string_view S) {
  while (!S.empty() && IsWhite(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsWhite(S.back())) S.remove_suffix(1);
  return S;
}

AnsiString LowerExt(std::string_view Path) {
  AnsiString Ext = StoredFileExt(Path);
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which non-ASCII bytes can be.
  std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Ext;
}

// The version a Delphi options file names ("7.0" gives 7); 0 when it names none.
int DelphiVersion(const AnsiString& ProjectFile) {
  TIniText Ini;
  AnsiString Version;
  if (!Ini.LoadFromFile(ChangeStoredFileExt(ProjectFile, ".dof")) || !Ini.Read("FileVersion", "Version", Version) ||
      Version.empty())
    return 0;
  // Without a "." find returns npos and the whole text is converted, so "7" and "7.0" both give 7.
  return StrToInt(std::string_view(Version).substr(0, Version.find('.')));
}

// The version a C++Builder project names in its "VERSION" macro ("BCB.06.00" gives 6); 0 when it
// names none.
int CBuilderVersion(const AnsiString& ProjectFile) {
  TQlXmlFile Xml;
  Xml.LoadFromFile(ToSystemPath(ProjectFile));
  const TQlXmlTag* Root = Xml.Root();
  const TQlXmlTag* Macros = Root ? Root->FindChild(u"MACROS") : nullptr;
  const TQlXmlTag* Version = Macros ? Macros->FindChild(u"VERSION") : nullptr;
  const AnsiString Value = Version ? WideToUtf8(Version->Attributes().ReadString(u"value")) : AnsiString();
  if (Value.empty()) return 0;
  const size_t First = Value.find('.');
  // For "BCB.06.00" the first "." is at 3, Rest is "06.00", and cutting at its next "." leaves
  // "06", which gives 6.
  const std::string_view Rest = First == AnsiString::npos ? std::string_view() : std::string_view(Value).substr(First + 1);
  return StrToInt(Rest.substr(0, Rest.find('.')));
}

// Whether Other is Form itself or lies anywhere below it; LinkForms uses this to refuse links that
// would close a loop.
bool Contains(const TVclProjectForm& Form, const TVclProjectForm* Other) {
  if (&Form == Other) return true;
  for (const TVclProjectForm* Child : Form.GetDescendants())
    if (Contains(*Child, Other)) return true;
  return false;
}

void FindIn(TVclProjectForm* Form, std::string_view Name, TVclProjectForm*& Found) {
  // A hit does not end the search: later matches overwrite Found, which is why the last form of a
  // name wins.
  if (SameText(Form->Name, Name)) Found = Form;
  for (TVclProjectForm* Child : Form->GetDescendants()) FindIn(Child, Name, Found);
}

AnsiString ReadWholeText(const AnsiString& FileName) {
  TQlTextFile File(ToSystemPath(FileName));
  AnsiString Text;
  while (!File.Eof()) {
    // Each line end becomes one "\n", which IsWhite accepts, so a declaration broken over lines
    // can still be matched.
    Text += WideToUtf8(File.ReadLine());
    Text += '\n';
  }
  return Text;
}

}  // namespace

// ---- TVclProjectForm --------------------------------------------------------------------------

void TVclProjectForm::SetAncestor(TVclProjectForm* Form) {
  // Setting the same ancestor again must stop here, or the form would be moved to the end of its
  // ancestor's descendants.
  if (Form == FAncestor) return;
  if (FAncestor) std::erase(FAncestor->FDescendants, this);
  FAncestor = Form;
  if (Form) Form->FDescendants.push_back(this);
}

// ---- TVclProject ------------------------------------------------------------------------------

TVclProject::TVclProject() = default;

TVclProject::~TVclProject() {
  // Clears the links while every form is still alive, since SetAncestor reaches into the
  // ancestor's list.
  for (auto& Form : FOwned) Form->SetAncestor(nullptr);
}

void TVclProject::SetFileName(const AnsiString& Value) {
  if (Value == FFileName) return;
  FFileName = Value;
  const AnsiString Ext = LowerExt(Value);
  if (Ext == ".dpr") {
    FKind = vpkDelphi7;
    // Version 6 is the only one told apart; any other, including the 0 of a missing options file,
    // stays with the Delphi 7 kind.
    if (DelphiVersion(Value) == 6) FKind = vpkDelphi6;
  } else if (Ext == ".bpr") {
    FKind = vpkCBuilder6;
    if (CBuilderVersion(Value) == 5) FKind = vpkCBuilder5;
  } else if (Ext == ".bdsproj") {
    FKind = vpkBds;
  } else {
    FKind = vpkUnknown;
  }
}

AnsiString TVclProject::GetProjectFileName() const {
  return FKind == vpkBds ? ChangeStoredFileExt(FFileName, ".dpr") : FFileName;
}

void TVclProject::AddForm(const AnsiString& Name, bool Inherited) {
  auto Form = QlCreate<TVclProjectForm>();
  Form->Name = Name;
  Form->Inherited = Inherited;
  // The raw pointer has to be taken before the next line moves the ownership away.
  FForms.push_back(Form.get());
  FOwned.push_back(std::move(Form));
}

TVclProjectForm* TVclProject::GetForm(int Index) const {
  if (Index < 0 || Index >= GetFormCount()) throw EListError(res::SListIndexError);
  return FForms[static_cast<size_t>(Index)];
}

TVclProjectForm* TVclProject::FindForm(std::string_view Name) const {
  TVclProjectForm* Found = nullptr;
  for (TVclProjectForm* Form : FForms) FindIn(Form, Name, Found);
  return Found;
}

template <class TLookup>
void TVclProject::LinkForms(TLookup Lookup) {
  TTask* Task = GlobalTask();
  // Runs backward because linking erases entry I: only entries already visited shift down, so none
  // is skipped.
  for (size_t I = FForms.size(); I-- > 0;) {
    TVclProjectForm* Form = FForms[I];
    if (Form->Inherited) {
      const AnsiString Ancestor = Lookup(Form->Name);
      // FindForm also descends into linked forms, so an ancestor that has itself left the top
      // level is still found.
      TVclProjectForm* Found = Ancestor.empty() ? nullptr : FindForm(Ancestor);
      // A form declared as its own ancestor, or as the ancestor of one of its ancestors, would
      // make the tree a loop: such a link is not made.
      if (Found && !Contains(*Form, Found)) {
        Form->SetAncestor(Found);
        // Only the top-level entry goes; FOwned keeps the form alive and it stays reachable
        // through its ancestor.
        FForms.erase(FForms.begin() + static_cast<std::ptrdiff_t>(I));
      }
    }
    if (Task) Task->Step();
  }
}

void TVclProject::LinkSearchPath(const AnsiString& SearchPath) {
  TVclSearchPath Path;
  // Must be set before Load, which resolves relative entries against this file's folder.
  Path.FileName = FFileName;
  Path.Load(SearchPath);
  LinkForms([&](const AnsiString& Name) {
    const TVclPathItem* Item = Path.FindClass(Name);
    return Item ? Item->AncestorClassName : AnsiString();
  });
}

void TVclProject::ResolveAncestors() {
  TDelphiProjectFile Project;
  Project.SetFileName(GetProjectFileName());
  LinkForms([&](const AnsiString& Name) {
    const TVclProjectItem* Item = Project.FindByClass(Name);
    return Item ? Item->AncestorClassName : AnsiString();
  });
  // The project's own units were asked first, so the search path cannot override a link they gave.
  LinkSearchPath(Project.GetSearchPath());
  struct TTool {
    const char* Name;
    int Version;
  };
  // Indexed by project kind, so the rows must keep the order of the vpk constants. Kind vpkDelphi7
  // is 4 and picks {"Delphi", 7}, giving a key that ends in "Delphi\7.0\Library"; row 0 only fills
  // the place of vpkUnknown.
  static constexpr TTool Tools[] = {{"", 0}, {"C++Builder", 5}, {"C++Builder", 6}, {"Delphi", 6}, {"Delphi", 7}, {"BDS", 2}};
  if (FKind == vpkUnknown || FKind >= std::size(Tools)) return;
  const TTool& Tool = Tools[FKind];
  const AnsiString Key =
      "HKEY_CURRENT_USER\\Software\\Borland\\" + AnsiString(Tool.Name) + "\\" + std::to_string(Tool.Version) + ".0\\Library";
  if (!SettingsStore().KeyExists(Key)) return;
  // A missing value becomes an empty path, for which Load collects nothing.
  LinkSearchPath(SettingsStore().ReadString(Key, "Search Path").value_or(AnsiString()));
}

// ---- TVclSearchPath ---------------------------------------------------------------------------

void TVclSearchPath::Load(const AnsiString& SearchPath) {
  // The form files of an earlier load go too: kept, they would be read again and their classes
  // listed twice.
  FFormFiles.Clear();
  FClasses.Clear();
  const AnsiString ProjectFolder = StoredFileDir(FileName);
  std::string_view Rest = SearchPath;
  while (!Rest.empty()) {
    const size_t End = Rest.find(';');
    // For the last entry End is npos and substr takes all that remains; the next line then empties
    // Rest and ends the loop.
    const std::string_view Entry = Rest.substr(0, End);
    Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
    if (Entry.empty()) continue;
    const fs::path Folder = ToSystemPath(ExpandPath(Entry, ProjectFolder, false));
    std::error_code Ec;
    if (!fs::is_directory(Folder, Ec)) continue;  // macro references of the tool name no folder
    std::vector<AnsiString> Names;
    fs::directory_iterator It(Folder, Ec);
    for (; !Ec && It != fs::directory_iterator(); It.increment(Ec)) {
      const AnsiString Name = It->path().filename().string();
      if (LowerExt(Name) == ".dfm" && It->is_regular_file(Ec)) Names.push_back(Name);
    }
    // Reached both when the folder cannot be opened and when stepping through it fails, as either
    // leaves Ec set.
    if (Ec) throw EInOutError(Format(res::SCannotListFolder, {AnsiString(Entry)}));
    // Directory iteration has no specified order; sorting makes the class list, and so the first
    // match in FindClass, repeatable.
    std::sort(Names.begin(), Names.end());
    for (const AnsiString& Name : Names) {
      auto File = QlCreate<TVclPathFile>();
      File->FileName = AnsiString(Entry) + "\\" + Name;
      FFormFiles.Add(std::move(File));
    }
  }
  for (int I = 0; I < GetFormFileCount(); ++I) {
    // A form file only points to its unit: "Main.dfm" leads to "Main.pas" in the same folder, and
    // without that unit it adds no class.
    const AnsiString Unit = ExpandPath(ChangeStoredFileExt(GetFormFile(I)->FileName, ".pas"), ProjectFolder, false);
    if (StoredFileExists(Unit)) ReadUnit(Unit);
  }
}

void TVclSearchPath::ReadUnit(const AnsiString& UnitFile) {
  for (const TPascalClass& Class : FindPascalClasses(ReadWholeText(UnitFile))) {
    auto Item = QlCreate<TVclPathItem>();
    Item->UnitFile = UnitFile;
    Item->ClassName = Class.Name;
    Item->AncestorClassName = Class.Ancestor;
    FClasses.Add(std::move(Item));
  }
}

TVclPathItem* TVclSearchPath::FindClass(std::string_view ClassName) const {
  // Classes stand in search-path order, so a class in an earlier folder hides one of the same name
  // further along.
  for (int I = 0; I < GetClassCount(); ++I)
    if (SameText(GetClass(I)->ClassName, ClassName)) return GetClass(I);
  return nullptr;
}

std::vector<TPascalClass> FindPascalClasses(std::string_view Text) {
  std::vector<TPascalClass> Classes;
  // Takes each "class" as a candidate and checks its surroundings. In "TForm2 = class(TForm1)" At
  // is 9; going back over the blank, "=" and blank sets NameEnd to 6 and the name to "TForm2", and
  // the text up to ")" is "(TForm1", which gives the ancestor "TForm1".
  for (size_t At = Text.find("class"); At != std::string_view::npos; At = Text.find("class", At + 1)) {
    // Backward: blanks, "=", blanks, then the name back to the white space before it.
    size_t P = At;
    while (P > 0 && IsWhite(Text[P - 1])) --P;
    // Drops uses such as "class function" or the word inside a comment, where no "=" stands before
    // it.
    if (P == 0 || Text[P - 1] != '=') continue;
    --P;
    while (P > 0 && IsWhite(Text[P - 1])) --P;
    if (P == 0) continue;
    const size_t NameEnd = P;
    while (P > 0 && !IsWhite(Text[P - 1])) --P;
    const std::string_view Name = Text.substr(P, NameEnd - P);
    // Forward: the text between the last "(" and the first ")" behind "class".
    const size_t Close = Text.find(')', At + 5);
    // Nothing is recorded without a closing parenthesis, so an unfinished declaration at the end
    // of the text is passed over.
    if (Close == std::string_view::npos) continue;
    const std::string_view Before = Text.substr(At + 5, Close - At - 5);
    const size_t Open = Before.rfind('(');
    if (Open == std::string_view::npos) continue;
    Classes.push_back({AnsiString(TrimmedWhite(Name)), AnsiString(TrimmedWhite(Before.substr(Open + 1)))});
  }
  return Classes;
}

}  // namespace ql
