// The converter program on projects of many small targets beside one target of as many rows:
// 1,000, 4,000 and 10,000 targets of one row each (an ini file's target, one node, one row with
// one translation), and one target holding the same rows. Each is converted by the program as a
// user runs it, in a process of its own, one after the other in rounds so that both meet the same
// load; per benchmark: wall time, processor time and the child's resident peak (peak_MB), each
// the median of the rounds. Then a table of both layouts and their ratios per count (aim: at most
// 2 for time and memory at 10,000).
// --rounds=N sets the number of rounds (default 3).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_rounds.h"
#include "bench/bench_temp_folder.h"

namespace {

namespace fs = std::filesystem;

const int kCounts[] = {1000, 4000, 10000};

// A project of Targets targets of Rows rows each.
std::string Project(int Targets, int Rows) {
  std::string Text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n"
      "  <lang id=\"de\"/>\n";
  for (int T = 0; T < Targets; ++T) {
    const std::string Name = "t" + std::to_string(T) + ".ini";
    Text += "  <target name=\"" + Name + "\" class=\"TIniTarget\" status=\"0\" filename=\"" + Name +
            "\">\n    <node name=\"S\" class=\"TIniNode\" status=\"0\">\n";
    for (int R = 0; R < Rows; ++R) {
      const std::string Native = "Text " + std::to_string(T) + " " + std::to_string(R);
      Text += "      <row name=\"k" + std::to_string(R) + "\" status=\"0\"><native>" + Native +
              "</native><lang id=\"de\" status=\"3\">" + Native + " de</lang></row>\n";
    }
    Text += "    </node>\n  </target>\n";
  }
  return Text + "</document>\n";
}

struct TCost {
  double Wall = 0, Cpu = 0, PeakMb = 0;
};

// One conversion by the program, in a child of its own; the new file is removed afterwards.
TCost Convert(const fs::path& File) {
  fs::remove(File.string() + ".q7p");
  const auto Start = std::chrono::steady_clock::now();
  const pid_t Child = ::fork();
  if (Child == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
    ::execl(QL_CONVERTER_PROGRAM, "qpr2q7p", File.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  ::wait4(Child, &Status, 0, &Usage);
  TCost Cost;
  Cost.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  Cost.Cpu = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
             double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
  Cost.PeakMb = double(Usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || !fs::exists(File.string() + ".q7p")) {
    std::fprintf(stderr, "%s was not converted (status %d)\n", File.c_str(), Status);
    std::exit(1);
  }
  fs::remove(File.string() + ".q7p");
  return Cost;
}

struct TMeasured {
  TCost Many, One;
};
std::map<int, TMeasured> GMeasured;

void MeasureAll(const fs::path& Folder, size_t Rounds) {
  for (const int Count : kCounts) {
    const fs::path Many = Folder / ("many" + std::to_string(Count) + ".qpr");
    const fs::path One = Folder / ("one" + std::to_string(Count) + ".qpr");
    std::ofstream(Many, std::ios::binary) << Project(Count, 1);
    std::ofstream(One, std::ios::binary) << Project(1, Count);
    std::vector<double> MW, MC, MP, OW, OC, OP;
    for (size_t R = 0; R < Rounds; ++R) {
      const TCost M = Convert(Many), O = Convert(One);
      MW.push_back(M.Wall), MC.push_back(M.Cpu), MP.push_back(M.PeakMb);
      OW.push_back(O.Wall), OC.push_back(O.Cpu), OP.push_back(O.PeakMb);
    }
    GMeasured[Count] = {{qlbench::Median(MW), qlbench::Median(MC), qlbench::Median(MP)},
                       {qlbench::Median(OW), qlbench::Median(OC), qlbench::Median(OP)}};
  }
}

void Report(benchmark::State& State, const TCost& Cost) {
  for (auto _ : State) State.SetIterationTime(Cost.Wall);
  State.counters["cpu_s"] = Cost.Cpu;
  State.counters["peak_MB"] = Cost.PeakMb;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t Rounds = qlbench::TakeSize(argc, argv, "--rounds=", 3);
  benchmark::Initialize(&argc, argv);
  qlbench::TTempFolder Folder("ql-bench-many-targets");
  MeasureAll(Folder.Path(), Rounds < 1 ? 1 : Rounds);
  for (const auto& [Count, Measured] : GMeasured) {
    benchmark::RegisterBenchmark(("ManyTargets/" + std::to_string(Count) + "_targets_of_one_row").c_str(),
                                 [Cost = Measured.Many](benchmark::State& S) { Report(S, Cost); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ManyTargets/one_target_of_" + std::to_string(Count) + "_rows").c_str(),
                                 [Cost = Measured.One](benchmark::State& S) { Report(S, Cost); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%8s  %12s %12s %6s  %12s %12s %6s  %10s %10s %6s\n", "targets", "many wall s", "one wall s",
              "ratio", "many cpu s", "one cpu s", "ratio", "many MB", "one MB", "ratio");
  for (const auto& [Count, M] : GMeasured)
    std::printf("%8d  %12.3f %12.3f %6.2f  %12.3f %12.3f %6.2f  %10.1f %10.1f %6.2f\n", Count, M.Many.Wall, M.One.Wall,
                M.Many.Wall / M.One.Wall, M.Many.Cpu, M.One.Cpu, M.Many.Cpu / M.One.Cpu, M.Many.PeakMb, M.One.PeakMb,
                M.Many.PeakMb / M.One.PeakMb);
  std::printf("(aim at 10,000: at most 2 for time and memory; %zu rounds, medians)\n", Rounds);
  benchmark::Shutdown();
  return 0;
}
