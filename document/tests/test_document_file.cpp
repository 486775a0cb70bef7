#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>

#include "core/file_utils.h"
#include "core/text_file.h"
#include "core/xml_byte_writer.h"
#include "core/xml_file.h"
#include "core/tests/test_file_bytes.h"
#include "core/tests/test_file_size_limit.h"
#include "document/class_aliases.h"
#include "document/document_strings.h"
#include "document/undo.h"
#include "test_document_classes.h"

using namespace ql;
using namespace ql::testdoc;
namespace fs = std::filesystem;

namespace {

std::string Printable(const WideString& Text) {
  std::string S = WideToUtf8(Text);
  std::string Out;
  for (char C : S) {
    if (C == '\r') Out += "\\r";
    else if (C == '\n') Out += "\\n";
    else Out += C;
  }
  return Out;
}

// The rows as the converter reads them: every target, every language selected in turn, child
// nodes before the node's own rows, string rows only, contexts without the target's name.
std::vector<std::string> WalkAsConverter(TDocument& Document) {
  std::vector<std::string> Lines;
  for (int T = 0; T < Document.GetNodeCount(); ++T) {
    TTarget* Target = Document.GetTarget(T);
    const WideString Prefix = Target->GetName() + u".";
    for (int L = 0; L < Document.GetLanguageCount(); ++L) {
      Document.SelectLanguage(L);
      const std::string Code = Document.GetLanguageCode();
      std::function<void(TNode&)> Visit = [&](TNode& Node) {
        for (int I = 0; I < Node.GetNodeCount(); ++I) Visit(*Node.GetNode(I));
        for (int I = 0; I < Node.GetRowCount(); ++I) {
          TRow* Row = Node.GetRow(I);
          if (!Row->IsStringRow()) continue;
          WideString Context = Row->GetContextPath();
          EXPECT_EQ(Context.rfind(Prefix, 0), 0u) << Printable(Context);
          Context.erase(0, Prefix.size());
          const TTranslation* Translation = Row->GetCurrentTranslation();
          const TField* Value = Translation ? Translation->GetValue() : nullptr;
          Lines.push_back(Target->GetKindName() + "|" + Code + "|" + Printable(Context) + "|" +
                          Printable(Row->GetNative()->GetText()) + "|" +
                          (Value && !Value->IsNull() ? Printable(Value->GetText()) : std::string("<null>")) + "|" +
                          std::to_string(Translation ? Translation->GetStatus() : -1) + "|" +
                          Printable(WideString(Translation ? Translation->GetComment() : WideStringView())) + "|" +
                          std::to_string(Row->GetMaxChars()) + "|" + (Row->GetEnabled() ? "on" : "off") + "|" +
                          std::to_string(Row->GetStatus()));
        }
      };
      Visit(*Target);
    }
  }
  return Lines;
}

bool Contains(const std::vector<std::string>& Lines, const std::string& Line) {
  return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

class ProjectFiles : public DocumentTest {
 protected:
  // Rows of one text target, "a.txt" in a project of one language ("de"), saved as Name in the
  // test's folder and loaded, with what the load tells in Mine.
  auto LoadRows(const char* Name, const std::string& Rows, TTask& Mine) {
    const fs::path File = Folder / Name;
    WriteBytes(File, "<document><lang id=\"de\"/><target class=\"TTestFileTarget\" filename=\"a.txt\">" + Rows +
                         "</target></document>");
    Mine.Verbose = false;
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(File.string(), TLoadLog(&Mine));
    return Document;
  }
};

}  // namespace

TEST_F(ProjectFiles, BasicProjectLoadsWalksAndSavesBack) {
  const AnsiString FileName = CopyProject("basic.qpr");
  const std::string Original = ReadBytes(FileName);
  auto Document = Load(FileName);

  // Targets: the one without class is skipped; the others are held sorted by name.
  ASSERT_EQ(Document->GetNodeCount(), 2);
  EXPECT_EQ(Document->GetTarget(0)->GetNameField(), u"app.txt");
  EXPECT_EQ(Document->GetTarget(1)->GetNameField(), u"bin\\tool.exe");
  EXPECT_EQ(Document->GetVersion(), "6.2.21");
  EXPECT_FALSE(Document->GetModified());
  EXPECT_EQ(Document->GetState(), dsIdle);

  // Languages: the first one is selected silently.
  ASSERT_EQ(Document->GetLanguageCount(), 3);
  EXPECT_EQ(Document->GetLanguage(1)->GetId(), "fr_FR");
  EXPECT_TRUE(Document->GetLanguage(2)->GetPseudo());
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), 0);
  EXPECT_EQ(Document->GetLanguageCode(), "de");
  EXPECT_EQ(Document->GetUndoStack().GetCount(), 0);

  EXPECT_EQ(Document->GetSummary().Author, "Ann Writer");
  EXPECT_EQ(Document->SymbolChars, u"\u00a9\u00ae\u2122");
  EXPECT_EQ(Document->GetExcludedContexts(),
            (std::vector<WideString>{u"app.txt.Build", u"app.txt.Strings.Dialog.Version"}));
  EXPECT_EQ(Document->GetExcludedNatives().GetCount(), 2);
  TExcludedValidationList& Excluded = *Document->GetExcludedValidations();
  ASSERT_EQ(Excluded.GetCount(), 2);
  EXPECT_EQ(Excluded.GetItem(0)->ValidationClass, &TTestMissingValidation::StaticClass());
  EXPECT_EQ(Excluded.GetItem(1)->ValidationClass, nullptr);

  const TValidator& Validator = *Document->GetValidator();
  EXPECT_TRUE(Validator.Generate);
  EXPECT_FALSE(Validator.ViewReport);
  EXPECT_EQ(Validator.Format, vrfDetailed);
  EXPECT_EQ(Validator.FileName, (Folder / "reports" / "check.xml").string());
  EXPECT_TRUE(Validator.FindType(&TTestMissingValidation::StaticClass())->Enabled);
  EXPECT_FALSE(Validator.FindType(&TTestTabValidation::StaticClass())->Enabled);
  EXPECT_EQ(Document->GetExchangeFiles(),
            (std::vector<WideString>{Utf8ToWide((Folder / "exchange" / "de.qpr").string()),
                                     Utf8ToWide((Folder.parent_path() / "shared" / "fr.qpr").string())}));

  auto* App = dynamic_cast<TTestFileTarget*>(Document->GetTarget(0));
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(App->FileName, (Folder / "app.txt").string());
  EXPECT_EQ(App->GetCommentTags(), u"qlz;note");
  EXPECT_EQ(App->GetLanguageEncoding("ja"), "utf-8");
  auto* Tool = dynamic_cast<TTestBinaryTarget*>(Document->GetTarget(1));
  ASSERT_NE(Tool, nullptr);
  EXPECT_EQ(Tool->FileName, (Folder / "bin" / "tool.exe").string());
  EXPECT_TRUE(Tool->GetOutputItems() == (TOutputItems{oiResourceFile, oiMultilingualFile}));
  EXPECT_EQ(Tool->GetLocalizedFile().Coding, lfcIso);
  EXPECT_EQ(Tool->GetLocalizedFile().OutputDir, (Folder / "bin" / "out").string());

  TNode* Menu = App->FindNode(u"Menu", nullptr, false);
  ASSERT_NE(Menu, nullptr);
  EXPECT_TRUE(Menu->GetStates().Contains(nsExport) && Menu->GetStates().Contains(nsValidate));
  ASSERT_NE(Menu->FindLink(u"Mirror", nullptr), nullptr);
  EXPECT_TRUE(Menu->FindLink(u"Mirror", nullptr)->IsShared());
  EXPECT_EQ(Menu->FindLink(u"Mirror", nullptr)->GetRow(), Menu->FindLink(u"Source", nullptr)->GetRow());
  TNode* Dialog = App->FindNode(u"Dialog", nullptr, true);
  ASSERT_NE(Dialog, nullptr);
  EXPECT_EQ(Dialog->GetPriority(), tpHigh);
  EXPECT_EQ(Dialog->GetDefaultMaxChars(), 80);

  const std::vector<std::string> Walk = WalkAsConverter(*Document);
  for (const std::string& Line : {
           std::string("Test text file|de|Menu.Source|&File|&Datei|5||0|on|2"),
           std::string("Test text file|fr_FR|Strings.Dialog.Cancel|Cancel|<null>|0||0|on|2"),
           std::string("Test text file|de|Strings.Dialog.Greeting|Hello\\r\\nworld|Hallo\\r\\nWelt|0||0|on|3"),
           std::string("Test text file|ja|Title|Example & Co.|\u4f8b|1|check length|40|on|2"),
           std::string("Test text file|de|Empty|Nothing yet|<null>|0||0|on|0"),
           std::string("Test binary|de|About|About|Info|5||0|on|2"),
       })
    EXPECT_TRUE(Contains(Walk, Line)) << Line;
  // Children before rows: the menu, then the folder's dialog, then the target's own rows.
  ASSERT_GE(Walk.size(), 7u);
  EXPECT_EQ(Walk[0].substr(0, 30), "Test text file|de|Menu.Source|");
  EXPECT_EQ(Walk[4].substr(0, 24), "Test text file|de|Title|");
  EXPECT_EQ(Walk.size(), 3u * (1 + 3 + 2) + 3u * 1) << "each row once per language, the shared row once";

  // Saving: a complete new file replaces the old one, which survives as the backup.
  Document->SaveToFile(FileName);
  EXPECT_FALSE(Document->GetModified());
  EXPECT_EQ(ReadBytes(Folder / "basic.~qpr"), Original);
  const std::string First = ReadBytes(FileName);
  for (const char* Expected : {"date=\"20240506070809\"", "version=\"6.2.21\"", "filename=\"bin\\tool.exe\"",
                               "<item>..\\shared\\fr.qpr</item>", "TNoLongerKnownValidation", "symbolchars=\""})
    EXPECT_NE(First.find(Expected), std::string::npos) << Expected;
  for (const char* Absent : {"excludechars=", "name=\"Mirror\"", "Ignored", "APP.TXT"})
    EXPECT_EQ(First.find(Absent), std::string::npos) << Absent;

  // The saved file loads into the same rows (a node's rows now in the order of their names, as
  // the file lists them), and saving it again gives the same bytes.
  auto Reloaded = Load(FileName);
  std::vector<std::string> Sorted = Walk, ReloadedWalk = WalkAsConverter(*Reloaded);
  std::sort(Sorted.begin(), Sorted.end());
  std::sort(ReloadedWalk.begin(), ReloadedWalk.end());
  EXPECT_EQ(ReloadedWalk, Sorted);
  Reloaded->SaveToFile(FileName);
  EXPECT_EQ(ReadBytes(FileName), First);
  EXPECT_EQ(WalkAsConverter(*Load(FileName)), WalkAsConverter(*Reloaded));
}

