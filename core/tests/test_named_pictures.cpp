// The program's named pictures: found by name, without regard to case, only while registered;
// every embedded one decodes; and they are what our drawing script makes (pixel for pixel, so a
// picture edited by hand or a script changed without its pictures shows).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/file_utils.h"
#include "core/named_pictures.h"
#include "core/pictures.h"
#include "core/tests/test_peer_tools.h"
#include "core/tests/test_temp_folder.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Climbs two levels from QL_TEST_DATA, so the path holds only while the test data sits two levels
// below the folder that contains data/pictures. Both the PNG files and make_pictures.py are taken
// from here.
fs::path PictureFolder() { return fs::path(QL_TEST_DATA) / ".." / ".." / "data" / "pictures"; }

TRgbaImage Pixels(const TQlPicture& Picture) { return Picture.GetGraphic()->Decode(); }

// Registration is shared by the whole process, so the fixture brackets each test with it and
// leaves nothing registered behind. A test that unregisters midway must register again before it
// looks up another name.
class NamedPictures : public ::testing::Test {
 protected:
  void SetUp() override { RegisterNamedPictures(); }
  void TearDown() override { UnregisterNamedPictures(); }
};

TEST_F(NamedPictures, FoundByNameWithoutRegardToCaseWhileRegistered) {
  TQlPicture* Form = LoadNamedBitmap("Form");
  ASSERT_NE(Form, nullptr);
  // Compares addresses, not pixels: another spelling must give the very same object, not an equal
  // copy.
  EXPECT_EQ(LoadNamedBitmap("FORM"), Form);
  EXPECT_EQ(LoadNamedBitmap("form"), Form) << "the same picture, decoded once";
  // Near misses of "Form": a trailing blank, one letter more, one letter fewer. They rule out
  // trimming and prefix matching; the empty name gives null as well.
  for (const char* Missing : {"", "Form ", "Forms", "For", "NoSuchPicture"})
    EXPECT_EQ(LoadNamedBitmap(Missing), nullptr) << Missing;
  UnregisterNamedPictures();
  EXPECT_EQ(LoadNamedBitmap("Form"), nullptr) << "after shut-down";
  RegisterNamedPictures();
  ASSERT_NE(LoadNamedBitmap("Form"), nullptr);
}

TEST_F(NamedPictures, EveryEmbeddedPictureIsAFileOfTheFolderAndDecodes) {
  std::set<std::string> Files;
  // The folder also holds the script, hence the filter. The stem drops the extension, so
  // "Form.png" counts as "Form".
  for (const auto& Entry : fs::directory_iterator(PictureFolder()))
    if (Entry.path().extension() == ".png") Files.insert(Entry.path().stem().string());
  std::set<std::string> Embedded;
  for (size_t I = 0; I < NamedPictureCount(); ++I) {
    const std::string Name = NamedPictureName(I);
    SCOPED_TRACE(Name);
    Embedded.insert(Name);
    const TQlPicture* Picture = LoadNamedBitmap(Name);
    ASSERT_NE(Picture, nullptr);
    const TRgbaImage Image = Pixels(*Picture);
    EXPECT_GT(Image.Width, 0);
    EXPECT_LE(Image.Width, 32);
    EXPECT_LE(Image.Height, 32);
  }
  // Comparing the sets fails both for a file that was not embedded and for an embedded picture
  // without a file. Unlike the look-up, this comparison heeds case.
  EXPECT_EQ(Embedded, Files);
  // The index one past the last is allowed and gives null.
  EXPECT_EQ(NamedPictureName(NamedPictureCount()), nullptr);
}

TEST_F(NamedPictures, AreWhatTheDrawingScriptDraws) {
  const std::string Python = "/usr/bin/python3";
  if (!fs::exists(Python)) GTEST_SKIP() << "Debian's python3 is not installed";
  const qltest::TTempFolder Folder("ql_named_pictures");
  // The script runs as a copy and its pictures are looked for beside that copy, so the shipped
  // files are not compared with themselves.
  fs::copy_file(PictureFolder() / "make_pictures.py", Folder.Path() / "make_pictures.py");
  const TProcessResult Result = testtools::RunTool(Python, {(Folder.Path() / "make_pictures.py").string()});
  ASSERT_EQ(Result.ExitCode, 0) << Result.ErrorOutput;
  int Drawn = 0;
  for (const auto& Entry : fs::directory_iterator(Folder.Path())) {
    if (Entry.path().extension() != ".png") continue;
    const std::string Name = Entry.path().stem().string();
    SCOPED_TRACE(Name);
    ++Drawn;
    TQlPicture Made;
    ASSERT_TRUE(Made.TryLoadFromFile(Entry.path()));
    const TQlPicture* Shipped = LoadNamedBitmap(Name);
    ASSERT_NE(Shipped, nullptr);
    const TRgbaImage A = Pixels(Made), B = Pixels(*Shipped);
    EXPECT_EQ(A.Width, B.Width);
    EXPECT_EQ(A.Height, B.Height);
    // Decoded pixels are compared, not file bytes, so a different PNG compression of the same
    // picture passes.
    EXPECT_TRUE(A.Pixels == B.Pixels);
  }
  // The loop sees only what the script drew; the count catches an embedded picture that the script
  // no longer draws.
  EXPECT_EQ(Drawn, static_cast<int>(NamedPictureCount()));
}

}  // namespace
}  // namespace ql
