// The converter on a generated old project of 200,000 string rows in 5 languages: the whole
// conversion (load, collect, write the new file) beside loading the project alone, beside
// libxml2 merely parsing the same file (as "xmllint --noout" does) and beside pugixml loading
// it into its tree and saving that again (the peer of a conversion), in one run.
// Reported per benchmark: wall time per run, rows per second, the project file's size and,
// measured once in a fresh process of this program (so that neither finds memory the other left
// behind), the growth of the resident peak during one run (peak_MB). Then rounds run the jobs one
// after another as a user waits for them: each once, in a fresh process of its own (which pays
// for faulting in its memory, as every run of the program does), the converter program itself
// on the console among them; the processor time of each process (user + system, start-up and
// exit included) is taken, and the ratios are printed as the median of the rounds' ratios: the
// program against pugixml's load and save (aim: at most 1x), the conversion against the load
// (aim: at most 1.3x) and against libxml2's parse (aim: at most 1x); and the conversion's peak
// memory against the loaded document's plus the output file, and against pugixml's load and save
// (aim: at most either), with the machine's load beside the figures.
// --generate=File only writes the project (for bench/convert_instructions.sh, which counts the
// instructions of "--measure=convert:File" and "--measure=pugixml:File" with callgrind).
// --rounds=N sets the number of rounds (default 5; with a --benchmark_filter none unless asked).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#ifdef QL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif
#ifdef QL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include "Utils/qpr2q7p/qpr_project.h"
#include "bench/bench_rounds.h"
#include "Utils/qpr2q7p/startup.h"
#include "core/task.h"
#include "document/document.h"
#include "document/target_factory.h"
#include "document/targets.h"

