/*
 * Tests the map that links stems both ways, together with its sorted lists, its file and the copy
 * of its records kept as pages in a store. Link fills a forward and a reverse list; Save writes
 * the file and, given all rights, the header row and pages. Load takes the file when it agrees
 * with the header row, can rebuild from the pages when the file is outdated or too short, and
 * otherwise leaves the map invalid. FakeStore replaces the database, and the StemMap fixture gives
 * each test its own folder, store and file name. Prepared files and a separate Python reader check
 * the byte format independently of the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/exceptions.h"
#include "tm/tm_common.h"
#include "tm/tm_stem_map.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const std::string Data = std::string(QL_TEST_DATA) + "/tmm";

// The memory's header row and pages, kept in memory.
class FakeStore : public ITmMapStore {
 public:
  // Header counts only while this is set, so a test can hide the row by clearing the flag alone.
  bool HasHeader = false;
  TTmMapHeaderRow Header;
  std::vector<std::string> Pages;
  // The first inserted row gets 42, the same id that the header of links.tmm carries.
  int NextId = 42;
  bool FailReplace = false;

  // Row stays untouched when there is no header, so the caller has to go by the return value.
  bool FirstHeader(TTmMapHeaderRow& Row) override {
    if (HasHeader) Row = Header;
    return HasHeader;
  }
  int32_t InsertHeader(double Changed, int32_t Count) override {
    HasHeader = true;
    Header = {NextId++, Changed, Count};
    return Header.Id;
  }
  int CountPages(int32_t Id) override { return Id == Header.Id ? static_cast<int>(Pages.size()) : 0; }
  // Pages are handed over in stored order until the callback returns false; a foreign id yields
  // none.
  void ReadPages(int32_t Id, const std::function<bool(std::string_view)>& Page) override {
    if (Id != Header.Id) return;
    for (const std::string& P : Pages)
      if (!Page(P)) break;
  }
  void ReplacePages(const TTmMapHeaderRow& Row, const std::vector<std::string>& New) override {
    // Throws before anything is assigned, so a failed replacement keeps the old pages and the old
    // row together, as a rolled-back transaction would.
    if (FailReplace) throw TmException(u"server gone");
    Pages = New;
    Header = Row;
  }
};

// Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

void WriteAll(const fs::path& Name, const std::string& Bytes) {
  std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// "key: v1 v2" per node of a list.
std::string Dump(const TTmDynamicNodeList& List) {
  // Nodes and values appear in list order, so comparing dumps also checks the sorting. Keys print
  // signed and values unsigned: -1 held as a value would show as 4294967295.
  std::string Out;
  for (int I = 0; I < List.Count(); ++I) {
    Out += std::to_string(List.GetItem(I)->Key) + ":";
    for (uint32_t V : List.GetItem(I)->Values.Items()) Out += " " + std::to_string(V);
    Out += "\n";
  }
  return Out;
}

int SignedCompare(int32_t A, int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// File is only a name at first; it exists once a test or a save creates it. Maps hold a pointer to
// Store, which as a fixture member outlives the maps created inside a test.
class StemMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array, and Folder
    // is taken from it only afterwards.
    char Pattern[] = "/tmp/ql-tmm-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    File = Folder / "memory.tmm";
  }
  void TearDown() override { fs::remove_all(Folder); }

  std::unique_ptr<TTmDynamicMap> NewMap(uint16_t PageSize = 64) {
    auto Map = std::make_unique<TTmDynamicMap>(&Store, PageSize, File);
    // Set before any link or load, because the lists are kept sorted by this function and changing
    // it later would break their searches.
    Map->SetCompare(SignedCompare);
    return Map;
  }

  // The header row and page of links.tmm, as make_links_tmm.py describes them.
  void UseLinksFixture() {
    // copy_file throws when the target exists, so a test that calls this repeatedly has to remove
    // File between the calls.
    fs::copy_file(Data + "/links.tmm", File);
    Store.HasHeader = true;
    // Id, change time and page count must equal those in the header of links.tmm; the tests for
    // outdated and damaged data change one side to break this match.
    Store.Header = {42, 46000.5, 1};
    Store.Pages = {ReadAll(Data + "/links.page1")};
  }

  fs::path Folder, File;
  FakeStore Store;
};

// A new link and its repetition give different answers: (5, 100) returns 0 at first and 1 when
// repeated, (7, 100) returns 1 and then 2.
TEST_F(StemMap, LinksBothWays) {
  auto Map = NewMap();
  EXPECT_EQ(Map->Link(5, 100), 0);
  EXPECT_EQ(Map->Link(5, 101), 0);
  EXPECT_EQ(Map->Link(7, 100), 1);
  EXPECT_EQ(Map->GetState(), msChanged);
  EXPECT_EQ(Map->Flags(), 1);
  EXPECT_EQ(Dump(Map->Forward()), "5: 100 101\n7: 100\n");
  EXPECT_EQ(Dump(Map->Reverse()), "100: 5 7\n101: 5\n");
  // An existing link leaves the state and answers its position + 1.
  Map->SetState(msValid);
  EXPECT_EQ(Map->Link(7, 100), 2);
  EXPECT_EQ(Map->Link(5, 100), 1);
  EXPECT_EQ(Map->GetState(), msValid);
  // Negative keys sort first under the memory's signed order; values keep the unsigned one.
  Map->Link(-3, -1);
  EXPECT_EQ(Map->Forward().GetItem(0)->Key, -3);
  EXPECT_EQ(Map->Reverse().GetItem(0)->Key, -1);
  EXPECT_EQ(Map->FindForward(5)->Values.Items(), (std::vector<uint32_t>{100, 101}));
  EXPECT_EQ(Map->FindReverse(-1)->Values.Items(), (std::vector<uint32_t>{static_cast<uint32_t>(-3)}));
  EXPECT_EQ(Map->FindForward(6), nullptr);
}

// Add returns the place where the value went: 1 lands before 5 at index 0, and 3 later goes
// between them at index 1. IndexOf is probed with 4, which falls in a gap, and with 0, which lies
// below the first value.
TEST_F(StemMap, ListsRefuseDuplicates) {
  TBinarySortedIntegerList List;
  EXPECT_EQ(List.Add(5), 0);
  EXPECT_EQ(List.Add(1), 0);
  EXPECT_EQ(List.Add(0xFFFFFFFFu), 2);
  EXPECT_EQ(List.Add(3), 1);
  // Caught by hand instead of with EXPECT_THROW so that the message text can be checked too.
  try {
    List.Add(3);
    ADD_FAILURE() << "accepted";
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(E.Message().find(u"This list doesn't accept duplicates"), WideString::npos);
  }
  EXPECT_EQ(List.Items(), (std::vector<uint32_t>{1, 3, 5, 0xFFFFFFFFu}));
  EXPECT_EQ(List.IndexOf(5), 2);
  EXPECT_EQ(List.IndexOf(4), -1);
  EXPECT_EQ(List.IndexOf(0), -1);
  auto Map = NewMap();
  Map->AddForward(9);
  EXPECT_THROW(Map->AddForward(9), EAssertionFailed);
  EXPECT_THROW(TTmDynamicMap(&Store, 0, File), TmException);
}

// Nodes added in any order are found at their sorted places, under the unsigned order and the
// memory's signed one, refused keys leave the list as it was, and a cleared list finds nothing.
TEST_F(StemMap, NodeListsFindEveryKeyInTheirOrder) {
  for (const TTmKeyCompare Compare : {TTmKeyCompare{nullptr}, TTmKeyCompare{SignedCompare}}) {
    SCOPED_TRACE(Compare ? "signed" : "unsigned");
    TTmDynamicNodeList List;
    List.Compare = Compare;
    std::vector<int32_t> Keys;
    for (int32_t I = 0; I < 300; ++I) Keys.push_back((I * 7919) % 601 - 300);
    for (const int32_t Key : Keys) {
      auto Node = std::make_unique<TTmDynamicNode>();
      Node->Key = Key;
      List.Add(std::move(Node));
    }
    auto Duplicate = std::make_unique<TTmDynamicNode>();
    Duplicate->Key = Keys[17];
    EXPECT_THROW(List.Add(std::move(Duplicate)), EAssertionFailed);
    ASSERT_EQ(List.Count(), 300);
    std::vector<int32_t> Sorted = Keys;
    // Builds the expected order apart from the list. Without a compare function -300 counts as
    // 4294966996 and so sorts after 300.
    std::sort(Sorted.begin(), Sorted.end(), [&](int32_t A, int32_t B) {
      return Compare ? Compare(A, B) < 0 : static_cast<uint32_t>(A) < static_cast<uint32_t>(B);
    });
    for (int I = 0; I < List.Count(); ++I) {
      EXPECT_EQ(List.GetItem(I)->Key, Sorted[static_cast<size_t>(I)]);
      EXPECT_EQ(List.IndexOf(Sorted[static_cast<size_t>(I)]), I);
      EXPECT_EQ(List.Find(Sorted[static_cast<size_t>(I)]), List.GetItem(I));
    }
    // -301 and 301 lie just outside the key range. In unsigned order INT32_MAX and INT32_MIN fall
    // between the positive and the negative keys, so the gap in the middle is searched as well.
    for (const int32_t Absent : {-301, 301, 1000, INT32_MIN, INT32_MAX}) {
      ASSERT_EQ(std::find(Keys.begin(), Keys.end(), Absent), Keys.end());
      EXPECT_EQ(List.IndexOf(Absent), -1) << Absent;
    }
    List.Clear();
    EXPECT_EQ(List.IndexOf(Keys[0]), -1);
    EXPECT_EQ(List.Find(Keys[0]), nullptr);
  }
}

TEST_F(StemMap, SavesTheRecordsAnIndependentReaderReads) {
  // A record is a key, a count and the values, four bytes each: 16 bytes for key 5 and 12 for key
  // 7. With pages of 16 bytes the second record starts exactly on the second page.
  auto Map = NewMap(16);
  Map->Link(5, 100);
  Map->Link(5, 101);
  Map->Link(7, 100);
  Map->Save(TmMapStoreRights, true);
  EXPECT_EQ(Map->GetState(), msValid);
  // No header row yet: one is made with the computed page count (28 bytes of records / 16 + 1).
  ASSERT_TRUE(Store.HasHeader);
  EXPECT_EQ(Store.Header.Id, 42);
  EXPECT_EQ(Store.Header.Pages, 2);
  ASSERT_EQ(Store.Pages.size(), 2u);
  const std::string Bytes = ReadAll(File);
  ASSERT_EQ(Bytes.size(), 24u + 28u);
  // Only the bytes after the 24-byte header are compared, since page size, page count and change
  // time differ from the prepared file.
  EXPECT_EQ(Bytes.substr(24), ReadAll(Data + "/links.tmm").substr(24));
  // The second page holds the last 12 record bytes; 0xFF fills it up to the page size.
  EXPECT_EQ(Store.Pages[1].substr(12), std::string(4, '\xFF'));

  // Skipping ends the test here, but the byte checks above have already run.
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 for the independent reader";
  const std::string Reader = "/usr/bin/python3 " + Data + "/read_tmm.py ";
  std::string PageFiles;
  for (size_t I = 0; I < Store.Pages.size(); ++I) {
    const fs::path Page = Folder / ("page" + std::to_string(I));
    WriteAll(Page, Store.Pages[I]);
    PageFiles += " " + Page.string();
  }
  auto Run = [](const std::string& Command) {
    std::string Out;
    FILE* P = popen(Command.c_str(), "r");
    char Buffer[256];
    while (P && fgets(Buffer, sizeof Buffer, P)) Out += Buffer;
    // A command that could not be started counts as -1, so it fails here just like a script that
    // exits with an error.
    EXPECT_EQ(P ? pclose(P) : -1, 0) << Command;
    return Out;
  };
  char Changed[64];
  // Six decimals, to match the text that the reader prints for the change time.
  std::snprintf(Changed, sizeof Changed, "%.6f", Store.Header.Changed);
  EXPECT_EQ(Run(Reader + File.string()),
            "header 42 pagesize 16 pages 2 flags 1 changed " + std::string(Changed) + "\n5: 100 101\n7: 100\n");
  EXPECT_EQ(Run(Reader + "--pages 16" + PageFiles), "5: 100 101\n7: 100\n");
}

TEST_F(StemMap, LoadsAFileAnIndependentWriterMade) {
  UseLinksFixture();
  auto Map = NewMap();
  Map->Load(TmMapStoreRights);
  ASSERT_EQ(Map->GetState(), msValid);
  EXPECT_EQ(Map->HeaderId(), 42);
  EXPECT_EQ(Dump(Map->Forward()), "5: 100 101\n7: 100\n");
  EXPECT_EQ(Dump(Map->Reverse()), "100: 5 7\n101: 5\n");
  // Saved again without new links, the file is the same bytes.
  Map->Save(0, false);
  // The comparison includes the header, so a save without new links has to keep the stored change
  // time instead of setting a new one.
  EXPECT_EQ(ReadAll(File), ReadAll(Data + "/links.tmm"));
}

TEST_F(StemMap, RebuildsFromStoredPagesWhenTheChangeTimeDiffers) {
  UseLinksFixture();
  // Only the row moves on; the file still says 46000.5. Both numbers are exact in binary, so the
  // equality check further down needs no tolerance.
  Store.Header.Changed = 46001.25;
  auto Map = NewMap();
  Map->Load(TmMapStoreRights);
  EXPECT_EQ(Map->GetState(), msValid);
  EXPECT_EQ(Dump(Map->Reverse()), "100: 5 7\n101: 5\n");
  // The file was written again from the pages with the row's change time.
  TTmMapFileHeader Header;
  ASSERT_TRUE(ReadMapFileHeader(ReadAll(File), Header));
  EXPECT_EQ(Header.Changed, 46001.25);
  EXPECT_EQ(ReadAll(File).substr(24), ReadAll(Data + "/links.tmm").substr(24));
}

TEST_F(StemMap, ShortFileRebuildsFromPages) {
  UseLinksFixture();
  // Five bytes cannot hold the 24-byte header, so Load turns to the stored pages instead of
  // rejecting the map.
  WriteAll(File, "short");
  auto Map = NewMap();
  Map->Load(TmMapStoreRights);
  EXPECT_EQ(Map->GetState(), msValid);
  EXPECT_EQ(Dump(Map->Forward()), "5: 100 101\n7: 100\n");
}

TEST_F(StemMap, MissingFileOrRowIsInvalid) {
  Store.HasHeader = true;
  Store.Header = {42, 46000.5, 1};
  auto Map = NewMap();
  Map->Load(TmMapStoreRights);
  EXPECT_EQ(Map->GetState(), msInvalid);
  UseLinksFixture();
  // Now the file is there but its row is not. Load must give up without deleting the file.
  Store.HasHeader = false;
  Map->Load(TmMapStoreRights);
  EXPECT_EQ(Map->GetState(), msInvalid);
  EXPECT_TRUE(fs::exists(File));
}

// Damaged files and pages: the map is invalid (to be rebuilt from the links) and empty, never
// half filled; a damaged file is never read past its end.
TEST_F(StemMap, DamagedFilesAreInvalid) {
  // Offsets used below: header id at 0, page size at 4, page count at 6, flags at 8. The first
  // record has its key at 24, count at 28 and values at 32 and 36; the second starts at 40.
  const std::string Good = ReadAll(Data + "/links.tmm");
  // Overwrites as many bytes as it is given, so the length stays 52. The patches pass an explicit
  // length because a plain literal would end at its first zero byte.
  auto Patch = [&](size_t Offset, std::string Bytes) {
    std::string S = Good;
    S.replace(Offset, Bytes.size(), Bytes);
    return S;
  };
  const struct {
    const char* Name;
    std::string Bytes;
  } Rows[] = {
      {"CutInRecord", Good.substr(0, Good.size() - 2)},
      {"CutInRecordHeader", Good.substr(0, 24 + 20 + 4)},
      {"PaddedWithZeros", Good + std::string(4, '\0')},
      {"PaddedWithFiller", Good + std::string(8, '\xFF')},
      {"NegativeCount", Patch(28, std::string("\xFF\xFF\xFF\xFF", 4))},
      {"HugeCount", Patch(28, std::string("\xFF\xFF\xFF\x7F", 4))},
      {"RepeatedValue", Patch(36, std::string("\x64\0\0\0", 4))},
      {"RepeatedKey", Patch(40, std::string("\x05\0\0\0", 4))},
      {"PageCountDiffers", Patch(6, std::string("\x02\0", 2))},
      {"PageCountZero", Patch(6, std::string("\0\0", 2))},
      {"PagesTooFewForRecords", Patch(4, std::string("\x08\0", 2))},
      {"OtherPageSize", Patch(4, std::string("\x80\0", 2))},
      {"OtherHeaderRow", Patch(0, std::string("\x2B\0\0\0", 4))},
      {"UnknownFlags", Patch(8, std::string("\x02", 1))},
      {"ReservedBytesSet", Patch(12, std::string("\x01", 1))},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    // The store keeps a matching row and an intact page, so an invalid result shows that a file
    // with a complete header but damaged content is not replaced from the pages.
    UseLinksFixture();
    WriteAll(File, Row.Bytes);
    // This row's header says 8-byte pages. The map has to use 8 as well, or the differing page
    // size would be refused before one page is found too small for 28 bytes of records.
    auto Map = NewMap(Row.Name == std::string("PagesTooFewForRecords") ? 8 : 64);
    Map->Load(TmMapStoreRights);
    EXPECT_EQ(Map->GetState(), msInvalid);
    EXPECT_EQ(Map->Forward().Count(), 0);
    EXPECT_EQ(Map->Reverse().Count(), 0);
    fs::remove(File);
  }
}

TEST_F(StemMap, DamagedPagesAreInvalid) {
  // The page must match the row exactly: 63 bytes are refused though only filler is cut off, and
  // so is an additional page of nothing but filler. A count of 70000 would not even fit the
  // two-byte field in the file header.
  const std::string Page = ReadAll(Data + "/links.page1");
  const struct {
    const char* Name;
    int32_t Pages;
    std::vector<std::string> Stored;
  } Rows[] = {
      {"GarbageAfterFiller", 1, {Page.substr(0, 60) + "\x01\x02\x03\x04"}},
      {"NoPages", 1, {}},
      {"NegativePageCount", -1, {Page}},
      {"HugePageCount", 70000, {Page}},
      {"CutRecord", 1, {Page.substr(0, 10)}},
      {"ShortPage", 1, {Page.substr(0, 63)}},
      {"MorePagesThanTheRow", 1, {Page, std::string(64, '\xFF')}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    UseLinksFixture();
    // An empty file has no header to read, which sends Load to the pages under test.
    WriteAll(File, "");
    Store.Header.Pages = Row.Pages;
    Store.Pages = Row.Stored;
    auto Map = NewMap();
    Map->Load(TmMapStoreRights);
    EXPECT_EQ(Map->GetState(), msInvalid);
    EXPECT_EQ(Map->Forward().Count(), 0);
    fs::remove(File);
  }
}

TEST_F(StemMap, StoredPagesFollowTheHeaderRow) {
  UseLinksFixture();
  auto Map = NewMap();
  Map->Load(TmMapStoreRights);
  // Each S gets a forward key of its own, so each link costs a whole record and not just one more
  // value: 268 bytes, and 268 / 64 + 1 = 5.
  for (int32_t S = 1; S <= 20; ++S) Map->Link(S + 100, S);
  // Without all four rights the pages stay as they were.
  Map->Save(1 | 2 | 4, true);
  EXPECT_EQ(Store.Pages.size(), 1u);
  // The same map, already saved once with fewer rights, must still bring the pages up to date.
  Map->Save(TmMapStoreRights, true);
  // 28 bytes + 20 records of 12 bytes in pages of 64 bytes: 5 pages, and the row says so.
  EXPECT_EQ(Store.Pages.size(), 5u);
  EXPECT_EQ(Store.Header.Pages, 5);
  // Another machine without the file rebuilds the same map from the pages.
  fs::remove(File);
  // The empty file matters: without any file Load ends invalid, while one too short for a header
  // makes it read the pages.
  WriteAll(File, "");
  auto Other = NewMap();
  Other->Load(TmMapStoreRights);
  ASSERT_EQ(Other->GetState(), msValid);
  EXPECT_EQ(Dump(Other->Forward()), Dump(Map->Forward()));
  EXPECT_EQ(Dump(Other->Reverse()), Dump(Map->Reverse()));
  // And this machine's file matches the stored pages.
  auto Again = NewMap();
  Again->Load(TmMapStoreRights);
  EXPECT_EQ(Again->GetState(), msValid);
}

TEST_F(StemMap, FailedPageStoreLeavesNoStaleFile) {
  UseLinksFixture();
  auto Map = NewMap();
  Map->Load(TmMapStoreRights);
  Map->Link(9, 900);
  // The store now keeps its old row and page while the map already holds the link 9 to 900. A file
  // left behind would not match them, so Save has to remove it and pass the exception on.
  Store.FailReplace = true;
  EXPECT_THROW(Map->Save(TmMapStoreRights, true), TmException);
  EXPECT_FALSE(fs::exists(File));
  EXPECT_EQ(Store.Pages.size(), 1u);
  // The next load rebuilds from the links instead of trusting the old pages.
  auto Next = NewMap();
  Next->Load(TmMapStoreRights);
  EXPECT_EQ(Next->GetState(), msInvalid);
}

TEST_F(StemMap, UnwritableFolderSavesNothing) {
  // The parent folder is never created, so the file cannot be written. Save must not throw.
  auto Map = std::make_unique<TTmDynamicMap>(&Store, 64, Folder / "missing" / "memory.tmm");
  Map->Link(1, 2);
  Map->Save(TmMapStoreRights, true);
  // No header row may be left in the store for a file that was never written, and the state stays
  // msChanged because the link is still unsaved.
  EXPECT_FALSE(Store.HasHeader);
  EXPECT_EQ(Map->GetState(), msChanged);
}

}  // namespace
