// String tables in ".resx" files over the forms their entries take, read and built by a user's
// project (a saved project with a .NET resource target on a folder of them: load, scan,
// translate, build) and compared with what Mono's resource generator reads from the same files.
// Where the two readers differ by design the row names the difference, as the README does.
#include <algorithm>
#include <map>

#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

const char ResxHead[] =
    "<root>\n"
    "  <resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>\n"
    "  <resheader name=\"version\"><value>2.0</value></resheader>\n"
    "  <resheader name=\"reader\"><value>System.Resources.ResXResourceReader, System.Windows.Forms, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>\n"
    "  <resheader name=\"writer\"><value>System.Resources.ResXResourceWriter, System.Windows.Forms, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>\n";

// A string table of these entries in UTF-8.
std::string Resx(const std::string& Entries) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + std::string(ResxHead) + Entries + "</root>\n";
}

// The same in UTF-16 (little-endian, with its byte-order mark).
std::string Utf16Resx(const std::string& Entries) {
  const WideString Text =
      Utf8ToWide("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n" + std::string(ResxHead) + Entries + "</root>\n");
  std::string Bytes = "\xFF\xFE";
  for (const WideChar C : Text) {
    Bytes += static_cast<char>(C & 0xFF);
    Bytes += static_cast<char>(C >> 8);
  }
  return Bytes;
}

// A base file and how our reading stands to Mono's. Every row found is translated as its native
// text in angle brackets, so the built file read by Mono shows which entries we found and the
// texts we read; that must be Mono's own reading of the base file with its texts in brackets.
struct TResxCase {
  const char* Name;
  std::string Bytes;
  const char* Differs;  // why our reading differs from Mono's, or null
  const char* Built;    // what Mono then reads from the built file
};

// A translation; what Mono must read of it is the text itself.
struct TResxText {
  const char* Name;
  WideString Text;
};

const TResxCase Cases[] = {
    {"Plain", Resx("<data name=\"k\"><value>text</value></data>\n"), nullptr, nullptr},
    {"Comment", Resx("<data name=\"k\"><value>text</value><comment>a note</comment></data>\n"), nullptr, nullptr},
    {"CommentFirst", Resx("<data name=\"k\"><comment>a note</comment><value>text</value></data>\n"), nullptr, nullptr},
    {"PreserveSpace", Resx("<data name=\"k\" xml:space=\"preserve\"><value>  two  </value></data>\n"), nullptr, nullptr},
    {"SpacesWithoutPreserve", Resx("<data name=\"k\"><value>  two  </value></data>\n"), nullptr, nullptr},
    {"Entities", Resx("<data name=\"k\"><value>&amp; &lt;b&gt; &quot;q&quot; &apos;a&apos;</value></data>\n"), nullptr,
     nullptr},
    {"CharacterReferences", Resx("<data name=\"k\"><value>&#233;&#x20AC;&#x1F600;&#9;x</value></data>\n"), nullptr,
     nullptr},
    {"CData", Resx("<data name=\"k\"><value><![CDATA[<b>&amp;</b>]]></value></data>\n"), nullptr, nullptr},
    {"CDataAndText", Resx("<data name=\"k\"><value>a <![CDATA[<b>]]> c</value></data>\n"), nullptr, nullptr},
    {"XmlComment", Resx("<data name=\"k\"><value>a<!-- not text -->b</value></data>\n"),
     "a comment inside a text is passed over, where Mono's reader ends the text", "k=<ab>\n"},
    {"LineFeed", Resx("<data name=\"k\" xml:space=\"preserve\"><value>one\ntwo</value></data>\n"), nullptr, nullptr},
    {"CrLfReferences", Resx("<data name=\"k\"><value>one&#13;&#10;two</value></data>\n"), nullptr, nullptr},
    {"RawCrLf", Resx("<data name=\"k\" xml:space=\"preserve\"><value>one\r\ntwo</value></data>\n"), nullptr, nullptr},
    {"RawTab", Resx("<data name=\"k\"><value>a\tb</value></data>\n"), nullptr, nullptr},
    {"NonAscii", Resx("<data name=\"k\"><value>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE6\x97\xA5 \xF0\x9F\x98\x80</value></data>\n"),
     nullptr, nullptr},
    {"NameForms", Resx("<data name=\"a b.c\"><value>one</value></data><data name=\"cl&#233;\"><value>two</value></data>"
                       "<data name=\"$this.Text\"><value>three</value></data>\n"),
     nullptr, nullptr},
    {"SeveralEntries", Resx("<data name=\"a\"><value>one</value></data>\n<data name=\"b\"><value>two</value></data>\n"),
     nullptr, nullptr},
    {"EmptyValue", Resx("<data name=\"k\"><value></value></data><data name=\"j\"><value>w</value></data>\n"), nullptr,
     nullptr},
    {"SelfClosingValue", Resx("<data name=\"k\"><value/></data><data name=\"j\"><value>w</value></data>\n"), nullptr,
     nullptr},
    {"TwoValues", Resx("<data name=\"k\"><value>first</value><value>second</value></data>\n"), nullptr, nullptr},
    {"DuplicateName", Resx("<data name=\"k\"><value>first</value></data><data name=\"k\"><value>second</value></data>\n"),
     nullptr, nullptr},
    {"NoLetters", Resx("<data name=\"n\"><value>42</value></data><data name=\"w\" xml:space=\"preserve\"><value>  </value>"
                       "</data><data name=\"j\"><value>w</value></data>\n"),
     "a text without letters makes no row and is left out of the localized copy", "j=<w>\n"},
    {"TypedString", Resx("<data name=\"k\" type=\"System.String, mscorlib\"><value>typed</value></data>"
                         "<data name=\"j\"><value>w</value></data>\n"),
     "an entry with a type is no string, even of System.String", "j=<w>\nk=typed\n"},
    {"AttributesInAnyOrder", Resx("<data xml:space=\"preserve\" name=\"k\"><value>v</value></data>\n"), nullptr, nullptr},
    {"Utf16", Utf16Resx("<data name=\"k\"><value>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC</value></data>\n"), nullptr, nullptr},
    {"Latin1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + std::string(ResxHead) +
                   "<data name=\"k\"><value>Gr\xFC\xDF" "e</value></data>\n</root>\n",
     nullptr, nullptr},
    {"NoDeclaration", std::string(ResxHead) + "<data name=\"k\"><value>caf\xC3\xA9</value></data>\n</root>\n", nullptr,
     nullptr},
};

}  // namespace

