// Visual Basic projects scanned and built: every listed file becomes a node of its kind, the
// localized project points at the localized files, untranslated forms come back byte for byte,
// and the development environment is started with an argument vector.
#include "document/tests/test_rows.h"
#include "vcl_vb_test_support.h"

#include <sys/stat.h>

#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/source_scanner.h"
#include "forms/control_variants.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/tool_status_bars.h"
#include "targets/windows/mvb_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_options.h"
#include "targets/windows/vb_targets.h"

namespace ql::vclvbtest {

namespace {

// Walks depth first and writes a node before its children, two spaces per level, so the result can
// be compared with an indented tree literal. The class name in brackets is the run-time class,
// which lets one comparison check both structure and node kinds. Node itself is not printed.
void DumpNodes(const TNode& Node, int Depth, std::string& Out) {
  for (int I = 0; I < Node.GetNodeCount(); ++I) {
    const TNode* Child = Node.GetNode(I);
    Out += std::string(static_cast<size_t>(Depth) * 2, ' ') + WideToUtf8(Child->GetNameField()) + " (" +
           Child->ClassType().Name + ")\n";
    DumpNodes(*Child, Depth + 1, Out);
  }
}

std::string Nodes(const TNode& Node) {
  std::string Out;
  DumpNodes(Node, 0, Out);
  return Out;
}

}  // namespace

// Each test works on its own copies of the sample project, because tests overwrite, extend or
// build next to these files. Documents and targets are made per test through NewDocument and
// AddTarget, while the log and the options belong to the fixture and last for the whole test.
class VbProjectScan : public VclVbTest {
 protected:
  void SetUp() override {
    VclVbTest::SetUp();
    for (const char* Name : {"orders.vbp", "order.frm", "order.frx", "about.frm", "modMain.bas", "clsData.cls"})
      fs::copy_file(DataPath(std::string("vb/") + Name), Folder / Name);
    // A fresh options object per test keeps a tool path set through VbOptions() in one test from
    // being seen by the next.
    SetGlobalOptions(QlCreate<TOptions>());
  }

  // The order of the ids matters: a language's position here is the index later given to
  // BuildDocument and Translate. With {"fi", "ru"}, 0 means Finnish and 1 means Russian, and
  // BuildDocument takes -1 to build them all.
  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  // Makes a target of type T on a file in the test folder and returns a borrowed pointer. The
  // unique_ptr lets go only after SetDocument has returned, so a throw there still frees the
  // target. The name may also be a pattern such as "*.frm".
  template <class T>
  T* AddTarget(TDocument& Document, const std::string& Name) {
    auto Target = QlCreate<T>();
    T* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();
    Raw->SetFileName((Folder / Name).string());
    return Raw;
  }

  // Filters the task's log by kind and keeps the order of arrival. The log is not cleared between
  // scans and builds of one test, so a test that runs two documents sees the lines of both and
  // looks at the last one.
  std::vector<std::string> Lines(int Kind) const {
    std::vector<std::string> Result;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == Kind) Result.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Result;
  }

  // The cast result is dereferenced at once, so the "vb" section must be registered and be a
  // TVbOptions.
  TVbOptions& VbOptions() { return *dynamic_cast<TVbOptions*>(GlobalOptions()->GetSection("vb")); }

  // A stand-in for the development environment: records its folder and arguments, one a line.
  std::string FakeTool(const std::string& Name, int ExitCode = 0) {
    // The script writes its working folder first and then each argument on a line of its own to
    // "<Name>.args". The quotes around "$@" keep an argument with blanks on one line, so a wrongly
    // split argument would show up as an extra line.
    const fs::path Script = Folder / Name;
    WriteBytes(Script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"" + (Folder / (Name + ".args")).string() +
                           "\"\nexit " + std::to_string(ExitCode) + "\n");
    // Without the execute bit the build could not start the script as a program.
    chmod(Script.c_str(), 0755);
    return Script.string();
  }
};