TEST_F(ProjectFiles, GroupsFilesAndDataTargetsRoundTrip) {
  const AnsiString FileName = CopyProject("groups.qpr");
  auto Document = Load(FileName);
  ASSERT_EQ(Document->GetNodeCount(), 4);
  std::vector<WideString> Names;
  for (int I = 0; I < Document->GetNodeCount(); ++I) Names.push_back(Document->GetTarget(I)->GetNameField());
  EXPECT_EQ(Names, (std::vector<WideString>{u"main.proj", u"settings.ini", u"src\\*.src", u"suite\\suite.sln"}));

  auto* Group = dynamic_cast<TTestGroupTarget*>(Document->GetTarget(3));
  ASSERT_NE(Group, nullptr);
  ASSERT_EQ(Group->GetFolderCount(), 2);
  TProjectFolder* App = Group->FindFolder((Folder / "suite" / "app" / "APP.proj").string());
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(App->GetLocalizedFile().Kind, lfkBundle);
  EXPECT_EQ(App->GetLocalizedFile().LocaleSeparator, "-");
  EXPECT_EQ(App->GetLocalizedFile().OutputDir, "") << "an element without \"outputdir\" names files in place";
  EXPECT_EQ(Group->GetFolder(1)->GetLocalizedFile().OutputDir, (Folder / "suite" / "out").string());

  auto* Project = dynamic_cast<TTestProjectTarget*>(Document->GetTarget(0));
  ASSERT_NE(Project, nullptr);
  EXPECT_EQ(Project->InitializationFunction, u"K\u00e4ynnist\u00e4_\u521d\u671f\u5316");
  EXPECT_EQ(Project->GetFilesLabel(), u"&Project files:");
  auto* Files = dynamic_cast<TTestFilesTarget*>(Document->GetTarget(2));
  ASSERT_NE(Files, nullptr);
  EXPECT_TRUE(Files->Subdirs);
  EXPECT_EQ(Files->GetCommentTags(), u"todo");
  EXPECT_EQ(Files->GetExcludeTags(), u"skip;noqlz");
  EXPECT_EQ(Files->ExcludeFiles, std::vector<AnsiString>{"*\\generated\\*"});
  auto* Data = dynamic_cast<TTestDataNode*>(Document->GetTarget(1)->GetNode(0));
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Data->FileName, "C:\\Data\\general.ini") << "kept as stored";
  EXPECT_EQ(Data->FindStringLink(u"Caption")->GetNative(), u"Settings");

  // Selecting the Serbian Latin language finds no related one; its culture id keeps the script.
  Document->SelectLanguage(1);
  EXPECT_EQ(Document->GetLanguageCode(), "sr_SP.lat");

  const std::vector<std::string> Walk = WalkAsConverter(*Document);
  EXPECT_TRUE(Contains(Walk, "Test ini file|sr_SP.lat|General.Caption|Settings|Podešavanja|5||0|on|2"));
  EXPECT_TRUE(Contains(Walk, "Test solution|fi|App\\app.proj.Caption|Suite|Sarja|5||0|on|2"));

  Document->SaveToFile(FileName);
  const std::string First = ReadBytes(FileName);
  for (const char* Expected : {"filename=\"App\\app.proj\"", "outputdir=\"..\\out\"", "subdirs=\"1\"",
                               "commenttags=\"todo\"", "<file>*\\generated\\*</file>", "filename=\"C:\\Data\\general.ini\""})
    EXPECT_NE(First.find(Expected), std::string::npos) << Expected;
  EXPECT_EQ(First.find("includetags"), std::string::npos) << "the older name is read, never written";
  auto Reloaded = Load(FileName);
  EXPECT_EQ(WalkAsConverter(*Reloaded), Walk);
  Reloaded->SaveToFile(FileName);
  EXPECT_EQ(ReadBytes(FileName), First);
}

TEST_F(ProjectFiles, FailuresGiveTheSystemsMessages) {
  struct Row {
    const char* Case;
    const char* Content;  // nullptr: no file at all
    const char* Expected;  // "" for the bare "not valid" message; "+" for it followed by "\r"
    bool CutShort = false;  // nothing of the file may be kept
  } Rows[] = {
      // The root element found follows the message.
      {"OtherRoot", "<?xml version=\"1.0\"?>\n<project><target/></project>\n", "+"},
      {"Truncated", "<?xml version=\"1.0\"?>\n<document>\n  <lang id=\"de\"/>\n  <target class=\"TTestFile", "+", true},
      {"NotXmlAtAll", "just text", "+"},
      {"BadDeclaration", "<?xml version=\"1.1\"?>\n<document/>", "+"},
      {"CutAfterAnInnerEndTag", "<document>\n  <lang id=\"de\"></lang>\n", "+", true},
      {"CutAfterACompleteTarget",
       "<document><lang id=\"de\"/><target class=\"TTestFileTarget\" filename=\"a.txt\"><row name=\"x\">"
       "<native>a</native><lang id=\"de\">b</lang></row></target></docu",
       "+", true},
      {"DuplicateLanguage", "<document><lang id=\"de\"/><lang id=\"de\"/></document>", "+"},
      {"DuplicateTargetName",
       "<document><target class=\"TTestFileTarget\" filename=\"a.txt\"/><target class=\"TTestFileTarget\" "
       "filename=\"A.TXT\"/></document>",
       "+"},
      {"RegisteredClassOfAnotherKind", "<document><target class=\"TTestNode\" name=\"x\"/></document>", "+"},
      {"MissingFile", nullptr, "+"},
  };
  for (const Row& R : Rows) {
    const fs::path File = Folder / (std::string(R.Case) + ".qpr");
    if (R.Content) WriteBytes(File, R.Content);
    auto Document = QlCreate<TDocument>();
    const WideString NotValid = Utf8ToWide(File.string()) + u" is not a valid Quillory project file or it is corrupted!";
    try {
      Document->LoadFromFile(File.string());
      ADD_FAILURE() << R.Case << " loaded";
    } catch (const EClassNotFound& E) {
      ADD_FAILURE() << R.Case << ": " << E.what();
    } catch (const Exception& E) {
      if (std::string(R.Expected) == "+") {
        EXPECT_EQ(E.Message().rfind(NotValid + u"\r", 0), 0u) << R.Case << ": " << E.what();
        EXPECT_GT(E.Message().size(), NotValid.size() + 1) << R.Case << ": the reason follows";
      } else {
        EXPECT_EQ(E.Message(), NotValid) << R.Case;
      }
    }
    EXPECT_EQ(Document->GetState(), dsIdle) << R.Case;
    EXPECT_FALSE(Task->Running()) << R.Case;
    if (R.CutShort) {
      EXPECT_EQ(Document->GetNodeCount(), 0) << R.Case << ": nothing of a broken file is kept";
      EXPECT_EQ(Document->GetLanguageCount(), 0) << R.Case;
    }
  }
}

// Targets are read as a node's nodes are: a failing one is named, and none stays half-read.
TEST_F(ProjectFiles, BadTargetElementsRaiseAndLeaveNoHalfTarget) {
  struct Row {
    const char* Case;
    const char* Targets;
    const char16_t* Message;
    int Left;  // targets the document keeps
  };
  const Row Rows[] = {
      {"registered class that is no target", "<target class=\"TTestNode\" name=\"x\"/>",
       u"Target \"x\" could not be read: Invalid class typecast", 0},
      {"no name and no default name", "<target class=\"TTestFileTarget\"/>",
       u"Target \"\" could not be read: TTestFileTarget.Name must be given in ReadXml-procedure", 0},
      {"same name twice",
       "<target class=\"TTestFileTarget\" name=\"a.txt\"/><target class=\"TTestFileTarget\" name=\"A.TXT\"/>",
       u"Target \"A.TXT\" could not be read: Node \"All.A.TXT\" allready exists: it is a second target named \"A.TXT\"", 1},
  };
  for (const Row& R : Rows) {
    auto Document = QlCreate<TDocument>();
    auto Xml = LoadXmlText(std::string("<document><lang id=\"de\"/>") + R.Targets + "</document>");
    try {
      Document->ReadFromTag(*Xml->Root());
      ADD_FAILURE() << R.Case << " read";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), R.Message) << R.Case;
    }
    EXPECT_EQ(Document->GetNodeCount(), R.Left) << R.Case;
  }
}

