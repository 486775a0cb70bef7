/*
 * Looks up code pages by number, name, script or locale in the table CodePageRows, and converts
 * text between UTF-16 and the bytes of a page. Look-ups that hand out a row pass through
 * EnsureSupport, which finds once per row which converters handle its page. WideToAnsi and
 * AnsiToWide resolve page 0, cut the text at zeros and send the pieces either to the shared TMLang
 * object, for pages only it handles, or to the platform's conversion. The name "gbk" takes its own
 * path: page 936 with the few pairs that page 20936 reads differently put in by hand. TMLang keeps
 * its ICU objects and last result under one lock, and a hard failure switches it off until
 * ResetMLangConverter makes a new one.
 */
#include "core/code_pages.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "platform/icu_codepage.h"
#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {

namespace code_page_detail {
// Not const, because each row's Support is written after start-up by EnsureSupport and
// MarkCodePageSupport.
extern TQlCodePageData CodePageRows[CodePageCount];
}
using code_page_detail::CodePageRows;

namespace {

// Which converters handle a row's page (the pages each layer enumerates), found when the row is
// first read: the answer opens the page's converter, and a run mostly reads a few of the rows.
std::once_flag GRowSupportOnce[CodePageCount];

// Row must point into CodePageRows or be null: its distance from the start of the table picks the
// once-flag. Threads that meet on the first look-up wait for one probe, and if the probe throws,
// the flag stays unset and the next look-up tries again.
const TQlCodePageData* EnsureSupport(TQlCodePageData* Row) {
  if (!Row) return nullptr;
  std::call_once(GRowSupportOnce[Row - CodePageRows], [Row] {
    TQlCodePageSupport Support = 0;
    if (PlatformIsValidCodePage(Row->CodePage)) Support |= CodePageSupportWindows;
    if (TIcuMultiLanguage::HasCodePage(Row->CodePage)) Support |= CodePageSupportMLang;
    Row->Support = Support;
  });
  return Row;
}

// Equality that folds only A to Z, by adding 32 ('K', 75, becomes 'k', 107), so the system's
// locale has no say in which names match.
template <class C>
bool SameText(std::basic_string_view<C> A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char32_t X = A[I], Y = uint8_t(B[I]);
    if (X >= 'A' && X <= 'Z') X += 32;
    if (Y >= 'A' && Y <= 'Z') Y += 32;
    if (X != Y) return false;
  }
  return true;
}

// Case counts here, unlike in SameText. The test for B's end comes first, so a longer A never
// reads past B's terminator.
template <class C>
bool SameExact(std::basic_string_view<C> A, const char* B) {
  size_t I = 0;
  for (; I < A.size(); ++I)
    if (B[I] == 0 || char32_t(A[I]) != char32_t(uint8_t(B[I]))) return false;
  // B must end here too, or "utf" would match "utf-8".
  return B[I] == 0;
}

// The first row of a name wins: "iso-2022-jp" stands at 50220 and again at 50222, and the look-up
// gives 50220.
template <class C>
const TQlCodePageData* FindByName(std::basic_string_view<C> Name) {
  for (TQlCodePageData& Row : CodePageRows)
    if (SameExact(Name, Row.Name)) return EnsureSupport(&Row);
  return nullptr;
}

// The Unicode names are tried first and in any case, so "UTF-8" is recognised although the table's
// exact match knows only "utf-8", and "UTF-16" although no row has that name. The remaining names
// need the table's own spelling; an unknown one gives efOther.
template <class C>
TQlEncodingFamily FamilyOfName(std::basic_string_view<C> Name) {
  if (SameText(Name, "utf-8")) return efUtf8;
  for (const char* U16 : {"UTF-16", "unicode", "ISO-10646-UCS-2", "ucs-2"})
    if (SameText(Name, U16)) return efUtf16Le;
  if (SameText(Name, "unicodeFFFE")) return efUtf16Be;
  const TQlCodePageData* Row = FindByName(Name);
  return Row ? Row->Family : efOther;
}

