#include "tm/database/dbase_table.h"

#include <fcntl.h>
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
#include "tm/database/dbase_index.h"
#include "tm/database/ql_database.h"
#include "tm/database/sql_engine.h"
#include "tm/database/sqlite_statement.h"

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
  for (const auto& Entry : fs::directory_iterator(Folder, E))
    if (SameTextAscii(Entry.path().filename().string(), Stem + Extension) && Entry.is_regular_file(E)) return Entry.path();
  return {};
}

// A table file in memory with its layout, checked against its bytes.
struct TFile {
  std::string Bytes;
  unsigned HeaderLength = 0, RecordLength = 0;
  uint32_t Count = 0;
  std::vector<TField> Fields;
  std::vector<size_t> Offsets;  // of each field in a record

  size_t RecordAt(uint32_t I) const { return HeaderLength + static_cast<size_t>(I) * RecordLength; }
  bool Deleted(uint32_t I) const { return Bytes[RecordAt(I)] == '*'; }
  std::string_view Raw(uint32_t I, size_t Field) const {
    return std::string_view(Bytes).substr(RecordAt(I) + Offsets[Field], static_cast<size_t>(Fields[Field].Length));
  }
  size_t RecordsEnd() const { return RecordAt(Count); }
};

TFile Parse(const fs::path& File, std::string Bytes) {
  TFile F;
  F.Bytes = std::move(Bytes);
  auto Damaged = [&](const AnsiString& Why) { Fail("The table " + File.string() + " is damaged: " + Why); };
  if (F.Bytes.size() < 32) Damaged("its header is cut short");
  F.Count = U32(F.Bytes, 4);
  F.HeaderLength = U16(F.Bytes, 8);
  F.RecordLength = U16(F.Bytes, 10);
  if (F.HeaderLength < 32) Damaged("its header is shorter than a header can be");
  if (F.HeaderLength > F.Bytes.size()) Damaged("its header is longer than the file");
  if (F.RecordLength == 0) Damaged("its records have no length");
  size_t Offset = 1;
  for (size_t At = 32; At + 32 <= F.HeaderLength && U8(F.Bytes, At) != 0x0D; At += 32) {
    TField Field;
    Field.Name = F.Bytes.substr(At, 11);
    Field.Name.erase(std::find(Field.Name.begin(), Field.Name.end(), '\0'), Field.Name.end());
    while (!Field.Name.empty() && Field.Name.back() == ' ') Field.Name.pop_back();
    Field.Type = static_cast<char>(std::toupper(static_cast<unsigned char>(F.Bytes[At + 11])));
    Field.Length = static_cast<int>(U8(F.Bytes, At + 16));
    Field.Decimals = static_cast<int>(U8(F.Bytes, At + 17));
    F.Offsets.push_back(Offset);
    Offset += static_cast<size_t>(Field.Length);
    F.Fields.push_back(std::move(Field));
  }
  if (Offset > F.RecordLength) Damaged("its fields are longer than its records");
  if (F.HeaderLength + static_cast<uint64_t>(F.Count) * F.RecordLength > F.Bytes.size())
    Damaged("its records run past the end of the file");
  return F;
}

// The memo file (.dbt): dBase III ends a memo with 0x1A in blocks of 512 bytes; dBase IV heads
// each with FF FF 08 00 and its length, in blocks of the size the file's header gives.
struct TMemo {
  fs::path File;
  std::string Bytes;
  bool Present = false;
  bool Db4 = false;
  unsigned BlockSize = 512;
  bool Grown = false;

