#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ql_lists.h"
#include "core/streams.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

const std::string Bom = "\xEF\xBB\xBF";
const std::string Decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Writes through Body into memory and returns the bytes.
template <class F>
std::string WriteToBytes(TQlXmlFile& X, F Body) {
  TMemoryStream S;
  X.BeginWriteStream(S);
  Body(X);
  X.EndWrite();
  return S.DataString();
}

TEST(XmlWriter, StoredObjectShapeByteForByte) {
  TQlXmlFile X;
  const std::string Out = WriteToBytes(X, [](TQlXmlFile& X) {
    TQlXmlAttributes Doc;
    Doc.WriteString(u"name", u"App & Co", true, u"");
    Doc.WriteInteger(u"version", 6, true, 0);
    Doc.WriteBoolean(u"hidden", false, true, false);  // at its default: left out
    X.WriteStartTag(u"document", &Doc);
    TQlXmlAttributes Lang;
    Lang.WriteString(u"id", u"de_DE", true, u"");
    Lang.WriteString(u"note", u"it's \"quoted\" <x>", true, u"");
    X.WriteEmptyElement(u"lang", &Lang);
    X.WriteStartTag(u"row", nullptr, {}, false);  // one-line element
    X.WriteStringElement(u"native", u"a < b & \"c\" 'd' \u00A0", false);
    X.WriteEndTag(false);
    X.WriteStringElement(u"empty", u"", true, u"", true);   // omitted
    X.WriteStringElement(u"empty", u"", true, u"", false);  // written
    X.WriteInt64Element(u"count", 0);                        // omitted
    X.WriteInt64Element(u"count", -12);
    const uint8_t Data[] = {0x0A, 0x0B, 0xFF};
    X.WriteBinaryElement(u"data", Data, nullptr, sizeof Data);
    X.WriteComment(u" c ");
    X.WriteEndTag();
  });
  EXPECT_EQ(Out, Bom + Decl +
                     "<document name=\"App &amp; Co\" version=\"6\">\r\n"
                     "  <lang id=\"de_DE\" note=\"it&apos;s &quot;quoted&quot; &lt;x&gt;\"/>\r\n"
                     "  <row><native>a &lt; b &amp; \"c\" 'd' &#160;</native></row>\r\n"
                     "  <empty></empty>\r\n"
                     "  <count>-12</count>\r\n"
                     "  <data>\r\n"
                     "    0A0BFF\r\n"
                     "  </data>\r\n"
                     "  <!-- c -->\r\n"
                     "</document>\r\n");
  EXPECT_TRUE(X.ElementStack().empty());
}

TEST(XmlWriter, BinaryLinesFollowDepth) {
  std::vector<uint8_t> Data(50);
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = uint8_t(I);
  auto Hex = [&](size_t From, size_t Count) {
    std::string S;
    for (size_t I = From; I < From + Count; ++I) {
      static const char D[] = "0123456789ABCDEF";
      S += D[Data[I] >> 4];
      S += D[Data[I] & 15];
    }
    return S;
  };
  TQlXmlFile X;
  const std::string Element = WriteToBytes(X, [&](TQlXmlFile& X) { X.WriteBinaryElement(u"b", Data.data(), nullptr, 50); });
  EXPECT_EQ(Element, Bom + Decl + "<b>\r\n  " + Hex(0, 38) + "\r\n  " + Hex(38, 12) + "\r\n</b>\r\n");
  // A start tag left open (one-line element): digits below it, the end tag lined up again.
  TQlXmlFile Y;
  const std::string Open = WriteToBytes(Y, [&](TQlXmlFile& X) {
    X.WriteStartTag(u"r");
    X.WriteStartTag(u"b", nullptr, {}, false);
    X.WriteBinary(Data.data(), 20);
    X.WriteEndTag(false);
    X.WriteEndTag();
  });
  EXPECT_EQ(Open, Bom + Decl + "<r>\r\n  <b>\r\n    " + Hex(0, 20) + "\r\n  </b>\r\n</r>\r\n");
}

TEST(XmlWriter, Misuse) {
  TQlXmlFile X;
  try {
    X.BeginWrite("");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"No file name given");
  }
  TMemoryStream S;
  X.BeginWriteStream(S);
  EXPECT_THROW(X.WriteEndTag(), ERangeError);
}

