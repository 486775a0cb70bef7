#include "tm/database/table_folder_engine.h"

#include <paradox.h>
#include <sqlite3.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "core/code_pages.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "platform/client_library.h"
#include "tm/database/database_strings.h"
#include "tm/database/dbase_index.h"
#include "tm/database/dbase_table.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sqlite_statement.h"

// pxlib's own check value of a password, which a protected table's header holds.
extern "C" unsigned long px_passwd_checksum(const char* Password);
// pxlib's deciphering of a data block of a protected table (Number counts from 1).
extern "C" void px_decrypt_db_block(unsigned char* Source, unsigned char* Target, unsigned long Check,
                                    unsigned long BlockSize, unsigned long Number);

namespace ql {

namespace fs = std::filesystem;

namespace {

#define QL_PX_FUNCTIONS(X)                                                                                         \
  X(PX_boot) X(PX_new2) X(PX_open_file) X(PX_create_file) X(PX_get_fields) X(PX_get_num_fields)                   \
  X(PX_get_num_records) X(PX_get_record) X(PX_get_recordsize) X(PX_get_data_alpha) X(PX_get_data_long)            \
  X(PX_get_data_short) X(PX_get_data_double) X(PX_get_data_byte) X(PX_put_data_alpha)         \
  X(PX_put_data_long) X(PX_put_data_short) X(PX_put_data_double) X(PX_put_data_byte) X(PX_put_data_blob)          \
  X(PX_put_record) X(PX_set_value) X(PX_set_parameter) X(PX_set_tablename) X(PX_set_blob_file) X(PX_close)        \
  X(PX_delete) X(PX_open_fp) X(px_passwd_checksum) X(px_decrypt_db_block) X(PX_get_data_bcd) X(PX_write_primary_index)     \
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

// A stream in memory for pxlib to write a table into: it seeks back to a block's head and reads
// it for every record it puts, a system call each on a file (most of a write-back's time).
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
  FILE* Open() { return fopencookie(this, "w+", cookie_io_functions_t{Read, Write, Seek, Close}); }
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

[[noreturn]] void Fail(const AnsiString& Message) { throw QlDBException(Utf8ToWide(Message)); }

// The language drivers known here: name, code page, dBase language driver byte.
struct TDriver {
  const char* Name;
  int CodePage;
  int Ldid;
};
constexpr TDriver Drivers[] = {{"DBWINUS0", 1252, 0x57}, {"DBWINWE0", 1252, 0x58}, {"DB437US0", 437, 0x01},
                               {"DB850WE0", 850, 0x02},  {"DB852PO0", 852, 0x64},  {"DB866RU0", 866, 0x65}};

int CodePageOfLdid(int Ldid) {
  for (const TDriver& D : Drivers)
    if (D.Ldid == Ldid) return D.CodePage;
  switch (Ldid) {
    case 0x03: return 1252;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    default: return 1252;
  }
}

// A column as the file keeps it.
struct TColumn {
  AnsiString Name;
  char Type = 0;  // pxlib's field type for Paradox, the DBF type letter for dBase
  int Length = 0;
  int Decimals = 0;
};

struct TTable {
  AnsiString Name;  // as the file names it, without extension
  fs::path File;    // .db or .dbf
  std::vector<TColumn> Columns;
  int CodePage = 1252;
  int Ldid = 0x57;
  AnsiString Password;  // a protected Paradox table's
  bool Protected = false;
  // Why the table is not read (protected without its password given, a code page without a
  // converter); empty when it is.
  AnsiString Refusal;
  AnsiString ReadOnlyField;  // the first field of a type this layer reads but cannot write back
  // The file as this connection last read or wrote it: a write-back over a file that another
  // program wrote since would lose that program's rows.
  fs::file_time_type Stamp{};
  uintmax_t Size = 0;
  std::vector<AnsiString> IndexKey;  // a dBase table's key, from its own index files
  AnsiString NoKeyReason;            // why what stands beside the table gives it no key
  // Why the table is read but not written (a link at the name of one of its files); empty when it is written.
  AnsiString NotWritten;
};

void TakeStamp(TTable& T) {
  std::error_code E;
  T.Stamp = fs::last_write_time(T.File, E);
  T.Size = fs::file_size(T.File, E);
}

AnsiString Upper(const AnsiString& Text) { return UpperCaseAscii(Text); }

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

// The SQLite declaration of a column.
AnsiString Declaration(const TColumn& C, TQlTableFormat Format) {
  if (Format == TQlTableFormat::Paradox) {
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
  return dbase::Declaration({C.Name, C.Type, C.Length, C.Decimals});
}

// The file's column for a column that a statement made (declared type, as SQLite keeps it).
TColumn ColumnOfDeclaration(const AnsiString& Name, const AnsiString& Declared, TQlTableFormat Format) {
  const TQlColumnInfo Info = ColumnFromDeclaration(Name, Declared);
  TColumn C;
  C.Name = Name;
  const bool Paradox = Format == TQlTableFormat::Paradox;
  switch (Info.DataType) {
    case ftString:
    case ftWideString:
      if (Info.Size > (Paradox ? 255 : 254))
        Fail("The field '" + Name + "' of " + std::to_string(Info.Size) + " characters is longer than a " +
             (Paradox ? "Paradox table's texts can be (255)" : "dBase table's texts can be (254)"));
      C.Type = Paradox ? pxfAlpha : 'C';
      C.Length = Info.Size;
      break;
    case ftSmallint: C.Type = Paradox ? pxfShort : 'N', C.Length = Paradox ? 2 : 6; break;
    case ftInteger:
    case ftLargeint: C.Type = Paradox ? pxfLong : 'N', C.Length = Paradox ? 4 : 11; break;
    case ftBoolean: C.Type = Paradox ? pxfLogical : 'L', C.Length = 1; break;
    case ftFloat: C.Type = Paradox ? pxfNumber : 'N', C.Length = Paradox ? 8 : 20, C.Decimals = Paradox ? 0 : 6; break;
    case ftDate: C.Type = Paradox ? pxfDate : 'D', C.Length = Paradox ? 4 : 8; break;
    case ftTime:
      if (!Paradox) Fail("dBase tables hold no time field ('" + Name + "')");
      C.Type = pxfTime, C.Length = 4;
      break;
    case ftDateTime:
      if (!Paradox) Fail("dBase tables hold no date and time field ('" + Name + "')");
      C.Type = pxfTimestamp, C.Length = 8;
      break;
    case ftMemo:
      if (!Paradox) Fail("dBase tables hold no memo field here ('" + Name + "')");
      C.Type = pxfMemoBLOb, C.Length = 10;
      break;
    case ftBlob:
      if (!Paradox) Fail("dBase tables hold no blob field here ('" + Name + "')");
      C.Type = pxfBLOb, C.Length = 10;
      break;
    default: Fail("The field '" + Name + "' has a type the table cannot hold (" + Declared + ")");
  }
  if (Paradox && Name.size() > 25) Fail("The field name '" + Name + "' is longer than a Paradox table takes (25)");
  if (!Paradox && Name.size() > 10) Fail("The field name '" + Name + "' is longer than a dBase table takes (10)");
  return C;
}

// Texts of the table in its code page; one the code page cannot hold is refused, not changed.
AnsiString ToCodePage(const AnsiString& Utf8, int CodePage, const TTable& Table) {
  const WideString Wide = Utf8ToWide(Utf8);
  const AnsiString Bytes = WideToAnsi(Wide, static_cast<uint32_t>(CodePage));
  if (AnsiToWide(Bytes, static_cast<uint32_t>(CodePage)) != Wide)
    Fail("The text '" + Utf8 + "' cannot be kept in the code page " + std::to_string(CodePage) + " of the table '" +
         Table.Name + "'");
  return Bytes;
}
AnsiString FromCodePage(std::string_view Bytes, int CodePage) {
  return WideToUtf8(AnsiToWide(Bytes, static_cast<uint32_t>(CodePage)));
}

using TStmt = TSqlitePrepared;

void Exec(sqlite3* Db, const AnsiString& Sql) { SqliteExec(Db, Sql); }

AnsiString Q(const AnsiString& Name) { return QuoteIdentifier(Name, '"'); }

// What an entry of the folder is, looked at before anything opens it: only a regular file, or a
// link that leads to one, is read or written over. Empty when it is one (or nothing is there,
// when Missing is given), else why not.
AnsiString NotARegularFile(const fs::path& File, bool* Missing = nullptr) {
  struct stat Link, Target;
  if (Missing) *Missing = false;
  if (::lstat(File.c_str(), &Link) != 0) {
    if (Missing && errno == ENOENT) {
      *Missing = true;
      return {};
    }
    return File.string() + " cannot be looked at: " + strerror(errno);
  }
  if (::stat(File.c_str(), &Target) != 0)
    return File.string() + " is a link that leads nowhere (" + strerror(errno) + ")";
  if (S_ISREG(Target.st_mode)) return {};
  if (S_ISDIR(Target.st_mode)) return File.string() + " is a folder, not a file";
  return File.string() + " is no file but a FIFO, a device or a socket";
}

// A side file of a table that this process may not read (its rights): why, naming the file as
// what it is; empty when it may (a missing or damaged file is told elsewhere).
AnsiString UnreadableSideFile(const fs::path& File) {
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd >= 0) {
    ::close(Fd);
    return {};
  }
  if (errno != EACCES && errno != EPERM) return {};
  const int Error = errno;
  const AnsiString Extension = UpperCaseAscii(File.extension().string());
  const char* What = Extension == ".DBT" ? "memo file" : Extension == ".MB" ? "blob file" : "index";
  return std::string("the ") + What + " " + File.string() + " cannot be read: " + strerror(Error);
}

// Opens a file of the folder for reading: never blocks (a FIFO at the name), and answers -1 with
// Problem set unless what was opened is a regular file.
int OpenRegularFile(const fs::path& File, AnsiString& Problem) {
  Problem = NotARegularFile(File);
  if (!Problem.empty()) return -1;
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) {
    Problem = File.string() + " cannot be read: " + strerror(errno);
    return -1;
  }
  struct stat St;
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    Problem = NotARegularFile(File);
    if (Problem.empty()) Problem = File.string() + " changed while it was opened";
    return -1;
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  return Fd;
}

bool ReadAll(int Fd, std::string& Bytes) {
  Bytes.clear();
  char Buffer[65536];
  for (;;) {
    const ssize_t Read = ::read(Fd, Buffer, sizeof Buffer);
    if (Read == 0) return true;
    if (Read < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Bytes.append(Buffer, static_cast<size_t>(Read));
  }
}

// A side file of a table (its blob file, its index lines): false with Problem set when something
// other than a regular file stands at its name; Exists tells whether there is one.
bool ReadSideFile(const fs::path& File, std::string& Bytes, bool& Exists, AnsiString& Problem) {
  Bytes.clear();
  bool Missing = false;
  Problem = NotARegularFile(File, &Missing);
  Exists = !Missing;
  if (Missing || !Problem.empty()) return Problem.empty();
  const int Fd = OpenRegularFile(File, Problem);
  if (Fd < 0) return false;
  const bool Read = ReadAll(Fd, Bytes);
  ::close(Fd);
  if (!Read) Problem = File.string() + " cannot be read: " + strerror(errno);
  return Read;
}

// Files this engine writes beside a table while it writes it back: "." + the file's name + "." +
// the writer's process id (and "-n" when taken) + ".tmp", then the extension some writers insist
// on. A connection never takes them for tables, and removes those whose writer is gone.
constexpr const char* TempMark = ".tmp";
// A write-back of two files (a table and its blob file) lists their renames in a file of this
// ending before it makes them, so that a writer killed between them is completed, not half done.
constexpr const char* CommitMark = ".commit";

bool EndsWith(const std::string& Text, const char* End) {
  const size_t N = strlen(End);
  return Text.size() >= N && Text.compare(Text.size() - N, N, End) == 0;
}

// The writer's process id of such a file; 0 when the name is none of ours. Older writers named
// them "." + table + "." + six random characters + extension: those are no tables either (-1).
long TempFileWriter(const std::string& Name) {
  if (Name.size() < 2 || Name[0] != '.') return 0;
  auto Digits = [](const std::string& Text) {
    return !Text.empty() && Text.size() < 10 &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
  };
  const size_t Mark = Name.rfind(TempMark);
  const size_t Start = Mark == std::string::npos || Mark < 2 ? std::string::npos : Name.rfind('.', Mark - 1);
  if (Start != std::string::npos && Start > 1) {
    // "." + the file it replaces + "." + id ["-" n] + ".tmp" + that file's extension (or a commit's)
    const std::string Final = Name.substr(1, Start - 1), Id = Name.substr(Start + 1, Mark - Start - 1);
    const std::string Tail = Name.substr(Mark + strlen(TempMark));
    const size_t Dot = Final.rfind('.');
    const bool Ours = Dot != std::string::npos && Dot > 0 &&
                      (SameTextAscii(Tail, Final.substr(Dot)) || Tail == CommitMark || Tail == ".commit-new");
    const size_t Dash = Id.find('-');
    if (Ours && Digits(Id.substr(0, Dash)) && (Dash == std::string::npos || Digits(Id.substr(Dash + 1))))
      return std::stol(Id.substr(0, Dash));
  }
  // ".NAME.XXXXXX.ext"
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos || Dot < 8) return 0;
  const size_t Before = Name.rfind('.', Dot - 1);
  if (Before == std::string::npos || Before == 0 || Dot - Before != 7) return 0;
  const std::string Random = Name.substr(Before + 1, 6);
  return std::all_of(Random.begin(), Random.end(), [](char C) { return std::isalnum(static_cast<unsigned char>(C)); })
             ? -1
             : 0;
}

// What proves a writer alive wherever the folder is shared: from the moment it makes a file of
// its own until that file is in place or removed, the writer holds an exclusive lock on it (a lock
// of the open file, which other processes, other PID namespaces and NFS clients see, and which
// ends with the process however it ends). A file of ours that nobody holds a lock on is a gone
// writer's; a process id says nothing on another machine or in another namespace.
std::mutex HeldMutex;
std::map<std::string, int>& HeldFiles() {
  static std::map<std::string, int> Files;
  return Files;
}
// Files of this writer that cannot be given the owner and group of the file they replace (only a
// privileged process may give a file away): renamed into place they would take that file from its
// owner, so they are written into it instead (see CopyInPlace).
std::set<std::string>& InPlaceFiles() {
  static std::set<std::string> Files;
  return Files;
}
bool WritesInPlace(const fs::path& File) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  return InPlaceFiles().count(File.string()) != 0;
}

