#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/context_rules.h"
#include "Utils/qpr2q7p/project_file.h"
#include "Utils/qpr2q7p/scanner_options.h"
#include "Utils/qpr2q7p/target_tables.h"
#include "core/streams.h"

using namespace ql;

namespace {

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("ql_convert_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::filesystem::path Dir;
};

}  // namespace

// A project with a Windows binary target (two rows), an ini target without rows, a context and
// a native exclude, two languages and the two infos, as the converter assembles it.
TEST_F(ProjectFile, WholeFileByteForByte) {
  std::unique_ptr<TNativeXml> Doc = CreateProjectDocument();
  TXmlNode& Root = *Doc->GetRoot();
  TXmlNode& Targets = *Root.FindOrNewChild(u"targets");
  TXmlNode& Excludes = *Root.FindOrNewChild(u"excludes");

  TXmlNode* Pe = AddTargetElement(Targets, TargetRowScannerGuid(FindTargetRow(u"Windows binary file")));
  AddFileNameOption(*Pe->NewChild(u"options"), u"app.exe");
  TXmlNode& Rows = *Pe->FindOrNewChild(u"stringdata");
  TProjectRow Row;
  Row.Name = TranslateContext(ckPe, u"Strings.4064.65000", u"app.exe");
  Row.Native = u"Save & Exit";
  Row.Comment = u"menu & more";
  Row.Status = 2;
  Row.MaxChars = 20;
  TXmlNode* First = AddRowElement(Rows, Row);
  AddLangElement(*First, "de_DE", u"Speichern & Beenden", u"check", 1);
  AddLangElement(*First, "fi_FI", u"rivi1\r\nrivi2", u"", 0);
  EXPECT_EQ(AddLangElement(*First, "sv_SE", u"", u"ignored", 5), nullptr);
  TProjectRow Second;
  Second.Name = TranslateContext(ckPe, u"Dialogs.100.1001.Text", u"app.exe");
  Second.Native = u"OK";
  Second.ReadOnly = true;
  AddRowElement(Rows, Second);
  AddContextExclude(Excludes, TranslateContext(ckPe, u"Strings.1.2", u"app.exe"), u"app.exe");

  TXmlNode* Ini = AddTargetElement(Targets, TargetRowScannerGuid(FindTargetRow(u"Ini file")));
  AddIniOptions(*Ini->NewChild(u"options"), u"lang.ini");
  Ini->FindOrNewChild(u"stringdata");

  TXmlNode* Languages = Root.NewChild(u"languages");
  AddLanguageElement(*Languages, "de_DE");
  AddLanguageElement(*Languages, "fi_FI");
  AddNativeExclude(*Root.FindOrNewChild(u"excludes"), u"<OK>");
  AddProjectInfos(Root, u"C:\\P\\demo.qpr", EncodeDateTime(2010, 3, 9, 14, 5, 7, 999));

  const std::filesystem::path File = Dir / "demo.qpr.q7p";
  SaveProjectDocument(*Doc, File);
  EXPECT_EQ(ReadFile(File),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<xml version=\"7.5.0.0\">\r\n"
            "  <targets>\r\n"
            "    <target visible=\"True\" enabled=\"True\" scanner=\"{15E641C1-EBD7-48FB-B3FA-8CB95E26F550}\">\r\n"
            "      <options>\r\n"
            "        <filename>app.exe</filename>\r\n"
            "      </options>\r\n"
            "      <stringdata>\r\n"
            "        <row name=\"String.65000\" status=\"active\" maxchar=\"20\" comment=\"menu &amp; more\">\r\n"
            "          <native>&quot;Save &amp; Exit&quot;</native>\r\n"
            "          <lang id=\"de_DE\" status=\"fuzzy\" comment=\"check\">&quot;Speichern &amp; Beenden&quot;</lang>\r\n"
            "          <lang id=\"fi_FI\" status=\"translated\">&quot;rivi1\r\nrivi2&quot;</lang>\r\n"
            "        </row>\r\n"
            "        <row name=\"Dialog.100.ID1001.Caption\" status=\"new\" readonly=\"yes\">\r\n"
            "          <native>&quot;OK&quot;</native>\r\n"
            "        </row>\r\n"
            "      </stringdata>\r\n"
            "    </target>\r\n"
            "    <target visible=\"True\" enabled=\"True\" scanner=\"{57BE2D5B-8B00-4E5F-B4E5-4B6FF97E7BEA}\">\r\n"
            "      <options>\r\n"
            "        <filename>.\\lang.ini</filename>\r\n"
            "        <Rules CurrentRuleIndex=\"0\">\r\n"
            "          <Rule Index=\"0\" Name=\"Ini\">\r\n"
            "            <Item Type=\"0\" ResourceType=\"\" Begin=\"[\" End=\"]\" UseRegExp=\"0\"/>\r\n"
            "            <Item Type=\"1\" IDofString=\"5\" nIDofString=\"1\" CommentOfString=\"0\" "
            "nCommentOfString=\"0\" RestrictToResource=\"\" Begin=\"^([A-Za-z_0-9].+)=\" End=\"$\" UseRegExp=\"1\"/>\r\n"
            "          </Rule>\r\n"
            "        </Rules>\r\n"
            "      </options>\r\n"
            "      <stringdata/>\r\n"
            "    </target>\r\n"
            "  </targets>\r\n"
            "  <excludes>\r\n"
            "    <exclude type=\"context\" filename=\"app.exe\" global=\"False\">String.2</exclude>\r\n"
            "    <exclude type=\"native\" filename=\"\" global=\"True\">&lt;OK&gt;</exclude>\r\n"
            "  </excludes>\r\n"
            "  <languages>\r\n"
            "    <language>de_DE</language>\r\n"
            "    <language>fi_FI</language>\r\n"
            "  </languages>\r\n"
            "  <infos>\r\n"
            "    <info infotype=\"description\">Upgraded Quillory 6 project.</info>\r\n"
            "    <info infotype=\"log\" datetime=\"2010-03-09 14-05-07\" action=\"S\">"
            "&quot;C:\\P\\demo.qpr&quot; converted and saved.</info>\r\n"
            "  </infos>\r\n"
            "</xml>\r\n");

  // Saving again over the file replaces it whole.
  TNativeXml Back;
  Back.LoadFromFile(File);
  EXPECT_EQ(Back.GetRoot()->FindChild(u"targets")->GetChild(0)->FindChild(u"stringdata")->GetChild(0)
                ->FindChild(u"native")->GetValue(),
            u"\"Save & Exit\"");
  std::unique_ptr<TNativeXml> Empty = CreateProjectDocument();
  Empty->GetRoot()->NewChild(u"languages");
  SaveProjectDocument(*Empty, File);
  EXPECT_EQ(ReadFile(File),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<xml version=\"7.5.0.0\">\r\n"
            "  <languages/>\r\n"
            "</xml>\r\n");
}

