/*
 * Models menus as trees of items whose caption and shortcut may share one text. Items find their
 * menu by walking up the parents, and through it reach the editor to notify, the image list and
 * the name to give their text link. SplitMenuCaption separates caption from shortcut for the
 * getters. A menu is itself an item, so code that climbs from an item can end at the object it
 * started from.
 */
#include "forms/rad_menus.h"

#include "core/debug_log.h"
#include "core/format.h"
#include "core/xml_tag.h"
#include "document/typed_fields.h"
#include "forms/forms_strings.h"
#include "forms/image_list.h"
#include "forms/nonvisual_components.h"

namespace ql {

// Splits at the first tab, or at the first backspace character if there is no tab: "Open", tab,
// "Ctrl+O" gives the caption "Open" and the shortcut parsed from "Ctrl+O". With no separator, or
// nothing after it, ShortCut is 0.
void SplitMenuCaption(const WideString& Text, WideString& Caption, uint16_t& ShortCut) {
  size_t Pos = Text.find(u'\t');
  if (Pos == WideString::npos) Pos = Text.find(u'\b');
  if (Pos == WideString::npos) {
    Caption = Text;
    ShortCut = 0;
    return;
  }
  Caption = Text.substr(0, Pos);
  WideString Rest = Text.substr(Pos + 1);
  ShortCut = Rest.empty() ? 0 : TextToShortCut(Rest);
}

// --- TRadMenuItem ---

TRadMenuItem::TRadMenuItem() {
  FImageIndex = AddIntegerProperty(u"ImageIndex", -1);
  FShortCut = AddLink<TShortCutLink>(u"ShortCut");
  FShortCut->Events().OnChange = [this](TQlObject*) {
    if (IMenuEditor* Editor = GetEditor()) Editor->MenuChanged();
  };
  SetVisible(false);
}

IMenuEditor* TRadMenuItem::GetEditor() {
  TRadMenu* Menu = GetMenu();
  return Menu ? Menu->Editor : nullptr;
}

void TRadMenuItem::RowChanged(TRow* Row) {
  TRadComponent::RowChanged(Row);
  if (IMenuEditor* Editor = GetEditor()) Editor->ItemRowChanged(this);
}

void TRadMenuItem::CaptionChanged() {
  TRadComponent::CaptionChanged();
  if (IMenuEditor* Editor = GetEditor()) Editor->MenuChanged();
}

void TRadMenuItem::TextChanged() {
  TRadComponent::TextChanged();
  if (IMenuEditor* Editor = GetEditor()) Editor->MenuChanged();
}

const TQlClass* TRadMenuItem::GetChildClass() const { return &TRadMenuItem::StaticClass(); }
WideString TRadMenuItem::GetDisplayName() const { return res::SMenuItem; }

void TRadMenuItem::UpdateFromAction() {
  TRadComponent::UpdateFromAction();
  if (TRadAction* Action = GetAction()) FShortCut->ShareWith(Action->GetShortCutLink());
}

TRadMenu* TRadMenuItem::GetMenu() {
  for (TGraph* G = this; G; G = G->GetParent())
    if (auto* Menu = dynamic_cast<TRadMenu*>(G)) return Menu;
  return nullptr;
}

int TRadMenuItem::GetItemCount() const {
  int Count = 0;
  for (int I = 0; I < GetChildCount(); ++I)
    if (dynamic_cast<TRadMenuItem*>(GetChild(I))) ++Count;
  return Count;
}

// Index counts menu items and skips other children, as GetItemCount does, so an index below that
// count never yields null. With children item, other, item, GetItem(1) returns the third child.
TRadMenuItem* TRadMenuItem::GetItem(int Index) const {
  if (Index < 0) return nullptr;
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* Item = dynamic_cast<TRadMenuItem*>(GetChild(I)); Item && Index-- == 0) return Item;
  return nullptr;
}

WideString TRadMenuItem::GetCaptionText() const {
  WideString Caption;
  uint16_t ShortCut = 0;
  SplitMenuCaption(GetTextLink()->GetDisplayText(), Caption, ShortCut);
  return Caption;
}

void TRadMenuItem::ShareTextRow(TRow* Row) { GetTextLinkField()->ShareRow(Row); }

void TRadMenuItem::ApplyTextLinkName() {
  TRadMenu* Menu = GetMenu();
  // The menu itself keeps its link name; the items below it are renamed.
  if (!Menu || Menu == this || Menu->ItemTextLinkName.empty()) return;
  TTextLink* Link = GetTextLinkField();
  if (Link->GetName() != Menu->ItemTextLinkName) Link->SetNameAndId(Menu->ItemTextLinkName);
}

