#include "targets/xml-source-device/symbian_target.h"

#include "core/format.h"
#include "core/xml_tag.h"
#include "document/options.h"
#include "document/symbian_options.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

AnsiString DefaultSdkName() {
  TOptions* Options = GlobalOptions();
  return Options ? Options->GetSymbian().GetSdks().GetDefaultName() : AnsiString();
}

constexpr const char16_t* OptionNames[] = {u"compile", u"copyrsc", u"createaif", u"createpkg"};

}  // namespace

TSymbianTarget::TSymbianTarget() : SdkName(DefaultSdkName()) {}

void TSymbianTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TSymbianTarget*>(&Source)) {
    SdkName = Other->SdkName;
    Define = Other->Define;
    Options = Other->Options;
  }
}

void TSymbianTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"sdk", Utf8ToWide(SdkName), true, {});
  Attributes.WriteString(u"define", Utf8ToWide(Define), true, {});
  for (int I = 0; I < 4; ++I) Attributes.WriteBoolean(OptionNames[I], (Options >> I) & 1, true, true);
}

void TSymbianTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  SdkName = WideToUtf8(A.ReadString(u"sdk", Utf8ToWide(DefaultSdkName())));
  Define = WideToUtf8(A.ReadString(u"define"));
  for (int I = 0; I < 4; ++I) {
    if (A.ReadBoolean(OptionNames[I], true))
      Options |= static_cast<uint8_t>(1 << I);
    else
      Options &= static_cast<uint8_t>(~(1 << I));
  }
  TProjectTarget::ReadFromTag(Tag);
}

TTargetFileData TSymbianTarget::GetFileData(int) const { return {res::SSymbianProjectFiles, u"mmp"}; }

bool TSymbianTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  return true;
}

void TSymbianTarget::Scan(int) {
  if (!GetSdk()) throw Exception(res::SSymbianNoSdkScan);
  ReadProjectFile();
  for (size_t I = 0; I < ResourceFiles.size(); ++I) {
    const AnsiString& Rss = ResourceFiles[I];
    if (IsExcluded(Rss)) continue;
    AnsiString Rpp;
    PreprocessResourceFile(Rss, Rpp);
    auto* Node = static_cast<TSymbianResourceFileNode*>(
        FindOrCreateNode(Utf8ToWide(MakeRelativePath(Rss)), &TSymbianResourceFileNode::StaticClass()));
    Node->ScanFile(Rss, Rpp);
  }
  SetStringLink(u"QlInstallationName", Utf8ToWide(GetApplicationName()) + u" application");
  SetStringLink(u"QlApplicationName", Utf8ToWide(GetApplicationName()));
}

}  // namespace ql
