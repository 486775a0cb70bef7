// The grid's tests: the small project of the views tests shown in a tree and grid view offscreen.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "core/ui/widgets/tests/offscreen_app.h"
#include "views/tests/grid_test_project.h"
#include "views/ui/tests/grid_view.h"

namespace ql::gridtest {

class GridViewTest : public GridProjectTest {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    GridProjectTest::SetUp();
    InstallTranslationColumns();
  }
  void TearDown() override {
    View.reset();
    Document.reset();
    SetTranslationColFactory(nullptr);
    GridProjectTest::TearDown();
  }
  // Loads the project into a view of Width x Height and shows the target's rows.
  TGrid& Show(const char* Text = GridProject, int Width = 900, int Height = 400) {
    View.reset();
    LoadProject(Text);
    View = std::make_unique<TTreeGridView>();
    View->resize(Width, Height);
    View->Attach(*Document);
    View->show();
    if (Document->GetNodeCount() > 0) Document->SelectNode(Document->GetNode(0));
    else Document->SelectNode(Document.get());
    return *View->Grid;
  }
  TGrid& Grid() { return *View->Grid; }
  // The link names of the grid's rows, in order.
  std::string RowNames() {
    std::string Names;
    for (int I = 0; I < Grid().GetRowCount(); ++I) {
      if (!Names.empty()) Names += ',';
      Names += WideToUtf8(Grid().GetRow(I)->GetRow()->GetLink()->GetName());
    }
    return Names;
  }
  std::string ColumnCaptions() {
    std::string Captions;
    for (int I = 0; I < Grid().GetColCount(); ++I) {
      if (!Captions.empty()) Captions += '|';
      Captions += WideToUtf8(Grid().GetCol(I)->GetCaption());
    }
    return Captions;
  }
  QImage Picture() { return Grid().grab().toImage().convertToFormat(QImage::Format_RGB32); }

  std::unique_ptr<TTreeGridView> View;
};

inline QRgb RgbAt(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

}  // namespace ql::gridtest
