// A folder of Paradox tables shared by several writers, each in a process of its own (every other
// one in a PID namespace of its own, as a container or another machine on a shared folder would
// be), with a model of what each committed; and the faults of a shared folder (a full disk, a
// touch, odd names, two-second file times, readers that may not write, no locks, hard links), each
// with the folder's files hashed before and after.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <atomic>
#include <numeric>
#include <set>
#include <cstdarg>
#include <random>
#include <regex>
#include <sstream>

#include "core/debug_log.h"
#include "tm/database/ql_database.h"
#include "tm/database/table_folder_engine.h"
#include "tm/database/tests/local_table_peers.h"
#include "tm/database/tests/sql_test_rows.h"
#include "tm/database/tests/table_folder_processes.h"

// ---- stand-ins for file systems this machine may not have ---------------------------------------
// Switched on in a child process only: a kernel or file system without locks of open files (every
// lock asked for fails as NFS without its lock service fails), and a FAT file system, which keeps
// file times to two seconds.
namespace {
std::atomic<bool> NoFileLocks{false};
std::atomic<bool> TwoSecondTimes{false};

bool IsLockCommand(int Cmd) {
  return Cmd == F_GETLK || Cmd == F_SETLK || Cmd == F_SETLKW || Cmd == F_OFD_GETLK || Cmd == F_OFD_SETLK ||
         Cmd == F_OFD_SETLKW;
}
template <typename F>
F Real(const char* Name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}
int Fcntl(int (*Next)(int, int, ...), int Fd, int Cmd, void* Arg) {
  if (NoFileLocks && IsLockCommand(Cmd)) {
    errno = ENOLCK;
    return -1;
  }
  return Next(Fd, Cmd, Arg);
}
int Rounded(int Result, struct stat* Buf) {
  if (Result == 0 && TwoSecondTimes)
    for (timespec* T : {&Buf->st_mtim, &Buf->st_ctim, &Buf->st_atim}) T->tv_sec &= ~1L, T->tv_nsec = 0;
  return Result;
}
}  // namespace

extern "C" {
int fcntl(int Fd, int Cmd, ...) {
  static const auto Next = Real<int (*)(int, int, ...)>("fcntl");
  va_list Args;
  va_start(Args, Cmd);
  void* Arg = va_arg(Args, void*);
  va_end(Args);
  return Fcntl(Next, Fd, Cmd, Arg);
}
int fcntl64(int Fd, int Cmd, ...) {
  static const auto Next = Real<int (*)(int, int, ...)>("fcntl64");
  va_list Args;
  va_start(Args, Cmd);
  void* Arg = va_arg(Args, void*);
  va_end(Args);
  return Fcntl(Next, Fd, Cmd, Arg);
}
int stat(const char* __restrict Name, struct stat* __restrict Buf) noexcept {
  static const auto Next = Real<int (*)(const char*, struct stat*)>("stat");
  return Rounded(Next(Name, Buf), Buf);
}
int lstat(const char* __restrict Name, struct stat* __restrict Buf) noexcept {
  static const auto Next = Real<int (*)(const char*, struct stat*)>("lstat");
  return Rounded(Next(Name, Buf), Buf);
}
int fstat(int Fd, struct stat* Buf) noexcept {
  static const auto Next = Real<int (*)(int, struct stat*)>("fstat");
  return Rounded(Next(Fd, Buf), Buf);
}
}

namespace ql {
namespace {

namespace fs = std::filesystem;
using dbtest::FileBytes;
using dbtest::FolderState;
using dbtest::HiddenFiles;
using dbtest::InChild;
using dbtest::InOtherPidNamespace;

using TState = std::map<std::string, std::string>;

class SharedTableFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/ql_shared_tables_XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
  }
  void TearDown() override {
    std::error_code E;
    fs::remove_all(Folder, E);
  }
  void Peer(const std::vector<std::string>& Args) {
    int Status = 0;
    const std::string Out = dbtest::RunPeer(Args, Status);
    ASSERT_EQ(Status, 0) << Out;
  }
  // NOTES (ID key, BODY memo) of two records, as pxlib writes it; Name: the table's file name.
  void MakeNotes(const std::string& Name = "NOTES") {
    Peer({dbtest::PxTableTool(), "memo", (Folder / (Name + ".db")).string(), (Folder / (Name + ".mb")).string()});
  }
  fs::path Folder;
};