// Index of the first #0 unit, or npos. Four units at a time: conversions of long texts scan their
// whole input for zeros before converting, and a unit-by-unit loop costs as much as the conversion.
size_t FindZero(WideStringView S) {
  const char16_t* P = S.data();
  size_t N = S.size(), I = 0;
  for (; I + 4 <= N; I += 4) {
    uint64_t X;
    // Copied rather than read through a cast pointer, since the text is only aligned for two-byte
    // units.
    std::memcpy(&X, P + I, sizeof X);
    // Non-zero exactly when one of the four units is zero. A zero unit becomes FFFF hex on
    // subtraction and keeps its top bit; 0041 becomes 0040 and has none; 8001 becomes 8000, but ~X
    // clears that bit. A borrow can only start at a zero unit, so a wrongly flagged neighbour
    // never appears without a real zero.
    if ((X - 0x0001000100010001ull) & ~X & 0x8000800080008000ull) break;
  }
  // Finds the exact place within the flagged four units, and also handles the last one to three
  // units of the text. Going unit by unit makes the result independent of byte order.
  for (; I < N; ++I)
    if (P[I] == 0) return I;
  return WideStringView::npos;
}

// The inner search counts from From, so From is added back to give an index into S. A start at or
// past the end gives npos, which the splitting loop relies on when the text ends in a zero.
size_t FindZero(WideStringView S, size_t From) {
  if (From >= S.size()) return WideStringView::npos;
  size_t I = FindZero(S.substr(From));
  return I == WideStringView::npos ? I : From + I;
}

// Page 0 stands for the system's ANSI page. It is resolved before anything else, because the table
// has no row 0 and the checks for UTF-16 and for the converter need the real number.
uint32_t ResolveCodePage(uint32_t CodePage) { return CodePage == 0 ? SystemSettings().AnsiCodePage : CodePage; }

// UTF-16 in bytes holds #0 units as two zero bytes, so it is converted whole, never split.
bool IsUtf16CodePage(uint32_t CodePage) { return CodePage == 1200 || CodePage == 1201; }

// A page of the table that no converter here handles would lose every character: say so instead.
// (Pages outside the table give nothing, as the system's conversion does.) Asked only when a
// conversion gave nothing, so converted text pays nothing for it.
void CheckConvertible(uint32_t CodePage) {
  const TQlCodePageData* Row = FindCodePage(CodePage);
  if (Row && Row->Support == 0)
    throw Exception(Format(res::SNoCodePageConverter, {int64_t(CodePage), AsciiToWide(Row->Name)}));
}

// Converts a piece that holds no zeros, unless the page is UTF-16. Once a hard failure has cleared
// Available, even pages that only TMLang handles go to the platform's conversion.
AnsiString WidePieceToAnsi(WideStringView Piece, uint32_t CodePage) {
  if (Piece.empty()) return {};
  if (IsMLangOnlyCodePage(CodePage) && MLangConverter().Available) return MLangConverter().FromUnicode(Piece, CodePage);
  AnsiString Out;
  // A refusal throws only if the page has a row without any converter; otherwise Out is returned
  // as the call left it.
  if (!PlatformWideToMultiByte(CodePage, Piece, Out)) CheckConvertible(CodePage);
  return Out;
}

// The mirror of WidePieceToAnsi, with the same choice of converter and the same check after a
// refusal.
WideString AnsiPieceToWide(std::string_view Piece, uint32_t CodePage) {
  if (Piece.empty()) return {};
  if (IsMLangOnlyCodePage(CodePage) && MLangConverter().Available) return MLangConverter().ToUnicode(Piece, CodePage);
  WideString Out;
  if (!PlatformMultiByteToWide(CodePage, Piece, Out)) CheckConvertible(CodePage);
  return Out;
}

}  // namespace

// Fills Support for the whole table before handing it out, so the first call probes each row not
// yet looked up. Prefer FindCodePage when one row is enough.
std::span<const TQlCodePageData> CodePageTable() {
  for (TQlCodePageData& Row : CodePageRows) EnsureSupport(&Row);
  return {CodePageRows, CodePageCount};
}

