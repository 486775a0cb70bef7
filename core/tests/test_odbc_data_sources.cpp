// The ODBC data-source list over unixODBC, with a private configuration in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/exceptions.h"
#include "core/odbc_data_sources.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

class OdbcDataSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/qpr2q7p-odbclist-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    std::ofstream(Folder / "odbcinst.ini") << "[QlDriverB]\nDescription=Second driver\nDriver=/nonexistent/b.so\n\n"
                                           << "[QlDriverA]\nDescription=First driver\nDriver=/nonexistent/a.so\n";
    std::ofstream(Folder / "user.ini") << "";
    setenv("ODBCSYSINI", Folder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (Folder / "user.ini").c_str(), 1);
  }
  void TearDown() override {
    ODBCUnitFinalization();
    std::error_code E;
    fs::remove_all(Folder, E);
  }
  bool HaveDriverManager() {
    void* Probe = BindODBCLibrary("libodbc.so.2").get();
    return Probe != nullptr;
  }
  fs::path Folder;
};

TEST_F(OdbcDataSourcesTest, ListsDataSourcesInTheDriverManagersOrder) {
  if (!HaveDriverManager()) GTEST_SKIP() << "unixODBC (package unixodbc) is not installed";
  std::ofstream(Folder / "odbc.ini") << "[Zeta]\nDriver=QlDriverB\n\n[Alpha]\nDriver=QlDriverA\n";
  ODBCUnitInitialization();
  const TODBCEnvironment* Environment = ODBCEnvironment();
  ASSERT_NE(Environment, nullptr);
  ASSERT_EQ(Environment->Count(), 2);
  EXPECT_EQ(Environment->Item(0).Name, "Zeta");
  EXPECT_EQ(Environment->Item(0).Description, "QlDriverB");
  EXPECT_EQ(Environment->Item(1).Name, "Alpha");
}

TEST_F(OdbcDataSourcesTest, MachineWithoutDataSourcesGivesAnEmptyList) {
  if (!HaveDriverManager()) GTEST_SKIP() << "unixODBC (package unixodbc) is not installed";
  std::ofstream(Folder / "odbc.ini") << "";
  ODBCUnitInitialization();
  ASSERT_NE(ODBCEnvironment(), nullptr);
  EXPECT_EQ(ODBCEnvironment()->Count(), 0);
}

// A user without a data-source file of his own gets none made: not at start-up, not by listing.
TEST_F(OdbcDataSourcesTest, ListingMakesNoFileInTheHomeFolder) {
  if (!HaveDriverManager()) GTEST_SKIP() << "unixODBC (package unixodbc) is not installed";
  std::ofstream(Folder / "odbc.ini") << "[Alpha]\nDriver=QlDriverA\n";
  const fs::path Home = Folder / "home";
  fs::create_directories(Home);
  const char* OldHome = getenv("HOME");
  const std::string SavedHome = OldHome ? OldHome : "";
  setenv("HOME", Home.c_str(), 1);
  // The driver manager takes the user's file from ODBCINI (the account's home otherwise).
  const std::string UserFile = (Home / ".odbc.ini").string();
  setenv("ODBCINI", UserFile.c_str(), 1);
  ODBCUnitInitialization();
  EXPECT_TRUE(fs::is_empty(Home));
  const TODBCEnvironment* Environment = ODBCEnvironment();
  ASSERT_NE(Environment, nullptr);
  ASSERT_EQ(Environment->Count(), 1);
  EXPECT_EQ(Environment->Item(0).Name, "Alpha");
  EXPECT_TRUE(fs::is_empty(Home));
  EXPECT_STREQ(getenv("ODBCINI"), UserFile.c_str());
  // A file the user has is read as before.
  std::ofstream(UserFile) << "[Mine]\nDriver=QlDriverB\n";
  ODBCUnitInitialization();
  ASSERT_EQ(ODBCEnvironment()->Count(), 2);
  if (OldHome) setenv("HOME", SavedHome.c_str(), 1);
  else unsetenv("HOME");
}

TEST_F(OdbcDataSourcesTest, MissingOrIncompleteDriverManager) {
  // No library: nothing is bound and the list stays empty.
  EXPECT_EQ(BindODBCLibrary("libqpr2q7p-no-such-odbc.so"), nullptr);
  ODBCUnitInitialization("libqpr2q7p-no-such-odbc.so");
  ASSERT_NE(ODBCEnvironment(), nullptr);
  EXPECT_EQ(ODBCEnvironment()->Count(), 0);
  // A library without the entry points names the first one missing.
  try {
    BindODBCLibrary("libc.so.6");
    FAIL() << "bound a library without ODBC entry points";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"SQLAllocEnv function not found");
  }
  ODBCUnitInitialization("libc.so.6");
  EXPECT_EQ(ODBCEnvironment()->Count(), 0);
}

}  // namespace
}  // namespace ql
