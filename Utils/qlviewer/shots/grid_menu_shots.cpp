// Pictures of the grid's context menus in the viewer for docs/grid (run by
// scripts/grid-menu-screenshots.sh under Xvfb): the German column's header menu and a row's menu
// on the index column, each popped up where a right click puts it, over the sample project.
//   grid_menu_shots <output folder> <sample.qpr>
#include <QApplication>
#include <QMenu>
#include <QScreen>

#include <filesystem>
#include <iostream>

#include "Utils/qlviewer/viewer_window.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

using namespace ql;

namespace {

void Settle() {
  for (int I = 0; I < 10; ++I) QApplication::processEvents();
}

// The menu popped up at Client (a point of the grid's client area), with the window behind it.
bool Shoot(TViewerWindow& Window, TGrid& Grid, QMenu& Menu, const QPoint& Client, const std::filesystem::path& File) {
  const QPoint Global = Grid.mapToGlobal(Client + Grid.ClientRect().topLeft());
  Menu.popup(Global);
  Settle();
  const QRect Area = Window.frameGeometry().united(Menu.geometry());
  const QPixmap Picture =
      QGuiApplication::primaryScreen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height());
  Menu.close();
  Settle();
  const bool Saved = Picture.save(QString::fromStdString(File.string()));
  std::cout << File.string() << ": " << (Saved ? "written" : "NOT written") << "\n";
  return Saved;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3) {
    std::cerr << "usage: grid_menu_shots <output folder> <sample.qpr>\n";
    return 2;
  }
  QApplication App(Argc, Argv);
  TViewerStartUp StartUp;
  const std::filesystem::path Out = Argv[1];
  std::filesystem::create_directories(Out);
  int Failures = 0;
  {
    TViewerWindow Window;
    Window.resize(1000, 600);
    Window.move(0, 0);
    Window.show();
    if (!Window.OpenProject(Argv[2])) return 1;
    Settle();
    TGrid& Grid = *Window.GetView()->GetNodeGrid();
    int German = 0;
    while (German < Grid.GetColCount() && Grid.GetCol(German)->GetKind() != ckTranslation) ++German;
    const QPoint Header(Grid.ColScreenLeft(*Grid.GetCol(German)) + 20, Grid.GetHeaderHeight() / 2);
    if (!Shoot(Window, Grid, *Grid.BuildContextMenu(Header), Header, Out / "header_menu.png")) ++Failures;
    Grid.GetSelection().SetArea(0, 1, Grid.GetColCount() - 1, 2);
    const QPoint Index(Grid.IndexColWidth / 2, Grid.GetRowTop(1) + 3);
    if (!Shoot(Window, Grid, *Grid.BuildContextMenu(Index), Index, Out / "row_menu.png")) ++Failures;
  }
  return Failures ? 1 : 0;
}
