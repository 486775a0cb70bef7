/*
 * Takes one .NET resource file at a time through classification, naming, scanning and, while the
 * document builds, writing the localized copy. ScanResxFile is the way in: XML goes to
 * GetResxKind, gets a node name and passes to LocalizeResxFile, which fills the node from the XML
 * tree and, in a build, saves that same changed tree under the culture's file name and may compile
 * it. Anything that is not XML goes to ScanTextResource. The name helpers share one split of a
 * file name into base and culture, so copies and base files lead to the same node. The last two
 * functions search folders for copies that exist already.
 */
#include "targets/dotnet-java-data/net_resources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/net_build.h"
#include "targets/dotnet-java-data/net_nodes.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// The debug log runs only between start-up and shut-down.
void NetDebugLog(const AnsiString& Text, int Level) {
  if (DebugLogRunning()) DebugLog(Text, Level);
}

bool Building(const TNode& Node) { return DocumentBuilds(Node); }

// Looks at the direct children of the root only; the first entry of that name wins, and nullptr
// means there is none.
const TQlXmlTag* FirstDataNamed(const TQlXmlTag& Root, WideStringView Name) {
  for (const TQlXmlTag* Child : Root.Children())
    if (Child->Kind == xkElement || Child->Kind == xkEmptyElement)
      if (Child->Name() == u"data" && Child->Attributes().ReadString(u"name") == Name) return Child;
  return nullptr;
}

// The "value" child .NET reads: the last one, should a damaged file hold two.
TQlXmlTag* ValueTag(const TQlXmlTag& Data) {
  // Stays nullptr when the entry has no value element; ValueText turns that into an empty string.
  TQlXmlTag* Value = nullptr;
  for (TQlXmlTag* Child : Data.Children())
    if (IsElementTag(*Child) && Child->Name() == u"value") Value = Child;
  return Value;
}

// An element's text as XML reads it: CDATA sections are text, comments and instructions are
// passed over.
WideString ElementText(const TQlXmlTag& Tag) {
  // The tag's own text comes first, then its text-like children in file order.
  WideString Text = Tag.ReadText();
  for (const TQlXmlTag* C : Tag.Children()) {
    if (C->Kind != xkText && C->Kind != xkWhiteSpace && C->Kind != xkCData) continue;
    Text += C->LeadingSpace();
    Text += C->TextView();
    // Only plain text gets its trailing space back; a CDATA or white-space child adds just its
    // leading space and its content.
    if (C->Kind == xkText) Text += C->TrailingSpace();
  }
  return Text;
}

// An entry without a value element reads the same as one whose value is empty, so callers cannot
// tell the two apart.
WideString ValueText(const TQlXmlTag& Data) {
  const TQlXmlTag* Value = ValueTag(Data);
  return Value ? ElementText(*Value) : WideString();
}

// The element holds Text alone, whatever sections and comments it held.
void SetElementText(TQlXmlTag& Tag, WideStringView Text) {
  while (Tag.GetChildCount() > 0) Tag.DeleteChild(0);
  // The children had to go first: ElementText appends them to the tag's own text, so a section
  // left behind would trail the new value.
  Tag.SetText(Text);
}

// The error code keeps a failed removal from throwing, so a copy that cannot be deleted does not
// fail the scan.
void DeleteFileQuietly(const AnsiString& FileName) {
  std::error_code Ec;
  fs::remove(ToSystemPath(FileName), Ec);
}

// Identifier characters of the namespace names designer sources declare.
bool IsNameChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '.'; }

}  // namespace

// ---- names --------------------------------------------------------------------------------

AnsiString ResourceBaseFile(const AnsiString& FileName) {
  AnsiString Base, Language, Country, Variant;
  if (!SplitBundleFileName(FileName, Base, Language, Country, Variant, '.', '-')) return FileName;
  return Base;
}

