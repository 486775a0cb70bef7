// Java archives (".jar"): unpacked into a private temporary folder, every property bundle inside
// scanned into a node of its own and every picture into the image node; building writes the
// localized bundles beside the originals, replaces translated pictures and packs the folder into
// the localized archive.
#pragma once

#include <functional>
#include <vector>

#include "document/file_targets.h"
#include "document/nodes.h"
#include "targets/dotnet-java-data/bundle_targets.h"

namespace ql {

class TPictureLink;

class TJavaBinaryTarget : public TFileTarget {
  QL_CLASS(TJavaBinaryTarget, TFileTarget)

 public:
  void Assign(const TQlObject& Source) override;
  void Clear() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Java"; }
  AnsiString GetXliffDataType() const override { return "jar"; }
  AnsiString GetKindName() const override { return "Java archive file"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;
  int GetLocalizedFileDefaults() const override { return 1; }
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  void OpenOriginal() override {}
  void Run() override {}
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;

  TJavaKind GetKind() const { return FKind; }
  void SetKind(TJavaKind Value);

  TBundleOptions Options;
  AnsiString MainClass;
  AnsiString Parameters;

 private:
  TJavaKind FKind = jkSe;
  std::vector<AnsiString> FExtractedFiles;  // names inside the archive, while a scan runs
};

// The pictures of an archive, one picture link per file, named by the file's path inside it.
class TJavaImageNode : public TNode {
  QL_CLASS(TJavaImageNode, TNode)

 public:
  TJavaImageNode();
  AnsiString GetImage() const override { return "Image"; }
  AnsiString GetXliffDataType() const override { return "image"; }
  void WriteXliff(TXliffFile&) const override {}

  // The link of exactly that name, or a new one; its native picture loaded from FileName. While
  // building, a translated picture is saved over FileName.
  TPictureLink* SetPicture(const WideString& Name, const AnsiString& FileName);
};

// A folder class that projects may hold; nothing here makes one.
class TJarFolder : public TFolder {
  QL_CLASS(TJarFolder, TFolder)

 public:
  AnsiString GetImage() const override { return "Java"; }
  WideString GetFolderCaption() const override { return GetNameField(); }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  AnsiString FileName;
};

// ---- archives -------------------------------------------------------------------------------

// A folder made with mkdtemp below the temporary folder (Prefix and six random characters),
// deleted with everything in it when the object goes. Only a folder made here is deleted.
class TPrivateTempFolder {
 public:
  explicit TPrivateTempFolder(std::string_view Prefix);
  ~TPrivateTempFolder();
  TPrivateTempFolder(const TPrivateTempFolder&) = delete;
  TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;
  const AnsiString& Path() const { return FPath; }

 private:
  AnsiString FPath;
};

// One entry of an archive as it was unpacked: its name inside the archive ("/" separators) and
// whether it is a folder.
struct TArchiveEntry {
  AnsiString Name;
  bool Folder = false;
};

// Unpacks every entry of Archive below Folder, in archive order. An entry whose name would leave
// the folder (absolute, a drive, "..") or that is a link is refused with an exception, before
// anything of it is written; so is an archive that unpacks to more than MaxBytes. OnFile sees
// each file's name inside the archive before it is written.
void ExtractArchive(const AnsiString& Archive, const AnsiString& Folder, std::vector<TArchiveEntry>& Entries,
                    const std::function<void(const AnsiString& Name)>& OnFile, uint64_t MaxBytes = uint64_t(1) << 32);
// Packs Folder into Archive (replacing it when complete): first the entries of Order that still
// exist, in that order, then every other file below Folder in name order; names relative to it.
void PackArchive(const AnsiString& Folder, const AnsiString& Archive, const std::vector<TArchiveEntry>& Order);

}  // namespace ql