// An element with attributes given as pairs writes what an attribute list of the same names and
// values writes, whatever the values hold and however the file escapes.
TEST(XmlWriter, PairsWriteWhatAnAttributeListWrites) {
  struct Row {
    const char* Name;
    WideString Value;
  };
  const Row Values[] = {
      {"plain", u"de_DE"},
      {"empty", u""},
      {"specials", u"a < b & \"c\" 'd' > e"},
      {"controls", u"tab\there\nline\r\nend"},
      {"entity_like", u"&amp; &#65; &lt"},
      {"non_ascii", u"\u00A0caf\u00E9 \u65E5\u672C \U0001F600"},
  };
  for (const uint8_t Mode : {XmlEscapeSpecial, XmlEscapeNbsp, XmlEscapeAbove128})
    for (const Row& R : Values) {
      SCOPED_TRACE(std::string(R.Name) + " mode " + std::to_string(Mode));
      TQlXmlFile A, B;
      A.EntityMode = B.EntityMode = Mode;
      const std::string ByList = WriteToBytes(A, [&](TQlXmlFile& X) {
        TQlXmlAttributes List;
        List.WriteString(u"id", R.Value, false, {});
        List.WriteString(u"comment", R.Value, false, {});
        List.WriteInteger(u"status", 3, true, 5);
        X.WriteStartTag(u"row");
        X.WriteStringElementWithAttributes(u"lang", R.Value, &List, true, {}, false);
        X.WriteEndTag();
      });
      const std::string ByPairs = WriteToBytes(B, [&](TQlXmlFile& X) {
        const TQlXmlFile::TPair Pairs[] = {{u"id", R.Value}, {u"comment", R.Value}, {u"status", u"3"}};
        X.WriteStartTag(u"row");
        X.WriteStringElementWithPairs(u"lang", R.Value, Pairs);
        X.WriteEndTag();
      });
      EXPECT_EQ(ByPairs, ByList);
    }
}

TEST(XmlWriter, EntityFormsComeBackAsRead) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a k=\"&#34;x&#x27;\">&#62;&#x3C;&amp;</a>", 0));
  const std::string Out = WriteToBytes(F, [](TQlXmlFile& X) {
    X.WriteNode(*X.Root(), true);
    X.WriteStringElement(u"t", u"> < & ' \"");
  });
  EXPECT_EQ(Out, Bom + Decl + "<a k=\"&#34;x&#x27;\">&#62;&#x3C;&amp;</a>\r\n<t>&#62; &#x3C; &amp; &#x27; &#34;</t>\r\n");
}

TEST(XmlWriter, PreservedTreeRoundTripsByteForByte) {
  const std::string In = Bom +
                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                         "<doc  a='1' b = \"2\">\r\n"
                         "  <!-- note -->\r\n"
                         "  <item k=\"x &amp; y\">text &#62; here</item>\r\n"
                         "  <empty />\r\n"
                         "  <t>  spaced  </t>\r\n"
                         "  <m>one <b>two</b> three</m>\r\n"
                         "  <![CDATA[ <raw> ]]>\r\n"
                         "  <?pi some data?>\r\n"
                         "</doc >\r\n";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, In, xoPreserveWhiteSpace | xoSplitWhiteSpace));
  TMemoryStream S;
  F.BeginWriteStream(S);
  for (int I = 0; I < F.NodeCount(); ++I) F.WriteNode(*F.GetNode(I), false);
  F.EndWrite();
  EXPECT_EQ(S.DataString(), In);
}

