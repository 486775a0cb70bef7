// Painting of the picture kinds of dialog static controls: frames, rectangles, icons, bitmaps
// and metafiles.
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/pictures.h"
#include "forms/dialog_pictures.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

// A system icon of our own drawing, TRadIconPicture::SystemIconSize pixels square: the
// application's window, the error's red disc with a cross, the question's blue disc, the
// warning's yellow triangle, the information's blue disc, the four-coloured logo, the shield.
QImage SystemIconImage(int32_t Ordinal) {
  const int S = TRadIconPicture::SystemIconSize;
  QImage Image(S, S, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before anything is blended over it.
  Image.fill(Qt::transparent);
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing, true);
  // Centres Text in the area from Top down to the lower edge, so a Top of 4 moves the sign 2
  // pixels down. The letters follow the icon's size: 32 pixels would give a 20-pixel font.
  const auto Sign = [&](const QString& Text, const QColor& Colour, int Top) {
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(S * 5 / 8);
    Font.setBold(true);
    P.setFont(Font);
    P.setPen(Colour);
    P.drawText(QRect(0, Top, S, S - Top), Qt::AlignHCenter | Qt::AlignVCenter, Text);
  };
  switch (Ordinal) {
    case 32513:  // IDI_ERROR
      P.setPen(QPen(QColor(150, 0, 0), 1));
      P.setBrush(QColor(220, 30, 30));
      // The half-pixel inset puts the one-pixel outline on whole pixels: it covers 1 to 2 on the
      // left and ends at S - 1 on the right.
      P.drawEllipse(QRectF(1.5, 1.5, S - 3, S - 3));
      P.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
      P.drawLine(QPointF(10, 10), QPointF(S - 10, S - 10));
      P.drawLine(QPointF(S - 10, 10), QPointF(10, S - 10));
      break;
    case 32514:  // IDI_QUESTION
    case 32516:  // IDI_INFORMATION
      P.setPen(QPen(QColor(20, 60, 140), 1));
      P.setBrush(QColor(50, 110, 200));
      P.drawEllipse(QRectF(1.5, 1.5, S - 3, S - 3));
      Sign(Ordinal == 32514 ? QStringLiteral("?") : QStringLiteral("i"), Qt::white, 0);
      break;
    case 32515: {  // IDI_WARNING
      const QPointF Corners[] = {{S / 2.0, 2}, {S - 1.5, S - 3.0}, {1.5, S - 3.0}};
      P.setPen(QPen(QColor(140, 100, 0), 1));
      P.setBrush(QColor(250, 200, 20));
      P.drawPolygon(Corners, 3);
      Sign(QStringLiteral("!"), Qt::black, 4);
      break;
    }
    case 32517:  // IDI_WINLOGO
      // These squares sit at fixed coordinates and do not scale with S: 11 pixels each with a gap
      // of 2, from 4 up to 28.
      P.fillRect(QRect(4, 4, 11, 11), QColor(230, 60, 30));
      P.fillRect(QRect(17, 4, 11, 11), QColor(120, 190, 30));
      P.fillRect(QRect(4, 17, 11, 11), QColor(20, 140, 230));
      P.fillRect(QRect(17, 17, 11, 11), QColor(250, 190, 10));
      break;
    case 32518: {  // IDI_SHIELD
      QPainterPath Shield;
      Shield.moveTo(S / 2.0, 2);
      Shield.lineTo(S - 4, 7);
      // The two curves mirror each other about S / 2 and meet in the bottom point; a change to one
      // needs the matching change in the other.
      Shield.cubicTo(S - 4, 20, S / 2.0 + 6, 27, S / 2.0, S - 2);
      Shield.cubicTo(S / 2.0 - 6, 27, 4, 20, 4, 7);
      Shield.closeSubpath();
      P.setPen(QPen(QColor(20, 60, 140), 1));
      P.setBrush(QColor(50, 110, 200));
      P.drawPath(Shield);
      break;
    }
    default:  // IDI_APPLICATION
      P.setPen(QPen(Qt::black, 1));
      P.setBrush(Qt::white);
      P.drawRect(QRectF(3.5, 5.5, S - 7, S - 11));
      // Lies just inside the outline, whose stroke ends at 4 and 6, so the title bar does not
      // cover it.
      P.fillRect(QRectF(4, 6, S - 8, 5), QColor(10, 36, 106));
      break;
  }
  return Image;
}

// The client area as drawn, at least 2 x 2 pixels.
struct TPictureArea {
  explicit TPictureArea(const TRadControl& Control)
      : Left(Control.GetViewClientLeft()),
        Top(Control.GetViewClientTop()),
        W(std::max(Control.GetViewClientRight() - Left, 2)),
        H(std::max(Control.GetViewClientBottom() - Top, 2)) {}
  // The order matters: members are initialised as declared, and W and H are computed from Left and
  // Top.
  int32_t Left, Top, W, H;
};

void PaintFramePicture(TRadFramePicture& Picture, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TPictureArea A(Picture);
  const int32_t Border = Picture.GetEffectiveBorderWidth(), Edges = Picture.GetEdgeFlags();
  // An etched frame is complete with the bevel; the other kinds get a box and then an outline in
  // the control's colour.
  if (Picture.GetKind() == skEtched) {
    Look.DrawBevel(A.Left, A.Top, A.W, A.H, Border, Picture.GetColor(), Edges, 15, bvRaised, bkTile, bvLowered);
    return;
  }
  Look.DrawBox(A.Left, A.Top, A.W, A.H, Border, Picture.GetColor(), Edges, 0);
  Look.GetPen().Color = Picture.GetColor();
  Look.GetPen().Style = psSolid;
  // Without a clear brush the rectangle could fill over the box just drawn.
  Look.GetBrush().Style = bsClear;
  Look.Rectangle(Picture.GetViewClientRect());
}

void PaintRectanglePicture(TRadRectanglePicture& Picture, const TPaintCall& Call) {
  Call.Inherited();
  const TPictureArea A(Picture);
  Call.Look.DrawBox(A.Left, A.Top, A.W, A.H, Picture.GetEffectiveBorderWidth(), Picture.GetColor(),
                    Picture.GetEdgeFlags(), 0);
}

// Takes the first source there is: the picture's own graphic, then a system icon by its ordinal,
// then a black outline as a placeholder. The outline also appears when an icon has an ordinal but
// the look has no canvas.
void PaintImagePicture(TRadImagePicture& Picture, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  if (const TGraphic* Graphic = Picture.GetGraphic()) {
    const TRect R = Picture.GetGraphicRect();
    if (R.Right - R.Left == Graphic->GetWidth() && R.Bottom - R.Top == Graphic->GetHeight())
      Look.Draw(R.Left, R.Top, *Graphic);
    else
      Look.StretchDraw(R, *Graphic);
    return;
  }
  auto* Icon = dynamic_cast<TRadIconPicture*>(&Picture);
  if (const int32_t System = Icon ? Icon->GetSystemIcon() : 0; System && Look.Canvas) {
    const TRect R = Icon->GetGraphicRect();
    // The icon is rendered anew on each paint and scaled to the graphic rectangle.
    Look.Canvas->drawImage(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top), SystemIconImage(System));
    return;
  }
  BlackOutline(Look, Picture.GetViewClientRect());
}

}  // namespace

void RegisterDialogPicturePainting() {
  RegisterPaintStep<TRadFramePicture>(gsPaint, PaintFramePicture);
  RegisterPaintStep<TRadRectanglePicture>(gsPaint, PaintRectanglePicture);
  RegisterPaintStep<TRadImagePicture>(gsPaint, PaintImagePicture);
}

}  // namespace ql
