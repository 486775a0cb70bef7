#include "core/text_file.h"

#include <exception>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/pending_files.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/text_primitives.h"
#include "platform/file_replacement.h"

namespace ql {

const std::array<const char16_t*, TextFileFormatCount> TextFileFormatNames = {
    res::STffAnsi, res::STffUtf8, res::STffUtf16Le, res::STffUtf16Be};

namespace {

// A read up to a stop character that has not met one after this many units (or bytes) ends after
// the next blank instead, so that a long run of white space (a file padded with spaces) is never
// held whole: a blank is a whole character and no part of one in every encoding read here.
constexpr size_t LongPiece = 1 << 20;
inline bool IsBlankUnit(unsigned C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; }
// Twice as long without a blank (NUL bytes padding a file, a long run of any other text), a
// piece ends where a character ends: in UTF-8 before a byte that begins one, in UTF-16 after a
// unit that is no first half of a pair, in a code page after a byte below '0' (no character of
// two or four bytes holds one). Only where that is no place inside a tag's name: the piece holds
// the ">" of its tag, or it begins with no stop character (text before the first one, or the
// rest of a piece cut before). Nor inside a reference: not within ReferenceReach after an "&"
// that no ";" has closed, so that a reader that replaces references meets each one whole.
constexpr size_t BareLongPiece = 2 * LongPiece;
constexpr size_t ReferenceReach = 256;
inline bool IsUtf8Continuation(unsigned char C) { return (C & 0xC0) == 0x80; }

// Where the UTF-8 piece Data[Start, To) may end without a blank (as above), To being as far as
// its bytes are known (a cut stands before a byte of it); 0 for nowhere. Tagged: it holds a ">".
size_t BareUtf8Cut(const char* Data, size_t Start, size_t To, char StopChar, bool Tagged) {
  if (Data[Start] == StopChar && !Tagged) return 0;
  const size_t Low = Start + 1;
  // Before the last byte that begins a character; four continuation bytes in a row are no
  // character anyway.
  size_t Cut = To;
  for (size_t I = To; I > Low && To - I < 4; --I)
    if (!IsUtf8Continuation(static_cast<unsigned char>(Data[I - 1]))) {
      Cut = I - 1;
      break;
    }
  if (Cut <= Low) return 0;
  // Before an "&" still open, which is a whole character.
  for (size_t I = Cut; I > Low && Cut - I < ReferenceReach; --I) {
    if (Data[I - 1] == ';') break;
    if (Data[I - 1] == '&') return I - 1 > Low ? I - 1 : 0;
  }
  return Cut;
}

// The temporary file of a write by name: buffered, and able to tell whether every byte reached
// the disk before the file replaces its target. A failed write names the target and the system's
// reason ("No space left on device"), as the converter's writer does.
class TTempFileStream : public TStream {
 public:
  TTempFileStream(int Fd, const std::filesystem::path& Target) : FFd(Fd), FTarget(Target) {
    FBuffer.reserve(BufferLimit);
  }
  ~TTempFileStream() override {
    if (FFd >= 0) ::close(FFd);
  }

  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    if (FError) Fail();
    const char* const Data = static_cast<const char*>(Buffer);
    FPosition += Count;
    // A block of half the buffer or more goes to the file as it is, in one call with what the
    // buffer holds before it: copied into the buffer, it would cost more than the call (a node's
    // rows come in such blocks).
    if (static_cast<size_t>(Count) >= BufferLimit / 2) {
      const bool Written = WriteOut(FBuffer.data(), FBuffer.size(), Data, static_cast<size_t>(Count));
      FBuffer.clear();
      if (!Written) Fail();
      return Count;
    }
    FBuffer.append(Data, static_cast<size_t>(Count));
    if (FBuffer.size() >= BufferLimit && !Flush()) Fail();
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // Written strictly in sequence: only the position can be asked for.
    if (Offset == 0 && Origin != TSeekOrigin::soBeginning) return FPosition;
    if (Origin == TSeekOrigin::soBeginning && Offset == FPosition) return FPosition;
    throw EStreamError(res::SInvalidStreamPosition);
  }
  int64_t GetSize() override { return FPosition; }

  // Room for Bytes taken on the disk at once: the file system then finds its blocks in one go
  // rather than page by page as the writes come (a save back writes about the size it replaces).
  // Where it cannot (a file system without it, a disk too full), the writes find their room as
  // before and tell of a full disk themselves.
  void Reserve(int64_t Bytes) {
    if (Bytes <= 0 || FPosition != 0 || !FBuffer.empty()) return;
    // Past a file-size limit the reservation would raise its signal, where the text may fit.
    if (rlimit Limit{}; ::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
                        static_cast<rlim_t>(Bytes) > Limit.rlim_cur)
      return;
    if (::fallocate(FFd, 0, 0, static_cast<off_t>(Bytes)) == 0) {
      FReserved = Bytes;
    } else if (::ftruncate(FFd, 0) != 0) {
      // A failed reservation may leave some room taken; a file still sized so is never used.
      FError = errno;
    }
  }

  // Everything written and synchronised to the disk; otherwise Error() tells why.
  bool Commit() {
    if (!Flush()) return false;
    // The reserved room past the text goes.
    if (FReserved > FPosition && ::ftruncate(FFd, static_cast<off_t>(FPosition)) != 0) FError = errno;
    if (FError == 0 && ::fsync(FFd) != 0) FError = errno;
    return FError == 0;
  }
  int Error() const { return FError; }

 private:
  // As large as the converter's writer takes: a write call per 256 KB.
  static constexpr size_t BufferLimit = TQlTextFile::WriteBlockSize;