const TQlCodePageData* FindCodePage(uint32_t CodePage) {
  for (TQlCodePageData& Row : CodePageRows)
    if (Row.CodePage == CodePage) return EnsureSupport(&Row);
  return nullptr;
}

const TQlCodePageData* FindCodePageByName(std::string_view Name) { return FindByName(Name); }
const TQlCodePageData* FindCodePageByName(WideStringView Name) { return FindByName(Name); }

std::string CodePageName(uint32_t CodePage) {
  const TQlCodePageData* Row = FindCodePage(CodePage);
  return Row ? Row->Name : "";
}

// An unknown name gives 0, the number the conversions take for the system's ANSI page, so a caller
// that must tell the two apart has to test for 0 first.
uint32_t CodePageOfName(std::string_view Name) {
  const TQlCodePageData* Row = FindByName(Name);
  return Row ? Row->CodePage : 0;
}

uint32_t CodePageOfName(WideStringView Name) {
  const TQlCodePageData* Row = FindByName(Name);
  return Row ? Row->CodePage : 0;
}

TQlEncodingFamily EncodingFamilyOfCodePage(uint32_t CodePage) {
  const TQlCodePageData* Row = FindCodePage(CodePage);
  return Row ? Row->Family : efOther;
}

TQlEncodingFamily EncodingFamilyOfName(std::string_view Name) { return FamilyOfName(Name); }
TQlEncodingFamily EncodingFamilyOfName(WideStringView Name) { return FamilyOfName(Name); }

uint8_t ScriptOfCodePage(uint32_t CodePage) {
  const TQlCodePageData* Row = FindCodePage(CodePage);
  return Row ? Row->Script : 0;
}

TQlCodePageSupport CodePageSupport(uint32_t CodePage) {
  const TQlCodePageData* Row = FindCodePage(CodePage);
  return Row ? Row->Support : 0;
}

// Compares the whole set, not one bit: a page that Windows handles as well, or that was marked
// with a further converter, is not counted.
bool IsMLangOnlyCodePage(uint32_t CodePage) { return CodePageSupport(CodePage) == CodePageSupportMLang; }

// The table's order makes the choice: script 1 gives 1252 because that row comes before 1250, and
// script 15, which has no Windows page, gives 57002. A script without a row gives 1252. Support is
// not needed, so no converter is probed.
uint32_t DefaultCodePageOfScript(uint8_t Script) {
  for (const TQlCodePageData& Row : CodePageRows)
    if (Row.Script == Script) return Row.CodePage;
  return 1252;
}

bool HasWindowsCodePage(uint8_t Script) {
  // The Windows pages are the first 14 rows, 0 to 13; a row inserted among them or moved would
  // make this bound wrong.
  for (int I = 0; I < 14; ++I)
    if (CodePageRows[I].Script == Script) return true;
  return false;
}

// Gives the first row of the script whose family is in the set, where an empty set (0) admits
// every family. For script 3, that is "windows-1251" with an empty set and "iso-8859-5" with only
// efIso. No match gives an empty string.
std::string EncodingNameOfScript(uint8_t Script, TQlEncodingFamilies Families) {
  for (const TQlCodePageData& Row : CodePageRows)
    if (Row.Script == Script && (Families == 0 || InFamilies(Row.Family, Families))) return Row.Name;
  return {};
}

