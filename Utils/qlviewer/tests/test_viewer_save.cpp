// The viewer's saves as other XML tools read them: every control character a text can hold, the
// example projects, checked with libxml2 (xmllint) and Python's XML reader (expat), both strict
// XML 1.0 readers, and read back by the viewer with the same texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/task.h"
#include "core/tests/test_peer_tools.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/items.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "targets/xml-source-device/src_items.h"
#include "views/ui/info_page.h"
#include "views/ui/grid.h"
#include "views/ui/document_view.h"

namespace ql::viewertest {
namespace {

constexpr char StrictPython[] = "import sys, xml.etree.ElementTree as E\nE.parse(sys.argv[1])\n";

// What the strict readers say of File: empty when both take it.
std::string StrictReaders(const std::filesystem::path& File) {
  std::string Said;
  const TProcessResult Lint = testtools::RunTool("xmllint", {"--noout", File.string()});
  if (Lint.ExitCode != 0) Said += "xmllint: " + Lint.ErrorOutput;
  const TProcessResult Python = testtools::RunTool("python3", {"-c", StrictPython, File.string()});
  if (Python.ExitCode != 0) Said += "python3: " + Python.ErrorOutput;
  return Said;
}

std::string FieldText(const TField* Field) {
  return !Field ? "(none)" : Field->IsNull() ? "(null)" : WideToUtf8(Field->GetText());
}

// The texts of every row of the project, by its context: comment, native and each translation's
// value, comment and status.
void CollectTexts(TNode& Node, std::map<std::string, std::string>& Texts) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow& Row = *Node.GetRow(I);
    std::string Text = WideToUtf8(Row.GetComment()) + "|" + FieldText(Row.GetNative());
    for (int L = 0; L < Row.GetTranslationCount(); ++L) {
      const TTranslation& T = *Row.GetTranslation(L);
      Text += "|" + FieldText(T.GetValue()) + "/" + WideToUtf8(T.GetComment()) + "/" + std::to_string(T.GetStatus());
    }
    Texts[WideToUtf8(Row.GetLink()->GetContextPath())] += Text;
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectTexts(*Node.GetNode(I), Texts);
}

std::map<std::string, std::string> Texts(TDocument& Document) {
  std::map<std::string, std::string> Result;
  CollectTexts(Document, Result);
  return Result;
}

class ViewerSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testtools::HaveProgram("xmllint") || !testtools::HaveProgram("python3"))
      GTEST_SKIP() << "xmllint (libxml2-utils) or python3 is not installed";
    Folder = TestFolder();
    Viewer = std::make_unique<TTestViewer>();
    Viewer->show();
  }
  void TearDown() override {
    Viewer.reset();
    if (!Folder.empty()) testfiles::RemoveTestFolder(Folder);
  }
  TDocument& Document() { return *Viewer->GetDocument(); }
  // The lines the log has gained since Mark that warn of a character without code.
  static std::vector<std::string> Unwritable(int Mark) {
    std::vector<std::string> Lines;
    const TQlWideStringList& Log = GlobalTask()->Log();
    for (int I = Mark; I < Log.Count(); ++I)
      if (Log.GetString(I).find(u"has no code in a project file") != WideString::npos)
        Lines.push_back(WideToUtf8(Log.GetString(I)));
    return Lines;
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
};