  bool Flush() {
    WriteOut(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
    return !FError;
  }
  // Head, then Data, in as few calls as the system takes them.
  bool WriteOut(const char* Head, size_t HeadSize, const char* Data, size_t Size) {
    iovec Parts[2] = {{const_cast<char*>(Head), HeadSize}, {const_cast<char*>(Data), Size}};
    int First = HeadSize ? 0 : 1;
    while (!FError && First < 2) {
      const ssize_t N = ::writev(FFd, Parts + First, 2 - First);
      if (N > 0) {
        size_t Done = static_cast<size_t>(N);
        while (First < 2 && Done >= Parts[First].iov_len) Done -= Parts[First++].iov_len;
        if (First < 2) {
          Parts[First].iov_base = static_cast<char*>(Parts[First].iov_base) + Done;
          Parts[First].iov_len -= Done;
        }
      } else if (N < 0 && errno == EINTR) {
        continue;
      } else {
        FError = N < 0 ? errno : EIO;
      }
    }
    return !FError;
  }
  bool WriteOut(const char* Data, size_t Size) {
    if (!FError && !WriteAllBytes(FFd, Data, Size)) FError = errno;
    return !FError;
  }
  [[noreturn]] void Fail() const {
    throw EFCreateError(Format(res::SFCreateErrorEx, {Utf8ToWide(FTarget.string()), Utf8ToWide(SystemErrorText(FError))}));
  }

  int FFd = -1;
  std::filesystem::path FTarget;  // as the caller named it, for messages
  std::string FBuffer;
  int64_t FPosition = 0;
  int64_t FReserved = 0;
  int FError = 0;
};

// Encoding names are ASCII; other characters cannot match any name.
std::string NarrowName(WideStringView Name) {
  std::string Result;
  Result.reserve(Name.size());
  for (WideChar C : Name) Result += C < 0x80 ? char(C) : '\x7F';
  return Result;
}

// Code pages whose bytes mean different characters after a shift sequence.
bool IsStatefulCodePage(uint32_t CodePage) {
  switch (CodePage) {
    case 50220: case 50221: case 50222: case 50225: case 50227: case 50229:  // ISO-2022
    case 52936:                                                              // HZ
    case 65000:                                                              // UTF-7
    case 50930: case 50931: case 50933: case 50935: case 50937: case 50939:  // EBCDIC shift-out/in
      return true;
    default:
      return CodePage >= 57002 && CodePage <= 57011;  // ISCII script switches
  }
}

std::filesystem::path BackupNameOf(const std::filesystem::path& Target, const std::string& BackupExtension) {
  std::filesystem::path Result = Target;
  Result.replace_extension("." + BackupExtension);
  return Result;
}

// Where DecodeUtf8 would first refuse the bytes; N when it would not.
size_t FirstBadUtf8(const uint8_t* P, size_t N) {
  size_t I = 0;
  auto Cont = [&](size_t K) { return I + K < N && (P[I + K] & 0xC0) == 0x80; };
  while (I < N) {
    const uint8_t C = P[I];
    if (C < 0x80) {
      ++I;
    } else if (C >= 0xC2 && C <= 0xDF && Cont(1)) {
      I += 2;
    } else if (C >= 0xE0 && C <= 0xEF && Cont(1) && Cont(2) &&
               (((C & 0x0F) << 12) | ((P[I + 1] & 0x3F) << 6)) >= 0x800) {
      I += 3;
    } else if (C >= 0xF0 && C <= 0xF4 && Cont(1) && Cont(2) && Cont(3)) {
      const uint32_t Cp = ((C & 0x07) << 18) | ((P[I + 1] & 0x3F) << 12);
      if (Cp < 0x10000 || Cp > 0x10FFFF) return I;
      I += 4;
    } else {
      return I;
    }
  }
  return N;
}

// Read without changing it: umask() itself would race with other threads creating files.
mode_t CurrentUmask() {
  if (std::FILE* F = std::fopen("/proc/self/status", "re")) {
    char Line[256];
    while (std::fgets(Line, sizeof(Line), F)) {
      unsigned Mask = 0;
      if (std::sscanf(Line, "Umask: %o", &Mask) == 1) {
        std::fclose(F);
        return static_cast<mode_t>(Mask & 0777);
      }
    }
    std::fclose(F);
  }
  return 022;
}

}  // namespace

// ---- construction and state -----------------------------------------------------------------

TQlTextFile::TQlTextFile() = default;

TQlTextFile::TQlTextFile(const std::filesystem::path& Name) {
  if (!Name.empty()) OpenRead(Name);
}

TQlTextFile::TQlTextFile(const std::filesystem::path& Name, TQlTextFileFormat Format, uint32_t CodePage) {
  if (Format == tffAnsi) {
    SetCodePage(CodePage);
  } else {
    SetFormat(Format);
    FCodePage = CodePage;
  }
  if (!Name.empty()) OpenRead(Name);
}

TQlTextFile::~TQlTextFile() {
  try {
    // Freed while an exception unwinds: the text is incomplete and must not replace the target.
    if (std::uncaught_exceptions() > 0 && FWriteByName && FOut != nullptr) {
      Detach();
      FWriteByName = false;
      std::error_code Ec;
      std::filesystem::remove(FTempFileName, Ec);
      FTempFileName.clear();
      UnregisterPendingFile(FPendingSlot);
      FPendingSlot = -1;
      EndHold();
      return;
    }
    Close();
  } catch (...) {
    // A destructor cannot report; the temporary file is kept when the target could not be replaced.
  }
}

void TQlTextFile::SetFormat(TQlTextFileFormat Value) {
  FFormat = Value;
  FGbkBytes = false;
  UnicodeEscape = false;
  switch (Value) {
    case tffUtf8: FEncodingFamily = efUtf8; break;
    case tffUtf16Le: FEncodingFamily = efUtf16Le; break;
    case tffUtf16Be: FEncodingFamily = efUtf16Be; break;
    default: FEncodingFamily = efAnsi; break;
  }
}

void TQlTextFile::SetCodePage(uint32_t Value) {
  FFormat = tffAnsi;
  FCodePage = Value;
  FGbkBytes = false;
  FEncodingFamily = EncodingFamilyOfCodePage(Value);
}

void TQlTextFile::SetCodePage(TQlNamedCodePage Value) {
  SetCodePage(Value.CodePage);
  FGbkBytes = Value.Gbk;
}

std::string TQlTextFile::GetEncoding() const {
  switch (FFormat) {
    case tffUtf8: return "utf-8";
    case tffUtf16Le:
    case tffUtf16Be: return "UTF-16";
    default: return CodePageName(FCodePage);
  }
}

void TQlTextFile::SetEncoding(WideStringView Name) { SetEncoding(NarrowName(Name)); }

void TQlTextFile::SetEncoding(std::string_view Name) {
  FEncodingFamily = EncodingFamilyOfName(Name);
  if (SameTextAscii(Name, "utf-8")) {
    FFormat = tffUtf8;
    FCodePage = 0;
    FGbkBytes = false;
  } else if (SameTextAscii(Name, "UTF-16") || SameTextAscii(Name, "ISO-10646-UCS-2") || SameTextAscii(Name, "ucs-2")) {
    // A byte order that a mark has set stays.
    if (FFormat != tffUtf16Le && FFormat != tffUtf16Be) FFormat = tffUtf16Le;
    FCodePage = 0;
    FGbkBytes = false;
  } else if (SameTextAscii(Name, "unicode")) {
    FFormat = tffUtf16Le;
    FCodePage = 0;
    FGbkBytes = false;
  } else if (SameTextAscii(Name, "unicodeFFFE")) {
    FFormat = tffUtf16Be;
    FCodePage = 0;
    FGbkBytes = false;
  } else if (const TQlNamedCodePage Page = NamedCodePage(Name); Page.CodePage != 0) {
    FFormat = tffAnsi;
    FCodePage = Page.CodePage;
    FGbkBytes = Page.Gbk;
  }
}

WideString TQlTextFile::GetLineBreak() const {
  if (LineBreaks == lbLf) return u"\n";
  if (LineBreaks == lbCr) return u"\r";
  return u"\r\n";
}

void TQlTextFile::SetBackupExtension(const std::filesystem::path& Name, std::string_view DefaultExt) {
  const std::string Base = RemoveFileExt(Name.string());
  const std::string Full = Name.string();
  if (Base.size() < Full.size() && Full.size() - Base.size() > 1) {
    FBackupExtension.assign(1, '~').append(Full, Base.size() + 1);
  } else {
    if (!DefaultExt.empty() && DefaultExt.front() == '.') DefaultExt.remove_prefix(1);
    FBackupExtension.assign(1, '~').append(DefaultExt);
  }
}

int64_t TQlTextFile::GetPosition() const {
  if (FIn) return FStreamPos;
  if (FOut) return FOut->GetPosition();
  return 0;
}

int TQlTextFile::GetProgress() const {
  if (FSize == 0) return 100;  // nothing to read is all read
  if (FSize < 0 || !FIn) return 0;
  const int64_t Pos = std::clamp<int64_t>(FStreamPos, 0, FSize);
  return static_cast<int>(Pos * 100 / FSize);
}

// ---- reading --------------------------------------------------------------------------------

void TQlTextFile::OpenRead(const std::filesystem::path& Name) {
  Close();
  FileName = Name;
  AttachReadStream(std::make_unique<TFileStream>(ToSystemPath(Name), TFileMode::fmOpenRead));
}

void TQlTextFile::AttachReadStream(TStream& Stream) {
  if (FWriteByName) Discard();  // an unfinished write by name leaves no temporary file behind
  Detach();
  FIn = &Stream;
  FTempFileName.clear();
  FWriteByName = false;
  FStreamPos = Stream.GetPosition();
  try {
    FSize = Stream.GetSize();
  } catch (const Exception&) {
    FSize = -1;
  }
  FBufferCount = 0;
  FBufferPos = 0;
  FAtStart = true;
  FOwesLine = false;
}

void TQlTextFile::AttachReadStream(std::unique_ptr<TStream> Stream) {
  TStream& S = *Stream;
  AttachReadStream(S);
  FOwned = std::move(Stream);
}

void TQlTextFile::TByteBlock::Grow(size_t N) {
  const size_t Capacity = std::max(N, FCapacity + FCapacity / 2);
  std::unique_ptr<char[]> Data(new char[Capacity]);  // not cleared: filled before it is read
  if (FSize) std::memcpy(Data.get(), FData.get(), FSize);
  FData = std::move(Data);
  FCapacity = Capacity;
}

int TQlTextFile::FillBuffer() {
  // An unread tail (one byte of a UTF-16 unit cut by the buffer's end) moves to the front.
  const int Tail = std::max(0, FBufferCount - FBufferPos);
  if (Tail > 0 && FBufferPos > 0) std::memmove(FBuffer.data(), FBuffer.data() + FBufferPos, static_cast<size_t>(Tail));
  FBufferPos = 0;
  FBufferCount = Tail;
  if (FBlockPos < FBlock.size()) {
    const size_t Take = std::min(FBlock.size() - FBlockPos, static_cast<size_t>(BufferSize - Tail));
    std::memcpy(FBuffer.data() + Tail, FBlock.data() + FBlockPos, Take);
    FBlockPos += Take;
    FBufferCount += static_cast<int>(Take);
    return FBufferCount;
  }
  if (!FIn) return Tail;
  int64_t Want = BufferSize - Tail;
  if (FSize >= 0) Want = std::min<int64_t>(Want, std::max<int64_t>(0, FSize - FStreamPos));
  int64_t Got = Want > 0 ? FIn->Read(FBuffer.data() + Tail, Want) : 0;
  if (Got < 0) Got = 0;
  if (Got > Want) Got = Want;
  FStreamPos += Got;
  FBufferCount += static_cast<int>(Got);
  if (FAtStart && FBufferCount > 0) {
    FAtStart = false;
    const uint8_t* B = FBuffer.data();
    if (FBufferCount >= 3 && B[0] == 0xEF && B[1] == 0xBB && B[2] == 0xBF) {
      FFormat = tffUtf8;
      FBufferPos = 3;
      FByteOrderMarkFound = true;
    } else if (FBufferCount >= 2 && B[0] == 0xFE && B[1] == 0xFF) {
      FFormat = tffUtf16Be;
      FBufferPos = 2;
      FByteOrderMarkFound = true;
    } else if (FBufferCount >= 2 && B[0] == 0xFF && B[1] == 0xFE) {
      FFormat = tffUtf16Le;
      FBufferPos = 2;
      FByteOrderMarkFound = true;
    }
    // A stream holding only its mark still reads as one (empty) line.
    if (FByteOrderMarkFound) FOwesLine = true;
  }
  return FBufferCount - FBufferPos;
}

bool TQlTextFile::Eof() {
  if (FDecodedAll) return FDecodedPos >= FDecoded.size() && !FOwesLine;
  if (!FIn) return true;
  if (FBufferPos >= FBufferCount && (FBlockPos < FBlock.size() || FSize < 0 || FStreamPos < FSize)) FillBuffer();
  if (FBufferPos < FBufferCount) return false;
  return !FOwesLine;
}

bool TQlTextFile::NextByte(uint8_t& B) {
  if (FBufferPos >= FBufferCount && FillBuffer() <= 0) return false;
  B = FBuffer[static_cast<size_t>(FBufferPos++)];
  return true;
}

bool TQlTextFile::PeekByte(uint8_t& B) {
  if (FBufferPos >= FBufferCount && FillBuffer() <= 0) return false;
  B = FBuffer[static_cast<size_t>(FBufferPos)];
  return true;
}

// A unit of two bytes in the file's byte order; a single byte left at the very end of the stream
// reads as U+FFFD (taking one byte).
bool TQlTextFile::PeekUnit(WideChar& U) {
  if (FDecodedAll) {
    if (FDecodedPos >= FDecoded.size()) return false;
    U = FDecoded[FDecodedPos];
    return true;
  }
  if (FBufferCount - FBufferPos < 2) FillBuffer();
  const int Left = FBufferCount - FBufferPos;
  if (Left <= 0) return false;
  if (Left == 1) {
    U = 0xFFFD;
    return true;
  }
  const uint8_t B0 = FBuffer[static_cast<size_t>(FBufferPos)];
  const uint8_t B1 = FBuffer[static_cast<size_t>(FBufferPos + 1)];
  U = FFormat == tffUtf16Le ? WideChar(B0 | (B1 << 8)) : WideChar((B0 << 8) | B1);
  return true;
}

bool TQlTextFile::NextUnit(WideChar& U) {
  if (!PeekUnit(U)) return false;
  if (FDecodedAll) {
    ++FDecodedPos;
    FLastUnitSize = 1;
    return true;
  }
  FLastUnitSize = std::min(2, FBufferCount - FBufferPos);
  FBufferPos += FLastUnitSize;
  return true;
}

AnsiString TQlTextFile::ReadAnsiLine(char StopChar) {
  FOwesLine = false;
  FLastCut = false;
  AnsiString Result;
  Result.reserve(256);
  // For a cut without a blank: a ">" met, and where the last "&" and ";" stand (+1, 0 for none).
  bool Tagged = false;
  size_t Amp = 0, Semicolon = 0, Continuations = 0;
  uint8_t B;
  while (NextByte(B)) {
    if (B == '\r') LineBreaks |= lbCr;
    if (B == '\n') LineBreaks |= lbLf;
    if (StopChar == 0) {
      if (B == '\r' || B == '\n') {
        if (KeepLineBreaks) Result += char(B);
        uint8_t Next;
        if (PeekByte(Next) && (Next == '\r' || Next == '\n')) {
          LineBreaks |= Next == '\r' ? lbCr : lbLf;
          if (Next != B) {
            ++FBufferPos;
            if (KeepLineBreaks) Result += char(Next);
          }
        }
        FOwesLine = true;
        return Result;
      }
    } else if (B == static_cast<uint8_t>(StopChar) && !Result.empty()) {
      --FBufferPos;  // the stop character begins the next read
      return Result;
    }
    Result += char(B);
    if (StopChar == 0) continue;
    if (Result.size() >= LongPiece && IsBlankUnit(B)) {
      uint8_t Next;
      FLastCut = PeekByte(Next);
      return Result;
    }
    Tagged |= B == '>';
    if (B == '&') Amp = Result.size();
    if (B == ';') Semicolon = Result.size();
    Continuations = IsUtf8Continuation(B) ? Continuations + 1 : 0;
    if (Result.size() >= BareLongPiece && (Tagged || Result[0] != StopChar) &&
        (Amp <= Semicolon || Result.size() - Amp >= ReferenceReach)) {
      // A piece the input ends with is no cut: nothing follows to join it with.
      uint8_t Next;
      bool Ends = PeekByte(Next);
      if (FFormat == tffUtf8)
        Ends = Ends && (!IsUtf8Continuation(Next) || Continuations >= 4);
      else
        Ends = Ends && B < '0';
      if (Ends) {
        FLastCut = true;
        return Result;
      }
    }
  }
  return Result;
}

WideString TQlTextFile::ReadWideLine(WideChar StopChar) {
  FOwesLine = false;
  FLastCut = false;
  WideString Result;
  Result.reserve(256);
  bool Tagged = false;  // as in ReadAnsiLine
  size_t Amp = 0, Semicolon = 0;
  WideChar U, Next;
  for (;;) {
    if (!NextUnit(U)) break;
    if (U == u'\r') LineBreaks |= lbCr;
    if (U == u'\n') LineBreaks |= lbLf;
    if (StopChar == 0) {
      if (U == u'\r' || U == u'\n') {
        if (KeepLineBreaks) Result += U;
        WideChar Next;
        if (PeekUnit(Next) && (Next == u'\r' || Next == u'\n')) {
          LineBreaks |= Next == u'\r' ? lbCr : lbLf;
          if (Next != U) {
            NextUnit(Next);
            if (KeepLineBreaks) Result += Next;
          }
        }
        FOwesLine = true;
        return Result;
      }
    } else if (U == StopChar && !Result.empty()) {
      // The stop character begins the next read.
      if (FDecodedAll)
        FDecodedPos -= size_t(FLastUnitSize);
      else
        FBufferPos -= FLastUnitSize;
      return Result;
    }
    Result += U;
    if (StopChar == 0) continue;
    if (Result.size() >= LongPiece && IsBlankUnit(U)) {
      FLastCut = PeekUnit(Next);
      return Result;
    }
    Tagged |= U == u'>';
    if (U == u'&') Amp = Result.size();
    if (U == u';') Semicolon = Result.size();
    if (Result.size() >= BareLongPiece && (Tagged || Result[0] != StopChar) &&
        (Amp <= Semicolon || Result.size() - Amp >= ReferenceReach) && !(U >= 0xD800 && U <= 0xDBFF) &&
        PeekUnit(Next)) {
      FLastCut = true;
      return Result;
    }
  }
  return Result;
}

WideString TQlTextFile::ReadLine(WideChar StopChar) {
  if (FAtStart) FillBuffer();  // a byte-order mark sets the format before anything is decoded
  if (FDecodedAll || (FFormat == tffAnsi && IsStatefulCodePage(FCodePage))) {
    if (!FDecodedAll) DecodeRest();
    return ReadWideLine(StopChar);
  }
  switch (FFormat) {
    case tffUtf16Le:
    case tffUtf16Be: return ReadWideLine(StopChar);
    default: break;
  }
  // The byte formats stop only at ASCII characters, which are single bytes in all of them.
  QL_ASSERT(StopChar < 0x80);
  if (FBadBytesAt >= 0) RaiseBadBytes();
  const AnsiString Bytes = ReadAnsiLine(static_cast<char>(StopChar));
  if (FFormat == tffUtf8) {
    WideString Result;
    if (TryUtf8Decode(Bytes, Result)) return Result;
    if (StrictEncoding) {
      const int64_t Unread = std::max(0, FBufferCount - FBufferPos) + static_cast<int64_t>(FBlock.size() - FBlockPos);
      FBadBytesAt = FStreamPos - Unread - static_cast<int64_t>(Bytes.size()) +
                    static_cast<int64_t>(FirstBadUtf8(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()));
      RaiseBadBytes();
    }
    if (FNotUtf8At < 0) {
      const int64_t Unread = std::max(0, FBufferCount - FBufferPos) + static_cast<int64_t>(FBlock.size() - FBlockPos);
      NoteNotUtf8(FStreamPos - Unread - static_cast<int64_t>(Bytes.size()), reinterpret_cast<const uint8_t*>(Bytes.data()),
                  Bytes.size());
    }
  }
  return FGbkBytes ? GbkToWide(Bytes) : AnsiToWide(Bytes, FCodePage);
}

void TQlTextFile::NoteNotUtf8(int64_t ChunkAt, const uint8_t* Bytes, size_t Size) {
  if (FNotUtf8At >= 0) return;
  const size_t Bad = FirstBadUtf8(Bytes, Size);
  if (Bad >= Size) return;
  FNotUtf8At = ChunkAt + static_cast<int64_t>(Bad);
  FNotUtf8Byte = Bytes[Bad];
}

namespace {

// UTF-8 to UTF-16 written to D (room for N units); the units written, or -1 where TryUtf8Decode
// would refuse the bytes. ASCII goes sixteen bytes at a time where the machine allows.
ptrdiff_t DecodeUtf8(const uint8_t* P, size_t N, WideChar* const Out) {
  WideChar* D = Out;
  size_t I = 0;
  for (;;) {
    // Sixteen bytes widened and stored as they are (Out has room: never more units than bytes,
    // and D lags I); kept up to the first byte that is not ASCII, which goes below.
    while (I + 16 <= N) {
      const size_t Ascii = WidenSixteenBytes(reinterpret_cast<const char*>(P + I), D);
      D += Ascii;
      I += Ascii;
      if (Ascii == 16) continue;
      // A letter of two bytes (accented Latin, Greek, Cyrillic...) between ASCII, as most
      // European texts hold them, taken here without leaving the loop.
      const uint8_t C = P[I];
      if (C < 0xC2 || C > 0xDF || I + 1 >= N || (P[I + 1] & 0xC0) != 0x80) break;
      *D++ = WideChar(((C & 0x1F) << 6) | (P[I + 1] & 0x3F));
      I += 2;
    }
    if (I >= N) break;
    const uint8_t C = P[I];
    auto Cont = [&](size_t K) { return I + K < N && (P[I + K] & 0xC0) == 0x80; };
    if (C < 0x80) {
      *D++ = WideChar(C);
      ++I;
    } else if (C >= 0xC2 && C <= 0xDF) {
      if (!Cont(1)) return -1;
      *D++ = WideChar(((C & 0x1F) << 6) | (P[I + 1] & 0x3F));
      I += 2;
    } else if (C >= 0xE0 && C <= 0xEF) {
      if (!Cont(1) || !Cont(2)) return -1;
      const uint32_t Cp = ((C & 0x0F) << 12) | ((P[I + 1] & 0x3F) << 6) | (P[I + 2] & 0x3F);
      if (Cp < 0x800) return -1;  // overlong
      *D++ = WideChar(Cp);
      I += 3;
    } else if (C >= 0xF0 && C <= 0xF4) {
      if (!Cont(1) || !Cont(2) || !Cont(3)) return -1;
      const uint32_t Cp =
          ((C & 0x07) << 18) | ((P[I + 1] & 0x3F) << 12) | ((P[I + 2] & 0x3F) << 6) | (P[I + 3] & 0x3F);
      if (Cp < 0x10000 || Cp > 0x10FFFF) return -1;
      *D++ = WideChar(0xD800 + ((Cp - 0x10000) >> 10));
      *D++ = WideChar(0xDC00 + ((Cp - 0x10000) & 0x3FF));
      I += 4;
    } else {
      return -1;
    }
  }
  return D - Out;
}

// The first Marker in Text at or after From, or npos. The marker begins with the stop
// character, which stands at every chunk: its second character, rarer, is looked for instead.
size_t FindMarker(std::string_view Text, size_t From, std::string_view Marker) {
  if (Marker.size() < 2) return Text.find(Marker, From);
  const char* const Base = Text.data();
  size_t At = From + 1;
  while (At < Text.size()) {
    const void* Hit = std::memchr(Base + At, Marker[1], Text.size() - At);
    if (!Hit) break;
    const size_t Start = static_cast<size_t>(static_cast<const char*>(Hit) - Base) - 1;
    if (Text.compare(Start, Marker.size(), Marker) == 0) return Start;
    At = Start + 2;
  }
  return std::string_view::npos;
}

}  // namespace

void TQlTextFile::RaiseBadBytes() const {
  throw EEncodingError(Format(res::STextFileNotUtf8, {FBadBytesAt}));
}

size_t TQlTextFile::ReadChunks(char StopChar, size_t MinBytes, std::string_view Marker, WideString& Out) {
  if (FBadBytesAt >= 0) RaiseBadBytes();
  if (FAtStart) FillBuffer();  // a byte-order mark sets the format first
  if (FDecodedAll || FFormat != tffUtf8 || !FIn) return 0;
  FLastCut = false;
  // The bytes of the small buffer not yet taken go back in front of the block: they came from
  // it, unless it was used up.
  const size_t Rem = static_cast<size_t>(std::max(0, FBufferCount - FBufferPos));
  if (FBlockPos < FBlock.size()) {
    FBlockPos -= Rem;
  } else {
    FBlock.assign(reinterpret_cast<const char*>(FBuffer.data()) + FBufferPos, Rem);
    FBlockPos = 0;
  }
  FBufferPos = FBufferCount = 0;
  // Whole chunks only: the last one taken ends before a StopChar, or with the input (or after a
  // blank, LongPiece bytes on without a StopChar).
  bool AtEnd = FSize >= 0 && FStreamPos >= FSize;
  bool HasStop = FBlock.size() > FBlockPos + 1 &&
                 std::memchr(FBlock.data() + FBlockPos + 1, StopChar, FBlock.size() - FBlockPos - 1);
  // Without a stop character in a long block, it ends after its last blank (Blank: the position
  // after it, 0 when none is known); each byte is looked at once. Without a blank in a block
  // twice as long, where a character ends (BareUtf8Cut).
  size_t Cut = 0, Blank = 0, BlankScanned = FBlockPos + 1;
  bool Tagged = false;
  while (!AtEnd && (!HasStop || FBlock.size() - FBlockPos < MinBytes)) {
    if (!HasStop) {
      const char* const Data = FBlock.data();
      for (size_t I = FBlock.size(); I > BlankScanned; --I)
        if (IsBlankUnit(static_cast<unsigned char>(Data[I - 1]))) {
          Blank = I;
          break;
        }
      if (!Tagged && FBlock.size() > BlankScanned)
        Tagged = std::memchr(Data + BlankScanned, '>', FBlock.size() - BlankScanned);
      BlankScanned = std::max(BlankScanned, FBlock.size());
      if (Blank && FBlock.size() - FBlockPos >= LongPiece) {
        Cut = Blank;
        break;
      }
      if (!Blank && FBlock.size() - FBlockPos >= BareLongPiece) {
        Cut = BareUtf8Cut(Data, FBlockPos, FBlock.size(), StopChar, Tagged);
        if (Cut) break;
      }
    }
    // What was taken goes once it is the larger part, so that short blocks (a declaration
    // ends one) do not move the rest again and again.
    if (FBlockPos > 0 && FBlockPos >= FBlock.size() - FBlockPos) {
      FBlock.erase_front(FBlockPos);
      if (Blank) Blank -= FBlockPos;
      BlankScanned -= FBlockPos;
      FBlockPos = 0;
    }
    const size_t From = FBlock.size();
    int64_t Want = static_cast<int64_t>(MinBytes);
    if (FSize >= 0) Want = std::min<int64_t>(Want, std::max<int64_t>(0, FSize - FStreamPos));
    int64_t Got = 0;
    if (Want > 0) {
      FBlock.resize(From + static_cast<size_t>(Want));
      Got = FIn->Read(FBlock.data() + From, Want);
      if (Got < 0) Got = 0;
      if (Got > Want) Got = Want;
      FStreamPos += Got;
      FBlock.resize(From + static_cast<size_t>(Got));
    }
    AtEnd = Got == 0 || (FSize >= 0 && FStreamPos >= FSize);
    const size_t Scan = std::max<size_t>(From, 1);
    if (!HasStop && FBlock.size() > Scan) HasStop = std::memchr(FBlock.data() + Scan, StopChar, FBlock.size() - Scan);
  }
  if (FBlockPos >= FBlock.size()) return 0;
  const char* const Base = FBlock.data();
  size_t End = FBlock.size();
  if (Cut)
    End = Cut;
  else if (!AtEnd)
    End = static_cast<size_t>(static_cast<const char*>(memrchr(Base + FBlockPos + 1, StopChar, End - FBlockPos - 1)) - Base);
  // No further than the chunk that begins with Marker.
  if (!Marker.empty()) {
    const size_t M = FindMarker(std::string_view(Base, End), FBlockPos, Marker);
    if (M != std::string_view::npos && M + 1 < End) {
      if (const void* Next = std::memchr(Base + M + 1, StopChar, End - M - 1))
        End = static_cast<size_t>(static_cast<const char*>(Next) - Base);
    }
  }
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Base);
  const size_t Start = FBlockPos;
  if (std::memchr(Bytes + Start, '\r', End - Start)) LineBreaks |= lbCr;
  if (std::memchr(Bytes + Start, '\n', End - Start)) LineBreaks |= lbLf;
  FOwesLine = false;
  // Never more units than bytes; growing only, Out is filled in place from the second block on.
  if (Out.size() < End - Start) Out.resize(End - Start);
  ptrdiff_t Length = DecodeUtf8(Bytes + Start, End - Start, Out.data());
  if (Length < 0) {
    // Some chunk is not UTF-8: each chunk on its own, as ReadLine decodes it.
    size_t Units = 0;
    size_t S = Start;
    while (S < End) {
      const void* Next = S + 1 < End ? std::memchr(Bytes + S + 1, StopChar, End - S - 1) : nullptr;
      const size_t E = Next ? static_cast<size_t>(static_cast<const uint8_t*>(Next) - Bytes) : End;
      if (Out.size() < Units + (E - S)) Out.resize(Units + (E - S));
      const ptrdiff_t N = DecodeUtf8(Bytes + S, E - S, Out.data() + Units);
      if (N >= 0) {
        Units += static_cast<size_t>(N);
      } else if (StrictEncoding) {
        // The chunks before it go to the reader; the next call raises.
        FBadBytesAt = FStreamPos - static_cast<int64_t>(FBlock.size()) + static_cast<int64_t>(S + FirstBadUtf8(Bytes + S, E - S));
        FBlockPos = S;
        if (Units == 0) RaiseBadBytes();
        FLastChunksAt = FStreamPos - static_cast<int64_t>(FBlock.size()) + static_cast<int64_t>(Start);
        FLastChunksEnd = FLastChunksAt + static_cast<int64_t>(S - Start);
        return Units;
      } else {
        if (FNotUtf8At < 0)
          NoteNotUtf8(FStreamPos - static_cast<int64_t>(FBlock.size()) + static_cast<int64_t>(S), Bytes + S, E - S);
        const WideString Chunk = AnsiToWide(std::string_view(Base + S, E - S), FCodePage);
        if (Out.size() < Units + Chunk.size()) Out.resize(Units + Chunk.size());
        std::char_traits<WideChar>::copy(Out.data() + Units, Chunk.data(), Chunk.size());
        Units += Chunk.size();
      }
      S = E;
    }
    Length = static_cast<ptrdiff_t>(Units);
  }
  FLastChunksAt = FStreamPos - static_cast<int64_t>(FBlock.size()) + static_cast<int64_t>(Start);
  FLastChunksEnd = FLastChunksAt + static_cast<int64_t>(End - Start);
  FLastCut = Cut && End == Cut;
  FBlockPos = End;
  return static_cast<size_t>(Length);
}

