#include "views/ui/grid_undo.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "core/format.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/pool_batch.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "views/ui/grid.h"
#include "views/views_strings.h"

namespace ql {

namespace {

bool HoldsNode(const TNode& Parent, const TNode* Node) {
  if (&Parent == Node) return true;
  for (int I = 0; I < Parent.GetNodeCount(); ++I)
    if (HoldsNode(*Parent.GetNode(I), Node)) return true;
  return false;
}

void CollectLiveNodes(const TNode& Node, std::unordered_set<const TNode*>& Nodes) {
  Nodes.insert(&Node);
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectLiveNodes(*Node.GetNode(I), Nodes);
}

void CollectLiveRows(const TNode& Node, std::unordered_set<const TRow*>& Rows) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (const TRow* Row = Node.GetRow(I)) Rows.insert(Row);
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectLiveRows(*Node.GetNode(I), Rows);
}

TGridCol* LanguageColumn(const TDocument* Document, const AnsiString& Id) {
  const TLanguage* Language = Document ? Document->FindLanguage(Id) : nullptr;
  return Language ? dynamic_cast<TGridCol*>(Language->GetColumn()) : nullptr;
}

// The column is one of the grid's visible columns, at its index.
bool IsShownColumn(TGrid& Grid, const TGridCol& Col) {
  return Col.GetVisible() && Col.Index >= 0 && Col.Index < Grid.GetColCount() && Grid.GetCol(Col.Index) == &Col;
}

// The cells of recorded places as they are now: shown rows are the grid's own; a row that exists
// but is filtered out is written through a row of its own; a row that is gone is skipped.
class TGridPlaceFinder final : public IGridCellFinder {
 public:
  TGridPlaceFinder(TGrid& Grid, const TNode* Node, const TGridPlaces& Places) {
    FCols.reserve(Places.Cols.size());
    for (size_t I = 0; I < Places.Cols.size(); ++I) {
      TGridCol* Col = Places.Cols[I].Kind < 0 ? nullptr : Places.Cols[I].Find(Grid);
      FCols.push_back(Col);
      if (Places.Cols[I].Kind < 0) continue;
      const bool Shown = Col && IsShownColumn(Grid, *Col);
      if (Shown && FirstCol < 0) FirstCol = Col->Index;
      if (!Shown || Col->Index != Places.Left + static_cast<int>(I)) FInPlace = false;
    }
    if (Places.Rows.empty()) return;
    // A grid row shows one project row: a recorded row still at its recorded place is found
    // there; the map of every shown row is made only when one has moved.
    std::unordered_map<const TRow*, int> Shown;
    const auto FindShown = [&](const TRow* Row, int Place) {
      if (Place >= 0 && Place < Grid.GetRowCount() && Grid.GetRow(Place)->GetRow() == Row) return Place;
      if (Shown.empty()) {
        Shown.reserve(static_cast<size_t>(Grid.GetRowCount()));
        for (int R = 0; R < Grid.GetRowCount(); ++R) Shown.emplace(Grid.GetRow(R)->GetRow(), R);
      }
      const auto It = Shown.find(Row);
      return It == Shown.end() ? -1 : It->second;
    };
    std::unordered_set<const TRow*> Live;
    bool LiveCollected = false;
    FRows.reserve(Places.Rows.size());
    for (size_t I = 0; I < Places.Rows.size(); ++I) {
      const TGridRowKey& Key = Places.Rows[I];
      TGridRow* Found = nullptr;
      if (Key.Row) {
        const int At = FindShown(Key.Row, Places.Top + static_cast<int>(I));
        if (At >= 0 && Key.Matches(*Grid.GetRow(At)->GetRow())) {
          Found = Grid.GetRow(At);
          if (FirstRow < 0) FirstRow = At;
          if (At != Places.Top + static_cast<int>(I)) FInPlace = false;
        } else {
          FInPlace = false;
          if (!LiveCollected && Node) CollectLiveRows(*Node, Live);
          LiveCollected = true;
          const auto L = Live.find(Key.Row);
          // Only a row that exists is looked at; only then may the recorded address be used.
          if (L != Live.end() && Key.Matches(**L)) Found = &FOffGrid.emplace_back(const_cast<TRow*>(*L), -1);
        }
      }
      FRows.push_back(Found);
    }
  }
  TGridCol* FindCol(int DCol) override {
    return DCol >= 0 && DCol < static_cast<int>(FCols.size()) ? FCols[static_cast<size_t>(DCol)] : nullptr;
  }
  TGridRow* FindRow(int DRow) override {
    return DRow >= 0 && DRow < static_cast<int>(FRows.size()) ? FRows[static_cast<size_t>(DRow)] : nullptr;
  }
  // Every recorded cell is shown where it stood.
  bool InPlace() const { return FInPlace; }
  int FirstRow = -1, FirstCol = -1;  // the first recorded row and column that show, -1 none

