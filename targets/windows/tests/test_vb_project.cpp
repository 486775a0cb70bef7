// Visual Basic projects scanned and built: every listed file becomes a node of its kind, the
// localized project points at the localized files, untranslated forms come back byte for byte,
// and the development environment is started with an argument vector.
#include "vcl_vb_test_support.h"

#include <sys/stat.h>

#include "core/small_utils.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "forms/control_variants.h"
#include "targets/windows/mvb_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_options.h"
#include "targets/windows/vb_targets.h"

namespace ql::vclvbtest {

namespace {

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

class VbProjectScan : public VclVbTest {
 protected:
  void SetUp() override {
    VclVbTest::SetUp();
    for (const char* Name : {"orders.vbp", "order.frm", "order.frx", "about.frm", "modMain.bas", "clsData.cls"})
      fs::copy_file(DataPath(std::string("vb/") + Name), Folder / Name);
    SetGlobalOptions(QlCreate<TOptions>());
  }

  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  template <class T>
  T* AddTarget(TDocument& Document, const std::string& Name) {
    auto Target = QlCreate<T>();
    T* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();
    Raw->SetFileName((Folder / Name).string());
    return Raw;
  }

  std::vector<std::string> Lines(int Kind) const {
    std::vector<std::string> Result;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == Kind) Result.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Result;
  }

  TVbOptions& VbOptions() { return *dynamic_cast<TVbOptions*>(GlobalOptions()->GetSection("vb")); }

  // A stand-in for the development environment: records its folder and arguments, one a line.
  std::string FakeTool(const std::string& Name, int ExitCode = 0) {
    const fs::path Script = Folder / Name;
    WriteBytes(Script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"" + (Folder / (Name + ".args")).string() +
                           "\"\nexit " + std::to_string(ExitCode) + "\n");
    chmod(Script.c_str(), 0755);
    return Script.string();
  }
};

TEST_F(VbProjectScan, EveryListedFileBecomesANodeOfItsKind) {
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  ScanAll(*Document);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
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
  BuildDocument(*Document, Target, -1);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  const std::string Project = ReadBytes(Folder / "orders.vbp");
  std::string Expected = Project;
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
  Target->SetDisabledResources((1u << vrModule) | (1u << vrClass));
  Target->ExcludeFiles = {"*ABOUT.*"};
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(Nodes(*Target),
            "Forms (TVbFolder)\n"
            "  order.frm (TVbFormNode)\n"
            "    Menu (TVbMenuNode)\n"
            "    Source (TVbSourceNode)\n");
  const std::string Built = ReadBytes(Folder / "fi" / "orders.vbp");
  EXPECT_NE(Built.find("\r\nform=..\\about.frm\r\n"), std::string::npos) << "excluded: the original file";
  EXPECT_NE(Built.find("\r\nModule=modMain; modMain.bas\r\n"), std::string::npos) << "disabled: still rewritten";
  EXPECT_FALSE(fs::exists(Folder / "fi" / "about.frm"));
  EXPECT_FALSE(fs::exists(Folder / "fi" / "modMain.bas"));
}

TEST_F(VbProjectScan, CompileRunsTheToolWithMakeAndTheBareProjectName) {
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TVisualBasicProjectTarget>(*Document, "orders.vbp");
  VbOptions().VbPath = FakeTool("vb6 tool");
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(Folder / "vb6 tool.args"), (Folder / "fi").string() + "\n/make\norders.vbp\n");
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});

  // eMbedded Visual Basic uses its own path; without one the build ends with a hint.
  auto Second = NewDocument({"fi"});
  auto* Embedded = AddTarget<TEmbeddedVisualBasicProjectTarget>(*Second, "orders.vbp");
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
