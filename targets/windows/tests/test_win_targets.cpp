// Windows binary and resource-script targets in the project file: every resource node kind
// loads and saves back unchanged, the stored settings and their defaults, older forms.
#include <algorithm>
#include <functional>

#include "core/fonts.h"
#include "document/languages.h"
#include "forms/rad_menus.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

const fs::path Examples = (fs::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "examples").lexically_normal();

std::string Project(const std::string& Targets) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" "
         "version=\"6.2.21\">\n  <lang id=\"de\"/>\n" +
         Targets + "</document>\n";
}

template <class T>
T& TargetAt(const TDocument& Document, int Index) {
  auto* Target = dynamic_cast<T*>(Document.GetTarget(Index));
  if (!Target) throw std::runtime_error("unexpected target class");
  return *Target;
}

}  // namespace

class WindowsProjects : public WinTest {};

TEST_F(WindowsProjects, EveryKindLoadsAndSavesBackUnchanged) {
  for (const fs::path& File : {Examples / "windows.qpr"}) {
    SCOPED_TRACE(File.string());
    const auto [Original, Saved] = LoadAndSave(File);
    EXPECT_EQ(WithoutDocumentDate(Saved), WithoutDocumentDate(Original));
  }
}

// An accelerator table stands for its node's own element: a row right under the node (a file
// edited by hand) stays one row through any number of loads and saves.
TEST_F(WindowsProjects, RowsUnderAnAcceleratorNodeAreNotDoubled) {
  const std::string Original = Project(
      "  <target name=\"a.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\">\n"
      "    <node name=\"Accelerators\" class=\"TWinBinaryAcceleratorFolder\">\n"
      "      <node name=\"101\" class=\"TWinBinaryAcceleratorNode\" reskind=\"rkAccelerator\" resid=\"101\">\n"
      "        <row name=\"Flags\" class=\"TIntegerLink\">128</row>\n"
      "        <item name=\"40001\" id=\"40001\">\n"
      "          <row name=\"Ansi\" class=\"TIntegerLink\">70</row>\n"
      "        </item>\n"
      "      </node>\n"
      "    </node>\n"
      "  </target>\n");
  WriteBytes(Folder / "round0.qpr", Original);
  std::vector<std::string> Saves;
  for (int Round = 0; Round < 3; ++Round) {
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile((Folder / ("round" + std::to_string(Round) + ".qpr")).string());
    const fs::path Saved = Folder / ("round" + std::to_string(Round + 1) + ".qpr");
    Document->SaveToFile(Saved.string());
    Saves.push_back(WithoutDocumentDate(ReadBytes(Saved)));
  }
  const std::string& Last = Saves.back();
  size_t Rows = 0;
  for (size_t At = Last.find("<row name=\"Flags\""); At != std::string::npos; At = Last.find("<row name=\"Flags\"", At + 1))
    ++Rows;
  EXPECT_EQ(Rows, 1u) << Last;
  EXPECT_NE(Last.find(">70</row>"), std::string::npos) << Last;
  EXPECT_EQ(Saves[1], Saves[0]);
  EXPECT_EQ(Saves[2], Saves[1]);
}

TEST_F(WindowsProjects, KindNamesAndPlatform) {
  auto Document = LoadProject(Project(
      "  <target name=\"a.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\" platform=\"ce\"/>\n"
      "  <target name=\"b.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"b.exe\" platform=\"ARM\"/>\n"
      "  <target name=\"c.exe\" class=\"TVisualBasicBinaryTarget\" filename=\"c.exe\"/>\n"
      "  <target name=\"d.rc\" class=\"TWinRcTarget\" filename=\"d.rc\"/>\n"));
  auto& Ce = TargetAt<TWindowsResourceBinaryTarget>(*Document, 0);
  EXPECT_EQ(Ce.GetKindName(), "Windows CE binary file");
  EXPECT_NE(ToXml(Ce).find("platform=\"CE\""), std::string::npos);
  auto& Arm = TargetAt<TWindowsResourceBinaryTarget>(*Document, 1);
  EXPECT_EQ(Arm.GetKindName(), "Windows binary file");
  EXPECT_EQ(ToXml(Arm).find("platform="), std::string::npos);
  EXPECT_EQ(Document->GetTarget(2)->GetKindName(), "Visual Basic binary file");
  EXPECT_EQ(Document->GetTarget(3)->GetKindName(), "Windows resource file");

  Document->SetModified(false);
  Arm.SetPlatform(1);
  EXPECT_TRUE(Document->GetModified());
  EXPECT_EQ(Arm.GetKindName(), "Windows CE binary file");
}

