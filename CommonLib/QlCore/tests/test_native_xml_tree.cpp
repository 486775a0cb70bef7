/*
 * Builds and edits trees in memory through TNativeXml and TXmlNode and checks structure,
 * attributes, and how typed values turn into text and back. Most tests start from a document with
 * a named root and hang nodes below it. Options such as StoreDefaults, FloatDigits or BinaryCoding
 * are set on the document and take effect through its nodes. Nodes made without a document show
 * what holds when there is none to ask.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CommonLib/QlCore/native_xml.h"
#include "core/format.h"

using namespace ql;

namespace {

std::string U8(WideStringView Text) { return WideToUtf8(Text); }

}  // namespace

TEST(XmlTree, NewDocumentHasDeclarationAndNamedRoot) {
  TNativeXml Doc(u"xml");
  // A document made with a root name gets a declaration as well, ahead of the root, so the root is
  // the second top node. Without a name the document counts as empty.
  ASSERT_EQ(Doc.GetTopNodes().GetChildCount(), 2);
  const TXmlNode* Declaration = Doc.GetTopNodes().GetChild(0);
  EXPECT_EQ(Declaration->GetNodeKind(), xeDeclaration);
  EXPECT_EQ(Declaration->GetAttributePair(0), u"version=\"1.0\"");
  EXPECT_EQ(Declaration->GetAttributePair(1), u"encoding=\"utf-8\"");
  // An assertion rather than an expectation, because the next lines dereference the root.
  ASSERT_NE(Doc.GetRoot(), nullptr);
  EXPECT_EQ(Doc.GetRoot()->GetName(), u"xml");
  EXPECT_EQ(Doc.GetRoot()->GetLevel(), 0);
  EXPECT_EQ(Doc.GetRoot()->NewChild(u"targets")->GetLevel(), 1);
  EXPECT_EQ(Doc.GetEncodingName(), u"utf-8");
  EXPECT_TRUE(TNativeXml().IsEmptyDocument());
  EXPECT_FALSE(Doc.IsEmptyDocument());
}

TEST(XmlTree, ChildLookupAndStructure) {
  TNativeXml Doc(u"xml");
  TXmlNode& Root = *Doc.GetRoot();
  TXmlNode* Item = Root.NewChild(u"Item");
  EXPECT_EQ(Root.FindChild(u"item"), nullptr);  // case counts
  EXPECT_EQ(Root.FindChild(u"Item"), Item);
  // The first call adds the child and the second finds the same one, so the count stays at two.
  TXmlNode* Excludes = Root.FindOrNewChild(u"excludes");
  EXPECT_EQ(Root.FindOrNewChild(u"excludes"), Excludes);
  EXPECT_EQ(Root.GetChildCount(), 2);
  // An index may be at most the number of children, two here. Beyond that nothing is created and
  // nullptr comes back.
  EXPECT_EQ(Root.NewChildAt(3, u"x"), nullptr);
  EXPECT_EQ(Root.NewChildAt(-1, u"x"), nullptr);
  // The order is now first, Item, excludes. The pointer in Item stays valid although the node has
  // moved to index 1.
  TXmlNode* First = Root.NewChildAt(0, u"first");
  EXPECT_EQ(Root.GetChild(0), First);
  EXPECT_EQ(Root.GetChild(3), nullptr);
  EXPECT_EQ(Root.GetChild(-1), nullptr);
  // Starting the search past the last child finds nothing and is no error.
  EXPECT_EQ(Root.IndexOfChildFrom(u"excludes", 3), -1);
  EXPECT_EQ(Root.IndexOfChild(u"excludes"), 2);

  // Extracting hands ownership to the caller and clears the parent. The children left are first
  // and excludes.
  std::unique_ptr<TXmlNode> Taken = Root.ExtractChild(Item);
  ASSERT_EQ(Taken.get(), Item);
  EXPECT_EQ(Taken->GetParent(), nullptr);
  EXPECT_EQ(Root.GetChildCount(), 2);
  std::unique_ptr<TXmlNode> Loose = TXmlNode::CreateNamed(nullptr, u"loose");
  // The pointer is passed as an lvalue so that a refused insert can leave it with the caller.
  // Index 5 is past the two children, while index 1 is accepted and gives first, loose, excludes.
  EXPECT_FALSE(Root.InsertChild(5, Loose));
  ASSERT_NE(Loose, nullptr);  // refused: still the caller's
  EXPECT_TRUE(Root.InsertChild(1, Loose));
  EXPECT_EQ(Root.GetChild(1)->GetName(), u"loose");
  EXPECT_EQ(Root.GetChild(1)->GetDocument(), nullptr);  // InsertChild leaves the document alone
  // AppendChild returns the new index. Unlike InsertChild it sets the node's document, and it
  // answers a null pointer with -1.
  EXPECT_EQ(Root.AppendChild(std::move(Taken)), 3);
  EXPECT_EQ(Root.GetChild(3)->GetDocument(), &Doc);
  EXPECT_EQ(Root.AppendChild(nullptr), -1);
  // Deleting at an index outside the list does nothing.
  Root.DeleteChild(99);
  Root.DeleteChild(-1);
  EXPECT_EQ(Root.GetChildCount(), 4);
  // Remove returns the node as an owning pointer. Nobody keeps it here, so the node is destroyed
  // at the end of the statement. A node without a parent gives nullptr.
  EXPECT_NE(Root.GetChild(0)->Remove(), nullptr);
  EXPECT_EQ(Root.GetChildCount(), 3);
  EXPECT_EQ(TXmlNode().Remove(), nullptr);
}

TEST(XmlTree, NamesRefuseBlanks) {
  TNativeXml Doc(u"xml");
  // Blank, tab, line feed and carriage return are each refused, also at the end of the name.
  for (const char16_t* Bad : {u"a b", u"a\tb", u"a\nb", u"a\r"}) {
    try {
      Doc.GetRoot()->NewChild(Bad);
      ADD_FAILURE() << U8(Bad);
    } catch (const ENativeXmlError& E) {
      EXPECT_EQ(E.Message(), Format(u"Illegal character in node name \"%s\"", {WideStringView(Bad)}));
    }
  }
  EXPECT_EQ(Doc.GetRoot()->GetChildCount(), 0);  // nothing half-made is left behind
  // An empty name passes the check and still gives an ordinary element.
  TXmlNode* Unnamed = Doc.GetRoot()->NewChild(u"");
  EXPECT_EQ(Unnamed->GetNodeKind(), xeElement);
  EXPECT_TRUE(Unnamed->IsEmptyNode());
}

TEST(XmlTree, ValuesAreStoredEscaped) {
  TXmlNode Node;
  Node.SetValue(u"a<b");
  // GetValueDirect shows the stored text and GetValue decodes it. SetValue takes plain text, so
  // text that is already escaped would be escaped twice.
  EXPECT_EQ(Node.GetValueDirect(), u"a&lt;b");
  EXPECT_EQ(Node.GetValue(), u"a<b");
  Node.SetValueUtf8("\xc3\xa4&");
  EXPECT_EQ(Node.GetValueDirect(), u"\u00e4&amp;");
  EXPECT_EQ(Node.GetValueUtf8(), "\xc3\xa4&");
  // This value is given as narrow text, and the quote is escaped although it is element text.
  auto Named = TXmlNode::CreateNamedValue(nullptr, u"n", "x\"y");
  EXPECT_EQ(Named->GetValueDirect(), u"x&quot;y");
}

TEST(XmlTree, Attributes) {
  TNativeXml Doc(u"xml");
  TXmlNode& Node = *Doc.GetRoot()->NewChild(u"n");
  Node.AddAttribute(u"a", u"1");
  Node.AddAttribute(u"a", u"2");  // never checks for an existing name
  Node.AddAttribute(u"text", u"<'\"&>");
  Node.AddAttribute(u"empty", u"");
  EXPECT_EQ(Node.GetAttributeCount(), 4);
  // Pairs come in the order they were added, each after a blank. For this node without content the
  // text also holds the slash that closes the tag.
  EXPECT_EQ(Node.GetAttributeText(), u" a=\"1\" a=\"2\" text=\"&lt;&apos;&quot;&amp;&gt;\" empty=\"\"/");
  EXPECT_EQ(Node.GetAttribute(u"A"), u"1");  // names match without regard to case
  EXPECT_EQ(Node.GetAttribute(u"TEXT"), u"<'\"&>");
  EXPECT_TRUE(Node.HasAttribute(u"empty"));
  EXPECT_EQ(Node.GetAttribute(u"missing"), u"");
  EXPECT_EQ(Node.IndexOfAttribute(u"missing"), -1);
  EXPECT_EQ(Node.GetAttributeName(2), u"text");
  // The last valid index is 3. Reading outside the range gives empty text instead of an error.
  EXPECT_EQ(Node.GetAttributeName(4), u"");
  EXPECT_EQ(Node.GetAttributePair(-1), u"");

  // Only the first of the two entries named "a" changes, and a name not yet present is added at
  // the end.
  Node.SetAttribute(u"a", u"x'y");
  EXPECT_EQ(Node.GetAttributePair(0), u"a=\"x&apos;y\"");
  Node.SetAttribute(u"new", u"v");
  EXPECT_EQ(Node.GetAttributePair(4), u"new=\"v\"");
  // Replaces the value at the index and keeps the name, which is how the second "a" can be
  // reached.
  Node.SetAttributeAt(1, u"z");
  EXPECT_EQ(Node.GetAttributePair(1), u"a=\"z\"");
  Node.SetAttributeAt(9, u"z");  // ignored
  Node.ClearAttributes();
  EXPECT_EQ(Node.GetAttributeCount(), 0);
  EXPECT_TRUE(Node.IsBlank());
  EXPECT_EQ(TXmlNode().IndexOfAttribute(u"a"), -1);

  Doc.SortedAttributes = true;
  TXmlNode& Sorted = *Doc.GetRoot()->NewChild(u"s");
  Sorted.AddAttribute(u"b", u"1");
  Sorted.AddAttribute(u"C", u"1");
  Sorted.AddAttribute(u"a", u"1");
  // Sorting ignores case. By code unit the capital "C" would come first.
  EXPECT_EQ(Sorted.GetAttributeText(), u" a=\"1\" b=\"1\" C=\"1\"/");
}

// Entries longer than 65535 units and replacements of different lengths keep their neighbours.
TEST(XmlTree, LongAttributesKeepTheirNeighbours) {
  TNativeXml Doc(u"xml");
  TXmlNode& Node = *Doc.GetRoot()->NewChild(u"n");
  // 70000 units do not fit a 16-bit length, so a stored size of that width would cut this entry.
  const WideString Long(70000, u'x');
  Node.AddAttribute(u"a", u"1");
  Node.AddAttribute(u"long", Long);
  Node.AddAttribute(u"c", u"3");
  EXPECT_EQ(Node.GetAttributeCount(), 3);
  EXPECT_EQ(Node.GetAttribute(u"long"), Long);
  EXPECT_EQ(Node.GetAttributePair(2), u"c=\"3\"");
  // The middle entry shrinks from 70000 units to 5, then the first grows from 1 to 70001 plus the
  // escape of "&". The entries behind each must still be found.
  Node.SetAttribute(u"long", u"short");
  Node.SetAttributeAt(0, Long + u"&");
  EXPECT_EQ(Node.GetAttribute(u"a"), Long + u"&");
  EXPECT_EQ(Node.GetAttributeText(), u" a=\"" + Long + u"&amp;\" long=\"short\" c=\"3\"/");
  TXmlNode Copy;
  Copy.Assign(Node);
  EXPECT_EQ(Copy.GetAttributeName(2), u"c");
  EXPECT_EQ(Copy.GetAttribute(u"A"), Long + u"&");
}

TEST(XmlTree, TypedReaders) {
  // Each column is the result expected with the default named below, so -7 or -1.5 mostly marks
  // text that was refused. "5000000000" is too large for 32 bits but fits 64, "$1F" is a number
  // for the integer readers only, and both comma and point are taken as the decimal sign.
  struct Row { const char* Name; const char16_t* Text; bool Bool; int32_t Int; int64_t Int64; double Float; };
  // Defaults: false, -7, -7, -1.5.
  const Row Rows[] = {
      {"yes", u"yes", true, -7, -7, -1.5},
      {"Zero", u"0", false, 0, 0, 0},
      {"true_word", u"True", true, -7, -7, -1.5},
      {"no", u"n", false, -7, -7, -1.5},
      {"decimal", u"42", false, 42, 42, 42},
      {"negative", u"-13", false, -13, -13, -13},
      {"hex_dollar", u"$1F", false, 31, 31, -1.5},
      {"int64_only", u"5000000000", false, -7, 5000000000LL, 5e9},
      {"comma_decimal", u"1,25", false, -7, -7, 1.25},
      {"dot_decimal", u"-0.5", false, -7, -7, -0.5},
      {"empty", u"", false, -7, -7, -1.5},
      {"garbage", u"12abc", false, -7, -7, -1.5},
  };
  for (const Row& R : Rows) {
    TXmlNode Node;
    Node.SetValue(R.Text);
    EXPECT_EQ(Node.ToBool(false), R.Bool) << R.Name;
    EXPECT_EQ(Node.ToInteger(-7), R.Int) << R.Name;
    EXPECT_EQ(Node.ToInt64(-7), R.Int64) << R.Name;
    EXPECT_DOUBLE_EQ(Node.ToFloat(-1.5), R.Float) << R.Name;
    // The same text in an attribute must give the same results as in an element.
    TXmlNode Holder;
    Holder.AddAttribute(u"v", R.Text);
    EXPECT_EQ(Holder.AttributeAsBool(u"v", false), R.Bool) << R.Name;
    EXPECT_EQ(Holder.AttributeAsInteger(u"v", -7), R.Int) << R.Name;
    EXPECT_EQ(Holder.AttributeAsInt64(u"v", -7), R.Int64) << R.Name;
  }
  TXmlNode Node;
  EXPECT_TRUE(Node.ToBool(true));  // empty gives the default
  Node.SetValue(u"0");
  EXPECT_TRUE(Node.ToBool(true));  // "0" is no Boolean text
  EXPECT_EQ(Node.AttributeAsString(u"none", u"dflt"), u"dflt");
  Node.AddAttribute(u"e", u"");
  // An attribute that is present but empty gives the default, just as a missing one does.
  EXPECT_EQ(Node.AttributeAsString(u"e", u"dflt"), u"dflt");
}

TEST(XmlTree, ChildValuesRoundTrip) {
  TNativeXml Doc(u"xml");
  TXmlNode& Root = *Doc.GetRoot();
  // The last argument of most setters is the default. It differs from the value here, so each
  // value is written whatever StoreDefaults says.
  Root.SetChildBool(u"b", true, false);
  Root.SetChildInteger(u"i", -5, 0);
  Root.SetChildInt64(u"l", 1LL << 40, 0);
  Root.SetChildString(u"s", u"x<y", u"");
  Root.SetChildFloat(u"f", 1234.5, 0);
  // The 4 is the least number of digits: 255 becomes "$00FF". Colours come out with eight.
  Root.SetChildHex(u"h", 255, 0, 4);
  Root.SetChildColor(u"c", 0x123456, 0);
  Root.SetChildColor(u"sys", clBtnFace, 0);
  Root.SetAttributeBool(u"ab", false, true);
  Root.SetAttributeInteger(u"ai", 7, 0);
  Root.SetAttributeFloat(u"af", 0.5, 0);
  Root.SetAttributeString(u"as", u"v", u"");
  EXPECT_EQ(Root.ChildAsString(u"b", u""), u"True");
  EXPECT_TRUE(Root.ChildAsBool(u"b", false));
  EXPECT_EQ(Root.ChildAsInteger(u"i", 0), -5);
  EXPECT_EQ(Root.ChildAsInt64(u"l", 0), 1LL << 40);
  EXPECT_EQ(Root.ChildAsString(u"s", u""), u"x<y");
  EXPECT_EQ(Root.ChildAsString(u"f", u""), u"1234.5");
  EXPECT_DOUBLE_EQ(Root.ChildAsFloat(u"f", 0), 1234.5);
  EXPECT_EQ(Root.ChildAsString(u"h", u""), u"$00FF");
  EXPECT_EQ(Root.ChildAsString(u"c", u""), u"$00123456");
  EXPECT_EQ(Root.ChildAsColor(u"c", 0), 0x123456);
  EXPECT_EQ(Root.ChildAsColor(u"sys", 0), ColorToRGB(clBtnFace));  // written as its RGB value
  EXPECT_EQ(Root.ChildAsColor(u"none", 77), 77);
  // Only a missing child gives the default. A child whose text is no colour raises an error.
  EXPECT_THROW(Root.ChildAsColor(u"s", 0), EConvertError);
  EXPECT_EQ(Root.GetAttribute(u"ab"), u"False");
  EXPECT_EQ(Root.GetAttribute(u"ai"), u"7");
  EXPECT_EQ(Root.GetAttribute(u"af"), u".5");
  EXPECT_EQ(Root.ChildAsInteger(u"none", 3), 3);
  EXPECT_EQ(Root.ChildAsString(u"none", u"d"), u"d");

  // Values equal to their default are left out only while defaults are not stored.
  Doc.StoreDefaults = false;
  TXmlNode& Off = *Root.NewChild(u"off");
  // Both values and the attribute equal their defaults, so no child or attribute is made and the
  // node stays blank.
  Off.SetChildInteger(u"Size", 14, 14);
  Off.SetChildBool(u"Bold", false, false);
  Off.SetAttributeString(u"a", u"", u"");
  EXPECT_TRUE(Off.IsBlank());
  Off.SetChildInteger(u"Size", 15, 14);
  // Reading with default 0 shows that 15 really was stored.
  EXPECT_EQ(Off.ChildAsInteger(u"Size", 0), 15);
}

TEST(XmlTree, FloatNumberForm) {
  // Digits is the number of significant digits and Exponent allows the E form. With six digits,
  // 1e7 has eight places and stays plain, while 1e10 has eleven and becomes "1.00000E10". Without
  // the E form the same number is written out. A leading zero before the point is left off.
  struct Row { double Value; int Digits; bool Exponent; const char16_t* Text; };
  const Row Rows[] = {
      {0, 6, true, u"0"},
      {1234.5, 6, true, u"1234.5"},
      {1200, 6, true, u"1200"},
      {0.5, 6, true, u".5"},
      {0.05, 6, true, u".05"},
      {-2.25, 6, true, u"-2.25"},
      {1e10, 6, true, u"1.00000E10"},
      {1e7, 6, true, u"10000000"},    // p = d + 2: still plain
      {1e10, 6, false, u"10000000000"},
      {0.001, 6, true, u"1E-3"},
      {0.00123, 6, true, u"1.23E-3"},
      {0.001, 6, false, u".001"},
      {3.14159265, 3, true, u"3.14"},
      {9.9999999, 6, true, u"10"},    // rounding carries into a new digit
      {123456789, 9, true, u"123456789"},
  };
  for (const Row& R : Rows) {
    TNativeXml Doc(u"r");
    Doc.FloatDigits = R.Digits;
    Doc.FloatExponent = R.Exponent;
    // No value in the table equals the default -1, so each one is written.
    Doc.GetRoot()->SetAttributeFloat(u"v", R.Value, -1);
    EXPECT_EQ(U8(Doc.GetRoot()->GetAttribute(u"v")), U8(R.Text)) << R.Value << " d=" << R.Digits;
  }
  // The range is checked when a number is written, not when FloatDigits is set: the assignment
  // stands outside the try block. Nine digits work in the table above and ten are refused.
  for (int Digits : {0, 10}) {
    TNativeXml Doc(u"r");
    Doc.FloatDigits = Digits;
    try {
      Doc.GetRoot()->SetChildFloat(u"v", 1.0, 0);
      ADD_FAILURE() << Digits;
    } catch (const ENativeXmlError& E) {
      EXPECT_EQ(E.Message(), u"Significant digits out of range");
    }
  }
}

TEST(XmlTree, DateTimeForm) {
  TNativeXml Doc(u"r");
  TXmlNode& Root = *Doc.GetRoot();
  // A value without a time of day is written as the date alone. Otherwise the time follows with
  // three digits of milliseconds and "Z".
  Root.SetChildDateTime(u"d", EncodeDate(2010, 3, 9), 0);
  Root.SetChildDateTime(u"t", EncodeDateTime(2010, 3, 9, 14, 5, 7, 30), 0);
  EXPECT_EQ(Root.ChildAsString(u"d", u""), u"2010-03-09");
  EXPECT_EQ(Root.ChildAsString(u"t", u""), u"2010-03-09T14:05:07.030Z");
  EXPECT_DOUBLE_EQ(Root.ChildAsDateTime(u"t", 0), EncodeDateTime(2010, 3, 9, 14, 5, 7, 30));

  // The time is read only from longer text: "2010-03-09T14:05" has 16 characters and gives just
  // the date, while unreadable seconds count as zero. The digits after the point are a number of
  // milliseconds, so ".5" is 5 ms and not half a second. A bad hour gives the default as a whole,
  // not the valid date in front of it.
  struct Row { const char* Name; const char16_t* Text; TDateTime Expected; };
  const TDateTime Dflt = 1.0;
  const Row Rows[] = {
      {"date_only", u"2010-03-09", EncodeDate(2010, 3, 9)},
      {"sixteen_chars_no_time", u"2010-03-09T14:05", EncodeDate(2010, 3, 9)},
      {"no_seconds", u"2010-03-09T14:05:xx", EncodeDateTime(2010, 3, 9, 14, 5, 0, 0)},
      {"no_z_needed", u"2010-03-09 14:05:07.5", EncodeDateTime(2010, 3, 9, 14, 5, 7, 5)},
      {"bad_month", u"2010-13-09", Dflt},
      {"bad_hour", u"2010-03-09T25:05:07", Dflt},
      {"short", u"2010", Dflt},
      {"empty", u"", Dflt},
  };
  for (const Row& R : Rows) {
    TXmlNode Node;
    Node.SetValue(R.Text);
    EXPECT_DOUBLE_EQ(Node.ToDateTime(Dflt), R.Expected) << R.Name;
  }
}

TEST(XmlTree, CompoundValues) {
  TNativeXml Doc(u"r");
  TXmlNode& Root = *Doc.GetRoot();
  TXmlFont Font;
  Font.Name = u"Tahoma";
  Font.Size = 9;
  Font.Bold = true;
  Font.Color = clRed;
  Root.SetChildFont(u"font", Font);
  TXmlFont Back;
  Root.ChildAsFont(u"font", Back);
  EXPECT_EQ(Back.Name, u"Tahoma");
  EXPECT_EQ(Back.Size, 9);
  EXPECT_TRUE(Back.Bold);
  EXPECT_FALSE(Back.Italic);
  EXPECT_EQ(Back.Color, clRed);
  // Back still holds the font read before. The checks show that a missing node overwrites the
  // fields with defaults instead of leaving them.
  Root.ChildAsFont(u"nofont", Back);
  EXPECT_EQ(Back.Name, u"Arial");
  EXPECT_EQ(Back.Size, 14);
  EXPECT_FALSE(Back.Bold);

  TXmlPen Pen;
  Pen.Width = 3;
  Root.SetChildPen(u"pen", Pen);
  TXmlPen PenBack;
  // Cleared first, so that the 3 can only come from the document.
  PenBack.Width = 0;
  Root.ChildAsPen(u"pen", PenBack);
  EXPECT_EQ(PenBack.Width, 3);
  EXPECT_EQ(PenBack.Mode, 4);
  // Missing children take the reading defaults, which differ from the writing ones.
  Root.NewChild(u"barepen");
  // PenBack holds width 3 from the last read, so the 1 is the reading default and not a leftover.
  Root.ChildAsPen(u"barepen", PenBack);
  EXPECT_EQ(PenBack.Mode, 4);
  EXPECT_EQ(PenBack.Width, 1);
  TXmlBrush Brush;
  Brush.Color = clBlack;
  Root.ChildAsBrush(u"nobrush", Brush);
  EXPECT_EQ(Brush.Color, clWhite);
}

TEST(XmlTree, BinaryValues) {
  const uint8_t Data[] = {0x00, 0x01, 0xAB, 0xFF, 0x10};
  for (TXmlBinaryCoding Coding : {xbcHex, xbcBase64}) {
    TNativeXml Doc(u"r");
    Doc.BinaryCoding = Coding;
    TXmlNode& Node = *Doc.GetRoot()->NewChild(u"bin");
    Node.WriteBinary(Data, sizeof Data);
    // Five bytes take ten hexadecimal digits. In Base64 their 40 bits take seven characters and
    // one "=" to fill the group of four.
    EXPECT_EQ(Node.GetValue(), Coding == xbcHex ? u"0001ABFF10" : u"AAGr/xA=");
    ASSERT_EQ(Node.BinaryLength(), sizeof Data);
    uint8_t Back[sizeof Data] = {};
    Node.ReadBinary(Back, sizeof Back);
    EXPECT_EQ(std::memcmp(Back, Data, sizeof Data), 0);
    uint8_t More[8];
    try {
      // Asking for eight bytes when five are stored is an error, not a short read.
      Node.ReadBinary(More, sizeof More);
      ADD_FAILURE();
    } catch (const ENativeXmlError& E) {
      EXPECT_EQ(E.Message(), u"Missing data in binary stream");
    }
    // Neither text has a possible length: three hexadecimal digits make no whole byte, and six
    // Base64 characters are no multiple of four.
    Node.SetValue(Coding == xbcHex ? u"ABC" : u"AAGr/x");
    try {
      Node.BinaryLength();
      ADD_FAILURE();
    } catch (const ENativeXmlError& E) {
      EXPECT_EQ(E.Message(), u"Error while calculating streamlength");
    }
    // Writing no bytes replaces the bad text with an empty value.
    Node.WriteBinary(Data, 0);
    EXPECT_EQ(Node.GetValueDirect(), u"");
  }

  // Long data is broken into indented lines of 76 characters in readable output.
  TNativeXml Doc(u"r");
  Doc.BinaryCoding = xbcHex;
  Doc.LineBreak = xlbLf;
  TXmlNode& Node = *Doc.GetRoot()->NewChild(u"bin");
  // 40 bytes make 80 digits, so the first line takes 76 of them, or 38 bytes, and the second the
  // last four. Each line starts with a break and the node's indent, and one more such pair comes
  // before the close tag.
  std::vector<uint8_t> Long(40, 0x5A);
  Node.WriteBinary(Long.data(), Long.size());
  WideString Expected = u"\n  ";
  for (int I = 0; I < 38; ++I) Expected += u"5A";
  Expected += u"\n  5A5A\n  ";
  EXPECT_EQ(Node.GetValueDirect(), Expected);
  std::vector<uint8_t> Back(40);
  // Reading has to pass over the breaks and blanks that writing put in.
  Node.ReadBinary(Back.data(), Back.size());
  EXPECT_EQ(Back, Long);
}

TEST(XmlTree, AssignCopiesDeeplyEvenFromOwnSubtree) {
  TNativeXml Doc(u"r");
  TXmlNode& Root = *Doc.GetRoot();
  TXmlNode* A = Root.NewChild(u"a");
  A->AddAttribute(u"k", u"v");
  A->UserData = 9;
  A->NewChild(u"b")->SetValue(u"text");
  TXmlNode Copy;
  Copy.Assign(*A);
  EXPECT_EQ(Copy.GetName(), u"a");
  EXPECT_EQ(Copy.UserData, 9);
  EXPECT_EQ(Copy.GetAttribute(u"k"), u"v");
  ASSERT_EQ(Copy.GetChildCount(), 1);
  // The copied children belong to the copy, not to the node they came from.
  EXPECT_EQ(Copy.GetChild(0)->GetParent(), &Copy);
  EXPECT_EQ(Copy.GetChild(0)->GetValue(), u"text");

  // A lies inside Root, so its content must be taken over before the old children go. The pointer
  // must not be used afterwards.
  Root.Assign(*A);  // the source is freed by the assignment itself
  EXPECT_EQ(Root.GetName(), u"a");
  ASSERT_EQ(Root.GetChildCount(), 1);
  EXPECT_EQ(Root.GetChild(0)->GetName(), u"b");
  EXPECT_EQ(Root.GetChild(0)->GetParent(), &Root);

  TNativeXml Other;
  Other.LineBreak = xlbLf;
  // Assigning a document takes over its settings too, so the line break set just above is lost.
  // The copied nodes point to the new document.
  Other.Assign(Doc);
  EXPECT_EQ(Other.LineBreak, xlbCompact);
  EXPECT_EQ(Other.GetRoot()->GetName(), u"a");
  EXPECT_EQ(Other.GetRoot()->GetChild(0)->GetDocument(), &Other);
  // Assigning a node makes it the only top node: the declaration from the earlier assignment is
  // gone.
  Other.Assign(Copy);
  EXPECT_EQ(Other.GetTopNodes().GetChildCount(), 1);
  EXPECT_EQ(Other.GetRoot()->GetDocument(), &Other);
}

TEST(XmlTree, EncodingNameFollowsTheDeclaration) {
  TNativeXml Doc(u"r");
  // An empty name does not stay empty: the document then reports "utf-8".
  Doc.SetEncodingName(u"");
  EXPECT_EQ(Doc.GetEncodingName(), u"utf-8");
  // The name is kept in the declaration's encoding attribute, so both ways of asking agree.
  Doc.SetEncodingName(u"windows-1252");
  EXPECT_EQ(Doc.GetTopNodes().GetChild(0)->GetAttribute(u"encoding"), u"windows-1252");
  EXPECT_EQ(Doc.GetEncodingName(), u"windows-1252");
}
