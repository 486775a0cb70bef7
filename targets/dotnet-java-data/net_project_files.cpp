/*
 * Pulls resource files, assembly names, versions and project lists out of .NET project, solution
 * and source files. Each XML reader parses its file anew through Parse and walks down with Path,
 * which tolerates missing elements. Results go to the caller's reference parameters, and an early
 * return leaves them mostly as passed, so callers should set them beforehand. File names are
 * resolved against the folder of the file that lists them, and resource files with a culture
 * suffix are left out.
 */
#include "targets/dotnet-java-data/net_project_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/targets.h"
#include "targets/dotnet-java-data/bundle_targets.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/java_files.h"

namespace ql {

namespace {

// The tags belong to the returned object, so a caller must keep it while it uses them.
// NoExternalDtd has to be set before loading to have an effect on the parse.
std::unique_ptr<TQlXmlFile> Parse(const AnsiString& FileName) {
  auto Xml = std::make_unique<TQlXmlFile>();
  Xml->NoExternalDtd = true;
  Xml->LoadFromFile(ToSystemPath(FileName));
  return Xml;
}

bool SameName(WideStringView A, WideStringView B) { return CompareFolded(A, B) == 0; }

// Follows one child name per level and gives null at the first missing one. A null start is
// allowed, so callers can pass Root() unchecked.
const TQlXmlTag* Path(const TQlXmlTag* Tag, std::initializer_list<WideStringView> Names) {
  for (const WideStringView Name : Names) {
    if (!Tag) return nullptr;
    Tag = Tag->FindChild(Name);
  }
  return Tag;
}

// Project files name their files with Windows separators.
AnsiString Absolute(const WideString& Name, const AnsiString& ProjectFile) {
  // An empty name must stay empty: resolved, it would turn into a path based on the project
  // folder, and the callers' tests for an empty file name could miss it.
  if (Name.empty()) return {};
  return StoredAbsolutePath(WideToUtf8(Name), StoredFileDir(ProjectFile));
}

AnsiString BaseName(const AnsiString& FileName) { return RemoveFileExt(StoredFileName(FileName)); }

AnsiString Lower(AnsiString S) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII UTF-8 text can have.
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return S;
}

bool IsResourceExtension(const AnsiString& FileName) {
  const AnsiString Ext = Lower(StoredFileExt(FileName));
  return Ext == ".resx" || Ext == ".txt";
}

// One listed file of a Visual Studio project.
void TakeFile(const AnsiString& Name, const WideString& BuildAction, TVisualStudioNetProject Kind,
              AnsiString& AssemblyInfoFile, std::vector<AnsiString>& ResourceFiles) {
  if (StoredFileName(Name).empty()) return;
  // Tested before the extension filter, which would drop a source file such as "AssemblyInfo.cs".
  // The build action plays no part here, and a later match replaces an earlier one.
  if (SameName(Utf8ToWide(StoredFileName(Name)), Utf8ToWide(AssemblyInfoFileName(Kind)))) {
    AssemblyInfoFile = Name;
    return;
  }
  if (HasCultureSuffix(Name) || !IsResourceExtension(Name)) return;
  if (SameName(BuildAction, u"None") || SameName(BuildAction, u"EmbeddedResource")) ResourceFiles.push_back(Name);
}

void NetProjectLog(const AnsiString& Text) {
  if (DebugLogRunning()) DebugLog(Text, 1);
}

}  // namespace

// The element below the root that holds the settings and file list in the older project format.
// Kinds without a case of their own count as C#.
const char* DesignerElementName(TVisualStudioNetProject Kind) {
  switch (Kind) {
    case vsnpVisualBasic: return "VisualBasic";
    case vsnpJSharp: return "VISUALJSHARP";
    case vsnpEmbeddedCSharp: return "ECSHARP";
    case vsnpEmbeddedVisualBasic: return "EVisualBasic";
    default: return "CSHARP";
  }
}

const char* AssemblyInfoFileName(TVisualStudioNetProject Kind) {
  switch (Kind) {
    case vsnpVisualBasic: case vsnpEmbeddedVisualBasic: return "AssemblyInfo.vb";
    case vsnpJSharp: return "AssemblyInfo.jsl";
    default: return "AssemblyInfo.cs";
  }
}

