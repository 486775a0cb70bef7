// What the tests of database targets share: a target on a connection, and a table of it.
#pragma once

#include <initializer_list>
#include <memory>

#include "targets/dotnet-java-data/db_target.h"
#include "dnjd_test_support.h"

namespace ql::dnjdtest {

// A database target "db" of English texts in Document, on Connection, with Tables.
inline TDatabaseTarget* NewDatabaseTarget(TDocument& Document, TQlDatabase& Connection,
                                          std::initializer_list<TQlDatabaseTable*> Tables) {
  auto Target = QlCreate<TDatabaseTarget>();
  TDatabaseTarget* Raw = Target.get();
  Raw->SetDocument(&Document);
  Target.release();
  Raw->SetName(u"db");
  TLanguage Native;
  Native.SetId("en");
  Raw->SetNativeLanguage(Native);
  Raw->SetDatabase(Connection);
  for (TQlDatabaseTable* Table : Tables) Raw->GetTables().Add(std::unique_ptr<TQlDatabaseTable>(Table));
  return Raw;
}

// A table of one translated column: Column with its German column Column_DE.
inline TQlDatabaseTable* OneColumnTable(const char* Name, const char* Column) {
  auto* Table = QlCreate<TQlDatabaseTable>().release();
  Table->Name = Name;
  Table->Method = 1;
  auto* Native = QlCreate<TQlDatabaseField>().release();
  Native->Name = Column;
  auto* German = QlCreate<TQlDatabaseField>().release();
  German->Name = std::string(Column) + "_DE";
  German->Lang = "de";
  Native->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Native));
  return Table;
}

}  // namespace ql::dnjdtest
