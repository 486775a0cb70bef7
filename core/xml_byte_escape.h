// The escaping of TQlXmlByteWriter's texts, for the writer and for a caller of many texts that
// takes it inline.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ql_string.h"
#include "core/text_primitives.h"

namespace ql::xml_bytes {

// The bytes an ASCII unit that is not printable (IsPrintableXmlUnit) becomes, padded to eight so
// that it is copied whole, in element text and in an attribute value: the five specials in the
// forms a new file writes (apostrophe and quote stand for themselves in text), TAB, LF and CR as
// they are in text and as references in values, the other controls as they are.
struct TUnitForm {
  char Text[8];
  size_t Size;
};
struct TAsciiForms {
  TUnitForm Of[2][128];
  constexpr TAsciiForms() : Of() {
    for (int Where = 0; Where < 2; ++Where)
      for (unsigned C = 0; C < 128; ++C) Of[Where][C] = TUnitForm{{static_cast<char>(C)}, 1};
    for (int Where = 0; Where < 2; ++Where) {
      Set(Where, '&', "&amp;");
      Set(Where, '<', "&lt;");
      Set(Where, '>', "&gt;");
    }
    Set(1, '\'', "&apos;");
    Set(1, '"', "&quot;");
    Set(1, '\t', "&#9;");
    Set(1, '\n', "&#10;");
    Set(1, '\r', "&#13;");
  }
  constexpr void Set(int Where, unsigned C, const char* Form) {
    size_t N = 0;
    for (; Form[N]; ++N) Of[Where][C].Text[N] = Form[N];
    Of[Where][C].Size = N;
  }
};
inline constexpr TAsciiForms kAsciiForms;

// Units from P to End escaped and in UTF-8 at Out, which has TextRoom of their number. A
// surrogate without its other half goes out as three bytes, as the text file writes it. With
// StopAtCodes, nullptr at the first control character or "#". Suspect, when given, is set at a
// unit that may be unwritable (every such unit takes the unit-by-unit path below).
template <bool InAttribute, bool StopAtCodes>
[[gnu::always_inline]] inline char* EncodeEscaped(const WideChar* P, const WideChar* const End, char* Out,
                                                  bool* Suspect) {
  const WideChar* const Begin = P;
  while (P < End) {
    // Sixteen units a step; the last fewer than sixteen in windows that may reach behind P.
    TNarrowStep Step = NarrowPrintableXmlBlocks<StopAtCodes>(P, End, Out);
    P += Step.Plain;
    Out += Step.Plain;
    if (!Step.Stopped) {
      if (P == End) break;
#if defined(__SSE2__)
      if (Step.Plain >= 16) {
        // Fewer than sixteen left after whole blocks: the sixteen units that end the text, those
        // behind P taken as printable just now (their bytes are written again, the same).
        const size_t Left = static_cast<size_t>(End - P), Skip = 16 - Left;
        __m128i Bytes;
        const unsigned Not = (StopAtCodes ? text_sse2::NotPrintableUncoded(text_sse2::Load8(End - 16), text_sse2::Load8(End - 8), Bytes)
                                          : text_sse2::NotPrintable(text_sse2::Load8(End - 16), text_sse2::Load8(End - 8), Bytes)) >>
                             Skip;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out - Skip), Bytes);
        if (!Not) {
          Out += Left;
          break;
        }
        const size_t Plain = static_cast<size_t>(std::countr_zero(Not));
        P += Plain;
        Out += Plain;
      } else
#endif
      {
        Step = StopAtCodes ? NarrowPrintableUncodedXmlUnits(Begin, P, End, Out) : NarrowPrintableXmlUnits(Begin, P, End, Out);
        P += Step.Plain;
        Out += Step.Plain;
        if (!Step.Stopped) continue;
      }
    }
    // A unit that is not printable, and the units after it that are not ASCII.
    do {
      if (TakeThreeByteXmlRun(P, End, Out)) continue;  // a run of three-byte units
      const WideChar C = *P++;
      if (Suspect && (C < 0x20 ? C != u'\t' && C != u'\n' && C != u'\r' : C >= 0xD800 && (C < 0xE000 || C >= 0xFFFE)))
        *Suspect = true;
      if (StopAtCodes && (C < 0x20 || C == u'#')) return nullptr;
      if (C < 0x80) {
        const TUnitForm& Form = kAsciiForms.Of[InAttribute][C];
        std::memcpy(Out, Form.Text, sizeof Form.Text);
        Out += Form.Size;
      } else if (C == 0xA0) {
        std::memcpy(Out, "&#160;", 6);
        Out += 6;
      } else if (C < 0x800) {
        *Out++ = static_cast<char>(0xC0 | (C >> 6));
        *Out++ = static_cast<char>(0x80 | (C & 0x3F));
      } else if (IsHighSurrogate(C) && P < End && IsLowSurrogate(*P)) {
        const uint32_t Code = 0x10000 + ((uint32_t(C) - 0xD800) << 10) + (uint32_t(*P++) - 0xDC00);
        *Out++ = static_cast<char>(0xF0 | (Code >> 18));
        *Out++ = static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        *Out++ = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
      } else {
        *Out++ = static_cast<char>(0xE0 | (C >> 12));
        *Out++ = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        *Out++ = static_cast<char>(0x80 | (C & 0x3F));
      }
    } while (P < End && *P >= 0x80);
  }
  return Out;
}

}  // namespace ql::xml_bytes
