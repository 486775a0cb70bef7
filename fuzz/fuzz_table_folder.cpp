// libFuzzer target: a folder of Paradox or dBase tables as a user opens one that was sent to them.
// The input is split into a small folder: the first byte picks the format (bit 0: dBase) and
// whether the password is given (bit 1); then the table file and the blob file (a dBase table's
// memo file: .fpt for a FoxPro or Visual FoxPro table, by its first byte), each after a 16-bit
// little-endian length (a length past the end takes what
// remains); with bit 2 a dBase table's index file follows the same way (T.MDX, or T.NDX with
// bit 3); the rest is the index side file. The folder is connected through the provider, every
// table listed and read whole with SELECT *; with bit 4 a dBase table is then written (its last
// row removed, a copy of its first row added), and the folder disconnected. Only the system's
// exceptions may leave.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path Made = [] {
    const fs::path P = fs::temp_directory_path() / ("ql_fuzz_table_folder_" + std::to_string(::getpid()));
    fs::create_directories(P);
    return P;
  }();
  return Made;
}

struct TRemoveAtExit {
  ~TRemoveAtExit() {
    std::error_code E;
    fs::remove_all(Folder(), E);
  }
} RemoveAtExit;

std::string_view TakePart(std::string_view& Rest) {
  if (Rest.size() < 2) {
    std::string_view All = Rest;
    Rest = {};
    return All;
  }
  const size_t Length = static_cast<unsigned char>(Rest[0]) | static_cast<unsigned char>(Rest[1]) << 8;
  Rest.remove_prefix(2);
  const std::string_view Part = Rest.substr(0, Length);
  Rest.remove_prefix(Part.size());
  return Part;
}

void Write(const fs::path& File, std::string_view Bytes) {
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

void ReadEveryRow(TQlDatabase& Db, const AnsiString& Table) {
  auto Query = Db.CreateQuery("SELECT * FROM \"" + Table + "\"", false);
  Db.OpenDataSet(*Query);
  for (Query->First(); !Query->Eof(); Query->Next())
    for (int I = 0; I < Query->FieldCount(); ++I)
      if (!Query->Field(I).IsNull()) (void)Query->Field(I).Value().AsWide();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > (1u << 16)) return 0;
  std::string_view Rest(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const bool DBase = Data[0] & 1;
  const bool WithPassword = Data[0] & 2;
  const bool WithIndexFile = DBase && (Data[0] & 4);
  const bool Ndx = Data[0] & 8;
  const bool WriteBack = DBase && (Data[0] & 16);
  const std::string_view Table = TakePart(Rest);
  const std::string_view Blobs = TakePart(Rest);
  const std::string_view IndexFile = WithIndexFile ? TakePart(Rest) : std::string_view();
  const std::string_view Index = Rest;

  std::error_code E;
  for (const auto& Entry : fs::directory_iterator(Folder(), E)) fs::remove_all(Entry.path(), E);
  Write(Folder() / (DBase ? "T.dbf" : "T.db"), Table);
  const unsigned char Version = Table.empty() ? 0 : static_cast<unsigned char>(Table[0]);
  const bool Fox = Version == 0x30 || Version == 0x31 || Version == 0x32 || Version == 0xF5 || Version == 0xFB;
  if (!Blobs.empty()) Write(Folder() / (DBase ? (Fox ? "T.fpt" : "T.dbt") : "T.mb"), Blobs);
  if (WithIndexFile) Write(Folder() / (Ndx ? "T.NDX" : "T.MDX"), IndexFile);
  if (!Index.empty()) Write(Folder() / "T.qlx", Index);

  TQlDatabase Db;
  try {
    Db.CreateConnection(DBase ? dtDbase : dtParadox, {}, Utf8ToWide(Folder().string()), {}, {},
                        WithPassword ? u"secret" : u"", {}, false);
    Db.Connect();
    std::vector<AnsiString> Names;
    Db.GetTableNames(Names);
    for (const AnsiString& Name : Names) {
      try {
        (void)Db.GetKeyFields(Name);
        ReadEveryRow(Db, Name);
      } catch (const Exception&) {
      }
      if (!WriteBack) continue;
      for (const AnsiString& Sql : {"DELETE FROM \"" + Name + "\" WHERE rowid = (SELECT max(rowid) FROM \"" + Name + "\")",
                                   "INSERT INTO \"" + Name + "\" SELECT * FROM \"" + Name + "\" LIMIT 1"}) {
        try {
          Db.ExecSQL(Sql);
        } catch (const Exception&) {
        }
      }
    }
  } catch (const Exception&) {
  }
  try {
    Db.Disconnect();
  } catch (const Exception&) {
  }
  return 0;
}
