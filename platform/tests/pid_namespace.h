// Tests that run a process as a container, or another machine on a shared folder, runs it: in a
// PID namespace of its own, whose process ids say nothing to the processes outside it.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/tests/wait_until.h"

namespace ql::test {

// Whether this process may make a PID namespace (it needs root, or a user namespace that lets it).
inline bool CanMakePidNamespace() {
  const pid_t Probe = ::fork();
  if (Probe == 0) ::_exit(::unshare(CLONE_NEWPID) == 0 ? 0 : 1);
  int Status = 0;
  ::waitpid(Probe, &Status, 0);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// Runs Child (which execs or ends the process, never returns) in a child process; with
// OwnNamespace, as the first process of a PID namespace of its own. The process to wait for,
// whose exit status is Child's (128 + the signal's number when a signal ended it). Both die with
// the test that started them, so a killed test leaves nothing running.
template <class TChild>
pid_t StartChild(TChild&& Child, bool OwnNamespace) {
  const pid_t Parent = ::getpid();
  const pid_t Pid = ::fork();
  if (Pid != 0) return Pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != Parent) ::_exit(95);
  if (!OwnNamespace) {
    Child();
    ::_exit(96);
  }
  if (::unshare(CLONE_NEWPID) != 0) ::_exit(97);
  const pid_t First = ::fork();
  if (First == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the namespace ends with the process that waits for it
    Child();
    ::_exit(96);
  }
  int Status = 0;
  ::waitpid(First, &Status, 0);
  ::_exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status));
}

// Waits for a child StartChild started, at most Deadline: one still running then is killed (its
// namespace with it) and reaped, and the failure says what was waited for. Status as waitpid's.
inline ::testing::AssertionResult WaitForChild(pid_t Pid, int& Status, const std::string& What,
                                               std::chrono::milliseconds Deadline = std::chrono::seconds(300)) {
  Status = 0;
  const ::testing::AssertionResult Ended =
      WaitUntil([&] { return ::waitpid(Pid, &Status, WNOHANG) == Pid; }, What, Deadline);
  if (!Ended) {
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, &Status, 0);
  }
  return Ended;
}

}  // namespace ql::test
