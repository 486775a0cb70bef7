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

namespace ql {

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
    Link->SetNative(static_cast<int32_t>(Property.GetAsInteger()));
    if (Property.IsBuilding() && Link->HasTranslation()) Property.SetAsInteger(Link->GetValue());
    Property.SetHandled();
  } else if (Name == "BackColor") {
    FColor->HandleProperty(Property);
  }
}

void TRadForm::ReadVbProperty(TRadProperty& Property) { TRadControl::ReadVbProperty(Property); }

void TRadPageControl::ReadVbProperty(TRadProperty& Property) { TRadCustomTabControl::ReadVbProperty(Property); }

void TRadLabel::ReadVbProperty(TRadProperty& Property) { TRadCaptionControl::ReadVbProperty(Property); }

void TRadButton::ReadVbProperty(TRadProperty& Property) { TRadCaptionControl::ReadVbProperty(Property); }

void TRadLine::ReadVbProperty(TRadProperty& Property) { TRadControl::ReadVbProperty(Property); }

void TRadListView::ReadVbProperty(TRadProperty& Property) { TRadWindowControl::ReadVbProperty(Property); }

void TRadTreeView::ReadVbProperty(TRadProperty& Property) { TRadWindowControl::ReadVbProperty(Property); }

void TRadToolBar::ReadVbProperty(TRadProperty& Property) { TRadEdgeBar::ReadVbProperty(Property); }

void TRadStatusBar::ReadVbProperty(TRadProperty& Property) { TRadBlockControl::ReadVbProperty(Property); }

void TRadButtonControl::ReadVbProperty(TRadProperty& Property) { TRadCaptionControl::ReadVbProperty(Property); }

void TRadScrollBar::ReadVbProperty(TRadProperty& Property) { TRadControl::ReadVbProperty(Property); }

}  // namespace ql
