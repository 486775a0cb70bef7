/*
 * Keeps the settings of one database connection and turns them into a live back-end on demand. A
 * static table maps a database type to its provider kind and login rules. The settings come in
 * through CreateConnection, the XML readers or a stream, and changing them through a setter drops
 * the provider, so that GetProvider builds a new one from the current fields at the next call that
 * needs it. Dataset and transaction calls are passed on to that provider. The statement builder
 * collects CREATE TABLE text, index statements and dataset definitions between BeginCreateTable
 * and ExecuteCreateTable. The start folder is shared by the whole process and must be set before
 * relative table folders are read.
 */
#include "tm/database/ql_database.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/xml_tag.h"
#include "document/view_coupling.h"
#include "core/format.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/database_strings.h"

namespace ql {

namespace {

// Without an "empty" flag Connect insists on the value: here both the user name and the password
// must be given.
constexpr uint8_t lfUserAndPassword = lfLogin;
// Value 5 (1 | 4): a user name is required, the password may be empty.
constexpr uint8_t lfUserOnly = lfLogin | lfEmptyPassword;
// Value 7 (1 | 2 | 4): a login is taken but Connect demands neither part of it.
constexpr uint8_t lfOptional = lfLogin | lfEmptyUser | lfEmptyPassword;

// DatabaseDataOf uses the numeric value of the type as row index, so a row must stand at the
// position of its type; inserting or moving one alone would give types the provider and login
// rules of another.
const TQlDatabaseData Table[] = {
    {u"DBISAM", "DBISAM", dtDbisam, pkDbisam, 0, ""},
    {u"Interbase", "Interbase", dtInterbase, pkDbExpress, lfUserAndPassword, "gdb"},
    {u"MySQL 3.22", "MySQL 3.22", dtMySql322, pkDbExpress, lfUserOnly, ""},
    {u"MySQL 3.23 or higher", "MySQL 3.23", dtMySql323, pkDbExpress, lfUserOnly, ""},
    {u"Oracle", "Oracle", dtOracle, pkDbExpress, lfUserAndPassword, ""},
    {u"DB2", "DB2", dtDb2, pkDbExpress, lfUserAndPassword, ""},
    {u"MS Access", "Access", dtAccess, pkAdo, lfOptional, ""},
    {u"ADO Compatible", "ADO", dtAdo, pkAdo, lfOptional, ""},
    {u"Paradox", "Paradox", dtParadox, pkBde, 0, ""},
    {u"dBase", "dBase", dtDbase, pkBde, 0, ""},
    {u"BDE Compatible", "BDE", dtBde, pkBde, lfUserOnly, ""},
    {u"MySQL", "MySQL", dtMySQL, pkMySql, lfUserAndPassword, ""},
    {u"Direct", "Direct", dtZeosDriver, pkNone, lfUserAndPassword, ""},
    {u"TRADOS Translation Memory", "TRADOS", dtTradOS, pkTrados, lfUserAndPassword, "tmw"},
    {u"Quillory TM Server", "TMServer", dtQlTMServer, pkExternal, lfUserAndPassword, "tmw"},
};

// Folds A to Z only; other bytes must match exactly. The size test comes first because std::equal
// takes its length from A and would otherwise read past a shorter B.
bool SameAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
           return Lower(X) == Lower(Y);
         });
}

// Stored passwords this long or longer are enciphered; shorter ones are the older scrambled form.
constexpr size_t EncipheredMinLength = 48;

// Paradox and dBase names are folders of tables; a relative one is taken from the project's folder.
bool IsTableFolderType(TQlDatabaseType Type) { return Type == dtParadox || Type == dtDbase; }

// A function-local static is built at its first use, so the folder can be set or read during
// static initialization of other units too.
bool& StartFolderSet() {
  static bool Set = false;
  return Set;
}

AnsiString& StartFolder() {
  static AnsiString Folder;
  return Folder;
}

}  // namespace

std::span<const TQlDatabaseData> DatabaseTable() { return Table; }

const TQlDatabaseData& DatabaseDataOf(TQlDatabaseType DatabaseType) {
  // A value beyond the table falls back to row 0, DBISAM, instead of reading outside the array.
  const size_t Index = static_cast<size_t>(DatabaseType);
  return Table[Index < std::size(Table) ? Index : 0];
}

