/*
 * Checks the exact results of small core helpers: comparisons, rectangles, binary stream output,
 * memory and file streams, directory listings and file name splitting. Most tests send a table of
 * rows through one helper and print the row's name or path on a mismatch. The file tests share a
 * fixture that builds a fresh folder before each test and deletes it afterwards. It also restores
 * the process-wide current directory, which creating directories for a file name changes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/comparisons.h"
#include "core/core_strings.h"
#include "core/directories.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/geometry.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "platform/tests/named_pipe.h"

using namespace ql;

// Results are compared for equality, so the helpers must return exactly -1, 0 or 1 and not just a
// number with the right sign.
TEST(SmallUtils, ThreeWayComparisons) {
  struct Row { const char* Name; int Result; int Expected; };
  // Booleans compare only their low seven bits: 129 & 127 = 1, equal to 1. The color 0xFF000005 is
  // negative as a signed number and sorts below 0xFF, while the word 0x8000 is unsigned, 32768,
  // and sorts above 1. Narrow strings go by unsigned bytes, so "B" (66) precedes "a" (97) and byte
  // 0x80 follows it; wide strings use locale order, where "a" precedes "B". The sorted form takes
  // 1 as ascending and 2 as descending, and the other values tried give 0.
  const Row Rows[] = {
      {"integers_less", CompareIntegers(-5, 3), -1},
      {"integers_equal", CompareIntegers(7, 7), 0},
      {"booleans_low_seven_bits", CompareBooleans(1, 129), 0},
      {"booleans_false_true", CompareBooleans(0, 1), -1},
      {"colors_signed", CompareColors(static_cast<int32_t>(0xFF000005), 0x000000FF), -1},
      {"words_unsigned", CompareWords(0x8000, 0x0001), 1},
      {"currencies", CompareCurrencies(-10000, 5), -1},
      {"floats", CompareFloats(2.5L, 2.25L), 1},
      {"points_x_first", ComparePoints({3, 1}, {3, 2}), -1},
      {"points_x_decides", ComparePoints({4, 0}, {3, 9}), 1},
      {"sizes_width_first", CompareSizes({2, 9}, {3, 0}), -1},
      {"sizes_then_height", CompareSizes({3, 1}, {3, 1}), 0},
      {"strings_case_sensitive", CompareStrings("B", "a"), -1},
      {"strings_bytes_unsigned", CompareStrings("\x80", "a"), 1},
      {"strings_prefix", CompareStrings("ab", "abc"), -1},
      {"wide_equal", CompareWideStrings(u"abc", u"abc"), 0},
      {"wide_locale_order", CompareWideStrings(u"a", u"B"), -1},
      // Texts the collation ties (an ignored control character) are still different texts.
      {"wide_ignored_control_character", CompareWideStrings(u"a\bb", u"ab"), -1},
      {"wide_escape_sequence", CompareWideStrings(u"[0m", u"\x1b[0m"), 1},
      {"sorted_direction_0", CompareWideStringsSorted(u"a", u"b", 0), 0},
      {"sorted_direction_1", CompareWideStringsSorted(u"a", u"b", 1), -1},
      {"sorted_direction_2", CompareWideStringsSorted(u"a", u"b", 2), 1},
      {"sorted_direction_other", CompareWideStringsSorted(u"a", u"b", 7), 0},
  };
  for (const auto& R : Rows) EXPECT_EQ(R.Result, R.Expected) << R.Name;
}

TEST(SmallUtils, RectanglesNumbersAndSplitting) {
  TRect R;
  // Each axis is put in order on its own: here only 10 and 2 are exchanged, in the next rectangle
  // only 9 and 3.
  MakeRect(10, 1, 2, 5, R);
  EXPECT_EQ(NormalizeRect(R), (TRect{2, 1, 10, 5}));
  MakeRect(1, 9, 2, 3, R);
  EXPECT_EQ(NormalizeRect(R), (TRect{1, 3, 2, 9}));

  EXPECT_EQ(MinOf({4, -2, 7, -2}), -2);
  EXPECT_EQ(MaxOf({4, -2, 7, 7}), 7);
  EXPECT_EQ(MinOf({5}), 5);
  // An empty list has no smallest or largest value, so the helpers raise an assertion instead of
  // inventing one.
  EXPECT_THROW(MinOf(std::span<const int32_t>()), EAssertionFailed);
  EXPECT_THROW(MaxOf(std::span<const int32_t>()), EAssertionFailed);

  struct Row { const char* Name; const char* Text; int Count; const char* Head; const char* Rest; };
  const Row Rows[] = {
      {"middle", "abcdef", 2, "ab", "cdef"},
      {"all", "abc", 3, "abc", ""},
      {"past_end", "abc", 10, "abc", ""},
      {"zero", "abc", 0, "", "abc"},
      {"negative", "abc", -1, "", "abc"},
  };
  for (const auto& Rw : Rows) {
    // Head starts with old text to prove that it is overwritten even when nothing is split off, as
    // with the counts 0 and -1.
    AnsiString S = Rw.Text, Head = "old";
    SplitHead(S, Rw.Count, Head);
    EXPECT_EQ(Head, Rw.Head) << Rw.Name;
    EXPECT_EQ(S, Rw.Rest) << Rw.Name;
  }
  WideString W = u"\u20acuro";
  WideString WHead;
  SplitHead(W, 1, WHead);
  EXPECT_EQ(WHead, u"\u20ac");
  EXPECT_EQ(W, u"uro");
}

TEST(SmallUtils, LittleEndianWriters) {
  TMyMemoryStream S;
  S.WriteWideString(u"");
  // An empty text is written as its two-byte terminator alone, with no length in front. The
  // explicit length 2 is needed because a plain literal would end at the first zero byte.
  EXPECT_EQ(S.DataString(), AnsiString("\0\0", 2));
  S.Clear();
  S.WriteWord(0x1234);
  S.WriteSmallInt(-2);
  S.WriteDWord(0xA1B2C3D4);
  S.WriteWideString(u"A\u20ac");
  // The 14 bytes are 2 for the word, 2 for -2 (0xFFFE), 4 for the double word, 4 for two
  // characters and 2 for the terminator. The literal is split before "A" because the compiler
  // would otherwise read that letter as a further digit of \xA1.
  EXPECT_EQ(S.DataString(), AnsiString("\x34\x12\xFE\xFF\xD4\xC3\xB2\xA1" "A\0\xAC\x20\0\0", 14));
}

TEST(SmallUtils, MemoryStreamBounds) {
  TMemoryStream S("abcdef");
  S.SetPosition(4);
  EXPECT_EQ(S.Remaining(), 2);
  EXPECT_THROW(S.ReadBytes(3), EReadError);
  EXPECT_EQ(S.GetPosition(), 4) << "a refused read takes nothing";
  EXPECT_EQ(S.ReadBytes(2), "ef");
  char C;
  // At the end Read reports 0 bytes, whereas ReadByte and ReadBytes throw. Callers of Read have to
  // check the count themselves.
  EXPECT_EQ(S.Read(&C, 1), 0);
  EXPECT_THROW(S.ReadByte(), EReadError);
  // Seven back from the end of six bytes is position -1; a position before the start is refused.
  EXPECT_THROW(S.Seek(-7, TSeekOrigin::soEnd), EStreamError);
  // Standing past the end is allowed and leaves the size alone. Remaining gives 0 there, not -2,
  // and only the following write makes the stream longer.
  S.SetPosition(8);
  EXPECT_EQ(S.Remaining(), 0);
  S.WriteByte('x');
  EXPECT_EQ(S.DataString(), AnsiString("abcdef\0\0x", 9)) << "writing past the end fills the gap";
  EXPECT_THROW(S.SetPosition(int64_t(1) << 40), EStreamError);

  TMemoryStream Copy;
  // A count of 0 means the whole source from its beginning: S stands at its end after the write,
  // and still all 9 bytes arrive.
  EXPECT_EQ(Copy.CopyFrom(S, 0), 9);
  EXPECT_EQ(Copy.DataString(), S.DataString());
}

class SmallUtilsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be saved before a test can change it. The process id in the folder name keeps test
    // programs running side by side apart, and the removal clears what an aborted run with the
    // same id left behind.
    FSaved = std::filesystem::current_path();
    FRoot = std::filesystem::temp_directory_path() / ("ql_small_utils_" + std::to_string(::getpid()));
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot / "sub");
    std::filesystem::create_directories(FRoot / "other.dir");
    // The temporary stream closes at the end of the statement, so the five bytes are on disk
    // before a test asks for the file's size.
    std::ofstream(FRoot / "a.rc") << "12345";
    std::ofstream(FRoot / "b.txt") << "x";
    std::ofstream(FRoot / "README") << "";
  }
  void TearDown() override {
    // Leaves the folder before deleting it. Otherwise the process could be left in a directory
    // that no longer exists, and the next SetUp would fail to read its current path.
    std::filesystem::current_path(FSaved);
    std::filesystem::remove_all(FRoot);
  }
  std::filesystem::path FSaved, FRoot;
};

TEST_F(SmallUtilsFiles, FileStreamErrors) {
  EXPECT_THROW(TFileStream(FRoot / "missing", TFileMode::fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(FRoot / "sub", TFileMode::fmOpenRead), EFOpenError);
  // A missing parent folder is not created on the way; the failure has the type for creating, not
  // the one for opening.
  EXPECT_THROW(TFileStream(FRoot / "no" / "such" / "x", TFileMode::fmCreate), EFCreateError);
  {
    // The inner scope closes the file, so the four bytes are written out before it is opened again
    // for reading.
    TFileStream F(FRoot / "new.bin", TFileMode::fmCreate);
    F.WriteUInt32(7);
  }
  TFileStream F(FRoot / "new.bin", TFileMode::fmOpenRead);
  EXPECT_EQ(F.GetSize(), 4);
  EXPECT_EQ(F.ReadUInt32(), 7u);
}

// Only a regular file is opened for reading: a named pipe (which would wait for a writer), a
// device or a folder is refused at once with the reason.
TEST_F(SmallUtilsFiles, OnlyRegularFilesOpenForReading) {
  const test::TNamedPipe Pipe;
  ASSERT_FALSE(Pipe.Path().empty()) << "mkfifo failed";
  struct TCase {
    const char* Name;
    std::filesystem::path File;
    const char16_t* Reason;
  };
  const TCase Cases[] = {
      {"named_pipe", Pipe.Path(), res::SNotRegularFile},
      {"character_device", "/dev/null", res::SNotRegularFile},
      {"folder", FRoot / "sub", u"Is a directory"},
      {"missing", FRoot / "missing", u"No such file or directory"},
  };
  for (const TCase& Case : Cases) {
    // Both modes have to refuse with the same message, so the check may not depend on read-only
    // access.
    for (const TFileMode Mode : {TFileMode::fmOpenRead, TFileMode::fmOpenReadWrite}) {
      SCOPED_TRACE(std::string(Case.Name) + (Mode == TFileMode::fmOpenRead ? " read" : " read-write"));
      try {
        TFileStream Stream(Case.File, Mode);
        ADD_FAILURE() << "opened";
      } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(), Format(res::SFOpenErrorEx, {Utf8ToWide(Case.File.string()), WideString(Case.Reason)}));
      }
    }
    WideString Reason;
    // The function reports failure by -1 plus a reason and does not throw; the stream puts the
    // same reason into its exception text.
    EXPECT_EQ(OpenRegularFile(Case.File, Reason), -1) << Case.Name;
    EXPECT_EQ(Reason, Case.Reason) << Case.Name;
  }
  TMemoryStream Memory;
  EXPECT_THROW(Memory.LoadFromFile(Pipe.Path()), EFOpenError);
  EXPECT_FALSE(IsExecutableFile(Pipe.Path().string()));
  // A refused source must not leave an empty destination behind, which the next line checks.
  EXPECT_FALSE(CopyFileOverwrite(Pipe.Path().string(), (FRoot / "copy.txt").string()));
  EXPECT_FALSE(std::filesystem::exists(FRoot / "copy.txt"));
  WideString Reason;
  // The caller owns the returned descriptor and has to close it.
  const int Fd = OpenRegularFile(FRoot / "a.rc", Reason);
  ASSERT_GE(Fd, 0);
  // Opening a pipe for reading with O_NONBLOCK returns at once instead of waiting for a writer,
  // but the flag must not remain on the descriptor handed out.
  EXPECT_EQ(::fcntl(Fd, F_GETFL) & O_NONBLOCK, 0) << "a regular file reads blocking again";
  ::close(Fd);
}

TEST_F(SmallUtilsFiles, DirectoryListingByKind) {
  struct Row { const char* Name; const char* Mask; uint8_t Kind; std::vector<AnsiString> Expected; };
  // Kind 0 lists files, 1 directories without the dot entries, 2 everything including them. "*.*"
  // also finds README, which has no dot, and masks ignore case. The expected order goes by
  // character code, so "README" comes before "a.rc".
  const Row Rows[] = {
      {"files", "*.*", 0, {"README", "a.rc", "b.txt"}},
      {"files_by_mask", "*.RC", 0, {"a.rc"}},
      {"directories", "*.*", 1, {"other.dir", "sub"}},
      {"everything", "*.*", 2, {".", "..", "README", "a.rc", "b.txt", "other.dir", "sub"}},
  };
  for (const auto& R : Rows) {
    auto Dir = QlCreate<TMyDir>();
    Dir->Directory = FRoot.string();
    Dir->Mask = R.Mask;
    Dir->Kind = R.Kind;
    Dir->Read();
    std::vector<AnsiString> Names;
    for (int I = 0; I < Dir->GetCount(); ++I) Names.push_back(Dir->GetItem(I)->Name);
    EXPECT_EQ(Names, R.Expected) << R.Name;
  }
  auto Dir = QlCreate<TMyDir>();
  Dir->Directory = FRoot.string();
  Dir->Mask = "a.rc";
  Dir->Read();
  // Read does not empty the list first, so a caller that wants a fresh listing has to call Clear
  // before it.
  Dir->Read();
  ASSERT_EQ(Dir->GetCount(), 2) << "reading again appends";
  EXPECT_EQ(Dir->GetItem(0)->Size, 5);
  EXPECT_GT(Dir->GetItem(0)->Time, 40000.0);
  Dir->Directory = (FRoot / "missing").string();
  EXPECT_THROW(Dir->Read(), EInOutError);
  EXPECT_EQ(Dir->GetCount(), 2) << "nothing listed is removed";
  Dir->Clear();
  EXPECT_EQ(Dir->GetCount(), 0);
}

TEST_F(SmallUtilsFiles, FileNameSplittingAndCreation) {
  struct Row { const char* Path; const char* Root; std::vector<AnsiString> Dirs; const char* Name; };
  // Root is the part up to and including the first separator, even in a relative path: "Res\" or
  // "a\". A bare name has an empty root. Doubled separators give no empty directory entry, so
  // "a\\b\c" has just "b" between root and name.
  const Row Rows[] = {
      {"C:\\Work\\Res\\app.rc", "C:\\", {"Work", "Res"}, "app.rc"},
      {"Res\\app.rc", "Res\\", {}, "app.rc"},
      {"app.rc", "", {}, "app.rc"},
      {"/tmp/x/y.rc", "/", {"tmp", "x"}, "y.rc"},
      {"a\\\\b\\c", "a\\", {"b"}, "c"},
  };
  for (const auto& R : Rows) {
    auto F = QlCreate<TMyFileName>();
    F->SetFileName(R.Path);
    EXPECT_EQ(F->Root, R.Root) << R.Path;
    EXPECT_EQ(F->Directories, R.Dirs) << R.Path;
    EXPECT_EQ(F->Name, R.Name) << R.Path;
    auto Copy = F->Clone();
    EXPECT_EQ(static_cast<TMyFileName&>(*Copy).Directories, R.Dirs) << R.Path;
  }

  auto F = QlCreate<TMyFileName>();
  // Only "sub" exists beforehand. The call creates "new" and "deeper" and leaves the process
  // inside the last one; the file itself plays no part in it.
  F->SetFileName(FRoot.string() + "/sub/new/deeper/file.rc");
  F->CreateDirectories();
  EXPECT_EQ(std::filesystem::current_path(), FRoot / "sub" / "new" / "deeper");
  F->SetFileName("file.rc");
  EXPECT_THROW(F->CreateDirectories(), EInOutError) << "no root to enter";
  // A regular file stands where the path needs a directory, so the call has to throw instead of
  // replacing it.
  std::ofstream(FRoot / "blocker") << "";
  F->SetFileName(FRoot.string() + "/blocker/x/file.rc");
  EXPECT_THROW(F->CreateDirectories(), EInOutError);
}
