// The record objects: kinds and factory, XML attributes by column position, statements with
// bound values, the segment hash and hotkey, passwords, and rows through a real SQLite table.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include "core/xml_tag.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/tests/tm_test_support.h"
#include "tm/tm_locks.h"
#include "tm/tm_records.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Lookups run between class, kind number and table name, and each way has its own answer for a
// miss: TmNoKind for a class without a kind, -1 for an unknown table name, nullptr for a number
// outside the kinds, and an empty name for a class without a table.
TEST(TmRecords, KindsAndTables) {
  EXPECT_EQ(TmKindOfClass(TTmSegmentStemObject::StaticClass()), 17);  // not QLSTEM's 19
  EXPECT_EQ(TmKindOfClass(TTmStemObject::StaticClass()), 19);
  EXPECT_EQ(TmKindOfClass(TTmLockObject::StaticClass()), 10);
  EXPECT_EQ(TmKindOfClass(TTmIdObject::StaticClass()), TmNoKind);
  EXPECT_EQ(TmKindOfClass(TQlXmlObject::StaticClass()), TmNoKind);
  // Table names are matched without regard to case, so "qlsegment" finds the kind of QLSEGMENT.
  EXPECT_EQ(TmKindOfTableName("qlsegment"), 15);
  EXPECT_EQ(TmKindOfTableName("QLNOTHING"), -1);
  // The loop below dereferences the class of each kind under TmKindCount, so TmKindCount can be at
  // most 23 while this line holds.
  EXPECT_EQ(TmClassOfKind(23), nullptr);
  EXPECT_EQ(TmClassOfKind(-1), nullptr);
  EXPECT_EQ(TmTableNameOfClass(TTmWordLinkObject::StaticClass()), "QLWORDLINK");
  EXPECT_EQ(TmTableNameOfClass(TTmIdObject::StaticClass()), "");
  // Every kind makes a record of its class and table, and a clone equals it.
  for (int Kind = 0; Kind < TmKindCount; ++Kind) {
    auto Record = CreateTmObject(*TmClassOfKind(Kind));
    EXPECT_EQ(&Record->ClassType(), TmClassOfKind(Kind));
    EXPECT_EQ(Record->GetTableName(), TmTableNameOfKind(Kind));
    EXPECT_TRUE(CloneTmObject(*Record)->Equals(*Record)) << Record->ClassName();
  }
}

// A token of one's own compiles, so the constructor has to tell it from the factory's at run time,
// and it does so by throwing.
TEST(TmRecords, OnlyTheFactoryConstructs) {
  TTmToken Other;
  try {
    TTmSegmentObject Segment(Other);
    FAIL() << "constructed without the factory";
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(E.Message().find(u"Cannot construct this object directly, use the class factory instead"), WideString::npos);
  }
  // Creation by class name goes through the factory.
  ResetClassRegistry();
  // The registry is shared by the whole process. Emptying it first makes the count of 22 exact
  // whatever ran before, and emptying it at the end keeps these classes out of later tests.
  RegisterTmRecordClasses();
  EXPECT_EQ(ClassRegistry().Count(), 22);
  EXPECT_EQ(ClassRegistry().Find("TTmConnectedUserObject"), nullptr);
  auto Made = ClassRegistry().Create("TTmDocumentObject");
  EXPECT_EQ(static_cast<TTmBaseObject&>(*Made).GetTableName(), "QLDOCUMENT");
  ResetClassRegistry();
}

