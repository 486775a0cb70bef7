// Form streams over the format's whole space, both ways against Free Pascal's class library:
// its ObjectTextToBinary makes each generated text form into a stream; the program scans it,
// builds it untranslated and translated; ObjectBinaryToText turns the built stream back into
// text, which must be the text form with the translations put in. Values no text form can hold
// are written here byte by byte and read back by Free Pascal where its reader knows them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "core/code_pages.h"
#include "core/streams.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "forms/rad_component.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"
#include "delphi_form_fixture.h"

namespace ql::vclvbtest::formsweep {
namespace {

// One text of a generated form: how the text form spells it decides the value type Free Pascal
// writes. Ansi: the bytes of code page 1252 in quotes (tag 6, or 12 beyond 255 bytes); wide: every
// character beyond ASCII as its UTF-16 unit (tag 18).
struct TText {
  bool Wide;
  // Both are held unquoted, and Render puts in one or the other. A text that makes no row, such as
  // an empty caption, has the same Translation as Native, since no row exists through which the
  // build could change it.
  WideString Native, Translation;
};

// A row the scan must make: its path below the form (components, collection items, the link) and
// its native text; a translation when the case translates it.
struct TRowCase {
  // An empty Translation means the row stays untranslated: TranslateRows passes over it and
  // ExpectedRows keeps the native text in both directions.
  WideString Path, Native, Translation = {};
};

// One generated form with what the scan must find in it. Rows has to be complete, because the
// tests compare the whole list of rows: a row that is never translated, such as Button1.Left, is
// listed too. A translation stands twice, in Texts for the expected stream and in Rows for the
// node, and the two must agree.
struct TSweepCase {
  const char* Name;
  std::string Template;  // the text form; "%N" stands for Texts[N]
  std::vector<TText> Texts;
  std::vector<TRowCase> Rows;
};

// Writes a text as a Pascal literal, switching between quoted runs and #N codes. Open tells
// whether a quote is pending, so neighbouring characters share one pair of quotes. The wide text
// of the first case becomes 'Stra'#223'e '#1052.
std::string Quoted(const TText& Text, bool Translated) {
  const WideString& Value = Translated ? Text.Translation : Text.Native;
  std::string Result;
  bool Open = false;
  const auto Plain = [&](char C) {
    if (!Open) Result += '\'';
    Open = true;
    Result += C;
    // An apostrophe inside quotes is doubled, or it would end the literal: it's becomes 'it''s'.
    if (C == '\'') Result += '\'';
  };
  // A code stands outside the quotes, so a running quote is closed first; the next plain character
  // opens a new one.
  const auto Code = [&](unsigned Unit) {
    if (Open) Result += '\'';
    Open = false;
    Result += '#' + std::to_string(Unit);
  };
  if (Text.Wide) {
    // The loop goes over UTF-16 units, not characters, so one beyond the basic plane gives two
    // codes: U+1F600 becomes #55357#56832.
    for (char16_t C : Value)
      if (C >= 32 && C < 127) Plain(static_cast<char>(C));
      else Code(C);
  } else {
    for (char C : WideToAnsi(Value, 1252)) {
      // Through uint8_t, because char may be signed: a byte such as 0xE4 would then be negative,
      // pass the test below 32 and be written as a code instead of staying raw in the quotes.
      const auto Byte = static_cast<uint8_t>(C);
      if (Byte < 32 || Byte == 127) Code(Byte);
      else Plain(C);
    }
  }
  // With no characters neither lambda ran, so the empty literal has to be written out; otherwise
  // the property would have no value.
  if (Result.empty()) return "''";
  if (Open) Result += '\'';
  return Result;
}

// Copies the template and replaces each placeholder with its quoted text. Every percent sign is
// taken as a placeholder, so a template cannot hold one of its own; without digits after it
// std::stoul throws, and at() throws for a number beyond Texts.
std::string Render(const TSweepCase& Case, bool Translated) {
  std::string Result;
  for (size_t At = 0; At < Case.Template.size();) {
    if (Case.Template[At] != '%') {
      Result += Case.Template[At++];
      continue;
    }
    // The digits are read as far as they go, so %1 directly followed by another digit would be
    // taken as a larger number. In the templates a line end or a closing bracket follows.
    size_t End = At + 1;
    while (End < Case.Template.size() && std::isdigit(static_cast<unsigned char>(Case.Template[End]))) ++End;
    Result += Quoted(Case.Texts.at(std::stoul(Case.Template.substr(At + 1, End - At - 1))), Translated);
    At = End;
  }
  return Result;
}

// Fixture of the sweep: it adds Free Pascal's converter to what the form tests share. Convert
// starts it as a separate process and passes the data through two files in Folder.
class VclFormSweep : public DelphiFormTest {
 public:
  void SetUp() override {
    DelphiFormTest::SetUp();
    Converter = BuildFormConverter(Folder);
  }

