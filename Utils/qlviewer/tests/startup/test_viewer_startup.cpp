// The viewer's start-up as its main() runs it (the application object, then TViewerStartUp), in
// private folders: the engine's tables (engine_lists.cpp) and what the user interface adds to
// them, the node editors by node class, the form components' painting, the looks, the dialogs the
// engine asks for, the font catalogue and the measures that follow the installed fonts. A program of its own, as main() runs the start-up only once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/tests/startup/startup_lists.h"
#include "Utils/qpr2q7p/ui/shots/shot_targets.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "core/debug_log.h"
#include "core/dialog_units.h"
#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/task_ui.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/windows_faces.h"
#include "document/document.h"
#include "document/editor_factories.h"
#include "document/field_dialogs.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/storage_targets.h"
#include "document/typed_fields.h"
#include "document/view_coupling.h"
#include "forms/common_controls.h"
#include "forms/data_components.h"
#include "forms/dialog_pictures.h"
#include "forms/graph.h"
#include "forms/header_controls.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/rad_component.h"
#include "forms/rad_property.h"
#include "forms/report_components.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/look.h"
#include "forms/ui/menu_editor.h"
#include "forms/ui/painting.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/win_form.h"
#include "targets/xml-source-device/palm_forms.h"
#include "targets/xml-source-device/ui/source_editor.h"
#include "targets/xml-source-device/ui/xml_editor.h"

namespace ql::startuptest {
namespace {

class TViewerStartUpEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FFolders = std::make_unique<TStartUpFolders>("ql_viewer_startup");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int Argc = 1;
    static char Name[] = "ql_viewer_startup_tests";
    static char* Argv[] = {Name, nullptr};
    FApplication = std::make_unique<QApplication>(Argc, Argv);
    FStartUp = std::make_unique<TViewerStartUp>();
  }
  void TearDown() override {
    FStartUp.reset();
    FApplication.reset();
    FFolders.reset();
  }

 private:
  std::unique_ptr<TStartUpFolders> FFolders;
  std::unique_ptr<QApplication> FApplication;
  std::unique_ptr<TViewerStartUp> FStartUp;
};

// What a node of each class shows when it is selected in the tree. Some show only content a scan
// gives them (a form's menu, a file's source), and nothing while they are new.
enum TEditorKind { ekNone, ekForm, ekMenu, ekAccelerators, ekXml, ekSource };
struct TEditorRow {
  const char* NodeClass;
  TEditorKind Kind;
  bool ShowsContent = false;
};
constexpr TEditorRow EditorRows[] = {
    {"TWinBinaryDialogNode", ekForm},
    {"TWinBinaryMenuNode", ekMenu},
    {"TWinBinaryAcceleratorNode", ekAccelerators},
    {"TWinBinaryBitmapNode", ekNone},
    {"TWinBinaryIconNode", ekNone},
    {"TWinBinaryCursorNode", ekNone},
    {"TVclFormNode", ekForm},
    {"TVclMenuNode", ekMenu, true},
    {"TVbFormNode", ekForm},
    {"TVbSourceNode", ekSource},
    {"TVbModuleNode", ekSource},
    {"TVisualBasicFormTarget", ekForm},
    {"TWinRcDialogNode", ekForm},
    {"TWinRcMenuNode", ekMenu},
    {"TNetFormNode", ekForm},
    {"TXmlTarget", ekXml},
    {"TSourceTarget", ekSource},
    {"TSourceNode", ekSource, true},
    {"TXliffFormNode", ekForm},
    {"TXliffMenuNode", ekMenu},
    {"TPalmAlertNode", ekForm},
    {"TPalmFormNode", ekForm},
    {"TPalmMenuNode", ekMenu},
    {"TSymbianMenuNode", ekMenu},
};

