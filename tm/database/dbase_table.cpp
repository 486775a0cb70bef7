#include "tm/database/dbase_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "core/code_pages.h"
#include "core/str_utils.h"
#include "core/time_stamp.h"
#include "tm/database/dbase_index.h"
#include "tm/database/file_window.h"
#include "tm/database/ql_database.h"
#include "tm/database/sql_engine.h"
#include "tm/database/sqlite_statement.h"
#include "tm/database/table_folder_files.h"

namespace ql::dbase {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const AnsiString& Message) { throw QlDBException(Utf8ToWide(Message)); }

unsigned U8(std::string_view B, size_t At) { return static_cast<unsigned char>(B[At]); }
unsigned U16(std::string_view B, size_t At) { return U8(B, At) | U8(B, At + 1) << 8; }
uint32_t U32(std::string_view B, size_t At) { return U16(B, At) | static_cast<uint32_t>(U16(B, At + 2)) << 16; }
void Put32(std::string& B, size_t At, uint32_t Value) {
  for (int I = 0; I < 4; ++I) B[At + static_cast<size_t>(I)] = static_cast<char>(Value >> (8 * I) & 0xFF);
}

std::string ReadWhole(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  if (!In) Fail("Cannot read the table " + File.string());
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A side file read whole; one this process may not read says so with the cause, named as what it
// is ("memo file").
std::string ReadSideWhole(const fs::path& File, const char* What) {
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) Fail(std::string("The ") + What + " " + File.string() + " cannot be read: " + strerror(errno));
  ::close(Fd);
  std::ifstream In(File, std::ios::binary);
  if (!In) Fail(std::string("The ") + What + " " + File.string() + " cannot be read: " + strerror(errno));
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A file of the folder whose name equals Stem + Extension ignoring case; empty when none (a
// folder, a pipe or a device of that name is none: reading it could wait for ever).
fs::path Sibling(const fs::path& Folder, const AnsiString& Stem, const AnsiString& Extension) {
  std::error_code E;
  for (const std::string& Name : tablefolder::NamesStarting(Folder, Stem + Extension))
    if (Name.size() == Stem.size() + Extension.size() && fs::is_regular_file(Folder / Name, E)) return Folder / Name;
  return {};
}

// A field that keeps its value in the memo file: its record holds the block number, as ten
// digits, or in four bytes in Visual FoxPro. dBase's B is a binary memo; Visual FoxPro's a double.
bool IsMemoField(const TField& F) {
  return F.Type == 'M' || F.Type == 'G' || F.Type == 'P' || F.Type == 'W' || (F.Type == 'B' && F.Length == 10);
}
// A field whose value is bytes, not text in the table's code page.
bool IsBinaryField(const TField& F) {
  switch (F.Type) {
    case 'C':
    case 'V':
    case 'M': return (F.Flags & FieldBinary) != 0;
    case 'Q':
    case 'G':
    case 'P':
    case 'W': return true;
    case 'B': return F.Length == 10;
    default: return false;
  }
}
bool IsTextField(const TField& F) { return (F.Type == 'C' || F.Type == 'V' || F.Type == 'M') && !IsBinaryField(F); }

// Visual FoxPro counts a date time's days as Julian day numbers: day 2415019 is 30 December 1899,
// TDateTime's day 0; those before 1 January 1 and after 31 December 9999 are none.
constexpr int64_t JulianDayOfDateTimeZero = 2415019, FirstJulianDay = 1721426, LastJulianDay = 5373484;

// A table file with its layout, checked against its bytes: in memory whole (to be written), or
// its header alone with its records read through a window of the file as a reader takes them.
struct TFile {
  std::string Bytes;
  fs::path Path;
  uint64_t Size = 0;  // the file's
  TFileWindow* Window = nullptr;  // the records' when Bytes holds the header alone
  unsigned HeaderLength = 0, RecordLength = 0;
  uint32_t Count = 0;
  int Version = 0;
  TDialect Dialect = TDialect::DBase3;
  int Ldid = 0;
  int CodePage = 1252;
  AnsiString CodePageNote;
  std::vector<TField> Fields;  // every field, the system field of null flags too
  std::vector<size_t> Offsets;  // of each field in a record
  std::vector<size_t> Descriptors;  // of each field's description in the header
  // Each field's bit in the null flags (Visual FoxPro): its null bit and the bit that says a
  // variable field is shorter than its width; -1 when it has none.
  std::vector<int> NullBits, ShortBits;
  int NullFlags = -1;        // the system field of null flags; -1 when there is none
  std::vector<size_t> User;  // the fields a user sees, by index

  size_t RecordAt(uint32_t I) const { return HeaderLength + static_cast<size_t>(I) * RecordLength; }
  // Record I's bytes from its deletion mark (through the window: valid until another record is read).
  std::string_view Record(uint32_t I) const {
    if (!Window) return std::string_view(Bytes).substr(RecordAt(I), RecordLength);
    const std::string_view R = Window->At(RecordAt(I), RecordLength);
    if (R.size() != RecordLength) Fail("Cannot read the table " + Path.string() + ": " + strerror(errno ? errno : EIO));
    return R;
  }
  bool Deleted(uint32_t I) const { return Record(I)[0] == '*'; }
  std::string_view Raw(uint32_t I, size_t Field) const {
    return Record(I).substr(Offsets[Field], static_cast<size_t>(Fields[Field].Length));
  }
  size_t RecordsEnd() const { return RecordAt(Count); }
  std::vector<TField> UserFields() const {
    std::vector<TField> List;
    for (size_t I : User) List.push_back(Fields[I]);
    return List;
  }
  // The bit of the null flags in record R (in the record's own bytes, which a write changes).
  static bool Flag(std::string_view Record, size_t At, int Bit) {
    return Bit >= 0 && (static_cast<unsigned char>(Record[At + static_cast<size_t>(Bit) / 8]) >> (Bit % 8) & 1) != 0;
  }
  static void SetFlag(std::string& Record, size_t At, int Bit, bool On) {
    if (Bit < 0) return;
    char& Byte = Record[At + static_cast<size_t>(Bit) / 8];
    Byte = static_cast<char>(On ? Byte | (1 << (Bit % 8)) : Byte & ~(1 << (Bit % 8)));
  }
  bool IsNull(uint32_t R, size_t Field) const {
    return NullFlags >= 0 && Flag(Record(R), Offsets[static_cast<size_t>(NullFlags)], NullBits[Field]);
  }
  bool IsShort(uint32_t R, size_t Field) const {
    return NullFlags >= 0 && Flag(Record(R), Offsets[static_cast<size_t>(NullFlags)], ShortBits[Field]);
  }
  const char* MemoExtension() const {
    return Dialect == TDialect::FoxPro || Dialect == TDialect::VisualFoxPro ? ".fpt" : ".dbt";
  }
  bool HasMemo() const { return std::any_of(Fields.begin(), Fields.end(), IsMemoField); }
};

const char* DialectName(TDialect D) {
  switch (D) {
    case TDialect::DBase3: return "dBase III";
    case TDialect::DBase4: return "dBase IV";
    case TDialect::FoxPro: return "FoxPro";
    case TDialect::VisualFoxPro: return "Visual FoxPro";
  }
  return "dBase";
}

AnsiString Hex2(unsigned Byte) {
  char Buffer[8];
  snprintf(Buffer, sizeof Buffer, "0x%02X", Byte & 0xFF);
  return Buffer;
}

// A field's name as the table's code page reads it; bytes no converter reads stay as Latin-1.
AnsiString NameInCodePage(const std::string& Raw, int CodePage) {
  bool Ascii = std::all_of(Raw.begin(), Raw.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
  if (Ascii) return Raw;
  try {
    const WideString Wide = AnsiToWide(Raw, static_cast<uint32_t>(CodePage));
    if (!Wide.empty()) return WideToUtf8(Wide);
  } catch (const Exception&) {
  }
  WideString Latin;
  for (char C : Raw) Latin += static_cast<char16_t>(static_cast<unsigned char>(C));
  return WideToUtf8(Latin);
}

[[noreturn]] void NotReadHere(const fs::path& File, const AnsiString& Why) {
  Fail("The table " + File.string() + " cannot be read here: " + Why);
}

// Bytes: the file whole, or (Size given) its header alone, as ReadHeader gives it.
TFile Parse(const fs::path& File, std::string Bytes, std::optional<uint64_t> Size = std::nullopt) {
  TFile F;
  F.Bytes = std::move(Bytes);
  F.Path = File;
  F.Size = Size ? *Size : F.Bytes.size();
  auto Damaged = [&](const AnsiString& Why) { Fail("The table " + File.string() + " is damaged: " + Why); };
  auto NotRead = [&](const AnsiString& Why) { NotReadHere(File, Why); };
  if (F.Bytes.size() < 32) Damaged("its header is cut short");
  F.Count = U32(F.Bytes, 4);
  F.HeaderLength = U16(F.Bytes, 8);
  F.RecordLength = U16(F.Bytes, 10);
  if (F.HeaderLength < 32) Damaged("its header is shorter than a header can be");
  if (F.HeaderLength > F.Size || F.HeaderLength > F.Bytes.size()) Damaged("its header is longer than the file");
  if (F.RecordLength == 0) Damaged("its records have no length");
  F.Version = static_cast<int>(U8(F.Bytes, 0));
  // The first byte names the kind of table, and with it its memo file and its fields' forms.
  switch (F.Version) {
    case 0x30:
    case 0x31:
    case 0x32: F.Dialect = TDialect::VisualFoxPro; break;
    case 0xF5:
    case 0xFB: F.Dialect = TDialect::FoxPro; break;
    case 0x02:
    case 0x03:
    case 0x83: F.Dialect = TDialect::DBase3; break;
    case 0x04:
    case 0x84:
    case 0x05:
    case 0x85:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x8B:
    case 0x8E:
    case 0xCB: F.Dialect = TDialect::DBase4; break;
    case 0x8C: NotReadHere(File, "it is a dBase 7 table (version byte 0x8C), whose fields are described in another form");
    case 0xE5:
      NotReadHere(File, "it is a Clipper table that keeps its memos in an .SMT file (version byte 0xE5), which is not read here");
    default: NotReadHere(File, "its version byte " + Hex2(static_cast<unsigned>(F.Version)) + " names no kind of dBase, FoxPro or Visual FoxPro table known here");
  }
  // dBase 7 shares the byte 0x04 with dBase IV: its header has the language driver's name where
  // the first field's description would stand, and descriptions of 48 bytes after it.
  if ((F.Version & 0x07) == 4 && F.HeaderLength >= 68 && !std::isalpha(static_cast<unsigned char>(F.Bytes[43])) &&
      U8(F.Bytes, 32) != 0x0D)
    NotRead("it is a dBase 7 table (version byte " + Hex2(static_cast<unsigned>(F.Version)) +
            "), whose fields are described in another form");
  const bool Fox = F.Dialect == TDialect::FoxPro || F.Dialect == TDialect::VisualFoxPro;
  F.Ldid = static_cast<int>(U8(F.Bytes, 29));
  F.CodePage = CodePageOfLanguageDriverByte(F.Ldid, &F.CodePageNote);
  std::vector<int> Wide;  // each character field's width read with the second byte as its high byte
  for (size_t At = 32; At + 32 <= F.HeaderLength && U8(F.Bytes, At) != 0x0D; At += 32) {
    TField Field;
    std::string Raw = F.Bytes.substr(At, 11);
    Raw.erase(std::find(Raw.begin(), Raw.end(), '\0'), Raw.end());
    while (!Raw.empty() && Raw.back() == ' ') Raw.pop_back();
    Field.Name = NameInCodePage(Raw, F.CodePage);
    Field.Type = static_cast<char>(std::toupper(static_cast<unsigned char>(F.Bytes[At + 11])));
    Field.Length = static_cast<int>(U8(F.Bytes, At + 16));
    Field.Decimals = static_cast<int>(U8(F.Bytes, At + 17));
    if (Fox) Field.Flags = static_cast<uint8_t>(U8(F.Bytes, At + 18));
    Wide.push_back(Field.Type == 'C' ? Field.Length + 256 * Field.Decimals : Field.Length);
    F.Descriptors.push_back(At);
    F.Fields.push_back(std::move(Field));
  }
  // Clipper and Perl's XBase keep a character field wider than 255 bytes in its two bytes: read so
  // when only that makes the fields fill the record.
  size_t Plain = 1, Long = 1;
  for (size_t I = 0; I < F.Fields.size(); ++I) Plain += static_cast<size_t>(F.Fields[I].Length), Long += static_cast<size_t>(Wide[I]);
  if (Plain != F.RecordLength && Long == F.RecordLength)
    for (size_t I = 0; I < F.Fields.size(); ++I)
      if (F.Fields[I].Type == 'C') F.Fields[I].Length = Wide[I], F.Fields[I].Decimals = 0;
  size_t Offset = 1;
  for (size_t I = 0; I < F.Fields.size(); ++I) {
    F.Offsets.push_back(Offset);
    Offset += static_cast<size_t>(F.Fields[I].Length);
  }
  if (Offset > F.RecordLength) Damaged("its fields are longer than its records");
  if (F.HeaderLength + static_cast<uint64_t>(F.Count) * F.RecordLength > F.Size)
    Damaged("its records run past the end of the file");
  // Visual FoxPro's null flags: a bit for each variable field and each nullable field, in order.
  F.NullBits.assign(F.Fields.size(), -1);
  F.ShortBits.assign(F.Fields.size(), -1);
  for (size_t I = 0; I < F.Fields.size(); ++I)
    if (Fox && F.Fields[I].Type == '0' && (F.Fields[I].Flags & FieldSystem)) F.NullFlags = static_cast<int>(I);
  int Bits = 0;
  for (size_t I = 0; I < F.Fields.size(); ++I) {
    const TField& Field = F.Fields[I];
    if (Fox && (Field.Flags & FieldSystem)) continue;
    F.User.push_back(I);
    if (F.NullFlags < 0) continue;
    if (Field.Type == 'V' || Field.Type == 'Q') F.ShortBits[I] = Bits++;
    if (Field.Flags & FieldNullable) F.NullBits[I] = Bits++;
  }
  if (F.NullFlags >= 0 && Bits > 8 * F.Fields[static_cast<size_t>(F.NullFlags)].Length)
    Damaged("its null flags have fewer bits than it has nullable fields");
  if (F.NullFlags < 0)
    for (size_t I : F.User)
      if (F.Fields[I].Type == 'V' || F.Fields[I].Type == 'Q')
        Damaged("its variable field '" + F.Fields[I].Name + "' has no null flags to keep its length");
  // What a field of this kind of table cannot be: refused by name, rather than read wrong.
  for (size_t I : F.User) {
    const TField& Field = F.Fields[I];
    auto Width = [&](int Expected) {
      if (Field.Length != Expected)
        Damaged("its field '" + Field.Name + "' of type " + AnsiString(1, Field.Type) + " is " + std::to_string(Field.Length) +
                " bytes wide, not " + std::to_string(Expected));
    };
    switch (Field.Type) {
      case 'I': Width(4); break;
      case 'Y':
      case 'T': Width(8); break;
      case 'B':
        if (Field.Length != 8 && Field.Length != 10) Width(F.Dialect == TDialect::VisualFoxPro ? 8 : 10);
        break;
      case 'M':
      case 'G':
      case 'P':
      case 'W':
        if (Field.Length != 10 && Field.Length != 4) Width(F.Dialect == TDialect::VisualFoxPro ? 4 : 10);
        break;
      case 'V':
      case 'Q':
        if (Field.Length < 1) Width(1);
        break;
      default: break;
    }
  }
  return F;
}

// The memo file: dBase III ends a memo with 0x1A in blocks of 512 bytes; dBase IV heads each with
// FF FF 08 00 and its length, in blocks of the size the file's header gives; FoxPro's .fpt heads
// each with its kind and length, big-endian, in blocks of the header's size.
struct TMemo {
  enum TForm : uint8_t { mfDBase3, mfDBase4, mfFox };
  fs::path File;
  std::string Bytes;  // the file whole (to be written); empty while read through Window
  bool Present = false;
  TForm Form = mfDBase3;
  unsigned BlockSize = 512;
  bool Grown = false;
  // Reading alone: the memo file open, read through a window as the records point into it.
  int Fd = -1;
  std::optional<TFileWindow> Window;

  TMemo() = default;
  TMemo(const TMemo&) = delete;
  TMemo& operator=(const TMemo&) = delete;
  ~TMemo() {
    if (Fd >= 0) ::close(Fd);
  }

  static uint32_t Big32(std::string_view B, size_t At) {
    return static_cast<uint32_t>(U8(B, At)) << 24 | U8(B, At + 1) << 16 | U8(B, At + 2) << 8 | U8(B, At + 3);
  }
  static void PutBig32(std::string& B, size_t At, uint32_t Value) {
    for (int I = 0; I < 4; ++I) B[At + static_cast<size_t>(I)] = static_cast<char>(Value >> (24 - 8 * I) & 0xFF);
  }

  uint64_t Size() const { return Window ? Window->Size() : Bytes.size(); }
  // The bytes [At, At + Length) as far as the file has them (valid until the next call).
  std::string_view Span(uint64_t At, size_t Length) const {
    if (Window) return const_cast<TFileWindow&>(*Window).At(At, Length);
    if (At >= Bytes.size()) return {};
    return std::string_view(Bytes).substr(static_cast<size_t>(At), Length);
  }

  // The whole file, to be written.
  void Load(const fs::path& Path, const TFile& Table) {
    File = Path;
    if (Path.empty()) return;
    Bytes = ReadSideWhole(Path, "memo file");
    TakeForm(Table);
  }
  // The file to be read only: its bytes as the records ask for them.
  void OpenForReading(const fs::path& Path, const TFile& Table) {
    File = Path;
    if (Path.empty()) return;
    Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat St {};
    if (Fd < 0 || ::fstat(Fd, &St) != 0)
      Fail("The memo file " + Path.string() + " cannot be read: " + strerror(errno));
    Window.emplace(Fd, static_cast<uint64_t>(St.st_size));
    TakeForm(Table);
  }
  void TakeForm(const TFile& Table) {
    const std::string_view Head = Span(0, 512);
    if (Head.size() < 512) Fail("The memo file " + File.string() + " is damaged: its header is cut short");
    Present = true;
    if (Table.Dialect == TDialect::FoxPro || Table.Dialect == TDialect::VisualFoxPro) {
      Form = mfFox;
      BlockSize = static_cast<unsigned>(U8(Head, 6)) << 8 | U8(Head, 7);
      if (BlockSize == 0) BlockSize = 512;
      return;
    }
    // dBase III marks its memo file with the byte 3; a dBase IV table's has its block size.
    Form = Table.Dialect == TDialect::DBase4 && U8(Head, 16) != 0x03 ? mfDBase4 : mfDBase3;
    if (Form == mfDBase4) {
      BlockSize = U16(Head, 20);
      if (BlockSize < 64 || BlockSize % 64 != 0) BlockSize = 512;
    }
  }
  std::optional<std::string> Read(uint64_t Block) const {
    if (!Present || Block == 0) return std::nullopt;
    const uint64_t At = Block * BlockSize, Size = this->Size();
    if (At >= Size) return std::nullopt;
    if (Form == mfFox) {
      const std::string_view Head = Span(At, 8);
      if (Head.size() < 8) return std::nullopt;
      const uint32_t Length = Big32(Head, 4);
      if (Length > Size - At - 8) return std::nullopt;
      return Whole(At + 8, Length);
    }
    if (Size - At >= 8) {
      const std::string_view Head = Span(At, 8);
      if (Head.size() == 8 && U32(Head, 0) == 0x0008FFFFu) {
        const uint32_t Length = U32(Head, 4);
        if (Length < 8 || Length - 8 > Size - At - 8) return std::nullopt;
        return Whole(At + 8, Length - 8);
      }
    }
    // Up to its end mark, or the end of the file.
    std::string Text;
    for (uint64_t From = At; From < Size;) {
      const std::string_view Part = Span(From, 4096);
      if (Part.empty()) return std::nullopt;
      const size_t End = Part.find('\x1A');
      Text.append(Part.substr(0, End));
      if (End != std::string_view::npos) break;
      From += Part.size();
    }
    return Text;
  }
  // Length bytes at At, all of them (a read cut short is none).
  std::optional<std::string> Whole(uint64_t At, size_t Length) const {
    const std::string_view Part = Span(At, Length);
    if (Part.size() != Length) return std::nullopt;
    return std::string(Part);
  }
  // A new memo at the end of the file, a text memo of FoxPro's kinds; its block number.
  uint32_t Append(const std::string& Data) {
    // After the last block: never over a memo, whatever the header says is free.
    const uint64_t Next = (Bytes.size() + BlockSize - 1) / BlockSize;
    std::string Block;
    switch (Form) {
      case mfDBase3: Block = Data + "\x1A\x1A"; break;
      case mfDBase4:
        Block = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + Data;
        Put32(Block, 4, static_cast<uint32_t>(Data.size() + 8));
        break;
      case mfFox:
        if (Data.size() > 0xFFFFFFF0u) Fail("The memo for the file " + File.string() + " is too long");
        Block = std::string(8, '\0') + Data;
        PutBig32(Block, 0, 1);
        PutBig32(Block, 4, static_cast<uint32_t>(Data.size()));
        break;
    }
    Block.resize((Block.size() + BlockSize - 1) / BlockSize * BlockSize, Form == mfDBase3 ? '\x1A' : '\0');
    if ((Next + Block.size() / BlockSize) > 0xFFFFFFFFull) Fail("The memo file " + File.string() + " is full");
    Bytes.resize(Next * BlockSize, '\0');
    Bytes += Block;
    const uint32_t Free = static_cast<uint32_t>(Next + Block.size() / BlockSize);
    if (Form == mfFox) PutBig32(Bytes, 0, Free);
    else Put32(Bytes, 0, Free);
    Grown = true;
    return static_cast<uint32_t>(Next);
  }
};

enum class TNumber { Integer, Real, Text };
TNumber NumberKind(const TField& F) {
  if (F.Decimals == 0 && F.Length <= 18) return TNumber::Integer;
  if (F.Decimals > 0 && F.Length <= 16) return TNumber::Real;
  return TNumber::Text;
}
bool IsNumber(char Type) { return Type == 'N' || Type == 'F'; }

AnsiString Trimmed(std::string_view Raw) {
  size_t Start = 0, End = Raw.size();
  while (Start < End && (Raw[Start] == ' ' || Raw[Start] == '\0')) ++Start;
  while (End > Start && (Raw[End - 1] == ' ' || Raw[End - 1] == '\0')) --End;
  return AnsiString(Raw.substr(Start, End - Start));
}

// A decimal number's text: sign, digits, and digits after a point; false when it is none.
bool SplitDecimal(const AnsiString& Text, bool& Negative, AnsiString& Whole, AnsiString& Fraction) {
  size_t I = 0;
  Negative = false;
  if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) Negative = Text[I++] == '-';
  const size_t WholeStart = I;
  while (I < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I]))) ++I;
  Whole = Text.substr(WholeStart, I - WholeStart);
  Fraction.clear();
  if (I < Text.size() && Text[I] == '.') {
    const size_t FractionStart = ++I;
    while (I < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I]))) ++I;
    Fraction = Text.substr(FractionStart, I - FractionStart);
  }
  return I == Text.size() && !(Whole.empty() && Fraction.empty());
}

