/*
 * Finds the Java resource bundles that belong to a JBuilder project and scans each one into a
 * child node of the project target. A ".jpx" project is read as XML, where its file entries and
 * the folders of its source path supply candidates; other project files are read as lines of text.
 * Candidates from both pass through one filter that unifies separators and drops excluded files
 * and duplicates. PrepareScan collects the list so that the number of steps is known, and Scan
 * then uses that list up, or collects one itself when no preparation came before it.
 */
#include "targets/dotnet-java-data/jbuilder_target.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/format_items.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/text_file.h"
#include "core/tokenizers.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/java_list_scanner.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

bool IsJpx(const AnsiString& FileName) { return HasFileExt(FileName, ".jpx"); }

}  // namespace

// ---- TJavaProjectTarget ---------------------------------------------------------------------

void TJavaProjectTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TJavaProjectTarget*>(&Source)) Options = Other->Options;
}

bool TJavaProjectTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TJavaProjectTarget*>(&Other);
  // The exact class has to match, because the cast alone would accept two different classes
  // derived from TJavaProjectTarget.
  return Target && &Target->ClassType() == &ClassType() && Target->Options == Options;
}

WideString TJavaProjectTarget::GetScanCaption() const { return Format(res::SScanningFile, {FileName}); }

int TJavaProjectTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(JavaFormatItems, Text);
}

void TJavaProjectTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(JavaFormatItems, Text, Items);
}

// ---- TJBuilderTarget ------------------------------------------------------------------------

TTargetFileData TJBuilderTarget::GetFileData(int) const { return {res::SJBuilderProjectFiles, u"jpx;jpr"}; }

AnsiString TJBuilderTarget::GetMainClass() const {
  if (!IsJpx(FileName)) return {};
  TQlXmlFile Xml;
  try {
    Xml.LoadFromFile(ToSystemPath(FileName));
  } catch (const Exception&) {
    // A project that cannot be loaded counts as one without a main class. CollectBundleFiles has
    // no such catch, so there the same error reaches the caller.
    return {};
  }
  const TQlXmlTag* Root = Xml.Root();
  if (!Root) return {};
  for (const TQlXmlTag* Child : Root->Children()) {
    if (!IsElementNamed(*Child, u"property")) continue;
    const TQlXmlAttributes& A = Child->Attributes();
    // The first matching property wins: category "runtime.0", name "application.class" and value
    // "demo.Main" give "demo.Main".
    if (A.ReadString(u"category") == u"runtime.0" && A.ReadString(u"name") == u"application.class")
      return WideToUtf8(A.ReadString(u"value"));
  }
  return {};
}

void TJBuilderTarget::AddCandidate(std::vector<AnsiString>& Files, AnsiString Candidate) {
  // One separator style for every candidate, the project file's own, so that a bundle named
  // twice is found once.
  const bool Slashes = FileName.find('/') != AnsiString::npos && FileName.find('\\') == AnsiString::npos;
  // This must come before the duplicate test, which compares whole strings. In the project
  // "/work/app.jpx", "src\A.properties" becomes "src/A.properties"; a project name with both
  // separators, or with none, selects "\".
  std::replace(Candidate.begin(), Candidate.end(), Slashes ? '\\' : '/', Slashes ? '/' : '\\');
  if (!IsJavaBundleBaseFile(Candidate) || IsExcluded(Candidate)) return;
  if (std::find(Files.begin(), Files.end(), Candidate) == Files.end()) Files.push_back(Candidate);
}

void TJBuilderTarget::SearchFolder(std::vector<AnsiString>& Files, const AnsiString& Folder) {
  std::vector<AnsiString> Names, Folders;
  std::error_code Ec;
  // Errors go into Ec instead of being thrown, so a folder that cannot be read simply yields no
  // files.
  for (fs::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    const AnsiString Name = It->path().filename().string();
    // Links are not followed; a link to a parent folder would otherwise make the recursion
    // endless.
    if (It->is_symlink(Ec2)) continue;
    if (It->is_directory(Ec2))
      Folders.push_back(Name);
    else if (It->is_regular_file(Ec2) && HasFileExt(Name, ".properties"))
      Names.push_back(Name);
  }
  // A directory is listed in no defined order. Sorting keeps the order of the bundles, and so of
  // the nodes Scan makes, the same from run to run.
  std::sort(Names.begin(), Names.end());
  std::sort(Folders.begin(), Folders.end());
  for (const AnsiString& Name : Names) AddCandidate(Files, ExpandPath(Name, Folder, false));
  for (const AnsiString& Name : Folders) SearchFolder(Files, ExpandPath(Name, Folder, false));
}

