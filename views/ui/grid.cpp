/*
 * Shows the rows of a node and its sub-nodes as a table of registered columns and one translation
 * column per shown language. UpdateColumns rebuilds FVisible; ReloadRows collects, filters and
 * sorts FRows; in both, an element's Index must equal its place. Row heights are measured on
 * demand and hold only while MeasuredAt equals FMeasureCount. Keys and clicks go through
 * SetCurrentRow and SetCurrentCol, which close the editors before the cell changes. The document
 * calls in through TGridLink, and THoldRows puts off reloads and sorts while a row is in use.
 */
#include "views/ui/grid.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/draw_text_flags.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/picture_images.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/text_renderer.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/typed_links.h"
#include "platform/locale_services.h"
#include "views/grid_col_factory.h"
#include "views/ui/cell_edit.h"
#include "views/ui/grid_cells.h"
#include "views/ui/grid_search.h"
#include "views/views_strings.h"

namespace ql {

namespace {

}  // namespace

// What the document asks of its grid.
class TGridLink : public IGrid {
 public:
  explicit TGridLink(TGrid& Grid) : FGrid(Grid) {}
  void PostEdit() override { FGrid.FinishEdit(false); }
  // The rows stay; their values changed.
  void RefreshRows() override { FGrid.InvalidateRows(); }
  void Reload() override { FGrid.Refresh(); }
  void RefreshRow(TRow* Row) override { FGrid.RowChanged(Row); }
  void SwitchLanguage(TLanguage* OldLanguage, TLanguage* NewLanguage) override {
    FGrid.LanguageChanged(OldLanguage, NewLanguage);
  }
  int GetCurrentColumn() const override { return FGrid.GetCurrentColIndex(); }
  void SetCurrentColumn(int Index) override { FGrid.SetCurrentCol(Index); }
  int GetCurrentRowIndex() const override { return FGrid.GetCurrentRowIndex(); }
  void SetCurrentRow(int Index) override { FGrid.SetCurrentRow(Index); }
  int GetColumnCount() const override { return FGrid.GetColCount(); }
  int GetRowCount() const override { return FGrid.GetRowCount(); }
  TRow* GetCurrentRow() const override {
    TGridRow* Row = FGrid.GetCurrentGridRow();
    return Row ? Row->GetRow() : nullptr;
  }
  // The path crosses the interface as UTF-8 and is taken from the grid's node, the form
  // FindRowByContext expects back. Without a current row it is empty.
  AnsiString GetCurrentRowContext() const override {
    TGridRow* Row = FGrid.GetCurrentGridRow();
    return Row ? WideToUtf8(Row->GetContextPath(FGrid.GetNode())) : AnsiString();
  }
  // Finding also moves: SelectContext and SelectRow make the row they find the current one.
  // Without a match they return -1 and leave the current row alone.
  int FindRowByContext(const AnsiString& Context) override { return FGrid.SelectContext(Utf8ToWide(Context)); }
  int FindRow(TRow* Row) override { return FGrid.SelectRow(Row); }
  bool SelectColumnById(int Id) override { return FGrid.SelectColumnKind(Id); }
  void PrintRows(TMyPrinter& Page, int Options) override { FGrid.Print(Page, Options); }
  TGrid& Grid() const { return FGrid; }

