// The stored side of a database connection: the back-end table, the connection parameters and
// their attribute form in project, options and session files (with the password enciphered),
// and the process-wide start folder against which Paradox database names are kept relative.
// Connecting, datasets and statements come with the back-end providers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;
class TQlXmlTag;

QL_EXCEPTION_CLASS(QlDBException, Exception);

enum TQlDatabaseType : uint8_t {
  dtDbisam, dtInterbase, dtMySql322, dtMySql323, dtOracle, dtDb2, dtAccess, dtAdo, dtParadox, dtDbase,
  dtBde, dtMySQL, dtZeosDriver, dtTradOS, dtQlTMServer
};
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

class TQlDatabase : public TQlObject {
  QL_CLASS(TQlDatabase, TQlObject)

 public:
  TQlDatabase() = default;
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
  void SetDatabaseType(TQlDatabaseType Value) { FDatabaseType = Value; }
  TQlProviderKind GetProviderKind() const { return GetProviderKindOf(FDatabaseType); }
  const AnsiString& GetProtocol() const { return FProtocol; }
  const WideString& GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(WideStringView Value) { FDatabaseName = WideString(Value); }
  const WideString& GetAddress() const { return FAddress; }
  const WideString& GetUserName() const { return FUserName; }
  void SetUserName(WideStringView Value) { FUserName = WideString(Value); }
  const WideString& GetPassword() const { return FPassword; }
  void SetPassword(WideStringView Value) { FPassword = WideString(Value); }
  const WideString& GetSchema() const { return FSchema; }
  // The extra parameters, one "name=value" line each; callers may change them.
  std::vector<WideString>& GetParams() { return FParams; }
  const std::vector<WideString>& GetParams() const { return FParams; }
  // One line: trailing white space removed, line breaks as ";".
  WideString GetParamsText() const;
  // Every ";" starts a new line.
  void SetParamsText(WideStringView Text);

  bool SavePassword = false;
  AnsiString AfterConnectSQL;

 private:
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