// An attribute's name is the position of its column, so the order of the columns is part of the
// stored format: moving one would make older XML load into the wrong field.
TEST(TmRecords, SegmentAttributesByColumnPosition) {
  auto Segment = CreateTmObject<TTmSegmentObject>();
  const std::string Fresh = tmtest::WriteXml(*Segment, u"seg");
  // Only "2" (changed) is written for a fresh segment.
  EXPECT_NE(Fresh.find(" 2=\""), std::string::npos) << Fresh;
  // The space in front of each digit matters: without it "3=" would also be found inside "13=".
  for (const char* Absent : {" 0=", " 1=", " 3=", " 5=", " 7=", " 8="}) EXPECT_EQ(Fresh.find(Absent), std::string::npos) << Fresh;
  Segment->Node = 5;
  Segment->Status = 3;
  Segment->Lock = 12;
  const std::string Text = tmtest::WriteXml(*Segment, u"seg");
  EXPECT_NE(Text.find(" 7=\"5\""), std::string::npos) << Text;
  EXPECT_NE(Text.find(" 8=\"3\""), std::string::npos) << Text;
  EXPECT_NE(Text.find(" 5=\"12\""), std::string::npos) << Text;
  // GetColumnAttribute turns a column name, here in lower case, into its position as text; an
  // unknown column gives "-1".
  EXPECT_EQ(Segment->GetColumnAttribute("hotkey"), u"13");
  EXPECT_EQ(Segment->GetColumnAttribute("nothing"), u"-1");
}

// Each record class with values in every field comes back equal from its XML form.
TEST(TmRecords, XmlRoundTripOfEveryStoredClass) {
  // The text has an ampersand, angle brackets and quotes, so it survives only if it is escaped on
  // writing. The ampersand also makes O the hotkey, which has to come back too.
  auto Segment = CreateTmObject<TTmSegmentObject>();
  Segment->SetId(7);
  Segment->SetData(u"&Open <file> \"now\"");
  Segment->SetLongData(u"long");
  Segment->Node = 3;
  Segment->Stem = 4;
  Segment->Status = 2;
  Segment->Native = true;
  Segment->Mapped = true;
  Segment->Language = 1;
  auto Document = CreateTmObject<TTmDocumentObject>();
  Document->SetId(2);
  Document->Name = u"Doc ä";
  Document->Description = u"d";
  Document->Language = 4;
  Document->RuleList = 9;
  auto Rule = CreateTmObject<TTmRuleObject>();
  Rule->Name = u"r";
  Rule->StopChar = u'.';
  Rule->Flags = 3;
  Rule->RuleList = 2;
  auto Language = CreateTmObject<TTmLanguageObject>();
  // The text form of SetId takes a language code, while the integer form sets the row's key.
  Language->SetId("de_AT");
  auto Link = CreateTmObject<TTmSegmentLinkObject>();
  Link->SetLeft(1);
  Link->SetRight(2);
  auto Word = CreateTmObject<TTmBlockWordObject>();
  Word->Language = 1;
  Word->Data = u"the";
  Word->Count = 4;
  auto User = CreateTmObject<TTmUserObject>();
  // The name has to be set before the password, because SetPassword enciphers with the name as its
  // key.
  User->Name = u"u";
  User->SetPassword(u"p");
  User->Active = true;
  User->Policy = 7;
  const TTmBaseObject* Records[] = {Segment.get(), Document.get(), Rule.get(), Language.get(),
                                    Link.get(),    Word.get(),     User.get()};
  for (const TTmBaseObject* Record : Records) {
    // Times go through text with seconds only.
    if (auto* Edit = dynamic_cast<const TTmEditObject*>(Record))
      const_cast<TTmEditObject*>(Edit)->SetChanged(EncodeDateTime(2026, 12, 16, 7, 8, 9, 0));
    // Tested on its own and not as an else, so a record that is of both classes gets both times.
    // Casting const away is allowed because the factory made the objects non-const.
    if (auto* Authored = dynamic_cast<const TTmAuthoredObject*>(Record))
      const_cast<TTmAuthoredObject*>(Authored)->Created = EncodeDateTime(2026, 12, 16, 7, 8, 9, 0);
    // The copy starts as a fresh record of the same run-time class, so whatever differs from the
    // defaults can only have come from the XML.
    auto Copy = CreateTmObject(Record->ClassType());
    tmtest::RoundTrip(*Record, *Copy, u"rec");
    EXPECT_TRUE(Copy->Equals(*Record)) << Record->ClassName() << ": " << tmtest::WriteXml(*Record, u"rec");
  }
  EXPECT_EQ(tmtest::WriteXml(*CreateTmObject<TTmConnectedUserObject>(), u"rec"), "");
}

