#include "platform/icu_codepage.h"

#include <errno.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/udata.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

// The package of our own converters (see platform/CMakeLists.txt).
extern const unsigned char QlCodePagePackage[];

namespace ql {

namespace {

struct TPageMap {
  uint32_t CodePage;
  const char* IcuName;
};

// Windows code pages and the ICU converters that carry their tables, ascending. Names with the
// prefix "ql:" are converters of our own package, made from the tables in platform/data. Pages
// with no converter are absent and behave as unknown pages.
constexpr TPageMap GPages[] = {
    {437, "ql:microsoft-437"},
    {708, "ASMO-708"},
    {720, "ql:microsoft-720"},
    {737, "ibm-737_P100-1997"},
    {775, "ibm-775_P100-1996"},
    {850, "ibm-850_P100-1995"},
    {852, "ql:microsoft-852"},
    {855, "ibm-855_P100-1995"},
    {857, "ibm-857_P100-1995"},
    {858, "ibm-858_P100-1997"},
    {860, "ql:microsoft-860"},
    {861, "ql:microsoft-861"},
    {862, "ql:microsoft-862"},
    {863, "ql:microsoft-863"},
    {864, "ibm-864_X110-1999"},
    {865, "ql:microsoft-865"},
    {866, "ibm-866_P100-1995"},
    {869, "ql:microsoft-869"},
    {870, "ibm-870_P100-1995"},
    {874, "windows-874-2000"},
    {875, "ibm-875_P100-1995"},
    {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},
    {949, "windows-949-2000"},
    {950, "windows-950-2000"},
    {1026, "ibm-1026_P100-1995"},
    {1047, "ibm-1047_P100-1995"},
    {1140, "ibm-1140_P100-1997"},
    {1141, "ibm-1141_P100-1997"},
    {1142, "ibm-1142_P100-1997"},
    {1143, "ibm-1143_P100-1997"},
    {1144, "ibm-1144_P100-1997"},
    {1145, "ibm-1145_P100-1997"},
    {1146, "ibm-1146_P100-1997"},
    {1147, "ibm-1147_P100-1997"},
    {1148, "ibm-1148_P100-1997"},
    {1149, "ibm-1149_P100-1997"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {1250, "ibm-5346_P100-1998"},
    {1251, "ibm-5347_P100-1998"},
    {1252, "ibm-5348_P100-1997"},
    {1253, "ibm-5349_P100-1998"},
    {1254, "ibm-5350_P100-1998"},
    {1255, "ibm-9447_P100-2002"},
    {1256, "ibm-9448_X100-2005"},
    {1257, "ibm-9449_P100-2002"},
    {1258, "ibm-5354_P100-1998"},
    {10000, "macos-0_2-10.2"},
    {10001, "ql:apple-10001"},
    {10002, "ql:apple-10002"},
    {10003, "ql:apple-10003"},
    {10004, "ql:windows-10004-2000"},
    {10005, "ql:windows-10005-2000"},
    {10006, "macos-6_2-10.4"},
    {10007, "macos-7_3-10.2"},
    {10008, "ql:apple-10008"},
    {10010, "ql:windows-10010-2000"},
    {10017, "x-mac-ukraine"},
    {10021, "ql:windows-10021-2000"},
    {10029, "macos-29-10.2"},
    {10079, "ql:windows-10079-2000"},
    {10081, "macos-35-10.2"},
    {10082, "ql:windows-10082-2000"},
    {20000, "ql:windows-20000-2000"},
    {20001, "ql:windows-20001-2000"},
    {20002, "ql:windows-20002-2000"},
    {20003, "ql:windows-20003-2000"},
    {20004, "ql:windows-20004-2000"},
    {20005, "ql:windows-20005-2000"},
    {20105, "ql:windows-20105-2000"},
    {20127, "US-ASCII"},
    {20273, "ibm-273_P100-1995"},
    {20277, "ibm-277_P100-1995"},
    {20278, "ibm-278_P100-1995"},
    {20280, "ibm-280_P100-1995"},
    {20284, "ibm-284_P100-1995"},
    {20285, "ibm-285_P100-1995"},
    {20290, "ibm-290_P100-1995"},
    {20297, "ibm-297_P100-1995"},
    {20420, "ibm-420_X120-1999"},
    {20424, "ibm-424_P100-1995"},
    {20833, "ql:windows-20833-2000"},
    {20838, "ibm-838_P100-1995"},
    {20866, "ibm-878_P100-1996"},
    {20871, "ibm-871_P100-1995"},
    {20924, "ql:windows-20924-2000"},
    {20932, "ibm-33722_P12A_P12A-2009_U2"},
    {20936, "ibm-1383_P110-1999"},
    {20949, "ibm-970_P110_P110-2006_U2"},
    {21025, "ibm-1025_P100-1995"},
    {21027, "ql:windows-21027-2000"},
    {21866, "ibm-1168_P100-2002"},
    {28591, "ISO-8859-1"},
    {28592, "ibm-912_P100-1995"},
    {28593, "ibm-913_P100-2000"},
    {28594, "ibm-914_P100-1995"},
    {28595, "ibm-915_P100-1995"},
    {28596, "ibm-1089_P100-1995"},
    {28597, "ibm-9005_X110-2007"},
    {28598, "ibm-5012_P100-1999"},
    {28599, "ibm-920_P100-1995"},
    {28605, "ibm-923_P100-1998"},
    {38598, "ibm-5012_P100-1999"},
    {50220, "ISO_2022,locale=ja,version=0"},
    {50221, "ISO_2022,locale=ja,version=3"},
    {50222, "ISO_2022,locale=ja,version=3"},
    {50225, "ISO_2022,locale=ko,version=0"},
    {50227, "ISO_2022,locale=zh,version=0"},
    {50229, "ISO_2022,locale=zh,version=1"},
    {50930, "ibm-930_P120-1999"},
    {50931, "ibm-931"},
    {50933, "ibm-933_P110-1995"},
    {50935, "ibm-935_P110-1999"},
    {50937, "ibm-937_P110-1999"},
    {50939, "ibm-939_P120-1999"},
    {51932, "euc-jp-2007"},
    {51936, "ibm-1383_P110-1999"},
    {51949, "ibm-970_P110_P110-2006_U2"},
    {51950, "euc-tw-2014"},
    {52936, "HZ"},
    {54936, "gb18030"},
    {57002, "ISCII,version=0"},
    {57003, "ISCII,version=1"},
    {57004, "ISCII,version=5"},
    {57005, "ISCII,version=6"},
    {57006, "ISCII,version=1"},
    {57007, "ISCII,version=4"},
    {57008, "ISCII,version=7"},
    {57009, "ISCII,version=8"},
    {57010, "ISCII,version=3"},
    {57011, "ISCII,version=2"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// Pages ICU has no converter for but glibc's iconv has, ascending. Only pages whose glibc table
// is the Windows table are listed; the other pages of the table have no converter here.
// (glibc's "MAC-IS" is not the Mac Icelandic of the table: 12 bytes differ.)
constexpr TPageMap GIconvPages[] = {
    {1361, "JOHAB"},      {20106, "ISO646-DE"}, {20107, "ISO646-SE2"}, {20108, "ISO646-NO"}, {20261, "T.61-8BIT"},
    {20269, "ISO_6937"},  {20423, "IBM423"},    {20880, "IBM880"},     {20905, "IBM905"},
};

template <size_t N>
const TPageMap* FindIn(const TPageMap (&Pages)[N], uint32_t CodePage) {
  auto It = std::lower_bound(std::begin(Pages), std::end(Pages), CodePage,
                             [](const TPageMap& P, uint32_t Cp) { return P.CodePage < Cp; });
  return It != std::end(Pages) && It->CodePage == CodePage ? It : nullptr;
}

const TPageMap* FindPage(uint32_t CodePage) { return FindIn(GPages, CodePage); }

// Pages the system's own conversion functions do not take: UTF-16 in bytes and EUC-JP.
bool IsLayerOnly(uint32_t CodePage) { return CodePage == 1200 || CodePage == 1201 || CodePage == 51932; }

constexpr std::string_view OwnPrefix = "ql:";

// Our package of converters, linked into the program; ICU finds it by its name once it is known.
UConverter* OpenOwnConverter(const char* Name, UErrorCode* Err) {
  static const bool Registered = [] {
    UErrorCode SetErr = U_ZERO_ERROR;
    udata_setAppData("qlcp", QlCodePagePackage, &SetErr);
    return U_SUCCESS(SetErr);
  }();
  if (!Registered) {
    *Err = U_FILE_ACCESS_ERROR;
    return nullptr;
  }
  return ucnv_openPackage("qlcp", Name, Err);
}

// Writes the page's substitute for every character it cannot hold. ICU's own substitution skips
// default-ignorable characters (the soft hyphen, the joiners, the direction marks), so they would
// vanish from the text; the system's conversion writes "?" for them like for any other.
void SubstituteEveryCharacter(const void*, UConverterFromUnicodeArgs* Args, const UChar*, int32_t Length, UChar32,
                              UConverterCallbackReason Reason, UErrorCode* Err) {
  if (Reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *Err = U_ZERO_ERROR;
  if (Length == 2) {
    // A surrogate pair the page lacks: the system writes one "?" for each of its two units.
    static const UChar Twice[] = {u'?', u'?'};
    const UChar* Source = Twice;
    ucnv_cbFromUWriteUChars(Args, &Source, Twice + 2, 0, Err);
    return;
  }
  ucnv_cbFromUWriteSub(Args, 0, Err);
}

UConverter* OpenConverter(const char* IcuName) {
  UErrorCode Err = U_ZERO_ERROR;
  const bool Own = std::string_view(IcuName).starts_with(OwnPrefix);
  UConverter* Cnv = Own ? OpenOwnConverter(IcuName + OwnPrefix.size(), &Err) : ucnv_open(IcuName, &Err);
  if (U_FAILURE(Err)) {
    if (Cnv) ucnv_close(Cnv);
    return nullptr;
  }
  // Windows writes "?" for a character a page cannot hold; ICU's own default is SUB (1A hex).
  if (ucnv_getType(Cnv) != UCNV_UTF8) {
    UErrorCode SubErr = U_ZERO_ERROR;
    static const UChar Question[] = {u'?'};
    ucnv_setSubstString(Cnv, Question, 1, &SubErr);
  }
  UErrorCode CbErr = U_ZERO_ERROR;
  ucnv_setFromUCallBack(Cnv, SubstituteEveryCharacter, nullptr, nullptr, nullptr, &CbErr);
  return Cnv;
}

// Whether a page's converter opens, found for each page when it is first asked about (opening
// costs thousands of instructions, and a run mostly asks about a few pages). Two threads asking
// at once may both try: they find the same answer.
enum TOpenable : uint8_t { opUnknown, opOpens, opFails };

template <class TTry>
bool KnownOpenable(std::atomic<uint8_t>& State, TTry Try) {
  uint8_t Known = State.load(std::memory_order_acquire);
  if (Known == opUnknown) {
    Known = Try() ? opOpens : opFails;
    State.store(Known, std::memory_order_release);
  }
  return Known == opOpens;
}

bool IsOpenable(const TPageMap* Page) {
  static std::atomic<uint8_t> States[std::size(GPages)];
  return Page && KnownOpenable(States[Page - GPages], [Page] {
           UConverter* Cnv = OpenConverter(Page->IcuName);
           if (Cnv) ucnv_close(Cnv);
           return Cnv != nullptr;
         });
}

// Converters are costly to open and not for two threads at once: each thread keeps its own,
// one per page, for its lifetime.
class TThreadConverters {
 public:
  ~TThreadConverters() {
    for (auto& E : FEntries)
      if (E.Cnv) ucnv_close(E.Cnv);
  }
  UConverter* Get(const TPageMap* Page) {
    for (auto& E : FEntries)
      if (E.Page == Page) return E.Cnv;
    UConverter* Cnv = IsOpenable(Page) ? OpenConverter(Page->IcuName) : nullptr;
    FEntries.push_back({Page, Cnv});
    return Cnv;
  }

 private:
  struct TEntry {
    const TPageMap* Page;
    UConverter* Cnv;
  };
  std::vector<TEntry> FEntries;
};

UConverter* ThreadConverter(const TPageMap* Page) {
  thread_local TThreadConverters Converters;
  UConverter* Cnv = Converters.Get(Page);
  if (Cnv) ucnv_reset(Cnv);  // stateful pages (ISO-2022, UTF-7, HZ) start afresh
  return Cnv;
}

bool IcuToUnicode(UConverter* Cnv, std::string_view Bytes, std::u16string& Out) {
  Out.resize(Bytes.size() + 16);
  const char* Src = Bytes.data();
  const char* SrcEnd = Src + Bytes.size();
  size_t Done = 0;
  for (;;) {
    UErrorCode Err = U_ZERO_ERROR;
    UChar* Dst = Out.data() + Done;
    ucnv_toUnicode(Cnv, &Dst, Out.data() + Out.size(), &Src, SrcEnd, nullptr, true, &Err);
    Done = size_t(Dst - Out.data());
    if (Err == U_BUFFER_OVERFLOW_ERROR) {
      Out.resize(Out.size() * 2);
      continue;
    }
    Out.resize(Done);
    return U_SUCCESS(Err);
  }
}

bool IcuFromUnicode(UConverter* Cnv, std::u16string_view Text, std::string& Out) {
  Out.resize(UCNV_GET_MAX_BYTES_FOR_STRING(Text.size(), ucnv_getMaxCharSize(Cnv)));
  const UChar* Src = Text.data();
  const UChar* SrcEnd = Src + Text.size();
  size_t Done = 0;
  for (;;) {
    UErrorCode Err = U_ZERO_ERROR;
    char* Dst = Out.data() + Done;
    ucnv_fromUnicode(Cnv, &Dst, Out.data() + Out.size(), &Src, SrcEnd, nullptr, true, &Err);
    Done = size_t(Dst - Out.data());
    if (Err == U_BUFFER_OVERFLOW_ERROR) {
      Out.resize(Out.size() * 2 + 16);
      continue;
    }
    Out.resize(Done);
    return U_SUCCESS(Err);
  }
}

// IBM's tables of PC pages (and its Shift-JIS, which ICU gives for 932) let the control bytes 1A,
// 1C and 7F stand for U+001C, U+007F and U+001A, as IBM's PCs show them; the system's tables read
// each of them as the control of its own value. Found for each page when first asked about. Those
// bytes are never the second byte of a pair in such a page, so they can be put back one by one.
bool HasPcControlOrder(const TPageMap* Page) {
  static std::atomic<uint8_t> States[std::size(GPages)];
  return KnownOpenable(States[Page - GPages], [Page] {
    UConverter* Cnv = OpenConverter(Page->IcuName);
    if (!Cnv) return false;
    std::u16string Units;
    const bool Read = IcuToUnicode(Cnv, "\x1A\x1C\x7F", Units);
    ucnv_close(Cnv);
    return Read && Units == u"\x1C\x7F\x1A";
  });
}

// The byte the PC-order table has for the control a byte stands for on the system, and back.
char ToPcControlOrder(char B) { return B == 0x1A ? 0x7F : B == 0x1C ? 0x1A : B == 0x7F ? 0x1C : B; }
char FromPcControlOrder(char B) { return B == 0x7F ? 0x1A : B == 0x1A ? 0x1C : B == 0x1C ? 0x7F : B; }

// Windows' Shift-JIS reads the single bytes 80, A0 and FD to FF, which IBM's table (the one ICU
// gives for 932) leaves out, as U+0080 and U+F8F0 to U+F8F3, and writes those characters back.
constexpr uint32_t ShiftJisPage = 932;

char16_t ShiftJisSingle(uint8_t B) {
  return B == 0x80 ? u'\x0080' : B == 0xA0 ? u'\xF8F0' : B >= 0xFD ? char16_t(0xF8F1 + (B - 0xFD)) : 0;
}

bool ShiftJisToUnicode(UConverter* Cnv, std::string_view Bytes, std::u16string& Out) {
  std::u16string Piece;
  size_t From = 0;
  for (size_t I = 0; I < Bytes.size();) {
    const uint8_t B = uint8_t(Bytes[I]);
    if (((B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC)) && I + 1 < Bytes.size()) {
      I += 2;  // a lead byte and what follows it
      continue;
    }
    if (const char16_t Single = ShiftJisSingle(B)) {
      if (I > From && !IcuToUnicode(Cnv, Bytes.substr(From, I - From), Piece)) return false;
      if (I > From) Out += Piece;
      Out += Single;
      From = I + 1;
    }
    ++I;
  }
  if (From == 0) return IcuToUnicode(Cnv, Bytes, Out);
  if (From < Bytes.size()) {
    if (!IcuToUnicode(Cnv, Bytes.substr(From), Piece)) return false;
    Out += Piece;
  }
  return true;
}

bool ShiftJisFromUnicode(UConverter* Cnv, std::u16string_view Text, std::string& Out) {
  std::string Piece;
  size_t From = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    const int Single = C == 0x80 ? 0x80 : C == 0xF8F0 ? 0xA0 : C >= 0xF8F1 && C <= 0xF8F3 ? 0xFD + (C - 0xF8F1) : -1;
    if (Single < 0) continue;
    if (I > From && !IcuFromUnicode(Cnv, Text.substr(From, I - From), Piece)) return false;
    if (I > From) Out += Piece;
    Out += char(Single);
    From = I + 1;
  }
  if (From == 0) return IcuFromUnicode(Cnv, Text, Out);
  if (From < Text.size()) {
    if (!IcuFromUnicode(Cnv, Text.substr(From), Piece)) return false;
    Out += Piece;
  }
  return true;
}

// Single bytes the system's table of a page reads otherwise than the ICU table the page uses.
// Where the ICU table leaves a byte out, the system reads it as the C1 control of its value or
// as a private-use character (numbered up from First over the bytes the system leaves out, in
// order), and writes that back, so the byte survives a round trip. A few bytes it reads as
// another character than the ICU table does.
struct TOmittedBytes {
  uint32_t CodePage;
  char16_t First;     // 0: each byte reads as the C1 control of its value
  const char* Bytes;  // ascending
};
constexpr TOmittedBytes GOmittedBytes[] = {
    {708, 0xF8C1, "\xA0\xF3\xF4\xF5\xF6\xF7\xF8"},
    {857, 0xF8BB, "\xD5\xE7\xF2"},
    {864, 0, "\x9B\x9C"},
    {864, 0xF8BE, "\xA6\xA7\xFF"},
    {869, 0, "\x80\x81\x82\x83\x84\x85\x87\x93\x94"},
    {1253, 0xF8F9, "\xAA\xD2\xFF"},
    {1255, 0xF88D, "\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xFB\xFC\xFF"},
    {1257, 0xF8FC, "\xA1\xA5"},
    {28593, 0xF7F5, "\xA5\xAE\xBE\xC3\xD0\xE3\xF0"},
    {28596, 0xF7C8, "\xA1\xA2\xA3\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAE\xAF\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBC"
                    "\xBD\xBE\xC0\xDB\xDC\xDD\xDE\xDF\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF"},
    {28597, 0xF7C2, "\xA4\xA5\xAA\xAE\xD2\xFF"},
    {28598, 0xF79C, "\xA1\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5"
                    "\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xFB\xFC\xFD\xFE\xFF"},
};

struct TByteReading {
  uint32_t CodePage;
  uint8_t Byte;
  char16_t Unit;
};
constexpr TByteReading GByteReadings[] = {
    {864, 0x9F, 0x009F}, {864, 0xD7, 0xFEC1}, {864, 0xD8, 0xFEC5}, {864, 0xF1, 0x0651},  // IBM's presentation forms
    {1026, 0x9A, 0x00AA},  // a later edition of IBM's table has the lira sign there
    {1255, 0xCA, 0x05BA},  // the holam haser, which the table lacks
};

// A page's readings that differ from its ICU table, found once per page.
struct TByteFixes {
  std::array<char16_t, 256> Read{};          // 0: the table's own reading
  std::unordered_map<char16_t, char> Write;  // characters written to a byte of Read
  std::unordered_set<char16_t> Shadowed;     // the table's readings of those bytes: now "?"
  std::bitset<0x10000> Special;              // the characters of Write and Shadowed
  std::string Substitute;                    // the page's "?"
};

// Whether each page has fixes (found once), and its fixes once built. Namespace-wide rather than
// static locals, so a conversion checks them without a guard; built fixes stay for the life of
// the process, as conversions may still run while it exits.
std::atomic<uint8_t> GHasByteFixes[std::size(GPages)];
std::atomic<const TByteFixes*> GBuiltByteFixes[std::size(GPages)];
std::mutex GByteFixesLock;

const TByteFixes* BuildByteFixes(const TPageMap* Page, UConverter* Cnv) {
  const size_t Index = size_t(Page - GPages);
  const uint32_t CodePage = Page->CodePage;
  if (!KnownOpenable(GHasByteFixes[Index], [&] {
        const bool Listed = std::any_of(std::begin(GOmittedBytes), std::end(GOmittedBytes),
                                        [&](const auto& O) { return O.CodePage == CodePage; }) ||
                            std::any_of(std::begin(GByteReadings), std::end(GByteReadings),
                                        [&](const auto& R) { return R.CodePage == CodePage; });
        return Listed && ucnv_getMaxCharSize(Cnv) == 1;
      }))
    return nullptr;
  if (const TByteFixes* Known = GBuiltByteFixes[Index].load(std::memory_order_acquire)) return Known;
  const std::lock_guard<std::mutex> Guard(GByteFixesLock);
  if (const TByteFixes* Known = GBuiltByteFixes[Index].load(std::memory_order_acquire)) return Known;
  auto* Fixes = new TByteFixes();
  std::u16string Units;
  auto TableReading = [&](char B) {
    ucnv_reset(Cnv);
    return IcuToUnicode(Cnv, std::string_view(&B, 1), Units) && Units.size() == 1 ? Units[0] : u'\xFFFD';
  };
  auto Fix = [&](uint8_t B, char16_t Unit) {
    const char16_t Old = TableReading(char(B));
    if (Old != u'\xFFFD' && Old != Unit) {
      Fixes->Shadowed.insert(Old);
      Fixes->Special.set(Old);
    }
    Fixes->Read[B] = Unit;
    Fixes->Write[Unit] = char(B);
    Fixes->Special.set(Unit);
  };
  for (const TOmittedBytes& O : GOmittedBytes) {
    if (O.CodePage != CodePage) continue;
    for (size_t I = 0; O.Bytes[I]; ++I) {
      const uint8_t B = uint8_t(O.Bytes[I]);
      if (TableReading(char(B)) == u'\xFFFD') Fix(B, O.First ? char16_t(O.First + I) : char16_t(B));
    }
  }
  for (const TByteReading& R : GByteReadings)
    if (R.CodePage == CodePage) Fix(R.Byte, R.Unit);
  ucnv_reset(Cnv);
  IcuFromUnicode(Cnv, u"?", Fixes->Substitute);
  ucnv_reset(Cnv);
  GBuiltByteFixes[Index].store(Fixes, std::memory_order_release);
  return Fixes;
}

// The fixes of a page of single bytes; nullptr when it has none. A page without costs one load.
inline const TByteFixes* ByteFixesOf(const TPageMap* Page, UConverter* Cnv) {
  if (GHasByteFixes[Page - GPages].load(std::memory_order_acquire) == opFails) return nullptr;
  return BuildByteFixes(Page, Cnv);
}

// Reads Bytes with Read for the runs of bytes without a fix in between.
template <class TRead>
bool ReadWithFixes(const TByteFixes& Fixes, std::string_view Bytes, std::u16string& Out, TRead Read) {
  if (std::none_of(Bytes.begin(), Bytes.end(), [&](char B) { return Fixes.Read[uint8_t(B)] != 0; }))
    return Read(Bytes, Out);
  std::u16string Piece;
  size_t From = 0;
  for (size_t I = 0; I <= Bytes.size(); ++I) {
    const char16_t Fixed = I < Bytes.size() ? Fixes.Read[uint8_t(Bytes[I])] : 0;
    if (!Fixed && I < Bytes.size()) continue;
    if (I > From) {
      if (!Read(Bytes.substr(From, I - From), Piece)) return false;
      Out += Piece;
    }
    if (Fixed) Out += Fixed;
    From = I + 1;
  }
  return true;
}

template <class TWrite>
bool WriteWithFixes(const TByteFixes& Fixes, std::u16string_view Text, std::string& Out, TWrite Write) {
  if (std::none_of(Text.begin(), Text.end(), [&](char16_t C) { return Fixes.Special[C]; })) return Write(Text, Out);
  std::string Piece;
  size_t From = 0;
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I < Text.size() && !Fixes.Special[Text[I]]) continue;
    const auto Fixed = I < Text.size() ? Fixes.Write.find(Text[I]) : Fixes.Write.end();
    const bool Shadowed = I < Text.size() && Fixes.Shadowed.count(Text[I]);
    if (Fixed == Fixes.Write.end() && !Shadowed && I < Text.size()) continue;
    if (I > From) {
      if (!Write(Text.substr(From, I - From), Piece)) return false;
      Out += Piece;
    }
    if (Fixed != Fixes.Write.end())
      Out += Fixed->second;
    else if (Shadowed)
      Out += Fixes.Substitute;
    From = I + 1;
  }
  return true;
}

// --- iconv, for the pages ICU lacks ---

constexpr uint32_t JohabPage = 1361;

const iconv_t NoIconv = reinterpret_cast<iconv_t>(-1);  // what iconv_open gives on failure

// Whether glibc has an iconv page (its gconv module may be missing), found when first asked.
bool IsIconvOpenable(const TPageMap* Page) {
  static std::atomic<uint8_t> States[std::size(GIconvPages)];
  return KnownOpenable(States[Page - GIconvPages], [Page] {
    iconv_t Cd = iconv_open("UTF-16LE", Page->IcuName);
    if (Cd != NoIconv) iconv_close(Cd);
    return Cd != NoIconv;
  });
}

// The iconv page that serves CodePage where ICU does not; nullptr when there is none.
const TPageMap* IconvPage(uint32_t CodePage) {
  if (IsOpenable(FindPage(CodePage))) return nullptr;
  const TPageMap* Page = FindIn(GIconvPages, CodePage);
  return Page && IsIconvOpenable(Page) ? Page : nullptr;
}

// iconv descriptors are not for two threads at once either: one pair per page and thread.
class TThreadIconvs {
 public:
  ~TThreadIconvs() {
    for (auto& E : FEntries) {
      if (E.ToUnicode != NoIconv) iconv_close(E.ToUnicode);
      if (E.FromUnicode != NoIconv) iconv_close(E.FromUnicode);
    }
  }
  iconv_t Get(const TPageMap* Page, bool ToUnicode) {
    TEntry* Entry = nullptr;
    for (auto& E : FEntries)
      if (E.Page == Page) Entry = &E;
    if (!Entry) {
      FEntries.push_back({Page, iconv_open("UTF-16LE", Page->IcuName), iconv_open(Page->IcuName, "UTF-16LE")});
      Entry = &FEntries.back();
    }
    iconv_t Cd = ToUnicode ? Entry->ToUnicode : Entry->FromUnicode;
    if (Cd != NoIconv) iconv(Cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
    return Cd;
  }

 private:
  struct TEntry {
    const TPageMap* Page;
    iconv_t ToUnicode, FromUnicode;
  };
  std::vector<TEntry> FEntries;
};

iconv_t ThreadIconv(const TPageMap* Page, bool ToUnicode) {
  thread_local TThreadIconvs Iconvs;
  return Iconvs.Get(Page, ToUnicode);
}

// Runs Cd over In. A sequence the page cannot take is skipped by Skip(bytes left) bytes and
// Replacement is written in its place, as the system's conversion does: once, or with UnitSize
// once for each unit of that many bytes skipped.
bool IconvRun(iconv_t Cd, std::string_view In, std::string& Out, std::string_view Replacement,
              size_t (*Skip)(const char* P, size_t Left), size_t UnitSize = 0) {
  Out.resize(In.size() * 2 + 16);
  char* Src = const_cast<char*>(In.data());
  size_t SrcLeft = In.size();
  size_t Done = 0;
  bool Flushing = false;  // after the input: what a stateful page still holds
  for (;;) {
    char* Dst = Out.data() + Done;
    size_t DstLeft = Out.size() - Done;
    const size_t R = Flushing ? iconv(Cd, nullptr, nullptr, &Dst, &DstLeft) : iconv(Cd, &Src, &SrcLeft, &Dst, &DstLeft);
    const int Error = errno;
    Done = size_t(Dst - Out.data());
    if (R != size_t(-1)) {
      if (Flushing) break;
      Flushing = true;
      continue;
    }
    if (Error == E2BIG) {
      Out.resize(Out.size() * 2 + 16);
    } else if (!Flushing && (Error == EILSEQ || Error == EINVAL)) {
      // EINVAL: the input ends inside a sequence, which is then one malformed sequence.
      const size_t Step = Error == EINVAL ? SrcLeft : std::max<size_t>(1, std::min(SrcLeft, Skip(Src, SrcLeft)));
      Src += Step;
      SrcLeft -= Step;
      for (size_t N = UnitSize ? std::max<size_t>(1, Step / UnitSize) : 1; N > 0; --N) {
        if (Out.size() - Done < Replacement.size()) Out.resize(Out.size() * 2 + Replacement.size());
        std::copy(Replacement.begin(), Replacement.end(), Out.begin() + std::ptrdiff_t(Done));
        Done += Replacement.size();
      }
    } else {
      return false;
    }
  }
  Out.resize(Done);
  return true;
}

size_t SkipOneByte(const char*, size_t) { return 1; }

// One UTF-16LE unit, or two for a surrogate pair.
size_t SkipOneCharacter(const char* P, size_t Left) {
  if (Left >= 4) {
    const unsigned Hi = uint8_t(P[0]) | uint8_t(P[1]) << 8, Lo = uint8_t(P[2]) | uint8_t(P[3]) << 8;
    if (Hi >= 0xD800 && Hi < 0xDC00 && Lo >= 0xDC00 && Lo < 0xE000) return 4;
  }
  return 2;
}

bool IconvPieceToUnicode(const TPageMap* Page, std::string_view Bytes, std::u16string& Out) {
  iconv_t Cd = ThreadIconv(Page, true);
  if (Cd == NoIconv) return false;
  std::string Units;
  if (!IconvRun(Cd, Bytes, Units, std::string_view("\xFD\xFF", 2), SkipOneByte)) return false;
  Out.resize(Units.size() / 2);
  for (size_t I = 0; I < Out.size(); ++I) Out[I] = char16_t(uint8_t(Units[2 * I]) | uint8_t(Units[2 * I + 1]) << 8);
  // Johab's byte 5C is the backslash (it writes it back so); glibc reads it as the won sign.
  if (Page->CodePage == JohabPage) std::replace(Out.begin(), Out.end(), u'\u20A9', u'\\');
  return true;
}

bool IconvPieceFromUnicode(const TPageMap* Page, std::u16string_view Text, std::string& Out) {
  iconv_t Cd = ThreadIconv(Page, false);
  if (Cd == NoIconv) return false;
  std::string Units(Text.size() * 2, '\0');
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Page->CodePage == JohabPage && Text[I] == u'\\' ? u'\u20A9' : Text[I];  // see IconvPieceToUnicode
    Units[2 * I] = char(C & 0xFF);
    Units[2 * I + 1] = char(C >> 8);
  }
  // A surrogate pair the page lacks becomes two "?", as the system writes it.
  return IconvRun(Cd, Units, Out, "?", SkipOneCharacter, 2);
}

// Windows' Johab reads the single bytes 80 to 83 hex, which glibc's leaves out, as the C1 controls
// of their value, and writes those back; 81 to 83 hex may also end a pair.
bool IsJohabControl(uint8_t B) { return B >= 0x80 && B <= 0x83; }

bool IconvToUnicode(const TPageMap* Page, std::string_view Bytes, std::u16string& Out) {
  if (Page->CodePage != JohabPage) return IconvPieceToUnicode(Page, Bytes, Out);
  const std::array<bool, 256>* Lead = PlatformLeadBytes(JohabPage);
  Out.clear();
  std::u16string Piece;
  size_t From = 0;
  for (size_t I = 0; I <= Bytes.size();) {
    const uint8_t B = I < Bytes.size() ? uint8_t(Bytes[I]) : 0;
    if (I < Bytes.size() && Lead && (*Lead)[B] && I + 1 < Bytes.size()) {
      I += 2;
      continue;
    }
    if (I < Bytes.size() && !IsJohabControl(B)) {
      ++I;
      continue;
    }
    if (I > From) {
      if (!IconvPieceToUnicode(Page, Bytes.substr(From, I - From), Piece)) return false;
      Out += Piece;
    }
    if (I < Bytes.size()) Out += char16_t(B);
    From = ++I;
  }
  return true;
}

bool IconvFromUnicode(const TPageMap* Page, std::u16string_view Text, std::string& Out) {
  if (Page->CodePage != JohabPage) return IconvPieceFromUnicode(Page, Text, Out);
  Out.clear();
  std::string Piece;
  size_t From = 0;
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I < Text.size() && !(Text[I] <= 0xFF && IsJohabControl(uint8_t(Text[I])))) continue;
    if (I > From) {
      if (!IconvPieceFromUnicode(Page, Text.substr(From, I - From), Piece)) return false;
      Out += Piece;
    }
    if (I < Text.size()) Out += char(Text[I]);
    From = I + 1;
  }
  return true;
}

// UTF-16 in bytes is copied unit by unit, so unpaired surrogates survive as they are.
void Utf16BytesToUnicode(std::string_view Bytes, bool BigEndian, std::u16string& Out) {
  size_t Units = Bytes.size() / 2;
  Out.resize(Units + (Bytes.size() & 1));
  const auto* B = reinterpret_cast<const unsigned char*>(Bytes.data());
  for (size_t I = 0; I < Units; ++I)
    Out[I] = BigEndian ? char16_t(B[2 * I] << 8 | B[2 * I + 1]) : char16_t(B[2 * I + 1] << 8 | B[2 * I]);
  if (Bytes.size() & 1) Out[Units] = u'\xFFFD';  // a lone final byte is no character
}

void UnicodeToUtf16Bytes(std::u16string_view Text, bool BigEndian, std::string& Out) {
  Out.resize(Text.size() * 2);
  for (size_t I = 0; I < Text.size(); ++I) {
    char Hi = char(Text[I] >> 8), Lo = char(Text[I] & 0xFF);
    Out[2 * I] = BigEndian ? Hi : Lo;
    Out[2 * I + 1] = BigEndian ? Lo : Hi;
  }
}

}  // namespace

