// Files as bytes for the tests of every library: read and write them whole, give each test an
// empty folder of its own, and compare saved projects without the date each save stamps.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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

// An empty folder for the running test: Prefix and the process id (several checkouts may run their
// tests at once), then the suite and test name.
inline std::filesystem::path MakeTestFolder(const std::string& Prefix) {
  const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
  for (char& C : Name)
    if (C == '/') C = '_';
  const std::filesystem::path Folder =
      std::filesystem::path(::testing::TempDir()) / (Prefix + "_" + std::to_string(::getpid())) / Name;
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  return Folder;
}

// Removes a folder MakeTestFolder gave, and the process's folder once it is empty.
inline void RemoveTestFolder(const std::filesystem::path& Folder) {
  std::error_code Ec;
  std::filesystem::remove_all(Folder, Ec);
  std::filesystem::remove(Folder.parent_path(), Ec);
}

// Every file and folder below Root with its bytes (a link as what it names), to tell that a run
// left them as they were.
inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& Root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> Files;
  for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
    const fs::file_status Status = Entry.symlink_status();
    Files[Entry.path().string()] = fs::is_symlink(Status)     ? "-> " + fs::read_symlink(Entry.path()).string()
                                   : fs::is_directory(Status) ? std::string("<folder>")
                                                              : ReadBytes(Entry.path());
  }
  return Files;
}

}  // namespace ql::testfiles