// Files edited by hand: what loads keeps its lists in order, saves, and saves again the same.
TEST_F(ProjectFiles, HandEditedNamesAndIdsSaveAsTheyLoad) {
  struct Row {
    const char* Case;
    const char* Content;
    std::vector<WideString> Targets;    // after loading, in list order
    std::vector<AnsiString> Languages;  // after loading
    const char* SaveAs;                 // relative to the test's folder
    std::vector<const char*> Saved;     // in the saved file
  } Rows[] = {
      {"BlankLanguageIdIsSkipped",
       "<document><lang id=\" \"/><lang id=\"de\"/><target class=\"TTestFileTarget\" filename=\"a.txt\">"
       "<row name=\"r\"><native>n</native><lang id=\"de\">d</lang></row></target></document>",
       {u"a.txt"},
       {"de"},
       "blank.qpr",
       {"<lang id=\"de\"/>"}},
      {"StorageTargetsAreNamedAfterTheirFiles",
       "<document><target class=\"TTestFileTarget\" filename=\"m.txt\"/>"
       "<target class=\"TTestFileTarget\" name=\"a\" filename=\"z.txt\"/>"
       "<target class=\"TTestFileTarget\" name=\".\\b.txt\" filename=\".\\b.txt\"/></document>",
       {u"b.txt", u"m.txt", u"z.txt"},
       {},
       "named.qpr",
       {" name=\"b.txt\"", " name=\"m.txt\"", " name=\"z.txt\""}},
      {"EveryTargetIsRenamedWhenSavedElsewhere",
       "<document><target class=\"TTestFileTarget\" filename=\"a\\x.txt\"/>"
       "<target class=\"TTestFileTarget\" filename=\"b.txt\"/></document>",
       {u"a\\x.txt", u"b.txt"},
       {},
       "a/moved.qpr",
       {" name=\"..\\b.txt\" class=\"TTestFileTarget\" filename=\"..\\b.txt\"",
        " name=\"x.txt\" class=\"TTestFileTarget\" filename=\"x.txt\""}},
      // Rows written after the child nodes, where a saved file never has them.
      {"RowsAfterChildNodesAreKept",
       "<document><lang id=\"de\"/><target class=\"TTestFileTarget\" filename=\"a.txt\">"
       "<node class=\"TTestNode\" name=\"n\"><node class=\"TTestNode\" name=\"m\"/>"
       "<row name=\"late\"><native>x</native><lang id=\"de\">y</lang></row></node>"
       "<row name=\"last\"><native>z</native></row></target></document>",
       {u"a.txt"},
       {"de"},
       "late.qpr",
       {"<row name=\"late\"", "<row name=\"last\"", ">y</lang>"}},
      // The targets share what their rows found of the languages: one listed after a target
      // still takes the translations of the targets that follow it.
      {"LanguageListedBetweenTargetsTakesTheLaterRows",
       "<document><lang id=\"de\"/><target class=\"TTestFileTarget\" filename=\"a.txt\">"
       "<row name=\"r\"><native>n</native><lang id=\"de\">ad</lang><lang id=\"fr\">af</lang></row></target>"
       "<lang id=\"fr\"/><target class=\"TTestFileTarget\" filename=\"b.txt\">"
       "<row name=\"r\"><native>n</native><lang id=\"fr\">bf</lang><lang id=\"de\">bd</lang></row></target>"
       "</document>",
       {u"a.txt", u"b.txt"},
       {"de", "fr"},
       "between.qpr",
       {">ad</lang>", ">bf</lang>", ">bd</lang>"}},
  };
  for (const Row& R : Rows) {
    const fs::path File = Folder / (std::string(R.Case) + ".qpr");
    WriteBytes(File, R.Content);
    auto Document = Load(File.string());
    std::vector<WideString> Targets;
    for (int I = 0; I < Document->GetNodeCount(); ++I) {
      TTarget* Target = Document->GetTarget(I);
      Targets.push_back(Target->GetNameField());
      EXPECT_EQ(Document->FindNode(Target->GetNameField(), nullptr, false), Target) << R.Case;
    }
    EXPECT_EQ(Targets, R.Targets) << R.Case;
    std::vector<AnsiString> Languages;
    for (int I = 0; I < Document->GetLanguageCount(); ++I) Languages.push_back(Document->GetLanguage(I)->GetId());
    EXPECT_EQ(Languages, R.Languages) << R.Case;

    const fs::path Saved = Folder / R.SaveAs;
    fs::create_directories(Saved.parent_path());
    Document->SaveToFile(Saved.string());
    const std::string First = ReadBytes(Saved);
    for (const char* Expected : R.Saved) EXPECT_NE(First.find(Expected), std::string::npos) << R.Case << ": " << Expected;
    Load(Saved.string())->SaveToFile(Saved.string());
    EXPECT_EQ(ReadBytes(Saved), First) << R.Case;
  }
}

TEST_F(ProjectFiles, UnknownClassesAndOlderProjectsReachTheCaller) {
  const fs::path Unknown = Folder / "unknown.qpr";
  WriteBytes(Unknown, "<document><target class=\"TNoSuchTarget\" name=\"x\"/></document>");
  auto Document = QlCreate<TDocument>();
  EXPECT_THROW(Document->LoadFromFile(Unknown.string()), EClassNotFound);
  Document.reset();  // the caller frees the document

  // Targets of a class after one another, then one of a class that names none: it is told of by
  // its own name and class, not taken for the class before it.
  WriteBytes(Unknown,
             "<document><target class=\"TTestFileTarget\" name=\"a.txt\" filename=\"a.txt\"/>"
             "<target class=\"TTestFileTarget\" name=\"b.txt\" filename=\"b.txt\"/>"
             "<target class=\"TNoSuchTarget\" name=\"c.txt\" filename=\"c.txt\"/></document>");
  auto Mixed = QlCreate<TDocument>();
  try {
    Mixed->LoadFromFile(Unknown.string());
    ADD_FAILURE() << "an unknown class is refused";
  } catch (const EClassNotFound& E) {
    const std::string Message = WideToUtf8(E.Message());
    EXPECT_NE(Message.find("c.txt"), std::string::npos) << Message;
    EXPECT_NE(Message.find("TNoSuchTarget"), std::string::npos) << Message;
  }
  Mixed.reset();

  // An older project is upgraded: one without its parts names nothing to upgrade, and the
  // refusal reaches the caller as the other refusals of an upgrade do.
  const fs::path Old = Folder / "old.qpr";
  WriteBytes(Old, "<PROJECT><VERSION>4</VERSION><TARGETS/></PROJECT>");
  auto OldDocument = QlCreate<TDocument>();
  EXPECT_THROW(OldDocument->LoadFromFile(Old.string()), EUnsupportedProject);
  EXPECT_EQ(OldDocument->GetNodeCount(), 0);
}

TEST_F(ProjectFiles, EmptyDocumentLoadsWithoutLanguage) {
  const fs::path File = Folder / "empty.qpr";
  WriteBytes(File, "<?xml version=\"1.0\"?>\n<document/>\n");
  auto Document = Load(File.string());
  EXPECT_EQ(Document->GetNodeCount(), 0);
  EXPECT_EQ(Document->GetCurrentLanguage(), nullptr);
  EXPECT_EQ(Document->GetLanguageCode(), "");
  EXPECT_EQ(Document->GetDesktop()->FileName, (Folder / "empty.qds").string());
}

TEST_F(ProjectFiles, ReadOnlyProjectsAreNotWritten) {
  const AnsiString FileName = CopyProject("basic.qpr");
  ::chmod(FileName.c_str(), 0444);
  auto Document = Load(FileName);
  EXPECT_TRUE(Document->GetReadOnly());
  const std::string Before = ReadBytes(FileName);
  Document->MarkModified();
  EXPECT_NO_THROW(Document->SaveToFile(FileName));
  EXPECT_EQ(ReadBytes(FileName), Before);
  EXPECT_FALSE(fs::exists(Folder / "basic.~qpr"));
  ::chmod(FileName.c_str(), 0644);
}

TEST_F(ProjectFiles, FailedAndCancelledSavesKeepTheOldFile) {
  const AnsiString FileName = CopyProject("basic.qpr");
  const std::string Before = ReadBytes(FileName);
  auto Document = Load(FileName);
  const auto CountFiles = [&] { return std::distance(fs::directory_iterator(Folder), fs::directory_iterator()); };
  const auto FilesBefore = CountFiles();

  struct Row {
    const char* Case;
    std::function<void()> Failure;
    bool Raises;
  } Rows[] = {
      {"ErrorWhileWriting", [] { throw Exception(u"disk full"); }, true},
      {"CancelWhileWriting", [] { throw ECancelException(); }, false},
  };
  for (const Row& R : Rows) {
    Document->MarkModified();
    TTestFileTarget::OnWrite = R.Failure;
    if (R.Raises)
      EXPECT_THROW(Document->SaveToFile(FileName), Exception) << R.Case;
    else
      EXPECT_NO_THROW(Document->SaveToFile(FileName)) << R.Case;
    TTestFileTarget::OnWrite = nullptr;
    EXPECT_EQ(ReadBytes(FileName), Before) << R.Case;
    EXPECT_TRUE(Document->GetModified()) << R.Case << ": nothing was saved";
    EXPECT_EQ(Document->GetState(), dsIdle) << R.Case;
    EXPECT_EQ(CountFiles(), FilesBefore) << R.Case << ": no temporary file is left behind";
  }
  Document->SaveToFile(FileName);
  EXPECT_FALSE(Document->GetModified());
}