// A value as SQLite holds it.
struct TValue {
  enum { Null, Integer, Real, Text, Blob } Kind = Null;
  int64_t I = 0;
  double R = 0;
  std::string S;
};

int64_t Signed32(std::string_view Raw) { return static_cast<int32_t>(U32(Raw, 0)); }
int64_t Signed64(std::string_view Raw) { return static_cast<int64_t>(U32(Raw, 0) | static_cast<uint64_t>(U32(Raw, 4)) << 32); }

// A currency value (ten-thousandths) as its exact decimal text, without trailing zeros.
AnsiString CurrencyText(int64_t Value) {
  const bool Negative = Value < 0;
  const uint64_t Magnitude = Negative ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  AnsiString Text = std::to_string(Magnitude / 10000);
  AnsiString Fraction = std::to_string(Magnitude % 10000);
  Fraction.insert(0, 4 - Fraction.size(), '0');
  while (!Fraction.empty() && Fraction.back() == '0') Fraction.pop_back();
  if (!Fraction.empty()) Text += "." + Fraction;
  return (Negative ? "-" : "") + Text;
}

AnsiString DateTimeText(int64_t Days, int64_t Millis) {
  int Y, M, D, H, N, S, Ms;
  DecodeDateTime(static_cast<double>(Days), Y, M, D, H, N, S, Ms);
  char Buffer[48];
  snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d %02d:%02d:%02d", Y, M, D, static_cast<int>(Millis / 3600000),
           static_cast<int>(Millis / 60000 % 60), static_cast<int>(Millis / 1000 % 60));
  AnsiString Text = Buffer;
  if (Millis % 1000 != 0) {
    snprintf(Buffer, sizeof Buffer, ".%03d", static_cast<int>(Millis % 1000));
    Text += Buffer;
  }
  return Text;
}

