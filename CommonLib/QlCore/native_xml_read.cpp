// The XML document object and reading: encoding detection, conversion to UTF-16 and the tag
// parser that builds the node tree.
#include <algorithm>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/native_xml_internal.h"
#include "core/code_pages.h"
#include "core/format.h"
#include "core/streams.h"

namespace ql {

using namespace xmldoc_detail;

namespace {

// BigEndian picks the byte order, so both UTF-16 forms come through here in spite of the name. Two
// bytes make one unit: 3C 00 with the low byte first gives "<". A single byte left over at the end
// is dropped, and surrogates are copied as they come.
WideString Utf16LeToWide(std::string_view Bytes, bool BigEndian) {
  WideString Text;
  Text.reserve(Bytes.size() / 2);
  for (size_t I = 0; I + 1 < Bytes.size(); I += 2) {
    const auto B0 = static_cast<uint8_t>(Bytes[I]), B1 = static_cast<uint8_t>(Bytes[I + 1]);
    Text.push_back(BigEndian ? WideChar(B0 << 8 | B1) : WideChar(B1 << 8 | B0));
  }
  return Text;
}

// Takes four bytes per character and drops an incomplete group at the end. Values that are no
// character (above 10FFFF, or in the surrogate range) become U+FFFD, so one bad group does not end
// the conversion.
WideString Utf32ToWide(std::string_view Bytes, bool BigEndian) {
  WideString Text;
  Text.reserve(Bytes.size() / 4);
  for (size_t I = 0; I + 3 < Bytes.size(); I += 4) {
    uint32_t Code = 0;
    for (int K = 0; K < 4; ++K) {
      // The index runs so that the most significant byte comes first in either order: 0, 1, 2, 3
      // for big endian and 3, 2, 1, 0 for little endian.
      const auto B = static_cast<uint8_t>(Bytes[I + (BigEndian ? K : 3 - K)]);
      Code = Code << 8 | B;
    }
    if (Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) {
      Text.push_back(u'\uFFFD');
    } else if (Code >= 0x10000) {
      // Characters above FFFF need a surrogate pair. For 1F600 the rest after the subtraction is
      // F600; its upper bits (3D) give D83D and its lower ten bits (200) give DE00.
      Code -= 0x10000;
      Text.push_back(static_cast<WideChar>(0xD800 + (Code >> 10)));
      Text.push_back(static_cast<WideChar>(0xDC00 + (Code & 0x3FF)));
    } else {
      Text.push_back(static_cast<WideChar>(Code));
    }
  }
  return Text;
}

// The bytes of an XML stream as UTF-16 text, by the code page that detection found.
WideString DecodeXmlBytes(std::string_view Bytes, int32_t CodePage) {
  // The 16-bit and 32-bit forms must leave before the cut at the first zero byte below, since
  // plain Latin text in them is full of zero bytes and would end after its first character or
  // before it.
  switch (CodePage) {
    case 1200: return Utf16LeToWide(Bytes, false);
    case 1201: return Utf16LeToWide(Bytes, true);
    case 12000: return Utf32ToWide(Bytes, false);
    case 12001: return Utf32ToWide(Bytes, true);
    case UnsupportedByteOrderMark: throw ENativeXmlError(Format(res::SUnsupportedStreamEncoding, {CodePage}));
    default: break;
  }
  // The 8-bit conversions end at the first zero byte.
  const size_t Zero = Bytes.find('\0');
  if (Zero != std::string_view::npos) Bytes = Bytes.substr(0, Zero);
  if (CodePage == 65001) return Utf8ToWide(Bytes);
  WideString Text = AnsiToWide(Bytes, static_cast<uint32_t>(CodePage));
  // An empty result from bytes that were not empty is taken as a code page the conversion cannot
  // handle. Empty input is no error here; it ends later in ReadFromText as a document without a
  // root.
  if (Text.empty() && !Bytes.empty()) throw ENativeXmlError(Format(res::SUnsupportedStreamEncoding, {CodePage}));
  return Text;
}

struct TTagToken {
  const char16_t* Text;
  TXmlNodeKind Kind;
};

// Longest first, so the first match is the longest one.
const TTagToken kTagTokens[] = {
    {u"<?xml-stylesheet", xeStylesheet}, {u"<!NOTATION", xeDtdNotation}, {u"<![CDATA[", xeCData},
    {u"<!DOCTYPE", xeDoctype},           {u"<!ELEMENT", xeDtdElement},   {u"<!ATTLIST", xeDtdAttList},
    {u"<!ENTITY", xeDtdEntity},          {u"<?xml", xeDeclaration},      {u"<!--", xeComment},
    {u"<!", xeOtherMarkup},              {u"<?", xeOtherInstruction},    {u"<", xeElement},
};

// Items of a tag: blank-separated outside quotes, then "a", "=", "\"x\"" joined into a="x".
std::vector<WideString> SplitTagItems(WideStringView Text) {
  // A quote opened by one kind of quotation mark ends only at the same kind, so a="it's" stays one
  // item. An unclosed quote runs to the end of the text.
  Text = TrimBlanks(Text);
  std::vector<WideString> Items;
  size_t I = 0;
  while (I < Text.size()) {
    while (I < Text.size() && IsXmlBlank(Text[I])) ++I;
    if (I >= Text.size()) break;
    WideString Item;
    WideChar Quote = 0;
    while (I < Text.size() && (Quote || !IsXmlBlank(Text[I]))) {
      const WideChar C = Text[I++];
      if (Quote) {
        if (C == Quote) Quote = 0;
      } else if (C == u'"' || C == u'\'') {
        Quote = C;
      }
      Item.push_back(C);
    }
    Items.push_back(std::move(Item));
  }
  // Whether an item joins the one before it depends only on the items as split, so the joined
  // runs are built in one pass.
  std::vector<WideString> Joined;
  for (size_t K = 0; K < Items.size(); ++K) {
    // The index 0 is valid: an item is started at a unit that is not blank, so it holds at least
    // that one.
    const WideChar First = Items[K][0];
    // A quoted item joins only after an item with "=", which keeps the quoted identifiers of a
    // DOCTYPE apart: in html PUBLIC "x" the last item stays separate. For a = "x", the "=" joins
    // first, then the quoted part, giving a="x".
    const bool Joins = K > 0 && (First == u'=' || ((First == u'"' || First == u'\'') &&
                                                    Items[K - 1].find(u'=') != WideString::npos));
    if (Joins)
      Joined.back() += Items[K];
    else
      Joined.push_back(Items[K]);
  }
  Items.swap(Joined);
  return Items;
}

// Joins the items from index From on, with Separator between them; callers pass 1 to leave out the
// name. If From is past the last item the result is empty.
WideString JoinItems(const std::vector<WideString>& Items, size_t From, WideStringView Separator) {
  WideString Result;
  for (size_t I = From; I < Items.size(); ++I) {
    if (I > From) Result += Separator;
    Result += Items[I];
  }
  return WideString(TrimBlanks(Result));
}

}  // namespace

// The tag parser over UTF-16 text; one per read.
class TXmlReader {
 public:
  // The reader keeps a view of Text, not a copy, so the text must outlive it. Document may be
  // null, for a node without one; then there are no events, no progress and no way to stop.
  TXmlReader(TNativeXml* Document, WideStringView Text) : FDocument(Document), FText(Text) {}

