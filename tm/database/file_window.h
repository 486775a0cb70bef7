// A file read through a window of its bytes, as a reader passes over it (mostly forward): the
// bytes asked for are read with those after them, so a table of any size is read in the memory
// of one window, not whole.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

class TFileWindow {
 public:
  TFileWindow() = default;
  // Fd stays the caller's; Size is the file's length as it was looked at.
  TFileWindow(int Fd, uint64_t Size, size_t Window = 1 << 18) : FFd(Fd), FSize(Size), FWindow(Window) {}

  bool Open() const { return FFd >= 0; }
  uint64_t Size() const { return FSize; }

  // The bytes [Offset, Offset + Length), cut at the end of the file (empty past it); valid until
  // the next call. A failed read gives what could be read, and Failed() says so.
  std::string_view At(uint64_t Offset, size_t Length) {
    if (Offset >= FSize) return {};
    Length = static_cast<size_t>(std::min<uint64_t>(Length, FSize - Offset));
    if (Offset < FStart || Offset + Length > FStart + FBuffer.size()) Fill(Offset, Length);
    const size_t From = static_cast<size_t>(Offset - FStart);
    return std::string_view(FBuffer).substr(From, std::min(Length, FBuffer.size() - From));
  }
  bool Failed() const { return FFailed; }

 private:
  void Fill(uint64_t Offset, size_t Length) {
    const size_t Want = static_cast<size_t>(std::min<uint64_t>(std::max(Length, FWindow), FSize - Offset));
    FBuffer.resize(Want);
    size_t Done = 0;
    while (Done < Want) {
      const ssize_t N = ::pread(FFd, FBuffer.data() + Done, Want - Done, static_cast<off_t>(Offset + Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) {
        FFailed = true;
        break;
      }
      Done += static_cast<size_t>(N);
    }
    FBuffer.resize(Done);
    FStart = Offset;
  }

  int FFd = -1;
  uint64_t FSize = 0;
  size_t FWindow = 1 << 18;
  uint64_t FStart = 0;
  std::string FBuffer;
  bool FFailed = false;
};

}  // namespace ql
