// Import of a database table on SQLite: both delivery modes, column encodings, names that are not
// the table's and the connection left closed whatever happens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "document/import_data.h"
#include "document/languages.h"
#include "tm/field_import_target.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Writes each call down as one line of native text, source language, target language and
// translation, so a test compares the order, number and content of the calls at once.
struct TRecordingMemory : IImportMemory {
  AnsiString GetSourceLanguage() const override { return "en"; }
  void ImportTranslation(const WideString& Native, const AnsiString& SourceLanguage, const AnsiString& TargetLanguage,
                         const WideString& Translation) override {
    Pairs.push_back(WideToUtf8(Native) + "|" + SourceLanguage + "|" + TargetLanguage + "|" + WideToUtf8(Translation));
  }
  std::vector<std::string> Pairs;
};

// STRINGS: NATIVE, DE (UTF-8), RU (Windows Cyrillic bytes), NOTE.
class FieldImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's real name over the six X's, so this has to be a writable array
    // and not a pointer to a literal.
    char Pattern[] = "/tmp/qpr2q7p-fieldimport-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    ASSERT_TRUE(Db.Connect());
    Db.ExecSQL("CREATE TABLE STRINGS (NATIVE VARCHAR(100), DE VARCHAR(100), RU VARCHAR(100), NOTE VARCHAR(100))");
    auto Insert = Db.CreateQuery("INSERT INTO STRINGS VALUES (:N, :D, :R, :C)", false);
    // The German literal is split after \x96 because a hex escape takes every hex digit that
    // follows it, and the f's of "ffnen" would be read into it.
    Db.SetParams(*Insert, {"Open", "\xC3\x96" "ffnen", "\xCE\xF2\xEA\xF0\xFB\xF2\xFC", "menu"});
    Db.ExecQuery(*Insert);
    Db.SetParams(*Insert, {"Save", "Speichern", "\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC", TQlVariant()});
    Db.ExecQuery(*Insert);
    // Closed here so that Import has to open the connection itself, and one found open afterwards
    // can only be its doing.
    Db.Disconnect();

    De = QlCreate<TLanguage>();
    De->SetId("de");
    Ru = QlCreate<TLanguage>();
    Ru->SetId("ru");
    // The number given with a language is its place in each record's Translations: 0 for German, 1
    // for Russian. The fixture keeps owning both objects.
    Languages.Add(De.get(), 0);
    Languages.Add(Ru.get(), 1);

    Target.Database = &Db;
    Target.TableName = "STRINGS";
    Target.NativeColumn = {"NATIVE", "en", "utf-8"};
    Target.TranslationColumn = {"DE", "de", "utf-8"};
    Target.Datas = &Datas;
    Target.Languages = &Languages;
  }
  // Disconnects before the folder with the database is deleted. The error_code overload keeps a
  // failed removal from throwing.
  void TearDown() override {
    Db.Disconnect();
    std::error_code Error;
    fs::remove_all(Folder, Error);
  }

  // Members are destroyed from the last to the first, so Target goes before the database, data and
  // languages it points to, and Languages before De and Ru. Keep this order.
  fs::path Folder;
  TQlDatabase Db;
  std::unique_ptr<TLanguage> De, Ru;
  TImportLanguages Languages;
  TImportDatas Datas;
  TFieldImportTarget Target;
};

