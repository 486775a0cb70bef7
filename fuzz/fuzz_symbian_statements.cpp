// libFuzzer target: the Symbian resource statement parser. Arbitrary bytes are a preprocessed
// resource script (".rpp") read by a resource file node of a Symbian target, after the program's
// own start-up. Only the system's exceptions may leave.
#include <cstdint>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "document/document.h"
#include "fuzz_support.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_symbian_statements");
  if (Size > (1u << 18)) return 0;
  const fs::path Rpp = Folder / "case.rpp";
  fuzz::WriteBytes(Rpp, Data, Size);
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "project.qpr").string());
  auto Owned = QlCreate<TSymbianTarget>();
  TSymbianTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();  // the document owns it now
  Target->SetFileName((Folder / "demo.mmp").string());
  try {
    auto* Node = static_cast<TSymbianResourceFileNode*>(
        Target->FindOrCreateNode(u"demo.rss", &TSymbianResourceFileNode::StaticClass()));
    Node->ScanFile((Folder / "demo.rss").string(), Rpp.string());
  } catch (const Exception&) {
  }
  return 0;
}