// With "usebackup" on (the default), the old project goes to "basic.~qpr" before the new one
// replaces it. A backup the disk refuses stops the save with the file and the system's reason:
// the project stays as it was, modified in memory, and no file is left behind.
TEST_F(ProjectFiles, RefusedBackupStopsTheSave) {
  const AnsiString FileName = CopyProject("basic.qpr");
  {
    // The old file is larger than the disk will take; the new text is not.
    std::ofstream Out(FileName, std::ios::app | std::ios::binary);
    Out << "<!--" << std::string(100000, '-') << "-->\n";
  }
  // A second name of the file (which could still write it in place) makes its backup a copy.
  fs::create_hard_link(FileName, Folder / "basic.other");
  const std::string Before = ReadBytes(FileName);
  auto Document = Load(FileName);
  Document->MarkModified();
  WideString Message;
  try {
    qltest::TFileSizeLimit Limit(65536);
    Document->SaveToFile(FileName);
  } catch (const Exception& E) {
    Message = E.Message();
  }
  const fs::path Backup = Folder / "basic.~qpr";
  EXPECT_EQ(Message, u"Could not make the backup copy \"" + Utf8ToWide(Backup.string()) + u"\" of \"" +
                         Utf8ToWide(FileName) + u"\" (" + Utf8ToWide(SystemErrorText(EFBIG)) +
                         u"); the file was not saved and is as it was");
  EXPECT_EQ(ReadBytes(FileName), Before);
  EXPECT_FALSE(fs::exists(Backup));
  EXPECT_TRUE(Document->GetModified());
  for (const auto& Entry : fs::directory_iterator(Folder)) EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
  // With room on the disk the same save goes through and keeps the old file as the backup.
  Document->SaveToFile(FileName);
  EXPECT_EQ(ReadBytes(Backup), Before);
  EXPECT_FALSE(Document->GetModified());
}

// A link planted at the backup's name never carries the save out of the project's folder: the
// backup replaces the link (to a file, to a folder, to nothing), the project is saved, and every
// file outside is as it was, byte for byte.
TEST_F(ProjectFiles, ALinkAtTheBackupsNameIsReplacedNotWrittenThrough) {
  const fs::path Outside = Folder / "outside";
  fs::create_directories(Outside / "folder");
  WriteBytes(Outside / "victim.txt", "precious");
  WriteBytes(Outside / "folder" / "inner.txt", "inner");
  const auto FilesOutside = [&] { return testfiles::FilesBelow(Outside); };
  const auto Before = FilesOutside();
  const struct {
    const char* Name;
    fs::path Leads;
  } Cases[] = {{"to_a_file", Outside / "victim.txt"},
               {"to_a_folder", Outside / "folder"},
               {"to_nothing", Outside / "none.qpr"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Project = Folder / C.Name;
    fs::create_directories(Project);
    const fs::path FileName = Project / "basic.qpr", Backup = Project / "basic.~qpr";
    fs::copy_file(ProjectData("basic.qpr"), FileName);
    fs::create_symlink(C.Leads, Backup);
    const std::string Old = ReadBytes(FileName);
    auto Document = Load(FileName.string());
    Document->MarkModified();
    Document->SaveToFile(FileName.string());
    EXPECT_FALSE(Document->GetModified());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Backup)));
    EXPECT_EQ(ReadBytes(Backup), Old);
    EXPECT_NE(ReadBytes(FileName).find("version=\"6.2.21\""), std::string::npos);
    EXPECT_EQ(FilesOutside(), Before);
    for (const auto& Entry : fs::directory_iterator(Project)) EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
  }
}

