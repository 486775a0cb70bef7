// The managed side of a PE image: the CLI header and, in its metadata, the ManifestResource
// table with the bytes of every resource embedded in the file. Every size, index and offset is
// checked against the image before use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_image.h"

namespace ql::pe {

struct TCliResource {
  std::string Name;  // as the #Strings heap holds it (UTF-8)
  uint32_t Flags = 0;  // 1 public, 2 private
  std::string_view Data;  // a view into the image's bytes
};

// The image has a CLI header (its data directory 14 is set).
bool IsCliImage(const TPeImage& Image);
// The embedded resources, in table order; resources kept in other files or assemblies are left
// out. Raises EPeError for an image without CLI header or with malformed metadata.
std::vector<TCliResource> ReadCliResources(const TPeImage& Image);
// The assembly's name from its Assembly table; '' for a module without one.
std::string ReadCliAssemblyName(const TPeImage& Image);

}  // namespace ql::pe
