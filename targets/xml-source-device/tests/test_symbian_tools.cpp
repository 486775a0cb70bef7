/*
 * Exercises the Symbian target from reading its project file to starting the emulator, with shell
 * scripts in place of the SDK's programs. The fixtures build on one another: the first makes a
 * folder with an SDK, a project file and a resource script, the next adds a document that scans
 * and builds through GCC's preprocessor, and the last adds an emulator. The scripts record how
 * they were called, and the tests read those records and the files left behind. The SDK lives in
 * the global options, which are set before a target uses them and cleared after it is gone. Tool
 * failures show up as exceptions or as error lines in the task's log, depending on the step.
 */
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/cultures.h"
#include "document/symbian_options.h"
#include "document/languages.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"
#include "targets/xml-source-device/tests/xsd_test_support.h"

namespace ql::xsdtest {

namespace {

// Line ends are removed and a final newline gives no extra empty entry, so the tests can count a
// log's lines exactly.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Out;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) Out.push_back(Line);
  return Out;
}

}  // namespace

// The SDK's tools are small shell scripts written by the test: each logs its arguments, the two
// SDK variables and its working folder, then ends with the exit code the test chose.
class SymbianTools : public XsdTest {
 protected:
  // The base comes first because it provides the folder, and the global options must exist before
  // an SDK can be added to them.
  void SetUp() override {
    XsdTest::SetUp();
    SetGlobalOptions(QlCreate<TOptions>());
    fs::create_directories(Folder / "sdk" / "epoc32" / "include");
    fs::create_directories(Folder / "group");
    fs::create_directories(Folder / "data");
    fs::create_directories(Folder / "inc");
    auto Sdk = QlCreate<TSymbianSdk>();
    Sdk->Name = "S60";
    Sdk->Version = 1;
    Sdk->IncludeDir = (Folder / "sdk" / "epoc32" / "include").string();
    // Both tools succeed silently by default. A test that needs a failure calls FakeTool again
    // under the same name, which overwrites script and log.
    Sdk->Preprocessor = FakeTool("cpp", 0, "");
    Sdk->ResourceCompiler = FakeTool("rcomp", 0, "");
    Sdk->Device = "S60_2nd:com.nokia.series60";
    GlobalOptions()->GetSymbian().GetSdks().Add(std::move(Sdk));
    // The project file has Windows line ends, backslashes and a trailing comment on purpose. Its
    // paths are relative to its own folder: "..\data" with "demo.rss" means data/demo.rss beside
    // group.
    WriteBytes(Folder / "group" / "demo.mmp",
               "TARGET        demo.app\r\nTARGETPATH    \\system\\apps\\demo\r\nUID  0x100039CE 0x10005B91\r\n"
               "SOURCEPATH    ..\\data\r\nRESOURCE      demo.rss\r\nUSERINCLUDE   ..\\inc . // ours\r\n"
               "SYSTEMINCLUDE \\epoc32\\include\r\n");
    // TITLE is defined in inc/demo.hrh, so the script expands properly just when the include
    // folders reach the preprocessor.
    WriteBytes(Folder / "data" / "demo.rss", "#include \"demo.hrh\"\nNAME DEMO\nRESOURCE TBUF r_t { buf = TITLE; }\n");
    WriteBytes(Folder / "inc" / "demo.hrh", "#define TITLE \"Hello\"\n");
    Target = QlCreate<TSymbianTarget>();
    // Written in lower case while the SDK is named "S60", so the lookup has to ignore case.
    Target->SdkName = "s60";
    Target->FileName = (Folder / "group" / "demo.mmp").string();
  }
  // Undone in reverse order, so the target is gone before the options that hold its SDK.
  void TearDown() override {
    Target.reset();
    SetGlobalOptions(nullptr);
    XsdTest::TearDown();
  }

  // Returns the tool's path; its log goes to <name>.log in the test's folder.
  std::string FakeTool(const std::string& Name, int ExitCode, const std::string& ErrorText) {
    const fs::path Script = Folder / ("fake" + Name + ".sh");
    const fs::path Log = Folder / (Name + ".log");
    // For an argument such as -o/x/demo.rsc the script creates /x/demo.rsc, as a real compiler
    // would. It does so before exiting, so output exists even when the exit code reports a
    // failure. The log is overwritten on each run and so describes the last call. The error text
    // stands in single quotes and must not contain one.
    WriteBytes(Script, "#!/bin/sh\n{ for a in \"$@\"; do echo \"$a\"; done; echo \"EPOCROOT=$EPOCROOT\"; "
                       "echo \"EPOCDEVICE=$EPOCDEVICE\"; pwd; } > '" + Log.string() + "'\n"
                       "for a in \"$@\"; do case \"$a\" in -o*) echo rsc > \"${a#-o}\";; esac; done\n" +
                           (ErrorText.empty() ? "" : "echo '" + ErrorText + "' >&2\n") +
                           "exit " + std::to_string(ExitCode) + "\n");
    // The script is started as a program, which needs the execute permission.
    fs::permissions(Script, fs::perms::owner_all);
    return Script.string();
  }
  // Gives the SDK held by the global options, so a change made through it is seen by the target's
  // next call.
  TSymbianSdk& Sdk() { return *GlobalOptions()->GetSymbian().GetSdks().GetItem(0); }

