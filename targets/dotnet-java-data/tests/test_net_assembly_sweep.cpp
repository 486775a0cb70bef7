// Real assemblies (Mono's own, and one the framework's writer fills with every entry type) through the .NET assembly target as a project uses it: scan, every
// row translated as its text in brackets, satellite built. The runtime is the peer: a small C#
// program reads each ".resources" stream of the assembly and of the built satellite with
// ResourceReader. Every string entry with text must be a row with the runtime's text; the
// satellite must carry the culture, every stream under its culture name, each string translated
// and every other entry as it was. QL_NET_SWEEP_CORPUS (folders, ":" between) sweeps a whole corpus
// (scripts/net-assembly-sweep.sh); without it a fixed sample of Mono's assemblies is used.
#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_targets.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <iostream>
#include <set>

namespace ql::dnjdtest {

namespace {

// The peer's escaping of a text, so both sides compare as the same line.
std::string Escaped(const std::string& Text) {
  std::string Out;
  for (unsigned char C : Text) {
    if (C == '\\') Out += "\\\\";
    else if (C == '\n') Out += "\\n";
    else if (C == '\r') Out += "\\r";
    else if (C == '\t') Out += "\\t";
    else if (C < ' ' || C == 0x7f) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02x", C);
      Out += Hex;
    } else Out += static_cast<char>(C);
  }
  return Out;
}

struct TEntry {
  std::string Type, Value;
  bool operator==(const TEntry&) const = default;
};
// Stream name -> entry name -> entry; Culture of the assembly; Failures of the reader.
struct TListing {
  std::string Culture;
  std::map<std::string, std::map<std::string, TEntry>> Streams;
  std::vector<std::string> Failures;
};

std::vector<std::string> Split(const std::string& Line) {
  std::vector<std::string> Fields;
  size_t Start = 0;
  for (size_t Tab; (Tab = Line.find('\t', Start)) != std::string::npos; Start = Tab + 1)
    Fields.push_back(Line.substr(Start, Tab - Start));
  Fields.push_back(Line.substr(Start));
  return Fields;
}

TListing ReadListing(const std::string& Output) {
  TListing Listing;
  std::istringstream Lines(Output);
  for (std::string Line; std::getline(Lines, Line);) {
    const std::vector<std::string> F = Split(Line);
    if (F[0] == "A" && F.size() == 3) Listing.Culture = F[2];
    else if (F[0] == "S" && F.size() == 3) Listing.Streams[F[2]];
    else if (F[0] == "E" && F.size() == 5) Listing.Streams[F[1]][F[2]] = {F[3], F[4]};
    else Listing.Failures.push_back(Line);
  }
  return Listing;
}

constexpr std::string_view StringType = "ResourceTypeCode.String";

std::string Base(const std::string& Stream) { return Stream.substr(0, Stream.size() - std::string_view(".resources").size()); }

// Each row below Node keyed by its node's name and its link name.
void CollectRows(const TNode& Node, std::map<std::string, std::map<std::string, std::string>>& Rows) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    Rows[WideToUtf8(Node.GetNameField())][Escaped(WideToUtf8(Node.GetRow(I)->GetLink()->GetName()))] =
        Escaped(WideToUtf8(Node.GetRow(I)->GetNative()->GetText()));
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectRows(*Node.GetNode(I), Rows);
}

void TranslateAll(TNode* Node) {
  TranslateAsBracketedNatives(Node);
  for (int I = 0; I < Node->GetNodeCount(); ++I) TranslateAll(Node->GetNode(I));
}

