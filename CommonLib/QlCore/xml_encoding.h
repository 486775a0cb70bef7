// Escaping of XML text, the charset map of encoding names, and encoding detection of XML bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/exceptions.h"
#include "core/ql_string.h"

namespace ql {

class TStream;

// Failures of the XML document tree, its reader and its writer.
QL_EXCEPTION_CLASS(ENativeXmlError, Exception);

// "&" "<" ">" "'" '"' and U+0000 as "&amp;" "&lt;" "&gt;" "&apos;" "&quot;" "&null;"; nothing else.
WideString EscapeXml(WideStringView Text);
// EscapeXml(Text) appended to Out.
void AppendEscapedXml(WideString& Out, WideStringView Text);
// The six names above and "&#n;" / "&#xh;" (codes 0 to 65534) back to characters; any other
// entity, and an "&" without ";", is copied as it stands.
WideString UnescapeXml(WideStringView Text);
// Text in double quotes, or in single quotes when it holds a double quote.
WideString QuoteValue(WideStringView Text);

// One row of the charset map. Only the MIME name and the code page take part in look-ups.
struct TCharsetRec {
  const char* DisplayName;
  const char* MimeName;
  int32_t CodePage;
};

inline constexpr int32_t UsAsciiCodePage = 20127;

// The 36 rows in their fixed order.
std::span<const TCharsetRec> CharsetMap();

// The code page of an encoding name ("windows-NNNN" read as a number; else the first map row
// whose MIME name matches without regard to case; else us-ascii).
int32_t MimeCharsetToCodePage(std::string_view Name);
int32_t MimeCharsetToCodePage(WideStringView Name);

// Pseudo code page of the two unusual four-byte marks no conversion accepts.
inline constexpr int32_t UnsupportedByteOrderMark = -1;

// The code page of XML bytes from their byte-order mark, a zero byte after "<" (UTF-16 LE
// without mark) or the declaration's encoding; 0 (the system's ANSI code page) when nothing
// says. Raises ENativeXmlError "Xml header error (empty stream?)" when no "<" begins a header.
int32_t DetectXmlEncoding(std::string_view Bytes);
// The same on a stream; its position is left where it was.
int32_t DetectXmlEncoding(TStream& Stream);

}  // namespace ql
