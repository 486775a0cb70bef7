/*
 * Checks path arithmetic, disk operations, replacement files, module resources, number and stream
 * helpers and desktop shell commands against fixed expectations. Tests that touch the disk work in
 * a folder of their own, made before and deleted after each of them, and often pass it to the
 * library as text with backslashes or changed case to exercise the path translation. Several tests
 * also alter state outside that folder, such as environment variables, registered resources or
 * shared memory, and put it back before they end. The replacement-file tests depend on the order
 * of locking, cleaning, checking and closing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/geometry.h"
#include "core/streams.h"
#include "core/tests/test_file_bytes.h"
#include "core/time_stamp.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line runs. Existing content is replaced, and the parent folder has to exist.
void PutFile(const fs::path& P, const std::string& Bytes) { std::ofstream(P, std::ios::binary) << Bytes; }

// Gives each test an empty folder and removes it afterwards, even when the test has taken write
// permission away from parts of it.
class FileUtilsDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, the test name keeps the tests
    // of one program apart.
    Dir = fs::temp_directory_path() / ("ql_fileutils_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder under the same process id.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code Ec;
    // Rights are given back before the iterator steps on, because stepping on is what opens a
    // subfolder. The error-code forms are used so that clean-up does not throw.
    for (auto It = fs::recursive_directory_iterator(Dir, Ec); !Ec && It != fs::recursive_directory_iterator(); It.increment(Ec))
      fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Ec);
    fs::remove_all(Dir, Ec);
  }
  std::string D() const { return Dir.string(); }
  fs::path Dir;
};

}  // namespace

TEST(FilePaths, Arithmetic) {
  EXPECT_EQ(ExtractFileBaseName("C:\\a\\b.c.txt"), "b.c");
  EXPECT_EQ(ExtractFileBaseName("/a.b/c"), "c");
  EXPECT_EQ(RemoveFileExt("x."), "x");
  // A dot in a folder name does not start an extension, so the text comes back unchanged.
  EXPECT_EQ(RemoveFileExt("C:\\a.b\\c"), "C:\\a.b\\c");
  EXPECT_EQ(AddExtensionDot("txt"), ".txt");
  EXPECT_EQ(AddExtensionDot(".txt"), ".txt");
  EXPECT_EQ(AddTrailingBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(AddTrailingBackslash("/tmp/a"), "/tmp/a/");
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("a/b"), "a/b/");
  // With both separators present the last one decides: "a/b\c" ends in a backslash, so a backslash
  // is added.
  EXPECT_EQ(AddTrailingBackslash("a/b\\c"), "a/b\\c\\");
  // A name joined to a folder takes the folder's separator, and one only.
  struct Join { const char* Folder; const char* Name; const char* Expected; };
  // "C:" holds no separator to copy and gets a backslash, whereas an empty folder adds nothing, so
  // the name stays relative.
  for (const Join& J : {Join{"/data/projects", "app.ini", "/data/projects/app.ini"},
                        Join{"/data/projects/", "app.ini", "/data/projects/app.ini"},
                        Join{"C:\\Projects", "app.ini", "C:\\Projects\\app.ini"},
                        Join{"C:\\Projects\\", "app.ini", "C:\\Projects\\app.ini"},
                        Join{"rel/sub", "a.txt", "rel/sub/a.txt"},
                        Join{"rel/sub\\x", "a.txt", "rel/sub\\x\\a.txt"},
                        Join{"C:", "a.txt", "C:\\a.txt"},
                        Join{"", "a.txt", "a.txt"},
                        Join{"/data", "", "/data/"},
                        Join{"/a-folder-name-well-past-the-short-string-room", "a-name-as-long-as-that-too.txt",
                             "/a-folder-name-well-past-the-short-string-room/a-name-as-long-as-that-too.txt"}})
    EXPECT_EQ(JoinToFolder(J.Folder, J.Name), J.Expected) << J.Folder << " + " << J.Name;
  EXPECT_EQ(RemoveTrailingBackslash("C:\\a\\"), "C:\\a");
  struct Rel { const char* Path; bool Relative; };
  // An empty path and a drive without a backslash, as in "C:x", both count as not relative.
  for (const Rel& R : {Rel{"\\x", false}, Rel{"C:x", false}, Rel{"a\\b", true}, Rel{"", false}, Rel{"/x", false}})
    EXPECT_EQ(IsRelativePath(R.Path), R.Relative) << R.Path;

  struct Row { const char* File; const char* Base; const char* Expected; };
  // Folders are matched without regard to case. For C:\a\x\b.txt seen from C:\A\y\z the common
  // part is C:\a; leaving z and y takes two "..", then x\b.txt follows. A different drive leaves
  // the path whole, and a base equal to the file gives an empty result.
  const Row Rows[] = {
      {"C:\\a\\b.txt", "C:\\a", "b.txt"},
      {"C:\\a\\b.txt", "C:\\A\\B.TXT", ""},
      {"C:\\a\\b.txt", "", "C:\\a\\b.txt"},
      {"C:\\a\\x\\b.txt", "C:\\A\\y\\z", "..\\..\\x\\b.txt"},
      {"D:\\b.txt", "C:\\a", "D:\\b.txt"},
      {"/srv/p/x/f.qpr", "/srv/p/y", "../x/f.qpr"},
  };
  for (const Row& R : Rows) EXPECT_EQ(MakeRelativePath(R.File, R.Base), R.Expected) << R.File << " / " << R.Base;
}

TEST_F(FileUtilsDisk, ExpandPath) {
  fs::create_directories(Dir / "sub");
  // The last argument decides what an empty path means: the base folder when true, an empty result
  // when false.
  EXPECT_EQ(ExpandPath("", "C:\\a", true), "C:\\a");
  EXPECT_EQ(ExpandPath("", "C:\\a", false), "");
  EXPECT_EQ(ExpandPath("b.txt", "C:\\a", false), "C:\\a\\b.txt");
  EXPECT_EQ(ExpandPath("C:\\x\\b.txt", D(), false), "C:\\x\\b.txt");
  // For a base that exists on this system the dots are resolved and the result uses forward
  // slashes, while the drive paths above keep their backslashes.
  EXPECT_EQ(ExpandPath("sub/../sub/./f.txt", D(), false), D() + "/sub/f.txt");
  EXPECT_EQ(ExpandPath("..\\f.txt", D() + "\\sub", false), D() + "/f.txt");
  const std::string Cwd = fs::current_path().string();
  // A base folder that does not exist is dropped and the current folder takes its place.
  EXPECT_EQ(ExpandPath("x/f.txt", D() + "/missing", false), Cwd + "/x/f.txt");
  EXPECT_EQ(fs::current_path().string(), Cwd);  // never changed on the way
}

// Stored Windows paths reach the files whatever the case of their letters.
TEST_F(FileUtilsDisk, ToSystemPath) {
  fs::create_directories(Dir / "Project" / "Res");
  PutFile(Dir / "Project" / "Res" / "Main.RC", "x");
  // A backslash is an ordinary character in a Linux file name, so this is one file and not a
  // folder with a file in it.
  PutFile(Dir / "back\\slash", "y");
  const std::string Stored = "C:" + D() + "\\project\\RES\\main.rc";
  EXPECT_EQ(ToSystemPath(Stored), Dir / "Project" / "Res" / "Main.RC");
  // Only the part that exists takes its spelling from the disk; "new" and "file.txt" are missing
  // and stay as they were given.
  EXPECT_EQ(ToSystemPath(D() + "\\PROJECT\\new\\file.txt"), Dir / "Project" / "new" / "file.txt");
  EXPECT_EQ(ToSystemPath(D() + "/back\\slash"), fs::path(D() + "/back\\slash"));  // an existing name as it is
  EXPECT_EQ(ToSystemPath(""), fs::path());
  // Two names that differ only in case: the exact one wins, otherwise always the same one.
  PutFile(Dir / "project" , "file, not folder");
  EXPECT_EQ(ToSystemPath(D() + "/Project/Res/Main.RC"), Dir / "Project" / "Res" / "Main.RC");
  // Neither spelling is on the disk, so both have to settle on the same one of the two candidates.
  EXPECT_EQ(ToSystemPath(D() + "/PROJECT"), ToSystemPath(D() + "/pROJECT"));
}

TEST_F(FileUtilsDisk, FoldersCreateListDelete) {
  CreateFolderPath(D() + "\\a\\b\\c");
  EXPECT_TRUE(fs::is_directory(Dir / "a" / "b" / "c"));
  CreateFolderPath(D() + "\\A\\B\\d");  // the existing folders, found without regard to case
  EXPECT_TRUE(fs::is_directory(Dir / "a" / "b" / "d"));
  PutFile(Dir / "file", "x");
  // A plain file stands where a folder is needed, which has to be reported and not skipped.
  EXPECT_THROW(CreateFolderPath(D() + "/file/sub"), EInOutError);
  // A UNC path: neither server nor share is created.
  EXPECT_THROW(CreateFolderPath("\\\\ql-no-server\\share\\x"), EInOutError);
  EXPECT_FALSE(fs::exists("/ql-no-server"));

  std::vector<std::string> Subs;
  ListSubfolders(D() + "/a/b", Subs);
  // Compared as sets because the order in which a folder lists its entries is not fixed.
  EXPECT_EQ(std::set<std::string>(Subs.begin(), Subs.end()), (std::set<std::string>{"c", "d"}));

  // Read-only folders go too; a link to a folder outside is removed, not followed.
  fs::create_directories(Dir / "outside");
  PutFile(Dir / "outside" / "keep.txt", "k");
  PutFile(Dir / "a" / "b" / "c" / "f.txt", "f");
  fs::create_directory_symlink(Dir / "outside", Dir / "a" / "link");
  // Entries cannot be removed from a folder without write permission by an ordinary user, so the
  // deletion has to restore the rights as it goes down.
  fs::permissions(Dir / "a" / "b" / "c", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(Dir / "a" / "b", fs::perms::owner_read | fs::perms::owner_exec);
  DeleteFolderTree(D() + "\\a");
  EXPECT_FALSE(fs::exists(Dir / "a"));
  EXPECT_EQ(testfiles::ReadBytes(Dir / "outside" / "keep.txt"), "k");
  DeleteFolderTree(D() + "/nothing-here");  // failures are ignored
}

TEST_F(FileUtilsDisk, CopyAndTemporaryFiles) {
  PutFile(Dir / "src", "new content");
  PutFile(Dir / "dst", "old");
  EXPECT_TRUE(CopyFileOverwrite(D() + "/src", D() + "/dst"));
  EXPECT_EQ(testfiles::ReadBytes(Dir / "dst"), "new content");
  // A failed copy must leave the target's earlier content untouched, which the next line checks.
  EXPECT_FALSE(CopyFileOverwrite(D() + "/missing", D() + "/dst"));
  EXPECT_EQ(testfiles::ReadBytes(Dir / "dst"), "new content");
  PutFile(Dir / "ro", "ro");
  fs::permissions(Dir / "ro", fs::perms::owner_read);
  EXPECT_TRUE(IsReadOnlyFile(D() + "/ro"));
  EXPECT_FALSE(IsReadOnlyFile(D() + "/dst"));
  EXPECT_FALSE(IsReadOnlyFile(D() + "/missing"));
  // A read-only target is refused even though the folder around it is writable.
  EXPECT_FALSE(CopyFileOverwrite(D() + "/src", D() + "/ro"));
  EXPECT_EQ(testfiles::ReadBytes(Dir / "ro"), "ro");
  // Only the two files written and the read-only one: no temporary file was left.
  size_t Entries = 0;
  // The bool adds 1 for each regular file: src, dst and ro make 3.
  for (auto& E : fs::directory_iterator(Dir)) Entries += E.is_regular_file();
  EXPECT_EQ(Entries, 3u);

  const fs::path T1 = CreateTempFileIn(Dir, "txt"), T2 = CreateTempFileIn(Dir, "txt");
  EXPECT_NE(T1, T2);
  EXPECT_EQ(fs::file_size(T1), 0u);
  // The second argument is the start of the name, not its extension: rfind from position 0 yields
  // 0 just when the name begins with "txt".
  EXPECT_EQ(T1.filename().string().rfind("txt", 0), 0u);
  // Temporary files may hold private content, so group and others get no rights at all.
  EXPECT_EQ((fs::status(T1).permissions() & (fs::perms::group_all | fs::perms::others_all)), fs::perms::none);
  // This form takes no folder from the caller, so the test deletes the file itself and does not
  // count on TearDown.
  const std::string T3 = CreateTempFileName("q");
  EXPECT_TRUE(fs::exists(T3));
  fs::remove(T3);
  EXPECT_THROW(CreateTempFileIn(Dir / "missing", "x"), EFCreateError);

  WriteFileReplacing(Dir / "w" , "bytes");
  EXPECT_EQ(testfiles::ReadBytes(Dir / "w"), "bytes");
}

// A copy holds every byte of its source, wherever it lies: a file of several buffers on the same
// file system (copied inside the kernel), one on another file system, and a file whose size says
// nothing of what it holds (the kernel's own files).
TEST_F(FileUtilsDisk, CopiesHoldEveryByteWhereverTheSourceLies) {
  std::string Bytes(300000, '\0');
  // The pattern repeats after 251 bytes, a prime that does not fit evenly into power-of-two
  // buffers, so a block that is lost, repeated or misplaced changes the content.
  for (size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>(I * 7919 % 251);
  const fs::path Shm = fs::path("/dev/shm") / ("ql_copy_" + std::to_string(::getpid()));
  const struct {
    const char* Case;
    fs::path Source;
  } Sources[] = {{"same_file_system", Dir / "src"}, {"memory_file_system", Shm}};
  for (const auto& S : Sources) {
    SCOPED_TRACE(S.Case);
    // Systems without a shared-memory folder skip this row.
    if (!fs::is_directory(S.Source.parent_path())) continue;
    PutFile(S.Source, Bytes);
    PutFile(Dir / "dst", "old");
    EXPECT_TRUE(CopyFileOverwrite(S.Source.string(), D() + "/dst"));
    // A plain comparison keeps a failure from printing 300000 bytes.
    EXPECT_TRUE(testfiles::ReadBytes(Dir / "dst") == Bytes);
  }
  std::error_code Ec;
  // This file lies outside the test folder, where TearDown does not reach.
  fs::remove(Shm, Ec);
  // Makes sure of the premise: the size reads 0 although there is content, so a copy that stops at
  // the reported size would come out empty.
  ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
  EXPECT_TRUE(CopyFileOverwrite("/proc/self/status", D() + "/status"));
  EXPECT_EQ(testfiles::ReadBytes(Dir / "status").rfind("Name:", 0), 0u);
}

TEST_F(FileUtilsDisk, FileTimesAndKinds) {
  PutFile(Dir / "f", "MZ\x90");
  PutFile(Dir / "g", "M");
  // 2021-03-04 05:06:08 local time.
  std::tm Tm{};
  // Years count from 1900 and months from 0, so 121 and 2 mean March 2021. The -1 for daylight
  // saving leaves it to mktime to find out whether it applies.
  Tm.tm_year = 121;
  Tm.tm_mon = 2;
  Tm.tm_mday = 4;
  Tm.tm_hour = 5;
  Tm.tm_min = 6;
  Tm.tm_sec = 8;
  Tm.tm_isdst = -1;
  const timespec Times[2] = {{std::mktime(&Tm), 0}, {std::mktime(&Tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Dir / "f").c_str(), Times, 0), 0);
  const uint32_t Dos = GetFileDosTime(D() + "/f", true);
  // The fields are packed from the top as years since 1980 (2021 - 1980 = 41), month, day, hour,
  // minute and half the seconds. An even second is used because the format stores 8 as 4 and would
  // lose an odd one.
  EXPECT_EQ(Dos, (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u);
  EXPECT_DOUBLE_EQ(GetFileDateTime(D() + "/f", true), EncodeDateTime(2021, 3, 4, 5, 6, 8, 0));
  EXPECT_EQ(GetFileDosTime(D() + "/missing", true), 0u);
  // A folder has no file time here and gives 0, just as a missing file does.
  EXPECT_EQ(GetFileDosTime(D(), true), 0u);
  EXPECT_EQ(GetFileDateTime(D() + "/missing", false), 0.0);
  // Content decides, not permission bits: PutFile sets no execute permission, and the first two
  // bytes MZ are enough, while a lone M is not.
  EXPECT_TRUE(IsExecutableFile(D() + "/f"));
  EXPECT_FALSE(IsExecutableFile(D() + "/g"));
  EXPECT_FALSE(IsExecutableFile(D() + "/missing"));
}

// A resource-only DLL built by the mingw-w64 binutils (see data/fileutils).
// A file that replaces its target once complete is named after the target and the writing
// process; one that no writer holds a lock on is a gone writer's and is removed by the next, no
// other file is (a process id tells nothing of a writer in another PID namespace).
TEST_F(FileUtilsDisk, ReplacementFilesNameTheirTargetAndProcess) {
  const fs::path Target = Dir / "p.qpr.q7p";
  const std::string Own = std::to_string(::getpid());
  struct Row { const char* Name; std::string File; bool Held; bool Kept; };
  // A name counts as this target's when it is a dot, the target's name, a dot, a decimal number,
  // an optional dash with a second number, and ".tmp". Names that miss this form stay even without
  // a lock. Among those that match, the lock alone decides: the file with id 1 goes although such
  // a process runs.
  const Row Rows[] = {
      {"gone_writer", ".p.qpr.q7p.2147483646.tmp", false, false},
      {"gone_writer_second_file", ".p.qpr.q7p.2147483646-2.tmp", false, false},
      {"gone_writer_whose_id_runs", ".p.qpr.q7p.1.tmp", false, false},
      {"running_writer", ".p.qpr.q7p.2147483645.tmp", true, true},
      {"this_process", ".p.qpr.q7p." + Own + "-7.tmp", true, true},
      {"other_target", ".other.q7p.2147483646.tmp", false, true},
      {"not_a_process_id", ".p.qpr.q7p.abc.tmp", false, true},
      {"no_id", ".p.qpr.q7p..tmp", false, true},
      {"bad_suffix_number", ".p.qpr.q7p.2147483646-.tmp", false, true},
      {"the_target_itself", "p.qpr.q7p", false, true},
  };
  // The descriptors stay open through the cleanup, since closing them would give up the locks and
  // make the files look abandoned.
  std::vector<int> Holds;
  for (const Row& R : Rows) {
    PutFile(Dir / R.File, "x");
    if (!R.Held) continue;
    Holds.push_back(::open((Dir / R.File).c_str(), O_RDWR | O_CLOEXEC));
    // The cleanup below runs in this same process and still has to respect the lock, so the lock
    // must belong to the open file and not to the process.
    ASSERT_TRUE(LockWhole(Holds.back(), true, false));
  }
  // Those removed are told, for the caller to say so.
  std::vector<fs::path> Removed = RemoveStaleReplacementFiles(Target);
  // Folder order is not fixed. Sorted, "-2.tmp" comes before ".tmp" after the same id, because a
  // dash sorts before a dot.
  std::sort(Removed.begin(), Removed.end());
  EXPECT_EQ(Removed, (std::vector<fs::path>{Dir / ".p.qpr.q7p.1.tmp", Dir / ".p.qpr.q7p.2147483646-2.tmp",
                                            Dir / ".p.qpr.q7p.2147483646.tmp"}));
  TReplacementFile First;
  ASSERT_EQ(First.Create(Target), 0);
  EXPECT_EQ(First.Name(), Dir / (".p.qpr.q7p." + Own + ".tmp"));
  // Its writer holds it: nobody takes it for a gone writer's.
  EXPECT_EQ(WriterState(First.Name()), TWriterState::Alive);
  // Checked after both the explicit cleanup and Create, so neither of them may have touched a file
  // that is to be kept.
  for (const Row& R : Rows) EXPECT_EQ(fs::exists(Dir / R.File), R.Kept) << R.Name;
  // The name is taken: the next one of this process gets a number.
  TReplacementFile Second;
  ASSERT_EQ(Second.Create(Target), 0);
  EXPECT_EQ(Second.Name(), Dir / (".p.qpr.q7p." + Own + "-1.tmp"));
  // Taken before Release, so that the later checks do not depend on what the object still reports.
  const fs::path SecondName = Second.Name();
  // Release gives up the hold without the file having become the target, which leaves it looking
  // like one of a gone writer. The write below then has to clear it away.
  Second.Release();
  EXPECT_EQ(WriterState(SecondName), TWriterState::Gone);
  First.Remove();
  // Closed only after the Kept checks, because from here on a cleanup may take these files as
  // well.
  for (int Fd : Holds) ::close(Fd);
  // Whole-file writes go the same way and leave nothing of their own behind.
  WriteFileReplacing(Target, "new");
  EXPECT_EQ(testfiles::ReadBytes(Target), "new");
  EXPECT_FALSE(fs::exists(SecondName));
}

// A target whose name leaves no room in the folder's limit (255 bytes) for the long form gets
// the short one, ".ql-PID.tmp"; short ones of writers that are gone are removed like long ones.
TEST_F(FileUtilsDisk, ReplacementFileOfALongNameTakesTheShortForm) {
  const std::string Own = std::to_string(::getpid());
  struct Row { const char* Name; size_t Length; std::string Expected; };
  // The long form adds two dots, the process id and ".tmp" to the target's name, that is 6
  // characters and the id. With a four-digit id a name of 245 gives exactly 255 and still fits;
  // 246 gives 256 and does not. An empty Expected stands for the long form, which is put together
  // at the check.
  const Row Rows[] = {
      {"long_form_fits", 255 - 1 - Own.size() - 5, ""},
      {"a_byte_too_long_for_it", 256 - 1 - Own.size() - 5, ".ql-" + Own + ".tmp"},
      {"longest_name", 255, ".ql-" + Own + ".tmp"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path Target = Dir / std::string(R.Length, 'n');
    // Both files are made anew for each row, since the cleanup and the write of the row before may
    // have removed them.
    PutFile(Dir / ".ql-2147483646.tmp", "x");
    PutFile(Dir / ".ql-1.tmp", "x");
    const int Held = ::open((Dir / ".ql-1.tmp").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_TRUE(LockWhole(Held, true, false));
    TReplacementFile File;
    ASSERT_EQ(File.Create(Target), 0) << std::strerror(errno);
    EXPECT_EQ(File.Name(), Dir / (R.Expected.empty() ? "." + Target.filename().string() + "." + Own + ".tmp" : R.Expected));
    // No cleanup is called here, so Create itself removed the abandoned short file, also in the
    // row where its own name has the long form.
    EXPECT_FALSE(fs::exists(Dir / ".ql-2147483646.tmp"));
    EXPECT_TRUE(fs::exists(Dir / ".ql-1.tmp"));
    ::close(Held);
    // The whole write lands under the target's name.
    const fs::path Temp = File.Name();
    // Frees the temporary name before the whole write, which runs in the same process and may
    // choose it again.
    File.Remove();
    WriteFileReplacing(Target, "new");
    EXPECT_EQ(testfiles::ReadBytes(Target), "new");
    EXPECT_FALSE(fs::exists(Temp));
    fs::remove(Target);
  }
}

TEST(FileResources, HasResource) {
  const std::string Dll = std::string(QL_TEST_DATA) + "/fileutils/resources.dll";
  struct Row { const char* Name; TResourceName Type; TResourceName Res; uint16_t Lang; bool Expected; };
  // Types and names are either numbers or text, and the two do not mix: resource 1 is not found
  // under the text "1". The language has to match exactly, so German strings are not offered for
  // 0x0409.
  const Row Rows[] = {
      {"string_block_german", TResourceName(6), TResourceName(1), 0x0407, true},
      {"string_block_other_language", TResourceName(6), TResourceName(1), 0x0409, false},
      {"named_type_and_name", TResourceName(u"CSS"), TResourceName(u"MYDATA"), 0x0409, true},
      {"names_ignore_case", TResourceName(u"css"), TResourceName(u"mydata"), 0x0409, true},
      {"missing_name", TResourceName(u"CSS"), TResourceName(u"OTHER"), 0x0409, false},
      {"id_is_not_a_name", TResourceName(6), TResourceName(u"1"), 0x0407, false},
  };
  for (const Row& R : Rows) EXPECT_EQ(HasResource(Dll, R.Type, R.Res, R.Lang), R.Expected) << R.Name;
  // A wildcard is not expanded, and a file that is no module or does not exist gives false instead
  // of an exception.
  EXPECT_FALSE(HasResource(std::string(QL_TEST_DATA) + "/fileutils/*.dll", 6, 1, 0x0407));
  EXPECT_FALSE(HasResource(std::string(QL_TEST_DATA) + "/fileutils/resources.rc", 6, 1, 0x0407));
  EXPECT_FALSE(HasResource("/no/such.dll", 6, 1, 0x0407));
}

// Every cut of the module and every single-byte change: no crash, no read past the file.
TEST_F(FileUtilsDisk, HasResourceOnDamagedModules) {
  const std::string Good = testfiles::ReadBytes(std::string(QL_TEST_DATA) + "/fileutils/resources.dll");
  const fs::path P = Dir / "bad.dll";
  for (size_t Len = 0; Len < Good.size(); Len += 7) {
    PutFile(P, Good.substr(0, Len));
    // The result is not checked, because a cut may or may not reach the resource looked for; what
    // counts is that the call returns.
    HasResource(P.string(), 6, 1, 0x0407);
  }
  for (size_t I = 0; I < Good.size(); I += 3) {
    std::string Bad = Good;
    // Flipping all eight bits guarantees that the byte differs from the original.
    Bad[I] = char(Bad[I] ^ 0xFF);
    PutFile(P, Bad);
    HasResource(P.string(), u"CSS", u"MYDATA", 0x0409);
  }
  SUCCEED();
}

TEST_F(FileUtilsDisk, ModuleResources) {
  RegisterModuleResource("HTML", "ql60.css", "body {}");
  // Name and type come in the opposite order from the registration, are matched without regard to
  // case, and the missing folder "new" is created on the way.
  SaveResourceToFile(0, "QL60.CSS", "html", Dir / "new" / "ql60.css");
  EXPECT_EQ(testfiles::ReadBytes(Dir / "new" / "ql60.css"), "body {}");
  try {
    SaveResourceToFile(0, "ql60.xsl", "HTML", Dir / "x.xsl");
    FAIL();
  } catch (const EResNotFound& E) {
    // The message puts the type before the name, each spelled as the caller asked for it.
    EXPECT_EQ(E.Message(), u"HTML.ql60.xsl resource was not found");
  }
  // Registered resources outlive the test, so they are dropped before another test can see them.
  ClearModuleResources();
}

TEST(FileNumbers, CharactersAndNumbers) {
  // A lower-case letter is not folded to upper case: 97 - 48 gives 49.
  EXPECT_EQ(HexDigitValue(u'a'), 49);
  EXPECT_EQ(HexDigitValue(u'F'), 15);
  EXPECT_EQ(HexDigitValue(u'7'), 7);
  // Empty text passes, so a caller that needs at least one digit has to check for that itself.
  EXPECT_TRUE(IsNumber(""));
  EXPECT_FALSE(IsNumber("1a"));
  EXPECT_TRUE(IsWideHexDigit(u'f'));
  EXPECT_FALSE(IsWideOctalDigit(u'8'));
  EXPECT_TRUE(IsIdentStart('_'));
  EXPECT_FALSE(IsIdentStart('1'));
  // Positions count from 1, which leaves 0 free to mean not found; case is ignored.
  EXPECT_EQ(PosText("BC", "abcd"), 2);
  EXPECT_EQ(PosText("x", "abcd"), 0);
  EXPECT_EQ(SwapWord(0x1234), 0x3412);
  EXPECT_EQ(SwapDWord(0x12345678u), 0x78563412u);
  WideString W = u"\u1234A";
  SwapWideStringBytes(W);
  EXPECT_EQ(W, (WideString{WideChar(0x3412), WideChar(0x4100)}));
  // The sublanguage sits above the lowest ten bits: 7 + 1 * 1024 = 0x0407.
  EXPECT_EQ(MakeLangId(7, 1), 0x0407);
  EXPECT_EQ(PrimaryLangId(0x0407), 7);
  EXPECT_EQ(SubLangId(0x0407), 1);
  EXPECT_EQ(MakeLcid(0x0407, 1), 0x10407u);
  EXPECT_EQ(MakePoint(3, 4), (TPoint{3, 4}));

  struct Row { const char* Text; double Value; };
  for (const Row& R : {Row{"1.5", 1.5}, Row{" -2.25 ", -2.25}, Row{"1e3", 1000}, Row{"+7", 7}, Row{"0.1", 0.1}})
    EXPECT_DOUBLE_EQ(StrToFloatDot(R.Text), R.Value) << R.Text;
  // The whole text has to be a decimal number with a dot. Spaces around it are accepted, but
  // spaces inside, commas, hexadecimal and the names for infinity and no number are not.
  for (const char* Bad : {"", "1,5", "abc", "1.5x", "inf", "nan", "0x10", "1 2"}) {
    try {
      StrToFloatDot(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), u"'" + Utf8ToWide(Bad) + u"' is not a valid floating point value");
    }
  }
  struct Out { double Value; const char* Text; };
  // Very large and very small values switch to an exponent with a capital E, written without a
  // plus sign or leading zeros.
  for (const Out& R : {Out{1.5, "1.5"}, Out{-0.25, "-0.25"}, Out{1e20, "1E20"}, Out{1e-5, "1E-5"}, Out{100, "100"}})
    EXPECT_EQ(FloatToStrDot(R.Value), R.Text);
}

TEST(FileStreams, LengthPrefixedStrings) {
  TMemoryStream S;
  WriteStreamWideString(S, u"h\u00E9\U0001F600");
  // The literal is taken as zero-terminated text, so only the five letters before the zero byte
  // are written.
  WriteStreamAnsiString(S, "bytes\0x");
  WriteStreamWideString(S, u"");
  S.SetPosition(0);
  EXPECT_EQ(ReadStreamWideString(S), u"h\u00E9\U0001F600");
  EXPECT_EQ(ReadStreamAnsiString(S), "bytes");
  EXPECT_EQ(ReadStreamWideString(S), u"");
  // The readers must use up exactly what the writers produced, or the next value in a stream would
  // be read from the wrong place.
  EXPECT_EQ(S.GetPosition(), S.GetSize());

  struct Row { const char* Name; std::string Bytes; };
  // The count takes four bytes, lowest first. Three wide characters need 6 bytes and only 3
  // follow, but the same bytes are a complete byte string of length 3, which is why that row is
  // left out below. The huge count has to end in a read error too.
  const Row Rows[] = {
      {"cut_in_count", std::string("\x02\x00", 2)},
      {"cut_in_text", std::string("\x03\x00\x00\x00" "a\0b", 7)},
      {"huge_count", std::string("\xFF\xFF\xFF\x7F" "ab", 6)},
  };
  for (const Row& R : Rows) {
    TMemoryStream A(R.Bytes), B(R.Bytes);
    EXPECT_THROW(ReadStreamWideString(A), EReadError) << R.Name;
    if (std::string(R.Name) != "cut_in_text") {
      EXPECT_THROW(ReadStreamAnsiString(B), EReadError) << R.Name;
    }
  }
  // Four bytes of FF read as the signed count -1, which is taken as empty and not as an error.
  TMemoryStream Negative(std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(ReadStreamAnsiString(Negative), "");
}

TEST(FileSettings, Descramble) {
  EXPECT_EQ(DescrambleSetting(""), "");
  EXPECT_EQ(DescrambleHex("", 1234), "");
  // A pair that is not hexadecimal counts as 0; a last single digit is ignored.
  EXPECT_EQ(DescrambleHex("zz4", 1234), DescrambleHex("00", 1234));
  EXPECT_EQ(DescrambleHex("0a1B", 77), DescrambleHex("0A1b", 77));
  EXPECT_EQ(DescrambleHex("0a1b", 77).size(), 2u);
  // The first byte only depends on the start key's high byte.
  EXPECT_EQ(uint8_t(DescrambleHex("41", 0x0000)[0]), 0x41);
  EXPECT_EQ(uint8_t(DescrambleHex("41", 0x0100)[0]), 0x40);
}

// Shell verbs run the desktop's own handlers with an argument vector: a fake xdg-mime names the
// plain-text application, whose desktop file is found in the XDG data folders.
TEST_F(FileUtilsDisk, ShellVerbsRunTheDesktopHandlers) {
  const fs::path Bin = Dir / "bin", Data = Dir / "share";
  fs::create_directories(Bin);
  fs::create_directories(Data / "applications");
  std::ofstream(Bin / "xdg-mime") << "#!/bin/sh\necho \"editor.desktop\"\n";
  // The search through PATH only finds a program that has execute permission.
  fs::permissions(Bin / "xdg-mime", fs::perms::owner_all);
  std::ofstream(Data / "applications" / "editor.desktop") << "[Desktop Entry]\nExec=editor %f\n";
  const std::string OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* OldDirs = std::getenv("XDG_DATA_DIRS");
  // Copied at once, because setenv may invalidate the text getenv returned. OldDirs itself later
  // only tells whether the variable was set.
  const std::string SavedDirs = OldDirs ? OldDirs : "";
  // The fake folder goes in front so that it wins, and the old value stays behind it for the
  // programs the script needs.
  setenv("PATH", (Bin.string() + ":" + OldPath).c_str(), 1);
  setenv("XDG_DATA_DIRS", Data.string().c_str(), 1);
  // Spaces and a semicolon would split the name if it went through a shell; here it has to arrive
  // as a single argument.
  const fs::path File = Dir / "notes; rm -rf x.txt";
  std::ofstream(File) << "text";
  // "Explore" opens the folder that holds the file, "edit" hands the desktop file to gio, and an
  // empty command means that the verb has no counterpart.
  const struct {
    const char16_t* Verb;
    std::vector<std::string> Command;
  } Rows[] = {
      {u"", {"xdg-open", File.string()}},
      {u"open", {"xdg-open", File.string()}},
      {u"Explore", {"xdg-open", Dir.string()}},
      {u"edit", {"gio", "launch", (Data / "applications" / "editor.desktop").string(), File.string()}},
      {u"print", {}},
      {u"properties", {}},
  };
  for (const auto& Row : Rows) EXPECT_EQ(ShellVerbCommand(File, Row.Verb), Row.Command) << WideToUtf8(Row.Verb);
  // A leading dash would be read as an option, so "./" is put in front.
  EXPECT_EQ(ShellVerbCommand("-x.txt", u"open"), (std::vector<std::string>{"xdg-open", "./-x.txt"}));
  // A folder is explored itself, not through its parent.
  EXPECT_EQ(ShellVerbCommand(Dir, u"explore"), (std::vector<std::string>{"xdg-open", Dir.string()}));
  EXPECT_FALSE(ShellExecuteVerb(Utf8ToWide(File.string()), u"print"));
  // Without a plain-text application, "edit" opens the file as "open" does.
  fs::remove(Data / "applications" / "editor.desktop");
  EXPECT_EQ(ShellVerbCommand(File, u"edit"), (std::vector<std::string>{"xdg-open", File.string()}));
  // The environment belongs to the whole process, so it is put back for later tests, and a
  // variable that was not set is removed instead of left empty.
  setenv("PATH", OldPath.c_str(), 1);
  if (OldDirs) setenv("XDG_DATA_DIRS", SavedDirs.c_str(), 1);
  else unsetenv("XDG_DATA_DIRS");
}
