/*
 * Maps the case of UTF-16 text without changing its length, compares and repairs such text, moves
 * hotkey markers in and out of it, searches sorted arrays and owns a list of named datasets. Both
 * case mappings run through one in-place walker that takes a surrogate pair as one character. The
 * dataset list stays sorted by the same name comparison that its lookups use, so adding and
 * finding must agree on that order.
 */
#include "tm/tm_shared.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

#include "tm/database/ql_dataset.h"

namespace ql {

namespace {

template <class Map>
void MapInPlace(char16_t* Text, size_t Length, Map&& Fn) {
  for (size_t I = 0; I < Length;) {
    const char16_t C = Text[I];
    if (C < 0x80) {
      Text[I++] = static_cast<char16_t>(Fn(C));
      continue;
    }
    if (U16_IS_LEAD(C) && I + 1 < Length && U16_IS_TRAIL(Text[I + 1])) {
      const UChar32 M = Fn(U16_GET_SUPPLEMENTARY(C, Text[I + 1]));
      // A pair is rewritten only by another pair; a mapping that needs a single unit would shorten
      // the text, so the character stays as it was.
      if (M > 0xFFFF) {
        Text[I] = U16_LEAD(M);
        Text[I + 1] = U16_TRAIL(M);
      }
      I += 2;
      continue;
    }
    if (!U16_IS_SURROGATE(C)) {
      const UChar32 M = Fn(C);
      if (M <= 0xFFFF) Text[I] = static_cast<char16_t>(M);
    }
    ++I;
  }
}

UChar32 Fold(UChar32 C) { return u_foldCase(C, U_FOLD_CASE_DEFAULT); }

// Letters A to Z count as lower case and other bytes as unsigned values, so "_" (95) sorts before
// "A" (taken as 97). A name that is a prefix of the other comes first.
int CompareNames(const AnsiString& A, const AnsiString& B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const int CA = (A[I] >= 'A' && A[I] <= 'Z') ? A[I] + 32 : static_cast<unsigned char>(A[I]);
    const int CB = (B[I] >= 'A' && B[I] <= 'Z') ? B[I] + 32 : static_cast<unsigned char>(B[I]);
    if (CA != CB) return CA - CB;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

}  // namespace

void TmUpperCaseInPlace(char16_t* Text, size_t Length) {
  MapInPlace(Text, Length, [](UChar32 C) {
    if (C < 0x80) return (C >= 'a' && C <= 'z') ? C - 32 : C;
    return u_toupper(C);
  });
}

WideString TmUpperCase(WideStringView Text) {
  WideString Result(Text);
  TmUpperCaseInPlace(Result.data(), Result.size());
  return Result;
}

void TmLowerCaseInPlace(char16_t* Text, size_t Length) {
  MapInPlace(Text, Length, [](UChar32 C) {
    if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
    return u_tolower(C);
  });
}

WideString TmLowerCase(WideStringView Text) {
  WideString Result(Text);
  TmLowerCaseInPlace(Result.data(), Result.size());
  return Result;
}

bool TmSameText(WideStringView A, WideStringView B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size();) {
    UChar32 CA, CB;
    size_t IA = I, IB = I;
    U16_NEXT(A.data(), IA, A.size(), CA);
    U16_NEXT(B.data(), IB, B.size(), CB);
    // One side holds a pair and the other a single unit. Past this check both indexes are equal,
    // so one index serves both texts.
    if (IA != IB) return false;
    if (CA != CB && Fold(CA) != Fold(CB)) return false;
    I = IA;
  }
  return true;
}

WideString AsStoredIfChanged(WideStringView Text) {
  WideString Result;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (!IsHighSurrogate(C) && !IsLowSurrogate(C)) continue;
    if (IsHighSurrogate(C) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1])) {
      ++I;
      continue;
    }
    // The copy is made at the first unpaired surrogate, so an empty result means nothing had to
    // change.
    if (Result.empty()) Result.assign(Text);
    Result[I] = 0xFFFD;
  }
  return Result;
}

