/*
 * Supplies the shared stream operations and the memory and file streams under them. The typed and
 * bulk helpers of TStream end in the virtual Read, Write and Seek, so a new stream gets them by
 * supplying those three. Read and Write report a short transfer through their count, and
 * ReadBuffer and WriteBuffer turn that into an exception. Reads and writes share one position, so
 * callers seek back before reading what they wrote.
 */
#include "core/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "platform/file_replacement.h"

namespace ql {

namespace {

// Memory streams stay below this size, so a wild seek followed by a write cannot exhaust memory.
constexpr int64_t MaxMemoryStreamSize = int64_t(1) << 31;

}  // namespace

int64_t TStream::GetSize() {
  const int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t Size = Seek(0, TSeekOrigin::soEnd);
  Seek(Pos, TSeekOrigin::soBeginning);
  return Size;
}

int64_t TStream::Remaining() {
  const int64_t Pos = GetPosition();
  const int64_t Size = GetSize();
  return Pos < Size ? Size - Pos : 0;
}

// A short read raises after the position has already moved past the bytes that were there. A Count
// of 0 returns without calling Read, so Buffer is not touched.
void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError(res::SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError(res::SWriteError);
}

AnsiString TStream::ReadBytes(int64_t Count) {
  // Checking against the rest before allocating keeps a wrong length in the data from asking for a
  // huge string.
  if (Count < 0 || Count > Remaining()) throw EReadError(res::SReadError);
  AnsiString Result(static_cast<size_t>(Count), '\0');
  ReadBuffer(Result.data(), Count);
  return Result;
}

AnsiString TStream::ReadToEnd() { return ReadBytes(Remaining()); }

uint8_t TStream::ReadByte() {
  uint8_t B;
  ReadBuffer(&B, 1);
  return B;
}

uint16_t TStream::ReadUInt16() {
  uint8_t B[2];
  ReadBuffer(B, 2);
  // Low byte first, whatever the machine: the bytes 34 12 (hexadecimal) give 0x1234.
  return static_cast<uint16_t>(B[0] | (B[1] << 8));
}

uint32_t TStream::ReadUInt32() {
  uint8_t B[4];
  ReadBuffer(B, 4);
  return uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
}

void TStream::WriteUInt16(uint16_t Value) {
  const uint8_t B[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
  WriteBuffer(B, 2);
}

void TStream::WriteUInt32(uint32_t Value) {
  const uint8_t B[4] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8),
                        static_cast<uint8_t>(Value >> 16), static_cast<uint8_t>(Value >> 24)};
  WriteBuffer(B, 4);
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  int64_t Left = Count;
  char Buffer[65536];
  while (Left > 0) {
    // Goes in pieces of at most 65536 bytes: 100000 become 65536 and 34464. If a later piece
    // fails, the earlier ones are already in this stream.
    const int64_t N = std::min<int64_t>(Left, sizeof(Buffer));
    Source.ReadBuffer(Buffer, N);
    WriteBuffer(Buffer, N);
    Left -= N;
  }
  return Count;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t Size = GetSize();
  if (Count <= 0 || FPosition >= Size) return 0;
  const int64_t N = std::min(Count, Size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Compared by subtraction so that a huge Count cannot overflow the sum. The 0 returned makes
  // WriteBuffer raise EWriteError.
  if (Count > MaxMemoryStreamSize - FPosition) return 0;
  const int64_t End = FPosition + Count;
  // Writing past the end fills the gap with zeros: with 4 bytes held and position 10, writing 2
  // makes 12, and bytes 4 to 9 are 0.
  if (End > GetSize()) FData.resize(static_cast<size_t>(End), '\0');
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPosition : GetSize();
  // From position 10 an Offset of -10 gives 0 and -11 raises. A position past the end is accepted
  // without growing the data; the next Write does that.
  if ((Offset < 0 && Base < -Offset) || (Offset > 0 && Offset > MaxMemoryStreamSize - Base))
    throw EStreamError(res::SInvalidStreamPosition);
  FPosition = Base + Offset;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || NewSize > MaxMemoryStreamSize) throw EStreamError(res::SInvalidStreamPosition);
  FData.resize(static_cast<size_t>(NewSize), '\0');
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  // Assigned once the read has succeeded, so a failed read leaves the old content and position.
  FData = Stream.ReadToEnd();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  LoadFromStream(File);
}

void TMemoryStream::SaveToStream(TStream& Stream) const { Stream.WriteBytes(FData); }

// Through a temporary file that replaces the old one only once every byte is on the disk: a
// buffered write would tell of a full disk only at a close that cannot report it.
void TMemoryStream::SaveToFile(const std::filesystem::path& FileName) const { WriteFileReplacing(FileName, FData); }

int OpenRegularFile(const std::filesystem::path& FileName, WideString& Reason, bool ReadWrite) {
  // Without O_NONBLOCK, opening a named pipe waits until something writes to it.
  const int Fd = OpenNonBlocking(FileName.c_str(), (ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (Fd < 0) {
    Reason = Utf8ToWide(std::strerror(errno));
    return -1;
  }
  // Asks about the open descriptor, not the name, so the file checked is the one that will be
  // used.
  struct stat St {};
  const bool Stated = ::fstat(Fd, &St) == 0;
  if (!Stated || !S_ISREG(St.st_mode)) {
    // Kept now because close may overwrite errno.
    const int Error = errno;
    ::close(Fd);
    Reason = !Stated ? Utf8ToWide(std::strerror(Error))
             : S_ISDIR(St.st_mode) ? Utf8ToWide(std::strerror(EISDIR))
                                   : WideString(res::SNotRegularFile);
    return -1;
  }
  const int Flags = ::fcntl(Fd, F_GETFL);
  if (Flags != -1) ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
  return Fd;
}

TFileStream::TFileStream(const std::filesystem::path& FileName, TFileMode Mode) {
  const WideString Name = Utf8ToWide(FileName.string());
  if (Mode == TFileMode::fmCreate) {
    // Empties an existing file at once and does not go through the regular-file check.
    FFile = std::fopen(FileName.c_str(), "w+b");
    if (!FFile) throw EFCreateError(Format(res::SFCreateErrorEx, {Name, Utf8ToWide(std::strerror(errno))}));
    return;
  }
  WideString Reason;
  const int Fd = OpenRegularFile(FileName, Reason, Mode == TFileMode::fmOpenReadWrite);
  // On success FFile owns the descriptor and fclose closes it; on failure it is still ours to
  // close below.
  if (Fd >= 0) FFile = ::fdopen(Fd, Mode == TFileMode::fmOpenRead ? "rb" : "r+b");
  if (!FFile) {
    if (Fd >= 0) {
      Reason = Utf8ToWide(std::strerror(errno));
      ::close(Fd);
    }
    throw EFOpenError(Format(res::SFOpenErrorEx, {Name, Reason}));
  }
}

TFileStream::~TFileStream() {
  if (FFile) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // On a file open for both, C needs a Seek between a write and a following read, and between a
  // read and a following write unless the read met the end.
  return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  if (fseeko(FFile, static_cast<off_t>(Offset), Whence) != 0) throw EStreamError(res::SInvalidStreamPosition);
  return static_cast<int64_t>(ftello(FFile));
}

void TMyMemoryStream::WriteWideString(WideStringView Text) {
  // "A" becomes the bytes 41 00 00 00. No length is written, so a zero unit inside Text would look
  // like the end to a reader.
  for (WideChar C : Text) WriteUInt16(static_cast<uint16_t>(C));
  WriteUInt16(0);
}

}  // namespace ql
