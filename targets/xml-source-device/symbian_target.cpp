/*
 * Keeps the settings of a Symbian target, scans its resource scripts and, in a build, writes two
 * text skeletons beside the project file. Scan drives the rest: it parses the project,
 * preprocesses each script that is not excluded, hands both file names to a node, then stores two
 * string links. The skeleton writers come last because they look up those links and use the uids,
 * names and resource list that parsing filled in. One set of option bits decides which skeletons
 * are written and is saved and loaded as separate boolean attributes.
 */
#include "targets/xml-source-device/symbian_target.h"

#include <filesystem>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/symbian_options.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

AnsiString DefaultSdkName() {
  TOptions* Options = GlobalOptions();
  return Options ? Options->GetSymbian().GetSdks().GetDefaultName() : AnsiString();
}

// The position is the bit number: index 2, createaif, belongs to soCreateAif, which is 1 << 2 = 4.
// Reordering the names would attach saved attributes to other options.
constexpr const char16_t* OptionNames[] = {u"compile", u"copyrsc", u"createaif", u"createpkg"};

const TQlLocaleData* LocaleOf(const TLanguage& Language) {
  return FindLocaleData(Language.GetLanguage(), Language.GetCountry(), Language.GetVariant(), Language.GetScript());
}

// The link's text in the project language Index: its translation there, else its native text.
WideString TextIn(const TStringLink* Link, int Index) {
  if (!Link) return {};
  const TRow* Row = Link->GetRow();
  if (Row && Index >= 0 && Index < Row->GetTranslationCount()) {
    // An index outside the row or a null translation falls through to the native text, so a
    // caption is not left blank just because it is untranslated.
    const TField* Value = Row->GetTranslation(Index)->GetValue();
    if (Value && !Value->IsNull()) return Value->GetText();
  }
  return Link->GetNative();
}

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
  // Options 5, binary 0101, writes compile and createaif as true, copyrsc and createpkg as false.
  for (int I = 0; I < 4; ++I) Attributes.WriteBoolean(OptionNames[I], (Options >> I) & 1, true, true);
}

void TSymbianTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  SdkName = WideToUtf8(A.ReadString(u"sdk", Utf8ToWide(DefaultSdkName())));
  Define = WideToUtf8(A.ReadString(u"define"));
  for (int I = 0; I < 4; ++I) {
    // Each bit is set or cleared outright, so nothing of the earlier value survives in these four;
    // an absent attribute counts as true.
    if (A.ReadBoolean(OptionNames[I], true))
      Options |= static_cast<uint8_t>(1 << I);
    else
      Options &= static_cast<uint8_t>(~(1 << I));
  }
  TProjectTarget::ReadFromTag(Tag);
}

TTargetFileData TSymbianTarget::GetFileData(int) const { return {res::SSymbianProjectFiles, u"mmp"}; }

WideString TSymbianTarget::GetScanCaption() const { return Format(res::SScanningFile, {Utf8ToWide(FileName)}); }

int TSymbianTarget::GetFileType(int) const {
  constexpr int FileTypeRss = 37;  // row of the file-type table
  return FileTypeRss;
}

bool TSymbianTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  return true;
}

void TSymbianTarget::Scan(int) {
  // The check must come before reading: without an SDK ReadProjectFile skips the system include
  // folders, and once it has found a uid or a resource it does not read again, so they would stay
  // lost.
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
  SetStringLink(u"QlInstallationName", Format(res::SSymbianInstallationName, {Utf8ToWide(GetApplicationName())}));
  SetStringLink(u"QlApplicationName", Utf8ToWide(GetApplicationName()));
  const TDocument* Document = GetDocument();
  // A plain scan ends here. From this point the document is also known to be non-null, which both
  // writers rely on.
  if (!Document || !Document->IsBuilding()) return;
  if (Options & soCreatePkg) WriteInstallationPackage();
  if (Options & soCreateAif) WriteAifSkeleton();
}

AnsiString TSymbianTarget::InstallationPackageFileName() const {
  return ToSystemPath(FileName).replace_extension(".pkg.ql").string();
}

AnsiString TSymbianTarget::AifSkeletonFileName() const {
  const std::filesystem::path Mmp = ToSystemPath(FileName);
  // The suffix joins the stem directly, so hello.mmp gives helloaif.rss.ql in the same folder.
  return (Mmp.parent_path() / (Mmp.stem().string() + "aif.rss.ql")).string();
}

