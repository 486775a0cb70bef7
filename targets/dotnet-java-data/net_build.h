// Compiling localized ".resx" files into ".resources" and linking them into satellite assemblies
// with the SDK tools (or the support library when no resource generator is set), and the build
// script "batchcompile.bat" beside the program that records every command for a rerun by hand.
#pragma once

#include <filesystem>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TForm;
class TGraph;
class TLocalizedFile;
class TQlCulture;
class TNetForm;
class TQlXmlTag;
class TTask;

std::filesystem::path BuildScriptFileName();
// Where the script goes instead of the program's folder (tests, each in a folder of its own);
// empty: the program's folder again.
void SetBuildScriptFolder(const std::filesystem::path& Folder);
// Starts the script over with its header line.
void ResetBuildScript(TTask* Task);
// One line, only when the script exists. A line that cannot be written takes the script with it
// (no script rather than one that repeats another build), and Task is told "Cannot create file".
void AppendBuildScriptLine(const AnsiString& Text, TTask* Task);
// The drive line (when the path has one) and the chdir line of Folder.
void AppendBuildScriptChdir(const AnsiString& Folder, TTask* Task);

// The localized ".resx" into the ".resources" file of the same name. Task: where the build
// reports (none: nothing is told); so for the linker below.
void CompileLocalizedResx(const AnsiString& ResxFile, bool CompactFramework, TTask* Task);
// Links the localized ".resources" of ResourceFiles (relative to Folder; Names are the resource
// names, '' derived from the file) into OutputFile.
void BuildSatelliteAssembly(const AnsiString& OutputFile, const AnsiString& Folder, const TQlCulture* Language,
                            const AnsiString& AlParameters, bool DeleteResources, const std::vector<AnsiString>& Names,
                            const std::vector<AnsiString>& ResourceFiles, bool PrivateResource,
                            const AnsiString& VersionText, TTask* Task);
// AssemblyName ('' : FileName's own name) + ".resources.dll" in the culture's folder of Rule,
// that folder made unless CreateDir is off.
AnsiString SatelliteAssemblyName(const AnsiString& FileName, const AnsiString& AssemblyName,
                                 const TQlCulture* Language, const TLocalizedFile& Rule, bool CreateDir = true);
// Form1.resources gives Form1.de-DE.resources.
AnsiString LocalizedResourceName(const AnsiString& Name, const TQlCulture* Language);

// The form's components and rows from its resource: components named by the ".resx" meta entries
// (">>button1.Type", ">>button1.Parent"), each entry's value applied to its component; while
// building, translated values are written back and entries that keep their value are not written
// to the localized copy.
void BuildNetFormFromResources(TNetForm& Form, TQlXmlTag& ResxRoot, const TQlXmlTag* BaseRoot, const WideString& Name);
// Brings the component at each index of Form's children to the front in turn, from the first
// index to the last (the order a read form's components end in), in one pass.
void BringComponentsToFrontInTurn(TGraph& Form);

}  // namespace ql