// Each step multiplies the hash by 27 and adds the upper-cased character: "ab" gives 65 * 27 + 66
// = 1821. Texts that differ only in case therefore share a hash.
TEST(TmRecords, SegmentHash) {
  EXPECT_EQ(SegmentHash(u""), 0);
  EXPECT_EQ(SegmentHash(u"a"), 65);
  EXPECT_EQ(SegmentHash(u"A"), 65);
  EXPECT_EQ(SegmentHash(u"ab"), 65 * 27 + 66);
  // Long texts stay within 31 bits.
  const WideString Long(500, u'z');
  EXPECT_GE(SegmentHash(Long), 0);
  // The expected value is worked out in 64 bits, since a value just under 2^31 times 27 does not
  // fit in 32. Taking the remainder at each step keeps the result below 2^31, so the cast to int
  // keeps its value.
  uint64_t H = 0;
  for (size_t I = 0; I < Long.size(); ++I) H = (H * 27 + u'Z') % 2147483648u;
  EXPECT_EQ(SegmentHash(Long), static_cast<int>(H));
}

// SetData takes the ampersand out of the text and keeps the character after it as the hotkey;
// GetText puts it back, so "&Open" is stored as "Open" with O and read as "&Open".
TEST(TmRecords, HotkeyAndLongText) {
  auto Segment = CreateTmObject<TTmSegmentObject>();
  Segment->SetData(u"&Open");
  EXPECT_EQ(Segment->Data, u"Open");
  EXPECT_EQ(Segment->Hotkey, u'O');
  EXPECT_EQ(Segment->GetText(), u"&Open");
  Segment->SetData(u"");
  Segment->SetLongData(u"a long text");
  // With the short text empty, both the hash and GetText work from the long text.
  EXPECT_EQ(Segment->HashValue, SegmentHash(u"a long text"));
  EXPECT_EQ(Segment->GetText(), u"a long text");
  // The hash is renewed when the text is set, so a segment without a hash function refuses new
  // text by throwing.
  Segment->HashFunction = nullptr;
  EXPECT_THROW(Segment->SetLongData(u"x"), EAssertionFailed);
}

