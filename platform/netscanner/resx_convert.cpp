/*
 * Converts .resx XML into .resources bytes and back, with a list of TNetResource entries in
 * between. Compiling chooses a type code from each element's mimetype or type and turns its text
 * into the value's bytes. The other direction writes text where it reads back as the same value,
 * and otherwise a binary-serialized object in base64, which compiling recognizes and turns back
 * into the plain value. Errors of the resource reader and writer are rethrown as EConvert, so
 * callers have one type to catch.
 */
#include "platform/netscanner/resx_convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <cstring>
#include <map>
#include <vector>

#include <pugixml.hpp>

#include "platform/net_resources_format.h"

namespace ql::netscan {

namespace {

using netres::TNetResource;

// The place of a character is its six-bit value: encoding indexes the table, and decoding searches
// it as a zero-terminated string.
constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// This and the older name below mark a serialized object, and only this one is written. The
// byte-array type marks raw bytes meant for the type's own converter.
constexpr std::string_view BinaryMime = "application/x-microsoft.net.object.binary.base64";
constexpr std::string_view OldBinaryMime = "text/microsoft-urt/binary-serialized/base64";
constexpr std::string_view ByteArrayMime = "application/x-microsoft.net.object.bytearray.base64";
// Used both inside the serialized bitmap and in its entry of the type table, so that the two name
// the same library.
constexpr std::string_view DrawingLibrary =
    "System.Drawing, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b03f5f7f11d50a3a";

// Text that is all white space gives an empty string, which the number parsers then refuse.
std::string Trimmed(std::string_view S) {
  const size_t A = S.find_first_not_of(" \t\r\n");
  if (A == std::string_view::npos) return {};
  return std::string(S.substr(A, S.find_last_not_of(" \t\r\n") - A + 1));
}

// The type name without its assembly part: "System.Int32" of "System.Int32, mscorlib".
std::string BareType(std::string_view Type) { return Trimmed(Type.substr(0, Type.find(','))); }

template <class T>
std::string Little(T Value) {
  std::string Out(sizeof(T), '\0');
  std::memcpy(Out.data(), &Value, sizeof(T));  // this machine is little-endian, as the format
  return Out;
}

// The text apart from surrounding white space must be consumed whole and fit T: "12x", "300" as a
// byte and empty text all throw. from_chars ignores the locale, so the decimal point is a dot.
template <class T>
std::string ParseNumber(const std::string& Text, const std::string& Name) {
  T Value{};
  const std::string S = Trimmed(Text);
  const auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), Value);
  if (Ec != std::errc() || End != S.data() + S.size() || S.empty())
    throw EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\"");
  return Little(Value);
}

// Data shorter than T leaves the missing high bytes zero, and extra bytes are ignored, so nothing
// is read out of bounds.
template <class T>
T Get(const std::string& Data) {
  T Value{};
  std::memcpy(&Value, Data.data(), std::min(sizeof(T), Data.size()));
  return Value;
}

// The bits of the framework's NaN (0.0 / 0.0 on its processors).
template <class T>
std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> CanonicalNaN() {
  // Sign bit, all exponent bits and the top fraction bit are set, the rest is zero.
  if constexpr (sizeof(T) == 4) return 0xFFC00000u;
  else return 0xFFF8000000000000u;
}

// True when a float's text reads back as the same bits: not a negative zero, nor a NaN of other bits.
template <class T>
bool TextKeepsFloat(const std::string& Data) {
  const T Value = Get<T>(Data);
  // Both zeros compare equal to 0, so the sign bit has to tell them apart.
  if (Value == 0) return !std::signbit(Value);
  // A NaN is unequal even to itself, so its bits are compared as an integer.
  return !std::isnan(Value) || Get<decltype(CanonicalNaN<T>())>(Data) == CanonicalNaN<T>();
}

struct TPrimitive {
  const char* Type;
  int32_t Code;
};
// Searched by name when compiling and by code when writing XML. Strings, decimals and time spans
// are absent because they have conversions of their own.
constexpr TPrimitive Primitives[] = {
    {"System.Boolean", netres::rtBoolean}, {"System.Char", netres::rtChar},     {"System.Byte", netres::rtByte},
    {"System.SByte", netres::rtSByte},     {"System.Int16", netres::rtInt16},   {"System.UInt16", netres::rtUInt16},
    {"System.Int32", netres::rtInt32},     {"System.UInt32", netres::rtUInt32}, {"System.Int64", netres::rtInt64},
    {"System.UInt64", netres::rtUInt64},   {"System.Single", netres::rtSingle}, {"System.Double", netres::rtDouble},
};

// The result must have exactly the size the resource writer expects for the code, or writing
// fails.
std::string PrimitiveData(int32_t Code, const std::string& Text, const std::string& Name) {
  switch (Code) {
    case netres::rtBoolean: {
      // Case and surrounding white space do not matter: " TRUE " becomes the single byte 1.
      std::string Lower = Trimmed(Text);
      for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
      if (Lower != "true" && Lower != "false") throw EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\"");
      return std::string(1, Lower == "true" ? '\1' : '\0');
    }
    case netres::rtChar: {
      // Not trimmed, as a space may be the value itself. One UTF-16 unit is required, so a
      // character above U+FFFF, which takes two, is refused.
      const std::u16string Wide = netres::Utf16FromUtf8(Text);
      if (Wide.size() != 1) throw EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\"");
      return Little(static_cast<uint16_t>(Wide[0]));
    }
    case netres::rtByte: return ParseNumber<uint8_t>(Text, Name);
    case netres::rtSByte: return ParseNumber<int8_t>(Text, Name);
    case netres::rtInt16: return ParseNumber<int16_t>(Text, Name);
    case netres::rtUInt16: return ParseNumber<uint16_t>(Text, Name);
    case netres::rtInt32: return ParseNumber<int32_t>(Text, Name);
    case netres::rtUInt32: return ParseNumber<uint32_t>(Text, Name);
    case netres::rtInt64: return ParseNumber<int64_t>(Text, Name);
    case netres::rtUInt64: return ParseNumber<uint64_t>(Text, Name);
    // "NaN" reads as the framework's NaN, whose sign bit is set.
    case netres::rtSingle:
      return std::isnan(Get<float>(ParseNumber<float>(Text, Name))) ? Little(CanonicalNaN<float>()) : ParseNumber<float>(Text, Name);
    case netres::rtDouble:
      return std::isnan(Get<double>(ParseNumber<double>(Text, Name))) ? Little(CanonicalNaN<double>()) : ParseNumber<double>(Text, Name);
    default: throw EConvert("Unsupported type of resource \"" + Name + "\"");
  }
}

