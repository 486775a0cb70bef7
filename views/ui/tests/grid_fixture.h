// The grid's tests: the small project of the views tests shown in a tree and grid view offscreen.
#pragma once

#include <QBuffer>
#include <QImage>

#include <memory>
#include <string>

#include "core/pictures.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/typed_fields.h"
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

// A small picture of distinct pixels.
inline QImage LogoImage() {
  QImage Logo(5, 3, QImage::Format_RGB32);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 5; ++X) Logo.setPixel(X, Y, qRgb(40 * X, 80 * Y, 200 - 30 * X));
  return Logo;
}

// The stored form of a bitmap picture (class name, size, the bitmap file) in hexadecimal.
inline std::string BitmapStoredHex(const QImage& Image) {
  QByteArray Bmp;
  QBuffer Buffer(&Bmp);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "BMP");
  QByteArray Stored("\x07TBitmap");
  const uint32_t Size = static_cast<uint32_t>(Bmp.size());
  for (int I = 0; I < 4; ++I) Stored.append(static_cast<char>((Size >> (8 * I)) & 0xFF));
  return (Stored + Bmp).toHex().toUpper().toStdString();
}

// Two picture rows: "Logo" with Image as its native and German picture, "Icon" with Image as its
// native and no German one.
inline std::string PictureProject(const QImage& Image) {
  const std::string Hex = BitmapStoredHex(Image);
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.txt" class="TTestFileTarget" filename="app.txt" native="en">
    <row name="Logo" class="TPictureLink"><native>)") +
         Hex + R"(</native><lang id="de">)" + Hex + R"(</lang></row>
    <row name="Icon" class="TPictureLink"><native>)" +
         Hex + R"(</native><lang id="de"></lang></row>
  </target>
</document>
)";
}

// The picture of a cell as an image of 32-bit pixels; a null image for none.
inline QImage CellImage(TGrid& G, int Col, int Row) {
  const auto* Field = dynamic_cast<const TPictureField*>(G.GetCellField(*G.GetCol(Col), *G.GetRow(Row)));
  if (!Field || HasNoGraphic(Field->GetAsQlPicture())) return {};
  const AnsiString Bytes = GetPictureGraphicData(Field->GetAsQlPicture());
  return QImage::fromData(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())))
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace ql::gridtest
