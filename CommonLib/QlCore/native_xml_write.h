// The writer's encoding of text into UTF-8 with its escapes, inline for the callers that write
// whole elements from their shapes (not part of the document's interface).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <type_traits>

#include "CommonLib/QlCore/native_xml.h"
#include "core/latin1_units.h"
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

// A unit that is not plain at P, and the units after it that are not ASCII, as UTF-8 at Out (see
// EncodeUtf8 for Control and PendingHigh).
template <class TFound>
[[gnu::always_inline]] inline void EncodeNotPlain(const WideChar*& P, const WideChar* const End, char*& Out,
                                                  WideChar& PendingHigh, TFound& Control) {
  constexpr bool Lone = !std::is_same_v<TFound, bool>;
  do {
    if (TakeThreeByteXmlRun(P, End, Out)) continue;  // a run of three-byte units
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

// The units of a text from P to End, after its first unit Begin, with the windowed steps (see
// EncodeUtf8).
template <bool Escape, class TFound>
[[gnu::always_inline]] inline char* EncodeUtf8From(const WideChar* const Begin, const WideChar* P, const WideChar* const End,
                                                   char* Out, WideChar& PendingHigh, TFound& Control) {
  while (P < End) {
    // The plain units from P, a window of up to sixteen a step; the first unit that is not
    // plain follows.
    const TNarrowStep Step =
        Escape ? NarrowPrintableXmlUnits(Begin, P, End, Out) : NarrowPlainXmlUnits<false>(Begin, P, End, Out);
    P += Step.Plain;
    Out += Step.Plain;
    if (!Step.Stopped) continue;
    EncodeNotPlain(P, End, Out, PendingHigh, Control);
  }
  return Out;
}

// The stops of a block of sixteen units at P (Not marks them) written with the plain units
// between them, and P and Out moved past the block; at a unit of three bytes or a surrogate, that
// unit and the units after it that are not ASCII are taken instead, and P is left after them.
// Out holds the bytes of the block's units already; PutFrom(From, Out) puts those of its units
// from From on at Out again after a stop (From below 16, or with UpTo16 up to 16).
template <bool UpTo16, class TFound, class FPutFrom>
[[gnu::always_inline]] inline void EncodeBlockStops(const WideChar*& P, const WideChar* const End, char*& Out, unsigned Not,
                                                    WideChar& PendingHigh, TFound& Control, FPutFrom PutFrom) {
  unsigned Done = 0;  // units of the block written; Out is where the next one goes
  for (; Not; Not &= Not - 1) {
    const unsigned K = static_cast<unsigned>(std::countr_zero(Not));
    const WideChar C = P[K];
    if (C >= 0x800) break;
    Out += K - Done;
    if (C < 0x80) {  // escaped, or a control as it is
      Control |= C < 0x20;
      const TEntity& Entity = kAsciiForms.Of[C];
      std::memcpy(Out, Entity.Text, sizeof Entity.Text);
      Out += Entity.Size;
    } else {
      Out[0] = static_cast<char>(0xC0 | (C >> 6));
      Out[1] = static_cast<char>(0x80 | (C & 0x3F));
      Out += 2;
    }
    Done = K + 1;
    if (UpTo16 || Done < 16) PutFrom(Done, Out);  // the units after it, moved up
  }
  if (Not) {  // a unit of three bytes or a surrogate: taken with the units after it
    const unsigned K = static_cast<unsigned>(std::countr_zero(Not));
    Out += K - Done;
    P += K;
    EncodeNotPlain(P, End, Out, PendingHigh, Control);
    return;
  }
  Out += 16 - Done;
  P += 16;
}

// A long text escaped: sixteen units a block while sixteen are left, each block read once with
// the specials and two-byte units in it written in place (long texts have one every few units),
// then the rest as a short text is taken. While sixteen more follow the block, the bytes after a
// stop are those units packed again (fewer steps than moving the block's bytes up; the room
// holds them, as every unit takes a byte at least). Out of line: few values are long.
template <class TFound>
[[gnu::noinline]] inline char* EncodeLongEscaped(const WideChar* const Begin, const WideChar* const End, char* Out,
                                                 WideChar& PendingHigh, TFound& Found) {
  TFound Control = Found;  // in a register through the loop
  const WideChar* P = Begin;
  // Compared with P alone (the text has LongEscapedUnits at least, so this is inside it).
  const WideChar* const LastOfTwo = End - 32;
  while (P <= LastOfTwo) {
    const unsigned Not = PutPlainXmlBlock(P, Out);
    if (!Not) {
      P += 16;
      Out += 16;
      continue;
    }
    EncodeBlockStops<true>(P, End, Out, Not, PendingHigh, Control,
                           [&P](unsigned From, char* To) { PutXmlUnitBytes(P + From, To); });
  }
  while (End - P >= 16) {
    TXmlByteBlock Block;
    const unsigned Not = ReadPlainXmlBlock(P, Block);
    PutXmlBlockBytes(Block, 0, Out);
    EncodeBlockStops<false>(P, End, Out, Not, PendingHigh, Control,
                            [&Block](unsigned From, char* To) { PutXmlBlockBytes(Block, From, To); });
  }
  Out = EncodeUtf8From<true>(Begin, P, End, Out, PendingHigh, Control);
  Found = Control;
  return Out;
}

// Texts at least this long take the steps of sixteen units.
inline constexpr std::ptrdiff_t LongEscapedUnits = 48;
static_assert(LongEscapedUnits >= 32, "EncodeLongEscaped's loop bound lies inside the text");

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
  static_assert(XmlFoundControl == 1, "a control is told as true is");
  if constexpr (Escape)
    if (End - P >= LongEscapedUnits) return EncodeLongEscaped(P, End, Out, PendingHigh, Control);
  return EncodeUtf8From<Escape>(P, P, End, Out, PendingHigh, Control);
}

// ---- Texts held in one byte a unit (Latin-1) ----
// Every byte as the writer puts its unit in escaped text (ASCII as kAsciiForms has it, 0x80 to
// 0xFF in UTF-8's two bytes): its bytes padded to eight, so that they are copied whole, the bytes
// they take beyond the byte's own place, and whether XML 1.0 cannot hold the unit. Tables of
// their own: each is read with the byte as its index, no more.
struct TLatin1Forms {
  uint64_t Text[256];
  int64_t Extra[256];
  uint8_t Control[256];
  constexpr TLatin1Forms() : Text(), Extra(), Control() {
    for (unsigned C = 0; C < 256; ++C) {
      const TEntity Form = C < 128 ? kAsciiForms.Of[C]
                                   : TEntity{{static_cast<char>(0xC0 | (C >> 6)), static_cast<char>(0x80 | (C & 0x3F))}, 2};
      for (unsigned I = 0; I < 8; ++I) Text[C] |= uint64_t(static_cast<unsigned char>(Form.Text[I])) << (8 * I);
      Extra[C] = static_cast<int64_t>(Form.Size) - 1;
      Control[C] = C < 0x20 && !kXmlPlainAscii.Plain[C];
    }
  }
};
inline constexpr TLatin1Forms kLatin1Forms;
static_assert(std::endian::native == std::endian::little, "the forms' bytes are kept in little-endian words");

// Whether a byte's unit leaves a run taken as it stands: a control but TAB, LF and CR, one of the
// five specials, or 0x80 and above (as IsPlainXmlUnit<true> tells of its unit).
[[gnu::always_inline]] constexpr bool IsLatin1Stop(unsigned char C) { return C >= 0x80 || !kXmlPlainAscii.Plain[C]; }

// The stops of a block of Count bytes at P (Not marks them, one at least; Out holds the block's
// bytes already) written with the bytes between them; returns the end of the block's bytes.
// PutFrom(From, To) puts the block's bytes from From on at To again after a stop (From below
// Count, or with UpToCount up to Count).
template <bool UpToCount, class TFound, class FPutFrom>
[[gnu::always_inline]] inline char* PutLatin1Stops(const unsigned char* P, unsigned Count, unsigned Not, char* Out,
                                                   TFound& Control, FPutFrom PutFrom) {
  char* Gap = Out;  // byte K of the block goes to Gap + K
  do {
    const std::size_t K = static_cast<std::size_t>(std::countr_zero(Not));
    const unsigned char C = P[K];
    std::memcpy(Gap + K, &kLatin1Forms.Text[C], 8);
    Control |= kLatin1Forms.Control[C];
    Gap += kLatin1Forms.Extra[C];
    if (UpToCount || K + 1 < Count) PutFrom(static_cast<unsigned>(K + 1), Gap + K + 1);
    Not &= Not - 1;
  } while (Not);
  return Gap + Count;
}

#if defined(__SSE2__)
// Of sixteen bytes, a mask of those that stop a run taken as it stands: a control but TAB, LF and
// CR, one of the five specials, 0x80 and above (a negative signed byte), and '#' too, which costs
// a compare less ('"', '#', '&' and '\'' are 0x27 with bits 0 and 2 set, '<' and '>' 0x3E with
// bit 1 set; a stop that stands for itself is written as it is).
[[gnu::always_inline]] inline unsigned Latin1Stops(__m128i Bytes) {
  const __m128i Kept = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x04)), _mm_set1_epi8('\r')),
                                    _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\n')));
  const __m128i Specials = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x05)), _mm_set1_epi8(0x27)),
                                        _mm_cmpeq_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E)));
  const __m128i Low = _mm_cmpgt_epi8(_mm_set1_epi8(0x20), Bytes);  // no special is kept
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(Kept, _mm_or_si128(Low, Specials))));
}

