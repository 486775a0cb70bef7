// The project both table benchmarks scan: one database target on a connected database, its table
// with a NAME field translated into German in NAME_DE.
#pragma once

#include <filesystem>
#include <memory>

#include "core/ql_lists.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/dnjd_registration.h"
#include "tm/database/ql_database.h"

namespace qlbench {

// The classes a database target's project reads and scans with, and a quiet task for its log.
struct TDbTargetSetup {
  TDbTargetSetup() {
    using namespace ql;
    RegisterFieldClasses();
    RegisterLinkClasses();
    RegisterListClasses();
    DocumentUnitInitialization();
    RegisterDnjdTargets();
    Task = std::make_unique<TTask>();
    Task->Verbose = false;
    SetGlobalTask(Task.get());
  }
  std::unique_ptr<ql::TTask> Task;
};

inline std::unique_ptr<ql::TDocument> NewDbTargetDocument(ql::TQlDatabase& Db, const std::filesystem::path& ProjectFile,
                                                          const ql::AnsiString& TableName,
                                                          ql::TDatabaseTarget** Made = nullptr) {
  using namespace ql;
  auto Document = QlCreate<TDocument>();
  Document->SetFileName(ProjectFile.string());
  Document->AddLanguageById("de");
  auto Owned = QlCreate<TDatabaseTarget>();
  TDatabaseTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();
  Target->SetName(u"db");
  TLanguage English;
  English.SetId("en");
  Target->SetNativeLanguage(English);
  Target->SetDatabase(Db);
  auto Table = QlCreate<TQlDatabaseTable>();
  Table->Name = TableName;
  Table->Method = 1;
  auto Name = QlCreate<TQlDatabaseField>();
  Name->Name = "NAME";
  auto German = QlCreate<TQlDatabaseField>();
  German->Name = "NAME_DE";
  German->Lang = "de";
  Name->AddItem(std::move(German));
  Table->AddItem(std::move(Name));
  Target->GetTables().Add(std::move(Table));
  if (Made) *Made = Target;
  return Document;
}

}  // namespace qlbench
