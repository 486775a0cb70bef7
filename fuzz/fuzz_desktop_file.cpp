// libFuzzer target: the desktop file of a project (".qds") from untrusted bytes. The file's root
// element is read into a desktop, which is written; the written text must read again into a
// desktop that writes the same text. An empty field list is not written and reads back as the
// default columns, as the file format has it: such desktops are only read twice. A file cut off
// inside an element is read as far as it goes, the text it ends in whole, white space and all,
// where a closed element's text would lose the white space at its ends: then the desktop written
// from it is the one that must come back the same.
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

// Text, a desktop written here, read into Desktop; a text that does not read is a fault.
void ReadWritten(const std::string& Text, TDesktop& Desktop) {
  TQlXmlFile File;
  try {
    TMemoryStream Stream(Text);
    File.LoadFromStream(Stream);
    Desktop.ReadFromTag(*RootOf(File));
  } catch (const Exception& E) {
    std::fprintf(stderr, "the written desktop does not read again: %s\n%s\n", WideToUtf8(E.Message()).c_str(), Text.c_str());
    __builtin_trap();
  }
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
  TDesktop Reread;
  ReadWritten(First, Reread);
  const std::string Second = Written(Reread);
  if (File.Truncated) {
    TDesktop Third;
    ReadWritten(Second, Third);
    if (Written(Third) != Second) {
      std::fprintf(stderr, "the desktop changed on its way through its file:\n%s\n---\n%s\n", Second.c_str(),
                   Written(Third).c_str());
      __builtin_trap();
    }
    return 0;
  }
  if (Desktop.GetFieldCount() > 0 && Second != First) {
    std::fprintf(stderr, "the desktop changed on its way through its file:\n%s\n---\n%s\n", First.c_str(), Second.c_str());
    __builtin_trap();
  }
  return 0;
}
