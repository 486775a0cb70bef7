// Painting of the common controls (up-down, animation, date and time picker, month calendar,
// page scroller), the system components (paint box, media player, OLE container), track bars and
// progress bars. Cool bars paint as edge bars, the Windows 3.1 lists and combos as list and
// combo boxes, the outline as a tree view.
#include <QDate>
#include <QLocale>

#include <vector>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "forms/common_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

// Up-down controls: the arrows side by side.
constexpr uint32_t UDS_HORZ = 0x40;

void PaintUpDown(TRadUpDown& UpDown, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(UpDown);
  if (UpDown.GetWindowStyle() & UDS_HORZ) {
    // Side by side, left and right arrows.
    Call.Look.FillRectangle(B.X, B.Y, B.W, B.H, B.Colour);
    Call.Look.DrawScrollButton(B.X, B.Y, B.W / 2, B.H, 0, 2);
    Call.Look.DrawScrollButton(B.X + B.W / 2, B.Y, B.W / 2, B.H, 0, 3);
    return;
  }
  Call.Look.DrawUpDown(B.X, B.Y, B.W, B.H, B.Colour);
}

// A black dashed rectangle over the client area; filled with the control's colour or not.
void DashedClient(TRadControl& Control, TLook& Look, bool Filled) {
  Look.GetPen().Color = clBlack;
  Look.GetPen().Style = psDash;
  Look.GetBrush().Color = Control.GetColor();
  Look.GetBrush().Style = Filled ? bsSolid : bsClear;
  Look.Rectangle(Control.GetViewClientRect());
}

void PaintDateTimePicker(TRadDateTimePicker& Picker, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const int32_t Left = Picker.GetViewClientLeft(), Top = Picker.GetViewClientTop();
  const int32_t CH = Picker.GetClientHeight();
  int32_t X = Left + 4;
  if (Picker.GetShowCheckbox()) {
    const int32_t S = CH - 8;
    Look.DrawCheckBox(Left + 4, Top + (CH - S) / 2, S, S, Picker.GetEffectiveBorderWidth(), Picker.GetColor(),
                      Picker.GetEdgeFlags(), 1, S, false, false);
    X = Left + CH;
  }
  Look.GetBrush().Style = bsClear;
  const QString Date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  const WideString Text(reinterpret_cast<const char16_t*>(Date.utf16()), static_cast<size_t>(Date.size()));
  Look.TextOut(X, Top + (Picker.GetViewClientHeight() - Look.GetTextHeight(Text, 0, 0)) / 2, Text, 0);
}

void PaintMonthCalendar(TRadMonthCalendar& Calendar, const TPaintCall& Call) {
  Call.Inherited();
  Call.Look.FillRect(Calendar.GetViewClientRect(), Calendar.GetColor());
  Call.Look.FillRectangle(Calendar.GetViewClientLeft(), Calendar.GetViewClientTop(), Calendar.GetViewClientWidth(), 20,
                          clNavy);
}

void PaintMediaPlayer(TRadMediaPlayer& Player, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TRect Client = Player.GetViewClientRect();
  Look.FillRect(Client, Player.GetColor());
  static const char* const Names[] = {"MPPLAY", "MPPAUSE", "MPSTOP", "MPNEXT", "MPPREV",
                                      "MPSTEP", "MPBACK",  "MPRECORD", "MPEJECT"};
  static const char* const States[] = {"EN", "DI", "CL"};
  const std::vector<int> Visible = SetMembers(Player.GetVisibleButtons(), btPlay, btEject);
  if (Visible.empty()) {
    BlackOutline(Look, Client);
    return;
  }
  const int32_t BW = Player.GetWidth() / static_cast<int32_t>(Visible.size()), BH = Player.GetHeight();
  for (size_t N = 0; N < Visible.size(); ++N) {
    const int32_t Left = Client.Left + static_cast<int32_t>(N) * BW;
    Look.DrawButtonFace(Left, Client.Top, BW, BH, 0);
    const AnsiString Name = States[Player.PictureState < 3 ? Player.PictureState : 0] + AnsiString("_") +
                            Names[Visible[N]];
    // Only play and eject have pictures of every state: the other buttons show their enabled one.
    const TQlPicture* Picture = LoadNamedBitmap(Name);
    if (!Picture) Picture = LoadNamedBitmap(AnsiString("EN_") + Names[Visible[N]]);
    if (Picture && Picture->GetGraphic()) {
      const TGraphic& Graphic = *Picture->GetGraphic();
      Look.Draw(Left + (BW - Graphic.GetWidth()) / 2, Client.Top + (BH - Graphic.GetHeight()) / 2, Graphic);
    }
  }
}

void PaintTrackBar(TRadTrackBar& Track, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Track);
  // A track bar without ticks asks for no tick row (a value beyond the sides' 0 to 2).
  Call.Look.DrawTrackBar(B.X, B.Y, B.W, B.H, B.Colour, Track.GetEnableSelection(), Track.GetOrientation(),
                         Track.GetTickStyle() == tsNone ? 3 : Track.GetTickMarks());
}

void PaintProgressBar(TRadProgressBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bar);
  Call.Look.DrawProgressBar(B.X, B.Y, B.W, B.H, B.Colour, Bar.GetMin(), Bar.GetMax(), Bar.GetPosition(),
                            Bar.GetSmooth());
}

}  // namespace

void RegisterCommonControlPainting() {
  RegisterPaintStep<TRadUpDown>(gsPaint, PaintUpDown);
  RegisterPaintStep<TRadAnimate>(gsPaint, [](TRadAnimate& Animate, const TPaintCall& Call) {
    Call.Inherited();
    DashedClient(Animate, Call.Look, true);
  });
  RegisterPaintStep<TRadDateTimePicker>(gsPaint, PaintDateTimePicker);
  RegisterPaintStep<TRadMonthCalendar>(gsPaint, PaintMonthCalendar);
  RegisterPaintStep<TRadPageScroller>(gsPaint, [](TRadPageScroller& Scroller, const TPaintCall& Call) {
    Call.Inherited();
    Call.Look.FillRect(Scroller.GetViewClientRect(), Scroller.GetColor());
  });
  RegisterPaintStep<TRadPaintBox>(gsPaint, [](TRadPaintBox& Box, const TPaintCall& Call) {
    Call.Inherited();
    DashedClient(Box, Call.Look, false);
  });
  RegisterPaintStep<TRadMediaPlayer>(gsPaint, PaintMediaPlayer);
  RegisterPaintStep<TRadOleContainer>(gsPaint,
                                      [](TRadOleContainer& Ole, const TPaintCall& Call) { PaintPlainBox(Ole, Call); });
  RegisterPaintStep<TRadTrackBar>(gsPaint, PaintTrackBar);
  RegisterPaintStep<TRadProgressBar>(gsPaint, PaintProgressBar);
}

}  // namespace ql
