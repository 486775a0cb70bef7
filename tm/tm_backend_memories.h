// The memory classes of the back-ends: the embedded file memory and Access work on table
// datasets; the server back-ends (SQL Server, the dbExpress back-ends, MySQL and the ODBC data
// sources of this platform) reach their large tables through statements kept prepared.
#pragma once

#include "tm/tm_db_memory.h"

namespace ql {

// The embedded memory: one SQLite file in the memory's folder.
class TDBISAMTranslationMemory : public TDatabaseTranslationMemory {
 public:
  using TDatabaseTranslationMemory::TDatabaseTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override { return DatabaseType == dtDbisam; }
  // Every table's indexes rebuilt and checked, then the maps.
  void Repair(const TTmProgressEvent& OnProgress) override;
  // The large tables are written through kept statements: their table datasets are never read
  // whole for it.
  void AppendObject(TTmBaseObject& Record) override;

 protected:
  AnsiString GetSubqueryOperator() override { return "IN"; }
  bool IsNavigable() override { return true; }
  bool BatchesPairs() const override { return true; }
  bool InsertsRowLists() const override { return true; }
  // The file commits through a write-ahead log, set before the remap thread opens its own
  // connection (the log's mode cannot change while another connection is open).
  void Connected() override;
  // A new file gets larger pages than SQLite's own (see the definition).
  void Creating() override;
  // The file is left in the ordinary journal mode, so that it can be read where it cannot be
  // written (the log's index file could not be made there).
  void Disconnecting() override;
};

// An Access database (no fuzzy or multi-user tables).
class TAccessTranslationMemory : public TDatabaseTranslationMemory {
 public:
  using TDatabaseTranslationMemory::TDatabaseTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override { return DatabaseType == dtAccess; }
  void Repair(const TTmProgressEvent& OnProgress) override;
  TTmSegmentList FindFuzzyCandidates(int, double) override { return {}; }
  TTmSegmentList FindStemCandidates(int) override { return {}; }
  TTmSegmentList QueryFuzzyCandidates(const std::vector<int>&, int, int) override { return {}; }

 protected:
  AnsiString GetSubqueryOperator() override { return "="; }
  bool IsNavigable() override { return true; }
  void CreateTableDataSets() override;
};

// Paradox tables in a folder, through our own engine over pxlib: table datasets as on the embedded
// memory, every write written back to the table's file.
class TBDETranslationMemory : public TDatabaseTranslationMemory {
 public:
  using TDatabaseTranslationMemory::TDatabaseTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override {
    return DatabaseType == dtParadox || DatabaseType == dtDbase;
  }

 protected:
  AnsiString GetSubqueryOperator() override { return "IN"; }
  bool IsNavigable() override { return true; }
  // A commit writes each table it changed back whole: a pair a commit would make every import
  // cost the square of its size.
  bool BatchesPairs() const override { return true; }
  // In a folder of dBase tables, refused before any table is made, naming what does not fit.
  void CreateTables() override;
};

// The server back-ends: rows of the large tables are written and found through statements kept
// prepared for the life of the connection, never by reading a whole table.
class TRDBMSTranslationMemory : public TDatabaseTranslationMemory {
 public:
  using TDatabaseTranslationMemory::TDatabaseTranslationMemory;
  bool UsesTables() override { return false; }
  void AppendObject(TTmBaseObject& Record) override;
  std::unique_ptr<TTmBaseObject> DoFindObject(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                              bool CaseInsensitive, const std::vector<TQlVariant>& Values) override;
  bool DoUpdateObject(TTmBaseObject& Record) override;
  TTmSegmentList QueryFuzzyCandidates(const std::vector<int>& StemIds, int LanguageId, int MinCommon) override;

 protected:
  AnsiString GetSubqueryOperator() override { return "="; }
  // Text appended to the key look-ups that need one row.
  virtual AnsiString KeyQueryHint() const { return {}; }
  virtual void DropGenerators() {}
};

// SQL Server over ADO: the server numbers the rows.
class TMSSQLTranslationMemory : public TRDBMSTranslationMemory {
 public:
  using TRDBMSTranslationMemory::TRDBMSTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override { return DatabaseType == dtAdo; }
  std::unique_ptr<TTmBaseObject> CreateObject(const TQlClass& RecordClass) override;
  int NewId(const AnsiString& TableName) override;

 protected:
  AnsiString KeyQueryHint() const override { return " OPTION (FAST 1)"; }
};

// The dbExpress back-ends: Interbase (Firebird here), MySQL 3.23, Oracle and DB2.
class TDBExpressTranslationMemory : public TRDBMSTranslationMemory {
 public:
  using TRDBMSTranslationMemory::TRDBMSTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override {
    return DatabaseType == dtInterbase || DatabaseType == dtMySql323 || DatabaseType == dtOracle ||
           DatabaseType == dtDb2;
  }
  bool UsesTables() override;
  int NewId(const AnsiString& TableName) override;
  // Interbase: the segment indexes switched off and on again, then the maps.
  void Repair(const TTmProgressEvent& OnProgress) override;

 protected:
  void CreateGenerators() override;
  void DropGenerators() override;
};

// MySQL (MariaDB here) through its own client.
class TMySQLTranslationMemory : public TRDBMSTranslationMemory {
 public:
  using TRDBMSTranslationMemory::TRDBMSTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override {
    return DatabaseType == dtMySQL || DatabaseType == dtMySql323;
  }
  void Open() override;
  TTmSegmentList QueryFuzzyCandidates(const std::vector<int>& StemIds, int LanguageId, int MinCommon) override;
};

// An ADO (ODBC) connection to a server whose ODBC driver this platform has (MariaDB).
class TOdbcTranslationMemory : public TRDBMSTranslationMemory {
 public:
  using TRDBMSTranslationMemory::TRDBMSTranslationMemory;
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override { return DatabaseType == dtAdo; }
  void Open() override;
};

// Whether an ADO connection's DBMS is one whose ODBC driver this platform has.
bool IsPlatformOdbcDbms(const AnsiString& DbmsName);

// Whether a back-end's failure says that a row with that key is there already.
bool IsDuplicateKeyError(const Exception& Error);
// Whether it says that the server chose the transaction to end (deadlock, lock wait): the whole
// unit of work may run again.
bool IsRetryableWorkError(const Exception& Error);

}  // namespace ql
