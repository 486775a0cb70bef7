// Private back-ends for the database tests: a MariaDB server of our own (its data folder made
// once per machine user by mariadb-install-db and copied for each test process, started on a Unix
// socket and a loopback port with a generated password, stopped when the process ends) and a
// temporary unixODBC configuration naming the SQLite and MariaDB ODBC drivers.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "tm/database/sql_engine.h"

namespace ql::dbtest {

namespace fs = std::filesystem;

extern "C" char** environ;

inline std::string FindProgram(const std::vector<std::string>& Candidates) {
  for (const std::string& C : Candidates)
    if (access(C.c_str(), X_OK) == 0) return C;
  return {};
}

inline std::string RandomText(size_t Length) {
  static const char Alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device Device;
  std::string Text;
  for (size_t I = 0; I < Length; ++I) Text += Alphabet[Device() % (sizeof Alphabet - 1)];
  return Text;
}

inline std::string ReadTail(const fs::path& File, size_t Count = 2000) {
  std::ifstream In(File);
  std::stringstream S;
  S << In.rdbuf();
  std::string Text = S.str();
  return Text.size() > Count ? Text.substr(Text.size() - Count) : Text;
}

// Runs a program to its end with its output in Log; the exit status, or -1 when it did not start.
inline int RunProgram(const std::vector<std::string>& Args, const fs::path& Log, int TimeoutSeconds) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const int Rc = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Rc != 0) return -1;
  int Status = 0;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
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

inline unsigned FreeLoopbackPort() {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  socklen_t Length = sizeof A;
  unsigned Port = 0;
  if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 &&
      getsockname(S, reinterpret_cast<sockaddr*>(&A), &Length) == 0)
    Port = ntohs(A.sin_port);
  close(S);
  return Port;
}

enum class TListener : uint8_t { None, Ours, Another };
// Who listens on the loopback port Port: process Pid, another process, or nobody. A port that
// answers may be another program's that took it after it was found free.
inline TListener ListenerOn(unsigned Port, pid_t Pid) {
  std::vector<std::string> Sockets;
  std::ifstream Tcp("/proc/net/tcp");
  std::string Line;
  std::getline(Tcp, Line);  // the heading
  while (std::getline(Tcp, Line)) {
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
    std::istringstream In(Line);
    std::string Slot, Local, Remote, State, Queues, Timer, Retransmits, Uid, Timeout, Inode;
    In >> Slot >> Local >> Remote >> State >> Queues >> Timer >> Retransmits >> Uid >> Timeout >> Inode;
    const size_t Colon = Local.find(':');
    if (State != "0A" || Colon == std::string::npos ||
        std::strtoul(Local.c_str() + Colon + 1, nullptr, 16) != Port)
      continue;
    Sockets.push_back("socket:[" + Inode + "]");
  }
  if (Sockets.empty()) return TListener::None;
  std::error_code E;
  for (fs::directory_iterator It("/proc/" + std::to_string(Pid) + "/fd", E), End; !E && It != End; It.increment(E)) {
    std::error_code Unread;
    const std::string Target = fs::read_symlink(It->path(), Unread).string();
    for (const std::string& Socket : Sockets)
      if (Target == Socket) return TListener::Ours;
  }
  return TListener::Another;
}

// Ends a server started for the tests (SIGTERM, SIGKILL after 30 s) and removes its folder.
inline void StopServerProcess(pid_t& Pid, fs::path& Folder) {
  if (Pid > 0) {
    kill(Pid, SIGTERM);
    int Status = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(Pid, &Status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > Deadline) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &Status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Pid = 0;
  }
  if (!Folder.empty()) {
    std::error_code E;
    fs::remove_all(Folder, E);
    Folder.clear();
  }
}

class TMariaDbTestServer {
 public:
  static TMariaDbTestServer& Instance() {
    static TMariaDbTestServer Server;
    return Server;
  }

  // False with SkipReason set when the server programs are not installed; a server that is
  // installed but fails to start is a failure (Error).
  bool Available() {
    if (!FTried) {
      FTried = true;
      Start();
    }
    return FRunning;
  }
  const std::string& SkipReason() const { return FSkipReason; }
  const std::string& Error() const { return FError; }

  std::string Socket, User = "qluser", Password, RootPassword;
  unsigned Port = 0;

