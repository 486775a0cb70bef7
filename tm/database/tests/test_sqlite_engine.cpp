// The SQLite engine's deferred writes: statements that only write run on the engine's writer
// thread, and whatever the caller does next sees them, counts them and meets their failure as
// if each had run at once; and a prepared query on a connection made again where the old one stood.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "tm/database/ql_dataset.h"
#include "tm/database/sql_engine.h"
#include "tm/database/tests/sql_test_rows.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

class SqliteEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/qpr2q7p-sqlite-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
  }
  void TearDown() override {
    std::error_code E;
    fs::remove_all(Folder, E);
  }
  std::unique_ptr<TQlSqlEngine> Open(const char* Name) { return OpenSqliteEngine((Folder / Name).string(), true); }
  static int64_t Scalar(TQlSqlEngine& Engine, const AnsiString& Sql) {
    auto S = Engine.Prepare(Sql);
    S->Execute();
    std::vector<TQlVariant> Row;
    return S->Fetch(Row) ? Row[0].AsInteger() : -1;
  }

  fs::path Folder;
};

// The same statements with and without deferring: each read in between sees every write before
// it, RowsAffected and WriteCount give the same numbers, a value not bound again stays, every
// kind of value is stored alike, and the tables end the same.
TEST_F(SqliteEngine, DeferredWritesAreSeenCountedAndStoredAsImmediateOnes) {
  struct TRun {
    std::vector<int64_t> Seen, Affected, Writes;
    std::vector<std::string> Stored;
  };
  auto Run = [&](bool Defer) {
    TRun Result;
    auto Engine = Open(Defer ? "deferred.sqlite" : "immediate.sqlite");
    Engine->ExecDirect("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, WIDE TEXT, DATA BLOB, F REAL, AT DATE)");
    Engine->StartTransaction();
    const int64_t Before = Engine->WriteCount();
    Engine->DeferWrites(Defer);
    auto Insert = Engine->Prepare("INSERT INTO T (ID, NAME, WIDE, DATA, F, AT) VALUES (?, ?, ?, ?, ?, ?)");
    auto Update = Engine->Prepare("UPDATE T SET F = F + 1 WHERE ID < ?");
    auto Count = Engine->Prepare("SELECT COUNT(*), MAX(F) FROM T WHERE NAME = ?");
    std::vector<TQlVariant> Row;
    for (int I = 0; I < 300; ++I) {
      Insert->Bind(0, TQlVariant(I));
      // Every third row keeps the name and time of the row before: bound once, they stay.
      if (I % 3 != 2) {
        Insert->Bind(1, TQlVariant(I % 2 ? AnsiString("odd") : AnsiString("even")));
        Insert->Bind(5, TQlVariant(TQlDateTime{45000.0 + I}));
      }
      Insert->Bind(2, TQlVariant(WideString(u"Wörter ") + char16_t(u'a' + I % 26)));
      Insert->Bind(3, I % 5 ? TQlVariant(TQlBytes{std::string("\0\x01z", 3)}) : TQlVariant());
      Insert->Bind(4, TQlVariant(I * 0.5));
      Insert->Execute();
      Result.Affected.push_back(Insert->RowsAffected());
      if (I % 50 == 49) {
        Update->Bind(0, TQlVariant(I / 2));
        Update->Execute();
        Result.Affected.push_back(Update->RowsAffected());
        Count->Bind(0, TQlVariant(AnsiString("odd")));
        Count->Execute();
        EXPECT_TRUE(Count->Fetch(Row));
        Result.Seen.push_back(Row[0].AsInteger());
        Result.Seen.push_back(static_cast<int64_t>(Row[1].AsFloat() * 2));
        Result.Writes.push_back(Engine->WriteCount() - Before);
      }
    }
    Engine->Drain();
    Engine->DeferWrites(false);
    Result.Writes.push_back(Engine->WriteCount() - Before);
    Engine->Commit();
    Result.Stored = tmtest::QueryRows(*Engine, "SELECT ID, NAME, WIDE, hex(DATA), F, AT FROM T ORDER BY ID");
    return Result;
  };
  const TRun Immediate = Run(false), Deferred = Run(true);
  EXPECT_EQ(Deferred.Seen, Immediate.Seen);
  EXPECT_EQ(Deferred.Affected, Immediate.Affected);
  EXPECT_EQ(Deferred.Writes, Immediate.Writes);
  ASSERT_EQ(Deferred.Stored.size(), 300u);
  EXPECT_EQ(Deferred.Stored, Immediate.Stored);
  EXPECT_EQ(Deferred.Stored[2].rfind("2|odd|", 0), 0u) << Deferred.Stored[2];
}

