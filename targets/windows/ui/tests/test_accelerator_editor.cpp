// The accelerator editor on a binary the MinGW-w64 tools built (platform/tests/data/pe): the
// table as the list shows it, a translation reaching the list and the built file, and the
// editor's Revert taking it back out; pefile reads the built files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/file_utils.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "targets/windows/tests/win_test_support.h"
#include "targets/windows/ui/tests/editor_test_support.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/win_target.h"

namespace ql::wintest {
namespace {

// The accelerator entries pefile finds in resource 9/300: "flags key id" per entry.
std::vector<std::string> PeerAccelerators(const fs::path& File, bool& Skipped) {
  return RunPefileScript("import pefile, struct, sys\n"
                         "pe = pefile.PE(sys.argv[1])\n"
                         "for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
                         "  if t.id != 9: continue\n"
                         "  for n in t.directory.entries:\n"
                         "    for l in n.directory.entries:\n"
                         "      d = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)\n"
                         "      for i in range(0, len(d) - 7, 8):\n"
                         "        f, k, c, _ = struct.unpack_from('<HHHH', d, i)\n"
                         "        print(n.id, f, k, c)\n",
                         {File.string()}, Skipped);
}

class AcceleratorEditor : public WinEditorTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ScanFixture("localize32.exe");
    Node = dynamic_cast<TWinBinaryAcceleratorNode*>(
        Target->FindNode(u"Accelerators", nullptr, false)->FindNode(u"300", nullptr, false));
    ASSERT_NE(Node, nullptr);
    Window = std::make_unique<QWidget>();
    Editor = dynamic_cast<TWinAcceleratorEditor*>(Node->CreateEditor(Window.get()));
    ASSERT_NE(Editor, nullptr);
    Window->resize(600, 200);
    Editor->resize(600, 200);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  }
  void TearDown() override {
    Window.reset();  // the editor first: it lets go of the table's links
    Document.reset();
    ResetEditorFactories();
    WinTest::TearDown();
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> Lines;
    TMyListView& List = Editor->List();
    for (int I = 0; I < List.GetItemCount(); ++I) {
      std::string Line;
      for (int C = 0; C < 4; ++C) {
        WideString Text;
        List.OnText(C, I, List.GetItem(I), Text);
        Line += (C ? "|" : "") + WideToUtf8(Text);
      }
      Lines.push_back(Line);
    }
    return Lines;
  }


  TWinBinaryAcceleratorNode* Node = nullptr;
  std::unique_ptr<QWidget> Window;
  TWinAcceleratorEditor* Editor = nullptr;
};

TEST_F(AcceleratorEditor, ShowsTheTableWithReadableKeys) {
  TMyListView& List = Editor->List();
  EXPECT_EQ(List.GetColumn(3)->Caption, Document->GetLanguage(0)->GetEnglishName());
  // Weights 1, 1, 2, 2 over the width.
  EXPECT_NEAR(List.GetColumn(0)->GetWidth() * 2, List.GetColumn(2)->GetWidth(), 1);
  EXPECT_EQ(List.GetItemIndex(), 0);
  // windres writes "^Q" as a Ctrl + Q virtual key.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"201|VIRTKEY|Ctrl + VK_O|", "202|VIRTKEY|Ctrl + Shift + VK_S|",
                                              "203|VIRTKEY|Ctrl + VK_Q|", "204|VIRTKEY|Alt + VK_F1|"}));
}

TEST_F(AcceleratorEditor, ATranslationShowsSelectsAndBuildsAndRevertTakesItBack) {
  bool Skipped = false;
  const std::vector<std::string> Source = PeerAccelerators(File, Skipped);
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  ASSERT_EQ(Source, (std::vector<std::string>{"300 9 79 201", "300 13 83 202", "300 9 81 203", "300 145 112 204"}));

  // Ctrl+Q becomes Ctrl+B in German, as the grid would enter it.
  TWinAcceleratorItem* Entry = Node->GetAccelerators().GetItem(2);
  TRow* Key = Entry->GetAnsi()->GetRow();
  ASSERT_NE(Key, nullptr);
  TTranslation* German = Key->GetTranslation(0);
  if (!German->GetValue()) German->CreateValue();
  German->GetValue()->SetText(u"66");
  German->SetStatus(tsTranslated);
  Key->Changed();
  EXPECT_EQ(Editor->List().GetItemIndex(), 2);
  EXPECT_EQ(Rows()[2], "203|VIRTKEY|Ctrl + VK_Q|Ctrl + VK_B");

  BuildDocument(*Document, Target, 0);
  std::vector<std::string> Expected = Source;
  Expected[2] = "300 9 66 203";
  EXPECT_EQ(PeerAccelerators(Built(), Skipped), Expected);

  // Revert from the entry's menu: the build writes the source key again.
  QTest::mouseClick(&Editor->List(), Qt::RightButton, {},
                    QPoint(20, Editor->List().HeaderHeight() + 2 * Editor->List().RowHeight() + 3));
  TQlPopupMenu* Menu = Editor->List().GetItemMenu();
  ASSERT_NE(Menu, nullptr);
  TQlMenuItem* Revert = Menu->FindPath({u"Revert"});
  ASSERT_NE(Revert, nullptr);
  EXPECT_EQ(Revert->GetHelpKeyword(), "WinAcceleratorEditorRevert");
  EXPECT_TRUE(Revert->Enabled);
  ASSERT_NE(Editor->List().GetShownMenu(), nullptr);
  Editor->List().GetShownMenu()->actions().at(0)->trigger();
  EXPECT_EQ(Rows()[2], "203|VIRTKEY|Ctrl + VK_Q|");
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(PeerAccelerators(Built(), Skipped), Source);

  // Nothing to revert now.
  QTest::mouseClick(&Editor->List(), Qt::RightButton, {},
                    QPoint(20, Editor->List().HeaderHeight() + 2 * Editor->List().RowHeight() + 3));
  EXPECT_FALSE(Editor->List().GetItemMenu()->FindPath({u"Revert"})->Enabled);
  Editor->List().GetShownMenu()->close();
}

}  // namespace
}  // namespace ql::wintest
