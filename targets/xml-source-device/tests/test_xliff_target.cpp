/*
 * Drives the XLIFF target through scan, translation and build, and checks the rows and the built
 * file. A full round puts an XLIFF file into the test folder, attaches it to a new Finnish
 * document, scans it into nodes and rows, sets translations on rows found by their source text,
 * and builds the localized copy. Results are compared as a dump of the rows, as bytes of the copy
 * and, where Python can import translate-toolkit, as that library's reading of it. A scan has to
 * come before any translation, because the rows come from it. Loops inside a test share one
 * fixture, so folder and log carry over between cases.
 */
#include <fstream>
#include <map>

#include "document/localized_files.h"
#include "forms/rad_control.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"
#include "targets/xml-source-device/xliff_target.h"

namespace ql::xsdtest {

namespace {

// Asks the interpreter that later runs read_units.py, so a successful import here means the script
// can import the library too. Nothing is cached: each call starts a Python process.
bool HaveTranslateToolkit() {
  return RunTool("/usr/bin/python3", {"-c", "import translate.storage.xliff"}).ExitCode == 0;
}

}  // namespace

// GoogleTest builds a new fixture object for each TEST_F but not for each pass of a loop inside
// one. Tests with tables therefore make a new document per case and compare log counts with the
// count taken before.
class XliffTarget : public TargetTest {
 protected:
  // The data file is copied first, so scan and build work on the copy in the test folder.
  // Overwriting is needed because a looping test adds the same name again, and copy_file would
  // otherwise throw on the second pass.
  TXliffTarget* AddXliff(TDocument& Document, const std::string& Name) {
    fs::copy_file(DataPath("xliff/" + Name), Folder / Name, fs::copy_options::overwrite_existing);
    return AddTarget<TXliffTarget>(Document, Name);
  }
  // Language index 0 is the first entry of the list given to NewDocument, "fi" throughout these
  // tests. Call it after BuildDocument when the file is to be read, since it only works out the
  // path.
  fs::path Built(const TXliffTarget& Target, const TDocument& Document) const {
    return fs::path(Target.GetLocalizedFile().GetLocalizedFileName(Target.FileName, Document.GetLanguage(0), false));
  }
};

TEST_F(XliffTarget, ScansAFileOfTranslateToolkitAndItReadsOurBuildBack) {
  auto Document = NewDocument({"fi"});
  TXliffTarget* Target = AddXliff(*Document, "messages.xlf");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Each dumped row reads node, row id, source text, and ends with a line break. Entities are
  // already resolved here: the row holds "Save & quit" and "Close <all>" as plain characters,
  // which is also the form FindRowByNative has to be given.
  EXPECT_EQ(Dump(*Target),
            "messages.po|2|Content-Type: text/plain; charset=UTF-8\\n\n"
            "messages.po|3|Open file\nmessages.po|4|Save & quit\nmessages.po|5|Close <all>\n");
  Translate(FindRowByNative(*Target, u"Open file"), 0, u"Avaa tiedosto");
  Translate(FindRowByNative(*Target, u"Save & quit"), 0, u"Tallenna & lopeta");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // GTEST_SKIP returns from the test body, so it stands after the checks that need no Python.
  // Those have run by then, and a failure among them still counts.
  if (!HaveTranslateToolkit()) GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  const TProcessResult Read = RunTool("/usr/bin/python3", {DataPath("xliff/read_units.py").string(), Built(*Target, *Document).string()});
  ASSERT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  // The script prints the target language, then id, source and target of each unit. Unit 5 was
  // left untranslated and comes back with its source as target. Unit 2, the Content-Type header,
  // is a row in the dump but does not appear in this output.
  EXPECT_EQ(Read.Output,
            "target-language=fi\n3|Open file|Avaa tiedosto\n4|Save & quit|Tallenna & lopeta\n"
            "5|Close <all>|Close <all>\n");
}

TEST_F(XliffTarget, DialogGroupsBecomeFormsWhoseGeometryRoundTrips) {
  auto Document = NewDocument({"fi"});
  TXliffTarget* Target = AddXliff(*Document, "dialog.xlf");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  ASSERT_EQ(Target->GetNodeCount(), 2) << "two file nodes";
  // The casts check which node class the scan chose: the file element gives a TXliffFileNode, and
  // below it "100" is a form, "200" a menu and "strings" a plain group. A wrong class yields
  // nullptr, so the pointers used further on are asserted first.
  auto* File = dynamic_cast<TXliffFileNode*>(Target->GetNode(0));
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(File->Language, u"en-US");
  EXPECT_EQ(File->DataType, xdtWinRes);
  auto* Dialog = dynamic_cast<TXliffFormNode*>(File->FindNode(u"100", nullptr, false));
  ASSERT_NE(Dialog, nullptr);
  EXPECT_NE(dynamic_cast<TXliffMenuNode*>(File->FindNode(u"200", nullptr, false)), nullptr);
  EXPECT_NE(dynamic_cast<TXliffGroupNode*>(File->FindNode(u"strings", nullptr, false)), nullptr) << "resname names a plain group";
  EXPECT_EQ(Target->GetNode(1)->GetRowCount(), 0) << "a file without body";

  // A reference into the node, which the document's target owns; it must not be used after the
  // document is gone.
  TXliffForm& Form = Dialog->GetForm();
  EXPECT_EQ(Form.GetDisplayText(), u"About");
  // EXPECT_FLOAT_EQ compares two floats and allows a few units in the last place, hence the cast
  // and the rounded literal for two thirds.
  EXPECT_FLOAT_EQ(static_cast<float>(Form.GetUnitsPerPixelX()), 0.6666667f);
  auto* Ok = dynamic_cast<TRadControl*>(Form.FindChildComponent(u"1", "pushbutton"));
  ASSERT_NE(Ok, nullptr);
  // The left edge is the first field of the control's coord attribute: 140 here belongs to
  // "140;80;50;14", which the built file has to show again below.
  EXPECT_EQ(Ok->GetNativeLeft(), 140);
  auto* Text = dynamic_cast<TRadControl*>(Form.FindChildComponent(u"IDC_TEXT", "ltext"));
  ASSERT_NE(Text, nullptr) << "an empty id takes the resname";
  // This 7 is the first field of "7;7;0;0". The last two fields of that control are the ones that
  // could not be taken as numbers of zero or more, and they do not stop the valid ones from being
  // read.
  EXPECT_EQ(Text->GetNativeLeft(), 7);

  Translate(FindRowByNative(*Target, u"OK"), 0, u"Selvä");
  Translate(FindRowByNative(*Target, u"Ready"), 0, u"Valmis");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The copy is compared as raw bytes, because attribute order, indentation and the place of each
  // target are part of what is checked; a parsed comparison would hide them.
  const std::string Out = ReadBytes(Built(*Target, *Document));
  EXPECT_NE(Out.find("target-language=\"fi\""), std::string::npos) << Out;
  EXPECT_NE(Out.find("coord=\"10;20;200;100\" font=\"MS Shell Dlg;8\""), std::string::npos) << Out;
  EXPECT_NE(Out.find("coord=\"140;80;50;14\""), std::string::npos) << Out;
  EXPECT_NE(Out.find("coord=\"7;7;0;0\""), std::string::npos) << "negative and malformed fields read as 0\n" << Out;
  // The two targets differ in form. This one carries xml:lang with the built language, while the
  // next has no attribute and stands after the unit's note on a line of its own.
  EXPECT_NE(Out.find("<target xml:lang=\"fi\">Selvä</target>"), std::string::npos) << Out;
  EXPECT_NE(Out.find("<note>status bar</note>\n          <target>Valmis</target>"), std::string::npos) << Out;
  EXPECT_EQ(Canonical(Built(*Target, *Document)).empty(), false);
}

// Sources and targets keep their white space as read: gettext strings often begin or end with
// blanks, tabs or line breaks.
TEST_F(XliffTarget, TextsKeepTheirWhiteSpace) {
  // Only units 3 and 5 get translations, so the build has to carry both translated and
  // untranslated white space through.
  auto Document = NewDocument({"fi"});
  TXliffTarget* Target = AddXliff(*Document, "spaces.xlf");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The dump writes a line break inside a text as backslash and n, and a tab as backslash and t,
  // so a real line break in it can only end a row. The row of unit 5 has one blank on either side
  // of "of".
  EXPECT_EQ(Dump(*Target),
            "spaces.po|2|Content-Type: text/plain; charset=UTF-8\\n\n"
            "spaces.po|3|Usage: tool FILE\\n\n"
            "spaces.po|4|  -h, --help   show this help\\n  -v           be verbose\\n\n"
            "spaces.po|5| of \n"
            "spaces.po|6|\\tTabbed\n");
  // The lookup takes the real characters, not the dump's escapes: the source ends with an actual
  // line break, and without it the text would be a different one.
  Translate(FindRowByNative(*Target, u"Usage: tool FILE\n"), 0, u"Käyttö: tool TIEDOSTO\n");
  Translate(FindRowByNative(*Target, u" of "), 0, u" / ");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const std::string Out = ReadBytes(Built(*Target, *Document));
  // Unit 4 has no translation, so its target repeats the source, including both line breaks and
  // the runs of blanks. Only the new target element itself is indented; nothing is added inside
  // the text.
  EXPECT_NE(Out.find("<source>  -h, --help   show this help\n  -v           be verbose\n</source>\n"
                     "        <target>  -h, --help   show this help\n  -v           be verbose\n</target>"),
            std::string::npos)
      << "the file's own layout stays\n" << Out;
  if (!HaveTranslateToolkit()) GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  const TProcessResult Read = RunTool("/usr/bin/python3", {DataPath("xliff/read_units.py").string(), Built(*Target, *Document).string()});
  ASSERT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  EXPECT_EQ(Read.Output,
            "target-language=fi\n3|Usage: tool FILE\\n|Käyttö: tool TIEDOSTO\\n\n"
            "4|  -h, --help   show this help\\n  -v           be verbose\\n|  -h, --help   show this help\\n"
            "  -v           be verbose\\n\n"
            "5| of | / \n6|\\tTabbed|\\tTabbed\n");
}

// Units whose source holds inline elements (translate-toolkit's g, x, bpt, ept, ph) are rows
// whose text shows the elements as markup; the copy's targets hold them as written, wherever the
// translation moved them, and translate-toolkit reads them back as the same elements. A
// translation that drops or breaks one is refused, with a warning, and the unit keeps its source.
TEST_F(XliffTarget, InlineElementsAreKeptInTheirTargets) {
  // Two builds of one document follow: the first with a moved and a dropped element, the second
  // with broken nesting and with one element moved into another.
  auto Document = NewDocument({"fi"});
  TXliffTarget* Target = AddXliff(*Document, "inline.xlf");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Tags show as markup and the content of bpt, ept and ph stays escaped as in the file, while
  // ordinary text is unescaped. That is why unit 1 shows a bare "&" next to its tags, but unit 2
  // keeps "&lt;b&gt;" inside bpt.
  EXPECT_EQ(Dump(*Target),
            "NoName|1|Click <g id=\"1\">here</g> & <x id=\"2\"/> now\n"
            "NoName|2|<bpt id=\"3\">&lt;b&gt;</bpt>Bold<ept id=\"3\">&lt;/b&gt;</ept> text <ph id=\"4\">%s</ph>\n"
            "NoName|3|<g id=\"5\">Save <g id=\"6\">all</g></g> files\n"
            "NoName|4|Plain & simple\n");
  // "<nyt>" matches no inline element of the source, so it counts as text and must reach the file
  // as "&lt;nyt&gt;". The g and x tags match and are written as elements.
  Translate(FindRowByNative(*Target, u"Click <g id=\"1\">here</g> & <x id=\"2\"/> now"), 0,
            u"Napsauta <g id=\"1\">tästä</g> & <x id=\"2\"/> <nyt>");
  // Moved, and an element's own markup is no text to translate.
  Translate(FindRowByNative(*Target, u"<bpt id=\"3\">&lt;b&gt;</bpt>Bold<ept id=\"3\">&lt;/b&gt;</ept> text <ph id=\"4\">%s</ph>"),
            0, u"<ph id=\"4\">%s</ph>: <bpt id=\"3\">&lt;b&gt;</bpt>lihava<ept id=\"3\">&lt;/b&gt;</ept> teksti");
  // The inner element dropped.
  Translate(FindRowByNative(*Target, u"<g id=\"5\">Save <g id=\"6\">all</g></g> files"), 0,
            u"<g id=\"5\">Tallenna kaikki</g> tiedostot");
  Translate(FindRowByNative(*Target, u"Plain & simple"), 0, u"Selvä & yksinkertainen");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Comparing the whole list also proves that units 1, 2 and 4 raised no warning: moving ph#4 in
  // front of bpt#3 is accepted, and only the missing g#6 in unit 3 is refused.
  EXPECT_EQ(LogLines(lkWarning),
            std::vector<std::string>{"Warning: The translation of unit \"3\" drops or breaks its inline element <g id=\"6\">: "
                                     "the unit keeps its source text"});
  const std::string Out = ReadBytes(Built(*Target, *Document));
  EXPECT_NE(Out.find("<target>Napsauta <g id=\"1\">tästä</g> &amp; <x id=\"2\"/> &lt;nyt&gt;</target>"),
            std::string::npos)
      << Out;
  // Breaking the nesting is refused as well.
  Translate(FindRowByNative(*Target, u"<g id=\"5\">Save <g id=\"6\">all</g></g> files"), 0,
            u"<g id=\"5\">Tallenna <g id=\"6\">kaikki</g> tiedostot");
  // Both elements are still there, x#2 now inside g#1 and with no text outside, so this is
  // accepted. Nesting may change as long as each element is present and properly closed.
  Translate(FindRowByNative(*Target, u"Click <g id=\"1\">here</g> & <x id=\"2\"/> now"), 0,
            u"<g id=\"1\">Napsauta <x id=\"2\"/></g>");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The log is not cleared between builds: one warning is left from the first build and one is
  // added by unit 3, whose translation opens two g elements but closes one.
  EXPECT_EQ(LogLines(lkWarning).size(), 2u);
  if (!HaveTranslateToolkit()) GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  const TProcessResult Read = RunTool("/usr/bin/python3", {DataPath("xliff/read_units.py").string(), Built(*Target, *Document).string()});
  ASSERT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  // Units with inline elements get a fourth column that spells out the target's structure, with
  // text in quotes and elements as name#id(content). The columns before it are flattened, so x
  // vanishes from "Click here &  now" and leaves two blanks. Unit 3 shows its source in the target
  // because its translation was refused twice.
  EXPECT_EQ(Read.Output,
            "target-language=fi\n"
            "1|Click here &  now|Napsauta |g#1(\"Napsauta \" x#2())\n"
            "2|<b>Bold</b> text %s|%s: <b>lihava</b> teksti|ph#4(\"%s\") \": \" bpt#3(\"<b>\") \"lihava\" ept#3(\"</b>\") "
            "\" teksti\"\n"
            "3|Save all files|Save all files|g#5(\"Save \" g#6(\"all\")) \" files\"\n"
            "4|Plain & simple|Selvä & yksinkertainen\n");
}

// An empty target element of the file ("<target/>") takes the content with its inline elements.
TEST_F(XliffTarget, AnEmptyTargetTakesInlineElements) {
  // The sample is patched in memory to get a unit with an empty target. Should the searched text
  // disappear from inline.xlf, find returns npos and replace throws, so the test fails instead of
  // checking an unpatched file.
  std::string Text = ReadBytes(DataPath("xliff/inline.xlf"));
  const std::string Source = "now</source>";
  Text.replace(Text.find(Source), Source.size(), Source + "<target/>");
  WriteBytes(Folder / "empty_target.xlf", Text);
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TXliffTarget>(*Document, "empty_target.xlf");
  ScanAll(*Document);
  // No translation is set, so the empty element must be filled with the source's content, and with
  // its tags as elements rather than escaped text.
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const std::string Out = ReadBytes(Built(*Target, *Document));
  EXPECT_NE(Out.find("now</source><target>Click <g id=\"1\">here</g> &amp; <x id=\"2\"/> now</target>"), std::string::npos)
      << Out;
}

// A text that reads like an inline element ("&lt;x id=\"1\"/&gt;") beside the element itself: the row
// cannot tell the two apart, so a unit that keeps its source (untranslated, or a translation that
// is refused) gets the source's content as it stands, never a reading of the row, and the file's
// old target never stays.
TEST_F(XliffTarget, AUnitKeepingItsSourceCopiesItExactly) {
  // These are the file's spellings, with the lookalike text escaped. In the row both forms become
  // the same characters: unit 1 reads as two x tags although only the second is an element.
  const std::string Unit1 = "Type &lt;x id=\"1\"/&gt; for <x id=\"1\"/>";
  const std::string Unit2 = "<g id=\"2\">&lt;mrk mtype=\"x\"&gt;</g><mrk mtype=\"x\">b</mrk>";
  // Native is the row's text and also selects which of the two units a case is about; Target is
  // the expected content in file form. Warned is true just where a translation was given and
  // refused for lacking an element: "Kirjoita" has no x, and "b" has neither g nor mrk. One x tag
  // is enough for the accepted translation, as the source has one real x.
  const struct {
    const char* Name;
    const char16_t* Native;
    const char16_t* Translation;  // nullptr: untranslated
    std::string Target;
    bool Warned;
  } Rows[] = {
      {"text_like_an_element_untranslated", u"Type <x id=\"1\"/> for <x id=\"1\"/>", nullptr, Unit1, false},
      {"text_like_an_element_refused", u"Type <x id=\"1\"/> for <x id=\"1\"/>", u"Kirjoita", Unit1, true},
      {"text_like_an_element_taken", u"Type <x id=\"1\"/> for <x id=\"1\"/>", u"<x id=\"1\"/> kirjoittaa",
       "<x id=\"1\"/> kirjoittaa", false},
      {"text_like_an_end_tag_untranslated", u"<g id=\"2\"><mrk mtype=\"x\"></g><mrk mtype=\"x\">b</mrk>", nullptr,
       Unit2, false},
      {"text_like_an_end_tag_refused", u"<g id=\"2\"><mrk mtype=\"x\"></g><mrk mtype=\"x\">b</mrk>", u"b", Unit2,
       true},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto Document = NewDocument({"fi"});
    // Copies the sample again and adds it to a new document, so no translation of an earlier case
    // is left. Every case builds to the same path, and the last one's copy is what Python reads
    // after the loop.
    TXliffTarget* Target = AddXliff(*Document, "ambiguous.xlf");
    ScanAll(*Document);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    if (R.Translation) Translate(FindRowByNative(*Target, R.Native), 0, R.Translation);
    // Earlier cases have left warnings in the log, so only the growth during this build is
    // compared: one for a refused translation, none otherwise.
    const size_t Warnings = LogLines(lkWarning).size();
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(LogLines(lkWarning).size(), Warnings + (R.Warned ? 1 : 0));
    const std::string Out = ReadBytes(Built(*Target, *Document));
    EXPECT_NE(Out.find("<target>" + R.Target + "</target>"), std::string::npos) << Out;
    // Searches the whole copy, so it covers both units and not just the one the case is about.
    EXPECT_EQ(Out.find("old "), std::string::npos) << "no old target stays\n" << Out;
  }
  // The last build kept both sources: translate-toolkit reads each target as its source, the text
  // that looks like markup as text.
  if (!HaveTranslateToolkit()) GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  // The path is spelled out because the target lived inside the loop. Builds for "fi" go to a
  // folder of that name below the test folder.
  const TProcessResult Read =
      RunTool("/usr/bin/python3", {DataPath("xliff/read_units.py").string(), (Folder / "fi" / "ambiguous.xlf").string()});
  ASSERT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  // Quoted text and x#1() stand apart in the last column, which shows that the escaped lookalike
  // came back as characters and the element as an element.
  EXPECT_EQ(Read.Output,
            "target-language=fi\n"
            "1|Type <x id=\"1\"/> for |Type <x id=\"1\"/> for |\"Type <x id=\"1\"/> for \" x#1()\n"
            "2|<mrk mtype=\"x\">b|<mrk mtype=\"x\">b|g#2(\"<mrk mtype=\"x\">\") mrk#None(\"b\")\n");
}

// Units of one id in elements that share a node ("file" elements of one "original", "group"
// elements of one name under one node) keep a row each while their sources differ, as in one
// body: no unit gets the translation of another, a row the id had before stays with the unit of
// its source, and translate-toolkit reads each built unit with the translation of its own source.
TEST_F(XliffTarget, UnitsOfOneIdInElementsSharingANodeKeepTheirOwnRows) {
  // Pastes id and source in unescaped, so neither may hold characters that are special in XML.
  const auto Unit = [](const char* Id, const char* Source) {
    return std::string("<trans-unit id=\"") + Id + "\"><source>" + Source + "</source></trans-unit>\n";
  };
  // The original is fixed to "app", so several calls within one case yield file elements that
  // share one node.
  const auto File = [](const std::string& Body) {
    return "<file original=\"app\" source-language=\"en\" datatype=\"plaintext\"><body>\n" + Body + "</body></file>\n";
  };
  const auto Group = [](const std::string& Units) { return "<group resname=\"g\">\n" + Units + "</group>\n"; };
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the next scan reads it. Binary mode keeps the line feeds as written.
  const auto Write = [&](const std::string& Files) {
    std::ofstream(Folder / "split.xlf", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff version=\"1.2\">\n" << Files << "</xliff>\n";
  };
  const std::map<std::u16string, std::u16string> Finnish = {
      {u"Open", u"Avaa"}, {u"Close", u"Sulje"}, {u"Save", u"Tallenna"}, {u"Quit", u"Lopeta"}};
  // Rows is the expected dump. Where sources differ, the first unit keeps the plain id and later
  // ones get a substitute: "#11" for the second "1", then "#12" for the third. If a unit of the
  // file really has the id "#11", the substitute moves on to "#12". Equal sources share a row, as
  // "Save" does in the first case.
  const struct {
    const char* Name;
    std::string Files;
    const char* Before;  // the one unit "1" of a scan before, whose row a project kept; nullptr: none
    std::string Rows;
    std::string Units;  // as translate-toolkit reads the build
  } Cases[] = {
      {"two_files_of_one_original", File(Unit("1", "Open") + Unit("2", "Save")) + File(Unit("1", "Close") + Unit("2", "Save")),
       nullptr, "app|1|Open\napp|2|Save\napp|#11|Close\n", "1|Open|Avaa\n2|Save|Tallenna\n1|Close|Sulje\n2|Save|Tallenna\n"},
      {"three_files_and_a_row_kept", File(Unit("1", "Open")) + File(Unit("1", "Close")) + File(Unit("1", "Quit")), "Close",
       "app|1|Close\napp|#11|Open\napp|#12|Quit\n", "1|Open|Avaa\n1|Close|Sulje\n1|Quit|Lopeta\n"},
      {"two_groups_of_one_name", File(Group(Unit("1", "Open")) + Group(Unit("1", "Close") + Unit("#11", "Quit"))), nullptr,
       "app.g|1|Open\napp.g|#12|Close\napp.g|#11|Quit\n", "1|Open|Avaa\n1|Close|Sulje\n#11|Quit|Lopeta\n"},
      {"groups_in_two_files_of_one_original", File(Group(Unit("1", "Open"))) + File(Group(Unit("1", "Close"))), nullptr,
       "app.g|1|Open\napp.g|#11|Close\n", "1|Open|Avaa\n1|Close|Sulje\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Document = NewDocument({"fi"});
    // With a kept row, the file first holds that single unit. It is scanned and translated, then
    // the same file is overwritten and scanned again, so the second scan meets a row "1" with the
    // source "Close". That row stays with "Close" although "Open" now comes first in the file, and
    // "Open" gets "#11".
    Write(C.Before ? File(Unit("1", C.Before)) : C.Files);
    TXliffTarget* Target = AddTarget<TXliffTarget>(*Document, "split.xlf");
    ScanAll(*Document);
    if (C.Before) {
      Translate(FindRowByNative(*Target, Utf8ToWide(C.Before)), 0, Finnish.at(Utf8ToWide(C.Before)));
      Write(C.Files);
      ScanAll(*Document);
    }
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(Dump(*Target), C.Rows);
    // The map has more texts than most cases use, so a missing row is passed over. The row
    // translated before the second scan is left out on purpose: its translation in the build then
    // proves that it survived the scan.
    for (const auto& [Native, Text] : Finnish)
      if (TRow* Row = FindRowByNative(*Target, Native); Row && (!C.Before || Native != Utf8ToWide(C.Before)))
        Translate(Row, 0, Text);
    // A scan again keeps the rows and their translations.
    ScanAll(*Document);
    EXPECT_EQ(Dump(*Target), C.Rows);
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(Dump(*Target), C.Rows) << "the build keeps the rows";
    // A skip here would leave the loop and drop the remaining cases, so the Python part is passed
    // over for each case and the skip is reported once after the loop.
    if (!HaveTranslateToolkit()) continue;
    const TProcessResult Read = RunTool("/usr/bin/python3", {DataPath("xliff/read_units.py").string(), Built(*Target, *Document).string()});
    ASSERT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
    // The file elements' target languages, then the units.
    std::string Units = Read.Output;
    while (Units.rfind("target-language=", 0) == 0) Units.erase(0, Units.find('\n') + 1);
    // Only leading language lines are removed, one for each file element, so the rest must be the
    // units alone, in file order. Repeated ids are told apart by their sources.
    EXPECT_EQ(Units, C.Units);
  }
  if (!HaveTranslateToolkit()) GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
}

// Units that share an id keep a row each while their sources differ: each gets its own
// translation at build, and a row the id had before stays with the unit of its source. Units of
// one id and one source share their row.
TEST_F(XliffTarget, UnitsSharingAnIdKeepTheirOwnRowsAndTranslations) {
  // Everything goes into one body here, so the ids collide within a single element and not across
  // elements sharing a node.
  const auto Write = [&](const std::string& Units) {
    std::ofstream(Folder / "shared.xlf", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xliff version=\"1.2\">\n"
           "<file original=\"app\" source-language=\"en\" datatype=\"plaintext\"><body>\n"
        << Units << "</body></file>\n</xliff>\n";
  };
  const auto Unit = [](const char* Id, const char* Source) {
    return std::string("<trans-unit id=\"") + Id + "\"><source>" + Source + "</source></trans-unit>\n";
  };
  // Six units make five rows, since the two "Save" units share one. "#11" appears after the second
  // "1", yet "Close" already avoids it and gets "#12": ids used anywhere in the file count as
  // taken, not just those read so far. "Print", the third source under "1", then gets "#13".
  const std::string Units = Unit("1", "Open") + Unit("1", "Close") + Unit("2", "Save") + Unit("2", "Save") +
                            Unit("#11", "Quit") + Unit("1", "Print");
  const std::map<std::u16string, std::u16string> Finnish = {
      {u"Open", u"Avaa"}, {u"Close", u"Sulje"}, {u"Save", u"Tallenna"}, {u"Quit", u"Lopeta"}, {u"Print", u"Tulosta"}};
  const struct {
    const char* Name;
    const char* Before;  // units of a scan before, whose row "1" a project kept; nullptr: none
    std::string Rows;
  } Cases[] = {
      {"fresh", nullptr, "app|1|Open\napp|#12|Close\napp|2|Save\napp|#11|Quit\napp|#13|Print\n"},
      {"row kept from a scan of one unit", "Close",
       "app|1|Close\napp|#12|Open\napp|2|Save\napp|#11|Quit\napp|#13|Print\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Document = NewDocument({"fi"});
    // As a preparation for the second case, a file with just the unit "Close" is scanned first, so
    // that row "1" and its translation exist before the full file arrives.
    if (C.Before) Write(Unit("1", C.Before));
    else Write(Units);
    TXliffTarget* Target = AddTarget<TXliffTarget>(*Document, "shared.xlf");
    ScanAll(*Document);
    if (C.Before) {
      Translate(FindRowByNative(*Target, Utf8ToWide(C.Before)), 0, Finnish.at(Utf8ToWide(C.Before)));
      Write(Units);
      ScanAll(*Document);
    }
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(Dump(*Target), C.Rows);
    // All five sources occur in both cases, so each lookup is expected to find a row and no null
    // check is made. The row translated earlier is skipped to show that its text lasts through the
    // scans.
    for (const auto& [Native, Text] : Finnish)
      if (!C.Before || Native != Utf8ToWide(C.Before)) Translate(FindRowByNative(*Target, Native), 0, Text);
    // A scan again keeps the rows and their translations.
    ScanAll(*Document);
    EXPECT_EQ(Dump(*Target), C.Rows);
    // Checks the text through the row's source, so a translation that moved to another row of the
    // same id would be noticed even if the dump still matched.
    for (const auto& [Native, Text] : Finnish) {
      const TRow* Row = FindRowByNative(*Target, Native);
      ASSERT_NE(Row, nullptr);
      EXPECT_EQ(Row->GetTranslation(0)->GetValue()->GetText(), Text);
    }
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    const std::string Out = ReadBytes(Built(*Target, *Document));
    size_t At = 0;
    // The targets are searched in file order, each from just behind the start of the one before.
    // "Tallenna" is listed twice because both "Save" units need a target of their own, though they
    // share a row; a single one would fail the second search.
    for (const char* Text : {"Avaa", "Sulje", "Tallenna", "Tallenna", "Lopeta", "Tulosta"}) {
      const size_t Found = Out.find(std::string("<target>") + Text + "</target>", At);
      EXPECT_NE(Found, std::string::npos) << Text << "\n" << Out;
      if (Found != std::string::npos) At = Found + 1;
    }
  }
}

// An external entity that is not loaded stays a reference, in the row and in the built file.
TEST_F(XliffTarget, UnloadedExternalEntityKeepsItsReference) {
  auto Document = NewDocument({"fi"});
  TXliffTarget* Target = AddXliff(*Document, "entity.xlf");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The reference stands in the row as its literal characters, so the translation can carry it
  // along and the build writes it as a reference, not as "&amp;product;".
  EXPECT_EQ(Dump(*Target), "app.po|1|Welcome to &product;!\n");
  Translate(FindRowByNative(*Target, u"Welcome to &product;!"), 0, u"Tervetuloa, &product;!");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const fs::path Out = Built(*Target, *Document);
  const std::string Bytes = ReadBytes(Out);
  EXPECT_NE(Bytes.find("<source>Welcome to &product;!</source>"), std::string::npos) << Bytes;
  EXPECT_NE(Bytes.find("<target>Tervetuloa, &product;!</target>"), std::string::npos) << Bytes;
  // Checks the copy with an independent parser: a reference whose declaration had been lost from
  // the copy would make xmllint return an error.
  const TProcessResult Lint = RunTool("xmllint", {"--noout", Out.string()});
  EXPECT_EQ(Lint.ExitCode, 0) << Lint.ErrorOutput;
}

// The first text breaks XML itself, as body is not closed before file ends. The second is
// well-formed but has "x" where the font size belongs; unlike bad coord fields, which read as 0,
// this ends the scan.
TEST_F(XliffTarget, MalformedFilesAreLoggedAndEndTheScan) {
  struct Row {
    const char* Name;
    const char* Text;
  } Rows[] = {
      {"not well-formed", "<xliff><file original=\"a\"><body></file></xliff>"},
      {"font size not a number",
       "<xliff><file original=\"a\"><body><group id=\"d\" restype=\"dialog\" font=\"Arial;x\"/></body></file></xliff>"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const size_t Before = Errors().size();
    WriteBytes(Folder / "bad.xlf", R.Text);
    auto Document = NewDocument({"fi"});
    AddTarget<TXliffTarget>(*Document, "bad.xlf");
    ScanAll(*Document);
    // The count must grow by exactly one: the failure is logged instead of thrown, and no
    // follow-up errors come after it.
    EXPECT_EQ(Errors().size(), Before + 1);
  }
}

}  // namespace ql::xsdtest