  // formconv's "bin" (text to stream) or "txt" (stream to text); false when it failed.
  bool Convert(const char* Way, const std::string& Input, std::string& Output) {
    // The two file names are the same in every call, so the output of an earlier call is removed
    // before the converter runs; otherwise it could be taken for the result of this one.
    const fs::path In = Folder / "convert.in", Out = Folder / "convert.out";
    WriteBytes(In, Input);
    fs::remove(Out);
    const std::string Command =
        "'" + Converter + "' " + Way + " '" + In.string() + "' '" + Out.string() + "' >/dev/null 2>&1";
    // On a failure Output keeps what it held before, so callers must look at the result first, as
    // the tests do with ASSERT_TRUE.
    if (std::system(Command.c_str()) != 0) return false;
    Output = ReadBytes(Out);
    return true;
  }

  // Empty when there is no converter to run. The tests check this themselves before their first
  // Convert: two skip at once, the byte-by-byte one leaves out only the reading back.
  std::string Converter;
};

// The components of a form, depth first: indent, prefix, name and class, as a text form lists them.
std::vector<std::string> ModelComponents(const TRadComponent& Component, int Depth = 0) {
  // Indexed by GetPrefix, so its values must keep the order object 0, inherited 1, inline 2.
  static const char* const Prefixes[] = {"object", "inherited", "inline"};
  std::vector<std::string> Result = {std::string(2 * Depth, ' ') + Prefixes[Component.GetPrefix()] + " " +
                                     WideToUtf8(Component.GetNameField()) + ": " + Component.GetTypeName()};
  // Children that are not components are left out here. The order of the others is kept, since the
  // list is compared line by line with the one from the text form.
  for (int I = 0; I < Component.GetChildCount(); ++I)
    if (const auto* Child = dynamic_cast<const TRadComponent*>(Component.GetChild(I))) {
      const auto Below = ModelComponents(*Child, Depth + 1);
      Result.insert(Result.end(), Below.begin(), Below.end());
    }
  return Result;
}
// The counterpart of ModelComponents, read from the text form. Only lines of the shape "prefix
// name: class" match, so properties, collection items and end lines drop out. A child position is
// matched but not kept: "  inherited Button2: TButton [0]" gives "  inherited Button2: TButton".
std::vector<std::string> TextComponents(const std::string& Text) {
  static const std::regex Line(R"(^( *)(object|inherited|inline) (\w+): (\w+)( ?\[\d+\])?\r?$)");
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string L; std::getline(In, L);) {
    std::smatch M;
    if (std::regex_match(L, M, Line)) Result.push_back(M[1].str() + M[2].str() + " " + M[3].str() + ": " + M[4].str());
  }
  return Result;
}

// A row's path below the form: its context without the target's, the node's and the form's
// (every generated form is a TForm1).
WideString PathOf(const TLink& Link) {
  // The marker ".TForm1." is 8 characters long, so the cut falls right behind it: a context ending
  // in ".TForm1.Label1.Caption" gives "Label1.Caption". Without the marker the whole context is
  // returned, and the comparison then shows it.
  const WideString Path = Link.GetContextPath();
  const size_t Form = Path.find(u".TForm1.");
  return Form == WideString::npos ? Path : Path.substr(Form + 8);
}
// Every row of a node: "path = native", sorted.
std::vector<std::string> RowTexts(const TNode& Node) {
  // Rows without a link or a native field are passed over. Sorting makes the comparison
  // independent of the order of the rows, while a missing, extra or doubled row still shows.
  std::vector<std::string> Result;
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (const TLink* Link = Node.GetRow(I)->GetLink(); Link && Link->GetNativeField())
      Result.push_back(WideToUtf8(PathOf(*Link) + u" = " + Link->GetNativeField()->GetText()));
  std::sort(Result.begin(), Result.end());
  return Result;
}
// Finds a row by the same path that RowTexts prints. The first match wins, and null means there is
// none, so callers have to check.
TRow* RowAt(const TNode& Node, const WideString& Path) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (const TLink* Link = Node.GetRow(I)->GetLink(); Link && PathOf(*Link) == Path) return Node.GetRow(I);
  return nullptr;
}

// Every byte of code page 1252 (0 to 254, and 0 to 255 in a long string), as the page reads them.
WideString CodePageText(int Count) {
  // Count is also the length: 255 bytes are the most a short string can hold, and 256 force the
  // long form. So both string types meet the zero byte, the quote and the control characters.
  std::string Bytes;
  for (int I = 0; I < Count; ++I) Bytes += static_cast<char>(I);
  return AnsiToWide(Bytes, 1252);
}

