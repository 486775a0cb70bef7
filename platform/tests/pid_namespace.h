// Tests that run a process as a container, or another machine on a shared folder, runs it: in a
// PID namespace of its own, whose process ids say nothing to the processes outside it.
#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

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
// whose exit status is Child's (128 + the signal's number when a signal ended it).
template <class TChild>
pid_t StartChild(TChild&& Child, bool OwnNamespace) {
  const pid_t Pid = ::fork();
  if (Pid != 0) return Pid;
  if (!OwnNamespace) {
    Child();
    ::_exit(96);
  }
  if (::unshare(CLONE_NEWPID) != 0) ::_exit(97);
  const pid_t First = ::fork();
  if (First == 0) {
    Child();
    ::_exit(96);
  }
  int Status = 0;
  ::waitpid(First, &Status, 0);
  ::_exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status));
}

}  // namespace ql::test
