#include "targets/windows/vcl_target.h"

#include <cctype>

#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/fonts.h"
#include "core/format_items.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "core/tokenizers.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "targets/windows/vcl_drc_file.h"
#include "targets/windows/vcl_ini.h"
#include "targets/windows/vcl_options.h"

namespace ql {

const TEnumNames& VclScalingNames() {
  static const TEnumNames Names{"vsSetScaledFalse", "vsScaleForm", "vsNone"};
  return Names;
}

// ---- TVclBinaryTarget -------------------------------------------------------------------------

void TVclBinaryTarget::WriteFormOptions(TQlXmlAttributes& Attributes, uint8_t Options, TVclScaling Scaling) {
  Attributes.WriteBoolean(u"scanimages", (Options & foScanImages) != 0, true, true);
  Attributes.WriteBoolean(u"setbidi", (Options & foSetBiDi) != 0, true, true);
  Attributes.WriteBoolean(u"mirrorforms", (Options & foMirrorForms) != 0, true, false);
  Attributes.WriteEnum(u"scaling", &VclScalingNames(), Scaling, true, vsSetScaledFalse);
}

void TVclBinaryTarget::ReadFormOptions(const TQlXmlAttributes& Attributes, uint8_t& Options, TVclScaling& Scaling) {
  Options = 0;
  if (Attributes.ReadBoolean(u"scanimages", true)) Options |= foScanImages;
  if (Attributes.ReadBoolean(u"setbidi", true)) Options |= foSetBiDi;
  if (Attributes.ReadBoolean(u"mirrorforms", false)) Options |= foMirrorForms;
  const int Ordinal = Attributes.Find(u"scaling")
                          ? VclScalingNames().OrdinalOf(WideToUtf8(Attributes.ReadString(u"scaling")))
                          : -1;
  if (Ordinal >= 0)
    Scaling = static_cast<TVclScaling>(Ordinal);
  else if (Attributes.ReadBoolean(u"checkscaled", false))
    Scaling = vsSetScaledFalse;
}

void TVclBinaryTarget::ReadDllProjectSection(const TIniText& Ini, TMyList& List) {
  for (const auto& [Key, Value] : Ini.ReadSection("Resource DLL Projects")) {
    TQlAnsiParser Parser(Value, qtNone, '*');
    auto Item = QlCreate<TIteLanguage>();
    Item->Name = Parser.ReadToken();
    Item->LocaleId = StrToInt(Parser.ReadToken());
    Item->Text1 = Parser.ReadToken();
    Item->Text2 = Parser.ReadToken();
    List.Add(std::move(Item));
  }
}

void TVclBinaryTarget::Assign(const TQlObject& Source) {
  TWindowsBinaryTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TVclBinaryTarget*>(&Source)) {
    SetFormOptions(Other->FFormOptions);
    SetScaling(Other->FScaling);
  }
}

void TVclBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWindowsBinaryTarget::WriteAttributes(Attributes);
  WriteFormOptions(Attributes, FFormOptions, FScaling);
}

void TVclBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  ReadFormOptions(Tag.Attributes(), FFormOptions, FScaling);
  TWindowsBinaryTarget::ReadFromTag(Tag);
}

bool TVclBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TWindowsBinaryTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TVclBinaryTarget*>(&Other);
  return Target && Target->FFormOptions == FFormOptions && Target->FScaling == FScaling;
}

bool TVclBinaryTarget::IsFixedCharsetFont(const WideString& FontName) const {
  return IsVclFixedCharsetFont(FontName);
}

TQlEncodingFamilies TVclBinaryTarget::GetEncodingFamilies() const {
  return EncodingFamilies({efUtf8, efUtf16Le, efAnsi});
}

int TVclBinaryTarget::CountFormatItems(const WideString& Text) const {
  return TQlFormatItems::HasDelphiItems(Text) ? 1 : 0;
}

// By index and type: "%8.2f" keeps the placeholder of "%.2f", "%0:s" that of "%s".
void TVclBinaryTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  TQlFormatItems Parsed;
  TQlFormatItems::ParseDelphi(Parsed, Text);
  AppendFormatItemKeys(Parsed, Items);
}

std::unique_ptr<TChangeFonts> TVclBinaryTarget::CreateFonts() const { return CreateVclFonts(); }

void TVclBinaryTarget::SetFormOptions(uint8_t Value) {
  if (Value == FFormOptions) return;
  FFormOptions = Value;
  Changed();
}

void TVclBinaryTarget::SetScaling(TVclScaling Value) {
  if (Value == FScaling) return;
  FScaling = Value;
  Changed();
}

// ---- TDelphiBinaryTarget ----------------------------------------------------------------------

void TDelphiBinaryTarget::Assign(const TQlObject& Source) {
  TVclBinaryTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TDelphiBinaryTarget*>(&Source)) SetDrcFileName(Other->FDrcFileName);
}

WideString TDelphiBinaryTarget::GetDefaultDrcFileName() const {
  if (FileName.empty()) return {};
  const AnsiString Name = ChangeStoredFileExt(FileName, ".drc");
  return StoredFileExists(Name) ? Utf8ToWide(Name) : WideString();
}

