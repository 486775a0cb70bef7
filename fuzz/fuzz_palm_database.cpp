// libFuzzer target: Palm resource databases. Arbitrary bytes are a ".prc"; a reading pass, then
// a localizing pass whose owner lengthens every text, and the overlay and stripped-base writers.
// Only the system's exceptions may leave.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "targets/xml-source-device/palm_overlay.h"
#include "targets/xml-source-device/palm_prc.h"

using namespace ql;

namespace {

void Pass(const std::string& Db, bool Localize) {
  TPRC Prc(1252, 1252);
  Prc.OnResourceItem = [Localize](TPRC&, TPRCResource& U, bool) {
    if (Localize && U.Kind != u"Tbmp" && U.Kind != u"tAIB") U.Text += u"xyz";
    return true;
  };
  Prc.StartBlocks();
  for (const TPalmResName& R : PalmResNames) Prc.ProcessResourceType(R.Code, Db, Localize);
  std::string Out;
  Prc.FinishBlocks(Db, Localize ? &Out : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 18)) return 0;
  const std::string Db(reinterpret_cast<const char*>(Data), Size);
  try {
    Pass(Db, false);
    Pass(Db, true);
    std::string Overlay;
    BuildPalmOverlay(Db, nullptr, 0, "enUS", Overlay);
    BuildStrippedBase(Db);
  } catch (const Exception&) {
  }
  return 0;
}
