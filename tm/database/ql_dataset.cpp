/*
 * Reads tables and query results through an engine and lets callers walk, search and change them.
 * Open fills FRows with the whole result, or, when ForwardOnly is set, leaves one reused row in it
 * that a running statement refills on Next. Edits go into a separate buffer, and Post or Delete
 * builds the SQL, runs it and only then brings FRows and the Locate index into line. FCursor is a
 * bare pointer to a statement owned elsewhere, so EndCursor has to run before that statement is
 * dropped or executed again. Free functions at the end convert field text between code pages,
 * UTF-8 and wide strings.
 */
#include "tm/database/ql_dataset.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/code_pages.h"
#include "core/format.h"
#include "tm/database/sql_engine.h"
#include "tm/database/database_strings.h"

namespace ql {

namespace {

// Folds only A to Z, whatever the locale: "Id" equals "ID", while bytes of 0x80 and above must
// match exactly.
bool SameName(const AnsiString& A, const AnsiString& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           auto L = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
           return L(X) == L(Y);
         });
}


// Null equals only null. Two numbers compare as doubles, so integer 5 equals 5.0; a number against
// text falls through to the text comparison, so 5 equals "5". ValueForms must stay in step with
// these rules, or Locate's index would miss rows that a plain scan finds.
bool SameValue(const TQlVariant& A, const TQlVariant& B, bool CaseInsensitive) {
  if (A.IsNull() || B.IsNull()) return A.IsNull() && B.IsNull();
  if ((A.IsInteger() || A.IsFloat()) && (B.IsInteger() || B.IsFloat())) return A.AsFloat() == B.AsFloat();
  if ((A.IsInteger() || A.IsFloat()) != (B.IsInteger() || B.IsFloat())) {
    // A number against text: compare as the number's text.
  }
  if (CaseInsensitive) return WideSameText(A.AsWide(), B.AsWide());
  return A.AsString() == B.AsString();
}

// Case folding as WideSameText compares: two texts are the same text exactly when their
// foldings are equal. False when the text cannot be folded.
bool FoldCase(const WideString& Text, WideString& Folded) {
  // Folding can lengthen a text ("ß" becomes "ss"), hence the spare room. If that is still too
  // little, ICU reports the length it needs and the second attempt uses exactly that.
  Folded.resize(Text.size() + 8);
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    UErrorCode Error = U_ZERO_ERROR;
    const int32_t Length = u_strFoldCase(Folded.data(), static_cast<int32_t>(Folded.size()), Text.data(),
                                         static_cast<int32_t>(Text.size()), U_FOLD_CASE_DEFAULT, &Error);
    if (Error == U_BUFFER_OVERFLOW_ERROR) {
      Folded.resize(static_cast<size_t>(Length));
      continue;
    }
    if (U_FAILURE(Error) && Error != U_STRING_NOT_TERMINATED_WARNING) return false;
    Folded.resize(static_cast<size_t>(Length));
    return true;
  }
  return false;
}

// The forms under which Locate's index files a value, such that any two values SameValue takes
// as equal share one: null; a number by its value (with numbers) and by its text (with anything
// else); everything else by its text, folded when the comparison ignores case.
bool ValueForms(const TQlVariant& Value, bool CaseInsensitive, std::vector<std::string>& Forms) {
  // The leading letter keeps the kinds apart, so a null never meets the text "Z", which is filed
  // as "SZ". The number 5 gets two forms, "N" plus the bytes of its double and "S5"; the text "5"
  // gets only "S5", and that is where the two meet.
  Forms.clear();
  if (Value.IsNull()) {
    Forms.emplace_back("Z");
    return true;
  }
  if (Value.IsInteger() || Value.IsFloat()) {
    double Number = Value.AsFloat();
    if (Number == 0) Number = 0;  // -0 is 0
    std::string Form = "N";
    Form.append(reinterpret_cast<const char*>(&Number), sizeof Number);
    Forms.push_back(std::move(Form));
  }
  std::string Form = "S";
  if (CaseInsensitive) {
    WideString Folded;
    if (!FoldCase(Value.AsWide(), Folded)) return false;
    Form.append(reinterpret_cast<const char*>(Folded.data()), Folded.size() * sizeof(char16_t));
  } else {
    Form += Value.AsString();
  }
  Forms.push_back(std::move(Form));
  return true;
}

