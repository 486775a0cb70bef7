/*
 * Turns the resources of a Palm database into a tree of type folders and resource nodes, and
 * builds localized output from that tree. Scan drives the work: it gives one TPRC two callbacks,
 * ScanPrcResource, which finds or makes the node of a resource, and ProcessPrcUnit, which looks
 * the node up again and lets it handle the unit. A build has two phases. First the unlocalized
 * files are written, either a copy of the database or overlays for one or more countries, and then
 * each file is read back, localized in memory and replaced. OverlayOptions and the current
 * language decide which overlays there are and how they are named.
 */
#include "targets/xml-source-device/palm_target.h"

#include <filesystem>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_overlay.h"
#include "targets/xml-source-device/palm_prc.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

// The options' tester, or a fresh one without options.
template <class T>
std::unique_ptr<T> CopyOfOptionsTester(T& (TPalmOptions::*Get)() const) {
  auto Copy = QlCreate<T>();
  // The target keeps its own tester object and takes over the options' settings, so editing the
  // target's tester leaves the options as they are.
  if (const TOptions* Options = GlobalOptions()) Copy->Assign((Options->GetPalm().*Get)());
  return Copy;
}

// The tester's settings are written when they are not the defaults and differ from the options'.
template <class T>
bool TesterStored(const T& Tester, T& (TPalmOptions::*Get)() const) {
  if (Tester.IsDefault()) return false;
  const TOptions* Options = GlobalOptions();
  // Without options there is nothing to compare with, so settings that are not the defaults are
  // stored.
  return !Options || !Tester.Equals((Options->GetPalm().*Get)());
}

// An absent attribute leaves the field as it stands. On a newly constructed target that is the
// options' value, which is why TesterStored can leave out settings that equal the options'.
void ReadTester(TPalmTester& Tester, const TQlXmlAttributes& A, WideStringView Program, WideStringView Close) {
  if (const TQlXmlAttribute* Path = A.Find(Program)) Tester.ProgramFile = WideToUtf8(Path->GetValue());
  Tester.Close = A.ReadBoolean(Close, Tester.Close);
}

}  // namespace

bool TPalmTarget::PrepareScan(int, int& StepCount) {
  // This is the base amount; TPalmPRCTarget::PrepareScan calls this first and then adds to it, so
  // the order of the two matters.
  StepCount = 100;
  return true;
}

TPalmPRCTarget::TPalmPRCTarget()
    : FEmulator(CopyOfOptionsTester<TPalmEmulator>(&TPalmOptions::GetEmulator)),
      FSimulator(CopyOfOptionsTester<TPalmSimulator>(&TPalmOptions::GetSimulator)) {}

TPalmPRCTarget::~TPalmPRCTarget() = default;

void TPalmPRCTarget::Assign(const TQlObject& Source) {
  TPalmTarget::Assign(Source);
  // A source of another class gives just what the base class can copy. The testers are copied by
  // content, so the two targets do not share them.
  if (const auto* Other = dynamic_cast<const TPalmPRCTarget*>(&Source)) {
    UseEmulator = Other->UseEmulator;
    OverlayOptions = Other->OverlayOptions;
    FEmulator->Assign(*Other->FEmulator);
    FSimulator->Assign(*Other->FSimulator);
  }
}

void TPalmPRCTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TPalmTarget::WriteAttributes(Attributes);
  Attributes.WriteInteger(u"overlayoptions", OverlayOptions, true, 0);
  Attributes.WriteBoolean(u"useemulator", UseEmulator, true, false);
  // One test covers both attributes of a tester: when the settings match the options, neither the
  // program nor the close flag is written.
  if (TesterStored(*FEmulator, &TPalmOptions::GetEmulator)) {
    Attributes.WriteString(u"emulator", Utf8ToWide(FEmulator->ProgramFile), false, {});
    Attributes.WriteBoolean(u"emulatorclose", FEmulator->Close, true, true);
  }
  if (TesterStored(*FSimulator, &TPalmOptions::GetSimulator)) {
    Attributes.WriteString(u"simulator", Utf8ToWide(FSimulator->ProgramFile), false, {});
    Attributes.WriteBoolean(u"simulatorclose", FSimulator->Close, true, true);
  }
}

void TPalmPRCTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  // The mask keeps the bits of poStrippedBase (1) and poAllCountries (2), so a stored 7 is read as
  // 3 and a stored 4 as 0. Without the attribute the current value stays, whereas UseEmulator
  // falls back to false.
  if (A.Find(u"overlayoptions")) OverlayOptions = static_cast<uint8_t>(A.ReadInteger(u"overlayoptions", 0) & 3);
  UseEmulator = A.ReadBoolean(u"useemulator", false);
  ReadTester(*FEmulator, A, u"emulator", u"emulatorclose");
  ReadTester(*FSimulator, A, u"simulator", u"simulatorclose");
  TPalmTarget::ReadFromTag(Tag);
}

TTargetFileData TPalmPRCTarget::GetFileData(int Index) const {
  // Index 0 is the application itself; any other index gives the overlay type.
  return Index == 0 ? TTargetFileData{res::SPalmFiles, u"prc"} : TTargetFileData{res::SPalmOverlayFiles, u"oprc"};
}

namespace {

// Ties a four-character resource type to the folder that collects it and to the class of the nodes
// inside. Scanning and processing both go through this row, so they agree on where a resource
// lives.
struct TPalmKind {
  const char* Type;
  const TQlClass& FolderClass;
  const char16_t* FolderName;
  const TQlClass& NodeClass;
};

// Returns null for a type without a row. The comparison is exact, including case, and callers take
// null to mean that the resource gets no node.
const TPalmKind* FindPalmKind(const WideString& Type) {
  // The table is static, so the returned pointer stays valid after the call.
  static const TPalmKind Kinds[] = {
      {"Talt", TPalmAlertFolder::StaticClass(), u"Alerts", TPalmAlertNode::StaticClass()},
      {"tFRM", TPalmFormFolder::StaticClass(), u"Forms", TPalmFormNode::StaticClass()},
      {"tAIB", TPalmAppIconBitmapFolder::StaticClass(), u"AppIconBitmaps", TPalmAppIconBitmapNode::StaticClass()},
      {"Tbmp", TPalmIconBitmapFolder::StaticClass(), u"Bitmaps", TPalmIconBitmapNode::StaticClass()},
      {"tAIN", TPalmIconNameFolder::StaticClass(), u"IconNames", TPalmIconNameNode::StaticClass()},
      {"taic", TPalmAppDefCatFolder::StaticClass(), u"AppDefaultCategoryString", TPalmAppDefCatNode::StaticClass()},
      {"tAIS", TPalmAppInfoStringsFolder::StaticClass(), u"AppInfoStrings", TPalmAppInfoStringsNode::StaticClass()},
      {"MBAR", TPalmMenuFolder::StaticClass(), u"Menus", TPalmMenuNode::StaticClass()},
      {"tSTR", TPalmStringFolder::StaticClass(), u"Strings", TPalmStringNode::StaticClass()},
      {"tSTL", TPalmStringListFolder::StaticClass(), u"StringLists", TPalmStringListNode::StaticClass()},
      {"tver", TPalmVersionFolder::StaticClass(), u"Versions", TPalmVersionNode::StaticClass()},
  };
  for (const TPalmKind& K : Kinds)
    if (Type == AsciiToWide(K.Type)) return &K;
  return nullptr;
}

std::string ReadAll(const std::filesystem::path& FileName) {
  TMemoryStream S;
  S.LoadFromFile(FileName);
  // The bytes are returned by value because the stream ends with this function.
  return S.DataString();
}

// One pass over the twelve types; with Output the database is rewritten there.
void RunPass(TPRC& Prc, const std::string& Database, bool Localize, std::string* Output) {
  // StartBlocks has to come before the first type and FinishBlocks after the last one. Output is
  // handed over just at the end, so a pass with a null Output rewrites nothing.
  Prc.StartBlocks();
  for (const TPalmResName& R : PalmResNames) Prc.ProcessResourceType(R.Code, Database, Localize);
  Prc.FinishBlocks(Database, Output);
}

}  // namespace

