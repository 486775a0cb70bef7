// Menus as component trees: a main or popup menu whose children are menu items nested to any
// depth; each item carries its caption (with an optional shortcut after a tab), a shortcut
// link and an image index into the menu's image list.
#pragma once

#include <cstdint>

#include "forms/rad_component.h"

namespace ql {

class TRadMenu;
class TRadMenuItem;
class TRadImageList;

// What a menu needs of the editor that shows it.
class IMenuEditor {
 public:
  virtual ~IMenuEditor() = default;
  // One of the item's rows became the translation grid's current row.
  virtual void ItemRowChanged(TRadMenuItem* Item) = 0;
  // An item's caption, text or shortcut changed: the menu lays itself out and repaints.
  virtual void MenuChanged() = 0;
};

// Splits a menu caption at its first tab (else its first backspace) into the caption and the
// shortcut text; the shortcut (the document model's TextToShortCut) is 0 when there is none or it
// is not understood.
void SplitMenuCaption(const WideString& Text, WideString& Caption, uint16_t& ShortCut);

class TRadMenuItem : public TRadComponent {
  QL_CLASS(TRadMenuItem, TRadComponent)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadMenuItem();
  const TQlClass* GetChildClass() const override;  // TRadMenuItem
  WideString GetDisplayName() const override;
  void UpdateFromAction() override;  // then the ShortCut link shares the action's
  // A row or field keyed by the menu's ItemTextLinkName is the text link's: it is named so first.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TRadMenu* GetMenu();
  // The editor showing the item's menu; nullptr for none.
  IMenuEditor* GetEditor();
  void RowChanged(TRow* Row) override;
  void CaptionChanged() override;
  void TextChanged() override;
  int GetItemCount() const;
  // The Index-th child that is a menu item; nullptr when out of range.
  TRadMenuItem* GetItem(int Index) const;
  WideString GetCaptionText() const;
  void ShareTextRow(TRow* Row);
  // Names the text link as the items of its menu name it (TRadMenu::ItemTextLinkName), stored and
  // found again under that name; nothing in a menu whose items keep "Text".
  void ApplyTextLinkName();
  uint16_t GetShortCut() const;
  bool NeedsTranslation() const;
  bool ShortCutNeedsTranslation() const;
  int32_t GetImageIndex() const;
  // The picture of the item's image in its menu's image list; nullptr when there is none.
  TQlPicture* GetImage();
  TShortCutLink* GetShortCutLink() const { return FShortCut; }

  // The resource item this item mirrors (Windows menu resources); not owned.
  TQlObject* SourceItem = nullptr;
  // The item's rectangle in its form's menu bar (pixels, relative to the menu band).
  int32_t BarX = 0;
  int32_t BarY = 0;
  int32_t BarWidth = 0;
  int32_t BarHeight = 0;

 private:
  TIntegerProperty* FImageIndex;
  TShortCutLink* FShortCut;
};

class TRadMenu : public TRadMenuItem {
  QL_CLASS(TRadMenu, TRadMenuItem)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadMenu();
  WideString GetElementName() const override { return u"menu"; }
  void Loaded() override;  // resolves the image list

  const WideString& GetImagesName() const { return FImagesName->GetValue(); }
  void SetImagesName(const WideString& Value) { FImagesName->SetValue(Value); }
  TRadImageList* GetImageList() const { return FImageList; }
  bool IsPopup = false;
  IMenuEditor* Editor = nullptr;  // not owned
  // The name the items' text links go by in the project file (Symbian menus: "txt"); empty: the
  // text link keeps its own name, "Text". Set by the node that owns the menu; not stored.
  WideString ItemTextLinkName;

 private:
  TStringProperty* FImagesName;
  TRadImageList* FImageList = nullptr;  // not owned
};

class TRadMainMenu : public TRadMenu {
  QL_CLASS(TRadMainMenu, TRadMenu)

 public:
  WideString GetDisplayName() const override;
};

class TRadPopupMenu : public TRadMenu {
  QL_CLASS(TRadPopupMenu, TRadMenu)

 public:
  TRadPopupMenu() { IsPopup = true; }
  WideString GetDisplayName() const override;
};

// The menu item Name below Parent, marked used, or a new one of Node's.
TRadMenuItem* UsedOrNewMenuItem(TRadMenuItem& Parent, TNode* Node, const WideString& Name);

}  // namespace ql
