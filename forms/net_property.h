// One property value of a .NET Windows Forms form, read from a ".resx" entry: its kind, its value
// in typed form, and the conversions into and out of row fields. The .NET form reader stores the
// value, the component reads it, and the reader writes the (translated) value back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/fonts.h"
#include "core/geometry.h"
#include "forms/rad_property.h"

namespace ql {

class TRadComponent;
class TPictureLink;
class TReadingOrderLink;
class TTarget;
class TTargetExcludeProperties;

// What a .NET target keeps for its forms. The .NET targets live in a library above the form
// model, so that library installs the query at start-up; without it every target answers the
// defaults.
struct TNetTargetFormSettings {
  uint8_t Options = 155;  // scan images, right to left, compile, link, delete resources
  TChangeFonts* Fonts = nullptr;
  const TImeModes* ImeModes = nullptr;
  const TTargetExcludeProperties* ExcludedProperties = nullptr;
};
// True (and Settings filled) when Target is one of the .NET targets.
using TNetTargetQuery = std::function<bool(const TTarget& Target, TNetTargetFormSettings& Settings)>;
void SetNetTargetQuery(TNetTargetQuery Query);
// The settings of Target; the defaults for a target that is none of the .NET targets or nullptr.
TNetTargetFormSettings GetNetTargetSettings(const TTarget* Target);

// .NET ImeMode index <-> IME mode, .NET RightToLeft index <-> reading order.
TQlImeMode NetImeModeToImeMode(uint8_t Index);
uint8_t ImeModeToNetImeMode(TQlImeMode Mode);
TReadingOrder NetRightToLeftToReadingOrder(uint8_t Index);
uint8_t ReadingOrderToNetRightToLeft(TReadingOrder Value);

enum TNetValueKind : uint8_t {
  nvkNone, nvkData, nvkBoolean, nvkInteger, nvkFloat, nvkText, nvkColor, nvkPoint, nvkSize, nvkFont, nvkImeMode,
  nvkReadingOrder, nvkHorizontalAlignment, nvkContentAlignment, nvkTabAlignment, nvkPictureSizeMode
};

class TNetProperty : public TRadProperty {
  QL_CLASS(TNetProperty, TRadProperty)

 public:
  TNetProperty();
  ~TNetProperty() override;

  TColor GetAsColor() override;
  int64_t GetAsInteger() override;
  const TQlPicture* GetAsPicture() override { return nullptr; }
  WideString GetAsText() override { return Text; }
  void SetAsColor(TColor Value) override;
  void SetAsInteger(int64_t Value) override;
  void SetAsPicture(const TQlPicture*) override {}
  void SetAsText(const WideString& Value) override;
  // The item index joins the name of list-view items and tree nodes.
  AnsiString GetName() const override;
  bool IsFontProperty() const override { return Kind == nvkFont; }
  bool IsText() const override { return Kind == nvkText; }
  TLinkClass GetLinkClass() const override;
  uint8_t GetFormKind() const override { return fkNetForm; }
  void AssignToField(TField* Field) override;
  void AssignFromField(const TField* Field) override;

  // Setters of the reader.
  void SetDataValue(const AnsiString& Value);
  const AnsiString& GetDataValue() const { return Data; }
  void SetBooleanValue(bool Value);
  bool GetBooleanValue() const { return Text != u"0"; }
  void SetFloatValue(long double Value);
  long double GetFloatValue() const;
  void SetPointValue(const TPoint& Value);
  void SetSizeValue(const TSize& Value);
  void SetFontValue(const TValueFont& Value);
  // The kind and index of one of the .NET enumerations by its value name (case ignored).
  void SetEnumValue(TNetValueKind EnumKind, uint8_t Index);
  uint8_t GetEnumIndex() const { return EnumIndex; }
  void SetNetImeMode(uint8_t Index) { SetEnumValue(nvkImeMode, Index); }
  TQlImeMode GetImeMode() const { return NetImeModeToImeMode(EnumIndex); }
  void SetImeMode(TQlImeMode Mode) { SetNetImeMode(ImeModeToNetImeMode(Mode)); }
  void SetNetReadingOrder(uint8_t Index) { SetEnumValue(nvkReadingOrder, Index); }
  TReadingOrder GetReadingOrder() const { return NetRightToLeftToReadingOrder(EnumIndex); }
  void SetReadingOrder(TReadingOrder Value) { SetNetReadingOrder(ReadingOrderToNetRightToLeft(Value)); }

  // The settings of the target of the value's component.
  TNetTargetFormSettings GetTargetSettings() const;
  uint8_t GetTargetOptions() const { return GetTargetSettings().Options; }
  // The values a localized form gets; the font may be the program's one work font.
  TValueFont* GetLocalizedNetFont(const TFontLink& Link) const;
  TQlImeMode GetLocalizedNetImeMode(const TImeLink& Link) const;
  TReadingOrder GetLocalizedReadingOrder(const TReadingOrderLink& Link) const;
  // The Base64 picture of the value into Link's native picture; while building a translated
  // picture replaces the data. Marks the value handled.
  void ReadPicture(TPictureLink& Link);

  // .NET "Shortcut" names ("CtrlShiftA", "F12", "None") and key codes with the VCL's modifier bits.
  static uint16_t ShortCutFromText(WideStringView Text);
  static WideString ShortCutToText(uint16_t ShortCut);

  int32_t ItemIndex = 0;
  bool HasItemIndex = false;
  WideString Text;
  TNetValueKind Kind = nvkNone;
  TPoint Point{};
  TSize Size{};
  std::unique_ptr<TValueFont> Font;
  AnsiString VersionText;
  AnsiString CultureText;
  TRadComponent* Column = nullptr;  // not owned: the list-view column this value came from
  int32_t ColumnIndex = -1;

 private:
  AnsiString Data;
  uint8_t EnumIndex = 0;
};

}  // namespace ql
