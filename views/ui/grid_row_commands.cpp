// The menus of the grid's column headers and index cells (each built by its column or row) and
// the commands behind them: selecting a column or a row, the row commands over the selected rows
// and the exclusions, each one undo step, the keyboard layout of a column and the import of
// translations into the current language; and the keyboard's menu, which holds them both.
#include <QFileDialog>
#include <QMenu>

#include <algorithm>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/menu_controls.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/translation_commands.h"
#include "views/ui/grid.h"
#include "views/ui/grid_undo.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// Every handler of the menu runs as a user command of the grid: a failure is shown, never let out
// of the menu's event handler.
void RunAsCommands(TGrid& Grid, TQlMenuItem& Items) {
  for (int I = 0; I < Items.Count(); ++I) {
    TQlMenuItem& Item = *Items.GetItem(I);
    RunAsCommands(Grid, Item);
    if (!Item.OnClick) continue;
    Item.OnClick = [&Grid, Handler = std::move(Item.OnClick)](TQlMenuItem& Sender) {
      Grid.RunCommand([&] { Handler(Sender); });
    };
  }
}

}  // namespace

QMenu* TGrid::BuildColumnMenu(int Col) {
  FPopupMenu.reset();
  FPopupModel = std::make_unique<TQlPopupMenu>();
  if (FDocument && Col >= 0 && Col < GetColCount()) GetCol(Col)->FillPopupMenu(*FPopupModel);
  RunAsCommands(*this, FPopupModel->Items());
  FPopupMenu = std::make_unique<TQtPopupMenu>(FPopupModel->Items(), this);
  return FPopupMenu.get();
}

QMenu* TGrid::BuildRowMenu(int Row) {
  FPopupMenu.reset();
  FPopupModel = std::make_unique<TQlPopupMenu>();
  if (FDocument && Row >= 0 && Row < GetRowCount()) GetRow(Row)->FillPopupMenu(*FPopupModel, *this);
  RunAsCommands(*this, FPopupModel->Items());
  FPopupMenu = std::make_unique<TQtPopupMenu>(FPopupModel->Items(), this);
  return FPopupMenu.get();
}

QMenu* TGrid::BuildKeyboardMenu() {
  TGridCol* Col = GetCurrentGridCol();
  TGridRow* Row = GetCurrentGridRow();
  if (!FDocument || !Col || !Row) return BuildViewMenu();
  QMenu* Menu = BuildCellMenu(Col->Index, Row->Index);
  Menu->addSeparator();
  const auto AddModel = [&](std::unique_ptr<TQlPopupMenu>& Model, const WideString& Title) {
    RunAsCommands(*this, Model->Items());
    auto* Sub = new TQtPopupMenu(Model->Items(), Menu);
    Sub->setTitle(ToMenuText(Title));
    Sub->menuAction()->setProperty(HelpKeywordProperty, QByteArray("TranslationGrid"));
    Menu->addMenu(Sub);
  };
  FColumnModel = std::make_unique<TQlPopupMenu>();
  Col->FillPopupMenu(*FColumnModel);
  AddModel(FColumnModel, Format(res::SGridColumnSubMenu, {Col->GetCaption()}));
  FRowModel = std::make_unique<TQlPopupMenu>();
  Row->FillPopupMenu(*FRowModel, *this);
  AddModel(FRowModel, res::SGridRowSubMenu);
  Menu->addSeparator();
  AddViewMenu(*Menu);
  return Menu;
}

void TGrid::SelectColumnCells(TGridCol& Col) {
  if (Col.Index < 0 || Col.Index >= GetColCount() || GetCol(Col.Index) != &Col) return;
  FSelection->SetArea(Col.Index, 0, Col.Index, std::max(0, GetRowCount() - 1));
}

void TGrid::SelectWholeRow(int RowIndex) {
  if (RowIndex < 0 || RowIndex >= GetRowCount() || GetColCount() == 0) return;
  FSelection->SetArea(0, RowIndex, GetColCount() - 1, RowIndex);
}

std::vector<TRow*> TGrid::GetSelectedRows() const {
  std::vector<TRow*> Rows;
  const TGridArea& B = FSelection->GetBounds();
  for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
    if (FSelection->ContainsRow(R)) Rows.push_back(FRows[static_cast<size_t>(R)].GetRow());
  return Rows;
}

void TGrid::ChangeSelectedRows(const WideString& Caption, bool Clears,
                               const std::function<void(TRow& Row)>& Action) {
  if (!FDocument) return;
  CloseEditors();
  const std::vector<TRow*> Rows = GetSelectedRows();
  if (Rows.empty()) return;
  auto Event = std::make_unique<TGridRowsEvent>(FDocument->GetSelectedNode(), Caption, Clears, Action);
  LockReload();
  try {
    TGridDocumentUpdate Update(FDocument);
    Event->Run(Rows);
    FDocument->GetUndoStack().Push(std::move(Event));
  } catch (...) {
    // A row refused the change half-way: undo still restores every row changed before.
    FDocument->GetUndoStack().Push(std::move(Event));
    UnlockReload();
    throw;
  }
  UnlockReload();
}

void TGrid::ExcludeSelectedRows(bool Natives) {
  if (!FDocument) return;
  TGridRow* Current = GetCurrentGridRow();
  const int Count = GetSelectedRowCount();
  WideString Caption = res::SRowExclusion;
  if (Current)
    Caption = Natives ? Current->GetRow()->GetExcludeNativeCaption(Count)
                      : Current->GetRow()->GetExcludeContextCaption(Count);
  auto Event = std::make_unique<TGridExcludeEvent>(*FDocument, Caption);
  ForEachSelectedRow([Natives](TGridRow& Row) {
    if (!Natives) Row.GetRow()->ExcludeContext();
    else if (Row.GetRow()->IsStringRow()) Row.GetRow()->ExcludeNative();
  });
  Event->RecordAfter(*FDocument);
  FDocument->GetUndoStack().Push(std::move(Event));
  ReloadRows();
  AskRescan();
}

void TGrid::ActivateKeyboardLanguage(const TLanguage* Language) {
  if (!Flags.Contains(gfAutoKeyboard) || !hasFocus()) return;
  FKeyboardLayout = Language ? static_cast<uint32_t>(Language->GetLanguageId()) : 0;
  ActivateKeyboardLayoutFor(FKeyboardLayout);
}

void TGrid::ImportTranslations() {
  if (!FDocument || !FDocument->GetCurrentLanguage()) return;
  std::filesystem::path Name;
  if (AskImportFileName) {
    Name = AskImportFileName();
  } else {
    // The project's folder first: files to import are most often kept beside it.
    const QString Chosen =
        QFileDialog::getOpenFileName(this, ToQString(res::SGridImportTitle),
                                     QString::fromStdString(ToSystemPath(FDocument->GetFileDir()).string()),
                                     ToQString(res::SGridImportFilter));
    if (!Chosen.isEmpty()) Name = std::filesystem::path(Chosen.toStdString());
  }
  if (!Name.empty()) ImportIntoSelectedLanguage(*FDocument, Name);
}

}  // namespace ql
