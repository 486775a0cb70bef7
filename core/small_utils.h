// Helpers many modules share: three-way comparisons of field values, rectangles and numbers,
// byte streams (memory and file) with little-endian writers, a directory listing, a path
// splitter and the Yes/No confirmation. The drawing helpers live with the user interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/time_stamp.h"

namespace ql {

class TVarRec;

// ---- Geometry -------------------------------------------------------------------------------

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

void MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TRect& Rect);
// Swaps Left/Right and Top/Bottom where they are reversed; answers the rectangle.
TRect& NormalizeRect(TRect& Rect);

// The smallest / largest value (the first one wins ties). An empty list is a caller's fault and
// raises EAssertionFailed instead of reading outside the list.
int32_t MinOf(std::span<const int32_t> Values);
int32_t MaxOf(std::span<const int32_t> Values);
inline int32_t MinOf(std::initializer_list<int32_t> Values) { return MinOf(std::span<const int32_t>(Values.begin(), Values.size())); }
inline int32_t MaxOf(std::initializer_list<int32_t> Values) { return MaxOf(std::span<const int32_t>(Values.begin(), Values.size())); }

// Head := the first Count characters of S; S := the rest. A Count past the end takes everything,
// a negative Count takes nothing.
void SplitHead(AnsiString& S, int Count, AnsiString& Head);
void SplitHead(WideString& S, int Count, WideString& Head);

// ---- Three-way comparisons (-1, 0, 1) of the value types of row fields ------------------------

int CompareIntegers(int32_t A, int32_t B);
// Boolean bytes compared on their low 7 bits, so 1 and 129 are equal.
int CompareBooleans(uint8_t A, uint8_t B);
int CompareColors(int32_t A, int32_t B);
int CompareWords(uint16_t A, uint16_t B);
// Currency values: 64-bit fixed point with four decimals.
int CompareCurrencies(int64_t A, int64_t B);
int CompareFloats(long double A, long double B);
int ComparePoints(const TPoint& A, const TPoint& B);
int CompareSizes(const TSize& A, const TSize& B);
// Byte strings, case-sensitive and ordinal (bytes as unsigned values).
int CompareStrings(std::string_view A, std::string_view B);
// Wide strings, case-sensitive, by the user's default locale; 0 only for the same text.
int CompareWideStrings(WideStringView A, WideStringView B);
// Direction 1: CompareWideStrings; 2: its negation; anything else: 0.
int CompareWideStringsSorted(WideStringView A, WideStringView B, int Direction);

// ---- Confirmation ---------------------------------------------------------------------------

// Asks Yes/No through the process's user-interaction service; true for Yes.
bool ConfirmDlg(const WideString& Message);
bool ConfirmDlgFmt(WideStringView Pattern, std::initializer_list<TVarRec> Args);

// ---- Streams --------------------------------------------------------------------------------

QL_EXCEPTION_CLASS(EStreamError, Exception);
QL_EXCEPTION_CLASS(EReadError, EStreamError);
QL_EXCEPTION_CLASS(EWriteError, EStreamError);
QL_EXCEPTION_CLASS(EFOpenError, EStreamError);
QL_EXCEPTION_CLASS(EFCreateError, EStreamError);
QL_EXCEPTION_CLASS(EInOutError, Exception);

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A seekable byte stream. Read answers how many bytes it gave (fewer at the end); the
// *Buffer/typed readers raise EReadError ("Stream read error") when the bytes are not there.
class TStream {
 public:
  virtual ~TStream() = default;
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // Answers the new position; a negative position raises EStreamError.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t GetSize();

