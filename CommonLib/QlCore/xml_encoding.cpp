/*
 * Converts XML text to and from its escaped form and finds the code page of raw XML bytes.
 * Detection cuts out a short header, then tries a byte-order mark, a zero byte after "<" and the
 * declared encoding, in that order, and the first that applies decides. A declared name goes
 * through MimeCharsetToCodePage, which reads "windows-" names as numbers and looks up others in
 * the constant charset table. The stream overload only collects the header bytes and leaves the
 * decision to the string overload. The functions share nothing but constant tables, so calls do
 * not depend on each other.
 */
#include "CommonLib/QlCore/xml_encoding.h"

#include <algorithm>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/number_text.h"
#include "core/streams.h"

namespace ql {

namespace {

// Look-ups compare MimeName and take the first matching row, so several names may share a code
// page. CharsetMap exposes the rows by index, which makes their order and number visible to
// callers.
const TCharsetRec kCharsetMap[] = {
    {"US ASCII", "", UsAsciiCodePage},
    {"US ASCII", "us-ascii", UsAsciiCodePage},
    {"Western Europe (ISO)", "iso-8859-1", 28591},
    {"Western Europe (Windows)", "windows-1252", 1252},
    {"Latin (3)", "iso-8859-3", 28593},
    {"Latin (9)", "iso-8859-15", 28605},
    {"Thai", "iso-8859-11", 874},
    {"Japanese (JIS)", "iso-2022-jp", 50220},
    {"Japanese (EUC)", "euc-jp", 51932},
    {"Japanese (EUC)", "x-euc-jp", 51932},
    {"Japanese (Shift-JIS)", "shift-jis", 932},
    {"Japanese (Shift-JIS)", "x-shift-jis", 932},
    {"Chinese - Simplified (GB2312)", "gb2312", 936},
    {"Chinese - Simplified (HZ)", "hz-gb-2312", 52936},
    {"Chinese - Traditional (Big5)", "big5", 950},
    {"Chinese - Traditional (Big5)", "x-big5", 950},
    {"Korean", "iso-2022-kr", 949},
    {"Korean", "KS_C_5601-1987", 949},
    {"Korean (EUC)", "euc-kr", 51949},
    {"Korean (EUC)", "x-euc-kr", 51949},
    {"Central European (ISO)", "iso-8859-2", 28592},
    {"Central European (Windows)", "windows-1250", 1250},
    {"Russian (KOI8-R)", "koi8-r", 20878},
    {"Russian (KOI8-R)", "x-koi8-r", 20878},
    {"Russian (KOI8)", "koi8", 20866},
    {"Russian (KOI8)", "x-koi8", 20866},
    {"Russian (ISO)", "iso-8859-5", 28595},
    {"Russian (Windows)", "windows-1251", 1251},
    {"Greek (ISO)", "iso-8859-7", 28597},
    {"Greek (Windows)", "windows-1253", 1253},
    {"Turkish (ISO)", "iso-8859-9", 28599},
    {"Hebrew (Windows)", "windows-1255", 1255},
    {"Hebrew (ISO)", "iso-8859-8", 28598},
    {"Arabic (ISO)", "iso-8859-6", 28596},
    {"Baltic (ISO)", "iso-8859-4", 28594},
    {"Unicode (UTF-8)", "utf-8", 65001},
};

// Length tells how many of the four bytes are compared; the rest are zero filler and not part of
// the mark.
struct TByteOrderMark {
  unsigned char Bytes[4];
  int Length;
  int32_t CodePage;
};

// Tested in this order; the first match wins.
const TByteOrderMark kByteOrderMarks[] = {
    {{0x00, 0x00, 0xFE, 0xFF}, 4, 12001},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, 12000},
    {{0x00, 0x00, 0xFF, 0xFE}, 4, UnsupportedByteOrderMark},
    {{0xFE, 0xFF, 0x00, 0x00}, 4, UnsupportedByteOrderMark},
    {{0xFE, 0xFF}, 2, 1201},
    {{0xFF, 0xFE}, 2, 1200},
    {{0xEF, 0xBB, 0xBF}, 3, 65001},
};

constexpr size_t kMaxHeader = 255;

// Folds A to Z only and ignores the locale, so a name matches the same way on every system.
char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

bool SameAsciiText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiLower(A[I]) != AsciiLower(B[I])) return false;
  return true;
}

