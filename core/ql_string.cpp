/*
 * Converts text between UTF-16 code units and UTF-8, 7-bit ASCII and the raw bytes of file names.
 * Bad input is replaced rather than reported, so no function here signals an error for it.
 * StrictUtf8ToWide and FileNameBytes work as a pair: the first can turn an undecodable byte into a
 * lone low surrogate, and the second turns that unit back into the byte, encoding the text between
 * such units with WideToUtf8. No state is kept between calls.
 */
#include "core/ql_string.h"

#include "core/file_name_bytes.h"

namespace ql {

// After a bad sequence the scan moves on by one byte, not by the announced length, so a good
// character right behind it is not lost: E2 82 41 gives U+FFFD twice, then 'A'.
WideString Utf8ToWide(std::string_view Text) {
  WideString Result;
  Result.reserve(Text.size());
  const auto* P = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    unsigned char B = P[I];
    if (B < 0x80) {
      Result.push_back(B);
      ++I;
      continue;
    }
    int Len;
    uint32_t Cp;
    if ((B & 0xE0) == 0xC0) { Len = 2; Cp = B & 0x1F; }
    else if ((B & 0xF0) == 0xE0) { Len = 3; Cp = B & 0x0F; }
    else if ((B & 0xF8) == 0xF0) { Len = 4; Cp = B & 0x07; }
    else { Result.push_back(0xFFFD); ++I; continue; }
    // A sequence cut off by the end of the text is caught here, before the loop below reads P[I +
    // K].
    if (I + Len > N) { Result.push_back(0xFFFD); ++I; continue; }
    bool Ok = true;
    for (int K = 1; K < Len; ++K) {
      unsigned char C = P[I + K];
      if ((C & 0xC0) != 0x80) { Ok = false; break; }
      Cp = (Cp << 6) | (C & 0x3F);
    }
    // The smallest code point that needs each length, indexed by Len. C0 80 decodes to 0, below
    // 0x80, and so is refused as overlong.
    static const uint32_t MinOf[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (!Ok || Cp < MinOf[Len] || Cp > 0x10FFFF) { Result.push_back(0xFFFD); ++I; continue; }
    if (Cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      Cp -= 0x10000;
      Result.push_back(static_cast<WideChar>(0xD800 + (Cp >> 10)));
      Result.push_back(static_cast<WideChar>(0xDC00 + (Cp & 0x3FF)));
    } else {
      Result.push_back(static_cast<WideChar>(Cp));  // encoded surrogates are kept as they came
    }
    I += Len;
  }
  return Result;
}

WideString StrictUtf8ToWide(std::string_view Bytes, bool EscapeBadBytes) {
  WideString Result;
  Result.reserve(Bytes.size());
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t N = Bytes.size();
  for (size_t I = 0; I < N;) {
    const unsigned char B = P[I];
    if (B < 0x80) {
      Result.push_back(B);
      ++I;
      continue;
    }
    // Strict UTF-8: no overlong forms, no encoded surrogates, nothing past U+10FFFF.
    size_t Len = 0;
    uint32_t Cp = 0;
    // C0, C1, continuation bytes and F5 to FF can start no valid character; they match no branch,
    // so Len stays 0 and Ok becomes false.
    if (B >= 0xC2 && B <= 0xDF) Len = 2, Cp = B & 0x1F;
    else if (B >= 0xE0 && B <= 0xEF) Len = 3, Cp = B & 0x0F;
    else if (B >= 0xF0 && B <= 0xF4) Len = 4, Cp = B & 0x07;
    bool Ok = Len > 0 && I + Len <= N;
    for (size_t K = 1; Ok && K < Len; ++K) {
      Ok = (P[I + K] & 0xC0) == 0x80;
      Cp = (Cp << 6) | (P[I + K] & 0x3F);
    }
    if (Ok) Ok = !(Len == 3 && (Cp < 0x800 || (Cp >= 0xD800 && Cp <= 0xDFFF))) && !(Len == 4 && (Cp < 0x10000 || Cp > 0x10FFFF));
    if (!Ok) {
      // B is at least 0x80 here, so the escape lies in U+DC80 to U+DCFF: byte FF becomes 0xDCFF.
      // Valid input never decodes to a lone surrogate, which keeps the escape unambiguous.
      Result.push_back(EscapeBadBytes ? static_cast<WideChar>(0xDC00 + B) : WideChar(0xFFFD));
      ++I;
      continue;
    }
    if (Cp >= 0x10000) {
      Cp -= 0x10000;
      Result.push_back(static_cast<WideChar>(0xD800 + (Cp >> 10)));
      Result.push_back(static_cast<WideChar>(0xDC00 + (Cp & 0x3FF)));
    } else {
      Result.push_back(static_cast<WideChar>(Cp));
    }
    I += Len;
  }
  return Result;
}

WideString FileNameToWide(std::string_view Bytes) { return StrictUtf8ToWide(Bytes, true); }

std::string FileNameBytes(WideStringView Name) {
  size_t Escaped = 0;
  for (size_t I = 0; I < Name.size(); ++I) {
    // A low surrogate behind a high one is half of a character, not an escape: D800 DC80 is
    // U+10080 and must reach WideToUtf8 whole.
    const bool Paired = I > 0 && IsHighSurrogate(Name[I - 1]);
    if (IsEscapedNameByte(Name[I]) && !Paired) ++Escaped;
  }
  if (Escaped == 0) return WideToUtf8(Name);
  // Runs between the escaped bytes as UTF-8, each escaped byte as itself.
  std::string Result;
  Result.reserve(Name.size() + 8);
  size_t From = 0;
  for (size_t I = 0; I < Name.size(); ++I) {
    const bool Paired = I > 0 && IsHighSurrogate(Name[I - 1]);
    if (!IsEscapedNameByte(Name[I]) || Paired) continue;
    Result += WideToUtf8(Name.substr(From, I - From));
    // Undoes the escape made by StrictUtf8ToWide: 'a', 0xDCFF, 'b' comes out as the bytes 61 FF
    // 62.
    Result.push_back(static_cast<char>(Name[I] - 0xDC00));
    From = I + 1;
  }
  Result += WideToUtf8(Name.substr(From));
  return Result;
}

std::string WideToUtf8(WideStringView Text) {
  const size_t N = Text.size();
  // Plain ASCII at the start, often the whole text, is copied unit by unit.
  size_t Ascii = 0;
  while (Ascii < N && Text[Ascii] < 0x80) ++Ascii;
  std::string Result(Ascii, '\0');
  for (size_t I = 0; I < Ascii; ++I) Result[I] = static_cast<char>(Text[I]);
  if (Ascii == N) return Result;
  Result.reserve(N);
  for (size_t I = Ascii; I < N; ++I) {
    uint32_t Cp = Text[I];
    if (IsHighSurrogate(Text[I]) && I + 1 < N && IsLowSurrogate(Text[I + 1])) {
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
    } else if (IsHighSurrogate(Text[I]) || IsLowSurrogate(Text[I])) {
      Cp = 0xFFFD;
    }
    if (Cp < 0x80) {
      Result.push_back(static_cast<char>(Cp));
    } else if (Cp < 0x800) {
      Result.push_back(static_cast<char>(0xC0 | (Cp >> 6)));
      Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else if (Cp < 0x10000) {
      Result.push_back(static_cast<char>(0xE0 | (Cp >> 12)));
      Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    } else {
      Result.push_back(static_cast<char>(0xF0 | (Cp >> 18)));
      Result.push_back(static_cast<char>(0x80 | ((Cp >> 12) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | ((Cp >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Cp & 0x3F)));
    }
  }
  return Result;
}

WideString AsciiToWide(std::string_view Text) {
  WideString Result(Text.size(), u'\0');
  for (size_t I = 0; I < Text.size(); ++I) {
    auto B = static_cast<unsigned char>(Text[I]);
    Result[I] = B < 0x80 ? B : 0xFFFD;
  }
  return Result;
}

std::string WideToAscii(WideStringView Text) {
  std::string Result(Text.size(), '\0');
  for (size_t I = 0; I < Text.size(); ++I) Result[I] = Text[I] < 0x80 ? static_cast<char>(Text[I]) : '?';
  return Result;
}

WideString IntToWide(int64_t Value) { return AsciiToWide(std::to_string(Value)); }

}  // namespace ql
