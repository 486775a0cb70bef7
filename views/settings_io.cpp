#include "views/settings_io.h"

#include <cstdint>

#include "core/enum_names.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql {

int32_t ReadInt32(const TQlXmlAttributes& A, WideStringView Name, int32_t Default) {
  const int64_t Value = A.ReadInteger(Name, Default);
  return Value < INT32_MIN || Value > INT32_MAX ? Default : static_cast<int32_t>(Value);
}

void WriteFlagsElement(TQlXmlFile& XmlFile, uint32_t Set, uint32_t Default, const TEnumNames& Names) {
  if (Set == Default) return;
  TQlXmlAttributes Attributes;
  for (int I = 0; I < Names.Count() && I < 32; ++I)
    if (Set & (1u << I)) Attributes.InsertString(AsciiToWide(Names.NameOf(I)), u"1");
  XmlFile.WriteEmptyElement(u"options", &Attributes);
}

uint32_t ReadFlagsElement(const TQlXmlTag& Tag, uint32_t Default, const TEnumNames& Names) {
  const TQlXmlTag* Options = Tag.FindChild(u"options");
  if (!Options) return Default;
  uint32_t Set = 0;
  for (int I = 0; I < Names.Count() && I < 32; ++I)
    if (Options->Attributes().ReadBoolean(AsciiToWide(Names.NameOf(I)), false)) Set |= 1u << I;
  return Set;
}

}  // namespace ql