TEST(ProjectFileTexts, StatusTexts) {
  const char16_t* Translation[] = {u"translated", u"fuzzy", u"auto", u"translated", u"qaed", u"ready", u"translated"};
  for (int S = 0; S < 7; ++S) EXPECT_EQ(TranslationStatusText(static_cast<uint8_t>(S)), Translation[S]) << S;
  EXPECT_EQ(TranslationStatusText(255), u"translated");
  const char16_t* Row[] = {u"new", u"removed", u"active", u"changed", u""};
  for (int S = 0; S < 5; ++S) EXPECT_EQ(RowStatusText(static_cast<uint8_t>(S)), Row[S]) << S;
}

TEST(ProjectFileTexts, NamesAndDates) {
  EXPECT_EQ(NewProjectFileName(u"C:\\P\\demo.qpr"), u"C:\\P\\demo.qpr.q7p");
  EXPECT_EQ(InfoDateTimeText(EncodeDateTime(2010, 3, 9, 0, 0, 0, 0)), u"2010-03-09 00-00-00");
  EXPECT_EQ(InfoDateTimeText(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999)), u"1999-12-31 23-59-59");
}

namespace {

struct TLangCase {
  size_t Language;
  std::u16string Value, Comment;
  uint8_t Status;
};
struct TRowCase {
  std::u16string Name, Native, Comment;
  uint8_t Status;
  bool ReadOnly;
  int32_t MaxChars;
  std::vector<TLangCase> Langs;
  // Written as a name whose first Head units are its head (a node's path, ending in "."), and
  // with Escaped that head handed over escaped.
  size_t Head = 0;
  bool Escaped = false;
};

// The rows as nodes (AddRowElement, AddLangElement) or written through a TRowElementWriter.
class TRowCases : public TXmlChildSource {
 public:
  // With OneByte, the native texts and values whose units are all below 0x100 are handed over in
  // one byte a unit, as the document holds them.
  TRowCases(std::vector<TRowCase> Rows, std::vector<WideString> Codes, bool OneByte = false)
      : FRows(std::move(Rows)), FCodes(std::move(Codes)), FOneByte(OneByte) {}
  size_t Count() const override { return FRows.size(); }
  void AppendChild(size_t Index, TXmlNode& Parent) const override {
    const TRowCase& R = FRows[Index];
    TProjectRow Row;
    Row.Name = R.Name;
    Row.Native = R.Native;
    Row.Comment = R.Comment;
    Row.Status = R.Status;
    Row.ReadOnly = R.ReadOnly;
    Row.MaxChars = R.MaxChars;
    TXmlNode* Element = AddRowElement(Parent, Row);
    for (const TLangCase& L : R.Langs) AddLangElement(*Element, WideToUtf8(FCodes[L.Language]), L.Value, L.Comment, L.Status);
  }
  bool WriteChild(size_t Index, TXmlElementWriter& Writer) const override {
    if (!FWriter || FFor != Writer.Serial()) {
      FWriter = std::make_unique<TRowElementWriter>(Writer, FCodes);
      FFor = Writer.Serial();
    }
    const TRowCase& R = FRows[Index];
    std::vector<std::string> Narrowed;
    Narrowed.reserve(1 + R.Langs.size());  // their bytes stay where they are
    const auto Units = [&](const WideString& Text) {
      if (!FOneByte || Text.empty() || !AllLatin1(Text.data(), Text.size())) return TTextUnits(Text);
      std::string& Bytes = Narrowed.emplace_back();
      for (const char16_t C : Text) Bytes.push_back(static_cast<char>(C));
      return TTextUnits(Bytes.data(), nullptr, Bytes.size());
    };
    std::vector<TLangText> Langs;
    for (const TLangCase& L : R.Langs) Langs.push_back({L.Language, Units(L.Value), L.Comment, L.Status});
    bool Found = true;  // must be set
    const TSplitName Name(WideStringView(R.Name).substr(0, R.Head), WideStringView(R.Name).substr(R.Head));
    const TEscapedHead Head{TXmlElementWriter::EscapedUtf8(Name.Head()), HasXmlControlCharacters(Name.Head())};
    bool Lone = false;
    Shaped += FWriter->WriteRow(Name, Units(R.Native), R.Comment, R.Status, R.ReadOnly, R.MaxChars, Langs, &Found,
                                R.Escaped ? &Head : nullptr, &Lone);
    Controls.push_back(Found);
    Lones.push_back(Lone);
    return true;
  }
  mutable size_t Shaped = 0;
  mutable std::vector<bool> Controls;  // what each row written told of its controls
  mutable std::vector<bool> Lones;     // and of its lone surrogates