// The split expects '-' between language and country, but the result is joined with '_'. Compare
// cultures in one spelling only.
AnsiString CultureOfResourceFile(const AnsiString& FileName) {
  AnsiString Base, Language, Country, Variant;
  if (!SplitBundleFileName(FileName, Base, Language, Country, Variant, '.', '-')) return {};
  return JoinCultureName(Language, Country, Variant, '_');
}

// Writing, deleting and searching for a localized copy all take the name from here, so that what a
// build writes is what a later search finds.
AnsiString LocalizedResourceFile(const AnsiString& FileName, const TQlCulture* Language) {
  return TLocalizedFile::BuildLocalizedFileName(FileName, Language, "all", false, {}, {}, "-", ".", lfcNet, lfkBundle);
}

// Entry 0 stands for no known language, and numbers outside 0 to 4 give the same empty string, so
// the result can be joined to a name without a check.
const char* DesignerSourceExtension(int SourceLanguage) {
  static const char* const Extensions[] = {"", ".cs", ".vb", ".jsl", ".pas"};
  return SourceLanguage >= 0 && SourceLanguage <= 4 ? Extensions[SourceLanguage] : "";
}

int FindDesignerSourceLanguage(const AnsiString& FileName) {
  for (int Language = 1; Language <= 4; ++Language)
    if (StoredFileExists(ChangeStoredFileExt(FileName, DesignerSourceExtension(Language)))) return Language;
  return 0;
}

// Walks the root's children in file order, so the version header counts only for the data entries
// that follow it. Below 2.0 a type with a comma marks a form; from 2.0 on a name beginning with
// ">>" does, as ">>$this.Name". The first such entry settles it, and a file without one is a
// string table.
TNetResourceKind GetResxKind(const TQlXmlTag& Root) {
  WideString Version;
  for (const TQlXmlTag* Child : Root.Children()) {
    if (!IsElementTag(*Child)) continue;
    if (Child->Name() == u"data") {
      // Versions compare as text: '' and "1.3" are below "2.0".
      if (Version < u"2.0") {
        // An assembly-qualified type such as "System.Drawing.Point, System.Drawing" holds a comma.
        if (Child->Attributes().ReadString(u"type").find(u',') != WideString::npos) return nrkForm;
      } else if (Child->Attributes().ReadString(u"name").starts_with(u">>")) {
        return nrkForm;
      }
    } else if (Child->Name() == u"resheader" && Child->Attributes().ReadString(u"name") == u"version") {
      // A version that cannot be read leaves Version as it was, at first empty, which selects the
      // rule for files below 2.0.
      try {
        Version = ValueText(*Child);
      } catch (const std::exception&) {
      }
    }
  }
  return nrkString;
}

AnsiString ResourceNameOfFile(const AnsiString& FileName, const AnsiString& BaseFolder) {
  const AnsiString Folder = BaseFolder.empty() ? StoredFileDir(FileName) : BaseFolder;
  AnsiString Name = RemoveFileExt(StoredRelativePath(ResourceBaseFile(FileName), Folder));
  std::replace(Name.begin(), Name.end(), '\\', '.');
  std::replace(Name.begin(), Name.end(), '/', '.');
  return Name;
}

// The extension goes first, then the last part: for Main.resx no dot is left, and the result is
// empty.
AnsiString NamespaceOfFileName(const AnsiString& FileName) {
  const AnsiString Name = RemoveFileExt(StoredFileName(FileName));
  const size_t Dot = Name.rfind('.');
  return Dot == AnsiString::npos ? AnsiString() : Name.substr(0, Dot);
}