  std::unique_ptr<TSymbianTarget> Target;
};

TEST_F(SymbianTools, ReadsTheProjectFile) {
  Target->ReadProjectFile();
  EXPECT_EQ(Target->TargetName, "demo.app");
  // The last part of "\system\apps\demo" is kept, as the folder below the SDK's application
  // folder.
  EXPECT_EQ(Target->TargetPath, "demo");
  // The UID line carries two values, which become the second and third UID in that order.
  EXPECT_EQ(Target->Uid2, "0x100039CE");
  EXPECT_EQ(Target->Uid3, "0x10005B91");
  ASSERT_EQ(Target->ResourceFiles.size(), 1u);
  EXPECT_EQ(fs::path(Target->ResourceFiles[0]), Folder / "data" / "demo.rss");
  EXPECT_EQ(Target->PreprocessedFiles.size(), 1u);
  // A minimum is checked because further folders may follow the project's own; the first must be
  // the first USERINCLUDE entry.
  ASSERT_GE(Target->IncludeDirs.size(), 1u);
  EXPECT_EQ(fs::path(Target->IncludeDirs[0].first), Folder / "inc");
  EXPECT_FALSE(Target->IncludeDirs[0].second);
  // Read once: a second call changes nothing.
  Target->ReadProjectFile();
  EXPECT_EQ(Target->ResourceFiles.size(), 1u);
}

TEST_F(SymbianTools, PreprocessorGetsArgumentsAndTheSdkRootInItsEnvironmentOnly) {
  // If the variable were already set, the same check after the call would prove nothing.
  ASSERT_EQ(std::getenv("EPOCROOT"), nullptr);
  Target->ReadProjectFile();
  // The call returns the name of the preprocessed file here. The file is left to the caller, which
  // is why the test removes it.
  AnsiString Rpp;
  Target->PreprocessResourceFile(Target->ResourceFiles[0], Rpp);
  EXPECT_EQ(std::getenv("EPOCROOT"), nullptr);
  const std::vector<std::string> Log = Lines(ReadBytes(Folder / "cpp.log"));
  // Stops a short log before the code below takes its first seven lines and its last one.
  ASSERT_GE(Log.size(), 12u);
  // Seven entries are -undef and three pairs of -I with a folder. The folders are relative to the
  // script's folder, where the tool runs, so "../inc" reaches inc from data.
  const std::vector<std::string> Start(Log.begin(), Log.begin() + 7);
  EXPECT_EQ(Start, (std::vector<std::string>{"-undef", "-I", ".", "-I", "..", "-I", "../inc"}));
  auto Has = [&](const std::string& A) { return std::find(Log.begin(), Log.end(), A) != Log.end(); };
  // For GCC, folders named before -I- serve quoted includes, and those after it serve the ones in
  // angle brackets as well.
  EXPECT_TRUE(Has("-I-"));
  EXPECT_TRUE(Has("-D_UNICODE"));
  // This symbol is used while the target has no define of its own.
  EXPECT_TRUE(Has("-DLANGUAGE_SC"));
  EXPECT_TRUE(Has("-C"));
  EXPECT_TRUE(Has("demo.rss"));
  EXPECT_TRUE(Has(Rpp));
  EXPECT_TRUE(Has("EPOCROOT=" + Sdk().GetEpocRoot()));
  // The fake tool prints its working folder last.
  EXPECT_EQ(fs::path(Log.back()), Folder / "data");
  fs::remove(Rpp);

  // A define of the target replaces the language symbol.
  Target->Define = "LANGUAGE_01";
  Target->PreprocessResourceFile(Target->ResourceFiles[0], Rpp);
  EXPECT_NE(ReadBytes(Folder / "cpp.log").find("-DLANGUAGE_01\n"), std::string::npos);
  fs::remove(Rpp);
}

// A preprocessor failure raises and does not just log, since without its output there is nothing
// to scan. The tool's error text becomes part of the message.
TEST_F(SymbianTools, PreprocessorFailureWritesItsCommandAndRaises) {
  Sdk().Preprocessor = FakeTool("cpp", 2, "demo.rss:1: no such file");
  Target->ReadProjectFile();
  AnsiString Rpp;
  try {
    Target->PreprocessResourceFile(Target->ResourceFiles[0], Rpp);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.what()).find("Could not preprocess"), std::string::npos);
    EXPECT_NE(std::string(E.what()).find("resource file: demo.rss:1: no such file."), std::string::npos);
  }
  const std::string Bat = ReadBytes(Folder / "data" / "qlpre.bat");
  // Searching backwards from position 0 can match just at the start, so this asks whether the
  // script begins with the version line.
  EXPECT_EQ(Bat.rfind("rem QL version 6.2.21\r\n", 0), 0u);
  EXPECT_NE(Bat.find("\"-undef\""), std::string::npos);
  EXPECT_FALSE(fs::exists(Rpp));  // the temporary file is gone
}

