#include "tm/database/table_folder_engine.h"

#include <paradox.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "platform/file_replacement.h"
#include "tm/database/database_strings.h"
#include "tm/database/dbase_index.h"
#include "tm/database/dbase_table.h"
#include "tm/database/folder_table.h"
#include "tm/database/language_drivers.h"
#include "tm/database/paradox_table.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sqlite_statement.h"
#include "tm/database/table_commit.h"
#include "tm/database/table_folder_files.h"
#include "tm/database/table_mirror.h"

namespace ql {

namespace {

using namespace tablefolder;

using TStmt = TSqlitePrepared;

TTable::TStamp StampOf(const fs::path& File) {
  struct stat St;
  if (::stat(File.c_str(), &St) != 0) return {};
  return {static_cast<uint64_t>(St.st_ino), static_cast<uint64_t>(St.st_size),
          St.st_mtim.tv_sec * 1000000000LL + St.st_mtim.tv_nsec, St.st_ctim.tv_sec * 1000000000LL + St.st_ctim.tv_nsec};
}

// How long a writer waits for another connection's write of the folder to end.
std::atomic<int> WriteWaitMs{30000};

class TFolderState {
 public:
  TFolderState(fs::path Folder, TQlTableFormat Format, AnsiString Password)
      : Folder(std::move(Folder)), Format(Format), Password(std::move(Password)) {}
  ~TFolderState() {
    if (Db) sqlite3_set_authorizer(Db, nullptr, nullptr);
  }

  const fs::path Folder;
  const TQlTableFormat Format;
  const AnsiString Password;
  std::unique_ptr<TQlSqlEngine> Inner;
  sqlite3* Db = nullptr;
  std::map<AnsiString, TTable> Tables;  // by upper-case name
  std::set<AnsiString> Dirty;           // upper-case names written since the last write-back
  std::set<AnsiString> DirtyBefore;     // those at the start of the transaction
  std::vector<AnsiString>* Collect = nullptr;
  AnsiString Denied;  // why the authorizer refused the statement being prepared

  const char* Extension() const { return Format == TQlTableFormat::Paradox ? ".db" : ".dbf"; }

  TFolderLock Lock{Folder};
  // The final names of writes broken off that this connection could not complete: the tables
  // they belong to are refused, naming the list, until a connection that may write completes them.
  std::map<std::string, std::string> Waiting;  // upper-case final name -> list

  // Readers wait for a write's renames, up to the writers' deadline; past it (a writer stopped
  // between its renames) they read without, and the tables it puts in place wait for it.
  struct TFilesLock {
    TFolderLock& L;
    bool Held;
    TFilesLock(TFolderLock& L, bool Exclusive) : L(L), Held(L.LockFiles(Exclusive, Exclusive ? -1 : WriteWaitMs.load())) {}
    ~TFilesLock() {
      if (Held) L.UnlockFiles();
    }
  };

  // Completes the writes that gone writers broke off (only while holding the writer's byte, so
  // that no other writer runs meanwhile), and removes the files of those killed before their
  // list stood. What cannot be completed here is noted in Waiting.
  void CompleteBrokenWrites() {
    const bool MayWrite = Lock.HoldsWriter();
    TFilesLock Files(Lock, MayWrite);
    Waiting.clear();
    for (const std::string& Name : FolderNames(Folder)) {
      if (!EndsWith(Name, CommitMark) || TempFileWriter(Name) <= 0) continue;
      if (CompleteCommit(Folder, Folder / Name, MayWrite) != TCompletion::Waits) continue;
      for (const std::string& Final : ListedFinals(Folder / Name)) Waiting[Upper(Final)] = Name;
    }
    if (!MayWrite) return;
    for (const std::string& Name : FolderNames(Folder)) {
      const long Writer = TempFileWriter(Name);
      // A list is only ever completed or dropped, never removed with its files: one left (its
      // writer killed since, or its files not writable here) stays for a connection that can.
      if (Writer > 0 && !EndsWith(Name, CommitMark))
        RemoveIfWriterGone(Folder / Name, [&] { return ListedForCommit(Folder, Name); });
    }
  }

  void Open() {
    // The mirror is a private database on disk (SQLite removes its file at once, and it goes
    // with the connection) with a page cache of a few MB: a table of any size is read, and its
    // rows passed over, in that memory, not held whole.
    Inner = OpenSqliteEngine("", true);
    Db = SqliteHandle(*Inner);
    Exec(Db, "PRAGMA cache_size = -4096");
    Exec(Db, "PRAGMA synchronous = OFF");
    // A write-back that was killed once its new files were complete is completed; the files of
    // one killed before are removed. Neither is ever read as a table.
    // Only a folder with files of a write left to complete or remove is written by connecting.
    const std::vector<std::string> Names = FolderNames(Folder);
    const bool Left = std::any_of(Names.begin(), Names.end(), [](const std::string& N) { return TempFileWriter(N) > 0; });
    const bool Writer = Left && Lock.TakeWriter(0);
    {
      TFilesLock Files(Lock, Writer);
      CompleteBrokenWrites();
      const TFolderListing Listing(Folder);
      for (const std::string& Name : FolderNames(Folder)) {
        if (TempFileWriter(Name) != 0) continue;
        const fs::path P = Folder / Name;
        if (!SameTextAscii(P.extension().string(), Extension()) || P.stem().string().empty()) continue;
        Load(P);
      }
    }
    if (Writer) Lock.DropWriter();
    sqlite3_set_authorizer(Db, &Authorize, this);
    Authorizing = true;
  }