// A CR in a text that an XML reader would read as LF goes out as a reference; where the file's own
// line breaks hold CR, those in a text are taken for line breaks of the file and stay.
TEST(XmlWriter, CarriageReturnsInTextsKeepWhatReadersReadOfThem) {
  const std::string Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  const struct {
    const char* Name;
    std::string In, Out;
  } Cases[] = {
      {"LineFeedFileReference", Head + "\n<d>\n<t>a&#13;b&#xD;&#10;c</t>\n</d>\n",
       Head + "\n<d>\n<t>a&#13;b&#13;\nc</t>\n</d>\n"},
      {"LineFeedFileMixedContent", Head + "\n<d><t>x&#13;<b>y</b>&#13;</t></d>\n",
       Head + "\n<d><t>x&#13;<b>y</b>&#13;</t></d>\n"},
      {"CrLfFileLineBreakInText", Head + "\r\n<d>\r\n<t>a\r\nb</t>\r\n</d>\r\n",
       Head + "\r\n<d>\r\n<t>a\r\nb</t>\r\n</d>\r\n"},
      {"CrLfFileLoneCr", Head + "\r\n<d>\r\n<t>a&#13;b\r\nc</t>\r\n</d>\r\n",
       Head + "\r\n<d>\r\n<t>a&#13;b\r\nc</t>\r\n</d>\r\n"},
      {"CrFileLineBreakInText", Head + "\r<d>\r<t>a\rb</t>\r</d>\r", Head + "\r<d>\r<t>a\rb</t>\r</d>\r"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, C.In, xoPreserveWhiteSpace | xoSplitWhiteSpace));
    TMemoryStream S;
    F.BeginWriteStream(S);
    for (int I = 0; I < F.NodeCount(); ++I) F.WriteNode(*F.GetNode(I), false);
    F.EndWrite();
    EXPECT_EQ(S.DataString(), Bom + C.Out);
  }
}

TEST(XmlWriter, IndentedTreeFromPlainRead) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a><b>1</b><c k=\"v\"/><d>x<e/>y</d><f></f></a>", 0));
  TMemoryStream S;
  F.BeginWriteStream(S);
  F.WriteNode(*F.Root(), false);
  F.EndWrite();
  EXPECT_EQ(S.DataString(), Bom + Decl +
                                "<a>\r\n"
                                "  <b>1</b>\r\n"
                                "  <c k=\"v\"/>\r\n"
                                "  <d>x<e/>y</d>\r\n"
                                "  <f></f>\r\n"
                                "</a>\r\n");
  TQlXmlFile G;
  ASSERT_TRUE(Parse(G, "<a><f></f></a>", 0));
  G.Options = xoEmptyElements;
  TMemoryStream T;
  G.BeginWriteStream(T);
  G.WriteNode(*G.Root(), false);
  G.EndWrite();
  EXPECT_EQ(T.DataString(), Bom + Decl + "<a>\r\n  <f/>\r\n</a>\r\n");
}

// Every top-level node of F through WriteNode, into bytes.
std::string SaveTree(TQlXmlFile& F) {
  TMemoryStream S;
  F.BeginWriteStream(S);
  for (int I = 0; I < F.NodeCount(); ++I) F.WriteNode(*F.GetNode(I), false);
  F.EndWrite();
  return S.DataString();
}

struct TMixedRow {
  const char* Name;
  std::string Xml;
};

const TMixedRow MixedRows[] = {
    {"TextElementText", "<a><d>x<e/>y</d></a>"},
    {"ElementThenText", "<a><d><e/>tail</d></a>"},
    {"TextThenElement", "<a><d>head<e k=\"v\"/></d></a>"},
    {"EscapedText", "<a><d>1 &lt; 2 &amp; 3<e/>&#62;</d></a>"},
    {"ElementOnlyChildInside", "<a><d>x<s><p>1</p><q>2</q></s>y</d></a>"},
    {"CommentBetweenTexts", "<a><d>x<!--c-->y</d></a>"},
    {"MixedInsideMixed", "<a><d>x<b>y<i/>z</b>w</d></a>"},
    {"TextOnlyChildInside", "<a><d k=\"v\">x <b>bold</b> y</d><n>plain</n></a>"},
    {"MixedRoot", "<d>x<e/>y</d>"},
    {"BlanksInsideTexts", "<a>\r\n  <d> x  <e/>\r\n  y </d>\r\n</a>"},
    // A file written with texts on indented lines of their own.
    {"OldIndentedShape", "<a>\r\n  <d>\r\n    x\r\n    <e/>\r\n    y\r\n  </d>\r\n</a>\r\n"},
};

class MixedContentTest : public testing::TestWithParam<std::tuple<TMixedRow, TQlXmlOptions>> {};

