// The binary ".resources" file of .NET (what the resource generator compiles a ".resx" into and
// what assemblies embed): reading every entry with its type, and writing a file the .NET
// ResourceReader takes. Every count, length and offset read is checked against the bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ql::netres {

// A malformed or truncated ".resources" file.
class ENetResourcesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The type codes of the version-2 format; user types start at UserType.
enum TNetResourceTypeCode : int32_t {
  rtNull = 0, rtString = 1, rtBoolean = 2, rtChar = 3, rtByte = 4, rtSByte = 5, rtInt16 = 6, rtUInt16 = 7,
  rtInt32 = 8, rtUInt32 = 9, rtInt64 = 10, rtUInt64 = 11, rtSingle = 12, rtDouble = 13, rtDecimal = 14,
  rtDateTime = 15, rtTimeSpan = 16, rtByteArray = 0x20, rtStream = 0x21, rtUserType = 0x40
};

struct TNetResource {
  std::u16string Name;
  int32_t TypeCode = rtNull;
  // For user types: the assembly-qualified type name of the file's type table.
  std::string TypeName;
  // rtString: the text. Every other code: the value's bytes as the file holds them after the
  // type code (little-endian numbers; the length prefix of byte arrays and streams removed;
  // a user type's binary-serialized object).
  std::u16string Text;
  std::string Data;
};

// The reader and set types written into the header.
inline constexpr std::string_view NetResourceReaderType =
    "System.Resources.ResourceReader, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr std::string_view NetRuntimeResourceSetType = "System.Resources.RuntimeResourceSet";

// Entries in the order of the file's name section, from files of format version 1 or 2 (a
// version-1 value comes back with the type code version 2 gives it: its own for the types that
// version reads directly, rtUserType with the type name for serialized objects). Raises
// ENetResourcesError, also for values that overlap.
std::vector<TNetResource> ReadNetResources(std::string_view Bytes);
// The file's bytes: entries in ordinal name order, as the .NET resource writer lays them out.
// A second entry of the same name raises ENetResourcesError.
std::string WriteNetResources(std::vector<TNetResource> Resources);

// UTF-8 as the .NET encoder writes it (an unpaired surrogate becomes U+FFFD), and back (invalid
// sequences become U+FFFD, as the .NET decoder does).
std::string Utf8FromUtf16(std::u16string_view Text);
std::u16string Utf16FromUtf8(std::string_view Bytes);

// The hash the name index is sorted by.
int32_t NetResourceNameHash(std::u16string_view Name);

// The class name and library name of the top object of a binary-serialized stream ("" when the
// stream does not start with a header, a library and a class record).
bool SerializedTypeName(std::string_view Data, std::string& TypeName);

}  // namespace ql::netres
