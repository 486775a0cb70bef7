// Peers for the Paradox and dBase tests: pxlib's own writer and reader (the ql_px_table tool),
// Python's dbf module and dbview, each run as a program of its own.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace ql::dbtest {

// The program's standard output, and its exit status in Status (-1 when it did not run).
inline std::string RunPeer(const std::vector<std::string>& Args, int& Status) {
  std::string Command;
  for (const std::string& A : Args) {
    std::string Quoted = "'";
    for (char C : A) Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
    Command += (Command.empty() ? "" : " ") + Quoted + "'";
  }
  Command += " 2>&1";
  std::string Output;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) {
    Status = -1;
    return Output;
  }
  char Buffer[4096];
  size_t Read;
  while ((Read = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Output.append(Buffer, Read);
  const int Raw = pclose(Pipe);
  Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  return Output;
}

#ifdef QL_PX_TABLE_TOOL
inline const char* PxTableTool() { return QL_PX_TABLE_TOOL; }
#endif

// Debian's Python with its dbf module (package python3-dbf); empty when it is not there.
inline std::string DbfPython() {
  const char* Python = "/usr/bin/python3";
  int Status = 0;
  RunPeer({Python, "-c", "import dbf"}, Status);
  return Status == 0 ? Python : "";
}

inline std::string Dbview() {
  for (const char* P : {"/usr/bin/dbview", "/usr/local/bin/dbview"})
    if (std::filesystem::exists(P)) return P;
  return {};
}

}  // namespace ql::dbtest
