/*
 * Sets up the look and the painter of the sheets.
 */
#include "views/ui/sheet_control.h"

#include <QPainter>

#include "core/ui/font_metrics.h"

namespace ql {

TSheetControl::TSheetControl(QWidget* Parent) : TMyMenuControl(Parent) {
  SetColor(clWhite);
  SetEraseBackground(false);
  SetBorderKind(0);
  setFocusPolicy(Qt::NoFocus);
}

QRect TSheetControl::BeginSheetPaint(QPainter& Canvas) {
  const QRect Client = ClientRect();
  // Fill and clip use the client rectangle's own coordinates, so they come before the origin
  // moves; afterwards sheets draw from (0, 0).
  Canvas.fillRect(Client, ToQColor(GetColor()));
  Canvas.setClipRect(Client);
  Canvas.translate(Client.topLeft());
  return Client;
}

QFont TSheetControl::BoldFont() const {
  QFont Bold = font();
  Bold.setBold(true);
  return Bold;
}

}  // namespace ql
