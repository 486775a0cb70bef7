/*
 * Keeps the rows of the translation-memory tables as record objects that can be made, copied,
 * compared, located, and moved to and from XML attributes, data sets and SQL statements. A single
 * kind table ties each table name to a class and a maker, and the factory at the end is the only
 * route to a record, because the constructors check a private token. Each class handles its own
 * fields and calls its ancestor for the rest. The order in which AddColumns lists names fixes the
 * XML attribute names, and -1 stands for a missing key, stored as NULL where a column allows it.
 */
#include "tm/tm_records.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/format.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/xml_tag.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/tm_locks.h"
#include "tm/tm_schema.h"
#include "tm/tm_common.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// The file name in the exception is that of this source, so callers pass their own __LINE__ to
// point at the place that failed. It never returns, which lets functions with a result end in it
// without a return statement.
[[noreturn]] void Unimplemented(const std::string& Message, int Line) {
  throw EAssertionFailed(Message.c_str(), __FILE__, Line);
}

[[noreturn]] void AbstractCall() { throw EAbstractError(res::STmAbstractCall); }

// ---- reading and writing columns ----

const TQlVariant& ValueOf(TQlDataSet& DataSet, const char* Column) { return DataSet.FieldByName(Column).Value(); }

// NULL gives IfNull, so each caller picks its own meaning for a missing value: -1 for keys, 0 for
// counts and flags. Text is accepted only if the whole of it is a number: "12" gives 12, while
// "12a" and an empty text give IfNull.
int IntOf(TQlDataSet& DataSet, const char* Column, int IfNull) {
  const TQlVariant& V = ValueOf(DataSet, Column);
  if (V.IsNull()) return IfNull;
  if (V.IsText() || V.IsWide()) {
    // A number kept as text (engines without column types): read its digits, else the default.
    const AnsiString T = V.AsString();
    // End stays at the start of the text when no digit was read, and stops at the first foreign
    // character otherwise. Both tests below are needed: the first rejects an empty text, the
    // second rejects trailing characters.
    char* End = nullptr;
    const long long N = std::strtoll(T.c_str(), &End, 10);
    return End != T.c_str() && *End == 0 ? static_cast<int>(N) : IfNull;
  }
  return static_cast<int>(V.AsInteger());
}

// Narrow text in the column is taken as UTF-8 and decoded, while a value that already arrives wide
// is passed on as it is. NULL and an empty text both come out empty, so a reader cannot tell them
// apart afterwards.
WideString Utf8Of(TQlDataSet& DataSet, const char* Column) {
  const TQlVariant& V = ValueOf(DataSet, Column);
  if (V.IsNull()) return {};
  if (V.IsWide()) return V.AsWide();
  return Utf8ToWide(V.AsString());
}

// Returns the column's text with no decoding here, for fields kept as narrow strings: language
// codes, the information table, map data and stored passwords.
AnsiString BytesOf(TQlDataSet& DataSet, const char* Column) { return ValueOf(DataSet, Column).AsString(); }

// Engines differ in how they hand back a time, so a real date value, a plain number and SQL text
// are tried in turn. Whatever fits none of these, NULL and unreadable text included, gives 0.
TDateTime DateOf(TQlDataSet& DataSet, const char* Column) {
  const TQlVariant& V = ValueOf(DataSet, Column);
  if (const auto* D = std::get_if<TQlDateTime>(&V.Value())) return D->Value;
  if (V.IsFloat() || V.IsInteger()) return V.AsFloat();
  TQlDateTime Value;
  if ((V.IsText() || V.IsWide()) && SqlTextToDateTime(V.AsString(), Value)) return Value.Value;
  return 0;
}

// Writes into the current row of the data set, so the caller must already have positioned it and
// put it in a state that accepts changes.
void Put(TQlDataSet& DataSet, const char* Column, TQlVariant Value) {
  DataSet.FieldByName(Column).SetValue(std::move(Value));
}
void PutUtf8(TQlDataSet& DataSet, const char* Column, WideStringView Text) { Put(DataSet, Column, WideToUtf8(Text)); }
void PutDate(TQlDataSet& DataSet, const char* Column, TDateTime Value) { Put(DataSet, Column, TQlDateTime{Value}); }

TQlVariant Utf8Value(WideStringView Text) { return TQlVariant(WideToUtf8(Text)); }

// "INSERT INTO T (A,B) VALUES (:A,:B)" for the parameters in their order. A table's inserts differ
// only by the leading ID (present unless the back-end hands it out), so the text is made once per
// table and number of parameters.
AnsiString InsertSql(const AnsiString& Table, const TTmParams& Params) {
  struct TMade {
    AnsiString Table;
    size_t Count;
    AnsiString Sql;
  };
  // The list belongs to the thread, so it needs no lock. A hit needs only the same table and the
  // same number of parameters; the names are not compared. Two inserts for one table with equally
  // many but different or reordered columns would therefore share the first one's text, so keep
  // one column order per table. The segment insert, for example, has 13 parameters without ID and
  // 14 with it.
  thread_local std::vector<TMade> Made;
  for (const TMade& M : Made)
    if (M.Count == Params.size() && M.Table == Table) return M.Sql;
  AnsiString Names, Markers;
  for (const TTmParam& P : Params) {
    Names += (Names.empty() ? "" : ",") + P.Name;
    Markers += (Markers.empty() ? ":" : ",:") + P.Name;
  }
  // The text is returned by value, so a later push_back that moves the list's elements cannot
  // disturb a caller.
  Made.push_back({Table, Params.size(), "INSERT INTO " + Table + " (" + Names + ") VALUES (" + Markers + ")"});
  return Made.back().Sql;
}

const TQlXmlAttributes& AttributesOf(const TQlXmlTag& Tag) { return Tag.Attributes(); }

// The record-class lock taken for one row operation.
const TQlClass* LockClass(const TTmBaseObject& Record) { return &Record.ClassType(); }

// ---- passwords ----

constexpr char HashPrefix[] = "$pbkdf2-sha256$";
// The count is written into each stored hash and read back from there, so changing it affects new
// passwords only. It must stay at or below the 10000000 that SplitStoredHash accepts.
constexpr int HashIterations = 100000;
// The salt's length is taken from the stored text when checking, so a different SaltSize leaves
// existing hashes usable. HashSize is compared with the stored hash, so changing it would make all
// existing hashes fail.
constexpr size_t SaltSize = 16, HashSize = 32;

// The hash of the upper-cased password (passwords have always matched without regard to case).
AnsiString PasswordHash(WideStringView Plain, const AnsiString& Salt, int Iterations) {
  return Pbkdf2Sha256(WideToUtf8(TmUpperCase(Plain)), Salt, Iterations, HashSize);
}

// Takes apart prefix, iterations, "$", salt in hex, "$", hash in hex. The prefix has 15
// characters, so with 100000 iterations A is 15, B is 21, the 32 salt digits start at 22, C is 54
// and the 64 hash digits start at 55. On false the output arguments may already be partly filled
// and must not be used.
bool SplitStoredHash(const AnsiString& Stored, int& Iterations, AnsiString& Salt, AnsiString& Hash) {
  if (Stored.rfind(HashPrefix, 0) != 0) return false;
  const size_t A = sizeof HashPrefix - 1;
  const size_t B = Stored.find('$', A);
  if (B == AnsiString::npos) return false;
  const size_t C = Stored.find('$', B + 1);
  if (C == AnsiString::npos) return false;
  // atoi gives 0 for text without digits, which the range test at the end then rejects along with
  // negative counts. The upper limit keeps a damaged count from turning one check into a very long
  // calculation.
  Iterations = std::atoi(Stored.substr(A, B - A).c_str());
  try {
    Salt = HexToBytes(Stored.substr(B + 1, C - B - 1));
    Hash = HexToBytes(Stored.substr(C + 1));
  } catch (const Exception&) {
    return false;
  }
  return Iterations > 0 && Iterations <= 10000000 && Hash.size() == HashSize;
}

// ---- the kind table ----

struct TKindRow {
  const char* Table;
  const TQlClass& (*Class)();
  std::unique_ptr<TTmBaseObject> (*Make)(const TTmToken&);
};

template <class T>
std::unique_ptr<TTmBaseObject> MakeRecord(const TTmToken& Token) {
  return std::make_unique<T>(Token);
}

// The one token that opens the record constructors. It is recognised by address, not by content,
// so another TTmToken does not work in its place; being in the unnamed namespace, it can be
// reached only from this source.
const TTmToken& FactoryToken() {
  static const TTmToken Token;
  return Token;
}

