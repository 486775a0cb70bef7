// Pictures of the grid's cell editors in the viewer for the README (run by
// scripts/cell-screenshots.sh under Xvfb): the value list of a colour cell dropped down over the
// window's edge, with its swatches, and an Arabic translation typed right to left.
//   cell_shots <output folder> <work folder>
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "Utils/qlviewer/viewer_window.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"

using namespace ql;

namespace {

constexpr char Project[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <lang id="ar_SA"/>
  <lang id="he_IL"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="TITLE" status="0">
      <native>Open the file</native>
      <lang id="de" status="3">Datei öffnen</lang>
      <lang id="ar_SA" status="3">فتح الملف</lang>
      <lang id="he_IL" status="3">פתח את הקובץ</lang>
    </row>
    <row name="SAVE" status="0">
      <native>Save the changes</native>
      <lang id="de" status="3">Änderungen speichern</lang>
      <lang id="ar_SA" status="3">حفظ التغييرات</lang>
    </row>
    <row name="BACKGROUND" class="TColorLink" status="0">clBtnFace</row>
    <row name="TEXTCOLOR" class="TColorLink" status="0">
      <native>clNavy</native>
      <lang id="de" status="3">clTeal</lang>
    </row>
    <row name="FONT" class="TFontLink" status="0">Arial,10,clBlack</row>
  </target>
</document>
)";

void Settle() {
  for (int I = 0; I < 10; ++I) QApplication::processEvents();
}

// The translation column of the language current, as wide as there is room, on the named row.
void ShowCell(TDocument& Document, TGrid& Grid, int Language, const char16_t* Name) {
  Document.SwitchLanguage(Language);
  Grid.SelectColumnKind(ckTranslation);
  // A narrower native column leaves the translation column the rest of the width.
  for (int I = 0; I < Grid.GetColCount(); ++I)
    if (Grid.GetCol(I)->GetKind() == ckNative) Grid.SetColumnWidth(*Grid.GetCol(I), 170);
  for (int I = 0; I < Grid.GetRowCount(); ++I)
    if (Grid.GetRow(I)->GetRow()->GetLink()->GetName() == Name) Grid.SetCurrentRow(I);
}

bool Save(const QPixmap& Picture, const std::filesystem::path& File) {
  if (Picture.save(QString::fromStdString(File.string()))) {
    std::cout << File.string() << "\n";
    return true;
  }
  std::cerr << "could not write " << File << "\n";
  return false;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 3) {
    std::cerr << "usage: cell_shots <output folder> <work folder>\n";
    return 2;
  }
  QApplication App(Argc, Argv);
  TViewerStartUp StartUp;
  const std::filesystem::path Out = Argv[1], Work = Argv[2];
  std::filesystem::create_directories(Out);
  std::ofstream(Work / "cells.qpr", std::ios::binary) << Project;
  int Failures = 0;
  {
    TViewerWindow Window;
    Window.resize(900, 330);
    Window.move(0, 0);
    Window.show();
    if (!Window.OpenProject(Work / "cells.qpr")) return 1;
    TDocument& Document = *Window.GetDocument();
    TGrid& Grid = *Window.GetView()->GetNodeGrid();

    // The colour cell's values: the list hangs below the window, swatch by swatch.
    Window.activateWindow();
    Settle();
    ShowCell(Document, Grid, 0, u"TEXTCOLOR");
    Grid.setFocus();
    Grid.OpenDropList();
    Settle();
    const QRect Area = Window.frameGeometry().united(Grid.GetCellList().geometry()).adjusted(0, 0, 4, 4);
    if (!Save(Window.screen()->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()), Out / "value-list.png"))
      ++Failures;
    Grid.CloseDropList(false);

    // An Arabic translation typed from the right.
    ShowCell(Document, Grid, 1, u"SAVE");
    Grid.BeginEdit(false);
    for (const QChar C : QStringLiteral(" \u0627\u0644\u0622\u0646")) {
      QKeyEvent Key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(C));
      QCoreApplication::sendEvent(&Grid.GetCellEdit(), &Key);
    }
    Settle();
    if (!Save(Window.grab(), Out / "rtl-edit.png")) ++Failures;
    Grid.CancelEdit(false);
  }
  return Failures ? 1 : 0;
}
