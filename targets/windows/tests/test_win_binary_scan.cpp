// Scanning Windows binaries into folders, nodes and rows and building their localized files, on
// a fixture made by the MinGW-w64 tools; pefile judges the built files.
#include <map>
#include <tuple>

#include "core/file_utils.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "platform/pe_update.h"
#include "platform/process.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_resource_writer.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

fs::path PeFixture(const std::string& Name) { return fs::path(QL_PE_FIXTURES) / Name; }

// A block of units that may hold zeros.
template <size_t N>
std::u16string Units(const char16_t (&Text)[N]) {
  return std::u16string(Text, N - 1);
}

std::string RowText(const WideString& Text) { return WideToUtf8(Text); }

// One line per row, nodes depth first: node path | link name | native, then "|" and each
// language's translation that is not empty.
void DumpNode(const TNode& Node, const TNode& Root, std::string& Out) {
  const std::string Path = &Node == &Root ? "" : WideToUtf8(Node.GetPath(&Root));
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out += Path + "|" + RowText(Row->GetLink()->GetName()) + "|" + RowText(Row->GetNative()->GetText());
    for (int L = 0; L < Row->GetTranslationCount(); ++L) {
      const TField* Value = Row->GetTranslation(L)->GetValue();
      if (Value && !Value->IsNull()) Out += "|" + RowText(Value->GetText());
    }
    Out += "\n";
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) DumpNode(*Node.GetNode(I), Root, Out);
}

std::string Dump(const TNode& Node) {
  std::string Out;
  DumpNode(Node, Node, Out);
  return Out;
}

TRow* FindRow(const TNode& Node, const WideString& Name) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (Node.GetRow(I)->GetLink()->GetName() == Name) return Node.GetRow(I);
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TRow* Row = FindRow(*Node.GetNode(I), Name)) return Row;
  return nullptr;
}

void Translate(TRow* Row, int LanguageIndex, const WideString& Text) {
  ASSERT_NE(Row, nullptr);
  TTranslation* Translation = Row->GetTranslation(LanguageIndex);
  if (!Translation->GetValue()) Translation->CreateValue();
  Translation->GetValue()->SetText(Text);
  Translation->SetStatus(tsTranslated);
}

// (type, name, language) -> data, as pefile reads a file; types and names as in the dump.
using TPeerResources = std::map<std::tuple<std::string, std::string, int>, std::string>;

std::string FromHex(const std::string& Hex) {
  std::string Bytes;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) Bytes += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return Bytes;
}

// Empty with Skipped set when pefile is not installed.
TPeerResources PeerResources(const fs::path& File, bool& Skipped) {
  Skipped = false;
  const TProcessResult Peer = RunProcess(
      {"/usr/bin/python3", {(fs::path(QL_PE_FIXTURES) / "pe_peer_dump.py").string(), "pefile", File.string()}, {}, true, true});
  if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos) {
    Skipped = true;
    return {};
  }
  EXPECT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  EXPECT_EQ(Peer.Output.find("warning "), std::string::npos) << Peer.Output;
  TPeerResources Result;
  std::istringstream In(Peer.Output);
  std::string Word, Type, Name, Hex;
  int Language = 0, Size = 0, CodePage = 0;
  while (In >> Word) {
    if (Word != "res") {
      std::getline(In, Word);
      continue;
    }
    In >> Type >> Name >> Language >> Size >> CodePage;
    std::getline(In, Hex);
    if (!Hex.empty() && Hex[0] == ' ') Hex.erase(0, 1);
    Result[{Type, Name, Language}] = FromHex(Hex);
  }
  return Result;
}

