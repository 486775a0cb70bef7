/*
 * Runs small XML files through a TXmlTarget and checks the rows a scan makes and the copies a
 * build writes. A test puts a file into Folder, gives its target the key rules, scans, sets
 * translations on the rows it finds by their native text, builds, and compares the copy in
 * canonical form or byte by byte. The order matters: rules and segmentation are set before the
 * scan that uses them, and rows exist to be translated only after it. A build with language 0
 * writes the copy for the document's first language, and one with -1 writes the languages together
 * in one file. Errors and warnings gather in a log, which the tests read after each step or
 * compare by count.
 */
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/localized_files.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql::xsdtest {

namespace {

// Names what becomes a row in catalog.xml. A key with child keys gives its own text a row only
// with checked="1", so "group" does and "item" does not. The binary key without an encoding is
// read as hexadecimal, and a namespaced element is named with its prefix. Elements left out here,
// such as "code" and "b", make no rows but still have to appear in the built copies.
const char* kCatalogRules = R"(<key name="catalog">
  <key name="item">
    <attribute name="title"/>
    <key name="name"/>
    <key name="desc"/>
    <key name="x:note"/>
    <key name="data" type="xdtBinary"/>
    <key name="blob" type="xdtBinary" encoding="xdeBase64"/>
    <key name="empty"/>
  </key>
  <key name="group" checked="1"><key name="sub"/></key>
</key>)";

}  // namespace

class XmlTarget : public TargetTest {
 protected:
  // Works on a copy in Folder, because builds write their output below that folder and the test
  // data must stay as it is. The rules are set here, so a caller can scan at once; other settings,
  // such as segmentation, are made between this call and the scan.
  TXmlTarget* AddXml(TDocument& Document, const std::string& Data, const char* RulesXml) {
    fs::copy_file(DataPath("xml/" + Data), Folder / Data, fs::copy_options::overwrite_existing);
    auto* Target = AddTarget<TXmlTarget>(Document, Data);
    Target->SetKeys(*Rules(RulesXml));
    return Target;
  }
};

// Reads the paths of the rows: "[1]" is the zero-based occurrence among siblings of one name,
// "=title" an attribute, and "#24" one piece of a mixed text. The second "desc" holds "Cuts
// <b>wood</b> fast.", so it gives two rows, "Cuts" and "fast.", while "wood" has no rule and gives
// none. The first "desc" is one unbroken text, and its row needs no piece number.
TEST_F(XmlTarget, ScansTheValuesItsRulesName) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", kCatalogRules);
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Attribute, nested, namespaced and mixed-content values; binary values decoded from
  // hexadecimal and Base64; the CDATA, the empty element and the values without rules make none.
  EXPECT_EQ(Dump(*Target),
            "|catalog[0].item[0].=title|First item\n"
            "|catalog[0].item[0].name[0]|Hammer\n"
            "|catalog[0].item[0].desc[0]|A Acme & Sons tool. Hits nails hard! Ask why? Fine.\n"
            "|catalog[0].item[0].x:note[0]|Namespaced note\n"
            "|catalog[0].item[0].data[0]|Hello\n"
            "|catalog[0].item[0].blob[0]|Hello\n"
            "|catalog[0].item[1].=title|Second \"item\"\n"
            "|catalog[0].item[1].name[0]|Saw\n"
            "|catalog[0].item[1].desc[0].#24|Cuts\n"
            "|catalog[0].item[1].desc[0].#26|fast.\n"
            "|catalog[0].group[0].#31|Group text\n"
            "|catalog[0].group[0].sub[0]|Inner\n");
  // The empty element is still in the tag tree, which the path is looked up in from the root
  // element; it just has no link, and so no row.
  EXPECT_EQ(Target->GetRoot().FindChildByPathName(u"item[0]")->FindChildByPathName(u"empty[0]")->GetLinkCount(), 0);

  // A rescan of the same file reuses every item and row.
  const int Rows = Target->GetRowCount();
  // The row is kept as a pointer, since an equal count would also come out if the rescan had
  // replaced rows by new ones of the same text.
  TRow* First = FindRowByNative(*Target, u"Hammer");
  ScanAll(*Document);
  EXPECT_EQ(Target->GetRowCount(), Rows);
  EXPECT_EQ(FindRowByNative(*Target, u"Hammer"), First);
}

