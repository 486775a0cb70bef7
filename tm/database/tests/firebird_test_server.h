// A private Firebird server for the Interbase tests: a configuration folder of our own (the
// installed plugins and messages linked in, a copy of the empty security database with a
// generated SYSDBA password), the server on a loopback port, stopped when the process ends.
// The server finds its folder through FIREBIRD in its own environment only.
#pragma once

#include <functional>

#include "tm/database/tests/db_test_servers.h"

namespace ql::dbtest {

class TFirebirdTestServer {
 public:
  static TFirebirdTestServer& Instance() {
    static TFirebirdTestServer Server;
    return Server;
  }

  // False with SkipReason set when the server is not installed; one that is installed but does
  // not start is a failure (Error).
  bool Available() {
    if (!FTried) {
      FTried = true;
      Start();
    }
    return FRunning;
  }
  const std::string& SkipReason() const { return FSkipReason; }
  const std::string& Error() const { return FError; }

  std::string User = "SYSDBA", Password;
  unsigned Port = 0;

  // "127.0.0.1/port": the address part of a database name.
  std::string Address() const { return "127.0.0.1/" + std::to_string(Port); }

  // A fresh database file for one test, made through the server; its file name.
  std::string CreateDatabase() {
    const fs::path File = FFolder / "data" / ("qlt_" + std::to_string(++FDatabaseCount) + ".fdb");
    const fs::path Script = FFolder / "create.sql";
    std::ofstream(Script) << "CREATE DATABASE '" << Address() << ":" << File.string() << "' USER '" << User
                          << "' PASSWORD '" << Password << "' DEFAULT CHARACTER SET UTF8;\n";
    if (Run({FIsql, "-q", "-b", "-i", Script.string()}, FFolder / "isql.log", false) != 0)
      throw QlDBException(Utf8ToWide("creating the database failed: " + ReadTail(FFolder / "isql.log")));
    return File.string();
  }

  // The tests share Instance(); a test of this helper makes one of its own.
  TFirebirdTestServer() = default;
  ~TFirebirdTestServer() { Stop(); }
  TFirebirdTestServer(const TFirebirdTestServer&) = delete;
  TFirebirdTestServer& operator=(const TFirebirdTestServer&) = delete;

  // Called with each port chosen, before the server is started on it (a test takes it there).
  std::function<void(unsigned Port)> OnPortChosen;

 private:

  // Runs a program to its end (at most a minute); with Own the server's environment.
  int Run(const std::vector<std::string>& Args, const fs::path& Log, bool Own) {
    pid_t Pid = Spawn(Args, Log, Own);
    if (Pid <= 0) return -1;
    int Status = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(Pid, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > Deadline) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &Status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }

  pid_t Spawn(const std::vector<std::string>& Args, const fs::path& Log, bool Own) {
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
      const std::string Entry = *E;
      if (Own && (Entry.rfind("FIREBIRD=", 0) == 0 || Entry.rfind("FIREBIRD_LOCK=", 0) == 0)) continue;
      Env.push_back(Entry);
    }
    if (Own) {
      Env.push_back("FIREBIRD=" + FFolder.string());
      Env.push_back("FIREBIRD_LOCK=" + (FFolder / "lock").string());
    }
    std::vector<char*> Argv, Envp;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    for (const std::string& E : Env) Envp.push_back(const_cast<char*>(E.c_str()));
    Envp.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&Actions, FFolder.c_str());
    pid_t Pid = 0;
    const int Rc = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    return Rc == 0 ? Pid : -1;
  }

  static bool PortAnswers(unsigned Port) {
    const int S = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    const bool Ok = connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0;
    close(S);
    return Ok;
  }

  void Start() {
    const std::string Server = FindProgram({"/usr/sbin/firebird", "/opt/firebird/bin/firebird"});
    FIsql = FindProgram({"/usr/bin/isql-fb", "/opt/firebird/bin/isql"});
    const fs::path Root = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
    const fs::path Security = "/var/lib/firebird/3.0/system/security3.fdb";
    if (Server.empty() || FIsql.empty() || !fs::exists(Root / "plugins") || !fs::exists(Security)) {
      FSkipReason = "the Firebird server (packages firebird3.0-server, firebird3.0-utils) is not installed";
      return;
    }
    char Pattern[] = "/tmp/qpr2q7p-firebird-XXXXXX";
    if (!mkdtemp(Pattern)) {
      FError = "no temporary folder";
      return;
    }
    FFolder = Pattern;
    std::error_code E;
    fs::create_directories(FFolder / "lock", E);
    fs::create_directories(FFolder / "data", E);
    for (const char* Entry : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf"})
      if (fs::exists(Root / Entry)) fs::create_symlink(Root / Entry, FFolder / Entry, E);
    fs::copy_file(Security, FFolder / "security3.fdb", E);
    if (E) {
      FError = "copying the security database failed: " + E.message();
      return;
    }
    static int Servers = 0;
    const std::string Name = "qlfb" + std::to_string(getpid()) + "_" + std::to_string(++Servers);
    std::ofstream(FFolder / "databases.conf") << "security.db = " << (FFolder / "security3.fdb").string() << "\n";
    const auto Configure = [&] {
      std::ofstream(FFolder / "firebird.conf") << "RemoteServicePort = " << Port << "\nRemoteBindAddress = 127.0.0.1\n"
                                               << "IpcName = " << Name << "\nSecurityDatabase = "
                                               << (FFolder / "security3.fdb").string()
                                               << "\nAuthServer = Srp\nUserManager = Srp\nServerMode = Super\n";
    };
    Port = FreeLoopbackPort();
    Configure();
    // The password goes into the security database before the server opens it.
    Password = RandomText(16);
    const fs::path Script = FFolder / "sysdba.sql";
    std::ofstream(Script) << "CONNECT '" << (FFolder / "security3.fdb").string() << "' USER SYSDBA;\n"
                          << "CREATE OR ALTER USER SYSDBA PASSWORD '" << Password << "';\nCOMMIT;\n";
    if (Run({FIsql, "-q", "-b", "-i", Script.string()}, FFolder / "isql.log", true) != 0) {
      FError = "setting the SYSDBA password failed: " + ReadTail(FFolder / "isql.log");
      Stop();
      return;
    }
    fs::remove(Script, E);
    // The port was free when asked for; another program may take it before the server binds it,
    // and the server then waits on without a word while the port answers: it is up only once it
    // listens there itself, else it is stopped and started again on another port.
    for (int Attempt = 1;; ++Attempt) {
      if (OnPortChosen) OnPortChosen(Port);
      FPid = Spawn({Server}, FFolder / "server.log", true);
      if (FPid <= 0) {
        FPid = 0;
        FError = "the Firebird server did not start";
        Stop();
        return;
      }
      TListener Listener = TListener::None;
      const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      // Another's listener is taken for one only when it stays while ours is not there.
      auto TakenSince = std::chrono::steady_clock::time_point::max();
      while ((Listener = ListenerOn(Port, FPid)) != TListener::Ours) {
        const auto Now = std::chrono::steady_clock::now();
        if (Listener != TListener::Another) TakenSince = std::chrono::steady_clock::time_point::max();
        else if (TakenSince == std::chrono::steady_clock::time_point::max()) TakenSince = Now;
        if (Now - TakenSince > std::chrono::seconds(2)) break;
        int Status = 0;
        if (waitpid(FPid, &Status, WNOHANG) == FPid) {
          FPid = 0;
          FError = "the Firebird server ended: " + ReadTail(FFolder / "server.log");
          Stop();
          return;
        }
        if (Now > Deadline) {
          FError = "the Firebird server did not answer within a minute: " + ReadTail(FFolder / "server.log");
          Stop();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (Listener == TListener::Ours && PortAnswers(Port)) break;
      fs::path KeepFolder;
      StopServerProcess(FPid, KeepFolder);
      if (Attempt == 3) {
        FError = "the Firebird server's port was taken by another program three times";
        Stop();
        return;
      }
      Port = FreeLoopbackPort();
      Configure();
    }
    FRunning = true;
  }

  void Stop() {
    StopServerProcess(FPid, FFolder);
    FRunning = false;
  }

  bool FTried = false;
  bool FRunning = false;
  std::string FSkipReason, FError, FIsql;
  fs::path FFolder;
  pid_t FPid = 0;
  int FDatabaseCount = 0;
};

}  // namespace ql::dbtest