// Parameters stand in the order of their columns, so the indexes used below follow from the SQL
// text: in the insert, STEMID is 4, DATA is 6 and LOCKID is 8.
TEST(TmRecords, StatementsBindEveryValue) {
  auto Segment = CreateTmObject<TTmSegmentObject>();
  Segment->SetId(4);
  Segment->SetData(u"x'); DROP TABLE QLSEGMENT; --");
  AnsiString Sql;
  TTmParams Params;
  Segment->GetInsertStatement(Sql, Params);
  EXPECT_EQ(Sql,
            "INSERT INTO QLSEGMENT (ID,EDITORID,CHANGED,NODE,STEMID,LANGID,DATA,STATUS,LOCKID,HOTKEY,MAPPED,NATIVE,"
            "HASHVALUE,DATA_L) VALUES (:ID,:EDITORID,:CHANGED,:NODE,:STEMID,:LANGID,:DATA,:STATUS,:LOCKID,:HOTKEY,"
            ":MAPPED,:NATIVE,:HASHVALUE,:DATA_L)");
  ASSERT_EQ(Params.size(), 14u);
  EXPECT_TRUE(Params[4].Value.IsNull());  // no stem: NULL, not -1
  // The quote and the SQL after it stay inside the bound value; the statement's text holds nothing
  // but names and placeholders.
  EXPECT_EQ(Params[6].Value.AsString(), "x'); DROP TABLE QLSEGMENT; --");
  EXPECT_TRUE(Params[8].Value.IsNull());  // no lock: NULL
  // A segment reserved for a user keeps its lock when it is inserted.
  Segment->Lock = 12;
  // Sql and Params are used again from the call before. Each call has to replace their contents,
  // or index 8 would still hold the NULL of the first insert.
  Segment->GetInsertStatement(Sql, Params);
  EXPECT_EQ(Params[8].Name, "LOCKID");
  EXPECT_EQ(Params[8].Value.AsInteger(), 12);
  Segment->Lock = -1;
  // An update leaves out NODE and LANGID, and ID moves to the end because it is bound in the WHERE
  // clause.
  Segment->GetUpdateStatement(Sql, Params);
  EXPECT_EQ(Sql,
            "UPDATE QLSEGMENT SET EDITORID=:EDITORID,CHANGED=:CHANGED,STEMID=:STEMID,DATA=:DATA,STATUS=:STATUS,"
            "LOCKID=:LOCKID,NATIVE=:NATIVE,HOTKEY=:HOTKEY,MAPPED=:MAPPED,HASHVALUE=:HASHVALUE,DATA_L=:DATA_L WHERE "
            "ID=:ID");
  EXPECT_TRUE(Params[5].Value.IsNull());  // no lock: NULL
  EXPECT_EQ(Params.back().Value.AsInteger(), 4);
  Segment->Identity = true;
  Segment->GetInsertStatement(Sql, Params);
  // "EDITORID," itself has "ID," at offset 6. When the first "ID," found is that one, no ID column
  // stands before it, which shows that the identity flag removed it.
  EXPECT_EQ(Sql.find("ID,"), Sql.find("EDITORID,") + 6);

  auto Stem = CreateTmObject<TTmStemObject>();
  Stem->Identity = true;
  Stem->GetInsertStatement(Sql, Params);
  EXPECT_EQ(Sql, "INSERT INTO QLSTEM (DATA) VALUES (:DATA)");
  // A link is known by its two keys and has no ID column, so its insert needs no identity flag.
  auto Link = CreateTmObject<TTmStemLinkObject>();
  Link->GetInsertStatement(Sql, Params);
  EXPECT_EQ(Sql, "INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (:STEMID,:SEGMENTSTEMID)");

  struct {
    const char* Name;
    std::function<void()> Call;
    const char16_t* Message;
  } const Refused[] = {
      {"InsertOfAUser", [] { AnsiString S; TTmParams P; CreateTmObject<TTmUserObject>()->GetInsertStatement(S, P); },
       u"Unimplemented method for TTmUserObject"},
      {"UpdateOfAWord", [] { AnsiString S; TTmParams P; CreateTmObject<TTmWordObject>()->GetUpdateStatement(S, P); },
       u"Unimplemented method"},
  };
  for (const auto& Row : Refused) {
    try {
      Row.Call();
      // ADD_FAILURE lets the remaining rows run, where FAIL would leave the test.
      ADD_FAILURE() << Row.Name;
    } catch (const EAssertionFailed& E) {
      EXPECT_NE(E.Message().find(Row.Message), WideString::npos) << Row.Name;
    }
  }
}

