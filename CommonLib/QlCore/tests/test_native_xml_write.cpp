#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_write.h"
#include "CommonLib/QlCore/sd_builders.h"
#include "core/streams.h"

using namespace ql;

namespace {

std::string Saved(TNativeXml& Doc, bool KeepEncoding = false) {
  TMemoryStream Stream;
  Doc.SaveToStream(Stream, KeepEncoding);
  return Stream.DataString();
}

std::string Bom() { return "\xEF\xBB\xBF"; }

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

}  // namespace

TEST(XmlWrite, ReadableOutputByteForByte) {
  TNativeXml Doc(u"xml");
  Doc.LineBreak = xlbCrLf;
  TXmlNode& Root = *Doc.GetRoot();
  Root.AddAttribute(u"version", u"7.5.0.0");
  TXmlNode* Target = Root.NewChild(u"targets")->NewChild(u"target");
  Target->AddAttribute(u"scanner", u"{G}");
  Target->NewChild(u"options")->NewChild(u"filename")->SetValue(u"a&b.exe");
  Target->NewChild(u"stringdata");
  TXmlNode* Lang = Root.NewChild(u"lang");
  Lang->SetValue(u"\"line1\r\nline2\"");
  Root.NewChild(u"languages");
  EXPECT_EQ(Saved(Doc), Bom() +
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                            "<xml version=\"7.5.0.0\">\r\n"
                            "  <targets>\r\n"
                            "    <target scanner=\"{G}\">\r\n"
                            "      <options>\r\n"
                            "        <filename>a&amp;b.exe</filename>\r\n"
                            "      </options>\r\n"
                            "      <stringdata/>\r\n"
                            "    </target>\r\n"
                            "  </targets>\r\n"
                            "  <lang>&quot;line1\r\nline2&quot;</lang>\r\n"
                            "  <languages/>\r\n"
                            "</xml>\r\n");
}