uint32_t LcidToAnsiCodePage(uint32_t Lcid) {
  // The low ten bits are the primary language and the six above them the sublanguage: 0404 hex
  // gives 4 and 1, 0804 hex gives 4 and 2.
  uint32_t Primary = Lcid & 0x3FF, Sub = (Lcid >> 10) & 0x3F;
  // Chinese is decided by sublanguage before the system is asked: 0404 hex gives 950 and 0804 hex
  // gives 936.
  if (Primary == 0x04) return (Sub == 1 || Sub == 3 || Sub == 5) ? 950 : 936;

  std::u16string Answer = PlatformGetLocaleInfo(Lcid & 0xFFFF, LOCALE_IDEFAULTANSICODEPAGE);
  uint32_t Number = 0;
  for (char16_t C : Answer) {
    // The bound is tested before multiplying, so Number reaches at most 1,000,000,009 and cannot
    // overflow 32 bits. A unit that is no digit discards the whole answer.
    if (C < u'0' || C > u'9' || Number > 100000000) {
      Number = 0;
      break;
    }
    Number = Number * 10 + (C - u'0');
  }
  // An empty, malformed or "0" answer leaves 0 and falls through to the fixed choice by language
  // below.
  if (Number >= 1) return Number;

  switch (Primary) {
    case 0x01: case 0x29:
      return 1256;
    case 0x02: case 0x19: case 0x22: case 0x23:
      return 1251;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24:
      return 1250;
    case 0x08:
      return 1253;
    case 0x0D:
      return 1255;
    case 0x11:
      return 932;
    case 0x12:
      return 949;
    case 0x1E:
      return 874;
    case 0x1F:
      return 1254;
    case 0x25: case 0x26: case 0x27:
      return 1257;
    case 0x2A:
      return 1258;
    case 0x1A:
      // This language is written in two scripts, so the sublanguage decides: 041A hex (1) gives
      // 1250, 0C1A hex (3) gives 1251.
      return (Sub == 1 || Sub == 2) ? 1250 : 1251;
    case 0x2C: case 0x43:
      return Sub == 2 ? 1251 : 1254;
    default:
      return 1252;
  }
}

void MarkCodePageSupport(uint32_t CodePage, TQlCodePageConverter Converter) {
  for (TQlCodePageData& Row : CodePageRows)
    if (Row.CodePage == CodePage) {
      // The probe assigns Support outright, so it must run before the bit is added; a mark set
      // earlier would be wiped by the row's first look-up.
      EnsureSupport(&Row);
      Row.Support |= TQlCodePageSupport(1 << Converter);
    }
}

// Text with zeros is converted piece by piece and each zero is put back by hand. For "ab", zero,
// "c" the loop converts "ab", adds a zero byte, starts again at 3 and converts "c". A zero at the
// end leaves an empty last piece, which adds nothing.
AnsiString WideToAnsi(WideStringView S, uint32_t CodePage) {
  CodePage = ResolveCodePage(CodePage);
  if (IsUtf16CodePage(CodePage) || FindZero(S) == WideStringView::npos) return WidePieceToAnsi(S, CodePage);
  AnsiString Result;
  size_t Start = 0;
  for (;;) {
    size_t Zero = FindZero(S, Start);
    Result += WidePieceToAnsi(S.substr(Start, Zero == WideStringView::npos ? WideStringView::npos : Zero - Start),
                              CodePage);
    if (Zero == WideStringView::npos) break;
    Result += '\0';
    Start = Zero + 1;
  }
  return Result;
}

// The same splitting as in WideToAnsi, in the other direction. Bytes of a UTF-16 page stay whole,
// since 41 00 hex is one character and not a letter followed by a zero.
WideString AnsiToWide(std::string_view S, uint32_t CodePage) {
  CodePage = ResolveCodePage(CodePage);
  if (IsUtf16CodePage(CodePage) || S.find('\0') == std::string_view::npos) return AnsiPieceToWide(S, CodePage);
  WideString Result;
  size_t Start = 0;
  for (;;) {
    size_t Zero = S.find('\0', Start);
    Result += AnsiPieceToWide(
        S.substr(Start, Zero == std::string_view::npos ? std::string_view::npos : Zero - Start), CodePage);
    if (Zero == std::string_view::npos) break;
    Result += u'\0';
    Start = Zero + 1;
  }
  return Result;
}

// Tests by a round trip: a character the page lacks is lost or replaced on the way out, so the
// text comes back different. A converter that throws counts as "does not hold" rather than as an
// error, and empty text is held by any page.
bool CodePageHolds(WideStringView Text, uint32_t CodePage) {
  try {
    return AnsiToWide(WideToAnsi(Text, CodePage), CodePage) == Text;
  } catch (const Exception&) {
    return false;
  }
}

