#include "targets/windows/win_form.h"

#include <cmath>

#include "core/enum_names.h"
#include "core/fonts.h"
#include "core/xml_tag.h"
#include "document/typed_links.h"
#include "forms/vcl_types.h"

namespace ql {

namespace {
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_EX_CONTEXTHELP = 0x00000400;
}  // namespace

void TWinForm::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadForm::WriteAttributes(Attributes);
  // Stored as signed 32-bit integers, as the project format keeps them.
  Attributes.WriteInteger(u"style", static_cast<int32_t>(Style), true, 0);
  Attributes.WriteInteger(u"exstyle", static_cast<int32_t>(ExStyle), true, 0);
}

void TWinForm::ReadFromTag(const TQlXmlTag& Tag) {
  TRadForm::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Style = static_cast<uint32_t>(A.ReadInteger(u"style", 0));
  ExStyle = static_cast<uint32_t>(A.ReadInteger(u"exstyle", 0));
}

void TWinForm::BeginScan() {
  TRadForm::BeginScan();
  FCounter.Clear();
}

void TWinForm::Loaded() {
  TRadForm::Loaded();
  MeasureDialogUnits();
}

void TWinForm::SetStyles(uint32_t AStyle, uint32_t AExStyle) {
  Style = AStyle;
  ExStyle = AExStyle;
  // WS_CAPTION is WS_BORDER with WS_DLGFRAME: a caption needs both bits, a border alone is none.
  SetShowCaption((Style & WS_CAPTION) == WS_CAPTION);
  if (Style & WS_THICKFRAME)
    SetBorderStyle(bsSizeable);
  else if (Style & WS_DLGFRAME)
    SetBorderStyle(bsDialog);
  else if (Style & WS_BORDER)
    SetBorderStyle(bsSingle);
  else
    SetBorderStyle(bsNone);
  uint64_t Icons = 0;
  if (Style & WS_SYSMENU) Icons |= SetBit(biSystemMenu);
  if (Style & WS_MINIMIZEBOX) Icons |= SetBit(biMinimize);
  if (Style & WS_MAXIMIZEBOX) Icons |= SetBit(biMaximize);
  if (ExStyle & WS_EX_CONTEXTHELP) Icons |= SetBit(biHelp);
  SetBorderIcons(Icons);
}

void TWinForm::MeasureDialogUnits() {
  double BaseX = 8;
  double BaseY = 16;
  const TValueFont* Font = GetFontLink() && !GetFontLink()->IsNull() ? GetNativeFont() : nullptr;
  if (Font && Font->GetSize() > 0) {
    BaseY = std::round(Font->GetSize() * 96.0 / 72.0 * 1.2);
    BaseX = std::max(1.0, std::round(BaseY * 6.0 / 13.0));
  }
  // A dialog unit is a quarter of the base width and an eighth of the base height.
  UnitsPerPixelX = static_cast<float>(4.0 / BaseX);
  UnitsPerPixelY = static_cast<float>(8.0 / std::max(1.0, BaseY));
}

}  // namespace ql
