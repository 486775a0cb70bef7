/*
 * Implements the targets that work on files: one file with its comment tags, exclude tags and
 * naming rule for localized copies, then the same with exclude patterns, then all files that match
 * a pattern in a folder. Settings are changed through setters that report real changes only, and
 * they go to XML and back with the same defaults on both sides. For a pattern, PrepareScan and
 * Scan make the same folder walk, first to count and then to process, with CurrentFile holding the
 * file at hand. Output names come from the naming rule and the document's current language.
 */
#include "document/file_targets.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/tokenizers.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/languages.h"
#include "document/scan_build.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

bool IsHiddenName(const std::string& Name) { return !Name.empty() && Name[0] == '.'; }

// Ordinary files of Folder whose names match Pattern (case ignored), in name order. Folders and
// hidden files are not listed.
std::vector<AnsiString> ListFiles(const AnsiString& Folder, const AnsiString& Pattern) {
  std::vector<AnsiString> Names;
  const WideString WidePattern = Utf8ToWide(Pattern);
  std::error_code Ec;
  // The error-code forms do not throw: a folder that cannot be opened gives an empty list, and an
  // error on the way ends the listing with the names found so far.
  for (fs::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    const std::string Name = It->path().filename().string();
    // The file test follows symbolic links, so a link to an ordinary file is listed too.
    if (IsHiddenName(Name) || !It->is_regular_file(Ec2)) continue;
    if (WideWildcardMatch(WidePattern, Utf8ToWide(Name), true)) Names.push_back(Name);
  }
  // The directory itself promises no order; sorting gives counting, processing and FindFirstFile
  // the same sequence on every run.
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Subfolders that are plain folders: hidden and read-only ones are passed over.
std::vector<AnsiString> ListPlainFolders(const AnsiString& Folder) {
  std::vector<AnsiString> Names;
  std::error_code Ec;
  for (fs::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    const std::string Name = It->path().filename().string();
    // Passing over symbolic links keeps the recursive walk from going round in circles through a
    // link to a parent folder.
    if (IsHiddenName(Name) || It->is_symlink(Ec2) || !It->is_directory(Ec2)) continue;
    struct stat St;
    // Read-only means that the owner's write bit is off, whichever user runs the program. A folder
    // whose state cannot be read is passed over as well.
    if (::stat(It->path().c_str(), &St) != 0 || !(St.st_mode & S_IWUSR)) continue;
    Names.push_back(Name);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// One more than the number of separators: "a;b;c" has two and gives 3, and a text without a
// separator gives 1.
int CountTags(const WideString& Text) { return static_cast<int>(std::count(Text.begin(), Text.end(), u';')) + 1; }

// Parses from the start on each call and keeps the last of Index + 1 tokens: index 1 of "a;b;c"
// reads "a", then "b", and returns "b". A negative index gives an empty text.
WideString TagAt(const WideString& Text, int Index) {
  if (Index < 0) return {};
  TQlWideParser Parser(Text, qtNone, u';');
  WideString Tag;
  for (int I = 0; I <= Index; ++I) Tag = Parser.ReadToken();
  return Tag;
}

// Separators of both kinds compare equal in exclude patterns.
WideString UnifySeparators(WideString Text) {
  std::replace(Text.begin(), Text.end(), u'/', u'\\');
  return Text;
}

}  // namespace

// ---- TFileTarget ----------------------------------------------------------------------------

TFileTarget::TFileTarget() {
  // The naming rule exists from construction on, which the other methods rely on when they use it
  // without a test. Initialize later loads the defaults row that GetLocalizedFileDefaults names.
  FLocalizedFile = std::make_unique<TLocalizedFile>();
  FLocalizedFile->Owner = this;
  FLocalizedFile->LoadDefaults(0);
}

TFileTarget::~TFileTarget() = default;

void TFileTarget::Initialize() {
  TStorageTarget::Initialize();
  ResetFileSettings();
}

void TFileTarget::Assign(const TQlObject& Source) {
  TTarget::Assign(Source);
  const auto* Target = dynamic_cast<const TFileTarget*>(&Source);
  if (!Target) return;
  FileName = Target->FileName;
  // Going through the setters means that Changed is called just for the settings that differ.
  SetCommentTags(Target->FCommentTags);
  SetExcludeTags(Target->FExcludeTags);
  SetLocalizedFile(*Target->FLocalizedFile);
}

void TFileTarget::Clear() {
  TStorageTarget::Clear();
  ResetFileSettings();
}

// The defaults named here have to agree with those ReadFromTag takes for an absent attribute and
// those ResetFileSettings sets; otherwise a stored target could come back with other tags.
void TFileTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TStorageTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"commenttags", FCommentTags, true, u"qlz");
  Attributes.WriteString(u"excludetags", FExcludeTags, true, u"noqlz");
}

void TFileTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  const int Row = GetLocalizedFileDefaults();
  // A rule equal to the defaults of its row is left out of the file. For any other, the scope
  // holds that same row in force until SaveToXml has returned.
  if (!FLocalizedFile->IsDefault(Row)) {
    TLocalizedFile::TDefaultsRowScope Scope(static_cast<uint8_t>(Row));
    FLocalizedFile->SaveToXml(XmlFile, u"localizedfile");
  }
  TStorageTarget::WriteChildren(XmlFile);
}

void TFileTarget::ReadFromTag(const TQlXmlTag& Tag) {
  static constexpr WideStringView Names[] = {u"includetags", u"commenttags", u"excludetags"};
  // Found runs parallel to Names: entry 0 is the older name of the comment tags, 1 the newer one
  // and 2 the exclude tags, with null for an absent attribute.
  const TQlXmlAttribute* Found[std::size(Names)];
  Tag.Attributes().FindEach(Names, Found);
  // The newer name wins over the older one.
  const TQlXmlAttribute* Comment = Found[1] ? Found[1] : Found[0];
  // Mostly the tags a new target holds already.
  const auto Keep = [](WideString& Tags, WideStringView Value) {
    if (Tags != Value) Tags.assign(Value);
  };
  Keep(FCommentTags, Comment ? Comment->GetValueView() : WideStringView(u"qlz"));
  Keep(FExcludeTags, Found[2] ? Found[2]->GetValueView() : WideStringView(u"noqlz"));
  TStorageTarget::ReadFromTag(Tag);
  FLocalizedFile->LoadFromXml(&Tag, u"localizedfile");
  // A rule read without an output folder gets the default one, so the empty folder does not stay
  // in the target.
  if (FLocalizedFile->OutputDir.empty()) FLocalizedFile->OutputDir = GetDefaultOutputDir();
}