// A row's index is the record kind used throughout, so moving a row renumbers kinds. Order also
// matters for inheritance, since TmKindOfClass takes the first row that fits: TTmSegmentStemObject
// at index 17 must stay ahead of its ancestor TTmStemObject at 19, or segment stems would be taken
// for plain stems.
const std::array<TKindRow, TmKindCount>& KindTable() {
  static const std::array<TKindRow, TmKindCount> Rows = {{
      {"QLBLOCKWORD", &TTmBlockWordObject::StaticClass, &MakeRecord<TTmBlockWordObject>},
      {"QLCONNECTEDUSER", &TTmConnectedUserObject::StaticClass, &MakeRecord<TTmConnectedUserObject>},
      {"QLCONTEXT", &TTmContextObject::StaticClass, &MakeRecord<TTmContextObject>},
      {"QLCONTEXTLINK", &TTmContextLinkObject::StaticClass, &MakeRecord<TTmContextLinkObject>},
      {"QLDICTIONARY", &TTmDictionaryObject::StaticClass, &MakeRecord<TTmDictionaryObject>},
      {"QLDICTIONARYLANGUAGE", &TTmDictionaryLanguageObject::StaticClass, &MakeRecord<TTmDictionaryLanguageObject>},
      {"QLDOCUMENT", &TTmDocumentObject::StaticClass, &MakeRecord<TTmDocumentObject>},
      {"QLDOCUMENTLANGUAGE", &TTmDocumentLanguageObject::StaticClass, &MakeRecord<TTmDocumentLanguageObject>},
      {"QLINFORMATION", &TTmInformationObject::StaticClass, &MakeRecord<TTmInformationObject>},
      {"QLLANGUAGE", &TTmLanguageObject::StaticClass, &MakeRecord<TTmLanguageObject>},
      {"QLLOCK", &TTmLockObject::StaticClass, &MakeRecord<TTmLockObject>},
      {"QLMAP", &TTmMapObject::StaticClass, &MakeRecord<TTmMapObject>},
      {"QLMAPSHEADER", &TTmMapHeaderObject::StaticClass, &MakeRecord<TTmMapHeaderObject>},
      {"QLRULE", &TTmRuleObject::StaticClass, &MakeRecord<TTmRuleObject>},
      {"QLRULELIST", &TTmRuleListObject::StaticClass, &MakeRecord<TTmRuleListObject>},
      {"QLSEGMENT", &TTmSegmentObject::StaticClass, &MakeRecord<TTmSegmentObject>},
      {"QLSEGMENTLINK", &TTmSegmentLinkObject::StaticClass, &MakeRecord<TTmSegmentLinkObject>},
      {"QLSEGMENTSTEM", &TTmSegmentStemObject::StaticClass, &MakeRecord<TTmSegmentStemObject>},
      {"QLSTEMLINK", &TTmStemLinkObject::StaticClass, &MakeRecord<TTmStemLinkObject>},
      {"QLSTEM", &TTmStemObject::StaticClass, &MakeRecord<TTmStemObject>},
      {"QLUSER", &TTmUserObject::StaticClass, &MakeRecord<TTmUserObject>},
      {"QLWORD", &TTmWordObject::StaticClass, &MakeRecord<TTmWordObject>},
      {"QLWORDLINK", &TTmWordLinkObject::StaticClass, &MakeRecord<TTmWordLinkObject>},
  }};
  return Rows;
}

// The row of exactly this class (not an ancestor), or -1.
int ExactKind(const TQlClass& Class) {
  const auto& Rows = KindTable();
  for (int K = 0; K < TmKindCount; ++K)
    if (&Rows[static_cast<size_t>(K)].Class() == &Class) return K;
  return -1;
}

}  // namespace

// Turns the "no key" value -1 into NULL for columns that may be empty, such as STEMID or LOCKID.
// IntOf with a default of -1 does the reverse on reading, so the value survives a round trip; 0 is
// an ordinary key and is stored as 0.
TQlVariant TmNullableKey(int Value) { return Value == -1 ? TQlVariant() : TQlVariant(Value); }

// ---- TTmBaseObject -------------------------------------------------------------------------------

TTmBaseObject::TTmBaseObject(const TTmToken& Token) {
  if (&Token != &FactoryToken())
    Unimplemented("Cannot construct this object directly, use the class factory instead", __LINE__);
}

// Stands for "no shape yet". GetKind compares with its address and, on a match, works the kind out
// from the class instead of reading it from the shape.
const TTmBaseObject::TShape TTmBaseObject::NoShape;

// Builds the table name, kind and column list of all kinds once, on first use, and then hands out
// references that stay valid because the vector is not changed again. Kind is used as an index
// without a check, so it must lie between 0 and TmKindCount - 1.
const TTmBaseObject::TShape& TTmBaseObject::KindShape(int Kind) {
  static const std::vector<TShape> Shapes = [] {
    std::vector<TShape> Made(TmKindCount);
    for (size_t K = 0; K < Made.size(); ++K) {
      Made[K].Table = KindTable()[K].Table;
      Made[K].Kind = TmKindOfClass(KindTable()[K].Class());
      // Makes a temporary record just to ask it for its columns. It calls the maker directly, not
      // CreateTmObjectByClass, because that function needs KindShape and would re-enter this
      // initialisation. So AddColumns runs on a record without a shape and must not depend on one.
      KindTable()[K].Make(FactoryToken())->AddColumns(Made[K].Columns);
    }
    return Made;
  }();
  return Shapes[static_cast<size_t>(Kind)];
}

int TTmBaseObject::GetKind() const { return FShape == &NoShape ? TmKindOfClass(ClassType()) : FShape->Kind; }

// XML attributes are named by the column's position in the list, as decimal text. A rule lists id,
// name and char first, so "char" becomes "2". Reordering a list, or inserting a name before its
// end, therefore changes the meaning of XML already written. A name not in the list gives "-1".
WideString TTmBaseObject::GetColumnAttribute(std::string_view Column) const {
  const std::vector<AnsiString>& Columns = GetColumns();
  for (size_t I = 0; I < Columns.size(); ++I)
    if (Columns[I] == Column) return Utf8ToWide(std::to_string(I));
  return u"-1";
}

// The base versions of Locate and WriteEditFields throw, so a class must override them before its
// rows can be found or edited. The base ConfirmDelete agrees to the deletion, and the three after
// it do nothing, which lets a class leave out what it has no use for.
bool TTmBaseObject::Locate(TQlDataSet&) { AbstractCall(); }
void TTmBaseObject::WriteEditFields(TQlDataSet&) { AbstractCall(); }
bool TTmBaseObject::ConfirmDelete(int, int, const TTmConfirmDelete&) { return true; }
void TTmBaseObject::AddColumns(std::vector<AnsiString>&) const {}
void TTmBaseObject::ReadFromDataSet(TQlDataSet&) {}
void TTmBaseObject::WriteToDataSet(TQlDataSet&) const {}

// The lock object lives until the function ends, so finding and deleting the row happen under one
// lock and no other holder of it can move the cursor in between. A row that is not found is
// silently skipped.
void TTmBaseObject::DeleteRow(TQlDataSet& DataSet) {
  TTmLock Lock(LockClass(*this));
  if (Locate(DataSet)) DataSet.Delete();
}

// The result is the answer of ConfirmDelete, not proof of a deletion: it is also true when the row
// was not found. The two arguments are only passed through to the callback.
bool TTmBaseObject::DeleteRowChecked(TQlDataSet& DataSet, int Arg1, int Arg2, const TTmConfirmDelete& Callback) {
  // Taken with no record class, unlike the other row operations, and before the question is asked.
  // The callback therefore runs while the lock is held.
  TTmLock Lock(nullptr);
  const bool Answer = ConfirmDelete(Arg1, Arg2, Callback);
  if (Answer && Locate(DataSet)) DataSet.Delete();
  return Answer;
}

void TTmBaseObject::GetInsertStatement(AnsiString&, TTmParams&) const {
  Unimplemented(std::string("Unimplemented method for ") + ClassName(), __LINE__);
}

void TTmBaseObject::GetUpdateStatement(AnsiString&, TTmParams&) const { Unimplemented("Unimplemented method", __LINE__); }

// On false the record keeps the values it had, because reading starts only after Locate has found
// the row by the record's own key.
bool TTmBaseObject::ReadRow(TQlDataSet& DataSet) {
  TTmLock Lock(LockClass(*this));
  if (!Locate(DataSet)) return false;
  ReadFromDataSet(DataSet);
  return true;
}

// Finds the row by the record's key, then writes only the fields that WriteEditFields chooses, so
// key columns and creation data can stay untouched. The method itself makes no call to post the
// change.
bool TTmBaseObject::EditRow(TQlDataSet& DataSet) {
  TTmLock Lock(LockClass(*this));
  if (!Locate(DataSet)) return false;
  DataSet.Edit();
  WriteEditFields(DataSet);
  return true;
}

// ---- TTmIdObject ---------------------------------------------------------------------------------

void TTmIdObject::Assign(const TQlObject& Source) {
  if (const auto* S = dynamic_cast<const TTmIdObject*>(&Source)) {
    FId = S->FId;
    Identity = S->Identity;
  }
}

// Compares nothing but the ID, whatever the two classes are. Derived classes combine this with a
// cast to their own type and a comparison of their own fields.
bool TTmIdObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmIdObject*>(&Obj);
  return O && O->FId == FId;
}

void TTmIdObject::AddColumns(std::vector<AnsiString>& Columns) const { Columns.push_back("id"); }

// The -1 passed as the last argument is the same value ReadFromTag falls back to when the
// attribute is absent. The other classes pair their writing and reading defaults in the same way,
// so change both sides together.
void TTmIdObject::WriteAttributes(TQlXmlAttributes& A) const { A.WriteInteger(GetColumnAttribute("id"), FId, true, -1); }

