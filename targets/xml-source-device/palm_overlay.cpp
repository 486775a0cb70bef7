/*
 * Splits a Palm resource database into an overlay, which holds the resources of the overlay types,
 * and a base without them. Both results get an "ovly" descriptor and are laid out as header, entry
 * table and data. Offsets are computed from sizes before the data is appended, so data must follow
 * in exactly the order of the entries. The two Write functions wrap the builders with file
 * reading, a size check and saving.
 */
#include "targets/xml-source-device/palm_overlay.h"

#include <algorithm>
#include <vector>

#include "core/streams.h"
#include "targets/xml-source-device/palm_bytes.h"
#include "targets/xml-source-device/palm_prc.h"

namespace ql {

namespace fs = std::filesystem;
using namespace palmbytes;

// A bitwise CRC, highest bit first, with polynomial 0x1021; empty data returns the seed. The byte
// 0x01 with seed 0 starts as 0x0100, reaches 0x8000 after seven shifts and ends as 0x1021.
uint16_t PalmCrc16(std::string_view Data, uint16_t Seed) {
  uint16_t Crc = Seed;
  for (char C : Data) {
    Crc ^= static_cast<uint16_t>(static_cast<uint8_t>(C) << 8);
    for (int i = 0; i < 8; ++i) Crc = (Crc & 0x8000) ? static_cast<uint16_t>((Crc << 1) ^ 0x1021) : static_cast<uint16_t>(Crc << 1);
  }
  return Crc;
}

namespace {

// Must equal what AppendDescriptor writes: 2 + 4 + 4 + 2 + 2 + 8 + 8 + 2 = 32 bytes.
constexpr size_t DescriptorSize = 32;

// The base checksum of the database's own "ovly" descriptor; 0 without one.
uint32_t BaseChecksumOf(const TPalmDatabase& Db) {
  for (size_t i = 0; i < Db.Entries.size(); ++i)
    if (Db.Entries[i].Type == "ovly") {
      std::string_view D = Db.Resources[i];
      // The checksum follows two bytes of version and four of flags, so it ends at byte 10; a
      // shorter descriptor counts as having none.
      return D.size() >= 10 ? Get32(D, 6) : 0;
    }
  return 0;
}

void AppendEntry(std::string& Out, std::string_view Type, uint16_t Id, uint32_t Offset) {
  Out += Type;
  Append16(Out, Id);
  Append32(Out, Offset);
}

// The descriptor's fixed part; the base's type, creator and dates come from its header.
void AppendDescriptor(std::string& Out, const TPalmHeader& Base, uint32_t Flags, uint32_t Checksum, uint32_t Locale,
                      uint16_t Specifications) {
  Append16(Out, 4);
  Append32(Out, Flags);
  Append32(Out, Checksum);
  Append16(Out, static_cast<uint16_t>(Locale & 0xFFFF));
  Append16(Out, static_cast<uint16_t>(Locale >> 16));
  Out += Base.Bytes.substr(60, 8);  // type and creator
  Out += Base.Bytes.substr(36, 8);  // creation and modification dates
  Append16(Out, Specifications);
}

std::string ReadWholeFile(const fs::path& FileName) {
  TMemoryStream S;
  S.LoadFromFile(FileName);
  return S.DataString();
}

void WriteWholeFile(const fs::path& FileName, const std::string& Bytes) {
  TMemoryStream S(Bytes);
  S.SaveToFile(FileName);
}

}  // namespace

// Returns false, leaving Overlay untouched, only when AllCopy is consulted and belongs to another
// database.
bool BuildPalmOverlay(std::string_view Source, const std::string* AllCopy, uint32_t Locale, std::string_view Suffix,
                      std::string& Overlay) {
  TPalmDatabase Db;
  Db.Parse(Source);
  uint32_t Checksum = BaseChecksumOf(Db);
  if (Checksum == 0 && AllCopy) {
    // The copy must have the same name field and the same creator; it is consulted only if Source
    // gives no checksum itself.
    if (AllCopy->size() < size_t(PalmHeaderSize) || AllCopy->compare(0, 32, Source.substr(0, 32)) != 0 || AllCopy->compare(64, 4, Source.substr(64, 4)) != 0)
      return false;
    TPalmDatabase All;
    All.Parse(*AllCopy);
    Checksum = BaseChecksumOf(All);
  }
  std::vector<size_t> Localized;
  for (size_t i = 0; i < Db.Entries.size(); ++i)
    if (IsOverlayType(Db.Entries[i].Type)) Localized.push_back(i);
  const size_t Entries = Localized.size() + 1;

  std::string Out = Db.Header.Bytes;
  std::string Name = Db.Header.Name() + "_" + std::string(Suffix);
  // At most 31 characters, so the 32-byte field keeps a closing zero.
  Name.resize(std::min<size_t>(Name.size(), 31));
  std::fill(Out.begin(), Out.begin() + 32, '\0');
  std::copy(Name.begin(), Name.end(), Out.begin());
  Put16(Out, 32, 0x0801);
  // Changes only the output header; the descriptor still takes the base's own type from Db.Header.
  Out.replace(60, 4, "ovly");
  Put16(Out, 76, static_cast<uint16_t>(Entries));

  const uint32_t DescriptorAt = PalmHeaderSize + PalmEntrySize * static_cast<uint32_t>(Entries);
  AppendEntry(Out, "ovly", 1000, DescriptorAt);
  // Each localized resource adds a record of 2 + 4 + 2 + 4 + 4 = 16 bytes. With two of them the
  // descriptor takes 64 bytes and the first resource starts right after it.
  uint32_t Offset = DescriptorAt + static_cast<uint32_t>(DescriptorSize + 16 * Localized.size());
  for (size_t i : Localized) {
    AppendEntry(Out, Db.Entries[i].Type, Db.Entries[i].Id, Offset);
    Offset += static_cast<uint32_t>(Db.Resources[i].size());
  }
  // The flags go out as the bytes 04 00 00 00.
  AppendDescriptor(Out, Db.Header, 0x04000000u, Checksum, Locale, static_cast<uint16_t>(Localized.size()));
  // Only the descriptor's records are sorted by key; entries and data keep the source order.
  std::vector<size_t> ByKey = Localized;
  std::stable_sort(ByKey.begin(), ByKey.end(), [&](size_t A, size_t B) {
    return PalmBlockKey(Db.Entries[A].Type, Db.Entries[A].Id) < PalmBlockKey(Db.Entries[B].Type, Db.Entries[B].Id);
  });
  for (size_t i : ByKey) {
    Append16(Out, 2);
    Out += Db.Entries[i].Type;
    Append16(Out, Db.Entries[i].Id);
    Append32(Out, static_cast<uint32_t>(Db.Resources[i].size()));
    Append32(Out, PalmCrc16(Db.Resources[i], 0));
  }
  for (size_t i : Localized) Out += Db.Resources[i];
  Overlay = std::move(Out);
  return true;
}

std::string BuildStrippedBase(std::string_view Source) {
  TPalmDatabase Db;
  Db.Parse(Source);
  std::vector<size_t> Kept;
  uint32_t Checksum = 0;
  uint16_t Stripped = 0;
  for (size_t i = 0; i < Db.Entries.size(); ++i) {
    // Summed before the sorting out, so stripped resources count as well.
    Checksum += PalmCrc16(Db.Resources[i], 0);
    if (IsOverlayType(Db.Entries[i].Type))
      ++Stripped;
    else if (Db.Entries[i].Type != "ovly")  // the new descriptor replaces an old one
      Kept.push_back(i);
  }
  std::string Out = Db.Header.Bytes;
  Put16(Out, 76, static_cast<uint16_t>(Kept.size() + 1));
  uint32_t Offset = PalmHeaderSize + PalmEntrySize * static_cast<uint32_t>(Kept.size() + 1);
  for (size_t i : Kept) {
    AppendEntry(Out, Db.Entries[i].Type, Db.Entries[i].Id, Offset);
    Offset += static_cast<uint32_t>(Db.Resources[i].size());
  }
  // The descriptor is the last entry, and Offset now points past the kept data, where it is
  // appended below.
  AppendEntry(Out, "ovly", 1000, Offset);
  for (size_t i : Kept) Out += Db.Resources[i];
  AppendDescriptor(Out, Db.Header, 2, Checksum, 0, Stripped);
  return Out;
}

// False means only that the source is shorter than a header. If the copy in the "all" folder does
// not match, no overlay is written and the result is still true.
bool WritePalmOverlay(const fs::path& Source, const fs::path& OverlayFile, uint32_t Locale, std::string_view Suffix) {
  const std::string Bytes = ReadWholeFile(Source);
  if (Bytes.size() < size_t(PalmHeaderSize)) return false;
  std::string AllCopy;
  const fs::path AllFile = Source.parent_path() / "all" / Source.filename();
  std::error_code Ec;
  // With the error code a missing folder simply gives false and does not throw.
  const bool HasAll = fs::is_regular_file(AllFile, Ec);
  if (HasAll) AllCopy = ReadWholeFile(AllFile);
  std::string Overlay;
  if (!BuildPalmOverlay(Bytes, HasAll ? &AllCopy : nullptr, Locale, Suffix, Overlay)) return true;
  WriteWholeFile(OverlayFile, Overlay);
  return true;
}

bool WriteStrippedBase(const fs::path& Source, const fs::path& BaseFile) {
  const std::string Bytes = ReadWholeFile(Source);
  if (Bytes.size() < size_t(PalmHeaderSize)) return false;
  WriteWholeFile(BaseFile, BuildStrippedBase(Bytes));
  return true;
}

}  // namespace ql