const char* IcuConverterNameOfCodePage(uint32_t CodePage) {
  const TPageMap* P = FindPage(CodePage);
  return P ? P->IcuName : nullptr;
}

bool IsMultiLanguageOnlyCodePage(uint32_t CodePage) {
  return IsLayerOnly(CodePage) && IsOpenable(FindPage(CodePage));
}

const char* CodePageBackEnd(uint32_t CodePage) {
  if (CodePage == 1200 || CodePage == 1201) return "UTF-16";
  if (IsOpenable(FindPage(CodePage))) return "ICU";
  if (IconvPage(CodePage)) return "iconv";
  return nullptr;
}

std::vector<uint32_t> PlatformEnumSystemCodePages() {
  std::vector<uint32_t> Result;
  for (const TPageMap& P : GPages)
    if (!IsLayerOnly(P.CodePage) && IsOpenable(&P)) Result.push_back(P.CodePage);
  for (const TPageMap& P : GIconvPages)
    if (IconvPage(P.CodePage)) Result.push_back(P.CodePage);
  std::sort(Result.begin(), Result.end());
  return Result;
}

bool PlatformIsValidCodePage(uint32_t CodePage) {
  return !IsLayerOnly(CodePage) && (IsOpenable(FindPage(CodePage)) || IconvPage(CodePage));
}

