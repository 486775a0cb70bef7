// The local forms of the remote service's values and back: column names as remote field names,
// rights bits, statuses, and texts as the UTF-8 the wire carries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_variant.h"
#include "tm/tm_records.h"

namespace ql {

// The remote field of a memory column (exact, case-sensitive); EAssertionFailed for a column
// without one.
AnsiString MapFieldName(std::string_view Column);
// "NAME;LANGID" and its values as "remote=value" entries.
void MapConditions(const AnsiString& KeyFields, const std::vector<TQlVariant>& Values, std::vector<AnsiString>& List);

int32_t RightsToRemote(uint8_t Rights);
uint8_t RightsFromRemote(int32_t Remote);
inline int32_t StatusToRemote(uint8_t Status) { return Status + 1; }
uint8_t StatusFromRemote(std::string_view Remote);

// A text as the UTF-8 a remote string carries. A string ends at its first NUL and UTF-8 has no
// form for an unpaired surrogate, so texts holding either are refused (TmException) rather
// than sent cut short or altered.
std::string ToRemoteText(WideStringView Text);
// A hotkey character as a remote string: "no hotkey" (0) is the empty string.
std::string ToRemoteHotkey(WideChar Hotkey);
// A received text. Bytes that are not well-formed UTF-8 (stray continuation bytes, overlong or
// cut-short sequences, encoded surrogates, values past U+10FFFF) each become U+FFFD.
WideString FromRemoteText(std::string_view Text);

// A received record: the "FIELD_=value" entries of the service's parallel name and value lists.
using TRemoteEntries = std::vector<WideString>;
// The value of the field Name (empty when the record has none), and as a number (Default when
// it has none or it is no number).
WideString RemoteValue(const TRemoteEntries& Entries, WideStringView Name);
int RemoteInt(const TRemoteEntries& Entries, WideStringView Name, int Default);
// The memory's own records from the service's.
std::unique_ptr<TTmDocumentObject> DocumentFromRemote(const TRemoteEntries& Entries);
std::unique_ptr<TTmLanguageObject> LanguageFromRemote(const TRemoteEntries& Entries);
std::unique_ptr<TTmBlockWordObject> BlockWordFromRemote(const TRemoteEntries& Entries);
// A segment of a match; a translation's status comes with the match, not with the segment.
std::unique_ptr<TTmSegmentObject> SegmentFromRemote(const TRemoteEntries& Entries);

}  // namespace ql
