// The Visual Basic readers of the component classes: each class's table of the property names of
// Visual Basic forms (entry point TRadComponent::ApplyVbProperty).
#include "document/typed_links.h"
#include "forms/rad_property.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/rad_form.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"
#include "forms/vb_property.h"

namespace ql {

// Other names pass through untouched. The control classes call their base reader first and then
// look for names of their own, so this is the end of that chain.
void TRadComponent::ReadVbProperty(TRadProperty& Property) {
  const AnsiString& Name = Property.GetNameField();
  if (Name == "Caption")
    FCaption->HandleProperty(Property);
  else if (Name == "Text")
    FText->HandleProperty(Property);
}

void TRadControl::ReadVbProperty(TRadProperty& Property) {
  TRadComponent::ReadVbProperty(Property);
  const AnsiString& Name = Property.GetNameField();
  TIntegerLink* Link = nullptr;
  if (Name == "Left") Link = FLeft;
  else if (Name == "Top") Link = FTop;
  else if (Name == "Width") Link = FWidth;
  else if (Name == "Height") Link = FHeight;
  else if (Name == "ClientLeft") Link = FClientLeft;
  else if (Name == "ClientTop") Link = FClientTop;
  else if (Name == "ClientWidth") Link = FClientWidth;
  else if (Name == "ClientHeight") Link = FClientHeight;
  if (Link) {
    // The link gets the number as the file holds it, before any translation is considered. Text
    // that is no number arrives as 0.
    Link->SetNative(static_cast<int32_t>(Property.GetAsInteger()));
    // Only a translated measure is written back into the property. Without a translation the text
    // read from the form stays exactly as it was.
    if (Property.IsBuilding() && Link->HasTranslation()) Property.SetAsInteger(Link->GetValue());
    Property.SetHandled();
  } else if (Name == "BackColor") {
    FColor->HandleProperty(Property);
  }
}

void TRadForm::ReadVbProperty(TRadProperty& Property) {
  TRadControl::ReadVbProperty(Property);
  // The icon is only marked as handled; its value is not read here.
  if (Property.GetNameField() == "Icon") Property.SetHandled();
}

void TRadPageControl::ReadVbProperty(TRadProperty& Property) {
  TRadCustomTabControl::ReadVbProperty(Property);
  // The tabs of a tab strip are groups "Tabs.Tab1", "Tabs.Tab2"...: one sheet each.
  const auto* Vb = dynamic_cast<const TVbProperty*>(&Property);
  // The group path exists only in TVbProperty, hence the cast; a property of another class ends
  // here, as does one outside the tab groups.
  if (!Vb || !Vb->GroupPath.starts_with("Tabs.Tab")) return;
  // The whole path, such as "Tabs.Tab1", serves as the sheet's name, so the properties of one
  // group find the same sheet again.
  const WideString SheetName = Utf8ToWide(Vb->GroupPath);
  TRadTabSheet* Sheet = nullptr;
  for (int I = 0; I < GetChildCount() && !Sheet; ++I)
    if (auto* Child = dynamic_cast<TRadTabSheet*>(GetChild(I)); Child && Child->GetNameField() == SheetName)
      Sheet = Child;
  if (Sheet) {
    // The sheet already exists, from an earlier property of the group or an earlier reading, so it
    // is marked instead of being made twice.
    Sheet->MarkUsed();
  } else {
    std::unique_ptr<TRadTabSheet> Made = QlCreate<TRadTabSheet>();
    Made->SetNode(GetNode());
    Made->SetName(SheetName);
    // Ownership moves to the page control and Made is empty afterwards; go on with the pointer
    // AddChild returns.
    Sheet = AddChild(std::move(Made));
  }
  // Whichever property of the group comes first creates the sheet, but only the caption is passed
  // on to it.
  if (Vb->GetLocalName() == "Caption") Sheet->GetCaptionLink()->HandleProperty(Property);
}

void TRadLabel::ReadVbProperty(TRadProperty& Property) {
  TRadCaptionControl::ReadVbProperty(Property);
  // Runs for each property whatever its name, so wrapping is switched on without the form having
  // to mention it.
  SetWordWrap(true);
}

void TRadButton::ReadVbProperty(TRadProperty& Property) {
  TRadCaptionControl::ReadVbProperty(Property);
  SetWordWrap(true);
}

// A line is stored by its end points, while the control keeps a position and a size. X1 and Y1
// must therefore be read before X2 and Y2: with X1 = 120, an X2 of 600 gives the width 480. An end
// point left of or above the start gives a negative size.
void TRadLine::ReadVbProperty(TRadProperty& Property) {
  TRadControl::ReadVbProperty(Property);
  const AnsiString& Name = Property.GetNameField();
  const auto Value = static_cast<int32_t>(Property.GetAsInteger());
  if (Name == "X1")
    SetNativeLeft(Value);
  else if (Name == "Y1")
    SetNativeTop(Value);
  else if (Name == "X2")
    SetNativeWidth(Value - GetNativeLeft());
  else if (Name == "Y2")
    SetNativeHeight(Value - GetNativeTop());
}

void TRadListView::ReadVbProperty(TRadProperty& Property) {
  TRadWindowControl::ReadVbProperty(Property);
  // A view rather than a copy: removing the prefix below moves only the view and leaves the
  // property's own name intact.
  std::string_view Name = Property.GetNameField();
  if (Name == "View") {
    const int64_t View = Property.GetAsInteger();
    // The number is cast straight to TViewStyle, so the order of that enumeration has to match
    // Visual Basic's. Numbers outside the range leave the style as it was.
    if (View >= vsIcon && View <= vsReport) SetViewStyle(static_cast<TViewStyle>(View));
    return;
  }
  // Visual Basic writes the headers as groups "ColumnHeader(1)"... inside the group
  // "ColumnHeaders": the column is named by the inner group.
  if (Name.starts_with("ColumnHeaders.")) Name.remove_prefix(14);
  if (!Name.starts_with("ColumnHeader")) return;
  // The first dot ends the column's name: "ColumnHeader(1).Object.Width" splits into
  // "ColumnHeader(1)" and "Object.Width". This relies on the outer "ColumnHeaders." having been
  // removed, as its dot would be found first.
  const size_t Dot = Name.find('.');
  if (Dot == std::string_view::npos) return;
  TRadListColumn* Column = AddColumn(Utf8ToWide(Name.substr(0, Dot)));
  const std::string_view Rest = Name.substr(Dot + 1);
  if (Rest == "Text") {
    // The link takes the name the value has in the file before it handles the property; the width
    // below does the same.
    Column->GetCaptionLink()->SetName(u"Text");
    Column->GetCaptionLink()->HandleProperty(Property);
  } else if (Rest == "Object.Width") {
    Column->GetWidthLink()->SetName(u"Object.Width");
    Column->GetWidthLink()->HandleProperty(Property);
  }
}

void TRadTreeView::ReadVbProperty(TRadProperty& Property) { TRadWindowControl::ReadVbProperty(Property); }

void TRadToolBar::ReadVbProperty(TRadProperty& Property) {
  TRadEdgeBar::ReadVbProperty(Property);
  const AnsiString& Name = Property.GetNameField();
  if (Name == "Style") {
    SetFlat(Property.GetAsInteger() == 1);
    return;
  }
  if (!Name.starts_with("Buttons.Button")) return;
  // The search starts after the 14 characters of "Buttons.Button", past the dot inside that
  // prefix. "Buttons.Button1.Caption" is cut at 15, giving "Buttons.Button1". Without a further
  // dot the whole name becomes the button's name.
  const size_t Dot = Name.find('.', 14);
  const AnsiString ButtonName = Name.substr(0, Dot);
  TRadToolButton* Button = AddButton(Utf8ToWide(ButtonName));
  if (Dot != AnsiString::npos && Name.substr(Dot + 1) == "Caption") Button->GetCaptionLink()->HandleProperty(Property);
}

void TRadStatusBar::ReadVbProperty(TRadProperty& Property) {
  TRadBlockControl::ReadVbProperty(Property);
  const AnsiString& Name = Property.GetNameField();
  if (Name == "Style") {
    FSimplePanel->SetValue(Property.GetAsInteger() == 1);
    return;
  }
  if (!Name.starts_with("Panels.Panel")) return;
  const size_t Dot = Name.find('.', 12);
  CurrentPanel = AddPanel(Utf8ToWide(Name.substr(0, Dot)));
  // The test is needed because npos + 1 wraps round to 0, which would return the whole name as the
  // rest.
  const AnsiString Rest = Dot == AnsiString::npos ? AnsiString() : Name.substr(Dot + 1);
  if (Rest == "Text") {
    // The text itself is not taken from here, only marked as handled; the panel's text link is fed
    // from "TextSave".
    Property.SetHandled();
  } else if (Rest == "TextSave") {
    CurrentPanel->GetTextLink()->SetName(u"TextSave");
    CurrentPanel->GetTextLink()->HandleProperty(Property);
  } else if (Rest == "MinWidth") {
    CurrentPanel->GetWidthLink()->SetName(u"MinWidth");
    CurrentPanel->GetWidthLink()->HandleProperty(Property);
  }
}

void TRadButtonControl::ReadVbProperty(TRadProperty& Property) {
  TRadCaptionControl::ReadVbProperty(Property);
  SetWordWrap(true);
}

void TRadScrollBar::ReadVbProperty(TRadProperty& Property) {
  TRadControl::ReadVbProperty(Property);
  // Exactly one number means vertical. Every other value, including the 0 for text that is no
  // number, gives a horizontal bar.
  if (Property.GetNameField() == "Orientation")
    SetKind(Property.GetAsInteger() == 1179648 ? sbVertical : sbHorizontal);
}

}  // namespace ql