// The strings of a string block, by id.
std::map<int, std::u16string> StringsOfBlock(const std::string& Data, int Block) {
  std::map<int, std::u16string> Strings;
  size_t At = 0;
  for (int I = 0; I < 16 && At + 2 <= Data.size(); ++I) {
    const size_t Length = static_cast<uint8_t>(Data[At]) | static_cast<uint8_t>(Data[At + 1]) << 8;
    At += 2;
    std::u16string Text;
    for (size_t C = 0; C < Length && At + 2 <= Data.size(); ++C, At += 2)
      Text += static_cast<char16_t>(static_cast<uint8_t>(Data[At]) | static_cast<uint8_t>(Data[At + 1]) << 8);
    if (Length > 0) Strings[(Block - 1) * 16 + I] = Text;
  }
  return Strings;
}

}  // namespace

class BinaryScanTest : public WinTest {
 protected:
  AnsiString CopyFixture(const std::string& Name, const std::string& As = {}) {
    const fs::path To = Folder / (As.empty() ? Name : As);
    fs::create_directories(To.parent_path());
    fs::copy_file(PeFixture(Name), To, fs::copy_options::overwrite_existing);
    return To.string();
  }

  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  TWindowsResourceBinaryTarget* AddTarget(TDocument& Document, const AnsiString& FileName) {
    auto Target = QlCreate<TWindowsResourceBinaryTarget>();
    TWindowsResourceBinaryTarget* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();  // the document owns it now
    Raw->SetFileName(FileName);
    return Raw;
  }

  // A document with one target scanned from File.
  std::pair<std::unique_ptr<TDocument>, TWindowsResourceBinaryTarget*> Scanned(const AnsiString& File,
                                                                               std::initializer_list<const char*> Languages) {
    auto Document = NewDocument(Languages);
    TWindowsResourceBinaryTarget* Target = AddTarget(*Document, File);
    ScanAll(*Document);
    return {std::move(Document), Target};
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkError) Lines.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Lines;
  }

  std::string LogText() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }

  static AnsiString OutputOf(const TWindowsBinaryTarget& Target, TDocument& Document, uint8_t Mode, int Language) {
    return Target.OutputFileName(Mode, Document.GetLanguage(Language));
  }
};

// ---- string tables -------------------------------------------------------------------------------

TEST_F(BinaryScanTest, StringBlocksBecomeNodesWithOneRowPerString) {
  auto [Document, Target] = Scanned(CopyFixture("localize32.exe"), {"de"});
  TNode* Strings = Target->FindNode(u"Strings", nullptr, false);
  ASSERT_NE(Strings, nullptr);
  EXPECT_EQ(Dump(*Strings),
            "1|1|Hello\n"
            "1|2|World %s\n"
            "1|3|Caf\xC3\xA9 \xE2\x98\xBA\n"
            "3|32|Nur deutsch\n"
            "7|96|Block seven\n"
            "7|111|Last of block seven\n");
  for (const char* Name : {"1", "3", "7"}) {
    auto* Node = dynamic_cast<TWinBinaryStringNode*>(Strings->FindNode(Utf8ToWide(Name), nullptr, false));
    ASSERT_NE(Node, nullptr) << Name;
    EXPECT_EQ(Node->ResKind, rkString);
    EXPECT_EQ(std::to_string(Node->ResId), Name);
  }
  EXPECT_TRUE(Errors().empty()) << LogText();
}

