// Scanning, copying and converting runs of UTF-16 units: the inner loops of the XML reader and
// writer, the text files and the document's names and values. Each is here twice: a plain
// version (namespace text_plain) and one that takes eight or sixteen units a step where the
// machine has SSE2; the two give the same results (see test_text_primitives.cpp). All are inline:
// their callers are inner loops.
//
// No primitive reads outside the run it is given unless its comment says so.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ql {

// ASCII characters that stand for themselves in escaped XML text: no control but TAB, LF and CR,
// none of the five specials.
struct TXmlPlainAscii {
  bool Plain[128];
  constexpr TXmlPlainAscii() : Plain() {
    for (int C = 0; C < 128; ++C)
      Plain[C] = C != '&' && C != '<' && C != '>' && C != '\'' && C != '"' && (C >= 0x20 || C == '\t' || C == '\n' || C == '\r');
  }
};
inline constexpr TXmlPlainAscii kXmlPlainAscii;

// C is ASCII and, with Escape, stands for itself in escaped XML text.
template <bool Escape>
[[gnu::always_inline]] inline bool IsPlainXmlUnit(char16_t C) {
  return C < 0x80 && (!Escape || kXmlPlainAscii.Plain[C]);
}

// What NarrowPlainXmlUnits did: the plain units written, and whether a unit that is not plain
// follows them.
struct TNarrowStep {
  size_t Plain;
  bool Stopped;
};

// A few units known when compiling: those below 64 tested through one mask, the rest compared.
template <char16_t... Units>
struct TUnitSet {
  static constexpr uint64_t Low = (0ull | ... | (Units < 64 ? 1ull << Units : 0ull));
  [[gnu::always_inline]] static bool Has(char16_t C) {
    return C < 64 ? (Low >> C) & 1 : (false || ... || (Units >= 64 && C == Units));
  }
};

namespace text_plain {

[[gnu::always_inline]] inline const char16_t* FindUnit(const char16_t* P, size_t N, char16_t C) {
  for (const char16_t* const E = P + N; P < E; ++P)
    if (*P == C) return P;
  return nullptr;
}

inline size_t CountUnit(const char16_t* P, size_t N, char16_t C) {
  size_t Count = 0;
  for (const char16_t* const E = P + N; P < E; ++P) Count += *P == C;
  return Count;
}

inline size_t CountByte(const char* P, size_t N, char C) {
  size_t Count = 0;
  for (const char* const E = P + N; P < E; ++P) Count += *P == C;
  return Count;
}

// Four units at a time: a unit equal to C is a zero lane of the word XOR four C.
[[gnu::always_inline]] inline bool ContainsUnit(const char16_t* P, size_t N, char16_t C) {
  const uint64_t Cs = 0x0001000100010001ull * C;
  constexpr uint64_t Ones = 0x0001000100010001ull;
  constexpr uint64_t Highs = 0x8000800080008000ull;
  for (; N >= 4; P += 4, N -= 4) {
    uint64_t Word;
    std::memcpy(&Word, P, sizeof Word);
    Word ^= Cs;
    if ((Word - Ones) & ~Word & Highs) return true;
  }
  for (; N > 0; ++P, --N)
    if (*P == C) return true;
  return false;
}

template <char16_t... Units>
[[gnu::always_inline]] inline const char16_t* FindAnyUnit(const char16_t* P, const char16_t* E) {
  for (; P < E; ++P)
    if (TUnitSet<Units...>::Has(*P)) return P;
  return E;
}

template <char16_t... Units>
[[gnu::always_inline]] inline const char16_t* SkipUnits(const char16_t* P, const char16_t* E) {
  while (P < E && TUnitSet<Units...>::Has(*P)) ++P;
  return P;
}

[[gnu::always_inline]] inline const char16_t* FindAtMostOr(const char16_t* P, const char16_t* E, char16_t Max, char16_t Other) {
  while (P < E && *P > Max && *P != Other) ++P;
  return P;
}

[[gnu::always_inline]] inline uint32_t AtMostOrBits32(const char16_t* P, char16_t Max, char16_t Other) {
  uint32_t Bits = 0;
  for (unsigned I = 0; I < 32; ++I) Bits |= uint32_t(P[I] <= Max || P[I] == Other) << I;
  return Bits;
}

[[gnu::always_inline]] inline uint32_t SameUnits32(const char16_t* A, const char16_t* B) {
  uint32_t Bits = 0;
  for (unsigned I = 0; I < 32; ++I) Bits |= uint32_t(A[I] == B[I]) << I;
  return Bits;
}

[[gnu::always_inline]] inline const char16_t* FindEitherOrNonAscii(const char16_t* P, const char16_t* E, char16_t A,
                                                                   char16_t B) {
  while (P < E && *P != A && *P != B && *P < 0x80) ++P;
  return P;
}

[[gnu::always_inline]] inline bool IsXmlControlUnit(char16_t C) {
  return (C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') || C >= 0xFFFE;
}

[[gnu::always_inline]] inline const char16_t* FindXmlControl(const char16_t* P, const char16_t* E) {
  while (P < E && !IsXmlControlUnit(*P)) ++P;
  return P;
}

[[gnu::always_inline]] inline bool AllUnitsWithin(const char16_t* P, size_t N, char16_t Low, char16_t High) {
  for (const char16_t* const E = P + N; P < E; ++P)
    if (*P < Low || *P > High) return false;
  return true;
}

[[gnu::always_inline]] inline bool ContainsSurrogate(const char16_t* P, size_t N) {
  bool Any = false;
  for (const char16_t* const E = P + N; P < E; ++P) Any |= (*P & 0xF800) == 0xD800;
  return Any;
}

[[gnu::always_inline]] inline size_t CommonPrefix(const char16_t* A, const char16_t* B, size_t N) {
  size_t I = 0;
  while (I < N && A[I] == B[I]) ++I;
  return I;
}

[[gnu::always_inline]] inline bool SameShortUnits(const char16_t* A, const char16_t* B, size_t N) {
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) return false;
  return true;
}

template <char16_t... Units>
[[gnu::always_inline]] inline size_t CopyUntilAny(const char16_t* From, size_t N, char16_t* To) {
  size_t I = 0;
  for (; I < N && !TUnitSet<Units...>::Has(From[I]); ++I) To[I] = From[I];
  return I;
}

[[gnu::always_inline]] inline size_t CopyUntilUnit(const char16_t* From, size_t N, char16_t* To, char16_t Unit) {
  size_t I = 0;
  for (; I < N && From[I] != Unit; ++I) To[I] = From[I];
  return I;
}

[[gnu::always_inline]] inline size_t WidenAsciiPrefix(const char* Bytes, size_t N, char16_t* To) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes);
  size_t I = 0;
  for (; I < N && P[I] < 0x80; ++I) To[I] = P[I];
  return I;
}

[[gnu::always_inline]] inline size_t WidenSixteenBytes(const char* Bytes, char16_t* To) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes);
  size_t Ascii = 16;
  for (size_t I = 0; I < 16; ++I) {
    To[I] = P[I];
    if (P[I] >= 0x80 && Ascii == 16) Ascii = I;
  }
  return Ascii;
}

[[gnu::always_inline]] inline void WidenEightBytes(uint64_t Bytes, char16_t* To) {
  for (int I = 0; I < 8; ++I) To[I] = static_cast<char16_t>((Bytes >> (8 * I)) & 0xFF);
}