template <class T>
std::string NumberText(T Value) {
  if constexpr (std::is_floating_point_v<T>) {
    // to_chars would spell these "nan" and "inf", so the framework's names are written by hand.
    if (std::isnan(Value)) return "NaN";
    if (std::isinf(Value)) return Value < 0 ? "-Infinity" : "Infinity";
  }
  char Buffer[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same number, for
  // example "0.1". The longest double takes 24 characters, so the buffer is large enough and the
  // error code need not be checked.
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

// The text of a primitive value as the framework's converters write it.
std::string PrimitiveText(const TNetResource& Res) {
  switch (Res.TypeCode) {
    case netres::rtBoolean: return Get<uint8_t>(Res.Data) ? "True" : "False";
    // A two-byte unit in the data becomes UTF-8 text for the XML.
    case netres::rtChar: return netres::Utf8FromUtf16(std::u16string(1, static_cast<char16_t>(Get<uint16_t>(Res.Data))));
    case netres::rtByte: return NumberText(Get<uint8_t>(Res.Data));
    case netres::rtSByte: return NumberText(Get<int8_t>(Res.Data));
    case netres::rtInt16: return NumberText(Get<int16_t>(Res.Data));
    case netres::rtUInt16: return NumberText(Get<uint16_t>(Res.Data));
    case netres::rtInt32: return NumberText(Get<int32_t>(Res.Data));
    case netres::rtUInt32: return NumberText(Get<uint32_t>(Res.Data));
    case netres::rtInt64: return NumberText(Get<int64_t>(Res.Data));
    case netres::rtUInt64: return NumberText(Get<uint64_t>(Res.Data));
    case netres::rtSingle: return NumberText(Get<float>(Res.Data));
    case netres::rtDouble: return NumberText(Get<double>(Res.Data));
    // Empty means that there is no text form here; the default case of ResourcesToResx tests for
    // it.
    default: return {};
  }
}

// A serialized object whose members are all 32-bit integers (points, sizes, enumerations).
struct TSimpleObject {
  std::string ClassName;
  // Stays in place when the stream has no library record, as for classes of the core library.
  std::string Library = "mscorlib";
  // In stream order, which callers rely on when they take members by position.
  std::vector<std::pair<std::string, int32_t>> Members;
};

// Reads a serialized stream's bytes, each call false once the bytes run out.
struct TSerialCursor {
  std::string_view D;
  size_t At = 0;
  bool Byte(uint8_t& V) {
    if (At >= D.size()) return false;
    V = static_cast<uint8_t>(D[At++]);
    return true;
  }
  bool Bytes(size_t N, std::string& V) {
    // ReadValueObject starts its cursor at 17 before it checks the size, so At can lie past the
    // end. Testing that first keeps the subtraction from wrapping.
    if (At > D.size() || D.size() - At < N) return false;
    V.assign(D.substr(At, N));
    At += N;
    return true;
  }
  bool Int(int32_t& V) {
    std::string B;
    if (!Bytes(4, B)) return false;
    std::memcpy(&V, B.data(), 4);
    return true;
  }
  // The same seven-bit prefix as in the resource file, AC 02 for 300, but a bad one returns false
  // instead of throwing.
  bool Str(std::string& S) {
    uint32_t Length = 0;
    for (int Shift = 0;; Shift += 7) {
      uint8_t B = 0;
      // The fifth byte is read at shift 28; a sixth would shift past 32 bits, so the prefix is
      // refused.
      if (Shift > 28 || !Byte(B)) return false;
      Length |= static_cast<uint32_t>(B & 0x7F) << Shift;
      if (!(B & 0x80)) break;
    }
    return Bytes(Length, S);
  }
};

// Accepts a stream only if it is one flat object and nothing else. On false Object may be half
// filled, and the caller then writes the whole stream as base64 instead.
bool ReadSimpleObject(std::string_view D, TSimpleObject& Object) {
  TSerialCursor C{D};
  size_t& At = C.At;
  uint8_t Kind = 0;
  int32_t Skip = 0;
  if (!C.Byte(Kind) || Kind != 0 || D.size() < 17) return false;
  // The header is one byte of record kind and four 32-bit numbers.
  At = 17;
  if (!C.Byte(Kind)) return false;
  if (Kind == 12) {
    // Reads the library's id and name, then the kind of the record that follows it.
    if (!C.Int(Skip) || !C.Str(Object.Library) || !C.Byte(Kind)) return false;
  }
  // Kind 4 is a class of the core library, kind 5 one of a named library.
  if (Kind != 4 && Kind != 5) return false;
  int32_t Count = 0;
  // The bound on Count keeps a false number from sizing the member list.
  if (!C.Int(Skip) || !C.Str(Object.ClassName) || !C.Int(Count) || Count < 1 || Count > 8) return false;
  Object.Members.resize(static_cast<size_t>(Count));
  for (auto& Member : Object.Members)
    if (!C.Str(Member.first)) return false;
  for (int32_t I = 0; I < Count; ++I) {
    uint8_t Type = 0;
    if (!C.Byte(Type) || Type != 0) return false;  // primitives only
  }
  // The stream lists all names, then all member kinds, then all types, then the values, so each
  // needs a loop of its own.
  for (int32_t I = 0; I < Count; ++I) {
    uint8_t Primitive = 0;
    if (!C.Byte(Primitive) || Primitive != 8) return false;  // Int32
  }
  // A kind 5 record ends its type list with the id of its library.
  if (Kind == 5 && !C.Int(Skip)) return false;
  for (auto& Member : Object.Members)
    if (!C.Int(Member.second)) return false;
  uint8_t End = 0;
  // The end record must be the last byte, so a stream with further objects is not mistaken for a
  // simple one.
  return C.Byte(End) && End == 11 && At == D.size();
}

void PutInt(std::string& Out, int32_t Value) { Out += Little(Value); }

// Writes the prefix that Str reads. The loop puts out at least one byte, so empty text still gets
// its zero length.
void PutString(std::string& Out, std::string_view Text) {
  for (auto Length = static_cast<uint32_t>(Text.size());; Length >>= 7) {
    Out += static_cast<char>((Length & 0x7F) | (Length >= 0x80 ? 0x80 : 0));
    if (Length < 0x80) break;
  }
  Out += Text;
}

// A System.Drawing.Bitmap serialized as the framework serializes one: its image file as the
// member "Data", a byte array.
std::string SerializedBitmap(std::string_view Image) {
  std::string Out;
  // Appended as a character: a string literal holding just a zero byte would append nothing.
  Out += '\0';  // stream header: root object 1, header -1, version 1.0
  PutInt(Out, 1), PutInt(Out, -1), PutInt(Out, 1), PutInt(Out, 0);
  Out += '\x0c';  // the library, id 2
  PutInt(Out, 2), PutString(Out, DrawingLibrary);
  Out += '\x05';  // the class with its member types, id 1
  PutInt(Out, 1), PutString(Out, "System.Drawing.Bitmap"), PutInt(Out, 1), PutString(Out, "Data");
  Out += "\x07\x02";  // a primitive array of bytes
  PutInt(Out, 2);
  Out += '\x09';  // the member refers to object 3
  PutInt(Out, 3);
  Out += '\x0f';  // object 3: the bytes
  // The array record holds its id, its length and its element type, then the bytes. The id must
  // match the reference above.
  PutInt(Out, 3), PutInt(Out, static_cast<int32_t>(Image.size()));
  Out += '\x02';
  Out += Image;
  Out += '\x0b';
  return Out;
}

// The primitive member types of the binary serialization format.
enum TPrimitiveType : uint8_t {
  // The types this code writes or tests by name; ReadValueObject knows the sizes of some others by
  // number.
  ptBoolean = 1, ptByte = 2, ptChar = 3, ptDouble = 6, ptInt32 = 8, ptInt64 = 9, ptSingle = 11, ptUInt64 = 16
};

// One primitive member. Bytes is already in stream form and must have the length Type implies,
// because the stream does not record it.
struct TMember {
  std::string Name;
  uint8_t Type;
  std::string Bytes;
};

// The root id 1 must be the id given to the class record that follows.
void PutHeader(std::string& Out) {
  Out += '\0';  // root object 1, header -1, version 1.0
  PutInt(Out, 1), PutInt(Out, -1), PutInt(Out, 1), PutInt(Out, 0);
}

// A framework value type serialized as the framework serializes it: its class with primitive
// members. Used where the value's text would not read back as it was.
std::string SerializedValue(std::string_view Class, const std::vector<TMember>& Members) {
  std::string Out;
  PutHeader(Out);
  Out += '\x04';  // a class of the core library with its member types, id 1
  PutInt(Out, 1), PutString(Out, Class), PutInt(Out, static_cast<int32_t>(Members.size()));
  // Names, kinds, types and values are written as four separate runs, each in the order of
  // Members.
  for (const TMember& M : Members) PutString(Out, M.Name);
  // Built by count, one zero byte per member.
  Out += std::string(Members.size(), '\0');  // all primitive
  for (const TMember& M : Members) Out += static_cast<char>(M.Type);
  for (const TMember& M : Members) Out += M.Bytes;
  Out += '\x0b';
  return Out;
}

// A MemoryStream over Bytes, with the members the runtime's stream serializes.
std::string SerializedMemoryStream(std::string_view Bytes) {
  std::string Out;
  PutHeader(Out);
  Out += '\x04';
  // Nine members: the names, kinds, types and values below must keep the same order and number.
  PutInt(Out, 1), PutString(Out, "System.IO.MemoryStream"), PutInt(Out, 9);
  for (const char* Name : {"_buffer", "_origin", "_position", "_length", "_capacity", "_expandable", "_writable",
                           "_exposable", "_isOpen"})
    PutString(Out, Name);
  // The eight zeros are added as a counted string, since a literal would end at its first zero
  // byte.
  Out += "\x07" + std::string(8, '\0');              // a primitive array, then primitives
  Out += "\x02\x08\x08\x08\x08\x01\x01\x01\x01";     // of bytes; four Int32, four Boolean
  Out += '\x09';                                     // the buffer is object 2
  PutInt(Out, 2);
  const auto Length = static_cast<int32_t>(Bytes.size());
  // Origin, position, length and capacity. With origin 0 and the full length, ValueOfObject gets
  // the whole buffer back.
  PutInt(Out, 0), PutInt(Out, 0), PutInt(Out, Length), PutInt(Out, Length);
  // The explicit length is needed because the literal starts with a zero byte.
  Out += std::string("\0\1\0\1", 4);  // not expandable, writable, not exposable, open
  Out += '\x0f';
  PutInt(Out, 2), PutInt(Out, Length);
  Out += '\x02';
  Out += Bytes;
  Out += '\x0b';
  return Out;
}

// A serialized core-library class whose members are all primitives (and a MemoryStream's byte
// array): its class name and each member's bytes. False for anything else.
bool ReadValueObject(std::string_view D, std::string& Class, std::map<std::string, std::string>& Members) {
  TSerialCursor C{D, 17};  // after the stream's header
  const size_t& At = C.At;
  uint8_t Kind = 0;
  int32_t Id = 0, Count = 0;
  // The size is tested before D[0] is read. Kind 4 alone is accepted, so a class of another
  // library is left as a serialized object.
  if (D.size() < 18 || D[0] != '\0' || !C.Byte(Kind) || Kind != 4 || !C.Int(Id) || !C.Str(Class) || !C.Int(Count) ||
      Count < 1 || Count > 16)
    return false;
  std::vector<std::string> Names(static_cast<size_t>(Count));
  std::vector<uint8_t> Kinds(Names.size()), Types(Names.size());
  for (auto& Name : Names)
    if (!C.Str(Name)) return false;
  for (auto& K : Kinds)
    if (!C.Byte(K) || (K != 0 && K != 7)) return false;  // primitives, primitive arrays
  for (auto& T : Types)
    if (!C.Byte(T)) return false;
  for (size_t I = 0; I < Names.size(); ++I) {
    if (Kinds[I] == 7) {
      uint8_t Ref = 0;
      int32_t Target = 0;
      // The class record holds just a reference to the array; the bytes come after the record
      // ends.
      if (Types[I] != ptByte || !C.Byte(Ref) || Ref != 9 || !C.Int(Target)) return false;
      Members[Names[I]] = {};  // filled from the array record below
      continue;
    }
    if (Types[I] == ptChar) {  // a character in UTF-8: one to three bytes
      if (At >= D.size()) return false;
      const auto Lead = static_cast<uint8_t>(D[At]);
      // The lead byte tells the length: E2 82 AC starts at or above E0 and takes three bytes.
      if (!C.Bytes(Lead < 0x80 ? 1 : Lead >= 0xE0 ? 3 : 2, Members[Names[I]])) return false;
      continue;
    }
    static const std::map<uint8_t, size_t> Sizes = {{1, 1},  {2, 1},  {6, 8},  {7, 2},  {8, 4},  {9, 8}, {10, 1},
                                                    {11, 4}, {12, 8}, {13, 8}, {14, 2}, {15, 4}, {16, 8}};
    const auto Size = Sizes.find(Types[I]);
    // A type without an entry has no known size, so the position of the next member would be
    // unknown and the object is refused.
    if (Size == Sizes.end() || !C.Bytes(Size->second, Members[Names[I]])) return false;
  }
  // The arrays stand behind the class record and are taken in the order of the members that refer
  // to them.
  for (size_t I = 0; I < Names.size(); ++I) {
    if (Kinds[I] != 7) continue;
    uint8_t Record = 0, Type = 0;
    int32_t Length = 0;
    if (!C.Byte(Record) || Record != 0x0f || !C.Int(Id) || !C.Int(Length) || Length < 0 || !C.Byte(Type) || Type != ptByte ||
        !C.Bytes(static_cast<size_t>(Length), Members[Names[I]]))
      return false;
  }
  uint8_t End = 0;
  return C.Byte(End) && End == 11 && At == D.size();
}

// A tick is 100 nanoseconds.
constexpr int64_t TicksPerSecond = 10'000'000;
constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
// A date's 64 bits hold the ticks in the low 62 and its kind in the top two.
constexpr int64_t TicksCeiling = int64_t(1) << 62;
constexpr uint64_t TicksMask = uint64_t(TicksCeiling) - 1;
constexpr uint64_t LocalMask = uint64_t(1) << 63;
// Ticks from the start of year 1 to the start of 1970, where time_t begins.
constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

// This machine's offset from UTC at the UTC time Ticks, as the runtime's local zone gives it.
int64_t LocalOffsetAt(int64_t Ticks) {
  // Callers may pass a time slightly outside the calendar after applying an offset, so it is
  // brought into range first.
  Ticks = std::clamp<int64_t>(Ticks, 0, MaxTicks);
  const auto Seconds = static_cast<time_t>((Ticks - UnixEpochTicks) / TicksPerSecond);
  tm Local{};
  if (!localtime_r(&Seconds, &Local)) return 0;
  // tm_gmtoff is in seconds east of UTC and includes daylight saving: two hours ahead gives 7200
  // seconds, or 72,000,000,000 ticks.
  return static_cast<int64_t>(Local.tm_gmtoff) * TicksPerSecond;
}

// The date's own ticks and kind bits, as a DateTime holds them, from the form the resource file
// keeps (DateTime.ToBinary: a local time is kept as its UTC time).
uint64_t DateDataFromBinary(uint64_t Binary) {
  // Without the local bit both forms are the same, and no time zone is involved.
  if (!(Binary & LocalMask)) return Binary;
  auto Ticks = static_cast<int64_t>(Binary & TicksMask);
  // A local time early in year 1, east of UTC, has a negative UTC time, which is stored wrapped
  // near the top of the 62 bits. This makes it negative again.
  if (Ticks > TicksCeiling - TicksPerDay) Ticks -= TicksCeiling;
  // A stored 10:00 becomes 12:00 where the offset is two hours.
  Ticks += LocalOffsetAt(Ticks);
  if (Ticks < 0) Ticks += TicksPerDay;
  return static_cast<uint64_t>(std::clamp<int64_t>(Ticks, 0, MaxTicks)) | LocalMask;
}

// The inverse of DateDataFromBinary: local ticks become UTC ticks, and the local bit stays set.
uint64_t BinaryFromDateData(uint64_t DateData) {
  if (!(DateData & LocalMask)) return DateData;
  const auto Ticks = static_cast<int64_t>(DateData & TicksMask);
  // The offset is needed at the UTC time, which is not known yet, so the local time serves as a
  // first guess and the second lookup corrects it. Where the clock goes from +2 to +1 at 01:00
  // UTC, local 01:30 first gives 00:30 and then, by the +2 in force there, 23:30 the day before.
  int64_t Utc = Ticks - LocalOffsetAt(Ticks);
  Utc = Ticks - LocalOffsetAt(Utc);
  // Wraps a negative time into the 62 bits, to be undone when read.
  if (Utc < 0) Utc += TicksCeiling;
  return static_cast<uint64_t>(Utc) | LocalMask;
}

// A decimal's text as the framework writes it: every digit its scale keeps ("1.2500").
// Empty for a negative zero, which no text reads back as.
std::string DecimalText(const std::string& Data) {
  if (Data.size() != 16) return {};
  // The resource file keeps four 32-bit parts in the order low, middle, high, flags.
  const auto Lo = Get<uint32_t>(Data.substr(0, 4)), Mid = Get<uint32_t>(Data.substr(4, 4)),
             Hi = Get<uint32_t>(Data.substr(8, 4)), Flags = Get<uint32_t>(Data.substr(12, 4));
  // The number of digits after the point sits in bits 16 to 23 of the flags, and the sign in bit
  // 31.
  const unsigned Scale = (Flags >> 16) & 0xFF;
  if (Scale > 28) return {};
  unsigned __int128 Value = (static_cast<unsigned __int128>(Hi) << 64) | (static_cast<uint64_t>(Mid) << 32) | Lo;
  const bool Negative = Flags & 0x80000000u;
  if (Negative && Value == 0) return {};
  std::string Digits;
  // Runs at least once, so zero gives "0" and not an empty text, which would mean failure.
  do {
    Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(Value % 10)));
    Value /= 10;
  } while (Value != 0);
  // Ensures a digit before the point: 5 with scale 3 becomes "0005" and then "0.005".
  if (Digits.size() <= Scale) Digits.insert(0, Scale + 1 - Digits.size(), '0');
  if (Scale) Digits.insert(Digits.size() - Scale, ".");
  return (Negative ? "-" : "") + Digits;
}