// A failed tool's command script that cannot be written (a folder stands at its name) is told
// beside the tool's own failure, and what stands there is left as it was.
TEST_F(SymbianTools, ACommandScriptThatCannotBeWrittenIsTold) {
  // The two tools report differently: a failed preprocessor raises, while a failed resource
  // compiler returns and leaves its error in the log.
  for (const bool Preprocessing : {true, false}) {
    const fs::path Script = Folder / "data" / (Preprocessing ? "qlpre.bat" : "qlbuild.bat");
    SCOPED_TRACE(Script.filename().string());
    // Without this, the second pass would also find the errors of the first.
    Task->ClearLog();
    // A folder at this name makes opening it for writing fail, and the file inside shows whether
    // anything was removed or replaced.
    fs::create_directories(Script);
    WriteBytes(Script / "inner.txt", "inner");
    if (Preprocessing) {
      Sdk().Preprocessor = FakeTool("cpp", 2, "demo.rss:1: no such file");
      Target->ReadProjectFile();
      AnsiString Rpp;
      EXPECT_THROW(Target->PreprocessResourceFile(Target->ResourceFiles[0], Rpp), Exception);
    } else {
      Sdk().ResourceCompiler = FakeTool("rcomp", 3, "bad resource");
      const fs::path Rpp = Folder / "data" / "demo.rpp";
      WriteBytes(Rpp, "RESOURCE TBUF r_t { buf = \"Hallo\"; }\n");
      TQlLanguage German("de");
      Target->CompileResourceFile(Rpp.string(), &German, false);
    }
    std::string Errors;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkError) Errors += WideToUtf8(Task->Log().GetString(I)) + "\n";
    EXPECT_NE(Errors.find("Cannot create file \"" + Script.string() + "\". Is a directory"), std::string::npos) << Errors;
    // Just the compiler's failure is looked for in the log, because the preprocessor's was already
    // seen as the exception above.
    if (!Preprocessing) EXPECT_NE(Errors.find("Could not compile the resource file: bad resource"), std::string::npos);
    EXPECT_EQ(ReadBytes(Script / "inner.txt"), "inner");
  }
}

TEST_F(SymbianTools, RealPreprocessorExpandsTheScript) {
  Sdk().Preprocessor.clear();  // GCC's cpp from the path
  Target->ReadProjectFile();
  AnsiString Rpp;
  try {
    Target->PreprocessResourceFile(Target->ResourceFiles[0], Rpp);
  } catch (const Exception& E) {
    // A message containing ": 2." is taken to mean that cpp is missing, and the test is skipped.
    // Any other failure is passed on and fails it.
    if (std::string(E.what()).find(": 2.") != std::string::npos) GTEST_SKIP() << "GCC's cpp is not installed";
    throw;
  }
  const std::string Out = ReadBytes(Rpp);
  // TITLE became "Hello" through the header in inc, so the include folders worked and not merely
  // the program call.
  EXPECT_NE(Out.find("buf = \"Hello\";"), std::string::npos) << Out;
  fs::remove(Rpp);
}

// One run of the fake resource compiler and what the task must say about it. An empty ErrorText
// stands for a tool that fails without a word, where the exit code is reported instead.
struct TCompileCase {
  const char* Name;
  int ExitCode;
  const char* ErrorText;
  const char* LogLine;  // the task's error line, "" for none
};

class SymbianCompile : public SymbianTools, public ::testing::WithParamInterface<TCompileCase> {};