// Every combination of one form per field, each form with its length in front.
bool KeyForms(std::span<const TQlVariant* const> Values, bool CaseInsensitive, std::vector<std::string>& Keys) {
  // Starting from one empty key lets the first field's forms simply become the first keys. The
  // count multiplies with each field: two numeric fields with two forms each give four keys, a
  // text field adds none. With no fields the single empty key remains.
  Keys.assign(1, std::string());
  std::vector<std::string> Forms;
  for (const TQlVariant* Value : Values) {
    if (!ValueForms(*Value, CaseInsensitive, Forms)) return false;
    std::vector<std::string> Next;
    for (const std::string& Key : Keys)
      for (const std::string& Form : Forms) {
        // Without the length, the forms "Sa", "SbSc" and "SaSb", "Sc" would both join to "SaSbSc";
        // with it they begin with 2 and 4 and stay apart.
        const uint32_t Length = static_cast<uint32_t>(Form.size());
        std::string Combined = Key;
        Combined.append(reinterpret_cast<const char*>(&Length), sizeof Length);
        Combined += Form;
        Next.push_back(std::move(Combined));
      }
    Keys = std::move(Next);
  }
  return true;
}

}  // namespace

// The rows of a table dataset filed by the forms of their values in Locate's key fields; a
// bucket's rows are in ascending order.
struct TQlDataSet::TLocateIndex {
  // A row stands in several buckets when a key field is numeric, one for each combination KeyForms
  // makes.
  std::unordered_map<std::string, std::vector<size_t>> Rows;
};

// " a ; ;b" gives "a" and "b". When no ";" is left, End is the text's size, so Start moves one
// past it and the loop ends.
std::vector<AnsiString> SplitFieldNames(const AnsiString& Text) {
  std::vector<AnsiString> Names;
  size_t Start = 0;
  while (Start <= Text.size()) {
    const size_t End = std::min(Text.find(';', Start), Text.size());
    AnsiString Name = Text.substr(Start, End - Start);
    while (!Name.empty() && Name.front() == ' ') Name.erase(0, 1);
    while (!Name.empty() && Name.back() == ' ') Name.pop_back();
    if (!Name.empty()) Names.push_back(Name);
    Start = End + 1;
  }
  return Names;
}

// "a = :id OR b = ':no'" becomes "a = ? OR b = ':no'" with Names holding "id". A name used twice
// is listed twice, so Names has one entry for each "?" put in and its positions are the bind
// positions.
AnsiString ParseParamMarkers(const AnsiString& Sql, std::vector<AnsiString>& Names) {
  AnsiString Result;
  Result.reserve(Sql.size());
  Names.clear();
  const size_t N = Sql.size();
  for (size_t I = 0; I < N; ++I) {
    const char C = Sql[I];
    if (C == '\'' || C == '"' || C == '`') {
      // Copy the quoted text or name as it stands; a doubled quote stays inside it.
      Result += C;
      size_t J = I + 1;
      while (J < N) {
        Result += Sql[J];
        if (Sql[J] == C) {
          if (J + 1 < N && Sql[J + 1] == C) {
            Result += Sql[++J];
          } else {
            break;
          }
        } else if (Sql[J] == '\\' && C != '"' && J + 1 < N) {
          // Within single quotes and backticks a backslash takes the next character with it, so an
          // escaped quote does not end the text.
          Result += Sql[++J];
        }
        ++J;
      }
      I = J;
      continue;
    }
    if (C == ':' && I + 1 < N && Sql[I + 1] == ':') {
      Result += ':';
      ++I;
      continue;
    }
    if (C == ':' && I + 1 < N) {
      // Bytes of 0x80 and above count as part of the name, which keeps UTF-8 letters whole. A
      // colon with no name character after it falls through and is copied as it stands.
      size_t J = I + 1;
      while (J < N && (std::isalnum(static_cast<unsigned char>(Sql[J])) || Sql[J] == '_' || Sql[J] == '$' ||
                       static_cast<unsigned char>(Sql[J]) >= 0x80))
        ++J;
      if (J > I + 1) {
        Names.push_back(Sql.substr(I + 1, J - I - 1));
        Result += '?';
        I = J - 1;
        continue;
      }
    }
    Result += C;
  }
  return Result;
}

// ---- TQlField ---------------------------------------------------------------------------------------

void TQlField::SetValue(TQlVariant Value) { FDataSet->SetCurrentValue(FIndex, std::move(Value)); }

// ---- TQlDataSet -------------------------------------------------------------------------------------

TQlDataSet::TQlDataSet(TKind Kind) : FKind(Kind) {}
// Defined here because TLocateIndex is complete only in this file, and unique_ptr needs the
// complete type to delete it.
TQlDataSet::~TQlDataSet() = default;

