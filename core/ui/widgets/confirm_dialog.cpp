/*
 * Asks a yes-or-no question in a modal message box and blocks the caller until it is answered.
 */
#include "core/ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QMessageBox>

#include "core/ui/font_metrics.h"

namespace ql {

bool ConfirmDialog(QWidget* Parent, WideStringView Question) {
  QString Text = ToQString(Question);
  // Each CRLF pair becomes one LF; a lone LF stays as it is.
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox Box(QMessageBox::Question, QApplication::applicationDisplayName(), Text,
                  QMessageBox::Yes | QMessageBox::No, Parent);
  Box.setDefaultButton(QMessageBox::No);
  Box.setEscapeButton(QMessageBox::No);
  return Box.exec() == QMessageBox::Yes;
}

}  // namespace ql
