// The writing side of TQlXmlFile: XML put out as a stream of text lines through the file's
// TQlTextFile (declaration, start and end tags, empty elements, text elements, binary blocks),
// and a parsed tree written back node by node in its own shape.
#include "core/xml_file.h"

#include <algorithm>

#include "core/core_strings.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "platform/system_settings.h"

namespace ql {

// Gives two spaces per level: at depth 3 with Extra -1 that is 4 spaces. The level is held at zero
// or above because a negative number cast to size_t would ask for a huge string.
WideString TQlXmlFile::Indent(int Extra) const {
  if (Compact()) return {};
  const int N = std::max(0, Depth() + Extra);
  return WideString(static_cast<size_t>(N) * 2, u' ');
}

void TQlXmlFile::AppendIndent(WideString& Out, int Extra) const {
  if (Compact()) return;
  Out.append(static_cast<size_t>(std::max(0, Depth() + Extra)) * 2, u' ');
}

// Without XmlExpandPredefined the text goes out unchanged, so the caller must then pass text that
// is already valid markup.
WideString TQlXmlFile::Escape(WideStringView Text) const {
  if (!(ExpandEntities & XmlExpandPredefined)) return WideString(Text);
  return FEntities->Encode(Text, EntityMode);
}

// An XML reader turns a bare CR into a line feed, so a CR that belongs to the text survives a save
// only as a reference. The search runs on the encoded text and leaves alone any CR the encoder has
// already replaced.
WideString TQlXmlFile::EscapeNodeText(WideStringView Text) const {
  WideString Out = Escape(Text);
  if (!(ExpandEntities & XmlExpandPredefined) || Out.find(u'\r') == WideString::npos) return Out;
  const TQlLineBreaks Breaks = FTextFile->LineBreaks;
  if ((Breaks & lbCr) && !(Breaks & lbLf)) return Out;  // CR alone is the file's line break
  // Without CR among the file's line breaks every CR is one a reference or a translation gave;
  // with CR LF among them only a CR alone is.
  const bool PairsStay = Breaks & lbCr;
  WideString Kept;
  Kept.reserve(Out.size() + 8);
  for (size_t I = 0; I < Out.size(); ++I) {
    // With CR LF as the file's break, "a\r\nb\rc" becomes "a\r\nb&#13;c"; with LF alone, both CRs
    // become references. The bound check makes a CR at the very end count as a lone one.
    if (Out[I] == u'\r' && !(PairsStay && I + 1 < Out.size() && Out[I + 1] == u'\n'))
      Kept += u"&#13;";
    else
      Kept += Out[I];
  }
  return Kept;
}

// Prefix is the white space after the element name. It is written even when there are no
// attributes, so that a preserved tag keeps its spacing.
void TQlXmlFile::WriteAttributesOf(WideString& Out, const TQlXmlAttributes* Attributes, WideStringView Prefix,
                                   TQlXmlOptions AttrOptions, uint8_t Mode) const {
  if (Attributes)
    Attributes->AppendAttributesText(Out, Prefix, AttrOptions, *FEntities, Mode);
  else
    Out += Prefix;
}

// FLine mirrors the output line still open, which WriteBinary reads to find the indent of a start
// tag. Text holding a line break anywhere empties it, so all output has to pass through here or
// reset FLine itself.
void TQlXmlFile::Write(WideStringView Text, bool EndLine) {
  if (!Text.empty()) FTextFile->WriteText(Text);
  if (EndLine) FTextFile->WriteLineBreak();
  if (EndLine || Text.find_first_of(u"\r\n") != WideStringView::npos)
    FLine.clear();
  else
    FLine += Text;
}

// A tree that starts with its own declaration gets none here, since WriteNode will write that one
// and a second would make the file malformed.
void TQlXmlFile::WriteDeclaration() {
  if (!FNodes.empty() && FNodes.front()->Kind == xkDeclaration) return;
  WideString S = u"<?xml version=\"1.0\"";
  if (WriteEncoding) {
    S += u" encoding=\"";
    S += Utf8ToWide(FTextFile->GetEncoding());
    S += u'"';
  }
  S += u"?>";
  Write(S, true);
}

void TQlXmlFile::SetOutputCodePage() {
  // A code page's default character would stand for what it cannot hold; a reference keeps it.
  const bool Paged = FTextFile->GetFormat() == tffAnsi && !FTextFile->UnicodeEscape;
  // A page number of zero stands for the system's ANSI code page. For the other formats, and when
  // the text file escapes Unicode itself, an empty page is handed on.
  TQlNamedCodePage Page = FTextFile->GetNamedCodePage();
  if (!Page.CodePage) Page = SystemSettings().AnsiCodePage;
  FEntities->SetOutputCodePage(Paged ? Page : TQlNamedCodePage());
}

// The flag is set only once the file is open, so a failed open leaves it alone. The stack and
// FLine may hold remains of an aborted write and must be emptied before the declaration, the first
// output.
void TQlXmlFile::BeginWrite(const std::filesystem::path& FileName) {
  if (FileName.empty()) throw Exception(res::SXmlNoFileName);
  FTextFile->OpenWrite(FileName);
  FWritingByName = true;
  SetOutputCodePage();
  FElementStack.clear();
  FLine.clear();
  WriteDeclaration();
}

void TQlXmlFile::BeginWriteStream(TStream& Output) {
  FTextFile->AttachWriteStream(Output);
  FWritingByName = false;
  SetOutputCodePage();
  FElementStack.clear();
  FLine.clear();
  WriteDeclaration();
}

// Elements still open are not closed here; the caller must have matched each WriteStartTag with a
// WriteEndTag.
void TQlXmlFile::EndWrite() {
  FRoot = nullptr;
  FWritingByName = false;
  FTextFile->Close();
}

// The temporary name is asked for before Discard ends the write; the result tells the caller
// whether there was one.
bool TQlXmlFile::AbortWrite() {
  const bool HadTemp = !FTextFile->GetTempFileName().empty();
  FWritingByName = false;
  FTextFile->Discard();
  return HadTemp;
}

void TQlXmlFile::SaveToFile(const std::filesystem::path& FileName) {
  BeginWrite(FileName);
  try {
    for (const auto& Node : FNodes) WriteNode(*Node, false);
    // Closing belongs inside the try block, so that a failure while finishing the file also
    // discards it.
    EndWrite();
  } catch (...) {
    AbortWrite();  // no partial file: the old one stays as it was
    throw;
  }
}

// The indent is taken before the name is pushed, and WriteEndTag takes its own after the pop, so
// both tags of an element line up. Pushing last also keeps the stack unchanged if the write
// throws.
void TQlXmlFile::WriteStartTag(WideStringView Name, const TQlXmlAttributes* Attributes, WideStringView Prefix,
                               bool EndLine) {
  WideString S;
  AppendIndent(S, 0);
  S += u'<';
  S += Name;
  WriteAttributesOf(S, Attributes, Prefix, Options, Attributes ? Attributes->EntityMode : EntityMode);
  S += u'>';
  Write(S, EndLine);
  FElementStack.emplace_back(Name);
}

void TQlXmlFile::WriteEndTag(bool AIndent, WideStringView Suffix) {
  if (FElementStack.empty()) throw ERangeError(res::SStringListRange);
  // The name is moved out first because pop_back destroys the string it comes from.
  const WideString Name = std::move(FElementStack.back());
  FElementStack.pop_back();
  WideString S;
  if (AIndent) AppendIndent(S, 0);
  S += u"</";
  S += Name;
  if (PreserveWhiteSpace()) S += Suffix;
  S += u'>';
  Write(S, !Compact());
}

// Nothing is pushed on the element stack, so no WriteEndTag may follow for this element.
void TQlXmlFile::WriteEmptyElement(WideStringView Name, const TQlXmlAttributes* Attributes, WideStringView Suffix,
                                   WideStringView Prefix) {
  WideString S;
  AppendIndent(S, 0);
  S += u'<';
  S += Name;
  WriteAttributesOf(S, Attributes, Prefix, Options, Attributes ? Attributes->EntityMode : EntityMode);
  S += Suffix;
  S += u"/>";
  Write(S, !Compact());
}

void TQlXmlFile::WriteStringElementWithAttributes(WideStringView Name, WideStringView Value,
                                                  const TQlXmlAttributes* Attributes, bool NewLine,
                                                  WideStringView Default, bool OmitDefault) {
  // The plain value is compared, before escaping, and an omitted element leaves no trace, not even
  // an indent.
  if (OmitDefault && Value == Default) return;
  // Indent and line break go together: with NewLine false the element joins the line already open.
  const bool Line = NewLine && !Compact();
  WideString S;
  if (Line) AppendIndent(S, 0);
  S += u'<';
  S += Name;
  WriteAttributesOf(S, Attributes, {}, 0, EntityMode);
  S += u'>';
  S += Escape(Value);
  S += u"</";
  S += Name;
  S += u'>';
  Write(S, Line);
}

void TQlXmlFile::WriteStringElementWithPairs(WideStringView Name, WideStringView Value,
                                             std::span<const TPair> Attributes, bool NewLine) {
  const bool Line = NewLine && !Compact();
  WideString S;
  if (Line) AppendIndent(S, 0);
  S += u'<';
  S += Name;
  for (const TPair& A : Attributes) {
    S += u' ';
    AppendNewAttributeText(S, A.Name, A.Value, *FEntities, EntityMode);
  }
  S += u'>';
  S += Escape(Value);
  S += u"</";
  S += Name;
  S += u'>';
  Write(S, Line);
}

void TQlXmlFile::WriteStringElement(WideStringView Name, WideStringView Value, bool NewLine, WideStringView Default,
                                    bool OmitDefault) {
  WriteStringElementWithAttributes(Name, Value, nullptr, NewLine, Default, OmitDefault);
}

void TQlXmlFile::WriteInt64Element(WideStringView Name, int64_t Value, bool NewLine, int64_t Default,
                                   bool OmitDefault) {
  // The default is tested here as a number; the call below passes false so that the text is not
  // tested again against an empty default.
  if (OmitDefault && Value == Default) return;
  WriteStringElementWithAttributes(Name, IntToWide(Value), nullptr, NewLine, {}, false);
}

void TQlXmlFile::WriteText(WideStringView Text) { Write(Escape(Text), false); }

// Bytes given to WriteEncodedLines skip Escape and the text file's conversion. This tests that
// format, entity forms, entity count and line layout are all at the fixed settings listed; one
// differing setting is enough to return false.
bool TQlXmlFile::WritesUtf8Directly() const {
  constexpr TQlXmlEntityForms NewFileForms{xfNamed, xfPlain, xfPlain, xfNamed, xfNamed};
  return FTextFile->GetFormat() == tffUtf8 && !FTextFile->UnicodeEscape && !Compact() &&
         (ExpandEntities & XmlExpandPredefined) && EntityMode == XmlEscapeNbsp && FEntities->GetOutputCodePage() == 0 &&
         FEntities->Count() == XmlSpecialCount && FEntities->OutputForms == NewFileForms;
}

// Bytes must already be encoded and escaped, and must end with a line break, because FLine is
// emptied as if a new line had begun.
void TQlXmlFile::WriteEncodedLines(std::string_view Bytes) {
  FTextFile->WriteEncoded(Bytes);
  FLine.clear();
}

void TQlXmlFile::WriteBinaryElement(WideStringView Name, const void* Data, const TQlXmlAttributes* Attributes,
                                    size_t Size) {
  // Ending the line here leaves FLine empty, so WriteBinary has no indent to remember and the end
  // tag brings its own.
  WriteStartTag(Name, Attributes, {}, true);
  WriteBinary(Data, Size);
  WriteEndTag(true, {});
}

void TQlXmlFile::WriteBinary(const void* Data, size_t Size) {
  static const char16_t Hex[] = u"0123456789ABCDEF";
  // Counted in bytes, two digits each. Every level takes one byte off and adds two spaces, so a
  // full line stays 78 columns wide: at depth 3, 6 spaces and 72 digits. From depth 19 the minimum
  // of 20 bytes holds and deeper lines grow wider.
  const size_t PerLine = static_cast<size_t>(std::max(20, 39 - Depth()));
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  WideString Digits, Remembered;
  auto Flush = [&]() {
    if (Digits.empty()) return;
    // This can hold only on the first flush, as each line written below empties FLine. From "
    // <Data>" the two leading spaces are remembered; a line without "<" is remembered whole.
    if (!FLine.empty()) {
      // A start tag left its line open: the digits go below it, and the end tag will line up.
      Remembered = FLine.substr(0, std::min(FLine.find(u'<'), FLine.size()));
      Write({}, true);
    }
    Write(Indent(0) + Digits, true);
    Digits.clear();
  };
  size_t InLine = 0;
  for (size_t I = 0; I < Size; ++I) {
    Digits += Hex[Bytes[I] >> 4];
    Digits += Hex[Bytes[I] & 15];
    // While white space is preserved the digits are never split, and all of them go out in the one
    // flush after the loop.
    if (!PreserveWhiteSpace() && ++InLine == PerLine) {
      Flush();
      InLine = 0;
    }
  }
  Flush();
  // Leaves the remembered indent on an open line, so an end tag written next without its own
  // indent stands below its start tag. Nothing is written if none was remembered.
  Write(Remembered, false);
}

// Name follows "<?xml" directly, without a space: "-stylesheet" gives "<?xml-stylesheet".
void TQlXmlFile::WriteProcessingInstruction(WideStringView Name, const TQlXmlAttributes* Attributes) {
  WideString S;
  AppendIndent(S, 0);
  S += u"<?xml";
  S += Name;
  WriteAttributesOf(S, Attributes, {}, Options, Attributes ? Attributes->EntityMode : EntityMode);
  S += u"?>";
  Write(S, !Compact());
}

namespace {
// Looks at direct children only, and only at text nodes; white space and CDATA children do not
// make an element mixed.
bool HoldsText(const TQlXmlTag& Tag) {
  for (const TQlXmlTag* C : Tag.Children())
    if (C->Kind == xkText) return true;
  return false;
}

// The text may bring its own leading space or not: " a" and "a" both give "<!DOCTYPE a>". It is
// not escaped, being markup itself.
WideString DeclarationText(WideStringView Keyword, WideStringView Text) {
  WideString S(Keyword);
  if (Text.empty() || Text[0] != u' ') S += u' ';
  S += Text;
  S += u'>';
  return S;
}
}  // namespace

void TQlXmlFile::WriteDocType(WideStringView Text) { Write(Indent(0) + DeclarationText(u"<!DOCTYPE", Text), !Compact()); }
void TQlXmlFile::WriteElementDecl(WideStringView Text) {
  Write(Indent(0) + DeclarationText(u"<!ELEMENT", Text), !Compact());
}

// The text goes out unescaped, since a reader expands no references inside a CDATA section.
void TQlXmlFile::WriteCData(WideStringView Text) {
  WideString S = Indent(0);
  S += u"<![CDATA[";
  S += Text;
  S += u"]]>";
  Write(S, !Compact());
}

// While white space is preserved the file's own line breaks follow these nodes; one of ours
// would double them.
void TQlXmlFile::WriteComment(WideStringView Text) {
  WideString S = Indent(0);
  S += u"<!--";
  S += Text;
  S += u"-->";
  Write(S, !Compact());
}

void TQlXmlFile::WriteScript(WideStringView Text) {
  WideString S = u"<%";
  S += Text;
  S += u"%>";
  Write(S, !Compact());
}

void TQlXmlFile::WriteInstruction(WideStringView Text) {
  WideString S = u"<?";
  S += Text;
  S += u"?>";
  Write(S, !Compact());
}

// Elements are walked with a list of the open ones instead of by recursion: a tree may be as
// deep as the reader allows (or deeper, when built by code), deeper than a thread's stack holds.
void TQlXmlFile::WriteElementNode(const TQlXmlTag& Top, bool TopLine) {
  // The layout is fixed when an element is opened and decides how it is closed: lyOneText keeps
  // tags and text on one line, lyMixed adds no white space inside, lyLines gives children and end
  // tag their own lines.
  enum TLayout : uint8_t { lyOneText, lyMixed, lyLines };
  struct TOpen {
    const TQlXmlTag* Tag;
    // Index of the next child to write; the element is closed once it reaches the number of
    // children.
    size_t Next;
    TLayout Layout;
  };
  std::vector<TOpen> Open;
  int CompactAdded = 0;  // given back if writing fails half-way
  // Writes an element without children, or its start tag (and then it is open).
  const auto Begin = [&](const TQlXmlTag& Tag, bool EndLine) {
    const bool Preserve = PreserveWhiteSpace();
    const WideStringView Prefix = Preserve ? WideStringView(Tag.SpaceAfterName()) : WideStringView();
    if (!Tag.Children().empty()) {
      if (Tag.Children().size() == 1 && Tag.Children()[0]->Kind == xkText) {
        WriteStartTag(Tag.Name(), &Tag.Attributes(), Prefix, false);
        Open.push_back({&Tag, 0, lyOneText});
      } else if (HoldsText(Tag)) {
        // Mixed content goes out as it stands: white space of ours around its texts would be
        // read back as part of them and grow with every save.
        WriteStartTag(Tag.Name(), &Tag.Attributes(), Prefix, false);
        // Raised only after the start tag is out, so that tag still gets its indent while
        // everything inside goes without. It is a counter because mixed elements can be nested.
        ++FCompact;
        ++CompactAdded;
        Open.push_back({&Tag, 0, lyMixed});
      } else {
        WriteStartTag(Tag.Name(), &Tag.Attributes(), Prefix, !Compact());
        Open.push_back({&Tag, 0, lyLines});
      }
      return;
    }
    if (Tag.Text().empty() && (Options & xoEmptyElements)) {
      WriteEmptyNode(Tag);
      return;
    }
    const bool Line = EndLine && !Compact();
    WideString S;
    if (Line) AppendIndent(S, 0);
    S += u'<';
    S += Tag.Name();
    Tag.Attributes().AppendAttributesText(S, Prefix, Options, *FEntities, EntityMode);
    S += u'>';
    // The pieces are joined before escaping so that a CR LF divided between them is still
    // recognised as a pair.
    if (Tag.LeadingSpace().empty() && Tag.TrailingSpace().empty())
      S += EscapeNodeText(Tag.Text());
    else
      S += EscapeNodeText(Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace());
    S += u"</";
    S += Tag.Name();
    S += Tag.SpaceInEndTag();
    S += u'>';
    Write(S, Line);
  };
  try {
    Begin(Top, TopLine);
    while (!Open.empty()) {
      TOpen& Current = Open.back();
      const TQlXmlTag& Tag = *Current.Tag;
      if (Current.Next < Tag.Children().size()) {
        // Next has to advance before Begin is called, since a push onto Open can move the entries
        // and leave Current dangling.
        const TQlXmlTag& Child = *Tag.Children()[Current.Next++];
        const bool Line = Current.Layout == lyLines;
        // Child elements go to Begin and not to WriteNode, which would call this method again and
        // bring the recursion back. A disabled one is skipped with its whole subtree.
        if (Child.Kind == xkElement) {
          if (Child.Enabled) Begin(Child, Line);  // Current may move from here on
        } else {
          WriteNode(Child, Line);
        }
        continue;
      }
      switch (Current.Layout) {
        case lyOneText: WriteEndTag(false, {}); break;
        case lyMixed:
          // Lowered before the end tag is written, so that the line break after it follows the
          // surrounding layout and not the mixed one.
          --FCompact;
          --CompactAdded;
          WriteEndTag(false, PreserveWhiteSpace() ? WideStringView(Tag.SpaceInEndTag()) : WideStringView());
          break;
        case lyLines: WriteEndTag(true, Tag.SpaceInEndTag()); break;
      }
      Open.pop_back();
    }
  } catch (...) {
    // Gives back only the levels of mixed elements still open; those already closed have been
    // subtracted in the loop.
    FCompact -= CompactAdded;
    throw;
  }
}

// The spaces after the name and before "/>" are written whether or not white space is being
// preserved.
void TQlXmlFile::WriteEmptyNode(const TQlXmlTag& Tag) {
  WideString S;
  AppendIndent(S, 0);
  S += u'<';
  S += Tag.Name();
  Tag.Attributes().AppendAttributesText(S, Tag.SpaceAfterName(), Options, *FEntities, EntityMode);
  S += Tag.SpaceInEndTag();
  S += u"/>";
  Write(S, !Compact());
}

// A disabled node is left out with everything below it. EndLine matters to elements only; the
// other kinds choose their line breaks themselves.
void TQlXmlFile::WriteNode(const TQlXmlTag& Tag, bool EndLine) {
  if (!Tag.Enabled) return;
  const bool Preserve = PreserveWhiteSpace();
  switch (Tag.Kind) {
    case xkDeclaration: {
      WideString S;
      AppendIndent(S, 0);
      S += u"<?xml";
      const TQlXmlAttributes& Attrs = Tag.Attributes();
      if (Preserve && !Tag.SpaceAfterName().empty())
        S += Tag.SpaceAfterName();
      else if (Attrs.Count() > 0)
        S += u' ';
      // Values in the file's forms; the encoding named is the one actually written.
      for (int I = 0; I < Attrs.Count(); ++I) {
        const TQlXmlAttribute& A = *Attrs.GetItem(I);
        const WideChar Quote = A.QuoteKind == 0 ? u'"' : u'\'';
        S += A.Name();
        if (Preserve) S += A.SpaceBeforeEquals();
        S += u'=';
        if (Preserve) S += A.SpaceAfterEquals();
        S += Quote;
        // The declaration may have been read from a file in another encoding, and repeating its
        // old name would make a reader decode the new file wrongly.
        WideString Value = SameTextAscii(A.Name(), u"encoding") ? Utf8ToWide(FTextFile->GetEncoding()) : A.GetValue();
        if (Preserve) Value = A.LeadingSpace() + Value + A.TrailingSpace();
        FEntities->AppendEncoded(S, Value, EntityMode);
        S += Quote;
        const WideString& After = Preserve ? A.SpaceAfter() : WideString();
        // Attributes need white space between them, so a space is put in when none was kept; the
        // last one gets none before "?>".
        if (!After.empty())
          S += After;
        else if (I + 1 < Attrs.Count())
          S += u' ';
      }
      S += u"?>";
      Write(S, !Compact());
      break;
    }
    case xkDocType: WriteDocType(Tag.Text()); break;
    case xkElementDecl: WriteElementDecl(Tag.Text()); break;
    case xkCData: WriteCData(Tag.Text()); break;
    case xkElement: WriteElementNode(Tag, EndLine); break;
    case xkEmptyElement: WriteEmptyNode(Tag); break;
    case xkText: {
      const TQlXmlTag* Owner = Tag.Owner();
      // A text with siblings gets a line of its own here. Mixed elements written by
      // WriteElementNode raise FCompact first, which keeps their texts out of this branch.
      if (!Compact() && Owner && Owner->GetChildCount() > 1) {
        Write(Indent(0) + EscapeNodeText(Tag.Text()), true);
      } else if (Preserve && (!Tag.LeadingSpace().empty() || !Tag.TrailingSpace().empty())) {
        // The white space cut off a text in mixed content goes back around it.
        Write(EscapeNodeText(Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace()), false);
      } else {
        Write(EscapeNodeText(Tag.Text()), false);
      }
      break;
    }
    case xkWhiteSpace:
      // Without preservation these nodes are dropped, because the indents and breaks made here
      // take their place.
      if (Preserve) Write(Tag.Text(), false);
      break;
    case xkComment: WriteComment(Tag.Text()); break;
    case xkScript: WriteScript(Tag.Text()); break;
    case xkProcessingInstruction: WriteInstruction(Tag.Text()); break;
  }
}

}  // namespace ql
