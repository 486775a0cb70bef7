/*
 * Finds names by their position in FNames and leaves the set text, written or read, to
 * TMySetParser.
 */
#include "core/enum_names.h"

#include "core/str_utils.h"
#include "core/tokenizers.h"

namespace ql {

std::string TEnumNames::NameOf(int Ordinal) const {
  if (Ordinal < 0 || Ordinal >= Count()) return {};
  return FNames[Ordinal];
}

int TEnumNames::OrdinalOf(std::string_view Name) const {
  for (int I = 0; I < Count(); ++I)
    if (SameTextAscii(FNames[I], Name)) return I;
  return -1;
}

std::string TEnumNames::SetToText(uint64_t Set) const {
  TMySetParser Parser(this);
  // Shifting a 64-bit value by 64 or more is undefined, so later ordinals are left out.
  for (int I = 0; I < Count() && I < 64; ++I)
    if (Set & (uint64_t(1) << I)) Parser.Add(I);
  return Parser.GetText();
}

bool TEnumNames::TextToSet(std::string_view Text, uint64_t& Set) const {
  TMySetParser Parser(this);
  Parser.SetText(std::string(Text));
  uint64_t Result = 0;
  bool AllKept = !Parser.HadUnknownNames();
  for (int I = 0; I < Parser.GetCount(); ++I) {
    int Ordinal = Parser.GetValue(I);
    if (Ordinal < 64) Result |= uint64_t(1) << Ordinal;
    else AllKept = false;  // no room in a 64-bit set
  }
  // Set is overwritten, not merged, even when the result is false.
  Set = Result;
  return AllKept;
}

}  // namespace ql
