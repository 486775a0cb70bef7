// Child processes started with an argument vector (never through a shell), their output captured
// through pipes that are drained while the child runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql {

struct TProcessOptions {
  // A name without "/" is looked up in PATH.
  std::filesystem::path Program;
  std::vector<std::string> Arguments;  // after the program name
  std::filesystem::path WorkingFolder;  // empty: this process's current folder
  bool Wait = true;
  // Only with Wait: standard output and error go to pipes. Without Wait there is nothing to
  // capture into and they go to /dev/null; without Capture the child shares ours.
  bool Capture = false;
  bool DiscardOutput = false;  // standard output and error to /dev/null (when not captured)
  bool NewSession = false;     // detached from our terminal and process group
  // Variables set in the child's environment only (an empty value removes the variable there);
  // this process's environment stays as it is.
  std::vector<std::pair<std::string, std::string>> Environment = {};
  // Bytes kept of each captured stream; the rest is read and dropped so the child never blocks.
  size_t MaxCapture = size_t(64) << 20;
  // Only with Wait: milliseconds the child may run before it is killed; 0 waits for ever.
  int TimeoutMs = 0;
};

struct TProcessResult {
  int StartError = 0;  // errno when the child could not be started (then nothing else is set)
  int ExitCode = 0;    // the child's exit status; 128 + signal number when a signal ended it
  bool Signaled = false;
  std::string Output;       // captured standard output
  std::string ErrorOutput;  // captured standard error
  bool OutputTruncated = false;
  bool ErrorOutputTruncated = false;
  bool TimedOut = false;  // killed when TimeoutMs passed
};

// Starts the program; with Wait, returns after it ended and both pipes reached their end. Every
// descriptor of this process other than the three standard ones stays out of the child.
TProcessResult RunProcess(const TProcessOptions& Options);

// The executable file Name in a folder of PATH; empty when none is.
std::string FindProgramOnPath(std::string_view Name);

// A file name as a tool's argument: one that starts with "-" gets "./" before it, so no tool takes
// it for an option.
std::string FileArgument(std::string Path);

// Splits a Windows-style parameter text into arguments: blanks and tabs separate, double quotes
// group (a doubled quote inside quotes is one quote), 2n backslashes before a quote give n and
// the quote's meaning, 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::string_view Parameters);

}  // namespace ql