// What was kept of the rows and the table for Locate and Post goes with them.
void TQlDataSet::ForgetRows() {
  FLocateFields.clear();
  FLocateIndex.reset();
  FPostKeyRead = false;
  FPostKey.clear();
  FPostSql.clear();
  FPostStatement.reset();
}

// The address alone does not identify an engine, since a new one may be allocated where the old
// one was; the serial number tells them apart. With the same engine and serial, the query's
// statement and a running forward-only read carry on.
void TQlDataSet::Attach(TQlSqlEngine* Engine) {
  // A new connection may stand where the old one stood: Post prepares its statement afresh.
  FPostSql.clear();
  FPostStatement.reset();
  if (Engine != FEngine || (Engine && Engine->Serial() != FEngineSerial)) {
    ForgetRows();
    EndCursor(FStatement.get());
    EndCursor(FTableStatement.get());
    FTableStatement.reset();
    FStatement.reset();
  }
  FEngine = Engine;
  FEngineSerial = Engine ? Engine->Serial() : 0;
}

void TQlDataSet::RequireEngine() const {
  if (!FEngine) throw QlDBException(res::SDataSetNotConnected);
}

void TQlDataSet::SetSQL(const AnsiString& Sql) {
  if (Active()) Close();
  FSql = Sql;
  // Must come before the reset, or FCursor would be left pointing at a destroyed statement.
  EndCursor(FStatement.get());
  FStatement.reset();
  std::vector<AnsiString> Names;
  FEngineSql = ParseParamMarkers(Sql, Names);
  std::vector<TQlParam> Old = std::move(FParams);
  FParams.clear();
  FMarkerParams.clear();
  // Markers whose names differ only in case share one parameter, under the first spelling. ":a,
  // :b, :A" gives the parameters a and b and the marker list 0, 1, 0.
  for (const AnsiString& Name : Names) {
    auto It = std::find_if(FParams.begin(), FParams.end(), [&](const TQlParam& P) { return SameName(P.Name, Name); });
    if (It == FParams.end()) {
      TQlParam Param;
      Param.Name = Name;
      FParams.push_back(Param);
      It = FParams.end() - 1;
    }
    FMarkerParams.push_back(static_cast<int>(It - FParams.begin()));
  }
}

// The pointer leads into FParams, which SetSQL rebuilds, so it must not be kept across a change of
// the statement.
TQlParam* TQlDataSet::FindParam(const AnsiString& Name) {
  for (TQlParam& P : FParams)
    if (SameName(P.Name, Name)) return &P;
  return nullptr;
}

TQlParam& TQlDataSet::ParamByName(const AnsiString& Name) {
  if (TQlParam* P = FindParam(Name)) return *P;
  throw QlDBException(Format(res::SParameterNotFound, {Utf8ToWide(Name)}));
}

// Turning this on prepares nothing yet; it makes RunQuery and Close keep the statement. Turning it
// off drops the statement at once and ends a forward-only read that was using it.
void TQlDataSet::SetPrepared(bool Value) {
  FPrepared = Value;
  if (Value) return;
  EndCursor(FStatement.get());
  FStatement.reset();
}

// Does nothing when already open. The state changes last, so if preparing or reading throws, the
// dataset still counts as inactive.
void TQlDataSet::Open() {
  if (Active()) return;
  RequireEngine();
  EndCursor(FCursor);
  ForgetRows();
  if (FKind == dkTable) OpenTable();
  else RunQuery(true);
  FRecNo = 0;
  FState = dsBrowse;
}

// An edit not yet posted is discarded. FCursor is cleared before the statements it may point to
// are released.
void TQlDataSet::Close() {
  ForgetRows();
  FCursor = nullptr;
  FCursorEof = true;
  FTableStatement.reset();
  FRows.clear();
  // Parked rather than destroyed: when a query is opened again with the same columns, ReadResult
  // takes these objects back, so TQlField pointers held by callers still work.
  FClosedFields = std::move(FFields);
  FFields.clear();
  FBuffer.clear();
  FRecNo = 0;
  FState = dsInactive;
  if (!FPrepared) FStatement.reset();
}

void TQlDataSet::ExecSQL() {
  RequireEngine();
  RunQuery(false);
}

