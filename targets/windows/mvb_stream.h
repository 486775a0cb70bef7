// The big-endian fields of MobileVB form streams (".rpp") and strings files (".rsp"), read through
// a bounds-checked cursor; while building, every field read is copied to the output, strings
// re-encoded for the language being built.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

class TMobileVbReader {
 public:
  // Out: the output while building (nullptr while scanning). AnsiOut: strings go out as Ansi text
  // of code page 1252, else as UTF-16.
  TMobileVbReader(std::string_view Data, AnsiString* Out, bool AnsiOut);

  int32_t I32();
  int16_t I16();
  uint8_t U8();
  bool Bool();     // 0xFF true, 0 false; anything else fails the file
  int32_t Color();  // the top bit cleared
  void Skip(size_t Count);
  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper case.
  AnsiString Guid();
  // A string is read without being written: the caller writes what takes its place.
  WideString ReadStr();
  void WriteStr(const WideString& Text);
  WideString Str() {
    WideString Text = ReadStr();
    WriteStr(Text);
    return Text;
  }
  // Copies what is left unread.
  void CopyRest();

  size_t Remaining() const { return FData.size() - FPos; }
  bool Building() const { return FOut != nullptr; }

 private:
  const char* Take(size_t Count);  // fails the file when fewer bytes remain

  std::string_view FData;
  size_t FPos = 0;
  AnsiString* FOut;
  bool FAnsiOut;
};

// The form's name from its stream's file name: the text between the first and the second "." of
// the bare name; a number n there gives "Form<n+1>".
WideString MobileVbFormName(std::string_view FileName);

}  // namespace ql