// The block number a memo field's record bytes hold; 0 when none (or no number).
uint64_t MemoBlock(const TField& F, std::string_view Raw) {
  if (F.Length == 4) return U32(Raw, 0);
  const AnsiString Text = Trimmed(Raw);
  if (Text.empty() || !std::all_of(Text.begin(), Text.end(), [](char C) { return std::isdigit(static_cast<unsigned char>(C)); }))
    return 0;
  return std::strtoull(Text.c_str(), nullptr, 10);
}

AnsiString FromCodePage(std::string_view Bytes, int CodePage) {
  return WideToUtf8(AnsiToWide(Bytes, static_cast<uint32_t>(CodePage)));
}

// A field of a record as its value; Null: its null flag is set; Short: the flag that says a
// variable field holds its length in its last byte.
TValue Decode(const TField& F, std::string_view Raw, int CodePage, const TMemo& Memo, bool Null = false, bool Short = false) {
  TValue V;
  if (Null) return V;
  const bool Binary = IsBinaryField(F);
  auto Bytes = [&](std::string_view Data) {
    V.Kind = TValue::Blob;
    V.S = std::string(Data);
    return V;
  };
  switch (F.Type) {
    case 'C': {
      // Bytes are kept whole: blanks may be part of them.
      if (Binary) return Bytes(Raw);
      size_t End = Raw.size();
      while (End > 0 && (Raw[End - 1] == ' ' || Raw[End - 1] == '\0')) --End;
      if (End == 0) return V;
      V.Kind = TValue::Text;
      V.S = FromCodePage(Raw.substr(0, End), CodePage);
      return V;
    }
    case 'V':
    case 'Q': {
      const size_t Length = Short ? std::min<size_t>(U8(Raw, Raw.size() - 1), Raw.size() - 1) : Raw.size();
      if (Binary) return Bytes(Raw.substr(0, Length));
      if (Length == 0) return V;
      V.Kind = TValue::Text;
      V.S = FromCodePage(Raw.substr(0, Length), CodePage);
      return V;
    }
    case 'N':
    case 'F': {
      const AnsiString Text = Trimmed(Raw);
      bool Negative;
      AnsiString Whole, Fraction;
      if (!SplitDecimal(Text, Negative, Whole, Fraction)) return V;  // blanks, asterisks of an overflow
      switch (NumberKind(F)) {
        case TNumber::Integer: V.Kind = TValue::Integer, V.I = strtoll(Text.c_str(), nullptr, 10); break;
        case TNumber::Real: V.Kind = TValue::Real, V.R = strtod(Text.c_str(), nullptr); break;
        case TNumber::Text: V.Kind = TValue::Text, V.S = Text; break;
      }
      return V;
    }
    case 'I':
      V.Kind = TValue::Integer, V.I = Signed32(Raw);
      return V;
    case 'Y':
      V.Kind = TValue::Text, V.S = CurrencyText(Signed64(Raw));
      return V;
    case 'T': {
      const int64_t Day = Signed32(Raw), Millis = Signed32(Raw.substr(4));
      if (Day < FirstJulianDay || Day > LastJulianDay || Millis < 0 || Millis >= 86400000) return V;  // empty
      V.Kind = TValue::Text, V.S = DateTimeText(Day - JulianDayOfDateTimeZero, Millis);
      return V;
    }
    case 'L':
      if (Raw.empty()) return V;
      if (strchr("TtYy", Raw[0]) && Raw[0]) V.Kind = TValue::Integer, V.I = 1;
      else if (strchr("FfNn", Raw[0]) && Raw[0]) V.Kind = TValue::Integer, V.I = 0;
      return V;
    case 'D': {
      if (Raw.size() != 8) return V;
      for (char C : Raw)
        if (!std::isdigit(static_cast<unsigned char>(C))) return V;
      const int Month = std::atoi(AnsiString(Raw.substr(4, 2)).c_str()), Day = std::atoi(AnsiString(Raw.substr(6, 2)).c_str());
      if (Month < 1 || Month > 12 || Day < 1 || Day > 31 || Raw.substr(0, 4) == "0000") return V;
      V.Kind = TValue::Text;
      V.S = AnsiString(Raw.substr(0, 4)) + "-" + AnsiString(Raw.substr(4, 2)) + "-" + AnsiString(Raw.substr(6, 2));
      return V;
    }
    default:
      if (F.Type == 'B' && F.Length == 8) {
        double D;
        const uint64_t Bits = U32(Raw, 0) | static_cast<uint64_t>(U32(Raw, 4)) << 32;
        memcpy(&D, &Bits, sizeof D);
        V.Kind = TValue::Real, V.R = D;
        return V;
      }
      if (IsMemoField(F)) {
        const std::optional<std::string> Data = Memo.Read(MemoBlock(F, Raw));
        if (!Data || Data->empty()) return V;
        if (Binary) return Bytes(*Data);
        V.Kind = TValue::Text;
        V.S = FromCodePage(*Data, CodePage);
        return V;
      }
      return V;  // read as null; a change to it is refused
  }
}