TEST_F(FieldImportTest, ImportDataTakesEachRecordInItsLanguagesColumn) {
  struct TCase {
    const char* Name;
    TImportColumn Translation;
    TImportColumn Comment;
    int Column;
    std::vector<std::string> Expected;  // native=translation/comment per record
  } Cases[] = {
      {"Utf8ColumnWithComment", {"DE", "de", "utf-8"}, {"NOTE", "de", "utf-8"}, 0,
       {"Open=Öffnen/menu", "Save=Speichern/"}},
      {"CodePageColumn", {"RU", "ru", "windows-1251"}, {}, 1, {"Open=Открыть/", "Save=Сохранить/"}},
      {"FieldNamesIgnoreCase", {"ru", "ru", "windows-1251"}, {"note", "ru", "utf-8"}, 1,
       {"Open=Открыть/menu", "Save=Сохранить/"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TImportDatas Fresh;
    Target.Datas = &Fresh;
    Target.TranslationColumn = C.Translation;
    Target.CommentColumn = C.Comment;
    EXPECT_EQ(Target.GetAvailableData(), C.Comment.FieldName.empty() ? 0 : adComments);
    Target.Import();
    EXPECT_FALSE(Db.IsConnected());
    std::vector<std::string> Got;
    for (int I = 0; I < Fresh.GetCount(); ++I) {
      const TImportData& D = *Fresh.GetItem(I);
      ASSERT_EQ(D.Translations.size(), 2u);
      // With two languages, 1 - Column is the other one's place: the Russian cases (1) must leave
      // the German text (0) empty.
      EXPECT_TRUE(D.Translations[static_cast<size_t>(1 - C.Column)].Value.empty());
      Got.push_back(WideToUtf8(D.Native) + "=" + WideToUtf8(D.Translations[static_cast<size_t>(C.Column)].Value) +
                    "/" + WideToUtf8(D.Comment));
    }
    EXPECT_EQ(Got, C.Expected);
  }
}

// A column whose encoding is named "gbk" holds GBK, as a "gbk" file does: what GBK adds to
// GB2312 (镕 E946, 丂 8140, 乗 815C) is read, not lost; the page 936 ("gb2312") is GBK itself.
TEST(FieldImportColumn, GbkColumnKeepsWhatGbkAddsToGb2312) {
  // The second bytes 46, 40 and 5C are also ASCII F, @ and backslash, so the last three characters
  // come out right only if the bytes are decoded in pairs.
  const std::string Bytes = "\xD6\xD0\xCE\xC4 \xE9\x46\x81\x40\x81\x5C";
  for (const char* Encoding : {"gbk", "gb2312"}) {
    SCOPED_TRACE(Encoding);
    EXPECT_EQ(DecodeColumnText({"ZH", "zh", Encoding}, Bytes), u"中文 镕丂乗");
  }
}

TEST_F(FieldImportTest, MemoryGetsNativeAndTranslationLanguages) {
  TRecordingMemory Memory;
  // With a memory set, the pairs go to it and Datas gets none.
  Target.Memory = &Memory;
  Target.TranslationColumn = {"RU", "ru", "windows-1251"};
  Target.Import();
  EXPECT_EQ(Memory.Pairs, (std::vector<std::string>{"Open|en|ru|Открыть", "Save|en|ru|Сохранить"}));
  EXPECT_EQ(Datas.GetCount(), 0);
  EXPECT_FALSE(Db.IsConnected());
}

TEST_F(FieldImportTest, LanguageOutsideTheMapImportsNothing) {
  // The field DE exists but "fr" is not in Languages, so its texts have no place to go: Import
  // returns without an error, unlike a wrong name, which raises.
  Target.TranslationColumn = {"DE", "fr", "utf-8"};
  Target.Import();
  EXPECT_EQ(Datas.GetCount(), 0);
  EXPECT_FALSE(Db.IsConnected());
}

// Names come from outside (a project or the user): they must name the table and its fields, and
// never reach a statement; the connection is closed again after the failure.
TEST_F(FieldImportTest, ForeignNamesFailAndLeaveTheDatabaseClosed) {
  struct TCase {
    const char* Name;
    const char* Table;
    const char* Field;
  } Cases[] = {
      {"MissingTable", "NOSUCH", "DE"},
      {"StatementInTableName", "STRINGS; DROP TABLE STRINGS", "DE"},
      {"QuoteInTableName", "STRINGS\" WHERE 1=0 --", "DE"},
      {"MissingField", "STRINGS", "FR"},
      {"ExpressionAsField", "STRINGS", "DE||NOTE"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Target.TableName = C.Table;
    Target.TranslationColumn.FieldName = C.Field;
    EXPECT_THROW(Target.Import(), QlDBException);
    EXPECT_FALSE(Db.IsConnected());
    EXPECT_EQ(Datas.GetCount(), 0);
  }
  // Opened again to see that the DROP TABLE in the second case was never carried out.
  ASSERT_TRUE(Db.Connect());
  EXPECT_TRUE(Db.TableExists("STRINGS"));
}

TEST_F(FieldImportTest, DescribesItselfAsADatabaseSource) {
  EXPECT_EQ(Target.GetSourceName(), Utf8ToWide(Folder.string()) + u".STRINGS");
  EXPECT_EQ(Target.GetFileDataCount(), 0);
  std::vector<AnsiString> List;
  Target.FindNativeLanguages(List);
  EXPECT_TRUE(List.empty());
  Target.FindLanguages(List);
  EXPECT_EQ(List, std::vector<AnsiString>{"de"});
  // The factory and the class registry are shared by the whole process: the factory is cleared
  // first so that the count is exactly 1, and both are cleaned at the end so that later tests do
  // not find this class.
  ResetImportTargetFactory();
  RegisterFieldImportTarget();
  ASSERT_EQ(ImportTargetFactory().GetCount(), 1);
  EXPECT_STREQ(ImportTargetFactory().GetClass(0)->Name, "TFieldImportTarget");
  EXPECT_EQ(ClassRegistry().Find("TFieldImportTarget"), &TFieldImportTarget::StaticClass());
  ResetImportTargetFactory();
  ClassRegistry().Unregister("TFieldImportTarget");
}

}  // namespace
}  // namespace ql
