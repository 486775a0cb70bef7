// The non-visual image list: each image is a picture link, so that images are localized as rows;
// tool bars and menus find a list by component name and show its images by index.
#pragma once

#include <string_view>
#include <vector>

#include "core/pictures.h"
#include "forms/rad_component.h"

namespace ql {

// The images of a Windows common-controls image-list stream (the format ImageList_Write writes),
// each drawn as ILD_NORMAL draws it on a Width x Height picture filled with Background (0xRRGGBB).
// Data that is not such a stream, or is cut or forged, raises EInvalidGraphic.
std::vector<TRgbaImage> DecodeImageListStream(std::string_view Data, int32_t Width, int32_t Height, uint32_t Background);
// The header test of VCL image data: two different leading 32-bit values, the first the "IL"
// magic. Older data of the first VCL generation does not pass.
bool IsImageListStream(std::string_view Data);
// A 24-bit Windows bitmap file of the pixels.
AnsiString EncodeBitmapFile(const TRgbaImage& Image);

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
  // Decodes the "Bitmap" data into one picture link per image; data that fails the header test
  // gives none.
  void ReadBitmap(TVclProperty& Property);

 private:
  TIntegerProperty* FImageWidth;
  TIntegerProperty* FImageHeight;
  std::vector<TPictureLink*> FImages;  // links of the component, not owned here
};

}  // namespace ql