// Components nested Depth deep, each a panel holding the next, the innermost with a caption.
std::string Nested(int Depth) {
  // Open grows at its end and Close at its front, so the innermost panel's end comes first. At
  // depth 40 the last panel is indented by 80 spaces and its caption by 82.
  std::string Open, Close;
  for (int I = 1; I <= Depth; ++I) {
    const std::string Indent(2 * I, ' ');
    Open += Indent + "object Panel" + std::to_string(I) + ": TPanel\n";
    Close = Indent + "end\n" + Close;
  }
  return "object Form1: TForm1\n" + Open + std::string(2 * Depth + 2, ' ') + "Caption = %0\n" + Close + "end\n";
}

// Ends with a dot, so that the caller can append the property: depth 2 gives "Panel1.Panel2." and
// then "Panel1.Panel2.Caption".
WideString NestedPath(int Depth) {
  WideString Path;
  for (int I = 1; I <= Depth; ++I) Path += u"Panel" + Utf8ToWide(std::to_string(I)) + u".";
  return Path;
}

// The order matters: GeneratedFormsInsideABinary picks cases by index, so a new case belongs at
// the end, or the indexes there must follow.
std::vector<TSweepCase> SweepCases() {
  // The translation of Page adds one character to its 255, so that case also checks a short string
  // that has to become a long one in the build.
  const WideString Page = CodePageText(255), LongPage = CodePageText(256);
  const WideString Long255(255, u'a'), Long256(256, u'b');
  // Some rows follow rules that are easy to miss. An empty list item makes no row but keeps its
  // index, so List1 has rows 0 and 2. A memo's lines make one row, joined by CR LF. In nested
  // lists only the values count, not the brackets: 1 is item 0, %0 item 1, 2 item 2 and %1 item 3.
  return {
      {"short Ansi and wide strings",
       "object Form1: TForm1\n  Caption = %0\n  object Label1: TLabel\n    Caption = %1\n  end\nend\n",
       {{false, u"Hello", u"Hallo"}, {true, u"Stra\u00dfe \u041c", u"Weg \u041c"}},
       {{u"Caption", u"Hello", u"Hallo"}, {u"Label1.Caption", u"Stra\u00dfe \u041c", u"Weg \u041c"}}},
      {"every byte of the code page",
       "object Form1: TForm1\n  Caption = %0\n  Hint = %1\nend\n",
       {{false, Page, Page + u"\u00fc"}, {false, LongPage, u"\u00e4" + LongPage}},
       {{u"Caption", Page, Page + u"\u00fc"}, {u"Hint", LongPage, u"\u00e4" + LongPage}}},
      {"lengths 0, 255 and 256",
       "object Form1: TForm1\n  object Label1: TLabel\n    Caption = %0\n    Hint = %1\n  end\n"
       "  object Label2: TLabel\n    Caption = %2\n    Hint = %3\n  end\nend\n",
       {{false, u"", u""}, {false, Long255, Long255 + u"c"}, {false, Long256, u"d"}, {true, u"\u0416" + Long255, u"\u0416"}},
       {{u"Label1.Hint", Long255, Long255 + u"c"}, {u"Label2.Caption", Long256, u"d"},
        {u"Label2.Hint", u"\u0416" + Long255, u"\u0416"}}},
      {"characters outside the code page",
       "object Form1: TForm1\n  object Edit1: TEdit\n    Text = %0\n    Hint = %1\n  end\n"
       "  object Label1: TLabel\n    Caption = %2\n  end\nend\n",
       {{true, u"\u4e2d\u6587 \U0001F600 \uFFFD", u"\U0001F601 \u4e2d"}, {true, u"\u00e4\u00f6\u00fc", u"\u0101"},
        {true, u"\U00010348\U0001F600", u"x\U00010348"}},
       {{u"Edit1.Text", u"\u4e2d\u6587 \U0001F600 \uFFFD", u"\U0001F601 \u4e2d"}, {u"Edit1.Hint", u"\u00e4\u00f6\u00fc", u"\u0101"},
        {u"Label1.Caption", u"\U00010348\U0001F600", u"x\U00010348"}}},
      {"string lists and memo lines",
       "object Form1: TForm1\n  object List1: TListBox\n    Items.Strings = (\n      %0\n      %1\n      %2)\n  end\n"
       "  object Memo1: TMemo\n    Lines.Strings = (\n      %3\n      %4)\n  end\n"
       "  object Memo2: TMemo\n    Lines.Strings = ()\n  end\n"
       "  object Memo3: TMemo\n    Lines.Strings = (\n      %5\n      %6)\n  end\nend\n",
       {{false, u"One", u"Eins"}, {false, u"", u""}, {true, u"\u0422\u0440\u0438", u"Drei \u0416"},
        {false, u"First", u"Erste"}, {false, u"Second", u"Zweite"}, {true, u"\u0410", u"\u0411"}, {true, u"\u0412", u"\u0413"}},
       {{u"List1.Items.Strings[0]", u"One", u"Eins"}, {u"List1.Items.Strings[2]", u"\u0422\u0440\u0438", u"Drei \u0416"},
        {u"Memo1.Text", u"First\r\nSecond", u"Erste\r\nZweite"},
        {u"Memo3.Text", u"\u0410\r\n\u0412", u"\u0411\r\n\u0413"}}},
      {"integers of every width, floats, identifiers, Booleans, nil, sets and binary data",
       "object Form1: TForm1\n  object Button1: TButton\n    Left = -128\n    Top = 127\n    Width = -32768\n"
       "    Height = 32767\n    Tag = -2147483648\n    HelpContext = 2147483647\n    Big = 2147483648\n"
       "    Small = -2147483649\n    Huge = 9223372036854775807\n    Ratio = 1.5\n    Tiny = -3.25E-4000\n"
       "    Zero = 0\n    Align = alClient\n    Visible = False\n    Enabled = True\n    PopupMenu = nil\n"
       "    Anchors = [akLeft, akTop]\n    BorderIcons = []\n    Data = {0102FF}\n    Empty = {}\n"
       "    Caption = %0\n  end\nend\n",
       {{false, u"OK", u"Gut"}},
       {{u"Button1.Caption", u"OK", u"Gut"}, {u"Button1.Height", u"32767"}, {u"Button1.Left", u"-128"},
        {u"Button1.Top", u"127"}, {u"Button1.Width", u"-32768"}}},
      {"lists nested and empty",
       "object Form1: TForm1\n  object Thing1: TThing\n    Values = (\n      1\n      %0\n      (\n        2\n"
       "        (\n          %1\n          ())\n        ())\n      ())\n    Empty = ()\n  end\nend\n",
       {{false, u"a", u"b"}, {true, u"\u0416", u"\u0417"}},
       // One count over the items of the nested lists too.
       {{u"Thing1.Values[1]", u"a", u"b"}, {u"Thing1.Values[3]", u"\u0416", u"\u0417"}}},
      {"collections with and without items, nested",
       "object Form1: TForm1\n  object Status1: TStatusBar\n    Panels = <\n      item\n        Text = %0\n"
       "        Width = 50\n      end\n      item\n        Width = 60\n      end>\n  end\n"
       "  object View1: TListView\n    Columns = <\n      item\n        Caption = %1\n      end\n      item\n"
       "        Caption = %2\n        Width = 200\n      end>\n    Groups = <>\n  end\n"
       "  object Thing1: TThing\n    Outer = <\n      item\n        Inner = <\n          item\n"
       "            Caption = %3\n          end\n          item\n          end>\n        Name = %4\n      end>\n"
       "  end\nend\n",
       {{false, u"Ready", u"Bereit"}, {false, u"Name", u"Nom"}, {true, u"\u0418\u043c\u044f", u"Imja"},
        {false, u"deep", u"tief"}, {false, u"outer", u"aussen"}},
       {{u"Status1.Panels[0].Text", u"Ready", u"Bereit"}, {u"Status1.Panels[0].Width", u"50"},
        {u"Status1.Panels[1].Width", u"60"}, {u"View1.Columns[0].Caption", u"Name", u"Nom"},
        {u"View1.Columns[1].Caption", u"\u0418\u043c\u044f", u"Imja"}, {u"View1.Columns[1].Width", u"200"},
        {u"Thing1.Outer[0].Inner[0].Caption", u"deep", u"tief"}, {u"Thing1.Outer[0].Name", u"outer", u"aussen"}}},
      {"component flags and child positions",
       "inherited Form1: TForm1\n  Caption = %0\n  inherited Button1: TButton\n    Caption = %1\n  end\n"
       "  inherited Button2: TButton [0]\n    Caption = %2\n  end\n  inline Frame1: TFrame1 [200]\n"
       "    inherited Label1: TLabel [40000]\n      Caption = %3\n    end\n  end\n"
       "  object Button3: TButton [2]\n  end\n  inline Frame2: TFrame2\n  end\nend\n",
       {{false, u"Derived", u"Abgeleitet"}, {false, u"Close", u"Schliessen"}, {false, u"Help", u"Hilfe"},
        {false, u"Street", u"Strasse"}},
       {{u"Caption", u"Derived", u"Abgeleitet"}, {u"Button1.Caption", u"Close", u"Schliessen"},
        {u"Button2.Caption", u"Help", u"Hilfe"}, {u"Frame1.Label1.Caption", u"Street", u"Strasse"}}},
      {"components nested 40 deep", Nested(40), {{false, u"Inside", u"Innen"}}, {{NestedPath(40) + u"Caption", u"Inside", u"Innen"}}},
      {"unknown classes and dotted names",
       "object Form1: TForm1\n  Font.Name = %0\n  Font.Style = [fsBold]\n  Constraints.MinWidth = 10\n"
       "  object Fancy1: TFancyButton\n    Caption = %1\n    Font.Name = %2\n  end\n"
       "  object Widget1: TWidgetThing\n    Caption = %3\n    Items.Strings = (\n      %4)\n    Sub.Deeper.Name = %5\n  end\nend\n",
       {{false, u"Tahoma", u"Arial"}, {false, u"Press", u"Druecken"}, {true, u"\uFF2D\uFF33 \u660E\u671D", u"\uFF2D\uFF33 \u30B4"},
        {false, u"Widget", u"Ding"}, {false, u"Item", u"Eintrag"}, {false, u"deep", u"tief"}},
       {{u"Font.Name", u"Tahoma", u"Arial"}, {u"Font.Style", u"[fsBold]"}, {u"Fancy1.Caption", u"Press", u"Druecken"},
        {u"Fancy1.Font.Name", u"\uFF2D\uFF33 \u660E\u671D", u"\uFF2D\uFF33 \u30B4"},
        {u"Widget1.Caption", u"Widget", u"Ding"}, {u"Widget1.Items.Strings[0]", u"Item", u"Eintrag"},
        {u"Widget1.Sub.Deeper.Name", u"deep", u"tief"}}},
  };
}