bool PlatformMultiByteToWide(uint32_t CodePage, std::string_view Bytes, std::u16string& Out) {
  Out.clear();
  if (Bytes.empty() || IsLayerOnly(CodePage)) return false;
  const TPageMap* Page = FindPage(CodePage);
  UConverter* Cnv = Page ? ThreadConverter(Page) : nullptr;
  const TPageMap* Iconv = Cnv ? nullptr : IconvPage(CodePage);
  auto Read = [&](std::string_view Part, std::u16string& Units) {
    Units.clear();
    if (!HasPcControlOrder(Page)) return IcuToUnicode(Cnv, Part, Units);
    std::string Pc(Part);
    std::transform(Pc.begin(), Pc.end(), Pc.begin(), ToPcControlOrder);
    return CodePage == ShiftJisPage ? ShiftJisToUnicode(Cnv, Pc, Units) : IcuToUnicode(Cnv, Pc, Units);
  };
  bool Ok;
  if (!Cnv)
    Ok = Iconv && IconvToUnicode(Iconv, Bytes, Out);
  else if (const TByteFixes* Fixes = ByteFixesOf(Page, Cnv))
    Ok = ReadWithFixes(*Fixes, Bytes, Out, Read);
  else
    Ok = Read(Bytes, Out);
  if (!Ok) {
    Out.clear();
    return false;
  }
  return !Out.empty();
}