TEST_F(BinaryScanTest, BuiltCopiesCarryTheTranslationsOfEachLanguage) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de", "fr"});
  Translate(FindRow(*Target, u"1"), 0, u"Hallo");
  Translate(FindRow(*Target, u"2"), 0, u"Welt mit l\u00e4ngerem Text %s");
  Translate(FindRow(*Target, u"111"), 0, u"Z");
  Translate(FindRow(*Target, u"1"), 1, u"Bonjour");
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty()) << LogText();

  const std::map<int, std::u16string> De = {{1, u"Hallo"}, {2, u"Welt mit l\u00e4ngerem Text %s"},
                                            {3, u"Caf\u00e9 \u263A"}, {96, u"Block seven"}, {111, u"Z"}};
  const std::map<int, std::u16string> Fr = {{1, u"Bonjour"}, {2, u"World %s"}, {3, u"Caf\u00e9 \u263A"},
                                            {96, u"Block seven"}, {111, u"Last of block seven"}};
  for (const auto& [Index, Expected] : {std::pair{0, De}, std::pair{1, Fr}}) {
    const fs::path Built = ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, Index));
    SCOPED_TRACE(Built.string());
    ASSERT_TRUE(fs::exists(Built));
    bool Skipped = false;
    const TPeerResources Peer = PeerResources(Built, Skipped);
    if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
    // The rewritten blocks replace the English ones under the neutral language.
    EXPECT_EQ(Peer.count({"6", "1", 1033}), 0u);
    ASSERT_EQ(Peer.count({"6", "1", 0}), 1u);
    std::map<int, std::u16string> Found = StringsOfBlock(Peer.at({"6", "1", 0}), 1);
    for (const auto& [Id, Text] : StringsOfBlock(Peer.at({"6", "7", 0}), 7)) Found[Id] = Text;
    EXPECT_EQ(Found, Expected);

    // A second scan of the copy reads the translations as its natives.
    auto [Second, Reread] = Scanned(Built.string(), {});
    EXPECT_EQ(FindRow(*Reread, u"1")->GetNative()->GetText(), Expected.at(1));
    EXPECT_EQ(FindRow(*Reread, u"111")->GetNative()->GetText(), Expected.at(111));
  }
}

TEST_F(BinaryScanTest, UntranslatedBuildKeepsEveryResourceByteIdentical) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << LogText();
  const fs::path Built = ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0));
  ASSERT_TRUE(fs::exists(Built));

  // Every resource keeps its bytes; the rewritten ones move to the neutral language.
  std::map<std::pair<std::string, std::string>, std::string> Original, Copy;
  const pe::TPeModule Source(ToSystemPath(File)), Output(Built);
  for (const auto* Module : {&Source, &Output})
    for (const auto& T : Module->Tree().Types)
      for (const auto& N : T.Names)
        for (const auto& L : N.Languages) {
          const std::string Type = T.Id.Named ? WideToUtf8(T.Id.Name) : std::to_string(T.Id.Id);
          const std::string Name = N.Id.Named ? WideToUtf8(N.Id.Name) : std::to_string(N.Id.Id);
          (Module == &Source ? Original : Copy)[{Type, Name}] = std::string(L.Data);
          if (Module == &Output) {
            EXPECT_EQ(L.Language, 0) << Type << "/" << Name;
          }
        }
  EXPECT_EQ(Copy, Original);
}

TEST_F(BinaryScanTest, RescanKeepsTranslationsOfUnchangedStrings) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  Translate(FindRow(*Target, u"1"), 0, u"Hallo");
  Translate(FindRow(*Target, u"2"), 0, u"Welt %s");

  // The program changes string 2 and loses block 7.
  {
    TWinResourceWriter Writer;
    Writer.FileName = File;
    const std::u16string Block = std::u16string(1, u'\0') + u'\x0005' + u"Hello" + u'\x0009' + u"Planet %s";
    TMemoryStream Data(std::string(reinterpret_cast<const char*>(Block.data()), Block.size() * 2));
    Writer.AddResource(TResourceValue::Number(6), TResourceValue::Number(1), Data, 1033);
    TMemoryStream Nothing;
    ASSERT_TRUE(Writer.Apply(1));
    auto Handle = BeginUpdate(File, false, nullptr);
    ASSERT_NE(Handle, nullptr);
    ASSERT_TRUE(UpdateResource(*Handle, TResourceValue::Number(6), TResourceValue::Number(7), 1033, nullptr, 0));
    ASSERT_TRUE(EndUpdate(*Handle, false));
  }
  ScanAll(*Document);
  TRow* Hello = FindRow(*Target, u"1");
  TRow* Changed = FindRow(*Target, u"2");
  ASSERT_NE(Hello, nullptr);
  ASSERT_NE(Changed, nullptr);
  EXPECT_EQ(Hello->GetTranslation(0)->GetValue()->GetText(), u"Hallo");
  EXPECT_EQ(Changed->GetNative()->GetText(), u"Planet %s");
  EXPECT_EQ(Changed->GetStatus(), rsChanged);
  EXPECT_EQ(FindRow(*Target, u"96")->GetStatus(), rsUnused);
}

