#include "tm/tm_stem_map.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/time_stamp.h"
#include "platform/file_replacement.h"
#include "tm/tm_common.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

[[noreturn]] void RefuseDuplicate() { throw EAssertionFailed("This list doesn't accept duplicates", __FILE__, __LINE__); }

template <class T>
T ReadLE(const char* P) {
  T V;
  std::memcpy(&V, P, sizeof(T));  // the file is little-endian, as this machine
  return V;
}

template <class T>
void WriteLE(std::string& Out, T V) {
  char B[sizeof(T)];
  std::memcpy(B, &V, sizeof(T));
  Out.append(B, sizeof(T));
}

// Insert position of a sorted list without duplicates; -1 when the item is there already.
template <class Less, class Equal>
int InsertPosition(int Count, Less&& ItemLess, Equal&& ItemEqual) {
  if (Count == 0) return 0;
  if (ItemLess(0)) return 0;
  if (!ItemLess(Count - 1) && !ItemEqual(Count - 1)) return Count;
  int Low = 0, High = Count;
  do {
    const int Mid = (Low + High) / 2;
    if (ItemLess(Mid)) High = Mid;
    else Low = Mid;
  } while (High - Low > 1);
  return ItemEqual(Low) ? -1 : High;
}

bool ReadFile(const std::filesystem::path& Name, std::string& Data) {
  std::ifstream In(Name, std::ios::binary);
  if (!In) return false;
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(Name, Ec);
  if (Ec) return false;
  Data.resize(Size);
  In.read(Data.data(), static_cast<std::streamsize>(Size));
  Data.resize(static_cast<size_t>(In.gcount()));
  return true;
}

}  // namespace

// ---- sorted lists --------------------------------------------------------------------------

int TBinarySortedIntegerList::Add(uint32_t Value) {
  const int Pos = InsertPosition(
      Count(), [&](int I) { return Value < FItems[I]; }, [&](int I) { return Value == FItems[I]; });
  if (Pos < 0) RefuseDuplicate();
  FItems.insert(FItems.begin() + Pos, Value);
  return Pos;
}

int TBinarySortedIntegerList::IndexOf(uint32_t Value) const {
  if (FItems.empty() || Value < FItems.front() || Value > FItems.back()) return -1;
  const void* Found = TmBinarySearch(FItems.data(), Count() - 1, &Value, nullptr, sizeof(uint32_t));
  return Found ? static_cast<int>(static_cast<const uint32_t*>(Found) - FItems.data()) : -1;
}

int TTmDynamicNodeList::Cmp(int32_t A, int32_t B) const {
  if (Compare) return Compare(A, B);
  const auto UA = static_cast<uint32_t>(A), UB = static_cast<uint32_t>(B);
  return UA < UB ? -1 : (UA > UB ? 1 : 0);
}

int TTmDynamicNodeList::Add(std::unique_ptr<TTmDynamicNode> Node) {
  const int32_t Key = Node->Key;
  const int Pos = InsertPosition(
      Count(), [&](int I) { return Cmp(Key, FKeys[I]) < 0; }, [&](int I) { return Cmp(Key, FKeys[I]) == 0; });
  if (Pos < 0) RefuseDuplicate();
  FKeys.insert(FKeys.begin() + Pos, Key);
  try {
    FItems.insert(FItems.begin() + Pos, std::move(Node));
  } catch (...) {
    FKeys.erase(FKeys.begin() + Pos);
    throw;
  }
  return Pos;
}

int TTmDynamicNodeList::IndexOf(int32_t Key) const {
  if (FKeys.empty() || Cmp(Key, FKeys.front()) < 0 || Cmp(Key, FKeys.back()) > 0) return -1;
  int Low = 0, High = Count() - 1;
  while (Low <= High) {
    const int Mid = (Low + High) / 2;
    const int C = Cmp(Key, FKeys[Mid]);
    if (C == 0) return Mid;
    if (C < 0) High = Mid - 1;
    else Low = Mid + 1;
  }
  return -1;
}

TTmDynamicNode* TTmDynamicNodeList::Find(int32_t Key) const {
  const int I = IndexOf(Key);
  return I < 0 ? nullptr : FItems[I].get();
}

