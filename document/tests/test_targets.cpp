/*
 * Checks how targets, desktop settings and the validator of a document are read from XML, changed,
 * written back and applied to files. A fixture supplies a fresh document, and its ReadTarget
 * helper hangs a target under that document and loads it from a small element, so the tests work
 * on objects in the state a loader leaves them. Results are compared through getters, through
 * written attributes or through the text of ToXml. File trees are made under the fixture's folder,
 * and tests that count notes and warnings start the shared Task first and stop it at the end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "core/file_utils.h"
#include "core/format.h"
#include "document/document_strings.h"
#include "document/mappings.h"
#include "document/options.h"
#include "test_document_classes.h"

using namespace ql;
using namespace ql::testdoc;
namespace fs = std::filesystem;

namespace {

// Targets made by ReadTarget belong to Document, so the plain pointers the tests hold are good
// until the document is reset or replaced.
class Targets : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    Document = QlCreate<TDocument>();
  }
  void TearDown() override {
    // The document goes before the base fixture is torn down, so it and its targets live entirely
    // within the base's set-up.
    Document.reset();
    DocumentTest::TearDown();
  }
  // A target of class T read from the given "target" element into the document, as a loader does.
  template <class T>
  T* ReadTarget(const std::string& Element) {
    // Xml is kept in a local because LoadFromTag reads through its root; the parsed tree has to
    // outlive that call.
    auto Xml = ParseXml(Element);
    auto Created = QlCreate<T>();
    T* Target = Created.get();
    // Ownership passes here: the target is hung under the document first, then the unique_ptr lets
    // go of it. A test that wants to delete the target itself has to detach it from the document
    // beforehand.
    Created->SetParent(Document.get());
    Created.release();
    // The loading state covers just the read. It is back to dsIdle before the caller sees the
    // target, so setters called by a test act as ordinary edits.
    Document->SetState(dsLoading);
    Target->LoadFromTag(Xml->Root());
    Document->SetState(dsIdle);
    return Target;
  }
  // Tests pass paths in folders that do not exist yet, so this relies on WriteBytes creating the
  // missing parents.
  void Touch(const fs::path& Path, const std::string& Text = "x") { WriteBytes(Path, Text); }

  std::unique_ptr<TDocument> Document;
};

// Tells whether a save would contain the attribute, by writing the object into a fresh list. A
// value equal to its default can therefore be set and still give false.
bool HasAttribute(const TQlXmlObject& Object, const char16_t* Name) {
  TQlXmlAttributes Attributes;
  Object.WriteAttributes(Attributes);
  return Attributes.Find(Name) != nullptr;
}

}  // namespace

TEST_F(Targets, FactoryKeepsOrderAndRefusesASecondRegistration) {
  ASSERT_EQ(TargetFactory().GetCount(), 6);
  // Index 0 pins the registration order, not just the membership.
  EXPECT_EQ(TargetFactory().GetClass(0), &TTestFileTarget::StaticClass());
  EXPECT_NE(ClassRegistry().Find("TTestFilesTarget"), nullptr) << "registered by name too";
  try {
    RegisterTarget(&TTestFileTarget::StaticClass());
    // FAIL records the failure and returns from the test, so the handler below sees nothing but a
    // raised exception.
    FAIL() << "a second registration must raise";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Target TTestFileTarget has allready been registered");
  }
  // The refused call must leave no second entry behind, hence the same count as before.
  EXPECT_EQ(TargetFactory().GetCount(), 6);
}

TEST_F(Targets, EncodingFollowsTheNativeLanguage) {
  // No encoding is given, so the one in force is derived from the native language ja.
  auto* Target = ReadTarget<TTestFileTarget>(R"(<target name="a" native="ja"/>)");
  EXPECT_EQ(Target->GetEncoding(), Target->GetDefaultNativeEncoding());
  EXPECT_FALSE(HasAttribute(*Target, u"encoding")) << "the default encoding is not written";
  EXPECT_NE(Target->GetNativeCodePage(), 0u);

  Target->SetEncoding("utf-8");
  EXPECT_TRUE(HasAttribute(*Target, u"encoding"));
  // A new native language brings its own default, also over an explicit encoding.
  TLanguage German;
  German.SetId("de");
  Target->SetNativeLanguage(German);
  EXPECT_EQ(Target->GetEncoding(), Target->GetDefaultEncoding("de"));
  // An empty language id is answered with the same default as en.
  EXPECT_EQ(Target->GetDefaultEncoding(""), Target->GetDefaultEncoding("en"));

  // The setter takes a name it cannot resolve without raising; the failure shows up later, as code
  // page 0.
  Target->SetEncoding("no-such-encoding");
  EXPECT_EQ(Target->GetNativeCodePage(), 0u) << "an unknown name has no code page";
}

TEST_F(Targets, LanguageEncodingsAreKeptOnlyWhereTheyDiffer) {
  // The test needs utf-8 to differ from the default encoding of both ja and ru, since an entry
  // equal to the default is not kept by the setter.
  auto* Target = ReadTarget<TTestFileTarget>(
      R"(<target name="a" native="en"><encodings><item language="ja" encoding="utf-8"/><x language="ru" encoding="utf-8"/></encodings></target>)");
  ASSERT_EQ(Target->GetEncodingItemCount(), 2) << "children of any name are read";
  EXPECT_EQ(Target->GetLanguageEncoding("ja"), "utf-8");
  EXPECT_NE(ToXml(*Target).find("<encodings>"), std::string::npos);

  // Setting a language to its default is how an entry is deleted. Once both are gone the enclosing
  // element is left out of the XML too.
  Target->SetLanguageEncoding("ja", Target->GetDefaultEncoding("ja"));
  Target->SetLanguageEncoding("ru", Target->GetDefaultEncoding("ru"));
  EXPECT_EQ(Target->GetEncodingItemCount(), 0) << "the default encoding removes the entry";
  EXPECT_EQ(ToXml(*Target).find("encodings"), std::string::npos);
}

TEST_F(Targets, OutputItemsAsBits) {
  // 6 is binary 110: the two set bits are the resource file and the multilingual file, while the
  // bit of the localized file is clear.
  auto* Target = ReadTarget<TTestBinaryTarget>(R"(<target name="a" outputitems="6"/>)");
  const TOutputItems Items = Target->GetOutputItems();
  EXPECT_FALSE(Items.Contains(oiLocalizedFile));
  EXPECT_TRUE(Items.Contains(oiResourceFile));
  EXPECT_TRUE(Items.Contains(oiMultilingualFile));

  // An empty set differs from the default but is not written, so it reads back as the default.
  Target->SetOutputItems(TOutputItems{});
  EXPECT_FALSE(HasAttribute(*Target, u"outputitems"));
  // A target without the attribute stands for the reloaded form of the empty set, because both are
  // stored alike.
  auto* Again = ReadTarget<TTestBinaryTarget>(R"(<target name="b"/>)");
  EXPECT_TRUE(Again->GetOutputItems() == Again->GetDefaultOutputItems());
}

TEST_F(Targets, CompatibilityComparesEncodingEntriesInOrder) {
  // Both targets hold the same two pairs, A as ja, ru and B as ru, ja, so nothing but the order
  // can make them incompatible.
  auto* A = ReadTarget<TTestFileTarget>(
      R"(<target name="a"><encodings><item language="ja" encoding="utf-8"/><item language="ru" encoding="utf-8"/></encodings></target>)");
  auto* B = ReadTarget<TTestFileTarget>(
      R"(<target name="b"><encodings><item language="ru" encoding="utf-8"/><item language="ja" encoding="utf-8"/></encodings></target>)");
  EXPECT_FALSE(A->IsCompatible(*B));
  // Setting the default drops ru from B, and setting utf-8 again appends it at the end. B goes
  // from ru, ja through ja to ja, ru, which is the order of A.
  B->SetLanguageEncoding("ru", B->GetDefaultEncoding("ru"));
  B->SetLanguageEncoding("ru", "utf-8");
  EXPECT_TRUE(A->IsCompatible(*B));
}

TEST_F(Targets, LocateFile) {
  const fs::path Dir = Folder / "files";
  // b.txt is made before a.txt so that finding a.txt proves a sorted search, not one in order of
  // creation. c.loc.txt is a localized copy and must not be picked.
  for (const char* Name : {"b.txt", "a.txt", "c.loc.txt", "notes.text", "doc.res"}) Touch(Dir / Name);
  Touch(Folder / "onlycopies" / "x.loc.txt");
  Touch(Folder / "onlycopies" / "y.text");
  auto Target = QlCreate<TTestFileTarget>();
  const WideString D = Utf8ToWide(Dir.string());
  const auto In = [&](const char* Name) { return Utf8ToWide((Dir / Name).string()); };
  // With an empty Name the folder is searched, one extension after the other. With a Name and
  // extensions just the ending is compared, ignoring case, so Missing.TXT is returned although no
  // such file exists; without extensions the file has to be there. A companion is matched by
  // extension alone: doc.res is enough for a.txt. An empty Expected means nothing was found.
  struct Row {
    const char* Case;
    WideString Dir, Extensions, Companion, Name, Expected;
  } Rows[] = {
      {"FirstMatchOfFirstExtension", D, u"txt;text", u"", u"", In("a.txt")},
      {"SecondExtensionWhenFirstHasNone", D, u"md;text", u"", u"", In("notes.text")},
      {"OnlyLocalizedCopiesFindNothing", Utf8ToWide((Folder / "onlycopies").string()), u"txt;text", u"", u"", u""},
      {"NamedWithMatchingExtension", D, u"txt", u"", u"Missing.TXT", In("Missing.TXT")},
      {"NamedWithOtherExtension", D, u"txt", u"", u"doc.md", u""},
      {"NamedWithoutExtensionsMustExist", D, u"", u"", u"notes.text", In("notes.text")},
      {"NamedMissingWithoutExtensions", D, u"", u"", u"gone.txt", u""},
      {"CompanionPresent", D, u"txt", u"res", u"", In("a.txt")},
      {"CompanionMissing", D, u"txt", u"dll", u"", u""},
  };
  for (const Row& R : Rows)
    EXPECT_EQ(WideToUtf8(Target->LocateFile(R.Dir, R.Extensions, R.Companion, R.Name)), WideToUtf8(R.Expected))
        << R.Case;
  EXPECT_EQ(Target->GetFileExtensions(), u"txt;text");
  // The folder and the file in it are the same in both calls; the last argument alone decides
  // between a name and an empty result.
  EXPECT_EQ(Target->GetLocalizedFileName(D, {}, true), u"") << "skipped";
  EXPECT_EQ(Target->GetLocalizedFileName(D, {}, false), In("a.txt"));
}

TEST_F(Targets, AStoredNameIsItsOwnCaptionOnlyWhereItComesBackAsItStands) {
  // Whether the name is known to come back, and then that it does.
  struct Row {
    // A name that comes back is a plain file name: empty, dot-only and drive-prefixed names and
    // those with either kind of slash are answered with false.
    const char* Name;
    // The folder has to be an absolute slash path with a part after the root. One trailing slash
    // is accepted, but doubled slashes, dot parts, backslashes and the bare root are not.
    const char* Folder;
    bool ComesBack;
  } Rows[] = {
      {"app.ini", "/data/a", true},
      {"r\xc3\xa9sum\xc3\xa9.txt", "/data/a/", true},
      {"app.ini", "/d", true},
      {"", "/data/a", false},
      {".", "/data/a", false},
      {"..", "/data/a", false},
      {"sub\\app.ini", "/data/a", false},
      {"sub/app.ini", "/data/a", false},
      {"C:app.ini", "/data/a", false},
      {"app.ini", "/", false},
      {"app.ini", "", false},
      {"app.ini", "data/a", false},
      {"app.ini", "/data/../a", false},
      {"app.ini", "/data/./a", false},
      {"app.ini", "/data//a", false},
      {"app.ini", "/data/a//", false},
      {"app.ini", "//server/share", false},
      {"app.ini", "/data\\a", false},
      {"app.ini", "C:\\data", false},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(StoredNameComesBack(R.Name, R.Folder), R.ComesBack) << R.Name << " in " << R.Folder;
    if (R.ComesBack) {
      // The promise is checked in one direction. False means that the outcome is not known
      // beforehand, so no round trip is asserted for those rows.
      EXPECT_EQ(StoredRelativePath(StoredAbsolutePath(R.Name, R.Folder), R.Folder), R.Name) << R.Folder;
    }
  }

  // Read from a project, the caption and the name are the file name made relative again, wherever
  // it comes back as the file gave it and wherever not.
  for (const char* Project : {"/data/a/p.qpr", "/data/../a/p.qpr", "/data/a//p.qpr", "C:\\data\\p.qpr"}) {
    // Replacing the document also frees the targets read for the previous project, so no pointer
    // from an earlier round may be used here.
    Document = QlCreate<TDocument>();
    // The file name has to be set before a target is read, because the stored name is made
    // absolute against the folder of the document.
    Document->SetFileName(Project);
    for (const char* Stored : {"app.ini", "r\xc3\xa9sum\xc3\xa9.txt", "sub\\x.txt", "..\\up.txt", "sub/y.txt"}) {
      TTestFileTarget* Target =
          ReadTarget<TTestFileTarget>(std::string("<target name=\"t\" filename=\"") + Stored + "\"/>");
      const std::string Where = std::string(Stored) + " of " + Project;
      EXPECT_EQ(Target->FileName, StoredAbsolutePath(Stored, Document->GetFileDir())) << Where;
      // Expected is computed from the absolute name and not from Stored, since some of these names
      // change on the way there and back and the caption must follow the result.
      const WideString Expected = Utf8ToWide(StoredRelativePath(Target->FileName, Document->GetFileDir()));
      EXPECT_EQ(WideToUtf8(Target->GetCaption()), WideToUtf8(Expected)) << Where;
      EXPECT_EQ(WideToUtf8(Target->GetNameField()), WideToUtf8(Expected)) << Where;
    }
  }
}

TEST_F(Targets, CommentAndExcludeTags) {
  // The comment tags can come from either of two attributes. When both are present commenttags
  // decides, and with neither the default qlz applies; the exclude tags keep their own default
  // throughout.
  struct Row {
    const char* Case;
    const char* Element;
    const char16_t* Expected;
  } Rows[] = {
      {"OlderNameOnly", R"(<target name="a" includetags="abc"/>)", u"abc"},
      {"BothNewerWins", R"(<target name="a" includetags="abc" commenttags="def"/>)", u"def"},
      {"Neither", R"(<target name="a"/>)", u"qlz"},
  };
  for (const Row& R : Rows) {
    auto* Target = ReadTarget<TTestFileTarget>(R.Element);
    EXPECT_EQ(Target->GetCommentTags(), R.Expected) << R.Case;
    EXPECT_EQ(Target->GetExcludeTags(), u"noqlz") << R.Case;
    // Detached first because the document owns the target; deleting it while still attached would
    // leave the document with a dangling child to free at the end.
    Target->SetDocument(nullptr);
    delete Target;
  }
  auto Target = QlCreate<TTestFileTarget>();
  // An empty text is a list with one empty tag, not an empty list.
  Target->SetCommentTags(u"");
  EXPECT_EQ(Target->GetCommentTagCount(), 1);
  EXPECT_EQ(Target->GetCommentTag(0), u"");
  // Splitting keeps empty parts, so the trailing semicolon adds a third tag: a, b and an empty
  // one.
  Target->SetExcludeTags(u"a;b;");
  ASSERT_EQ(Target->GetExcludeTagCount(), 3);
  EXPECT_EQ(Target->GetExcludeTag(1), u"b");
  EXPECT_EQ(Target->GetExcludeTag(2), u"");
}

TEST_F(Targets, ScanDateAndRescanNotes) {
  const fs::path File = Folder / "app.txt";
  Touch(File);
  auto* Target = ReadTarget<TTestFileTarget>("<target name=\"a\" filename=\"" + File.string() + "\"/>");
  EXPECT_EQ(Target->ScanDate, 0) << "never scanned";
  TQlXmlAttributes Attributes;
  Target->WriteAttributes(Attributes);
  // Dates count in days from 30 December 1899, so 0 is written as that day at midnight.
  EXPECT_EQ(Attributes.ReadString(u"date"), u"18991230000000") << "always written, also for date 0";

  // The task has to be running so that the notes and warnings of EndScan can be counted.
  Task->Start(u"scan", 1, false);
  // EndScan compares the stored scan date with the date of the file. An earlier stored date gives
  // a note, a later one a warning, and 0 means there is nothing to compare with.
  Target->EndScan();
  EXPECT_EQ(Task->Notes() + Task->Warnings(), 0) << "the first scan says nothing";
  EXPECT_GT(Target->ScanDate, 0);

  Target->ScanDate -= 1;  // a day ago: the file changed since
  Target->EndScan();
  EXPECT_EQ(Task->Notes(), 1);
  // Two days outweigh the one taken off above, so the stored date lies after that of the file
  // whether or not the call in between refreshed it.
  Target->ScanDate += 2;  // tomorrow: the file is older now
  Target->EndScan();
  EXPECT_EQ(Task->Warnings(), 1);
  fs::remove(File);
  Target->EndScan();
  // The counts run on within the task: this is the warning from before plus one for the missing
  // file.
  EXPECT_EQ(Task->Warnings(), 2) << "a missing file counts as older";
  EXPECT_EQ(Target->ScanDate, 0);
  Task->Stop();
}

TEST_F(Targets, DefaultProjectFileName) {
  auto File = QlCreate<TTestFileTarget>();
  // The extension is swapped and the folder kept. The backslashes of the stored path have to
  // survive on a platform that uses slashes.
  File->SetFileName("C:\\work\\app.exe");
  EXPECT_EQ(File->GetDefaultProjectFileName(), u"C:\\work\\app.qpr");
  auto Files = QlCreate<TTestFilesTarget>();
  // A mask has no base name to borrow, so the project gets a fixed name in the folder of the mask.
  Files->SetFileName((Folder / "*.src").string());
  EXPECT_EQ(WideToUtf8(Files->GetDefaultProjectFileName()), (Folder / "Untitled.qpr").string());
}

TEST_F(Targets, FilesWalkVisitsFilesBeforeSubfoldersAndSkipsExcluded) {
  const fs::path Src = Folder / "src";
  // Four of these nine files qualify. The others fail for one reason apiece: wrong extension,
  // excluded folder, folder without write permission, hidden folder, localized copy.
  for (const char* Name : {"b.src", "a.SRC", "skip.txt", "sub/c.src", "sub/generated/d.src", "sub/deep/e.src",
                           "locked/f.src", ".hidden/g.src", "a.loc.src"})
    Touch(Src / Name);
  ::chmod((Src / "locked").c_str(), 0555);
  // The exclusion is stored with backslashes and still has to match sub/generated on disk, and the
  // mask has to match a.SRC despite its case.
  auto* Target = ReadTarget<TTestFilesTarget>("<target name=\"s\" filename=\"" + (Src / "*.src").string() +
                                              R"(" subdirs="1"><excludefiles><file>*\generated\*</file></excludefiles></target>)");
  ASSERT_EQ(Target->ExcludeFiles.size(), 1u);
  int Count = 0;
  ASSERT_TRUE(Target->PrepareScan(0, Count));
  EXPECT_EQ(Count, 400);
  Target->Scan(0);
  std::vector<AnsiString> Expected;
  // A folder's own files come first in sorted order, then its subfolders: sub/c.src therefore
  // precedes sub/deep/e.src.
  for (const char* Name : {"a.SRC", "b.src", "sub/c.src", "sub/deep/e.src"}) Expected.push_back((Src / Name).string());
  EXPECT_EQ(Target->Processed, Expected) << "localized copies, excluded, hidden and read-only folders are passed over";
  // The quick lookup must agree with the first file of the full walk.
  EXPECT_EQ(Target->FindFirstFile(), Expected[0]);

  Target->Subdirs = false;
  // Processed collects across scans, so it is emptied for the count below to cover the second walk
  // alone.
  Target->Processed.clear();
  // No new PrepareScan is made, so the walk has to follow the changed Subdirs by itself and stay
  // with the two files at the top.
  Target->Scan(0);
  EXPECT_EQ(Target->Processed.size(), 2u);
  EXPECT_FALSE(HasAttribute(*Target, u"subdirs"));
  ::chmod((Src / "locked").c_str(), 0755);
}

TEST_F(Targets, LocalizedFilesOfTheProjectLanguages) {
  // The order of the calls fixes the language indexes: de is 0 and fr is 1.
  Document->AddLanguageById("de");
  Document->AddLanguageById("fr");
  const fs::path File = Folder / "app.txt";
  Touch(File);
  // A copy exists for fr alone, so de must yield no entry even though it is a language of the
  // project.
  Touch(Folder / "fr" / "app.txt");
  auto* Target = ReadTarget<TTestFileTarget>("<target name=\"a\" filename=\"" + File.string() + "\"/>");
  TQlWideStringList Found;
  Target->FindLocalizedFiles(Found);
  ASSERT_EQ(Found.Count(), 1);
  EXPECT_EQ(WideToUtf8(Found.GetString(0)), (Folder / "fr" / "app.txt").string());
  // The value stored beside the path is the language index, here 1 for fr.
  EXPECT_EQ(Found.GetValue(0), 1);

  // Index -1 selects no language, and the output then goes to the folder all instead of a language
  // folder.
  Document->SetLanguageIndex(-1);
  EXPECT_EQ(Target->GetOutputFileName(), (Folder / "all" / "app.txt").string());
  std::vector<WideString> Current;
  Target->AddCurrentFiles(Current);
  EXPECT_EQ(Current.size(), 1u) << "the source itself while no language is selected";
}

TEST_F(Targets, ProjectGroupsFoldersAndDataNodes) {
  const fs::path Group = Folder / "suite" / "suite.sln";
  // Just the group file is created. Sub and App.proj do not exist, so what follows has to be
  // worked out from the names.
  Touch(Group);
  auto* Target = ReadTarget<TTestGroupTarget>("<target name=\"g\" filename=\"" + Group.string() +
                                              R"("><node name="x" class="TTestProjectFolder" filename="Sub\App.proj"/></target>)");
  ASSERT_EQ(Target->GetFolderCount(), 1);
  TProjectFolder* ProjectFolder = Target->GetFolder(0);
  EXPECT_EQ(ProjectFolder->GetNameField(), u"Sub\\App.proj");
  // The stored name keeps its backslash, while the output folder is resolved against the folder of
  // suite.sln with the separators of the platform.
  EXPECT_EQ(ProjectFolder->GetLocalizedFile().OutputDir, (Folder / "suite" / "Sub").string());
  // Folders are found by full path without regard to case: sub/app.PROJ hits Sub\App.proj. The
  // string links further down are compared with case.
  EXPECT_EQ(Target->FindFolder((Folder / "suite" / "sub" / "app.PROJ").string()), ProjectFolder);
  EXPECT_EQ(Target->FindFolder("other.proj"), nullptr);

  auto Node = QlCreate<TTestDataNode>();
  Node->SetName(u"General");
  // Setting an existing name changes the link in place and returns the same object, so a pointer
  // kept from the first call stays valid.
  TStringLink* First = Node->SetString(u"Caption", u"One");
  EXPECT_EQ(Node->SetString(u"Caption", u"Two"), First);
  EXPECT_EQ(Node->GetStringLinkCount(), 1);
  Node->SetString(u"caption", u"Three");
  EXPECT_EQ(Node->GetStringLinkCount(), 2) << "names are compared exactly";
  EXPECT_EQ(Node->FindStringLink(u"Caption")->GetNative(), u"Two");
}

// ---- Desktop ---------------------------------------------------------------------------------

TEST_F(Targets, DesktopDefaultsAndReading) {
  // The default columns come from this hook, so it is installed before the first TDesktop is made.
  DesktopViewServices().DefaultColumnClasses = [] { return std::vector<AnsiString>{"TContextCol", "TNativeCol"}; };
  TDesktop Fresh;
  const std::string Text = ToXml(Fresh, u"desktop");
  EXPECT_EQ(Text.find("<path"), std::string::npos);
  EXPECT_EQ(Text.find("<languages"), std::string::npos);
  EXPECT_NE(Text.find("<item class=\"TContextCol\" width=\"100\"></item>"), std::string::npos) << Text;

  TDesktop Kept;
  // The element has attributes but no fields child, so the two columns from the hook stay.
  Kept.ReadFromTag(*ParseXml(R"(<desktop language="de" col="2"/>)")->Root());
  EXPECT_EQ(Kept.GetFieldCount(), 2) << "no \"fields\" keeps the default columns";
  EXPECT_EQ(Kept.Col, 2);
  TDesktop Emptied;
  // An empty fields element is a statement of its own: it removes the default columns, unlike a
  // missing one.
  Emptied.ReadFromTag(*ParseXml(R"(<desktop><fields></fields><languages><item lang="de" width="7"/></languages></desktop>)")->Root());
  EXPECT_EQ(Emptied.GetFieldCount(), 0);
  ASSERT_EQ(Emptied.GetLanguageCount(), 1);
  EXPECT_EQ(Emptied.GetLanguage(0)->Width, 7);

  Emptied.AddField("TCommentCol", 0);
  EXPECT_NE(ToXml(Emptied).find("<item class=\"TCommentCol\"></item>"), std::string::npos) << "width 0 is left out";
}

// ---- Validator -------------------------------------------------------------------------------

TEST_F(Targets, ValidatorTypesAndTheirStoredForm) {
  TValidator& Validator = *Document->GetValidator();
  ASSERT_EQ(Validator.GetTypeCount(), 2);
  EXPECT_FALSE(Validator.GetType(0)->Enabled);
  EXPECT_TRUE(Validator.GetType(1)->Enabled);
  EXPECT_TRUE(Validator.IsDefault());
  EXPECT_EQ(ToXml(Validator, u"validator").find("types"), std::string::npos);

  // Both types are turned round from their defaults, which makes the validator differ from the
  // default and marks the document as modified.
  Validator.FindType(&TTestMissingValidation::StaticClass())->SetEnabled(true);
  Validator.FindType(&TTestTabValidation::StaticClass())->SetEnabled(false);
  EXPECT_TRUE(Document->GetModified());
  const std::string Text = ToXml(Validator, u"validator");
  EXPECT_NE(Text.find("<type class=\"TTestMissingValidation\" enabled=\"1\"/>"), std::string::npos) << Text;
  // A type that is off is written without the enabled attribute. The element itself must still be
  // there, or reading would bring back the default, which is on.
  EXPECT_NE(Text.find("<type class=\"TTestTabValidation\"/>"), std::string::npos) << Text;

  // The format is read as a number and as a name; both spellings must give the same value.
  for (const char* Format : {"1", "vrfDetailed"}) {
    TValidator Read;
    Read.ReadFromTag(*ParseXml(std::string("<validator format=\"") + Format + "\"/>")->Root());
    EXPECT_EQ(Read.Format, vrfDetailed) << Format;
  }
  try {
    ValidationFactory().Register(&TTestTabValidation::StaticClass());
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Validation TTestTabValidation has allready been registered");
  }
}

// Types of validations this build does not register are kept as read, as exclusions are.
TEST_F(Targets, ValidatorKeepsTypesOfUnknownValidations) {
  struct TCase {
    const char* Name;
    const char* Stored;
    // Fragments that must occur somewhere in the output; their order is not checked.
    std::vector<std::string> Written;
  };
  const TCase Cases[] = {
      {"unknown switched on", R"(<validator><types><type class="TSpellingValidation" enabled="1"/></types></validator>)",
       {R"(<type class="TSpellingValidation" enabled="1"/>)"}},
      {"unknown switched off", R"(<validator><types><type class="TSpellingValidation"/></types></validator>)",
       {R"(<type class="TSpellingValidation"/>)"}},
      {"unknown beside a known one",
       R"(<validator><types><type class="TOldValidation" enabled="1"/><type class="TTestTabValidation"/></types></validator>)",
       {R"(<type class="TTestTabValidation"/>)", R"(<type class="TOldValidation" enabled="1"/>)"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Read = QlCreate<TValidator>();
    Read->ReadFromTag(*ParseXml(Case.Stored)->Root());
    EXPECT_EQ(Read->GetTypeCount(), 2) << "one type per registered class, no more";
    const std::string Text = ToXml(*Read, u"validator");
    for (const std::string& Element : Case.Written) EXPECT_NE(Text.find(Element), std::string::npos) << Text;
    // Assign has to carry the unknown types along with the known ones, since the copy is expected
    // to be written as the same text.
    auto Copy = QlCreate<TValidator>();
    Copy->Assign(*Read);
    EXPECT_TRUE(Copy->Equals(*Read));
    EXPECT_EQ(ToXml(*Copy, u"validator"), Text);
  }
}

TEST_F(Targets, ExcludedResultsMatchByClassAndContext) {
  Document->AddLanguageById("de");
  auto* Target = ReadTarget<TTestFileTarget>(
      R"(<target name="a"><node name="N" class="TTestNode"><row name="One">x</row><row name="Two">y</row></node></target>)");
  TNode* Node = Target->GetNode(0);
  TValidator& Validator = *Document->GetValidator();
  // One check object serves the whole test. Its validator and row are set by hand in place of a
  // validation run.
  TTestMissingValidation Check;
  Check.Validator = &Validator;
  Check.Row = Node->GetRow(0);
  Validator.AddResult(Check);
  ASSERT_EQ(Validator.GetResultCount(), 1);
  // Excluding takes the result off the list and files an entry with its context and native text in
  // the document.
  Validator.GetResult(0)->ExcludeCommand();
  EXPECT_EQ(Validator.GetResultCount(), 0);
  ASSERT_EQ(Document->GetExcludedValidations()->GetCount(), 1);
  EXPECT_EQ(Document->GetExcludedValidations()->GetItem(0)->Context, u"One");
  EXPECT_EQ(Document->GetExcludedValidations()->GetItem(0)->Native, u"x");

  Validator.AddResult(Check);
  EXPECT_EQ(Validator.GetResultCount(), 0) << "the same class on the same context is dropped";
  // Row Two is another context, so the exclusion made for One does not apply and the result is
  // kept.
  Check.Row = Node->GetRow(1);
  Validator.AddResult(Check);
  EXPECT_EQ(Validator.GetResultCount(), 1);
  Validator.ClearResults();
  EXPECT_EQ(Validator.GetResultCount(), 0);
}

// ---- Component mappings of a target ------------------------------------------------------------

namespace {
// Gives a file target a mapping platform, so that a component list can be obtained once global
// options exist.
class TTestWindowsTarget : public TTestFileTarget {
  QL_CLASS(TTestWindowsTarget, TTestFileTarget)

 public:
  int GetMappingPlatform() const override { return 4; }  // Windows: its section always exists
};
}  // namespace

TEST_F(Targets, MappingListFollowsThePlatformSection) {
  auto Plain = QlCreate<TTestWindowsTarget>();
  EXPECT_EQ(Plain->GetComponents(), nullptr) << "no options, no list";
  // Starts as true so that the check below proves the call wrote false, even though it found no
  // class.
  bool Excluded = true;
  EXPECT_EQ(Plain->MapControlClass(nullptr, "TFoo", Excluded), nullptr);
  EXPECT_FALSE(Excluded);
  EXPECT_TRUE(Plain->AcceptsProperty("TFoo", "Caption"));

  // The options have to be installed before the target is read, because without them there is no
  // list to hold the component element.
  SetGlobalOptions(std::make_unique<TOptions>());
  auto* Target = ReadTarget<TTestWindowsTarget>(
      R"(<target name="f"><components><item name="TFoo" excluded="1"/></components></target>)");
  ASSERT_NE(Target->GetComponents(), nullptr);
  // Excluded is false at this point, so the true expected next can come from nothing but the item
  // just read.
  Target->MapComponentClass(nullptr, "TFoo", Excluded);
  EXPECT_TRUE(Excluded);
  const std::string Text = ToXml(*Target);
  EXPECT_NE(Text.find("<components>"), std::string::npos) << Text;
  // The options are global, so they are taken away again to keep later tests from seeing them.
  SetGlobalOptions(nullptr);
}

TEST_F(Targets, CopyFileMakesTheFoldersAndLogsTheOutcome) {
  Touch(Folder / "in.txt", "content");
  auto Target = QlCreate<TTestFileTarget>();
  Task->Start(u"copy", 1, false);
  // Neither out nor out/de exists yet, so success shows that the whole chain of folders is
  // created.
  EXPECT_TRUE(Target->CopyFile((Folder / "in.txt").string(), (Folder / "out" / "de" / "in.txt").string()));
  EXPECT_EQ(ReadBytes(Folder / "out" / "de" / "in.txt"), "content");
  EXPECT_FALSE(Target->CopyFile((Folder / "missing.txt").string(), (Folder / "out" / "x.txt").string()));
  // A failed copy must not leave an empty destination file behind.
  EXPECT_FALSE(fs::exists(Folder / "out" / "x.txt"));
  Task->Stop();
}
