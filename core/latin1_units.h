// UTF-16 units below 0x100 held as one byte each (the form of a text whose every unit is
// Latin-1), and back: the document keeps such texts in half the room. A plain version (namespace
// latin1_plain) and one that takes up to thirty-two units a step where the machine has SSE2 give
// the same results (see test_latin1_units.cpp). No function reads outside the run it is given.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ql {

// A text in either form the document holds it in: one byte a unit (Narrow) or UTF-16 units
// (Wide), never both; neither while empty. A UTF-16 text converts to it, for callers of either.
struct TTextUnits {
  const char* Narrow = nullptr;
  const char16_t* Wide = nullptr;
  std::size_t Size = 0;

  constexpr TTextUnits() = default;
  constexpr TTextUnits(const char* NarrowUnits, const char16_t* WideUnits, std::size_t Count)
      : Narrow(NarrowUnits), Wide(WideUnits), Size(Count) {}
  constexpr TTextUnits(std::u16string_view Text) : Wide(Text.data()), Size(Text.size()) {}
  constexpr bool empty() const { return Size == 0; }
  constexpr std::size_t size() const { return Size; }
  // The UTF-16 units; nothing for a text held in one byte a unit.
  constexpr std::u16string_view WideView() const { return Narrow ? std::u16string_view() : std::u16string_view(Wide, Size); }
};

namespace latin1_plain {

template <bool StopAtUnit>
[[gnu::always_inline]] inline size_t NarrowUntil(const char16_t* From, size_t N, char* To, char16_t Unit) {
  for (size_t I = 0; I < N; ++I) {
    const char16_t C = From[I];
    if (C > 0xFF || (StopAtUnit && C == Unit)) return I;
    To[I] = static_cast<char>(C);
  }
  return N;
}

[[gnu::always_inline]] inline void Widen(const char* From, size_t N, char16_t* To) {
  for (size_t I = 0; I < N; ++I) To[I] = static_cast<unsigned char>(From[I]);
}

}  // namespace latin1_plain

namespace latin1_detail {

#if defined(__SSE2__)
[[gnu::always_inline]] inline __m128i Load(const void* P) { return _mm_loadu_si128(static_cast<const __m128i*>(P)); }
[[gnu::always_inline]] inline void Store(void* P, __m128i X) { _mm_storeu_si128(static_cast<__m128i*>(P), X); }
[[gnu::always_inline]] inline unsigned Mask(__m128i X) { return static_cast<unsigned>(_mm_movemask_epi8(X)); }

// The sixteen units from P narrowed to their bytes at To (a unit above 0xFF saturated): a mask of
// those that stop narrowing (above 0xFF or, with StopAtUnit, the byte Stop holds).
template <bool StopAtUnit>
[[gnu::always_inline]] inline unsigned NarrowSixteen(const char16_t* P, char* To, __m128i Stop) {
  const __m128i A = Load(P), B = Load(P + 8);
  const __m128i Bytes = _mm_packus_epi16(A, B);
  Store(To, Bytes);
  const __m128i High = _mm_packus_epi16(_mm_srli_epi16(A, 8), _mm_srli_epi16(B, 8));
  unsigned Stops = Mask(_mm_cmpeq_epi8(High, _mm_setzero_si128())) ^ 0xFFFF;
  if (StopAtUnit) Stops |= Mask(_mm_cmpeq_epi8(Bytes, Stop));
  return Stops;
}

// The sixteen bytes from From as sixteen units at To.
[[gnu::always_inline]] inline void WidenSixteen(const char* From, char16_t* To) {
  const __m128i X = Load(From);
  Store(To, _mm_unpacklo_epi8(X, _mm_setzero_si128()));
  Store(To + 8, _mm_unpackhi_epi8(X, _mm_setzero_si128()));
}

// None of the units whose bits Any gathers is above 0xFF.
[[gnu::always_inline]] inline bool NoneAbove255(__m128i Any) {
  return Mask(_mm_cmpeq_epi8(_mm_srli_epi16(Any, 8), _mm_setzero_si128())) == 0xFFFF;
}

// NarrowSixteen for eight units.
template <bool StopAtUnit>
[[gnu::always_inline]] inline unsigned NarrowEight(const char16_t* P, char* To, __m128i Stop) {
  const __m128i A = Load(P);
  const __m128i Bytes = _mm_packus_epi16(A, A);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(To), Bytes);
  const __m128i High = _mm_packus_epi16(_mm_srli_epi16(A, 8), _mm_setzero_si128());
  unsigned Stops = Mask(_mm_cmpeq_epi8(High, _mm_setzero_si128())) ^ 0xFFFF;
  if (StopAtUnit) Stops |= Mask(_mm_cmpeq_epi8(Bytes, Stop));
  return Stops & 0xFF;
}
#endif

