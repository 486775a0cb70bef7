// A named pipe in a private folder for tests of code that must refuse one. Opening a pipe for
// reading waits for a writer: if the code under test still waits after a few seconds, a writer
// opens and closes the pipe, so that such a fault fails its test instead of hanging the suite.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace ql::test {

class TNamedPipe {
 public:
  TNamedPipe() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "ql_pipe.XXXXXX").string();
    if (::mkdtemp(Pattern.data())) FFolder = Pattern;
    FPath = FFolder / "pipe.txt";
    if (::mkfifo(FPath.c_str(), 0600) != 0) FPath.clear();
    FWatchdog = std::thread([this] {
      for (int Tick = 0; Tick < 50 && !FDone; ++Tick) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (FDone || FPath.empty()) return;
      const int Fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (Fd >= 0) ::close(Fd);
    });
  }
  ~TNamedPipe() {
    FDone = true;
    FWatchdog.join();
    std::error_code Ec;
    std::filesystem::remove_all(FFolder, Ec);
  }
  TNamedPipe(const TNamedPipe&) = delete;
  TNamedPipe& operator=(const TNamedPipe&) = delete;

  // Empty when the pipe could not be made.
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FFolder, FPath;
  std::atomic<bool> FDone{false};
  std::thread FWatchdog;
};

}  // namespace ql::test
