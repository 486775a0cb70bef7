/*
 * Builds the find or replace dialog from a set of search parameters and copies the user's settings
 * back into them. The constructor creates every widget, and the ones made only for replacing stay
 * null in the find dialog, which is what the later code tests. The parameters are only read at
 * construction, so nothing the user changes reaches them until the caller runs Store, be it after
 * the dialog is accepted or from within OnReplace.
 */
#include "views/ui/grid_search_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "views/grid_search_params.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// A group of two exclusive choices, the first checked when First is true.
QGroupBox* ChoiceGroup(QWidget& Parent, const char16_t* Title, const char16_t* A, const char16_t* B, bool First,
                       QRadioButton*& ButtonA, QRadioButton*& ButtonB) {
  // Radio buttons exclude each other among siblings of one parent, so each pair needs its own
  // group box; with the dialog as parent, all six would form one choice.
  auto* Group = new QGroupBox(ToQString(Title), &Parent);
  auto* Layout = new QVBoxLayout(Group);
  ButtonA = new QRadioButton(ToQString(A), Group);
  ButtonB = new QRadioButton(ToQString(B), Group);
  Layout->addWidget(ButtonA);
  Layout->addWidget(ButtonB);
  (First ? ButtonA : ButtonB)->setChecked(true);
  return Group;
}

}  // namespace

TGridSearchDialog::TGridSearchDialog(QWidget* Parent, const TGridSearchParams& Params, bool Replace)
    : QDialog(Parent), FFindText(new QLineEdit(this)) {
  setWindowTitle(ToQString(Replace ? res::SGridReplaceTitle : res::SGridFindTitle));
  // F1 in it: the page of its command (the same from the menu bar and the grid's menu).
  setProperty(HelpKeywordProperty, QByteArray(Replace ? "EditReplaceMenu" : "EditFindMenu"));
  auto* Layout = new QVBoxLayout(this);
  auto* Texts = new QFormLayout;
  FFindText->setText(ToQString(Params.FindText));
  // With the old text selected, typing replaces it at once.
  FFindText->selectAll();
  auto* FindLabel = new QLabel(ToQString(res::SGridFindText), this);
  // The buddy link lets a mnemonic in the label's text move the focus to the edit.
  FindLabel->setBuddy(FFindText);
  Texts->addRow(FindLabel, FFindText);
  if (Replace) {
    FReplaceText = new QLineEdit(ToQString(Params.ReplaceText), this);
    auto* ReplaceLabel = new QLabel(ToQString(res::SGridReplaceText), this);
    ReplaceLabel->setBuddy(FReplaceText);
    Texts->addRow(ReplaceLabel, FReplaceText);
  }
  Layout->addLayout(Texts);

  auto* Grid = new QHBoxLayout;
  auto* Options = new QGroupBox(ToQString(res::SGridSearchOptions), this);
  auto* OptionsLayout = new QVBoxLayout(Options);
  FCaseSensitive = new QCheckBox(ToQString(res::SGridCaseSensitive), Options);
  FCaseSensitive->setChecked(Params.Options.Contains(soCaseSensitive));
  FWholeString = new QCheckBox(ToQString(res::SGridWholeString), Options);
  FWholeString->setChecked(Params.Options.Contains(soWholeStringOnly));
  OptionsLayout->addWidget(FCaseSensitive);
  OptionsLayout->addWidget(FWholeString);
  if (Replace) {
    FPromptOnReplace = new QCheckBox(ToQString(res::SGridPromptOnReplace), Options);
    FPromptOnReplace->setChecked(Params.Options.Contains(soPromptOnReplace));
    OptionsLayout->addWidget(FPromptOnReplace);
  }
  Grid->addWidget(Options);
  // ChoiceGroup also fills the two button members passed by reference; they hold no valid pointer
  // before the call.
  Grid->addWidget(ChoiceGroup(*this, res::SGridDirection, res::SGridDirectionDown, res::SGridDirectionUp,
                              Params.Direction == sdDown, FDown, FUp));
  Layout->addLayout(Grid);
  auto* Places = new QHBoxLayout;
  Places->addWidget(ChoiceGroup(*this, res::SGridScope, res::SGridScopeColumn, res::SGridScopeAll,
                                Params.Scope == ssSelectedColumn, FSelectedColumn, FAllColumns));
  Places->addWidget(ChoiceGroup(*this, res::SGridOrigin, res::SGridOriginCursor, res::SGridOriginEntire,
                                Params.Origin == soFromCursor, FFromCursor, FEntireScope));
  Layout->addLayout(Places);

  auto* Buttons = new QDialogButtonBox(this);
  // Replace's buttons run without closing the dialog when OnReplace is set; Find's accepts it.
  const auto Role = Replace ? QDialogButtonBox::ActionRole : QDialogButtonBox::AcceptRole;
  FOk = Buttons->addButton(ToQString(Replace ? res::SGridReplaceButton : res::SGridFindButton), Role);
  FOk->setDefault(true);
  if (Replace) {
    FReplaceAll = Buttons->addButton(ToQString(res::SGridReplaceAllButton), Role);
    // FAll is set before OnReplace runs, so a Store called from the handler already sees which
    // button was pressed. OnReplace is looked up at each press and can therefore be set after
    // construction.
    const auto Press = [this](bool All) {
      FAll = All;
      if (OnReplace) OnReplace(All);
      else accept();
    };
    // An ActionRole button does not make the box emit accepted, hence these connections of its
    // own. Press is captured by copy because the local lambda ends with the constructor.
    connect(FOk, &QPushButton::clicked, this, [Press] { Press(false); });
    connect(FReplaceAll, &QPushButton::clicked, this, [Press] { Press(true); });
  }
  Buttons->addButton(QDialogButtonBox::Cancel);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Nothing to look for, nothing to run.
  auto Enable = [this] {
    const bool Any = !FFindText->text().isEmpty();
    FOk->setEnabled(Any);
    if (FReplaceAll) FReplaceAll->setEnabled(Any);
  };
  connect(FFindText, &QLineEdit::textChanged, this, Enable);
  // The text was filled in before the signal was connected, so the first state of the buttons has
  // to be set by hand.
  Enable();
  Layout->addWidget(Buttons);
  FFindText->setFocus();
}

// Settings without a widget keep their value: a find dialog that starts with soReplaceAll and
// soCaseSensitive, the latter then unchecked, leaves soReplaceAll set and ReplaceText as it was.
void TGridSearchDialog::Store(TGridSearchParams& Params) const {
  Params.FindText = FromQString(FFindText->text());
  if (FReplaceText) Params.ReplaceText = FromQString(FReplaceText->text());
  Params.Options.Set(soCaseSensitive, FCaseSensitive->isChecked());
  Params.Options.Set(soWholeStringOnly, FWholeString->isChecked());
  if (FPromptOnReplace) Params.Options.Set(soPromptOnReplace, FPromptOnReplace->isChecked());
  if (FReplaceAll) Params.Options.Set(soReplaceAll, FAll);
  // One button of each pair is checked from the start, so testing a single one decides.
  Params.Direction = FUp->isChecked() ? sdUp : sdDown;
  Params.Scope = FAllColumns->isChecked() ? ssAllColumns : ssSelectedColumn;
  Params.Origin = FEntireScope->isChecked() ? soEntireScope : soFromCursor;
}

}  // namespace ql