// Only the success of the split counts; the parts it yields are discarded.
bool HasCultureSuffix(const AnsiString& FileName) {
  AnsiString Base, Language, Country, Variant;
  return SplitBundleFileName(StoredFileName(FileName), Base, Language, Country, Variant, '.', '-');
}

void ReadVisualStudioProject(const AnsiString& FileName, const char* ElementName, TVisualStudioNetProject Kind,
                             AnsiString& AssemblyInfoFile, std::vector<AnsiString>& ResourceFiles, TTask* Task) {
  const auto Xml = Parse(FileName);
  const TQlXmlTag* Root = Xml->Root();
  if (!Root) return;
  // A root named "Project" marks the newer format with ItemGroup elements. Otherwise the files are
  // listed under an element such as CSHARP, then Files, then Include, and ElementName is needed
  // just for that layout.
  if (!SameName(Root->Name(), u"Project")) {
    const TQlXmlTag* Include = Path(Root, {Utf8ToWide(ElementName), u"Files", u"Include"});
    if (!Include) return;
    for (const TQlXmlTag* File : Include->Children())
      if (IsElementTag(*File) && SameName(File->Name(), u"File"))
        TakeFile(Absolute(File->Attributes().ReadString(u"RelPath"), FileName), File->Attributes().ReadString(u"BuildAction"),
                 Kind, AssemblyInfoFile, ResourceFiles);
    return;
  }
  const TQlXmlTag* Properties = Root->FindChild(u"PropertyGroup");
  if (!Properties) return;
  // A missing ProductVersion only causes a warning; the items are still read.
  if (!Properties->FindChild(u"ProductVersion"))
    if (Task) Task->WriteWarningFmt(res::SNetNoProductVersion, {Utf8ToWide(FileName)});
  for (const TQlXmlTag* Group : Root->Children()) {
    if (!IsElementTag(*Group) || !SameName(Group->Name(), u"ItemGroup")) continue;
    for (const TQlXmlTag* Item : Group->Children())
      if (IsElementTag(*Item) && SameName(Item->Name(), u"EmbeddedResource")) {
        // Stored paths of Windows tools: either separator.
        TakeFile(Absolute(Item->Attributes().ReadString(u"Include"), FileName), u"EmbeddedResource", Kind,
                 AssemblyInfoFile, ResourceFiles);
      }
  }
}

void ReadVisualStudioAssemblyNames(const AnsiString& FileName, const char* ElementName, AnsiString& AssemblyName,
                                   AnsiString& RootNamespace) {
  if (!ElementName || !*ElementName || !StoredFileExists(FileName)) return;
  const auto Xml = Parse(FileName);
  const TQlXmlTag* Root = Xml->Root();
  if (!Root) return;
  const WideString Base = Utf8ToWide(BaseName(FileName));
  // Here the format is told by the presence of the ElementName child, not by the root's name. In
  // this older layout the names are attributes of Settings, in the newer one they are child
  // elements of PropertyGroup. Either way a missing name defaults to the project's file name:
  // "Shop.csproj" gives "Shop".
  if (Root->FindChild(Utf8ToWide(ElementName))) {
    if (const TQlXmlTag* Settings = Path(Root, {Utf8ToWide(ElementName), u"Build", u"Settings"})) {
      AssemblyName = WideToUtf8(Settings->Attributes().ReadString(u"AssemblyName", Base));
      RootNamespace = WideToUtf8(Settings->Attributes().ReadString(u"RootNamespace", Base));
    }
    return;
  }
  const TQlXmlTag* Properties = Root->FindChild(u"PropertyGroup");
  if (!Properties) return;
  NetProjectLog(Format("Getting RootNamespace and AssmeblyName from: %s ", {FileName}));
  const TQlXmlTag* Namespace = Properties->FindChild(u"RootNamespace");
  const TQlXmlTag* Assembly = Properties->FindChild(u"AssemblyName");
  RootNamespace = WideToUtf8(Namespace ? Namespace->ReadText() : Base);
  AssemblyName = WideToUtf8(Assembly ? Assembly->ReadText() : Base);
  NetProjectLog(Format("Successfully got \"%s\" and \"%s\".", {RootNamespace, AssemblyName}));
}

