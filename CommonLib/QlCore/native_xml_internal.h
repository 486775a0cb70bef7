// Helpers shared by the XML document's tree, reader and writer (not part of its interface).
#pragma once

#include "CommonLib/QlCore/native_xml.h"

namespace ql::xmldoc_detail {

// TAB, LF, CR and space: the blanks of tags, names and binary values.
inline bool IsXmlBlank(WideChar C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' '; }
WideStringView TrimBlanks(WideStringView Text);

// Comparison without regard to case (simple case folding per code unit).
bool SameTextFold(WideStringView A, WideStringView B);
int CompareTextFold(WideStringView A, WideStringView B);

// A node's attribute entries are packed in one string, each after two units holding its length
// (high and low half).
constexpr size_t kEntryHeader = 2;
inline size_t EntryLength(const WideString& Packed, size_t Offset) {
  return (size_t(Packed[Offset]) << 16) | size_t(Packed[Offset + 1]);
}

// The settings a node works with: its document's, or the defaults for a node without one.
const TNativeXml& SettingsOf(const TXmlNode& Node);

// The indentation of a node: IndentText once per level, nothing in compact output.
WideString IndentOf(const TXmlNode& Node);

}  // namespace ql::xmldoc_detail