// Marks the translations of a case's rows in the node's rows.
void TranslateRows(const TNode& Node, const std::vector<TRowCase>& Rows) {
  // Needs a scanned node, as the rows come from the scan. The translations stay in the node, so a
  // later build of the same node puts them in.
  for (const TRowCase& Row : Rows) {
    if (Row.Translation.empty()) continue;
    TRow* At = RowAt(Node, Row.Path);
    // In a helper this ends only TranslateRows, not the test: the remaining rows stay untranslated
    // and the calling test goes on with the failure recorded.
    ASSERT_NE(At, nullptr) << WideToUtf8(Row.Path);
    TTranslation* Translation = At->GetTranslation(0);
    // A row fresh from the scan may have no value for the language yet, so it is created before
    // the text is set.
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(Row.Translation);
    Translation->SetStatus(tsTranslated);
  }
}
// Gives the same "path = text" lines in the same sorted order as RowTexts, so the two lists can be
// compared directly. With Translated set, a row without a translation still shows its native, as
// in "Button1.Left = -128".
std::vector<std::string> ExpectedRows(const std::vector<TRowCase>& Rows, bool Translated) {
  std::vector<std::string> Result;
  for (const TRowCase& Row : Rows)
    Result.push_back(WideToUtf8(Row.Path + u" = " + (Translated && !Row.Translation.empty() ? Row.Translation : Row.Native)));
  std::sort(Result.begin(), Result.end());
  return Result;
}

