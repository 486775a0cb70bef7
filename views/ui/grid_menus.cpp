// The translation grid's context menus (cell and view) and column sizing with the mouse.
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include <algorithm>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/task.h"
#include "core/translation_enums.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/typed_fields.h"
#include "document/view_coupling.h"
#include "views/ui/grid.h"
#include "views/ui/grid_dialogs.h"
#include "views/ui/grid_search.h"
#include "views/ui/grid_undo.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// The entry's help keyword, for F1 while it is highlighted; tests find entries by it too.
void SetHelpKeyword(QAction& Item, const char* HelpKeyword) {
  // The object name is not unique within a menu: every entry of the row status submenu gets
  // "RowStatus", so a lookup by name there has to expect several matches.
  Item.setObjectName(QString::fromLatin1(HelpKeyword));
  Item.setProperty(HelpKeywordProperty, QByteArray(HelpKeyword));
}

// An item whose action runs as a user command of Grid (a failure shows its message); an item
// without an action is disabled: nothing in this program stands behind it.
QAction* AddItem(TGrid& Grid, QMenu& Menu, WideStringView Caption, const char* HelpKeyword,
                 std::function<void()> Action, bool Enabled = true) {
  QAction* Item = Menu.addAction(ToMenuText(Caption));
  SetHelpKeyword(*Item, HelpKeyword);
  Item->setEnabled(Enabled && Action);
  // Action is tested before it is moved into the lambda, since a moved-from function can no longer
  // be relied on. Item is also the connection's context object, so the connection ends when the
  // menu deletes the item. Grid is held by reference and must outlive the menu.
  if (Action)
    QObject::connect(Item, &QAction::triggered, Item,
                     [&Grid, Action = std::move(Action)] { Grid.RunCommand(Action); });
  return Item;
}

// "Name (*.ext)|*.ext" as a file dialog's filter: the part before the bar.
QString DialogFilter(WideStringView Filter) {
  // Without a bar, find returns npos and substr(0, npos) yields the whole text, so a plain name
  // passes through unchanged.
  const size_t Bar = Filter.find(u'|');
  return ToQString(Filter.substr(0, Bar));
}

}  // namespace

void TGrid::RunCommand(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& E) {
    // Ours, out of memory on a huge file, a library's own error: said, never let out of the
    // event handler.
    const WideString Message = ExceptionMessage(E);
    // OnError, when set, replaces the message box, so a caller that sets it gets no modal dialog.
    if (OnError) OnError(Message);
    else QMessageBox::critical(this, QString(), ToQString(Message));
  }
}

int TGrid::GetSelectedRowCount() const {
  const TGridArea& B = FSelection->GetBounds();
  int Count = 0;
  // The bounds are only the rectangle around the selection: they are clipped to the existing rows,
  // and each row inside is still asked for. With Top 2, Bottom 9 and six rows, R runs from 2 to 5.
  for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
    if (FSelection->ContainsRow(R)) ++Count;
  return Count;
}

namespace {

// The current cell's value when it can be loaded from or saved to a file.
TField* FileCellField(TGrid& Grid, TGridRow*& Row) {
  TGridCol* Col = Grid.GetCurrentGridCol();
  Row = Grid.GetCurrentGridRow();
  // Row is already set when this returns nullptr, so callers must judge by the returned field and
  // not by Row. A read-only cell is refused for saving as well as for loading, as both go through
  // here.
  if (!Col || !Row || Grid.IsCellReadOnly(*Col, *Row)) return nullptr;
  TField* Field = Grid.GetCellField(*Col, *Row);
  return Field && (Grid.GetCellEditFlags(*Col, *Row) & eoLoadSave) ? Field : nullptr;
}

// An empty path means that the user cancelled. AskCellFileName, when set, answers instead of the
// dialog.
std::filesystem::path AskFieldFileName(TGrid& Grid, const TField& Field, bool Save) {
  if (Grid.AskCellFileName) return Grid.AskCellFileName(Field, Save);
  WideString Title;
  QString Filter;
  QString Suffix;
  // Pictures are tested ahead of IsData(), so a picture field gets its own title whatever IsData()
  // says of it. Only the text case sets a suffix, which turns a typed "notes" into "notes.txt"
  // when saving.
  if (dynamic_cast<const TPictureField*>(&Field)) {
    Title = Format(Save ? res::SFieldSaveNamed : res::SFieldLoadNamed, {WideString(res::SFieldPicture)});
    Filter = DialogFilter(res::SAllFilesFilter);
  } else if (Field.IsData()) {
    Title = Save ? res::SFieldSaveBinary : res::SFieldLoadBinary;
    Filter = DialogFilter(res::SAllFilesFilter);
  } else {
    Title = Save ? res::SFieldSaveText : res::SFieldLoadText;
    Filter = DialogFilter(res::SFieldTextFilter);
    Suffix = QStringLiteral("txt");
  }
  QFileDialog Dialog(&Grid, ToQString(Title), QString(), Filter);
  Dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  Dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  Dialog.setDefaultSuffix(Suffix);
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
  return std::filesystem::path(Dialog.selectedFiles().front().toStdString());
}

// The current cell's field and the file the user names for it; nullptr without either.
TField* FieldAndFile(TGrid& Grid, bool Save, TGridRow*& Row, std::filesystem::path& Name) {
  // Without a field no file is asked for and Name stays as the caller passed it. It has to come in
  // empty for the test on the result to hold.
  TField* Field = FileCellField(Grid, Row);
  if (Field) Name = AskFieldFileName(Grid, *Field, Save);
  return Name.empty() ? nullptr : Field;
}

}  // namespace