int HeldFd(const fs::path& File) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  auto It = HeldFiles().find(File.string());
  return It == HeldFiles().end() ? -1 : It->second;
}
void Hold(const fs::path& File, int Fd) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  HeldFiles()[File.string()] = Fd;
}
// The held file now has another name (its lock stays: it is the same open file).
void Rehold(const fs::path& From, const fs::path& To) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  auto It = HeldFiles().find(From.string());
  if (It == HeldFiles().end()) return;
  const int Fd = It->second;
  HeldFiles().erase(It);
  HeldFiles()[To.string()] = Fd;
}
// Ends this writer's hold of a file: once it is in place, or removed.
void Release(const fs::path& File) {
  int Fd = -1;
  {
    std::lock_guard<std::mutex> Lock(HeldMutex);
    InPlaceFiles().erase(File.string());
    auto It = HeldFiles().find(File.string());
    if (It == HeldFiles().end()) return;
    Fd = It->second;
    HeldFiles().erase(It);
  }
  ::close(Fd);
}

bool LockOpenFile(int Fd, short Type, bool Wait) {
  struct flock Lock {};
  Lock.l_type = Type;
  Lock.l_whence = SEEK_SET;
  while (::fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &Lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

// What a file is, to tell later whether it is still the one written: its inode, size and
// modification time; "-" when no file stands there.
std::string Identity(const fs::path& File) {
  struct stat St;
  if (::lstat(File.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return "-";
  return std::to_string(St.st_ino) + ":" + std::to_string(St.st_size) + ":" + std::to_string(St.st_mtim.tv_sec) + "." +
         std::to_string(St.st_mtim.tv_nsec);
}

// The data of a complete file reach the disk before the file is renamed into place: a power
// loss must not leave a renamed file whose contents were never written.
void SyncFile(const fs::path& File, const fs::path& Final) {
  int Fd = HeldFd(File);
  const bool Own = Fd < 0;
  if (Own) Fd = ::open(File.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool Synced = Fd >= 0 && ::fsync(Fd) == 0;
  const int Error = errno;
  if (Own && Fd >= 0) ::close(Fd);
  if (!Synced) Fail("Cannot write " + Final.string() + ": " + strerror(Error));
}
// And the folder once names changed in it, so that the renames themselves are kept.
void SyncFolder(const fs::path& Folder) {
  const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ::fsync(Fd);
  ::close(Fd);
}

// A link at the name of a table's file is never replaced by a file of our own (the file it leads
// to would keep the old rows, nothing said): the write is refused, naming the link.
AnsiString LinkAt(const fs::path& File) {
  struct stat St;
  if (::lstat(File.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return {};
  std::error_code E;
  const fs::path Target = fs::read_symlink(File, E);
  return WideToUtf8(Format(res::SLinkNotWritten, {Utf8ToWide(File.string()), Utf8ToWide(Target.string())}));
}

// A file whose mode lets nobody write it is read-only whoever runs the program: access() answers
// yes to root for any file.
bool IsReadOnly(const fs::path& File, const struct stat& St) {
  return (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(File.c_str(), W_OK) != 0;
}

// A file beside Final that nobody else can have made (a link planted at the name is not
// followed), with Final's mode, owner and group where the system lets them be given (a new file
// gets what the umask leaves), so that the file put in Final's place keeps who may use it. The
// writer holds its lock on it until it is put in place or removed.
fs::path ReserveBeside(const fs::path& Final, const char* Extension) {
  if (const AnsiString Link = LinkAt(Final); !Link.empty()) Fail(Link);
  struct stat Old;
  const bool Exists = ::stat(Final.c_str(), &Old) == 0;
  if (Exists && !S_ISREG(Old.st_mode)) Fail("Cannot write " + Final.string() + ": " + NotARegularFile(Final));
  if (Exists && IsReadOnly(Final, Old)) Fail("Cannot write " + Final.string() + ": the file is read-only");
  const std::string Base = (Final.parent_path() / ("." + Final.filename().string() + "." +
                                                   std::to_string(static_cast<long>(::getpid()))))
                               .string();
  for (int N = 0; N < 1000; ++N) {
    const std::string Name = Base + (N ? "-" + std::to_string(N) : std::string()) + TempMark + Extension;
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0) {
      if (errno == EEXIST) continue;
      Fail("Cannot write beside " + Final.string() + ": " + strerror(errno));
    }
    // Another connection may have taken the new file for a gone writer's before the lock was
    // held (it removes such a file only while it holds a lock itself): then another name.
    LockOpenFile(Fd, F_WRLCK, true);
    struct stat Made, Named;
    if (::fstat(Fd, &Made) != 0 || Made.st_nlink == 0 || ::lstat(Name.c_str(), &Named) != 0 ||
        Named.st_ino != Made.st_ino || Named.st_dev != Made.st_dev) {
      ::close(Fd);
      continue;
    }
    if (Exists) {
      // The owner first: changing it clears the set-id bits, which the mode then puts back. Only
      // what the system allows: another owner needs the right to give files away.
      if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0 && ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0) {
        // Neither is allowed: the file keeps this process's owner and group.
      }
      // The writer must be able to write it while it is written; the owner's rights follow it.
      ::fchmod(Fd, (Old.st_mode & 07777) | S_IRUSR | S_IWUSR);
    }
    Hold(Name, Fd);
    struct stat Given;
    if (Exists && ::fstat(Fd, &Given) == 0 && (Given.st_uid != Old.st_uid || Given.st_gid != Old.st_gid)) {
      std::lock_guard<std::mutex> Lock(HeldMutex);
      InPlaceFiles().insert(Name);
    }
    return Name;
  }
  Fail("Cannot write beside " + Final.string() + ": too many files of that name");
}

// Removes a file this engine wrote or a table's file; never a folder, and a link only itself.
void RemoveQuietly(const fs::path& File) {
  ::unlink(File.c_str());
  Release(File);
}

// Renames a complete file that ReserveBeside gave into Final's place, with the mode Final had
// (a read-only bit as well, given once the writing is done).
void RenameInPlace(const fs::path& Temp, const fs::path& Final) {
  if (const AnsiString Link = LinkAt(Final); !Link.empty()) Fail(Link);
  struct stat Old;
  if (::stat(Final.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) ::chmod(Temp.c_str(), Old.st_mode & 07777);
  if (::rename(Temp.c_str(), Final.c_str()) != 0) {
    const int Error = errno;
    Fail("Cannot write " + Final.string() + ": " + strerror(Error));
  }
}

// Writes a complete file that ReserveBeside gave into Final (same file, same owner, group and
// mode), flushed, and removes it. Only under a commit list: a writer killed on the way leaves
// Final cut, and the next connection writes it again from the file that stays.
void CopyInPlace(const fs::path& Temp, const fs::path& Final) {
  const int From = ::open(Temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int To = From < 0 ? -1 : ::open(Final.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool Written = To >= 0;
  off_t Size = 0;
  char Buffer[65536];
  while (Written) {
    const ssize_t Read = ::read(From, Buffer, sizeof Buffer);
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) {
      Written = Read == 0;
      break;
    }
    for (ssize_t Done = 0; Written && Done < Read;) {
      const ssize_t N = ::pwrite(To, Buffer + Done, static_cast<size_t>(Read - Done), Size + Done);
      if (N < 0 && errno == EINTR) continue;
      Written = N > 0;
      if (N > 0) Done += N;
    }
    Size += Read;
  }
  Written = Written && ::ftruncate(To, Size) == 0 && ::fsync(To) == 0;
  const int Error = errno;
  if (To >= 0) ::close(To);
  if (From >= 0) ::close(From);
  if (!Written) Fail("Cannot write " + Final.string() + ": " + strerror(Error));
  RemoveQuietly(Temp);
}

void PutInPlaceTogether(const std::vector<std::pair<fs::path, fs::path>>& Files);

// Puts a file that ReserveBeside gave and that is now complete in Final's place.
void PutInPlace(const fs::path& Temp, const fs::path& Final) {
  if (WritesInPlace(Temp)) return PutInPlaceTogether({{Temp, Final}});
  SyncFile(Temp, Final);
  RenameInPlace(Temp, Final);
  SyncFolder(Final.parent_path());
  Release(Temp);
}

// Puts several complete files in place as one: a commit file lists the renames first (itself put
// in place by a rename, so it is whole or not there), each with what the file renamed is and
// what the file it replaces was; its writer holds its lock on it until the renames are made and it
// is removed. The next connection completes the renames of a writer that died on the way, unless
// a later write replaced one of those files since.
void PutInPlaceTogether(const std::vector<std::pair<fs::path, fs::path>>& Files) {
  if (Files.size() == 1 && !WritesInPlace(Files[0].first)) return PutInPlace(Files[0].first, Files[0].second);
  for (const auto& [From, To] : Files) SyncFile(From, To);
  const fs::path New = ReserveBeside(Files.back().second, ".commit-new");
  std::string Commit = New.string();
  Commit.erase(Commit.size() - 4);
  std::string Lines;
  for (const auto& [From, To] : Files)
    Lines += From.filename().string() + "\t" + To.filename().string() + "\t" + Identity(From) + "\t" + Identity(To) +
             (WritesInPlace(From) ? "\tcopy\n" : "\n");
  const int Fd = HeldFd(New);
  const bool Written = Fd >= 0 && ::write(Fd, Lines.data(), Lines.size()) == static_cast<ssize_t>(Lines.size()) &&
                       ::fsync(Fd) == 0;
  if (!Written || ::rename(New.c_str(), Commit.c_str()) != 0) {
    const int Error = errno;
    RemoveQuietly(New);
    Fail("Cannot write " + Files.back().second.string() + ": " + strerror(Error));
  }
  Rehold(New, Commit);
  const fs::path Folder = Files.back().second.parent_path();
  SyncFolder(Folder);
  try {
    for (const auto& [From, To] : Files) {
      if (WritesInPlace(From)) CopyInPlace(From, To);
      else RenameInPlace(From, To);
    }
  } catch (...) {
    RemoveQuietly(Commit);
    throw;
  }
  SyncFolder(Folder);
  RemoveQuietly(Commit);
  for (const auto& [From, To] : Files) Release(From);
}

// A file of ours in the folder, opened with a lock of this process's own when its writer is gone
// (the caller closes Fd); false while its writer holds its lock, and when that cannot be told (a
// file system without locks): such files are never removed or completed.
bool OpenGoneWritersFile(const fs::path& File, int& Fd) {
  Fd = ::open(File.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  short Type = F_WRLCK;
  if (Fd < 0 && errno == EACCES) {
    Fd = ::open(File.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    Type = F_RDLCK;
  }
  if (Fd < 0) return false;
  struct stat Opened, Named;
  if (::fstat(Fd, &Opened) != 0 || !S_ISREG(Opened.st_mode) || !LockOpenFile(Fd, Type, false) ||
      ::lstat(File.c_str(), &Named) != 0 || Named.st_ino != Opened.st_ino || Named.st_dev != Opened.st_dev) {
    ::close(Fd);
    Fd = -1;
    return false;
  }
  return true;
}

// Removes a file a gone writer left; a running writer's file stays, and so does one that Keep
// (asked once the writer is known gone, so its list of renames, if it made one, is there) wants.
void RemoveIfWriterGone(const fs::path& File, const std::function<bool()>& Keep = {}) {
  int Fd = -1;
  if (!OpenGoneWritersFile(File, Fd)) return;
  if (!Keep || !Keep()) ::unlink(File.c_str());
  ::close(Fd);
}

// The names in the folder; entries that cannot be looked at are simply listed by name.
std::vector<std::string> FolderNames(const fs::path& Folder) {
  std::vector<std::string> Names;
  DIR* Dir = ::opendir(Folder.c_str());
  if (!Dir) return Names;
  while (const dirent* Entry = ::readdir(Dir)) {
    const std::string Name = Entry->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  ::closedir(Dir);
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A file of the folder whose name equals Stem + Extension ignoring case, or the name in that spelling.
fs::path SiblingFile(const fs::path& Folder, const AnsiString& Stem, const AnsiString& Extension) {
  for (const std::string& Name : FolderNames(Folder))
    if (SameTextAscii(Name, Stem + Extension)) return Folder / Name;
  return Folder / (Stem + Extension);
}

struct TIndexLine {
  AnsiString Kind;  // "primary", "unique", "index"
  AnsiString Name;
  std::vector<AnsiString> Fields;
};

// The index definitions beside a table; lines that do not name plain names are passed over.
std::vector<TIndexLine> ParseIndexLines(const std::string& Text) {
  std::vector<TIndexLine> Lines;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    std::vector<AnsiString> Parts;
    size_t Start = 0;
    while (Start <= Line.size()) {
      const size_t End = std::min(Line.find('\t', Start), Line.size());
      Parts.push_back(Line.substr(Start, End - Start));
      Start = End + 1;
    }
    if (Parts.size() != 3 || (Parts[0] != "primary" && Parts[0] != "unique" && Parts[0] != "index")) continue;
    TIndexLine Index{Parts[0], Parts[1], SplitFieldNames(Parts[2])};
    bool Plain = IsPlainSqlName(Index.Name) && !Index.Fields.empty();
    for (const AnsiString& F : Index.Fields) Plain = Plain && IsPlainSqlName(F);
    if (Plain) Lines.push_back(std::move(Index));
  }
  return Lines;
}

// A Paradox blob file (.mb) in memory. A blob field of a record ends in ten bytes: the blob's place
// in the file (its block's offset, the low byte its slot in a block of small blobs, 255 for a
// block of its own), its length and its modification number; the bytes before them repeat the
// blob's beginning. A block of its own (type 2) holds the blob after a 9-byte head; a block of
// small blobs (type 3) has after a 12-byte head 64 slots of 5 bytes, the first the blob's offset
// in the block in 16-byte units.
struct TBlobFile {
  std::string Bytes;
  bool Missing = false;  // no blob file beside the table
  enum TResult { brNull, brValue, brDamaged };
  TResult Read(const char* Field, int Length, std::string& Value) const {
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
    const size_t Block = Place & 0xFFFFFF00u, Slot = Place & 0xFFu;
    if (Block >= Bytes.size()) return brDamaged;
    size_t Start;
    if (Bytes[Block] == 2 && Slot == 0xFF) {
      Start = Block + 9;
    } else if (Bytes[Block] == 3 && Slot < 64) {
      const size_t Entry = Block + 12 + Slot * 5;
      if (Entry >= Bytes.size()) return brDamaged;
      Start = Block + static_cast<unsigned char>(Bytes[Entry]) * 16u;
    } else {
      return brDamaged;
    }
    if (Start + Size > Bytes.size()) return brDamaged;
    Value.assign(Bytes, Start, Size);
    return brValue;
  }
};

// pxlib believes a table's header: it follows the chain of data blocks until it ends (forever when
// the chain runs in a circle), reads records where the block heads say, and copies the table name
// up to its first zero byte. A table is handed to pxlib only when its header, names and chain fit
// the bytes the file holds; else it is refused as damaged.
void CheckParadoxFile(const TPxCalls& P, const fs::path& File, const std::string& B) {
  auto Damaged = [&](const AnsiString& Why) { Fail("The table " + File.string() + " is damaged: " + Why); };
  auto U8 = [&](size_t At) { return static_cast<unsigned>(static_cast<unsigned char>(B[At])); };
  auto U16 = [&](size_t At) { return U8(At) | U8(At + 1) << 8; };
  auto U32 = [&](size_t At) { return static_cast<uint32_t>(U16(At)) | static_cast<uint32_t>(U16(At + 2)) << 16; };
  if (B.size() < 0x58) Damaged("its header is cut short");
  const unsigned RecordSize = U16(0), HeaderSize = U16(2), Type = U8(4), BlockKb = U8(5), Version = U8(0x39);
  // What pxlib refuses itself is left to its own message.
  if (Type > 8 || BlockKb < 1 || BlockKb > 32 || Version < 3 || Version > 15 || RecordSize == 0 || HeaderSize == 0)
    return;
  if (Type != pxfFileTypIndexDB && Type != pxfFileTypNonIndexDB) Damaged("it is no table but an index");
  if (HeaderSize > B.size()) Damaged("its header is longer than the file");
  const int Fields = static_cast<int16_t>(U16(0x21));
  if (Fields < 1) Damaged("it has no fields");
  // Tables of format 4 and later carry a second part of the header, with the cipher's check value.
  const bool Later = Version >= 5 && Version <= 12;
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
  const size_t Present = (B.size() - HeaderSize) / BlockSize;
  std::vector<bool> Seen(Present + 1);
  std::vector<unsigned char> Block(BlockSize);
  for (size_t Number = U16(0x0E); Number != 0;) {
    if (Number > Present) Damaged("its data blocks run past the end of the file");
    if (Seen[Number]) Damaged("its data blocks run in a circle");
    Seen[Number] = true;
    memcpy(Block.data(), B.data() + HeaderSize + (Number - 1) * BlockSize, BlockSize);
    if (Check != 0) P.px_decrypt_db_block(Block.data(), Block.data(), Check, BlockSize, Number);
    const int AddedSize = static_cast<int16_t>(Block[4] | Block[5] << 8);
    const long Records = AddedSize / static_cast<int>(RecordSize) + 1;
    if (Records > 0 && 6 + static_cast<size_t>(Records) * RecordSize > BlockSize) Damaged("a data block holds more than fits");
    Number = Block[0] | Block[1] << 8;
  }
}

// A dBase table's header is checked against the file before anything is read from it: a record
// count past the file, or fields longer than the record, would have a reader go past its bytes.
void CheckDBaseFile(const fs::path& File, const std::string& Whole) {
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

class TFolderState {
 public:
  TFolderState(fs::path Folder, TQlTableFormat Format, AnsiString Password)
      : Folder(std::move(Folder)), Format(Format), Password(std::move(Password)) {}
  ~TFolderState() {
    if (Db) sqlite3_set_authorizer(Db, nullptr, nullptr);
  }

  const fs::path Folder;
  const TQlTableFormat Format;
  const AnsiString Password;
  std::unique_ptr<TQlSqlEngine> Inner;
  sqlite3* Db = nullptr;
  std::map<AnsiString, TTable> Tables;  // by upper-case name
  std::set<AnsiString> Dirty;           // upper-case names written since the last write-back
  std::vector<AnsiString>* Collect = nullptr;
  AnsiString Denied;  // why the authorizer refused the statement being prepared

  const char* Extension() const { return Format == TQlTableFormat::Paradox ? ".db" : ".dbf"; }

  void Open() {
    Inner = OpenSqliteEngine(":memory:", true);
    Db = SqliteHandle(*Inner);
    // A write-back that was killed once its new files were complete is completed; the files of
    // one killed before are removed. Neither is ever read as a table.
    for (const std::string& Name : FolderNames(Folder))
      if (EndsWith(Name, CommitMark) && TempFileWriter(Name) > 0) Complete(Folder / Name);
    for (const std::string& Name : FolderNames(Folder)) {
      const long Writer = TempFileWriter(Name);
      if (Writer != 0) {
        // A list is only ever completed or dropped, never removed with its files: one left (its
        // writer killed since, or its files not writable here) stays for a connection that can.
        if (Writer > 0 && EndsWith(Name, CommitMark)) Complete(Folder / Name);
        else if (Writer > 0) RemoveIfWriterGone(Folder / Name, [&] { return ListNames(Name); });
        continue;
      }
      const fs::path P = Folder / Name;
      if (!SameTextAscii(P.extension().string(), Extension()) || P.stem().string().empty()) continue;
      Load(P);
    }
    sqlite3_set_authorizer(Db, &Authorize, this);
    Authorizing = true;
  }

  // Statements name the tables they write as they are prepared.
  static int Authorize(void* Self, int Action, const char* A, const char* B, const char*, const char*) {
    auto* State = static_cast<TFolderState*>(Self);
    const char* Table = nullptr;
    switch (Action) {
      case SQLITE_INSERT:
      case SQLITE_UPDATE:
      case SQLITE_DELETE:
      case SQLITE_CREATE_TABLE:
      case SQLITE_DROP_TABLE: Table = A; break;
      case SQLITE_CREATE_INDEX:
      case SQLITE_DROP_INDEX: Table = B; break;
      // A renamed table would lose its file: the tables' layout changes only by making them anew.
      case SQLITE_ALTER_TABLE: return State->Collect ? SQLITE_DENY : SQLITE_OK;
      default: return SQLITE_OK;
    }
    if (State->Collect && Table && strncmp(Table, "sqlite_", 7) != 0) {
      // A table that could not be written back is not written at all: the statement is refused
      // before it changes a row, with the field that stops it.
      auto It = State->Tables.find(Upper(Table));
      if (It != State->Tables.end() && !It->second.ReadOnlyField.empty() && Action != SQLITE_CREATE_TABLE) {
        State->Denied = ReadOnlyMessage(It->second);
        return SQLITE_DENY;
      }
      if (It != State->Tables.end() && !It->second.NotWritten.empty() && Action != SQLITE_CREATE_TABLE) {
        State->Denied = It->second.NotWritten;
        return SQLITE_DENY;
      }
      State->Collect->push_back(Table);
    }
    return SQLITE_OK;
  }

  // ---- reading the files ----

  void Load(const fs::path& File) {
    TTable T;
    T.Name = File.stem().string();
    T.File = File;
    if (Tables.count(Upper(T.Name))) return;  // "a.db" beside "A.DB": the first one
    // Something else at a table's name is listed as a table that says what stands there.
    AnsiString Problem;
    const int Fd = OpenRegularFile(File, Problem);
    if (Fd < 0) {
      T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
      Tables[Upper(T.Name)] = std::move(T);
      return;
    }
    struct TFdCloser {
      int Fd;
      ~TFdCloser() { ::close(Fd); }
    } FdCloser{Fd};
    TakeStamp(T);
    LoadAlone(T, Fd);
    NoteLinks(T);
    Tables[Upper(T.Name)] = std::move(T);
  }

  // Reads one table; a file that is no table of the folder's kind, or a damaged one, refuses that
  // table alone (the statements that name it say why), never the folder and its other tables.
  // Key lines of its .qlx whose fields repeat their values are passed over: the table is read
  // without that key, and says why it has none.
  void LoadAlone(TTable& T, int Fd) {
    for (bool Retry = true;; Retry = false) {
      SkipQlxKeys = !Retry;
      try {
        if (Format == TQlTableFormat::Paradox) LoadParadox(T, Fd);
        else LoadDBase(T, Fd);
        if (!Retry) T.NoKeyReason += (T.NoKeyReason.empty() ? "" : "; ") + QlxRepeats(T);
        SkipQlxKeys = false;
        return;
      } catch (const Exception& E) {
        T.Refusal = WideToUtf8(E.Message());
      } catch (const std::exception& E) {
        T.Refusal = "The table '" + T.Name + "' cannot be read: " + E.what();
      }
      SkipQlxKeys = false;
      const size_t Unique = T.Refusal.rfind("UNIQUE constraint failed: ", 0);
      const bool Repeats = Retry && Unique != AnsiString::npos;
      DropPartial(T);
      // Read without its .qlx keys, a table whose own key repeats is damaged (Paradox keeps a
      // key's values apart): said so, not in the words of the mirror's constraint.
      if (!Retry && Unique != AnsiString::npos) T.Refusal = RepeatedKeyRefusal(T, T.Refusal);
      if (!Repeats) return;
      TTable Again;
      Again.Name = T.Name;
      Again.File = T.File;
      T = std::move(Again);
      TakeStamp(T);
      ::lseek(Fd, 0, SEEK_SET);
    }
  }
  bool SkipQlxKeys = false;  // the table being read again without the keys of its .qlx

  // "UNIQUE constraint failed: T.A, T.B" as the refusal of the damaged table T.
  static AnsiString RepeatedKeyRefusal(const TTable& T, const AnsiString& Message) {
    AnsiString Fields;
    const AnsiString List = Message.substr(std::strlen("UNIQUE constraint failed: "));
    for (size_t Start = 0; Start < List.size();) {
      const size_t End = std::min(List.find(", ", Start), List.size());
      AnsiString Column = List.substr(Start, End - Start);
      // Each column is named after its table (whose mirror has the table's name).
      const size_t Named = T.Name.size();
      if (Column.size() > Named && Column[Named] == '.' && SameTextAscii(Column.substr(0, Named), T.Name))
        Column.erase(0, Named + 1);
      Fields += (Fields.empty() ? "" : ";") + Column;
      Start = End + 2;
    }
    return "The table " + T.File.string() + " is damaged: its key (" + Fields +
           ") holds the same value in more than one record";
  }

  // The index lines of a .qlx as this reading takes them.
  std::vector<TIndexLine> QlxLines(const std::string& Text) const {
    std::vector<TIndexLine> Lines = ParseIndexLines(Text);
    if (SkipQlxKeys) std::erase_if(Lines, [](const TIndexLine& L) { return L.Kind != "index"; });
    return Lines;
  }
  AnsiString QlxRepeats(const TTable& T) {
    std::string Text;
    bool Exists = false;
    AnsiString Problem, Keys;
    ReadSideFile(SideFile(T, ".qlx"), Text, Exists, Problem);
    for (const TIndexLine& L : ParseIndexLines(Text)) {
      if (L.Kind == "index") continue;
      AnsiString Fields;
      for (const AnsiString& F : L.Fields) Fields += (Fields.empty() ? "" : ";") + F;
      Keys += (Keys.empty() ? "" : ", ") + Fields;
    }
    return "the key fields its file " + SideFile(T, ".qlx").filename().string() + " names (" + Keys +
           ") repeat their values: no key is taken from it";
  }

  // Why a dBase table has no key, from what stands beside it; empty when nothing does.
  AnsiString DBaseNoKeyReason(const TTable& T, bool ProductionIndex, const std::vector<dbase::TIndexTag>& Tags,
                              const AnsiString& IndexError) {
    std::vector<AnsiString> Why;
    if (!IndexError.empty()) Why.push_back("its index files cannot be read (" + IndexError + ")");
    const fs::path Mdx = SiblingFile(Folder, T.Name, ".mdx");
    std::error_code E;
    const bool HasMdx = fs::exists(fs::symlink_status(Mdx, E));
    if (ProductionIndex && !HasMdx)
      Why.push_back("its production index " + SideFile(T, ".mdx").filename().string() +
                    ", which its header names, is missing");
    if (!ProductionIndex && HasMdx)
      Why.push_back(Mdx.filename().string() + " beside it is not read: the table's header names no production index");
    for (const dbase::TIndexTag& Tag : Tags) {
      const bool Ndx = SameTextAscii(Tag.File.extension().string(), ".ndx");
      const AnsiString Index = Ndx ? "the index " + Tag.File.filename().string()
                                   : "the tag '" + Tag.Name + "' of " + Tag.File.filename().string();
      if (!Tag.Unique) Why.push_back(Index + " (" + Tag.Expression + ") is not unique");
      else if (!Tag.Plain) Why.push_back(Index + " (" + Tag.Expression + ") is over an expression, not plain field names");
    }
    AnsiString Text;
    for (const AnsiString& W : Why) Text += (Text.empty() ? "" : "; ") + W;
    return Text;
  }

  // What a failed reading of T left in the connection goes.
  void DropPartial(TTable& T) {
    // What was read of it goes: it stays listed by name, with the reason.
    if (!sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    const AnsiString Mirror = MirrorName(T.Name);
    if (!Mirror.empty()) {
      sqlite3_set_authorizer(Db, nullptr, nullptr);
      sqlite3_exec(Db, ("DROP TABLE " + Q(Mirror)).c_str(), nullptr, nullptr, nullptr);
      if (Authorizing) sqlite3_set_authorizer(Db, &Authorize, this);
    }
    T.Columns.clear();
    T.IndexKey.clear();
    T.ReadOnlyField.clear();
  }
  bool Authorizing = false;  // the authorizer is set (after the first reading of the folder)

  // A side file of T as the folder spells it, or, when there is none, as the table's own file is
  // spelled (NOTES.MB beside NOTES.DB, notes.mb beside notes.db).
  fs::path SideFile(const TTable& T, const AnsiString& Extension) {
    const fs::path Found = SiblingFile(Folder, T.Name, Extension);
    std::error_code E;
    if (fs::exists(fs::symlink_status(Found, E))) return Found;
    const std::string Own = T.File.extension().string();
    const bool Upper = !Own.empty() && std::none_of(Own.begin(), Own.end(), [](char C) { return C >= 'a' && C <= 'z'; });
    AnsiString Spelled = Extension;
    for (char& C : Spelled) C = Upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(C)))
                                      : static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Folder / (T.Name + Spelled);
  }

  // A link at the name of the table's file or of one of its side files: the table is read
  // through it, and a write is refused naming the link (it would put a file in the link's place,
  // and the file the link leads to would keep the old rows).
  void NoteLinks(TTable& T) {
    AnsiString Link = LinkAt(T.File);
    for (const std::string& Name : FolderNames(Folder)) {
      if (!Link.empty()) break;
      const fs::path P(Name);
      const bool Side = SameTextAscii(P.stem().string(), T.Name) &&
                        (Format == TQlTableFormat::Paradox
                             ? SameTextAscii(P.extension().string(), ".mb") || SameTextAscii(P.extension().string(), ".px")
                             : SameTextAscii(P.extension().string(), ".dbt"));
      if (Side || SameTextAscii(Name, T.Name + ".qlx") ||
          (Format == TQlTableFormat::DBase && dbase::IsIndexFileOf(Name, T.Name, true)))
        Link = LinkAt(Folder / Name);
    }
    if (!Link.empty()) T.NotWritten = WideToUtf8(ql::Format(res::STableNotWritten, {Utf8ToWide(T.Name), Utf8ToWide(Link)}));
  }

  // A side file of T read whole; false with T refused when something else stands at its name.
  bool ReadSide(TTable& T, const AnsiString& Extension, std::string& Bytes, bool& Exists) {
    AnsiString Problem;
    if (ReadSideFile(SiblingFile(Folder, T.Name, Extension), Bytes, Exists, Problem)) return true;
    T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
    return false;
  }

  // Completes the renames a commit file lists ("new name<TAB>final name<TAB>what the new file
  // is<TAB>what the final file was" a line, names in the folder) for a writer that died between
  // them: only once that writer is gone (it holds no lock on the list), and only while the files
  // are still the ones it wrote. A file replaced since by a later write (another program's, or
  // one made while the dead writer's process id seemed alive) means that write won: the list is
  // dropped, said in the log, and the later files stay.
  void Complete(const fs::path& CommitFile) {
    int Fd = -1;
    if (!OpenGoneWritersFile(CommitFile, Fd)) return;
    struct TFdCloser {
      int Fd;
      ~TFdCloser() { ::close(Fd); }
    } FdCloser{Fd};
    std::string Text;
    if (!ReadAll(Fd, Text)) return;
    struct TRename {
      std::string From, To;
      bool Copy;
    };
    std::vector<TRename> Pending;
    AnsiString Later;  // the file a later write replaced
    std::istringstream In(Text);
    std::string Line;
    while (Later.empty() && std::getline(In, Line)) {
      std::vector<std::string> Parts;
      for (size_t Start = 0;;) {
        const size_t Tab = Line.find('\t', Start);
        Parts.push_back(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
        if (Tab == std::string::npos) break;
        Start = Tab + 1;
      }
      if (Parts.size() < 2) continue;
      const std::string &From = Parts[0], &To = Parts[1];
      // Only names of this folder, and only files this engine wrote.
      if (From.find('/') != std::string::npos || To.find('/') != std::string::npos || TempFileWriter(From) <= 0 ||
          To.empty() || To[0] == '.')
        continue;
      // A list of an older writer tells nothing of what its files were: a later write could not
      // be told from its own.
      const bool Copy = Parts.size() == 5 && Parts[4] == "copy";
      if (Parts.size() != 4 && !Copy) {
        Later = (Folder / To).string();
        break;
      }
      const std::string Written = Parts[2], Replaced = Parts[3];
      if (Copy) {
        // Written into the file itself: while the new file stays, the writing was not done (the
        // file may be cut); it is done again into the same file.
        const std::string Inode = Replaced.substr(0, Replaced.find(':')), Now = Identity(Folder / To);
        if (Identity(Folder / From) != Written) continue;
        if (Now.substr(0, Now.find(':')) != Inode) Later = (Folder / To).string();
        else Pending.push_back({From, To, true});
        continue;
      }
      if (Identity(Folder / From) == Written) {
        // Not renamed yet: the final file must still be the one the writer replaced.
        if (Identity(Folder / To) != Replaced) Later = (Folder / To).string();
        else Pending.push_back({From, To, false});
      } else if (Identity(Folder / To) != Written) {
        Later = (Folder / To).string();
      }
    }
    if (Later.empty()) {
      for (const TRename& R : Pending) {
        if (!R.Copy) {
          ::rename((Folder / R.From).c_str(), (Folder / R.To).c_str());
          continue;
        }
        try {
          CopyInPlace(Folder / R.From, Folder / R.To);
        } catch (const Exception&) {
          // The file stays cut, the new one beside it: the list too, for a connection that may write it.
          return;
        }
      }
      SyncFolder(Folder);
    } else if (DebugLogRunning()) {
      DebugLog(ql::Format(res::SBrokenWriteDropped, {Utf8ToWide(CommitFile.string()), Utf8ToWide(Later)}), 1);
    }
    ::unlink(CommitFile.c_str());
  }

  // Whether a list of renames in the folder names the file Name as one to put in place.
  bool ListNames(const std::string& Name) {
    for (const std::string& List : FolderNames(Folder)) {
      if (!EndsWith(List, CommitMark) || TempFileWriter(List) <= 0) continue;
      AnsiString Problem;
      const int Fd = OpenRegularFile(Folder / List, Problem);
      struct stat St;
      if (Fd < 0 && ::lstat((Folder / List).c_str(), &St) != 0 && errno == ENOENT) continue;  // completed since
      if (Fd < 0) return true;  // cannot be told: the file stays
      std::string Text;
      const bool Read = ReadAll(Fd, Text);
      ::close(Fd);
      if (!Read || Text.rfind(Name + "\t", 0) == 0 || Text.find("\n" + Name + "\t") != std::string::npos) return true;
    }
    return false;
  }

  static AnsiString ReadOnlyMessage(const TTable& T) {
    return "The table '" + T.Name + "' holds the field '" + T.ReadOnlyField +
           "' of a type that is read here but not written: nothing is written to the table";
  }

  static bool HasBlobs(const std::vector<TColumn>& Columns) {
    return std::any_of(Columns.begin(), Columns.end(),
                       [](const TColumn& C) { return C.Type == pxfMemoBLOb || C.Type == pxfBLOb; });
  }
  // pxlib writes the blob file of a protected table wrong (its blocks come out of size).
  static AnsiString ProtectedBlobs(const TTable& T) {
    return "The table '" + T.Name + "' has memo or blob fields: it cannot be protected by a password here";
  }

  // A table whose texts no converter here reads is not read at all (rather than read wrong).
  static bool CodePageKnown(TTable& T) {
    if (!AnsiToWide("A", static_cast<uint32_t>(T.CodePage)).empty()) return true;
    T.Refusal = "The table '" + T.Name + "' keeps its texts in the code page " + std::to_string(T.CodePage) +
                ", which cannot be read here";
    return false;
  }

  void CreateMirror(const TTable& T, int KeyCount, const std::vector<TIndexLine>& Indexes) {
    AnsiString Sql = "CREATE TABLE " + Q(T.Name) + " (";
    for (size_t I = 0; I < T.Columns.size(); ++I) {
      const TColumn& C = T.Columns[I];
      const AnsiString Decl = Declaration(C, Format);
      Sql += (I ? ", " : "") + Q(C.Name) + " " + Decl;
      if (Decl.rfind("VARCHAR", 0) == 0) Sql += " CHECK (length(" + Q(C.Name) + ") <= " + std::to_string(C.Length) + ")";
    }
    std::vector<AnsiString> Key;
    for (int I = 0; I < KeyCount && I < static_cast<int>(T.Columns.size()); ++I) Key.push_back(T.Columns[I].Name);
    // A key or an index over fields the table no longer has is passed over.
    auto Has = [&](const AnsiString& Field) {
      return std::any_of(T.Columns.begin(), T.Columns.end(), [&](const TColumn& C) { return SameTextAscii(C.Name, Field); });
    };
    if (Key.empty())
      for (const TIndexLine& L : Indexes)
        if (L.Kind == "primary" && std::all_of(L.Fields.begin(), L.Fields.end(), Has)) Key = L.Fields;
    if (!Key.empty()) {
      Sql += ", PRIMARY KEY (";
      for (size_t I = 0; I < Key.size(); ++I) Sql += (I ? ", " : "") + Q(Key[I]);
      Sql += ")";
    }
    Exec(Db, Sql + ")");
    for (const TIndexLine& L : Indexes) {
      // SQLite would take a quoted name it does not know for a text: the index would be another one.
      if (L.Kind == "primary" || !std::all_of(L.Fields.begin(), L.Fields.end(), Has)) continue;
      AnsiString Index = "CREATE " + AnsiString(L.Kind == "unique" ? "UNIQUE " : "") + "INDEX " + Q(L.Name) + " ON " +
                         Q(T.Name) + " (";
      for (size_t I = 0; I < L.Fields.size(); ++I) Index += (I ? ", " : "") + Q(L.Fields[I]);
      try {
        Exec(Db, Index + ")");
      } catch (const QlDBException&) {
        // An index SQLite refuses (its name taken by another table's): the table stays readable without it.
      }
    }
  }

  void LoadParadox(TTable& T, int Fd) {
    const TPxCalls& P = Px();
    // pxlib reads the file this connection opened and looked at, never the name again.
    std::string Bytes;
    if (!ReadAll(Fd, Bytes)) Fail("Cannot read the table " + T.File.string() + ": " + strerror(errno));
    CheckParadoxFile(P, T.File, Bytes);
    ::lseek(Fd, 0, SEEK_SET);
    const int Copy = ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
    FILE* Stream = Copy < 0 ? nullptr : ::fdopen(Copy, "rb");
    if (!Stream) {
      if (Copy >= 0) ::close(Copy);
      Fail("Cannot read the table " + T.File.string() + ": " + strerror(errno));
    }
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
    pxhead_t* Head = Doc->px_head;
    T.CodePage = Head->px_doscodepage > 0 ? Head->px_doscodepage : 1252;
    T.Protected = Head->px_encryption != 0;
    if (T.Protected) {
      // The header keeps the check value in 32 bits (pxlib widens it with its sign).
      if (Password.empty() || (P.px_passwd_checksum(Password.c_str()) & 0xFFFFFFFFu) != (Head->px_encryption & 0xFFFFFFFFu)) {
        // Which of the two the user must mend; the password itself is never part of a message.
        T.Refusal = Password.empty() ? "The table '" + T.Name + "' is protected by a password that was not given"
                                     : "The table '" + T.Name + "' is protected by another password than the one given";
        return;
      }
      T.Password = Password;
    }
    if (!CodePageKnown(T)) return;
    const int Count = P.PX_get_num_fields(Doc);
    pxfield_t* Fields = P.PX_get_fields(Doc);
    bool HasBlob = false;
    for (int I = 0; I < Count; ++I) {
      TColumn C{Fields[I].px_fname, Fields[I].px_ftype, Fields[I].px_flen, Fields[I].px_fdc};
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
    TBlobFile Blobs;
    if (HasBlob) {
      if (T.Protected) {
        T.Refusal = "The table '" + T.Name + "' is protected by a password and has memo or blob fields: it cannot be read here";
        return;
      }
      bool Exists = false;
      if (const AnsiString Problem = UnreadableSideFile(SiblingFile(Folder, T.Name, ".mb")); !Problem.empty()) {
        T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
        return;
      }
      if (!ReadSide(T, ".mb", Blobs.Bytes, Exists)) return;
      Blobs.Missing = !Exists;
    }
    std::string IndexText;
    bool HasIndexFile = false;
    if (!ReadSide(T, ".qlx", IndexText, HasIndexFile)) return;
    const int KeyCount = Head->px_filetype == pxfFileTypIndexDB ? Head->px_primarykeyfields : 0;
    CreateMirror(T, KeyCount, QlxLines(IndexText));
    AnsiString Insert = "INSERT INTO " + Q(T.Name) + " VALUES (";
    for (int I = 0; I < Count; ++I) Insert += I ? ", ?" : "?";
    TStmt S(Db, Insert + ")");
    // Each field is read at its place in the record: together they must fit it.
    int Sum = 0;
    for (const TColumn& C : T.Columns) Sum += std::max(C.Length, 0);
    if (Sum > P.PX_get_recordsize(Doc)) Fail("The table " + T.File.string() + " is damaged: its fields are longer than its records");
    std::vector<char> Data(static_cast<size_t>(P.PX_get_recordsize(Doc)));
    const int Records = P.PX_get_num_records(Doc);
    Exec(Db, "BEGIN");
    for (int R = 0; R < Records; ++R) {
      if (!P.PX_get_record(Doc, R, Data.data())) Fail("Cannot read the table " + T.File.string() + ": " + PxError);
      int Offset = 0;
      for (int I = 0; I < Count; ++I) {
        const TColumn& C = T.Columns[static_cast<size_t>(I)];
        // A memo lost now would be lost for good by the next write-back: the table is refused.
        if (!BindParadoxValue(P, Doc, S.S, I + 1, C, Data.data() + Offset, T.CodePage, Blobs)) {
          const bool Memo = C.Type == pxfMemoBLOb || C.Type == pxfFmtMemoBLOb;
          const AnsiString What = AnsiString(Memo ? "memo" : "blob") + " of the field '" + C.Name +
                                  "' in record " + std::to_string(R + 1);
          if (Blobs.Missing)
            Fail("The table " + T.File.string() + " cannot be read: its memo file " + SideFile(T, ".mb").string() +
                 " is missing (the " + What + " is there)");
          Fail("The table " + T.File.string() + " is damaged: the " + What + " cannot be read from " +
               SideFile(T, ".mb").string());
        }
        Offset += C.Length;
      }
      S.Step();
      S.Reset();
    }
    Exec(Db, "COMMIT");
  }

  // Binds one field of a record; false when its memo or blob cannot be read. A field of all zero
  // bytes is null whatever its type: pxlib answers a value for some of them (a time of 00:00:00).
  static bool BindParadoxValue(const TPxCalls& P, pxdoc_t* Doc, sqlite3_stmt* S, int At, const TColumn& C, char* Data,
                               int CodePage, const TBlobFile& Blobs) {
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

  void LoadDBase(TTable& T, int Fd) {
    std::string Bytes;
    if (!ReadAll(Fd, Bytes)) Fail("Cannot read the table " + T.File.string() + ": " + strerror(errno));
    CheckDBaseFile(T.File, Bytes);
    // The table is read once, from the file that was looked at and opened.
    const dbase::TFileFacts Facts = dbase::ReadFacts(T.File, Bytes);
    T.Ldid = Facts.Ldid;
    T.CodePage = CodePageOfLdid(T.Ldid);
    if (!CodePageKnown(T)) return;
    std::vector<AnsiString> Names;
    for (const dbase::TField& F : Facts.Fields) {
      T.Columns.push_back(TColumn{F.Name, F.Type, F.Length, F.Decimals});
      Names.push_back(F.Name);
    }
    // Its memo and index files are looked at before anything reads them: whatever else stands at
    // one of their names refuses the table, named (memos read as empty would be lost, an index
    // passed over would no longer match the table).
    const bool HasMemo = std::any_of(Facts.Fields.begin(), Facts.Fields.end(), [](const dbase::TField& F) { return F.Type == 'M'; });
    for (const std::string& Name : FolderNames(Folder)) {
      if (!(HasMemo && SameTextAscii(Name, T.Name + ".dbt")) && !dbase::IsIndexFileOf(Name, T.Name, Facts.ProductionIndex))
        continue;
      AnsiString Problem = NotARegularFile(Folder / Name);
      if (Problem.empty()) Problem = UnreadableSideFile(Folder / Name);
      if (!Problem.empty()) {
        T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
        return;
      }
    }
    // A damaged index file leaves the table readable without its key; a write over it is refused.
    std::vector<dbase::TIndexTag> Tags;
    AnsiString IndexError;
    try {
      Tags = dbase::ReadIndexTags(Folder, T.Name, Facts.ProductionIndex, Names);
      T.IndexKey = dbase::KeyOfTags(Tags);
    } catch (const Exception& E) {
      IndexError = WideToUtf8(E.Message());
    }
    if (T.IndexKey.empty()) T.NoKeyReason = DBaseNoKeyReason(T, Facts.ProductionIndex, Tags, IndexError);
    std::string IndexText;
    bool HasIndexFile = false;
    if (!ReadSide(T, ".qlx", IndexText, HasIndexFile)) return;
    CreateMirror(T, 0, QlxLines(IndexText));
    dbase::FillMirror(Db, T.Name, T.File, std::move(Bytes), T.CodePage);
  }

  // ---- writing the files back ----

  bool MirrorHas(const AnsiString& Name) { return !MirrorName(Name).empty(); }

  // A table a statement made: a file of the table's own name, which must be a plain name.
  TTable& NewTable(const AnsiString& Name) {
    if (!IsPlainSqlName(Name)) Fail("'" + Name + "' is not a valid table name");
    TTable T;
    T.Name = Name;
    T.File = Folder / (Name + Extension());
    return Tables.emplace(Upper(Name), std::move(T)).first->second;
  }
  // The table of that name, also one made since the last write-back; nullptr when there is none.
  TTable* FindTable(const AnsiString& Name) {
    auto It = Tables.find(Upper(Name));
    if (It != Tables.end()) return &It->second;
    const AnsiString Spelled = MirrorName(Name);
    return Spelled.empty() ? nullptr : &NewTable(Spelled);
  }

  // After every statement: the tables it wrote are written back, or, inside a transaction, once it
  // ends (a COMMIT given as a statement too).
  void Wrote(const std::vector<AnsiString>& Names) {
    for (const AnsiString& N : Names) Dirty.insert(Upper(N));
    if (!Dirty.empty() && !Deferring && sqlite3_get_autocommit(Db)) WriteBack();
  }
  // While on, the write-back waits for Drain (or the end of the connection): a run of writes
  // rewrites each table once instead of once a statement.
  bool Deferring = false;

  void WriteBack() {
    // Write statements that ran hold the tables until reset; a reload may need to drop one.
    for (sqlite3_stmt* S = sqlite3_next_stmt(Db, nullptr); S; S = sqlite3_next_stmt(Db, S))
      if (sqlite3_stmt_busy(S) && !sqlite3_stmt_readonly(S)) sqlite3_reset(S);
    std::set<AnsiString> Pending;
    Pending.swap(Dirty);
    AnsiString Failure;
    for (const AnsiString& Key : Pending) {
      try {
        WriteTable(Key);
      } catch (const Exception& E) {
        if (Failure.empty()) Failure = WideToUtf8(E.Message());
        Reload(Key);
      } catch (const std::exception& E) {
        if (Failure.empty()) Failure = E.what();
        Reload(Key);
      }
    }
    if (!Failure.empty()) Fail(Failure);
  }

  // After a failed write-back the table is read again, so that it holds what its file holds.
  void Reload(const AnsiString& Key) {
    auto It = Tables.find(Key);
    try {
      const AnsiString Name = MirrorName(Key);
      if (!Name.empty()) {
        sqlite3_set_authorizer(Db, nullptr, nullptr);
        Exec(Db, "DROP TABLE " + Q(Name));
        sqlite3_set_authorizer(Db, &Authorize, this);
      }
      if (It != Tables.end()) {
        const fs::path File = It->second.File;
        Tables.erase(It);
        std::error_code E;
        if (fs::exists(File, E)) Load(File);
      }
    } catch (const Exception&) {
      sqlite3_set_authorizer(Db, &Authorize, this);
    }
  }

  // The table's name as the statements spelled it; empty when there is none.
  AnsiString MirrorName(const AnsiString& Name) {
    TStmt S(Db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    sqlite3_bind_text(S.S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
    return S.Step() ? AnsiString(reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0))) : AnsiString();
  }

  void WriteTable(const AnsiString& Key) {
    auto It = Tables.find(Key);
    const AnsiString Name = MirrorName(Key);
    if (Name.empty()) {
      // Dropped: its files go.
      if (It == Tables.end()) return;
      const TTable& T = It->second;
      // Only the files of the table: whatever else stands at their names stays.
      for (const char* Extra : {"", ".px", ".mb", ".qlx"}) {
        const fs::path File = *Extra ? SiblingFile(Folder, T.Name, Extra) : T.File;
        bool Missing = false;
        if (NotARegularFile(File, &Missing).empty() && !Missing) RemoveQuietly(File);
      }
      // A dBase table's memo file and production index go with it.
      for (const char* Extra : {".dbt", ".mdx"}) {
        const fs::path Sibling = SiblingFile(Folder, T.Name, Extra);
        std::error_code E;
        if (Format == TQlTableFormat::DBase && fs::exists(Sibling, E)) RemoveQuietly(Sibling);
      }
      Tables.erase(It);
      return;
    }
    TTable& T = It == Tables.end() ? NewTable(Name) : It->second;
    if (!T.Refusal.empty()) Fail(T.Refusal);
    if (!T.ReadOnlyField.empty()) Fail(ReadOnlyMessage(T));
    if (!T.NotWritten.empty()) Fail(T.NotWritten);
    {
      std::error_code E;
      if (fs::exists(T.File, E) && (fs::last_write_time(T.File, E) != T.Stamp || fs::file_size(T.File, E) != T.Size))
        Fail("The table '" + T.Name + "' was changed by another program since it was read: connect again to write it");
    }
    // The columns as the table has them now; those the file had keep their file types.
    std::vector<TColumn> Columns;
    std::vector<AnsiString> Key_;
    {
      TStmt S(Db, "SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid");
      sqlite3_bind_text(S.S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
      std::map<int, AnsiString> Pk;
      while (S.Step()) {
        const AnsiString Column = reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0));
        const AnsiString Type = sqlite3_column_text(S.S, 1) ? reinterpret_cast<const char*>(sqlite3_column_text(S.S, 1)) : "";
        const int Position = sqlite3_column_int(S.S, 2);
        if (Position > 0) Pk[Position] = Column;
        auto Known = std::find_if(T.Columns.begin(), T.Columns.end(),
                                  [&](const TColumn& C) { return SameTextAscii(C.Name, Column); });
        Columns.push_back(Known != T.Columns.end() ? *Known : ColumnOfDeclaration(Column, Type, Format));
      }
      for (auto& [P, N] : Pk) Key_.push_back(N);
    }
    // Indexes: a Paradox key over the leading fields stays in the file, the rest beside it.
    std::vector<TIndexLine> Indexes;
    int KeyCount = 0;
    if (!Key_.empty()) {
      bool Leading = Format == TQlTableFormat::Paradox && Key_.size() <= Columns.size();
      for (size_t I = 0; Leading && I < Key_.size(); ++I) Leading = SameTextAscii(Columns[I].Name, Key_[I]);
      if (Leading) KeyCount = static_cast<int>(Key_.size());
      else Indexes.push_back({"primary", "", Key_});
    }
    {
      TStmt S(Db, "SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC");
      sqlite3_bind_text(S.S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
      while (S.Step()) {
        const AnsiString Origin = reinterpret_cast<const char*>(sqlite3_column_text(S.S, 2));
        if (Origin != "c") continue;
        TIndexLine L{sqlite3_column_int(S.S, 1) ? "unique" : "index",
                     reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0)), {}};
        TStmt F(Db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        sqlite3_bind_text(F.S, 1, L.Name.c_str(), -1, SQLITE_TRANSIENT);
        while (F.Step()) L.Fields.push_back(reinterpret_cast<const char*>(sqlite3_column_text(F.S, 0)));
        Indexes.push_back(std::move(L));
      }
    }
    CheckTextsFit(T, Name, Columns, !Key_.empty() ? Key_ : T.IndexKey);
    AnsiString Select = "SELECT ";
    for (size_t I = 0; I < Columns.size(); ++I) Select += (I ? ", " : "") + Q(Columns[I].Name);
    Select += " FROM " + Q(Name);
    if (KeyCount > 0) {
      Select += " ORDER BY ";
      for (int I = 0; I < KeyCount; ++I) Select += (I ? ", " : "") + Q(Columns[static_cast<size_t>(I)].Name);
    } else {
      Select += " ORDER BY rowid";
    }
    TStmt Rows(Db, Select);
    if (Format == TQlTableFormat::Paradox) WriteParadox(T, Columns, KeyCount, Rows);
    else WriteDBase(T, Columns, Name);
    TakeStamp(T);
    T.Columns = Columns;
    // The index definitions the file cannot keep.
    const fs::path IndexFile = SiblingFile(Folder, T.Name, ".qlx");
    if (Indexes.empty()) {
      bool Missing = false;
      if (NotARegularFile(IndexFile, &Missing).empty() && !Missing) RemoveQuietly(IndexFile);
    } else {
      const fs::path Temp = ReserveBeside(IndexFile, ".qlx");
      {
        std::ofstream Out(Temp, std::ios::trunc);
        for (const TIndexLine& L : Indexes) {
          AnsiString Fields;
          for (const AnsiString& F : L.Fields) Fields += (Fields.empty() ? "" : ";") + F;
          Out << L.Kind << '\t' << (L.Kind == "primary" ? AnsiString("KEY") : L.Name) << '\t' << Fields << '\n';
        }
        if (!Out) {
          RemoveQuietly(Temp);
          Fail("Cannot write " + IndexFile.string());
        }
      }
      PutInPlace(Temp, IndexFile);
    }
  }

  // Every text of the table must be kept in its code page: the first that cannot refuses the
  // write before anything is written, naming its field and its row's key (or record number).
  void CheckTextsFit(const TTable& T, const AnsiString& Name, const std::vector<TColumn>& Columns,
                     const std::vector<AnsiString>& Key) {
    std::vector<const TColumn*> Texts;
    for (const TColumn& C : Columns)
      if (Format == TQlTableFormat::Paradox ? C.Type == pxfAlpha || C.Type == pxfMemoBLOb || C.Type == pxfFmtMemoBLOb
                                            : C.Type == 'C' || C.Type == 'M')
        Texts.push_back(&C);
    if (Texts.empty()) return;
    AnsiString Select = "SELECT rowid";
    for (const AnsiString& K : Key) Select += ", " + Q(K);
    for (const TColumn* C : Texts) Select += ", " + Q(C->Name);
    TStmt Rows(Db, Select + " FROM " + Q(Name) + " ORDER BY rowid");
    const int First = 1 + static_cast<int>(Key.size());
    const uint32_t CodePage = static_cast<uint32_t>(T.CodePage);
    while (Rows.Step()) {
      for (size_t I = 0; I < Texts.size(); ++I) {
        const int At = First + static_cast<int>(I);
        if (sqlite3_column_type(Rows.S, At) != SQLITE_TEXT) continue;
        const AnsiString Text(reinterpret_cast<const char*>(sqlite3_column_text(Rows.S, At)),
                              static_cast<size_t>(sqlite3_column_bytes(Rows.S, At)));
        const WideString Wide = Utf8ToWide(Text);
        if (AnsiToWide(WideToAnsi(Wide, CodePage), CodePage) == Wide) continue;
        AnsiString Row;
        for (size_t K = 0; K < Key.size(); ++K) {
          const unsigned char* Value = sqlite3_column_text(Rows.S, 1 + static_cast<int>(K));
          Row += (K ? ", " : "") + Key[K] + "=" + (Value ? reinterpret_cast<const char*>(Value) : "NULL");
        }
        Row = Key.empty() ? "record " + std::to_string(sqlite3_column_int64(Rows.S, 0)) : "the row of key " + Row;
        Fail("The text '" + Text + "' of the field '" + Texts[I]->Name + "' in " + Row +
             " cannot be kept in the code page " + std::to_string(T.CodePage) + " of the table '" + T.Name +
             "': nothing of the table is written");
      }
    }
  }

  void WriteParadox(TTable& T, const std::vector<TColumn>& Columns, int KeyCount, TStmt& Rows) {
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
        if (!A.empty()) RemoveQuietly(A);
        if (!B.empty()) RemoveQuietly(B);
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
      Fields[I].px_fname = static_cast<char*>(Doc->malloc(Doc, Columns[I].Name.size() + 1, "field name"));
      strcpy(Fields[I].px_fname, Columns[I].Name.c_str());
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
    if (KeyCount > 0) P.PX_set_value(Doc, "numprimkeys", static_cast<float>(KeyCount));
    P.PX_set_value(Doc, "codepage", static_cast<float>(T.CodePage));
    P.PX_set_tablename(Doc, T.Name.c_str());
    if (!T.Password.empty()) P.PX_set_parameter(Doc, "password", T.Password.c_str());
    TMemoryStream BlobMemory;
    FILE* BlobStream = HasBlob ? BlobMemory.Open() : nullptr;
    TStreamCloser BlobCloser{BlobStream, BlobMemory};
    if (HasBlob && (!BlobStream || P.PX_set_blob_fp(Doc, BlobStream) < 0))
      Fail("Cannot write the table " + MbFinal.string() + ": " + PxError);
    const int Size = P.PX_get_recordsize(Doc);
    std::vector<char> Data(static_cast<size_t>(Size));
    while (Rows.Step()) {
      std::fill(Data.begin(), Data.end(), 0);
      int Offset = 0;
      for (size_t I = 0; I < Columns.size(); ++I) {
        PutParadoxValue(P, Doc, Rows.S, static_cast<int>(I), Columns[I], Data.data() + Offset, T);
        Offset += Columns[I].Length;
      }
      if (P.PX_put_record(Doc, Data.data()) < 0) Fail("Cannot write the table " + T.File.string() + ": " + PxError);
    }
    P.PX_close(Doc);
    Closed = true;
    if (!PxError.empty()) Fail("Cannot write the table " + T.File.string() + ": " + PxError);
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
        if (!Done && !File.empty()) RemoveQuietly(File);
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
      Fields[I].px_fname = static_cast<char*>(Keys->malloc(Keys, C.Name.size() + 1, "field name"));
      strcpy(Fields[I].px_fname, C.Name.c_str());
      Fields[I].px_ftype = C.Type;
      Fields[I].px_flen = C.Length;
      Fields[I].px_fdc = C.Decimals;
    }
    Closer.Made = P.PX_create_file(Keys, Fields, KeyCount, Index.c_str(), pxfFileTypPrimIndex) >= 0;
    if (!Closer.Made || P.PX_write_primary_index(Doc, Keys) < 0 || !PxError.empty())
      Refuse("could not be made anew: " + PxError);
  }

  static void PutParadoxValue(const TPxCalls& P, pxdoc_t* Doc, sqlite3_stmt* S, int At, const TColumn& C, char* Data,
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

  void WriteDBase(TTable& T, const std::vector<TColumn>& Columns, const AnsiString& Mirror) {
    std::vector<dbase::TField> Fields;
    for (const TColumn& C : Columns) Fields.push_back({C.Name, C.Type, C.Length, C.Decimals});
    const dbase::TFileHelpers Helpers{ReserveBeside, RemoveQuietly, PutInPlaceTogether};
    // The code page the file's texts are in now; a new language driver has them written anew.
    int FileCodePage = T.CodePage;
    std::error_code E;
    if (fs::exists(T.File, E)) FileCodePage = CodePageOfLdid(dbase::ReadFacts(T.File).Ldid);
    dbase::WriteTable(Db, Mirror, T.Name, T.File, Folder, Fields, T.CodePage, T.Ldid, FileCodePage, Helpers);
  }
};

class TFolderStatement : public TQlSqlStatement {
 public:
  TFolderStatement(std::shared_ptr<TFolderState> State, std::unique_ptr<TQlSqlStatement> Inner,
                   std::vector<AnsiString> Writes)
      : FState(std::move(State)), FInner(std::move(Inner)), FWrites(std::move(Writes)) {}
  int ParamCount() const override { return FInner->ParamCount(); }
  void Bind(int Index, const TQlVariant& Value) override { FInner->Bind(Index, Value); }
  void Execute() override {
    FInner->Execute();
    FState->Wrote(FWrites);
  }
  const std::vector<TQlColumnInfo>& Columns() const override { return FInner->Columns(); }
  bool Fetch(std::vector<TQlVariant>& Row) override { return FInner->Fetch(Row); }
  int64_t RowsAffected() const override { return FInner->RowsAffected(); }

 private:
  std::shared_ptr<TFolderState> FState;
  std::unique_ptr<TQlSqlStatement> FInner;
  std::vector<AnsiString> FWrites;
};

class TFolderEngine : public TQlTableFolderEngine {
 public:
  explicit TFolderEngine(std::shared_ptr<TFolderState> State) : FState(std::move(State)) {}

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    std::vector<AnsiString> Writes;
    std::unique_ptr<TQlSqlStatement> Inner;
    FState->Collect = &Writes;
    FState->Denied.clear();
    try {
      Inner = FState->Inner->Prepare(Sql);
    } catch (const QlDBException& E) {
      FState->Collect = nullptr;
      if (!FState->Denied.empty()) Fail(FState->Denied);
      Explain(E);
      throw;
    }
    FState->Collect = nullptr;
    return std::make_unique<TFolderStatement>(FState, std::move(Inner), std::move(Writes));
  }
  void ExecDirect(const AnsiString& Sql) override {
    std::vector<AnsiString> Writes;
    FState->Collect = &Writes;
    FState->Denied.clear();
    try {
      FState->Inner->ExecDirect(Sql);
    } catch (const QlDBException& E) {
      FState->Collect = nullptr;
      const AnsiString Denied = FState->Denied;
      // What ran before the failing statement stays: its tables are written all the same.
      if (!Writes.empty() && sqlite3_get_autocommit(FState->Db)) {
        try {
          FState->Wrote(Writes);
        } catch (const Exception&) {
        }
      }
      if (!Denied.empty()) Fail(Denied);
      Explain(E);
      throw;
    }
    FState->Collect = nullptr;
    FState->Wrote(Writes);
  }
  std::vector<AnsiString> TableNames() override {
    std::vector<AnsiString> Names = FState->Inner->TableNames();
    for (const auto& [Key, T] : FState->Tables)
      if (!T.Refusal.empty()) Names.push_back(T.Name);
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    RequireUnlocked(Table);
    return FState->Inner->TableColumns(Table);
  }
  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    RequireUnlocked(Table);
    std::vector<AnsiString> Names = FState->Inner->KeyFields(Table);
    if (Names.empty() && FState->Format == TQlTableFormat::DBase) {
      auto It = FState->Tables.find(Upper(Table));
      if (It != FState->Tables.end()) Names = It->second.IndexKey;
    }
    return Names;
  }
  AnsiString QuoteName(const AnsiString& Name) const override { return Q(Name); }
  AnsiString DBMSName() override { return FState->Format == TQlTableFormat::Paradox ? "Paradox" : "dBase"; }
  AnsiString DatabaseName() override { return FState->Folder.string(); }
  void StartTransaction() override { FState->Inner->StartTransaction(); }
  void Commit() override {
    FState->Inner->Commit();
    FState->WriteBack();
  }
  void Rollback() override {
    FState->Inner->Rollback();
    // The tables hold what their files hold again.
    FState->Dirty.clear();
  }
  bool InTransaction() override { return FState->Inner->InTransaction(); }
  void DeferWrites(bool On) override { FState->Deferring = On; }
  void Drain() override {
    if (!FState->Dirty.empty() && sqlite3_get_autocommit(FState->Db)) FState->WriteBack();
  }

  void CreateTableFromDefs(const AnsiString& TableName, const std::vector<TQlFieldDef>& Fields,
                           const std::vector<TQlIndexDef>& Indexes) override {
    if (!IsPlainSqlName(TableName)) Fail("'" + TableName + "' is not a valid table name");
    RequireUnlocked(TableName);  // something else at the table's name says what it is
    if (FState->Tables.count(Upper(TableName)) || FState->MirrorHas(TableName))
      Fail("The table '" + TableName + "' exists already");
    AnsiString Sql = "CREATE TABLE " + Q(TableName) + " (";
    for (size_t I = 0; I < Fields.size(); ++I) {
      const TQlFieldDef& F = Fields[I];
      if (!IsPlainSqlName(F.Name)) Fail("'" + F.Name + "' is not a valid field name");
      AnsiString Type;
      switch (F.DataType) {
        case ftString:
        case ftWideString:
        case ftFixedChar: Type = "VARCHAR(" + std::to_string(F.Size > 0 ? F.Size : 1) + ")"; break;
        case ftSmallint: Type = "SMALLINT"; break;
        case ftInteger:
        case ftWord:
        case ftAutoInc: Type = "INTEGER"; break;
        case ftBoolean: Type = "BOOLEAN"; break;
        case ftFloat:
        case ftCurrency: Type = "FLOAT"; break;
        case ftDate: Type = "DATE"; break;
        case ftTime: Type = "TIME"; break;
        case ftDateTime:
        case ftTimeStamp: Type = "TIMESTAMP"; break;
        case ftMemo:
        case ftFmtMemo: Type = "TEXT"; break;
        case ftBlob:
        case ftGraphic: Type = "BLOB"; break;
        default: Fail("The field '" + F.Name + "' has a type the table cannot hold");
      }
      // The file's type decides; a type it cannot hold fails here, before anything is made.
      const TColumn Column = ColumnOfDeclaration(F.Name, Type, FState->Format);
      Sql += (I ? ", " : "") + Q(F.Name) + " " + Type + (F.Required ? " NOT NULL" : "");
      if (Column.Type == pxfAlpha || Column.Type == 'C')
        Sql += " CHECK (length(" + Q(F.Name) + ") <= " + std::to_string(Column.Length) + ")";
    }
    // The last primary index is the key.
    const TQlIndexDef* Primary = nullptr;
    for (const TQlIndexDef& I : Indexes)
      if (I.Options & ixPrimary) Primary = &I;
    if (Primary) {
      Sql += ", PRIMARY KEY (";
      const std::vector<AnsiString> Names = IndexFields(Primary->Fields);
      for (size_t I = 0; I < Names.size(); ++I) Sql += (I ? ", " : "") + Q(Names[I]);
      Sql += ")";
    }
    std::vector<AnsiString> Statements{Sql + ")"};
    for (const TQlIndexDef& I : Indexes) {
      if (&I == Primary) continue;
      if (!IsPlainSqlName(I.Name)) Fail("'" + I.Name + "' is not a valid index name");
      AnsiString Index = "CREATE " + AnsiString(I.Options & ixUnique ? "UNIQUE " : "") + "INDEX " + Q(I.Name) + " ON " +
                         Q(TableName) + " (";
      const std::vector<AnsiString> Names = IndexFields(I.Fields);
      for (size_t K = 0; K < Names.size(); ++K)
        Index += (K ? ", " : "") + Q(Names[K]) + (I.Options & ixCaseInsensitive ? " COLLATE NOCASE" : "");
      Statements.push_back(Index + ")");
    }
    // One write-back for the table and its indexes.
    Exec(FState->Db, "SAVEPOINT maketable");
    try {
      std::vector<AnsiString> Writes;
      for (const AnsiString& S : Statements) {
        FState->Collect = &Writes;
        Exec(FState->Db, S);
        FState->Collect = nullptr;
      }
      Exec(FState->Db, "RELEASE maketable");
    } catch (...) {
      FState->Collect = nullptr;
      sqlite3_exec(FState->Db, "ROLLBACK TO maketable; RELEASE maketable", nullptr, nullptr, nullptr);
      throw;
    }
    FState->Wrote({TableName});
  }

  void SetLanguageDriver(const AnsiString& TableName, const AnsiString& Driver) override {
    TTable& T = Table(TableName);
    const TDriver* Found = nullptr;
    for (const TDriver& D : Drivers)
      if (SameTextAscii(D.Name, Driver)) Found = &D;
    if (!Found) Fail("Unknown language driver '" + Driver + "'");
    if (AnsiToWide("A", static_cast<uint32_t>(Found->CodePage)).empty())
      Fail("The code page " + std::to_string(Found->CodePage) + " of the language driver '" + Driver +
           "' cannot be written here");
    T.CodePage = Found->CodePage;
    T.Ldid = Found->Ldid;
    FState->Wrote({T.Name});
  }

  void SetTablePassword(const AnsiString& TableName, const AnsiString& Password) override {
    if (FState->Format != TQlTableFormat::Paradox) Fail("Only Paradox tables are protected by passwords");
    TTable& T = Table(TableName);
    if (!Password.empty() && FState->HasBlobs(T.Columns)) Fail(FState->ProtectedBlobs(T));
    T.Password = Password;
    T.Protected = !Password.empty();
    FState->Wrote({T.Name});
  }

  TTableFacts Facts(const AnsiString& TableName) override {
    const TTable& T = Table(TableName);
    return {T.CodePage, T.Ldid, T.Protected};
  }

  AnsiString NoKeyReason(const AnsiString& TableName) override {
    auto It = FState->Tables.find(Upper(TableName));
    if (It == FState->Tables.end() || !KeyFields(TableName).empty()) return {};
    return It->second.NoKeyReason;
  }

 private:
  static std::vector<AnsiString> IndexFields(const AnsiString& Text) {
    AnsiString List = Text;
    std::replace(List.begin(), List.end(), '+', ';');
    return SplitFieldNames(List);
  }
  TTable& Table(const AnsiString& Name) {
    TTable* T = FState->FindTable(Name);
    if (!T) Fail(WideToUtf8(Format(res::STableNotFound, {Utf8ToWide(Name)})));
    RequireUnlocked(Name);
    return *T;
  }
  void RequireUnlocked(const AnsiString& Name) {
    auto It = FState->Tables.find(Upper(Name));
    if (It != FState->Tables.end() && !It->second.Refusal.empty()) Fail(It->second.Refusal);
  }
  // "no such table" for a protected table says what is missing.
  void Explain(const QlDBException& E) {
    const AnsiString Message = WideToUtf8(E.Message());
    const size_t At = Message.find("no such table: ");
    if (At == AnsiString::npos) return;
    AnsiString Name = Message.substr(At + 15);
    const size_t End = Name.find_first_of(" (");
    if (End != AnsiString::npos) Name.erase(End);
    RequireUnlocked(Name);
  }
  std::shared_ptr<TFolderState> FState;
};

}  // namespace

int LanguageDriverCodePage(const AnsiString& Driver) {
  for (const TDriver& D : Drivers)
    if (SameTextAscii(D.Name, Driver)) return D.CodePage;
  return 0;
}

std::unique_ptr<TQlTableFolderEngine> OpenTableFolderEngine(const AnsiString& Folder, TQlTableFormat TableFormat,
                                                            const AnsiString& Password) {
  const fs::path Path = ToSystemPath(Folder);
  std::error_code E;
  if (Folder.empty() || !fs::is_directory(Path, E))
    throw QlDBException(Format(res::SDbisamFolderMissing, {Utf8ToWide(Folder)}));
  auto State = std::make_shared<TFolderState>(Path, TableFormat, Password);
  State->Open();
  return std::make_unique<TFolderEngine>(std::move(State));
}

}  // namespace ql