// A connection of its own to a folder of Paradox tables.
struct TConnection {
  explicit TConnection(const fs::path& Folder) {
    Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    Db.Connect();
  }
  std::string Rows(const AnsiString& Sql) { return tmtest::DataSetRows(Db, Sql); }
  void Exec(const AnsiString& Sql, const std::vector<TQlVariant>& Values = {}) { tmtest::ExecSql(Db, Sql, Values); }
  TQlDatabase Db;
};

std::string Quoted(const std::string& Table) { return "\"" + Table + "\""; }
std::string NotesRows(TConnection& C, const std::string& Table = "NOTES") {
  return C.Rows("SELECT ID, length(BODY), substr(BODY, 1, 1) FROM " + Quoted(Table) + " ORDER BY ID");
}
// What the N-th write of the killed writer gives both records.
std::string Body(int N) { return std::string(1000 + N % 7 * 500, static_cast<char>('a' + N % 7)); }
std::string BodyRows(int N) {
  const std::string Line = std::to_string(Body(N).size()) + "|" + Body(N).substr(0, 1) + "\n";
  return "1|" + Line + "2|" + Line;
}

// Text of a child's pipe read so far, without waiting.
void ReadAvailable(int Fd, std::string& Text) {
  char Buffer[4096];
  for (ssize_t N; (N = read(Fd, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, static_cast<size_t>(N));
}

// Stops Writer (a child that writes the folder again and again) while it stands between the
// renames of one write (its list of them is in the folder); false when it was not met so.
bool StopBetweenRenames(pid_t Writer, const fs::path& Folder) {
  for (int Try = 0; Try < 2000; ++Try) {
    if (!test::WaitUntil([&] { return !HiddenFiles(Folder).empty(); }, "a write-back's file")) return false;
    kill(Writer, SIGSTOP);
    int Status = 0;
    if (waitpid(Writer, &Status, WUNTRACED) != Writer || !WIFSTOPPED(Status)) return false;
    for (const std::string& Name : HiddenFiles(Folder))
      if (Name.size() > 7 && Name.compare(Name.size() - 7, 7, ".commit") == 0) return true;
    kill(Writer, SIGCONT);
  }
  return false;
}

// A writer of Table's two records killed between the renames of its N-th write, which the
// folder then holds as it left it; N, or -1 when it could not be caught so.
int KillBetweenRenames(const fs::path& Folder, const std::string& Table = "NOTES") {
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  const pid_t Writer = fork();
  if (Writer == 0) {
    close(Pipe[0]);
    try {
      TConnection C(Folder);
      for (int N = 0;; ++N) {
        // Said before its write: the write broken off is the last one said.
        const std::string Said = std::to_string(N) + "\n";
        if (write(Pipe[1], Said.data(), Said.size()) < 0) _exit(3);
        C.Exec("UPDATE " + Quoted(Table) + " SET BODY = :a", {TQlVariant(Body(N))});
      }
    } catch (...) {
    }
    _exit(1);
  }
  close(Pipe[1]);
  const bool Stopped = StopBetweenRenames(Writer, Folder);
  kill(Writer, SIGKILL);
  waitpid(Writer, nullptr, 0);
  std::string Said;
  ReadAvailable(Pipe[0], Said);
  close(Pipe[0]);
  if (!Stopped || Said.empty()) return -1;
  Said.pop_back();
  return std::stoi(Said.substr(Said.rfind('\n') + 1));
}

// What changed between two states of a folder: "none", or the names changed, added and removed;
// the digits of the hidden files' names (process ids) as "#".
std::string Changes(const TState& Before, const TState& After) {
  auto Shown = [](const std::string& Name) {
    return Name[0] == '.' ? std::regex_replace(Name, std::regex("[0-9]+"), "#") : Name;
  };
  std::vector<std::string> Lines;
  for (const auto& [Name, What] : After) {
    auto It = Before.find(Name);
    if (It == Before.end()) Lines.push_back("+" + Shown(Name));
    else if (It->second != What) Lines.push_back("~" + Shown(Name));
  }
  for (const auto& [Name, What] : Before)
    if (!After.count(Name)) Lines.push_back("-" + Shown(Name));
  std::sort(Lines.begin(), Lines.end());
  std::string Text;
  for (const std::string& L : Lines) Text += (Text.empty() ? "" : " ") + L;
  return Text.empty() ? "none" : Text;
}

// A message as the report shows it: the folder as "F", process ids in our files' names as "#".
std::string Shown(const std::string& Message, const fs::path& Folder) {
  std::string Text = Message;
  for (size_t At; (At = Text.find(Folder.string())) != std::string::npos;) Text.replace(At, Folder.string().size(), "F");
  return std::regex_replace(Text, std::regex("\\.[0-9]+(-[0-9]+)?\\.tmp"), ".#.tmp");
}

// What a connection answers, or the message that refused it.
std::string Answer(const std::function<std::string()>& Action) {
  try {
    return Action();
  } catch (const Exception& E) {
    return "refused: " + WideToUtf8(E.Message());
  }
}

// The faults of a shared folder, each as a report of what happened: the answers of the
// connections, the rows, and what changed of the folder's files (hashed) at each step.
TEST_F(SharedTableFolders, FaultsLeaveEveryWholeCopyAndSayWhy) {
  SetTableFolderWriteWait(2000);
  struct TWaitBack {
    ~TWaitBack() { SetTableFolderWriteWait(30000); }
  } WaitBack;
  const std::string TableWaits = "refused: The table 'NOTES' cannot be read: a write of it is not complete and waits to be "
                                 "completed (F/.NOTES.db.#.tmp.commit) by its writer or a connection that may write the folder";
  struct TCase {
    const char* Name;
    bool NeedsRoot;
    // Makes the folder, runs the case and reports; "skip: why" when the machine cannot.
    std::function<std::string(const fs::path&)> Run;
    // Expected; "{N}" stands for the rows of the broken-off write.
    std::string Report;
  };
  auto Broken = [&](const fs::path& F, const std::string& Table, int& N) {
    MakeNotes(Table);
    N = KillBetweenRenames(F, Table);
    return N >= 0;
  };
  // What the next connection reads of a table whose write was broken off ("{N}": that write,
  // whole), and how many of the writer's files it left.
  auto ReadNext = [&](const fs::path& F, const std::string& Table, int N) {
    const std::string Rows = Answer([&] {
      TConnection C(F);
      return NotesRows(C, Table);
    });
    return "read: " + std::string(Rows == BodyRows(N) ? "{N}" : Rows) + "hidden files: " +
           std::to_string(HiddenFiles(F).size()) + "\n";
  };
  auto KilledUnderAName = [&](const std::string& Table) {
    return [&, Table](const fs::path& F) -> std::string {
      int N = -1;
      if (!Broken(F, Table, N)) return "not caught between renames";
      return ReadNext(F, Table, N);
    };
  };
  const TCase Cases[] = {
      {"disk full while another owner's table is written in place", true,
       [&](const fs::path& F) -> std::string {
         // A small file system of its own, seen by this child alone.
         chmod(F.c_str(), 0755);
         return InChild([&]() -> std::string {
           const fs::path Small = F / "small";
           fs::create_directories(Small);
           if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=6m,mode=0777") != 0)
             return std::string("skip: no small file system may be mounted here (") + strerror(errno) + ")";
           int Status = 0;
           dbtest::RunPeer({dbtest::PxTableTool(), "memo", (Small / "NOTES.db").string(), (Small / "NOTES.mb").string()},
                           Status);
           for (const char* Name : {"NOTES.db", "NOTES.mb"}) {
             if (chown((Small / Name).c_str(), 1234, 2345) != 0 || chmod((Small / Name).c_str(), 0666) != 0)
               return std::string("cannot give the table away");
           }
           // Room for the new files beside the table, not for the table's memos grown in place too.
           const std::string New(1500000, 'w');
           struct statvfs Fs {};
           statvfs(Small.c_str(), &Fs);
           const long long Free = static_cast<long long>(Fs.f_bavail) * static_cast<long long>(Fs.f_frsize);
           std::ofstream(Small / "filler.bin") << std::string(static_cast<size_t>(Free - 4500000), 'f');
           auto Files = [&] {
             TState S = FolderState(Small);
             S.erase("filler.bin");
             return S;
           };
           auto AsOther = [&](const std::function<std::string(TConnection&)>& Action) {
             return InChild([&]() -> std::string {
               if (setuid(65534) != 0) return "cannot become another user";
               return Answer([&] {
                 TConnection C(Small);
                 return Action(C);
               });
             });
           };
           std::string Report;
           TState Before = Files();
           Report += "write: " + Shown(AsOther([&](TConnection& C) {
                                   C.Exec("UPDATE NOTES SET BODY = :a", {TQlVariant(New)});
                                   return std::string("written");
                                 }),
                                 Small) +
                     "\n";
           TState After = Files();
           Report += "files: " + Changes(Before, After) + "\n";
           Report += "read while full: " + Shown(AsOther([](TConnection& C) { return NotesRows(C); }), Small) + "\n";
           Report += "files: " + Changes(After, Files()) + "\n";
           fs::remove(Small / "filler.bin");
           Report += "read with room: " + Shown(AsOther([](TConnection& C) { return NotesRows(C); }), Small);
           Report += "files: " + Changes(Before, Files()) + "\n";
           struct stat St {};
           stat((Small / "NOTES.mb").c_str(), &St);
           Report += "owner: " + std::to_string(St.st_uid) + "\n";
           return Report;
         });
       },
       "write: refused: Cannot write F/NOTES.mb: No space left on device; the write of NOTES.db is kept beside it and "
       "is completed by the next connection that can write it\n"
       "files: +.NOTES.db.#.tmp.commit +.NOTES.db.#.tmp.db +.NOTES.mb.#.tmp.mb ~NOTES.mb\n"
       "read while full: " +
           TableWaits +
           "\nfiles: none\n"
           "read with room: 1|1500000|w\n2|1500000|w\n"
           "files: ~NOTES.db ~NOTES.mb\n"
           "owner: 1234\n"},
      {"a touch between a kill and the next connection", false,
       [&](const fs::path& F) -> std::string {
         int N = -1;
         if (!Broken(F, "NOTES", N)) return "not caught between renames";
         const TState Before = FolderState(F);
         // A backup or sync tool sets the times of every file.
         for (const auto& Entry : fs::directory_iterator(F)) {
           const timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
           utimensat(AT_FDCWD, Entry.path().c_str(), Times, AT_SYMLINK_NOFOLLOW);
         }
         const std::string Touched = "touched: " + Changes(Before, FolderState(F)) + "\n";
         return Touched + ReadNext(F, "NOTES", N);
       },
       "touched: none\nread: {N}hidden files: 0\n"},
      {"a table name with a newline", false, KilledUnderAName("NO\nTES"), "read: {N}hidden files: 0\n"},
      {"a table name with a tab", false, KilledUnderAName("NO\tTES"), "read: {N}hidden files: 0\n"},
      {"two-second file times (a FAT folder's, stood in for)", false,
       [&](const fs::path& F) -> std::string {
         MakeNotes();
         const std::string Blobs = FileBytes(F / "NOTES.mb");
         const size_t Long = Blobs.find(std::string(600, 'm'));
         if (Long == std::string::npos) return "no long memo in the blob file";
         return InChild([&]() -> std::string {
           TwoSecondTimes = true;
           // The two writes inside one two-second step, as on FAT.
           const auto Now = [] { return std::chrono::system_clock::now().time_since_epoch(); };
           test::WaitUntil([&] { return Now() % std::chrono::seconds(2) < std::chrono::milliseconds(200); },
                           "the start of a two-second step");
           TConnection C(F);
           std::string Report = "read: " + NotesRows(C);
           // Another program writes the long memo anew in place: same file, same size.
           dbtest::Patch(F / "NOTES.mb", Long, std::string(600, 'n'));
           const TState Before = FolderState(F);
           Report += "write: " + Shown(Answer([&] {
                                         C.Exec("UPDATE NOTES SET BODY = 'short' WHERE ID = 1");
                                         return std::string("written");
                                       }),
                                       F) +
                     "\n";
           Report += "files: " + Changes(Before, FolderState(F)) + "\n";
           TConnection Next(F);
           return Report + "read: " + NotesRows(Next);
         });
       },
       "read: 1|6|k\n2|600|m\n"
       "write: refused: The table 'NOTES' was changed by another program since it was read: connect again to write it\n"
       "files: none\n"
       "read: 1|6|k\n2|600|n\n"},
      {"a reader that may not write meets a half-renamed table", true,
       [&](const fs::path& F) -> std::string {
         chmod(F.c_str(), 0755);
         int N = -1;
         if (!Broken(F, "NOTES", N)) return "not caught between renames";
         const TState Before = FolderState(F);
         const std::string Read = Shown(InChild([&]() -> std::string {
                                          if (setuid(65534) != 0) return "cannot become another user";
                                          return Answer([&] {
                                            TConnection C(F);
                                            return NotesRows(C);
                                          });
                                        }),
                                        F);
         // Told that the write waits, or (killed once all its renames were made) the write whole.
         std::string Report =
             "other user reads: " + (Read == TableWaits || Read == BodyRows(N) ? std::string("waits or {N}") : Read) + "\n";
         Report += "files: " + Changes(Before, FolderState(F)) + "\n";
         const std::string Rows = Answer([&] {
           TConnection C(F);
           return NotesRows(C);
         });
         return Report + "owner reads: " + (Rows == BodyRows(N) ? "{N}" : Rows);
       },
       "other user reads: waits or {N}\nfiles: none\nowner reads: {N}"},
      {"a folder without locks of open files (stood in for)", false,
       [&](const fs::path& F) -> std::string {
         MakeNotes();
         const TState Before = FolderState(F);
         std::string Report = InChild([&]() -> std::string {
           NoFileLocks = true;
           TConnection C(F);
           std::string Said = "read: " + NotesRows(C);
           Said += "write: " + Shown(Answer([&] {
                                       C.Exec("UPDATE NOTES SET BODY = 'x'");
                                       return std::string("written");
                                     }),
                                     F);
           return Said + "\n";
         });
         Report += "files: " + Changes(Before, FolderState(F)) + "\n";
         // A broken-off write there is never judged without locks: its table waits, said so.
         int N = -1;
         fs::remove_all(F);
         fs::create_directories(F);
         if (!Broken(F, "NOTES", N)) return "not caught between renames";
         const TState Left = FolderState(F);
         Report += "broken write, read: " + Shown(InChild([&]() -> std::string {
                                                   NoFileLocks = true;
                                                   return Answer([&] {
                                                     TConnection C(F);
                                                     return NotesRows(C);
                                                   });
                                                 }),
                                                 F) +
                   "\n";
         Report += "files: " + Changes(Left, FolderState(F)) + "\n";
         const std::string Rows = Answer([&] {
           TConnection C(F);
           return NotesRows(C);
         });
         return Report + "with locks: " + (Rows == BodyRows(N) ? "{N}" : Rows);
       },
       "read: 1|6|k\n2|600|m\n"
       "write: refused: The folder F gives no locks of open files (No locks available): its tables are read here but "
       "never written, as two writers could not be kept apart\n"
       "files: none\n"
       "broken write, read: " +
           TableWaits + "\nfiles: none\nwith locks: {N}"},
      {"a table file with a second hard link", false,
       [&](const fs::path& F) -> std::string {
         MakeNotes();
         fs::create_hard_link(F / "NOTES.db", F / "NOTES-copy.bin");
         fs::create_hard_link(F / "NOTES.mb", F / "NOTES-copy.mb.bin");
         const TState Before = FolderState(F);
         std::string Report = "write: " + Answer([&] {
           TConnection C(F);
           C.Exec("UPDATE NOTES SET BODY = 'linked' WHERE ID = 2");
           return std::string("written");
         }) + "\n";
         const TState After = FolderState(F);
         Report += "files: " + Changes(Before, After) + "\n";
         Report += std::string("both names alike: ") +
                   (After.at("NOTES.db") == After.at("NOTES-copy.bin") && After.at("NOTES.mb") == After.at("NOTES-copy.mb.bin")
                        ? "yes"
                        : "no") +
                   "\n";
         TConnection C(F);
         return Report + "read: " + NotesRows(C);
       },
       "write: written\nfiles: ~NOTES-copy.bin ~NOTES-copy.mb.bin ~NOTES.db ~NOTES.mb\nboth names alike: yes\n"
       "read: 1|6|k\n2|6|l\n"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (Case.NeedsRoot && geteuid() != 0) {
      std::cout << "[ skipped  ] " << Case.Name << ": another user is needed\n";
      continue;
    }
    for (const auto& Entry : fs::directory_iterator(Folder)) fs::remove_all(Entry.path());
    const std::string Report = Case.Run(Folder);
    if (Report.rfind("skip: ", 0) == 0) {
      std::cout << "[ skipped  ] " << Case.Name << ": " << Report.substr(6) << "\n";
      continue;
    }
    EXPECT_EQ(Report, Case.Report);
  }
}

// ---- several writers ----------------------------------------------------------------------------

// What writer W gives its own record in round R, and the record it inserts then.
std::string WriterBody(int W, int R) { return std::string(300 + W * 97 + R, static_cast<char>('a' + W)); }
int64_t OwnRecord(int W) { return 100 + W; }
int64_t InsertedRecord(int W, int R) { return 1000 + W * 1000 + R; }

// A writer in a process of its own (Own: in a PID namespace of its own, as the first process of
// it): it says its process id as this process knows it ("pid N"), then each statement once it is
// committed ("u R", "i R"), and "done", or "failed: why".
pid_t StartWriter(const fs::path& Folder, int W, int Rounds, bool Own, int& Out) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    auto Say = [&](const std::string& Line) {
      if (write(Pipe[1], Line.data(), Line.size()) < 0) _exit(3);
    };
    auto Write = [&] {
      try {
        TConnection C(Folder);
        for (int R = 0; R < Rounds; ++R) {
          C.Exec("UPDATE NOTES SET BODY = :a WHERE ID = :b", {TQlVariant(WriterBody(W, R)), TQlVariant(OwnRecord(W))});
          Say("u " + std::to_string(R) + "\n");
          C.Exec("INSERT INTO NOTES (ID, BODY) VALUES (:a, :b)", {TQlVariant(InsertedRecord(W, R)), TQlVariant(WriterBody(W, R))});
          Say("i " + std::to_string(R) + "\n");
        }
        Say("done\n");
      } catch (const Exception& E) {
        Say("failed: " + WideToUtf8(E.Message()) + "\n");
      }
    };
    if (Own && unshare(CLONE_NEWPID) == 0) {
      const pid_t Writer = fork();
      if (Writer == 0) {
        Write();
        _exit(0);
      }
      Say("pid " + std::to_string(Writer) + "\n");
      waitpid(Writer, nullptr, 0);
      _exit(0);
    }
    Say("pid " + std::to_string(getpid()) + "\n");
    Write();
    _exit(0);
  }
  close(Pipe[1]);
  fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
  Out = Pipe[0];
  return Child;
}

// Several writers of one table at once, every other one in its own PID namespace: each updates
// its own record round after round and inserts a record of its own each round; some are killed
// (SIGKILL) at a random moment, inside a write-back or between statements. The model of what
// each committed: every record ends with its writer's last committed update (or, for a killed
// writer, the one it was writing), none with another's memo, every committed insert is there
// (and at most the one a killed writer was writing beside them), the writers not killed finish
// without a failure, and the table reads whole with pxlib.
TEST_F(SharedTableFolders, WritersAtOnceAndKilledLoseNoCommittedUpdate) {
  const fs::path Table = Folder / "NOTES.db";
  struct TCase {
    const char* Name;
    int Writers;
    int Rounds;
    int Kills;
  };
  const TCase Cases[] = {{"two writers", 2, 12, 0},
                         {"four writers", 4, 6, 0},
                         {"two writers, one killed", 2, 12, 1},
                         {"four writers, two killed", 4, 6, 2},
                         {"four writers, three killed", 4, 6, 3}};
  unsigned Seed = 1;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::mt19937 Random(Seed++);
    for (const auto& Entry : fs::directory_iterator(Folder)) fs::remove_all(Entry.path());
    MakeNotes();
    {
      TConnection C(Folder);
      for (int W = 0; W < Case.Writers; ++W)
        C.Exec("INSERT INTO NOTES (ID, BODY) VALUES (:a, 'none')", {TQlVariant(OwnRecord(W))});
    }
    struct TWriter {
      pid_t Child = -1, Pid = -1;
      int Out = -1;
      std::string Said;
      bool Ended = false;
      // A kill at a random point: once it said this many commits, then at once or inside a write-back.
      int KillAfter = -1;
      bool InWriteBack = false;
      bool Killed = false;
    };
    std::vector<TWriter> Writers(static_cast<size_t>(Case.Writers));
    std::vector<int> Order(Writers.size());
    std::iota(Order.begin(), Order.end(), 0);
    std::shuffle(Order.begin(), Order.end(), Random);
    for (int K = 0; K < Case.Kills; ++K) {
      TWriter& V = Writers[static_cast<size_t>(Order[static_cast<size_t>(K)])];
      V.KillAfter = static_cast<int>(Random() % static_cast<unsigned>(2 * Case.Rounds - 3)) + 1;
      V.InWriteBack = Random() % 2 == 0;
    }
    for (int W = 0; W < Case.Writers; ++W) {
      TWriter& V = Writers[static_cast<size_t>(W)];
      V.Child = StartWriter(Folder, W, Case.Rounds, W % 2 == 1, V.Out);
      ASSERT_GT(V.Child, 0);
    }
    auto Commits = [](const std::string& Said) {
      return std::count(Said.begin(), Said.end(), 'u') + std::count(Said.begin(), Said.end(), 'i');
    };
    const bool AllEnded = test::WaitUntil(
        [&] {
          bool All = true;
          for (TWriter& V : Writers) {
            ReadAvailable(V.Out, V.Said);
            if (V.Pid < 0 && V.Said.rfind("pid ", 0) == 0) V.Pid = std::stoi(V.Said.substr(4));
            // One inside a write-back not met by then is killed after its next commit.
            const auto Said = Commits(V.Said);
            if (V.KillAfter >= 0 && !V.Killed && V.Pid > 0 && Said >= V.KillAfter &&
                (!V.InWriteBack || !HiddenFiles(Folder).empty() || Said > V.KillAfter)) {
              kill(V.Pid, SIGKILL);
              V.Killed = true;
            }
            if (!V.Ended && waitpid(V.Child, nullptr, WNOHANG) == V.Child) V.Ended = true;
            All = All && V.Ended;
          }
          return All;
        },
        "the writers", std::chrono::seconds(120));
    ASSERT_TRUE(AllEnded);
    for (TWriter& V : Writers) {
      ReadAvailable(V.Out, V.Said);
      close(V.Out);
    }
    TConnection C(Folder);
    int Inserted = 0;
    for (int W = 0; W < Case.Writers; ++W) {
      SCOPED_TRACE("writer " + std::to_string(W));
      const TWriter& V = Writers[static_cast<size_t>(W)];
      // What it committed: the last update and insert it said.
      int Update = -1, Insert = -1;
      std::istringstream Lines(V.Said);
      for (std::string Line; std::getline(Lines, Line);) {
        if (Line.rfind("u ", 0) == 0) Update = std::stoi(Line.substr(2));
        if (Line.rfind("i ", 0) == 0) Insert = std::stoi(Line.substr(2));
        EXPECT_EQ(Line.rfind("failed", 0), std::string::npos) << Line;
      }
      const bool Done = V.Said.find("done\n") != std::string::npos;
      EXPECT_EQ(V.Killed, V.KillAfter >= 0);
      if (!V.Killed) {
        EXPECT_TRUE(Done) << V.Said;
      }
      const std::string Own = C.Rows("SELECT BODY FROM NOTES WHERE ID = " + std::to_string(OwnRecord(W)));
      std::set<std::string> Allowed{(Update < 0 ? std::string("none") : WriterBody(W, Update)) + "\n"};
      // Killed while it wrote the next update: that one may stand.
      if (V.Killed && !Done && Insert == Update && Update + 1 < Case.Rounds) Allowed.insert(WriterBody(W, Update + 1) + "\n");
      EXPECT_TRUE(Allowed.count(Own)) << "its own record holds " << Own.substr(0, 20) << "... (" << Own.size() << ")";
      for (int R = 0; R < Case.Rounds; ++R) {
        const std::string Row = C.Rows("SELECT BODY FROM NOTES WHERE ID = " + std::to_string(InsertedRecord(W, R)));
        // Committed: there; the one a killed writer was writing: there or not; none after.
        const bool Writing = V.Killed && !Done && R == Insert + 1 && Update == R;
        if (R <= Insert) EXPECT_EQ(Row, WriterBody(W, R) + "\n") << "insert " << R;
        else if (Writing) EXPECT_TRUE(Row.empty() || Row == WriterBody(W, R) + "\n") << "insert " << R;
        else EXPECT_EQ(Row, "") << "insert " << R;
        Inserted += !Row.empty();
      }
    }
    EXPECT_EQ(C.Rows("SELECT COUNT(*) FROM NOTES"), std::to_string(2 + Case.Writers + Inserted) + "\n");
    C.Db.Disconnect();
    EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{}) << "a killed writer's files stayed";
    int Status = 0;
    const std::string Dump = dbtest::RunPeer({dbtest::PxTableTool(), "dump", Table.string()}, Status);
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(Dump.find("error"), std::string::npos) << Dump.substr(0, 200);
  }
}