 private:
  std::vector<TGridCol*> FCols;
  std::vector<TGridRow*> FRows;
  std::deque<TGridRow> FOffGrid;
  bool FInPlace = true;
};

}  // namespace

TGridDocumentUpdate::TGridDocumentUpdate(TDocument* Document) : FDocument(Document) {
  if (FDocument) FDocument->BeginUpdate(true);
}

TGridDocumentUpdate::TGridDocumentUpdate(TDocument* Document, const TNode* Node)
    : TGridDocumentUpdate(Document) {
  FNode = Node;
  FOneNode = true;
}

TGridDocumentUpdate::~TGridDocumentUpdate() {
  if (!FDocument) return;
  if (FOneNode) FDocument->EndUpdate(FNode);
  else FDocument->EndUpdate();
}

TGridColKey TGridColKey::Of(const TGridCol& Col) {
  TGridColKey Key;
  Key.Kind = Col.GetKind();
  if (const auto* Translation = dynamic_cast<const TTranslationCol*>(&Col))
    if (const TLanguage* Language = Translation->GetLanguage()) Key.LanguageId = Language->GetId();
  return Key;
}

TGridCol* TGridColKey::Find(TGrid& Grid) const {
  if (Kind == ckTranslation) return LanguageColumn(Grid.GetDocument(), LanguageId);
  for (int I = 0; I < Grid.GetRegisteredColCount(); ++I)
    if (Grid.GetRegisteredCol(I)->GetKind() == Kind) return Grid.GetRegisteredCol(I);
  return nullptr;
}

TGridRowKey TGridRowKey::Of(const TRow& Row) {
  const TLink* Link = Row.GetLink();
  return {&Row, Link, Link ? WideString(Link->GetName()) : WideString()};
}

bool TGridRowKey::Matches(const TRow& Candidate) const {
  if (&Candidate != Row || Candidate.GetLink() != Link) return false;
  return !Link || Link->GetName() == Name;
}

TGridPlaces::TGridPlaces(TGrid& Grid, const TGridArea& Area) : Left(Area.Left), Top(Area.Top) {
  if (const TDocument* Document = Grid.GetDocument()) LanguageId = Document->GetSelectedLanguageId();
  // Offsets count from the area's corner; a corner left of or above the grid has no cells there.
  const int LastCol = std::min(Area.Right, Grid.GetColCount() - 1);
  for (int C = Area.Left; C <= LastCol; ++C) Cols.push_back(C < 0 ? TGridColKey() : TGridColKey::Of(*Grid.GetCol(C)));
  const int LastRow = std::min(Area.Bottom, Grid.GetRowCount() - 1);
  if (Area.Top < 0) return;
  Rows.reserve(static_cast<size_t>(std::max(0, LastRow - Area.Top + 1)));
  for (int R = Area.Top; R <= LastRow; ++R) Rows.push_back(TGridRowKey::Of(*Grid.GetRow(R)->GetRow()));
}

TGrid* TGridEvent::GetGrid() const { return TGrid::FromDocument(GetDocument()); }

