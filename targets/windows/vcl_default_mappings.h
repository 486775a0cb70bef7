// The built-in component table of the VCL platform: the keywords that map unknown classes by the
// end of their name, and one row per known component class with its palette page, form-model
// class and the properties that are never localized (";"-separated patterns).
#pragma once

namespace ql {

struct TVclKeywordRow {
  const char* Keyword;
  const char* ComponentClass;
};

struct TVclMappingRow {
  const char* Page;
  const char* ClassName;
  const char* ComponentClass;
  const char* ExcludedProperties;  // nullptr for none
};

inline constexpr int VclDefaultKeywordCount = 19;
inline constexpr int VclDefaultMappingCount = 971;
extern const TVclKeywordRow VclDefaultKeywords[VclDefaultKeywordCount];
extern const TVclMappingRow VclDefaultMappings[VclDefaultMappingCount];

}  // namespace ql
