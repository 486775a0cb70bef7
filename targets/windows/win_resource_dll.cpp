#include "targets/windows/win_resource_dll.h"

#include <cstdint>

#include "core/file_utils.h"

namespace ql {

namespace {

void Put16(std::string& Image, size_t At, uint16_t Value) {
  Image[At] = static_cast<char>(Value & 0xFF);
  Image[At + 1] = static_cast<char>(Value >> 8);
}

void Put32(std::string& Image, size_t At, uint32_t Value) {
  for (int I = 0; I < 4; ++I) Image[At + static_cast<size_t>(I)] = static_cast<char>((Value >> (8 * I)) & 0xFF);
}

}  // namespace

std::string ResourceDllTemplate() {
  std::string Image(0x400, '\0');
  Image[0] = 'M';
  Image[1] = 'Z';
  Put32(Image, 0x3C, 0x40);
  Image.replace(0x40, 4, std::string("PE\0\0", 4));
  // File header: i386, one section, a 32-bit executable DLL.
  Put16(Image, 0x44, 0x14C);
  Put16(Image, 0x46, 1);
  Put16(Image, 0x54, 0xE0);
  Put16(Image, 0x56, 0x2102);
  // Optional header (PE32): no code, no entry point.
  const size_t Opt = 0x58;
  Put16(Image, Opt, 0x10B);
  Put32(Image, Opt + 8, 0x200);         // size of initialized data
  Put32(Image, Opt + 20, 0x1000);       // base of code
  Put32(Image, Opt + 24, 0x1000);       // base of data
  Put32(Image, Opt + 28, 0x10000000);   // image base
  Put32(Image, Opt + 32, 0x1000);       // section alignment
  Put32(Image, Opt + 36, 0x200);        // file alignment
  Put16(Image, Opt + 40, 4);            // operating system version
  Put16(Image, Opt + 48, 4);            // subsystem version
  Put32(Image, Opt + 56, 0x2000);       // size of image
  Put32(Image, Opt + 60, 0x200);        // size of headers
  Put16(Image, Opt + 68, 2);            // Windows GUI
  Put32(Image, Opt + 72, 0x100000);     // stack reserve
  Put32(Image, Opt + 76, 0x1000);       // stack commit
  Put32(Image, Opt + 80, 0x100000);     // heap reserve
  Put32(Image, Opt + 84, 0x1000);       // heap commit
  Put32(Image, Opt + 92, 16);           // data directories
  Put32(Image, Opt + 96 + 8 * 2, 0x1000);  // resource directory
  Put32(Image, Opt + 96 + 8 * 2 + 4, 16);
  // The resource section: an empty root directory.
  const size_t Section = Opt + 0xE0;
  Image.replace(Section, 5, ".rsrc");
  Put32(Image, Section + 8, 16);
  Put32(Image, Section + 12, 0x1000);
  Put32(Image, Section + 16, 0x200);
  Put32(Image, Section + 20, 0x200);
  Put32(Image, Section + 36, 0x40000040);
  return Image;
}

void RegisterResourceDllTemplate() { RegisterModuleResource("QUILLORY", "RESOURCEDLL", ResourceDllTemplate()); }

}  // namespace ql
