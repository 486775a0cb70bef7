/*
 * Converts the text of a Visual Basic property to and from colours, integers and document fields.
 * Value is the single store: the getters parse it afresh and the setters replace it. Kind selects
 * the link class and the conversion in AssignToField and AssignFromField, so a new kind needs a
 * case in all three switches.
 */
#include "forms/vb_property.h"

#include "core/exceptions.h"
#include "core/str_utils.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/typed_links.h"

namespace ql {

TColor TVbProperty::GetAsColor() {
  if (!Value.empty() && Value[0] == u'&') {
    // The characters after "&H", eight of them: a shorter colour takes its closing "&" along and
    // is no number.
    const WideString Digits = Value.size() > 2 ? Value.substr(2, 8) : WideString();
    // "$" marks the digits as hexadecimal: "&H0000FF00&" gives "$0000FF00", which is 65280.
    return static_cast<TColor>(StrToInt(u"$" + Digits));
  }
  return static_cast<TColor>(StrToInt(WideStringView(Value)));
}

int64_t TVbProperty::GetAsInteger() { return StrToIntDef(WideStringView(Value), 0); }

void TVbProperty::SetAsColor(TColor AValue) {
  char Text[16];
  // The padding to eight digits matches the fixed cut in GetAsColor. The cast keeps a colour with
  // the top bit set at eight digits.
  std::snprintf(Text, sizeof Text, "&H%.8X&", static_cast<uint32_t>(AValue));
  Value = Utf8ToWide(Text);
}

void TVbProperty::SetAsInteger(int64_t AValue) { Value = Utf8ToWide(std::to_string(AValue)); }

TLinkClass TVbProperty::GetLinkClass() const {
  switch (Kind) {
    case vbkBoolean: return &TBooleanLink::StaticClass();
    case vbkColor: return &TColorLink::StaticClass();
    case vbkString:
    case vbkQuotedString: return &TStringLink::StaticClass();
    case vbkNumber: return &TIntegerLink::StaticClass();
    default: return nullptr;
  }
}

void TVbProperty::AssignToField(TField* Field) {
  if (!Field) throw Exception(u"Null field");
  switch (Kind) {
    // Text that is no number counts as false, because GetAsInteger falls back to 0.
    case vbkBoolean: Field->SetAsBoolean(GetAsInteger() != 0); break;
    case vbkColor: Field->SetAsColor(GetAsColor()); break;
    case vbkString:
    case vbkQuotedString: Field->SetText(Value); break;
    case vbkNumber: Field->SetAsInteger(static_cast<int32_t>(GetAsInteger())); break;
    default: break;
  }
}

void TVbProperty::AssignFromField(const TField* Field) {
  if (!Field) throw Exception(u"Null field");
  switch (Kind) {
    case vbkBoolean: SetAsInteger(Field->GetAsBoolean() ? 1 : 0); break;
    case vbkColor: SetAsColor(Field->GetAsColor()); break;
    case vbkString:
    case vbkQuotedString: SetAsText(Field->GetText()); break;
    case vbkNumber: SetAsInteger(Field->GetAsInteger()); break;
    default: break;
  }
}

AnsiString TVbProperty::GetLocalName() const {
  if (GroupPath.empty() || Name.size() <= GroupPath.size()) return Name;
  // The extra 1 skips the dot: "Tabs.Tab1.Caption" in the group "Tabs.Tab1" is cut at 10 and gives
  // "Caption".
  return Name.substr(GroupPath.size() + 1);
}

}  // namespace ql