TEST_F(VclFormSweep, TextFormsBothWaysThroughFreePascal) {
  if (Converter.empty()) GTEST_SKIP() << "fp-compiler is not installed: the sweep needs Free Pascal's converter";
  for (const TSweepCase& Case : SweepCases()) {
    SCOPED_TRACE(Case.Name);
    const std::string Text = Render(Case, false);
    // Free Pascal's stream is the input for the scan and for both builds, and also the reference
    // for the untranslated one.
    std::string Original;
    ASSERT_TRUE(Convert("bin", Text, Original)) << "Free Pascal refused the text form:\n" << Text;
    TVclFormNode* Node = NewNode(Utf8ToWide(Case.Name));
    // With false the call only scans, filling the node's form and rows; with true it returns the
    // built stream.
    ProcessStream(*Node, Original, false);
    EXPECT_EQ(ModelComponents(Node->GetForm()), TextComponents(Text));
    EXPECT_EQ(RowTexts(*Node), ExpectedRows(Case.Rows, false));
    // This build must come before TranslateRows: afterwards the node holds translations and its
    // stream may no longer equal the original.
    EXPECT_EQ(ProcessStream(*Node, Original, true), Original) << "untranslated: byte for byte";

    // Translated, Free Pascal reads the built stream as the text form with the translations in.
    TranslateRows(*Node, Case.Rows);
    const std::string Built = ProcessStream(*Node, Original, true);
    std::string ExpectedStream, ExpectedText, BuiltText;
    // The expected text also goes through a stream and back instead of being compared as rendered.
    // Both sides are then spelled by the same writer, so layout and quoting differ only where the
    // streams do.
    ASSERT_TRUE(Convert("bin", Render(Case, true), ExpectedStream));
    ASSERT_TRUE(Convert("txt", ExpectedStream, ExpectedText));
    ASSERT_TRUE(Convert("txt", Built, BuiltText)) << "Free Pascal cannot read the built stream";
    EXPECT_EQ(BuiltText, ExpectedText);
    // And the program reads the translations back as the natives.
    TVclFormNode* Again = NewNode(Utf8ToWide(Case.Name) + u" again");
    // A new node is used, so the rows can come only from the built stream and not from the
    // translations kept in the first node.
    ProcessStream(*Again, Built, false);
    EXPECT_EQ(RowTexts(*Again), ExpectedRows(Case.Rows, true));
  }
}