void TTmIdObject::ReadFromTag(const TQlXmlTag& Tag) {
  FId = static_cast<int>(AttributesOf(Tag).ReadInteger(GetColumnAttribute("id"), -1));
}

void TTmIdObject::ReadFromDataSet(TQlDataSet& DataSet) { FId = IntOf(DataSet, "ID", -1); }

// With Identity set the back-end hands out the ID, so the column is left alone here, just as the
// insert statements leave it out.
void TTmIdObject::WriteToDataSet(TQlDataSet& DataSet) const {
  if (!Identity) Put(DataSet, "ID", FId);
}

bool TTmIdObject::Locate(TQlDataSet& DataSet) {
  const TQlVariant Key(FId);
  return DataSet.Locate("ID", std::span<const TQlVariant>(&Key, 1), false);
}

// The record, its ID and the two caller's arguments go to the callback, whose answer decides. An
// empty callback counts as consent.
bool TTmIdObject::ConfirmDelete(int Arg1, int Arg2, const TTmConfirmDelete& Callback) {
  return Callback ? Callback(*this, FId, Arg1, Arg2) : true;
}

// ---- TTmLinkObject -------------------------------------------------------------------------------

void TTmLinkObject::Assign(const TQlObject& Source) {
  if (const auto* S = dynamic_cast<const TTmLinkObject*>(&Source)) {
    FLeft = S->FLeft;
    FRight = S->FRight;
  }
}

// The class must be exactly the same. Links of different tables can hold the same pair of numbers,
// and without this test a word link 3-7 would equal a stem link 3-7.
bool TTmLinkObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmLinkObject*>(&Obj);
  return O && &O->ClassType() == &ClassType() && O->FLeft == FLeft && O->FRight == FRight;
}

void TTmLinkObject::AddColumns(std::vector<AnsiString>& Columns) const {
  Columns.push_back("left");
  Columns.push_back("right");
}

void TTmLinkObject::WriteAttributes(TQlXmlAttributes& A) const {
  A.WriteInteger(GetColumnAttribute("left"), FLeft, true, -1);
  A.WriteInteger(GetColumnAttribute("right"), FRight, true, -1);
}

void TTmLinkObject::ReadFromTag(const TQlXmlTag& Tag) {
  FLeft = static_cast<int>(AttributesOf(Tag).ReadInteger(GetColumnAttribute("left"), -1));
  FRight = static_cast<int>(AttributesOf(Tag).ReadInteger(GetColumnAttribute("right"), -1));
}

// The column names come from the concrete link class, so one implementation serves all link
// tables. In XML the same two values go by the fixed names "left" and "right".
void TTmLinkObject::ReadFromDataSet(TQlDataSet& DataSet) {
  FLeft = IntOf(DataSet, GetLeftColumn().c_str(), -1);
  FRight = IntOf(DataSet, GetRightColumn().c_str(), -1);
}

void TTmLinkObject::WriteToDataSet(TQlDataSet& DataSet) const {
  Put(DataSet, GetLeftColumn().c_str(), FLeft);
  Put(DataSet, GetRightColumn().c_str(), FRight);
}

bool TTmLinkObject::Locate(TQlDataSet& DataSet) {
  // The schema makes the link's two columns the table's first two.
  const TQlVariant Keys[2] = {TQlVariant(FLeft), TQlVariant(FRight)};
  return DataSet.Locate(GetLeftColumn() + ";" + GetRightColumn(), Keys, false);
}

// The two columns together are the key, so there is no ID and both values are always part of the
// insert.
void TTmLinkObject::GetInsertStatement(AnsiString& Sql, TTmParams& Params) const {
  Params = {{GetLeftColumn(), FLeft}, {GetRightColumn(), FRight}};
  Sql = InsertSql(GetTableName(), Params);
}

// ---- TTmAuthoredObject ---------------------------------------------------------------------------

TTmAuthoredObject::TTmAuthoredObject(const TTmToken& Token) : TTmIdObject(Token), Created(CurrentDateTime(false)) {}

void TTmAuthoredObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmAuthoredObject*>(&Source)) {
    Author = S->Author;
    Created = S->Created;
  }
}

bool TTmAuthoredObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmAuthoredObject*>(&Obj);
  return O && TTmIdObject::Equals(Obj) && O->Author == Author && O->Created == Created;
}

void TTmAuthoredObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  Columns.push_back("author");
  Columns.push_back("created");
}

void TTmAuthoredObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmIdObject::WriteAttributes(A);
  A.WriteInteger(GetColumnAttribute("author"), Author, true, -1);
  A.WriteDateTime(GetColumnAttribute("created"), Created, false, 0);
}

void TTmAuthoredObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmIdObject::ReadFromTag(Tag);
  Author = static_cast<int>(AttributesOf(Tag).ReadInteger(GetColumnAttribute("author"), -1));
  Created = AttributesOf(Tag).ReadDateTime(GetColumnAttribute("created"), 0);
}

void TTmAuthoredObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  Author = IntOf(DataSet, "AUTHORID", -1);
  Created = DateOf(DataSet, "CREATED");
}

void TTmAuthoredObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  Put(DataSet, "AUTHORID", Author);
  PutDate(DataSet, "CREATED", Created);
}

// Only the author can be changed in an existing row. CREATED is written by WriteToDataSet alone
// and so keeps its value through edits.
void TTmAuthoredObject::WriteEditFields(TQlDataSet& DataSet) { Put(DataSet, "AUTHORID", Author); }

// Stops at the first row Locate finds for this author and loads it into Record. If there is none,
// Record is left as it was.
bool TTmAuthoredObject::FindByAuthor(TTmAuthoredObject& Record, int AuthorId, TQlDataSet& DataSet) {
  const TQlVariant Key(AuthorId);
  if (!DataSet.Locate("AUTHORID", std::span<const TQlVariant>(&Key, 1), false)) return false;
  Record.ReadFromDataSet(DataSet);
  return true;
}

// ---- TTmEditObject -------------------------------------------------------------------------------

TTmEditObject::TTmEditObject(const TTmToken& Token) : TTmIdObject(Token), FChanged(CurrentDateTime(false)) {}

// Setting the value it already has does nothing, so OnChange fires only for a real change and a
// handler may set the same value again without looping. Reading and Assign write the field
// directly and therefore raise no event; SuppressChange silences the setters as well.
void TTmEditObject::SetEditor(int Value) {
  if (Value == FEditor) return;
  FEditor = Value;
  if (!SuppressChange && OnChange) OnChange(*this);
}

void TTmEditObject::SetChanged(TDateTime Value) {
  if (Value == FChanged) return;
  FChanged = Value;
  if (!SuppressChange && OnChange) OnChange(*this);
}

void TTmEditObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmEditObject*>(&Source)) {
    FEditor = S->FEditor;
    FChanged = S->FChanged;
  }
}

bool TTmEditObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmEditObject*>(&Obj);
  return O && TTmIdObject::Equals(Obj) && O->FEditor == FEditor && O->FChanged == FChanged;
}

void TTmEditObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  Columns.push_back("editor");
  Columns.push_back("changed");
}

void TTmEditObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmIdObject::WriteAttributes(A);
  A.WriteInteger(GetColumnAttribute("editor"), FEditor, true, -1);
  A.WriteDateTime(GetColumnAttribute("changed"), FChanged, false, 0);
}

void TTmEditObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmIdObject::ReadFromTag(Tag);
  FEditor = static_cast<int>(AttributesOf(Tag).ReadInteger(GetColumnAttribute("editor"), -1));
  FChanged = AttributesOf(Tag).ReadDateTime(GetColumnAttribute("changed"), 0);
}

void TTmEditObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  FEditor = IntOf(DataSet, "EDITORID", -1);
  FChanged = DateOf(DataSet, "CHANGED");
}

void TTmEditObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  WriteEditColumns(DataSet);
}

// The two columns that both a new row and an edited row need. It is const and separate so that
// WriteToDataSet and the WriteEditFields of derived classes can share it; the ID is not among
// them, since an edit must not alter the key.
void TTmEditObject::WriteEditColumns(TQlDataSet& DataSet) const {
  PutDate(DataSet, "CHANGED", FChanged);
  Put(DataSet, "EDITORID", FEditor);
}

// ---- TTmStemmedObject ----------------------------------------------------------------------------

void TTmStemmedObject::Assign(const TQlObject& Source) {
  TTmEditObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmStemmedObject*>(&Source)) {
    Data = S->Data;
    Language = S->Language;
    Lock = S->Lock;
    Native = S->Native;
    Node = S->Node;
    Status = S->Status;
    Stem = S->Stem;
  }
}

bool TTmStemmedObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmStemmedObject*>(&Obj);
  return O && TTmEditObject::Equals(Obj) && O->Node == Node && O->Stem == Stem && O->Data == Data &&
         O->Status == Status && O->Lock == Lock && O->Language == Language && O->Native == Native;
}

// With id, editor and changed in front, these names take positions 3 to 9: data is "3" and stem is
// "9". WriteAttributes may write them in another order, because each attribute is looked up by
// name and only this list decides its number.
void TTmStemmedObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmEditObject::AddColumns(Columns);
  for (const char* C : {"data", "lang", "lock", "native", "node", "status", "stem"}) Columns.push_back(C);
}

void TTmStemmedObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmEditObject::WriteAttributes(A);
  A.WriteInteger(GetColumnAttribute("node"), Node, true, -1);
  A.WriteInteger(GetColumnAttribute("stem"), Stem, true, -1);
  A.WriteString(GetColumnAttribute("data"), Data, true, {});
  A.WriteInteger(GetColumnAttribute("lang"), Language, true, -1);
  A.WriteInteger(GetColumnAttribute("status"), Status, true, 0);
  A.WriteBoolean(GetColumnAttribute("native"), Native, true, false);
  A.WriteInteger(GetColumnAttribute("lock"), Lock, true, -1);
}

void TTmStemmedObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmEditObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = AttributesOf(Tag);
  Node = static_cast<int>(A.ReadInteger(GetColumnAttribute("node"), -1));
  Stem = static_cast<int>(A.ReadInteger(GetColumnAttribute("stem"), -1));
  Data = A.ReadString(GetColumnAttribute("data"));
  Language = static_cast<int>(A.ReadInteger(GetColumnAttribute("lang"), -1));
  Status = static_cast<uint8_t>(A.ReadInteger(GetColumnAttribute("status"), 0));
  Native = A.ReadBoolean(GetColumnAttribute("native"), false);
  Lock = static_cast<int>(A.ReadInteger(GetColumnAttribute("lock"), -1));
}

// NULL in STEMID or LOCKID comes back as -1, matching what TmNullableKey wrote. NATIVE is a number
// in the table, and any value other than 0 counts as true.
void TTmStemmedObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmEditObject::ReadFromDataSet(DataSet);
  Node = IntOf(DataSet, "NODE", -1);
  Stem = IntOf(DataSet, "STEMID", -1);
  Data = Utf8Of(DataSet, "DATA");
  Language = IntOf(DataSet, "LANGID", -1);
  Status = static_cast<uint8_t>(IntOf(DataSet, "STATUS", 0));
  Native = IntOf(DataSet, "NATIVE", 0) != 0;
  Lock = IntOf(DataSet, "LOCKID", -1);
}

void TTmStemmedObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmEditObject::WriteToDataSet(DataSet);
  Put(DataSet, "NODE", Node);
  Put(DataSet, "STEMID", TmNullableKey(Stem));
  PutUtf8(DataSet, "DATA", Data);
  Put(DataSet, "LANGID", Language);
  Put(DataSet, "STATUS", int{Status});
  Put(DataSet, "NATIVE", Native ? 1 : 0);
  Put(DataSet, "LOCKID", TmNullableKey(Lock));
}

// Leaves out NODE and LANGID, so an edit cannot move a row to another node or language; those two
// are set only when the row is first written.
void TTmStemmedObject::WriteEditFields(TQlDataSet& DataSet) {
  WriteEditColumns(DataSet);
  Put(DataSet, "STEMID", TmNullableKey(Stem));
  PutUtf8(DataSet, "DATA", Data);
  Put(DataSet, "STATUS", int{Status});
  Put(DataSet, "NATIVE", Native ? 1 : 0);
  Put(DataSet, "LOCKID", TmNullableKey(Lock));
}

// Looks the row up by the record's own Data and Language, so set these first. On a hit the whole
// record, ID included, is overwritten from the row and the ID returned; on a miss it returns -1
// and changes nothing.
int TTmStemmedObject::FindByDataAndLanguage(TQlDataSet& DataSet) {
  TTmLock Guard(LockClass(*this));
  // The column holds UTF-8: the key is compared in that form too.
  const TQlVariant Keys[2] = {Utf8Value(Data), TQlVariant(Language)};
  if (!DataSet.Locate("DATA;LANGID", Keys, true)) return -1;
  ReadFromDataSet(DataSet);
  return FId;
}

// ---- TTmLDependentObject -------------------------------------------------------------------------

void TTmLDependentObject::Assign(const TQlObject& Source) {
  TTmAuthoredObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmLDependentObject*>(&Source)) {
    Language = S->Language;
    Name = S->Name;
    Description = S->Description;
  }
}

// The exact class is compared because contexts, dictionaries and rule lists share this
// implementation. Otherwise a context and a dictionary with equal fields would count as the same
// record.
bool TTmLDependentObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmLDependentObject*>(&Obj);
  return O && &O->ClassType() == &ClassType() && TTmAuthoredObject::Equals(Obj) && O->Language == Language &&
         O->Name == Name && O->Description == Description;
}

void TTmLDependentObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmAuthoredObject::AddColumns(Columns);
  for (const char* C : {"description", "lang", "name"}) Columns.push_back(C);
}

void TTmLDependentObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmAuthoredObject::WriteAttributes(A);
  A.WriteInteger(GetColumnAttribute("lang"), Language, true, -1);
  A.WriteString(GetColumnAttribute("name"), Name, true, {});
  A.WriteString(GetColumnAttribute("description"), Description, true, {});
}

void TTmLDependentObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmAuthoredObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = AttributesOf(Tag);
  Language = static_cast<int>(A.ReadInteger(GetColumnAttribute("lang"), -1));
  Name = A.ReadString(GetColumnAttribute("name"));
  Description = A.ReadString(GetColumnAttribute("description"));
}

void TTmLDependentObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmAuthoredObject::ReadFromDataSet(DataSet);
  Language = IntOf(DataSet, "LANGID", -1);
  Name = Utf8Of(DataSet, "NAME");
  Description = Utf8Of(DataSet, "DESCR");
}

void TTmLDependentObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmAuthoredObject::WriteToDataSet(DataSet);
  Put(DataSet, "LANGID", Language);
  PutUtf8(DataSet, "NAME", Name);
  PutUtf8(DataSet, "DESCR", Description);
}

// Searches by Name alone, without regard to Language, and loads the row found into this record.
// The result is its ID, or -1 with the record unchanged.
int TTmLDependentObject::FindByName(TQlDataSet& DataSet) {
  TTmLock Guard(LockClass(*this));
  const TQlVariant Key = Utf8Value(Name);
  if (!DataSet.Locate("NAME", std::span<const TQlVariant>(&Key, 1), true)) return -1;
  ReadFromDataSet(DataSet);
  return FId;
}

// ---- TTmBlockWordObject --------------------------------------------------------------------------

TTmBlockWordObject::TTmBlockWordObject(const TTmToken& Token) : TTmBaseObject(Token) {}

void TTmBlockWordObject::Assign(const TQlObject& Source) {
  if (const auto* S = dynamic_cast<const TTmBlockWordObject*>(&Source)) {
    Language = S->Language;
    Data = S->Data;
    Count = S->Count;
  }
}

// Count is left out on purpose of identity: language and text are the key, the same pair Locate
// uses, so two records for one word are equal even when their counts differ.
bool TTmBlockWordObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmBlockWordObject*>(&Obj);
  return O && O->Language == Language && O->Data == Data;
}

void TTmBlockWordObject::AddColumns(std::vector<AnsiString>& Columns) const {
  for (const char* C : {"lang", "data", "count"}) Columns.push_back(C);
}

void TTmBlockWordObject::WriteAttributes(TQlXmlAttributes& A) const {
  A.WriteInteger(GetColumnAttribute("lang"), Language, true, -1);
  A.WriteString(GetColumnAttribute("data"), Data, true, {});
  A.WriteInteger(GetColumnAttribute("count"), Count, true, 0);
}

void TTmBlockWordObject::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = AttributesOf(Tag);
  Language = static_cast<int>(A.ReadInteger(GetColumnAttribute("lang"), -1));
  Data = A.ReadString(GetColumnAttribute("data"));
  Count = static_cast<int>(A.ReadInteger(GetColumnAttribute("count"), 0));
}

void TTmBlockWordObject::ReadFromDataSet(TQlDataSet& DataSet) {
  Language = IntOf(DataSet, "LANGID", -1);
  Data = Utf8Of(DataSet, "DATA");
  Count = IntOf(DataSet, "REF", 0);
}

void TTmBlockWordObject::WriteToDataSet(TQlDataSet& DataSet) const {
  Put(DataSet, "LANGID", Language);
  PutUtf8(DataSet, "DATA", Data);
  Put(DataSet, "REF", Count);
}

// The count, column REF, is the only value that may change in an existing row. The other two form
// the key by which EditRow has just found it.
void TTmBlockWordObject::WriteEditFields(TQlDataSet& DataSet) { Put(DataSet, "REF", Count); }

bool TTmBlockWordObject::Locate(TQlDataSet& DataSet) {
  const TQlVariant Keys[2] = {TQlVariant(Language), Utf8Value(Data)};
  return DataSet.Locate("LANGID;DATA", Keys, false);
}

// ---- TTmConnectedUserObject ----------------------------------------------------------------------

TTmConnectedUserObject::TTmConnectedUserObject(const TTmToken& Token)
    : TTmBaseObject(Token), Created(CurrentDateTime(false)) {}

