// The translation grid: one row per project row of the selected node and its descendants, one
// column per visible column kind plus one per shown project language. It loads and filters the
// rows, sorts them by a column, keeps a current cell, paints itself over the base scroll control
// (header, index column, cells, long-text and status marks) and prints its rows. Rows are
// measured only when they are painted or paged over, so a screen costs the same whatever the
// number of rows.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/popup_menu.h"
#include "core/translation_enums.h"
#include "core/ui/widgets/base_controls.h"
#include "core/view_hooks.h"
#include "views/grid_columns.h"
#include "views/grid_filter.h"
#include "views/grid_rows.h"
#include "views/grid_search_params.h"
#include "views/ui/grid_selection.h"
#include "views/ui/grid_undo.h"

class QMenu;
class QPainter;

namespace ql {

class TMyPrinter;
class TCellEdit;
class TCellButton;
class TCellList;
class TGridSearch;

// Grid flags, as the environment stores them.
enum TGridFlag : uint8_t {
  gfAutoIme, gfAutoKeyboard, gfHideSelection, gfShowGraphicName, gfShowHidden, gfShowHint, gfShowRowStatus,
  gfMarkLong
};
using TGridFlags = TByteSet<TGridFlag>;
inline constexpr TGridFlags DefaultGridFlags{gfAutoIme,     gfAutoKeyboard,  gfShowGraphicName, gfShowHidden,
                                             gfShowHint,    gfShowRowStatus, gfMarkLong};

// Print flags: titles on every page, page numbers.
inline constexpr int gpTitles = 1, gpPageNumbers = 2;

// What a paste of cells did, for the notice that says it.
struct TGridPasteReport {
  int Cells = 0;                   // cells written
  int FirstRow = -1, LastRow = -1;  // the rows they are in
  int PastLastColumn = 0;          // values left out: no column was left for them
  int PastLastRow = 0;             // lines (rows of cells) left out: no row was left for them
  int ReadOnly = 0;                // cells left as they were
  void Wrote(int Row) {
    ++Cells;
    FirstRow = FirstRow < 0 ? Row : std::min(FirstRow, Row);
    LastRow = std::max(LastRow, Row);
  }
};

class TGrid : public TMyScrollControl, public TGridHost {
 public:
  explicit TGrid(QWidget* Parent = nullptr);
  ~TGrid() override;

  TDocument* GetDocument() const { return FDocument; }
  // The grid of the document's view; nullptr without a view or a grid.
  static TGrid* FromDocument(TDocument* Document);
  // The document whose rows are shown; the rows are dropped.
  void SetDocument(TDocument* Document);
  TNode* GetNode() const override { return FNode; }
  // Shows the rows of Node and its descendants (nullptr: none), from the top, row 0 current.
  void SetNode(TNode* Node);
  void ReloadRows();
  void Refresh() {
    if (!FReloadLocked) ReloadRows();
  }
  void LockReload() { FReloadLocked = true; }
  void UnlockReload();
  // A command that works on grid rows holds them while it runs: a reload asked for meanwhile (an
  // edit's duplicates translated, a memory run, a fix) waits until the last hold ends, so no row
  // the command still uses is freed or moved under it.
  class THoldRows {
   public:
    explicit THoldRows(TGrid& Grid) : FGrid(Grid) { ++FGrid.FRowsHeld; }
    ~THoldRows();
    THoldRows(const THoldRows&) = delete;
    THoldRows& operator=(const THoldRows&) = delete;

   private:
    TGrid& FGrid;
  };
  // Forgets every row's measured height and repaints.
  void InvalidateRows();
  // Repaints the rows First to Last (in either order) where they show now; nothing of them
  // shows: nothing.
  void UpdateRowSpan(int First, int Last);
  // The column headers alone (a disabled grid greys their captions, nothing else).
  void UpdateHeaders();
  void RowChanged(TRow* Row);
  // A row's values changed: its height is measured again and the row is noted for those who
  // keep figures of the rows (the translated rows counted).
  void CellsChanged(TGridRow& Row);
  // Moves on whenever the rows shown, their order or any of their values may have changed
  // together; between two counts the rows changed one by one are in GetChangedRows (by index).
  uint64_t GetRowsVersion() const { return FRowsVersion; }
  const std::vector<int32_t>& GetChangedRows() const { return FChangedRows; }
  void ForgetChangedRows() { FChangedRows.clear(); }
  // Make the row current; its index or -1.
  int SelectRow(TRow* Row);
  int SelectContext(const WideString& Context);
  // Makes the first visible column of that kind current; of the translation columns the edited
  // language's when it is shown, so that the language edited does not change.
  bool SelectColumnKind(int Kind);

