/*
 * Starts child processes with posix_spawn, collects their output and end status, and prepares
 * program names and arguments for them. RunProcess sets up pipes, descriptor actions, signal state
 * and environment, then either hands the child to a background thread or drains both pipes with
 * poll before reaping it. A single deadline covers draining and waiting, and the kill happens only
 * in WaitForChild. Small owning types release descriptors and spawn objects on every return path.
 * The remaining functions work on text and PATH alone and share no state with RunProcess.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace ql {

namespace {

// Owns one descriptor and closes it on destruction. Copying is disabled because two owners would
// close the same number twice; Reset leaves -1, so calling it again does nothing.
struct TFd {
  int Fd = -1;
  TFd() = default;
  explicit TFd(int F) : Fd(F) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }
  void Reset() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
};

struct TSpawnActions {
  posix_spawn_file_actions_t A;
  TSpawnActions() { posix_spawn_file_actions_init(&A); }
  ~TSpawnActions() { posix_spawn_file_actions_destroy(&A); }
};

struct TSpawnAttr {
  posix_spawnattr_t A;
  TSpawnAttr() { posix_spawnattr_init(&A); }
  ~TSpawnAttr() { posix_spawnattr_destroy(&A); }
};

// Reads what is there; false at the end of the pipe (or on an error).
bool DrainOnce(int Fd, std::string& Into, size_t Max, bool& Truncated) {
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buffer, sizeof(Buffer));
    if (N > 0) {
      // Bytes beyond Max are still read, only not kept. With Max 10, 8 bytes stored and 5 read, 2
      // are appended and Truncated is set.
      const size_t Room = Into.size() < Max ? Max - Into.size() : 0;
      const size_t Keep = static_cast<size_t>(N) < Room ? static_cast<size_t>(N) : Room;
      Into.append(Buffer, Keep);
      if (Keep < static_cast<size_t>(N)) Truncated = true;
      // Returns after one successful read so that the caller polls again and a busy stream cannot
      // starve the other.
      return true;
    }
    if (N == 0) return false;
    if (errno == EINTR) continue;
    // An empty non-blocking pipe is still open; other errors count as its end.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

using TClock = std::chrono::steady_clock;

// Milliseconds left before Deadline (0 once it passed); -1 without a deadline.
int MsLeft(const TClock::time_point* Deadline) {
  // -1 is also what poll takes as an unlimited timeout, so the result can be passed on directly.
  if (!Deadline) return -1;
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(*Deadline - TClock::now()).count();
  return Left > 0 ? static_cast<int>(Left) : 0;
}

// Waits for the child to end; with a deadline, kills it when the deadline passes first.
int WaitForChild(pid_t Pid, bool& Signaled, const TClock::time_point* Deadline = nullptr, bool* TimedOut = nullptr) {
  int Status = 0;
  for (;;) {
    // Without a deadline this blocks until the child ends; with one it returns 0 at once while the
    // child runs, and the loop checks the time every 2 ms.
    const pid_t Rc = ::waitpid(Pid, &Status, Deadline ? WNOHANG : 0);
    if (Rc == Pid) break;
    if (Rc < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (MsLeft(Deadline) == 0) {
      ::kill(Pid, SIGKILL);
      *TimedOut = true;
      // With the deadline cleared, the next round blocks and reaps the killed child. TimedOut was
      // written without a null check, so a caller that passes a Deadline must pass it too.
      Deadline = nullptr;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(Status)) return WEXITSTATUS(Status);
  if (WIFSIGNALED(Status)) {
    Signaled = true;
    // Follows the shell convention: a child ended by SIGKILL (9) gives 137.
    return 128 + WTERMSIG(Status);
  }
  return -1;
}

}  // namespace

TProcessResult RunProcess(const TProcessOptions& Options) {
  TProcessResult Result;
  const bool Capture = Options.Capture && Options.Wait;

  TFd OutRead, OutWrite, ErrRead, ErrWrite;
  if (Capture) {
    int P[2];
    if (::pipe2(P, O_CLOEXEC) != 0) {
      Result.StartError = errno;
      return Result;
    }
    OutRead.Fd = P[0];
    OutWrite.Fd = P[1];
    // If the second pipe fails, the destructors close the first pair.
    if (::pipe2(P, O_CLOEXEC) != 0) {
      Result.StartError = errno;
      return Result;
    }
    ErrRead.Fd = P[0];
    ErrWrite.Fd = P[1];
  }

  TSpawnActions Actions;
  // File actions run in the order they are added, so the pipe ends reach descriptors 1 and 2
  // before everything from 3 up is closed.
  if (Capture) {
    // dup2 clears close-on-exec on the child's copies only.
    posix_spawn_file_actions_adddup2(&Actions.A, OutWrite.Fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions.A, ErrWrite.Fd, STDERR_FILENO);
  } else if (Options.DiscardOutput || (Options.Capture && !Options.Wait)) {
    posix_spawn_file_actions_addopen(&Actions.A, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions.A, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Descriptors other modules opened without close-on-exec stay out of the child as well.
  posix_spawn_file_actions_addclosefrom_np(&Actions.A, 3);
  const std::string Folder = Options.WorkingFolder.string();
  if (!Folder.empty()) posix_spawn_file_actions_addchdir_np(&Actions.A, Folder.c_str());

  TSpawnAttr Attr;
  // Blocked and ignored signals survive exec. The empty mask and the defaults for SIGPIPE and
  // SIGCHLD keep this process's settings from changing how the child behaves.
  short AttrFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t Mask;
  sigemptyset(&Mask);
  posix_spawnattr_setsigmask(&Attr.A, &Mask);
  sigset_t Defaults;
  sigemptyset(&Defaults);
  sigaddset(&Defaults, SIGPIPE);
  sigaddset(&Defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&Attr.A, &Defaults);
  if (Options.NewSession) AttrFlags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&Attr.A, AttrFlags);

  const std::string Program = Options.Program.string();
  if (Program.empty()) {
    Result.StartError = ENOENT;
    return Result;
  }
  // The pointers borrow from Program and Options.Arguments, which outlive the spawn call; the list
  // must end with a null pointer.
  std::vector<char*> Argv;
  Argv.reserve(Options.Arguments.size() + 2);
  Argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& A : Options.Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);

  // The child's environment: ours with the options' variables replaced, added or removed.
  std::vector<std::string> EnvStrings;
  std::vector<char*> Envp;
  char** ChildEnv = environ;
  if (!Options.Environment.empty()) {
    for (char** E = environ; E && *E; ++E) {
      const std::string_view Entry(*E);
      const std::string_view Name = Entry.substr(0, Entry.find('='));
      bool Replaced = false;
      for (const auto& [N, V] : Options.Environment) Replaced = Replaced || N == Name;
      // Every variable named in the options is dropped here, and only those with a value are added
      // back below. {"LANG", "C"} thus replaces LANG, while {"HOME", ""} removes HOME.
      if (!Replaced) EnvStrings.emplace_back(Entry);
    }
    for (const auto& [N, V] : Options.Environment)
      if (!V.empty()) EnvStrings.push_back(N + "=" + V);
    // Pointers are taken only once EnvStrings is complete, because a growing vector moves its
    // strings and would leave them dangling.
    for (std::string& E : EnvStrings) Envp.push_back(E.data());
    Envp.push_back(nullptr);
    ChildEnv = Envp.data();
  }

  pid_t Pid = 0;
  const bool Search = Program.find('/') == std::string::npos;
  const int Rc = Search ? ::posix_spawnp(&Pid, Program.c_str(), &Actions.A, &Attr.A, Argv.data(), ChildEnv)
                        : ::posix_spawn(&Pid, Program.c_str(), &Actions.A, &Attr.A, Argv.data(), ChildEnv);
  // The spawn functions return the error number instead of setting errno.
  if (Rc != 0) {
    Result.StartError = Rc;
    return Result;
  }

  if (!Options.Wait) {
    // Reap it in the background so it leaves no zombie.
    std::thread([Pid] {
      bool Ignored = false;
      WaitForChild(Pid, Ignored);
    }).detach();
    return Result;
  }

  const TClock::time_point DeadlineAt = TClock::now() + std::chrono::milliseconds(Options.TimeoutMs);
  const TClock::time_point* Deadline = Options.TimeoutMs > 0 ? &DeadlineAt : nullptr;
  if (Capture) {
    // The parent's write ends must be closed, or the pipes would never report their end and the
    // loop below would not finish.
    OutWrite.Reset();
    ErrWrite.Reset();
    ::fcntl(OutRead.Fd, F_SETFL, ::fcntl(OutRead.Fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(ErrRead.Fd, F_SETFL, ::fcntl(ErrRead.Fd, F_GETFL) | O_NONBLOCK);
    bool OutOpen = true, ErrOpen = true;
    while (OutOpen || ErrOpen) {
      pollfd Fds[2];
      int Count = 0;
      if (OutOpen) Fds[Count++] = {OutRead.Fd, POLLIN, 0};
      if (ErrOpen) Fds[Count++] = {ErrRead.Fd, POLLIN, 0};
      const int Ready = ::poll(Fds, Count, MsLeft(Deadline));
      if (Ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (Ready == 0) break;  // the deadline passed: the wait below kills the child
      for (int I = 0; I < Count; ++I) {
        // A hang-up also leads to a read: it fetches what is left and, once nothing is, returns 0,
        // which marks the stream closed. Entries are matched by descriptor since the second stream
        // moves to index 0 when the first has closed.
        if (!(Fds[I].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
        if (Fds[I].fd == OutRead.Fd) {
          OutOpen = DrainOnce(OutRead.Fd, Result.Output, Options.MaxCapture, Result.OutputTruncated);
        } else {
          ErrOpen = DrainOnce(ErrRead.Fd, Result.ErrorOutput, Options.MaxCapture, Result.ErrorOutputTruncated);
        }
      }
    }
  }
  Result.ExitCode = WaitForChild(Pid, Result.Signaled, Deadline, &Result.TimedOut);
  return Result;
}

std::string FindProgramOnPath(std::string_view Name) {
  const char* Path = std::getenv("PATH");
  if (!Path || Name.empty() || Name.find('/') != std::string_view::npos) return {};
  std::string_view Rest(Path);
  while (!Rest.empty()) {
    const size_t Colon = Rest.find(':');
    const std::string_view Folder = Rest.substr(0, Colon);
    Rest = Colon == std::string_view::npos ? std::string_view() : Rest.substr(Colon + 1);
    // An empty PATH entry traditionally means the current folder; it is skipped here.
    if (Folder.empty()) continue;
    const std::filesystem::path Candidate = std::filesystem::path(Folder) / Name;
    std::error_code Ec;
    // The regular-file test is needed because folders usually pass the X_OK check as well.
    if (std::filesystem::is_regular_file(Candidate, Ec) && ::access(Candidate.c_str(), X_OK) == 0)
      return Candidate.string();
  }
  return {};
}

std::string FileArgument(std::string Path) {
  // "-o.pdf" becomes "./-o.pdf", which names the same file.
  if (!Path.empty() && Path[0] == '-') Path.insert(0, "./");
  return Path;
}

std::vector<std::string> SplitCommandLine(std::string_view S) {
  std::vector<std::string> Result;
  size_t I = 0;
  const size_t N = S.size();
  for (;;) {
    while (I < N && (S[I] == ' ' || S[I] == '\t' || S[I] == '\n' || S[I] == '\r')) ++I;
    if (I >= N) break;
    std::string Arg;
    bool InQuotes = false;
    while (I < N) {
      const char C = S[I];
      if (!InQuotes && (C == ' ' || C == '\t' || C == '\n' || C == '\r')) break;
      if (C == '\\') {
        size_t Slashes = 0;
        while (I < N && S[I] == '\\') {
          ++Slashes;
          ++I;
        }
        // Three backslashes and a quote give one backslash and a literal quote; two and a quote
        // give one backslash, and the quote then opens or closes a group.
        if (I < N && S[I] == '"') {
          Arg.append(Slashes / 2, '\\');
          if (Slashes % 2) {
            Arg += '"';
            ++I;
          }
          // An even count leaves the quote to the next round, where it groups.
        } else {
          Arg.append(Slashes, '\\');
        }
        continue;
      }
      if (C == '"') {
        if (InQuotes && I + 1 < N && S[I + 1] == '"') {
          Arg += '"';
          I += 2;
          continue;
        }
        InQuotes = !InQuotes;
        ++I;
        continue;
      }
      Arg += C;
      ++I;
    }
    // Pushed even when empty, so a bare pair of quotes yields an empty argument. An unclosed quote
    // runs to the end of the text.
    Result.push_back(std::move(Arg));
  }
  return Result;
}

}  // namespace ql
