// Running the outside tools that judge what the tests write (xmllint, compilers, resgen ...), in
// the tests of every library.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace ql::testtools
