// MobileVB projects: a Visual Basic project file (".vbp") whose "AppForge Global" section names
// the device the application is built for.
#pragma once

#include <string_view>

#include "document/project_targets.h"

namespace ql {

struct TDeviceData {
  const char* Name;
  const char* Description;
  int Kind;  // 0 Palm OS, 1 Pocket PC, 2 Symbian
  const char* DefaultCpu;
};
inline constexpr int DeviceCount = 6;
extern const TDeviceData DeviceTable[DeviceCount];
// The row of a device name, compared without regard to case; an unknown name is row 0.
int FindDevice(std::string_view Name);

class TMobileVbTarget : public TProjectTarget {
  QL_CLASS(TMobileVbTarget, TProjectTarget)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "MobileVb"; }
  bool IsCompatible(const TNode& Other) const override;
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "MobileVB project file"; }
  bool PrepareScan(int Mode, int& StepCount) override;
  void StartScanTask() override;
  // The strings file and every form stream of the project's folder; while building, their
  // localized copies, then the compiler and the linker.
  void Scan(int Mode) override;
  // Palm OS only: the localized project of the current language as ".prc".
  AnsiString GetRunFileName() const override;
  bool CanRun() const override;
  // The Palm emulator or simulator, as the Palm options have them.
  void Run() override;
  // Not loose; a project of another device kind is refused.
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Loose) const override;
  // The target's file has been set: device and cpu come from the project file.
  void InitDefaults() override;

  // The file exists and has the section "AppForge Global".
  static bool IsMobileVbProject(const AnsiString& FileName);
  // "TargetDevice" of that section split at its first "-"; both empty without the file.
  static void ReadProjectDevice(const AnsiString& FileName, AnsiString& Device, AnsiString& Cpu);

  AnsiString Device = "PalmOS";
  AnsiString Cpu = "DragonBall";
  bool ScanImages = true;
};

}  // namespace ql