// [-]digits[.digits][e[-]digits]: the 16 bytes of the decimal, its scale the digits after the point.
std::string DecimalData(const std::string& Text, const std::string& Name) {
  const std::string S = Trimmed(Text);
  size_t At = 0;
  // The index moves past a sign only if there is one; the last comparison tells minus from plus.
  const bool Negative = !S.empty() && (S[0] == '-' || S[0] == '+') && S[At++] == '-';
  unsigned __int128 Value = 0;
  unsigned Scale = 0, Digits = 0;
  bool Point = false;
  for (; At < S.size(); ++At) {
    if (S[At] == '.' && !Point) {
      Point = true;
      continue;
    }
    if (S[At] < '0' || S[At] > '9') break;
    Value = Value * 10 + static_cast<unsigned>(S[At] - '0');
    // Point counts as 1 once the point has been seen, so "1.2500" gives the value 12500 with scale
    // 4 and keeps its trailing zeros.
    ++Digits, Scale += Point;
    // Leaves the index on the offending digit, so the final length check refuses the text.
    // Stopping here also keeps Value far from overflowing 128 bits.
    if (Value >> 96 || Scale > 28) break;
  }
  const auto Invalid = [&] { return EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\""); };
  if (Digits == 0) throw Invalid();
  if (At < S.size() && (S[At] == 'e' || S[At] == 'E')) {
    ++At;
    const bool Down = At < S.size() && (S[At] == '-' || S[At] == '+') && S[At++] == '-';
    int Exponent = 0;
    const size_t Start = At;
    // Stops once the exponent reaches 100, which is already out of range for most values and keeps
    // the int from overflowing.
    for (; At < S.size() && S[At] >= '0' && S[At] <= '9' && Exponent < 100; ++At) Exponent = Exponent * 10 + (S[At] - '0');
    if (At == Start) throw Invalid();
    // The exponent moves the scale: "25e-3" gets scale 3, that is 0.025.
    int NewScale = static_cast<int>(Scale) + (Down ? Exponent : -Exponent);
    // A scale cannot be negative, so the value grows instead: "1.5e3" starts as 15 with scale -2
    // and ends as 1500 with scale 0.
    for (; NewScale < 0 && !(Value >> 96); ++NewScale) Value *= 10;
    if (NewScale < 0 || NewScale > 28 || Value >> 96) throw Invalid();
    Scale = static_cast<unsigned>(NewScale);
  }
  if (At != S.size()) throw Invalid();
  const uint32_t Flags = (Scale << 16) | (Negative ? 0x80000000u : 0);
  return Little(static_cast<uint32_t>(Value)) + Little(static_cast<uint32_t>(Value >> 32)) +
         Little(static_cast<uint32_t>(Value >> 64)) + Little(Flags);
}