TQlProviderKind GetProviderKindOf(TQlDatabaseType DatabaseType) { return DatabaseDataOf(DatabaseType).ProviderKind; }

TQlDatabaseType DatabaseTypeFromName(std::string_view ShortName) {
  // Compares the short name, not the display name: "access" gives dtAccess, while "MS Access"
  // matches no row and ends as dtDbisam.
  for (const TQlDatabaseData& Row : Table)
    if (SameAscii(Row.ShortName, ShortName)) return Row.DatabaseType;
  return dtDbisam;
}

const TEnumNames& DatabaseTypeNames() {
  // The names stand in the same order as the rows of Table; a new type needs its entry at the same
  // position in both.
  static const TEnumNames Names{"dtDbisam", "dtInterbase", "dtMySql322", "dtMySql323", "dtOracle",
                                "dtDb2",    "dtAccess",    "dtAdo",      "dtParadox",  "dtDbase",
                                "dtBde",    "dtMySQL",     "dtZeosDriver", "dtTradOS", "dtQlTMServer"};
  return Names;
}

const TEnumNames& FieldTypeNames() {
  // Follows the declaration order of TFieldType; a name added or moved here must move with its
  // enumerator.
  static const TEnumNames Names{
      "ftUnknown",   "ftString",    "ftSmallint",    "ftInteger",  "ftWord",      "ftBoolean",  "ftFloat",
      "ftCurrency",  "ftBCD",       "ftDate",        "ftTime",     "ftDateTime",  "ftBytes",    "ftVarBytes",
      "ftAutoInc",   "ftBlob",      "ftMemo",        "ftGraphic",  "ftFmtMemo",   "ftParadoxOle", "ftDBaseOle",
      "ftTypedBinary", "ftCursor",  "ftFixedChar",   "ftWideString", "ftLargeint", "ftADT",     "ftArray",
      "ftReference", "ftDataSet",   "ftOraBlob",     "ftOraClob",  "ftVariant",   "ftInterface", "ftIDispatch",
      "ftGuid",      "ftTimeStamp", "ftFMTBcd"};
  return Names;
}

void SetStartFolder(std::string_view Folder) {
  AnsiString Value(Folder);
  if (Value.empty()) {
    // With the error code current_path does not throw; on failure it returns an empty path, and
    // the start folder is then stored as empty.
    std::error_code Error;
    Value = std::filesystem::current_path(Error).string();
  }
  // Takes off one trailing separator, but leaves a text of one character alone, so "/data/"
  // becomes "/data" and the root "/" stays.
  if (Value.size() > 1 && (Value.back() == '\\' || Value.back() == '/')) Value.pop_back();
  StartFolder() = Value;
  StartFolderSet() = true;
}

AnsiString GetStartFolder(bool WithBackslash) {
  // Covers a call made before DatabaseUnitInitialization: the current directory is taken once and
  // then kept.
  if (!StartFolderSet()) SetStartFolder({});
  return WithBackslash ? AddTrailingBackslash(StartFolder()) : StartFolder();
}

void DatabaseUnitInitialization() {
  SetStartFolder({});
  // The hook captures nothing and writes to the process-wide folder, so the last folder announced
  // counts for all databases read or written afterwards.
  DocumentServices().SetWorkingFolder = [](const AnsiString& Folder) { SetStartFolder(Folder); };
}

void DatabaseUnitFinalization() { DocumentServices().SetWorkingFolder = nullptr; }

bool WideSameText(WideStringView A, WideStringView B) {
  // Settles empty texts before ICU is called: two empty texts are equal, an empty and a filled one
  // are not.
  if (A.empty() || B.empty()) return A.empty() && B.empty();
  UErrorCode Error = U_ZERO_ERROR;
  const int Result = u_strCaseCompare(A.data(), static_cast<int32_t>(A.size()), B.data(),
                                      static_cast<int32_t>(B.size()), U_FOLD_CASE_DEFAULT, &Error);
  // A failure reported by ICU counts as "different", since Result means nothing then.
  return U_SUCCESS(Error) && Result == 0;
}

TQlDatabase::TQlDatabase() = default;

TQlDatabase::~TQlDatabase() {
  // The dataset was made by the provider, so it goes first, while that provider still exists.
  FOwnedTableDataSet.reset();
  ResetProvider();
}

