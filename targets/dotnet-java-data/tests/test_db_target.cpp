// Database targets: the stored table settings and their edge cases, the connection child with
// its enciphered password, and the older 5.x form the project upgrade reads.
#include "net_db_test_support.h"
#include "core/file_utils.h"
#include "targets/dotnet-java-data/db_target.h"

namespace ql::dnjdtest {

namespace {

// The parsed XML lives only until this returns, so the table handed back must not point into it.
std::unique_ptr<TQlDatabaseTable> ReadTable(const std::string& Xml) {
  TParsed Parsed(Xml);
  auto Table = QlCreate<TQlDatabaseTable>();
  Table->ReadFromTag(Parsed.Root());
  return Table;
}

std::unique_ptr<TDatabaseTarget> ReadTarget(const std::string& Xml) {
  TParsed Parsed(Xml);
  auto Target = QlCreate<TDatabaseTarget>();
  Target->ReadFromTag(Parsed.Root());
  return Target;
}

}  // namespace

class DatabaseTarget : public NetDbTest {};

// The comparison is on exact text, so each case is written just as the writer puts it: two blanks
// per level, attributes in the order name, method, key, comment, langid, and a final line break.
// Settings at their default are absent, as in the first case, where method 0 is not written.
TEST_F(DatabaseTarget, TableElementsWriteBackAsRead) {
  const struct {
    const char* Name;
    const char* Xml;
  } Cases[] = {
      {"EmptyTable", "<table name=\"T\"/>\n"},
      {"EmptyColumn", "<table name=\"T\" method=\"3\" langid=\"LANG\">\n  <field name=\"A\"/>\n</table>\n"},
      {"LanguageColumns",
       "<table name=\"T\" method=\"1\" key=\"ID\" comment=\"C\">\n  <field name=\"A\" type=\"ftMemo\">\n"
       "    <field name=\"A_DE\" lang=\"de\"/>\n  </field>\n</table>\n"},
      {"LanguageTables",
       "<table name=\"T\" method=\"2\">\n  <field name=\"A\" tagged=\"1\"/>\n  <table name=\"T_FI\" lang=\"fi\">\n"
       "    <field name=\"A\" tagged=\"1\" type=\"ftWideString\"/>\n  </table>\n</table>\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(ToXml(*ReadTable(Case.Xml), u"table"), Case.Xml);
  }
}

// An unknown type name is not an error: the column stays and only its type is lost. Writing the
// table back then leaves out the type attribute, so the unknown name does not survive a save.
TEST_F(DatabaseTarget, UnknownFieldTypeKeepsTheTypeUnknown) {
  auto Table = ReadTable("<table name=\"T\"><field name=\"A\" type=\"ftNoSuchType\"/><other/></table>");
  // Stops the test here if the count is wrong, since the next line takes item 0 and uses the cast
  // without a check.
  ASSERT_EQ(Table->GetItemCount(), 1) << "only \"field\" and \"table\" children are read";
  EXPECT_EQ(dynamic_cast<TQlDatabaseField*>(Table->GetItem(0))->FieldType, ftUnknown);
  EXPECT_EQ(ToXml(*Table, u"table"), "<table name=\"T\">\n  <field name=\"A\"/>\n</table>\n");
}

// A separator at the end yields one more, empty field, so "A;" gives two, while an empty key gives
// none. Quotes hold a name with a blank together and are taken off in the field list.
TEST_F(DatabaseTarget, KeysSplitAtSemicolonsAndBlanks) {
  const struct {
    const char* Name;
    const char* Key;
    std::vector<AnsiString> Fields;
  } Cases[] = {
      {"Semicolon", "A;B", {"A", "B"}},
      {"Blank", "A B", {"A", "B"}},
      {"Quoted", "\"A B\";C", {"A B", "C"}},
      {"TrailingSemicolon", "A;", {"A", ""}},
      {"Empty", "", {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Table = QlCreate<TQlDatabaseTable>();
    Table->SetKey(Case.Key);
    EXPECT_EQ(Table->GetKeyFields(), Case.Fields);
    // The key text comes back exactly as it was set, with its quotes and its own separators,
    // rather than being joined again from the fields.
    EXPECT_EQ(Table->GetKey(), Case.Key);
  }
}

// The tables arrive as b, A, B. B equals b when case is ignored, so it is dropped together with
// its method 2, and sorting puts A before b. Lookup ignores case too, so "a" finds A.
TEST_F(DatabaseTarget, TablesAreSortedAndDuplicateNamesDropped) {
  auto Target = ReadTarget(
      "<target name=\"Db\" class=\"TDatabaseTarget\"><table name=\"b\" method=\"1\"/><table name=\"A\"/>"
      "<table name=\"B\" method=\"2\"/></target>");
  ASSERT_EQ(Target->GetTableCount(), 2);
  EXPECT_EQ(Target->GetTable(0)->Name, "A");
  EXPECT_EQ(Target->GetTable(1)->Name, "b");
  EXPECT_EQ(Target->GetTable(1)->Method, 1) << "the first of two names that differ in case stays";
  EXPECT_EQ(Target->FindTable("a"), Target->GetTable(0));

  auto Reordered = ReadTarget("<target name=\"Db\" class=\"TDatabaseTarget\"><table name=\"A\"/><table name=\"b\" method=\"1\"/></target>");
  EXPECT_TRUE(Target->IsCompatible(*Reordered)) << "the order of adding does not count";
  // Names and order stay equal and only the method goes from 1 to 3, which shows that the
  // comparison covers the settings of the tables and not just their names.
  Reordered->GetTable(1)->Method = 3;
  EXPECT_FALSE(Target->IsCompatible(*Reordered));
}

// The filename attribute belongs to the database. The project name keeps its folder and base name
// and swaps the extension for qpr; with no database file it is empty.
TEST_F(DatabaseTarget, ProjectFileNameFollowsTheDatabaseFile) {
  EXPECT_EQ(QlCreate<TDatabaseTarget>()->GetDefaultProjectFileName(), u"");
  auto Target = ReadTarget("<target name=\"Db\" filename=\"C:\\Data\\shop.mdb\"/>");
  EXPECT_EQ(Target->GetDefaultProjectFileName(), u"C:\\Data\\shop.qpr");
  EXPECT_EQ(Target->GetFileName(), u"") << "the target has no file of its own";
  EXPECT_EQ(Target->GetFileDataCount(), 0);
}

// Passwords are kept only when asked for, and then enciphered with the user name.
TEST_F(DatabaseTarget, ConnectionKeepsThePasswordEnciphered) {
  auto Target = QlCreate<TDatabaseTarget>();
  TQlDatabase Connection;
  Connection.CreateConnection(dtMySQL, {}, u"shop", u"db.example.com", u"editor", u"pa55word", {}, false);
  Target->SetDatabase(Connection);
  std::string Xml = ToXml(*Target);
  // The closing "/>" directly after the user attribute is part of the searched text, so a match
  // also proves that no password attribute follows.
  EXPECT_NE(Xml.find("<connection type=\"MySQL\" name=\"shop\" address=\"db.example.com\" user=\"editor\"/>"),
            std::string::npos)
      << Xml;

  Connection.SavePassword = true;
  Target->SetDatabase(Connection);
  Xml = ToXml(*Target);
  EXPECT_EQ(Xml.find("pa55word"), std::string::npos);
  const size_t Pos = Xml.find("password=\"");
  // Without this stop a missing attribute would make Pos + 10 wrap round to 9, and the length
  // below would be measured from an unrelated place.
  ASSERT_NE(Pos, std::string::npos);
  // The searched text password=" has 10 characters, so Pos + 10 is the first digit and the next
  // quote ends the value. Two digits make a byte: 96 / 2 = 48.
  EXPECT_EQ(Xml.find('"', Pos + 10) - (Pos + 10), 96u) << "48 bytes as hexadecimal digits";
  auto Again = ReadTarget(Xml);
  EXPECT_EQ(Again->GetDatabase().GetPassword(), u"pa55word");
  // Reading a stored password turns the flag on again, so the next save keeps the password, and
  // the text written below is the same as the first.
  EXPECT_TRUE(Again->GetDatabase().SavePassword);
  EXPECT_EQ(ToXml(*Again), Xml);
}

TEST_F(DatabaseTarget, GetTableNodeMakesNodesOnlyForLocalizedTables) {
  auto Document = NewDocument({"de"});
  auto Owned = QlCreate<TDatabaseTarget>();
  TDatabaseTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  // The document has taken the target over in SetDocument, so the smart pointer must let go of it
  // or both would delete it. The plain pointer was fetched before this and stays usable while the
  // document lives.
  Owned.release();
  Target->SetName(u"Db");
  auto Localized = QlCreate<TQlDatabaseTable>();
  Localized->Name = "ITEMS";
  Localized->Method = 1;
  Target->GetTables().Add(std::move(Localized));
  auto Plain = QlCreate<TQlDatabaseTable>();
  Plain->Name = "LOG";
  Target->GetTables().Add(std::move(Plain));

  TNode* Items = Target->GetTableNode(u"ITEMS");
  ASSERT_NE(Items, nullptr);
  EXPECT_EQ(Target->GetTableNode(u"ITEMS"), Items) << "found the second time";
  EXPECT_EQ(dynamic_cast<TDatabaseTableNode*>(Items)->GetTable()->Name, "ITEMS");
  // Null is the answer both for a table that exists but is not localized and for a name that is
  // not there, so a caller cannot tell the two apart from it.
  EXPECT_EQ(Target->GetTableNode(u"LOG"), nullptr) << "method 0: not scanned";
  EXPECT_EQ(Target->GetTableNode(u"NONE"), nullptr);
  EXPECT_FALSE(Target->HasLocalizedCopyTables());
}

// The 5.x target element: the connection as child elements (user and password scrambled), the
// tables in the older element names.
TEST_F(DatabaseTarget, OlderFormReadsConnectionAndTables) {
  auto Target = QlCreate<TDatabaseTarget>();
  TParsed Parsed(
      "<TARGET><DATABASE><TYPE>ADO</TYPE><NAME>Provider=X;Data Source=shop.mdb</NAME><ADDRESS>srv</ADDRESS>"
      "<USER>4A6B7C</USER><PASSWORD>4A6B7C</PASSWORD><PARAMS>a=1;b=2</PARAMS></DATABASE>"
      "<TABLES>"
      "<TABLE><NAME>ITEMS</NAME><FIELD><NAME>TITLE</NAME><FIELD><NAME>TITLE_DE</NAME></FIELD></FIELD>"
      "<TAGFIELD><NAME>NOTE</NAME></TAGFIELD><EXCLUDED>CODE</EXCLUDED><COMMENTFIELD>REMARK</COMMENTFIELD>"
      "<LANGIDFIELD>LANG</LANGIDFIELD><IDXFIELDS>ID;SUB</IDXFIELDS></TABLE>"
      "<TABLE><NAME>CATS</NAME><TAGFIELD><NAME>T</NAME></TAGFIELD><FIELD><NAME>T2</NAME></FIELD>"
      "<TABLE><NAME>CATS_DE</NAME><TAGFIELD><NAME>T</NAME></TAGFIELD></TABLE></TABLE>"
      "<TABLE><NAME>PLAIN</NAME><UNKNOWN/></TABLE>"
      "</TABLES></TARGET>");
  Target->ReadOldTag(Parsed.Root());
  const TQlDatabase& Db = Target->GetDatabase();
  EXPECT_EQ(Db.GetDatabaseType(), dtAdo);
  EXPECT_EQ(Db.GetAddress(), u"srv");
  // The expected text is computed with the same descrambling function, so this checks that the
  // element goes through it and is then widened with code page 0, not what the plain text is.
  EXPECT_EQ(Db.GetUserName(), AnsiToWide(DescrambleSetting("4A6B7C"), 0));
  EXPECT_EQ(Db.GetPassword(), AnsiToWide(DescrambleSetting("4A6B7C"), 0));
  EXPECT_EQ(Db.GetParams(), (std::vector<WideString>{u"a=1", u"b=2"}));
  EXPECT_EQ(Target->GetNameField(), u"Provider=X;Data Source=shop.mdb") << "named after the database";

  ASSERT_EQ(Target->GetTableCount(), 3);
  const TQlDatabaseTable* Cats = Target->FindTable("CATS");
  // The children of CATS come as TAGFIELD, FIELD, TABLE, which stand for methods 3, 1 and 2, so
  // the result is 2. ITEMS has FIELD and then TAGFIELD and ends at 3; the elements after those
  // leave the method alone.
  EXPECT_EQ(Cats->Method, 2) << "the last of TABLE, FIELD and TAGFIELD decides";
  const TQlDatabaseTable* Items = Target->FindTable("ITEMS");
  EXPECT_EQ(Items->Method, 3);
  EXPECT_EQ(Items->Comment, "REMARK");
  EXPECT_EQ(Items->LangId, "LANG");
  EXPECT_EQ(Items->GetKeyFields(), (std::vector<AnsiString>{"ID", "SUB"}));
  // FIELD, TAGFIELD and EXCLUDED give three columns, and TITLE_DE is nested under TITLE and not
  // counted. The other two come from the elements that also fill the comment, language or key
  // settings.
  ASSERT_EQ(Items->GetItemCount(), 5);
  const auto* Title = dynamic_cast<const TQlDatabaseField*>(Items->GetItem(0));
  EXPECT_EQ(Title->Name, "TITLE");
  ASSERT_EQ(Title->GetItemCount(), 1);
  EXPECT_EQ(Title->GetItem(0)->Name, "TITLE_DE");
  EXPECT_EQ(Title->GetItem(0)->Lang, "") << "older language columns have no language";
  EXPECT_TRUE(dynamic_cast<const TQlDatabaseField*>(Items->GetItem(1))->Tagged);
  EXPECT_EQ(Items->GetItem(2)->Name, "CODE");
  // Neither NAME nor the unknown element sets a method, so the table keeps 0.
  EXPECT_EQ(Target->FindTable("PLAIN")->Method, 0);

  // Saved, the target takes today's form; the password was not asked to be kept.
  const std::string Xml = ToXml(*Target);
  EXPECT_EQ(Xml.find("password"), std::string::npos);
  // The columns keep their order from the older file, and a TAGFIELD becomes a field with
  // tagged="1". The inner table has only a TAGFIELD, so it gets method 3 of its own, and no lang
  // attribute stands between its name and method.
  EXPECT_NE(Xml.find("<table name=\"CATS\" method=\"2\">\n    <field name=\"T\" tagged=\"1\"/>\n"
                     "    <field name=\"T2\"/>\n    <table name=\"CATS_DE\" method=\"3\">"),
            std::string::npos)
      << Xml;
  EXPECT_NE(Xml.find("<table name=\"ITEMS\" method=\"3\" key=\"ID;SUB\" comment=\"REMARK\" langid=\"LANG\">"),
            std::string::npos)
      << Xml;
}

}  // namespace ql::dnjdtest
