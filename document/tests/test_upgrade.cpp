#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/upgrade.h"
#include "test_document_classes.h"

namespace ql::testdoc {

// Stand-ins under the names the upgrade creates: each scan gives a "General" node with two rows.
class TIniTarget : public TFileTarget {
  QL_CLASS(TIniTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "String"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Ini files", u"ini"}; }
  AnsiString GetKindName() const override { return "Ini file"; }
  // A single step is announced because Scan builds the whole node in one go and ignores its step
  // argument.
  bool PrepareScan(int, int& StepCount) override {
    StepCount = 1;
    return true;
  }
  // The three links serve three ways of matching old rows: Title is found by its context, Open
  // differs from the old native by a hotkey and an ellipsis, and Lines holds a real line break
  // where the old project writes #N. The tests look rows up by these link names.
  void Scan(int) override {
    TNode* Node = FindOrCreateNode(u"General", &TTestNode::StaticClass());
    Node->SetStringLink(u"Title", u"Settings");
    Node->SetStringLink(u"Open", u"&Open...");
    Node->SetStringLink(u"Lines", u"One\r\nTwo");
  }
};

// Adds nothing but its own class name. KindsDecidedByExtensionAndMissingPartsRefused compares
// ClassName() to see which class an old target element became.
class TReportBuilderTarget : public TIniTarget {
  QL_CLASS(TReportBuilderTarget, TIniTarget)
};
class TEmbeddedVisualBasicProjectTarget : public TIniTarget {
  QL_CLASS(TEmbeddedVisualBasicProjectTarget, TIniTarget)
};

namespace {

class UpgradeTest : public DocumentTest {
 protected:
  // The classes have to be registered before the first LoadOld, since the upgrade creates its
  // targets from them.
  void SetUp() override {
    DocumentTest::SetUp();
    for (const TQlClass* Class : {&TIniTarget::StaticClass(), &TReportBuilderTarget::StaticClass(),
                                  &TEmbeddedVisualBasicProjectTarget::StaticClass()})
      RegisterTarget(Class);
  }