bool TGrid::LoadCellFromFile() {
  TGridRow* Row = nullptr;
  std::filesystem::path Name;
  TField* Field = FieldAndFile(*this, false, Row, Name);
  if (!Field) return false;
  // The hold starts after the file dialog has closed, so it spans just the change itself. If
  // LoadFromFile throws, Edited and RowChanged are both skipped and the exception goes on to the
  // caller, which is RunCommand when the menu started the load.
  THoldRows Hold(*this);
  Field->LoadFromFile(Name);
  Field->Edited();
  RowChanged(Row->GetRow());
  return true;
}

bool TGrid::SaveCellToFile() {
  TGridRow* Row = nullptr;
  std::filesystem::path Name;
  TField* Field = FieldAndFile(*this, true, Row, Name);
  if (Field) Field->SaveToFile(Name);
  return Field != nullptr;
}

void TGrid::ForEachSelectedRow(const std::function<void(TGridRow&)>& Action) {
  const TGridArea& B = FSelection->GetBounds();
  // Locals are destroyed in reverse order, so Update ends while Hold is still in force, also when
  // Action throws. Rows are visited by index from top to bottom, and the row count is read again
  // at each step.
  THoldRows Hold(*this);
  TGridDocumentUpdate Update(FDocument);
  for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
    if (FSelection->ContainsRow(R)) Action(*GetRow(R));
  InvalidateRows();
}

void TGrid::PasteNative() {
  ForEachSelectedRow([this](TGridRow& Row) {
    TField* Native = Row.GetNativeField();
    TField* Translation = Row.GetTranslationField();
    // One unsuitable row is skipped without stopping the others. The menu checks only the clicked
    // row, so disabled rows can still turn up here in a larger selection.
    if (!Native || !Translation || Row.IsDisabled() || ReadOnly) return;
    // Fields of the same class are copied whole with Assign. Between different classes only the
    // display text is carried over. Edited follows in both cases.
    if (&Native->ClassType() == &Translation->ClassType()) Translation->Assign(*Native);
    else Translation->SetDisplayText(Native->GetDisplayText());
    Translation->Edited();
  });
}

void TGrid::TranslateSelectedRowsFromMemory() {
  const auto& Begin = DocumentServices().BeginTmRowBatch;
  // A missing document also gives -1, so the test below covers it and FDocument can be
  // dereferenced further down.
  const int Language = FDocument ? FDocument->GetSelectedLanguageIndex() : -1;
  if (!Begin || Language < 0) return;
  // The rows are gathered before the batch starts because Begin needs their number. The list holds
  // the document's rows, not grid indexes, so the translating loop does not depend on grid
  // positions.
  std::vector<TRow*> Rows;
  const TGridArea& B = FSelection->GetBounds();
  for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
    if (FSelection->ContainsRow(R)) Rows.push_back(GetRow(R)->GetRow());
  {
    // The inner block destroys the batch before the grid is invalidated and OnChange is called. A
    // cancel inside the loop still reaches both; any other exception leaves the method and skips
    // them.
    const std::unique_ptr<ITmRowBatch> Batch = Begin(*FDocument, static_cast<int>(Rows.size()), Language);
    try {
      for (TRow* Row : Rows) Batch->TranslateRow(*Row);
    } catch (const ECancelException&) {
      // The user stopped it: what was translated stays.
    }
  }
  InvalidateRows();
  if (OnChange) OnChange(this);
}

