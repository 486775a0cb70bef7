// Header checks of PE images from untrusted bytes: .NET test, imported DLLs, resource types; then,
// from a file holding the bytes, the resource reader with every resource read field by field and
// the Delphi class information of the first section.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_pe_checks.h"
#include "targets/windows/win_pe_file.h"
#include "targets/windows/win_resource_reader.h"

using namespace ql;

namespace {

void ReadResources(const std::string& File) {
  TWinResourceReader Reader;
  Reader.FileName = File;
  Reader.Open();
  for (int T = 0; T < Reader.TypeCount(); ++T) {
    const TWinResourceTypeItem* Type = Reader.Types(T);
    for (int N = 0; N < Type->NameCount(); ++N) {
      TWinBinaryStream Stream(Reader.Module(), nullptr, 1, Type->Names(N)->Language, Type->Names(N)->AsValue(),
                              Type->AsValue());
      // The reads a dialog or menu node makes, each written back.
      for (int Step = 0; !Stream.Eof() && Step < 4096; ++Step) {
        uint16_t Ordinal = 0;
        WideString Name;
        Stream.WriteWord(Stream.PeekWord());
        Stream.PeekWideStringAt(static_cast<uint16_t>(Stream.PeekDWord() & 0xFF));
        Stream.ReadNameOrOrdinal(Ordinal, Name);
        Stream.WriteNameOrOrdinal(Ordinal, Name);
        const AnsiString Padding = Stream.ReadAlignment();
        Stream.WriteBuffer(Padding.data(), static_cast<int64_t>(Padding.size()));
        Stream.WriteAnsiString(Stream.ReadAnsiString());
        Stream.WriteFixedAnsi(Stream.ReadFixedAnsi(Stream.PeekWord() & 0x3F), 8);
      }
    }
  }
}

void ReadClasses(const std::string& File) {
  TPeFile Pe;
  Pe.Open(File);
  Pe.GetParentClassName("TForm1");
  // A class name that the bytes spell after the type-kind byte, so lookups follow real chains.
  const size_t At = Pe.SectionData.find('\x07');
  if (At != std::string::npos && At + 2 < Pe.SectionData.size()) {
    const size_t Length = static_cast<uint8_t>(Pe.SectionData[At + 1]);
    Pe.GetParentClassName(Pe.SectionData.substr(At + 2, Length));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Image(reinterpret_cast<const char*>(Data), Size);
  try {
    IsDotNetImage(Image.substr(0, 4096));
  } catch (const Exception&) {
  }
  try {
    ImportedDllsOfImage(Image);
  } catch (const Exception&) {
  }
  try {
    ResourceTypesOfImage(Image);
  } catch (const Exception&) {
  }
  static const std::string File = "/tmp/fuzz_pe_checks." + std::to_string(::getpid()) + ".exe";
  std::ofstream(File, std::ios::binary | std::ios::trunc).write(Image.data(), static_cast<std::streamsize>(Image.size()));
  ReadResources(File);
  ReadClasses(File);
  return 0;
}