// A deferred write that fails: the one exception (at a later statement or at Drain) carries the
// library's message, as the statement run at once throws it; the writes before it stay, those
// after it are not run, and nothing more is deferred until deferring is switched on again.
TEST_F(SqliteEngine, AFailedDeferredWriteIsThrownOnceWithTheLibrarysMessage) {
  struct TRun {
    std::vector<std::string> Messages, Stored;
    int64_t Writes = 0;
  };
  auto Run = [&](bool Defer) {
    TRun Result;
    auto Engine = Open(Defer ? "deferred.sqlite" : "immediate.sqlite");
    Engine->ExecDirect("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT CHECK (NAME <> 'bad'))");
    Engine->ExecDirect("CREATE TRIGGER NOBOOM BEFORE INSERT ON T WHEN NEW.NAME = 'boom' BEGIN SELECT "
                       "RAISE(ABORT, 'no boom here'); END");
    const int64_t Before = Engine->WriteCount();
    Engine->DeferWrites(Defer);
    auto Insert = Engine->Prepare("INSERT INTO T (ID, NAME) VALUES (?, ?)");
    auto Add = [&](int Id, const char* Name) {
      Insert->Bind(0, TQlVariant(Id));
      Insert->Bind(1, TQlVariant(Name));
      Insert->Execute();
    };
    for (const char* Failing : {"bad", "boom"}) {
      const int64_t Start = Engine->WriteCount();
      try {
        for (int I = 0; I < 20; ++I) Add(I + (Failing[1] == 'o' ? 100 : 0), I == 10 ? Failing : "good");
        Engine->Drain();
      } catch (const QlDBException& E) {
        Result.Messages.push_back(WideToUtf8(E.Message()));
      }
      // Which write failed: the eleventh handed over.
      if (Defer) {
        EXPECT_EQ(Engine->FailedDeferredWrite(), Start + 11);
      }
      // Met once: the next wait finds nothing.
      EXPECT_NO_THROW(Engine->Drain());
      // Run at once now, even with deferring still asked for: the failure comes at its Execute.
      try {
        Add(50 + (Failing[1] == 'o' ? 100 : 0), Failing);
        Result.Messages.push_back("not thrown");
      } catch (const QlDBException& E) {
        Result.Messages.push_back(WideToUtf8(E.Message()));
      }
      Engine->DeferWrites(Defer);
    }
    Engine->DeferWrites(false);
    Result.Writes = Engine->WriteCount() - Before;
    Result.Stored = tmtest::QueryRows(*Engine, "SELECT ID, NAME FROM T ORDER BY ID");
    return Result;
  };
  const TRun Immediate = Run(false), Deferred = Run(true);
  ASSERT_EQ(Immediate.Messages.size(), 4u);
  EXPECT_NE(Immediate.Messages[0].find("CHECK constraint failed"), std::string::npos) << Immediate.Messages[0];
  EXPECT_EQ(Immediate.Messages[2], "no boom here");
  EXPECT_EQ(Deferred.Messages, Immediate.Messages);
  // Every write handed over counts, those dropped after the failure too.
  EXPECT_GE(Deferred.Writes, 40);
  EXPECT_EQ(Deferred.Stored.size(), 20u);
  EXPECT_EQ(Deferred.Stored, Immediate.Stored);
}

