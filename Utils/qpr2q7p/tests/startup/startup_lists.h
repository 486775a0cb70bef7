// The surroundings of a program's start-up under test: a private home and configuration folder,
// with the user's options file holding settings that differ from every default, and a Palm
// screen font file among the user's fonts. Made before the start-up runs, removed after it ended.
// The engine's tables (engine_lists.cpp) check what the start-up made of them.
#pragma once

#include <filesystem>
#include <string>

namespace ql::startuptest {

class TStartUpFolders {
 public:
  explicit TStartUpFolders(const std::string& Name);
  ~TStartUpFolders();
  TStartUpFolders(const TStartUpFolders&) = delete;
  TStartUpFolders& operator=(const TStartUpFolders&) = delete;

  std::filesystem::path Root;
};

}  // namespace ql::startuptest
