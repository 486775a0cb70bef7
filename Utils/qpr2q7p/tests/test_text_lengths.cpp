// Texts of every length through every reader that fills rows: database tables that peers made
// (dBase by Python's dbf module, Paradox by pxlib) and a real Access file, scans of the text
// target kinds, a version-5 project's upgrade and the project reader, each in a project of one
// and of several languages. Each project is read, its rows checked, saved, freed and converted.
// The lengths lie on each side of the pool's size classes and of the run a scan cuts its rows
// from: a text is a block of its own length, and every block must go back the way it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/tests/mdb_export_peer.h"
#include "core/tests/test_peer_tools.h"
#include "document/compact_text.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/object_pool.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "document/scan_build.h"
#include "tm/database/tests/local_table_peers.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// The text of Length units: "[Length]" and letters after it ("Q" for one unit), so that no text
// of the table holds another.
std::string LengthText(size_t Length, const std::string& Tag = {}) {
  if (Length == 0) return {};
  if (Length == 1) return Tag.empty() ? "Q" : Tag.substr(0, 1);
  std::string Text = "[" + std::to_string(Length) + Tag + "]";
  while (Text.size() < Length) Text += static_cast<char>('a' + Text.size() % 26);
  Text.resize(Length);
  return Text;
}

// The units of a text whose block (its length, then its units) fills a run on its own, and of
// the longest native whose row a scan of one language would cut from one run with it (the row,
// its native, its translation's block with the translation, its value, and the text): Width
// bytes a unit, two for UTF-16, one for a text whose units are all below 0x100 (these texts).
constexpr size_t RunTextUnits(size_t Width) { return (pool_detail::RunBytes - TCompactText::HeadBytes) / Width; }
constexpr size_t RowPieceUnits(size_t Width) {
  return (pool_detail::RunBytes - sizeof(TRow) - 2 * sizeof(TStringField) - TTranslationList::BlockBytes(1) -
          TCompactText::HeadBytes) /
         Width;
}

// The longest text a pool block holds.
constexpr size_t PoolTextUnits(size_t Width) { return (pool_detail::LargestPooled - TCompactText::HeadBytes) / Width; }

// On each side of the largest text a pool block holds (and of 252 units, which it was with a
// longer head), of 512 units, of 8,192 units (a run's bytes), of the longest text a run holds and
// of the longest text of a row cut from one, in either form: the reader decodes in UTF-16.
// Each once: edges that meet (a run's text beside 8,191 units) would make one row of two.
const std::vector<size_t> Lengths = [] {
  std::vector<size_t> L = {0, 1, 252, 511, 512, 8191, 8192};
  for (size_t Width : {1, 2})
    L.insert(L.end(), {PoolTextUnits(Width) - 1, PoolTextUnits(Width), PoolTextUnits(Width) + 1, RunTextUnits(Width),
                       RunTextUnits(Width) + 1, RowPieceUnits(Width), RowPieceUnits(Width) + 1});
  std::sort(L.begin(), L.end());
  L.erase(std::unique(L.begin(), L.end()), L.end());
  return L;
}();

struct TLanguagesCase {
  const char* Name;
  std::vector<std::string> Ids;
};
const TLanguagesCase LanguageCases[] = {{"OneLanguage", {"de"}}, {"SeveralLanguages", {"de", "fi", "ja"}}};

std::string OldProject(const std::vector<std::string>& Languages, const std::string& Targets) {
  std::string Xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n";
  for (const std::string& Id : Languages) Xml += "  <lang id=\"" + Id + "\"/>\n";
  return Xml + Targets + "</document>\n";
}

// What a reader case makes in Dir: the old project to open (returned), the files its targets
// name, and whether a scan of its targets fills the rows; Languages: the project's.
struct TReaderCase {
  const char* Name;
  bool Scan;
  std::function<std::string(const fs::path& Dir, const std::vector<std::string>& Languages)> Make;
  // The natives the rows must hold, once each unless listed more often (the table's texts when
  // empty).
  std::function<std::vector<std::string>(const fs::path& Dir)> Natives;
  // Why the case does not run here (a peer missing), or empty.
  std::function<std::string()> Missing;
  // The old project gives each row a translation of every length in each language.
  bool Translated = false;
};

std::vector<std::string> TableTexts() {
  std::vector<std::string> Texts;
  for (size_t Length : Lengths)
    if (Length) Texts.push_back(LengthText(Length));
  return Texts;
}

std::string Run(const std::vector<std::string>& Args) {
  int Status = 0;
  const std::string Out = dbtest::RunPeer(Args, Status);
  return Status == 0 ? std::string() : "failed: " + Out;
}