// A field of record R of the file.
TValue DecodeAt(const TFile& F, uint32_t R, size_t Field, int CodePage, const TMemo& Memo) {
  return Decode(F.Fields[Field], F.Raw(R, Field), CodePage, Memo, F.IsNull(R, Field), F.IsShort(R, Field));
}

void Bind(sqlite3_stmt* S, int At, const TValue& V) {
  switch (V.Kind) {
    case TValue::Null: sqlite3_bind_null(S, At); break;
    case TValue::Integer: sqlite3_bind_int64(S, At, V.I); break;
    case TValue::Real: sqlite3_bind_double(S, At, V.R); break;
    case TValue::Text: sqlite3_bind_text(S, At, V.S.data(), static_cast<int>(V.S.size()), SQLITE_TRANSIENT); break;
    case TValue::Blob: sqlite3_bind_blob(S, At, V.S.data(), static_cast<int>(V.S.size()), SQLITE_TRANSIENT); break;
  }
}

// Whether the statement's column holds the value the file has.
bool Same(const TField& F, const TValue& Old, sqlite3_stmt* S, int At) {
  const int Type = sqlite3_column_type(S, At);
  const bool Text = IsTextField(F);
  auto ColumnText = [&] {
    const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, At));
    return std::string(P ? P : "", static_cast<size_t>(sqlite3_column_bytes(S, At)));
  };
  switch (Old.Kind) {
    case TValue::Null: return Type == SQLITE_NULL || (Text && Type == SQLITE_TEXT && sqlite3_column_bytes(S, At) == 0);
    case TValue::Integer:
      return (Type == SQLITE_INTEGER && sqlite3_column_int64(S, At) == Old.I) ||
             (Type == SQLITE_FLOAT && sqlite3_column_double(S, At) == static_cast<double>(Old.I));
    case TValue::Real: return (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) && sqlite3_column_double(S, At) == Old.R;
    case TValue::Text: return Type == SQLITE_TEXT && ColumnText() == Old.S;
    case TValue::Blob: {
      if (Type != SQLITE_BLOB && Type != SQLITE_TEXT) return false;
      const auto* P = static_cast<const char*>(Type == SQLITE_BLOB ? sqlite3_column_blob(S, At) : sqlite3_column_text(S, At));
      return std::string(P ? P : "", static_cast<size_t>(sqlite3_column_bytes(S, At))) == Old.S;
    }
  }
  return false;
}

struct TContext {
  const AnsiString& TableName;
  int CodePage;
  TMemo& Memo;
  bool Short = false;  // the last variable field encoded is shorter than its width
};

AnsiString TypeText(const TField& F) {
  return AnsiString(1, F.Type) + "(" + std::to_string(F.Length) + (IsNumber(F.Type) ? "," + std::to_string(F.Decimals) : "") + ")";
}

// The number's text with the field's decimals, as dBase writes it.
AnsiString NumberText(const TField& F, sqlite3_stmt* S, int At) {
  const int Type = sqlite3_column_type(S, At);
  char Buffer[400];
  if (Type == SQLITE_INTEGER) {
    AnsiString Text = std::to_string(sqlite3_column_int64(S, At));
    if (F.Decimals > 0) Text += "." + AnsiString(static_cast<size_t>(F.Decimals), '0');
    return Text;
  }
  const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, At));
  const AnsiString Given = P ? P : "";
  if (Type == SQLITE_TEXT) {
    bool Negative;
    AnsiString Whole, Fraction;
    if (!SplitDecimal(Trimmed(Given), Negative, Whole, Fraction))
      Fail("'" + Given + "' is no number (field '" + F.Name + "')");
    // Exact when its decimals fit: a wide number keeps every digit.
    if (Fraction.size() <= static_cast<size_t>(F.Decimals)) {
      if (Whole.empty()) Whole = "0";
      size_t Zeros = 0;
      while (Zeros + 1 < Whole.size() && Whole[Zeros] == '0') ++Zeros;
      Whole.erase(0, Zeros);
      Fraction.resize(static_cast<size_t>(F.Decimals), '0');
      const bool Zero = Whole == "0" && Fraction.find_first_not_of('0') == AnsiString::npos;
      return (Negative && !Zero ? "-" : "") + Whole + (F.Decimals > 0 ? "." + Fraction : "");
    }
  }
  const double Value = Type == SQLITE_TEXT ? strtod(Trimmed(Given).c_str(), nullptr) : sqlite3_column_double(S, At);
  if (!std::isfinite(Value) || std::fabs(Value) >= 1e300) Fail("'" + Given + "' is no number (field '" + F.Name + "')");
  snprintf(Buffer, sizeof Buffer, "%.*f", F.Decimals, Value);
  AnsiString Text = Buffer;
  if (Text.rfind("-", 0) == 0 && Text.find_first_not_of("0.", 1) == AnsiString::npos) Text.erase(0, 1);  // no "-0"
  return Text;
}

// A whole number of ten-thousandths for a currency field: exact from a decimal text.
int64_t CurrencyUnits(const TField& F, sqlite3_stmt* S, int At) {
  const int Type = sqlite3_column_type(S, At);
  auto Overflow = [&](const AnsiString& Given) -> int64_t { Fail("'" + Given + "' does not fit the currency field '" + F.Name + "'"); };
  if (Type == SQLITE_INTEGER) {
    const int64_t V = sqlite3_column_int64(S, At);
    if (V > INT64_MAX / 10000 || V < INT64_MIN / 10000) return Overflow(std::to_string(V));
    return V * 10000;
  }
  const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, At));
  const AnsiString Given = P ? P : "";
  bool Negative;
  AnsiString Whole, Fraction;
  if (Type == SQLITE_TEXT && SplitDecimal(Trimmed(Given), Negative, Whole, Fraction) && Whole.size() <= 15) {
    // Rounded half away from zero past the fourth decimal, as a double would be.
    const bool Up = Fraction.size() > 4 && Fraction[4] >= '5';
    Fraction.resize(4, '0');
    int64_t Units = std::strtoll((Whole.empty() ? "0" : Whole).c_str(), nullptr, 10) * 10000 + std::strtoll(Fraction.c_str(), nullptr, 10) + (Up ? 1 : 0);
    return Negative ? -Units : Units;
  }
  const double Value = Type == SQLITE_TEXT ? strtod(Trimmed(Given).c_str(), nullptr) : sqlite3_column_double(S, At);
  if (Type == SQLITE_TEXT && !SplitDecimal(Trimmed(Given), Negative, Whole, Fraction))
    Fail("'" + Given + "' is no number (field '" + F.Name + "')");
  if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e14) return Overflow(Given);
  return std::llround(Value * 10000);
}

void PutLittle(std::string& B, size_t At, uint64_t Value, int Bytes) {
  for (int I = 0; I < Bytes; ++I) B[At + static_cast<size_t>(I)] = static_cast<char>(Value >> (8 * I) & 0xFF);
}

