// XLIFF files of every shape a unit can take, scanned and built through a saved project, and read
// by translate-toolkit before and after (tests/data/xliff/read_sweep.py).
#include <algorithm>
#include <map>
#include <sstream>

#include "document/localized_files.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"
#include "targets/xml-source-device/xliff_target.h"

namespace ql::xsdtest {

namespace {

// Two tests write XLIFF files, scan them as TXliffTarget, translate the rows, build language 0 and
// compare what a Python peer reads. The first varies the file's shape and takes the peer's reading
// of the original as its yardstick: unit count, ids, sources and notes must survive while targets
// become the bracketed source. The second keeps one file shape and varies the translation text.
// Scan, translate, build and peer reading must follow in that order, since each works on the
// result of the step before. The helpers generate the markup, and PeerReading turns the script's
// tab-separated lines into units keyed by path.
struct TPeerUnit {
  std::string Id, Source, Target, Notes;
};
struct TPeerFile {
  std::string Language;  // the target language, or "REFUSED ..." when the peer refused the file
  // In the order the script prints them. Both tests pair units by index, so two units with the
  // same id stay separate entries.
  std::vector<TPeerUnit> Units;
};

// translate-toolkit's reading of each file, by path.
std::map<std::string, TPeerFile> PeerReading(const std::vector<std::string>& Paths) {
  std::vector<std::string> Arguments = {DataPath("xliff/read_sweep.py").string()};
  Arguments.insert(Arguments.end(), Paths.begin(), Paths.end());
  const TProcessResult Read = RunTool("/usr/bin/python3", Arguments);
  // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded and
  // parsing goes on; callers check that their path is present before using the result.
  EXPECT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  std::map<std::string, TPeerFile> Files;
  std::istringstream Lines(Read.Output);
  std::string Line;
  // Points into the map, whose elements do not move when others are inserted. It is null until the
  // first F line, so a unit line before that is dropped.
  TPeerFile* File = nullptr;
  while (std::getline(Lines, Line)) {
    // Field indexes up to 4 are used below without a size check, so five fields are needed for a
    // unit line.
    const std::vector<std::string> Fields = testtools::TabFields(Line, 5);
    if (Fields[0] == "F") {
      // The entry is created even for a refused file, so being present in the map does not mean
      // the file was readable; Language has to be checked too.
      File = &Files[Fields[1]];
      File->Language = Fields[2];
    } else if (File) {
      File->Units.push_back({Fields[1], Fields[2], Fields[3], Fields[4]});
    }
  }
  return Files;
}

// Every text row; rows of other values (a dialog's coordinates and fonts) keep theirs.
void TranslateAsBracketed(TNode& Node, int& Rows) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    // The link type tells text rows from the others; a row with no link is skipped as well, since
    // the cast of null gives null.
    if (!dynamic_cast<const TStringLink*>(Row->GetLink())) continue;
    // The brackets make each translation differ from its source, so a target left out or copied
    // from the source shows up. They also guard blanks at the ends: " a " has to come back as "[ a
    // ]".
    Translate(Row, 0, u"[" + Row->GetNative()->GetText() + u"]");
    ++Rows;
  }
  // Units inside nested groups are reached through the child nodes, to any depth.
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAsBracketed(*Node.GetNode(I), Rows);
}

// Id and Inner go in as raw markup, so callers escape them. Attributes must bring its own leading
// space, or it would run into the closing quote of the id.
std::string Unit(const std::string& Id, const std::string& Inner, const std::string& Attributes = "") {
  return "<trans-unit id=\"" + Id + "\"" + Attributes + ">" + Inner + "</trans-unit>";
}

// FileAttributes also needs a leading space. Declaration is just text and converts nothing: a
// caller that declares another encoding must supply bytes in that encoding, and an empty string
// leaves the declaration out.
std::string Xliff(const std::string& Body, const std::string& FileAttributes = "",
                  const std::string& Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
  return Declaration +
         "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:1.2\" version=\"1.2\">\n"
         "<file original=\"app.po\" source-language=\"en\" datatype=\"po\"" +
         FileAttributes + ">\n<body>\n" + Body + "\n</body>\n</file>\n</xliff>\n";
}

// Writes a byte order mark, then each 16-bit unit with its low byte first: U+263A becomes 3A 26. A
// character above U+FFFF is two units and so four bytes. The result holds zero bytes, so it must
// be passed on as a std::string, not as a C string.
std::string Utf16Le(const std::string& Utf8) {
  const WideString Text = Utf8ToWide(Utf8);
  std::string Out = "\xFF\xFE";
  for (char16_t C : Text) {
    Out += char(C & 0xFF);
    Out += char(C >> 8);
  }
  return Out;
}

