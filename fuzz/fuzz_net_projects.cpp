// libFuzzer target: the project files of .NET tools from untrusted bytes. The same bytes are read
// as a Visual Studio project of every language (both layouts), as an AssemblyInfo source, as a
// Delphi for .NET / C#Builder project under its own personality and under both fixed ones, as a
// solution and as a project group. Only the system's exceptions may leave.
#include <cstdint>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "fuzz_support.h"
#include "targets/dotnet-java-data/net_project_files.h"
#include "targets/dotnet-java-data/net_targets.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

template <class F>
void Quietly(F Read) {
  try {
    Read();
  } catch (const Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_net_projects");
  if (Size > (1u << 20)) return 0;
  struct TKind {
    const char* File;
    TVisualStudioNetProject Kind;
  };
  static const TKind Kinds[] = {{"App.csproj", vsnpCSharp},
                                {"App.vbproj", vsnpVisualBasic},
                                {"App.vjsproj", vsnpJSharp},
                                {"Device.csdproj", vsnpEmbeddedCSharp},
                                {"Device.vbdproj", vsnpEmbeddedVisualBasic}};
  for (const TKind& K : Kinds) {
    const AnsiString File = (Folder / K.File).string();
    fuzz::WriteBytes(File, Data, Size);
    Quietly([&] {
      AnsiString AssemblyInfo;
      std::vector<AnsiString> Files;
      ReadVisualStudioProject(File, DesignerElementName(K.Kind), K.Kind, AssemblyInfo, Files, nullptr);
    });
    Quietly([&] {
      AnsiString AssemblyName, RootNamespace;
      ReadVisualStudioAssemblyNames(File, DesignerElementName(K.Kind), AssemblyName, RootNamespace);
    });
  }
  const AnsiString Info = (Folder / "AssemblyInfo.cs").string();
  fuzz::WriteBytes(Info, Data, Size);
  Quietly([&] {
    TNetVersion Version;
    ReadAssemblyInfoVersion(Info, Version, nullptr);
  });

  const AnsiString Borland = (Folder / "Project1.bdsproj").string();
  fuzz::WriteBytes(Borland, Data, Size);
  AnsiString Own;
  Quietly([&] { Own = ReadBorlandPersonality(Borland); });
  for (const AnsiString& Personality : {Own, AnsiString("Delphi.Personality"), AnsiString("CSharp.Personality")}) {
    Quietly([&] {
      AnsiString AssemblyName, RootNamespace;
      ReadBorlandAssemblyNames(Borland, Personality, Personality != "CSharp.Personality", AssemblyName, RootNamespace);
    });
    Quietly([&] {
      std::vector<AnsiString> Files;
      ReadBorlandProjectFiles(Borland, Personality, Files);
    });
  }

  const AnsiString Solution = (Folder / "App.sln").string();
  fuzz::WriteBytes(Solution, Data, Size);
  Quietly([&] {
    std::vector<AnsiString> Projects;
    ReadSolutionProjects(Solution, Projects);
  });
  const AnsiString Group = (Folder / "Group.bdsgroup").string();
  fuzz::WriteBytes(Group, Data, Size);
  Quietly([&] {
    std::vector<AnsiString> Projects;
    ReadProjectGroupProjects(Group, Projects);
  });
  return 0;
}
