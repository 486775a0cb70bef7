// Real Access files (an Access 2007 .accdb and a Jet 4 .mdb that no code here wrote) through an
// Access connection: every column type reads as mdb-export prints it, and the keys of the tables
// are those of their own index definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/tests/mdb_export_peer.h"
#include "core/tests/test_file_bytes.h"
#include "core/tests/test_temp_folder.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/sql_engine.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Checks Access connections against a second reader: expected column values come from running
// mdb-export on the same copy of the file, while expected keys and error texts are written out
// here. Each test works in a temporary folder, so the sample files themselves are not opened for
// writing. Data tests follow one path: CreateConnection, Connect, CreateQuery, OpenDataSet, then a
// walk over the rows in step with the peer's. Key tests call AccessKeyFields directly before
// asking a connection for the same answer. Where mdbtools or its ODBC driver is missing, tests
// that need them skip, and the key test leaves out its connection part.
constexpr const char* Accdb = "ASampleDatabase.accdb";
constexpr const char* Jet4 = "DateTestDatabase.mdb";

// How a column's values are compared with what mdb-export prints. kBytes: binary columns, read
// as their bytes, whole (mdb-export prints them in hex).
enum TKind { kInteger, kNumber, kText, kBytes };

// One column to compare. Name becomes the last part of the test's name, so it must be unique and
// hold only letters, digits or underscores. File is a bare file name: it finds the sample and also
// names the copy in the temporary folder.
struct TColumnCase {
  const char* Name;
  const char* File;
  const char* Table;
  const char* Column;
  TKind Kind;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TColumnCase. Without it a failing case would be shown as the raw bytes of its pointers.
void PrintTo(const TColumnCase& Case, std::ostream* Out) { *Out << Case.Name; }

// The kind follows how the value is to be read, not the Access type alone: a Boolean is compared
// as an integer, Currency as a floating-point number, and dates and times as text, so their format
// must match mdb-export's to the letter.
const TColumnCase ColumnCases[] = {
    {"LongInteger", Accdb, "Asset Items", "Warranty", kInteger},
    {"Currency", Accdb, "Asset Items", "Cost", kNumber},
    {"Text", Accdb, "Asset Items", "Asset No", kText},
    {"TextWithNulls", Accdb, "Asset Items", "Serial No", kText},
    {"Memo", Accdb, "Asset Items", "Comments", kText},
    {"DateTime", Accdb, "Asset Items", "Acquired", kText},
    {"Byte", Accdb, "MSysQueries", "Attribute", kInteger},
    {"Integer", Accdb, "MSysQueries", "Flag", kInteger},
    {"NegativeLongInteger", Accdb, "MSysQueries", "ObjectId", kInteger},
    {"Boolean", Accdb, "MSysACEs", "FInheritable", kInteger},
    {"Binary", Accdb, "MSysACEs", "SID", kBytes},
    {"BinaryWithNulls", Accdb, "MSysObjects", "Owner", kBytes},
    {"BinaryAllNull", Accdb, "MSysQueries", "Order", kBytes},
    {"OleObjectWithZeros", Accdb, "MSysObjects", "LvProp", kBytes},
    {"Jet4Binary", Jet4, "MSysACEs", "SID", kBytes},
    {"Jet4OleObject", Jet4, "MSysObjects", "LvProp", kBytes},
    {"Jet4LongInteger", Jet4, "DateTest", "IDCol", kInteger},
    {"Jet4Integer", Jet4, "MSysObjects", "Type", kInteger},
    {"Jet4DateTime", Jet4, "DateTest", "DateTimeCol", kText},
    {"Jet4Time", Jet4, "DateTest", "TimeCol", kText},
    {"Jet4Memo", Jet4, "DateTest", "LongTextCol", kText},
    {"Jet4Text", Jet4, "DateTest", "ShortTextCol", kText},
};

class AccessColumns : public ::testing::TestWithParam<TColumnCase> {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the body can rely on both the
  // program and the driver. The driver may sit in either of two folders, and one is enough.
  void SetUp() override {
    if (!testtools::HaveProgram("mdb-export")) GTEST_SKIP() << "mdb-export (package mdbtools) is not installed";
    if (!fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so") && !fs::exists("/usr/lib/odbc/libmdbodbc.so"))
      GTEST_SKIP() << "mdbtools' ODBC driver (package odbc-mdbtools) is not installed";
  }
};

// Rows are matched by position and the query has no ORDER BY, so the test also requires the driver
// to give the rows in the order mdb-export prints them.
TEST_P(AccessColumns, ReadAsMdbExportPrintsThem) {
  const TColumnCase& Case = GetParam();
  const qltest::TTempFolder Temp("qpr2q7p-access-columns");
  const fs::path File = Temp.Path() / Case.File;
  fs::copy_file(testtools::AccessTestFile(Case.File), File);
  const testtools::TMdbExport Peer = testtools::MdbExport(File, Case.Table, Case.Kind == kBytes);
  ASSERT_TRUE(Peer.Error.empty()) << Peer.Error;
  // An entry without a value stands for a null. The list must not be empty, or a misspelt column
  // together with a query that gives no rows would pass unnoticed.
  const std::vector<std::optional<std::string>> Expected = Peer.Column(Case.Column);
  ASSERT_FALSE(Expected.empty()) << "mdb-export prints no column " << Case.Column;

  TQlDatabase Db;
  Db.CreateConnection(dtAccess, {}, Utf8ToWide(File.string()), {}, {}, {}, {}, false);
  ASSERT_TRUE(Db.Connect());
  // The brackets are needed: names such as "Asset Items" hold a space, and "Order" is a word of
  // SQL itself.
  auto Query = Db.CreateQuery(std::string("SELECT [") + Case.Column + "] FROM [" + Case.Table + "]", false);
  Db.OpenDataSet(*Query);
  size_t Row = 0;
  for (Query->First(); !Query->Eof(); Query->Next(), ++Row) {
    // This has to end the test rather than only record a failure, since Expected[Row] is read just
    // below.
    ASSERT_LT(Row, Expected.size()) << "more rows than mdb-export prints";
    SCOPED_TRACE("row " + std::to_string(Row + 1));
    const TQlVariant& Value = Query->Field(0).Value();
    const std::optional<std::string>& Want = Expected[Row];
    // A null is checked apart from the kinds, because there is no text to convert. The continue
    // still moves on both the data set and Row, as both steps stand in the loop's header.
    if (!Want) {
      EXPECT_TRUE(Value.IsNull()) << Value.AsString();
      continue;
    }
    ASSERT_FALSE(Value.IsNull()) << *Want;
    switch (Case.Kind) {
      case kInteger:
        // The stored type is checked as well as the value, so a number that arrives as text fails
        // even if it would convert to the right one.
        EXPECT_TRUE(Value.IsInteger());
        EXPECT_EQ(Value.AsInteger(), std::stoll(*Want));
        break;
      case kNumber:
        EXPECT_TRUE(Value.IsFloat());
        EXPECT_DOUBLE_EQ(Value.AsFloat(), std::stod(*Want));
        break;
      case kText: EXPECT_EQ(Value.AsString(), *Want); break;
      case kBytes: {
        ASSERT_TRUE(Value.IsBytes()) << Value.AsString();
        std::string Hex;
        // High half first, in capitals, two digits a byte: 0xA5 gives indexes 10 and 5, so "A5",
        // and a zero byte gives "00". C is unsigned, so bytes from 0x80 up do not become negative
        // indexes. Zeros inside the data stay visible, and a value cut at one would differ.
        for (unsigned char C : std::get<TQlBytes>(Value.Value()).Data) Hex += "0123456789ABCDEF"[C >> 4], Hex += "0123456789ABCDEF"[C & 15];
        EXPECT_EQ(Hex, *Want);
        break;
      }
    }
  }
  // The check inside the loop catches surplus rows; this one catches a result that ends early,
  // such as one with no rows.
  EXPECT_EQ(Row, Expected.size()) << "fewer rows than mdb-export prints";
  // The query is released before its connection is closed, and both are done before the file is
  // compared, so a write made while closing would show too.
  Query.reset();
  Db.Disconnect();
  EXPECT_EQ(testfiles::ReadBytes(File), testfiles::ReadBytes(testtools::AccessTestFile(Case.File)))
      << "reading leaves the file as it was";
}

// The generator turns Name into the suffix, as in
// Types/AccessColumns.ReadAsMdbExportPrintsThem/Currency, so one column can be run by a filter.
INSTANTIATE_TEST_SUITE_P(Types, AccessColumns, ::testing::ValuesIn(ColumnCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The key of an Access table comes from the file's index definitions: the primary index, else
// the last unique one; an index that is neither identifies no rows.
TEST(AccessKeys, FromTheFilesIndexDefinitions) {
  const qltest::TTempFolder Temp("qpr2q7p-access-keys");
  for (const char* Name : {Accdb, Jet4}) fs::copy_file(testtools::AccessTestFile(Name), Temp.Path() / Name);
  // Key holds the expected fields joined by ";" in key order, and "" means that the table has no
  // key that identifies its rows.
  const struct {
    const char* Name;
    const char* File;
    const char* Table;
    const char* Key;
  } Cases[] = {
      {"PrimaryKey", Accdb, "Asset Items", "Asset No"},
      {"PrimaryBeforeAUniqueIndex", Accdb, "MSysObjects", "Id"},
      {"PrimaryBeforeTwoUniqueIndexes", Accdb, "MSysAccessStorage", "Id"},
      {"PrimaryKeyOfThreeFieldsInItsOrder", Accdb, "MSysQueries", "ObjectId;Attribute;Order"},
      {"OnlyAnIndexThatIsNotUnique", Accdb, "MSysACEs", ""},
      {"OnlyIndexesThatAreNotUnique", Jet4, "MSysRelationships", ""},
      {"NoIndexAtAll", Jet4, "DateTest", ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Joined;
    // The fields are joined in the order they are returned, so "Attribute;ObjectId;Order" would
    // not pass for "ObjectId;Attribute;Order".
    for (const AnsiString& Field : AccessKeyFields((Temp.Path() / Case.File).string(), Case.Table))
      Joined += (Joined.empty() ? "" : ";") + Field;
    EXPECT_EQ(Joined, Case.Key);
  }
  // A table or file that is not there must throw, not answer with an empty list, which would look
  // like a table without a key.
  EXPECT_THROW(AccessKeyFields((Temp.Path() / Accdb).string(), "No Such Table"), QlDBException);
  EXPECT_THROW(AccessKeyFields((Temp.Path() / "missing.mdb").string(), "Asset Items"), QlDBException);

  // The connection asks the same of the user tables.
  if (!fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so")) return;
  // std::tuple deduces const char* for the literals, whatever their lengths, so both entries have
  // one type and can stand in the same list.
  for (const auto& [File, Table, Key] : {std::tuple{Accdb, "Asset Items", "Asset No"}, std::tuple{Jet4, "DateTest", ""}}) {
    TQlDatabase Db;
    Db.CreateConnection(dtAccess, {}, Utf8ToWide((Temp.Path() / File).string()), {}, {}, {}, {}, false);
    Db.Connect();
    EXPECT_EQ(Db.GetKeyFields(Table), Key) << Table;
  }
}

// Both halves are needed: mdb-export gives the expected values, and the ODBC driver serves the
// connection under test.
bool HaveMdbTools() {
  return testtools::HaveProgram("mdb-export") && (fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so") ||
                                                  fs::exists("/usr/lib/odbc/libmdbodbc.so"));
}

// Table and column names that are not ASCII (German and Greek letters, in a copy of a real file
// patched in its catalogue) reach mdbtools' driver as it reads them, and come back so: the table
// is listed, its columns named and read, its key found, as mdb-export prints them.
TEST(AccessNames, NotAsciiReadAsMdbExportPrintsThem) {
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (packages mdbtools, odbc-mdbtools) is not installed";
  const qltest::TTempFolder Temp("qpr2q7p-access-names");
  // The file's own name is not ASCII either, so the path given to the connection is tested along
  // with the names inside.
  const fs::path File = Temp.Path() / "Geräte.accdb";
  // The answer is empty on success, otherwise the reason why the file could not be made.
  const std::string Made = testtools::MakePatchedAccessFile(File);
  ASSERT_TRUE(Made.empty()) << Made;
  const std::string Table = "Geräteliste";
  const testtools::TMdbExport Peer = testtools::MdbExport(File, Table);
  ASSERT_TRUE(Peer.Error.empty()) << Peer.Error;
  // The count is asserted first because Columns[2] is read next. That column's name shows that the
  // patched names are in the file before the connection is compared with them.
  ASSERT_EQ(Peer.Columns.size(), 13u);
  EXPECT_EQ(Peer.Columns[2], "Maße");

  TQlDatabase Db;
  Db.CreateConnection(dtAccess, {}, Utf8ToWide(File.string()), {}, {}, {}, {}, false);
  ASSERT_TRUE(Db.Connect());
  std::vector<AnsiString> Tables;
  Db.GetTableNames(Tables);
  EXPECT_NE(std::find(Tables.begin(), Tables.end(), Table), Tables.end());
  EXPECT_EQ(Db.GetKeyFields(Table), "Gerät Nr");
  const struct {
    const char* Sql;
    std::vector<std::string> Columns;  // empty: all of mdb-export's
  } Queries[] = {{"SELECT * FROM [Geräteliste]", {}},
                 {"SELECT [Gerät Nr], [Maße], [Τύπος] FROM [Geräteliste]", {"Gerät Nr", "Maße", "Τύπος"}}};
  for (const auto& [Sql, Wanted] : Queries) {
    SCOPED_TRACE(Sql);
    // Both branches are const lvalues, so the reference binds to an existing list and nothing is
    // copied.
    const std::vector<std::string>& Columns = Wanted.empty() ? Peer.Columns : Wanted;
    auto Query = Db.CreateQuery(Sql, false);
    Db.OpenDataSet(*Query);
    std::vector<std::string> Names;
    for (int F = 0; F < Query->FieldCount(); ++F) Names.push_back(Query->Field(F).FieldName);
    // The whole lists are compared, so the order of the columns counts as well as their names.
    EXPECT_EQ(Names, Columns);
    size_t Row = 0;
    for (Query->First(); !Query->Eof(); Query->Next(), ++Row) {
      ASSERT_LT(Row, Peer.Rows.size());
      for (const std::string& Column : Columns) {
        const TQlField* Field = Query->FindField(Column);
        ASSERT_NE(Field, nullptr) << Column;
        // Texts as they are; numbers and dates compared as the other columns' tests do.
        if (Field->DataType != ftString && Field->DataType != ftWideString && Field->DataType != ftMemo) continue;
        // A null from mdb-export is taken as empty text here, so this comparison does not tell the
        // two apart.
        EXPECT_EQ(Field->Value().AsString(), Peer.Column(Column)[Row].value_or("")) << Column << ", row " << Row;
      }
    }
    EXPECT_EQ(Row, Peer.Rows.size());
  }
}

// What mdbtools' driver says only on the standard error is the reason of the statement's error,
// with the statement, instead of its "Couldn't parse SQL"; nothing of it is left on the standard
// error. A file cut after its first page fails its statements with the driver's reason.
TEST(AccessStatements, FailWithTheDriversReason) {
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (packages mdbtools, odbc-mdbtools) is not installed";
  const qltest::TTempFolder Temp("qpr2q7p-access-reasons");
  const fs::path File = Temp.Path() / "Geräte.accdb";
  const std::string Made = testtools::MakePatchedAccessFile(File);
  ASSERT_TRUE(Made.empty()) << Made;
  const fs::path Cut = Temp.Path() / "cut.mdb";
  {
    const std::string Bytes = testfiles::ReadBytes(testtools::AccessTestFile(Jet4));
    // The first 4096 bytes keep the start of the file, by which it is known as an Access file, but
    // none of the later pages. The stream is a temporary, so the file is written and closed when
    // the statement ends.
    std::ofstream(Cut, std::ios::binary) << Bytes.substr(0, 4096);
  }
  const struct {
    const char* Name;
    fs::path File;
    const char* Sql;
    const char* Reason;
  } Cases[] = {
      {"NoSuchTable", File, "SELECT * FROM [Gerätelisten]", "Gerätelisten is not a table in this database"},
      {"NoSuchColumn", File, "SELECT [Nummer] FROM [Geräteliste]", "Column Nummer not found"},
      {"NoStatement", File, "SELECT FROM", "syntax error"},
      {"FileCutShort", Cut, "SELECT * FROM [DateTest]", "Unable to read table MSysObjects"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Capturing starts before the connection is made and ends after the inner block has destroyed
    // it, so lines written while opening or closing are seen too.
    testing::internal::CaptureStderr();
    std::string Message;
    {
      TQlDatabase Db;
      Db.CreateConnection(dtAccess, {}, Utf8ToWide(Case.File.string()), {}, {}, {}, {}, false);
      try {
        Db.Connect();
        auto Query = Db.CreateQuery(Case.Sql, false);
        Db.OpenDataSet(*Query);
      } catch (const QlDBException& E) {
        // Message stays empty when nothing is thrown, and the search for the statement's text
        // below then fails.
        Message = WideToUtf8(E.Message());
      }
    }
    const std::string Stderr = testing::internal::GetCapturedStderr();
    EXPECT_NE(Message.find("mdbtools' driver could not run \"" + std::string(Case.Sql) + "\": "), std::string::npos)
        << Message;
    EXPECT_NE(Message.find(Case.Reason), std::string::npos) << Message;
    EXPECT_EQ(Message.find("Couldn't parse SQL"), std::string::npos) << Message;
    EXPECT_EQ(Message.find("Got no result"), std::string::npos) << Message;
    // Lines it wrote for calls that went well are marked as its own.
    std::string Unmarked;
    for (size_t Start = 0; Start < Stderr.size();) {
      // For a last line without a newline, find gives npos and min turns it into the size. With
      // "a\nb", End is 1 and then 3, and Start goes 0, 2, 4, which ends the loop.
      const size_t End = std::min(Stderr.find('\n', Start), Stderr.size());
      const std::string Line = Stderr.substr(Start, End - Start);
      if (!Line.empty() && Line.rfind("mdbtools: ", 0) != 0) Unmarked += Line + "\n";
      Start = End + 1;
    }
    EXPECT_EQ(Unmarked, "");
    // The reason must not be there even in a marked line: it belongs in the exception alone.
    EXPECT_EQ(Stderr.find(Case.Reason), std::string::npos) << Stderr;
  }
}

// A file that is not an Access file says so when the connection opens, whatever its name.
TEST(AccessFiles, OtherFilesAreNoAccessFiles) {
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (packages mdbtools, odbc-mdbtools) is not installed";
  const qltest::TTempFolder Temp("qpr2q7p-access-other");
  const std::string Jet = testfiles::ReadBytes(testtools::AccessTestFile(Jet4));
  // The cases fail at different points: no bytes at all, a real Jet file cut to 12 bytes, a
  // full-sized file of zeros, and another format's header. The SQLite bytes add their zero as a
  // separate string, because a literal would end there: 15 + 1 + 4080 makes 4096.
  const struct {
    const char* Name;
    const char* File;
    std::string Bytes;
  } Cases[] = {
      {"Text", "notes.mdb", std::string(300, 'x') + "\nhello\n"},
      {"Empty", "empty.accdb", ""},
      {"ShorterThanTheHeader", "short.mdb", Jet.substr(0, 12)},
      {"ZeroBytes", "zero.mdb", std::string(8192, '\0')},
      {"SQLite", "cache.mdb", "SQLite format 3" + std::string(1, '\0') + std::string(4080, '\1')},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path File = Temp.Path() / Case.File;
    std::ofstream(File, std::ios::binary) << Case.Bytes;
    TQlDatabase Db;
    Db.CreateConnection(dtAccess, {}, Utf8ToWide(File.string()), {}, {}, {}, {}, false);
    std::string Message;
    try {
      Db.Connect();
    } catch (const QlDBException& E) {
      Message = WideToUtf8(E.Message());
    }
    // The full text is compared and is the same for every case, so neither the length nor the
    // content of the file may change the reason. If Connect did not throw, Message would be empty
    // and fail here.
    EXPECT_EQ(Message, "The Access file '" + File.string() +
                           "' could not be read: it is not an Access file (it does not begin as a Jet or ACE "
                           "database does)");
    // A refused file must keep its bytes; the empty one, for example, must not be filled as a new
    // database.
    EXPECT_EQ(testfiles::ReadBytes(File), Case.Bytes);
  }
}

}  // namespace
}  // namespace ql
