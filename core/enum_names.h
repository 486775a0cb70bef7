// Value names of stored enumerations and the text form of sets ("[a,b]").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// The names of one enumeration in declaration order; ordinal i has name Names[i].
class TEnumNames {
 public:
  TEnumNames(std::initializer_list<const char*> Names) : FNames(Names) {}

  int Count() const { return static_cast<int>(FNames.size()); }
  // Empty text for an ordinal outside the enumeration.
  std::string NameOf(int Ordinal) const;
  // Ordinal of a value name, compared without regard to ASCII case; -1 when unknown.
  int OrdinalOf(std::string_view Name) const;
  // "[a,b]" for the members of Set (bit i = ordinal i), "[]" for the empty set.
  std::string SetToText(uint64_t Set) const;
  // Reads the names of a set text: names are separated by blanks, ",", "[" and "]" and compared
  // without regard to ASCII case. Set gets the members named; names the enumeration lacks are
  // skipped, and the result is false when there was one.
  bool TextToSet(std::string_view Text, uint64_t& Set) const;

 private:
  std::vector<const char*> FNames;
};

template <class E>
inline uint64_t SetBit(E Value) { return uint64_t(1) << static_cast<int>(Value); }

}  // namespace ql
