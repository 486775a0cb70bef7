// The mapping of a whole file when the system fails to tell what the opened file is: the error
// names the file and the system's reason. The failure is injected by standing in for fstat.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pe_file_map.h"
#include "platform/pe_image.h"

namespace {

// The errno the next fstat fails with; 0 lets every call through.
std::atomic<int> FailNextFstat{0};

}  // namespace

extern "C" int fstat(int Fd, struct stat* Buffer) noexcept {
  if (const int Code = FailNextFstat.exchange(0)) {
    errno = Code;
    return -1;
  }
  using TFstat = int (*)(int, struct stat*);
  static const auto Real = reinterpret_cast<TFstat>(::dlsym(RTLD_NEXT, "fstat"));
  return Real(Fd, Buffer);
}

namespace ql::pe {
namespace {

TEST(MappedFile, StatusFailureNamesTheFileAndTheSystemError) {
  const std::filesystem::path File =
      std::filesystem::path(::testing::TempDir()) / ("ql_map_" + std::to_string(::getpid()) + ".exe");
  std::ofstream(File, std::ios::binary) << "MZ";
  for (const int Code : {EIO, EOVERFLOW}) {
    SCOPED_TRACE(std::strerror(Code));
    FailNextFstat = Code;
    try {
      TMappedFile Map(File);
      ADD_FAILURE() << "mapped";
    } catch (const EPeError& E) {
      const std::string Message = E.what();
      EXPECT_NE(Message.find("\"" + File.string() + "\""), std::string::npos) << Message;
      EXPECT_NE(Message.find(std::strerror(Code)), std::string::npos) << Message;
      EXPECT_EQ(Message.find("not a regular file"), std::string::npos) << Message;
    }
    FailNextFstat = 0;
  }
  TMappedFile Map(File);  // and mapped as usual once the system answers
  EXPECT_EQ(Map.Data(), "MZ");
  std::filesystem::remove(File);
}

}  // namespace
}  // namespace ql::pe