void TQlDataSet::OpenTable() {
  // The name must be a table of the catalogue; the statement then uses the catalogue's spelling.
  FCatalogTable.clear();
  for (const AnsiString& Name : FEngine->TableNames())
    if (SameName(Name, TableName)) FCatalogTable = Name;
  if (FCatalogTable.empty()) throw QlDBException(Format(res::STableNotFound, {Utf8ToWide(TableName)}));
  const std::vector<TQlColumnInfo> Columns = FEngine->TableColumns(FCatalogTable);
  AnsiString Sql = "SELECT ";
  for (size_t I = 0; I < Columns.size(); ++I) Sql += (I ? ", " : "") + FEngine->QuoteName(Columns[I].Name);
  Sql += " FROM " + FEngine->QuoteName(FCatalogTable);
  auto Statement = FEngine->Prepare(Sql);
  Statement->Execute();
  FFields.clear();
  for (size_t I = 0; I < Columns.size(); ++I)
    FFields.push_back(std::make_unique<TQlField>(*this, static_cast<int>(I), Columns[I].Name, Columns[I].DataType,
                                                 Columns[I].Size));
  // The statement has to outlive this method when rows are fetched one by one, so the dataset
  // takes it over; otherwise it is drained into FRows and dropped on return.
  if (ForwardOnly) {
    FTableStatement = std::move(Statement);
    StartCursor(*FTableStatement);
    return;
  }
  FRows.clear();
  std::vector<TQlVariant> Row;
  while (Statement->Fetch(Row)) FRows.push_back(std::move(Row));
}

// Expects a statement that has already been executed. It fetches the first row at once, so
// FCursorEof tells straight away whether the result is empty.
void TQlDataSet::StartCursor(TQlSqlStatement& Statement) {
  FCursor = &Statement;
  FRows.resize(1);
  FRecNo = 0;
  FCursorEof = !FCursor->Fetch(FRows[0]);
}

// Does nothing unless Statement is the one being read, so callers can pass whichever statement
// they are about to drop, null included. Fields and state are left alone.
void TQlDataSet::EndCursor(const TQlSqlStatement* Statement) {
  if (!FCursor || FCursor != Statement) return;
  FCursor = nullptr;
  FCursorEof = true;
  FRows.clear();
  FRecNo = 0;
}

// With all rows in memory this is only a change of position. A forward-only read cannot go back,
// so it runs the statement again unless it still stands on the first row; an empty result is also
// run again.
void TQlDataSet::First() {
  if (!FCursor) {
    FRecNo = 0;
    return;
  }
  if (FRecNo == 0 && !FCursorEof) return;  // still on the first row
  FCursor->Execute();
  StartCursor(*FCursor);
}

// The value is not checked against the row count: at or past it, Eof is true and the fields read
// as null.
void TQlDataSet::SetRecNo(int Value) {
  RequireRandomAccess("SetRecNo");
  FRecNo = static_cast<size_t>(Value);
}

void TQlDataSet::RequireRandomAccess(const char* What) const {
  if (FCursor) throw EAssertionFailed((std::string(What) + " on a forward-only dataset").c_str(), __FILE__, __LINE__);
}

// Binds once per marker, not per parameter: with the marker list 0, 1, 0 the first parameter is
// bound at positions 0 and 2.
void TQlDataSet::BindParams() {
  for (size_t I = 0; I < FMarkerParams.size(); ++I) {
    const TQlParam& P = FParams[static_cast<size_t>(FMarkerParams[I])];
    // A text parameter declared as blob goes as bytes.
    if ((P.DataType == ftBlob || P.DataType == ftBytes || P.DataType == ftVarBytes || P.DataType == ftTypedBinary) &&
        P.Value.IsText())
      FStatement->Bind(static_cast<int>(I), TQlVariant(TQlBytes{P.Value.AsString()}));
    else
      FStatement->Bind(static_cast<int>(I), P.Value);
  }
}

// A forward-only read on this statement ends first, because executing again replaces the result it
// was reading. An already prepared statement is reused with freshly bound values; one that is not
// to be kept is dropped once its rows are in memory.
void TQlDataSet::RunQuery(bool WantRows) {
  EndCursor(FStatement.get());
  if (!FStatement) FStatement = FEngine->Prepare(FEngineSql);
  BindParams();
  FStatement->Execute();
  if (WantRows && ForwardOnly) {
    ReadResult(*FStatement);
    return;  // the statement is read row by row now and goes with Close
  }
  if (WantRows) ReadResult(*FStatement);
  if (!FPrepared) FStatement.reset();
}