TEST_F(VbProjectScan, EveryListedFileBecomesANodeOfItsKind) {
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  ScanAll(*Document);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  // The groups and the files in them are expected in alphabetical order. Only order.frm has child
  // nodes: it holds a menu and code behind the form, while about.frm yields neither.
  EXPECT_EQ(Nodes(*Target),
            "Classes (TVbFolder)\n"
            "  clsData.cls (TVbModuleNode)\n"
            "Forms (TVbFolder)\n"
            "  about.frm (TVbFormNode)\n"
            "  order.frm (TVbFormNode)\n"
            "    Menu (TVbMenuNode)\n"
            "    Source (TVbSourceNode)\n"
            "Modules (TVbFolder)\n"
            "  modMain.bas (TVbModuleNode)\n");
  auto* Form = dynamic_cast<TVbFormNode*>(Target->FindNode(u"order.frm", nullptr, true));
  ASSERT_NE(Form, nullptr);
  // The lookups go one level at a time, so they also prove the nesting: the option button must be
  // found below the frame, not directly below the form. Its name is optSize in the file, and Index
  // 1 makes it optSize1.
  const TRadComponent* Frame = Form->GetForm().FindChildComponent(u"fraOptions", "VB.Frame");
  ASSERT_NE(Frame, nullptr);
  EXPECT_NE(Frame->FindChildComponent(u"optSize1", "VB.OptionButton"), nullptr) << "index appended";
  const TRadComponent* Menu = Form->GetForm().FindChildComponent(u"Menu", {});
  ASSERT_NE(Menu, nullptr) << "top-level menu blocks gather below one menu";
  ASSERT_NE(Menu->FindChildComponent(u"mnuFile", "VB.Menu"), nullptr);
  EXPECT_NE(Menu->FindChildComponent(u"mnuFile", "VB.Menu")->FindChildComponent(u"mnuFileExit", "VB.Menu"), nullptr);
}

TEST_F(VbProjectScan, UntranslatedBuildForTwoLanguages) {
  auto Document = NewDocument({"fi", "de"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  Target->SetCompile(false);
  ScanAll(*Document);
  // Language index -1 builds every language of the document, so one call fills both the fi and the
  // de folder.
  BuildDocument(*Document, Target, -1);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  const std::string Project = ReadBytes(Folder / "orders.vbp");
  std::string Expected = Project;
  // The one expected difference in the project file: the Class line has two blanks after the
  // semicolon and is written back with one. The replaced text is 27 characters long: 14 up to the
  // semicolon, 2 blanks and 11 for the file name.
  Expected.replace(Expected.find("Class=clsData;  clsData.cls"), 27, "Class=clsData; clsData.cls");
  for (const char* Id : {"fi", "de"}) {
    SCOPED_TRACE(Id);
    EXPECT_EQ(ReadBytes(Folder / Id / "orders.vbp"), Expected);
    for (const char* Name : {"order.frm", "order.frx", "about.frm", "modMain.bas", "clsData.cls"})
      EXPECT_EQ(ReadBytes(Folder / Id / Name), ReadBytes(Folder / Name)) << Name;
  }
}

TEST_F(VbProjectScan, DisabledAndExcludedFiles) {
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  Target->SetCompile(false);
  // Disabled resources are a bit mask with one bit per resource kind, so the kinds are shifted
  // into place and combined.
  Target->SetDisabledResources((1u << vrModule) | (1u << vrClass));
  // The pattern is in capitals and the file is about.frm, so the exclusion has to ignore case to
  // match.
  Target->ExcludeFiles = {"*ABOUT.*"};
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(Nodes(*Target),
            "Forms (TVbFolder)\n"
            "  order.frm (TVbFormNode)\n"
            "    Menu (TVbMenuNode)\n"
            "    Source (TVbSourceNode)\n");
  // The two ways of leaving a file out differ in the built project. The excluded form is referred
  // to one folder up, where the original lies, while the disabled module keeps a plain local name.
  // Neither file is written to the language folder.
  const std::string Built = ReadBytes(Folder / "fi" / "orders.vbp");
  EXPECT_NE(Built.find("\r\nform=..\\about.frm\r\n"), std::string::npos) << "excluded: the original file";
  EXPECT_NE(Built.find("\r\nModule=modMain; modMain.bas\r\n"), std::string::npos) << "disabled: still rewritten";
  EXPECT_FALSE(fs::exists(Folder / "fi" / "about.frm"));
  EXPECT_FALSE(fs::exists(Folder / "fi" / "modMain.bas"));
}

TEST_F(VbProjectScan, CompileRunsTheToolWithMakeAndTheBareProjectName) {
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  // The tool's name holds a blank on purpose: it must reach the system as one program path.
  // SetCompile is not called in this test, so it also relies on compiling being on by default.
  VbOptions().VbPath = FakeTool("vb6 tool");
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  // The tool must run inside the language folder, since it gets the project name without a path.
  // The recorded lines are therefore the fi folder, "/make" and "orders.vbp", in that order.
  EXPECT_EQ(ReadBytes(Folder / "vb6 tool.args"), (Folder / "fi").string() + "\n/make\norders.vbp\n");
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});

  // eMbedded Visual Basic uses its own path; without one the build ends with a hint.
  auto Second = NewDocument({"fi"});
  auto* Embedded = AddTarget<TEmbeddedVisualBasicProjectTarget>(*Second, "orders.vbp");
  // VbPath is still set from the first half, so the hint also shows that the embedded target does
  // not fall back on it. The hint is read from the end of the log because the log still holds the
  // lines of the first build.
  BuildDocument(*Second, Embedded, 0);
  const std::vector<std::string> Hints = Lines(lkHint);
  ASSERT_FALSE(Hints.empty());
  EXPECT_NE(Hints.back().find("No eMbedded Visual Basic executable pathname given"), std::string::npos);
}

