#include "platform/pe_file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/pe_image.h"

namespace ql::pe {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& FileName, const char* What, int Code) {
  throw EPeError("\"" + FileName.string() + "\": " + What + ": " + std::strerror(Code));
}

}  // namespace

TMappedFile::TMappedFile(const std::filesystem::path& FileName) {
  // Without O_NONBLOCK, opening a named pipe waits until something writes to it.
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) Fail(FileName, "cannot open", errno);
  struct stat St {};
  if (::fstat(Fd, &St) != 0) {
    const int Code = errno;
    ::close(Fd);
    Fail(FileName, "cannot open", Code);
  }
  if (!S_ISREG(St.st_mode)) {
    const bool Folder = S_ISDIR(St.st_mode);
    ::close(Fd);
    if (Folder) Fail(FileName, "cannot open", EISDIR);
    throw EPeError("\"" + FileName.string() + "\": cannot open: not a regular file (a named pipe, a device or a socket)");
  }
  FSize = static_cast<size_t>(St.st_size);
  if (FSize != 0) {
    void* Base = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, Fd, 0);
    if (Base == MAP_FAILED) {
      const int Code = errno;
      ::close(Fd);
      FSize = 0;
      Fail(FileName, "cannot map", Code);
    }
    FBase = Base;
  }
  ::close(Fd);
}

TMappedFile::~TMappedFile() {
  if (FBase) ::munmap(FBase, FSize);
}

void WriteFileReplacing(const std::filesystem::path& FileName, std::string_view Bytes) {
  std::string Temp = FileName.string() + ".XXXXXX";
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) Fail(FileName, "cannot create a temporary file beside it", errno);
  struct stat St {};
  const bool Existing = ::stat(FileName.c_str(), &St) == 0;
  size_t Done = 0;
  int Code = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      Code = errno;
      break;
    }
    Done += static_cast<size_t>(N);
  }
  if (Code == 0 && Existing && ::fchmod(Fd, St.st_mode & 07777) != 0) Code = errno;
  if (Code == 0 && ::fsync(Fd) != 0) Code = errno;
  if (::close(Fd) != 0 && Code == 0) Code = errno;
  if (Code == 0 && ::rename(Temp.c_str(), FileName.c_str()) != 0) Code = errno;
  if (Code != 0) {
    ::unlink(Temp.c_str());
    Fail(FileName, "cannot write", Code);
  }
}

}  // namespace ql::pe
