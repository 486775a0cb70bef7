#include <zip.h>

#include <cstdlib>
#include <optional>

#include "core/pictures.h"
#include "dnjd_test_support.h"
#include "document/typed_links.h"
#include "targets/dotnet-java-data/java_archive.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql::dnjdtest {

namespace {

// The entries of an archive in their order, each with its bytes (folders with none).
std::vector<std::pair<std::string, std::string>> ReadZip(const fs::path& File) {
  std::vector<std::pair<std::string, std::string>> Entries;
  int Error = 0;
  zip_t* Zip = zip_open(File.c_str(), ZIP_RDONLY, &Error);
  if (!Zip) return Entries;
  for (zip_int64_t I = 0; I < zip_get_num_entries(Zip, 0); ++I) {
    zip_stat_t Stat;
    zip_stat_index(Zip, static_cast<zip_uint64_t>(I), 0, &Stat);
    std::string Data(static_cast<size_t>(Stat.size), '\0');
    if (zip_file_t* Entry = zip_fopen_index(Zip, static_cast<zip_uint64_t>(I), 0)) {
      zip_fread(Entry, Data.data(), Data.size());
      zip_fclose(Entry);
    }
    Entries.emplace_back(Stat.name, Data);
  }
  zip_discard(Zip);
  return Entries;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& Entries) {
  std::vector<std::string> Result;
  for (const auto& Entry : Entries) Result.push_back(Entry.first);
  return Result;
}

std::string EntryData(const std::vector<std::pair<std::string, std::string>>& Entries, const std::string& Name) {
  for (const auto& Entry : Entries)
    if (Entry.first == Name) return Entry.second;
  return "<missing>";
}

}  // namespace

