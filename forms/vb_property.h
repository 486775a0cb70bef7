// The parsed value of one property line of a Visual Basic form text. Values stay text; the
// accessors convert on demand, colours in Visual Basic's "&H...&" notation.
#pragma once

#include <cstdint>

#include "core/ql_string.h"
#include "forms/rad_property.h"

namespace ql {

// Value kinds.
inline constexpr uint8_t vbkBoolean = 0;
inline constexpr uint8_t vbkColor = 1;
inline constexpr uint8_t vbkString = 2;
inline constexpr uint8_t vbkNumber = 3;
inline constexpr uint8_t vbkQuotedString = 4;

class TVbProperty : public TRadProperty {
  QL_CLASS(TVbProperty, TRadProperty)

 public:
  // "&H" and eight hexadecimal digits, or a decimal number; other text raises EConvertError.
  TColor GetAsColor() override;
  int64_t GetAsInteger() override;  // 0 when the value is no number
  const TQlPicture* GetAsPicture() override { return nullptr; }
  WideString GetAsText() override { return Value; }
  void SetAsColor(TColor AValue) override;
  void SetAsInteger(int64_t AValue) override;
  void SetAsPicture(const TQlPicture*) override {}
  void SetAsText(const WideString& AValue) override { Value = AValue; }
  bool IsText() const override { return Kind == vbkQuotedString; }
  TLinkClass GetLinkClass() const override;
  uint8_t GetFormKind() const override { return fkVbForm; }
  void AssignToField(TField* Field) override;
  void AssignFromField(const TField* Field) override;

  // The name without the group path and its dot.
  AnsiString GetLocalName() const;
  void SetBooleanValue(bool AValue) { SetAsInteger(AValue ? 1 : 0); }

  WideString Value;    // a quoted string without its quotes, doubled quotes undone
  WideString Comment;  // after "'" on the line
  uint8_t Kind = vbkNumber;
  AnsiString GroupPath;  // when set, the name is GroupPath + "." + the own name
};

}  // namespace ql
