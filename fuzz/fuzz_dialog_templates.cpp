// libFuzzer target: the dialog and menu template readers of Windows binaries on arbitrary bytes.
// The first byte picks the template (bit 0: menu) and the pass (bit 1: build). Nothing is
// translated, so a build of a template that reads through gives back the bytes it read.
#include <cstdint>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "core/ql_lists.h"
#include "core/task.h"
#include "document/document.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"

#include "fuzz_support.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartOnce("fuzz_dialog_templates");
  GlobalTask()->ClearLog();  // warnings of earlier inputs would pile up
  if (Size == 0 || Size > (1u << 16)) return 0;
  const uint8_t Mode = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const bool Menu = Mode & 1, Build = Mode & 2;

  auto Document = QlCreate<TDocument>();
  Document->AddLanguageById("de");
  Document->SetState(dsProcessing);
  auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
  TWindowsResourceBinaryTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();  // the document owns it now
  auto* Node = static_cast<TWinBinaryNode*>(Target->FindOrCreateNode(
      u"1", Menu ? static_cast<TNodeClass>(&TWinBinaryMenuNode::StaticClass()) : &TWinBinaryDialogNode::StaticClass()));
  // A rescan finds what the first pass made; a build writes the bytes it read, but for padding
  // (always zeros), so its output built again comes back unchanged.
  std::string Input = Bytes;
  for (int Pass = 0; Pass < (Build ? 3 : 2); ++Pass) {
    TWinBinaryStream Stream(std::string_view(Input), nullptr, Build ? 1 : 0, 0, TResourceValue::Number(1),
                            TResourceValue::Number(Menu ? 4 : 5));
    try {
      Node->BeginScan();
      Node->ProcessResource(Stream);
      Node->EndScan();
    } catch (const Exception&) {
      if (Pass == 0) return 0;
      __builtin_trap();  // what was written once must read again
    }
    if (!Build) continue;
    const std::string Output = Stream.Output->DataString();
    if (Output.size() != Bytes.size() || (Pass == 2 && Output != Input)) __builtin_trap();
    Input = Output;
  }
  if (auto* MenuNode = dynamic_cast<TWinBinaryMenuNode*>(Node)) MenuNode->BuildPreview();
  Node->Loaded();
  return 0;
}