// A save killed half-way (kill -9) leaves its temporary file beside the project, named after the
// project and the process; the project is as it was, and the next save of it removes the file.
TEST_F(ProjectFiles, SaveKilledHalfWayLeavesAFileTheNextSaveRemoves) {
  const AnsiString FileName = CopyProject("basic.qpr");
  auto Document = Load(FileName);
  // Written before the targets, enough that part of the text is on the disk when a target waits.
  for (int I = 0; I < 20000; ++I) Document->AddExcludedContext(u"Form" + Utf8ToWide(std::to_string(I)) + u".Caption.Text");
  const std::string Before = ReadBytes(FileName);
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    ::close(Pipe[0]);
    TTestFileTarget::OnWrite = [&] {
      const char Ready = 1;
      (void)!::write(Pipe[1], &Ready, 1);
      for (;;) ::pause();
    };
    try {
      Document->SaveToFile(FileName);
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(Pipe[1]);
  char Ready = 0;
  const bool HalfWay = ::read(Pipe[0], &Ready, 1) == 1;
  ::close(Pipe[0]);
  const fs::path Left = Folder / (".basic.qpr." + std::to_string(Child) + ".tmp");
  const bool LeftWritten = fs::exists(Left) && fs::file_size(Left) > 0;
  ::kill(Child, SIGKILL);
  ::waitpid(Child, nullptr, 0);
  ASSERT_TRUE(HalfWay);
  EXPECT_TRUE(LeftWritten) << Left;
  EXPECT_TRUE(fs::exists(Left)) << "nothing runs to remove it after kill -9";
  EXPECT_EQ(ReadBytes(FileName), Before);

  Document->SaveToFile(FileName);
  EXPECT_FALSE(fs::exists(Left));
  for (const auto& Entry : fs::directory_iterator(Folder)) EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
  auto Reloaded = Load(FileName);
  EXPECT_EQ(Reloaded->GetNodeCount(), Document->GetNodeCount());
}

// Escape while a project loads, confirmed: the load says it was cancelled, not that the file is
// damaged, and keeps nothing of the file.
// The reader takes an element holding one plain text in one step while the load reports by
// percent; rows of every shape must load into the same document (saved to the same bytes,
// walked alike) or fail with the same message as with the steps one by one.
TEST_F(ProjectFiles, RowsOfEveryShapeLoadAlikeWithAndWithoutTheLeafTextStep) {
  const std::string Head =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document version=\"6.2.21\">\n  <lang id=\"de\"/>\n"
      "  <lang id=\"fr_FR\"/>\n  <target name=\"a.txt\" class=\"TTestFileTarget\" filename=\"a.txt\">\n"
      "    <node name=\"N\" class=\"TTestNode\">\n";
  const std::string Tail = "    </node>\n  </target>\n</document>\n";
  const std::string Shapes =
      "<row name=\"All\" comment=\"c\" chars=\"20\" pixels=\"3\" messagestring=\"1\" enabled=\"0\" hidden=\"1\" status=\"2\">\n"
      "  <native>Text</native>\n  <old>Old</old>\n"
      "  <lang id=\"de\" status=\"3\" comment=\"x\" percent=\"50\">\xC3\x9C" "bersetzung</lang>\n"
      "  <lang id=\"fr_FR\" test=\"1\"/>\n</row>\n"
      "<row name=\"OnlyNative\">native text</row>\n"
      "<row name=\"Refs\"><native>a &amp; b &lt;&#65;&#x42;</native><lang id=\"de\">&quot;q&quot;</lang></row>\n"
      "<row name = 'Spaced' ><native >n</native ><lang id = \"de\"  status='1' >t</lang\n></row >\n"
      "<row name=\"Quotes\"><native>it's \"q\" a > b</native><lang id='de'>x</lang></row>\n"
      "<row name=\"Markup\"><native>a<!-- c --></native><lang id=\"de\"><![CDATA[<c>]]></lang>"
      "<lang id=\"fr_FR\">p<?pi x?></lang><!-- c --></row>\n"
      "<row name=\"Unknown\"><native>n</native><extra>e</extra><lang id=\"de\">x<b>y</b></lang></row>\n"
      "<row name=\"Empty\"><native></native><lang id=\"de\"></lang><lang id=\"fr_FR\" comment=\"c\"></lang></row>\n"
      "<row name=\"Hidden\"><native>n</native><lang id=\"de\" hidden=\"1\"></lang><lang>no id</lang>"
      "<lang id=\"xx\">unknown</lang></row>\n"
      "<row name=\"NoNative\"><lang id=\"de\">only</lang></row>\n"
      "<row name=\"Spaces\"><native> lead</native><lang id=\"de\">trail </lang><lang id=\"fr_FR\">a\tb</lang></row>\n"
      "<row name=\"Lines\"><native>a#Nb</native><lang id=\"de\">c\nd</lang><lang id=\"fr_FR\">e\r\nf</lang></row>\n"
      "<row name=\"Numbers\" chars=\"abc\" status=\"9\" messagestring=\"x\"><native>n</native>"
      "<lang id=\"de\" percent=\"-4\" status=\"tsReady\">t</lang></row>\n"
      "<row name=\"Typed\" class=\"TIntegerLink\"><native>12</native><lang id=\"de\">13</lang></row>\n"
      "<row name=\"Excluded\" excluded=\"1\"><native>x</native></row>\n"
      "<row name=\"Old\"><native>new</native><old>previous</old><lang id=\"de\" comment=\"c\">x</lang></row>\n"
      "<row name=\"OnlyNative\"><native>again</native><lang id=\"de\">wieder</lang></row>\n"
      "<field name=\"Own\">own value</field>\n";
  std::string Many;  // over more than one decoding block, each row of a size of its own
  for (int I = 0; Many.size() < (80u << 10); ++I)
    Many += "<row name=\"R" + std::to_string(I) + "\" chars=\"" + std::to_string(I % 50) + "\">\n  <native>N" +
            std::string(I % 11, 'n') + " &amp; more</native>\n  <lang id=\"de\" status=\"3\">D" + std::to_string(I) +
            "</lang>\n  <lang id=\"fr_FR\" comment=\"c\">F</lang>\n</row>\n";
  const struct {
    const char* Case;
    std::string Content;
    const char* Shows;  // in what the load gives
  } Files[] = {
      {"Shapes", Head + Shapes + Tail, "N.Refs|a & b <AB|\"q\""},
      {"Many", Head + Many + Shapes + Tail, "N.R99|N"},
      {"BadReference", Head + "<row name=\"a\"><native>n</native><lang id=\"de\">&#xQ;</lang></row>" + Tail,
       "XML error in line"},
      {"CutInRow", Head + "<row name=\"a\"><native>n</native><lang id=\"de\">t</la", "ends before"},
      // Faults a lenient reading would read past, losing what follows them.
      {"LtInValue", Head + "<row name=\"a\"><native>n</native><lang id=\"de>t</lang></row>" + Tail,
       "\"id\" of the element \"lang\" has no closing quote"},
      {"WrongEnd", Head + "<row name=\"WrongEnd\"><native>n</lang><lang id=\"de\">t</nat></row>\n" + Tail,
       "XML error in line 7\rThe end tag \"</lang>\" does not close the open element \"native\""},
  };
  const auto LoadSave = [&](const std::string& Case, bool Step) {
    const bool Saved = GXmlLeafTextStep;
    GXmlLeafTextStep = Step;
    std::string Got;
    try {
      auto Document = Load((Folder / (Case + ".qpr")).string());
      for (const std::string& Line : WalkAsConverter(*Document)) Got += Line + "\n";
      const fs::path Out = Folder / (Case + (Step ? ".step.qpr" : ".steps.qpr"));
      Document->SaveToFile(Out.string());
      Got += ReadBytes(Out);
    } catch (const Exception& E) {
      Got += "error " + WideToUtf8(E.Message());
    }
    GXmlLeafTextStep = Saved;
    return Got;
  };
  for (const auto& File : Files) {
    WriteBytes(Folder / (std::string(File.Case) + ".qpr"), File.Content);
    const std::string Steps = LoadSave(File.Case, false);
    EXPECT_EQ(LoadSave(File.Case, true), Steps) << File.Case;
    EXPECT_NE(Steps.find(File.Shows), std::string::npos) << File.Case << ": " << Steps;
  }
}

// The files Document saves into Folder with its plain rows written through the stored objects'
// writers ([false], "objects.qpr") and as bytes ([true], "bytes.qpr").
namespace {
std::array<std::string, 2> SavedBothWays(TDocument& Document, const fs::path& Folder) {
  std::array<std::string, 2> Saved;
  for (const bool ByBytes : {true, false}) {
    GRowsWrittenAsBytes = ByBytes;
    const fs::path Out = Folder / (ByBytes ? "bytes.qpr" : "objects.qpr");
    Document.SaveToFile(Out.string());
    Saved[ByBytes] = ReadBytes(Out);
  }
  GRowsWrittenAsBytes = true;
  return Saved;
}
}  // namespace

// A save writes the rows of string links whose texts are plain as bytes: each such row is byte
// for byte what the stored object's writers write for it, at any depth, with attributes at their
// defaults left out or written; every other link (old native, test translation, also after a
// translation the bytes took, another link class, an own value) goes to those writers. The whole
// file is the same either way.
TEST_F(ProjectFiles, PlainTextRowsAreWrittenAsBytesAsTheirWritersWriteThem) {
  std::string Deep, DeepEnd;
  for (int I = 0; I < 40; ++I) {
    Deep += "<node name=\"D" + std::to_string(I) + "\" class=\"TTestNode\">";
    DeepEnd += "</node>";
  }
  // Texts longer than the parts a text of one byte a unit is written in, with specials, a
  // non-breaking space and codes on and after the parts' edges (511, 512, 1024 units in).
  const std::string Lat = std::string(511, 'x') + "&amp;\xC3\xA9" + std::string(510, 'y') + "&lt;&#160;" +
                          std::string(300, 'z');
  const std::string LongLatin = "<row name=\"LongLatin\" comment=\"" + std::string(600, 'c') + "&quot;\t\">" +
                                "<native>" + Lat + "</native><lang id=\"de\">" + std::string(600, 'a') + "\tb</lang>" +
                                "<lang id=\"fr_FR\">" + std::string(1030, 'c') + "#N</lang>" +
                                "<lang id=\"ja\">" + Lat + "\xE6\x97\xA5</lang></row>\n";
  const std::string Project =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document>\n  <lang id=\"de\"/>\n  <lang id=\"fr_FR\"/>\n"
      "  <lang id=\"ja\"/>\n  <target name=\"a.txt\" class=\"TTestFileTarget\" filename=\"a.txt\">\n"
      "    <node name=\"N\" class=\"TTestNode\">\n"
      "<row name=\"All\" comment=\"c &amp; &quot;d&quot;&#10;e&#9;\" chars=\"20\" pixels=\"3\" messagestring=\"1\" "
      "enabled=\"0\" hidden=\"1\" status=\"2\"><native>Text</native>"
      "<lang id=\"de\" status=\"3\" comment=\"x'y\" percent=\"50\">\xC3\x9C" "bersetzung</lang>"
      "<lang id=\"ja\" hidden=\"1\" percent=\"0\" status=\"5\"></lang></row>\n"
      "<row name=\"OnlyNative\">native &lt;text&gt;</row>\n"
      "<row name=\"Specials\"><native>a &amp; b &lt;&#65;&gt; \"q\" 's' &amp;amp;</native>"
      "<lang id=\"de\">&#160;caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
      "\xE3\x83\x88\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80</lang></row>\n"
      "<row name=\"Codes\"><native>a#Nb#Tc##d#0e\tf</native><lang id=\"de\">g#Lh#Ci#Nj##</lang>"
      "<lang id=\"fr_FR\">k\tl</lang></row>\n"
      "<row name=\"WideCodes\"><native>\xE6\x97\xA5#N\xE6\x9C\xAC##\t#1F#0</native>"
      "<lang id=\"de\">\xE8\xAA\x9E#L#C#N##x</lang><lang id=\"ja\">\xE6\x97\xA5 #N#N\xF0\x9F\x98\x80#L</lang></row>\n"
      "<row name=\"Empty\"><native></native><lang id=\"de\"></lang><lang id=\"fr_FR\" comment=\"c\"></lang></row>\n"
      "<row name=\"WithId\" id=\"other &amp; id\"><native>i</native><lang id=\"de\" status=\"5\">j</lang></row>\n"
      "<row name=\"Old\"><native>new</native><old>previous</old><lang id=\"de\">x</lang></row>\n"
      "<row name=\"Pseudo\"><native>n</native><lang id=\"fr_FR\" test=\"1\"/></row>\n"
      "<row name=\"PseudoAfter\" comment=\"c\"><native>n</native><lang id=\"de\">d</lang>"
      "<lang id=\"fr_FR\" test=\"1\"/></row>\n"
      "<row name=\"Typed\" class=\"TIntegerLink\"><native>12</native><lang id=\"de\">13</lang></row>\n"
      "<field name=\"Own\">own value</field>\n" + LongLatin +
      Deep + "<row name=\"Deep\"><native>deep</native><lang id=\"de\">tief</lang></row>" + DeepEnd +
      "    </node>\n  </target>\n</document>\n";
  const fs::path File = Folder / "shapes.qpr";
  WriteBytes(File, Project);
  auto Document = Load(File.string());

  // Link by link: the bytes, when the byte writer takes the row, against the stored object's writers.
  std::vector<std::string> AsBytes;
  std::function<void(const TNode&, int)> Visit = [&](const TNode& Node, int Depth) {
    for (int I = 0; I < Node.GetNodeCount(); ++I) Visit(*Node.GetNode(I), Depth + 1);
    for (int I = 0; I < Node.GetLinkCount(); ++I) {
      const TLink& Link = *Node.GetLink(I);
      const auto At = [&](const std::function<void(TQlXmlFile&)>& Write) {
        TMemoryStream Stream;
        TQlXmlFile Xml;
        Xml.BeginWriteStream(Stream);
        for (int D = 0; D < Depth; ++D) Xml.WriteStartTag(u"n");
        Write(Xml);
        for (int D = 0; D < Depth; ++D) Xml.WriteEndTag();
        Xml.EndWrite();
        return Stream.DataString();
      };
      bool Taken = false;
      const std::string Bytes = At([&](TQlXmlFile& Xml) {
        TRowBytesWriter Rows(Xml);
        Taken = Link.WriteRowBytes(Rows);
        Rows.Out().Flush();
      });
      if (!Taken) continue;
      AsBytes.push_back(WideToUtf8(Link.GetName()));
      EXPECT_EQ(Bytes, At([&](TQlXmlFile& Xml) { Link.SaveToXml(Xml); })) << AsBytes.back();
    }
  };
  for (const bool Omit : {true, false}) {
    SCOPED_TRACE(Omit ? "defaults left out" : "defaults written");
    SetXmlOmitDefaults(Omit);
    AsBytes.clear();
    Visit(*Document->GetTarget(0), 0);
    std::sort(AsBytes.begin(), AsBytes.end());
    EXPECT_EQ(AsBytes, (std::vector<std::string>{"All", "Codes", "Deep", "Empty", "LongLatin", "OnlyNative", "Specials", "WideCodes", "WithId"}));
    const std::array<std::string, 2> Saved = SavedBothWays(*Document, Folder);
    EXPECT_EQ(Saved[true], Saved[false]);
    EXPECT_NE(Saved[true].find("<row name=\"Deep\""), std::string::npos);
  }
  SetXmlOmitDefaults(true);
}

// Rows of many blocks of the file's write size, among them rows that go to their writers and one
// row larger than a block, save the same file as bytes as through the writers, and read back whole.
TEST_F(ProjectFiles, RowsOfManyWriteBlocksSaveTheSameBytesEitherWay) {
  std::string Project =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document>\n  <lang id=\"de\"/>\n"
      "  <target name=\"a.txt\" class=\"TTestFileTarget\" filename=\"a.txt\">\n    <node name=\"N\" class=\"TTestNode\">\n";
  const int Rows = 9000;
  for (int I = 0; I < Rows; ++I) {
    const std::string N = std::to_string(I);
    if (I == Rows / 2) {
      Project += "<row name=\"Long\"><native>" + std::string(300000, 'L') + "</native><lang id=\"de\">" +
                 std::string(I, 'x') + " &amp; \xC3\xBC</lang></row>\n";
    } else if (I % 97 == 0) {
      Project += "<row name=\"R" + N + "\"><native>new " + N + "</native><old>old</old><lang id=\"de\">d</lang></row>\n";
    } else {
      Project += "<row name=\"R" + N + "\" comment=\"c" + N + "\"><native>Text number " + N + " &lt;" +
                 std::string(static_cast<size_t>(I % 50), 'n') + "&gt;</native><lang id=\"de\" status=\"3\">Text Nummer " +
                 N + " \xC3\xA4</lang></row>\n";
    }
  }
  Project += "    </node>\n  </target>\n</document>\n";
  const fs::path File = Folder / "blocks.qpr";
  WriteBytes(File, Project);
  auto Document = Load(File.string());
  const std::array<std::string, 2> Saved = SavedBothWays(*Document, Folder);
  ASSERT_GT(Saved[true].size(), 4 * TQlTextFile::WriteBlockSize);
  EXPECT_TRUE(Saved[true] == Saved[false]) << Saved[true].size() << " bytes against " << Saved[false].size();
  auto Again = Load((Folder / "bytes.qpr").string());
  const TNode& Node = *Again->GetTarget(0)->GetNode(0);
  ASSERT_EQ(Node.GetLinkCount(), Rows);
  std::map<std::string, const TRow*> Read;
  for (int I = 0; I < Node.GetLinkCount(); ++I) Read[WideToUtf8(Node.GetLink(I)->GetName())] = Node.GetLink(I)->GetRow();
  ASSERT_TRUE(Read["Long"] && Read["R" + std::to_string(Rows - 1)]);
  EXPECT_EQ(Read["Long"]->GetNative()->GetText().size(), 300000u);
  EXPECT_EQ(WideToUtf8(Read["R" + std::to_string(Rows - 1)]->GetTranslation(0)->GetValue()->GetText()),
            "Text Nummer " + std::to_string(Rows - 1) + " \xC3\xA4");
}

// A disk that refuses bytes at any point of a save (the head, the first block of rows, the middle,
// the last bytes) stops it with the system's reason, rows written as bytes or through their
// writers: the old project stays byte for byte, modified in memory, no backup and no temporary
// file are left, and the next save with room goes through.
TEST_F(ProjectFiles, AFullDiskAnywhereInASaveKeepsTheOldProject) {
  std::string Rows;
  for (int I = 0; I < 12000; ++I) {
    const std::string N = std::to_string(I);
    Rows += "<row name=\"R" + N + "\"><native>Text number " + N + " &lt;x&gt;</native><lang id=\"de\" status=\"3\">" +
            (I % 101 == 0 ? "" : "Text Nummer " + N + " \xC3\xA4") + "</lang></row>\n";
  }
  TTask Mine;
  auto Document = LoadRows("full.qpr", Rows, Mine);
  const fs::path File = Folder / "full.qpr";
  const std::string Before = ReadBytes(File);
  GRowsWrittenAsBytes = true;
  const fs::path Probe = Folder / "probe.qpr";
  Document->SaveToFile(Probe.string());
  const size_t Whole = static_cast<size_t>(fs::file_size(Probe));
  fs::remove(Probe);
  fs::remove(Folder / "probe.~qpr");
  ASSERT_GT(Whole, 3 * TQlTextFile::WriteBlockSize);
  const auto NoLeftovers = [&] {
    for (const auto& Entry : fs::directory_iterator(Folder)) {
      EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
      EXPECT_NE(Entry.path().extension(), ".~qpr") << Entry.path();
    }
  };
  const size_t Limits[] = {100, TQlTextFile::WriteBlockSize + 100, Whole / 2, Whole - 1};
  for (const bool ByBytes : {true, false}) {
    for (const size_t Limit : Limits) {
      SCOPED_TRACE(std::string(ByBytes ? "bytes, " : "writers, ") + std::to_string(Limit) + " of " +
                   std::to_string(Whole));
      GRowsWrittenAsBytes = ByBytes;
      Document->MarkModified();
      WideString Message;
      try {
        qltest::TFileSizeLimit Limited(Limit);
        Document->SaveToFile(File.string());
      } catch (const Exception& E) {
        Message = E.Message();
      }
      EXPECT_NE(Message.find(Utf8ToWide(SystemErrorText(EFBIG))), WideString::npos) << WideToUtf8(Message);
      EXPECT_EQ(ReadBytes(File), Before);
      EXPECT_TRUE(Document->GetModified());
      NoLeftovers();
    }
  }
  GRowsWrittenAsBytes = true;
  Document->SaveToFile(File.string());
  EXPECT_FALSE(Document->GetModified());
  EXPECT_EQ(static_cast<size_t>(fs::file_size(File)), Whole);
}

// A character XML refuses is told once for its row, wherever the row holds it, whether the row
// goes out as bytes or through its writers; characters XML takes, a pair among them, are not.
TEST_F(ProjectFiles, ASaveTellsOfACharacterWithoutACodeWhereverItsRowHoldsIt) {
  const fs::path File = Folder / "codes.qpr";
  WriteBytes(File,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document>\n  <lang id=\"de\"/>\n"
             "  <target name=\"a.txt\" class=\"TTestFileTarget\" filename=\"a.txt\">\n"
             "    <node name=\"N\" class=\"TTestNode\">\n"
             "<row name=\"Before\"><native>b</native><lang id=\"de\">c</lang></row>\n"
             "<row name=\"R\"><native>n</native><lang id=\"de\">t</lang></row>\n"
             "<row name=\"After\"><native>a</native><lang id=\"de\">d</lang></row>\n"
             "    </node>\n  </target>\n</document>\n");
  enum TPlace { pName, pComment, pNative, pLangComment, pValue };
  const struct {
    char16_t Unit;
    bool Told;
  } Units[] = {{0x01, true}, {0x0F, true}, {0xFFFE, true}, {0xFFFF, true}, {0xD800, true}, {0xDC00, true},
               {u'\t', false}, {0x1F, true}, {0xD7FF, false}, {0xE000, false}, {0xFFFD, false}};
  for (const TPlace Place : {pName, pComment, pNative, pLangComment, pValue})
    for (const auto& Case : Units)
      for (const bool Pair : {false, true}) {
        if (Pair && Case.Unit != 0xD800) continue;
        SCOPED_TRACE(std::to_string(Place) + " U+" + std::to_string(Case.Unit) + (Pair ? " pair" : ""));
        auto Document = Load(File.string());
        TNode& Node = *Document->GetTarget(0)->GetNode(0);
        TLink& Link = *Node.GetLink(1);
        TRow& Row = *Link.GetRow();
        // The unit among enough plain ones that the writer's wide steps pass over them.
        const WideString Text =
            u"0123456789abcdefghij" + WideString(1, Case.Unit) + (Pair ? u"\xDE00" : u"") + u"klmnopqrstuvwxyz0123";
        switch (Place) {
          case pName: Link.SetNameField(Text); break;
          case pComment: Row.SetComment(Text); break;
          case pNative: Row.GetNative()->SetText(Text); break;
          case pLangComment: Row.GetTranslation(0)->SetComment(Text); break;
          case pValue: Row.GetTranslation(0)->GetValue()->SetText(Text); break;
        }
        // A value codes U+0010 to U+001F; a name or a comment has no codes.
        const bool Coded = Case.Unit == 0x1F && (Place == pNative || Place == pValue);
        const bool Told = Case.Told && !Pair && !Coded;
        std::string Saved[2];
        for (const bool ByBytes : {true, false}) {
          GRowsWrittenAsBytes = ByBytes;
          const int Mark = Task->Log().Count();
          Document->SaveToFile((Folder / "out.qpr").string());
          EXPECT_EQ(Document->GetUnwritableCount(), Told ? 1 : 0) << (ByBytes ? "as bytes" : "by its writers");
          int Lines = 0;
          for (int I = Mark; I < Task->Log().Count(); ++I)
            Lines += Task->Log().GetString(I).find(u"has no code in a project file") != WideString::npos;
          EXPECT_EQ(Lines, Told ? 1 : 0);
          Saved[ByBytes] = ReadBytes(Folder / "out.qpr");
        }
        GRowsWrittenAsBytes = true;
        EXPECT_EQ(Saved[true], Saved[false]);
      }
}

TEST_F(ProjectFiles, ACancelledLoadIsReportedAsCancelled) {
  std::string Rows;
  for (int I = 0; I < 3000; ++I)
    Rows += "<row name=\"r" + std::to_string(I) + "\"><native>n</native><lang id=\"de\">d</lang></row>";
  const fs::path File = Folder / "large.qpr";
  WriteBytes(File, "<document><lang id=\"de\"/><target class=\"TTestFileTarget\" filename=\"a.txt\">" + Rows +
                       "</target></document>");
  auto Document = QlCreate<TDocument>();
  UI.Answer = true;
  UI.PressEscape = true;
  EXPECT_THROW(Document->LoadFromFile(File.string()), ECancelException);
  EXPECT_FALSE(UI.PressEscape) << "the load looked at the messages";
  EXPECT_EQ(Document->GetState(), dsIdle);
  EXPECT_EQ(Document->GetNodeCount(), 0);
}

TEST_F(ProjectFiles, LoadStatusQuestionGoesThroughTheTaskInterface) {
  SetDocumentSettingsQuery([] {
    TDocumentSettings Settings;
    Settings.AutoLoadStatus = true;
    Settings.LoadStatus = tsTranslated;
    return Settings;
  });
  const AnsiString FileName = CopyProject("basic.qpr");
  UI.Answer = false;
  auto Kept = Load(FileName);
  ASSERT_EQ(UI.Questions.size(), 1u);
  EXPECT_EQ(UI.Questions[0], u"Do you want to change \"Not ready\" statuses to \"Translated\"?");
  const int NotReady = Kept->CountTranslationsWithStatus(tsNotReady);
  EXPECT_GT(NotReady, 0);

  UI.Answer = true;
  auto Changed = Load(FileName);
  EXPECT_EQ(Changed->CountTranslationsWithStatus(tsNotReady), 0);
  EXPECT_EQ(Changed->CountTranslationsWithStatus(tsTranslated), Kept->CountTranslationsWithStatus(tsTranslated) + NotReady);
}

namespace {

std::string LogText(const TTask& Task) {
  std::string Text;
  for (int I = 0; I < Task.Log().Count(); ++I) Text += WideToUtf8(Task.Log().GetString(I)) + "\n";
  return Text;
}

}  // namespace

// Each reader of a load (the document's, a target's, a node's, an item's, a row's, the XML
// reader's) tells what it passes over to the log the load was handed, with the line the element
// stands on where the project is read element by element; the process-wide task hears nothing.
TEST_F(ProjectFiles, EveryReaderTellsTheLogTheLoadWasHanded) {
  const std::string Target = "<target class=\"TTestFileTarget\" filename=\"a.txt\" name=\"a\">\n";
  const struct {
    const char* Case;
    std::string Body;
    std::string Said;
  } Cases[] = {
      {"document child", "<document>\n<extra/>\n</document>",
       "The element \"extra\" near line 2 in the element \"document\" is no part"},
      {"target without class", "<document>\n<target name=\"t\"/>\n</document>", "Target \"t\" near line 2 has no \"class\""},
      {"attribute twice", "<document>\n<target class=\"TTestFileTarget\" filename=\"a.txt\" name=\"a\" name=\"b\"/>\n</document>",
       "near line 2 has the attribute \"name\" twice"},
      // Too long a name to be shared: each attribute holds its own.
      {"long attribute twice",
       "<document>\n<target class=\"TTestFileTarget\" filename=\"a.txt\" " + std::string(70, 'x') + "=\"1\" name=\"a\" " +
           std::string(70, 'x') + "=\"2\"/>\n</document>",
       "near line 2 has the attribute \"" + std::string(70, 'x') + "\" twice"},
      {"node without class", "<document>\n" + Target + "<node name=\"n\"/>\n</target>\n</document>",
       "Node \"n\" near line 3 of target \"a.txt\" has no \"class\""},
      {"unknown row attribute",
       "<document>\n" + Target + "<row name=\"r\" odd=\"1\"><native>x</native></row>\n</target>\n</document>",
       "(in the element \"target\" near line 2) has the attribute \"odd\", which no row has"},
      {"second native",
       "<document>\n" + Target + "<row name=\"r\"><native>x</native><native>y</native></row>\n</target>\n</document>",
       "near line 3 holds a second native text, \"y\""},
      {"row in a node",
       "<document>\n" + Target + "<node class=\"TTestNode\" name=\"n\">\n<row name=\"r\" odd=\"1\"/>\n</node>\n</target>\n"
       "</document>",
       "(in the element \"node\" near line 3) has the attribute \"odd\""},
      {"target date", "<document>\n<target class=\"TTestFileTarget\" filename=\"a.txt\" name=\"a\" date=\"soon\"/>\n</document>",
       "near line 2 has the date \"soon\""},
      // A document type is read as a whole tree: no lines there.
      {"external document", "<!DOCTYPE document SYSTEM \"defs.dtd\">\n<document>\n" + Target + "<node name=\"n\"/>\n"
       "</target>\n</document>",
       "defs.dtd\" was not loaded"},
      {"whole tree", "<!DOCTYPE document>\n<document>\n" + Target + "<node name=\"n\"/>\n</target>\n</document>",
       "Node \"n\" of target \"a.txt\" has no \"class\""},
  };
  for (const auto& C : Cases) {
    const fs::path File = Folder / "warned.qpr";
    WriteBytes(File, C.Body);
    TTask Mine;
    Mine.Verbose = false;
    Task->ClearLog();
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(File.string(), TLoadLog(&Mine));
    EXPECT_NE(LogText(Mine).find(C.Said), std::string::npos) << C.Case << ":\n" << LogText(Mine);
    EXPECT_GT(Mine.Warnings(), 0) << C.Case;
    EXPECT_EQ(LogText(*Task).find("no part"), std::string::npos) << C.Case << ":\n" << LogText(*Task);
    EXPECT_EQ(Task->Log().Count(), 0) << C.Case << ":\n" << LogText(*Task);
    EXPECT_EQ(Document->Reading(), nullptr) << C.Case;

    // A load handed no log tells nobody, and reads the same.
    auto Quiet = QlCreate<TDocument>();
    Quiet->LoadFromFile(File.string(), TLoadLog());
    EXPECT_EQ(Task->Log().Count(), 0) << C.Case << ":\n" << LogText(*Task);
    EXPECT_EQ(Quiet->GetNodeCount(), Document->GetNodeCount()) << C.Case;
  }
}

// What a load hands its readers lives only as long as the load: a load that fails leaves none
// behind, and a target read on its own afterwards tells the process-wide task.
TEST_F(ProjectFiles, ATargetReadOutsideALoadTellsTheProcessWideTask) {
  const fs::path File = Folder / "broken.qpr";
  WriteBytes(File, "<document>\n<target class=\"TTestFileTarget\" filename=\"a.txt\" name=\"a\">\n<row/>\n</target>\n</document>");
  TTask Mine;
  auto Document = QlCreate<TDocument>();
  EXPECT_ANY_THROW(Document->LoadFromFile(File.string(), TLoadLog(&Mine)));
  EXPECT_EQ(Document->Reading(), nullptr);

  Task->ClearLog();
  const fs::path Part = Folder / "target.xml";
  WriteBytes(Part, "<target name=\"a\" filename=\"a.txt\">\n<node name=\"n\"/>\n</target>");
  TQlXmlFile Xml;
  ASSERT_TRUE(Xml.LoadFromFile(Part));
  auto Target = QlCreate<TTestFileTarget>();
  Target->SetName(u"a");
  Target->SetParent(Document.get());
  const int Before = Mine.Log().Count();
  Target.release()->LoadFromTag(Xml.Root());
  EXPECT_NE(LogText(*Task).find("Node \"n\" of target \"a.txt\" has no \"class\""), std::string::npos) << LogText(*Task);
  EXPECT_EQ(Mine.Log().Count(), Before);
}

// A project's targets that store no native language take the options' one, asked once a load.
TEST_F(ProjectFiles, TheOptionsAreAskedOnceALoad) {
  int Asked = 0;
  SetDocumentSettingsQuery([&Asked] {
    ++Asked;
    TDocumentSettings Settings;
    Settings.NativeLanguage = "fi";
    return Settings;
  });
  const fs::path File = Folder / "three.qpr";
  std::string Body = "<document>";
  for (const char* Name : {"a.txt", "b.txt", "c.txt"})
    Body += "<target class=\"TTestFileTarget\" filename=\"" + std::string(Name) + "\"/>";
  WriteBytes(File, Body + "</document>");
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(File.string());
  ASSERT_EQ(Document->GetNodeCount(), 3);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Document->GetTarget(I)->GetNativeLanguage()->GetId(), "fi");
  // The readers' one look-up, and the load's own for the load status.
  EXPECT_EQ(Asked, 2);
  SetDocumentSettingsQuery(nullptr);
}

