// Text files read and written line by line in an Ansi code page, UTF-8 or UTF-16.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/code_pages.h"
#include "core/format.h"
#include "core/ql_string.h"
#include "core/streams.h"

namespace ql {

class TStream;  // core/streams.h

enum TQlTextFileFormat : uint8_t { tffAnsi, tffUtf8, tffUtf16Le, tffUtf16Be };
inline constexpr int TextFileFormatCount = 4;

// User-facing names of the formats, indexed by the format.
extern const std::array<const char16_t*, TextFileFormatCount> TextFileFormatNames;

// The line-break characters met while reading: a set of these bits.
using TQlLineBreaks = uint8_t;
inline constexpr TQlLineBreaks lbLf = 1;
inline constexpr TQlLineBreaks lbCr = 2;

// In a strict read, bytes that are not what the file's encoding says they are.
QL_EXCEPTION_CLASS(EEncodingError, EReadError);

// Byte-order-mark modes of writing.
inline constexpr uint8_t bomUtf16Only = 0;
inline constexpr uint8_t bomUtf8AndUtf16 = 1;  // the default
inline constexpr uint8_t bomNever = 2;

// Reads through a 256-byte buffer from a stream attached for reading, or writes into a stream.
// A write by name goes into a temporary file beside the target that replaces the target only
// when Close succeeds, so a failed write leaves the old file as it was.
// File names may be stored Windows paths ("C:\x\y.txt"); they reach the file system through
// ToSystemPath (core/file_utils.h).
class TQlTextFile {
 public:
  TQlTextFile();
  // Opens FileName for reading when it is not empty (raises EFOpenError when it cannot).
  explicit TQlTextFile(const std::filesystem::path& FileName);
  // Opens FileName for reading in the given format and code page (a byte-order mark still wins).
  TQlTextFile(const std::filesystem::path& FileName, TQlTextFileFormat Format, uint32_t CodePage);
  ~TQlTextFile();  // Close; errors of a pending write by name are swallowed here, call Close first
  TQlTextFile(const TQlTextFile&) = delete;
  TQlTextFile& operator=(const TQlTextFile&) = delete;

  // --- state ---
  TQlTextFileFormat GetFormat() const { return FFormat; }
  void SetFormat(TQlTextFileFormat Value);  // also switches UnicodeEscape off; CodePage kept
  uint32_t GetCodePage() const { return FCodePage; }
  void SetCodePage(uint32_t Value);  // format becomes tffAnsi
  void SetCodePage(TQlNamedCodePage Value);
  TQlNamedCodePage GetNamedCodePage() const { return {FCodePage, FGbkBytes}; }  // the page an encoding name gives (GBK for "gbk")
  TQlEncodingFamily GetEncodingFamily() const { return FEncodingFamily; }
  std::string GetEncoding() const;  // "utf-8", "UTF-16" or the code page's table name
  void SetEncoding(std::string_view Name);
  void SetEncoding(WideStringView Name);
  bool IsLittleEndian() const { return FFormat != tffUtf16Be; }
  WideString GetLineBreak() const;  // "\r\n", "\n" or "\r" after what was read
  // Backup extension "~ext" from FileName's extension, or "~" + DefaultExt when it has none.
  void SetBackupExtension(const std::filesystem::path& FileName, std::string_view DefaultExt);
  const std::string& GetBackupExtension() const { return FBackupExtension; }
  void SetBackupExtensionText(std::string Value) { FBackupExtension = std::move(Value); }
  const std::filesystem::path& GetTempFileName() const { return FTempFileName; }
  bool GetByteOrderMarkFound() const { return FByteOrderMarkFound; }
  int64_t GetSize() const { return FSize; }
  int64_t GetPosition() const;
  int GetProgress() const;  // whole percent of the read stream; 100 for an empty one
  bool HasStream() const { return FIn != nullptr || FOut != nullptr; }