  // Before a statement that writes (or a transaction): this connection becomes the folder's one
  // writer, completes what gone writers broke off, and reads again the tables written since it
  // read them, so that its write starts from what the files hold.
  void BeginWrite(const std::vector<AnsiString>& Names) {
    if (!Lock.HoldsWriter()) {
      const int Wait = WriteWaitMs.load();
      if (!Lock.TakeWriter(Wait)) {
        if (!Lock.NoWrites().empty()) Fail(Lock.NoWrites());
        const AnsiString Name = Names.empty() ? AnsiString("*") : Names.front();
        Fail(WideToUtf8(ql::Format(res::STableBusy, {Utf8ToWide(Name), Utf8ToWide(Folder.string()), (Wait + 999) / 1000})));
      }
      CompleteBrokenWrites();
    }
    Refresh();
  }
  // The writer's byte goes once nothing waits to be written.
  void EndWrite() {
    if (Lock.HoldsWriter() && Dirty.empty() && !Deferring && sqlite3_get_autocommit(Db) && !InTransaction)
      Lock.DropWriter();
  }
  // EndWrite as its scope ends, however it ends.
  struct TEndWrite {
    TFolderState& S;
    ~TEndWrite() { S.EndWrite(); }
  };
  bool InTransaction = false;  // between the engine's StartTransaction and its Commit or Rollback

  // Whether another connection wrote the table since this one read it.
  bool Changed(const TTable& T) { return StampOf(T.File) != T.Stamp || Lock.Writes(Upper(T.Name)) != T.Writes; }
  // Reads again the tables that changed since they were read and that this connection has not
  // changed itself since (only outside a transaction of the mirror).
  void Refresh() {
    if (!sqlite3_get_autocommit(Db)) return;
    std::vector<AnsiString> Stale;
    for (const auto& [Key, T] : Tables)
      if (!Dirty.count(Key) && Changed(T)) Stale.push_back(Key);
    if (Stale.empty()) return;
    for (sqlite3_stmt* S = sqlite3_next_stmt(Db, nullptr); S; S = sqlite3_next_stmt(Db, S))
      if (sqlite3_stmt_busy(S)) sqlite3_reset(S);
    TFilesLock Files(Lock, false);
    const TFolderListing Listing(Folder);
    for (const AnsiString& Key : Stale) Reload(Key);
  }

  // Statements name the tables they write as they are prepared.
  static int Authorize(void* Self, int Action, const char* A, const char* B, const char*, const char*) {
    auto* State = static_cast<TFolderState*>(Self);
    const char* Table = nullptr;
    switch (Action) {
      case SQLITE_INSERT:
      case SQLITE_UPDATE:
      case SQLITE_DELETE:
      case SQLITE_CREATE_TABLE:
      case SQLITE_DROP_TABLE: Table = A; break;
      case SQLITE_CREATE_INDEX:
      case SQLITE_DROP_INDEX: Table = B; break;
      // A renamed table would lose its file: the tables' layout changes only by making them anew.
      case SQLITE_ALTER_TABLE: return State->Collect ? SQLITE_DENY : SQLITE_OK;
      default: return SQLITE_OK;
    }
    if (State->Collect && Table && strncmp(Table, "sqlite_", 7) != 0) {
      // A table that could not be written back is not written at all: the statement is refused
      // before it changes a row, with the field that stops it.
      auto It = State->Tables.find(Upper(Table));
      if (It != State->Tables.end() && !It->second.ReadOnlyField.empty() && Action != SQLITE_CREATE_TABLE) {
        State->Denied = ReadOnlyMessage(It->second);
        return SQLITE_DENY;
      }
      if (It != State->Tables.end() && !It->second.NotWritten.empty() && Action != SQLITE_CREATE_TABLE) {
        State->Denied = It->second.NotWritten;
        return SQLITE_DENY;
      }
      State->Collect->push_back(Table);
    }
    return SQLITE_OK;
  }

  // ---- reading the files ----

  void Load(const fs::path& File) {
    TTable T;
    T.Name = File.stem().string();
    T.File = File;
    if (Tables.count(Upper(T.Name))) return;  // "a.db" beside "A.DB": the first one
    // Something else at a table's name is listed as a table that says what stands there.
    AnsiString Problem;
    const int Fd = OpenRegularFile(File, Problem);
    if (Fd < 0) {
      T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
      Tables[Upper(T.Name)] = std::move(T);
      return;
    }
    struct TFdCloser {
      int Fd;
      ~TFdCloser() { ::close(Fd); }
    } FdCloser{Fd};
    TakeStamp(T, Fd);
    if (const AnsiString List = WaitingList(T); !List.empty()) {
      T.Refusal = WideToUtf8(ql::Format(res::STableWriteWaits, {Utf8ToWide(T.Name), Utf8ToWide((Folder / List).string())}));
      Tables[Upper(T.Name)] = std::move(T);
      return;
    }
    LoadAlone(T, Fd);
    NoteLinks(T);
    Tables[Upper(T.Name)] = std::move(T);
  }

  // Reads one table; a file that is no table of the folder's kind, or a damaged one, refuses that
  // table alone (the statements that name it say why), never the folder and its other tables.
  // Key lines of its .qlx whose fields repeat their values are passed over: the table is read
  // without that key, and says why it has none.
  void LoadAlone(TTable& T, int Fd) {
    for (bool Retry = true;; Retry = false) {
      SkipQlxKeys = !Retry;
      try {
        if (Format == TQlTableFormat::Paradox) LoadParadox(T, Fd);
        else LoadDBase(T, Fd);
        if (!Retry) T.NoKeyReason += (T.NoKeyReason.empty() ? "" : "; ") + QlxRepeats(T);
        SkipQlxKeys = false;
        return;
      } catch (const Exception& E) {
        T.Refusal = WideToUtf8(E.Message());
      } catch (const std::exception& E) {
        T.Refusal = "The table '" + T.Name + "' cannot be read: " + E.what();
      }
      SkipQlxKeys = false;
      const size_t Unique = T.Refusal.rfind("UNIQUE constraint failed: ", 0);
      const bool Repeats = Retry && Unique != AnsiString::npos;
      DropPartial(T);
      // Read without its .qlx keys, a table whose own key repeats is damaged (Paradox keeps a
      // key's values apart): said so, not in the words of the mirror's constraint.
      if (!Retry && Unique != AnsiString::npos) T.Refusal = RepeatedKeyRefusal(T, T.Refusal);
      if (!Repeats) return;
      TTable Again;
      Again.Name = T.Name;
      Again.File = T.File;
      T = std::move(Again);
      TakeStamp(T, Fd);
      ::lseek(Fd, 0, SEEK_SET);
    }
  }
  bool SkipQlxKeys = false;  // the table being read again without the keys of its .qlx

