/*
 * Serves one resource as two separate streams: an input view over bytes that are not copied, and
 * an output buffer that grows as fields are written. A reader takes fields through the Read
 * methods, which advance the input position, or the Peek methods, which leave it alone. The Write
 * methods only append to the output, so the two positions drift apart once a translated text has
 * another length. Multi-byte values are built from and split into single bytes, which makes
 * alignment in memory and the host's byte order irrelevant.
 */
#include "targets/windows/win_binary_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/pe_update.h"

namespace ql {

pe::TPeResId ToPeResId(const TResourceValue& Value) {
  return Value.Named ? pe::TPeResId::Text(Utf8ToWide(Value.Name)) : pe::TPeResId::Number(Value.Id);
}

TResourceValue FromPeResId(const pe::TPeResId& Id) {
  return Id.Named ? TResourceValue::Text(WideToUtf8(Id.Name)) : TResourceValue::Number(Id.Id);
}

// ---- TWinBinaryInputStream ---------------------------------------------------------------------

TWinBinaryInputStream::TWinBinaryInputStream(const pe::TPeModule* Module, TResourceValue ResType,
                                             TResourceValue ResName, uint16_t Language)
    : Module(Module), ResType(std::move(ResType)), ResName(std::move(ResName)), Language(Language) {
  // Without a module, or when the look-up finds nothing, FData stays empty: the size is 0 and each
  // read returns 0.
  if (!Module) return;
  // The this-> is needed: the parameters hide the members of the same names and were already moved
  // from in the initializer list.
  if (const pe::TPeResLanguage* Found = Module->Find(ToPeResId(this->ResType), ToPeResId(this->ResName)))
    FData = Found->Data;
}

TWinBinaryInputStream::TWinBinaryInputStream(std::string_view Data, TResourceValue ResType, TResourceValue ResName)
    : Module(nullptr), ResType(std::move(ResType)), ResName(std::move(ResName)), Language(0), FData(Data) {}

int64_t TWinBinaryInputStream::Read(void* Buffer, int64_t Count) {
  // Seek may have left the position beyond the end; this test also keeps N below from becoming
  // negative.
  if (Count <= 0 || FPosition >= GetSize()) return 0;
  const int64_t N = std::min<int64_t>(Count, GetSize() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TWinBinaryInputStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = 0;
  if (Origin == TSeekOrigin::soCurrent) Base = FPosition;
  if (Origin == TSeekOrigin::soEnd) Base = GetSize();
  const int64_t Next = Base + Offset;
  // Only a negative result is refused, and before FPosition changes. A position past the end is
  // legal, and ReadFixedAnsi relies on that.
  if (Next < 0) throw EStreamError(u"Invalid stream position");
  FPosition = Next;
  return FPosition;
}

// ---- TWinBinaryStream --------------------------------------------------------------------------

TWinBinaryStream::TWinBinaryStream(const pe::TPeModule* Module, TLanguage* Language, uint8_t Mode, uint16_t LangId,
                                   const TResourceValue& ResName, const TResourceValue& ResType)
    : Module(Module), ResType(ResType), LangId(LangId), Mode(Mode), Language(Language) {
  // Just one of ResName and ResId is filled. GetResNameText tells them apart by whether ResName is
  // empty.
  if (ResName.Named) this->ResName = ResName.Name;
  else ResId = ResName.Id;
  Input = std::make_unique<TWinBinaryInputStream>(Module, ResType, ResName, LangId);
  Output = std::make_unique<TWinBinaryOutputStream>();
}

TWinBinaryStream::TWinBinaryStream(std::string_view Data, TLanguage* Language, uint8_t Mode, uint16_t LangId,
                                   const TResourceValue& ResName, const TResourceValue& ResType)
    : Module(nullptr), ResType(ResType), LangId(LangId), Mode(Mode), Language(Language) {
  if (ResName.Named) this->ResName = ResName.Name;
  else ResId = ResName.Id;
  Input = std::make_unique<TWinBinaryInputStream>(Data, ResType, ResName);
  Output = std::make_unique<TWinBinaryOutputStream>();
}

TWinBinaryStream::~TWinBinaryStream() = default;

AnsiString TWinBinaryStream::GetResNameText() const { return ResName.empty() ? std::to_string(ResId) : ResName; }

// Seeking by 0 from the current position reports it without moving. The comparison is >= because
// the position can lie beyond the end.
bool TWinBinaryStream::Eof() const { return Input->Seek(0, TSeekOrigin::soCurrent) >= Input->GetSize(); }

int64_t TWinBinaryStream::GetPosition() const { return Input->Seek(0, TSeekOrigin::soCurrent); }

namespace {

// The byte at Position of Data, 0 past its end.
uint8_t ByteAt(std::string_view Data, int64_t Position) {
  return Position >= 0 && static_cast<uint64_t>(Position) < Data.size() ? static_cast<uint8_t>(Data[static_cast<size_t>(Position)]) : 0;
}

}  // namespace

uint16_t TWinBinaryStream::PeekWord() const {
  const int64_t P = GetPosition();
  // The low byte comes first: 34 12 gives 0x1234. With a single byte left the high half is 0.
  return static_cast<uint16_t>(ByteAt(Input->Data(), P) | ByteAt(Input->Data(), P + 1) << 8);
}

uint32_t TWinBinaryStream::PeekDWord() const {
  const int64_t P = GetPosition();
  uint32_t V = 0;
  // Goes from the highest byte down, so 01 00 FF FF becomes 0xFFFF0001, the value ReadDialogHeader
  // tests for.
  for (int I = 3; I >= 0; --I) V = V << 8 | ByteAt(Input->Data(), P + I);
  return V;
}

AnsiString TWinBinaryStream::PeekBytes(int64_t Count) const {
  if (Count <= 0) return {};
  const int64_t P = GetPosition();
  const int64_t Available = std::max<int64_t>(0, Input->GetSize() - P);
  // The empty branch matters when P is past the end, where substr would throw. With 10 bytes,
  // position 8 and Count 5, this takes 2 bytes and the next step adds 3 zeros.
  AnsiString Bytes(Available ? Input->Data().substr(static_cast<size_t>(P), static_cast<size_t>(std::min(Count, Available)))
                             : std::string_view());
  // Missing bytes count as zero, without a huge allocation for a forged count.
  if (Count > Available) Bytes.append(static_cast<size_t>(std::min<int64_t>(Count - Available, 1 << 20)), '\0');
  // The padding is capped at 1 MiB, so the result can be shorter than Count; use its own size.
  return Bytes;
}

WideString TWinBinaryStream::PeekWideStringAt(uint16_t Offset) const {
  WideString Text;
  const std::string_view Data = Input->Data();
  // Offset counts bytes, not characters. The P + 1 bound leaves out a lone last byte.
  for (int64_t P = GetPosition() + Offset; P + 1 < static_cast<int64_t>(Data.size()); P += 2) {
    const char16_t C = static_cast<char16_t>(ByteAt(Data, P) | ByteAt(Data, P + 1) << 8);
    if (C == 0) break;
    Text += C;
  }
  return Text;
}

// Moves the position only by the bytes that exist, so it stops at the end of the data, unlike
// ReadFixedAnsi, which moves on by the full Count.
void TWinBinaryStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  const int64_t Got = Input->Read(Buffer, Count);
  if (Got < Count) std::memset(static_cast<char*>(Buffer) + Got, 0, static_cast<size_t>(Count - Got));
}

uint8_t TWinBinaryStream::ReadByte() {
  uint8_t V = 0;
  ReadBuffer(&V, 1);
  return V;
}

uint16_t TWinBinaryStream::ReadWord() {
  uint8_t B[2];
  ReadBuffer(B, 2);
  return static_cast<uint16_t>(B[0] | B[1] << 8);
}

int16_t TWinBinaryStream::ReadSmallInt() { return static_cast<int16_t>(ReadWord()); }

uint32_t TWinBinaryStream::ReadDWord() {
  uint8_t B[4];
  ReadBuffer(B, 4);
  // The top byte is widened before its shift, since shifting it as an int could reach the sign
  // bit.
  return static_cast<uint32_t>(B[0] | B[1] << 8 | B[2] << 16) | static_cast<uint32_t>(B[3]) << 24;
}

AnsiString TWinBinaryStream::ReadAnsiString(uint8_t* Terminator) {
  AnsiString Text;
  if (Terminator) *Terminator = 0;
  // The end has to be tested separately from the zero, because ReadByte also gives 0 once the data
  // is used up.
  while (!Eof()) {
    const uint8_t C = ReadByte();
    if (C == 0) {
      if (Terminator) *Terminator = C;
      break;
    }
    Text += static_cast<char>(C);
  }
  return Text;
}

WideString TWinBinaryStream::ReadWideString(uint16_t* Terminator) {
  WideString Text;
  if (Terminator) *Terminator = 0;
  while (Input->GetSize() - GetPosition() >= 2) {
    const uint16_t C = ReadWord();
    if (C == 0) {
      if (Terminator) *Terminator = C;
      return Text;
    }
    Text += static_cast<char16_t>(C);
  }
  // A last odd byte is no unit: the text ends with the data.
  if (!Eof()) ReadByte();
  return Text;
}

AnsiString TWinBinaryStream::ReadFixedAnsi(int64_t Count) {
  if (Count <= 0) return {};
  const int64_t Limit = std::max<int64_t>(0, Input->GetSize() - GetPosition());
  // Sized by what remains, not by Count, so a huge count from the data allocates nothing here.
  AnsiString Text(static_cast<size_t>(std::min(Count, Limit)), '\0');
  ReadBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  // Past the end: the missing bytes count as zero without a huge allocation ahead of them.
  if (Count > Limit) {
    Text.append(static_cast<size_t>(std::min<int64_t>(Count - Limit, 1 << 20)), '\0');
    // ReadBuffer stopped at the end; this adds the missing part even where the padding was capped.
    // With 10 bytes, position 8 and Count 5, the position ends at 13.
    Input->Seek(GetPosition() + (Count - Limit), TSeekOrigin::soBeginning);
  }
  return Text;
}

WideString TWinBinaryStream::ReadFixedWide(int64_t Count) {
  if (Count <= 0) return {};
  const AnsiString Bytes = ReadFixedAnsi(2 * Count);
  WideString Text(Bytes.size() / 2, u'\0');
  // The casts to uint8_t prevent sign extension where char is signed: a low byte 0xE9 would
  // otherwise turn into 0xFFE9.
  for (size_t I = 0; I < Text.size(); ++I)
    Text[I] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | static_cast<uint8_t>(Bytes[2 * I + 1]) << 8);
  return Text;
}

