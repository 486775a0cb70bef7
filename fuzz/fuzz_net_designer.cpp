// libFuzzer target: the designer-source scanners. The first byte picks the scanner (resource
// meta entries, C#/J#, Visual Basic, Delphi); the bytes up to the first NUL are the form's
// ".resx" text, the rest the designer source. Every component the tree holds must be found
// again by name, and no scanner may throw on any source.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "targets/dotnet-java-data/net_designer_scanner.h"

using namespace ql;

namespace {

void Walk(const TNetScanner& Scanner, const TNetComponent& C, int Depth) {
  if (Depth > 80) __builtin_trap();
  if (!Scanner.FindComponent(C.Name)) __builtin_trap();
  for (int I = 0; I < C.Count(); ++I) {
    if (C.GetChild(I)->Parent != &C) __builtin_trap();
    Walk(Scanner, *C.GetChild(I), Depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1u << 20)) return 0;
  static const std::filesystem::path Source =
      std::filesystem::temp_directory_path() / ("fuzz_net_designer." + std::to_string(::getpid()) + ".src");
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const size_t Nul = Bytes.find('\0');
  const std::string Resx = Bytes.substr(0, Nul);
  {
    std::ofstream Out(Source, std::ios::binary | std::ios::trunc);
    if (Nul != std::string::npos) Out << Bytes.substr(Nul + 1);
  }
  TQlXmlFile Xml;
  Xml.NoExternalDtd = true;
  const TQlXmlTag* Root = nullptr;
  try {
    TMemoryStream Stream(Resx);
    Xml.LoadFromStream(Stream);
    Root = Xml.Root();
  } catch (const std::exception&) {
  }
  const int Language = Data[0] % 5;
  auto Scanner = CreateNetScanner(Language, Language != 0);
  Scanner->StopAfterNamespace = Data[0] & 0x80;
  Scanner->Scan(Source.string(), Root);
  for (int I = 0; I < Scanner->GetComponentCount(); ++I) Walk(*Scanner, *Scanner->GetComponent(I), 0);
  for (int I = 0; I < Scanner->GetPropertyCount(); ++I) (void)Scanner->GetProperty(I)->GetNameField().size();
  return 0;
}
