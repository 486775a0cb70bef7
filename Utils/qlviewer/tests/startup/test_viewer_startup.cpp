// The viewer's start-up as its main() runs it (the application object, then TViewerStartUp), in
// private folders: the engine's tables (engine_lists.cpp) and what the user interface adds to
// them, the node editors by node class, the form components' painting, the looks, the dialogs the
// engine asks for, the font catalogue and the measures that follow the installed fonts. A program of its own, as main() runs the start-up only once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/tests/startup/startup_lists.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "core/dialog_units.h"
#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/task_ui.h"
#include "core/ui/widgets/html_help.h"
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

}  // namespace ql::startuptest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ql::startuptest::TViewerStartUpEnvironment);
  return RUN_ALL_TESTS();
}