// A line per length: Before, the line's number from 1, Between, the text, After.
std::string TextLines(const std::string& Before, const std::string& Between, const std::string& After) {
  std::string Text;
  for (size_t I = 0; I < Lengths.size(); ++I)
    Text += Before + std::to_string(I + 1) + Between + LengthText(Lengths[I]) + After + "\n";
  return Text;
}

// A target of Class on File (in Dir), with Inner elements, that a scan fills.
std::function<std::string(const fs::path&, const std::vector<std::string>&)> Kind(
    const char* Class, const char* File, std::function<std::string()> Content, const char* Inner = "") {
  return [=](const fs::path& Dir, const std::vector<std::string>& Languages) {
    test::WriteBytes(Dir / File, Content());
    return OldProject(Languages, std::string("  <target name=\"") + File + "\" class=\"" + Class + "\" filename=\"" +
                                     File + "\">\n" + Inner + "  </target>\n");
  };
}

const char* const TableTarget =
    "  <target name=\"Texts\" class=\"TDatabaseTarget\">\n"
    "    <connection type=\"%TYPE%\" name=\"tables\"/>\n"
    "    <table name=\"%TABLE%\" method=\"1\">\n"
    "      <field name=\"BODY\"><field name=\"BODY_DE\" lang=\"de\"/></field>\n"
    "    </table>\n"
    "  </target>\n";

std::string TableProject(const std::vector<std::string>& Languages, const std::string& Type, const std::string& Table) {
  std::string Target = TableTarget;
  Target.replace(Target.find("%TYPE%"), 6, Type);
  Target.replace(Target.find("%TABLE%"), 7, Table);
  return OldProject(Languages, Target);
}

// The texts of the table, a line each, in Dir/texts.txt.
fs::path WriteTexts(const fs::path& Dir) {
  std::string Texts;
  for (size_t Length : Lengths) Texts += LengthText(Length) + "\n";
  test::WriteBytes(Dir / "texts.txt", Texts);
  fs::create_directories(Dir / "tables");
  return Dir / "texts.txt";
}

