/*
 * Rewrites a text unit by unit for display, passing ordinary characters through and handing
 * control characters and unpaired file-name byte units to the escape writer.
 */
#include "Utils/qpr2q7p/escaped_text.h"

#include <cstdio>

#include "core/file_name_bytes.h"
#include "core/str_utils.h"

namespace ql {

void AppendCharacterEscape(WideString& Shown, char16_t C) {
  char Escape[8];
  // A unit 0xDCE9 gives "\xE9"; even four hex digits and the terminator fit the buffer.
  std::snprintf(Escape, sizeof Escape, "\\x%02X", unsigned(IsEscapedNameByte(C) ? C - 0xDC00 : C));
  for (const char* P = Escape; *P; ++P) Shown += char16_t(*P);
}

// A backslash in Text is copied unchanged, so the result cannot be reliably unescaped.
WideString EscapeControlCharacters(WideStringView Text) {
  WideString Shown;
  Shown.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    // The second half of a pair is a character's, not a byte's.
    if (IsControlCharacter(C) || (IsEscapedNameByte(C) && (I == 0 || !IsHighSurrogate(Text[I - 1]))))
      AppendCharacterEscape(Shown, C);
    else
      Shown += C;
  }
  return Shown;
}

}  // namespace ql
