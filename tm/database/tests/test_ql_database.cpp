/*
 * Checks how a TQlDatabase is written to XML attributes and read back: the type name, the login
 * with its enciphered password, the parameters and the folder names of file-based tables. Most
 * cases build an attribute list or let WriteAttributes fill one, then compare what ReadAttributes
 * makes of it. The start folder is state shared by the whole process, so the folder test sets it
 * before each use and clears it at its end.
 */
#include <gtest/gtest.h>

#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/xml_tag.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_database.h"

using namespace ql;

namespace {

// Returns an owner that, used as a temporary, lives until the end of the full expression, so a
// call may take *Attributes(...) directly.
std::unique_ptr<TQlXmlAttributes> Attributes(std::initializer_list<std::pair<const char16_t*, const char16_t*>> Items) {
  auto A = std::make_unique<TQlXmlAttributes>();
  for (const auto& [Name, Value] : Items) A->InsertString(Name, Value);
  return A;
}

// Joins the items in list order with single spaces and no quoting, so a value with a space runs
// on: "user=tm user password=".
std::string Dump(const TQlXmlAttributes& A) {
  std::string R;
  for (int I = 0; I < A.Count(); ++I)
    R += (I ? " " : "") + WideToUtf8(A.GetItem(I)->Name()) + "=" + WideToUtf8(A.GetItem(I)->GetValue());
  return R;
}

}  // namespace

TEST(QlDatabase, TypeNames) {
  struct Row {
    const char16_t* Stored;
    TQlDatabaseType Type;
  };
  // Names match whatever their case, both versioned MySQL names give the one type, and unknown or
  // empty names fall back to dtDbisam.
  const Row Rows[] = {
      {u"DBISAM", dtDbisam},     {u"mysql 3.23", dtMySQL},  {u"MySQL 3.22", dtMySQL}, {u"ORACLE", dtOracle},
      {u"TMServer", dtQlTMServer}, {u"Access", dtAccess},   {u"nonsense", dtDbisam},  {u"", dtDbisam},
  };
  for (const Row& R : Rows) {
    // A new object for each row, so a type left from the row before cannot pass the check.
    TQlDatabase Db;
    Db.ReadAttributes(*Attributes({{u"type", R.Stored}}));
    EXPECT_EQ(Db.GetDatabaseType(), R.Type) << WideToUtf8(R.Stored);
  }
  TQlDatabase Db;
  Db.ReadAttributes(TQlXmlAttributes());
  EXPECT_EQ(Db.GetDatabaseType(), dtDbisam) << "absent type";
  EXPECT_EQ(GetProviderKindOf(dtQlTMServer), pkExternal);
  // Adding or removing a database type fails here until the count is changed too.
  EXPECT_EQ(DatabaseTable().size(), 15u);
}

TEST(QlDatabase, AttributeFormRoundTrip) {
  TQlDatabase Db;
  Db.CreateConnection(dtMySQL, "tcp", u"memories", u"db.example", u"tm user", u"s3cret", u"main", true);
  Db.GetParams() = {u"a=1", u"b=2"};
  TQlXmlAttributes A;
  Db.WriteAttributes(A);
  const std::string Text = Dump(A);
  EXPECT_EQ(Text.find("s3cret"), std::string::npos) << "no password in the clear";
  // The 6 bytes of "s3cret" are padded to 48, which gives 96 hex digits.
  const AnsiString Stored = WideToAscii(A.ReadString(u"password"));
  EXPECT_EQ(Stored.size(), 96u);
  // Blanked so that the whole dump can be compared without spelling out the cipher text; it must
  // be put back before the list is read below.
  A.Find(u"password")->SetValue(u"");
  EXPECT_EQ(Dump(A), "type=MySQL protocol=tcp name=memories address=db.example user=tm user password= schema=main "
                     "params=a=1;b=2");
  A.Find(u"password")->SetValue(AsciiToWide(Stored));

  TQlDatabase Read;
  Read.ReadAttributes(A);
  EXPECT_EQ(Read.GetDatabaseType(), dtMySQL);
  EXPECT_EQ(Read.GetProtocol(), "tcp");
  EXPECT_EQ(Read.GetDatabaseName(), u"memories");
  EXPECT_EQ(Read.GetUserName(), u"tm user");
  EXPECT_EQ(Read.GetPassword(), u"s3cret");
  EXPECT_EQ(Read.GetSchema(), u"main");
  EXPECT_TRUE(Read.SavePassword);
  EXPECT_EQ(Read.GetParams(), (std::vector<WideString>{u"a=1", u"b=2"}));
  // Equals leaves the login out, which is why the user name and password are checked one by one
  // above.
  EXPECT_TRUE(Read.Equals(Db));
}

