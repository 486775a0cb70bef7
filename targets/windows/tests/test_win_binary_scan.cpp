// Scanning Windows binaries into folders, nodes and rows and building their localized files, on
// a fixture made by the MinGW-w64 tools; pefile judges the built files.
#include <map>
#include <tuple>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "document/languages.h"
#include "document/options.h"
#include "document/tests/test_rows.h"
#include "document/typed_links.h"
#include "document/scan_build.h"
#include "platform/pe_update.h"
#include "platform/process.h"
#include "platform/tests/locale_environment.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_resource_reader.h"
#include "targets/windows/win_resource_writer.h"
#include "targets/windows/win_target.h"
#include "targets/windows/vcl_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {


// A block of units that may hold zeros.
template <size_t N>
std::u16string Units(const char16_t (&Text)[N]) {
  // N counts the zero that ends the literal, so N - 1 drops that one and keeps the zeros inside.
  // Without the length the string would stop at the first zero: a block beginning with an empty
  // slot would come out empty.
  return std::u16string(Text, N - 1);
}

std::string RowText(const WideString& Text) { return WideToUtf8(Text); }

// One line per row, nodes depth first: node path | link name | native, then "|" and each
// language's translation that is not empty.
void DumpNode(const TNode& Node, const TNode& Root, std::string& Out) {
  // Paths are relative to the node the dump began with, and its own path is empty, so rows that
  // sit directly on it start with "|".
  const std::string Path = &Node == &Root ? "" : WideToUtf8(Node.GetPath(&Root));
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out += Path + "|" + RowText(WideString(Row->GetLink()->GetName())) + "|" + RowText(Row->GetNative()->GetText());
    for (int L = 0; L < Row->GetTranslationCount(); ++L) {
      const TField* Value = Row->GetTranslation(L)->GetValue();
      // Empty translations are left out without a placeholder. With two languages a single
      // trailing text may therefore belong to either one.
      if (Value && !Value->IsNull()) Out += "|" + RowText(Value->GetText());
    }
    Out += "\n";
  }
  // Children follow the rows of their parent and get the same Root, which keeps every path
  // relative to the starting node.
  for (int I = 0; I < Node.GetNodeCount(); ++I) DumpNode(*Node.GetNode(I), Root, Out);
}

std::string Dump(const TNode& Node) {
  std::string Out;
  DumpNode(Node, Node, Out);
  return Out;
}

using ::ql::testrows::FindRow;
using ::ql::testrows::Translate;

// What pefile reads of a file: (type, name, language) -> data, types and names as in the dump;
// version strings by "table key/name"; the declared translations.
struct TPeerFile {
  // Types and names are kept as the script prints them: numbers in decimal, such as "6", and texts
  // inside single quotes, such as "'HELPTEXT'". The language is a number, 0 for neutral and 1033
  // for US English.
  std::map<std::tuple<std::string, std::string, int>, std::string> Resources;
  std::map<std::string, std::string> Versions;
  std::string Translation;
};

std::string FromHex(const std::string& Hex) {
  std::string Bytes;
  // Two digits make one byte, so "4142" becomes "AB". An odd last digit is ignored and an empty
  // text gives no bytes.
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) Bytes += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return Bytes;
}

// Empty with Skipped set when pefile is not installed.
TPeerFile PeerResources(const fs::path& File, bool& Skipped) {
  Skipped = false;
  // The file is read by a parser independent of the code that wrote it, so an error shared by this
  // project's reader and writer cannot hide itself.
  const TProcessResult Peer = RunProcess(
      {"/usr/bin/python3", {(fs::path(QL_PE_FIXTURES) / "pe_peer_dump.py").string(), "pefile", File.string()}, {}, true, true});
  // Only the missing module counts as a reason to skip. Any other failure of the script is
  // reported by the exit code check below, together with its error output.
  if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos) {
    Skipped = true;
    return {};
  }
  EXPECT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  // A resource-only DLL has no entry point, which pefile remarks on.
  std::string Warnings;
  // Each search resumes one character after the last hit, so all warnings are gathered, and the
  // check below shows them together in one failure.
  for (size_t At = Peer.Output.find("warning "); At != std::string::npos; At = Peer.Output.find("warning ", At + 1)) {
    const std::string Line = Peer.Output.substr(At, Peer.Output.find('\n', At) - At);
    if (Line.find("AddressOfEntryPoint") == std::string::npos) Warnings += Line + "\n";
  }
  EXPECT_EQ(Warnings, "");
  TPeerFile Result;
  std::istringstream In(Peer.Output);
  std::string Word, Type, Name, Hex;
  int Language = 0, Size = 0, CodePage = 0;
  // The first word of a line tells what it holds. Lines with an unknown first word are consumed
  // whole by the last branch, so their other words are not mistaken for tags.
  while (In >> Word) {
    if (Word == "res") {
      In >> Type >> Name >> Language >> Size >> CodePage;
      // The rest of the line is taken with getline because the data of an empty resource is an
      // empty text. The >> operator would run on into the next line and take its first word for
      // the data.
      std::getline(In, Hex);
      if (!Hex.empty() && Hex[0] == ' ') Hex.erase(0, 1);
      Result.Resources[{Type, Name, Language}] = FromHex(Hex);
    } else if (Word == "version") {
      In >> Type >> Name >> Hex;
      Result.Versions[Type + "/" + Name] = FromHex(Hex);
    } else if (Word == "var") {
      In >> Name >> Result.Translation;
    } else {
      std::getline(In, Word);
    }
  }
  return Result;
}

// The strings of a string block, by id.
std::map<int, std::u16string> StringsOfBlock(const std::string& Data, int Block) {
  std::map<int, std::u16string> Strings;
  size_t At = 0;
  // A block holds 16 strings, each a 16-bit length followed by that many UTF-16 units. The bounds
  // are checked before each read, so a block that ends early gives the strings it has.
  for (int I = 0; I < 16 && At + 2 <= Data.size(); ++I) {
    // The bytes are put together as unsigned and low byte first; a plain char above 0x7F could
    // turn negative and spoil the result.
    const size_t Length = static_cast<uint8_t>(Data[At]) | static_cast<uint8_t>(Data[At + 1]) << 8;
    At += 2;
    std::u16string Text;
    for (size_t C = 0; C < Length && At + 2 <= Data.size(); ++C, At += 2)
      Text += static_cast<char16_t>(static_cast<uint8_t>(Data[At]) | static_cast<uint8_t>(Data[At + 1]) << 8);
    // Empty slots are left out, but they still advance I, so later ids stay right. Block 7 covers
    // the ids from (7 - 1) * 16 = 96 to 111.
    if (Length > 0) Strings[(Block - 1) * 16 + I] = Text;
  }
  return Strings;
}