// Lines are compared in lower case, so the attribute may be written in any case. For [assembly:
// AssemblyVersion("1.2.*")] the text between the quotes is "1.2.*" and the numbers become 1, 2,
// -1, -1. Without a matching line, Version keeps its value.
void ReadAssemblyInfoVersion(const AnsiString& FileName, TNetVersion& Version, TTask* Task) {
  if (!StoredFileExists(FileName)) {
    if (Task) Task->WriteWarningFmt(res::SNetNoAssemblyFile, {Utf8ToWide(FileName)});
    return;
  }
  TQlTextFile File;
  File.OpenRead(ToSystemPath(FileName));
  while (!File.Eof()) {
    const AnsiString Line = Lower(WideToUtf8(File.ReadLine()));
    // The comparison starts at index 1 to step over the opening bracket, "[" or "<" depending on
    // the language. A line commented out with "//" fails it. The length test covers that one
    // character plus the nine of "assembly:".
    if (Line.size() < 10 || Line.compare(1, 9, "assembly:") != 0) continue;
    size_t At = Line.find("assemblyversion");
    if (At == AnsiString::npos) continue;
    // Skips the 15 characters of "assemblyversion" and the two of the parenthesis and opening
    // quote. The length checks below are needed because the line may end before that.
    At += 15 + 2;
    const size_t End = At < Line.size() ? Line.find('"', At) : AnsiString::npos;
    const AnsiString Text = At < Line.size() ? Line.substr(At, End == AnsiString::npos ? AnsiString::npos : End - At) : "";
    std::vector<AnsiString> Fields;
    size_t Start = 0;
    // Adds at least one field even for an empty text, so Fields[0] below exists.
    for (;;) {
      const size_t Dot = Text.find('.', Start);
      Fields.push_back(Text.substr(Start, Dot == AnsiString::npos ? AnsiString::npos : Dot - Start));
      if (Dot == AnsiString::npos) break;
      Start = Dot + 1;
    }
    // Filled apart from Version, so that a failed conversion of the first number leaves the
    // caller's value untouched.
    TNetVersion Read;
    Read.Numbers[0] = StrToInt(Fields[0]);  // not a number: the conversion error the caller reports
    bool Star = false;
    // A missing, starred or unreadable part becomes -1, and after a star so do the parts that
    // follow: "2.*" gives 2, -1, -1, -1. Fields beyond the fourth are ignored.
    for (size_t I = 1; I < 4; ++I) {
      if (Star || I >= Fields.size()) {
        Read.Numbers[I] = -1;
        continue;
      }
      if (Fields[I] == "*") {
        Star = true;
        Read.Numbers[I] = -1;
        continue;
      }
      Read.Numbers[I] = StrToIntDef(Fields[I], -1);
    }
    Version = Read;
  }
}

// The name returned is also the element under which the file list is looked up. It is first
// derived from whether a CSharp.Personality element exists; the text of the first option named
// "Personality" then overrides that.
AnsiString ReadBorlandPersonality(const AnsiString& FileName) {
  const auto Xml = Parse(FileName);
  const TQlXmlTag* Root = Xml->Root();
  if (!Root) return "DelphiDotNet.Personality";
  AnsiString Result = Root->FindChild(u"CSharp.Personality") ? "CSharp.Personality" : "DelphiDotNet.Personality";
  if (const TQlXmlTag* Options = Path(Root, {u"PersonalityInfo", u"Option"}))
    for (const TQlXmlTag* Child : Options->Children())
      if (IsElementTag(*Child) && Child->Attributes().ReadString(u"Name") == u"Personality") {
        Result = WideToUtf8(Child->ReadText());
        break;
      }
  return Result;
}