std::vector<AnsiString> TJBuilderTarget::CollectBundleFiles() {
  std::vector<AnsiString> Files;
  const AnsiString Dir = GetFileDir();
  if (IsJpx(FileName)) {
    TQlXmlFile Xml;
    Xml.LoadFromFile(ToSystemPath(FileName));
    AnsiString SourcePath;
    if (const TQlXmlTag* Root = Xml.Root()) {
      for (const TQlXmlTag* Child : Root->Children()) {
        if (!IsElementTag(*Child)) continue;
        const TQlXmlAttributes& A = Child->Attributes();
        // If several such properties exist, the last one counts.
        if (Child->Name() == u"property" && A.ReadString(u"category") == u"sys" &&
            A.ReadString(u"name") == u"SourcePath")
          SourcePath = WideToUtf8(A.ReadString(u"value", u"."));
        else if (Child->Name() == u"file")
          AddCandidate(Files, ExpandPath(WideToUtf8(A.ReadString(u"path")), Dir, false));
      }
    }
    // Without a source path, or with ".", the whole project folder is searched.
    if (!SourcePath.empty() && SourcePath != ".") {
      // With the project in "/work/app", the path "src;.;/lib" searches "/work/app/src", then
      // "/work/app", then "/lib". Overlapping folders do no harm, as AddCandidate keeps the first
      // find only.
      TQlAnsiParser Parser(SourcePath, qtNone, ';');
      while (!Parser.Eof()) {
        const AnsiString Part = Parser.ReadToken();
        if (Part.empty()) continue;
        if (Part == ".")
          SearchFolder(Files, Dir);
        else if (IsRelativePath(Part))
          SearchFolder(Files, ExpandPath(Part, Dir, false));
        else
          SearchFolder(Files, Part);
      }
    } else {
      SearchFolder(Files, Dir);
    }
    return Files;
  }
  TQlTextFile Text(FileName);
  while (!Text.Eof()) {
    const WideString Line = Text.ReadLine();
    // Only lines that begin with "#" can name a file: "#1=res/A.properties" splits into "#1",
    // which is dropped, and "res/A.properties", which is taken relative to the project folder.
    if (Line.empty() || Line[0] != u'#') continue;
    TQlWideParser Parser(Line, qtNone, u'=');
    Parser.ReadToken();
    const WideString Second = Parser.ReadToken();
    if (!Second.empty()) AddCandidate(Files, ExpandPath(WideToUtf8(Second), Dir, false));
  }
  return Files;
}

bool TJBuilderTarget::PrepareScan(int, int& StepCount) {
  FFiles = CollectBundleFiles();
  FCollected = true;
  StepCount = static_cast<int>(FFiles.size());
  return true;
}

void TJBuilderTarget::Scan(int) {
  // The flag is needed because an empty FFiles may also be the valid result of a preparation.
  if (!FCollected) FFiles = CollectBundleFiles();
  FCollected = false;
  // The list is moved out and the flag cleared, so a later Scan without preparation reads the
  // project afresh.
  const std::vector<AnsiString> Files = std::move(FFiles);
  FFiles.clear();
  for (const AnsiString& File : Files) {
    TNode* Node = FindOrCreateNode(Utf8ToWide(StoredRelativePath(File, GetFileDir())), &TJavaNode::StaticClass());
    if (IsJavaListSource(File))
      ScanJavaListBundle(*Node, File, Options, true);
    else
      ScanPropertiesBundle(*Node, File, Options, true, lfcIso, false);
  }
}

}  // namespace ql