TEST(XmlWrite, LineBreakKindsAndCompactForm) {
  struct Row { TXmlLineBreak Break; const char* Expected; };
  const Row Rows[] = {
      {xlbCompact, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>x</a><b/></r>"},
      {xlbLf, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <a>x</a>\n  <b/>\n</r>\n"},
      {xlbCr, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r<r>\r  <a>x</a>\r  <b/>\r</r>\r"},
  };
  for (const Row& R : Rows) {
    TNativeXml Doc(u"r");
    Doc.LineBreak = R.Break;
    Doc.GetRoot()->NewChild(u"a")->SetValue(u"x");
    Doc.GetRoot()->NewChild(u"b");
    EXPECT_EQ(Saved(Doc), Bom() + R.Expected) << int(R.Break);
  }
}

TEST(XmlWrite, SelfClosingRules) {
  TNativeXml Doc(u"r");
  EXPECT_EQ(Saved(Doc), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r></r>");  // the root never
  Doc.GetRoot()->NewChild(u"e")->AddAttribute(u"k", u"");
  Doc.FullEndTags = true;
  EXPECT_EQ(Saved(Doc), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><e k=\"\"></e></r>");
  Doc.FullEndTags = false;
  EXPECT_EQ(Saved(Doc), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><e k=\"\"/></r>");
  // A detached element has no level: written with an end tag.
  TXmlNode Loose;
  Loose.SetName(u"x");
  EXPECT_EQ(Loose.WriteToString(), u"<x></x>");
}

TEST(XmlWrite, ValueBeforeChildrenAndMixedText) {
  TNativeXml Doc(u"r");
  Doc.LineBreak = xlbLf;
  TXmlNode& Root = *Doc.GetRoot();
  Root.SetValue(u"head");
  TXmlNode* A = Root.NewChild(u"a");
  A->SetValue(u"1");
  auto Tail = TXmlNode::CreateKind(&Doc, xeCharData);
  Tail->SetValueDirect(u"tail");
  Root.AppendChild(std::move(Tail));
  // A text child gets no line break before or after it.
  EXPECT_EQ(Root.WriteToString(), u"<r>head\n  <a>1</a>tail</r>");
}

TEST(XmlWrite, OtherNodeKinds) {
  struct Row { const char* Name; TXmlNodeKind Kind; const char16_t* NodeName; const char16_t* Value; const char16_t* Text; };
  const Row Rows[] = {
      {"comment", xeComment, u"Comment", u" c ", u"<!-- c -->"},
      {"cdata", xeCData, u"CData", u"a<b", u"<![CDATA[a<b]]>"},
      {"doctype", xeDoctype, u"html", u"PUBLIC \"x\"", u"<!DOCTYPE html PUBLIC \"x\">"},
      {"doctype_no_value", xeDoctype, u"html", u"", u"<!DOCTYPE html>"},
      {"element_decl", xeDtdElement, u"a", u"(#PCDATA)", u"<!ELEMENT a (#PCDATA)>"},
      {"attlist", xeDtdAttList, u"a", u"k CDATA #IMPLIED", u"<!ATTLIST a k CDATA #IMPLIED>"},
      {"entity", xeDtdEntity, u"e", u"\"v\"", u"<!ENTITY e \"v\">"},
      {"notation", xeDtdNotation, u"n", u"SYSTEM \"n\"", u"<!NOTATION n SYSTEM \"n\">"},
      {"other_markup", xeOtherMarkup, u"Special", u"FOO", u"<!FOO>"},
      {"instruction", xeOtherInstruction, u"Special", u"php x", u"<?php x?>"},
      {"raw", xeRawTag, u"", u"raw tag", u"<raw tag>"},
      {"text", xeCharData, u"", u"a&amp;b", u"a&amp;b"},
  };
  for (const Row& R : Rows) {
    auto Node = TXmlNode::CreateKind(nullptr, R.Kind);
    Node->SetName(R.NodeName);
    Node->SetValueDirect(R.Value);
    EXPECT_EQ(WideToUtf8(Node->WriteToString()), WideToUtf8(R.Text)) << R.Name;
  }
  auto Bad = TXmlNode::CreateKind(nullptr, static_cast<TXmlNodeKind>(200));
  try {
    Bad->WriteToString();
    ADD_FAILURE();
  } catch (const ENativeXmlError& E) {
    EXPECT_EQ(E.Message(), u"Illegal element type");
  }
  // Declarations with an internal subset, indented.
  TNativeXml Doc(u"r");
  Doc.LineBreak = xlbLf;
  auto DocType = TXmlNode::CreateKind(&Doc, xeDoctype);
  DocType->SetName(u"r");
  TXmlNode* Entity = DocType->GetChild(DocType->AppendChild(TXmlNode::CreateKind(&Doc, xeDtdEntity)));
  Entity->SetName(u"e");
  Entity->SetValueDirect(u"\"v\"");
  std::unique_ptr<TXmlNode> Owned = std::move(DocType);
  ASSERT_TRUE(Doc.GetTopNodes().InsertChild(1, Owned));
  EXPECT_EQ(Saved(Doc), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r  [\n  <!ENTITY e \"v\">\n]>\n<r></r>\n");
}

TEST(XmlWrite, RootCheckOnlyWhenStrict) {
  TNativeXml Doc(u"r");
  Doc.GetTopNodes().DeleteChild(1);
  EXPECT_EQ(Saved(Doc), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Doc.StrictChecks = true;
  try {
    Saved(Doc);
    ADD_FAILURE();
  } catch (const ENativeXmlError& E) {
    EXPECT_EQ(E.Message(), u"XML root element not defined.");
  }
}

TEST(XmlWrite, OutputEncodings) {
  // Without KeepEncoding the file is UTF-8 whatever the declaration said.
  TNativeXml Doc(u"r");
  Doc.SetEncodingName(u"windows-1252");
  Doc.GetRoot()->SetValue(u"\u00e9\u20ac\U0001F600");
  EXPECT_EQ(Saved(Doc), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80</r>");

  // With KeepEncoding the declared code page is written, without a mark.
  Doc.SetEncodingName(u"windows-1252");
  Doc.GetRoot()->SetValue(u"\u00e9\u20ac");
  EXPECT_EQ(Saved(Doc, true), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xe9\x80</r>");

  Doc.SetEncodingName(u"utf-16");
  Doc.GetRoot()->SetValue(u"");
  const std::string Utf16 = Saved(Doc, true);
  ASSERT_GE(Utf16.size(), 4u);
  EXPECT_EQ(Utf16.substr(0, 4), std::string("\xFF\xFE<\x00", 4));
  EXPECT_EQ(Utf16.size(), 2 * (1 + std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?><r></r>").size()));
}

// Whole texts give the same bytes as the same characters added one by one.
TEST(XmlWrite, StreamBuilderTextsMatchCharacters) {
  const WideString Long = WideString(70000, u'a') + u"\u00e9\u20ac";
  const std::vector<std::vector<WideString>> Cases = {
      {u"plain", u"", u"\u00e9\u20ac\u0800\u07ff"},
      {u"x\xD83D", u"\xDE00y"},          // a pair split over two texts
      {u"\xDC00" u"a\xD800", u"\xD800\xDC01"},  // unpaired halves (split literal: a hex escape is greedy)
      {u"\xD800"},                        // high half at the end
      // Non-ASCII at every place of and after runs of four ASCII units.
      {u"\u00e9abcdefgh", u"a\u00e9bcdefgh", u"abc\u00e9defgh", u"abcd\u0080efgh", u"abcdefg\u07ff",
       u"abcdefgh\xD83D\xDE00ijkl", u"abcdefghi"},
      {Long, Long},
      // Three-byte characters past the buffer's size, a pair split where a run ends.
      {WideString(50000, u'\u20ac') + u"\xD83D", u"\xDE00" + WideString(90000, u'\u0800')},
  };
  for (const bool Utf8 : {true, false}) {
    for (size_t Case = 0; Case < Cases.size(); ++Case) {
      const std::vector<WideString>& Texts = Cases[Case];
      TMemoryStream ByText, ByChar;
      {
        TsdStreamBuilder Builder(ByText, Utf8);
        for (const WideString& Text : Texts) Builder.AddText(Text);
      }
      {
        TsdStreamBuilder Builder(ByChar, Utf8);
        for (const WideString& Text : Texts)
          for (WideChar C : Text) Builder.AddChar(C);
      }
      EXPECT_EQ(ByText.DataString(), ByChar.DataString()) << "case " << Case << " utf8=" << Utf8;
    }
  }
}

// A file is written in whole pages but for its last write, whatever the sizes of the pieces.
TEST(XmlWrite, StreamBuilderWritesWholePages) {
  class TWritesStream : public TMemoryStream {
   public:
    int64_t Write(const void* Buffer, int64_t Count) override {
      Sizes.push_back(Count);
      return TMemoryStream::Write(Buffer, Count);
    }
    std::vector<int64_t> Sizes;
  };
  const std::vector<std::vector<size_t>> Cases = {
      {10, 4096, 300000, 7},                  // small, one page, past the flush size
      {1 << 20, 3, (1 << 20) + 5},            // pieces larger than the buffer
      std::vector<size_t>(3000, 333),         // many pieces that straddle pages
      {(256 << 10) - 1, 1, 4095, 1, 600000},  // the flush size met exactly
  };
  for (size_t Case = 0; Case < Cases.size(); ++Case) {
    TWritesStream Stream;
    std::string Expected;
    {
      TsdStreamBuilder Builder(Stream, true);
      for (const size_t Size : Cases[Case]) {
        std::string Piece(Size, '\0');
        for (size_t I = 0; I < Size; ++I) Piece[I] = static_cast<char>('a' + (Expected.size() + I) % 26);
        Builder.AddUtf8(Piece);
        Expected += Piece;
      }
      Builder.AddText(WideString(200000, u'\u20ac'));
      for (int I = 0; I < 200000; ++I) Expected += "\xe2\x82\xac";
    }
    EXPECT_EQ(Stream.DataString(), Expected) << "case " << Case;
    ASSERT_FALSE(Stream.Sizes.empty());
    for (size_t I = 0; I + 1 < Stream.Sizes.size(); ++I)
      EXPECT_EQ(Stream.Sizes[I] % 4096, 0) << "case " << Case << " write " << I;
  }
}

TEST(XmlWrite, StreamBuilderJoinsSurrogatesAcrossCalls) {
  TMemoryStream Stream;
  {
    TsdStreamBuilder Builder(Stream, true);
    Builder.AddChar(u'\xD83D');
    Builder.AddChar(u'\xDE00');
    Builder.AddChar(u'\xDC00');  // unpaired low half
    Builder.AddChar(u'\xD800');  // unpaired high half at the end
  }
  EXPECT_EQ(Stream.DataString(), "\xf0\x9f\x98\x80\xef\xbf\xbd\xef\xbf\xbd");
  TsdStringBuilder Text;
  Text.AddText(u"abcdef");
  EXPECT_EQ(Text.CopyText(2, 3), u"bcd");
  EXPECT_EQ(Text.CopyText(5, 10), u"ef");
  EXPECT_EQ(Text.CopyText(9, 1), u"");
  EXPECT_EQ(Text.CharAt(1), u'a');
  EXPECT_EQ(Text.CharAt(7), u'\0');
  TsdStringStream Memory(u"a\u20ac");
  EXPECT_EQ(Memory.DataString(), std::string("a\x00\xac\x20", 4));
  EXPECT_EQ(Memory.GetPosition(), 0);
}

TEST(XmlWrite, SaveToFileKeepsTheOldFileUntilTheNewOneIsComplete) {
  const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "ql_xmldoc_save_test";
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  const std::filesystem::path File = Dir / "p.qpr.q7p";
  {
    std::ofstream Out(File, std::ios::binary);
    Out << "old content";
  }
  TNativeXml Doc(u"r");
  Doc.StrictChecks = true;
  Doc.GetTopNodes().DeleteChild(1);  // writing fails half-way
  EXPECT_THROW(Doc.SaveToFile(File, false), ENativeXmlError);
  EXPECT_EQ(ReadFile(File), "old content");

  TNativeXml Good(u"r");
  Good.SaveToFile(File, false);
  EXPECT_EQ(ReadFile(File), Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r></r>");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(Dir);
}

// A link at the name is written through to a regular file it leads to; told which file the
// caller agreed to, only to that one, else the link itself is replaced.
TEST(XmlWrite, SaveToFileFollowsALinkOnlyToTheFileAgreed) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("ql_xmldoc_link_test_" + std::to_string(::getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  struct Row {
    const char* Name;
    const char* Agreed;  // nullptr: no agreement given; "": none agreed
    bool Through;
  };
  const Row Rows[] = {
      {"no_agreement_given", nullptr, true},
      {"the_file_the_link_leads_to", "linked.xml", true},
      {"another_file", "other.xml", false},
      {"none_agreed", "", false},
  };
  const std::string Written = Bom() + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r></r>";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path Linked = Dir / "linked.xml", Name = Dir / "name.xml";
    fs::remove(Name);
    {
      std::ofstream Out(Linked, std::ios::binary | std::ios::trunc);
      Out << "linked";
    }
    fs::create_symlink(Linked, Name);
    const fs::path Agreed = R.Agreed && *R.Agreed ? fs::canonical(Dir) / R.Agreed : fs::path();
    TNativeXml Doc(u"r");
    Doc.SaveToFile(Name, false, R.Agreed ? &Agreed : nullptr);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(Name)), R.Through);
    EXPECT_EQ(ReadFile(Linked), R.Through ? Written : "linked");
    EXPECT_EQ(ReadFile(Name), Written);
  }
  fs::remove_all(Dir);
}

namespace {

// Makes "row" elements with a "native" child each, as the converter's rows come.
class TRowsSource : public TXmlChildSource {
 public:
  explicit TRowsSource(size_t Rows) : FRows(Rows) {}
  size_t Count() const override { return FRows; }
  void AppendChild(size_t Index, TXmlNode& Parent) const override {
    TXmlNode* Row = Parent.NewChild(u"row");
    Row->AddAttribute(u"name", AsciiToWide(std::to_string(Index)));
    Row->NewChild(u"native")->SetValue(u"a<b");
  }

 private:
  size_t FRows;
};

}  // namespace

// Children made while writing come out as the same children in the tree would, after the
// node's own, and leave nothing behind in the tree.
TEST(XmlWrite, ChildrenMadeWhileWritingMatchTheTree) {
  struct Row {
    const char* Name;
    size_t Made;
    int Own;  // children the node holds itself
    TXmlLineBreak Break;
  };
  const Row Rows[] = {
      {"none_made_self_closing", 0, 0, xlbCrLf}, {"one_made", 1, 0, xlbCrLf},   {"several_made", 3, 0, xlbCrLf},
      {"after_own_children", 2, 2, xlbCrLf},     {"compact_form", 2, 1, xlbCompact},
  };
  for (const Row& R : Rows) {
    TNativeXml Tree(u"xml"), Made(u"xml");
    Tree.LineBreak = Made.LineBreak = R.Break;
    TXmlNode* TreeData = Tree.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata");
    TXmlNode* MadeData = Made.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata");
    for (int I = 0; I < R.Own; ++I) {
      TreeData->NewChild(u"own");
      MadeData->NewChild(u"own");
    }
    TRowsSource Source(R.Made);
    for (size_t I = 0; I < R.Made; ++I) Source.AppendChild(I, *TreeData);
    MadeData->SetChildSource(std::make_unique<TRowsSource>(R.Made));
    Made.GetRoot()->NewChild(u"languages");
    Tree.GetRoot()->NewChild(u"languages");
    EXPECT_EQ(Saved(Made), Saved(Tree)) << R.Name;
    EXPECT_EQ(MadeData->GetChildCount(), R.Own) << R.Name;
    EXPECT_EQ(Saved(Made), Saved(Tree)) << R.Name << ": written twice";
  }
}

namespace {

// One element of a made child: both as nodes and written straight through the element writer.
struct TShape {
  std::u16string Name;
  std::vector<std::pair<std::u16string, std::u16string>> Attributes;
  std::vector<std::u16string> Texts;  // appended one after the other
  std::vector<TShape> Children;
  const char16_t* Quoted = nullptr;  // then written in double quotes after the texts
  bool OwnWriter = false;            // the children through the writer OpenChildren gives

  void Append(TXmlNode& Parent) const {
    TXmlNode* Node = Parent.NewChild(Name);
    for (const auto& [N, V] : Attributes) Node->AddAttribute(N, V);
    std::u16string Value;
    for (const auto& T : Texts) Value += T;
    if (Quoted) Value = Value + u"\"" + Quoted + u"\"";
    Node->SetValue(Value);
    for (const TShape& Child : Children) Child.Append(*Node);
  }
  void Write(TXmlElementWriter& Writer) const {
    Writer.BeginElement(Name);
    for (const auto& [N, V] : Attributes) Writer.Attribute(N, V);
    for (const auto& T : Texts) Writer.Text(T);
    if (Quoted) Writer.QuotedText(Quoted);
    if (OwnWriter && !Children.empty()) {
      TXmlElementWriter& Inside = Writer.OpenChildren();
      for (const TShape& Child : Children) {
        Child.Write(Inside);
        Inside.LineBreak();
      }
    } else {
      for (const TShape& Child : Children) Child.Write(Writer);
    }
    Writer.EndElement();
  }
};

// Made children that can be written without nodes.
class TShapeSource : public TXmlChildSource {
 public:
  explicit TShapeSource(std::vector<TShape> Shapes) : FShapes(std::move(Shapes)) {}
  size_t Count() const override { return FShapes.size(); }
  void AppendChild(size_t Index, TXmlNode& Parent) const override { FShapes[Index].Append(Parent); }
  bool WriteChild(size_t Index, TXmlElementWriter& Writer) const override {
    FShapes[Index].Write(Writer);
    return true;
  }

 private:
  std::vector<TShape> FShapes;
};

}  // namespace

// Elements written without nodes come out byte for byte as the same elements in the tree, in
// every output form.
TEST(XmlWrite, ElementsWrittenWithoutNodesMatchTheTree) {
  const TShape Leaf{u"native", {}, {u"\"", u"a&b<c>'d'\"", u"\""}, {}};
  // Every escaped character, non-ASCII character and surrogate pair after 0 to 32 plain ones,
  // so each falls at every place of a block of eight and of sixteen units.
  std::u16string Mixed;
  for (size_t Run = 0; Run <= 32; ++Run)
    for (const std::u16string& Piece : {std::u16string(u"&"), std::u16string(u"<"), std::u16string(u">"),
                                       std::u16string(u"'"), std::u16string(u"\""), std::u16string(1, u'\0'),
                                       std::u16string(u"\u00E9"), std::u16string(u"\u4E2D"),
                                       std::u16string(u"\U0001F600"), std::u16string(u"\u007F\u0080"),
                                       std::u16string(u"\uFF21\u9F8D")}) {
      Mixed.append(Run, u'a');
      Mixed += Piece;
    }
  const struct {
    const char* Name;
    TShape Shape;
  } Shapes[] = {
      {"empty", {u"row", {}, {}, {}}},
      {"attributes_only", {u"row", {{u"name", u"a\"b"}, {u"status", u""}}, {}, {}}},
      {"text_only", {u"lang", {{u"id", u"de"}}, {u"Hallo"}, {}}},
      {"empty_text_is_no_value", {u"lang", {}, {u""}, {}}},
      {"specials_and_nul", {u"v", {{u"a", std::u16string(u"<&>\0'", 5)}}, {std::u16string(u"x\0y", 3)}, {}}},
      {"children", {u"row", {{u"name", u"A.B"}}, {}, {Leaf, {u"lang", {{u"id", u"fr"}}, {u"x"}, {}}}}},
      {"text_then_children", {u"row", {}, {u"t"}, {Leaf}}},
      {"empty_child", {u"row", {}, {}, {{u"e", {}, {}, {}}}}},
      {"nested_three_deep", {u"a", {}, {}, {{u"b", {}, {}, {Leaf, {u"c", {}, {}, {}}}}}}},
      {"non_ascii", {u"lang", {{u"id", u"\u00E9\u4E2D"}}, {u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F600 end"}, {}}},
      {"every_place_in_a_block", {u"row", {{u"name", Mixed}}, {Mixed, Mixed}, {Leaf}}},
      {"pair_split_over_two_texts", {u"v", {}, {u"abcdefg\xD83D", u"\xDE00" u"bcdefgh"}, {}}},
      {"halves_alone", {u"v", {{u"a", u"\xDC00x\xD800"}, {u"b", u"\xD800"}}, {u"\xD800&", u"\xDBFF"}, {}}},
      {"half_alone_before_child", {u"v", {}, {u"12345678\xD800"}, {Leaf}}},
      {"quoted", {u"lang", {{u"id", u"de"}}, {}, {}, u"Hallo & \u00E9"}},
      {"quoted_empty", {u"native", {}, {}, {}, u""}},
      {"quoted_after_texts_and_halves", {u"v", {}, {u"a\xD800"}, {Leaf}, u"\xDC00\xD800"}},
      {"quoted_pair_split_from_text", {u"v", {}, {u"abc\xD83D"}, {}, u"\xDE00x"}},
      // Children through a writer of their own, as a project's targets and rows are written.
      {"children_by_own_writer", {u"target", {{u"scanner", u"{x}"}}, {}, {Leaf, {u"e", {}, {}, {}}}, nullptr, true}},
      {"nested_by_own_writers",
       {u"target", {}, {}, {{u"stringdata", {}, {}, {Leaf, {u"row", {}, {}, {Leaf}, nullptr, true}}, nullptr, true}},
        nullptr, true}},
      {"own_writer_for_an_empty_child", {u"target", {}, {}, {{u"stringdata", {}, {}, {}, nullptr, true}}, nullptr, true}},
      {"text_then_children_by_own_writer", {u"row", {}, {u"t\u00E9"}, {Leaf}, nullptr, true}},
      {"half_alone_before_children_by_own_writer", {u"v", {}, {u"12345678\xD800"}, {Leaf}, nullptr, true}},
  };
  const struct {
    const char* Name;
    TXmlLineBreak Break;
    bool FullEndTags;
    const char16_t* Indent;
    bool Sorted;
  } Forms[] = {
      {"crlf", xlbCrLf, false, u"  ", false},   {"lf_tabs", xlbLf, false, u"\t", false},
      {"cr", xlbCr, false, u"  ", false},       {"compact", xlbCompact, false, u"  ", false},
      {"full_end_tags", xlbCrLf, true, u"  ", false}, {"sorted_attributes_use_nodes", xlbCrLf, false, u"  ", true},
  };
  for (const auto& F : Forms) {
    std::vector<TShape> All;
    for (const auto& S : Shapes) {
      All.push_back(S.Shape);
      TNativeXml Tree(u"xml"), Made(u"xml");
      for (TNativeXml* Doc : {&Tree, &Made}) {
        Doc->LineBreak = F.Break;
        Doc->FullEndTags = F.FullEndTags;
        Doc->IndentText = F.Indent;
        Doc->SortedAttributes = F.Sorted;
      }
      S.Shape.Append(*Tree.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata"));
      Made.GetRoot()->NewChild(u"targets")->NewChild(u"stringdata")->SetChildSource(
          std::make_unique<TShapeSource>(std::vector<TShape>{S.Shape}));
      EXPECT_EQ(Saved(Made), Saved(Tree)) << F.Name << " / " << S.Name;
    }
    // All of them one after the other under one parent.
    TNativeXml Tree(u"xml"), Made(u"xml");
    Tree.LineBreak = Made.LineBreak = F.Break;
    TXmlNode* TreeData = Tree.GetRoot()->NewChild(u"stringdata");
    for (const TShape& S : All) S.Append(*TreeData);
    Made.GetRoot()->NewChild(u"stringdata")->SetChildSource(std::make_unique<TShapeSource>(All));
    EXPECT_EQ(Saved(Made), Saved(Tree)) << F.Name << " / all";
    // As UTF-16 and as text the elements take the other way to the builder.
    Tree.SetEncodingName(u"UTF-16");
    Made.SetEncodingName(u"UTF-16");
    EXPECT_EQ(Saved(Made, true), Saved(Tree, true)) << F.Name << " / all as UTF-16";
    EXPECT_EQ(Made.GetRoot()->WriteToString(), Tree.GetRoot()->WriteToString()) << F.Name << " / all as text";
  }
}

// Texts of every length up to forty units with an escaped, control, non-ASCII or surrogate piece
// at every place (and one after another piece), between plain units that all differ: each piece
// falls at every place of a window and of a text's last window.
TEST(XmlWrite, EscapedTextsOfEveryLengthMatchTheTree) {
  const std::u16string Pieces[] = {u"&", u"<", u">", u"'", u"\"", std::u16string(1, u'\0'), u"\u00E9", u"\u4E2D",
                                   u"\U0001F600", u"\u007F\u0080", u"\xD800", u"\xDC00", u"\u00E9\u4E2D&",
                                   u"\t", u"\r\n", u"\u001B",
                                   // Runs of units of three UTF-8 bytes, one ended by a unit of another kind.
                                   u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8\u4E2D\u6587",
                                   u"\u4E2D\uD7FF\uE000\uFFFD\u0800\u4E2D\u4E2D\u4E2D\uFFFE\u4E2D",
                                   u"\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\u4E2D\U0001F600\u4E2D"};
  std::vector<TShape> Shapes;
  for (size_t Length = 0; Length <= 40; ++Length) {
    std::u16string Plain;
    for (size_t I = 0; I < Length; ++I) Plain.push_back(char16_t(u'?' + I % 60));  // '?' to 'z': no entity among them
    for (const std::u16string& Piece : Pieces)
      for (size_t Place = 0; Place <= Length; ++Place) {
        std::u16string Text = Plain;
        Text.insert(Place, Piece);
        if (Place > 2) Text.insert(1, Piece);
        // The attribute's name is written as it is, not escaped.
        Shapes.push_back({u"v", {{u"a", Text}, {u"n" + Text, u"b"}}, {Text}, {}, nullptr});
      }
  }
  TNativeXml Tree(u"xml"), Made(u"xml");
  Tree.LineBreak = Made.LineBreak = xlbCrLf;
  TXmlNode* TreeData = Tree.GetRoot()->NewChild(u"stringdata");
  for (const TShape& S : Shapes) S.Append(*TreeData);
  Made.GetRoot()->NewChild(u"stringdata")->SetChildSource(std::make_unique<TShapeSource>(Shapes));
  EXPECT_EQ(Saved(Made), Saved(Tree));
}

namespace {

// The escaped UTF-8 of Text, one code point after another: the six entities, U+FFFD for a
// surrogate without its other half; Found as the writer tells it.
std::string EscapedByHand(std::u16string_view Text, uint8_t& Found) {
  std::string Out;
  Found = 0;
  const auto Put = [&](uint32_t Code) {
    if (Code < 0x80) {
      Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
      Out += static_cast<char>(0xC0 | (Code >> 6));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
      Out += static_cast<char>(0xE0 | (Code >> 12));
      Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (Code >> 18));
      Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
  };
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    switch (C) {
      case u'&': Out += "&amp;"; continue;
      case u'<': Out += "&lt;"; continue;
      case u'>': Out += "&gt;"; continue;
      case u'\'': Out += "&apos;"; continue;
      case u'"': Out += "&quot;"; continue;
      case 0: Out += "&null;"; Found |= XmlFoundControl; continue;
      default: break;
    }
    if ((C < 0x20 && C != u'\t' && C != u'\n' && C != u'\r') || C >= 0xFFFE) Found |= XmlFoundControl;
    if (C >= 0xD800 && C < 0xDC00 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] < 0xE000) {
      Put(0x10000 + ((uint32_t(C) - 0xD800) << 10) + (uint32_t(Text[I + 1]) - 0xDC00));
      ++I;
    } else if (C >= 0xD800 && C < 0xE000) {
      Put(0xFFFD);
      Found |= XmlFoundLone;
    } else {
      Put(C);
    }
  }
  return Out;
}

}  // namespace

// Long values, whose sixteen-unit blocks are written with every stop in them: a piece of each
// kind at every place of a block and of the text's last units, alone, twice in one block, and
// in runs; the bytes and what the writer finds as the same text written code point by code point.
TEST(XmlWrite, LongValuesAreEscapedAsUnitByUnit) {
  const std::u16string Pieces[] = {u"&", u"<", u">", u"'", u"\"", std::u16string(1, u'\0'), u"\t", u"\r\n",
                                   u"\u001B", u"\u00E9", u"\u07FF", u"\u0800", u"\u4E2D", u"\uFFFE", u"\uFFFF",
                                   u"\U0001F600", u"\xD800", u"\xDC00", u"\u007F\u0080", u"\u00E9&\u4E2D\u00E9",
                                   u"\u0416\u0438\u0432\u0451\u0442 \u0436\u0438\u0432\u0451\u0442"};
  for (size_t Length : {48, 50, 63, 64, 79, 95, 96, 100}) {
    std::u16string Plain;
    for (size_t I = 0; I < Length; ++I) Plain.push_back(char16_t(u'?' + I % 60));  // no entity among them
    for (const std::u16string& Piece : Pieces)
      for (size_t Place = 0; Place <= Length; ++Place)
        for (size_t Again : {size_t(0), size_t(3), size_t(17)}) {
          std::u16string Text = Plain;
          Text.insert(Place, Piece);
          if (Again && Place >= Again) Text.insert(Place - Again, Piece);
          uint8_t Expected = 0;
          const std::string Bytes = EscapedByHand(Text, Expected);
          std::string Room(Text.size() * 6 + 10, '\x55');
          uint8_t Found = 0;
          char* End = TXmlElementWriter::PutValueAt(Room.data(), Text, Found);
          ASSERT_EQ(std::string(Room.data(), End), Bytes) << Length << " " << Place << " " << Again;
          EXPECT_EQ(Found, Expected) << Length << " " << Place << " " << Again;
        }
  }
  // Whole texts of one kind of unit.
  for (const char16_t* Unit : {u"\u0436", u"\u4E2D", u"&", u"\r", u"\U0001F600", u"\xDC00"}) {
    std::u16string Text;
    while (Text.size() < 70) Text += Unit;
    uint8_t Expected = 0, Found = 0;
    std::string Room(Text.size() * 6 + 10, '\0');
    char* End = TXmlElementWriter::PutValueAt(Room.data(), Text, Found);
    EXPECT_EQ(std::string(Room.data(), End), EscapedByHand(Text, Expected));
    EXPECT_EQ(Found, Expected);
  }
}

namespace {

// Text in one byte a unit written from its bytes, beside the same units written as UTF-16: the
// bytes, what is found, and nothing written past the room a value has or read past its bytes
// (they stand alone in a block of their own size). What differs, or nothing.
std::string OneByteUnlikeWide(const std::string& Bytes) {
  std::u16string Wide;
  for (const char C : Bytes) Wide.push_back(static_cast<unsigned char>(C));
  uint8_t Expected = 0;
  const std::string Hand = EscapedByHand(Wide, Expected);
  const size_t Room = Bytes.size() * 6 + 10;
  std::string WideOut(Room + 32, '\x55'), NarrowOut(Room + 32, '\x55');
  uint8_t WideFound = 0, NarrowFound = 0;
  char* WideEnd = TXmlElementWriter::PutValueAt(WideOut.data(), Wide, WideFound);
  const std::unique_ptr<char[]> Alone(new char[Bytes.size()]);
  std::memcpy(Alone.get(), Bytes.data(), Bytes.size());
  char* NarrowEnd = TXmlElementWriter::PutValueAt(NarrowOut.data(), TTextUnits(Alone.get(), nullptr, Bytes.size()), NarrowFound);
  const std::string Narrow(NarrowOut.data(), NarrowEnd);
  if (Narrow != std::string(WideOut.data(), WideEnd) || Narrow != Hand) return "bytes " + Narrow + " for " + Hand;
  if (NarrowFound != WideFound || NarrowFound != Expected) return "found " + std::to_string(NarrowFound);
  if (NarrowOut.compare(Room, 32, std::string(32, '\x55')) != 0) return "written past the room";
  // Long texts: every writer of them, whichever this processor would be given.
  if (Bytes.size() >= 32) {
    std::vector<std::pair<const char*, xmldoc_detail::FLatin1Long>> Writers = {{"sixteen", xmldoc_detail::EncodeLatin1Long<uint8_t>}};
    if (xmldoc_detail::ProcessorHasAvx2()) Writers.emplace_back("AVX2", xmldoc_detail::EncodeLatin1LongAvx2);
    for (const auto& [Name, Writer] : Writers) {
      std::string Out(Room + 32, '\x55');
      uint8_t Found = 0;
      const std::string Written(Out.data(), Writer(Alone.get(), Bytes.size(), Out.data(), Found));
      if (Written != Hand) return std::string(Name) + ": bytes " + Written + " for " + Hand;
      if (Found != Expected) return std::string(Name) + ": found " + std::to_string(Found);
      if (Out.compare(Room, 32, std::string(32, '\x55')) != 0) return std::string(Name) + ": written past the room";
    }
  }
  return {};
}

}  // namespace

// Every byte at every place of texts around the steps' edges (sixteen bytes, the overlapping
// last block, the short texts' reads), alone, twice in one block and in runs; texts of one kind
// of byte; long texts of every byte and of words.
TEST(XmlWrite, OneByteTextsAreWrittenAsTheirUnitsWouldBe) {
  // Every byte on the edges of the short texts' reads, one block, a block and a tail, and the
  // loop of whole blocks; a byte of each kind further on.
  std::vector<size_t> Lengths;
  for (size_t Length = 0; Length <= 18; ++Length) Lengths.push_back(Length);
  for (size_t Length : {31, 32, 33, 34, 47, 48, 49, 63, 64, 65, 79, 80, 95, 96, 97, 127, 128, 129, 159, 160, 161})
    Lengths.push_back(Length);
  std::vector<unsigned> EveryByte, OfEachKind = {0, 1, 9, 10, 13, 0x1F, ' ', '"', '&', '\'', '<', '>', 0x7F, 0x80, 0xBF, 0xC0, 0xE9, 0xFF};
  for (unsigned Byte = 0; Byte < 256; ++Byte) EveryByte.push_back(Byte);
  for (const size_t Length : Lengths) {
    std::string Plain;
    for (size_t I = 0; I < Length; ++I) Plain.push_back(char('?' + I % 60));  // no entity among them
    for (const unsigned Byte : Length < 50 ? EveryByte : OfEachKind)
      for (size_t Place = 0; Place <= Length; ++Place) {
        std::string Text = Plain;
        Text.insert(Place, 1, char(Byte));
        ASSERT_EQ(OneByteUnlikeWide(Text), "") << Length << " " << Byte << " " << Place;
      }
  }
  const std::string Pieces[] = {"&<>'\"", std::string("\0\x01\x1F", 3), "\t\r\n", "\xE9&\xE9", "\x7F\x80\xFF",
                                std::string(20, '\xFF'), std::string(17, '&')};
  for (const size_t Length : {0, 5, 15, 16, 17, 31, 32, 33, 48, 64, 100, 130})
    for (const std::string& Piece : Pieces)
      for (size_t Place = 0; Place <= Length; ++Place)
        for (const size_t Again : {0, 3, 9, 17}) {
          std::string Text(Length, 'a');
          Text.insert(Place, Piece);
          if (Again && Place >= Again) Text.insert(Place - Again, Piece);
          ASSERT_EQ(OneByteUnlikeWide(Text), "") << Length << " " << Piece << " " << Place << " " << Again;
        }
  for (const char Byte : {'\xE9', '&', '\0', '\r', '\x1B', 'x'})
    for (const size_t Length : {1, 3, 8, 16, 31, 70, 1000}) EXPECT_EQ(OneByteUnlikeWide(std::string(Length, Byte)), "") << int(Byte) << " " << Length;
  std::string Every;
  for (int Round = 0; Round < 9; ++Round)
    for (unsigned Byte = 0; Byte < 256; ++Byte) Every.push_back(char(Byte));
  for (size_t Cut = 0; Cut < 40; ++Cut) EXPECT_EQ(OneByteUnlikeWide(Every.substr(Cut, Every.size() - 2 * Cut)), "") << Cut;
  std::string Words;
  while (Words.size() < 1024) Words += "The file could not be saved caf\xE9 &amp; r\xE9sum\xE9 because the disk is full.\r\n";
  EXPECT_EQ(OneByteUnlikeWide(Words), "");
  // Random texts, mostly plain with stops of every kind now and then, of every length to a few
  // blocks of 32 past the loop's bound.
  std::mt19937 Random(122);
  for (int Round = 0; Round < 3000; ++Round) {
    std::string Text(Random() % 200, 'x');
    const unsigned Odds = 1 + Random() % 40;
    for (char& C : Text) C = Random() % Odds ? char('a' + Random() % 26) : char(Random() % 256);
    ASSERT_EQ(OneByteUnlikeWide(Text), "") << Round;
  }
}