// The rows of a load find their languages in one index, which takes in a language the document's
// elements list between its targets, read as a whole tree or element by element.
TEST_F(ProjectFiles, RowsFindALanguageListedBetweenTheTargets) {
  const std::string Body =
      "<document><lang id=\"de\"/>"
      "<target class=\"TTestFileTarget\" filename=\"a.txt\"><row name=\"r\"><native>n</native><lang id=\"de\">d1</lang>"
      "<lang id=\"fi\">lost</lang></row></target>"
      "<lang id=\"fi\"/>"
      "<target class=\"TTestFileTarget\" filename=\"b.txt\"><node class=\"TTestNode\" name=\"n\"><row name=\"r\">"
      "<native>n</native><lang id=\"fi\">f2</lang><lang id=\"de\">d2</lang></row></node></target></document>";
  for (const char* Head : {"", "<!DOCTYPE document>"}) {
    const fs::path File = Folder / "languages.qpr";
    WriteBytes(File, Head + Body);
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(File.string());
    ASSERT_EQ(Document->GetLanguageCount(), 2) << Head;
    const auto Texts = [&](TNode& Node) {
      const TRow* Row = Node.GetRow(0);
      std::string Text;
      for (int I = 0; I < Row->GetTranslationCount(); ++I) {
        const TField* Value = Row->GetTranslation(I)->GetValue();
        Text += (Value && !Value->IsNull() ? WideToUtf8(Value->GetText()) : "-") + " ";
      }
      return Text;
    };
    EXPECT_EQ(Texts(*Document->GetTarget(0)), "d1 - ") << Head << ": no language \"fi\" when the row was read";
    EXPECT_EQ(Texts(*Document->GetTarget(1)->GetNode(0)), "d2 f2 ") << Head;
  }
}

