// libFuzzer target: the ".mmp" reader of the Symbian target on untrusted text, with an SDK known
// to the options so that system include folders are looked up too. What it gathers holds one
// preprocessed name per resource file and only folders that exist.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "document/options.h"
#include "document/symbian_options.h"
#include "fuzz_support.h"
#include "targets/xml-source-device/symbian_target.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_symbian_mmp");
  if (Size > (1u << 18)) return 0;
  static const bool SdkReady = [&] {
    for (const char* Sub : {"sdk/epoc32/include", "group", "data", "inc"}) fs::create_directories(Folder / Sub);
    auto Sdk = QlCreate<TSymbianSdk>();
    Sdk->Name = "S60";
    Sdk->Version = 1;
    Sdk->IncludeDir = (Folder / "sdk" / "epoc32" / "include").string();
    GlobalOptions()->GetSymbian().GetSdks().Add(std::move(Sdk));
    return true;
  }();
  (void)SdkReady;
  const fs::path Mmp = Folder / "group" / "demo.mmp";
  fuzz::WriteBytes(Mmp, Data, Size);
  auto Target = QlCreate<TSymbianTarget>();
  Target->SdkName = "s60";
  Target->FileName = Mmp.string();
  try {
    Target->ReadProjectFile();
  } catch (const Exception&) {
    return 0;
  }
  if (Target->ResourceFiles.size() != Target->PreprocessedFiles.size()) __builtin_trap();
  std::error_code Ec;
  for (const auto& [Dir, System] : Target->IncludeDirs)
    if (!fs::exists(Dir, Ec)) __builtin_trap();
  (void)Target->GetApplicationName();
  return 0;
}