// Parses the numeric entity body after "&#"; false when it is not a code from 0 to 65534.
bool ReadCharReference(WideStringView Body, WideChar& Ch) {
  if (Body.empty()) return false;
  uint32_t Base = 10;
  if (Body[0] == u'x' || Body[0] == u'X') {
    Base = 16;
    // The "x" must be followed by a digit, so "&#x;" is refused instead of being read as 0.
    Body.remove_prefix(1);
    if (Body.empty()) return false;
  }
  uint32_t Code = 0;
  for (WideChar C : Body) {
    uint32_t Digit;
    if (C >= u'0' && C <= u'9')
      Digit = C - u'0';
    else if (Base == 16 && C >= u'a' && C <= u'f')
      Digit = C - u'a' + 10;
    else if (Base == 16 && C >= u'A' && C <= u'F')
      Digit = C - u'A' + 10;
    else
      return false;
    Code = Code * Base + Digit;
    // Checking after each digit keeps Code from overflowing however long the body is: the largest
    // value before a check is 65534 * 16 + 15. Ch is set only on success.
    if (Code > 65534) return false;
  }
  Ch = static_cast<WideChar>(Code);
  return true;
}

}  // namespace

// Text must not be a view into Out, because appending may move Out's buffer.
void AppendEscapedXml(WideString& Out, WideStringView Text) {
  size_t Run = 0;  // start of the characters not yet copied
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] > u'>') continue;  // above every character that is escaped
    const char16_t* Entity;
    switch (Text[I]) {
      case u'&': Entity = u"&amp;"; break;
      case u'<': Entity = u"&lt;"; break;
      case u'>': Entity = u"&gt;"; break;
      case u'\'': Entity = u"&apos;"; break;
      case u'"': Entity = u"&quot;"; break;
      case 0: Entity = u"&null;"; break;
      default: continue;
    }
    // Unchanged characters are copied in runs. For "a<b" the "<" at 1 first flushes "a", then adds
    // "&lt;" and sets Run to 2; the "b" follows after the loop.
    Out.append(Text.substr(Run, I - Run));
    Out += Entity;
    Run = I + 1;
  }
  Out.append(Text.substr(Run));
}

WideString EscapeXml(WideStringView Text) {
  WideString Result;
  Result.reserve(Text.size());
  AppendEscapedXml(Result, Text);
  return Result;
}

WideString UnescapeXml(WideStringView Text) {
  if (Text.find(u'&') == WideStringView::npos) return WideString(Text);
  WideString Result;
  Result.reserve(Text.size());
  size_t Pos = 0;
  while (Pos < Text.size()) {
    const size_t Amp = Text.find(u'&', Pos);
    if (Amp == WideStringView::npos) {
      Result.append(Text.substr(Pos));
      break;
    }
    Result.append(Text.substr(Pos, Amp - Pos));
    const size_t Semi = Text.find(u';', Amp);
    if (Semi == WideStringView::npos) {
      Result.append(Text.substr(Amp));
      break;
    }
    // Entity includes both "&" and ";". The search for ";" does not stop at another "&", so an
    // unknown entity may contain one and is then copied with it.
    const WideStringView Entity = Text.substr(Amp, Semi - Amp + 1);
    WideChar Ch = 0;
    if (Entity == u"&amp;")
      Result.push_back(u'&');
    else if (Entity == u"&lt;")
      Result.push_back(u'<');
    else if (Entity == u"&gt;")
      Result.push_back(u'>');
    else if (Entity == u"&apos;")
      Result.push_back(u'\'');
    else if (Entity == u"&quot;")
      Result.push_back(u'"');
    else if (Entity == u"&null;")
      Result.push_back(u'\0');
    else if (Entity.size() > 3 && Entity[1] == u'#' && ReadCharReference(Entity.substr(2, Entity.size() - 3), Ch))
      Result.push_back(Ch);
    else
      Result.append(Entity);
    // Continuing behind the ";" means that decoded characters are not scanned again.
    Pos = Semi + 1;
  }
  return Result;
}