TEST_F(WindowsProjects, DefaultsWriteNothing) {
  auto Document = LoadProject(Project(
      "  <target name=\"a.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\"/>\n"));
  auto& Target = TargetAt<TWindowsResourceBinaryTarget>(*Document, 0);
  EXPECT_TRUE(Target.GetCopyAllResources());
  EXPECT_TRUE(Target.GetRootResources());
  EXPECT_FALSE(Target.GetWriteEmbeddedResourceFile());
  EXPECT_EQ(Target.GetFonts().GetPurpose(), fpWindows);
  const std::string Xml = ToXml(Target);
  for (const char* Absent : {"copyallresources", "rootresources", "writeembeddedresourcefile", "<resources",
                             "<excludeddatatypes", "<fonts", "outputitems"})
    EXPECT_EQ(Xml.find(Absent), std::string::npos) << Absent;
}

TEST_F(WindowsProjects, DisabledResourceForms) {
  struct Row {
    const char* Case;
    const char* Element;
    TResourceValue Disabled;
  } Rows[] = {
      {"older kind", "<disabled kind=\"rkDialog\"/>", TResourceValue::Number(5)},
      {"older unknown kind", "<disabled kind=\"rkNoSuchKind\"/>", TResourceValue::Number(0)},
      {"older custom kind", "<disabled kind=\"rkCustom\"/>", TResourceValue::Number(0)},
      {"named type", "<disabled name=\"AVI\"/>", TResourceValue::Text("AVI")},
      {"numbered type", "<disabled id=\"2\"/>", TResourceValue::Number(2)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    auto Document = LoadProject(Project(std::string("  <target name=\"a.exe\" class=\"TWindowsResourceBinaryTarget\" "
                                                    "filename=\"a.exe\">\n    <resources>\n      ") +
                                        R.Element + "\n      <other id=\"9\"/>\n    </resources>\n  </target>\n"));
    const TWinResourceItems& Disabled = TargetAt<TWindowsTarget>(*Document, 0).GetDisabledResources();
    ASSERT_EQ(Disabled.Count(), 1);
    EXPECT_TRUE(Disabled.Items(0)->Matches(R.Disabled));
  }
}

TEST_F(WindowsProjects, CompatibilityComparesTheSettings) {
  auto OwnedA = QlCreate<TWindowsResourceBinaryTarget>();
  auto OwnedB = QlCreate<TWindowsResourceBinaryTarget>();
  TWindowsResourceBinaryTarget& A = *OwnedA;
  TWindowsResourceBinaryTarget& B = *OwnedB;
  A.SetFileName(InFolder("a.exe"));
  B.SetFileName(InFolder("a.exe"));
  EXPECT_TRUE(A.IsCompatible(B));
  B.GetDisabledResources().AddValue(TResourceValue::Number(6));
  EXPECT_FALSE(A.IsCompatible(B));
  A.GetDisabledResources().AddValue(TResourceValue::Number(6));
  EXPECT_TRUE(A.IsCompatible(B));
  B.SetPlatform(1);
  EXPECT_FALSE(A.IsCompatible(B));
  B.SetPlatform(0);
  B.SetRootResources(false);
  EXPECT_FALSE(A.IsCompatible(B));
}

TEST_F(WindowsProjects, FolderNamesFromTheirTypes) {
  auto Document = LoadProject(Project(
      "  <target name=\"a.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\">\n"
      "    <node class=\"TWinBinaryCustomFolder\" resourcetype=\"HTML\"/>\n"
      "    <node class=\"TWinBinaryCustomFolder\" resourceid=\"240\"/>\n"
      "    <node class=\"TWinBinaryVersionFolder\"/>\n"
      "  </target>\n"
      "  <target name=\"b.rc\" class=\"TWinRcTarget\" filename=\"b.rc\">\n"
      "    <node name=\"Strings\" class=\"TWinRcFolder\"/>\n"
      "    <node name=\"Menus\" class=\"TWinRcFolder\"/>\n"
      "  </target>\n"));
  const TTarget* Binary = Document->GetTarget(0);
  ASSERT_EQ(Binary->GetNodeCount(), 3);
  EXPECT_EQ(Binary->GetNode(0)->GetNameField(), u"240");
  EXPECT_EQ(Binary->GetNode(1)->GetNameField(), u"HTML");
  EXPECT_EQ(Binary->GetNode(1)->GetCaption(), u"HTML");
  EXPECT_EQ(Binary->GetNode(2)->GetNameField(), u"Versions");
  const TTarget* Script = Document->GetTarget(1);
  ASSERT_EQ(Script->GetNodeCount(), 2);
  EXPECT_STREQ(Script->GetNode(0)->ClassName(), "TWinRcMenuFolder");
  EXPECT_STREQ(Script->GetNode(1)->ClassName(), "TWinRcStringFolder");
}

TEST_F(WindowsProjects, OlderClassNamesLoadAsTheirSuccessors) {
  auto Document = LoadProject(Project(
      "  <target name=\"a.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\">\n"
      "    <node name=\"Dialogs\" class=\"TWinCppFormFolder\">\n"
      "      <node name=\"100\" class=\"TWinCppFormNode\"/>\n"
      "    </node>\n"
      "    <node name=\"Strings\" class=\"TWinStringFolder\">\n"
      "      <node name=\"7\" class=\"TWinStringNode\"><row name=\"96\">Hello</row></node>\n"
      "    </node>\n"
      "  </target>\n"));
  const TTarget* Target = Document->GetTarget(0);
  ASSERT_EQ(Target->GetNodeCount(), 2);
  EXPECT_STREQ(Target->GetNode(0)->ClassName(), "TWinBinaryDialogFolder");
  EXPECT_STREQ(Target->GetNode(0)->GetNode(0)->ClassName(), "TWinBinaryDialogNode");
  EXPECT_STREQ(Target->GetNode(1)->ClassName(), "TWinBinaryStringFolder");
  EXPECT_STREQ(Target->GetNode(1)->GetNode(0)->ClassName(), "TWinBinaryStringNode");
  EXPECT_EQ(Target->GetNode(1)->GetNode(0)->GetRowCount(), 1);
}

TEST_F(WindowsProjects, RowContextsOfResourceNodes) {
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile((Examples / "windows.qpr").string());
  std::vector<std::string> Contexts;
  std::function<void(const TNode&)> Walk = [&](const TNode& Node) {
    for (int I = 0; I < Node.GetRowCount(); ++I)
      Contexts.push_back(WideToUtf8(Node.GetRow(I)->GetLink()->GetContextPath()));
    for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I));
  };
  Walk(*Document->GetTarget(0));
  for (const char* Expected :
       {"bin\\app.exe.Strings.7.96", "bin\\app.exe.Versions.1.FileDescription", "bin\\app.exe.Dialogs.100.Text",
        "bin\\app.exe.Dialogs.100.1001.Text", "bin\\app.exe.Menus.MAINMENU.100.Text",
        "bin\\app.exe.Accelerators.101.40001.Ansi", "bin\\app.exe.Messages.1.3221225473"})
    EXPECT_NE(std::find(Contexts.begin(), Contexts.end(), Expected), Contexts.end()) << Expected;
}