// Compares the settings and not the file name, so two targets for different files can be
// compatible.
bool TFileTarget::IsCompatible(const TNode& Other) const {
  if (!TStorageTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TFileTarget*>(&Other);
  return Target && Target->FCommentTags == FCommentTags && Target->FExcludeTags == FExcludeTags &&
         FLocalizedFile->Equals(*Target->FLocalizedFile);
}

// The caption depends on the document's process mode and, in a build, on the output item in
// progress. It is empty without a document or in any other mode, and a missing current language
// leaves its place in the text empty.
WideString TFileTarget::GetScanCaption() const {
  const TDocument* Document = GetDocument();
  if (!Document) return {};
  const WideString File = Utf8ToWide(FileName);
  if (Document->GetProcessMode() == pmScan) return Format(res::SScanningFile, {File});
  if (Document->GetProcessMode() != pmBuild) return {};
  const WideString Output = Utf8ToWide(GetOutputFileName());
  const TLanguage* Language = Document->GetCurrentLanguage();
  const WideString LanguageName = Language ? Language->LocalizedName : WideString();
  switch (Document->GetOutputItem()) {
    case oiResourceFile:
      return Format(res::SBuildingResourceFile, {Output, LanguageName, File});
    case oiMultilingualFile:
      if (BuildsWholeMultilingualFile()) return Format(res::SBuildingWholeMultilingualFile, {Output, File});
      return Format(res::SBuildingMultilingualPart, {LanguageName, Output, File});
    default:
      return Format(res::SBuildingLocalizedVersion, {Output, LanguageName, File});
  }
}

bool TFileTarget::CanOpenOriginal() const { return StoredFileExists(FileName); }

bool TFileTarget::CanRun() const { return StoredFileExists(FileName) || StoredFileExists(GetRunFileName()); }

TDateTime TFileTarget::GetBuildTime() const { return GetFileDateTime(GetOutputFileName(), true); }

WideString TFileTarget::GetFileName() const { return Utf8ToWide(StoredFileName(FileName)); }

// A missing file is passed over silently; the exception is for a file that exists but that
// ShellOpen could not open.
void TFileTarget::OpenOriginal() {
  if (!CanOpenOriginal()) return;
  if (!ShellOpen(Utf8ToWide(ToSystemPath(FileName).string()))) throw Exception(res::SNoFileViewer);
}

void TFileTarget::Run() {
  if (!CanRun()) return;
  if (!ShellOpen(Utf8ToWide(ToSystemPath(GetRunFileName()).string()))) throw Exception(res::SNoFileViewer);
}

void TFileTarget::FindLocalizedFiles(TQlWideStringList& List) {
  const TDocument* Document = GetDocument();
  if (!Document) return;
  for (int I = 0; I < Document->GetLanguageCount(); ++I) {
    const AnsiString Name = FLocalizedFile->GetLocalizedFileName(FileName, Document->GetLanguage(I), false);
    // The language index travels with the name as the entry's object. As languages without a file
    // are skipped, the position in the list does not tell the language: with files for languages 0
    // and 2, the second entry carries 2.
    if (StoredFileExists(Name)) List.AddObject(Utf8ToWide(Name), I);
  }
}

void TFileTarget::AddCurrentFiles(std::vector<WideString>& List) {
  // The original counts as a current file just while no language is selected.
  if (!GetCurrentLanguage()) List.push_back(Utf8ToWide(FileName));
}

AnsiString TFileTarget::GetOutputFileName() const {
  const TDocument* Document = GetDocument();
  // Without a document the rule is given a null language, the same as when the document has no
  // current one.
  return FLocalizedFile->GetLocalizedFileName(FileName, Document ? Document->GetCurrentLanguage() : nullptr, false);
}

AnsiString TFileTarget::GetRunFileName() const { return GetOutputFileName(); }

int TFileTarget::GetLocalizedFileDefaults() const { return 0; }

// Shared by Initialize and Clear, so that a new target and a cleared one end up with the same
// settings.
void TFileTarget::ResetFileSettings() {
  FLocalizedFile->LoadDefaults(GetLocalizedFileDefaults());
  // A new target holds these already.
  if (FCommentTags != u"qlz") FCommentTags = u"qlz";
  if (FExcludeTags != u"noqlz") FExcludeTags = u"noqlz";
}

void TFileTarget::SetCommentTags(const WideString& Value) {
  // Setting the same value again must not report a change.
  if (Value == FCommentTags) return;
  FCommentTags = Value;
  Changed();
}

void TFileTarget::SetExcludeTags(const WideString& Value) {
  if (Value == FExcludeTags) return;
  FExcludeTags = Value;
  Changed();
}

void TFileTarget::SetLocalizedFile(const TLocalizedFile& Rule) {
  if (FLocalizedFile->Equals(Rule)) return;
  // Copies the settings into the target's own rule object, which stays the one made in the
  // constructor; the caller keeps Rule.
  FLocalizedFile->Assign(Rule);
  Changed();
}

int TFileTarget::GetCommentTagCount() const { return CountTags(FCommentTags); }
WideString TFileTarget::GetCommentTag(int Index) const { return TagAt(FCommentTags, Index); }
int TFileTarget::GetExcludeTagCount() const { return CountTags(FExcludeTags); }
WideString TFileTarget::GetExcludeTag(int Index) const { return TagAt(FExcludeTags, Index); }

// Creates the destination folder when the name has one, then overwrites the file. An Exception
// from either step becomes a false result, and the outcome goes to the scan task if there is one,
// so callers must check the result.
bool TFileTarget::CopyFile(const AnsiString& Source, const AnsiString& Dest) {
  const AnsiString DestDir = StoredFileDir(Dest);
  TTask* Task = ScanTaskOf(*this);
  if (Task) Task->WriteFmt(res::SCopyingFile, {Source, Dest});
  bool Copied = false;
  try {
    if (!DestDir.empty()) CreateFolderPath(ToSystemPath(DestDir).string());
    // Cleared so that an error code left by an earlier call is not taken for the reason of this
    // copy's failure.
    errno = 0;
    Copied = CopyFileOverwrite(ToSystemPath(Source).string(), ToSystemPath(Dest).string());
  } catch (const Exception&) {
    Copied = false;
  }
  if (Task) {
    if (Copied)
      Task->WriteOK();
    else
      Task->WriteFailed(Utf8ToWide(SystemErrorText(-1)));
  }
  return Copied;
}

// ---- TExcludeTarget -------------------------------------------------------------------------

void TExcludeTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  // The element is written just when there are patterns; ReadFromTag takes its absence as an empty
  // list.
  if (!ExcludeFiles.empty()) {
    XmlFile.WriteStartTag(u"excludefiles");
    for (const AnsiString& Pattern : ExcludeFiles) XmlFile.WriteStringElement(u"file", Utf8ToWide(Pattern), true, {}, false);
    XmlFile.WriteEndTag(true);
  }
  TFileTarget::WriteChildren(XmlFile);
}

