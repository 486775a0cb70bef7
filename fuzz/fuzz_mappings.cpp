// libFuzzer target: mapping files (component, property and keyword lists) on arbitrary bytes,
// after the program's own start-up so that component classes resolve. What loads is saved and
// must load again to an equal list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "document/mappings.h"
#include "fuzz_support.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TMapList> NewList(uint8_t Kind) {
  switch (Kind % 3) {
    case 0: return std::make_unique<TMapComponents>();
    case 1: return std::make_unique<TMapProperties>();
    default: return std::make_unique<TMapKeywords>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_mappings");
  if (Size == 0 || Size > (1u << 20)) return 0;
  const uint8_t Kind = Data[0];
  const fs::path Input = Folder / "input.xml";
  const fs::path Saved = Folder / "saved.xml";
  fuzz::WriteBytes(Input, Data + 1, Size - 1);
  std::unique_ptr<TMapList> List = NewList(Kind);
  try {
    List->LoadFromFile(Input);
  } catch (const Exception&) {
    return 0;
  }
  try {
    List->SaveToFile(Saved);
  } catch (const Exception&) {
    return 0;
  }
  std::unique_ptr<TMapList> Again = NewList(Kind);
  try {
    Again->LoadFromFile(Saved);
  } catch (const Exception& E) {
    std::fprintf(stderr, "a saved mapping file does not load again: %s\n%s\n", E.what(), fuzz::ReadBytes(Saved).c_str());
    std::abort();
  }
  if (!Again->Equals(*List)) {
    std::fprintf(stderr, "a saved mapping file loads to another list\n%s\n", fuzz::ReadBytes(Saved).c_str());
    std::abort();
  }
  return 0;
}
