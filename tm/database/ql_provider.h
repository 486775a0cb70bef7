// Back-end providers: each holds the connection parameters of one connection and does the
// back-end specific work (connecting, tables, queries, parameters, type texts, transactions).
// Providers are shared through IQlProviderRef and made by CreateProvider from the database type.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_variant.h"

namespace ql {

class TQlDataSet;
class TQlField;
class TQlSqlEngine;
class TStream;
class IQlProvider;
using IQlProviderRef = std::shared_ptr<IQlProvider>;

// An opaque transaction handle; nullptr when the back-end gives none.
using TQlTransaction = void*;

class IQlProvider {
 public:
  virtual ~IQlProvider() = default;

  virtual IQlProviderRef Clone() const = 0;
  virtual void SaveToStream(TStream& Stream) const = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  virtual void AssignFrom(const IQlProvider& Other) = 0;
  virtual bool SameDatabase(const IQlProvider& Other) const = 0;
  virtual std::vector<WideString>& GetParams() = 0;
  // "name=value" into List; an existing name takes the new value, an empty value removes it.
  virtual void AddParam(const WideString& Line, std::vector<WideString>& List) const = 0;
  virtual bool AdjustParams(std::vector<WideString>& List) = 0;
  virtual WideString GetDisplayName() = 0;
  virtual AnsiString GetDBMSName() = 0;
  virtual TQlDatabaseType GetDatabaseType() const = 0;
  virtual TQlSqlEngine* GetConnection() const = 0;
  virtual bool IsAccessOrInterbase() = 0;
  // "DatabaseName", "Protocol", "DatabaseAddress", "UserName", "Password", "Schema".
  virtual WideString GetParam(const AnsiString& Name) const = 0;
  virtual void SetParam(const AnsiString& Name, const WideString& Value) = 0;
  virtual bool Connect() = 0;
  virtual void Disconnect() = 0;
  virtual bool IsConnected() const = 0;
  virtual bool UsesTables() = 0;
  virtual void ExecSQL(const AnsiString& Sql) = 0;
  virtual void CloseDataSets() = 0;
  virtual void GetTableNames(std::vector<AnsiString>& List) = 0;
  virtual std::unique_ptr<TQlDataSet> CreateTable(const AnsiString& TableName, bool ReadOnly) = 0;
  virtual void DropTable(TQlDataSet& Table) = 0;
  virtual void CreateTableFromSQL(const AnsiString& Sql, const AnsiString& TableName, TQlDataSet* TableDataSet,
                                  const std::vector<WideString>& IndexStatements) = 0;
  virtual AnsiString GetKeyFields(TQlDataSet& Table) = 0;
  virtual std::unique_ptr<TQlDataSet> CreateQuery(const AnsiString& Sql, bool Prepared) = 0;
  virtual void Post(TQlDataSet& DataSet) = 0;
  virtual bool IsUniDirectional(TQlDataSet& DataSet) = 0;
  virtual bool IsPrepared(TQlDataSet& Query) = 0;
  virtual void Prepare(TQlDataSet& Query, const AnsiString& Sql) = 0;
  virtual void Unprepare(TQlDataSet& Query) = 0;
  virtual void ExecQuery(TQlDataSet& Query) = 0;
  virtual void OpenDataSet(TQlDataSet& DataSet) = 0;
  virtual void SetSQL(TQlDataSet& Query, const AnsiString& Sql) = 0;
  virtual void SetParamType(TQlDataSet& Query, const AnsiString& Name, TFieldType FieldType) = 0;
  virtual void SetParams(TQlDataSet& Query, const std::vector<TQlVariant>& Values) = 0;
  // "a;b" names several parameters; Values then holds one value each.
  virtual void SetParamByName(TQlDataSet& Query, const AnsiString& Names, const std::vector<TQlVariant>& Values) = 0;
  virtual void SetParamFixedText(TQlDataSet& Query, const AnsiString& Name, int Width, const AnsiString& Text) = 0;
  virtual void SetParamWideText(TQlDataSet& Query, const AnsiString& Name, const WideString& Text) = 0;
  virtual TQlVariant GetParamValue(TQlDataSet& Query, const AnsiString& Name) = 0;
  virtual int GetFieldLength(const TQlField& Field) = 0;
  virtual AnsiString GetFieldTypeSQL(TFieldType FieldType) = 0;
  virtual AnsiString GetUpperFormat() = 0;
  virtual int GetMaxVarcharLength() = 0;
  virtual TQlTransaction StartTransaction() = 0;
  virtual void Commit(TQlTransaction Handle) = 0;
  virtual void Rollback(TQlTransaction Handle) = 0;
};

IQlProviderRef CreateProvider(TQlDatabaseType DatabaseType, const AnsiString& Protocol, const WideString& Name,
                              const WideString& Address, const WideString& User, const WideString& Password,
                              const WideString& Schema);

// The Access file a connection reads (through mdbtools' ODBC driver, which does not write): an
// Access database named by its file, or an ADO connection string of the Jet or ACE provider or of
// Access's ODBC driver; a relative name is taken against the start folder. Empty for any other.
AnsiString AccessFileOf(TQlDatabaseType Type, const WideString& Name);
// The refusal of an ODBC driver outside the supported ones: the driver looked for, and those.
WideString UnsupportedDriverMessage(const AnsiString& Driver);

// The language driver new Paradox and dBase tables get.
inline constexpr char BdeLanguageDriver[] = "DBWINUS0";
// Operations on the Paradox and dBase tables of a folder connection; the table dataset must be
// open and Exclusive. Each closes the table, changes it and opens it again.
void SetTableLanguageDriver(TQlDataSet& Table, const AnsiString& Driver);
// Protects a Paradox table with a master password (the connection can still open it).
void AddParadoxPassword(TQlDataSet& Table, const WideString& Password);

// The file that holds a DBISAM database in its folder.
inline constexpr char DbisamFileName[] = "database.sqlite";

// A name the statement builder and the grant statements take as they stand: letters, digits,
// "_" and "$", not starting with a digit.
bool IsPlainSqlName(std::string_view Name);

// The stream form of connections and sessions: 32-bit little-endian lengths (characters of wide
// text, bytes of 8-bit text), then UTF-16 code units or bytes. A length is checked against the
// bytes that remain before anything is read (EReadError).
uint32_t ReadStreamLength(TStream& Stream, uint32_t UnitSize);
void WriteStreamWide(TStream& Stream, const WideString& Text);
WideString ReadStreamWide(TStream& Stream);
void WriteStreamAnsi(TStream& Stream, const AnsiString& Text);
AnsiString ReadStreamAnsi(TStream& Stream);
// Raises EReadError unless every field and every counted line of a provider's stream form is
// there (a provider reads a stream that ends early as far as it goes); the position stays.
void CheckWholeProviderStream(TStream& Stream);

}  // namespace ql