// Many siblings of one name: each is found again by its occurrence, and a sibling put in front
// moves the others' occurrences on.
TEST_F(XmlTarget, ManySiblingsAreFoundAgainByTheirOccurrence) {
  // Writes the items T<First> to T19 and one "other" after them: 19 items for Write(1), 20 for
  // Write(0). The second call overwrites the same file, so the target sees an edit of its source.
  auto Write = [&](int First) {
    std::string Xml = "<catalog>";
    for (int I = First; I < 20; ++I) Xml += "<item>T" + std::to_string(I) + "</item>";
    WriteBytes(Folder / "many.xml", Xml + "<other>O</other></catalog>\n");
  };
  // An item's occurrence is its number less First: in Write(1) T5 is item[4], in Write(0) it is
  // item[5].
  auto Expected = [](int First) {
    std::string Rows;
    for (int I = First; I < 20; ++I)
      Rows += "|catalog[0].item[" + std::to_string(I - First) + "]|T" + std::to_string(I) + "\n";
    return Rows + "|catalog[0].other[0]|O\n";
  };  // for a first scan and a rescan of the same file
  Write(1);
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TXmlTarget>(*Document, "many.xml");
  Target->SetKeys(*Rules(R"(<key name="catalog"><key name="item"/><key name="other"/></key>)"));
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), Expected(1));
  TRow* Last = FindRowByNative(*Target, u"T19");
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), Expected(1));
  EXPECT_EQ(FindRowByNative(*Target, u"T19"), Last) << "the rescan finds the item again";
  // Nineteen items take the occurrences 0 to 18, so 18 is the last to be found and 19 must give
  // null.
  EXPECT_NE(Target->GetRoot().FindChildByPathName(u"item[18]"), nullptr);
  EXPECT_EQ(Target->GetRoot().FindChildByPathName(u"item[19]"), nullptr);
  // Puts T0 in front, which moves T1 from item[0] to item[1] and T19 from item[18] to item[19].
  Write(0);
  ScanAll(*Document);
  // Twenty items and the "other" element: the insertion adds exactly one to the 20 rows there
  // were.
  EXPECT_EQ(Target->GetRowCount(), 21);
  const TXmlTag* First = Target->GetRoot().FindChildByPathName(u"item[0]");
  ASSERT_NE(First, nullptr);
  // The occurrence now belongs to another text, so the link of the tag at item[0] has to lead to
  // the row of T0, not to that of T1, which stood there at the last scan.
  EXPECT_EQ(First->GetLink(0)->GetRow(), FindRowByNative(*Target, u"T0"));
  ASSERT_NE(Target->GetRoot().FindChildByPathName(u"item[19]"), nullptr);
  EXPECT_EQ(Target->GetRoot().FindChildByPathName(u"item[19]")->GetLink(0)->GetRow(), FindRowByNative(*Target, u"T19"));
}

// The same "group" rule as in kCatalogRules but without checked="1": the child "sub" still gives
// its row, and the group's own text gives none but remains readable as PlainText of its first
// child tag.
TEST_F(XmlTarget, UncheckedParentRuleKeepsItsOwnTextPlain) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", R"(<key name="catalog"><key name="group"><key name="sub"/></key></key>)");
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "|catalog[0].group[0].sub[0]|Inner\n");
  EXPECT_EQ(Target->GetRoot().FindChildByPathName(u"group[0]")->GetTag(0)->PlainText, u"Group text");
}