// The stops (Not) of a block of Count bytes (Bytes, written at Out already), the last of a text:
// the bytes after a stop are put again from a copy on the stack, readable past the text's end.
template <class TFound>
[[gnu::always_inline]] inline char* PutLatin1LastStops(__m128i Bytes, unsigned Count, unsigned Not, char* Out,
                                                       TFound& Control) {
  alignas(16) unsigned char Copy[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(Copy), Bytes);
  _mm_store_si128(reinterpret_cast<__m128i*>(Copy + 16), _mm_setzero_si128());
  return PutLatin1Stops<false>(Copy, Count, Not, Out, Control, [&Copy](unsigned From, char* To) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To), _mm_loadu_si128(reinterpret_cast<const __m128i*>(Copy + From)));
  });
}

// The Count bytes (1 to 16) of Bytes, the rest of a text, written at Out as their units are
// escaped.
template <class TFound>
[[gnu::always_inline]] inline char* PutLatin1Last(__m128i Bytes, unsigned Count, char* Out, TFound& Control) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Bytes);
  const unsigned Not = Latin1Stops(Bytes) & ((2u << (Count - 1)) - 1);
  return Not ? PutLatin1LastStops(Bytes, Count, Not, Out, Control) : Out + Count;
}
#endif

#if defined(__SSE2__)
// The bytes of a text from P to End (fewer than 32), N of them in all: its first and last sixteen
// (overlapping), or a short text whole in one block from overlapping reads within it.
template <class TFound>
[[gnu::always_inline]] inline char* EncodeLatin1End(const unsigned char* P, const unsigned char* const End, std::size_t N,
                                                    char* Out, TFound& Control) {
  if (N >= 16) {
    // Sixteen to 31 bytes: the first sixteen and the last, read once each, their stops in one
    // mask over them all.
    const auto Count = static_cast<unsigned>(End - P);
    const __m128i First = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i Last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(End - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), First);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Count - 16), Last);
    const unsigned Not = Latin1Stops(First) | Latin1Stops(Last) << (Count - 16);
    if (!Not) return Out + Count;
    // After a stop the bytes that follow are put again from a copy, the second sixteen only
    // when more than sixteen follow (the room holds what one more byte a unit does).
    alignas(16) unsigned char Copy[48];
    _mm_store_si128(reinterpret_cast<__m128i*>(Copy + 16), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(Copy + 32), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(Copy), First);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Copy + Count - 16), Last);
    return PutLatin1Stops<false>(Copy, Count, Not, Out, Control, [&Copy, Count](unsigned From, char* To) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(To), _mm_loadu_si128(reinterpret_cast<const __m128i*>(Copy + From)));
      if (Count - From > 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(Copy + From + 16)));
    });
  }
  if (N == 0) return Out;
  uint64_t Low = 0, High = 0;
  if (N >= 8) {
    uint64_t Last;
    std::memcpy(&Low, P, 8);
    std::memcpy(&Last, End - 8, 8);
    High = N > 8 ? Last >> (8 * (16 - N)) : 0;
  } else if (N >= 4) {
    uint32_t First, Last;
    std::memcpy(&First, P, 4);
    std::memcpy(&Last, End - 4, 4);
    Low = First | (uint64_t(Last) >> (8 * (8 - N))) << 32;
  } else {
    Low = P[0] | uint64_t(P[N / 2]) << (8 * (N / 2)) | uint64_t(P[N - 1]) << (8 * (N - 1));
  }
  return PutLatin1Last(_mm_set_epi64x(static_cast<long long>(High), static_cast<long long>(Low)),
                       static_cast<unsigned>(N), Out, Control);
}

