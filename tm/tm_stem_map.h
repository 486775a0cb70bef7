// The two-way map between word stems and segment stems that a fuzzy memory keeps in memory,
// cached in a ".tmm" map file and, page by page, in the memory's own tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_string.h"

namespace ql {

// Sorted 32-bit values (unsigned order) without duplicates.
class TBinarySortedIntegerList {
 public:
  // The insert position; a value already listed raises EAssertionFailed "This list doesn't
  // accept duplicates".
  int Add(uint32_t Value);
  int IndexOf(uint32_t Value) const;  // -1 when absent
  int Count() const { return static_cast<int>(FItems.size()); }
  uint32_t GetItem(int Index) const { return FItems.at(Index); }
  const std::vector<uint32_t>& Items() const { return FItems; }
  void Clear() { FItems.clear(); }

 private:
  std::vector<uint32_t> FItems;
};

// A key and its values.
struct TTmDynamicNode {
  int32_t Key = 0;
  TBinarySortedIntegerList Values;
};

// Compares two node keys: negative, zero or positive.
using TTmKeyCompare = int (*)(int32_t Key1, int32_t Key2);

// Nodes sorted by key; the list owns them.
class TTmDynamicNodeList {
 public:
  // Inserts the node at its sorted place; a key already listed raises EAssertionFailed.
  int Add(std::unique_ptr<TTmDynamicNode> Node);
  int IndexOf(int32_t Key) const;
  TTmDynamicNode* Find(int32_t Key) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  TTmDynamicNode* GetItem(int Index) const { return FItems.at(Index).get(); }
  void Clear() {
    FItems.clear();
    FKeys.clear();
  }
  // Without a compare function keys compare as unsigned 32-bit numbers.
  TTmKeyCompare Compare = nullptr;

 private:
  int Cmp(int32_t A, int32_t B) const;
  std::vector<std::unique_ptr<TTmDynamicNode>> FItems;
  // The nodes' keys in their order: a search reads these instead of a node at every step.
  std::vector<int32_t> FKeys;
};

// The map's header row in the memory ("QLMAPSHEADER").
struct TTmMapHeaderRow {
  int32_t Id = -1;
  double Changed = 0;  // day count since 30 December 1899
  int32_t Pages = 0;
};

// What the map needs of its memory: the header row and the stored pages ("QLMAP").
class ITmMapStore {
 public:
  virtual ~ITmMapStore() = default;
  // The first header row; false when there is none.
  virtual bool FirstHeader(TTmMapHeaderRow& Row) = 0;
  // Inserts a header row and returns its new id.
  virtual int32_t InsertHeader(double Changed, int32_t Pages) = 0;
  virtual int CountPages(int32_t HeaderId) = 0;
  // Calls Page for the data of every page row of the header, in the table's order, until it
  // answers false.
  virtual void ReadPages(int32_t HeaderId, const std::function<bool(std::string_view Data)>& Page) = 0;
  // In one transaction: replaces the pages of Header.Id and brings the header row's "CHANGED"
  // and "N_PAGES" up to date; all or nothing, errors pass on.
  virtual void ReplacePages(const TTmMapHeaderRow& Header, const std::vector<std::string>& Pages) = 0;
};

enum TTmMapState : uint8_t { msValid = 0, msInvalid = 1, msFromPages = 2, msChanged = 3 };

inline constexpr size_t TmMapHeaderSize = 24;
// The rights a memory user needs to store pages: read, modify, add and delete.
inline constexpr uint32_t TmMapStoreRights = 1 | 2 | 4 | 8;

class TTmDynamicMap {
 public:
  // PageSize 0 raises TmException.
  TTmDynamicMap(ITmMapStore* Memory, uint16_t PageSize, std::filesystem::path FileName);

  void Clear();
  void DeleteFile();
  TTmDynamicNode* AddForward(int32_t Key);
  TTmDynamicNode* FindForward(int32_t Key) const { return FForward.Find(Key); }
  TTmDynamicNode* AddReverse(int32_t Key);
  TTmDynamicNode* FindReverse(int32_t Key) const { return FReverse.Find(Key); }
  // Records the link both ways; returns the position of Stem in the segment stem's set, plus 1
  // when the link was there already.
  int Link(int32_t Stem, int32_t SegmentStem);
  void Load(uint32_t Rights);
  void Save(uint32_t Rights, bool StorePages);
  void SetState(uint8_t State) { FState = State; }
  // The store of the header row and pages from now on (a map built over another connection).
  void SetStore(ITmMapStore* Store) { FMemory = Store; }
  uint8_t GetState() const { return FState; }
  void SetCompare(TTmKeyCompare Compare) { FForward.Compare = FReverse.Compare = Compare; }
  TTmKeyCompare GetCompare() const { return FForward.Compare; }

  const TTmDynamicNodeList& Forward() const { return FForward; }
  const TTmDynamicNodeList& Reverse() const { return FReverse; }
  int32_t HeaderId() const { return FHeaderId; }
  uint16_t PageCount() const { return FPageCount; }
  uint8_t Flags() const { return FFlags; }
  double ChangeTime() const { return FChangeTime; }
  const std::filesystem::path& FileName() const { return FFileName; }
  // The records of the forward list as the file holds them after its header.
  std::string RecordBytes() const;
  // Fills the map from records; false (the map emptied) when they break off or repeat a key or
  // value. With StopAtFiller a key of -1 ends the records (the padding of the last page).
  bool ReadRecords(std::string_view Data, bool StopAtFiller);

 private:
  void LoadFromPages(uint32_t Rights, const TTmMapHeaderRow& Row);

  TTmDynamicNodeList FForward;
  TTmDynamicNodeList FReverse;
  int32_t FHeaderId = -1;
  uint16_t FPageSize;
  uint16_t FPageCount = 0;
  uint8_t FFlags = 0;
  double FChangeTime = 0;
  std::filesystem::path FFileName;
  uint8_t FState = msValid;
  ITmMapStore* FMemory;
};

// The header of a map file, read from its first 24 bytes.
struct TTmMapFileHeader {
  int32_t HeaderId = -1;
  uint16_t PageSize = 0;
  uint16_t PageCount = 0;
  uint8_t Flags = 0;
  double Changed = 0;
};
bool ReadMapFileHeader(std::string_view Data, TTmMapFileHeader& Header);

}  // namespace ql
