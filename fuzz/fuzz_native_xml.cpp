// The new project format's XML reader and writer on untrusted bytes: load, then write back.
#include <cstdint>
#include <string>
#include "CommonLib/QlCore/native_xml.h"
#include "core/small_utils.h"
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ql::TNativeXml Doc;
  Doc.StrictChecks = Size > 0 && (Data[0] & 1);
  try {
    ql::TMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data), Size));
    Doc.LoadFromStream(Stream);
    ql::TMemoryStream Out;
    Doc.LineBreak = ql::xlbCrLf;
    Doc.SaveToStream(Out, Size > 1 && (Data[1] & 1));
  } catch (const ql::Exception&) {
  }
  return 0;
}
