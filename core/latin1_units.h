// UTF-16 units below 0x100 held as one byte each (the form of a text whose every unit is
// Latin-1), and back: the document keeps such texts in half the room. A plain version (namespace
// latin1_plain) and one that takes sixteen units a step where the machine has SSE2 give the same
// results (see test_latin1_units.cpp). No function reads outside the run it is given.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ql {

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

// The units of From (N of them) narrowed into To (room for N bytes) up to the first above 0xFF
// or, with StopAtUnit, equal to Unit: how many came before it (N when none did). The bytes after
// those counted may be written too, within the N.
template <bool StopAtUnit>
[[gnu::always_inline]] inline size_t NarrowUntil(const char16_t* From, size_t N, char* To, char16_t Unit) {
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Stop = _mm_set1_epi8(static_cast<char>(Unit));
  for (; I + 16 <= N; I += 16) {
    const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + I));
    const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + I + 8));
    // A lane whose high byte is not zero is above 0xFF; its saturated byte is then 0xFF.
    const __m128i Wide = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_srli_epi16(A, 8), Zero),
                                         _mm_cmpeq_epi16(_mm_srli_epi16(B, 8), Zero));
    const __m128i Bytes = _mm_packus_epi16(A, B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + I), Bytes);
    unsigned Hits = ~static_cast<unsigned>(_mm_movemask_epi8(Wide)) & 0xFFFF;
    if (StopAtUnit) Hits |= static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(Bytes, Stop), Wide)));
    if (Hits) return I + static_cast<size_t>(std::countr_zero(Hits));
  }
#endif
  return I + latin1_plain::NarrowUntil<StopAtUnit>(From + I, N - I, To + I, Unit);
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

// Every unit of [P, P + N) is below 0x100.
[[gnu::always_inline]] inline bool AllLatin1(const char16_t* P, size_t N) {
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i High = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (; I + 16 <= N; I += 16) {
    const __m128i X = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I + 8)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(X, High), _mm_setzero_si128())) != 0xFFFF) return false;
  }
#endif
  for (; I < N; ++I)
    if (P[I] > 0xFF) return false;
  return true;
}

// The N bytes of From as N units at To.
[[gnu::always_inline]] inline void WidenLatin1(const char* From, size_t N, char16_t* To) {
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i Zero = _mm_setzero_si128();
  for (; I + 16 <= N; I += 16) {
    const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + I));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + I), _mm_unpacklo_epi8(X, Zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + I + 8), _mm_unpackhi_epi8(X, Zero));
  }
#endif
  latin1_plain::Widen(From + I, N - I, To + I);
}

}  // namespace ql
