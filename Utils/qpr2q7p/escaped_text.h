// Control characters, and the bytes of a file name that are not UTF-8, written as escapes ("\x1B")
// wherever a line shows a name or a text: the conversion's messages and the console and window
// that show them.
#pragma once

#include "core/ql_string.h"

namespace ql {

// C0 and C1 control characters, DEL among them.
inline bool IsControlCharacter(char16_t C) { return C < 0x20 || (C >= 0x7F && C <= 0x9F); }
// "\x" and two hex digits: a control character's code, or the byte a file name's unit stands for.
void AppendCharacterEscape(WideString& Shown, char16_t C);
// Every control character escaped ("\x0A", "\x09", "\x1B"): a name shown in one field of a line.
WideString EscapeControlCharacters(WideStringView Text);

}  // namespace ql
