// The XML reader on a generated 50 MB project-shaped file (document, target, node, row and lang
// elements with attributes and texts), beside libxml2's xmlReadMemory, expat and pugixml on the
// same bytes; and on worst-case shapes of hostile input.
// Reported per run: MB/s (bytes_per_second); and, measured once in a fresh process of this
// program (so neither reader finds memory the other left behind), the heap the finished tree
// holds (tree_MB, and tree_x_file against the file's size) and the growth of the resident peak
// during that parse (peak_MB).
// BM_InstructionsPerByte runs one parse of a 2 MB file of each shape under callgrind (when
// valgrind is installed) and reports instructions per input byte (instr_per_byte), which do not
// vary with the load of the machine; the worst-case shapes also report their count against the
// plain project shape (x_plain) and against the same shape at a quarter of the size (x_quarter,
// 1.0 for a linear reader).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_rounds.h"
#include "core/page_blocks.h"
#include "core/streams.h"
#include "core/xml_file.h"

#if QL_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif
#if QL_HAVE_EXPAT
#include <expat.h>
#endif
#if QL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QL_HAVE_CALLGRIND 1
#endif

namespace {

using namespace ql;

std::string MakeProject(size_t Size) {
  std::string S;
  S.reserve(Size + (1 << 20));
  S += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<document version=\"6\" name=\"Bench project\">\r\n";
  S += "  <lang id=\"de_DE\" codepage=\"1252\"/>\r\n  <lang id=\"fr_FR\" codepage=\"1252\"/>\r\n";
  char Line[512];
  int Row = 0;
  for (int Target = 0; S.size() < Size; ++Target) {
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
}

const std::string& ProjectBytes() {
  static const std::string Bytes = MakeProject(50u << 20);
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

// The heap's and the blocks the XML arenas and pools take from page chunks.
size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd + PageBlockChunks().BlockBytes; }

using qlbench::StatusKb;

void ParseQl(const std::string& Bytes, TMemoryStream& Input) {
  TQlXmlFile F(u"document");
  // As the project loader reads: no options, progress by percent.
  F.Options = 0;
  F.ProgressByPercent = true;
  F.OnProgress = [](TQlXmlFile&, int, bool&) {};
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

// Figures kept for the summary after the runs.
std::map<std::string, double>& Results() {
  static std::map<std::string, double> R;
  return R;
}

// The process's CPU time: a comparison of two readers that other load on the machine does not
// stretch as it stretches wall time.
double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// Runs Once per iteration and keeps its CPU time per byte under Which.
template <class F>
void TimeRuns(benchmark::State& State, const char* Which, size_t Bytes, F&& Once) {
  double Seconds = 0;
  for (auto _ : State) {
    const double Start = CpuSeconds();
    Once();
    Seconds += CpuSeconds() - Start;
  }
  if (State.iterations() > 0) Results()[Which] = Seconds / double(State.iterations()) / double(Bytes);
}

void BM_QlXmlReader(benchmark::State& State) {
  KeepHeap();
  const std::string& Bytes = ProjectBytes();
  TMemoryStream Input(Bytes);
  ParseQl(Bytes, Input);  // warm the heap
  TimeRuns(State, "ql_cpu_per_byte", Bytes.size(), [&] { ParseQl(Bytes, Input); });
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

// The shapes by name, about Bytes long.
std::string ShapeBytes(const std::string& Shape, size_t Bytes) {
  if (Shape == "project") return MakeProject(Bytes);
  // Texts of 64 KB each.
  if (Shape == "long_texts")
    return RepeatedBody("", "<t>" + std::string(64 << 10, 'x').replace(0, 1, "y") + "</t>\r\n", Bytes);
  // Texts full of predefined entities and character references.
  if (Shape == "many_entities") return RepeatedBody("", "<t>a &amp; b &lt; c &#233; d &#x20AC; &gt;&quot;</t>\r\n", Bytes);
  // "&#1" repeated without ";": each "&" looked for a ";" to the end of the text.
  if (Shape == "char_refs_without_semicolon") return RepeatedBody("", "&#1", Bytes);
  // An entity of text and markup used many times (100,000 times in 300 KB): each piece of its
  // replacement scanned the rest.
  if (Shape == "markup_entity_used_often")
    return RepeatedBody("<!DOCTYPE r [<!ENTITY e \"a<b/>c\">]>", "&e;", Bytes);
  // The same with a shorter entity inside: each inner replacement moved the rest of the buffer.
  if (Shape == "nested_entity_used_often")
    return RepeatedBody("<!DOCTYPE r [<!ENTITY f \"t\"><!ENTITY e \"<b/>&f;\">]>", "&e;", Bytes);
  // The same entity with a character between references: no run of one reference to take.
  if (Shape == "markup_entity_between_texts")
    return RepeatedBody("<!DOCTYPE r [<!ENTITY e \"a<b/>c\">]>", "&e;.", Bytes);
  // The same entity and an entity of plain text in turn.
  if (Shape == "markup_and_plain_entity_in_turn")
    return RepeatedBody("<!DOCTYPE r [<!ENTITY e \"a<b/>c\"><!ENTITY f \"t\">]>", "&e;&f;", Bytes);
  // Two entities of markup in turn: no run of one reference to take, each read where it stands.
  if (Shape == "two_markup_entities_in_turn")
    return RepeatedBody("<!DOCTYPE r [<!ENTITY e \"a<b/>c\"><!ENTITY f \"<d/>\">]>", "&e;&f;", Bytes);
  // The tree markup_entity_used_often makes, written out: what a reference costs against it.
  if (Shape == "markup_entity_written_out") return RepeatedBody("", "a<b/>c", Bytes);
  return {};
}

const char* const WorstShapes[] = {"long_texts", "many_entities", "char_refs_without_semicolon",
                                   "markup_entity_used_often", "nested_entity_used_often",
                                   "markup_entity_between_texts", "markup_and_plain_entity_in_turn"};

void ParseQlOnce(const std::string& Bytes) {
  TMemoryStream Input(Bytes);
  TQlXmlFile F;
  F.Options = 0;
  F.ProgressByPercent = true;
  F.OnProgress = [](TQlXmlFile&, int, bool&) {};
  try {
    F.LoadFromStream(Input, false);
  } catch (const XMLException&) {
    // the malformed references fail, once the whole text is read
  }
  benchmark::DoNotOptimize(F.Root());
}

void BM_QlXmlReaderWorstCase(benchmark::State& State, const char* Shape, size_t Size) {
  const std::string Bytes = ShapeBytes(Shape, Size);
  for (auto _ : State) ParseQlOnce(Bytes);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, long_texts, "long_texts", 8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, many_entities, "many_entities", 8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, char_refs_without_semicolon, "char_refs_without_semicolon", 600 << 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, markup_entity_used_often, "markup_entity_used_often", 300 << 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QlXmlReaderWorstCase, nested_entity_used_often, "nested_entity_used_often", 300 << 10)
    ->Unit(benchmark::kMillisecond);

#if QL_HAVE_LIBXML2
void ParseLibXml2(const std::string& Bytes) {
  xmlDocPtr Doc = xmlReadMemory(Bytes.data(), int(Bytes.size()), "bench.xml", nullptr, XML_PARSE_HUGE);
  benchmark::DoNotOptimize(Doc);
  xmlFreeDoc(Doc);
}

void BM_LibXml2ReadMemory(benchmark::State& State) {
  KeepHeap();
  const std::string& Bytes = ProjectBytes();
  xmlInitParser();
  ParseLibXml2(Bytes);
  for (auto _ : State) ParseLibXml2(Bytes);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
  MeasureInFreshProcess(State, "libxml2", Bytes.size());
}
BENCHMARK(BM_LibXml2ReadMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

#if QL_HAVE_EXPAT
// Expat builds no tree: its handlers count what it reports.
void ParseExpat(const std::string& Bytes) {
  struct TCounts {
    size_t Elements = 0, Chars = 0;
  } Counts;
  XML_Parser P = XML_ParserCreate(nullptr);
  XML_SetUserData(P, &Counts);
  XML_SetElementHandler(
      P, [](void* U, const XML_Char*, const XML_Char**) { ++static_cast<TCounts*>(U)->Elements; },
      [](void*, const XML_Char*) {});
  XML_SetCharacterDataHandler(P, [](void* U, const XML_Char*, int N) { static_cast<TCounts*>(U)->Chars += size_t(N); });
  // In pieces, as a file is read: a whole input in one call is first copied into a buffer of
  // its size, fresh memory every run.
  constexpr size_t Piece = 64 * 1024;
  for (size_t At = 0; At < Bytes.size(); At += Piece) {
    const size_t N = std::min(Piece, Bytes.size() - At);
    if (XML_Parse(P, Bytes.data() + At, int(N), At + N == Bytes.size()) != XML_STATUS_OK) break;
  }
  XML_ParserFree(P);
  benchmark::DoNotOptimize(Counts);
}

void BM_ExpatParse(benchmark::State& State) {
  const std::string& Bytes = ProjectBytes();
  ParseExpat(Bytes);
  TimeRuns(State, "expat_cpu_per_byte", Bytes.size(), [&] { ParseExpat(Bytes); });
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

#if QL_HAVE_PUGIXML
void ParsePugixml(const std::string& Bytes) {
  pugi::xml_document Doc;
  benchmark::DoNotOptimize(Doc.load_buffer(Bytes.data(), Bytes.size()));
}

void BM_PugixmlLoad(benchmark::State& State) {
  const std::string& Bytes = ProjectBytes();
  ParsePugixml(Bytes);
  for (auto _ : State) ParsePugixml(Bytes);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Bytes.size()));
}
BENCHMARK(BM_PugixmlLoad)->Unit(benchmark::kMillisecond)->MinTime(3);
#endif

// ---- instructions per byte under callgrind ----

constexpr size_t CountedBytes = 2 << 20;

// In the process run by callgrind: one parse of Shape (at Size bytes) by the named reader, with
// collection on only around it.
int CountOnce(const std::string& Which, const std::string& Shape, size_t Size) {
  const std::string Bytes = ShapeBytes(Shape, Size);
  if (Which == "ql") ParseQlOnce(Bytes);  // the first parse fills the pools, as in a long run
#if QL_HAVE_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
  if (Which == "ql") ParseQlOnce(Bytes);
#if QL_HAVE_LIBXML2
  if (Which == "libxml2") ParseLibXml2(Bytes);
#endif
#if QL_HAVE_EXPAT
  if (Which == "expat") ParseExpat(Bytes);
#endif
#if QL_HAVE_PUGIXML
  if (Which == "pugixml") ParsePugixml(Bytes);
#endif
#if QL_HAVE_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
  std::printf("%zu\n", Bytes.size());
  return 0;
}

// Instructions per byte of one parse, from a callgrind run of this program; 0 when it failed.
double InstructionsPerByte(const std::string& Which, const std::string& Shape, size_t Size) {
  static std::map<std::string, double> Known;
  const std::string Key = Which + ":" + Shape + ":" + std::to_string(Size);
  if (auto It = Known.find(Key); It != Known.end()) return It->second;
  char Out[] = "/tmp/qlcgXXXXXX";
  const int Fd = mkstemp(Out);
  if (Fd < 0) return 0;
  close(Fd);
  const std::string Cmd = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + std::string(Out) +
                          " /proc/" + std::to_string(getpid()) + "/exe --count=" + Key + " 2>/dev/null";
  size_t Bytes = 0;
  if (std::FILE* P = popen(Cmd.c_str(), "r")) {
    if (std::fscanf(P, "%zu", &Bytes) != 1) Bytes = 0;
    pclose(P);
  }
  unsigned long long Instructions = 0;
  std::ifstream In(Out);
  std::string Line;
  while (std::getline(In, Line))
    if (Line.rfind("totals:", 0) == 0 || Line.rfind("summary:", 0) == 0) Instructions = std::strtoull(Line.c_str() + Line.find(':') + 1, nullptr, 10);
  std::remove(Out);
  const double Result = Bytes && Instructions ? double(Instructions) / double(Bytes) : 0;
  Known[Key] = Result;
  return Result;
}

void BM_InstructionsPerByte(benchmark::State& State, const char* Which, const char* Shape) {
  for (auto _ : State) {
  }
  const double Ipb = InstructionsPerByte(Which, Shape, CountedBytes);
  if (Ipb == 0) {
    State.SkipWithError("callgrind run failed (is valgrind installed?)");
    return;
  }
  State.counters["instr_per_byte"] = Ipb;
  Results()[std::string("ipb:") + Which + ":" + Shape] = Ipb;
  if (std::string(Shape) != "project") {
    const double Plain = InstructionsPerByte(Which, "project", CountedBytes);
    const double Quarter = InstructionsPerByte(Which, Shape, CountedBytes / 4);
    if (Plain > 0) State.counters["x_plain"] = Ipb / Plain;
    if (Plain > 0) Results()[std::string("x_plain:") + Shape] = Ipb / Plain;
    if (Quarter > 0) State.counters["x_quarter"] = Ipb / Quarter;
  }
}
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql, "ql", "project")->Iterations(1);
#if QL_HAVE_LIBXML2
BENCHMARK_CAPTURE(BM_InstructionsPerByte, libxml2, "libxml2", "project")->Iterations(1);
#endif
#if QL_HAVE_EXPAT
BENCHMARK_CAPTURE(BM_InstructionsPerByte, expat, "expat", "project")->Iterations(1);
#endif
#if QL_HAVE_PUGIXML
BENCHMARK_CAPTURE(BM_InstructionsPerByte, pugixml, "pugixml", "project")->Iterations(1);
#endif
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_long_texts, "ql", "long_texts")->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_many_entities, "ql", "many_entities")->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_char_refs_without_semicolon, "ql", "char_refs_without_semicolon")
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_markup_entity_used_often, "ql", "markup_entity_used_often")
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_nested_entity_used_often, "ql", "nested_entity_used_often")
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_markup_entity_written_out, "ql", "markup_entity_written_out")
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_markup_entity_between_texts, "ql", "markup_entity_between_texts")
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_markup_and_plain_entity_in_turn, "ql", "markup_and_plain_entity_in_turn")
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_InstructionsPerByte, ql_two_markup_entities_in_turn, "ql", "two_markup_entities_in_turn")
    ->Iterations(1);