 private:
  TGrid& FGrid;
};

namespace {

// Half to the even neighbour.
int RoundEven(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Sort keys by which rows compare as CompareWideStrings orders their texts.
struct TSortKey {
  std::string Key;  // the locale's collation key; empty without one
  WideString Text;
};

}  // namespace

TGrid::TGrid(QWidget* Parent)
    : TMyScrollControl(Parent),
      FFilter(std::make_unique<TGridFilter>()),
      FSearchParams(QlCreate<TGridSearchParams>()),
      FSearch(std::make_unique<TGridSearch>(*this)),
      FLink(std::make_unique<TGridLink>(*this)),
      FSelection(std::make_unique<TGridSelection>(*this)) {
  SetColor(clWhite);
  SetScrollBars(TScrollBarStyle::ssVertical);
  QFont Font(QStringLiteral("Arial"));
  Font.setPointSize(10);
  setFont(Font);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // An input method's composition starts an edit (grid_input.cpp).
  setAttribute(Qt::WA_InputMethodEnabled);
  // F1 in the grid: what its columns, colours and marks mean.
  setProperty(HelpKeywordProperty, QByteArray("TranslationGrid"));
  const TGridColFactory& Factory = GridColFactory();
  for (int I = 0; I < Factory.GetCount(); ++I) {
    // Columns are made from their registered class names. An object that is no TGridCol is freed
    // with Object at the end of the turn; for a column, release passes the ownership on to
    // FRegistered.
    std::unique_ptr<TQlObject> Object = TQlObject::CreateByClassName(Factory.GetClass(I).Name);
    auto* Col = dynamic_cast<TGridCol*>(Object.get());
    if (!Col) continue;
    Object.release();
    FRegistered.emplace_back(Col);
    Col->SetGrid(this, nullptr);
  }
  FCellEdit = new TCellEdit(*this);
  FCellButton = new TCellButton(*this);
  FCellList = new TCellList(*this);
}

TGrid::~TGrid() {
  // The editors go first, while the grid they call is whole.
  FEditing = false;
  FDropListOpen = false;
  delete FCellEdit;
  delete FCellButton;
  delete FCellList;
  ReleaseTranslationColumns();
}

// Needs FDocument alive, as it walks the document's languages. A column that another grid has
// taken over in the meantime is left to that grid.
void TGrid::ReleaseTranslationColumns() {
  // Translation columns outlive the grid with their languages: let them forget it.
  if (FDocument)
    for (int I = 0; I < FDocument->GetLanguageCount(); ++I)
      if (auto* Col = dynamic_cast<TTranslationCol*>(FDocument->GetLanguage(I)->GetColumn()))
        if (Col->GetGrid() == this) Col->SetGrid(nullptr, nullptr);
}

// Gives null for no document, for a document without a view, and for a view whose grid is not
// linked through TGridLink.
TGrid* TGrid::FromDocument(TDocument* Document) {
  IDocumentView* View = Document ? Document->GetView() : nullptr;
  auto* Link = View ? dynamic_cast<TGridLink*>(View->GetGrid()) : nullptr;
  return Link ? &Link->Grid() : nullptr;
}

// The order matters: the rows point into the old document and go first, and
// ReleaseTranslationColumns needs the old FDocument to find its languages. Only then is the member
// replaced and every registered column told of the new document.
void TGrid::SetDocument(TDocument* Document) {
  if (FDocument == Document) return;
  AbandonEditors();
  SetNode(nullptr);
  ReleaseTranslationColumns();
  FDocument = Document;
  for (auto& Col : FRegistered) Col->SetGrid(this, Document);
  FVisible.clear();
  FSortColumn = nullptr;
  FCurrentCol = 0;
  UpdateColumns();
}

void TGrid::SetNode(TNode* Node) {
  AbandonEditors();
  FNode = Node;
  ResetScrollPosition();
  // No row is current until the rows are loaded, so that SetCurrentRow(0) below counts as a change
  // and sends its notices.
  FCurrentRow = -1;
  FRows.clear();
  ++FRowsVersion;
  if (Node) ReloadRows();
  if (!FRows.empty()) SetCurrentRow(0);
  // The selection of another node's rows means nothing here: it starts at the current cell, which
  // the clipboard keys act on.
  FSelection->Reset();
  UpdateScrollBars();
  update();
}

void TGrid::UnlockReload() {
  ReloadRows();
  FReloadLocked = false;
}

TGrid::THoldRows::~THoldRows() {
  // Holds can nest: only the last to end reloads, and any number of requests made meanwhile become
  // one reload.
  if (--FGrid.FRowsHeld > 0 || !FGrid.FReloadPending) return;
  FGrid.FReloadPending = false;
  try {
    FGrid.ReloadRows();
  } catch (const std::exception&) {
    // The rows held stay shown: they are still the node's.
  }
}

void TGrid::ReloadRows() {
  // Someone up the call chain still uses a reference to an element of FRows, which clear would
  // destroy. The request is only noted, and the last THoldRows carries it out.
  if (FRowsHeld > 0) {
    FReloadPending = true;
    return;
  }
  AbandonEditors();
  if (FVisible.empty()) UpdateColumns();
  FRows.clear();
  ++FRowsVersion;
  LoadGridRows();
}

// Gives an upper bound, not the final number: rows that CollectRows filters out are counted too.
// Temporary nodes are skipped by the same rule as there, except when the grid shows that very
// node.
size_t TGrid::CountRows(const TNode& Node, const TNode* GridNode) {
  if (&Node != GridNode && Node.IsTemporary()) return 0;
  size_t Count = size_t(std::max(0, Node.GetRowCount()));
  for (int I = 0; I < Node.GetNodeCount(); ++I) Count += CountRows(*Node.GetNode(I), GridNode);
  return Count;
}

// Adds a node's own rows first and then those of its sub-nodes, depth first; this is the order
// shown while no column is sorted. Each row's Index is the size of FRows just before it is added,
// so it equals its place.
void TGrid::CollectRows(TNode& Node) {
  if (&Node != FNode && Node.IsTemporary()) return;
  const int Count = Node.GetRowCount();
  for (int I = 0; I < Count; ++I) {
    TRow* Row = Node.GetRow(I);
    if (!Row || Row->IsNativeMissing()) continue;
    if (!FilterGridRow(*FFilter, *Row)) continue;
    if (FDocument && FDocument->GetExchanged() && IsHiddenForExchange(*Row)) continue;
    FRows.emplace_back(Row, static_cast<int32_t>(FRows.size()));
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectRows(*Node.GetNode(I));
}

// A row that is hidden itself is left out. Otherwise one shown translation in a visible column is
// enough to keep it: with one language hidden and another not, the row stays. Columns without a
// translation for the row have no say, and with no visible column at all nothing is left out here.
bool TGrid::IsHiddenForExchange(const TRow& Row) const {
  if (Row.GetHidden()) return true;
  bool AnyVisible = false, AllHidden = true;
  for (TGridCol* Col : FVisible) {
    AnyVisible = true;
    const TTranslation* Translation = Col->GetTranslation(Row);
    if (!Translation) continue;
    if (!Translation->GetHidden()) AllHidden = false;
  }
  return AnyVisible && AllHidden;
}

void TGrid::LoadGridRows() {
  if (FNode) {
    // Room for every row first, so that no second list of the rows is made on the way (a
    // project's grid holds rows by the hundred thousand); a filter that leaves few gives most
    // of it back.
    FRows.reserve(CountRows(*FNode, FNode));
    CollectRows(*FNode);
    // Whether a row is a duplicate depends on the others, so this filter runs on the whole list
    // after the row-by-row ones. The survivors are put in anew because their indexes have to run
    // from 0 without gaps.
    if (FFilter->Custom == cfDuplicate) {
      std::vector<TRow*> Rows;
      Rows.reserve(FRows.size());
      for (const TGridRow& Row : FRows) Rows.push_back(Row.GetRow());
      Rows = KeepInconsistentDuplicates(Rows);
      FRows.clear();
      for (size_t I = 0; I < Rows.size(); ++I) FRows.emplace_back(Rows[I], static_cast<int32_t>(I));
    }
    // Room for 100000 rows is given back when fewer than 25000 remain; with 30000 it is kept,
    // which saves copying them.
    if (FRows.size() < FRows.capacity() / 4) FRows.shrink_to_fit();
  }
  SortRows();
  // The current row fell off the end. If row 9 was current and 4 rows remain, row 3 becomes
  // current. With no rows left, SetCurrentRow raises -1 to 0, so FCurrentRow can be 0 in an empty
  // grid.
  if (FCurrentRow > GetRowCount() - 1) {
    const int Last = GetRowCount() - 1;
    FCurrentRow = -2;  // so that the move below counts as a change
    SetCurrentRow(Last);
  }
  if (FDocument) FDocument->UpdateStatusView();
  UpdateScrollBars();
  update();
}

void TGrid::SortRows() {
  if (FRowsHeld > 0) {
    FReloadPending = true;
    return;
  }
  // Without a sorted column the rows keep the order they were collected in.
  if (!FSortColumn || FSortColumn->GetSort() == csNone || FRows.empty()) return;
  TTask* Task = GlobalTask();
  if (Task) Task->BeginWait();
  const int Direction = FSortColumn->GetSort() == csAscending ? 1 : 2;
  // One text (and collation key) per row, then a sort on them: the same order as comparing
  // the texts pair by pair, at a fraction of the cost.
  std::vector<TSortKey> Keys(FRows.size());
  for (size_t I = 0; I < FRows.size(); ++I) {
    Keys[I].Text = FSortColumn->GetText(FRows[I]);
    // A row without a key gets an empty one. If no keys can be had at all, they all tie and the
    // texts alone decide the order.
    if (!PlatformSortKey(LOCALE_USER_DEFAULT, 0, Keys[I].Text, Keys[I].Key)) Keys[I].Key.clear();
  }
  // Sorts places and not rows, so that the comparison can reach the keys by index and each row is
  // copied only once, at the end.
  std::vector<size_t> Order(FRows.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  // Stable, so rows with equal texts keep the order they had. Descending turns the comparison
  // round instead of reversing the result, which keeps that true in both directions.
  std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
    const TSortKey& KA = Keys[A];
    const TSortKey& KB = Keys[B];
    int C = KA.Key.compare(KB.Key);
    if (C == 0) C = KA.Text.compare(KB.Text);
    return Direction == 1 ? C < 0 : C > 0;
  });
  std::vector<TGridRow> Sorted;
  Sorted.reserve(FRows.size());
  for (size_t I = 0; I < Order.size(); ++I) {
    Sorted.push_back(FRows[Order[I]]);
    // The row has a new place, so its Index follows. Its measure is cleared because a valid one
    // also tells PositionMoving and PaintedArea that the row is on the screen as it stands, which
    // is not so after a sort.
    Sorted.back().Index = static_cast<int32_t>(I);
    Sorted.back().ClearMeasure();
  }
  FRows = std::move(Sorted);
  ++FRowsVersion;
  update();
  if (Task) Task->EndWait();
}

void TGrid::ApplyColumnSort(TGridCol& Col, TColumnSort Value) {
  TGridRow* Current = GetCurrentGridRow();
  // The project row is remembered, not the grid row or its index: sorting and reloading both
  // replace the grid rows.
  TRow* Remembered = Current ? Current->GetRow() : nullptr;
  // One column at most is sorted, so all the others lose their mark first.
  for (TGridCol* C : FVisible) C->StoreSort(csNone);
  Col.StoreSort(Value);
  FSortColumn = &Col;
  // The collected order is not kept anywhere once the rows are sorted, so taking the sort away
  // means collecting them again.
  if (Value == csNone) ReloadRows();
  else SortRows();
  if (Remembered) SelectRow(Remembered);
}

void TGrid::InvalidateColumn(TGridCol& /*Col*/) { update(); }

void TGrid::ColumnRemoved(TGridCol& Col) {
  // Done before the search in FVisible, since the sorted column may be one that is not shown and
  // its pointer must not outlive it.
  if (FSortColumn == &Col) FSortColumn = nullptr;
  const auto It = std::find(FVisible.begin(), FVisible.end(), &Col);
  if (It == FVisible.end()) return;
  FVisible.erase(It);
  for (size_t I = 0; I < FVisible.size(); ++I) FVisible[I]->Index = static_cast<int32_t>(I);
  // With three columns and the last one current, removing one moves the current column from 2 to
  // 1.
  if (FCurrentCol > GetColCount() - 1) FCurrentCol = std::max(0, GetColCount() - 1);
  DistributeColumnWidths(0, IndexColWidth);
  InvalidateRows();
}

void TGrid::CellsChanged(TGridRow& Row) {
  Row.ClearMeasure();
  // A long run of single changes is counted again whole.
  if (FChangedRows.size() >= 4096) {
    FChangedRows.clear();
    ++FRowsVersion;
  } else {
    // While FRowsVersion stays the same, this list names the rows whose cells changed. A row
    // changed several times is listed several times.
    FChangedRows.push_back(Row.Index);
  }
}

void TGrid::InvalidateRows() {
  ++FRowsVersion;
  FChangedRows.clear();
  // Every height forgotten at once: the rows measured before no longer carry the count.
  if (++FMeasureCount == TGridRow::MeasureCounts) {
    FMeasureCount = 1;
    for (TGridRow& Row : FRows) Row.ClearMeasure();
  }
  update();
}

void TGrid::RowChanged(TRow* Row) {
  // A project row has one grid row: mostly the current one (an edit's); else it is looked for.
  TGridRow* Current = GetCurrentGridRow();
  if (Current && Current->GetRow() != Row) Current = nullptr;
  // Must be read before CellsChanged, which clears the measure: for a row without a valid one
  // PaintedArea reports nothing, and the whole grid would be repainted.
  const TRowArea Before = Current ? PaintedArea(*Current) : TRowArea{};
  if (Current) {
    CellsChanged(*Current);
  } else {
    for (TGridRow& R : FRows)
      if (R.GetRow() == Row) CellsChanged(R);
  }
  if (OnChange) OnChange(this);
  ScrollToCurrentRow();
  UpdateScrollBars();
  if (Current) UpdateRowArea(*Current, Before);
  else update();
}

// Repaints the rows from First to Last, given in either order and cut to what is on the screen.
// Rows differ in height, so the place is found by adding heights from the top row: under a header
// of 20, rows of 18, 34 and 18 put the second at 38 to 72.
void TGrid::UpdateRowSpan(int First, int Last) {
  if (First > Last) std::swap(First, Last);
  First = std::max(First, GetTopRow());
  Last = std::min(Last, GetRowCount() - 1);
  if (First > Last || !isVisible()) return;
  const QRect Client = ClientRect();
  const int Bottom = Client.height();
  int Y = GetHeaderHeight(), Top = -1;
  for (int R = GetTopRow(); R <= Last && Y < Bottom; ++R) {
    if (R == First) Top = Y;
    Y += GetRowHeight(FRows[static_cast<size_t>(R)]);
  }
  // The span starts below the bottom edge, so none of it shows.
  if (Top < 0) return;
  update(QRect(Client.left(), Client.top() + Top, Client.width(), std::min(Y, Bottom) - Top).intersected(Client));
}

// Runs before the scroll position changes and works out by how many pixels the rows will move;
// PositionMoved then moves them. Each early return leaves FScrollShift at 0, which means that
// everything is to be repainted.
void TGrid::PositionMoving(int32_t NewLeftCol, int32_t NewTopRow) {
  FScrollShift = 0;
  const int OldTop = GetTopRow();
  const QRect Client = ClientRect();
  const int Header = GetHeaderHeight();
  const QRect Rows(Client.left(), Client.top() + Header, Client.width(), Client.height() - Header);
  // The rows on the screen were painted as they stand (not after a reload, a sort or forgotten
  // heights); those that leave it at the heights still measured, those that come are measured now.
  if (NewLeftCol != GetLeftCol() || !isVisible() || Rows.isEmpty() || OldTop < 0 || OldTop >= GetRowCount() ||
      NewTopRow < 0 || NewTopRow >= GetRowCount() || FRows[static_cast<size_t>(OldTop)].MeasuredAt != FMeasureCount)
    return;
  int Shift = 0;
  for (int R = std::min(OldTop, NewTopRow); R < std::max(OldTop, NewTopRow); ++R) {
    TGridRow& Row = FRows[static_cast<size_t>(R)];
    // Rows that leave at the top were painted with the height they had then; without a valid
    // measure that height is unknown, and so is the distance.
    if (NewTopRow > OldTop && Row.MeasuredAt != FMeasureCount) return;
    Shift += GetRowHeight(Row);
    // When the move is as large as the area, no painted row stays in view and there is nothing to
    // shift.
    if (Shift >= Rows.height()) return;
  }
  // Qt moves pixels only where nothing waits to be painted (an editor just hidden): what waits
  // is painted first, where it stands before the move.
  if (QWidget* Window = window()) QCoreApplication::sendPostedEvents(Window, QEvent::UpdateRequest);
  // Going from top row 4 to 6 over rows of 18 and 34 moves the pixels up by 52, so the shift is
  // -52; going back gives 52.
  FScrollShift = NewTopRow > OldTop ? -Shift : Shift;
  FScrollArea = Rows;
}

void TGrid::PositionMoved(int32_t /*OldLeftCol*/, int32_t /*OldTopRow*/) {
  const int Dy = FScrollShift;
  FScrollShift = 0;
  // A scroll bar that came or went changed the client: everything moved.
  const QRect Client = ClientRect();
  const int Header = GetHeaderHeight();
  const QRect Rows(Client.left(), Client.top() + Header, Client.width(), Client.height() - Header);
  if (Dy == 0 || Rows != FScrollArea) {
    update();
    return;
  }
  // The rows that stay move by their pixels; Qt paints what the move uncovers.
  scroll(0, Dy, Rows);
  // The editors are not moved with the pixels: what they cover, and where their picture went.
  for (QWidget* Child : {static_cast<QWidget*>(FCellEdit), static_cast<QWidget*>(FCellButton),
                         static_cast<QWidget*>(FCellList)})
    if (Child && Child->isVisible() && Child->parentWidget() == this && Child->geometry().intersects(Rows)) {
      update(Child->geometry());
      update(Child->geometry().translated(0, Dy));
    }
}

void TGrid::FocusChanged() {
  // The selection and the current cell show the focus; the rest does not.
  const TGridArea& Bounds = FSelection->GetBounds();
  UpdateRowSpan(Bounds.Top, Bounds.Bottom);
  UpdateRowSpan(FCurrentRow, FCurrentRow);
}

TGrid::TRowArea TGrid::PaintedArea(TGridRow& Row) {
  // A height not measured at the current count was not painted as it stands: nothing to keep.
  if (Row.MeasuredAt != FMeasureCount) return {};
  return {GetTopRow(), ShownRowTop(Row.Index), GetRowHeight(Row)};
}

// Returns -1 for a row that is not on the screen. It stops adding once it is past the bottom edge,
// so asking for a far row never measures more than about a screenful.
int TGrid::ShownRowTop(int Index) {
  if (Index < GetTopRow() || Index >= GetRowCount()) return -1;
  const int Bottom = ClientHeight();
  int Y = GetHeaderHeight();
  for (int R = GetTopRow(); R < Index; ++R) {
    Y += GetRowHeight(FRows[static_cast<size_t>(R)]);
    if (Y > Bottom) return -1;
  }
  return Y;
}

void TGrid::UpdateRowArea(TGridRow& Row, const TRowArea& Before) {
  // A row off the screen is measured when it shows (a replace runs over rows by the thousand).
  if (Before.Top < 0) {
    update();
    return;
  }
  // Measured now, so that the next change finds the height it leaves on the screen; the rows
  // below stay where they were only when the row kept its place and its height.
  const int Height = GetRowHeight(Row);
  if (Before.TopRow != GetTopRow() || Height != Before.Height || ShownRowTop(Row.Index) != Before.Top) {
    update();
    return;
  }
  const QRect Client = ClientRect();
  update(QRect(Client.left(), Client.top() + Before.Top, Client.width(), Height).intersected(Client));
}

int TGrid::SelectRow(TRow* Row) {
  for (size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I].GetRow() == Row) {
      SetCurrentRow(static_cast<int>(I));
      return static_cast<int>(I);
    }
  return -1;
}

// Compares paths taken from the grid's own node, as GetCurrentRowContext gives them. If several
// rows share the path, the first one wins.
int TGrid::SelectContext(const WideString& Context) {
  for (size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I].GetContextPath(FNode) == Context) {
      SetCurrentRow(static_cast<int>(I));
      return static_cast<int>(I);
    }
  return -1;
}