// Archives unpack below a temporary folder of the test's own ($TMPDIR), so that what stays
// behind or lands beside it shows.
class JavaArchive : public DnjdTest {
 protected:
  void SetUp() override {
    DnjdTest::SetUp();
    const char* Old = std::getenv("TMPDIR");
    FOldTmp = Old ? std::optional<std::string>(Old) : std::nullopt;
    Temp = Folder / "tmp";
    fs::create_directories(Temp);
    ::setenv("TMPDIR", Temp.c_str(), 1);
  }
  void TearDown() override {
    if (FOldTmp)
      ::setenv("TMPDIR", FOldTmp->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    DnjdTest::TearDown();
  }
  bool TempIsEmpty() const { return fs::is_empty(Temp); }

  fs::path Temp;

 private:
  std::optional<std::string> FOldTmp;
};

TEST_F(JavaArchive, ScansBundlesAndPictures) {
  auto Document = NewDocument({});
  TJavaBinaryTarget* Target = AddTarget<TJavaBinaryTarget>(*Document, CopyData("jar/app.jar"));
  ScanAll(*Document);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(Dump(*Target),
            "com\\example\\Labels.properties|ok|OK button\n"
            "com\\example\\Labels.properties|cancel|Cancel button\n"
            "com\\example\\Messages.properties|title|Example\n"
            "com\\example\\Messages.properties|greeting|Hello!\n"
            "com\\example\\Messages.properties|same|Same\n"
            "Images|images\\\\logo.png|[Picture]\n");
  EXPECT_TRUE(TempIsEmpty()) << "the unpacked files are gone";
  EXPECT_EQ(Target->GetKind(), jkSe);
  EXPECT_EQ(Target->GetKindName(), "Java archive file");
}

TEST_F(JavaArchive, BuildsALocalizedArchive) {
  auto Document = NewDocument({"fi"});
  TJavaBinaryTarget* Target = AddTarget<TJavaBinaryTarget>(*Document, CopyData("jar/app.jar"));
  ScanAll(*Document);
  Translate(FindRow(*Target, u"title"), 0, u"Esimerkki \u00e4");
  Translate(FindRow(*Target, u"greeting"), 0, u"Hei!");
  TQlPicture Blue;
  Blue.LoadFromFile(DataPath("jar/logo_fi.png"));
  TTranslation* Logo = FindRow(*Target, u"images\\logo.png")->GetTranslation(0);
  Logo->CreateValue();
  Logo->GetValue()->SetAsQlPicture(&Blue);
  Logo->SetStatus(tsTranslated);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_TRUE(TempIsEmpty());

  const auto Original = ReadZip(DataPath("jar/app.jar"));
  const auto Built = ReadZip(Folder / "app_fi.jar");
  EXPECT_EQ(Names(Built), (std::vector<std::string>{"META-INF/", "META-INF/MANIFEST.MF", "com/", "com/example/",
                                                    "com/example/Messages.properties", "com/example/Labels.properties",
                                                    "com/example/readme.txt", "images/logo.png",
                                                    "com/example/Labels_fi.properties",
                                                    "com/example/Messages_fi.properties"}));
  for (const char* Same : {"META-INF/MANIFEST.MF", "com/example/Messages.properties", "com/example/readme.txt"})
    EXPECT_EQ(EntryData(Built, Same), EntryData(Original, Same)) << Same;
  // Complete bundles: every key, translated or not; a file untranslated throughout is a copy.
  EXPECT_EQ(EntryData(Built, "com/example/Messages_fi.properties"),
            "title=Esimerkki \\u00e4\ngreeting=Hei!\nsame=Same\n");
  EXPECT_EQ(EntryData(Built, "com/example/Labels_fi.properties"), EntryData(Original, "com/example/Labels.properties"));
  const fs::path Saved = Folder / "saved.png";
  Blue.SaveToFile(Saved);
  EXPECT_EQ(EntryData(Built, "images/logo.png"), ReadBytes(Saved)) << "the translated picture replaces the original";
}

TEST_F(JavaArchive, ArchiveWithoutBundlesIsRepackedUnchanged) {
  auto Document = NewDocument({"de"});
  TJavaBinaryTarget* Target = AddTarget<TJavaBinaryTarget>(*Document, CopyData("jar/empty.jar"));
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(Target->GetNodeCount(), 0);
  EXPECT_EQ(ReadZip(Folder / "empty_de.jar"), ReadZip(DataPath("jar/empty.jar")));
}

TEST_F(JavaArchive, MicroEditionEntriesSwitchTheKindOnce) {
  auto Document = NewDocument({});
  TJavaBinaryTarget* Target = AddTarget<TJavaBinaryTarget>(*Document, CopyData("jar/me.jar"));
  Document->SetModified(false);
  ScanAll(*Document);
  EXPECT_EQ(Target->GetKind(), jkMe);
  EXPECT_EQ(Target->GetEncoding(), "utf-8");
  EXPECT_TRUE(Document->GetModified());
  EXPECT_EQ(Dump(*Target), "quillory\\microedition\\Config.properties|name|Nimiä\n");
  Document->SetModified(false);
  ScanAll(*Document);
  EXPECT_EQ(Target->GetKind(), jkMe);
  EXPECT_FALSE(Document->GetModified()) << "a second scan changes nothing";
}

TEST_F(JavaArchive, EntriesOutsideTheFolderAreRefused) {
  for (const char* Name : {"evil.jar", "abs.jar", "link.jar"}) {
    SCOPED_TRACE(Name);
    Task->ClearLog();
    auto Document = NewDocument({"fi"});
    TJavaBinaryTarget* Target = AddTarget<TJavaBinaryTarget>(*Document, CopyData(std::string("jar/") + Name));
    BuildDocument(*Document, Target, 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("is refused"), std::string::npos) << Errors()[0];
    EXPECT_TRUE(TempIsEmpty()) << "the extraction folder is removed after the failure";
    EXPECT_FALSE(fs::exists(Folder / "escape.txt"));
    EXPECT_FALSE(fs::exists(Temp.parent_path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(Temp / "tmp" / "ql-absolute.txt"));
    EXPECT_FALSE(fs::exists(Folder / (fs::path(Name).stem().string() + "_fi.jar"))) << "nothing was built";
  }
}

TEST_F(JavaArchive, StoresItsSettings) {
  auto Document = NewDocument({});
  TJavaBinaryTarget* Target = AddTarget<TJavaBinaryTarget>(*Document, InFolder("app.jar"));
  Target->SetKind(jkMe);
  Target->Options = {boComment};
  Target->MainClass = "com.example.App";
  Target->Parameters = "-verbose";
  Document->SaveToFile(InFolder("jar.qpr"));
  const std::string Saved = ReadBytes(Folder / "jar.qpr");
  EXPECT_NE(Saved.find("kind=\"jkMe\" comment=\"1\" mainclass=\"com.example.App\" parameters=\"-verbose\""),
            std::string::npos)
      << Saved;
  EXPECT_EQ(Saved.find("<localizedfile"), std::string::npos) << "the bundle row of the defaults is the target's own";
  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile(InFolder("jar.qpr"));
  auto* Read = dynamic_cast<TJavaBinaryTarget*>(Loaded->GetTarget(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->GetKind(), jkMe);
  EXPECT_EQ(Read->MainClass, "com.example.App");
  EXPECT_EQ(Read->Parameters, "-verbose");
  EXPECT_TRUE(Read->Options == TBundleOptions{boComment});
}

}  // namespace ql::dnjdtest
