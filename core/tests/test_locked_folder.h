// A folder no test may write, for root too, for the tests that check a program writes nothing
// where it must not.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace ql::testfiles {

// Makes a folder unwritable (the immutable flag where the file system has it, which binds root
// too), and writable again at the end. Locked tells whether it took.
class TLockedFolder {
 public:
  explicit TLockedFolder(const std::filesystem::path& Folder) : FFolder(Folder) {
    ::chmod(Folder.c_str(), 0555);
    if (::access(Folder.c_str(), W_OK) == 0) SetImmutable(true);
    Locked = ::access(Folder.c_str(), W_OK) != 0;
  }
  ~TLockedFolder() {
    if (FImmutable) SetImmutable(false);
    ::chmod(FFolder.c_str(), 0755);
  }
  TLockedFolder(const TLockedFolder&) = delete;
  TLockedFolder& operator=(const TLockedFolder&) = delete;
  bool Locked = false;

 private:
  void SetImmutable(bool On) {
    const int Fd = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return;
    int Flags = 0;
    if (::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0) {
      Flags = On ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0) FImmutable = On;
    }
    ::close(Fd);
  }
  std::filesystem::path FFolder;
  bool FImmutable = false;
};

}  // namespace ql::testfiles
