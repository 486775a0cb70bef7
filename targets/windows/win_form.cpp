#include "targets/windows/win_form.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/dialog_units.h"
#include "core/enum_names.h"
#include "core/fonts.h"
#include "core/xml_tag.h"
#include "core/str_utils.h"
#include "document/storage_targets.h"
#include "document/typed_links.h"
#include "forms/common_controls.h"
#include "forms/control_variants.h"
#include "forms/list_controls.h"
#include "forms/rad_property.h"
#include "forms/vcl_types.h"

namespace ql {

namespace {
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_EX_CONTEXTHELP = 0x00000400;
constexpr uint32_t WS_DISABLED = 0x08000000;

// A property of the component by name; a class without it takes nothing.
void SetProp(TItem& Item, const char16_t* Name, const WideString& Text) {
  if (TProperty* Property = Item.FindProperty(Name, nullptr)) Property->SetText(Text);
}

void SetFlag(TItem& Item, const char16_t* Name, bool Value) { SetProp(Item, Name, Value ? u"1" : u"0"); }

bool OneOf(const AnsiString& ClassName, std::initializer_list<const char*> Names) {
  for (const char* Name : Names)
    if (SameTextAscii(ClassName, Name)) return true;
  return false;
}

// The icon an icon static names: its title, an ordinal or the name of an icon resource, which the
// dialog manager looks up alike (as the resource's name is kept, in capitals).
WideString IconResourceName(int32_t TitleOrdinal, const WideString& Title) {
  if (TitleOrdinal != 0) return IntToWide(TitleOrdinal);
  WideString Name = Title;
  for (char16_t& C : Name)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - u'a' + u'A');
  return Name;
}

enum TControlKind { ckMapped, ckButton, ckCheckBox, ckRadio, ckGroup, ckEdit, ckStatic, ckOther };

}  // namespace

void TWinForm::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadForm::WriteAttributes(Attributes);
  // Stored as signed 32-bit integers, as the project format keeps them.
  Attributes.WriteInteger(u"style", static_cast<int32_t>(Style), true, 0);
  Attributes.WriteInteger(u"exstyle", static_cast<int32_t>(ExStyle), true, 0);
}

void TWinForm::ReadFromTag(const TQlXmlTag& Tag) {
  TRadForm::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Style = static_cast<uint32_t>(A.ReadInteger(u"style", 0));
  ExStyle = static_cast<uint32_t>(A.ReadInteger(u"exstyle", 0));
}

void TWinForm::BeginScan() {
  TRadForm::BeginScan();
  FCounter.Clear();
}

void TWinForm::Loaded() {
  TRadForm::Loaded();
  MeasureDialogUnits();
  AttachUpDowns();
}

void TWinForm::AttachUpDowns() {
  for (int I = 0; I < GetChildCount(); ++I)
    if (TRadControl* Control = GetControl(I)) {
      Control->UpDownSide = 0;
      // A dialog's list box gets the dialog's font only after it is made: the system cuts it to
      // whole lines of the system font.
      if (auto* List = dynamic_cast<TRadCustomListBox*>(Control)) List->IntegralItemHeight = TDialogBaseUnits{}.Y;
    }
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* UpDown = dynamic_cast<TRadUpDown*>(GetChild(I)))
      if (TRadControl* Buddy = UpDown->FindBuddy()) Buddy->UpDownSide = UpDown->GetBuddySide();
}

void TWinForm::SetStyles(uint32_t AStyle, uint32_t AExStyle) {
  Style = AStyle;
  ExStyle = AExStyle;
  // WS_CAPTION is WS_BORDER with WS_DLGFRAME: a caption needs both bits, a border alone is none.
  SetShowCaption((Style & WS_CAPTION) == WS_CAPTION);
  if (Style & WS_THICKFRAME)
    SetBorderStyle(bsSizeable);
  else if (Style & WS_DLGFRAME)
    SetBorderStyle(bsDialog);
  else if (Style & WS_BORDER)
    SetBorderStyle(bsSingle);
  else
    SetBorderStyle(bsNone);
  uint64_t Icons = 0;
  if (Style & WS_SYSMENU) Icons |= SetBit(biSystemMenu);
  if (Style & WS_MINIMIZEBOX) Icons |= SetBit(biMinimize);
  if (Style & WS_MAXIMIZEBOX) Icons |= SetBit(biMaximize);
  if (ExStyle & WS_EX_CONTEXTHELP) Icons |= SetBit(biHelp);
  SetBorderIcons(Icons);
}

