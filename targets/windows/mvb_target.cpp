#include "targets/windows/mvb_target.h"

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/text_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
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

namespace {

AnsiString Trimmed(std::string_view S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return AnsiString(S.substr(B, E - B));
}

// Walks the ini file's section Section: true when it exists; Value gets the value of Key in it.
bool ReadIniValue(const AnsiString& FileName, std::string_view Section, std::string_view Key, AnsiString* Value) {
  if (!StoredFileExists(FileName)) return false;
  bool Found = false, Inside = false;
  try {
    TQlTextFile File(ToSystemPath(FileName));
    while (!File.Eof()) {
      const AnsiString Line = Trimmed(WideToUtf8(File.ReadLine()));
      if (!Line.empty() && Line.front() == '[') {
        const size_t Close = Line.find(']');
        Inside = Close != AnsiString::npos && SameText(Trimmed(std::string_view(Line).substr(1, Close - 1)), Section);
        Found = Found || Inside;
        continue;
      }
      if (!Inside || !Value) continue;
      const size_t Eq = Line.find('=');
      if (Eq != AnsiString::npos && SameText(Trimmed(std::string_view(Line).substr(0, Eq)), Key)) {
        *Value = Trimmed(std::string_view(Line).substr(Eq + 1));
        return true;
      }
    }
  } catch (const Exception&) {
    return false;  // an unreadable project is no MobileVB project
  }
  return Found;
}

}  // namespace

bool TMobileVbTarget::IsMobileVbProject(const AnsiString& FileName) {
  return ReadIniValue(FileName, "AppForge Global", "", nullptr);
}

void TMobileVbTarget::ReadProjectDevice(const AnsiString& FileName, AnsiString& ADevice, AnsiString& ACpu) {
  ADevice.clear();
  ACpu.clear();
  AnsiString Value;
  if (!ReadIniValue(FileName, "AppForge Global", "TargetDevice", &Value)) return;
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
