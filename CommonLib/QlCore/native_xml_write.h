// The writer's encoding of text into UTF-8 with its escapes, inline for the callers that write
// whole elements from their shapes (not part of the document's interface).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "CommonLib/QlCore/native_xml.h"
#include "core/text_primitives.h"

namespace ql {

namespace xmldoc_detail {

// The entity of a character the writer escapes, padded to eight bytes so that it is copied
// whole (the room reserved has two bytes to spare), and its length.
struct TEntity {
  char Text[8];
  size_t Size;
};
// Every ASCII character as the writer puts it in escaped text. NUL is written as "&null;", which
// the reader of the new format turns back; every other control character stays as it is (the
// file then holds what XML 1.0 refuses, and the converter says so).
struct TAsciiForms {
  TEntity Of[128];
  constexpr TAsciiForms() : Of() {
    for (unsigned C = 0; C < 128; ++C) Of[C] = TEntity{{static_cast<char>(C)}, 1};
    Set('&', "&amp;");
    Set('<', "&lt;");
    Set('>', "&gt;");
    Set('\'', "&apos;");
    Set('"', "&quot;");
    Set(0, "&null;");
  }
  constexpr void Set(unsigned C, const char* Entity) {
    size_t N = 0;
    for (; Entity[N]; ++N) Of[C].Text[N] = Entity[N];
    Of[C].Size = N;
  }
};
inline constexpr TAsciiForms kAsciiForms;

inline char* PutReplacement(char* Out) {  // U+FFFD for a surrogate without its other half
  *Out++ = '\xEF';
  *Out++ = '\xBF';
  *Out++ = '\xBD';
  return Out;
}

inline char* PutPair(char* Out, WideChar High, WideChar Low) {
  const uint32_t Code = 0x10000 + ((uint32_t(High) - 0xD800) << 10) + (uint32_t(Low) - 0xDC00);
  *Out++ = static_cast<char>(0xF0 | (Code >> 18));
  *Out++ = static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
  *Out++ = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
  *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
  return Out;
}

// Units from P to End as UTF-8 (escaped with Escape) at Out, which has room for six bytes a
// unit and ten more; a high surrogate at the end is left in PendingHigh. Returns the end of the
// bytes. Control becomes true (or gets XmlFoundControl) when a unit XML 1.0 cannot hold is met
// (as FindXmlControl finds them): every such unit leaves the printable runs, so telling it costs
// nothing there. Flags of XmlFound also get XmlFoundLone for a surrogate without its other half:
// one variable for both, which the loop keeps in a register. Inlined: it runs once per value,
// and most values are short.
template <bool Escape, class TFound = bool>
[[gnu::always_inline]] inline char* EncodeUtf8(const WideChar* P, const WideChar* const End, char* Out, WideChar& PendingHigh,
                                              TFound& Control) {
  constexpr bool Lone = !std::is_same_v<TFound, bool>;
  static_assert(XmlFoundControl == 1, "a control is told as true is");
  const WideChar* const Begin = P;
  while (P < End) {
    // The plain units from P, a window of up to sixteen a step; the first unit that is not
    // plain follows.
    const TNarrowStep Step =
        Escape ? NarrowPrintableXmlUnits(Begin, P, End, Out) : NarrowPlainXmlUnits<false>(Begin, P, End, Out);
    P += Step.Plain;
    Out += Step.Plain;
    if (!Step.Stopped) continue;
    // A unit that is not plain, and the units after it that are not ASCII.
    do {
      if (*P >= 0x800 && End - P >= 8) {  // a run of three-byte units, eight a step
        if (const size_t N = EncodeThreeByteXmlUnits(P, Out)) {
          P += N;
          Out += 3 * N;
          continue;
        }
      }
      const WideChar C = *P++;
      if (C < 0x80) {  // escaped, or TAB, LF or CR as they are
        Control |= C < 0x20 && !kXmlPlainAscii.Plain[C];
        const TEntity& Entity = kAsciiForms.Of[C];
        std::memcpy(Out, Entity.Text, sizeof Entity.Text);
        Out += Entity.Size;
      } else if (C < 0x800) {
        *Out++ = static_cast<char>(0xC0 | (C >> 6));
        *Out++ = static_cast<char>(0x80 | (C & 0x3F));
      } else if (C < 0xD800 || C > 0xDFFF) {
        Control |= C >= 0xFFFE;
        *Out++ = static_cast<char>(0xE0 | (C >> 12));
        *Out++ = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        *Out++ = static_cast<char>(0x80 | (C & 0x3F));
      } else if (IsLowSurrogate(C)) {
        if constexpr (Lone) Control |= XmlFoundLone;
        Out = PutReplacement(Out);
      } else if (P == End) {
        PendingHigh = C;  // its low half may begin the next text
      } else if (IsLowSurrogate(*P)) {
        Out = PutPair(Out, C, *P++);
      } else {
        if constexpr (Lone) Control |= XmlFoundLone;
        Out = PutReplacement(Out);
      }
    } while (P < End && *P >= 0x80);
  }
  return Out;
}

}  // namespace xmldoc_detail

// Inlined where rows are written: a row has several short values.
[[gnu::always_inline]] inline char* TXmlElementWriter::PutValueAt(char* Out, WideStringView Value, bool& Control) {
  WideChar Pending = 0;
  Out = xmldoc_detail::EncodeUtf8<true>(Value.data(), Value.data() + Value.size(), Out, Pending, Control);
  return Pending ? xmldoc_detail::PutReplacement(Out) : Out;  // markup follows: no low half
}
[[gnu::always_inline]] inline char* TXmlElementWriter::PutValueAt(char* Out, WideStringView Value, uint8_t& Found) {
  WideChar Pending = 0;
  Out = xmldoc_detail::EncodeUtf8<true>(Value.data(), Value.data() + Value.size(), Out, Pending, Found);
  if (!Pending) return Out;
  Found |= XmlFoundLone;
  return xmldoc_detail::PutReplacement(Out);
}

}  // namespace ql