// The compiler is given an already localized script, and all its file names are derived from that
// script's name by changing the extension.
TEST_P(SymbianCompile, ResourceCompilerGetsItsArguments) {
  const TCompileCase& C = GetParam();
  Sdk().ResourceCompiler = FakeTool("rcomp", C.ExitCode, C.ErrorText);
  const fs::path Rpp = Folder / "data" / "demo.rpp";
  WriteBytes(Rpp, "RESOURCE TBUF r_t { buf = \"Hallo\"; }\n");
  TQlLanguage German("de");
  Target->CompileResourceFile(Rpp.string(), &German, false);
  const std::vector<std::string> Log = Lines(ReadBytes(Folder / "rcomp.log"));
  // Eight lines are five arguments, the two SDK variables and the working folder.
  ASSERT_EQ(Log.size(), 8u);
  const std::string Base = (Folder / "data" / "demo").string();
  EXPECT_EQ(std::vector<std::string>(Log.begin(), Log.begin() + 5),
            (std::vector<std::string>{"-u", "-o" + Base + ".rsc", "-hquillory.tmp", "-i" + Base + ".rss",
                                      "-s" + Base + ".rpp"}));
  EXPECT_EQ(Log[5], "EPOCROOT=" + Sdk().GetEpocRoot());
  EXPECT_EQ(Log[6], "EPOCDEVICE=S60_2nd:com.nokia.series60");
  // The variable is given to the tool's process and must not leak into the test's own.
  EXPECT_EQ(std::getenv("EPOCDEVICE"), nullptr);
  std::string Errors;
  for (int I = 0; I < Task->Log().Count(); ++I)
    if (Task->Log().GetValue(I) == lkError) Errors += WideToUtf8(Task->Log().GetString(I));
  if (C.ExitCode == 0) {
    // The tool itself wrote demo.rsc; the file with the language's number in its extension is made
    // from it afterwards.
    EXPECT_TRUE(fs::exists(Base + ".r03"));  // German
    EXPECT_TRUE(Errors.empty()) << Errors;
  } else {
    // The fake tool writes its .rsc even when it fails, so this shows that the output of a failed
    // run is not passed on as the German file.
    EXPECT_FALSE(fs::exists(Base + ".r03"));
    EXPECT_NE(Errors.find(C.LogLine), std::string::npos) << Errors;
    EXPECT_NE(ReadBytes(Folder / "data" / "qlbuild.bat").find("\"-hquillory.tmp\""), std::string::npos);
  }
}

// The case name becomes part of the test's name, so it must consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SymbianCompile,
                         ::testing::Values(TCompileCase{"Compiles", 0, "", ""},
                                           TCompileCase{"FailsWithText", 3, "bad resource",
                                                        "Could not compile the resource file: bad resource"},
                                           TCompileCase{"FailsSilently", 4, "",
                                                        "Could not compile the resource file. Error code 4"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- scanning and building resource scripts through GCC's preprocessor -----------------------

namespace {

// Takes a node's own rows before those of its children, which decides the match RowOf finds first.
void AllRows(const TNode& Node, std::vector<TRow*>& Out) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Out.push_back(Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) AllRows(*Node.GetNode(I), Out);
}

// Returns the first row with this native text, or null. Rows without a native value are passed
// over. Texts in a test script should differ, or a check may get another row than it means.
TRow* RowOf(const TNode& Node, const WideString& Native) {
  std::vector<TRow*> Rows;
  AllRows(Node, Rows);
  for (TRow* Row : Rows)
    if (Row->GetNative() && Row->GetNative()->GetText() == Native) return Row;
  return nullptr;
}

// Covers the shapes the scanner must tell apart: named and unnamed buffers, a string resource used
// by name, nested structures and lists, a menu bar pointing to its pane, and hotkeys with and
// without a command. TITLE comes from the included header.
const char* const DemoRss = R"(#include "demo.hrh"
NAME DEMO
rls_string STRING_r_ok "OK"
RESOURCE RSS_SIGNATURE { }
RESOURCE TBUF32 r_title { buf = TITLE; }
RESOURCE TBUF { buf = "Demo App"; }
RESOURCE DIALOG r_x
    {
    flags = 0;
    title = TITLE_STRUCT { txt = "Open"; };
    items =
        {
        DLG_LINE { txt = "First"; },
        DLG_LINE { txt = STRING_r_ok; }
        };
    }
RESOURCE MENU_BAR r_menubar
    {
    titles =
        {
        MENU_TITLE { menu_pane = r_pane; txt = "File"; }
        };
    }
RESOURCE MENU_PANE r_pane
    {
    items =
        {
        MENU_ITEM { command = ECmdOpen; txt = "Open file"; },
        MENU_ITEM { command = ECmdExit; txt = "Exit"; }
        };
    }
RESOURCE HOTKEYS r_keys
    {
    control =
        {
        HOTKEY { command = ECmdOpen; key = 'o'; },
        HOTKEY { key = "x"; }
        };
    plain = { HOTKEY { key = 'q'; } };
    }
RESOURCE ARRAY r_array
    {
    items =
        {
        LBUF { txt = "One"; },
        LBUF { txt = "Two"; }
        };
    }
)";

}  // namespace