// Closes and drops the provider; the next GetProvider makes a new one from the fields as they are
// then. References obtained from GetProvider earlier must not be used after this. Errors while
// closing are swallowed because the destructor and the setters call this and the provider is
// discarded in either case.
void TQlDatabase::ResetProvider() {
  if (FProvider) {
    try {
      FProvider->Disconnect();
    } catch (...) {
    }
  }
  FProvider.reset();
}

void TQlDatabase::CreateConnection(TQlDatabaseType DatabaseType, std::string_view Protocol, WideStringView Name,
                                   WideStringView Address, WideStringView UserName, WideStringView Password,
                                   WideStringView Schema, bool ASavePassword) {
  ResetProvider();
  FDatabaseType = DatabaseType;
  FProtocol = AnsiString(Protocol);
  FDatabaseName = WideString(Name);
  FAddress = WideString(Address);
  FUserName = WideString(UserName);
  FPassword = WideString(Password);
  FSchema = WideString(Schema);
  // The extra parameters belong to the old connection. A caller that has new ones must set them
  // after this call, as ReadAttributes, ReadOldTag and LoadFromStream do.
  FParams.clear();
  SavePassword = ASavePassword;
}

void TQlDatabase::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  const auto* S = dynamic_cast<const TQlDatabase*>(&Source);
  if (!S) throw EInvalidCast(res::SInvalidCast);
  // Leaves before ResetProvider, so assigning an object to itself does not close its live
  // connection.
  if (S == this) return;
  // Only settings are copied, not the source's provider: this object connects on its own when next
  // asked to. The state of the statement builder is not copied either.
  ResetProvider();
  SavePassword = S->SavePassword;
  AfterConnectSQL = S->AfterConnectSQL;
  FDatabaseType = S->FDatabaseType;
  FProtocol = S->FProtocol;
  FDatabaseName = S->FDatabaseName;
  FAddress = S->FAddress;
  FUserName = S->FUserName;
  FPassword = S->FPassword;
  FSchema = S->FSchema;
  FParams = S->FParams;
}

// The extra parameters are compared in their one-line form, so trailing blank lines make no
// difference: {"A=1", ""} equals {"a=1"}. Their order does count.
bool TQlDatabase::Equals(const TQlObject& Obj) const {
  if (!TQlObject::Equals(Obj)) return false;
  const auto* O = dynamic_cast<const TQlDatabase*>(&Obj);
  return O && SavePassword == O->SavePassword && FDatabaseType == O->FDatabaseType && FProtocol == O->FProtocol &&
         FAddress == O->FAddress && FDatabaseName == O->FDatabaseName && FSchema == O->FSchema &&
         WideSameText(GetParamsText(), O->GetParamsText());
}

void TQlDatabase::Clear() {
  TQlObject::Clear();
  SavePassword = false;
  CreateConnection(dtDbisam, {}, {}, {}, {}, {}, {}, false);
}

// Joins the lines with CR LF, trims the end, then writes each CR as ";" and drops each LF. {"A=1",
// "B=2"} becomes "A=1\r\nB=2\r\n", is trimmed to "A=1\r\nB=2" and results in "A=1;B=2". Trimming
// first keeps a closing ";" out of the result.
WideString TQlDatabase::GetParamsText() const {
  WideString Text;
  for (const WideString& Line : FParams) {
    Text += Line;
    Text += u"\r\n";
  }
  while (!Text.empty() && Text.back() <= u' ') Text.pop_back();
  WideString Result;
  Result.reserve(Text.size());
  for (WideChar C : Text) {
    if (C == u'\r') Result += u';';
    else if (C != u'\n') Result += C;
  }
  return Result;
}

// Pending tells whether characters followed the last separator, so a closing separator adds no
// extra line: "A=1;B=2" and "A=1;B=2;" both give two lines. An empty item between two separators
// is kept as an empty line, and an empty text gives no lines.
void TQlDatabase::SetParamsText(WideStringView Text) {
  FParams.clear();
  WideString Line;
  bool Pending = false;
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    if (C == u';' || C == u'\r' || C == u'\n') {
      FParams.push_back(Line);
      Line.clear();
      Pending = false;
      // CR LF is one line break; without skipping the LF it would add an empty line.
      if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    } else {
      Line += C;
      Pending = true;
    }
  }
  if (Pending) FParams.push_back(Line);
}