const TReaderCase ReaderCases[] = {
    {"DBaseOfPythonsDbf", true,
     [](const fs::path& Dir, const std::vector<std::string>& Languages) {
       const fs::path Texts = WriteTexts(Dir);
       EXPECT_EQ(Run({dbtest::DbfPython(), "-c",
                      "import dbf, sys\n"
                      "t = dbf.Table(sys.argv[1], 'ID N(6,0); BODY M; BODY_DE M', codepage='cp1252', dbf_type='db3')\n"
                      "t.open(dbf.READ_WRITE)\n"
                      "for n, line in enumerate(open(sys.argv[2], encoding='cp1252').read().split('\\n')[:-1], 1):\n"
                      "  t.append((n, line, ''))\n"
                      "t.close()",
                      (Dir / "tables" / "texts.dbf").string(), Texts.string()}),
                 "");
       // dBase keeps its key in index files this layer does not read: the key is declared beside it.
       test::WriteBytes(Dir / "tables" / "texts.qlx", "primary\tKEY\tID\n");
       return TableProject(Languages, "dBase", "texts");
     },
     {},
     [] { return dbtest::DbfPython().empty() ? std::string("Python's dbf module (package python3-dbf) is not installed") : ""; }},
    {"ParadoxOfPxlib", true,
     [](const fs::path& Dir, const std::vector<std::string>& Languages) {
       const fs::path Texts = WriteTexts(Dir);
       EXPECT_EQ(Run({QL_PX_TABLE_TOOL, "texts", (Dir / "tables" / "TEXTS.DB").string(),
                      (Dir / "tables" / "TEXTS.MB").string(), Texts.string()}),
                 "");
       return TableProject(Languages, "Paradox", "TEXTS");
     },
     {},
     {}},
    // A real Access file that no code here wrote: its texts as mdb-export prints them.
    {"RealAccessFile", true,
     [](const fs::path& Dir, const std::vector<std::string>& Languages) {
       fs::copy_file(testtools::AccessTestFile("ASampleDatabase.accdb"), Dir / "assets.accdb");
       return OldProject(Languages, "  <target name=\"Assets\" class=\"TDatabaseTarget\">\n"
                                    "    <connection type=\"Access\" name=\"assets.accdb\"/>\n"
                                    "    <table name=\"Asset Items\" method=\"2\">\n"
                                    "      <field name=\"Description\" tagged=\"1\"/>\n"
                                    "      <field name=\"Make\" tagged=\"1\"/>\n"
                                    "    </table>\n"
                                    "  </target>\n");
     },
     [](const fs::path& Dir) {
       const testtools::TMdbExport Peer = testtools::MdbExport(Dir / "assets.accdb", "Asset Items");
       EXPECT_TRUE(Peer.Error.empty()) << Peer.Error;
       std::vector<std::string> Texts;
       for (const char* Column : {"Description", "Make"})
         for (const auto& Value : Peer.Column(Column))
           if (Value && !Value->empty()) Texts.push_back(*Value);
       return Texts;
     },
     [] { return testtools::HaveProgram("mdb-export") ? std::string() : "mdb-export (package mdbtools) is not installed"; }},
    {"IniScan", true, Kind("TIniTarget", "app.ini", [] { return "[Texts]\n" + TextLines("T", "=", ""); }), {}, {}},
    {"KeyFileScan", true, Kind("TKeyTarget", "strings.txt", [] { return TextLines("K", "\t", "\tnote"); }), {}, {}},
    {"JavaPropertiesScan", true,
     Kind("TJavaResourceTarget", "Messages.properties", [] { return TextLines("k", "=", ""); },
          "    <localizedfile kind=\"lfkBundle\"/>\n"),
     {}, {}},
    {"XmlScan", true,
     Kind("TXmlTarget", "app.xml",
          [] { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalog>\n" + TextLines("  <item id=\"", "\">", "</item>") + "</catalog>\n"; },
          "    <key name=\"catalog\">\n      <key name=\"item\"/>\n    </key>\n"),
     {}, {}},
    {"SourceScan", true,
     Kind("TSourceTarget", "texts.cpp", [] { return "void f() {\n" + TextLines("  /* ", " */ puts(\"", "\");") + "}\n"; }), {},
     {}},
    {"XliffScan", true,
     Kind("TXliffTarget", "app.xlf",
          [] {
            return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff version=\"1.1\">\n  <file original=\"app\" "
                   "datatype=\"plaintext\" source-language=\"en-US\">\n    <body>\n" +
                   TextLines("      <trans-unit id=\"u", "\"><source>", "</source></trans-unit>") +
                   "    </body>\n  </file>\n</xliff>\n";
          }),
     {}, {}},
    {"ResourceScriptScan", true,
     Kind("TWinRcTarget", "app.rc", [] { return "STRINGTABLE\nBEGIN\n" + TextLines("  ", ", \"", "\"") + "END\n"; }), {}, {}},
    {"NetResourceScan", true,
     Kind("TNetResourceTarget", "Resources.resx",
          [] {
            return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" +
                   TextLines("  <data name=\"k", "\" xml:space=\"preserve\"><value>", "</value></data>") + "</root>\n";
          }),
     {}, {}},
    // A version-5 project: its ini target made and scanned, the old rows' translations merged.
    {"Version5Upgrade", false,
     [](const fs::path& Dir, const std::vector<std::string>& Languages) {
       test::WriteBytes(Dir / "app.ini", "[Texts]\n" + TextLines("T", "=", ""));
       std::string Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROJECT>\n  <VERSION>5.1</VERSION>\n  <DATA>\n    <LANGUAGES>\n";
       for (const std::string& Id : Languages) Xml += "      <LANGUAGE language=\"" + Id + "\"/>\n";
       Xml += "    </LANGUAGES>\n    <ROWS>\n";
       for (size_t I = 0; I < Lengths.size(); ++I) {
         if (!Lengths[I]) continue;
         Xml += "      <ROW>\n        <NATIVE>" + LengthText(Lengths[I]) + "</NATIVE>\n";
         for (const std::string& Id : Languages)
           Xml += "        <TRANSLATION language=\"" + Id + "\"><VALUE>" + LengthText(Lengths[I], Id) +
                  "</VALUE><STATUS>1</STATUS></TRANSLATION>\n";
         Xml += "        <LOCATION><TYPE>INI</TYPE><TARGET>app.ini</TARGET><SECTION>Texts</SECTION><KEY>T" +
                std::to_string(I + 1) + "</KEY></LOCATION>\n      </ROW>\n";
       }
       return Xml + "    </ROWS>\n  </DATA>\n  <TARGETS>\n    <INI><FILENAME>app.ini</FILENAME></INI>\n  </TARGETS>\n</PROJECT>\n";
     },
     {},
     {},
     true},
    // A project's rows with natives and translations of every length, read from its file.
    {"ProjectReader", false,
     [](const fs::path&, const std::vector<std::string>& Languages) {
       std::string Rows;
       for (size_t I = 0; I < Lengths.size(); ++I) {
         Rows += "    <row name=\"R" + std::to_string(I) + "\">\n      <native>" + LengthText(Lengths[I]) + "</native>\n";
         for (const std::string& Id : Languages)
           Rows += "      <lang id=\"" + Id + "\" status=\"3\">" + LengthText(Lengths[I], Id) + "</lang>\n";
         Rows += "    </row>\n";
       }
       return OldProject(Languages, "  <target name=\"app.ini\" class=\"TIniTarget\" filename=\"app.ini\">\n"
                                    "    <node name=\"Texts\" class=\"TIniNode\">\n" +
                                        Rows + "    </node>\n  </target>\n");
     },
     {},
     {},
     true},
};