const char* Verdict(bool Met) { return Met ? "met" : "not met"; }

// Each figure beside its aim.
void PrintAims() {
  auto& R = Results();
  if (R.count("ipb:ql:project")) {
    const double Ql = R["ipb:ql:project"];
    std::printf("our reader: %.1f instructions/byte (aim: at most 40, %s)", Ql, Verdict(Ql <= 40));
    for (const char* Other : {"libxml2", "expat", "pugixml"})
      if (R.count(std::string("ipb:") + Other + ":project"))
        std::printf("; %s %.1f", Other, R[std::string("ipb:") + Other + ":project"]);
    std::printf("\n");
  }
  if (R["expat_cpu_per_byte"] > 0 && R.count("ql_cpu_per_byte"))
    std::printf("our reader / expat CPU time: %.2fx (aim: below 1x, %s)\n",
                R["ql_cpu_per_byte"] / R["expat_cpu_per_byte"], Verdict(R["ql_cpu_per_byte"] < R["expat_cpu_per_byte"]));
  for (const char* Shape : WorstShapes)
    if (R.count(std::string("x_plain:") + Shape)) {
      const double X = R[std::string("x_plain:") + Shape];
      std::printf("%s / plain per byte: %.2fx (aim: at most 1.2x, %s)\n", Shape, X, Verdict(X <= 1.2));
    }
  // "&e;" (3 bytes) against "a<b/>c" (6 bytes), the same nodes.
  if (R.count("ipb:ql:markup_entity_used_often") && R.count("ipb:ql:markup_entity_written_out"))
    std::printf("markup_entity_used_often per reference / the same tree written out: %.2fx\n",
                R["ipb:ql:markup_entity_used_often"] * 3 / (R["ipb:ql:markup_entity_written_out"] * 6));
}

}  // namespace

int main(int argc, char** argv) {
  KeepHeap();
  if (argc == 2 && std::strncmp(argv[1], "--measure=", 10) == 0) return Measure(argv[1] + 10);
  if (argc == 2 && std::strncmp(argv[1], "--count=", 8) == 0) {
    // reader:shape:size
    const std::string Spec = argv[1] + 8;
    const size_t A = Spec.find(':'), B = Spec.rfind(':');
    if (A == std::string::npos || B == A) return 1;
    return CountOnce(Spec.substr(0, A), Spec.substr(A + 1, B - A - 1), std::strtoull(Spec.c_str() + B + 1, nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintAims();
  benchmark::Shutdown();
  return 0;
}
