#include <regex>

#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/java_archive.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/jbuilder_target.h"
#include "targets/dotnet-java-data/key_target.h"

namespace ql::dnjdtest {

namespace {

const fs::path Examples = fs::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "examples";

void CopyTree(const fs::path& From, const fs::path& To) {
  fs::create_directories(To);
  fs::copy(From, To, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace

class SampleProjects : public DnjdTest {
 protected:
  // Loads Source and saves it under another name; the bytes of both files.
  std::pair<std::string, std::string> LoadAndSave(const fs::path& Source) {
    const fs::path Copy = Folder / "projects" / Source.filename();
    CopyTree(Source.parent_path(), Copy.parent_path());
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(Copy.string());
    EXPECT_EQ(Task->Errors(), 0);
    EXPECT_EQ(Task->Warnings(), 0);
    const fs::path Saved = Copy.parent_path() / ("saved_" + Source.filename().string());
    Document->SaveToFile(Saved.string());
    return {ReadBytes(Copy), ReadBytes(Saved)};
  }
};

TEST_F(SampleProjects, EveryKindLoadsAndSavesBackUnchanged) {
  for (const fs::path& Project : {Examples / "sample.qpr", DataPath("projects/all_kinds.qpr")}) {
    SCOPED_TRACE(Project.string());
    const auto [Original, Saved] = LoadAndSave(Project);
    EXPECT_EQ(WithoutDocumentDate(Saved), WithoutDocumentDate(Original));
  }
}

TEST_F(SampleProjects, OlderIniNodesTakeTheirSectionAttribute) {
  WriteBytes(Folder / "old.qpr",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" "
             "version=\"6.2.21\">\n  <target name=\"a.ini\" class=\"TIniTarget\" filename=\"a.ini\">\n"
             "    <node class=\"TIniNode\" section=\"Old Section\"/>\n  </target>\n</document>\n");
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(InFolder("old.qpr"));
  ASSERT_EQ(Document->GetTarget(0)->GetNodeCount(), 1);
  EXPECT_EQ(Document->GetTarget(0)->GetNode(0)->GetNameField(), u"Old Section");
}

// The sample scans its own source files into the rows it holds; a scan of a copy changes none.
TEST_F(SampleProjects, SampleMatchesItsSourceFiles) {
  CopyTree(Examples, Folder / "examples");
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile((Folder / "examples" / "sample.qpr").string());
  ASSERT_EQ(Document->GetNodeCount(), 6);
  const std::string Before = Dump(*Document);
  ScanAll(*Document);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(Dump(*Document), Before);
  for (const char* Kind : {"Ini file", "Key file", "Java resource file", "Java archive file", "JBuilder project file"}) {
    bool Found = false;
    for (int I = 0; I < Document->GetNodeCount(); ++I) Found = Found || Document->GetTarget(I)->GetKindName() == Kind;
    EXPECT_TRUE(Found) << Kind;
  }
  BuildDocument(*Document, nullptr, -1);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_TRUE(fs::exists(Folder / "examples" / "de" / "app.ini"));
  EXPECT_TRUE(fs::exists(Folder / "examples" / "java" / "Messages_fi.properties"));
  EXPECT_TRUE(fs::exists(Folder / "examples" / "java" / "Labels_de.java"));
  EXPECT_TRUE(fs::exists(Folder / "examples" / "java" / "app_fi.jar"));
}

// Remakes examples/sample.qpr from the example files (run by hand with
// --gtest_also_run_disabled_tests after changing them; then review the diff).
TEST_F(SampleProjects, DISABLED_RegenerateSampleProject) {
  const std::string Dir = fs::canonical(Examples).string() + "/";
  auto Document = QlCreate<TDocument>();
  Document->SetFileName(Dir + "sample.qpr");
  Document->AddLanguageById("de");
  Document->AddLanguageById("fi");
  Document->GetExcludedNatives().AddString(u"OK");
  Document->AddExcludedContext(u"app.ini.General.Build");
  AddTarget<TIniTarget>(*Document, Dir + "app.ini");
  AddTarget<TKeyTarget>(*Document, Dir + "strings.txt");
  AddTarget<TJavaResourceTarget>(*Document, Dir + "java/Messages.properties");
  AddTarget<TJavaResourceTarget>(*Document, Dir + "java/Labels.java");
  AddTarget<TJavaBinaryTarget>(*Document, Dir + "java/app.jar");
  AddTarget<TJBuilderTarget>(*Document, Dir + "jbuilder/demo.jpx");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  struct {
    const char16_t* Target;
    const char16_t* Name;
    const char16_t* De;
    const char16_t* Fi;
  } const Translations[] = {
      {u"app.ini", u"Title", u"Beispielanwendung", u"Esimerkkisovellus"},
      {u"app.ini", u"Welcome", u"Willkommen beim Beispiel!", u"Tervetuloa esimerkkiin!"},
      {u"app.ini", u"SaveQuestion", u"Möchten Sie die Änderungen speichern?", nullptr},
      {u"app.ini", u"Cancel", u"Abbrechen", u"Peruuta"},
      {u"strings.txt", u"MSG_OPEN", u"Datei öffnen", u"Avaa tiedosto"},
      {u"strings.txt", u"MSG_SAVE", u"Datei speichern", nullptr},
      {u"java\\Messages.properties", u"greeting", u"Hallo, {0}!", u"Hei, {0}!"},
      {u"java\\Messages.properties", u"files", u"Es gibt {0} Dateien in „{1}“.", nullptr},
      {u"java\\Labels.java", u"cancel", u"Abbrechen", u"Peruuta"},
      {u"java\\app.jar", u"title", u"Beispiel", u"Esimerkki"},
      {u"java\\app.jar", u"cancel", u"Abbruch-Schaltfläche", nullptr},
      {u"jbuilder\\demo.jpx", u"caption", u"Demofenster", u"Esittelyikkuna"},
  };
  for (const auto& Entry : Translations) {
    TNode* Target = Document->FindNode(Entry.Target, nullptr, false);
    ASSERT_NE(Target, nullptr) << WideToUtf8(Entry.Target);
    TRow* Row = FindRow(*Target, Entry.Name);
    ASSERT_NE(Row, nullptr) << WideToUtf8(Entry.Name);
    if (Entry.De) Translate(Row, 0, Entry.De);
    if (Entry.Fi) Translate(Row, 1, Entry.Fi);
  }
  FindRow(*Document, u"Title")->GetTranslation(0)->SetStatus(tsReady);
  TRow* Greeting = FindRow(*Document->FindNode(u"java\\Messages.properties", nullptr, false), u"greeting");
  Greeting->GetTranslation(1)->SetStatus(tsBestGuess);
  Greeting->GetTranslation(1)->SetComment(u"Check the placeholder");
  Document->SaveToFile(Dir + "sample.qpr");
  fs::remove(Dir + "sample.~qpr");  // the backup of the previous version
}

}  // namespace ql::dnjdtest
