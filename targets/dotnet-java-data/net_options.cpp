/*
 * Holds the paths of three .NET build tools, stores them as XML attributes and finds them when
 * they are missing. DetectDefaults replaces a path whose file is missing by searching the folders
 * that the registry keys name. The searches offer their candidates to a TToolChoice, which keeps
 * the best by version. ReadFromTag falls back to the values already held, so detected paths
 * survive only if detection runs before reading.
 */
#include "targets/dotnet-java-data/net_options.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/xml_tag.h"
#include "platform/process.h"
#include "platform/settings_store.h"

namespace ql {

namespace {

// Candidates of one tool: the first existing file wins; a later one only with a greater version.
struct TToolChoice {
  AnsiString Path;
  double Version = 0;
  // Needed besides Version: a candidate whose version cannot be read counts as 0, and without this
  // flag it would lose against the initial 0 even as the sole file found.
  bool Found = false;

  void Offer(const AnsiString& Candidate, double CandidateVersion) {
    if (!StoredPathIsFile(Candidate)) return;
    if (Found && CandidateVersion <= Version) return;
    Path = Candidate;
    Version = CandidateVersion;
    Found = true;
  }
};

// The three characters from the second one on ("v1.1.4322" gives 1.1).
double FolderVersion(const std::string& Name) { return NetToolVersion(Name.size() > 1 ? Name.substr(1, 3) : ""); }

// Errors do not throw: a folder that cannot be opened gives an empty list, and an entry that
// cannot be examined is skipped. The order of the names is unspecified, so callers must compare
// versions.
std::vector<std::string> SubFolders(const AnsiString& Folder) {
  std::vector<std::string> Names;
  std::error_code Ec;
  for (std::filesystem::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    if (It->is_directory(Ec2)) Names.push_back(It->path().filename().string());
  }
  return Names;
}

// The settings store cannot list a key's values: the names the SDKs of .NET 1.x and 2.0 wrote.
constexpr const char* SdkRootValues[] = {"sdkInstallRoot", "sdkInstallRootv1.0", "sdkInstallRootv1.1",
                                         "sdkInstallRootv2.0"};

// The Windows folder is used just when the framework key is absent; a key without InstallRoot
// gives an empty path. With AL.exe in both "v1.1.4322" and "v2.0.50727", the versions are 1.1 and
// 2.0 and the second wins.
AnsiString DetectAssemblyLinker() {
  AnsiString Root;
  if (SettingsStore().KeyExists(NetFrameworkKey))
    Root = SettingsStore().ReadString(NetFrameworkKey, "InstallRoot").value_or("");
  else
    Root = GetWindowsFolder().empty() ? AnsiString() : JoinStoredPath(GetWindowsFolder(), "Microsoft.NET\\Framework");
  if (Root.empty()) return {};
  TToolChoice Choice;
  for (const std::string& Sub : SubFolders(Root))
    Choice.Offer(JoinStoredPath(JoinStoredPath(Root, Sub), "AL.exe"), FolderVersion(Sub));
  return Choice.Path;
}

AnsiString DetectResGen() {
  if (!SettingsStore().KeyExists(NetFrameworkKey)) return {};
  TToolChoice Choice;
  for (const char* Name : SdkRootValues) {
    const auto Value = SettingsStore().ReadString(NetFrameworkKey, Name);
    if (!Value || Value->empty()) continue;
    const std::string Rest = std::string(Name).substr(std::string_view("sdkInstallRoot").size());
    // The version comes from the value's name: "sdkInstallRootv1.1" leaves "v1.1" and gives 1.1.
    // The bare name counts as 1, so it ties with "v1.0" and stays chosen because it is offered
    // first.
    const double Version = Rest.empty() ? 1 : NetToolVersion(Rest.substr(1));
    Choice.Offer(JoinStoredPath(JoinStoredPath(*Value, "Bin"), "ResGen.exe"), Version);
  }
  return Choice.Path;
}

// Unlike DetectResGen, takes the version from the subfolder under the SDK root and not from the
// value's name. Subfolders that do not start with a lowercase "v" are passed over.
AnsiString DetectCfResGen() {
  if (!SettingsStore().KeyExists(NetCompactFrameworkKey)) return {};
  TToolChoice Choice;
  for (const char* Name : SdkRootValues) {
    const auto Value = SettingsStore().ReadString(NetCompactFrameworkKey, Name);
    if (!Value || Value->empty()) continue;
    for (const std::string& Sub : SubFolders(*Value))
      if (!Sub.empty() && Sub[0] == 'v')
        Choice.Offer(JoinStoredPath(JoinStoredPath(JoinStoredPath(*Value, Sub), "Bin"), "CfResGen.exe"),
                     FolderVersion(Sub));
  }
  return Choice.Path;
}

}  // namespace

AnsiString FindToolOnPath(const AnsiString& Name) { return FindProgramOnPath(Name); }

double NetToolVersion(std::string_view Text) {
  try {
    return StrToFloatDot(Text);
  } catch (const Exception&) {
    // Ranks lowest in TToolChoice, so a tool with an unreadable version is still used when no
    // better one exists.
    return 0;
  }
}

void TNetOptions::Assign(const TQlObject& Source) {
  TRadOptions::Assign(Source);
  // A source of another options class passes on the inherited part and leaves the paths as they
  // are.
  if (const auto* S = dynamic_cast<const TNetOptions*>(&Source)) {
    AlPath = S->AlPath;
    ResGenPath = S->ResGenPath;
    CfResGenPath = S->CfResGenPath;
  }
}

bool TNetOptions::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TNetOptions*>(&Obj);
  return O && TRadOptions::Equals(Obj) && AlPath == O->AlPath && ResGenPath == O->ResGenPath &&
         CfResGenPath == O->CfResGenPath;
}

void TNetOptions::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadOptions::WriteAttributes(Attributes);
  Attributes.WriteString(u"al", Utf8ToWide(AlPath), true, {});
  Attributes.WriteString(u"resgen", Utf8ToWide(ResGenPath), true, {});
  Attributes.WriteString(u"cfresgen", Utf8ToWide(CfResGenPath), true, {});
}

void TNetOptions::ReadFromTag(const TQlXmlTag& Tag) {
  TRadOptions::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  AlPath = WideToUtf8(A.ReadString(u"al", Utf8ToWide(AlPath)));
  ResGenPath = WideToUtf8(A.ReadString(u"resgen", Utf8ToWide(ResGenPath)));
  CfResGenPath = WideToUtf8(A.ReadString(u"cfresgen", Utf8ToWide(CfResGenPath)));
}

void TNetOptions::DetectDefaults() {
  // A search without a result returns an empty text, so a stale path is cleared and not kept.
  if (FileMissing(AlPath)) AlPath = DetectAssemblyLinker();
  if (FileMissing(ResGenPath)) ResGenPath = DetectResGen();
  if (FileMissing(CfResGenPath)) CfResGenPath = DetectCfResGen();
}

}  // namespace ql
