// Delphi-style formatting: "%s", "%d", "%.4d", "%x", "%0:s", "%1:d", "%%", "%-10s", "%*d"...
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <span>
#include <variant>

#include "core/ql_string.h"

namespace ql {

// One argument of Format: integers, floating point, wide or narrow text, one character, a pointer.
class TVarRec {
 public:
  TVarRec(int V) : FValue(static_cast<int64_t>(V)) {}
  TVarRec(long V) : FValue(static_cast<int64_t>(V)) {}
  TVarRec(long long V) : FValue(static_cast<int64_t>(V)) {}
  TVarRec(unsigned V) : FValue(static_cast<int64_t>(V)) {}
  TVarRec(unsigned long V) : FValue(static_cast<int64_t>(V)) {}
  TVarRec(unsigned long long V) : FValue(static_cast<int64_t>(V)) {}
  TVarRec(double V) : FValue(V) {}
  TVarRec(const WideString& V) : FValue(WideStringView(V)) {}
  TVarRec(WideStringView V) : FValue(V) {}
  TVarRec(const char16_t* V) : FValue(WideStringView(V)) {}
  TVarRec(const AnsiString& V) : FValue(std::string_view(V)) {}
  TVarRec(std::string_view V) : FValue(V) {}
  TVarRec(const char* V) : FValue(std::string_view(V)) {}
  TVarRec(char16_t V) : FValue(V) {}
  TVarRec(char V) : FValue(V) {}
  TVarRec(const void* V) : FValue(V) {}
  TVarRec(bool) = delete;  // Delphi's Format takes no Booleans; say which text is meant

  using Value = std::variant<int64_t, double, WideStringView, std::string_view, char16_t, char, const void*>;
  const Value& Get() const { return FValue; }

 private:
  Value FValue;  // views: arguments live until the Format call returns
};

using TVarRecs = std::span<const TVarRec>;

// Raises EConvertError ("Format '%s' invalid or incompatible with argument", "No argument for
// format '%s'") on a bad specifier or a missing argument; never reads past Args.
WideString Format(WideStringView Pattern, TVarRecs Args);
// Narrow form: narrow text arguments are copied as bytes, wide ones are written as UTF-8.
AnsiString Format(std::string_view Pattern, TVarRecs Args);

inline WideString Format(WideStringView Pattern, std::initializer_list<TVarRec> Args) {
  return Format(Pattern, TVarRecs(Args.begin(), Args.size()));
}
inline AnsiString Format(std::string_view Pattern, std::initializer_list<TVarRec> Args) {
  return Format(Pattern, TVarRecs(Args.begin(), Args.size()));
}
inline WideString Format(const char16_t* Pattern, std::initializer_list<TVarRec> Args) { return Format(WideStringView(Pattern), Args); }
inline WideString Format(const WideString& Pattern, std::initializer_list<TVarRec> Args) { return Format(WideStringView(Pattern), Args); }
inline AnsiString Format(const char* Pattern, std::initializer_list<TVarRec> Args) { return Format(std::string_view(Pattern), Args); }
inline AnsiString Format(const AnsiString& Pattern, std::initializer_list<TVarRec> Args) { return Format(std::string_view(Pattern), Args); }

}  // namespace ql