class SymbianScan : public SymbianTools {
 protected:
  void SetUp() override {
    SymbianTools::SetUp();
    Sdk().Preprocessor.clear();  // GCC's cpp from the path
    // Replaces the short script written by the base fixture, while its project file and header
    // stay in use.
    WriteBytes(Folder / "data" / "demo.rss", DemoRss);
    Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    // German is the first language, so index 0 stands for it in the tests below.
    Document->AddLanguageById("de");
    auto Owned = QlCreate<TSymbianTarget>();
    Owned->SdkName = "S60";
    Owned->SetDocument(Document.get());
    Doc = Owned.release();  // the document owns it now
    Doc->SetFileName((Folder / "group" / "demo.mmp").string());
  }
  // The document owns the target and goes first, while the global options with the SDK still
  // exist.
  void TearDown() override {
    Document.reset();
    SymbianTools::TearDown();
  }
  // Gives one error per line and an empty string for none, so comparing with "" both checks for
  // success and prints what went wrong.
  std::string Errors() const {
    std::string Out;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkError) Out += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Out;
  }
  TNode* Child(const TNode& Parent, const char16_t* Name) { return Parent.FindNode(Name, nullptr, false); }

  std::unique_ptr<TDocument> Document;
  // Owned by Document and valid as long as that lives.
  TSymbianTarget* Doc = nullptr;
};

// A link is named by the path of fields down to its text: the second line of the dialog's list
// gives "items[1].txt". Its native text is "OK", the content of the string resource it names.
TEST_F(SymbianScan, BindsTextsToDottedFieldPaths) {
  ScanAll(*Document);
  ASSERT_EQ(Errors(), "");
  ASSERT_EQ(Doc->GetNodeCount(), 1);
  const TNode& File = *Doc->GetNode(0);
  struct TExpected {
    const char16_t* Folder;
    const char16_t* Node;
    const char16_t* Link;
    const char16_t* Native;
  };
  // Rows without a folder are looked up below the file itself. A hotkey is named after its command
  // if it has one, such as "control.ECmdOpen", and otherwise by its position, such as
  // "control[1]". The unnamed buffer gets the name QlApplicationName.
  const TExpected Rows[] = {
      {nullptr, nullptr, u"r_title", u"Hello"},
      {nullptr, nullptr, u"QlApplicationName", u"Demo App"},
      {u"DIALOG", u"r_x", u"title.txt", u"Open"},
      {u"DIALOG", u"r_x", u"items[0].txt", u"First"},
      {u"DIALOG", u"r_x", u"items[1].txt", u"OK"},
      {u"Arrays", u"r_array", u"items[1].txt", u"Two"},
      {u"Hotkeys", u"r_keys", u"control.ECmdOpen", u"o"},
      {u"Hotkeys", u"r_keys", u"control[1]", u"x"},
      {u"Hotkeys", u"r_keys", u"plain[0]", u"q"},
  };
  for (const TExpected& E : Rows) {
    SCOPED_TRACE(WideToUtf8(E.Link));
    const TNode* Node = &File;
    if (E.Folder) {
      Node = Child(File, E.Folder);
      ASSERT_NE(Node, nullptr);
      Node = Child(*Node, E.Node);
      ASSERT_NE(Node, nullptr);
    }
    TRow* Row = RowOf(*Node, E.Native);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->GetLink()->GetName(), E.Link);
  }
  // The limit comes from the type: TBUF32 allows 32 characters, while a TBUF without a number gets
  // 518.
  EXPECT_EQ(RowOf(File, u"Hello")->GetMaxChars(), 32);
  EXPECT_EQ(RowOf(File, u"Demo App")->GetMaxChars(), 518);
  // The menu bar's title holds the pane's items.
  auto* Menus = Child(File, u"Menus");
  ASSERT_NE(Menus, nullptr);
  auto* Bar = dynamic_cast<TSymbianMenuNode*>(Child(*Menus, u"r_menubar"));
  ASSERT_NE(Bar, nullptr);
  ASSERT_EQ(Bar->GetMenu().GetItemCount(), 1);
  TRadMenuItem* Pane = Bar->GetMenu().GetItem(0);
  // The item stands for the title but carries the pane's name, which also leads the names of the
  // items below it.
  EXPECT_EQ(Pane->GetName(), u"r_pane");
  ASSERT_EQ(Pane->GetItemCount(), 2);
  EXPECT_EQ(Pane->GetItem(0)->GetName(), u"r_pane.ECmdOpen");
  EXPECT_EQ(Pane->GetItem(0)->GetDisplayText(), u"Open file");
  // An item's text row goes by its field's name.
  EXPECT_EQ(RowOf(*Bar, u"File")->GetLink(), Pane->GetTextLinkField());
  EXPECT_EQ(RowOf(*Bar, u"Open file")->GetLink()->GetName(), u"txt");
  // This text does not occur in the script, so its row is searched for from the target and not
  // from the file.
  EXPECT_NE(RowOf(*Doc, u"demo application"), nullptr);
}

