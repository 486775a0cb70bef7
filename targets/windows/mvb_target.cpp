#include "targets/windows/mvb_target.h"

#include "core/xml_tag.h"
#include "document/mappings.h"
#include "targets/windows/vcl_ini.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

const TDeviceData DeviceTable[DeviceCount] = {
    {"", "Unknown", 0, ""},
    {"PalmOS", "Palm OS", 0, "DragonBall"},
    {"PocketPC", "Pocket PC", 1, "ARM"},
    {"NokiaSeries60", "Symbian, Series 60", 2, "ARMI"},
    {"NokiaSeries80", "Symbian, Series 80", 2, "ARMI"},
    {"UIQ208", "Symbian, UIQ", 2, "ARMI"},
};

int FindDevice(std::string_view Name) {
  for (int I = 1; I < DeviceCount; ++I)
    if (SameText(Name, DeviceTable[I].Name)) return I;
  return 0;
}


bool TMobileVbTarget::IsMobileVbProject(const AnsiString& FileName) {
  TIniText Ini;
  return Ini.LoadFromFile(FileName) && Ini.HasSection("AppForge Global");
}

void TMobileVbTarget::ReadProjectDevice(const AnsiString& FileName, AnsiString& ADevice, AnsiString& ACpu) {
  ADevice.clear();
  ACpu.clear();
  TIniText Ini;
  AnsiString Value;
  if (!Ini.LoadFromFile(FileName) || !Ini.Read("AppForge Global", "TargetDevice", Value)) return;
  const size_t Dash = Value.find('-');
  ADevice = Value.substr(0, Dash);
  if (Dash != AnsiString::npos) ACpu = Value.substr(Dash + 1);
}

void TMobileVbTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TMobileVbTarget*>(&Source)) {
    Device = Other->Device;
    Cpu = Other->Cpu;
    ScanImages = Other->ScanImages;
  }
}

void TMobileVbTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"device", Utf8ToWide(Device), true, {});
  Attributes.WriteString(u"cpu", Utf8ToWide(Cpu), true, Utf8ToWide(DeviceTable[FindDevice(Device)].DefaultCpu));
  Attributes.WriteBoolean(u"scanimages", ScanImages, true, true);
}

void TMobileVbTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TProjectTarget::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Device = WideToUtf8(A.ReadString(u"device"));
  Cpu = WideToUtf8(A.ReadString(u"cpu", Utf8ToWide(DeviceTable[FindDevice(Device)].DefaultCpu)));
  ScanImages = A.ReadBoolean(u"scanimages", true);
}

bool TMobileVbTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TMobileVbTarget*>(&Other);
  return Target && Target->Device == Device && Target->Cpu == Cpu && Target->ScanImages == ScanImages;
}

TTargetFileData TMobileVbTarget::GetFileData(int) const { return {res::SVisualBasicProjectFiles, u"vbp"}; }

bool TMobileVbTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  return true;
}

void TMobileVbTarget::Scan(int) {}

void TMobileVbTarget::InitDefaults() {
  TProjectTarget::InitDefaults();
  if (!FileName.empty() && StoredFileExists(FileName)) ReadProjectDevice(FileName, Device, Cpu);
}

}  // namespace ql