void TQlDataSet::ReadResult(TQlSqlStatement& Statement) {
  const auto& Columns = Statement.Columns();
  // A statement run again mostly gives the columns it gave before: those fields are kept.
  if (FFields.empty()) FFields = std::move(FClosedFields);
  FClosedFields.clear();
  // Name, type and size must all agree, column by column. One difference rebuilds every field, and
  // TQlField pointers taken earlier are then no longer valid.
  bool Same = FFields.size() == Columns.size();
  for (size_t I = 0; Same && I < Columns.size(); ++I)
    Same = FFields[I]->FieldName == Columns[I].Name && FFields[I]->DataType == Columns[I].DataType &&
           FFields[I]->Size == Columns[I].Size;
  if (!Same) {
    FFields.clear();
    for (size_t I = 0; I < Columns.size(); ++I)
      FFields.push_back(std::make_unique<TQlField>(*this, static_cast<int>(I), Columns[I].Name, Columns[I].DataType,
                                                   Columns[I].Size));
  }
  if (ForwardOnly) {
    StartCursor(Statement);
    return;
  }
  FRows.clear();
  std::vector<TQlVariant> Row;
  while (Statement.Fetch(Row)) FRows.push_back(std::move(Row));
}

TQlField* TQlDataSet::FindField(const AnsiString& Name) {
  for (auto& F : FFields)
    if (SameName(F->FieldName, Name)) return F.get();
  return nullptr;
}

TQlField& TQlDataSet::FieldByName(const AnsiString& Name) {
  if (TQlField* F = FindField(Name)) return *F;
  throw QlDBException(Format(res::SFieldNotFound, {Utf8ToWide(Name)}));
}

std::vector<AnsiString> TQlDataSet::FieldNames() const {
  std::vector<AnsiString> Names;
  for (const auto& F : FFields) Names.push_back(F->FieldName);
  return Names;
}

// The edit buffer comes first, so during Edit or Append a field shows its pending value. Past the
// last row the shared static null is returned, which keeps the reference valid where there is no
// row to refer to.
const TQlVariant& TQlDataSet::OtherCurrentValue(int Index) const {
  static const TQlVariant Null;
  if (FState == dsEdit || FState == dsInsert) return FBuffer.at(static_cast<size_t>(Index));
  if (FCursor) return FCursorEof ? Null : FRows[0].at(static_cast<size_t>(Index));
  if (FRecNo >= FRows.size()) return Null;
  return FRows[FRecNo].at(static_cast<size_t>(Index));
}

// Touches only the buffer; FRows keeps the old row until Post. The flag decides whether Post names
// the column, even if the new value equals the old one.
void TQlDataSet::SetCurrentValue(int Index, TQlVariant Value) {
  if (FState != dsEdit && FState != dsInsert) throw QlDBException(res::SDataSetNotEditing);
  FBuffer.at(static_cast<size_t>(Index)) = std::move(Value);
  FChanged.at(static_cast<size_t>(Index)) = true;
}

// The first search for a key scans the rows and remembers the key; the second one with the same
// fields and case rule builds the index and uses it. A different key drops the index, so a single
// lookup never pays for building one.
bool TQlDataSet::Locate(const AnsiString& KeyFields, std::span<const TQlVariant> Values, bool CaseInsensitive) {
  RequireRandomAccess("Locate");
  const std::vector<AnsiString> Names = SplitFieldNames(KeyFields);
  std::vector<int> Indexes;
  // FieldByName is called for the exception it throws on an unknown name. The number stored here
  // is a placeholder that the loop below replaces with the field's position.
  for (const AnsiString& Name : Names) Indexes.push_back(FieldByName(Name).FieldName.empty() ? -1 : 0);
  for (size_t K = 0; K < Names.size(); ++K)
    for (size_t F = 0; F < FFields.size(); ++F)
      if (SameName(FFields[F]->FieldName, Names[K])) Indexes[K] = static_cast<int>(F);
  if (Values.size() < Names.size()) return false;
  // The index only narrows the candidates; this comparison decides for both the indexed search and
  // the scan.
  auto Matches = [&](size_t R) {
    for (size_t K = 0; K < Indexes.size(); ++K)
      if (!SameValue(FRows[R][static_cast<size_t>(Indexes[K])], Values[K], CaseInsensitive)) return false;
    return true;
  };
  // The same key asked for again (a run over another table's rows): file the rows by it once.
  const bool SameKey = Indexes == FLocateFields && CaseInsensitive == FLocateCaseInsensitive;
  if (!SameKey) {
    FLocateIndex.reset();
    FLocateFields = Indexes;
    FLocateCaseInsensitive = CaseInsensitive;
  } else if (!FLocateIndex) {
    FLocateIndex = std::make_unique<TLocateIndex>();
    // IndexRow resets the index when a row's text cannot be folded, which is why the loop tests it
    // each time.
    for (size_t R = 0; R < FRows.size() && FLocateIndex; ++R) IndexRow(R, true);
  }
  std::vector<std::string> Keys;
  std::vector<const TQlVariant*> Wanted;
  for (size_t K = 0; K < Indexes.size(); ++K) Wanted.push_back(&Values[K]);
  if (FLocateIndex && KeyForms(Wanted, CaseInsensitive, Keys)) {
    // Each matching row shares one of the combinations; the first one of them wins.
    size_t Found = FRows.size();
    for (const std::string& Key : Keys) {
      const auto It = FLocateIndex->Rows.find(Key);
      if (It == FLocateIndex->Rows.end()) continue;
      for (size_t R : It->second) {
        // Buckets ascend, so nothing further on can beat the row already found. With row 7 found
        // and a bucket of 3 and 9, row 3 is tested but 9 is not.
        if (R >= Found) break;
        if (Matches(R)) {
          Found = R;
          break;
        }
      }
    }
    // No scan is needed here: equal values share a form, so a match would have been in one of
    // these buckets.
    if (Found == FRows.size()) return false;
    FRecNo = Found;
    return true;
  }
  for (size_t R = 0; R < FRows.size(); ++R) {
    if (Matches(R)) {
      FRecNo = R;
      return true;
    }
  }
  return false;
}

