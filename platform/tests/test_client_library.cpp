// Client libraries bound on first use: the table is filled from the library that loads, and a
// library that is absent or incomplete gives the loader's own reason, to be tried again later.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/client_library.h"
#include "platform/dynamic_library.h"

using namespace ql;

namespace {

#define QL_TEST_C_FUNCTIONS(X) X(strlen) X(strcmp)

QL_CLIENT_TABLE(TCCalls, QL_TEST_C_FUNCTIONS)

// One name the library lacks, after one it has.
struct TIncompleteCalls {
  decltype(&::strlen) strlen = nullptr;
  void (*NoSuchFunction)() = nullptr;
  void Bind(TClientBinder& Binder) {
    Binder(strlen, "strlen");
    Binder(NoSuchFunction, "ql_no_such_function");
  }
};

struct TAbsentCalls {
  decltype(&::strlen) strlen = nullptr;
  void Bind(TClientBinder& Binder) { Binder(strlen, "strlen"); }
};

}  // namespace

TEST(ClientLibrary, BindsEveryFunctionOnceAndKeepsThem) {
  std::string Error = "stale";
  const TCCalls* Calls = BindClientLibrary<TCCalls>("libc.so.6", Error);
  ASSERT_NE(Calls, nullptr) << Error;
  EXPECT_EQ(Error, "");
  EXPECT_EQ(Calls->strlen("four"), 4u);
  EXPECT_LT(Calls->strcmp("a", "b"), 0);
  EXPECT_EQ(BindClientLibrary<TCCalls>("libc.so.6", Error), Calls);
}

TEST(ClientLibrary, AbsentOrIncompleteLibrarySaysWhy) {
  struct Row {
    const char* Name;
    const void* (*Bind)(std::string& Error);
    const char* Reason;
  };
  const Row Rows[] = {
      {"absent_library",
       [](std::string& E) -> const void* { return BindClientLibrary<TAbsentCalls>("libql-no-such-client.so.1", E); },
       "libql-no-such-client.so.1: cannot open shared object file: No such file or directory"},
      {"missing_function",
       [](std::string& E) -> const void* { return BindClientLibrary<TIncompleteCalls>("libc.so.6", E); },
       "libc.so.6: undefined symbol: ql_no_such_function"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Nothing is kept of a failure: the second try says the same.
    for (int Try = 0; Try < 2; ++Try) {
      std::string Error;
      EXPECT_EQ(R.Bind(Error), nullptr);
      EXPECT_EQ(Error, R.Reason);
    }
  }
}

// A module in the program's folder that is there but cannot load reports its own reason, not the
// search path's "cannot open" of the second try by bare name.
TEST(DynamicLibrary, ABrokenModuleBesideTheProgramSaysWhy) {
  char Template[] = "/tmp/ql-dynlib-XXXXXX";
  ASSERT_NE(::mkdtemp(Template), nullptr);
  const std::filesystem::path Folder = Template;
  {
    std::ofstream Out(Folder / "libql_broken_module.so", std::ios::binary);
    Out << "not an ELF file";
  }
  std::string Error;
  EXPECT_EQ(TDynamicLibrary::Load("libql_broken_module.so", Folder, Error), nullptr);
  EXPECT_NE(Error.find((Folder / "libql_broken_module.so").string()), std::string::npos) << Error;
  EXPECT_EQ(Error.find("cannot open shared object file"), std::string::npos) << Error;

  EXPECT_EQ(TDynamicLibrary::Load("libql_absent_module.so", Folder, Error), nullptr);
  EXPECT_EQ(Error, "libql_absent_module.so: cannot open shared object file: No such file or directory");
  std::filesystem::remove_all(Folder);
}
