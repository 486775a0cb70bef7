#include "Utils/qpr2q7p/scanner_options.h"

#include "CommonLib/QlCore/native_xml.h"

namespace ql {

namespace {

constexpr char16_t kKeyPattern[] = u"^([A-Za-z_0-9].+)";

TXmlNode* AddRule(TXmlNode& Options, WideStringView FileName, const char16_t* RuleName) {
  Options.NewChild(u"filename")->SetValue(ScannerFileName(FileName));
  TXmlNode* Rules = Options.NewChild(u"Rules");
  Rules->AddAttribute(u"CurrentRuleIndex", u"0");
  TXmlNode* Rule = Rules->NewChild(u"Rule");
  Rule->AddAttribute(u"Index", u"0");
  Rule->AddAttribute(u"Name", RuleName);
  return Rule;
}

void AddStringItem(TXmlNode& Rule, WideStringView Begin, WideStringView End) {
  TXmlNode* Item = Rule.NewChild(u"Item");
  Item->AddAttribute(u"Type", u"1");
  Item->AddAttribute(u"IDofString", u"5");
  Item->AddAttribute(u"nIDofString", u"1");
  Item->AddAttribute(u"CommentOfString", u"0");
  Item->AddAttribute(u"nCommentOfString", u"0");
  Item->AddAttribute(u"RestrictToResource", u"");
  Item->AddAttribute(u"Begin", Begin);
  Item->AddAttribute(u"End", End);
  Item->AddAttribute(u"UseRegExp", u"1");
}

}  // namespace

WideString ScannerFileName(WideStringView FileName) {
  if (!FileName.empty() && (FileName[0] == u'.' || FileName[0] == u'\\' || FileName[0] == u'/'))
    return WideString(FileName);
  return u".\\" + WideString(FileName);
}

void KeyFilePatterns(const TKeyFileSyntax& Syntax, WideString& Begin, WideString& End) {
  Begin = kKeyPattern;
  switch (Syntax.Delimiter) {
    case ' ':
    case ',':
    case ':':
    case ';':
    case '~': Begin.push_back(static_cast<WideChar>(Syntax.Delimiter)); break;
    default: Begin += u"\\t";  // the pattern's escape for TAB
  }
  End = u"$";
  if (Syntax.Quote == qtSingle) {
    Begin.push_back(u'\'');
    End = u"'$";
  } else if (Syntax.Quote == qtDouble) {
    Begin.push_back(u'"');
    End = u"\"$";
  }
}

void AddIniOptions(TXmlNode& Options, WideStringView FileName) {
  TXmlNode* Rule = AddRule(Options, FileName, u"Ini");
  TXmlNode* Section = Rule->NewChild(u"Item");
  Section->AddAttribute(u"Type", u"0");
  Section->AddAttribute(u"ResourceType", u"");
  Section->AddAttribute(u"Begin", u"[");
  Section->AddAttribute(u"End", u"]");
  Section->AddAttribute(u"UseRegExp", u"0");
  AddStringItem(*Rule, u"^([A-Za-z_0-9].+)=", u"$");
}

void AddKeyFileOptions(TXmlNode& Options, WideStringView FileName, const TKeyFileSyntax& Syntax) {
  TXmlNode* Rule = AddRule(Options, FileName, u"Key");
  WideString Begin, End;
  KeyFilePatterns(Syntax, Begin, End);
  AddStringItem(*Rule, Begin, End);
}

}  // namespace ql