namespace {

// Whether Tag holds a "row" or "field" that the item's reader looks its link up by Key for: a
// field by its name, a row without class by its id, else by its name.
bool HoldsLinkKeyed(const TItem& Item, const TQlXmlTag& Tag, const WideString& Key) {
  for (const auto& Child : Tag.Children()) {
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    const TQlXmlAttributes& A = Child->Attributes();
    WideString Found;
    if (Child->Name() == u"field") {
      Found = A.ReadString(u"name");
    } else if (Child->Name() == u"row" && !A.Find(u"class")) {
      Found = A.ReadString(u"id");
      if (Found.empty()) Found = A.ReadString(u"name");
    }
    // The id wins over the name: a row with id "A" and name "B" matches key "A" but not "B".
    // Entries with neither are skipped.
    if (!Found.empty() && Item.CompareNames(Found, Key) == 0) return true;
  }
  return false;
}

}  // namespace

void TRadMenuItem::ReadFromTag(const TQlXmlTag& Tag) {
  const TRadMenu* Menu = GetMenu();
  // The rename has to precede the base reader, which looks links up by name. It is done just when
  // the tag uses the menu's name, so a tag written with another key can still find the link under
  // its present name.
  if (Menu && !Menu->ItemTextLinkName.empty() && HoldsLinkKeyed(*this, Tag, Menu->ItemTextLinkName))
    ApplyTextLinkName();
  TRadComponent::ReadFromTag(Tag);
}

uint16_t TRadMenuItem::GetShortCut() const {
  // A shortcut set on the link takes precedence; the one embedded in the text is used when the
  // link is null. ShortCutNeedsTranslation makes the same choice.
  if (!FShortCut->IsNull()) return FShortCut->GetValue();
  WideString Caption;
  uint16_t ShortCut = 0;
  SplitMenuCaption(GetDisplayText(), Caption, ShortCut);
  return ShortCut;
}

bool TRadMenuItem::NeedsTranslation() const { return GetTextLink()->NeedsTranslation(); }

bool TRadMenuItem::ShortCutNeedsTranslation() const {
  return FShortCut->IsNull() ? GetTextLinkField()->NeedsTranslation() : FShortCut->NeedsTranslation();
}

int32_t TRadMenuItem::GetImageIndex() const {
  // An action's index wins even when it is negative, in which case GetImage returns null.
  if (TRadAction* Action = GetAction()) return Action->GetImageIndex();
  return FImageIndex->GetValue();
}

TQlPicture* TRadMenuItem::GetImage() {
  TRadMenu* Menu = GetMenu();
  TRadImageList* List = Menu ? Menu->GetImageList() : nullptr;
  int32_t Index = GetImageIndex();
  if (!List || Index < 0 || Index >= List->GetImageCount()) return nullptr;
  return List->GetImage(Index)->GetValue();
}

// --- menus ---

TRadMenu::TRadMenu() {
  FImagesName = AddProperty<TStringProperty>(u"ImagesName");
  SetVisible(true);
}

void TRadMenu::Loaded() {
  TRadMenuItem::Loaded();
  // Reset first, so that a cleared or unresolved name does not leave the previous list in place. A
  // name that finds nothing is passed over silently; one that finds another kind of object is
  // logged.
  FImageList = nullptr;
  if (GetImagesName().empty()) return;
  TGraph* Found = FindInRoot(GetImagesName());
  if (!Found) return;
  FImageList = dynamic_cast<TRadImageList*>(Found);
  if (!FImageList) DebugLog(Format(res::SImageListNotResolved, {GetImagesName()}), 3);
}

WideString TRadMainMenu::GetDisplayName() const { return res::SMainMenu; }
WideString TRadPopupMenu::GetDisplayName() const { return res::SPopupMenu; }

// Returns the child item called Name, marked as used, or adds a new one. Parent takes ownership of
// a new item, so the caller must not delete the returned pointer.
TRadMenuItem* UsedOrNewMenuItem(TRadMenuItem& Parent, TNode* Node, const WideString& Name) {
  if (auto* Found = dynamic_cast<TRadMenuItem*>(Parent.FindChild(Name, &TRadMenuItem::StaticClass()))) {
    Found->MarkUsed();
    return Found;
  }
  auto Made = QlCreate<TRadMenuItem>();
  Made->SetNode(Node);
  TRadMenuItem* Item = Parent.AddChild(std::move(Made));
  Item->SetName(Name);
  return Item;
}

}  // namespace ql