// The namespace is the part before the first dot of the first root component class found:
// "Shop.MainForm" gives "Shop", and a class without a dot is taken whole. If the list has no such
// class, other projects use the file name, while Delphi projects keep the value passed in.
void ReadBorlandAssemblyNames(const AnsiString& FileName, const AnsiString& Personality, bool IsDelphi,
                              AnsiString& AssemblyName, AnsiString& RootNamespace) {
  if (!StoredFileExists(FileName)) return;
  AssemblyName = IsDelphi ? AnsiString() : BaseName(FileName);
  const auto Xml = Parse(FileName);
  const TQlXmlTag* List = Path(Xml->Root(), {Utf8ToWide(Personality), u"FileList"});
  if (!List) return;
  for (const TQlXmlTag* File : List->Children()) {
    const WideString Class = IsElementTag(*File) ? File->Attributes().ReadString(u"RootComponentClassName") : WideString();
    if (Class.empty()) continue;
    RootNamespace = WideToUtf8(Class.substr(0, Class.find(u'.')));
    return;
  }
  if (!IsDelphi) RootNamespace = BaseName(FileName);
}

void ReadBorlandProjectFiles(const AnsiString& FileName, const AnsiString& Personality,
                             std::vector<AnsiString>& ResourceFiles) {
  const auto Xml = Parse(FileName);
  const TQlXmlTag* List = Path(Xml->Root(), {Utf8ToWide(Personality), u"FileList"});
  if (!List) return;
  for (const TQlXmlTag* File : List->Children()) {
    if (!IsElementTag(*File) || !SameName(File->Name(), u"File")) continue;
    const AnsiString Name = Absolute(File->Attributes().ReadString(u"FileName"), FileName);
    if (StoredFileName(Name).empty() || HasCultureSuffix(Name)) continue;
    // Either mark is enough: the compiler the file is assigned to or its file type.
    if (SameName(File->Attributes().ReadString(u"ContainerId"), u"ResXCompiler") ||
        SameName(File->Attributes().ReadString(u"FileType"), u"ResXFileType"))
      ResourceFiles.push_back(Name);
  }
}

// Takes the second comma-separated field of each project line. In Project("{...}") = "Shop",
// "Shop\Shop.csproj", "{...}" that is "Shop\Shop.csproj", which is trimmed, stripped of its quotes
// and resolved against the solution's folder.
void ReadSolutionProjects(const AnsiString& FileName, std::vector<AnsiString>& Projects) {
  TQlTextFile File;
  File.OpenRead(ToSystemPath(FileName));
  while (!File.Eof()) {
    const AnsiString Line = WideToUtf8(File.ReadLine());
    if (!Line.starts_with("Project(")) continue;
    const size_t First = Line.find(',');
    if (First == AnsiString::npos) continue;
    const size_t Second = Line.find(',', First + 1);
    AnsiString Field = Line.substr(First + 1, Second == AnsiString::npos ? AnsiString::npos : Second - First - 1);
    TrimVar(Field);
    // A shorter field cannot hold both quotes, and the size minus 2 below would wrap around.
    if (Field.size() < 2) continue;
    const AnsiString Project = StoredAbsolutePath(Field.substr(1, Field.size() - 2), StoredFileDir(FileName));
    // Keeps out entries that are not XML files, since the project readers parse their input as
    // XML.
    if (TQlXmlFile::IsXmlFile(ToSystemPath(Project))) Projects.push_back(Project);
  }
}

// Chooses entries by their extension alone; unlike ReadSolutionProjects, it does not look into the
// projects it lists.
void ReadProjectGroupProjects(const AnsiString& FileName, std::vector<AnsiString>& Projects) {
  const auto Xml = Parse(FileName);
  const TQlXmlTag* List = Path(Xml->Root(), {u"Default.Personality", u"Projects"});
  if (!List) return;
  for (const TQlXmlTag* Child : List->Children()) {
    if (!IsElementTag(*Child)) continue;
    const AnsiString Name = WideToUtf8(Child->ReadText());
    if (HasFileExt(Name, ".bdsproj")) Projects.push_back(StoredAbsolutePath(Name, StoredFileDir(FileName)));
  }
}

}  // namespace ql