  // Index of the next unit to read. It is public because TXmlNode::ReadFromStream turns it back
  // into a stream position.
  size_t Pos = 0;

  bool Eof() const { return Pos >= FText.size(); }

  // Reads one node with all it contains into Node, which the caller has already put in its place
  // in the tree. Depth is the nesting level, 0 for top nodes; ReadContent and ReadDocType call
  // back here with Depth + 1.
  void ReadNode(TXmlNode& Node, int Depth) {
    if (Stopped()) return;
    try {
      ReadNodeBody(Node, Depth);
    } catch (...) {
      // A node that failed is reported too, so OnNodeRead sees the partly read node and then its
      // ancestors as the exception passes up through them. The normal call below stands outside
      // the try block, so an exception from a handler there does not report the same node twice.
      Finish(Node);
      throw;
    }
    Finish(Node);
  }

 private:
  bool Stopped() const { return FDocument && FDocument->StopReading; }
  int64_t ByteSize() const { return static_cast<int64_t>(FText.size()) * 2; }

  void Finish(TXmlNode& Node) {
    if (!FDocument || FDocument->StopReading) return;
    // Positions are reported in bytes, two per UTF-16 unit, to match ByteSize.
    FDocument->Progress(static_cast<int64_t>(Pos) * 2, ByteSize());
    if (FDocument->OnNodeRead) FDocument->OnNodeRead(*FDocument, Node);
  }