// Each family of form components paints itself: one class of each family with a painting step of
// its own.
struct TPaintRow {
  const char* Family;
  const TQlClass& Class;
  TGraphSlot Slot;
};
const TPaintRow PaintRows[] = {
    {"graphs", TGraph::StaticClass(), gsPaintAll},
    {"components", TRadComponent::StaticClass(), gsPaint},
    {"standard controls", TRadLabel::StaticClass(), gsPaint},
    {"list controls", TRadCheckBox::StaticClass(), gsPaint},
    {"tab controls", TRadNotebook::StaticClass(), gsPaint},
    {"common controls", TRadUpDown::StaticClass(), gsPaint},
    {"dialog pictures", TRadFramePicture::StaticClass(), gsPaint},
    {"list views", TRadListView::StaticClass(), gsPaint},
    {"tree views", TRadTreeView::StaticClass(), gsPaint},
    {"tool and status bars", TRadStatusBar::StaticClass(), gsPaint},
    {"header controls", TRadHeaderControl::StaticClass(), gsPaint},
    {"reports", TRadQRBand::StaticClass(), gsPaint},
    {"data components", TRadDataNavigator::StaticClass(), gsPaint},
    {"Palm forms", TPalmForm::StaticClass(), gsPaint},
    {"Palm alerts", TPalmAlert::StaticClass(), gsPaint},
    {"Palm tables", TRadPalmTable::StaticClass(), gsPaint},
};

bool IsKind(TNodeEditor* Editor, TEditorKind Kind) {
  switch (Kind) {
    case ekNone: return Editor == nullptr;
    case ekForm: return dynamic_cast<TRadFormEditor*>(Editor) != nullptr;
    case ekMenu: return dynamic_cast<TMenuEditor*>(Editor) != nullptr;
    case ekAccelerators: return dynamic_cast<TWinAcceleratorEditor*>(Editor) != nullptr;
    case ekXml: return dynamic_cast<TXmlEditor*>(Editor) != nullptr;
    case ekSource: return dynamic_cast<TSourceEditor*>(Editor) != nullptr;
  }
  return false;
}

}  // namespace

TEST(ViewerStartUp, EveryNodeWithAnEditorOpensItsEditor) {
  for (const TEditorRow& Row : EditorRows) {
    SCOPED_TRACE(Row.NodeClass);
    const TQlClass* Class = ClassRegistry().Find(Row.NodeClass);
    ASSERT_NE(Class, nullptr);
    EXPECT_EQ(HasEditorFactory(Class), Row.Kind != ekNone);
    if (Row.Kind == ekNone) continue;
    // A new node, as a project's reader makes it.
    std::unique_ptr<TNode> Node = QlCast<TNode>(Class->Create());
    QWidget Parent;
    std::unique_ptr<TNodeEditor> Editor(CreateRegisteredEditor(*Node, &Parent));
    if (!Editor && Row.ShowsContent) continue;
    EXPECT_TRUE(IsKind(Editor.get(), Row.Kind));
  }
}

// A Symbian menu node shows its menu; the menu editor edits that menu.
TEST(ViewerStartUp, ASymbianMenuNodeShowsItsMenu) {
  std::unique_ptr<TNode> Node = QlCast<TNode>(ClassRegistry().Create("TSymbianMenuNode"));
  QWidget Parent;
  std::unique_ptr<TNodeEditor> Editor(CreateRegisteredEditor(*Node, &Parent));
  auto* Menus = dynamic_cast<TMenuEditor*>(Editor.get());
  ASSERT_NE(Menus, nullptr);
  EXPECT_EQ(static_cast<TElement*>(Menus->GetMenu()), Node->GetRootElement());
}

TEST(ViewerStartUp, TheLooksTheTaskDialogsAndTheHelpAreThere) {
  for (const char* Look : {"TLook", "TWindowsLook", "TPalmLook"}) EXPECT_NE(FindLookClass(Look), nullptr) << Look;
  EXPECT_NE(dynamic_cast<TQtTaskUI*>(&TaskUI()), nullptr);
  EXPECT_NE(dynamic_cast<TQtTmQuestions*>(&TmUserQuestions()), nullptr);
  EXPECT_NE(HelpIndex(), nullptr);
  EXPECT_TRUE(DocumentServices().CreatePrinter);
  TLanguage Language;
  EXPECT_NE(Language.GetColumn(), nullptr) << "a project language gets its grid column";
}

TEST(ViewerStartUp, EachFamilyOfFormComponentsPaintsItself) {
  for (const TPaintRow& Row : PaintRows) EXPECT_TRUE(HasOwnPaintStep(Row.Class, Row.Slot)) << Row.Family << ": " << Row.Class.Name;
}

// The dialogs the engine asks the user interface for: a form's component mapping, a field's value.
TEST(ViewerStartUp, TheDialogsTheEngineAsksForAreThere) {
  EXPECT_TRUE(HasComponentMappingEditor());
  EXPECT_NE(FieldDialogs(), nullptr);
}