std::vector<fs::path> Corpus() {
  std::vector<fs::path> Files;
  std::set<fs::path> Seen;
  const char* Folders = std::getenv("QL_NET_SWEEP_CORPUS");
  if (!Folders || !*Folders) {
    // Strings in two streams (a text without letters among them), one stream alone, and serialized
    // objects in an older stream.
    for (const char* Name : {"System.Web.Http.dll", "System.Reactive.Core.dll", "System.Windows.Forms.dll"})
      if (fs::exists(fs::path("/usr/lib/mono/4.5") / Name)) Files.push_back(fs::path("/usr/lib/mono/4.5") / Name);
    return Files;
  }
  std::istringstream List(Folders);
  for (std::string Folder; std::getline(List, Folder, ':');) {
    std::error_code Error;
    for (auto It = fs::recursive_directory_iterator(Folder, Error); !Error && It != fs::recursive_directory_iterator();
         It.increment(Error))
      if (It->is_regular_file() && It->path().extension() == ".dll" && Seen.insert(fs::canonical(It->path())).second)
        Files.push_back(It->path());
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

}  // namespace

class NetAssemblySweep : public NetScannerTest {
 protected:
  // Each assembly through the target and the runtime, its differences failing; a table of them.
  // OwnCompiler: the localized ".resx" files compiled by our support library, not by resgen.
  void Sweep(const std::vector<fs::path>& Files, bool OwnCompiler = false);
};

TEST_F(NetAssemblySweep, MonosAssembliesReadAndBuiltAsTheRuntimeReadsThem) {
  for (const char* Tool : {"resgen", "al", "mcs", "mono"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  const std::vector<fs::path> Files = Corpus();
  if (Files.empty()) GTEST_SKIP() << "no Mono assemblies in /usr/lib/mono/4.5";
  Sweep(Files);
}

// One entry of every kind the format stores, at its edge values, written by the framework's own
// ResourceWriter into an assembly: every value keeps its type and value in the satellite.
TEST_F(NetAssemblySweep, EveryEntryTypeKeepsItsTypeAndValue) {
  for (const char* Tool : {"resgen", "al", "mcs", "mono"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  const fs::path Writer = Folder / "WriteEveryType.exe";
  ASSERT_EQ(RunTool("mcs", {"-out:" + Writer.string(), DataPath("net/WriteEveryType.cs").string()}), "");
  const fs::path Resources = Folder / "EveryType.Values.resources";
  ASSERT_EQ(RunTool("mono", {Writer.string(), Resources.string()}), "");
  const fs::path Source = Folder / "Empty.cs";
  WriteBytes(Source, "class Empty {}\n");
  const fs::path Assembly = Folder / "EveryType.dll";
  ASSERT_EQ(RunTool("mcs", {"-target:library", "-resource:" + Resources.string(), "-out:" + Assembly.string(),
                            Source.string()}),
            "");
  // A local date is kept as its UTC time: read and built in a zone of summer time too.
  const char* OldZone = std::getenv("TZ");
  const std::optional<std::string> Zone = OldZone ? std::optional<std::string>(OldZone) : std::nullopt;
  for (const char* Here : {"", "Europe/Berlin"}) {
    if (*Here) ::setenv("TZ", Here, 1);
    ::tzset();
    for (const bool OwnCompiler : {false, true}) {
      SCOPED_TRACE(std::string(OwnCompiler ? "our resource compiler" : "resgen") + " " + Here);
      Sweep({Assembly}, OwnCompiler);
    }
  }
  if (Zone) ::setenv("TZ", Zone->c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

void NetAssemblySweep::Sweep(const std::vector<fs::path>& Files, bool OwnCompiler) {
  ASSERT_NO_FATAL_FAILURE(UseMonoTools());
  if (OwnCompiler) dynamic_cast<TNetOptions*>(GlobalOptions()->GetRadOptions(2))->ResGenPath = (Folder / "none").string();
  const fs::path Lister = Folder / "ListResources.exe";
  ASSERT_EQ(RunTool("mcs", {"-out:" + Lister.string(), DataPath("net/ListResources.cs").string()}), "");
  auto List = [&](const fs::path& File) {
    return ReadListing(RunTool("mono", {Lister.string(), File.string()}));
  };

  std::map<std::string, int> Differences;
  std::ostringstream Table;
  int Assemblies = 0;
  for (const fs::path& File : Files) {
    const TListing Original = List(File);
    if (Original.Streams.empty() && Original.Failures.empty()) continue;
    ++Assemblies;
    SCOPED_TRACE(File.string());
    std::map<std::string, int> Here;
    auto Differ = [&](const std::string& Kind, const std::string& What) {
      ++Here[Kind];
      ADD_FAILURE() << Kind << ": " << What;
    };
    for (const std::string& Failure : Original.Failures) Differ("peer cannot read", Failure);

    const fs::path Work = Folder / File.stem();
    fs::remove_all(Work);
    fs::create_directories(Work);
    fs::copy_file(File, Work / File.filename(), fs::copy_options::overwrite_existing);
    auto Document = NewDocument({"de_DE"});
    TNetBinaryTarget* Target = AddTarget<TNetBinaryTarget>(*Document, (Work / File.filename()).string());
    Task->ClearLog();
    ScanAll(*Document);
    for (const std::string& Error : Errors()) Differ("scan error", Error);

    // A text of only the project's excluded characters ("{0}: {1}", ")") makes no row and is left
    // out of the satellite, where the runtime takes the neutral one; an empty text stays as it is.
    size_t ExcludedCount = 0;
    auto Excluded = [&](const TEntry& Entry) {
      return Entry.Type == StringType && !Entry.Value.empty() &&
             Document->IsExcludedText(Utf8ToWide(testtools::UnescapedPeerText(Entry.Value)));
    };
    std::map<std::string, std::map<std::string, std::string>> Rows;
    CollectRows(*Target, Rows);
    size_t Entries = 0, RowCount = 0;
    for (const auto& [Node, Links] : Rows) RowCount += Links.size();
    for (const auto& [Stream, Items] : Original.Streams) {
      Entries += Items.size();
      const auto Found = Rows.find(Base(Stream));
      for (const auto& [Name, Entry] : Items) {
        ExcludedCount += Excluded(Entry);
        const bool Text = Entry.Type == StringType && !Entry.Value.empty() && !Excluded(Entry);
        const bool Row = Found != Rows.end() && Found->second.count(Name);
        if (Text && !Row) Differ("string not read", Stream + " " + Name);
        else if (!Text && Row) Differ("non-string read", Stream + " " + Name + " " + Entry.Type);
        else if (Text && Found->second.at(Name) != Entry.Value)
          Differ("wrong text", Stream + " " + Name + ": " + Found->second.at(Name) + " / " + Entry.Value);
      }
    }
    for (const auto& [Node, Links] : Rows)
      for (const auto& [Name, Value] : Links)
        if (!Original.Streams.count(Node + ".resources") || !Original.Streams.at(Node + ".resources").count(Name))
          Differ("row of nothing", Node + " " + Name);

    TranslateAll(Target);
    Task->ClearLog();
    BuildDocument(*Document, nullptr, -1);
    for (const std::string& Error : Errors()) Differ("build error", Error);
    const fs::path Satellite = Work / "de-DE" / (File.stem().string() + ".resources.dll");
    if (RowCount == 0) {
      // nothing to translate
    } else if (!fs::exists(Satellite)) {
      Differ("no satellite", Satellite.string());
    } else {
      const TListing Built = List(Satellite);
      for (const std::string& Failure : Built.Failures) Differ("satellite unreadable", Failure);
      if (Built.Culture != "de-DE") Differ("satellite culture", Built.Culture);
      for (const auto& StreamEntry : Original.Streams) {
        const std::string& Stream = StreamEntry.first;
        const auto& Items = StreamEntry.second;  // a plain name: the lambda below takes it
        const std::string Localized = Base(Stream) + ".de-DE.resources";
        if (!Built.Streams.count(Localized)) {
          Differ("satellite stream missing", Localized);
          continue;
        }
        std::map<std::string, TEntry> Expected = Items;
        for (auto& [Name, Entry] : Expected)
          if (Entry.Type == StringType && !Entry.Value.empty()) Entry.Value = "<" + Entry.Value + ">";
        std::erase_if(Expected, [&](const auto& Item) { return Excluded(Items.at(Item.first)); });
        for (const auto& [Name, Entry] : Expected) {
          const auto Got = Built.Streams.at(Localized).find(Name);
          if (Got == Built.Streams.at(Localized).end()) Differ("satellite entry missing", Localized + " " + Name);
          else if (!(Got->second == Entry))
            Differ("satellite entry differs", Localized + " " + Name + ": " + Got->second.Type + " " +
                                                  Got->second.Value + " / " + Entry.Type + " " + Entry.Value);
        }
        for (const auto& [Name, Entry] : Built.Streams.at(Localized))
          if (!Expected.count(Name)) Differ("satellite entry extra", Localized + " " + Name);
      }
    }
    int Count = 0;
    for (const auto& [Kind, N] : Here) Count += N, Differences[Kind] += N;
    Table << File.filename().string() << "\t" << Original.Streams.size() << "\t" << Entries << "\t" << RowCount << "\t"
          << ExcludedCount << "\t" << Count << "\n";
  }
  std::cout << "assembly\tstreams\tentries\trows\tno-letter texts\tdifferences\n" << Table.str();
  std::cout << Assemblies << " assemblies with resources";
  for (const auto& [Kind, N] : Differences) std::cout << "; " << Kind << ": " << N;
  std::cout << "\n";
}

}  // namespace ql::dnjdtest
