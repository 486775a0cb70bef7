// The stored side of a database connection: the back-end table, the connection parameters and
// their attribute form in project, options and session files (with the password enciphered),
// and the process-wide start folder against which Paradox database names are kept relative.
// Connecting, datasets and statements come with the back-end providers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/database_types.h"

namespace ql {

class TEnumNames;
class TQlXmlTag;
class IQlProvider;
class TStream;
class TQlDataSet;
class TQlField;
class TQlVariant;

QL_EXCEPTION_CLASS(QlDBException, Exception);

enum TQlProviderKind : uint8_t { pkDbisam, pkDbExpress, pkAdo, pkBde, pkMySql, pkNone, pkTrados, pkExternal };

// Login flags of a back-end.
inline constexpr uint8_t lfLogin = 1;          // the back-end takes a login
inline constexpr uint8_t lfEmptyUser = 2;      // the user name may be empty
inline constexpr uint8_t lfEmptyPassword = 4;  // the password may be empty

// The data-access layer's field types, in their order.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
  ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
const TEnumNames& FieldTypeNames();

// Index options of the statement builder.
inline constexpr int ixPrimary = 1;
inline constexpr int ixUnique = 2;
inline constexpr int ixDescending = 4;
inline constexpr int ixCaseInsensitive = 8;

struct TQlDatabaseData {
  const char16_t* DisplayName;
  const char* ShortName;  // the stored "type" value, matched without regard to case
  TQlDatabaseType DatabaseType;
  TQlProviderKind ProviderKind;
  uint8_t LoginFlags;
  const char* DefaultExtension;
};

// One row per database type, in the order of the type.
std::span<const TQlDatabaseData> DatabaseTable();
const TQlDatabaseData& DatabaseDataOf(TQlDatabaseType DatabaseType);
TQlProviderKind GetProviderKindOf(TQlDatabaseType DatabaseType);
// The type whose short name equals Name ignoring case; dtDbisam when none does.
TQlDatabaseType DatabaseTypeFromName(std::string_view ShortName);
const TEnumNames& DatabaseTypeNames();

// The folder Paradox names are kept relative to, without a trailing separator. An empty Folder
// takes the current directory. Unlike the old program this does not change the process's
// current directory: nothing here resolves paths against it.
void SetStartFolder(std::string_view Folder);
AnsiString GetStartFolder(bool WithBackslash);
// Start-up of the database layer: the start folder is the current one, and from now on every
// document's file name moves it to the project's folder. Finalization takes the hook out again.
void DatabaseUnitInitialization();
void DatabaseUnitFinalization();

class TQlDatabase : public TQlObject {
  QL_CLASS(TQlDatabase, TQlObject)

 public:
  TQlDatabase();
  ~TQlDatabase() override;
  // The parameters of a new connection (no provider is made here).
  void CreateConnection(TQlDatabaseType DatabaseType, std::string_view Protocol, WideStringView Name,
                        WideStringView Address, WideStringView UserName, WideStringView Password,
                        WideStringView Schema, bool ASavePassword);

  // SavePassword, AfterConnectSQL and every parameter.
  void Assign(const TQlObject& Source) override;
  // Same SavePassword, type, protocol, address, name and schema, and the same extra parameters
  // ignoring case; user name and password are not compared.
  bool Equals(const TQlObject& Obj) const override;
  // A DBISAM connection with empty parameters; SavePassword off.
  void Clear() override;

  // The provider's binary form (the type is not part of it: loading reads into a provider of the
  // current type).
  void SaveToStream(TStream& Stream);
  void LoadFromStream(TStream& Stream);

  // The attribute form: "type", "protocol", "name", "address", "user", "password" (enciphered,
  // only with SavePassword), "schema", "params"; empty values are left out.
  void WriteAttributes(TQlXmlAttributes& Attributes) const;
  void ReadAttributes(const TQlXmlAttributes& Attributes);
  // The child-element form of older projects: "TYPE", "NAME", "ADDRESS", "USER", "PASSWORD",
  // "SCHEMA", "PARAMS" (user and password scrambled); SavePassword keeps its value.
  void ReadOldTag(const TQlXmlTag& Tag);
  // The name of the database. Without a live back-end this is the stored database name (the
  // back-end's own name for it comes with connecting).
  WideString GetDisplayName() const;

  TQlDatabaseType GetDatabaseType() const { return FDatabaseType; }
  void SetDatabaseType(TQlDatabaseType Value) {
    FDatabaseType = Value;
    ResetProvider();
  }
  TQlProviderKind GetProviderKind() const { return GetProviderKindOf(FDatabaseType); }
  const AnsiString& GetProtocol() const { return FProtocol; }
  const WideString& GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(WideStringView Value) {
    FDatabaseName = WideString(Value);
    ResetProvider();
  }
  const WideString& GetAddress() const { return FAddress; }
  const WideString& GetUserName() const { return FUserName; }
  void SetUserName(WideStringView Value) {
    FUserName = WideString(Value);
    ResetProvider();
  }
  const WideString& GetPassword() const { return FPassword; }
  void SetPassword(WideStringView Value) {
    FPassword = WideString(Value);
    ResetProvider();
  }
  const WideString& GetSchema() const { return FSchema; }
  // The extra parameters, one "name=value" line each; callers may change them.
  std::vector<WideString>& GetParams() { return FParams; }
  const std::vector<WideString>& GetParams() const { return FParams; }
  // One line: trailing white space removed, line breaks as ";".
  WideString GetParamsText() const;
  // Every ";" starts a new line.
  void SetParamsText(WideStringView Text);