  // Set directly by callers.
  std::filesystem::path FileName;
  TQlLineBreaks LineBreaks = 0;
  bool KeepLineBreaks = false;
  bool UnicodeEscape = false;
  uint8_t ByteOrderMark = bomUtf8AndUtf16;
  // A UTF-8 read stops at bytes that are not UTF-8 instead of taking them in the code page: the
  // text before them is returned, then EEncodingError says where they are.
  bool StrictEncoding = false;
  // Where a UTF-8 read first took bytes that are not UTF-8 in the code page (its offset in the
  // stream and the byte), so that an error they lead to can name them; -1 when it took none.
  int64_t NotUtf8At() const { return FNotUtf8At; }
  uint8_t NotUtf8Byte() const { return FNotUtf8Byte; }
  uint32_t CodePage() const { return FCodePage; }

  // --- reading ---
  void OpenRead(const std::filesystem::path& Name);
  // Reads from the stream's current position on; Size is taken now.
  void AttachReadStream(TStream& Stream);                  // not owned
  void AttachReadStream(std::unique_ptr<TStream> Stream);  // owned
  bool Eof();
  // The next line without its line break (unless KeepLineBreaks), or with StopChar != 0 the text
  // up to (not including) the next StopChar; see the reading rules in text_file.cpp. Up to a
  // StopChar, a text that runs on for a MiB without one comes in pieces, each ending after a
  // blank (space, tab or line break) once it is that long, or where a character ends once it is
  // twice as long without a blank (where that is allowed: text_file.cpp).
  WideString ReadLine(WideChar StopChar = 0);
  AnsiString ReadAnsiLine(char StopChar = 0);
  WideString ReadWideLine(WideChar StopChar = 0);
  // Bulk form of ReadLine(StopChar) for UTF-8 input: puts at the start of Out, in one piece, the
  // chunks that ReadLine would return one after the other (each a StopChar and the text up to
  // the next one), decoding about MinBytes of input at a time, and returns their length. Out
  // only grows (what stands after that length is left over). It stops after a chunk that begins
  // with Marker (a declaration may switch the encoding). 0, nothing read, where ReadLine must be
  // used (another format, or the input already decoded as a whole). A long text without StopChar
  // comes in pieces as with ReadLine.
  size_t ReadChunks(char StopChar, size_t MinBytes, std::string_view Marker, WideString& Out);
  // Where in the stream the bytes of what the last ReadChunks returned begin and end.
  int64_t LastChunksAt() const { return FLastChunksAt; }
  int64_t LastChunksEnd() const { return FLastChunksEnd; }
  // The text the last ReadLine or ReadChunks returned ends where a long piece was cut, not before
  // a stop character nor at the end of the input: the next read goes on with the same text.
  bool LastPieceCut() const { return FLastCut; }

  // --- writing ---
  // Empty Name keeps the previous FileName.
  void OpenWrite(const std::filesystem::path& Name = {});
  void AttachWriteStream(TStream& Stream);  // not owned; writes at its current position
  void WriteText(WideStringView S);
  // Bytes already in the file's encoding.
  void WriteEncoded(std::string_view Bytes) { WriteBytes(Bytes.data(), Bytes.size()); }
  // A write by name goes to the disk in blocks of this size: bytes handed over in blocks at least
  // as large go out as they are, smaller ones are gathered into a block first (one more copy).
  static constexpr size_t WriteBlockSize = 262144;
  void WriteLineBreak();
  void WriteLine(WideStringView S);
  void WriteLineFormat(WideStringView Fmt, TVarRecs Args);
  void WriteLineFormat(WideStringView Fmt, std::initializer_list<TVarRec> Args) {
    WriteLineFormat(Fmt, TVarRecs(Args.begin(), Args.size()));
  }
  // Finishes a write by name: read-only check, backup, folder creation, replacement of the target.
  // Raises EFCreateError on failure (the temporary file is then kept, except for a read-only target).
  void Close();
  // Detaches; a pending write by name is thrown away with its temporary file.
  void Discard();

  // --- class functions ---
  static TQlTextFileFormat GetFileFormat(const std::filesystem::path& Name);
  static bool IsUtf8File(const std::filesystem::path& Name);
  static int64_t CountLines(const std::filesystem::path& Name);
  static TQlTextFileFormat FormatOfEncodingName(std::string_view Name);
  static TQlTextFileFormat FormatOfEncodingName(WideStringView Name);
  // Backslash escapes for the characters of Chars among \ " ' BS TAB LF FF CR; "\uXXXX" above 127.
  static AnsiString EscapeUnicodeText(WideStringView S, WideStringView Chars);
  // UTF-8 to UTF-16; false (Result unspecified) for bytes that are not UTF-8. Accepts 4-byte
  // sequences and encoded surrogate halves (CESU-8); refuses overlong forms.
  static bool TryUtf8Decode(std::string_view Bytes, WideString& Result);