TEST_F(XmlTarget, UntranslatedBuildKeepsTheContentAndLayout) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", kCatalogRules);
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The canonical forms show that the content is equal; the comparison of bytes below adds what
  // canonical XML does not tell, such as the layout inside tags and the way the encoding is named.
  EXPECT_EQ(Canonical(Folder / "fi" / "catalog.xml"), Canonical(Folder / "catalog.xml"));
  // The layout stays; the reader expands the entity, and names the encoding its own way.
  std::string Expected = ReadBytes(Folder / "catalog.xml");
  // Changes the first occurrence of each string only. catalog.xml must hold both of them:
  // std::string::replace throws when find has returned npos.
  Expected.replace(Expected.find("UTF-8"), 5, "utf-8");
  Expected.replace(Expected.find("&company;"), 9, "Acme &amp; Sons");
  EXPECT_EQ(ReadBytes(Folder / "fi" / "catalog.xml"), Expected);
}

// Puts quotes, angle brackets, ampersands and carriage returns into texts and attribute values,
// and checks that a reader gets the same characters back from the copy.
TEST_F(XmlTarget, BuildsTranslationsThatXmllintReadsBack) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", kCatalogRules);
  ScanAll(*Document);
  Translate(FindRowByNative(*Target, u"Hammer"), 0, u"Vasara <iso> & \"kova\"");
  Translate(FindRowByNative(*Target, u"First item"), 0, u"Ensimmäinen \"nimike\" & <muu>");
  Translate(FindRowByNative(*Target, u"Cuts"), 0, u"Leikkaa");
  Translate(FindRowByNative(*Target, u"Group text"), 0, u"Ryhmä");
  // Carriage returns, alone and before a line feed, in a text and in an attribute value.
  Translate(FindRowByNative(*Target, u"Saw"), 0, u"Saha\r\nter\u00e4\rkova");
  // In an attribute value the line feed needs a reference as well as the carriage return, because
  // an XML reader turns a line feed written as such into a space there. In a text the line feed
  // can stand as it is.
  Translate(FindRowByNative(*Target, u"Second \"item\""), 0, u"Toinen\r\nnimike\r");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Both files are compared in canonical form, so the choice between a quote and its entity, or
  // the spelling of the encoding name, makes no difference. Rows without a translation keep their
  // native text, and the two binary rows, read as "Hello", stand in the copy in hexadecimal and
  // Base64 again.
  WriteBytes(Folder / "expected.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<catalog xmlns:x=\"urn:example:x\" version=\"2\">\n"
             "  <!-- the catalog of one shop -->\n"
             "  <item id=\"1\" title=\"Ensimmäinen &quot;nimike&quot; &amp; &lt;muu&gt;\">\n"
             "    <name>Vasara &lt;iso&gt; &amp; \"kova\"</name>\n"
             "    <desc>A Acme &amp; Sons tool. Hits nails hard! Ask why? Fine.</desc>\n"
             "    <x:note>Namespaced note</x:note>\n"
             "    <code><![CDATA[if (a < b) return;]]></code>\n"
             "    <data>48656C6C6F</data>\n"
             "    <blob>SGVsbG8=</blob>\n"
             "    <empty></empty>\n"
             "  </item>\n"
             "  <item id=\"2\" title=\"Toinen&#13;&#10;nimike&#13;\">\n"
             "    <name>Saha&#13;\nterä&#13;kova</name>\n"
             "    <desc>Leikkaa <b>wood</b> fast.</desc>\n"
             "  </item>\n"
             "  <group>Ryhmä<sub>Inner</sub></group>\n"
             "</catalog>\n");
  EXPECT_EQ(Canonical(Folder / "fi" / "catalog.xml"), Canonical(Folder / "expected.xml"));
}