// ---- map file header -----------------------------------------------------------------------

bool ReadMapFileHeader(std::string_view Data, TTmMapFileHeader& Header) {
  if (Data.size() < TmMapHeaderSize) return false;
  Header.HeaderId = ReadLE<int32_t>(Data.data());
  Header.PageSize = ReadLE<uint16_t>(Data.data() + 4);
  Header.PageCount = ReadLE<uint16_t>(Data.data() + 6);
  Header.Flags = static_cast<uint8_t>(Data[8]);
  Header.Changed = ReadLE<double>(Data.data() + 16);
  // Only bit 0 of the flags and no reserved byte is used by this format.
  if (Header.Flags & ~1u) return false;
  for (size_t I = 9; I < 16; ++I)
    if (Data[I] != 0) return false;
  return true;
}

// ---- TTmDynamicMap -------------------------------------------------------------------------

TTmDynamicMap::TTmDynamicMap(ITmMapStore* Memory, uint16_t PageSize, std::filesystem::path FileName)
    : FPageSize(PageSize), FFileName(std::move(FileName)), FMemory(Memory) {
  if (PageSize == 0) throw TmException(Format(res::SBadMapPageSize, {0}));
}

void TTmDynamicMap::Clear() {
  FForward.Clear();
  FReverse.Clear();
}

void TTmDynamicMap::DeleteFile() {
  std::error_code Ec;
  if (!FFileName.empty()) std::filesystem::remove(FFileName, Ec);
}

namespace {
TTmDynamicNode* AddNode(TTmDynamicNodeList& List, int32_t Key) {
  auto Node = std::make_unique<TTmDynamicNode>();
  Node->Key = Key;
  TTmDynamicNode* Result = Node.get();
  List.Add(std::move(Node));
  return Result;
}
}  // namespace

TTmDynamicNode* TTmDynamicMap::AddForward(int32_t Key) { return AddNode(FForward, Key); }

TTmDynamicNode* TTmDynamicMap::AddReverse(int32_t Key) { return AddNode(FReverse, Key); }

int TTmDynamicMap::Link(int32_t Stem, int32_t SegmentStem) {
  TTmDynamicNode* F = FindForward(Stem);
  if (!F) {
    F = AddForward(Stem);
    FState = msChanged;
  }
  if (F->Values.IndexOf(static_cast<uint32_t>(SegmentStem)) < 0) {
    F->Values.Add(static_cast<uint32_t>(SegmentStem));
    FState = msChanged;
  }
  TTmDynamicNode* R = FindReverse(SegmentStem);
  if (!R) {
    R = AddReverse(SegmentStem);
    FState = msChanged;
  }
  int Result;
  const int Index = R->Values.IndexOf(static_cast<uint32_t>(Stem));
  if (Index < 0) {
    Result = R->Values.Add(static_cast<uint32_t>(Stem));
    FState = msChanged;
  } else {
    Result = Index + 1;
  }
  if (FState == msChanged) FFlags |= 1;
  return Result;
}

std::string TTmDynamicMap::RecordBytes() const {
  std::string Out;
  size_t Size = 0;
  for (int I = 0; I < FForward.Count(); ++I) Size += 8 + 4 * static_cast<size_t>(FForward.GetItem(I)->Values.Count());
  Out.reserve(Size);
  for (int I = 0; I < FForward.Count(); ++I) {
    const TTmDynamicNode* Node = FForward.GetItem(I);
    WriteLE<int32_t>(Out, Node->Key);
    WriteLE<int32_t>(Out, Node->Values.Count());
    for (uint32_t V : Node->Values.Items()) WriteLE<uint32_t>(Out, V);
  }
  return Out;
}