// A short string as the stream holds it, and little-endian integers.
std::string Short(std::string_view Text) { return std::string(1, static_cast<char>(Text.size())) + std::string(Text); }
template <typename T>
std::string Le(T Value) {
  // Copies the bytes as the machine holds them, so the result is little-endian on a little-endian
  // host. The type sets the width: Le<int16_t>(300) gives 2C 01, while a plain 300 would give four
  // bytes.
  std::string Bytes(sizeof(T), '\0');
  std::memcpy(Bytes.data(), &Value, sizeof(T));
  return Bytes;
}
// The length counts bytes, not characters: the six characters of "café €" are written with length
// 9.
std::string Utf8Value(std::string_view Text) { return "\x14" + Le(static_cast<uint32_t>(Text.size())) + std::string(Text); }
// A form "TForm1 Form1" with these root properties and children.
std::string Crafted(const std::string& Properties, const std::string& Children = {}) {
  // The first zero byte ends the properties, the second the list of children. They are made with
  // std::string(1, '\0') because a literal "\0" appended as a C string would add nothing.
  return "TPF0" + Short("TForm1") + Short("Form1") + Properties + std::string(1, '\0') + Children + std::string(1, '\0');
}
std::string Child(const std::string& Prefix, const char* Class, const char* Name, const std::string& Properties) {
  // The two zero bytes end the child's properties and its empty list of children, so a child made
  // here cannot hold components. An empty Prefix writes no flag byte at all.
  return Prefix + Short(Class) + Short(Name) + Properties + std::string(2, '\0');
}

