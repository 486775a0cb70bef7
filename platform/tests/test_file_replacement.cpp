// The one crash-safe replacement of a file that every writer of the program goes through: what a
// replacement leaves (the target's bytes, mode, owner and group, nothing beside it, nothing a
// planted link leads to touched), the flushes it makes (the file before its rename, the folder
// after), the identities that tell a file from a later one whatever its times say, and the
// cleanup judged by the writer's lock alone. Flushes are seen by standing in for fsync.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "platform/file_replacement.h"

namespace {

// What was flushed, in order: "folder NAME" (a descriptor's name as /proc tells it) or "file INODE"
// (a file made without a name keeps none there).
std::mutex FlushedMutex;
std::vector<std::string> Flushed;

// What happens at the moment a file is removed by its folder and name, before it goes.
std::function<void(const char*)> BeforeUnlinkAt;
// The same for a file moved by its folder and name.
std::function<void(const char*)> BeforeRenameAt;

}  // namespace

extern "C" int unlinkat(int Dir, const char* Name, int Flags) {
  static const auto Next = reinterpret_cast<int (*)(int, const char*, int)>(dlsym(RTLD_NEXT, "unlinkat"));
  if (BeforeUnlinkAt) BeforeUnlinkAt(Name);
  return Next(Dir, Name, Flags);
}

extern "C" int renameat2(int OldDir, const char* Old, int NewDir, const char* New, unsigned Flags) {
  static const auto Next =
      reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(dlsym(RTLD_NEXT, "renameat2"));
  if (BeforeRenameAt) BeforeRenameAt(Old);
  return Next(OldDir, Old, NewDir, New, Flags);
}

extern "C" int fsync(int Fd) {
  static const auto Next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  struct stat St {};
  if (::fstat(Fd, &St) == 0) {
    std::error_code E;
    const std::string Name = S_ISDIR(St.st_mode)
                                 ? "folder " + std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Fd), E).filename().string()
                                 : "file " + std::to_string(St.st_ino);
    std::lock_guard<std::mutex> Lock(FlushedMutex);
    Flushed.push_back(Name);
  }
  return Next(Fd);
}

namespace ql {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}
void Put(const fs::path& File, const std::string& Text) { std::ofstream(File, std::ios::binary) << Text; }

class FileReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/ql_file_replacement_XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Root = Pattern;
    Dir = Root / "folder";
    Outside = Root / "outside";
    fs::create_directories(Dir);
    fs::create_directories(Outside);
  }
  void TearDown() override {
    std::error_code E;
    fs::remove_all(Root, E);
  }
  // The names in the folder but the target's.
  std::vector<std::string> Beside(const fs::path& Target) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Dir))
      if (Entry.path() != Target) Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  fs::path Root, Dir, Outside;
};

