// The text routines that take a row's decorations (hotkey marker, trailing colon or dots, outer
// white space) off before a text is looked up or machine-translated, and put them back afterwards.
// The import's matching by native text and the machine translators share them.
#pragma once

#include "core/ql_string.h"

namespace ql {

WideString PrepareTextForMachineTranslation(WideStringView Text, bool Trim);
WideString RestoreMachineTranslatedText(WideStringView Source, WideStringView Translation);

}  // namespace ql