TEST_F(VbProjectScan, ProjectFilesOfMobileVbAreLeftToItsTarget) {
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  EXPECT_EQ(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), {}, false),
            Utf8ToWide((Folder / "orders.vbp").string()));
  // Adding the section is the only change between the calls, so the answer must come from reading
  // the project file again. Before it, the result is the given folder plus the file name; after
  // it, an empty name means that this target produces no such file.
  WriteBytes(Folder / "orders.vbp", ReadBytes(Folder / "orders.vbp") + "[AppForge Global]\r\nTargetDevice=PalmOS-DragonBall\r\n");
  EXPECT_EQ(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), {}, false), u"");
  EXPECT_EQ(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), {}, true), u"") << "never loose";
}

TEST_F(VbProjectScan, AMalformedFormEndsThePassWithItsMessage) {
  WriteBytes(Folder / "about.frm", "VERSION 5.00\r\nBegin VB.Form frmAbout\r\n  Caption \"x\"\r\nEnd\r\n");
  auto Document = NewDocument({"fi"});
  AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  ScanAll(*Document);
  const std::vector<std::string> Errors = Lines(lkError);
  ASSERT_FALSE(Errors.empty());
  EXPECT_NE(Errors.back().find("property line without \"=\" (line 3)"), std::string::npos) << Errors.back();
}

}  // namespace ql::vclvbtest

namespace ql::vclvbtest {

TEST_F(VbProjectScan, FormTargetReadsItsOwnFileAndUnmappedControlsAre400Twips) {
  // The panel states no size, so both its width and its height must come out as the 400 of the
  // default control. The label follows it in the text and therefore gets the zero-based index 1.
  WriteBytes(Folder / "one.frm",
             "VERSION 5.00\r\nBegin VB.Form F\r\n Begin Threed.SSPanel pnl\r\n End\r\n Begin VB.Label l\r\n End\r\nEnd\r\n");
  WriteBytes(Folder / "two.frm", "VERSION 5.00\r\nBegin VB.Form G\r\nEnd\r\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicFormTarget>(*Document, "one.frm");
  ScanAll(*Document);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  auto* Panel = dynamic_cast<TRadDefaultControl*>(Target->GetForm().FindChildComponent(u"pnl", "Threed.SSPanel"));
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(Panel->GetNativeWidth(), 400);
  EXPECT_EQ(Panel->GetNativeHeight(), 400);
  EXPECT_EQ(Target->GetForm().FindChildComponent(u"l", "VB.Label")->GetIndex(), 1) << "file order";
  EXPECT_EQ(Target->GetNodeCount(), 0) << "one file: the target's own form";

  // With a pattern every file becomes a form node.
  auto Second = NewDocument({"fi"});
  // The pattern also matches the two sample forms copied by SetUp, so four nodes are expected.
  // Here the forms hang below the target as nodes, whereas with a single file the form is reached
  // through GetForm() and the node count is 0.
  auto* Both = AddTarget<TVisualBasicFormTarget>(*Second, "*.frm");
  ScanAll(*Second);
  EXPECT_EQ(Nodes(*Both),
            "about.frm (TVbFormNode)\n"
            "one.frm (TVbFormNode)\n"
            "order.frm (TVbFormNode)\n"
            "  Menu (TVbMenuNode)\n"
            "  Source (TVbSourceNode)\n"
            "two.frm (TVbFormNode)\n");
}

}  // namespace ql::vclvbtest

namespace ql::vclvbtest {

namespace {

// Looks through a node's own rows before going down to its children and returns the first row
// whose native text matches exactly, compared as UTF-8. Null means that no row has the text, which
// tests use to show that a value was not taken up.
TRow* FindNative(const TNode& Node, const std::string& Text) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (WideToUtf8(Node.GetRow(I)->GetNative()->GetText()) == Text) return Node.GetRow(I);
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TRow* Row = FindNative(*Node.GetNode(I), Text)) return Row;
  return nullptr;
}

using ::ql::testrows::Translate;

}  // namespace