[[gnu::always_inline]] inline size_t NarrowAsciiPrefix(const char16_t* P, size_t N, char* To) {
  size_t I = 0;
  for (; I < N && P[I] < 0x80; ++I) To[I] = static_cast<char>(P[I]);
  return I;
}

// The units from P for which Is holds, written at Out as bytes, one at a time.
template <bool (*Is)(char16_t)>
[[gnu::always_inline]] inline TNarrowStep NarrowUnitsWhile(const char16_t* P, const char16_t* End, char* Out) {
  size_t N = 0;
  while (P + N < End && Is(P[N])) {
    Out[N] = static_cast<char>(P[N]);
    ++N;
  }
  return {N, P + N < End};
}

template <bool Escape>
[[gnu::always_inline]] inline TNarrowStep NarrowPlainXmlUnits(const char16_t*, const char16_t* P, const char16_t* End, char* Out) {
  return NarrowUnitsWhile<IsPlainXmlUnit<Escape>>(P, End, Out);
}

}  // namespace text_plain

#if defined(__SSE2__)
namespace text_sse2 {

[[gnu::always_inline]] inline __m128i Load8(const char16_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
[[gnu::always_inline]] inline void Store8(char16_t* P, __m128i X) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), X); }
[[gnu::always_inline]] inline unsigned Mask(__m128i X) { return static_cast<unsigned>(_mm_movemask_epi8(X)); }
// The lanes of X equal to one of Units.
template <char16_t First, char16_t... More>
[[gnu::always_inline]] inline __m128i EqualAny(__m128i X) {
  return (_mm_cmpeq_epi16(X, _mm_set1_epi16(static_cast<short>(First))) | ... |
          _mm_cmpeq_epi16(X, _mm_set1_epi16(static_cast<short>(More))));
}

// The bytes of X that are one of the five XML specials, as a mask ('"' and '&' differ in one bit,
// as '<' and '>' do).
[[gnu::always_inline]] inline __m128i SpecialBytes(__m128i X) {
  const __m128i Quotes = _mm_cmpeq_epi8(_mm_or_si128(X, _mm_set1_epi8(0x04)), _mm_set1_epi8('&'));
  const __m128i Angles = _mm_cmpeq_epi8(_mm_and_si128(X, _mm_set1_epi8(static_cast<char>(0xFD))), _mm_set1_epi8('<'));
  return _mm_or_si128(_mm_or_si128(Quotes, Angles), _mm_cmpeq_epi8(X, _mm_set1_epi8('\'')));
}

// Copies from From to To up to the first unit whose lane Hits marks: see CopyUntilAny.
template <class FHits>
[[gnu::always_inline]] inline size_t CopyUntil(const char16_t* From, size_t N, char16_t* To, FHits Hits) {
  const auto Step = [&](size_t At) {
    const __m128i X = Load8(From + At);
    Store8(To + At, X);
    return Mask(Hits(X));
  };
  size_t I = 0;
  for (; I + 8 <= N; I += 8)
    if (const unsigned M = Step(I)) return I + (std::countr_zero(M) >> 1);
  if (I == N) return N;
  const unsigned M = Step(N - 8);
  return M ? N - 8 + (std::countr_zero(M) >> 1) : N;
}

}  // namespace text_sse2
#endif

// The first C in [P, P + N), or nullptr; thirty-two units a step (two halves' results packed
// into each of two masks, tested together), then sixteen, then eight.
[[gnu::always_inline]] inline const char16_t* FindUnit(const char16_t* P, size_t N, char16_t C) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const char16_t* const E = P + N;
  const __m128i V = _mm_set1_epi16(static_cast<short>(C));
  while (E - P >= 32) {
    const __m128i A = _mm_packs_epi16(_mm_cmpeq_epi16(Load8(P), V), _mm_cmpeq_epi16(Load8(P + 8), V));
    const __m128i B = _mm_packs_epi16(_mm_cmpeq_epi16(Load8(P + 16), V), _mm_cmpeq_epi16(Load8(P + 24), V));
    if (Mask(_mm_or_si128(A, B))) return P + std::countr_zero(Mask(A) | Mask(B) << 16);
    P += 32;
  }
  if (E - P >= 16) {
    const unsigned M = Mask(_mm_packs_epi16(_mm_cmpeq_epi16(Load8(P), V), _mm_cmpeq_epi16(Load8(P + 8), V)));
    if (M) return P + std::countr_zero(M);
    P += 16;
  }
  while (E - P >= 8) {
    const unsigned M = Mask(_mm_cmpeq_epi16(Load8(P), V));
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
  for (; P < E; ++P)
    if (*P == C) return P;
  return nullptr;
#else
  return text_plain::FindUnit(P, N, C);
#endif
}

// FindUnit for a search that mostly runs far (to the end of a long text): sixty-four units a
// step, their compares joined before one mask and the loop bounded by one pointer compare; the
// block with the hit is looked at again by FindUnit.
[[gnu::always_inline]] inline const char16_t* FindUnitFar(const char16_t* P, size_t N, char16_t C) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const char16_t* const E = P + N;
  if (N >= 64) {
    const char16_t* const Last = E - 64;
    const __m128i V = _mm_set1_epi16(static_cast<short>(C));
    const auto Hits = [&V](const char16_t* Q) {
      return _mm_or_si128(_mm_cmpeq_epi16(Load8(Q), V), _mm_cmpeq_epi16(Load8(Q + 8), V));
    };
    do {
      const __m128i Any = _mm_or_si128(_mm_or_si128(Hits(P), Hits(P + 16)), _mm_or_si128(Hits(P + 32), Hits(P + 48)));
      if (Mask(Any)) break;
      P += 64;
    } while (P <= Last);
  }
  return FindUnit(P, static_cast<size_t>(E - P), C);
#else
  return text_plain::FindUnit(P, N, C);
#endif
}

// How many units of [P, P + N) are C (the line feeds of a text): thirty-two units a step, then
// eight, each lane of two sums counting its hits (an equal lane is -1) for at most 8,192 steps,
// so that none overflows.
inline size_t CountUnit(const char16_t* P, size_t N, char16_t C) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const char16_t* const E = P + N;
  const __m128i V = _mm_set1_epi16(static_cast<short>(C));
  size_t Count = 0;
  while (E - P >= 8) {
    const size_t Steps = static_cast<size_t>(E - P) / 32;
    const char16_t* const Stop = P + (Steps < 8192 ? Steps : 8192) * 32;
    __m128i A = _mm_setzero_si128(), B = _mm_setzero_si128();
    for (; P < Stop; P += 32) {
      A = _mm_sub_epi16(A, _mm_cmpeq_epi16(Load8(P), V));
      B = _mm_sub_epi16(B, _mm_cmpeq_epi16(Load8(P + 8), V));
      A = _mm_sub_epi16(A, _mm_cmpeq_epi16(Load8(P + 16), V));
      B = _mm_sub_epi16(B, _mm_cmpeq_epi16(Load8(P + 24), V));
    }
    if (Steps < 8192)
      for (; E - P >= 8; P += 8) A = _mm_sub_epi16(A, _mm_cmpeq_epi16(Load8(P), V));
    // Lane sums into four 32-bit sums, then one.
    const __m128i Ones = _mm_set1_epi16(1);
    const __m128i Quads = _mm_add_epi32(_mm_madd_epi16(A, Ones), _mm_madd_epi16(B, Ones));
    const __m128i Pairs = _mm_add_epi32(Quads, _mm_shuffle_epi32(Quads, 0x4E));
    Count += static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(Pairs, _mm_shuffle_epi32(Pairs, 0xB1))));
  }
  return Count + text_plain::CountUnit(P, static_cast<size_t>(E - P), C);
