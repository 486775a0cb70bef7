// A small dataset layer of our own over the engines: table datasets (every row of one table, found
// with Locate, changed with Edit/Append/Post) and query datasets (a statement with ":name"
// parameters, prepared once and run with new values). Table and column names always come from
// the catalogue and are quoted as identifiers; values always travel as bound parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_variant.h"
#include "tm/database/sql_engine.h"

namespace ql {

class TQlDataSet;

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

class TQlField {
 public:
  TQlField(TQlDataSet& DataSet, int Index, AnsiString Name, TFieldType DataType, int Size)
      : FieldName(std::move(Name)), DataType(DataType), Size(Size), FDataSet(&DataSet), FIndex(Index) {}
  const TQlVariant& Value() const;  // inline, after TQlDataSet
  void SetValue(TQlVariant Value);
  bool IsNull() const { return Value().IsNull(); }
  AnsiString AsString() const { return Value().AsString(); }
  // The field's place in its dataset's rows (see TQlDataSet::CursorRow).
  int Index() const { return FIndex; }
  bool IsBlob() const { return DataType == ftBlob || DataType == ftMemo || DataType == ftGraphic || DataType == ftFmtMemo; }

  AnsiString FieldName;
  TFieldType DataType;
  int Size;

 private:
  TQlDataSet* FDataSet;
  int FIndex;
};

// The field and index definitions the statement builder collects in a table dataset, from which
// the engines without CREATE TABLE make their tables.
struct TQlFieldDef {
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
};
struct TQlIndexDef {
  AnsiString Name;
  AnsiString Fields;  // ";"-separated (" + " for dBase)
  int Options = 0;    // ixPrimary, ixUnique, ...
};

struct TQlParam {
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  TQlVariant Value;
};

class TQlDataSet {
 public:
  enum TKind : uint8_t { dkTable, dkQuery };
  explicit TQlDataSet(TKind Kind);
  ~TQlDataSet();
  TQlDataSet(const TQlDataSet&) = delete;
  TQlDataSet& operator=(const TQlDataSet&) = delete;

  TKind Kind() const { return FKind; }
  // Binds the dataset to a live engine; a new engine drops a prepared statement.
  void Attach(TQlSqlEngine* Engine);
  TQlSqlEngine* Engine() const { return FEngine; }

  // Table datasets.
  AnsiString TableName;
  bool ReadOnly = false;
  // Opened for this connection's use alone (the table operations of the local tables ask it).
  bool Exclusive = false;
  std::vector<TQlFieldDef> FieldDefs;
  std::vector<TQlIndexDef> IndexDefs;
  // Set before Open for a read that passes over the rows once: each row is fetched into one
  // reused row instead of the whole result being held. First() runs the statement again;
  // RecordCount() counts the rows read so far; Locate, SetRecNo, Edit and Append are not
  // available.
  bool ForwardOnly = false;
  // Query datasets: the statement and its parameters, one per distinct ":name".
  const AnsiString& SQL() const { return FSql; }
  void SetSQL(const AnsiString& Sql);
  std::vector<TQlParam>& Params() { return FParams; }
  TQlParam* FindParam(const AnsiString& Name);
  TQlParam& ParamByName(const AnsiString& Name);
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value);

