/*
 * Produces the children of an "options" element for the ini and key-file rules, as tree nodes or
 * as markup written at once. Function templates hold the sequence of elements and issue it as
 * Begin, Attribute, Value and End calls to a sink. The Add functions use the node sink and prefix
 * the file name first; the Write functions use the writer sink and pass the text unchanged. Begin
 * and End calls must balance, or what follows lands in the wrong element.
 */
#include "Utils/qpr2q7p/scanner_options.h"

#include "CommonLib/QlCore/native_xml.h"

namespace ql {

namespace {

// A key starts with an ASCII letter, digit or underscore and has at least one more character; the
// group captures it without the delimiter that KeyFilePatterns appends.
constexpr char16_t kKeyPattern[] = u"^([A-Za-z_0-9].+)";

// The options are told once, element by element, to a sink: one that builds nodes, one that writes
// them straight through an element writer (byte for byte the same, with no nodes made).
class TNodeSink {
 public:
  explicit TNodeSink(TXmlNode& Options) : FNode(&Options) {}
  void Begin(const char16_t* Name) { FNode = FNode->NewChild(Name); }
  void Attribute(const char16_t* Name, WideStringView Value) { FNode->AddAttribute(Name, Value); }
  void Value(WideStringView Text) { FNode->SetValue(Text); }
  void End() { FNode = FNode->GetParent(); }

 private:
  // The element now open, not owned. After balanced calls it is the options node again.
  TXmlNode* FNode;
};

class TWriterSink {
 public:
  explicit TWriterSink(TXmlElementWriter& Writer) : FWriter(Writer) {}
  void Begin(const char16_t* Name) { FWriter.BeginElement(Name); }
  void Attribute(const char16_t* Name, WideStringView Value) { FWriter.Attribute(Name, Value); }
  void Value(WideStringView Text) { FWriter.Text(Text); }
  void End() { FWriter.EndElement(); }

 private:
  TXmlElementWriter& FWriter;
};

// "filename" (FileText as it stands) and "Rules", with the "Rule" element left open.
template <class TSink>
void BeginRule(TSink& Sink, WideStringView FileText, const char16_t* RuleName) {
  Sink.Begin(u"filename");
  Sink.Value(FileText);
  Sink.End();
  Sink.Begin(u"Rules");
  Sink.Attribute(u"CurrentRuleIndex", u"0");
  Sink.Begin(u"Rule");
  Sink.Attribute(u"Index", u"0");
  Sink.Attribute(u"Name", RuleName);
}

template <class TSink>
void EndRule(TSink& Sink) {
  // The first End closes the "Rule" that BeginRule left open, the second the "Rules" around it.
  Sink.End();
  Sink.End();
}

template <class TSink>
void PutStringItem(TSink& Sink, WideStringView Begin, WideStringView End) {
  Sink.Begin(u"Item");
  Sink.Attribute(u"Type", u"1");
  Sink.Attribute(u"IDofString", u"5");
  Sink.Attribute(u"nIDofString", u"1");
  Sink.Attribute(u"CommentOfString", u"0");
  Sink.Attribute(u"nCommentOfString", u"0");
  Sink.Attribute(u"RestrictToResource", u"");
  Sink.Attribute(u"Begin", Begin);
  Sink.Attribute(u"End", End);
  Sink.Attribute(u"UseRegExp", u"1");
  Sink.End();
}

template <class TSink>
void PutIniOptions(TSink& Sink, WideStringView FileText) {
  BeginRule(Sink, FileText, u"Ini");
  Sink.Begin(u"Item");
  Sink.Attribute(u"Type", u"0");
  Sink.Attribute(u"ResourceType", u"");
  Sink.Attribute(u"Begin", u"[");
  Sink.Attribute(u"End", u"]");
  // The brackets are plain text: as a regular expression the lone "[" would open a character class
  // that never closes.
  Sink.Attribute(u"UseRegExp", u"0");
  Sink.End();
  // Repeats kKeyPattern with "=" added, so a change to the form of keys belongs in both places. In
  // "Title=Open" the Begin pattern matches "Title=" and captures "Title".
  PutStringItem(Sink, u"^([A-Za-z_0-9].+)=", u"$");
  EndRule(Sink);
}

template <class TSink>
void PutKeyFileOptions(TSink& Sink, WideStringView FileText, const TKeyFileSyntax& Syntax) {
  BeginRule(Sink, FileText, u"Key");
  WideString Begin, End;
  KeyFilePatterns(Syntax, Begin, End);
  PutStringItem(Sink, Begin, End);
  EndRule(Sink);
}

}  // namespace

WideStringView ScannerFilePrefix(WideStringView FileName) {
  // The empty test guards the reads of FileName[0], so an empty name gets the prefix too.
  // "menu.ini" leads to ".\menu.ini", while "..\menu.ini" stays as it is.
  if (!FileName.empty() && (FileName[0] == u'.' || FileName[0] == u'\\' || FileName[0] == u'/')) return {};
  return u".\\";
}

WideString ScannerFileName(WideStringView FileName) {
  WideString Result(ScannerFilePrefix(FileName));
  return Result.append(FileName);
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
  // The opening quote joins Begin and the closing one End, which keeps both outside the text
  // between the matches. With ';' and qtDouble, Begin is ^([A-Za-z_0-9].+);" and End is "$.
  if (Syntax.Quote == qtSingle) {
    Begin.push_back(u'\'');
    End = u"'$";
  } else if (Syntax.Quote == qtDouble) {
    Begin.push_back(u'"');
    End = u"\"$";
  }
}

void AddIniOptions(TXmlNode& Options, WideStringView FileName) {
  TNodeSink Sink(Options);
  PutIniOptions(Sink, ScannerFileName(FileName));
}

void AddKeyFileOptions(TXmlNode& Options, WideStringView FileName, const TKeyFileSyntax& Syntax) {
  TNodeSink Sink(Options);
  PutKeyFileOptions(Sink, ScannerFileName(FileName), Syntax);
}

void WriteIniOptions(TXmlElementWriter& Writer, WideStringView FileText) {
  TWriterSink Sink(Writer);
  PutIniOptions(Sink, FileText);
}

void WriteKeyFileOptions(TXmlElementWriter& Writer, WideStringView FileText, const TKeyFileSyntax& Syntax) {
  TWriterSink Sink(Writer);
  PutKeyFileOptions(Sink, FileText, Syntax);
}

}  // namespace ql
