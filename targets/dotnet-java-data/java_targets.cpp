/*
 * Connects Java bundles, given as one file or a wildcard, to the scan and build of a document.
 * ProcessFile takes one file, chooses the node for its rows and hands both to the scanner for list
 * sources or the one for property files. FindLanguages and FindLocalizedFiles work from the base
 * name to the localized files on disk, through MatchingFiles and the culture suffix. The encoding
 * families depend on the kind of the first file found.
 */
#include "targets/dotnet-java-data/java_targets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/file_utils.h"
#include "core/format_items.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/java_list_scanner.h"

namespace ql {

namespace fs = std::filesystem;

AnsiString JavaXliffDataType(const AnsiString& FileName) {
  return HasFileExt(FileName, ".java") ? "javalistresourcebundle" : "javapropertyresourcebundle";
}

// Looks in Folder itself, not in its subfolders. The error-code forms keep the directory calls
// from throwing: a folder that cannot be opened gives an empty list, and a failure on the way ends
// the listing with what was found. The sort matters because directory order is unspecified and
// FindLocalizedFiles takes the first match.
std::vector<AnsiString> MatchingFiles(const AnsiString& Folder, const AnsiString& Pattern) {
  std::vector<AnsiString> Names;
  const WideString WidePattern = Utf8ToWide(Pattern);
  std::error_code Ec;
  for (fs::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    if (!It->is_regular_file(Ec2)) continue;
    const AnsiString Name = It->path().filename().string();
    if (WideWildcardMatch(WidePattern, Utf8ToWide(Name), true)) Names.push_back(ExpandPath(Name, Folder, false));
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// ---- TJavaResourceTarget --------------------------------------------------------------------

void TJavaResourceTarget::Assign(const TQlObject& Source) { TBundleTarget::Assign(Source); }

bool TJavaResourceTarget::IsCompatible(const TNode& Other) const {
  return TBundleTarget::IsCompatible(Other) && dynamic_cast<const TJavaResourceTarget*>(&Other);
}

AnsiString TJavaResourceTarget::GetXliffDataType() const { return JavaXliffDataType(FileName); }

TTargetFileData TJavaResourceTarget::GetFileData(int Index) const {
  return Index == 0 ? TTargetFileData{res::SPropertyFiles, u"properties"} : TTargetFileData{res::SJavaFiles, u"java"};
}

TJavaKind TJavaResourceTarget::GetJavaKind() const {
  return GetJavaKindOfFile(const_cast<TJavaResourceTarget*>(this)->FindFirstFile());
}

TQlEncodingFamilies TJavaResourceTarget::GetEncodingFamilies() const {
  return GetJavaKind() == jkMe ? EncodingFamilies({efUtf8, efUnicodeEscape}) : EncodingFamilies({efUnicodeEscape});
}

// The base class handles the new name first; then the encoding is set to the default again,
// whatever was chosen for the old name.
void TJavaResourceTarget::FileNameChanged() {
  TBundleTarget::FileNameChanged();
  SetEncoding(GetDefaultNativeEncoding());
}

void TJavaResourceTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

int TJavaResourceTarget::CountFormatItems(const WideString& Text) const {
  return CountFormatItemsOf(JavaFormatItems, Text);
}

void TJavaResourceTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(JavaFormatItems, Text, Items);
}

WideString TJavaResourceTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const {
  if (!Skip) return {};
  return LocateFile(Dir, GetFileExtensions(), {}, Name);
}

bool TJavaResourceTarget::IsLocalizedFileName(const WideString& AFileName) const {
  return !GetJavaCultureOfFileName(WideToUtf8(AFileName)).empty();
}

void TJavaResourceTarget::FindLanguages(std::vector<AnsiString>& List) {
  const AnsiString Name = StoredFileName(FileName);
  const AnsiString Ext = StoredFileExt(Name);
  // Messages.properties gives Messages_*.properties. That also catches Messages_old.properties,
  // whose culture is empty and which the loop drops; the search in List keeps a culture shared by
  // several bundles from being added twice.
  const AnsiString Pattern = Name.substr(0, Name.size() - Ext.size()) + "_*" + Ext;
  for (const AnsiString& File : MatchingFiles(GetFileDir(), Pattern)) {
    const AnsiString Culture = GetJavaCultureOfFileName(File);
    if (!Culture.empty() && std::find(List.begin(), List.end(), Culture) == List.end()) List.push_back(Culture);
  }
}

// Lists at most one file per base file and document language, with the language's index as its
// object. The exact name is tried first, then, for a language with a country, the neutral name,
// and last a wildcard on the language code.
void TJavaResourceTarget::FindLocalizedFiles(TQlWideStringList& List) {
  const TDocument* Document = GetDocument();
  if (!Document) return;
  const auto BundleName = [](const AnsiString& File, const TQlCulture* Language) {
    return TLocalizedFile::BuildLocalizedFileName(File, Language, "all", false, {}, {}, "_", "_", lfcIso, lfkBundle);
  };
  for (const AnsiString& File : MatchingFiles(GetFileDir(), StoredFileName(FileName))) {
    // A wildcard in FileName can match localized files too; they must not serve as bases for a
    // further suffix.
    if (IsLocalizedFileName(Utf8ToWide(File))) continue;
    const AnsiString Base = RemoveFileExt(File);
    const AnsiString Ext = StoredFileExt(File);
    for (int I = 0; I < Document->GetLanguageCount(); ++I) {
      const TLanguage* Language = Document->GetLanguage(I);
      AnsiString Candidate = BundleName(File, Language);
      if (!StoredFileExists(Candidate)) {
        AnsiString Pattern;
        if (Language->GetCountry().empty()) {
          Pattern = Base + "_" + TLocalizedFile::LanguageCodeForCoding(Language, lfcNet, {}) + "*" + Ext;
        } else {
          TQlLanguage Neutral;
          Neutral.SetLanguage(Language->GetLanguage());
          Neutral.SetScript(Language->GetScript());
          Candidate = BundleName(File, &Neutral);
          Pattern = Base + "_" + TLocalizedFile::LanguageCodeForCoding(&Neutral, lfcNet, {}) + "*" + Ext;
        }
        if (!StoredFileExists(Candidate)) {
          Candidate.clear();
          // A pattern such as Messages_fi*.properties also matches Messages_final.properties,
          // hence the culture test; the first name in sorted order that passes is taken.
          for (const AnsiString& Match : MatchingFiles(StoredFileDir(Pattern), StoredFileName(Pattern)))
            if (!GetJavaCultureOfFileName(Match).empty()) {
              Candidate = Match;
              break;
            }
        }
      }
      if (!Candidate.empty() && StoredFileExists(Candidate)) List.AddObject(Utf8ToWide(Candidate), I);
    }
  }
}

void TJavaResourceTarget::ProcessFile(const AnsiString& AFileName, int Mode) {
  TBundleTarget::ProcessFile(AFileName, Mode);
  const bool Own = AFileName == FileName;
  // A wildcard over a source folder matches every class: those that are no bundle get no node
  // and no localized copy.
  if (!Own && IsJavaListSource(AFileName) && !IsJavaBundleBaseFile(AFileName)) return;
  // The target's own file puts its rows directly into the target. Another file gets a node named
  // by its path relative to the target's folder, and an existing node of that name is reused.
  TNode* Node = this;
  if (!Own) Node = FindOrCreateNode(Utf8ToWide(StoredRelativePath(AFileName, GetFileDir())), &TJavaNode::StaticClass());
  if (IsJavaListSource(AFileName))
    ScanJavaListBundle(*Node, AFileName, Options, !Own);
  else
    ScanPropertiesBundle(*Node, AFileName, Options, !Own, lfcIso, false);
}

// ---- TJavaNode ------------------------------------------------------------------------------

AnsiString TJavaNode::GetXliffDataType() const {
  // The target's file name decides the type, not the node's own; without a storage target the
  // result is the property type.
  const auto* Target = dynamic_cast<const TStorageTarget*>(GetTarget());
  return JavaXliffDataType(Target ? Target->FileName : AnsiString());
}

}  // namespace ql