  int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
  // Bytes between the position and the end (0 when positioned past the end).
  int64_t Remaining();

  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Exactly Count bytes; EReadError before reading anything when fewer remain.
  AnsiString ReadBytes(int64_t Count);
  AnsiString ReadToEnd();
  void WriteBytes(std::string_view Bytes) { WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size())); }
  uint8_t ReadByte();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
  void WriteByte(uint8_t Value) { WriteBuffer(&Value, 1); }
  void WriteUInt16(uint16_t Value);
  void WriteUInt32(uint32_t Value);
  void WriteInt32(int32_t Value) { WriteUInt32(static_cast<uint32_t>(Value)); }
  // Copies Count bytes from Source's position; Count 0 copies the whole of Source from its start.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(AnsiString Data) : FData(std::move(Data)) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }

  void SetSize(int64_t NewSize);
  void Clear();
  const AnsiString& DataString() const { return FData; }
  const uint8_t* Memory() const { return reinterpret_cast<const uint8_t*>(FData.data()); }
  // Replaces the content with the rest of Stream / the file's bytes; position 0.
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::filesystem::path& FileName);
  void SaveToStream(TStream& Stream) const;
  void SaveToFile(const std::filesystem::path& FileName) const;

 private:
  AnsiString FData;
  int64_t FPosition = 0;
};

enum class TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// Opens FileName for reading (ReadWrite: and writing) when it is a regular file, without waiting
// for a writer of a named pipe or on a device: the descriptor, or -1 with Reason (the system's
// text, "Is a directory" for a folder, SNotRegularFile for the rest).
int OpenRegularFile(const std::filesystem::path& FileName, WideString& Reason, bool ReadWrite = false);

// A stream over a file. Opening failures raise EFOpenError / EFCreateError with the reason; a
// file opened for reading must be a regular file.
class TFileStream : public TStream {
 public:
  TFileStream(const std::filesystem::path& FileName, TFileMode Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

 private:
  std::FILE* FFile = nullptr;
};

// Memory stream with the little-endian writers of binary resource templates.
class TMyMemoryStream : public TMemoryStream {
 public:
  void WriteWord(uint16_t Value) { WriteUInt16(Value); }
  void WriteSmallInt(int16_t Value) { WriteUInt16(static_cast<uint16_t>(Value)); }
  void WriteDWord(uint32_t Value) { WriteUInt32(Value); }
  // The UTF-16 code units of Text, then a 0 word.
  void WriteWideString(WideStringView Text);
};

// ---- Directory listing and path splitting --------------------------------------------------

class TMyDirItem : public TQlObject {
  QL_CLASS(TMyDirItem, TQlObject)

 public:
  TDateTime Time = 0;  // modification time, local
  int32_t Size = 0;    // bytes; larger files report the 32-bit maximum
  AnsiString Name;
};

class TMyDir : public TQlObject {
  QL_CLASS(TMyDir, TQlObject)

 public:
  AnsiString Mask = "*.*";  // wildcards; "*.*" matches every name, letter case is ignored
  uint8_t Kind = 0;         // 0 files, 1 directories, anything else every entry
  AnsiString Directory;

  // Enters Directory (the process's current directory changes) and appends the matching
  // entries, in name order; a folder that cannot be entered raises EInOutError.
  void Read();
  void Clear() override { FItems.Clear(); }
  int GetCount() const { return FItems.Count(); }
  TMyDirItem* GetItem(int Index) const { return FItems.ItemAs<TMyDirItem>(Index); }

 private:
  TMyList FItems;
};

class TMyFileName : public TQlObject {
  QL_CLASS(TMyFileName, TQlObject)

 public:
  AnsiString Root;
  std::vector<AnsiString> Directories;
  AnsiString Name;

  void Assign(const TQlObject& Source) override;
  // Splits at backslashes (and, on this platform, slashes too): the root up to and including the
  // first separator, each further folder, and the name after the last separator.
  void SetFileName(const AnsiString& Path);
  int GetDirectoryCount() const { return static_cast<int>(Directories.size()); }
  const AnsiString& GetDirectory(int Index) const { return Directories.at(static_cast<size_t>(Index)); }
  // Enters Root, then creates (when missing) and enters each folder; EInOutError on failure. The
  // process is left in the last folder.
  void CreateDirectories();
};

}  // namespace ql
