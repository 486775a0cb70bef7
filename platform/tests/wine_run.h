// Running a Windows console program under Wine for a test: in a prefix of the test's own, without
// the parts a console program does not need and without a display, its server stopped after.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"

namespace ql::test {

// The name Windows programs under Wine give a file of the Linux side.
inline std::string WinePath(const std::filesystem::path& File) {
  std::string Windows = "Z:" + File.string();
  std::replace(Windows.begin(), Windows.end(), '/', '\\');
  return Windows;
}

// Runs "wine Program Arguments..." in Prefix (made on first use) and stops Wine's server there,
// which would outlive the test in its folder.
inline TProcessResult RunUnderWine(const std::filesystem::path& Prefix, const std::filesystem::path& Program,
                                   const std::vector<std::string>& Arguments) {
  TProcessOptions Options;
  Options.Program = "wine";
  Options.Arguments = {Program.string()};
  Options.Arguments.insert(Options.Arguments.end(), Arguments.begin(), Arguments.end());
  Options.Environment = {{"WINEPREFIX", Prefix.string()},
                         {"WINEDEBUG", "-all"},
                         {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                         {"LC_ALL", "C.UTF-8"},
                         {"DISPLAY", ""}};
  Options.Capture = true;
  Options.TimeoutMs = 300000;
  const TProcessResult Result = RunProcess(Options);
  TProcessOptions Stop;
  Stop.Program = "wineserver";
  Stop.Arguments = {"-k"};
  Stop.Capture = true;
  Stop.Environment = {{"WINEPREFIX", Prefix.string()}};
  RunProcess(Stop);
  return Result;
}

}  // namespace ql::test