QMenu* TGrid::BuildCellMenu(int ColIndex, int RowIndex) {
  // The grid owns the menu through FPopupMenu. Building another one deletes the previous menu, so
  // a returned pointer is good only until the next build. An index out of range gives an empty
  // menu, not nullptr, which BuildContextMenu relies on.
  FPopupMenu = std::make_unique<QMenu>(this);
  QMenu& Menu = *FPopupMenu;
  if (ColIndex < 0 || ColIndex >= GetColCount() || RowIndex < 0 || RowIndex >= GetRowCount()) return &Menu;
  TGridCol& Col = *GetCol(ColIndex);
  TGridRow& Row = *GetRow(RowIndex);
  const int Kind = Col.GetKind();
  const bool Exchanged = FDocument && FDocument->GetExchanged();
  // These entries need a selection of exactly one cell. Loading and saving work on the grid's
  // current cell, not on Col and Row, so the clicked cell must be the current one by the time an
  // entry is chosen.
  if (GetCellField(Col, Row) && !IsCellReadOnly(Col, Row) && FSelection->GetCellCount() == 1) {
    // Either flag is enough to show the entry, but it is enabled only if the field has an edit
    // dialog.
    if (GetCellEditFlags(Col, Row) & (eoDialog | eoEditCommand))
      AddItem(*this, Menu, res::SGridEditMenu, "GridCellEdit", [this] { EditCellDialog(); },
              GetCellField(Col, Row)->HasEditDialog());
    if (GetCellEditFlags(Col, Row) & eoLoadSave) {
      AddItem(*this, Menu, res::SGridLoadMenu, "GridCellLoad", [this] { LoadCellFromFile(); });
      AddItem(*this, Menu, res::SGridSaveMenu, "GridCellSave", [this] { SaveCellToFile(); });
    }
  }
  if (!Exchanged && (Kind == ckContext || Kind == ckNative || Kind == ckRowComment || Kind == ckRowStatus)) {
    Menu.addSeparator();
    AddItem(*this, Menu, res::SGridRowCommentMenu, "RowCommentMenu", nullptr);
    QMenu* Status = Menu.addMenu(ToMenuText(WideStringView(res::SGridRowStatusMenu)));
    SetHelpKeyword(*Status->menuAction(), "RowStatusMenu");
    // The loop value is both the status and the index into RowStatusTexts, so the enum has to stay
    // contiguous from rsNew to rsChanged and in the order of the table. rsUnused is listed so that
    // it can show its check mark, but it cannot be chosen.
    for (int S = rsNew; S <= rsChanged; ++S) {
      const auto Value = static_cast<TRowStatus>(S);
      QAction* Item = AddItem(*this, *Status, RowStatusTexts[S], "RowStatus", [this, Value] {
        ForEachSelectedRow([Value](TGridRow& R) { R.GetRow()->SetStatus(Value); });
      }, Value != rsUnused);
      Item->setCheckable(true);
      // The check mark reflects the clicked row alone, while choosing an entry sets the status of
      // every selected row.
      Item->setChecked(Row.GetRow()->GetStatus() == Value);
    }
    // Unlike the submenu, the two clear entries change just this row, whatever else is selected. A
    // row has one status, so at most one of them appears. The captured pointer requires the row to
    // live as long as the menu.
    TRow* Current = Row.GetRow();
    if (Current->GetStatus() == rsNew)
      AddItem(*this, Menu, res::SGridClearNewStatus, "GridCellClearNewStatus", [this, Current] {
        Current->SetStatus(rsInUse);
        RowChanged(Current);
      });
    if (Current->GetStatus() == rsChanged)
      AddItem(*this, Menu, res::SGridClearChangedStatus, "GridCellClearChangedStatus", [this, Current] {
        Current->SetStatus(rsInUse);
        RowChanged(Current);
      });
  }
  if (Kind == ckTranslation || Kind == ckTranslationComment || Kind == ckTranslationStatus) {
    Menu.addSeparator();
    AddItem(*this, Menu, res::SGridTranslationCommentMenu, "GridCellComment", nullptr);
    const TTranslation* Translation = Row.GetCurrentTranslation();
    // The status submenu is left out when the clicked row has no translation value or a null one.
    // In the action, selected rows without a current translation are passed over.
    if (Translation && Translation->GetValue() && !Translation->GetValue()->IsNull()) {
      QMenu* Status = Menu.addMenu(ToMenuText(WideStringView(res::SGridTranslationStatusMenu)));
      SetHelpKeyword(*Status->menuAction(), "GridCellStatus");
      for (int S = tsNotReady; S <= tsReady; ++S) {
        const auto Value = static_cast<TTranslationStatus>(S);
        QAction* Item = AddItem(*this, *Status, TranslationStatusTexts[S], "TranslationStatus", [this, Value] {
          ForEachSelectedRow([Value](TGridRow& R) {
            if (TTranslation* T = R.GetCurrentTranslation()) T->SetStatus(Value);
          });
        });
        Item->setCheckable(true);
        Item->setChecked(Translation->GetStatus() == Value);
      }
    }
  }
  // This is a range test on the enum's order: the component, property, context and native kinds
  // must all lie between ckComponent and ckNative, or their entries below never appear.
  if (!Exchanged && Kind >= ckComponent && Kind <= ckNative) {
    Menu.addSeparator();
    const TRow* Current = Row.GetRow();
    const int Count = GetSelectedRowCount();
    // Components and properties are excluded through the form targets' maps, not here.
    if (Kind == ckComponent && Current->CanExcludeComponent())
      AddItem(*this, Menu, Current->GetExcludeComponentCaption(), "RowExcludeComponentMenu", nullptr);
    if (Kind == ckProperty && Current->CanExcludeProperty())
      AddItem(*this, Menu, Current->GetExcludePropertyCaption(), "RowExcludePropertyMenu", nullptr);
    if (Kind == ckContext)
      AddItem(*this, Menu, Current->GetExcludeContextCaption(Count), "RowExcludeContextMenu",
              [this] { ExcludeSelectedRows(false); });
    if (Kind == ckNative && Current->IsStringRow())
      AddItem(*this, Menu, Current->GetExcludeNativeCaption(Count), "RowExcludeNativeMenu",
              [this] { ExcludeSelectedRows(true); });
  }
  Menu.addSeparator();
  // Cut and Clear share this condition. It is evaluated for the clicked cell when the menu is
  // built, although the commands act on the selection.
  const bool CanCut = CanCutCell(Col, Row);
  AddItem(*this, Menu, res::SGridCut, "GridCellCut", [this] { CutSelection(); }, CanCut);
  AddItem(*this, Menu, res::SGridCopy, "GridCellCopy", [this] { CopySelection(); }, CanCopyCell(Col, Row));
  AddItem(*this, Menu, res::SGridPaste, "GridCellPaste", [this] { PasteSelection(); }, CanPasteCell(Col, Row));
  if (Kind == ckTranslation && !Row.IsDisabled())
    AddItem(*this, Menu, res::SGridPasteNative, "GridCellPasteNative", [this] { PasteNative(); });
  AddItem(*this, Menu, res::SGridClear, "GridCellClear", [this] { ClearSelection(); }, CanCut);
  Menu.addSeparator();
  if (Kind == ckTranslation) {
    QMenu* Translate = Menu.addMenu(ToMenuText(WideStringView(res::SGridTranslateMenu)));
    SetHelpKeyword(*Translate->menuAction(), "GridCellTranslate");
    // The entry is enabled by the service alone. With no language selected it can still be chosen,
    // and the command then returns without doing anything.
    AddItem(*this, *Translate, res::SGridTranslateMemoryMenu, "GridCellTranslateUsingTranslationMemory",
            [this] { TranslateSelectedRowsFromMemory(); }, static_cast<bool>(DocumentServices().BeginTmRowBatch));
  }
  TRow* Target = Row.GetRow();
  AddItem(*this, Menu, res::SGridSelectNode, "GridCellSelect", [this, Target] {
    if (FDocument) FDocument->GotoRow(Target, true, ckTranslation, true);
  });
  return &Menu;
}

