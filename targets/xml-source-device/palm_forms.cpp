/*
 * Turns the units of a Palm form or alert resource into components and hands translated values
 * back in the same unit. ProcessUnit chooses a control class by the unit's kind, PalmComponent
 * finds or makes the control, stores its native bounds and font and lets HandBack return the
 * translated ones, and BindText does the same for texts. Loaded ties picture controls to rows of
 * the target's bitmap nodes, and AdjustSize places the title and an alert's buttons. The order of
 * units matters: a list comes before its items, an alert's title before its message.
 */
#include "targets/xml-source-device/palm_forms.h"

#include "document/links.h"
#include "document/nodes.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/typed_links.h"
#include "forms/common_controls.h"
#include "forms/dialog_pictures.h"
#include "forms/list_controls.h"
#include "forms/palm_fonts.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_prc.h"

namespace ql {

namespace {

// The node's row of the preferred depth, else its first row; nullptr for a node without rows.
TRow* BitmapRow(const TNode& Node) {
  // Rows are matched by the name of their link, which is the depth in decimal, so depth 8 looks
  // for "8".
  const WideString Depth = Utf8ToWide(std::to_string(PalmPreferredBitmapDepth));
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (Node.GetRow(I)->GetLink() && Node.GetRow(I)->GetLink()->GetName() == Depth) return Node.GetRow(I);
  return Node.GetRowCount() > 0 ? Node.GetRow(0) : nullptr;
}

// Makes a picture link show the row of the named bitmap node. A null link, an empty name, an
// unknown node or a node without rows leaves the link as it is, and a link already on that row is
// not shared again.
void ShareBitmap(const TNode& Folder, const WideString& Name, TLink* Link) {
  if (!Link || Name.empty()) return;
  const TNode* Node = Folder.FindNode(Name, &TPalmIconBitmapNode::StaticClass(), false);
  TRow* Row = Node ? BitmapRow(*Node) : nullptr;
  if (Row && Link->GetRow() != Row) Link->ShareRow(Row);
}

void BindPictures(const TGraph& Parent, const TNode& Folder) {
  for (int I = 0; I < Parent.GetChildCount(); ++I) {
    const TGraph* Child = Parent.GetChild(I);
    // The tag of a picture button is the bitmap number stored by ProcessUnit; its decimal text is
    // the name of the bitmap node.
    if (const auto* Button = dynamic_cast<const TRadPictureButton*>(Child))
      ShareBitmap(Folder, Utf8ToWide(std::to_string(Button->GetTag())), Button->GetImageLink());
    else if (const auto* Bitmap = dynamic_cast<const TRadBitmapPicture*>(Child))
      ShareBitmap(Folder, Bitmap->GetBitmapName(), Bitmap->GetBitmapLink());
    BindPictures(*Child, Folder);
  }
}

// The link's value in the language being built: its translation there, else its native value;
// layout overrides take no part.
int16_t BuiltValue(const TIntegerLink* Link) {
  const TField* Field = Link->GetLocalizedField();
  return static_cast<int16_t>(Field ? Field->GetAsInteger() : Link->LocalValue);
}

// The position (and with a rectangle the size) and the font go back to the unit as translated.
void HandBack(const TRadControl& Control, TPRCResource& Unit, bool UsesFont) {
  Unit.Bounds[0] = BuiltValue(Control.GetLeftLink());
  Unit.Bounds[1] = BuiltValue(Control.GetTopLink());
  // Only kind 0 carries a rectangle; for other kinds the last two bounds stay as the unit had
  // them.
  if (Unit.BoundsKind == 0) {
    Unit.Bounds[2] = BuiltValue(Control.GetWidthLink());
    Unit.Bounds[3] = BuiltValue(Control.GetHeightLink());
  }
  if (UsesFont) {
    const TField* Font = Control.GetPalmFontLink()->GetLocalizedField();
    const uint32_t Value = Font ? static_cast<uint32_t>(Font->GetAsInteger()) : Control.GetPalmFontLink()->LocalValue;
    // Only the low seven bits are replaced, the rest of Value survives: 0x180 with font 1 becomes
    // 0x181.
    Unit.Value = (Unit.Value & ~0x7Fu) | (Value & 0x7Fu);
  }
}

}  // namespace

TPalmForm::TPalmForm() {
  SetDefaultBorderIcons(0);
  SetDefaultBorderStyle(bsSingle);
  // The title is written in the bold Palm font, white on the title bar the form paints.
  TFontData Bold;
  AssignPalmFont(pfBold, Bold);
  Bold.Color = clWhite;
  auto Title = std::make_unique<TValueFont>();
  Title->AssignFromFont(Bold);
  GetTextLinkField()->SetFont(std::move(Title));
}

int32_t TPalmForm::GetDefaultBorderWidth() const {
  return GetFormBorderStyle() == bsDialog ? 2 * PalmScreenScale() : 0;
}

int32_t TPalmForm::GetInsetTop() const { return GetEffectiveBorderWidth(); }

void TPalmForm::AdjustSize() {
  TRadForm::AdjustSize();
  TTextLink* Title = GetTextLink();
  if (!Title) return;
  Title->SetPainted(true);
  if (GetFormBorderStyle() == bsDialog) {
    Title->TextLeft = 0;
    Title->TextTop = 0;
    Title->TextWidth = GetWidth();
    Title->Alignment = 2;
  } else {
    Title->TextTop = 2;
    // The title starts at 3 for scale 1 and at 7 for scale 2.
    Title->TextLeft = 4 * PalmScreenScale() - 1;
  }
}

// The height is settled first because the button tops are measured up from it. At scale 1 a
// message at top 18 with height 22 and a first button 13 high give 18 + 22 + 16 + 13 = 69; that
// button's top is then 69 - 8 - 13 = 48, which leaves 8 above and below it.
void TPalmAlert::AdjustSize() {
  TPalmForm::AdjustSize();
  const int32_t Scale = PalmScreenScale();
  auto Button = [this](int N) {
    // The names must match those ProcessUnit gives the children; an absent number yields nullptr,
    // which also ends the loop below.
    return dynamic_cast<TRadControl*>(FindChildComponent(u"Buttons[" + IntToWide(N) + u"]", "Button"));
  };
  const auto* Message = dynamic_cast<const TRadControl*>(FindChildComponent(u"Message", "Message"));
  if (Message) {
    const TRadControl* First = Button(1);
    OverrideHeight(Message->GetTop() + Message->GetHeight() + 16 * Scale + (First ? First->GetHeight() : 0));
  }
  // Buttons are numbered from 1, one after another.
  const TRadControl* Previous = nullptr;
  for (int N = 1; TRadControl* Current = Button(N); ++N) {
    // At scale 1 a first button 39 wide starts at 8 and the next one at 8 + 39 + 4 = 51.
    Current->OverrideLeft(Previous ? Previous->GetLeft() + Previous->GetWidth() + 4 * Scale : 8 * Scale);
    Current->OverrideTop(GetHeight() - 8 * Scale - Current->GetHeight());
    Previous = Current;
  }
}

void TPalmForm::Loaded() {
  TRadForm::Loaded();
  const TTarget* Target = GetTarget();
  if (!Target) return;
  for (int I = 0; I < Target->GetNodeCount(); ++I) {
    const TNode* Folder = Target->GetNode(I);
    // The bitmaps folder, not the application icons (its subclass).
    if (&Folder->ClassType() == &TPalmIconBitmapFolder::StaticClass()) BindPictures(*this, *Folder);
  }
}

// Replaces the single border set by the TPalmForm constructor, so an alert gets the dialog border
// width and the centred title by default.
TPalmAlert::TPalmAlert() { SetDefaultBorderStyle(bsDialog); }

// The unit's text is replaced only by a non-empty translation. Otherwise it keeps its original
// form, with line breaks still escaped, and not the unescaped text stored in the component.
void TPalmForm::BindText(TRadComponent& Component, TPRCResource& Unit) {
  Component.SetNativeText(UnquoteXrdText(Unit.Text, false));
  const WideString Display = Component.GetDisplayText();
  if (!Display.empty() && Component.GetTextLink() && Component.GetTextLink()->HasTranslation()) Unit.Text = Display;
}

TRadControl* TPalmForm::PalmComponent(TPRCResource& Unit, const TQlClass& C, bool UsesFont) {
  const WideString Name = Unit.Kind + u"." + Unit.Index;
  const AnsiString TypeName = WideToUtf8(Unit.Kind);
  TRadControl* Control = dynamic_cast<TRadControl*>(FindChildComponent(Name, TypeName));
  // The class must match exactly. A "Button" unit that gains a bitmap keeps its name but changes
  // from TRadButton to TRadPictureButton, so the old control is marked stale and a new one is
  // made.
  if (Control && &Control->ClassType() != &C) {
    Control->SetStale(true);
    Control = nullptr;
  }
  if (Control) {
    Control->MarkUsed();
  } else {
    std::unique_ptr<TRadControl> Made = QlCast<TRadControl>(C.Create());
    Made->SetNode(GetNode());
    Control = AddChild(std::move(Made));
    Control->SetName(Name);
  }
  Control->SetTypeName(TypeName);
  Control->SetNativeLeft(Unit.Bounds[0]);
  Control->SetNativeTop(Unit.Bounds[1]);
  if (Unit.BoundsKind == 0) {
    Control->SetNativeWidth(Unit.Bounds[2]);
    Control->SetNativeHeight(Unit.Bounds[3]);
  }
  if (UsesFont) {
    // The control must stop following its parent's font for its own Palm font to count.
    Control->SetParentFont(false);
    Control->SetNativePalmFont(static_cast<uint8_t>(Unit.Value & 0xFF));
  }
  // This must follow the native values above, since HandBack returns them wherever no translation
  // exists.
  HandBack(*Control, Unit, UsesFont);
  return Control;
}

void TPalmForm::ProcessUnit(TPRCResource& Unit) {
  const WideString& Kind = Unit.Kind;
  if (Kind == u"tFRM") {
    // For the form unit Value holds flags: 0x20 makes it modal, 0x1000 adds the help icon.
    if (Unit.Value & 0x20) SetBorderStyle(bsDialog);
    if (Unit.Value & 0x1000) SetBorderIcons(GetBorderIcons() | (uint64_t(1) << biHelp));
    SetNativeLeft(Unit.Bounds[0]);
    SetNativeTop(Unit.Bounds[1]);
    SetNativeWidth(Unit.Bounds[2]);
    SetNativeHeight(Unit.Bounds[3]);
    // Marks the bounds as a full rectangle, so that HandBack returns the width and height too.
    Unit.BoundsKind = 0;
    HandBack(*this, Unit, false);
    return;
  }
  if (Kind == u"Title") {
    BindText(*this, Unit);
    return;
  }
  TRadControl* Control = nullptr;
  if (Kind == u"Label") {
    Control = PalmComponent(Unit, TRadLabel::StaticClass(), true);
    Control->SetAutoSize(true);
  } else if (Kind == u"Field" || Kind == u"SelectorTrigger") {
    Control = PalmComponent(Unit, TRadEdit::StaticClass(), true);
  } else if (Kind == u"Bitmap") {
    Control = PalmComponent(Unit, TRadBitmapPicture::StaticClass(), false);
    static_cast<TRadBitmapPicture*>(Control)->SetBitmapName(IntToWide(Unit.Number));
    return;
  } else if (Kind == u"List") {
    // A list and its items share the kind "List". An item has text and a dotted index: "1000.2"
    // belongs to the control "List.1000".
    const size_t Dot = Unit.Index.find(u'.');
    if (Unit.Text.empty() || Dot == WideString::npos) {
      PalmComponent(Unit, TRadListBox::StaticClass(), true);
      return;
    }
    auto* List = dynamic_cast<TRadListBox*>(FindChildComponent(u"List." + Unit.Index.substr(0, Dot), "List"));
    // An item whose list has not been bound yet is skipped and its unit stays unchanged.
    if (!List) return;
    List->SetItemText(Unit.Index, UnquoteXrdText(Unit.Text, false));
    if (TTextLink* Item = List->ItemByName(Unit.Index); Item && Item->HasTranslation()) {
      const WideString Display = Item->GetDisplayText();
      if (!Display.empty()) Unit.Text = Display;
    }
    return;
  } else if (Kind == u"Table") {
    auto* Table = static_cast<TRadPalmTable*>(PalmComponent(Unit, TRadPalmTable::StaticClass(), false));
    // Columns are in the high half and rows in the low half: 0x00030005 gives 3 columns and 5
    // rows.
    Table->SetColCount(static_cast<int32_t>(Unit.Value >> 16));
    Table->SetRowCount(static_cast<int32_t>(Unit.Value & 0xFFFF));
    return;
  } else if (Kind == u"GraffitiState") {
    PalmComponent(Unit, TRadControl::StaticClass(), false)->SetTag(0xB0000);
    return;
  } else if (Kind == u"ScrollBar") {
    static_cast<TRadScrollBar*>(PalmComponent(Unit, TRadScrollBar::StaticClass(), false))->SetKind(sbVertical);
    return;
  } else if (Kind == u"Button" || Kind == u"PushButton" || Kind == u"RepeatingButton") {
    if (Unit.Number != 0) {
      // The kind must change before PalmComponent runs, because the control's name and type name
      // are built from it. Kind refers to the same string and changes with it.
      if (Kind == u"PushButton") Unit.Kind = u"PushGraphicButton";
      if (Kind == u"RepeatingButton") Unit.Kind = u"RepeatingGraphicButton";
      PalmComponent(Unit, TRadPictureButton::StaticClass(), false)->SetTag(Unit.Number);
      return;
    }
    Control = PalmComponent(Unit, Kind == u"Button" ? TRadButton::StaticClass() : TRadSpeedButton::StaticClass(), true);
  } else if (Kind == u"Checkbox") {
    Control = PalmComponent(Unit, TRadCheckBox::StaticClass(), true);
  } else if (Kind == u"PopupTrigger") {
    Control = PalmComponent(Unit, TRadComboBox::StaticClass(), true);
  } else if (Kind == u"Slider" || Kind == u"FeedbackSlider") {
    PalmComponent(Unit, TRadTrackBar::StaticClass(), false);
    return;
  } else {
    // A unit of an unknown kind makes no control and goes back unchanged.
    return;
  }
  // Reached only by the kinds that carry a text of their own; the other branches have returned.
  BindText(*Control, Unit);
}

// Alert units carry no geometry that is used here: positions and sizes are fixed values times the
// screen scale, and only texts are handed back.
void TPalmAlert::ProcessUnit(TPRCResource& Unit) {
  if (Unit.Kind == u"Title") {
    AlertType = static_cast<uint8_t>(Unit.Value & 0xFF);
    SetNativeTop(0);
    SetNativeWidth(160 * PalmScreenScale());
    BindText(*this, Unit);
    return;
  }
  const bool Message = Unit.Kind == u"Message";
  if (!Message && Unit.Kind != u"Button") return;
  const WideString Name = Message ? WideString(u"Message") : u"Buttons[" + Unit.Index + u"]";
  const AnsiString TypeName = Message ? "Message" : "Button";
  const TQlClass& C = Message ? TRadLabel::StaticClass() : TRadButton::StaticClass();
  TRadControl* Control = dynamic_cast<TRadControl*>(FindChildComponent(Name, TypeName));
  if (Control) {
    Control->MarkUsed();
  } else {
    std::unique_ptr<TRadControl> Made = QlCast<TRadControl>(C.Create());
    Made->SetNode(GetNode());
    Control = AddChild(std::move(Made));
    Control->SetName(Name);
  }
  Control->SetTypeName(TypeName);
  if (Message) {
    const int32_t Scale = PalmScreenScale();
    Control->SetNativeLeft(34 * Scale);
    Control->SetNativeTop(18 * Scale);
    // Derived from the width set by the title unit: at scale 1 that is 160 - 34 - 4 = 122.
    Control->SetNativeWidth(GetNativeWidth() - 34 * Scale - 4);
    if (TTextLink* Text = Control->GetTextLink()) Text->WordWrap = true;
  } else {
    Control->SetNativeHeight(13 * PalmScreenScale());
    Control->SetNativeWidth(39 * PalmScreenScale());
  }
  Control->SetAutoSize(true);
  BindText(*Control, Unit);
}

}  // namespace ql
