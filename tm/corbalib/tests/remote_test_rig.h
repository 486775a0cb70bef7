// A private naming service (omniNames) on a free loopback port and the test server of the remote
// memory bound in it, each a child process stopped by its process id.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ql::remotetest {

namespace fs = std::filesystem;

// Why the tests cannot run here, or empty.
inline std::string SkipReason() {
  for (const char* Tool : {QL_OMNINAMES, QL_NAMECLT, QL_CATIOR})
    if (!*Tool || access(Tool, X_OK) != 0)
      return "omniORB's tools (packages omniorb-nameserver, omniorb) are not installed";
  return {};
}

inline sockaddr_in LoopbackAddress(int Port) {
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_port = htons(static_cast<uint16_t>(Port));
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return A;
}

inline int FreePort() {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = LoopbackAddress(0);
  bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A);
  socklen_t L = sizeof A;
  getsockname(S, reinterpret_cast<sockaddr*>(&A), &L);
  close(S);
  return ntohs(A.sin_port);
}

inline bool Accepts(int Port) {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in A = LoopbackAddress(Port);
  const bool Ok = connect(S, reinterpret_cast<const sockaddr*>(&A), sizeof A) == 0;
  close(S);
  return Ok;
}

// A child process with its output in a file; killed and reaped by pid.
class TChild {
 public:
  TChild() = default;
  TChild(const std::vector<std::string>& Args, const fs::path& Output) { Start(Args, Output); }
  ~TChild() { Kill(); }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  void Start(const std::vector<std::string>& Args, const fs::path& Output) {
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    std::vector<std::string> Copy = Args;
    std::vector<char*> Argv;
    for (std::string& A : Copy) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    if (posix_spawn(&FPid, Argv[0], &Actions, nullptr, Argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&Actions);
  }
  pid_t Pid() const { return FPid; }
  // Whether it has ended (reaped then).
  bool Ended() {
    if (FPid <= 0) return true;
    int Status = 0;
    if (waitpid(FPid, &Status, WNOHANG) == FPid) {
      FPid = -1;
      return true;
    }
    return false;
  }
  void Kill() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    int Status = 0;
    waitpid(FPid, &Status, 0);
    FPid = -1;
  }

 private:
  pid_t FPid = -1;
};

inline std::string ReadFile(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The output of a command line run by the shell, stderr included.
inline std::string Run(const std::string& Command) {
  std::string Output;
  if (FILE* P = popen((Command + " 2>&1").c_str(), "r")) {
    char Buffer[4096];
    size_t N;
    while ((N = fread(Buffer, 1, sizeof Buffer, P)) > 0) Output.append(Buffer, N);
    pclose(P);
  }
  return Output;
}

class TRemoteRig {
 public:
  // Starts omniNames and (unless NoServer) the test server with ServerOptions; Error() says what
  // failed.
  explicit TRemoteRig(const std::vector<std::string>& ServerOptions = {}, bool NoServer = false) {
    char Pattern[] = "/tmp/qpr2q7p-corba-XXXXXX";
    if (!mkdtemp(Pattern)) {
      FError = "no temporary folder";
      return;
    }
    FFolder = Pattern;
    // The port was free when asked for; a server started meanwhile may take it first: omniNames
    // then ends, and starts again on another. It is up once it names its root context (a port
    // that answers may be another program's).
    const fs::path Said = FFolder / "omninames.txt";
    for (int Attempt = 1;; ++Attempt) {
      std::error_code E;
      fs::remove_all(FFolder / "ns", E);
      fs::create_directories(FFolder / "ns");
      FPort = FreePort();
      FNames.Start({QL_OMNINAMES, "-start", std::to_string(FPort), "-logdir", (FFolder / "ns").string(), "-ORBendPoint",
                    "giop:tcp:127.0.0.1:" + std::to_string(FPort)},
                   Said);
      bool Ended = false;
      const bool Up = WaitFor([&] {
        Ended = FNames.Ended();
        return Ended || (ReadFile(Said).find("Root context is") != std::string::npos && Accepts(FPort));
      });
      if (Up && !Ended) break;
      const std::string Output = ReadFile(Said);
      if (Ended && Attempt < 3 && Output.find("Address in use") != std::string::npos) continue;
      FError = (Ended ? "omniNames ended: " : "omniNames did not accept connections within 20 s: ") + Output;
      return;
    }
    if (!NoServer) StartServer(ServerOptions);
  }
  ~TRemoteRig() {
    FServer.Kill();
    FNames.Kill();
    std::error_code E;
    if (!FFolder.empty()) fs::remove_all(FFolder, E);
  }
  void StartServer(const std::vector<std::string>& Options) {
    std::vector<std::string> Args = {QL_TM_TEST_SERVER,           "--ns-port", std::to_string(FPort),
                                     "--db",     (FFolder / "db").string(), "--ready",   Ready().string(),
                                     "--log",    Log().string()};
    Args.insert(Args.end(), Options.begin(), Options.end());
    fs::remove(Ready());
    FServer.Start(Args, FFolder / "server.txt");
    if (!WaitFor([&] { return fs::exists(Ready()) || FServer.Ended(); }) || !fs::exists(Ready()))
      FError = "the test server ended or was not ready within 20 s: " + ReadFile(FFolder / "server.txt");
  }
  const std::string& Error() const { return FError; }
  int Port() const { return FPort; }
  std::u16string PortText() const {
    const std::string P = std::to_string(FPort);
    return std::u16string(P.begin(), P.end());
  }
  std::string NameServiceRef() const { return "NameService=corbaloc::127.0.0.1:" + std::to_string(FPort) + "/NameService"; }
  fs::path Folder() const { return FFolder; }
  fs::path Log() const { return FFolder / "calls.log"; }
  std::string Calls() const { return ReadFile(Log()); }
  TChild& Server() { return FServer; }

 private:
  fs::path Ready() const { return FFolder / "ready"; }
  // Up to 20 s: the programs start slowly on a busy machine.
  template <class F>
  static bool WaitFor(F&& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Done()) {
      if (std::chrono::steady_clock::now() > Deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
  }

  fs::path FFolder;
  int FPort = 0;
  std::string FError;
  TChild FNames, FServer;
};

}  // namespace ql::remotetest