// A second translation into a language is told and passed over, the first kept, for every one
// of many languages: among the first 64 and beyond them, read as a whole tree or element by
// element.
TEST_F(ProjectFiles, ASecondTranslationIsPassedOverInAnyOfManyLanguages) {
  constexpr int Count = 70;
  std::string Languages, Translations;
  for (int I = 0; I < Count; ++I) {
    const std::string Id = "l" + std::to_string(I);
    Languages += "<lang id=\"" + Id + "\"/>";
    Translations += "<lang id=\"" + Id + "\">t" + std::to_string(I) + "</lang>";
  }
  for (const int Twice : {0, 2, 63, 64, 69}) Translations += "<lang id=\"l" + std::to_string(Twice) + "\">again</lang>";
  const std::string Body = "<document>" + Languages + "<target class=\"TTestFileTarget\" filename=\"a.txt\">"
                           "<row name=\"r\"><native>n</native>" + Translations + "</row></target></document>";
  for (const char* Head : {"", "<!DOCTYPE document>"}) {
    SCOPED_TRACE(Head);
    const fs::path File = Folder / "many.qpr";
    WriteBytes(File, Head + Body);
    TTask Mine;
    Mine.Verbose = false;
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(File.string(), TLoadLog(&Mine));
    ASSERT_EQ(Document->GetLanguageCount(), Count);
    const TRow* Row = Document->GetTarget(0)->GetRow(0);
    ASSERT_EQ(Row->GetTranslationCount(), Count);
    for (int I = 0; I < Count; ++I)
      EXPECT_EQ(WideToUtf8(Row->GetTranslation(I)->GetValue()->GetText()), "t" + std::to_string(I)) << I;
    const std::string Said = LogText(Mine);
    for (const int Twice : {0, 2, 63, 64, 69})
      EXPECT_NE(Said.find("a second translation into \"l" + std::to_string(Twice) + "\", \"again\""), std::string::npos)
          << Twice << ":\n" << Said;
    EXPECT_EQ(Mine.Warnings(), 5) << Said;
  }
}

