// The base of the information page's painted sheets: white, drawn over every pixel, no border,
// and the painting set-up they share.
#pragma once

#include <QFont>

#include "core/ui/widgets/menu_controls.h"

class QPainter;

namespace ql {

class TSheetControl : public TMyMenuControl {
 public:
  explicit TSheetControl(QWidget* Parent = nullptr);

 protected:
  // Fills the client area white, clips to it and moves the origin to its corner; the client area.
  QRect BeginSheetPaint(QPainter& Canvas);
  // The control's font in bold.
  QFont BoldFont() const;
};

}  // namespace ql