TEST_F(BinaryScanTest, TruncatedBinaryLeavesRowsAndWritesNoOutput) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  Translate(FindRow(*Target, u"1"), 0, u"Hallo");
  const std::string Before = Dump(*Target);

  const std::string Bytes = ReadBytes(ToSystemPath(File));
  for (const size_t Size : {Bytes.size() / 2, size_t{100}}) {
    SCOPED_TRACE(Size);
    WriteBytes(ToSystemPath(File), Bytes.substr(0, Size));
    const size_t LogStart = LogText().size();
    ScanAll(*Document);
    EXPECT_EQ(Dump(*Target), Before);
    EXPECT_NE(LogText().find("localize32.exe", LogStart), std::string::npos) << LogText();
    BuildDocument(*Document, Target, 0);
    EXPECT_FALSE(fs::exists(ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0))));
  }
}

// Blocks given byte by byte: what a scan reads and a build writes back.
struct TBlockCase {
  const char* Name;
  std::u16string Block;       // the resource's UTF-16 units
  int Translated;             // id whose row gets "Translation", -1 for none
  const char* Rows;           // the dump of the node "2"
  std::u16string Built;       // the block a build writes
};

class StringBlockCase : public BinaryScanTest, public ::testing::WithParamInterface<TBlockCase> {};

TEST_P(StringBlockCase, ScansAndRewrites) {
  const TBlockCase& Case = GetParam();
  const AnsiString File = CopyFixture("nores64.exe");
  {
    TWinResourceWriter Writer;
    Writer.FileName = File;
    TMemoryStream Data(std::string(reinterpret_cast<const char*>(Case.Block.data()), Case.Block.size() * 2));
    Writer.AddResource(TResourceValue::Number(6), TResourceValue::Number(2), Data, 0);
    ASSERT_TRUE(Writer.Apply(0));
  }
  auto [Document, Target] = Scanned(File, {"de"});
  TNode* Strings = Target->FindNode(u"Strings", nullptr, false);
  ASSERT_NE(Strings, nullptr);
  EXPECT_EQ(Dump(*Strings), Case.Rows);
  if (Case.Translated >= 0) Translate(FindRow(*Target, Utf8ToWide(std::to_string(Case.Translated))), 0, u"Translation");
  BuildDocument(*Document, Target, 0);
  const pe::TPeModule Built(ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0)));
  const pe::TPeResLanguage* Found = Built.Find(pe::TPeResId::Number(6), pe::TPeResId::Number(2));
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(std::string(Found->Data),
            std::string(reinterpret_cast<const char*>(Case.Built.data()), Case.Built.size() * 2));
}

const TBlockCase BlockCases[] = {
    {"EmptySlotsMakeNoRows", Units(u"\x0000\x0002" u"ab") + std::u16string(14, u'\0'), -1, "2|17|ab\n",
     Units(u"\x0000\x0002" u"ab") + std::u16string(14, u'\0')},
    {"LongerTranslationChangesOnlyItsLength",
     Units(u"\x0001" u"a\x0001" u"b\x0001" u"c"), 17, "2|16|a\n2|17|b\n2|18|c\n",
     Units(u"\x0001" u"a\x000B" u"Translation\x0001" u"c")},
    {"TruncatedBlockKeepsItsEntries", Units(u"\x0001" u"a\x0000\x0001" u"c\x0000\x0001" u"e"), -1,
     "2|16|a\n2|18|c\n2|20|e\n", Units(u"\x0001" u"a\x0000\x0001" u"c\x0000\x0001" u"e")},
};

INSTANTIATE_TEST_SUITE_P(Blocks, StringBlockCase, ::testing::ValuesIn(BlockCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace ql::wintest