void TSymbianTarget::WriteInstallationPackage() {
  const TDocument* Document = GetDocument();
  TTask* Task = ScanTaskOf(*this);
  const AnsiString File = InstallationPackageFileName();
  if (Task) {
    Task->WriteLn();
    Task->WriteFmt(res::SSymbianCreatingPackage, {Utf8ToWide(File)});
  }
  TQlTextFile Out;
  Out.OpenWrite(ToSystemPath(File));
  Out.WriteLine(WideString(u"; ") + res::SSymbianPackageTitle);
  Out.WriteLineBreak();
  Out.WriteLine(WideString(u"; ") + res::SSymbianPackageLanguages);
  // A native language that is also a later project language is built too: start at 1 then.
  int First = 0;
  const TLanguage* Native = GetNativeLanguage();
  for (int I = 1; Native && I < Document->GetLanguageCount(); ++I)
    if (Document->GetLanguage(I)->GetId() == Native->GetId()) First = 1;
  // The code list and the name list both start at First and run in document order, so the nth
  // entry of each belongs to the same language; the file block below follows that order too.
  WideString Codes;
  for (int I = First; I < Document->GetLanguageCount(); ++I) {
    const TLanguage* Language = Document->GetLanguage(I);
    const TQlLocaleData* Row = LocaleOf(*Language);
    WideString Code = Row && *Row->SymbianCode ? Utf8ToWide(Row->SymbianCode) : WideString();
    if (Code.empty()) {
      Code = u"??";
      Out.WriteLine(u"; " + Format(res::SSymbianNoInstallationCode,
                                     {GetLanguageName(Language->GetLanguage(), Language->GetScript(), Language->GetVariant())}));
    }
    Codes += (Codes.empty() ? u"" : u",") + Code;
  }
  Out.WriteLine(u"&" + Codes);
  Out.WriteLineBreak();
  Out.WriteLine(WideString(u"; ") + res::SSymbianPackageHeader);
  // Uid3 wins when the project gives two uids; with none, a placeholder goes into the package,
  // announced by a comment line.
  AnsiString Uid = !Uid3.empty() ? Uid3 : Uid2;
  if (Uid.empty()) {
    Uid = "0x????????";
    Out.WriteLine(u"; " + Format(res::SSymbianNoUid, {Utf8ToWide(Uid)}));
  }
  // If the link is missing or of another class the cast gives null, which TextIn turns into empty
  // names.
  const auto* Installation = dynamic_cast<const TStringLink*>(FindLink(u"QlInstallationName", &TStringLink::StaticClass()));
  WideString Names;
  for (int I = First; I < Document->GetLanguageCount(); ++I)
    Names += (Names.empty() ? u"" : u", ") + (u"\"" + TextIn(Installation, I) + u"\"");
  Out.WriteLine(Format(u"#{%s},(%s),1,0,0,TYPE=SISAPP", {Names, Utf8ToWide(Uid)}));
  Out.WriteLineBreak();
  Out.WriteLine(WideString(u"; ") + res::SSymbianPackageFiles);
  // Argument 0 is used twice: hello.app with path hello gives
  // "hello.app"-"!:\system\apps\hello\hello.app".
  Out.WriteLine(Format(u"\"%0:s\"-\"!:\\system\\apps\\%1:s\\%0:s\"", {Utf8ToWide(TargetName), Utf8ToWide(TargetPath)}));
  Out.WriteLineBreak();
  Out.WriteLine(WideString(u"; ") + res::SSymbianPackageOneOf);
  Out.WriteLine(u"{");
  for (int I = First; I < Document->GetLanguageCount(); ++I)
    for (const AnsiString& Rss : ResourceFiles) {
      std::filesystem::path Rsc = ToSystemPath(GetLocalizedFile().GetLocalizedFileName(Rss, Document->GetLanguage(I), false));
      Rsc.replace_extension(".rsc");
      Out.WriteLine(u"\"" + Utf8ToWide(MakeRelativePath(Rsc.string())) + u"\"");
    }
  // The target's extension is dropped, so hello.app installs its resource as hello.rsc whichever
  // language file was picked.
  Out.WriteLine(Format(u"}-\"!:\\system\\apps\\%0:s\\%1:s.rsc\"",
                       {Utf8ToWide(TargetPath), Utf8ToWide(std::filesystem::path(TargetName).stem().string())}));
  Out.Close();
  if (Task) Task->WriteOK();
}

void TSymbianTarget::WriteAifSkeleton() {
  const TDocument* Document = GetDocument();
  TTask* Task = ScanTaskOf(*this);
  const AnsiString File = AifSkeletonFileName();
  if (Task) {
    Task->WriteLn();
    Task->WriteFmt(res::SSymbianCreatingAif, {Utf8ToWide(File)});
  }
  TQlTextFile Out;
  Out.OpenWrite(ToSystemPath(File));
  for (const char16_t* Line : {u"#include <aiftool.rh>", u"", u"RESOURCE AIF_DATA", u"{"}) Out.WriteLine(Line);
  Out.WriteLine(Format(u"  app_uid=%s;", {Utf8ToWide(!Uid3.empty() ? Uid3 : Uid2)}));
  Out.WriteLine(u"  caption_list=");
  Out.WriteLine(u"  {");
  const auto* Application = dynamic_cast<const TStringLink*>(FindLink(u"QlApplicationName", &TStringLink::StaticClass()));
  // Starts at index 1 whatever the native language is, unlike the package lists, so entry 0 gets
  // no caption.
  for (int I = 1; I < Document->GetLanguageCount(); ++I) {
    const TQlLocaleData* Row = LocaleOf(*Document->GetLanguage(I));
    const AnsiString Constant =
        Row && Row->SymbianLanguage != slOther ? GetSymbianLanguageConstant(Row->SymbianLanguage) : AnsiString("??");
    // The comma separates and does not end: with three languages, index 1 gets one and index 2
    // does not.
    Out.WriteLine(Format(u"    CAPTION { code=%s; caption=\"%s\"; }%s",
                         {Utf8ToWide(Constant), TextIn(Application, I),
                          WideString(I + 1 < Document->GetLanguageCount() ? u"," : u"")}));
  }
  for (const char16_t* Line : {u"  };", u"  num_icons=2;", u"  embeddability=KAppNotEmbeddable;",
                               u"  newfile=KAppDoesNotSupportNewFile;", u"}"})
    Out.WriteLine(Line);
  Out.Close();
  if (Task) Task->WriteOK();
}

}  // namespace ql
