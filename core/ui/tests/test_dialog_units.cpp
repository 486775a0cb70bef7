// Dialog base units measured with the real font once the text renderers are installed (the
// binary's environment does that), and estimated without them.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "core/dialog_units.h"
#include "core/ui/text_renderer.h"

using namespace ql;

TEST(DialogUnits, MeasuredWithTheFontAndEstimatedWithout) {
  const QStringList Families = QFontDatabase::families(QFontDatabase::Latin);
  if (Families.isEmpty()) GTEST_SKIP() << "no font family is installed";
  const std::u16string Family = Families.contains("DejaVu Sans") ? u"DejaVu Sans" : Families.first().toStdU16String();

  // The system font stands without a point size, measured or not.
  for (const int Size : {0, -3}) {
    EXPECT_EQ(DialogBaseUnits(Family, Size).X, 8);
    EXPECT_EQ(DialogBaseUnits(Family, Size).Y, 16);
  }
  const TDialogBaseUnits Small = DialogBaseUnits(Family, 8), Large = DialogBaseUnits(Family, 24);
  EXPECT_GT(Large.X, Small.X);
  EXPECT_GT(Large.Y, Small.Y);
  // An installed font's letters are as wide as they are: DejaVu Sans is wider than the estimate's
  // proportion of its height.
  if (Family == u"DejaVu Sans") {
    EXPECT_GT(Large.X * 13, Large.Y * 6);
  }

  FinalizeTextRenderers();
  const TDialogBaseUnits Estimate = DialogBaseUnits(Family, 8);
  InitializeTextRenderers();
  EXPECT_EQ(Estimate.X, 6);
  EXPECT_EQ(Estimate.Y, 13);
}
