// Version-5 projects (root "PROJECT") through the console converter: each is upgraded while it
// loads (targets created and scanned, old translations merged) and written as a new project; the
// old file is never written; a project of refused kinds only gives the upgrade's message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"

using namespace ql;

namespace {

const std::filesystem::path UpgradeDir = std::filesystem::path(QL_TEST_DATA) / "upgrade";

struct TUpgradeCase {
  const char* Fixture;     // folder of "old.qpr" and the files its targets name
  int Status;
  std::vector<std::string> Out;  // lines the standard output must contain
  std::string Err;               // text the standard error must contain
};

void PrintTo(const TUpgradeCase& Case, std::ostream* Out) { *Out << Case.Fixture; }

class UpgradeConversion : public test::TTempDirTest, public ::testing::WithParamInterface<TUpgradeCase> {};

std::string ReadAll(std::FILE* File) {
  std::string Result;
  std::rewind(File);
  for (int C; (C = std::fgetc(File)) != EOF;) Result.push_back(char(C));
  std::fclose(File);
  return Result;
}

}  // namespace

// QL_UPDATE_GOLDEN=1 writes the expected files from the current output; review them before use.
TEST_P(UpgradeConversion, ConvertsThroughTheConsole) {
  const TUpgradeCase& Case = GetParam();
  std::filesystem::copy(UpgradeDir / Case.Fixture, Dir, std::filesystem::copy_options::recursive);
  std::filesystem::remove(Dir / "expected.q7p");
  const std::filesystem::path OldFile = Dir / "old.qpr";
  const std::filesystem::path NewFile = Dir / "old.qpr.q7p";
  const std::string Before = test::ReadBytes(OldFile);

  std::FILE* Out = std::tmpfile();
  std::FILE* Err = std::tmpfile();
  ASSERT_TRUE(Out && Err);
  EXPECT_EQ(RunConsoleConverter({Utf8ToWide(OldFile.string())}, Out, Err), Case.Status);
  const std::string OutText = ReadAll(Out), ErrText = ReadAll(Err);
  for (const std::string& Line : Case.Out) EXPECT_NE(OutText.find(Line), std::string::npos) << Line << "\n" << OutText;
  EXPECT_NE(ErrText.find(Case.Err), std::string::npos) << ErrText;
  EXPECT_EQ(test::ReadBytes(OldFile), Before);

  const std::filesystem::path Golden = UpgradeDir / Case.Fixture / "expected.q7p";
  // Written unless it failed; with a target left out too, its translations lost and said so.
  if (Case.Status != ceDone && Case.Status != ceIncomplete) {
    EXPECT_FALSE(std::filesystem::exists(NewFile));
    return;
  }
  const std::string Actual = test::NormalizeProjectFile(test::ReadBytes(NewFile), OldFile);
  const char* Update = std::getenv("QL_UPDATE_GOLDEN");
  if (Update && *Update == '1') test::WriteBytes(Golden, Actual);
  EXPECT_EQ(Actual, test::ReadBytes(Golden));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, UpgradeConversion,
    ::testing::Values(
        TUpgradeCase{"ini", ceDone, {"Found: \t1 targets.", "Found: \t2 languages.", "#\tIni file\t"}, ""},
        TUpgradeCase{"key", ceDone, {"Found: \t1 targets.", "#\tKey file\t"}, ""},
        TUpgradeCase{"xml", ceDone, {"Found: \t1 targets.", "#\tXML file\t"}, ""},
        TUpgradeCase{"bundle", ceDone, {"Found: \t1 targets."}, ""},
        TUpgradeCase{"binary", ceDone, {"Found: \t1 targets.", "#\tWindows binary file\tPE\t"}, ""},
        TUpgradeCase{"palm", ceDone, {"Found: \t1 targets.", "#\tPalm file\tPalm\t"}, ""},
        TUpgradeCase{"delphi", ceDone, {"Found: \t1 targets.", "#\tDelphi binary file\tVCL\t19"}, ""},
        TUpgradeCase{"delphi_no_binary", ceIncomplete, {"Found: \t1 targets.", "#\tIni file\t"},
                     "Could not find executable file for "},
        TUpgradeCase{"refused", ceFailed, {},
                     "Java source code with components, Wap localization is not supported any more."}),
    [](const ::testing::TestParamInfo<TUpgradeCase>& Info) { return std::string(Info.param.Fixture); });
