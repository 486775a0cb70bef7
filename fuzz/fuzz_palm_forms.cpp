// libFuzzer target: Palm applications with their forms and alerts from untrusted bytes, through
// the whole target: a scan that lays out every form, every row translated longer, and a build
// (the first byte's low bits pick the overlay options) whose localized database is scanned again.
// Only the system's exceptions may leave.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "fuzz_support.h"
#include "targets/xml-source-device/palm_target.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_palm_forms");
  if (Size == 0 || Size > (1u << 18)) return 0;
  GlobalTask()->ClearLog();
  const uint8_t Mode = Data[0];
  const fs::path Case = Folder / "case";
  std::error_code Ec;
  fs::remove_all(Case, Ec);
  fs::create_directories(Case);
  fuzz::WriteBytes(Case / "app.prc", Data + 1, Size - 1);

  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Case / "project.qpr").string());
  Document->AddLanguageById("de_DE");
  auto* Target = fuzz::AddTarget<TPalmPRCTarget>(*Document, Case / "app.prc");
  Target->OverlayOptions = Mode & 3;
  try {
    ScanAll(*Document);
    fuzz::TranslateTree(*Target, 0, u"\u00e9\u00df longer");
    BuildDocument(*Document, Target, -1);
  } catch (const Exception&) {
    return 0;
  }
  // Each database the build wrote is scanned as an application of its own.
  for (const auto& Entry : fs::recursive_directory_iterator(Case, Ec)) {
    if (Entry.path().extension() != ".prc" || Entry.path().filename() == "app.prc") continue;
    auto Again = QlCreate<TDocument>();
    Again->SetFileName((Case / "again.qpr").string());
    Again->AddLanguageById("fr");
    fuzz::AddTarget<TPalmPRCTarget>(*Again, Entry.path());
    try {
      ScanAll(*Again);
    } catch (const Exception&) {
    }
  }
  return 0;
}