  int GetRowCount() const { return static_cast<int>(FRows.size()); }
  TGridRow* GetRow(int Index) { return &FRows.at(static_cast<size_t>(Index)); }
  int GetColCount() const { return static_cast<int>(FVisible.size()); }
  TGridCol* GetCol(int Index) const { return FVisible.at(static_cast<size_t>(Index)); }
  // The current row (nullptr without document or outside the rows) and column.
  TGridRow* GetCurrentGridRow();
  TGridCol* GetCurrentGridCol() const;
  int GetCurrentRowIndex() const { return FCurrentRow; }
  int GetCurrentColIndex() const { return FCurrentCol; }
  void SetCurrentRow(int Index);
  void SetCurrentCol(int Index);

  // The registered columns, one per column class, in registration order.
  int GetRegisteredColCount() const { return static_cast<int>(FRegistered.size()); }
  TGridCol* GetRegisteredCol(int Index) const { return FRegistered.at(static_cast<size_t>(Index)).get(); }
  // The registered column of a kind, or the translation column of the current language (kind 7).
  TGridCol* FindColumnOfKind(int Kind) const;
  TGridFilter& GetFilter() { return *FFilter; }
  // The grid's own find and replace settings, at their defaults when the grid is made.
  TGridSearchParams& GetSearchParams() { return *FSearchParams; }
  // Find, replace and the moves to a row, over those settings and the rows shown.
  TGridSearch& GetSearch() { return *FSearch; }

  // Columns.
  void UpdateColumns() override;
  void DistributeColumnWidths(int From, int X);
  void SetColumnWidth(TGridCol& Col, int Width);
  void ResetColumnWidths() override;
  void SortRows();
  TGridCol* GetSortColumn() const { return FSortColumn; }
  // The columns shown (with their widths) and the language edited into a project's desktop, and
  // back: a desktop that names none of the project's languages leaves the translation columns as
  // they are, one without field columns the other columns; the native column always shows.
  void StoreDesktop(TDesktop& Desktop) const;
  void ApplyDesktop(const TDesktop& Desktop);
  // The project language changed: one shown translation column is replaced at its width.
  void LanguageChanged(TLanguage* OldLanguage, TLanguage* NewLanguage);
  void CurrentCellChanged();

  // Cells.
  TField* GetCellField(TGridCol& Col, TGridRow& Row) const { return Col.GetField(Row); }
  WideString GetCellText(TGridCol& Col, TGridRow& Row) const { return Col.GetText(Row); }
  void SetCellText(TGridCol& Col, TGridRow& Row, const WideString& Text);
  bool IsCellSelected(const TGridCol& Col, const TGridRow& Row) const;
  bool IsCellReadOnly(TGridCol& Col, TGridRow& Row) const;
  int GetCellEditFlags(TGridCol& Col, TGridRow& Row) const;
  bool CanEditCellInline(TGridCol& Col, TGridRow& Row) const;
  // Why the cell takes no typing (a "Do not Translate" row, a read-only column or project, a
  // hidden translation, a value edited in its dialog); empty when it takes it.
  WideString WhyCellRefused(TGridCol& Col, TGridRow& Row) const;
  // Where the grid says why a key did nothing to the current cell (the host's status bar).
  std::function<void(const WideString& Text)> ShowNotice;
  // Says WhyCellRefused of the current cell there.
  void SayIfRefused();
  bool IsCellEmpty(TGridCol& Col, TGridRow& Row) const;
  // Whether the cell commands apply: the field lets the clipboard have its value (a picture only
  // as a bitmap), and copy needs a value, cut a value in a cell that is not read-only, paste a
  // writable cell and a clipboard that holds a bitmap (picture fields) or any text.
  bool CanCopyCell(TGridCol& Col, TGridRow& Row) const;
  bool CanCutCell(TGridCol& Col, TGridRow& Row) const;
  bool CanPasteCell(TGridCol& Col, TGridRow& Row) const;

