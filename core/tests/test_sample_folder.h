// A folder of a few files and subfolders for the stream and directory tests; the current
// directory is restored afterwards, since listing and creating folders change it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class SampleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = std::filesystem::current_path();
    FRoot = std::filesystem::temp_directory_path() / ("ql_sample_folder_" + std::to_string(::getpid()));
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot / "sub");
    std::filesystem::create_directories(FRoot / "other.dir");
    std::ofstream(FRoot / "a.rc") << "12345";
    std::ofstream(FRoot / "b.txt") << "x";
    std::ofstream(FRoot / "README") << "";
  }
  void TearDown() override {
    std::filesystem::current_path(FSaved);
    std::filesystem::remove_all(FRoot);
  }
  std::filesystem::path FSaved, FRoot;
};
