// The XML reader on a generated 50 MB project-shaped file (document, target, node, row and lang
// elements with attributes and texts), beside libxml2's xmlReadMemory on the same bytes.
// Reported per run: MB/s (bytes_per_second), the heap the finished tree holds (tree_MB, and
// tree_x_file against the file's size) and the growth of the resident peak during one parse
// measured in a child process (peak_MB).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "core/small_utils.h"
#include "core/xml_file.h"

#if QL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace {

using namespace ql;

const std::string& ProjectBytes() {
  static const std::string Bytes = [] {
    std::string S;
    S.reserve(51 << 20);
    S += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<document version=\"6\" name=\"Bench project\">\r\n";
    S += "  <lang id=\"de_DE\" codepage=\"1252\"/>\r\n  <lang id=\"fr_FR\" codepage=\"1252\"/>\r\n";
    char Line[512];
    int Row = 0;
    for (int Target = 0; S.size() < (50u << 20); ++Target) {
      std::snprintf(Line, sizeof Line,
                    "  <target class=\"TWin32Target\" name=\"App%d.exe\" file=\"C:\\Projects\\App%d\\App%d.exe\">\r\n",
                    Target, Target, Target);
      S += Line;
      for (int Node = 0; Node < 20; ++Node) {
        std::snprintf(Line, sizeof Line, "    <node name=\"Form%d\" class=\"TFormNode\">\r\n", Node);
        S += Line;
        for (int R = 0; R < 25; ++R, ++Row) {
          std::snprintf(Line, sizeof Line,
                        "      <row name=\"Label%d.Caption\" status=\"2\" maxlen=\"%d\">\r\n"
                        "        <native>Hello world &amp; number %d</native>\r\n"
                        "        <lang id=\"de_DE\" status=\"4\">Hallo Welt Nummer %d</lang>\r\n"
                        "        <lang id=\"fr_FR\" status=\"3\">Bonjour le monde num\xC3\xA9ro %d</lang>\r\n"
                        "      </row>\r\n",
                        R, 40 + R, Row, Row, Row);
          S += Line;
        }
        S += "    </node>\r\n";
      }
      S += "  </target>\r\n";
    }
    S += "</document>\r\n";
    return S;
  }();
  return Bytes;
}

// Freed memory stays with the process, so later runs reuse touched pages.
void KeepHeap() {
  static bool Done = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
  }();
  (void)Done;
}

size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

long StatusKb(const char* Field) {
  std::ifstream In("/proc/self/status");
  std::string Line;
  while (std::getline(In, Line))
    if (Line.rfind(Field, 0) == 0) return std::atol(Line.c_str() + std::strlen(Field));
  return 0;
}

// Peak resident growth of one parse, in MB, measured in a child so runs do not mix.
double PeakGrowthMb(const std::function<void()>& Parse) {
  const pid_t Child = fork();
  if (Child == 0) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
    const long Before = StatusKb("VmRSS:");
    Parse();
    const long Peak = StatusKb("VmHWM:");
    std::FILE* Out = std::fopen("/tmp/ql_bench_xml_peak", "w");
    if (Out) {
      std::fprintf(Out, "%ld\n", Peak - Before);
      std::fclose(Out);
    }
    _exit(0);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  long Kb = 0;
  if (std::FILE* In = std::fopen("/tmp/ql_bench_xml_peak", "r")) {
    if (std::fscanf(In, "%ld", &Kb) != 1) Kb = 0;
    std::fclose(In);
  }
  return Kb / 1024.0;
}

void BM_QlXmlReader(benchmark::State& State) {
  KeepHeap();
  const std::string& Bytes = ProjectBytes();
  TMemoryStream Input(Bytes);
  auto ParseOnce = [&](size_t* TreeBytes) {
    const size_t Before = HeapInUse();
    TQlXmlFile F(u"document");
    F.Options = 0;  // as the project loader reads
    Input.SetPosition(0);
    F.LoadFromStream(Input, false);
    if (TreeBytes) *TreeBytes = HeapInUse() - Before;
    benchmark::DoNotOptimize(F.Root());
  };
  ParseOnce(nullptr);  // warm the heap
  size_t Tree = 0;
  for (auto _ : State) ParseOnce(&Tree);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
  State.counters["file_MB"] = Bytes.size() / 1048576.0;
  State.counters["tree_MB"] = Tree / 1048576.0;
  State.counters["tree_x_file"] = double(Tree) / double(Bytes.size());
  State.counters["peak_MB"] = PeakGrowthMb([&] { ParseOnce(nullptr); });
}
BENCHMARK(BM_QlXmlReader)->Unit(benchmark::kMillisecond)->MinTime(3);

#if QL_HAVE_LIBXML2
void BM_LibXml2ReadMemory(benchmark::State& State) {
  KeepHeap();
  const std::string& Bytes = ProjectBytes();
  xmlInitParser();
  auto ParseOnce = [&](size_t* TreeBytes, bool Free) {
    const size_t Before = HeapInUse();
    xmlDocPtr Doc = xmlReadMemory(Bytes.data(), int(Bytes.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
    if (TreeBytes) *TreeBytes = HeapInUse() - Before;
    benchmark::DoNotOptimize(Doc);
    if (Free) xmlFreeDoc(Doc);
  };
  ParseOnce(nullptr, true);
  size_t Tree = 0;
  for (auto _ : State) ParseOnce(&Tree, true);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
  State.counters["file_MB"] = Bytes.size() / 1048576.0;
  State.counters["tree_MB"] = Tree / 1048576.0;
  State.counters["tree_x_file"] = double(Tree) / double(Bytes.size());
  State.counters["peak_MB"] = PeakGrowthMb([&] { ParseOnce(nullptr, false); });
}
BENCHMARK(BM_LibXml2ReadMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

}  // namespace

BENCHMARK_MAIN();
