// libFuzzer target: the dictionary file reader through the dictionary import, with a language map
// of three columns. Only the reader's own exceptions may come out; a crash, a hang or an
// allocation beyond what the file can hold is a fault.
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
      std::filesystem::temp_directory_path() / ("fuzz_qld." + std::to_string(::getpid()) + ".qld");
  {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  static TLanguage* Languages[3] = {new TLanguage(), new TLanguage(), new TLanguage()};
  static const bool Ready = [] {
    Languages[0]->SetId("de_DE");
    Languages[1]->SetId("ru_RU");
    Languages[2]->SetId("en_US");
    return true;
  }();
  (void)Ready;
  TImportLanguages Map;
  for (int I = 0; I < 3; ++I) Map.Add(Languages[I], I);
  TImportDatas Datas;
  TQldImportTarget Target;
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
