// The look-up tables that decide which old targets convert and which scanner of the new project
// file takes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ql_string.h"

namespace ql {

// Converter kind numbers with a meaning of their own; 0 is "not convertible".
using ConverterKind = uint8_t;
inline constexpr ConverterKind ckNone = 0;
inline constexpr ConverterKind ckVcl = 4;       // context rules of Delphi and C++Builder binaries
inline constexpr ConverterKind ckPe = 5;        // context rules of Windows binaries
inline constexpr ConverterKind ckIniFile = 10;  // text scanner with the ini rule set
inline constexpr ConverterKind ckKeyFile = 11;  // text scanner with the key-file rule set

// One row of the target look-up table: an old target kind description, the new scanner name
// (empty without a counterpart) and the converter kind.
struct TargetLUTEntry {
  const char16_t* OldKind;
  const char16_t* Scanner;
  ConverterKind Kind;
};

// One row of the scanner table.
struct TQlSnifferInfo {
  const char* Name;
  const char* Extensions;  // separated by "; "
  const char* Guid;        // the scanner identifier, in braces
};

inline constexpr int TargetLUTCount = 30;
inline constexpr int SnifferCount = 31;

std::span<const TargetLUTEntry> TargetLUT();
std::span<const TQlSnifferInfo> Sniffers();

// Index of the first row whose OldKind equals KindText exactly; -1 when none does.
int FindTargetRow(WideStringView KindText);
// The identifier of the scanner that target row Row names; empty when no scanner row matches.
// Row must be a valid row index. Found once per row: the table never changes.
const std::string& TargetRowScannerGuid(int Row);

}  // namespace ql