  void NodeStart(TXmlNode& Node) {
    if (FDocument && FDocument->OnNodeStart) FDocument->OnNodeStart(*FDocument, Node);
  }

  void SkipBlanks() {
    while (!Eof() && IsXmlBlank(FText[Pos])) ++Pos;
  }

  // substr clips at the end of the text, so a token longer than what is left compares unequal. Pos
  // must not be past the end, where substr would throw.
  bool At(WideStringView Token) const { return FText.substr(Pos, Token.size()) == Token; }

  // Text up to Close (not included), the position after it; the rest of the text without one.
  WideStringView ReadUpTo(WideStringView Close) {
    const size_t End = FText.find(Close, Pos);
    const size_t Stop = End == WideStringView::npos ? FText.size() : End;
    const WideStringView Result = FText.substr(Pos, Stop - Pos);
    Pos = End == WideStringView::npos ? FText.size() : End + Close.size();
    return Result;
  }

  // Text up to ">" outside quotes; the position after it.
  WideStringView ReadTagText() {
    // A ">" inside quotes does not end the tag: for a t="1>0"> the result is a t="1>0". Without an
    // ending ">" the rest of the text is returned and Pos is left at the end.
    const size_t Start = Pos;
    WideChar Quote = 0;
    while (!Eof()) {
      const WideChar C = FText[Pos];
      if (Quote) {
        if (C == Quote) Quote = 0;
      } else if (C == u'"' || C == u'\'') {
        Quote = C;
      } else if (C == u'>') {
        // The length is computed from Pos before the increment, so the ">" is left out of the
        // result but stepped over.
        return FText.substr(Start, Pos++ - Start);
      }
      ++Pos;
    }
    return FText.substr(Start);
  }

  void ReadNodeBody(TXmlNode& Node, int Depth) {
    SkipBlanks();
    // At the end of the text the node stays empty. Callers rely on this: they add a node first and
    // remove it again if IsEmptyNode holds.
    if (Eof()) return;
    if (FText[Pos] != u'<') {
      // One unit is passed per call, and the node stays empty. ReadFromText therefore adds and
      // removes one node for each stray unit between top nodes.
      ++Pos;  // stray text outside elements is passed over
      return;
    }
    // The last entry, "<", is the fallback; it matches whatever the others do not, as the current
    // unit is known to be "<".
    const TTagToken* Token = &kTagTokens[std::size(kTagTokens) - 1];
    for (const TTagToken& T : kTagTokens)
      if (At(T.Text)) {
        Token = &T;
        break;
      }
    const TXmlNodeKind Kind = Token->Kind;
    Node.FNodeKind = Kind;
    // For these kinds only the "<" is passed, so the first item of the tag is its name ("a",
    // "?xml" or "?xml-stylesheet"). The attribute loop below can then start at item 1 for all
    // three. For the other kinds the whole token is passed.
    if (Kind == xeElement || Kind == xeDeclaration || Kind == xeStylesheet)
      Pos += 1;
    else
      Pos += std::char_traits<char16_t>::length(Token->Text);

    switch (Kind) {
      case xeComment: return ReadSpecial(Node, u"Comment", u"-->");
      case xeCData: return ReadSpecial(Node, u"CData", u"]]>");
      case xeOtherMarkup: return ReadSpecial(Node, u"Special", u">");
      case xeOtherInstruction: return ReadSpecial(Node, u"Special", u"?>");
      case xeDoctype:
        Node.FName = u"DTD";
        NodeStart(Node);
        return ReadDocType(Node, Depth);
      case xeDtdElement:
      case xeDtdAttList:
      case xeDtdEntity:
      case xeDtdNotation: {
        // The first item becomes the name and the others the value, one per line. A quoted entity
        // text with blanks stays one item.
        const std::vector<WideString> Items = SplitTagItems(ReadTagText());
        Node.FName = Items.empty() ? WideString() : Items[0];
        Node.FValue = JoinItems(Items, 1, u"\r\n");
        NodeStart(Node);
        return;
      }
      default: break;
    }

    // Element, declaration or style sheet.
    WideStringView TagText = ReadTagText();
    bool SelfClosed = false;
    if (Kind == xeElement) {
      // The slash must go before the tag is split; otherwise <a/> would get the name "a/". In <a
      // b="1"/> it would end up in the attribute entry.
      if (!TagText.empty() && TagText.back() == u'/') {
        SelfClosed = true;
        TagText.remove_suffix(1);
      }
    } else if (!TagText.empty() && TagText.back() == u'?') {
      TagText.remove_suffix(1);
    }
    const std::vector<WideString> Items = SplitTagItems(TagText);
    if (Kind == xeDeclaration) {
      Node.FName = u"xml";
    } else if (Kind == xeStylesheet) {
      Node.FName = u"xml-stylesheet";
      // The value keeps everything after the 15 units of "?xml-stylesheet" as written, while the
      // same text is also split into attributes below. The min guards the call against a shorter
      // tag text.
      Node.FValue = TrimBlanks(TagText.substr(std::min<size_t>(TagText.size(), 15)));  // after "?xml-stylesheet"
    } else {
      if (Items.empty()) throw ENativeXmlError(res::SMissingElementName);
      Node.FName = Items[0];
    }
    for (size_t I = 1; I < Items.size(); ++I) Node.InsertAttributeEntry(Items[I]);
    // OnNodeStart runs when name and attributes are known but before the content, so a handler can
    // look at them and set StopReading to skip the rest.
    NodeStart(Node);
    if (SelfClosed || Kind != xeElement) return;
    ReadContent(Node, Depth);
  }