// The installed fonts: the font-name value list, each script's display font, the dialog fonts'
// base units and the text height forms scale by follow them.
TEST(ViewerStartUp, TheFontsInstalledOnTheMachineReachTheEngine) {
  std::vector<TFontNameItem> Families;
  FontCatalogue().GetFontNames(Families, 0);
  ASSERT_FALSE(Families.empty());
  TFontNameField Field;
  TFieldList Values;
  Field.GetValueList(Values);
  EXPECT_EQ(Values.GetCount(), static_cast<int>(Families.size()));
  TPurposeFont Display;
  EXPECT_FALSE(Display.GetName().empty()) << "the Latin display font is an installed family";
  FontCatalogue().GetFontNames(Families, ScriptSetOf(scLatin));
  EXPECT_FALSE(Families.empty());

  // Measured on the family itself, not estimated from the size.
  const WideString Family = Families.front().Name;
  QFont Font(QString::fromStdU16String(Family));
  Font.setPixelSize(11);  // 8 points on a screen of 96 pixels per inch
  ASSERT_EQ(FontCatalogue().ScreenPixelsPerInch(), 96);
  EXPECT_EQ(DialogBaseUnits(Family, 8).Y, QFontMetrics(Font).height());
  ASSERT_TRUE(FormTextHeightMeasure());
  TValueFont Value;
  Value.SetName(Family);
  Value.SetSize(8);
  EXPECT_EQ(FormTextHeightMeasure()(Value, 1), QFontMetrics(Font).height());
}

// The standard 8-point dialog font ("MS Shell Dlg") gets the base units Wine's dialog manager
// gives it with Wine's own fonts (MapDialogRect: 6 x 13), and a dialog in that font is laid out in
// the form editor as Wine lays it out: these rectangles are Wine's (scripts/dialog-peer.sh), in
// pixels of the dialog's client area.
struct TWineControl {
  int X, Y, CX, CY;  // the template's, in dialog units
  int Left, Top, Width, Height;
};
constexpr TWineControl WineDialog100[] = {
    {10, 10, 60, 10, 15, 16, 90, 16},     // check box
    {10, 50, 80, 12, 15, 81, 120, 20},    // edit
    {10, 66, 40, 8, 15, 107, 60, 13},     // label
    {10, 80, 60, 40, 15, 130, 90, 65},    // list box
    {80, 80, 60, 50, 120, 130, 90, 21},   // drop-down combo box: the edit's height by the font
    {150, 80, 10, 40, 225, 130, 15, 65},  // scroll bar
};

void CollectControls(const TGraph& Graph, std::vector<const TRadControl*>& Controls) {
  for (int I = 0; I < Graph.GetChildCount(); ++I)
    if (const TRadControl* Control = Graph.GetChild(I)->AsControl()) {
      Controls.push_back(Control);
      CollectControls(*Control, Controls);
    }
}

TEST(ViewerStartUp, TheStandardDialogFontGetsTheDialogManagersBaseUnits) {
  if (!QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) GTEST_SKIP() << "Wine's fonts (fonts-wine) are missing";
  ASSERT_EQ(FontCatalogue().ScreenPixelsPerInch(), 96);
  const TDialogBaseUnits Units = DialogBaseUnits(u"MS Shell Dlg", 8);
  EXPECT_EQ(Units.X, 6);
  EXPECT_EQ(Units.Y, 13);

  const std::filesystem::path Fixture =
      std::filesystem::path(__FILE__).parent_path() / "../../../../platform/tests/data/pe/dialogs32.exe";
  shots::TScannedFile Scanned = shots::ScanFile("TWindowsResourceBinaryTarget", Fixture,
                                                std::filesystem::temp_directory_path() / "ql_viewer_dialog_units.qpr");
  ASSERT_NE(Scanned.Target, nullptr);
  TNode* Node = shots::FindNode(*Scanned.Target, [](TNode& Candidate) {
    return dynamic_cast<TWinForm*>(Candidate.GetRootElement()) && Candidate.GetNameField() == u"100";
  });
  ASSERT_NE(Node, nullptr);
  auto* Form = dynamic_cast<TWinForm*>(Node->GetRootElement());
  EXPECT_FLOAT_EQ(Form->GetUnitsPerPixelX(), 4.0f / 6);
  EXPECT_FLOAT_EQ(Form->GetUnitsPerPixelY(), 8.0f / 13);
  QWidget Parent;
  std::unique_ptr<TNodeEditor> Editor(CreateRegisteredEditor(*Node, &Parent));
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor.get());
  ASSERT_TRUE(FormEditor && FormEditor->GetForm());
  std::vector<const TRadControl*> Controls;
  CollectControls(*FormEditor->GetForm(), Controls);
  const TRadForm& Shown = *FormEditor->GetForm();
  for (const TWineControl& Wine : WineDialog100) {
    SCOPED_TRACE(std::to_string(Wine.X) + "," + std::to_string(Wine.Y));
    const TRadControl* Control = nullptr;
    for (const TRadControl* Candidate : Controls)
      if (Candidate->GetNativeLeft() == Wine.X && Candidate->GetNativeTop() == Wine.Y &&
          Candidate->GetWidthLink()->GetNative() == Wine.CX && Candidate->GetHeightLink()->GetNative() == Wine.CY)
        Control = Candidate;
    ASSERT_NE(Control, nullptr);
    EXPECT_NEAR(Control->GetViewLeft() - Shown.GetViewClientLeft(), Wine.Left, 1);
    EXPECT_NEAR(Control->GetViewTop() - Shown.GetViewClientTop(), Wine.Top, 1);
    EXPECT_NEAR(Control->GetViewWidth(), Wine.Width, 1);
    EXPECT_NEAR(Control->GetViewHeight(), Wine.Height, 1);
  }
}