TEST_F(SymbianScan, BuildWritesTranslationsAndCompilesThem) {
  ScanAll(*Document);
  ASSERT_EQ(Errors(), "");
  // The quotes in one text need escaping, the umlaut needs the code page, and "o" is a hotkey
  // written in single quotes. "Exit" and "Demo App" are left out and must keep their native text.
  const std::map<std::u16string, std::u16string> Translations = {
      {u"Hello", u"Hallo"}, {u"Open file", u"Datei \u00f6ffnen"}, {u"OK", u"Gut"}, {u"First", u"Erste \"eins\""},
      {u"Two", u"Zwei"}, {u"o", u"f"}};
  for (const auto& [Native, Text] : Translations) {
    TRow* Row = RowOf(*Doc, Native);
    ASSERT_NE(Row, nullptr) << WideToUtf8(Native);
    TTranslation* T = Row->GetTranslation(0);
    // A translation may have no value yet, and the text can be set just after one is created.
    if (!T->GetValue()) T->CreateValue();
    T->GetValue()->SetText(Text);
    T->SetStatus(tsTranslated);
  }
  BuildDocument(*Document, Doc, 0);
  ASSERT_EQ(Errors(), "");
  std::vector<fs::path> Rpps;
  for (const auto& E : fs::recursive_directory_iterator(Folder))
    if (E.path().extension() == ".rpp") Rpps.push_back(E.path());
  // The folder is searched as a whole, so exactly one file also means that the build left no other
  // preprocessed script behind.
  ASSERT_EQ(Rpps.size(), 1u);
  // Translations are put into the preprocessed script and the rest of it is kept, down to the
  // quote style of each hotkey. The expected umlaut is the single byte \xf6. Its literal is split
  // there because the "ff" that follows would otherwise be read as part of the hex escape.
  const std::string Out = ReadBytes(Rpps[0]);
  // Texts are written in the target's code page.
  for (const char* Expected : {"buf = \"Hallo\"", "txt = \"Datei \xf6""ffnen\"", "txt = \"Gut\"",
                               "txt = \"Erste \\\"eins\\\"\"", "txt = \"Zwei\"", "txt = \"Exit\"",
                               "buf = \"Demo App\"", "RESOURCE RSS_SIGNATURE { }",
                               "HOTKEY { command = ECmdOpen; key = 'f'; }", "HOTKEY { key = \"x\"; }"})
    EXPECT_NE(Out.find(Expected), std::string::npos) << Expected << "\n" << Out;
  // The string resource statement must be gone, as its text already stands where it was used.
  EXPECT_EQ(Out.find("rls_string"), std::string::npos) << Out;
  // The resource compiler compiled the localized script.
  const std::string Log = ReadBytes(Folder / "rcomp.log");
  EXPECT_NE(Log.find("-s" + Rpps[0].string()), std::string::npos) << Log;
}

// Both panes come before the bar that refers to them, and r_sub before the pane that cascades to
// it. The scanner therefore has to keep them until the bar is read and then hang them below it.
TEST_F(SymbianScan, PanesReadBeforeTheirBarEndUpUnderIt) {
  WriteBytes(Folder / "data" / "demo.rss", R"(NAME DEMO
RESOURCE MENU_PANE r_sub
    {
    items = { MENU_ITEM { command = ECmdDeep; txt = "Deep"; } };
    }
RESOURCE MENU_PANE r_pane
    {
    items =
        {
        MENU_ITEM { command = ECmdOpen; txt = "Open file"; },
        MENU_ITEM { command = ECmdMore; cascade = r_sub; txt = "More"; }
        };
    }
RESOURCE MENU_BAR r_menubar
    {
    titles = { MENU_TITLE { menu_pane = r_pane; txt = "File"; } };
    }
)");
  // The second pass scans into the existing nodes and must give the same tree, with no item
  // doubled or lost.
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass == 0 ? "first scan" : "rescan");
    ScanAll(*Document);
    ASSERT_EQ(Errors(), "");
    const TNode* Menus = Child(*Doc->GetNode(0), u"Menus");
    ASSERT_NE(Menus, nullptr);
    ASSERT_EQ(Menus->GetNodeCount(), 1) << "the stand-in nodes of the panes are gone";
    auto* Bar = dynamic_cast<TSymbianMenuNode*>(Child(*Menus, u"r_menubar"));
    ASSERT_NE(Bar, nullptr);
    ASSERT_EQ(Bar->GetMenu().GetItemCount(), 1);
    TRadMenuItem* Pane = Bar->GetMenu().GetItem(0);
    EXPECT_EQ(Pane->GetDisplayText(), u"File");
    ASSERT_EQ(Pane->GetItemCount(), 2);
    EXPECT_EQ(Pane->GetItem(0)->GetDisplayText(), u"Open file");
    // This item names r_sub as its cascade, so that pane's items appear below it, one level deeper
    // than the bar's own pane.
    TRadMenuItem* More = Pane->GetItem(1);
    ASSERT_EQ(More->GetItemCount(), 1);
    EXPECT_EQ(More->GetItem(0)->GetDisplayText(), u"Deep");
    // Their rows belong to the bar's node now.
    for (const char16_t* Native : {u"File", u"Open file", u"More", u"Deep"}) {
      TRow* Row = RowOf(*Bar, Native);
      ASSERT_NE(Row, nullptr) << WideToUtf8(Native);
      EXPECT_EQ(Row->GetNode(), Bar);
    }
  }
}

