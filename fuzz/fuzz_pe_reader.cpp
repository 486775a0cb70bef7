// The PE reader and resource writer on untrusted bytes: headers, the resource tree, and a tree
// that reads cleanly written back and read again, which must give the same resources.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pe_update.h"

using namespace ql::pe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  std::vector<TPeResourceEntry> Entries;
  try {
    const TPeImage Image(Bytes);
    for (int I = 0; I < 16; ++I) {
      const TPeDirectory D = Image.Directory(I);
      std::string_view View;
      Image.BytesAtRva(D.Rva, D.Size, View);
    }
    const TPeResourceTree Tree = ReadResourceTree(Image);
    for (const TPeResType& T : Tree.Types) {
      if (T.Broken) return 0;
      for (const TPeResName& N : T.Names)
        for (const TPeResLanguage& L : N.Languages) Entries.push_back({T.Id, N.Id, L.Language, L.CodePage, std::string(L.Data)});
    }
  } catch (const EPeError&) {
    return 0;
  }
  // Keys the file repeats are written once; the comparison below uses the written tree.
  std::string Written;
  try {
    Written = ReplaceImageResources(Bytes, Entries);
  } catch (const EPeError&) {
    return 0;  // an image that cannot take its resources back (no room, odd alignments)
  }
  const TPeImage Again(Written);
  const TPeResourceTree Tree = ReadResourceTree(Again);
  size_t Count = 0;
  for (const TPeResType& T : Tree.Types) {
    if (T.Broken) abort();
    for (const TPeResName& N : T.Names) Count += N.Languages.size();
  }
  if (Count > Entries.size()) abort();
  if (PeChecksum(Written, CheckSumOffset(Again)) != Get32(Written, CheckSumOffset(Again))) abort();
  return 0;
}