 private:
  std::vector<TRowCase> FRows;
  std::vector<WideString> FCodes;
  bool FOneByte;
  mutable std::unique_ptr<TRowElementWriter> FWriter;
  mutable uint64_t FFor = 0;
};

std::string SavedToMemory(TNativeXml& Doc, bool KeepEncoding) {
  TMemoryStream Stream;
  Doc.SaveToStream(Stream, KeepEncoding);
  return Stream.DataString();
}

// Empty when equal, else the first difference with a little of what comes before it.
template <class S>
std::string FirstDifference(const S& Made, const S& Expected) {
  size_t At = 0;
  while (At < Made.size() && At < Expected.size() && Made[At] == Expected[At]) ++At;
  if (At == Made.size() && At == Expected.size()) return {};
  const size_t From = At > 40 ? At - 40 : 0;
  const auto Part = [&](const S& Text) {
    std::string Bytes;
    for (size_t I = From; I < std::min(Text.size(), At + 20); ++I) Bytes += static_cast<char>(Text[I]);
    return Bytes;
  };
  return "at " + std::to_string(At) + ": made \"" + Part(Made) + "\", expected \"" + Part(Expected) + "\"";
}

}  // namespace

// Rows copied from the markup of their shapes come out byte for byte as the same rows in the
// tree: every kind of row, every status, values with every escaped character, the kept TAB, CR
// and LF, non-ASCII character and surrogate pair at every place of an eight-unit block, and
// halves alone; in every output form, and through the elements' own calls where shapes cannot be
// used.
TEST(ProjectFileRows, WrittenFromShapesAsTheTreeWritesThem) {
  std::u16string Mixed;
  for (size_t Run = 0; Run <= 16; ++Run)
    for (const std::u16string& Piece :
         {std::u16string(u"&"), std::u16string(u"<"), std::u16string(u">"), std::u16string(u"'"), std::u16string(u"\""),
          std::u16string(1, u'\0'), std::u16string(u"\u00E9"), std::u16string(u"\u4E2D"), std::u16string(u"\U0001F600"),
          std::u16string(u"\u007F\u0080"), std::u16string(u"\uFDD0"), std::u16string(u"\t\r\n")}) {
      Mixed.append(Run, u'a');
      Mixed += Piece;
    }
  const std::vector<WideString> Codes = {u"de_DE", u"x&\"<y\u00E9", u"fi"};
  std::vector<TRowCase> Rows;
  // Every kind: readonly, maxchar and comment present or not, with and without "lang" children.
  for (int Kind = 0; Kind < 16; ++Kind) {
    TRowCase Row{u"Form1.Label" + std::u16string(1, u'A' + Kind), u"Caption", Kind & 4 ? u"note" : u"", 2,
                 (Kind & 1) != 0, Kind & 2 ? 20 + Kind : 0, {}};
    if (Kind & 8) Row.Langs = {{0, u"Beschriftung", u"", 1}, {1, u"x", Kind & 1 ? u"c" : u"", 5}, {2, u"y", u"", 0}};
    Rows.push_back(Row);
  }
  for (uint8_t Status : {0, 1, 2, 3, 4, 200}) Rows.push_back({u"S", u"n", u"", Status, false, 0, {}});
  TRowCase Statuses{u"T", u"n", u"", 0, false, 0, {}};
  for (uint8_t Status : {0, 1, 2, 3, 4, 5, 6, 255}) Statuses.Langs.push_back({Status % 3u, u"v", u"", Status});
  Rows.push_back(Statuses);
  Rows.push_back({Mixed, Mixed, Mixed, 3, true, 7, {{0, Mixed, Mixed, 2}, {2, Mixed, u"", 4}}});
  Rows.push_back({u"halves\xD800", u"\xDC00n\xDBFF", u"\xD83D", 1, false, 0,
                  {{0, u"\xDE00v\xD83D", u"\xD800", 1}, {1, u"\U0001F600\xD800", u"", 0}}});
  Rows.push_back({u"", u"", u"", 0, false, 2147483647, {{0, u"", u"dropped", 1}, {1, u"kept", u"", 1}}});
  Rows.push_back({u"only_empty_langs", u"n", u"", 0, false, -5, {{0, u"", u"", 1}, {2, u"", u"c", 1}}});
  Rows.push_back({u"comment_first", u"n", u"", 0, false, 0, {{0, u"a", u"c1", 1}, {1, u"b", u"", 2}, {2, u"c", u"c3", 4}}});
  // Every unit below 0x100, in texts long and short.
  std::u16string Latin1;
  for (int Round = 0; Round < 2; ++Round)
    for (char16_t C = 0; C < 0x100; ++C) Latin1.push_back(C);
  Rows.push_back({u"latin1", Latin1, u"", 1, false, 0, {{0, Latin1.substr(7, 40), u"", 1}, {1, u"é&ÿ", u"c", 2}}});
  // Names whose head (a node's path) is written apart from the rest, escaped here or given so.
  for (const bool Escaped : {false, true}) {
    Rows.push_back({u"Form&1.Panel<2>.Label\u00E9.Caption", u"n", u"", 2, false, 0, {{0, u"v", u"", 1}}, 22, Escaped});
    Rows.push_back({u"head\xD800.\xDC00tail", u"n", u"c", 1, true, 3, {}, 11, Escaped});
    Rows.push_back({Mixed + u".rest", u"n", u"", 0, false, 0, {}, Mixed.size() + 1, Escaped});
    Rows.push_back({u"only.", u"n", u"", 0, false, 0, {}, 5, Escaped});
  }

  const struct {
    const char* Name;
    TXmlLineBreak Break;
    bool FullEndTags;
    const char16_t* Indent;
    bool Utf16;
    bool Shaped;
  } Forms[] = {
      {"crlf", xlbCrLf, false, u"  ", false, true},
      {"lf_tabs", xlbLf, false, u"\t", false, true},
      {"cr", xlbCr, false, u"  ", false, true},
      {"compact", xlbCompact, false, u"  ", false, true},
      {"full_end_tags", xlbCrLf, true, u"  ", false, true},
      {"non_ascii_indent", xlbLf, false, u"\u00B7\U0001F600", false, true},
      {"marker_in_indent", xlbCrLf, false, u"\uFDD0", false, false},
      {"utf16", xlbCrLf, false, u"  ", true, false},
  };
  for (const bool OneByte : {false, true})
  for (const auto& F : Forms) {
    SCOPED_TRACE(std::string(F.Name) + (OneByte ? " one byte" : ""));
    TNativeXml Tree(u"xml"), Made(u"xml");
    for (TNativeXml* Doc : {&Tree, &Made}) {
      Doc->LineBreak = F.Break;
      Doc->FullEndTags = F.FullEndTags;
      Doc->IndentText = F.Indent;
      if (F.Utf16) Doc->SetEncodingName(u"UTF-16");
    }
    TRowCases Reference(Rows, Codes);
    TXmlNode* TreeData = Tree.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata");
    for (size_t I = 0; I < Rows.size(); ++I) Reference.AppendChild(I, *TreeData);
    auto Source = std::make_unique<TRowCases>(Rows, Codes, OneByte);
    TRowCases& Cases = *Source;
    Made.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata")->SetChildSource(std::move(Source));
    const std::string Expected = SavedToMemory(Tree, F.Utf16);
    EXPECT_EQ(FirstDifference(SavedToMemory(Made, F.Utf16), Expected), "");
    EXPECT_EQ(Cases.Shaped, F.Shaped ? Rows.size() : 0u);
    // A second pass (a new element writer) gives the same bytes.
    EXPECT_EQ(FirstDifference(SavedToMemory(Made, F.Utf16), Expected), "");
    EXPECT_EQ(FirstDifference(Made.GetRoot()->WriteToString(), Tree.GetRoot()->WriteToString()), "");
  }
}