void TWinBinaryStream::ReadNameOrOrdinal(uint16_t& Ordinal, WideString& Name) {
  Name.clear();
  Ordinal = 0;
  // Peeking first leaves the word in place for ReadWideString when it is the first character of a
  // name. FF FF 80 00 gives ordinal 0x80.
  if (PeekWord() == 0xFFFF) {
    ReadWord();
    Ordinal = ReadWord();
  } else {
    Name = ReadWideString();
  }
}

AnsiString TWinBinaryStream::ReadAlignment() {
  // Counted from the start of the resource, not from a memory address. Position 6 leaves 2, so 2
  // bytes are read; position 8 reads none.
  const int64_t Rest = GetPosition() % 4;
  return Rest == 0 ? AnsiString() : ReadFixedAnsi(4 - Rest);
}

void TWinBinaryStream::WriteBuffer(const void* Buffer, int64_t Count) {
  // An empty text may have a null data pointer; the test keeps it from reaching Output.
  if (Count > 0) Output->WriteBuffer(Buffer, Count);
}

void TWinBinaryStream::WriteByte(uint8_t Value) { WriteBuffer(&Value, 1); }

void TWinBinaryStream::WriteWord(uint16_t Value) {
  const uint8_t B[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
  WriteBuffer(B, 2);
}

void TWinBinaryStream::WriteDWord(uint32_t Value) {
  const uint8_t B[4] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8), static_cast<uint8_t>(Value >> 16),
                        static_cast<uint8_t>(Value >> 24)};
  WriteBuffer(B, 4);
}