void TPalmPRCTarget::SetOutputItems(TOutputItems Value) {
  // Setting the same items again does not report a change.
  if (Value == FOutputItems) return;
  FOutputItems = Value;
  Changed();
}

bool TPalmPRCTarget::ScanPrcResource(TPRCResource& Unit) {
  TTask* Task = ScanTaskOf(*this);
  if (Task) Task->WriteFmt(res::SPalmScanResource, {Unit.ResType, Unit.ResName});
  // A type without a row is still logged, but adds nothing to the tree. Otherwise the folder is
  // found or made first and the resource's node below it, so scanning the same database again
  // reuses the nodes.
  if (const TPalmKind* Kind = FindPalmKind(Unit.ResType)) {
    TNode* Folder = FindOrCreateNode(Kind->FolderName, &Kind->FolderClass);
    Folder->FindOrCreateNode(Unit.ResName, &Kind->NodeClass);
  }
  if (Task) Task->WriteOK();
  return true;
}

// Creates nothing, unlike ScanPrcResource: if the type, its folder or the node is not found, the
// unit is left as it is.
void TPalmPRCTarget::ProcessPrcUnit(TPRC& Prc, TPRCResource& Unit) {
  const TPalmKind* Kind = FindPalmKind(Unit.ResType);
  if (!Kind) return;
  // Looked up in the type's own folder: a search of the whole tree by class would take an
  // application icon (a bitmap node's subclass) for a bitmap of the same id.
  TNode* Folder = FindNode(Kind->FolderName, &Kind->FolderClass, false);
  TNode* Node = Folder ? Folder->FindNode(Unit.ResName, &Kind->NodeClass, false) : nullptr;
  if (auto* Palm = dynamic_cast<TPalmNode*>(Node)) Palm->ProcessUnit(Prc, Unit);
}

// Builds the name from the output name, the language and the country. Output "out/App.prc" with
// language "de" and country "AT" gives "out/App_deAT.oprc"; without a language it is
// "out/App.oprc".
AnsiString TPalmPRCTarget::GetOverlayFileName(const std::string& Country) const {
  const TDocument* Document = GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  // The base class is named explicitly because this class's own GetOutputFileName calls back into
  // this method when overlays are the output, which would recurse without end.
  std::filesystem::path Name(TFileTarget::GetOutputFileName());
  Name.replace_extension();
  AnsiString Result = Name.string();
  if (Language && !Language->GetLanguage().empty()) {
    std::string C = Country;
    // The country comes from the argument first, then from the language, and last from the default
    // for its language and script.
    if (C.empty()) C = Language->GetCountry();
    if (C.empty()) C = GetDefaultCountry(Language->GetLanguage(), Language->GetScript());
    Result += "_" + Language->GetLanguage() + C;
  }
  return Result + ".oprc";
}

AnsiString TPalmPRCTarget::GetOutputFileName() const {
  const TDocument* Document = GetDocument();
  // With overlays for all countries there is no single file, so the name carries "XX" where the
  // country goes, as in "App_deXX.oprc". Scan asks GetOverlayFileName for the name of each country
  // instead.
  if (Document && Document->GetOutputItem() == oiResourceFile)
    return GetOverlayFileName((OverlayOptions & poAllCountries) ? "XX" : "");
  return TFileTarget::GetOutputFileName();
}

