// libFuzzer target: the scanners of the file kinds a project names, on arbitrary file bytes: ini
// files, key files, properties and list bundles, JBuilder project files and jar archives
// (extracted through libzip behind the entry-path guard). The first byte picks the kind; the
// scan runs as the program runs it, after the program's own start-up.
#include <cstdint>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "fuzz_support.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/java_archive.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/jbuilder_target.h"
#include "targets/dotnet-java-data/key_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_target_scan");
  if (Size == 0 || Size > (1u << 20)) return 0;
  const uint8_t Mode = Data[0];
  ++Data;
  --Size;
  const fs::path Case = Folder / "case";
  std::error_code Ec;
  fs::remove_all(Case, Ec);
  fs::create_directories(Case);

  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Case / "project.qpr").string());
  Document->AddLanguageById("fi");
  try {
    switch (Mode % 7) {
      case 0: fuzz::WriteBytes(Case / "app.ini", Data, Size); fuzz::AddTarget<TIniTarget>(*Document, Case / "app.ini"); break;
      case 1: fuzz::WriteBytes(Case / "strings.txt", Data, Size); fuzz::AddTarget<TKeyTarget>(*Document, Case / "strings.txt"); break;
      case 2:
        fuzz::WriteBytes(Case / "Messages.properties", Data, Size);
        fuzz::AddTarget<TJavaResourceTarget>(*Document, Case / "Messages.properties");
        break;
      case 3:
        fuzz::WriteBytes(Case / "Messages.java", Data, Size);
        fuzz::AddTarget<TJavaResourceTarget>(*Document, Case / "Messages.java");
        break;
      case 4: {
        // A project file beside one bundle it may name.
        static const char Bundle[] = "title=Example\n";
        fuzz::WriteBytes(Case / "src/Messages.properties", reinterpret_cast<const uint8_t*>(Bundle), sizeof Bundle - 1);
        fuzz::WriteBytes(Case / "project.jpx", Data, Size);
        fuzz::AddTarget<TJBuilderTarget>(*Document, Case / "project.jpx");
        break;
      }
      case 5: fuzz::WriteBytes(Case / "project.jpr", Data, Size); fuzz::AddTarget<TJBuilderTarget>(*Document, Case / "project.jpr"); break;
      default: {
        fuzz::WriteBytes(Case / "app.jar", Data, Size);
        TJavaBinaryTarget* Jar = fuzz::AddTarget<TJavaBinaryTarget>(*Document, Case / "app.jar");
        if (Mode & 8) Jar->SetKind(jkMe);
        break;
      }
    }
    ScanAll(*Document);
  } catch (const Exception&) {
  }
  // Nothing the scan extracted may land outside the case folder.
  for (const auto& Entry : fs::directory_iterator(Folder, Ec))
    if (Entry.path().filename() != "case" && Entry.path().filename() != "debug.log") __builtin_trap();
  return 0;
}