#else
  return text_plain::CountUnit(P, N, C);
#endif
}

// How many bytes of [P, P + N) are C (the line feeds of a block of UTF-8): sixty-four bytes a
// step, each lane of two sums counting its hits (an equal lane is -1) for at most 127 steps.
inline size_t CountByte(const char* P, size_t N, char C) {
#if defined(__SSE2__)
  const char* const E = P + N;
  const __m128i V = _mm_set1_epi8(C);
  const auto Load = [](const char* At) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At)); };
  size_t Count = 0;
  while (E - P >= 64) {
    const size_t Steps = static_cast<size_t>(E - P) / 64;
    const char* const Stop = P + (Steps < 127 ? Steps : 127) * 64;
    __m128i A = _mm_setzero_si128(), B = _mm_setzero_si128();
    for (; P < Stop; P += 64) {
      A = _mm_sub_epi8(A, _mm_cmpeq_epi8(Load(P), V));
      B = _mm_sub_epi8(B, _mm_cmpeq_epi8(Load(P + 16), V));
      A = _mm_sub_epi8(A, _mm_cmpeq_epi8(Load(P + 32), V));
      B = _mm_sub_epi8(B, _mm_cmpeq_epi8(Load(P + 48), V));
    }
    const __m128i Sums = _mm_add_epi64(_mm_sad_epu8(A, _mm_setzero_si128()), _mm_sad_epu8(B, _mm_setzero_si128()));
    Count += static_cast<size_t>(_mm_cvtsi128_si32(Sums)) + static_cast<size_t>(_mm_extract_epi16(Sums, 4));
  }
  return Count + text_plain::CountByte(P, static_cast<size_t>(E - P), C);
#else
  return text_plain::CountByte(P, N, C);
#endif
}

// [P, P + N) holds C; eight units at a time, the last eight overlapping those before (short
// texts: see text_plain).
[[gnu::always_inline]] inline bool ContainsUnit(const char16_t* P, size_t N, char16_t C) {
#if defined(__SSE2__)
  using namespace text_sse2;
  if (N >= 8) {
    const __m128i V = _mm_set1_epi16(static_cast<short>(C));
    const char16_t* const Last = P + N - 8;
    for (; P < Last; P += 8)
      if (Mask(_mm_cmpeq_epi16(Load8(P), V))) return true;
    return Mask(_mm_cmpeq_epi16(Load8(Last), V)) != 0;
  }
#endif
  return text_plain::ContainsUnit(P, N, C);
}

// The first unit of [P, E) that is one of Units (a few), or E.
template <char16_t... Units>
[[gnu::always_inline]] inline const char16_t* FindAnyUnit(const char16_t* P, const char16_t* E) {
#if defined(__SSE2__)
  using namespace text_sse2;
  while (E - P >= 8) {
    const unsigned M = Mask(EqualAny<Units...>(Load8(P)));
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
#endif
  return text_plain::FindAnyUnit<Units...>(P, E);
}

// The first unit of [P, E) that is none of Units, or E.
template <char16_t... Units>
[[gnu::always_inline]] inline const char16_t* SkipUnits(const char16_t* P, const char16_t* E) {
#if defined(__SSE2__)
  using namespace text_sse2;
  while (E - P >= 8) {
    const unsigned M = ~Mask(EqualAny<Units...>(Load8(P))) & 0xFFFFu;
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
#endif
  return text_plain::SkipUnits<Units...>(P, E);
}

#if defined(__SSE2__)
namespace text_sse2 {
// The lanes of X that hold one of the five XML specials: '"' and '&' differ in one bit, as '<'
// and '>' do, so three compares find them.
[[gnu::always_inline]] inline __m128i XmlSpecialUnits(__m128i X) {
  const __m128i Quotes = _mm_cmpeq_epi16(_mm_or_si128(X, _mm_set1_epi16(0x0004)), _mm_set1_epi16(u'&'));
  const __m128i Angles = _mm_cmpeq_epi16(_mm_and_si128(X, _mm_set1_epi16(static_cast<short>(0xFFFD))), _mm_set1_epi16(u'<'));
  return _mm_or_si128(_mm_or_si128(Quotes, Angles), _mm_cmpeq_epi16(X, _mm_set1_epi16(u'\'')));
}

// The lanes of X where a plain attribute value may end (see FindXmlValueStop): a special, or a
// unit at most CR.
[[gnu::always_inline]] inline __m128i XmlValueStopUnits(__m128i X) {
  const __m128i Low = _mm_cmpeq_epi16(_mm_subs_epu16(X, _mm_set1_epi16(u'\r')), _mm_setzero_si128());
  return _mm_or_si128(XmlSpecialUnits(X), Low);
}

// The lanes of X at most Top or equal to O (each the unit set in every lane).
[[gnu::always_inline]] inline __m128i AtMostOrUnits(__m128i X, __m128i Top, __m128i O) {
  return _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(X, Top), _mm_setzero_si128()), _mm_cmpeq_epi16(X, O));
}
}  // namespace text_sse2
#endif