WideString QuoteValue(WideStringView Text) {
  const WideChar Quote = Text.find(u'"') == WideStringView::npos ? u'"' : u'\'';
  WideString Result;
  Result.reserve(Text.size() + 2);
  Result.push_back(Quote);
  Result.append(Text);
  Result.push_back(Quote);
  return Result;
}

std::span<const TCharsetRec> CharsetMap() { return kCharsetMap; }

int32_t MimeCharsetToCodePage(std::string_view Name) {
  if (SameAsciiText(Name, "us-ascii")) return UsAsciiCodePage;
  const size_t Dash = Name.find('-');
  if (Dash != std::string_view::npos && SameAsciiText(Name.substr(0, Dash), "windows")) {
    int32_t CodePage = 0;
    // A "windows-" name whose rest is not a number, such as "windows-abc", counts as 1252 and does
    // not reach the map.
    if (!TryReadInteger(AsciiToWide(Name.substr(Dash + 1)), CodePage)) return 1252;
    // The number is returned without consulting the map, so "windows-1254" gives 1254 although no
    // row has it.
    if (CodePage != 0) return CodePage;
  }
  for (const TCharsetRec& Row : kCharsetMap)
    if (SameAsciiText(Name, Row.MimeName)) return Row.CodePage;
  return UsAsciiCodePage;
}

int32_t MimeCharsetToCodePage(WideStringView Name) { return MimeCharsetToCodePage(WideToUtf8(Name)); }

int32_t DetectXmlEncoding(std::string_view Bytes) {
  // The header runs to the first ">" (included), at most 255 bytes.
  std::string_view Header = Bytes.substr(0, std::min(Bytes.size(), kMaxHeader));
  const size_t Gt = Header.find('>');
  if (Gt != std::string_view::npos) Header = Header.substr(0, Gt + 1);

  const size_t Lt = Header.find('<');
  // At least one byte must follow "<", because the zero-byte test below reads it.
  if (Lt == std::string_view::npos || Lt + 1 >= Header.size())
    throw ENativeXmlError(res::SXmlHeaderError);

  if (Lt > 0) {
    // The filler must not be zero. For FE FF 00 "<" only three bytes precede the "<"; a zero in
    // the fourth place would match the unsupported mark FE FF 00 00, while 0xFF lets the two-byte
    // mark FE FF give 1201.
    unsigned char Lead[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (size_t I = 0; I < Lt && I < 4; ++I) Lead[I] = static_cast<unsigned char>(Header[I]);
    // The four-byte marks have to come before the two-byte ones: FF FE 00 00 begins with FF FE and
    // would otherwise be taken for 1200.
    for (const TByteOrderMark& Mark : kByteOrderMarks) {
      bool Match = true;
      for (int I = 0; I < Mark.Length; ++I) Match = Match && Lead[I] == Mark.Bytes[I];
      if (Match) return Mark.CodePage;
    }
  }
  if (Header[Lt + 1] == '\0') return 1200;

  size_t Key = Header.find("encoding=\"");
  if (Key == std::string_view::npos) Key = Header.find("encoding='");
  if (Key == std::string_view::npos) return 0;
  // Both search keys are 10 characters long, so Start is the first character of the value and the
  // byte before it is the quote that must close it.
  const size_t Start = Key + 10;
  const char Quote = Header[Start - 1];
  size_t End = Header.find(Quote, Start);
  // Without a closing quote the value runs to the header's end, so "utf-8?>" matches no row and
  // gives us-ascii.
  if (End == std::string_view::npos) End = Header.size();
  return MimeCharsetToCodePage(Header.substr(Start, End - Start));
}

int32_t DetectXmlEncoding(TStream& Stream) {
  const int64_t Start = Stream.GetPosition();
  std::string Header;
  uint8_t Byte;
  // Reading byte by byte ends at the same ">" or 255-byte limit that the string overload applies,
  // so both see the same header.
  while (Header.size() < kMaxHeader && Stream.Read(&Byte, 1) == 1) {
    Header.push_back(static_cast<char>(Byte));
    if (Byte == '>') break;
  }
  // The position is restored before the header is judged, so it is also back in place when the
  // call below throws.
  Stream.SetPosition(Start);
  return DetectXmlEncoding(std::string_view(Header));
}

}  // namespace ql