void TQlTextFile::DecodeRest() {
  std::string Bytes(reinterpret_cast<const char*>(FBuffer.data()) + FBufferPos,
                    static_cast<size_t>(std::max(0, FBufferCount - FBufferPos)));
  FBufferPos = FBufferCount = 0;
  if (FBlockPos < FBlock.size()) Bytes.append(FBlock.data() + FBlockPos, FBlock.size() - FBlockPos);
  FBlock.clear();
  FBlockPos = 0;
  if (FIn) {
    char Block[65536];
    for (;;) {
      int64_t Want = sizeof Block;
      if (FSize >= 0) Want = std::min<int64_t>(Want, FSize - FStreamPos);
      if (Want <= 0) break;
      const int64_t Got = FIn->Read(Block, Want);
      if (Got <= 0) break;
      FStreamPos += std::min(Got, Want);
      Bytes.append(Block, static_cast<size_t>(std::min(Got, Want)));
    }
  }
  FDecoded = FGbkBytes ? GbkToWide(Bytes) : AnsiToWide(Bytes, FCodePage);
  FDecodedPos = 0;
  FDecodedAll = true;
}

bool TQlTextFile::TryUtf8Decode(std::string_view Bytes, WideString& Result) {
  Result.clear();
  Result.reserve(Bytes.size());
  const auto* P = reinterpret_cast<const uint8_t*>(Bytes.data());
  const size_t N = Bytes.size();
  size_t I = 0;
  auto Cont = [&](size_t K) { return I + K < N && (P[I + K] & 0xC0) == 0x80; };
  while (I < N) {
    const uint8_t C = P[I];
    if (C < 0x80) {
      Result += WideChar(C);
      ++I;
    } else if (C >= 0xC2 && C <= 0xDF) {
      if (!Cont(1)) return false;
      Result += WideChar(((C & 0x1F) << 6) | (P[I + 1] & 0x3F));
      I += 2;
    } else if (C >= 0xE0 && C <= 0xEF) {
      if (!Cont(1) || !Cont(2)) return false;
      const uint32_t Cp = ((C & 0x0F) << 12) | ((P[I + 1] & 0x3F) << 6) | (P[I + 2] & 0x3F);
      if (Cp < 0x800) return false;  // overlong
      // Encoded surrogate halves (CESU-8, unpaired halves) are taken as they come.
      Result += WideChar(Cp);
      I += 3;
    } else if (C >= 0xF0 && C <= 0xF4) {
      if (!Cont(1) || !Cont(2) || !Cont(3)) return false;
      const uint32_t Cp =
          ((C & 0x07) << 18) | ((P[I + 1] & 0x3F) << 12) | ((P[I + 2] & 0x3F) << 6) | (P[I + 3] & 0x3F);
      if (Cp < 0x10000 || Cp > 0x10FFFF) return false;
      Result += WideChar(0xD800 + ((Cp - 0x10000) >> 10));
      Result += WideChar(0xDC00 + ((Cp - 0x10000) & 0x3FF));
      I += 4;
    } else {
      return false;  // continuation byte as lead, C0/C1 (overlong ASCII), F5 to FF
    }
  }
  return true;
}