void TGrid::AddViewMenu(QMenu& Menu) {
  // The dialogs of Filter and Options are not part of this program.
  AddItem(*this, Menu, res::SGridColumnsMenu, "GridColumns", [this] { ChooseGridColumns(*this); },
          FDocument != nullptr);
  AddItem(*this, Menu, res::SGridLanguagesMenu, "GridLanguages", [this] { ChooseGridLanguages(*this); },
          FDocument && FDocument->GetLanguageCount() > 0);
  AddItem(*this, Menu, res::SGridFilterMenu, "ViewFilterMenu", nullptr, false);
  AddItem(*this, Menu, res::SGridDefaultFilterMenu, "ViewDefaultFilterMenu", [this] {
    // The filter object stays in place and only takes over the values of a newly created one. The
    // rows are reloaded afterwards, so that OnChange reports a grid that already follows the
    // default filter.
    FFilter->Assign(*QlCreate<TGridFilter>());
    ReloadRows();
    if (OnChange) OnChange(this);
  });
  AddItem(*this, Menu, res::SGridRefreshMenu, "ViewRefreshMenu", [this] { Refresh(); });
  Menu.addSeparator();
  // Rows being true implies that there is a document, which is why the Replace entry may call
  // FDocument after testing Rows alone.
  const bool Rows = FDocument && !FRows.empty();
  AddItem(*this, Menu, res::SGridFindMenu, "GridFindMenu", [this] { FSearch->FindCommand(); }, Rows);
  AddItem(*this, Menu, res::SGridFindNextMenu, "GridFindNextMenu", [this] { FSearch->FindNextCommand(); }, Rows);
  AddItem(*this, Menu, res::SGridFindPreviousMenu, "GridFindPreviousMenu", [this] { FSearch->FindPreviousCommand(); },
          Rows);
  AddItem(*this, Menu, res::SGridReplaceMenu, "GridReplaceMenu", [this] { FSearch->ReplaceCommand(); },
          Rows && FDocument->GetLanguageCount() > 0);
  Menu.addSeparator();
  AddItem(*this, Menu, res::SGridOptionsMenu, "GridOptions", nullptr, false);
}

