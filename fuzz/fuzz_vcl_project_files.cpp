// Delphi and C++Builder project files and the ini texts of option files from untrusted bytes:
// the same bytes read as an ini text with its resource DLL projects, as a ".dpr" project (with
// an empty unit beside it), as a ".bpr" project, as the class declarations of a unit and as the
// ".dof" of a project whose kind is read.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "core/ql_lists.h"
#include "targets/windows/vcl_ini.h"
#include "targets/windows/vcl_project.h"
#include "targets/windows/vcl_project_files.h"
#include "targets/windows/vcl_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path Path = [] {
    fs::path P = fs::temp_directory_path() / ("ql_fuzz_vcl_" + std::to_string(::getpid()));
    fs::create_directories(P);
    std::ofstream(P / "Unit1.pas") << "type\n  TForm1 = class(TForm)\n  end;\n";
    return P;
  }();
  return Path;
}

void Write(const fs::path& Path, std::string_view Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  TIniText Ini;
  Ini.SetText(Bytes);
  try {
    TMyList List;
    TVclBinaryTarget::ReadDllProjectSection(Ini, List);
  } catch (const Exception&) {
  }
  const fs::path Dpr = Folder() / "Project1.dpr";
  Write(Dpr, Bytes);
  try {
    TDelphiProjectFile Project;
    Project.SetFileName(Dpr.string());
  } catch (const Exception&) {
  }
  const fs::path Bpr = Folder() / "Project1.bpr";
  Write(Bpr, Bytes);
  try {
    TCBuilderProjectFile Project;
    Project.SetFileName(Bpr.string());
  } catch (const Exception&) {
  }
  try {
    ql::TVclProject Project;
    Project.SetFileName(Bpr.string());
  } catch (const Exception&) {
  }
  for (const TPascalClass& Class : FindPascalClasses(Bytes))
    if (Class.Name.size() > Size || Class.Ancestor.size() > Size) __builtin_trap();
  Write(Folder() / "Project2.dof", Bytes);
  try {
    ql::TVclProject Project;
    Project.SetFileName((Folder() / "Project2.dpr").string());
  } catch (const Exception&) {
  }
  return 0;
}