// A time span as the framework writes it: [-][d.]hh:mm:ss[.fffffff].
std::string TimeSpanText(int64_t Ticks) {
  // Negated as unsigned, because the smallest 64-bit number has no positive counterpart.
  uint64_t Left = Ticks < 0 ? 0 - static_cast<uint64_t>(Ticks) : static_cast<uint64_t>(Ticks);
  const uint64_t Days = Left / TicksPerDay;
  Left %= TicksPerDay;
  char Buffer[64];
  int N = std::snprintf(Buffer, sizeof Buffer, "%s", Ticks < 0 ? "-" : "");
  // The day part appears only when there is one: 90061 seconds give "1.01:01:01".
  if (Days) N += std::snprintf(Buffer + N, sizeof Buffer - N, "%llu.", static_cast<unsigned long long>(Days));
  const uint64_t Seconds = Left / TicksPerSecond, Fraction = Left % TicksPerSecond;
  N += std::snprintf(Buffer + N, sizeof Buffer - N, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(Seconds / 3600),
                     static_cast<unsigned long long>(Seconds / 60 % 60), static_cast<unsigned long long>(Seconds % 60));
  // Always seven digits, one per decimal place of a tick: half a second is ".5000000".
  if (Fraction) std::snprintf(Buffer + N, sizeof Buffer - N, ".%07llu", static_cast<unsigned long long>(Fraction));
  return Buffer;
}

