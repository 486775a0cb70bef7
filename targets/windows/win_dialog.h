// Dialog templates of Windows resources, in the standard and the extended layout: the header and
// the items as read, and the same fields written back.
#pragma once

#include <cstdint>

#include "core/ql_string.h"

namespace ql {

class TWinBinaryStream;

// A name-or-ordinal field. Ordinal is kept as given (even 0) so that a field is written back
// in the form it was read.
struct TNameOrOrdinal {
  bool IsOrdinal = false;
  uint16_t Ordinal = 0;
  WideString Name;
};

struct TDialogData {
  uint16_t dlgVer = 0;
  uint16_t signature = 0;
  uint32_t helpID = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  uint16_t cDlgItems = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  TNameOrOrdinal menu;
  TNameOrOrdinal windowClass;
  TNameOrOrdinal title;
  bool HasFont = false;
  uint16_t pointsize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  WideString typeface;
};

struct TDialogItemData {
  uint32_t helpID = 0;
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  TNameOrOrdinal windowClass;
  TNameOrOrdinal title;
  AnsiString CreationData;
};

// Each read throws EStreamError when the data ends inside the field it reads.
void ReadNameOrOrdinalField(TWinBinaryStream& Stream, TNameOrOrdinal& Field, const char16_t* Template);
void WriteNameOrOrdinalField(TWinBinaryStream& Stream, const TNameOrOrdinal& Field);
WideString ReadTerminatedText(TWinBinaryStream& Stream, const char16_t* Template);
// Throws EStreamError unless Count bytes remain.
void NeedBytes(TWinBinaryStream& Stream, int64_t Count, const char16_t* Template);

// The first words 1 and 0xFFFF make the extended layout; the font block follows the title when
// the style asks for it.
void ReadDialogHeader(TWinBinaryStream& Stream, TDialogData& Data, bool& Extended);
void WriteDialogHeader(TWinBinaryStream& Stream, const TDialogData& Data, bool Extended);
// From the next multiple of 4 of the resource.
void ReadDialogItem(TWinBinaryStream& Stream, TDialogItemData& Item, bool Extended);
void WriteDialogItem(TWinBinaryStream& Stream, const TDialogItemData& Item, bool Extended);

// "button", "edit", "static", "listbox", "scrollbar", "combobox" for 0x80 to 0x85, else empty.
AnsiString PredefinedClassName(uint16_t Ordinal);

}  // namespace ql
