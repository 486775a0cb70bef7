/*
 * Converts between the bytes of a .resources file and a list of entries. Reading moves one
 * bounds-checked cursor through the header, the type table and the name positions. It then follows
 * each name record to the offset of its value, and copies values last. Writing grows the name and
 * data sections side by side and puts the header together afterwards, because the header needs the
 * counts and sizes. Numbers are stored low byte first in both directions.
 */
#include "platform/net_resources_format.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

namespace ql::netres {

namespace {

// Stored low byte first, so a file begins with the bytes CE CA EF BE.
constexpr uint32_t Magic = 0xBEEFCACE;

// Read errors pass through here, so SerializedTypeName can catch one exception type. Being
// noreturn, it also lets Encoded7Bit end without a return value.
[[noreturn]] void Fail(const std::string& What) { throw ENetResourcesError("Invalid .resources file: " + What); }

// A cursor over bytes it does not own: the buffer must outlive the reader and the views Take
// returns. FPos never exceeds the size, so the subtraction in Remaining cannot wrap.
class TReader {
 public:
  explicit TReader(std::string_view Bytes) : FBytes(Bytes) {}
  size_t Position() const { return FPos; }
  size_t Remaining() const { return FBytes.size() - FPos; }
  // A position equal to the size is allowed; the next read of at least one byte then fails.
  void Seek(size_t Pos) {
    if (Pos > FBytes.size()) Fail("offset beyond the end of the file");
    FPos = Pos;
  }
  std::string_view Take(size_t Count) {
    // Compares against what is left instead of adding Count to FPos, so a huge count cannot wrap
    // around and pass.
    if (Count > Remaining()) Fail("unexpected end of the file");
    const std::string_view Result = FBytes.substr(FPos, Count);
    FPos += Count;
    return Result;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Take(1)[0]); }
  int32_t Int32() {
    const std::string_view B = Take(4);
    uint32_t V = 0;
    // Starts at the last byte, the highest one: 02 01 00 00 gives 258.
    for (int I = 3; I >= 0; --I) V = (V << 8) | static_cast<uint8_t>(B[I]);
    return static_cast<int32_t>(V);
  }
  // Seven bits per byte, lowest group first; a set top bit says another byte follows. AC 02 gives
  // 0x2C + (2 << 7) = 300. Five bytes are the limit, and FF FF FF FF 0F gives -1, the null index
  // of version 1.
  int32_t Encoded7Bit() {
    uint32_t Value = 0;
    for (int Shift = 0; Shift < 35; Shift += 7) {
      const uint8_t B = Byte();
      Value |= static_cast<uint32_t>(B & 0x7F) << Shift;
      if (!(B & 0x80)) return static_cast<int32_t>(Value);
    }
    Fail("bad 7-bit encoded number");
  }
  // A length-prefixed string: the prefix counts bytes.
  std::string_view PrefixedBytes() {
    const int32_t Length = Encoded7Bit();
    // A prefix of 2^31 or more comes back negative; cast to size_t it would be an enormous count.
    if (Length < 0) Fail("negative string length");
    return Take(static_cast<size_t>(Length));
  }

 private:
  std::string_view FBytes;
  size_t FPos = 0;
};

void PutInt32(std::string& Out, int32_t Value) {
  const auto V = static_cast<uint32_t>(Value);
  for (int I = 0; I < 4; ++I) Out += static_cast<char>((V >> (8 * I)) & 0xFF);
}

// The inverse of Encoded7Bit: 300 becomes AC 02. The value is unsigned so that the shift reaches
// zero and the loop ends.
void Put7Bit(std::string& Out, uint32_t Value) {
  while (Value >= 0x80) {
    Out += static_cast<char>((Value & 0x7F) | 0x80);
    Value >>= 7;
  }
  Out += static_cast<char>(Value);
}

// The prefix counts bytes, so a two-letter UTF-16 name gets the prefix 4.
void PutPrefixed(std::string& Out, std::string_view Bytes) {
  Put7Bit(Out, static_cast<uint32_t>(Bytes.size()));
  Out += Bytes;
}

std::u16string Utf16FromBytes(std::string_view Bytes) {
  // Each UTF-16 unit takes two bytes, so an odd length cannot be a name.
  if (Bytes.size() % 2) Fail("odd length of a resource name");
  std::u16string Result(Bytes.size() / 2, u'\0');
  for (size_t I = 0; I < Result.size(); ++I)
    Result[I] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | (static_cast<uint8_t>(Bytes[2 * I + 1]) << 8));
  return Result;
}

