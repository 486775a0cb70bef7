// libFuzzer target: resource scripts. The tokenizer must write any bytes back unchanged, also
// after stepping back and reading again; then the statement pass scans the bytes as a script and
// builds them, as the program runs it after its own start-up. The first byte picks the disabled
// resource types and whether a translation is set before the build.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "fuzz_support.h"
#include "targets/windows/rc_stream.h"
#include "targets/windows/rc_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

void CheckTokenizer(const std::string& Source) {
  TRcStream Stream;
  Stream.LoadFromString(Source);
  int Reads = 0;
  while (!Stream.AtEnd()) {
    TRcTag* Tag = Stream.NextToken();
    if (!Tag) break;
    // Step back now and then: the replay must give the same tokens.
    if (++Reads % 3 == 0) {
      Stream.StepBack(2);
      Stream.NextTag();
      Stream.NextTag();
    }
    (void)Tag->IsInteger();
    (void)UnescapeRcText(Tag->GetWideText(), Tag->GetTextForm(true));
  }
  if (Stream.GetSource() != Source) __builtin_trap();
}

// Gives every string row of Node a translation, so the build writes into the tokens.
void TranslateAll(TNode& Node) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (!Row->GetLink() || !Row->GetLink()->IsStringLink() || Row->GetTranslationCount() == 0) continue;
    TTranslation* Translation = Row->GetTranslation(0);
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(u"\u00e4\"\t\r\n%s\\");
    Translation->SetStatus(tsTranslated);
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAll(*Node.GetNode(I));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_rc_script");
  if (Size == 0 || Size > (1u << 18)) return 0;
  const uint8_t Mode = Data[0];
  ++Data;
  --Size;
  CheckTokenizer(std::string(reinterpret_cast<const char*>(Data), Size));

  const fs::path Case = Folder / "case";
  std::error_code Ec;
  fs::remove_all(Case, Ec);
  fs::create_directories(Case);
  fuzz::WriteBytes(Case / "app.rc", Data, Size);
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Case / "project.qpr").string());
  Document->AddLanguageById("fi");
  try {
    TWinRcTarget* Target = fuzz::AddTarget<TWinRcTarget>(*Document, Case / "app.rc");
    static const uint16_t Types[] = {9, 2, 1, 5, 3, 4, 6};
    for (int I = 0; I < 7; ++I)
      if (Mode & (1u << I)) Target->GetDisabledResources().AddValue(TResourceValue::Number(Types[I]));
    ScanAll(*Document);
    if (Mode & 0x80) TranslateAll(*Target);
    BuildDocument(*Document, Target, 0);
    TWinResourceItems Listed;
    Target->ListResourceTypes(Listed);
  } catch (const Exception&) {
  }
  return 0;
}