// With segmentation a text gives one row per sentence, and the sentence's zero-based number ends
// its path. It follows the piece number in a mixed text, and is there even for a single sentence:
// "#24.0" for "Cuts".
TEST_F(XmlTarget, SegmentationSplitsTextsIntoSentenceRows) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", R"(<key name="catalog"><key name="item"><key name="desc"/></key></key>)");
  TXmlSegmentation Segmentation;
  Segmentation.Enabled = true;
  Target->SetSegmentation(Segmentation);
  ScanAll(*Document);
  // The space after a sentence belongs to its row, so the segments put one after another give the
  // whole text again.
  EXPECT_EQ(Dump(*Target),
            "|catalog[0].item[0].desc[0].0|A Acme & Sons tool. \n"
            "|catalog[0].item[0].desc[0].1|Hits nails hard! \n"
            "|catalog[0].item[0].desc[0].2|Ask why? \n"
            "|catalog[0].item[0].desc[0].3|Fine.\n"
            "|catalog[0].item[1].desc[0].#24.0|Cuts\n"
            "|catalog[0].item[1].desc[0].#26.0|fast.\n");
  // The row has to be looked up with its trailing space. The translation leaves that space out on
  // purpose, to show that the build adds none.
  Translate(FindRowByNative(*Target, u"Hits nails hard! "), 0, u"Lyö lujaa!");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Joins the translated segment and the native text of the other three in their order, hence
  // "lujaa!Ask" without a space between.
  EXPECT_NE(ReadBytes(Folder / "fi" / "catalog.xml").find("<desc>A Acme &amp; Sons tool. Lyö lujaa!Ask why? Fine.</desc>"),
            std::string::npos);
}

// One file holds the same messages in several languages, told apart by xml:lang. Elements in the
// native language make rows, and a sibling in a language of the document supplies a translation.
TEST_F(XmlTarget, LanguageTaggedElementsOfOtherLanguagesAreSkipped) {
  auto Document = NewDocument({"fi_FI", "de_DE"});
  TXmlTarget* Target = AddXml(*Document, "messages.xml", R"(<key name="messages"><key name="msg"><attribute name="hint"/></key></key>)");
  // The native language and the Multilingual flag are set before the scan, which uses them to
  // choose the elements that make rows.
  Target->GetNativeLanguage()->SetId("en_US");
  Target->Multilingual = true;
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The skipped element still counts as an occurrence, so the next native message is msg[2] and
  // not msg[1].
  EXPECT_EQ(Dump(*Target),
            "|messages[0].msg[0].=hint|Greeting\n|messages[0].msg[0]|Hello\n"
            "|messages[0].msg[2].=hint|Farewell\n|messages[0].msg[2]|Bye\n");
  const std::vector<std::string> Warnings = LogLines(lkWarning);
  // Stops the test when the count differs, since the lines below index both warnings. The second
  // concerns the tag "EN-us", which is accepted as the native language in spite of its case.
  ASSERT_EQ(Warnings.size(), 2u);
  EXPECT_NE(Warnings[0].find("didn't match native language"), std::string::npos);
  EXPECT_NE(Warnings[1].find("not specified in correct case"), std::string::npos);
  // The test never sets the output items itself, so this value follows from the multilingual setup
  // and the scan.
  EXPECT_EQ(Target->GetOutputItems(), TOutputItems{oiMultilingualFile});
  // The Finnish sibling fills the empty Finnish translation.
  const TRow* Hello = FindRowByNative(*Target, u"Hello");
  ASSERT_NE(Hello->GetTranslation(0)->GetValue(), nullptr);
  EXPECT_EQ(Hello->GetTranslation(0)->GetValue()->GetText(), u"Hei");
  // The status tells a translation taken from the file by the scan.
  EXPECT_EQ(Hello->GetTranslation(0)->GetStatus(), tsAutoTranslated);

  // Language 1 is German. "Hello" gets no German translation and "Bye" no Finnish one, so that the
  // build also has to write languages it has no text for.
  Translate(FindRowByNative(*Target, u"Bye"), 1, u"Tschüss");
  Translate(FindRowByNative(*Target, u"Farewell"), 1, u"Abschied");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const fs::path All = Folder / "all" / "messages.xml";
  ASSERT_TRUE(fs::exists(All)) << "no multilingual file";
  // Each native element is followed by one copy per language, in the order of the document. A
  // missing translation falls back to the native text: the German copy of "Hello" reads "Hello".
  // The native elements keep their xml:lang as written, even "EN-us", while the copies carry the
  // document's language ids; the attribute "id" has no rule and is repeated unchanged.
  WriteBytes(Folder / "expected.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<messages>\n"
             "  <msg xml:lang=\"en-US\" id=\"hello\" hint=\"Greeting\">Hello</msg>\n"
             "  <msg xml:lang=\"fi_FI\" id=\"hello\" hint=\"Greeting\">Hei</msg>\n"
             "  <msg xml:lang=\"de_DE\" id=\"hello\" hint=\"Greeting\">Hello</msg>\n"
             "  <msg xml:lang=\"EN-us\" id=\"bye\" hint=\"Farewell\">Bye</msg>\n"
             "  <msg xml:lang=\"fi_FI\" id=\"bye\" hint=\"Farewell\">Bye</msg>\n"
             "  <msg xml:lang=\"de_DE\" id=\"bye\" hint=\"Abschied\">Tschüss</msg>\n"
             "</messages>\n");
  EXPECT_EQ(Canonical(All), Canonical(Folder / "expected.xml"));
}

