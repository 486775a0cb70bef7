// The new project format's XML reader and writer on untrusted bytes: a document from a file's
// bytes (encoding from the mark or declaration), from UTF-16 units, and one node from a string;
// then written back.
#include <cstdint>
#include <string>

#include "CommonLib/QlCore/native_xml.h"
#include "core/ql_string.h"
#include "core/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  ql::TNativeXml Doc;
  const uint8_t Mode = Size > 0 ? Data[0] : 0;
  Doc.StrictChecks = Mode & 1;
  try {
    const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    ql::TMemoryStream Stream(Bytes);
    switch ((Mode >> 1) & 3) {
      case 0: Doc.LoadFromStream(Stream); break;
      case 1: Doc.ReadFromStream(Stream); break;
      case 2: {
        ql::WideString Text(Size / 2, u'\0');
        for (size_t I = 0; I < Text.size(); ++I) Text[I] = char16_t(Data[2 * I] | (Data[2 * I + 1] << 8));
        Doc.Clear();
        Doc.GetRoot()->ReadFromString(Text);
        break;
      }
      default:
        Doc.Clear();
        Doc.GetRoot()->ReadFromString(ql::Utf8ToWide(Bytes));
        break;
    }
    ql::TMemoryStream Out;
    Doc.LineBreak = ql::xlbCrLf;
    Doc.SaveToStream(Out, Size > 1 && (Data[1] & 1));
  } catch (const ql::Exception&) {
  }
  return 0;
}
