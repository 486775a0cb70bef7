#include "core/enum_names.h"

namespace ql {

namespace {
bool SameAsciiNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X += 32;
    if (Y >= 'A' && Y <= 'Z') Y += 32;
    if (X != Y) return false;
  }
  return true;
}
std::string_view Trimmed(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  return S;
}
}  // namespace

std::string TEnumNames::NameOf(int Ordinal) const {
  if (Ordinal < 0 || Ordinal >= Count()) return {};
  return FNames[Ordinal];
}

int TEnumNames::OrdinalOf(std::string_view Name) const {
  for (int I = 0; I < Count(); ++I)
    if (SameAsciiNoCase(FNames[I], Name)) return I;
  return -1;
}

std::string TEnumNames::SetToText(uint64_t Set) const {
  std::string Result = "[";
  bool First = true;
  for (int I = 0; I < Count() && I < 64; ++I) {
    if (!(Set & (uint64_t(1) << I))) continue;
    if (!First) Result += ',';
    Result += FNames[I];
    First = false;
  }
  return Result + "]";
}

bool TEnumNames::TextToSet(std::string_view Text, uint64_t& Set) const {
  Text = Trimmed(Text);
  if (!Text.empty() && Text.front() == '[') Text.remove_prefix(1);
  if (!Text.empty() && Text.back() == ']') Text.remove_suffix(1);
  uint64_t Result = 0;
  while (!Trimmed(Text).empty()) {
    size_t Comma = Text.find(',');
    std::string_view Name = Trimmed(Text.substr(0, Comma));
    int Ord = OrdinalOf(Name);
    if (Ord < 0 || Ord >= 64) return false;
    Result |= uint64_t(1) << Ord;
    if (Comma == std::string_view::npos) break;
    Text.remove_prefix(Comma + 1);
  }
  Set = Result;
  return true;
}

}  // namespace ql
