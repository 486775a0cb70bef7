/*
 * Scans text for balanced markup, replaces entity references by their values, and keeps node
 * copies that can be duplicated. FindEntityMarkup accepts a text only when every piece from its
 * first "<" on scans and the elements balance. DecodeMarked and ReplacePlainReferences look names
 * up through the same one-entry cache; the first records where each value landed, the second gives
 * up on values holding "&" or "<". TakeNodes must fill Nodes before CopyWhole can duplicate one of
 * them: the first removes the special-character forms known beforehand, the second adds those
 * known at copying time. The copy switch and counter are shared by the whole process.
 */
#include "core/xml_entity_markup.h"

#include <algorithm>
#include <atomic>

#include "core/core_strings.h"
#include "core/format.h"

namespace ql {

namespace {

// The characters that end a name in a tag, as the reader's name scan stops at them.
bool EndsName(WideChar C) { return IsXmlSpace(C) || C == u'>' || C == u'/'; }

// Characters a name in markup that copies stand for must not hold.
bool OddInName(WideChar C) { return C == u'<' || C == u'=' || C == u'"' || C == u'\'' || C == u'&' || C == u'?'; }

// A name from I; false when it is empty or odd.
bool ScanName(WideStringView V, size_t& I, bool StopAtEquals) {
  const size_t S = I;
  // An attribute name may end at "=". For a tag name StopAtEquals is false, so "=" reaches the
  // check for odd characters and the scan fails.
  while (I < V.size() && !EndsName(V[I]) && !(StopAtEquals && V[I] == u'=')) {
    if (OddInName(V[I])) return false;
    ++I;
  }
  return I > S;
}

void SkipSpace(WideStringView V, size_t& I) {
  while (I < V.size() && IsXmlSpace(V[I])) ++I;
}

// A start or end tag from the "<" at I, past its ">"; Depth counts the open elements.
bool ScanTag(WideStringView V, size_t& I, int& Depth) {
  if (I + 1 < V.size() && V[I + 1] == u'/') {
    const size_t Gt = V.find(u'>', I + 2);
    if (Gt == WideStringView::npos || V.substr(I + 2, Gt - I - 2).find(u'<') != WideStringView::npos) return false;
    // Only the nesting is counted, the name is not compared with the start tag's. An end tag with
    // no open element fails at once, so "</a><a>" cannot balance out to zero.
    if (--Depth < 0) return false;
    I = Gt + 1;
    return true;
  }
  ++I;
  if (!ScanName(V, I, false)) return false;
  for (;;) {
    SkipSpace(V, I);
    if (I >= V.size()) return false;
    if (V[I] == u'>') {
      ++Depth;
      ++I;
      return true;
    }
    if (V[I] == u'/') {
      if (I + 1 >= V.size() || V[I + 1] != u'>') return false;
      // An empty element opens and closes in one tag, so Depth stays as it was.
      I += 2;
      return true;
    }
    if (!ScanName(V, I, true)) return false;
    SkipSpace(V, I);
    // A name without "=" is accepted as an attribute without a value; the loop then goes on with
    // whatever follows it.
    if (I < V.size() && V[I] == u'=') {
      ++I;
      SkipSpace(V, I);
      if (I >= V.size() || (V[I] != u'"' && V[I] != u'\'')) return false;
      // The value ends at the same quote character that opened it, so a ">" or the other quote
      // inside does not end the tag. A "<" inside makes the scan fail.
      const size_t Close = V.find(V[I], I + 1);
      if (Close == WideStringView::npos || V.substr(I + 1, Close - I - 1).find(u'<') != WideStringView::npos) return false;
      I = Close + 1;
    }
  }
}

// Past the Close that ends a piece of markup whose body starts at From.
bool SkipTo(WideStringView V, size_t& I, size_t From, WideStringView Close) {
  const size_t P = V.find(Close, From);
  if (P == WideStringView::npos) return false;
  I = P + Close.size();
  return true;
}

// Relaxed order is enough for both: each is read and changed on its own, and no other data is
// published through them.
std::atomic<bool> Copies{true};
std::atomic<uint64_t> CopyCount{0};

}  // namespace

bool XmlEntityMarkupCopies() { return Copies.load(std::memory_order_relaxed); }
void SetXmlEntityMarkupCopies(bool Value) { Copies.store(Value, std::memory_order_relaxed); }
uint64_t XmlEntityMarkupCopyCount() { return CopyCount.load(std::memory_order_relaxed); }
void CountXmlEntityMarkupCopy(uint64_t Copies) { CopyCount.fetch_add(Copies, std::memory_order_relaxed); }

// On success Begin is the first "<" and End lies just past the last piece of markup, so plain text
// on either side is left out: "a<b>c</b>d" gives 1 and 9. Without any "<" neither is set; after a
// later failure Begin is already set but End is not.
bool FindEntityMarkup(WideStringView V, size_t& Begin, size_t& End) {
  size_t I = V.find(u'<');
  if (I == WideStringView::npos) return false;
  Begin = I;
  int Depth = 0;
  size_t Last = I;
  while (I < V.size()) {
    if (V[I] != u'<') {
      I = V.find(u'<', I);
      if (I == WideStringView::npos) break;
      continue;
    }
    // The longer openings are tested first, since comments and CDATA sections also begin with
    // "<!", which is refused otherwise. Each search starts behind the opening, so the dashes of
    // "<!-->" cannot also serve as the closing ones.
    const WideStringView Rest = V.substr(I);
    bool Ok;
    if (Rest.starts_with(u"<!--"))
      Ok = SkipTo(V, I, I + 4, u"-->");
    else if (Rest.starts_with(u"<![CDATA["))
      Ok = SkipTo(V, I, I + 9, u"]]>");
    else if (Rest.starts_with(u"<?"))
      Ok = !Rest.starts_with(u"<?xml") && SkipTo(V, I, I + 2, u"?>");
    else if (Rest.starts_with(u"<%"))
      Ok = SkipTo(V, I, I + 2, u"%>");
    else if (Rest.starts_with(u"<!"))
      Ok = false;
    else
      Ok = ScanTag(V, I, Depth);
    if (!Ok) return false;
    Last = I;
  }
  // An element still open at the end of the text means the markup is not complete in itself.
  if (Depth != 0) return false;
  End = Last;
  return true;
}

namespace {

inline bool SameNameUnits(const WideChar* A, const WideChar* B, size_t N) {
  for (size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) return false;
  return true;
}

// The entity of a name, the last one found kept at hand: texts that use entities many times
// mostly use one or two.
class TNameCache {
 public:
  explicit TNameCache(TQlXmlEntities& Entities) : FEntities(Entities) {}
  TQlXmlEntity* Find(WideStringView Name) {
    if (FEntity && Name.size() == FName.size() && SameNameUnits(Name.data(), FName.data(), Name.size())) return FEntity;
    TQlXmlEntity* E = FEntities.Find(Name);
    if (E) {
      // The view refers to the entity's own name, not to the caller's text, so it stays valid
      // while the entity lives and keeps its name. Names not found are not remembered.
      FName = E->Name;
      FEntity = E;
    }
    return E;
  }