// Copies code units as they are, low byte first, so a name with an unpaired surrogate survives
// writing and reading unchanged.
std::string Utf16ToBytes(std::u16string_view Text) {
  std::string Result;
  Result.reserve(Text.size() * 2);
  for (const char16_t C : Text) {
    Result += static_cast<char>(C & 0xFF);
    Result += static_cast<char>(C >> 8);
  }
  return Result;
}

// Bytes of a fixed-size primitive; -1 for codes whose length the data says.
int FixedSize(int32_t Code) {
  switch (Code) {
    // Zero is a real size: it makes null a known type without bytes, while -1 sends the callers on
    // to their other cases.
    case rtNull: return 0;
    case rtBoolean: case rtByte: case rtSByte: return 1;
    case rtChar: case rtInt16: case rtUInt16: return 2;
    case rtInt32: case rtUInt32: case rtSingle: return 4;
    case rtInt64: case rtUInt64: case rtDouble: case rtDateTime: case rtTimeSpan: return 8;
    case rtDecimal: return 16;
    default: return -1;
  }
}

}  // namespace

// UTF-8 of the .NET encoder: an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    uint32_t C = Text[I];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The length
    // test comes first, so a high surrogate at the end of the text is not read past.
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      C = 0x10000 + ((C - 0xD800) << 10) + (Text[I + 1] - 0xDC00);
      ++I;
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      C = 0xFFFD;
    }
    // Picks the shortest form for the value: U+00E9 is below 0x800 and becomes C3 A9.
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x800) {
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Out += static_cast<char>(0xE0 | (C >> 12));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (C >> 18));
      Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

// Invalid sequences become U+FFFD, as the .NET decoder does.
std::u16string Utf16FromUtf8(std::string_view Bytes) {
  std::u16string Out;
  size_t I = 0;
  while (I < Bytes.size()) {
    const auto B = static_cast<uint8_t>(Bytes[I]);
    uint32_t C = 0xFFFD;
    // The number of continuation bytes the lead byte announces. It stays 0 for bytes that cannot
    // start a sequence, such as 80 or FF, and these are then invalid.
    size_t Need = 0;
    if (B < 0x80) {
      C = B;
    } else if ((B & 0xE0) == 0xC0) {
      Need = 1, C = B & 0x1F;
    } else if ((B & 0xF0) == 0xE0) {
      Need = 2, C = B & 0x0F;
    } else if ((B & 0xF8) == 0xF0) {
      Need = 3, C = B & 0x07;
    }
    size_t J = 1;
    bool Valid = B < 0x80 || Need > 0;
    for (; Valid && J <= Need; ++J) {
      // J stops at the first byte that does not continue the sequence, and that byte is decoded
      // afresh. E2 82 41 gives one U+FFFD for the first two bytes and then "A".
      if (I + J >= Bytes.size() || (static_cast<uint8_t>(Bytes[I + J]) & 0xC0) != 0x80) {
        Valid = false;
        break;
      }
      C = (C << 6) | (static_cast<uint8_t>(Bytes[I + J]) & 0x3F);
    }
    // The bit pattern alone would accept forms longer than needed: C1 81 decodes to 0x41, which is
    // below 0x80 and so refused. Surrogates and values above 10FFFF are refused too.
    if (!Valid || (Need == 1 && C < 0x80) || (Need == 2 && C < 0x800) || (Need == 3 && (C < 0x10000 || C > 0x10FFFF)) ||
        (C >= 0xD800 && C <= 0xDFFF)) {
      Out += u'\uFFFD';
      I += std::max<size_t>(1, J);
      continue;
    }
    if (C >= 0x10000) {
      // Splits the 20 bits left after the subtraction into two halves of ten, one for each
      // surrogate.
      C -= 0x10000;
      Out += static_cast<char16_t>(0xD800 + (C >> 10));
      Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
    } else {
      Out += static_cast<char16_t>(C);
    }
    I += Need + 1;
  }
  return Out;
}

// Multiplies by 33 and mixes in each UTF-16 unit, wrapping at 32 bits; "a" gives 5381 * 33 ^ 97 =
// 177604. The hashes are stored in the file and .NET searches by them, so the formula must stay
// exactly as it is.
int32_t NetResourceNameHash(std::u16string_view Name) {
  uint32_t Hash = 5381;
  for (const char16_t C : Name) Hash = ((Hash << 5) + Hash) ^ C;
  return static_cast<int32_t>(Hash);
}