// ---- writing --------------------------------------------------------------------------------

void TQlTextFile::OpenWrite(const std::filesystem::path& Name) {
  Close();
  if (!Name.empty()) FileName = Name;
  // Beside the target when its folder exists, so the finished file can be renamed over it; named
  // after the target and this process, so that a file a killed save left behind is known and the
  // next write of the same target removes it.
  // A link is written through, a dangling one too.
  const std::filesystem::path Target =
      FileName.empty() ? std::filesystem::path("untitled") : FollowLinks(ToSystemPath(FileName));
  std::error_code Ec;
  std::filesystem::path Folder = Target.parent_path();
  if (Folder.empty()) Folder = ".";
  TReplacementFile Made;
  int Error = ENOENT;
  if (!FileName.empty() && std::filesystem::is_directory(Folder, Ec)) Error = Made.Create(Target);
  // A missing or unwritable folder: the temporary folder takes the text.
  if (Error) Error = Made.Create(std::filesystem::path(GetTempFolder()) / Target.filename());
  if (Error) throw EFCreateError(Format(res::SFCreateErrorEx, {Utf8ToWide(FileName.string()), Utf8ToWide(SystemErrorText(Error))}));
  const std::filesystem::path Temp = Made.Name();
  // The lock stays with this object until the file is in place: the stream writes through a copy.
  FHeldFd = Made.Detach();
  const int Fd = ::fcntl(FHeldFd, F_DUPFD_CLOEXEC, 0);
  if (Fd < 0) {
    const int DupError = errno;
    ::unlink(Temp.c_str());
    EndHold();
    throw EFCreateError(Format(res::SFCreateErrorEx, {Utf8ToWide(FileName.string()), Utf8ToWide(SystemErrorText(DupError))}));
  }
  FTempFileName = Temp;
  FPendingSlot = RegisterPendingFile(Temp);
  auto Stream = std::make_unique<TTempFileStream>(Fd, FileName.empty() ? Temp : FileName);
  // The file it replaces tells about how large it will be.
  if (struct stat Old; !FileName.empty() && ::stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode))
    Stream->Reserve(Old.st_size);
  FOut = Stream.get();
  FOwned = std::move(Stream);
  FWriteByName = true;
  FWriteFailed = false;
  FWriteError = 0;
  WriteByteOrderMark();
}

