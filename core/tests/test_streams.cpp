/*
 * Checks the bytes the memory and file streams write and read, how they answer a bad position or
 * path, and what is left on disk when a save is refused. The first two tests stay in memory; the
 * others use the StreamFiles fixture, whose folder FRoot supplies a.rc and the folder sub.
 * Refusals are provoked with a file size limit and a named pipe, and the reason text is compared
 * along with the exception type.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/streams.h"
#include "core/tests/test_file_bytes.h"
#include "core/tests/test_file_size_limit.h"
#include "core/tests/test_sample_folder.h"
#include "platform/tests/named_pipe.h"

using namespace ql;

TEST(Streams, LittleEndianWriters) {
  TMyMemoryStream S;
  // Even an empty string writes its two-byte zero terminator. The expected text needs an explicit
  // length, since it would otherwise end at its first zero byte.
  S.WriteWideString(u"");
  EXPECT_EQ(S.DataString(), AnsiString("\0\0", 2));
  S.Clear();
  S.WriteWord(0x1234);
  S.WriteSmallInt(-2);
  S.WriteDWord(0xA1B2C3D4);
  S.WriteWideString(u"A\u20ac");
  // -2 is 0xFFFE in 16 bits, so it appears as FE FF; U+20AC appears as AC 20. The sizes are 2 + 2
  // + 4 + 6 = 14 bytes. The literal is split before A, which would otherwise be read as one more
  // digit of the escape before it.
  EXPECT_EQ(S.DataString(), AnsiString("\x34\x12\xFE\xFF\xD4\xC3\xB2\xA1" "A\0\xAC\x20\0\0", 14));
}

TEST(Streams, MemoryStreamBounds) {
  TMemoryStream S("abcdef");
  S.SetPosition(4);
  EXPECT_EQ(S.Remaining(), 2);
  EXPECT_THROW(S.ReadBytes(3), EReadError);
  EXPECT_EQ(S.GetPosition(), 4) << "a refused read takes nothing";
  EXPECT_EQ(S.ReadBytes(2), "ef");
  char C;
  EXPECT_EQ(S.Read(&C, 1), 0);
  EXPECT_THROW(S.ReadByte(), EReadError);
  EXPECT_THROW(S.Seek(-7, TSeekOrigin::soEnd), EStreamError);
  // A position past the end is allowed and leaves 0 remaining, not -2. The write then puts zeros
  // at 6 and 7 and the x at 8, making 9 bytes.
  S.SetPosition(8);
  EXPECT_EQ(S.Remaining(), 0);
  S.WriteByte('x');
  EXPECT_EQ(S.DataString(), AnsiString("abcdef\0\0x", 9)) << "writing past the end fills the gap";
  EXPECT_THROW(S.SetPosition(int64_t(1) << 40), EStreamError);

  TMemoryStream Copy;
  // A count of 0 copies the whole source from its start, although the write left S at its end.
  EXPECT_EQ(Copy.CopyFrom(S, 0), 9);
  EXPECT_EQ(Copy.DataString(), S.DataString());
}

using StreamFiles = SampleFolder;

TEST_F(StreamFiles, FileStreamErrors) {
  EXPECT_THROW(TFileStream(FRoot / "missing", TFileMode::fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(FRoot / "sub", TFileMode::fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(FRoot / "no" / "such" / "x", TFileMode::fmCreate), EFCreateError);
  {
    TFileStream F(FRoot / "new.bin", TFileMode::fmCreate);
    F.WriteUInt32(7);
  }
  TFileStream F(FRoot / "new.bin", TFileMode::fmOpenRead);
  EXPECT_EQ(F.GetSize(), 4);
  EXPECT_EQ(F.ReadUInt32(), 7u);
}

// Bytes kept in memory (a stream's, a picture's) written as a whole file: a disk that refuses
// some of them (at once, or only the last ones that a buffer would keep until the end) fails the
// write with the system's reason, and the file that was there keeps its bytes; with room the
// bytes arrive whole.
TEST_F(StreamFiles, AWholeFileFromMemoryIsWrittenWholeOrNotAtAll) {
  TPNGObject Png;
  Png.LoadFromFile(std::string(QL_TEST_DATA) + "/pictures/tiny.png");
  const AnsiString Large(10000, 'L');
  // Limit is the largest file size in bytes while Save first runs. With 10000 bytes to write, 100
  // stops it early, while 9000 refuses just the last 1000.
  const struct {
    const char* Name;
    const AnsiString& Bytes;
    std::function<void(const std::filesystem::path&)> Save;
    rlim_t Limit;
  } Rows[] = {
      {"stream_refused_at_once", Large, [&](const std::filesystem::path& F) { TMemoryStream(Large).SaveToFile(F); }, 100},
      {"stream_refused_at_the_end", Large, [&](const std::filesystem::path& F) { TMemoryStream(Large).SaveToFile(F); },
       9000},
      {"picture_refused_at_the_end", Png.GetData(), [&](const std::filesystem::path& F) { Png.SaveToFile(F); },
       static_cast<rlim_t>(Png.GetData().size() / 2)},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::filesystem::path File = FRoot / (std::string(R.Name) + ".bin");
    { std::ofstream(File, std::ios::binary) << "the old bytes"; }
    // Counted once the old file exists, so a temporary file left beside it would show as one entry
    // more.
    const auto Before = std::distance(std::filesystem::directory_iterator(FRoot), {});
    WideString Message;
    {
      // The limit ends with this block, so the second Save below has room. Message stays empty
      // when nothing is thrown, which fails the search for the reason.
      qltest::TFileSizeLimit Limited(R.Limit);
      try {
        R.Save(File);
      } catch (const Exception& E) {
        Message = E.Message();
      }
    }
    EXPECT_NE(Message.find(Utf8ToWide(SystemErrorText(EFBIG))), WideString::npos) << WideToUtf8(Message);
    EXPECT_EQ(testfiles::ReadBytes(File), "the old bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FRoot), {}), Before) << "no file is left behind";
    R.Save(File);
    EXPECT_TRUE(testfiles::ReadBytes(File) == R.Bytes);
  }
}

// Only a regular file is opened for reading: a named pipe (which would wait for a writer), a
// device or a folder is refused at once with the reason.
TEST_F(StreamFiles, OnlyRegularFilesOpenForReading) {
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
    EXPECT_EQ(OpenRegularFile(Case.File, Reason), -1) << Case.Name;
    EXPECT_EQ(Reason, Case.Reason) << Case.Name;
  }
  TMemoryStream Memory;
  EXPECT_THROW(Memory.LoadFromFile(Pipe.Path()), EFOpenError);
  EXPECT_FALSE(IsExecutableFile(Pipe.Path().string()));
  EXPECT_FALSE(CopyFileOverwrite(Pipe.Path().string(), (FRoot / "copy.txt").string()));
  EXPECT_FALSE(std::filesystem::exists(FRoot / "copy.txt"));
  WideString Reason;
  const int Fd = OpenRegularFile(FRoot / "a.rc", Reason);
  ASSERT_GE(Fd, 0);
  // O_NONBLOCK lets an open for reading return at once from a pipe without a writer; it must not
  // stay set on the descriptor handed to the caller, who has to close it.
  EXPECT_EQ(::fcntl(Fd, F_GETFL) & O_NONBLOCK, 0) << "a regular file reads blocking again";
  ::close(Fd);
}
