#include "forms/ui/look_view.h"

#include "forms/rad_form.h"
#include "forms/ui/painting.h"

namespace ql {

TLookView::TLookView(std::unique_ptr<TLook> Look, int Width, int Height)
    : FImage(Width, Height, QImage::Format_RGB32), FLook(std::move(Look)) {
  FImage.fill(Qt::white);
  FPainter.begin(&FImage);
  FLook->Canvas = &FPainter;
  FPicture.SetOwnsChildren(false);
  FPicture.SetView(this);
}

TLookView::~TLookView() {
  FLook->Canvas = nullptr;
  if (FPainter.isActive()) FPainter.end();
}

TSize TLookView::MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) {
  if (Format & DT_WORDBREAK) return {Width, FLook->TextHeightIn(Width, Text, Format, CodePage)};
  TSize Size;
  FLook->GetTextExtent(Text, Format, CodePage, Size);
  return Size;
}

TSize TLookView::MeasureTextIn(WideStringView Text, int32_t Width, int32_t Height, uint32_t Format, uint32_t CodePage) {
  return FLook ? FLook->TextSizeIn(Width, Height, Text, Format, CodePage) : TSize{};
}

void TLookView::ResetCanvas(const TGraph* Graph) {
  if (Graph) ResetViewCanvas(*Graph);
}

void TLookView::ResetTextCanvas(const TGraph* Graph, const TTextLink& Link) {
  if (Graph) ResetViewCanvas(*Graph, &Link);
}

void TLookView::PaintForm(TRadForm& Form, TColor Background) {
  const TColor Rgb = ColorToRGB(Background);
  FImage.fill(QColor(GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb)));
  // In a picture as in the layout editor, where the form gives its font to its controls; taken
  // out of it afterwards (the form keeps the view: the view must outlive it, or the form's view
  // be reset first).
  Form.SetParent(&FPicture);
  Form.SetView(this);
  Form.UpdateLayout();
  PaintAll(FPicture);
  Form.SetParent(nullptr);
}

}  // namespace ql