bool TTmDynamicMap::ReadRecords(std::string_view Data, bool StopAtFiller) {
  Clear();
  std::vector<std::pair<uint32_t, int32_t>> Links;  // segment stem, stem
  size_t Pos = 0;
  try {
    while (Pos < Data.size()) {
      const size_t Left = Data.size() - Pos;
      if (StopAtFiller && (Left < 4 || ReadLE<int32_t>(Data.data() + Pos) == -1)) {
        // The rest must be the padding of the last page.
        if (Data.find_first_not_of('\xFF', Pos) != std::string_view::npos) return Clear(), false;
        break;
      }
      if (Left < 8) return Clear(), false;
      const int32_t Key = ReadLE<int32_t>(Data.data() + Pos);
      const int32_t N = ReadLE<int32_t>(Data.data() + Pos + 4);
      Pos += 8;
      if (N < 0 || static_cast<size_t>(N) > (Data.size() - Pos) / 4) return Clear(), false;
      TTmDynamicNode* Node = AddForward(Key);
      for (int32_t I = 0; I < N; ++I, Pos += 4) {
        const uint32_t V = ReadLE<uint32_t>(Data.data() + Pos);
        Node->Values.Add(V);
        Links.emplace_back(V, Key);
      }
    }
    // The reverse nodes in one pass over the links sorted by segment stem, then stem.
    const TTmKeyCompare Compare = FReverse.Compare;
    std::sort(Links.begin(), Links.end(), [&](const auto& A, const auto& B) {
      const int32_t KA = static_cast<int32_t>(A.first), KB = static_cast<int32_t>(B.first);
      const int C = Compare ? Compare(KA, KB) : (A.first < B.first ? -1 : (A.first > B.first ? 1 : 0));
      return C != 0 ? C < 0 : static_cast<uint32_t>(A.second) < static_cast<uint32_t>(B.second);
    });
    TTmDynamicNode* Node = nullptr;
    for (const auto& [Segment, Stem] : Links) {
      if (!Node || Node->Key != static_cast<int32_t>(Segment)) Node = AddReverse(static_cast<int32_t>(Segment));
      Node->Values.Add(static_cast<uint32_t>(Stem));
    }
  } catch (const EAssertionFailed&) {
    // A repeated key or value.
    Clear();
    return false;
  }
  return true;
}

void TTmDynamicMap::Load(uint32_t Rights) {
  Clear();
  std::string Data;
  FState = ReadFile(FFileName, Data) ? msValid : msInvalid;
  try {
    TTmMapHeaderRow Row;
    if (FState != msInvalid && !FMemory->FirstHeader(Row)) FState = msInvalid;
    TTmMapFileHeader File;
    if (FState != msInvalid) {
      if (Data.size() < TmMapHeaderSize) {
        FHeaderId = Row.Id;
        FState = msFromPages;
      } else if (!ReadMapFileHeader(Data, File) || File.PageSize != FPageSize || File.HeaderId != Row.Id) {
        // Not a map of this memory in this format.
        FState = msInvalid;
      } else if (File.Changed != Row.Changed) {
        FState = msFromPages;
      } else {
        const int Stored = FMemory->CountPages(Row.Id);
        FState = (Stored == Row.Pages && Row.Pages == File.PageCount) ? msValid : msInvalid;
      }
    }
    if (FState == msValid) {
      const std::string_view Records = std::string_view(Data).substr(TmMapHeaderSize);
      // The stored pages hold the records: a file longer than its pages is not the one saved.
      if (Records.size() > static_cast<size_t>(File.PageCount) * FPageSize || !ReadRecords(Records, false)) {
        FState = msInvalid;
      } else {
        FHeaderId = File.HeaderId;
        FPageCount = File.PageCount;
        FFlags = File.Flags;
        FChangeTime = File.Changed;
      }
    } else if (FState == msFromPages) {
      LoadFromPages(Rights, Row);
    }
  } catch (const std::exception&) {
    FState = msInvalid;
  }
  if (FState == msInvalid) Clear();
}

