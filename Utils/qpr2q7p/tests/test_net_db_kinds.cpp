// The .NET and database kinds in conversions: which of them the look-up table converts, the rows
// and contexts the converted ones write (menus shared by form and menu nodes counted once), and
// the log of those it cannot convert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/target_tables.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "document/target_factory.h"
#include "document/targets.h"

using namespace ql;

namespace {

const std::filesystem::path DataDir = QL_TEST_DATA;

class NetDbKinds : public test::TTempDirTest {};

}  // namespace

TEST_F(NetDbKinds, EachKindHasItsLookUpRow) {
  test::ExpectKindRows({
      {"TNetResourceTarget", ".NET resource file", true},
      {"TVisualStudioNetProjectTarget", "Visual Studio .NET project file", true},
      {"TBorlandNetProjectTarget", "Delphi .NET and C#Builder project file", true},
      {"TVisualStudioNetSolutionTarget", "Visual Studio .NET solution file", true},
      {"TBorlandNetProjectGroupTarget", "Delphi .NET and C#Builder project group file", false},
      {"TNetBinaryTarget", ".NET assembly file", true},
      {"TDatabaseTarget", "Database", true},
  });
}

// The sample project: every convertible kind becomes a target of the new file with its rows;
// the project group is logged. Menu rows belong to the form and to its menu node, and count once.
TEST_F(NetDbKinds, SampleConvertsWithItsContexts) {
  const std::filesystem::path OldFile = Dir / "net_db.qpr";
  std::filesystem::copy_file(test::ExamplesFolder() / "net_db.qpr", OldFile);
  const std::filesystem::path NewFile = Dir / "net_db.qpr.q7p";
  const std::vector<std::string> Lines = test::ConvertAndLog(OldFile, NewFile);
  const std::vector<std::string> Expected = {
      "Reading project:\t" + OldFile.string(),
      "Found: \t7 targets.",
      "Found: \t2 languages.",
      "#1\tDatabase\tDb\t1",
      "#1\tVisual Studio .NET solution file\tNet\t1",
      "#1\tVisual Studio .NET project file\tNet\t6",
      "#1\t.NET assembly file\tNetAssembly\t1",
      "#1\tDelphi .NET and C#Builder project file\tNet\t0",
      "Error: Can't convert target.\tDelphi .NET and C#Builder project group file\tnet\\Group.bdsgroup",
      "#1\t.NET resource file\tNet\t1",
      "Writing project:\t" + NewFile.string(),
  };
  EXPECT_EQ(Lines, Expected);

  const std::string Actual = test::NormalizeProjectFile(test::ReadBytes(NewFile), OldFile);
  const std::filesystem::path Golden = DataDir / "net_db_kinds.q7p";
  const char* Update = std::getenv("QL_UPDATE_GOLDEN");
  if (Update && *Update == '1') test::WriteBytes(Golden, Actual);
  EXPECT_EQ(Actual, test::ReadBytes(Golden));
}