TEST_F(SymbianScan, BuildWritesThePackageAndAifSkeletons) {
  // With German already there, the languages run German, French, Armenian, and the package lists
  // its codes and names in this order.
  Document->AddLanguageById("fr");
  Document->AddLanguageById("hy");  // no Symbian installation code
  ScanAll(*Document);
  ASSERT_EQ(Errors(), "");
  TRow* Name = RowOf(*Doc, u"demo application");
  ASSERT_NE(Name, nullptr);
  // Just the German name is translated. The other two languages fall back to "demo application" in
  // the package.
  TTranslation* German = Name->GetTranslation(0);
  German->CreateValue();
  German->GetValue()->SetText(u"Demo-Anwendung");
  German->SetStatus(tsTranslated);
  BuildDocument(*Document, Doc, 0);
  ASSERT_EQ(Errors(), "");
  const std::string Package = ReadBytes(Folder / "group" / "demo.pkg.ql");
  for (const char* Line : {"; A skeleton installation package file created by Quillory\r\n",
                           "; Warning: Language Armenian does not have a Symbian installation code. Using ??.\r\n",
                           "&GE,FR,??\r\n",
                           "#{\"Demo-Anwendung\", \"demo application\", \"demo application\"},(0x10005B91),1,0,0,TYPE=SISAPP\r\n",
                           "\"demo.app\"-\"!:\\system\\apps\\demo\\demo.app\"\r\n",
                           "}-\"!:\\system\\apps\\demo\\demo.rsc\"\r\n"})
    EXPECT_NE(Package.find(Line), std::string::npos) << Line << "\n" << Package;
  // The captions are separated by commas, so the last language's entry must end without one.
  const std::string Aif = ReadBytes(Folder / "group" / "demoaif.rss.ql");
  for (const char* Line : {"#include <aiftool.rh>\r\n\r\nRESOURCE AIF_DATA\r\n{\r\n  app_uid=0x10005B91;\r\n",
                           "    CAPTION { code=ELangFrench; caption=\"demo\"; },\r\n",
                           "    CAPTION { code=ELangArmenian; caption=\"demo\"; }\r\n  };\r\n  num_icons=2;\r\n"})
    EXPECT_NE(Aif.find(Line), std::string::npos) << Line << "\n" << Aif;
}

TEST_F(SymbianScan, MalformedScriptsAreInvalid) {
  struct TCase {
    const char* Name;
    const char* Script;
  };
  // Every script passes the preprocessor, since a lone slash starts no comment, and then breaks
  // the scanner's grammar at another point: before the end, in place of a value, after a value and
  // inside a list.
  const TCase Cases[] = {
      {"MissingClosingBrace", "RESOURCE DIALOG r_x\n  {\n  title = TITLE_STRUCT { txt = \"Open\"; };\n"},
      {"StraySlashAsValue", "RESOURCE DIALOG r_x\n{\n title = / ;\n}\n"},
      {"StraySlashAfterValue", "RESOURCE TBUF { buf = \"Demo\"/x }\n"},
      {"StraySlashInList", "RESOURCE ARRAY r_a { items = { / }; }\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case needs an empty log, or the message of the one before would satisfy the check.
    Task->ClearLog();
    WriteBytes(Folder / "data" / "demo.rss", C.Script);
    ScanAll(*Document);
    EXPECT_NE(Errors().find("Invalid RSS file!"), std::string::npos) << Errors();
  }
}

TEST_F(SymbianScan, NoSdkNoScan) {
  // No SDK has this name, so the scan ends with a message in the log and does not raise.
  Doc->SdkName = "other";
  ScanAll(*Document);
  EXPECT_NE(Errors().find("No Symbian SDK defined. Can not scan resource files."), std::string::npos) << Errors();
}

}  // namespace ql::xsdtest