TEST(QlDatabase, PasswordForms) {
  TQlDatabase Db;
  Db.CreateConnection(dtOracle, {}, u"orcl", {}, u"scott", u"tiger", {}, false);
  TQlXmlAttributes A;
  Db.WriteAttributes(A);
  // The attribute is left out altogether, not written empty, and its absence is what reads back as
  // SavePassword off.
  EXPECT_EQ(A.Find(u"password"), nullptr) << "SavePassword off";
  TQlDatabase Read;
  Read.ReadAttributes(A);
  EXPECT_EQ(Read.GetPassword(), u"");
  EXPECT_FALSE(Read.SavePassword);

  // Shorter stored texts are the older scrambled form.
  Read.ReadAttributes(*Attributes({{u"type", u"Oracle"}, {u"user", u"scott"}, {u"password", u"4A6B7C"}}));
  // The expected text comes from DescrambleSetting itself, so this checks which decoder is chosen,
  // not what that decoder yields.
  EXPECT_EQ(Read.GetPassword(), AnsiToWide(DescrambleSetting("4A6B7C"), 0));
  // A password that fills all 48 bytes still has 96 digits and must be taken as enciphered. The
  // user name is the key, so the list below has to carry the same "scott".
  const AnsiString Hex48 = EncipherString(std::string(48, 'q'), "scott", 48, true);
  Read.ReadAttributes(*Attributes({{u"user", u"scott"}, {u"password", AsciiToWide(Hex48).c_str()}}));
  EXPECT_EQ(Read.GetPassword(), WideString(48, u'q'));
}

TEST(QlDatabase, EqualityAndParams) {
  TQlDatabase A, B;
  A.CreateConnection(dtAdo, {}, u"Provider=x", {}, u"u1", u"p1", {}, false);
  B.CreateConnection(dtAdo, {}, u"Provider=x", {}, u"u2", u"p2", {}, false);
  EXPECT_TRUE(A.Equals(B)) << "login not compared";
  A.SetParamsText(u"Timeout=5;Mode=Read");
  B.SetParamsText(u"timeout=5;mode=read");
  EXPECT_TRUE(A.Equals(B)) << "parameters compared ignoring case";
  B.SetDatabaseName(u"Provider=y");
  EXPECT_FALSE(A.Equals(B));
  A.SetParamsText(u"a=1;;b=2;");
  // An empty item between two semicolons is kept, but the closing semicolon adds none, so the text
  // comes back without it.
  EXPECT_EQ(A.GetParams(), (std::vector<WideString>{u"a=1", u"", u"b=2"}));
  EXPECT_EQ(A.GetParamsText(), u"a=1;;b=2");
  A.Clear();
  EXPECT_TRUE(A.Equals(TQlDatabase()));
}

TEST(QlDatabase, TableFolderNamesRelativeToStartFolder) {
  SetStartFolder("/data/projects/");
  EXPECT_EQ(GetStartFolder(false), "/data/projects");
  struct TRow {
    const char* Name;
    TQlDatabaseType Type;
    const char16_t* Stored;  // the "name" a folder inside the start folder is stored as
  };
  // A dBase name is stored as it stands (other readers of the project do not expand it).
  for (const TRow& Row : {TRow{"paradox", dtParadox, u"tables"}, TRow{"dbase keeps its name", dtDbase, u"/data/projects/tables"},
                          TRow{"dbisam keeps its name", dtDbisam, u"/data/projects/tables"}}) {
    SCOPED_TRACE(Row.Name);
    TQlDatabase Db;
    Db.CreateConnection(Row.Type, {}, u"/data/projects/tables", {}, {}, {}, {}, false);
    TQlXmlAttributes A;
    Db.WriteAttributes(A);
    EXPECT_EQ(A.ReadString(u"name"), Row.Stored);
    TQlDatabase Read;
    Read.ReadAttributes(A);
    EXPECT_EQ(Read.GetDatabaseName(), u"/data/projects/tables");
    // A project moved elsewhere finds its tables beside it.
    SetStartFolder("/moved/project");
    // The same attributes under another start folder: the stored "tables" now gives
    // /moved/project/tables, while a name stored in full stays where it was.
    Read.ReadAttributes(A);
    EXPECT_EQ(Read.GetDatabaseName(), Row.Type == dtParadox ? u"/moved/project/tables" : u"/data/projects/tables");
    // The next row is written against this folder again.
    SetStartFolder("/data/projects/");
  }
  TQlDatabase Read;
  // Reading expands a relative dBase name just as a Paradox one, though writing shortens only the
  // Paradox name.
  for (const char16_t* Type : {u"Paradox", u"dBase"}) {
    Read.ReadAttributes(*Attributes({{u"type", Type}}));
    EXPECT_EQ(Read.GetDatabaseName(), u"/data/projects") << "an empty name is the start folder";
    Read.ReadAttributes(*Attributes({{u"type", Type}, {u"name", u"tables"}}));
    EXPECT_EQ(Read.GetDatabaseName(), u"/data/projects/tables") << "a relative name is taken from the start folder";
  }
  // Left set, the folder would carry over into later tests of the same process.
  SetStartFolder({});
}