TRadControl* TWinForm::GetControl(int Index) const { return GetChild(Index)->AsControl(); }

TRadControl* TWinForm::AddControl(int Index, const AnsiString& ClassName, int32_t cy, int32_t cx, int32_t y,
                                  int32_t x, uint32_t AExStyle, uint32_t AStyle, int32_t TitleOrdinal,
                                  const WideString& Title, uint32_t Id, const WideString& Name) {
  // 1. The component class.
  TControlKind Kind = ckOther;
  const char* Class = nullptr;
  const uint32_t StaticType = AStyle & 0x7F;
  // A script's button and static statements carry the style the resource compiler gives them,
  // its type bits included, so they take their kind from it as the compiled control does.
  if (OneOf(ClassName, {"button", "DEFPUSHBUTTON", "PUSHBOX", "PUSHBUTTON", "BorBtn", "CHECKBOX", "AUTOCHECKBOX",
                        "STATE3", "AUTO3STATE", "RADIOBUTTON", "AUTORADIOBUTTON", "GROUPBOX", "USERBUTTON"})) {
    switch (AStyle & 0x1F) {
      case 4: case 9: Kind = ckRadio; break;
      case 7: Kind = ckGroup; break;
      case 2: case 3: case 5: case 6: Kind = ckCheckBox; break;
      default: Kind = ckButton;
    }
  } else if (OneOf(ClassName, {"BorCheck"})) {
    Kind = ckCheckBox;
  } else if (OneOf(ClassName, {"BorRadio"})) {
    Kind = ckRadio;
  } else if (OneOf(ClassName, {"edit", "EDITTEXT", "RICHEDIT", "msctls_hotkey32"})) {
    Kind = ckEdit;
  } else if (OneOf(ClassName, {"static", "CTEXT", "LTEXT", "RTEXT", "ICON", "BorStatic"})) {
    Kind = ckStatic;
    switch (StaticType) {
      case 3: Class = "TRadIconPicture"; break;
      case 4: case 5: case 6: Class = "TRadRectanglePicture"; break;
      case 7: case 8: case 9: case 16: case 17: case 18: Class = "TRadFramePicture"; break;
      case 14: Class = "TRadBitmapPicture"; break;
      case 15: Class = "TRadMetafilePicture"; break;
      default: Class = "TRadLabel";
    }
  } else {
    static const struct {
      const char* Name;
      const char* Class;
    } Plain[] = {{"listbox", "TRadListBox"},
                 {"combobox", "TRadComboBox"},
                 {"ComboBoxEx32", "TRadComboBox"},
                 {"scrollbar", "TRadScrollBar"},
                 {"msctls_progress32", "TRadProgressBar"},
                 {"msctls_trackbar32", "TRadTrackBar"},
                 {"msctls_updown32", "TRadUpDown"},
                 {"SysAnimate32", "TRadAnimate"},
                 {"SysDateTimePick32", "TRadDateTimePicker"},
                 {"SysIPAddress32", "TRadIPAddress"},
                 {"SysListView32", "TRadListView"},
                 {"SysTabControl32", "TRadTabControl"},
                 {"SysTreeView32", "TRadTreeView"},
                 {"SysLink", "TRadLinkLabel"},
                 {"msctls_statusbar32", "TRadStatusBar"},
                 {"BorShade", "TRadShade"}};
    for (const auto& Row : Plain)
      if (SameTextAscii(ClassName, Row.Name)) Class = Row.Class;
    if (!Class) Kind = ckMapped;
  }
  switch (Kind) {
    case ckButton: Class = "TRadButton"; break;
    case ckCheckBox: Class = "TRadCheckBox"; break;
    case ckRadio: Class = "TRadRadioButton"; break;
    case ckGroup: Class = "TRadGroupBox"; break;
    case ckEdit: Class = "TRadEdit"; break;
    default: break;
  }
  const TQlClass* ComponentClass = Class ? ClassRegistry().Find(Class) : nullptr;
  if (Kind == ckMapped) {
    bool Excluded = false;
    if (auto* Target = dynamic_cast<TRadTarget*>(GetTarget()))
      ComponentClass = Target->MapComponentClass(this, ClassName, Excluded);
  }
  if (!ComponentClass || !ComponentClass->InheritsFrom(TRadControl::StaticClass()))
    ComponentClass = ClassRegistry().Find("TRadDefaultControl");
  if (!ComponentClass) ComponentClass = &TRadDefaultControl::StaticClass();

  // 2. The name.
  WideString ComponentName;
  if (!Name.empty())
    ComponentName = Name == u"-1" ? FCounter.GenerateName(Utf8ToWide(ClassName)) : Name;
  else if (Id == 0 || Id == 0xFFFF || Id == 0xFFFFFFFFu)
    ComponentName = FCounter.GenerateName(Utf8ToWide(ClassName));
  else
    ComponentName = IntToWide(Id);
  const bool Bitmap = ComponentClass->Name == std::string_view("TRadBitmapPicture");
  if (Bitmap && TitleOrdinal != 0) ComponentName += u"<bitmap#" + IntToWide(TitleOrdinal) + u">";

  // 3, 4. The component met before, unless this pass has met it already or its class changed.
  auto Find = [&](const WideString& Wanted) {
    TRadComponent* Found = FindChildComponent(Wanted, ClassName);
    // A control whose window class changed keeps its name: found so, it turns stale below and
    // hands its rows to the new component. One met in this pass under another class name takes
    // the name away, as two controls of one name would share their contexts.
    if (!Found) Found = FindChildComponent(Wanted, {});
    return Found;
  };
  TRadComponent* Existing = Find(ComponentName);
  if (Existing && !Existing->IsUnused()) {
    ComponentName = FCounter.GenerateName(ComponentName);
    Existing = Find(ComponentName);
  }
  if (Existing && &Existing->ClassType() != ComponentClass) {
    Existing->SetStale(true);
    Existing = nullptr;
  }

  // 5. Found again, or made.
  TRadControl* Control = dynamic_cast<TRadControl*>(Existing);
  if (Control) {
    Control->MarkUsed();
  } else {
    std::unique_ptr<TRadControl> Made = QlCast<TRadControl>(ComponentClass->Create());
    Made->SetNode(GetNode());
    Control = AddChild(std::move(Made));
    Control->SetName(ComponentName);
  }

  // 6. Common values.
  Control->SetTypeName(ClassName);
  Control->SetNativeLeft(x);
  Control->SetNativeTop(y);
  Control->SetNativeWidth(cx);
  Control->SetNativeHeight(cy);
  Control->SetNativeText(Title);
  Control->SetEnabled((AStyle & WS_DISABLED) == 0);
  Control->SetWindowStyles(AStyle, AExStyle);
  Control->UpDownSide = 0;

  // 7. Values of the class.
  const WideString Shade[3] = {u"skBlack", u"skGray", u"skWhite"};
  switch (Kind) {
    case ckButton:
      SetFlag(*Control, u"Default", (AStyle & 0x1F) == 1);
      if (AStyle & WS_BORDER) SetFlag(*Control, u"ClientEdge", true);
      SetFlag(*Control, u"Image", (AStyle & (0x80 | 0x40)) != 0);
      SetFlag(*Control, u"WordWrap", (AStyle & 0x2000) != 0);
      break;
    case ckCheckBox:
    case ckRadio:
    case ckGroup:
      if (AStyle & WS_BORDER) SetFlag(*Control, u"ClientEdge", true);
      if (Kind == ckGroup) break;
      if (AStyle & 0x20) SetProp(*Control, u"Alignment", u"taLeftJustify");
      SetFlag(*Control, u"WordWrap", (AStyle & 0x2000) != 0);
      SetFlag(*Control, u"PushLike", (AStyle & 0x1000) != 0);
      break;
    case ckEdit:
      // A hot-key control gives itself a sunken edge.
      SetFlag(*Control, u"ClientEdge", (AStyle & 0x00800000) != 0 || SameTextAscii(ClassName, "msctls_hotkey32"));
      SetFlag(*Control, u"ReadOnly", (AStyle & 0x800) != 0);
      break;
    case ckStatic:
      switch (StaticType) {
        case 3:
          SetProp(*Control, u"IconName", IconResourceName(TitleOrdinal, Title));
          break;
        case 4: case 5: case 6: SetProp(*Control, u"Kind", Shade[StaticType - 4]); break;
        case 7: case 8: case 9: SetProp(*Control, u"Kind", Shade[StaticType - 7]); break;
        case 16: case 17: case 18: SetProp(*Control, u"Kind", u"skEtched"); break;
        case 14:
          if (TitleOrdinal != 0) SetProp(*Control, u"BitmapName", IntToWide(TitleOrdinal));
          break;
        case 15: break;
        default:
          SetFlag(*Control, u"AutoSize", false);
          SetProp(*Control, u"Alignment",
                  StaticType == 1 ? u"taCenter" : StaticType == 2 ? u"taRightJustify" : u"taLeftJustify");
          SetFlag(*Control, u"WordWrap", StaticType != 12);
          if (AStyle & 0x200) SetProp(*Control, u"Layout", u"tlCenter");
      }
      if (AStyle & 0x1000) SetFlag(*Control, u"StaticEdge", true);
      // The dialog manager gives a control's WS_BORDER the sunken client edge.
      if (AStyle & WS_BORDER) SetFlag(*Control, u"ClientEdge", true);
      break;
    default:
      if (ComponentClass->Name == std::string_view("TRadComboBox")) {
        SetFlag(*Control, u"AutoSize", true);
        // The type is the style's two lowest bits, as the combo box reads them; one of no type (0)
        // keeps the height it is made with, as a simple one does.
        static const char16_t* const Styles[4] = {u"csSimple", u"csSimple", u"csDropDown", u"csDropDownList"};
        SetProp(*Control, u"Style", Styles[AStyle & 3]);
        // Owner-drawn items have heights of their own: the system cuts nothing then.
        SetFlag(*Control, u"IntegralHeight", (AStyle & (0x400 | 0x30)) == 0);
      } else if (ComponentClass->Name == std::string_view("TRadListBox")) {
        // LBS_OWNERDRAWVARIABLE items have heights of their own: the system cuts nothing then.
        SetFlag(*Control, u"IntegralHeight", (AStyle & (0x100 | 0x20)) == 0);
        // The list box draws a border as a sunken client edge, and without one no edge at all.
        SetFlag(*Control, u"ClientEdge", (AStyle & WS_BORDER) != 0);
      } else if (ComponentClass->Name == std::string_view("TRadListView") ||
                 ComponentClass->Name == std::string_view("TRadTreeView")) {
        // Sunken only with WS_EX_CLIENTEDGE; a border is a line around it.
        SetFlag(*Control, u"ClientEdge", false);
        if (AStyle & WS_BORDER) SetProp(*Control, u"BorderStyle", u"bsSingle");
        static const char16_t* const Views[4] = {u"vsIcon", u"vsReport", u"vsSmallIcon", u"vsList"};
        if (ComponentClass->Name == std::string_view("TRadListView")) SetProp(*Control, u"ViewStyle", Views[AStyle & 3]);
      } else if (ComponentClass->Name == std::string_view("TRadStatusBar")) {
        // The window places itself; its bounds stay the template's.
        SetProp(*Control, u"Align", u"alNone");
      } else if (ComponentClass->Name == std::string_view("TRadLinkLabel")) {
        // The control keeps the template's size and wraps its text at it.
        SetFlag(*Control, u"AutoSize", false);
        SetFlag(*Control, u"WordWrap", true);
      } else if (ComponentClass->Name == std::string_view("TRadScrollBar")) {
        if ((AStyle & 0xF) <= 1) SetProp(*Control, u"Kind", (AStyle & 0xF) == 0 ? u"sbHorizontal" : u"sbVertical");
      } else if (ComponentClass->Name == std::string_view("TRadProgressBar")) {
        SetProp(*Control, u"Position", u"70");
      } else if (ComponentClass->Name == std::string_view("TRadTrackBar")) {
        if (AStyle & 0x2) SetProp(*Control, u"Orientation", u"trVertical");
        if (AStyle & 0x4)
          SetProp(*Control, u"TickMarks", u"tmTopLeft");
        else if (AStyle & 0x8)
          SetProp(*Control, u"TickMarks", u"tmBoth");
        SetProp(*Control, u"TickStyle", (AStyle & 0x1) ? u"tsAuto" : (AStyle & 0x10) ? u"tsNone" : u"tsManual");
        SetFlag(*Control, u"EnableSelection", (AStyle & 0x20) != 0);
      } else if (ComponentClass->Name == std::string_view("TRadDateTimePicker")) {
        if (AStyle & 0x2) SetFlag(*Control, u"ShowCheckbox", true);
      } else if (auto* UpDown = dynamic_cast<TRadUpDown*>(Control)) {
        // UDS_AUTOBUDDY takes the control before it in the template as its buddy; with
        // UDS_ALIGNRIGHT or UDS_ALIGNLEFT the system moves it onto that side of the buddy.
        TRadControl* Buddy = (AStyle & 0x10) != 0 && Index > 0 ? FLastAdded : nullptr;
        const int32_t Side = (AStyle & 0x4) ? 2 : (AStyle & 0x8) ? 1 : 0;
        UpDown->SetBuddy(Buddy ? Buddy->GetNameField() : WideString());
        UpDown->SetBuddySide(Side);
        if (Buddy && Side != 0) Buddy->UpDownSide = Side;
      }
  }

  // 8. Edges from the extended styles.
  if (AExStyle & 0x200) SetFlag(*Control, u"ClientEdge", true);
  if (AExStyle & 0x20000) SetFlag(*Control, u"StaticEdge", true);
  if (AExStyle & 0x1) SetFlag(*Control, u"ModalFrame", true);
  if (AExStyle & 0x20) SetFlag(*Control, u"Transparent", true);

  // 9. The item's place among the form's children.
  Control->SetIndex(std::clamp(Index, 0, GetChildCount() - 1));
  FLastAdded = Control;
  return Control;
}

