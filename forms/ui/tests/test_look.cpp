#include <gtest/gtest.h>

#include "core/ui/widgets/tests/offscreen_app.h"
#include "forms/ui/tests/look_canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "forms/ui/look.h"
#include "forms/vcl_types.h"

using namespace ql;

// Under LeakSanitizer: fontconfig keeps its caches to the end of the process; those are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    test::EnsureOffscreenApp();  // the editors' widgets need a QApplication
  }
};
[[maybe_unused]] ::testing::Environment* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// A white 40 x 40 canvas with a base look drawing on it.
using TCanvas = test::TLookCanvas<TLook, 40>;

constexpr QRgb White = 0xFFFFFF, Black = 0x000000;

TEST(Look, EdgeWidthFollowsTheFlags) {
  struct {
    const char* Name;
    int32_t Flags;
    int32_t Width;
  } const Rows[] = {
      {"all four edges: the static edge does not add inside a client edge", 1 | 2 | 4 | 8, 6},
      {"static edge alone", 2, 1},
      {"client edge alone", 4, 2},
      {"modal frame alone", 8, 3},
      {"single border alone", 1, 1},
      {"transparent alone", 0x10, 0},
      {"enabled alone", 0x20, 0},
  };
  TLook Look;
  for (const auto& Row : Rows) EXPECT_EQ(Look.GetEdgeWidth(Row.Flags), Row.Width) << Row.Name;
}

TEST(Look, BaseLookHasNoName) { EXPECT_THROW(TLook().GetName(), EAbstractError); }

TEST(LookRegistry, SecondRegistrationIsRefusedAndTheFirstStays) {
  RegisterLooks();
  try {
    RegisterLook({"TLook", [] { return std::unique_ptr<TLook>(); }});
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Look TLook has allready been registered");
  }
  ASSERT_EQ(RegisteredLooks().size(), 1u);
  EXPECT_NE(FindLookClass("TLook")->Create(), nullptr);
  UnregisterLooks();
  EXPECT_TRUE(RegisteredLooks().empty());
  EXPECT_EQ(FindLookClass("TLook"), nullptr);
}

TEST(Render, RectangleOutlineStopsInsideTheRightAndBottomEdges) {
  TCanvas C;
  C.Look.GetBrush().Style = bsClear;
  C.Look.Rectangle(5, 5, 15, 12);
  EXPECT_EQ(C.At(5, 5), Black);
  EXPECT_EQ(C.At(14, 11), Black);
  EXPECT_EQ(C.At(15, 11), White);
  EXPECT_EQ(C.At(14, 12), White);
  EXPECT_EQ(C.At(10, 8), White);  // clear brush: the inside stays
}

TEST(Render, PolylineUsesLastPlusOnePoints) {
  TCanvas C;
  // Four points: a U open at the top; a fifth point, past Last, is never drawn.
  const TPoint Points[] = {{5, 5}, {5, 20}, {20, 20}, {20, 5}, {5, 5}};
  C.Look.Polyline(Points, 3);
  EXPECT_EQ(C.At(5, 12), Black);
  EXPECT_EQ(C.At(12, 20), Black);
  EXPECT_EQ(C.At(20, 12), Black);
  EXPECT_EQ(C.At(12, 5), White);
}

TEST(Look, BaseDrawingOfControls) {
  TCanvas C;
  // A box: filled with the colour and outlined in black.
  C.Look.DrawBox(2, 2, 10, 10, 0, clRed, 0, 0);
  EXPECT_EQ(C.At(2, 2), Black);
  EXPECT_EQ(C.At(6, 6), 0xFF0000u);
  // A form: only the client area below the caption is filled.
  C.Look.DrawForm(14, 2, 20, 20, clBlue, 0, 0, 2, 5, false, true);
  EXPECT_EQ(C.At(15, 3), White);
  EXPECT_EQ(C.At(20, 8), White);
  EXPECT_EQ(C.At(20, 9), 0x0000FFu);
  EXPECT_EQ(C.At(31, 19), 0x0000FFu);
  EXPECT_EQ(C.At(32, 20), White);
  // A tab: filled, and open at the bottom.
  C.Look.DrawTab(2, 26, 10, 8, clLime, true, 0, 0);
  EXPECT_EQ(C.At(2, 30), Black);
  EXPECT_EQ(C.At(6, 26), Black);
  EXPECT_EQ(C.At(6, 33), 0x00FF00u);
}

TEST(Look, CheckBoxSquareIsVerticallyCentredOnTheLeft) {
  TCanvas C;
  C.Look.FillRectangle(0, 0, 40, 40, clBlack);
  C.Look.DrawCheckBox(4, 4, 30, 20, 0, clBtnFace, 0, 1, 10, false, false);
  EXPECT_EQ(C.At(4, 9), White);   // top-left of the square: Y + (20 - 10) / 2
  EXPECT_EQ(C.At(13, 18), White);
  EXPECT_EQ(C.At(4, 8), Black);
  EXPECT_EQ(C.At(14, 9), Black);
  EXPECT_EQ(C.At(30, 9), Black);  // nothing on the right in a left-to-right document
}

}  // namespace