// Every one-digit status: a row's 0 to 3 and a translation's 0 to 5 are read without a word, any
// other digit is told, as is a status of two digits.
TEST_F(ProjectFiles, StatusesOfOneDigitBeyondTheirNamesAreTold) {
  std::string Rows;
  for (int Status = 0; Status <= 10; ++Status) {
    const std::string S = std::to_string(Status);
    Rows += "<row name=\"r" + S + "\" status=\"" + S + "\"><native>n</native><lang id=\"de\" status=\"" + S +
            "\">t</lang></row>";
  }
  TTask Mine;
  const auto Document = LoadRows("statuses.qpr", Rows, Mine);
  const std::string Said = LogText(Mine);
  for (int Status = 0; Status <= 10; ++Status) {
    const std::string S = "\"a.txt.r" + std::to_string(Status) + "\"";
    EXPECT_EQ(Said.find(S + " near line 1 has the status") != std::string::npos, Status > 3) << Status << ":\n" << Said;
    EXPECT_EQ(Said.find(S + " near line 1 holds a translation into \"de\" with the status") != std::string::npos, Status > 5)
        << Status << ":\n" << Said;
  }
  EXPECT_EQ(Mine.Warnings(), 7 + 5) << Said;
  // What is taken: the status itself within the names, the default beyond them.
  const TTarget& Target = *Document->GetTarget(0);
  ASSERT_EQ(Target.GetRowCount(), 11);
  for (int I = 0; I < Target.GetRowCount(); ++I) {
    const TRow& Row = *Target.GetRow(I);
    const WideString Context = Row.GetContextPath();
    const int Status = std::stoi(WideToUtf8(Context.substr(Context.rfind(u'r') + 1)));
    EXPECT_EQ(Row.GetStatus(), Status <= 3 ? TRowStatus(Status) : rsInUse) << Status;
    EXPECT_EQ(Row.GetTranslation(0)->GetStatus(), Status <= 5 ? TTranslationStatus(Status) : tsReady) << Status;
  }
}

// A row's limits: digits, however many, and a signed number are read without a word; what is no
// number (or none an int holds) is told.
TEST_F(ProjectFiles, RowLimitsThatAreNoNumberAreTold) {
  const std::pair<const char*, bool> Cases[] = {{"12", false},         {"0", false},           {"000000012", false},
                                                {"1234567890", false}, {"-5", false},          {"abc", true},
                                                {"", true},            {"99999999999", true}, {"1x", true}};
  std::string Rows;
  for (size_t I = 0; I < std::size(Cases); ++I)
    Rows += "<row name=\"r" + std::to_string(I) + "\" chars=\"" + Cases[I].first + "\" pixels=\"" +
            Cases[I].first + "\"><native>n</native></row>";
  TTask Mine;
  const auto Document = LoadRows("limits.qpr", Rows, Mine);
  const std::string Said = LogText(Mine);
  int Told = 0;
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& [Value, NoNumber] = Cases[I];
    for (const char* Name : {"chars", "pixels"}) {
      const std::string Line = "\"a.txt.r" + std::to_string(I) + "\" near line 1 has \"" + Name + "\" of \"" + Value +
                               "\", which is no number";
      EXPECT_EQ(Said.find(Line) != std::string::npos, NoNumber) << Value << ":\n" << Said;
      Told += NoNumber;
    }
  }
  EXPECT_EQ(Mine.Warnings(), Told) << Said;
}

// A target's caption as read is kept, with no copy of its file name, until that name changes: a
// file name written over as Assign writes it makes the caption again, also where only a byte or
// a separator differs, or the name is not ASCII.
TEST_F(ProjectFiles, ACaptionAsReadFollowsAFileNameWrittenOverIt) {
  const fs::path File = Folder / "captions.qpr";
  WriteBytes(File,
             "<document><target class=\"TTestFileTarget\" filename=\"app.txt\"/>"
             "<target class=\"TTestFileTarget\" filename=\"\xc3\xa4pp.txt\"/></document>");
  const std::string Dir = Folder.string();
  const struct {
    std::string FileName;  // written over the first target's; "" leaves it as read
    WideString Caption;     // "": the document's relative name of it, for those that leave the folder
  } Cases[] = {
      {"", u"app.txt"},
      {Dir + "/app.txt", u"app.txt"},
      {Dir + "/bpp.txt", u"bpp.txt"},
      {Dir + "/apq.txt", u"apq.txt"},
      {Dir + "/app.txt2", u"app.txt2"},
      {Dir + "/ap.txt", u"ap.txt"},
      {Dir + "/\xc3\xa4p.txt", u"\u00e4p.txt"},  // as many bytes as "app.txt"
      {Dir + "/sub/app.txt", u"sub\\app.txt"},
      {Dir + "Xapp.txt", u""},  // as long as the first, no separator
      {Dir.substr(0, Dir.size() - 1) + "/app.txt", u""},
  };
  for (const auto& Case : Cases) {
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(File.string());
    ASSERT_EQ(Document->GetNodeCount(), 2);
    auto* First = dynamic_cast<TStorageTarget*>(Document->GetTarget(0));
    auto* Second = dynamic_cast<TStorageTarget*>(Document->GetTarget(1));
    ASSERT_TRUE(First && Second);
    EXPECT_EQ(First->FileName, Dir + "/app.txt");
    if (!Case.FileName.empty()) First->FileName = Case.FileName;
    const WideString Expected = Case.Caption.empty() ? Document->RelativePath(Utf8ToWide(Case.FileName)) : Case.Caption;
    EXPECT_EQ(First->GetCaption(), Expected) << Case.FileName;
    EXPECT_EQ(First->GetCaption(), Expected) << Case.FileName << ": asked again";
    EXPECT_EQ(Second->GetCaption(), u"\u00e4pp.txt");
    Second->FileName = Dir + "/\xc3\xa4pq.txt";
    EXPECT_EQ(Second->GetCaption(), u"\u00e4pq.txt");
    // The document's folder moves: the caption is made again.
    Document->SetFileName((Folder / "sub" / "captions.qpr").string());
    EXPECT_EQ(First->GetCaption(), Document->RelativePath(Utf8ToWide(First->FileName))) << Case.FileName;
    EXPECT_NE(First->GetCaption(), Expected) << Case.FileName;
  }
}