void TQlTextFile::AttachWriteStream(TStream& Stream) {
  Close();
  FOut = &Stream;
  FWriteByName = false;
  FWriteFailed = false;
  WriteByteOrderMark();
}

void TQlTextFile::WriteBytes(const char* Data, size_t Count) {
  if (Count == 0) return;
  if (!FOut) throw EWriteError(res::SWriteError);
  try {
    FOut->WriteBuffer(Data, static_cast<int64_t>(Count));
  } catch (...) {
    FWriteFailed = true;
    throw;
  }
}

void TQlTextFile::WriteByteOrderMark() {
  switch (FFormat) {
    case tffUtf8:
      if (ByteOrderMark == bomUtf8AndUtf16) WriteBytes("\xEF\xBB\xBF", 3);
      break;
    case tffUtf16Le:
      if (ByteOrderMark != bomNever) WriteBytes("\xFF\xFE", 2);
      break;
    case tffUtf16Be:
      if (ByteOrderMark != bomNever) WriteBytes("\xFE\xFF", 2);
      break;
    default: break;
  }
}

void TQlTextFile::WriteText(WideStringView S) {
  if (S.empty()) return;
  std::string Bytes;
  switch (FFormat) {
    case tffAnsi:
      Bytes = UnicodeEscape ? EscapeUnicodeText(S, {}) : FGbkBytes ? WideToGbk(S) : WideToAnsi(S, FCodePage);
      break;
    case tffUtf8: {
      // Narrowed in place into a buffer kept for the next call: at most three bytes a unit
      // (a pair of halves makes four), ASCII eight units at a time where the machine allows.
      std::string& Out = FWriteScratch;
      if (Out.size() < S.size() * 3) Out.resize(S.size() * 3);
      char* D = Out.data();
      const size_t N = S.size();
      size_t I = 0;
      while (I < N) {
        {
          const size_t Ascii = NarrowAsciiPrefix(S.data() + I, N - I, D);
          D += Ascii;
          I += Ascii;
          if (I >= N) break;
        }
        const WideChar U = S[I];
        uint32_t Cp = U;
        if (IsHighSurrogate(U) && I + 1 < N && IsLowSurrogate(S[I + 1])) {
          Cp = 0x10000 + ((uint32_t(U) - 0xD800) << 10) + (uint32_t(S[I + 1]) - 0xDC00);
          ++I;
        }
        // An unpaired half goes out as three bytes, so it survives a round trip.
        if (Cp < 0x80) {
          *D++ = char(Cp);
        } else if (Cp < 0x800) {
          *D++ = char(0xC0 | (Cp >> 6));
          *D++ = char(0x80 | (Cp & 0x3F));
        } else if (Cp < 0x10000) {
          *D++ = char(0xE0 | (Cp >> 12));
          *D++ = char(0x80 | ((Cp >> 6) & 0x3F));
          *D++ = char(0x80 | (Cp & 0x3F));
        } else {
          *D++ = char(0xF0 | (Cp >> 18));
          *D++ = char(0x80 | ((Cp >> 12) & 0x3F));
          *D++ = char(0x80 | ((Cp >> 6) & 0x3F));
          *D++ = char(0x80 | (Cp & 0x3F));
        }
        ++I;
      }
      WriteBytes(Out.data(), static_cast<size_t>(D - Out.data()));
      return;
    }
    case tffUtf16Le:
    case tffUtf16Be:
      Bytes.resize(S.size() * 2);
      for (size_t I = 0; I < S.size(); ++I) {
        const uint8_t Lo = uint8_t(S[I] & 0xFF), Hi = uint8_t(S[I] >> 8);
        Bytes[2 * I] = char(FFormat == tffUtf16Le ? Lo : Hi);
        Bytes[2 * I + 1] = char(FFormat == tffUtf16Le ? Hi : Lo);
      }
      break;
  }
  WriteBytes(Bytes.data(), Bytes.size());
}

