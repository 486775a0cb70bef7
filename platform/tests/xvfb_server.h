// A private Xvfb server for tests that need a real X display.
// - It picks a display number no other server holds and names it only once it accepts clients
//   (-displayfd): servers started side by side by tests running in parallel never meet, and no
//   lock file or socket an earlier run left changes which number is free.
// - It never resets when its last client leaves (-noreset): a reset drops every client that is
//   connecting at that moment, so a program that probes the display and then opens it would fail
//   now and then with "cannot open display".
// - What it says on its standard error is kept for the test's failure message.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ql::test {

class TXvfbServer {
 public:
  // Starts Xvfb with one screen of Screen (width x height x depth) and waits until it names its
  // display, up to Deadline (far above its start on a busy machine). Resets: the server resets
  // when its last client leaves, as an X server does by default (for tests of that case).
  explicit TXvfbServer(const std::string& Screen = "1024x768x24", bool Resets = false,
                       std::chrono::milliseconds Deadline = std::chrono::seconds(60)) {
    std::string Pattern = (std::filesystem::temp_directory_path() / "ql_xvfb.XXXXXX").string();
    const int LogFd = ::mkostemp(Pattern.data(), O_CLOEXEC);
    if (LogFd < 0) {
      FError = "no log file for Xvfb: " + std::string(std::strerror(errno));
      return;
    }
    FLogFile = Pattern;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) {
      ::close(LogFd);
      FError = "no pipe for Xvfb: " + std::string(std::strerror(errno));
      return;
    }
    // The server writes its display number on descriptor 3.
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, LogFd, 2);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 3);
    std::vector<std::string> Arguments = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", Screen};
    if (!Resets) Arguments.push_back("-noreset");
    std::vector<char*> Argv;
    for (std::string& A : Arguments) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    const int Rc = ::posix_spawnp(&FPid, "Xvfb", &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(LogFd);
    ::close(Pipe[1]);
    if (Rc != 0) {
      ::close(Pipe[0]);
      FPid = 0;
      FError = "Xvfb did not start: " + std::string(std::strerror(Rc));
      return;
    }
    std::string Named;
    const auto End = std::chrono::steady_clock::now() + Deadline;
    bool Ended = false;  // the server closed its end: it stopped before naming a display
    while (Named.find('\n') == std::string::npos && !Ended) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
      if (Left.count() <= 0) break;
      pollfd Poll = {Pipe[0], POLLIN, 0};
      const int Ready = ::poll(&Poll, 1, static_cast<int>(Left.count()));
      if (Ready < 0 && errno == EINTR) continue;
      if (Ready <= 0) break;
      char Buffer[64];
      const ssize_t N = ::read(Pipe[0], Buffer, sizeof Buffer);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) Ended = true;
      else Named.append(Buffer, static_cast<size_t>(N));
    }
    ::close(Pipe[0]);
    char* Rest = nullptr;
    const long Number = std::strtol(Named.c_str(), &Rest, 10);
    if (Named.find('\n') == std::string::npos || Rest == Named.c_str() || Number < 0) {
      FError = Ended ? "Xvfb stopped before it named a display"
                     : "Xvfb named no display within " + std::to_string(Deadline.count() / 1000) + " s";
      if (!Named.empty()) FError += " (it wrote \"" + Named + "\")";
      Stop();
      FError += "; its log:\n" + Log();
      return;
    }
    FDisplay = ":" + std::to_string(Number);
  }

  ~TXvfbServer() {
    Stop();
    std::error_code Ec;
    if (!FLogFile.empty()) std::filesystem::remove(FLogFile, Ec);
  }
  TXvfbServer(const TXvfbServer&) = delete;
  TXvfbServer& operator=(const TXvfbServer&) = delete;

  // ":N" once the server accepts clients; empty when it has none (Error says why).
  const std::string& Display() const { return FDisplay; }
  const std::string& Error() const { return FError; }
  // What the server wrote on its standard error so far.
  std::string Log() const {
    std::ifstream In(FLogFile, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
  }

  // Ends the server (SIGTERM, SIGKILL when it has not ended after a generous wait).
  void Stop() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int Status = 0;
    while (::waitpid(FPid, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > End) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, &Status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FPid = 0;
    FDisplay.clear();
  }

 private:
  pid_t FPid = 0;
  std::string FDisplay, FError;
  std::filesystem::path FLogFile;
};

}  // namespace ql::test
