/*
 * Checks how the localized copy of a file gets its name and folder, and how the rule behind it is
 * stored as XML attributes. The table tests pass a language, a coding and a file name to static
 * functions of TLocalizedFile and compare the resulting code or path. The fixture tests work on
 * the rule owned by a target and check what it writes and reads. Writing depends on a current
 * defaults row, static state that a scope object sets and puts back, so one rule can write
 * different attributes under different rows.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include "core/file_utils.h"
#include "core/locale_tables.h"
#include "core/project_language.h"
#include "core/xml_file.h"
#include "document/localized_files.h"
#include "test_document_classes.h"

using namespace ql;
using namespace ql::testdoc;

namespace {

// An empty variant is not set at all, so those rows test a language whose SetVariant was never
// called.
std::unique_ptr<TQlProjectLanguage> Culture(const char* Language, uint8_t Script, const char* Country,
                                            const char* Variant = "") {
  auto Result = TQlProjectLanguage::CreateFull(Language, Script, Country);
  if (*Variant) Result->SetVariant(Variant);
  return Result;
}

struct CodeRow {
  const char* Case;
  const char* Language;
  uint8_t Script;
  const char* Country;
  const char* Variant;
  TLocalizedFileCoding Coding;
  const char* CountrySep;
  const char* Expected;
};

// The attributes a rule writes under the defaults row of its owner.
std::string WrittenAttributes(const TLocalizedFile& Rule, int Row) {
  // The scope must stay alive across WriteAttributes, which leaves out what equals the current
  // row. It ends with this function, so later calls see the earlier row again.
  TLocalizedFile::TDefaultsRowScope Scope(static_cast<uint8_t>(Row));
  TQlXmlAttributes Attributes;
  Rule.WriteAttributes(Attributes);
  std::string Text;
  // Joins the attributes as "name=value;" in the order they were written, so the expected strings
  // also fix that order.
  for (int I = 0; I < Attributes.Count(); ++I)
    Text += WideToUtf8(Attributes.GetItem(I)->Name()) + "=" + WideToUtf8(Attributes.GetItem(I)->GetValue()) + ";";
  return Text;
}

}  // namespace

TEST(LocalizedFiles, LanguageCodes) {
  // The Net coding cannot be put together part by part. Without a country, zh is told apart by
  // script (zh-CHT, zh-CHS), with TW the country decides. The variant turns no into nn-NO or
  // nb-NO, and sh becomes hr-HR for HR but sr-SP plus a script suffix for YU or no country. The
  // lfcQuillory coding marks Latin Serbian with ".lat" and leaves Cyrillic unmarked.
  const CodeRow Rows[] = {
      {"IsoWithCountry", "fi", scLatin, "FI", "", lfcIso, "_", "fi_FI"},
      {"IsoWithoutCountry", "fi", scLatin, "", "", lfcIso, "_", "fi"},
      {"NetChineseTraditional", "zh", scChineseTraditional, "", "", lfcNet, "", "zh-CHT"},
      {"NetChineseSimplified", "zh", scChineseSimplified, "", "", lfcNet, "", "zh-CHS"},
      {"NetChineseTaiwan", "zh", scChineseTraditional, "TW", "", lfcNet, "", "zh-TW"},
      {"NetNynorsk", "no", scLatin, "", "NYNORSK", lfcNet, "", "nn-NO"},
      {"NetBokmal", "no", scLatin, "NO", "", lfcNet, "", "nb-NO"},
      {"NetAzeriCyrillic", "az", scCyrillic, "", "", lfcNet, "", "az-AZ-Cyrl"},
      {"NetAzeriLatin", "az", scLatin, "AZ", "", lfcNet, "", "az-AZ-Latn"},
      {"NetUzbekAfghanistan", "uz", scLatin, "AF", "", lfcNet, "", "uz-AF"},
      {"NetSerboCroatianCyrillic", "sh", scCyrillic, "", "", lfcNet, "", "sr-SP-Cyrl"},
      {"NetSerboCroatianLatin", "sh", scLatin, "YU", "", lfcNet, "", "sr-SP-Latn"},
      {"NetCroatian", "sh", scLatin, "HR", "", lfcNet, "", "hr-HR"},
      {"OwnSerbianLatin", "sr", scLatin, "SP", "", lfcQuillory, "", "sr_SP.lat"},
      {"OwnSerbianCyrillic", "sr", scCyrillic, "SP", "", lfcQuillory, "", "sr_SP"},
      {"OwnOtherSeparator", "pt", scLatin, "BR", "", lfcQuillory, "-", "pt-BR"},
      {"WindowsGerman", "de", scLatin, "DE", "", lfcWindows, "", "DEU"},
      {"WindowsGermanNeutral", "de", scLatin, "", "", lfcWindows, "", "DE"},
  };
  for (const CodeRow& Row : Rows) {
    auto Language = Culture(Row.Language, Row.Script, Row.Country, Row.Variant);
    // The Net rows pass an empty country separator and still expect hyphens; the lfcQuillory rows
    // show the argument at work, giving sr_SP or pt-BR.
    EXPECT_EQ(TLocalizedFile::LanguageCodeForCoding(Language.get(), Row.Coding, Row.CountrySep), Row.Expected)
        << Row.Case;
  }
}

TEST(LocalizedFiles, FileNamesByKindAndRow) {
  auto French = Culture("fr", scLatin, "FR");
  struct Row {
    const char* Case;
    int DefaultsRow;
    const char* FileName;
    const char* Expected;
  } Rows[] = {
      {"DirectoryNet", 2, "C:\\F\\Res.resources", "C:\\F\\fr-FR\\Res.resources"},
      {"BundleNet", 3, "C:\\F\\Strings.resx", "C:\\F\\Strings.fr-FR.resx"},
      {"BundleOwn", 1, "C:\\F\\Messages.properties", "C:\\F\\Messages_fr_FR.properties"},
      {"ExtensionWindows", 5, "C:\\F\\App.exe", "C:\\F\\App.FRA"},
      {"DirectoryOwn", 0, "C:\\F\\app.txt", "C:\\F\\fr_FR\\app.txt"},
  };
  for (const auto& R : Rows) {
    // The row supplies separators, coding and kind together. Rows 1 and 3 both put the language
    // into the file name, yet give Messages_fr_FR.properties and Strings.fr-FR.resx.
    const TLocalizedFileData& Data = LocalizedFileDefaults(R.DefaultsRow);
    EXPECT_EQ(TLocalizedFile::BuildLocalizedFileName(R.FileName, French.get(), "all", false, "", "C:\\F",
                                                     Data.CountrySeparator, Data.LocaleSeparator, Data.Coding,
                                                     Data.Kind),
              R.Expected)
        << R.Case;
  }
}

TEST(LocalizedFiles, FoldersFollowTheOutputFolder) {
  // With no country the code is just "de", which is then the folder name expected below.
  auto German = Culture("de", scLatin, "");
  struct Row {
    const char* Case;
    const char* OutputDir;
    const char* FileName;
    const char* Expected;
  } Rows[] = {
      {"NoLanguageIsAll", "", "C:\\F\\name.txt", "C:\\F\\all\\name.txt"},
      {"InOwnerFolder", "C:\\O", "C:\\F\\name.txt", "C:\\O\\de\\name.txt"},
      {"InSubfolder", "C:\\O", "C:\\F\\sub\\name.txt", "C:\\O\\sub\\de\\name.txt"},
      {"Elsewhere", "C:\\O", "C:\\G\\name.txt", "C:\\G\\de\\name.txt"},
      // A folder whose name merely starts like the owner's folder is not inside it.
      {"SiblingWithLongerName", "C:\\O", "C:\\F2\\name.txt", "C:\\F2\\de\\name.txt"},
      {"OwnerFolderCaseIgnored", "C:\\O", "c:\\f\\name.txt", "C:\\O\\de\\name.txt"},
  };
  for (const auto& R : Rows) {
    // The null language is chosen by the case's name, so renaming that row would pass German and
    // break its expected "all" folder.
    const TQlCulture* Language = std::string(R.Case) == "NoLanguageIsAll" ? nullptr : German.get();
    // A file below the owner's folder keeps its relative part: C:\F\sub\name.txt becomes C:\O plus
    // sub, then de. A file elsewhere ignores the output folder and gets its language folder beside
    // itself.
    EXPECT_EQ(TLocalizedFile::BuildLocalizedFileName(R.FileName, Language, "all", false, R.OutputDir, "C:\\F", "",
                                                     "", lfcQuillory, lfkDirectory),
              R.Expected)
        << R.Case;
  }
  // Without an owner folder the output folder, else the file's own folder, holds the copies.
  EXPECT_EQ(TLocalizedFile::BuildLocalizedFileName("C:\\G\\n.txt", German.get(), "all", false, "C:\\O", "", "", "",
                                                   lfcQuillory, lfkDirectory),
            "C:\\O\\de\\n.txt");
}

TEST(LocalizedFiles, CreatesTheLanguageFolderOnRequest) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path Folder = std::filesystem::path(::testing::TempDir()) / ("ql_localized_create_" + std::to_string(::getpid()));
  // A de_DE folder left by an aborted run would let the directory check pass without anything
  // being created.
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  auto German = Culture("de", scLatin, "DE");
  // The fourth argument is true here and false in the other tests; it asks for the language folder
  // to be created on disk.
  const AnsiString Name = TLocalizedFile::BuildLocalizedFileName((Folder / "a.txt").string(), German.get(), "all",
                                                                 true, "", Folder.string(), "", "", lfcQuillory,
                                                                 lfkDirectory);
  EXPECT_EQ(Name, (Folder / "de_DE" / "a.txt").string());
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "de_DE"));
  // Failed EXPECT checks do not leave the test, so the folder is removed in that case too.
  std::filesystem::remove_all(Folder);
}

class LocalizedFileRules : public DocumentTest {};

TEST_F(LocalizedFileRules, WrittenOnlyWhereTheyDifferFromTheOwnersRow) {
  auto Target = QlCreate<TTestFileTarget>();
  Target->SetFileName("C:\\F\\app.txt");
  // A reference into the target, so the changes below act on the target's own rule.
  TLocalizedFile& Rule = Target->GetLocalizedFile();
  Rule.OutputDir = "C:\\F";
  EXPECT_TRUE(Rule.IsDefault(0)) << "the owner's own folder counts as no output folder";
  Rule.OutputDir = "C:\\F\\out";
  EXPECT_FALSE(Rule.IsDefault(0));
  // The folder is stored relative to that of the owner's file: C:\F\out seen from C:\F is "out".
  EXPECT_EQ(WrittenAttributes(Rule, 0), "outputdir=out;");

  // A row-2 rule of a target whose row is 2 writes nothing of kind, coding or separators.
  auto Binary = QlCreate<TTestBinaryTarget>();
  Binary->SetFileName("C:\\F\\tool.exe");
  EXPECT_TRUE(Binary->GetLocalizedFile().IsDefault(2));
  EXPECT_EQ(WrittenAttributes(Binary->GetLocalizedFile(), 2), "");
  // The row-3 values under an owner of row 0 are written in full.
  Rule.OutputDir.clear();
  // The output folder was cleared first, so just the four values that come from the row can appear
  // in the text.
  Rule.LoadDefaults(3);
  EXPECT_EQ(WrittenAttributes(Rule, 0), "kind=lfkBundle;coding=lfcNet;localeseparator=.;countryseparator=-;");
  EXPECT_EQ(TLocalizedFile::GetDefaultsRow(), 0) << "the defaults row is put back";
}

TEST_F(LocalizedFileRules, ReadingTakesTheCodingsSeparatorsAndKeepsUnknownValues) {
  auto Target = QlCreate<TTestFileTarget>();
  Target->SetFileName("C:\\F\\app.txt");
  TLocalizedFile& Rule = Target->GetLocalizedFile();
  // The tag carries no separators, so the "." and "-" expected below have to come with the lfcNet
  // coding.
  TQlXmlTag Tag(xkEmptyElement, u"localizedfile", {});
  // Taken from the target's folder C:\F, this leads one level up and then to C:\out.
  Tag.Attributes().WriteString(u"outputdir", u"..\\out", false, {});
  Tag.Attributes().WriteString(u"kind", u"lfkSomethingNew", false, {});
  Tag.Attributes().WriteString(u"coding", u"lfcNet", false, {});
  Rule.ReadFromTag(Tag);
  EXPECT_EQ(Rule.Kind, lfkDirectory) << "an unknown kind leaves the kind as it was";
  EXPECT_EQ(Rule.Coding, lfcNet);
  EXPECT_EQ(Rule.LocaleSeparator, ".");
  EXPECT_EQ(Rule.CountrySeparator, "-");
  EXPECT_EQ(Rule.OutputDir, "C:\\out") << "resolved as text, also where the folder does not exist";
}
