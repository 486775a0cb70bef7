// Byte streams, in memory and over files, with little-endian readers and writers, and their
// exceptions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/exceptions.h"
#include "core/ql_string.h"

namespace ql {

QL_EXCEPTION_CLASS(EStreamError, Exception);
QL_EXCEPTION_CLASS(EReadError, EStreamError);
QL_EXCEPTION_CLASS(EWriteError, EStreamError);
QL_EXCEPTION_CLASS(EFOpenError, EStreamError);
QL_EXCEPTION_CLASS(EFCreateError, EStreamError);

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

}  // namespace ql
