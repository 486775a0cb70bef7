/*
 * Runs delimited key/text files through scan, translation and build, and checks both the rows and
 * the exact bytes written. Each test puts a source file in the test folder, adds a target with its
 * delimiter and quoting, and scans before it looks up or translates rows, because the rows come
 * from the scan. Builds write into a subfolder named after the language, where the results are
 * read back. The last test skips scanning and follows the text options through a saved and
 * reloaded project.
 */
#include "core/xml_tag.h"
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/key_target.h"

namespace ql::dnjdtest {

class KeyTarget : public DnjdTest {
 protected:
  TKeyTarget* AddKeyTarget(TDocument& Document, const AnsiString& File, AnsiChar Delimiter, TQlQuoteType Quote) {
    TKeyTarget* Target = AddTarget<TKeyTarget>(Document, File);
    TBaseTextFileOptions Options;
    Options.Delimiter = Delimiter;
    Options.Quote = Quote;
    Target->SetOptions(Options);
    return Target;
  }
};

// Each delimiter and quoting: the rows a scan makes and the copy an untranslated build writes.
TEST_F(KeyTarget, ScansAndCopiesEachDelimiterAndQuoting) {
  // Rows has one "|key|text" line per row, Copy the whole built file. A line without text, such as
  // SINGLE, makes no row but stays in the copy, as do comments and third fields. A doubled quote
  // stands for one: 'it''s' is read as it's and written back doubled.
  struct {
    const char* File;
    AnsiChar Delimiter;
    TQlQuoteType Quote;
    const char* Rows;
    const char* Copy;
  } const Cases[] = {
      {"tab.txt", '\t', qtNone, "|OK|OK button\n|CANCEL|Cancel\n|#HASH|Hash key\n",
       "OK\tOK button\tshown on the dialog\nCANCEL\tCancel\n// comment line\n   // indented comment\n"
       "#HASH\tHash key\nSINGLE\t\nEMPTYTEXT\t\n"},
      // Quoted files quote every field; a bare line is one field, written back quoted.
      {"semicolon.txt", ';', qtDouble, "|KEY1|Text; with semicolon\n|KEY2|Say \"hi\"\n|KEY3|plain text\n",
       "\"KEY1\";\"Text; with semicolon\";\"extra\"\r\n\"KEY2\";\"Say \"\"hi\"\"\"\r\n\"KEY3\";\"plain text\"\r\n"
       "\"BARE\";\"\"\r\n"},
      {"comma.txt", ',', qtSingle, "|a|it's\n|b|plain\n", "'a','it''s','x'\n'b','plain'\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    const AnsiString File = CopyData(std::string("key/") + Case.File);
    auto Document = NewDocument({"fr"});
    TKeyTarget* Target = AddKeyTarget(*Document, File, Case.Delimiter, Case.Quote);
    ScanAll(*Document);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Dump(*Target), Case.Rows);
    BuildDocument(*Document, Target, 0);
    EXPECT_EQ(ReadBytes(Folder / "fr" / Case.File), Case.Copy);
  }
}

TEST_F(KeyTarget, BuildsTwoLanguagesThatReadBackWithTheTranslations) {
  const AnsiString File = CopyData("key/semicolon.txt");
  auto Document = NewDocument({"fi", "de"});
  TKeyTarget* Target = AddKeyTarget(*Document, File, ';', qtDouble);
  ScanAll(*Document);
  // The number is the language's position in the NewDocument list: 0 is fi, 1 is de. KEY2 gets no
  // German text, so the de copy must keep its native one.
  Translate(FindRow(*Target, u"KEY1"), 0, u"Teksti; puolipisteellä");
  Translate(FindRow(*Target, u"KEY2"), 0, u"Sano \"hei\"");
  Translate(FindRow(*Target, u"KEY1"), 1, u"Text; mit Semikolon");
  // With no target and -1 as the language, one call builds both the fi and de copies read below.
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty());

  const std::pair<const char*, const char*> Expected[] = {
      {"fi", "|KEY1|Teksti; puolipisteellä\n|KEY2|Sano \"hei\"\n|KEY3|plain text\n"},
      {"de", "|KEY1|Text; mit Semikolon\n|KEY2|Say \"hi\"\n|KEY3|plain text\n"},
  };
  for (const auto& [Id, Rows] : Expected) {
    SCOPED_TRACE(Id);
    auto Second = NewDocument({});
    // The built copy is now the source, so its translations show up as native texts.
    TKeyTarget* Reread = AddKeyTarget(*Second, (Folder / Id / "semicolon.txt").string(), ';', qtDouble);
    ScanAll(*Second);
    EXPECT_EQ(Dump(*Reread), Rows);
  }
  EXPECT_EQ(ReadBytes(Folder / "fi" / "semicolon.txt"),
            "\"KEY1\";\"Teksti; puolipisteell\xE4\";\"extra\"\r\n\"KEY2\";\"Sano \"\"hei\"\"\"\r\n"
            "\"KEY3\";\"plain text\"\r\n\"BARE\";\"\"\r\n")
      << "the Finnish copy is in the Finnish code page";
}

TEST_F(KeyTarget, FilesOfOneWildcardShareTheirRows) {
  WriteBytes(Folder / "one.txt", "OK\tOK\nONLYONE\tFirst file\n");
  WriteBytes(Folder / "two.txt", "ok\tOK\nONLYTWO\tSecond file\n");
  auto Document = NewDocument({"fi"});
  TKeyTarget* Target = AddKeyTarget(*Document, InFolder("*.txt"), '\t', qtNone);
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "|ok|OK\n|ONLYONE|First file\n|ONLYTWO|Second file\n")
      << "keys that differ in case only share a row, which takes the last spelling";
  // The shared row is found under its last spelling, and one translation reaches both files, each
  // keeping its own spelling of the key.
  Translate(FindRow(*Target, u"ok"), 0, u"Selvä");
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(Folder / "fi" / "one.txt"), "OK\tSelv\xE4\nONLYONE\tFirst file\n");
  EXPECT_EQ(ReadBytes(Folder / "fi" / "two.txt"), "ok\tSelv\xE4\nONLYTWO\tSecond file\n");
}

TEST_F(KeyTarget, StoresItsTextOptionsOnItsOwnElement) {
  auto Document = NewDocument({});
  TKeyTarget* Target = AddKeyTarget(*Document, InFolder("keys.txt"), ';', qtDouble);
  TBaseTextFileOptions Options;
  // Starting from the target's current options keeps the delimiter and quote, which the saved
  // element must show beside the two new values.
  Options.Assign(Target->GetOptions());
  Options.Comment = "#";
  Options.IgnoreCount = 2;
  Target->SetOptions(Options);
  Document->SaveToFile(InFolder("key.qpr"));
  const std::string Saved = ReadBytes(Folder / "key.qpr");
  EXPECT_NE(Saved.find("delimiter=\";\" quote=\"qtDouble\" comment=\"#\" ignorecount=\"2\""), std::string::npos)
      << Saved;

  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile(InFolder("key.qpr"));
  ASSERT_EQ(Loaded->GetNodeCount(), 1);
  // Both start at values other than the expected ones, so the checks pass only if the call fills
  // them in.
  AnsiChar Delimiter = 0;
  TQlQuoteType Quote = qtNone;
  ASSERT_TRUE(GetKeyFileSyntax(*Loaded->GetTarget(0), Delimiter, Quote));
  EXPECT_EQ(Delimiter, ';');
  EXPECT_EQ(Quote, qtDouble);
  EXPECT_EQ(Loaded->GetTarget(0)->GetKindName(), "Key file");
}

}  // namespace ql::dnjdtest
