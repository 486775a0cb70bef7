// The menu editor on a main menu read from a project element and on a popup menu: layout of the
// bar row and the drop-down columns, arrow keys, the mouse, and the translation grid's current row
// in both directions (a stub grid records what the editor asks of it).
#include <gtest/gtest.h>

#include <QTest>

#include "core/ui/widgets/tests/offscreen_app.h"
#include "core/tests/test_stub_grid.h"
#include "core/view_hooks.h"
#include "forms/tests/forms_test_support.h"

#include "forms/rad_menus.h"
#include "forms/ui/menu_editor.h"

namespace ql::testforms {
namespace {


class TStubView : public IDocumentView {
 public:
  TNodeTree* GetTree() override { return nullptr; }
  IGrid* GetGrid() override { return &Grid; }
  void ShowNode(TNode*) override {}
  void Refresh() override {}
  IInfoPage* GetInfoPage() override { return nullptr; }
  void RepaintNodeView() override {}
  IStatusView* GetStatusView() override { return nullptr; }
  test::TStubGrid Grid;
};

constexpr char MenuForm[] = R"(<form name="Form1" class="TRadForm">
  <component name="MainMenu1" class="TRadMainMenu">
    <component name="File1" class="TRadMenuItem"><row name="Caption">&amp;File</row>
      <component name="Open1" class="TRadMenuItem"><row name="Caption">&amp;Open...</row></component>
      <component name="N1" class="TRadMenuItem"><row name="Caption">-</row></component>
      <component name="Recent1" class="TRadMenuItem"><row name="Caption">&amp;Recent</row>
        <component name="One1" class="TRadMenuItem"><row name="Caption">One</row></component>
        <component name="Two1" class="TRadMenuItem"><row name="Caption">Two</row></component>
      </component>
      <component name="Exit1" class="TRadMenuItem"><row name="Caption">E&amp;xit</row></component>
    </component>
    <component name="Edit1" class="TRadMenuItem"><row name="Caption">&amp;Edit</row>
      <component name="Cut1" class="TRadMenuItem"><row name="Caption">Cu&amp;t</row></component>
    </component>
    <component name="Empty1" class="TRadMenuItem"/>
  </component>
  <component name="Popup1" class="TRadPopupMenu">
    <component name="Sep1" class="TRadMenuItem"><row name="Caption">-</row></component>
    <component name="Sep2" class="TRadMenuItem"><row name="Caption">-</row></component>
    <component name="Sep3" class="TRadMenuItem"/>
  </component>
</form>)";

class MenuEditor : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    test::EnsureOffscreenApp();
    F.Document->SetState(dsLoading);
    TParsedXml Parsed = ParseXml(MenuForm);
    F.Form().ReadFromTag(Parsed.Root());
    F.Document->SetState(dsIdle);
    F.Form().Loaded();
    F.Document->SetView(&View);
    Main = dynamic_cast<TRadMenu*>(F.Form().FindDescendant(u"MainMenu1"));
    ASSERT_NE(Main, nullptr);
    Editor = std::make_unique<TMenuEditor>();
    Editor->resize(400, 300);
    Editor->SetMenu(Main);
  }
  void TearDown() override {
    Editor.reset();
    F.Document->SetView(nullptr);
    FormsTest::TearDown();
  }
  TRadMenuItem* Item(const char16_t* Name) { return dynamic_cast<TRadMenuItem*>(F.Form().FindDescendant(Name)); }
  TMenuBar* Bar(const char16_t* Name) { return Editor->BarOf(Item(Name)); }
  WideString CurrentName() const {
    return Editor->GetCurrent() ? Editor->GetCurrent()->GetItem().GetNameField() : WideString(u"(none)");
  }

  TFormFixture F = MakeFormDocument("Form1");
  TStubView View;
  TRadMenu* Main = nullptr;
  std::unique_ptr<TMenuEditor> Editor;
};

