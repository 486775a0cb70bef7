#include "tm/tm_correlator.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tm/tm_shared.h"

namespace ql {

namespace {

// Edit count of A against the window of B placed at P (B[k - P] at position k, 0 elsewhere),
// greedy from the left. The window is never built: Padded holds B between runs of zeros, so the
// window's character at K is Padded[K - P + Na]; T's characters from the current position on are
// the window's shifted by Shift (insertions minus deletions). Counting stops at Limit, where the
// placement can no longer improve the distance.
int EditCount(const char16_t* A, int Na, const char16_t* Padded, int P, int Limit) {
  const char16_t* W = Padded + Na - P;  // W[K] for 0 <= K < Na
  int Count = 0, Shift = 0, I = 0;
  for (;;) {
    const int Nt = Na + Shift;
    if (I >= Na || I >= Nt) {
      // Both texts end here: they are equal. Otherwise the shorter one gets a filler that
      // matches nothing, and that is the last position: one more edit.
      return (I >= Na && I >= Nt) ? Count : Count + 1;
    }
    const char16_t S = A[I], T = W[I - Shift];
    if (S == T) {
      ++I;
      continue;
    }
    if (I + 1 >= Na || I + 1 >= Nt) return Count + 1;
    if (++Count >= Limit) return Count;
    const char16_t S1 = A[I + 1], T1 = W[I + 1 - Shift];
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
  // B between Na zeros on each side: every window position reads inside.
  char16_t Small[1024];
  std::vector<char16_t> Big;
  const size_t PaddedSize = 2 * static_cast<size_t>(Na) + static_cast<size_t>(Nb);
  char16_t* Padded = Small;
  if (PaddedSize > std::size(Small)) {
    Big.resize(PaddedSize);
    Padded = Big.data();
  }
  std::fill(Padded, Padded + Na, char16_t(0));
  std::copy(B.begin(), B.end(), Padded + Na);
  std::fill(Padded + Na + Nb, Padded + PaddedSize, char16_t(0));
  // Only window places that hold a character of B can match one of A (when A holds no character
  // 0), and an edit moves at most two places on: a placement overlapping A in V places needs at
  // least (Na - 1 - V) / 2 edits, so once that reaches D it cannot lower it.
  const bool Bounded = std::find(A.begin(), A.end(), char16_t(0)) == A.end();
  auto Try = [&](int P) {
    if (P > Na - 1 || P < -(Nb - 1)) return;
    const int Overlap = std::min(Na, P + Nb) - std::max(0, P);
    if (Bounded && (Na - Overlap) / 2 + Diff >= D) return;
    const int E = EditCount(A.data(), Na, Padded, P, D - Diff);
    D = std::min(D, E + Diff);
  };
  // The placements from the one that lines the texts up outwards: the likeliest best first, so
  // that the others stop early or are not tried at all.
  const int Reach = std::max(Na, Nb);
  for (int Step = 0; Step <= Reach && D > Diff; ++Step) {
    Try(Step);
    if (Step) Try(-Step);
  }
  return D;
}

double TTmIntCorrelator::Correlate(WideStringView Text1, WideStringView Text2) {
  if (TmSameText(Text1, Text2)) return 1.0;
  // Without an "&" a text has no hotkey marker to remove.
  if (Text1.find(u'&') != WideStringView::npos || Text2.find(u'&') != WideStringView::npos) {
    WideChar Key1, Key2;
    thread_local WideString Plain1, Plain2;
    RemoveHotkey(Text1, Key1, Plain1);
    RemoveHotkey(Text2, Key2, Plain2);
    if (TmSameText(Plain1, Plain2)) return 0.99;
  }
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