// The units of From (N of them) narrowed into To (room for N bytes) up to the first above 0xFF
// or, with StopAtUnit, equal to Unit: how many came before it (N when none did). The bytes after
// those counted may be written too, within the N. Thirty-two units a step tested together, then
// sixteen or eight, the last step overlapping those before.
template <bool StopAtUnit>
[[gnu::always_inline]] inline size_t NarrowUntil(const char16_t* From, size_t N, char* To, char16_t Unit) {
#if defined(__SSE2__)
  const __m128i Stop = _mm_set1_epi8(static_cast<char>(Unit));
  if (N >= 16) {
    size_t I = 0;
    for (; I + 32 <= N; I += 32) {
      const __m128i A0 = Load(From + I), A1 = Load(From + I + 8), A2 = Load(From + I + 16), A3 = Load(From + I + 24);
      const __m128i B0 = _mm_packus_epi16(A0, A1), B1 = _mm_packus_epi16(A2, A3);
      const __m128i Any = _mm_or_si128(_mm_or_si128(A0, A1), _mm_or_si128(A2, A3));
      bool Stops = !NoneAbove255(Any);
      if (StopAtUnit) Stops = Stops || Mask(_mm_or_si128(_mm_cmpeq_epi8(B0, Stop), _mm_cmpeq_epi8(B1, Stop)));
      if (Stops) break;  // the steps below find the place
      Store(To + I, B0);
      Store(To + I + 16, B1);
    }
    for (; I + 16 <= N; I += 16)
      if (const unsigned Stops = NarrowSixteen<StopAtUnit>(From + I, To + I, Stop))
        return I + static_cast<size_t>(std::countr_zero(Stops));
    if (I == N) return N;
    const unsigned Stops = NarrowSixteen<StopAtUnit>(From + N - 16, To + N - 16, Stop);
    return Stops ? N - 16 + static_cast<size_t>(std::countr_zero(Stops)) : N;
  }
  if (N >= 8) {
    if (const unsigned Stops = NarrowEight<StopAtUnit>(From, To, Stop)) return static_cast<size_t>(std::countr_zero(Stops));
    const unsigned Stops = NarrowEight<StopAtUnit>(From + N - 8, To + N - 8, Stop);
    return Stops ? N - 8 + static_cast<size_t>(std::countr_zero(Stops)) : N;
  }
#endif
  return latin1_plain::NarrowUntil<StopAtUnit>(From, N, To, Unit);
}

}  // namespace latin1_detail

// The units of From (N of them) narrowed into To (room for N bytes) up to the first above 0xFF:
// how many came before it (N when none did). The bytes after those may be written too.
[[gnu::always_inline]] inline size_t NarrowLatin1Prefix(const char16_t* From, size_t N, char* To) {
  return latin1_detail::NarrowUntil<false>(From, N, To, 0);
}

// NarrowLatin1Prefix, stopping at Unit (a unit below 0x100) too.
[[gnu::always_inline]] inline size_t NarrowLatin1Until(const char16_t* From, size_t N, char* To, char16_t Unit) {
  return latin1_detail::NarrowUntil<true>(From, N, To, Unit);
}

// Every unit of [P, P + N) is below 0x100: thirty-two units a step, then sixteen or eight, the
// last step overlapping those before.
[[gnu::always_inline]] inline bool AllLatin1(const char16_t* P, size_t N) {
#if defined(__SSE2__)
  using namespace latin1_detail;
  if (N >= 16) {
    size_t I = 0;
    for (; I + 32 <= N; I += 32)
      if (!NoneAbove255(_mm_or_si128(_mm_or_si128(Load(P + I), Load(P + I + 8)),
                                     _mm_or_si128(Load(P + I + 16), Load(P + I + 24)))))
        return false;
    if (I + 16 <= N) {
      if (!NoneAbove255(_mm_or_si128(Load(P + I), Load(P + I + 8)))) return false;
      I += 16;
    }
    return I == N || NoneAbove255(_mm_or_si128(Load(P + N - 16), Load(P + N - 8)));
  }
  if (N >= 8) return NoneAbove255(_mm_or_si128(Load(P), Load(P + N - 8)));
#endif
  for (size_t I = 0; I < N; ++I)
    if (P[I] > 0xFF) return false;
  return true;
}

#if defined(__SSE2__)
namespace latin1_detail {
// The bytes of X that a writer of escaped values does not take as they stand: a byte of 0x80 or
// more is below 0x20 as a signed byte, with the controls; '"', '#', '&' and '\'' are the bytes
// that are 0x22 without bits 0 and 2; '<' and '>' differ in bit 1.
[[gnu::always_inline]] inline unsigned NotPrintableUncoded(__m128i X) {
  __m128i Not = _mm_cmplt_epi8(X, _mm_set1_epi8(0x20));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(_mm_and_si128(X, _mm_set1_epi8(static_cast<char>(0xFA))), _mm_set1_epi8('"')));
  Not = _mm_or_si128(Not, _mm_cmpeq_epi8(_mm_and_si128(X, _mm_set1_epi8(static_cast<char>(0xFD))), _mm_set1_epi8('<')));
  return Mask(Not);
}
}  // namespace latin1_detail
#endif

// The N bytes of From as N units at To: thirty-two a step, then sixteen or eight, the last step
// overlapping those before.
[[gnu::always_inline]] inline void WidenLatin1(const char* From, size_t N, char16_t* To) {
#if defined(__SSE2__)
  using namespace latin1_detail;
  const __m128i Zero = _mm_setzero_si128();
  if (N >= 16) {
    size_t I = 0;
    for (; I + 32 <= N; I += 32) {
      WidenSixteen(From + I, To + I);
      WidenSixteen(From + I + 16, To + I + 16);
    }
    if (I + 16 <= N) {
      WidenSixteen(From + I, To + I);
      I += 16;
    }
    if (I < N) WidenSixteen(From + N - 16, To + N - 16);
    return;
  }
  if (N >= 8) {
    const __m128i First = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(From));
    const __m128i Last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(From + N - 8));
    Store(To, _mm_unpacklo_epi8(First, Zero));
    Store(To + N - 8, _mm_unpacklo_epi8(Last, Zero));
    return;
  }
#endif
  latin1_plain::Widen(From, N, To);
}

}  // namespace ql
