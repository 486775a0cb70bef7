// The grid's keyboard layouts and input methods on a real X server: with two XKB layouts the
// Russian cell's edit switches to the Russian group and leaving the grid restores the first (read
// back from the server's XKB state); under IBus with a Japanese engine a Japanese cell opens it and
// leaving gives IBus its engine back. The children run on a private Xvfb
// server that the parent tests start.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "core/locale_tables.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/tests/x11_session.h"
#include "document/languages.h"
#include "platform/keyboard_layouts.h"
#include "views/ui/cell_edit.h"
#include "views/ui/tests/grid_fixture.h"

// Last: Xlib defines macros (Status, Bool, None) that would rename names in the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace ql;
using namespace ql::gridtest;

namespace {

constexpr char XkbChildFlag[] = "QL_GRID_XKB_CHILD";
constexpr char ImeChildFlag[] = "QL_GRID_IME_CHILD";

constexpr char LanguagesProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="ru_RU"/>
  <lang id="ja_JP"/>
  <lang id="de_DE"/>
  <target name="app.txt" class="TTestFileTarget" filename="app.txt" native="en">
    <row name="Title"><native>Open file</native><lang id="ru_RU">Открыть файл</lang><lang id="ja_JP">ファイルを開く</lang><lang id="de_DE">Datei öffnen</lang></row>
    <row name="Close"><native>Close</native></row>
  </target>
</document>
)";

// The group the server's XKB state has, asked on a connection of our own.
int ServerGroup() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return -1;
  XkbStateRec State{};
  const int Group = XkbGetState(D, XkbUseCoreKbd, &State) == Success ? State.group : -1;
  XCloseDisplay(D);
  return Group;
}

std::string RunTool(const QString& Program, const QStringList& Arguments) {
  QByteArray Out;
  EXPECT_EQ(test::RunPumping(Program, Arguments, {}, &Out), 0) << Program.toStdString();
  return Out.trimmed().toStdString();
}

// Waits until the server's XKB state has Group: this process sets it through its own connection,
// and the server is shared with the tools the test runs.
::testing::AssertionResult GroupBecomes(int Group) {
  ::testing::AssertionResult Result =
      test::PumpUntil([&] { return ServerGroup() == Group; }, "the server's XKB group " + std::to_string(Group));
  if (!Result) Result << " (it is " << ServerGroup() << ")";
  return Result;
}

// The engine IBus reports active ('' when it does not answer).
std::string IbusEngine() {
  QByteArray Out;
  return test::RunPumping(QStringLiteral("ibus"), {QStringLiteral("engine")}, {}, &Out) == 0 ? Out.trimmed().toStdString()
                                                                                               : std::string();
}

// Waits until IBus reports Engine active: the daemon switches engines in its own time.
::testing::AssertionResult EngineBecomes(const std::string& Engine) {
  ::testing::AssertionResult Result =
      test::PumpUntil([&] { return IbusEngine() == Engine; }, "IBus's engine " + Engine);
  if (!Result) Result << " (it is '" << IbusEngine() << "')";
  return Result;
}

// Waits until Widget has the keyboard focus (its window active on the server first).
::testing::AssertionResult FocusOn(QWidget& Widget, const char* What) {
  Widget.setFocus();
  return test::PumpUntil([&] { return Widget.hasFocus(); }, std::string("the focus on ") + What);
}

class GridKeyboardChild : public GridViewTest {
 protected:
  // The grid shown with the language of index Language current and its column current, and a
  // line edit beside it to take the focus away.
  TGrid& ShowLanguage(int Language) {
    TGrid& G = Show(LanguagesProject);
    Document->SwitchLanguage(Language);
    Other = new QLineEdit(G.window());
    Other->show();
    G.window()->activateWindow();
    EXPECT_TRUE(test::PumpUntil([&] { return G.window()->isActiveWindow(); }, "the view's window to become active"));
    G.SetCurrentRow(0);
    EXPECT_TRUE(G.SelectColumnKind(ckTranslation));
    return G;
  }
  QLineEdit* Other = nullptr;  // owned by the view's window
};

