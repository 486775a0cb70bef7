#include "forms/nonvisual_components.h"

#include "forms/forms_strings.h"

namespace ql {

WideString TRadHiddenComponent::GetDisplayName() const { return res::SHiddenComponent; }
WideString TRadHiddenComponent::GetDescription() const { return res::SHiddenComponentDescription; }
WideString TRadVisibleComponent::GetDisplayName() const { return res::SVisibleComponent; }
WideString TRadVisibleComponent::GetDescription() const { return res::SVisibleComponentDescription; }

TRadAction::TRadAction() {
  FImageIndex = AddProperty<TIntegerProperty>(u"ImageIndex");
  FShortCut = AddLink<TShortCutLink>(u"ShortCut");
}

WideString TRadAction::GetDisplayName() const { return res::SAction; }

void TRadAction::ParentChanged() {
  TRadCustomHiddenComponent::ParentChanged();
  FActionList = dynamic_cast<TRadActionList*>(GetParent());
}

WideString TRadActionList::GetDisplayName() const { return res::SActionList; }
WideString TRadField::GetDisplayName() const { return res::SField; }

}  // namespace ql
