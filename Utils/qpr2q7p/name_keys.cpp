#include "Utils/qpr2q7p/name_keys.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "core/text_primitives.h"
#include "document/name_order.h"
#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

bool IsAscii(WideStringView Text) {
  return std::all_of(Text.begin(), Text.end(), [](char16_t C) { return C < 0x80; });
}

char16_t AsciiLower(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C; }

// One ICU string operation into a buffer that grows once when too small; Text itself on failure.
template <class TOperation>
std::u16string Apply(std::u16string_view Text, TOperation Operation) {
  std::u16string Out(Text.size() + 16, u'\0');
  UErrorCode Err = U_ZERO_ERROR;
  int32_t Length = Operation(reinterpret_cast<UChar*>(Out.data()), int32_t(Out.size()), &Err);
  if (Err == U_BUFFER_OVERFLOW_ERROR) {
    Out.assign(size_t(Length), u'\0');
    Err = U_ZERO_ERROR;
    Length = Operation(reinterpret_cast<UChar*>(Out.data()), int32_t(Out.size()), &Err);
  }
  if (U_FAILURE(Err)) return std::u16string(Text);
  Out.resize(size_t(Length));
  return Out;
}

// Case folded in canonical form (NFC of the folded NFD): names that differ only in case or in
// Unicode normal form ("caf\u00e9" composed and decomposed) get the same text.
std::u16string CanonicalFold(WideStringView Name) {
  // ASCII is its own normal form and folds to lower case: most names need no ICU call.
  if (IsAscii(Name)) {
    std::u16string Folded(Name);
    for (char16_t& C : Folded) C = AsciiLower(C);
    return Folded;
  }
  UErrorCode Err = U_ZERO_ERROR;
  const UNormalizer2* Nfd = unorm2_getNFDInstance(&Err);
  const UNormalizer2* Nfc = unorm2_getNFCInstance(&Err);
  if (U_FAILURE(Err)) Nfd = Nfc = nullptr;
  auto Normalize = [](const UNormalizer2* Form, const std::u16string& Text) {
    if (!Form) return Text;
    return Apply(Text, [&](UChar* Dest, int32_t Capacity, UErrorCode* E) {
      return unorm2_normalize(Form, reinterpret_cast<const UChar*>(Text.data()), int32_t(Text.size()), Dest, Capacity, E);
    });
  };
  const std::u16string Decomposed = Normalize(Nfd, std::u16string(Name));
  const std::u16string Folded = Apply(Decomposed, [&](UChar* Dest, int32_t Capacity, UErrorCode* E) {
    return u_strFoldCase(Dest, Capacity, reinterpret_cast<const UChar*>(Decomposed.data()), int32_t(Decomposed.size()),
                         U_FOLD_CASE_DEFAULT, E);
  });
  return Normalize(Nfc, Folded);
}

// ICU lengths are 32-bit; longer names are cut for the key only.
WideStringView KeyedPart(WideStringView Name) {
  return Name.size() > size_t(INT_MAX / 4) ? Name.substr(0, size_t(INT_MAX / 4)) : Name;
}

// The order of the folded texts, as their big-endian code units order.
int CompareFolded(WideStringView A, WideStringView B) {
  if (IsAscii(A) && IsAscii(B)) {
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
      const char16_t X = AsciiLower(A[I]), Y = AsciiLower(B[I]);
      if (X != Y) return X < Y ? -1 : 1;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
  }
  const int R = CanonicalFold(A).compare(CanonicalFold(B));
  return R < 0 ? -1 : R > 0 ? 1 : 0;
}

// Names whose keys are made when their average length is at most this many units.
constexpr size_t kLongestKeyedAverage = 256;