 private:
  TQlXmlEntities& FEntities;
  WideStringView FName;
  TQlXmlEntity* FEntity = nullptr;
};

// Copies N units; the short pieces texts of references are made of without a call.
inline void CopyUnits(WideChar* W, const WideChar* S, size_t N) {
  if (N <= 8) {
    for (size_t I = 0; I < N; ++I) W[I] = S[I];
  } else {
    std::char_traits<WideChar>::copy(W, S, N);
  }
}

}  // namespace

WideString DecodeMarked(TQlXmlEntities& Entities, WideStringView Text, TQlXmlEntityKinds Kinds,
                        std::vector<TQlXmlReplacement>& Marks) {
  // Decode's own walk: a reference's name runs to the next ";" or to the end of the text;
  // character references and entities of other kinds stay as they stand. Written through a
  // pointer, the text grown only for values longer than what is left of the room.
  TNameCache Names(Entities);
  const WideChar* const T = Text.data();
  const size_t N = Text.size();
  WideString Out(N, u'\0');
  WideChar* W = Out.data();
  WideChar* End = W + Out.size();
  // Resizing may move the units, so W and End are computed anew from the offset. With 4 units of
  // room, 3 used and 7 needed, the new size is max(8, 10) = 10.
  auto Grow = [&](size_t Need) {
    const size_t Used = static_cast<size_t>(W - Out.data());
    Out.resize(std::max(Out.size() * 2, Used + Need));
    W = Out.data() + Used;
    End = Out.data() + Out.size();
  };
  size_t I = 0;
  while (I < N) {
    size_t J = I;
    while (J < N && T[J] != u'&') ++J;
    if (static_cast<size_t>(End - W) < J - I) Grow(J - I);
    CopyUnits(W, T + I, J - I);
    W += J - I;
    I = J;
    if (I >= N) break;
    size_t Semi = I + 1;
    while (Semi < N && T[Semi] != u';') ++Semi;
    const WideStringView Name(T + I + 1, Semi - I - 1);
    const size_t After = Semi < N ? Semi + 1 : N;
    // A name of "#" alone is too short for a character reference and is looked up like any entity
    // name.
    TQlXmlEntity* E = Name.size() >= 2 && Name[0] == u'#' ? nullptr : Names.Find(Name);
    if (!E && !(Name.size() >= 2 && Name[0] == u'#')) throw XMLException(Format(res::SXmlUnknownEntity, {Name}));
    // Only the "&" is written here; the rest of the reference follows as plain text in the next
    // round. Room can be missing even for one unit, because earlier values may have been longer
    // than their references.
    if (!E || !(Kinds & (1u << E->Kind))) {
      if (End == W) Grow(1);
      *W++ = u'&';
      ++I;
      continue;
    }
    const size_t V = E->Value.size();
    // The counter belongs to the table, so the limit holds across calls. It is checked before the
    // value is written, and a total equal to the limit still passes.
    Entities.ExpandedChars += V;
    if (Entities.ExpandedChars > Entities.ExpansionLimit)
      throw XMLException(Format(res::SXmlExpansionLimit, {static_cast<long long>(Entities.ExpansionLimit)}));
    if (static_cast<size_t>(End - W) < V) Grow(V);
    // An offset is stored, not a pointer, since growing may move the text. For "a&b;c" with b =
    // "xyz" the mark is 1 and the result "axyzc".
    Marks.push_back({static_cast<size_t>(W - Out.data()), E});
    CopyUnits(W, E->Value.data(), V);
    W += V;
    E->Used = true;
    I = After;
  }
  Out.resize(static_cast<size_t>(W - Out.data()));
  return Out;
}

// Returns false instead of raising for whatever it does not take, unknown names included; Out and
// Chars then hold only the part done so far. Chars reports the units that came from values, and
// the table's ExpandedChars is not changed. "x&a;y" with a = "bc" gives "xbcy" and 2.
bool ReplacePlainReferences(TQlXmlEntities& Entities, WideStringView Text, TQlXmlEntityKinds Kinds, WideString& Out,
                            uint64_t& Chars, std::vector<TQlXmlEntity*>* Used) {
  TNameCache Names(Entities);
  Out.clear();
  Chars = 0;
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    const size_t Amp = Text.find(u'&', I);
    if (Amp == WideStringView::npos) break;
    Out.append(Text.data() + I, Amp - I);
    const size_t Semi = Text.find(u';', Amp + 1);
    const WideStringView Name = Text.substr(Amp + 1, (Semi == WideStringView::npos ? N : Semi) - Amp - 1);
    TQlXmlEntity* E = Name.size() >= 2 && Name[0] == u'#' ? nullptr : Names.Find(Name);
    if (!E || !(Kinds & (1u << E->Kind)) || E->Kind == xekPredefined) return false;
    // A value with "&" or "<" would need further expansion or reading as markup, so the whole text
    // is refused.
    const WideStringView V = E->Value;
    for (WideChar C : V)
      if (C == u'&' || C == u'<') return false;
    Out += V;
    // With a list given, the Used flags stay untouched and each replaced reference adds an entry,
    // so an entity can appear repeatedly.
    Chars += V.size();
    if (Used)
      Used->push_back(E);
    else
      E->Used = true;
    I = Semi == WideStringView::npos ? N : Semi + 1;
  }
  Out.append(Text.data() + I, N - I);
  return true;
}

