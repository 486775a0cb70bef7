// libFuzzer target: the .NET support library's readers. The first byte picks the reader: a
// ".resources" file (and what it reads is written back and must read the same), an assembly's
// managed resources, or a serialized list-view item and tree node. Only their own errors may
// leave them.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/net_resources_format.h"
#include "platform/netscanner/resx_convert.h"
#include "platform/netscanner/serialized_items.h"
#include "platform/pe_cli.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1u << 20)) return 0;
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  switch (Data[0] % 3) {
    case 0:
      try {
        const auto Resources = netres::ReadNetResources(Bytes);
        const auto Again = netres::ReadNetResources(netres::WriteNetResources(Resources));
        if (Again.size() != Resources.size()) __builtin_trap();
        (void)netscan::ResourcesToResx(Bytes);
      } catch (const netres::ENetResourcesError&) {
      } catch (const netscan::EConvert&) {
      }
      break;
    case 1:
      try {
        const pe::TPeImage Image(Bytes);
        for (const pe::TCliResource& Res : pe::ReadCliResources(Image)) (void)Res.Data.size();
        (void)pe::ReadCliAssemblyName(Image);
      } catch (const pe::EPeError&) {
      }
      break;
    default:
      try {
        netscan::TSerializedListViewItem Item;
        Item.Load(Bytes);
        for (size_t I = 0; I < Item.Texts().size(); ++I) Item.SetText(static_cast<int32_t>(I), "x");
        Item.Load(Item.Save());
      } catch (const std::runtime_error&) {
      }
      try {
        netscan::TSerializedTreeNode Node;
        Node.Load(Bytes);
        if (Node.ChildCount()) Node.Child(0).SetText("y");
        (void)Node.Save();
      } catch (const std::runtime_error&) {
      }
      break;
  }
  return 0;
}