// What the framework's time-span parser takes: [-]d, or [-][d.]hh:mm[:ss[.f...]].
std::string TimeSpanData(const std::string& Text, const std::string& Name) {
  const std::string S = Trimmed(Text);
  const auto Invalid = [&] { return EConvert("Invalid value \"" + Text + "\" of resource \"" + Name + "\""); };
  size_t At = 0;
  const bool Negative = !S.empty() && S[0] == '-';
  At += Negative;
  // Reads at most MaxDigits digits and throws when there are none or the value is above Limit.
  // Further digits stay unread and fail the caller's next check.
  auto Number = [&](uint64_t Limit, size_t MaxDigits) {
    uint64_t V = 0;
    const size_t Start = At;
    for (; At < S.size() && S[At] >= '0' && S[At] <= '9' && At - Start < MaxDigits; ++At) V = V * 10 + (S[At] - '0');
    if (At == Start || V > Limit) throw Invalid();
    return V;
  };
  // The magnitude of the most negative span, one more than the largest positive one.
  constexpr uint64_t Limit = uint64_t(1) << 63;
  uint64_t Total = 0;
  // Whether this number is days or hours shows only at the next character, so it is held to the
  // larger range of days: at most 10675199, eight digits.
  const uint64_t First = Number(Limit / TicksPerDay, 8);
  if (At == S.size()) {
    // A number standing alone means days: "5" is five days, not five hours.
    Total = First * TicksPerDay;
  } else {
    uint64_t Days = 0, Hours = First;
    if (S[At] == '.') {
      ++At;
      Days = First;
      Hours = Number(23, 2);
    }
    if (Hours > 23 || At >= S.size() || S[At++] != ':') throw Invalid();
    const uint64_t Minutes = Number(59, 2);
    uint64_t Seconds = 0, Fraction = 0;
    if (At < S.size() && S[At] == ':') {
      ++At;
      Seconds = Number(59, 2);
      if (At < S.size() && S[At] == '.') {
        ++At;
        const size_t Start = At;
        Fraction = Number(9'999'999, 7);
        // Scales the digits to ticks: ".5" is read as 5 and multiplied by ten six times, giving
        // 5,000,000.
        for (size_t D = At - Start; D < 7; ++D) Fraction *= 10;
      }
    }
    if (At != S.size()) throw Invalid();
    Total = Days * TicksPerDay + ((Hours * 60 + Minutes) * 60 + Seconds) * TicksPerSecond + Fraction;
  }
  // Exactly 2^63 ticks are valid only with a minus sign.
  if (Total > Limit || (!Negative && Total == Limit)) throw Invalid();
  return Little(static_cast<int64_t>(Negative ? 0 - Total : Total));
}

