#include "document/name_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/text_primitives.h"
#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

constexpr WideChar FirstPrintable = 0x20, LastPrintable = 0x7E;

class TPlainOrder {
 public:
  bool Compare(WideStringView A, WideStringView B, bool CaseSensitive, int& Result) {
    const uint8_t* Ranks = RanksFor(CaseSensitive);
    return Ranks && Order(A, B, Result);
  }
  const uint8_t* RanksFor(bool CaseSensitive) {
    const uint32_t Lcid = SystemSettings().UserDefaultLcid;
    if (!FKnown || Lcid != FLcid) Prepare(Lcid, CaseSensitive);
    return FUsable ? FRank : nullptr;
  }

 private:
  // Both names plain; the order at the first level, or false on a tie there.
  bool Order(WideStringView A, WideStringView B, int& Result) const {
    if (!AllPlain(A) || !AllPlain(B)) return false;
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = FirstDifference(A, B, N); I < N; ++I) {
      const uint8_t RankA = FRank[A[I]], RankB = FRank[B[I]];
      if (RankA != RankB) {
        Result = RankA < RankB ? -1 : 1;
        return true;
      }
    }
    // Every character has a first-level weight: the longer name is the greater.
    if (A.size() == B.size()) return false;
    Result = A.size() < B.size() ? -1 : 1;
    return true;
  }

  // The first place below N where the units differ (N when none does).
  static size_t FirstDifference(WideStringView A, WideStringView B, size_t N) {
    return CommonPrefix(A.data(), B.data(), N);
  }

  bool AllPlain(WideStringView S) const {
    if (!FAllPrintable) {
      for (const WideChar C : S)
        if (C >= 128 || FRank[C] == 0) return false;
      return true;
    }
    return AllUnitsWithin(S.data(), S.size(), FirstPrintable, LastPrintable);
  }

  void Prepare(uint32_t Lcid, bool CaseSensitive) {
    FKnown = true;
    FLcid = Lcid;
    FUsable = false;
    FAllPrintable = false;
    std::fill(std::begin(FRank), std::end(FRank), uint8_t{0});
    if (!UntailoredCollation(Lcid)) return;
    std::vector<WideChar> Chars;
    for (WideChar C = FirstPrintable; C <= LastPrintable; ++C) {
      // An ignorable character weighs nothing at the first level: it equals no text there.
      const int Empty = PlatformCompareString(LOCALE_USER_DEFAULT, Primary, WideStringView(&C, 1), WideStringView());
      if (Empty == 0) return;  // the collator is not there
      if (Empty != CSTR_EQUAL) Chars.push_back(C);
    }
    // Ranks in the order of the first-level weights, equal weights sharing one. The collator
    // orders texts as their sort keys do: each character is keyed once, not once per comparison.
    std::string Keys[LastPrintable + 1];
    for (const WideChar C : Chars)
      if (!PlatformSortKey(LOCALE_USER_DEFAULT, Primary, WideStringView(&C, 1), Keys[C])) return;
    std::stable_sort(Chars.begin(), Chars.end(), [&](WideChar X, WideChar Y) { return Keys[X] < Keys[Y]; });
    if (Chars.empty()) return;
    int Rank = 1;
    for (size_t I = 0; I < Chars.size(); ++I) {
      if (I > 0 && Keys[Chars[I - 1]] != Keys[Chars[I]]) ++Rank;
      FRank[Chars[I]] = static_cast<uint8_t>(Rank);
    }
    FAllPrintable = Chars.size() == size_t(LastPrintable - FirstPrintable + 1);
    // The model must agree with the collator on a few names, or the collator is asked for all.
    static constexpr WideStringView Samples[] = {
        u"a",   u"A",   u"b",   u"B",  u"ab",  u"aB", u"Ab",  u"a b",
        u"a-b", u"a_b", u"a.b", u"a0", u"a10", u"a9", u"Z",   u"z",
        u"0",   u"~",   u"!",   u" ",  u" a",  u"aa", u"AAA", u"Label1.Caption",
        u"label1.caption", u"Label10.Caption", u"ch", u"cz", u"y", u"i", u"I"};
    const uint32_t Flags = CaseSensitive ? 0u : NORM_IGNORECASE;
    FUsable = PlainOrderAgreesOn(
        Samples,
        [this](WideStringView A, WideStringView B) {
          int Ours = 0;
          return Order(A, B, Ours) ? Ours : 0;
        },
        [Flags](WideStringView Text, std::string& Key) {
          return PlatformSortKey(LOCALE_USER_DEFAULT, Flags, Text, Key);
        });
  }

  static constexpr uint32_t Primary = NORM_IGNORECASE | NORM_IGNORENONSPACE;
  bool FKnown = false;
  bool FUsable = false;
  bool FAllPrintable = false;
  uint32_t FLcid = 0;
  uint8_t FRank[128] = {};
};

}  // namespace

namespace {

TPlainOrder& PlainOrderOf(bool CaseSensitive) {
  thread_local TPlainOrder Orders[2];
  return Orders[CaseSensitive ? 1 : 0];
}

}  // namespace

bool PlainNameOrder(WideStringView S1, WideStringView S2, bool CaseSensitive, int& Result) {
  return PlainOrderOf(CaseSensitive).Compare(S1, S2, CaseSensitive, Result);
}

const uint8_t* PlainNameRanks(bool CaseSensitive) { return PlainOrderOf(CaseSensitive).RanksFor(CaseSensitive); }

bool UntailoredCollation(uint32_t Lcid) {
  const std::string Name = PlatformLocaleName(Lcid);
  if (Name.empty()) return false;
  UErrorCode Error = U_ZERO_ERROR;
  UCollator* Collator = ucol_open(Name == "root" ? "" : Name.c_str(), &Error);
  bool Result = false;
  if (U_SUCCESS(Error) && Collator) {
    int32_t Length = 0;
    ucol_getRules(Collator, &Length);
    Result = Length == 0;
  }
  if (Collator) ucol_close(Collator);
  return Result;
}

}  // namespace ql
