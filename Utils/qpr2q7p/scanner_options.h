// The "options" of converted ini-file and key-file targets: the file name and the rule set with
// which the new text scanner finds their strings.
#pragma once

#include "core/ql_string.h"
#include "core/str_utils.h"

namespace ql {

class TXmlElementWriter;
class TXmlNode;

// What the key-file rule set needs of an old key-file target's text-file options.
struct TKeyFileSyntax {
  AnsiChar Delimiter = '\t';
  TQlQuoteType Quote = qtNone;
};

// FileName with ".\" in front unless it begins with ".", "\" or "/" (a rooted path here).
WideString ScannerFileName(WideStringView FileName);
// What ScannerFileName puts in front of FileName: ".\" or nothing.
WideStringView ScannerFilePrefix(WideStringView FileName);
// The Begin and End patterns of the key-file string item.
void KeyFilePatterns(const TKeyFileSyntax& Syntax, WideString& Begin, WideString& End);

// "filename", then "Rules" with the "Ini" rule: a section item and a string item.
void AddIniOptions(TXmlNode& Options, WideStringView FileName);
// "filename", then "Rules" with the "Key" rule: one string item.
void AddKeyFileOptions(TXmlNode& Options, WideStringView FileName, const TKeyFileSyntax& Syntax);
// The same children written through Writer (inside the open "options" element) without nodes;
// FileText is the "filename" text as it stands (ScannerFileName's).
void WriteIniOptions(TXmlElementWriter& Writer, WideStringView FileText);
void WriteKeyFileOptions(TXmlElementWriter& Writer, WideStringView FileText, const TKeyFileSyntax& Syntax);

}  // namespace ql
