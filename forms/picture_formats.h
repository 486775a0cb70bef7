// The picture-format registry: which graphic class reads a picture file, chosen by the file's
// extension (ignoring case) or, for formats that have one, by a signature at its start.
// Formats outside the built-in ones (bitmap, icon, JPEG, GIF, PNG) enter it at start-up.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/pictures.h"

namespace ql {

struct TPictureFormat {
  WideString Extension;    // without the dot, as registered ("RGX")
  WideString Description;  // for the user ("AppForge Image")
  AnsiString ClassName;    // the graphic class's name
  std::function<std::unique_ptr<TGraphic>()> Create;
  // True when the first bytes of a file are of this format; empty for formats without one.
  std::function<bool(std::string_view Head)> Signature = {};
};

// A second registration of an extension replaces the first.
void RegisterFileFormat(const TPictureFormat& Format);
// Takes out every extension of the graphic class.
void UnregisterGraphicClass(std::string_view ClassName);
const std::vector<TPictureFormat>& PictureFormats();
const TPictureFormat* FindPictureFormatByExtension(const std::filesystem::path& FileName);
const TPictureFormat* FindPictureFormatByClassName(std::string_view ClassName);
// The first registered format whose signature the bytes carry; nullptr when none does.
const TPictureFormat* FindPictureFormatBySignature(std::string_view Head);
// Reads a picture file of a registered format: by its extension, else by its signature.
// EInvalidGraphic for a file that no registered format reads; the reader's errors pass on.
std::unique_ptr<TGraphic> LoadRegisteredGraphic(const std::filesystem::path& FileName);

}  // namespace ql
