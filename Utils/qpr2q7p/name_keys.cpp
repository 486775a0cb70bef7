#include "Utils/qpr2q7p/name_keys.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <climits>

#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {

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
  std::u16string Folded(size_t(Length), u'\0');
  UErrorCode Err = U_ZERO_ERROR;
  int32_t FoldedLength =
      u_strFoldCase(reinterpret_cast<UChar*>(Folded.data()), Length, Text, Length, U_FOLD_CASE_DEFAULT, &Err);
  if (Err == U_BUFFER_OVERFLOW_ERROR) {
    Folded.resize(size_t(FoldedLength));
    Err = U_ZERO_ERROR;
    FoldedLength = u_strFoldCase(reinterpret_cast<UChar*>(Folded.data()), FoldedLength, Text, Length,
                                 U_FOLD_CASE_DEFAULT, &Err);
  }
  if (U_FAILURE(Err) && Err != U_STRING_NOT_TERMINATED_WARNING) {
    Folded.assign(Name.substr(0, size_t(Length)));
    FoldedLength = Length;
  }
  Folded.resize(size_t(FoldedLength));
  // Big-endian code units keep the order of the code units.
  Result.reserve(Result.size() + Folded.size() * 2);
  for (char16_t C : Folded) {
    Result.push_back(char(C >> 8));
    Result.push_back(char(C & 0xFF));
  }
  return Result;
}

}  // namespace ql
