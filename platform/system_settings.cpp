/*
 * Keeps one shared settings object; a reset assigns the defaults in place.
 */
#include "platform/system_settings.h"

namespace ql {

namespace {
TSystemSettings GSettings;
}

TSystemSettings& SystemSettings() { return GSettings; }
void ResetSystemSettings() { GSettings = TSystemSettings(); }

}  // namespace ql