// Goes through the source line by line without parsing it. A line counts as a declaration when it
// begins, after its indentation, with the keyword and one space; the names found are joined with
// dots until a line with a class ends the search. "namespace App" followed by "namespace Forms"
// gives App.Forms. A file that cannot be read gives an empty name, and DesignerNamespace then
// falls back on the root namespace.
AnsiString SourceNamespace(const AnsiString& SourceFile, int Language) {
  std::vector<AnsiString> Lines;
  try {
    TQlTextFile File;
    File.OpenRead(ToSystemPath(SourceFile));
    while (!File.Eof()) Lines.push_back(WideToUtf8(File.ReadLine()));
  } catch (const std::exception&) {
    return {};
  }
  AnsiString Result;
  for (const AnsiString& Line : Lines) {
    const size_t I = Line.find_first_not_of(" \t");
    if (I == AnsiString::npos) continue;
    // Ten characters are the nine of the keyword and the space behind it; J below starts right
    // after them.
    AnsiString Head = Line.substr(I, 10);
    // Visual Basic keywords take any case.
    if (Language == 2) std::transform(Head.begin(), Head.end(), Head.begin(), [](char C) { return std::tolower(C); });
    if (Head != "namespace ") {
      // The first class ends the search: its namespace is known by then.
      if (!Result.empty() && Line.find("class ") != AnsiString::npos) break;
      // Only Head was put in lower case, not the line, so the capitalized Visual Basic keyword
      // needs a test of its own.
      if (Language == 2 && !Result.empty() && Line.find("Class ") != AnsiString::npos) break;
      continue;
    }
    size_t J = I + 10;
    while (J < Line.size() && (Line[J] == ' ' || Line[J] == '\t')) ++J;
    size_t End = J;
    while (End < Line.size() && IsNameChar(Line[End])) ++End;
    // No name follows the keyword; adding it would leave an empty part and a stray dot in the
    // result.
    if (End == J) continue;
    Result += (Result.empty() ? "" : ".") + Line.substr(J, End - J);
  }
  return Result;
}

// The base file's source is asked, so a culture copy gets the same namespace as its base file. J#
// (3) and a missing source file end with the root namespace.
AnsiString DesignerNamespace(const AnsiString& FileName, const AnsiString& RootNamespace) {
  const AnsiString Base = ResourceBaseFile(FileName);
  AnsiString Result;
  switch (const int Language = FindDesignerSourceLanguage(Base)) {
    case 1:
    case 2:
      Result = SourceNamespace(ChangeStoredFileExt(Base, DesignerSourceExtension(Language)), Language);
      break;
    // For Delphi the file's own name serves, and the source is not opened.
    case 4:
      Result = RemoveFileExt(StoredFileName(Base));
      break;
    default:
      break;
  }
  return Result.empty() ? RootNamespace : Result;
}

std::unique_ptr<TQlXmlFile> LoadResxFile(const AnsiString& FileName) {
  auto Xml = std::make_unique<TQlXmlFile>();
  // White space stays in the tree as nodes; ScanStringResx counts on that when it removes an entry
  // together with the white space behind it.
  Xml->Options = xoPreserveWhiteSpace;
  Xml->NoExternalDtd = true;
  Xml->LoadFromFile(ToSystemPath(FileName));
  // A file without a root or cut short is refused here, so callers may use Root() without a test.
  if (!Xml->Root() || Xml->Truncated)
    throw Exception(Format(res::SNetInvalidResx, {Utf8ToWide(FileName)}));
  return Xml;
}

// ---- scanning -----------------------------------------------------------------------------

