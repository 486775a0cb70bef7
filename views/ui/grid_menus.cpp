// The translation grid's context menus (cell and view) and column sizing with the mouse.
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

#include "core/core_strings.h"
#include "core/translation_enums.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "views/ui/grid.h"
#include "views/ui/grid_undo.h"
#include "views/views_strings.h"

namespace ql {

namespace {

QAction* AddItem(QMenu& Menu, const char16_t* Caption, const char* HelpKeyword, std::function<void()> Action,
                 bool Enabled = true) {
  QAction* Item = Menu.addAction(ToQString(WideStringView(Caption)));
  Item->setObjectName(QString::fromLatin1(HelpKeyword));
  Item->setEnabled(Enabled);
  if (Action) QObject::connect(Item, &QAction::triggered, Item, [Action = std::move(Action)] { Action(); });
  return Item;
}

}  // namespace

void TGrid::ForEachSelectedRow(const std::function<void(TGridRow&)>& Action) {
  const TGridArea& B = FSelection->GetBounds();
  TGridDocumentUpdate Update(FDocument);
  for (int R = std::max(0, B.Top); R <= std::min(B.Bottom, GetRowCount() - 1); ++R)
    if (FSelection->ContainsRow(R)) Action(*GetRow(R));
  InvalidateRows();
}

void TGrid::PasteNative() {
  ForEachSelectedRow([this](TGridRow& Row) {
    TField* Native = Row.GetNativeField();
    TField* Translation = Row.GetTranslationField();
    if (!Native || !Translation || Row.IsDisabled() || ReadOnly) return;
    if (&Native->ClassType() == &Translation->ClassType()) Translation->Assign(*Native);
    else Translation->SetDisplayText(Native->GetDisplayText());
    Translation->Edited();
  });
}

QMenu* TGrid::BuildCellMenu(int ColIndex, int RowIndex) {
  FPopupMenu = std::make_unique<QMenu>(this);
  QMenu& Menu = *FPopupMenu;
  if (ColIndex < 0 || ColIndex >= GetColCount() || RowIndex < 0 || RowIndex >= GetRowCount()) return &Menu;
  TGridCol& Col = *GetCol(ColIndex);
  TGridRow& Row = *GetRow(RowIndex);
  const int Kind = Col.GetKind();
  const bool Exchanged = FDocument && FDocument->GetExchanged();
  if (GetCellField(Col, Row) && !IsCellReadOnly(Col, Row) && FSelection->GetCellCount() == 1)
    if (GetCellEditFlags(Col, Row) & (eoDialog | eoEditCommand))
      AddItem(Menu, res::SGridEditMenu, "GridCellEdit", [this] { EditCellDialog(); });
  if (!Exchanged && (Kind == ckContext || Kind == ckNative || Kind == ckRowComment || Kind == ckRowStatus)) {
    Menu.addSeparator();
    AddItem(Menu, res::SGridRowCommentMenu, "RowCommentMenu", nullptr);
    QMenu* Status = Menu.addMenu(ToQString(WideStringView(res::SGridRowStatusMenu)));
    Status->menuAction()->setObjectName(QStringLiteral("RowStatusMenu"));
    for (int S = rsNew; S <= rsChanged; ++S) {
      const auto Value = static_cast<TRowStatus>(S);
      QAction* Item = AddItem(*Status, RowStatusTexts[S], "RowStatus", [this, Value] {
        ForEachSelectedRow([Value](TGridRow& R) { R.GetRow()->SetStatus(Value); });
      }, Value != rsUnused);
      Item->setCheckable(true);
      Item->setChecked(Row.GetRow()->GetStatus() == Value);
    }
    TRow* Current = Row.GetRow();
    if (Current->GetStatus() == rsNew)
      AddItem(Menu, res::SGridClearNewStatus, "GridCellClearNewStatus", [this, Current] {
        Current->SetStatus(rsInUse);
        RowChanged(Current);
      });
    if (Current->GetStatus() == rsChanged)
      AddItem(Menu, res::SGridClearChangedStatus, "GridCellClearChangedStatus", [this, Current] {
        Current->SetStatus(rsInUse);
        RowChanged(Current);
      });
  }
  if (Kind == ckTranslation || Kind == ckTranslationComment || Kind == ckTranslationStatus) {
    Menu.addSeparator();
    AddItem(Menu, res::SGridTranslationCommentMenu, "GridCellComment", nullptr);
    if (const TTranslation* Translation = Row.GetCurrentTranslation()) {
      QMenu* Status = Menu.addMenu(ToQString(WideStringView(res::SGridTranslationStatusMenu)));
      Status->menuAction()->setObjectName(QStringLiteral("GridCellStatus"));
      for (int S = tsNotReady; S <= tsReady; ++S) {
        const auto Value = static_cast<TTranslationStatus>(S);
        QAction* Item = AddItem(*Status, TranslationStatusTexts[S], "TranslationStatus", [this, Value] {
          ForEachSelectedRow([Value](TGridRow& R) {
            if (TTranslation* T = R.GetCurrentTranslation()) T->SetStatus(Value);
          });
        });
        Item->setCheckable(true);
        Item->setChecked(Translation->GetStatus() == Value);
      }
    }
  }
  Menu.addSeparator();
  const bool Writable = !IsCellReadOnly(Col, Row);
  AddItem(Menu, res::SGridCut, "GridCellCut", [this] { CutSelection(); }, Writable);
  AddItem(Menu, res::SGridCopy, "GridCellCopy", [this] { CopySelection(); });
  AddItem(Menu, res::SGridPaste, "GridCellPaste", [this] { PasteSelection(); }, Writable);
  if (Kind == ckTranslation && !Row.IsDisabled())
    AddItem(Menu, res::SGridPasteNative, "GridCellPasteNative", [this] { PasteNative(); });
  AddItem(Menu, res::SGridClear, "GridCellClear", [this] { ClearSelection(); }, Writable);
  Menu.addSeparator();
  TRow* Target = Row.GetRow();
  AddItem(Menu, res::SGridSelectNode, "GridCellSelect", [this, Target] {
    if (FDocument) FDocument->GotoRow(Target, true, ckTranslation, true);
  });
  return &Menu;
}

void TGrid::AddViewMenu(QMenu& Menu) {
  // The dialogs of Columns, Languages, Filter and Options are not part of this program.
  AddItem(Menu, res::SGridColumnsMenu, "GridColumns", nullptr, false);
  AddItem(Menu, res::SGridLanguagesMenu, "GridLanguages", nullptr, false);
  AddItem(Menu, res::SGridFilterMenu, "ViewFilterMenu", nullptr, false);
  AddItem(Menu, res::SGridDefaultFilterMenu, "ViewDefaultFilterMenu", [this] {
    FFilter->Assign(*QlCreate<TGridFilter>());
    ReloadRows();
    if (OnChange) OnChange(this);
  });
  AddItem(Menu, res::SGridRefreshMenu, "ViewRefreshMenu", [this] { Refresh(); });
  Menu.addSeparator();
  AddItem(Menu, res::SGridOptionsMenu, "GridOptions", nullptr, false);
}

QMenu* TGrid::BuildViewMenu() {
  FPopupMenu = std::make_unique<QMenu>(this);
  AddViewMenu(*FPopupMenu);
  return FPopupMenu.get();
}

QMenu* TGrid::BuildContextMenu(const QPoint& Client) {
  int Row = -1;
  const int Col = CellAt(Client, Row);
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
  for (size_t I = 0; I + 1 < FVisible.size(); ++I) {
    const int Right = ColScreenLeft(*FVisible[I]) + FVisible[I]->GetWidth();
    if (X > Right - SizingZone && X < Right + SizingZone) return static_cast<int>(I);
  }
  return -1;
}

int TGrid::ClampSizingX(int X) const {
  if (FSizingCol < 0) return X;
  const TGridCol& Col = *FVisible[static_cast<size_t>(FSizingCol)];
  const int Right = static_cast<int>(FVisible.size()) - FSizingCol - 1;
  return std::clamp(X, ColScreenLeft(Col) + 3 * SizingZone, std::max(ColScreenLeft(Col) + 3 * SizingZone,
                                                                      ClientWidth() - Right * 3 * SizingZone));
}

}  // namespace ql