std::string WideBytes(const std::u16string& Text) {
  std::string Bytes;
  // No terminating zero is added; callers that need one append LE16(0) themselves.
  for (const char16_t C : Text) Bytes += LE16(static_cast<uint16_t>(C));
  return Bytes;
}

// One message entry: ANSI (in code page 1252) or UTF-16, terminated and padded.
std::string MessageEntry(const std::u16string& Text, bool Unicode) {
  std::string Body;
  if (Unicode) {
    Body = WideBytes(Text) + LE16(0);
  } else {
    for (const char16_t C : Text) Body += static_cast<char>(C);  // Latin-1 fits 1252 here
    Body += '\0';
  }
  // The length is the 4 header bytes plus the text with its terminator, rounded up to a multiple
  // of 4. For the ANSI text "abcdefg" the body is 8 bytes, so (4 + 8 + 3) / 4 * 4 gives 12.
  const auto Length = static_cast<uint16_t>((4 + Body.size() + 3) / 4 * 4);
  Body.resize(Length - 4u, '\0');
  // The stored length covers the whole entry including this header, which is how a reader gets
  // from one entry to the next. The flag is 1 for UTF-16 and 0 for ANSI.
  return LE16(Length) + LE16(Unicode ? 1 : 0) + Body;
}

// A message table: blocks of (first id, entries), offsets computed.
std::string MessageTable(const std::vector<std::pair<uint32_t, std::vector<std::string>>>& Blocks) {
  std::string Head = LE32(static_cast<uint32_t>(Blocks.size())), Entries;
  // Entries start after the 4-byte count and one 12-byte record per block (first id, last id,
  // offset). With two blocks the first entry lies at 4 + 24 = 28.
  uint32_t Offset = 4 + 12 * static_cast<uint32_t>(Blocks.size());
  for (const auto& [Low, List] : Blocks) {
    // The last id is inclusive, so a block needs at least one entry; an empty list would put the
    // last id below the first.
    Head += LE32(Low) + LE32(Low + static_cast<uint32_t>(List.size()) - 1) + LE32(Offset);
    for (const std::string& Entry : List) {
      Entries += Entry;
      // The offset grows with the entries, which gives the next block its start. If the first of
      // two blocks holds only the UTF-16 text "one", 12 bytes long, the second starts at 28 + 12 =
      // 40.
      Offset += static_cast<uint32_t>(Entry.size());
    }
  }
  return Head + Entries;
}

// A version resource with one string "Name" = "ab" in the table Key, an extra zero value after it
// when Extra, and the declared translation (Language, CodePage).
std::string VersionResource(const std::u16string& Key, bool Extra, uint16_t Language, uint16_t CodePage) {
  // Builds the three 16-bit fields of a version node and its zero-terminated key. It adds no
  // padding, so callers append two zero bytes where the key ends off a 4-byte boundary.
  auto Head = [](size_t Length, uint16_t ValueLength, uint16_t Type, const std::u16string& Name) {
    return LE16(static_cast<uint16_t>(Length)) + LE16(ValueLength) + LE16(Type) + WideBytes(Name) + LE16(0);
  };
  // The length 22 is made of 6 bytes of fields, 10 of key and 6 of value. The value length 3
  // counts UTF-16 units with the terminator. The two padding bytes and the extra zeros lie outside
  // the 22, but the nodes around it include them through Str.size().
  const std::string Str = Head(22, 3, 1, u"Name") + WideBytes(u"ab") + LE16(0) + std::string(2, '\0') + (Extra ? LE32(0) : "");
  // The 24 bytes are 6 of fields and 18 of key with its zero, so Key has to be exactly 8
  // characters long, as in "040904b0".
  const std::string Table = Head(24 + Str.size(), 0, 1, Key) + Str;
  const std::string Sfi = Head(36 + Table.size(), 0, 1, u"StringFileInfo") + Table;
  // Fields and key take 30 bytes, the padding makes them 32, and the language and code page bring
  // the node to 36. The value length 4 is in bytes here, since the type is 0 for binary.
  const std::string Var = Head(36, 4, 0, u"Translation") + std::string(2, '\0') + LE16(Language) + LE16(CodePage);
  const std::string Vfi = Head(68, 0, 1, u"VarFileInfo") + std::string(2, '\0') + Var;
  // The root has a value length of 0, so it holds no fixed version numbers. Its fields and key
  // take 38 bytes and the padding makes 40.
  return Head(40 + Sfi.size() + Vfi.size(), 0, 0, u"VS_VERSION_INFO") + std::string(2, '\0') + Sfi + Vfi;
}

// The texts of a message table by id, ANSI entries read as code page 1252's Latin-1 part.
std::map<uint32_t, std::u16string> MessagesOf(const std::string& Data) {
  std::map<uint32_t, std::u16string> Result;
  // Data.at throws when an offset or length points outside the table, so a wrongly built table
  // fails the test and is not read past its end.
  auto U16 = [&](size_t At) { return static_cast<uint16_t>(static_cast<uint8_t>(Data.at(At)) | static_cast<uint8_t>(Data.at(At + 1)) << 8); };
  auto U32 = [&](size_t At) { return static_cast<uint32_t>(U16(At)) | static_cast<uint32_t>(U16(At + 2)) << 16; };
  const uint32_t Blocks = U32(0);
  for (uint32_t B = 0; B < Blocks; ++B) {
    // The record of block B starts at 4 + 12 * B; its third field, 8 bytes in, is the offset of
    // the first entry from the start of the table.
    size_t At = U32(4 + 12 * B + 8);
    // Ids have no place in the entries themselves. They are counted from the first to the last id
    // of the block while At moves on by the length of each entry.
    for (uint32_t Id = U32(4 + 12 * B); Id <= U32(4 + 12 * B + 4); ++Id) {
      const uint16_t Length = U16(At), Flags = U16(At + 2);
      std::u16string Text;
      // The length includes the padding, so the text ends at its first zero unit and the loop
      // bound only catches a text without one.
      for (size_t P = At + 4; P < At + Length; P += Flags ? 2 : 1) {
        const char16_t C = Flags ? U16(P) : static_cast<char16_t>(static_cast<uint8_t>(Data.at(P)));
        if (C == 0) break;
        Text += C;
      }
      Result[Id] = Text;
      At += Length;
    }
  }
  return Result;
}

}  // namespace

// The shared path through these tests: CopyFixture puts a binary into the test folder, Scanned
// makes a document with one target and scans it, the test sets translations, BuildDocument writes
// the files and OutputOf tells where they are. The results are then read back by pefile or
// TPeModule. The log belongs to Task and grows over all scans and builds of a test.
class BinaryScanTest : public WinTest {
 protected:
  // As may include a subfolder, as in "bin/App.exe", which is created when needed. An existing
  // copy is overwritten, so a test that loops over cases starts each pass from the unchanged
  // fixture.
  AnsiString CopyFixture(const std::string& Name, const std::string& As = {}) {
    const fs::path To = Folder / (As.empty() ? Name : As);
    fs::create_directories(To.parent_path());
    fs::copy_file(PeFixture(Name), To, fs::copy_options::overwrite_existing);
    return To.string();
  }