// XML white space as the reader skips it (with U+00A0), and the five XML specials.
[[gnu::always_inline]] inline const char16_t* SkipXmlSpaces(const char16_t* P, const char16_t* E) {
#if defined(__SSE2__)
  using namespace text_sse2;
  // Indentation is a line end and blanks: the line end is passed unit by unit, then eight
  // blanks take one compare; any other unit is looked at whole.
  for (int I = 0; I < 2 && P < E && (*P == u'\n' || *P == u'\r'); ++I) ++P;
  const __m128i Blank = _mm_set1_epi16(u' ');
  while (E - P >= 8) {
    const unsigned M = ~Mask(_mm_cmpeq_epi16(Load8(P), Blank)) & 0xFFFFu;
    if (!M) {
      P += 8;
      continue;
    }
    P += std::countr_zero(M) >> 1;
    const char16_t C = *P;
    if (C != u'\n' && C != u'\r' && C != u'\t' && C != u'\u00A0') return P;
    return SkipUnits<u' ', u'\n', u'\r', u'\t', u'\u00A0'>(P + 1, E);
  }
#endif
  return text_plain::SkipUnits<u' ', u'\n', u'\r', u'\t', u'\u00A0'>(P, E);
}
[[gnu::always_inline]] inline const char16_t* FindXmlSpecial(const char16_t* P, const char16_t* E) {
#if defined(__SSE2__)
  using namespace text_sse2;
  while (E - P >= 8) {
    const unsigned M = Mask(XmlSpecialUnits(Load8(P)));
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
#endif
  return text_plain::FindAnyUnit<u'&', u'\'', u'"', u'<', u'>'>(P, E);
}
// Where a plain attribute value may end: the first XML special, or unit at most CR (TAB, LF and
// CR, and the controls that XML has no place for), or E. The reader takes its general way from
// any such unit but the value's closing quote.
namespace text_plain {
[[gnu::always_inline]] inline const char16_t* FindXmlValueStop(const char16_t* P, const char16_t* E) {
  for (; P < E; ++P)
    if (*P <= u'\r' || *P == u'&' || *P == u'\'' || *P == u'"' || *P == u'<' || *P == u'>') return P;
  return E;
}
}  // namespace text_plain
[[gnu::always_inline]] inline const char16_t* FindXmlValueStop(const char16_t* P, const char16_t* E) {
#if defined(__SSE2__)
  using namespace text_sse2;
  while (E - P >= 8) {
    const unsigned M = Mask(XmlValueStopUnits(Load8(P)));
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
#endif
  return text_plain::FindXmlValueStop(P, E);
}

// The first unit of [P, E) that is at most Max or equals Other, or E.
[[gnu::always_inline]] inline const char16_t* FindAtMostOr(const char16_t* P, const char16_t* E, char16_t Max,
                                                           char16_t Other) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i Top = _mm_set1_epi16(static_cast<short>(Max)), O = _mm_set1_epi16(static_cast<short>(Other));
  while (E - P >= 8) {
    const unsigned M = Mask(AtMostOrUnits(Load8(P), Top, O));
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
#endif
  return text_plain::FindAtMostOr(P, E, Max, Other);
}

// Bit I set where P[I] is at most Max or equals Other, for the 32 units at P (all readable): one
// search's worth of stops, walked by the caller with count-trailing-zeros.
[[gnu::always_inline]] inline uint32_t AtMostOrBits32(const char16_t* P, char16_t Max, char16_t Other) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i Top = _mm_set1_epi16(static_cast<short>(Max)), O = _mm_set1_epi16(static_cast<short>(Other));
  const __m128i A = _mm_packs_epi16(AtMostOrUnits(Load8(P), Top, O), AtMostOrUnits(Load8(P + 8), Top, O));
  const __m128i B = _mm_packs_epi16(AtMostOrUnits(Load8(P + 16), Top, O), AtMostOrUnits(Load8(P + 24), Top, O));
  return Mask(A) | Mask(B) << 16;
#else
  return text_plain::AtMostOrBits32(P, Max, Other);
#endif
}

// Bit I set where A[I] equals B[I], for the 32 units at A and at B.
[[gnu::always_inline]] inline uint32_t SameUnits32(const char16_t* A, const char16_t* B) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const auto Same = [&](unsigned I) { return _mm_cmpeq_epi16(Load8(A + I), Load8(B + I)); };
  return Mask(_mm_packs_epi16(Same(0), Same(8))) | Mask(_mm_packs_epi16(Same(16), Same(24))) << 16;
#else
  return text_plain::SameUnits32(A, B);
#endif
}

// The first unit of [P, E) that is A or B or not ASCII, or E: where a search that ignores letter
// case may find its text (A and B the two cases of its first unit; a unit that is not ASCII is
// lower-cased and compared by the caller).
[[gnu::always_inline]] inline const char16_t* FindEitherOrNonAscii(const char16_t* P, const char16_t* E, char16_t A,
                                                                   char16_t B) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i VA = _mm_set1_epi16(static_cast<short>(A)), VB = _mm_set1_epi16(static_cast<short>(B));
  const __m128i Top = _mm_set1_epi16(0x7F), Zero = _mm_setzero_si128();
  while (E - P >= 8) {
    const __m128i X = Load8(P);
    const unsigned Ascii = Mask(_mm_cmpeq_epi16(_mm_subs_epu16(X, Top), Zero));
    const unsigned M = Mask(_mm_or_si128(_mm_cmpeq_epi16(X, VA), _mm_cmpeq_epi16(X, VB))) | (~Ascii & 0xFFFFu);
    if (M) return P + (std::countr_zero(M) >> 1);
    P += 8;
  }
#endif
  return text_plain::FindEitherOrNonAscii(P, E, A, B);
}

// The first unit of [P, E) that XML cannot hold as a character (a control but TAB, LF and CR,
// U+FFFE, U+FFFF), or E.
[[gnu::always_inline]] inline const char16_t* FindXmlControl(const char16_t* P, const char16_t* E) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Below = _mm_set1_epi16(0x1F), Above = _mm_set1_epi16(static_cast<short>(0xFFFD));
  const auto Hits = [&](const char16_t* At) {
    const __m128i X = Load8(At);
    // Unsigned: at most 0x1F but not TAB, LF or CR; at least 0xFFFE.
    const __m128i Low = _mm_andnot_si128(EqualAny<u'\t', u'\n', u'\r'>(X), _mm_cmpeq_epi16(_mm_subs_epu16(X, Below), Zero));
    const __m128i High = _mm_cmpeq_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(X, Above), Zero), Zero);
    return Mask(_mm_or_si128(Low, High));
  };
  if (E - P >= 8) {
    for (; E - P >= 8; P += 8)
      if (const unsigned M = Hits(P)) return P + (std::countr_zero(M) >> 1);
    // The last eight, overlapping those before (which hold none).
    if (P == E) return E;
    const unsigned M = Hits(E - 8);
    return M ? E - 8 + (std::countr_zero(M) >> 1) : E;
  }
#endif
  return text_plain::FindXmlControl(P, E);
}

// Every unit of [P, P + N) lies in [Low, High] (both below 0x8000); eight at a time, the last
// eight overlapping those before.
[[gnu::always_inline]] inline bool AllUnitsWithin(const char16_t* P, size_t N, char16_t Low, char16_t High) {
#if defined(__SSE2__)
  using namespace text_sse2;
  if (N >= 8) {
    // Units above 0x7FFF read as negative, so one signed range test covers them all.
    const __m128i L = _mm_set1_epi16(static_cast<short>(Low)), H = _mm_set1_epi16(static_cast<short>(High));
    const auto Within8 = [&](const char16_t* At) {
      const __m128i X = Load8(At);
      return Mask(_mm_or_si128(_mm_cmplt_epi16(X, L), _mm_cmpgt_epi16(X, H))) == 0;
    };
    size_t I = 0;
    for (; I + 8 <= N; I += 8)
      if (!Within8(P + I)) return false;
    return I == N || Within8(P + N - 8);
  }
#endif
  return text_plain::AllUnitsWithin(P, N, Low, High);
}

// [P, P + N) holds a surrogate (U+D800 to U+DFFF, paired or not); eight units at a time, the
// last eight overlapping those before.
[[gnu::always_inline]] inline bool ContainsSurrogate(const char16_t* P, size_t N) {
#if defined(__SSE2__)
  using namespace text_sse2;
  if (N >= 8) {
    const __m128i Top = _mm_set1_epi16(static_cast<short>(0xF800)), Half = _mm_set1_epi16(static_cast<short>(0xD800));
    __m128i Any = _mm_setzero_si128();
    size_t I = 0;
    for (; I + 8 <= N; I += 8) Any = _mm_or_si128(Any, _mm_cmpeq_epi16(_mm_and_si128(Load8(P + I), Top), Half));
    if (I < N) Any = _mm_or_si128(Any, _mm_cmpeq_epi16(_mm_and_si128(Load8(P + N - 8), Top), Half));
    return Mask(Any) != 0;
  }
#endif
  return text_plain::ContainsSurrogate(P, N);
}

// The first place below N where the units of A and B differ (N when none does).
[[gnu::always_inline]] inline size_t CommonPrefix(const char16_t* A, const char16_t* B, size_t N) {
  size_t I = 0;
#if defined(__SSE2__)
  using namespace text_sse2;
  for (; I + 8 <= N; I += 8) {
    const unsigned Same = Mask(_mm_cmpeq_epi16(Load8(A + I), Load8(B + I)));
    if (Same != 0xFFFF) return I + static_cast<size_t>(std::countr_zero(~Same)) / 2;
  }
#endif
  return I + text_plain::CommonPrefix(A + I, B + I, N - I);
}

