// The program's own pictures, found by name: tree images of the node classes, mapping states,
// form decorations (the inherited mark, media-player and data-navigator glyphs, Palm alert icons)
// and pictures of non-visual components by their class name. They are drawn by our script
// core/data/pictures/make_pictures.py and built into the program; LoadNamedBitmap (file_utils.h)
// finds them once start-up has registered them.
#pragma once

#include <cstddef>

namespace ql {

// One picture's PNG file as the build embeds it.
struct TNamedPictureData {
  const char* Name;
  const unsigned char* Bytes;
  std::size_t Size;
};

// Start-up makes the pictures known; shut-down frees those loaded and forgets the names.
void RegisterNamedPictures();
void UnregisterNamedPictures();
// The names the program carries, in name order (tests and tools list them).
std::size_t NamedPictureCount();
const char* NamedPictureName(std::size_t Index);

}  // namespace ql