  // Languages are added in the order given, and that order is the index the tests later pass to
  // Translate, BuildDocument and OutputOf. The project gets a file name in the test folder
  // although it is never saved there.
  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  TWindowsResourceBinaryTarget* AddTarget(TDocument& Document, const AnsiString& FileName) {
    auto Target = QlCreate<TWindowsResourceBinaryTarget>();
    // The plain pointer is taken before the release, because afterwards the unique pointer is
    // empty.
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
    // The target lives in the document, so callers have to keep both halves of the pair even when
    // they use only the target.
    return {std::move(Document), Target};
  }

  // Notes and warnings are left out, so an empty result does not mean an empty log. Tests print
  // LogText when they expect no errors.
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

  // The rows of the string tables (other resources name their rows by ids too).
  static TNode& Strings(const TNode& Target) {
    // A missing folder throws, which lets callers work with a reference; the test framework
    // reports the exception as a failure.
    TNode* Folder = Target.FindNode(u"Strings", nullptr, false);
    if (!Folder) throw std::runtime_error("no Strings folder");
    return *Folder;
  }

  // Mode is one of the output kinds, such as oiLocalizedFile or oiResourceFile, and Language is
  // the index of a language in the document.
  static AnsiString OutputOf(const TWindowsBinaryTarget& Target, TDocument& Document, uint8_t Mode, int Language) {
    return Target.OutputFileName(Mode, Document.GetLanguage(Language));
  }
};

// ---- string tables -------------------------------------------------------------------------------

TEST_F(BinaryScanTest, StringBlocksBecomeNodesWithOneRowPerString) {
  auto [Document, Target] = Scanned(CopyFixture("localize32.exe"), {"de"});
  TNode* Strings = Target->FindNode(u"Strings", nullptr, false);
  ASSERT_NE(Strings, nullptr);
  // Nodes are named by block and rows by string id. Id 32 is the first of block 3, and 96 and 111
  // are the first and last of block 7, so both ends of a block are covered.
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
    // The node's name and its stored id have to agree, since the build goes back to the resource
    // by its type and id.
    EXPECT_EQ(Node->ResKind, rkString);
    EXPECT_EQ(std::to_string(Node->ResId), Name);
  }
  EXPECT_TRUE(Errors().empty()) << LogText();
}

// A string table held in Arabic, German and English with no neutral copy (as windres lays it
// out, Arabic first) scans in the user's interface language, else in English; a block in neither
// in the first language listed.
TEST_F(BinaryScanTest, ResourcesWithoutNeutralCopyScanInTheInterfaceLanguage) {
  struct TCase {
    const char* Name;
    const char* Lang;
    const char* Expected;
  };
  // Block 2 exists only in Swiss German and British English. Just the en_GB user gets a match
  // there by language and region; en_US does not match British English, so it reads the first one
  // listed, de-CH, like the others.
  const TCase Cases[] = {
      {"c_locale", "C", "1|1|Page Setup\n1|2|en\n2|16|de-CH\n"},
      {"english", "en_US.UTF-8", "1|1|Page Setup\n1|2|en\n2|16|de-CH\n"},
      {"german", "de_DE.UTF-8", "1|1|Seite einrichten\n1|2|de\n2|16|de-CH\n"},
      {"british", "en_GB.UTF-8", "1|1|Page Setup\n1|2|en\n2|16|en-GB\n"},
      {"arabic", "ar_EG.UTF-8",
       "1|1|\xD8\xA5\xD8\xB9\xD8\xAF\xD8\xA7\xD8\xAF \xD8\xA7\xD9\x84\xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9\n"
       "1|2|ar\n2|16|de-CH\n"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The object lives until the end of the pass, so that the scan below runs under this language
    // setting.
    const test::TLocaleEnvironment Environment(nullptr, nullptr, Case.Lang);
    auto [Document, Target] = Scanned(CopyFixture("languages64.dll"), {"fi"});
    EXPECT_EQ(Dump(Strings(*Target)), Case.Expected);
    EXPECT_TRUE(Errors().empty()) << LogText();
  }
}

// Of a resource held in several languages, the language recorded for its name is that of the copy
// the scan reads, not the last one listed; the native language detected from the first resource
// read (the menu, in Arabic and French) is the one its text is in.
TEST_F(BinaryScanTest, TheLanguageRecordedIsTheLanguageRead) {
  // A fixed locale keeps the expected languages independent of the machine the test runs on.
  const test::TLocaleEnvironment Environment(nullptr, nullptr, "C");
  const AnsiString File = CopyFixture("languages64.dll");
  TWinResourceReader Reader;
  Reader.FileName = File;
  ASSERT_TRUE(Reader.Open());
  // The same file is opened a second way. Module.Find picks the copy a read would use, and the
  // language the reader recorded has to be that of this copy.
  const pe::TPeModule Module(ToSystemPath(File));
  std::map<std::string, uint16_t> Recorded;
  for (int T = 0; T < Reader.TypeCount(); ++T)
    for (int N = 0; N < Reader.Types(T)->NameCount(); ++N) {
      const TWinResourceNameItem& Name = *Reader.Types(T)->Names(N);
      // Type and name become one text such as "Menu 200", the key of the table of expected
      // languages below.
      const std::string Key = ResourceTypeText(Reader.Types(T)->AsValue(), false) + " " + ResourceNameText(Name.AsValue());
      Recorded[Key] = Name.Language;
      const pe::TPeResLanguage* Read = Module.Find(ToPeResId(Reader.Types(T)->AsValue()), ToPeResId(Name.AsValue()));
      ASSERT_NE(Read, nullptr) << Key;
      EXPECT_EQ(Name.Language, Read->Language) << Key;
    }
  const std::map<std::string, uint16_t> Expected = {
      {"Menu 200", 0x0401},    // Arabic and French: the first listed
      {"Dialog 300", 0x0000},  // Arabic, German and the neutral copy
      {"String 1", 0x0409},    // Arabic, German, English
      {"String 2", 0x0807},    // German and English of Switzerland and Britain: the first listed
  };
  // Comparing whole maps also catches a resource that is missing or that nobody expected, which
  // the checks in the loop would not notice.
  EXPECT_EQ(Recorded, Expected);

  // Options of this test alone, that detect the native language.
  struct TOptionsScope {
    // The destructor takes the options back on every way out, including a failed assertion, so
    // that later tests do not run with native detection switched on.
    TOptionsScope() { SetGlobalOptions(QlCreate<TOptions>()); }
    ~TOptionsScope() { SetGlobalOptions(nullptr); }
  } Options;
  // Has to be set before the scan below, which detects the language while it reads the first
  // resource.
  GlobalOptions()->GetLanguages().DetectNative = true;
  auto [Document, Target] = Scanned(File, {"fi"});
  EXPECT_EQ(Target->GetNativeLanguage()->GetLangId(), 0x0401);
  EXPECT_TRUE(Errors().empty()) << LogText();
}

TEST_F(BinaryScanTest, BuiltCopiesCarryTheTranslationsOfEachLanguage) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de", "fr"});
  Translate(FindRow(Strings(*Target), u"1"), 0, u"Hallo");
  // Longer than the original text, so the strings behind it move and the block grows.
  Translate(FindRow(Strings(*Target), u"2"), 0, u"Welt mit l\u00e4ngerem Text %s");
  Translate(FindRow(Strings(*Target), u"111"), 0, u"Z");
  Translate(FindRow(Strings(*Target), u"1"), 1, u"Bonjour");
  // The index -1 builds every language of the document, where 0 or 1 would build one.
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty()) << LogText();

  // Strings without a translation keep their original text. Id 32 is missing here because only
  // blocks 1 and 7 are compared.
  const std::map<int, std::u16string> De = {{1, u"Hallo"}, {2, u"Welt mit l\u00e4ngerem Text %s"},
                                            {3, u"Caf\u00e9 \u263A"}, {96, u"Block seven"}, {111, u"Z"}};
  const std::map<int, std::u16string> Fr = {{1, u"Bonjour"}, {2, u"World %s"}, {3, u"Caf\u00e9 \u263A"},
                                            {96, u"Block seven"}, {111, u"Last of block seven"}};
  for (const auto& [Index, Expected] : {std::pair{0, De}, std::pair{1, Fr}}) {
    const fs::path Built = ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, Index));
    SCOPED_TRACE(Built.string());
    ASSERT_TRUE(fs::exists(Built));
    bool Skipped = false;
    const TPeerFile Peer = PeerResources(Built, Skipped);
    // Without pefile the peer checks cannot run, and the test ends as skipped, not as passed.
    if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
    // The rewritten blocks replace the English ones under the neutral language.
    EXPECT_EQ(Peer.Resources.count({"6", "1", 1033}), 0u);
    ASSERT_EQ(Peer.Resources.count({"6", "1", 0}), 1u);
    std::map<int, std::u16string> Found = StringsOfBlock(Peer.Resources.at({"6", "1", 0}), 1);
    // Both blocks go into one map, which works because their ids do not overlap: 0 to 15 in block
    // 1 and 96 to 111 in block 7.
    for (const auto& [Id, Text] : StringsOfBlock(Peer.Resources.at({"6", "7", 0}), 7)) Found[Id] = Text;
    EXPECT_EQ(Found, Expected);

    // A second scan of the copy reads the translations as its natives.
    auto [Second, Reread] = Scanned(Built.string(), {});
    // Reading the copy back with the project's own scanner closes the circle: what was a
    // translation is now the native text.
    EXPECT_EQ(FindRow(Strings(*Reread), u"1")->GetNative()->GetText(), Expected.at(1));
    EXPECT_EQ(FindRow(Strings(*Reread), u"111")->GetNative()->GetText(), Expected.at(111));
  }
}