// The first N units (at most eight) of A and B are equal, in one compare: both A and B must be
// readable for eight units.
[[gnu::always_inline]] inline bool SameShortUnits(const char16_t* A, const char16_t* B, size_t N) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const unsigned Equal = Mask(_mm_cmpeq_epi16(Load8(A), Load8(B)));
  return (~Equal & ((1u << (2 * N)) - 1)) == 0;
#else
  return text_plain::SameShortUnits(A, B, N);
#endif
}

// Copies the units of From (N of them) to To up to the first that is one of Units: how many
// there were before it (N when none is). To has room for N units; the units after the ones
// counted may be written too. Eight a step, the last eight overlapping those before.
template <char16_t... Units>
[[gnu::always_inline]] inline size_t CopyUntilAny(const char16_t* From, size_t N, char16_t* To) {
#if defined(__SSE2__)
  if (N >= 8) return text_sse2::CopyUntil(From, N, To, [](__m128i X) { return text_sse2::EqualAny<Units...>(X); });
#endif
  return text_plain::CopyUntilAny<Units...>(From, N, To);
}

// CopyUntilAny for the five XML specials (& ' " < >): thirty-two units a step (both halves'
// results tested together), then sixteen, their bytes compared (a unit above 0xFF gives a byte
// that is none of them).
[[gnu::always_inline]] inline size_t CopyUntilXmlSpecial(const char16_t* From, size_t N, char16_t* To) {
  size_t I = 0;
#if defined(__SSE2__)
  using namespace text_sse2;
  for (; I + 32 <= N; I += 32) {
    const __m128i A = Load8(From + I), B = Load8(From + I + 8), C = Load8(From + I + 16), D = Load8(From + I + 24);
    Store8(To + I, A);
    Store8(To + I + 8, B);
    Store8(To + I + 16, C);
    Store8(To + I + 24, D);
    const __m128i First = SpecialBytes(_mm_packus_epi16(A, B)), Second = SpecialBytes(_mm_packus_epi16(C, D));
    if (Mask(_mm_or_si128(First, Second)))
      return I + static_cast<size_t>(std::countr_zero(Mask(First) | Mask(Second) << 16));
  }
  for (; I + 16 <= N; I += 16) {
    const __m128i A = Load8(From + I), B = Load8(From + I + 8);
    Store8(To + I, A);
    Store8(To + I + 8, B);
    if (const unsigned M = Mask(SpecialBytes(_mm_packus_epi16(A, B)))) return I + static_cast<size_t>(std::countr_zero(M));
  }
#endif
  return I + CopyUntilAny<u'&', u'\'', u'"', u'<', u'>'>(From + I, N - I, To + I);
}

// CopyUntilAny for one unit known only when running.
[[gnu::always_inline]] inline size_t CopyUntilUnit(const char16_t* From, size_t N, char16_t* To, char16_t Unit) {
#if defined(__SSE2__)
  if (N >= 8) {
    const __m128i V = _mm_set1_epi16(static_cast<short>(Unit));
    return text_sse2::CopyUntil(From, N, To, [V](__m128i X) { return _mm_cmpeq_epi16(X, V); });
  }
#endif
  return text_plain::CopyUntilUnit(From, N, To, Unit);
}

// The ASCII bytes at the start of [Bytes, Bytes + N) widened into To (room for N units, and
// only those written): how many there were.
[[gnu::always_inline]] inline size_t WidenAsciiPrefix(const char* Bytes, size_t N, char16_t* D) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes);
  size_t I = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each widened by interleaving with zeros; the last sixteen (or eight)
  // overlap what came before when they are all ASCII.
  const __m128i Zero = _mm_setzero_si128();
  if (N >= 16) {
    for (; I + 16 <= N; I += 16) {
      const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
      if (_mm_movemask_epi8(X) != 0) break;
      text_sse2::Store8(D + I, _mm_unpacklo_epi8(X, Zero));
      text_sse2::Store8(D + I + 8, _mm_unpackhi_epi8(X, Zero));
    }
    if (I + 16 > N && I < N) {
      const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + N - 16));
      if (_mm_movemask_epi8(X) == 0) {
        text_sse2::Store8(D + N - 16, _mm_unpacklo_epi8(X, Zero));
        text_sse2::Store8(D + N - 8, _mm_unpackhi_epi8(X, Zero));
        return N;
      }
    }
  } else if (N >= 8) {
    const __m128i First = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P));
    const __m128i Last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P + N - 8));
    if (_mm_movemask_epi8(_mm_or_si128(First, Last)) == 0) {
      text_sse2::Store8(D, _mm_unpacklo_epi8(First, Zero));
      text_sse2::Store8(D + N - 8, _mm_unpacklo_epi8(Last, Zero));
      return N;
    }
  }
#endif
  for (; I + 8 <= N; I += 8) {
    uint64_t Word;
    std::memcpy(&Word, P + I, 8);
    if (Word & 0x8080808080808080ull) break;
    if constexpr (std::endian::native == std::endian::little) {
      // Each half's four bytes spread to four 16-bit units.
      auto Spread = [](uint64_t X) {
        X = (X | (X << 16)) & 0x0000FFFF0000FFFFull;
        return (X | (X << 8)) & 0x00FF00FF00FF00FFull;
      };
      const uint64_t Low = Spread(Word & 0xFFFFFFFFull), High = Spread(Word >> 32);
      std::memcpy(D + I, &Low, 8);
      std::memcpy(D + I + 4, &High, 8);
    } else {
      for (size_t K = 0; K < 8; ++K) D[I + K] = P[I + K];
    }
  }
  return I + text_plain::WidenAsciiPrefix(Bytes + I, N - I, D + I);
}

// The sixteen bytes at Bytes widened into To (room for sixteen units), every one of them: how
// many lead as ASCII (16 when all are).
[[gnu::always_inline]] inline size_t WidenSixteenBytes(const char* Bytes, char16_t* To) {
#if defined(__SSE2__)
  const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes));
  const __m128i Zero = _mm_setzero_si128();
  text_sse2::Store8(To, _mm_unpacklo_epi8(X, Zero));
  text_sse2::Store8(To + 8, _mm_unpackhi_epi8(X, Zero));
  const unsigned High = static_cast<unsigned>(_mm_movemask_epi8(X));
  return High ? static_cast<size_t>(std::countr_zero(High)) : 16;
#else
  return text_plain::WidenSixteenBytes(Bytes, To);
#endif
}

// The eight bytes of Bytes (the lowest first) as eight units at To.
[[gnu::always_inline]] inline void WidenEightBytes(uint64_t Bytes, char16_t* To) {
#if defined(__SSE2__)
  // A load from memory, not _mm_cvtsi64_si128: that one exists on x86-64 only.
  const __m128i Eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&Bytes));
  text_sse2::Store8(To, _mm_unpacklo_epi8(Eight, _mm_setzero_si128()));
#else
  text_plain::WidenEightBytes(Bytes, To);
#endif
}

