#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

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

namespace {

// One archive of the sweep (made by tests/data/jar/zip_sweep.py) and what becomes of it. An
// archive that is built is compared with Python's zipfile reading it and its built copy, and with
// java.util.Properties reading every bundle of both; Differs pins the report of what differs by
// design. Refused: what the one error of a refused archive says.
struct TArchiveCase {
  const char* Name;
  const char* Refused;
  const char* Differs;
};

const TArchiveCase ArchiveCases[] = {
    {"Stored", nullptr, nullptr},
    {"Deflated", nullptr, nullptr},
    {"DataDescriptors", nullptr, nullptr},
    {"StoredDataDescriptors", nullptr, nullptr},
    {"Zip64", nullptr, nullptr},
    {"Bzip2", nullptr, nullptr},
    {"Lzma", "Compression method not supported", nullptr},  // neither Java nor the zip pack reads it
    {"NoFolderEntries", nullptr, nullptr},
    {"Locales", nullptr, nullptr},
    {"Utf8Names", nullptr, nullptr},
    {"Cp437Names", nullptr, nullptr},
    // The name's bytes are kept and read as UTF-8, as Java reads names in a jar; zipfile reads an
    // unflagged name in code page 437, and the built copy carries the flag.
    {"Utf8NamesWithoutFlag", nullptr,
     "\u251c\u255dber/k.properties: not in the built archive\n"
     "\u251c\u255dber/k_fi.properties: not built\n"
     "\u00fcber/k.properties: built, not in the archive\n"
     "\u00fcber/k_fi.properties: built, not in the archive\n"},
    {"Comments", nullptr, nullptr},
    {"EntryComments", nullptr, nullptr},
    {"EmptyEntries", nullptr, nullptr},
    {"TwoOfOneName", nullptr, nullptr},
    {"Picture", nullptr, nullptr},
    {"BinaryNeighbours", nullptr, nullptr},
    // Unpacked into folders, so packed again with "/" as the format has it.
    {"BackslashNames", nullptr,
     "com\\example\\Messages.properties: not in the built archive\n"
     "com\\example\\Messages_fi.properties: not built\n"
     "com\\example\\notes.txt: not in the built archive\n"
     "com/example/Messages.properties: built, not in the archive\n"
     "com/example/Messages_fi.properties: built, not in the archive\n"
     "com/example/notes.txt: built, not in the archive\n"},
    // What no folder can hold, which the archive is unpacked into.
    {"FileAndFolderOfOneName", "Not a directory", nullptr},
    {"LongName", "File name too long", nullptr},
    {"SpecialCharacters", nullptr, nullptr},
    {"LeadingBytes", nullptr, nullptr},
    {"Zip64Offsets", nullptr, nullptr},
    {"Zip64Count", nullptr, nullptr},
    // Java refuses it as well: its 64-bit end record is not where the record says.
    {"LeadingBytesZip64", "Cannot open archive", nullptr},
    {"ExtraFields", nullptr, nullptr},
    // zipfile refuses the original (its local header names the entry otherwise); Java reads it
    // by its central directory, as the build does.
    {"CentralDisagrees", nullptr, nullptr},
    {"CountDisagrees", "Cannot open archive", nullptr},  // the zip pack checks the count; the peers do not
    // The peers take the end record in the comment, of an empty archive; the zip pack finds the
    // one whose central directory is there, so nothing of the archive is lost.
    {"CommentWithEndRecord", nullptr,
     "META-INF/: built, not in the archive\n"
     "META-INF/MANIFEST.MF: built, not in the archive\n"
     "com/: built, not in the archive\n"
     "com/example/: built, not in the archive\n"
     "com/example/Messages.properties: built, not in the archive\n"
     "com/example/Messages_fi.properties: built, not in the archive\n"
     "com/example/readme.txt: built, not in the archive\n"},
    // The localized copy of Messages is Messages_fi, so it replaces that entry; Messages_fi is
    // still read as the archive has it (its rows keep their texts) and built as Messages_fi_fi.
    {"LocaleOfTheBuild", nullptr, "Messages_fi.properties: changed\n"},
    {"NestedJar", nullptr, nullptr},
    {"EmptyFolder", nullptr, nullptr},
    {"NoEntries", nullptr, nullptr},
    // Unpacked into folders, so packed again by the path the folder gives.
    {"DotSegments", nullptr,
     "./Messages.properties: not in the built archive\n"
     "./Messages_fi.properties: not built\n"
     "a//b.txt: not in the built archive\n"
     "c/./d.txt: not in the built archive\n"
     "Messages.properties: built, not in the archive\n"
     "Messages_fi.properties: built, not in the archive\n"
     "a/b.txt: built, not in the archive\n"
     "c/d.txt: built, not in the archive\n"},
    {"FlaggedNotUtf8", nullptr, nullptr},
    {"Encrypted", "No password provided", nullptr},  // Java cannot read it either
    {"JarTool", nullptr, nullptr},
    {"ZipTool", nullptr, nullptr},
    {"DotDot", "is refused", nullptr},
    {"DotDotInside", "is refused", nullptr},
    {"BackslashDotDot", "is refused", nullptr},
    {"Absolute", "is refused", nullptr},
    {"Drive", "is refused", nullptr},
    {"Truncated", "Cannot open archive", nullptr},
    {"NoCentralDirectory", "Cannot open archive", nullptr},
    {"BadCrc", "Cannot read archive entry", nullptr},
    {"NotAnArchive", "Cannot open archive", nullptr},
};

struct TZipEntry {
  std::string Name, Sha, Dump;  // Sha "folder" for a folder entry; Dump: where its bytes are, or "-"
};

// A peer's line of one entry: "entry", its name, its bytes' sha1 or "folder", and (from zipfile)
// where its bytes were dumped, apart by tabs.
TZipEntry EntryOfLine(const std::string& Line) {
  std::istringstream Fields(Line);
  std::string Kind;
  TZipEntry Entry;
  std::getline(Fields, Kind, '\t');
  std::getline(Fields, Entry.Name, '\t');
  std::getline(Fields, Entry.Sha, '\t');
  std::getline(Fields, Entry.Dump, '\t');
  return Entry;
}

// zipfile's reading of each archive by file name: its entries in order, or "!! " and why it refused it.
std::map<std::string, std::vector<TZipEntry>> ZipReadings(const fs::path& Dump, const std::vector<fs::path>& Archives,
                                                          std::map<std::string, std::string>& Refusals,
                                                          std::string& Failure) {
  std::vector<std::string> Arguments = {DataPath("jar/zip_sweep.py").string(), "read", Dump.string()};
  for (const fs::path& Archive : Archives) Arguments.push_back(Archive.string());
  const TProcessResult Result = testtools::RunTool("python3", Arguments);
  if (Result.StartError != 0 || Result.ExitCode != 0) Failure = Result.Output + Result.ErrorOutput;
  std::map<std::string, std::vector<TZipEntry>> Readings;
  std::string Current;
  std::istringstream Lines(Result.Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Line.rfind("== ", 0) == 0) {
      Current = Line.substr(3);
      Readings[Current];
    } else if (Line.rfind("!! ", 0) == 0) {
      Refusals[Current] = Line.substr(3);
    } else {
      Readings[Current].push_back(EntryOfLine(Line));
    }
  }
  return Readings;
}