TEST_F(BinaryScanTest, UntranslatedBuildKeepsEveryResourceByteIdentical) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << LogText();
  const fs::path Built = ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0));
  ASSERT_TRUE(fs::exists(Built));

  // Every resource keeps its bytes; the rewritten ones move to the neutral language. Version
  // information alone takes the built language's table key and translation, so it keeps its size.
  std::map<std::pair<std::string, std::string>, std::string> Original, Copy;
  const pe::TPeModule Source(ToSystemPath(File)), Output(Built);
  // Both files go through the same loop. The language is left out of the key, because the build
  // moves resources to the neutral one and the two maps could not be compared otherwise.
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
  const std::pair<std::string, std::string> Version{"16", "1"};
  ASSERT_EQ(Copy.count(Version), 1u);
  // The table key is 8 hexadecimal digits in any language and the translation two 16-bit numbers,
  // so replacing them changes bytes but not the size. The entry is then removed from both maps,
  // and all others are compared exactly.
  EXPECT_EQ(Copy[Version].size(), Original[Version].size());
  Copy.erase(Version);
  Original.erase(Version);
  EXPECT_EQ(Copy, Original);
}

TEST_F(BinaryScanTest, RescanKeepsTranslationsOfUnchangedStrings) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  Translate(FindRow(Strings(*Target), u"1"), 0, u"Hallo");
  Translate(FindRow(Strings(*Target), u"2"), 0, u"Welt %s");

  // The program changes string 2 and loses block 7.
  {
    TWinResourceWriter Writer;
    Writer.FileName = File;
    // Slot 0 is empty, slot 1 holds "Hello" with length 5 and slot 2 "Planet %s" with length 9.
    // The block ends there, so string 3 is gone from the program as well.
    const std::u16string Block = std::u16string(1, u'\0') + u'\x0005' + u"Hello" + u'\x0009' + u"Planet %s";
    TMemoryStream Data(std::string(reinterpret_cast<const char*>(Block.data()), Block.size() * 2));
    // Written under 1033, the language the block already has, so it replaces the old block and
    // does not stand beside it as a second copy.
    Writer.AddResource(TResourceValue::Number(6), TResourceValue::Number(1), Data, 1033);
    TMemoryStream Nothing;
    ASSERT_TRUE(Writer.Apply(1));
    auto Handle = BeginUpdate(File, false, nullptr);
    ASSERT_NE(Handle, nullptr);
    // No data and a size of 0 delete the resource, which takes away strings 96 and 111.
    ASSERT_TRUE(UpdateResource(*Handle, TResourceValue::Number(6), TResourceValue::Number(7), 1033, nullptr, 0));
    ASSERT_TRUE(EndUpdate(*Handle, false));
  }
  // The second scan goes into the same document. Rows are found again by block and id, which is
  // how their translations survive.
  ScanAll(*Document);
  TRow* Hello = FindRow(Strings(*Target), u"1");
  TRow* Changed = FindRow(Strings(*Target), u"2");
  ASSERT_NE(Hello, nullptr);
  ASSERT_NE(Changed, nullptr);
  EXPECT_EQ(Hello->GetTranslation(0)->GetValue()->GetText(), u"Hallo");
  EXPECT_EQ(Changed->GetNative()->GetText(), u"Planet %s");
  // A new native text leaves the row in place but marks it as changed, so that its translation can
  // be looked at again.
  EXPECT_EQ(Changed->GetStatus(), rsChanged);
  // A row whose string has left the program stays in the project as unused and is not deleted.
  EXPECT_EQ(FindRow(Strings(*Target), u"96")->GetStatus(), rsUnused);
}

