// libFuzzer target: the ".tmm" map file and the stored pages of a map, read through the map's
// loader. A damaged file may only leave the map invalid and empty; a crash, a hang or a read past
// the bytes is a fault.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/exceptions.h"
#include "tm/tm_stem_map.h"

using namespace ql;

namespace {

// A memory whose header row agrees with the file's header, so that the file's records are read,
// and whose pages are the bytes after the header cut at the page size.
class TStore : public ITmMapStore {
 public:
  TTmMapHeaderRow Row;
  std::string Body;
  uint16_t PageSize = 64;
  bool FirstHeader(TTmMapHeaderRow& Out) override {
    Out = Row;
    return true;
  }
  int32_t InsertHeader(double, int32_t) override { return Row.Id; }
  int CountPages(int32_t) override { return Row.Pages; }
  void ReadPages(int32_t, const std::function<bool(std::string_view)>& Page) override {
    for (size_t Pos = 0; Pos < Body.size(); Pos += PageSize)
      if (!Page(std::string_view(Body).substr(Pos, PageSize))) break;
  }
  void ReplacePages(const TTmMapHeaderRow&, const std::vector<std::string>&) override {}
};

void Check(const TTmDynamicMap& Map) {
  if (Map.GetState() == msInvalid && (Map.Forward().Count() || Map.Reverse().Count())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  static const std::filesystem::path File =
      std::filesystem::temp_directory_path() / ("fuzz_tmm." + std::to_string(::getpid()) + ".tmm");
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  TStore Store;
  TTmMapFileHeader Header;
  if (ReadMapFileHeader(Bytes, Header) && Header.PageSize > 0) {
    Store.Row = {Header.HeaderId, Header.Changed, Header.PageCount};
    Store.PageSize = Header.PageSize;
  }
  if (Size >= TmMapHeaderSize) Store.Body = Bytes.substr(TmMapHeaderSize);
  auto Write = [&](const std::string& Text) {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(Text.data(), static_cast<std::streamsize>(Text.size()));
  };
  // The file as it is: its own records.
  Write(Bytes);
  TTmDynamicMap FromFile(&Store, Store.PageSize, File);
  FromFile.SetCompare([](int32_t A, int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); });
  FromFile.Load(0);
  Check(FromFile);
  // No file: the stored pages, then the file written from them read back.
  Write({});
  TTmDynamicMap FromPages(&Store, Store.PageSize, File);
  FromPages.Load(0);
  Check(FromPages);
  if (FromPages.GetState() == msValid) {
    TTmDynamicMap Again(&Store, Store.PageSize, File);
    Again.Load(0);
    if (Again.GetState() != msValid || Again.Forward().Count() != FromPages.Forward().Count()) __builtin_trap();
  }
  return 0;
}