// Load and save again and again: the texts keep their values and the file stops changing after
// the first save.
TEST_P(MixedContentTest, LoadSaveCyclesAreStable) {
  const auto& [Row, Options] = GetParam();
  TQlXmlFile First;
  ASSERT_TRUE(Parse(First, Row.Xml, Options));
  const std::string Tree = Dump(*First.Root());
  const std::string Saved = SaveTree(First);
  std::string Again = Saved;
  for (int Cycle = 0; Cycle < 3; ++Cycle) {
    TQlXmlFile Next;
    ASSERT_TRUE(Parse(Next, Again, Options));
    ASSERT_NE(Next.Root(), nullptr);
    EXPECT_EQ(Dump(*Next.Root()), Tree) << "cycle " << Cycle;
    Again = SaveTree(Next);
    EXPECT_EQ(Again, Saved) << "cycle " << Cycle;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Xml, MixedContentTest,
    testing::Combine(testing::ValuesIn(MixedRows), testing::Values(TQlXmlOptions(0), xoSplitWhiteSpace,
                                                                   xoPreserveWhiteSpace | xoSplitWhiteSpace)),
    [](const testing::TestParamInfo<std::tuple<TMixedRow, TQlXmlOptions>>& I) {
      const TQlXmlOptions O = std::get<1>(I.param);
      return std::string(std::get<0>(I.param).Name) + (O == 0 ? "_Plain" : O == xoSplitWhiteSpace ? "_Split" : "_Preserve");
    });

TEST(XmlWriter, MixedContentStandsInItsParentsLayout) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a><b>1</b><d>x<e><f>2</f><g/></e>y</d><c/></a>", 0));
  EXPECT_EQ(SaveTree(F), Bom + Decl +
                             "<a>\r\n"
                             "  <b>1</b>\r\n"
                             "  <d>x<e><f>2</f><g/></e>y</d>\r\n"
                             "  <c/>\r\n"
                             "</a>\r\n");
}

// Trees far deeper than a stack holds frames for are written all the same: elements only, and
// mixed content (a text before each inner element).
TEST(XmlWriter, DeepTreesAreWrittenWithoutRecursion) {
  constexpr int Depth = 200000;
  for (const bool Mixed : {false, true}) {
    SCOPED_TRACE(Mixed ? "mixed content" : "elements only");
    TQlXmlFile F;
    F.Options = Mixed ? 0 : xoPreserveWhiteSpace;  // neither indents
    auto Top = std::make_unique<TQlXmlTag>();
    Top->SetName(u"a");
    TQlXmlTag* Tag = F.AddNode(std::move(Top));
    for (int I = 1; I < Depth; ++I) {
      if (Mixed) {
        auto Text = std::make_unique<TQlXmlTag>();
        Text->Kind = xkText;
        Text->SetText(u"x");
        Tag->AddChildAt(std::move(Text));
      }
      Tag = Tag->AddChild(u"a");
    }
    Tag->SetText(u"y");
    std::string Expected;
    for (int I = 1; I < Depth; ++I) Expected += Mixed ? "<a>x" : "<a>";
    Expected += "<a>y</a>";
    for (int I = 1; I < Depth; ++I) Expected += "</a>";
    const std::string Out = SaveTree(F);
    const size_t At = Out.find("<a>");
    ASSERT_NE(At, std::string::npos);
    EXPECT_EQ(Out.compare(At, Expected.size(), Expected), 0);
    EXPECT_EQ(Out.find("<a>", At + Expected.size()), std::string::npos);
  }
}

TEST(XmlWriter, DeclarationNamesTheEncodingWritten) {
  // Read as windows-1252, written back in it; then switched to UTF-16 before writing.
  const std::string In = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a>\xE9</a>\r\n";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, In, xoPreserveWhiteSpace));
  TMemoryStream S;
  F.BeginWriteStream(S);
  for (int I = 0; I < F.NodeCount(); ++I) F.WriteNode(*F.GetNode(I), false);
  F.EndWrite();
  EXPECT_EQ(S.DataString(), In);

  TQlXmlFile G;
  G.SetEncoding("unicode");
  TMemoryStream U;
  G.BeginWriteStream(U);
  G.WriteStringElement(u"a", u"\u00E9");
  G.EndWrite();
  const std::u16string Text = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>\u00E9</a>\r\n";
  EXPECT_EQ(U.DataString(), std::string(reinterpret_cast<const char*>(Text.data()), Text.size() * 2));
}