TEST_F(VbProjectScan, TranslatedCaptionsAreWrittenInTheLanguagesCodePage) {
  auto Document = NewDocument({"fi", "ru"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  Target->SetCompile(false);
  ScanAll(*Document);
  Translate(FindNative(*Target, "Order \"Entry\" Form"), 0, u"Tilauksen \"sy\u00f6tt\u00f6\"");
  // The search text is UTF-8, so the accented letter takes two bytes here, while the form file
  // holds it as the single byte E9.
  Translate(FindNative(*Target, "Caf\xc3\xa9 au lait"), 1, u"\u041a\u043e\u0444\u0435");
  EXPECT_NE(FindNative(*Target, "3195"), nullptr) << "ClientHeight: the control's own link";
  EXPECT_EQ(FindNative(*Target, "3"), nullptr) << "other numbers are rows only when the mapping includes them";
  BuildDocument(*Document, Target, -1);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  const std::string Original = ReadBytes(Folder / "order.frm");
  std::string Fi = Original;
  Fi.replace(Fi.find("\"Order \"\"Entry\"\" Form\""), 22, "\"Tilauksen \"\"sy\xf6tt\xf6\"\"\"");
  EXPECT_EQ(ReadBytes(Folder / "fi" / "order.frm"), Fi);
  std::string Ru = Original;
  // The Russian form changes only in this caption and keeps the English title, because that row
  // was translated for language 0 alone. The four Cyrillic letters become the bytes CA EE F4 E5 of
  // code page 1251, in place of 14 bytes including the quotes.
  Ru.replace(Ru.find("\"Caf\xe9 au lait\""), 14, "\"\xca\xee\xf4\xe5\"");
  EXPECT_EQ(ReadBytes(Folder / "ru" / "order.frm"), Ru);
}

TEST_F(VbProjectScan, CommonControlsTakeTheirGroups) {
  fs::copy_file(DataPath("vb/controls.frm"), Folder / "controls.frm");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicFormTarget>(*Document, "controls.frm");
  ScanAll(*Document);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  TVbForm& Form = Target->GetForm();

  auto* List = dynamic_cast<TRadListView*>(Form.FindChildComponent(u"lvwItems", "MSComctlLib.ListView"));
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->GetViewStyle(), vsReport);
  ASSERT_EQ(List->GetBlockCount(), 2);
  // Blocks are counted from 0 but the names in the form from 1, so block 1 is "ColumnHeader(2)".
  auto* Column = dynamic_cast<TRadListColumn*>(List->GetBlock(1));
  ASSERT_NE(Column, nullptr);
  EXPECT_EQ(Column->GetNameField(), u"ColumnHeader(2)");
  EXPECT_EQ(Column->GetCaptionLink()->GetName(), u"Text");
  EXPECT_EQ(Column->GetCaptionLink()->GetNative(), u"Size");
  EXPECT_EQ(Column->GetWidth(), 1200);

  auto* Status = dynamic_cast<TRadStatusBar*>(Form.FindChildComponent(u"sbrMain", "MSComctlLib.StatusBar"));
  ASSERT_NE(Status, nullptr);
  EXPECT_FALSE(Status->GetSimplePanel());
  ASSERT_NE(Status->CurrentPanel, nullptr);
  // The panel's shown text is the one stored under TextSave, so that is the link a translation has
  // to go through.
  EXPECT_EQ(Status->CurrentPanel->GetTextLink()->GetName(), u"TextSave");
  EXPECT_EQ(Status->CurrentPanel->GetDisplayText(), u"Ready");

  auto* Bar = dynamic_cast<TRadToolBar*>(Form.FindChildComponent(u"tbrMain", "MSComctlLib.Toolbar"));
  ASSERT_NE(Bar, nullptr);
  EXPECT_TRUE(Bar->GetFlat());
  // Items that are stored in a property group become child components named by the group path,
  // here the group Buttons and its member Button1. The tab strip below follows the same scheme.
  ASSERT_NE(Bar->FindChildComponent(u"Buttons.Button1", {}), nullptr);
  EXPECT_EQ(Bar->FindChildComponent(u"Buttons.Button1", {})->GetVisibleText(), u"Open");

  auto* Tabs = Form.FindChildComponent(u"tabPages", "MSComctlLib.TabStrip");
  ASSERT_NE(Tabs, nullptr);
  ASSERT_NE(Tabs->FindChildComponent(u"Tabs.Tab2", {}), nullptr);
  EXPECT_EQ(Tabs->FindChildComponent(u"Tabs.Tab2", {})->GetVisibleText(), u"Advanced");

  // A VB.Line is stored by its end points X1, Y1, X2 and Y2 and has no Left or Width, so these
  // values are derived. A left edge of 120 and a width of 5760 put the other end at 5880.
  auto* Line = dynamic_cast<TRadControl*>(Form.FindChildComponent(u"linSeparator", "VB.Line"));
  ASSERT_NE(Line, nullptr);
  EXPECT_EQ(Line->GetNativeLeft(), 120);
  EXPECT_EQ(Line->GetNativeWidth(), 5760);
  EXPECT_EQ(Line->GetNativeHeight(), 10);

  auto* Scroll = dynamic_cast<TRadScrollBar*>(Form.FindChildComponent(u"vsbPos", "VB.VScrollBar"));
  ASSERT_NE(Scroll, nullptr);
  EXPECT_EQ(Scroll->GetKind(), sbVertical);

  auto* Check = dynamic_cast<TRadCaptionControl*>(Form.FindChildComponent(u"chkAgree", "VB.CheckBox"));
  ASSERT_NE(Check, nullptr);
  EXPECT_TRUE(Check->GetWordWrap());
  EXPECT_EQ(FindNative(*Target, "   "), nullptr) << "blanks only: no row";
}

}  // namespace ql::vclvbtest