// What no text form can say, written here byte by byte: the value types Free Pascal's text
// converter never writes, collection items with their order, unnamed components and prefixes
// that combine flags. Free Pascal reads the built stream back where its reader knows the value.
TEST_F(VclFormSweep, ValuesNoTextFormHolds) {
  // The length 10 is given because the bytes begin with zeros, at which a C string would end. The
  // exponent word is 0x3FFD, 16381, less the bias 16383 is -2; with a mantissa of 1.0 that makes
  // 0.25.
  const std::string Extended = "\x05" + std::string("\x00\x00\x00\x00\x00\x00\x00\x80\xfd\x3f", 10);  // 0.25
  const std::string Caption = Short("Caption");
  // The expected builds fall back in steps: an empty Translated means the untranslated build, and
  // an empty Untranslated means the stream itself. A case whose bytes must not change therefore
  // gives only Stream.
  struct TCrafted {
    const char* Name;
    std::string Stream;
    std::vector<TRowCase> Rows;
    std::string Untranslated;  // the untranslated build; empty: the stream itself
    std::string Translated;    // the build with the rows' translations; empty: as untranslated
    const char* PeerLine;      // a line Free Pascal's text of the translated build holds; null: its reader refuses the stream
  };
  // In the wide case the translation takes 6 bytes as UTF-8 but 4 as UTF-16, so tag 0x12 is
  // expected, with a length of 2 units; "Straße ж" takes 10 against 16 and stays UTF-8. Collection
  // items with the orders 5, 300 and 70000 still get the row indexes 0, 1 and 2. In a prefix byte,
  // bit 1 is inherited, 2 a child position that follows as an integer, and 4 inline: 0xF7 has all
  // three.
  const TCrafted Cases[] = {
      {"null, currency, date", Crafted(Short("A") + std::string(1, '\0') + Short("Money") + "\x10" + Le<int64_t>(12345678) +
                                       Short("When") + "\x11" + Le(36526.5)),
       {}, {}, {}, nullptr},
      {"single widened to extended", Crafted(Short("Ratio") + "\x0f" + Le(0.25f)), {}, Crafted(Short("Ratio") + Extended), {}, nullptr},
      {"UTF-8 strings", Crafted(Caption + Utf8Value("caf\xc3\xa9 \xe2\x82\xac")),
       {{u"Caption", u"caf\u00e9 \u20ac", u"Stra\u00dfe \u0436"}}, {},
       Crafted(Caption + Utf8Value("Stra\xc3\x9f" "e \xd0\xb6")), "  Caption = 'Stra'#223'e '#1078"},
      {"UTF-8 met: a text UTF-8 makes longer is wide", Crafted(Caption + Utf8Value("a")), {{u"Caption", u"a", u"\u4e2d\u6587"}}, {},
       Crafted(Caption + "\x12" + Le<uint32_t>(2) + std::string("\x2d\x4e\x87\x65", 4)), "  Caption = #20013#25991"},
      {"collection items with their order in every integer width",
       Crafted({}, Child({}, "TStatusBar", "Status1",
                         Short("Panels") + "\x0e" + "\x02\x05\x01" + Short("Text") + "\x06" + Short("a") + std::string(1, '\0') +
                             "\x03" + Le<int16_t>(300) + "\x01" + Short("Text") + "\x06" + Short("b") + std::string(1, '\0') +
                             "\x04" + Le<int32_t>(70000) + "\x01" + Short("Width") + "\x02\x32" + std::string(1, '\0') +
                             std::string(1, '\0'))),
       {{u"Status1.Panels[0].Text", u"a", u"x"}, {u"Status1.Panels[1].Text", u"b"}, {u"Status1.Panels[2].Width", u"50"}},
       {},
       Crafted({}, Child({}, "TStatusBar", "Status1",
                         Short("Panels") + "\x0e" + "\x02\x05\x01" + Short("Text") + "\x06" + Short("x") + std::string(1, '\0') +
                             "\x03" + Le<int16_t>(300) + "\x01" + Short("Text") + "\x06" + Short("b") + std::string(1, '\0') +
                             "\x04" + Le<int32_t>(70000) + "\x01" + Short("Width") + "\x02\x32" + std::string(1, '\0') +
                             std::string(1, '\0'))),
       nullptr},
      {"unnamed components keep their empty name",
       Crafted({}, Child({}, "TPanel", "", Caption + "\x06" + Short("one")) + Child({}, "TPanel", "", Caption + "\x06" + Short("two"))),
       {{u"#TPanel1.Caption", u"one", u"eins"}, {u"#TPanel2.Caption", u"two"}}, {},
       Crafted({}, Child({}, "TPanel", "", Caption + "\x06" + Short("eins")) + Child({}, "TPanel", "", Caption + "\x06" + Short("two"))),
       "    Caption = 'eins'"},
      {"prefixes with combined flags and without flags",
       Crafted({}, Child("\xf5", "TFrame1", "Frame1", Caption + "\x06" + Short("five")) +
                       Child("\xf7\x03" + Le<int16_t>(300), "TFrame2", "Frame2", Caption + "\x06" + Short("seven")) +
                       Child("\xf6\x04" + Le<int32_t>(70000), "TFrame3", "Frame3", {}) + Child("\xf0", "TLabel", "Label1", {})),
       {{u"Frame1.Caption", u"five", u"fuenf"}, {u"Frame2.Caption", u"seven", u"sieben"}}, {},
       Crafted({}, Child("\xf5", "TFrame1", "Frame1", Caption + "\x06" + Short("fuenf")) +
                       Child("\xf7\x03" + Le<int16_t>(300), "TFrame2", "Frame2", Caption + "\x06" + Short("sieben")) +
                       Child("\xf6\x04" + Le<int32_t>(70000), "TFrame3", "Frame3", {}) + Child("\xf0", "TLabel", "Label1", {})),
       "  inherited Frame2: TFrame2[300]"},
  };
  for (const TCrafted& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TVclFormNode* Node = NewNode(Utf8ToWide(Case.Name));
    ProcessStream(*Node, Case.Stream, false);
    EXPECT_EQ(RowTexts(*Node), ExpectedRows(Case.Rows, false));
    const std::string Untranslated = Case.Untranslated.empty() ? Case.Stream : Case.Untranslated;
    // Done before the rows are translated, so it shows what the build alone changes, such as the
    // single that becomes an extended.
    EXPECT_EQ(ProcessStream(*Node, Case.Stream, true), Untranslated);
    TranslateRows(*Node, Case.Rows);
    const std::string Built = ProcessStream(*Node, Case.Stream, true);
    EXPECT_EQ(Built, Case.Translated.empty() ? Untranslated : Case.Translated);
    // The byte comparisons above need no converter, so they run on every machine; only the reading
    // back is left out.
    if (!Case.PeerLine || Converter.empty()) continue;
    std::string Text;
    ASSERT_TRUE(Convert("txt", Built, Text)) << "Free Pascal cannot read the built stream";
    // The added line end keeps a longer line that merely begins with PeerLine from matching.
    EXPECT_NE(Text.find(std::string(Case.PeerLine) + "\n"), std::string::npos) << Text;
  }
  // The skip comes last, so the checks above have already run and a failure among them still
  // counts.
  if (Converter.empty()) GTEST_SKIP() << "fp-compiler is not installed: Free Pascal did not read the built streams";
}