// Files Row under its key forms (Add), or takes it out of them; a row whose forms cannot be made
// drops the index, and Locate reads row by row again.
void TQlDataSet::IndexRow(size_t Row, bool Add) {
  // Works on what FRows holds at the moment of the call, so a changed row must be taken out before
  // it is overwritten and filed again afterwards, as Post does.
  if (!FLocateIndex) return;
  std::vector<const TQlVariant*> Values;
  for (int F : FLocateFields) Values.push_back(&FRows[Row].at(static_cast<size_t>(F)));
  std::vector<std::string> Keys;
  if (!KeyForms(Values, FLocateCaseInsensitive, Keys)) {
    FLocateIndex.reset();
    return;
  }
  for (std::string& Key : Keys) {
    std::vector<size_t>& Rows = FLocateIndex->Rows[std::move(Key)];
    // The binary search keeps each bucket ascending, which Locate relies on to find the first
    // matching row.
    const auto At = std::lower_bound(Rows.begin(), Rows.end(), Row);
    if (Add && (At == Rows.end() || *At != Row)) Rows.insert(At, Row);
    if (!Add && At != Rows.end() && *At == Row) Rows.erase(At);
  }
}

// Throws for an unknown name; past the last row each value is null.
std::vector<TQlVariant> TQlDataSet::FieldValues(const std::vector<AnsiString>& Names) {
  std::vector<TQlVariant> Values;
  for (const AnsiString& Name : Names) Values.push_back(FieldByName(Name).Value());
  return Values;
}

// Also works before Open, when only TableName is known; the catalogue's spelling is what the
// engine is asked with.
std::vector<AnsiString> TQlDataSet::KeyFields() {
  RequireEngine();
  const AnsiString Table = FCatalogTable.empty() ? TableName : FCatalogTable;
  for (const AnsiString& Name : FEngine->TableNames())
    if (SameName(Name, Table)) return FEngine->KeyFields(Name);
  throw QlDBException(Format(res::STableNotFound, {Utf8ToWide(TableName)}));
}

void TQlDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  if (FKind != dkTable || ReadOnly) throw QlDBException(res::SDataSetReadOnly);
  RequireRandomAccess("Edit");
  if (FState != dsBrowse || FRecNo >= FRows.size()) throw QlDBException(res::SDataSetNotEditing);
  // Working on a copy lets Cancel simply drop it, and leaves the old key values in FRows for
  // Post's WHERE clause.
  FBuffer = FRows[FRecNo];
  FChanged.assign(FFields.size(), false);
  FState = dsEdit;
}

void TQlDataSet::Append() {
  if (FKind != dkTable || ReadOnly) throw QlDBException(res::SDataSetReadOnly);
  RequireRandomAccess("Append");
  if (FState == dsInactive) throw QlDBException(res::SDataSetNotEditing);
  // A pending change is written first, not lost; if that Post throws, no new row is begun.
  if (FState == dsEdit || FState == dsInsert) Post();
  FBuffer.assign(FFields.size(), TQlVariant());
  FChanged.assign(FFields.size(), false);
  FState = dsInsert;
}

