// The user interface's start-up fills the look registry and the node editor factories of every
// form and menu node and of the XML and source targets, and its shut-down empties them again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <filesystem>

#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/menu_controls.h"
#include "document/editor_factories.h"
#include "forms/ui/look.h"
#include "forms/ui/windows_look.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_targets.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/win_nodes.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {
namespace {

TEST(UserInterfaceStartUp, RegistersTheLooksAndTheNodeEditors) {
  const TNodeClass Nodes[] = {
      &TWinBinaryDialogNode::StaticClass(), &TWinBinaryMenuNode::StaticClass(), &TWinBinaryAcceleratorNode::StaticClass(),
      &TVclFormNode::StaticClass(),         &TVclMenuNode::StaticClass(),       &TVbFormNode::StaticClass(),
      &TVbMenuNode::StaticClass(),          &TVisualBasicFormTarget::StaticClass(), &TWinRcDialogNode::StaticClass(),
      &TWinRcMenuNode::StaticClass(),       &TNetFormNode::StaticClass(),       &TNetWysiwygMenuNode::StaticClass(),
      &TXliffFormNode::StaticClass(),       &TXliffMenuNode::StaticClass(),     &TPalmAlertNode::StaticClass(),
      &TPalmFormNode::StaticClass(),        &TPalmMenuNode::StaticClass(),
      // The content editors of XML and source-code targets.
      &TXmlTarget::StaticClass(),           &TSourceTarget::StaticClass(),      &TSourceNode::StaticClass(),
  };
  {
    TUserInterfaceScope Scope;
    for (const char* Look : {"TLook", "TWindowsLook", "TPalmLook"}) EXPECT_NE(FindLookClass(Look), nullptr) << Look;
    EXPECT_NE(SharedWindowsLook(), nullptr);
    for (TNodeClass Node : Nodes) EXPECT_TRUE(HasEditorFactory(Node)) << Node->Name;
    // A compiled assembly's menus are not shown as menus.
    EXPECT_FALSE(HasEditorFactory(&TNetMenuNode::StaticClass()));
  }
  EXPECT_TRUE(RegisteredLooks().empty());
  EXPECT_EQ(SharedWindowsLook(), nullptr);
  for (TNodeClass Node : Nodes) EXPECT_FALSE(HasEditorFactory(Node)) << Node->Name;
}

// The start-up creates the help index for the program's help file: F1 on a menu entry opens the
// topic of its keyword in a help file that Free Pascal's chmcmd compiled, F1 in a window the
// window's topic, and a missing help file is reported once, by its name.
void PressF1(QWidget& Widget) {
  QKeyEvent Press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(&Widget, &Press);
}

TEST(UserInterfaceStartUp, CreatesTheHelpIndexForTheProgramsHelpFile) {
  const std::filesystem::path Program = QCoreApplication::applicationFilePath().toStdString();
  std::filesystem::path File = Program;
  File.replace_extension(".chm");
  const std::filesystem::path Source =
      std::filesystem::path(__FILE__).parent_path() / "../../../../core/ui/widgets/tests/data/help/help.chm";
  std::vector<WideString> Errors;
  {
    TUserInterfaceScope Scope;
    ASSERT_NE(HelpIndex(), nullptr);
    EXPECT_EQ(HelpIndex()->FileName, File);
    HelpIndex()->ReportError = [&](const WideString& Message) { Errors.push_back(Message); };
    TQlPopupMenu Model;
    Model.AddItem(u"Copy", "GridCellCopy", [](TQlMenuItem&) {});
    TQtPopupMenu Menu(Model.Items(), nullptr);
    Menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    Menu.setActiveAction(Menu.actions().at(0));
    // No help file yet: one message that names the file looked for.
    PressF1(Menu);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(WideToUtf8(Errors[0]), "Help file \"" + File.string() + "\" does not exist");
    std::filesystem::copy_file(Source, File, std::filesystem::copy_options::overwrite_existing);
    PressF1(Menu);
    EXPECT_EQ(Errors.size(), 1u);
    ASSERT_NE(HelpIndex()->Browser(), nullptr);
    EXPECT_TRUE(HelpIndex()->Browser()->toPlainText().contains(QStringLiteral("Copying a cell")));
    Menu.close();
    // F1 in a window whose keyword names a topic.
    QWidget Window;
    Window.setProperty(HelpKeywordProperty, QStringLiteral("printing"));
    QLineEdit Field(&Window);
    Window.show();
    QCoreApplication::processEvents();
    PressF1(Field);
    EXPECT_TRUE(HelpIndex()->Browser()->toPlainText().contains(QStringLiteral("Printing pages")));
    EXPECT_EQ(Errors.size(), 1u);
  }
  EXPECT_EQ(HelpIndex(), nullptr);
  std::filesystem::remove(File);
}

}  // namespace
}  // namespace ql