void ScanStringResx(TQlXmlTag& Root, const WideString& ResourceName, TNetStringNode& Node) {
  // Entries come in the file's order: their links are sorted in once, at the end.
  const TItem::TLinkKeyScope LinkKeys(Node);
  Node.SetResourceName(ResourceName);
  TTask* Task = ScanTaskOf(Node);
  const bool Build = Building(Node);
  int LastPercent = 0;
  // A build removes entries while the loop runs, so the child count is read again on each turn.
  for (int I = 0; I < Root.GetChildCount(); ++I) {
    TQlXmlTag* Data = Root.GetChild(I);
    if (IsElementTag(*Data) && Data->Name() == u"data") {
      const WideString Name = Data->Attributes().ReadString(u"name");
      const WideString Type = Data->Attributes().ReadString(u"type");
      // A mime type marks an object (a serialized bitmap, say) stored as base64: no text to translate.
      if (!Type.empty() || Data->Attributes().Find(u"mimetype")) {
        // The skipped entry stays in the tree, so a build carries it over unchanged.
        if (Task) Task->WriteWarningFmt(res::SNetSkippingNonString, {Name, ResourceName});
      } else {
        auto* Link = dynamic_cast<TStringLink*>(Node.FindLink(Name, nullptr));
        const WideString Value = ValueText(*Data);
        if (!Value.empty() && !Name.empty()) {
          if (!Link) {
            auto Created = QlCreate<TStringLink>();
            Created->SetName(Name);  // named before it joins the sorted list
            Created->SetParent(&Node);
            Link = Created.release();  // the node owns it now
          } else {
            Link->MarkUsed();
          }
          Link->SetNative(Value);
          // A missing comment element clears the row's comment, so a comment deleted from the file
          // does not live on in the project.
          if (TRow* Row = Link->GetRow()) {
            const TQlXmlTag* Comment = Data->FindChild(u"comment");
            Row->SetComment(Comment ? ElementText(*Comment) : WideString());
          }
          if (Build) {
            if (Link->IsTranslated()) {
              // Value was not empty, so a value element exists and ValueTag cannot return nullptr
              // here.
              SetElementText(*ValueTag(*Data), Link->GetDisplayText());
            } else {
              // The localized copy holds only translated strings.
              Root.DeleteChild(I);
              if (I < Root.GetChildCount() && Root.GetChild(I)->Kind == xkWhiteSpace) Root.DeleteChild(I);
              --I;
            }
          }
        }
      }
    }
    // The count shrinks as entries go, so the percentage may jump or fall; only its growth is
    // reported, and one file adds at most 100 steps. With I = 4 and 10 children it is (4 + 1) *
    // 100 / 10 = 50.
    const int Count = std::max(1, Root.GetChildCount());
    const int Percent = std::min(100, (std::max(I, 0) + 1) * 100 / Count);
    if (Percent > LastPercent && Task) Task->StepBy(Percent - LastPercent);
    LastPercent = std::max(LastPercent, Percent);
  }
}

void ScanTextResource(TNode& ParentNode, TNetStringNode& StringNode, const AnsiString& FileName, bool DeleteResx) {
  (void)ParentNode;
  const bool Build = Building(StringNode);
  AnsiString LocalizedFile;
  // The name is worked out before the scan, so that the copy can be deleted afterwards.
  if (Build) LocalizedFile = LocalizedResourceFile(FileName, StringNode.GetDocument()->GetCurrentLanguage());
  ScanPropertiesBundle(StringNode, FileName, {}, false, lfcNet, false, QlCreate<TNetPropertiesScanner>());
  if (Build) {
    // Text resources are not compiled: the copy is only a step on the way.
    if (DeleteResx) DeleteFileQuietly(LocalizedFile);
    if (TTask* Task = ScanTaskOf(StringNode)) Task->StepBy(10);
  }
}

