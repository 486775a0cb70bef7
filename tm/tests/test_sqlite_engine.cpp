// A prepared query and the connections under it: one made again where the old one stood.
#include <gtest/gtest.h>

#include <new>

#include "tm/ql_dataset.h"
#include "tm/sql_engine.h"

namespace ql {
namespace {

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