TGrid* TGridCellEvent::RestoreNode() {
  TDocument* Document = GetDocument();
  if (!Document || (FNode && !HoldsNode(*Document, FNode))) return nullptr;
  // The columns that follow the current language write the recorded language's values, so that
  // language comes back first; when it is gone there is nothing to write.
  if (!FPlaces.LanguageId.empty() && Document->GetSelectedLanguageId() != FPlaces.LanguageId) {
    const int Index = Document->IndexOfLanguage(FPlaces.LanguageId);
    if (Index < 0) return nullptr;
    Document->SwitchLanguage(Index);
  }
  Document->SelectNode(FNode);
  TGrid* Grid = GetGrid();
  if (Grid) Grid->CloseEditors();
  return Grid;
}

void TGridCellEvent::ReplayCell(const std::function<void(TGrid& Grid, TGridCol& Col, TGridRow& Row)>& Write) {
  TGrid* Grid = RestoreNode();
  if (!Grid) return;
  TGrid::THoldRows Hold(*Grid);
  TGridPlaceFinder Finder(*Grid, FNode, FPlaces);
  TGridCol* Col = Finder.FindCol(0);
  TGridRow* Row = Finder.FindRow(0);
  if (!Col || !Row) return;
  if (Finder.FirstRow >= 0) Grid->SetCurrentRow(Finder.FirstRow);
  if (Finder.FirstCol >= 0) Grid->SetCurrentCol(Finder.FirstCol);
  // Replaying puts back one value: no duplicate translation changes other rows meanwhile.
  TGridDocumentUpdate Update(GetDocument(), Row->GetRow()->GetNode());
  Write(*Grid, *Col, *Row);
}

namespace {

// The places of the one cell of Col and Row.
TGridPlaces CellPlaces(const TNode* Node, const TGridCol& Col, const TGridRow& Row) {
  TGridPlaces Places;
  Places.Left = Col.Index;
  Places.Top = Row.Index;
  if (const TDocument* Document = Node ? Node->GetDocument() : nullptr)
    Places.LanguageId = Document->GetSelectedLanguageId();
  Places.Cols.push_back(TGridColKey::Of(Col));
  Places.Rows.push_back(TGridRowKey::Of(*Row.GetRow()));
  return Places;
}

}  // namespace

TGridTranslationState TGridTranslationState::Of(const TGridCol& Col, const TGridRow& Row) {
  TGridTranslationState State;
  const TTranslation* Translation = Row.GetRow() ? Col.GetTranslation(*Row.GetRow()) : nullptr;
  if (!Translation || !Translation->GetValue()) return State;
  State.Recorded = true;
  State.Null = Translation->GetValue()->IsNull();
  State.Status = Translation->GetStatus();
  State.Percent = Translation->GetPercent();
  return State;
}

void TGridTranslationState::Restore(const TGridCol& Col, const TGridRow& Row) const {
  TTranslation* Translation = Recorded && Row.GetRow() ? Col.GetTranslation(*Row.GetRow()) : nullptr;
  if (!Translation || !Translation->GetValue()) return;
  if (Null) Translation->GetValue()->SetToNull();
  Translation->SetStatus(Status);
  Translation->SetPercent(Percent);
}

TGridEditEvent::TGridEditEvent(TNode* Node, const TGridCol& Col, const TGridRow& Row, WideString OldText,
                               WideString NewText, const TGridTranslationState& Before)
    : TGridEditEvent(Node, CellPlaces(Node, Col, Row), std::move(OldText), std::move(NewText)) {
  if (!Before.Recorded) return;
  FBefore = Before;
  FAfter = TGridTranslationState::Of(Col, Row);
}

WideString TGridEditEvent::GetCaption() const { return Format(res::SGridTyping, {ShortenText(FNewText)}); }

void TGridEditEvent::Write(const WideString& Text, const TGridTranslationState& State) {
  ReplayCell([&](TGrid& Grid, TGridCol& Col, TGridRow& Row) {
    Grid.SetCellText(Col, Row, Text);
    State.Restore(Col, Row);
  });
}

