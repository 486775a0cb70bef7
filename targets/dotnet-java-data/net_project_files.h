// Reading the project files .NET tools wrote: the resource files of Visual Studio projects (the
// 2002/2003 layout and the MSBuild layout) and Delphi for .NET / C#Builder projects, assembly
// names and root namespaces, the AssemblyInfo version, and the projects of solutions and groups.
#pragma once

#include <vector>

#include "core/ql_string.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql {

// "CSHARP", "VisualBasic", "VISUALJSHARP", "ECSHARP", "EVisualBasic".
const char* DesignerElementName(TVisualStudioNetProject Kind);
// "AssemblyInfo.cs", ".vb" or ".jsl".
const char* AssemblyInfoFileName(TVisualStudioNetProject Kind);
// Form1.de.resx, Form1.de-AT.resx.
bool HasCultureSuffix(const AnsiString& FileName);

// Task: where what the project file lacks is told (none: nothing is); so for the version below.
void ReadVisualStudioProject(const AnsiString& FileName, const char* ElementName, TVisualStudioNetProject Kind,
                             AnsiString& AssemblyInfoFile, std::vector<AnsiString>& ResourceFiles, TTask* Task);
void ReadVisualStudioAssemblyNames(const AnsiString& FileName, const char* ElementName, AnsiString& AssemblyName,
                                   AnsiString& RootNamespace);
// The last "[assembly: AssemblyVersion(...)]" line; "*" and missing numbers give -1.
void ReadAssemblyInfoVersion(const AnsiString& FileName, TNetVersion& Version, TTask* Task);
AnsiString ReadBorlandPersonality(const AnsiString& FileName);
void ReadBorlandAssemblyNames(const AnsiString& FileName, const AnsiString& Personality, bool IsDelphi,
                              AnsiString& AssemblyName, AnsiString& RootNamespace);
void ReadBorlandProjectFiles(const AnsiString& FileName, const AnsiString& Personality,
                             std::vector<AnsiString>& ResourceFiles);
void ReadSolutionProjects(const AnsiString& FileName, std::vector<AnsiString>& Projects);
void ReadProjectGroupProjects(const AnsiString& FileName, std::vector<AnsiString>& Projects);

}  // namespace ql
