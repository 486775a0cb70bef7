// Scanning a Delphi form stream of 100,000 components (a label, an edit and a list box with two
// items, over and over) into its form model, beside reading the same bytes alone. Each run
// reports the process's peak memory (run one benchmark per process with --benchmark_filter to see
// each one's own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "core/ql_lists.h"
#include "core/streams.h"
#include "core/task.h"
#include "document/document.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "forms/forms_registration.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"
#include "targets/windows/windows_registration.h"

using namespace ql;

namespace {

constexpr int ComponentCount = 100000;

// One length byte, then the text, so a text may have at most 255 bytes: "Left" becomes 04 and its
// four letters.
std::string Short(std::string_view Text) { return std::string(1, static_cast<char>(Text.size())) + std::string(Text); }
// Type byte 3, then the value with its low byte first: 599 (0x257) gives 03 57 02.
std::string Int16(int Value) { return std::string("\x03", 1) + static_cast<char>(Value & 0xFF) + static_cast<char>(Value >> 8); }

const std::string& LargeStream() {
  // Built on the first call and kept, so both benchmarks read the same bytes; they fetch it before
  // their loops, which leaves the building out of the times.
  static const std::string Stream = [] {
    // The zero that ends the form's properties is appended as a counted string, since a plain
    // literal would stop at it. The components that follow are the form's children.
    std::string S = "TPF0" + Short("TMainForm") + Short("MainForm") + Short("Caption") + "\x06" + Short("Big form") +
                    Short("PixelsPerInch") + "\x02\x60" + std::string(1, '\0');
    for (int I = 0; I < ComponentCount; ++I) {
      const std::string N = std::to_string(I);
      switch (I % 3) {
        case 0:
          // Of the two closing zeros, the first ends the label's properties and the second its
          // empty list of children.
          S += Short("TLabel") + Short("Label" + N) + Short("Left") + Int16(I % 600) + Short("Top") + Int16(I % 400) +
               Short("Caption") + "\x06" + Short("Label number " + N) + std::string(2, '\0');
          break;
        case 1:
          S += Short("TEdit") + Short("Edit" + N) + Short("Left") + Int16(I % 600) + Short("Width") + Int16(121) +
               Short("Text") + "\x06" + Short("Value " + N) + std::string(2, '\0');
          break;
        default:
          // 01 opens the list of items, each a 06 string; the first zero closes that list, the
          // other two the component, as above.
          S += Short("TListBox") + Short("List" + N) + Short("Items.Strings") + "\x01\x06" + Short("First " + N) +
               "\x06" + Short("Second " + N) + std::string(1, '\0') + std::string(2, '\0');
      }
    }
    // This last zero ends the form's own list of children.
    return S + std::string(1, '\0');
  }();
  return Stream;
}

long PeakKilobytes() {
  // The kernel keeps a high-water mark that never falls, so a later benchmark in the same process
  // reports at least the earlier one's peak.
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

void Setup() {
  // The static makes the registrations run once, however often the benchmark function is entered.
  static const bool Ready = [] {
    RegisterFieldClasses();
    RegisterLinkClasses();
    RegisterListClasses();
    DocumentUnitInitialization();
    RegisterFormComponents();
    RegisterWindowsTargets();
    // Static because its address is handed out below and must outlive this lambda.
    static TTask Task;
    Task.Verbose = false;
    SetGlobalTask(&Task);
    return true;
  }();
  (void)Ready;
}

// Every byte of the stream, read value by value as a plain reader would: the floor.
void BM_ReadBytes(benchmark::State& State) {
  const std::string& Bytes = LargeStream();
  for (auto _ : State) {
    TMemoryStream In(Bytes);
    uint64_t Sum = 0;
    while (In.Remaining() > 0) Sum += In.ReadByte();
    benchmark::DoNotOptimize(Sum);
  }
  State.counters["peak_kb"] = static_cast<double>(PeakKilobytes());
}

void BM_ScanFormStream(benchmark::State& State) {
  Setup();
  const std::string& Bytes = LargeStream();
  for (auto _ : State) {
    State.PauseTiming();
    auto Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    auto OwnedTarget = QlCreate<TDelphiBinaryTarget>();
    TDelphiBinaryTarget* Target = OwnedTarget.get();
    Target->SetParent(Document.get());
    // Released only once the parent is set, so the object has an owner throughout.
    OwnedTarget.release();
    auto OwnedNode = QlCreate<TVclFormNode>();
    TVclFormNode* Node = OwnedNode.get();
    Node->SetName(u"TMAINFORM");
    Node->SetParent(Target);
    OwnedNode.release();
    // Skips the four bytes of "TPF0": the scan starts at the form's class name.
    TMemoryStream In(Bytes.substr(4));
    Document->SetState(dsProcessing);
    State.ResumeTiming();
    Node->GetForm().ProcessFormStream(0, In, nullptr);
    State.PauseTiming();
    Document->SetState(dsIdle);
    TDocument::Close(std::move(Document));
    // The timer must run again here, as the next pass begins by pausing it.
    State.ResumeTiming();
  }
  State.counters["components"] = ComponentCount;
  State.counters["peak_kb"] = static_cast<double>(PeakKilobytes());
}

BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFormStream)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