bool TGrid::SelectColumnKind(int Kind) {
  // All translation columns share one kind, so the one of the document's current language is tried
  // first. If it is not shown, the loop below settles for the first column of that kind.
  if (const TGridCol* Edited = Kind == ckTranslation ? FindColumnOfKind(Kind) : nullptr)
    for (size_t I = 0; I < FVisible.size(); ++I)
      if (FVisible[I] == Edited) {
        SetCurrentCol(static_cast<int>(I));
        return true;
      }
  for (size_t I = 0; I < FVisible.size(); ++I)
    if (FVisible[I]->GetKind() == Kind) {
      SetCurrentCol(static_cast<int>(I));
      return true;
    }
  return false;
}

// Checks the range because FCurrentRow can be -1, or 0 in a grid without rows. The pointer leads
// into FRows and holds only until the next reload or sort.
TGridRow* TGrid::GetCurrentGridRow() {
  if (!FDocument || FCurrentRow < 0 || FCurrentRow >= GetRowCount()) return nullptr;
  return &FRows[static_cast<size_t>(FCurrentRow)];
}

TGridCol* TGrid::GetCurrentGridCol() const {
  if (FCurrentCol < 0 || FCurrentCol >= GetColCount()) return nullptr;
  return FVisible[static_cast<size_t>(FCurrentCol)];
}

