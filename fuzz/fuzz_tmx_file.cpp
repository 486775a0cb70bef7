// libFuzzer target: the TMX reader through the TMX import target, the first byte choosing the
// native language and whether the source variant is reported. Only XMLException and the readers'
// own exceptions may come out.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/exceptions.h"
#include "document/import_data.h"
#include "document/import_targets.h"
#include "document/languages.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 20)) return 0;
  static const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("fuzz_tmx." + std::to_string(::getpid()) + ".tmx");
  {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data) + 1, static_cast<std::streamsize>(Size - 1));
  }
  static TLanguage* German = [] {
    auto* L = new TLanguage();
    L->SetId("de");
    return L;
  }();
  TImportLanguages Map;
  Map.Add(German, 0);
  Map.SourceLanguage = (Data[0] & 1) ? "en" : "";
  TImportDatas Datas;
  TTmxImportTarget Target;
  Target.FileName = File.string();
  Target.Datas = &Datas;
  Target.Languages = &Map;
  Target.OnProgress = [&](TImportTarget&, bool& Cancel, int64_t, int64_t) { Cancel = (Data[0] & 6) == 6; };
  try {
    Target.GetAvailableData();
    Target.Import();
  } catch (const Exception&) {
  }
  return 0;
}