namespace {

// Fills either the form or the string node from ResxDoc; the callers pass one of the two and
// nullptr for the other. The translations must be in the tree before it is saved, because the
// saved copy is that tree. Localizable can become true for forms only; for string tables the
// caller does not look at it.
void LocalizeResxFile(bool& Localizable, const AnsiString& NodeName, const AnsiString& FileName, bool DeleteResx,
                      bool CompileResource, int SourceLanguage, TNetResourceKind Kind, TNetForm* Form,
                      TNetStringNode* StringNode, TNode& ParentNode, TQlXmlFile* BaseDoc, TQlXmlFile& ResxDoc) {
  NetDebugLog(Format("Processing file: %s", {FileName}), 1);
  const TDocument* Document = ParentNode.GetDocument();
  const bool Build = Building(ParentNode);
  TTask* Task = ScanTaskOf(ParentNode);
  AnsiString LocalizedFile;
  if (Build) LocalizedFile = LocalizedResourceFile(FileName, Document->GetCurrentLanguage());
  const AnsiString Base = ResourceBaseFile(FileName);
  // 0 means the caller does not know the language; the source file beside the base resource then
  // decides.
  if (SourceLanguage == 0) SourceLanguage = FindDesignerSourceLanguage(Base);
  bool CompactFramework = false;
  Localizable = false;
  if (Kind == nrkForm && Form) {
    AnsiString Source = ChangeStoredFileExt(Base, DesignerSourceExtension(SourceLanguage));
    const AnsiString Designer = RemoveFileExt(Base) + ".Designer" + DesignerSourceExtension(SourceLanguage);
    // With Form1.Designer.cs beside Form1.cs, the designer file is the one handed to the form.
    if (SourceLanguage != 0 && StoredFileExists(Designer)) Source = Designer;
    Form->SourceFile = Source;
    Form->SourceLanguage = static_cast<uint8_t>(SourceLanguage);
    // BaseDoc is there when FileName is itself a culture copy whose base file exists; otherwise
    // nullptr is passed.
    BuildNetFormFromResources(*Form, *ResxDoc.Root(), BaseDoc ? BaseDoc->Root() : nullptr, Utf8ToWide(NodeName));
    CompactFramework = Form->CompactFramework;
    Localizable = Form->Localizable;
  } else if (StringNode) {
    ScanStringResx(*ResxDoc.Root(), Utf8ToWide(NodeName), *StringNode);
  }
  // A plain scan ends here and writes nothing.
  if (!Build) return;

  if (Task) Task->WriteCreatingFile(Utf8ToWide(FileName), Utf8ToWide(LocalizedFile), CurrentLanguageName(ParentNode));
  ResxDoc.SaveToFile(ToSystemPath(LocalizedFile));
  if (Task) {
    Task->StepBy(10);
    Task->WriteOK();
  }
  if (CompileResource) {
    std::error_code Ec;
    // The current folder belongs to the whole process, so it is remembered and put back on both
    // ways out, after the compile and after an exception.
    const fs::path Saved = fs::current_path(Ec);
    const AnsiString Folder = StoredFileDir(FileName);
    NetDebugLog(Format("Switching dirs \"%s\" -> \"%s\" and back", {Saved.string(), Folder}), 1);
    AppendBuildScriptChdir(Folder, Task);
    fs::current_path(ToSystemPath(Folder), Ec);
    try {
      CompileLocalizedResx(LocalizedFile, CompactFramework, Task);
    } catch (...) {
      fs::current_path(Saved, Ec);
      throw;
    }
    AppendBuildScriptChdir(Saved.string(), Task);
    fs::current_path(Saved, Ec);
    // Deletes the copy only after it was compiled; without CompileResource it stays, whatever
    // DeleteResx says.
    if (DeleteResx) DeleteFileQuietly(LocalizedFile);
  }
  if (Task) Task->StepBy(10);
}

}  // namespace