// The debug log from byte From on (the log beside the program keeps earlier runs' lines); a log
// shorter than that was moved to its old name meanwhile and holds only new lines.
std::string ReadLog(size_t From = 0) {
  std::ifstream In(DebugLogFileName(), std::ios::binary);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return From <= Text.size() ? Text.substr(From) : Text;
}

// Writes every line queued so far and starts the log's writer again with the same file and
// settings: the writer works at the lowest priority, and a loaded machine may leave its queue
// long unwritten.
void FlushDebugLog() {
  const std::filesystem::path Name = DebugLogFileName();
  const int Level = DebugLevel();
  const int64_t MaxSize = MaxLogSize();
  FinalizeDebugLog();
  InitializeDebugLog(Name);
  SetDebugLevel(Level);
  SetMaxLogSize(MaxSize);
}

size_t Occurrences(const std::string& Text, const std::string& Part) {
  size_t Count = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++Count;
  return Count;
}

// A dialog font the machine lacks is measured on the face Wine's font mapper gives it (Arial's
// stand-in), or, without that stand-in, on the face fontconfig gives; the log says once which face
// that was (a name no other test measures: the log names each once a process).
TEST(ViewerStartUp, ADialogFontWithoutACompatibleFaceSaysOnceWhichFaceItWasMeasuredWith) {
  ASSERT_TRUE(DebugLogRunning());
  FlushDebugLog();
  const size_t From = ReadLog().size();
  const WideString Name = u"Franklin Gothic Book";
  QString Family = WindowsFaceFallback(u"Franklin Gothic Book");
  const TDialogBaseUnits First = DialogBaseUnits(Name, 9);
  if (!Family.isEmpty()) {
    const TDialogBaseUnits Arial = DialogBaseUnits(u"Arial", 9);
    EXPECT_EQ(First.X, Arial.X);
    EXPECT_EQ(First.Y, Arial.Y);
  } else {
    QFont Font(QStringLiteral("Franklin Gothic Book"));
    Font.setPixelSize(12);  // 9 points
    const QFontMetrics Metrics(Font);
    EXPECT_EQ(First.Y, Metrics.height());
    const int Letters =
        Metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(First.X, (Letters / 26 + 1) / 2);
    Family = QFontInfo(Font).family();
  }
  const TDialogBaseUnits Again = DialogBaseUnits(Name, 9);
  EXPECT_EQ(Again.X, First.X);
  DialogBaseUnits(Name, 12);
  const std::string Line = "Dialog font \"Franklin Gothic Book\" has no metric-compatible face installed: measured with \"" +
                           Family.toStdString() + "\"";
  FlushDebugLog();
  EXPECT_NE(ReadLog(From).find(Line), std::string::npos) << "the log line: " << Line;
  EXPECT_EQ(Occurrences(ReadLog(From), "Dialog font \"Franklin Gothic Book\""), 1u);
}

}  // namespace ql::startuptest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ql::startuptest::TViewerStartUpEnvironment);
  return RUN_ALL_TESTS();
}