TEST_F(BinaryScanTest, TruncatedBinaryLeavesRowsAndWritesNoOutput) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  Translate(FindRow(Strings(*Target), u"1"), 0, u"Hallo");
  // Taken after the translation was set, so the comparison below covers the rows as well as the
  // text "Hallo".
  const std::string Before = Dump(*Target);

  const std::string Bytes = ReadBytes(ToSystemPath(File));
  // Half of the file still has its headers but lacks data they refer to, while 100 bytes hold
  // little more than the 64-byte DOS header. Both sizes are cut from the bytes read at the start,
  // not from the file already shortened.
  for (const size_t Size : {Bytes.size() / 2, size_t{100}}) {
    SCOPED_TRACE(Size);
    WriteBytes(ToSystemPath(File), Bytes.substr(0, Size));
    // Marks the end of the log so far. Without it the message of the first pass would satisfy the
    // search in the second.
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

// Puts the block of the case into a program as string block 2, scans it, translates one row when
// asked and builds. Block 2 starts at id 16, so the first slot of each case is string 16. The
// built resource has to match byte for byte.
TEST_P(StringBlockCase, ScansAndRewrites) {
  const TBlockCase& Case = GetParam();
  const AnsiString File = CopyFixture("nores64.exe");
  {
    // The writer lives in a scope of its own and is gone before the scan opens the same file.
    TWinResourceWriter Writer;
    Writer.FileName = File;
    // The units are copied as they lie in memory, two bytes each. On a little-endian machine that
    // is the byte order of the resource, and zeros are kept because the length is given.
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
  // The length is given because the expected block contains zero bytes; without it the comparison
  // would use only the part before the first zero.
  EXPECT_EQ(std::string(Found->Data),
            std::string(reinterpret_cast<const char*>(Case.Built.data()), Case.Built.size() * 2));
}

// The literals are split after each escape because \x takes all hexadecimal digits that follow,
// and the letters a, b, c and e are such digits. In the second case the length unit changes from 1
// to 0x000B, the 11 letters of "Translation". The second and third cases hold fewer than 16 slots,
// and the build writes them back without filling them up.
const TBlockCase BlockCases[] = {
    {"EmptySlotsMakeNoRows", Units(u"\x0000\x0002" u"ab") + std::u16string(14, u'\0'), -1, "2|17|ab\n",
     Units(u"\x0000\x0002" u"ab") + std::u16string(14, u'\0')},
    {"LongerTranslationChangesOnlyItsLength",
     Units(u"\x0001" u"a\x0001" u"b\x0001" u"c"), 17, "2|16|a\n2|17|b\n2|18|c\n",
     Units(u"\x0001" u"a\x000B" u"Translation\x0001" u"c")},
    {"TruncatedBlockKeepsItsEntries", Units(u"\x0001" u"a\x0000\x0001" u"c\x0000\x0001" u"e"), -1,
     "2|16|a\n2|18|c\n2|20|e\n", Units(u"\x0001" u"a\x0000\x0001" u"c\x0000\x0001" u"e")},
};

// The names become part of the test names, so they may contain only letters, digits and
// underscores and have to differ from each other.
INSTANTIATE_TEST_SUITE_P(Blocks, StringBlockCase, ::testing::ValuesIn(BlockCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });


// ---- message tables and version information ------------------------------------------------------

TEST_F(BinaryScanTest, MessagesAndVersionStringsBecomeRows) {
  auto [Document, Target] = Scanned(CopyFixture("localize32.exe"), {"de"});
  TNode* Messages = Target->FindNode(u"Messages", nullptr, false);
  TNode* Versions = Target->FindNode(u"Versions", nullptr, false);
  ASSERT_NE(Messages, nullptr);
  ASSERT_NE(Versions, nullptr);
  // Message texts keep their own line break, so every line ends in "\r\n" followed by the "\n"
  // that the dump adds.
  EXPECT_EQ(Dump(*Messages),
            "1|1|First message\r\n\n"
            "1|2|Second %1\r\n\n"
            "1|256|Ansi caf\xC3\xA9\r\n\n"
            "1|257|Last\r\n\n");
  // Only the first string table is translatable; "1.2.3.4" holds nothing to translate.
  EXPECT_EQ(Dump(*Versions),
            "1|CompanyName|Fixture Company\n"
            "1|FileDescription|Localization fixture\n");
  EXPECT_TRUE(Errors().empty()) << LogText();
}

TEST_F(BinaryScanTest, BuiltCopiesCarryTranslatedMessagesAndVersionTexts) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de", "fr"});
  Translate(FindRow(*Target, u"FileDescription"), 0, u"Lokalisierungsbeispiel mit l\u00e4ngerem Text");
  Translate(FindRow(Strings(*Target), u"1"), 0, u"Hallo");
  TNode* Messages = Target->FindNode(u"Messages", nullptr, false);
  ASSERT_NE(Messages, nullptr);
  // Searched below Messages and not in the whole target, since the string table has a row named 1
  // as well.
  Translate(FindRow(*Messages, u"1"), 0, u"Erste Meldung\r\n");
  // Message 256 is an ANSI entry, and all letters of this text fit code page 1252. Being longer,
  // it also moves the entry of message 257.
  Translate(FindRow(*Messages, u"256"), 1, u"Ansi r\u00e9ussi et plus long\r\n");
  Translate(FindRow(*Target, u"CompanyName"), 1, u"Soci\u00e9t\u00e9");
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty()) << LogText();

  struct TExpected {
    int Index;
    const char* Table;
    const char* Translation;
    std::map<std::string, std::string> Versions;
    std::map<uint32_t, std::u16string> Messages;
  };
  // The table key joins language and code page in hexadecimal: German 0x0407 and 1252, which is
  // 0x04e4, give "040704e4". FileVersion makes no row in the scan, yet it has to be carried over
  // into the renamed table.
  const TExpected Cases[] = {
      {0, "040704e4", "0x0407,0x04e4",
       {{"CompanyName", "Fixture Company"}, {"FileDescription", "Lokalisierungsbeispiel mit l\xC3\xA4ngerem Text"},
        {"FileVersion", "1.2.3.4"}},
       {{1, u"Erste Meldung\r\n"}, {2, u"Second %1\r\n"}, {256, u"Ansi caf\u00e9\r\n"}, {257, u"Last\r\n"}}},
      {1, "040c04e4", "0x040c,0x04e4",
       {{"CompanyName", "Soci\xC3\xA9t\xC3\xA9"}, {"FileDescription", "Localization fixture"}, {"FileVersion", "1.2.3.4"}},
       {{1, u"First message\r\n"}, {2, u"Second %1\r\n"}, {256, u"Ansi r\u00e9ussi et plus long\r\n"}, {257, u"Last\r\n"}}},
  };
  for (const TExpected& Case : Cases) {
    const fs::path Built = ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, Case.Index));
    SCOPED_TRACE(Built.string());
    bool Skipped = false;
    const TPeerFile Peer = PeerResources(Built, Skipped);
    if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
    for (const auto& [Name, Value] : Case.Versions) EXPECT_EQ(Peer.Versions.at(std::string(Case.Table) + "/" + Name), Value) << Name;
    EXPECT_EQ(Peer.Translation, Case.Translation);
    ASSERT_EQ(Peer.Resources.count({"11", "1", 0}), 1u);
    EXPECT_EQ(MessagesOf(Peer.Resources.at({"11", "1", 0})), Case.Messages);
    // The fixed version numbers stay.
    const pe::TPeModule Source(ToSystemPath(File)), Output(Built);
    const std::string Before(Source.Find(pe::TPeResId::Number(16), pe::TPeResId::Number(1))->Data);
    const std::string After(Output.Find(pe::TPeResId::Number(16), pe::TPeResId::Number(1))->Data);
    // The root's fields and key with padding take 40 bytes, and the fixed version block after them
    // is 13 values of 4 bytes, which makes 52.
    EXPECT_EQ(After.substr(40, 52), Before.substr(40, 52));
  }
}