void TExcludeTarget::ReadFromTag(const TQlXmlTag& Tag) {
  // Emptied first, so reading into a target that already has patterns replaces them.
  ExcludeFiles.clear();
  if (const TQlXmlTag* Files = Tag.FindChild(u"excludefiles")) {
    for (const auto& Child : Files->Children())
      if ((Child->Kind == xkElement || Child->Kind == xkEmptyElement) && Child->Name() == u"file")
        ExcludeFiles.push_back(WideToUtf8(Child->ReadText()));
  }
  TFileTarget::ReadFromTag(Tag);
}

// The target's own file is exempt from the test for localized names but not from the patterns.
// Both sides get the same separators before matching, so the pattern "lib/a.txt" excludes a file
// named "lib\a.txt".
bool TExcludeTarget::IsExcluded(const AnsiString& AFileName) const {
  const WideString Name = Utf8ToWide(AFileName);
  if (AFileName != FileName && IsLocalizedFileName(Name)) return true;
  const WideString Unified = UnifySeparators(Name);
  for (const AnsiString& Pattern : ExcludeFiles)
    if (WideWildcardMatch(UnifySeparators(Utf8ToWide(Pattern)), Unified, true)) return true;
  return false;
}

// ---- TFilesTarget ---------------------------------------------------------------------------

void TFilesTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TExcludeTarget::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"subdirs", Subdirs, true, false);
}

void TFilesTarget::ReadFromTag(const TQlXmlTag& Tag) {
  Subdirs = Tag.Attributes().ReadBoolean(u"subdirs", false);
  TExcludeTarget::ReadFromTag(Tag);
}

// Counts with the very walk that Scan makes later, so both apply the same pattern and exclusions.
// ScanTotal starts from zero so that preparing twice does not carry over the earlier total.
bool TFilesTarget::PrepareScan(int Mode, int& StepCount) {
  ScanTotal = 0;
  WalkFiles(Mode, true);
  StepCount = ScanTotal;
  return true;
}

void TFilesTarget::Scan(int Mode) { WalkFiles(Mode, false); }

// Each file weighs the same 100 units here, whatever its size.
void TFilesTarget::CountFile(const AnsiString&, int) { AddScanCount(100); }

void TFilesTarget::ProcessFile(const AnsiString& AFileName, int) { CurrentFile = AFileName; }

void TFilesTarget::WalkFiles(int Mode, bool Counting) {
  // The last part of FileName serves as the pattern and its folder as the start of the walk:
  // "src\*.txt" looks for "*.txt" in "src". Without a pattern nothing is visited.
  const AnsiString Pattern = StoredFileName(FileName);
  if (Pattern.empty()) return;
  WalkFolder(GetFileDir(), Pattern, Mode, Counting);
}

// Handles the files of a folder before its subfolders, depth first. An excluded file is neither
// counted nor processed, but CurrentFile has already been set to it, so after the walk it can name
// an excluded file.
void TFilesTarget::WalkFolder(const AnsiString& Folder, const AnsiString& Pattern, int Mode, bool Counting) {
  for (const AnsiString& Name : ListFiles(Folder, Pattern)) {
    CurrentFile = ExpandPath(Name, Folder, false);
    if (IsExcluded(CurrentFile)) continue;
    if (Counting)
      CountFile(CurrentFile, Mode);
    else
      ProcessFile(CurrentFile, Mode);
  }
  if (!Subdirs) return;
  // The pattern and the mode go down unchanged; exclusions are tested on files alone, so a
  // subfolder is entered even if all its files turn out to be excluded.
  for (const AnsiString& Name : ListPlainFolders(Folder)) WalkFolder(AddTrailingBackslash(Folder) + Name, Pattern, Mode, Counting);
}

AnsiString TFilesTarget::FindFirstFile() {
  const AnsiString Pattern = StoredFileName(FileName);
  if (Pattern.empty()) return {};
  return FindFirstIn(GetFileDir(), Pattern);
}

// Searches in the order of WalkFolder, so it finds the file that a scan would handle first, but
// leaves CurrentFile alone. An empty result means that no file passed the exclusions in this
// folder or, with Subdirs, below it.
AnsiString TFilesTarget::FindFirstIn(const AnsiString& Folder, const AnsiString& Pattern) {
  for (const AnsiString& Name : ListFiles(Folder, Pattern)) {
    const AnsiString Full = ExpandPath(Name, Folder, false);
    if (!IsExcluded(Full)) return Full;
  }
  if (!Subdirs) return {};
  for (const AnsiString& Name : ListPlainFolders(Folder)) {
    AnsiString Found = FindFirstIn(AddTrailingBackslash(Folder) + Name, Pattern);
    if (!Found.empty()) return Found;
  }
  return {};
}

}  // namespace ql
