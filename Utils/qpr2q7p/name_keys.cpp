#include "Utils/qpr2q7p/name_keys.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>

#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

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
  if (std::all_of(Name.begin(), Name.end(), [](char16_t C) { return C < 0x80; })) {
    std::u16string Folded(Name);
    for (char16_t& C : Folded)
      if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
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
}

TNameKeys::~TNameKeys() {
  if (FCollator) ucol_close(FCollator);
}

std::string TNameKeys::Key(WideStringView Name) const {
  // ICU lengths are 32-bit; longer names are cut for the key only.
  const int32_t Length = Name.size() > size_t(INT_MAX / 4) ? INT_MAX / 4 : int32_t(Name.size());
  const UChar* Text = reinterpret_cast<const UChar*>(Name.data());
  std::string Result;
  if (FCollator) {
    Result.resize(size_t(Length) * 4 + 32);
    int32_t Size = ucol_getSortKey(FCollator, Text, Length, reinterpret_cast<uint8_t*>(Result.data()),
                                   int32_t(Result.size()));
    if (Size > int32_t(Result.size())) {
      Result.resize(size_t(Size));
      Size = ucol_getSortKey(FCollator, Text, Length, reinterpret_cast<uint8_t*>(Result.data()), Size);
    }
    // The key ends in its only zero byte, so what follows orders only keys that are equal.
    Result.resize(size_t(Size));
  }
  const std::u16string Folded = CanonicalFold(WideStringView(Name.data(), size_t(Length)));
  // Big-endian code units keep the order of the code units.
  Result.reserve(Result.size() + Folded.size() * 2);
  for (char16_t C : Folded) {
    Result.push_back(char(C >> 8));
    Result.push_back(char(C & 0xFF));
  }
  return Result;
}

}  // namespace ql