  void TakeStamp(TTable& T, int Fd) {
    T.Stamp = StampOf(T.File);
    T.Identity = FilesIdentity(T, FileIdentityOf(Fd));
    T.Writes = Lock.Writes(Upper(T.Name));
  }
  // What the table's file (Table) and its memo or blob file hold: another program may write a
  // memo in place alone. (Taken before a dBase table's header tells which memo file is its own.)
  std::string FilesIdentity(const TTable& T, const TFileIdentity& Table) {
    std::string Text = Table.Text();
    for (const char* Memo : Format == TQlTableFormat::Paradox ? std::vector<const char*>{".mb"}
                                                               : std::vector<const char*>{".dbt", ".fpt"})
      Text += " " + FileIdentityOf(SiblingFile(Folder, T.Name, Memo)).Text();
    return Text;
  }
  // The list of a broken write that puts one of T's files in place; empty when there is none.
  AnsiString WaitingList(const TTable& T) {
    for (const auto& [Final, List] : Waiting) {
      const fs::path P(Final);
      if (SameTextAscii(P.stem().string(), T.Name)) return List;
    }
    return {};
  }

  // "UNIQUE constraint failed: T.A, T.B" as the refusal of the damaged table T.
  static AnsiString RepeatedKeyRefusal(const TTable& T, const AnsiString& Message) {
    AnsiString Fields;
    const AnsiString List = Message.substr(std::strlen("UNIQUE constraint failed: "));
    for (size_t Start = 0; Start < List.size();) {
      const size_t End = std::min(List.find(", ", Start), List.size());
      AnsiString Column = List.substr(Start, End - Start);
      // Each column is named after its table (whose mirror has the table's name).
      const size_t Named = T.Name.size();
      if (Column.size() > Named && Column[Named] == '.' && SameTextAscii(Column.substr(0, Named), T.Name))
        Column.erase(0, Named + 1);
      Fields += (Fields.empty() ? "" : ";") + Column;
      Start = End + 2;
    }
    return "The table " + T.File.string() + " is damaged: its key (" + Fields +
           ") holds the same value in more than one record";
  }

  // The index lines of a .qlx as this reading takes them.
  std::vector<TIndexLine> QlxLines(const std::string& Text, std::vector<TPassedIndexLine>* Passed = nullptr) const {
    std::vector<TIndexLine> Lines = ParseIndexLines(Text, Passed);
    if (SkipQlxKeys) std::erase_if(Lines, [](const TIndexLine& L) { return L.Kind != "index"; });
    return Lines;
  }
  AnsiString QlxRepeats(const TTable& T) {
    std::string Text;
    bool Exists = false;
    AnsiString Problem, Keys;
    ReadSideFile(SideFile(Folder, T, ".qlx"), Text, Exists, Problem);
    for (const TIndexLine& L : ParseIndexLines(Text)) {
      if (L.Kind == "index") continue;
      AnsiString Fields;
      for (const AnsiString& F : L.Fields) Fields += (Fields.empty() ? "" : ";") + F;
      Keys += (Keys.empty() ? "" : ", ") + Fields;
    }
    return "the key fields its file " + SideFile(Folder, T, ".qlx").filename().string() + " names (" + Keys +
           ") repeat their values: no key is taken from it";
  }

  // Why a dBase table has no key, from what stands beside it; empty when nothing does.
  AnsiString DBaseNoKeyReason(const TTable& T, bool ProductionIndex, const std::vector<dbase::TIndexTag>& Tags,
                              const AnsiString& IndexError) {
    std::vector<AnsiString> Why;
    if (!IndexError.empty()) Why.push_back("its index files cannot be read (" + IndexError + ")");
    const fs::path Mdx = SiblingFile(Folder, T.Name, ".mdx");
    std::error_code E;
    const bool HasMdx = fs::exists(fs::symlink_status(Mdx, E));
    if (ProductionIndex && !HasMdx)
      Why.push_back("its production index " + SideFile(Folder, T, ".mdx").filename().string() +
                    ", which its header names, is missing");
    if (!ProductionIndex && HasMdx)
      Why.push_back(Mdx.filename().string() + " beside it is not read: the table's header names no production index");
    for (const dbase::TIndexTag& Tag : Tags) {
      const bool Ndx = SameTextAscii(Tag.File.extension().string(), ".ndx");
      const AnsiString Index = Ndx ? "the index " + Tag.File.filename().string()
                                   : "the tag '" + Tag.Name + "' of " + Tag.File.filename().string();
      if (!Tag.Unique) Why.push_back(Index + " (" + Tag.Expression + ") is not unique");
      else if (!Tag.Plain) Why.push_back(Index + " (" + Tag.Expression + ") is over an expression, not plain field names");
    }
    AnsiString Text;
    for (const AnsiString& W : Why) Text += (Text.empty() ? "" : "; ") + W;
    return Text;
  }