// Java's reading of each archive by file name, and by "<name>#stream" as its stream reader reads
// it (JarDump's lines, as zipfile's are read), with the reason where it refused it.
std::map<std::string, std::vector<TZipEntry>> JavaArchiveReadings(const std::vector<fs::path>& Archives,
                                                                  std::map<std::string, std::string>& Refusals,
                                                                  std::string& Failure) {
  std::vector<std::string> Arguments = {DataPath("java/JarDump.java").string()};
  for (const fs::path& Archive : Archives) Arguments.push_back(Archive.string());
  std::map<std::string, std::vector<TZipEntry>> Readings;
  for (const auto& [Name, Text] : testtools::PeerSections("java", Arguments, Failure)) {
    std::vector<TZipEntry>& Entries = Readings[Name];
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);) {
      if (Line.rfind("!! ", 0) == 0) {
        Refusals[Name] = Line.substr(3);
        continue;
      }
      Entries.push_back(EntryOfLine(Line));
    }
  }
  return Readings;
}

// An archive's entries as "name sha" lines, for comparing two readers' listings.
std::string Listing(const std::vector<TZipEntry>& Entries) {
  std::string Text;
  for (const TZipEntry& Entry : Entries) Text += Entry.Name + " " + Entry.Sha + "\n";
  return Text;
}