// A serialized value the framework's resource writer stores under a type code of its own (as
// its generator does once it has read the object back) takes that code.
void ValueOfObject(TNetResource& Res) {
  std::string Class;
  std::map<std::string, std::string> M;
  // An object that cannot be read this way is no error: the entry stays a user type with its
  // stream as it was.
  if (!ReadValueObject(Res.Data, Class, M)) return;
  // Checks the length as well as the presence, so that the bytes copied below have the size the
  // resource writer demands.
  auto Has = [&](const char* Name, size_t Size) { return M.count(Name) && M.at(Name).size() == Size; };
  int32_t Code = -1;
  std::string Data;
  // Tested before "ticks" because it also holds the kind of the date; the plain ticks serve when
  // it is missing.
  if (Class == "System.DateTime" && Has("dateData", 8)) {
    Code = netres::rtDateTime, Data = Little(BinaryFromDateData(Get<uint64_t>(M["dateData"])));
  } else if (Class == "System.DateTime" && Has("ticks", 8)) {
    Code = netres::rtDateTime, Data = M["ticks"];
  } else if (Class == "System.Decimal" && Has("flags", 4) && Has("hi", 4) && Has("lo", 4) && Has("mid", 4)) {
    // The members come by name, so they are put together here in the order of the resource file.
    Code = netres::rtDecimal, Data = M["lo"] + M["mid"] + M["hi"] + M["flags"];
  } else if (Class == "System.TimeSpan" && Has("_ticks", 8)) {
    Code = netres::rtTimeSpan, Data = M["_ticks"];
  } else if (Class == "System.Char" && M.count("m_value")) {
    // The stream holds the character as UTF-8, the resource file as one two-byte unit.
    const std::u16string Wide = netres::Utf16FromUtf8(M["m_value"]);
    if (Wide.size() != 1) return;
    Code = netres::rtChar, Data = Little(static_cast<uint16_t>(Wide[0]));
  } else if (Class == "System.Double" && Has("m_value", 8)) {
    Code = netres::rtDouble, Data = M["m_value"];
  } else if (Class == "System.Single" && Has("m_value", 4)) {
    Code = netres::rtSingle, Data = M["m_value"];
  } else if (Class == "System.IO.MemoryStream" && M.count("_buffer") && Has("_origin", 4) && Has("_length", 4)) {
    const auto Origin = Get<int32_t>(M["_origin"]), Length = Get<int32_t>(M["_length"]);
    // The length is an end position within the buffer, not a count from the origin: origin 2 and
    // length 10 give eight bytes.
    if (Origin < 0 || Length < Origin || static_cast<size_t>(Length) > M["_buffer"].size()) return;
    Code = netres::rtStream, Data = M["_buffer"].substr(Origin, Length - Origin);
  }
  if (Code < 0) return;
  Res.TypeCode = Code;
  // A type name belongs to user types alone.
  Res.TypeName.clear();
  Res.Data = std::move(Data);
}

// An empty Type or MimeType leaves its attribute out. That matters when the file is compiled: an
// element with neither is taken as a string.
void AddData(pugi::xml_node Root, const std::u16string& Name, const std::string& Type, const std::string& MimeType,
             const std::string& Value, bool PreserveSpace) {
  pugi::xml_node Data = Root.append_child("data");
  Data.append_attribute("name") = netres::Utf8FromUtf16(Name).c_str();
  if (!Type.empty()) Data.append_attribute("type") = Type.c_str();
  if (!MimeType.empty()) Data.append_attribute("mimetype") = MimeType.c_str();
  // Asks XML readers to keep leading and trailing white space of the value.
  if (PreserveSpace) Data.append_attribute("xml:space") = "preserve";
  Data.append_child("value").text() = Value.c_str();
}

// Describes the file itself; CompileResx looks at data elements and passes over these.
void AddHeader(pugi::xml_node Root, const char* Name, const char* Value) {
  pugi::xml_node Header = Root.append_child("resheader");
  Header.append_attribute("name") = Name;
  Header.append_child("value").text() = Value;
}

}  // namespace

std::string Base64Encode(std::string_view Bytes) {
  std::string Out;
  // Rounds up to whole groups of four: 4 bytes need 8 characters.
  Out.reserve((Bytes.size() + 2) / 3 * 4);
  for (size_t I = 0; I < Bytes.size(); I += 3) {
    // Missing bytes of the last group count as zero, and "=" stands for characters without data:
    // the byte 4D alone gives "TQ==".
    uint32_t V = static_cast<uint8_t>(Bytes[I]) << 16;
    if (I + 1 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 1]) << 8;
    if (I + 2 < Bytes.size()) V |= static_cast<uint8_t>(Bytes[I + 2]);
    Out += Base64Chars[(V >> 18) & 63];
    Out += Base64Chars[(V >> 12) & 63];
    Out += I + 1 < Bytes.size() ? Base64Chars[(V >> 6) & 63] : '=';
    Out += I + 2 < Bytes.size() ? Base64Chars[V & 63] : '=';
  }
  return Out;
}