void TWinForm::FinishControls() {
  RemoveStaleComponents();
  ArrangeZOrder();
  AttachUpDowns();
}

void TWinForm::ArrangeZOrder() {
  for (const int Order : {1, 0, 3, 4}) {
    std::vector<TRadControl*> Controls;
    for (int I = 0; I < GetChildCount(); ++I)
      if (TRadControl* Control = GetControl(I); Control && Control->GetDialogZOrder() == Order) Controls.push_back(Control);
    // Each class keeps its template order, as the dialog manager draws it: the controls sent back
    // go last to first, so that the first ends up first.
    if (Order <= 1)
      for (auto Control = Controls.rbegin(); Control != Controls.rend(); ++Control) (*Control)->SendToBack();
    else
      for (TRadControl* Control : Controls) Control->BringToFront();
  }
}

bool TWinForm::GetEffectiveFont(const AnsiString& ChildTypeName, TValueFont& Font) const {
  if (GetFontLink() && !GetFontLink()->IsNull()) return TRadForm::GetEffectiveFont(ChildTypeName, Font);
  // The system font's cell of 16 pixels is its bitmaps' em of 13: 10 points at 96 dots per inch.
  Font.SetName(u"System");
  Font.SetColor(clBlack);
  Font.SetSize(10);
  Font.SetStyle(TFontStyles{fsBold});
  return true;
}

