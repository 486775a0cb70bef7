/*
 * Holds one settings object, built on first use; a reset assigns defaults in place, so references
 * already handed out stay valid.
 */
#include "forms/graph_settings.h"

namespace ql {

namespace {
TGraphSettings& Settings() {
  static TGraphSettings Instance;
  return Instance;
}
}  // namespace

TGraphSettings& GraphSettings() { return Settings(); }

void ResetGraphSettings() { Settings() = TGraphSettings(); }

}  // namespace ql