// A row for each control character, its native and its German translation holding it. The ones
// a "#" code holds are saved in their codes, and the file is XML 1.0 that the strict readers take;
// the others (U+0001 to U+000F but TAB, LF and CR) are written as they are and the log says so
// for each row, naming the character, and a message says so at once, the Log sheet shown. Either
// way the viewer reads the same texts back.
TEST_F(ViewerSaveTest, EveryControlCharacterIsSavedInItsCodeOrTold) {
  std::string Project = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
)";
  for (int C = 0; C < 0x20; ++C) {
    const std::string Name = "C" + std::to_string(C / 10) + std::to_string(C % 10);
    Project += "    <row name=\"" + Name + "\" status=\"0\"><native>n</native><lang id=\"de\" status=\"3\">x</lang></row>\n";
  }
  Project += "  </target>\n</document>\n";
  const std::filesystem::path Path = Folder / "controls.qpr";
  WriteBytes(Path, Project);
  const auto Coded = [](char16_t C) { return C == 0 || C == u'\t' || C == u'\n' || C == u'\r' || C >= 0x10; };
  for (const bool WithUncoded : {false, true}) {
    SCOPED_TRACE(WithUncoded ? "all controls" : "controls with a code");
    ASSERT_TRUE(Viewer->OpenProject(Path));
    TNode& Target = *Document().GetNode(0);
    ASSERT_EQ(Target.GetRowCount(), 32);
    for (int I = 0; I < 32; ++I) {
      const char16_t C = static_cast<char16_t>(I);
      if (!Coded(C) && !WithUncoded) continue;
      TRow& Row = *Target.GetRow(I);
      Row.GetNative()->SetText(WideString(u"a") + C + u"1#" + C + u"F");
      Row.GetTranslation(0)->GetValue()->SetText(WideString(u"b") + C + u"2" + C);
    }
    const std::map<std::string, std::string> Before = Texts(Document());
    const int Mark = GlobalTask()->Log().Count();
    TInfoPage& Page = *Viewer->GetView()->GetPage();
    Page.ShowPage(pmStatus);
    Viewer->Warnings.clear();
    ASSERT_TRUE(Viewer->SaveProject());
    const std::vector<std::string> Told = Unwritable(Mark);
    const std::string Readers = StrictReaders(Path);
    if (WithUncoded) {
      ASSERT_EQ(Told.size(), 12u);
      EXPECT_NE(Told[0].find("Row \"strings.txt.C01\": the character U+0001"), std::string::npos) << Told[0];
      EXPECT_NE(Told[11].find("Row \"strings.txt.C15\": the character U+000F"), std::string::npos) << Told[11];
      EXPECT_NE(Readers.find("xmllint"), std::string::npos) << "the warning is true";
      ASSERT_EQ(Viewer->Warnings.size(), 1u);
      const std::string Said = WideToUtf8(Viewer->Warnings[0]);
      EXPECT_NE(Said.find("\"controls.qpr\" is saved, but 12 texts hold a character"), std::string::npos) << Said;
      EXPECT_NE(Said.find("XML tools such as xmllint will refuse the file"), std::string::npos) << Said;
      EXPECT_EQ(Page.GetActivePage(), pmTask) << "the sheet that names them";
    } else {
      EXPECT_EQ(Told, std::vector<std::string>{});
      EXPECT_EQ(Readers, "");
      EXPECT_EQ(Viewer->Warnings, std::vector<WideString>{});
    }
    ASSERT_TRUE(Viewer->OpenProject(Path));
    EXPECT_EQ(Texts(Document()), Before);
  }
  EXPECT_EQ(Viewer->Errors, std::vector<WideString>{});
}

// A text pasted past its row's limit is cut where a character ends: the save holds no half of a
// surrogate pair, which the strict readers would refuse, and says nothing of one.
TEST_F(ViewerSaveTest, ATextCutToItsRowsLimitSavesAsXmlThatStrictReadersTake) {
  const std::filesystem::path Path = Folder / "limit.qpr";
  WriteBytes(Path, R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="TITLE" chars="5" status="0">Title</row>
  </target>
</document>
)");
  ASSERT_TRUE(Viewer->OpenProject(Path));
  TGrid& Grid = *Viewer->GetView()->GetNodeGrid();
  Grid.SetCurrentRow(0);
  ASSERT_TRUE(Grid.SelectColumnKind(ckTranslation));
  PutTextOnClipboard(u"Tite\U0001F600l");
  Grid.PasteSelection();
  EXPECT_EQ(Document().GetNode(0)->GetRow(0)->GetTranslation(0)->GetValue()->GetText(), u"Tite");
  const int Mark = GlobalTask()->Log().Count();
  ASSERT_TRUE(Viewer->SaveProject());
  EXPECT_EQ(Unwritable(Mark), std::vector<std::string>{});
  EXPECT_EQ(StrictReaders(Path), "");
  EXPECT_EQ(Viewer->Warnings, std::vector<WideString>{});
}