// The field's bytes for the statement's column, as dBase, FoxPro and Visual FoxPro write them. A
// null is written blank (its null flag is the caller's).
std::string Encode(const TField& F, sqlite3_stmt* S, int At, TContext& C) {
  const int Type = sqlite3_column_type(S, At);
  const size_t Width = static_cast<size_t>(F.Length);
  const std::string Blank(Width, ' ');
  const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, At));
  const AnsiString Text = Type == SQLITE_NULL ? AnsiString() : AnsiString(P ? P : "", static_cast<size_t>(sqlite3_column_bytes(S, At)));
  auto InCodePage = [&](const AnsiString& Utf8) {
    const WideString Wide = Utf8ToWide(Utf8);
    const AnsiString Bytes = WideToAnsi(Wide, static_cast<uint32_t>(C.CodePage));
    if (AnsiToWide(Bytes, static_cast<uint32_t>(C.CodePage)) != Wide)
      Fail("The text '" + Utf8 + "' cannot be kept in the code page " + std::to_string(C.CodePage) + " of the table '" +
           C.TableName + "'");
    return Bytes;
  };
  // A text or the bytes of a binary field.
  auto Value = [&]() -> std::string {
    if (!IsBinaryField(F)) return InCodePage(Text);
    const auto* B = static_cast<const char*>(sqlite3_column_blob(S, At));
    return std::string(B ? B : "", static_cast<size_t>(sqlite3_column_bytes(S, At)));
  };
  std::string Binary(Width, '\0');
  // No memo: none in the memo file, whatever the field keeps (pictures and OLE objects too).
  if (Type == SQLITE_NULL && IsMemoField(F)) return Width == 4 ? Binary : Blank;
  switch (F.Type) {
    case 'C': {
      if (Type == SQLITE_NULL) return Blank;
      const std::string Bytes = Value();
      if (Bytes.size() > Width) Fail("The text '" + Text + "' is longer than the field '" + F.Name + "' of '" + C.TableName + "'");
      return Bytes + std::string(Width - Bytes.size(), ' ');
    }
    case 'V':
    case 'Q': {
      // Shorter than the field: its length in the last byte, and the field's bit says so.
      C.Short = false;
      if (Type == SQLITE_NULL) {
        C.Short = true;
        return Binary;
      }
      const std::string Bytes = Value();
      if (Bytes.size() > Width) Fail("The text '" + Text + "' is longer than the field '" + F.Name + "' of '" + C.TableName + "'");
      if (Bytes.size() == Width) return Bytes;
      C.Short = true;
      Binary.replace(0, Bytes.size(), Bytes);
      Binary[Width - 1] = static_cast<char>(Bytes.size());
      return Binary;
    }
    case 'N':
    case 'F': {
      if (Type == SQLITE_NULL) return Blank;
      const AnsiString Number = NumberText(F, S, At);
      if (Number.size() > Width)
        Fail("The number " + Number + " does not fit the field '" + F.Name + "' " + TypeText(F) + " of the table '" +
             C.TableName + "'");
      return std::string(Width - Number.size(), ' ') + Number;
    }
    case 'I': {
      if (Type == SQLITE_NULL) return Binary;
      int64_t V = 0;
      bool Whole = true;
      if (Type == SQLITE_TEXT) {
        const AnsiString Number = Trimmed(Text);
        char* End = nullptr;
        V = std::strtoll(Number.c_str(), &End, 10);
        Whole = !Number.empty() && *End == '\0';
      } else if (Type == SQLITE_FLOAT) {
        const double D = sqlite3_column_double(S, At);
        Whole = std::fabs(D) < 9e18 && D == std::trunc(D);
        V = Whole ? static_cast<int64_t>(D) : 0;
      } else {
        V = sqlite3_column_int64(S, At);
      }
      if (!Whole || V < INT32_MIN || V > INT32_MAX)
        Fail("'" + Text + "' does not fit the integer field '" + F.Name + "' of the table '" + C.TableName + "'");
      PutLittle(Binary, 0, static_cast<uint32_t>(static_cast<int32_t>(V)), 4);
      return Binary;
    }
    case 'Y':
      if (Type == SQLITE_NULL) return Binary;
      PutLittle(Binary, 0, static_cast<uint64_t>(CurrencyUnits(F, S, At)), 8);
      return Binary;
    case 'T': {
      if (Type == SQLITE_NULL) return Binary;
      int Y = 0, M = 0, D = 0, H = 0, N = 0, Sec = 0, End = 0;
      const int Read = sscanf(Text.c_str(), "%d-%d-%d%*[ T]%d:%d:%d%n", &Y, &M, &D, &H, &N, &Sec, &End);
      if (Read < 3 || Y < 1 || M < 1 || M > 12 || D < 1 || D > 31 || H < 0 || H > 23 || N < 0 || N > 59 || Sec < 0 || Sec > 59)
        Fail("'" + Text + "' is no date and time (field '" + F.Name + "')");
      int64_t Millis = (H * 3600 + N * 60 + Sec) * 1000LL;
      if (Read == 6 && End > 0 && Text[static_cast<size_t>(End)] == '.') {
        int64_t Scale = 100;
        for (size_t I = static_cast<size_t>(End) + 1; I < Text.size() && std::isdigit(static_cast<unsigned char>(Text[I])) && Scale > 0;
             ++I, Scale /= 10)
          Millis += (Text[I] - '0') * Scale;
      }
      TDateTime Day = 0;
      if (!TryEncodeDateTime(Y, M, D, 0, 0, 0, 0, Day)) Fail("'" + Text + "' is no date and time (field '" + F.Name + "')");
      PutLittle(Binary, 0, static_cast<uint32_t>(static_cast<int64_t>(Day) + JulianDayOfDateTimeZero), 4);
      PutLittle(Binary, 4, static_cast<uint32_t>(Millis), 4);
      return Binary;
    }
    case 'L': {
      if (Width != 1) break;
      // A logical not set: dBase's own mark, which python-dbf writes too (a copied record keeps it).
      if (Type == SQLITE_NULL) return "?";
      if (Type == SQLITE_INTEGER || Type == SQLITE_FLOAT) return sqlite3_column_double(S, At) != 0 ? "T" : "F";
      if (Text.size() == 1 && strchr("TtYy1", Text[0])) return "T";
      if (Text.size() == 1 && strchr("FfNn0", Text[0])) return "F";
      Fail("'" + Text + "' is no logical value (field '" + F.Name + "')");
    }
    case 'D': {
      if (Width != 8) break;
      if (Type == SQLITE_NULL) return Blank;
      int Y = 0, M = 0, D = 0;
      char Rest = 0;
      const int Read = sscanf(Text.c_str(), "%4d-%2d-%2d%c", &Y, &M, &D, &Rest);
      if ((Read != 3 && !(Read == 4 && (Rest == ' ' || Rest == 'T'))) || Y < 1 || M < 1 || M > 12 || D < 1 || D > 31)
        Fail("'" + Text + "' is no date (field '" + F.Name + "')");
      char Buffer[16];
      snprintf(Buffer, sizeof Buffer, "%04d%02d%02d", Y, M, D);
      return Buffer;
    }
    case 'B':
      if (Width == 8) {
        if (Type == SQLITE_NULL) return Binary;
        if (Type == SQLITE_TEXT && !std::isfinite(strtod(Trimmed(Text).c_str(), nullptr))) Fail("'" + Text + "' is no number (field '" + F.Name + "')");
        const double D = Type == SQLITE_TEXT ? strtod(Trimmed(Text).c_str(), nullptr) : sqlite3_column_double(S, At);
        uint64_t Bits;
        memcpy(&Bits, &D, sizeof Bits);
        PutLittle(Binary, 0, Bits, 8);
        return Binary;
      }
      break;
    case 'M': {
      // Memos of text, in the memo file's own form; pointers of four bytes in Visual FoxPro.
      if (Width != 10 && Width != 4) break;
      const std::string None = Width == 4 ? Binary : Blank;
      if (Type == SQLITE_NULL || sqlite3_column_bytes(S, At) == 0) return None;
      if (!C.Memo.Present)
        Fail("The memo field '" + F.Name + "' of the table '" + C.TableName + "' cannot be written: its memo file is missing");
      const std::string Bytes = Value();
      if (C.Memo.Form == TMemo::mfDBase3 && Bytes.find('\x1A') != AnsiString::npos)
        Fail("The text for the memo field '" + F.Name + "' holds the character that ends a memo (26)");
      const uint32_t Block = C.Memo.Append(Bytes);
      if (Width == 4) {
        PutLittle(Binary, 0, Block, 4);
        return Binary;
      }
      const AnsiString Number = std::to_string(Block);
      return std::string(Width - Number.size(), ' ') + Number;
    }
    default: break;
  }
  Fail("The field '" + F.Name + "' of the table '" + C.TableName + "' is read here but not written (type " + TypeText(F) + ")");
}

bool SameFields(const std::vector<TField>& A, const std::vector<TField>& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (!SameTextAscii(A[I].Name, B[I].Name) || A[I].Type != B[I].Type || A[I].Length != B[I].Length ||
        A[I].Decimals != B[I].Decimals)
      return false;
  return true;
}

void Exec(sqlite3* Db, const AnsiString& Sql) { SqliteExec(Db, Sql); }
using TStatement = TSqlitePrepared;

AnsiString Q(const AnsiString& Name) { return QuoteIdentifier(Name, '"'); }

