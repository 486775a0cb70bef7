// The reader's copies of the markup of entities: an entity whose replacement holds markup is read
// once, alone, by the tree reader (ReadAlone), and at every reference the main loop reaches its
// nodes are copied into the tree instead of read again; a reference repeated many times over is
// copied many times over, a block of nodes at a time.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/xml_reader.h"

namespace ql {

// Copies can stand for the repeated references of the mark at Pos: the same checks
// CopyMarkup and PlainTextBefore make at each, for all of them at once.
inline bool TQlXmlFile::TReader::RepeatsFit(std::vector<TFrame>& Stack) {
  const TMarkupAt& At = MarkupAt.back();
  if (Stack.empty() || RepeatedText.Expansion != At.Expansion) return false;
  TMarkupOf& Of = MarkupOfEntity(At.Entity);
  const size_t Size = Of.End - Of.Begin;
  const WideChar* const Source = At.Entity->Value.data() + Of.Begin;
  if (Buf.size() - Pos < Size || std::memcmp(Buf.data() + Pos, Source, Size * sizeof(WideChar)) != 0) return false;
  const TQlXmlEntityMarkup* M = ReadOf(Of, WideStringView(Source, Size), At.Depth);
  if (!M || NameStack.size() + size_t(M->Depth) > size_t(MaxDepth)) return false;
  const TQlXmlEntities& Table = *F.FEntities;
  const uint64_t Room = Table.ExpansionLimit - std::min(Table.ExpandedChars, Table.ExpansionLimit);
  const uint64_t Each = M->ExpandedChars + RepeatedText.Chars;
  if (M->ExpandedChars > Room) return false;
  return !Each || At.Repeat <= (Room - M->ExpandedChars) / Each;
}

// After the first copy of a repeated reference's markup: the copies for the others.
inline void TQlXmlFile::TReader::CopyRepeats(TFrame& Frame, const TQlXmlEntityMarkup& M, size_t Repeat) {
  if (RepeatedText.Has)
    for (TQlXmlEntity* E : RepeatedText.Used) E->Used = true;
  size_t J = 0;
  // Appended as any node until the element counts its children by name (it is wide);
  // then with the counters of the first copy kept, and room made once.
  for (; J < Repeat && !Frame.Occurrences; ++J) {
    CopyOnce<false>(Frame, M);
    CountXmlEntityMarkupCopy();
  }
  if (J == Repeat) return;
  if (Frame.TextStashed) Unstash(Frame);
  const size_t Slots = M.Nodes.size() + RepeatedText.Has;
  Kids.reserve(Kids.size() + (Repeat - J) * Slots);
  if (StampsOf(Frame, M)) {
    StampRepeats(Repeat - J);
    TQlXmlEntities& Table = *F.FEntities;
    Table.ExpandedChars += (Repeat - J) * ((RepeatedText.Has ? RepeatedText.Chars : 0) + M.ExpandedChars);
    if (RepeatedText.Has || M.HasText) Frame.Tag->HasTextChild = true;
    AddFormsOf(M);
    CountXmlEntityMarkupCopy(Repeat - J);
    return;
  }
  Stamps.clear();
  Counters.assign(Slots, nullptr);
  const size_t First = J;
  for (; J < Repeat; ++J) CopyOnce<true>(Frame, M);
  CountXmlEntityMarkupCopy(Repeat - First);
}

// The stamps of a copy in Frame's wide element; false when a node is more than a stamp holds.
inline bool TQlXmlFile::TReader::StampsOf(TFrame& Frame, const TQlXmlEntityMarkup& M) {
  Stamps.clear();
  StampCounts.clear();
  auto Add = [&](const TQlXmlName& Name, TQlXmlTagKind Kind, WideStringView Text, bool Enabled, bool HasTextChild,
                 int32_t Ordinal) {
    // Owned names and texts in a block of their own are not all in the node.
    const WideString& N = Name.Get();
    if (Text.size() > 7 || (!N.empty() && TQlXmlName::Intern(N) != &N)) return false;
    std::unique_ptr<TQlXmlTag> T(new TQlXmlTag);
    T->FName = Name;
    T->FText.Assign(Text);
    T->Kind = Kind;
    T->Enabled = Enabled;
    T->HasTextChild = HasTextChild;
    T->Ordinal = Ordinal;
    T->SetOwner(Frame.Tag);
    int32_t* Counter = nullptr;
    if (Kind == xkElement || Kind == xkEmptyElement || Kind == xkText)
      Counter = &(*Frame.Occurrences)[TOccurrenceKey{WideStringView(N), Kind == xkText}];
    Stamps.push_back(std::move(T));
    StampCounts.push_back({Counter, 0, 0});
    return true;
  };
  if (RepeatedText.Has && !Add(TQlXmlName(), xkText, RepeatedText.Text, true, false, 0)) return false;
  for (size_t I = 0; I < M.Nodes.size(); ++I) {
    const TQlXmlTag& S = *M.Nodes[I];
    if (!M.Bare(I) || !Add(S.SharedName(), S.Kind, S.TextView(), S.Enabled, S.HasTextChild, S.Ordinal)) return false;
  }
  // Nodes of one copy that share a counter take its numbers in turn.
  for (TStampCount& C : StampCounts) {
    if (!C.Counter) continue;
    C.Next = *C.Counter;
    for (const TStampCount& O : StampCounts) {
      if (&O == &C) break;
      if (O.Counter == C.Counter) ++C.Next;
    }
    for (const TStampCount& O : StampCounts) C.Step += O.Counter == C.Counter;
  }
  return true;
}

// Count copies of the stamps appended to Frame's element (room in Kids made).
inline void TQlXmlFile::TReader::StampRepeats(size_t Count) {
  switch (Stamps.size()) {
    case 1:
      return StampRun<1>(Count);
    case 2:
      return StampRun<2>(Count);
    case 3:
      return StampRun<3>(Count);
    default:
      return StampAny(Count);
  }
}

// The same for a few stamps, held in registers: the blocks of the nodes are cut from the arena
// as many at once as its slab holds, and each node is a few stores.
template <size_t Slots>
[[gnu::noinline]] void TQlXmlFile::TReader::StampRun(size_t Count) {
  constexpr size_t Size = sizeof(TQlXmlTag);
  static_assert(Size % 8 == 0);
  using TPair = uint64_t __attribute__((vector_size(16)));
  constexpr size_t Pairs = Size / 16, Singles = Size % 16 / 8;
  struct TImage {
    TPair Pair[Pairs];
    uint64_t Single[Singles ? Singles : 1];
  };
  TImage Image[Slots];
  int32_t Next[Slots], Step[Slots];
  for (size_t K = 0; K < Slots; ++K) {
    const auto* From = reinterpret_cast<const char*>(Stamps[K].get());
    for (size_t W = 0; W < Pairs; ++W) std::memcpy(&Image[K].Pair[W], From + 16 * W, 16);
    for (size_t W = 0; W < Singles; ++W) std::memcpy(&Image[K].Single[W], From + 16 * Pairs + 8 * W, 8);
    Next[K] = StampCounts[K].Next;
    Step[K] = StampCounts[K].Step;
  }
  // The nodes wait in a small buffer and join Kids (room made: no throw) a buffer at a time.
  constexpr size_t Buffer = 128 / Slots * Slots;
  TQlXmlTag* Out[Buffer];
  size_t Made = 0;
  char* P = nullptr;
  size_t Room = 0;  // blocks cut from the arena and not yet made into nodes
  auto Make = [&](size_t K) [[gnu::always_inline]] {
#pragma GCC unroll 16
    for (size_t W = 0; W < Pairs; ++W) std::memcpy(P + 16 * W, &Image[K].Pair[W], 16);
#pragma GCC unroll 4
    for (size_t W = 0; W < Singles; ++W) std::memcpy(P + 16 * Pairs + 8 * W, &Image[K].Single[W], 8);
    auto* N = std::launder(reinterpret_cast<TQlXmlTag*>(P));
    N->Occurrence = Next[K];
    Next[K] += Step[K];
    Out[Made++] = N;
    P += Size;
  };
  try {
    for (size_t Left = Count; Left;) {
      if (Room >= Slots && Made < Buffer) {
        // Whole copies in the blocks cut and the buffer: no test per node.
        const size_t Copies = std::min({Left, Room / Slots, (Buffer - Made) / Slots});
        for (size_t I = 0; I < Copies; ++I) {
#pragma GCC unroll 4
          for (size_t K = 0; K < Slots; ++K) Make(K);
        }
        Room -= Copies * Slots;
        Left -= Copies;
      } else if (Made == Buffer) {
        Kids.insert(Kids.end(), Out, Out + Made);
        Made = 0;
      } else {
        // A copy across the end of a slab: block by block, never more cut than nodes are made.
        for (size_t K = 0; K < Slots; ++K) {
          if (!Room) {
            void* First;
            Room = XmlAllocateRun(Size, Left * Slots - K, First);
            P = static_cast<char*>(First);
          }
          Make(K);
          --Room;
        }
        --Left;
      }
    }
  } catch (...) {
    Kids.insert(Kids.end(), Out, Out + Made);  // the nodes made belong to the tree
    throw;
  }
  Kids.insert(Kids.end(), Out, Out + Made);
  FinishStamps(Count);
}

inline void TQlXmlFile::TReader::StampAny(size_t Count) {
  static_assert(sizeof(TQlXmlTag) % 8 == 0);
  constexpr size_t Size = sizeof(TQlXmlTag);
  const size_t Slots = Stamps.size();
  // In locals, so that the loop reads no member.
  constexpr size_t MaxSlots = 16;
  const void* Source[MaxSlots];
  int32_t Next[MaxSlots], Step[MaxSlots];
  if (Slots > MaxSlots) return StampRepeatsSlowly(Count);
  for (size_t K = 0; K < Slots; ++K) {
    Source[K] = Stamps[K].get();
    Next[K] = StampCounts[K].Next;
    Step[K] = StampCounts[K].Step;
  }
  size_t Slot = 0;
  TQlXmlTag* Out[256];
  for (size_t Left = Count * Slots; Left;) {
    const size_t Run = std::min(Left, std::size(Out));
    size_t Made = 0;
    try {
      for (; Made < Run; ++Made) {
        // A block as the node's own operator new takes it (cut inline from the arena).
        void* const P = XmlAllocate(Size);
        std::memcpy(P, Source[Slot], Size);
        auto* N = std::launder(static_cast<TQlXmlTag*>(P));
        N->Occurrence = Next[Slot];
        Next[Slot] += Step[Slot];
        Out[Made] = N;
        Slot = Slot + 1 == Slots ? 0 : Slot + 1;
      }
    } catch (...) {
      Kids.insert(Kids.end(), Out, Out + Made);  // the nodes made belong to the tree
      throw;
    }
    Kids.insert(Kids.end(), Out, Out + Run);  // room made: no throw
    Left -= Run;
  }
  FinishStamps(Count);
}

[[gnu::noinline]] void TQlXmlFile::TReader::StampRepeatsSlowly(size_t Count) {
  size_t Slot = 0;
  for (size_t I = 0, N = Count * Stamps.size(); I < N; ++I) {
    auto* P = static_cast<char*>(XmlAllocate(sizeof(TQlXmlTag)));
    std::memcpy(static_cast<void*>(P), static_cast<const void*>(Stamps[Slot].get()), sizeof(TQlXmlTag));
    auto* Node = std::launder(reinterpret_cast<TQlXmlTag*>(P));
    TStampCount& C = StampCounts[Slot];
    Node->Occurrence = C.Next;
    C.Next += C.Step;
    Kids.push_back(Node);  // room made: no throw
    if (++Slot == Stamps.size()) Slot = 0;
  }
  FinishStamps(Count);
}

inline void TQlXmlFile::TReader::FinishStamps(size_t Count) {
  for (TStampCount& C : StampCounts)
    if (C.Counter) *C.Counter += static_cast<int32_t>(Count);
  Stamps.clear();
}

// One reference's copies: the text before its markup, then its nodes.
template <bool Wide>
inline void TQlXmlFile::TReader::CopyOnce(TFrame& Frame, const TQlXmlEntityMarkup& M) {
  TQlXmlEntities& Table = *F.FEntities;
  size_t Slot = 0;
  if (RepeatedText.Has) {
    Table.ExpandedChars += RepeatedText.Chars;
    std::unique_ptr<TQlXmlTag> Node(new TQlXmlTag);
    Node->Kind = xkText;
    Node->SetText(RepeatedText.Text);
    Frame.Tag->HasTextChild = true;
    AppendCopy<Wide>(Frame, Node.release(), Slot++);
  }
  for (size_t I = 0; I < M.Nodes.size(); ++I) AppendCopy<Wide>(Frame, M.Copy(I, Table.FormsSeen).release(), Slot++);
  if (M.HasText) Frame.Tag->HasTextChild = true;
  Table.ExpandedChars += M.ExpandedChars;
  AddFormsOf(M);
}

// AppendChild; in a wide element with room, the counter of each node of a copy looked up
// once. Takes N.
template <bool Wide>
[[gnu::always_inline]] inline void TQlXmlFile::TReader::AppendCopy(TFrame& Frame, TQlXmlTag* N, size_t Slot) {
  if constexpr (!Wide) {
    AppendChild(&Frame, std::unique_ptr<TQlXmlTag>(N));
  } else {
    if (N->Kind == xkElement || N->Kind == xkEmptyElement || N->Kind == xkText) {
      int32_t*& Next = Counters[Slot];
      if (!Next) Next = &(*Frame.Occurrences)[TOccurrenceKey{WideStringView(N->Name()), N->Kind == xkText}];
      N->Occurrence = (*Next)++;
    } else {
      N->Occurrence = 0;
    }
    N->SetOwner(Frame.Tag);
    Kids.push_back(N);  // the element's children wait there until its end tag
  }
}

inline void TQlXmlFile::TReader::AddFormsOf(const TQlXmlEntityMarkup& M) {
  if (!M.AddsForms) return;
  TQlXmlEntities& Table = *F.FEntities;
  for (int I = 0; I < XmlSpecialCount; ++I)
    if (M.FormsAdded[I]) {
      Table.FormsSeen[I] |= M.FormsAdded[I];
      Table.OutputForms[I] = HighestXmlForm(Table.FormsSeen[I]);
    }
}

// At a "<": true when noted markup stood here and its nodes were copied; false when it is to
// be read as it stands (not noted, or what copies cannot stand for: no parent element, a
// document too deep, the expansion limit, markup that could not be read alone).
bool TQlXmlFile::TReader::CopyMarkup(std::vector<TFrame>& Stack) {
  while (!MarkupAt.empty() && MarkupAt.back().Start < Pos) MarkupAt.pop_back();
  if (MarkupAt.empty() || MarkupAt.back().Start != Pos) return false;
  if (MarkupAt.back().Repeat && !RepeatsFit(Stack)) Materialize();
  if (Stack.empty()) {
    MarkupAt.pop_back();
    return false;
  }
  TFrame& Frame = Stack.back();
  // Read as XML, an element may make one text of the parts copies bring (JoinTextParts).
  if (F.TextAsXml) Frame.JoinsTexts = true;
  TQlXmlEntities& Table = *F.FEntities;
  // Markup and plain text in turn, as long as both can be copied; the main loop goes on
  // where they stop.
  for (bool Copied = false;; Copied = true) {
    const TMarkupAt At = MarkupAt.back();
    TMarkupOf& Of = MarkupOfEntity(At.Entity);
    const size_t Size = Of.End - Of.Begin;
    const WideChar* const Source = At.Entity->Value.data() + Of.Begin;
    const TQlXmlEntityMarkup* M = nullptr;
    if (Buf.size() - Pos >= Size && std::memcmp(Buf.data() + Pos, Source, Size * sizeof(WideChar)) == 0)
      M = ReadOf(Of, WideStringView(Source, Size), At.Depth);
    if (!M || Table.ExpandedChars + M->ExpandedChars > Table.ExpansionLimit ||
        NameStack.size() + size_t(M->Depth) > size_t(MaxDepth)) {
      // Read where it stands (the main loop asks again for markup met after a copy).
      if (!Copied) MarkupAt.pop_back();
      return Copied;
    }
    MarkupAt.pop_back();
    for (size_t I = 0; I < M->Nodes.size(); ++I) AppendChild(&Frame, M->Copy(I, Table.FormsSeen));
    if (M->HasText) Frame.Tag->HasTextChild = true;
    Table.ExpandedChars += M->ExpandedChars;
    AddFormsOf(*M);
    Pos += Size;
    CountXmlEntityMarkupCopy();
    if (At.Repeat) CopyRepeats(Frame, *M, At.Repeat);
    // What the main loop does after a piece of markup.
    if (!Preserve) PendingSpace.reset();
    if (MarkupAt.empty() || MarkupAt.back().Expansion != At.Expansion || MarkupAt.back().Start < Pos) return true;
    if (MarkupAt.back().Start > Pos && !PlainTextBefore(MarkupAt.back(), Frame)) return true;
  }
}

// The markup as read at Depth, read now when it was not yet.
inline const TQlXmlEntityMarkup* TQlXmlFile::TReader::ReadOf(TMarkupOf& Of, WideStringView Source, int Depth) {
  const int Key = Of.AnyDepth ? 0 : Depth;
  if (Of.LastKey == Key) return Of.Last;
  const TQlXmlEntityMarkup* M = nullptr;
  auto Known = std::find_if(Of.Read.begin(), Of.Read.end(), [&](const auto& R) { return R.first == Key; });
  if (Known != Of.Read.end()) {
    M = Known->second.get();
  } else {
    Of.Read.emplace_back(Key, (this->*ReadAlone)(Source, Depth));
    M = Of.Read.back().second.get();
  }
  Of.LastKey = Key;
  Of.Last = M;
  return M;
}

// The text between copied markup and the next markup of the same replacement: when it is
// plain (references only to entities of plain values, no special character, not white space
// alone, nothing for white-space splitting to cut), the text node ReadText would make of it.
inline bool TQlXmlFile::TReader::PlainTextBefore(const TMarkupAt& Next, TFrame& Frame) {
  if (Next.Start <= Pos || Next.Start > Buf.size()) return false;
  WideStringView Text(Buf.data() + Pos, Next.Start - Pos);
  const WideChar* const AmpAt = FindUnit(Text.data(), Text.size(), u'&');
  uint64_t Chars = 0;
  if (AmpAt) {
    const size_t Amp = static_cast<size_t>(AmpAt - Text.data());
    TQlXmlEntities& Table = *F.FEntities;
    const TQlXmlEntityKinds Kinds = Expand & (XmlExpandInternal | XmlExpandExternal);
    if (!Kinds) return false;
    // The same text as last time (most often: the end of one replacement and the start of
    // the next) gives the same text again; the entities were marked used then.
    if (!PlainKnown || WideStringView(PlainRaw) != Text) {
      PlainKnown = false;
      PlainUsed.clear();
      if (!ReplacePlainReferences(Table, Text, Kinds, PlainScratch, PlainChars, &PlainUsed)) return false;
      PlainRaw.assign(Text);
      PlainKnown = true;
    }
    Chars = PlainChars;
    // As ExpandTextEntities would check the reference at Amp.
    const size_t At = Pos + Amp;
    while (!Regions.empty() && Regions.back().first <= At) Regions.pop_back();
    const int Depth = Regions.empty() ? 1 : Regions.back().second + 1;
    if (Depth > MaxEntityNesting || Table.ExpandedChars + Chars > Table.ExpansionLimit) return false;
    Text = PlainScratch;
  }
  if (!MadeAsItStands(Text)) return false;
  F.FEntities->ExpandedChars += Chars;
  if (AmpAt)  // used once the text is made (a failure before leaves them as reading in place does)
    for (TQlXmlEntity* E : PlainUsed) E->Used = true;
  std::unique_ptr<TQlXmlTag> Node(new TQlXmlTag);
  Node->Kind = xkText;
  Node->SetText(Text);
  Frame.Tag->HasTextChild = true;
  AppendChild(&Frame, std::move(Node));
  Pos = Next.Start;
  return true;
}

}  // namespace ql