 private:
  static constexpr int BufferSize = 256;

  void Init();
  int FillBuffer();
  bool NextByte(uint8_t& B);
  bool PeekByte(uint8_t& B);
  bool NextUnit(WideChar& U);
  bool PeekUnit(WideChar& U);
  void DecodeRest();
  void WriteBytes(const char* Data, size_t Count);
  void WriteByteOrderMark();
  void Detach();
  void FinishWriteByName();
  [[noreturn]] void RaiseBadBytes() const;

  std::filesystem::path FTempFileName;
  std::string FBackupExtension;
  bool FByteOrderMarkFound = false;
  TQlTextFileFormat FFormat = tffAnsi;
  uint32_t FCodePage = 0;
  // The encoding came as the name "gbk": its bytes are GBK, while the code page stays the
  // table's for that name (a number set on its own keeps its plain meaning).
  bool FGbkBytes = false;
  TQlEncodingFamily FEncodingFamily = efOther;
  TStream* FIn = nullptr;
  TStream* FOut = nullptr;
  std::unique_ptr<TStream> FOwned;
  int64_t FSize = 0;       // end position of a read stream; -1 when the stream cannot tell
  int64_t FStreamPos = 0;  // position of the read stream after the bytes taken into Buffer
  bool FAtStart = false;   // no byte read since attaching: the first fill looks for a mark
  bool FOwesLine = false;  // a line break or a mark was read: one more (empty) line before Eof
  bool FWriteByName = false;  // OpenWrite: Close replaces FileName with the temporary file
  bool FWriteFailed = false;
  int FWriteError = 0;
  int64_t FLastChunksAt = 0, FLastChunksEnd = 0;
  int64_t FNotUtf8At = -1;
  uint8_t FNotUtf8Byte = 0;
  void NoteNotUtf8(int64_t ChunkAt, const uint8_t* Bytes, size_t Size);
  bool FLastCut = false;
  int64_t FBadBytesAt = -1;  // a strict read: the offset of the bytes that are not UTF-8, once met      // the system's error of a failed write, 0 when it gave none
  int FPendingSlot = -1;    // the temporary file noted for removal should a signal end the process
  int FHeldFd = -1;         // holds the temporary file's lock until it is in place or removed
  void EndHold();
  int FLastUnitSize = 0;
  // Input in a stateful code page (ISO-2022, HZ, UTF-7): decoded as a whole before it is split
  // into lines or chunks, since its shift sequences hold the bytes of the stop characters and
  // their state runs on across lines.
  WideString FDecoded;
  size_t FDecodedPos = 0;
  bool FDecodedAll = false;
  std::string FWriteScratch;  // UTF-8 output of WriteText before it goes to the stream
  // Bytes read ahead: it grows without clearing what it gets, since the stream is read into
  // it at once (clearing cost as much as decoding the bytes).
  class TByteBlock {
   public:
    size_t size() const { return FSize; }
    char* data() { return FData.get(); }
    const char* data() const { return FData.get(); }
    void resize(size_t N) {
      if (N > FCapacity) Grow(N);
      FSize = N;
    }
    void assign(const char* P, size_t N) {
      resize(N);
      if (N) std::memmove(data(), P, N);
    }
    void erase_front(size_t N) {
      if (N < FSize) std::memmove(data(), data() + N, FSize - N);
      FSize = N < FSize ? FSize - N : 0;
    }
    void clear() { FSize = 0; }
    void release() {
      FData.reset();
      FSize = FCapacity = 0;
    }

   private:
    void Grow(size_t N);
    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
  };
  // Input read ahead by ReadChunks and not yet decoded; FillBuffer takes from it first.
  TByteBlock FBlock;
  size_t FBlockPos = 0;
  std::array<uint8_t, BufferSize> FBuffer{};
  int FBufferCount = 0;
  int FBufferPos = 0;
};

}  // namespace ql
