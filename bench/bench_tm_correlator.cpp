// The memory's correlator against a plain Levenshtein distance (one row, the textbook form) on the
// same 1,000,000 pairs of user-interface texts: a text and an edited copy (a letter, a word, an
// ending, case, a hotkey) or two unrelated texts of like length, as fuzzy look-ups meet them.
// Aim: the correlator takes no more time than the edit distance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tm/tm_correlator.h"

using namespace ql;

namespace {

// Times two similarity scorers over one shared list of a million phrase pairs and prints how their
// median CPU times compare. The phrases are strung together at random from this word table, then
// paired with an edited copy or with a second phrase. Both benchmarks fetch the list before their
// timed loop, so building it is not measured. The reporter picks up each median as the results are
// printed, so the ratio can be printed only after the run.
const char16_t* const Words[] = {
    u"Open",     u"Save",    u"file",      u"files",    u"the",      u"changes", u"to",       u"Close",
    u"window",   u"Print",   u"preview",   u"Settings", u"Options",  u"Edit",    u"View",     u"Help",
    u"About",    u"Exit",    u"Do",        u"you",      u"want",     u"project", u"language", u"translation",
    u"Cancel",   u"OK",      u"Apply",     u"Delete",   u"selected", u"items",   u"Find",     u"Replace",
    u"next",     u"previous", u"document", u"cannot",   u"be",       u"found",   u"Select",   u"all",
    u"Import",   u"Export",  u"database",  u"memory",   u"Recent",   u"Tools",   u"Window",   u"new",
};

// Joins 1 to 7 words with spaces, so the result is never empty, which Edited relies on. About half
// the phrases get an ending.
WideString Phrase(std::mt19937& Random) {
  WideString S;
  const int N = 1 + static_cast<int>(Random() % 7);
  for (int I = 0; I < N; ++I) {
    if (I) S += u' ';
    S += Words[Random() % std::size(Words)];
  }
  switch (Random() % 4) {
    case 0: S += u"..."; break;
    case 1: S += u"?"; break;
    default: break;
  }
  return S;
}

// S must not be empty, since its size is the divisor for the random position. The result can equal
// the input, for instance when the letter replaced is already an x.
WideString Edited(std::mt19937& Random, WideString S) {
  switch (Random() % 6) {
    case 0: S[Random() % S.size()] = u'x'; break;                     // a letter
    case 1: S.insert(Random() % S.size(), u"new "); break;           // a word
    case 2: S += u"s"; break;                                         // an ending
    case 3: S.erase(Random() % S.size(), 1); break;                   // a letter less
    case 4: for (auto& C : S) C = (C >= u'a' && C <= u'z') ? C - 32 : C; break;  // case
    default: S.insert(Random() % S.size(), u"&"); break;              // a hotkey
  }
  return S;
}

// Built once, on the first call, from a fixed seed, so both benchmarks read the same pairs.
const std::vector<std::pair<WideString, WideString>>& Pairs() {
  static const std::vector<std::pair<WideString, WideString>> List = [] {
    std::mt19937 Random(20261216);
    std::vector<std::pair<WideString, WideString>> Result;
    Result.reserve(1000000);
    while (Result.size() < 1000000) {
      WideString A = Phrase(Random);
      // Two of the three remainders lead here, so about two thirds of the pairs are a text and its
      // edited copy.
      if (Random() % 3) {
        Result.emplace_back(A, Edited(Random, A));
      } else {
        WideString B = Phrase(Random);
        Result.emplace_back(std::move(A), std::move(B));
      }
    }
    return Result;
  }();
  return List;
}

// 1 - distance / longer length, as the correlator's score reads.
double LevenshteinScore(WideStringView A, WideStringView B, std::vector<int>& Row) {
  const size_t M = std::max(A.size(), B.size());
  if (M == 0) return 1.0;
  // The caller's buffer is reused to spare an allocation per pair; the loop below overwrites
  // whatever the last pair left in it.
  Row.resize(B.size() + 1);
  for (size_t J = 0; J <= B.size(); ++J) Row[J] = static_cast<int>(J);
  for (size_t I = 1; I <= A.size(); ++I) {
    int Diagonal = Row[0];
    Row[0] = static_cast<int>(I);
    for (size_t J = 1; J <= B.size(); ++J) {
      const int Up = Row[J];
      // Before this write Row[J] still holds the value for the shorter prefix of A, Row[J - 1] is
      // already the new one, and Diagonal keeps the old Row[J - 1].
      Row[J] = std::min({Row[J] + 1, Row[J - 1] + 1, Diagonal + (A[I - 1] == B[J - 1] ? 0 : 1)});
      Diagonal = Up;
    }
  }
  // "file" against "files" has distance 1 and longer length 5, giving 1 - 1/5 = 0.8.
  return 1.0 - static_cast<double>(Row[B.size()]) / static_cast<double>(M);
}

void BM_Correlator(benchmark::State& State) {
  const auto& P = Pairs();
  TTmIntCorrelator Correlator;
  for (auto _ : State) {
    double Sum = 0;
    for (const auto& [A, B] : P) Sum += Correlator.Correlate(A, B);
    // Without a use of Sum the compiler could drop the scoring being timed.
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(P.size()));
}

void BM_Levenshtein(benchmark::State& State) {
  const auto& P = Pairs();
  std::vector<int> Row;
  for (auto _ : State) {
    double Sum = 0;
    for (const auto& [A, B] : P) Sum += LevenshteinScore(A, B, Row);
    benchmark::DoNotOptimize(Sum);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(P.size()));
}

// The repetitions make the library report the median that TRatioReporter waits for, and both
// benchmarks need the same unit for their ratio to hold.
BENCHMARK(BM_Correlator)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Levenshtein)->Unit(benchmark::kMillisecond)->Repetitions(5);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
        Times[R.run_name.function_name] = R.GetAdjustedCPUTime();
  }
  void PrintRatio() const {
    // Either entry is absent when a filter leaves its benchmark out; no ratio is printed then.
    auto C = Times.find("BM_Correlator"), L = Times.find("BM_Levenshtein");
    if (C != Times.end() && L != Times.end() && L->second > 0)
      std::printf("\ncorrelator time / Levenshtein time on the same pairs (aim: at most 1): %.2f\n",
                  C->second / L->second);
  }

 private:
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