  // The selection and its commands. Clear, cut and paste are one undo step each.
  TGridSelection& GetSelection() { return *FSelection; }
  void ClearCell(TGridCol& Col, TGridRow& Row);
  void ClearSelectionCells();
  void ClearSelection();
  void CopySelection();
  void CutSelection();
  // The private format when the clipboard holds it, else a text block (TAB between cells, a line
  // break between rows; empty values clear their cells), else one text for the current cell.
  // EGridClipboard for private data that is not a selection; the grid is then unchanged.
  void PasteSelection();
  // Writes a text block from the current cell on as one undo step.
  void PasteTextBlock(const WideString& Text);
  // The clipboard into the current cell: a picture cell takes its image, any other its Unicode
  // text. One undo step.
  void PasteCell();
  // In-place editing. BeginEdit is refused while editing and on cells that cannot be edited
  // inline; a committed change of the text is one undo step. An edit whose row went away (the
  // rows were reloaded) ends without writing anything.
  bool IsEditing() const { return FEditing; }
  TCellEdit& GetCellEdit() const { return *FCellEdit; }
  TCellList& GetCellList() const { return *FCellList; }
  TCellButton& GetCellButton() const { return *FCellButton; }
  void BeginEdit(bool Typing);
  void EndEdit(bool Focus);
  void CancelEdit(bool Focus);
  // The editor lost the focus, or the document asks for the edit (then without refocus).
  void FinishEdit(bool Focus);
  // The editor lost the focus to another control (Refocus false) or to the grid or no control of
  // ours: the edit finishes, and when neither the grid nor the editor has the focus then, the
  // start-up keyboard layout comes back (the editor may have switched it for its language).
  void EditorFocusLost(bool Refocus);
  void CloseEditors();
  // Every change of the editor's text: written at once for live-edit fields.
  void EditorChanged(const WideString& Text);
  // The editor's limit refused typed text (Kept 0) or cut a paste to Kept of Given units.
  void EditorLimited(size_t Given, size_t Kept);
  // The most characters the editor takes for the cell: the row's (or its node's) limit, or what
  // its pixel limit leaves at the font's average character width when that is smaller; 0 none.
  int GetEditMaxLength(TGridCol& Col, TGridRow& Row);
  bool IsDropListOpen() const { return FDropListOpen; }
  void OpenDropList();
  void CloseDropList(bool Accept);
  void EditCellDialog();
  // A key by the grid's keyboard map (navigation, with Shift extending the selection).
  void GridKey(int Key, Qt::KeyboardModifiers Modifiers);
  // The top of a row on the client area (the rows above it measured), -1 above the top row.
  int GetRowTop(int Index);

  // Context menus, built fresh for the object under the pointer; the grid owns the last one.
  QMenu* BuildCellMenu(int Col, int Row);
  QMenu* BuildViewMenu();
  // The cell menu and the view menu over a cell, the column's menu over its header, the row's
  // menu over its index cell, else the view menu.
  QMenu* BuildContextMenu(const QPoint& Client);
  // The menu of Shift+F10 and the Menu key: the current cell's menu with the current column's
  // and row's menus as submenus, then the view menu (the view menu alone without a current cell).
  QMenu* BuildKeyboardMenu();
  QMenu* ContextMenu() const { return FPopupMenu.get(); }
  // The menus of a column header and of a row's index cell, built by the column and the row; the
  // model stays with the grid until the next menu.
  QMenu* BuildColumnMenu(int Col);
  QMenu* BuildRowMenu(int Row);
  TQlPopupMenu* ContextMenuModel() const { return FPopupModel.get(); }
  // Every selected row's native value into its current translation.
  void PasteNative();
  // Every selected row translated from the active translation memory into the current language
  // in one batch of the document's memory, then the rows shown anew. Raises when no memory can
  // be opened.
  void TranslateSelectedRowsFromMemory();
  // The context (or the native value of string rows) of every selected row joins the document's
  // exclusions, as one undo step; the rows reload and the user is asked whether to rescan.
  void ExcludeSelectedRows(bool Natives) override;
  // The number of rows the selection spans.
  int GetSelectedRowCount() const override;
  // The selected rows, from the selection's top to its bottom.
  std::vector<TRow*> GetSelectedRows() const;
  // The current cell's value from a file, or into one: cells whose value offers it (edit flag
  // 16) and that are not read-only. The name comes from AskCellFileName, or a file dialog
  // without it; false when nothing was done (no such cell, no name).
  bool LoadCellFromFile();
  bool SaveCellToFile();
  std::function<std::filesystem::path(const TField& Field, bool Save)> AskCellFileName;
  // A command of the user's keys or menus failed: its message is shown (OnError, or a message
  // box without it) and the grid goes on.
  void RunCommand(const std::function<void()>& Command);
  std::function<void(const WideString& Message)> OnError;
  // What a command did beyond the cell in hand (a paste's other cells, the rows of the same
  // native an edit translated too), and input that a row's limit cut or refused: said where the
  // translator looks (the viewer's status bar). Nothing is said without a handler.
  std::function<void(const WideString& Notice)> OnNotice;
  // Every change of the open editor's text (typed, pasted, undone in the editor).
  std::function<void(TGrid* Sender)> OnEditChange;
  // The limit of the current row's translation in the edited language (as the editor takes it,
  // GetEditMaxLength) and its length now (the editor's while it is open); false without a limit.
  bool GetCurrentTextLimit(int& Limit, int& Length);
  // Says a paste's notice: the cells written, where, and what was left out or cut.
  void SayPaste(const TGridPasteReport& Report);
  // The texts SetCellText cut to their rows' limits since the last call; counting starts again.
  // SayCut says the last one's cut.
  int TakeCuts();
  void SayCut();
  // Column sizing with the mouse: the zone around a column's right edge, in pixels.
  static constexpr int SizingZone = 5;
  int SizingColumnAt(int X) const;
  bool IsSizing() const { return FSizingCol >= 0; }