// A writer paused (SIGSTOP) between the renames of its write while another connection, which
// read the table before, writes a second record; then resumed: the second writer waits for the
// first, and both updates stand, each record with its own writer's memo, the table whole.
TEST_F(SharedTableFolders, WriterPausedBetweenItsRenamesLosesNoOtherUpdate) {
  MakeNotes();
  const fs::path Stop = Folder.string() + ".stop";
  int Said = -1;
  // The first writer updates the first record again and again, each body telling its write.
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  const pid_t First = fork();
  if (First == 0) {
    close(Pipe[0]);
    try {
      TConnection C(Folder);
      for (int N = 0; !fs::exists(Stop); ++N) {
        C.Exec("UPDATE NOTES SET BODY = :a WHERE ID = 1", {TQlVariant(Body(N))});
        const std::string Line = std::to_string(N) + "\n";
        if (write(Pipe[1], Line.data(), Line.size()) < 0) _exit(3);
      }
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  close(Pipe[1]);
  fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
  // The second writer connects and reads before the first is paused.
  int Second[2], Go[2];
  ASSERT_EQ(pipe(Second), 0);
  ASSERT_EQ(pipe(Go), 0);
  const pid_t Other = fork();
  if (Other == 0) {
    close(Second[0]);
    close(Go[1]);
    std::string Answer;
    try {
      TConnection C(Folder);
      Answer = "read " + C.Rows("SELECT COUNT(*) FROM NOTES");
      char Byte;
      if (read(Go[0], &Byte, 1) != 1) _exit(3);
      C.Exec("UPDATE NOTES SET BODY = :a WHERE ID = 2", {TQlVariant(std::string(777, 'z'))});
      Answer += "written";
    } catch (const Exception& E) {
      Answer += WideToUtf8(E.Message());
    }
    if (write(Second[1], Answer.data(), Answer.size()) < 0) _exit(3);
    _exit(0);
  }
  close(Second[1]);
  close(Go[0]);
  ASSERT_TRUE(StopBetweenRenames(First, Folder));
  // The second writes now, while the first stands between its renames: it waits for the first
  // (asleep in its wait for the folder's writer) or, without a lock between them, writes at once.
  ASSERT_EQ(write(Go[1], "g", 1), 1);
  close(Go[1]);
  auto Waiting = [&] {
    std::ifstream Syscall("/proc/" + std::to_string(Other) + "/syscall");
    long Number = -1;
    Syscall >> Number;
    return Number == 35 || Number == 230;  // nanosleep, clock_nanosleep
  };
  int OtherStatus = 0;
  bool OtherEnded = false;
  ASSERT_TRUE(test::WaitUntil(
      [&] { return Waiting() || (OtherEnded = waitpid(Other, &OtherStatus, WNOHANG) == Other); },
      "the second writer to wait or end"));
  kill(First, SIGCONT);
  if (!OtherEnded) {
    ASSERT_TRUE(test::WaitUntil([&] { return waitpid(Other, &OtherStatus, WNOHANG) == Other; }, "the second writer"));
  }
  std::string Answer;
  ReadAvailable(Second[0], Answer);
  close(Second[0]);
  EXPECT_EQ(Answer, "read 2\nwritten");
  std::ofstream(Stop) << "stop";
  int Status = 0;
  ASSERT_TRUE(test::WaitUntil([&] { return waitpid(First, &Status, WNOHANG) == First; }, "the first writer"));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "every write of the first writer succeeded";
  std::string Numbers;
  ReadAvailable(Pipe[0], Numbers);
  close(Pipe[0]);
  fs::remove(Stop);
  ASSERT_FALSE(Numbers.empty());
  Numbers.pop_back();
  Said = std::stoi(Numbers.substr(Numbers.rfind('\n') + 1));
  TConnection C(Folder);
  const std::string Line = std::to_string(Body(Said).size()) + "|" + Body(Said).substr(0, 1) + "\n";
  EXPECT_EQ(NotesRows(C), "1|" + Line + "2|777|z\n");
  C.Db.Disconnect();
  EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
  const std::string Dump = dbtest::RunPeer({dbtest::PxTableTool(), "dump", (Folder / "NOTES.db").string()}, Status);
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(Dump.find("error"), std::string::npos) << Dump.substr(0, 200);
}

}  // namespace
}  // namespace ql
