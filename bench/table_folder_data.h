// The tables of the table folder benchmarks: ITEMS (ID key, NAME, NOTE memo) of a number of
// records, as a folder of Paradox tables (written by the engine, with its blob file) and as a
// dBase III table with its memo file and an .NDX index over NAME, laid out as dBase III does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <tuple>

#include "tm/database/dbase_index.h"
#include "tm/database/ql_database.h"

namespace qlbench {

inline ql::AnsiString ItemName(int I) { return "Name " + std::to_string(I); }
inline ql::AnsiString ItemNote(int I) { return "A note of the row " + std::to_string(I); }

// The rows First..Last as one INSERT ... SELECT into ITEMS.
inline ql::AnsiString InsertItemsSelect(int First, int Last) {
  return "WITH RECURSIVE N(I) AS (SELECT " + std::to_string(First) + " UNION ALL SELECT I + 1 FROM N WHERE I < " +
         std::to_string(Last) + ") INSERT INTO ITEMS (ID, NAME, NOTE) SELECT I, 'Name ' || I, 'A note of the row ' || I FROM N";
}

inline void MakeParadoxItems(const std::filesystem::path& Folder, int Records) {
  ql::TQlDatabase Db;
  Db.CreateConnection(ql::dtParadox, {}, ql::Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  Db.Connect();
  Db.ExecSQL("CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(40), NOTE TEXT, PRIMARY KEY (ID))");
  if (Records > 0) Db.ExecSQL(InsertItemsSelect(1, Records));
  Db.Disconnect();
}

namespace tabledata {
inline void Put16(std::string& B, size_t At, unsigned V) {
  B[At] = static_cast<char>(V & 0xFF), B[At + 1] = static_cast<char>(V >> 8 & 0xFF);
}
inline void Put32(std::string& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + static_cast<size_t>(I)] = static_cast<char>(V >> (8 * I) & 0xFF);
}

struct TField {
  const char* Name;
  char Type;
  int Length;
};
// The header of a dBase III table with a memo file (0x83) of Records records of these fields,
// up to its end mark; HeaderLength and RecordLength as it gives them.
inline std::string DBaseHeader(std::initializer_list<TField> Fields, int Records, unsigned& HeaderLength,
                               unsigned& RecordLength) {
  HeaderLength = 32 + 32 * static_cast<unsigned>(Fields.size()) + 1;
  RecordLength = 1;
  for (const TField& F : Fields) RecordLength += static_cast<unsigned>(F.Length);
  std::string Table(32, '\0');
  Table[0] = static_cast<char>(0x83);
  Table[1] = 124, Table[2] = 1, Table[3] = 1;
  Put32(Table, 4, static_cast<uint32_t>(Records));
  Put16(Table, 8, HeaderLength);
  Put16(Table, 10, RecordLength);
  Table[29] = 0x57;
  for (const TField& F : Fields) {
    std::string D(32, '\0');
    memcpy(D.data(), F.Name, strlen(F.Name));
    D[11] = F.Type;
    D[16] = static_cast<char>(F.Length);
    Table += D;
  }
  Table += '\x0D';
  return Table;
}
}  // namespace tabledata

inline void MakeDBaseItems(const std::filesystem::path& Folder, int Records) {
  using tabledata::Put16, tabledata::Put32;
  unsigned HeaderLength = 0, RecordLength = 0;
  std::string Table = tabledata::DBaseHeader({{"ID", 'N', 10}, {"NAME", 'C', 40}, {"NOTE", 'M', 10}}, Records,
                                             HeaderLength, RecordLength);
  std::string Memo(512, '\0');
  char Buffer[64];
  for (int I = 1; I <= Records; ++I) {
    const uint32_t Block = static_cast<uint32_t>(Memo.size() / 512);
    std::string Text = ItemNote(I) + "\x1A\x1A";
    Text.resize(512, '\x1A');
    Memo += Text;
    snprintf(Buffer, sizeof Buffer, " %10d%-40s%10u", I, ItemName(I).c_str(), Block);
    Table += Buffer;
  }
  Put32(Memo, 0, static_cast<uint32_t>(Memo.size() / 512));
  Table += '\x1A';
  std::string Header(512, '\0');
  Put16(Header, 12, 40);  // key length
  Put16(Header, 14, 10);  // keys a page
  Put16(Header, 18, 48);  // entry length
  memcpy(Header.data() + 24, "NAME", 4);
  const auto Index = ql::dbase::RebuildNdx(Header, {{'C', 40, 11}}, Table, HeaderLength, RecordLength,
                                           static_cast<uint32_t>(Records));
  if (!Index) throw std::runtime_error("the index could not be made");
  std::ofstream(Folder / "ITEMS.DBF", std::ios::binary) << Table;
  std::ofstream(Folder / "ITEMS.DBT", std::ios::binary) << Memo;
  std::ofstream(Folder / "ITEMS.NDX", std::ios::binary) << *Index;
}

}  // namespace qlbench
