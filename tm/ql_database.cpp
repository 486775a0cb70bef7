/*
 * Holds the description of a database connection and moves it between memory, the current
 * attribute form and an older form made of child elements. A fixed table describes each database
 * type and supplies the short name stored in files. Both readers gather their values first, pass
 * them to CreateConnection and set the parameters last, because CreateConnection clears them.
 * Paradox names are stored relative to a process-wide start folder, which must be the same when
 * writing and reading for a relative name to lead back to the same place.
 */
#include "tm/ql_database.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/xml_tag.h"
#include "tm/password_cipher.h"

namespace ql {

namespace {

// The three login combinations used in the table below. A row with 0 carries no login flags at
// all.
constexpr uint8_t lfUserAndPassword = lfLogin;
constexpr uint8_t lfUserOnly = lfLogin | lfEmptyPassword;
constexpr uint8_t lfOptional = lfLogin | lfEmptyUser | lfEmptyPassword;

// DatabaseDataOf uses the type's number as an index, so the rows must stay in the order of
// TQlDatabaseType. The second column is written to files and searched when reading; changing a
// short name would make stored connections fall back to DBISAM.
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

// Folds only A to Z, so the result does not depend on the locale: "mysql" equals "MySQL", while
// letters outside ASCII must match exactly.
bool SameAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
           return Lower(X) == Lower(Y);
         });
}

// Stored passwords this long or longer are enciphered; shorter ones are the older scrambled form.
constexpr size_t EncipheredMinLength = 48;

// Tells whether a start folder has been chosen. The folder text cannot tell this itself, since it
// may be empty when the current folder could not be read.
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
  const size_t Index = static_cast<size_t>(DatabaseType);
  // A number beyond the table gets the first row, so the returned reference is valid for any
  // value.
  return Table[Index < std::size(Table) ? Index : 0];
}

TQlProviderKind GetProviderKindOf(TQlDatabaseType DatabaseType) { return DatabaseDataOf(DatabaseType).ProviderKind; }

// "access" gives dtAccess; an unknown or empty name gives dtDbisam without an error.
TQlDatabaseType DatabaseTypeFromName(std::string_view ShortName) {
  for (const TQlDatabaseData& Row : Table)
    if (SameAscii(Row.ShortName, ShortName)) return Row.DatabaseType;
  return dtDbisam;
}

const TEnumNames& DatabaseTypeNames() {
  // Names are listed by enum number, in the same order as the rows of Table.
  static const TEnumNames Names{"dtDbisam", "dtInterbase", "dtMySql322", "dtMySql323", "dtOracle",
                                "dtDb2",    "dtAccess",    "dtAdo",      "dtParadox",  "dtDbase",
                                "dtBde",    "dtMySQL",     "dtZeosDriver", "dtTradOS", "dtQlTMServer"};
  return Names;
}

const TEnumNames& FieldTypeNames() {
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
    std::error_code Error;
    // With an error code the call does not throw; on failure the folder stays empty.
    Value = std::filesystem::current_path(Error).string();
  }
  // One trailing separator is dropped, so "/work/" becomes "/work". The length test keeps the root
  // "/" from becoming empty.
  if (Value.size() > 1 && (Value.back() == '\\' || Value.back() == '/')) Value.pop_back();
  StartFolder() = Value;
  StartFolderSet() = true;
}

AnsiString GetStartFolder(bool WithBackslash) {
  // The first use without a chosen folder fixes the current one. Later changes of the process's
  // current folder then have no effect.
  if (!StartFolderSet()) SetStartFolder({});
  return WithBackslash ? AddTrailingBackslash(StartFolder()) : StartFolder();
}

bool WideSameText(WideStringView A, WideStringView B) {
  // Empty views are settled here because they may hold a null pointer, which should not reach the
  // ICU call.
  if (A.empty() || B.empty()) return A.empty() && B.empty();
  UErrorCode Error = U_ZERO_ERROR;
  // Full case folding is used, so "Straße" equals "STRASSE" although the lengths differ. An ICU
  // error counts as unequal.
  const int Result = u_strCaseCompare(A.data(), static_cast<int32_t>(A.size()), B.data(),
                                      static_cast<int32_t>(B.size()), U_FOLD_CASE_DEFAULT, &Error);
  return U_SUCCESS(Error) && Result == 0;
}

void TQlDatabase::CreateConnection(TQlDatabaseType DatabaseType, std::string_view Protocol, WideStringView Name,
                                   WideStringView Address, WideStringView UserName, WideStringView Password,
                                   WideStringView Schema, bool ASavePassword) {
  FDatabaseType = DatabaseType;
  FProtocol = AnsiString(Protocol);
  FDatabaseName = WideString(Name);
  FAddress = WideString(Address);
  FUserName = WideString(UserName);
  FPassword = WideString(Password);
  FSchema = WideString(Schema);
  // Parameters of an earlier connection must not carry over, so callers that have new ones set
  // them after this call.
  FParams.clear();
  SavePassword = ASavePassword;
}

void TQlDatabase::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  const auto* S = dynamic_cast<const TQlDatabase*>(&Source);
  if (!S) throw EInvalidCast(res::SInvalidCast);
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

