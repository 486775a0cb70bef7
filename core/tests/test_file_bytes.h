// Files as bytes for the tests of every library: read and write them whole, find the test's own
// data, and compare saved projects without the date each save stamps.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace ql::testfiles {

inline std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Creates the folder first.
inline void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary);
  Out << Bytes;
}

// The document's own date is the time of saving; everything else must come back as it was.
inline std::string WithoutDocumentDate(const std::string& Text) {
  return std::regex_replace(Text, std::regex("(<document [^>]*) date=\"[0-9]+\""), "$1");
}

}  // namespace ql::testfiles