void TQlDatabase::WriteAttributes(TQlXmlAttributes& A) const {
  // Stores the short name because that is what DatabaseTypeFromName looks up when the settings are
  // read back.
  A.WriteString(u"type", AsciiToWide(DatabaseDataOf(FDatabaseType).ShortName), false, {});
  A.WriteString(u"protocol", AnsiToWide(FProtocol, 0), true, {});
  WideString Name = FDatabaseName;
  // Only Paradox names are stored relative: other readers of the project take a dBase name as it stands.
  if (FDatabaseType == dtParadox) Name = Utf8ToWide(MakeRelativePath(WideToUtf8(Name), GetStartFolder(false)));
  A.WriteString(u"name", Name, true, {});
  A.WriteString(u"address", FAddress, true, {});
  A.WriteString(u"user", FUserName, true, {});
  if (SavePassword) {
    const AnsiString Password = WideToAnsi(FPassword, 0);
    // Pads to at least 48 bytes, which makes 96 hexadecimal digits, so ReadAttributes can tell
    // this form from the scrambled one by its length. A password of 50 bytes is rounded up to 56
    // bytes, or 112 digits. An empty password stays an empty text.
    const int MinLength = std::max<int>(EncipheredMinLength, static_cast<int>(Password.size()));
    A.WriteString(u"password", AsciiToWide(EncipherString(Password, WideToAnsi(FUserName, 0), MinLength, true)),
                  true, {});
  }
  A.WriteString(u"schema", FSchema, true, {});
  A.WriteString(u"params", GetParamsText(), true, {});
}

void TQlDatabase::ReadAttributes(const TQlXmlAttributes& A) {
  TQlDatabaseType Type = DatabaseTypeFromName(WideToUtf8(A.ReadString(u"type")));
  // The two older MySQL types are read as the current one, so the connection goes to the pkMySql
  // provider with that row's login rules, and is written back as "MySQL".
  if (Type == dtMySql322 || Type == dtMySql323) Type = dtMySQL;
  const AnsiString Protocol = WideToAnsi(A.ReadString(u"protocol"), 0);
  WideString Name = A.ReadString(u"name");
  // In memory the folder is kept in expanded form, so a later change of the start folder does not
  // move a database already read.
  if (IsTableFolderType(Type)) Name = Utf8ToWide(ExpandPath(WideToUtf8(Name), GetStartFolder(false), true));
  const WideString Address = A.ReadString(u"address");
  const WideString User = A.ReadString(u"user");
  const AnsiString Stored = WideToAscii(A.ReadString(u"password"));
  // The user name is the key, so it has to be read before the password. Deciphering cuts the text
  // at its first zero byte, which removes the padding added when writing.
  const AnsiString Password = Stored.size() >= EncipheredMinLength
                                  ? DecipherString(Stored, WideToAnsi(User, 0), true)
                                  : DescrambleSetting(Stored);
  const WideString Schema = A.ReadString(u"schema");
  // The password is saved again only if one was stored; this overrides the SavePassword value the
  // object had before.
  CreateConnection(Type, Protocol, Name, Address, User, AnsiToWide(Password, 0), Schema, !Password.empty());
  // Has to follow CreateConnection, which clears the parameter list.
  SetParamsText(A.ReadString(u"params"));
}

void TQlDatabase::ReadOldTag(const TQlXmlTag& Tag) {
  const TQlDatabaseType Type = DatabaseTypeFromName(WideToUtf8(Tag.ReadChildText(u"TYPE")));
  WideString Name = Tag.ReadChildText(u"NAME");
  if (IsTableFolderType(Type)) Name = Utf8ToWide(ExpandPath(WideToUtf8(Name), GetStartFolder(false), true));
  const WideString Address = Tag.ReadChildText(u"ADDRESS");
  // Here the user name is scrambled too, whereas the attribute form stores it as plain text.
  const AnsiString User = DescrambleSetting(WideToAscii(Tag.ReadChildText(u"USER")));
  const AnsiString Password = DescrambleSetting(WideToAscii(Tag.ReadChildText(u"PASSWORD")));
  const WideString Schema = Tag.ReadChildText(u"SCHEMA");
  // This form has no protocol and does not decide about saving the password, so the object's own
  // SavePassword is handed back to it.
  CreateConnection(Type, {}, Name, Address, AnsiToWide(User, 0), AnsiToWide(Password, 0), Schema, SavePassword);
  SetParamsText(Tag.ReadChildText(u"PARAMS"));
}

