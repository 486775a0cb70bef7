// Peers for the Paradox and dBase tests: pxlib's own writer and reader (the ql_px_table tool),
// Python's dbf module, Perl's XBase module and dbview, each run as a program of its own.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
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

// Perl with its XBase module (package libdbd-xbase-perl); empty when it is not there.
inline std::string XBasePerl() {
  int Status = 0;
  RunPeer({"/usr/bin/perl", "-MXBase", "-MXBase::Index", "-e", "1"}, Status);
  return Status == 0 ? "/usr/bin/perl" : "";
}

#ifdef QL_DBASE_FIXTURES
inline std::filesystem::path DBaseFixtures() { return QL_DBASE_FIXTURES; }
// The entries of one index of a table in the index's order, as Perl's XBase reads them
// ("key|record number|first field", a deleted record's value marked "*").
inline std::string XBaseIndex(const std::filesystem::path& Table, const std::filesystem::path& Index,
                              const std::string& Tag, int& Status) {
  std::vector<std::string> Args{"/usr/bin/perl", (DBaseFixtures() / "read_dbase_index.pl").string(), Table.string(),
                                Index.string()};
  if (!Tag.empty()) Args.push_back(Tag);
  return RunPeer(Args, Status);
}
#endif

// Every field of every record of a dBase table as Python's dbf module reads it, a line each:
// "record number|deleted mark|field=value".
inline std::vector<std::string> DbfFieldLines(const std::string& Python, const std::filesystem::path& File, int& Status) {
  const std::string Out = RunPeer({Python, "-c",
                                   "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                                   "for n, r in enumerate(t, 1):\n"
                                   "  for f in t.field_names: print(n, '*' if dbf.is_deleted(r) else ' ', f + '=' + repr(r[f]), sep='|')\n"
                                   "print('records', len(t))",
                                   File.string()},
                                  Status);
  std::vector<std::string> Lines;
  std::istringstream In(Out);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// The lines of After that Before does not have.
inline std::vector<std::string> NewLines(const std::vector<std::string>& Before, const std::vector<std::string>& After) {
  const std::set<std::string> Old(Before.begin(), Before.end());
  std::vector<std::string> Lines;
  for (const std::string& Line : After)
    if (!Old.count(Line)) Lines.push_back(Line);
  return Lines;
}

inline std::string FileBytes(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Where two versions of a dBase table differ, read from the file's own layout: "date", "count",
// "record N FIELD", "record N mark", "after the records", "length".
inline std::set<std::string> DbfChanges(const std::string& Before, const std::string& After) {
  auto U16 = [](const std::string& B, size_t At) {
    return static_cast<unsigned>(static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8);
  };
  std::set<std::string> Changes;
  if (Before.size() < 32 || After.size() < 32) return {"length"};
  const size_t Header = U16(Before, 8), Record = U16(Before, 10);
  const size_t Count = U16(Before, 4) | static_cast<size_t>(U16(Before, 6)) << 16;
  std::vector<std::pair<std::string, size_t>> Fields;  // name, end offset in the record
  size_t End = 1;
  for (size_t At = 32; At + 32 <= Header && Before[At] != 0x0D; At += 32) {
    End += static_cast<unsigned char>(Before[At + 16]);
    Fields.emplace_back(std::string(Before.c_str() + At), End);
  }
  for (size_t I = 0; I < std::min(Before.size(), After.size()); ++I) {
    if (Before[I] == After[I]) continue;
    if (I >= 1 && I < 4) Changes.insert("date");
    else if (I >= 4 && I < 8) Changes.insert("count");
    else if (I < Header) Changes.insert("header " + std::to_string(I));
    else if (I < Header + Count * Record) {
      const size_t Offset = (I - Header) % Record, Number = (I - Header) / Record + 1;
      std::string Name = "mark";
      for (size_t F = 0; Offset > 0 && F < Fields.size(); ++F)
        if (Offset < Fields[F].second) {
          Name = Fields[F].first;
          break;
        }
      Changes.insert("record " + std::to_string(Number) + " " + Name);
    } else {
      Changes.insert("after the records");
    }
  }
  if (Before.size() != After.size()) Changes.insert("length");
  return Changes;
}

inline std::string Dbview() {
  for (const char* P : {"/usr/bin/dbview", "/usr/local/bin/dbview"})
    if (std::filesystem::exists(P)) return P;
  return {};
}

}  // namespace ql::dbtest