  // The stand-ins scan no file, but the upgrade scans only the targets whose files are there.
  std::unique_ptr<TDocument> LoadOld(const std::string& Body, bool WithFiles = true) {
    // Empty files are enough, because only their presence matters. The names must equal the
    // FILENAME and PROJECTFILE values in the tests, upper-case extensions included, or a
    // case-sensitive file system would not find them.
    if (WithFiles)
      for (const char* File : {"app.ini", "Report.RTM", "Pocket.EBP"}) WriteBytes(Folder / File, "");
    const auto Path = Folder / "old.qpr";
    // Body supplies the complete children of PROJECT; the root element is opened and closed here.
    // Each call replaces old.qpr, so a test can load many bodies in a loop.
    WriteBytes(Path, "<?xml version=\"1.0\"?>\n<PROJECT>\n" + Body + "</PROJECT>\n");
    return Load(Path.string());
  }
  // Each entry ends in a line feed, so a searched fragment that has none must match within one
  // entry and cannot span two.
  std::string Log() {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }
  // Searches only the first child node of the first target, so the document must have a scanned
  // target. The link is compared with the end of the context path: "Title" finds
  // "app.ini.General.Title". The first match wins, and null means there was none.
  static TRow* Row(TDocument& Document, const char* Link) {
    TNode* Node = Document.GetNode(0)->GetNode(0);
    for (int I = 0; I < Node->GetRowCount(); ++I)
      if (Node->GetRow(I)->GetContextPath().ends_with(Utf8ToWide(Link))) return Node->GetRow(I);
    return nullptr;
  }
  // A missing row yields a marker text, so a failed lookup shows up as a readable mismatch instead
  // of a crash. A missing field and a null field both give the empty string.
  static std::string Value(TRow* Row, int Language) {
    if (!Row) return "<no row>";
    const TField* F = Row->GetTranslation(Language)->GetValue();
    return F && !F->IsNull() ? WideToUtf8(F->GetText()) : std::string();
  }
};

// Leaves DATA open on purpose: each user appends its ROWS and the closing tag. The entries give a
// language by attribute, by ID child, and by both with an empty attribute, followed by an element
// that is no LANGUAGE. Only de and fi come through, as languages 0 and 1, so the tests address
// translations by those indexes.
const char* const Languages =
    "<DATA><LANGUAGES><LANGUAGE language=\"de\"/><LANGUAGE><ID>fi</ID></LANGUAGE>"
    "<LANGUAGE language=\"\"><ID>sv</ID></LANGUAGE><OTHER/></LANGUAGES>";

// The first old row is matched by context. The next two locations build the paths "Strings.u" and
// "k", which no scanned row has, so those rows can only be matched by native text. The last three
// rows bring nothing over: one has a PROJECT location, one an unknown type and one no location at
// all.
TEST_F(UpgradeTest, TargetsAreScannedAndRowsMergedByContextThenNative) {
  auto Document = LoadOld(std::string(Languages) +
                          "<ROWS>"
                          // By context: the INI recipe gives TARGET.SECTION.KEY.
                          "<ROW><NATIVE>Old title</NATIVE><COMMENT>c</COMMENT><NOTRANSLATE>1</NOTRANSLATE>"
                          "<MESSAGESTRING>2</MESSAGESTRING>"
                          "<TRANSLATION language=\"de\"><VALUE>Einstellungen</VALUE><STATUS>1</STATUS></TRANSLATION>"
                          "<TRANSLATION language=\"fi\"><VALUE>Asetukset</VALUE><STATUS>2</STATUS></TRANSLATION>"
                          "<TRANSLATION language=\"xx\"><VALUE>dropped</VALUE></TRANSLATION>"
                          "<LOCATION><TYPE>INI</TYPE><TARGET>app.ini</TARGET><SECTION>General</SECTION>"
                          "<KEY>Title</KEY><CHARS>20</CHARS><PIXELS>90</PIXELS></LOCATION></ROW>"
                          // By native text, adapted: no matching context.
                          "<ROW><NATIVE>Open</NATIVE><TRANSLATION language=\"de\"><VALUE>Öffnen</VALUE>"
                          "<STATUS>1</STATUS></TRANSLATION><LOCATION><TYPE>STRING</TYPE><UNITNAME>u</UNITNAME>"
                          "</LOCATION></ROW>"
                          "<ROW><NATIVE>One#NTwo</NATIVE><TRANSLATION language=\"de\"><VALUE>Eins#NZwei</VALUE>"
                          "</TRANSLATION><LOCATION><TYPE>TEXT</TYPE><KEY>k</KEY></LOCATION></ROW>"
                          "<ROW><NATIVE>Dropped</NATIVE><LOCATION><TYPE>PROJECT</TYPE></LOCATION></ROW>"
                          "<ROW><NATIVE>Unknown</NATIVE><LOCATION><TYPE>FOO</TYPE></LOCATION></ROW>"
                          "<ROW><NATIVE>No location</NATIVE></ROW>"
                          "</ROWS></DATA>"
                          "<TARGETS><INI><FILENAME>app.ini</FILENAME></INI><XHTML/></TARGETS>"
                          "<EXCLUDESTRINGS><ITEM>OK</ITEM><X>Cancel</X></EXCLUDESTRINGS>");
  ASSERT_EQ(Document->GetLanguageCount(), 2);  // the empty attribute wins over ID sv
  EXPECT_EQ(Document->GetLanguage(1)->GetId(), "fi");
  // The XHTML element creates no node; it only leaves a line in the log, which is checked further
  // down.
  ASSERT_EQ(Document->GetNodeCount(), 1);
  auto* Target = dynamic_cast<TStorageTarget*>(Document->GetNode(0));
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(std::filesystem::path(Target->FileName), Folder / "app.ini");

  TRow* Title = Row(*Document, "Title");
  ASSERT_NE(Title, nullptr) << Log();
  EXPECT_EQ(WideToUtf8(Title->GetContextPath()), "app.ini.General.Title");
  EXPECT_EQ(Value(Title, 0), "Einstellungen");
  // The old numeric codes are translated: STATUS 1 gives tsReady, STATUS 2 gives tsAutoTranslated,
  // NOTRANSLATE 1 disables the row and MESSAGESTRING 2 gives msNo. CHARS and PIXELS of the
  // location become the row's limits.
  EXPECT_EQ(Title->GetTranslation(0)->GetStatus(), tsReady);
  EXPECT_EQ(Value(Title, 1), "Asetukset");
  EXPECT_EQ(Title->GetTranslation(1)->GetStatus(), tsAutoTranslated);
  EXPECT_EQ(WideToUtf8(Title->GetComment()), "c");
  EXPECT_FALSE(Title->GetEnabled());
  EXPECT_EQ(Title->GetMessageString(), msNo);
  EXPECT_EQ(Title->GetMaxChars(), 20);
  EXPECT_EQ(Title->GetMaxPixels(), 90);
  // The old pair was "Open" and "Öffnen". The scanned native is "&Open...", so the match ignores
  // the hotkey mark and the ellipsis, and both are then added to the translation.
  EXPECT_EQ(Value(Row(*Document, "Open"), 0), "&Öffnen...");
  // The old #N is read as a carriage return and line feed on both sides: it lets "One#NTwo" match
  // the scanned text and turns "Eins#NZwei" into two lines.
  EXPECT_EQ(Value(Row(*Document, "Lines"), 0), "Eins\r\nZwei");
  for (const char* Link : {"Title", "Open", "Lines"}) EXPECT_EQ(Row(*Document, Link)->GetStatus(), rsInUse) << Link;
  // Cancel was listed in an X element and OK in an ITEM element; the name of the child does not
  // decide whether its text is taken.
  EXPECT_NE(Document->GetExcludedNatives().FindByText(u"Cancel"), nullptr);
  EXPECT_NE(Document->GetExcludedNatives().FindByText(u"OK"), nullptr);
  // The upgraded content exists only in memory, so the document must count as changed until it is
  // saved.
  EXPECT_TRUE(Document->GetModified());

  const std::string Text = Log();
  for (const char* Line : {"This project was created with Quillory 5. It will be upgraded",
                           "Quillory 6 does not support XHTML localization", "Unknown location FOO",
                           "Quillory 5.1 data succesfully read", "translations imported", "Upgrade completed"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << "\n" << Text;
  // A row with a PROJECT location is passed over silently, unlike the FOO row, whose type is
  // reported.
  EXPECT_EQ(Text.find("Dropped"), std::string::npos);
  EXPECT_TRUE(Task->Verbose);
}

// No case here has a target that can be upgraded, so each load must throw. The message, the help
// context and the exception class together tell the user why, and all three are compared.
TEST_F(UpgradeTest, RefusedKindsOnlyRaiseTheirListsMessage) {
  struct TCase {
    const char* Name;
    const char* Targets;
    const char* Message;
    const char16_t* Help;
    // True when the exception must be an EMigrationException. That class derives from
    // EUnsupportedProject, so one handler receives both and a dynamic_cast tells them apart.
    bool Migration;
  } Cases[] = {
      {"NoLongerSupported", "<WML/>", "Wap localization is not supported any more.\r\n\r\nKeep using",
       u"NotSupportedAnyMore", false},
      {"NotYetSupportedWinsOverMigration", "<SOURCE/><ORACLEFORMS/>",
       "Oracle Forms localization is not yet supported in Quillory 6", u"NotYetImplemented", false},
      {"JoinedInElementOrder", "<JAVA/><WML/>", "Java source code with components, Wap localization", u"NotSupportedAnyMore",
       false},
      {"Migration", "<FORM><FILENAME>Main.dfm</FILENAME></FORM>", "Form with components localization is not supported",
       u"", true},
      {"NothingAtAll", "<NOSUCH/>", "Could not upgrade Quillory 5.x project", u"", false},
      {"ReadFromScanTargets", "", "Symbian localization is not yet supported", u"NotYetImplemented", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // An empty Targets string puts a SCANTARGETS element in place of TARGETS, to show that the
    // kinds are read from there as well.
    const std::string Targets = *C.Targets ? std::string("<TARGETS>") + C.Targets + "</TARGETS>"
                                           : "<SCANTARGETS><SYMBIAN_RESOURCE/></SCANTARGETS>";
    try {
      LoadOld(std::string(Languages) + "<ROWS/></DATA>" + Targets);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const EUnsupportedProject& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(C.Message), std::string::npos) << E.what();
      EXPECT_EQ(E.HelpContext(), C.Help);
      EXPECT_EQ(dynamic_cast<const EMigrationException*>(&E) != nullptr, C.Migration);
    }
    // Verbose must be true after a refusal just as after a successful upgrade.
    EXPECT_TRUE(Task->Verbose);
  }
}

TEST_F(UpgradeTest, KindsDecidedByExtensionAndMissingPartsRefused) {
  // The element name alone does not decide the class: a FORM whose file ends in .RTM becomes a
  // TReportBuilderTarget, and a VISUAL_BASIC_PROJECT whose file ends in .EBP becomes a
  // TEmbeddedVisualBasicProjectTarget.
  auto Report = LoadOld(std::string(Languages) +
                        "<ROWS/></DATA><TARGETS><FORM><FILENAME>Report.RTM</FILENAME></FORM>"
                        "<VISUAL_BASIC_PROJECT><PROJECTFILE>Pocket.EBP</PROJECTFILE><ACTION>1</ACTION>"
                        "</VISUAL_BASIC_PROJECT></TARGETS>");
  ASSERT_EQ(Report->GetNodeCount(), 2);
  std::vector<std::string> Classes;
  for (int I = 0; I < Report->GetNodeCount(); ++I) Classes.push_back(Report->GetNode(I)->ClassName());
  // Sorted so that the comparison does not depend on the order of the nodes.
  std::sort(Classes.begin(), Classes.end());
  EXPECT_EQ(Classes, (std::vector<std::string>{"TEmbeddedVisualBasicProjectTarget", "TReportBuilderTarget"}));
  EXPECT_NE(Log().find("to a source localization target"), std::string::npos) << Log();

  // Without DATA, LANGUAGES, TARGETS or ROWS the project names nothing to upgrade: refused (no
  // empty document goes on to be saved), the missing element named; the version is told first.
  const std::pair<std::string, const char*> Missing[] = {
      {"<DATA><ROWS/></DATA><TARGETS/>", "PROJECT/DATA/LANGUAGES"},
      {std::string(Languages) + "<ROWS/></DATA>", "PROJECT/TARGETS"},
      {std::string(Languages) + "</DATA><TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>",
       "PROJECT/DATA/ROWS"},
      {"<VERSION>4</VERSION><TARGETS/>", "PROJECT/DATA"},  // last: the log is that of the last load
  };
  for (const auto& [Body, Element] : Missing) {
    SCOPED_TRACE(Element);
    try {
      LoadOld(Body);
      ADD_FAILURE() << "not refused";
    } catch (const EUnsupportedProject& E) {
      // The whole message is compared, so a changed wording or a different element path fails
      // here.
      EXPECT_EQ(WideToUtf8(E.Message()), std::string("Could not upgrade Quillory 5.x project: it has no ") + Element +
                                             " element, so it names no target or row to upgrade.");
    }
  }
  EXPECT_NE(Log().find("Quillory 4."), std::string::npos);
  EXPECT_EQ(Log().find("Invalid project file"), std::string::npos);
}

// A target that names no file has no name to save under: it is left out with a warning, the
// others upgrade, and what the upgrade made saves and loads again.
TEST_F(UpgradeTest, TargetsThatNameNoFileAreLeftOut) {
  // The first INI spells its child FILENAM, so it has no FILENAME, and the Visual Basic target has
  // no PROJECTFILE. Only the third element names a file.
  auto Document = LoadOld(std::string(Languages) +
                          "<ROWS/></DATA><TARGETS><INI><FILENAM>app.ini</FILENAM></INI>"
                          "<VISUAL_BASIC_PROJECT><ACTION>1</ACTION></VISUAL_BASIC_PROJECT>"
                          "<INI><FILENAME>app.ini</FILENAME></INI></TARGETS>");
  ASSERT_EQ(Document->GetNodeCount(), 1);
  EXPECT_NE(Log().find("Target INI names no file and is left out"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Target VISUAL_BASIC_PROJECT names no file and is left out"), std::string::npos) << Log();
  const auto Saved = Folder / "saved.qpr";
  // The saved project is loaded again to show that leaving the nameless targets out produced a
  // project that can be stored.
  Document->SaveToFile(Saved.string());
  EXPECT_EQ(Load(Saved.string())->GetNodeCount(), 1);

  // With no other target the upgrade fails as one without targets does.
  EXPECT_THROW(LoadOld(std::string(Languages) + "<ROWS/></DATA><TARGETS><INI/></TARGETS>"), Exception);
}

// A target whose file is not where the project says stays empty: the error line names the file
// and what it costs, and no scan is tried (its message would name an exception class).
TEST_F(UpgradeTest, TargetsWhoseFilesAreMissingAreNamedAndNotScanned) {
  // The false argument keeps app.ini from being created. Apart from that the old row fits the
  // location app.ini.General.Title, so the missing file is what keeps its translation out.
  auto Document = LoadOld(std::string(Languages) +
                              "<ROWS><ROW><NATIVE>Old title</NATIVE><TRANSLATION language=\"de\"><VALUE>T</VALUE>"
                              "</TRANSLATION><LOCATION><TYPE>INI</TYPE><TARGET>app.ini</TARGET><SECTION>General"
                              "</SECTION><KEY>Title</KEY></LOCATION></ROW></ROWS></DATA>"
                              "<TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>",
                          false);
  ASSERT_EQ(Document->GetNodeCount(), 1);
  EXPECT_EQ(Document->GetNode(0)->GetNodeCount(), 0) << "not scanned";
  // Counts the entries logged as errors, because the missing file must be reported exactly once.
  int ErrorLines = 0;
  for (int I = 0; I < Task->Log().Count(); ++I) ErrorLines += Task->Log().GetValue(I) == lkError;
  EXPECT_EQ(ErrorLines, 1);
  const std::string Text = Log();
  EXPECT_NE(Text.find("The file \"" + (Folder / "app.ini").string() +
                      "\" of the Ini file target is missing: the target stays empty, and its old translations are not "
                      "carried over."),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("EFOpenError"), std::string::npos) << Text;
}

TEST_F(UpgradeTest, TheOldFileIsNeverWritten) {
  const auto Path = Folder / "old.qpr";
  LoadOld(std::string(Languages) + "<ROWS/></DATA><TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>");
  const std::string Before = ReadBytes(Path);
  auto Document = Load(Path.string());
  EXPECT_TRUE(Document->GetModified());
  // The document is destroyed before the file is read again, so a write made during destruction
  // would show up too.
  Document.reset();
  EXPECT_EQ(ReadBytes(Path), Before);
}

// A path is the location's parts joined with dots, with absent or empty parts left out: an empty
// SECTION gives "a.key.K", not "a.key..K". Some types insert a group name such as Strings or
// Forms. Parts are taken as they stand, so "K.1" and "1;2" are neither split nor escaped, and XML
// ignores its KEY. A type without a recipe gives an empty path.
TEST_F(UpgradeTest, EveryContextRecipe) {
  struct TCase {
    const char* Name;
    const char* Location;
    const char* Path;
  } Cases[] = {
      {"String", "<TYPE>STRING</TYPE><TARGET>a.exe</TARGET><UNITNAME>u</UNITNAME><ITEMNAME>i</ITEMNAME>",
       "a.exe.Strings.u.i"},
      {"StringWithoutTarget", "<TYPE>STRING</TYPE><UNITNAME>u</UNITNAME>", "Strings.u"},
      {"Form", "<TYPE>FORM</TYPE><TARGET>a.exe</TARGET><UNIT>F</UNIT><ITEM>B</ITEM><PROPERTY>Caption</PROPERTY>",
       "a.exe.Forms.F.B.Caption"},
      {"Dialog", "<TYPE>DIALOG</TYPE><TARGET>a.exe</TARGET><UNIT>100</UNIT><DIALOG_ITEM>1</DIALOG_ITEM>",
       "a.exe.Dialogs.100.1"},
      {"Accelerator", "<TYPE>ACCELERATOR</TYPE><TARGET>a.exe</TARGET><UNIT>1</UNIT><ITEM>2</ITEM>",
       "a.exe.Accelerators.1.2"},
      {"MenuWithoutParent", "<TYPE>MENU</TYPE><TARGET>app.exe</TARGET><UNIT>MAINMENU</UNIT><ITEM>File</ITEM>",
       "app.exe.MAINMENU.File"},
      {"Xml", "<TYPE>XML</TYPE><TARGET>a.xml</TARGET><KEY>ignored</KEY>", "a.xml"},
      {"Ini", "<TYPE>INI</TYPE><TARGET>a.ini</TARGET><SECTION>S</SECTION><KEY>K</KEY>", "a.ini.S.K"},
      {"Key", "<TYPE>KEY</TYPE><TARGET>a.key</TARGET><SECTION></SECTION><KEY>K</KEY>", "a.key.K"},
      {"Text", "<TYPE>TEXT</TYPE><TARGET>a.txt</TARGET><KEY>K.1</KEY>", "a.txt.K.1"},
      {"Bundle", "<TYPE>BUNDLE</TYPE><TARGET>b.properties</TARGET><KEY>k</KEY>", "b.properties.k"},
      {"Database",
       "<TYPE>DATABASE</TYPE><TARGET>db</TARGET><TABLE>T</TABLE><FIELD>F</FIELD><PKVALUES>1;2</PKVALUES>",
       "db.T.F.1;2"},
      {"Include", "<TYPE>INCLUDE</TYPE><TARGET>a</TARGET>", ""},
      {"LowerCaseTypeIsUnknown", "<TYPE>ini</TYPE><TARGET>a</TARGET>", ""},
      {"NoType", "<TARGET>a</TARGET>", ""},
  };
  for (const TCase& C : Cases) {
    auto Parsed = ParseXml(std::string("<LOCATION>") + C.Location + "</LOCATION>");
    EXPECT_EQ(WideToUtf8(UpgradeContextPath(*Parsed->Root())), C.Path) << C.Name;
  }
  // Types are compared with regard to case, so lower-case "ini" is reported as unknown although
  // INI has a recipe.
  EXPECT_NE(Log().find("Unknown location ini"), std::string::npos);
}

// Case is ignored but the whole name must match: "tvkdialogmodule" is found, while one extra
// letter in "TVkDialogModules" is enough to miss.
TEST(OldDictionaryComponents, NamesMatchWithoutRegardToCase) {
  EXPECT_TRUE(IsOldDictionaryComponent("TVkBinaryDictionary"));
  EXPECT_TRUE(IsOldDictionaryComponent("tvkdialogmodule"));
  EXPECT_FALSE(IsOldDictionaryComponent("TVkDialogModules"));
  EXPECT_FALSE(IsOldDictionaryComponent("TButton"));
}

}  // namespace
}  // namespace ql::testdoc