WideString TQlDatabase::GetDisplayName() const {
  // Asks an existing connected provider only; no provider is made just to show a name.
  if (FProvider && FProvider->IsConnected()) return FProvider->GetDisplayName();
  return FDatabaseName;
}

WideString TQlDatabase::GetFileName() const {
  switch (FDatabaseType) {
    case dtInterbase: return FDatabaseName;
    case dtDbisam:
      // The database name is a folder here, and the file has a fixed name within it. Without a
      // folder there is no file to name.
      return FDatabaseName.empty() ? WideString()
                                   : Utf8ToWide((ToSystemPath(WideToUtf8(FDatabaseName)) / DbisamFileName).string());
    case dtAdo: {
      // "Data Source" of the connection string, or the SQLite ODBC driver's "Database".
      const AnsiString Text = WideToUtf8(FDatabaseName);
      // The whole string is searched for one key before the next is tried, so "Data Source" wins
      // over "Database" wherever the two stand.
      for (const char* Key : {"Data Source", "Database"}) {
        size_t Start = 0;
        while (Start <= Text.size()) {
          // The last item has no ";" after it: find then gives npos, and min turns that into the
          // end of the text. Start becomes size + 1 afterwards, which ends the loop.
          const size_t End = std::min(Text.find(';', Start), Text.size());
          AnsiString Item = Text.substr(Start, End - Start);
          // Splits at the first "=" only, so the value may contain more of them. In
          // "Driver=SQLite3;Database=tm.db" the second item starts at 15, its "=" is at 8, and
          // "tm.db" is returned.
          const size_t Eq = Item.find('=');
          if (Eq != AnsiString::npos) {
            AnsiString Name = Item.substr(0, Eq);
            while (!Name.empty() && Name.front() == ' ') Name.erase(0, 1);
            while (!Name.empty() && Name.back() == ' ') Name.pop_back();
            if (SameAscii(Name, Key)) return Utf8ToWide(Item.substr(Eq + 1));
          }
          Start = End + 1;
        }
      }
      return {};
    }
    default: return {};
  }
}

void TQlDatabase::SaveToStream(TStream& Stream) { GetProvider().SaveToStream(Stream); }

void TQlDatabase::LoadFromStream(TStream& Stream) {
  // Reads into a temporary provider with empty settings, so a stream that fails to load leaves
  // this object and its live connection as they were.
  IQlProviderRef Provider = CreateProvider(FDatabaseType, {}, {}, {}, {}, {}, {});
  Provider->LoadFromStream(Stream);
  CreateConnection(FDatabaseType, WideToAnsi(Provider->GetParam("Protocol"), 0), Provider->GetParam("DatabaseName"),
                   Provider->GetParam("DatabaseAddress"), Provider->GetParam("UserName"),
                   Provider->GetParam("Password"), Provider->GetParam("Schema"), SavePassword);
  // Comes after CreateConnection, which has just emptied FParams.
  FParams = Provider->GetParams();
}

// Making the provider does not connect it. The extra parameters are added first and AdjustParams
// runs once over the complete set.
IQlProvider& TQlDatabase::GetProvider() {
  if (!FProvider) {
    FProvider = CreateProvider(FDatabaseType, FProtocol, FDatabaseName, FAddress, FUserName, FPassword, FSchema);
    for (const WideString& Line : FParams) FProvider->AddParam(Line, FProvider->GetParams());
    FProvider->AdjustParams(FProvider->GetParams());
  }
  return *FProvider;
}

// Does not create a provider, so asking is cheap and has no side effect.
bool TQlDatabase::IsConnected() const { return FProvider && FProvider->IsConnected(); }