// Text must not be a view of Result, which is emptied before Text is read.
void RemoveHotkey(WideStringView Text, WideChar& Hotkey, WideString& Result) {
  Result.clear();
  Result.reserve(Text.size());
  Hotkey = 0;
  const size_t N = Text.size();
  // J is 0-based here; the 1-based rule "j + 1 < n" reads J + 2 < N.
  for (size_t J = 0; J < N;) {
    const WideChar C = Text[J];
    if (C == u'(' && J + 2 < N && Text[J + 1] == u'&' && J + 3 < N && Text[J + 3] == u')') {
      Hotkey = Text[J + 2];
      J += 4;
    } else if (C == u'&' && J + 2 < N && Text[J + 1] != u' ' && Text[J + 1] != u'&') {
      Hotkey = Text[J + 1];
      // Only the ampersand is skipped; the next pass normally copies the marked character, so
      // "&File" gives "File" with hotkey F.
      ++J;
    } else {
      Result += C;
      ++J;
    }
  }
}

void InsertHotkey(WideStringView Text, WideChar Hotkey, WideString& Result) {
  Result.assign(Text);
  if (Hotkey == 0) return;
  // The search is case-sensitive: hotkey "f" in "File" gives "File(&f)".
  const size_t Pos = Text.find(Hotkey);
  if (Pos != WideStringView::npos) {
    Result.insert(Pos, 1, u'&');
  } else {
    Result += u"(&";
    Result += Hotkey;
    Result += u')';
  }
}

const void* TmBinarySearch(const void* Base, int High, const void* Key, TTmCompare Compare, size_t ElementSize) {
  // High is the last index, not the count, so an empty array passes -1.
  if (Base == nullptr || High < 0) return nullptr;
  const auto* Bytes = static_cast<const unsigned char*>(Base);
  auto Cmp = [&](int Index) {
    const void* Element = Bytes + static_cast<size_t>(Index) * ElementSize;
    if (Compare) return Compare(Key, Element);
    uint32_t K, E;
    std::memcpy(&K, Key, 4);
    std::memcpy(&E, Element, 4);
    return K < E ? -1 : (K > E ? 1 : 0);
  };
  int Low = 0, Hi = High;
  for (;;) {
    const int Mid = (Low + Hi) / 2;
    const int C = Cmp(Mid);
    if (C == 0) return Bytes + static_cast<size_t>(Mid) * ElementSize;
    if (C < 0) {
      Hi = Mid;
    } else if (Mid == Low) {
      // At most two elements are left here and Low is ruled out, so Hi decides. For key 20 in {10,
      // 20}, Mid is 0 and the match is found at index 1.
      return Cmp(Hi) == 0 ? Bytes + static_cast<size_t>(Hi) * ElementSize : nullptr;
    } else {
      Low = Mid;
    }
    if (Low >= Hi) return nullptr;
  }
}

TTmDataSetList::TTmDataSetList() = default;
// Defined here because the header only declares TQlDataSet, and deleting one needs its full type.
TTmDataSetList::~TTmDataSetList() { Clear(); }

namespace {
template <class List>
auto NamePosition(List& Items, const AnsiString& Name) {
  return std::lower_bound(Items.begin(), Items.end(), Name,
                          [](const auto& Item, const AnsiString& N) { return CompareNames(Item.first, N) < 0; });
}
}  // namespace

TQlDataSet* TTmDataSetList::Add(const AnsiString& Name, std::unique_ptr<TQlDataSet> DataSet) {
  auto It = NamePosition(FItems, Name);
  if (It != FItems.end() && CompareNames(It->first, Name) == 0) return It->second.get();
  // Inserting moves the owning pointers, not the datasets, so pointers handed out earlier stay
  // valid.
  return FItems.emplace(It, Name, std::move(DataSet))->second.get();
}

TQlDataSet* TTmDataSetList::Find(const AnsiString& Name) const {
  auto It = NamePosition(FItems, Name);
  return It != FItems.end() && CompareNames(It->first, Name) == 0 ? It->second.get() : nullptr;
}

void TTmDataSetList::Clear() {
  // Last first, as the datasets were opened.
  while (!FItems.empty()) FItems.pop_back();
}

}  // namespace ql