void ScanResxFile(AnsiString& NodeName, const AnsiString& FileName, const AnsiString& BaseFolder, bool ShowProgress,
                  bool DeleteResx, bool CompileResource, TNode& ParentNode, int SourceLanguage,
                  const AnsiString& RootNamespace) {
  TTask* Task = ScanTaskOf(ParentNode);
  // In a build LocalizeResxFile reports the file itself, so the line here is written for plain
  // scans only.
  const bool Report = ShowProgress && !Building(ParentNode) && Task;
  int Errors = 0, Warnings = 0;
  if (Report) {
    Task->WriteOutputFile(Utf8ToWide(FileName));
    Errors = Task->Errors();
    Warnings = Task->Warnings();
  }
  // Cleared before anything can throw, so a caller that catches an error from loading finds an
  // empty name and not the one of the file before.
  NodeName.clear();
  if (TQlXmlFile::IsXmlFile(ToSystemPath(FileName))) {
    std::unique_ptr<TQlXmlFile> ResxDoc = LoadResxFile(FileName);
    std::unique_ptr<TQlXmlFile> BaseDoc;
    const AnsiString Base = ResourceBaseFile(FileName);
    if (Base != FileName && StoredFileExists(Base)) BaseDoc = LoadResxFile(Base);
    if (Task) Task->StepBy(10);
    // A culture copy may lack the entries that mark a form, so its base file, where there is one,
    // decides the kind and the form's name.
    const TQlXmlTag& KindRoot = *(BaseDoc ? BaseDoc : ResxDoc)->Root();
    const TNetResourceKind Kind = GetResxKind(KindRoot);
    if (Kind == nrkForm) {
      // Remembers where the name came from: the entry in the resource holds the form's name alone,
      // while one made from the file name already carries its dotted parts.
      bool FromResource = false;
      if (const TQlXmlTag* Name = FirstDataNamed(KindRoot, u">>$this.Name")) {
        NodeName = WideToUtf8(ValueText(*Name));
        FromResource = true;
      } else {
        NodeName = ResourceNameOfFile(FileName, BaseFolder);
      }
      AnsiString Namespace = DesignerNamespace(FileName, RootNamespace);
      if (!Namespace.empty()) {
        NodeName = Namespace + "." + NodeName;
      } else {
        // Neither a source file nor the project gave a namespace, so the file name is asked.
        // App.Main.resx gives App, and a form called Main there becomes App.Main; a name taken
        // from the file holds that part already.
        Namespace = NamespaceOfFileName(FileName);
        if (!Namespace.empty() && FromResource) {
          NetDebugLog(Format("resourcename gets expanded: \"%s\" + \"%s\" ", {Namespace, NodeName}), 1);
          NodeName = Namespace + "." + NodeName;
        }
      }
      TNode* Folder = ParentNode.FindOrCreateNode(res::SNetForms, &TNetFormFolder::StaticClass());
      // The class passed here is what the cast relies on. An existing node of that name is used
      // again, so a form and its culture copies meet in one node.
      auto* FormNode =
          static_cast<TNetFormNode*>(Folder->FindOrCreateNode(Utf8ToWide(NodeName), &TNetFormNode::StaticClass()));
      bool Localizable = false;
      LocalizeResxFile(Localizable, NodeName, FileName, DeleteResx, CompileResource, SourceLanguage, Kind,
                       &FormNode->GetForm(), nullptr, ParentNode, BaseDoc.get(), *ResxDoc);
      // Only a warning: the form was scanned, and in a build written, all the same.
      if (!Localizable && Task)
        Task->AppendWarningFmt(WideString(res::SNetNotLocalizable) + u" ", {Utf8ToWide(NodeName), Utf8ToWide(FileName)});
    } else {
      NodeName = ResourceNameOfFile(FileName, BaseFolder);
      if (!RootNamespace.empty()) NodeName = RootNamespace + "." + NodeName;
      TNode* Folder = ParentNode.FindOrCreateNode(res::SNetStrings, &TNetStringFolder::StaticClass());
      auto* Node =
          static_cast<TNetStringNode*>(Folder->FindOrCreateNode(Utf8ToWide(NodeName), &TNetStringNode::StaticClass()));
      bool Localizable = false;
      // The source language is passed as 0, since only the form branch makes use of it.
      LocalizeResxFile(Localizable, NodeName, FileName, DeleteResx, CompileResource, 0, Kind, nullptr, Node, ParentNode,
                       BaseDoc.get(), *ResxDoc);
    }
  } else {
    // A text resource is named by its path below BaseFolder alone; the root namespace is not put
    // in front.
    NodeName = ResourceNameOfFile(FileName, BaseFolder);
    if (Task) Task->Step();
    TNode* Folder = ParentNode.FindOrCreateNode(res::SNetTexts, &TNetTextFolder::StaticClass());
    auto* Node =
        static_cast<TNetStringNode*>(Folder->FindOrCreateNode(Utf8ToWide(NodeName), &TNetStringNode::StaticClass()));
    ScanTextResource(ParentNode, *Node, FileName, DeleteResx);
  }
  if (Task) Task->Step();
  if (Report && Task->Errors() == Errors && Task->Warnings() == Warnings) Task->WriteOK();
}

