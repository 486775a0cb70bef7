// The resource directory of a PE image: read into a three-level tree (types, names, languages)
// with the same limits as trusted PE parsers, and laid out again as the bytes of a resource
// section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_image.h"

namespace ql::pe {

// A resource type or name: a 16-bit number, or a UTF-16 text.
struct TPeResId {
  bool Named = false;
  uint16_t Id = 0;
  std::u16string Name;

  static TPeResId Number(uint16_t Id) { return {false, Id, {}}; }
  static TPeResId Text(std::u16string Name) { return {true, 0, std::move(Name)}; }
  bool operator==(const TPeResId& O) const { return Named == O.Named && Id == O.Id && Name == O.Name; }
};

// Directory order: named entries first, by their text (code units), then numbers ascending.
bool ResIdLess(const TPeResId& A, const TPeResId& B);

struct TPeResLanguage {
  uint16_t Language = 0;
  uint32_t DataRva = 0;
  uint32_t CodePage = 0;
  std::string_view Data;  // inside the image's bytes
};

struct TPeResName {
  TPeResId Id;
  std::vector<TPeResLanguage> Languages;
};

struct TPeResType {
  TPeResId Id;
  std::vector<TPeResName> Names;
  // The names or languages below this type could not be read (a forged or truncated tree);
  // Names holds those read before the fault.
  bool Broken = false;
  std::string Error;
};

struct TPeResourceTree {
  std::vector<TPeResType> Types;  // in directory order
};

inline constexpr uint32_t MaxDirectoryEntries = 0x8000;

// The resource tree of the image (empty when it has none). Raises EPeError when the root
// directory itself cannot be read; faults below a type mark only that type Broken. Every
// directory is read at most once, so shared or looping subtrees and levels below the third are
// faults.
TPeResourceTree ReadResourceTree(const TPeImage& Image);

// One resource to lay out; Data is owned.
struct TPeResourceEntry {
  TPeResId Type;
  TPeResId Name;
  uint16_t Language = 0;
  uint32_t CodePage = 0;
  std::string Data;
};

// The bytes of a resource section at SectionRva holding Entries (each (type, name, language) at
// most once; the order of Entries does not matter): the directories in directory order, then the
// name texts, the data entries and the data, each datum aligned to 8 bytes.
std::string BuildResourceSection(std::vector<const TPeResourceEntry*> Entries, uint32_t SectionRva);

}  // namespace ql::pe
