// Typed values of one attribute found already, read as TQlXmlAttributes' readers read them by
// name: for a reader that has found an element's attributes in one pass. Inline, as such readers
// run once per attribute of large files.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/enum_names.h"
#include "core/xml_tag.h"

namespace ql {

// "1", "0", else Default; Default without an attribute.
[[gnu::always_inline]] inline bool XmlBooleanValue(WideStringView Value, bool Default) {
  if (Value == u"1") return true;
  if (Value == u"0") return false;
  return Default;
}
[[gnu::always_inline]] inline bool XmlBooleanValue(const TQlXmlAttribute* Attribute, bool Default) {
  return Attribute ? XmlBooleanValue(Attribute->GetValueView(), Default) : Default;
}

// A value of one to nine decimal digits (the usual number), read in place: false for another.
[[gnu::always_inline]] inline bool XmlShortNumber(WideStringView Value, int64_t& Number) {
  if (Value.empty() || Value.size() > 9) return false;
  int64_t Read = 0;
  for (const WideChar C : Value) {
    if (C < u'0' || C > u'9') return false;
    Read = Read * 10 + (C - u'0');
  }
  Number = Read;
  return true;
}

// The number Value stands for, as TQlXmlAttribute::GetAsInt64 reads it (0 for no valid number).
int64_t XmlInt64Value(WideStringView Value);

// The number, or the ordinal of the name of TypeInfo, a value stands for (-1 for no name).
int64_t XmlEnumCandidate(WideStringView Value, const TEnumNames& TypeInfo);

// Whether Value stands for a value of TypeInfo itself (a number in its range, or one of its
// names): false where XmlEnumValue takes a stand-in (the default, or 0 for an empty value or a
// number too large).
bool XmlEnumValueReadable(WideStringView Value, const TEnumNames& TypeInfo);

// A number or a name of TypeInfo; Default for a value out of range (or without an attribute).
[[gnu::always_inline]] inline int XmlEnumValue(WideStringView Value, const TEnumNames& TypeInfo, int Default) {
  int64_t Candidate = 0;
  if (!XmlShortNumber(Value, Candidate)) Candidate = XmlEnumCandidate(Value, TypeInfo);
  if (Candidate < 0 || Candidate >= TypeInfo.Count()) return Default;
  return static_cast<int>(Candidate);
}
[[gnu::always_inline]] inline int XmlEnumValue(const TQlXmlAttribute* Attribute, const TEnumNames& TypeInfo, int Default) {
  return Attribute ? XmlEnumValue(Attribute->GetValueView(), TypeInfo, Default) : Default;
}

}  // namespace ql
