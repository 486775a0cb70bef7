// Flat rows: the content of a pulled element that is nothing but elements holding one text each
// (a project's rows), read in one step into the element's flat content.
#include "core/core_strings.h"
#include "core/format.h"
#include "core/xml_reader.h"

#include <bit>

namespace ql {

// The content of Element, the innermost element open, read flat (TQlXmlFlatContent): when it
// is nothing but elements that ReadLeafText takes in one step or empty-element tags, their
// attributes all of ReadPlainAttribute's form, with white space between them, up to Element's
// end tag, all in the block the buffer views, and the reader is in the state those steps need.
// The reader is left as the steps one by one leave it: lines counted, the error context, the
// forms of the special characters met, the names open. False, and nothing consumed, otherwise.
inline bool TQlXmlFile::TReader::ReadFlatContent(TQlXmlTag& Element) {
  if (!Wide || !LeafTextSteps || !Buf.InBlock() || PendingSpace || !Regions.empty() ||
      !MarkupAt.empty() || Preserve || Split || NameStack.empty() ||
      NameStack.size() >= size_t(MaxDepth) || WideStringView(NameStack.back().Get()) != Element.Name())
    return false;
  // As a run of the main loop begins: a cancel asked for stops it before anything is read.
  CancelAsked = true;
  if (CancelledNow()) return false;
  const size_t Start = Pos;
  TQlXmlEntities& Entities = *F.FEntities;
  const TQlXmlEntityForms SeenBefore = Entities.FormsSeen, OutputBefore = Entities.OutputForms;
  const auto GiveUp = [&] {
    Pos = Start;
    Entities.FormsSeen = SeenBefore;
    Entities.OutputForms = OutputBefore;
  };
  TFlatScan Scan;
  TQlXmlFlatContent* Content = nullptr;
  try {
    if (ScanFlatContent(Element.Name(), Scan)) {
      const WideStringView Own(Buf.data() + Start, Scan.EndAt - Start);
      // The decoded texts follow the content's own units.
      if (Own.size() + FlatText.size() <= UINT32_MAX) {
        for (const size_t I : FlatDecoded) FlatElements[I].TextAt += static_cast<uint32_t>(Own.size());
        Content = TQlXmlFlatContent::Create(FlatElements, FlatAttributes, Own, FlatText);
      }
    }
  } catch (...) {
    GiveUp();  // no room: nothing is consumed either
    throw;
  }
  if (!Content) {
    GiveUp();
    return false;
  }
  Element.SetFlatContent(Content);
  const size_t After = Pos;
  Run->Line += Scan.Lines;
  if (Scan.Stepped != NPos) StepTo(Scan.Stepped, true);  // the error context, as the last step left it
  ChunkAt = Buf.data() + Scan.EndAt;                     // the main loop's mark at the end tag
  Pos = After;
  NameStack.pop_back();
  return true;
}

// The start tag of a child after its "<" at Pos, read as ScanFlatContent's steps (TakeName and
// ScanPlainAttribute) read it, into Child and FlatAttributes (Start: where the content starts),
// up to the ">" or "/" that ends it, where Pos is left. Every unit that may end a name, a value or
// a blank is at most '>' or U+00A0: one bitmap of those in the 64 units from Pos (the second half
// made only when the tag runs into it) is walked instead of a search per piece. False, with
// nothing consumed, where the tag does not end in those units or a piece is not of the form the
// bitmap reads (an odd name end, a value's odd stop, white space other than one blank): the steps
// read it then, and tell what it is.
namespace {

// The units ScanFlatTag's reading looks at where they stand: the ends of names, values and
// blanks (white space, '/', '=', the five specials, every unit at most CR, U+00A0).
[[gnu::always_inline]] inline bool IsTagPieceEnd(WideChar C) {
  constexpr uint64_t Ends = (1ull << ' ') | (1ull << '"') | (1ull << '&') | (1ull << '\'') | (1ull << '/') |
                            (1ull << '<') | (1ull << '=') | (1ull << '>') | ((1ull << ('\r' + 1)) - 1);
  return C < 64 ? (Ends >> C) & 1 : C == u'\u00A0';
}

}  // namespace

inline bool TQlXmlFile::TReader::ScanFlatTag(size_t Start, TQlXmlFlatElement& Child) {
  static constexpr unsigned Units = 64;
  if (Buf.size() - Pos < Units) return false;
  const WideChar* const P = Buf.data() + Pos;
  const uint32_t Base = static_cast<uint32_t>(Pos - Start);  // the content's offset of P
  uint64_t Bits = AtMostOrBits32(P, u'>', u'\u00A0');
  for (const TFlatTagShape& Shape : FlatTagShapes) {
    const uint32_t Through = Shape.Through;
    if (((uint32_t(Bits) ^ Shape.Stops) & Through) || ((SameUnits32(P, Shape.Units) | ~Shape.Stops | Shape.Free) & Through) != Through ||
        !Through)
      continue;
    bool Alike = true;
    for (uint32_t Free = Shape.Free; Free; Free &= Free - 1) Alike &= !IsTagPieceEnd(P[std::countr_zero(Free)]);
    for (unsigned K = 0; K < Shape.Count; ++K) Alike &= P[Shape.Attributes[K].NameAt] != u'?';
    if (!Alike) break;
    Child.NameAt = Base;
    Child.NameSize = Shape.NameSize;
    Child.BlankAfterName = Shape.BlankAfterName;
    Child.Forms = F.FEntities->FormsSeen;
    Child.FirstAttribute = static_cast<uint32_t>(FlatAttributes.size());
    Child.AttributeCount = Shape.Count;
    for (unsigned K = 0; K < Shape.Count; ++K) {
      TQlXmlFlatAttribute A = Shape.Attributes[K];
      A.NameAt += Base;
      A.ValueAt += Base;
      FlatAttributes.push_back(A);
    }
    Pos += Shape.End;
    return true;
  }
  bool Whole = false;
  // The first unit at or after I that may end a piece, or Units.
  const auto NextStop = [&](unsigned I) __attribute__((always_inline)) {
    for (;;) {
      const uint64_t Left = I < Units ? Bits >> I : 0;
      if (Left) return I + static_cast<unsigned>(std::countr_zero(Left));
      if (Whole) return Units;
      Bits |= uint64_t(AtMostOrBits32(P + 32, u'>', u'\u00A0')) << 32;
      Whole = true;
    }
  };
  // TakeName's stops (the buffer is wide: "<" stops a name too), and U+00A0.
  constexpr uint64_t NameEnds = (1ull << '>') | (1ull << '/') | (1ull << ' ') | (1ull << '\n') | (1ull << '\r') |
                                (1ull << '\t') | (1ull << '<');
  const auto NameEnd = [&](unsigned I, uint64_t Ends) __attribute__((always_inline)) {
    unsigned E = NextStop(I);
    while (E < Units && !(P[E] < 64 ? (Ends >> P[E]) & 1 : P[E] == u'\u00A0')) E = NextStop(E + 1);
    return E;
  };
  // FindXmlValueStop's stops: the five specials and every unit at most CR.
  constexpr uint64_t ValueEnds = (1ull << '"') | (1ull << '&') | (1ull << '\'') | (1ull << '<') | (1ull << '>') |
                                 ((1ull << ('\r' + 1)) - 1);
  const unsigned NameSize = NameEnd(0, NameEnds);
  if (NameSize == 0 || NameSize + 1 >= Units) return false;
  unsigned I = NameSize;
  bool BlankAfterName = false;
  if (IsSpaceUnit(P[I])) {
    if (P[I] != u' ' || IsSpaceUnit(P[I + 1])) return false;
    BlankAfterName = true;
    ++I;
  }
  // Gathered here and appended at once: each takes at least four units ('a=""').
  TQlXmlFlatAttribute Found[Units / 4];
  unsigned Count = 0;
  while (I < Units) {
    if (P[I] == u'>' || P[I] == u'/') {
      Child.NameAt = Base;
      Child.NameSize = NameSize;
      Child.BlankAfterName = BlankAfterName;
      Child.Forms = F.FEntities->FormsSeen;
      Child.FirstAttribute = static_cast<uint32_t>(FlatAttributes.size());
      Child.AttributeCount = Count;
      FlatAttributes.insert(FlatAttributes.end(), Found, Found + Count);
      Pos += I;
      if (I < 32) {
        TFlatTagShape& Shape = FlatTagShapes[NextFlatTagShape++ % FlatTagShapes.size()];
        std::memcpy(Shape.Units, P, sizeof Shape.Units);
        Shape.Through = I == 31 ? ~0u : (2u << I) - 1;
        Shape.Stops = static_cast<uint32_t>(Bits);
        Shape.Free = 0;
        for (uint32_t Stops = Shape.Stops & Shape.Through; Stops; Stops &= Stops - 1)
          if (!IsTagPieceEnd(P[std::countr_zero(Stops)])) Shape.Free |= Stops & -Stops;
        Shape.End = I;
        Shape.NameSize = NameSize;
        Shape.Count = Count;
        Shape.BlankAfterName = BlankAfterName;
        for (unsigned K = 0; K < Count; ++K) {
          Shape.Attributes[K] = Found[K];
          Shape.Attributes[K].NameAt -= Base;
          Shape.Attributes[K].ValueAt -= Base;
        }
      }
      return true;
    }
    const unsigned Equals = NameEnd(I, NameEnds | 1ull << '=');
    const unsigned Open = Equals + 1;
    if (Equals == I || P[I] == u'?' || Open >= Units || P[Equals] != u'=' || (P[Open] != u'"' && P[Open] != u'\''))
      break;
    unsigned Close = NextStop(Open + 1);
    while (Close < Units && !(P[Close] < 64 && (ValueEnds >> P[Close]) & 1)) Close = NextStop(Close + 1);
    // After the value: one blank that no other white space follows, or none; not a blank before
    // a "<".
    const unsigned After = Close + 1;
    if (After + 1 >= Units || P[Close] != P[Open]) break;
    const bool Blank = P[After] == u' ';
    if (IsSpaceUnit(P[After + Blank]) || (Blank && P[After + 1] == u'<')) break;
    Found[Count++] = {Base + I, Equals - I, Base + Open + 1, Close - Open - 1, uint8_t(P[Open] == u'"' ? 0 : 1), Blank};
    I = After + Blank;
  }
  return false;
}

// ReadFlatContent's reading from Pos, into FlatElements, FlatAttributes and FlatText, up to the
// end tag of the element named Name, which Pos is left after; false where the content is not
// of the flat form (Pos and the forms met are then where the reading stopped).
inline bool TQlXmlFile::TReader::ScanFlatContent(WideStringView Name, TFlatScan& Scan) {
  const WideChar* const B = Buf.data();
  const size_t N = Buf.size();
  const size_t Start = Pos;
  // Where a piece of the content starts, counted from the content's start.
  const auto At = [B, Start](WideStringView Piece) { return static_cast<uint32_t>(Piece.data() - (B + Start)); };
  FlatElements.clear();
  FlatAttributes.clear();
  FlatText.clear();
  FlatDecoded.clear();
  for (;;) {
    if (Pos < N && IsSpaceUnit(B[Pos])) {
      // White space up to a "<", a chunk read as TakeSpaceBeforeMarkup reads it.
      const size_t E = static_cast<size_t>(SkipSpaces(B + Pos + 1, B + N) - B);
      if (E == N || B[E] != u'<') return false;
      ++Scan.Lines;
      Scan.Stepped = E;
      Pos = E;
    }
    if (Pos + 1 >= N || B[Pos] != u'<') return false;
    const WideChar First = B[Pos + 1];
    if (First == u'/') {
      // The element's own end tag, as ReadLeafText takes one. An element without children is
      // left to the steps: the end tag gives it the white space in it as its text.
      const size_t Gt = EndTagAt(Pos, Name);
      if (FlatElements.empty() || Gt == NPos) return false;
      Scan.EndAt = Pos;
      Pos = Gt + 1;
      return true;
    }
    if (First == u'?' || First == u'!' || First == u'%') return false;
    ++Pos;
    // Made in place; one given up with the content is cleared with it at the next.
    TQlXmlFlatElement& Child = FlatElements.emplace_back();
    if (!ScanFlatTag(Start, Child)) {
      // The same reading step by step.
      const WideStringView ChildName = TakeName(false);
      if (ChildName.empty() || Pos >= N) return false;
      Child.NameAt = At(ChildName);
      Child.NameSize = static_cast<uint32_t>(ChildName.size());
      if (IsSpaceUnit(B[Pos])) {
        if (B[Pos] != u' ' || Pos + 1 >= N || IsSpaceUnit(B[Pos + 1])) return false;
        Child.BlankAfterName = true;
        ++Pos;
      }
      Child.Forms = F.FEntities->FormsSeen;
      Child.FirstAttribute = static_cast<uint32_t>(FlatAttributes.size());
      while (Pos < N && B[Pos] != u'>' && B[Pos] != u'/') {
        TPlainAttribute A;
        if (!ScanPlainAttribute(A)) return false;
        FlatAttributes.push_back({At(A.Name), static_cast<uint32_t>(A.Name.size()), At(A.Value),
                                  static_cast<uint32_t>(A.Value.size()), A.QuoteKind, A.BlankAfter});
      }
      Child.AttributeCount = static_cast<uint32_t>(FlatAttributes.size() - Child.FirstAttribute);
    }
    if (Pos >= N) return false;
    if (B[Pos] == u'/') {
      if (Pos + 1 >= N || B[Pos + 1] != u'>') return false;
      Child.Empty = true;
      Pos += 2;
      continue;
    }
    ++Pos;
    TLeafText L;
    if (!ScanLeafText(WideStringView(B + Start + Child.NameAt, Child.NameSize), L)) return false;
    if (L.Plain) {
      Child.TextAt = At(L.Raw);
      Child.TextSize = static_cast<uint32_t>(L.Raw.size());
    } else {
      WideChar Out[TQlXmlEntities::ShortTextUnits];
      const size_t Length = DecodeShortText(L.Raw, Out);
      if (Length == TQlXmlEntities::NotShort) return false;
      // Where in FlatText for now: the texts follow the content's own units.
      Child.TextAt = static_cast<uint32_t>(FlatText.size());
      Child.TextSize = static_cast<uint32_t>(Length);
      FlatDecoded.push_back(FlatElements.size() - 1);
      FlatText.append(Out, Length);
    }
    ++Scan.Lines;
    Scan.Stepped = L.Lt;
    Pos = L.Gt + 1;
  }
}

bool TQlXmlFile::PullFlatContent(TQlXmlTag& Element) {
  if (!FReader || !FReader->Pulling) throw Exception(res::SXmlNotInProcessMode);
  try {
    return Element.Kind == xkElement && !Element.FFlat && Element.FChildren.empty() && Element.FText.empty() &&
           FReader->ReadFlatContent(Element);
  } catch (const XMLException& E) {
    // As ParseMain does: a well-formed reading names the line of an unknown entity too.
    if (!WellFormed || E.Message().starts_with(u"XML error")) throw;
    throw XMLException(Format(res::SXmlError, {FReader->LineAt(FReader->Pos), E.Message()}));
  } catch (const EXmlCharacterReference& E) {
    if (!WellFormed) throw;
    throw XMLException(Format(res::SXmlBadCharacterReference, {FReader->LineAt(FReader->Pos), E.Reference()}));
  }
}

}  // namespace ql