// A negative index means the first row, so Key_Up on row 0 ends as no change. There is no upper
// limit here: callers keep the index below the row count, and GetCurrentGridRow answers null
// beyond it.
void TGrid::SetCurrentRow(int Index) {
  if (Index < 0) Index = 0;
  if (Index == FCurrentRow) return;
  // The editors belong to the cell being left, so they close while FCurrentRow still names it.
  CloseEditors();
  const int Old = FCurrentRow;
  FCurrentRow = Index;
  ScrollToCurrentRow();
  // A row inside the selection keeps it whole (the row menu acts on it); else the dragged area
  // starts again here and the areas added with Ctrl stay.
  if (!Extending && !Dragging && !FSelection->ContainsRow(Index)) FSelection->StartAtCurrent();
  CurrentCellChanged();
  if (TGridRow* Row = GetCurrentGridRow()) Row->GetRow()->NotifyCurrent();
  if (FDocument) FDocument->UpdateStatusRow();
  // The old row loses its marks, the new one gets them; the rest stays as painted.
  UpdateRowSpan(Old, Old);
  UpdateRowSpan(Index, Index);
}

void TGrid::SetCurrentCol(int Index) {
  if (Index == FCurrentCol) return;
  CloseEditors();
  FCurrentCol = Index;
  if (!Extending && !Dragging) FSelection->StartAtCurrent();
  CurrentCellChanged();
  if (TGridCol* Col = GetCurrentGridCol()) Col->Activated();
  // Everything is repainted, unlike for a change of row: the bold caption moves to another header
  // and the mark to another cell.
  update();
}

void TGrid::CurrentCellChanged() {
  // Silent while LanguageChanged rebuilds the columns, when FCurrentCol may point at a column
  // about to go; LanguageChanged calls this itself once they are settled.
  if (!FColumnUpdates) return;
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (Col && Row) Col->Select(*Row);
  if (OnCellChange) OnCellChange(this);
  if (OnChange) OnChange(this);
}

TGridCol* TGrid::FindColumnOfKind(int Kind) const {
  // Translation columns belong to their languages and are not in FRegistered, so the current
  // language is asked for its own.
  if (Kind == ckTranslation) {
    const TLanguage* Language = FDocument ? FDocument->GetCurrentLanguage() : nullptr;
    return Language ? dynamic_cast<TTranslationCol*>(Language->GetColumn()) : nullptr;
  }
  for (const auto& Col : FRegistered)
    if (Col->GetKind() == Kind) return Col.get();
  return nullptr;
}

// ---- columns

void TGrid::UpdateColumns() {
  // Collects the shown columns, orders them, spreads them over the client and forgets all row
  // heights. It runs on a resize, a font change and when the grid is shown, as well as for a
  // change of columns.
  if (!FDocument || !FColumnUpdates) return;
  FVisible.clear();
  for (const auto& Col : FRegistered)
    if (Col->GetVisible()) FVisible.push_back(Col.get());
  for (int I = 0; I < FDocument->GetLanguageCount(); ++I) {
    auto* Col = dynamic_cast<TTranslationCol*>(FDocument->GetLanguage(I)->GetColumn());
    if (!Col) continue;
    Col->SetGrid(this, FDocument);
    if (Col->GetVisible()) FVisible.push_back(Col);
  }
  // By kind first, then by caption, compared as UTF-8 bytes and not by the locale's rules. Columns
  // equal in both keep the order they were collected in.
  std::stable_sort(FVisible.begin(), FVisible.end(), [](const TGridCol* A, const TGridCol* B) {
    if (A->GetKind() != B->GetKind()) return A->GetKind() < B->GetKind();
    return WideToUtf8(A->GetCaption()) < WideToUtf8(B->GetCaption());
  });
  // Selection, sizing and painting find a column by its Index, so it has to be renewed after every
  // change of FVisible.
  for (size_t I = 0; I < FVisible.size(); ++I) FVisible[I]->Index = static_cast<int32_t>(I);
  DistributeColumnWidths(0, IndexColWidth);
  // The current column moves to the language being translated. If that language has no visible
  // column, FCurrentCol stays as it was.
  if (const TLanguage* Language = FDocument->GetCurrentLanguage()) {
    for (size_t I = 0; I < FVisible.size(); ++I) {
      const auto* Col = dynamic_cast<const TTranslationCol*>(FVisible[I]);
      if (Col && Col->GetLanguage() && Col->GetLanguage()->GetId() == Language->GetId())
        FCurrentCol = static_cast<int>(I);
    }
  }
  InvalidateRows();
}

// Spreads the columns from index From on over the room right of X, in proportion to their present
// widths. Over a room of 600, widths of 100, 100 and 200 become 150, 150 and 300. The last column
// takes what is left, so rounding opens no gap at the right edge.
void TGrid::DistributeColumnWidths(int From, int X) {
  if (From < 0 || From >= GetColCount()) return;
  double Sum = 0;
  for (int I = From; I < GetColCount(); ++I) Sum += FVisible[static_cast<size_t>(I)]->GetWidth();
  const int Room = ClientWidth() - X;
  int Left = X;
  for (int I = From; I < GetColCount(); ++I) {
    TGridCol* Col = FVisible[static_cast<size_t>(I)];
    // Kept without the index column's width, while X and the local Left include it.
    Col->Left = Left - IndexColWidth;
    const int Width = I == GetColCount() - 1 ? ClientWidth() - Left : RoundEven(Room * Col->GetWidth() / Sum);
    Col->SetWidth(Width);
    // Read back from the column and not taken from Width, so that the next column starts where
    // this one really ends.
    Left += Col->GetWidth();
  }
}

// Columns to the left stay and those to the right share what remains: with three columns of 200,
// making the first 300 leaves 150 for each of the others.
void TGrid::SetColumnWidth(TGridCol& Col, int Width) {
  Col.SetWidth(Width);
  DistributeColumnWidths(Col.Index + 1, IndexColWidth + Col.Left + Col.GetWidth());
  InvalidateRows();
}

void TGrid::ResetColumnWidths() {
  // Equal widths are what counts, not the 100: UpdateColumns spreads them evenly over the client.
  for (TGridCol* Col : FVisible) Col->SetWidth(100);
  if (FColumnUpdates) UpdateColumns();
}

void TGrid::ColumnVisibilityChanged(TGridCol& /*Col*/, bool Shown) {
  if (!Shown && FCurrentCol > GetColCount() - 1) FCurrentCol = GetColCount() - 1;
  CurrentCellChanged();
  UpdateScrollBars();
  update();
}

// When exactly one translation column is shown, the new language takes its place and its width: a
// column 300 wide is hidden and the new one gets 300. When several are shown, none is hidden and
// the new one joins them. FColumnUpdates is off in between so that the columns are laid out once,
// at the end.
void TGrid::LanguageChanged(TLanguage* OldLanguage, TLanguage* NewLanguage) {
  FColumnUpdates = false;
  int Remembered = 0;
  if (OldLanguage) {
    TTranslationCol* Shown = nullptr;
    int Count = 0;
    for (TGridCol* Col : FVisible)
      if (auto* T = dynamic_cast<TTranslationCol*>(Col)) {
        Shown = T;
        ++Count;
      }
    if (Count == 1 && Shown->GetLanguage() != NewLanguage) {
      Remembered = Shown->GetWidth();
      Shown->StoreVisible(false);
    }
  }
  // A column that takes no other's place is shown as any column is: every width back to 100, so
  // that it does not get a sliver beside columns already laid out in pixels.
  bool Added = false;
  if (NewLanguage)
    if (auto* Col = dynamic_cast<TTranslationCol*>(NewLanguage->GetColumn())) {
      Added = !Col->GetVisible() && Remembered == 0;
      if (Remembered > 0) Col->SetWidth(Remembered);
      Col->SetGrid(this, FDocument);
      Col->StoreVisible(true);
    }
  FColumnUpdates = true;
  UpdateColumns();
  if (Added) ResetColumnWidths();
  CurrentCellChanged();
}

// ---- cells

