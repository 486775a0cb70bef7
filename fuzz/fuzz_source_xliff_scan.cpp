// libFuzzer target: the source-code scanner of every language, the XLIFF reader and the XML
// target's key-rule scan, on arbitrary file bytes. The first byte picks the kind; each file is
// scanned and then built, as the program does it, after the program's own start-up.
#include <cstdint>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "core/source_code.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "fuzz_support.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

template <class T>
T* AddTarget(TDocument& Document, const fs::path& File) {
  auto Target = QlCreate<T>();
  T* Raw = Target.get();
  Raw->SetDocument(&Document);
  Target.release();  // the document owns it now
  Raw->SetFileName(File.string());
  return Raw;
}

const char* const kExtensions[] = {"txt", "bas", "cpp", "cs", "java", "js", "pas", "pl"};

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
        AddTarget<TXliffTarget>(*Document, Case / "file.xlf");
        break;
      }
      case 9: {
        fuzz::WriteBytes(Case / "file.xml", Data, Size);
        auto* Xml = AddTarget<TXmlTarget>(*Document, Case / "file.xml");
        // Every element and attribute of a few common names is a row; segmentation by the bit.
        TXmlTagKey Keys;
        Keys.Name = u"a";
        auto Child = QlCreate<TXmlTagKey>();
        Child->Name = u"b";
        Keys.AddKey(Child.release());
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
        auto* Source = AddTarget<TSourceTarget>(*Document, File);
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
  } catch (const Exception&) {
  }
  return 0;
}