// Plain names ordered by the ranks of PlainNameRanks, as PlainNameOrder orders them, with the
// check of each name done once.
class TRankOrder {
 public:
  explicit TRankOrder(const uint8_t* Ranks) : FRanks(Ranks) {
    FAllPrintable = true;
    for (int C = 0; C < 128; ++C) FAllPrintable = FAllPrintable && (FRanks[C] != 0) == (C >= 0x20 && C <= 0x7E);
  }
  bool Plain(WideStringView Name) const {
    // Ranks for exactly the printable ASCII characters: a range test, eight units at a time.
    if (FAllPrintable) return AllUnitsWithin(Name.data(), Name.size(), 0x20, 0x7E);
    for (const WideChar C : Name)
      if (C >= 128 || FRanks[C] == 0) return false;
    return true;
  }
  // Of two plain names: their order, or 0 for a tie at the first level.
  int Order(WideStringView A, WideStringView B) const {
    if (const int R = OrderUnits(A.data(), B.data(), std::min(A.size(), B.size()))) return R;
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
  }
  // The same for joined names: a shared head orders nothing (its ranks are the same in both).
  int Order(const TSplitName& A, const TSplitName& B) const {
    if (A.SameHead(B)) return Order(A.Tail(), B.Tail());
    const WideStringView PA[2] = {A.Head(), A.Tail()}, PB[2] = {B.Head(), B.Tail()};
    size_t IA = 0, IB = 0, OA = 0, OB = 0;
    while (true) {
      while (IA < 2 && OA == PA[IA].size()) ++IA, OA = 0;
      while (IB < 2 && OB == PB[IB].size()) ++IB, OB = 0;
      if (IA == 2 || IB == 2) break;
      const size_t N = std::min(PA[IA].size() - OA, PB[IB].size() - OB);
      if (const int R = OrderUnits(PA[IA].data() + OA, PB[IB].data() + OB, N)) return R;
      OA += N;
      OB += N;
    }
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
  }
  // Whether both parts are plain; a head shared by many names is looked at once.
  bool Plain(const TSplitName& Name) const {
    if (!Name.Head().empty() && !Name.SameHead(FLastHead)) {
      FLastHead = TSplitName(Name.Head(), {});
      FLastHeadPlain = Plain(Name.Head());
    }
    return (Name.Head().empty() || FLastHeadPlain) && Plain(Name.Tail());
  }

 private:
  // The ranks' order of the first N units of A and B: 0 when they rank alike.
  int OrderUnits(const char16_t* A, const char16_t* B, size_t N) const {
    size_t I = 0;
    for (; I + 4 <= N; I += 4) {
      uint64_t X, Y;
      std::memcpy(&X, A + I, sizeof X);
      std::memcpy(&Y, B + I, sizeof Y);
      if (X != Y) break;
    }
    for (; I < N; ++I) {
      const uint8_t RankA = FRanks[A[I]], RankB = FRanks[B[I]];
      if (RankA != RankB) return RankA < RankB ? -1 : 1;
    }
    return 0;
  }

  const uint8_t* FRanks;
  bool FAllPrintable;
  mutable TSplitName FLastHead;
  mutable bool FLastHeadPlain = false;
};

// Whether the plain order of printable ASCII names (no collator asked) agrees with Collator on
// names of that kind; asked once per locale.
bool PlainOrderAgrees(UCollator* Collator, uint32_t Lcid) {
  static thread_local bool Checked = false;
  static thread_local uint32_t CheckedLcid = 0;
  static thread_local bool Agrees = false;
  if (Checked && CheckedLcid == Lcid) return Agrees;
  static constexpr WideStringView Samples[] = {
      u"",      u" ",      u"!",       u"0",       u"1",      u"10",     u"9",        u"a",      u"A",
      u"b",     u"B",      u"z",       u"Z",       u"~",      u"a b",    u"a-b",      u"a_b",    u"a.b",
      u"a,b",   u"a;b",    u"a:b",     u"a/b",     u"a\\b",   u"a(b)",   u"a[b]",     u"a{b}",   u"a<b>",
      u"a@b",   u"a#b",    u"a$b",     u"a%b",     u"a&b",    u"a*b",    u"a+b",      u"a=b",    u"a|b",
      u"a'b",   u"a\"b",   u"a`b",     u"a^b",     u"a?b",    u"ab",     u"aB",       u"a0",     u"a9",
      u"ch",    u"cz",     u"ll",      u"lz",      u"aa",     u"ae",     u"Label1.Caption", u"Label10.Caption",
      u"Label1_Caption", u"Form1.Label1", u"Form1X", u"Strings.1", u"String.1", u"x.y", u"x y", u"x-y"};
  bool Same = true;
  // Without ranks the plain order decides no pair.
  if (const uint8_t* Ranks = PlainNameRanks(false)) {
    const TRankOrder ByRanks(Ranks);
    std::vector<WideStringView> Plain;
    for (const WideStringView Text : Samples)
      if (ByRanks.Plain(Text)) Plain.push_back(Text);
    Same = PlainOrderAgreesOn(
        Plain, [&ByRanks](WideStringView A, WideStringView B) { return ByRanks.Order(A, B); },
        [Collator](WideStringView Text, std::string& Key) { return CollatorSortKey(Collator, Text, Key); });
  }
  Checked = true;
  CheckedLcid = Lcid;
  Agrees = Same;
  return Same;
}

