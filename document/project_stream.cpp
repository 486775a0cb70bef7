#include "document/project_stream.h"

#include <optional>
#include <utility>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_arena.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/language_index.h"

namespace ql {

namespace {

// Heads read this many streamed elements deep or deeper take no arena of their own: each arena
// keeps a block of memory until the subtree below its head is read, and nodes nested by the
// thousand would hold thousands. No project's nodes stand that deep but a hostile one's.
constexpr size_t DeepestOwnArena = 32;
// Heads read this many streamed elements deep or deeper take their arena after their first child.
constexpr size_t ShallowestSplitInArena = 3;

// An arena held while it is filled: its memory goes back with the last block cut from it.
struct TOwnArena {
  TQlXmlArena* Arena = XmlArenaCreate();
  TOwnArena() = default;
  TOwnArena(const TOwnArena&) = delete;
  TOwnArena& operator=(const TOwnArena&) = delete;
  ~TOwnArena() {
    if (Arena) XmlArenaRelease(Arena);
  }
  // The arena is the caller's to release now.
  TQlXmlArena* Take() { return std::exchange(Arena, nullptr); }
};

// Rows read in turn are read ahead up to this many decoded units of text (or one row beyond).
constexpr size_t RowsAheadUnits = size_t(1) << 17;

// About the units of text Tag, a child just read, holds decoded.
size_t DecodedUnits(const TQlXmlTag& Tag) {
  size_t Units = 0;
  if (const TQlXmlFlatContent* Flat = Tag.FlatContent()) {
    for (const TQlXmlFlatElement& E : Flat->Elements()) Units += E.TextSize + E.NameSize;
    return Units;
  }
  for (const TQlXmlTag* Part : Tag.Children()) {
    Units += Part->TextView().size() + 8;
    for (const TQlXmlTag* Text : Part->Children()) Units += Text->TextView().size();
  }
  return Units;
}

}  // namespace

bool GRowsReadInTurn = true;

TProjectStream::TProjectStream(TQlXmlFile& File, TTask* Task, TWarningHold* Outer)
    : FFile(File), FTask(Task), FHeld(Outer) {}

TProjectStream::~TProjectStream() {
  for (TOpen& Open : FOpen)
    if (Open.Arena) XmlArenaRelease(Open.Arena);
}

std::unique_ptr<TQlXmlTag> TProjectStream::Pull(bool Line) {
  std::unique_ptr<TQlXmlTag> Tag = FFile.PullElement();
  if (Tag && Line) Tag->Ordinal = FFile.MarkPlace();
  if (!Tag) {
    if (FFile.Cancelled) throw ECancelException();
    // A project cut off inside an element would silently lose its tail.
    if (FFile.Truncated) throw XMLException(ProjectCutOffMessage(FFile, u"document"));
  }
  return Tag;
}

void TProjectStream::ReadChildContent(TQlXmlTag& Child) {
  if (!(NameIs(Child.Name(), u"row") && FFile.PullFlatContent(Child))) FFile.PullContent(Child);
}

bool TProjectStream::ReadHead(TQlXmlTag& Element, WideStringView Split, bool RowsInTurn) {
  if (Element.Kind != xkElement) return false;  // an empty-element tag holds nothing
  // Rows too hold their places (eight bytes a row): what their readers pass over, and a second
  // row of a name, is told with its line.
  const auto Next = [this] { return Pull(); };
  // The head (a node's rows, mostly) is cut from an arena of its own, as a whole tree is: it goes
  // back in one piece with the element. Deeper down, from the shared pool. Near the top (a
  // target, a node of a target) the first child comes from the arena too: a head that is nothing
  // but the split (a node that holds only nodes) then holds its arena's slab until the subtree
  // below it is read, which a few levels may, but not one a level down a deep chain.
  std::optional<TOwnArena> Own;
  std::optional<TQlXmlArenaScope> Scope;
  const auto Enter = [&] {
    if (FOpen.size() < DeepestOwnArena) Own.emplace();
    Scope.emplace(Own ? Own->Arena : nullptr);
  };
  if (FOpen.size() < ShallowestSplitInArena) Enter();
  std::unique_ptr<TQlXmlTag> Child = Next();
  if (!Child) return false;  // read to its end: whole
  if (Child->Name() == Split) {
    FOpen.push_back(TOpen{&Element, std::move(Child)});
    return true;
  }
  if (!Scope) Enter();
  for (;;) {
    // Rows read in turn: a row of long texts goes into its objects before the next is decoded,
    // so a node of long texts is never held decoded whole.
    if (RowsInTurn && GRowsReadInTurn && NameIs(Child->Name(), u"row")) {
      // The rest of the head is cut from the head's arena as it comes.
      FOpen.push_back(TOpen{&Element, std::move(Child), false, true, Split, Own ? Own->Take() : nullptr});
      FHeld.Hold();
      return true;
    }
    ReadChildContent(*Child);
    Element.AddChildAt(std::move(Child));
    Child = Next();
    if (!Child) return false;
    if (Child->Name() == Split) {
      FOpen.push_back(TOpen{&Element, std::move(Child)});
      return true;
    }
  }
}

TProjectStream::TOpen* TProjectStream::Find(const TQlXmlTag& Element) {
  for (size_t I = FOpen.size(); I-- > 0;)
    if (FOpen[I].Element == &Element) return &FOpen[I];
  return nullptr;
}

bool TProjectStream::InHead(const TQlXmlTag& Element) const {
  for (size_t I = FOpen.size(); I-- > 0;)
    if (FOpen[I].Element == &Element) return FOpen[I].InHead;
  return false;
}

void TProjectStream::EndHead(TOpen& Open, bool Tell) {
  Open.InHead = false;
  if (Open.Arena) XmlArenaRelease(std::exchange(Open.Arena, nullptr));
  FHeld.Release(Tell ? FTask : nullptr);
}

TQlXmlTag* TProjectStream::HeadChild(TOpen& Open, bool Keep) {
  std::unique_ptr<TQlXmlTag> Child;
  const TQlXmlArenaScope Scope(Open.Arena);
  try {
    Child = Open.Pending ? std::move(Open.Pending) : Pull();
    if (Child && Child->Name() != Open.Split) {
      ReadChildContent(*Child);
      return Keep ? Open.Element->AddChildAt(std::move(Child)) : Open.Element;
    }
  } catch (...) {
    // A fault of the file ends the reading before any reader of the head would have run.
    EndHead(Open, false);
    throw;
  }
  if (Child)
    Open.Pending = std::move(Child);
  else
    Open.Ended = true;
  EndHead(Open, true);
  return nullptr;
}

TQlXmlTag* TProjectStream::NextInHead(const TQlXmlTag& Element) {
  TOpen* Open = Find(Element);
  if (!Open || !Open->InHead) return nullptr;
  TQlXmlTag* const First = HeadChild(*Open, true);
  // Rows of shorter texts come a few at once: their objects then fill the room their decoded
  // texts leave, where one by one each row's texts would leave a gap of their own.
  for (size_t Units = First ? DecodedUnits(*First) : 0; Units < RowsAheadUnits && Open->InHead;) {
    const TQlXmlTag* const More = HeadChild(*Open, true);
    if (!More) break;
    Units += DecodedUnits(*More);
  }
  return First;
}

void TProjectStream::FinishHead(const TQlXmlTag& Element) {
  TOpen* Open = Find(Element);
  while (Open && Open->InHead && HeadChild(*Open, false)) {
  }
}

bool TProjectStream::IsStreamed(const TQlXmlTag& Element) const {
  for (size_t I = FOpen.size(); I-- > 0;)
    if (FOpen[I].Element == &Element) return true;
  return false;
}

std::unique_ptr<TQlXmlTag> TProjectStream::Next(const TQlXmlTag& Element) {
  TOpen* Open = Find(Element);
  if (!Open || Open->Ended) return nullptr;
  if (Open->InHead) {
    // The element's readers did not take its rows in turn: only the whole tree reads them.
    EndHead(*Open, false);
    throw ETreeNeeded();
  }
  if (Open->Pending) return std::move(Open->Pending);
  std::unique_ptr<TQlXmlTag> Child = Pull();
  if (!Child) Open->Ended = true;
  return Child;
}

void TProjectStream::Whole(TQlXmlTag& Child) { FFile.PullContent(Child); }

void TProjectStream::Keep(const TQlXmlTag& Element, std::unique_ptr<TQlXmlTag> Child) {
  TOpen* Open = Find(Element);
  if (!Open) return;
  FFile.PullContent(*Child);
  Open->Element->AddChildAt(std::move(Child));
}

void TProjectStream::Close(const TQlXmlTag& Element) {
  // Children its reader left are read (their errors are the file's) and dropped, as a reader
  // that never looks at them drops them from a whole tree.
  while (std::unique_ptr<TQlXmlTag> Child = Next(Element)) FFile.PullContent(*Child);
  if (TOpen* Open = Find(Element)) FOpen.erase(FOpen.begin() + (Open - FOpen.data()));
}

WideString ProjectCutOffMessage(TQlXmlFile& File, WideStringView Root) {
  const WideString Text = Format(res::SProjectCutOff, {WideString(Root)});
  const int Line = File.LineOfPlace(File.MarkPlace());
  return Line > 0 ? Format(res::SXmlError, {Line, Text}) : Text;
}

int TProjectStream::LineOf(const TQlXmlTag& Tag) { return FFile.LineOfPlace(Tag.Ordinal); }
int TProjectStream::LineOfPlace(int32_t Place) { return FFile.LineOfPlace(Place); }

// ---- TProjectRead ----

WideStringView XmlSpaceTrimmed(WideStringView Text) {
  size_t B = 0, E = Text.size();
  while (B < E && IsXmlSpace(Text[B])) ++B;
  while (E > B && IsXmlSpace(Text[E - 1])) --E;
  return Text.substr(B, E - B);
}

void TProjectRead::TellTexts(const TQlXmlTag& Element) const {
  // Outside a project's load (a node read from elsewhere) nothing is told.
  if (Stream || !Log || !ToldTexts) return;
  const auto Tell = [&](WideStringView Text) {
    const WideStringView Bare = XmlSpaceTrimmed(Text);
    if (Bare.empty()) return;
    const auto Told = ToldTexts->find({WideString(Element.Name()), WideString(Bare)});
    if (Told != ToldTexts->end()) {
      ToldTexts->erase(Told);
      return;
    }
    Log.Warning(Format(res::SSkippedText, {WideString(), WideString(Element.Name()), MessagePiece(Text)}));
  };
  Tell(Element.TextView());
  for (const TQlXmlTag* Part : Element.Children())
    if (Part->Kind == xkText || Part->Kind == xkCData) Tell(Part->TextView());
}

WideString TProjectRead::RowNearLine(const TQlXmlTag& Tag) const {
  if (!Stream || Tag.Ordinal <= 0) return {};
  const int Line = Stream->LineOf(Tag);
  return Line > 0 ? Format(res::SNearLine, {Line}) : WideString();
}

WideString TProjectRead::NearLine(const TQlXmlTag& Tag) const {
  // A row is named by the line of the element that holds it (its own goes to RowNearLine).
  if (NameIs(Tag.Name(), u"row")) return {};
  return RowNearLine(Tag);
}

int32_t TProjectRead::NearPlace(const TQlXmlTag& Tag) const {
  if (!Stream || Tag.Ordinal <= 0 || NameIs(Tag.Name(), u"row")) return 0;
  return Tag.Ordinal;
}

WideString TProjectRead::PlaceNearLine(int32_t Place) const {
  if (!Stream || Place <= 0) return {};
  const int Line = Stream->LineOfPlace(Place);
  return Line > 0 ? Format(res::SNearLine, {Line}) : WideString();
}

namespace {

// The two attributes' names are one text. A shared name is the one entry of its text, so two
// shared names are one text only where they are one entry: their texts need no compare.
bool SameName(const TQlXmlAttribute& A, const TQlXmlAttribute& B) {
  const WideString& First = A.Name();
  const WideString& Second = B.Name();
  if (&First == &Second) return true;
  if (!A.SharedName().Owned() && !B.SharedName().Owned()) return false;
  return First == Second;
}

}  // namespace

void TProjectRead::TellAttributesTwice(const TQlXmlTag& Tag, const TLazyText& What) const {
  if (!Log) return;
  const auto Items = Tag.Attributes().Items();
  for (size_t J = 1; J < Items.size(); ++J)
    for (size_t I = 0; I < J; ++I) {
      if (!SameName(*Items[I], *Items[J])) continue;
      Log.Warning(Format(res::SElementAttributeTwice, {What(), NearLine(Tag), Items[J]->Name(),
                                                       WideString(Items[J]->GetValueView())}));
      break;
    }
}

const TLanguageIndex* TProjectRead::LanguageIndex(const TDocument& Document) const {
  if (!Languages) return nullptr;
  if (Languages->GetDocument() != &Document || Languages->GetLanguageCount() != Document.GetLanguageCount())
    Languages->Fill(Document);
  return Languages;
}

TProjectStream* TProjectRead::StreamOf(const TQlXmlTag& Element) const {
  return Stream && Stream->IsStreamed(Element) ? Stream : nullptr;
}

TProjectRead* LoadOf(const TItem& Item) {
  const TDocument* Document = Item.GetDocument();
  return Document ? Document->Reading() : nullptr;
}

TProjectRead ReadOf(const TDocument* Document) {
  if (const TProjectRead* Load = Document ? Document->Reading() : nullptr) return *Load;
  return TProjectRead{TLoadLog(GlobalTask())};
}

const TProjectRead& ReadOf(const TDocument* Document, TProjectRead& Outside) {
  if (const TProjectRead* Load = Document ? Document->Reading() : nullptr) return *Load;
  Outside = TProjectRead{TLoadLog(GlobalTask())};
  return Outside;
}

TProjectRead ReadOf(const TItem& Item) { return ReadOf(Item.GetDocument()); }

}  // namespace ql
