#include "targets/xml-source-device/palm_nodes.h"

#include "core/str_utils.h"

#include "core/pictures.h"
#include "document/typed_links.h"
#include "forms/rad_menus.h"
#include "targets/xml-source-device/palm_bitmap.h"
#include "targets/xml-source-device/palm_prc.h"

namespace ql {

TPalmAlertNode::~TPalmAlertNode() { FAlert.reset(); }

void TPalmAlertNode::Initialize() {
  TPalmNode::Initialize();
  FAlert = QlCreate<TPalmAlert>();
  FAlert->SetNode(this);
}

TElement* TPalmAlertNode::GetRootElement() const { return FAlert.get(); }

TPalmFormNode::~TPalmFormNode() { FForm.reset(); }

void TPalmFormNode::Initialize() {
  TPalmNode::Initialize();
  FForm = QlCreate<TPalmForm>();
  FForm->SetNode(this);
}

TElement* TPalmFormNode::GetRootElement() const { return FForm.get(); }

TPalmMenuNode::~TPalmMenuNode() { FMenu.reset(); }

void TPalmMenuNode::Initialize() {
  TPalmNode::Initialize();
  FMenu = QlCreate<TRadMenu>();
  FMenu->SetNode(this);
}

TElement* TPalmMenuNode::GetRootElement() const { return FMenu.get(); }

void TPalmNode::ProcessUnit(TPRC& Prc, TPRCResource& Unit) {
  if (auto* Form = dynamic_cast<TPalmFormNode*>(this)) {
    Form->GetForm().SetName(Unit.ResName);
    Form->GetForm().ProcessUnit(Unit);
    return;
  }
  if (auto* Alert = dynamic_cast<TPalmAlertNode*>(this)) {
    Alert->GetAlert().SetName(Unit.ResName);
    Alert->GetAlert().ProcessUnit(Unit);
    return;
  }
  if (dynamic_cast<TPalmMenuNode*>(this)) {
    ProcessMenuUnit(Unit);
    return;
  }
  if (dynamic_cast<TPalmIconBitmapNode*>(this)) {
    const TRgbaImage* Image = Prc.FindPicture(StrToInt(Unit.Text));
    if (!Image) return;
    auto* Link = static_cast<TPictureLink*>(FindOrCreateLink(Unit.Index, &TPictureLink::StaticClass()));
    TQlPicture Picture;
    PalmImageToPicture(*Image, Picture);
    Link->SetNative(Picture);
    if (Link->HasTranslation()) {
      TRgbaImage Translated = PalmPictureToImage(Link->GetValue());
      if (Translated.Width > 0 && Translated.Height > 0) Unit.Text = IntToWide(Prc.AddPicture(std::move(Translated)));
    }
    return;
  }
  // Strings: one link "Text", or one per index for the application strings and string lists.
  const bool ByIndex = dynamic_cast<TPalmAppInfoStringsNode*>(this) || dynamic_cast<TPalmStringListNode*>(this);
  TStringLink* Link = SetStringLink(ByIndex ? Unit.Index : WideString(u"Text"), UnquoteXrdText(Unit.Text, false));
  if (Link && Link->HasTranslation()) Unit.Text = QuoteXrdText(Link->GetLocalizedText(), false);
}

namespace {

TRadMenuItem* MenuChild(TRadMenuItem& Parent, TNode* Node, const WideString& Name) {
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

}  // namespace

void TPalmNode::ProcessMenuUnit(TPRCResource& Unit) {
  TRadMenu& Menu = static_cast<TPalmMenuNode*>(this)->GetMenu();
  TRadMenuItem* Item = nullptr;
  if (Unit.Kind == u"MenuTitle") {
    Item = MenuChild(Menu, this, Unit.Group);
  } else if (Unit.Kind == u"MenuItem") {
    auto* Title = dynamic_cast<TRadMenuItem*>(Menu.FindChild(Unit.Group, &TRadMenuItem::StaticClass()));
    if (!Title) return;  // an item without its menu's title
    Item = MenuChild(*Title, this, Unit.Index);
    if (Unit.Shortcut) Item->GetShortCutLink()->SetNative(Unit.Shortcut);
  } else {
    return;
  }
  Item->SetNativeText(UnquoteXrdText(Unit.Text, false));
  if (Item->GetTextLink() && Item->GetTextLink()->HasTranslation()) Unit.Text = Item->GetDisplayText();
}

WideString UnquoteXrdText(WideStringView Text, bool Quoted) {
  WideString Result;
  bool Inside = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (Quoted && C == u'"') {
      Inside = !Inside;
      continue;
    }
    if (Quoted && !Inside) continue;
    if (C == u'\\' && I + 1 < Text.size() && Text[I + 1] == u'n') {
      Result += u'\r';
      ++I;
      continue;
    }
    Result += C;
  }
  return Result;
}

WideString QuoteXrdText(WideStringView Text, bool Quoted) {
  return Quoted ? u"\"" + WideString(Text) + u"\"" : WideString(Text);
}

}  // namespace ql