// Java's reading of each property file by file name (PropDump's lines).
std::map<std::string, std::string> PropertyReadings(const std::vector<fs::path>& Files, std::string& Failure) {
  std::vector<std::string> Arguments = {DataPath("java/PropDump.java").string()};
  for (const fs::path& File : Files) Arguments.push_back(File.string());
  return testtools::PeerSections("java", Arguments, Failure);
}

// The localized bundle beside an entry: Messages.properties gives Messages_fi.properties.
std::string LocalizedEntry(const std::string& Name) {
  const size_t Dot = Name.rfind('.');
  return Name.substr(0, Dot) + "_fi" + Name.substr(Dot);
}

bool IsBundleEntry(const std::string& Name) {
  if (Name.size() <= 11) return false;
  std::string Ext = Name.substr(Name.size() - 11);
  for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Ext == ".properties";
}

std::vector<fs::path> FilesBelow(const fs::path& Folder) {
  std::vector<fs::path> Files;
  std::error_code Ec;
  for (fs::recursive_directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
    if (!It->is_directory()) Files.push_back(It->path());
  return Files;
}

}  // namespace

TEST_F(JavaArchive, SweepReadAndBuiltAsZipfileAndJavaReadThem) {
  if (!HaveProgram("python3") || !HaveProgram("java")) GTEST_SKIP() << "needs python3 and a Java runtime on PATH";
  const fs::path Jars = Folder / "jars";
  const TProcessResult Made =
      testtools::RunTool("python3", {DataPath("jar/zip_sweep.py").string(), "make", Jars.string()});
  ASSERT_EQ(Made.ExitCode, 0) << Made.Output << Made.ErrorOutput;

  // The project a user saved: one archive target per case.
  std::vector<const TArchiveCase*> Cases;
  std::map<std::string, std::string> Before;
  {
    auto Made = NewDocument({"fi"});
    for (const TArchiveCase& Case : ArchiveCases) {
      const fs::path File = Jars / (std::string(Case.Name) + ".jar");
      if (!fs::exists(File)) continue;  // made by a tool that is not installed
      Cases.push_back(&Case);
      Before[Case.Name] = ReadBytes(File);
      AddTarget<TJavaBinaryTarget>(*Made, File.string());
    }
    Made->SaveToFile(InFolder("project.qpr"));
  }
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(InFolder("project.qpr"));
  ASSERT_EQ(Document->GetNodeCount(), static_cast<int>(Cases.size()));

  std::map<std::string, std::vector<std::string>> CaseErrors;
  std::map<std::string, const TTarget*> CaseTargets;
  for (int I = 0; I < Document->GetNodeCount(); ++I) {
    TTarget* Target = Document->GetTarget(I);
    ASSERT_EQ(Target->GetKindName(), "Java archive file");
    const std::string Name = fs::path(Target->GetFileName()).stem().string();
    CaseTargets[Name] = Target;
    Task->ClearLog();
    ScanDocument(*Document, Target);
    for (int N = 0; N < Target->GetNodeCount(); ++N) TranslateAsBracketedNatives(Target->GetNode(N));
    BuildDocument(*Document, Target, 0);
    CaseErrors[Name] = Errors();
  }
  std::vector<fs::path> Archives;
  for (const TArchiveCase* Case : Cases) {
    Archives.push_back(Jars / (std::string(Case->Name) + ".jar"));
    Archives.push_back(Jars / (std::string(Case->Name) + "_fi.jar"));
  }
  EXPECT_TRUE(TempIsEmpty()) << "every unpacked folder is gone";

  const fs::path Unpacked = Folder / "unpacked";
  fs::create_directories(Unpacked);
  std::string Failure;
  std::map<std::string, std::string> Refusals;
  auto Zip = ZipReadings(Unpacked, Archives, Refusals, Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;
  auto Java = PropertyReadings(FilesBelow(Unpacked), Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;
  std::map<std::string, std::string> JavaRefusals;
  auto JavaZip = JavaArchiveReadings(Archives, JavaRefusals, Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;

  for (const TArchiveCase* Each : Cases) {
    const TArchiveCase& Case = *Each;
    const std::string Name = Case.Name;
    SCOPED_TRACE(Name);
    const std::vector<std::string>& Logged = CaseErrors[Name];
    EXPECT_EQ(ReadBytes(Jars / (Name + ".jar")), Before[Name]) << "the archive itself is never touched";
    if (Case.Refused) {
      EXPECT_FALSE(Logged.empty()) << "no error";
      for (const std::string& Error : Logged) EXPECT_NE(Error.find(Case.Refused), std::string::npos) << Error;
      EXPECT_FALSE(fs::exists(Jars / (Name + "_fi.jar"))) << "nothing was built";
      continue;
    }
    // (no ASSERT in this loop: one case's failure must not hide the others')
    if (!Logged.empty()) {
      ADD_FAILURE() << Logged[0];
      continue;
    }
    // The built copy is one that both peers read whole, alike, and Java also as a stream.
    const std::string BuiltFile = Name + "_fi.jar";
    if (Refusals.count(BuiltFile) || JavaRefusals.count(BuiltFile) || JavaRefusals.count(BuiltFile + "#stream")) {
      ADD_FAILURE() << "a peer refuses the built copy: zipfile " << Refusals[BuiltFile] << "; Java "
                    << JavaRefusals[BuiltFile] << "; Java's stream " << JavaRefusals[BuiltFile + "#stream"];
      continue;
    }
    EXPECT_EQ(Listing(JavaZip[BuiltFile]), Listing(Zip[BuiltFile])) << "Java and zipfile read the built copy alike";
    EXPECT_EQ(Listing(JavaZip[BuiltFile + "#stream"]), Listing(Zip[BuiltFile])) << "and so does Java's stream";
    // The original as zipfile reads it, or as Java does where zipfile refuses it.
    const std::string BaseFile = Name + ".jar";
    if (Refusals.count(BaseFile) && JavaRefusals.count(BaseFile)) {
      ADD_FAILURE() << "both peers refuse the archive, which was built: " << Refusals[BaseFile] << "; "
                    << JavaRefusals[BaseFile];
      continue;
    }
    const TNode& Target = *CaseTargets[Name];

    // Entries by name, the last of a name counting, as an unpacked archive holds them.
    std::map<std::string, TZipEntry> Base, Built;
    for (const TZipEntry& Entry : Refusals.count(BaseFile) ? JavaZip[BaseFile] : Zip[BaseFile]) Base[Entry.Name] = Entry;
    for (const TZipEntry& Entry : Zip[Name + "_fi.jar"]) {
      if (Built.count(Entry.Name)) ADD_FAILURE() << "built twice: " << Entry.Name;
      Built[Entry.Name] = Entry;
    }
    std::string Report, Details;
    std::set<std::string> Expected;
    for (const auto& [EntryName, Entry] : Base) {
      Expected.insert(EntryName);
      if (!Built.count(EntryName)) {
        Report += EntryName + ": not in the built archive\n";
      } else if (Built[EntryName].Sha != Entry.Sha) {
        Report += EntryName + ": changed\n";
      }
      if (!IsBundleEntry(EntryName)) continue;
      const std::string Localized = LocalizedEntry(EntryName);
      Expected.insert(Localized);
      if (!Built.count(Localized)) {
        Report += Localized + ": not built\n";
        continue;
      }
      WideString Stored = Utf8ToWide(EntryName);
      std::replace(Stored.begin(), Stored.end(), u'/', u'\\');
      const TNode* Node = NodeAtPath(Target, WideToUtf8(Stored));
      // (an original zipfile refuses has no dump of its own; its copy in the built one has the same bytes)
      const std::string& BaseDump = Entry.Dump.empty() && Built.count(EntryName) ? Built[EntryName].Dump : Entry.Dump;
      const std::string JavaBase = Java[BaseDump], JavaBuilt = Java[Built[Localized].Dump];
      if (JavaBuilt != BracketedValues(JavaBase) || (Node ? RowCountBelow(*Node) : 0) != BracketedCount(JavaBuilt)) {
        Report += EntryName + ": read otherwise than Java reads it\n";
        Details += EntryName + ": Java reads\n" + JavaBase + "and from the built bundle\n" + JavaBuilt + "our rows:\n" +
                   (Node ? Dump(*Node) : "(no node)\n");
      }
    }
    for (const auto& [EntryName, Entry] : Built)
      if (!Expected.count(EntryName)) Report += EntryName + ": built, not in the archive\n";
    EXPECT_EQ(Report, Case.Differs ? Case.Differs : "") << Details << "our rows:\n" << Dump(Target);
  }
  // No entry was written outside the extraction folder.
  for (const fs::path& File : FilesBelow(Folder))
    EXPECT_EQ(File.filename().string().find("escape"), std::string::npos) << File;
  EXPECT_FALSE(fs::exists("/tmp/ql-sweep-escape.txt"));
}

}  // namespace ql::dnjdtest