bool PlatformWideToMultiByte(uint32_t CodePage, std::u16string_view Text, std::string& Out) {
  Out.clear();
  if (Text.empty() || IsLayerOnly(CodePage)) return false;
  const TPageMap* Page = FindPage(CodePage);
  UConverter* Cnv = Page ? ThreadConverter(Page) : nullptr;
  const TPageMap* Iconv = Cnv ? nullptr : IconvPage(CodePage);
  auto Write = [&](std::u16string_view Part, std::string& Bytes) {
    Bytes.clear();
    const bool Done = CodePage == ShiftJisPage ? ShiftJisFromUnicode(Cnv, Part, Bytes) : IcuFromUnicode(Cnv, Part, Bytes);
    if (Done && HasPcControlOrder(Page)) std::transform(Bytes.begin(), Bytes.end(), Bytes.begin(), FromPcControlOrder);
    return Done;
  };
  bool Ok;
  if (!Cnv)
    Ok = Iconv && IconvFromUnicode(Iconv, Text, Out);
  else if (const TByteFixes* Fixes = ByteFixesOf(Page, Cnv))
    Ok = WriteWithFixes(*Fixes, Text, Out, Write);
  else
    Ok = Write(Text, Out);
  if (!Ok) {
    Out.clear();
    return false;
  }
  return !Out.empty();
}

