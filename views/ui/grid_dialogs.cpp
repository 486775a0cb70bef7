/*
 * Builds the two column-choosing dialogs from the grid's present state and writes the user's
 * choice back to the grid. Each list has one row per language or registered column, in the same
 * order, and Apply matches them by index alone, so neither set may change while a dialog is open.
 * Nothing in the grid changes until Apply, which the two functions at the end call only after the
 * dialog is accepted.
 */
#include "views/ui/grid_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/ui/grid.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// The dialog is the parent of the button box and so deletes it.
QDialogButtonBox* AddButtons(QDialog& Dialog, QVBoxLayout& Layout) {
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
  Layout.addWidget(Buttons);
  return Buttons;
}

// Passing the list to the item's constructor appends the item and makes the list its owner.
// Without Qt::ItemIsEnabled the user can see the check mark but not change it.
QListWidgetItem* AddCheckItem(QListWidget& List, const WideString& Caption, bool Checked, bool Enabled = true) {
  auto* Item = new QListWidgetItem(ToQString(Caption), &List);
  Item->setFlags(Enabled ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable);
  Item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  return Item;
}

// Null when the language has no column or one of another type, so callers test the result.
TTranslationCol* ColumnOf(const TLanguage& Language) { return dynamic_cast<TTranslationCol*>(Language.GetColumn()); }

}  // namespace

// ---- languages

TGridLanguagesDialog::TGridLanguagesDialog(TGrid& Grid)
    : QDialog(&Grid), FGrid(Grid), FLanguages(new QListWidget(this)), FCurrent(new QComboBox(this)) {
  setWindowTitle(ToQString(res::SGridLanguagesTitle));
  setProperty(HelpKeywordProperty, QByteArray("GridLanguages"));
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel(ToQString(res::SGridLanguagesShown), this));
  Layout->addWidget(FLanguages);
  Layout->addWidget(new QLabel(ToQString(res::SGridLanguagesCurrent), this));
  Layout->addWidget(FCurrent);
  AddButtons(*this, *Layout);
  const TDocument* Document = Grid.GetDocument();
  if (!Document) return;
  for (int I = 0; I < Document->GetLanguageCount(); ++I) {
    const TLanguage& Language = *Document->GetLanguage(I);
    const TTranslationCol* Col = ColumnOf(Language);
    // A language without a column still gets a row, unchecked, so that row numbers stay equal to
    // language indexes.
    AddCheckItem(*FLanguages, Language.LocalizedName, Col && Col->GetVisible());
    FCurrent->addItem(ToQString(Language.LocalizedName));
  }
  FCurrent->setCurrentIndex(Document->GetSelectedLanguageIndex());
}

void TGridLanguagesDialog::Apply() {
  TDocument* Document = FGrid.GetDocument();
  if (!Document || Document->GetLanguageCount() == 0) return;
  // Must come before any column changes: EndEdit drops the typed text once the current column is
  // no longer the one being edited.
  FGrid.FinishEdit(false);
  const int Current = FCurrent->currentIndex();
  // The chosen language counts as shown even if its box is unchecked, so it is never among the
  // columns hidden below.
  auto Shown = [&](int I) {
    return I == Current || (I < FLanguages->count() && FLanguages->item(I)->checkState() == Qt::Checked);
  };
  // Shown first, so that switching the language keeps the others; hidden last, so that hiding
  // never passes the edited language to another column.
  for (int I = 0; I < Document->GetLanguageCount(); ++I)
    if (TTranslationCol* Col = ColumnOf(*Document->GetLanguage(I)); Col && Shown(I)) Col->SetVisible(true);
  // The combo box reports -1 when nothing is chosen, and the current language then stays as it is.
  if (Current >= 0 && Current < Document->GetLanguageCount()) Document->SelectLanguage(Current);
  // Columns already hidden are skipped, since HideColumn would push an undo event for them too.
  for (int I = 0; I < Document->GetLanguageCount(); ++I)
    if (TTranslationCol* Col = ColumnOf(*Document->GetLanguage(I)); Col && !Shown(I) && Col->GetVisible())
      FGrid.HideColumn(*Col);
  FGrid.SelectColumnKind(ckTranslation);
}

// ---- columns

TGridColumnsDialog::TGridColumnsDialog(TGrid& Grid) : QDialog(&Grid), FGrid(Grid), FColumns(new QListWidget(this)) {
  setWindowTitle(ToQString(res::SGridColumnsTitle));
  setProperty(HelpKeywordProperty, QByteArray("GridColumns"));
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel(ToQString(res::SGridColumnsShown), this));
  Layout->addWidget(FColumns);
  AddButtons(*this, *Layout);
  for (int I = 0; I < Grid.GetRegisteredColCount(); ++I) {
    const TGridCol& Col = *Grid.GetRegisteredCol(I);
    // A fixed column's row is disabled, so its box cannot be cleared.
    AddCheckItem(*FColumns, Col.GetCaption(), Col.GetVisible(), !Col.IsFixed());
  }
}

void TGridColumnsDialog::Apply() {
  // Ends a running edit while its column is still the current one; false leaves the focus where it
  // is.
  FGrid.FinishEdit(false);
  for (int I = 0; I < FGrid.GetRegisteredColCount() && I < FColumns->count(); ++I) {
    TGridCol& Col = *FGrid.GetRegisteredCol(I);
    const bool Checked = Col.IsFixed() || FColumns->item(I)->checkState() == Qt::Checked;
    // Only columns whose state differs are touched. Hiding goes through HideColumn for its undo
    // event, while showing sets the column directly.
    if (Checked && !Col.GetVisible()) Col.SetVisible(true);
    else if (!Checked && Col.GetVisible()) FGrid.HideColumn(Col);
  }
}

// The dialog lives on the stack past exec, so Apply can still read its closed widgets.
void ChooseGridLanguages(TGrid& Grid) {
  TGridLanguagesDialog Dialog(Grid);
  if (Dialog.exec() == QDialog::Accepted) Dialog.Apply();
}

void ChooseGridColumns(TGrid& Grid) {
  TGridColumnsDialog Dialog(Grid);
  if (Dialog.exec() == QDialog::Accepted) Dialog.Apply();
}

}  // namespace ql
