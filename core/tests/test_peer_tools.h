// Running the outside tools that judge what the tests write (xmllint, compilers, resgen ...), in
// the tests of every library.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ql_string.h"

#include "platform/process.h"

namespace ql::testtools {

// Runs a tool (in Folder when given); its exit code and captured output. The tools take and print
// UTF-8 whatever locale the machine runs in: without one (a fresh container has none) mdb-export
// refuses a name that is not ASCII and mono prints "?" for every such character.
inline TProcessResult RunTool(const std::string& Program, const std::vector<std::string>& Arguments,
                              const std::filesystem::path& Folder = {}) {
  TProcessOptions Options;
  Options.Environment = {{"LC_ALL", "C.UTF-8"}};
  Options.Program = Program;
  Options.Arguments = Arguments;
  Options.WorkingFolder = Folder;
  Options.Capture = true;
  Options.TimeoutMs = 600000;  // a peer that hangs is killed and fails its test, far above any real run
  return RunProcess(Options);
}

// The tool is on the path.
inline bool HaveProgram(const std::string& Name) {
  const TProcessResult Result = RunTool("sh", {"-c", "command -v " + Name});
  return Result.StartError == 0 && Result.ExitCode == 0;
}

// A peer's readings of several files in one run, by name: the lines after each line "== " and
// the name. Failure gets all the peer wrote when it fails.
inline std::map<std::string, std::string> PeerSections(const std::string& Program,
                                                       const std::vector<std::string>& Arguments,
                                                       std::string& Failure) {
  const TProcessResult Result = RunTool(Program, Arguments);
  if (Result.StartError != 0 || Result.ExitCode != 0) Failure = Result.Output + Result.ErrorOutput;
  std::map<std::string, std::string> Readings;
  std::string* Current = nullptr;
  std::istringstream Lines(Result.Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Line.rfind("== ", 0) == 0)
      Current = &Readings[Line.substr(3)];
    else if (Current)
      *Current += Line + "\n";
  }
  return Readings;
}

// How the peers print a text: printable ASCII as it is, everything else and the backslash as a
// "\u" escape of four hexadecimal digits per UTF-16 unit.
inline std::string EscapedForm(WideStringView Text) {
  std::string Out;
  char Escape[8];
  for (const WideChar C : Text) {
    if (C < 32 || C > 126 || C == u'\\') {
      std::snprintf(Escape, sizeof Escape, "\\u%04x", static_cast<unsigned>(C));
      Out += Escape;
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out;
}

}  // namespace ql::testtools