// Writes still deferred when their statement and the engine go are run first: nothing handed
// over is lost, and the file is whole.
TEST_F(SqliteEngine, DeferredWritesOutliveTheirStatementAndEngine) {
  {
    auto Engine = Open("closed.sqlite");
    Engine->ExecDirect("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT)");
    Engine->DeferWrites(true);
    for (int I = 0; I < 100; ++I) {
      auto Insert = Engine->Prepare("INSERT INTO T (ID, NAME) VALUES (?, 'x')");
      Insert->Bind(0, TQlVariant(I));
      Insert->Execute();
    }
    auto Last = Engine->Prepare("INSERT INTO T (ID, NAME) VALUES (1000, 'last')");
    Last->Execute();
    // More than the writer takes at once: the caller waits for room, nothing is dropped.
    Engine->StartTransaction();
    auto Many = Engine->Prepare("INSERT INTO T (ID, NAME) VALUES (?, 'many')");
    for (int I = 2000; I < 12000; ++I) {
      Many->Bind(0, TQlVariant(I));
      Many->Execute();
    }
    Engine->Commit();
    Engine.reset();
  }
  auto Again = OpenSqliteEngine((Folder / "closed.sqlite").string(), false);
  EXPECT_EQ(Scalar(*Again, "SELECT COUNT(*) FROM T"), 10101);
  EXPECT_EQ(Scalar(*Again, "SELECT MAX(ID) - MIN(ID) FROM T WHERE NAME = 'many'"), 9999);
  EXPECT_EQ(tmtest::QueryRows(*Again, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// An engine whose statements answer one row: the number the engine was made with.
class TNumberEngine : public TQlSqlEngine {
 public:
  explicit TNumberEngine(int64_t Number) : FNumber(Number) {}
  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString&) override {
    return std::make_unique<TNumberStatement>(FNumber);
  }
  std::vector<AnsiString> TableNames() override { return {}; }
  std::vector<TQlColumnInfo> TableColumns(const AnsiString&) override { return {}; }
  std::vector<AnsiString> KeyFields(const AnsiString&) override { return {}; }
  AnsiString QuoteName(const AnsiString& Name) const override { return Name; }
  AnsiString DBMSName() override { return "numbers"; }
  AnsiString DatabaseName() override { return "numbers"; }
  void StartTransaction() override {}
  void Commit() override {}
  void Rollback() override {}

 private:
  class TNumberStatement : public TQlSqlStatement {
   public:
    explicit TNumberStatement(int64_t Number) : FNumber(Number) {}
    int ParamCount() const override { return 0; }
    void Bind(int, const TQlVariant&) override {}
    void Execute() override { FRead = false; }
    const std::vector<TQlColumnInfo>& Columns() const override { return FColumns; }
    bool Fetch(std::vector<TQlVariant>& Row) override {
      if (FRead) return false;
      FRead = true;
      Row = {TQlVariant(FNumber)};
      return true;
    }
    int64_t RowsAffected() const override { return 0; }

   private:
    int64_t FNumber;
    bool FRead = false;
    std::vector<TQlColumnInfo> FColumns{{"N", ftLargeint, 0}};
  };
  int64_t FNumber;
};

// A prepared query attached again to a new connection that stands at the address of the one it
// replaced (as the allocator may place it) asks the new one, not the statement it prepared on the
// old one.
TEST(QlDataSetEngines, APreparedQueryAsksTheConnectionMadeAgainAtTheSameAddress) {
  alignas(TNumberEngine) unsigned char Place[sizeof(TNumberEngine)];
  TQlDataSet Query(TQlDataSet::dkQuery);
  Query.SetSQL("SELECT N");
  Query.SetPrepared(true);
  for (const int64_t Number : {1, 2}) {
    auto* Engine = new (Place) TNumberEngine(Number);
    Query.Attach(Engine);
    Query.Open();
    EXPECT_EQ(Query.Field(0).Value().AsInteger(), Number);
    Query.Close();
    Engine->~TNumberEngine();
  }
  Query.Attach(nullptr);
}

}  // namespace
}  // namespace ql