class ResxSweep : public NetDbTest {};

TEST_F(ResxSweep, ReadAndBuiltAsResGenReadsThem) {
  if (!HaveProgram("resgen")) GTEST_SKIP() << "Mono's resgen is not installed (Debian mono-devel)";
  const fs::path Files = Folder / "resources";
  for (const TResxCase& Case : Cases) WriteBytes(Files / (std::string(Case.Name) + ".resx"), Case.Bytes);
  WideString Long;
  for (int I = 0; I < 300; ++I) Long += u"pitk\u00e4 <&> ";
  const TResxText Texts[] = {
      {"Plain", u"plain text"},
      {"Markup", u"<b>bold</b> & \"q\" 'a' ]]> end"},
      {"LeadingAndTrailingSpaces", u"  two before, two after  "},
      {"LineBreaks", u"lf\ncrlf\r\ncr\rend"},
      {"Tabs", u"a\tb\t"},
      {"Backslashes", u"C:\\dir\\ \\n \\"},
      {"NonAscii", u"Gr\u00fc\u00dfe \u20ac \u65e5\u672c \u0627\u0644\u0639\u0631\u0628\u064a\u0629"},
      {"SurrogatePair", u"smile \U0001F600"},
      {"FormatItems", u"{0} of {1,-8:N2} {{x}}"},
      {"EntityLookalike", u"&amp; &#233; &lt;"},
      {"Long", Long},
  };
  std::string TextEntries;
  for (const TResxText& Text : Texts) TextEntries += "<data name=\"" + std::string(Text.Name) + "\"><value>source</value></data>\n";
  WriteBytes(Files / "Texts.resx", Resx(TextEntries));

  // The project a user saved: one target on every resource file of the folder.
  {
    auto Made = NewDocument({"de_DE"});
    TNetResourceTarget* Made1 = AddTarget<TNetResourceTarget>(*Made, InFolder("resources/*.resx"));
    Made1->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource);
    Made->SaveToFile(InFolder("project.qpr"));
  }
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(InFolder("project.qpr"));
  TTarget* Target = Document->GetTarget(0);
  ASSERT_NE(Target, nullptr);
  ASSERT_EQ(Target->GetKindName(), ".NET resource file");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  for (const TResxCase& Case : Cases) TranslateAsBracketedNatives(NodeAtPath(*Target, "Strings." + std::string(Case.Name)));
  const TNode* TextNode = NodeAtPath(*Target, "Strings.Texts");
  ASSERT_NE(TextNode, nullptr);
  for (const TResxText& Text : Texts) Translate(FindRow(*TextNode, Utf8ToWide(Text.Name)), 0, Text.Text);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  const std::map<std::string, std::string> ResGenTexts =
      KeyValues(ExpectResGenReadings(*Target, Files, Cases, ".resx", ".txt", "Strings"));
  // Our own scan of the built file reads every translation back.
  auto Reread = NewDocument({});
  TNetResourceTarget* Back = AddTarget<TNetResourceTarget>(*Reread, (Files / "Texts.de-DE.resx").string());
  Back->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource);
  ScanAll(*Reread);
  for (const TResxText& Text : Texts) {
    SCOPED_TRACE(Text.Name);
    EXPECT_EQ(ResGenTexts.count(Text.Name) ? ResGenTexts.at(Text.Name) : "(no key)", ResGenForm(Text.Text));
    const TRow* Row = FindRow(*Back, Utf8ToWide(Text.Name));
    EXPECT_EQ(Row ? ResGenForm(Row->GetNative()->GetText()) : "(no row)", ResGenForm(Text.Text))
        << "our own reading of the built file";
  }
}

}  // namespace ql::dnjdtest