// Resources given byte by byte in a program without others: the rows a scan makes and the bytes a
// build writes for a translation into French.
struct TCraftedCase {
  const char* Name;
  uint16_t Type;
  std::string Resource;
  const char* Rows;         // the dump of the type's folder
  const char* Translated;   // the row translated, or nullptr
  std::u16string Translation;
  std::string Built;
};

class CraftedResourceCase : public BinaryScanTest, public ::testing::WithParamInterface<TCraftedCase> {};

// The resource of the case is the only one in the program, so the target gets exactly one folder,
// whatever the type is. The case gives the resource as bytes before and after, and the comparison
// covers all of them, lengths and offsets included.
TEST_P(CraftedResourceCase, ScansAndRewrites) {
  const TCraftedCase& Case = GetParam();
  const AnsiString File = CopyFixture("nores64.exe");
  {
    TWinResourceWriter Writer;
    Writer.FileName = File;
    TMemoryStream Data(Case.Resource);
    Writer.AddResource(TResourceValue::Number(Case.Type), TResourceValue::Number(1), Data, 0);
    ASSERT_TRUE(Writer.Apply(0));
  }
  auto [Document, Target] = Scanned(File, {"fr"});
  ASSERT_EQ(Target->GetNodeCount(), 1);
  EXPECT_EQ(Dump(*Target->GetNode(0)), Case.Rows);
  // Cases without a translated row still go through the build, which shows what it changes by
  // itself.
  if (Case.Translated) Translate(FindRow(*Target, Utf8ToWide(Case.Translated)), 0, Case.Translation);
  BuildDocument(*Document, Target, 0);
  const pe::TPeModule Built(ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0)));
  const pe::TPeResLanguage* Found = Built.Find(pe::TPeResId::Number(Case.Type), pe::TPeResId::Number(1));
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(std::string(Found->Data), Case.Built);
}

// Empty messages make no rows but keep their entries, or the ids after them would shift. In the
// third case the count says 1000 while 16 bytes have room for one record, and that record's offset
// 16 is already the end, so there are no rows and the count is written as 1. In the last case 1200
// is 0x04b0 and 1252 is 0x04e4, the second halves of the two table keys.
const TCraftedCase CraftedCases[] = {
    // "abc" takes 8 bytes, "abcd" 12 (its terminator needs the next 4), UTF-16 "ab" 12, empty 8.
    {"MessageLengthsFollowTheirTexts", 11,
     MessageTable({{1, {MessageEntry(u"abc", false), MessageEntry(u"abcd", false), MessageEntry(u"ab", true),
                        MessageEntry(u"", true), MessageEntry(u"", false)}}}),
     "1|1|abc\n1|2|abcd\n1|3|ab\n", "1", u"abcdefg",
     MessageTable({{1, {MessageEntry(u"abcdefg", false), MessageEntry(u"abcd", false), MessageEntry(u"ab", true),
                        MessageEntry(u"", true), MessageEntry(u"", false)}}})},
    // Ids with the severity bits set keep their 32-bit range; the second block moves with the first.
    {"SecondBlockMovesWithTheFirst", 11,
     MessageTable({{1, {MessageEntry(u"one", true)}}, {0xC0000100u, {MessageEntry(u"error", true)}}}),
     "1|1|one\n1|3221225728|error\n", "1", u"un texte plus long",
     MessageTable({{1, {MessageEntry(u"un texte plus long", true)}}, {0xC0000100u, {MessageEntry(u"error", true)}}})},
    {"MessageBlockCountBeyondTheData", 11, LE32(1000) + LE32(1) + LE32(1) + LE32(16), "", nullptr, u"",
     LE32(1) + LE32(1) + LE32(1) + LE32(16)},
    // Extra zeros after the last string are read past and not written again; the table key and the
    // declared translation become French.
    {"VersionDropsExtraZerosAndTakesTheLanguage", 16, VersionResource(u"040904b0", true, 0x409, 1200), "1|Name|ab\n",
     nullptr, u"", VersionResource(u"040c04e4", false, 0x40C, 1252)},
};

