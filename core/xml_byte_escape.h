// The escaping of TQlXmlByteWriter's texts, for the writer and for a caller of many texts that
// takes it inline.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/latin1_units.h"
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

// The "#" code a text field's value holds for C, a control character or "#", in place of it at
// Out (Out and P moved past): NUL "#0", "#" "##", LF "#L" and CR "#C", or with NewLineCode "#N"
// for LF, CR, or either followed by the other; U+0010 to U+001F "#1" and their last hexadecimal
// digit. TAB and the other controls stand as they are, as element text writes them (those others
// setting Suspect, when given).
template <typename Unit>
[[gnu::always_inline]] inline void PutHashCode(unsigned C, const Unit*& P, const Unit* End, bool NewLineCode, char*& Out,
                                               bool* Suspect) {
  char* const To = Out;
  To[0] = '#';
  switch (C) {
    case 0: To[1] = '0'; Out += 2; return;
    case '#': To[1] = '#'; Out += 2; return;
    case '\t': To[0] = '\t'; Out += 1; return;
    case '\n':
    case '\r':
      if (NewLineCode) {
        To[1] = 'N';
        if (P < End && static_cast<unsigned>(*P) == (C == '\n' ? '\r' : '\n')) ++P;
      } else {
        To[1] = C == '\n' ? 'L' : 'C';
      }
      Out += 2;
      return;
    default: break;
  }
  if (C >= 0x10) {
    To[1] = '1';
    To[2] = "0123456789ABCDEF"[C & 0xF];
    Out += 3;
    return;
  }
  To[0] = static_cast<char>(C);
  Out += 1;
  if (Suspect) *Suspect = true;
}

// Units from P to End escaped and in UTF-8 at Out, which has TextRoom of their number. A
// surrogate without its other half goes out as three bytes, as the text file writes it. With
// StopAtCodes, nullptr at the first control character or "#"; with HashCoded too, each of those
// in its "#" code instead (PutHashCode), as a text field's value writes its text. Suspect, when
// given, is set at a unit that may be unwritable (every such unit takes the unit-by-unit path
// below).
template <bool InAttribute, bool StopAtCodes, bool HashCoded = false>
[[gnu::always_inline]] inline char* EncodeEscaped(const WideChar* P, const WideChar* const End, char* Out,
                                                  bool* Suspect, bool NewLineCode = false) {
  static_assert(StopAtCodes || !HashCoded, "the codes are found where the plain steps stop");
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
      if constexpr (HashCoded) {
        if (C < 0x20 || C == u'#') {
          PutHashCode(C, P, End, NewLineCode, Out, Suspect);
          continue;
        }
      } else {
        (void)NewLineCode;
      }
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

namespace detail {

// One unit below 0x100 that the plain scan stopped at, escaped as EncodeEscaped<false, true>
// escapes it: false for a code (a control character or "#").
[[gnu::always_inline]] inline bool PutUncodedByte(unsigned char C, char*& Out, bool* Suspect) {
  if (C >= 0x80) {
    if (C == 0xA0) {
      std::memcpy(Out, "&#160;", 6);
      Out += 6;
    } else {
      Out[0] = static_cast<char>(0xC0 | (C >> 6));
      Out[1] = static_cast<char>(0x80 | (C & 0x3F));
      Out += 2;
    }
    return true;
  }
  if (C < 0x20 || C == '#') {
    if (Suspect && C < 0x20 && C != '\t' && C != '\n' && C != '\r') *Suspect = true;
    return false;
  }
  const TUnitForm& Form = kAsciiForms.Of[0][C];
  std::memcpy(Out, Form.Text, sizeof Form.Text);
  Out += Form.Size;
  return true;
}

// The bytes from P that go out as they stand, copied to Out (room for sixteen more), both moved
// past them: true at a byte that does not, false at End. Begin is where the text starts.
[[gnu::always_inline]] inline bool CopyPlainBytes(const char* Begin, const char*& P, const char* End, char*& Out) {
#if defined(__SSE2__)
  const char* const Run = P;
  for (; End - P >= 16; P += 16, Out += 16) {
    const __m128i X = latin1_detail::Load(P);
    latin1_detail::Store(Out, X);
    if (const unsigned Not = latin1_detail::NotPrintableUncoded(X)) {
      const size_t Plain = static_cast<size_t>(std::countr_zero(Not));
      P += Plain;
      Out += Plain;
      return true;
    }
  }
  if (P == End) return false;
  if (End - Begin >= 16) {
    // Fewer than sixteen left: the sixteen bytes that end the text, those behind P skipped.
    const size_t Left = static_cast<size_t>(End - P), Skip = 16 - Left;
    const __m128i X = latin1_detail::Load(End - 16);
    if (static_cast<size_t>(P - Run) >= Skip) {
      // The bytes behind P went out as they stand just now: written again, the same.
      latin1_detail::Store(Out - Skip, X);
    } else {
      alignas(16) char Spill[32];
      latin1_detail::Store(Spill, X);
      latin1_detail::Store(Spill + 16, X);
      latin1_detail::Store(Out, latin1_detail::Load(Spill + Skip));
    }
    const unsigned Not = latin1_detail::NotPrintableUncoded(X) >> Skip;
    const size_t Plain = Not ? static_cast<size_t>(std::countr_zero(Not)) : Left;
    P += Plain;
    Out += Plain;
    return Not != 0;
  }
#else
  (void)Begin;
#endif
  while (P < End && IsPrintableUncodedXmlUnit(static_cast<unsigned char>(*P))) *Out++ = *P++;
  return P < End;
}

}  // namespace detail

// Units below 0x100 held one byte each (a text's one-byte form), from P to End, escaped and in
// UTF-8 at Out as EncodeEscaped<false, true> writes the same units as UTF-16, without widening
// them: nullptr at the first control character or "#". Out has TextRoom of their number. Reads
// nothing outside [P, End).
[[gnu::always_inline]] inline char* EncodeUncodedBytes(const char* P, const char* const End, char* Out,
                                                       bool* Suspect) {
  const char* const Begin = P;
  while (detail::CopyPlainBytes(Begin, P, End, Out)) {
    // A byte that is not printable, and the bytes after it that are not ASCII.
    do {
      if (!detail::PutUncodedByte(static_cast<unsigned char>(*P++), Out, Suspect)) return nullptr;
    } while (P < End && static_cast<unsigned char>(*P) >= 0x80);
  }
  return Out;
}

// EncodeUncodedBytes with each control character or "#" in its "#" code (PutHashCode), as a text
// field's value writes its text: never nullptr. Out has TextRoom of twice their number.
[[gnu::always_inline]] inline char* EncodeHashCodedBytes(const char* P, const char* const End, char* Out,
                                                         bool NewLineCode, bool* Suspect) {
  const char* const Begin = P;
  while (detail::CopyPlainBytes(Begin, P, End, Out)) {
    do {
      const auto C = static_cast<unsigned char>(*P++);
      if (C < 0x20 || C == '#') PutHashCode(C, P, End, NewLineCode, Out, Suspect);
      else detail::PutUncodedByte(C, Out, Suspect);
    } while (P < End && static_cast<unsigned char>(*P) >= 0x80);
  }
  return Out;
}

}  // namespace ql::xml_bytes
