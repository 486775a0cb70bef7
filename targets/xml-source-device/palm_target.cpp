#include "targets/xml-source-device/palm_target.h"

#include "core/format.h"
#include "core/xml_tag.h"
#include "document/options.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

// The options' tester, or a fresh one without options.
template <class T>
std::unique_ptr<T> CopyOfOptionsTester(T& (TPalmOptions::*Get)() const) {
  auto Copy = QlCreate<T>();
  if (const TOptions* Options = GlobalOptions()) Copy->Assign((Options->GetPalm().*Get)());
  return Copy;
}

// The tester's settings are written when they are not the defaults and differ from the options'.
template <class T>
bool TesterStored(const T& Tester, T& (TPalmOptions::*Get)() const) {
  if (Tester.IsDefault()) return false;
  const TOptions* Options = GlobalOptions();
  return !Options || !Tester.Equals((Options->GetPalm().*Get)());
}

void ReadTester(TPalmTester& Tester, const TQlXmlAttributes& A, WideStringView Program, WideStringView Close) {
  if (const TQlXmlAttribute* Path = A.Find(Program)) Tester.ProgramFile = WideToUtf8(Path->GetValue());
  Tester.Close = A.ReadBoolean(Close, Tester.Close);
}

}  // namespace

bool TPalmTarget::PrepareScan(int, int& StepCount) {
  StepCount = 100;
  return true;
}

TPalmPRCTarget::TPalmPRCTarget()
    : FEmulator(CopyOfOptionsTester<TPalmEmulator>(&TPalmOptions::GetEmulator)),
      FSimulator(CopyOfOptionsTester<TPalmSimulator>(&TPalmOptions::GetSimulator)) {}

TPalmPRCTarget::~TPalmPRCTarget() = default;

void TPalmPRCTarget::Assign(const TQlObject& Source) {
  TPalmTarget::Assign(Source);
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
  if (A.Find(u"overlayoptions")) OverlayOptions = static_cast<uint8_t>(A.ReadInteger(u"overlayoptions", 0) & 3);
  UseEmulator = A.ReadBoolean(u"useemulator", false);
  ReadTester(*FEmulator, A, u"emulator", u"emulatorclose");
  ReadTester(*FSimulator, A, u"simulator", u"simulatorclose");
  TPalmTarget::ReadFromTag(Tag);
}

TTargetFileData TPalmPRCTarget::GetFileData(int Index) const {
  return Index == 0 ? TTargetFileData{res::SPalmFiles, u"prc"} : TTargetFileData{res::SPalmOverlayFiles, u"oprc"};
}

void TPalmPRCTarget::Scan(int) { throw Exception(Format(res::SScanNotAvailable, {WideString(res::SPalmFile)})); }

}  // namespace ql