void TGrid::SetCellText(TGridCol& Col, TGridRow& Row, const WideString& Text) {
  // A cell that cannot be written is passed over without a word; callers that want to give the
  // reason ask WhyCellRefused.
  if (IsCellReadOnly(Col, Row)) return;
  // A control's width or height typed below zero would make it vanish in the built program.
  if (const auto* Link = dynamic_cast<const TIntegerLink*>(Row.GetRow()->GetLink());
      Link && Link->Size && Col.GetKind() == ckTranslation)
    if (int32_t Value = 0; TryStrToInt(Text, Value) && Value < 0)
      throw Exception(Format(res::SGridNegativeSize, {Text}));
  // Storing the text can make the document ask for a reload or a sort, which would destroy the
  // element Row refers to. The hold puts that off until this method is done with Row.
  THoldRows Hold(*this);
  const TRowArea Before = PaintedArea(Row);
  // A string value cuts a text past its row's limit: the commands say so.
  const TField* Field = Col.GetField(Row);
  // Read before the text is stored, because the column may hold another field afterwards; that is
  // also why the field is fetched again below.
  const int32_t Limit = Field && Field->IsString() ? Field->GetMaxLength() : 0;
  Col.SetText(Row, Text);
  if (Limit > 0 && Text.size() > static_cast<size_t>(Limit)) {
    const TField* Value = Col.GetField(Row);
    // With a limit of 10 and a text of 14 that was cut to 10, this notes Limit 10, Given 14 and
    // Kept 10. Count grows with every cut, while the other values describe the last one.
    ++FCuts.Count;
    FCuts.Limit = Limit;
    FCuts.Given = Text.size();
    FCuts.Kept = Value && !Value->IsNull() ? Value->GetText().size() : 0;
  }
  CellsChanged(Row);
  UpdateRowArea(Row, Before);
}

// Only Count starts over; Limit, Given and Kept stay readable for the caller's message.
int TGrid::TakeCuts() {
  const int Count = FCuts.Count;
  FCuts.Count = 0;
  return Count;
}

bool TGrid::IsCellSelected(const TGridCol& Col, const TGridRow& Row) const {
  return (Col.Index == FCurrentCol && Row.Index == FCurrentRow) || FSelection->ContainsCell(Col.Index, Row.Index);
}

bool TGrid::IsCellReadOnly(TGridCol& Col, TGridRow& Row) const {
  if (ReadOnly || Col.IsReadOnly() || Row.IsDisabled()) return true;
  if (FDocument && FDocument->GetReadOnly()) return true;
  if (Col.GetKind() == ckTranslation) {
    const TTranslation* Translation = Col.GetTranslation(*Row.GetRow());
    if (Translation && Translation->GetHidden()) return true;
  }
  return false;
}

int TGrid::GetCellEditFlags(TGridCol& Col, TGridRow& Row) const {
  // A translation cell answers with its field's own options, whether or not it is read-only.
  // Double-clicking relies on this to reach the dialog for cells that inline editing refuses.
  if (Col.GetKind() == ckTranslation)
    if (const TField* Field = Col.GetField(Row)) return Field->GetEditOptions();
  return IsCellReadOnly(Col, Row) ? 0 : eoInline;
}

bool TGrid::CanEditCellInline(TGridCol& Col, TGridRow& Row) const {
  if (IsCellReadOnly(Col, Row)) return false;
  const TField* Field = Col.GetField(Row);
  // A cell without a field holds plain text, which can be typed inline. A field has to allow it,
  // as some values are edited only in a dialog.
  return !Field || (Field->GetEditOptions() & eoInline);
}

// An empty answer means the cell can be edited inline. Several reasons can hold at once, and the
// order of the tests decides which is named: the row before the project, the grid, the translation
// and the column. If none of them holds, the value itself takes no inline editing.
WideString TGrid::WhyCellRefused(TGridCol& Col, TGridRow& Row) const {
  if (CanEditCellInline(Col, Row)) return {};
  if (Row.IsDisabled()) return res::SGridRefusedDisabled;
  if (FDocument && FDocument->GetReadOnly()) return res::SGridRefusedProject;
  if (ReadOnly) return res::SGridRefusedGrid;
  if (Col.GetKind() == ckTranslation)
    if (const TTranslation* Translation = Col.GetTranslation(*Row.GetRow()); Translation && Translation->GetHidden())
      return res::SGridRefusedHidden;
  if (Col.IsReadOnly()) return Format(res::SGridRefusedColumn, {Col.GetCaption()});
  return res::SGridRefusedDialog;
}

bool TGrid::IsCellEmpty(TGridCol& Col, TGridRow& Row) const {
  if (const TField* Field = Col.GetField(Row)) return Field->IsNull();
  return Col.GetText(Row).empty();
}

// ---- geometry

int TGrid::GetLineHeight() { return GetFontHeight(); }

// The extra pixel is for the line that paintEvent draws at Header - 1.
int TGrid::GetHeaderHeight() { return GetLineHeight() + 2 * CellMarginY + 1; }

QFont TGrid::DeviceFont(const QFont& Font) const {
  if (FPrintDpi <= 0) return Font;
  // Printer canvases draw in dots: the point size becomes pixels at the printer's resolution.
  QFont Scaled(Font);
  // A font sized in pixels reports no point size, so 10 stands in for it. At 600 dots per inch, 10
  // points become 10 * 600 / 72, rounded to 83 pixels.
  const double Points = Font.pointSizeF() > 0 ? Font.pointSizeF() : 10.0;
  Scaled.setPixelSize(std::max(1, static_cast<int>(std::lround(Points * FPrintDpi / 72.0))));
  return Scaled;
}

void TGrid::SetCellFont(QPainter& Canvas, TGridCol& Col, TGridRow& Row) {
  WideString Name;
  int Size = 0;
  QFont Font(font());
  if (Col.GetCellFont(Row, Name, Size)) {
    Font.setFamily(ToQString(Name));
    // A size of 0 keeps the grid's own size, so a column can name a family alone.
    if (Size > 0) Font.setPointSize(Size);
  }
  Canvas.setFont(DeviceFont(Font));
}

// The height is that of the tallest cell over all visible columns, wrapped at their present
// widths; this is why a change of widths has to forget the heights. The one-pixel image only gives
// the painter something to measure with.
void TGrid::MeasureRow(TGridRow& Row) {
  if (Row.MeasuredAt == FMeasureCount) return;
  int Tallest = 0;
  QImage Scratch(1, 1, QImage::Format_RGB32);
  QPainter Canvas(&Scratch);
  for (TGridCol* Col : FVisible) {
    SetCellFont(Canvas, *Col, Row);
    Tallest = std::max(Tallest, MeasureGridCell(*this, *Col, Row, Canvas, Col->GetWidth() - 2 * CellMarginX));
  }
  Row.MeasuredHeight = static_cast<uint32_t>(std::min(Tallest, TGridRow::MostMeasuredHeight));
  Row.MeasuredAt = FMeasureCount;
}

int TGrid::GetRowHeight(TGridRow& Row) {
  MeasureRow(Row);
  // A row whose cells are all empty still gets the height of one line.
  return (Row.MeasuredHeight > 0 ? static_cast<int>(Row.MeasuredHeight) : GetLineHeight()) + 2 * CellMarginY;
}

// Counts the rows that fit whole into the client, starting at Row and going up or down by Step.
// With room for 100 and rows of 30 it gives 3. A row taller than the window still counts as 1, so
// that paging moves on. The const_cast is there because measuring stores heights in the rows.
int TGrid::MeasureUpTo(int32_t Row, int Step) const {
  auto* Self = const_cast<TGrid*>(this);
  if (FRows.empty()) return 0;
  const int Room = ClientHeight() - Self->GetHeaderHeight();
  int Count = 0, Used = 0;
  for (int32_t R = std::clamp(Row, 0, GetRowCount() - 1); R >= 0 && R < GetRowCount(); R += Step) {
    Used += Self->GetRowHeight(Self->FRows[static_cast<size_t>(R)]);
    if (Used > Room) break;
    ++Count;
  }
  return std::max(Count, 1);
}

int32_t TGrid::GetPageUpSize(int32_t Row) const { return MeasureUpTo(Row, -1); }
int32_t TGrid::GetPageDownSize(int32_t Row) const { return MeasureUpTo(Row, 1); }

// ---- painting