// A replacement of a target as each case leaves it before: the target then holds the new bytes
// with the mode asked for and the owner and group the case expects, nothing is left beside it
// but what the case planted, a file a planted link leads to keeps its bytes, and the file was
// flushed before it took the target's name and the folder after.
TEST_F(FileReplacement, ReplacesTheTargetWholeAndKeepsWhoMayUseIt) {
  const fs::path Target = Dir / "t.q7p";
  const fs::path Victim = Outside / "victim";
  const std::string Own = ".t.q7p." + std::to_string(::getpid()) + ".tmp";
  struct TCase {
    const char* Name;
    bool NeedsRoot;
    std::function<void()> Plant;
    mode_t Mode;
    uid_t Uid;  // expected; -1 for this process's
    gid_t Gid;
    std::vector<std::string> Left;  // beside the target afterwards
  };
  const uid_t Me = static_cast<uid_t>(-1);
  const gid_t MyGroup = static_cast<gid_t>(-1);
  const TCase Cases[] = {
      {"no target yet", false, [] {}, 0640, Me, MyGroup, {}},
      {"a target of this process", false, [&] { Put(Target, "old"); }, 0604, Me, MyGroup, {}},
      {"a target of another owner and group", true,
       [&] {
         Put(Target, "old");
         ASSERT_EQ(::chown(Target.c_str(), 1234, 2345), 0);
       },
       0604, 1234, 2345, {}},
      {"a set-group-id target of another group", true,
       [&] {
         Put(Target, "old");
         ASSERT_EQ(::chown(Target.c_str(), 1234, 2345), 0);
         ASSERT_EQ(::chmod(Target.c_str(), 02660), 0);
       },
       02660, 1234, 2345, {}},
      {"a link planted at the replacement's name", false,
       [&] {
         Put(Target, "old");
         fs::create_symlink(Victim, Dir / Own);
       },
       0644, Me, MyGroup, {Own}},
      {"a folder at the replacement's name", false,
       [&] {
         Put(Target, "old");
         fs::create_directory(Dir / Own);
       },
       0644, Me, MyGroup, {Own}},
      {"a link planted at the target's name", false, [&] { fs::create_symlink(Victim, Target); }, 0644, Me, MyGroup, {}},
      {"a gone writer's replacement beside the target", false,
       [&] {
         Put(Target, "old");
         Put(Dir / ".t.q7p.2147483646.tmp", "half");
       },
       0644, Me, MyGroup, {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (Case.NeedsRoot && ::geteuid() != 0) {
      std::cout << "[ skipped  ] " << Case.Name << ": only root may give a file another owner\n";
      continue;
    }
    for (const auto& Entry : fs::directory_iterator(Dir)) fs::remove_all(Entry.path());
    Put(Victim, "victim");
    Case.Plant();
    {
      std::lock_guard<std::mutex> Lock(FlushedMutex);
      Flushed.clear();
    }
    TReplacementFile File;
    ASSERT_EQ(File.Create(Target, {}, true), 0) << std::strerror(errno);
    EXPECT_EQ(File.Name().parent_path(), Dir);
    EXPECT_TRUE(File.OwnerKept());
    ASSERT_TRUE(File.Write("new bytes"));
    struct stat Made {};
    ASSERT_EQ(::lstat(File.Name().c_str(), &Made), 0);
    ASSERT_EQ(File.Commit(Target, Case.Mode), 0);
    EXPECT_FALSE(File.IsOpen());
    struct stat St {};
    ASSERT_EQ(::lstat(Target.c_str(), &St), 0);
    EXPECT_TRUE(S_ISREG(St.st_mode));
    EXPECT_EQ(Bytes(Target), "new bytes");
    EXPECT_EQ(St.st_mode & 07777, Case.Mode);
    EXPECT_EQ(St.st_uid, Case.Uid == Me ? ::geteuid() : Case.Uid);
    EXPECT_EQ(St.st_gid, Case.Gid == MyGroup ? ::getegid() : Case.Gid);
    EXPECT_EQ(Beside(Target), Case.Left);
    EXPECT_EQ(Bytes(Victim), "victim");
    std::lock_guard<std::mutex> Lock(FlushedMutex);
    EXPECT_EQ(St.st_ino, Made.st_ino) << "the file written is the one in place";
    EXPECT_EQ(Flushed, (std::vector<std::string>{"file " + std::to_string(Made.st_ino), "folder " + Dir.filename().string()}));
  }
}

// A writer that may not give files away (not root) replacing another owner's target: the file it
// makes cannot have that owner, and says so, so that its caller writes into the target instead.
TEST_F(FileReplacement, SaysWhenTheTargetsOwnerCannotBeKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "another owner's file is needed";
  const fs::path Target = Dir / "t.db";
  Put(Target, "old");
  ASSERT_EQ(::chown(Target.c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod(Target.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(Root.c_str(), 0755), 0);
  const pid_t Child = ::fork();
  if (Child == 0) {
    if (::setuid(65534) != 0) ::_exit(2);
    TReplacementFile File;
    if (File.Create(Target, {}, true) != 0) ::_exit(3);
    ::_exit(File.OwnerKept() ? 1 : 0);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0) << "1: it claimed the owner kept; 2, 3: it could not run";
  EXPECT_EQ(Bytes(Target), "old");
  // Its writer gone, its file goes with the next writer's cleanup.
  EXPECT_EQ(RemoveStaleReplacementFiles(Target).size(), 1u);
  EXPECT_EQ(Beside(Target), std::vector<std::string>{});
}

// Which file a name is and what it holds: the same after a touch or a copy of the same bytes into
// it, another after a byte changed in place (same size, same inode) or after a replacement; no
// identity for what is no regular file; the text form reads back; and the hash, which lists keep
// on disk, is the same in every build.
TEST_F(FileReplacement, IdentitiesTellAFileFromALaterOneWhateverItsTimes) {
  const fs::path File = Dir / "t.db";
  Put(File, "abcdefghij");
  const TFileIdentity First = FileIdentityOf(File);
  ASSERT_TRUE(First.Exists);
  EXPECT_EQ(First.Size, 10u);
  EXPECT_EQ(TFileIdentity::Parse(First.Text()), First);
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    bool Same;
  };
  const TCase Cases[] = {
      {"touched", [&] {
         const timespec Times[2] = {{1, 0}, {1, 0}};
         ::utimensat(AT_FDCWD, File.c_str(), Times, 0);
       }, true},
      {"the same bytes written again", [&] { Put(File, "abcdefghij"); }, true},
      {"a byte changed in place", [&] { Put(File, "abcdefghiJ"); }, false},
      {"replaced by a file of the same bytes", [&] {
         Put(Dir / "new", "abcdefghij");
         fs::rename(Dir / "new", File);
       }, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Put(File, "abcdefghij");
    const TFileIdentity Before = FileIdentityOf(File);
    Case.Change();
    EXPECT_EQ(FileIdentityOf(File) == Before, Case.Same);
    // Read through an open descriptor alike.
    const int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(FileIdentityOf(Fd), FileIdentityOf(File));
    ::close(Fd);
  }
  fs::create_symlink(File, Dir / "link");
  fs::create_directory(Dir / "folder");
  for (const char* Name : {"link", "folder", "missing"}) {
    EXPECT_FALSE(FileIdentityOf(Dir / Name).Exists) << Name;
    EXPECT_EQ(FileIdentityOf(Dir / Name).Text(), "-") << Name;
  }
  EXPECT_FALSE(TFileIdentity::Parse("12:x:ff").Exists);
  EXPECT_FALSE(TFileIdentity::Parse("-").Exists);
  // Stored in lists that other builds read.
  EXPECT_EQ(ContentHash(""), 0x323def0871273387ull);
  EXPECT_EQ(ContentHash("abcdefghij"), 0xe755997ac314ac4dull);
  EXPECT_NE(ContentHash("abcdefghij"), ContentHash("abcdefghiJ"));
  EXPECT_NE(ContentHash(std::string(8, '\0')), ContentHash(std::string(9, '\0')));
}

// Whether a replacement's writer lives, told by its lock alone: alive while it holds the file
// (whatever its process id), gone once it let go, unknown for what is no regular file; and the
// cleanup removes the files of gone writers only, never a link or a folder at such a name.
TEST_F(FileReplacement, CleanupGoesByTheWritersLock) {
  const fs::path Target = Dir / "t.q7p";
  TReplacementFile Held;
  ASSERT_EQ(Held.Create(Target), 0);
  EXPECT_EQ(WriterState(Held.Name()), TWriterState::Alive);
  struct TCase {
    const char* Name;
    std::function<void(const fs::path&)> Make;
    bool Removed;
  };
  const TCase Cases[] = {
      {".t.q7p.2147483646.tmp", [](const fs::path& P) { Put(P, "x"); }, true},
      {".t.q7p.1.tmp", [](const fs::path& P) { Put(P, "x"); }, true},
      {".t.q7p.2147483645.tmp", [](const fs::path& P) { fs::create_symlink("/etc/passwd", P); }, false},
      {".t.q7p.2147483644.tmp", [](const fs::path& P) { fs::create_directory(P); }, false},
      {".t.q7p.2147483643.tmp.bak", [](const fs::path& P) { Put(P, "x"); }, false},
  };
  for (const TCase& Case : Cases) Case.Make(Dir / Case.Name);
  EXPECT_EQ(WriterState(Dir / ".t.q7p.2147483644.tmp"), TWriterState::Unknown);
  EXPECT_EQ(WriterState(Dir / ".t.q7p.2147483646.tmp"), TWriterState::Gone);
  const std::vector<fs::path> Removed = RemoveStaleReplacementFiles(Target);
  for (const TCase& Case : Cases) {
    EXPECT_EQ(!fs::exists(fs::symlink_status(Dir / Case.Name)), Case.Removed) << Case.Name;
    EXPECT_EQ(std::count(Removed.begin(), Removed.end(), Dir / Case.Name), Case.Removed ? 1 : 0) << Case.Name;
  }
  EXPECT_TRUE(fs::exists(Held.Name())) << "a running writer's file stays";
  const fs::path Name = Held.Name();
  Held.Release();
  EXPECT_EQ(WriterState(Name), TWriterState::Gone);
  EXPECT_EQ(RemoveStaleReplacementFiles(Target), std::vector<fs::path>{Name});
}

// A writer that made its file by its name but took the lock only as a sweep was deciding: the
// sweep never removes the file once the writer holds it (the writer is refused, and takes
// another name, or the sweep leaves the file).
TEST_F(FileReplacement, CleanupNeverRemovesAFileItsWriterLockedMeanwhile) {
  const fs::path Target = Dir / "t.q7p", Made = Dir / ".t.q7p.2147483646.tmp";
  const int Writer = ::open(Made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(Writer, 0);
  bool Locked = false;
  BeforeUnlinkAt = [&](const char* Name) {
    if (Made.filename() == Name) Locked = LockWhole(Writer, true, false);
  };
  BeforeRenameAt = BeforeUnlinkAt;  // a sweep may move the name aside first
  RemoveStaleReplacementFiles(Target);
  BeforeUnlinkAt = nullptr;
  BeforeRenameAt = nullptr;
  EXPECT_FALSE(Locked && !fs::exists(Made)) << "the file of a writer that holds it was removed";
  ::close(Writer);
}

// A gone writer's file that another sweep removes as this one is about to, and a writer of the
// same name (its process id reused in another namespace) makes its own there: this sweep removes
// only the file it looked at, never the new writer's.
TEST_F(FileReplacement, CleanupRemovesOnlyTheFileItLookedAt) {
  const fs::path Target = Dir / "t.q7p", Stale = Dir / ".t.q7p.2147483646.tmp";
  Put(Stale, "half");
  int Writer = -1;
  bool Taken = false;
  ino_t Made = 0;
  const auto TakeTheName = [&](const char* Name) {
    if (Taken || Stale.filename() != Name) return;
    Taken = true;
    ::unlink(Stale.c_str());
    Writer = ::open(Stale.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat St {};
    if (Writer >= 0 && LockWhole(Writer, true, false) && ::fstat(Writer, &St) == 0) Made = St.st_ino;
  };
  BeforeUnlinkAt = TakeTheName;
  BeforeRenameAt = TakeTheName;
  RemoveStaleReplacementFiles(Target);
  BeforeUnlinkAt = nullptr;
  BeforeRenameAt = nullptr;
  ASSERT_TRUE(Taken) << "the sweep never came to remove the gone writer's file";
  ASSERT_NE(Made, 0u);
  struct stat Now {};
  EXPECT_TRUE(::lstat(Stale.c_str(), &Now) == 0 && Now.st_ino == Made) << "the new writer's file lost its name";
  EXPECT_EQ(Beside(Target), std::vector<std::string>{Stale.filename().string()});
  ::close(Writer);
}

// Writers of one target at once, each sweeping what it takes for gone writers' files before it
// makes its own: none loses the file it made, whoever looks between another's making and locking.
TEST_F(FileReplacement, WritersOfOneTargetAtOnceKeepTheirFiles) {
  const fs::path Target = Dir / "t.q7p";
  constexpr int Writers = 4, Rounds = 2000;
  std::vector<int> Lost(Writers, 0), Failed(Writers, 0);
  std::vector<std::thread> Threads;
  for (int W = 0; W < Writers; ++W)
    Threads.emplace_back([&, W] {
      for (int R = 0; R < Rounds; ++R) {
        TReplacementFile File;
        if (File.Create(Target) != 0) {
          ++Failed[W];
          continue;
        }
        std::this_thread::yield();
        struct stat Made;
        if (::fstat(File.Fd(), &Made) != 0 || Made.st_nlink == 0) ++Lost[W];
      }
    });
  for (std::thread& T : Threads) T.join();
  for (int W = 0; W < Writers; ++W) {
    EXPECT_EQ(Failed[W], 0) << "writer " << W;
    EXPECT_EQ(Lost[W], 0) << "writer " << W << ": its file was removed while it held it";
  }
  EXPECT_EQ(Beside(Target), std::vector<std::string>{});
}

}  // namespace
}  // namespace ql