// Each example saved by the viewer is XML 1.0 to the strict readers and reads back with the same
// texts; the Visual Basic source of vcl_vb.qpr reads as lines broken by CR LF.
TEST_F(ViewerSaveTest, TheExamplesSaveAsXmlThatStrictReadersTake) {
  std::filesystem::copy(QL_EXAMPLES, Folder / "examples", std::filesystem::copy_options::recursive);
  for (const char* Example : {"sample.qpr", "net_db.qpr", "vcl_vb.qpr", "windows.qpr", "xml_src_device.qpr"}) {
    SCOPED_TRACE(Example);
    const std::filesystem::path Path = Folder / "examples" / Example;
    ASSERT_TRUE(Viewer->OpenProject(Path));
    const std::map<std::string, std::string> Before = Texts(Document());
    ASSERT_FALSE(Before.empty());
    const int Mark = GlobalTask()->Log().Count();
    ASSERT_TRUE(Viewer->SaveProject());
    EXPECT_EQ(Unwritable(Mark), std::vector<std::string>{});
    EXPECT_EQ(StrictReaders(Path), "");
    ASSERT_TRUE(Viewer->OpenProject(Path));
    EXPECT_EQ(Texts(Document()), Before);
  }
  // The source's first code piece, under Forms > Main.frm > Source.
  TNode* Source = nullptr;
  const std::function<void(TNode&)> Find = [&](TNode& Node) {
    if (Node.GetNameField() == u"Source" && !Source) Source = &Node;
    for (int I = 0; I < Node.GetNodeCount(); ++I) Find(*Node.GetNode(I));
  };
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "vcl_vb.qpr"));
  Find(Document());
  ASSERT_NE(Source, nullptr);
  const auto* Root = dynamic_cast<const TSourceItem*>(Source->GetRootElement());
  ASSERT_NE(Root, nullptr);
  ASSERT_GE(Root->GetChildCount(), 3);
  EXPECT_EQ(WideToUtf8(static_cast<const TSourceItem*>(Root->GetChild(0))->Text), "Private Sub Form_Load()\r\n  MsgBox ");
  EXPECT_EQ(WideToUtf8(static_cast<const TSourceItem*>(Root->GetChild(2))->Text), "\r\nEnd Sub\r\n");
  EXPECT_EQ(Viewer->Errors, std::vector<WideString>{});
}