void TTmConnectedUserObject::Assign(const TQlObject& Source) {
  if (const auto* S = dynamic_cast<const TTmConnectedUserObject*>(&Source)) {
    User = S->User;
    Created = S->Created;
  }
}

bool TTmConnectedUserObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmConnectedUserObject*>(&Obj);
  return O && O->User == User && O->Created == Created;
}

void TTmConnectedUserObject::ReadFromDataSet(TQlDataSet& DataSet) {
  User = IntOf(DataSet, "USERID", -1);
  Created = DateOf(DataSet, "CREATED");
}

void TTmConnectedUserObject::WriteToDataSet(TQlDataSet& DataSet) const {
  Put(DataSet, "USERID", User);
  PutDate(DataSet, "CREATED", Created);
}

// Walks the rows from 0 and needs both user and time to match exactly. The cursor is moved on the
// way: it stays on the matching row, which DeleteRow relies on, or on the last row looked at if
// none matches.
bool TTmConnectedUserObject::Locate(TQlDataSet& DataSet) {
  // The time may come back as text: each row's value is compared as read back.
  for (int R = 0; R < DataSet.RecordCount(); ++R) {
    DataSet.SetRecNo(R);
    if (IntOf(DataSet, "USERID", -1) == User && DateOf(DataSet, "CREATED") == Created) return true;
  }
  return false;
}

// ---- the language-dependent rows -----------------------------------------------------------------

TTmContextObject::TTmContextObject(const TTmToken& Token) : TTmLDependentObject(Token) {}
TTmDictionaryObject::TTmDictionaryObject(const TTmToken& Token) : TTmLDependentObject(Token) {}
TTmRuleListObject::TTmRuleListObject(const TTmToken& Token) : TTmLDependentObject(Token) {}
TTmLockObject::TTmLockObject(const TTmToken& Token) : TTmAuthoredObject(Token) {}
TTmWordObject::TTmWordObject(const TTmToken& Token) : TTmStemmedObject(Token) {}
TTmContextLinkObject::TTmContextLinkObject(const TTmToken& Token) : TTmLinkObject(Token) {}
TTmDictionaryLanguageObject::TTmDictionaryLanguageObject(const TTmToken& Token) : TTmLinkObject(Token) {}
TTmDocumentLanguageObject::TTmDocumentLanguageObject(const TTmToken& Token) : TTmLinkObject(Token) {}
TTmSegmentLinkObject::TTmSegmentLinkObject(const TTmToken& Token) : TTmLinkObject(Token) {}
TTmStemLinkObject::TTmStemLinkObject(const TTmToken& Token) : TTmLinkObject(Token) {}
TTmWordLinkObject::TTmWordLinkObject(const TTmToken& Token) : TTmLinkObject(Token) {}
// Derives from TTmStemObject and reuses all its fields and methods. This is why the order of rows
// in the kind table and the exact class test in TTmStemObject::Equals matter.
TTmSegmentStemObject::TTmSegmentStemObject(const TTmToken& Token) : TTmStemObject(Token) {}

TTmDocumentObject::TTmDocumentObject(const TTmToken& Token) : TTmLDependentObject(Token) {}

void TTmDocumentObject::Assign(const TQlObject& Source) {
  TTmLDependentObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmDocumentObject*>(&Source)) RuleList = S->RuleList;
}

bool TTmDocumentObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmDocumentObject*>(&Obj);
  return O && TTmLDependentObject::Equals(Obj) && O->RuleList == RuleList;
}

void TTmDocumentObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmLDependentObject::AddColumns(Columns);
  Columns.push_back("rulelist");
}

void TTmDocumentObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmLDependentObject::WriteAttributes(A);
  A.WriteInteger(GetColumnAttribute("rulelist"), RuleList, true, -1);
}

void TTmDocumentObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmLDependentObject::ReadFromTag(Tag);
  RuleList = static_cast<int>(AttributesOf(Tag).ReadInteger(GetColumnAttribute("rulelist"), -1));
}

void TTmDocumentObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmLDependentObject::ReadFromDataSet(DataSet);
  RuleList = IntOf(DataSet, "RULELISTID", -1);
}

// A document without a rule list has RuleList -1, which is stored as NULL and read back as -1.
void TTmDocumentObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmLDependentObject::WriteToDataSet(DataSet);
  Put(DataSet, "RULELISTID", TmNullableKey(RuleList));
}

// ---- TTmInformationObject ------------------------------------------------------------------------

TTmInformationObject::TTmInformationObject(const TTmToken& Token) : TTmBaseObject(Token) {}

void TTmInformationObject::Assign(const TQlObject& Source) {
  if (const auto* S = dynamic_cast<const TTmInformationObject*>(&Source)) {
    Name = S->Name;
    Data = S->Data;
  }
}

bool TTmInformationObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmInformationObject*>(&Obj);
  return O && O->Name == Name && O->Data == Data;
}

void TTmInformationObject::AddColumns(std::vector<AnsiString>& Columns) const {
  Columns.push_back("name");
  Columns.push_back("data");
}

// Both fields are narrow strings in memory and in the table, so they are widened for XML and
// narrowed again in ReadFromTag. Both directions must use the same code page argument, or text
// outside ASCII would change on a round trip.
void TTmInformationObject::WriteAttributes(TQlXmlAttributes& A) const {
  A.WriteString(GetColumnAttribute("name"), AnsiToWide(Name, 0), true, {});
  A.WriteString(GetColumnAttribute("data"), AnsiToWide(Data, 0), true, {});
}

void TTmInformationObject::ReadFromTag(const TQlXmlTag& Tag) {
  Name = WideToAnsi(AttributesOf(Tag).ReadString(GetColumnAttribute("name")), 0);
  Data = WideToAnsi(AttributesOf(Tag).ReadString(GetColumnAttribute("data")), 0);
}

void TTmInformationObject::ReadFromDataSet(TQlDataSet& DataSet) {
  Name = BytesOf(DataSet, "NAME");
  Data = BytesOf(DataSet, "DATA");
}

void TTmInformationObject::WriteToDataSet(TQlDataSet& DataSet) const {
  Put(DataSet, "NAME", Name);
  Put(DataSet, "DATA", Data);
}

// NAME is the key that Locate searches by, so an edit replaces only the data belonging to it.
void TTmInformationObject::WriteEditFields(TQlDataSet& DataSet) { Put(DataSet, "DATA", Data); }

bool TTmInformationObject::Locate(TQlDataSet& DataSet) {
  const TQlVariant Key(Name);
  return DataSet.Locate("NAME", std::span<const TQlVariant>(&Key, 1), false);
}

// ---- TTmLanguageObject ---------------------------------------------------------------------------

TTmLanguageObject::TTmLanguageObject(const TTmToken& Token) : TTmIdObject(Token) {}

void TTmLanguageObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmLanguageObject*>(&Source)) {
    Lang = S->Lang;
    Country = S->Country;
    Script = S->Script;
    Variant = S->Variant;
    DefaultCountry = S->DefaultCountry;
  }
}

bool TTmLanguageObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmLanguageObject*>(&Obj);
  return O && TTmIdObject::Equals(Obj) && O->Lang == Lang && O->Country == Country && O->Script == Script &&
         O->Variant == Variant && O->DefaultCountry == DefaultCountry;
}

// DefaultCountry is not listed, because it is not stored anywhere: it follows from the other
// fields and is worked out again after reading.
void TTmLanguageObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  for (const char* C : {"lang", "country", "script", "variant"}) Columns.push_back(C);
}

void TTmLanguageObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmIdObject::WriteAttributes(A);
  A.WriteString(GetColumnAttribute("lang"), AnsiToWide(Lang, 0), true, {});
  A.WriteString(GetColumnAttribute("country"), AnsiToWide(Country, 0), true, {});
  A.WriteString(GetColumnAttribute("script"), AnsiToWide(Script, 0), true, {});
  A.WriteString(GetColumnAttribute("variant"), AnsiToWide(Variant, 0), true, {});
}

void TTmLanguageObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmIdObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = AttributesOf(Tag);
  Lang = WideToAnsi(A.ReadString(GetColumnAttribute("lang")), 0);
  Country = WideToAnsi(A.ReadString(GetColumnAttribute("country")), 0);
  Script = WideToAnsi(A.ReadString(GetColumnAttribute("script")), 0);
  Variant = WideToAnsi(A.ReadString(GetColumnAttribute("variant")), 0);
  UpdateDefaultCountry();
}

namespace {
// An empty country, script or variant is kept in the table as "$" and turned back here on reading.
// A language "en" with nothing else is the row en, $, $, $. XML keeps the empty texts as they are,
// so only data set code may use this pair.
AnsiString FromDollar(AnsiString Text) { return Text == "$" ? AnsiString() : Text; }
AnsiString ToDollar(const AnsiString& Text) { return Text.empty() ? AnsiString("$") : Text; }
}  // namespace

void TTmLanguageObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  Lang = BytesOf(DataSet, "LANG");
  Country = FromDollar(BytesOf(DataSet, "COUNTRY"));
  Script = FromDollar(BytesOf(DataSet, "SCRIPT"));
  Variant = FromDollar(BytesOf(DataSet, "VARIANT"));
  UpdateDefaultCountry();
}

void TTmLanguageObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  Put(DataSet, "LANG", Lang);
  Put(DataSet, "COUNTRY", ToDollar(Country));
  Put(DataSet, "SCRIPT", ToDollar(Script));
  Put(DataSet, "VARIANT", ToDollar(Variant));
}

// Joins language, country and variant with an underscore. The script is not part of the name, so
// two records that differ only in script have the same name.
AnsiString TTmLanguageObject::GetName() const { return JoinCultureName(Lang, Country, Variant, '_'); }

// Splits a culture name into its parts and replaces all four fields together. The parser gives the
// script as a number, which is turned into its code because Script holds the code; the
// default-country flag is renewed last, when all parts are in place.
void TTmLanguageObject::SetId(std::string_view CultureId) {
  std::string L, C, V;
  uint8_t S = 0;
  ParseCultureId(CultureId, L, C, V, S);
  Lang = L;
  Country = C;
  Variant = V;
  Script = GetScriptCode(S);
  UpdateDefaultCountry();
}

// True when Country is the one the locale tables give for this language and script. It depends on
// Lang, Country and Script, so code that sets one of these fields directly must call it
// afterwards, as the readers and SetId do.
void TTmLanguageObject::UpdateDefaultCountry() {
  DefaultCountry = Country == GetDefaultCountry(Lang, FindScriptByCode(Script, 0));
}

// All four parts make up the key, and the last three must be searched in their "$" form, since
// that is what the columns contain. An empty text as key would not equal the stored "$".
int TTmLanguageObject::FindLanguage(TQlDataSet& DataSet) {
  TTmLock Guard(LockClass(*this));
  const TQlVariant Keys[4] = {TQlVariant(Lang), TQlVariant(ToDollar(Country)), TQlVariant(ToDollar(Script)),
                              TQlVariant(ToDollar(Variant))};
  if (!DataSet.Locate("LANG;COUNTRY;SCRIPT;VARIANT", Keys, true)) return -1;
  ReadFromDataSet(DataSet);
  return FId;
}

// ---- TTmMapObject, TTmMapHeaderObject ------------------------------------------------------------

TTmMapObject::TTmMapObject(const TTmToken& Token) : TTmIdObject(Token) {}

void TTmMapObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmMapObject*>(&Source)) {
    Data = S->Data;
    Header = S->Header;
  }
}

bool TTmMapObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmMapObject*>(&Obj);
  return O && TTmIdObject::Equals(Obj) && O->Data == Data && O->Header == Header;
}

void TTmMapObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  Columns.push_back("data");
  Columns.push_back("header");
}

void TTmMapObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  Header = IntOf(DataSet, "HEADERID", -1);
  Data = BytesOf(DataSet, "DATA");
}

// Data is wrapped as TQlBytes, which marks it as binary and not as text; it may hold arbitrary
// bytes that a text conversion would damage.
void TTmMapObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  Put(DataSet, "HEADERID", Header);
  Put(DataSet, "DATA", TQlBytes{Data});
}

TTmMapHeaderObject::TTmMapHeaderObject(const TTmToken& Token) : TTmEditObject(Token) {}

void TTmMapHeaderObject::Assign(const TQlObject& Source) {
  TTmEditObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmMapHeaderObject*>(&Source)) Pages = S->Pages;
}

void TTmMapHeaderObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmEditObject::ReadFromDataSet(DataSet);
  Pages = static_cast<uint16_t>(IntOf(DataSet, "N_PAGES", 0));
}

void TTmMapHeaderObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmEditObject::WriteToDataSet(DataSet);
  Put(DataSet, "N_PAGES", int{Pages});
}

// Writes the editor, the time of change and the page count. The ID stays out, as in the other edit
// methods.
void TTmMapHeaderObject::WriteEditFields(TQlDataSet& DataSet) {
  WriteEditColumns(DataSet);
  Put(DataSet, "N_PAGES", int{Pages});
}

// ---- TTmRuleObject -------------------------------------------------------------------------------

TTmRuleObject::TTmRuleObject(const TTmToken& Token) : TTmIdObject(Token) {}

// A copy carries its rule list; two rules in different lists differ.
void TTmRuleObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmRuleObject*>(&Source)) {
    Name = S->Name;
    RuleList = S->RuleList;
    StopChar = S->StopChar;
    LeadingChars = S->LeadingChars;
    LeadingWords = S->LeadingWords;
    TrailingSpaces = S->TrailingSpaces;
    Flags = S->Flags;
  }
}

bool TTmRuleObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmRuleObject*>(&Obj);
  return O && TTmIdObject::Equals(Obj) && O->Name == Name && O->RuleList == RuleList && O->StopChar == StopChar &&
         O->LeadingChars == LeadingChars && O->LeadingWords == LeadingWords && O->TrailingSpaces == TrailingSpaces &&
         O->Flags == Flags;
}

void TTmRuleObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  for (const char* C : {"name", "char", "rulelist", "leadingchars", "leadingwords", "trailingspaces", "flags"})
    Columns.push_back(C);
}

// The stop character is written as a character here, whereas the table keeps its numeric code in
// STOPCHAR. Both forms use 0 for a rule without one.
void TTmRuleObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmIdObject::WriteAttributes(A);
  A.WriteString(GetColumnAttribute("name"), Name, true, {});
  A.WriteInteger(GetColumnAttribute("rulelist"), RuleList, true, -1);
  A.WriteWideChar(GetColumnAttribute("char"), StopChar, true, 0);
  A.WriteInteger(GetColumnAttribute("leadingchars"), LeadingChars, true, 0);
  A.WriteInteger(GetColumnAttribute("leadingwords"), LeadingWords, true, 0);
  A.WriteInteger(GetColumnAttribute("trailingspaces"), TrailingSpaces, true, 0);
  A.WriteInteger(GetColumnAttribute("flags"), Flags, true, 0);
}

void TTmRuleObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmIdObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = AttributesOf(Tag);
  Name = A.ReadString(GetColumnAttribute("name"));
  RuleList = static_cast<int>(A.ReadInteger(GetColumnAttribute("rulelist"), -1));
  StopChar = A.ReadWideChar(GetColumnAttribute("char"), 0);
  LeadingChars = static_cast<int>(A.ReadInteger(GetColumnAttribute("leadingchars"), 0));
  LeadingWords = static_cast<int>(A.ReadInteger(GetColumnAttribute("leadingwords"), 0));
  TrailingSpaces = static_cast<int>(A.ReadInteger(GetColumnAttribute("trailingspaces"), 0));
  Flags = static_cast<int>(A.ReadInteger(GetColumnAttribute("flags"), 0));
}

void TTmRuleObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  Name = Utf8Of(DataSet, "NAME");
  RuleList = IntOf(DataSet, "RULELISTID", -1);
  StopChar = static_cast<WideChar>(IntOf(DataSet, "STOPCHAR", 0));
  LeadingChars = IntOf(DataSet, "LEADINGCHARS", 0);
  LeadingWords = IntOf(DataSet, "LEADINGWORDS", 0);
  TrailingSpaces = IntOf(DataSet, "TRAILINGSPACES", 0);
  Flags = IntOf(DataSet, "FLAGS", 0);
}

void TTmRuleObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  PutUtf8(DataSet, "NAME", Name);
  Put(DataSet, "RULELISTID", RuleList);
  Put(DataSet, "STOPCHAR", int{StopChar});
  Put(DataSet, "LEADINGCHARS", LeadingChars);
  Put(DataSet, "LEADINGWORDS", LeadingWords);
  Put(DataSet, "TRAILINGSPACES", TrailingSpaces);
  Put(DataSet, "FLAGS", Flags);
}

void TTmRuleObject::WriteEditFields(TQlDataSet&) {
  Unimplemented(std::string("Unimplemented method in ") + ClassName(), __LINE__);
}

// ---- TTmSegmentObject ----------------------------------------------------------------------------

TTmSegmentObject::TTmSegmentObject(const TTmToken& Token) : TTmStemmedObject(Token), HashFunction(&SegmentHash) {}

void TTmSegmentObject::Assign(const TQlObject& Source) {
  TTmStemmedObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmSegmentObject*>(&Source)) {
    HashValue = S->HashValue;
    LongData = S->LongData;
    Mapped = S->Mapped;
    Hotkey = S->Hotkey;
  }
}

bool TTmSegmentObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmSegmentObject*>(&Obj);
  return O && TTmStemmedObject::Equals(Obj) && O->HashValue == HashValue && O->Mapped == Mapped &&
         O->Hotkey == Hotkey;
}

void TTmSegmentObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmStemmedObject::AddColumns(Columns);
  for (const char* C : {"hash", "data_l", "mapped", "hotkey"}) Columns.push_back(C);
}

void TTmSegmentObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmStemmedObject::WriteAttributes(A);
  A.WriteInteger(GetColumnAttribute("hash"), HashValue, true, 0);
  A.WriteString(GetColumnAttribute("data_l"), LongData, true, {});
  A.WriteBoolean(GetColumnAttribute("mapped"), Mapped, true, false);
  A.WriteWideChar(GetColumnAttribute("hotkey"), Hotkey, true, 0);
}

void TTmSegmentObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmStemmedObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = AttributesOf(Tag);
  HashValue = static_cast<int>(A.ReadInteger(GetColumnAttribute("hash"), 0));
  LongData = A.ReadString(GetColumnAttribute("data_l"));
  Mapped = A.ReadBoolean(GetColumnAttribute("mapped"), false);
  Hotkey = A.ReadWideChar(GetColumnAttribute("hotkey"), 0);
}

void TTmSegmentObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmStemmedObject::ReadFromDataSet(DataSet);
  LongData = Utf8Of(DataSet, "DATA_L");
  HashValue = IntOf(DataSet, "HASHVALUE", 0);
  Mapped = IntOf(DataSet, "MAPPED", 0) != 0;
  // The column holds text, but a hotkey is one character: the first one is taken, and an empty or
  // NULL column means no hotkey, kept as 0.
  const WideString Key = Utf8Of(DataSet, "HOTKEY");
  Hotkey = Key.empty() ? WideChar(0) : Key[0];
}

namespace {
// The reverse of the reading above: 0 becomes an empty text and not a text holding a zero
// character.
WideString HotkeyText(WideChar Hotkey) { return Hotkey ? WideString(1, Hotkey) : WideString(); }
}  // namespace

void TTmSegmentObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmStemmedObject::WriteToDataSet(DataSet);
  PutUtf8(DataSet, "DATA_L", LongData);
  Put(DataSet, "HASHVALUE", HashValue);
  Put(DataSet, "MAPPED", Mapped ? 1 : 0);
  PutUtf8(DataSet, "HOTKEY", HotkeyText(Hotkey));
}

void TTmSegmentObject::WriteEditFields(TQlDataSet& DataSet) {
  TTmStemmedObject::WriteEditFields(DataSet);
  Put(DataSet, "HASHVALUE", HashValue);
  Put(DataSet, "MAPPED", Mapped ? 1 : 0);
  PutUtf8(DataSet, "HOTKEY", HotkeyText(Hotkey));
}

// Names and values are listed side by side, and InsertSql takes the column names from the same
// list, so a column cannot get out of step with its value. Keep the order fixed, since the
// finished text is reused for the same table and number of parameters.
void TTmSegmentObject::GetInsertStatement(AnsiString& Sql, TTmParams& Params) const {
  Params.clear();
  // Fourteen is the full number of columns, reached when ID is included; without it there are
  // thirteen. A new column should raise this figure, though it only saves reallocation.
  Params.reserve(14);
  if (!Identity) Params.push_back({"ID", FId});
  Params.push_back({"EDITORID", FEditor});
  Params.push_back({"CHANGED", TQlDateTime{FChanged}});
  Params.push_back({"NODE", Node});
  Params.push_back({"STEMID", TmNullableKey(Stem)});
  Params.push_back({"LANGID", Language});
  Params.push_back({"DATA", Utf8Value(Data)});
  Params.push_back({"STATUS", int{Status}});
  Params.push_back({"LOCKID", TmNullableKey(Lock)});
  Params.push_back({"HOTKEY", Utf8Value(HotkeyText(Hotkey))});
  Params.push_back({"MAPPED", Mapped ? 1 : 0});
  Params.push_back({"NATIVE", Native ? 1 : 0});
  Params.push_back({"HASHVALUE", HashValue});
  Params.push_back({"DATA_L", Utf8Value(LongData)});
  Sql = InsertSql(GetTableName(), Params);
}

// Builds "UPDATE table SET EDITORID=:EDITORID,CHANGED=:CHANGED,... WHERE ID=:ID" from eleven
// parameters. NODE and LANGID are absent, as in WriteEditFields, so an update leaves them as they
// were inserted.
void TTmSegmentObject::GetUpdateStatement(AnsiString& Sql, TTmParams& Params) const {
  Params = {{"EDITORID", FEditor},
            {"CHANGED", TQlDateTime{FChanged}},
            {"STEMID", TmNullableKey(Stem)},
            {"DATA", Utf8Value(Data)},
            {"STATUS", int{Status}},
            {"LOCKID", TmNullableKey(Lock)},
            {"NATIVE", Native ? 1 : 0},
            {"HOTKEY", Utf8Value(HotkeyText(Hotkey))},
            {"MAPPED", Mapped ? 1 : 0},
            {"HASHVALUE", HashValue},
            {"DATA_L", Utf8Value(LongData)}};
  AnsiString Sets;
  for (const TTmParam& P : Params) Sets += (Sets.empty() ? "" : ",") + P.Name + "=:" + P.Name;
  Sql = "UPDATE " + GetTableName() + " SET " + Sets + " WHERE ID=:ID";
  // Added only after the SET part has been built. Any earlier and ID would also be listed among
  // the columns to change.
  Params.push_back({"ID", FId});
}

// Splits the text into the plain Data and the Hotkey, which GetText joins again. Data is replaced
// last, so Text may be a view of the present Data.
void TTmSegmentObject::SetData(WideStringView Text) {
  WideString Plain;
  RemoveHotkey(Text, Hotkey, Plain);
  // HOTKEY holds one whole character: half of a surrogate pair would be stored as U+FFFD and
  // the text given back with a marker it never had, so such a marker stays in the text.
  if (IsHighSurrogate(Hotkey) || IsLowSurrogate(Hotkey)) {
    Hotkey = 0;
    Plain.assign(Text);
  }
  Data = std::move(Plain);
}

// Sets the long text and its hash together, which keeps HashValue in line with LongData. Assigning
// LongData directly would leave an old hash behind. Without a hash function it throws before
// anything is changed.
void TTmSegmentObject::SetLongData(WideStringView Text) {
  if (!HashFunction) Unimplemented("Hashing method unassigned", __LINE__);
  LongData = WideString(Text);
  HashValue = HashFunction(Text);
}

// Data has precedence: the long text is returned only when Data is empty. SetData and SetLongData
// do not clear each other's field, so the caller must empty Data for the long text to show. A
// hotkey applies to Data only.
WideString TTmSegmentObject::GetText() const {
  if (!Data.empty()) {
    if (!Hotkey) return Data;
    WideString Result;
    InsertHotkey(Data, Hotkey, Result);
    return Result;
  }
  return LongData;
}

// ---- TTmStemObject -------------------------------------------------------------------------------

TTmStemObject::TTmStemObject(const TTmToken& Token) : TTmIdObject(Token) {}

void TTmStemObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmStemObject*>(&Source)) Data = S->Data;
}

// Segment stems inherit this method, so the exact class is compared; otherwise a stem and a
// segment stem with the same ID and text would be equal.
bool TTmStemObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmStemObject*>(&Obj);
  return O && &O->ClassType() == &ClassType() && TTmIdObject::Equals(Obj) && O->Data == Data;
}

void TTmStemObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  Columns.push_back("data");
}

void TTmStemObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmIdObject::WriteAttributes(A);
  A.WriteString(GetColumnAttribute("data"), Data, true, {});
}

void TTmStemObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmIdObject::ReadFromTag(Tag);
  Data = AttributesOf(Tag).ReadString(GetColumnAttribute("data"));
}

void TTmStemObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  Data = Utf8Of(DataSet, "DATA");
}

void TTmStemObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  PutUtf8(DataSet, "DATA", Data);
}

// Lists the ID only when the back-end does not hand it out, which gives the two insert forms of
// one and two parameters that InsertSql tells apart by their number.
void TTmStemObject::GetInsertStatement(AnsiString& Sql, TTmParams& Params) const {
  if (Identity) Params = {{"DATA", Utf8Value(Data)}};
  else Params = {{"ID", FId}, {"DATA", Utf8Value(Data)}};
  Sql = InsertSql(GetTableName(), Params);
}

// Searches by the UTF-8 form of Data, as the column is written. On a hit this record is filled
// from the row and its ID returned; -1 means no such text, with the record unchanged.
int TTmStemObject::FindByData(TQlDataSet& DataSet) {
  TTmLock Guard(LockClass(*this));
  const TQlVariant Key = Utf8Value(Data);
  if (!DataSet.Locate("DATA", std::span<const TQlVariant>(&Key, 1), false)) return -1;
  ReadFromDataSet(DataSet);
  return FId;
}

// ---- TTmUserObject -------------------------------------------------------------------------------

TTmUserObject::TTmUserObject(const TTmToken& Token) : TTmIdObject(Token) {}

void TTmUserObject::Assign(const TQlObject& Source) {
  TTmIdObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TTmUserObject*>(&Source)) {
    Name = S->Name;
    FullName = S->FullName;
    Password = S->Password;
    Active = S->Active;
    Policy = S->Policy;
  }
}

bool TTmUserObject::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TTmUserObject*>(&Obj);
  return O && TTmIdObject::Equals(Obj) && O->Name == Name && O->FullName == FullName && O->Password == Password &&
         O->Active == Active && O->Policy == Policy;
}

void TTmUserObject::AddColumns(std::vector<AnsiString>& Columns) const {
  TTmIdObject::AddColumns(Columns);
  for (const char* C : {"active", "name", "fullname", "password", "policy"}) Columns.push_back(C);
}