void TDelphiBinaryTarget::SetDrcFileName(const WideString& Value) {
  if (Value == FDrcFileName) return;
  FDrcFileName = Value;
  FStoredDrcName = Value;
  Changed();
}

void TDelphiBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TVclBinaryTarget::WriteAttributes(Attributes);
  const AnsiString Drc = WideToUtf8(FDrcFileName);
  if (!Drc.empty() && StoredFileExists(Drc)) {
    if (CompareFolded(FDrcFileName, GetDefaultDrcFileName()) != 0)
      Attributes.WriteString(u"drcfile", Utf8ToWide(MakeRelativePath(Drc)), false, {});
  } else {
    Attributes.WriteString(u"drcfile", FStoredDrcName, true, {});
  }
}

void TDelphiBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TVclBinaryTarget::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  FStoredDrcName = A.Find(u"drcfile") ? A.ReadString(u"drcfile") : GetDefaultDrcFileName();
  FDrcFileName = FStoredDrcName.empty() ? WideString()
                                        : Utf8ToWide(MakeAbsolutePath(WideToUtf8(FStoredDrcName)));
}

bool TDelphiBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TVclBinaryTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TDelphiBinaryTarget*>(&Other);
  return Target && Target->FDrcFileName == FDrcFileName;
}

TDelphiBinaryTarget::TDelphiBinaryTarget() = default;
TDelphiBinaryTarget::~TDelphiBinaryTarget() = default;

void TDelphiBinaryTarget::BeginResourceType() {
  FDrcMap.reset();
  // A project moved without its map still scans: its strings keep their numbers.
  std::error_code Error;
  if (FDrcFileName.empty() || !std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(FDrcFileName)), Error))
    return;
  auto Map = std::make_unique<TVclDrcFile>();
  Map->LoadFromFile(std::filesystem::path(WideToUtf8(FDrcFileName)));
  FDrcMap = std::move(Map);
}

void TDelphiBinaryTarget::EndResourceType() { FDrcMap.reset(); }

bool TDelphiBinaryTarget::FindDrcString(uint16_t Id, AnsiString& UnitName, AnsiString& Name, int32_t& Index) const {
  Index = 0;
  const TVclDrcItem* Item = FDrcMap ? FDrcMap->FindDrcItem(Id) : nullptr;
  if (!Item) return false;
  UnitName = Item->UnitName;
  Name = Item->Name;
  Index = Item->Index;
  return true;
}

void TDelphiBinaryTarget::FileNameChanged() {
  TVclBinaryTarget::FileNameChanged();
  const WideString Default = GetDefaultDrcFileName();
  if (!Default.empty()) FDrcFileName = Default;
}

std::unique_ptr<TStorageTarget> TDelphiBinaryTarget::CreateCopy(const AnsiString& AFileName) const {
  std::unique_ptr<TStorageTarget> Copy = TVclBinaryTarget::CreateCopy(AFileName);
  if (auto* Delphi = dynamic_cast<TDelphiBinaryTarget*>(Copy.get())) Delphi->SetDrcFileName(FDrcFileName);
  return Copy;
}

int TDelphiBinaryTarget::GetCompilerVersion() const {
  const AnsiString Drc = WideToUtf8(FDrcFileName);
  if (Drc.empty() || !StoredFileExists(Drc)) return 0;
  TQlTextFile File(ToSystemPath(Drc));
  const AnsiString Line = File.Eof() ? AnsiString() : WideToUtf8(File.ReadLine());
  if (Line.find("VER") == AnsiString::npos) return 0;
  AnsiString Digits;
  for (char C : Line)
    if (std::isdigit(static_cast<unsigned char>(C))) Digits += C;
  int32_t Version = 0;
  return TryStrToInt(Digits, Version) ? Version : 0;
}

void TDelphiBinaryTarget::ReadResourceDllProjects(TMyList& List) const {
  TIniText Ini;
  if (Ini.LoadFromFile(ChangeStoredFileExt(FileName, ".dof"))) ReadDllProjectSection(Ini, List);
}

// ---- TCBuilderBinaryTarget --------------------------------------------------------------------

void TCBuilderBinaryTarget::ReadResourceDllProjects(TMyList& List) const {
  const AnsiString Project = ChangeStoredFileExt(FileName, ".bpr");
  if (!StoredFileExists(Project)) return;
  {
    TQlTextFile File(ToSystemPath(Project));
    const AnsiString First = File.Eof() ? AnsiString() : WideToUtf8(File.ReadLine());
    if (First.empty() || First.front() != '<') return;
  }
  TQlXmlFile Xml;
  Xml.LoadFromFile(ToSystemPath(Project));
  const TQlXmlTag* Options = Xml.Root() ? Xml.Root()->FindChild(u"IDEOPTIONS") : nullptr;
  if (!Options) return;
  // The ini text is held in memory: no temporary file is needed.
  TIniText Ini;
  Ini.SetText(WideToUtf8(Options->ReadText()));
  ReadDllProjectSection(Ini, List);
}

}  // namespace ql