// ---- finding the copies -------------------------------------------------------------------

void FindResourceLanguages(const AnsiString& FileName, std::vector<AnsiString>& Languages) {
  const AnsiString Name = StoredFileName(FileName);
  const AnsiString Ext = StoredFileExt(Name);
  // For Form1.resx the pattern is Form1.*.resx; a match without a culture gives an empty string
  // below and is passed over.
  const AnsiString Pattern = Name.substr(0, Name.size() - Ext.size()) + ".*" + Ext;
  for (const AnsiString& File : MatchingFiles(StoredFileDir(FileName), Pattern)) {
    const AnsiString Culture = CultureOfResourceFile(File);
    if (!Culture.empty() && std::find(Languages.begin(), Languages.end(), Culture) == Languages.end())
      Languages.push_back(Culture);
  }
}

void FindLocalizedResourceFiles(const TTarget& Target, const AnsiString& FileName, bool SubFolders,
                                TQlWideStringList& Found) {
  const TDocument* Document = Target.GetDocument();
  if (!Document) return;
  const AnsiString Folder = StoredFileDir(FileName);
  const AnsiString Name = StoredFileName(FileName);
  for (const AnsiString& File : MatchingFiles(Folder, Name)) {
    // FileName may be a pattern that localized copies match as well; they are results, not base
    // files.
    if (Target.IsLocalizedFileName(Utf8ToWide(File))) continue;
    const AnsiString Base = RemoveFileExt(File);
    const AnsiString Ext = StoredFileExt(File);
    for (int I = 0; I < Document->GetLanguageCount(); ++I) {
      const TLanguage* Language = Document->GetLanguage(I);
      // For Form1.resx and Austrian German the order is Form1.de-AT.resx, Form1.de.resx, then the
      // first match of Form1.de*.resx that has a culture. A language without a country goes from
      // its exact name straight to the pattern.
      AnsiString Expected = LocalizedResourceFile(File, Language);
      if (!StoredFileExists(Expected)) {
        AnsiString Pattern;
        if (Language->GetCountry().empty()) {
          Pattern = Base + "." + TLocalizedFile::LanguageCodeForCoding(Language, lfcNet, "-") + "*" + Ext;
        } else {
          // Only the country is dropped; the script stays, so that copies in two scripts of one
          // language are not mixed up.
          TQlLanguage Neutral;
          Neutral.SetLanguage(Language->GetLanguage());
          Neutral.SetScript(Language->GetScript());
          Expected = LocalizedResourceFile(File, &Neutral);
          Pattern = Base + "." + TLocalizedFile::LanguageCodeForCoding(&Neutral, lfcNet, "-") + "*" + Ext;
        }
        if (!StoredFileExists(Expected)) {
          // Without a match the name has to stay empty, or a file that does not exist would be
          // tested again below.
          Expected.clear();
          for (const AnsiString& Match : MatchingFiles(StoredFileDir(Pattern), StoredFileName(Pattern)))
            if (!CultureOfResourceFile(Match).empty()) {
              Expected = Match;
              break;
            }
        }
      }
      if (!Expected.empty() && StoredFileExists(Expected)) Found.AddObject(Utf8ToWide(Expected), I);
    }
  }
  if (!SubFolders) return;
  std::error_code Ec;
  std::vector<AnsiString> Subs;
  for (fs::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    // A separate error code, so that one entry that cannot be examined does not end the loop.
    // Linked folders are left out, since a link back up the tree would make the recursion endless.
    std::error_code Ec2;
    if (It->is_directory(Ec2) && !It->is_symlink(Ec2)) Subs.push_back(It->path().filename().string());
  }
  // A folder is listed in no fixed order; sorting gives the same result on each run.
  std::sort(Subs.begin(), Subs.end());
  for (const AnsiString& Sub : Subs)
    FindLocalizedResourceFiles(Target, ExpandPath(Name, ExpandPath(Sub, Folder, false), false), true, Found);
}

}  // namespace ql