void TQlTextFile::WriteLineBreak() {
  const bool Cr = LineBreaks == 0 || (LineBreaks & lbCr);
  const bool Lf = LineBreaks == 0 || (LineBreaks & lbLf);
  if (FFormat == tffAnsi) {
    if (Cr) WriteBytes("\r", 1);
    if (Lf) WriteBytes("\n", 1);
  } else {
    if (Cr) WriteText(u"\r");
    if (Lf) WriteText(u"\n");
  }
}

void TQlTextFile::WriteLine(WideStringView S) {
  WriteText(S);
  WriteLineBreak();
}

void TQlTextFile::WriteLineFormat(WideStringView Fmt, TVarRecs Args) { WriteLine(ql::Format(Fmt, Args)); }

// ---- closing --------------------------------------------------------------------------------

void TQlTextFile::Detach() {
  FBadBytesAt = -1;
  FNotUtf8At = -1;
  FOwned.reset();
  FIn = nullptr;
  FOut = nullptr;
  FBufferCount = 0;
  FBufferPos = 0;
  FByteOrderMarkFound = false;
  FAtStart = false;
  FOwesLine = false;
  FDecoded.clear();
  FDecoded.shrink_to_fit();
  FDecodedPos = 0;
  FDecodedAll = false;
  FBlock.release();
  FBlockPos = 0;
}

