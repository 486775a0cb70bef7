// libFuzzer target: message tables and version information from untrusted bytes. Each input is
// read as both kinds of resource, every row is translated (longer, and in a code page that cannot
// hold every character), the resource is written for the language and the written bytes are read
// once more. Only the system's exceptions may leave.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "document/fields.h"
#include "document/rows.h"
#include "fuzz_support.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"

using namespace ql;

namespace {

void TranslateEveryRow(TNode& Node, int Language) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    TTranslation* Translation = Row->GetTranslation(Language);
    if (!Translation) continue;
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(Row->GetNative()->GetText() + u"\u00e9\u65e5\u263a xyz");
    Translation->SetStatus(tsTranslated);
  }
}

template <class TNodeClass>
void Pass(TDocument& Document, TWindowsBinaryTarget& Target, uint16_t Type, std::string_view Data) {
  auto* Node = dynamic_cast<TWinBinaryNode*>(
      Target.FindOrCreateNode(Utf8ToWide(std::to_string(Type)), &TNodeClass::StaticClass()));
  if (!Node) return;
  const TResourceValue Name = TResourceValue::Number(1), ResType = TResourceValue::Number(Type);
  try {
    TWinBinaryStream Scan(Data, nullptr, 0, 0, Name, ResType);
    Node->TakeResource(Scan);
  } catch (const Exception&) {
    return;
  }
  for (int Language = 0; Language < Document.GetLanguageCount(); ++Language) {
    TranslateEveryRow(*Node, Language);
    try {
      TWinBinaryStream Build(Data, Document.GetLanguage(Language), 1, 0, Name, ResType);
      Node->TakeResource(Build);
      const std::string Written = Build.Output->DataString();
      TWinBinaryStream Again(Written, nullptr, 0, 0, Name, ResType);
      Node->TakeResource(Again);
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  const fuzz::fs::path& Folder = fuzz::StartOnce("fuzz_win_resource_texts");
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "project.qpr").string());
  Document->AddLanguageById("fr");
  Document->AddLanguageById("ja");
  auto* Target = fuzz::AddTarget<TWindowsResourceBinaryTarget>(*Document, Folder / "a.exe");
  Pass<TWinBinaryMessageNode>(*Document, *Target, 11, Bytes);
  Pass<TWinBinaryVersionNode>(*Document, *Target, 16, Bytes);
  return 0;
}
