// libFuzzer target: the .NET form reader on untrusted files. The first byte picks the language of
// the form's source (none, C#, Visual Basic, J#, Delphi; bit 3: a ".Designer" source); the bytes up
// to the first NUL are "Form1.resx", the rest that source. The resource is scanned as the program
// scans it, every row translated, and built without compiling. Only the system's exceptions may
// leave.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "fuzz_support.h"
#include "targets/dotnet-java-data/net_resources.h"
#include "targets/dotnet-java-data/net_targets.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_net_form_reader");
  if (Size == 0 || Size > (1u << 18)) return 0;
  GlobalTask()->ClearLog();
  const uint8_t Mode = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const size_t Nul = Bytes.find('\0');
  const fs::path Case = Folder / "case";
  std::error_code Ec;
  fs::remove_all(Case, Ec);
  fs::create_directories(Case);
  const std::string Resx = Bytes.substr(0, Nul);
  fuzz::WriteBytes(Case / "Form1.resx", reinterpret_cast<const uint8_t*>(Resx.data()), Resx.size());
  if (const int Language = Mode % 5; Language != 0 && Nul != std::string::npos) {
    const std::string Source = Bytes.substr(Nul + 1);
    const std::string Name = std::string((Mode & 8) ? "Form1.Designer" : "Form1") + DesignerSourceExtension(Language);
    fuzz::WriteBytes(Case / Name, reinterpret_cast<const uint8_t*>(Source.data()), Source.size());
  }

  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Case / "project.qpr").string());
  Document->AddLanguageById("de");
  auto* Target = fuzz::AddTarget<TNetResourceTarget>(*Document, Case / "Form1.resx");
  Target->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource);
  try {
    ScanAll(*Document);
    fuzz::TranslateTree(*Target, 0, u"\u00e9\u65e5 7");
    BuildDocument(*Document, Target, -1);
  } catch (const Exception&) {
  }
  return 0;
}