// Whether the rowid is a column of the table (a single INTEGER PRIMARY KEY): then it is no record number.
bool RowidIsColumn(sqlite3* Db, const AnsiString& Table) {
  TStatement S(Db, "SELECT type FROM pragma_table_info(?) WHERE pk > 0");
  sqlite3_bind_text(S.S, 1, Table.c_str(), -1, SQLITE_TRANSIENT);
  int Count = 0;
  bool Integer = false;
  while (S.Step()) {
    ++Count;
    const auto* T = reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0));
    Integer = T && SameTextAscii(T, "INTEGER");
  }
  return Count == 1 && Integer;
}

// The rows' rowids become the record numbers they were written under.
void Renumber(sqlite3* Db, const AnsiString& Table, const std::vector<std::pair<int64_t, int64_t>>& Moves) {
  if (Moves.empty()) return;
  TStatement Move(Db, "UPDATE " + Q(Table) + " SET rowid = ? WHERE rowid = ?");
  auto Step = [&](int64_t To, int64_t From) {
    sqlite3_bind_int64(Move.S, 1, To);
    sqlite3_bind_int64(Move.S, 2, From);
    Move.Step();
    sqlite3_reset(Move.S);
  };
  // Out of the way first: a rowid taken may be another moved row's old one.
  for (size_t I = 0; I < Moves.size(); ++I) Step(-static_cast<int64_t>(I) - 1, Moves[I].first);
  for (size_t I = 0; I < Moves.size(); ++I) Step(Moves[I].second, -static_cast<int64_t>(I) - 1);
}

void StampToday(std::string& Bytes) {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Now, &Local);
  Bytes[1] = static_cast<char>(Local.tm_year % 256);
  Bytes[2] = static_cast<char>(Local.tm_mon + 1);
  Bytes[3] = static_cast<char>(Local.tm_mday);
}

// The index files of the table as a write needs them: one that cannot be read, or whose header does
// not fit the file, refuses the write, naming the table.
std::vector<TIndexTag> IndexTagsForWrite(const fs::path& Folder, const AnsiString& TableName, bool ProductionIndex,
                                         const std::vector<AnsiString>& FieldNames) {
  try {
    return ReadIndexTags(Folder, TableName, ProductionIndex, FieldNames);
  } catch (const QlDBException& E) {
    Fail("The table '" + TableName + "' was not written: " + WideToUtf8(E.Message()));
  }
}

AnsiString RefusalOfIndex(const AnsiString& TableName, const TIndexTag& Tag, const AnsiString& Why) {
  return "The table '" + TableName + "' was not written: " + Why + " its index " + Tag.File.filename().string() +
         " (tag '" + Tag.Name + "', " + Tag.Expression + "), which is not rewritten here. Rebuild the index in dBase " +
         "after such a change, or leave the indexed fields as they are";
}

}  // namespace

namespace {

// The language driver bytes of dBase, FoxPro and Visual FoxPro headers (their published lists,
// and the byte python-dbf gives UTF-8), by byte.
constexpr TLanguageDriverByte LanguageDriverBytes[] = {
    {0x01, 437, "U.S. MS-DOS"},
    {0x02, 850, "International MS-DOS"},
    {0x03, 1252, "Windows ANSI"},
    {0x04, 10000, "Standard Macintosh"},
    {0x08, 865, "Danish OEM"},
    {0x09, 437, "Dutch OEM"},
    {0x0A, 850, "Dutch OEM (secondary)"},
    {0x0B, 437, "Finnish OEM"},
    {0x0D, 437, "French OEM"},
    {0x0E, 850, "French OEM (secondary)"},
    {0x0F, 437, "German OEM"},
    {0x10, 850, "German OEM (secondary)"},
    {0x11, 437, "Italian OEM"},
    {0x12, 850, "Italian OEM (secondary)"},
    {0x13, 932, "Japanese Shift-JIS"},
    {0x14, 850, "Spanish OEM (secondary)"},
    {0x15, 437, "Swedish OEM"},
    {0x16, 850, "Swedish OEM (secondary)"},
    {0x17, 865, "Norwegian OEM"},
    {0x18, 437, "Spanish OEM"},
    {0x19, 437, "English OEM (Britain)"},
    {0x1A, 850, "English OEM (Britain) (secondary)"},
    {0x1B, 437, "English OEM (U.S.)"},
    {0x1C, 863, "French OEM (Canada)"},
    {0x1D, 850, "French OEM (secondary)"},
    {0x1F, 852, "Czech OEM"},
    {0x22, 852, "Hungarian OEM"},
    {0x23, 852, "Polish OEM"},
    {0x24, 860, "Portuguese OEM"},
    {0x25, 850, "Portuguese OEM (secondary)"},
    {0x26, 866, "Russian OEM"},
    {0x37, 850, "English OEM (U.S.) (secondary)"},
    {0x40, 852, "Romanian OEM"},
    {0x4D, 936, "Chinese GBK (PRC)"},
    {0x4E, 949, "Korean (ANSI/OEM)"},
    {0x4F, 950, "Chinese Big 5 (Taiwan)"},
    {0x50, 874, "Thai (ANSI/OEM)"},
    {0x57, 1252, "ANSI"},
    {0x58, 1252, "Western European ANSI"},
    {0x59, 1252, "Spanish ANSI"},
    {0x64, 852, "Eastern European MS-DOS"},
    {0x65, 866, "Russian MS-DOS"},
    {0x66, 865, "Nordic MS-DOS"},
    {0x67, 861, "Icelandic MS-DOS"},
    {0x68, 895, "Kamenicky (Czech) MS-DOS"},
    {0x69, 620, "Mazovia (Polish) MS-DOS"},
    {0x6A, 737, "Greek MS-DOS (437G)"},
    {0x6B, 857, "Turkish MS-DOS"},
    {0x6C, 863, "French-Canadian MS-DOS"},
    {0x78, 950, "Traditional Chinese (Hong Kong SAR, Taiwan) Windows"},
    {0x79, 949, "Korean Windows"},
    {0x7A, 936, "Chinese Simplified (PRC, Singapore) Windows"},
    {0x7B, 932, "Japanese Windows"},
    {0x7C, 874, "Thai Windows"},
    {0x7D, 1255, "Hebrew Windows"},
    {0x7E, 1256, "Arabic Windows"},
    {0x86, 737, "Greek OEM"},
    {0x87, 852, "Slovenian OEM"},
    {0x88, 857, "Turkish OEM"},
    {0x96, 10007, "Russian Macintosh"},
    {0x97, 10029, "Eastern European Macintosh"},
    {0x98, 10006, "Greek Macintosh"},
    {0xC8, 1250, "Eastern European Windows"},
    {0xC9, 1251, "Russian Windows"},
    {0xCA, 1254, "Turkish Windows"},
    {0xCB, 1253, "Greek Windows"},
    {0xCC, 1257, "Baltic Windows"},
    {0xF0, 65001, "UTF-8"},
};

}  // namespace

const TLanguageDriverByte* FindLanguageDriverByte(int Ldid) {
  for (const TLanguageDriverByte& B : LanguageDriverBytes)
    if (B.Ldid == Ldid) return &B;
  return nullptr;
}

int CodePageOfLanguageDriverByte(int Ldid, AnsiString* Note) {
  if (const TLanguageDriverByte* B = FindLanguageDriverByte(Ldid)) return B->CodePage;
  if (Note)
    *Note = Ldid == 0 ? AnsiString("its header names no language driver (byte 0x00): its texts are read in the code page 1252")
                      : "the language driver byte " + Hex2(static_cast<unsigned>(Ldid)) +
                            " of its header names no code page known here: its texts are read in the code page 1252";
  return 1252;
}

bool TFileFacts::HasMemo() const { return std::any_of(Fields.begin(), Fields.end(), IsMemoField); }

std::string ReadHeader(const fs::path& Path, int Fd, uint64_t& Size) {
  struct stat St {};
  if (::fstat(Fd, &St) != 0) Fail("Cannot read the table " + Path.string() + ": " + strerror(errno));
  Size = static_cast<uint64_t>(St.st_size);
  TFileWindow File(Fd, Size, 0);
  std::string Header(File.At(0, 32));
  if (Header.size() == 32) Header = std::string(File.At(0, std::max<size_t>(32, U16(Header, 8))));
  if (File.Failed()) Fail("Cannot read the table " + Path.string() + ": " + strerror(errno));
  return Header;
}

void CheckFile(const fs::path& File, const std::string& Header, uint64_t Size) {
  if (Header.size() < 32) Fail("The table " + File.string() + " is damaged: its header is cut short");
  const std::string& B = Header;
  auto Damaged = [&](const AnsiString& Why) { Fail("The table " + File.string() + " is damaged: " + Why); };
  auto U8 = [&](size_t At) { return static_cast<unsigned>(static_cast<unsigned char>(B[At])); };
  const uint64_t Records = U8(4) | U8(5) << 8 | U8(6) << 16 | static_cast<uint64_t>(U8(7)) << 24;
  const unsigned HeaderLength = U8(8) | U8(9) << 8, RecordLength = U8(10) | U8(11) << 8;
  if (HeaderLength < 32) Damaged("its header is shorter than a header can be");
  if (HeaderLength > Size || HeaderLength > B.size()) Damaged("its header is longer than the file");
  if (RecordLength == 0) Damaged("its records have no length");
  // The fields' descriptions up to their end mark; the record's first byte is its deletion mark.
  uint64_t Sum = 1;
  for (size_t At = 32; At + 32 <= HeaderLength && U8(At) != 0x0D; At += 32) Sum += U8(At + 16);
  if (Sum > RecordLength) Damaged("its fields are longer than its records");
  if (HeaderLength + Records * RecordLength > Size) Damaged("its records run past the end of the file");
}