namespace {

// Rows written in UTF-8 (from their shapes) or in UTF-16 (element by element), with what their
// writer told of each.
struct TToldRows {
  size_t Shaped;
  std::vector<bool> Controls, Lones;
};
TToldRows WriteTelling(const std::vector<TRowCase>& Rows, bool Utf16) {
  TNativeXml Made(u"xml");
  if (Utf16) Made.SetEncodingName(u"UTF-16");
  auto Source = std::make_unique<TRowCases>(Rows, std::vector<WideString>{u"de", u"fi"});
  const TRowCases& Written = *Source;
  Made.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata")->SetChildSource(std::move(Source));
  SavedToMemory(Made, Utf16);
  return {Written.Shaped, Written.Controls, Written.Lones};
}

}  // namespace

// A row's writer tells whether any of its texts holds a unit that XML 1.0 cannot hold, found as
// it escapes them from its shape and by a search where it writes element by element: a control
// but TAB, LF and CR, U+FFFE and U+FFFF, in any text at any place (the comment of a "lang" that is
// left out, having no value, included).
TEST(ProjectFileRows, TellWhetherTheirTextsHoldControls) {
  const std::u16string Long = u"Sixteen units...Sixteen units...";
  const struct {
    const char* Name;
    TRowCase Row;
    bool Controls;
  } Cases[] = {
      {"none", {u"Form1.Label", u"a\tb\nc\rd \u007F\u00E9\u4E2D\uFFFD\U0001F600&<>",
                u"c\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\uFFFD", 1, false, 0,
                {{0, u"\uFDD0v\xD800", u"lc", 1}, {1, u"", u"", 2}}}, false},
      {"name", {u"Form1.\x01", u"n", u"", 1, false, 0, {}}, true},
      {"native_tail", {u"r", Long + u"\x1B", u"", 1, false, 0, {}}, true},
      {"comment_nul", {u"r", u"n", std::u16string(u"c\0", 2), 1, true, 5, {}}, true},
      {"lang_value_fffe", {u"r", u"n", u"", 1, false, 0, {{0, u"v", u"", 1}, {1, u"\u4E2D\uFFFE", u"", 1}}}, true},
      {"lang_comment_ffff", {u"r", u"n", u"", 1, false, 0, {{1, u"v", Long + u"\uFFFF", 1}}}, true},
      {"native_ffff_in_a_cjk_run",
       {u"r", u"\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\uFFFF\u4E2D\u4E2D\u4E2D", u"", 1, false, 0, {}}, true},
      {"comment_of_lang_left_out", {u"r", u"n", u"", 1, false, 0, {{0, u"", u"\x0B", 1}, {1, u"v", u"", 1}}}, true},
      {"head", {u"a\x01.b", u"n", u"", 1, false, 0, {}, 3}, true},
      {"head_escaped", {u"a\x01.b", u"n", u"", 1, false, 0, {}, 3, true}, true},
      {"tail_after_head", {u"a.\x01b", u"n", u"", 1, false, 0, {}, 2, true}, true},
      {"head_without", {u"a.b", u"n", u"", 1, false, 0, {}, 2, true}, false},
  };
  std::vector<TRowCase> Rows;
  for (const auto& C : Cases) Rows.push_back(C.Row);
  for (const bool Utf16 : {false, true}) {  // from shapes, element by element
    SCOPED_TRACE(Utf16 ? "utf16" : "utf8");
    const TToldRows Written = WriteTelling(Rows, Utf16);
    EXPECT_EQ(Written.Shaped, Utf16 ? 0u : Rows.size());
    ASSERT_EQ(Written.Controls.size(), Rows.size());
    for (size_t I = 0; I < Rows.size(); ++I) EXPECT_EQ(Written.Controls[I], Cases[I].Controls) << Cases[I].Name;
  }
}

