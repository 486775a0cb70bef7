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

// A text as the peer scripts print it, read back: "\\n", "\\r", "\\t", "\\xHH" and a backslash
// before any other character stand for that character.
inline std::string UnescapedPeerText(const std::string& Text) {
  std::string Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\\' || I + 1 == Text.size()) {
      Out += Text[I];
      continue;
    }
    const char C = Text[++I];
    if (C == 'n') Out += '\n';
    else if (C == 'r') Out += '\r';
    else if (C == 't') Out += '\t';
    else if (C == 'x' && I + 2 < Text.size()) {
      Out += static_cast<char>(std::stoi(Text.substr(I + 1, 2), nullptr, 16));
      I += 2;
    } else Out += C;
  }
  return Out;
}

// The fields of a peer's line, between tabs; at least Count of them (the missing ones empty).
inline std::vector<std::string> TabFields(const std::string& Line, size_t Count) {
  std::vector<std::string> Fields;
  std::istringstream Split(Line);
  for (std::string Field; std::getline(Split, Field, '\t');) Fields.push_back(Field);
  if (Fields.size() < Count) Fields.resize(Count);
  return Fields;
}

}  // namespace ql::testtools