// The xml:lang of an element becomes the language the copy is built for, even when its text has no
// translation. The file has no XML declaration, and the copy gets one.
TEST_F(XmlTarget, OneLanguageBuildRenamesTheLanguageTags) {
  WriteBytes(Folder / "one.xml", "<r><t xml:lang=\"en\">Text</t></r>\n");
  auto Document = NewDocument({"fi_FI"});
  auto* Target = AddTarget<TXmlTarget>(*Document, "one.xml");
  Target->SetKeys(*Rules(R"(<key name="r"><key name="t"/></key>)"));
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Asks the target for the output path instead of composing it from the folder and the language.
  const AnsiString Output = Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false);
  EXPECT_EQ(ReadBytes(Output), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><t xml:lang=\"fi_FI\">Text</t></r>\n");
}

// Decides by location which external files a DOCTYPE may bring in: those in the tree of the XML
// file load, by relative or absolute path, and the others leave the entities undefined, which
// makes the scan fail.
TEST_F(XmlTarget, EntitiesOfTheFilesOwnDtdLoadOthersAreRefused) {
  fs::create_directories(Folder / "doc" / "dtd");
  fs::create_directories(Folder / "outside");
  // names.dtd itself pulls in more.ent, so the expected "Widget by Acme" needs both files:
  // "Widget" from the first and "Acme" from the second. The name "more.ent" is relative to
  // names.dtd, not to t.xml.
  WriteBytes(Folder / "doc" / "dtd" / "names.dtd", "<!ENTITY product \"Widget\">\n<!ENTITY % more SYSTEM \"more.ent\">\n%more;\n");
  WriteBytes(Folder / "doc" / "dtd" / "more.ent", "<!ENTITY maker \"Acme\">\n");
  WriteBytes(Folder / "outside" / "secret.dtd", "<!ENTITY product \"Secret\">\n");
  struct Row {
    const char* Name;
    std::string System;
    const char* Rows;  // nullptr: the scan fails
  } Rows[] = {
      {"relative path in the file's tree", "dtd/names.dtd", "|r[0].t[0]|Widget by Acme\n"},
      {"absolute path in the file's tree", (Folder / "doc" / "dtd" / "names.dtd").string(), "|r[0].t[0]|Widget by Acme\n"},
      {"relative path that climbs out", "../outside/secret.dtd", nullptr},
      {"absolute path outside", (Folder / "outside" / "secret.dtd").string(), nullptr},
      {"web address", "http://127.0.0.1:9/names.dtd", nullptr},
      {"missing local entity file", "dtd/missing.ent", nullptr},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    WriteBytes(Folder / "doc" / "t.xml",
               "<!DOCTYPE r SYSTEM \"" + R.System + "\">\n<r><t>&product; by &maker;</t></r>\n");
    // The log keeps the errors of the earlier cases, so each case compares the count with the one
    // before its own scan.
    const size_t Before = Errors().size();
    auto Document = NewDocument({"fi"});
    auto* Target = AddTarget<TXmlTarget>(*Document, "doc/t.xml");
    Target->SetKeys(*Rules(R"(<key name="r"><key name="t"/></key>)"));
    ScanAll(*Document);
    if (R.Rows) {
      EXPECT_EQ(Errors().size(), Before);
      EXPECT_EQ(Dump(*Target), R.Rows);
    } else {
      EXPECT_EQ(Errors().size(), Before + 1) << "the entities stay unknown";
      EXPECT_EQ(Target->GetRowCount(), 0);
    }
  }
  // Looks at the warnings of the whole loop together; it does not tell which case wrote one.
  EXPECT_FALSE(LogLines(lkWarning).empty()) << "refused documents are noted";
}