struct TXliffCase {
  // Also the file's stem and part of the target's name, by which the test finds the case again, so
  // it must be unique and valid in a file name.
  const char* Name;
  std::string Bytes;
  // Units whose target, as the peer reads the built file, is not the bracketed source: by id and
  // source (a tab between), the target the peer reads there instead.
  std::map<std::string, std::string> Differs = {};
};

}  // namespace

class XliffSweep : public TargetTest {};

TEST_F(XliffSweep, ReadAndBuiltAsTranslateToolkitReadsThem) {
  // Importing the module is the probe: a nonzero exit code skips the test instead of failing it.
  if (RunTool("/usr/bin/python3", {"-c", "import translate.storage.xliff"}).ExitCode != 0)
    GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  // Cases carry no expected reading unless it departs from the rule. SpacesOnlySource does: its
  // three spaces are a source that is not empty, yet the peer is expected to read the three spaces
  // back without brackets. The Latin1 literal is split after \xDF because a hex escape would take
  // the following e as another digit.
  const std::vector<TXliffCase> Cases = {
      {"Plain", Xliff(Unit("1", "<source>Open file</source>"))},
      {"ExistingTarget", Xliff(Unit("1", "<source>Open</source><target>Avaa</target>"))},
      {"EmptyTarget", Xliff(Unit("1", "<source>Open</source><target/>"))},
      {"TargetWithState", Xliff(Unit("1", "<source>Open</source><target state=\"needs-translation\">x</target>"))},
      {"TwoTargets", Xliff(Unit("1", "<source>Open</source><target>a</target><target>b</target>"))},
      {"TargetBeforeSource", Xliff(Unit("1", "<target>a</target><source>Open</source>"))},
      {"TwoSources", Xliff(Unit("1", "<source>First</source><source>Second</source>"))},
      {"NoSource", Xliff(Unit("1", "<target>Only</target>") + Unit("2", "<source>Next</source>"))},
      {"EmptySource", Xliff(Unit("1", "<source></source>") + Unit("2", "<source>Next</source>"))},
      {"SpacesOnlySource", Xliff(Unit("1", "<source>   </source>", " xml:space=\"preserve\"")), {{"1\t   ", "   "}}},
      {"Notes", Xliff(Unit("1", "<source>Open</source><note>Menu entry</note><note from=\"dev\">Keep short</note>"))},
      {"NoteBeforeSource", Xliff(Unit("1", "<note>First</note><source>Open</source>"))},
      {"AltTrans", Xliff(Unit("1", "<source>Open</source><alt-trans><source>Open</source><target>Auki</target></alt-trans>"))},
      {"ContextGroup", Xliff(Unit("1", "<source>Open</source><context-group><context context-type=\"sourcefile\">a.c</context></context-group>"))},
      {"Entities", Xliff(Unit("1", "<source>Save &amp; quit &lt;now&gt; &quot;x&quot; &apos;y&apos;</source>"))},
      {"CharacterReferences", Xliff(Unit("1", "<source>&#x263A; &#228; &#x1F600;</source>"))},
      {"CData", Xliff(Unit("1", "<source><![CDATA[Save & <quit>]]></source>"))},
      {"CDataAndText", Xliff(Unit("1", "<source>A <![CDATA[<b>]]> B</source>"))},
      {"CommentInSource", Xliff(Unit("1", "<source>Open<!-- why --> file</source>"))},
      {"ProcessingInstruction", Xliff(Unit("1", "<source>Open<?pi data?> file</source>"))},
      {"LineBreaks", Xliff(Unit("1", "<source>Line 1\nLine 2\n</source>", " xml:space=\"preserve\""))},
      // The file's own CR LF, which the row keeps as read, stays one in the translation.
      {"CrLf", Xliff(Unit("1", "<source>Line 1\r\nLine 2</source>", " xml:space=\"preserve\""))},
      {"CarriageReturnReferences",
       Xliff(Unit("1", "<source>Line 1&#13;Line 2&#xD;&#10;Line 3</source>", " xml:space=\"preserve\""))},
      {"Tab", Xliff(Unit("1", "<source>\tTabbed</source>", " xml:space=\"preserve\""))},
      {"InlineG", Xliff(Unit("1", "<source>Click <g id=\"1\">here</g> now</source>"))},
      {"InlineX", Xliff(Unit("1", "<source>Name: <x id=\"1\"/></source>", " xml:space=\"preserve\""))},
      {"InlinePh", Xliff(Unit("1", "<source>Value <ph id=\"1\">%s</ph></source>"))},
      {"InlineBptEpt", Xliff(Unit("1", "<source><bpt id=\"1\">&lt;b&gt;</bpt>Bold<ept id=\"1\">&lt;/b&gt;</ept></source>"))},
      {"InlineNested", Xliff(Unit("1", "<source><g id=\"1\">Save <g id=\"2\">all</g></g> files</source>"))},
      {"Group", Xliff("<group id=\"g1\">" + Unit("1", "<source>In group</source>") + "</group>")},
      {"NestedGroups", Xliff("<group resname=\"outer\"><group id=\"inner\">" + Unit("1", "<source>Deep</source>") +
                             "</group></group>" + Unit("2", "<source>Shallow</source>"))},
      {"DialogGroup", Xliff("<group id=\"100\" restype=\"dialog\" coord=\"0;0;200;100\">" +
                                Unit("100", "<source>Title</source>", " restype=\"caption\"") +
                                Unit("1", "<source>OK</source>", " restype=\"button\" coord=\"10;10;50;14\"") +
                                Unit("2", "<source>Name:</source>", " restype=\"label\"") + "</group>")},
      {"MenuGroup", Xliff("<group id=\"m\" restype=\"menu\">" + Unit("1", "<source>&amp;File</source>") + "</group>")},
      {"SameIdTwoGroups", Xliff("<group id=\"a\">" + Unit("1", "<source>One</source>") + "</group><group id=\"b\">" +
                                Unit("1", "<source>Two</source>") + "</group>")},
      {"SameIdSameSource", Xliff(Unit("1", "<source>Same</source>") + Unit("1", "<source>Same</source>"))},
      {"SameIdOtherSource", Xliff(Unit("1", "<source>One</source>") + Unit("1", "<source>Two</source>"))},
      {"ResnameAndId", Xliff(Unit("1", "<source>Open</source>", " resname=\"IDS_OPEN\""))},
      {"TargetLanguageSet", Xliff(Unit("1", "<source>Open</source>"), " target-language=\"fr\"")},
      {"NoBody", "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
                 "<file original=\"a\" source-language=\"en\" datatype=\"po\"/></xliff>\n"},
      {"TwoFiles", "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
                   "<file original=\"a\" source-language=\"en\" datatype=\"po\"><body>" +
                       Unit("1", "<source>From a</source>") +
                       "</body></file><file original=\"b\" source-language=\"en\" datatype=\"po\"><body>" +
                       Unit("2", "<source>From b</source>") + "</body></file></xliff>\n"},
      {"Version11", "<?xml version=\"1.0\"?>\n<xliff version=\"1.1\" xmlns=\"urn:oasis:names:tc:xliff:document:1.1\">"
                    "<file original=\"a\" source-language=\"en\" datatype=\"po\"><body>" +
                        Unit("1", "<source>Old</source>") + "</body></file></xliff>\n"},
      {"NoNamespace", "<?xml version=\"1.0\"?>\n<xliff version=\"1.0\"><file original=\"a\" source-language=\"en\" "
                      "datatype=\"po\"><body>" +
                          Unit("1", "<source>Bare</source>") + "</body></file></xliff>\n"},
      {"Header", "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
                 "<file original=\"a\" source-language=\"en\" datatype=\"po\"><header><note>h</note></header><body>" +
                     Unit("1", "<source>After header</source>") + "</body></file></xliff>\n"},
      {"NonAscii", Xliff(Unit("1", "<source>Grüße – ☺ 日本語 \xF0\x9F\x98\x80</source>"))},
      {"Latin1", Xliff(Unit("1", "<source>Gr\xFC\xDF" "e caf\xE9</source>"), "",
                       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n")},
      {"Utf16", Utf16Le(Xliff(Unit("1", "<source>Wide ☺ text</source>"), "",
                              "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"))},
      {"NoDeclaration", Xliff(Unit("1", "<source>Undeclared ä</source>"), "", "")},
      {"BracketsAndMarkupText", Xliff(Unit("1", "<source>a &lt;b&gt; ]]&gt; c</source>"))},
      {"ManyUnits", [] {
         std::string Body;
         // Ids 0 to 199, each with a text of its own, so a unit that is lost or swapped shows in
         // the comparison by index.
         for (int I = 0; I < 200; ++I) Body += Unit(std::to_string(I), "<source>Text " + std::to_string(I) + "</source>");
         return Xliff(Body);
       }()},
  };

  std::string Targets;
  for (const TXliffCase& C : Cases) {
    fs::create_directories(Folder / "cases");
    WriteBytes(Folder / "cases" / (std::string(C.Name) + ".xlf"), C.Bytes);
    // The project names the file with a backslash while the disk path above is built with
    // fs::path. The stem lookup further down works where the loaded FileName has the platform's
    // own separator.
    const std::string File = std::string("cases\\") + C.Name + ".xlf";
    Targets += "  <target name=\"" + File + "\" class=\"TXliffTarget\" filename=\"" + File + "\"/>\n";
  }
  auto Document = Load(Project(Targets));
  ASSERT_EQ(Document->GetNodeCount(), int(Cases.size()));
  // The project text names just the targets and their files, so the rows to translate come from
  // this scan.
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  std::vector<std::string> Paths;
  std::vector<const TXliffCase*> TargetCases;  // the document keeps its targets in an order of its own
  for (int T = 0; T < Document->GetNodeCount(); ++T) {
    auto* Target = dynamic_cast<TXliffTarget*>(Document->GetTarget(T));
    ASSERT_NE(Target, nullptr);
    int Rows = 0;
    TranslateAsBracketed(*Target, Rows);
    const std::string Stem = fs::path(Target->FileName).stem().string();
    const auto Case = std::find_if(Cases.begin(), Cases.end(), [&](const TXliffCase& C) { return C.Name == Stem; });
    ASSERT_NE(Case, Cases.end()) << Target->FileName;
    // Points into Cases, which is const and outlives the loop, so the pointer stays valid.
    TargetCases.push_back(&*Case);
    Paths.push_back(Target->FileName);
    Paths.push_back(
        fs::path(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false))
            .string());
  }
  // No single target is passed here, unlike in the second test, since the files of all cases are
  // read afterwards.
  BuildDocument(*Document, nullptr, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // One run of the script reads all the files, originals and built ones together, instead of
  // starting Python for each case.
  const std::map<std::string, TPeerFile> Peer = PeerReading(Paths);

  for (size_t I = 0; I < TargetCases.size(); ++I) {
    const TXliffCase& C = *TargetCases[I];
    SCOPED_TRACE(C.Name);
    // Comes before the at() calls, which would throw on a missing path. A failing ASSERT leaves
    // the whole test, so the cases after it go unchecked.
    ASSERT_TRUE(Peer.count(Paths[2 * I]) && Peer.count(Paths[2 * I + 1])) << Paths[2 * I + 1];
    const TPeerFile& Base = Peer.at(Paths[2 * I]);
    const TPeerFile& Built = Peer.at(Paths[2 * I + 1]);
    // Searching from position 0 backwards tests the prefix alone. An original the peer refuses
    // offers nothing to compare with.
    ASSERT_EQ(Base.Language.rfind("REFUSED", 0), std::string::npos) << Base.Language;
    // The document's language 0. In TargetLanguageSet the original says fr, which the build has to
    // replace.
    EXPECT_EQ(Built.Language, "de");
    // Must hold before the loop, which indexes Built.Units with the positions of Base.Units.
    ASSERT_EQ(Built.Units.size(), Base.Units.size());
    for (size_t U = 0; U < Base.Units.size(); ++U) {
      const TPeerUnit& B = Base.Units[U];
      const TPeerUnit& L = Built.Units[U];
      SCOPED_TRACE("unit " + B.Id + " " + B.Source);
      EXPECT_EQ(L.Id, B.Id);
      EXPECT_EQ(L.Source, B.Source);
      EXPECT_EQ(L.Notes, B.Notes);
      // A named difference wins over the two general rules. Both readings are escaped alike and
      // brackets need no escape, so adding them to the escaped source gives the escaped
      // translation: with ExistingTarget, source Open and old target Avaa, the result must be
      // [Open].
      const auto Differs = C.Differs.find(B.Id + "\t" + B.Source);
      if (Differs != C.Differs.end())
        EXPECT_EQ(L.Target, Differs->second) << "named difference";
      else if (B.Source.empty())
        EXPECT_EQ(L.Target, B.Target) << "a unit without source is left as it is";
      else
        EXPECT_EQ(L.Target, "[" + B.Source + "]");
    }
  }
}

// Hard translations written into the units of one file: translate-toolkit reads each back as it
// stands, or as the row's named difference says.
TEST_F(XliffSweep, TranslationsReadBackAsWritten) {
  if (RunTool("/usr/bin/python3", {"-c", "import translate.storage.xliff"}).ExitCode != 0)
    GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  const struct {
    // Serves as unit id, source text and the key that finds the row again, so names must be unique
    // and free of markup characters.
    const char* Name;
    WideString Text;
    // Null means that Text itself must be read back. Where it is set it equals Name, because the
    // unit keeps its source and the source is the name.
    const char* Differs = nullptr;  // the peer's reading, escaped as read_sweep.py writes it
  } Translations[] = {
      {"Markup", u"a < b & c > d"},
      {"LooksLikeAnElement", u"<b>bold</b> <nyt/>"},
      {"CDataEnd", u"x ]]> y"},
      {"Entities", u"&amp; &lt; &#65;"},
      {"Quotes", u"\"double\" 'single'"},
      {"Spaces", u"  both ends  "},
      {"LineBreaks", u"Line 1\nLine 2\r\nLine 3\rEnd"},
      {"Tab", u"a\tb"},
      {"Scripts", u"\u00C4\u00E4 \u0416 \u05D0 \u65E5\u672C \u263A"},
      {"SurrogatePair", u"\U0001F600 \U00010400"},
      {"FormatItems", u"%s %1$d {0} %%"},
      {"Backslashes", u"C:\\path\\ \\n"},
      {"Long", WideString(5000, u'x')},
      // Characters an XML file cannot hold: the unit keeps its source, with a warning.
      {"ControlChar", u"a\x01" u"b\x1F" u"c", "ControlChar"},
      {"LoneSurrogate", WideString(u"a") + char16_t(0xD800) + u"b", "LoneSurrogate"},
      {"NonCharacter", u"a\xFFFE", "NonCharacter"},
  };
  std::string Body;
  // With xml:space set to preserve, the blanks at both ends of the Spaces text count as content.
  for (const auto& T : Translations) Body += Unit(T.Name, std::string("<source>") + T.Name + "</source>", " xml:space=\"preserve\"");
  WriteBytes(Folder / "hard.xlf", Xliff(Body));
  auto Document = Load(Project("  <target name=\"hard.xlf\" class=\"TXliffTarget\" filename=\"hard.xlf\"/>\n"));
  auto* Target = dynamic_cast<TXliffTarget*>(Document->GetTarget(0));
  ASSERT_NE(Target, nullptr);
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  for (const auto& T : Translations) Translate(FindRowByNative(*Target, Utf8ToWide(T.Name)), 0, T.Text);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The whole list is compared, so the other translations must raise no warning; the valid pairs
  // of SurrogatePair are thus told from the lone half. ControlChar holds U+0001 and U+001F but
  // gets one warning, naming the first.
  EXPECT_EQ(LogLines(lkWarning),
            (std::vector<std::string>{
                "Warning: The translation of unit \"ControlChar\" holds the character U+0001, which an XML file cannot "
                "hold: the unit keeps its source text",
                "Warning: The translation of unit \"LoneSurrogate\" holds the character U+D800, which an XML file "
                "cannot hold: the unit keeps its source text",
                "Warning: The translation of unit \"NonCharacter\" holds the character U+FFFE, which an XML file "
                "cannot hold: the unit keeps its source text"}));
  const std::string Built =
      fs::path(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false)).string();
  const std::map<std::string, TPeerFile> Peer = PeerReading({Built});
  ASSERT_EQ(Peer.count(Built), 1u);
  const TPeerFile& File = Peer.at(Built);
  ASSERT_EQ(File.Language, "de");
  // Lets the loop use one index for both lists: the units were written in the order of
  // Translations and must come back in it.
  ASSERT_EQ(File.Units.size(), std::size(Translations));
  for (size_t I = 0; I < File.Units.size(); ++I) {
    SCOPED_TRACE(Translations[I].Name);
    std::string Want = WideToUtf8(Translations[I].Text);
    // The backslash has to go first. A tab becomes backslash and t; if backslashes were doubled
    // after that, the result would be two backslashes and t, which stands for a literal backslash
    // followed by t.
    for (const auto& [From, To] : {std::pair<std::string, std::string>{"\\", "\\\\"}, {"\t", "\\t"}, {"\n", "\\n"}, {"\r", "\\r"}}) {
      std::string Escaped;
      // The body advances At, by the length of a match or by one byte. Comparing bytes is enough
      // in UTF-8, where no byte of a longer character equals one of these ASCII characters.
      for (size_t At = 0; At < Want.size();) {
        if (Want.compare(At, From.size(), From) == 0) {
          Escaped += To;
          At += From.size();
        } else {
          Escaped += Want[At++];
        }
      }
      // The next pair works on this pass's output.
      Want = Escaped;
    }
    // LineBreaks is the strict one here: an XML parser turns a literal CR or CR LF into LF, so its
    // carriage returns read back as written only if the built file holds them as character
    // references.
    EXPECT_EQ(File.Units[I].Target, Translations[I].Differs ? std::string(Translations[I].Differs) : Want);
  }
}

}  // namespace ql::xsdtest