  void ReadSpecial(TXmlNode& Node, const char16_t* Name, WideStringView Close) {
    Node.FName = Name;
    NodeStart(Node);
    // The handler called just before may have stopped the reading; the node then keeps its name
    // and an empty value.
    if (Stopped()) return;
    Node.FValue = ReadUpTo(Close);
  }

  // Turns the gathered text into a character data child, or drops it if it is blank, and leaves
  // Text empty for the next run. Final marks the text before the closing tag. The text is stored
  // as written, still escaped; GetValue resolves the escapes.
  void FlushText(TXmlNode& Node, WideString& Text, bool Final, bool HadChildren) {
    const bool HasContent = std::any_of(Text.begin(), Text.end(), [](WideChar C) { return C > u' '; });
    // Blank text survives only as the whole content of an element, as in <a>  </a>, and only if
    // the document asks for it. Between children it is taken as layout.
    const bool KeepBlank = !Text.empty() && Final && !HadChildren && FDocument && FDocument->KeepBlankText;
    if (HasContent || KeepBlank) {
      auto TextNode = TXmlNode::CreateKind(FDocument, xeCharData);
      TextNode->FValue = std::move(Text);
      Node.AppendChild(std::move(TextNode));
    }
    Text.clear();
  }

  void ReadContent(TXmlNode& Node, int Depth) {
    // Reading is recursive, so this limit bounds the use of the call stack. It counts elements
    // with content; a self-closed element does not get here.
    if (Depth >= TNativeXml::MaxReadDepth)
      throw ENativeXmlError(Format(res::SNestingTooDeep, {TNativeXml::MaxReadDepth, Node.FName}));
    WideString Text;
    Text.reserve(256);
    bool HadChildren = false;
    bool CrAfterLastChild = false;
    size_t Gathered = 0;
    for (;;) {
      // A stop leaves the tree as far as it was built; text gathered since the last child is not
      // added.
      if (Stopped()) return;
      if (Eof()) throw ENativeXmlError(Format(res::SMissingCloseTag, {Node.FName}));
      const WideChar C = FText[Pos];
      if (C != u'<') {
        Text.push_back(C);
        if (C == u'\r') CrAfterLastChild = true;
        ++Pos;
        // Long text brings no node events, so progress is also reported after each 4096 units of
        // it.
        if (++Gathered % 4096 == 0 && FDocument) FDocument->Progress(static_cast<int64_t>(Pos) * 2, ByteSize());
        continue;
      }
      // The place of "<" is kept because blanks may stand between it and the slash, as in < /a>.
      // If no slash follows, Pos goes back there so that ReadNode sees the whole tag.
      const size_t Lt = Pos++;
      SkipBlanks();
      if (Eof()) throw ENativeXmlError(Format(res::SMissingDataAfterLt, {Node.FName}));
      if (FText[Pos] == u'/') {
        ++Pos;
        break;
      }
      // The text before a child must become a node before the child is added, or the order of
      // mixed content would be lost.
      FlushText(Node, Text, false, HadChildren);
      Pos = Lt;
      TXmlNode* Child = Node.GetChild(Node.AppendChild(std::make_unique<TXmlNode>(FDocument)));
      ReadNode(*Child, Depth + 1);
      // The comment is read in full first, since that is what moves Pos past it, and its events
      // have run by then. HadChildren is still set, so the element no longer counts as one with
      // text alone.
      if (FDocument && FDocument->SkipComments && Child->FNodeKind == xeComment)
        Node.DeleteChild(Node.GetChildCount() - 1);
      HadChildren = true;
      CrAfterLastChild = false;
    }
    const size_t Gt = FText.find(u'>', Pos);
    if (Gt == WideStringView::npos) throw ENativeXmlError(Format(res::SMissingGtInCloseTag, {Node.FName}));
    const WideStringView CloseName = TrimBlanks(FText.substr(Pos, Gt - Pos));
    Pos = Gt + 1;
    // The names are compared without regard to case, so </A> closes <a>. The check comes before
    // the last text is added.
    if (!SameTextFold(CloseName, Node.FName)) throw ENativeXmlError(Format(res::SIncorrectCloseTag, {Node.FName}));
    FlushText(Node, Text, true, HadChildren);
    // A CR between the last child and the closing tag is taken as a sign of indented output. Line
    // ends and spaces at the end of the text nodes are then layout: with a CR before the closing
    // tag, "x", CR, LF and two spaces before a child become "x".
    if (HadChildren && CrAfterLastChild) {
      for (int I = 0; I < Node.GetChildCount(); ++I) {
        TXmlNode* Child = Node.GetChild(I);
        if (Child->FNodeKind != xeCharData) continue;
        WideString& V = Child->FValue;
        while (!V.empty() && (V.back() == u'\n' || V.back() == u'\r' || V.back() == u' ')) V.pop_back();
      }
    }
    // Leading text moves into the element itself, so <a>hi<b/></a> has the value "hi" and the one
    // child b. Text after a child stays a node of its own. This must follow the trimming above,
    // which works on the nodes.
    TXmlNode* First = Node.GetChild(0);
    if (First && First->FNodeKind == xeCharData) {
      Node.FValue = std::move(First->FValue);
      Node.DeleteChild(0);
    }
  }