  // What a failed reading of T left in the connection goes.
  void DropPartial(TTable& T) {
    // What was read of it goes: it stays listed by name, with the reason.
    if (!sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    const AnsiString Mirror = MirrorName(T.Name);
    if (!Mirror.empty()) {
      sqlite3_set_authorizer(Db, nullptr, nullptr);
      sqlite3_exec(Db, ("DROP TABLE " + Q(Mirror)).c_str(), nullptr, nullptr, nullptr);
      if (Authorizing) sqlite3_set_authorizer(Db, &Authorize, this);
    }
    T.Columns.clear();
    T.IndexKey.clear();
    T.ReadOnlyField.clear();
  }
  bool Authorizing = false;  // the authorizer is set (after the first reading of the folder)
  // A link at the name of the table's file or of one of its side files: the table is read
  // through it, and a write is refused naming the link (it would put a file in the link's place,
  // and the file the link leads to would keep the old rows).
  void NoteLinks(TTable& T) {
    AnsiString Link = LinkAt(T.File);
    for (const std::string& Name : NamesStarting(Folder, T.Name)) {
      if (!Link.empty()) break;
      const fs::path P(Name);
      const bool Side = SameTextAscii(P.stem().string(), T.Name) &&
                        (Format == TQlTableFormat::Paradox
                             ? SameTextAscii(P.extension().string(), ".mb") || SameTextAscii(P.extension().string(), ".px")
                             : SameTextAscii(P.extension().string(), T.MemoExtension));
      if (Side || SameTextAscii(Name, T.Name + ".qlx") ||
          (Format == TQlTableFormat::DBase && dbase::IsIndexFileOf(Name, T.Name, true)))
        Link = LinkAt(Folder / Name);
    }
    if (!Link.empty()) T.NotWritten = WideToUtf8(ql::Format(res::STableNotWritten, {Utf8ToWide(T.Name), Utf8ToWide(Link)}));
  }

  static AnsiString ReadOnlyMessage(const TTable& T) {
    return "The table '" + T.Name + "' holds the field '" + T.ReadOnlyField +
           "' of a type that is read here but not written: nothing is written to the table";
  }

  void CreateMirror(const TTable& T, int KeyCount, const std::vector<TIndexLine>& Indexes) {
    tablefolder::CreateMirror(Db, T, Format, KeyCount, Indexes);
  }
  // Reads the index lines beside T and makes its mirror; false with T refused when something else
  // stands at their name.
  bool MakeMirror(TTable& T, int KeyCount) {
    std::string IndexText;
    bool HasIndexFile = false;
    if (!ReadSide(Folder, T, ".qlx", IndexText, HasIndexFile)) return false;
    std::vector<TPassedIndexLine> Passed;
    CreateMirror(T, KeyCount, QlxLines(IndexText, &Passed));
    // Said where the table then has no key, in place of advice to write the file that is there.
    for (const TPassedIndexLine& Line : Passed)
      if (!Line.Why.empty())
        T.NoKeyReason += (T.NoKeyReason.empty() ? "" : "; ") +
                       ("in its file " + SideFile(Folder, T, ".qlx").filename().string() + ", " + Line.Why);
    return true;
  }

  void LoadParadox(TTable& T, int Fd) {
    ReadParadox(T, Fd, {Db, Folder, Password, [this](TTable& Table, int KeyCount) { return MakeMirror(Table, KeyCount); }});
  }

  void LoadDBase(TTable& T, int Fd) {
    uint64_t Size = 0;
    std::string Header = dbase::ReadHeader(T.File, Fd, Size);
    dbase::CheckFile(T.File, Header, Size);
    // The table is read from the file that was looked at and opened.
    const dbase::TFileFacts Facts = dbase::ReadFacts(T.File, std::move(Header), Size);
    T.Ldid = Facts.Ldid;
    T.CodePage = Facts.CodePage;
    T.ReadingNote = Facts.CodePageNote;
    T.MemoExtension = Facts.MemoExtension();
    if (!CodePageKnown(T)) return;
    std::vector<AnsiString> Names;
    for (const dbase::TField& F : Facts.Fields) {
      T.Columns.push_back(TColumn{F.Name, F.Type, F.Length, F.Decimals, F.Flags});
      Names.push_back(F.Name);
    }
    // Its memo and index files are looked at before anything reads them: whatever else stands at
    // one of their names refuses the table, named (memos read as empty would be lost, an index
    // passed over would no longer match the table).
    const bool HasMemo = Facts.HasMemo();
    for (const std::string& Name : NamesStarting(Folder, T.Name)) {
      if (!(HasMemo && SameTextAscii(Name, T.Name + T.MemoExtension)) && !dbase::IsIndexFileOf(Name, T.Name, Facts.ProductionIndex))
        continue;
      AnsiString Problem = NotARegularFile(Folder / Name);
      if (Problem.empty()) Problem = UnreadableSideFile(Folder / Name);
      if (!Problem.empty()) {
        T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
        return;
      }
    }
    // A damaged index file leaves the table readable without its key; a write over it is refused.
    std::vector<dbase::TIndexTag> Tags;
    AnsiString IndexError;
    try {
      Tags = dbase::ReadIndexTags(Folder, T.Name, Facts.ProductionIndex, Names);
      T.IndexKey = dbase::KeyOfTags(Tags);
    } catch (const Exception& E) {
      IndexError = WideToUtf8(E.Message());
    }
    if (T.IndexKey.empty()) T.NoKeyReason = DBaseNoKeyReason(T, Facts.ProductionIndex, Tags, IndexError);
    if (!MakeMirror(T, 0)) return;
    dbase::FillMirror(Db, T.Name, T.File, Fd, T.CodePage);
  }

  // ---- writing the files back ----

  bool MirrorHas(const AnsiString& Name) { return !MirrorName(Name).empty(); }

  // A table a statement made: a file of the table's own name, which must be a plain name.
  TTable& NewTable(const AnsiString& Name) {
    if (!IsPlainSqlName(Name)) Fail("'" + Name + "' is not a valid table name");
    TTable T;
    T.Name = Name;
    T.File = Folder / (Name + Extension());
    return Tables.emplace(Upper(Name), std::move(T)).first->second;
  }
  // The table of that name, also one made since the last write-back; nullptr when there is none.
  TTable* FindTable(const AnsiString& Name) {
    auto It = Tables.find(Upper(Name));
    if (It != Tables.end()) return &It->second;
    const AnsiString Spelled = MirrorName(Name);
    return Spelled.empty() ? nullptr : &NewTable(Spelled);
  }

  // After every statement: the tables it wrote are written back, or, inside a transaction, once it
  // ends (a COMMIT given as a statement too).
  void Wrote(const std::vector<AnsiString>& Names) {
    const TEndWrite End{*this};
    for (const AnsiString& N : Names) Dirty.insert(Upper(N));
    if (!Dirty.empty() && !Deferring && sqlite3_get_autocommit(Db) && !InTransaction) WriteBack();
  }
  // Before a statement: one that writes makes this connection the writer; one that reads sees
  // what other connections wrote since.
  void BeforeStatement(const std::vector<AnsiString>& Writes) {
    if (!Writes.empty()) BeginWrite(Writes);
    else if (!Lock.HoldsWriter()) Refresh();
  }
  // The tables the statements of Sql write, as they are prepared (nothing runs).
  std::vector<AnsiString> CollectWrites(const AnsiString& Sql) {
    std::vector<AnsiString> Writes;
    const char* Tail = Sql.c_str();
    while (Tail && *Tail) {
      sqlite3_stmt* S = nullptr;
      Collect = &Writes;
      const int Rc = sqlite3_prepare_v2(Db, Tail, -1, &S, &Tail);
      Collect = nullptr;
      sqlite3_finalize(S);
      if (Rc != SQLITE_OK) break;
    }
    Denied.clear();
    return Writes;
  }
  // While on, the write-back waits for Drain (or the end of the connection): a run of writes
  // rewrites each table once instead of once a statement.
  bool Deferring = false;
  // While writes are deferred, the mirror's rows change in one transaction of its own (a
  // transaction a statement costs about as much as the statement), committed before the
  // write-back and before anything else that needs the mirror outside a transaction.
  bool Batching = false;
  void BeginBatch() {
    if (Batching || !Deferring || InTransaction || !sqlite3_get_autocommit(Db)) return;
    Exec(Db, "BEGIN");
    Batching = true;
  }
  void EndBatch() {
    if (!Batching) return;
    Batching = false;
    if (sqlite3_get_autocommit(Db)) return;
    try {
      Exec(Db, "COMMIT");
    } catch (...) {
      DropBatch();
      throw;
    }
  }
  // The batch's changes are gone (rolled back by SQLite after a failure, or not committed): the
  // mirror holds what the files hold again, and nothing waits to be written.
  void DropBatch() {
    Batching = false;
    if (!sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    Dirty.clear();
    EndWrite();
  }

  void WriteBack() {
    // Write statements that ran hold the tables until reset; a reload may need to drop one.
    for (sqlite3_stmt* S = sqlite3_next_stmt(Db, nullptr); S; S = sqlite3_next_stmt(Db, S))
      if (sqlite3_stmt_busy(S) && !sqlite3_stmt_readonly(S)) sqlite3_reset(S);
    std::set<AnsiString> Pending;
    Pending.swap(Dirty);
    AnsiString Failure;
    for (const AnsiString& Key : Pending) {
      try {
        WriteTable(Key);
      } catch (const Exception& E) {
        if (Failure.empty()) Failure = WideToUtf8(E.Message());
        ReloadAfterFailure(Key);
      } catch (const std::exception& E) {
        if (Failure.empty()) Failure = E.what();
        ReloadAfterFailure(Key);
      }
    }
    if (!Failure.empty()) Fail(Failure);
  }

  // A write that failed once its list stood is completed now if it can be; else the table
  // waits for it, said so.
  void ReloadAfterFailure(const AnsiString& Key) {
    if (Lock.HoldsWriter()) CompleteBrokenWrites();
    TFilesLock Files(Lock, false);
    Reload(Key);
  }

  // After a failed write-back the table is read again, so that it holds what its file holds.
  void Reload(const AnsiString& Key) {
    auto It = Tables.find(Key);
    try {
      const AnsiString Name = MirrorName(Key);
      if (!Name.empty()) {
        sqlite3_set_authorizer(Db, nullptr, nullptr);
        Exec(Db, "DROP TABLE " + Q(Name));
        sqlite3_set_authorizer(Db, &Authorize, this);
      }
      if (It != Tables.end()) {
        const fs::path File = It->second.File;
        Tables.erase(It);
        std::error_code E;
        if (fs::exists(File, E)) Load(File);
      }
    } catch (const Exception&) {
      sqlite3_set_authorizer(Db, &Authorize, this);
    }
  }

  AnsiString MirrorName(const AnsiString& Name) { return tablefolder::MirrorName(Db, Name); }

  void WriteTable(const AnsiString& Key) {
    auto It = Tables.find(Key);
    const AnsiString Name = MirrorName(Key);
    if (Name.empty()) {
      // Dropped: its files go.
      if (It == Tables.end()) return;
      const TTable& T = It->second;
      // Only the files of the table: whatever else stands at their names stays.
      for (const char* Extra : {"", ".px", ".mb", ".qlx"}) {
        const fs::path File = *Extra ? SiblingFile(Folder, T.Name, Extra) : T.File;
        bool Missing = false;
        if (NotARegularFile(File, &Missing).empty() && !Missing) RemoveQuietly(File);
      }
      // A dBase table's memo file and production index go with it.
      for (const char* Extra : {T.MemoExtension, ".mdx"}) {
        const fs::path Sibling = SiblingFile(Folder, T.Name, Extra);
        std::error_code E;
        if (Format == TQlTableFormat::DBase && fs::exists(Sibling, E)) RemoveQuietly(Sibling);
      }
      Tables.erase(It);
      return;
    }
    TTable& T = It == Tables.end() ? NewTable(Name) : It->second;
    if (!T.Refusal.empty()) Fail(T.Refusal);
    if (!T.ReadOnlyField.empty()) Fail(ReadOnlyMessage(T));
    if (!T.NotWritten.empty()) Fail(T.NotWritten);
    TCommitUnder Commits(Lock);
    {
      // What the file holds, not when it was written: a time stamp can be set by anyone, and a
      // FAT folder keeps it to two seconds.
      std::error_code E;
      if (fs::exists(T.File, E) &&
          (FilesIdentity(T, FileIdentityOf(T.File)) != T.Identity || Lock.Writes(Upper(T.Name)) != T.Writes))
        Fail("The table '" + T.Name + "' was changed by another program since it was read: connect again to write it");
    }
    const TMirrorLayout Layout = MirrorLayout(Db, T, Name, Format);
    const std::vector<TColumn>& Columns = Layout.Columns;
    CheckTextsFit(Db, T, Name, Columns, !Layout.Key.empty() ? Layout.Key : T.IndexKey, Format);
    TStmt Rows(Db, MirrorRowsSelect(Name, Layout));
    if (Format == TQlTableFormat::Paradox) WriteParadox(Folder, T, Columns, Layout.KeyCount, Rows);
    else WriteDBase(T, Columns, Name);
    T.Stamp = StampOf(T.File);
    T.Identity = FilesIdentity(T, FileIdentityOf(T.File));
    T.Writes = Lock.CountWrite(Upper(T.Name));
    T.Columns = Columns;
    // The index definitions the file cannot keep, and the lines of the user's that are not read
    // here, as they stand.
    const fs::path IndexFile = SiblingFile(Folder, T.Name, ".qlx");
    std::string Kept;
    {
      std::string Text;
      bool Exists = false;
      AnsiString Problem;
      std::vector<TPassedIndexLine> Passed;
      if (ReadSideFile(IndexFile, Text, Exists, Problem) && Exists) ParseIndexLines(Text, &Passed);
      for (const TPassedIndexLine& Line : Passed) Kept += Line.Line + '\n';
    }
    if (Layout.Indexes.empty() && Kept.empty()) {
      bool Missing = false;
      if (NotARegularFile(IndexFile, &Missing).empty() && !Missing) RemoveQuietly(IndexFile);
    } else {
      const fs::path Temp = ReserveBeside(IndexFile, ".qlx");
      // Straight through the held file, unbuffered: a write the disk refuses is seen here, with
      // its reason, and never at a close that could not tell of it.
      const std::string Lines = IndexLinesText(Layout.Indexes) + Kept;
      const int Fd = HeldFd(Temp);
      const int Error = Fd < 0 ? EBADF : WriteAllBytes(Fd, Lines.data(), Lines.size()) ? 0 : errno;
      if (Error) {
        RemoveQuietly(Temp);
        Fail("Cannot write " + IndexFile.string() + ": " + strerror(Error));
      }
      PutInPlace(Temp, IndexFile);
    }
  }

  void WriteDBase(TTable& T, const std::vector<TColumn>& Columns, const AnsiString& Mirror) {
    std::vector<dbase::TField> Fields;
    for (const TColumn& C : Columns) Fields.push_back({C.Name, C.Type, C.Length, C.Decimals, C.Flags});
    const dbase::TFileHelpers Helpers{ReserveBeside, RemoveUnlessKept, PutInPlaceTogether};
    // The code page the file's texts are in now; a new language driver has them written anew.
    int FileCodePage = T.CodePage;
    std::error_code E;
    if (fs::exists(T.File, E)) FileCodePage = dbase::ReadFacts(T.File).CodePage;
    dbase::WriteTable(Db, Mirror, T.Name, T.File, Folder, Fields, T.CodePage, T.Ldid, FileCodePage, Helpers);
  }
};

class TFolderStatement : public TQlSqlStatement {
 public:
  TFolderStatement(std::shared_ptr<TFolderState> State, std::unique_ptr<TQlSqlStatement> Inner,
                   std::vector<AnsiString> Writes, bool RowStatement)
      : FState(std::move(State)), FInner(std::move(Inner)), FWrites(std::move(Writes)), FRowStatement(RowStatement) {}
  int ParamCount() const override { return FInner->ParamCount(); }
  void Bind(int Index, const TQlVariant& Value) override { FInner->Bind(Index, Value); }
  void Execute() override {
    // Only statements on rows run inside a batch; any other (of transactions, of the tables'
    // layout) ends it first.
    if (!FRowStatement) FState->EndBatch();
    FState->BeforeStatement(FWrites);
    if (FRowStatement && !FWrites.empty()) FState->BeginBatch();
    try {
      FInner->Execute();
    } catch (...) {
      // A failure that rolled the whole batch back (SQLite does so for some) lost its writes:
      // nothing of the run is written, and the failure says why.
      if (FState->Batching && sqlite3_get_autocommit(FState->Db)) FState->DropBatch();
      FState->EndWrite();
      throw;
    }
    FState->Wrote(FWrites);
  }
  const std::vector<TQlColumnInfo>& Columns() const override { return FInner->Columns(); }
  bool Fetch(std::vector<TQlVariant>& Row) override { return FInner->Fetch(Row); }
  int64_t RowsAffected() const override { return FInner->RowsAffected(); }

 private:
  std::shared_ptr<TFolderState> FState;
  std::unique_ptr<TQlSqlStatement> FInner;
  std::vector<AnsiString> FWrites;
  bool FRowStatement;
};

// Whether the statement reads or changes rows (and nothing else): its first word.
bool IsRowStatement(const AnsiString& Sql) {
  size_t At = Sql.find_first_not_of(" \t\r\n(");
  if (At == AnsiString::npos) return false;
  size_t End = At;
  while (End < Sql.size() && std::isalpha(static_cast<unsigned char>(Sql[End]))) ++End;
  const AnsiString Word = Upper(Sql.substr(At, End - At));
  for (const char* Row : {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "WITH", "VALUES"})
    if (Word == Row) return true;
  return false;
}

class TFolderEngine : public TQlTableFolderEngine {
 public:
  explicit TFolderEngine(std::shared_ptr<TFolderState> State) : FState(std::move(State)) {}

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    std::vector<AnsiString> Writes;
    std::unique_ptr<TQlSqlStatement> Inner;
    FState->Collect = &Writes;
    FState->Denied.clear();
    try {
      Inner = FState->Inner->Prepare(Sql);
    } catch (const QlDBException& E) {
      FState->Collect = nullptr;
      if (!FState->Denied.empty()) Fail(FState->Denied);
      Explain(E);
      throw;
    }
    FState->Collect = nullptr;
    return std::make_unique<TFolderStatement>(FState, std::move(Inner), std::move(Writes), IsRowStatement(Sql));
  }
  void ExecDirect(const AnsiString& Sql) override {
    FState->EndBatch();
    FState->BeforeStatement(FState->CollectWrites(Sql));
    std::vector<AnsiString> Writes;
    FState->Collect = &Writes;
    FState->Denied.clear();
    try {
      FState->Inner->ExecDirect(Sql);
    } catch (const QlDBException& E) {
      FState->Collect = nullptr;
      const AnsiString Denied = FState->Denied;
      // What ran before the failing statement stays: its tables are written all the same.
      if (!Writes.empty() && sqlite3_get_autocommit(FState->Db)) {
        try {
          FState->Wrote(Writes);
        } catch (const Exception&) {
        }
      }
      FState->EndWrite();
      if (!Denied.empty()) Fail(Denied);
      Explain(E);
      throw;
    }
    FState->Collect = nullptr;
    FState->Wrote(Writes);
  }
  std::vector<AnsiString> TableNames() override {
    std::vector<AnsiString> Names = FState->Inner->TableNames();
    for (const auto& [Key, T] : FState->Tables)
      if (!T.Refusal.empty()) Names.push_back(T.Name);
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    RequireUnlocked(Table);
    return FState->Inner->TableColumns(Table);
  }
  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    RequireUnlocked(Table);
    std::vector<AnsiString> Names = FState->Inner->KeyFields(Table);
    if (Names.empty() && FState->Format == TQlTableFormat::DBase) {
      auto It = FState->Tables.find(Upper(Table));
      if (It != FState->Tables.end()) Names = It->second.IndexKey;
    }
    return Names;
  }
  AnsiString QuoteName(const AnsiString& Name) const override { return Q(Name); }
  AnsiString DBMSName() override { return FState->Format == TQlTableFormat::Paradox ? "Paradox" : "dBase"; }
  AnsiString DatabaseName() override { return FState->Folder.string(); }
  // A transaction is one writer's: others wait for its end.
  void StartTransaction() override {
    FState->EndBatch();
    FState->BeginWrite({});
    try {
      FState->Inner->StartTransaction();
    } catch (...) {
      FState->EndWrite();
      throw;
    }
    FState->InTransaction = true;
    FState->DirtyBefore = FState->Dirty;
  }
  void Commit() override {
    FState->Inner->Commit();
    FState->InTransaction = false;
    FState->Wrote({});
  }
  void Rollback() override {
    FState->Inner->Rollback();
    FState->InTransaction = false;
    // The tables hold what they held before the transaction: what was written before it and
    // waits for its write-back (deferred) still does.
    FState->Dirty = FState->DirtyBefore;
    FState->EndWrite();
  }
  bool InTransaction() override { return FState->InTransaction || (!FState->Batching && FState->Inner->InTransaction()); }
  void DeferWrites(bool On) override {
    if (!On) FState->EndBatch();
    FState->Deferring = On;
  }
  void Drain() override {
    FState->EndBatch();
    if (!FState->Dirty.empty() && sqlite3_get_autocommit(FState->Db) && !FState->InTransaction) FState->WriteBack();
    FState->EndWrite();
  }

