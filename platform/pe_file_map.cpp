/*
 * Maps a whole file read-only into memory, or replaces a file by writing a new one beside it and
 * committing that over the old name. Failures in both are reported as EPeError through Fail. A
 * mapping lives as long as its TMappedFile, so views from Data() must not outlast that object.
 */
#include "platform/pe_file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_replacement.h"
#include "platform/pe_image.h"

namespace ql::pe {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& FileName, const char* What, int Code) {
  throw EPeError("\"" + FileName.string() + "\": " + What + ": " + std::strerror(Code));
}

}  // namespace

TMappedFile::TMappedFile(const std::filesystem::path& FileName) {
  // Without O_NONBLOCK, opening a named pipe waits until something writes to it.
  const int Fd = OpenNonBlocking(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) Fail(FileName, "cannot open", errno);
  struct stat St {};
  if (::fstat(Fd, &St) != 0) {
    // close may overwrite errno, so the reason is saved first.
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
  // mmap rejects a length of zero, so an empty file keeps a null FBase, which the destructor then
  // skips.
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
  TReplacementFile File;
  if (const int Code = File.Create(FileName)) Fail(FileName, "cannot create a temporary file beside it", Code);
  struct stat St {};
  // Read before Commit, while FileName still refers to the old file; 07777 keeps the permission,
  // set-id and sticky bits and drops the file type.
  const mode_t Mode = ::stat(FileName.c_str(), &St) == 0 ? (St.st_mode & 07777) : NewFileMode();
  if (!File.Write(Bytes)) Fail(FileName, "cannot write", errno);
  if (const int Code = File.Commit(FileName, Mode)) Fail(FileName, "cannot write", Code);
}

}  // namespace ql::pe
