/*
 * Gathers small helpers: ordering and rectangle functions, byte streams over memory and files, and
 * directory and path handling. The stream base class builds its typed reads and writes on the
 * Read, Write and Seek of a subclass and turns a short transfer into an exception. The directory
 * code works through the current directory of the process: TMyDir::Read and
 * TMyFileName::CreateDirectories both change it and do not restore it, so relative paths used
 * afterwards resolve elsewhere. Failures to enter, list or create a directory are raised as
 * EInOutError.
 */
#include "core/small_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task_ui.h"
#include "platform/file_replacement.h"
#include "platform/locale_services.h"

namespace ql {

namespace {

// Compares instead of subtracting, which could overflow for integers far apart. Values that are
// neither less nor greater, a NaN among them, give 0.
template <class T>
int Sign3(const T& A, const T& B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

// Memory streams stay below this size, so a wild seek followed by a write cannot exhaust memory.
constexpr int64_t MaxMemoryStreamSize = int64_t(1) << 31;

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

void MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TRect& Rect) {
  Rect = TRect{Left, Top, Right, Bottom};
}

TRect& NormalizeRect(TRect& Rect) {
  if (Rect.Right < Rect.Left) std::swap(Rect.Left, Rect.Right);
  if (Rect.Bottom < Rect.Top) std::swap(Rect.Top, Rect.Bottom);
  return Rect;
}

int32_t MinOf(std::span<const int32_t> Values) {
  QL_ASSERT(!Values.empty());
  int32_t Result = Values[0];
  for (int32_t V : Values.subspan(1))
    if (V < Result) Result = V;
  return Result;
}

int32_t MaxOf(std::span<const int32_t> Values) {
  QL_ASSERT(!Values.empty());
  int32_t Result = Values[0];
  for (int32_t V : Values.subspan(1))
    if (V > Result) Result = V;
  return Result;
}

// Moves the first Count characters from Text to Head: "abcdef" with 2 leaves "cdef" and "ab". A
// count beyond the end takes everything. The two must be separate strings, since Head is assigned
// before Text is cut.
template <class S>
static void SplitHeadImpl(S& Text, int Count, S& Head) {
  // The sign is tested before the cast, because a negative count would become a huge size_t and
  // take the whole text.
  const size_t N = Count <= 0 ? 0 : std::min(static_cast<size_t>(Count), Text.size());
  Head = Text.substr(0, N);
  Text.erase(0, N);
}

void SplitHead(AnsiString& S, int Count, AnsiString& Head) { SplitHeadImpl(S, Count, Head); }
void SplitHead(WideString& S, int Count, WideString& Head) { SplitHeadImpl(S, Count, Head); }

// ---- Comparisons ----------------------------------------------------------------------------

int CompareIntegers(int32_t A, int32_t B) { return Sign3(A, B); }
// The top bit is masked off, so 0x80 equals 0, while 1 and 2 still differ.
int CompareBooleans(uint8_t A, uint8_t B) { return Sign3(A & 0x7F, B & 0x7F); }
int CompareColors(int32_t A, int32_t B) { return Sign3(A, B); }
int CompareWords(uint16_t A, uint16_t B) { return Sign3(A, B); }
int CompareCurrencies(int64_t A, int64_t B) { return Sign3(A, B); }
int CompareFloats(long double A, long double B) { return Sign3(A, B); }

int ComparePoints(const TPoint& A, const TPoint& B) {
  int C = Sign3(A.X, B.X);
  return C != 0 ? C : Sign3(A.Y, B.Y);
}

int CompareSizes(const TSize& A, const TSize& B) {
  int C = Sign3(A.cx, B.cx);
  return C != 0 ? C : Sign3(A.cy, B.cy);
}

int CompareStrings(std::string_view A, std::string_view B) {
  int C = A.compare(B);  // char_traits<char>::compare orders bytes as unsigned values
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

int CompareWideStrings(WideStringView A, WideStringView B) {
  const int R = PlatformCompareString(LOCALE_USER_DEFAULT, 0, A, B);
  // Without a collation for the user's locale, and where it ties texts that differ (ignorable
  // control characters, other normal forms): code-unit order, so only the same text is equal.
  if (R == 0 || R == CSTR_EQUAL) {
    const int C = A.compare(B);
    return C < 0 ? -1 : (C > 0 ? 1 : 0);
  }
  // The platform answers 1 for less and 3 for greater, with CSTR_EQUAL as 2, so this gives -1 or
  // 1.
  return R - CSTR_EQUAL;
}

int CompareWideStringsSorted(WideStringView A, WideStringView B, int Direction) {
  switch (Direction) {
    case 1: return CompareWideStrings(A, B);
    case 2: return -CompareWideStrings(A, B);
    default: return 0;
  }
}

bool ConfirmDlg(const WideString& Message) { return TaskUI().Confirm(Message, false); }

bool ConfirmDlgFmt(WideStringView Pattern, std::initializer_list<TVarRec> Args) {
  return ConfirmDlg(Format(Pattern, Args));
}

// ---- Streams --------------------------------------------------------------------------------

int64_t TStream::GetSize() {
  // The size is found by seeking to the end and back, so the stream must be seekable; the old
  // position is restored.
  const int64_t Pos = Seek(0, TSeekOrigin::soCurrent);
  const int64_t Size = Seek(0, TSeekOrigin::soEnd);
  Seek(Pos, TSeekOrigin::soBeginning);
  return Size;
}

int64_t TStream::Remaining() {
  const int64_t Pos = GetPosition();
  const int64_t Size = GetSize();
  // A seek may leave the position past the end, where nothing remains rather than a negative
  // count.
  return Pos < Size ? Size - Pos : 0;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A short read counts as failure, but the bytes it did deliver are consumed; the position is not
  // put back.
  if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError(res::SReadError);
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError(res::SWriteError);
}

AnsiString TStream::ReadBytes(int64_t Count) {
  // Checked before the allocation, so a wrong length field cannot demand more memory than the
  // stream has data left.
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
  // Zero means the whole source from its start; a positive count copies from its current position.
  // 150000 bytes go as 65536, 65536 and 18928; if a chunk fails, those before it stay written.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  int64_t Left = Count;
  char Buffer[65536];
  while (Left > 0) {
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
  // Compared by subtraction so that the sum cannot overflow. The 0 returned here becomes
  // EWriteError in WriteBuffer.
  if (Count > MaxMemoryStreamSize - FPosition) return 0;
  const int64_t End = FPosition + Count;
  // Also fills the gap left by a seek past the end: size 4, position 10 and a write of 2 bytes
  // give size 12, with bytes 4 to 9 zero.
  if (End > GetSize()) FData.resize(static_cast<size_t>(End), '\0');
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPosition : GetSize();
  // A position past the current size is accepted, and the data does not grow until a write;
  // results below 0 or above MaxMemoryStreamSize throw.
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
  // Takes what follows the current position of Stream, not its whole content. If ReadToEnd throws,
  // the old data stays.
  FData = Stream.ReadToEnd();
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  LoadFromStream(File);
}

void TMemoryStream::SaveToStream(TStream& Stream) const { Stream.WriteBytes(FData); }

void TMemoryStream::SaveToFile(const std::filesystem::path& FileName) const {
  TFileStream File(FileName, TFileMode::fmCreate);
  SaveToStream(File);
}

int OpenRegularFile(const std::filesystem::path& FileName, WideString& Reason, bool ReadWrite) {
  // Without O_NONBLOCK, opening a named pipe waits until something writes to it.
  const int Fd = OpenNonBlocking(FileName.c_str(), (ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (Fd < 0) {
    Reason = Utf8ToWide(std::strerror(errno));
    return -1;
  }
  // Asks about the descriptor, not the path, so the file checked is the very one opened, even if
  // the name is replaced meanwhile.
  struct stat St {};
  const bool Stated = ::fstat(Fd, &St) == 0;
  if (!Stated || !S_ISREG(St.st_mode)) {
    // Saved first, because close may overwrite errno.
    const int Error = errno;
    ::close(Fd);
    Reason = !Stated ? Utf8ToWide(std::strerror(Error))
             : S_ISDIR(St.st_mode) ? Utf8ToWide(std::strerror(EISDIR))
                                   : WideString(res::SNotRegularFile);
    return -1;
  }
  const int Flags = ::fcntl(Fd, F_GETFL);
  // Non-blocking mode was needed for the open alone; later reads and writes should wait as usual.
  if (Flags != -1) ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
  return Fd;
}

TFileStream::TFileStream(const std::filesystem::path& FileName, TFileMode Mode) {
  const WideString Name = Utf8ToWide(FileName.string());
  if (Mode == TFileMode::fmCreate) {
    FFile = std::fopen(FileName.c_str(), "w+b");
    if (!FFile) throw EFCreateError(Format(res::SFCreateErrorEx, {Name, Utf8ToWide(std::strerror(errno))}));
    return;
  }
  WideString Reason;
  const int Fd = OpenRegularFile(FileName, Reason, Mode == TFileMode::fmOpenReadWrite);
  if (Fd >= 0) FFile = ::fdopen(Fd, Mode == TFileMode::fmOpenRead ? "rb" : "r+b");
  if (!FFile) {
    // A valid Fd here means that fdopen failed, so the descriptor still belongs to this
    // constructor. It must be closed before the throw, as no destructor runs for an object whose
    // constructor threw. After a successful fdopen, fclose closes it.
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
  // fread stops short at the end of the file and on an error alike. On a file open for both
  // directions, C requires a Seek or a flush between a write and the next read.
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
  for (WideChar C : Text) WriteUInt16(static_cast<uint16_t>(C));
  // Units go out low byte first, then a 16-bit zero ends the text: "Hi" is 48 00 69 00 00 00.
  WriteUInt16(0);
}

// ---- Directory listing and path splitting --------------------------------------------------

namespace {

[[noreturn]] void RaiseDirectoryError(const AnsiString& Path, const std::error_code& Error) {
  throw EInOutError(Format(res::SDirectoryError, {Utf8ToWide(Path), Utf8ToWide(Error.message())}));
}

// The current directory belongs to the whole process, so relative paths in other threads are
// affected too. An empty path is reported as not existing.
void ChangeDirectory(const AnsiString& Path) {
  std::error_code Error;
  if (Path.empty()) Error = std::make_error_code(std::errc::no_such_file_or_directory);
  else std::filesystem::current_path(Path, Error);
  if (Error) RaiseDirectoryError(Path, Error);
}

TDateTime FileTimeToDateTime(std::filesystem::file_time_type Time) {
  const auto System = std::chrono::file_clock::to_sys(Time);
  const std::time_t Seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(System));
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  TDateTime Result = 0;
  // tm counts years from 1900 and months from 0. A leap second, 60, is stored as 59.
  TryEncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min,
                    std::min(Local.tm_sec, 59), 0, Result);
  return Result;
}

}  // namespace

void TMyDir::Read() {
  ChangeDirectory(Directory);
  // Windows lets "*.*" match names without a dot too.
  const AnsiString Pattern = Mask == "*.*" ? AnsiString("*") : Mask;
  std::vector<std::filesystem::directory_entry> Found;
  std::error_code Error;
  // The scan is completed before an item is added, so an error midway leaves FItems as it was.
  for (std::filesystem::directory_iterator It(".", Error), End; !Error && It != End; It.increment(Error))
    Found.push_back(*It);
  if (Error) RaiseDirectoryError(Directory, Error);
  std::sort(Found.begin(), Found.end(),
            [](const auto& A, const auto& B) { return A.path().filename().string() < B.path().filename().string(); });
  auto Append = [this](const AnsiString& Name, TDateTime Time, uintmax_t Size) {
    auto Item = QlCreate<TMyDirItem>();
    Item->Name = Name;
    Item->Time = Time;
    // Sizes that do not fit 32 bits are capped: a file of 3 GiB shows as 2147483647.
    Item->Size = static_cast<int32_t>(std::min<uintmax_t>(Size, std::numeric_limits<int32_t>::max()));
    FItems.Add(std::move(Item));
  };
  // Kind 0 lists files only, 1 directories only, and other values list both plus the dot entries,
  // which directory_iterator leaves out.
  if (Kind != 0 && Kind != 1) {
    // Like the platform's search, the folder's own entries take part.
    for (const char* Dot : {".", ".."})
      if (WildcardMatch(Pattern, Dot, true)) {
        std::error_code Ec;
        Append(Dot, FileTimeToDateTime(std::filesystem::last_write_time(Dot, Ec)), 0);
      }
  }
  for (const auto& Entry : Found) {
    const AnsiString Name = Entry.path().filename().string();
    if (!WildcardMatch(Pattern, Name, true)) continue;
    std::error_code Ec;
    const bool IsDir = Entry.is_directory(Ec);
    if ((Kind == 0 && IsDir) || (Kind == 1 && !IsDir)) continue;
    const uintmax_t Size = IsDir ? 0 : Entry.file_size(Ec);
    Append(Name, FileTimeToDateTime(Entry.last_write_time(Ec)), Ec ? 0 : Size);
  }
}

void TMyFileName::Assign(const TQlObject& Source) {
  if (const auto* Other = dynamic_cast<const TMyFileName*>(&Source)) {
    Root = Other->Root;
    Directories = Other->Directories;
    Name = Other->Name;
  }
}

void TMyFileName::SetFileName(const AnsiString& Path) {
  Root.clear();
  Directories.clear();
  auto IsSeparator = [](char C) { return C == '\\' || C == '/'; };
  size_t Start = 0;
  // Root runs through the first separator of either kind: "C:\a\\b\x.txt" splits into "C:\", a, b
  // and x.txt, and "a/x" into "a/" and x. Without a separator all of it is Name; with a trailing
  // one Name is empty.
  const size_t First = std::find_if(Path.begin(), Path.end(), IsSeparator) - Path.begin();
  if (First < Path.size()) {
    Root = Path.substr(0, First + 1);
    Start = First + 1;
  }
  for (size_t I = Start; I < Path.size(); ++I) {
    if (!IsSeparator(Path[I])) continue;
    if (I > Start) Directories.push_back(Path.substr(Start, I - Start));  // a doubled separator is one
    Start = I + 1;
  }
  Name = Path.substr(Start);
}

void TMyFileName::CreateDirectories() {
  ChangeDirectory(Root);
  for (const AnsiString& Dir : Directories) {
    std::error_code Error;
    if (!std::filesystem::is_directory(Dir, Error)) {
      std::filesystem::create_directory(Dir, Error);
      if (Error) RaiseDirectoryError(Dir, Error);
    }
    // Each directory is made relative to the one before, so this step has to succeed before the
    // next round. On a failure the directories already created stay.
    ChangeDirectory(Dir);
  }
}

}  // namespace ql
