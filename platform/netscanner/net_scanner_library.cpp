// The exports of the .NET support library. Texts cross as zero-terminated UTF-16; a returned
// text stays valid until the next call; Booleans are 16 bits, 0 for failure, after which
// GetLastError tells why. Loading list-view or tree data clears the last error on success, so a
// caller can tell data the library could not read. Extracting an assembly's resources succeeds with
// the resources it could read and leaves one line per skipped resource as the last error.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/net_resources_format.h"
#include "platform/netscanner/resx_convert.h"
#include "platform/netscanner/serialized_items.h"
#include "platform/pe_cli.h"

#define QL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace fs = std::filesystem;
using namespace ql;

std::u16string LastError;
std::u16string ReturnedText;

std::u16string Wide(const std::string& Utf8) {
  std::u16string Out;
  for (size_t I = 0; I < Utf8.size();) {
    const auto B = static_cast<uint8_t>(Utf8[I]);
    uint32_t C = B;
    size_t N = B >= 0xF0 ? 3 : B >= 0xE0 ? 2 : B >= 0xC0 ? 1 : 0;
    if (N) C = B & (0x3F >> N);
    for (size_t K = 1; K <= N && I + K < Utf8.size(); ++K) C = (C << 6) | (static_cast<uint8_t>(Utf8[I + K]) & 0x3F);
    I += N + 1;
    if (C >= 0x10000) {
      C -= 0x10000;
      Out += static_cast<char16_t>(0xD800 + (C >> 10));
      Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
    } else {
      Out += static_cast<char16_t>(C);
    }
  }
  return Out;
}

std::string Narrow(const char16_t* Text) {
  if (!Text) return {};
  return netres::Utf8FromUtf16(Text);
}

const char16_t* Return(std::u16string Text) {
  ReturnedText = std::move(Text);
  return ReturnedText.c_str();
}

std::string ReadWhole(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  if (!In) throw std::runtime_error("Cannot open \"" + File.string() + "\"");
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void WriteWhole(const fs::path& File, const std::string& Bytes) {
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!Out) throw std::runtime_error("Cannot write \"" + File.string() + "\"");
}

// A resource name as a file name of the output folder: separators and parent references of
// names from the assembly must not lead out of it.
std::string SafeFileName(std::string Name) {
  for (char& C : Name)
    if (C == '/' || C == '\\' || static_cast<unsigned char>(C) < 32) C = '_';
  if (Name.empty() || Name == "." || Name == "..") Name = "_" + Name;
  return Name;
}

template <class F>
int16_t Guarded(F&& Work) {
  try {
    Work();
    LastError.clear();
    return 1;
  } catch (const std::exception& E) {
    LastError = Wide(E.what());
    return 0;
  }
}

netscan::TSerializedListViewItem ListViewItem;
netscan::TSerializedTreeNode TreeRoot;
std::vector<netscan::TSerializedTreeNode*> TreePath;

template <class F>
auto Catching(F&& Work, decltype(Work()) Fallback) {
  try {
    return Work();
  } catch (const std::exception& E) {
    LastError = Wide(E.what());
    return Fallback;
  }
}

}  // namespace

QL_EXPORT const char16_t* GetLastError() { return Return(LastError); }

QL_EXPORT int16_t ExtractResourceFiles(const char16_t* AssemblyFile, const char16_t* OutputFolder,
                                       const char16_t* AssembliesFolder, const char16_t* PrivatePath) {
  (void)AssembliesFolder;  // we read the assembly itself and resolve nothing it refers to
  (void)PrivatePath;
  std::u16string Skipped;
  const int16_t Done = Guarded([&] {
    const std::string Bytes = ReadWhole(Narrow(AssemblyFile));
    const pe::TPeImage Image(Bytes);
    if (!pe::IsCliImage(Image)) throw std::runtime_error("\"" + Narrow(AssemblyFile) + "\" is not a .NET assembly");
    const fs::path Folder = Narrow(OutputFolder);
    for (const pe::TCliResource& Res : pe::ReadCliResources(Image)) {
      constexpr std::string_view Ext = ".resources";
      if (Res.Name.size() <= Ext.size() || !Res.Name.ends_with(Ext)) continue;  // plain embedded files
      const std::string Base = Res.Name.substr(0, Res.Name.size() - Ext.size());
      // One resource we cannot read costs that resource only: the others are still extracted.
      std::string Resx;
      try {
        Resx = netscan::ResourcesToResx(Res.Data);
      } catch (const netscan::EConvert& E) {
        Skipped += (Skipped.empty() ? u"" : u"\n") + Wide("Skipped resource \"" + Res.Name + "\": " + E.what());
        continue;
      }
      WriteWhole(Folder / (SafeFileName(Base) + ".resx"), Resx);
    }
  });
  if (Done) LastError = Skipped;
  return Done;
}

QL_EXPORT int16_t CompileResxFile(const char16_t* FileName) {
  return Guarded([&] {
    const fs::path Resx = Narrow(FileName);
    fs::path Resources = Resx;
    Resources.replace_extension(".resources");
    WriteWhole(Resources, netscan::CompileResx(Resx.string()));
  });
}

QL_EXPORT void SetListViewItemData(const char16_t* Data) {
  Catching([&] {
    ListViewItem.Load(netscan::Base64Decode(Narrow(Data)));
    LastError.clear();
    return 0;
  }, 0);
}
QL_EXPORT int32_t GetListViewItemSubItemCount() {
  return Catching([&] { return static_cast<int32_t>(ListViewItem.Texts().size()); }, 0);
}
QL_EXPORT const char16_t* GetListViewItemSubItem(int32_t Index) {
  return Catching([&] { return Return(Wide(ListViewItem.Text(Index))); }, Return(u""));
}
QL_EXPORT void SetListViewItemSubItem(int32_t Index, const char16_t* Text) {
  Catching([&] { ListViewItem.SetText(Index, Narrow(Text)); return 0; }, 0);
}
QL_EXPORT const char16_t* GetListViewItemData() {
  return Catching([&] { return Return(Wide(netscan::Base64Encode(ListViewItem.Save()))); }, Return(u""));
}

QL_EXPORT void SetTreeNodeData(const char16_t* Data) {
  Catching([&] {
    TreePath.clear();
    TreeRoot.Load(netscan::Base64Decode(Narrow(Data)));
    TreePath.assign(1, &TreeRoot);
    LastError.clear();
    return 0;
  }, 0);
}
QL_EXPORT const char16_t* GetTreeNodeText() {
  return Catching([&] { return Return(Wide(TreePath.empty() ? std::string() : TreePath.back()->Text())); }, Return(u""));
}
QL_EXPORT void SetTreeNodeText(const char16_t* Text) {
  Catching([&] { if (!TreePath.empty()) TreePath.back()->SetText(Narrow(Text)); return 0; }, 0);
}
QL_EXPORT int32_t GetTreeNodeCount() {
  return Catching([&] { return TreePath.empty() ? 0 : static_cast<int32_t>(TreePath.back()->ChildCount()); }, 0);
}
QL_EXPORT void SetSubNode(int32_t Index) {
  Catching([&] { if (!TreePath.empty()) TreePath.push_back(&TreePath.back()->Child(Index)); return 0; }, 0);
}
QL_EXPORT void SetParentNode() {
  if (TreePath.size() > 1) TreePath.pop_back();
}
QL_EXPORT const char16_t* GetTreeNodeData() {
  return Catching([&] { return Return(Wide(netscan::Base64Encode(TreeRoot.Save()))); }, Return(u""));
}
