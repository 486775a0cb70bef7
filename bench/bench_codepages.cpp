// Code-page conversion throughput: WideToAnsi / AnsiToWide beside ICU's converters called
// directly on the same input. After the run it prints our time over ICU's for each pair.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/code_pages.h"

using namespace ql;

namespace {

constexpr size_t TargetBytes = 1 << 20;

WideString Repeat(const std::u16string& Piece, size_t Units) {
  WideString Out;
  Out.reserve(Units + Piece.size());
  while (Out.size() < Units) Out += Piece;
  return Out;
}

// About 1 MB of encoded text per page, typical of what each page carries.
const WideString& SampleText(uint32_t Cp) {
  static std::map<uint32_t, WideString> Cache;
  auto It = Cache.find(Cp);
  if (It != Cache.end()) return It->second;
  std::u16string Piece;
  switch (Cp) {
    case 1252:
      Piece = u"Gr\xFC\xDF" u"e aus K\xF6ln, caf\xE9 cr\xE8me \x20AC 12,50 \x2013 na\xEFve fa\xE7" u"ade. ";
      break;
    case 932:
      Piece = u"\x65E5\x672C\x8A9E\x306E\x30C6\x30AD\x30B9\x30C8 ABC 123 \x3001\x30AB\x30BF\x30AB\x30CA\x3002";
      break;
    default:  // UTF-8: mixed scripts
      Piece = u"Mixed text: \x0416\x0443\x0440\x043D\x0430\x043B \x65E5\x672C \xE9t\xE9 \xD83D\xDE00 ok. ";
      break;
  }
  WideString Text = Repeat(Piece, TargetBytes / 2);
  return Cache.emplace(Cp, std::move(Text)).first->second;
}

const char* IcuName(uint32_t Cp) {
  switch (Cp) {
    case 1252:
      return "ibm-5348_P100-1997";
    case 932:
      return "ibm-943_P15A-2003";
    default:
      return "UTF-8";
  }
}

struct TIcu {
  explicit TIcu(uint32_t Cp) {
    UErrorCode Err = U_ZERO_ERROR;
    Cnv = ucnv_open(IcuName(Cp), &Err);
  }
  ~TIcu() { ucnv_close(Cnv); }
  std::string FromUnicode(const WideString& Text) {
    std::string Out(UCNV_GET_MAX_BYTES_FOR_STRING(Text.size(), ucnv_getMaxCharSize(Cnv)), '\0');
    UErrorCode Err = U_ZERO_ERROR;
    int32_t Len = ucnv_fromUChars(Cnv, Out.data(), int32_t(Out.size()), Text.data(), int32_t(Text.size()), &Err);
    Out.resize(U_SUCCESS(Err) ? size_t(Len) : 0);
    return Out;
  }
  WideString ToUnicode(const std::string& Bytes) {
    WideString Out(Bytes.size() + 16, u'\0');
    UErrorCode Err = U_ZERO_ERROR;
    int32_t Len = ucnv_toUChars(Cnv, Out.data(), int32_t(Out.size()), Bytes.data(), int32_t(Bytes.size()), &Err);
    Out.resize(U_SUCCESS(Err) ? size_t(Len) : 0);
    return Out;
  }
  UConverter* Cnv = nullptr;
};

void BM_Ours_WideToAnsi(benchmark::State& State) {
  uint32_t Cp = uint32_t(State.range(0));
  const WideString& Text = SampleText(Cp);
  size_t Bytes = WideToAnsi(Text, Cp).size();
  for (auto _ : State) benchmark::DoNotOptimize(WideToAnsi(Text, Cp));
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes));
}

void BM_Icu_WideToAnsi(benchmark::State& State) {
  uint32_t Cp = uint32_t(State.range(0));
  const WideString& Text = SampleText(Cp);
  TIcu Icu(Cp);
  size_t Bytes = Icu.FromUnicode(Text).size();
  for (auto _ : State) benchmark::DoNotOptimize(Icu.FromUnicode(Text));
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes));
}

void BM_Ours_AnsiToWide(benchmark::State& State) {
  uint32_t Cp = uint32_t(State.range(0));
  std::string Bytes = WideToAnsi(SampleText(Cp), Cp);
  for (auto _ : State) benchmark::DoNotOptimize(AnsiToWide(Bytes, Cp));
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}

void BM_Icu_AnsiToWide(benchmark::State& State) {
  uint32_t Cp = uint32_t(State.range(0));
  TIcu Icu(Cp);
  std::string Bytes = Icu.FromUnicode(SampleText(Cp));
  for (auto _ : State) benchmark::DoNotOptimize(Icu.ToUnicode(Bytes));
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}

// ICU's one-call conversion, which opens both converters every time: what an uncached layer costs.
void BM_IcuConvert_WideToAnsi(benchmark::State& State) {
  uint32_t Cp = uint32_t(State.range(0));
  const WideString& Text = SampleText(Cp);
  const char* Source = reinterpret_cast<const char*>(Text.data());
  std::string Out(Text.size() * 3 + 16, '\0');
  int32_t Len = 0;
  for (auto _ : State) {
    UErrorCode Err = U_ZERO_ERROR;
    Len = ucnv_convert(IcuName(Cp), "UTF-16LE", Out.data(), int32_t(Out.size()), Source,
                       int32_t(Text.size() * 2), &Err);
    benchmark::DoNotOptimize(Out.data());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * Len);
}

#define QL_PAGES ->Arg(1252)->Arg(932)->Arg(65001)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Ours_WideToAnsi) QL_PAGES;
BENCHMARK(BM_Icu_WideToAnsi) QL_PAGES;
BENCHMARK(BM_IcuConvert_WideToAnsi) QL_PAGES;
BENCHMARK(BM_Ours_AnsiToWide) QL_PAGES;
BENCHMARK(BM_Icu_AnsiToWide) QL_PAGES;

// Collects the times of each pair and prints our time over ICU's after the usual table.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    // The median of repetitions when there are some, else the one run.
    for (const Run& R : Runs) {
      std::string Name = R.run_name.str();
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
        Medians[Name] = R.GetAdjustedRealTime();
      else if (R.run_type == Run::RT_Iteration && !Medians.count(Name))
        Times[Name] = R.GetAdjustedRealTime();
    }
    for (auto& [Name, Time] : Medians) Times[Name] = Time;
  }
  void PrintRatios() const {
    std::printf("\nour time / ICU's time (aim: at most 1.2):\n");
    for (const char* Direction : {"WideToAnsi", "AnsiToWide"})
      for (const char* Page : {"1252", "932", "65001"}) {
        auto Ours = Times.find(std::string("BM_Ours_") + Direction + "/" + Page);
        auto Icu = Times.find(std::string("BM_Icu_") + Direction + "/" + Page);
        if (Ours != Times.end() && Icu != Times.end() && Icu->second > 0)
          std::printf("  %-10s %-5s %.2f\n", Direction, Page, Ours->second / Icu->second);
      }
  }

 private:
  std::map<std::string, double> Times, Medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
