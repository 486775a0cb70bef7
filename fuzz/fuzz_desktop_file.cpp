// libFuzzer target: the desktop file of a project (".qds") from untrusted bytes. The file's root
// element is read into a desktop, which is written; the written text must read again into a
// desktop that writes the same text. An empty field list is not written and reads back as the
// default columns, as the file format has it: such desktops are only read twice.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/desktop.h"
#include "fuzz_support.h"

using namespace ql;

namespace {

const TQlXmlTag* RootOf(const TQlXmlFile& File) {
  for (int I = 0; I < File.NodeCount(); ++I) {
    const TQlXmlTag* Node = File.GetNode(I);
    if (Node->Kind == xkElement || Node->Kind == xkEmptyElement) return Node;
  }
  return nullptr;
}

std::string Written(const TDesktop& Desktop) {
  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.BeginWriteStream(Stream);
  Desktop.SaveToXml(Xml, u"desktop");
  Xml.EndWrite();
  return Stream.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::StartOnce("fuzz_desktop_file");
  if (Size > (1u << 20)) return 0;
  TQlXmlFile File;
  File.NoExternalDtd = true;
  TDesktop Desktop;
  try {
    TMemoryStream Stream(std::string(reinterpret_cast<const char*>(Data), Size));
    File.LoadFromStream(Stream);
    const TQlXmlTag* Root = RootOf(File);
    if (!Root) return 0;
    Desktop.ReadFromTag(*Root);
  } catch (const Exception&) {
    return 0;
  }
  const std::string First = Written(Desktop);
  TQlXmlFile Again;
  TDesktop Reread;
  try {
    TMemoryStream Stream(First);
    Again.LoadFromStream(Stream);
    Reread.ReadFromTag(*RootOf(Again));
  } catch (const Exception& E) {
    std::fprintf(stderr, "the written desktop does not read again: %s\n%s\n", WideToUtf8(E.Message()).c_str(), First.c_str());
    __builtin_trap();
  }
  const std::string Second = Written(Reread);
  if (Desktop.GetFieldCount() > 0 && Second != First) {
    std::fprintf(stderr, "the desktop changed on its way through its file:\n%s\n---\n%s\n", First.c_str(), Second.c_str());
    __builtin_trap();
  }
  return 0;
}