  void Open();
  void Close();
  // Runs a query that returns no rows.
  void ExecSQL();
  bool Active() const { return FState != dsInactive; }
  TDataSetState State() const { return FState; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TQlField& Field(int Index) { return *FFields.at(static_cast<size_t>(Index)); }
  // Case-insensitive; nullptr when absent.
  TQlField* FindField(const AnsiString& Name);
  TQlField& FieldByName(const AnsiString& Name);
  std::vector<AnsiString> FieldNames() const;

  int RecordCount() const { return static_cast<int>(FCursor ? FRecNo + (FCursorEof ? 0 : 1) : FRows.size()); }
  bool IsEmpty() const { return FCursor ? FRecNo == 0 && FCursorEof : FRows.empty(); }
  bool Eof() const { return FCursor ? FCursorEof : FRecNo >= FRows.size(); }
  void First();
  void Next() {
    if (!FCursor) {
      if (FRecNo < FRows.size()) ++FRecNo;
    } else if (!FCursorEof) {
      // A forward-only read: the next row into the same one.
      ++FRecNo;
      FCursorEof = !FCursor->Fetch(FRows[0]);
    }
  }
  // The values of the row a forward-only read stands on, by field index, while it browses; null
  // otherwise. They stay as they are until the dataset moves or changes state: a reader of many
  // fields of a row finds the row once.
  const TQlVariant* CursorRow() const {
    return FCursor && !FCursorEof && FState == dsBrowse && FRows[0].size() >= FFields.size() ? FRows[0].data()
                                                                                           : nullptr;
  }
  int RecNo() const { return static_cast<int>(FRecNo); }
  void SetRecNo(int Value);

  // Moves to the first row whose KeyFields (";"-separated) equal Values; text compared without
  // regard to case when CaseInsensitive. False (position kept) when there is none.
  bool Locate(const AnsiString& KeyFields, std::span<const TQlVariant> Values, bool CaseInsensitive);
  // Values of several fields (";"-separated) of the current row.
  std::vector<TQlVariant> FieldValues(const std::vector<AnsiString>& Names);

  void Edit();
  void Append();
  // Writes the pending edit (UPDATE by the table's key) or insert (INSERT) back to the table.
  void Post();
  void Cancel();
  // Deletes the current row from the table (by the table's key; a table without one by every
  // column) and moves to the row that followed it.
  void Delete();

  // The table's name as the catalogue spells it, once the dataset was opened.
  const AnsiString& CatalogTableName() const { return FCatalogTable; }
  // The key columns of the table from the catalogue (table datasets).
  std::vector<AnsiString> KeyFields();

 private:
  friend class TQlField;
  const TQlVariant& CurrentValue(int Index) const {
    // A forward-only read standing on a row (nearly every read of a scan): the value at once.
    if (FCursor && !FCursorEof && FState == dsBrowse && static_cast<size_t>(Index) < FRows[0].size())
      return FRows[0][static_cast<size_t>(Index)];
    return OtherCurrentValue(Index);
  }
  const TQlVariant& OtherCurrentValue(int Index) const;
  void SetCurrentValue(int Index, TQlVariant Value);
  void OpenTable();
  void RunQuery(bool WantRows);
  void BindParams();
  void ReadResult(TQlSqlStatement& Statement);
  void StartCursor(TQlSqlStatement& Statement);
  // Ends the forward-only read when it reads Statement (about to be dropped or run again).
  void EndCursor(const TQlSqlStatement* Statement);
  void RequireRandomAccess(const char* What) const;
  void RequireEngine() const;

  TKind FKind;
  TQlSqlEngine* FEngine = nullptr;
  uint64_t FEngineSerial = 0;  // FEngine's, telling a new engine at the old one's address
  AnsiString FSql;
  AnsiString FEngineSql;                 // the statement with "?" markers
  std::vector<int> FMarkerParams;        // for each marker, its parameter
  std::vector<TQlParam> FParams;
  bool FPrepared = false;
  std::unique_ptr<TQlSqlStatement> FStatement;
  AnsiString FCatalogTable;              // the table's name as the catalogue spells it
  std::vector<std::unique_ptr<TQlField>> FFields;
  // The fields of the last Close, taken again when the next result has the same columns.
  std::vector<std::unique_ptr<TQlField>> FClosedFields;
  std::vector<std::vector<TQlVariant>> FRows;  // a forward-only read holds the current row only
  size_t FRecNo = 0;
  // A forward-only read: the statement being read (FStatement, or FTableStatement of a table).
  TQlSqlStatement* FCursor = nullptr;
  std::unique_ptr<TQlSqlStatement> FTableStatement;
  bool FCursorEof = true;
  TDataSetState FState = dsInactive;
  std::vector<TQlVariant> FBuffer;       // the row being edited or inserted
  std::vector<bool> FChanged;
  // Locate: the key it was last asked for, and the index of the rows by that key once it was asked
  // again (kept up to date by Post).
  struct TLocateIndex;
  std::vector<int> FLocateFields;
  bool FLocateCaseInsensitive = false;
  std::unique_ptr<TLocateIndex> FLocateIndex;
  void IndexRow(size_t Row, bool Add);
  // Post: the table's key and the last statement, kept while the dataset is open.
  bool FPostKeyRead = false;
  std::vector<AnsiString> FPostKey;
  AnsiString FPostSql;
  std::unique_ptr<TQlSqlStatement> FPostStatement;
  TQlSqlStatement& PostStatement(const AnsiString& Sql);
  void ForgetRows();
};

// The names of a ";"-separated field list, blanks around each name dropped, empty ones left out.
std::vector<AnsiString> SplitFieldNames(const AnsiString& Text);

// Turns ":name" markers into "?" outside quoted texts and names; Names gets each marker's name in
// order. "::" stays a literal ":".
AnsiString ParseParamMarkers(const AnsiString& Sql, std::vector<AnsiString>& Names);

// The field helpers of the database layer.
WideString GetFieldUtf8Text(TQlDataSet& DataSet, const AnsiString& FieldName);
void SetFieldUtf8Text(TQlDataSet& DataSet, const AnsiString& FieldName, WideStringView Text);
// Byte columns (blobs, binary) hold text in a code page; every other text column is Unicode here.
bool IsByteField(TFieldType DataType);
WideString GetFieldWideText(TQlDataSet& DataSet, const AnsiString& FieldName, uint32_t CodePage);
// The same for a field at hand, into Text (its buffer reused).
void ReadFieldWideText(const TQlField& Field, uint32_t CodePage, WideString& Text);
void SetFieldWideText(TQlDataSet& DataSet, const AnsiString& FieldName, WideStringView Text, uint32_t CodePage);

inline const TQlVariant& TQlField::Value() const { return FDataSet->CurrentValue(FIndex); }

}  // namespace ql