namespace {

// Calls Visit for every node of Tag's subtree, Tag first.
template <class F>
void EachNode(TQlXmlTag& Tag, F&& Visit) {
  // An explicit stack keeps deep trees off the call stack. Siblings are visited last to first, so
  // Visit must not rely on document order.
  std::vector<TQlXmlTag*> Work{&Tag};
  while (!Work.empty()) {
    TQlXmlTag* T = Work.back();
    Work.pop_back();
    Visit(*T);
    for (TQlXmlTag* C : T->Children()) Work.push_back(C);
  }
}

}  // namespace

void TQlXmlEntityMarkup::TakeNodes(TQlXmlTag& Parent, const TQlXmlEntityForms& FormsBefore) {
  Nodes.clear();
  FBare.clear();
  Depth = 0;
  HasText = false;
  for (TQlXmlTag* Child : Parent.Children()) {
    auto Node = std::make_unique<TQlXmlTag>();
    Node->Assign(*Child);
    Node->SetOwner(nullptr);
    // Only text directly under Parent counts, not text nested in its elements.
    HasText |= Node->Kind == xkText;
    // Nesting, by levels of elements.
    std::vector<std::pair<const TQlXmlTag*, int>> Work{{Node.get(), 1}};
    // A top-level node has level 1 and only elements raise Depth: an element holding another gives
    // 2, text alone gives 0.
    while (!Work.empty()) {
      auto [T, Level] = Work.back();
      Work.pop_back();
      if (T->Kind == xkElement || T->Kind == xkEmptyElement) Depth = std::max(Depth, Level);
      for (const TQlXmlTag* C : T->Children()) Work.push_back({C, Level + 1});
    }
    // Forms already seen before are removed, leaving those not in FormsBefore: a set of 1010 with
    // 1000 seen before becomes 0010.
    EachNode(*Node, [&](TQlXmlTag& T) {
      for (TQlXmlAttribute* A : T.Attributes().Items())
        for (int I = 0; I < XmlSpecialCount; ++I) A->EntityForms[I] &= uint8_t(~FormsBefore[I]);
    });
    // Pushed once per node together with Nodes, so both lists share their indexes.
    FBare.push_back(Node->Children().empty() && Node->Attributes().Count() == 0 && Node->LeadingSpace().empty() &&
                    Node->TrailingSpace().empty() && Node->SpaceAfterName().empty() &&
                    Node->SpaceInEndTag().empty());
    Nodes.push_back(std::move(Node));
  }
}

// Index must lie within Nodes; it is not checked. The stored node stays unchanged and the caller
// owns the copy.
std::unique_ptr<TQlXmlTag> TQlXmlEntityMarkup::CopyWhole(size_t Index, const TQlXmlEntityForms& FormsSeen) const {
  const TQlXmlTag& S = *Nodes[Index];
  std::unique_ptr<TQlXmlTag> C(new TQlXmlTag);
  C->Assign(S);
  // The forms seen by now are added to every attribute: a stored 0010 with 1001 seen becomes 1011.
  EachNode(*C, [&](TQlXmlTag& T) {
    for (TQlXmlAttribute* A : T.Attributes().Items())
      for (int I = 0; I < XmlSpecialCount; ++I) A->EntityForms[I] |= FormsSeen[I];
  });
  return C;
}

}  // namespace ql
