// A context menu as plain data: the objects under the mouse add their commands (caption, help
// keyword, handler, states, tag) in nested submenus, and a user interface renders the entries
// later. Nothing here draws, so the engine builds menus without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TQlMenuItem;

// Receives the clicked item as sender; status and priority submenus read the chosen value from
// its Tag.
using TMenuClickEvent = std::function<void(TQlMenuItem& Sender)>;

class TQlMenuItem {
 public:
  TQlMenuItem() = default;
  TQlMenuItem(const TQlMenuItem&) = delete;
  TQlMenuItem& operator=(const TQlMenuItem&) = delete;

  const AnsiString& GetHelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const AnsiString& Keyword) { FHelpKeyword = Keyword; }

  bool IsSeparator() const { return Caption == u"-"; }
  bool HasSubMenu() const { return !FItems.empty(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TQlMenuItem* GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  TQlMenuItem* GetParent() const { return FParent; }
  // The first direct entry with this caption, nullptr when there is none.
  TQlMenuItem* Find(WideStringView Caption) const;
  TQlMenuItem* Add(std::unique_ptr<TQlMenuItem> Item);

  // Runs the handler of an enabled entry; answers whether one ran.
  bool Click();

  WideString Caption;
  TMenuClickEvent OnClick;
  bool Enabled = true;
  bool Checked = false;
  bool RadioItem = false;
  int Tag = 0;
  // The short cut shown beside the caption: a virtual-key code in the low byte, with 0x2000
  // for Shift, 0x4000 for Ctrl and 0x8000 for Alt; 0 for none.
  uint16_t ShortCut = 0;

 private:
  AnsiString FHelpKeyword;
  TQlMenuItem* FParent = nullptr;  // not owned
  std::vector<std::unique_ptr<TQlMenuItem>> FItems;
};

class TQlPopupMenu {
 public:
  TQlPopupMenu() : FCurrentParent(&FItems) {}
  TQlPopupMenu(const TQlPopupMenu&) = delete;
  TQlPopupMenu& operator=(const TQlPopupMenu&) = delete;

  // The root entries of the menu.
  TQlMenuItem& Items() { return FItems; }
  const TQlMenuItem& Items() const { return FItems; }
  // The entry under which new entries are added.
  TQlMenuItem* CurrentParent() const { return FCurrentParent; }

  // An entry without a handler is disabled, whatever Enabled says.
  TQlMenuItem* AddItem(const WideString& Caption, const AnsiString& HelpKeyword, TMenuClickEvent OnClick,
                       bool Enabled = true, bool Checked = false, bool RadioItem = false, int Tag = 0,
                       uint16_t ShortCut = 0);
  TQlMenuItem* AddSeparator();
  // Adds an entry without handler and makes it the current parent until EndSubMenu.
  TQlMenuItem* BeginSubMenu(const WideString& Caption, const AnsiString& HelpKeyword, bool Enabled = true);
  void EndSubMenu();

  // The entry reached by following captions from the root ({"Status", "New"}); nullptr when a
  // step is missing.
  TQlMenuItem* FindPath(std::initializer_list<WideStringView> Captions) const;

 private:
  TQlMenuItem FItems;
  TQlMenuItem* FCurrentParent;  // not owned; FItems or one of its descendants
};

}  // namespace ql