struct TLengthCase {
  const TReaderCase* Reader;
  const TLanguagesCase* Languages;
};

std::string CaseName(const ::testing::TestParamInfo<TLengthCase>& Info) {
  return std::string(Info.param.Reader->Name) + "_" + Info.param.Languages->Name;
}

std::vector<TLengthCase> AllCases() {
  std::vector<TLengthCase> Cases;
  for (const TReaderCase& Reader : ReaderCases)
    for (const TLanguagesCase& Languages : LanguageCases) Cases.push_back({&Reader, &Languages});
  return Cases;
}

class TextLengths : public test::TTempDirTest, public ::testing::WithParamInterface<TLengthCase> {
 protected:
  void SetUp() override {
    test::TTempDirTest::SetUp();
    Previous = GlobalTask();
    SetGlobalTask(&Task);
  }
  void TearDown() override {
    SetGlobalTask(Previous);
    test::TTempDirTest::TearDown();
  }
  std::string Log() const {
    std::string Text;
    for (int I = 0; I < Task.Log().Count(); ++I) Text += WideToUtf8(Task.Log().GetString(I)) + "\n";
    return Text;
  }
  TTask Task;
  TTask* Previous = nullptr;
};

// Every string row's native, and its translations, by text.
void CollectTexts(const TNode& Node, std::map<std::string, int>& Natives, std::map<std::string, int>& Translations) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    if (!Row->IsStringRow()) continue;
    ++Natives[WideToUtf8(Row->GetNative() ? Row->GetNative()->GetText() : WideString())];
    for (int L = 0; L < Row->GetTranslationCount(); ++L)
      if (const TField* Value = Row->GetTranslation(L)->GetValue(); Value && !Value->GetText().empty())
        ++Translations[WideToUtf8(Value->GetText())];
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectTexts(*Node.GetNode(I), Natives, Translations);
}

}  // namespace

TEST_P(TextLengths, EveryLengthIsReadConvertedAndFreed) {
  const TReaderCase& Reader = *GetParam().Reader;
  const std::vector<std::string>& Languages = GetParam().Languages->Ids;
  if (Reader.Missing) {
    const std::string Why = Reader.Missing();
    if (!Why.empty()) GTEST_SKIP() << Why;
  }
  const fs::path OldFile = Dir / "old.qpr";
  test::WriteBytes(OldFile, Reader.Make(Dir, Languages));
  const std::vector<std::string> Natives = Reader.Natives ? Reader.Natives(Dir) : TableTexts();
  std::map<std::string, int> Expected, ExpectedTranslations;
  for (const std::string& Text : Natives) ++Expected[Text];
  if (Reader.Translated)
    for (size_t Length : Lengths)
      for (const std::string& Id : Languages)
        if (Length) ++ExpectedTranslations[LengthText(Length, Id)];
  const fs::path Saved = Dir / "saved.qpr";

  // Read (and scanned), checked, saved and freed: every block goes back.
  const TPoolUsage Before = PoolUsage();
  {
    std::unique_ptr<TDocument> Document = QlCreate<TDocument>();
    Document->LoadFromFile(OldFile.string());
    if (Reader.Scan) ScanAll(*Document);
    std::map<std::string, int> Found, FoundTranslations;
    CollectTexts(*Document, Found, FoundTranslations);
    for (const auto& [Text, Count] : Expected)
      EXPECT_EQ(Found[Text], Count) << "a native of " << Text.size() << " units\n" << Log();
    EXPECT_EQ(FoundTranslations, ExpectedTranslations);
    Document->SaveToFile(Saved.string());
    TDocument::Close(std::move(Document));
  }
  if (PoolUsage().Pooled) {
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
  }

  // The saved project converts with every text; a project whose file holds its rows converts
  // as well from the old file.
  for (const fs::path& From : {Saved, OldFile}) {
    const fs::path NewFile = From.string() + ".q7p";
    const std::vector<std::string> Converted = test::ConvertAndLog(From, NewFile);
    const std::string Bytes = test::ReadBytes(NewFile);
    for (const auto* Texts : {&Expected, &ExpectedTranslations})
      for (const auto& [Text, Count] : *Texts)
        EXPECT_NE(Bytes.find(test::EscapeXml(Text)), std::string::npos) << From.filename() << ": " << Text.size() << " units";
    if (Reader.Scan) break;
  }
  if (PoolUsage().Pooled) {
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, TextLengths, ::testing::ValuesIn(AllCases()), CaseName);