TGridValueEvent::TGridValueEvent(TNode* Node, const TGridCol& Col, const TGridRow& Row, WideString Caption,
                                 std::unique_ptr<TField> Before, std::unique_ptr<TField> After)
    : TGridCellEvent(Node, CellPlaces(Node, Col, Row)),
      FCaption(std::move(Caption)),
      FBefore(std::move(Before)),
      FAfter(std::move(After)) {}

TGridValueEvent::~TGridValueEvent() = default;

void TGridValueEvent::Write(const TField& Value) {
  ReplayCell([&Value](TGrid& Grid, TGridCol& Col, TGridRow& Row) {
    TField* Field = Grid.GetCellField(Col, Row);
    if (!Field || &Field->ClassType() != &Value.ClassType() || Grid.IsCellReadOnly(Col, Row)) return;
    Field->Assign(Value);
    Field->Edited();
    Row.GetRow()->Changed();
    Grid.CellsChanged(Row);
    Grid.update();
  });
}

void TGridSelectionEvent::Load(const AnsiString& Xml, bool Clear) {
  TGrid* Grid = RestoreNode();
  if (!Grid) return;
  TGrid::THoldRows Hold(*Grid);
  TGridPlaceFinder Finder(*Grid, FNode, FPlaces);
  const bool InPlace = Finder.InPlace() && FPlaces.Left < Grid->GetColCount() && FPlaces.Top < Grid->GetRowCount();
  if (InPlace) {
    Grid->SetCurrentCol(FPlaces.Left);
    Grid->SetCurrentRow(FPlaces.Top);
  } else {
    if (Finder.FirstCol >= 0) Grid->SetCurrentCol(Finder.FirstCol);
    if (Finder.FirstRow >= 0) Grid->SetCurrentRow(Finder.FirstRow);
    Grid->GetSelection().Reset();
  }
  // Replaying puts back recorded values: no duplicate translation changes other rows meanwhile.
  TGridDocumentUpdate Update(GetDocument());
  Grid->GetSelection().ReplayText(Xml, Finder, Clear, InPlace);
}

WideString TGridClearEvent::GetCaption() const { return res::SGridClear; }

WideString TGridCutEvent::GetCaption() const { return res::SGridCut; }

WideString TGridPasteEvent::GetCaption() const { return res::SGridPaste; }

TGridCol* TColumnEvent::FindCol() const {
  if (TGrid* Grid = GetGrid()) return FCol.Find(*Grid);
  // Without a grid only a language's column still exists.
  return FCol.Kind == ckTranslation ? LanguageColumn(GetDocument(), FCol.LanguageId) : nullptr;
}

WideString TColumnHideEvent::GetCaption() const { return res::SColumnHide; }

void TColumnHideEvent::Undo() {
  if (TGridCol* Col = FindCol()) Col->SetVisible(true);
}

void TColumnHideEvent::Redo() {
  if (TGridCol* Col = FindCol()) Col->SetVisible(false);
}

WideString TColumnResizeEvent::GetCaption() const { return res::SColumnWidth; }

void TColumnResizeEvent::Apply(int Width) {
  TGridCol* Col = FindCol();
  if (!Col) return;
  TGrid* Grid = GetGrid();
  if (Grid && IsShownColumn(*Grid, *Col)) Grid->SetColumnWidth(*Col, Width);
  else Col->SetWidth(Width);
}

// ---- row commands

namespace {

// A value of the plain text class: a clear takes its text out and leaves the field in place.
TStringField* PlainText(TField* Value) {
  return Value && &Value->ClassType() == &TStringField::StaticClass() ? static_cast<TStringField*>(Value) : nullptr;
}

}  // namespace

struct TGridRowsEvent::TRowState {
  // The row, found again through its node and its place there (and compared, never followed,
  // until both are found to hold it still).
  TRow* Row;
  TNode* Node;
  int32_t NodeIndex;
  const TLink* Link;
  TRareText Comment;  // with Clears: the comment taken out
  int32_t MaxChars, MaxPixels;
  TMessageString MessageString;
  TRowStatus Status;
  bool Enabled, Hidden;
  size_t FirstTranslation;  // with Clears: its translations in FTranslations
  std::unique_ptr<TField> OldNative;
};