const std::array<bool, 256>* PlatformLeadBytes(uint32_t CodePage) {
  static std::mutex Lock;
  // By page; an entry without a table is a page without lead bytes. Entries never move.
  static std::unordered_map<uint32_t, std::unique_ptr<std::array<bool, 256>>> Pages;
  const std::lock_guard<std::mutex> Guard(Lock);
  if (const auto Found = Pages.find(CodePage); Found != Pages.end()) return Found->second.get();
  std::unique_ptr<std::array<bool, 256>> Lead;
  const TPageMap* Page = IsLayerOnly(CodePage) ? nullptr : FindPage(CodePage);
  if (UConverter* Cnv = Page && IsOpenable(Page) ? OpenConverter(Page->IcuName) : nullptr) {
    // Only the converters of multi-byte pages know their starters.
    UErrorCode Err = U_ZERO_ERROR;
    UBool Starters[256] = {};
    if (ucnv_getMaxCharSize(Cnv) > 1 && ucnv_getType(Cnv) != UCNV_UTF8) {
      ucnv_getStarters(Cnv, Starters, &Err);
      if (U_SUCCESS(Err) && std::any_of(std::begin(Starters), std::end(Starters), [](UBool B) { return B != 0; })) {
        Lead = std::make_unique<std::array<bool, 256>>();
        for (size_t I = 0; I < 256; ++I) (*Lead)[I] = Starters[I] != 0;
      }
    }
    ucnv_close(Cnv);
  } else if (const TPageMap* Iconv = CodePage == JohabPage ? IconvPage(CodePage) : nullptr) {
    // The double-byte page iconv serves: a byte that alone is an unfinished sequence begins a pair.
    iconv_t Cd = iconv_open("UTF-16LE", Iconv->IcuName);
    if (Cd != NoIconv) {
      Lead = std::make_unique<std::array<bool, 256>>();
      for (int B = 0; B < 256; ++B) {
        iconv(Cd, nullptr, nullptr, nullptr, nullptr);
        char In = char(B), Units[8];
        char *Src = &In, *Dst = Units;
        size_t SrcLeft = 1, DstLeft = sizeof Units;
        (*Lead)[B] = iconv(Cd, &Src, &SrcLeft, &Dst, &DstLeft) == size_t(-1) && errno == EINVAL;
      }
      iconv_close(Cd);
      if (std::none_of(Lead->begin(), Lead->end(), [](bool B) { return B; })) Lead.reset();
    }
  }
  return Pages.emplace(CodePage, std::move(Lead)).first->second.get();
}

