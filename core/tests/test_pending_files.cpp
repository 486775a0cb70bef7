// Files being written are removed when a signal ends the process, and a file-size limit fails the
// write instead of killing the process. Each case runs in a child process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "core/pending_files.h"
#include "core/tests/test_xml_support.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// Runs Body in a child; the child's wait status.
template <typename F>
int InChild(F Body) {
  // The child keeps signal handlers, resource limits and a redirected standard error away from the
  // test process. A failed expectation inside Body would not reach the parent either, so a body
  // reports through its exit code or the signal that ends it.
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    // A Body that returns ends in _exit, which skips the destructors and exit handlers copied from
    // the parent; otherwise the child could delete the temporary folder that the parent is about
    // to inspect.
    Body();
    ::_exit(0);
  }
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  // This is the raw status, to be taken apart with WIFSIGNALED, WTERMSIG and their kin.
  return Status;
}

}  // namespace

TEST(PendingFiles, FatalSignalsRemoveNotedFiles) {
  struct Row { const char* Name; int Signal; bool Noted; };
  const Row Rows[] = {
      {"ctrl_c", SIGINT, true},
      {"terminate", SIGTERM, true},
      {"hang_up", SIGHUP, true},
      {"unnoted_file_stays", SIGTERM, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    xmltest::TTempDir Dir;
    const fs::path Pending = Dir.Path / ".qlABCDEF.tmp";
    const fs::path Other = Dir.Path / "kept";
    // The unnamed stream closes at the end of the statement, so the content is on disk before the
    // fork.
    std::ofstream(Pending) << "half";
    std::ofstream(Other) << "whole";
    const int Status = InChild([&] {
      InstallPendingFileCleanup();
      if (R.Noted) RegisterPendingFile(Pending);
      ::raise(R.Signal);
    });
    // Cleaning up must not swallow the signal: the parent still has to see a death by that same
    // signal, not an ordinary exit.
    ASSERT_TRUE(WIFSIGNALED(Status));
    EXPECT_EQ(WTERMSIG(Status), R.Signal);
    // A file that was not noted survives even with the cleanup installed.
    EXPECT_EQ(fs::exists(Pending), !R.Noted);
    EXPECT_TRUE(fs::exists(Other));
  }
}

// Work a signal leaves undone is told on the standard error with the signal's name; work done
// (its slot freed) is not.
TEST(PendingFiles, FatalSignalsTellUndoneWork) {
  struct Row { const char* Name; int Signal; bool Done; const char* Said; };
  const Row Rows[] = {
      {"hang_up", SIGHUP, false, "a.qpr: stopped by SIGHUP (its terminal was closed): a.qpr.q7p was not written\n"},
      {"quit", SIGQUIT, false, "a.qpr: stopped by SIGQUIT (Ctrl-\\): a.qpr.q7p was not written\n"},
      {"ctrl_c", SIGINT, false, "a.qpr: stopped by SIGINT (Ctrl-C): a.qpr.q7p was not written\n"},
      {"terminate", SIGTERM, false, "a.qpr: stopped by SIGTERM: a.qpr.q7p was not written\n"},
      {"work_done", SIGTERM, true, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    xmltest::TTempDir Dir;
    const fs::path Err = Dir.Path / "err";
    const fs::path Pending = Dir.Path / ".a.qpr.q7p.1.tmp";
    std::ofstream(Pending) << "half";
    const int Status = InChild([&] {
      // Descriptor 2 is pointed at a file before the signal is raised, so the parent can read the
      // message once the child has ended.
      const int Fd = ::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(Fd, STDERR_FILENO);
      // SIGQUIT dumps core by default; a limit of zero keeps a core file from being written.
      const rlimit NoCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &NoCore);
      InstallPendingFileCleanup();
      // The message is the first text, the signal's name and the second text joined: for SIGTERM
      // "a.qpr: stopped by " + "SIGTERM" + ": a.qpr.q7p was not written".
      const int Work = RegisterPendingWork("a.qpr: stopped by ", ": a.qpr.q7p was not written\n");
      RegisterPendingFile(Pending);
      // Work and files are freed through the same call by slot number. Freeing the work silences
      // the message only; the file noted in its own slot is still removed.
      if (R.Done) UnregisterPendingFile(Work);
      ::raise(R.Signal);
    });
    ASSERT_TRUE(WIFSIGNALED(Status));
    EXPECT_EQ(WTERMSIG(Status), R.Signal);
    std::ifstream In(Err);
    const std::string Said((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Said, R.Said);
    EXPECT_FALSE(fs::exists(Pending));
  }
}

TEST(PendingFiles, UnregisteredFileIsLeftAlone) {
  xmltest::TTempDir Dir;
  const fs::path Done = Dir.Path / "done";
  std::ofstream(Done) << "x";
  const int Status = InChild([&] {
    InstallPendingFileCleanup();
    // The slot is freed before the signal, as for a file that was completed, so the handler must
    // pass it over.
    UnregisterPendingFile(RegisterPendingFile(Done));
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(Status));
  EXPECT_TRUE(fs::exists(Done));
}

TEST(PendingFiles, FileSizeLimitFailsTheWrite) {
  xmltest::TTempDir Dir;
  const fs::path File = Dir.Path / "big";
  const int Status = InChild([&] {
    // Has to come before the writes: by default SIGXFSZ, sent for a write past the limit, ends the
    // process.
    InstallPendingFileCleanup();
    const rlimit Limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
    const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT, 0600);
    char Block[200] = {};
    // The first write fills the file to exactly 100 bytes. The second starts at the limit, where
    // not one byte fits, and so fails with EFBIG; a write of 200 bytes from offset 0 would instead
    // return a short count of 100. Exit codes 2 and 3 tell which step went wrong.
    if (::write(Fd, Block, 100) != 100) ::_exit(2);  // up to the limit
    if (::write(Fd, Block, sizeof Block) != -1 || errno != EFBIG) ::_exit(3);
  });
  ASSERT_TRUE(WIFEXITED(Status)) << "killed by signal " << WTERMSIG(Status);
  EXPECT_EQ(WEXITSTATUS(Status), 0);
}
