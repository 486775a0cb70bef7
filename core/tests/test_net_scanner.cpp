// The .NET support library wrapper without its library: every call names the missing library
// and tries again next time; the private probing path read from an assembly's ".config" file.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/net_scanner.h"
#include "core/tests/test_file_bytes.h"

namespace ql {
namespace {

TEST(NetScanner, MissingLibraryRaisesOnEveryCall) {
  TQlNetScanner Scanner;
  Scanner.LibraryName = "libQlNetScannerMissing.so";
  // The second round shows that a failed load leaves nothing behind that would change the next
  // call's error.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    try {
      Scanner.CompileResxFile("/tmp/x.resx");
      // Reached only when the call returns normally. FAIL leaves the test by a return, not by an
      // exception, so the handler below does not catch it.
      FAIL() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), u"No .NET scanner DLL \"libQlNetScannerMissing.so\" found!");
    }
  }
  EXPECT_THROW(Scanner.GetTreeNodeCount(), Exception);
  // Still zero after three failed calls, two in the loop and one just above.
  EXPECT_EQ(Scanner.Failures, 0) << "nothing is cached about the failure";
  // Failures are marked one kind at a time: setting this one must not make the library itself
  // count as failed.
  Scanner.SetFailed(nsfListViewItems);
  EXPECT_TRUE(Scanner.HasFailed(nsfListViewItems));
  EXPECT_FALSE(Scanner.HasFailed(nsfLibrary));
}

// ReadPrivatePath is static and needs no scanner object. The assemblies themselves are not
// created; only their configuration files are written, and whatever yields no path, malformed XML
// included, must give an empty text instead of an exception.
TEST(NetScanner, PrivatePathFromTheConfigFile) {
  const std::filesystem::path Folder = testfiles::MakeTestFolder("ql_net_scanner_tests");
  const struct {
    const char* Name;
    const char* Config;  // nullptr: no file
    const char* Path;
  } Cases[] = {
      {"NoConfigFile", nullptr, ""},
      {"Probing",
       "<configuration><runtime><assemblyBinding xmlns=\"urn:schemas-microsoft-com:asm.v1\">"
       "<probing privatePath=\"bin;lib\"/></assemblyBinding></runtime></configuration>",
       "bin;lib"},
      {"ProbingWithoutPath",
       "<configuration><runtime><assemblyBinding><probing/></assemblyBinding></runtime></configuration>", ""},
      {"NoRuntime", "<configuration><startup/></configuration>", ""},
      {"Malformed", "<configuration><runtime>", ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // ".config" is added after the full name, not put in place of the extension: the case
    // "Probing" reads "Probing.exe.config".
    const std::filesystem::path Assembly = Folder / (std::string(Case.Name) + ".exe");
    if (Case.Config) testfiles::WriteBytes(Assembly.string() + ".config", Case.Config);
    EXPECT_EQ(TQlNetScanner::ReadPrivatePath(Assembly.string()), Case.Path);
  }
  testfiles::RemoveTestFolder(Folder);
}

}  // namespace
}  // namespace ql