// Append does not move FRecNo, so cancelling a new row returns to the row that was current before
// it.
void TQlDataSet::Cancel() {
  if (FState == dsEdit || FState == dsInsert) FState = dsBrowse;
  FBuffer.clear();
}

// FRows, the buffer and the state change only after Execute succeeds. If it throws, the edit is
// still pending and can be corrected and posted again, or cancelled.
void TQlDataSet::Post() {
  if (FState != dsEdit && FState != dsInsert) return;
  RequireEngine();
  std::vector<size_t> Columns;
  for (size_t I = 0; I < FFields.size(); ++I)
    if (FChanged[I]) Columns.push_back(I);
  if (FState == dsInsert) {
    AnsiString Sql = "INSERT INTO " + FEngine->QuoteName(FCatalogTable);
    AnsiString Names, Markers;
    // Only columns that were set are named, which leaves the others to the table's defaults.
    // Setting a and c gives "(a, c) VALUES (?, ?)", with the quoted names in place of a and c.
    for (size_t I : Columns) {
      Names += (Names.empty() ? "" : ", ") + FEngine->QuoteName(FFields[I]->FieldName);
      Markers += Markers.empty() ? "?" : ", ?";
    }
    Sql += Columns.empty() ? AnsiString(" DEFAULT VALUES") : " (" + Names + ") VALUES (" + Markers + ")";
    TQlSqlStatement& Statement = PostStatement(Sql);
    int P = 0;
    for (size_t I : Columns) Statement.Bind(P++, FBuffer[I]);
    Statement.Execute();
    FRows.push_back(FBuffer);
    FRecNo = FRows.size() - 1;
    IndexRow(FRecNo, true);
  } else if (!Columns.empty()) {
    if (!FPostKeyRead) {
      FPostKey = KeyFields();
      FPostKeyRead = true;
    }
    const std::vector<AnsiString>& Key = FPostKey;
    // Without a key there would be no WHERE clause, and the UPDATE would change every row of the
    // table.
    if (Key.empty()) throw QlDBException(Format(res::STableHasNoKey, {Utf8ToWide(FCatalogTable)}));
    AnsiString Sql = "UPDATE " + FEngine->QuoteName(FCatalogTable) + " SET ";
    for (size_t K = 0; K < Columns.size(); ++K)
      Sql += (K ? ", " : "") + FEngine->QuoteName(FFields[Columns[K]]->FieldName) + " = ?";
    std::vector<size_t> KeyIndexes;
    for (size_t K = 0; K < Key.size(); ++K) {
      Sql += (K ? " AND " : " WHERE ") + FEngine->QuoteName(Key[K]) + " = ?";
      // Called so that a key column missing from the fields throws; the loop below sets the real
      // position.
      KeyIndexes.push_back(static_cast<size_t>(FieldByName(Key[K]).FieldName.empty() ? 0 : 0));
      for (size_t F = 0; F < FFields.size(); ++F)
        if (SameName(FFields[F]->FieldName, Key[K])) KeyIndexes.back() = F;
    }
    TQlSqlStatement& Statement = PostStatement(Sql);
    int P = 0;
    for (size_t I : Columns) Statement.Bind(P++, FBuffer[I]);
    // The old key values come from FRows, not the buffer. If the key goes from 5 to 8, SET binds 8
    // and WHERE binds 5, so the row is still found. They are bound after the SET values because
    // the markers stand in that order.
    for (size_t I : KeyIndexes) Statement.Bind(P++, FRows[FRecNo][I]);
    Statement.Execute();
    IndexRow(FRecNo, false);
    FRows[FRecNo] = FBuffer;
    IndexRow(FRecNo, true);
  }
  FBuffer.clear();
  FState = dsBrowse;
}

