// A database target scanned from a real SQLite database (in its database folder) and saved in an
// old project converts like any other target: its table rows and translations reach the new file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/db_target.h"
#include "tm/database/ql_dataset.h"

using namespace ql;

namespace {

class DbTargetConversion : public test::TTempDirTest {};

TEST_F(DbTargetConversion, ScannedDatabaseTargetConverts) {
  const std::filesystem::path DbFolder = Dir / "db";
  std::filesystem::create_directories(DbFolder);
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  Db.Connect();
  Db.ExecSQL("CREATE TABLE PRODUCTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), NAME_DE VARCHAR(20))");
  auto Insert = Db.CreateQuery("INSERT INTO PRODUCTS (ID, NAME) VALUES (:ID, :NAME)", true);
  for (const auto& [Id, Name] : std::vector<std::pair<int, const char*>>{{1, "Apple"}, {2, "Pear"}, {3, "Plum"}}) {
    Db.SetParams(*Insert, {TQlVariant(Id), TQlVariant(Name)});
    Db.ExecQuery(*Insert);
  }
  Db.Disconnect();

  const std::filesystem::path OldFile = Dir / "db.qpr";
  {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(OldFile.string());
    Document->AddLanguageById("de");
    auto Target = QlCreate<TDatabaseTarget>();
    TDatabaseTarget* Raw = Target.get();
    Raw->SetDocument(Document.get());
    Target.release();
    Raw->SetName(u"products");
    TLanguage Native;
    Native.SetId("en");
    Raw->SetNativeLanguage(Native);
    Raw->SetDatabase(Db);
    auto Table = QlCreate<TQlDatabaseTable>();
    Table->Name = "PRODUCTS";
    Table->Method = 1;
    auto Name = QlCreate<TQlDatabaseField>();
    Name->Name = "NAME";
    auto German = QlCreate<TQlDatabaseField>();
    German->Name = "NAME_DE";
    German->Lang = "de";
    Name->AddItem(std::move(German));
    Table->AddItem(std::move(Name));
    Raw->GetTables().Add(std::move(Table));
    ScanAll(*Document);
    ASSERT_EQ(Raw->GetNodeCount(), 1);
    TNode* Field = Raw->GetNode(0)->GetNode(0);
    ASSERT_EQ(Field->GetRowCount(), 3);
    TTranslation* Translation = Field->GetRow(0)->GetTranslation(0);
    Translation->CreateValue();
    Translation->GetValue()->SetText(u"Apfel");
    Document->SaveToFile(OldFile.string());
  }

  std::vector<std::string> Lines;
  TQPRProject Project(Utf8ToWide(OldFile.string()));
  Project.OnTarget = [&](TTargetInfo& Info) {
    Lines.push_back(std::to_string(Info.Converted) + "\t" + WideToUtf8(Info.OldKind) + "\t" +
                    WideToUtf8(Info.NewKind) + "\t" + std::to_string(Info.Rows));
  };
  const std::filesystem::path NewFile = Dir / "db.q7p";
  Project.Save(Utf8ToWide(NewFile.string()));
  EXPECT_EQ(Lines, (std::vector<std::string>{"1\tDatabase\tDb\t3"}));
  const std::string Converted = test::ReadBytes(NewFile);
  for (const char* Text : {"Apple", "Pear", "Plum", "Apfel"}) EXPECT_NE(Converted.find(Text), std::string::npos) << Text;
}

}  // namespace