// A user record keeps its password in one of two stored forms: the enciphered form every client
// of a shared memory reads (hexadecimal text that deciphering with the user name turns back into the
// password), or a salted hash for memories only this program reads. Either is checked without
// regard to case, and neither is turned into the other.
TEST(TmRecords, PasswordsKeepTheirStoredForm) {
  auto User = CreateTmObject<TTmUserObject>();
  User->Name = u"quillory";
  User->SetPassword(u"parnovedik");
  // The cipher fixture (openssl, make_cipher_fixture.sh) shows the form of a password "secret".
  EXPECT_EQ(User->Password, EncipherString("parnovedik", "quillory", 48, true));
  // Hexadecimal text takes two characters a byte, so 96 characters are 48 bytes, the number given
  // to EncipherString above.
  EXPECT_EQ(User->Password.size(), 96u);
  EXPECT_FALSE(User->IsPasswordHashed());
  EXPECT_EQ(DecipherString(User->Password, "quillory", true), "parnovedik");
  EXPECT_EQ(User->GetPassword(), u"parnovedik");
  User->SetPassword(u"secret");
  std::ifstream Fixture(QL_CIPHER_TEST_DATA "/cipher_secret_quillory.hex");
  std::string Expected;
  // Reading with >> stops at white space, so a line end in the fixture does no harm. If the file
  // cannot be opened, Expected stays empty and the comparison fails.
  Fixture >> Expected;
  EXPECT_EQ(User->Password, Expected);
  // Non-ASCII passwords are enciphered as UTF-8.
  User->SetPassword(u"p\u00e4ss");
  // User keeps this password from here on, and the enciphered rows of the table below are checked
  // against it.
  EXPECT_EQ(DecipherString(User->Password, "quillory", true), "p\xC3\xA4ss");

  auto Hashed = CreateTmObject<TTmUserObject>();
  Hashed->Name = u"quillory";
  Hashed->SetPasswordHash(u"parnovedik");
  EXPECT_TRUE(Hashed->IsPasswordHashed());
  // Searching backwards from position 0 can only match at the start, so a result of 0 means that
  // the text begins with the prefix.
  EXPECT_EQ(Hashed->Password.rfind("$pbkdf2-sha256$", 0), 0u) << Hashed->Password;
  EXPECT_EQ(Hashed->Password.find("parnovedik"), std::string::npos);
  // A hash cannot be turned back into its password, so GetPassword answers with empty text; only
  // CheckPassword is of use for such a record.
  EXPECT_TRUE(Hashed->GetPassword().empty());
  // Two users with one password store different hashes (salted); a long password still fits PASS2.
  auto Other = CreateTmObject<TTmUserObject>();
  Other->SetPasswordHash(u"parnovedik");
  EXPECT_NE(Other->Password, Hashed->Password);
  Other->SetPasswordHash(WideString(1000, u'x'));
  EXPECT_LT(Other->Password.size(), 200u);
  // The stored password was in small letters and this one is in capitals. Two hashes can only
  // agree here if the case is folded before hashing.
  EXPECT_TRUE(Other->CheckPassword(WideString(1000, u'X')));

  // The rows borrow the records as plain pointers, so User and Hashed have to outlive the table.
  struct TCheck {
    const char* Name;
    const TTmUserObject* User;
    const char16_t* Given;
    bool Accepted;
  } const Checks[] = {
      {"enciphered_same", User.get(), u"p\u00e4ss", true},
      {"enciphered_other_case", User.get(), u"P\u00c4SS", true},
      {"enciphered_wrong", User.get(), u"pass", false},
      {"enciphered_empty", User.get(), u"", false},
      {"hashed_same", Hashed.get(), u"parnovedik", true},
      {"hashed_other_case", Hashed.get(), u"PARNOVEDIK", true},
      {"hashed_wrong", Hashed.get(), u"parnovedi", false},
      {"hashed_empty", Hashed.get(), u"", false},
  };
  for (const TCheck& C : Checks) EXPECT_EQ(C.User->CheckPassword(C.Given), C.Accepted) << C.Name;
  // A stored text with the hash prefix but without usable parts is a failed check, not an
  // exception.
  User->Password = "$pbkdf2-sha256$x$zz$";
  EXPECT_FALSE(User->CheckPassword(u""));
  User->Password = "ZZ";  // not hexadecimal: no password matches
  // Text that cannot be deciphered must not count as an empty password, or an empty entry would be
  // accepted. The next line shows that the stored text is not compared as it stands either.
  EXPECT_FALSE(User->CheckPassword(u""));
  EXPECT_FALSE(User->CheckPassword(u"ZZ"));
}

// OnChange fires when a setter really alters a value: the first editor and the changed time make
// two events. SuppressChange silences the handler, so the count stays at 2.
TEST(TmRecords, EditObjectsReportChanges) {
  auto Header = CreateTmObject<TTmMapHeaderObject>();
  int Changes = 0;
  Header->OnChange = [&](TTmEditObject&) { ++Changes; };
  Header->SetEditor(3);
  Header->SetEditor(3);  // the same value: no event
  Header->SetChanged(1.5);
  EXPECT_EQ(Changes, 2);
  Header->SuppressChange = true;
  Header->SetEditor(4);
  EXPECT_EQ(Changes, 2);
}