TFileFacts ReadFacts(const fs::path& File) {
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) Fail("Cannot read the table " + File.string() + ": " + strerror(errno));
  uint64_t Size = 0;
  std::string Header;
  try {
    Header = ReadHeader(File, Fd, Size);
  } catch (...) {
    ::close(Fd);
    throw;
  }
  ::close(Fd);
  return ReadFacts(File, std::move(Header), Size);
}

TFileFacts ReadFacts(const fs::path& File, std::string Header, uint64_t Size) {
  const TFile Whole = Parse(File, std::move(Header), Size);
  TFileFacts Facts;
  Facts.Fields = Whole.UserFields();
  Facts.Version = Whole.Version;
  Facts.Dialect = Whole.Dialect;
  Facts.Ldid = Whole.Ldid;
  Facts.CodePage = Whole.CodePage;
  Facts.CodePageNote = Whole.CodePageNote;
  // FoxPro flags its structural .CDX there too: not an .MDX of dBase's.
  Facts.ProductionIndex = (U8(Whole.Bytes, 28) & 0x01) != 0 && Whole.Dialect != TDialect::FoxPro &&
                          Whole.Dialect != TDialect::VisualFoxPro;
  return Facts;
}

AnsiString Declaration(const TField& F) {
  if (IsBinaryField(F)) return "BLOB";
  switch (F.Type) {
    case 'C':
    case 'V': return "VARCHAR(" + std::to_string(F.Length) + ")";
    case 'N':
    case 'F':
      switch (NumberKind(F)) {
        // Not "INTEGER": a key of that type would be the rowid, which keeps the record number here.
        case TNumber::Integer: return F.Length <= 9 ? "INT" : "BIGINT";
        case TNumber::Real: return "FLOAT";
        case TNumber::Text: return "DECIMAL TEXT(" + std::to_string(F.Length) + "," + std::to_string(F.Decimals) + ")";
      }
      return "FLOAT";
    case 'I': return "INT";
    case 'Y': return "DECIMAL TEXT(19,4)";
    case 'B': return "DOUBLE";
    case 'T': return "TIMESTAMP";
    case 'L': return "BOOLEAN";
    case 'D': return "DATE";
    default: return "TEXT";
  }
}

void FillMirror(sqlite3* Db, const AnsiString& Table, const fs::path& File, int Fd, int CodePage) {
  uint64_t Size = 0;
  std::string Header = ReadHeader(File, Fd, Size);
  TFile F = Parse(File, std::move(Header), Size);
  TFileWindow Records(Fd, Size);
  F.Window = &Records;
  TMemo Memo;
  if (F.HasMemo()) Memo.OpenForReading(Sibling(File.parent_path(), File.stem().string(), F.MemoExtension()), F);
  AnsiString Insert = "INSERT INTO " + Q(Table) + " (rowid";
  for (size_t I : F.User) Insert += ", " + Q(F.Fields[I].Name);
  Insert += ") VALUES (?";
  for (size_t I = 0; I < F.User.size(); ++I) Insert += ", ?";
  TStatement S(Db, Insert + ")");
  // A memo a record points at that cannot be read makes the table damaged: read as empty, it
  // would never reach a translator.
  const bool UpperName = File.extension().string() == ".DBF";
  const AnsiString MemoExtension = UpperName ? UpperCaseAscii(F.MemoExtension()) : AnsiString(F.MemoExtension());
  const fs::path MemoName = !Memo.File.empty() ? Memo.File : File.parent_path() / (File.stem().string() + MemoExtension);
  auto CheckMemo = [&](uint32_t R, size_t I) {
    const TField& Field = F.Fields[I];
    if (!IsMemoField(Field) || F.IsNull(R, I)) return;
    const uint64_t Block = MemoBlock(Field, F.Raw(R, I));
    if (Block != 0 && !Memo.Present)
      Fail("The table " + File.string() + " cannot be read: its memo file " + MemoName.string() +
           " is missing (the memo of the field '" + Field.Name + "' in record " + std::to_string(R + 1) + " is there)");
    if (Block != 0 && !Memo.Read(Block))
      Fail("The table " + File.string() + " is damaged: the memo of the field '" + Field.Name + "' in record " +
           std::to_string(R + 1) + " cannot be read from " + MemoName.string());
  };
  Exec(Db, "SAVEPOINT dbaseload");
  try {
    for (uint32_t R = 0; R < F.Count; ++R) {
      if (F.Deleted(R)) continue;
      sqlite3_bind_int64(S.S, 1, static_cast<int64_t>(R) + 1);
      for (size_t U = 0; U < F.User.size(); ++U) {
        const size_t I = F.User[U];
        CheckMemo(R, I);
        Bind(S.S, static_cast<int>(U) + 2, DecodeAt(F, R, I, CodePage, Memo));
      }
      S.Step();
      sqlite3_reset(S.S);
      sqlite3_clear_bindings(S.S);
    }
    Exec(Db, "RELEASE dbaseload");
  } catch (...) {
    sqlite3_exec(Db, "ROLLBACK TO dbaseload; RELEASE dbaseload", nullptr, nullptr, nullptr);
    throw;
  }
}