// A name longer than ICU takes is keyed by its start only.
constexpr size_t kKeyedUnits = size_t(INT_MAX / 4);

// The joined text of a name of two parts, in a buffer of the caller's (Whole itself for one part).
WideStringView JoinedIn(const TSplitName& Name, WideString& Buffer) {
  if (Name.Head().empty()) return Name.Tail();
  Buffer.assign(Name.Head());
  Buffer.append(Name.Tail());
  return Buffer;
}

}  // namespace

TNameKeys::TNameKeys() {
  const std::string Locale = PlatformLocaleName(SystemSettings().UserDefaultLcid);
  if (Locale.empty()) return;
  UErrorCode Err = U_ZERO_ERROR;
  FCollator = ucol_open(Locale == "root" ? "" : Locale.c_str(), &Err);
  if (U_FAILURE(Err)) {
    if (FCollator) ucol_close(FCollator);
    FCollator = nullptr;
    return;
  }
  // The same settings as the platform's case-insensitive comparison.
  ucol_setAttribute(FCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &Err);
  ucol_setStrength(FCollator, UCOL_SECONDARY);
  FLcid = SystemSettings().UserDefaultLcid;
  FPlainOrder = PlainOrderAgrees(FCollator, FLcid);
}

TNameKeys::~TNameKeys() {
  if (FCollator) ucol_close(FCollator);
}

std::string TNameKeys::Key(WideStringView Name) const {
  const WideStringView Keyed = KeyedPart(Name);
  std::string Result;
  // The key ends in its only zero byte, so what follows orders only keys that are equal.
  if (FCollator) CollatorSortKey(FCollator, Keyed, Result);
  const std::u16string Folded = CanonicalFold(Keyed);
  // Big-endian code units keep the order of the code units.
  Result.reserve(Result.size() + Folded.size() * 2);
  for (char16_t C : Folded) {
    Result.push_back(char(C >> 8));
    Result.push_back(char(C & 0xFF));
  }
  return Result;
}

int TNameKeys::Compare(WideStringView A, WideStringView B) const {
  A = KeyedPart(A);
  B = KeyedPart(B);
  // Printable ASCII names that differ at the first level: ordered by their characters' ranks.
  int Plain = 0;
  if (FPlainOrder && SystemSettings().UserDefaultLcid == FLcid && PlainNameOrder(A, B, false, Plain)) return Plain;
  if (A == B) return 0;
  if (FCollator) {
    // The collation orders strings as their sort keys do.
    const UCollationResult R = ucol_strcoll(FCollator, reinterpret_cast<const UChar*>(A.data()), int32_t(A.size()),
                                            reinterpret_cast<const UChar*>(B.data()), int32_t(B.size()));
    if (R != UCOL_EQUAL) return R == UCOL_LESS ? -1 : 1;
  }
  return CompareFolded(A, B);
}

int TNameKeys::Compare(const TSplitName& A, const TSplitName& B) const {
  if (A.Head().empty() && B.Head().empty()) return Compare(A.Tail(), B.Tail());
  // Printable ASCII names that differ at the first level, as Compare orders them; else the
  // joined texts.
  if (FPlainOrder && SystemSettings().UserDefaultLcid == FLcid && A.size() <= kKeyedUnits && B.size() <= kKeyedUnits)
    if (const uint8_t* Ranks = PlainNameRanks(false)) {
      const TRankOrder ByRanks(Ranks);
      if (ByRanks.Plain(A) && ByRanks.Plain(B))
        if (const int R = ByRanks.Order(A, B)) return R;
    }
  WideString JA, JB;
  return Compare(JoinedIn(A, JA), JoinedIn(B, JB));
}

TNameOrder TNameKeys::Sort(std::span<const WideStringView> Names, size_t MaxMergedRuns) const {
  const std::vector<TSplitName> Split(Names.begin(), Names.end());
  return Sort(std::span<const TSplitName>(Split), MaxMergedRuns);
}

