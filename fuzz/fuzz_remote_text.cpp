// libFuzzer target: what the remote memory's client decodes from a server's answers. The first
// byte picks the decoder: 0 a received text (compared with ICU on well-formed UTF-8), 1 a status,
// 2 records: the bytes after it cut at NUL bytes into field names and values, read as each kind
// of record the service sends. A server's bytes may only give replacement characters and default
// values; a crash, a surrogate left unpaired or a text that does not go back as it came is a fault.
#include <unicode/ustring.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "tm/corbalib/remote_mapping.h"

using namespace ql;

namespace {

bool PairedSurrogates(const WideString& Text) {
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C >= 0xD800 && C <= 0xDBFF) {
      if (I + 1 >= Text.size() || Text[I + 1] < 0xDC00 || Text[I + 1] > 0xDFFF) return false;
      ++I;
    } else if (C >= 0xDC00 && C <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

void CheckText(std::string_view Bytes) {
  const WideString Text = FromRemoteText(Bytes);
  if (!PairedSurrogates(Text) || Text.size() > Bytes.size()) __builtin_trap();
  // ICU's decoding of well-formed UTF-8 is the reference.
  UErrorCode Error = U_ZERO_ERROR;
  int32_t Length = 0, Substituted = 0;
  std::u16string Icu(Bytes.size() + 1, u'\0');
  u_strFromUTF8WithSub(Icu.data(), static_cast<int32_t>(Icu.size()), &Length, Bytes.data(),
                       static_cast<int32_t>(Bytes.size()), 0xFFFD, &Substituted, &Error);
  if (U_FAILURE(Error)) __builtin_trap();
  Icu.resize(static_cast<size_t>(Length));
  if (Substituted == 0) {
    if (Text != Icu) __builtin_trap();
    // What was received goes back as it came (a string ends at its first NUL: none is sent).
    if (Bytes.find('\0') == std::string_view::npos && ToRemoteText(Text) != Bytes) __builtin_trap();
  } else if (Text.find(u'\xFFFD') == WideString::npos) {
    __builtin_trap();
  }
}

void CheckStatus(std::string_view Text) {
  // Decimal digits giving 1 to 4 (leading zeros allowed) are the statuses; anything else is none.
  size_t First = 0;
  while (First < Text.size() && Text[First] == '0') ++First;
  const std::string_view Digits = Text.substr(First);
  int Expected = 0;
  bool AllDigits = !Text.empty();
  for (char C : Text) AllDigits = AllDigits && C >= '0' && C <= '9';
  if (AllDigits && Digits.size() == 1 && Digits[0] >= '1' && Digits[0] <= '4') Expected = Digits[0] - '1';
  if (StatusFromRemote(Text) != Expected) __builtin_trap();
}

void CheckRecords(std::string_view Bytes) {
  std::vector<std::string_view> Parts;
  size_t Start = 0;
  while (Start <= Bytes.size()) {
    const size_t End = std::min(Bytes.find('\0', Start), Bytes.size());
    Parts.push_back(Bytes.substr(Start, End - Start));
    Start = End + 1;
  }
  TRemoteEntries Entries;
  for (size_t I = 0; I + 1 < Parts.size(); I += 2)
    Entries.push_back(FromRemoteText(Parts[I]) + u"=" + FromRemoteText(Parts[I + 1]));
  try {
    const auto Document = DocumentFromRemote(Entries);
    const auto Language = LanguageFromRemote(Entries);
    (void)Language->GetName();
    const auto Word = BlockWordFromRemote(Entries);
    const auto Segment = SegmentFromRemote(Entries);
    const WideString Shown = Segment->GetText();
    if (!PairedSurrogates(Shown) || (!Segment->Data.empty() && Shown.size() < Segment->Data.size())) __builtin_trap();
    (void)RightsFromRemote(RemoteInt(Entries, u"POLICY_", 0));
  } catch (const Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 16)) return 0;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  switch (Data[0] % 3) {
    case 0: CheckText(Bytes); break;
    case 1: CheckStatus(Bytes); break;
    default: CheckRecords(Bytes); break;
  }
  return 0;
}