void TGrid::paintEvent(QPaintEvent* Event) {
  QPainter Canvas(this);
  const QRect Client = ClientRect();
  // What the update asked for, in the client's terms: a typed key repaints its row only.
  const QRect Dirty = Event->rect().translated(-Client.topLeft());
  // Rows apart (the old and the new current row, what a scroll uncovered) paint alone, not
  // every row between them.
  const QRegion DirtyRows = Event->region().translated(-Client.topLeft());
  Canvas.fillRect(rect(), ToQColor(GetColor()));
  if (FDocument) {
    Canvas.setClipRect(Client);
    Canvas.translate(Client.topLeft());
    Canvas.setFont(font());
    const int Width = Client.width();
    const int Height = Client.height();
    const int Header = GetHeaderHeight();
    // Lay out the rows from the top row to one past the last visible one.
    struct TPlaced {
      TGridRow* Row;
      int Top, Height;
    };
    std::vector<TPlaced> Placed;
    int Y = Header;
    int Bottom = Header;
    for (int R = GetTopRow(); R < GetRowCount() && Y <= Height; ++R) {
      TGridRow& Row = FRows[static_cast<size_t>(R)];
      const int H = GetRowHeight(Row);
      // Every row down to the bottom edge is measured, as the places of later rows depend on it,
      // but only those the update touches are painted.
      if (Y + H > Dirty.top() && Y <= Dirty.bottom() && DirtyRows.intersects(QRect(0, Y, Width, H)))
        Placed.push_back({&Row, Y, H});
      Y += H;
      Bottom = Y;
    }
    // The columns the update reaches.
    std::vector<TGridCol*> Cols;
    for (TGridCol* Col : FVisible) {
      const int Left = ColScreenLeft(*Col);
      if (Left + Col->GetWidth() > Dirty.left() && Left <= Dirty.right()) Cols.push_back(Col);
    }
    // An open value list has the keys: the selection shows inactive meanwhile.
    const bool Active = hasFocus() && !FDropListOpen;
    TGridCol* EditCol = FEditing ? GetCurrentGridCol() : nullptr;
    const TGridRow* EditRow = FEditing ? GetCurrentGridRow() : nullptr;
    // Backgrounds.
    for (const TPlaced& P : Placed) {
      if (P.Row->IsDisabled()) FillColorRect(Canvas, 0, P.Top, Width, P.Height, RGB(243, 243, 243));
      for (TGridCol* Col : Cols) PaintGridCellBackground(*this, *Col, *P.Row, Canvas, P.Top, P.Height);
      if (EditCol && P.Row == EditRow)
        FillColorRect(Canvas, ColScreenLeft(*EditCol), P.Top, EditCol->GetWidth(), P.Height, FCellEdit->GetColor());
    }
    // Cells; the edited one shows the editor alone (its text there may be longer than the
    // editor shows it now).
    for (const TPlaced& P : Placed) {
      for (TGridCol* Col : Cols) {
        if (Col == EditCol && P.Row == EditRow) continue;
        const int Left = ColScreenLeft(*Col);
        // During an edit no cell shows as selected, so the editor stands out alone.
        const bool Selected = !FEditing && IsCellSelected(*Col, *P.Row);
        bool Highlighted = false;
        if (Selected && (Active || !Flags.Contains(gfHideSelection))) {
          DrawSelectionRect(Canvas, Left, P.Top, Col->GetWidth(), P.Height, Active);
          Highlighted = true;
        }
        SetCellFont(Canvas, *Col, *P.Row);
        // A "Do not Translate" row shows its texts grey on its grey background.
        if (!Highlighted) SetCanvasFontColor(Canvas, P.Row->IsDisabled() ? clGrayText : clWindowText);
        else SetSelectionColors(Canvas, Active);
        PaintGridCell(*this, *Col, *P.Row, Canvas, false, P.Height - 2 * CellMarginY, Col->GetWidth() - 2 * CellMarginX,
                      P.Top + CellMarginY, Left + CellMarginX);
        PaintGridCellOverlay(*this, *Col, *P.Row, Canvas, P.Top, Highlighted);
        if (Selected && Active) DrawFocusRectangle(Canvas, Left, P.Top, Col->GetWidth(), P.Height);
      }
    }
    // Grid lines.
    Canvas.setFont(font());
    Canvas.setPen(ToQColor(clSilver));
    Canvas.drawLine(0, Header - 1, Width, Header - 1);
    for (const TPlaced& P : Placed) Canvas.drawLine(0, P.Top + P.Height - 1, Width, P.Top + P.Height - 1);
    Canvas.drawLine(IndexColWidth - 1, Header, IndexColWidth - 1, Bottom - 1);
    for (TGridCol* Col : Cols) {
      const int X = ColScreenLeft(*Col) + Col->GetWidth() - 1;
      Canvas.drawLine(X, Header, X, Bottom - 1);
    }
    if (Dirty.top() < Header) PaintHeaders(Canvas);
    if (Dirty.left() < IndexColWidth)
      for (const TPlaced& P : Placed) PaintIndexCell(Canvas, *P.Row, P.Top, P.Height);
    if (FSizingCol >= 0) {
      // Where the dragged edge would go.
      const TGridCol& Col = *FVisible[static_cast<size_t>(FSizingCol)];
      // Keeps the distance between the pointer and the edge as it was at the press. With the edge
      // at 300, a press at 298 and the pointer now at 350, the line is drawn at 351, the last
      // pixel of a column that would end at 352.
      const int X = FSizingX - (FSizingStartX - (ColScreenLeft(Col) + Col.GetWidth())) - 1;
      QPen Pen(ToQColor(clGray), 1, Qt::DotLine);
      Canvas.setPen(Pen);
      // Not-xor, so that the line shows over any colour of the cells below it.
      Canvas.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      Canvas.drawLine(X, 0, X, Height);
      Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // PaintBorder works on the whole control, so the shift to the client and its clipping are
    // taken back first.
    Canvas.resetTransform();
    Canvas.setClipping(false);
  }
  PaintBorder(Canvas);
  PlaceCellButton();
}

void TGrid::PaintHeaders(QPainter& Canvas) {
  const int Header = GetHeaderHeight();
  DrawButtonFrame(Canvas, 0, 0, IndexColWidth, Header, DFCS_BUTTONPUSH);
  for (TGridCol* Col : FVisible) {
    const int Left = ColScreenLeft(*Col);
    const bool Pressed = Col->GetPressed();
    DrawButtonFrame(Canvas, Left, 0, Col->GetWidth(), Header, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
    QFont Font = font();
    Font.setBold(Col->Index == FCurrentCol);
    Canvas.setFont(Font);
    SetCanvasFontColor(Canvas, isEnabled() ? clBtnText : clGrayText);
    uint32_t Format = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (Col->GetAlignment() == 1) Format |= DT_RIGHT;
    else if (Col->GetAlignment() == 2) Format |= DT_CENTER;
    const int Shift = Pressed ? 1 : 0;
    int TextWidth = Col->GetWidth() - 2 * CellMarginX;
    // A sorted column shows its order at the header's right end, the caption kept clear of it.
    if (Col->GetSort() != csNone) {
      const QImage Mark = NamedPictureImage(Col->GetSort() == csAscending ? "Asc" : "Desc");
      // The mark is left out when the column is too narrow for it; otherwise the caption's width
      // shrinks so that the ellipsis falls before the mark.
      if (!Mark.isNull() && Mark.width() + 2 < TextWidth) {
        const int X = Left + Col->GetWidth() - CellMarginX - Mark.width() + Shift;
        Canvas.drawImage(X, (Header - Mark.height()) / 2 + Shift, Mark);
        TextWidth -= Mark.width() + CellMarginX;
      }
    }
    WideDrawText(Canvas, Left + CellMarginX + Shift, CellMarginY + Shift, TextWidth, Header - 2 * CellMarginY,
                 Col->GetCaption(), Format);
  }
  Canvas.setFont(font());
}

void TGrid::PaintIndexCell(QPainter& Canvas, TGridRow& Row, int Top, int Height) {
  DrawButtonFrame(Canvas, 0, Top, IndexColWidth, Height, DFCS_BUTTONPUSH);
  if (Flags.Contains(gfShowRowStatus))
    DrawRowStatusMark(Canvas, (IndexColWidth - 4) / 2, Top + (Height - 4) / 2, Row.GetRow()->GetStatus());
  if (Row.Index == FCurrentRow) {
    // Centres a triangle 4 wide and 8 high: for a row at 40 that is 20 high, its corners lie at
    // 46, 50 and 54. Drawn after the status mark, it lies on top of it.
    const int X = (IndexColWidth - 4) / 2;
    const int Y = Top + (Height - 8) / 2;
    Canvas.save();
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(Qt::black);
    const QPoint Triangle[3] = {QPoint(X, Y), QPoint(X + 4, Y + 4), QPoint(X, Y + 8)};
    Canvas.drawPolygon(Triangle, 3);
    Canvas.restore();
  }
}

// ---- events

void TGrid::resizeEvent(QResizeEvent* Event) {
  TMyScrollControl::resizeEvent(Event);
  // Column widths are shares of the client's width, and texts wrap differently at new widths, so
  // the columns are laid out and the heights forgotten.
  UpdateColumns();
}

void TGrid::UpdateHeaders() {
  const QRect Client = ClientRect();
  update(QRect(Client.left(), Client.top(), Client.width(), GetHeaderHeight()).intersected(Client));
}

void TGrid::changeEvent(QEvent* Event) {
  // Qt repaints the whole grid as it is enabled or disabled: only the headers change.
  if (Event->type() == QEvent::EnabledChange) {
    UpdateHeaders();
    // Returning here skips QWidget's handling, which would also have told assistive technology, so
    // the notice is sent by hand. The disabled flag says which state changed, not its new value.
    QAccessible::State State;
    State.disabled = true;
    QAccessibleStateChangeEvent Changed(this, State);
    QAccessible::updateAccessibility(&Changed);
    return;
  }
  TMyScrollControl::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    UpdateColumns();
    InvalidateRows();
  }
}

void TGrid::showEvent(QShowEvent* Event) {
  TMyScrollControl::showEvent(Event);
  UpdateColumns();
}

void TGrid::GridKey(int Key, Qt::KeyboardModifiers Modifiers) {
  const bool Ctrl = Modifiers & Qt::ControlModifier;
  const bool Shift = Modifiers & Qt::ShiftModifier;
  switch (Key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home:
    case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown: break;
    default: ColumnKey(Key); return;
  }
  // Shift extends the selection from where the first such key found the current cell.
  if (Shift && !Extending) {
    // Reset while Extending is still false makes the present cell the fixed corner. Once it is
    // true, SetCurrentRow and SetCurrentCol leave the selection alone and ExtendToCurrent
    // stretches it.
    FSelection->Reset();
    Extending = true;
  } else if (!Shift) {
    Extending = false;
  }
  switch (Key) {
    case Qt::Key_Up: SetCurrentRow(FCurrentRow - 1); break;
    case Qt::Key_Down:
      if (FCurrentRow + 1 < GetRowCount()) SetCurrentRow(FCurrentRow + 1);
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      if (FRows.empty()) break;
      const bool Up = Key == Qt::Key_PageUp;
      const int N = Up ? GetPageUpSize(FCurrentRow) : GetPageDownSize(FCurrentRow);
      // One row less than a page, so that a row seen before stays in view. If 10 rows fit, paging
      // from row 20 leads to 11 or 29.
      const int Step = N >= 2 ? N - 1 : 1;
      if (Up) {
        SetTopRow(FCurrentRow - Step);
        SetCurrentRow(std::max(FCurrentRow - Step, 0));
      } else {
        SetTopRow(FCurrentRow);
        SetCurrentRow(std::min(FCurrentRow + Step, GetRowCount() - 1));
      }
      break;
    }
    case Qt::Key_Left:
      if (FCurrentCol > 0) SetCurrentCol(FCurrentCol - 1);
      break;
    case Qt::Key_Right:
      if (FCurrentCol + 1 < GetColCount()) SetCurrentCol(FCurrentCol + 1);
      break;
    case Qt::Key_Home:
      if (Ctrl) SetCurrentRow(0);
      else SetCurrentCol(0);
      break;
    case Qt::Key_End:
      if (Ctrl) SetCurrentRow(std::max(0, GetRowCount() - 1));
      else SetCurrentCol(std::max(0, GetColCount() - 1));
      break;
    default: break;
  }
  if (Extending) FSelection->ExtendToCurrent();
  else FSelection->Reset();
}

