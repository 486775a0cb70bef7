// Pictures as images: the disabled look of a glyph, checked at its pixels for black, coloured,
// white and transparent glyph pixels; and the named pictures, decoded once each.
#include <gtest/gtest.h>

#include "core/ui/tests/offscreen_gui.h"

#include <QImage>

#include "core/file_utils.h"
#include "core/named_pictures.h"
#include "core/ui/font_metrics.h"
#include "core/ui/picture_images.h"

namespace ql {
namespace {

class PictureImages : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureOffscreenGui("ql_core_ui_tests"); }
};

TEST_F(PictureImages, DisabledGlyphIsTheShapeEmbossed) {
  // A black L on a white, 8 by 8 glyph.
  QImage Glyph(8, 8, QImage::Format_RGB32);
  Glyph.fill(Qt::white);
  for (int Y = 1; Y <= 5; ++Y) Glyph.setPixel(2, Y, qRgb(0, 0, 0));
  for (int X = 2; X <= 5; ++X) Glyph.setPixel(X, 5, qRgb(0, 0, 0));
  const QImage Disabled = CreateDisabledGlyph(Glyph, clWindow);
  ASSERT_EQ(Disabled.size(), Glyph.size());
  const QColor Shadow = ToQColor(clBtnShadow), Highlight = ToQColor(clBtnHighlight), Back = ToQColor(clWindow);
  EXPECT_EQ(Disabled.pixelColor(2, 1), Shadow);
  EXPECT_EQ(Disabled.pixelColor(5, 5), Shadow);
  // The highlight shows right of and below the shape where the shadow does not cover it.
  EXPECT_EQ(Disabled.pixelColor(3, 2), Highlight);
  EXPECT_EQ(Disabled.pixelColor(6, 6), Highlight);
  EXPECT_EQ(Disabled.pixelColor(0, 0), Back);
  EXPECT_EQ(Disabled.pixelColor(7, 2), Back);
  // Another background colour.
  EXPECT_EQ(CreateDisabledGlyph(Glyph, clBtnFace).pixelColor(0, 0), ToQColor(clBtnFace));
}

// As a monochrome mask sees a picture: every colour but white is the shape, and so is nothing
// that is not drawn.
TEST_F(PictureImages, DisabledGlyphTakesEveryColourButWhiteAsTheShape) {
  struct TRow {
    const char* Name;
    QRgb Pixel;
    bool Shape;
  } Rows[] = {
      {"black", qRgba(0, 0, 0, 255), true},          {"navy", qRgba(0, 0, 128, 255), true},
      {"yellow", qRgba(250, 210, 60, 255), true},    {"light grey", qRgba(192, 192, 192, 255), true},
      {"white", qRgba(255, 255, 255, 255), false},   {"transparent", qRgba(0, 0, 0, 0), false},
      {"nearly transparent", qRgba(40, 40, 40, 60), false},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    QImage Glyph(3, 3, QImage::Format_ARGB32);
    Glyph.fill(Qt::transparent);
    Glyph.setPixel(1, 1, Row.Pixel);
    const QImage Disabled = CreateDisabledGlyph(Glyph, clWindow);
    EXPECT_EQ(Disabled.pixelColor(1, 1), ToQColor(Row.Shape ? clBtnShadow : clWindow));
    EXPECT_EQ(Disabled.pixelColor(2, 2), ToQColor(Row.Shape ? clBtnHighlight : clWindow));
    EXPECT_EQ(Disabled.pixelColor(0, 0), ToQColor(clWindow));
  }
}

TEST_F(PictureImages, NamedPicturesAreDecodedImagesOfTheirFiles) {
  EXPECT_TRUE(NamedPictureImage("Form").isNull()) << "nothing before start-up registers them";
  RegisterNamedPictures();
  const QImage Form = NamedPictureImage("Form");
  ASSERT_EQ(Form.size(), QSize(16, 16));
  EXPECT_EQ(Form.cacheKey(), NamedPictureImage("FORM").cacheKey()) << "decoded once";
  EXPECT_EQ(qAlpha(Form.pixel(0, 0)), 0) << "what is not drawn stays transparent";
  EXPECT_TRUE(NamedPictureImage("NoSuchPicture").isNull());
  UnregisterNamedPictures();
  EXPECT_TRUE(NamedPictureImage("Form").isNull());
}

}  // namespace
}  // namespace ql
