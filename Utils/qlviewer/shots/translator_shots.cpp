// Pictures of the viewer as a translator meets it (run by scripts/translator-screenshots.sh under
// Xvfb): the example dialogs and forms in the form editor, the grid's marks (a row not to
// translate, a sorted column, a tooltip, the keyboard's menu, a refused key), and the help window
// beside the main one; with QL_ALL_FORMS set, every form of the examples on one sheet.
//   translator_shots <output folder> <examples copy>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>
#include <QScreen>

#include <filesystem>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "Utils/qlviewer/viewer_window.h"
#include "core/ui/widgets/html_help.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "forms/rad_form.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace fs = std::filesystem;
using namespace ql;

namespace {

int Failures = 0;
fs::path Out;

void Settle() {
  for (int I = 0; I < 10; ++I) QApplication::processEvents();
}

void Shoot(QWidget& Window, const char* Name) {
  Settle();
  const fs::path File = Out / (std::string(Name) + ".png");
  const QRect Area = Window.frameGeometry();
  const QPixmap Picture =
      QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height());
  const bool Saved = Picture.save(QString::fromStdString(File.string()));
  std::cout << File.string() << ": " << (Saved ? "written" : "NOT written") << "\n";
  if (!Saved) ++Failures;
}

void SelectNode(TViewerWindow& Window, const char16_t* Name) {
  TDocument& Document = *Window.GetDocument();
  TNode* Node = Document.FindNode(Name, nullptr, true);
  if (!Node) {
    std::cerr << "no node " << WideToUtf8(Name) << "\n";
    ++Failures;
    return;
  }
  Document.SelectNode(Node);
}

