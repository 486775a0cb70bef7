// The .NET readers of the component classes: each class's table of the property names of .NET
// forms (entry point TRadComponent::ApplyNetProperty).
#include "forms/rad_property.h"
#include "forms/image_list.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tree_view.h"

namespace ql {

void TRadComponent::ReadNetProperty(TRadProperty& Property) {
  const AnsiString& Name = Property.GetNameField();
  if (Name == "Caption")
    FCaption->HandleProperty(Property);
  else if (Name == "Text")
    FText->HandleProperty(Property);
}

void TRadControl::ReadNetProperty(TRadProperty& Property) { TRadComponent::ReadNetProperty(Property); }

void TRadForm::ReadNetProperty(TRadProperty& Property) { TRadControl::ReadNetProperty(Property); }

void TRadMenuItem::ReadNetProperty(TRadProperty& Property) { TRadComponent::ReadNetProperty(Property); }

void TRadPageControl::ReadNetProperty(TRadProperty& Property) { TRadCustomTabControl::ReadNetProperty(Property); }

void TRadLabel::ReadNetProperty(TRadProperty& Property) { TRadCaptionControl::ReadNetProperty(Property); }

void TRadCustomEdit::ReadNetProperty(TRadProperty& Property) { TRadWindowControl::ReadNetProperty(Property); }

void TRadImage::ReadNetProperty(TRadProperty& Property) { TRadControl::ReadNetProperty(Property); }

void TRadPictureButton::ReadNetProperty(TRadProperty& Property) { TRadButton::ReadNetProperty(Property); }

void TRadListView::ReadNetProperty(TRadProperty& Property) { TRadWindowControl::ReadNetProperty(Property); }

void TRadTreeView::ReadNetProperty(TRadProperty& Property) { TRadWindowControl::ReadNetProperty(Property); }

void TRadListControl::ReadNetProperty(TRadProperty& Property) { TRadWindowControl::ReadNetProperty(Property); }

void TRadImageList::ReadNetProperty(TRadProperty& Property) { TRadComponent::ReadNetProperty(Property); }

}  // namespace ql