  void CreateTableFromDefs(const AnsiString& TableName, const std::vector<TQlFieldDef>& Fields,
                           const std::vector<TQlIndexDef>& Indexes) override {
    if (!IsPlainSqlName(TableName)) Fail("'" + TableName + "' is not a valid table name");
    RequireUnlocked(TableName);  // something else at the table's name says what it is
    FState->EndBatch();
    FState->BeginWrite({TableName});
    const TFolderState::TEndWrite End{*FState};
    if (FState->Tables.count(Upper(TableName)) || FState->MirrorHas(TableName))
      Fail("The table '" + TableName + "' exists already");
    AnsiString Sql = "CREATE TABLE " + Q(TableName) + " (";
    for (size_t I = 0; I < Fields.size(); ++I) {
      const TQlFieldDef& F = Fields[I];
      if (!IsPlainSqlName(F.Name)) Fail("'" + F.Name + "' is not a valid field name");
      AnsiString Type;
      switch (F.DataType) {
        case ftString:
        case ftWideString:
        case ftFixedChar: Type = "VARCHAR(" + std::to_string(F.Size > 0 ? F.Size : 1) + ")"; break;
        case ftSmallint: Type = "SMALLINT"; break;
        case ftInteger:
        case ftWord:
        case ftAutoInc: Type = "INTEGER"; break;
        case ftBoolean: Type = "BOOLEAN"; break;
        case ftFloat:
        case ftCurrency: Type = "FLOAT"; break;
        case ftDate: Type = "DATE"; break;
        case ftTime: Type = "TIME"; break;
        case ftDateTime:
        case ftTimeStamp: Type = "TIMESTAMP"; break;
        case ftMemo:
        case ftFmtMemo: Type = "TEXT"; break;
        case ftBlob:
        case ftGraphic: Type = "BLOB"; break;
        default: Fail("The field '" + F.Name + "' has a type the table cannot hold");
      }
      // The file's type decides; a type it cannot hold fails here, before anything is made.
      const TColumn Column = ColumnOfDeclaration(F.Name, Type, FState->Format);
      Sql += (I ? ", " : "") + Q(F.Name) + " " + Type + (F.Required ? " NOT NULL" : "");
      if (Column.Type == pxfAlpha || Column.Type == 'C')
        Sql += " CHECK (length(" + Q(F.Name) + ") <= " + std::to_string(Column.Length) + ")";
    }
    // The last primary index is the key.
    const TQlIndexDef* Primary = nullptr;
    for (const TQlIndexDef& I : Indexes)
      if (I.Options & ixPrimary) Primary = &I;
    std::vector<AnsiString> Key;
    if (Primary) {
      Sql += ", PRIMARY KEY (";
      Key = IndexFields(Primary->Fields);
      for (size_t I = 0; I < Key.size(); ++I) Sql += (I ? ", " : "") + Q(Key[I]);
      Sql += ")";
    }
    std::vector<AnsiString> Statements{Sql + ")"};
    for (const TQlIndexDef& I : Indexes) {
      if (&I == Primary) continue;
      if (!IsPlainSqlName(I.Name)) Fail("'" + I.Name + "' is not a valid index name");
      AnsiString Index = "CREATE " + AnsiString(I.Options & ixUnique ? "UNIQUE " : "") + "INDEX " + Q(I.Name) + " ON " +
                         Q(TableName) + " (";
      const std::vector<AnsiString> Names = IndexFields(I.Fields);
      for (size_t K = 0; K < Names.size(); ++K)
        Index += (K ? ", " : "") + Q(Names[K]) + (I.Options & ixCaseInsensitive ? " COLLATE NOCASE" : "");
      Statements.push_back(Index + ")");
    }
    // One write-back for the table and its indexes.
    Exec(FState->Db, "SAVEPOINT maketable");
    try {
      std::vector<AnsiString> Writes;
      for (const AnsiString& S : Statements) {
        FState->Collect = &Writes;
        Exec(FState->Db, S);
        FState->Collect = nullptr;
      }
      AddLookupIndexes(FState->Db, TableName, Key);
      Exec(FState->Db, "RELEASE maketable");
    } catch (...) {
      FState->Collect = nullptr;
      sqlite3_exec(FState->Db, "ROLLBACK TO maketable; RELEASE maketable", nullptr, nullptr, nullptr);
      throw;
    }
    FState->Wrote({TableName});
  }