namespace ql::vclvbtest {

namespace standin {
// The root item class of the source-code targets, known to the Visual Basic nodes by name only.
class TSourceItem : public TElement {
  QL_CLASS(TSourceItem, TElement)
};
}  // namespace standin

// The code behind a form and the modules go through the source scanner that the source-code
// targets install; a stand-in shows what it gets and that its text is written back.
TEST_F(VbProjectScan, CodeSectionsAndModulesGoThroughTheInstalledSourceScanner) {
  // The nodes find the item class by its name, so it has to be registered before the build asks
  // for it.
  ClassRegistry().Register(standin::TSourceItem::StaticClass());
  std::vector<std::string> Scanned;
  // Two callbacks are installed: the first gets a piece of code as text and returns the text to
  // write, the second gets an input and an output file name. Both append to Scanned, so its order
  // shows which ran first.
  SetSourceItemScan({[&](TTarget&, TElement&, const TSourceCode& Code, const WideString& Text) {
                       EXPECT_EQ(Code.Language, sclBasic);
                       Scanned.push_back(WideToUtf8(Text));
                       WideString Built = Text;
                       const size_t At = Built.find(u"Order saved");
                       // The check against npos is needed because replace() throws on that
                       // position. The length 11 covers "Order saved".
                       if (At != WideString::npos) Built.replace(At, 11, u"Tilaus tallennettu");
                       return Built;
                     },
                     [&](TTarget&, TElement&, const TSourceCode&, const AnsiString& Input, const AnsiString& Output) {
                       Scanned.push_back(std::filesystem::path(Input).filename().string() + " -> " +
                                         (Output.empty() ? "" : std::filesystem::path(Output).filename().string()));
                     }});
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  Target->SetCompile(false);
  Target->SetDisabledResources(1u << vrClass);
  // There is no scan before the build, so each callback runs once. Classes are disabled above,
  // which leaves two entries: the code of order.frm and modMain.bas.
  BuildDocument(*Document, Target, 0);
  // The callbacks hold references to locals of this test but are installed globally, so they must
  // be removed before it returns. This stands before the ASSERT below, which would leave the
  // function early on failure.
  SetSourceItemScan({});
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  ASSERT_EQ(Scanned.size(), 2u);
  // The code arrives without the form block and starts at its first statement, with its CR LF
  // breaks intact. The module, in contrast, is handed over by file name and not as text.
  EXPECT_EQ(Scanned[0],
            "Option Explicit\r\n\r\nPrivate Sub cmdOK_Click()\r\n    MsgBox \"Order saved\", vbInformation\r\n    Unload "
            "Me\r\nEnd Sub\r\n");
  EXPECT_EQ(Scanned[1], "modMain.bas -> modMain.bas");
  std::string Expected = ReadBytes(Folder / "order.frm");
  Expected.replace(Expected.find("Order saved"), 11, "Tilaus tallennettu");
  EXPECT_EQ(ReadBytes(Folder / "fi" / "order.frm"), Expected);
}

}  // namespace ql::vclvbtest
