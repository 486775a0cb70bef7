// libFuzzer target: the source-code scanner of every language, the XLIFF reader and the XML
// target's key-rule scan, on arbitrary file bytes. The first byte picks the kind; each file is
// scanned and then built twice, after the program's own start-up: as scanned, and with every
// string row translated by its native text turned about its middle (escapes and inline markup
// cut, moved and out of order).
#include <cstdint>
#include <memory>
#include <string>

#include <filesystem>
#include <fstream>

#include "core/exceptions.h"
#include "core/ql_lists.h"
#include "core/source_code.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"
#include "fuzz_support.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const char* const kExtensions[] = {"txt", "bas", "cpp", "cs", "java", "js", "pas", "pl"};

void TranslateAll(TNode& Node) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (!Row->IsStringRow() || !Row->GetNative() || Row->GetTranslationCount() == 0) continue;
    const WideString Native = Row->GetNative()->GetText();
    const size_t Half = Native.size() / 2;
    TTranslation* Translation = Row->GetTranslation(0);
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(Native.substr(Half) + Native.substr(0, Half));
    Translation->SetStatus(tsTranslated);
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAll(*Node.GetNode(I));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_source_xliff_scan");
  if (Size == 0 || Size > (1u << 18)) return 0;
  const uint8_t Mode = Data[0];
  ++Data;
  --Size;
  const fs::path Case = Folder / "case";
  std::error_code Ec;
  fs::remove_all(Case, Ec);
  fs::create_directories(Case);

  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Case / "project.qpr").string());
  Document->AddLanguageById("fi");
  try {
    switch (Mode % 10) {
      case 8: {
        fuzz::WriteBytes(Case / "file.xlf", Data, Size);
        fuzz::AddTarget<TXliffTarget>(*Document, Case / "file.xlf");
        break;
      }
      case 9: {
        fuzz::WriteBytes(Case / "file.xml", Data, Size);
        auto* Xml = fuzz::AddTarget<TXmlTarget>(*Document, Case / "file.xml");
        // Every element and attribute of a few common names is a row; segmentation by the bit.
        TXmlTagKey Keys;
        Keys.Name = u"a";
        auto Child = QlCreate<TXmlTagKey>();
        Child->Name = u"b";
        Keys.AddKey(std::move(Child));
        Xml->SetKeys(Keys);
        TXmlSegmentation Segmentation;
        Segmentation.Enabled = Mode & 16;
        Xml->SetSegmentation(Segmentation);
        Xml->Multilingual = Mode & 32;
        break;
      }
      default: {
        const fs::path File = Case / (std::string("file.") + kExtensions[Mode % 8]);
        fuzz::WriteBytes(File, Data, Size);
        auto* Source = fuzz::AddTarget<TSourceTarget>(*Document, File);
        if (Mode % 8 == 0) {
          TSourceCode Code;
          Code.Language = sclCustom;
          Code.EscapeChar = (Mode & 16) ? u'\\' : 0;
          Code.EndComment = (Mode & 32) ? u"" : u"*/";
          Source->SetSourceCode(Code);
        }
        break;
      }
    }
    ScanAll(*Document);
    BuildDocument(*Document, nullptr, -1);
    for (int I = 0; I < Document->GetNodeCount(); ++I) TranslateAll(*Document->GetNode(I));
    BuildDocument(*Document, nullptr, -1);
  } catch (const Exception&) {
  }
  return 0;
}