namespace {

// The value types the version-1 reader reads directly; every other type there is serialized.
int32_t Version1Code(std::string_view TypeName) {
  // Without a comma, find returns npos and the whole name is kept.
  const std::string_view Bare = TypeName.substr(0, TypeName.find(','));
  static constexpr struct {
    std::string_view Name;
    int32_t Code;
  } Types[] = {{"System.String", rtString},     {"System.Int32", rtInt32},       {"System.Byte", rtByte},
               {"System.SByte", rtSByte},       {"System.Int16", rtInt16},       {"System.Int64", rtInt64},
               {"System.UInt16", rtUInt16},     {"System.UInt32", rtUInt32},     {"System.UInt64", rtUInt64},
               {"System.Single", rtSingle},     {"System.Double", rtDouble},     {"System.DateTime", rtDateTime},
               {"System.TimeSpan", rtTimeSpan}, {"System.Decimal", rtDecimal}};
  for (const auto& T : Types)
    if (Bare == T.Name) return T.Code;
  // System.Boolean and System.Char are not in the table, so version-1 values of these types stay
  // serialized objects.
  return rtUserType;
}

}  // namespace

// Goes over the entries twice before copying: first for names and data offsets, then for type
// codes and the extent of each value. The extents must be checked before the last loop copies
// anything.
std::vector<TNetResource> ReadNetResources(std::string_view Bytes) {
  TReader R(Bytes);
  if (static_cast<uint32_t>(R.Int32()) != Magic) Fail("no resource file signature");
  const int32_t HeaderVersion = R.Int32();
  if (HeaderVersion < 1) Fail("unknown header version");
  const int32_t Skip = R.Int32();
  if (Skip < 0) Fail("negative header length");
  // The header's strings are not needed here, so its stated length is used to step over them.
  R.Take(static_cast<size_t>(Skip));
  // Version 1 names the type of every value in the type table, version 2 codes the common ones.
  const int32_t Version = R.Int32();
  if (Version != 1 && Version != 2) Fail("unsupported format version " + std::to_string(Version));
  const int32_t Count = R.Int32();
  // Each entry takes at least eight bytes, four of hash and four of name position. The bound keeps
  // a false count from causing a huge allocation below.
  if (Count < 0 || static_cast<size_t>(Count) > R.Remaining() / 8) Fail("bad resource count");
  const int32_t TypeCount = R.Int32();
  // A type name takes at least its one-byte length prefix, so there cannot be more names than
  // bytes left.
  if (TypeCount < 0 || static_cast<size_t>(TypeCount) > R.Remaining()) Fail("bad type count");
  std::vector<std::string> Types;
  for (int32_t I = 0; I < TypeCount; ++I) Types.emplace_back(R.PrefixedBytes());
  // The hashes start at a multiple of 8 from the start of the file: at position 69 the remainder
  // is 5 and three bytes are skipped.
  if (const size_t Align = R.Position() & 7) R.Take(8 - Align);
  R.Take(static_cast<size_t>(Count) * 4);  // the hashes: we find names by position
  std::vector<int32_t> NamePositions(static_cast<size_t>(Count));
  for (int32_t& P : NamePositions) P = R.Int32();
  const int32_t DataStart = R.Int32();
  const size_t NameStart = R.Position();
  // DataStart counts from the start of the file, while name positions count from NameStart. The
  // name section fills the space between the two.
  if (DataStart < 0 || static_cast<size_t>(DataStart) < NameStart || static_cast<size_t>(DataStart) > Bytes.size())
    Fail("bad data section offset");
  const size_t NameLimit = static_cast<size_t>(DataStart);
  const size_t DataSize = Bytes.size() - NameLimit;

  std::vector<TNetResource> Result(static_cast<size_t>(Count));
  std::vector<size_t> Offsets(static_cast<size_t>(Count));
  for (size_t I = 0; I < Result.size(); ++I) {
    if (NamePositions[I] < 0 || NameStart + static_cast<size_t>(NamePositions[I]) >= NameLimit)
      Fail("name offset outside the name section");
    // The view ends at the data section, so a name cannot run into the values, yet positions still
    // count from the start of the file.
    TReader Names(Bytes.substr(0, NameLimit));
    Names.Seek(NameStart + static_cast<size_t>(NamePositions[I]));
    Result[I].Name = Utf16FromBytes(Names.PrefixedBytes());
    const int32_t Offset = Names.Int32();
    // An offset equal to the size is refused, because every value has at least a type code.
    if (Offset < 0 || static_cast<size_t>(Offset) >= DataSize) Fail("data offset outside the data section");
    Offsets[I] = static_cast<size_t>(Offset);
  }
  // A value of unknown length runs to the start of the next one.
  std::vector<size_t> Sorted = Offsets;
  std::sort(Sorted.begin(), Sorted.end());
  const std::string_view Data = Bytes.substr(NameLimit);
  std::vector<size_t> Order(Result.size());
  std::iota(Order.begin(), Order.end(), size_t(0));
  // The index is in hash order; sorting by position restores the order of the name section for the
  // result.
  std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return NamePositions[A] < NamePositions[B]; });
  // Where each value lies; nothing is copied before the values are known not to overlap, so a
  // small file cannot make every entry copy the same large range.
  std::vector<std::string_view> Values(Result.size());
  std::vector<std::pair<size_t, size_t>> Extents(Result.size());
  for (size_t I = 0; I < Result.size(); ++I) {
    TNetResource& Res = Result[I];
    TReader V(Data);
    V.Seek(Offsets[I]);
    Res.TypeCode = V.Encoded7Bit();
    if (Version == 1) {
      // In version 1 this number is an index into the type table, with -1 for null. From here on
      // it is replaced by a version-2 code.
      if (Res.TypeCode == -1) {
        Res.TypeCode = rtNull;
      } else if (Res.TypeCode < 0 || Res.TypeCode >= TypeCount) {
        Fail("unknown type index " + std::to_string(Res.TypeCode));
      } else {
        Res.TypeName = Types[static_cast<size_t>(Res.TypeCode)];
        Res.TypeCode = Version1Code(Res.TypeName);
        if (Res.TypeCode != rtUserType) Res.TypeName.clear();
      }
    }
    const int Size = FixedSize(Res.TypeCode);
    if (Res.TypeCode == rtString) {
      Values[I] = V.PrefixedBytes();
    } else if (Size >= 0) {
      Values[I] = V.Take(static_cast<size_t>(Size));
    } else if (Res.TypeCode == rtByteArray || Res.TypeCode == rtStream) {
      const int32_t Length = V.Int32();
      if (Length < 0) Fail("negative data length");
      Values[I] = V.Take(static_cast<size_t>(Length));
    } else if (Version == 2 && Res.TypeCode >= rtUserType && Res.TypeCode - rtUserType < TypeCount) {
      // User codes count from 0x40, so 0x42 means the third name of the type table.
      Res.TypeName = Types[static_cast<size_t>(Res.TypeCode - rtUserType)];
    } else if (Version == 1 && Res.TypeCode == rtUserType) {
    } else {
      Fail("unknown type code " + std::to_string(Res.TypeCode));
    }
    if (Res.TypeCode >= rtUserType) {
      // Finds the first greater offset: with values at 0, 10 and 30, the one at 10 ends at 30 and
      // the last runs to the end of the data. Entries sharing an offset get the same end and fail
      // the overlap check below.
      const auto Next = std::upper_bound(Sorted.begin(), Sorted.end(), Offsets[I]);
      const size_t End = Next == Sorted.end() ? Data.size() : *Next;
      if (End < V.Position()) Fail("overlapping resource values");
      Values[I] = V.Take(End - V.Position());
    }
    Extents[I] = {Offsets[I], V.Position()};
  }
  // Once sorted by start, comparing neighbours is enough to show that no two extents overlap. Gaps
  // between values are accepted.
  std::sort(Extents.begin(), Extents.end());
  for (size_t I = 1; I < Extents.size(); ++I)
    if (Extents[I].first < Extents[I - 1].second) Fail("overlapping resource values");
  for (size_t I = 0; I < Result.size(); ++I) {
    if (Result[I].TypeCode == rtString)
      Result[I].Text = Utf16FromUtf8(Values[I]);
    else
      Result[I].Data = std::string(Values[I]);
  }
  std::vector<TNetResource> InNameOrder;
  InNameOrder.reserve(Result.size());
  // Order holds each index once, so no entry is moved from twice.
  for (const size_t I : Order) InNameOrder.push_back(std::move(Result[I]));
  return InNameOrder;
}

