/*
 * Moves texts and pictures between Palm resources and the project's nodes. A native value goes
 * into a link or component and, if that has a translation, the translation is usually written back
 * to where the value came from. ProcessUnit does this for the units of a binary resource and
 * ReadXrd for an element of an XML description; both choose the work by the node's dynamic type.
 * Alert, form and menu nodes own an element made in Initialize, which has to run before either
 * route uses it.
 */
#include "targets/xml-source-device/palm_nodes.h"

#include "core/str_utils.h"

#include "core/file_utils.h"
#include "core/pictures.h"
#include "core/xml_tag.h"
#include "document/storage_targets.h"
#include "document/typed_links.h"
#include "forms/rad_menus.h"
#include "targets/xml-source-device/palm_bitmap.h"
#include "targets/xml-source-device/palm_prc.h"

namespace ql {

// The alert is destroyed while the node it points to is still a complete TPalmAlertNode. reset()
// empties the pointer before deleting, so GetRootElement returns nullptr during that time.
TPalmAlertNode::~TPalmAlertNode() { FAlert.reset(); }

// Until this has run, GetRootElement returns nullptr and GetAlert must not be called, as it
// dereferences the pointer unchecked. The form and menu nodes follow the same rule.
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
  // Application icon nodes derive from this class and are handled here too.
  if (dynamic_cast<TPalmIconBitmapNode*>(this)) {
    // For a bitmap unit the text is the number of a picture held by Prc; an unknown number leaves
    // node and unit unchanged.
    const TRgbaImage* Image = Prc.FindPicture(StrToInt(Unit.Text));
    if (!Image) return;
    auto* Link = static_cast<TPictureLink*>(FindOrCreateLink(Unit.Index, &TPictureLink::StaticClass()));
    TQlPicture Picture;
    PalmImageToPicture(*Image, Picture);
    Link->SetNative(Picture);
    if (Link->HasTranslation()) {
      TRgbaImage Translated = PalmPictureToImage(Link->GetValue());
      // The translated picture is added to Prc and the unit is pointed to its number. One that
      // converts to an empty image is ignored, so the unit keeps its original picture.
      if (Translated.Width > 0 && Translated.Height > 0) Unit.Text = IntToWide(Prc.AddPicture(std::move(Translated)));
    }
    return;
  }
  // Strings: one link "Text", or one per index for the application strings and string lists.
  const bool ByIndex = dynamic_cast<TPalmAppInfoStringsNode*>(this) || dynamic_cast<TPalmStringListNode*>(this);
  TStringLink* Link = SetStringLink(ByIndex ? Unit.Index : WideString(u"Text"), UnquoteXrdText(Unit.Text, false));
  if (Link && Link->HasTranslation()) Unit.Text = QuoteXrdText(Link->GetLocalizedText(), false);
}

// A title is identified by its group and an item by its index below that title, so title units
// have to arrive before their items.
void TPalmNode::ProcessMenuUnit(TPRCResource& Unit) {
  TRadMenu& Menu = static_cast<TPalmMenuNode*>(this)->GetMenu();
  TRadMenuItem* Item = nullptr;
  if (Unit.Kind == u"MenuTitle") {
    Item = UsedOrNewMenuItem(Menu, this, Unit.Group);
  } else if (Unit.Kind == u"MenuItem") {
    auto* Title = dynamic_cast<TRadMenuItem*>(Menu.FindChild(Unit.Group, &TRadMenuItem::StaticClass()));
    if (!Title) return;  // an item without its menu's title
    Item = UsedOrNewMenuItem(*Title, this, Unit.Index);
    // Zero means that the item has no shortcut, and the link is then left alone.
    if (Unit.Shortcut) Item->GetShortCutLink()->SetNative(Unit.Shortcut);
  } else {
    return;
  }
  Item->SetNativeText(UnquoteXrdText(Unit.Text, false));
  if (Item->GetTextLink() && Item->GetTextLink()->HasTranslation()) Unit.Text = Item->GetDisplayText();
}

// ---- XML resource descriptions ----------------------------------------------------------------

void TPalmNode::ReadXrdText(TQlXmlTag& Tag, const WideString& LinkName) {
  TStringLink* Link = FindOrCreateStringLink(LinkName);
  Link->SetNative(UnquoteXrdText(Tag.ReadText(), true));
  if (Link->HasTranslation()) Tag.SetText(QuoteXrdText(Link->GetLocalizedText(), true));
}

void TPalmNode::ReadXrdChild(TQlXmlTag& Tag, WideStringView ElementName, const WideString& LinkName) {
  if (TQlXmlTag* Child = Tag.FindChild(ElementName)) ReadXrdText(*Child, LinkName);
}

namespace {

// The element children of Tag named Name (every element child for an empty Name), in order.
std::vector<TQlXmlTag*> XrdChildren(const TQlXmlTag* Tag, WideStringView Name = {}) {
  // A null Tag gives an empty list, so callers can pass the result of FindChild without a check.
  std::vector<TQlXmlTag*> Result;
  if (Tag)
    for (TQlXmlTag* Child : Tag->Children())
      if (IsElementTag(*Child) && (Name.empty() || Child->Name() == Name)) Result.push_back(Child);
  return Result;
}

// A menu item's text from its "TITLE", the translation back into it.
void ReadXrdItemTitle(TRadMenuItem& Item, TQlXmlTag& Title) {
  Item.SetNativeText(UnquoteXrdText(Title.ReadText(), true));
  if (Item.GetTextLink() && Item.GetTextLink()->HasTranslation()) Title.SetText(QuoteXrdText(Item.GetDisplayText(), true));
}

}  // namespace