void TTmDynamicMap::LoadFromPages(uint32_t Rights, const TTmMapHeaderRow& Row) {
  DeleteFile();
  if (Row.Pages < 1 || Row.Pages > 0xFFFF) {
    FState = msInvalid;
    return;
  }
  FHeaderId = Row.Id;
  FPageCount = static_cast<uint16_t>(Row.Pages);
  FChangeTime = Row.Changed;
  // The pages must be the ones the row counts, each of the page size: anything else is not the
  // map that was stored, and the links rebuild it.
  std::string Buffer;
  int32_t Read = 0;
  bool Whole = true;
  FMemory->ReadPages(Row.Id, [&](std::string_view Page) {
    Whole = Whole && Page.size() == FPageSize && ++Read <= Row.Pages;
    if (Whole) Buffer.append(Page);
    return Whole;
  });
  if (!Whole || Read != Row.Pages || !ReadRecords(Buffer, true)) {
    FState = msInvalid;
    return;
  }
  Save(Rights, false);
}

// Now in whole seconds: the header row's "CHANGED" keeps no fractions on most back-ends, and the
// file's change time must compare equal to it.
static double WholeSecondsNow() { return std::round(CurrentDateTime(false) * 86400.0) / 86400.0; }

void TTmDynamicMap::Save(uint32_t Rights, bool StorePages) {
  // Written beside the map and moved over it at the end: a failed save keeps the old file.
  TReplacementFile Out;
  if (Out.Create(FFileName) != 0) return;
  const std::string Records = RecordBytes();
  const size_t Computed = Records.size() / FPageSize + 1;
  // A map too big for the file's page count cannot be kept in pages; it is rebuilt when loaded.
  const bool Fits = Computed <= 0xFFFF;
  TTmMapHeaderRow Row;
  const bool Store = StorePages && Fits && (Rights & TmMapStoreRights) == TmMapStoreRights;
  // A failure here leaves the old file: the new one goes with Out.
  if (FMemory->FirstHeader(Row)) {
    FHeaderId = Row.Id;
    FChangeTime = Row.Changed;
    FPageCount = static_cast<uint16_t>(std::clamp<int32_t>(Row.Pages, 0, 0xFFFF));
  } else {
    FChangeTime = WholeSecondsNow();
    FPageCount = Fits ? static_cast<uint16_t>(Computed) : 0;
    FHeaderId = FMemory->InsertHeader(FChangeTime, FPageCount);
    Row = {FHeaderId, FChangeTime, FPageCount};
  }
  if (Store) {
    // The pages about to be stored and the header row must agree with the file.
    FChangeTime = WholeSecondsNow();
    FPageCount = static_cast<uint16_t>(Computed);
  }
  std::string Head;
  WriteLE<int32_t>(Head, FHeaderId);
  WriteLE<uint16_t>(Head, FPageSize);
  WriteLE<uint16_t>(Head, FPageCount);
  Head.push_back(static_cast<char>(FFlags & 1));
  Head.append(7, '\0');
  WriteLE<double>(Head, FChangeTime);
  struct stat St;
  const mode_t Mode = ::stat(FFileName.c_str(), &St) == 0 ? (St.st_mode & 07777) : NewFileMode();
  if (!Out.Write(Head) || !Out.Write(Records) || Out.Commit(FFileName, Mode) != 0) return;
  if (Store) {
    std::vector<std::string> Pages;
    for (size_t I = 0; I < Computed; ++I) {
      std::string Page = Records.substr(std::min(I * FPageSize, Records.size()), FPageSize);
      Page.resize(FPageSize, '\xFF');
      Pages.push_back(std::move(Page));
    }
    try {
      FMemory->ReplacePages({FHeaderId, FChangeTime, FPageCount}, Pages);
      // A back-end that keeps the change time coarser (a date without its time) has the last
      // word: the file takes the time as the header row now holds it.
      TTmMapHeaderRow Stored;
      if (FMemory->FirstHeader(Stored) && Stored.Id == FHeaderId && Stored.Changed != FChangeTime) {
        FChangeTime = Stored.Changed;
        std::string Time;
        WriteLE<double>(Time, FChangeTime);
        std::fstream Patch(FFileName, std::ios::in | std::ios::out | std::ios::binary);
        Patch.seekp(16);
        Patch.write(Time.data(), static_cast<std::streamsize>(Time.size()));
        if (!Patch) DeleteFile();
      }
    } catch (...) {
      // The file no longer matches the stored pages: without it the map is rebuilt from the links.
      DeleteFile();
      throw;
    }
  }
  FState = msValid;
}

}  // namespace ql