// Takes the list by value because it sorts it.
std::string WriteNetResources(std::vector<TNetResource> Resources) {
  std::stable_sort(Resources.begin(), Resources.end(),
                   [](const TNetResource& A, const TNetResource& B) { return A.Name < B.Name; });
  // Sorting has put equal names next to each other. The comparison is by code unit, so names
  // differing in case are distinct.
  for (size_t I = 1; I < Resources.size(); ++I)
    if (Resources[I].Name == Resources[I - 1].Name)
      throw ENetResourcesError("Duplicate resource name: " + Utf8FromUtf16(Resources[I].Name));

  std::vector<std::string> Types;
  std::string Names, Data;
  std::vector<std::pair<int32_t, int32_t>> Index;  // hash, name position
  for (const TNetResource& Res : Resources) {
    // The sizes before appending are the positions of this entry's name and value in their
    // sections.
    Index.emplace_back(NetResourceNameHash(Res.Name), static_cast<int32_t>(Names.size()));
    PutPrefixed(Names, Utf16ToBytes(Res.Name));
    PutInt32(Names, static_cast<int32_t>(Data.size()));
    int32_t Code = Res.TypeCode;
    // The code is rebuilt from TypeName: types are numbered in order of first use, whatever index
    // the entry came with.
    if (Code >= rtUserType) {
      auto It = std::find(Types.begin(), Types.end(), Res.TypeName);
      if (It == Types.end()) It = Types.insert(Types.end(), Res.TypeName);
      Code = rtUserType + static_cast<int32_t>(It - Types.begin());
    }
    Put7Bit(Data, static_cast<uint32_t>(Code));
    const int Size = FixedSize(Code);
    if (Code == rtString) {
      PutPrefixed(Data, Utf8FromUtf16(Res.Text));
    } else if (Size >= 0) {
      // Fixed-size values carry no length in the file, so with a wrong size a reader would take
      // bytes of the next value or leave some behind.
      if (Res.Data.size() != static_cast<size_t>(Size))
        throw ENetResourcesError("Resource value of the wrong size: " + Utf8FromUtf16(Res.Name));
      Data += Res.Data;
    } else if (Code == rtByteArray || Code == rtStream) {
      PutInt32(Data, static_cast<int32_t>(Res.Data.size()));
      Data += Res.Data;
    } else if (Code >= rtUserType) {
      // No length is written; a reader takes the value to run up to the next one.
      Data += Res.Data;
    } else {
      throw ENetResourcesError("Unknown resource type code " + std::to_string(Code));
    }
  }

  std::string Out;
  PutInt32(Out, static_cast<int32_t>(Magic));
  PutInt32(Out, 1);
  std::string Header;
  PutPrefixed(Header, NetResourceReaderType);
  PutPrefixed(Header, NetRuntimeResourceSetType);
  // The byte length of the two type names lets a reader skip them.
  PutInt32(Out, static_cast<int32_t>(Header.size()));
  Out += Header;
  PutInt32(Out, 2);
  PutInt32(Out, static_cast<int32_t>(Resources.size()));
  PutInt32(Out, static_cast<int32_t>(Types.size()));
  for (const std::string& Type : Types) PutPrefixed(Out, Type);
  // The .NET reader searches the hashes as signed numbers in ascending order. Equal hashes stay in
  // name order.
  std::stable_sort(Index.begin(), Index.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  // With 66 bytes written the remainder is 2, and six bytes "PADPAD" follow.
  if (const size_t Align = Out.size() & 7)
    for (size_t I = 0; I < 8 - Align; ++I) Out += "PAD"[I % 3];
  for (const auto& Entry : Index) PutInt32(Out, Entry.first);
  // Both arrays follow the same order: the hash and the position at one index belong to the same
  // resource.
  for (const auto& Entry : Index) PutInt32(Out, Entry.second);
  // Counted from the start of the file, and the 4 is this number itself: after 100 bytes, with 50
  // bytes of names, it writes 154.
  PutInt32(Out, static_cast<int32_t>(Out.size() + 4 + Names.size()));
  Out += Names;
  Out += Data;
  return Out;
}

// Looks only at the leading records and leaves the rest of the stream unchecked. TypeName is
// assigned after the last read that can fail, so it stays empty on false.
bool SerializedTypeName(std::string_view Data, std::string& TypeName) {
  TypeName.clear();
  try {
    TReader R(Data);
    if (R.Byte() != 0) return false;  // serialization header
    // The rest of the header: four 32-bit numbers after the record kind.
    R.Take(16);
    std::string Library;
    uint8_t Kind = R.Byte();
    // The library record is optional; classes of the core library come without one and yield a
    // bare class name.
    if (Kind == 12) {  // library
      R.Int32();
      Library = std::string(R.PrefixedBytes());
      Kind = R.Byte();
    }
    if (Kind != 4 && Kind != 5 && Kind != 3 && Kind != 2) return false;  // class records
    R.Int32();
    TypeName = std::string(R.PrefixedBytes());
    if (!Library.empty()) TypeName += ", " + Library;
    return true;
  } catch (const ENetResourcesError&) {
    return false;
  }
}

}  // namespace ql::netres