namespace ql::xsdtest {

// The emulator is a small script that records its arguments and the two SDK variables, then
// moves the record into place so the test reads it whole.
class SymbianEmulator : public SymbianScan {
 protected:
  void SetUp() override {
    SymbianScan::SetUp();
    const fs::path Script = Folder / "fakeemulator.sh";
    // The record is written under another name and then renamed within the same folder. A test
    // that sees the final name therefore finds the complete text, never half of it.
    WriteBytes(Script, "#!/bin/sh\n{ echo \"argc=$#\"; echo \"EPOCROOT=$EPOCROOT\"; echo \"EPOCDEVICE=$EPOCDEVICE\"; } > '" +
                           (Folder / "emulator.tmp").string() + "'\nmv '" + (Folder / "emulator.tmp").string() +
                           "' '" + Record().string() + "'\n");
    fs::permissions(Script, fs::perms::owner_all);
    Restore();
  }
  // A runnable SDK: the emulator and the application's folder in place.
  void Restore() {
    Sdk().Emulator = (Folder / "fakeemulator.sh").string();
    Sdk().ApplicationDir = (Folder / "sdk" / "epoc32" / "apps").string();
    // Installing copies into this folder but does not create it, so it has to be there beforehand.
    fs::create_directories(Folder / "sdk" / "epoc32" / "apps" / "demo");
  }
  fs::path Record() const { return Folder / "emulator.log"; }
  // The emulator runs on its own; the test waits for its record (generously: this is no timing).
  std::string WaitForRecord() {
    // Looks every 50 milliseconds up to 600 times, so at most about 30 seconds. If no record
    // appears, the empty string makes the calling test fail.
    for (int I = 0; I < 600 && !fs::exists(Record()); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(Record()) ? ReadBytes(Record()) : std::string();
  }
  fs::path Installed() const { return Folder / "sdk" / "epoc32" / "apps" / "demo" / "demo.rsc"; }
};

TEST_F(SymbianEmulator, OriginalIsCompiledCopiedAndRunWithTheSdkVariables) {
  ScanAll(*Document);
  ASSERT_EQ(Errors(), "");
  const char* Before = std::getenv("EPOCROOT");
  // Copied into a string, because the pointer from getenv need not stay valid while the
  // environment is in use. The placeholder text tells an unset variable from an empty one.
  const std::string OldRoot = Before ? Before : "<unset>";
  Doc->OpenOriginal();
  const std::string Log = WaitForRecord();
  // The emulator is started without arguments and learns about the SDK through the two variables
  // alone.
  EXPECT_EQ(Log, "argc=0\nEPOCROOT=" + Sdk().GetEpocRoot() + "\nEPOCDEVICE=S60_2nd:com.nokia.series60\n");
  EXPECT_TRUE(fs::exists(Installed()));
  // The resource compiler compiled the original script.
  EXPECT_NE(ReadBytes(Folder / "rcomp.log").find("-s" + (Folder / "data" / "demo.rpp").string()), std::string::npos);
  const char* After = std::getenv("EPOCROOT");
  EXPECT_EQ(After ? std::string(After) : "<unset>", OldRoot) << "our own environment is left alone";
}

TEST_F(SymbianEmulator, RunInstallsTheCurrentLanguagesResources) {
  ScanAll(*Document);
  ASSERT_EQ(Errors(), "");
  // The localized resources must have been built before Run, which installs the current language's
  // compiled file.
  BuildDocument(*Document, Doc, 0);
  ASSERT_EQ(Errors(), "");
  Document->SetCurrentLanguage(0);
  Doc->Run();
  EXPECT_NE(WaitForRecord(), "");
  ASSERT_TRUE(fs::exists(Installed()));
  // The localized build's compiled file, not the original's.
  const fs::path Localized =
      fs::path(Doc->GetLocalizedFile().GetLocalizedFileName((Folder / "data" / "demo.rss").string(),
                                                            Document->GetLanguage(0), false))
          .replace_extension(".rsc");
  ASSERT_TRUE(fs::exists(Localized)) << Localized;
  EXPECT_EQ(ReadBytes(Installed()), ReadBytes(Localized));
}

TEST_F(SymbianEmulator, MissingPiecesRaiseAndStartNothing) {
  enum TBreak { NoEmulator, NoApplicationDir, NoOwnFolder };
  // Inside this test the name hides the document's TRow class, which is not needed here.
  struct TRow {
    const char* Name;
    TBreak Break;
    const char* Message;
  } const Rows[] = {
      {"no emulator program", NoEmulator, "No Symbian emulator specified"},
      {"no application folder", NoApplicationDir, "No Symbian emulator specified"},
      {"application's own folder missing", NoOwnFolder, "Could not copy"},
  };
  ScanAll(*Document);
  ASSERT_EQ(Errors(), "");
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    // Puts back whatever the previous row broke, so each row tests a single missing piece.
    Restore();
    // A path that is set but leads to no file counts the same as no emulator at all.
    if (Row.Break == NoEmulator) Sdk().Emulator = (Folder / "none.sh").string();
    if (Row.Break == NoApplicationDir) Sdk().ApplicationDir.clear();
    // The original is still compiled here, and the failure comes when its resource is copied to
    // the missing folder, before the emulator would start.
    if (Row.Break == NoOwnFolder) fs::remove_all(Folder / "sdk" / "epoc32" / "apps" / "demo");
    try {
      Doc->OpenOriginal();
      // Unlike FAIL, this records the failure and lets the remaining rows run.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(Row.Message), std::string::npos) << WideToUtf8(E.Message());
    }
    EXPECT_FALSE(fs::exists(Record()));
  }
}

}  // namespace ql::xsdtest