// Some of the generated forms as RCDATA of a binary that windres and ld make: the Delphi binary
// target finds them, makes the same rows, and its localized copy holds the translations.
TEST_F(VclFormSweep, GeneratedFormsInsideABinary) {
  if (Converter.empty()) GTEST_SKIP() << "fp-compiler is not installed: the forms come from Free Pascal's converter";
  const std::string P = "x86_64-w64-mingw32-";
  if (std::system(("command -v " + P + "windres >/dev/null 2>&1 && command -v " + P + "ld >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "binutils-mingw-w64 is not installed: the binary needs windres and ld";
  const std::vector<TSweepCase> All = SweepCases();
  // Pointers into All, which therefore must stay alive and unchanged until the end of the test.
  // The resource names count within Chosen: All[7], the collections, is FORM3.
  const std::vector<const TSweepCase*> Chosen = {&All[0], &All[1], &All[4], &All[7], &All[8]};
  std::string Script;
  for (size_t I = 0; I < Chosen.size(); ++I) {
    std::string Stream;
    ASSERT_TRUE(Convert("bin", Render(*Chosen[I], false), Stream)) << Chosen[I]->Name;
    WriteBytes(Folder / ("form" + std::to_string(I) + ".bin"), Stream);
    Script += "FORM" + std::to_string(I) + " RCDATA \"" + (Folder / ("form" + std::to_string(I) + ".bin")).string() + "\"\n";
  }
  WriteBytes(Folder / "app.rc", Script);
  // A program needs some code to link, so this one has a single routine that returns at once; ld
  // takes it as the entry point. The test only reads the file and never runs it.
  WriteBytes(Folder / "start.s", ".globl start\nstart:\n  ret\n");
  // windres without a preprocessor: the script has no directives.
  WriteBytes(Folder / "pp.sh", "#!/bin/sh\nfor A; do L=\"$A\"; done\ncat \"$L\"\n");
  // windres starts this script as a program, so it must be executable. Its loop leaves the last
  // argument in L, which is the resource script behind the options, and cat prints that file
  // unchanged.
  fs::permissions(Folder / "pp.sh", fs::perms::owner_all);
  // The single quote is opened here and left open; the text added after F closes it, as in F +
  // "pp.sh'". This keeps a folder name with spaces in one piece.
  const std::string F = "'" + Folder.string() + "/";
  const std::string Make = "cd " + F + "' && " + P + "as start.s -o start.o && " + P + "windres --preprocessor=" + F +
                           "pp.sh' app.rc -O coff -o res.o && " + P + "ld -e start start.o res.o -o app.exe >/dev/null 2>&1";
  ASSERT_EQ(std::system(Make.c_str()), 0) << Make;

  Document->SetFileName((Folder / "project.qpr").string());
  Target->SetFileName((Folder / "app.exe").string());
  // Only the localized copy is asked for, the file that is read back below.
  Target->SetOutputItems(TOutputItems{oiLocalizedFile});
  ScanAll(*Document);
  EXPECT_EQ(Task->Errors(), 0);
  // Takes the target as a parameter because it serves both the scanned program and its localized
  // copy. It gives null when the Forms node or the resource is missing, or when the node is not a
  // form.
  const auto FormNode = [](TTarget& Of, size_t I) -> TVclFormNode* {
    TNode* Forms = Of.FindNode(u"Forms", nullptr, false);
    return Forms ? dynamic_cast<TVclFormNode*>(Forms->FindNode(Utf8ToWide("FORM" + std::to_string(I)), nullptr, false)) : nullptr;
  };
  for (size_t I = 0; I < Chosen.size(); ++I) {
    SCOPED_TRACE(Chosen[I]->Name);
    TVclFormNode* Node = FormNode(*Target, I);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(RowTexts(*Node), ExpectedRows(Chosen[I]->Rows, false));
    // Has to happen between the scan, which makes the rows, and BuildDocument, which writes their
    // translations.
    TranslateRows(*Node, Chosen[I]->Rows);
  }
  BuildDocument(*Document, Target, -1);
  EXPECT_EQ(Task->Errors(), 0);
  // Language 0 is the one TranslateRows fills through GetTranslation(0), so this copy must hold
  // the translations.
  const fs::path Built = Target->OutputFileName(oiLocalizedFile, Document->GetLanguage(0));
  ASSERT_TRUE(fs::exists(Built)) << Built;

  // A second document scans the built file from nothing, so its natives can only come from the
  // file and not from the first document's rows.
  auto Second = QlCreate<TDocument>();
  auto Owned = QlCreate<TDelphiBinaryTarget>();
  // The plain pointer is taken before release, after which Owned would give null. Once the target
  // is attached to the document, the release keeps Owned from deleting it as well.
  TDelphiBinaryTarget* Reread = Owned.get();
  Reread->SetDocument(Second.get());
  Owned.release();
  Reread->SetFileName(Built.string());
  ScanAll(*Second);
  for (size_t I = 0; I < Chosen.size(); ++I) {
    SCOPED_TRACE(Chosen[I]->Name);
    TVclFormNode* Node = FormNode(*Reread, I);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(RowTexts(*Node), ExpectedRows(Chosen[I]->Rows, true));
  }
  // Reread belongs to this document and must not be used after the close.
  TDocument::Close(std::move(Second));
}

}  // namespace
}  // namespace ql::vclvbtest::formsweep