  // The database file of a file database: the name for Interbase, "Data Source" of the
  // connection string for ADO, the SQLite file for DBISAM; empty for the others.
  WideString GetFileName() const;

  // ---- the live connection, through the back-end provider ----
  // The provider of the current parameters, made on first use; replaced (and its connection
  // closed) whenever a parameter changes.
  IQlProvider& GetProvider();
  bool IsConnected() const;
  // Checks the login data, connects, runs AfterConnectSQL. A provider that answers without a live
  // connection gives one clear error; a failing connect leaves nothing open.
  bool Connect();
  bool ConnectWithParams(const std::vector<WideString>& Lines);
  void Disconnect();
  AnsiString GetDBMSName();
  bool UsesTables();
  bool SupportsPrimaryKey() const { return GetProviderKind() != pkBde; }

  void GetTableNames(std::vector<AnsiString>& List);
  bool TableExists(const AnsiString& Name);
  AnsiString GetKeyFields(const AnsiString& TableName);
  std::unique_ptr<TQlDataSet> CreateTable(const AnsiString& TableName, bool ReadOnly);
  void DropTable(TQlDataSet& TableDataSet);
  std::unique_ptr<TQlDataSet> CreateQuery(const AnsiString& Sql, bool Prepared);
  void ExecSQL(const AnsiString& Sql);
  void SetSQL(TQlDataSet& Query, const AnsiString& Sql);
  void Prepare(TQlDataSet& Query, const AnsiString& Sql);
  void Unprepare(TQlDataSet& Query);
  void OpenDataSet(TQlDataSet& DataSet);
  void ExecQuery(TQlDataSet& Query);
  void Post(TQlDataSet& DataSet);
  void SetParams(TQlDataSet& Query, const std::vector<TQlVariant>& Values);
  void SetParamByName(TQlDataSet& Query, const AnsiString& Names, const std::vector<TQlVariant>& Values);
  void SetParamType(TQlDataSet& Query, const AnsiString& Name, TFieldType FieldType);
  int GetFieldLength(const TQlField& Field);
  void* StartTransaction();
  void Commit(void* Handle);
  void Rollback(void* Handle);

  // ---- CREATE TABLE and CREATE INDEX statements every back-end accepts ----
  // Table, field and index names must be plain names (QlDBException otherwise): they stand in the
  // statement unquoted, as the stored schemas expect.
  void BeginCreateTable(const AnsiString& ATableName, TQlDataSet* ATableDataSet);
  void AddField(const AnsiString& Name, TFieldType FieldType, bool Required, int Size = 0);
  void AddPrimaryKey(const std::vector<AnsiString>& Fields);
  void AddForeignKey(const std::vector<AnsiString>& Fields, const AnsiString& RefTable,
                     const std::vector<AnsiString>& RefFields);
  // Options: the index options of the class library (1 primary, 2 unique, 4 descending, 8
  // case-insensitive).
  void AddIndex(const AnsiString& ATableName, const std::vector<AnsiString>& Fields, int Options);
  void AppendSQL(const AnsiString& Text) { CreateSQL += Text; }
  void EndFieldList();
  void ExecuteCreateTable();
  static AnsiString JoinFields(const std::vector<AnsiString>& Fields);
  AnsiString JoinIndexFields(const std::vector<AnsiString>& Fields) const;
  static AnsiString MakeIndexName(const AnsiString& ATableName, int Number);

  bool SavePassword = false;
  AnsiString AfterConnectSQL;
  AnsiString TableName;
  TQlDataSet* TableDataSet = nullptr;
  AnsiString CreateSQL;
  std::vector<WideString> IndexStatements;

 private:
  void ResetProvider();
  std::shared_ptr<IQlProvider> FProvider;
  // The table dataset BeginCreateTable made itself, for a back-end that creates from definitions.
  std::unique_ptr<TQlDataSet> FOwnedTableDataSet;

  TQlDatabaseType FDatabaseType = dtDbisam;
  AnsiString FProtocol;
  WideString FDatabaseName;
  WideString FAddress;
  WideString FUserName;
  WideString FPassword;
  WideString FSchema;
  std::vector<WideString> FParams;
};

// Case-insensitive equality of two texts (Unicode simple case folding).
bool WideSameText(WideStringView A, WideStringView B);

}  // namespace ql