TNameOrder TNameKeys::Sort(std::span<const TSplitName> Names, size_t MaxMergedRuns) const {
  const size_t N = Names.size();
  TNameOrder Result;
  Result.Order.resize(N);
  for (size_t I = 0; I < N; ++I) Result.Order[I] = uint32_t(I);
  Result.SameKey.assign(N, false);
  if (N < 2) return Result;  // one name is in order (a target of one row)
  // Runs of names in order, found by comparing neighbours: where each begins, then N. Plain
  // neighbours that differ at the first level are ordered by their ranks.
  const uint8_t* Ranks = FPlainOrder && SystemSettings().UserDefaultLcid == FLcid ? PlainNameRanks(false) : nullptr;
  std::optional<TRankOrder> ByRanks;
  if (Ranks) ByRanks.emplace(Ranks);
  const auto IsPlain = [&](const TSplitName& Name) {
    return ByRanks && Name.size() <= kKeyedUnits && ByRanks->Plain(Name);
  };
  // Two names' order: by their ranks where that decides, else as Compare orders the joined texts.
  WideString JA, JB;
  const auto Order = [&](const TSplitName& A, bool PlainA, const TSplitName& B, bool PlainB) {
    if (PlainA && PlainB)
      if (const int R = ByRanks->Order(A, B)) return R;
    return Compare(JoinedIn(A, JA), JoinedIn(B, JB));
  };
  bool PlainBefore = IsPlain(Names[0]);
  bool AllPlain = PlainBefore;
  std::vector<uint32_t> Runs{0};
  for (size_t I = 1; I < N && Runs.size() <= MaxMergedRuns; ++I) {
    const bool Plain = IsPlain(Names[I]);
    AllPlain = AllPlain && Plain;
    const int R = Order(Names[I - 1], PlainBefore, Names[I], Plain);
    PlainBefore = Plain;
    if (R > 0) Runs.push_back(uint32_t(I));
    Result.SameKey[I] = R == 0;
  }
  if (Runs.size() > MaxMergedRuns) {
    size_t Units = 0;
    for (const TSplitName& Name : Names) {
      AllPlain = AllPlain && IsPlain(Name);
      Units += std::min(Name.size(), kKeyedUnits);
    }
    // Plain names are ordered by their ranks for less than their keys cost; names far longer
    // than names are (a deep node's path in each) would make keys as long, held all at once.
    if (AllPlain || Units > kLongestKeyedAverage * N) {
      std::vector<bool> Plain(N);
      for (size_t I = 0; I < N; ++I) Plain[I] = AllPlain || IsPlain(Names[I]);
      std::stable_sort(Result.Order.begin(), Result.Order.end(), [&](uint32_t A, uint32_t B) {
        return Order(Names[A], Plain[A], Names[B], Plain[B]) < 0;
      });
      for (size_t I = 1; I < N; ++I) {
        const uint32_t A = Result.Order[I - 1], B = Result.Order[I];
        Result.SameKey[I] = Order(Names[A], Plain[A], Names[B], Plain[B]) == 0;
      }
      return Result;
    }
    // Many runs: one key per name costs less than merging them.
    std::vector<std::string> Keys;
    Keys.reserve(N);
    WideString Joined;
    for (const TSplitName& Name : Names) Keys.push_back(Key(JoinedIn(Name, Joined)));
    std::stable_sort(Result.Order.begin(), Result.Order.end(), [&Keys](uint32_t A, uint32_t B) { return Keys[A] < Keys[B]; });
    for (size_t I = 1; I < N; ++I) Result.SameKey[I] = Keys[Result.Order[I]] == Keys[Result.Order[I - 1]];
    return Result;
  }
  if (Runs.size() == 1) return Result;
  // Neighbouring runs merged pairwise until one is left: the earlier run goes first among equal
  // names, as in a stable sort.
  Runs.push_back(uint32_t(N));
  const auto Less = [&](uint32_t A, uint32_t B) {
    return Order(Names[A], IsPlain(Names[A]), Names[B], IsPlain(Names[B])) < 0;
  };
  std::vector<uint32_t> Merged(N);
  while (Runs.size() > 2) {
    std::vector<uint32_t> Next;
    size_t R = 0;
    for (; R + 2 < Runs.size(); R += 2) {
      Next.push_back(Runs[R]);
      std::merge(Result.Order.begin() + Runs[R], Result.Order.begin() + Runs[R + 1], Result.Order.begin() + Runs[R + 1],
                 Result.Order.begin() + Runs[R + 2], Merged.begin() + Runs[R], Less);
    }
    if (R + 1 < Runs.size()) {  // an odd run left over
      Next.push_back(Runs[R]);
      std::copy(Result.Order.begin() + Runs[R], Result.Order.begin() + Runs[R + 1], Merged.begin() + Runs[R]);
    }
    Next.push_back(Runs.back());
    Result.Order.swap(Merged);
    Runs.swap(Next);
  }
  for (size_t I = 1; I < N; ++I) {
    const TSplitName &A = Names[Result.Order[I - 1]], &B = Names[Result.Order[I]];
    Result.SameKey[I] = Order(A, IsPlain(A), B, IsPlain(B)) == 0;
  }
  return Result;
}

}  // namespace ql
