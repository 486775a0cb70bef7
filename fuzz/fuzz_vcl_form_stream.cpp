// libFuzzer target: the Delphi form stream reader on arbitrary bytes (behind "TPF0"). The first
// byte picks the pass (bit 0: build). A build of a stream that reads through, with nothing
// translated and neither scaling nor font changes, writes back a stream that reads through too.
#include <cstdint>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "core/fonts.h"
#include "core/ql_lists.h"
#include "core/streams.h"
#include "core/task.h"
#include "document/document.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"

#include "fuzz_support.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartOnce("fuzz_vcl_form_stream");
  if (Size == 0 || Size > (1u << 16)) return 0;
  const bool Build = Data[0] & 1;
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);

  auto Document = QlCreate<TDocument>();
  Document->AddLanguageById("de");
  Document->SelectLanguage(0);
  auto OwnedTarget = QlCreate<TDelphiBinaryTarget>();
  TDelphiBinaryTarget* Target = OwnedTarget.get();
  Target->SetParent(Document.get());
  OwnedTarget.release();
  Target->SetScaling(vsNone);
  Target->GetFonts().Change = fcNone;
  auto OwnedNode = QlCreate<TVclFormNode>();
  TVclFormNode* Node = OwnedNode.get();
  Node->SetName(u"FORM");
  Node->SetParent(Target);
  OwnedNode.release();
  std::string Written;
  Document->SetState(dsProcessing);
  Document->SetProcessMode(Build ? pmBuild : pmScan);
  try {
    TMemoryStream In(Bytes);
    TMemoryStream Out;
    Node->GetForm().ProcessFormStream(Build ? 1 : 0, In, &Out);
    Written = Out.DataString();
  } catch (const Exception&) {
    Document->SetState(dsIdle);
    return 0;
  }
  if (Build) {
    // What the writer made must read again.
    TMemoryStream Again(Written);
    try {
      Node->GetForm().ProcessFormStream(0, Again, nullptr);
    } catch (const Exception&) {
      __builtin_trap();
    }
  }
  Document->SetState(dsIdle);
  return 0;
}