// A text of 32 bytes or more from P (see EncodeLatin1Escaped), or what the blocks of a wider
// step left of one (32 bytes at least; N is the whole text's): while a whole block follows, the
// bytes after a stop are read again from the text.
template <class TFound>
[[gnu::always_inline]] inline char* EncodeLatin1Blocks(const unsigned char* P, const unsigned char* const End,
                                                       std::size_t N, char* Out, TFound& Control) {
  for (const unsigned char* const LastOfTwo = End - 32; P <= LastOfTwo;) {  // inside the text: N is 32 or more
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Bytes);
    if (const unsigned Not = Latin1Stops(Bytes))
      Out = PutLatin1Stops<true>(P, 16, Not, Out, Control, [P](unsigned From, char* To) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(To), _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + From)));
      });
    else
      Out += 16;
    P += 16;
  }
  return EncodeLatin1End(P, End, N, Out, Control);
}

// The reference for texts of 32 bytes or more: sixteen bytes a step, as every x86-64 processor
// takes them. Out of line: few values are long.
template <class TFound>
[[gnu::noinline]] inline char* EncodeLatin1Long(const char* Text, std::size_t N, char* Out, TFound& Found) {
  TFound Control = Found;  // in a register through the loop
  const auto* P = reinterpret_cast<const unsigned char*>(Text);
  Out = EncodeLatin1Blocks(P, P + N, N, Out, Control);
  Found = Control;
  return Out;
}

