// .NET text resources (".txt", key=value lines) read and built by a user's project (a saved
// project with a .NET resource target on a folder of them: load, scan, translate, build) and
// compared with what Mono's resource generator reads from the same files, converting each to its
// own ".txt" form. Where the two readers differ by design the row names the difference, as the
// README does. resgen refuses a whole file for an escape other than \\, \n, \r, \t and \u, for a
// line without "=" and for a key twice, so those forms are not in the table.
#include <map>

#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

struct TTextFileCase {
  const char* Name;
  std::string Bytes;
  const char* Differs;  // why our reading differs from resgen's, or null
  const char* Built;    // what resgen then reads from the built file
};

const TTextFileCase TextFileCases[] = {
    {"Plain", "k=value\n", nullptr, nullptr},
    {"SpacesAroundEquals", "  k  =  value  \n", "a text keeps the white space around it", "k=<  value  >\n"},
    {"EqualsInValue", "k=a=b\n", nullptr, nullptr},
    {"SemicolonComment", "; k=v\nj=w\n", nullptr, nullptr},
    {"HashComment", "# k=v\nj=w\n", nullptr, nullptr},
    {"IndentedComment", "   ; k=v\nj=w\n", nullptr, nullptr},
    {"BlankLines", "\n  \nk=v\n\n", nullptr, nullptr},
    {"EmptyValue", "k=\nj=w\n", "an empty value makes no row and stays out of the localized copy", "j=<w>\n"},
    {"Escapes", "k=a\\nb\\tc\\rd\\\\e\n", nullptr, nullptr},
    {"UnicodeEscape", "k=caf\\u00e9 \\u20AC\n", nullptr, nullptr},
    {"Quotes", "k=say \"hi\" 'x'\n", nullptr, nullptr},
    {"CrLf", "k=v\r\nj=w\r\n", nullptr, nullptr},
    {"NoFinalLineBreak", "k=v\nj=w", nullptr, nullptr},
    {"Utf8Bom", "\xEF\xBB\xBFk=caf\xC3\xA9 \xE2\x82\xAC\n", nullptr, nullptr},
    {"Utf8WithoutBom", "k=caf\xC3\xA9\n", nullptr, nullptr},
    {"NamesWithDots", "Form.Title=v\nA_b-c=w\n", nullptr, nullptr},
    {"ManyKeys", [] {
       std::string Text;
       for (int I = 0; I < 200; ++I) Text += "key" + std::to_string(I) + "=text " + std::to_string(I) + "\n";
       return Text;
     }(),
     nullptr, nullptr},
};

}  // namespace

class RestextSweep : public NetDbTest {};

TEST_F(RestextSweep, ReadAndBuiltAsResGenReadsThem) {
  if (!HaveProgram("resgen")) GTEST_SKIP() << "Mono's resgen is not installed (Debian mono-devel)";
  const fs::path Files = Folder / "texts";
  for (const TTextFileCase& Case : TextFileCases) WriteBytes(Files / (std::string(Case.Name) + ".txt"), Case.Bytes);
  WideString Long;
  for (int I = 0; I < 300; ++I) Long += u"pitk\u00e4 = ";
  Long += u"end";
  // A translation and what resgen reads of it, where that differs by design.
  struct TText {
    const char* Name;
    WideString Text;
    const char* Differs = nullptr;
    const char16_t* ResGen = nullptr;
  };
  const TText Texts[] = {
      {"Plain", u"plain text"},
      {"LineBreaks", u"lf\ncrlf\r\ncr\rend"},
      {"Tabs", u"a\tb\t"},
      {"Backslashes", u"C:\\dir\\ \\n \\"},
      {"LeadingAndTrailingSpaces", u"  two before, two after  ", "a translation's white space at either end is written as it is",
       u"two before, two after"},
      {"SemicolonFirst", u"; not a comment"},
      {"Separators", u"a=b: c"},
      {"NonAscii", u"Gr\u00fc\u00dfe \u20ac \u65e5\u672c \u0627\u0644\u0639\u0631\u0628\u064a\u0629"},
      {"SurrogatePair", u"smile \U0001F600"},
      {"FormatItems", u"{0} of {1,-8:N2} {{x}}"},
      {"Long", Long},
  };
  std::string TextLines;
  for (const TText& Text : Texts) TextLines += std::string(Text.Name) + "=source\n";
  WriteBytes(Files / "Texts.txt", TextLines);

  // The project a user saved: one target on every text resource of the folder, kept after the build.
  {
    auto Made = NewDocument({"de_DE"});
    TNetResourceTarget* Made1 = AddTarget<TNetResourceTarget>(*Made, InFolder("texts/*.txt"));
    Made1->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource) & ~(1u << nboDeleteResx);
    Made->SaveToFile(InFolder("project.qpr"));
  }
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(InFolder("project.qpr"));
  TTarget* Target = Document->GetTarget(0);
  ASSERT_NE(Target, nullptr);
  ASSERT_EQ(Target->GetKindName(), ".NET resource file");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  for (const TTextFileCase& Case : TextFileCases)
    TranslateAsBracketedNatives(NodeAtPath(*Target, "Texts." + std::string(Case.Name)));
  const TNode* TextNode = NodeAtPath(*Target, "Texts.Texts");
  ASSERT_NE(TextNode, nullptr) << Dump(*Target);
  for (const TText& Text : Texts) Translate(FindRow(*TextNode, Utf8ToWide(Text.Name)), 0, Text.Text);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  const std::map<std::string, std::string> ResGenTexts =
      KeyValues(ExpectResGenReadings(*Target, Files, TextFileCases, ".txt", ".read.txt", "Texts"));
  // Our own scan of the built file reads every translation back.
  auto Reread = NewDocument({});
  TNetResourceTarget* Back = AddTarget<TNetResourceTarget>(*Reread, (Files / "Texts.de-DE.txt").string());
  Back->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource) & ~(1u << nboDeleteResx);
  ScanAll(*Reread);
  for (const TText& Text : Texts) {
    SCOPED_TRACE(Text.Name);
    const std::string Expected = ResGenForm(Text.ResGen ? WideString(Text.ResGen) : Text.Text);
    EXPECT_EQ(ResGenTexts.count(Text.Name) ? ResGenTexts.at(Text.Name) : "(no key)", Expected) << (Text.Differs ? Text.Differs : "");
    if (Text.Differs) {
      EXPECT_NE(ResGenForm(Text.Text), Expected) << "no longer differs: " << Text.Differs;
    }
    const TRow* Row = FindRow(*Back, Utf8ToWide(Text.Name));
    EXPECT_EQ(Row ? ResGenForm(Row->GetNative()->GetText()) : "(no row)", ResGenForm(Text.Text))
        << "our own reading of the built file";
  }
}

}  // namespace ql::dnjdtest