  void ReadDocType(TXmlNode& Node, int Depth) {
    const size_t Start = Pos;
    while (!Eof() && FText[Pos] != u'[' && FText[Pos] != u'>') ++Pos;
    const std::vector<WideString> Items = SplitTagItems(FText.substr(Start, Pos - Start));
    if (!Items.empty()) Node.FName = Items[0];
    // Name and identifiers are what stands before "[" or ">". They are joined by single blanks,
    // whatever blanks the source had.
    Node.FValue = JoinItems(Items, 1, u" ");
    if (Eof()) return;
    // A ">" ends a DOCTYPE without internal subset; otherwise the unit just passed is the "[" and
    // declarations follow as children.
    if (FText[Pos++] == u'>') return;
    // Declarations up to the "]" that closes the internal subset.
    for (;;) {
      SkipBlanks();
      if (Eof() || Stopped()) break;
      if (FText[Pos] == u']') {
        ++Pos;
        break;
      }
      // Anything that does not start with "<", such as a parameter entity reference, is passed
      // over unit by unit.
      if (FText[Pos] != u'<') {
        ++Pos;
        continue;
      }
      if (Depth + 1 >= TNativeXml::MaxReadDepth)
        throw ENativeXmlError(Format(res::SNestingTooDeep, {TNativeXml::MaxReadDepth, Node.FName}));
      TXmlNode* Child = Node.GetChild(Node.AppendChild(std::make_unique<TXmlNode>(FDocument)));
      ReadNode(*Child, Depth + 1);
      // A declaration without name or content, such as <!ELEMENT>, leaves no trace in the tree.
      if (Child->IsEmptyNode()) Node.RemoveNode(Child);
    }
    ReadUpTo(u">");
  }

