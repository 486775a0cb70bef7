// CSV translation files imported as a user's import reads them, against Python's csv module
// splitting the same bytes into fields: quotes, doubled quotes, separators and line breaks in
// quotes, every line end, byte-order marks, empty, missing and extra fields, code pages. Where
// the import's own field rules read a line otherwise, the case names why and pins what it reads.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_peer_tools.h"
#include "document/import_data.h"
#include "document/import_targets.h"
#include "document/languages.h"
#include "test_document_classes.h"

namespace ql::testdoc {
namespace {

// One file and the reading expected of it. With Differs null the import must give what Python
// gives; otherwise the two must disagree and the import must give Pairs, so Differs and Pairs are
// set together.
struct TCsvCase {
  const char* Name;
  const char* Language;   // the import's language (its code page reads the translations)
  const char* Delimiter;  // what Python splits on
  const char* Encoding;   // how Python decodes the file
  std::string Bytes;      // after the header line
  const char* Differs;    // why the import reads it otherwise, or null
  const char* Pairs;      // what the import then reads
};

// Goes before the bytes of each case, with nothing but a byte-order mark ahead of it.
const char* const Header = "Native,Translation\r\n";

const TCsvCase CsvCases[] = {
    {"Plain", "de", ",", "cp1252", "Open,\xD6" "ffnen\nSave as,Speichern unter\n", nullptr, nullptr},
    {"Quoted", "de", ",", "cp1252", "\"Open\",\"\xD6" "ffnen\"\n", nullptr, nullptr},
    {"SeparatorInQuotes", "de", ",", "cp1252", "\"Open, now\",\"Jetzt, \xF6" "ffnen\"\n", nullptr, nullptr},
    {"SemicolonInQuotes", "de", ";", "cp1252", "\"a;b\";\"c;d\";e\n", nullptr, nullptr},
    {"Semicolons", "de", ";", "cp1252", "Open;\xD6" "ffnen\nSave as;Speichern unter\n", nullptr, nullptr},
    {"QuoteInsideAField", "de", ",", "cp1252", "Say \"Hi\" now,Sag \"Hallo\"\n", nullptr, nullptr},
    {"DoubledQuotes", "de", ",", "cp1252", "\"Say \"\"Hi\"\"\",\"Sag \"\"Hallo\"\"\"\n",
     "a line with as many doubled quotes as separators has no separator", "Say\tHi\n"},
    {"EmptyQuotedField", "de", ",", "cp1252", "\"\",\"leer\"\n",
     "a line with as many doubled quotes as separators has no separator", "\t,\"leer\"\n"},
    {"TextAfterClosingQuote", "de", ",", "cp1252", "\"Open\"x,y\n",
     "the character after a closing quote is taken for the separator", "Open\ty\n"},
    {"LineBreakInQuotes", "de", ",", "cp1252", "\"Two\nlines\",\"Zwei\nZeilen\"\nOpen,Auf\n",
     "a pair is one line", "Two\t\nlines\"\tZwei\nZeilen\"\t\nOpen\tAuf\n"},
    {"UnclosedQuote", "de", ",", "cp1252", "\"Open,Auf\nSave,Sichern\n",
     "an unclosed quote ends at the line's end", "Open,Auf\t\nSave\tSichern\n"},
    {"CrLf", "de", ",", "cp1252", "Open,Auf\r\nSave,Sichern\r\n", nullptr, nullptr},
    {"CrOnly", "de", ",", "cp1252", "Open,Auf\rSave,Sichern\r", nullptr, nullptr},
    {"NoFinalLineBreak", "de", ",", "cp1252", "Open,Auf\nSave,Sichern", nullptr, nullptr},
    {"BlankLines", "de", ",", "cp1252", "\n\nOpen,Auf\n\r\n\nSave,Sichern\n\n", nullptr, nullptr},
    {"EmptySecondField", "de", ",", "cp1252", "Open,,Auf\n", nullptr, nullptr},
    {"OneCharacterSecondField", "de", ",", "cp1252", "Open,x,Auf\nClose,y\n", nullptr, nullptr},
    {"MissingField", "de", ",", "cp1252", "Open\n", nullptr, nullptr},
    {"EmptyNative", "de", ",", "cp1252", ",Auf\n", nullptr, nullptr},
    {"ExtraFields", "de", ",", "cp1252", "Open,Auf,extra,more\n", nullptr, nullptr},
    {"Blanks", "de", ",", "cp1252", "  Open  ,  Auf \n\tSave\t,Sichern\t\n", nullptr, nullptr},
    {"Windows1252", "de", ",", "cp1252", "Quote,\x84" "Zitat\x93 \x80 \x96\n", nullptr, nullptr},
    {"Windows1251", "ru", ",", "cp1251", "Open,\xCE\xF2\xEA\xF0\xFB\xF2\xFC\n", nullptr, nullptr},
    // The file's texts in UTF-8; the case writes them in its encoding.
    {"Utf8WithBom", "de", ",", "utf-8-sig", "Open,\xC3\x96" "ffnen\n\"\xE2\x82\xAC 5\",\"\xD0\x9E\xD0\xBA\"\n", nullptr,
     nullptr},
    {"Utf16LeWithBom", "ru", ",", "utf-16le-bom", "Open,\xD0\x9E\xD1\x82\xD0\xBA\r\n", nullptr, nullptr},
    {"OneCharacterBeyondAscii", "ja", ",", "utf-16le-bom", "Open,\xD0\x9E\xD1\x82\xD0\xBA\r\n\"a,b\",\"\xE6\x97\xA5\"\r\n",
     "a second field gives way to the third by its length in bytes, so one character beyond ASCII stays",
     "Open\t\\u041e\\u0442\\u043a\na,b\t\\u65e5\n"},
    {"ShiftJis", "ja", ",", "cp932", "Open,\x8AJ\x82\xAD\nClose,\x95\xC2\x82\xB6\x82\xE9\n", nullptr, nullptr},
    {"Utf16BeWithBom", "de", ",", "utf-16be-bom", "Open,\xC3\x96" "ffnen\nSave,Sichern", nullptr, nullptr},
    {"Utf8WithoutBom", "de", ",", "utf-8", "Open,\xC3\x96" "ffnen\n",
     "a file without a byte-order mark is read in the code pages", "Open\t\\u00c3\\u2013ffnen\n"},
    {"HeaderOnly", "de", ",", "cp1252", "", nullptr, nullptr},
};

}  // namespace

class CsvImportSweep : public DocumentTest {};

TEST_F(CsvImportSweep, PairsAsPythonsCsvSplitsThem) {
  if (!testtools::HaveProgram("python3")) GTEST_SKIP() << "no python3 on PATH";
  // The script is run once for the whole table: its path comes first, then three arguments per
  // case, which are file, delimiter and encoding.
  std::vector<std::string> Arguments = {std::string(QL_TEST_DATA) + "/import/csv_peer.py"};
  for (const TCsvCase& Case : CsvCases) {
    const std::filesystem::path File = Folder / (std::string(Case.Name) + ".csv");
    const std::string_view Encoding = Case.Encoding;
    std::string Bytes = Header + Case.Bytes;
    // The case's text is UTF-8 already, so the mark is the one thing to add.
    if (Encoding == "utf-8-sig") Bytes = "\xEF\xBB\xBF" + Bytes;
    // The UTF-8 text is turned into 16-bit units and each unit into two bytes. U+041E becomes 1E
    // 04 in the little-endian file and 04 1E in the big-endian one.
    if (Encoding.starts_with("utf-16")) {
      const bool Little = Encoding == "utf-16le-bom";
      std::string Units = Little ? "\xFF\xFE" : "\xFE\xFF";
      for (const WideChar C : Utf8ToWide(Bytes)) {
        const char Low = static_cast<char>(C & 0xFF), High = static_cast<char>(C >> 8);
        // Braces build a string of exactly two characters, so the zero byte in the unit of an
        // ASCII letter is kept.
        Units += Little ? std::string{Low, High} : std::string{High, Low};
      }
      Bytes = Units;
    }
    WriteBytes(File, Bytes);
    // The two utf-16 names of the table are this test's own. Python's "utf-16" codec takes the
    // byte order from the mark and drops the mark from the text.
    const char* PeerEncoding = Encoding.starts_with("utf-16") ? "utf-16" : Case.Encoding;
    Arguments.insert(Arguments.end(), {File.string(), Case.Delimiter, PeerEncoding});
  }
  std::string Failure;
  std::map<std::string, std::string> Python = testtools::PeerSections("python3", Arguments, Failure);
  // Stops here when the script failed, as there would be nothing to compare with.
  ASSERT_TRUE(Failure.empty()) << Failure;

  // The second pass imports the files written by the first. Target, list of pairs and languages
  // are made anew for each case, so no pair carries over to the next.
  for (const TCsvCase& Case : CsvCases) {
    SCOPED_TRACE(Case.Name);
    TCsvImportTarget Target;
    Target.FileName = (Folder / (std::string(Case.Name) + ".csv")).string();
    Target.Language = Case.Language;
    TImportDatas Datas;
    TImportLanguages Languages;
    auto Language = QlCreate<TLanguage>();
    Language->SetId(Case.Language);
    // The import gets this one language, so its text is read as Translations[0] below.
    Languages.Add(Language.get(), 0);
    Target.Datas = &Datas;
    Target.Languages = &Languages;
    Target.Import();
    std::string Ours;
    for (int I = 0; I < Datas.GetCount(); ++I) {
      const TImportData& Data = *Datas.GetItem(I);
      // The same form as in Pairs: native, tab, translation, line feed, both texts escaped. The
      // line Open,Auf gives "Open\tAuf\n".
      Ours += testtools::EscapedForm(Data.Native) + "\t" + testtools::EscapedForm(Data.Translations[0].Value) + "\n";
    }
    // A file without a section in the answer gives an empty string here, which equals the reading
    // of a file without pairs.
    const std::string Peer = Python[std::string(Case.Name) + ".csv"];
    if (!Case.Differs) {
      EXPECT_EQ(Ours, Peer) << "Python's csv reads the lines as\n" << Peer;
    } else {
      // A listed difference has to be real. Once the import reads the case as Python does, this
      // fails and the row needs null for Differs and Pairs.
      EXPECT_NE(Ours, Peer) << "no longer differs (" << Case.Differs << ")";
      EXPECT_EQ(Ours, Case.Pairs) << Case.Differs << "; Python's csv reads\n" << Peer;
    }
  }
}

}  // namespace ql::testdoc
