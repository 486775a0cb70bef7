// Java resource bundles: property files and list-bundle sources. The target names a base bundle
// file (or several, with wildcards); building writes the bundle file of the selected language
// next to each base file (Messages.properties gives Messages_fi_FI.properties).
#pragma once

#include <vector>

#include "document/project_targets.h"
#include "targets/dotnet-java-data/bundle_targets.h"

namespace ql {

class TJavaResourceTarget : public TBundleTarget {
  QL_CLASS(TJavaResourceTarget, TBundleTarget)

 public:
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  AnsiString GetImage() const override { return "Java"; }
  AnsiString GetXliffDataType() const override;
  AnsiString GetKindName() const override { return "Java resource file"; }
  int GetFileDataCount() const override { return 2; }
  TTargetFileData GetFileData(int Index) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;
  void FileNameChanged() override;
  void StartScanTask() override;
  int CountFormatItems(const WideString& Text) const override;
  void GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const override;
  // A bundle file of the target's types in Dir for the bundle kind (Skip set); '' otherwise.
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  bool IsLocalizedFileName(const WideString& FileName) const override;
  void FindLanguages(std::vector<AnsiString>& List) override;
  void FindLocalizedFiles(TQlWideStringList& List) override;
  void ProcessFile(const AnsiString& AFileName, int Mode) override;
  bool IsUnicodeBundle() const override { return GetJavaKind() == jkMe; }
  WideChar GetSeparator() const override { return GetJavaKind() == jkMe ? u'\t' : u'='; }

  // The kind of the target's first file.
  TJavaKind GetJavaKind() const;
};

// One bundle file of a Java target other than the target's own, named by its path relative to
// the target's folder.
class TJavaNode : public TDataNode {
  QL_CLASS(TJavaNode, TDataNode)

 public:
  AnsiString GetImage() const override { return "Java"; }
  AnsiString GetXliffDataType() const override;
};

// "javalistresourcebundle" for a ".java" file name, else "javapropertyresourcebundle".
AnsiString JavaXliffDataType(const AnsiString& FileName);
// Files of Folder whose names match Pattern ("*" and "?", case ignored), in name order.
std::vector<AnsiString> MatchingFiles(const AnsiString& Folder, const AnsiString& Pattern);

}  // namespace ql
