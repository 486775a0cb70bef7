// CPU-time ratios from interleaved rounds: every job runs once per round, one after another, so
// that the jobs compared within a round meet the same load on the machine, each in a process of
// its own; a ratio is the median of the rounds' ratios. The process's CPU time is used: the
// ratios compare work, which other load stretches less than it stretches wall time.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qlbench {

// A field of /proc/self/status in kB ("VmHWM:" the resident peak, "VmRSS:" the resident size); 0
// when absent.
inline long StatusKb(const char* Field) {
  std::ifstream In("/proc/self/status");
  std::string Line;
  while (std::getline(In, Line))
    if (Line.rfind(Field, 0) == 0) return std::atol(Line.c_str() + std::strlen(Field));
  return 0;
}

inline double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// The number of an option "--name=N" of the command line, taken out of argv (Google Benchmark
// refuses options it does not know); Default when absent.
inline size_t TakeSize(int& argc, char** argv, const char* Name, size_t Default) {
  const size_t N = std::strlen(Name);
  for (int I = 1; I < argc; ++I)
    if (std::strncmp(argv[I], Name, N) == 0) {
      const size_t Value = std::strtoul(argv[I] + N, nullptr, 10);
      for (int J = I; J + 1 < argc; ++J) argv[J] = argv[J + 1];
      --argc;
      return Value;
    }
  return Default;
}

inline double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  const size_t N = V.size();
  return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

inline double Min(const std::vector<double>& V) { return V.empty() ? 0 : *std::min_element(V.begin(), V.end()); }

using TTimes = std::map<std::string, std::vector<double>>;

// In a child process: Job once unmeasured, then the CPU seconds of a second run.
inline double SecondRunSeconds(const std::function<void()>& Job) {
  Job();
  const double Start = CpuSeconds();
  Job();
  return CpuSeconds() - Start;
}

// Rounds of jobs each run in a child process of its own (Command(Job) starts it; the child
// prints the seconds SecondRunSeconds gave, then any figures of its own): no job meets memory
// another left behind in the heap.
inline TTimes RunRoundsInChildren(int Rounds, const std::vector<std::string>& Jobs,
                                  const std::function<std::string(const std::string&)>& Command) {
  TTimes Times;
  for (int Round = 0; Round < Rounds; ++Round)
    for (const auto& Job : Jobs)
      if (std::FILE* P = popen(Command(Job).c_str(), "r")) {
        double Seconds = 0;
        if (std::fscanf(P, "%lf", &Seconds) != 1) Seconds = 0;
        // Further figures the child printed go under "Job#1", "Job#2"...
        double More = 0;
        for (int K = 1; std::fscanf(P, "%lf", &More) == 1; ++K) Times[Job + "#" + std::to_string(K)].push_back(More);
        pclose(P);
        Times[Job].push_back(Seconds);  // 0 when the child failed: that round is left out

      }
  return Times;
}

// The median over the rounds of A's time over B's, each divided by its own size (bytes, say).
inline double MedianRatio(const std::vector<double>& A, const std::vector<double>& B, double SizeA = 1,
                          double SizeB = 1) {
  std::vector<double> Ratios;
  for (size_t I = 0; I < A.size() && I < B.size(); ++I)
    if (A[I] > 0 && B[I] > 0) Ratios.push_back(A[I] / SizeA / (B[I] / SizeB));
  return Median(Ratios);
}

// Takes "--rounds=N" out of the arguments. Without it: Default, or none when the run is narrowed
// by --benchmark_filter.
inline int TakeRounds(int& argc, char** argv, int Default) {
  int Rounds = Default;
  bool Filtered = false, Asked = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strncmp(argv[I], "--benchmark_filter", 18) == 0) Filtered = true;
    if (std::strncmp(argv[I], "--rounds=", 9) != 0) continue;
    Rounds = std::atoi(argv[I] + 9);
    Asked = true;
    for (int J = I; J + 1 < argc; ++J) argv[J] = argv[J + 1];
    --argc;
    --I;
  }
  return Filtered && !Asked ? 0 : Rounds;
}

}  // namespace qlbench