  TNativeXml* FDocument;
  WideStringView FText;
};

// ---- The document ---------------------------------------------------------------------------

TNativeXml::TNativeXml() : FTopNodes(std::make_unique<TXmlNode>(this)) { Clear(); }

// The first constructor has run Clear by now, so the nameless root exists and GetRoot is not null.
TNativeXml::TNativeXml(WideStringView RootName) : TNativeXml() { GetRoot()->SetName(RootName); }

TNativeXml::~TNativeXml() = default;

void TNativeXml::ResetDefaults() {
  StopReading = false;
  BinaryCoding = xbcBase64;
  SkipComments = false;
  FloatExponent = true;
  FloatDigits = 6;
  IndentText = u"  ";
  FullEndTags = false;
  StoreDefaults = true;
  LineBreak = xlbCompact;
  SortedAttributes = false;
  KeepBlankText = false;
}

// Gives the document its starting form: a declaration at index 0 and a nameless element as root.
// The defaults come first because AddAttribute looks at SortedAttributes; with sorting on,
// encoding would be placed before version.
void TNativeXml::Clear() {
  ResetDefaults();
  FTopNodes->ClearChildren();
  TXmlNode* Declaration = FTopNodes->GetChild(FTopNodes->AppendChild(TXmlNode::CreateKind(this, xeDeclaration)));
  Declaration->SetName(u"xml");
  Declaration->AddAttribute(u"version", u"1.0");
  Declaration->AddAttribute(u"encoding", u"utf-8");
  FTopNodes->AppendChild(std::make_unique<TXmlNode>(this));
}

void TNativeXml::Assign(const TNativeXml& Source) {
  if (&Source == this) return;
  BinaryCoding = Source.BinaryCoding;
  SkipComments = Source.SkipComments;
  StrictChecks = Source.StrictChecks;
  IndentText = Source.IndentText;
  FullEndTags = Source.FullEndTags;
  StoreDefaults = Source.StoreDefaults;
  LineBreak = Source.LineBreak;
  SortedAttributes = Source.SortedAttributes;
  FTopNodes->Assign(*Source.FTopNodes);
  FTopNodes->SetDocumentDeep(this);
}

// The copy is made before the old nodes are freed, since Source may be one of them. Afterwards the
// document holds this one top node and no declaration.
void TNativeXml::Assign(const TXmlNode& Source) {
  auto Copy = std::make_unique<TXmlNode>(this);
  Copy->Assign(Source);
  FTopNodes->ClearChildren();
  FTopNodes->AppendChild(std::move(Copy));
}

void TNativeXml::SetFrom(const TNativeXml* Source) {
  if (Source) Assign(*Source);
}

// The first element among the top nodes, or null when there is none, for instance after a failed
// read.
TXmlNode* TNativeXml::GetRoot() const { return FTopNodes->FirstChildOfKind(xeElement); }

bool TNativeXml::IsEmptyDocument() const {
  const TXmlNode* Root = GetRoot();
  return !Root || Root->IsEmptyNode();
}

// The declaration has precedence, and its value is remembered on the way. Without a declaration in
// first place the name last remembered or set is returned.
WideString TNativeXml::GetEncodingName() {
  const TXmlNode* First = FTopNodes->GetChild(0);
  if (First && First->GetNodeKind() == xeDeclaration) FEncodingName = First->GetAttribute(u"encoding");
  return FEncodingName;
}

void TNativeXml::SetEncodingName(WideStringView Name) {
  // This call also brings FEncodingName up to date with the declaration. An empty new name stands
  // for utf-8.
  if (Name == GetEncodingName()) return;
  FEncodingName = Name.empty() ? WideString(u"utf-8") : WideString(Name);
  TXmlNode* First = FTopNodes->GetChild(0);
  if (First && First->GetNodeKind() == xeDeclaration && First->GetName() != u"xsl:stylesheet")
    First->SetAttribute(u"encoding", FEncodingName);
}

void TNativeXml::Progress(int64_t Position, int64_t Size) {
  if (OnProgress) OnProgress(*this, Position, Size);
}

// ---- Reading --------------------------------------------------------------------------------

void TNativeXml::ReadFromText(WideStringView Text) {
  // Replaces the top nodes but keeps the settings, which steer the reading. The old tree is gone
  // even if the new text turns out to be faulty.
  StopReading = false;
  FTopNodes->ClearChildren();
  const int64_t Size = static_cast<int64_t>(Text.size()) * 2;
  Progress(0, Size);
  TXmlReader Reader(this, Text);
  while (!Reader.Eof()) {
    TXmlNode* Node = FTopNodes->GetChild(FTopNodes->AppendChild(std::make_unique<TXmlNode>(this)));
    Reader.ReadNode(*Node, 0);
    // Blanks at the end and stray text produce empty nodes; without their removal they would count
    // as top nodes in the checks below.
    if (Node->IsEmptyNode()) FTopNodes->RemoveNode(Node);
    if (StopReading) break;
  }
  Progress(Size, Size);

  int Elements = 0, Declarations = 0, Doctypes = 0;
  bool RootSeen = false, CDataAtTop = false, DoctypeAfterRoot = false, DeclarationNotFirst = false;
  for (int I = 0; I < FTopNodes->GetChildCount(); ++I) {
    switch (FTopNodes->GetChild(I)->GetNodeKind()) {
      case xeElement:
        ++Elements;
        RootSeen = true;
        break;
      case xeDeclaration:
        ++Declarations;
        // Index 0 is the only place for a declaration; empty nodes are gone by now, so blanks
        // before it do not matter.
        DeclarationNotFirst = DeclarationNotFirst || I > 0;
        break;
      case xeDoctype:
        ++Doctypes;
        DoctypeAfterRoot = DoctypeAfterRoot || RootSeen;
        break;
      case xeCData: CDataAtTop = true; break;
      default: break;
    }
  }
  // A root is required even without StrictChecks, also when a handler stopped the reading before
  // one was reached. All checks run on the finished tree, which stays in the document when they
  // throw.
  if (Elements == 0) throw ENativeXmlError(res::SNoRootElement);
  if (!StrictChecks) return;
  if (Elements > 1) throw ENativeXmlError(res::SMoreThanOneRoot);
  if (Declarations > 1) throw ENativeXmlError(res::SMoreThanOneDeclaration);
  if (DeclarationNotFirst) throw ENativeXmlError(res::SDeclarationNotFirst);
  if (Doctypes > 1) throw ENativeXmlError(res::SMoreThanOneDoctype);
  if (DoctypeAfterRoot) throw ENativeXmlError(res::SDoctypeAfterRoot);
  if (CDataAtTop) throw ENativeXmlError(res::SCDataInRoot);
}

// No detection takes place here: the bytes are taken as UTF-16 with the low byte first.
// LoadFromStream is the way in for other encodings.
void TNativeXml::ReadFromStream(TStream& Stream) { ReadFromText(Utf16LeToWide(Stream.ReadToEnd(), false)); }

void TNativeXml::LoadFromStream(TStream& Stream) {
  const AnsiString Bytes = Stream.ReadToEnd();
  const int32_t CodePage = DetectXmlEncoding(std::string_view(Bytes));
  WideString Text = DecodeXmlBytes(Bytes, CodePage);
  WideStringView View = Text;
  // A byte order mark survives conversion as U+FEFF. It is no blank to the parser, so it is taken
  // off here.
  if (!View.empty() && View[0] == u'\uFEFF') View.remove_prefix(1);
  ReadFromText(View);
}

void TNativeXml::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream Stream(FileName, TFileMode::fmOpenRead);
  LoadFromStream(Stream);
}

void TXmlNode::ReadFromString(WideStringView Text) {
  // Reads one node from Text into this one, which is not cleared first: attributes and children
  // are added to those present. GetLevel is -1 for a node without a parent, hence the lower limit
  // of 0.
  TXmlReader Reader(FDocument, Text);
  Reader.ReadNode(*this, std::max(GetLevel(), 0));
}

void TXmlNode::ReadFromStream(TStream& Stream) {
  // ReadToEnd takes the whole stream, so the position is set back afterwards to just behind the
  // node. Starting at 10 with 7 units parsed, it becomes 10 + 14 = 24. The same happens on an
  // error, leaving the stream where parsing ended.
  const int64_t Start = Stream.GetPosition();
  const WideString Text = Utf16LeToWide(Stream.ReadToEnd(), false);
  TXmlReader Reader(FDocument, Text);
  try {
    Reader.ReadNode(*this, std::max(GetLevel(), 0));
  } catch (...) {
    Stream.SetPosition(Start + static_cast<int64_t>(Reader.Pos) * 2);
    throw;
  }
  Stream.SetPosition(Start + static_cast<int64_t>(Reader.Pos) * 2);
}

}  // namespace ql
