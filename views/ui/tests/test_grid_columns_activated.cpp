// A column that becomes current: the translation column makes its language the one edited, and
// with "autokeyboard" the focused grid takes the keyboard layout of the column's keyboard
// language (the edited language for translation columns, the default layout for the others).
#include <gtest/gtest.h>

#include <QApplication>

#include "document/document.h"
#include "document/languages.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;

namespace {

class GridColumnActivatedTest : public GridViewTest {};

TEST_F(GridColumnActivatedTest, TheKeyboardFollowsTheCurrentColumnsLanguage) {
  TGrid& G = Show();
  Document->GetLanguage(1)->GetColumn()->SetVisible(true);  // French beside German
  View->activateWindow();
  G.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(G.hasFocus());
  auto ColumnOf = [&](const TLanguage* Language) {
    for (int C = 0; C < G.GetColCount(); ++C)
      if (auto* Col = dynamic_cast<TTranslationCol*>(G.GetCol(C)); Col && Col->GetLanguage() == Language) return C;
    return -1;
  };
  TLanguage* French = Document->GetLanguage(1);
  G.SetCurrentCol(ColumnOf(French));
  EXPECT_EQ(Document->GetCurrentLanguage(), French) << "without an undo event";
  EXPECT_EQ(Document->GetUndoStack().GetCount(), 0);
  EXPECT_EQ(G.GetKeyboardLayout(), static_cast<uint32_t>(French->GetLanguageId()));
  EXPECT_EQ(G.GetCol(G.GetCurrentColIndex())->GetKeyboardLanguage(), French);
  G.SetCurrentCol(0);  // the context column
  EXPECT_EQ(G.GetKeyboardLayout(), 0u);
  // Without "autokeyboard" the layout stays.
  G.Flags = TGridFlags{};
  G.SetCurrentCol(ColumnOf(Document->GetLanguage(0)));
  EXPECT_EQ(Document->GetCurrentLanguage(), Document->GetLanguage(0));
  EXPECT_EQ(G.GetKeyboardLayout(), 0u);
}

}  // namespace
