#include "tm/database/paradox_table.h"

#include <fcntl.h>
#include <paradox.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/code_pages.h"
#include "core/format.h"
#include "platform/client_library.h"
#include "tm/database/database_strings.h"
#include "tm/database/file_window.h"
#include "tm/database/table_commit.h"
#include "tm/database/table_folder_files.h"
#include "tm/database/table_mirror.h"

// pxlib's own check value of a password, which a protected table's header holds.
extern "C" unsigned long px_passwd_checksum(const char* Password);
// pxlib's deciphering of a data block of a protected table (Number counts from 1).
extern "C" void px_decrypt_db_block(unsigned char* Source, unsigned char* Target, unsigned long Check,
                                    unsigned long BlockSize, unsigned long Number);
// And its enciphering of one, as it writes a protected table.
extern "C" void px_encrypt_db_block(unsigned char* Source, unsigned char* Target, unsigned long Check,
                                    unsigned long BlockSize, unsigned long Number);

namespace ql::tablefolder {

namespace {


#define QL_PX_FUNCTIONS(X)                                                                                         \
  X(PX_boot) X(PX_new2) X(PX_open_file) X(PX_create_file) X(PX_get_fields) X(PX_get_num_fields)                   \
  X(PX_get_num_records) X(PX_get_record) X(PX_get_recordsize) X(PX_get_data_alpha) X(PX_get_data_long)            \
  X(PX_get_data_short) X(PX_get_data_double) X(PX_get_data_byte) X(PX_put_data_alpha)         \
  X(PX_put_data_long) X(PX_put_data_short) X(PX_put_data_double) X(PX_put_data_byte) X(PX_put_data_blob)          \
  X(PX_put_record) X(PX_set_value) X(PX_set_parameter) X(PX_set_tablename) X(PX_set_blob_file) X(PX_close)        \
  X(PX_delete) X(PX_open_fp) X(px_passwd_checksum) X(px_decrypt_db_block) X(px_encrypt_db_block) X(PX_get_data_bcd) X(PX_write_primary_index)     \
  X(PX_create_fp) X(PX_set_blob_fp)
QL_CLIENT_TABLE(TPxCalls, QL_PX_FUNCTIONS)

// pxlib (package pxlib1), loaded at the first connect to such a folder.
const TPxCalls& Px() {
  const TPxCalls& Calls = RequireClientLibrary<TPxCalls>(
      "libpx.so.0", [](const std::string& Error) { return QlDBException(Utf8ToWide(Error)); });
  static std::once_flag Booted;
  std::call_once(Booted, [&] { Calls.PX_boot(); });
  return Calls;
}

// A stream in memory for pxlib to write a table's header and its blob file into: it seeks back
// and reads what it wrote for every blob it puts, a system call each on a file.
// A few records: what pxlib reads or writes between two seeks.
constexpr size_t StreamBufferBytes = 512;

// A stream on Cookie with a small buffer: pxlib seeks before nearly every read and write (to its
// header, to a block's head, to the record), and the stream drops its buffer at each seek and
// fills it anew (without one it would read a byte at a time).
FILE* OpenCookie(void* Cookie, const char* Mode, const cookie_io_functions_t& Calls, char (&Buffer)[StreamBufferBytes]) {
  FILE* F = fopencookie(Cookie, Mode, Calls);
  if (F) setvbuf(F, Buffer, _IOFBF, sizeof Buffer);
  return F;
}

struct TMemoryStream {
  std::string Bytes;
  size_t At = 0;
  bool Closed = false;

  static ssize_t Read(void* Self, char* Buffer, size_t Size) {
    auto* S = static_cast<TMemoryStream*>(Self);
    const size_t N = S->At >= S->Bytes.size() ? 0 : std::min(Size, S->Bytes.size() - S->At);
    memcpy(Buffer, S->Bytes.data() + S->At, N);
    S->At += N;
    return static_cast<ssize_t>(N);
  }
  static ssize_t Write(void* Self, const char* Buffer, size_t Size) {
    auto* S = static_cast<TMemoryStream*>(Self);
    if (S->At + Size > S->Bytes.size()) S->Bytes.resize(S->At + Size);
    memcpy(S->Bytes.data() + S->At, Buffer, Size);
    S->At += Size;
    return static_cast<ssize_t>(Size);
  }
  static int Seek(void* Self, off64_t* Offset, int Whence) {
    auto* S = static_cast<TMemoryStream*>(Self);
    const off64_t Base = Whence == SEEK_SET ? 0 : Whence == SEEK_CUR ? static_cast<off64_t>(S->At) : static_cast<off64_t>(S->Bytes.size());
    if (Base + *Offset < 0) return -1;
    S->At = static_cast<size_t>(Base + *Offset);
    *Offset = static_cast<off64_t>(S->At);
    return 0;
  }
  static int Close(void* Self) {
    static_cast<TMemoryStream*>(Self)->Closed = true;
    return 0;
  }
  char Buffer[StreamBufferBytes];
  static constexpr cookie_io_functions_t Calls{Read, Write, Seek, Close};
  FILE* Open() { return OpenCookie(this, "w+", Calls, Buffer); }
};

// The table file as pxlib reads it: a stream of our own that keeps its place and reads through a
// window of the file. pxlib seeks before each record; a stream of the descriptor would ask the
// system for its place each time.
struct TFileStream {
  explicit TFileStream(TFileWindow Window) : Window(std::move(Window)) {}
  TFileWindow Window;
  uint64_t At = 0;

  static ssize_t Read(void* Self, char* Buffer, size_t Size) {
    auto* S = static_cast<TFileStream*>(Self);
    const std::string_view Part = S->Window.At(S->At, Size);
    if (Part.empty() && S->Window.Failed()) {
      errno = errno ? errno : EIO;
      return -1;
    }
    memcpy(Buffer, Part.data(), Part.size());
    S->At += Part.size();
    return static_cast<ssize_t>(Part.size());
  }
  static int Seek(void* Self, off64_t* Offset, int Whence) {
    auto* S = static_cast<TFileStream*>(Self);
    const off64_t Base = Whence == SEEK_SET ? 0 : Whence == SEEK_CUR ? static_cast<off64_t>(S->At)
                                                                      : static_cast<off64_t>(S->Window.Size());
    if (Base + *Offset < 0) return -1;
    S->At = static_cast<uint64_t>(Base + *Offset);
    *Offset = static_cast<off64_t>(S->At);
    return 0;
  }
  static int Close(void*) { return 0; }
  char Buffer[StreamBufferBytes];
  static constexpr cookie_io_functions_t Calls{Read, nullptr, Seek, Close};
  FILE* Open() { return OpenCookie(this, "r", Calls, Buffer); }
};
// pxlib's own reads, seeks and writes of a stream it was given, served by the stream's cookie
// functions at once rather than through stdio, which drops its buffer at each of pxlib's seeks and
// asks for the place anew: while one lives, the document's stream calls go to Cookie. pxlib's
// caching and deciphering of blocks stay its own (they sit above these calls).
class TPxDirectIo {
 public:
  TPxDirectIo(pxdoc_t* Doc, FILE* Stream, void* Cookie, const cookie_io_functions_t& Calls) : FStream(Stream) {
    pxstream_t* S = Doc ? Doc->px_stream : nullptr;
    if (!S || S->s.fp != Stream || fflush(Stream) != 0) return;
    off64_t At = ftello64(Stream);
    if (At < 0 || Calls.seek(Cookie, &At, SEEK_SET) != 0) return;
    Served().push_back({Stream, Cookie, Calls});
    S->read = &Read;
    S->seek = &Seek;
    S->tell = &Tell;
    if (Calls.write) S->write = &Write;
  }
  ~TPxDirectIo() {
    auto& List = Served();
    std::erase_if(List, [&](const TEntry& E) { return E.Stream == FStream; });
  }
  TPxDirectIo(const TPxDirectIo&) = delete;
  TPxDirectIo& operator=(const TPxDirectIo&) = delete;