TEST_F(WindowsProjects, MenuPreviewFollowsTheLevels) {
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile((Examples / "windows.qpr").string());
  TNode* Folder = Document->GetTarget(0)->FindNode(u"Menus", nullptr, false);
  ASSERT_NE(Folder, nullptr);
  auto* Menu = dynamic_cast<TWinBinaryMenuNode*>(Folder->FindNode(u"MAINMENU", nullptr, false));
  ASSERT_NE(Menu, nullptr);
  ASSERT_EQ(Menu->GetItemCount(), 6);
  Menu->BuildPreview();
  ASSERT_NE(Menu->GetMenu(), nullptr);
  ASSERT_EQ(Menu->GetMenu()->GetItemCount(), 2);
  EXPECT_EQ(Menu->GetMenu()->GetItem(0)->GetItemCount(), 3);
  EXPECT_EQ(Menu->GetMenu()->GetItem(1)->GetItemCount(), 1);
}

TEST_F(WindowsProjects, OutputFileNames) {
  auto Document = QlCreate<TDocument>();
  Document->SetFileName(InFolder("project.qpr"));
  Document->AddLanguageById("de_DE");
  auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
  TWindowsResourceBinaryTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();  // the document owns it now
  Target->SetFileName(InFolder("Project1.exe"));
  const TLanguage* German = Document->GetLanguage(0);
  const AnsiString Folder = StoredFileDir(Target->FileName);
  const AnsiString Copy = Target->OutputFileName(oiLocalizedFile, German);
  // The last folder and the file name of a stored path.
  auto Tail = [](const AnsiString& Path) { return StoredFileName(StoredFileDir(Path)) + "|" + StoredFileName(Path); };
  EXPECT_EQ(StoredFileDir(StoredFileDir(Copy)), Folder);
  EXPECT_EQ(StoredFileName(Copy), "Project1.exe");
  struct Row {
    const char* Case;
    uint8_t Mode;
    bool Root;
    AnsiString Expected;
  } Rows[] = {
      {"resource DLL next to the source", oiResourceFile, true, StoredFileName(Folder) + "|Project1.DEU"},
      {"resource DLL next to the localized copy", oiResourceFile, false,
       StoredFileName(StoredFileDir(Copy)) + "|Project1.DEU"},
      {"multilingual file", oiMultilingualFile, true, "all|Project1.exe"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    Target->SetRootResources(R.Root);
    EXPECT_EQ(Tail(Target->OutputFileName(R.Mode, German)), R.Expected);
  }
  EXPECT_EQ(Tail(Target->EmbeddedFileName()), "emb|Project1.exe");
}

}  // namespace ql::wintest
