// The viewer's tests: a window whose dialogs answer from the test, and a fresh folder per test.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Utils/qlviewer/viewer_window.h"

namespace ql::viewertest {

std::filesystem::path TempRoot();

class TTestViewer : public TViewerWindow {
 public:
  std::filesystem::path OpenAnswer;
  int SaveAnswer = QMessageBox::No;
  std::vector<WideString> Errors;

 protected:
  std::filesystem::path AskOpenFileName() override { return OpenAnswer; }
  void ShowError(const WideString& Message) override { Errors.push_back(Message); }
  int AskSaveChanges() override { return SaveAnswer; }
};

inline std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

inline void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
}

// A folder of its own for the running test, emptied first.
inline std::filesystem::path TestFolder() {
  const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
  for (char& C : Name)
    if (C == '/') C = '_';
  const std::filesystem::path Folder = TempRoot() / Name;
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  return Folder;
}

}  // namespace ql::viewertest