std::vector<std::string> TPalmPRCTarget::AllCountries() const {
  const TLanguage* Language = GetCurrentLanguage();
  std::vector<std::string> Countries;
  if (!Language) return Countries;
  // Language and script must both match. Rows without a country and rows with a variant are passed
  // over, and the countries keep the order of the table.
  for (const TQlLocaleData& Row : LocaleTable())
    if (Row.Language == Language->GetLanguage() && Row.Script == Language->GetScript() && *Row.Country &&
        !*Row.Variant)
      Countries.push_back(Row.Country);
  return Countries;
}

std::vector<std::string> TPalmPRCTarget::OverlayCountries() const {
  const TLanguage* Language = GetCurrentLanguage();
  // One empty country, not an empty list: Scan then still goes round once and writes a single
  // overlay without a language suffix.
  if (!Language) return {""};
  // A country set on the language wins over poAllCountries, so German for Austria gives just "AT"
  // even with that option on.
  if (!Language->GetCountry().empty()) return {Language->GetCountry()};
  if (!(OverlayOptions & poAllCountries)) return {GetDefaultCountry(Language->GetLanguage(), Language->GetScript())};
  return AllCountries();
}

bool TPalmPRCTarget::BuildingOverlays() const {
  const TDocument* Document = GetDocument();
  return Document && Document->GetProcessMode() == pmBuild && Document->GetOutputItem() == oiResourceFile;
}

bool TPalmPRCTarget::PrepareScan(int Mode, int& StepCount) {
  TPalmTarget::PrepareScan(Mode, StepCount);
  // BuildingOverlays has already checked that there is a document, so it can be used directly
  // below. With 40 nodes and 3 countries the count becomes 100 + 41 * 3 = 223; the extra one per
  // country matches the step Scan makes after writing an overlay.
  if (Mode == pmBuild && BuildingOverlays() && (OverlayOptions & poAllCountries))
    StepCount += (GetDocument()->GetNodeCount() + 1) * static_cast<int>(AllCountries().size());
  return true;
}

WideString TPalmPRCTarget::GetScanCaption() const {
  if (!BuildingOverlays()) return TPalmTarget::GetScanCaption();
  const TLanguage* Language = GetCurrentLanguage();
  const WideString LanguageName = Language ? Language->LocalizedName : WideString();
  if (OverlayOptions & poAllCountries)
    return Format(res::SPalmBuildingAllOverlays, {LanguageName, Utf8ToWide(FileName)});
  // This getter writes to the log, so calling it twice for the same overlay writes the line twice.
  if (TTask* Task = ScanTaskOf(*this))
    Task->WriteLnFmt(res::SPalmBuildingOverlay, {Utf8ToWide(GetOutputFileName()), LanguageName, Utf8ToWide(FileName)});
  return {};
}