QMenu* TGrid::BuildViewMenu() {
  FPopupMenu = std::make_unique<QMenu>(this);
  AddViewMenu(*FPopupMenu);
  return FPopupMenu.get();
}

QMenu* TGrid::BuildContextMenu(const QPoint& Client) {
  int Row = -1;
  // Row is filled in by CellAt. The header is tried first, then the strip of the index column,
  // then the cells; a point that fits none of them, such as one below the last row, gets the view
  // menu.
  const int Col = CellAt(Client, Row);
  if (Client.y() >= 0 && Client.y() < GetHeaderHeight() && Col >= 0) return BuildColumnMenu(Col);
  if (Row >= 0 && Client.x() >= 0 && Client.x() < IndexColWidth) return BuildRowMenu(Row);
  if (Col >= 0 && Row >= 0 && Client.x() >= IndexColWidth) {
    QMenu* Menu = BuildCellMenu(Col, Row);
    Menu->addSeparator();
    AddViewMenu(*Menu);
    return Menu;
  }
  return BuildViewMenu();
}

// ---- column sizing

int TGrid::SizingColumnAt(int X) const {
  // Writing I + 1 < size() leaves out the last visible column and also copes with an empty list,
  // where size() - 1 would wrap around.
  for (size_t I = 0; I + 1 < FVisible.size(); ++I) {
    const int Right = ColScreenLeft(*FVisible[I]) + FVisible[I]->GetWidth();
    // Both limits are exclusive: with a SizingZone of 4 and an edge at 100, X from 97 to 103
    // matches. Where the zones of two narrow columns overlap, the left one wins.
    if (X > Right - SizingZone && X < Right + SizingZone) return static_cast<int>(I);
  }
  return -1;
}

int TGrid::ClampSizingX(int X) const {
  // With no column being sized X comes back unchanged. Otherwise FSizingCol must be a valid index
  // into FVisible.
  if (FSizingCol < 0) return X;
  const TGridCol& Col = *FVisible[static_cast<size_t>(FSizingCol)];
  const int Right = static_cast<int>(FVisible.size()) - FSizingCol - 1;
  // The sized column and each visible column to its right keep room for 3 * SizingZone. With a
  // zone of 4, the column starting at 50, three columns to its right and a client width of 300, X
  // is held between 62 and 264. With a width of 80 the upper limit would be 44; the max raises it
  // to 62, because std::clamp is undefined when the upper limit is below the lower.
  return std::clamp(X, ColScreenLeft(Col) + 3 * SizingZone, std::max(ColScreenLeft(Col) + 3 * SizingZone,
                                                                      ClientWidth() - Right * 3 * SizingZone));
}

}  // namespace ql
