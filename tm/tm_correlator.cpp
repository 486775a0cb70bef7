#include "tm/tm_correlator.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tm/tm_shared.h"

namespace ql {

namespace {

// Edit count of A against the window of B placed at P (B[k - P] at position k, 0 elsewhere),
// greedy from the left: the window is never built; T's characters from the current position on
// are the window's shifted by Shift (insertions minus deletions). Counting stops at Limit, where
// the placement can no longer improve the distance.
int EditCount(const char16_t* A, int Na, const char16_t* B, int Nb, int P, int Limit) {
  auto W = [&](int K) -> char16_t {  // window character at 0-based K
    const int J = K - P;
    return (K < Na && J >= 0 && J < Nb) ? B[J] : char16_t(0);
  };
  int Count = 0, Shift = 0, I = 0;
  for (;;) {
    const int Nt = Na + Shift;
    if (I >= Na || I >= Nt) {
      // Both texts end here: they are equal. Otherwise the shorter one gets a filler that
      // matches nothing, and that is the last position: one more edit.
      return (I >= Na && I >= Nt) ? Count : Count + 1;
    }
    const char16_t S = A[I], T = W(I - Shift);
    if (S == T) {
      ++I;
      continue;
    }
    if (I + 1 >= Na || I + 1 >= Nt) return Count + 1;
    if (++Count >= Limit) return Count;
    const char16_t S1 = A[I + 1], T1 = W(I + 1 - Shift);
    if (T1 == S1) {
      I += 2;
    } else if (T1 == S) {
      --Shift;
      ++I;
    } else if (S1 == T) {
      ++Shift;
      I += 2;
    } else {
      ++I;
    }
  }
}

}  // namespace

int TmAlignmentDistance(WideStringView A, WideStringView B) {
  const int Na = static_cast<int>(A.size()), Nb = static_cast<int>(B.size());
  const int Diff = std::abs(Na - Nb);
  int D = std::max(Na, Nb);
  if (Na == 0) return D;
  // The placement that lines the texts up from the start is the likeliest best: try it first so
  // that the others stop early.
  auto Try = [&](int P) {
    const int E = EditCount(A.data(), Na, B.data(), Nb, P, D - Diff);
    D = std::min(D, E + Diff);
  };
  Try(0);
  for (int P = Na - 1; P >= -(Nb - 1) && D > Diff; --P)
    if (P != 0) Try(P);
  return D;
}

double TTmIntCorrelator::Correlate(WideStringView Text1, WideStringView Text2) {
  if (TmSameText(Text1, Text2)) return 1.0;
  WideChar Key1, Key2;
  WideString Plain1, Plain2;
  RemoveHotkey(Text1, Key1, Plain1);
  RemoveHotkey(Text2, Key2, Plain2);
  if (TmSameText(Plain1, Plain2)) return 0.99;
  const size_t M = std::max(Text1.size(), Text2.size());
  // Short texts are upper-cased on the stack: this runs for every candidate of a look-up.
  char16_t Small[2][256];
  std::vector<char16_t> Big[2];
  auto Upper = [&](WideStringView Text, int Which) -> WideStringView {
    char16_t* Buffer = Small[Which];
    if (Text.size() > std::size(Small[Which])) {
      Big[Which].resize(Text.size());
      Buffer = Big[Which].data();
    }
    std::copy(Text.begin(), Text.end(), Buffer);
    TmUpperCaseInPlace(Buffer, Text.size());
    return WideStringView(Buffer, Text.size());
  };
  const int D = TmAlignmentDistance(Upper(Text1, 0), Upper(Text2, 1));
  return 1.0 - static_cast<double>(D) / static_cast<double>(M);
}

TTmCorrelator::TTmCorrelator() : FIntCorrelator(std::make_shared<TTmIntCorrelator>()) {}

double TTmCorrelator::Correlate(WideStringView Text1, WideStringView Text2) {
  return FIntCorrelator->Correlate(Text1, Text2);
}

}  // namespace ql
