#include <gtest/gtest.h>

#include "core/popup_menu.h"

using namespace ql;

TEST(PopupMenu, EntriesKeepTheirSettingsInOrder) {
  TQlPopupMenu Menu;
  int Chosen = -1;
  Menu.AddItem(u"Fix", "ValidationFix", [&](TQlMenuItem& Sender) { Chosen = Sender.Tag; }, true, true, true, 7);
  Menu.AddSeparator();
  Menu.AddItem(u"Off", "Key", nullptr, false);
  const TQlMenuItem& Root = Menu.Items();
  ASSERT_EQ(Root.Count(), 3);
  const TQlMenuItem* Fix = Root.GetItem(0);
  EXPECT_EQ(Fix->Caption, u"Fix");
  EXPECT_EQ(Fix->GetHelpKeyword(), "ValidationFix");
  EXPECT_TRUE(Fix->Checked);
  EXPECT_TRUE(Fix->RadioItem);
  EXPECT_EQ(Fix->GetParent(), &Root);
  EXPECT_TRUE(Root.GetItem(1)->IsSeparator());
  // The handler reads the tag of the item that was clicked.
  EXPECT_TRUE(Root.GetItem(0)->Click());
  EXPECT_EQ(Chosen, 7);
  // A disabled entry or one without handler does nothing.
  EXPECT_FALSE(Root.GetItem(2)->Click());
  EXPECT_FALSE(Root.GetItem(1)->Click());
  // An entry that nothing stands behind is disabled, whatever it was asked to be; a submenu keeps
  // the state asked for.
  EXPECT_FALSE(Menu.AddItem(u"Options...", "Options", nullptr, true)->Enabled);
  EXPECT_TRUE(Menu.BeginSubMenu(u"Status", "Status", true)->Enabled);
  Menu.EndSubMenu();
  EXPECT_FALSE(Menu.BeginSubMenu(u"Priority", "Priority", false)->Enabled);
}

TEST(PopupMenu, SubMenusNestAndCloseOneLevelPerCall) {
  TQlPopupMenu Menu;
  Menu.BeginSubMenu(u"Outer", "O");
  Menu.AddItem(u"a", {}, nullptr);
  Menu.BeginSubMenu(u"Inner", "I", false);
  Menu.AddItem(u"b", {}, nullptr);
  Menu.EndSubMenu();
  Menu.AddItem(u"c", {}, nullptr);  // back in "Outer"
  Menu.EndSubMenu();
  Menu.AddItem(u"d", {}, nullptr);  // back at the root
  // More closes than opens stay at the root.
  Menu.EndSubMenu();
  Menu.AddItem(u"e", {}, nullptr);

  const TQlMenuItem& Root = Menu.Items();
  ASSERT_EQ(Root.Count(), 3);
  EXPECT_EQ(Root.GetItem(1)->Caption, u"d");
  EXPECT_EQ(Root.GetItem(2)->Caption, u"e");
  const TQlMenuItem* Outer = Root.GetItem(0);
  ASSERT_TRUE(Outer->HasSubMenu());
  ASSERT_EQ(Outer->Count(), 3);
  EXPECT_EQ(Outer->GetItem(2)->Caption, u"c");
  EXPECT_FALSE(Outer->GetItem(1)->Enabled);
  EXPECT_EQ(Menu.FindPath({u"Outer", u"Inner", u"b"})->GetParent(), Outer->GetItem(1));
  EXPECT_EQ(Menu.FindPath({u"Outer", u"b"}), nullptr);
  EXPECT_EQ(Menu.CurrentParent(), &Menu.Items());
}

TEST(PopupMenu, HandlerMayRebuildTheMenuThatHoldsIt) {
  auto Menu = std::make_unique<TQlPopupMenu>();
  int Runs = 0;
  Menu->AddItem(u"Rebuild", {}, [&](TQlMenuItem&) {
    ++Runs;
    Menu = std::make_unique<TQlPopupMenu>();
  });
  EXPECT_TRUE(Menu->Items().GetItem(0)->Click());
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Menu->Items().Count(), 0);
}