TEST_F(GridKeyboardChild, RussianCellSwitchesTheXkbGroupAndLeavingRestoresIt) {
  if (qEnvironmentVariableIsEmpty(XkbChildFlag)) GTEST_SKIP() << "runs only inside GridKeyboardX11.XkbGroups";
  ASSERT_EQ(RunTool(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru,de")}), "");
  EXPECT_NE(RunTool(QStringLiteral("setxkbmap"), {QStringLiteral("-query")}).find("us,ru,de"), std::string::npos);
  ResetKeyboardLayouts();
  NoteStartupKeyboardLayout();
  const std::vector<uintptr_t> Layouts = PlatformGetKeyboardLayoutList();
  ASSERT_EQ(Layouts.size(), 3u);
  EXPECT_EQ(Layouts[0] & 0xFFFF, 0x0409u);
  EXPECT_EQ(Layouts[1] & 0xFFFF, 0x0419u);
  EXPECT_EQ(Layouts[2] & 0xFFFF, 0x0407u);
  ASSERT_EQ(ServerGroup(), 0);

  TGrid& G = ShowLanguage(0);
  ASSERT_TRUE(FocusOn(G, "the grid"));
  EXPECT_TRUE(GroupBecomes(1)) << "the grid of the Russian column takes the Russian group";
  ASSERT_TRUE(FocusOn(*Other, "the line edit"));
  EXPECT_TRUE(GroupBecomes(0)) << "leaving the grid restores the first group";

  // Editing the Russian cell: the editor takes the group, ending the edit keeps it while the grid
  // has the focus, leaving the grid restores the first.
  ASSERT_TRUE(FocusOn(G, "the grid"));
  EXPECT_TRUE(GroupBecomes(1));
  QTest::keyClick(&G, Qt::Key_F2);
  ASSERT_TRUE(test::PumpUntil([&] { return G.IsEditing() && G.GetCellEdit().hasFocus(); }, "the cell's editor with the focus"));
  EXPECT_EQ(G.GetCellEdit().Language().GetPrimaryLanguage(), 0x19);
  EXPECT_TRUE(GroupBecomes(1));
  QTest::keyClick(&G.GetCellEdit(), Qt::Key_Escape);
  ASSERT_TRUE(test::PumpUntil([&] { return !G.IsEditing() && G.hasFocus(); }, "the edit's end, the grid with the focus"));
  EXPECT_EQ(ServerGroup(), 1);
  ASSERT_TRUE(FocusOn(*Other, "the line edit"));
  EXPECT_TRUE(GroupBecomes(0));

  // Typing in the Russian cell, then clicking the project tree: the typed text is kept, the tree
  // has the focus and the first group is back.
  ASSERT_TRUE(FocusOn(G, "the grid"));
  EXPECT_TRUE(GroupBecomes(1));
  QTest::keyClicks(&G, QStringLiteral("x"));
  ASSERT_TRUE(test::PumpUntil([&] { return G.IsEditing(); }, "the edit the typed key starts"));
  EXPECT_EQ(ServerGroup(), 1);
  QTest::mouseClick(View->Tree, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  EXPECT_TRUE(test::PumpUntil([&] { return !G.IsEditing(); }, "the edit's end on the click"));
  EXPECT_TRUE(View->Tree->hasFocus()) << "the tree keeps the focus the click gave it";
  EXPECT_EQ(WideToUtf8(G.GetCellText(*G.GetCol(G.GetCurrentColIndex()), *G.GetRow(0))), "x");
  EXPECT_TRUE(GroupBecomes(0)) << "leaving from the editor restores the first group";

  // The German column beside the Russian one: moving between them with the keys switches the
  // edited language and the group with it.
  Document->GetLanguage(2)->GetColumn()->SetVisible(true);
  ASSERT_TRUE(G.SelectColumnKind(ckTranslation));
  const int First = G.GetCurrentColIndex();  // Russian stays edited; German sorts before it
  ASSERT_TRUE(FocusOn(G, "the grid"));
  EXPECT_EQ(Document->GetCurrentLanguage(), Document->GetLanguage(0));
  EXPECT_TRUE(GroupBecomes(1));
  QTest::keyClick(&G, Qt::Key_Left);
  ASSERT_EQ(G.GetCurrentColIndex(), First - 1);
  EXPECT_EQ(Document->GetCurrentLanguage(), Document->GetLanguage(2));
  EXPECT_TRUE(GroupBecomes(2));
  QTest::keyClick(&G, Qt::Key_Right);
  EXPECT_TRUE(GroupBecomes(1));
  ASSERT_TRUE(FocusOn(*Other, "the line edit"));
  EXPECT_TRUE(GroupBecomes(0));

  // Without "autokeyboard" the grid leaves the layout alone: the grid switches as it takes the
  // focus, on its own connection that it syncs, so the group is to be read once it has it.
  G.Flags.Exclude(gfAutoKeyboard);
  ASSERT_TRUE(FocusOn(G, "the grid"));
  EXPECT_EQ(ServerGroup(), 0);
}

TEST(GridKeyboardX11, XkbGroups) {
  if (!test::HaveProgram("Xvfb") || !test::HaveProgram("setxkbmap"))
    GTEST_SKIP() << "Xvfb or setxkbmap is not installed (bash scripts/install-deps.sh installs both)";
  if (!qEnvironmentVariableIsEmpty(XkbChildFlag) || !qEnvironmentVariableIsEmpty(ImeChildFlag))
    GTEST_SKIP() << "the child runs only its own test";
  test::EnsureOffscreenApp();
  const std::string Failure = test::RunChildOnXvfb("GridKeyboardChild.Russian*", XkbChildFlag);
  EXPECT_TRUE(Failure.empty()) << Failure;
}

TEST_F(GridKeyboardChild, JapaneseCellOpensTheInputMethodAndItsTextReachesTheEditor) {
  if (qEnvironmentVariableIsEmpty(ImeChildFlag)) GTEST_SKIP() << "runs only inside GridKeyboardX11.IbusJapanese";
  EXPECT_TRUE(EngineBecomes("xkb:us::eng"));
  // The layer gives the daemon little time to answer (it must not hold up the editor); on a busy
  // machine its first look may find no daemon, so the test looks again until it lists Anthy.
  ASSERT_TRUE(test::PumpUntil(
      [] {
        ResetKeyboardLayouts();
        NoteStartupKeyboardLayout();
        const std::vector<uintptr_t> Layouts = PlatformGetKeyboardLayoutList();
        return std::any_of(Layouts.begin(), Layouts.end(), [](uintptr_t L) { return (L & 0xFFFF) == 0x0411; });
      },
      "the keyboard layer to list IBus's Japanese engine (it gives each call to ibus 1.5 s)"));

  TGrid& G = ShowLanguage(1);
  ASSERT_TRUE(FocusOn(G, "the grid"));
  EXPECT_TRUE(EngineBecomes("anthy")) << "the Japanese column opens Anthy";

  QTest::keyClick(&G, Qt::Key_F2);
  ASSERT_TRUE(test::PumpUntil([&] { return G.IsEditing() && G.GetCellEdit().hasFocus(); }, "the cell's editor with the focus"));
  TCellEdit& Edit = G.GetCellEdit();
  EXPECT_TRUE(Edit.Ime().GetOpen());
  // Keys typed on the server go through IBus: Anthy composes kana, which the editor shows as the
  // composition, and Return gives it to the editor's text.
  Edit.window()->activateWindow();
  ASSERT_TRUE(test::PumpUntil([&] { return Edit.window()->isActiveWindow() && Edit.hasFocus(); },
                              "the editor's window active with the focus in the editor"));
  const WideString Before = Edit.GetText();
  RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("ka")});
  WideString Composing;
  EXPECT_TRUE(test::PumpUntil(
      [&] {
        Edit.Ime().GetCompositionString(GCS_COMPSTR, Edit.Language(), Composing);
        return Composing == u"\u304B";
      },
      "Anthy's composition of \"ka\" in the editor"))
      << "it is '" << QString::fromStdU16String(Composing).toStdString() << "'";
  EXPECT_TRUE(Edit.GetText() == Before) << "a composition is not text yet";
  RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_TRUE(test::PumpUntil([&] { return Edit.GetText() == Before + u"\u304B"; }, "the composed kana in the editor's text"))
      << QString::fromStdU16String(Edit.GetText()).toStdString();
  ASSERT_TRUE(G.IsEditing()) << "IBus took Return to end the composition";
  // Ending the edit and leaving the grid gives IBus its engine back.
  QTest::keyClick(&Edit, Qt::Key_Escape);
  ASSERT_TRUE(FocusOn(*Other, "the line edit"));
  EXPECT_TRUE(EngineBecomes("xkb:us::eng"));
}

TEST(GridKeyboardX11, IbusJapanese) {
  if (!test::HaveProgram("Xvfb") || !test::HaveProgram("ibus-daemon") || !test::HaveProgram("dbus-run-session") ||
      !test::HaveProgram("xdotool") || !test::HaveProgram("gsettings") || !std::filesystem::exists("/usr/share/ibus/component/anthy.xml"))
    GTEST_SKIP() << "Xvfb, ibus, ibus-anthy, dbus, gsettings or xdotool is not installed (bash scripts/install-deps.sh)";
  if (!qEnvironmentVariableIsEmpty(XkbChildFlag) || !qEnvironmentVariableIsEmpty(ImeChildFlag))
    GTEST_SKIP() << "the child runs only its own test";
  test::EnsureOffscreenApp();
  const QString Home = QDir::temp().filePath(QStringLiteral("ql-ibus-%1").arg(QCoreApplication::applicationPid()));
  QDir().mkpath(Home);
  // A session bus and an IBus daemon of the child's own; Debian's interpreter runs Anthy, set to
  // type kana (its default is Latin letters).
  const QString Script = QStringLiteral(
      "gsettings set org.freedesktop.ibus.engine.anthy.common input-mode 0 2>/dev/null\n"
      "ibus-daemon --panel=disable --emoji-extension=disable --xim -d -r >/dev/null 2>&1 || exit 1\n"
      "for i in $(seq 200); do ibus engine xkb:us::eng >/dev/null 2>&1 && break; sleep 0.1; done\n"
      // Anthy's engine started once beforehand: the grid's switch then finds it running.
      "ibus engine anthy >/dev/null 2>&1; ibus engine xkb:us::eng >/dev/null 2>&1\n"
      "\"$@\"; status=$?\nibus exit >/dev/null 2>&1\nexit $status\n");
  const std::string Failure = test::RunChildOnXvfb(
      "GridKeyboardChild.Japanese*", ImeChildFlag,
      {{QStringLiteral("HOME"), Home},
       {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:") + qEnvironmentVariable("PATH")},
       {QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus")},
       {QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config")}},
      {QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), Script,
       QStringLiteral("sh")});
  QDir(Home).removeRecursively();
  EXPECT_TRUE(Failure.empty()) << Failure;
}

}  // namespace
