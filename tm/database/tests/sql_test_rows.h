// The rows an SQL statement gives, as text, for the tests that compare what is stored.
#pragma once

#include <string>
#include <vector>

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

}  // namespace ql::tmtest
