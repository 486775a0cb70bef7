// The XML reader on a generated 50 MB project-shaped file (document, target, node, row and lang
// elements with attributes and texts), beside libxml2's xmlReadMemory on the same bytes; and on
// worst-case shapes of hostile input.
// Reported per run: MB/s (bytes_per_second); and, measured once in a fresh process of this
// program (so neither reader finds memory the other left behind), the heap the finished tree
// holds (tree_MB, and tree_x_file against the file's size) and the growth of the resident peak
// during that parse (peak_MB).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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

void ParseQl(const std::string& Bytes, TMemoryStream& Input) {
  TQlXmlFile F(u"document");
  F.Options = 0;  // as the project loader reads
  Input.SetPosition(0);
  F.LoadFromStream(Input, false);
  benchmark::DoNotOptimize(F.Root());
  (void)Bytes;
}

// In the fresh process: parse once and print "tree-bytes peak-kb"; the tree is kept until then.
int Measure(const std::string& Which) {
  const std::string& Bytes = ProjectBytes();
  TMemoryStream Input(Bytes);
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
  const long RssBefore = StatusKb("VmRSS:");
  const size_t HeapBefore = HeapInUse();
  size_t Tree = 0;
  if (Which == "ql") {
    TQlXmlFile F(u"document");
    F.Options = 0;
    F.LoadFromStream(Input, false);
    Tree = HeapInUse() - HeapBefore;
    std::printf("%zu %ld\n", Tree, StatusKb("VmHWM:") - RssBefore);
  }
#if QL_HAVE_LIBXML2
  if (Which == "libxml2") {
    xmlDocPtr Doc = xmlReadMemory(Bytes.data(), int(Bytes.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
    Tree = HeapInUse() - HeapBefore;
    std::printf("%zu %ld\n", Tree, StatusKb("VmHWM:") - RssBefore);
    xmlFreeDoc(Doc);
  }
#endif
  return 0;
}

void MeasureInFreshProcess(benchmark::State& State, const char* Which, size_t FileBytes) {
  const std::string Cmd = "/proc/" + std::to_string(getpid()) + "/exe --measure=" + Which;
  size_t Tree = 0;
  long PeakKb = 0;
  if (std::FILE* P = popen(Cmd.c_str(), "r")) {
    if (std::fscanf(P, "%zu %ld", &Tree, &PeakKb) != 2) Tree = 0, PeakKb = 0;
    pclose(P);
  }
  State.counters["file_MB"] = FileBytes / 1048576.0;
  State.counters["tree_MB"] = Tree / 1048576.0;
  State.counters["tree_x_file"] = double(Tree) / double(FileBytes);
  State.counters["peak_MB"] = PeakKb / 1024.0;
}

void BM_QlXmlReader(benchmark::State& State) {
  KeepHeap();
  const std::string& Bytes = ProjectBytes();
  TMemoryStream Input(Bytes);
  ParseQl(Bytes, Input);  // warm the heap
  for (auto _ : State) ParseQl(Bytes, Input);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
  MeasureInFreshProcess(State, "ql", Bytes.size());
}
BENCHMARK(BM_QlXmlReader)->Unit(benchmark::kMillisecond)->MinTime(3);

// Worst cases of hostile shapes; each must stay linear in the size of the file.
std::string RepeatedBody(const std::string& Head, const std::string& Piece, size_t Bytes) {
  std::string S = Head + "<r>";
  while (S.size() < Bytes) S += Piece;
  return S + "</r>";
}

void BM_QlXmlReaderWorstCase(benchmark::State& State, std::string Bytes) {
  TMemoryStream Input(Bytes);
  for (auto _ : State) {
    TQlXmlFile F;
    Input.SetPosition(0);
    try {
      F.LoadFromStream(Input, false);
    } catch (const XMLException&) {
      // the malformed references fail, once the whole text is read
    }
    benchmark::DoNotOptimize(F.Root());
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
// "&#1" repeated without ";": each "&" looked for a ";" to the end of the text.
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, char_refs_without_semicolon, RepeatedBody("", "&#1", 600 << 10))
    ->Unit(benchmark::kMillisecond);
// An entity of text and markup used many times: each piece of its replacement scanned the rest.
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, markup_entity_used_often,
                  RepeatedBody("<!DOCTYPE r [<!ENTITY e \"a<b/>c\">]>", "&e;", 300 << 10))
    ->Unit(benchmark::kMillisecond);
// The same with a shorter entity inside: each inner replacement moved the rest of the buffer.
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, nested_entity_used_often,
                  RepeatedBody("<!DOCTYPE r [<!ENTITY f \"t\"><!ENTITY e \"<b/>&f;\">]>", "&e;", 300 << 10))
    ->Unit(benchmark::kMillisecond);

#if QL_HAVE_LIBXML2
void BM_LibXml2ReadMemory(benchmark::State& State) {
  KeepHeap();
  const std::string& Bytes = ProjectBytes();
  xmlInitParser();
  auto ParseOnce = [&] {
    xmlDocPtr Doc = xmlReadMemory(Bytes.data(), int(Bytes.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
    benchmark::DoNotOptimize(Doc);
    xmlFreeDoc(Doc);
  };
  ParseOnce();
  for (auto _ : State) ParseOnce();
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
  MeasureInFreshProcess(State, "libxml2", Bytes.size());
}
BENCHMARK(BM_LibXml2ReadMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

}  // namespace

int main(int argc, char** argv) {
  KeepHeap();
  if (argc == 2 && std::strncmp(argv[1], "--measure=", 10) == 0) return Measure(argv[1] + 10);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
