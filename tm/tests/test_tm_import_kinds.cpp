/*
 * Checks the table of import kinds against the core file types, and the detection of a 5.1 memory
 * by the tables it holds. The kinds are read by position, so inserting or moving a row of that
 * table changes what these expectations see. The detection runs on an embedded database in a
 * temporary folder that starts without tables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/tests/test_temp_folder.h"
#include "core/file_types.h"
#include "tm/database/ql_database.h"
#include "tm/tm_import_kinds.h"

using namespace ql;

namespace {

TEST(ImportKinds, TableAndFileTypes) {
  const auto& Kinds = ImportKinds();
  EXPECT_EQ(WideString(Kinds[3].Name), u"Translation Memory eXchange (TMX)");
  EXPECT_EQ(std::string(Kinds[3].Extension), "tmx");
  EXPECT_EQ(Kinds[3].Value, 3);
  EXPECT_EQ(Kinds[6].Values[0], 1);
  EXPECT_EQ(WideString(Kinds[7].Name), u"XML Localization Interchange File Format (XLIFF)");
  EXPECT_EQ(WideString(Kinds[10].Name), u"Oracle Translation Builder");
  EXPECT_EQ(Kinds[10].Value, 2);
  // Every listed file type is a row of the core table; the TBX kind has a type but no extension.
  for (const TImportItemData& Kind : Kinds) {
    SCOPED_TRACE(WideToUtf8(Kind.Name));
    const TFileData* Type = Kind.GetFileType();
    // A kind that names a type missing from the core table gives null here beside a non-null
    // FileType, and fails.
    EXPECT_EQ(Type != nullptr, Kind.FileType != nullptr);
    if (Type) {
      EXPECT_EQ(Type->Extensions, WideString(Kind.FileType));
    }
  }
  EXPECT_EQ(std::string(Kinds[11].Extension), "");
  EXPECT_NE(Kinds[11].GetFileType(), nullptr);
  EXPECT_EQ(WideString(ImportFamilyName(false)), u"File");
  EXPECT_EQ(WideString(ImportFamilyName(true)), u"Database");
}

TEST(Tm51Reader, AllFourTablesMakeAnOldMemory) {
  const qltest::TTempFolder Temp("ql-tm51");
  const std::string Pattern = Temp.Path().string();
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Pattern), u"host", {}, {}, {}, false);
  ASSERT_TRUE(Db.Connect());
  const char* Tables[] = {"QLTRANSLATION", "QLIMPORT", "QLNATIVE", "QLTRANSLATIONIMPORT"};
  for (const char* Table : Tables) {
    // Asked with none, one, two and three of the four tables present, so a partial set must not
    // count.
    EXPECT_FALSE(TTm51Reader::IsOldMemory(Db)) << "before " << Table;
    Db.ExecSQL(std::string("CREATE TABLE ") + Table + " (ID INTEGER)");
  }
  EXPECT_TRUE(TTm51Reader::IsOldMemory(Db));
  Db.Disconnect();
}

}  // namespace
