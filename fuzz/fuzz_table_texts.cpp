// libFuzzer target: a database target on a generated dBase or Paradox table of texts of every
// length, scanned into a project, saved, freed and converted as the program does it. The first
// byte picks the format (bit 0: Paradox, else dBase) and the project's languages (bits 1-2: one to
// three); then each record's text: a 16-bit little-endian length (up to 24,575 units, past every
// size of the object pool and its runs), a byte's count of bytes of code page 1252 and the bytes,
// repeated to the length. The dBase table (and its memo file) is written here byte by byte, the Paradox table
// by pxlib. Every block the project took from the pool must go back; only the system's exceptions
// may leave.
extern "C" {
#include <paradox.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "core/exceptions.h"
#include "core/ql_string.h"
#include "document/object_pool.h"
#include "document/scan_build.h"
#include "fuzz_support.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

constexpr size_t MostRecords = 64;
constexpr size_t MostLength = 24575;

std::vector<std::string> Texts(std::string_view Rest) {
  std::vector<std::string> Out;
  while (Rest.size() >= 2 && Out.size() < MostRecords) {
    const size_t Length = (static_cast<unsigned char>(Rest[0]) | static_cast<unsigned char>(Rest[1]) << 8) % (MostLength + 1);
    Rest.remove_prefix(2);
    const size_t Count = Rest.empty() ? 0 : static_cast<unsigned char>(Rest[0]);
    if (!Rest.empty()) Rest.remove_prefix(1);
    const std::string_view Taken = Rest.substr(0, Count);
    Rest.remove_prefix(Taken.size());
    std::string Text;
    Text.reserve(Length);
    while (Text.size() < Length) Text.append(Taken.empty() ? std::string_view("x") : Taken, 0, Length - Text.size());
    Out.push_back(std::move(Text));
  }
  return Out;
}

void Put16(std::string& Out, size_t At, size_t Value) {
  Out[At] = static_cast<char>(Value & 0xFF);
  Out[At + 1] = static_cast<char>(Value >> 8 & 0xFF);
}
void Put32(std::string& Out, size_t At, size_t Value) {
  for (int I = 0; I < 4; ++I) Out[At + I] = static_cast<char>(Value >> (8 * I) & 0xFF);
}

// A dBase III table TEXTS.DBF (ID N(6), BODY M, BODY_DE M) and its memo file TEXTS.DBT: a memo
// ends at two 0x1A bytes, so the texts go without them; BODY_DE is empty.
void WriteDBase(const fs::path& Folder, const std::vector<std::string>& Bodies) {
  struct TField {
    const char* Name;
    char Type;
    int Length;
  } const Fields[] = {{"ID", 'N', 6}, {"BODY", 'M', 10}, {"BODY_DE", 'M', 10}};
  const size_t HeaderLength = 32 + 32 * std::size(Fields) + 1;
  const size_t RecordLength = 1 + 6 + 10 + 10;
  std::string Table(HeaderLength, '\0');
  Table[0] = static_cast<char>(0x83);
  Table[1] = 124, Table[2] = 5, Table[3] = 6;
  Put32(Table, 4, Bodies.size());
  Put16(Table, 8, HeaderLength);
  Put16(Table, 10, RecordLength);
  Table[29] = 0x03;  // code page 1252
  for (size_t F = 0; F < std::size(Fields); ++F) {
    char* Descriptor = Table.data() + 32 + 32 * F;
    std::memcpy(Descriptor, Fields[F].Name, std::strlen(Fields[F].Name));
    Descriptor[11] = Fields[F].Type;
    Descriptor[16] = static_cast<char>(Fields[F].Length);
  }
  Table[HeaderLength - 1] = 0x0D;
  std::string Memo(512, '\0');
  for (size_t R = 0; R < Bodies.size(); ++R) {
    std::string Body = Bodies[R];
    for (char& C : Body)
      if (C == 0x1A) C = ' ';
    char Id[8], Block[12];
    std::snprintf(Id, sizeof Id, "%6zu", R + 1);
    if (Body.empty()) {
      std::memset(Block, ' ', 10);
    } else {
      std::snprintf(Block, sizeof Block, "%10zu", Memo.size() / 512);
      Body += "\x1A\x1A";
      Body.resize((Body.size() + 511) / 512 * 512, '\0');
      Memo += Body;
    }
    Table += ' ';
    Table.append(Id, 6);
    Table.append(Block, 10);
    Table.append(10, ' ');
  }
  Table += '\x1A';
  Put32(Memo, 0, Memo.size() / 512);
  fuzz::WriteBytes(Folder / "TEXTS.DBF", reinterpret_cast<const uint8_t*>(Table.data()), Table.size());
  fuzz::WriteBytes(Folder / "TEXTS.DBT", reinterpret_cast<const uint8_t*>(Memo.data()), Memo.size());
  const std::string Key = "primary\tKEY\tID\n";
  fuzz::WriteBytes(Folder / "TEXTS.qlx", reinterpret_cast<const uint8_t*>(Key.data()), Key.size());
}

bool PxFailed = false;
void PxError(pxdoc_t*, int Type, const char*, void*) {
  if (Type != PX_Warning) PxFailed = true;
}

// A Paradox table TEXTS.DB (ID long key, BODY and BODY_DE memos) and its blob file TEXTS.MB, as
// pxlib writes them; false when pxlib refused.
bool WriteParadox(const fs::path& Folder, const std::vector<std::string>& Bodies) {
  PxFailed = false;
  pxdoc_t* Doc = PX_new2(PxError, nullptr, nullptr, nullptr);
  if (!Doc) return false;
  const char* Names[] = {"ID", "BODY", "BODY_DE"};
  const char Types[] = {pxfLong, pxfMemoBLOb, pxfMemoBLOb};
  const int Lengths[] = {4, 10, 10};
  auto* Fields = static_cast<pxfield_t*>(Doc->malloc(Doc, 3 * sizeof(pxfield_t), const_cast<char*>("fields")));
  for (int I = 0; I < 3; ++I) {
    Fields[I].px_fname = static_cast<char*>(Doc->malloc(Doc, std::strlen(Names[I]) + 1, const_cast<char*>("name")));
    std::strcpy(Fields[I].px_fname, Names[I]);
    Fields[I].px_ftype = Types[I];
    Fields[I].px_flen = Lengths[I];
    Fields[I].px_fdc = 0;
  }
  bool Made = PX_create_file(Doc, Fields, 3, (Folder / "TEXTS.DB").c_str(), pxfFileTypIndexDB) >= 0 && !PxFailed;
  if (Made) {
    PX_set_value(Doc, "numprimkeys", 1);
    PX_set_value(Doc, "codepage", 1252);
    PX_set_tablename(Doc, "TEXTS");
    Made = PX_set_blob_file(Doc, (Folder / "TEXTS.MB").c_str()) >= 0 && !PxFailed;
  }
  if (Made) {
    std::vector<char> Record(static_cast<size_t>(PX_get_recordsize(Doc)));
    for (size_t R = 0; R < Bodies.size() && Made; ++R) {
      std::fill(Record.begin(), Record.end(), '\0');
      PX_put_data_long(Doc, Record.data(), 4, static_cast<int>(R + 1));
      std::string Body = Bodies[R];
      if (!Body.empty()) PX_put_data_blob(Doc, Record.data() + 4, 10, Body.data(), static_cast<int>(Body.size()));
      Made = PX_put_record(Doc, Record.data()) >= 0 && !PxFailed;
    }
  }
  PX_close(Doc);
  PX_delete(Doc);
  return Made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PX_boot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Work = fuzz::StartOnce("fuzz_table_texts");
  if (Size < 1 || Size > (1u << 16)) return 0;
  const bool Paradox = Data[0] & 1;
  const int Languages = 1 + (Data[0] >> 1 & 3) % 3;
  const std::vector<std::string> Bodies = Texts(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  const fs::path Tables = Work / "tables";
  std::error_code Ec;
  fs::remove_all(Tables, Ec);
  fs::create_directories(Tables);
  if (Paradox) {
    if (!WriteParadox(Tables, Bodies)) return 0;
  } else {
    WriteDBase(Tables, Bodies);
  }
  std::string Project = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n";
  static const char* const Ids[] = {"de", "fi", "ja"};
  for (int I = 0; I < Languages; ++I) Project += std::string("  <lang id=\"") + Ids[I] + "\"/>\n";
  Project += std::string("  <target name=\"Texts\" class=\"TDatabaseTarget\">\n    <connection type=\"") +
             (Paradox ? "Paradox" : "dBase") + "\" name=\"tables\"/>\n    <table name=\"TEXTS\" method=\"1\">\n" +
             "      <field name=\"BODY\"><field name=\"BODY_DE\" lang=\"de\"/></field>\n    </table>\n  </target>\n</document>\n";
  const fs::path Old = Work / "tables.qpr", Saved = Work / "scanned.qpr", New = Work / "scanned.q7p";
  fuzz::WriteBytes(Old, reinterpret_cast<const uint8_t*>(Project.data()), Project.size());
  fs::remove(Saved, Ec);
  fs::remove(New, Ec);

  const size_t Before = PoolUsage().LiveBlocks;
  try {
    std::unique_ptr<TDocument> Document = QlCreate<TDocument>();
    Document->LoadFromFile(Old.string());
    ScanAll(*Document);
    Document->SaveToFile(Saved.string());
    TDocument::Close(std::move(Document));
  } catch (const Exception&) {
  }
  if (PoolUsage().Pooled && PoolUsage().LiveBlocks != Before) {
    std::fprintf(stderr, "fuzz_table_texts: %zu blocks of the pool were not given back\n", PoolUsage().LiveBlocks - Before);
    std::abort();
  }
  try {
    TQPRProject Converted(Utf8ToWide(Saved.string()));
    Converted.Save(Utf8ToWide(New.string()));
  } catch (const Exception&) {
  }
  return 0;
}