// A translation a command empties: what it held, taken out, never copied. Kept small: a clear of
// every row keeps one for each translation of the project.
struct TGridRowsEvent::TTranslationState {
  // The value: a plain text (with its null flag) taken out of its field, which stays; any other
  // value in its own field, an empty one of its class put in its place.
  TCompactText Text;
  bool Null = true;
  std::unique_ptr<TField> Value;
  TRareText Comment;
  uint8_t Percent = 100;
  TTranslationStatus Status = tsNotReady;
};

TGridRowsEvent::TGridRowsEvent(TNode* Node, WideString Caption, bool Clears, std::function<void(TRow&)> Action)
    : FNode(Node), FCaption(std::move(Caption)), FClears(Clears), FAction(std::move(Action)) {}

TGridRowsEvent::~TGridRowsEvent() = default;

bool TGridRowsEvent::IsEmpty() const { return FRows.empty(); }

void TGridRowsEvent::Run(const std::vector<TRow*>& Rows) {
  FRows.reserve(FRows.size() + Rows.size());
  if (FClears && !Rows.empty())
    FTranslations.reserve(FTranslations.size() + Rows.size() * static_cast<size_t>(Rows[0]->GetTranslationCount()));
  // A clear makes an empty field for every value it empties that is no plain text.
  const TPoolAllocateBatch EmptyValues;
  // Each row remembered and changed in turn, while it is at hand.
  for (TRow* Row : Rows) {
    TRowState& State = FRows.emplace_back(TRowState{Row, Row->GetNode(), Row->GetNodeIndex(), Row->GetLink(), {},
                                                    Row->GetMaxChars(), Row->GetMaxPixels(), Row->GetMessageString(),
                                                    Row->GetStatus(), Row->GetEnabled(), Row->GetHidden(),
                                                    FTranslations.size(), nullptr});
    if (FClears) TakeContents(State, *Row);
    FAction(*Row);
  }
}

void TGridRowsEvent::TakeContents(TRowState& State, TRow& Row) {
  if (const TField* Old = Row.GetOldNative()) State.OldNative = QlCast<TField>(Old->Clone());
  for (int I = 0; I < Row.GetTranslationCount(); ++I) {
    const TTranslation* Translation = Row.GetTranslation(I);
    TTranslationState& Saved = FTranslations.emplace_back();
    Saved.Percent = Translation->GetPercent();
    Saved.Status = Translation->GetStatus();
    if (TField* Value = Translation->GetValue(); Value && !Value->IsNull() && !PlainText(Value))
      Saved.Value = QlCast<TField>(Value->CreateOfSameClass());
  }
  // The command empties the comments and values: the event takes them over instead of copying
  // them.
  ExchangeContents(State, Row);
}

void TGridRowsEvent::Replay(const std::function<void(TRowState& State, TRow& Row)>& Change) {
  TDocument* Document = GetDocument();
  if (!Document) return;
  std::unordered_set<const TNode*> Nodes;
  CollectLiveNodes(*Document, Nodes);
  TGrid* Grid = GetGrid();
  if (Grid) {
    Grid->CloseEditors();
    Grid->LockReload();
  }
  try {
    TGridDocumentUpdate Update(Document);
    // Rows of one node follow one another: its node is looked up once for all of them.
    const TNode* Live = nullptr;
    for (TRowState& State : FRows) {
      if (State.Node != Live && !Nodes.count(State.Node)) continue;
      Live = State.Node;
      if (State.NodeIndex < 0 || State.NodeIndex >= State.Node->GetRowCount()) continue;
      TRow* Row = State.Node->GetRow(State.NodeIndex);
      if (Row == State.Row && Row->GetLink() == State.Link) Change(State, *Row);
    }
  } catch (...) {
    if (Grid) Grid->UnlockReload();
    throw;
  }
  if (FNode && Nodes.count(FNode) && Document->GetSelectedNode() != FNode) Document->SelectNode(FNode);
  if (Grid) Grid->UnlockReload();
}