void WriteTable(sqlite3* Db, const AnsiString& Table, const AnsiString& TableName, const fs::path& File,
                const fs::path& Folder, const std::vector<TField>& Fields, int CodePage, int Ldid,
                int FileCodePage, const TFileHelpers& Helpers) {
  std::error_code E;
  const bool Exists = fs::exists(File, E);
  std::optional<TFile> Old;
  if (Exists) Old = Parse(File, ReadWhole(File));
  const bool RowidColumn = RowidIsColumn(Db, Table);
  const bool Patch = Old && !RowidColumn && SameFields(Old->UserFields(), Fields);
  std::vector<AnsiString> Names;
  for (const TField& F : Fields) Names.push_back(F.Name);

  AnsiString Select = "SELECT rowid";
  for (const TField& F : Fields) Select += ", " + Q(F.Name);
  TStatement Rows(Db, Select + " FROM " + Q(Table) + " ORDER BY rowid");

  TMemo Memo;
  std::string Bytes;
  std::vector<std::pair<fs::path, std::string>> Indexes;  // index files made anew
  std::vector<std::pair<int64_t, int64_t>> Moves;  // rowid, record number
  if (Patch) {
    TFile& F = *Old;
    if (F.HasMemo()) Memo.Load(Sibling(File.parent_path(), File.stem().string(), F.MemoExtension()), F);
    TContext Context{TableName, CodePage, Memo};
    const size_t NullsAt = F.NullFlags >= 0 ? F.Offsets[static_cast<size_t>(F.NullFlags)] : 0;
    // A field's bytes and its null flags in a record (Record: its bytes from the deletion mark).
    auto Put = [&](std::string& Record, size_t I, int At) {
      const std::string New = Encode(F.Fields[I], Rows.S, At, Context);
      Record.replace(F.Offsets[I], New.size(), New);
      if (F.NullFlags < 0) return;
      TFile::SetFlag(Record, NullsAt, F.NullBits[I], sqlite3_column_type(Rows.S, At) == SQLITE_NULL);
      TFile::SetFlag(Record, NullsAt, F.ShortBits[I], Context.Short);
    };
    std::vector<char> Seen(F.Count, 0);
    std::set<AnsiString> Changed;
    std::string Appended;
    uint32_t Added = 0;
    while (Rows.Step()) {
      const int64_t Rowid = sqlite3_column_int64(Rows.S, 0);
      const bool Known = Rowid >= 1 && Rowid <= static_cast<int64_t>(F.Count) && !F.Deleted(static_cast<uint32_t>(Rowid - 1)) &&
                         !Seen[static_cast<size_t>(Rowid - 1)];
      if (Known) {
        const uint32_t R = static_cast<uint32_t>(Rowid - 1);
        Seen[R] = 1;
        for (size_t U = 0; U < F.User.size(); ++U) {
          const size_t I = F.User[U];
          const TField& Field = F.Fields[I];
          const int At = static_cast<int>(U) + 1;
          const TValue Value = DecodeAt(F, R, I, FileCodePage, Memo);
          const bool Recode = FileCodePage != CodePage && IsTextField(Field) && Value.Kind != TValue::Null;
          if (!Recode && Same(Field, Value, Rows.S, At)) continue;
          std::string Record = F.Bytes.substr(F.RecordAt(R), F.RecordLength);
          // A value the file keeps in other bytes but the same (blanks for an empty text, "1.50" for 1.5).
          if (!Recode && !IsMemoField(Field)) {
            try {
              std::string Again = Record;
              Put(Again, I, At);
              if (Again == Record) continue;
            } catch (const Exception&) {
            }
          }
          Put(Record, I, At);
          F.Bytes.replace(F.RecordAt(R), Record.size(), Record);
          Changed.insert(Field.Name);
        }
      } else {
        // A new record: blanks in dBase's fields, zeros in Visual FoxPro's binary ones and its flags.
        std::string Record(F.RecordLength, ' ');
        for (size_t I = 0; I < F.Fields.size(); ++I) {
          const char T = F.Fields[I].Type;
          if (T == 'I' || T == 'Y' || T == 'T' || T == '0' || T == 'V' || T == 'Q' || (T == 'B' && F.Fields[I].Length == 8) ||
              (IsMemoField(F.Fields[I]) && F.Fields[I].Length == 4))
            std::fill_n(Record.begin() + static_cast<std::ptrdiff_t>(F.Offsets[I]), F.Fields[I].Length, '\0');
        }
        for (size_t U = 0; U < F.User.size(); ++U) {
          const size_t I = F.User[U];
          // An autoincrementing field takes its next value from its description.
          if ((F.Fields[I].Flags & FieldAutoIncrement) && F.Fields[I].Type == 'I' &&
              sqlite3_column_type(Rows.S, static_cast<int>(U) + 1) == SQLITE_NULL) {
            const size_t D = F.Descriptors[I];
            const uint32_t Next = U32(F.Bytes, D + 19);
            PutLittle(Record, F.Offsets[I], Next, 4);
            Put32(F.Bytes, D + 19, Next + std::max(1u, U8(F.Bytes, D + 23)));
            continue;
          }
          Put(Record, I, static_cast<int>(U) + 1);
        }
        Appended += Record;
        Moves.emplace_back(Rowid, static_cast<int64_t>(F.Count) + ++Added);
      }
    }
    // Rows the statements removed: dBase marks their records deleted (their index keys stay).
    bool Removed = false;
    for (uint32_t R = 0; R < F.Count; ++R)
      if (!Seen[R] && !F.Deleted(R)) F.Bytes[F.RecordAt(R)] = '*', Removed = true;
    // A new language driver is a change of the header.
    const bool Driver = U8(F.Bytes, 29) != static_cast<unsigned>(Ldid & 0xFF);
    F.Bytes[29] = static_cast<char>(Ldid);
    if (Changed.empty() && Added == 0 && !Removed && !Driver) return;
    if (static_cast<uint64_t>(F.Count) + Added > 0xFFFFFFFFull) Fail("The table '" + TableName + "' is full");
    // FoxPro's indexes are not rewritten here: a change they would miss is refused.
    if ((F.Dialect == TDialect::FoxPro || F.Dialect == TDialect::VisualFoxPro) && (!Changed.empty() || Added > 0))
      for (const char* Extension : {".cdx", ".idx"})
        if (const fs::path Index = Sibling(Folder, File.stem().string(), Extension); !Index.empty())
          Fail("The table '" + TableName + "' was not written: its index " + Index.filename().string() +
               " is not rewritten here and would no longer match it. Rebuild the index in FoxPro after such a change, " +
               "or leave the table as it is");
    // Everything but the date and the record count stays; the bytes after the records (the end mark) too.
    Bytes = F.Bytes.substr(0, F.RecordsEnd()) + Appended + F.Bytes.substr(F.RecordsEnd());
    StampToday(Bytes);
    Put32(Bytes, 4, F.Count + Added);
    // An index whose keys the change touches: an .NDX of plain fields is made anew, any other
    // index refuses the write.
    const bool Production = (U8(F.Bytes, 28) & 0x01) != 0 && F.Dialect != TDialect::FoxPro && F.Dialect != TDialect::VisualFoxPro;
    for (const TIndexTag& Tag : IndexTagsForWrite(Folder, TableName, Production, Names)) {
      AnsiString Why = Added > 0 ? "new records would be missing from" : "";
      for (const AnsiString& Field : Tag.Fields)
        if (Why.empty() && Changed.count(Field)) Why = "the changed field '" + Field + "' is a key of";
      if (Why.empty()) continue;
      std::optional<std::string> Index;
      if (Tag.Plain && SameTextAscii(Tag.File.extension().string(), ".ndx")) {
        std::vector<TKeyField> Key;
        for (const AnsiString& Field : Tag.Fields)
          for (size_t I = 0; I < F.Fields.size(); ++I)
            if (F.Fields[I].Name == Field) Key.push_back({F.Fields[I].Type, F.Fields[I].Length, F.Offsets[I]});
        Index = RebuildNdx(ReadWhole(Tag.File), Key, Bytes, F.HeaderLength, F.RecordLength, F.Count + Added);
      }
      if (!Index) Fail(RefusalOfIndex(TableName, Tag, Why));
      Indexes.emplace_back(Tag.File, std::move(*Index));
    }
  } else {
    std::vector<AnsiString> OldNames;
    if (Old)
      for (const TField& F : Old->UserFields()) OldNames.push_back(F.Name);
    if (Old && !IndexTagsForWrite(Folder, TableName, (U8(Old->Bytes, 28) & 0x01) != 0 && Old->Dialect != TDialect::FoxPro &&
                                                         Old->Dialect != TDialect::VisualFoxPro,
                                  OldNames)
                    .empty())
      Fail("The table '" + TableName + "' was not written: it was made anew, and its index files would no longer match it");
    // Only a dBase III table is made anew here: another kind would lose its own form.
    if (Old && Old->Version != 0x03 && Old->Version != 0x83)
      Fail("The table '" + TableName + "' was not written: it would be made anew, and a " + DialectName(Old->Dialect) +
           " table (version byte " + Hex2(static_cast<unsigned>(Old->Version)) + ") is not made anew in its own form here");
    TContext Context{TableName, CodePage, Memo};
    size_t RecordLength = 1;
    for (const TField& F : Fields) RecordLength += static_cast<size_t>(F.Length);
    const size_t HeaderLength = 32 + 32 * Fields.size() + 1;
    if (HeaderLength > 0xFFFF || RecordLength > 0xFFFF) Fail("The table '" + TableName + "' has too many fields for a dBase table");
    Bytes.assign(32, '\0');
    Bytes[0] = 0x03;
    Bytes[8] = static_cast<char>(HeaderLength & 0xFF), Bytes[9] = static_cast<char>(HeaderLength >> 8);
    Bytes[10] = static_cast<char>(RecordLength & 0xFF), Bytes[11] = static_cast<char>(RecordLength >> 8);
    Bytes[29] = static_cast<char>(Ldid);
    for (const TField& F : Fields) {
      std::string Descriptor(32, '\0');
      // The name in the table's code page, as its readers decode it.
      AnsiString Name = F.Name;
      if (std::any_of(Name.begin(), Name.end(), [](char C) { return static_cast<unsigned char>(C) >= 0x80; })) {
        const WideString Wide = Utf8ToWide(F.Name);
        Name = WideToAnsi(Wide, static_cast<uint32_t>(CodePage));
        if (AnsiToWide(Name, static_cast<uint32_t>(CodePage)) != Wide)
          Fail("The field name '" + F.Name + "' cannot be kept in the code page " + std::to_string(CodePage) + " of the table '" +
               TableName + "'");
      }
      if (Name.size() > 10) Fail("The field name '" + F.Name + "' is longer than a dBase table takes (10)");
      Descriptor.replace(0, Name.size(), Name);
      Descriptor[11] = F.Type;
      Descriptor[16] = static_cast<char>(F.Length);
      Descriptor[17] = static_cast<char>(F.Decimals);
      Bytes += Descriptor;
    }
    Bytes += '\x0D';
    uint32_t Count = 0;
    while (Rows.Step()) {
      std::string Record(1, ' ');
      for (size_t I = 0; I < Fields.size(); ++I) Record += Encode(Fields[I], Rows.S, static_cast<int>(I) + 1, Context);
      Bytes += Record;
      ++Count;
      if (!RowidColumn) Moves.emplace_back(sqlite3_column_int64(Rows.S, 0), Count);
    }
    Bytes += '\x1A';
    StampToday(Bytes);
    Put32(Bytes, 4, Count);
  }
  sqlite3_reset(Rows.S);

  // The memo file first: a table whose memos are not yet in place would point at nothing; its
  // indexes last.
  fs::path MemoTemp, Temp;
  std::vector<fs::path> IndexTemps;
  bool Done = false;
  struct TCleanup {
    const TFileHelpers& H;
    fs::path &A, &B;
    std::vector<fs::path>& C;
    bool& Done;
    ~TCleanup() {
      if (Done) return;
      if (!A.empty()) H.Remove(A);
      if (!B.empty()) H.Remove(B);
      for (const fs::path& P : C)
        if (!P.empty()) H.Remove(P);
    }
  } Cleanup{Helpers, MemoTemp, Temp, IndexTemps, Done};
  auto WriteFile = [&](const fs::path& Path, const std::string& Data) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
    Out.close();
    if (!Out) Fail("Cannot write the table " + File.string());
  };
  if (Memo.Grown) {
    MemoTemp = Helpers.Reserve(Memo.File, Memo.Form == TMemo::mfFox ? ".fpt" : ".dbt");
    WriteFile(MemoTemp, Memo.Bytes);
  }
  Temp = Helpers.Reserve(File, ".dbf");
  WriteFile(Temp, Bytes);
  for (const auto& [Index, Data] : Indexes) {
    IndexTemps.push_back(Helpers.Reserve(Index, ".ndx"));
    WriteFile(IndexTemps.back(), Data);
  }
  TFileHelpers::TRenames Renames;
  if (Memo.Grown) Renames.emplace_back(MemoTemp, Memo.File);
  Renames.emplace_back(Temp, File);
  for (size_t I = 0; I < Indexes.size(); ++I) Renames.emplace_back(IndexTemps[I], Indexes[I].first);
  Helpers.Replace(Renames);
  Done = true;
  std::vector<std::pair<int64_t, int64_t>> Real;
  for (const auto& M : Moves)
    if (M.first != M.second) Real.push_back(M);
  Renumber(Db, Table, Real);
}

}  // namespace ql::dbase