  void SetLanguageDriver(const AnsiString& TableName, const AnsiString& Driver) override {
    FState->EndBatch();
    FState->BeginWrite({TableName});
    const TFolderState::TEndWrite End{*FState};
    TTable& T = Table(TableName);
    const TDriver* Found = FindLanguageDriver(Driver);
    if (!Found) Fail("Unknown language driver '" + Driver + "'");
    if (AnsiToWide("A", static_cast<uint32_t>(Found->CodePage)).empty())
      Fail("The code page " + std::to_string(Found->CodePage) + " of the language driver '" + Driver +
           "' cannot be written here");
    T.CodePage = Found->CodePage;
    T.Ldid = Found->Ldid;
    FState->Wrote({T.Name});
  }

  void SetTablePassword(const AnsiString& TableName, const AnsiString& Password) override {
    if (FState->Format != TQlTableFormat::Paradox) Fail("Only Paradox tables are protected by passwords");
    FState->EndBatch();
    FState->BeginWrite({TableName});
    const TFolderState::TEndWrite End{*FState};
    TTable& T = Table(TableName);
    if (!Password.empty() && HasBlobs(T.Columns)) Fail(ProtectedBlobs(T));
    T.Password = Password;
    T.Protected = !Password.empty();
    FState->Wrote({T.Name});
  }