bool TQlDatabase::Connect() {
  // An open connection is left alone, and AfterConnectSQL is not run a second time.
  if (IsConnected()) return true;
  // The login is checked before a provider is involved. DBISAM has no flags and skips both checks,
  // Interbase needs user and password, and the older MySQL types need the user only.
  const uint8_t Flags = DatabaseDataOf(FDatabaseType).LoginFlags;
  // A BDE alias is a data source here, and whether it asks for a user is its own affair (SQLite
  // asks for none): one that does says so when it refuses the connection.
  if ((Flags & lfLogin) && !(Flags & lfEmptyUser) && FUserName.empty() && FDatabaseType != dtBde)
    throw QlDBException(res::SNoUserName);
  if ((Flags & lfLogin) && !(Flags & lfEmptyPassword) && FPassword.empty()) throw QlDBException(res::SNoPassword);
  // Hands over the current lines again, so that those added through GetParams after the provider
  // was made reach it as well.
  ConnectWithParams(FParams);
  // Every provider connects or raises; one that does neither must not send callers into a loop.
  if (!IsConnected()) throw QlDBException(Format(res::SNotConnectedAfterConnect, {GetDisplayName()}));
  // Runs once per new connection, and only after it is known to be live.
  if (!AfterConnectSQL.empty()) ExecSQL(AfterConnectSQL);
  return true;
}

// Connects with extra lines without the login check and without AfterConnectSQL, which belong to
// Connect. The lines go to the provider but not into FParams, so they are gone once the provider
// is replaced.
bool TQlDatabase::ConnectWithParams(const std::vector<WideString>& Lines) {
  IQlProvider& Provider = GetProvider();
  try {
    // Closes an open connection first, so that the new one is made with the added lines.
    Provider.Disconnect();
    for (const WideString& Line : Lines) Provider.AddParam(Line, Provider.GetParams());
    Provider.Connect();
  } catch (...) {
    // Closes what a failed attempt may have left half open, then passes the original error on.
    Provider.Disconnect();
    throw;
  }
  return Provider.IsConnected();
}

void TQlDatabase::Disconnect() {
  if (FProvider) FProvider->Disconnect();
}

AnsiString TQlDatabase::GetDBMSName() { return GetProvider().GetDBMSName(); }
bool TQlDatabase::UsesTables() { return GetProvider().UsesTables(); }
void TQlDatabase::GetTableNames(std::vector<AnsiString>& List) { GetProvider().GetTableNames(List); }

// Leaves the connection as it was found: one opened for this question is closed again, also when
// listing the tables fails, while one that was open before stays open. Names match regardless of
// ASCII case.
bool TQlDatabase::TableExists(const AnsiString& Name) {
  const bool WasConnected = IsConnected();
  if (!WasConnected) Connect();
  bool Found = false;
  try {
    std::vector<AnsiString> List;
    GetTableNames(List);
    for (const AnsiString& Table : List)
      if (SameAscii(Table, Name)) Found = true;
  } catch (...) {
    if (!WasConnected) Disconnect();
    throw;
  }
  if (!WasConnected) Disconnect();
  return Found;
}

// The key comes from the catalogue: the table's rows need not be read for it.
AnsiString TQlDatabase::GetKeyFields(const AnsiString& ATableName) {
  // The provider takes the table as a dataset rather than by name; this one is freed on return.
  auto Table = CreateTable(ATableName, true);
  return GetProvider().GetKeyFields(*Table);
}

// The caller owns the dataset. It should be released before a setting of this object changes,
// since that drops the provider that made it.
std::unique_ptr<TQlDataSet> TQlDatabase::CreateTable(const AnsiString& ATableName, bool ReadOnly) {
  return GetProvider().CreateTable(ATableName, ReadOnly);
}
void TQlDatabase::DropTable(TQlDataSet& Table) { GetProvider().DropTable(Table); }
std::unique_ptr<TQlDataSet> TQlDatabase::CreateQuery(const AnsiString& Sql, bool Prepared) {
  return GetProvider().CreateQuery(Sql, Prepared);
}
// Goes straight to the provider without calling Connect, which is why Connect can use it for
// AfterConnectSQL without calling itself again.
void TQlDatabase::ExecSQL(const AnsiString& Sql) { GetProvider().ExecSQL(Sql); }
void TQlDatabase::SetSQL(TQlDataSet& Query, const AnsiString& Sql) { GetProvider().SetSQL(Query, Sql); }
void TQlDatabase::Prepare(TQlDataSet& Query, const AnsiString& Sql) { GetProvider().Prepare(Query, Sql); }
void TQlDatabase::Unprepare(TQlDataSet& Query) { GetProvider().Unprepare(Query); }
void TQlDatabase::OpenDataSet(TQlDataSet& DataSet) { GetProvider().OpenDataSet(DataSet); }
void TQlDatabase::ExecQuery(TQlDataSet& Query) { GetProvider().ExecQuery(Query); }
void TQlDatabase::Post(TQlDataSet& DataSet) { GetProvider().Post(DataSet); }
void TQlDatabase::SetParams(TQlDataSet& Query, const std::vector<TQlVariant>& Values) {
  GetProvider().SetParams(Query, Values);
}
void TQlDatabase::SetParamByName(TQlDataSet& Query, const AnsiString& Names, const std::vector<TQlVariant>& Values) {
  GetProvider().SetParamByName(Query, Names, Values);
}
void TQlDatabase::SetParamType(TQlDataSet& Query, const AnsiString& Name, TFieldType FieldType) {
  GetProvider().SetParamType(Query, Name, FieldType);
}
int TQlDatabase::GetFieldLength(const TQlField& Field) { return GetProvider().GetFieldLength(Field); }
// The handle belongs to the provider that returned it and goes back to Commit or Rollback.
// Changing a setting in between replaces the provider, and the handle would then reach one that
// did not issue it.
void* TQlDatabase::StartTransaction() { return GetProvider().StartTransaction(); }
void TQlDatabase::Commit(void* Handle) { GetProvider().Commit(Handle); }
void TQlDatabase::Rollback(void* Handle) { GetProvider().Rollback(Handle); }