TEST_F(MenuEditor, MainMenuLaysOutABarRowWithDropDownsBelow) {
  TMenuBar* File = Bar(u"File1");
  TMenuBar* Edit = Bar(u"Edit1");
  EXPECT_EQ(File->X, 0);
  EXPECT_EQ(File->TextX, 6);
  EXPECT_EQ(Edit->X, File->GetRight());  // directly behind
  EXPECT_EQ(File->Height, File->TextHeight + 4);
  EXPECT_EQ(File->SubX, File->X);
  EXPECT_EQ(File->SubY, File->GetBottom() + 1);
  // The column: a 2-pixel frame, one common width of the widest caption plus 40.
  TMenuBar* Open = Bar(u"Open1");
  EXPECT_EQ(Open->X, File->SubX + 2);
  EXPECT_EQ(Open->Y, File->SubY + 2);
  int32_t Widest = 0;
  for (const char16_t* Caption : {u"&Open...", u"-", u"&Recent", u"E&xit"})
    Widest = std::max(Widest, Editor->MeasureText(Caption).cx);
  EXPECT_EQ(Open->Width, Widest + 40);
  EXPECT_EQ(Bar(u"Exit1")->Width, Open->Width);
  EXPECT_EQ(File->SubWidth, Open->Width + 5);
  // A submenu opens to the right, its first item level with its parent item.
  TMenuBar* Recent = Bar(u"Recent1");
  EXPECT_EQ(Recent->SubX, Recent->GetRight());
  EXPECT_EQ(Bar(u"One1")->Y, Recent->Y);
  // Separators: "-" and an empty caption without image.
  EXPECT_TRUE(Bar(u"N1")->IsSeparator());
  EXPECT_TRUE(Bar(u"Empty1")->IsSeparator());
  EXPECT_FALSE(Recent->IsSeparator());
}

TEST_F(MenuEditor, ArrowKeysMoveThroughTheMenu) {
  EXPECT_EQ(CurrentName(), u"File1");  // the first item is current at once
  struct {
    Qt::Key Key;
    const char16_t* Expected;
  } const Steps[] = {
      {Qt::Key_Right, u"Edit1"},    {Qt::Key_Right, u"Empty1"}, {Qt::Key_Right, u"Empty1"},  // the last stays
      {Qt::Key_Left, u"Edit1"},     {Qt::Key_Left, u"File1"},   {Qt::Key_Up, u"File1"},     // nothing in the bar
      {Qt::Key_Down, u"Open1"},     {Qt::Key_Up, u"File1"},     // back up to the bar item
      {Qt::Key_Down, u"Open1"},     {Qt::Key_Down, u"N1"},      {Qt::Key_Down, u"Recent1"},
      {Qt::Key_Right, u"One1"},     {Qt::Key_Down, u"Two1"},    {Qt::Key_Down, u"Two1"},
      {Qt::Key_Left, u"Recent1"},   {Qt::Key_Down, u"Exit1"},   {Qt::Key_Right, u"Exit1"},  // no children
      {Qt::Key_Up, u"Recent1"},
  };
  for (const auto& Step : Steps) {
    QTest::keyClick(Editor.get(), Step.Key);
    EXPECT_EQ(CurrentName(), Step.Expected) << "after key " << Step.Key;
  }
  // Leaving Two1 for Recent1 closed the submenu.
  EXPECT_FALSE(Bar(u"Recent1")->Expanded);
}

TEST_F(MenuEditor, CurrentItemMovesTheGridAndTheGridMovesTheCurrentItem) {
  const int Before = static_cast<int>(View.Grid.Found.size());
  QTest::keyClick(Editor.get(), Qt::Key_Right);
  EXPECT_EQ(static_cast<int>(View.Grid.Found.size()), Before + 1);
  EXPECT_EQ(View.Grid.Current, Item(u"Edit1")->GetTextLink()->GetRow());

  // The grid goes to a submenu item's row: the submenus above it open, and the grid is not
  // moved back.
  TRadMenuItem* Two = Item(u"Two1");
  Two->RowChanged(Two->GetTextLink()->GetRow());
  EXPECT_EQ(CurrentName(), u"Two1");
  EXPECT_TRUE(Bar(u"Recent1")->Expanded);
  EXPECT_TRUE(Bar(u"File1")->Expanded);
  EXPECT_EQ(static_cast<int>(View.Grid.Found.size()), Before + 1);
  // Going to another top-level branch closes the first.
  Item(u"Cut1")->RowChanged(nullptr);
  EXPECT_EQ(CurrentName(), u"Cut1");
  EXPECT_FALSE(Bar(u"Recent1")->Expanded);
  EXPECT_FALSE(Bar(u"File1")->Expanded);
  // Another menu's item is not this editor's business.
  Item(u"Sep1")->RowChanged(nullptr);
  EXPECT_EQ(CurrentName(), u"Cut1");
}