namespace {

constexpr uint32_t GbkCodePage = 936;
constexpr uint32_t Gb2312CodePage = 20936;

struct TGbkExceptions {
  // Pairs of the GB2312 rows (A1 to FE hex, both bytes) that both pages read as a character,
  // but not the same one (the middle dot, the dash and the apostrophe), and 20936's readings.
  std::vector<std::pair<AnsiString, WideString>> Pairs;
};

// Also true for an empty reading or one of several units, so a pair passes only if it reads as
// exactly one UTF-16 unit that is neither private (E000 to F8FF hex) nor the replacement
// character.
bool IsPrivateOrReplacement(WideStringView Text) {
  return Text.size() != 1 || Text[0] == u'\xFFFD' || (Text[0] >= 0xE000 && Text[0] <= 0xF8FF);
}

// Built on first use by converting 94 x 94 = 8836 pairs through both pages, then shared by
// GbkToWide and WideToGbk. If a page cannot be converted, the exception leaves the table unbuilt
// and the next call starts over.
const TGbkExceptions& GbkExceptions() {
  static const TGbkExceptions Table = [] {
    TGbkExceptions T;
    for (int Lead = 0xA1; Lead <= 0xFE; ++Lead)
      for (int Trail = 0xA1; Trail <= 0xFE; ++Trail) {
        const AnsiString Pair{char(Lead), char(Trail)};
        const WideString Old = AnsiToWide(Pair, Gb2312CodePage);
        const WideString New = AnsiToWide(Pair, GbkCodePage);
        if (IsPrivateOrReplacement(Old) || IsPrivateOrReplacement(New) || Old == New) continue;
        T.Pairs.emplace_back(Pair, Old);
      }
    return T;
  }();
  return Table;
}

}  // namespace

// Run is the start of the bytes not yet converted. Ordinary text gathers there and goes through
// page 936 in one call; an exceptional pair first flushes it, then adds its own reading.
WideString GbkToWide(std::string_view S) {
  const auto& Pairs = GbkExceptions().Pairs;
  WideString Result;
  size_t Run = 0;
  for (size_t I = 0; I < S.size();) {
    const uint8_t Lead = uint8_t(S[I]);
    // Bytes outside 81 to FE hex stand alone, and a lead byte at the very end has no partner, so
    // each is stepped over singly and left to page 936.
    if (Lead < 0x81 || Lead == 0xFF || I + 1 == S.size()) {
      ++I;
      continue;
    }
    const std::string_view Pair = S.substr(I, 2);
    const auto It = std::find_if(Pairs.begin(), Pairs.end(), [&](const auto& P) { return P.first == Pair; });
    if (It != Pairs.end()) {
      Result += AnsiToWide(S.substr(Run, I - Run), GbkCodePage);
      Result += It->second;
      Run = I + 2;
    }
    // Steps over both bytes even when the pair is ordinary, to stay on character boundaries: B0 A1
    // A4 A4 hex is looked up as B0A1 and A4A4, never as the A1A4 in the middle.
    I += 2;
  }
  // A match sets Run to at least 2, so 0 means no exceptional pair was met and the whole text can
  // be converted at once.
  if (Run == 0) return AnsiToWide(S, GbkCodePage);
  Result += AnsiToWide(S.substr(Run), GbkCodePage);
  return Result;
}

// The reverse of GbkToWide: a unit equal to an exceptional reading is written as that reading's
// pair, and the runs between go through page 936. Working by single units is enough because the
// table holds only one-unit readings.
AnsiString WideToGbk(WideStringView S) {
  const auto& Pairs = GbkExceptions().Pairs;
  AnsiString Result;
  size_t Run = 0;
  for (size_t I = 0; I < S.size(); ++I) {
    const auto It = std::find_if(Pairs.begin(), Pairs.end(),
                                 [&](const auto& P) { return P.second.size() == 1 && P.second[0] == S[I]; });
    if (It == Pairs.end()) continue;
    Result += WideToAnsi(S.substr(Run, I - Run), GbkCodePage);
    Result += It->first;
    Run = I + 1;
  }
  if (Run == 0) return WideToAnsi(S, GbkCodePage);
  Result += WideToAnsi(S.substr(Run), GbkCodePage);
  return Result;
}