  // Column commands of the user, with their undo events.
  void HideColumn(TGridCol& Col) override;
  void ResizeColumn(TGridCol& Col, int Width);
  // While Shift extends the selection or the mouse drags it, moving the current cell keeps it.
  bool Extending = false;
  bool Dragging = false;

  // Geometry.
  int GetLineHeight();
  int GetHeaderHeight();
  void MeasureRow(TGridRow& Row);
  int GetRowHeight(TGridRow& Row);
  // The column's left edge on the screen and its text area.
  int ColScreenLeft(const TGridCol& Col) const { return Col.Left + IndexColWidth - (FVisible.empty() ? 0 : FVisible[0]->Left); }

  // Prints the rows with the visible columns, each equally wide.
  void Print(TMyPrinter& Printer, int Flags);

  int32_t IndexColWidth = 12;
  int32_t CellMarginX = 4;
  int32_t CellMarginY = 2;
  TGridFlags Flags = DefaultGridFlags;
  int32_t LongTextThreshold = 30;
  bool ReadOnly = false;
  bool CommitOnFinish = true;
  std::function<void(TGrid* Sender)> OnCellChange;
  std::function<void(TGrid* Sender)> OnChange;

  // Scrolling: rows down, no horizontal scrolling.
  int32_t GetVertRange() const override { return GetRowCount(); }
  int32_t GetCurrentRow() const override { return FCurrentRow; }
  int32_t GetPageUpSize(int32_t Row) const override;
  int32_t GetPageDownSize(int32_t Row) const override;
  int32_t GetVertPageSize() const override { return GetPageDownSize(GetTopRow()); }

  // What the document calls (its view hands it out).
  IGrid& DocumentLink() { return *FLink; }

  // TGridHost
  void ColumnVisibilityChanged(TGridCol& Col, bool Shown) override;
  void ApplyColumnSort(TGridCol& Col, TColumnSort Value) override;
  void InvalidateColumn(TGridCol& Col) override;
  void ColumnRemoved(TGridCol& Col) override;
  void SelectColumnCells(TGridCol& Col) override;
  void ActivateKeyboardLanguage(const TLanguage* Language) override;
  void ImportTranslations() override;
  void ChangeSelectedRows(const WideString& Caption, bool Clears,
                          const std::function<void(TRow& Row)>& Action) override;
  void SelectWholeRow(int RowIndex) override;
  // The language id of the keyboard layout last activated for a column (0: the default).
  uint32_t GetKeyboardLayout() const { return FKeyboardLayout; }
  // The file a translation import reads; a file dialog without it. Empty: no import.
  std::function<std::filesystem::path()> AskImportFileName;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  void PositionMoving(int32_t NewLeftCol, int32_t NewTopRow) override;
  void PositionMoved(int32_t OldLeftCol, int32_t OldTopRow) override;
  void FocusChanged() override;

