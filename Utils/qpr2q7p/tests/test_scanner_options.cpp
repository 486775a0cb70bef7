#include <gtest/gtest.h>

#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/scanner_options.h"

using namespace ql;

namespace {

// The "options" element as the readable file holds it at its depth (three levels deep).
std::string OptionsText(const std::function<void(TXmlNode&)>& Fill) {
  TNativeXml Doc(u"xml");
  Doc.LineBreak = xlbCrLf;
  TXmlNode* Options = Doc.GetRoot()->NewChild(u"targets")->NewChild(u"target")->NewChild(u"options");
  Fill(*Options);
  return WideToUtf8(Options->WriteToString());
}

}  // namespace

TEST(ScannerOptions, IniRuleSetByteForByte) {
  EXPECT_EQ(OptionsText([](TXmlNode& O) { AddIniOptions(O, u"lang.ini"); }),
            "      <options>\r\n"
            "        <filename>.\\lang.ini</filename>\r\n"
            "        <Rules CurrentRuleIndex=\"0\">\r\n"
            "          <Rule Index=\"0\" Name=\"Ini\">\r\n"
            "            <Item Type=\"0\" ResourceType=\"\" Begin=\"[\" End=\"]\" UseRegExp=\"0\"/>\r\n"
            "            <Item Type=\"1\" IDofString=\"5\" nIDofString=\"1\" CommentOfString=\"0\" "
            "nCommentOfString=\"0\" RestrictToResource=\"\" Begin=\"^([A-Za-z_0-9].+)=\" End=\"$\" UseRegExp=\"1\"/>\r\n"
            "          </Rule>\r\n"
            "        </Rules>\r\n"
            "      </options>");
}

TEST(ScannerOptions, KeyFileRuleSetEscapesItsQuotes) {
  TKeyFileSyntax Syntax;
  Syntax.Delimiter = ',';
  Syntax.Quote = qtDouble;
  EXPECT_EQ(OptionsText([&](TXmlNode& O) { AddKeyFileOptions(O, u".\\strings.key", Syntax); }),
            "      <options>\r\n"
            "        <filename>.\\strings.key</filename>\r\n"
            "        <Rules CurrentRuleIndex=\"0\">\r\n"
            "          <Rule Index=\"0\" Name=\"Key\">\r\n"
            "            <Item Type=\"1\" IDofString=\"5\" nIDofString=\"1\" CommentOfString=\"0\" "
            "nCommentOfString=\"0\" RestrictToResource=\"\" Begin=\"^([A-Za-z_0-9].+),&quot;\" End=\"&quot;$\" "
            "UseRegExp=\"1\"/>\r\n"
            "          </Rule>\r\n"
            "        </Rules>\r\n"
            "      </options>");
  Syntax.Quote = qtSingle;
  EXPECT_NE(OptionsText([&](TXmlNode& O) { AddKeyFileOptions(O, u"k", Syntax); })
                .find("Begin=\"^([A-Za-z_0-9].+),&apos;\" End=\"&apos;$\""),
            std::string::npos);
}

TEST(ScannerOptions, KeyFilePatterns) {
  struct Row { const char* Name; char Delimiter; TQlQuoteType Quote; const char16_t* Begin; const char16_t* End; };
  const Row Rows[] = {
      {"space", ' ', qtNone, u"^([A-Za-z_0-9].+) ", u"$"},
      {"comma", ',', qtNone, u"^([A-Za-z_0-9].+),", u"$"},
      {"colon", ':', qtNone, u"^([A-Za-z_0-9].+):", u"$"},
      {"semicolon", ';', qtNone, u"^([A-Za-z_0-9].+);", u"$"},
      {"tilde", '~', qtNone, u"^([A-Za-z_0-9].+)~", u"$"},
      {"tab_is_escaped", '\t', qtNone, u"^([A-Za-z_0-9].+)\\t", u"$"},
      {"equals_gives_tab", '=', qtNone, u"^([A-Za-z_0-9].+)\\t", u"$"},
      {"comma_double", ',', qtDouble, u"^([A-Za-z_0-9].+),\"", u"\"$"},
      {"tab_single", '\t', qtSingle, u"^([A-Za-z_0-9].+)\\t'", u"'$"},
  };
  for (const Row& R : Rows) {
    WideString Begin, End;
    KeyFilePatterns({R.Delimiter, R.Quote}, Begin, End);
    EXPECT_EQ(WideToUtf8(Begin), WideToUtf8(R.Begin)) << R.Name;
    EXPECT_EQ(WideToUtf8(End), WideToUtf8(R.End)) << R.Name;
  }
  EXPECT_EQ(TKeyFileSyntax().Delimiter, '\t');
}

TEST(ScannerOptions, FileNames) {
  struct Row { const char16_t* Name; const char16_t* Written; };
  const Row Rows[] = {
      {u"lang.ini", u".\\lang.ini"},
      {u"..\\lang.ini", u"..\\lang.ini"},
      {u"\\data\\lang.ini", u"\\data\\lang.ini"},
      {u"/home/p/lang.ini", u"/home/p/lang.ini"},
      {u".\\strings.key", u".\\strings.key"},
      {u"strings.key", u".\\strings.key"},
      {u"", u".\\"},
  };
  for (const Row& R : Rows) EXPECT_EQ(ScannerFileName(R.Name), R.Written) << WideToUtf8(R.Name);
}
