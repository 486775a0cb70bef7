// TMX files as the import of translations reads them, against translate-toolkit reading the same
// bytes (its tmx storage, on libxml2) and xmllint judging them: versions, header attributes,
// language attributes and codes, units with variants missing, empty or twice, notes and props,
// segment content (entities, character references, CDATA, inline codes, white space, length),
// encodings and broken files. Where the import's own rules read a file otherwise, the case names
// why and pins what it reads.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_peer_tools.h"
#include "core/xml_tag.h"
#include "document/import_data.h"
#include "document/import_targets.h"
#include "document/languages.h"
#include "test_document_classes.h"

namespace ql::testdoc {
namespace {

// How the case's text becomes file bytes. The XML declaration inside the text is not adapted, so a
// case can declare one encoding and be written in another: "Utf8DeclaredWithUtf16Bom" says UTF-8
// and is written as UTF-16.
enum TEncoding { encUtf8, encUtf8Bom, encUtf16Le, encUtf16Be, encLatin1 };

// One file and its expected reading. Name must be unique among the cases, because it names the
// file on disk, and that file name is also the key under which the peer's reading is looked up.
struct TTmxCase {
  const char* Name;
  // May hold bytes that are not valid UTF-8, as "Latin1BytesInUtf8" does. That works only with
  // encUtf8 and encUtf8Bom, which pass the text on without converting it.
  std::string Text;      // the file in UTF-8, written in Encoding
  TEncoding Encoding;
  // Null demands the same reading as the peer's. Otherwise Variants must be set too, since the
  // test turns it into a std::string, which a null pointer cannot become.
  const char* Differs;   // why the import reads it otherwise, or null
  // An empty string means that no translation with a text is left, which is not the same as null.
  const char* Variants;  // what the import then reads, as the peer prints it
};

// Wraps units into a whole file. Nothing is escaped, so a case can pass broken markup in any part.
// With an empty Declaration the file begins with a line break, which XML allows as long as no
// declaration follows it.
std::string Tmx(const std::string& Body, const std::string& Header = "<header srclang=\"en\"/>",
                const std::string& Root = "<tmx version=\"1.4\">",
                const std::string& Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {
  return Declaration + "\n" + Root + "\n" + Header + "\n<body>\n" + Body + "</body>\n</tmx>\n";
}

// A unit with an English and a second variant. The texts go in raw: "erste</seg><seg>zweite"
// closes the segment and opens another, which gives the variant two. DeLang replaces the whole
// attribute, so a case can choose its name as well as its value.
std::string Unit(const std::string& En, const std::string& De, const std::string& DeLang = "xml:lang=\"de\"") {
  return "<tu><tuv xml:lang=\"en\"><seg>" + En + "</seg></tuv><tuv " + DeLang + "><seg>" + De + "</seg></tuv></tu>\n";
}

// Two sound units, which many cases use as content when they test something around them, and which
// the broken files put before the damage. The literal is split after \x96 because a hex escape
// takes in the hex digits that follow, and the "f" of "ffnen" is one.
const std::string Plain = Unit("Open", "\xC3\x96" "ffnen") + Unit("Save as", "Speichern unter");

std::vector<TTmxCase> Cases() {
  // The chunk is 15 bytes long, as the "ä" takes two, so the loop stops after 13334 rounds with
  // 200010 bytes. The text ends in a blank, so the case also covers trailing white space in a long
  // segment.
  std::string Long;
  while (Long.size() < 200000) Long += "Lange Zeile \xC3\xA4 ";
  return {
      // Versions and header.
      {"Version10", Tmx(Plain, "<header/>", "<tmx version=\"1.0\">"), encUtf8, nullptr, nullptr},
      {"Version11", Tmx(Plain, "<header/>", "<tmx version=\"1.1\">"), encUtf8, nullptr, nullptr},
      {"Version12", Tmx(Plain, "<header/>", "<tmx version=\"1.2\">"), encUtf8, nullptr, nullptr},
      {"Version13", Tmx(Plain, "<header/>", "<tmx version=\"1.3\">"), encUtf8, nullptr, nullptr},
      {"NoVersion", Tmx(Plain, "<header/>", "<tmx>"), encUtf8, nullptr, nullptr},
      {"UnknownVersion", Tmx(Plain, "<header/>", "<tmx version=\"2.0\">"), encUtf8, nullptr, nullptr},
      {"NoHeader", Tmx(Plain, ""), encUtf8, nullptr, nullptr},
      {"FullHeader",
       Tmx(Plain, "<header creationtool=\"po2tmx\" creationtoolversion=\"3.1\" datatype=\"PlainText\" segtype=\"sentence\" "
                  "adminlang=\"en-us\" srclang=\"en\" o-tmf=\"TT\" o-encoding=\"iso-8859-1\" creationdate=\"20240506T070809Z\">"
                  "<note>header note</note><prop type=\"x-tool\">p</prop></header>"),
       encUtf8, nullptr, nullptr},
      {"SourceLanguageAll", Tmx(Plain, "<header srclang=\"*all*\"/>"), encUtf8, nullptr, nullptr},
      {"SourceLanguageNoUnitHas", Tmx(Plain, "<header srclang=\"fi\"/>"), encUtf8, nullptr, nullptr},
      {"SegTypeBlock", Tmx(Plain, "<header segtype=\"block\"/>"), encUtf8, nullptr, nullptr},
      {"SegTypeParagraph", Tmx(Plain, "<header segtype=\"paragraph\"/>"), encUtf8, nullptr, nullptr},
      {"SegTypePhrase", Tmx(Plain, "<header segtype=\"phrase\"/>"), encUtf8, nullptr, nullptr},
      {"SegTypeUnknown", Tmx(Plain, "<header segtype=\"word\"/>"), encUtf8, nullptr, nullptr},
      // Languages.
      {"LanguageUpperWithRegion", Tmx(Unit("Open", "Auf", "xml:lang=\"DE-at\"")), encUtf8, nullptr, nullptr},
      {"LanguageUnderscore", Tmx(Unit("Open", "Auf", "xml:lang=\"de_AT\"")), encUtf8, nullptr, nullptr},
      {"LanguageScriptAndRegion", Tmx(Unit("Open", "\xE6\x89\x93\xE9\x96\x8B", "xml:lang=\"zh-Hant-TW\"")), encUtf8,
       nullptr, nullptr},
      {"OlderLangAttribute",
       Tmx("<tu><tuv lang=\"EN\"><seg>Open</seg></tuv><tuv lang=\"de\"><seg>Auf</seg></tuv></tu>\n", "<header/>",
           "<tmx version=\"1.1\">"),
       encUtf8, nullptr, nullptr},
      {"EmptyXmlLangFallsBackToLang",
       Tmx("<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"\" lang=\"fr-CA\"><seg>Ouvrir</seg></tuv></tu>\n"),
       encUtf8, nullptr, nullptr},
      {"NativeNotFirst",
       Tmx("<tu><tuv xml:lang=\"de\"><seg>Auf</seg></tuv><tuv xml:lang=\"en-US\"><seg>Open</seg></tuv>"
           "<tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"fr\"><seg>Ouvrir</seg></tuv></tu>\n"),
       encUtf8, nullptr, nullptr},
      {"NoNativeVariant",
       Tmx("<tu><tuv xml:lang=\"de\"><seg>Auf</seg></tuv><tuv xml:lang=\"fr\"><seg>Ouvrir</seg></tuv></tu>\n"), encUtf8,
       nullptr, nullptr},
      // Units.
      {"SourceOnly", Tmx("<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv></tu>\n" + Plain), encUtf8, nullptr, nullptr},
      {"VariantTwice",
       Tmx("<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"de\"><seg>Auf</seg></tuv>"
           "<tuv xml:lang=\"de\"><seg>\xC3\x96" "ffnen</seg></tuv></tu>\n"),
       encUtf8, nullptr, nullptr},
      {"EmptySegment", Tmx(Unit("Open", "") + Unit("", "Leer")), encUtf8, nullptr, nullptr},
      {"SegmentMissing",
       Tmx("<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"de\"></tuv></tu>\n"
           "<tu><tuv xml:lang=\"en\"></tuv><tuv xml:lang=\"de\"><seg>Ohne</seg></tuv></tu>\n"),
       encUtf8, nullptr, nullptr},
      {"NotesAndPropsEverywhere",
       Tmx("<tu tuid=\"7\" creationdate=\"20240506T070809Z\" changedate=\"20240507T000000Z\" creationid=\"me\" "
           "usagecount=\"3\" srclang=\"en\"><note>unit</note><prop type=\"x-origin\">tm</prop>"
           "<tuv xml:lang=\"en\" creationdate=\"20240506T070809Z\"><note>en</note><prop type=\"x-a\">b</prop>"
           "<seg>Open</seg></tuv><tuv xml:lang=\"de\" changedate=\"20240507T000000Z\"><prop type=\"status\">tsQAed</prop>"
           "<note>de</note><seg>Auf</seg></tuv></tu>\n"),
       encUtf8, nullptr, nullptr},
      {"TwoSegments", Tmx(Unit("Open", "erste</seg><seg>zweite")), encUtf8,
       "a variant's segment is its last \"seg\", translate-toolkit takes the first", "Open\tde\tzweite\n"},
      // Segment content.
      {"PredefinedEntities", Tmx(Unit("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", "x &amp; y &lt;z&gt;")), encUtf8,
       nullptr, nullptr},
      {"CharacterReferences", Tmx(Unit("Euro &#8364; &#x20AC;", "&#228;&#xE4; &#x1F600; &#128512; &#9;tab")), encUtf8,
       nullptr, nullptr},
      {"Cdata", Tmx(Unit("<![CDATA[<b>bold</b> & more]]>", "<![CDATA[<b>fett</b>]]> &amp; mehr")), encUtf8, nullptr,
       nullptr},
      {"InlinePairedCodes", Tmx(Unit("Plain", "<bpt i=\"1\">&lt;b&gt;</bpt>Fett<ept i=\"1\">&lt;/b&gt;</ept>")), encUtf8,
       "a segment holding inline elements has no text of its own and is read as empty", ""},
      {"InlinePlaceholder", Tmx(Unit("Plain", "Vor<ph x=\"1\">&lt;br/&gt;</ph>nach")), encUtf8,
       "a segment holding inline elements has no text of its own and is read as empty", ""},
      {"InlineIsolatedAndUnknown",
       Tmx(Unit("Plain", "<it pos=\"begin\">&lt;i&gt;</it>kursiv<ut>{\\b}</ut>")), encUtf8,
       "a segment holding inline elements has no text of its own and is read as empty", ""},
      {"InlineHighlightAndSub",
       Tmx(Unit("Plain", "<hi type=\"x\">wichtig</hi> <ph><sub>Untertext</sub></ph>")), encUtf8,
       "a segment holding inline elements has no text of its own and is read as empty", ""},
      {"InlineEmptyCodes", Tmx(Unit("Plain", "a<ph/>b<bpt i=\"2\"/><ept i=\"2\"/>")), encUtf8,
       "a segment holding inline elements has no text of its own and is read as empty", ""},
      {"WhiteSpace", Tmx(Unit("  lead", "trail  ") + Unit("runs   of \t blanks", "zwei\nZeilen")), encUtf8, nullptr,
       nullptr},
      {"CrLfInSegment", Tmx(Unit("Lines", "eins\r\nzwei\rdrei")), encUtf8,
       "line breaks are kept as written, where XML readers make CR LF and CR an LF",
       "Lines\tde\teins\\u000d\\u000azwei\\u000ddrei\n"},
      {"WhiteSpacePreserve",
       Tmx("<tu xml:space=\"preserve\"><tuv xml:lang=\"en\"><seg>  a  b  </seg></tuv><tuv xml:lang=\"de\"><seg>"
           "  c\n  d  </seg></tuv></tu>\n"),
       encUtf8, nullptr, nullptr},
      {"WhiteSpaceDefault",
       Tmx("<tu><tuv xml:lang=\"en\" xml:space=\"default\"><seg>  a  b  </seg></tuv><tuv xml:lang=\"de\"><seg "
           "xml:space=\"default\">  c\n  d  </seg></tuv></tu>\n"),
       encUtf8, "white space is kept as written; translate-toolkit collapses it under xml:space=\"default\"",
       "  a  b  \tde\t  c\\u000a  d  \n"},
      {"WhiteSpaceOnly", Tmx(Unit("Blank", "   ") + Unit("Line", "\n")), encUtf8, nullptr, nullptr},
      {"VeryLongSegment", Tmx(Unit("Long", Long)), encUtf8, nullptr, nullptr},
      // Encodings.
      {"Utf8WithBom", Tmx(Plain), encUtf8Bom, nullptr, nullptr},
      {"Utf8WithoutDeclaration", Tmx(Plain, "<header/>", "<tmx version=\"1.4\">", ""), encUtf8, nullptr, nullptr},
      {"Utf16LeWithBom", Tmx(Plain, "<header/>", "<tmx version=\"1.4\">", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"),
       encUtf16Le, nullptr, nullptr},
      {"Utf16BeWithBom", Tmx(Plain, "<header/>", "<tmx version=\"1.4\">", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"),
       encUtf16Be, nullptr, nullptr},
      {"Utf16WithoutDeclaration", Tmx(Plain, "<header/>", "<tmx version=\"1.4\">", ""), encUtf16Le, nullptr, nullptr},
      {"Latin1Declared",
       Tmx(Unit("Open", "\xC3\x96" "ffnen \xC3\x9F"), "<header/>", "<tmx version=\"1.4\">",
           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
       encLatin1, nullptr, nullptr},
      {"Windows1252Declared",
       Tmx(Unit("Quote", "\xE2\x80\x9E" "Zitat\xE2\x80\x9C \xE2\x82\xAC \xE2\x80\x93"), "<header/>",
           "<tmx version=\"1.4\">", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
       encLatin1, nullptr, nullptr},
      {"Utf8DeclaredWithUtf16Bom", Tmx(Plain), encUtf16Le, nullptr, nullptr},
      // Broken files.
      {"UnknownEntity", Tmx(Plain + Unit("Bad", "&bogus;")), encUtf8, nullptr, nullptr},
      {"UnclosedElement", Tmx(Plain + "<tu><tuv xml:lang=\"en\"><seg>Cut</seg></tuv>\n"), encUtf8, nullptr, nullptr},
      {"MismatchedEndTag", Tmx(Plain + Unit("Bad", "x</tuv>")), encUtf8, nullptr, nullptr},
      {"CutShort", Tmx(Plain).substr(0, Tmx(Plain).find("Speichern")), encUtf8, nullptr, nullptr},
      {"TwoRoots", Tmx(Plain) + "<tmx/>\n", encUtf8, nullptr, nullptr},
      {"BadAmpersand", Tmx(Plain + Unit("Bad", "a & b")), encUtf8, nullptr, nullptr},
      {"Latin1BytesInUtf8", Tmx(Plain + Unit("Bad", "\xD6" "ffnen")), encUtf8, nullptr, nullptr},
      {"Empty", "", encUtf8, nullptr, nullptr},
      {"OnlyADeclaration", "<?xml version=\"1.0\"?>\n", encUtf8, nullptr, nullptr},
      {"AnotherKindOfXml",
       "<?xml version=\"1.0\"?><xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>Open</source>"
       "<target>Auf</target></trans-unit></body></file></xliff>\n",
       encUtf8, nullptr, nullptr},
  };
}

// Turns the UTF-8 text of a case into the bytes of its file. Both UTF-16 forms get a byte order
// mark, also where the text has no declaration, so the mark is then the only sign of the encoding.
std::string Encoded(const std::string& Text, TEncoding Encoding) {
  switch (Encoding) {
    case encUtf8: return Text;
    case encUtf8Bom: return "\xEF\xBB\xBF" + Text;
    case encLatin1: {
      std::string Bytes;
      for (const WideChar C : Utf8ToWide(Text)) {
        // The few windows-1252 characters the cases use, else Latin-1.
        const std::map<WideChar, char> Cp1252 = {{0x201E, '\x84'}, {0x201C, '\x93'}, {0x20AC, '\x80'}, {0x2013, '\x96'}};
        // "Ö" is U+00D6, is not in the map and becomes the byte D6, while U+201E is found and
        // becomes 84. A character above U+00FF without an entry would lose its high bits in the
        // cast, so a new case that uses one needs an entry too.
        const auto Found = Cp1252.find(C);
        Bytes += Found != Cp1252.end() ? Found->second : static_cast<char>(C);
      }
      return Bytes;
    }
    case encUtf16Le:
    case encUtf16Be: {
      const bool Little = Encoding == encUtf16Le;
      std::string Units = Little ? "\xFF\xFE" : "\xFE\xFF";
      for (const WideChar C : Utf8ToWide(Text)) {
        // Splits one 16-bit unit. "<" is U+003C, so Low is 3C and High is 00: little endian writes
        // 3C 00, big endian 00 3C.
        const char Low = static_cast<char>(C & 0xFF), High = static_cast<char>(C >> 8);
        // The braces build a string of exactly two characters, zero bytes included. Going through
        // a C string would end at the first zero, which nearly each unit of these texts contains.
        Units += Little ? std::string{Low, High} : std::string{High, Low};
      }
      return Units;
    }
  }
  // Reached by no enumerator, since each one returns inside the switch; it gives the function a
  // result for other values as well.
  return Text;
}

// The import's reading in the peer's form: one line per (native, language) with a text, sorted;
// a later variant of the same language overwrites an earlier one, as in the import's entries.
std::string Sorted(const std::string& Lines) {
  // Keyed by native and language, so walking the map gives the sorted order and both sides can be
  // compared as plain strings, whatever order they listed their units in.
  std::map<std::pair<std::string, std::string>, std::string> Texts;
  std::istringstream In(Lines);
  for (std::string Line; std::getline(In, Line);) {
    // One such line decides the whole result, and lines read before it are thrown away. A file
    // that fails late therefore compares equal to one that fails at once.
    if (Line == "malformed") return Line + "\n";
    // A line is native, tab, language, tab, text. The text is what follows the second tab and may
    // hold more of them, but a raw tab in the native would shift the fields, which is why the
    // natives must come in escaped.
    const size_t Tab = Line.find('\t'), Tab2 = Line.find('\t', Tab + 1);
    // For "VariantTwice" the key (Open, de) first gets "Auf" and then "Öffnen", and the second
    // stays. An empty later text overwrites too, and the pair then vanishes from the output.
    Texts[{Line.substr(0, Tab), Line.substr(Tab + 1, Tab2 - Tab - 1)}] = Line.substr(Tab2 + 1);
  }
  std::string Out;
  // Pairs without a text are left out here and not while reading, so that an empty variant can
  // first replace an earlier one. A missing segment and an empty one look the same afterwards.
  for (const auto& [Key, Text] : Texts)
    if (!Text.empty()) Out += Key.first + "\t" + Key.second + "\t" + Text + "\n";
  return Out;
}

}  // namespace

class TmxImportSweep : public DocumentTest {};

// Writes the cases to files, lets the peer read them in one run, then imports each file and
// compares the two readings in the form Sorted gives them.
TEST_F(TmxImportSweep, VariantsAsTranslateToolkitReadsThem) {
  // Importing the module, and not just starting Python, also finds an interpreter that lacks the
  // toolkit; the test is then skipped and does not fail.
  const TProcessResult Toolkit = testtools::RunTool("/usr/bin/python3", {"-c", "import translate.storage.tmx"});
  if (Toolkit.StartError != 0 || Toolkit.ExitCode != 0) GTEST_SKIP() << "no translate-toolkit for /usr/bin/python3";
  if (!testtools::HaveProgram("xmllint")) GTEST_SKIP() << "no xmllint on PATH";
  const std::vector<TTmxCase> All = Cases();
  // The script comes first and the files follow, so the interpreter is started once for the whole
  // table and not once for each case.
  std::vector<std::string> Arguments = {std::string(QL_TEST_DATA) + "/import/tmx_peer.py"};
  for (const TTmxCase& Case : All) {
    const std::filesystem::path File = Folder / (std::string(Case.Name) + ".tmx");
    WriteBytes(File, Encoded(Case.Text, Case.Encoding));
    Arguments.push_back(File.string());
  }
  std::string Failure;
  std::map<std::string, std::string> Peer = testtools::PeerSections("/usr/bin/python3", Arguments, Failure);
  // Without the peer's output each comparison below would fail for the same reason, so the test
  // stops here and shows the one cause.
  ASSERT_TRUE(Failure.empty()) << Failure;

  for (const TTmxCase& Case : All) {
    SCOPED_TRACE(Case.Name);
    const std::string FileName = (Folder / (std::string(Case.Name) + ".tmx")).string();
    std::string Ours;
    WideString Message;
    // Both passes stand inside the try, because a broken file can throw while its languages are
    // looked up as well as during the import itself.
    try {
      // The first pass only collects the language codes. The import proper uses a second target,
      // which needs the finished language list before it starts.
      TTmxImportTarget Scan;
      Scan.FileName = FileName;
      std::vector<AnsiString> Codes;
      Scan.FindLanguages(Codes);
      // The languages the file names, as the import offers them, with the native one first.
      std::vector<std::unique_ptr<TLanguage>> Owned;
      // Languages is given plain pointers, so Owned has to keep the language objects alive until
      // the import is done.
      TImportLanguages Languages;
      // Makes English the native, also in files whose header names another source language or
      // none.
      Languages.SourceLanguage = "en";
      for (const AnsiString& Code : Codes) {
        Owned.push_back(QlCreate<TLanguage>());
        Owned.back()->SetId(Code);
        // The second argument is the position of the code in Codes: after the first push_back the
        // size is 1 and the index 0. The loop over Translations relies on this order to name the
        // language of a column.
        Languages.Add(Owned.back().get(), static_cast<int32_t>(Owned.size()) - 1);
      }
      TTmxImportTarget Target;
      Target.FileName = FileName;
      TImportDatas Datas;
      Target.Datas = &Datas;
      Target.Languages = &Languages;
      Target.Import();
      for (int I = 0; I < Datas.GetCount(); ++I) {
        const TImportData& Data = *Datas.GetItem(I);
        // Column C belongs to Codes[C]. The second bound keeps the index inside Codes if a row
        // carries more translations than there are codes.
        for (size_t C = 0; C < Data.Translations.size() && C < Codes.size(); ++C)
          Ours += testtools::EscapedForm(Data.Native) + "\t" + Codes[C] + "\t" +
                  testtools::EscapedForm(Data.Translations[C].Value) + "\n";
      }
    } catch (const XMLException& E) {
      // The message is kept for the output of a failed comparison and for the check at the end
      // that a rejected file comes with an explanation.
      Message = E.Message();
      Ours = "malformed\n";
    }
    Ours = Sorted(Ours);
    // The keys are file names with their extension. A file the peer did not report gives an empty
    // string here, which reads like a file without translations.
    const std::string Theirs = Sorted(Peer[std::string(Case.Name) + ".tmx"]);
    if (!Case.Differs) {
      EXPECT_EQ(Ours, Theirs) << "translate-toolkit reads the variants as\n" << Theirs << WideToUtf8(Message);
    } else {
      // Guards the table itself: once the two readings agree, the reason in Differs is out of date
      // and the case has to move to the plain comparison.
      EXPECT_NE(Ours, Theirs) << "no longer differs (" << Case.Differs << ")";
      // Variants passes through Sorted as well, so a case may list its lines in any order.
      EXPECT_EQ(Ours, Sorted(Case.Variants)) << Case.Differs << "; translate-toolkit reads\n" << Theirs;
    }
    if (Ours == "malformed\n") {
      EXPECT_FALSE(Message.empty());
    }
  }
}

}  // namespace ql::testdoc