// Rows through a real SQLite table: NULL for -1 keys, "$" for empty language parts, the
// identity flag, the refused edit of rules, and deletes under the locks.
class TmRecordRows : public ::testing::Test {
 protected:
  // Each test gets a folder of its own for database and locks, so tests share neither rows nor
  // locks. mkdtemp writes the final name into Pattern, which is why that is an array and not a
  // pointer to a literal.
  void SetUp() override {
    char Pattern[] = "/tmp/qpr2q7p-tmrec-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    SetTmLockFolder((Folder / "locks").string());
    Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    Db.Connect();
    Db.ExecSQL("CREATE TABLE QLLANGUAGE (ID INTEGER NOT NULL, LANG VARCHAR(3) NOT NULL, COUNTRY VARCHAR(3) NOT NULL, "
               "SCRIPT VARCHAR(3) NOT NULL, VARIANT VARCHAR(30) NOT NULL, PRIMARY KEY(ID))");
    Db.ExecSQL("CREATE TABLE QLWORD (ID INTEGER NOT NULL, EDITORID INTEGER NOT NULL, CHANGED TIMESTAMP NOT NULL, "
               "DATA VARCHAR(100) NOT NULL, NODE INTEGER NOT NULL, STEMID INTEGER, LANGID INTEGER NOT NULL, STATUS "
               "INTEGER NOT NULL, LOCKID INTEGER, NATIVE INTEGER NOT NULL, PRIMARY KEY(ID))");
    // This table has no primary key, so a row can only be picked out by its two columns.
    Db.ExecSQL("CREATE TABLE QLSTEMLINK (STEMID INTEGER NOT NULL, SEGMENTSTEMID INTEGER NOT NULL)");
  }
  // The connection is closed before its folder is removed. The error_code form of remove_all
  // reports a failure without throwing, so cleaning up cannot end the run.
  void TearDown() override {
    Db.Disconnect();
    SetTmLockFolder({});
    std::error_code E;
    fs::remove_all(Folder, E);
  }
  std::string Sql(const std::string& Query) {
    auto Q = Db.CreateQuery(Query, false);
    Db.OpenDataSet(*Q);
    return Q->IsEmpty() ? std::string("<none>") : Q->Field(0).Value().AsString();
  }
  fs::path Folder;
  TQlDatabase Db;
};

TEST_F(TmRecordRows, LanguageRowsKeepDollarForEmptyParts) {
  auto Table = Db.CreateTable("QLLANGUAGE", false);
  Db.OpenDataSet(*Table);
  auto Language = CreateTmObject<TTmLanguageObject>();
  Language->SetId("en");
  // 0 is a usable key, so a search that finds nothing has to answer -1, as the one for "fr" does
  // below.
  Language->SetId(0);
  Table->Append();
  Language->WriteToDataSet(*Table);
  Table->Post();
  EXPECT_EQ(Sql("SELECT COUNTRY || VARIANT FROM QLLANGUAGE"), "$$");
  auto Found = CreateTmObject<TTmLanguageObject>();
  Found->SetId("EN");  // case ignored
  EXPECT_EQ(Found->FindLanguage(*Table), 0);
  // The "$" is for the table only: reading the row turns it back into an empty part.
  EXPECT_EQ(Found->Country, "");
  EXPECT_EQ(Found->Lang, "en");
  Found->SetId("fr");
  EXPECT_EQ(Found->FindLanguage(*Table), -1);
}