 private:
  struct TEntry {
    FILE* Stream;
    void* Cookie;
    cookie_io_functions_t Calls;
  };
  static std::vector<TEntry>& Served() {
    thread_local std::vector<TEntry> List;
    return List;
  }
  static const TEntry* Of(pxstream_t* S) {
    for (const TEntry& E : Served())
      if (E.Stream == S->s.fp) return &E;
    return nullptr;
  }
  static size_t Read(pxdoc_t*, pxstream_t* S, size_t Bytes, void* Buffer) {
    const TEntry* E = Of(S);
    size_t Done = 0;
    while (E && Done < Bytes) {
      const ssize_t N = E->Calls.read(E->Cookie, static_cast<char*>(Buffer) + Done, Bytes - Done);
      if (N <= 0) break;
      Done += static_cast<size_t>(N);
    }
    return Done;
  }
  static size_t Write(pxdoc_t*, pxstream_t* S, size_t Bytes, void* Buffer) {
    const TEntry* E = Of(S);
    const ssize_t N = E ? E->Calls.write(E->Cookie, static_cast<const char*>(Buffer), Bytes) : -1;
    return N < 0 ? 0 : static_cast<size_t>(N);
  }
  static int Seek(pxdoc_t*, pxstream_t* S, long Offset, int Whence) {
    const TEntry* E = Of(S);
    off64_t At = Offset;
    return E && E->Calls.seek(E->Cookie, &At, Whence) == 0 ? 0 : -1;
  }
  static long Tell(pxdoc_t*, pxstream_t* S) {
    const TEntry* E = Of(S);
    off64_t At = 0;
    return E && E->Calls.seek(E->Cookie, &At, SEEK_CUR) == 0 ? static_cast<long>(At) : -1;
  }
  FILE* FStream;
};

// Closes such a stream unless pxlib did.
struct TStreamCloser {
  FILE* Stream;
  TMemoryStream& Memory;
  ~TStreamCloser() {
    if (Stream && !Memory.Closed) fclose(Stream);
  }
};

// pxlib reports through a handler and goes on with a failure result: the first error is kept.
thread_local std::string PxError;
void PxHandler(pxdoc_t*, int Type, const char* Message, void*) {
  if (Type != PX_Warning && PxError.empty()) PxError = Message ? Message : "pxlib error";
}

using TStmt = TSqlitePrepared;

// Days since 1 January 1 (day 1) from a civil date and back, as Paradox counts them.
int64_t ParadoxDaysFromCivil(int64_t Y, int64_t M, int64_t D) {
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t Yoe = Y - Era * 400;
  const int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + Doe - 719468 + 719163;  // 1970-01-01 is day 719163
}
void CivilFromParadoxDays(int64_t Days, int& Y, int& M, int& D) {
  int64_t Z = Days - 719163 + 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64_t Doe = Z - Era * 146097;
  const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const int64_t Mp = (5 * Doy + 2) / 153;
  D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = static_cast<int>(Yoe + Era * 400 + (M <= 2));
}

AnsiString DateText(int64_t Days) {
  int Y, M, D;
  CivilFromParadoxDays(Days, Y, M, D);
  char Buffer[32];
  snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d", Y, M, D);
  return Buffer;
}
// "HH:MM:SS", and ".mmm" when the time has milliseconds (a write-back keeps them).
AnsiString TimeText(int64_t Millis) {
  char Buffer[32];
  snprintf(Buffer, sizeof Buffer, "%02d:%02d:%02d", static_cast<int>(Millis / 3600000), static_cast<int>(Millis / 60000 % 60),
           static_cast<int>(Millis / 1000 % 60));
  AnsiString Text = Buffer;
  if (Millis % 1000 != 0) {
    snprintf(Buffer, sizeof Buffer, ".%03d", static_cast<int>(Millis % 1000));
    Text += Buffer;
  }
  return Text;
}
// The milliseconds of a fraction of a second (".5" is 500) at Text; 0 when there is none.
int64_t FractionMillis(const char* Text) {
  if (*Text != '.') return 0;
  int64_t Millis = 0, Scale = 100;
  for (++Text; *Text >= '0' && *Text <= '9'; ++Text, Scale /= 10) Millis += (*Text - '0') * Scale;
  return Millis;
}
// "YYYY-MM-DD[ HH:MM:SS[.mmm]]" (or "T" between); false when the text is none.
bool ParseDateTime(const AnsiString& Text, int64_t& Days, int64_t& Millis) {
  int Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0, End = 0;
  const int Read = sscanf(Text.c_str(), "%d-%d-%d%*[ T]%d:%d:%d%n", &Y, &M, &D, &H, &N, &S, &End);
  if (Read < 3 || M < 1 || M > 12 || D < 1 || D > 31) return false;
  Days = ParadoxDaysFromCivil(Y, M, D);
  Millis = (H * 3600 + N * 60 + S) * 1000LL + (Read == 6 && End > 0 ? FractionMillis(Text.c_str() + End) : 0);
  return true;
}
bool ParseTime(const AnsiString& Text, int64_t& Millis) {
  int H = 0, N = 0, S = 0, End = 0;
  const int Read = sscanf(Text.c_str(), "%d:%d:%d%n", &H, &N, &S, &End);
  if (Read < 2) return false;
  Millis = (H * 3600 + N * 60 + S) * 1000LL + (Read == 3 && End > 0 ? FractionMillis(Text.c_str() + End) : 0);
  return true;
}

// Texts of the table in its code page; one the code page cannot hold is refused, not changed.
AnsiString ToCodePage(const AnsiString& Utf8, int CodePage, const TTable& Table) {
  if (IsAscii(Utf8) && KeepsAscii(CodePage)) return Utf8;
  const WideString Wide = Utf8ToWide(Utf8);
  const AnsiString Bytes = WideToAnsi(Wide, static_cast<uint32_t>(CodePage));
  if (AnsiToWide(Bytes, static_cast<uint32_t>(CodePage)) != Wide)
    Fail("The text '" + Utf8 + "' cannot be kept in the code page " + std::to_string(CodePage) + " of the table '" +
         Table.Name + "'");
  return Bytes;
}
AnsiString FromCodePage(std::string_view Bytes, int CodePage) {
  if (IsAscii(Bytes) && KeepsAscii(CodePage)) return AnsiString(Bytes);
  return WideToUtf8(AnsiToWide(Bytes, static_cast<uint32_t>(CodePage)));
}

// A field name as the table keeps it: in its code page.
AnsiString FieldNameInCodePage(const AnsiString& Name, const TTable& T) {
  if (std::all_of(Name.begin(), Name.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; })) return Name;
  return ToCodePage(Name, T.CodePage, T);
}

// pxlib writes only the header of 7.x. One of 4.x or 5.x differs in its version byte, the version
// words of its second part and the area of the table's name (79 bytes, not 261), after which its
// field names follow: the header pxlib wrote (of a table, or of an index without field names) is
// laid out as the table's version, its data blocks where they were. False when it is not the
// header pxlib writes.
bool LayOutAsVersion(std::string& B, const TTable& T, bool Table) {
  if (T.ParadoxVersion == 0 || T.ParadoxVersion >= 12) return true;
  auto U16 = [&](size_t At) { return static_cast<size_t>(static_cast<unsigned char>(B[At]) | static_cast<unsigned char>(B[At + 1]) << 8); };
  auto Put16 = [&](size_t At, size_t Value) {
    B[At] = static_cast<char>(Value & 0xFF);
    B[At + 1] = static_cast<char>(Value >> 8 & 0xFF);
  };
  constexpr size_t Long = 261, Short = 79;
  if (B.size() < 0x78 || static_cast<unsigned char>(B[0x39]) != 12) return false;
  const size_t Fields = U16(0x21), HeaderSize = U16(2);
  const size_t Name = (Table ? 0x78 : 0x58) + Fields * 2 + 4 + (Table ? Fields * 4 : 0);
  if (Name + Long > HeaderSize || HeaderSize > B.size()) return false;
  // The name as far as the shorter area holds it, ended by a zero.
  std::string Area = B.substr(Name, Short - 1);
  Area.resize(Short, '\0');
  B = B.substr(0, Name) + Area + B.substr(Name + Long, HeaderSize - Name - Long) + std::string(Long - Short, '\0') +
      B.substr(HeaderSize);
  Put16(0x51, U16(0x51) - (Long - Short));
  B[0x39] = static_cast<char>(T.ParadoxVersion);
  if (!Table) return true;
  Put16(0x66, U16(0x66) - (Long - Short));
  Put16(0x6E, U16(0x6E) - (Long - Short));
  for (int I = 0; I < 2; ++I) Put16(0x58 + 2 * static_cast<size_t>(I), T.ParadoxVersionWords[I]);
  return true;
}

// A Paradox blob file (.mb) in memory. A blob field of a record ends in ten bytes: the blob's place
// in the file (its block's offset, the low byte its slot in a block of small blobs, 255 for a
// block of its own), its length and its modification number; the bytes before them repeat the
// blob's beginning. A block of its own (type 2) holds the blob after a 9-byte head; a block of
// small blobs (type 3) has after a 12-byte head 64 slots of 5 bytes, the first the blob's offset
// in the block in 16-byte units.
struct TBlobFile {
  std::optional<TFileWindow> Window;  // the file, read as the records point into it
  bool Missing = false;  // no blob file beside the table
  enum TResult { brNull, brValue, brDamaged };
  TResult Read(const char* Field, int Length, std::string& Value) {
    if (Length < 10) return brDamaged;
    const auto* P = reinterpret_cast<const unsigned char*>(Field + Length - 10);
    const uint32_t Place = P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24;
    const uint32_t Size = P[4] | P[5] << 8 | P[6] << 16 | static_cast<uint32_t>(P[7]) << 24;
    if (Size == 0) return brNull;
    // A blob that fits before the ten bytes stands there whole.
    if (Place == 0 && Size <= static_cast<uint32_t>(Length - 10)) {
      Value.assign(Field, Size);
      return brValue;
    }
    const uint64_t Bytes = Window ? Window->Size() : 0;
    const size_t Block = Place & 0xFFFFFF00u, Slot = Place & 0xFFu;
    if (Block >= Bytes) return brDamaged;
    const std::string_view Head = Window->At(Block, 1);
    if (Head.empty()) return brDamaged;
    const char Kind = Head[0];
    size_t Start;
    if (Kind == 2 && Slot == 0xFF) {
      Start = Block + 9;
    } else if (Kind == 3 && Slot < 64) {
      const size_t Entry = Block + 12 + Slot * 5;
      if (Entry >= Bytes) return brDamaged;
      const std::string_view Offset = Window->At(Entry, 1);
      if (Offset.empty()) return brDamaged;
      Start = Block + static_cast<unsigned char>(Offset[0]) * 16u;
    } else {
      return brDamaged;
    }
    if (Start + Size > Bytes) return brDamaged;
    const std::string_view Blob = Window->At(Start, Size);
    if (Blob.size() != Size) return brDamaged;
    Value.assign(Blob);
    return brValue;
  }
};

// pxlib believes a table's header: it follows the chain of data blocks until it ends (forever when
// the chain runs in a circle), reads records where the block heads say, and copies the table name
// up to its first zero byte. A table is handed to pxlib only when its header, names and chain fit
// the bytes the file holds; else it is refused as damaged.
// The data blocks of a table checked below, in the order of their chain, which is the order of
// its records; Walked is false when the table was left to pxlib's own refusal.
struct TBlockChain {
  bool Walked = false;
  size_t HeaderSize = 0, BlockSize = 0, RecordSize = 0;
  uint32_t Check = 0;  // the cipher's check value, 0 when the blocks are not enciphered
  std::vector<size_t> Blocks;
};

void CheckParadoxFile(const TPxCalls& P, const fs::path& File, TFileWindow& Whole, std::string& B, TBlockChain& Chain) {
  auto Damaged = [&](const AnsiString& Why) { Fail("The table " + File.string() + " is damaged: " + Why); };
  auto U8 = [&](size_t At) { return static_cast<unsigned>(static_cast<unsigned char>(B[At])); };
  auto U16 = [&](size_t At) { return U8(At) | U8(At + 1) << 8; };
  auto U32 = [&](size_t At) { return static_cast<uint32_t>(U16(At)) | static_cast<uint32_t>(U16(At + 2)) << 16; };
  const uint64_t FileSize = Whole.Size();
  B = std::string(Whole.At(0, 0x78));
  if (B.size() < 0x58) Damaged("its header is cut short");
  const unsigned RecordSize = U16(0), HeaderSize = U16(2), Type = U8(4), BlockKb = U8(5), Version = U8(0x39);
  // What pxlib refuses itself is left to its own message.
  if (Type > 8 || BlockKb < 1 || BlockKb > 32 || Version < 3 || Version > 15 || RecordSize == 0 || HeaderSize == 0)
    return;
  if (Type != pxfFileTypIndexDB && Type != pxfFileTypNonIndexDB) Damaged("it is no table but an index");
  if (HeaderSize > FileSize) Damaged("its header is longer than the file");
  // The header whole (at most 64 KiB): the rest of the file is read a block at a time.
  B = std::string(Whole.At(0, HeaderSize));
  // Tables of format 4 and later carry a second part of the header, with the cipher's check value.
  const bool Later = Version >= 5 && Version <= 12;
  // The header's fixed parts are read from B below: a header said shorter than them is cut short.
  if (B.size() != HeaderSize || HeaderSize < (Later ? 0x78u : 0x58u)) Damaged("its header is cut short");
  const int Fields = static_cast<int16_t>(U16(0x21));
  if (Fields < 1) Damaged("it has no fields");
  uint32_t Check = U32(0x25);
  if (Check == 0xFF00FF00u) {
    if (!Later) Damaged("its header names a check value it does not hold");
    Check = U32(0x5C);
  }
  // Field types and sizes, the pointers to the names, the table name and the field names.
  size_t At = (Later ? 0x78 : 0x58) + static_cast<size_t>(Fields) * 2 + 4 + static_cast<size_t>(Fields) * 4;
  const size_t NameLength = Version == 12 ? 261 : 79;
  if (At + NameLength > HeaderSize || B.find('\0', At) >= At + NameLength) Damaged("its table name does not fit its header");
  At += NameLength;
  for (int I = 0; I < Fields; ++I) {
    const size_t End = B.find('\0', At);
    if (End >= HeaderSize) Damaged("its field names do not fit its header");
    At = End + 1;
  }
  unsigned Sum = 0;
  for (int I = 0; I < Fields; ++I) {
    const size_t Info = (Later ? 0x78 : 0x58) + static_cast<size_t>(I) * 2;
    Sum += U8(Info) == pxfBCD ? 17 : U8(Info + 1);
  }
  if (Sum > RecordSize) Damaged("its fields are longer than its records");
  // The chain of data blocks: each block present, none twice, its records inside it.
  const size_t BlockSize = BlockKb * 1024u;
  const size_t Present = static_cast<size_t>((FileSize - HeaderSize) / BlockSize);
  std::vector<bool> Seen(Present + 1);
  std::vector<unsigned char> Block(BlockSize);
  for (size_t Number = U16(0x0E); Number != 0;) {
    if (Number > Present) Damaged("its data blocks run past the end of the file");
    if (Seen[Number]) Damaged("its data blocks run in a circle");
    Seen[Number] = true;
    const std::string_view Bytes = Whole.At(HeaderSize + (Number - 1) * BlockSize, BlockSize);
    if (Bytes.size() != BlockSize) Fail("Cannot read the table " + File.string() + ": " + strerror(errno ? errno : EIO));
    memcpy(Block.data(), Bytes.data(), BlockSize);
    if (Check != 0) P.px_decrypt_db_block(Block.data(), Block.data(), Check, BlockSize, Number);
    const int AddedSize = static_cast<int16_t>(Block[4] | Block[5] << 8);
    const long Records = AddedSize / static_cast<int>(RecordSize) + 1;
    if (Records > 0 && 6 + static_cast<size_t>(Records) * RecordSize > BlockSize) Damaged("a data block holds more than fits");
    Chain.Blocks.push_back(Number);
    Number = Block[0] | Block[1] << 8;
  }
  Chain.Walked = true;
  Chain.HeaderSize = HeaderSize, Chain.BlockSize = BlockSize, Chain.RecordSize = RecordSize, Chain.Check = Check;
}

// The data blocks of a table being written, laid out as pxlib lays them out when it puts records
// one at a time: each block filled before the next, its head the numbers of the next and the
// previous block and the bytes its records take past the first, the rest of it zeros. They go to
// the file as they fill, a run of blocks a write, and pxlib writes the header once at the end
// from the counts kept here (it would rewrite the header after every record it puts, most of a
// write's time, and hold the table whole).
class TBlockWriter {
 public:
  TBlockWriter(const TPxCalls& P, int Fd, size_t HeaderSize, size_t BlockSize, size_t RecordSize, unsigned long Check)
      : FP(P), FFd(Fd), FHeaderSize(HeaderSize), FBlockSize(BlockSize), FRecordSize(RecordSize),
        FPerBlock(RecordSize ? (BlockSize - 6) / RecordSize : 0), FCheck(Check) {}