namespace {

void RequirePlainName(std::string_view Name) {
  if (!IsPlainSqlName(Name)) throw QlDBException(Format(res::SNotPlainSqlName, {Utf8ToWide(Name)}));
}

// Checks each name before it enters the statement; {"A", "B"} with ", " gives "A, B".
AnsiString JoinWith(const std::vector<AnsiString>& Fields, const char* Separator) {
  AnsiString Text;
  for (size_t I = 0; I < Fields.size(); ++I) {
    RequirePlainName(Fields[I]);
    Text += (I ? Separator : "") + Fields[I];
  }
  return Text;
}

// Nothing is added right after the opening parenthesis, so the first item gets no comma: "CREATE
// TABLE T (" stays as it is, "CREATE TABLE T (Id INTEGER" gets ", ".
void AddSeparator(AnsiString& Sql) {
  if (!Sql.empty() && Sql.back() != '(') Sql += ", ";
}

}  // namespace

// Starts a new statement and discards what an earlier one collected. Fields, keys and indexes
// follow, then EndFieldList and ExecuteCreateTable. A dataset passed in is only borrowed and must
// live until ExecuteCreateTable has returned.
void TQlDatabase::BeginCreateTable(const AnsiString& ATableName, TQlDataSet* ATableDataSet) {
  RequirePlainName(ATableName);
  TableName = ATableName;
  TableDataSet = ATableDataSet;
  FOwnedTableDataSet.reset();
  // The local tables are made from the definitions: they need a dataset to collect them in.
  if (!TableDataSet && GetProviderKind() == pkBde) {
    FOwnedTableDataSet = CreateTable(ATableName, false);
    TableDataSet = FOwnedTableDataSet.get();
  }
  if (TableDataSet) {
    // Definitions left from earlier use would otherwise mix with those AddField appends.
    TableDataSet->FieldDefs.clear();
    const TQlProviderKind Kind = GetProviderKind();
    // The same three provider kinds for which AddIndex records definitions; the two conditions
    // must stay in step.
    if (Kind == pkDbisam || Kind == pkDbExpress || Kind == pkBde) TableDataSet->IndexDefs.clear();
  }
  CreateSQL = "CREATE TABLE " + ATableName + " (";
  // AddIndex numbers its indexes by the size of this list, so clearing it restarts the numbering
  // at 1.
  IndexStatements.clear();
}

void TQlDatabase::AddField(const AnsiString& Name, TFieldType FieldType, bool Required, int Size) {
  RequirePlainName(Name);
  AnsiString Type = GetProvider().GetFieldTypeSQL(FieldType);
  // Raised before CreateSQL is touched, so an unsupported type leaves the statement as it was.
  if (Type.empty()) throw EAssertionFailed("AddField got an unsupported data type", __FILE__, __LINE__);
  AddSeparator(CreateSQL);
  // The provider's type text may hold a place for the size: "VARCHAR(%d)" with Size 40 becomes
  // "VARCHAR(40)". Without the placeholder Size has no effect on the SQL, but it is still recorded
  // in the field definition.
  const size_t At = Type.find("%d");
  if (At != AnsiString::npos) Type.replace(At, 2, std::to_string(Size));
  CreateSQL += Name + " " + Type;
  if (Required) CreateSQL += " NOT NULL";
  if (TableDataSet) TableDataSet->FieldDefs.push_back({Name, FieldType, Size, Required});
}