void TGrid::keyPressEvent(QKeyEvent* Event) {
  // An open value list takes every key.
  if (FDropListOpen) {
    FCellList->ListKey(Event);
    return;
  }
  const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
  const int Key = Event->key();
  // The context menu from the keyboard, at the current cell.
  if (Key == Qt::Key_Menu || (Key == Qt::Key_F10 && (Event->modifiers() & Qt::ShiftModifier))) {
    if (!FDocument) return;
    QPoint At(IndexColWidth, GetHeaderHeight());
    if (TGridCol* Col = GetCurrentGridCol(); Col && GetCurrentGridRow()) {
      ScrollToCurrentRow();
      const int Top = GetRowTop(FCurrentRow);
      // Just below the current cell, so that the menu does not cover it. Without a current cell it
      // opens at the corner between the header and the index column.
      At = QPoint(ColScreenLeft(*Col) + CellMarginX, Top >= 0 ? Top + GetRowHeight(*GetCurrentGridRow()) : At.y());
    }
    BuildKeyboardMenu()->popup(mapToGlobal(At + ClientRect().topLeft()));
    return;
  }
  if (Ctrl) {
    switch (Key) {
      // The clipboard keys act on the selection, which is the current cell unless more is selected.
      // The selection's own format carries each field's type, so binary and picture values survive.
      case Qt::Key_C: RunCommand([this] { CopySelection(); }); return;
      case Qt::Key_X: RunCommand([this] { CutSelection(); }); return;
      case Qt::Key_V: RunCommand([this] { PasteSelection(); }); return;
      case Qt::Key_E: RunCommand([this] { EditCellDialog(); }); return;
      default: break;
    }
  }
  switch (Key) {
    case Qt::Key_Delete:
      // A reason is given only for a single cell; with more selected, the current cell's reason
      // would not speak for the others.
      if (FSelection->GetCellCount() == 1) SayIfRefused();
      RunCommand([this] { ClearSelection(); });
      return;
    case Qt::Key_F2:
      SayIfRefused();
      BeginEdit(false);
      return;
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home:
    case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
      GridKey(Key, Event->modifiers());
      return;
    default: break;
  }
  // A printable character or Backspace starts typing into the cell and goes to the editor.
  const QString Text = Event->text();
  // With Ctrl a key is a command, and texts that begin below 32 are control characters; neither
  // starts an edit.
  const bool Printable = !Ctrl && Text.size() >= 1 && Text[0].unicode() >= 32;
  if (Printable || Key == Qt::Key_Backspace) {
    TGridCol* Col = GetCurrentGridCol();
    TGridRow* Row = GetCurrentGridRow();
    if (Col && Row && CanEditCellInline(*Col, *Row)) {
      BeginEdit(true);
      // BeginEdit may not have opened the editor. If it did, the key is sent on to it, or the
      // character that started the edit would be lost.
      if (FEditing) {
        QKeyEvent Copy(Event->type(), Key, Event->modifiers(), Text);
        QCoreApplication::sendEvent(FCellEdit, &Copy);
      }
      return;
    }
  }
  // A cell that takes no typing may still have a use for the key in its column. Only when the
  // column leaves it too is the refusal explained.
  if (ColumnKey(Key)) return;
  if (Printable || Key == Qt::Key_Backspace) SayIfRefused();
  TMyScrollControl::keyPressEvent(Event);
}

void TGrid::SayIfRefused() {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row || !ShowNotice) return;
  if (const WideString Why = WhyCellRefused(*Col, *Row); !Why.empty()) ShowNotice(Why);
}

bool TGrid::event(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return TMyScrollControl::event(Event);
  auto* Help = static_cast<QHelpEvent*>(Event);
  const QPoint P = Help->pos() - ClientRect().topLeft();
  WideString Tip;
  int Row = -1;
  // With hints off or no document, CellAt is not called and both Col and Row stay -1, so every
  // branch below is passed over and the tip stays empty.
  const int Col = FDocument && Flags.Contains(gfShowHint) ? CellAt(P, Row) : -1;
  if (Col >= 0 && P.y() >= 0 && P.y() < GetHeaderHeight()) {
    const TColumnSort Sort = GetCol(Col)->GetSort();
    if (Sort != csNone) Tip = Sort == csAscending ? res::SGridTipSortedAscending : res::SGridTipSortedDescending;
  } else if (Row >= 0 && P.x() >= 0 && P.x() < IndexColWidth) {
    TGridRow& R = *GetRow(Row);
    Tip = Format(res::SGridTipRowStatus, {WideString(RowStatusTexts[R.GetRow()->GetStatus()])});
    if (R.IsDisabled()) Tip += u"\n" + WideString(res::SGridTipDisabled);
  } else if (Col >= 0 && Row >= 0) {
    Tip = GridCellTip(*this, *GetCol(Col), *GetRow(Row));
  }
  if (Tip.empty()) {
    QToolTip::hideText();
    Event->ignore();
  } else {
    QToolTip::showText(Help->globalPos(), ToQString(Tip), this);
  }
  return true;
}

bool TGrid::ColumnKey(int Key) {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!Col || !Row) return false;
  int K = Key == Qt::Key_Space ? 32 : Key;
  Col->KeyDown(*Row, K);
  // The column sets the key to 0 when it has used it. Any other value means that the caller should
  // go on with the key.
  if (K != 0) return false;
  CellsChanged(*Row);
  update();
  return true;
}

void TGrid::keyReleaseEvent(QKeyEvent* Event) {
  // The next Shift with an arrow then starts a new selection at the current cell instead of
  // stretching the old one.
  if (Event->key() == Qt::Key_Shift) Extending = false;
  TMyScrollControl::keyReleaseEvent(Event);
}