// User name, password and AfterConnectSQL are not compared here, so a difference in these alone
// does not make two connections unequal at this level. Parameters are compared as joined text
// without regard to case.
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

// Joins the lines with semicolons. "A=1" and "B=2" first become "A=1\r\nB=2\r\n"; the trailing
// break is trimmed, then each carriage return turns into a semicolon and line feeds are dropped,
// giving "A=1;B=2". The trimming also removes empty lines and blanks at the end.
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

// Splits at semicolons and line breaks, with CR LF counting as one break. "A=1;;B=2" gives three
// lines, the middle one empty, while "A=1;" gives just one, because Pending is false after a final
// separator.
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
      if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    } else {
      Line += C;
      Pending = true;
    }
  }
  if (Pending) FParams.push_back(Line);
}

void TQlDatabase::WriteAttributes(TQlXmlAttributes& A) const {
  A.WriteString(u"type", AsciiToWide(DatabaseDataOf(FDatabaseType).ShortName), false, {});
  A.WriteString(u"protocol", AnsiToWide(FProtocol, 0), true, {});
  WideString Name = FDatabaseName;
  // ReadAttributes expands the name against the start folder again, so a project can move together
  // with its Paradox folder.
  if (FDatabaseType == dtParadox) Name = Utf8ToWide(MakeRelativePath(WideToUtf8(Name), GetStartFolder(false)));
  A.WriteString(u"name", Name, true, {});
  A.WriteString(u"address", FAddress, true, {});
  A.WriteString(u"user", FUserName, true, {});
  if (SavePassword) {
    const AnsiString Password = WideToAnsi(FPassword, 0);
    // The reader tells the two password forms apart by length, so at least 48 is asked for: a
    // password of 6 characters gives 48, one of 60 gives 60. The user name goes into the cipher
    // too, and reading needs the same one.
    const int MinLength = std::max<int>(EncipheredMinLength, static_cast<int>(Password.size()));
    A.WriteString(u"password", AsciiToWide(EncipherString(Password, WideToAnsi(FUserName, 0), MinLength, true)),
                  true, {});
  }
  A.WriteString(u"schema", FSchema, true, {});
  A.WriteString(u"params", GetParamsText(), true, {});
}

void TQlDatabase::ReadAttributes(const TQlXmlAttributes& A) {
  TQlDatabaseType Type = DatabaseTypeFromName(WideToUtf8(A.ReadString(u"type")));
  // Both older MySQL types become dtMySQL, so the connection is written back with the short name
  // "MySQL". ReadOldTag keeps the type as stored.
  if (Type == dtMySql322 || Type == dtMySql323) Type = dtMySQL;
  const AnsiString Protocol = WideToAnsi(A.ReadString(u"protocol"), 0);
  WideString Name = A.ReadString(u"name");
  if (Type == dtParadox) Name = Utf8ToWide(ExpandPath(WideToUtf8(Name), GetStartFolder(false), true));
  const WideString Address = A.ReadString(u"address");
  const WideString User = A.ReadString(u"user");
  const AnsiString Stored = WideToAscii(A.ReadString(u"password"));
  // Stored text of 48 characters or more is deciphered with the user name read just above; shorter
  // text, including none, takes the older route.
  const AnsiString Password = Stored.size() >= EncipheredMinLength
                                  ? DecipherString(Stored, WideToAnsi(User, 0), true)
                                  : DescrambleSetting(Stored);
  const WideString Schema = A.ReadString(u"schema");
  // The file has no separate flag for saving the password: a non-empty one turns SavePassword on,
  // an empty one turns it off.
  CreateConnection(Type, Protocol, Name, Address, User, AnsiToWide(Password, 0), Schema, !Password.empty());
  SetParamsText(A.ReadString(u"params"));
}

// Reads the older form, where each value is the text of a child element and the user name is
// scrambled as well as the password. This form gives no protocol, so it becomes empty, and
// SavePassword keeps its present value.
void TQlDatabase::ReadOldTag(const TQlXmlTag& Tag) {
  const TQlDatabaseType Type = DatabaseTypeFromName(WideToUtf8(Tag.ReadChildText(u"TYPE")));
  WideString Name = Tag.ReadChildText(u"NAME");
  if (Type == dtParadox) Name = Utf8ToWide(ExpandPath(WideToUtf8(Name), GetStartFolder(false), true));
  const WideString Address = Tag.ReadChildText(u"ADDRESS");
  const AnsiString User = DescrambleSetting(WideToAscii(Tag.ReadChildText(u"USER")));
  const AnsiString Password = DescrambleSetting(WideToAscii(Tag.ReadChildText(u"PASSWORD")));
  const WideString Schema = Tag.ReadChildText(u"SCHEMA");
  CreateConnection(Type, {}, Name, Address, AnsiToWide(User, 0), AnsiToWide(Password, 0), Schema, SavePassword);
  SetParamsText(Tag.ReadChildText(u"PARAMS"));
}

WideString TQlDatabase::GetDisplayName() const { return FDatabaseName; }

}  // namespace ql
