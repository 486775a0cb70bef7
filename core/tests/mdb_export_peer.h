// mdb-export (Debian's mdbtools), the peer that reads Access files: a table's rows as it prints
// them, for the tests of every library that reads such files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/tests/test_peer_tools.h"

namespace ql::testtools {

#ifdef QL_ACCESS_TEST_FILES
// The real Access files the tests read (copied into a test's folder first).
inline std::filesystem::path AccessTestFile(const std::string& Name) {
  return std::filesystem::path(QL_ACCESS_TEST_FILES) / Name;
}

// Writes To: a copy of ASampleDatabase.accdb with names and keys patched in its catalogue (as
// make_patched_copy.py beside the files says: a table and columns named in German and Greek,
// MSysObjects keyed by ParentId and its binary column Owner, MSysNavPaneGroups by values that
// repeat). Empty when made, else what went wrong.
inline std::string MakePatchedAccessFile(const std::filesystem::path& To) {
  const TProcessResult Result = RunTool(
      "python3", {AccessTestFile("make_patched_copy.py").string(), AccessTestFile("ASampleDatabase.accdb").string(),
                  To.string()});
  if (Result.StartError != 0 || Result.ExitCode != 0) return "make_patched_copy.py failed: " + Result.ErrorOutput;
  return {};
}
#endif

// Dates as "YYYY-MM-DD hh:mm:ss"; a null value is nullopt.
struct TMdbExport {
  std::vector<std::string> Columns;
  std::vector<std::vector<std::optional<std::string>>> Rows;
  std::string Error;  // what the tool said when it failed; empty when it did not

  // The column's values in row order.
  std::vector<std::optional<std::string>> Column(const std::string& Name) const {
    std::vector<std::optional<std::string>> Values;
    for (size_t C = 0; C < Columns.size(); ++C)
      if (Columns[C] == Name)
        for (const auto& Row : Rows) Values.push_back(C < Row.size() ? Row[C] : std::nullopt);
    return Values;
  }
};

// The rows of its CSV: quoted fields with quotes doubled, possibly over several lines; an
// unquoted empty field is null.
inline TMdbExport ParseMdbExportCsv(const std::string& Text) {
  TMdbExport Out;
  std::vector<std::optional<std::string>> Row;
  std::string Field;
  bool WasQuoted = false, InQuotes = false, Any = false;
  const auto EndField = [&] {
    Row.push_back(WasQuoted || !Field.empty() ? std::optional<std::string>(Field) : std::nullopt);
    Field.clear();
    WasQuoted = false;
  };
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    Any = true;
    if (InQuotes) {
      if (C == '"' && I + 1 < Text.size() && Text[I + 1] == '"') {
        Field += '"';
        ++I;
      } else if (C == '"') {
        InQuotes = false;
      } else {
        Field += C;
      }
    } else if (C == '"') {
      InQuotes = WasQuoted = true;
    } else if (C == ',') {
      EndField();
    } else if (C == '\n') {
      EndField();
      if (Out.Columns.empty())
        for (const auto& Name : Row) Out.Columns.push_back(Name.value_or(""));
      else
        Out.Rows.push_back(std::move(Row));
      Row.clear();
      Any = false;
    } else {
      Field += C;
    }
  }
  if (Any) {
    EndField();
    Out.Rows.push_back(std::move(Row));
  }
  return Out;
}

// HexBinary: binary columns in hex (mdb-export -b hex), else as their bytes.
inline TMdbExport MdbExport(const std::filesystem::path& File, const std::string& Table, bool HexBinary = false) {
  std::vector<std::string> Arguments{"-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S"};
  if (HexBinary) Arguments.insert(Arguments.end(), {"-b", "hex"});
  Arguments.insert(Arguments.end(), {File.string(), Table});
  const TProcessResult Result = RunTool("mdb-export", Arguments);
  if (Result.StartError != 0 || Result.ExitCode != 0) {
    TMdbExport Failed;
    Failed.Error = "mdb-export failed: " + Result.Output + Result.ErrorOutput;
    return Failed;
  }
  return ParseMdbExportCsv(Result.Output);
}

}  // namespace ql::testtools