void TGrid::focusInEvent(QFocusEvent* Event) {
  TMyScrollControl::focusInEvent(Event);
  PlaceCellButton();
  KeyboardFocusIn();
}

void TGrid::focusOutEvent(QFocusEvent* Event) {
  TMyScrollControl::focusOutEvent(Event);
  // A pop-up such as the context menu takes the focus only for a while, so the list stays open and
  // the grid is not treated as left.
  if (Event->reason() != Qt::PopupFocusReason) CloseDropList(false);
  PlaceCellButton();
  if (Event->reason() != Qt::PopupFocusReason) KeyboardFocusOut();
}

// The column depends on x alone and is also given over the header or below the last row; Row is -1
// there. Callers need both to be 0 or more to have a cell.
int TGrid::CellAt(const QPoint& Client, int& Row) {
  Row = -1;
  int Col = -1;
  for (TGridCol* C : FVisible)
    if (Client.x() >= ColScreenLeft(*C) && Client.x() < ColScreenLeft(*C) + C->GetWidth()) Col = C->Index;
  int Y = GetHeaderHeight();
  if (Client.y() < Y) return Col;
  for (int R = GetTopRow(); R < GetRowCount() && Y <= ClientHeight(); ++R) {
    const int H = GetRowHeight(FRows[static_cast<size_t>(R)]);
    if (Client.y() >= Y && Client.y() < Y + H) {
      Row = R;
      break;
    }
    Y += H;
  }
  return Col;
}

// Only rows above the top row give -1. For rows below the window the sum simply goes on past its
// bottom edge, unlike in ShownRowTop.
int TGrid::GetRowTop(int Index) {
  if (Index < GetTopRow()) return -1;
  int Y = GetHeaderHeight();
  for (int R = GetTopRow(); R < Index && R < GetRowCount(); ++R) Y += GetRowHeight(FRows[static_cast<size_t>(R)]);
  return Y;
}

void TGrid::mousePressEvent(QMouseEvent* Event) {
  // A click elsewhere ends the edit as losing the focus would.
  if (FEditing) RunCommand([this] { FinishEdit(false); });
  CloseDropList(false);
  TMyScrollControl::mousePressEvent(Event);
  if (!FDocument) return;
  const bool Left = Event->button() == Qt::LeftButton;
  const bool Right = Event->button() == Qt::RightButton;
  if (!Left && !Right) return;
  const Qt::KeyboardModifiers Modifiers = Event->modifiers();
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  int Row = -1;
  const int Col = CellAt(P, Row);
  if (P.y() < GetHeaderHeight()) {
    if (Left && SizingColumnAt(P.x()) >= 0) {
      FSizingCol = SizingColumnAt(P.x());
      FSizingStartX = P.x();
      FSizingX = ClampSizingX(P.x());
      update();
      return;
    }
    // The header cycles its sort order when the button is released over it.
    if (Left && Col >= 0) {
      SetCurrentCol(Col);
      FVisible[static_cast<size_t>(Col)]->SetPressed(true);
    }
    return;
  }
  if (Row < 0) return;
  if (P.x() < IndexColWidth) {
    // The index column selects the whole row; Ctrl adds it to the selection.
    if (Left && (Modifiers & Qt::ControlModifier)) FSelection->AddArea();
    else if (Left && !(Modifiers & Qt::ShiftModifier)) FSelection->Reset();
    SetCurrentRow(Row);
    // SetCurrentRow keeps a selection that already contains the row, so the area is set only if
    // the row is not selected from its first to its last column.
    if (!FSelection->ContainsCell(0, Row) || !FSelection->ContainsCell(GetColCount() - 1, Row))
      FSelection->SetArea(0, Row, GetColCount() - 1, Row);
    return;
  }
  if (Col < 0) return;
  // A right click inside the selection leaves it whole, so that the menu opened on release acts on
  // all of it.
  if (Right && FSelection->ContainsCell(Col, Row)) return;
  if (Left && (Modifiers & Qt::ControlModifier)) FSelection->AddArea();
  const bool Shift = Left && (Modifiers & Qt::ShiftModifier);
  const bool Keep = Left && (Modifiers & (Qt::ControlModifier | Qt::ShiftModifier));
  // The cell moves in two steps, column and then row. With Dragging set, neither step restarts the
  // selection, which would otherwise begin at the half-moved cell.
  Dragging = true;
  if (Keep) {
    SetCurrentCol(Col);
    SetCurrentRow(Row);
    if (Shift) FSelection->ExtendToCurrent();
    else FSelection->StartAtCurrent();
  } else {
    // A plain click is not a drag yet, so the setters may restart the selection; Reset then also
    // drops the areas added with Ctrl. Dragging is set again for the moves that follow.
    Dragging = false;
    SetCurrentCol(Col);
    SetCurrentRow(Row);
    Dragging = true;
    FSelection->Reset();
  }
  if (!Left) Dragging = false;
}

void TGrid::mouseMoveEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseMoveEvent(Event);
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (FSizingCol >= 0) {
    FSizingX = ClampSizingX(P.x());
    update();
    return;
  }
  // Without a button held this only picks the cursor; such moves arrive because the constructor
  // turned mouse tracking on.
  if (!(Event->buttons() & Qt::LeftButton)) {
    const bool Over = P.y() >= 0 && P.y() < GetHeaderHeight() && SizingColumnAt(P.x()) >= 0;
    setCursor(Over ? Qt::SplitHCursor : Qt::ArrowCursor);
    return;
  }
  if (!Dragging) return;
  int Row = -1;
  const int Col = CellAt(P, Row);
  if (Col < 0 || Row < 0) return;
  SetCurrentCol(Col);
  SetCurrentRow(Row);
  FSelection->ExtendToCurrent();
}

void TGrid::mouseReleaseEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseReleaseEvent(Event);
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  if (Event->button() == Qt::RightButton && FDocument) {
    BuildContextMenu(P)->popup(Event->globalPosition().toPoint());
    return;
  }
  if (Event->button() != Qt::LeftButton) return;
  Dragging = false;
  if (FSizingCol >= 0) {
    TGridCol& Col = *FVisible[static_cast<size_t>(FSizingCol)];
    // Adds the distance moved to the old width: a column 200 wide, pressed at 298 and released at
    // 350, becomes 252 unless ClampSizingX stops it earlier.
    const int Width = Col.GetWidth() + ClampSizingX(P.x()) - FSizingStartX;
    FSizingCol = -1;
    update();
    if (Width != Col.GetWidth()) RunCommand([&] { ResizeColumn(Col, Width); });
    return;
  }
  for (TGridCol* Col : FVisible) {
    if (!Col->GetPressed()) continue;
    Col->SetPressed(false);
    const int Left = ColScreenLeft(*Col);
    // Released anywhere else, the press is taken back and the order stays, so a click can still be
    // called off.
    if (P.y() >= 0 && P.y() < GetHeaderHeight() && P.x() >= Left && P.x() < Left + Col->GetWidth()) Col->CycleSort();
    return;
  }
}

void TGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FDocument) return;
  const QPoint P = Event->position().toPoint() - ClientRect().topLeft();
  int Row = -1;
  const int Col = CellAt(P, Row);
  if (Col < 0 || Row < 0 || P.x() < IndexColWidth) return;
  Dragging = false;
  SetCurrentCol(Col);
  SetCurrentRow(Row);
  TGridCol& C = *GetCol(Col);
  TGridRow& R = *GetRow(Row);
  if (CanEditCellInline(C, R)) {
    BeginEdit(false);
    if (FEditing) {
      // Turned into the editor's own coordinates, so that the click lands in the text where the
      // user pointed.
      const QPoint InEdit = Event->position().toPoint() - FCellEdit->pos();
      FCellEdit->ClickAtPoint(InEdit.x(), InEdit.y());
    }
  } else if (GetCellEditFlags(C, R) & eoDialog) {
    RunCommand([this] { EditCellDialog(); });
  } else {
    SayIfRefused();
  }
}

// Lets the document side get translation columns while knowing only the ITranslationCol interface;
// UpdateColumns casts them back to TTranslationCol. The column is given the address of its
// language, to which it belongs.
void InstallTranslationColumns() {
  SetTranslationColFactory([](TLanguage& Language) -> std::unique_ptr<ITranslationCol> {
    auto Col = QlCreate<TTranslationCol>();
    Col->SetLanguage(&Language);
    return Col;
  });
}

}  // namespace ql