// --- multi-language layer ---

bool TIcuMultiLanguage::HasCodePage(uint32_t CodePage) { return IsOpenable(FindPage(CodePage)); }

int32_t TIcuMultiLanguage::EnumCodePages(std::vector<TIcuCodePageInfo>& CodePages) {
  CodePages.clear();
  for (const TPageMap& P : GPages) {
    if (!IsOpenable(&P)) continue;
    UErrorCode Err = U_ZERO_ERROR;
    const char* Web = nullptr;
    for (const char* Standard : {"WINDOWS", "IANA", "MIME"}) {
      Err = U_ZERO_ERROR;
      Web = ucnv_getStandardName(P.IcuName, Standard, &Err);
      if (U_SUCCESS(Err) && Web) break;
      Web = nullptr;
    }
    const char* Name = std::string_view(P.IcuName).starts_with(OwnPrefix) ? P.IcuName + OwnPrefix.size() : P.IcuName;
    if (!Web) Web = Name;
    TIcuCodePageInfo Info{P.CodePage, {}, {}};
    for (const char* C = Web; *C && Info.WebCharset.size() < 50; ++C) Info.WebCharset += char16_t(uint8_t(*C));
    for (const char* C = Name; *C && Info.Description.size() < 64; ++C)
      Info.Description += char16_t(uint8_t(*C));
    CodePages.push_back(std::move(Info));
  }
  return MLANG_S_OK;
}