 private:
  // Where a row was painted (Top -1: not as it stands), so that a change of its values repaints
  // that row alone while the rows below stay in place.
  struct TRowArea {
    int TopRow = -1, Top = -1, Height = 0;
  };
  TRowArea PaintedArea(TGridRow& Row);
  void UpdateRowArea(TGridRow& Row, const TRowArea& Before);
  // The row's top in the client when it starts on the screen, else -1.
  int ShownRowTop(int Index);
  // Keyboard layouts and input methods (grid_input.cpp): the current language's layout while the
  // grid has the focus, the start-up layout once it leaves with no editor open.
  void KeyboardFocusIn();
  // Layout 0 once the grid lost the focus (not to its editor); EditorSwitched: also when the grid
  // itself activated none.
  void KeyboardFocusOut(bool EditorSwitched = false);
  // The editor follows the grid's "autokeyboard" and "autoime" (the cell's language it has taken).
  void PrepareEditorInput();
  // Unbinds the current document's translation columns from this grid.
  void ReleaseTranslationColumns();
  void LoadGridRows();
  // Hides the editors without writing anything (the rows they stood on may be gone).
  void AbandonEditors();
  // Lays the editor over the text area of the cell (again after the row's height changed).
  void PlaceCellEdit(TGridCol& Col, TGridRow& Row);
  // The rows an edit translated too (the document's automatic translation of the same native
  // pushed its event at EventsBefore, the undo stack's current index + 1 before it, or later), said.
  void SayDuplicatesTranslated(int EventsBefore);
  void PlaceCellButton();
  // The current column's own key (space toggles statuses); true when the column took it.
  bool ColumnKey(int Key);
  void ForEachSelectedRow(const std::function<void(TGridRow&)>& Action);
  void AddViewMenu(QMenu& Menu);
  int ClampSizingX(int X) const;
  int CellAt(const QPoint& Client, int& Row);
  // The rows Node and its nodes show at most (before the filter), and the rows shown, appended
  // to FRows.
  static size_t CountRows(const TNode& Node, const TNode* GridNode);
  void CollectRows(TNode& Node);
  bool IsHiddenForExchange(const TRow& Row) const;
  void PaintHeaders(QPainter& Canvas);
  void PaintIndexCell(QPainter& Canvas, TGridRow& Row, int Top, int Height);
  void SetCellFont(QPainter& Canvas, TGridCol& Col, TGridRow& Row);
  QFont DeviceFont(const QFont& Font) const;
  int MeasureUpTo(int32_t Row, int Step) const;

  TDocument* FDocument = nullptr;  // not owned
  TNode* FNode = nullptr;          // not owned
  std::vector<std::unique_ptr<TGridCol>> FRegistered;
  std::vector<TGridCol*> FVisible;  // not owned
  std::vector<TGridRow> FRows;
  int FCurrentCol = 0;
  int FCurrentRow = -1;
  std::unique_ptr<TGridFilter> FFilter;
  std::unique_ptr<TGridSearchParams> FSearchParams;
  std::unique_ptr<TGridSearch> FSearch;
  TGridCol* FSortColumn = nullptr;
  bool FColumnUpdates = true;
  bool FReloadLocked = false;
  int FRowsHeld = 0;            // THoldRows alive
  bool FReloadPending = false;  // a reload waits for the last hold
  int FPrintDpi = 0;  // while printing: the printer's resolution
  uint32_t FMeasureCount = 1;  // a row measured at another count is measured again (below TGridRow::MeasureCounts)
  uint64_t FRowsVersion = 1;
  std::vector<int32_t> FChangedRows;
  std::unique_ptr<IGrid> FLink;
  std::unique_ptr<TGridSelection> FSelection;
  TCellEdit* FCellEdit = nullptr;      // child
  TCellButton* FCellButton = nullptr;  // child
  TCellList* FCellList = nullptr;      // child
  bool FEditing = false;
  bool FDropListOpen = false;
  WideString FTextBeforeEdit;
  std::unique_ptr<TField> FValueBeforeEdit;  // of a live-edit cell, which typing writes at once
  TGridTranslationState FTranslationBeforeEdit;
  bool FModifiedBeforeEdit = false;  // the document's unsaved-changes mark when the edit began
  TRow* FEditRow = nullptr;        // not owned; compared only
  TGridCol* FEditCol = nullptr;    // not owned
  std::unique_ptr<TQlPopupMenu> FPopupModel;  // of a column's or a row's menu; outlives FPopupMenu
  // The column's and the row's menus inside the keyboard's menu; they outlive it too.
  std::unique_ptr<TQlPopupMenu> FColumnModel, FRowModel;
  std::unique_ptr<QMenu> FPopupMenu;
  struct {
    int Count = 0, Limit = 0;
    size_t Given = 0, Kept = 0;
  } FCuts;  // texts SetCellText cut to their rows' limits, the last one's sizes
  uint32_t FKeyboardLayout = 0;  // the language id whose layout the grid activated last
  int FSizingCol = -1;  // the column whose right edge is dragged
  int FSizingStartX = 0, FSizingX = 0;
  // A scroll that moves the rows' pixels: by how much (0: everything is painted anew), in which
  // area of the client.
  int FScrollShift = 0;
  QRect FScrollArea;
};

// Start-up of the grid's user interface: every project language gets a translation column.
void InstallTranslationColumns();
// Every document gets a printer that prints its grid's rows.
void InstallDocumentPrinter();

}  // namespace ql
