// The Palm target: one Palm OS application (".prc"), localized as copies or as overlay databases.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "document/file_targets.h"
#include "document/platform_options.h"

namespace ql {

class TPRC;
struct TPRCResource;

// A file target with Palm fonts; not registered by itself.
class TPalmTarget : public TFileTarget {
  QL_ABSTRACT_CLASS(TPalmTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "Palm"; }
  int GetFileDataCount() const override { return 1; }
  bool PrepareScan(int Mode, int& StepCount) override;
};

class TPalmPRCTarget : public TPalmTarget {
  QL_CLASS(TPalmPRCTarget, TPalmTarget)

 public:
  static constexpr uint8_t poStrippedBase = 1;   // also write the stripped base version
  static constexpr uint8_t poAllCountries = 2;   // overlays for every country of the language

  TPalmPRCTarget();
  ~TPalmPRCTarget() override;
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetKindName() const override { return "Palm file"; }
  AnsiString GetXliffDataType() const override { return "folder"; }
  int GetFileDataCount() const override { return 2; }
  TTargetFileData GetFileData(int Index) const override;
  // Building overlays for all countries adds a step per country.
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  // Building overlays: the caption of all country overlays, or none and the log line of the one
  // overlay; else the file target's caption.
  WideString GetScanCaption() const override;
  // No emulator or simulator is started.
  void OpenOriginal() override {}
  void Run() override {}
  TOutputItems GetOutputItems() const override { return FOutputItems; }
  void SetOutputItems(TOutputItems Value) override;
  AnsiString GetOutputFileName() const override;
  // The overlay file of the current language for Country ("" for its own or default country).
  AnsiString GetOverlayFileName(const std::string& Country) const;

  TPalmEmulator& GetEmulator() const { return *FEmulator; }
  TPalmSimulator& GetSimulator() const { return *FSimulator; }

  bool UseEmulator = false;
  uint8_t OverlayOptions = 0;

 private:
  bool ScanPrcResource(TPRCResource& Unit);
  void ProcessPrcUnit(TPRC& Prc, TPRCResource& Unit);
  // The countries of the current language that get an overlay.
  std::vector<std::string> OverlayCountries() const;
  // Every country the culture table knows for the current language.
  std::vector<std::string> AllCountries() const;
  bool BuildingOverlays() const;

  TOutputItems FOutputItems{oiLocalizedFile};
  std::unique_ptr<TPalmEmulator> FEmulator;
  std::unique_ptr<TPalmSimulator> FSimulator;
};

}  // namespace ql
