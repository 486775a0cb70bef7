#include "forms/rad_menus.h"

#include "core/debug_log.h"
#include "core/format.h"
#include "forms/forms_strings.h"
#include "forms/image_list.h"
#include "forms/nonvisual_components.h"

namespace ql {

namespace {

constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

WideChar UpperAscii(WideChar C) { return C >= u'a' && C <= u'z' ? static_cast<WideChar>(C - 32) : C; }

bool SameTextAscii(WideStringView A, WideStringView B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (UpperAscii(A[I]) != UpperAscii(B[I])) return false;
  return true;
}

// Removes Prefix from the front of Text when it is there (ASCII case ignored).
bool TakePrefix(WideStringView& Text, WideStringView Prefix) {
  if (Text.size() <= Prefix.size() || !SameTextAscii(Text.substr(0, Prefix.size()), Prefix)) return false;
  Text.remove_prefix(Prefix.size());
  return true;
}

struct TKeyName {
  const char16_t* Name;
  uint16_t Key;
};

// The key caps of the platform's menu shortcut texts.
constexpr TKeyName KeyNames[] = {
    {u"BkSp", 0x08}, {u"Tab", 0x09},   {u"Enter", 0x0D}, {u"Esc", 0x1B},  {u"Space", 0x20},
    {u"PgUp", 0x21}, {u"PgDn", 0x22},  {u"End", 0x23},   {u"Home", 0x24}, {u"Left", 0x25},
    {u"Up", 0x26},   {u"Right", 0x27}, {u"Down", 0x28},  {u"Ins", 0x2D},  {u"Del", 0x2E},
};

uint16_t KeyOfName(WideStringView Name) {
  if (Name.size() == 1) {
    WideChar C = UpperAscii(Name[0]);
    if ((C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9')) return C;
  }
  for (const TKeyName& Key : KeyNames)
    if (SameTextAscii(Name, Key.Name)) return Key.Key;
  if (Name.size() >= 2 && Name.size() <= 3 && UpperAscii(Name[0]) == u'F') {
    int Number = 0;
    for (size_t I = 1; I < Name.size(); ++I) {
      if (Name[I] < u'0' || Name[I] > u'9') return 0;
      Number = Number * 10 + (Name[I] - u'0');
    }
    if (Number >= 1 && Number <= 24) return static_cast<uint16_t>(0x6F + Number);
  }
  return 0;
}

}  // namespace

uint16_t TextToShortCut(WideStringView Text) {
  uint16_t Modifiers = 0;
  for (bool Found = true; Found;) {
    Found = false;
    if (TakePrefix(Text, u"Shift+")) Modifiers |= scShift, Found = true;
    if (TakePrefix(Text, u"Ctrl+")) Modifiers |= scCtrl, Found = true;
    if (TakePrefix(Text, u"Alt+")) Modifiers |= scAlt, Found = true;
  }
  uint16_t Key = KeyOfName(Text);
  return Key ? static_cast<uint16_t>(Modifiers | Key) : 0;
}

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
  SetVisible(false);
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

uint16_t TRadMenuItem::GetShortCut() const {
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
  FImageList = nullptr;
  if (GetImagesName().empty()) return;
  TGraph* Found = FindInRoot(GetImagesName());
  if (!Found) return;
  FImageList = dynamic_cast<TRadImageList*>(Found);
  if (!FImageList) DebugLog(Format(res::SImageListNotResolved, {GetImagesName()}), 3);
}

WideString TRadMainMenu::GetDisplayName() const { return res::SMainMenu; }
WideString TRadPopupMenu::GetDisplayName() const { return res::SPopupMenu; }

}  // namespace ql