// The password goes out exactly as stored, enciphered or hashed, and not as plain text.
// ReadFromTag takes it back the same way, without hashing or enciphering it again.
void TTmUserObject::WriteAttributes(TQlXmlAttributes& A) const {
  TTmIdObject::WriteAttributes(A);
  A.WriteString(GetColumnAttribute("name"), Name, true, {});
  A.WriteString(GetColumnAttribute("fullname"), FullName, true, {});
  A.WriteString(GetColumnAttribute("password"), AnsiToWide(Password, 0), true, {});
  A.WriteBoolean(GetColumnAttribute("active"), Active, true, false);
  A.WriteInteger(GetColumnAttribute("policy"), Policy, true, 0);
}

void TTmUserObject::ReadFromTag(const TQlXmlTag& Tag) {
  TTmIdObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = AttributesOf(Tag);
  Name = A.ReadString(GetColumnAttribute("name"));
  FullName = A.ReadString(GetColumnAttribute("fullname"));
  Password = WideToAnsi(A.ReadString(GetColumnAttribute("password")), 0);
  Active = A.ReadBoolean(GetColumnAttribute("active"), false);
  Policy = static_cast<uint8_t>(A.ReadInteger(GetColumnAttribute("policy"), 0));
}

void TTmUserObject::ReadFromDataSet(TQlDataSet& DataSet) {
  TTmIdObject::ReadFromDataSet(DataSet);
  Name = Utf8Of(DataSet, "NAME");
  FullName = Utf8Of(DataSet, "FULLNAME");
  Password = BytesOf(DataSet, "PASS2");
  Active = IntOf(DataSet, "ACTIVESTAT", 0) != 0;
  Policy = static_cast<uint8_t>(IntOf(DataSet, "POLICY", 0));
}

void TTmUserObject::WriteToDataSet(TQlDataSet& DataSet) const {
  TTmIdObject::WriteToDataSet(DataSet);
  WriteEditFieldsOf(DataSet);
}

void TTmUserObject::WriteEditFields(TQlDataSet& DataSet) { WriteEditFieldsOf(DataSet); }

// One list of columns for new and edited rows. It exists apart from WriteEditFields because that
// method is not const and so cannot be called from the const WriteToDataSet.
void TTmUserObject::WriteEditFieldsOf(TQlDataSet& DataSet) const {
  PutUtf8(DataSet, "NAME", Name);
  PutUtf8(DataSet, "FULLNAME", FullName);
  Put(DataSet, "PASS2", Password);
  Put(DataSet, "ACTIVESTAT", Active ? 1 : 0);
  Put(DataSet, "POLICY", int{Policy});
}

// Stores the password in a form that can be read back, with the user's name as the key. Name must
// therefore be set first, and after a later change of Name the password has to be set again, since
// GetPassword deciphers with the name current at that time. The UTF-8 copy is overwritten before
// it is released.
void TTmUserObject::SetPassword(WideStringView Plain) {
  AnsiString Text = WideToUtf8(Plain);
  Password = EncipherString(Text, WideToAnsi(Name, 0), 48, true);
  WipeBytes(Text.data(), Text.size());
}

// Stores a one-way hash, which GetPassword can no longer turn into text. A new random salt is
// drawn for each call, so the same password gives a different stored text every time. If no random
// bytes can be had it throws, and the old password stays in place.
void TTmUserObject::SetPasswordHash(WideStringView Plain) {
  AnsiString Salt(SaltSize, '\0');
  if (!FillRandomBytes(Salt.data(), Salt.size()))
    throw TmException(u"No random bytes for the password's salt");
  Password = HashPrefix + std::to_string(HashIterations) + "$" + BytesToHex(Salt) + "$" +
             BytesToHex(PasswordHash(Plain, Salt, HashIterations));
}

// Empty can mean three things: an empty password, a hashed one that cannot be read back, or a text
// that could not be deciphered with the present name. Use CheckPassword, not this result, to
// decide whether a password fits.
WideString TTmUserObject::GetPassword() const {
  if (IsPasswordHashed()) return {};
  AnsiString Text;
  try {
    Text = DecipherString(Password, WideToAnsi(Name, 0), true);
  } catch (const Exception&) {
    return {};
  }
  const WideString Plain = Utf8ToWide(Text);
  WipeBytes(Text.data(), Text.size());
  return Plain;
}

// Tries the hashed form first, repeating the calculation with the stored salt and iteration count,
// and falls back to the enciphered form. A text with the hash prefix but damaged contents matches
// nothing, because GetPassword returns empty for it. With no password stored, only an empty entry
// is accepted.
bool TTmUserObject::CheckPassword(WideStringView Plain) const {
  int Iterations = 0;
  AnsiString Salt, Hash;
  if (SplitStoredHash(Password, Iterations, Salt, Hash)) {
    const AnsiString Given = PasswordHash(Plain, Salt, Iterations);
    return Hash.size() == HashSize && SameSecretBytes(Given, Hash);
  }
  if (Password.empty()) return Plain.empty();
  // Names and passwords have always matched without regard to case.
  WideString Stored = GetPassword();
  // The test for empty is essential: GetPassword also returns empty on failure, and without it an
  // unreadable password would match an empty entry.
  const bool Same = !Stored.empty() && WideSameText(Stored, Plain);
  // Overwrites the readable copy of the password before its memory is released.
  std::fill(Stored.begin(), Stored.end(), u'\0');
  return Same;
}

bool TTmUserObject::IsPasswordHashed() const { return Password.rfind(HashPrefix, 0) == 0; }

// ---- the factory ---------------------------------------------------------------------------------

std::unique_ptr<TQlObject> CreateTmObjectByClass(const TQlClass& RecordClass) {
  const int Kind = ExactKind(RecordClass);
  if (Kind < 0) Unimplemented(std::string("No record kind for ") + RecordClass.Name, __LINE__);
  const TKindRow& Row = KindTable()[static_cast<size_t>(Kind)];
  std::unique_ptr<TTmBaseObject> Record = Row.Make(FactoryToken());
  Record->FShape = &TTmBaseObject::KindShape(Kind);
  return Record;
}

std::unique_ptr<TTmBaseObject> CreateTmObject(const TQlClass& RecordClass) {
  // The cast holds because each maker in the kind table returns a TTmBaseObject. release hands the
  // object over to the new pointer, so it has one owner throughout.
  return std::unique_ptr<TTmBaseObject>(static_cast<TTmBaseObject*>(CreateTmObjectByClass(RecordClass).release()));
}

// The copy has the class of the original, even when Record is passed as a base reference, and
// Assign then fills in the fields, the ID included. Handlers such as OnChange are not copied by
// Assign.
std::unique_ptr<TTmBaseObject> CloneTmObject(const TTmBaseObject& Record) {
  std::unique_ptr<TTmBaseObject> Copy = CreateTmObject(Record.ClassType());
  Copy->Assign(Record);
  return Copy;
}

const TQlClass* TmClassOfKind(int Kind) {
  if (Kind < 0 || Kind >= TmKindCount) return nullptr;
  return &KindTable()[static_cast<size_t>(Kind)].Class();
}

// Accepts descendants as well as the class itself and returns the first row that fits, unlike
// ExactKind. A class derived from two listed ones, one above the other, gets the right kind only
// if the nearer ancestor stands first in the table.
int TmKindOfClass(const TQlClass& RecordClass) {
  for (int K = 0; K < TmKindCount; ++K)
    if (RecordClass.InheritsFrom(KindTable()[static_cast<size_t>(K)].Class())) return K;
  return TmNoKind;
}

AnsiString TmTableNameOfKind(int Kind) {
  if (Kind < 0 || Kind >= TmKindCount) return {};
  return KindTable()[static_cast<size_t>(Kind)].Table;
}

AnsiString TmTableNameOfClass(const TQlClass& RecordClass) { return TmTableNameOfKind(TmKindOfClass(RecordClass)); }

// Letter case is ignored, so "qlstem" and "QLSTEM" both give 19. The whole name must match; an
// unknown one gives -1.
int TmKindOfTableName(std::string_view Name) {
  for (int K = 0; K < TmKindCount; ++K) {
    if (SameTextAscii(KindTable()[static_cast<size_t>(K)].Table, Name)) return K;
  }
  return -1;
}

// Makes the record classes known to the class registry, leaving out the connected-user class. A
// new row in the kind table is registered without any change here.
void RegisterTmRecordClasses() {
  for (const TKindRow& Row : KindTable())
    if (&Row.Class() != &TTmConnectedUserObject::StaticClass()) ClassRegistry().Register(Row.Class());
}

// Upper-cases the text first, so texts that differ only in case share a hash. For "ab" the steps
// are 65 and then 65 * 27 + 66 = 1821; an empty text gives 0. The results are stored in HASHVALUE,
// so a change to the formula or the case rule would leave existing rows with values that no longer
// match.
int SegmentHash(WideStringView Text) {
  const WideString Upper = TmUpperCase(Text);
  uint64_t H = 0;
  // The mask keeps 31 bits after each character, so the product fits easily in 64 bits and the
  // final value converts to int without becoming negative.
  for (WideChar C : Upper) H = (H * 27 + C) & 0x7FFFFFFFu;
  return static_cast<int>(H);
}

}  // namespace ql
