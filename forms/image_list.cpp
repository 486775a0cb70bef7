#include "forms/image_list.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {

TRadImageList::TRadImageList() {
  FImageWidth = AddIntegerProperty(u"ImageWidth", 16);
  FImageHeight = AddIntegerProperty(u"ImageHeight", 16);
}

void TRadImageList::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadComponent::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"items", FImages);
}

void TRadImageList::ReadFromTag(const TQlXmlTag& Tag) {
  TRadComponent::ReadFromTag(Tag);
  FImages.clear();
  if (Tag.FindChild(u"items")) {
    ReadLinkList(Tag, u"items", [this](const WideString& Name) { return ImageByName(Name); });
    return;
  }
  // Older projects: one "image" element per image, its link in a "row" child.
  int Index = 0;
  for (int ChildIndex = 0; ChildIndex < Tag.GetChildCount(); ++ChildIndex) {
    const TQlXmlTag* Child = Tag.GetChild(ChildIndex);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"image") continue;
    const TQlXmlTag* Row = Child->FindChild(u"row");
    if (!Row) continue;
    TPictureLink* Link = ImageByIndex(Index);
    Link->LoadFromTag(Row);
    Link->SetName(Format(u"Items[%d]", {Index}));
    ++Index;
  }
}

WideString TRadImageList::GetDisplayName() const { return res::SImageList; }

TPictureLink* TRadImageList::GetImage(int Index) const {
  if (Index < 0 || Index >= GetImageCount()) throw EListError(res::SListIndexError);
  return FImages[static_cast<size_t>(Index)];
}

TPictureLink* TRadImageList::ImageByName(const WideString& Name) { return ListLinkByName(*this, FImages, Name); }

TPictureLink* TRadImageList::ImageByIndex(int Index) { return ImageByName(Format(u"Items[%d]", {Index})); }

}  // namespace ql
