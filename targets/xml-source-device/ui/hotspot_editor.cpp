#include "targets/xml-source-device/ui/hotspot_editor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "core/view_hooks.h"
#include "document/document.h"
#include "document/links.h"
#include "document/rows.h"

namespace ql {

int CountLineBreaks(WideStringView Text) {
  int Count = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (C != u'\r' && C != u'\n') continue;
    ++Count;
    if (I + 1 < Text.size() && Text[I + 1] == (C == u'\r' ? u'\n' : u'\r')) ++I;
  }
  return Count;
}

THotspot* THotspots::Add(std::unique_ptr<THotspot> Hotspot) {
  FItems.push_back(std::move(Hotspot));
  return FItems.back().get();
}

THotspot* THotspots::FindAt(int X, int Y) const {
  for (const auto& Spot : FItems)
    if (Spot->Left <= X && X <= Spot->Left + Spot->Width && Spot->Top <= Y && Y <= Spot->Top + Spot->Height)
      return Spot.get();
  return nullptr;
}

THotspotEditor::THotspotEditor(QWidget* Parent) : TNodeEditor(Parent) {
  SetColor(clWhite);
  SetEraseBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  QFont Font = font();
  Font.setPointSize(10);
  setFont(Font);
  SetScrollBars(TScrollBarStyle::ssBoth);
  SetAutoHideScrollBars(false);
}

THotspotEditor::~THotspotEditor() = default;

int THotspotEditor::TextWidth(WideStringView Text) const {
  return QFontMetrics(font()).horizontalAdvance(ToQString(Text));
}

// The font's character height in pixels (as the font's absolute height) and four more.
int THotspotEditor::LineHeight() const {
  const QFont& Font = font();
  const int Height = Font.pixelSize() > 0 ? Font.pixelSize()
                                          : static_cast<int>(std::lround(Font.pointSizeF() * logicalDpiY() / 72.0));
  return Height + 4;
}

void THotspotEditor::SetCurrentItem(TParentItem* Item) {
  if (Item == FCurrentItem) return;
  FCurrentItem = Item;
  update();
}

void THotspotEditor::ScrollIntoView(int Y) {
  const int Margin = 3 * LineHeight(), Top = GetTopRow();
  if (Y - Margin < Top)
    SetTopRow(Y - Margin);
  else if (Y > Top + ClientHeight() - Margin)
    SetTopRow(Y - ClientHeight() + Margin);
}

int THotspotEditor::DrawRun(QPainter& Canvas, int X, int Y, WideStringView Text, const THotspotTextStyle& Style) const {
  QFont Font = font();
  Font.setBold(Style.Bold);
  const QFontMetrics Metrics(Font);
  const QString Run = ToQString(Text);
  const int Width = Metrics.horizontalAdvance(Run);
  Canvas.setFont(Font);
  Canvas.fillRect(QRect(X, Y, Width, LineHeight()), ToQColor(Style.Brush));
  Canvas.setPen(ToQColor(Style.FontColor));
  Canvas.drawText(X, Y + (LineHeight() - Metrics.height()) / 2 + Metrics.ascent(), Run);
  return Width;
}

void THotspotEditor::SetHandCursor(bool On) { setCursor(On ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void THotspotEditor::SetMaxWidth(int Value) {
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  UpdateScrollBars();
}

void THotspotEditor::SetContentHeight(int Value) {
  if (Value == FContentHeight) return;
  FContentHeight = Value;
  UpdateScrollBars();
}

void THotspotEditor::ReadCurrentRow() {
  TDocument* Document = GetNode() ? GetNode()->GetDocument() : nullptr;
  IDocumentView* View = Document ? Document->GetView() : nullptr;
  IGrid* Grid = View ? View->GetGrid() : nullptr;
  FCurrentRow = Grid ? Grid->GetCurrentRow() : nullptr;
}

void THotspotEditor::SelectRow(TLink* Link) {
  if (!Link || !Link->GetRow() || !GetTrackSelection()) return;
  TDocument* Document = GetNode() ? GetNode()->GetDocument() : nullptr;
  if (Document) Document->GotoRow(Link->GetRow(), false, 7, true);
}

void THotspotEditor::ItemRowChanged(TParentItem& Item, TRow* Row) {
  FCurrentRow = Row;
  TParentItem* Shown = ItemOfRow(Item, Row);
  if (Shown) ScrollIntoView(Shown->Top);
  SetCurrentItem(Shown);
  update();
}

void THotspotEditor::ItemFreed(TParentItem& Item) {
  if (&Item == FCurrentItem) FCurrentItem = nullptr;
  FHotspots.Clear();
}

void THotspotEditor::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  Canvas.fillRect(rect(), ToQColor(GetColor()));
  FHotspots.Clear();
  Canvas.save();
  Canvas.setClipRect(ClientRect());
  Canvas.setFont(font());
  PaintContent(Canvas);
  Canvas.restore();
}

void THotspotEditor::mousePressEvent(QMouseEvent* Event) {
  TNodeEditor::mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  const QPoint P = Event->position().toPoint();
  if (THotspot* Spot = FHotspots.FindAt(P.x(), P.y())) HotspotClicked(*Spot);
  update();
}

void THotspotEditor::mouseMoveEvent(QMouseEvent* Event) {
  TNodeEditor::mouseMoveEvent(Event);
  const QPoint P = Event->position().toPoint();
  SetHandCursor(FHotspots.FindAt(P.x(), P.y()) != nullptr);
}

}  // namespace ql
