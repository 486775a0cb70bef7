// Small readers and writers the stored view settings share.
#pragma once

#include <cstdint>

#include "core/ql_string.h"

namespace ql {

class TEnumNames;
class TQlXmlAttributes;
class TQlXmlFile;
class TQlXmlTag;

// A 32-bit integer attribute; Default when absent or outside the 32-bit range.
int32_t ReadInt32(const TQlXmlAttributes& Attributes, WideStringView Name, int32_t Default);

// A flag set as an empty element "options" whose attributes are the names of the members in the
// set, each "1" (bit i = ordinal i of Names). Written only when Set differs from Default.
void WriteFlagsElement(TQlXmlFile& XmlFile, uint32_t Set, uint32_t Default, const TEnumNames& Names);
// Default when Tag has no "options" child; else the flags whose attribute reads "1".
uint32_t ReadFlagsElement(const TQlXmlTag& Tag, uint32_t Default, const TEnumNames& Names);

}  // namespace ql