// ---- files: the old file survives every failure ----

TEST(XmlWriterFiles, ReplacesTargetKeepsBackupAndLeavesNoTemporaries) {
  TTempDir Dir;
  const auto Target = Dir.Path / "x.qpr";
  WriteFileBytes(Target, "old");
  TQlXmlFile X;
  X.TextFile().SetBackupExtension(Target, "bak");
  X.BeginWrite(Target);
  X.WriteStringElement(u"a", u"new");
  EXPECT_EQ(ReadFileBytes(Target), "old");  // untouched until the end
  X.EndWrite();
  EXPECT_EQ(ReadFileBytes(Target), Bom + Decl + "<a>new</a>\r\n");
  EXPECT_EQ(ReadFileBytes(Dir.Path / "x.~qpr"), "old");
  int Files = 0;
  for (auto& E : std::filesystem::directory_iterator(Dir.Path)) Files += E.is_regular_file();
  EXPECT_EQ(Files, 2);
}

TEST(XmlWriterFiles, AbortAndReadOnlyTargetKeepOldFile) {
  TTempDir Dir;
  const auto Target = Dir.Path / "x.qpr";
  WriteFileBytes(Target, "old");
  {
    TQlXmlFile X;
    X.BeginWrite(Target);
    X.WriteStartTag(u"a");
    EXPECT_TRUE(X.AbortWrite());
  }
  EXPECT_EQ(ReadFileBytes(Target), "old");
  {
    TQlXmlFile X;  // a writer that is dropped halfway (an exception passed it by)
    X.BeginWrite(Target);
    X.WriteStartTag(u"a");
  }
  EXPECT_EQ(ReadFileBytes(Target), "old");
  std::filesystem::permissions(Target, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  TQlXmlFile Y;
  ASSERT_TRUE(Parse(Y, "<a>x</a>", 0));
  EXPECT_THROW(Y.SaveToFile(Target), Exception);
  EXPECT_EQ(ReadFileBytes(Target), "old");
  int Files = 0;
  for (auto& E : std::filesystem::directory_iterator(Dir.Path)) Files += E.is_regular_file();
  EXPECT_EQ(Files, 1);  // no temporary file left behind
}

TEST(XmlWriterFiles, XmllintAcceptsOutput) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  TTempDir Dir;
  const auto Target = Dir.Path / "out.xml";
  TQlXmlFile X;
  X.BeginWrite(Target);
  TQlXmlAttributes A;
  A.WriteString(u"path", u"C:\\Data\\a&b's \"file\".txt", true, u"");
  A.WriteString(u"ref", u"&copy; &#65;", true, u"");
  X.WriteStartTag(u"document", &A);
  X.WriteStringElement(u"text", u"<tag> & &amp; \u00A0 \u65E5\u672C \U0001F600 ]]>");
  const uint8_t Bytes[] = {1, 2, 3};
  X.WriteBinaryElement(u"bin", Bytes, nullptr, 3);
  X.WriteCData(u"raw <x> &");
  X.WriteComment(u" done ");
  X.WriteEndTag();
  X.EndWrite();
  const std::string Cmd = "xmllint --noout '" + Target.string() + "' 2>&1";
  EXPECT_EQ(std::system(Cmd.c_str()), 0);
  // And what xmllint accepted reads back to the same values.
  TQlXmlFile R;
  ASSERT_TRUE(R.LoadFromFile(Target));
  EXPECT_EQ(R.Root()->Attributes().ReadString(u"path"), u"C:\\Data\\a&b's \"file\".txt");
  EXPECT_EQ(R.Root()->Attributes().ReadString(u"ref"), u"&copy; &#65;");
  EXPECT_EQ(R.Root()->ReadChildText(u"text"), u"<tag> & &amp; \u00A0 \u65E5\u672C \U0001F600 ]]>");
}

}  // namespace
