// libFuzzer target: the translation repository reader (languages, then every string) through its
// import target. Only XMLException and the reader's own exceptions may come out.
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
  if (Size > (1u << 20)) return 0;
  static const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("fuzz_btr." + std::to_string(::getpid()) + ".xml");
  {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  static TLanguage* German = [] {
    auto* L = new TLanguage();
    L->SetId("de_DE");
    return L;
  }();
  TImportLanguages Map;
  Map.Add(German, 0);
  Map.Add(German, -1);
  TImportDatas Datas;
  TBorlandTrImportTarget Target;
  Target.FileName = File.string();
  Target.Datas = &Datas;
  Target.Languages = &Map;
  try {
    std::vector<AnsiString> Found;
    Target.FindNativeLanguages(Found);
    Target.FindLanguages(Found);
    Target.Import();
  } catch (const Exception&) {
  }
  return 0;
}