// With the default entity options a reference to an external entity stays in the text, and
// character references to line breaks and tabs in attribute values are the only form in which
// such a value keeps them: both are written back as they were read, in every copy, translated
// or not. Line breaks written as such in an attribute (spaces to every reader) stay as such.
// A carriage return in a text, which every reader would read as a line feed if it stood as such,
// is written as a reference.
TEST_F(XmlTarget, EntityAndCharacterReferencesStayAsRead) {
  WriteBytes(Folder / "ext.ent", "External text");
  // The same DOCTYPE opens the source and the expected file, so both declare the entity alike when
  // they are brought into canonical form.
  const std::string Doctype =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE msgs [\n<!ENTITY ext SYSTEM \"" +
      (Folder / "ext.ent").string() + "\">\n]>\n";
  WriteBytes(Folder / "refs.xml", Doctype +
                                      "<msgs>\n"
                                      "  <msg v=\"line1&#10;&#9;line2&#13;\" raw=\"a\n\tb\">Hello &ext;!</msg>\n"
                                      "  <other note=\"x&#10;y\">Keep &ext; &lt;</other>\n"
                                      "  <msg>a&#13;b&#13;&#10;c</msg>\n"
                                      "</msgs>\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TXmlTarget>(*Document, "refs.xml");
  // "other" is left without a rule, which tests the references in an element that is copied
  // without giving a row.
  Target->SetKeys(*Rules(R"(<key name="msgs"><key name="msg"><attribute name="v"/><attribute name="raw"/></key></key>)"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // The white space around a value is the file's layout (kept apart by "keepformat").
  ASSERT_NE(FindRowByNative(*Target, u"line1\n\tline2"), nullptr) << Dump(*Target);
  // The reference stays in the row as the characters "&ext;", and a translation that holds them
  // gets the reference written again, not an escaped ampersand.
  ASSERT_NE(FindRowByNative(*Target, u"Hello &ext;!"), nullptr);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(Canonical(Folder / "fi" / "refs.xml"), Canonical(Folder / "refs.xml"));
  const std::string Copy = ReadBytes(Folder / "fi" / "refs.xml");
  // Looks at the bytes because the canonical form cannot tell a line break written as such in an
  // attribute from a space.
  EXPECT_NE(Copy.find("v=\"line1&#10;&#9;line2&#13;\" raw=\"a\n\tb\">Hello &ext;!</msg>"), std::string::npos) << Copy;

  Translate(FindRowByNative(*Target, u"line1\n\tline2"), 0, u"rivi1\n\trivi2");
  Translate(FindRowByNative(*Target, u"Hello &ext;!"), 0, u"Hei &ext;!");
  // The translation ends in a carriage return of its own, which must come out as "&#13;" like the
  // two inside it.
  Translate(FindRowByNative(*Target, u"a\rb\r\nc"), 0, u"A\rB\r\nC\r");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // In "raw" the line feed and the tab each read as one space, hence the two spaces. The "&#13;"
  // after "rivi2" is not part of the translation: it is the white space kept apart from the row at
  // the scan and put back by the build.
  WriteBytes(Folder / "expected.xml", Doctype +
                                          "<msgs>\n"
                                          "  <msg v=\"rivi1&#10;&#9;rivi2&#13;\" raw=\"a  b\">Hei &ext;!</msg>\n"
                                          "  <other note=\"x&#10;y\">Keep &ext; &lt;</other>\n"
                                          "  <msg>A&#13;B&#13;&#10;C&#13;</msg>\n"
                                          "</msgs>\n");
  EXPECT_EQ(Canonical(Folder / "fi" / "refs.xml"), Canonical(Folder / "expected.xml"));
}

// The string literals of the script become rows, each with its text as the last part of its path,
// and the string inside the comment does not. 'Bye' + "!" is read as one value, "Bye!".
TEST_F(XmlTarget, EmbeddedSourceCodeMakesRowsOfItsStrings) {
  WriteBytes(Folder / "page.xml",
             "<page><script>alert(\"Hello\"); // \"not this\"\nvar s = 'Bye' + \"!\";</script></page>\n");
  auto Document = NewDocument({"fi", "de"});
  auto* Target = AddTarget<TXmlTarget>(*Document, "page.xml");
  Target->SetKeys(*Rules(R"(<key name="page"><key name="script" language="sclJavaScript"/></key>)"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(Dump(*Target), "|page[0].script[0].Hello|Hello\n|page[0].script[0].Bye!|Bye!\n");
  Translate(FindRowByNative(*Target, u"Hello"), 0, u"Hei \"sinä\"");
  Translate(FindRowByNative(*Target, u"Hello"), 1, u"Hallo");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const AnsiString Output = Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false);
  // A quote in the translation is escaped with a backslash as JavaScript needs it, and the code
  // and the comment around the literal stay as they were. The untranslated "Bye!" is written as a
  // single literal, not as the two parts it was read from.
  EXPECT_NE(ReadBytes(Output).find("<script>alert(\"Hei \\\"sin\xC3\xA4\\\"\"); // \"not this\"\nvar s = \"Bye!\";</script>"),
            std::string::npos)
      << ReadBytes(Output);

  // A joined literal takes the quote of its last part. All languages in one file: one copy of the
  // element per language.
  Target->SetOutputItems(TOutputItems{oiMultilingualFile});
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const std::string All = ReadBytes(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, nullptr, false));
  // German is the second language, so finding "Hallo" under xml:lang="de" shows that each copy of
  // the element takes the translation of its own language.
  EXPECT_NE(All.find("<script xml:lang=\"de\">alert(\"Hallo\");"), std::string::npos) << All;
}

// A file built for a language whose code page cannot hold all of it: text and attribute values
// take character references, and markup the code page cannot hold keeps the file in its own
// encoding, with a warning. Either way xmllint reads back the same document.
TEST_F(XmlTarget, CharactersTheOutputEncodingCannotHoldSurvive) {
  struct Row {
    const char* Name;
    const char* File;
    const char* Rules;
    const char* KeptEncoding;  // the encoding the file keeps, nullptr: the language's own
    const char* Expected;      // the canonical form of the built file
  } Rows[] = {
      {"Japanese markup built for Finnish", "shiftjis.xml",
       R"(<key name="品目"><key name="名前"><attribute name="説明"/></key><key name="text"/></key>)", "shift_jis",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- 品目の一覧 -->\n<品目 種類=\"道具\">\n"
       "  <?処理 指示?>\n  <名前 説明=\"Vasara 金\">ハンマー</名前>\n  <text>Työkalu</text>\n"
       "  <code><![CDATA[if (a < b) 表示();]]></code>\n</品目>\n"},
      {"Japanese text built for Finnish", "shiftjis-text.xml",
       R"(<key name="items"><key name="name"><attribute name="title"/></key><key name="text"/></key>)", nullptr,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<items>\n  <!-- tools -->\n"
       "  <name title=\"Vasara 金\">ハンマー</name>\n  <text>Työkalu</text>\n</items>\n"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const size_t WarningsBefore = LogLines(lkWarning).size();
    auto Document = NewDocument({"fi"});
    TXmlTarget* Target = AddXml(*Document, R.File, R.Rules);
    ScanAll(*Document);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    Translate(FindRowByNative(*Target, u"Tool"), 0, u"Työkalu");
    // The translation holds 金, which windows-1252 lacks, so it has to be written as a reference
    // there, while shift_jis can hold it.
    if (TRow* Hammer = FindRowByNative(*Target, u"金づち")) Translate(Hammer, 0, u"Vasara 金");
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    const fs::path Built = Folder / "fi" / R.File;
    const std::string Bytes = ReadBytes(Built);
    // Neither encoding has "?" among the bytes of other characters.
    const std::string Source = ReadBytes(Folder / R.File);
    // The source has question marks of its own, in its declaration for one, so the counts are
    // compared instead of expecting none.
    EXPECT_EQ(std::count(Bytes.begin(), Bytes.end(), '?'), std::count(Source.begin(), Source.end(), '?'))
        << "no character written as \"?\"";
    WriteBytes(Folder / "expected.xml", R.Expected);
    EXPECT_EQ(Canonical(Built), Canonical(Folder / "expected.xml")) << Bytes;
    const std::vector<std::string> Warnings = LogLines(lkWarning);
    if (R.KeptEncoding) {
      EXPECT_NE(Bytes.find(std::string("encoding=\"") + R.KeptEncoding + "\""), std::string::npos) << Bytes;
      // The kept encoding in turn lacks a letter of the translation: ö is U+00F6, decimal 246.
      EXPECT_NE(Bytes.find("Ty&#246;kalu"), std::string::npos) << "a reference where the kept encoding lacks the letter";
      ASSERT_EQ(Warnings.size(), WarningsBefore + 1);
      EXPECT_NE(Warnings.back().find("shift_jis"), std::string::npos) << Warnings.back();
    } else {
      EXPECT_NE(Bytes.find("encoding=\"windows-1252\""), std::string::npos) << Bytes;
      EXPECT_NE(Bytes.find("Ty\xF6kalu"), std::string::npos) << "the letters the encoding holds stay letters";
      // 金 is U+91D1, decimal 37329.
      EXPECT_NE(Bytes.find("title=\"Vasara &#37329;\""), std::string::npos) << "attribute values take references";
      EXPECT_EQ(Warnings.size(), WarningsBefore);
    }
  }
}

// Markup of a "gbk" file that its language's code page cannot hold keeps the file in GBK, which
// holds what GBK adds to GB2312 (the element 镕, E946), in markup and text alike.
TEST_F(XmlTarget, GbkMarkupKeepsAGbkFileInGbk) {
  // The element name is given as its two GBK bytes, E9 46, so that the file does not depend on the
  // encoding of this source.
  WriteBytes(Folder / "gbk.xml", "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<\xE9\x46><text>Tool</text></\xE9\x46>\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TXmlTarget>(*Document, "gbk.xml");
  Target->SetKeys(*Rules(R"(<key name="镕"><key name="text"/></key>)"));
  // Names a code page that lacks 镕. An element name cannot take a character reference, so the
  // build has to keep the file's own encoding.
  Target->SetLanguageEncoding("fi", "windows-1252");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  // Uses the same character in a text, which could take a reference: the bytes expected below show
  // that it is written as E9 46 there too.
  Translate(FindRowByNative(*Target, u"Tool"), 0, u"Work 镕");
  const size_t WarningsBefore = LogLines(lkWarning).size();
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(ReadBytes(Folder / "fi" / "gbk.xml"),
            "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<\xE9\x46><text>Work \xE9\x46</text></\xE9\x46>\n");
  const std::vector<std::string> Warnings = LogLines(lkWarning);
  ASSERT_EQ(Warnings.size(), WarningsBefore + 1);
  EXPECT_NE(Warnings.back().find("written in gbk"), std::string::npos) << Warnings.back();
}

// The closing tag "</r>" comes while "t" is still open. The failure is logged as an error, and
// ScanAll returns to the caller all the same.
TEST_F(XmlTarget, MalformedFileIsAnErrorOfTheTarget) {
  WriteBytes(Folder / "bad.xml", "<r><t>Text</r>\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TXmlTarget>(*Document, "bad.xml");
  Target->SetKeys(*Rules(R"(<key name="r"><key name="t"/></key>)"));
  ScanAll(*Document);
  EXPECT_FALSE(Errors().empty());
}

}  // namespace ql::xsdtest