  void Load(const fs::path& Path, bool Db4Table) {
    File = Path;
    if (Path.empty()) return;
    Bytes = ReadSideWhole(Path, "memo file");
    if (Bytes.size() < 512) Fail("The memo file " + Path.string() + " is damaged: its header is cut short");
    Present = true;
    Db4 = Db4Table;
    if (Db4) {
      BlockSize = U16(Bytes, 20);
      if (BlockSize < 64 || BlockSize % 64 != 0) BlockSize = 512;
    }
  }
  std::optional<std::string> Read(uint64_t Block) const {
    if (!Present || Block == 0) return std::nullopt;
    const uint64_t At = Block * BlockSize;
    if (At >= Bytes.size()) return std::nullopt;
    if (Bytes.size() - At >= 8 && U32(Bytes, At) == 0x0008FFFFu) {
      const uint32_t Length = U32(Bytes, At + 4);
      if (Length < 8 || Length - 8 > Bytes.size() - At - 8) return std::nullopt;
      return Bytes.substr(At + 8, Length - 8);
    }
    const size_t End = Bytes.find('\x1A', At);
    return Bytes.substr(At, (End == std::string::npos ? Bytes.size() : End) - At);
  }
  // A new memo at the end of the file; its block number.
  uint32_t Append(const std::string& Data) {
    // After the last block: never over a memo, whatever the header says is free.
    const uint64_t Next = (Bytes.size() + BlockSize - 1) / BlockSize;
    std::string Block = Db4 ? std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + Data : Data + "\x1A\x1A";
    if (Db4) Put32(Block, 4, static_cast<uint32_t>(Data.size() + 8));
    Block.resize((Block.size() + BlockSize - 1) / BlockSize * BlockSize, Db4 ? '\0' : '\x1A');
    if ((Next + Block.size() / BlockSize) > 0xFFFFFFFFull) Fail("The memo file " + File.string() + " is full");
    Bytes.resize(Next * BlockSize, '\0');
    Bytes += Block;
    Put32(Bytes, 0, static_cast<uint32_t>(Next + Block.size() / BlockSize));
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
  enum { Null, Integer, Real, Text } Kind = Null;
  int64_t I = 0;
  double R = 0;
  std::string S;
};

TValue Decode(const TField& F, std::string_view Raw, int CodePage, const TMemo& Memo) {
  TValue V;
  switch (F.Type) {
    case 'C': {
      size_t End = Raw.size();
      while (End > 0 && (Raw[End - 1] == ' ' || Raw[End - 1] == '\0')) --End;
      if (End == 0) return V;
      V.Kind = TValue::Text;
      V.S = WideToUtf8(AnsiToWide(Raw.substr(0, End), static_cast<uint32_t>(CodePage)));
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
    case 'M': {
      if (F.Length != 10) return V;
      const AnsiString Text = Trimmed(Raw);
      if (Text.empty() || !std::all_of(Text.begin(), Text.end(), [](char C) { return std::isdigit(static_cast<unsigned char>(C)); }))
        return V;
      const std::optional<std::string> Data = Memo.Read(std::strtoull(Text.c_str(), nullptr, 10));
      if (!Data || Data->empty()) return V;
      V.Kind = TValue::Text;
      V.S = WideToUtf8(AnsiToWide(*Data, static_cast<uint32_t>(CodePage)));
      return V;
    }
    default: return V;  // read as null; a change to it is refused
  }
}

void Bind(sqlite3_stmt* S, int At, const TValue& V) {
  switch (V.Kind) {
    case TValue::Null: sqlite3_bind_null(S, At); break;
    case TValue::Integer: sqlite3_bind_int64(S, At, V.I); break;
    case TValue::Real: sqlite3_bind_double(S, At, V.R); break;
    case TValue::Text: sqlite3_bind_text(S, At, V.S.data(), static_cast<int>(V.S.size()), SQLITE_TRANSIENT); break;
  }
}

// Whether the statement's column holds the value the file has.
bool Same(const TField& F, const TValue& Old, sqlite3_stmt* S, int At) {
  const int Type = sqlite3_column_type(S, At);
  const bool Text = F.Type == 'C' || F.Type == 'M';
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
  }
  return false;
}

struct TContext {
  const AnsiString& TableName;
  int CodePage;
  TMemo& Memo;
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

// The field's bytes for the statement's column, as dBase writes them.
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
  switch (F.Type) {
    case 'C': {
      if (Type == SQLITE_NULL) return Blank;
      AnsiString Bytes = InCodePage(Text);
      if (Bytes.size() > Width) Fail("The text '" + Text + "' is longer than the field '" + F.Name + "' of '" + C.TableName + "'");
      return Bytes + std::string(Width - Bytes.size(), ' ');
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
    case 'M': {
      if (Width != 10) break;
      if (Type == SQLITE_NULL || Text.empty()) return Blank;
      if (!C.Memo.Present)
        Fail("The memo field '" + F.Name + "' of the table '" + C.TableName + "' cannot be written: its memo file is missing");
      const AnsiString Bytes = InCodePage(Text);
      if (!C.Memo.Db4 && Bytes.find('\x1A') != AnsiString::npos)
        Fail("The text for the memo field '" + F.Name + "' holds the character that ends a memo (26)");
      const AnsiString Number = std::to_string(C.Memo.Append(Bytes));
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

bool Db4Memo(const std::string& Bytes) { return U8(Bytes, 0) == 0x8B || U8(Bytes, 0) == 0xCB; }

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

void CheckFile(const fs::path& File, const std::string& Whole) {
  if (Whole.size() < 32) Fail("The table " + File.string() + " is damaged: its header is cut short");
  std::string B = Whole.substr(0, 32);
  auto Damaged = [&](const AnsiString& Why) { Fail("The table " + File.string() + " is damaged: " + Why); };
  auto U8 = [&](size_t At) { return static_cast<unsigned>(static_cast<unsigned char>(B[At])); };
  const uint64_t Records = U8(4) | U8(5) << 8 | U8(6) << 16 | static_cast<uint64_t>(U8(7)) << 24;
  const unsigned HeaderLength = U8(8) | U8(9) << 8, RecordLength = U8(10) | U8(11) << 8;
  const uint64_t Size = Whole.size();
  if (HeaderLength < 32) Damaged("its header is shorter than a header can be");
  if (HeaderLength > Size) Damaged("its header is longer than the file");
  if (RecordLength == 0) Damaged("its records have no length");
  B = Whole.substr(0, HeaderLength);
  // The fields' descriptions up to their end mark; the record's first byte is its deletion mark.
  uint64_t Sum = 1;
  for (size_t At = 32; At + 32 <= HeaderLength && U8(At) != 0x0D; At += 32) Sum += U8(At + 16);
  if (Sum > RecordLength) Damaged("its fields are longer than its records");
  if (HeaderLength + Records * RecordLength > Size) Damaged("its records run past the end of the file");
}

TFileFacts ReadFacts(const fs::path& File) { return ReadFacts(File, ReadWhole(File)); }

TFileFacts ReadFacts(const fs::path& File, std::string Bytes) {
  const TFile Whole = Parse(File, std::move(Bytes));
  TFileFacts Facts;
  Facts.Fields = Whole.Fields;
  Facts.Ldid = static_cast<int>(U8(Whole.Bytes, 29));
  Facts.ProductionIndex = (U8(Whole.Bytes, 28) & 0x01) != 0;
  return Facts;
}

AnsiString Declaration(const TField& F) {
  switch (F.Type) {
    case 'C': return "VARCHAR(" + std::to_string(F.Length) + ")";
    case 'N':
    case 'F':
      switch (NumberKind(F)) {
        // Not "INTEGER": a key of that type would be the rowid, which keeps the record number here.
        case TNumber::Integer: return F.Length <= 9 ? "INT" : "BIGINT";
        case TNumber::Real: return "FLOAT";
        case TNumber::Text: return "DECIMAL TEXT(" + std::to_string(F.Length) + "," + std::to_string(F.Decimals) + ")";
      }
      return "FLOAT";
    case 'L': return "BOOLEAN";
    case 'D': return "DATE";
    default: return "TEXT";
  }
}

void FillMirror(sqlite3* Db, const AnsiString& Table, const fs::path& File, std::string Bytes, int CodePage) {
  const TFile F = Parse(File, std::move(Bytes));
  TMemo Memo;
  const bool HasMemo = std::any_of(F.Fields.begin(), F.Fields.end(), [](const TField& Field) { return Field.Type == 'M'; });
  if (HasMemo) Memo.Load(Sibling(File.parent_path(), File.stem().string(), ".dbt"), Db4Memo(F.Bytes));
  AnsiString Insert = "INSERT INTO " + Q(Table) + " (rowid";
  for (const TField& Field : F.Fields) Insert += ", " + Q(Field.Name);
  Insert += ") VALUES (?";
  for (size_t I = 0; I < F.Fields.size(); ++I) Insert += ", ?";
  TStatement S(Db, Insert + ")");
  // A memo a record points at that cannot be read makes the table damaged: read as empty, it
  // would never reach a translator.
  const fs::path MemoName = !Memo.File.empty() ? Memo.File
                            : File.parent_path() / (File.stem().string() +
                                                    (File.extension().string() == ".DBF" ? ".DBT" : ".dbt"));
  auto CheckMemo = [&](uint32_t R, size_t I) {
    const TField& Field = F.Fields[I];
    if (Field.Type != 'M' || Field.Length != 10) return;
    const AnsiString Text = Trimmed(F.Raw(R, I));
    if (Text.empty() || !std::all_of(Text.begin(), Text.end(), [](char C) { return std::isdigit(static_cast<unsigned char>(C)); }))
      return;
    const uint64_t Block = std::strtoull(Text.c_str(), nullptr, 10);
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
      for (size_t I = 0; I < F.Fields.size(); ++I) {
        CheckMemo(R, I);
        Bind(S.S, static_cast<int>(I) + 2, Decode(F.Fields[I], F.Raw(R, I), CodePage, Memo));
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
  const bool Patch = Old && !RowidColumn && SameFields(Old->Fields, Fields);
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
    const bool HasMemo = std::any_of(Fields.begin(), Fields.end(), [](const TField& Field) { return Field.Type == 'M'; });
    if (HasMemo) Memo.Load(Sibling(File.parent_path(), File.stem().string(), ".dbt"), Db4Memo(F.Bytes));
    TContext Context{TableName, CodePage, Memo};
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
        for (size_t I = 0; I < Fields.size(); ++I) {
          const int At = static_cast<int>(I) + 1;
          const std::string_view Raw = F.Raw(R, I);
          const TValue Value = Decode(Fields[I], Raw, FileCodePage, Memo);
          const bool Recode = FileCodePage != CodePage && (Fields[I].Type == 'C' || Fields[I].Type == 'M') &&
                              Value.Kind != TValue::Null;
          if (!Recode && Same(Fields[I], Value, Rows.S, At)) continue;
          // A value the file keeps in other bytes but the same (blanks for an empty text, "1.50" for 1.5).
          if (!Recode && Fields[I].Type != 'M') {
            try {
              if (Encode(Fields[I], Rows.S, At, Context) == Raw) continue;
            } catch (const Exception&) {
            }
          }
          const std::string New = Encode(Fields[I], Rows.S, At, Context);
          F.Bytes.replace(F.RecordAt(R) + F.Offsets[I], New.size(), New);
          Changed.insert(Fields[I].Name);
        }
      } else {
        std::string Record(1, ' ');
        for (size_t I = 0; I < Fields.size(); ++I) Record += Encode(Fields[I], Rows.S, static_cast<int>(I) + 1, Context);
        Record.resize(F.RecordLength, ' ');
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
    // Everything but the date and the record count stays; the bytes after the records (the end mark) too.
    Bytes = F.Bytes.substr(0, F.RecordsEnd()) + Appended + F.Bytes.substr(F.RecordsEnd());
    StampToday(Bytes);
    Put32(Bytes, 4, F.Count + Added);
    // An index whose keys the change touches: an .NDX of plain fields is made anew, any other
    // index refuses the write.
    for (const TIndexTag& Tag : IndexTagsForWrite(Folder, TableName, (U8(F.Bytes, 28) & 0x01) != 0, Names)) {
      AnsiString Why = Added > 0 ? "new records would be missing from" : "";
      for (const AnsiString& Field : Tag.Fields)
        if (Why.empty() && Changed.count(Field)) Why = "the changed field '" + Field + "' is a key of";
      if (Why.empty()) continue;
      std::optional<std::string> Index;
      if (Tag.Plain && SameTextAscii(Tag.File.extension().string(), ".ndx")) {
        std::vector<TKeyField> Key;
        for (const AnsiString& Field : Tag.Fields)
          for (size_t I = 0; I < Fields.size(); ++I)
            if (Fields[I].Name == Field) Key.push_back({Fields[I].Type, Fields[I].Length, F.Offsets[I]});
        Index = RebuildNdx(ReadWhole(Tag.File), Key, Bytes, F.HeaderLength, F.RecordLength, F.Count + Added);
      }
      if (!Index) Fail(RefusalOfIndex(TableName, Tag, Why));
      Indexes.emplace_back(Tag.File, std::move(*Index));
    }
  } else {
    std::vector<AnsiString> OldNames;
    if (Old)
      for (const TField& F : Old->Fields) OldNames.push_back(F.Name);
    if (Old && !IndexTagsForWrite(Folder, TableName, (U8(Old->Bytes, 28) & 0x01) != 0, OldNames).empty())
      Fail("The table '" + TableName + "' was not written: it was made anew, and its index files would no longer match it");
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
      Descriptor.replace(0, std::min<size_t>(F.Name.size(), 10), F.Name.substr(0, 10));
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
    MemoTemp = Helpers.Reserve(Memo.File, ".dbt");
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