void TGridRowsEvent::ExchangeContents(TRowState& State, TRow& Row) {
  Row.ExchangeComment(State.Comment);
  const size_t End = NextFirst(State);
  for (int I = 0; I < Row.GetTranslationCount() && State.FirstTranslation + static_cast<size_t>(I) < End; ++I) {
    TTranslation& Translation = *Row.GetTranslation(I);
    TTranslationState& Saved = FTranslations[State.FirstTranslation + static_cast<size_t>(I)];
    Translation.ExchangeComment(Saved.Comment);
    if (Saved.Value) Saved.Value = Translation.ExchangeValue(std::move(Saved.Value));
    else if (TStringField* Text = PlainText(Translation.GetValue())) Text->ExchangeValue(Saved.Text, Saved.Null);
  }
}

size_t TGridRowsEvent::NextFirst(const TRowState& State) const {
  const size_t Next = static_cast<size_t>(&State - FRows.data()) + 1;
  return Next < FRows.size() ? FRows[Next].FirstTranslation : FTranslations.size();
}

void TGridRowsEvent::Undo() {
  Replay([this](TRowState& State, TRow& Row) {
    if (FClears) ExchangeContents(State, Row);
    Row.SetFieldsFromFile(Row.GetComment(), State.MaxChars, State.MaxPixels, State.MessageString, State.Enabled,
                          State.Hidden, State.Status);
    if (FClears) {
      // A clear drops the old native of a changed row: it comes back with the status.
      if (State.OldNative && !Row.GetOldNative()) Row.CreateOldNative()->Assign(*State.OldNative);
      const size_t End = NextFirst(State);
      for (int I = 0; I < Row.GetTranslationCount() && State.FirstTranslation + static_cast<size_t>(I) < End; ++I) {
        TTranslation* Translation = Row.GetTranslation(I);
        const TTranslationState& Saved = FTranslations[State.FirstTranslation + static_cast<size_t>(I)];
        Translation->SetFields(Translation->GetComment(), Saved.Percent, Translation->GetHidden(), Saved.Status,
                               Translation->GetTest());
      }
    }
    Row.Changed();
  });
}

void TGridRowsEvent::Redo() {
  Replay([this](TRowState& State, TRow& Row) {
    // The comments and values emptied go back into the event; the command empties the rest.
    if (FClears) ExchangeContents(State, Row);
    FAction(Row);
  });
}

// ---- exclusions

TGridExcludeEvent::TGridExcludeEvent(const TDocument& Document, WideString Caption)
    : FCaption(std::move(Caption)),
      FContextsBefore(Document.GetExcludedContexts()),
      FNativesBefore(QlCast<TFieldList>(Document.GetExcludedNatives().Clone())) {}

TGridExcludeEvent::~TGridExcludeEvent() = default;

void TGridExcludeEvent::RecordAfter(const TDocument& Document) {
  FContextsAfter = Document.GetExcludedContexts();
  FNativesAfter = QlCast<TFieldList>(Document.GetExcludedNatives().Clone());
}

bool TGridExcludeEvent::IsEmpty() const {
  return !FNativesAfter || (FContextsAfter == FContextsBefore && FNativesAfter->Equals(*FNativesBefore));
}

void TGridExcludeEvent::Apply(const std::vector<WideString>& Contexts, const TFieldList& Natives) {
  TDocument* Document = GetDocument();
  if (!Document) return;
  if (TGrid* Grid = GetGrid()) Grid->CloseEditors();
  Document->ClearExcludedContexts();
  for (const WideString& Context : Contexts) Document->AddExcludedContext(Context);
  Document->GetExcludedNatives().Assign(Natives);
  Document->MarkModified();
  Document->ReloadGrid();
}

}  // namespace ql