TIcuConvertCharset::~TIcuConvertCharset() { Close(); }

void TIcuConvertCharset::Close() {
  if (FConverter) ucnv_close(static_cast<UConverter*>(FConverter));
  FConverter = nullptr;
  FFrom = FTo = 0;
}

int32_t TIcuConvertCharset::Initialize(uint32_t FromCodePage, uint32_t ToCodePage) {
  Close();
  uint32_t Other;
  if (FromCodePage == 1200)
    Other = ToCodePage;
  else if (ToCodePage == 1200)
    Other = FromCodePage;
  else
    return MLANG_S_FALSE;
  const TPageMap* Page = FindPage(Other);
  if (!Page) return MLANG_S_FALSE;
  if (Other != 1200 && Other != 1201) {
    UConverter* Cnv = OpenConverter(Page->IcuName);
    if (!Cnv) return MLANG_E_FAIL;
    FConverter = Cnv;
  }
  FFrom = FromCodePage;
  FTo = ToCodePage;
  return MLANG_S_OK;
}

int32_t TIcuConvertCharset::DoConversionToUnicode(std::string_view Bytes, std::u16string& Out) {
  Out.clear();
  if (FTo != 1200 || FFrom == 0) return MLANG_E_FAIL;
  if (FFrom == 1200 || FFrom == 1201) {
    Utf16BytesToUnicode(Bytes, FFrom == 1201, Out);
    return MLANG_S_OK;
  }
  auto* Cnv = static_cast<UConverter*>(FConverter);
  ucnv_reset(Cnv);
  if (Bytes.empty()) return MLANG_S_OK;
  return IcuToUnicode(Cnv, Bytes, Out) ? MLANG_S_OK : MLANG_E_FAIL;
}

int32_t TIcuConvertCharset::DoConversionFromUnicode(std::u16string_view Text, std::string& Out) {
  Out.clear();
  if (FFrom != 1200 || FTo == 0) return MLANG_E_FAIL;
  if (FTo == 1200 || FTo == 1201) {
    UnicodeToUtf16Bytes(Text, FTo == 1201, Out);
    return MLANG_S_OK;
  }
  auto* Cnv = static_cast<UConverter*>(FConverter);
  ucnv_reset(Cnv);
  if (Text.empty()) return MLANG_S_OK;
  return IcuFromUnicode(Cnv, Text, Out) ? MLANG_S_OK : MLANG_E_FAIL;
}

}  // namespace ql