TEST_F(TmRecordRows, WordRowsNullKeysAndIdentity) {
  auto Table = Db.CreateTable("QLWORD", false);
  Db.OpenDataSet(*Table);
  auto Word = CreateTmObject<TTmWordObject>();
  Word->SetId(3);
  Word->Data = u"Größe";
  Word->Language = 1;
  Table->Append();
  Word->WriteToDataSet(*Table);
  Table->Post();
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM QLWORD WHERE STEMID IS NULL AND LOCKID IS NULL"), "1");
  auto Read = CreateTmObject<TTmWordObject>();
  Read->SetId(3);
  ASSERT_TRUE(Read->ReadRow(*Table));
  EXPECT_EQ(Read->Stem, -1);
  EXPECT_EQ(Read->Lock, -1);
  EXPECT_EQ(Read->Data, u"Größe");
  Read->Data = u"Grüße";
  // Folding ignores case but not the letter itself: ü is not ö, so this word is not found.
  EXPECT_EQ(Read->FindByDataAndLanguage(*Table), -1);
  Read->Data = u"GRÖSSE";  // full case folding: ß is ss
  EXPECT_EQ(Read->FindByDataAndLanguage(*Table), 3);
  Read->Data = u"grÖße";
  EXPECT_EQ(Read->FindByDataAndLanguage(*Table), 3);
  // With the identity flag the ID column is left to the database.
  Word->Identity = true;
  Word->SetId(99);
  Table->Append();
  Word->Data = u"x";
  Word->WriteToDataSet(*Table);
  // WriteToDataSet leaves ID alone even though the record holds 99.
  EXPECT_TRUE(Table->FieldByName("ID").IsNull());
  // Cancel drops the appended row, which would otherwise still be pending when the dataset is used
  // again below.
  Table->Cancel();
  // Edit of a row writes the edit columns; deleting takes the row away.
  Read->SetId(3);
  Read->Stem = 8;
  // EditRow finds the row by the record's ID and fills in its fields; the change is stored by the
  // caller's Post. DeleteRow needs no Post.
  ASSERT_TRUE(Read->EditRow(*Table));
  Table->Post();
  EXPECT_EQ(Sql("SELECT STEMID FROM QLWORD WHERE ID=3"), "8");
  Read->DeleteRow(*Table);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM QLWORD"), "0");
  auto Missing = CreateTmObject<TTmWordObject>();
  Missing->SetId(3);
  EXPECT_FALSE(Missing->ReadRow(*Table));
  EXPECT_EQ(Missing->Data, u"");
}

TEST_F(TmRecordRows, LinksWithoutAKeyDeleteByBothColumns) {
  auto Table = Db.CreateTable("QLSTEMLINK", false);
  Db.OpenDataSet(*Table);
  // Both rows have 10 on the right, so a delete that looked at that column alone would take both.
  // The remaining "1" shows that the left key was compared too.
  for (int I : {1, 2}) {
    auto Link = CreateTmObject<TTmStemLinkObject>();
    Link->SetLeft(I);
    Link->SetRight(10);
    Table->Append();
    Link->WriteToDataSet(*Table);
    Table->Post();
  }
  auto Link = CreateTmObject<TTmStemLinkObject>();
  Link->SetLeft(2);
  Link->SetRight(10);
  bool Asked = false;
  // The callback notes that it was asked and agrees in one expression, so the delete would go
  // through either way and only Asked shows the difference.
  EXPECT_TRUE(Link->DeleteRowChecked(*Table, 0, 0, [&](TTmBaseObject&, int, int, int) { return Asked = true; }));
  EXPECT_FALSE(Asked);  // a link has no id: nothing to confirm
  EXPECT_EQ(Sql("SELECT group_concat(STEMID) FROM QLSTEMLINK"), "1");
  auto Rule = CreateTmObject<TTmRuleObject>();
  try {
    Rule->WriteEditFields(*Table);
    FAIL();
  } catch (const EAssertionFailed& E) {
    EXPECT_NE(E.Message().find(u"Unimplemented method in TTmRuleObject"), WideString::npos);
  }
  auto Info = CreateTmObject<TTmInformationObject>();
  // Two kinds of refusal: a rule overrides the method and asserts with its class name, while a
  // language reaches the abstract one.
  EXPECT_THROW(CreateTmObject<TTmLanguageObject>()->WriteEditFields(*Table), EAbstractError);
  (void)Info;
}

}  // namespace
}  // namespace ql
