// The code pages the system knows, look-ups in their table, and every conversion between UTF-16
// text and the bytes of a code page.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

enum TQlEncodingFamily : uint8_t {
  efUtf8,
  efUtf16Le,
  efUtf16Be,
  efUnicodeEscape,  // no table row has it: output written with "\u" escapes
  efAnsi,
  efIso,
  efMac,
  efOem,
  efEbcdic,
  efOther
};
inline constexpr int EncodingFamilyCount = 10;

// A set of families: bit i stands for family i. The empty set means "any family" where a
// look-up takes one.
using TQlEncodingFamilies = uint32_t;
constexpr TQlEncodingFamilies EncodingFamilies(std::initializer_list<TQlEncodingFamily> Families) {
  TQlEncodingFamilies Result = 0;
  for (TQlEncodingFamily F : Families) Result |= TQlEncodingFamilies(1) << F;
  return Result;
}
constexpr bool InFamilies(TQlEncodingFamily Family, TQlEncodingFamilies Families) {
  return (Families >> Family) & 1;
}

// Which converters handle a code page on this machine: a set of these.
enum TQlCodePageConverter : uint8_t { cpcWindows, cpcMLang };
using TQlCodePageSupport = uint8_t;
inline constexpr TQlCodePageSupport CodePageSupportWindows = 1 << cpcWindows;
inline constexpr TQlCodePageSupport CodePageSupportMLang = 1 << cpcMLang;

struct TQlCodePageData {
  uint8_t Script;          // script number (see locale_tables.h); 0 for the Unicode encodings
  uint32_t CodePage;       // Windows code page number
  const char* Name;        // encoding name as XML declarations and target settings use it
  const char16_t* Description;
  TQlEncodingFamily Family;
  TQlCodePageSupport Support;  // filled on the row's first look-up (the whole table: every row)
};

inline constexpr int CodePageCount = 142;

// The 142 rows in their fixed order (look-ups take the first match). Support is filled on the
// first call, from the converters of the running machine.
std::span<const TQlCodePageData> CodePageTable();

// Table look-ups. Names compare exactly (letter case included) unless said otherwise.
const TQlCodePageData* FindCodePage(uint32_t CodePage);
const TQlCodePageData* FindCodePageByName(std::string_view Name);
const TQlCodePageData* FindCodePageByName(WideStringView Name);
std::string CodePageName(uint32_t CodePage);                 // "" when absent
uint32_t CodePageOfName(std::string_view Name);              // 0 when absent
uint32_t CodePageOfName(WideStringView Name);
TQlEncodingFamily EncodingFamilyOfCodePage(uint32_t CodePage);  // efOther when absent
// "utf-8", "UTF-16"/"unicode"/"ISO-10646-UCS-2"/"ucs-2", "unicodeFFFE" regardless of case,
// then the family of the exact table name; efOther when unknown.
TQlEncodingFamily EncodingFamilyOfName(std::string_view Name);
TQlEncodingFamily EncodingFamilyOfName(WideStringView Name);
uint8_t ScriptOfCodePage(uint32_t CodePage);                 // 0 when absent
TQlCodePageSupport CodePageSupport(uint32_t CodePage);       // empty when absent
bool IsMLangOnlyCodePage(uint32_t CodePage);
uint32_t DefaultCodePageOfScript(uint8_t Script);            // 1252 when no row has the script
bool HasWindowsCodePage(uint8_t Script);                     // one of the Windows ANSI rows has it
// Name of the first row with Script whose family is in Families (any when empty); "" when none.
std::string EncodingNameOfScript(uint8_t Script, TQlEncodingFamilies Families);
uint32_t LcidToAnsiCodePage(uint32_t Lcid);
// Start-up only: adds a converter to a row's Support; a page outside the table is ignored.
void MarkCodePageSupport(uint32_t CodePage, TQlCodePageConverter Converter);

// Conversions. Code page 0 is the system's ANSI code page (SystemSettings().AnsiCodePage).
// Every #0 of the input stands at the same place in the output. A code page no converter knows
// gives the empty result; characters a page cannot hold become its default character ("?").
AnsiString WideToAnsi(WideStringView S, uint32_t CodePage = 0);
WideString AnsiToWide(std::string_view S, uint32_t CodePage = 0);
// Text comes back unchanged from CodePage: the page holds every character of it (false for a
// page no converter knows).
bool CodePageHolds(WideStringView Text, uint32_t CodePage);
// The bytes of a file that names its encoding "gbk": GBK (code page 936), except the few pairs
// that the GB2312 table of the name's own code page (20936) reads otherwise and holds, which
// read and write as that page has them. GB2312 text thus reads as before, and what GBK adds to
// it is kept instead of lost.
WideString GbkToWide(std::string_view S);
AnsiString WideToGbk(WideStringView S);
// The bytes an encoding name stands for: the name's code page, whose bytes are GBK for the name
// "gbk" (the number 20936 alone stays GB2312). Readers that convert by a target's or a column's
// encoding name convert through it, as text files do.
struct TQlNamedCodePage {
  // A number alone is its own page.
  TQlNamedCodePage(uint32_t ACodePage = 0, bool AGbk = false) : CodePage(ACodePage), Gbk(AGbk) {}
  uint32_t CodePage;
  bool Gbk;
};
TQlNamedCodePage NamedCodePage(std::string_view Name);
AnsiString WideToAnsi(WideStringView S, TQlNamedCodePage Page);
WideString AnsiToWide(std::string_view S, TQlNamedCodePage Page);
bool CodePageHolds(WideStringView Text, TQlNamedCodePage Page);
// Other names files carry for pages of the table (as iconv, under libxml2, and Python take
// them), each with the table's own name of its page.
struct TQlCodePageAlias {
  const char* Alias;
  const char* Name;
};
std::span<const TQlCodePageAlias> CodePageAliases();
// The table's name of the page Alias names, letter case aside; nullptr for no alias.
const char* CodePageNameOfAlias(std::string_view Alias);
// The bytes that begin a character of two bytes in CodePage (0: the system's ANSI code page);
// nullptr for a page without any.
const std::array<bool, 256>* LeadBytesOf(uint32_t CodePage);

// The multi-language converter: converts the code pages only it handles, and enumerates the
// code pages it knows. One process-wide object; Available only ever goes from true to false.
class TMLang {
 public:
  using TCodePageCallback =
      std::function<void(uint32_t CodePage, const WideString& WebCharset, const WideString& Description)>;
  using TCodePageEvent = std::function<void(TMLang* Sender, uint32_t CodePage, const WideString& WebCharset,
                                            const WideString& Description)>;

  TMLang();
  ~TMLang();
  TMLang(const TMLang&) = delete;
  TMLang& operator=(const TMLang&) = delete;

  // Raise Exception "Could not initialize converter" / "Could convert the string" (MLang is then
  // switched off) or "Unknown code page" (it stays on).
  WideString ToUnicode(std::string_view Bytes, uint32_t CodePage);
  AnsiString FromUnicode(WideStringView Text, uint32_t CodePage);
  void EnumCodePages(const TCodePageCallback& Callback);

  int32_t LastResult = 0;
  std::atomic<bool> Available{true};
  TCodePageEvent OnCodePage;

 private:
  void CheckResult(const char16_t* FailureMessage);
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;  // the converter objects, created on first use
  std::recursive_mutex FLock;
};

// The process-wide converter; reset in tests to a fresh one (Available again).
TMLang& MLangConverter();
void ResetMLangConverter();

}  // namespace ql