// Remembers that the page was asked for as "gbk", which the number 20936 alone does not tell: the
// overloads below then use the GBK functions, while a plain 20936 goes through that page's own
// converter.
TQlNamedCodePage NamedCodePage(std::string_view Name) {
  const uint32_t CodePage = CodePageOfName(Name);
  return {CodePage, CodePage == Gb2312CodePage && SameText(Name, "gbk")};
}

AnsiString WideToAnsi(WideStringView S, TQlNamedCodePage Page) {
  return Page.Gbk ? WideToGbk(S) : WideToAnsi(S, Page.CodePage);
}

WideString AnsiToWide(std::string_view S, TQlNamedCodePage Page) {
  return Page.Gbk ? GbkToWide(S) : AnsiToWide(S, Page.CodePage);
}

// The round trip must use the GBK pair of functions in both directions, so that it judges the same
// conversion the text will really get.
bool CodePageHolds(WideStringView Text, TQlNamedCodePage Page) {
  if (!Page.Gbk) return CodePageHolds(Text, Page.CodePage);
  try {
    return GbkToWide(WideToGbk(Text)) == Text;
  } catch (const Exception&) {
    return false;
  }
}

namespace {

// The right-hand names must be spelled exactly as in CodePageRows, capitals included ("DOS-862",
// "CP870"), because the look-up by name is case-sensitive.
const TQlCodePageAlias GCodePageAliases[] = {
    // Windows pages.
    {"cp1250", "windows-1250"}, {"cp1251", "windows-1251"}, {"cp1252", "windows-1252"}, {"ms-ansi", "windows-1252"},
    {"cp1253", "windows-1253"}, {"cp1254", "windows-1254"}, {"cp1255", "windows-1255"}, {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"}, {"cp1258", "windows-1258"}, {"cp874", "windows-874"},
    {"cp932", "shift_jis"}, {"ms932", "shift_jis"}, {"windows-31j", "shift_jis"}, {"ms_kanji", "shift_jis"},
    {"sjis", "shift_jis"}, {"shift-jis", "shift_jis"}, {"csshiftjis", "shift_jis"},
    {"cp936", "gb2312"}, {"ms936", "gb2312"}, {"windows-936", "gb2312"},
    {"cp949", "ks_c_5601-1987"}, {"ms949", "ks_c_5601-1987"}, {"uhc", "ks_c_5601-1987"},
    {"cp950", "big5"}, {"ms950", "big5"}, {"csbig5", "big5"},
    // ISO pages.
    {"latin1", "iso-8859-1"}, {"l1", "iso-8859-1"}, {"iso8859-1", "iso-8859-1"}, {"iso_8859-1", "iso-8859-1"},
    {"iso_8859-1:1987", "iso-8859-1"}, {"iso-ir-100", "iso-8859-1"}, {"cp819", "iso-8859-1"},
    {"ibm819", "iso-8859-1"}, {"csisolatin1", "iso-8859-1"},
    {"latin2", "iso-8859-2"}, {"l2", "iso-8859-2"}, {"iso8859-2", "iso-8859-2"}, {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"}, {"iso-ir-101", "iso-8859-2"}, {"csisolatin2", "iso-8859-2"},
    {"latin3", "iso-8859-3"}, {"l3", "iso-8859-3"}, {"iso8859-3", "iso-8859-3"}, {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"}, {"iso-ir-109", "iso-8859-3"}, {"csisolatin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"}, {"l4", "iso-8859-4"}, {"iso8859-4", "iso-8859-4"}, {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"}, {"iso-ir-110", "iso-8859-4"}, {"csisolatin4", "iso-8859-4"},
    {"cyrillic", "iso-8859-5"}, {"iso8859-5", "iso-8859-5"}, {"iso_8859-5", "iso-8859-5"},
    {"iso_8859-5:1988", "iso-8859-5"}, {"iso-ir-144", "iso-8859-5"}, {"csisolatincyrillic", "iso-8859-5"},
    {"arabic", "iso-8859-6"}, {"iso8859-6", "iso-8859-6"}, {"iso_8859-6", "iso-8859-6"},
    {"iso_8859-6:1987", "iso-8859-6"}, {"iso-ir-127", "iso-8859-6"}, {"ecma-114", "iso-8859-6"},
    {"csisolatinarabic", "iso-8859-6"},
    {"greek", "iso-8859-7"}, {"greek8", "iso-8859-7"}, {"iso8859-7", "iso-8859-7"}, {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"}, {"iso-ir-126", "iso-8859-7"}, {"ecma-118", "iso-8859-7"},
    {"elot_928", "iso-8859-7"}, {"csisolatingreek", "iso-8859-7"},
    {"hebrew", "iso-8859-8"}, {"iso8859-8", "iso-8859-8"}, {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"}, {"iso-ir-138", "iso-8859-8"}, {"csisolatinhebrew", "iso-8859-8"},
    {"latin5", "iso-8859-9"}, {"l5", "iso-8859-9"}, {"iso8859-9", "iso-8859-9"}, {"iso_8859-9", "iso-8859-9"},
    {"iso_8859-9:1989", "iso-8859-9"}, {"iso-ir-148", "iso-8859-9"}, {"csisolatin5", "iso-8859-9"},
    {"latin9", "iso-8859-15"}, {"latin-9", "iso-8859-15"}, {"l9", "iso-8859-15"}, {"iso8859-15", "iso-8859-15"},
    {"iso_8859-15", "iso-8859-15"},
    {"csiso2022kr", "iso-2022-kr"},
    // Mac pages.
    {"macroman", "macintosh"}, {"mac", "macintosh"}, {"csmacintosh", "macintosh"}, {"macgreek", "x-mac-greek"},
    {"maccyrillic", "x-mac-cyrillic"}, {"maccentraleurope", "x-mac-latin"}, {"maclatin2", "x-mac-latin"},
    {"maciceland", "x-mac-icelandic"}, {"macturkish", "x-mac-turkish"},
    // OEM pages.
    {"cp737", "ibm737"}, {"cp775", "ibm775"}, {"cp850", "ibm850"}, {"850", "ibm850"}, {"cp852", "ibm852"},
    {"852", "ibm852"}, {"cp855", "ibm855"}, {"cp857", "ibm857"}, {"cp858", "ibm858"}, {"cp860", "ibm860"},
    {"cp861", "ibm861"}, {"cp862", "DOS-862"}, {"ibm862", "DOS-862"}, {"cp863", "DOS-863"}, {"ibm863", "DOS-863"},
    {"cp864", "DOS-864"}, {"ibm864", "DOS-864"}, {"cp865", "DOS-865"}, {"ibm865", "DOS-865"},
    {"ibm866", "cp866"}, {"866", "cp866"}, {"csibm866", "cp866"}, {"cp869", "ibm869"},
    // EBCDIC pages.
    {"ibm870", "CP870"}, {"cp875", "x-EBCDIC-GreekModern"}, {"ibm1026", "CP1026"}, {"ibm1047", "ebcdic-1047"},
    {"cp1047", "ebcdic-1047"}, {"cp1140", "x-ebcdic-cp-us-euro"}, {"ibm1140", "x-ebcdic-cp-us-euro"},
    // The others.
    {"ascii", "us-ascii"}, {"us", "us-ascii"}, {"ansi_x3.4-1968", "us-ascii"}, {"iso646-us", "us-ascii"},
    {"iso-ir-6", "us-ascii"}, {"csascii", "us-ascii"}, {"cp367", "us-ascii"}, {"ibm367", "us-ascii"},
    {"cskoi8r", "koi8-r"}, {"eucjp", "euc-jp"}, {"ujis", "euc-jp"}, {"euccn", "euc-cn"}, {"euckr", "euc-kr"},
    {"euctw", "euc-tw"}, {"hz", "hz-gb-2312"}, {"gb18030-2000", "GB18030"}, {"cp1361", "Johab"},
};

}  // namespace

std::span<const TQlCodePageAlias> CodePageAliases() { return GCodePageAliases; }

// Aliases match in any case: "SJIS" gives "shift_jis", which CodePageOfName turns into 932. A name
// that is only in the table, not an alias, gives null, so callers look there separately.
const char* CodePageNameOfAlias(std::string_view Alias) {
  for (const TQlCodePageAlias& A : GCodePageAliases)
    if (SameText(Alias, A.Alias)) return A.Name;
  return nullptr;
}

const std::array<bool, 256>* LeadBytesOf(uint32_t CodePage) { return PlatformLeadBytes(ResolveCodePage(CodePage)); }

// --- TMLang ---

struct TMLang::TImpl {
  std::unique_ptr<TIcuMultiLanguage> MultiLanguage;
  std::unique_ptr<TIcuConvertCharset> ConvertCharset;
};

TMLang::TMLang() : FImpl(std::make_unique<TImpl>()) {}
// Defined here, where TImpl is complete, so that its members can be destroyed.
TMLang::~TMLang() = default;

// Must follow each converter call directly, while LastResult is still that call's. A hard failure
// also clears Available, which steers later pieces to the platform; an unknown page throws but
// leaves the converter in use for other pages. Other results pass.
void TMLang::CheckResult(const char16_t* FailureMessage) {
  if (LastResult == MLANG_E_FAIL) {
    Available = false;
    throw Exception(FailureMessage);
  }
  if (LastResult == MLANG_S_FALSE) throw Exception(res::SUnknownCodePage);
}

WideString TMLang::ToUnicode(std::string_view Bytes, uint32_t CodePage) {
  // Covers LastResult and the one converter, which is set up anew for each call; without it
  // another thread could change the page between Initialize and the conversion.
  std::lock_guard<std::recursive_mutex> Lock(FLock);
  if (!FImpl->ConvertCharset) FImpl->ConvertCharset = std::make_unique<TIcuConvertCharset>();
  LastResult = FImpl->ConvertCharset->Initialize(CodePage, 1200);
  CheckResult(res::SCouldNotInitializeConverter);
  WideString Out;
  LastResult = FImpl->ConvertCharset->DoConversionToUnicode(Bytes, Out);
  CheckResult(res::SCouldConvertTheString);
  return Out;
}

AnsiString TMLang::FromUnicode(WideStringView Text, uint32_t CodePage) {
  std::lock_guard<std::recursive_mutex> Lock(FLock);
  if (!FImpl->ConvertCharset) FImpl->ConvertCharset = std::make_unique<TIcuConvertCharset>();
  LastResult = FImpl->ConvertCharset->Initialize(1200, CodePage);
  CheckResult(res::SCouldNotInitializeConverter);
  AnsiString Out;
  LastResult = FImpl->ConvertCharset->DoConversionFromUnicode(Text, Out);
  CheckResult(res::SCouldConvertTheString);
  return Out;
}

void TMLang::EnumCodePages(const TCodePageCallback& Callback) {
  std::lock_guard<std::recursive_mutex> Lock(FLock);
  if (!FImpl->MultiLanguage) FImpl->MultiLanguage = std::make_unique<TIcuMultiLanguage>();
  std::vector<TIcuCodePageInfo> Pages;
  LastResult = FImpl->MultiLanguage->EnumCodePages(Pages);
  if (LastResult != MLANG_S_OK) throw Exception(u"");
  for (const TIcuCodePageInfo& Page : Pages) {
    // The callbacks run with the lock held. The mutex is recursive, so a callback may convert text
    // through this same object on this thread, while other threads wait until the listing ends.
    if (Callback) Callback(Page.CodePage, Page.WebCharset, Page.Description);
    if (OnCodePage) OnCodePage(this, Page.CodePage, Page.WebCharset, Page.Description);
  }
}

namespace {
std::unique_ptr<TMLang>& MLangSlot() {
  static std::unique_ptr<TMLang> Slot = std::make_unique<TMLang>();
  return Slot;
}
}  // namespace

TMLang& MLangConverter() { return *MLangSlot(); }
// Destroys the old object and starts with a new one, without the failure recorded in the old. A
// reference taken from MLangConverter before this call is no longer valid, so fetch it afresh
// rather than keep it.
void ResetMLangConverter() { MLangSlot() = std::make_unique<TMLang>(); }

}  // namespace ql
