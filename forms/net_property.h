// One property value of a .NET Windows Forms form, read from a ".resx" entry: its kind, its value
// in typed form, and the conversions into and out of row fields. The .NET form reader stores the
// value, the component reads it, and the reader writes the (translated) value back.
#pragma once

#include <cstdint>
#include <memory>

#include "core/fonts.h"
#include "core/small_utils.h"
#include "forms/rad_property.h"

namespace ql {

class TRadComponent;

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
  bool GetBooleanValue() const { return Text == u"1"; }
  void SetFloatValue(long double Value);
  long double GetFloatValue() const;
  void SetPointValue(const TPoint& Value);
  void SetSizeValue(const TSize& Value);
  void SetFontValue(const TValueFont& Value);
  // The kind and index of one of the .NET enumerations by its value name (case ignored).
  void SetEnumValue(TNetValueKind EnumKind, uint8_t Index);
  uint8_t GetEnumIndex() const { return EnumIndex; }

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