void TWinBinaryStream::WriteAnsiString(std::string_view Text) {
  WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  WriteByte(0);
}

void TWinBinaryStream::WriteWideString(WideStringView Text) {
  for (char16_t C : Text) WriteWord(static_cast<uint16_t>(C));
  WriteWord(0);
}

void TWinBinaryStream::WriteFixedAnsi(std::string_view Text, int64_t Count) {
  if (Count <= 0) return;
  // A longer text is cut to Count and gets no terminator; "ab" with Count 4 is written as 61 62 00
  // 00.
  const int64_t Own = std::min<int64_t>(Count, static_cast<int64_t>(Text.size()));
  WriteBuffer(Text.data(), Own);
  for (int64_t I = Own; I < Count; ++I) WriteByte(0);
}

void TWinBinaryStream::WriteFixedWide(WideStringView Text, int64_t Count) {
  // Count is in 16-bit units, so 2 * Count bytes are written.
  for (int64_t I = 0; I < Count; ++I)
    WriteWord(static_cast<size_t>(I) < Text.size() ? static_cast<uint16_t>(Text[static_cast<size_t>(I)]) : 0);
}

void TWinBinaryStream::WriteNameOrOrdinal(uint16_t Ordinal, WideStringView Name) {
  // Ordinal 0 selects the text form. Where an ordinal of 0 must survive, a separate flag is
  // needed, as in WriteNameOrOrdinalField.
  if (Ordinal != 0) {
    WriteWord(0xFFFF);
    WriteWord(Ordinal);
  } else {
    WriteWideString(Name);
  }
}

// Uses the output's own position: copying the padding read from the input would misalign the next
// item after a text changed length.
void TWinBinaryStream::WriteAlignment() {
  while (Output->GetPosition() % 4 != 0) WriteByte(0);
}

}  // namespace ql