  TTableFacts Facts(const AnsiString& TableName) override {
    const TTable& T = Table(TableName);
    return {T.CodePage, T.Ldid, T.Protected};
  }

  AnsiString ReadingNote(const AnsiString& TableName) override {
    auto It = FState->Tables.find(Upper(TableName));
    return It == FState->Tables.end() || !It->second.Refusal.empty() ? AnsiString() : It->second.ReadingNote;
  }

  AnsiString NoKeyReason(const AnsiString& TableName) override {
    auto It = FState->Tables.find(Upper(TableName));
    if (It == FState->Tables.end() || !KeyFields(TableName).empty()) return {};
    return It->second.NoKeyReason;
  }

 private:
  static std::vector<AnsiString> IndexFields(const AnsiString& Text) {
    AnsiString List = Text;
    std::replace(List.begin(), List.end(), '+', ';');
    return SplitFieldNames(List);
  }
  TTable& Table(const AnsiString& Name) {
    TTable* T = FState->FindTable(Name);
    if (!T) Fail(WideToUtf8(ql::Format(res::STableNotFound, {Utf8ToWide(Name)})));
    RequireUnlocked(Name);
    return *T;
  }
  void RequireUnlocked(const AnsiString& Name) {
    auto It = FState->Tables.find(Upper(Name));
    if (It != FState->Tables.end() && !It->second.Refusal.empty()) Fail(It->second.Refusal);
  }
  // "no such table" for a protected table says what is missing.
  void Explain(const QlDBException& E) {
    const AnsiString Message = WideToUtf8(E.Message());
    const size_t At = Message.find("no such table: ");
    if (At == AnsiString::npos) return;
    AnsiString Name = Message.substr(At + 15);
    const size_t End = Name.find_first_of(" (");
    if (End != AnsiString::npos) Name.erase(End);
    RequireUnlocked(Name);
  }
  std::shared_ptr<TFolderState> FState;
};

}  // namespace

void SetTableFolderWriteWait(int Milliseconds) { WriteWaitMs = Milliseconds; }

std::unique_ptr<TQlTableFolderEngine> OpenTableFolderEngine(const AnsiString& Folder, TQlTableFormat TableFormat,
                                                            const AnsiString& Password) {
  const fs::path Path = ToSystemPath(Folder);
  std::error_code E;
  if (Folder.empty() || !fs::is_directory(Path, E))
    throw QlDBException(Format(res::SDbisamFolderMissing, {Utf8ToWide(Folder)}));
  auto State = std::make_shared<TFolderState>(Path, TableFormat, Password);
  State->Open();
  return std::make_unique<TFolderEngine>(std::move(State));
}

}  // namespace ql
