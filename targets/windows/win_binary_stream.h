// One resource's bytes read field by field, and the localized resource written in the same pass.
// All values are little-endian. Reads past the end deliver zeros for the missing bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/ql_string.h"
#include "core/streams.h"
#include "targets/windows/win_resources.h"

namespace ql {

class TLanguage;
namespace pe {
class TPeModule;
struct TPeResId;
}  // namespace pe

// Resource types and names between the platform's form (UTF-16 texts) and ours (narrow texts).
pe::TPeResId ToPeResId(const TResourceValue& Value);
TResourceValue FromPeResId(const pe::TPeResId& Id);

// A read-only stream over the data of one resource of a loaded module; writes do nothing.
class TWinBinaryInputStream : public TStream {
 public:
  TWinBinaryInputStream(const pe::TPeModule* Module, TResourceValue ResType, TResourceValue ResName, uint16_t Language);
  // Over bytes the caller keeps alive, with no module behind them.
  TWinBinaryInputStream(std::string_view Data, TResourceValue ResType, TResourceValue ResName);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }

  std::string_view Data() const { return FData; }

  const pe::TPeModule* Module;
  TResourceValue ResType;
  TResourceValue ResName;
  uint16_t Language;  // kept for information: the look-up does not use it

 private:
  std::string_view FData;  // inside the module's mapping
  int64_t FPosition = 0;
};

// Collects the bytes written.
class TWinBinaryOutputStream : public TMemoryStream {};

class TWinBinaryStream {
 public:
  // Finds the resource (ResType, ResName) in Module; none (or no module) gives an empty input.
  TWinBinaryStream(const pe::TPeModule* Module, TLanguage* Language, uint8_t Mode, uint16_t LangId,
                   const TResourceValue& ResName, const TResourceValue& ResType);
  // Over the bytes of one resource that the caller keeps alive.
  TWinBinaryStream(std::string_view Data, TLanguage* Language, uint8_t Mode, uint16_t LangId,
                   const TResourceValue& ResName, const TResourceValue& ResType);
  ~TWinBinaryStream();

  AnsiString GetResNameText() const;  // ResName, or ResId in decimal
  bool IsLocalizing() const { return Mode == 1; }
  bool Eof() const;
  int64_t GetPosition() const;

  // Looking ahead, relative to the input position.
  uint16_t PeekWord() const;
  uint32_t PeekDWord() const;
  AnsiString PeekBytes(int64_t Count) const;
  WideString PeekWideStringAt(uint16_t Offset) const;

  // Reading.
  void ReadBuffer(void* Buffer, int64_t Count);
  uint8_t ReadByte();
  uint16_t ReadWord();
  int16_t ReadSmallInt();
  uint32_t ReadDWord();
  // Zero-terminated texts; Terminator gets the terminating unit (0 when the data ended first).
  AnsiString ReadAnsiString(uint8_t* Terminator = nullptr);
  WideString ReadWideString(uint16_t* Terminator = nullptr);
  AnsiString ReadFixedAnsi(int64_t Count);
  WideString ReadFixedWide(int64_t Count);
  // 0xFFFF and an ordinal (Name empty), or a zero-terminated text (Ordinal 0).
  void ReadNameOrOrdinal(uint16_t& Ordinal, WideString& Name);
  // The 0 to 3 bytes up to the next multiple of 4 of the input position.
  AnsiString ReadAlignment();

  // Writing, appended to Output.
  void WriteBuffer(const void* Buffer, int64_t Count);
  void WriteByte(uint8_t Value);
  void WriteWord(uint16_t Value);
  void WriteSmallInt(int16_t Value) { WriteWord(static_cast<uint16_t>(Value)); }
  void WriteDWord(uint32_t Value);
  void WriteAnsiString(std::string_view Text);
  void WriteWideString(WideStringView Text);
  // Exactly Count units from Text, zeros after its end.
  void WriteFixedAnsi(std::string_view Text, int64_t Count);
  void WriteFixedWide(WideStringView Text, int64_t Count);
  void WriteNameOrOrdinal(uint16_t Ordinal, WideStringView Name);
  // Zeros up to the next multiple of 4 of the output position.
  void WriteAlignment();

  const pe::TPeModule* Module;
  TResourceValue ResType;
  uint16_t ResId = 0;
  AnsiString ResName;
  uint16_t LangId;
  uint8_t Mode;
  TLanguage* Language;  // not owned
  std::unique_ptr<TWinBinaryInputStream> Input;
  std::unique_ptr<TWinBinaryOutputStream> Output;
};

}  // namespace ql
