// Code-page conversion of the machine, over ICU converters (glibc's iconv for the few pages ICU
// lacks): a layer that stands where the system's own multi-byte conversion functions stand, and a
// multi-language layer that converts the few pages only it handles and enumerates the pages it
// knows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// ICU converter name of a Windows code page; nullptr when ICU has none for it.
const char* IcuConverterNameOfCodePage(uint32_t CodePage);
// What converts a page on this machine: "ICU", "iconv", "UTF-16" (bytes copied unit by unit);
// nullptr when nothing does.
const char* CodePageBackEnd(uint32_t CodePage);

// --- system layer ---
// The code pages it converts (those whose ICU converter or iconv page opens), ascending.
std::vector<uint32_t> PlatformEnumSystemCodePages();
bool PlatformIsValidCodePage(uint32_t CodePage);
// False (and Out empty) when the page is unknown to this layer or the input is empty.
// Characters the page cannot hold become its default character ("?"); malformed bytes become
// U+FFFD. Every byte and unit is converted, #0 included.
bool PlatformMultiByteToWide(uint32_t CodePage, std::string_view Bytes, std::u16string& Out);
bool PlatformWideToMultiByte(uint32_t CodePage, std::u16string_view Text, std::string& Out);
// The bytes that begin a character of two bytes in a double-byte page (as IsDBCSLeadByteEx tells
// them); nullptr for a page without any, or one this layer does not know. Found once per page.
const std::array<bool, 256>* PlatformLeadBytes(uint32_t CodePage);

// --- multi-language layer ---
// Result codes of the multi-language layer.
inline constexpr int32_t MLANG_S_OK = 0;
inline constexpr int32_t MLANG_S_FALSE = 1;
inline constexpr int32_t MLANG_E_FAIL = int32_t(0x80004005u);

struct TIcuCodePageInfo {
  uint32_t CodePage;
  std::u16string WebCharset;   // at most 50 characters
  std::u16string Description;  // at most 64 characters
};

class TIcuMultiLanguage {
 public:
  // Every code page the layer knows, ascending.
  int32_t EnumCodePages(std::vector<TIcuCodePageInfo>& CodePages);
  // Whether EnumCodePages lists the page, without opening the converters of the others.
  static bool HasCodePage(uint32_t CodePage);
};

// A converter between two code pages, one of them 1200 (UTF-16 little endian), as the
// multi-language layer offers it. Not for use by two threads at once.
class TIcuConvertCharset {
 public:
  TIcuConvertCharset() = default;
  ~TIcuConvertCharset();
  TIcuConvertCharset(const TIcuConvertCharset&) = delete;
  TIcuConvertCharset& operator=(const TIcuConvertCharset&) = delete;

  // S_FALSE when the layer does not know the pair, E_FAIL when its converter will not open.
  int32_t Initialize(uint32_t FromCodePage, uint32_t ToCodePage);
  int32_t DoConversionToUnicode(std::string_view Bytes, std::u16string& Out);
  int32_t DoConversionFromUnicode(std::u16string_view Text, std::string& Out);

 private:
  void Close();
  uint32_t FFrom = 0, FTo = 0;
  void* FConverter = nullptr;  // UConverter of the non-UTF-16 side
};

// Pages the multi-language layer handles and the system layer does not.
bool IsMultiLanguageOnlyCodePage(uint32_t CodePage);

}  // namespace ql