// Every node of the project whose editor shows a form, in the tree's order.
void FormNodes(TNode& Node, std::vector<TNode*>& Found) {
  if (dynamic_cast<TRadForm*>(Node.GetRootElement())) Found.push_back(&Node);
  for (int I = 0; I < Node.GetNodeCount(); ++I) FormNodes(*Node.GetNode(I), Found);
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3) {
    std::cerr << "usage: translator_shots <output folder> <examples copy>\n";
    return 2;
  }
  QApplication App(Argc, Argv);
  TViewerStartUp StartUp;
  Out = Argv[1];
  const fs::path Examples = Argv[2];
  fs::create_directories(Out);
  if (const char* All = std::getenv("QL_ALL_FORMS"); All && *All) {
    // Every form of the examples on one sheet, as the form editor shows it.
    TViewerWindow Window;
    Window.resize(1100, 700);
    Window.move(0, 0);
    Window.show();
    std::vector<std::pair<QString, QImage>> Pictures;
    for (const char* Example : {"windows.qpr", "vcl_vb.qpr", "net_db.qpr", "xml_src_device.qpr", "sample.qpr"}) {
      if (!Window.OpenProject(Examples / Example)) continue;
      Window.GetDocument()->SelectLanguage(0);
      std::vector<TNode*> Nodes;
      FormNodes(*Window.GetDocument(), Nodes);
      for (TNode* Node : Nodes) {
        Window.GetDocument()->SelectNode(Node);
        Settle();
        QWidget* Editor = Window.GetView()->GetNodeEdit();
        Pictures.emplace_back(QString::fromStdString(std::string(Example) + ": " + WideToUtf8(Node->GetPath(nullptr))),
                              Editor->grab(QRect(0, 0, 420, 250)).toImage());
      }
    }
    const int Columns = 3, W = 430, H = 275;
    QImage Sheet(Columns * W, int((Pictures.size() + Columns - 1) / Columns) * H, QImage::Format_RGB32);
    Sheet.fill(Qt::darkGray);
    QPainter Painter(&Sheet);
    for (size_t I = 0; I < Pictures.size(); ++I) {
      const int X = int(I % Columns) * W, Y = int(I / Columns) * H;
      Painter.setPen(Qt::white);
      Painter.drawText(X + 4, Y + 14, Pictures[I].first);
      Painter.drawImage(X + 4, Y + 20, Pictures[I].second);
    }
    Painter.end();
    const fs::path File = Out / "all_forms.png";
    if (!Sheet.save(QString::fromStdString(File.string()))) ++Failures;
    std::cout << File.string() << "\n";
    return Failures ? 1 : 0;
  }
  {
    TViewerWindow Window;
    Window.resize(1100, 700);
    Window.move(0, 0);
    Window.show();
    if (!Window.OpenProject(Examples / "windows.qpr")) return 1;
    Window.GetDocument()->SelectLanguage(0);
    SelectNode(Window, u"100");
    Shoot(Window, "windows_dialog");
    SelectNode(Window, u"IDD_ABOUT");
    Shoot(Window, "rc_dialog");
    // The grid's marks on every row of the project: a row not to translate, the rows sorted by
    // their natives, a cell's tooltip, the keyboard's menu.
    TDocument& Document = *Window.GetDocument();
    Document.SelectNode(&Document);
    TGrid& Grid = *Window.GetView()->GetNodeGrid();
    for (int R = 0; R < Grid.GetRowCount(); ++R)
      if (Grid.GetRow(R)->GetNativeText() == u"Save changes?") Grid.GetRow(R)->GetRow()->SetEnabled(false);
    for (int C = 0; C < Grid.GetColCount(); ++C)
      if (Grid.GetCol(C)->GetKind() == ckNative) Grid.GetCol(C)->SetSort(csAscending);
    Settle();
    Grid.setFocus();
    for (int R = 0; R < Grid.GetRowCount(); ++R)
      if (Grid.GetRow(R)->GetNativeText() == u"File not found.") {
        Grid.SetCurrentRow(R);
        Grid.SelectColumnKind(ckTranslation);
      }
    Settle();
    Shoot(Window, "grid_marks");
    {
      const int Top = Grid.GetRowTop(Grid.GetCurrentRowIndex());
      TGridCol& Col = *Grid.GetCurrentGridCol();
      const QPoint At = Grid.mapToGlobal(Grid.ClientRect().topLeft() + QPoint(Grid.ColScreenLeft(Col) + 30, Top + 5));
      QHelpEvent Help(QEvent::ToolTip, Grid.mapFromGlobal(At), At);
      QApplication::sendEvent(&Grid, &Help);
      Shoot(Window, "grid_tooltip");
      QToolTip::hideText();
    }
    QKeyEvent Menu(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(&Grid, &Menu);
    Settle();
    Shoot(Window, "grid_keyboard_menu");
    if (QMenu* Popup = Grid.ContextMenu()) Popup->close();
    for (int R = 0; R < Grid.GetRowCount(); ++R)
      if (Grid.GetRow(R)->GetNativeText() == u"Save changes?") {
        Grid.SetCurrentRow(R);
        Grid.SelectColumnKind(ckTranslation);
      }
    QKeyEvent Typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&Grid, &Typed);
    Shoot(Window, "grid_refused");
    // The help window beside the viewer, the whole screen pictured.
    if (TQlHtmlHelp* Help = HelpIndex()) {
      Help->FileName = (fs::path(QCoreApplication::applicationDirPath().toStdString()) / "qlviewer.chm").string();
      Window.resize(700, 560);
      Window.move(0, 0);
      Window.setProperty(HelpKeywordProperty, QStringLiteral("qlviewer"));
      Settle();
      Grid.setFocus();
      Help->ShowKeyword("TranslationGrid");
      Settle();
      const QRect Screen = QGuiApplication::primaryScreen()->geometry();
      const QPixmap Picture = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, Screen.width(), Screen.height());
      const bool Saved = Picture.save(QString::fromStdString((Out / "help_beside.png").string()));
      std::cout << (Out / "help_beside.png").string() << ": " << (Saved ? "written" : "NOT written") << "\n";
      if (THelpBrowser* Browser = Help->Browser()) {
        std::cout << "main " << Window.frameGeometry().x() << "," << Window.frameGeometry().y() << " "
                  << Window.frameGeometry().width() << "x" << Window.frameGeometry().height() << "; help "
                  << Browser->frameGeometry().x() << "," << Browser->frameGeometry().y() << " "
                  << Browser->frameGeometry().width() << "x" << Browser->frameGeometry().height() << "\n";
        Browser->close();
      }
      Window.resize(1100, 700);
    }
    if (!Window.OpenProject(Examples / "vcl_vb.qpr")) return 1;
    SelectNode(Window, u"Main.frm");
    Shoot(Window, "vb_main");
    SelectNode(Window, u"TFORM1");
    Shoot(Window, "vcl_form1");
  }
  return Failures ? 1 : 0;
}