// The ASCII units at the start of [P, P + N) narrowed into To (room for N bytes): how many there
// were. Eight a step.
[[gnu::always_inline]] inline size_t NarrowAsciiPrefix(const char16_t* P, size_t N, char* To) {
  size_t I = 0;
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i High = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; I + 8 <= N; I += 8) {
    const __m128i X = Load8(P + I);
    if (Mask(_mm_cmpeq_epi16(_mm_and_si128(X, High), _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(To + I), _mm_packus_epi16(X, X));
  }
#endif
  return I + text_plain::NarrowAsciiPrefix(P + I, N - I, To + I);
}

#if defined(__SSE2__)
namespace text_sse2 {
// Of sixteen units (A, then B), their bytes (units above 0xFF saturated) and a mask with a bit
// for each unit that is not plain (IsPlainXmlUnit<Escape>).
template <bool Escape>
[[gnu::always_inline]] inline unsigned NotPlain(__m128i A, __m128i B, __m128i& Bytes) {
  Bytes = _mm_packus_epi16(A, B);
  __m128i Not;
  if (Escape) {
    // A unit above 0x7F gives a byte of 0x80 or more (above 0xFF: 0xFF), or 0 (above 0x7FFF, read
    // as negative): either compares below 0x20 as a signed byte, with the controls. TAB, LF and CR
    // come only from themselves.
    const __m128i Kept = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\t')),
                                                   _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\n'))),
                                      _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\r')));
    Not = _mm_andnot_si128(Kept, _mm_cmplt_epi8(Bytes, _mm_set1_epi8(0x20)));
    Not = _mm_or_si128(Not, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('&')));
    Not = _mm_or_si128(Not, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('<')));
    Not = _mm_or_si128(Not, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('>')));
    Not = _mm_or_si128(Not, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\'')));
    Not = _mm_or_si128(Not, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('"')));
  } else {
    const __m128i Zero = _mm_setzero_si128(), High = _mm_set1_epi16(int16_t(0xFF80));
    const __m128i Ascii =
        _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(A, High), Zero), _mm_cmpeq_epi16(_mm_and_si128(B, High), Zero));
    Not = _mm_cmpeq_epi8(Ascii, Zero);
  }
  return static_cast<unsigned>(_mm_movemask_epi8(Not));
}

// The windowed step both narrowings take (see NarrowPlainXmlUnits): NotIn(A, B, Bytes) gives the
// bytes of sixteen units (A, then B) and a mask of those that stop it. False where the text is too
// short for a window; with ShortTexts a whole text of four to seven units is taken in one step too.
template <bool ShortTexts, unsigned (*NotIn)(__m128i, __m128i, __m128i&)>
[[gnu::always_inline]] inline bool NarrowWindowed(const char16_t* Begin, const char16_t* P, const char16_t* End,
                                                  char* Out, TNarrowStep& Step) {
  const size_t Left = static_cast<size_t>(End - P);
  if (Left >= 16 || End - Begin >= 16) {
    // The next sixteen units, or near the end the text's last ones, of which the first Skip are
    // behind P. Their bytes are stored whole and as many count as are plain.
    const size_t Skip = Left >= 16 ? 0 : 16 - Left;
    const char16_t* const W = P - Skip;
    __m128i Bytes;
    const unsigned All = NotIn(Load8(W), Load8(W + 8), Bytes);
    const unsigned Not = All >> Skip;
    if ((All & ((1u << Skip) - 1)) == 0) {
      // The units behind P are plain: their bytes are the last ones written.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out - Skip), Bytes);
    } else {
      alignas(16) char Window[32];
      _mm_store_si128(reinterpret_cast<__m128i*>(Window), Bytes);
      _mm_store_si128(reinterpret_cast<__m128i*>(Window + 16), _mm_setzero_si128());
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(Window + Skip)));
    }
    Step = Not ? TNarrowStep{static_cast<size_t>(std::countr_zero(Not)), true} : TNarrowStep{16 - Skip, false};
    return true;
  }
  if (Left >= 8) {
    // Eight to fifteen units left: their first eight and their last eight at once.
    __m128i Bytes;
    const unsigned Not = NotIn(Load8(P), Load8(End - 8), Bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), Bytes);
    if (!Not) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + Left - 8), _mm_unpackhi_epi64(Bytes, Bytes));
      Step = TNarrowStep{Left, false};
      return true;
    }
    const unsigned First = Not & 0xFF;
    Step = First ? TNarrowStep{static_cast<size_t>(std::countr_zero(First)), true} : TNarrowStep{8, false};
    return true;
  }
  if (End - Begin >= 8) {
    // Fewer than eight left: the text's last eight units, of which the first Skip are behind P.
    const size_t Skip = 8 - Left;
    const __m128i A = Load8(End - 8);
    __m128i Bytes;
    const unsigned Not = (NotIn(A, A, Bytes) & 0xFF) >> Skip;
    uint64_t Eight;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&Eight), Bytes);  // any SSE2 machine, not only x86-64
    Eight >>= 8 * Skip;
    std::memcpy(Out, &Eight, sizeof Eight);
    Step = Not ? TNarrowStep{static_cast<size_t>(std::countr_zero(Not)), true} : TNarrowStep{Left, false};
    return true;
  }
  if constexpr (ShortTexts) {
    if (Left >= 4) {
      // Four to seven units, the whole text: their first four and their last four at once.
      const __m128i A = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(End - 4)));
      __m128i Bytes;
      const unsigned Not = NotIn(A, A, Bytes) & 0xFF;
      const uint32_t First = static_cast<uint32_t>(_mm_cvtsi128_si32(Bytes));
      const uint32_t Last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(Bytes, 4)));
      std::memcpy(Out, &First, 4);
      if (Not & 0xF) {
        Step = TNarrowStep{static_cast<size_t>(std::countr_zero(Not)), true};
        return true;
      }
      // The last four begin at or before the fifth unit: those before it were plain above.
      std::memcpy(Out + Left - 4, &Last, 4);
      Step = Not ? TNarrowStep{Left - 4 + static_cast<size_t>(std::countr_zero(Not >> 4)), true} : TNarrowStep{Left, false};
      return true;
    }
  }
  return false;
}
}  // namespace text_sse2
#endif

// One step of narrowing a text to UTF-8: the plain units (IsPlainXmlUnit<Escape>) from P taken
// from a window of up to sixteen units, written at Out as bytes. Out has room for sixteen bytes
// and holds, just behind it, the bytes of the units just behind P (the window may end at End and
// start behind P, but never before Begin, the text's first unit; those bytes are written again).
template <bool Escape>
[[gnu::always_inline]] inline TNarrowStep NarrowPlainXmlUnits(const char16_t* Begin, const char16_t* P,
                                                              const char16_t* End, char* Out) {
#if defined(__SSE2__)
  if (TNarrowStep Step; text_sse2::NarrowWindowed<false, text_sse2::NotPlain<Escape>>(Begin, P, End, Out, Step))
    return Step;
#endif
  return text_plain::NarrowPlainXmlUnits<Escape>(Begin, P, End, Out);
}

// ---- Escaped XML text, printable units only ----
// The writer's narrowing of escaped text with the fewest compares: ASCII from the space to 0x7F
// but the five specials (TAB, LF and CR, which stand for themselves too, stop a step like the
// controls; the caller writes them as they are).
[[gnu::always_inline]] inline bool IsPrintableXmlUnit(char16_t C) {
  return C >= 0x20 && C < 0x80 && C != u'&' && C != u'<' && C != u'>' && C != u'\'' && C != u'"';
}

namespace text_plain {

[[gnu::always_inline]] inline TNarrowStep NarrowPrintableXmlUnits(const char16_t*, const char16_t* P, const char16_t* End,
                                                                  char* Out) {
  return NarrowUnitsWhile<IsPrintableXmlUnit>(P, End, Out);
}

}  // namespace text_plain