// The same with 32 bytes a step where the processor has AVX2 (writes the same bytes; chosen once
// by Latin1LongWriter).
char* EncodeLatin1LongAvx2(const char* Text, std::size_t N, char* Out, uint8_t& Found);
bool ProcessorHasAvx2();

using FLatin1Long = char* (*)(const char* Text, std::size_t N, char* Out, uint8_t& Found);
// The writer of long one-byte texts this processor takes best: asked of it once, at the first
// long text.
char* ChooseLatin1Long(const char* Text, std::size_t N, char* Out, uint8_t& Found);
inline std::atomic<FLatin1Long> Latin1LongWriter{ChooseLatin1Long};
#endif

// The N bytes at Text, a text held in one byte a unit, escaped as EncodeUtf8<true> escapes its
// units (a byte is its unit: no surrogate, no U+FFFE or U+FFFF), at Out with room for six bytes
// a unit and ten more: sixteen bytes a step, written as they stand while none stops the run, and
// the stops of a block written in place. Returns the end of the bytes; Control as for EncodeUtf8.
// Inlined for short texts: a row has several.
template <class TFound>
[[gnu::always_inline]] inline char* EncodeLatin1Escaped(const char* Text, std::size_t N, char* Out, TFound& Found) {
  const auto* P = reinterpret_cast<const unsigned char*>(Text);
#if defined(__SSE2__)
  if (N >= 32) {
    if constexpr (std::is_same_v<TFound, uint8_t>) return Latin1LongWriter.load(std::memory_order_relaxed)(Text, N, Out, Found);
    return EncodeLatin1Long(Text, N, Out, Found);
  }
  return EncodeLatin1End(P, P + N, N, Out, Found);
#else
  for (const unsigned char* const End = P + N; P < End; ++P) {
    const unsigned char C = *P;
    if (!IsLatin1Stop(C)) {
      *Out++ = static_cast<char>(C);
      continue;
    }
    Found |= kLatin1Forms.Control[C];
    std::memcpy(Out, &kLatin1Forms.Text[C], 8);
    Out += 1 + kLatin1Forms.Extra[C];
  }
  return Out;
#endif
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
[[gnu::always_inline]] inline char* TXmlElementWriter::PutValueAt(char* Out, const TTextUnits& Value, uint8_t& Found) {
  if (Value.Narrow) return xmldoc_detail::EncodeLatin1Escaped(Value.Narrow, Value.Size, Out, Found);
  return PutValueAt(Out, WideStringView(Value.Wide, Value.Size), Found);
}

}  // namespace ql