INSTANTIATE_TEST_SUITE_P(Resources, CraftedResourceCase, ::testing::ValuesIn(CraftedCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- accelerators, pictures, custom resources --------------------------------------------------

TEST_F(BinaryScanTest, AcceleratorKeysAreTranslatedAndWritten) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  auto* Node = dynamic_cast<TWinBinaryAcceleratorNode*>(
      Target->FindNode(u"Accelerators", nullptr, false)->FindNode(u"300", nullptr, false));
  ASSERT_NE(Node, nullptr);
  TWinAccelerators& Table = Node->GetAccelerators();
  ASSERT_EQ(Table.GetItemCount(), 4);
  const TAsciiKeys Ascii;
  const TVirtualKeys Virtual;
  // windres writes "^Q" as Ctrl + Q.
  const char* const Texts[] = {"Ctrl + VK_O", "Ctrl + Shift + VK_S", "Ctrl + VK_Q", "Alt + VK_F1"};
  for (int I = 0; I < 4; ++I) {
    const TWinAcceleratorItem* Item = Table.GetItem(I);
    // Items are named by their command ids, which run from 201 to 204 in the order of the table.
    EXPECT_EQ(Item->GetNameField(), Utf8ToWide(std::to_string(201 + I)));
    EXPECT_EQ(WideToUtf8(AcceleratorKeyText(Item->GetNativeFlags(), Item->GetNativeKey(), Ascii, Virtual)), Texts[I]);
  }
  // The bit 0x80 marks the last entry of an accelerator table; readers find the end by it, so it
  // has to be kept.
  EXPECT_EQ(Table.GetItem(3)->GetNativeFlags() & 0x80, 0x80);

  // Ctrl+O becomes Ctrl+B; the flags and the last entry's end mark stay.
  TRow* Key = Table.GetItem(0)->GetAnsi()->GetRow();
  ASSERT_NE(Key, nullptr);
  // The key is held in the row as its decimal code: 66 is 0x42, the letter B.
  Translate(Key, 0, u"66");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << LogText();
  const pe::TPeModule Built(ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0)));
  const pe::TPeModule Source(ToSystemPath(File));
  std::string Expected(Source.Find(pe::TPeResId::Number(9), pe::TPeResId::Number(300))->Data);
  // An entry starts with two bytes of flags followed by the key, so byte 2 is the low byte of the
  // first entry's key. It is the only byte that may differ.
  Expected[2] = 0x42;
  EXPECT_EQ(std::string(Built.Find(pe::TPeResId::Number(9), pe::TPeResId::Number(300))->Data), Expected);
}

TEST_F(BinaryScanTest, RepeatedAcceleratorIdsGetNumberedNames) {
  const AnsiString File = CopyFixture("nores64.exe");
  {
    TWinResourceWriter Writer;
    Writer.FileName = File;
    // Each entry is four 16-bit values: flags, key, command id and padding. The flags 0x09 stand
    // for a virtual key with Ctrl, and 0x89 adds the end mark to the third entry.
    TMemoryStream Data(LE16(0x09) + LE16(0x46) + LE16(40001) + LE16(0) + LE16(0x09) + LE16(0x47) + LE16(40001) +
                       LE16(0) + LE16(0x89) + LE16(0x48) + LE16(40001) + LE16(0));
    Writer.AddResource(TResourceValue::Number(9), TResourceValue::Number(1), Data, 0);
    ASSERT_TRUE(Writer.Apply(0));
  }
  auto [Document, Target] = Scanned(File, {"de"});
  auto* Node = dynamic_cast<TWinBinaryAcceleratorNode*>(
      Target->FindNode(u"Accelerators", nullptr, false)->FindNode(u"1", nullptr, false));
  ASSERT_NE(Node, nullptr);
  std::vector<std::string> Names;
  for (int I = 0; I < Node->GetAccelerators().GetItemCount(); ++I)
    Names.push_back(WideToUtf8(Node->GetAccelerators().GetItem(I)->GetNameField()));
  // Names have to be unique within the table. The first entry keeps the plain id, and repeats get
  // "#", the id and a count that starts at 0.
  EXPECT_EQ(Names, (std::vector<std::string>{"40001", "#40001_0", "#40001_1"}));
}

TEST_F(BinaryScanTest, PicturesAndCustomResourcesBecomeLinks) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de"});
  struct TExpectedLink {
    const char16_t* Folder;
    const char16_t* Node;
    const char16_t* Link;
    TLinkClass Class;
  };
  // Predefined types have folders with fixed names. A program's own types get a folder named after
  // the type, as a text for HELPTEXT and as a decimal number for 240.
  const TExpectedLink Links[] = {
      {u"Icons", u"IDI_APP", u"1", &TPictureLink::StaticClass()},
      {u"Cursors", u"400", u"1", &TPictureLink::StaticClass()},
      {u"Bitmaps", u"500", u"Bitmap", &TPictureLink::StaticClass()},
      {u"HELPTEXT", u"GUIDE", u"Item", &TBinaryLink::StaticClass()},
      {u"240", u"7", u"Item", &TBinaryLink::StaticClass()},
      {u"RcDatas", u"600", u"Item", &TBinaryLink::StaticClass()},
      {u"Manifests", u"1", u"Item", &TBinaryLink::StaticClass()},
  };
  for (const TExpectedLink& Expected : Links) {
    SCOPED_TRACE(WideToUtf8(Expected.Folder));
    TNode* Folder = Target->FindNode(Expected.Folder, nullptr, false);
    ASSERT_NE(Folder, nullptr);
    TNode* Node = Folder->FindNode(Expected.Node, nullptr, false);
    ASSERT_NE(Node, nullptr);
    // The link is asked for by name and class together, so a resource held by a link of the wrong
    // class is not found.
    TLink* Link = Node->FindLink(Expected.Link, Expected.Class);
    ASSERT_NE(Link, nullptr);
    // For pictures the link alone is not enough; the image has to have been decoded as well.
    if (auto* Picture = dynamic_cast<TPictureLink*>(Link)) {
      ASSERT_NE(Picture->GetNative(), nullptr);
      EXPECT_FALSE(HasNoGraphic(Picture->GetNative()));
    }
  }
  auto* Custom = dynamic_cast<TBinaryLink*>(Target->FindNode(u"HELPTEXT", nullptr, false)->FindNode(u"GUIDE", nullptr, false)->FindLink(u"Item", &TBinaryLink::StaticClass()));
  EXPECT_EQ(Custom->GetNative(), "help text");
  auto* Folder = dynamic_cast<TWinBinaryCustomFolder*>(Target->FindNode(u"HELPTEXT", nullptr, false));
  ASSERT_NE(Folder, nullptr);
  // The folder remembers the type it stands for, which is needed to find the resource again when
  // building.
  EXPECT_EQ(Folder->ResourceType, u"HELPTEXT");

  // A translated custom resource is written with its new bytes.
  TRow* Row = Custom->GetRow();
  ASSERT_NE(Row, nullptr);
  TTranslation* Translation = Row->GetTranslation(0);
  // A translation may have no value object until something is stored in it.
  if (!Translation->GetValue()) Translation->CreateValue();
  Translation->GetValue()->SetAsData("Hilfetext");
  // The bytes are stored directly and not through the Translate helper, so the status is set here
  // by hand.
  Translation->SetStatus(tsTranslated);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << LogText();
  const pe::TPeModule Built(ToSystemPath(OutputOf(*Target, *Document, oiLocalizedFile, 0)));
  EXPECT_EQ(std::string(Built.Find(pe::TPeResId::Text(u"HELPTEXT"), pe::TPeResId::Text(u"GUIDE"))->Data), "Hilfetext");
}

// ---- resource DLLs, multilingual and embedded files ----------------------------------------------

