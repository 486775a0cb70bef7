// The tree reader: the main loop that reads a file, or the content of one element, into the tree
// of TQlXmlTag nodes (or hands each top-level element to OnElement), its tags, attributes and
// texts, and the loads by name and from a stream that run it.
#include <cstdio>
#include <exception>
#include <new>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/xml_reader.h"
#include "platform/system_settings.h"

namespace ql {

bool GXmlLeafTextStep = true;

// An attribute of the element named Element.
template <class M>
std::unique_ptr<TQlXmlAttribute> TQlXmlFile::TReader::ReadAttribute(WideStringView Element) {
  EnsureGt();
  if (BufferEmpty()) return nullptr;
  const WideChar First = Buf[Pos];
  if (First == u'>' || First == u'/' || First == u'?') return nullptr;
  // Not make_unique: its value-initialisation would clear the object before the constructor
  // sets every member anyway.
  std::unique_ptr<TQlXmlAttribute> A(new TQlXmlAttribute);
  A->SetName(MakeName(TakeName(true)));
  if (M::WellFormed && A->Name().empty())
    throw XMLException(Format(res::SXmlNoAttributeName, {LineAt(Pos), WideString(Element)}));
  // A new attribute holds no white space: only what is there is stored.
  if (const WideStringView S = TakeSpace(); !S.empty()) A->SetSpaceBeforeEquals(S);
  // Most values are taken straight from the buffer, which does not change before they are stored.
  WideStringView Value;
  bool Stored = false, Plain = false;
  if (!BufferEmpty() && Buf[Pos] == u'=') {
    ++Pos;
    if (const WideStringView S = TakeSpace(); !S.empty()) A->SetSpaceAfterEquals(S);
    if (BufferEmpty()) Ensure(u">");
    if (M::WellFormed && (BufferEmpty() || (Buf[Pos] != u'"' && Buf[Pos] != u'\'')))
      throw XMLException(Format(res::SXmlValueNotQuoted, {LineAt(Pos), A->Name(), WideString(Element)}));
    if (!BufferEmpty()) {
      const WideChar Quote = Buf[Pos];
      A->QuoteKind = Quote == u'"' ? 0 : 1;
      ++Pos;
      // One scan finds the closing quote of most values, and tells that nothing in them is
      // decoded (the quotes are among the special characters) and that they hold no TAB, LF
      // or CR.
      const WideChar* const Begin = Buf.data();
      const WideChar* const Special =
          FindAnyUnit<u'&', u'\'', u'"', u'<', u'>', u'\t', u'\n', u'\r'>(Begin + Pos, Begin + Buf.size());
      Plain = Special != Begin + Buf.size() && *Special == Quote;
      size_t End = Plain ? static_cast<size_t>(Special - Begin) : FindIn(Buf, Quote, Pos);
      if (End == NPos) End = Ensure(WideStringView(&Quote, 1));
      if (M::WellFormed) CheckValue(End, *A, Element);
      if (End != NPos) {
        const WideStringView Raw(Buf.data() + Pos, End - Pos);
        if (!Plain && NeedsPredefinedDecode(Raw)) {
          StoreDecodedValue(*A, Raw);
          Stored = true;
        } else {
          Value = Raw;
        }
        Pos = End + 1;
      }
    }
  } else if (M::WellFormed) {
    throw XMLException(Format(res::SXmlNoAttributeValue, {LineAt(Pos), A->Name(), WideString(Element)}));
  }
  if (!Stored) {
    A->RawControls = !Plain && CountControls(Value) > 0;
    StoreValue(*A, Value);
  }
  A->EntityForms = F.FEntities->FormsSeen;
  if (const WideStringView S = TakeSpace(); !S.empty()) A->SetSpaceAfter(S);
  return A;
}

// A value ends at End (NPos: never), and holds no "<": a quote left out before it would
// make the value swallow the markup that follows.
[[gnu::noinline]] void TQlXmlFile::TReader::CheckValue(size_t End, const TQlXmlAttribute& A, WideStringView Element) {
  if (End == NPos) throw XMLException(Format(res::SXmlValueNotClosed, {LineAt(Pos), A.Name(), WideString(Element)}));
  if (FindUnit(Buf.data() + Pos, End - Pos, u'<'))
    throw XMLException(Format(res::SXmlLtInValue, {LineAt(Pos), A.Name(), WideString(Element)}));
}

// An attribute of the usual form, read without the steps the others need: name="value" (or in
// single quotes) with nothing in the value to decode, cut or keep as raw controls, then one
// blank or none. Nullptr, and nothing consumed, for any other form; ReadAttribute reads it the
// same way. Reading ahead for the tag's ">" is left to that: a value in the buffer needs none.
[[gnu::always_inline]] inline TQlXmlAttribute* TQlXmlFile::TReader::ReadPlainAttribute() {
  TPlainAttribute P;
  if (!ScanPlainAttribute(P)) return nullptr;
  return new TQlXmlAttribute(MakeName(P.Name), P.Value, F.FEntities->FormsSeen, P.QuoteKind, P.BlankAfter);
}

// The attributes of a start tag, collected first so that the list gets its exact size.
template <class M>
void TQlXmlFile::TReader::ReadAttributes(TQlXmlTag& Tag) {
  Scratch.clear();
  try {
    // A tag mostly ends at its ">" right after the last attribute: no call to find that out.
    while (!(Pos < Buf.size() && Buf[Pos] == u'>')) {
      // Room first, so that the attribute made is held at once.
      if (Scratch.size() == Scratch.capacity()) Scratch.reserve(Scratch.size() * 2 + 16);
      if (TQlXmlAttribute* Plain = ReadPlainAttribute()) {
        Plain->SetOwner(&Tag);
        Scratch.push_back(Plain);
        continue;
      }
      // The end of an empty-element tag, its ">" in the chunk: ReadAttribute would find no
      // attribute, nor read on.
      if (Wide && Pos + 1 < Buf.size() && Buf[Pos] == u'/' && Buf[Pos + 1] == u'>') break;
      auto A = ReadAttribute<M>(Tag.Name());
      if (!A) break;
      A->SetOwner(&Tag);
      Scratch.push_back(A.get());
      A.release();
    }
    auto& Items = Tag.FAttributes.FItems;
    Items.reserve(Items.size() + Scratch.size());
  } catch (...) {
    for (TQlXmlAttribute* A : Scratch) delete A;
    Scratch.clear();
    throw;
  }
  Tag.FAttributes.FItems.append(Scratch.data(), Scratch.size());
  Scratch.clear();
}

// After a failure or at the end of a run with elements still open: the tree as it would be
// without stashed texts. Never throws (it runs while an exception is on its way).
inline void TQlXmlFile::TReader::UnstashAll(std::vector<TFrame>& Stack) noexcept {
  // Innermost first: its children are the last ones waiting. Only the innermost element can
  // hold its text stashed (any child, an element too, unstashes it).
  for (size_t I = Stack.size(); I-- > 0;) {
    TFrame& Frame = Stack[I];
    try {
      Unstash(Frame);
    } catch (...) {
      Frame.TextStashed = false;
    }
    try {
      TakeKids(Frame);
    } catch (...) {
      // No room for the array: the children are dropped rather than leaked.
      for (size_t K = Frame.KidsFrom; K < Kids.size(); ++K) delete Kids[K];
      Kids.resize(Frame.KidsFrom);
    }
  }
}

// Moves the children Frame's element got while open into the element, in one array.
inline void TQlXmlFile::TReader::TakeKids(TFrame& Frame) {
  const size_t From = Frame.KidsFrom;
  if (Kids.size() <= From) return;
  Frame.Tag->FChildren.append(Kids.data() + From, Kids.size() - From);
  Kids.resize(From);
}

template <class M>
TQlXmlTag* TQlXmlFile::TReader::Place(std::vector<TFrame>& Stack, std::unique_ptr<TQlXmlTag> Node) {
  if (!Stack.empty()) return AppendChild(&Stack.back(), std::move(Node));
  // Texts and markup between the elements the caller streams belong to no element it keeps.
  if (M::Pulling && RootPulled) {
    if ((Node->Kind == xkText || Node->Kind == xkCData) && F.OnDroppedText && !IsSpaceOnly(Node->TextView()))
      F.OnDroppedText(Node->TextView(), LineAt(Pos), NameStack.empty() ? WideStringView() : NameStack.back().Get());
    return nullptr;
  }
  TQlXmlTag* N = Node.get();
  // An empty-element root is a whole document too (a project or options file with nothing in it);
  // refusing it would call a well-formed file corrupted.
  if (!F.FRoot && (N->Kind == xkElement || N->Kind == xkEmptyElement) &&
      (F.RootName.empty() || N->Name() == F.RootName))
    F.FRoot = N;
  F.FNodes.push_back(std::move(Node));
  return N;
}

// White space up to the end of the chunk, followed by markup (indentation between tags, the
// usual text), taken without ReadText's set-up: 0 when the text is not that (nothing taken),
// 1 when it was, 2 when the run was taken and text follows it (ReadText goes on from there).
[[gnu::always_inline]] inline int TQlXmlFile::TReader::TakeSpaceBeforeMarkup() {
  const WideChar* const B = Buf.data();
  const size_t N = Buf.size();
  if (PendingSpace || !IsSpaceUnit(B[Pos])) return 0;
  const size_t E = static_cast<size_t>(SkipSpaces(B + Pos + 1, B + N) - B);
  if (E != N) {
    // Wide, the run ends its chunk at a "<".
    if (!Wide || B[E] != u'<') return 0;
    PendingSpace.View(WideStringView(B + Pos, E - Pos));
    StepTo(E, true);
    ++Run->Line;
    return 1;
  }
  // Straight into the pending run (never set here: a run left over was dropped or placed at
  // the "<" before this text). Viewed where the block holds it: reading the next chunk keeps
  // it when the block is written over.
  const WideStringView Space(B + Pos, E - Pos);
  if (Buf.InBlock())
    PendingSpace.View(Space);
  else
    PendingSpace.Assign(Space);
  Pos = E;
  if (!ReadChunkWide(true)) return 1;
  ++Run->Line;
  return Buf[Pos] == u'<' ? 1 : 2;
}

// Outside the root element, white space means nothing and goes as it is read, however much of
// it there is (padding after the root), never collected. True at the
// next "<" or the end of the input; false at any other character, where the text is read as
// it always is (a well-formed reading refuses it outside the root element).
template <class M>
bool TQlXmlFile::TReader::SkipsOuterText() const {
  return NameStack.empty() && !Preserve && (M::WellFormed || M::Pulling);
}

template <class M>
bool TQlXmlFile::TReader::SkipOuterSpace() {
  for (;;) {
    if (BufferEmpty()) {
      if (!ReadChunkWide(true)) return true;
      ++Run->Line;
      continue;
    }
    const WideChar* const B = Buf.data();
    const size_t N = Buf.size();
    const size_t E = static_cast<size_t>(SkipSpaces(B + Pos, B + N) - B);
    if (E == N) {
      Pos = N;
      continue;
    }
    if (B[E] == u'<') {
      if (Wide) {
        StepTo(E, true);
        ++Run->Line;
      } else {
        Pos = E;
      }
      return true;
    }
    Pos = E;
    if (M::WellFormed && NameStack.empty()) {
      const size_t Lt = FindLt(Pos);
      throw XMLException(Format(res::SXmlTextOutsideRoot,
                                {LineAt(Pos), MessagePiece(WideStringView(Buf).substr(Pos, Lt == NPos ? NPos : Lt - Pos))}));
    }
    return false;
  }
}

// The usual text, the first content of its element: one piece up to the end of the buffer with
// nothing in it to decode or cut, held in the element's own text as ReadText would hold it.
// False, nothing consumed, for any other text.
[[gnu::always_inline]] inline bool TQlXmlFile::TReader::ReadPlainText(std::vector<TFrame>& Stack) {
  if (Stack.empty() || PendingSpace || !Buf.InBlock()) return false;
  TFrame& Frame = Stack.back();
  TQlXmlTag& Parent = *Frame.Tag;
  if (Frame.TextStashed || !Parent.FChildren.empty() || Kids.size() != Frame.KidsFrom || !Parent.FText.empty())
    return false;
  const WideChar* const B = Buf.data();
  if (IsSpaceUnit(B[Pos])) return false;
  const WideChar* const Special = FindSpecial(B + Pos, B + Buf.size());
  if (Wide) {
    if (Special != B + Buf.size() && *Special == u'<') {
      // The text ends its chunk.
      const size_t Lt = static_cast<size_t>(Special - B);
      if (Split && IsSpaceUnit(B[Lt - 1])) return false;
      TextPiece.View(WideStringView(B + Pos, Lt - Pos));
      StepTo(Lt, true);
      ++Run->Line;
      Parent.FText.Assign(TextPiece.Text);
      TextPiece.reset();
      Frame.TextStashed = true;
      Parent.HasTextChild = true;
      return true;
    }
    NarrowWideDecoding();  // Special stands before the chunk's end, or at the block's
  }
  // A long text cut by the text file goes on in the next chunk: ReadText joins the pieces.
  if (BufEndsCut) return false;
  const size_t N = Buf.size();
  if (Split && IsSpaceUnit(B[N - 1])) return false;
  if (Special != B + N) return ReadDecodedText(Frame);
  TextPiece.View(WideStringView(B + Pos, N - Pos));
  Pos = N;
  if (ReadChunkWide(true)) ++Run->Line;
  Parent.FText.Assign(TextPiece.Text);
  TextPiece.reset();
  Frame.TextStashed = true;
  Parent.HasTextChild = true;
  return true;
}

// A text as ReadPlainText takes it, but with references or special characters that the short
// decoding takes (TQlXmlEntities::DecodeShortInto): decoded straight into the element's text,
// as ReadText would hold it. False, nothing consumed, for any other text.
[[gnu::noinline]] bool TQlXmlFile::TReader::ReadDecodedText(TFrame& Frame) {
  Narrow();
  WideChar Out[TQlXmlEntities::ShortTextUnits];
  const size_t Length = DecodeShortText(WideStringView(Buf).substr(Pos), Out);
  if (Length == TQlXmlEntities::NotShort) return false;
  Pos = Buf.size();
  if (ReadChunkWide(true)) ++Run->Line;
  Frame.Tag->FText.Assign(WideStringView(Out, Length));
  Frame.TextStashed = true;
  Frame.Tag->HasTextChild = true;
  return true;
}

// SpaceRead: TakeSpaceBeforeMarkup took a run of white space, which the text begins with.
[[gnu::noinline]] std::unique_ptr<TQlXmlTag> TQlXmlFile::TReader::ReadText(std::vector<TFrame>& Stack, bool SpaceRead) {
  Narrow();
  const TQlXmlEntityKinds TextKinds = Expand & (XmlExpandInternal | XmlExpandExternal);
  // The reader's own strings, so that a text costs no allocation of its own.
  WideString& Collected = TextScratch;
  WideString& Lead = LeadScratch;
  WideString& Trail = TrailScratch;
  Collected.clear();
  Lead.clear();
  Trail.clear();
  TextPiece.reset();
  // Set once a piece holds one of the characters that decoding changes or records.
  bool Special = false;
  // The text of the first piece decoded as soon as it is read (see below), or the failure of
  // that decoding, raised where decoding the whole text would raise it.
  int Pieces = 0;
  bool EarlyDecoded = false;
  std::exception_ptr EarlyFailure;
  // A long text is decoded into a block of its own, which the element then takes as its text.
  TQlUnitBlock Decoded;
  WideStringView DecodedText;
  // The text decoded already on the way to its end (ReadPlainText), taken when it is the one.
  TQlUnitBlock Ready = std::move(PreDecoded);
  const auto Decode = [&](WideStringView Raw) {
    if (Raw.size() > TQlXmlEntities::ShortTextUnits) {
      size_t Length = 0;
      if (Ready && Raw.data() == PreDecodedAt && Raw.size() == PreDecodedRaw) {
        Decoded = std::move(Ready);
        Length = PreDecodedLength;
      } else {
        F.FEntities->DecodeToBlock(Raw, XmlExpandPredefined, Decoded, Length);
      }
      DecodedText = WideStringView(Decoded.get() + UnitBlockHead, Length);
    } else {
      F.FEntities->DecodeInto(Raw, XmlExpandPredefined, EarlyText);
      Decoded.reset();
      DecodedText = EarlyText;
    }
  };
  if (SpaceRead) {
    (Split ? Lead : Collected) = PendingSpace.Text;
    PendingSpace.reset();
  }
  while (!BufferEmpty() || !InputEnded) {
    if (BufferEmpty()) {
      if (!ReadChunk()) break;
      continue;
    }
    if (Buf[Pos] == u'<') break;
    // With no entity of the text kinds declared (the usual case), expanding them would only
    // look for unknown names, which decoding meets as well: the first piece is decoded at
    // once instead, in one pass, where its names would have been looked for.
    const bool Early = TextKinds && Pieces == 0 && (Expand & XmlExpandPredefined) && !HasEntitiesOf(TextKinds);
    if (TextKinds && !Early)
      while (ExpandTextEntities(TextKinds)) {
      }
    if (Collected.empty() && Split) Lead += TakeSpace();
    const size_t Lt = FindLt(Pos);
    const size_t End = Lt == NPos ? Buf.size() : Lt;
    size_t TextEnd = End;
    if (Lt != NPos && Split) {
      while (TextEnd > Pos && IsXmlSpace(Buf[TextEnd - 1])) --TextEnd;
      Trail.assign(Buf, TextEnd, End - TextEnd);
    }
    const WideChar* const PieceEnd = Buf.data() + End;
    const WideChar* const FirstSpecial = FindSpecial(Buf.data() + Pos, PieceEnd);
    Special |= FirstSpecial != PieceEnd;
    if (Early && FirstSpecial != PieceEnd && FindUnit(FirstSpecial, size_t(PieceEnd - FirstSpecial), u'&')) {
      const WideStringView Raw(Buf.data() + Pos, End - Pos);
      if (TextEnd == End) {
        // The names are those of the whole piece: the first unknown one fails here as the
        // look-up would; a malformed character reference fails later, where it would.
        try {
          Decode(Raw);
          EarlyDecoded = true;
        } catch (const EConvertError&) {
          F.FEntities->WouldReplace(Raw, TextKinds);
          EarlyFailure = std::current_exception();
        }
      } else {
        F.FEntities->WouldReplace(Raw, TextKinds);  // white space cut off: names differ
      }
    }
    ++Pieces;
    const WideStringView Piece(Buf.data() + Pos, TextEnd - Pos);
    if (Pieces == 1 && Collected.empty() && Buf.InBlock()) {
      TextPiece.View(Piece);
    } else {
      if (TextPiece) {
        Collected.assign(TextPiece.Text);
        TextPiece.reset();
      }
      Collected.append(Piece);
    }
    if (Lt != NPos) {
      Pos = Lt;
      break;
    }
    Pos = Buf.size();
    if (!ReadChunk(true)) break;
    ++Run->Line;
  }
  const WideStringView Whole = TextPiece ? TextPiece.Text : WideStringView(Collected);
  TextPiece.reset();  // Whole stays valid: no chunk is read from here on
  if (Whole.empty() && !Lead.empty()) {
    PendingSpace.Assign(Lead);
  } else if (IsSpaceOnly(Whole)) {
    PendingSpace.Assign(Whole);
  } else {
    WideStringView Text = Whole;
    // One piece holds a special character where Special says (what a cut leaves off is white
    // space); pieces joined are looked at again.
    if ((Expand & XmlExpandPredefined) && Special && (Pieces == 1 || NeedsPredefinedDecode(Text))) {
      if (Pieces == 1 && EarlyFailure) std::rethrow_exception(EarlyFailure);
      if (!(Pieces == 1 && EarlyDecoded)) Decode(Text);
      Text = DecodedText;
    }
    if (Text.empty()) return nullptr;
    if (!Stack.empty() && Lead.empty() && Trail.empty()) {
      TFrame& Frame = Stack.back();
      TQlXmlTag& Parent = *Frame.Tag;
      // What CreateText would cut off must be absent, so that the text is the child's whole.
      const bool Uncut = !Split || (!IsXmlSpace(Text.front()) && !IsXmlSpace(Text.back()));
      if (Uncut && !Frame.TextStashed && Parent.FChildren.empty() && Kids.size() == Frame.KidsFrom &&
          Parent.FText.empty()) {
        if (Decoded && Text.data() == Decoded.get() + UnitBlockHead)
          Parent.FText.Adopt(std::move(Decoded), Text.size());
        else
          Parent.FText.Assign(Text);
        Frame.TextStashed = true;
        Parent.HasTextChild = true;
        return nullptr;
      }
    }
    auto Node = TQlXmlTag::CreateText(Text, F.Options);
    // Around what CreateText cut off (kept only with preserved white space) goes what was cut
    // while the text was collected.
    if (!Lead.empty()) Node->SetLeadingSpace(Lead + Node->LeadingSpace());
    if (!Trail.empty()) Node->SetTrailingSpace(Node->TrailingSpace() + Trail);
    if (!Stack.empty()) Stack.back().Tag->HasTextChild = true;
    return Node;
  }
  return nullptr;
}

// The "]" that closes an internal subset opened before From: quoted literals and comments
// may hold "]". NPos when the input ends first.
inline size_t TQlXmlFile::TReader::FindSubsetEnd(size_t From) {
  size_t Rel = From - Pos;  // relative: reading chunks may move the buffer
  WideChar Quote = 0;
  bool InComment = false;
  for (;;) {
    while (Pos + Rel < Buf.size()) {
      const size_t I = Pos + Rel;
      const WideChar C = Buf[I];
      if (InComment) {
        if (C == u'>' && I >= Pos + 2 && Buf[I - 1] == u'-' && Buf[I - 2] == u'-') InComment = false;
      } else if (Quote) {
        if (C == Quote) Quote = 0;
      } else if (C == u'"' || C == u'\'') {
        Quote = C;
      } else if (C == u'<' && StartsAt(Buf, I, u"<!--")) {
        InComment = true;
        Rel += 3;
      } else if (C == u']') {
        return I;
      }
      ++Rel;
    }
    if (!ReadChunk()) return NPos;
  }
}

// Everything up to Terminator (all that is there when it never comes), which is removed.
template <class M>
WideString TQlXmlFile::TReader::TakeUpTo(WideStringView Terminator) {
  const size_t P = Ensure(Terminator);
  if (P == NPos && M::WellFormed) throw XMLException(Format(res::SXmlMarkupCutOff, {LineAt(Pos), WideString(Terminator)}));
  const size_t End = P == NPos ? Buf.size() : P;
  WideString Text = Buf.substr(Pos, End - Pos);
  Pos = P == NPos ? Buf.size() : P + Terminator.size();
  return Text;
}

template <class M>
void TQlXmlFile::TReader::EndTag(std::vector<TFrame>& Stack) {
  // Mostly the ">" stands in the buffer with no "<" before it: one scan tells both.
  const WideChar* const B = Buf.data();
  const WideChar* const Hit = FindAnyUnit<u'<', u'>'>(B + Pos, B + Buf.size());
  size_t Gt = static_cast<size_t>(Hit - B);
  if (Hit == B + Buf.size() || *Hit != u'>') {
    Gt = Ensure(u'>');
    // A "<" before the ">" (or anywhere, when the input ended first) breaks the tag.
    const size_t Lt = Gt == NPos ? FindIn(Buf, u'<', Pos) : Gt > Pos && FindUnit(Buf.data() + Pos, Gt - Pos, u'<') ? 0 : NPos;
    if (Lt != NPos) throw Exception(u"'<' in an end tag");
  }
  const WideStringView Name = TakeName(false);
  const WideStringView Space = TakeSpace();
  if (M::WellFormed) CheckEndTag(Name, Gt);
  if (Gt == NPos) F.Truncated = true;  // the input ended inside this end tag
  Pos = Gt == NPos ? Buf.size() : Gt + 1;
  if (!Stack.empty()) {
    TQlXmlTag& Parent = *Stack.back().Tag;
    TakeKids(Stack.back());
    // Mostly there is none, neither read nor stored (a blank bit or a side-table entry).
    if (!Space.empty() || (Parent.FBlank & (TQlXmlTag::HasSideSpaces | (1u << TQlXmlTag::spFourth))))
      if (!Space.empty() || !Parent.SpaceInEndTag().empty()) Parent.SetSpaceInEndTag(Space);
    if (Stack.back().JoinsTexts && !Stack.back().TextStashed && JoinTextParts(Parent)) {
      // Read as XML: one text made of its parts.
    } else if (Stack.back().TextStashed) {
      // The fold of a text child into its parent, the text being in place already.
      Stack.back().TextStashed = false;
      Parent.SetLeadingSpace({});
      Parent.Changed();
      Parent.SetTrailingSpace({});
    } else if (Parent.FChildren.size() == 1) {
      TQlXmlTag& Child = *Parent.FChildren[0];
      if (Child.Kind == xkWhiteSpace) {
        Parent.FText = std::move(Child.FText);
        delete &Child;
        Parent.FChildren.clear();
      } else if (Child.Kind == xkText && Parent.HasTextChild) {
        Parent.SetLeadingSpace(Child.LeadingSpace());
        if (Parent.FText.View() != Child.FText.View()) {
          Parent.FText = std::move(Child.FText);
          Parent.Changed();
        }
        Parent.SetTrailingSpace(Child.TrailingSpace());
        delete &Child;
        Parent.FChildren.clear();
      }
    } else if (Parent.FChildren.empty() && Parent.Text().empty() && PendingSpace) {
      Parent.SetText(PendingSpace.Text);
      PendingSpace.reset();
    }
    // In the arena a smaller copy would only add to the memory: what it leaves is not reused.
    if (!ArenaInUse) Parent.FChildren.shrink_to_fit();
    Stack.pop_back();
  }
  if (!NameStack.empty()) NameStack.pop_back();
}

// Texts as XML (TextAsXml): an element whose children are texts, CDATA sections, comments and
// processing instructions, one of them not a text, gets them as its one text: texts and CDATA
// joined with the white space between the parts, comments and instructions passed over. False
// for any other element (one that holds an element keeps its children as they are).
inline bool TQlXmlFile::TReader::JoinTextParts(TQlXmlTag& Parent) {
  bool Markup = false;
  for (const TQlXmlTag* C : Parent.FChildren.Span()) {
    switch (C->Kind) {
      case xkText:
      case xkWhiteSpace:
        break;
      case xkCData:
      case xkComment:
      case xkProcessingInstruction:
        Markup = true;
        break;
      default:
        return false;
    }
  }
  if (!Markup) return false;
  WideString Text;
  for (const TQlXmlTag* C : Parent.FChildren.Span()) {
    Text += C->LeadingSpace();
    if (C->Kind == xkText || C->Kind == xkWhiteSpace || C->Kind == xkCData) Text += C->TextView();
    if (C->Kind == xkText) Text += C->TrailingSpace();
  }
  // White space between the last part and the end tag.
  if (PendingSpace) {
    Text += PendingSpace.Text;
    PendingSpace.reset();
  }
  for (TQlXmlTag* C : Parent.FChildren.Span()) delete C;
  Parent.FChildren.clear();
  Parent.SetLeadingSpace({});
  Parent.FText.Assign(Text);
  Parent.HasTextChild = !Text.empty();
  Parent.Changed();
  Parent.SetTrailingSpace({});
  return true;
}

// An end tag named Name closes the innermost element open, and ends at Gt after its name and
// white space.
[[gnu::noinline]] void TQlXmlFile::TReader::CheckEndTag(WideStringView Name, size_t Gt) {
  if (Gt == NPos) return;  // the file ends inside it: cut short, which the caller says
  if (NameStack.empty()) throw XMLException(Format(res::SXmlEndTagUnopened, {LineAt(Pos), WideString(Name)}));
  const WideString& Open = NameStack.back().Get();
  if (WideStringView(Open) != Name)
    throw XMLException(Format(res::SXmlEndTagMismatch, {LineAt(Pos), WideString(Name), Open}));
  if (Pos != Gt) {
    const size_t From = static_cast<size_t>(Name.data() - Buf.data());
    throw XMLException(
        Format(res::SXmlEndTagMismatch, {LineAt(Pos), MessagePiece(WideStringView(Buf).substr(From, Gt - From)), Open}));
  }
}

// The XML declaration; false when the parse stops after it.
template <class M>
void TQlXmlFile::TReader::Declaration(std::vector<TFrame>& Stack) {
  auto Node = TQlXmlTag::CreateDeclaration();
  Node->SetSpaceAfterName(TakeSpace());
  while (auto A = ReadAttribute<M>(u"?xml")) {
    if (SameTextAscii(A->Name(), u"version")) {
      F.Version = A->GetValue();
      if (F.Version != u"1.0")
        throw XMLException(Format(res::SXmlError, {MessageLine<M>(), Format(res::SXmlVersionNotRead, {F.Version})}));
    } else if (SameTextAscii(A->Name(), u"encoding")) {
      DeclaredEncoding(A->GetValueView(), M::WellFormed);
    }
    Node->AddAttribute(std::move(A));
  }
  if (StartsAt(Buf, Pos, u"?>"))
    Pos += 2;
  else if (!BufferEmpty() && Buf[Pos] == u'>')
    ++Pos;
  Place<M>(Stack, std::move(Node));
}

// An element just opened that holds one text and ends right after it, "<a ...>text</a>" (most
// elements of a project's rows), read to its end in one step: the text and the end tag as
// ReadPlainText (or ReadDecodedText) and EndTag read them, without a frame for the element.
// False, nothing consumed, for any other content. Only Wide, where a text ends its chunk at the
// "<" that follows, and while no cancel is to be looked for: the main loop would look between
// the steps.
[[gnu::always_inline]] inline bool TQlXmlFile::TReader::ReadLeafText(TQlXmlTag& Tag) {
  if (!Wide || CancelAsked || !LeafTextSteps || !Buf.InBlock()) return false;
  TLeafText L;
  if (!ScanLeafText(Tag.Name(), L)) return false;
  if (L.Plain) Tag.FText.Assign(L.Raw);
  else if (!ReadDecodedLeafText(Tag, L.Raw)) return false;
  Tag.HasTextChild = true;
  StepTo(L.Lt, true);
  ++Run->Line;
  Pos = L.Gt + 1;
  // The fold of the stashed text at the end tag.
  Tag.SetLeadingSpace({});
  Tag.Changed();
  Tag.SetTrailingSpace({});
  NameStack.pop_back();
  return true;
}

// The text of ReadLeafText that holds references or special characters, decoded into Tag as
// ReadDecodedText decodes it; false where ReadDecodedText would give it to ReadText.
[[gnu::noinline]] bool TQlXmlFile::TReader::ReadDecodedLeafText(TQlXmlTag& Tag, WideStringView Raw) {
  WideChar Out[TQlXmlEntities::ShortTextUnits];
  const size_t Length = DecodeShortText(Raw, Out);
  if (Length == TQlXmlEntities::NotShort) return false;
  Tag.FText.Assign(WideStringView(Out, Length));
  return true;
}

// A unit that may begin an XML name (a high surrogate begins a character beyond the BMP).
inline bool TQlXmlFile::TReader::IsNameStart(WideChar C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C == u':' ||
         (C >= 0xC0 && C <= 0xD6) || (C >= 0xD8 && C <= 0xF6) || (C >= 0xF8 && C <= 0x2FF) ||
         (C >= 0x370 && C <= 0x37D) || (C >= 0x37F && C <= 0x1FFF) || C == 0x200C || C == 0x200D ||
         (C >= 0x2070 && C <= 0x218F) || (C >= 0x2C00 && C <= 0x2FEF) || (C >= 0x3001 && C <= 0xDB7F) ||
         (C >= 0xF900 && C <= 0xFDCF) || (C >= 0xFDF0 && C <= 0xFFFD);
}

[[noreturn]] inline void TQlXmlFile::TReader::FailOutsideRoot(WideStringView Markup) {
  throw XMLException(Format(res::SXmlMarkupOutsideRoot, {LineAt(Pos), WideString(Markup)}));
}

// A start tag has a name, and stands in the root element or is the root.
[[gnu::always_inline]] inline void TQlXmlFile::TReader::CheckStartTag(const TQlXmlTag& Node) {
  const WideString& Name = Node.Name();
  // Mostly a name of ASCII letters, inside the root.
  if (!Name.empty() && ((Name[0] | 0x20) >= u'a' && (Name[0] | 0x20) <= u'z') && !NameStack.empty()) return;
  CheckStartTagSlowly(Node);
}

[[gnu::noinline]] void TQlXmlFile::TReader::CheckStartTagSlowly(const TQlXmlTag& Node) {
  if (Node.Name().empty() || !IsNameStart(Node.Name()[0])) {
    // What follows up to the next markup (as far as the buffer holds it, whichever way the
    // input is read).
    const size_t Lt = FindIn(Buf, u'<', Pos);
    throw XMLException(Format(res::SXmlNoTagName, {LineAt(Pos), MessagePiece(u"<" + Node.Name() + Buf.substr(Pos, Lt == NPos ? NPos : Lt - Pos))}));
  }
  if (!NameStack.empty()) return;
  if (RootSeen) throw XMLException(Format(res::SXmlAfterRoot, {LineAt(Pos), Node.Name()}));
  RootSeen = true;
}

// Returns false when the run must end: the start tag was pulled, or a callback stopped the parse.
template <class M>
bool TQlXmlFile::TReader::StartTag(std::vector<TFrame>& Stack, TQlXmlTag* StartElement) {
  std::unique_ptr<TQlXmlTag> Node(new TQlXmlTag);  // see ReadAttribute
  Node->SetName(MakeName(TakeName(false)));
  if (M::WellFormed) CheckStartTag(*Node);
  if (const WideStringView S = TakeSpace(); !S.empty()) Node->SetSpaceAfterName(S);
  ReadAttributes<M>(*Node);
  if (!BufferEmpty() && Buf[Pos] == u'/') {
    Node->Kind = xkEmptyElement;
    ++Pos;
    if (!BufferEmpty() && Buf[Pos] == u'>') ++Pos;
    else if (M::WellFormed) throw XMLException(Format(res::SXmlStartTagOpen, {LineAt(Pos), Node->Name()}));
  } else {
    if (!BufferEmpty() && Buf[Pos] == u'>') ++Pos;
    else if (M::WellFormed && !BufferEmpty()) throw XMLException(Format(res::SXmlStartTagOpen, {LineAt(Pos), Node->Name()}));
    if (NameStack.size() >= size_t(MaxDepth))
      throw XMLException(
          Format(MaxDepth < XmlMaxDepth ? res::SXmlTooDeepForStack : res::SXmlTooDeep, {MessageLine<M>(), MaxDepth}));
    NameStack.push_back(Node->SharedName());
  }
  // Outside the elements the run builds, the pull reader hands the start tag out, and the
  // reading per element hands the element to the callback.
  if (M::Pulling && !StartElement) {
    Pulled = std::move(Node);
    return false;
  }
  if (M::PerElement && !StartElement) return HandOver(std::move(Node));
  const bool IsParent = Node->Kind == xkElement;
  const bool InElement = !Stack.empty();
  TQlXmlTag* N = InElement ? AppendChild(&Stack.back(), std::move(Node)) : Place<M>(Stack, std::move(Node));
  if (IsParent && !(InElement && ReadLeafText(*N))) Stack.emplace_back(N, Kids.size());
  return true;
}

// The element Node, read outside any element of a run, goes to OnElement, whose Action says
// what happens to it; false when the callback stopped the parse.
bool TQlXmlFile::TReader::HandOver(std::unique_ptr<TQlXmlTag> Node) {
  int Action = xeaSkipInto;
  F.CurrentTagParsed = false;
  F.FCurrentTag = Node.get();
  struct TClear {
    TQlXmlFile& F;
    ~TClear() { F.FCurrentTag = nullptr; }
  } Clear{F};
  // Whitespace before the element belongs to no element of the callback's.
  if (!Preserve) PendingSpace.reset();
  F.OnElement(F, *Node, Action);
  CancelAsked = true;
  if (Action == xeaReadContent) {
    if (!F.CurrentTagParsed && Node->Kind == xkElement) {
      F.CurrentTagParsed = true;
      F.ParseMain(Node.get());
      CancelAsked = true;
    }
  } else if (Action == xeaStop) {
    F.Cancelled = true;
    return false;
  }
  return true;
}

// The main loop: the same routine parses a whole file (no start element), the content of one
// element (with that element as start element), and for a pull session everything up to the
// next start tag at the level the caller streams.
template <class M>
void TQlXmlFile::TReader::MainLoop(TQlXmlTag* StartElement) {
  // A pull session reads the whole file in one run, however many calls it takes.
  TRun OwnRun;
  TRun& ThisRun = M::Pulling ? PullRun : OwnRun;
  TRun* OuterRun = Run;
  if (!M::Pulling) {
    ThisRun.Outer = OuterRun;
    Run = &ThisRun;
  }
  struct TRestoreRun {
    TReader& R;
    TRun* Outer;
    ~TRestoreRun() { R.Run = Outer; }
  } RestoreRun{*this, OuterRun};

  // The stack's memory is the reader's, for the next run (a pull session runs once per element).
  std::vector<TFrame> Stack;
  Stack.swap(SpareStack);
  struct TGiveBack {
    std::vector<TFrame>& Stack;
    std::vector<TFrame>& Spare;
    ~TGiveBack() {
      Stack.clear();
      Spare.swap(Stack);
    }
  } GiveBack{Stack, SpareStack};
  if (StartElement) Stack.emplace_back(StartElement, Kids.size());
  if (!Preserve) PendingSpace.reset();
  CancelAsked = true;
  try {
    bool Stop = false;
    while (!Stop && !CancelledNow()) {
      if (BufferEmpty() && !ReadChunkWide()) break;
      if (Buf[Pos] != u'<') {
        if (Stack.empty() && SkipsOuterText<M>() && SkipOuterSpace<M>()) continue;
        const int Space = TakeSpaceBeforeMarkup();
        if (Space == 0 && ReadPlainText(Stack)) continue;
        if (Space != 1)
          if (std::unique_ptr<TQlXmlTag> Text = ReadText(Stack, Space == 2)) Place<M>(Stack, std::move(Text));
        continue;
      }
      if (M::DeclarationOnly && !StartsAt(Buf, Pos, u"<?xml")) break;  // the rest is the caller's
      if (Wide) {
        // Every "<" met here begins a chunk read; markup other than tags is read chunk by chunk.
        ChunkAt = Buf.data() + Pos;
        const WideChar Next = Pos + 1 < Buf.size() ? Buf[Pos + 1] : 0;
        if (Next == u'?' || Next == u'!' || Next == u'%') NarrowWide();
      }
      if (PendingSpace && Preserve) Place<M>(Stack, TakePendingSpace());
      if (!MarkupAt.empty() && CopyMarkup(Stack)) {
        if (PendingSpace && !Preserve) PendingSpace.reset();
        continue;
      }
      ++Pos;
      const size_t P = Pos;
      const WideChar First = P < Buf.size() ? Buf[P] : 0;
      // Texts as XML: the white space before markup inside an element may belong to its text,
      // and the element may make one text of its parts at its end tag.
      const auto PlaceInText = [&](std::unique_ptr<TQlXmlTag> Node, const WideString& Space) {
        if (!Space.empty()) Node->SetLeadingSpace(Space);
        if (F.TextAsXml && !Stack.empty()) Stack.back().JoinsTexts = true;
        Place<M>(Stack, std::move(Node));
      };
      const auto SpaceBefore = [&] {
        const bool Kept = F.TextAsXml && !Preserve && PendingSpace && !Stack.empty();
        return Kept ? WideString(PendingSpace.Text) : WideString();
      };
      if (First == u'?') {
        ++Pos;
        const size_t NameStart = Pos;
        while (Pos < Buf.size() && !IsXmlSpace(Buf[Pos]) && Buf[Pos] != u'?' && Buf[Pos] != u'>') ++Pos;
        if (WideStringView(Buf).substr(NameStart, Pos - NameStart) == u"xml") {
          Declaration<M>(Stack);
          if (M::DeclarationOnly) Stop = true;
        } else {
          Pos = NameStart;
          const WideString Space = SpaceBefore();
          PlaceInText(TQlXmlTag::CreateProcessingInstruction(TakeUpTo<M>(u"?>")), Space);
        }
      } else if (First == u'!' && StartsAt(Buf, P, u"![CDATA[")) {
        if (M::WellFormed && NameStack.empty()) FailOutsideRoot(u"<![CDATA[");
        Pos += 8;
        const WideString Space = SpaceBefore();
        PlaceInText(TQlXmlTag::CreateCData(TakeUpTo<M>(u"]]>")), Space);
      } else if (First == u'!' && StartsAt(Buf, P, u"!DOCTYPE")) {
        if (M::WellFormed && (RootSeen || !NameStack.empty())) FailOutsideRoot(u"<!DOCTYPE");
        Pos = std::min(Pos + 9, Buf.size());
        const size_t Gt = Ensure(u">");
        const size_t Open = Buf.find(u'[', Pos);
        WideString Text;
        if (Open != NPos && (Gt == NPos || Open < Gt)) {
          const size_t Close = FindSubsetEnd(Open + 1);
          const size_t End = Close == NPos ? Buf.size() : Close + 1;
          Text = Buf.substr(Pos, End - Pos);
          Pos = End;
        }
        Text += TakeUpTo<M>(u">");
        F.FEntities->ProcessDocType(F, Text);
        Place<M>(Stack, TQlXmlTag::CreateDocType(std::move(Text)));
      } else if (First == u'%') {
        if (M::WellFormed && NameStack.empty()) FailOutsideRoot(u"<%");
        ++Pos;
        Place<M>(Stack, TQlXmlTag::CreateScript(TakeUpTo<M>(u"%>")));
      } else if (First == u'!' && StartsAt(Buf, P, u"!--")) {
        Pos += 3;
        const WideString Space = SpaceBefore();
        PlaceInText(TQlXmlTag::CreateComment(TakeUpTo<M>(u"-->")), Space);
      } else if (First == u'!') {
        if (M::WellFormed && NameStack.empty()) FailOutsideRoot(u"<!");
        TakeUpTo<M>(u">");
      } else if (First == u'/') {
        ++Pos;
        EndTag<M>(Stack);
        // Pulling, an end tag at this level ends the element streamed into.
        if ((StartElement && Stack.empty()) || (!StartElement && M::Pulling)) Stop = true;
      } else {
        if (!StartTag<M>(Stack, StartElement)) Stop = true;
      }
      if (PendingSpace && !Preserve) PendingSpace.reset();
    }
    if (!Stop && !M::DeclarationOnly && !IsCancelled() && !Stack.empty()) F.Truncated = true;
    // Per element, the elements the callback passed into are on no stack of a run: the names
    // still open tell that the input ended inside them.
    if (!Stop && !M::DeclarationOnly && !IsCancelled() && (M::PerElement || M::Pulling) && !StartElement &&
        !NameStack.empty())
      F.Truncated = true;
    // White space last: in an element left open it waits with the other children read there.
    if (PendingSpace) {
      if (Preserve)
        Place<M>(Stack, TakePendingSpace());
      else
        PendingSpace.reset();
    }
    UnstashAll(Stack);
  } catch (const XMLException& E) {
    UnstashAll(Stack);
    const int ErrorLine = M::WellFormed ? LineAt(Pos) : ThisRun.Line;
    // A well-formed reading names the line of every fault, an unknown entity's too.
    const bool Placed = !M::WellFormed || E.Message().starts_with(u"XML error");
    const WideString Cause = NotUtf8Cause(ErrorLine);
    if (Cause.empty()) {
      if (Placed) throw;
      throw XMLException(Format(res::SXmlError, {ErrorLine, E.Message()}));
    }
    throw XMLException((Placed ? E.Message() : Format(res::SXmlError, {ErrorLine, E.Message()})) + u"\r" + Cause);
  } catch (const EEncodingError& E) {
    UnstashAll(Stack);
    throw XMLException(Format(res::SXmlError, {MessageLine<M>(), E.Message()}));
  } catch (const EXmlCharacterReference& E) {
    UnstashAll(Stack);
    // A well-formed reading says which reference is wrong; a lenient one quotes the context.
    if (M::WellFormed) throw XMLException(Format(res::SXmlBadCharacterReference, {LineAt(Pos), E.Reference()}));
    throw XMLException(Format(res::SXmlError, {ThisRun.Line, AnsiToWide(WideToAnsi(ThisRun.Context(), 0), 0)}));
  } catch (const std::bad_alloc&) {
    // No room is no fault of the file: said as such by the caller.
    UnstashAll(Stack);
    throw;
  } catch (...) {
    UnstashAll(Stack);
    // The context is quoted as 8-bit text in the system code page.
    const WideString Context = AnsiToWide(WideToAnsi(ThisRun.Context(), 0), 0);
    throw XMLException(Format(res::SXmlError, {M::WellFormed ? LineAt(Pos) : ThisRun.Line, Context}));
  }
}

// Reads Source (markup of a replacement at nesting Depth) alone, with this file's settings
// and entities, as the main loop would read it in place; the table is left as it was.
// nullptr when it fails or does not end where the markup ends.
std::unique_ptr<TQlXmlEntityMarkup> TQlXmlFile::TReader::ReadMarkupOnce(WideStringView Source, int Depth) {
  TQlXmlTag Parent;
  TQlXmlFile Sub;
  Sub.Options = F.Options;
  Sub.ExpandEntities = F.ExpandEntities;
  Sub.OnProgress = [](TQlXmlFile&, int, bool&) {};
  TQlXmlEntities& Table = *F.FEntities;
  const uint64_t Expanded = Table.ExpandedChars;
  const TQlXmlEntityForms Seen = Table.FormsSeen, Output = Table.OutputForms;
  struct TLend {
    TQlXmlFile& Sub;
    TQlXmlFile& F;
    ~TLend() { Sub.FEntities.swap(F.FEntities); }
  } Lend{Sub, F};
  Sub.FEntities.swap(F.FEntities);
  auto Markup = std::make_unique<TQlXmlEntityMarkup>();
  bool Read = false;
  try {
    Sub.FReader = std::make_unique<TReader>(Sub);
    TReader& R = *Sub.FReader;
    R.CopiesMarkup = false;
    WideString Text(Source);
    Text += u"</r>";  // closes Parent
    R.Buf.Take(std::move(Text));
    R.InputEnded = true;
    R.Regions.push_back({size_t(1) << 60, Depth});  // a region that never ends
    Sub.ParseMain(&Parent);
    const auto Nodes = Parent.Children();
    Read = R.Pos == R.Buf.size() && !Sub.Truncated && !Sub.Cancelled && !Nodes.empty() &&
           Nodes[0]->Kind != xkText && Nodes[0]->Kind != xkWhiteSpace;
    if (Read) {
      Markup->Source.assign(Source);
      Markup->ExpandedChars = Table.ExpandedChars - Expanded;
      for (int I = 0; I < XmlSpecialCount; ++I) {
        Markup->FormsAdded[I] = uint8_t(Table.FormsSeen[I] & ~Seen[I]);
        Markup->AddsForms |= Markup->FormsAdded[I] != 0;
      }
      Markup->TakeNodes(Parent, Seen);
    }
  } catch (...) {
    Read = false;
  }
  Table.ExpandedChars = Expanded;
  Table.FormsSeen = Seen;
  Table.OutputForms = Output;
  return Read ? std::move(Markup) : nullptr;
}

TQlXmlFile::TReader::TLoop TQlXmlFile::TReader::LoopFor(TReading Reading, bool WellFormed) {
  switch (Reading) {
    case xrTree: return WellFormed ? &TReader::MainLoop<TMode<xrTree, true>> : &TReader::MainLoop<TMode<xrTree, false>>;
    case xrPerElement:
      return WellFormed ? &TReader::MainLoop<TMode<xrPerElement, true>> : &TReader::MainLoop<TMode<xrPerElement, false>>;
    case xrPull: return WellFormed ? &TReader::MainLoop<TMode<xrPull, true>> : &TReader::MainLoop<TMode<xrPull, false>>;
    case xrDeclaration:
      return WellFormed ? &TReader::MainLoop<TMode<xrDeclaration, true>> : &TReader::MainLoop<TMode<xrDeclaration, false>>;
  }
  return nullptr;
}

TQlXmlFile::TReader::TReport TQlXmlFile::TReader::ReportFor(const TQlXmlFile& File, const TQlProgress* Progress) {
  if (File.OnProgress) return File.ProgressByPercent ? &TReader::ReportByPercent : &TReader::ReportEachChunk;
  return Progress ? &TReader::ReportToProgress : &TReader::ReportToNobody;
}

namespace {

// An external document that is XML, for the entity table: a second file object that reads only
// the declaration (so that the byte-order mark and the declaration decide the encoding), and the
// text after it.
bool ReadXmlDocumentText(const std::filesystem::path& FileName, WideString& Text) {
  if (!TQlXmlFile::IsXmlFile(FileName)) return false;
  TQlXmlFile Reader;
  Reader.DeclarationOnly = true;
  Reader.NoExternalDtd = true;
  Reader.OnProgress = [](TQlXmlFile&, int, bool&) {};
  Reader.LoadFromFile(FileName, false);
  Text = Reader.RemainingText();
  return true;
}

}  // namespace

TQlXmlFile::TReader::TReader(TQlXmlFile& AFile)
    : F(AFile),
      TF(*AFile.FTextFile),
      Preserve(AFile.PreserveWhiteSpace()),
      Split(AFile.SplitWhiteSpace()),
      Expand(AFile.ExpandEntities),
      LeafTextSteps(GXmlLeafTextStep),
      Progress(AFile.OnProgress ? nullptr : GlobalProgress()),
      Loop(LoopFor(AFile.DeclarationOnly ? xrDeclaration : AFile.OnElement ? xrPerElement : xrTree, AFile.WellFormed)),
      Report(ReportFor(AFile, Progress)),
      CopiesMarkup(XmlEntityMarkupCopies() && !AFile.OnElement),
      ReadAlone(&TReader::ReadMarkupOnce) {
  Names.fill(nullptr);
  FormerNames.fill(nullptr);
  AFile.FEntities->ReadXmlDocument = &ReadXmlDocumentText;
}

// ---- TQlXmlFile ----

bool TQlXmlFile::LoadFromFile(const std::filesystem::path& FileName, bool AllowEscape) {
  FTextFile->OpenRead(FileName);
  FEntities->BaseFolder = TReader::FolderOfPath(FileName);
  struct TCloser {
    TQlXmlFile& F;
    ~TCloser() {
      // The input stays open after a declaration-only parse: RemainingText reads on.
      if (!F.DeclarationOnly) {
        try {
          F.FTextFile->Close();
        } catch (...) {
        }
      }
    }
  } Closer{*this};
  FReader.reset();
  FNodes.clear();
  FRoot = nullptr;
  FReader = std::make_unique<TReader>(*this);
  FReader->LinesFile = FileName;
  return ParseDocument(AllowEscape);
}

bool TQlXmlFile::LoadFromStream(TStream& Input, bool AllowEscape) {
  FReader.reset();
  FNodes.clear();
  FRoot = nullptr;
  FTextFile->AttachReadStream(Input);
  FReader = std::make_unique<TReader>(*this);
  return ParseDocument(AllowEscape);
}

bool TQlXmlFile::ParseDocument(bool AllowEscape) {
  Cancelled = false;
  Truncated = false;
  FEntities->ExpandedChars = 0;
  FEntities->ExpandedKinds = ExpandEntities;
  TQlProgress* const Progress = FReader->Progress;
  const TProgressRun ProgressRun(Progress, AllowEscape);
  if (!OnElement && !FReader->Arena) FReader->Arena = XmlArenaCreate();
  FReader->ArenaInUse = !OnElement;
  const TQlXmlArenaScope ArenaScope(OnElement ? nullptr : FReader->Arena);
  FTagsNumbered = -1;
  const uint64_t MarkupCopies = XmlEntityMarkupCopyCount();
  ParseMain(nullptr);
  const bool Completed = OnProgress ? !Cancelled : !(Cancelled || (Progress && Progress->Cancelled));
  // Numbered as asked where the tree was read whole from its first element, and by the reading
  // alone: an element callback keeps no tree, and copies of an entity's markup bring numbers of
  // their own.
  if (NumberTagsWhileReading && !OnElement && FRoot && FRoot->Kind == xkElement && Completed && !Truncated &&
      XmlEntityMarkupCopyCount() == MarkupCopies) {
    bool First = true;
    for (const auto& Node : FNodes) {
      if (Node.get() == FRoot) break;
      if (Node->Kind == xkElement) First = false;
    }
    if (First) FTagsNumbered = NumberTags();
  }
  return Completed;
}

void TQlXmlFile::ParseMain(TQlXmlTag* StartElement) { (FReader.get()->*FReader->Loop)(StartElement); }

TQlXmlTag* TQlXmlFile::GetCurrentTag() {
  if (!FCurrentTag || !FReader) throw Exception(res::SXmlNotInProcessMode);
  if (!CurrentTagParsed) {
    CurrentTagParsed = true;
    if (FCurrentTag->Kind == xkElement) ParseMain(FCurrentTag);
  }
  return FCurrentTag;
}

}  // namespace ql