TDialogBaseUnits TWinForm::GetDialogBaseUnits() const {
  // Without a font the dialog takes the system font (DS_SETFONT is not set).
  const TValueFont* Font = GetFontLink() && !GetFontLink()->IsNull() ? GetNativeFont() : nullptr;
  return Font ? DialogBaseUnits(Font->GetName(), Font->GetIntSize(), Font->GetStyle().Contains(fsBold))
              : TDialogBaseUnits{};
}

void TWinForm::MeasureDialogUnits() {
  const TDialogBaseUnits Base = GetDialogBaseUnits();
  SetBaseUnits(Base.X, Base.Y);
}

void TWinForm::SetBaseUnits(int32_t X, int32_t Y) {
  BaseUnitsX = std::max(X, 1);
  BaseUnitsY = std::max(Y, 1);
  // The rectangle (0, 0, 1000, 1000) in pixels, as the dialog manager maps it.
  UnitsPerPixelX = static_cast<float>(1000.0 / MulDiv(1000, BaseUnitsX, 4));
  UnitsPerPixelY = static_cast<float>(1000.0 / MulDiv(1000, BaseUnitsY, 8));
}

bool TWinForm::GetBaseUnits(int32_t& BaseX, int32_t& BaseY) const {
  if (BaseUnitsX <= 0 || BaseUnitsY <= 0) return false;
  BaseX = BaseUnitsX;
  BaseY = BaseUnitsY;
  return true;
}

}  // namespace ql
