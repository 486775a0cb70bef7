// The order of two names as WideCompareStr (CaseSensitive) or WideCompareText gives it, found
// without the collator where that is sure: names of printable ASCII characters that the current
// locale's collation takes one by one (no contraction, no expansion, none ignorable) differ at
// the first level at the first place their characters' first-level weights differ, or one is a
// start of the other. Names that tie there need the levels below, and so the collator.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ql_string.h"

namespace ql {

// True with Result (<0, >0) set when the order is sure; false when the collator must be asked.
bool PlainNameOrder(WideStringView S1, WideStringView S2, bool CaseSensitive, int& Result);

// The first-level ranks PlainNameOrder gives the ASCII characters for the current locale (0 for
// a character that makes a name not plain), valid on this thread until the locale changes; or
// nullptr when it answers for no names. Two plain names are then ordered by the ranks of the
// first place they differ at, else by length; equal ranks and lengths are a tie.
const uint8_t* PlainNameRanks(bool CaseSensitive);

// Whether Order, a plain order of names (<0 or >0 where it decides a pair, 0 where it leaves the
// pair to the collator), agrees with the collator on every pair of Samples it decides: a pair it
// orders that the collator ties or orders the other way is a disagreement, and so is a sample
// Key (the collator's sort key into its string) makes no key of. The collator orders texts as
// their sort keys do, so each sample is keyed once; both orders are antisymmetric and a name ties
// with itself, so each pair is looked at once. Order(A, B) and Key(Text, std::string&) -> bool.
template <class TOrder, class TKey>
bool PlainOrderAgreesOn(std::span<const WideStringView> Samples, TOrder&& Order, TKey&& Key) {
  std::vector<std::string> Keys(Samples.size());
  for (size_t I = 0; I < Samples.size(); ++I)
    if (!Key(Samples[I], Keys[I])) return false;
  for (size_t I = 0; I < Samples.size(); ++I)
    for (size_t J = I + 1; J < Samples.size(); ++J) {
      const int Ours = Order(Samples[I], Samples[J]);
      if (Ours == 0) continue;
      const int Theirs = Keys[I].compare(Keys[J]);
      if (Theirs == 0 || (Theirs < 0) != (Ours < 0)) return false;
    }
  return true;
}

// Whether the locale's collation is the root one without rules of its own: it then takes every
// ASCII character one by one (no contraction made of ASCII alone, no expansion of one).
bool UntailoredCollation(uint32_t Lcid);

}  // namespace ql
