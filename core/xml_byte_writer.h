// Elements written straight as the UTF-8 bytes of an XML file that is being written, for writers
// of many small elements (a project's rows): the bytes TQlXmlFile's element writers give for the
// same elements, without the wide strings, attribute lists and line-by-line conversion they go
// through. Only for a file that TQlXmlFile::WritesUtf8Directly says can take them.
//
// A writer reserves room for an element's bytes once (Reserve, its size from the Room functions)
// and writes them through a pointer with the Put functions, which return where the next bytes go;
// Commit then takes them up to that place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

class TQlXmlFile;

class TQlXmlByteWriter {
 public:
  // File.WritesUtf8Directly() must hold; the writer borrows the file's byte buffer.
  explicit TQlXmlByteWriter(TQlXmlFile& File);
  TQlXmlByteWriter(const TQlXmlByteWriter&) = delete;
  TQlXmlByteWriter& operator=(const TQlXmlByteWriter&) = delete;

  // Room for Bytes more bytes after those taken so far.
  char* Reserve(size_t Bytes) {
    if (FUsed + Bytes > FCapacity) Grow(Bytes);
    return FData + FUsed;
  }
  // Room for Bytes more bytes after Out, a place in the room given whose bytes are not taken yet:
  // where Out is now, the bytes before it kept.
  char* Extend(char* Out, size_t Bytes) {
    const size_t At = static_cast<size_t>(Out - FData);
    if (At + Bytes > FCapacity) Grow(At - FUsed + Bytes);
    return FData + At;
  }
  // Takes the bytes from the place Reserve gave up to End.
  void Commit(const char* End) { FUsed = static_cast<size_t>(End - FData); }
  size_t Size() const { return FUsed; }
  // The bytes so far, which must end a line, go to the file.
  void Flush();

  // ---- room ----
  // For an escaped text of Units units (Text, AttributeValue); it also holds the escaped text of
  // that text with each unit written as two ASCII units at most.
  static constexpr size_t TextRoom(size_t Units) { return Units * 6 + 32; }
  static constexpr size_t NumberRoom = 20;
  // Indentation of Levels levels (written MaxIndent levels at a time).
  static constexpr int MaxIndent = 32;
  static constexpr size_t IndentRoom(int Levels) {
    return static_cast<size_t>(Levels > 0 ? Levels : 0) * 2 + 2 * MaxIndent;
  }
  static constexpr size_t LineBreakRoom = 2;

  // ---- bytes ----
  // Markup the caller knows to be ASCII that needs no escape (names, brackets, digits).
  template <size_t N>
  static char* PutAscii(char* Out, const char (&Markup)[N]) {
    std::memcpy(Out, Markup, N - 1);
    return Out + N - 1;
  }
  static char* PutBytes(char* Out, std::string_view Bytes) {
    std::memcpy(Out, Bytes.data(), Bytes.size());
    return Out + Bytes.size();
  }
  [[gnu::always_inline]] static char* PutIndent(char* Out, int Levels) {
    static constexpr char Spaces[2 * MaxIndent + 1] = "                                                                ";
    for (; Levels > MaxIndent; Levels -= MaxIndent) Out = PutAscii(Out, Spaces);
    std::memcpy(Out, Spaces, 2 * MaxIndent);
    return Out + (Levels > 0 ? 2 * Levels : 0);
  }
  // Decimal digits, "-" first for a negative number.
  [[gnu::always_inline]] static char* PutNumber(char* Out, int64_t Value) {
    if (Value >= 0 && Value < 10) {
      *Out = static_cast<char>('0' + Value);
      return Out + 1;
    }
    if (Value >= 10 && Value < 100) {  // lengths and such mostly
      Out[0] = static_cast<char>('0' + Value / 10);
      Out[1] = static_cast<char>('0' + Value % 10);
      return Out + 2;
    }
    return PutLongNumber(Out, Value);
  }
  // With Suspect, each of these sets *Suspect where Value holds a unit that XML may refuse (a
  // control but TAB, LF and CR, half of a surrogate pair, U+FFFE, U+FFFF) and may set it for a
  // pair: a caller that tells of such texts looks again only at those, in the same pass.
  // Escaped as the file escapes element text.
  static char* PutText(char* Out, WideStringView Value, bool* Suspect = nullptr);
  // PutText, unless Value holds a control character or "#": then nullptr (a caller whose values
  // code those characters codes them first).
  static char* PutTextWithoutCodes(char* Out, WideStringView Value, bool* Suspect = nullptr);
  // Escaped as an attribute value an attribute list writes (TAB, LF and CR as references).
  static char* PutAttributeValue(char* Out, WideStringView Value, bool* Suspect = nullptr);
  // ` Name="`, Name ASCII: the value follows, then the closing quote.
  template <size_t N>
  static char* PutAttributeStart(char* Out, const char (&Name)[N]) {
    *Out = ' ';
    std::memcpy(Out + 1, Name, N - 1);
    std::memcpy(Out + N, "=\"", 2);
    return Out + N + 2;
  }
  // The line break the text file writes.
  char* PutLineBreak(char* Out) const {
    std::memcpy(Out, FBreak, 2);
    return Out + FBreakSize;
  }
  std::string_view LineBreak() const { return std::string_view(FBreak, FBreakSize); }
  // Value escaped as an attribute value, for a caller that keeps it.
  static std::string AttributeValueBytes(WideStringView Value);

 private:
  void Grow(size_t Bytes);
  static char* PutLongNumber(char* Out, int64_t Value);

  TQlXmlFile& FFile;
  std::string& FBuffer;
  char* FData;
  size_t FUsed = 0;
  size_t FCapacity;
  char FBreak[2] = {};
  size_t FBreakSize = 0;
};

}  // namespace ql
