#include "forms/picture_formats.h"

#include <algorithm>
#include <fstream>

#include "core/core_strings.h"

namespace ql {

namespace {

std::vector<TPictureFormat>& Formats() {
  static std::vector<TPictureFormat> Instance;
  return Instance;
}

char16_t Upper(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - u'a' + u'A') : C; }

bool SameExtension(WideStringView A, WideStringView B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char16_t X, char16_t Y) {
           return Upper(X) == Upper(Y);
         });
}

// The file's extension without its dot.
WideString ExtensionOf(const std::filesystem::path& FileName) {
  WideString Extension = FileName.extension().u16string();
  if (!Extension.empty()) Extension.erase(0, 1);
  return Extension;
}

}  // namespace

void RegisterFileFormat(const TPictureFormat& Format) {
  auto& List = Formats();
  std::erase_if(List, [&](const TPictureFormat& F) { return SameExtension(F.Extension, Format.Extension); });
  List.push_back(Format);
}

void UnregisterGraphicClass(std::string_view ClassName) {
  std::erase_if(Formats(), [&](const TPictureFormat& F) { return F.ClassName == ClassName; });
}

const std::vector<TPictureFormat>& PictureFormats() { return Formats(); }

const TPictureFormat* FindPictureFormatByExtension(const std::filesystem::path& FileName) {
  const WideString Extension = ExtensionOf(FileName);
  if (Extension.empty()) return nullptr;
  for (const TPictureFormat& F : Formats())
    if (SameExtension(F.Extension, Extension)) return &F;
  return nullptr;
}

const TPictureFormat* FindPictureFormatByClassName(std::string_view ClassName) {
  for (const TPictureFormat& F : Formats())
    if (F.ClassName == ClassName) return &F;
  return nullptr;
}

const TPictureFormat* FindPictureFormatBySignature(std::string_view Head) {
  for (const TPictureFormat& F : Formats())
    if (F.Signature && F.Signature(Head)) return &F;
  return nullptr;
}

std::unique_ptr<TGraphic> LoadRegisteredGraphic(const std::filesystem::path& FileName) {
  const TPictureFormat* Format = FindPictureFormatByExtension(FileName);
  if (!Format) {
    std::ifstream In(FileName, std::ios::binary);
    char Head[64] = {};
    In.read(Head, sizeof Head);
    Format = FindPictureFormatBySignature(std::string_view(Head, static_cast<size_t>(In.gcount())));
  }
  if (!Format || !Format->Create) throw EInvalidGraphic(res::SUnknownPictureFormat);
  std::unique_ptr<TGraphic> Graphic = Format->Create();
  Graphic->LoadFromFile(FileName);
  return Graphic;
}

}  // namespace ql