#if defined(__SSE2__)
namespace text_sse2 {
// Of sixteen units (A, then B), their bytes (units above 0xFF saturated) and a mask with a bit
// for each unit that is not printable (IsPrintableXmlUnit).
[[gnu::always_inline]] inline unsigned NotPrintable(__m128i A, __m128i B, __m128i& Bytes) {
  Bytes = _mm_packus_epi16(A, B);
  // A unit above 0x7F gives a byte of 0x80 or more, or 0 (above 0x7FFF): below 0x20 as a signed
  // byte, with the controls. '"' and '&' differ in one bit, as '<' and '>' do.
  __m128i Not = _mm_cmplt_epi8(Bytes, _mm_set1_epi8(0x20));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x04)), _mm_set1_epi8('&')));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\'')));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(_mm_and_si128(Bytes, _mm_set1_epi8(static_cast<char>(0xFD))), _mm_set1_epi8('<')));
  return static_cast<unsigned>(_mm_movemask_epi8(Not));
}
}  // namespace text_sse2
#endif

// NarrowPlainXmlUnits<true> for IsPrintableXmlUnit, with the same contract; a text (or its rest)
// of four to seven units is taken in one step too.
[[gnu::always_inline]] inline TNarrowStep NarrowPrintableXmlUnits(const char16_t* Begin, const char16_t* P,
                                                                  const char16_t* End, char* Out) {
#if defined(__SSE2__)
  if (TNarrowStep Step; text_sse2::NarrowWindowed<true, text_sse2::NotPrintable>(Begin, P, End, Out, Step)) return Step;
#endif
  return text_plain::NarrowPrintableXmlUnits(Begin, P, End, Out);
}

// ---- Escaped XML text of a project's stored values ----
// The stored values of a project code "#" and control characters with "#" before they are escaped:
// the narrowing of printable units that stops at "#" too finds, in the same pass, whether a
// value needs its codes.
[[gnu::always_inline]] inline bool IsPrintableUncodedXmlUnit(char16_t C) { return IsPrintableXmlUnit(C) && C != u'#'; }

namespace text_plain {

[[gnu::always_inline]] inline TNarrowStep NarrowPrintableUncodedXmlUnits(const char16_t*, const char16_t* P,
                                                                         const char16_t* End, char* Out) {
  return NarrowUnitsWhile<IsPrintableUncodedXmlUnit>(P, End, Out);
}

}  // namespace text_plain

#if defined(__SSE2__)
namespace text_sse2 {
// '"', '#', '&' and '\'' (0x22, 0x23, 0x26, 0x27) are the only bytes that are 0x22 without bits 0
// and 2: one compare for the four.
[[gnu::always_inline]] inline unsigned NotPrintableUncoded(__m128i A, __m128i B, __m128i& Bytes) {
  Bytes = _mm_packus_epi16(A, B);
  __m128i Not = _mm_cmplt_epi8(Bytes, _mm_set1_epi8(0x20));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(_mm_and_si128(Bytes, _mm_set1_epi8(static_cast<char>(0xFA))), _mm_set1_epi8('"')));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(_mm_and_si128(Bytes, _mm_set1_epi8(static_cast<char>(0xFD))), _mm_set1_epi8('<')));
  return static_cast<unsigned>(_mm_movemask_epi8(Not));
}
}  // namespace text_sse2
#endif

// NarrowPrintableXmlUnits for IsPrintableUncodedXmlUnit, with the same contract.
[[gnu::always_inline]] inline TNarrowStep NarrowPrintableUncodedXmlUnits(const char16_t* Begin, const char16_t* P,
                                                                         const char16_t* End, char* Out) {
#if defined(__SSE2__)
  if (TNarrowStep Step; text_sse2::NarrowWindowed<true, text_sse2::NotPrintableUncoded>(Begin, P, End, Out, Step))
    return Step;
#endif
  return text_plain::NarrowPrintableUncodedXmlUnits(Begin, P, End, Out);
}

// The printable units (IsPrintableXmlUnit; with Uncoded, IsPrintableUncodedXmlUnit) from P taken
// sixteen at a time while sixteen are left, written at Out as bytes (room for sixteen more than
// those taken): how many, and whether a unit that is not printable follows them (else fewer than
// sixteen units are left, for NarrowPrintableXmlUnits). For long texts, without the windows' ends.
namespace text_plain {

template <bool Uncoded>
[[gnu::always_inline]] inline TNarrowStep NarrowPrintableXmlBlocks(const char16_t* P, const char16_t* End, char* Out) {
  size_t N = 0;
  while (End - (P + N) >= 16) {
    for (size_t I = 0; I < 16; ++I) {
      const char16_t C = P[N + I];
      if (!(Uncoded ? IsPrintableUncodedXmlUnit(C) : IsPrintableXmlUnit(C))) return {N + I, true};
      Out[N + I] = static_cast<char>(C);
    }
    N += 16;
  }
  return {N, false};
}

}  // namespace text_plain

template <bool Uncoded>
[[gnu::always_inline]] inline TNarrowStep NarrowPrintableXmlBlocks(const char16_t* P, const char16_t* End, char* Out) {
#if defined(__SSE2__)
  using namespace text_sse2;
  size_t N = 0;
  while (End - (P + N) >= 16) {
    __m128i Bytes;
    const unsigned Not = Uncoded ? NotPrintableUncoded(Load8(P + N), Load8(P + N + 8), Bytes)
                                 : NotPrintable(Load8(P + N), Load8(P + N + 8), Bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + N), Bytes);
    if (Not) return {N + static_cast<size_t>(std::countr_zero(Not)), true};
    N += 16;
  }
  return {N, false};
#else
  return text_plain::NarrowPrintableXmlBlocks<Uncoded>(P, End, Out);
#endif
}

// ---- Blocks of sixteen units, with every stop in them ----
// Sixteen units as bytes, kept while the units that stop a narrowing in them are written one by
// one (a text with a special character every few units reads each block once): the first in
// Low's lowest byte (a little-endian machine's order). The byte of a unit that is not printable
// is unspecified.
struct TXmlByteBlock {
  uint64_t Low, High;
};

// The bytes of the units of Block from From (below 16) on, written at Out (room for sixteen
// bytes; the bytes past those units are unspecified).
[[gnu::always_inline]] inline void PutXmlBlockBytes(const TXmlByteBlock& Block, unsigned From, char* Out) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 All = (static_cast<unsigned __int128>(Block.High) << 64) | Block.Low;
  const unsigned __int128 Rest = All >> (8 * From);
  std::memcpy(Out, &Rest, sizeof Rest);
#else
  uint64_t Rest[2] = {Block.Low, Block.High};
  if (From >= 8) {
    Rest[0] = Block.High >> (8 * (From - 8));
    Rest[1] = 0;
  } else if (From > 0) {
    Rest[0] = Block.Low >> (8 * From) | Block.High << (64 - 8 * From);
    Rest[1] = Block.High >> (8 * From);
  }
  std::memcpy(Out, Rest, sizeof Rest);
#endif
}

namespace text_plain {

[[gnu::always_inline]] inline unsigned ReadPlainXmlBlock(const char16_t* P, TXmlByteBlock& Block) {
  unsigned Not = 0;
  Block = TXmlByteBlock{0, 0};
  for (unsigned I = 0; I < 16; ++I) {
    const char16_t C = P[I];
    if (!IsPlainXmlUnit<true>(C)) Not |= 1u << I;
    (I < 8 ? Block.Low : Block.High) |= uint64_t(static_cast<uint8_t>(C)) << (8 * (I % 8));
  }
  return Not;
}

}  // namespace text_plain

