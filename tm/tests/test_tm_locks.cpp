// The locks around row operations exclude holders in other processes: a second process waits
// for a lock that is held and gets "DB is busy" when it is not given back in time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tm/tm_common.h"
#include "tm/tm_locks.h"
#include "tm/tm_records.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

class TmLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/qpr2q7p-tmlocks-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    SetTmLockFolder(Folder.string());
    SetTmLockTimeout(300);
  }
  void TearDown() override {
    Release();
    SetTmLockTimeout(-1);
    SetTmLockFolder({});
    std::error_code E;
    fs::remove_all(Folder, E);
  }

  // A child process that takes the lock of Class (the global lock for none), says so through a
  // pipe, holds it for HoldMs and ends. With HoldMs 0 it holds the lock until Release() (at most
  // 20 s, should the test stop before).
  pid_t HoldInChild(const TQlClass* Class, int HoldMs) {
    int Pipe[2], Back[2];
    if (pipe(Pipe) != 0) return -1;
    if (pipe(Back) != 0) return -1;
    const pid_t Pid = fork();
    if (Pid == 0) {
      close(Pipe[0]);
      close(Back[1]);
      int Code = 0;
      try {
        TTmLock Lock(Class);
        char Ready = 'r';
        if (write(Pipe[1], &Ready, 1) != 1) Code = 2;
        if (HoldMs > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs));
          // Made while the lock is still held: whoever takes it after us finds the mark.
          if (!std::ofstream(GivenBack()).good()) Code = 4;
        } else {
          pollfd Released{Back[0], POLLIN, 0};
          if (poll(&Released, 1, 20000) != 1) Code = 3;
        }
      } catch (...) {
        Code = 1;
      }
      _exit(Code);
    }
    close(Pipe[1]);
    close(Back[0]);
    FRelease = Back[1];
    char Ready = 0;
    EXPECT_EQ(read(Pipe[0], &Ready, 1), 1);
    close(Pipe[0]);
    return Pid;
  }
  // Lets the child holding its lock until told give it back.
  void Release() {
    if (FRelease < 0) return;
    close(FRelease);
    FRelease = -1;
  }
  fs::path GivenBack() const { return Folder / "given-back"; }
  static int Wait(pid_t Pid) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  static bool Busy(const TQlClass* Class) {
    try {
      TTmLock Lock(Class);
      return false;
    } catch (const TmException& E) {
      EXPECT_EQ(E.Message(), u"DB is busy");
      return true;
    }
  }

  fs::path Folder;
  int FRelease = -1;
};

TEST_F(TmLocks, AnotherProcessHoldingALockMakesUsWaitThenBusy) {
  const TQlClass* Segment = &TTmSegmentObject::StaticClass();
  const TQlClass* Word = &TTmWordObject::StaticClass();
  struct TRow {
    const char* Name;
    const TQlClass* Held;
    const TQlClass* Wanted;
    bool Busy;
  } const Rows[] = {
      {"SameClass", Segment, Segment, true},
      {"OtherClass", Segment, Word, false},
      {"GlobalHeldBlocksRows", nullptr, Segment, true},
      {"RowHeldBlocksGlobal", Segment, nullptr, true},
      {"GlobalHeldBlocksGlobal", nullptr, nullptr, true},
  };
  for (const TRow& Row : Rows) {
    const pid_t Child = HoldInChild(Row.Held, 0);
    ASSERT_GT(Child, 0) << Row.Name;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Busy(Row.Wanted), Row.Busy) << Row.Name;
    const auto Waited = std::chrono::steady_clock::now() - Start;
    if (Row.Busy) {
      EXPECT_GE(Waited, std::chrono::milliseconds(250)) << Row.Name;
    }
    Release();
    EXPECT_EQ(Wait(Child), 0) << Row.Name;
    // Given back: taken at once.
    EXPECT_FALSE(Busy(Row.Wanted)) << Row.Name;
  }
}

TEST_F(TmLocks, AWaiterGetsTheLockWhenItIsGivenBack) {
  SetTmLockTimeout(5000);
  const pid_t Child = HoldInChild(nullptr, 400);
  EXPECT_FALSE(Busy(&TTmSegmentObject::StaticClass()));
  // Taken only once the holder gave it back (however late this process ran meanwhile).
  EXPECT_TRUE(fs::exists(GivenBack()));
  EXPECT_EQ(Wait(Child), 0);
}

TEST_F(TmLocks, TheHolderTakesItsLocksAgain) {
  // A checked delete holds the global lock and deletes dependants under their own locks.
  TTmLock Global(nullptr);
  TTmLock Row(&TTmSegmentObject::StaticClass());
  TTmLock Again(&TTmSegmentObject::StaticClass());
  TTmLockHandle Handle = AcquireTmLock(nullptr);
  ReleaseTmLock(Handle);
  ReleaseTmLock(Handle);  // twice: nothing more
  // Another thread of the process is excluded like another process.
  bool OtherBusy = false;
  std::thread Other([&] { OtherBusy = Busy(&TTmWordObject::StaticClass()); });
  Other.join();
  EXPECT_TRUE(OtherBusy);
}

TEST_F(TmLocks, ALockFileThatCannotBeMadeGivesTheSystemsText) {
  SetTmLockFolder("/proc/version/locks");
  try {
    TTmLock Lock(nullptr);
    FAIL();
  } catch (const TmException& E) {
    EXPECT_NE(E.Message(), u"DB is busy");
    EXPECT_FALSE(E.Message().empty());
  }
}

}  // namespace
}  // namespace ql