TEST_F(BinaryScanTest, ResourceDllsMultilingualAndEmbeddedFilesCarryEachLanguage) {
  const AnsiString File = CopyFixture("localize32.exe");
  auto [Document, Target] = Scanned(File, {"de_DE", "fr_FR"});
  // Replaces the target's set of outputs, so no localized files are made here. The file with
  // embedded DLLs is switched on separately in the next line.
  Target->SetOutputItems(TOutputItems{oiResourceFile, oiMultilingualFile});
  Target->SetWriteEmbeddedResourceFile(true);
  Translate(FindRow(Strings(*Target), u"1"), 0, u"Hallo");
  Translate(FindRow(Strings(*Target), u"1"), 1, u"Bonjour");
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty()) << LogText();

  // Texts, LangIds and Dlls share the index of the document's languages, German first and French
  // second. The ids 0x407 and 0x40C fit the full locale names de_DE and fr_FR given above.
  const std::u16string Texts[] = {u"Hallo", u"Bonjour"};
  const int LangIds[] = {0x407, 0x40C};
  bool Skipped = false;
  std::vector<std::string> Dlls;
  for (int L = 0; L < 2; ++L) {
    const fs::path Dll = ToSystemPath(OutputOf(*Target, *Document, oiResourceFile, L));
    SCOPED_TRACE(Dll.string());
    const TPeerFile Peer = PeerResources(Dll, Skipped);
    if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
    // Every resource of the program, under the neutral language, the strings translated.
    EXPECT_EQ(StringsOfBlock(Peer.Resources.at({"6", "1", 0}), 1).at(1), Texts[L]);
    // Text types and names carry their quotes in the dump, so they are part of the key.
    EXPECT_EQ(Peer.Resources.count({"'HELPTEXT'", "'GUIDE'", 0}), 1u);
    EXPECT_EQ(Peer.Resources.count({"6", "1", 1033}), 0u);
    // The DLL's bytes are kept to be compared with the copies embedded further down.
    Dlls.push_back(ReadBytes(Dll));
  }
  // The multilingual file holds one block per language, the English one replaced.
  const fs::path Multi = ToSystemPath(OutputOf(*Target, *Document, oiMultilingualFile, 0));
  // Skipped needs no check from here on, because a missing pefile has already ended the test in
  // the loop above.
  const TPeerFile Peer = PeerResources(Multi, Skipped);
  for (int L = 0; L < 2; ++L) {
    ASSERT_EQ(Peer.Resources.count({"6", "1", LangIds[L]}), 1u) << L;
    EXPECT_EQ(StringsOfBlock(Peer.Resources.at({"6", "1", LangIds[L]}), 1).at(1), Texts[L]);
  }
  EXPECT_EQ(Peer.Resources.count({"6", "1", 1033}), 0u);
  // The embedded copy carries each resource DLL under its language's abbreviation.
  const TPeerFile Emb = PeerResources(ToSystemPath(Target->EmbeddedFileName()), Skipped);
  int Embedded = 0;
  for (const auto& [Key, Data] : Emb.Resources)
    if (std::get<0>(Key) == "'QUILLORY'") {
      ++Embedded;
      // Either DLL is accepted for an entry, and the names are only printed on failure. The count
      // after the loop makes sure there are two entries.
      EXPECT_TRUE(Data == Dlls[0] || Data == Dlls[1]) << std::get<1>(Key);
    }
  EXPECT_EQ(Embedded, 2);
}

// ---- Delphi binaries -----------------------------------------------------------------------------

struct TDelphiVersionCase {
  const char* Name;
  const char* DrcFirstLine;  // nullptr: no drc file
  const char* Note;          // expected note, or nullptr
  bool Warned;
};

class DelphiBinaryScan : public BinaryScanTest, public ::testing::WithParamInterface<TDelphiVersionCase> {};

// The same fixture is scanned as a Delphi binary with different drc files beside it. Besides the
// version report, the test checks that a VCL target treats the program's RCDATA differently from a
// plain Windows target.
TEST_P(DelphiBinaryScan, ReportsCompilerVersionAndSkipsPlainRcData) {
  const TDelphiVersionCase& Case = GetParam();
  const AnsiString File = CopyFixture("localize32.exe", "bin/App.exe");
  // The drc file has the base name of the binary and lies in the same folder, where the target
  // looks by default. It is written before the target gets its file name.
  if (Case.DrcFirstLine) WriteBytes(Folder / "bin/App.drc", std::string(Case.DrcFirstLine) + "\r\n");
  auto Document = NewDocument({"de"});
  auto Owned = QlCreate<TDelphiBinaryTarget>();
  TDelphiBinaryTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();
  Target->SetFileName(File);
  ScanAll(*Document);

  std::vector<std::string> Notes, Warnings;
  for (int I = 0; I < Task->Log().Count(); ++I) {
    const std::string Line = WideToUtf8(Task->Log().GetString(I));
    if (Task->Log().GetValue(I) == lkNote) Notes.push_back(Line);
    if (Task->Log().GetValue(I) == lkWarning) Warnings.push_back(Line);
  }
  // With no expected note the condition is false for every line, so one comparison below covers
  // both the cases with a note and those without.
  const bool Noted = std::any_of(Notes.begin(), Notes.end(), [&](const std::string& L) {
    return Case.Note && L.find(Case.Note) != std::string::npos;
  });
  EXPECT_EQ(Noted, Case.Note != nullptr) << LogText();
  const bool Warned = std::any_of(Warnings.begin(), Warnings.end(), [](const std::string& L) {
    return L.find("doesn't recognize this Delphi version") != std::string::npos;
  });
  EXPECT_EQ(Warned, Case.Warned) << LogText();
  // The warning about an unknown version also adds one entry to the task's messages; a known or
  // missing version adds none.
  EXPECT_EQ(Task->Messages().Count(), Case.Warned ? 1 : 0);
  // Without a version there must be no note at all, which the search for a particular text above
  // could not show.
  if (!Case.Note) {
    EXPECT_TRUE(Notes.empty()) << LogText();
  }

  // RCDATA that is not a form stream is neither shown nor rewritten in a VCL binary.
  EXPECT_EQ(Target->FindNode(u"RcDatas", nullptr, false), nullptr);
  // The string tables are still there, so the missing RcDatas folder comes from the choice made
  // for RCDATA and not from a scan that stopped early.
  EXPECT_NE(Target->FindNode(u"Strings", nullptr, false), nullptr);
  EXPECT_TRUE(Errors().empty()) << LogText();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, DelphiBinaryScan,
    ::testing::Values(TDelphiVersionCase{"NewerThanKnown", "/* VER185 */", "Delphi compiler version define VER185 detected.", true},
                      TDelphiVersionCase{"Known", "/* VER150 */", "Delphi compiler version define VER150 detected.", false},
                      TDelphiVersionCase{"FirstLineWithoutVersion", "/* no version */", nullptr, false},
                      TDelphiVersionCase{"NoDrcFile", nullptr, nullptr, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace ql::wintest
