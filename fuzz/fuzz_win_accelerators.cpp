// libFuzzer target: accelerator tables of Windows binaries from untrusted bytes. A scan, a build
// per language with every key and flag translated (one language to larger numbers, the other to
// text that is no number), and the built table read once more. Every entry is built whole (missing
// bytes of a cut last entry read as zeros), so the built table is the input rounded up to whole
// entries. Only the system's exceptions may leave.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "fuzz_support.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  const fuzz::fs::path& Folder = fuzz::StartOnce("fuzz_win_accelerators");
  GlobalTask()->ClearLog();
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "project.qpr").string());
  Document->AddLanguageById("fr");
  Document->AddLanguageById("ja");
  auto* Target = fuzz::AddTarget<TWindowsResourceBinaryTarget>(*Document, Folder / "a.exe");
  auto* Node = dynamic_cast<TWinBinaryAcceleratorNode*>(
      Target->FindOrCreateNode(u"9", &TWinBinaryAcceleratorNode::StaticClass()));
  if (!Node) return 0;
  const TResourceValue Name = TResourceValue::Number(1), ResType = TResourceValue::Number(9);
  try {
    TWinBinaryStream Scan(Bytes, nullptr, 0, 0, Name, ResType);
    Node->TakeResource(Scan);
  } catch (const Exception&) {
    return 0;
  }
  const WideString Suffixes[] = {u"7", u"\u00e9x"};
  for (int Language = 0; Language < Document->GetLanguageCount(); ++Language) {
    fuzz::TranslateTree(*Node, Language, Suffixes[Language % 2]);
    std::string Written;
    try {
      TWinBinaryStream Build(Bytes, Document->GetLanguage(Language), 1, 0, Name, ResType);
      Node->TakeResource(Build);
      Written = Build.Output->DataString();
    } catch (const Exception&) {
      continue;
    }
    if (Written.size() != (Size + 7) / 8 * 8) __builtin_trap();
    try {
      TWinBinaryStream Again(Written, nullptr, 0, 0, Name, ResType);
      Node->TakeResource(Again);
    } catch (const Exception&) {
      __builtin_trap();  // what was written must read again
    }
  }
  return 0;
}