TEST_F(MenuEditor, ChangedCaptionLaysTheMenuOutAgain) {
  const int32_t Before = Bar(u"Edit1")->Width;
  const int32_t EmptyLeft = Bar(u"Empty1")->X;
  Item(u"Edit1")->GetTextLink()->SetNative(u"&Edit everything here");
  EXPECT_GT(Bar(u"Edit1")->Width, Before);
  EXPECT_EQ(Bar(u"Empty1")->X, EmptyLeft + Bar(u"Edit1")->Width - Before);  // the rest of the row moves along
}

TEST_F(MenuEditor, MouseSelectsAnItemAndNothingBelowTheLast) {
  TMenuBar* Edit = Bar(u"Edit1");
  QTest::mouseClick(Editor.get(), Qt::LeftButton, {}, QPoint(Edit->X + 3, Edit->Y + 3));
  EXPECT_EQ(CurrentName(), u"Edit1");
  TMenuBar* Cut = Bar(u"Cut1");
  QTest::mouseClick(Editor.get(), Qt::LeftButton, {}, QPoint(Cut->X + 3, Cut->Y + 3));
  EXPECT_EQ(CurrentName(), u"Cut1");
  QTest::mouseClick(Editor.get(), Qt::LeftButton, {}, QPoint(Cut->X + 3, Cut->GetBottom() + 20));
  EXPECT_EQ(CurrentName(), u"Cut1");
  // The left and top edges are outside an item, the right and bottom edges inside.
  EXPECT_FALSE(Cut->ContainsPoint(Cut->X, Cut->Y + 2));
  EXPECT_TRUE(Cut->ContainsPoint(Cut->GetRight(), Cut->GetBottom()));
}

TEST_F(MenuEditor, PopupMenuOfSeparatorsOnlyDrawsAsOneColumn) {
  auto* Popup = dynamic_cast<TRadMenu*>(F.Form().FindDescendant(u"Popup1"));
  ASSERT_NE(Popup, nullptr);
  Editor->SetMenu(Popup);
  EXPECT_EQ(Main->Editor, nullptr);
  EXPECT_EQ(Popup->Editor, Editor.get());
  TMenuBar* First = Bar(u"Sep1");
  TMenuBar* Third = Bar(u"Sep3");
  EXPECT_EQ(First->X, 2);
  EXPECT_EQ(First->Y, 2);
  EXPECT_EQ(Third->Y, Bar(u"Sep2")->GetBottom());
  EXPECT_EQ(First->Width, std::max(Editor->MeasureText(u"-").cx, Editor->MeasureText(u"").cx) + 40);
  for (Qt::Key Key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up})
    QTest::keyClick(Editor.get(), Key);
  EXPECT_EQ(CurrentName(), u"Sep2");
  const QImage Shot = test::Grab(*Editor);
  // The separator line: grey through the middle of the item, white below it.
  const int32_t Middle = First->Y + First->Height / 2;
  EXPECT_EQ(Shot.pixel(First->X + 5, Middle) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(Shot.pixel(First->X + 5, Middle + 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MenuEditor, NoMenuAndAnEmptyMenu) {
  Editor->SetMenu(nullptr);
  EXPECT_EQ(Editor->GetCurrent(), nullptr);
  QTest::keyClick(Editor.get(), Qt::Key_Down);
  QTest::mouseClick(Editor.get(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(test::Grab(*Editor).isNull());
  auto Empty = CreateComponent<TRadPopupMenu>();
  Editor->SetMenu(Empty.get());
  EXPECT_EQ(Editor->GetCurrent(), nullptr);
  QTest::keyClick(Editor.get(), Qt::Key_Down);
  EXPECT_FALSE(test::Grab(*Editor).isNull());
  Editor->SetMenu(nullptr);
  EXPECT_EQ(Empty->Editor, nullptr);
}

}  // namespace
}  // namespace ql::testforms
