/*
 * Checks reading a folder into a list by mask and kind, and splitting a file path into root,
 * folders and name so that its folders can be made. Listing and folder creation run in a sample
 * folder whose contents the expected lists rely on. CreateDirectories also changes the process's
 * current folder, a state that outlives the object.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/directories.h"
#include "core/exceptions.h"
#include "core/tests/test_sample_folder.h"

using namespace ql;

using Directories = SampleFolder;

TEST_F(Directories, DirectoryListingByKind) {
  struct Row { const char* Name; const char* Mask; uint8_t Kind; std::vector<AnsiString> Expected; };
  const Row Rows[] = {
      {"files", "*.*", 0, {"README", "a.rc", "b.txt"}},
      {"files_by_mask", "*.RC", 0, {"a.rc"}},
      {"directories", "*.*", 1, {"other.dir", "sub"}},
      {"everything", "*.*", 2, {".", "..", "README", "a.rc", "b.txt", "other.dir", "sub"}},
  };
  for (const auto& R : Rows) {
    // Each row needs a new object, since Read appends and would mix the results of the rows.
    auto Dir = QlCreate<TMyDir>();
    Dir->Directory = FRoot.string();
    Dir->Mask = R.Mask;
    Dir->Kind = R.Kind;
    Dir->Read();
    std::vector<AnsiString> Names;
    for (int I = 0; I < Dir->GetCount(); ++I) Names.push_back(Dir->GetItem(I)->Name);
    EXPECT_EQ(Names, R.Expected) << R.Name;
  }
  auto Dir = QlCreate<TMyDir>();
  Dir->Directory = FRoot.string();
  Dir->Mask = "a.rc";
  Dir->Read();
  Dir->Read();
  ASSERT_EQ(Dir->GetCount(), 2) << "reading again appends";
  EXPECT_EQ(Dir->GetItem(0)->Size, 5);
  EXPECT_GT(Dir->GetItem(0)->Time, 40000.0);
  Dir->Directory = (FRoot / "missing").string();
  EXPECT_THROW(Dir->Read(), EInOutError);
  EXPECT_EQ(Dir->GetCount(), 2) << "nothing listed is removed";
  Dir->Clear();
  EXPECT_EQ(Dir->GetCount(), 0);
}

TEST_F(Directories, FileNameSplittingAndCreation) {
  struct Row { const char* Path; const char* Root; std::vector<AnsiString> Dirs; const char* Name; };
  const Row Rows[] = {
      {"C:\\Work\\Res\\app.rc", "C:\\", {"Work", "Res"}, "app.rc"},
      {"Res\\app.rc", "Res\\", {}, "app.rc"},
      {"app.rc", "", {}, "app.rc"},
      {"/tmp/x/y.rc", "/", {"tmp", "x"}, "y.rc"},
      {"a\\\\b\\c", "a\\", {"b"}, "c"},
  };
  for (const auto& R : Rows) {
    auto F = QlCreate<TMyFileName>();
    F->SetFileName(R.Path);
    EXPECT_EQ(F->Root, R.Root) << R.Path;
    EXPECT_EQ(F->Directories, R.Dirs) << R.Path;
    EXPECT_EQ(F->Name, R.Name) << R.Path;
    auto Copy = F->Clone();
    EXPECT_EQ(static_cast<TMyFileName&>(*Copy).Directories, R.Dirs) << R.Path;
  }

  auto F = QlCreate<TMyFileName>();
  // The folder sub is already there, so this also shows that an existing folder is entered and is
  // no error.
  F->SetFileName(FRoot.string() + "/sub/new/deeper/file.rc");
  F->CreateDirectories();
  EXPECT_EQ(std::filesystem::current_path(), FRoot / "sub" / "new" / "deeper");
  F->SetFileName("file.rc");
  EXPECT_THROW(F->CreateDirectories(), EInOutError) << "no root to enter";
  // A plain file stands where a folder is needed, so x cannot be made below it.
  std::ofstream(FRoot / "blocker") << "";
  F->SetFileName(FRoot.string() + "/blocker/x/file.rc");
  EXPECT_THROW(F->CreateDirectories(), EInOutError);
}