void TQlTextFile::Close() {
  const bool ByName = FWriteByName && FOut != nullptr;
  if (ByName) {
    if (auto* Temp = dynamic_cast<TTempFileStream*>(FOut)) {
      if (!Temp->Commit()) FWriteFailed = true;
      if (FWriteFailed) FWriteError = Temp->Error();
    }
  }
  Detach();
  FWriteByName = false;
  if (ByName) FinishWriteByName();
}

void TQlTextFile::FinishWriteByName() {
  std::error_code Ec;
  const auto DropTemp = [&] {
    std::filesystem::remove(FTempFileName, Ec);
    FTempFileName.clear();
    UnregisterPendingFile(FPendingSlot);
    FPendingSlot = -1;
    EndHold();
  };
  if (FileName.empty()) {
    // Nowhere to go: nothing is left behind.
    DropTemp();
    return;
  }
  std::filesystem::path Target = ToSystemPath(FileName);
  const WideString TargetText = Utf8ToWide(FileName.string());
  const bool Exists = std::filesystem::exists(Target, Ec);
  if (Exists && IsReadOnlyFile(Target.string())) {
    DropTemp();
    throw EFCreateError(Format(res::STextFileReadOnly, {TargetText}));
  }
  // A text that did not reach the disk whole never replaces the target, and what did reach it
  // is of no use: the message says why (a full disk), the partial copy goes.
  if (FWriteFailed) {
    DropTemp();
    throw EFCreateError(Format(res::SFCreateErrorEx, {TargetText, Utf8ToWide(SystemErrorText(FWriteError ? FWriteError : EIO))}));
  }
  // The temporary file stays for inspection; it no longer needs removing should a signal come.
  const auto CopyFailed = [&] {
    UnregisterPendingFile(FPendingSlot);
    FPendingSlot = -1;
    EndHold();
    return EFCreateError(Format(res::STextFileCopyFailed, {Utf8ToWide(FTempFileName.string()), TargetText}));
  };
  // Replace the file a link points to, not the link (also where nothing exists yet).
  Target = FollowLinks(Target);
  // Without its backup copy the old file is not replaced: the previous version would be lost.
  // The old file is only ever renamed over below, so it can become the backup itself.
  if (!FBackupExtension.empty() && Exists) {
    const std::filesystem::path Backup = BackupNameOf(Target, FBackupExtension);
    if (const int Error = KeepFileReplacing(Target.string(), Backup.string())) {
      DropTemp();
      throw EFCreateError(Format(res::STextFileBackupFailed, {Utf8ToWide(Backup.string()), TargetText,
                                                             Utf8ToWide(SystemErrorText(Error))}));
    }
  }
  const std::filesystem::path Folder = Target.parent_path();
  if (!Folder.empty() && !std::filesystem::is_directory(Folder, Ec)) {
    try {
      CreateFolderPath(Folder.string());
    } catch (const Exception&) {
      throw CopyFailed();
    }
  }
  // The new file keeps the old one's permissions; a new one gets the usual ones.
  struct stat St;
  mode_t Mode = 0;
  if (::stat(Target.c_str(), &St) == 0) {
    Mode = St.st_mode & 07777;
  } else {
    Mode = 0666 & ~CurrentUmask();
  }
  ::chmod(FTempFileName.c_str(), Mode);
  if (::rename(FTempFileName.c_str(), Target.c_str()) != 0) {
    // Another file system: copy beside the target, then rename there.
    if (errno != EXDEV || !CopyFileOverwrite(FTempFileName.string(), Target.string())) throw CopyFailed();
    ::chmod(Target.c_str(), Mode);
  }
  // The new name reaches the disk too, as the converter's writer has it: a crash now finds the
  // new file under its name, not the old one.
  SyncFolder(Folder.empty() ? std::filesystem::path(".") : Folder);
  FileName.clear();
  DropTemp();
}

