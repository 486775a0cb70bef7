/*
 * Lets callers use one set of calls for databases on quite different engines: SQLite, MariaDB,
 * Firebird, ODBC sources and folders of Paradox or dBase tables. CreateProvider picks a class by
 * database type; the new object holds just settings until Connect has the derived OpenEngine turn
 * them into an engine that the provider owns. Datasets receive that engine as a plain pointer, so
 * it has to outlive their use of it. Settings can be compared, cloned or streamed without a
 * connection. The TRADOS kind refuses to connect, while the external kind counts as connected and
 * holds no engine.
 */
#include "tm/database/ql_provider.h"

#include <algorithm>
#include <filesystem>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "tm/database/database_strings.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/sql_engine.h"
#include "tm/database/table_folder_engine.h"

namespace ql {

namespace {

// Marked noreturn so that functions with a result can end in this call without a return statement.
// The file and line it reports are its own, so the message has to tell the cases apart.
[[noreturn]] void AssertFail(const char* Message) { throw EAssertionFailed(Message, __FILE__, __LINE__); }

// Cuts the text at each semicolon and drops empty pieces, so "A;;B;" gives A and B, and empty text
// gives an empty list. The last piece ends at the text's size; Start then moves one past it and
// the loop stops.
std::vector<AnsiString> SplitNames(const AnsiString& Text) {
  std::vector<AnsiString> Names;
  size_t Start = 0;
  while (Start <= Text.size()) {
    const size_t End = std::min(Text.find(';', Start), Text.size());
    if (End > Start) Names.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Names;
}

AnsiString Join(const std::vector<AnsiString>& Names, const char* Separator) {
  AnsiString Text;
  for (size_t I = 0; I < Names.size(); ++I) Text += (I ? Separator : "") + Names[I];
  return Text;
}

// "name=value" lines: the value of Name (ignoring case), or empty.
WideString ParamValue(const std::vector<WideString>& Lines, WideStringView Name) {
  // The first matching line wins and lines without "=" are passed over. A line "Port=" gives the
  // same empty result as no line at all, so callers cannot tell the two apart.
  for (const WideString& Line : Lines) {
    const size_t Eq = Line.find(u'=');
    if (Eq != WideString::npos && WideSameText(WideStringView(Line).substr(0, Eq), Name)) return Line.substr(Eq + 1);
  }
  return {};
}


// The generic provider: parameters, statements, datasets and parameters of queries over one engine.
class TQlBaseProvider : public IQlProvider, public std::enable_shared_from_this<TQlBaseProvider> {
 public:
  TQlBaseProvider(TQlDatabaseType Type, AnsiString Protocol, WideString Name, WideString Address, WideString User,
                  WideString Password, WideString Schema)
      : Name(std::move(Name)), Address(std::move(Address)), User(std::move(User)), Schema(std::move(Schema)),
        Password(std::move(Password)), DatabaseType(Type), Protocol(std::move(Protocol)) {}

  // The copy is built by CreateProvider, so it gets the same kind of class, but it starts without
  // an engine even when this provider is connected.
  IQlProviderRef Clone() const override {
    IQlProviderRef Copy = CreateProvider(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    // Lines go through AddParam rather than a plain list copy because a constructor may already
    // have put in a default. For Interbase the new object starts with "SQLDialect=1", and a
    // "SQLDialect=3" from here replaces it instead of standing beside it.
    for (const WideString& Line : Params) Copy->AddParam(Line, Copy->GetParams());
    return Copy;
  }
  // The order of the fields is the stream format: LoadFromStream reads them in the same order and
  // CheckWholeProviderStream steps over them in it, so a change here must be made in all three.
  // DatabaseType is not written, so the reader has to create the right kind of provider
  // beforehand.
  void SaveToStream(TStream& Stream) const override {
    WriteStreamWide(Stream, Name);
    WriteStreamAnsi(Stream, Protocol);
    WriteStreamWide(Stream, Address);
    WriteStreamWide(Stream, User);
    WriteStreamWide(Stream, Schema);
    const AnsiString Plain = WideToUtf8(Password);
    // The password is turned to UTF-8 first and enciphered together with the user name. The length
    // passed is 48 or the password's own byte count if that is larger: 10 bytes pass 48, 60 bytes
    // pass 60.
    WriteStreamAnsi(Stream, EncipherString(Plain, WideToAnsi(User, 0), std::max<int>(48, static_cast<int>(Plain.size())), false));
    Stream.WriteUInt32(static_cast<uint32_t>(Params.size()));
    for (const WideString& Line : Params) WriteStreamWide(Stream, Line);
  }
  void LoadFromStream(TStream& Stream) override {
    Name = ReadStreamWide(Stream);
    Protocol = ReadStreamAnsi(Stream);
    Address = ReadStreamWide(Stream);
    User = ReadStreamWide(Stream);
    Schema = ReadStreamWide(Stream);
    // User must have been read by now, since the password was enciphered with it and
    // DecipherString needs the same name.
    Password = Utf8ToWide(DecipherString(ReadStreamAnsi(Stream), WideToAnsi(User, 0), false));
    const uint32_t Count = Stream.ReadUInt32();
    Params.clear();
    // The loop ends at the stored count or at the end of the stream, whichever comes first.
    // AddParam tidies the list on the way: a repeated name keeps its last value and a line with an
    // empty value is left out.
    for (uint32_t I = 0; I < Count && Stream.GetPosition() < Stream.GetSize(); ++I) AddParam(ReadStreamWide(Stream), Params);
  }
  // Takes over the settings through the public interface, so Other may be any provider class. This
  // object's own class and an engine that is already open stay as they are; the new settings take
  // effect at the next Connect.
  void AssignFrom(const IQlProvider& Other) override {
    Name = Other.GetParam("DatabaseName");
    Address = Other.GetParam("DatabaseAddress");
    User = Other.GetParam("UserName");
    Schema = Other.GetParam("Schema");
    Password = Other.GetParam("Password");
    DatabaseType = Other.GetDatabaseType();
    Protocol = WideToAnsi(Other.GetParam("Protocol"), 0);
    // GetParams is not const because it hands out the live list. The cast is used just to copy
    // from it, and Other is not changed.
    Params = const_cast<IQlProvider&>(Other).GetParams();
  }
  // User, password and extra parameters are left out on purpose of the comparison: two logins to
  // one database count as the same. The texts are compared exactly, so a difference in case makes
  // two databases.
  bool SameDatabase(const IQlProvider& Other) const override {
    return Other.GetDatabaseType() == DatabaseType && Other.GetParam("Protocol") == GetParam("Protocol") &&
           Other.GetParam("DatabaseAddress") == Address && Other.GetParam("DatabaseName") == Name &&
           Other.GetParam("Schema") == Schema;
  }
  std::vector<WideString>& GetParams() override { return Params; }
  // Sets, replaces or removes one entry in the given list, which need not be this provider's own.
  // With "port=3306" in the list, "Port=3307" replaces that line and "Port=" removes it. Text
  // without "=" becomes the value of an empty key and is stored as "=text".
  void AddParam(const WideString& Line, std::vector<WideString>& List) const override {
    const size_t Eq = Line.find(u'=');
    const WideString Key = Eq == WideString::npos ? WideString() : Line.substr(0, Eq);
    const WideString Value = Eq == WideString::npos ? Line : Line.substr(Eq + 1);
    auto It = std::find_if(List.begin(), List.end(), [&](const WideString& L) {
      const size_t E = L.find(u'=');
      return E != WideString::npos && WideSameText(WideStringView(L).substr(0, E), Key);
    });
    if (Value.empty()) {
      if (It != List.end()) List.erase(It);
    } else if (It != List.end()) {
      *It = Key + u"=" + Value;
    } else {
      List.push_back(Key + u"=" + Value);
    }
  }
  bool AdjustParams(std::vector<WideString>&) override { return true; }
  // Without a connection, one is opened just for this question and closed again, so the call can
  // be slow and can fail with connection errors. Connect stands outside the try block because a
  // failed OpenEngine leaves no engine to release.
  WideString GetDisplayName() override {
    if (IsConnected()) return DoGetDisplayName();
    Connect();
    WideString Result;
    try {
      Result = DoGetDisplayName();
    } catch (...) {
      Disconnect();
      throw;
    }
    Disconnect();
    return Result;
  }
  // Follows the same steps as GetDisplayName: an open connection is used and left open, a
  // temporary one is closed even when the question throws.
  AnsiString GetDBMSName() override {
    if (IsConnected()) return DoGetDBMSName();
    Connect();
    AnsiString Result;
    try {
      Result = DoGetDBMSName();
    } catch (...) {
      Disconnect();
      throw;
    }
    Disconnect();
    return Result;
  }
  TQlDatabaseType GetDatabaseType() const override { return DatabaseType; }
  TQlSqlEngine* GetConnection() const override { return Engine.get(); }
  bool IsAccessOrInterbase() override { return false; }

  // Names are matched without regard to case. An empty name gives an empty value, but an unknown
  // one throws, so a misspelt name shows up at once. SetParam must know the same six names.
  WideString GetParam(const AnsiString& ParamName) const override {
    if (ParamName.empty()) return {};
    if (SameTextAscii(ParamName, "DatabaseName")) return Name;
    if (SameTextAscii(ParamName, "Protocol")) return AnsiToWide(Protocol, 0);
    if (SameTextAscii(ParamName, "DatabaseAddress")) return Address;
    if (SameTextAscii(ParamName, "UserName")) return User;
    if (SameTextAscii(ParamName, "Password")) return Password;
    if (SameTextAscii(ParamName, "Schema")) return Schema;
    throw EAssertionFailed(Format("Unknown %s property name", {ParamName}).c_str(), __FILE__, __LINE__);
  }
  // Changes the stored setting alone. OpenEngine reads these fields when it runs, so an engine
  // that is already open keeps working with the old login until the next Connect.
  void SetParam(const AnsiString& ParamName, const WideString& Value) override {
    if (ParamName.empty()) return;
    if (SameTextAscii(ParamName, "DatabaseName")) Name = Value;
    else if (SameTextAscii(ParamName, "Protocol")) Protocol = WideToAnsi(Value, 0);
    else if (SameTextAscii(ParamName, "DatabaseAddress")) Address = Value;
    else if (SameTextAscii(ParamName, "UserName")) User = Value;
    else if (SameTextAscii(ParamName, "Password")) Password = Value;
    else if (SameTextAscii(ParamName, "Schema")) Schema = Value;
    else throw EAssertionFailed(Format("Unknown %s property name", {ParamName}).c_str(), __FILE__, __LINE__);
  }

  // The old engine goes before the new one is opened, so if OpenEngine throws, the provider is
  // left disconnected. Disconnect is virtual, and a derived class may do work or throw in it
  // first.
  bool Connect() override {
    Disconnect();
    Engine = OpenEngine();
    return IsConnected();
  }
  // The transaction flag belongs to the engine's lifetime and is cleared with it; otherwise a
  // later connection would refuse to start a transaction.
  void Disconnect() override {
    InTransaction = false;
    Engine.reset();
  }
  bool IsConnected() const override { return Engine != nullptr; }
  bool UsesTables() override { return true; }
  void ExecSQL(const AnsiString& Sql) override { DoExecSQL(Sql); }
  void CloseDataSets() override {}
  // Without a connection the list is left as the caller passed it, not emptied.
  void GetTableNames(std::vector<AnsiString>& List) override {
    if (!Engine) return;
    List = Engine->TableNames();
  }
  // The dataset is returned closed and belongs to the caller. Without a connection it is attached
  // to a null engine; OpenDataSet attaches it again to whatever engine is current by then.
  std::unique_ptr<TQlDataSet> CreateTable(const AnsiString& TableName, bool ReadOnly) override {
    auto Table = std::make_unique<TQlDataSet>(TQlDataSet::dkTable);
    Table->TableName = TableName;
    Table->ReadOnly = ReadOnly;
    Table->Attach(Engine.get());
    return Table;
  }
  // The dataset is closed before anything else, so it ends up closed even if the call then throws
  // because there is no connection or no such table.
  void DropTable(TQlDataSet& Table) override {
    Table.Close();
    RequireEngine();
    for (const AnsiString& Existing : Engine->TableNames())
      if (SameTextAscii(Existing, Table.TableName)) {
        // The name is looked up without regard to case and the engine's own spelling goes into the
        // statement, because a quoted name may have to match exactly: for "words" a stored table
        // "Words" is dropped as "Words".
        Engine->ExecDirect("DROP TABLE " + Engine->QuoteName(Existing));
        return;
      }
    throw QlDBException(Format(res::STableNotFound, {Utf8ToWide(Table.TableName)}));
  }
  // The base form runs the statements as they are and ignores the table name and dataset, which
  // overrides use. The table must come before its indexes. Nothing here takes the table back if an
  // index statement throws.
  void CreateTableFromSQL(const AnsiString& Sql, const AnsiString&, TQlDataSet*,
                          const std::vector<WideString>& IndexStatements) override {
    ExecSQL(Sql);
    for (const WideString& Statement : IndexStatements) ExecSQL(WideToUtf8(Statement));
  }
  // The result has the semicolon form that SetParamByName accepts, such as "ID;LANG".
  AnsiString GetKeyFields(TQlDataSet& Table) override {
    Table.Attach(Engine.get());
    return Join(Table.KeyFields(), ";");
  }
  // The text is set before the query is prepared, since preparing needs a statement. With empty
  // text the query is returned without one and SetSQL has to follow.
  std::unique_ptr<TQlDataSet> CreateQuery(const AnsiString& Sql, bool Prepared) override {
    auto Query = std::make_unique<TQlDataSet>(TQlDataSet::dkQuery);
    if (!Sql.empty()) SetSQL(*Query, Sql);
    Query->Attach(Engine.get());
    Query->SetPrepared(Prepared);
    return Query;
  }
  // A dataset that is not being edited is passed over silently here, so callers may post without
  // asking for the state. The BDE provider replaces this with a stricter form.
  void Post(TQlDataSet& DataSet) override {
    if (DataSet.State() == dsEdit || DataSet.State() == dsInsert) DataSet.Post();
  }
  bool IsUniDirectional(TQlDataSet&) override { return false; }
  bool IsPrepared(TQlDataSet& Query) override { return Query.Prepared(); }
  // Empty text keeps the statement the query already has. Attaching comes first so that
  // preparation runs against the current engine, not one that an earlier Connect has replaced.
  void Prepare(TQlDataSet& Query, const AnsiString& Sql) override {
    Query.Attach(Engine.get());
    if (!Sql.empty()) SetSQL(Query, Sql);
    Query.SetPrepared(true);
  }
  void Unprepare(TQlDataSet& Query) override {
    Query.Close();
    Query.Attach(Engine.get());
    Query.SetPrepared(false);
  }
  // The query is attached on each run because the engine it was created with may be gone after a
  // reconnect; OpenDataSet does the same.
  void ExecQuery(TQlDataSet& Query) override {
    Query.Attach(Engine.get());
    Query.ExecSQL();
  }
  void OpenDataSet(TQlDataSet& DataSet) override {
    DataSet.Attach(Engine.get());
    DataSet.Open();
  }
  void SetSQL(TQlDataSet& Query, const AnsiString& Sql) override { Query.SetSQL(Sql); }
  void SetParamType(TQlDataSet& Query, const AnsiString& ParamName, TFieldType FieldType) override {
    Query.ParamByName(ParamName).DataType = FieldType;
  }
  // Values are matched to parameters by position. With two values for three parameters the third
  // keeps what it had, and values beyond the parameters are ignored.
  void SetParams(TQlDataSet& Query, const std::vector<TQlVariant>& Values) override {
    auto& List = Query.Params();
    for (size_t I = 0; I < Values.size() && I < List.size(); ++I) {
      List[I].Value = Values[I];
      // A null is given the string type, so the parameter has a definite type even though its
      // value suggests none.
      if (Values[I].IsNull()) List[I].DataType = ftString;
    }
  }
  // Takes names in the form "A;B". Unlike SetParams, a name without a value is reset: for "A;B"
  // and one value, A gets the value and B an empty variant.
  void SetParamByName(TQlDataSet& Query, const AnsiString& Names, const std::vector<TQlVariant>& Values) override {
    const std::vector<AnsiString> List = SplitNames(Names);
    for (size_t I = 0; I < List.size(); ++I)
      Query.ParamByName(List[I]).Value = I < Values.size() ? Values[I] : TQlVariant();
  }
  // Pads with spaces up to Width, counted in bytes: "ab" with width 5 becomes "ab" and three
  // spaces. Longer text is not cut, and a width of zero or less leaves the text as it is.
  void SetParamFixedText(TQlDataSet& Query, const AnsiString& ParamName, int Width, const AnsiString& Text) override {
    AnsiString Value = Text;
    if (Width > 0 && static_cast<int>(Value.size()) < Width) Value.append(static_cast<size_t>(Width) - Value.size(), ' ');
    TQlParam& P = Query.ParamByName(ParamName);
    P.Value = TQlVariant(Value);
  }
  void SetParamWideText(TQlDataSet& Query, const AnsiString& ParamName, const WideString& Text) override {
    Query.ParamByName(ParamName).Value = TQlVariant(Text);
  }
  TQlVariant GetParamValue(TQlDataSet& Query, const AnsiString& ParamName) override {
    return Query.ParamByName(ParamName).Value;
  }
  int GetFieldLength(const TQlField& Field) override { return Field.IsBlob() ? 0 : Field.Size; }
  // Results with "%d" are templates into which the caller puts a length; the others are complete.
  // An empty result means that the type has no column type here. Derived classes handle their own
  // cases and pass the rest to this list.
  AnsiString GetFieldTypeSQL(TFieldType FieldType) override {
    switch (FieldType) {
      case ftString: return "VARCHAR(%d)";
      case ftSmallint: case ftInteger: case ftBoolean: return "INTEGER";
      case ftDateTime: return "DATE";
      case ftBlob: return "VARBINARY(%d)";
      case ftMemo: return "MEMO";
      default: return {};
    }
  }
  AnsiString GetUpperFormat() override { return "Upper(%s)"; }
  int GetMaxVarcharLength() override { return 255; }
  // A null handle stands for "no transaction was started". Callers can pair the three calls on any
  // provider without asking first, because Commit and Rollback do nothing here.
  TQlTransaction StartTransaction() override { return nullptr; }
  void Commit(TQlTransaction) override {}
  void Rollback(TQlTransaction) override {}

 protected:
  // DoGetDBMSName and DoGetDisplayName are the parts for derived classes to replace; the public
  // methods see to the connection before calling them.
  virtual AnsiString DoGetDBMSName() { return Engine ? Engine->DBMSName() : AnsiString(); }
  // The colon appears when both parts are present: "host" and "db" give "host:db", and either one
  // alone is shown without it.
  virtual WideString DoGetDisplayName() {
    WideString Text = Address;
    if (!Address.empty() && !Name.empty()) Text += u":";
    return Text + Name;
  }
  virtual void DoExecSQL(const AnsiString& Sql) {
    RequireEngine();
    Engine->ExecDirect(Sql);
  }
  // Opens the engine from the current settings and reports failure by throwing. It is called from
  // Connect, after the old engine has been released, and the caller takes ownership of the result.
  virtual std::unique_ptr<TQlSqlEngine> OpenEngine() = 0;
  void RequireEngine() const {
    if (!Engine) throw QlDBException(res::SDataSetNotConnected);
  }
  // The MariaDB login from Address ("host" or "host:port") and the extra parameters "Port" and
  // "Socket".
  TQlMariaDbLogin MariaDbLogin() const {
    TQlMariaDbLogin Login;
    AnsiString Host = WideToUtf8(Address);
    const size_t Colon = Host.rfind(':');
    // A port is split off when there is exactly one colon: "db1:3307" gives host db1 and port
    // 3307. An address with several colons, such as "::1", is an IPv6 address and stays whole.
    if (Colon != AnsiString::npos && Host.find(':') == Colon) {
      Login.Port = static_cast<unsigned>(std::atoi(Host.c_str() + Colon + 1));
      Host.erase(Colon);
    }
    Login.Host = Host;
    Login.User = WideToUtf8(User);
    Login.Password = WideToUtf8(Password);
    Login.Database = WideToUtf8(Name);
    const WideString Port = ParamValue(Params, u"Port");
    // The "Port" parameter is read after the address and so wins over a port given there. Without
    // either, Login.Port keeps its default from TQlMariaDbLogin.
    if (!Port.empty()) Login.Port = static_cast<unsigned>(std::atoi(WideToUtf8(Port).c_str()));
    Login.Socket = WideToUtf8(ParamValue(Params, u"Socket"));
    return Login;
  }

  // "Database" is Address + ":" + Name, or Name alone without an address.
  TQlFirebirdLogin FirebirdLogin() const {
    TQlFirebirdLogin Login;
    Login.Database = WideToUtf8(Address.empty() ? Name : Address + u":" + Name);
    Login.User = WideToUtf8(User);
    Login.Password = WideToUtf8(Password);
    return Login;
  }

  WideString Name, Address, User, Schema, Password;
  TQlDatabaseType DatabaseType;
  // Extra settings as "name=value" lines. AddParam keeps one line for a name, whatever its case;
  // code that appends directly has to keep to that itself.
  std::vector<WideString> Params;
  AnsiString Protocol;
  // Null means not connected, and IsConnected tests just this. Datasets hold the bare pointer, so
  // they need a new Attach after the engine is replaced.
  std::unique_ptr<TQlSqlEngine> Engine;
  // Besides the state, the address of this flag serves as the transaction handle in the dbExpress
  // provider.
  bool InTransaction = false;
};

// ---- DBISAM: one SQLite file in the database folder --------------------------------------------------

class TQlDBISAMProvider : public TQlBaseProvider {
 public:
  using TQlBaseProvider::TQlBaseProvider;
  int GetMaxVarcharLength() override { return 200; }
  AnsiString GetFieldTypeSQL(TFieldType FieldType) override {
    if (FieldType == ftBlob) return "BLOB";
    if (FieldType == ftDateTime) return "TIMESTAMP";
    return TQlBaseProvider::GetFieldTypeSQL(FieldType);
  }

 protected:
  // Name is a folder here, not a file. It must exist already; the error_code form of is_directory
  // turns a file system error into the same "folder missing" message instead of a different
  // exception.
  std::unique_ptr<TQlSqlEngine> OpenEngine() override {
    const AnsiString Folder = WideToUtf8(Name);
    std::error_code Error;
    const std::filesystem::path Path = ToSystemPath(Folder);
    if (Folder.empty() || !std::filesystem::is_directory(Path, Error))
      throw QlDBException(Format(res::SDbisamFolderMissing, {Name}));
    return OpenSqliteEngine((Path / DbisamFileName).string(), true);
  }
  // The case-insensitive index of the old engine is a NOCASE collation on each column in SQLite.
  void DoExecSQL(const AnsiString& Sql) override {
    RequireEngine();
    Engine->ExecDirect(RewriteNoCaseIndex(Sql));
  }

 private:
  // Turns "CREATE NOCASE INDEX I ON T (A, B)" into "CREATE INDEX I ON T (A COLLATE NOCASE, B
  // COLLATE NOCASE)". A statement that does not begin with CREATE, or has no such words, is
  // returned unchanged.
  static AnsiString RewriteNoCaseIndex(const AnsiString& Sql) {
    // The upper-case copy is used for searching alone. ASCII upper-casing keeps the length, so
    // positions found in it hold for the original text, whose own spelling is kept.
    const AnsiString U = UpperCaseAscii(Sql);
    const size_t At = U.find("NOCASE INDEX ");
    if (U.rfind("CREATE ", 0) != 0 || At == AnsiString::npos) return Sql;
    // Seven characters go, "NOCASE" and the space after it, so that "INDEX " stays.
    AnsiString Result = Sql.substr(0, At) + Sql.substr(At + 7);
    const size_t Open = Result.find('(');
    const size_t Close = Result.rfind(')');
    // Without a column list in parentheses, the statement is returned with just the word NOCASE
    // taken out.
    if (Open == AnsiString::npos || Close == AnsiString::npos || Close < Open) return Result;
    AnsiString Columns;
    // The text between the first "(" and the last ")" is cut at semicolons here and at commas
    // below, so both separators lead to one list joined by ", ".
    for (const AnsiString& Column : SplitNames(Result.substr(Open + 1, Close - Open - 1) + "")) {
      AnsiString Part = Column;
      size_t Start = 0;
      // The column list is separated by ", " in the builder's statements.
      while (Start <= Part.size()) {
        size_t End = std::min(Part.find(',', Start), Part.size());
        AnsiString Name = Part.substr(Start, End - Start);
        while (!Name.empty() && Name.front() == ' ') Name.erase(0, 1);
        // Pieces that were empty or held just spaces are dropped, so a stray comma does not
        // produce a collation without a column.
        if (!Name.empty()) Columns += (Columns.empty() ? "" : ", ") + Name + " COLLATE NOCASE";
        Start = End + 1;
      }
    }
    return Result.substr(0, Open + 1) + Columns + Result.substr(Close);
  }
};

// ---- MySQL: the MariaDB client -----------------------------------------------------------------------

class TQlMySQLProvider : public TQlBaseProvider {
 public:
  using TQlBaseProvider::TQlBaseProvider;
  int GetMaxVarcharLength() override { return 200; }
  AnsiString GetFieldTypeSQL(TFieldType FieldType) override {
    // BLOB takes no length in this mapping, so the result has no "%d" for the caller to fill,
    // unlike the base type for blobs.
    if (FieldType == ftBlob || FieldType == ftMemo) return "BLOB";
    return TQlBaseProvider::GetFieldTypeSQL(FieldType);
  }

 protected:
  std::unique_ptr<TQlSqlEngine> OpenEngine() override { return OpenMariaDbEngine(MariaDbLogin()); }
};

// ---- dbExpress: MySQL through the MariaDB client, Interbase through Firebird's; Oracle and DB2 have none here -------------

class TQlDBExpressProvider : public TQlBaseProvider {
 public:
  TQlDBExpressProvider(TQlDatabaseType Type, AnsiString Protocol, WideString Name, WideString Address,
                       WideString User, WideString Password, WideString Schema)
      : TQlBaseProvider(Type, std::move(Protocol), std::move(Name), std::move(Address), std::move(User),
                        std::move(Password), std::move(Schema)) {
    // Interbase starts with dialect 1. AdjustParams adds nothing for that value, so the extra
    // isolation setting appears when a caller has raised the dialect.
    if (Type == dtInterbase) Params.push_back(u"SQLDialect=1");
  }
  // Returns false in one case, when it has added the isolation line to the list. That needs
  // Interbase and a dialect above 1: "SQLDialect=3" adds it, while "1" or no dialect leaves the
  // list alone and gives true.
  bool AdjustParams(std::vector<WideString>& List) override {
    if (DatabaseType != dtInterbase) return true;
    const WideString Dialect = ParamValue(List, u"SQLDialect");
    if (Dialect.empty()) return true;
    const AnsiString Text = WideToUtf8(Dialect);
    char* End = nullptr;
    const long Number = std::strtol(Text.c_str(), &End, 10);
    // The whole text must be a number: the first test catches text with no digits at the start,
    // the second catches leftovers as in "3x".
    if (End == Text.c_str() || *End) throw EConvertError(Format(u"'%s' is not a valid integer value", {Dialect}));
    if (Number <= 1) return true;
    AddParam(u"Interbase TransIsolation=readcommited", List);
    return false;
  }
  bool IsAccessOrInterbase() override { return DatabaseType == dtInterbase; }
  bool UsesTables() override { return false; }
  int GetMaxVarcharLength() override {
    return DatabaseType == dtInterbase || DatabaseType == dtMySql323 ? 200 : 255;
  }
  // Sorts by back end within each field type. Oracle, for example, gets VARCHAR2(%d) for strings
  // and RAW(%d) for blobs; field types that do not differ between back ends come from the base
  // class.
  AnsiString GetFieldTypeSQL(TFieldType FieldType) override {
    const TQlDatabaseType T = DatabaseType;
    switch (FieldType) {
      case ftString: return T == dtOracle ? "VARCHAR2(%d)" : "VARCHAR(%d)";
      case ftDateTime: return T == dtInterbase ? "TIMESTAMP" : "DATE";
      case ftBlob:
        if (T == dtInterbase) return "BLOB(%d)";
        if (T == dtMySql323) return "BLOB";
        if (T == dtOracle) return "RAW(%d)";
        return "VARBINARY(%d)";
      case ftMemo:
        if (T == dtInterbase) return "VARCHAR(%d)";
        if (T == dtMySql323) return "BLOB";
        if (T == dtOracle) return "VARCHAR2(%d)";
        return "MEMO";
      default: return TQlBaseProvider::GetFieldTypeSQL(FieldType);
    }
  }
  bool IsUniDirectional(TQlDataSet&) override { return true; }
  // Transactions do not nest. A second start while one is running returns null, and since Commit
  // and Rollback ignore null, an inner start and commit leave the outer transaction open for its
  // own owner to finish.
  TQlTransaction StartTransaction() override {
    if (InTransaction || !Engine) return nullptr;
    Engine->StartTransaction();
    // The flag is set after the engine has accepted the start, so a start that throws leaves the
    // provider free to try again.
    InTransaction = true;
    // Callers test the handle for null and pass it back. It points into the provider, so it must
    // not be freed or kept longer than the provider lives.
    return &InTransaction;
  }
  void Commit(TQlTransaction Handle) override {
    if (!Handle) return;
    // Cleared before the engine is asked, so the provider counts the transaction as ended even
    // when the commit throws. If the connection has gone meanwhile, there is nothing left to
    // commit. Rollback keeps the same order.
    InTransaction = false;
    if (Engine) Engine->Commit();
  }
  void Rollback(TQlTransaction Handle) override {
    if (!Handle) return;
    InTransaction = false;
    if (Engine) Engine->Rollback();
  }

 protected:
  std::unique_ptr<TQlSqlEngine> OpenEngine() override {
    switch (DatabaseType) {
      case dtMySql322:
      case dtMySql323: return OpenMariaDbEngine(MariaDbLogin());
      case dtInterbase: return OpenFirebirdEngine(FirebirdLogin());
      case dtOracle:
      // These types are known but have no client library here, so the message names the back end.
      // The default case is for types that do not belong to dbExpress at all.
      case dtDb2: throw QlDBException(Format(res::SBackEndNotSupported, {DatabaseDataOf(DatabaseType).DisplayName}));
      default: throw QlDBException(res::SUnknownDbExpressType);
    }
  }
};

// ---- ADO: ODBC through unixODBC ----------------------------------------------------------------------

// An ODBC connection-string value: braced, with "}" doubled, so ";" or "=" in it stay data.
AnsiString OdbcValue(const AnsiString& Value) {
  // For example, the password "a}b;c" becomes "{a}}b;c}": the reader takes "}}" as one brace and
  // the last "}" as the end.
  AnsiString Result = "{";
  for (char C : Value) {
    if (C == '}') Result += '}';
    Result += C;
  }
  return Result + "}";
}

// The value of Key in a ";"-separated list of name=value items, ignoring case; empty when absent.
AnsiString ConnectionEntry(const AnsiString& Text, const AnsiString& Key) {
  // The first item with the key decides. For "Driver={SQL Server};DBQ=x" the key "DRIVER" gives
  // "SQL Server", without the outer braces.
  for (AnsiString Item : SplitNames(Text)) {
    while (!Item.empty() && Item.front() == ' ') Item.erase(0, 1);
    // The first "=" divides name and value, so the value may contain further ones. Items without
    // any are skipped.
    const size_t Eq = Item.find('=');
    if (Eq == AnsiString::npos) continue;
    AnsiString Name = Item.substr(0, Eq);
    while (!Name.empty() && Name.back() == ' ') Name.pop_back();
    if (SameTextAscii(Name, Key)) {
      AnsiString Value = Item.substr(Eq + 1);
      if (Value.size() >= 2 && Value.front() == '{' && Value.back() == '}') Value = Value.substr(1, Value.size() - 2);
      return Value;
    }
  }
  return {};
}

// The ODBC drivers an ADO connection may name (parts of the upper-case driver name); Access files
// go to mdbtools' driver whichever Access provider or driver they name.
const char* const SupportedOdbcDrivers[] = {"MICROSOFT ACCESS DRIVER", "SQL SERVER", "ORACLE ODBC DRIVER",
                                            "ORACLE IN ORACLE9I",      "ORACLE7",    "SQL NATIVE CLIENT",
                                            "SQLITE",                  "MARIADB",    "MYSQL"};

// mdbtools' ODBC driver (package odbc-mdbtools): by the name its package registers, else by its file.
AnsiString MdbToolsDriver() {
  // The result is placed directly after "DRIVER=" in a connection string: a registered name in
  // braces, or the full path of the library file. Empty means that neither was found, which
  // OpenAccessFile reports.
  if (OdbcDriverInstalled("MDBTools")) return "{MDBTools}";
  for (const char* File : {"/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libmdbodbc.so",
                           "/usr/lib/odbc/libmdbodbc.so", "/usr/local/lib/odbc/libmdbodbc.so"}) {
    std::error_code E;
    if (std::filesystem::exists(File, E)) return File;
  }
  return {};
}

// Name normally holds a whole ODBC connection string; AccessFileOf recognises the cases in which
// it stands for an Access file instead.
class TQlADOProvider : public TQlBaseProvider {
 public:
  using TQlBaseProvider::TQlBaseProvider;
  // An Access file goes to mdbtools' driver, which names itself instead of the file's engine.
  bool IsAccess() {
    // The settings are tried first because that needs no connection. Otherwise the engine is
    // asked, and GetDBMSName may have to connect for it, so the methods built on IsAccess can
    // throw connection errors too.
    if (!AccessFileOf(DatabaseType, Name).empty()) return true;
    const AnsiString Dbms = GetDBMSName();
    return Dbms == "ACCESS" || Dbms == "MS Jet";
  }
  bool IsAccessOrInterbase() override { return IsAccess(); }
  bool UsesTables() override { return IsAccess(); }
  // For Access the expression is used as it stands, without a call to Upper.
  AnsiString GetUpperFormat() override { return IsAccess() ? "%s" : "Upper(%s)"; }
  int GetMaxVarcharLength() override { return 200; }
  int GetFieldLength(const TQlField& Field) override {
    return Field.DataType == ftString || Field.DataType == ftWideString ? Field.Size : 0;
  }
  AnsiString GetFieldTypeSQL(TFieldType FieldType) override {
    const bool Access = IsAccess();
    // The engine's name is not asked for when the file is already known to be Access. The name
    // then stays empty, and so Oracle below is false.
    const AnsiString Dbms = Access ? AnsiString() : GetDBMSName();
    const bool Oracle = Dbms.rfind("Orac", 0) == 0;
    switch (FieldType) {
      case ftString: return Oracle && !Access ? "VARCHAR2(%d)" : "VARCHAR(%d)";
      case ftDateTime: return Oracle && !Access ? "DATE" : "DATETIME";
      case ftBlob: return Access ? "TEXT" : "VARBINARY(%d)";
      case ftMemo: return Access ? "MEMO" : Oracle ? "VARCHAR2(%d)" : "TEXT";
      default: return TQlBaseProvider::GetFieldTypeSQL(FieldType);
    }
  }
  void CreateTableFromSQL(const AnsiString& Sql, const AnsiString& TableName, TQlDataSet* TableDataSet,
                          const std::vector<WideString>& IndexStatements) override {
    TQlBaseProvider::CreateTableFromSQL(Sql, TableName, TableDataSet, IndexStatements);
    // Without a user name there is nobody to grant to. The table and its indexes exist by this
    // point, so an error from here on concerns the grant alone.
    if (User.empty()) return;
    // Names reach the statement only when they are plain names.
    const AnsiString UserName = WideToUtf8(User);
    if (!IsPlainSqlName(TableName) || !IsPlainSqlName(UserName))
      throw QlDBException(Format(res::SGrantFailed, {User, Utf8ToWide(TableName)}));
    try {
      ExecSQL("GRANT SELECT ON " + TableName + " TO " + UserName);
    } catch (const Exception&) {
      // The engine's own error is replaced by a message naming the user and the table.
      throw QlDBException(Format(res::SGrantFailed, {User, Utf8ToWide(TableName)}));
    }
  }

 protected:
  // Name can be a long connection string, so the database name reported by the open engine is
  // shown in its place when there is one.
  WideString DoGetDisplayName() override {
    WideString Text = Address;
    if (!Address.empty() && !Name.empty()) Text += u":";
    const AnsiString Own = Engine ? Engine->DatabaseName() : AnsiString();
    return Text + (Own.empty() ? Name : Utf8ToWide(Own));
  }
  std::unique_ptr<TQlSqlEngine> OpenEngine() override {
    const AnsiString AccessFile = AccessFileOf(DatabaseType, Name);
    // Access files leave here, before the login is added, so user and password play no part for
    // them.
    if (!AccessFile.empty()) return OpenAccessFile(AccessFile);
    AnsiString Connection = WideToUtf8(Name);
    // The login is appended to the caller's string in quoted form: "DSN=Terms" with user ann
    // becomes "DSN=Terms;UID={ann}".
    if (!User.empty()) Connection += ";UID=" + OdbcValue(WideToUtf8(User));
    if (!Password.empty()) Connection += ";PWD=" + OdbcValue(WideToUtf8(Password));
    CheckDriver(Connection);
    return OpenOdbcEngine(Connection);
  }

 private:
  // Access files are read through mdbtools' driver, which reads and never writes.
  static std::unique_ptr<TQlSqlEngine> OpenAccessFile(const AnsiString& File) {
    // The checks run from the general to the particular, driver, file, file name, then file
    // content, so the user is told the first thing that stands in the way and not a vague failure
    // from the driver.
    const AnsiString Driver = MdbToolsDriver();
    if (Driver.empty()) throw QlDBException(res::SAccessDriverMissing);
    std::error_code E;
    if (!std::filesystem::is_regular_file(ToSystemPath(File), E))
      throw QlDBException(Format(res::SAccessFileMissing, {Utf8ToWide(File)}));
    // The driver takes the file name as it stands, without quoting.
    if (File.find_first_of(";{}") != AnsiString::npos)
      throw QlDBException(Format(res::SAccessFileName, {Utf8ToWide(File)}));
    // mdbtools' driver fails on other files without a reason.
    if (!HasAccessHeader(File))
      throw QlDBException(Format(res::SAccessFileUnreadable, {Utf8ToWide(File), res::SAccessNotAccessFile}));
    try {
      return OpenOdbcEngine("DRIVER=" + Driver + ";DBQ=" + File, File);
    } catch (const QlDBException& Error) {
      // The driver's text is kept but put into a message that also names the file.
      throw QlDBException(Format(res::SAccessFileUnreadable, {Utf8ToWide(File), Error.Message()}));
    }
  }
  // Decides by driver name before any connection is tried. A DRIVER entry counts first; otherwise
  // the data source is looked up for its driver. With neither, the name stays empty, matches
  // nothing in the list and ends in the message at the bottom.
  static void CheckDriver(const AnsiString& Connection) {
    AnsiString Driver = ConnectionEntry(Connection, "DRIVER");
    const AnsiString Dsn = ConnectionEntry(Connection, "DSN");
    if (Driver.empty() && !Dsn.empty()) {
      Driver = OdbcDataSourceDriver(Dsn);
      if (Driver.empty()) throw QlDBException(Format(res::SDataSourceNotFound, {Utf8ToWide(Dsn)}));
    }
    // The drivers of the Windows back-ends have no client here unless one was installed.
    static const char* const WindowsOnly[] = {"MICROSOFT ACCESS DRIVER", "SQL SERVER", "SQL NATIVE CLIENT", "ORACLE"};
    // Names are compared by parts in upper case, so "MySQL ODBC Driver" is accepted because it
    // contains "MYSQL". "SQL Server" is in both lists and passes just when that driver is
    // installed.
    const AnsiString U = UpperCaseAscii(Driver);
    for (const char* Name : SupportedOdbcDrivers)
      if (!U.empty() && U.find(Name) != AnsiString::npos) {
        for (const char* Windows : WindowsOnly)
          if (U.find(Windows) != AnsiString::npos && !OdbcDriverInstalled(Driver))
            throw QlDBException(Format(res::SBackEndNotSupported, {Utf8ToWide(Driver)}));
        return;
      }
    throw QlDBException(UnsupportedDriverMessage(Driver));
  }
};

// ---- BDE: a folder of Paradox or dBase tables through our own engine; an alias through ODBC ----------

class TQlBDEProvider : public TQlBaseProvider {
 public:
  using TQlBaseProvider::TQlBaseProvider;
  void CreateTableFromSQL(const AnsiString& Sql, const AnsiString& TableName, TQlDataSet* TableDataSet,
                          const std::vector<WideString>& IndexStatements) override {
    if (DatabaseType == dtBde) {
      // A data source takes the statements.
      TQlBaseProvider::CreateTableFromSQL(Sql, TableName, TableDataSet, IndexStatements);
    } else {
      // The local tables are made from the definitions; the statement text plays no part.
      RequireEngine();
      // The field and index definitions come from the caller's dataset, so it is required on this
      // path although the parameter may be null for a data source.
      if (!TableDataSet) throw QlDBException(Format(res::STableNotFound, {Utf8ToWide(TableName)}));
      // Relies on OpenEngine giving the local table types a TQlTableFolderEngine. A new local type
      // must use such an engine too.
      auto* Folder = dynamic_cast<TQlTableFolderEngine*>(Engine.get());
      Folder->CreateTableFromDefs(TableName, TableDataSet->FieldDefs, TableDataSet->IndexDefs);
      auto Table = CreateTable(TableName, false);
      // Must be set before the table is opened: SetTableLanguageDriver and AddParadoxPassword
      // refuse a table that is not open and exclusive. Each of them closes and reopens it, so the
      // second call finds it open again.
      Table->Exclusive = true;
      OpenDataSet(*Table);
      SetTableLanguageDriver(*Table, BdeLanguageDriver);
      if (DatabaseType == dtParadox && !Password.empty()) AddParadoxPassword(*Table, Password);
      Table->Close();
    }
    if (User.empty()) return;
    const AnsiString UserName = WideToUtf8(User);
    // The names go into the statement without quotes, so the grant is refused unless both pass
    // IsPlainSqlName.
    if (!IsPlainSqlName(TableName) || !IsPlainSqlName(UserName))
      throw QlDBException(Format(res::SGrantFailed, {User, Utf8ToWide(TableName)}));
    auto Grant = CreateQuery("GRANT SELECT ON " + TableName + " TO " + UserName, false);
    ExecQuery(*Grant);
  }
  // Posting outside an edit or insert is an error here, where the base class would do nothing.
  void Post(TQlDataSet& DataSet) override {
    if (DataSet.State() != dsEdit && DataSet.State() != dsInsert) throw QlDBException(res::SDataSetNotEditing);
    DataSet.Post();
  }
  // The tables a run of deferred writes changed are written back before the connection goes.
  void Disconnect() override {
    if (Engine && DatabaseType != dtBde) {
      try {
        // Drain writes the pending changes and may fail. The engine is released in that case too,
        // and the error then goes on to the caller; since Connect starts with Disconnect, such an
        // error also stops a reconnect.
        Engine->Drain();
      } catch (...) {
        TQlBaseProvider::Disconnect();
        throw;
      }
    }
    TQlBaseProvider::Disconnect();
  }

 protected:
  std::unique_ptr<TQlSqlEngine> OpenEngine() override {
    if (DatabaseType == dtParadox || DatabaseType == dtDbase)
      return OpenTableFolderEngine(WideToUtf8(Name),
                                   DatabaseType == dtParadox ? TQlTableFormat::Paradox : TQlTableFormat::DBase,
                                   WideToUtf8(Password));
    // An alias is a named data source.
    const AnsiString Dsn = WideToUtf8(Name);
    // The driver manager takes a data source name as it stands (braces would be part of it).
    if (Dsn.empty() || Dsn.find_first_of(";{}=") != AnsiString::npos || OdbcDataSourceDriver(Dsn).empty())
      throw QlDBException(Format(res::SDataSourceNotFound, {Name}));
    AnsiString Connection = "DSN=" + Dsn;
    if (!User.empty()) Connection += ";UID=" + OdbcValue(WideToUtf8(User));
    if (!Password.empty()) Connection += ";PWD=" + OdbcValue(WideToUtf8(Password));
    // Extra parameters become further entries of the connection string: "Port=3307" is added as
    // ";Port={3307}".
    for (const WideString& Line : Params) {
      const size_t Eq = Line.find(u'=');
      if (Eq == WideString::npos) continue;
      const AnsiString Key = WideToUtf8(Line.substr(0, Eq));
      // Values can be quoted but keys cannot, so a key containing a separator or brace is skipped,
      // as is an empty key.
      if (Key.empty() || Key.find_first_of(";={}") != AnsiString::npos) continue;
      Connection += ";" + Key + "=" + OdbcValue(WideToUtf8(Line.substr(Eq + 1)));
    }
    return OpenOdbcEngine(Connection);
  }
};

// ---- TRADOS: the Workbench automation object does not exist here ------------------------------------

class TQlTradOSProvider : public TQlBaseProvider {
 public:
  using TQlBaseProvider::TQlBaseProvider;
  // These calls make no sense for this kind, and reaching one is an error in the calling code.
  // Callers must know the kind of provider before they ask about tables or queries.
  bool UsesTables() override { AssertFail("Should not be here"); }
  int GetMaxVarcharLength() override { AssertFail("Should not be here"); }
  bool IsAccessOrInterbase() override { AssertFail("Should not be here"); }
  std::unique_ptr<TQlDataSet> CreateTable(const AnsiString&, bool) override { AssertFail("Should not be here"); }
  std::unique_ptr<TQlDataSet> CreateQuery(const AnsiString&, bool) override { AssertFail("Should not be here"); }
  void ExecSQL(const AnsiString&) override { AssertFail("Should not be here"); }

 protected:
  WideString DoGetDisplayName() override { return Name; }
  // Connect ends in this error every time, and the provider stays disconnected.
  std::unique_ptr<TQlSqlEngine> OpenEngine() override {
    throw QlDBException(Format(res::SBackEndNotSupported, {u"TRADOS Translator's Workbench"}));
  }
};

// ---- the remote memory server: parameters only --------------------------------------------------------

class TQlExternalProvider : public TQlBaseProvider {
 public:
  using TQlBaseProvider::TQlBaseProvider;
  bool Connect() override { return true; }
  void Disconnect() override {}
  // Always true, so GetDisplayName and GetDBMSName answer at once and do not go through a
  // temporary connection.
  bool IsConnected() const override { return true; }
  bool UsesTables() override { return false; }
  int GetMaxVarcharLength() override { return 0; }
  AnsiString GetKeyFields(TQlDataSet&) override { return {}; }
  // Both dataset creators return null for this kind, so callers have to test the result before
  // using it.
  std::unique_ptr<TQlDataSet> CreateTable(const AnsiString&, bool) override { return nullptr; }
  std::unique_ptr<TQlDataSet> CreateQuery(const AnsiString&, bool) override { return nullptr; }
  bool IsPrepared(TQlDataSet&) override { return true; }
  void ExecSQL(const AnsiString&) override {}
  void GetTableNames(std::vector<AnsiString>&) override {}

 protected:
  // The colon is put in even when one part is empty, unlike the base form.
  WideString DoGetDisplayName() override { return Address + u":" + Name; }
  AnsiString DoGetDBMSName() override { return {}; }
  std::unique_ptr<TQlSqlEngine> OpenEngine() override { return nullptr; }
};

}  // namespace

// Gives the path of the Access file that Name stands for, or empty when it is no Access file.
// "Provider=Microsoft.Jet.OLEDB;Data Source=tm\a.mdb" yields tm/a.mdb, which is then expanded from
// the start folder. The ADO provider uses the empty result to take the ordinary ODBC route.
AnsiString AccessFileOf(TQlDatabaseType Type, const WideString& Name) {
  if (Type != dtAccess && Type != dtAdo) return {};
  const AnsiString Text = WideToUtf8(Name);
  AnsiString File;
  if (Text.find('=') == AnsiString::npos) {
    // An Access database named by its file alone.
    if (Type != dtAccess) return {};
    File = Text;
  } else {
    const AnsiString Provider = UpperCaseAscii(ConnectionEntry(Text, "Provider"));
    const AnsiString Driver = UpperCaseAscii(ConnectionEntry(Text, "Driver"));
    const bool Access = Provider.find("MICROSOFT.JET.OLEDB") != AnsiString::npos ||
                        Provider.find("MICROSOFT.ACE.OLEDB") != AnsiString::npos ||
                        Driver.find("MICROSOFT ACCESS DRIVER") != AnsiString::npos;
    if (!Access) return {};
    // "Data Source" is the entry of the OLE DB providers and "DBQ" that of the ODBC driver; the
    // first one with a value is used.
    File = ConnectionEntry(Text, "Data Source");
    if (File.empty()) File = ConnectionEntry(Text, "DBQ");
  }
  while (!File.empty() && File.front() == ' ') File.erase(0, 1);
  while (!File.empty() && File.back() == ' ') File.pop_back();
  // A connection string that names an Access provider but no file counts as no Access file.
  if (File.empty()) return {};
  // Paths may be written with Windows separators, which are ordinary characters in a Linux file
  // name.
  std::replace(File.begin(), File.end(), '\\', '/');
  // A name relative to the project, as the project keeps it.
  return ExpandPath(File, GetStartFolder(false), false);
}

// Lists the same array that CheckDriver searches, so the message and the check stay in step. An
// empty name is shown as "no driver named" text instead of a blank.
WideString UnsupportedDriverMessage(const AnsiString& Driver) {
  WideString Supported;
  for (const char* Name : SupportedOdbcDrivers) Supported += (Supported.empty() ? u"" : u", ") + Utf8ToWide(Name);
  return Format(res::SUnsupportedDriver, {Driver.empty() ? WideString(res::SNoDriverNamed) : Utf8ToWide(Driver)}) +
         Format(res::SSupportedDrivers, {Supported});
}

namespace {

// The local table behind a table dataset, which must be open for this connection alone.
TQlTableFolderEngine& LocalTableEngine(TQlDataSet& Table, const char16_t* NotExclusive) {
  // One message covers both a closed table and a shared one; the caller supplies it so that it
  // names the operation. The cast below gives null for other engines and for no engine at all,
  // which is reported separately.
  if (!Table.Active() || !Table.Exclusive) throw QlDBException(NotExclusive);
  auto* Folder = dynamic_cast<TQlTableFolderEngine*>(Table.Engine());
  if (!Folder) throw QlDBException(res::SNotLocalTable);
  return *Folder;
}

// Closes the table for the change and opens it again, also when the change fails.
template <class TChange>
void ChangeLocalTable(TQlDataSet& Table, TChange Change) {
  // The engine's catalog name is preferred, with the dataset's own name as a fallback. It is
  // copied while the table is still open.
  const AnsiString Name = Table.CatalogTableName().empty() ? Table.TableName : Table.CatalogTableName();
  Table.Close();
  try {
    Change(Name);
  } catch (...) {
    // The table is reopened before the error goes on, so the caller finds it open as before. If
    // this Open throws as well, its error takes the place of the first.
    Table.Open();
    throw;
  }
  Table.Open();
}

}  // namespace

void SetTableLanguageDriver(TQlDataSet& Table, const AnsiString& Driver) {
  // The engine is fetched before ChangeLocalTable closes the table, since LocalTableEngine accepts
  // open tables only. AddParadoxPassword depends on the same order.
  TQlTableFolderEngine& Folder = LocalTableEngine(Table, res::SLanguageDriverNotExclusive);
  ChangeLocalTable(Table, [&](const AnsiString& Name) { Folder.SetLanguageDriver(Name, Driver); });
}

void AddParadoxPassword(TQlDataSet& Table, const WideString& Password) {
  TQlTableFolderEngine& Folder = LocalTableEngine(Table, res::SPasswordNotExclusive);
  ChangeLocalTable(Table, [&](const AnsiString& Name) { Folder.SetTablePassword(Name, WideToUtf8(Password)); });
}

// The stream form: 32-bit little-endian lengths, then UTF-16 code units or bytes. Lengths are
// checked against the bytes that remain before anything is read.
uint32_t ReadStreamLength(TStream& Stream, uint32_t UnitSize) {
  const uint32_t Length = Stream.ReadUInt32();
  // The product is formed in 64 bits so that a huge length cannot wrap round to a small one. A
  // length of 10 with 2-byte units needs 20 bytes; with 12 left it is refused.
  if (static_cast<int64_t>(Length) * UnitSize > Stream.GetSize() - Stream.GetPosition())
    throw EReadError(u"Stream read error");
  return Length;
}

void WriteStreamWide(TStream& Stream, const WideString& Text) {
  // The length counts UTF-16 units, not characters, so a surrogate pair counts as two. "ab" takes
  // 4 bytes of length and 4 of text.
  Stream.WriteUInt32(static_cast<uint32_t>(Text.size()));
  for (WideChar C : Text) Stream.WriteUInt16(static_cast<uint16_t>(C));
}

WideString ReadStreamWide(TStream& Stream) {
  const uint32_t Length = ReadStreamLength(Stream, 2);
  WideString Text;
  // The length has been checked against the stream by now, so a damaged one cannot ask for more
  // memory than the stream's size warrants.
  Text.reserve(Length);
  for (uint32_t I = 0; I < Length; ++I) Text += static_cast<WideChar>(Stream.ReadUInt16());
  return Text;
}

void WriteStreamAnsi(TStream& Stream, const AnsiString& Text) {
  Stream.WriteUInt32(static_cast<uint32_t>(Text.size()));
  Stream.WriteBytes(Text);
}

AnsiString ReadStreamAnsi(TStream& Stream) { return Stream.ReadBytes(ReadStreamLength(Stream, 1)); }

// A trial run over a saved provider that changes no settings: a string running past the end
// throws, and the position is put back either way. Callers can thus check before LoadFromStream
// starts to overwrite fields.
void CheckWholeProviderStream(TStream& Stream) {
  const int64_t Start = Stream.GetPosition();
  try {
    // Bytes per unit for name, protocol, address, user, schema and password, in the order of
    // SaveToStream. A field added there needs its unit here.
    for (const uint32_t Unit : {2u, 1u, 2u, 2u, 2u, 1u}) Stream.Seek(ReadStreamLength(Stream, Unit) * Unit, TSeekOrigin::soCurrent);
    const uint32_t Count = Stream.ReadUInt32();
    for (uint32_t I = 0; I < Count; ++I) Stream.Seek(ReadStreamLength(Stream, 2) * 2, TSeekOrigin::soCurrent);
  } catch (...) {
    Stream.SetPosition(Start);
    throw;
  }
  Stream.SetPosition(Start);
}

// Accepts ASCII letters, digits, "_" and "$", not starting with a digit. "Terms_2" passes, while
// "2Terms", "my table" and "a.b" do not. Statements that insert a name without quotes depend on
// this.
bool IsPlainSqlName(std::string_view Name) {
  if (Name.empty() || (Name[0] >= '0' && Name[0] <= '9')) return false;
  return std::all_of(Name.begin(), Name.end(), [](char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '$';
  });
}

IQlProviderRef CreateProvider(TQlDatabaseType DatabaseType, const AnsiString& Protocol, const WideString& Name,
                              const WideString& Address, const WideString& User, const WideString& Password,
                              const WideString& Schema) {
  // Several database types can share one class, so the type is passed on and the object decides
  // the finer points by it. The result has its settings but is not connected.
  switch (GetProviderKindOf(DatabaseType)) {
    case pkDbisam:
      return std::make_shared<TQlDBISAMProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    case pkDbExpress:
      return std::make_shared<TQlDBExpressProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    case pkAdo: return std::make_shared<TQlADOProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    case pkBde: return std::make_shared<TQlBDEProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    case pkMySql:
      return std::make_shared<TQlMySQLProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    case pkTrados:
      return std::make_shared<TQlTradOSProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    case pkExternal:
      return std::make_shared<TQlExternalProvider>(DatabaseType, Protocol, Name, Address, User, Password, Schema);
    // There is no default label, so a compiler can warn when a new kind has no case. This kind,
    // and any value outside the list, ends in the assertion below.
    case pkNone: break;
  }
  AssertFail("Unimplemented case in provider factory");
}

}  // namespace ql