// The key becomes a table constraint in the SQL text only; it is not entered in the dataset's
// definitions.
void TQlDatabase::AddPrimaryKey(const std::vector<AnsiString>& Fields) {
  AddSeparator(CreateSQL);
  CreateSQL += "PRIMARY KEY(" + JoinWith(Fields, ", ") + ")";
}

void TQlDatabase::AddForeignKey(const std::vector<AnsiString>& Fields, const AnsiString& RefTable,
                                const std::vector<AnsiString>& RefFields) {
  // For DBISAM the call is silently ignored, so callers can describe one schema for different
  // back-ends.
  if (FDatabaseType == dtDbisam) return;
  RequirePlainName(RefTable);
  AddSeparator(CreateSQL);
  CreateSQL += "FOREIGN KEY(" + JoinWith(Fields, ", ") + ") REFERENCES " + RefTable + "(" + JoinWith(RefFields, ", ") +
               ")";
}

void TQlDatabase::AddIndex(const AnsiString& ATableName, const std::vector<AnsiString>& Fields, int Options) {
  // The number is one more than the indexes added so far: the first on "Units" is "Units1Idx", the
  // next "Units2Idx". ATableName serves only to form this name; the statement itself refers to the
  // TableName set by BeginCreateTable.
  const AnsiString IndexName = MakeIndexName(ATableName, static_cast<int>(IndexStatements.size()) + 1);
  RequirePlainName(IndexName);
  AnsiString Sql = "CREATE ";
  // Only the unique and case-insensitive options can change the SQL. The primary and descending
  // bits reach just the index definition below, which gets Options unchanged.
  if (Options & ixUnique) Sql += "UNIQUE ";
  if (GetProviderKind() == pkDbisam && (Options & ixCaseInsensitive)) Sql += "NOCASE ";
  Sql += "INDEX " + IndexName + " ON " + TableName + "(" + JoinWith(Fields, ", ") +
         (FDatabaseType == dtOracle ? ")" : ");");
  IndexStatements.push_back(Utf8ToWide(Sql));
  const TQlProviderKind Kind = GetProviderKind();
  if (TableDataSet && (Kind == pkDbisam || Kind == pkDbExpress || Kind == pkBde))
    TableDataSet->IndexDefs.push_back({IndexName, JoinIndexFields(Fields), Options});
}

// Closes the parenthesis opened by BeginCreateTable, so fields and constraints must be added
// before it. For Oracle and DB2 the statement ends without a semicolon.
void TQlDatabase::EndFieldList() { CreateSQL += FDatabaseType == dtOracle || FDatabaseType == dtDb2 ? ")" : ");"; }

// Hands over the SQL text, the index statements and the dataset with its definitions together, so
// a provider can work from either form. TableDataSet may be null here.
void TQlDatabase::ExecuteCreateTable() {
  GetProvider().CreateTableFromSQL(CreateSQL, TableName, TableDataSet, IndexStatements);
}

// Unlike JoinWith this does not check the names; {"A", "B"} gives "A;B".
AnsiString TQlDatabase::JoinFields(const std::vector<AnsiString>& Fields) {
  AnsiString Text;
  for (size_t I = 0; I < Fields.size(); ++I) Text += (I ? ";" : "") + Fields[I];
  return Text;
}

// For dBase the fields are joined as an expression, "A + B"; for other types as a list, "A;B".
AnsiString TQlDatabase::JoinIndexFields(const std::vector<AnsiString>& Fields) const {
  AnsiString Text;
  for (size_t I = 0; I < Fields.size(); ++I) Text += (I ? (FDatabaseType == dtDbase ? " + " : ";") : "") + Fields[I];
  return Text;
}

AnsiString TQlDatabase::MakeIndexName(const AnsiString& ATableName, int Number) {
  AnsiString Name = ATableName + std::to_string(Number) + "Idx";
  // A semicolon in the given name must not get into an index name: "A;B" with number 2 gives
  // "AB2Idx".
  std::erase(Name, ';');
  return Name;
}

}  // namespace ql
