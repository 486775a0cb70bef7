// 1,000 fuzzy look-ups (minimum match 0.75) through the remote memory on loopback beside the same
// look-ups on the embedded memory, both holding the same 500 pairs. The remote side runs the
// embedded memory in the test server, so the difference is the broker, the wire and the
// callbacks. Wall time (the work happens in two processes). Aim: remote within 2x of embedded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_temp_folder.h"
#include "tm/corbalib/orb_thread.h"
#include "tm/corbalib/tests/remote_test_rig.h"
#include "tm/corbalib/tm_client.h"
#include "tm/database/ql_database.h"
#include "tm/tm_locks.h"
#include "tm/tm_schema.h"
#include "tm/tm_stemmers.h"

using namespace ql;

namespace {

// Fills two memories with the same 500 random pairs and times the same 1,000 look-ups on both.
// Setup builds one shared TSetup at its first call: it starts the test rig, opens both memories,
// stores the pairs and prepares the look-up texts. Both benchmarks then go through Lookups, which
// picks a memory by its flag. A setup failure is kept in Error, and the benchmarks check it before
// they touch a memory.
const char16_t* const Words[] = {
    u"Open",   u"Save",     u"file",   u"files",    u"the",      u"changes",  u"to",      u"Close",
    u"window", u"Print",    u"preview", u"Settings", u"Options", u"Edit",     u"View",    u"Help",
    u"Delete", u"selected", u"items",  u"Find",     u"Replace",  u"next",     u"document", u"cannot",
    u"be",     u"found",    u"Select", u"all",      u"Import",   u"Export",   u"database", u"memory",
};

// Draws Length words with replacement and joins them with single blanks, so a phrase may repeat a
// word; a Length of 0 gives an empty text.
WideString Phrase(std::mt19937& Random, int Length) {
  WideString S;
  for (int I = 0; I < Length; ++I) {
    if (I) S += u' ';
    S += Words[Random() % std::size(Words)];
  }
  return S;
}

struct TSetup {
  // Declared first, so destroyed after the memories and databases below: the remote memory lets go
  // of its connection while the rig still exists.
  std::unique_ptr<remotetest::TRemoteRig> Rig;
  TQlDatabase LocalDb, RemoteDb;
  IQlTranslationMemory Local, Remote;
  std::vector<WideString> Lookups;
  std::string Error;
  qlbench::TTempFolder Folder{"ql-bench-tm-remote"};

  TSetup() {
    if (const std::string Reason = remotetest::SkipReason(); !Reason.empty()) {
      Error = Reason;
      // Leaves Local and Remote null, which is why Error must be checked before either is
      // dereferenced.
      return;
    }
    RegisterSnowballStemmers();
    RegisterRemoteTranslationMemory();
    SetTmLockFolder((Folder.Path() / "locks").string());
    Rig = std::make_unique<remotetest::TRemoteRig>();
    if (!Rig->Error().empty()) {
      Error = Rig->Error();
      return;
    }
    LocalDb.CreateConnection(dtDbisam, {}, Utf8ToWide((Folder.Path() / "local").string()), {}, {}, {}, {}, false);
    Local = CreateTranslationMemory("en", LocalDb, true, tmoFuzzy);
    // The third argument carries the port here, where the embedded connection gets its folder.
    RemoteDb.CreateConnection(dtQlTMServer, {}, Rig->PortText(), u"127.0.0.1", {}, {}, {}, false);
    Remote = CreateTranslationMemory("en", RemoteDb, true, 0);
    std::mt19937 Random(20261216);
    std::vector<std::pair<WideString, WideString>> Pairs;
    // Sources run from 3 words (I = 0) to 7 (I = 4) and then start again at 3.
    for (int I = 0; I < 500; ++I) Pairs.emplace_back(Phrase(Random, 3 + I % 5), Phrase(Random, 4));
    for (IQlTranslationMemory* M : {&Local, &Remote}) {
      (*M)->Login(TmDefaultUserName, TmDefaultUserPassword);
      auto Document = (*M)->AddDocument(u"bench.qpr", "en", u"");
      for (const auto& [Native, Translation] : Pairs)
        (*M)->AddTranslation(Native, Translation, -1, tmsReady, "de", Document.get());
    }
    // Look-ups: stored texts with a word changed, and new texts.
    for (int I = 0; I < 1000; ++I) {
      WideString Text = Pairs[Random() % Pairs.size()].first;
      // For I = 2, 5, ... 998 a new phrase replaces the stored one, 333 of 1,000. The other 667
      // get a word that is not in Words, so none of them equals a stored source.
      if (I % 3 == 2) Text = Phrase(Random, 4);
      else Text += u" now";
      Lookups.push_back(std::move(Text));
    }
  }
};

TSetup& Setup() {
  // Built once, outside the timed loops, however often the library calls the benchmark functions.
  static TSetup S;
  return S;
}

void Lookups(benchmark::State& State, bool Remote) {
  TSetup& S = Setup();
  if (!S.Error.empty()) {
    State.SkipWithError(S.Error.c_str());
    return;
  }
  TTmTranslationMemory& M = Remote ? *S.Remote : *S.Local;
  int64_t Matches = 0;
  for (auto _ : State) {
    for (const WideString& Text : S.Lookups)
      M.FindTranslations(
          Text, "de", fmtPercentage, 0.75, 0,
          [&](TTmTranslationMemory&, const TTmSegmentObject&, const TTmSegmentObject&, double) {
            ++Matches;
            return true;
          },
          false, false);
  }
  // One iteration is a whole pass over the 1,000 texts, so this is matches per pass and can be
  // compared between the two memories.
  State.counters["matches_per_round"] = double(Matches) / double(State.iterations());
}

void BM_FuzzyLookups_Embedded(benchmark::State& State) { Lookups(State, false); }
void BM_FuzzyLookups_Remote(benchmark::State& State) { Lookups(State, true); }

// A time of 50 ms per iteration means 50 microseconds per look-up.
BENCHMARK(BM_FuzzyLookups_Embedded)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FuzzyLookups_Remote)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