// A pending edit is cancelled, not posted. After a cancelled Append, the row deleted is the one
// that was current before it.
void TQlDataSet::Delete() {
  RequireEngine();
  if (FKind != dkTable || ReadOnly) throw QlDBException(res::SDataSetReadOnly);
  RequireRandomAccess("Delete");
  if (FState == dsEdit || FState == dsInsert) Cancel();
  if (FState != dsBrowse || FRecNo >= FRows.size()) throw QlDBException(res::SDataSetNotEditing);
  if (!FPostKeyRead) {
    FPostKey = KeyFields();
    FPostKeyRead = true;
  }
  std::vector<size_t> Columns;
  if (FPostKey.empty()) {
    for (size_t F = 0; F < FFields.size(); ++F) Columns.push_back(F);
  } else {
    for (const AnsiString& Key : FPostKey)
      for (size_t F = 0; F < FFields.size(); ++F)
        if (SameName(FFields[F]->FieldName, Key)) Columns.push_back(F);
  }
  const std::vector<TQlVariant>& Row = FRows[FRecNo];
  AnsiString Sql = "DELETE FROM " + FEngine->QuoteName(FCatalogTable);
  // In SQL "= NULL" is never true, so a null is matched with IS NULL and takes no marker. Without
  // a key, a row (1, null, 'x') gives "a = ? AND b IS NULL AND c = ?", with 1 bound at 0 and 'x'
  // at 1; the binding loop has to skip the same nulls.
  for (size_t K = 0; K < Columns.size(); ++K)
    Sql += (K ? " AND " : " WHERE ") + FEngine->QuoteName(FFields[Columns[K]]->FieldName) +
           (Row[Columns[K]].IsNull() ? " IS NULL" : " = ?");
  TQlSqlStatement& Statement = PostStatement(Sql);
  int P = 0;
  for (size_t I : Columns)
    if (!Row[I].IsNull()) Statement.Bind(P++, Row[I]);
  Statement.Execute();
  // The rows after it move up by one: the index is made again when Locate next asks for it.
  FLocateIndex.reset();
  // With the remembered key gone too, the next Locate scans and the one after it builds the index.
  FLocateFields.clear();
  // FRecNo stays as it is and so names the following row; after deleting the last row, Eof is
  // true.
  FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(FRecNo));
}

// The statement of a Post, kept for the next Post with the same statement (rows of a run change
// the same columns).
TQlSqlStatement& TQlDataSet::PostStatement(const AnsiString& Sql) {
  // The reference holds until a different statement is asked for, the dataset is attached, or its
  // rows are forgotten. If Prepare throws, FPostStatement is left null, so the next call prepares
  // again.
  if (!FPostStatement || FPostSql != Sql) {
    FPostStatement.reset();
    FPostStatement = FEngine->Prepare(Sql);
    FPostSql = Sql;
  }
  return *FPostStatement;
}

// ---- field helpers -----------------------------------------------------------------------------------

WideString GetFieldUtf8Text(TQlDataSet& DataSet, const AnsiString& FieldName) {
  // A null field and an empty one both come back as an empty text.
  const TQlField& Field = DataSet.FieldByName(FieldName);
  if (Field.IsNull()) return {};
  return Utf8ToWide(Field.AsString());
}

// Like every SetValue, this throws unless the dataset is in Edit or Append.
void SetFieldUtf8Text(TQlDataSet& DataSet, const AnsiString& FieldName, WideStringView Text) {
  DataSet.FieldByName(FieldName).SetValue(TQlVariant(WideToUtf8(Text)));
}

// Narrower than TQlField::IsBlob in one respect: memo fields count as blobs there but as Unicode
// text here.
bool IsByteField(TFieldType DataType) {
  return DataType == ftBlob || DataType == ftBytes || DataType == ftVarBytes || DataType == ftTypedBinary ||
         DataType == ftGraphic;
}

// Text columns of our back-ends are Unicode (UTF-8 on the wire), so only byte columns hold text in
// a code page; converting Unicode columns through a code page would corrupt them.
WideString GetFieldWideText(TQlDataSet& DataSet, const AnsiString& FieldName, uint32_t CodePage) {
  WideString Text;
  ReadFieldWideText(DataSet.FieldByName(FieldName), CodePage, Text);
  return Text;
}

// The value's own kind counts as well as the column's type, so bytes arriving in a column not
// declared binary are still decoded with CodePage.
void ReadFieldWideText(const TQlField& Field, uint32_t CodePage, WideString& Text) {
  const TQlVariant& Value = Field.Value();
  if (Value.IsNull()) Text.clear();
  else if (IsByteField(Field.DataType) || Value.IsBytes()) Text = AnsiToWide(Value.AsString(), CodePage);
  else Value.AssignWideTo(Text);
}

// Here the column's type alone decides. Text for a byte column is encoded with CodePage and
// wrapped as bytes, so reading it back with the same code page goes through the matching
// conversion.
void SetFieldWideText(TQlDataSet& DataSet, const AnsiString& FieldName, WideStringView Text, uint32_t CodePage) {
  TQlField& Field = DataSet.FieldByName(FieldName);
  if (IsByteField(Field.DataType)) Field.SetValue(TQlVariant(TQlBytes{WideToAnsi(Text, CodePage)}));
  else Field.SetValue(TQlVariant(WideString(Text)));
}

}  // namespace ql
