// The translation grid's keyboard layouts and input methods: the layout of the current language
// while the grid has the focus, the start-up layout when it leaves, the cell editor's language,
// and an input method's composition starting an edit.
#include <QCoreApplication>
#include <QInputMethodEvent>

#include "core/locale_tables.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/grid_columns.h"
#include "views/ui/cell_edit.h"
#include "views/ui/grid.h"

namespace ql {

void TGrid::KeyboardFocusIn() {
  if (!Flags.Contains(gfAutoKeyboard) || !FDocument) return;
  const TLanguage* Language = FDocument->GetCurrentLanguage();
  const uint32_t Id = Language ? static_cast<uint32_t>(Language->GetLanguageId()) : 0;
  if (Id == FKeyboardLayout) return;
  FKeyboardLayout = Id;
  ActivateKeyboardLayoutFor(Id);
  if (Flags.Contains(gfAutoIme) && FCellEdit) FCellEdit->Ime().Open();
}

void TGrid::KeyboardFocusOut(bool EditorSwitched) {
  if (!Flags.Contains(gfAutoKeyboard) || FEditing || (FKeyboardLayout == 0 && !EditorSwitched)) return;
  FKeyboardLayout = 0;
  ActivateKeyboardLayoutFor(0);
}

void TGrid::EditorFocusLost(bool Refocus) {
  if (FEditing) FinishEdit(Refocus);
  // The editor may have switched the layout for its cell's language, whatever the grid last did.
  if (!hasFocus() && !FCellEdit->hasFocus()) KeyboardFocusOut(true);
}

void TGrid::PrepareEditorInput() {
  TCellEdit& Edit = *FCellEdit;
  Edit.SetAutoKeyboard(Flags.Contains(gfAutoKeyboard));
  Edit.SetAutoIme(Flags.Contains(gfAutoIme));
}

void TGrid::inputMethodEvent(QInputMethodEvent* Event) {
  // The start of a composition opens the editor, which takes this and every later event.
  if (!FEditing && (!Event->preeditString().isEmpty() || !Event->commitString().isEmpty())) {
    BeginEdit(true);
    if (FEditing) {
      QCoreApplication::sendEvent(FCellEdit, Event);
      return;
    }
  }
  TMyScrollControl::inputMethodEvent(Event);
}

QVariant TGrid::inputMethodQuery(Qt::InputMethodQuery Query) const {
  switch (Query) {
    case Qt::ImEnabled: return FDocument != nullptr;
    case Qt::ImCursorRectangle: return QRect(0, 0, 1, fontMetrics().height());
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    default: return TMyScrollControl::inputMethodQuery(Query);
  }
}

}  // namespace ql