// The mode argument is ignored; the document's process mode decides between scanning and building.
// Without a document this is a plain scan.
void TPalmPRCTarget::Scan(int) {
  TDocument* Document = GetDocument();
  TTask* Task = ScanTaskOf(*this);
  const bool Building = Document && Document->GetProcessMode() == pmBuild;
  const TQlNamedCodePage NativeCp = GetNativeBytes();
  // The second code page is that of the current language; without one the native code page serves
  // for both.
  TPRC Prc(NativeCp, Document && Document->GetCurrentLanguage() ? GetCurrentBytes() : NativeCp);
  Prc.Task = Task;
  // The callbacks hold this target and the reader is local, so they do not outlive the call.
  Prc.OnResource = [this](TPRC&, TPRCResource& Unit) { return ScanPrcResource(Unit); };
  Prc.OnResourceItem = [this](TPRC& Sender, TPRCResource& Unit, bool) {
    ProcessPrcUnit(Sender, Unit);
    return true;
  };
  const std::filesystem::path Original = ToSystemPath(FileName);
  const std::string Bytes = ReadAll(Original);
  // Resources come in the database's order, their names (the ids) not in name order ("1000"
  // before "10000" before "1001"): each folder's nodes are sorted in once, after the pass.
  const TChildOrderScope ChildOrder(*this);
  // A scan makes one pass over the database without localizing and writes no file.
  if (!Building) {
    RunPass(Prc, Bytes, false, nullptr);
    return;
  }
  const TLanguage* Language = Document->GetCurrentLanguage();
  const WideString LanguageName = Language ? Language->GetEnglishName() : WideString();
  // Collects the files that the loop at the end localizes.
  std::vector<AnsiString> Outputs;
  if (Document->GetOutputItem() == oiResourceFile) {
    for (const std::string& Country : OverlayCountries()) {
      const AnsiString File = GetOverlayFileName(Country);
      // The row supplies the Palm locale numbers. If the table has none for this language and
      // country, the locale is 0 and the suffix is empty.
      const TQlLocaleData* Row =
          Language ? FindLocaleData(Language->GetLanguage(), Country, Language->GetVariant(), Language->GetScript())
                   : nullptr;
      // The country takes the upper 16 bits and the language the lower 16: country 7 with language
      // 2 gives 0x00070002.
      const uint32_t Locale = Row ? (uint32_t(Row->PalmCountry) << 16) | Row->PalmLanguage : 0;
      const std::string Suffix = Row ? std::string(Row->Language) + Row->Country : std::string();
      if (Task)
        Task->WriteFmt(res::SPalmGeneratingOverlay,
                       {Utf8ToWide(File), LanguageName, Utf8ToWide(FileName)});
      CreateFolderPath(ToSystemPath(File).parent_path().string());
      // The overlay is made from the original database here and localized later, when it is read
      // back.
      WritePalmOverlay(Original, ToSystemPath(File), Locale, Suffix);
      if (Task) {
        Task->WriteOK();
        // Steps just where several countries may be written for one language, the case PrepareScan
        // adds steps for.
        if ((OverlayOptions & poAllCountries) && Language && Language->GetCountry().empty()) Task->Step();
      }
      Outputs.push_back(File);
    }
    // The stripped base does not depend on the language, so it is written with the first selected
    // language, or when none is selected, and not again for the later ones. It is not added to
    // Outputs, so it stays unlocalized.
    if ((OverlayOptions & poStrippedBase) && Document->GetSelectedLanguageIndex() <= 0) {
      const AnsiString Base = GetLocalizedFile().GetLocalizedFileName(FileName, nullptr, false);
      if (Task)
        Task->WriteFmt(res::SPalmCreatingStrippedBase,
                       {Utf8ToWide(Base), Utf8ToWide(FileName)});
      CreateFolderPath(ToSystemPath(Base).parent_path().string());
      WriteStrippedBase(Original, ToSystemPath(Base));
      if (Task) Task->WriteOK();
    }
  } else {
    const AnsiString Output = GetOutputFileName();
    CreateFolderPath(ToSystemPath(Output).parent_path().string());
    // The copy starts out byte for byte equal to the original; the loop below localizes it in
    // place.
    WriteFileReplacing(ToSystemPath(Output), Bytes);
    Outputs.push_back(Output);
  }
  const bool Overlays = Document->GetOutputItem() == oiResourceFile;
  for (const AnsiString& File : Outputs) {
    const std::filesystem::path Path = ToSystemPath(File);
    if (!std::filesystem::exists(Path)) continue;  // an overlay that was not written
    if (Overlays && Task)
      Task->WriteLnFmt(res::SPalmBuildingOverlay, {Utf8ToWide(File), LanguageName, Utf8ToWide(FileName)});
    const std::string Current = ReadAll(Path);
    std::string Localized;
    // The same reader serves all outputs, and RunPass starts its blocks afresh for each. The
    // result goes to a separate string, since the pass still reads from Current.
    RunPass(Prc, Current, true, &Localized);
    WriteFileReplacing(Path, Localized);
  }
}

}  // namespace ql
