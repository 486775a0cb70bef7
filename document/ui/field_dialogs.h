// The colour and font dialogs of the fields' Edit on Qt: Qt's colour dialog, and Qt's font dialog
// with a colour list beside it (a font value has a colour). Registered at the user interface's
// start-up.
#pragma once

#include <QDialog>

#include "core/colors.h"

class QComboBox;
class QLineEdit;
class QFontDialog;

namespace ql {

class TValueFont;

// Qt's font dialog (name, size, style) and a list of colours, OK and Cancel.
class TFontColorDialog : public QDialog {
 public:
  TFontColorDialog(const TValueFont& Font, QWidget* Parent = nullptr);
  // Into Font, what the user changed of name, size, styles and colour; the rest stays as Font
  // has it.
  void GetFont(TValueFont& Font) const;
  QFontDialog& FontDialog() const { return *FFonts; }
  QComboBox& ColorList() const { return *FColors; }

 private:
  void ShowSample(const QFont& Font);

  QFontDialog* FFonts;   // child
  QComboBox* FColors;    // child
  QLineEdit* FSample = nullptr;  // in the font part's sample box, in place of Qt's
  // What the dialog showed when it opened: Qt shows an installed family in place of one that is
  // not installed, and a family chosen brings its own styles.
  QFont FShown;
  int FShownColor = -1;
  // Bold or italic chosen in the style list (its family kept), not picked by Qt with a family.
  bool FStyleChosen = false;
};

// Installs the dialogs for the fields (parented by the application's active window).
void RegisterFieldDialogs();
void UnregisterFieldDialogs();

}  // namespace ql