// The code pieces of a source are saved in the same "#" codes, and one holding a character without
// a code (a form feed, as old C and Lisp sources hold between pages) is told as a row's text is.
TEST_F(ViewerSaveTest, SourceCodeWithoutACodeIsTold) {
  std::filesystem::copy(QL_EXAMPLES, Folder / "examples", std::filesystem::copy_options::recursive);
  const std::filesystem::path Path = Folder / "examples" / "vcl_vb.qpr";
  const struct {
    const char* Name;
    WideString Code;
    std::vector<std::string> Told;
  } Cases[] = {
      {"escape", WideString(u"Beep \u001B#1B\r\n"), {}},
      {"form feed", WideString(u"\u000C\r\nEnd Sub\r\n"),
       {"App.vbp.Forms.Main.frm.Source\": the character U+000C has no code in a project file"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ASSERT_TRUE(Viewer->OpenProject(Path));
    TNode* Source = nullptr;
    const std::function<void(TNode&)> Find = [&](TNode& Node) {
      if (Node.GetNameField() == u"Source" && !Source) Source = &Node;
      for (int I = 0; I < Node.GetNodeCount(); ++I) Find(*Node.GetNode(I));
    };
    Find(Document());
    ASSERT_NE(Source, nullptr);
    auto* Root = dynamic_cast<TSourceItem*>(Source->GetRootElement());
    ASSERT_NE(Root, nullptr);
    ASSERT_GE(Root->GetChildCount(), 3);
    auto& Piece = *static_cast<TSourceItem*>(Root->GetChild(2));
    ASSERT_TRUE(Piece.IsCode);
    Piece.Text = Case.Code;
    Document().SetModified(true);
    const int Mark = GlobalTask()->Log().Count();
    ASSERT_TRUE(Viewer->SaveProject());
    const std::vector<std::string> Told = Unwritable(Mark);
    ASSERT_EQ(Told.size(), Case.Told.size());
    for (size_t I = 0; I < Told.size(); ++I) EXPECT_NE(Told[I].find(Case.Told[I]), std::string::npos) << Told[I];
    if (Told.empty()) {
      EXPECT_EQ(StrictReaders(Path), "");
    }
    ASSERT_TRUE(Viewer->OpenProject(Path));
    Source = nullptr;
    Find(Document());
    ASSERT_NE(Source, nullptr);
    Root = dynamic_cast<TSourceItem*>(Source->GetRootElement());
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(WideToUtf8(static_cast<const TSourceItem*>(Root->GetChild(2))->Text), WideToUtf8(Case.Code));
  }
  EXPECT_EQ(Viewer->Errors, std::vector<WideString>{});
}

// The document's other texts: an excluded context (a plain text), an excluded native (written in
// "#" codes), a form's property read from its binary, a folder's name, a string table's description,
// the excluded characters and the summary's author (plain attribute values). Held in codes,
// they make a file the strict readers take; a character without a code is written as it is and
// told once for each text, naming what holds it. Either way they read back the same.
TEST_F(ViewerSaveTest, ExcludedTextsAndPropertiesWithoutACodeAreTold) {
  std::filesystem::copy(QL_EXAMPLES, Folder / "examples", std::filesystem::copy_options::recursive);
  const std::filesystem::path Path = Folder / "examples" / "vcl_vb.qpr";
  // The form Form1's property "menu", found again after each reading.
  const auto MenuProperty = [&]() -> TProperty* {
    TNode* Form = nullptr;
    const std::function<void(TNode&)> Find = [&](TNode& Node) {
      if (Node.GetNameField() == u"TFORM1" && !Form) Form = &Node;
      for (int I = 0; I < Node.GetNodeCount(); ++I) Find(*Node.GetNode(I));
    };
    Find(Document());
    TItem* Root = Form ? Form->GetRootElement() : nullptr;
    return Root ? Root->FindProperty(u"Menu", nullptr) : nullptr;
  };
  const auto Saved = [&]() {
    std::vector<std::string> Result;
    for (const WideString& Context : Document().GetExcludedContexts()) Result.push_back("context " + WideToUtf8(Context));
    for (int I = 0; I < Document().GetExcludedNatives().GetCount(); ++I)
      Result.push_back("native " + FieldText(Document().GetExcludedNatives().GetField(I)));
    const TProperty* Menu = MenuProperty();
    Result.push_back("menu " + (Menu ? WideToUtf8(Menu->GetText()) : std::string("(none)")));
    // The first target's folder of string tables, by its place.
    const TNode* Strings = Document().GetNode(0)->GetNode(1);
    Result.push_back("folder " + WideToUtf8(Strings->GetNameField()));
    Result.push_back("chars " + WideToUtf8(Document().ExcludedChars) + " author " + Document().GetSummary().Author);
    Result.push_back("table " + WideToUtf8(static_cast<const TCustomNode*>(Strings->GetNode(0))->Description));
    return Result;
  };
  const struct {
    const char* Name;
    WideString Context, Native, Menu, Folder, Chars;
    std::string Author;
    WideString Description;
    std::vector<std::string> Told;
  } Cases[] = {
      {"coded", u"TFORM1.Button1\tCaption", WideString(u"Stop\u0010#10\u001F") + u'\0' + u"\r\nnow", u"MainMenu1",
       u"Strings", u"\u00A7", "Ann", u"Table \u00A7", {}},
      {"without codes", WideString(u"TFORM1.Panel1\u0010"), WideString(u"Beep\u0007\u000B"),
       WideString(u"MainMenu1\u0001"), WideString(u"Strings\u0002"), WideString(u"\u0003"), "Ann\x04",
       WideString(u"Table\u001E\u0005"),
       {"Excluded context \"TFORM1.Panel1\x10\": the character U+0010 has no code in a project file",
        "Excluded native \"Beep\x07\x0B\": the character U+0007 has no code in a project file",
        "Property \"bin\\Project1.exe.Forms.TForm1.Menu\": the character U+0001 has no code",
        "Node \"bin\\Project1.exe.Strings\x02\": the character U+0002 has no code",
        "Project attribute \"excludechars\": the character U+0003 has no code",
        "Project attribute \"author\": the character U+0004 has no code",
        "Description of node \"bin\\Project1.exe.Strings.4064\": the character U+001E has no code"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ASSERT_TRUE(Viewer->OpenProject(Path));
    TProperty* Menu = MenuProperty();
    ASSERT_NE(Menu, nullptr);
    Menu->SetText(Case.Menu);
    ASSERT_EQ(Document().GetNode(0)->GetNode(1)->GetNameField(), u"Strings");
    Document().GetNode(0)->GetNode(1)->SetName(Case.Folder);
    Document().ExcludedChars += Case.Chars;
    Document().GetSummary().Author = Case.Author;
    auto* Table = dynamic_cast<TCustomNode*>(Document().GetNode(0)->GetNode(1)->GetNode(0));
    ASSERT_NE(Table, nullptr);
    Table->Description = Case.Description;
    Document().AddExcludedContext(Case.Context);
    Document().GetExcludedNatives().AddString(Case.Native);
    Document().SetModified(true);
    const std::vector<std::string> Before = Saved();
    const int Mark = GlobalTask()->Log().Count();
    ASSERT_TRUE(Viewer->SaveProject());
    const std::vector<std::string> Told = Unwritable(Mark);
    ASSERT_EQ(Told.size(), Case.Told.size()) << ::testing::PrintToString(Told);
    for (const std::string& Expected : Case.Told) {
      bool Found = false;
      for (const std::string& Line : Told) Found = Found || Line.find(Expected) != std::string::npos;
      EXPECT_TRUE(Found) << Expected << "\nin " << ::testing::PrintToString(Told);
    }
    const std::string Readers = StrictReaders(Path);
    if (Case.Told.empty()) EXPECT_EQ(Readers, "");
    else EXPECT_NE(Readers.find("xmllint"), std::string::npos) << "the warning is true";
    ASSERT_TRUE(Viewer->OpenProject(Path));
    EXPECT_EQ(Saved(), Before);
  }
  EXPECT_EQ(Viewer->Errors, std::vector<WideString>{});
}

}  // namespace
}  // namespace ql::viewertest