void TQlTextFile::EndHold() {
  if (FHeldFd >= 0) ::close(FHeldFd);
  FHeldFd = -1;
}

void TQlTextFile::Discard() {
  const bool ByName = FWriteByName && FOut != nullptr;
  Detach();
  FWriteByName = false;
  if (ByName && !FTempFileName.empty()) {
    std::error_code Ec;
    std::filesystem::remove(FTempFileName, Ec);
    FTempFileName.clear();
    UnregisterPendingFile(FPendingSlot);
    FPendingSlot = -1;
    EndHold();
  }
}

// ---- class functions ------------------------------------------------------------------------

TQlTextFileFormat TQlTextFile::GetFileFormat(const std::filesystem::path& Name) {
  if (HasWildcards(Name.string())) return tffAnsi;
  const std::filesystem::path Path = ToSystemPath(Name);
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Path, Ec)) return tffAnsi;
  WideString Reason;
  const int Fd = OpenRegularFile(Path, Reason);
  if (Fd < 0) return tffAnsi;
  uint8_t B[3] = {0, 0, 0};
  ssize_t Got = 0;
  while (Got < 3) {
    const ssize_t N = ::read(Fd, B + Got, static_cast<size_t>(3 - Got));
    if (N > 0) {
      Got += N;
    } else if (N < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(Fd);
  if (Got >= 3 && B[0] == 0xEF && B[1] == 0xBB && B[2] == 0xBF) return tffUtf8;
  if (Got >= 2 && B[0] == 0xFF && B[1] == 0xFE) return tffUtf16Le;
  if (Got >= 2 && B[0] == 0xFE && B[1] == 0xFF) return tffUtf16Be;
  return tffAnsi;
}

bool TQlTextFile::IsUtf8File(const std::filesystem::path& Name) { return GetFileFormat(Name) == tffUtf8; }

int64_t TQlTextFile::CountLines(const std::filesystem::path& Name) {
  TQlTextFile File(Name);
  int64_t Count = 0;
  while (!File.Eof()) {
    File.ReadLine();
    ++Count;
  }
  return Count;
}

TQlTextFileFormat TQlTextFile::FormatOfEncodingName(std::string_view Name) {
  if (SameTextAscii(Name, "utf-8")) return tffUtf8;
  if (SameTextAscii(Name, "unicode")) return tffUtf16Le;
  if (SameTextAscii(Name, "unicodeFFFE")) return tffUtf16Be;
  return tffAnsi;
}

TQlTextFileFormat TQlTextFile::FormatOfEncodingName(WideStringView Name) { return FormatOfEncodingName(NarrowName(Name)); }

AnsiString TQlTextFile::EscapeUnicodeText(WideStringView S, WideStringView Chars) {
  static constexpr struct {
    WideChar Ch;
    char Letter;
  } Escapes[] = {{u'\\', '\\'}, {u'"', '"'}, {u'\'', '\''}, {8, 'b'}, {9, 't'}, {10, 'n'}, {12, 'f'}, {13, 'r'}};
  static constexpr char Hex[] = "0123456789abcdef";
  AnsiString Result;
  Result.reserve(S.size());
  for (const WideChar C : S) {
    bool Done = false;
    for (const auto& E : Escapes) {
      if (C == E.Ch) {
        if (Chars.find(C) != WideStringView::npos) {
          Result += '\\';
          Result += E.Letter;
        } else {
          Result += char(C);
        }
        Done = true;
        break;
      }
    }
    if (Done) continue;
    if (C > 127) {
      Result += "\\u";
      Result += Hex[(C >> 12) & 0xF];
      Result += Hex[(C >> 8) & 0xF];
      Result += Hex[(C >> 4) & 0xF];
      Result += Hex[C & 0xF];
    } else {
      Result += char(C);
    }
  }
  return Result;
}

}  // namespace ql