// A row written from its shape tells whether a text it wrote holds a surrogate without its other
// half, as FirstLoneSurrogate finds them (the name's head handed over escaped aside, and the
// comment of a "lang" left out, which is not written): halves alone at the start, inside and at
// the end of a value and of a block of eight units, a high half before a text's end whose low
// half begins the next text, pairs everywhere for none. A row written element by element always
// says so, to be looked at.
TEST(ProjectFileRows, TellWhetherTheirTextsHoldLoneSurrogates) {
  const std::u16string Block = u"Seven u";  // a pair after it straddles the eight-unit step
  const struct {
    const char* Name;
    TRowCase Row;
  } Cases[] = {
      {"pairs_only", {u"Form1.\U0001F600", Block + u"\U0001F600\u00E9\U0001F600", u"\U0001F600", 1, false, 0,
                      {{0, u"\U0001F600" + Block + Block + u"\U0001F600", u"\U0001F600", 1}}}},
      {"native_high_at_end", {u"r", Block + u"\xD83D", u"", 1, false, 0, {{0, u"v", u"", 1}}}},
      {"native_low_at_start", {u"r", u"\xDE00" + Block, u"", 1, false, 0, {}}},
      {"lang_value_low_at_start", {u"r", u"n", u"", 1, false, 0, {{0, u"\xDE00v", u"", 1}}}},
      {"name_tail_high_before_plain", {u"r\xD800x", u"n", u"", 1, false, 0, {}}},
      {"comment_low_after_block", {u"r", u"n", Block + u"a\xDC00", 1, false, 0, {}}},
      {"lang_value_two_highs", {u"r", u"n", u"", 1, false, 0, {{0, u"v", u"", 1}, {1, u"\xD800\xD800\xDC00", u"", 1}}}},
      {"lang_comment", {u"r", u"n", u"", 1, false, 0, {{1, u"v", u"c\xDBFF", 1}}}},
      {"comment_of_lang_left_out", {u"r", u"n", u"", 1, false, 0, {{0, u"", u"\xD800", 1}, {1, u"v", u"", 1}}}},
      {"head_written_here", {u"a\xD800.b", u"n", u"", 1, false, 0, {}, 3}},
  };
  const auto LoneOf = [](const TRowCase& R) {
    bool Lone = FirstLoneSurrogate(R.Name) || FirstLoneSurrogate(R.Native) || FirstLoneSurrogate(R.Comment);
    for (const TLangCase& L : R.Langs)
      Lone = Lone || (!L.Value.empty() && (FirstLoneSurrogate(L.Value) || FirstLoneSurrogate(L.Comment)));
    return Lone;
  };
  std::vector<TRowCase> Rows;
  for (const auto& C : Cases) Rows.push_back(C.Row);
  for (const bool Utf16 : {false, true}) {
    SCOPED_TRACE(Utf16 ? "utf16" : "utf8");
    const TToldRows Written = WriteTelling(Rows, Utf16);
    EXPECT_EQ(Written.Shaped, Utf16 ? 0u : Rows.size());
    ASSERT_EQ(Written.Lones.size(), Rows.size());
    for (size_t I = 0; I < Rows.size(); ++I)
      EXPECT_EQ(Written.Lones[I], Utf16 || LoneOf(Cases[I].Row)) << Cases[I].Name;
  }
}
