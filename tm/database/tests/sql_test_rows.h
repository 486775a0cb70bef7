// The rows an SQL statement gives, as text, for the tests that compare what is stored.
#pragma once

#include <string>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/sql_engine.h"

namespace ql::tmtest {

// Each row of Sql's result on Engine as its values joined by "|" (NULL for a null value).
inline std::vector<std::string> QueryRows(TQlSqlEngine& Engine, const AnsiString& Sql) {
  auto S = Engine.Prepare(Sql);
  S->Execute();
  std::vector<std::string> Result;
  std::vector<TQlVariant> Row;
  while (S->Fetch(Row)) {
    std::string Line;
    for (const TQlVariant& V : Row)
      Line += (Line.empty() ? "" : "|") + (V.IsNull() ? std::string("NULL") : V.AsString());
    Result.push_back(Line);
  }
  return Result;
}

// Runs Sql on a connection with Values for its parameters.
inline void ExecSql(TQlDatabase& Db, const AnsiString& Sql, const std::vector<TQlVariant>& Values = {}) {
  auto Query = Db.CreateQuery(Sql, false);
  Db.SetParams(*Query, Values);
  Db.ExecQuery(*Query);
}

// The rows of Sql's data set on a connection, a line each, the fields joined by "|" (a null as "-").
inline std::string DataSetRows(TQlDatabase& Db, const AnsiString& Sql) {
  auto Query = Db.CreateQuery(Sql, false);
  Db.OpenDataSet(*Query);
  std::string Text;
  for (Query->First(); !Query->Eof(); Query->Next()) {
    for (int I = 0; I < Query->FieldCount(); ++I)
      Text += (I ? "|" : "") + (Query->Field(I).IsNull() ? std::string("-") : WideToUtf8(Query->Field(I).Value().AsWide()));
    Text += "\n";
  }
  return Text;
}

}  // namespace ql::tmtest