  int Records() const { return FRecords; }
  size_t Blocks() const { return FBlocks; }
  // Where the next record goes (zeros); false when no block can hold one more.
  bool Add(const char* Record) {
    if (FPerBlock == 0) return false;
    if (FInBlock == FPerBlock || FBlocks == 0) {
      // Block numbers are 16 bits in the heads.
      if (FBlocks == 0xFFFF) return false;
      if (FBlocks > 0) Seal(FBlocks + 1);
      ++FBlocks;
      FInBlock = 0;
      FPending.assign(FBlockSize, '\0');
    }
    memcpy(FPending.data() + 6 + FInBlock * FRecordSize, Record, FRecordSize);
    ++FInBlock;
    ++FRecords;
    return true;
  }
  // The last block (its next number 0) and what waits to be written; false when the file took
  // fewer bytes.
  bool Finish() {
    if (FBlocks > 0 && !FPending.empty()) Seal(0);
    FPending.clear();
    return Flush();
  }

 private:
  void Seal(size_t Next) {
    auto Put16 = [&](size_t At, size_t Value) {
      FPending[At] = static_cast<char>(Value & 0xFF);
      FPending[At + 1] = static_cast<char>(Value >> 8 & 0xFF);
    };
    Put16(0, Next);
    Put16(2, FBlocks - 1);
    Put16(4, (FInBlock - 1) * FRecordSize);
    auto* Bytes = reinterpret_cast<unsigned char*>(FPending.data());
    if (FCheck != 0) FP.px_encrypt_db_block(Bytes, Bytes, FCheck, FBlockSize, FBlocks);
    if (FOut.empty()) FOutFirst = FBlocks;
    FOut += FPending;
    if (FOut.size() >= RunBytes && !Flush()) FFailed = true;
  }
  bool Flush() {
    size_t Done = 0;
    const off_t At = static_cast<off_t>(FHeaderSize + (FOutFirst - 1) * FBlockSize);
    while (!FFailed && Done < FOut.size()) {
      const ssize_t N = ::pwrite(FFd, FOut.data() + Done, FOut.size() - Done, At + static_cast<off_t>(Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) FFailed = true;
      else Done += static_cast<size_t>(N);
    }
    FOut.clear();
    return !FFailed;
  }
  static constexpr size_t RunBytes = 256 * 1024;
  const TPxCalls& FP;
  int FFd;
  size_t FHeaderSize, FBlockSize, FRecordSize, FPerBlock;
  unsigned long FCheck;
  std::string FPending, FOut;
  size_t FOutFirst = 1, FBlocks = 0, FInBlock = 0;
  int FRecords = 0;
  bool FFailed = false;
};

// The records of a checked table, in order, each handed to Take (false: stop); false when the
// blocks hold fewer than Count. Read here rather than through pxlib, which looks for each record's
// block from the first block again.
bool ForEachRecord(const TPxCalls& P, const TBlockChain& Chain, TFileWindow& File, int Count,
                   const std::function<void(int, char*)>& Take) {
  std::vector<unsigned char> Block(Chain.BlockSize);
  int R = 0;
  for (const size_t Number : Chain.Blocks) {
    if (R >= Count) break;
    const std::string_view Bytes = File.At(Chain.HeaderSize + (Number - 1) * Chain.BlockSize, Chain.BlockSize);
    if (Bytes.size() != Chain.BlockSize) return false;
    memcpy(Block.data(), Bytes.data(), Chain.BlockSize);
    if (Chain.Check != 0) P.px_decrypt_db_block(Block.data(), Block.data(), Chain.Check, Chain.BlockSize, Number);
    const int AddedSize = static_cast<int16_t>(Block[4] | Block[5] << 8);
    const long Records = AddedSize / static_cast<int>(Chain.RecordSize) + 1;
    // Checked as the chain was walked, but read again here: a block changed since is not trusted.
    if (Records > 0 && 6 + static_cast<size_t>(Records) * Chain.RecordSize > Chain.BlockSize) return false;
    for (long I = 0; I < Records && R < Count; ++I, ++R)
      Take(R, reinterpret_cast<char*>(Block.data()) + 6 + static_cast<size_t>(I) * Chain.RecordSize);
  }
  return R == Count;
}

// Binds one field of a record; false when its memo or blob cannot be read. A field of all zero
// bytes is null whatever its type: pxlib answers a value for some of them (a time of 00:00:00).
bool BindParadoxValue(const TPxCalls& P, pxdoc_t* Doc, sqlite3_stmt* S, int At, const TColumn& C, char* Data,
                             int CodePage, TBlobFile& Blobs) {
  if (C.Length <= 0 || std::all_of(Data, Data + C.Length, [](char B) { return B == 0; })) return true;
  long Long = 0;
  short Short = 0;
  double Double = 0;
  char Byte = 0;
  char* Text = nullptr;
  switch (C.Type) {
    case pxfAlpha:
      if (P.PX_get_data_alpha(Doc, Data, C.Length, &Text) > 0 && Text) {
        const AnsiString U = FromCodePage(Text, CodePage);
        Doc->free(Doc, Text);
        sqlite3_bind_text(S, At, U.data(), static_cast<int>(U.size()), SQLITE_TRANSIENT);
      }
      return true;
    case pxfShort:
      if (P.PX_get_data_short(Doc, Data, C.Length, &Short) > 0) sqlite3_bind_int(S, At, Short);
      return true;
    case pxfLong:
    case pxfAutoInc:
      if (P.PX_get_data_long(Doc, Data, C.Length, &Long) > 0) sqlite3_bind_int64(S, At, Long);
      return true;
    case pxfLogical:
      if (P.PX_get_data_byte(Doc, Data, C.Length, &Byte) > 0) sqlite3_bind_int(S, At, Byte ? 1 : 0);
      return true;
    case pxfDate:
      if (P.PX_get_data_long(Doc, Data, C.Length, &Long) > 0) {
        const AnsiString D = DateText(Long);
        sqlite3_bind_text(S, At, D.data(), static_cast<int>(D.size()), SQLITE_TRANSIENT);
      }
      return true;
    case pxfTime:
      if (P.PX_get_data_long(Doc, Data, C.Length, &Long) > 0) {
        const AnsiString D = TimeText(Long);
        sqlite3_bind_text(S, At, D.data(), static_cast<int>(D.size()), SQLITE_TRANSIENT);
      }
      return true;
    case pxfTimestamp:
      if (P.PX_get_data_double(Doc, Data, C.Length, &Double) > 0) {
        const int64_t Millis = static_cast<int64_t>(std::llround(Double));
        const AnsiString D = DateText(Millis / 86400000) + " " + TimeText(Millis % 86400000);
        sqlite3_bind_text(S, At, D.data(), static_cast<int>(D.size()), SQLITE_TRANSIENT);
      }
      return true;
    case pxfBCD:
      if (P.PX_get_data_bcd(Doc, reinterpret_cast<unsigned char*>(Data), C.Decimals, &Text) > 0 && Text) {
        const AnsiString D = Text;
        Doc->free(Doc, Text);
        sqlite3_bind_text(S, At, D.data(), static_cast<int>(D.size()), SQLITE_TRANSIENT);
      }
      return true;
    case pxfBytes: sqlite3_bind_blob(S, At, Data, C.Length, SQLITE_TRANSIENT); return true;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE: {
      std::string Value;
      const TBlobFile::TResult Found = Blobs.Read(Data, C.Length, Value);
      if (Found == TBlobFile::brDamaged) return false;
      if (Found == TBlobFile::brNull) return true;
      if (C.Type == pxfBLOb || C.Type == pxfGraphic || C.Type == pxfOLE) {
        sqlite3_bind_blob(S, At, Value.data(), static_cast<int>(Value.size()), SQLITE_TRANSIENT);
      } else {
        const AnsiString U = FromCodePage(Value, CodePage);
        sqlite3_bind_text(S, At, U.data(), static_cast<int>(U.size()), SQLITE_TRANSIENT);
      }
      return true;
    }
    case pxfNumber:
    case pxfCurrency:
      if (P.PX_get_data_double(Doc, Data, C.Length, &Double) > 0) sqlite3_bind_double(S, At, Double);
      return true;
    default: return true;  // read as null; such a table is not written back
  }
}

// The primary index (.PX) of the table written to Table, by pxlib into Index; a table it cannot
// be made for is not written, naming the index (a stale one would lead other programs wrong).
void WritePrimaryIndex(const TTable& T, const std::vector<TColumn>& Columns, int KeyCount, const fs::path& Table,
                       const fs::path& Index, const fs::path& Final) {
  auto Refuse = [&](const AnsiString& Why) {
    Fail(WideToUtf8(ql::Format(res::STableNotWritten,
                               {Utf8ToWide(T.Name), Utf8ToWide("its primary index " + Final.string() + " " + Why)})));
  };
  if (KeyCount == 0) Refuse("would no longer match it: the table has no key now");
  if (!T.Password.empty()) Refuse("is not made anew here for a protected table");
  const TPxCalls& P = Px();
  PxError.clear();
  pxdoc_t* Doc = P.PX_new2(PxHandler, nullptr, nullptr, nullptr);
  pxdoc_t* Keys = P.PX_new2(PxHandler, nullptr, nullptr, nullptr);
  struct TCloser {
    const TPxCalls& P;
    pxdoc_t *Doc, *Keys;
    bool Opened = false, Made = false;
    ~TCloser() {
      if (Made) P.PX_close(Keys);
      if (Opened) P.PX_close(Doc);
      if (Keys) P.PX_delete(Keys);
      if (Doc) P.PX_delete(Doc);
    }
  } Closer{P, Doc, Keys};
  if (!Doc || !Keys) Fail("pxlib could not start");
  Closer.Opened = P.PX_open_file(Doc, Table.c_str()) >= 0;
  if (!Closer.Opened) Refuse("could not be made anew: " + PxError);
  auto* Fields = static_cast<pxfield_t*>(Keys->malloc(Keys, static_cast<size_t>(KeyCount) * sizeof(pxfield_t), "fields"));
  for (int I = 0; I < KeyCount; ++I) {
    const TColumn& C = Columns[static_cast<size_t>(I)];
    const AnsiString Name = FieldNameInCodePage(C.Name, T);
    Fields[I].px_fname = static_cast<char*>(Keys->malloc(Keys, Name.size() + 1, "field name"));
    strcpy(Fields[I].px_fname, Name.c_str());
    Fields[I].px_ftype = C.Type;
    Fields[I].px_flen = C.Length;
    Fields[I].px_fdc = C.Decimals;
  }
  Closer.Made = P.PX_create_file(Keys, Fields, KeyCount, Index.c_str(), pxfFileTypPrimIndex) >= 0;
  if (!Closer.Made || P.PX_write_primary_index(Doc, Keys) < 0 || !PxError.empty())
    Refuse("could not be made anew: " + PxError);
  P.PX_close(Keys);
  Closer.Made = false;
  if (!PxError.empty()) Refuse("could not be made anew: " + PxError);
  // The index is laid out as the table's version too.
  if (T.ParadoxVersion != 0 && T.ParadoxVersion < 12) {
    std::string Bytes;
    const int In = ::open(Index.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC), Fd = HeldFd(Index);
    bool Done = In >= 0 && ReadAll(In, Bytes) && LayOutAsVersion(Bytes, T, false);
    if (In >= 0) ::close(In);
    Done = Done && Fd >= 0 && ::pwrite(Fd, Bytes.data(), Bytes.size(), 0) == static_cast<ssize_t>(Bytes.size());
    if (!Done) Refuse("could not be laid out as the table's version");
  }
}

void PutParadoxValue(const TPxCalls& P, pxdoc_t* Doc, sqlite3_stmt* S, int At, const TColumn& C, char* Data,
                            const TTable& T) {
  const int Type = sqlite3_column_type(S, At);
  if (Type == SQLITE_NULL) return;  // all zero bytes
  const AnsiString Text = Type == SQLITE_BLOB ? AnsiString() : AnsiString(reinterpret_cast<const char*>(sqlite3_column_text(S, At)));
  int64_t Days = 0, Millis = 0;
  switch (C.Type) {
    case pxfAlpha: {
      AnsiString Bytes = ToCodePage(Text, T.CodePage, T);
      if (static_cast<int>(Bytes.size()) > C.Length)
        Fail("The text '" + Text + "' is longer than the field '" + C.Name + "' of '" + T.Name + "'");
      if (!Bytes.empty()) P.PX_put_data_alpha(Doc, Data, C.Length, Bytes.data());
      return;
    }
    case pxfShort: P.PX_put_data_short(Doc, Data, C.Length, static_cast<short>(sqlite3_column_int(S, At))); return;
    case pxfLong:
    case pxfAutoInc: P.PX_put_data_long(Doc, Data, C.Length, static_cast<int>(sqlite3_column_int64(S, At))); return;
    case pxfLogical: P.PX_put_data_byte(Doc, Data, C.Length, sqlite3_column_int(S, At) ? 1 : 0); return;
    case pxfNumber:
    case pxfCurrency: P.PX_put_data_double(Doc, Data, C.Length, sqlite3_column_double(S, At)); return;
    case pxfDate:
      if (!ParseDateTime(Text, Days, Millis)) Fail("'" + Text + "' is no date (field '" + C.Name + "')");
      P.PX_put_data_long(Doc, Data, C.Length, static_cast<int>(Days));
      return;
    case pxfTime:
      if (!ParseTime(Text, Millis)) Fail("'" + Text + "' is no time (field '" + C.Name + "')");
      P.PX_put_data_long(Doc, Data, C.Length, static_cast<int>(Millis));
      return;
    case pxfTimestamp:
      if (!ParseDateTime(Text, Days, Millis)) Fail("'" + Text + "' is no date and time (field '" + C.Name + "')");
      P.PX_put_data_double(Doc, Data, C.Length, static_cast<double>(Days * 86400000LL + Millis));
      return;
    case pxfMemoBLOb: {
      AnsiString Bytes = ToCodePage(Text, T.CodePage, T);
      if (!Bytes.empty()) P.PX_put_data_blob(Doc, Data, C.Length, Bytes.data(), static_cast<int>(Bytes.size()));
      return;
    }
    case pxfBLOb: {
      const auto* Blob = static_cast<const char*>(sqlite3_column_blob(S, At));
      AnsiString Bytes(Blob ? Blob : "", static_cast<size_t>(sqlite3_column_bytes(S, At)));
      if (!Bytes.empty()) P.PX_put_data_blob(Doc, Data, C.Length, Bytes.data(), static_cast<int>(Bytes.size()));
      return;
    }
    default: return;
  }
}

}  // namespace

AnsiString ParadoxDeclaration(const TColumn& C) {
  switch (C.Type) {
    case pxfAlpha: return "VARCHAR(" + std::to_string(C.Length) + ")";
    case pxfShort: return "SMALLINT";
    case pxfLong:
    case pxfAutoInc: return "INTEGER";
    case pxfLogical: return "BOOLEAN";
    case pxfDate: return "DATE";
    case pxfTime: return "TIME";
    case pxfTimestamp: return "TIMESTAMP";
    // TEXT, not MEMO: SQLite would give a MEMO column numeric affinity ("007" would become 7).
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return "TEXT";
    case pxfBLOb:
    case pxfGraphic:
    case pxfOLE:
    case pxfBytes: return "BLOB";
    // A BCD number keeps up to 32 digits: as its text, exact (a double would round it).
    case pxfBCD: return "DECIMAL TEXT(32," + std::to_string(C.Decimals) + ")";
    default: return "FLOAT";  // number, currency
  }
}

bool HasBlobs(const std::vector<TColumn>& Columns) {
  return std::any_of(Columns.begin(), Columns.end(),
                     [](const TColumn& C) { return C.Type == pxfMemoBLOb || C.Type == pxfBLOb; });
}
// pxlib writes the blob file of a protected table wrong (its blocks come out of size).
AnsiString ProtectedBlobs(const TTable& T) {
  return "The table '" + T.Name + "' has memo or blob fields: it cannot be protected by a password here";
}

void ReadParadox(TTable& T, int Fd, const TParadoxReading& With) {
  const TPxCalls& P = Px();
  // pxlib reads the file this connection opened and looked at, never the name again.
  struct stat St {};
  if (::fstat(Fd, &St) != 0) Fail("Cannot read the table " + T.File.string() + ": " + strerror(errno));
  std::string Bytes;  // the header
  TBlockChain Chain;
  {
    TFileWindow Whole(Fd, static_cast<uint64_t>(St.st_size));
    CheckParadoxFile(P, T.File, Whole, Bytes, Chain);
  }
  TFileStream File(TFileWindow(Fd, static_cast<uint64_t>(St.st_size)));
  FILE* Stream = File.Open();
  if (!Stream) Fail("Cannot read the table " + T.File.string() + ": " + strerror(errno));
  struct TStreamCloser {
    FILE* Stream;
    ~TStreamCloser() { fclose(Stream); }
  } StreamCloser{Stream};
  PxError.clear();
  pxdoc_t* Doc = P.PX_new2(PxHandler, nullptr, nullptr, nullptr);
  if (!Doc) Fail("pxlib could not start");
  struct TCloser {
    const TPxCalls& P;
    pxdoc_t* Doc;
    ~TCloser() {
      P.PX_close(Doc);
      P.PX_delete(Doc);
    }
  } Closer{P, Doc};
  if (P.PX_open_fp(Doc, Stream) < 0) Fail("The table " + T.File.string() + " is no Paradox table: " + PxError);
  const TPxDirectIo Direct(Doc, Stream, &File, TFileStream::Calls);
  pxhead_t* Head = Doc->px_head;
  T.ParadoxVersion = static_cast<unsigned char>(Bytes[0x39]);
  if (T.ParadoxVersion >= 5 && T.ParadoxVersion <= 12 && Bytes.size() >= 0x5C)
    for (int I = 0; I < 2; ++I)
      T.ParadoxVersionWords[I] = static_cast<uint16_t>(static_cast<unsigned char>(Bytes[0x58 + 2 * I]) |
                                                       static_cast<unsigned char>(Bytes[0x59 + 2 * I]) << 8);
  T.StoredName = Head->px_tablename ? Head->px_tablename : "";
  T.CodePage = Head->px_doscodepage > 0 ? Head->px_doscodepage : 1252;
  T.Protected = Head->px_encryption != 0;
  if (T.Protected) {
    // The header keeps the check value in 32 bits (pxlib widens it with its sign).
    if (With.Password.empty() || (P.px_passwd_checksum(With.Password.c_str()) & 0xFFFFFFFFu) != (Head->px_encryption & 0xFFFFFFFFu)) {
      // Which of the two the user must mend; the password itself is never part of a message.
      T.Refusal = With.Password.empty() ? "The table '" + T.Name + "' is protected by a password that was not given"
                                   : "The table '" + T.Name + "' is protected by another password than the one given";
      return;
    }
    T.Password = With.Password;
  }
  if (!CodePageKnown(T)) return;
  const int Count = P.PX_get_num_fields(Doc);
  pxfield_t* Fields = P.PX_get_fields(Doc);
  bool HasBlob = false;
  for (int I = 0; I < Count; ++I) {
    // Field names are kept in the table's code page too.
    TColumn C{FromCodePage(Fields[I].px_fname, T.CodePage), Fields[I].px_ftype, Fields[I].px_flen, Fields[I].px_fdc};
    if (C.Type == pxfMemoBLOb || C.Type == pxfFmtMemoBLOb || C.Type == pxfBLOb || C.Type == pxfGraphic ||
        C.Type == pxfOLE)
      HasBlob = true;
    if ((C.Type == pxfBCD || C.Type == pxfOLE || C.Type == pxfGraphic || C.Type == pxfFmtMemoBLOb ||
         C.Type == pxfBytes) &&
        T.ReadOnlyField.empty())
      T.ReadOnlyField = C.Name;
    T.Columns.push_back(C);
  }
  // The blob file is read here, not by pxlib (its reader of a blob file overruns its stack on
  // files that hold no large blob); a protected one would need deciphering first.
  struct TFd {
    int Fd = -1;
    ~TFd() {
      if (Fd >= 0) ::close(Fd);
    }
  } BlobFd;
  TBlobFile Blobs;
  if (HasBlob) {
    if (T.Protected) {
      T.Refusal = "The table '" + T.Name + "' is protected by a password and has memo or blob fields: it cannot be read here";
      return;
    }
    bool Exists = false;
    if (const AnsiString Problem = UnreadableSideFile(SiblingFile(With.Folder, T.Name, ".mb")); !Problem.empty()) {
      T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
      return;
    }
    if (!OpenSide(With.Folder, T, ".mb", BlobFd.Fd, Exists)) return;
    Blobs.Missing = !Exists;
    struct stat Blob {};
    if (BlobFd.Fd >= 0 && ::fstat(BlobFd.Fd, &Blob) != 0)
      Fail("Cannot read the table " + SideFile(With.Folder, T, ".mb").string() + ": " + strerror(errno));
    if (BlobFd.Fd >= 0) Blobs.Window.emplace(BlobFd.Fd, static_cast<uint64_t>(Blob.st_size));
  }
  const int KeyCount = Head->px_filetype == pxfFileTypIndexDB ? Head->px_primarykeyfields : 0;
  if (!With.MakeMirror(T, KeyCount)) return;
  AnsiString Insert = "INSERT INTO " + Q(T.Name) + " VALUES (";
  for (int I = 0; I < Count; ++I) Insert += I ? ", ?" : "?";
  TStmt S(With.Db, Insert + ")");
  // Each field is read at its place in the record: together they must fit it.
  int Sum = 0;
  for (const TColumn& C : T.Columns) Sum += std::max(C.Length, 0);
  if (Sum > P.PX_get_recordsize(Doc)) Fail("The table " + T.File.string() + " is damaged: its fields are longer than its records");
  std::vector<char> Data(static_cast<size_t>(P.PX_get_recordsize(Doc)));
  const int Records = P.PX_get_num_records(Doc);
  Exec(With.Db, "BEGIN");
  auto Take = [&](int R, char* Record) {
    int Offset = 0;
    for (int I = 0; I < Count; ++I) {
      const TColumn& C = T.Columns[static_cast<size_t>(I)];
      // A memo lost now would be lost for good by the next write-back: the table is refused.
      if (!BindParadoxValue(P, Doc, S.S, I + 1, C, Record + Offset, T.CodePage, Blobs)) {
        const bool Memo = C.Type == pxfMemoBLOb || C.Type == pxfFmtMemoBLOb;
        const AnsiString What = AnsiString(Memo ? "memo" : "blob") + " of the field '" + C.Name +
                                "' in record " + std::to_string(R + 1);
        if (Blobs.Missing)
          Fail("The table " + T.File.string() + " cannot be read: its memo file " + SideFile(With.Folder, T, ".mb").string() +
               " is missing (the " + What + " is there)");
        Fail("The table " + T.File.string() + " is damaged: the " + What + " cannot be read from " +
             SideFile(With.Folder, T, ".mb").string());
      }
      Offset += C.Length;
    }
    S.Step();
    S.Reset();
  };
  if (Chain.Walked && static_cast<int>(Chain.RecordSize) == P.PX_get_recordsize(Doc)) {
    TFileWindow Blocks(Fd, static_cast<uint64_t>(St.st_size));
    if (!ForEachRecord(P, Chain, Blocks, Records, Take))
      Fail("Cannot read the table " + T.File.string() + ": its data blocks hold fewer records than its header counts");
  } else {
    for (int R = 0; R < Records; ++R) {
      if (!P.PX_get_record(Doc, R, Data.data())) Fail("Cannot read the table " + T.File.string() + ": " + PxError);
      Take(R, Data.data());
    }
  }
  Exec(With.Db, "COMMIT");
}

void WriteParadox(const fs::path& Folder, TTable& T, const std::vector<TColumn>& Columns, int KeyCount,
                  TSqlitePrepared& Rows) {
  // pxlib writes no table of Paradox 3's layout (without the header's second part).
  if (T.ParadoxVersion == 3 || T.ParadoxVersion == 4)
    Fail(WideToUtf8(ql::Format(res::STableNotWritten,
                               {Utf8ToWide(T.Name), Utf8ToWide("it is a table of Paradox 3 (version byte " + std::to_string(T.ParadoxVersion) +
                                                                "), whose layout is not written here; tables of Paradox 4 and later are")})));
  const TPxCalls& P = Px();
  const bool HasBlob = HasBlobs(Columns);
  if (HasBlob && !T.Password.empty()) Fail(ProtectedBlobs(T));
  const fs::path MbFinal = SiblingFile(Folder, T.Name, ".mb");
  // Reserved once their cleanup stands: a refused blob file leaves no table file beside it.
  fs::path Temp, MbTemp;
  bool Done = false;
  struct TCleanup {
    const fs::path &A, &B;
    bool& Done;
    ~TCleanup() {
      if (Done) return;
      if (!A.empty()) RemoveUnlessKept(A);
      if (!B.empty()) RemoveUnlessKept(B);
    }
  } Cleanup{Temp, MbTemp, Done};
  Temp = ReserveBeside(T.File, ".db");
  if (HasBlob) MbTemp = ReserveBeside(MbFinal, ".mb");
  PxError.clear();
  pxdoc_t* Doc = P.PX_new2(PxHandler, nullptr, nullptr, nullptr);
  if (!Doc) Fail("pxlib could not start");
  bool Closed = false;
  struct TCloser {
    const TPxCalls& P;
    pxdoc_t* Doc;
    bool& Closed;
    ~TCloser() {
      if (!Closed) P.PX_close(Doc);
      P.PX_delete(Doc);
    }
  } Closer{P, Doc, Closed};
  auto* Fields = static_cast<pxfield_t*>(Doc->malloc(Doc, Columns.size() * sizeof(pxfield_t), "fields"));
  for (size_t I = 0; I < Columns.size(); ++I) {
    const AnsiString Name = FieldNameInCodePage(Columns[I].Name, T);
    Fields[I].px_fname = static_cast<char*>(Doc->malloc(Doc, Name.size() + 1, "field name"));
    strcpy(Fields[I].px_fname, Name.c_str());
    Fields[I].px_ftype = Columns[I].Type;
    Fields[I].px_flen = Columns[I].Length;
    Fields[I].px_fdc = Columns[I].Decimals;
  }
  TMemoryStream Memory;
  FILE* Stream = Memory.Open();
  TStreamCloser StreamCloser{Stream, Memory};
  if (!Stream || P.PX_create_fp(Doc, Fields, static_cast<int>(Columns.size()), Stream,
                                KeyCount > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
    Fail("Cannot write the table " + T.File.string() + ": " + PxError);
  const TPxDirectIo Direct(Doc, Stream, &Memory, TMemoryStream::Calls);
  if (KeyCount > 0) P.PX_set_value(Doc, "numprimkeys", static_cast<float>(KeyCount));
  P.PX_set_value(Doc, "codepage", static_cast<float>(T.CodePage));
  P.PX_set_tablename(Doc, (T.StoredName.empty() ? T.Name : T.StoredName).c_str());
  if (!T.Password.empty()) P.PX_set_parameter(Doc, "password", T.Password.c_str());
  TMemoryStream BlobMemory;
  FILE* BlobStream = HasBlob ? BlobMemory.Open() : nullptr;
  TStreamCloser BlobCloser{BlobStream, BlobMemory};
  if (HasBlob && (!BlobStream || P.PX_set_blob_fp(Doc, BlobStream) < 0))
    Fail("Cannot write the table " + MbFinal.string() + ": " + PxError);
  const int Size = P.PX_get_recordsize(Doc);
  pxhead_t* Head = Doc->px_head;
  // What pxlib made of the header so far: the header alone, its blocks yet to come.
  if (!Stream || fflush(Stream) != 0 || !PxError.empty() || Size <= 0 || Head->px_headersize <= 0 ||
      Head->px_maxtablesize <= 0 || Memory.Bytes.size() != static_cast<size_t>(Head->px_headersize))
    Fail("Cannot write the table " + T.File.string() + ": " + (PxError.empty() ? "pxlib made no header of its own layout" : PxError));
  TBlockWriter Blocks(P, HeldFd(Temp), static_cast<size_t>(Head->px_headersize),
                      static_cast<size_t>(Head->px_maxtablesize) * 1024u, static_cast<size_t>(Size),
                      T.Password.empty() ? 0 : Head->px_encryption);
  std::vector<char> Data(static_cast<size_t>(Size));
  while (Rows.Step()) {
    std::fill(Data.begin(), Data.end(), 0);
    int Offset = 0;
    for (size_t I = 0; I < Columns.size(); ++I) {
      PutParadoxValue(P, Doc, Rows.S, static_cast<int>(I), Columns[I], Data.data() + Offset, T);
      Offset += Columns[I].Length;
    }
    if (!Blocks.Add(Data.data()))
      Fail("Cannot write the table " + T.File.string() + ": its records do not fit the blocks a Paradox table can hold");
  }
  if (!Blocks.Finish()) Fail("Cannot write the table " + T.File.string() + ": " + strerror(errno ? errno : EIO));
  // The counts as pxlib keeps them while it puts records; pxlib writes its header anew when a
  // value of it is set.
  const int BlockCount = static_cast<int>(Blocks.Blocks());
  const size_t HeaderSize = static_cast<size_t>(Head->px_headersize);
  Head->px_numrecords = Blocks.Records();
  Head->px_fileblocks = static_cast<unsigned>(BlockCount);
  Head->px_firstblock = BlockCount > 0 ? 1 : 0;
  Head->px_lastblock = static_cast<unsigned>(BlockCount);
  P.PX_set_value(Doc, "codepage", static_cast<float>(T.CodePage));
  P.PX_close(Doc);
  Closed = true;
  if (!PxError.empty()) Fail("Cannot write the table " + T.File.string() + ": " + PxError);
  if (Memory.Bytes.size() != HeaderSize || !LayOutAsVersion(Memory.Bytes, T, true))
    Fail("Cannot write the table " + T.File.string() + ": pxlib wrote a header of another layout than its own");
  auto Save = [&](FILE* From, TMemoryStream& Bytes, const fs::path& To, const fs::path& Final) {
    if (!Bytes.Closed && fflush(From) != 0) Fail("Cannot write the table " + Final.string());
    const int Fd = HeldFd(To);
    size_t Done = 0;
    while (Fd >= 0 && Done < Bytes.Bytes.size()) {
      const ssize_t N = ::pwrite(Fd, Bytes.Bytes.data() + Done, Bytes.Bytes.size() - Done, static_cast<off_t>(Done));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Done += static_cast<size_t>(N);
    }
    if (Fd < 0 || Done != Bytes.Bytes.size()) Fail("Cannot write the table " + Final.string() + ": " + strerror(errno));
  };
  Save(Stream, Memory, Temp, T.File);
  if (HasBlob) Save(BlobStream, BlobMemory, MbTemp, MbFinal);
  std::vector<std::pair<fs::path, fs::path>> Renames;
  if (HasBlob) Renames.emplace_back(MbTemp, MbFinal);
  Renames.emplace_back(Temp, T.File);
  // The table's primary index, which other Paradox programs read it through, is made anew for
  // the records as they now stand; it goes in place with the table.
  const fs::path PxFinal = SiblingFile(Folder, T.Name, ".px");
  bool NoPx = false;
  NotARegularFile(PxFinal, &NoPx);
  fs::path PxTemp;
  struct TPxCleanup {
    const fs::path& File;
    bool& Done;
    ~TPxCleanup() {
      if (!Done && !File.empty()) RemoveUnlessKept(File);
    }
  } PxCleanup{PxTemp, Done};
  if (!NoPx) {
    PxTemp = ReserveBeside(PxFinal, ".px");
    WritePrimaryIndex(T, Columns, KeyCount, Temp, PxTemp, PxFinal);
    Renames.emplace_back(PxTemp, PxFinal);
  }
  PutInPlaceTogether(Renames);
  Done = true;
}

}  // namespace ql::tablefolder