// Forms and menus fill their elements here. Alerts, unlike in ProcessUnit, keep their texts in
// string links of the node and leave the alert element untouched.
void TPalmNode::ReadXrd(TQlXmlTag& Tag) {
  if (auto* FormNode = dynamic_cast<TPalmFormNode*>(this)) {
    TPalmForm& Form = FormNode->GetForm();
    Form.SetName(GetNameField());
    Form.SetTypeName(WideToUtf8(Tag.Name()));
    Form.ReadXrd(Tag);
  } else if (dynamic_cast<TPalmAlertNode*>(this)) {
    ReadXrdChild(Tag, u"MESSAGE", u"Message");
    ReadXrdChild(Tag, u"TITLE", u"Title");
    const std::vector<TQlXmlTag*> Buttons = XrdChildren(Tag.FindChild(u"BUTTONS"), u"TEXT");
    // Buttons count from 0 on this route, so the first link is "Buttons[0].Text".
    for (size_t N = 0; N < Buttons.size(); ++N) ReadXrdText(*Buttons[N], u"Buttons[" + IntToWide(int32_t(N)) + u"].Text");
  } else if (dynamic_cast<TPalmMenuNode*>(this)) {
    ReadXrdMenus(Tag);
  } else if (dynamic_cast<TPalmIconBitmapNode*>(this)) {
    ReadXrdBitmap(Tag);
  } else if (dynamic_cast<TPalmAppInfoStringsNode*>(this) || dynamic_cast<TPalmStringListNode*>(this)) {
    if (dynamic_cast<TPalmStringListNode*>(this)) ReadXrdChild(Tag, u"STRING_PREFIX", u"Prefix");
    const std::vector<TQlXmlTag*> Strings = XrdChildren(Tag.FindChild(u"STRINGS"));
    // Strings are named by position, so inserting one in the description shifts the names of those
    // after it.
    for (size_t N = 0; N < Strings.size(); ++N) ReadXrdText(*Strings[N], IntToWide(int32_t(N)));
  } else {
    ReadXrdChild(Tag, u"TEXT", u"Text");
  }
}

void TPalmNode::ReadXrdMenus(TQlXmlTag& Tag) {
  TRadMenu& Menu = static_cast<TPalmMenuNode*>(this)->GetMenu();
  const std::vector<TQlXmlTag*> Menus = XrdChildren(Tag.FindChild(u"MENUS"), u"MENU");
  for (size_t I = 0; I < Menus.size(); ++I) {
    TQlXmlTag* Title = Menus[I]->FindChild(u"TITLE");
    if (!Title) continue;
    // The title is named by its position among the MENU elements. One without a TITLE is skipped
    // but still counted: if the second of three lacks it, the names are "0" and "2".
    TRadMenuItem* TitleItem = UsedOrNewMenuItem(Menu, this, IntToWide(int32_t(I)));
    ReadXrdItemTitle(*TitleItem, *Title);
    for (TQlXmlTag* Entry : XrdChildren(Menus[I]->FindChild(u"MENU_ITEMS"), u"MENU_ITEM")) {
      WideString Id = Entry->ReadChildText(u"ID");
      // Trimmed so that white space around the id in the XML does not lead to a different item.
      WideTrimVar(Id);
      TQlXmlTag* ItemTitle = Entry->FindChild(u"TITLE");
      if (Id.empty() || !ItemTitle) continue;
      ReadXrdItemTitle(*UsedOrNewMenuItem(*TitleItem, this, Id), *ItemTitle);
    }
  }
}

// Loads only the first BITMAP of the family, into a link named "Bitmap" and not by depth. A form
// picture therefore gets this row through the first-row fallback of BitmapRow. The element is not
// changed.
void TPalmNode::ReadXrdBitmap(TQlXmlTag& Tag) {
  const TQlXmlTag* Bitmaps = Tag.FindChild(u"BITMAPS");
  const TQlXmlTag* Bitmap = Bitmaps ? Bitmaps->FindChild(u"BITMAP") : nullptr;
  const TQlXmlTag* File = Bitmap ? Bitmap->FindChild(u"BITMAP_FILE") : nullptr;
  if (!File) return;
  AnsiString Name = WideToUtf8(UnquoteXrdText(File->ReadText(), true));
  // A relative name is taken from the folder of the target's file.
  if (const auto* Target = dynamic_cast<const TStorageTarget*>(GetTarget()); Target && !Name.empty())
    Name = Target->MakeAbsolutePath(Name);
  TQlPicture Picture;
  // An empty name, a missing file or an unreadable picture ends the reading before the link is
  // created or changed.
  if (Name.empty() || !StoredFileExists(Name) || !Picture.TryLoadFromFile(ToSystemPath(Name))) return;
  static_cast<TPictureLink*>(FindOrCreateLink(u"Bitmap", &TPictureLink::StaticClass()))->SetNative(Picture);
}

// With Quoted, pieces in separate quotes are joined and what lies between them is dropped: "ab\n"
// followed by a space and "cd" gives ab, a carriage return and cd. Without it, quotes are ordinary
// characters.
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
    // Only a backslash followed by "n" is an escape; other backslashes, also one at the very end,
    // are copied as they are.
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
