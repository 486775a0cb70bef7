// What a Java bundle file is, told by its name and first lines: the culture suffix of bundle
// names (Messages_fi_FI.properties), base files, list-bundle sources, and the two kinds of
// property files (Java SE: 8-bit text with "\u" escapes and "="; Java ME: UTF-8 and TAB).
#pragma once

#include <cstdint>

#include <string_view>

#include "core/ql_string.h"

namespace ql {

class TEnumNames;

enum TJavaKind : uint8_t { jkSe, jkMe };
const TEnumNames& JavaKindNames();

// Splits a bundle file name at its culture suffix: BaseName is the name without the suffix (with
// its extension), true when a suffix of a two-letter language (and an empty or two-letter
// country) was found; otherwise BaseName is FileName and the result false.
bool SplitBundleFileName(const AnsiString& FileName, AnsiString& BaseName, AnsiString& Language, AnsiString& Country,
                         AnsiString& Variant, char FileSeparator, char CultureSeparator);

// "fi_FI" of Messages_fi_FI.properties; empty for a name without culture suffix.
AnsiString GetJavaCultureOfFileName(const AnsiString& FileName);
// ".translations", ".properties" or ".java" without culture suffix; a ".java" file only when some
// line of it contains "ListResourceBundle".
bool IsJavaBundleBaseFile(const AnsiString& FileName);
bool IsJavaListSource(const AnsiString& FileName);
// jkMe for an existing ".properties" file that IsJavaMeFile; else jkSe.
TJavaKind GetJavaKindOfFile(const AnsiString& FileName);
// The file starts with the UTF-8 byte-order mark, or its first content line (not blank, not a
// "#" comment; the last line read when there is none) has no "=" or a TAB before its first "=".
bool IsJavaMeFile(const AnsiString& FileName);

// Case-insensitive test of a stored path's extension (Ext with its dot).
bool HasFileExt(const AnsiString& FileName, std::string_view Ext);

}  // namespace ql
