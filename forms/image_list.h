// The non-visual image list: each image is a picture link, so that images are localized as rows;
// tool bars and menus find a list by component name and show its images by index.
#pragma once

#include <vector>

#include "forms/rad_component.h"

namespace ql {

class TRadImageList : public TRadComponent {
  QL_CLASS(TRadImageList, TRadComponent)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadImageList();
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "items" with the images
  void ReadFromTag(const TQlXmlTag& Tag) override;
  WideString GetDisplayName() const override;

  int32_t GetImageWidth() const { return FImageWidth->GetValue(); }
  int32_t GetImageHeight() const { return FImageHeight->GetValue(); }
  int GetImageCount() const { return static_cast<int>(FImages.size()); }
  TPictureLink* GetImage(int Index) const;  // EListError outside the list
  // The image link of that name, marked used, or a new one kept out of the ordinary links.
  TPictureLink* ImageByName(const WideString& Name);
  TPictureLink* ImageByIndex(int Index);

 private:
  TIntegerProperty* FImageWidth;
  TIntegerProperty* FImageHeight;
  std::vector<TPictureLink*> FImages;  // links of the component, not owned here
};

}  // namespace ql