// Collects six bits per character and puts out a byte whenever eight are waiting. Bits counts
// those not yet used; older ones drop out of the top of V.
std::string Base64Decode(std::string_view Text) {
  std::string Out;
  uint32_t V = 0;
  int Bits = 0;
  for (const char C : Text) {
    // Long values are broken into indented lines in the XML, so white space is skipped.
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n') continue;
    // Ends at the first padding character; leftover bits, fewer than eight, are dropped.
    if (C == '=') break;
    const char* P = std::strchr(Base64Chars, C);
    // strchr also finds the terminating zero of the table, so a zero character has to be refused
    // separately.
    if (!P || C == '\0') throw EConvert("Invalid base64 text");
    V = (V << 6) | static_cast<uint32_t>(P - Base64Chars);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      Out += static_cast<char>((V >> Bits) & 0xFF);
    }
  }
  return Out;
}

// The mimetype decides first and the type after it. Each branch leaves the code and bytes in the
// form the resource writer checks.
std::string CompileResx(const std::string& ResxFile) {
  pugi::xml_document Doc;
  // By default pugixml drops text made of white space alone; this option keeps it when it is an
  // element's sole content, so a string of one space is not lost.
  const pugi::xml_parse_result Parsed = Doc.load_file(ResxFile.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!Parsed) throw EConvert("Cannot read \"" + ResxFile + "\": " + Parsed.description());
  const pugi::xml_node Root = Doc.document_element();
  std::vector<TNetResource> Resources;
  for (const pugi::xml_node Data : Root.children("data")) {
    TNetResource Res;
    // Missing attributes and elements read as empty strings, which the tests below treat as not
    // given.
    const std::string Name = Data.attribute("name").value();
    Res.Name = netres::Utf16FromUtf8(Name);
    const std::string Type = Data.attribute("type").value();
    const std::string Mime = Data.attribute("mimetype").value();
    const std::string Value = Data.child("value").text().get();
    const std::string Bare = BareType(Type);
    if (Mime == ByteArrayMime) {
      // What the forms designer stores for images: the file's bytes, made into the object here.
      if (Bare == "System.Byte[]") {
        // No converter makes an array from bytes: the generator stores a null reference.
        Res.TypeCode = netres::rtNull;
      } else if (Bare == "System.Drawing.Bitmap") {
        Res.TypeCode = netres::rtUserType;
        Res.TypeName = "System.Drawing.Bitmap, " + std::string(DrawingLibrary);
        Res.Data = SerializedBitmap(Base64Decode(Value));
      } else {
        throw EConvert("Resource \"" + Name + "\" of type \"" + Bare +
                       "\" needs the framework's resource generator; set it in the .NET options");
      }
    } else if (!Mime.empty()) {
      if (Mime != BinaryMime && Mime != OldBinaryMime)
        throw EConvert("Unsupported mime type \"" + Mime + "\" of resource \"" + Name + "\"");
      Res.Data = Base64Decode(Value);
      // The type name comes from the object itself; the element's type attribute is not used here.
      if (!netres::SerializedTypeName(Res.Data, Res.TypeName))
        throw EConvert("Unreadable serialized object of resource \"" + Name + "\"");
      Res.TypeCode = netres::rtUserType;
      // Must follow the two steps above, since it may replace the user type and its name with a
      // plain code.
      ValueOfObject(Res);
    } else if (Type.empty() || Bare == "System.String") {
      Res.TypeCode = netres::rtString;
      // Not trimmed: white space is part of a string.
      Res.Text = netres::Utf16FromUtf8(Value);
    } else if (Bare == "System.Resources.ResXNullRef" || Bare == "System.Windows.Forms.Design.ResXNullRef") {
      Res.TypeCode = netres::rtNull;
    } else if (Bare == "System.Byte[]") {
      Res.TypeCode = netres::rtByteArray;
      Res.Data = Base64Decode(Value);
    } else if (Bare == "System.Decimal") {
      Res.TypeCode = netres::rtDecimal;
      Res.Data = DecimalData(Value, Name);
    } else if (Bare == "System.TimeSpan") {
      Res.TypeCode = netres::rtTimeSpan;
      Res.Data = TimeSpanData(Value, Name);
    } else {
      // Marks a type not found in the table. System.DateTime is not listed there, so a date is
      // accepted as a serialized object but not as text.
      Res.TypeCode = -1;
      for (const TPrimitive& P : Primitives)
        if (Bare == P.Type) Res.TypeCode = P.Code;
      if (Res.TypeCode < 0)
        throw EConvert("Resource \"" + Name + "\" of type \"" + Bare +
                       "\" needs the framework's resource generator; set it in the .NET options");
      Res.Data = PrimitiveData(Res.TypeCode, Value, Name);
    }
    Resources.push_back(std::move(Res));
  }
  // Duplicate names come to light in the writer, once the list is complete.
  try {
    return netres::WriteNetResources(std::move(Resources));
  } catch (const netres::ENetResourcesError& E) {
    throw EConvert(E.what());
  }
}