namespace {

using namespace ql;

constexpr int kRowsPerNode = 500;
// QL_BENCH_CONVERT_NODES picks a smaller project for profiling runs (default 400 nodes).
const int kNodes = [] {
  const char* Text = std::getenv("QL_BENCH_CONVERT_NODES");
  const int Value = Text ? std::atoi(Text) : 0;
  return Value > 0 && Value <= 400 ? Value : 400;
}();
const int kRows = kNodes * kRowsPerNode;
const char* const kLanguages[] = {"de_DE", "fr_FR", "fi_FI", "ja_JP", "sv_SE"};

std::filesystem::path WorkDir() {
  return std::filesystem::temp_directory_path() / ("ql_bench_convert_" + std::to_string(getpid()));
}

// Writes the project: one Java archive target (a kind the converter program knows, whose row
// names are kept as they are), 400 nodes of 500 captions each, every row translated into the five
// languages.
void WriteProject(const std::filesystem::path& FileName) {
  std::ofstream Out(FileName, std::ios::binary);
  Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<document version=\"6.2.21\">\r\n";
  for (const char* Language : kLanguages) Out << "  <lang id=\"" << Language << "\"/>\r\n";
  Out << "  <target class=\"TJavaBinaryTarget\" name=\"app.jar\">\r\n";
  char Line[1024];
  for (int Node = 0; Node < kNodes; ++Node) {
    std::snprintf(Line, sizeof Line, "    <node class=\"TJavaNode\" name=\"Form%03d\">\r\n", Node);
    Out << Line;
    for (int Row = 0; Row < kRowsPerNode; ++Row) {
      const int N = Node * kRowsPerNode + Row;
      std::snprintf(Line, sizeof Line,
                    "      <row name=\"Label%03d.Caption\" chars=\"%d\">\r\n"
                    "        <native>Caption number %d &amp; more</native>\r\n"
                    "        <lang id=\"de_DE\" status=\"3\">Beschriftung Nummer %d</lang>\r\n"
                    "        <lang id=\"fr_FR\" status=\"4\">L\xC3\xA9gende num\xC3\xA9ro %d</lang>\r\n"
                    "        <lang id=\"fi_FI\" status=\"1\" comment=\"check\">Otsikko %d</lang>\r\n"
                    "        <lang id=\"ja_JP\" status=\"2\">\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\x97\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3 %d</lang>\r\n"
                    "        <lang id=\"sv_SE\">Rubrik %d</lang>\r\n"
                    "      </row>\r\n",
                    Row, 20 + Row % 40, N, N, N, N, N, N);
      Out << Line;
    }
    Out << "    </node>\r\n";
  }
  Out << "  </target>\r\n</document>\r\n";
}

const std::filesystem::path& ProjectFile() {
  static const std::filesystem::path File = [] {
    std::filesystem::create_directories(WorkDir());
    const std::filesystem::path Name = WorkDir() / "bench.qpr";
    WriteProject(Name);
    return Name;
  }();
  return File;
}

void LoadOnly(const std::filesystem::path& FileName) {
  TTask Task;
  SetGlobalTask(&Task);
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(FileName.string());
  benchmark::DoNotOptimize(Document->GetNodeCount());
  TDocument::Close(std::move(Document));
  SetGlobalTask(nullptr);
}

void ConvertWhole(const std::filesystem::path& FileName) {
  TQPRProject Project(Utf8ToWide(FileName.string()));
  Project.Save(Utf8ToWide(FileName.string() + ".q7p"));
}

#ifdef QL_HAVE_LIBXML2
// libxml2 parsing the same file into its tree and freeing it, as "xmllint --noout" does.
void LibXml2Parse(const std::filesystem::path& FileName) {
  xmlDocPtr Doc = xmlReadFile(FileName.string().c_str(), nullptr, XML_PARSE_HUGE);
  benchmark::DoNotOptimize(Doc);
  xmlFreeDoc(Doc);
}
#endif

#ifdef QL_HAVE_PUGIXML
// pugixml loading the file into its tree and saving the tree to a new file.
void PugixmlLoadSave(const std::filesystem::path& FileName) {
  pugi::xml_document Doc;
  if (!Doc.load_file(FileName.c_str())) return;
  Doc.save_file((FileName.string() + ".pugi.xml").c_str());
}
#endif

std::map<std::string, double>& Results() {
  static std::map<std::string, double> R;
  return R;
}

using qlbench::StatusKb;

// One run of a job; callgrind counts only within it (--toggle-collect='*RunMeasuredJob*').
[[gnu::noinline]] void RunMeasuredJob(const std::string& Which, const std::filesystem::path& FileName) {
  if (Which == "load")
    LoadOnly(FileName);
  else if (Which == "convert")
    ConvertWhole(FileName);
#ifdef QL_HAVE_LIBXML2
  else if (Which == "libxml2")
    LibXml2Parse(FileName);
#endif
#ifdef QL_HAVE_PUGIXML
  else if (Which == "pugixml")
    PugixmlLoadSave(FileName);
#endif
}

// In a fresh process of this program: "--measure=Which:File" prints the growth of the resident
// peak in kB during one run; "--run=Which:File" runs it once, as a program of its own would.
int Measure(const std::string& Flag, const std::string& Which, const std::filesystem::path& FileName) {
  const std::function<void()> Job = [&] { RunMeasuredJob(Which, FileName); };
  if (Flag == "run") {
    Job();
    return 0;
  }
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
  const long Before = StatusKb("VmRSS:");
  Job();
  std::printf("%ld\n", StatusKb("VmHWM:") - Before);
  return 0;
}

// The command that runs Which in a fresh process of this program; the path is quoted for the
// shell (a quote inside it closes, escapes and reopens).
std::string ChildCommand(const std::string& Flag, const std::string& Which) {
  std::string Path;
  for (char C : ProjectFile().string()) Path += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return "/proc/" + std::to_string(getpid()) + "/exe '--" + Flag + "=" + Which + ":" + Path + "'";
}

// The processor time (user + system) of one run of Argv in a process of its own, start-up and
// exit included, and its resident peak in kB; 0 when it failed.
struct TChildRun {
  double Seconds = 0;
  long PeakKb = 0;
};
TChildRun RunChild(const std::vector<std::string>& Argv) {
  std::vector<char*> Args;
  for (const std::string& Arg : Argv) Args.push_back(const_cast<char*>(Arg.c_str()));
  Args.push_back(nullptr);
  const pid_t Child = ::fork();
  if (Child == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execv(Args[0], Args.data());
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  if (Child < 0 || ::wait4(Child, &Status, 0, &Usage) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return {};
  TChildRun Run;
  Run.Seconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
  Run.PeakKb = Usage.ru_maxrss;
  return Run;
}

// One run of a job as a user meets it: "program" is the converter program on the console and
// "pugixml" bench/pugixml_load_save.cpp, the others this program's jobs, each in a fresh process. The new file goes first, so that the
// program does not stop at the question whether to overwrite it.
TChildRun RunFresh(const std::string& Which) {
  std::error_code Error;
  std::filesystem::remove(ProjectFile().string() + ".q7p", Error);
  if (Which == "program") return RunChild({QL_CONVERTER_PROGRAM, ProjectFile().string()});
#ifdef QL_PUGIXML_PROGRAM
  // pugixml as a program of its own: it pays for no start-up of the engine.
  if (Which == "pugixml") return RunChild({QL_PUGIXML_PROGRAM, ProjectFile().string(), ProjectFile().string() + ".pugi.xml"});
#endif
  return RunChild({"/proc/" + std::to_string(getpid()) + "/exe", "--run=" + Which + ":" + ProjectFile().string()});
}

void Report(benchmark::State& State, const char* Which) {
  long PeakKb = 0;
  if (std::FILE* P = popen(ChildCommand("measure", Which).c_str(), "r")) {
    if (std::fscanf(P, "%ld", &PeakKb) != 1) PeakKb = 0;
    pclose(P);
  }
  State.counters["rows"] = kRows;
  State.counters["languages"] = 5;
  State.counters["file_MB"] = double(std::filesystem::file_size(ProjectFile())) / 1048576.0;
  State.counters["rows_per_s"] = benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate);
  State.counters["peak_MB"] = PeakKb / 1024.0;
  Results()[std::string(Which) + "_peak_kb"] = double(PeakKb);
}

// One unmeasured run first: the first run of a process pays for faulting in the memory later
// runs reuse, which would favour whichever benchmark comes second.
template <class F>
void TimeRuns(benchmark::State& State, F&& Once) {
  Once();
  for (auto _ : State) Once();
}

void BM_LoadProjectOnly(benchmark::State& State) {
  TimeRuns(State, [] { LoadOnly(ProjectFile()); });
  Report(State, "load");
}
BENCHMARK(BM_LoadProjectOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ConvertProject(benchmark::State& State) {
  TimeRuns(State, [] { ConvertWhole(ProjectFile()); });
  Report(State, "convert");
  Results()["output_kb"] = double(std::filesystem::file_size(ProjectFile().string() + ".q7p")) / 1024.0;
}
BENCHMARK(BM_ConvertProject)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

#ifdef QL_HAVE_LIBXML2
void BM_LibXml2ParseOnly(benchmark::State& State) {
  TimeRuns(State, [] { LibXml2Parse(ProjectFile()); });
  State.counters["file_MB"] = double(std::filesystem::file_size(ProjectFile())) / 1048576.0;
}
BENCHMARK(BM_LibXml2ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
#endif

#ifdef QL_HAVE_PUGIXML
void BM_PugixmlLoadSave(benchmark::State& State) {
  TimeRuns(State, [] { PugixmlLoadSave(ProjectFile()); });
  Report(State, "pugixml");
}
BENCHMARK(BM_PugixmlLoadSave)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
#endif

const char* Verdict(bool Met) { return Met ? "met" : "not met"; }

// The load, the conversion and libxml2's parse in interleaved rounds; prints the ratios.
void PrintRatios(int Rounds) {
  auto& R = Results();
  if (Rounds > 0) {
    std::vector<std::string> Jobs{"load", "convert"};
#ifdef QL_HAVE_LIBXML2
    Jobs.push_back("libxml2");
#endif
#ifdef QL_HAVE_PUGIXML
    Jobs.push_back("pugixml");
#endif
    Jobs.push_back("program");
    qlbench::TTimes T;
    for (int Round = 0; Round < Rounds; ++Round)
      for (const std::string& Job : Jobs) {
        const TChildRun Run = RunFresh(Job);
        T[Job].push_back(Run.Seconds);  // 0 when it failed: that round is left out
        if (Job == "program" && Run.PeakKb > 0) R["program_peak_kb"] = double(Run.PeakKb);
      }
    std::printf("%d interleaved rounds of first runs in fresh processes, processor time (user + system), median of the"
                " rounds' ratios (fastest runs: program %.0f ms, load %.0f ms, conversion %.0f ms, libxml2 %.0f ms,"
                " pugixml %.0f ms):\n",
                Rounds, qlbench::Min(T["program"]) * 1000, qlbench::Min(T["load"]) * 1000,
                qlbench::Min(T["convert"]) * 1000, qlbench::Min(T["libxml2"]) * 1000, qlbench::Min(T["pugixml"]) * 1000);
    if (T.count("pugixml")) {
      const double P = qlbench::MedianRatio(T["program"], T["pugixml"]);
      std::printf("converter program / pugixml load and save time: %.2fx (what a user waits for; aim: at most 1x, %s)\n", P,
                  Verdict(P <= 1));
    }
    const double X = qlbench::MedianRatio(T["convert"], T["load"]);
    std::printf("conversion / load time: %.2fx (aim: at most 1.3x, %s)\n", X, Verdict(X <= 1.3));
    if (T.count("libxml2")) {
      const double Y = qlbench::MedianRatio(T["convert"], T["libxml2"]);
      std::printf("conversion / libxml2 parse time: %.2fx (aim: at most 1x, %s)\n", Y, Verdict(Y <= 1));
    }
    if (T.count("pugixml")) {
      const double Z = qlbench::MedianRatio(T["convert"], T["pugixml"]);
      std::printf("conversion / pugixml load and save time: %.2fx (aim: at most 1.5x, %s)\n", Z, Verdict(Z <= 1.5));
    }
  }
  if (R.count("convert_peak_kb") && R.count("load_peak_kb") && R.count("output_kb")) {
    const double Bound = R["load_peak_kb"] + R["output_kb"];
    std::printf("conversion peak: %.0f MB; loaded document %.0f MB + output file %.0f MB = %.0f MB (aim: at most that, %s)\n",
                R["convert_peak_kb"] / 1024, R["load_peak_kb"] / 1024, R["output_kb"] / 1024, Bound / 1024,
                Verdict(R["convert_peak_kb"] <= Bound));
  }
  if (R.count("convert_peak_kb") && R.count("pugixml_peak_kb")) {
    const double File = double(std::filesystem::file_size(ProjectFile())) / 1024.0;
    std::printf("conversion peak: %.0f MB (%.1fx the file); pugixml load and save %.0f MB (%.1fx) (aim: at most that, %s)\n",
                R["convert_peak_kb"] / 1024, R["convert_peak_kb"] / File, R["pugixml_peak_kb"] / 1024,
                R["pugixml_peak_kb"] / File, Verdict(R["convert_peak_kb"] <= R["pugixml_peak_kb"]));
  }
  if (R.count("program_peak_kb") && R.count("pugixml_peak_kb")) {
    const double File = double(std::filesystem::file_size(ProjectFile())) / 1024.0;
    std::printf("converter program peak: %.0f MB (%.1fx the file; aim: at most 2x, %s)\n", R["program_peak_kb"] / 1024,
                R["program_peak_kb"] / File, Verdict(R["program_peak_kb"] <= 2 * File));
  }
  std::ifstream LoadAverage("/proc/loadavg");
  std::string Load;
  std::getline(LoadAverage, Load);
  std::printf("machine load (/proc/loadavg): %s\n", Load.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path Work = WorkDir();
  std::filesystem::create_directories(Work);
  int Status = 0;
  {
    TStartUpScope StartUp(Work / "debug.log");
    if (argc == 2 && std::strncmp(argv[1], "--generate=", 11) == 0) {
      WriteProject(argv[1] + 11);
    } else if (argc == 2 && (std::strncmp(argv[1], "--measure=", 10) == 0 || std::strncmp(argv[1], "--run=", 6) == 0)) {
      const std::string Flag = argv[1][2] == 'm' ? "measure" : "run";
      const std::string Request = argv[1] + 3 + Flag.size();
      const size_t Colon = Request.find(':');
      Status = Measure(Flag, Request.substr(0, Colon), Request.substr(Colon + 1));
    } else {
      const int Rounds = qlbench::TakeRounds(argc, argv, 5);
      benchmark::Initialize(&argc, argv);
      if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
      benchmark::RunSpecifiedBenchmarks();
      PrintRatios(Rounds);
      benchmark::Shutdown();
    }
  }
  std::error_code Error;
  std::filesystem::remove_all(Work, Error);
  return Status;
}