  // A fresh database for one test, owned by the test user.
  std::string CreateDatabase() {
    const std::string Name = "qlt_" + std::to_string(++FDatabaseCount);
    Admin("DROP DATABASE IF EXISTS " + Name);
    Admin("CREATE DATABASE " + Name + " CHARACTER SET utf8mb4");
    return Name;
  }
  void Admin(const std::string& Sql) { FAdmin->ExecDirect(Sql); }

  // Ends the server at once (SIGKILL, as a crash would), keeping its data; then, with Again,
  // starts it on the same data, socket and port. False (Error set) when it does not come back.
  bool Crash(bool Again) {
    FAdmin.reset();
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      int Status = 0;
      waitpid(FPid, &Status, 0);
      FPid = 0;
    }
    FRunning = false;
    if (!Again) return true;
    FRunning = Launch("root", RootPassword);
    return FRunning;
  }

  ~TMariaDbTestServer() { Stop(); }

 private:
  TMariaDbTestServer() = default;

  void Start() {
    const std::string Server = FindProgram({"/usr/sbin/mariadbd", "/usr/bin/mariadbd", "/usr/sbin/mysqld"});
    const std::string Install = FindProgram({"/usr/bin/mariadb-install-db", "/usr/bin/mysql_install_db"});
    if (Server.empty() || Install.empty()) {
      FSkipReason = "the MariaDB server (package mariadb-server) is not installed";
      return;
    }
    const bool Root = geteuid() == 0;
    // The installed data folder, made once per user under a lock, copied for every process.
    const fs::path Template = fs::temp_directory_path() / ("qpr2q7p-mariadb-template-" + std::to_string(geteuid()));
    {
      const fs::path LockFile = Template.string() + ".lock";
      const int Lock = open(LockFile.c_str(), O_CREAT | O_RDWR, 0600);
      flock(Lock, LOCK_EX);
      if (!fs::exists(Template / "done")) {
        std::error_code E;
        fs::remove_all(Template, E);
        fs::create_directories(Template);
        std::vector<std::string> Args = {Install, "--no-defaults", "--datadir=" + (Template / "data").string(),
                                         "--auth-root-authentication-method=normal", "--skip-test-db",
                                         "--innodb-log-file-size=8M", "--innodb-buffer-pool-size=16M"};
        if (Root) Args.push_back("--user=root");
        if (RunProgram(Args, Template / "install.log", 180) == 0) std::ofstream(Template / "done") << "1";
      }
      flock(Lock, LOCK_UN);
      close(Lock);
      if (!fs::exists(Template / "done")) {
        FError = "mariadb-install-db failed: " + ReadTail(Template / "install.log");
        return;
      }
    }
    char Pattern[] = "/tmp/qpr2q7p-mariadb-XXXXXX";
    if (!mkdtemp(Pattern)) {
      FError = "no temporary folder";
      return;
    }
    FFolder = Pattern;
    std::error_code E;
    fs::copy(Template / "data", FFolder / "data", fs::copy_options::recursive, E);
    if (E) {
      FError = "copying the data folder failed: " + E.message();
      return;
    }
    Socket = (FFolder / "mariadb.sock").string();
    FServerProgram = Server;
    // The port was free when asked for; another server started meanwhile may take it before this
    // one binds it: then again on another.
    for (int Attempt = 1;; ++Attempt) {
      Port = FreeLoopbackPort();
      if (Launch("root", "")) break;
      if (Attempt == 3 || FFolder.empty() || FError.find("Address already in use") == std::string::npos) return;
    }
    try {
      Password = RandomText(20);
      RootPassword = RandomText(20);
      Admin("ALTER USER 'root'@'localhost' IDENTIFIED BY '" + RootPassword + "'");
      // Every host form, with the right to grant: tables made through ODBC grant themselves to it.
      for (const char* Host : {"localhost", "127.0.0.1", "%"}) {
        Admin(std::string("CREATE USER '") + User + "'@'" + Host + "' IDENTIFIED BY '" + Password + "'");
        Admin(std::string("GRANT ALL PRIVILEGES ON *.* TO '") + User + "'@'" + Host + "' WITH GRANT OPTION");
      }
    } catch (const Exception& X) {
      FError = std::string("setting up the users failed: ") + X.what();
      Stop();
      return;
    }
    FRunning = true;
  }

  // Starts mariadbd on the data folder and connects as the administrator; false (Error set) when
  // it does not answer.
  bool Launch(const std::string& AdminUser, const std::string& AdminPassword) {
    const bool Root = geteuid() == 0;
    std::vector<std::string> Args = {FServerProgram,
                                     "--no-defaults",
                                     "--datadir=" + (FFolder / "data").string(),
                                     "--socket=" + Socket,
                                     "--port=" + std::to_string(Port),
                                     "--bind-address=127.0.0.1",
                                     "--pid-file=" + (FFolder / "mariadb.pid").string(),
                                     "--log-error=" + (FFolder / "error.log").string(),
                                     // A server clears "#sql" files from its temporary folder when it
                                     // starts: a shared /tmp would lose other servers' temporary tables.
                                     "--tmpdir=" + FFolder.string(),
                                     "--innodb-log-file-size=8M",
                                     "--innodb-buffer-pool-size=16M",
                                     "--skip-name-resolve",
                                     "--character-set-server=utf8mb4"};
    if (Root) Args.push_back("--user=root");
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, (FFolder / "server.out").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    const int Rc = posix_spawn(&FPid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Rc != 0) {
      FPid = 0;
      FError = "mariadbd did not start";
      return false;
    }
    // Wait for the socket; give up after a minute or when the server ends.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    TQlMariaDbLogin Login;
    Login.Socket = Socket;
    Login.User = AdminUser;
    Login.Password = AdminPassword;
    Login.TimeoutSeconds = 5;
    while (!FAdmin) {
      int Status = 0;
      if (waitpid(FPid, &Status, WNOHANG) == FPid) {
        FPid = 0;
        FError = "mariadbd ended: " + ReadTail(FFolder / "error.log");
        return false;
      }
      if (std::chrono::steady_clock::now() > Deadline) {
        FError = "mariadbd did not answer within a minute: " + ReadTail(FFolder / "error.log");
        Stop();
        return false;
      }
      try {
        FAdmin = OpenMariaDbEngine(Login);
      } catch (const Exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return true;
  }

  void Stop() {
    FAdmin.reset();
    StopServerProcess(FPid, FFolder);
    FRunning = false;
  }

  bool FTried = false;
  bool FRunning = false;
  std::string FSkipReason, FError;
  fs::path FFolder;
  std::string FServerProgram;
  pid_t FPid = 0;
  std::unique_ptr<TQlSqlEngine> FAdmin;
  int FDatabaseCount = 0;
};

// A temporary unixODBC configuration (ODBCSYSINI/ODBCINI) with the drivers "QlSQLite3" and
// "QlMariaDB" and, once the server runs, the data source "QlMariaDbDsn".
class TOdbcTestConfig {
 public:
  static TOdbcTestConfig& Instance() {
    static TOdbcTestConfig Config;
    return Config;
  }
  const std::string& SqliteDriver() const { return FSqliteDriver; }
  const std::string& MariaDbDriver() const { return FMariaDbDriver; }
  const fs::path& Folder() const { return FFolder; }

  // Writes odbc.ini with the given data sources ("[name]" blocks).
  void WriteDataSources(const std::string& Text) { std::ofstream(FFolder / "odbc.ini") << Text; }

  ~TOdbcTestConfig() {
    std::error_code E;
    if (!FFolder.empty()) fs::remove_all(FFolder, E);
  }

 private:
  TOdbcTestConfig() {
    const std::vector<std::string> Dirs = {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/",
                                           "/usr/lib/odbc/", "/usr/lib64/"};
    for (const std::string& D : Dirs) {
      if (FSqliteDriver.empty() && fs::exists(D + "libsqlite3odbc.so")) FSqliteDriver = D + "libsqlite3odbc.so";
      if (FMariaDbDriver.empty() && fs::exists(D + "libmaodbc.so")) FMariaDbDriver = D + "libmaodbc.so";
    }
    char Pattern[] = "/tmp/qpr2q7p-odbc-XXXXXX";
    if (!mkdtemp(Pattern)) return;
    FFolder = Pattern;
    std::ofstream(FFolder / "odbcinst.ini") << "[QlSQLite3]\nDescription=SQLite3 ODBC Driver\nDriver="
                                            << FSqliteDriver << "\n\n[QlMariaDB]\nDescription=MariaDB ODBC Driver\n"
                                            << "Driver=" << FMariaDbDriver << "\n";
    WriteDataSources("");
    setenv("ODBCSYSINI", FFolder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    std::ofstream(FFolder / "user.ini") << "";
    setenv("ODBCINI", (FFolder / "user.ini").c_str(), 1);
  }

  std::string FSqliteDriver, FMariaDbDriver;
  fs::path FFolder;
};

}  // namespace ql::dbtest