// Each type code gets the simplest form that compiles back to the same code. Elements follow the
// order of the file's name section.
std::string ResourcesToResx(std::string_view Bytes) {
  std::vector<TNetResource> Resources;
  try {
    Resources = netres::ReadNetResources(Bytes);
  } catch (const netres::ENetResourcesError& E) {
    throw EConvert(E.what());
  }
  pugi::xml_document Doc;
  // Added before the root, because an XML declaration has to come first.
  pugi::xml_node Declaration = Doc.append_child(pugi::node_declaration);
  Declaration.append_attribute("version") = "1.0";
  Declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node Root = Doc.append_child("root");
  AddHeader(Root, "resmimetype", "text/microsoft-resx");
  AddHeader(Root, "version", "2.0");
  AddHeader(Root, "reader",
            "System.Resources.ResXResourceReader, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
            "PublicKeyToken=b77a5c561934e089");
  AddHeader(Root, "writer",
            "System.Resources.ResXResourceWriter, System.Windows.Forms, Version=4.0.0.0, Culture=neutral, "
            "PublicKeyToken=b77a5c561934e089");
  for (const TNetResource& Res : Resources) {
    switch (Res.TypeCode) {
      case netres::rtString:
        AddData(Root, Res.Name, {}, {}, netres::Utf8FromUtf16(Res.Text), true);
        break;
      case netres::rtNull:
        AddData(Root, Res.Name, "System.Resources.ResXNullRef, System.Windows.Forms", {}, {}, false);
        break;
      case netres::rtByteArray:
        AddData(Root, Res.Name, "System.Byte[], mscorlib", {}, Base64Encode(Res.Data), false);
        break;
      case netres::rtStream:
        // A stream has no text form, so it is wrapped in a MemoryStream object, which
        // ValueOfObject unwraps again when the file is compiled.
        AddData(Root, Res.Name, {}, std::string(BinaryMime), Base64Encode(SerializedMemoryStream(Res.Data)), false);
        break;
      case netres::rtDecimal:
        if (const std::string Text = DecimalText(Res.Data); !Text.empty()) {
          AddData(Root, Res.Name, "System.Decimal, mscorlib", {}, Text, false);
        } else {
          // The padding guarantees four whole bytes for each piece below, even if the data were
          // short.
          const std::string D = Res.Data + std::string(16, '\0');
          AddData(Root, Res.Name, {}, std::string(BinaryMime),
                  Base64Encode(SerializedValue("System.Decimal", {{"flags", ptInt32, D.substr(12, 4)},
                                                                   {"hi", ptInt32, D.substr(8, 4)},
                                                                   {"lo", ptInt32, D.substr(0, 4)},
                                                                   {"mid", ptInt32, D.substr(4, 4)}})),
                  false);
        }
        break;
      case netres::rtDateTime: {
        // The text the framework's converter writes drops the kind and the fractions of a second.
        const uint64_t DateData = DateDataFromBinary(Get<uint64_t>(Res.Data));
        // "ticks" has the kind bits masked off, while "dateData" keeps them.
        AddData(Root, Res.Name, {}, std::string(BinaryMime),
                Base64Encode(SerializedValue("System.DateTime", {{"ticks", ptInt64, Little(DateData & TicksMask)},
                                                                  {"dateData", ptUInt64, Little(DateData)}})),
                false);
        break;
      }
      case netres::rtTimeSpan:
        AddData(Root, Res.Name, "System.TimeSpan, mscorlib", {}, TimeSpanText(Get<int64_t>(Res.Data)), false);
        break;
      case netres::rtChar:
        // White space and control characters do not come back from an XML value, nor do
        // non-characters; an unpaired surrogate has no form the framework reads back.
        if (const auto C = Get<uint16_t>(Res.Data); C <= 0x20 || (C >= 0x7F && C <= 0xA0) || C >= 0xFFFE ||
                                                     (C >= 0xD800 && C < 0xE000) || C == 0x85 || C == 0x2028 ||
                                                     C == 0x2029 || (C >= 0x2000 && C <= 0x200A) || C == 0x3000) {
          // The serialized form holds the character inside base64, where XML cannot alter it.
          AddData(Root, Res.Name, {}, std::string(BinaryMime),
                  Base64Encode(SerializedValue("System.Char", {{"m_value", ptChar, PrimitiveText(Res)}})), false);
        } else {
          AddData(Root, Res.Name, "System.Char, mscorlib", {}, PrimitiveText(Res), false);
        }
        break;
      case netres::rtSingle:
      case netres::rtDouble:
        if (Res.TypeCode == netres::rtSingle ? TextKeepsFloat<float>(Res.Data) : TextKeepsFloat<double>(Res.Data)) {
          const char* Type = Res.TypeCode == netres::rtSingle ? "System.Single, mscorlib" : "System.Double, mscorlib";
          AddData(Root, Res.Name, Type, {}, PrimitiveText(Res), false);
        } else {
          const bool Single = Res.TypeCode == netres::rtSingle;
          // The original bytes are stored as they are, so the sign of a zero and the bits of a NaN
          // are kept.
          AddData(Root, Res.Name, {}, std::string(BinaryMime),
                  Base64Encode(SerializedValue(Single ? "System.Single" : "System.Double",
                                               {{"m_value", Single ? ptSingle : ptDouble, Res.Data}})),
                  false);
        }
        break;
      default:
        if (Res.TypeCode >= netres::rtUserType) {
          TSimpleObject Object;
          if (ReadSimpleObject(Res.Data, Object)) {
            const std::string Type = Object.ClassName + ", " + Object.Library;
            const auto& M = Object.Members;
            // Members are taken in stream order, so a point with 10 and 20 becomes "10, 20".
            if (M.size() == 2 && (Object.ClassName == "System.Drawing.Point" || Object.ClassName == "System.Drawing.Size")) {
              AddData(Root, Res.Name, Type, {}, std::to_string(M[0].second) + ", " + std::to_string(M[1].second), false);
              break;
            }
            // The runtime names the one field of an enumeration "value__", so its number can stand
            // as text.
            if (M.size() == 1 && M[0].first == "value__") {
              AddData(Root, Res.Name, Type, {}, std::to_string(M[0].second), false);
              break;
            }
          }
          // Reached by user types without a text form: the stream is passed on unchanged.
          AddData(Root, Res.Name, {}, std::string(BinaryMime), Base64Encode(Res.Data), false);
        } else if (const std::string Text = PrimitiveText(Res); !Text.empty()) {
          // Finds the type name for the remaining primitives; each code stands in the table once,
          // so one element is added.
          for (const TPrimitive& P : Primitives)
            if (P.Code == Res.TypeCode) AddData(Root, Res.Name, std::string(P.Type) + ", mscorlib", {}, Text, false);
        }
        break;
    }
  }
  // pugixml hands over its output in pieces, which are collected here in order.
  struct TWriter : pugi::xml_writer {
    std::string Out;
    void write(const void* Data, size_t Size) override { Out.append(static_cast<const char*>(Data), Size); }
  } Writer;
  Doc.save(Writer, "  ", pugi::format_default, pugi::encoding_utf8);
  return Writer.Out;
}

}  // namespace ql::netscan