// The sixteen units at P (all readable) as bytes in Block, and a mask with a bit for each unit
// that is not plain in escaped text (IsPlainXmlUnit<true>: TAB, LF and CR are).
#if defined(__SSE2__)
namespace text_sse2 {
// Of sixteen units' bytes (Bytes, from _mm_packus_epi16), a mask with a bit for each unit that
// is not plain in escaped text: as NotPrintable, but for TAB (9), LF (10) and CR (13, which 9
// gives with bit 2 set).
[[gnu::always_inline]] inline unsigned NotPlainInText(__m128i Bytes) {
  const __m128i Kept = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(Bytes, _mm_set1_epi8(0x04)), _mm_set1_epi8('\r')),
                                    _mm_cmpeq_epi8(Bytes, _mm_set1_epi8('\n')));
  const __m128i Not = _mm_or_si128(_mm_andnot_si128(Kept, _mm_cmplt_epi8(Bytes, _mm_set1_epi8(0x20))), SpecialBytes(Bytes));
  return static_cast<unsigned>(_mm_movemask_epi8(Not));
}
}  // namespace text_sse2
#endif

[[gnu::always_inline]] inline unsigned ReadPlainXmlBlock(const char16_t* P, TXmlByteBlock& Block) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i Bytes = _mm_packus_epi16(Load8(P), Load8(P + 8));
  static_assert(sizeof(TXmlByteBlock) == sizeof(__m128i));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&Block), Bytes);  // little-endian: Low first
  return NotPlainInText(Bytes);
#else
  return text_plain::ReadPlainXmlBlock(P, Block);
#endif
}

// The sixteen units at P (all readable) as bytes at Out (room for sixteen; the byte of a unit
// that is not plain is unspecified), and the mask ReadPlainXmlBlock gives: for a writer that
// puts the bytes after a stop by reading the units again (PutXmlUnitBytes), where that is cheaper
// than moving the block's bytes up.
[[gnu::always_inline]] inline unsigned PutPlainXmlBlock(const char16_t* P, char* Out) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i Bytes = _mm_packus_epi16(Load8(P), Load8(P + 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), Bytes);
  return NotPlainInText(Bytes);
#else
  unsigned Not = 0;
  for (unsigned I = 0; I < 16; ++I) {
    if (!IsPlainXmlUnit<true>(P[I])) Not |= 1u << I;
    Out[I] = static_cast<char>(P[I]);
  }
  return Not;
#endif
}

// The bytes of the sixteen units at P (all readable) at Out, as PutPlainXmlBlock puts them.
[[gnu::always_inline]] inline void PutXmlUnitBytes(const char16_t* P, char* Out) {
#if defined(__SSE2__)
  using namespace text_sse2;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_packus_epi16(Load8(P), Load8(P + 8)));
#else
  for (unsigned I = 0; I < 16; ++I) Out[I] = static_cast<char>(P[I]);
#endif
}

// ---- Units of three UTF-8 bytes ----
// A unit that UTF-8 writes in three bytes and XML holds as it is: 0x800 to 0xFFFD but the
// surrogates (U+FFFE and U+FFFF are left to the caller, which tells of them).
[[gnu::always_inline]] inline bool IsThreeByteXmlUnit(char16_t C) {
  return C >= 0x800 && (C < 0xD800 || C > 0xDFFF) && C < 0xFFFE;
}

namespace text_plain {

[[gnu::always_inline]] inline size_t EncodeThreeByteXmlUnits(const char16_t* P, char* Out) {
  size_t N = 0;
  for (; N < 8 && IsThreeByteXmlUnit(P[N]); ++N) {
    const char16_t C = P[N];
    Out[3 * N] = static_cast<char>(0xE0 | (C >> 12));
    Out[3 * N + 1] = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out[3 * N + 2] = static_cast<char>(0x80 | (C & 0x3F));
  }
  return N;
}

}  // namespace text_plain

// Of the eight units at P (all readable), those at the start that IsThreeByteXmlUnit takes,
// written at Out as UTF-8 (room for twenty-six bytes; bytes past those of the units counted may be
// written too): how many. For texts in scripts of such units (CJK, for one) as long as their runs.
[[gnu::always_inline]] inline size_t EncodeThreeByteXmlUnits(const char16_t* P, char* Out) {
#if defined(__SSE2__)
  using namespace text_sse2;
  const __m128i X = Load8(P);
  // Unsigned: below 0x800 (nothing left after taking 0x7FF), a surrogate, 0xFFFE or 0xFFFF.
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Low = _mm_cmpeq_epi16(_mm_subs_epu16(X, _mm_set1_epi16(0x7FF)), Zero);
  const __m128i Half = _mm_cmpeq_epi16(_mm_and_si128(X, _mm_set1_epi16(static_cast<short>(0xF800))),
                                       _mm_set1_epi16(static_cast<short>(0xD800)));
  const __m128i Last = _mm_cmpeq_epi16(_mm_or_si128(X, _mm_set1_epi16(1)), _mm_set1_epi16(-1));
  const unsigned Not = Mask(_mm_or_si128(_mm_or_si128(Low, Half), Last));
  const size_t N = Not ? static_cast<size_t>(std::countr_zero(Not)) / 2 : 8;
  if (N == 0) return 0;
  // Each unit's three bytes in a 32-bit lane, then two units' six bytes in a 64-bit lane.
  const __m128i Six = _mm_set1_epi16(0x3F), Mark = _mm_set1_epi16(0x80);
  const __m128i B0 = _mm_or_si128(_mm_srli_epi16(X, 12), _mm_set1_epi16(0xE0));
  const __m128i B1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(X, 6), Six), Mark);
  const __m128i B2 = _mm_or_si128(_mm_and_si128(X, Six), Mark);
  const __m128i B01 = _mm_or_si128(B0, _mm_slli_epi16(B1, 8));
  const __m128i Keep = _mm_set1_epi64x(0xFFFFFF), Moved = _mm_set1_epi64x(0xFFFFFF000000);
  const auto Pack = [&](__m128i Lanes) {  // bytes 0-2 and 4-6 of each 64 bits to bytes 0-5
    return _mm_or_si128(_mm_and_si128(Lanes, Keep), _mm_and_si128(_mm_srli_epi64(Lanes, 8), Moved));
  };
  const __m128i First = Pack(_mm_unpacklo_epi16(B01, B2)), Second = Pack(_mm_unpackhi_epi16(B01, B2));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), First);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + 6), _mm_unpackhi_epi64(First, First));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + 12), Second);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + 18), _mm_unpackhi_epi64(Second, Second));
  return N;
#else
  return text_plain::EncodeThreeByteXmlUnits(P, Out);
#endif
}

// A run of three-byte units at P, eight a step while eight are left, as UTF-8 at Out: true when
// some were taken (P and Out then stand past them).
[[gnu::always_inline]] inline bool TakeThreeByteXmlRun(const char16_t*& P, const char16_t* End, char*& Out) {
  if (*P < 0x800 || End - P < 8) return false;
  const size_t N = EncodeThreeByteXmlUnits(P, Out);
  P += N;
  Out += 3 * N;
  return N != 0;
}

}  // namespace ql
