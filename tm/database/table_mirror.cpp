/*
 * Builds SQLite tables with their keys and indexes from columns and index lines, and reads back
 * from SQLite the layout that statements left there. On the way in, ParseIndexLines gives the
 * index lines that CreateMirror takes along with the table's columns. On the way out, MirrorLayout
 * fills a TMirrorLayout, from which MirrorRowsSelect makes the query for the rows and
 * IndexLinesText can write the indexes kept beside the file. CheckTextsFit belongs before the
 * writing, because it stops at the first text that the table's code page would change. The
 * functions share no state but the SQLite connection, and index names inside it carry their
 * table's name.
 */
#include "tm/database/table_mirror.h"

#include <paradox.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "core/code_pages.h"
#include "tm/database/dbase_table.h"
#include "tm/database/paradox_table.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sqlite_statement.h"

namespace ql::tablefolder {

namespace {
using TStmt = TSqlitePrepared;
}  // namespace

// Table, column and index names cannot be bound as parameters in statements such as CREATE TABLE,
// so they go into the SQL text quoted by this.
AnsiString Q(const AnsiString& Name) { return QuoteIdentifier(Name, '"'); }

void Exec(sqlite3* Db, const AnsiString& Sql) { SqliteExec(Db, Sql); }

// The SQLite declaration of a column.
AnsiString Declaration(const TColumn& C, TQlTableFormat Format) {
  if (Format == TQlTableFormat::Paradox) return ParadoxDeclaration(C);
  return dbase::Declaration({C.Name, C.Type, C.Length, C.Decimals, C.Flags});
}

// Maps the declared type to a file type in two steps: ColumnFromDeclaration finds the general
// field type, then the switch picks the code and width for the format. An integer becomes a 4-byte
// pxfLong in Paradox but an 'N' of width 11 in dBase, where numbers are kept as text and
// "-2147483648" takes 11 characters.
TColumn ColumnOfDeclaration(const AnsiString& Name, const AnsiString& Declared, TQlTableFormat Format) {
  const TQlColumnInfo Info = ColumnFromDeclaration(Name, Declared);
  TColumn C;
  C.Name = Name;
  const bool Paradox = Format == TQlTableFormat::Paradox;
  switch (Info.DataType) {
    case ftString:
    case ftWideString:
      // The limit depends on the format: a size of 255 passes for Paradox and is refused for
      // dBase.
      if (Info.Size > (Paradox ? 255 : 254))
        Fail("The field '" + Name + "' of " + std::to_string(Info.Size) + " characters is longer than a " +
             (Paradox ? "Paradox table's texts can be (255)" : "dBase table's texts can be (254)"));
      C.Type = Paradox ? pxfAlpha : 'C';
      C.Length = Info.Size;
      break;
    case ftSmallint: C.Type = Paradox ? pxfShort : 'N', C.Length = Paradox ? 2 : 6; break;
    case ftInteger:
    case ftLargeint: C.Type = Paradox ? pxfLong : 'N', C.Length = Paradox ? 4 : 11; break;
    case ftBoolean: C.Type = Paradox ? pxfLogical : 'L', C.Length = 1; break;
    case ftFloat: C.Type = Paradox ? pxfNumber : 'N', C.Length = Paradox ? 8 : 20, C.Decimals = Paradox ? 0 : 6; break;
    case ftDate: C.Type = Paradox ? pxfDate : 'D', C.Length = Paradox ? 4 : 8; break;
    case ftTime:
      if (!Paradox) Fail("dBase tables hold no time field ('" + Name + "')");
      C.Type = pxfTime, C.Length = 4;
      break;
    case ftDateTime:
      if (!Paradox) Fail("dBase tables hold no date and time field ('" + Name + "')");
      C.Type = pxfTimestamp, C.Length = 8;
      break;
    case ftMemo:
      if (!Paradox) Fail("dBase tables hold no memo field here ('" + Name + "')");
      C.Type = pxfMemoBLOb, C.Length = 10;
      break;
    case ftBlob:
      if (!Paradox) Fail("dBase tables hold no blob field here ('" + Name + "')");
      C.Type = pxfBLOb, C.Length = 10;
      break;
    default: Fail("The field '" + Name + "' has a type the table cannot hold (" + Declared + ")");
  }
  // A name that is too long is refused rather than cut, since two names cut to the same start
  // would collide.
  if (Paradox && Name.size() > 25) Fail("The field name '" + Name + "' is longer than a Paradox table takes (25)");
  if (!Paradox && Name.size() > 10) Fail("The field name '" + Name + "' is longer than a dBase table takes (10)");
  return C;
}

// Reads line by line and splits at tabs. Bad lines do not end the reading; they go to Passed,
// which may be null when the caller does not want them.
std::vector<TIndexLine> ParseIndexLines(const std::string& Text, std::vector<TPassedIndexLine>* Passed) {
  std::vector<TIndexLine> Lines;
  std::istringstream In(Text.starts_with("\xEF\xBB\xBF") ? Text.substr(3) : Text);
  std::string Line;
  // Number goes up for blank lines too, so the line named in a message is the one an editor shows.
  for (int Number = 1; std::getline(In, Line); ++Number) {
    if (Line.ends_with('\r')) Line.pop_back();
    if (Line.empty()) continue;
    std::vector<AnsiString> Parts;
    size_t Start = 0;
    // The "<=" keeps an empty last part: "index", tab, "A", tab has size 8, so after the tab at 7
    // Start is 8 and "" is still added, giving three parts.
    while (Start <= Line.size()) {
      const size_t End = std::min(Line.find('\t', Start), Line.size());
      Parts.push_back(Line.substr(Start, End - Start));
      Start = End + 1;
    }
    const auto Pass = [&](const AnsiString& What, const AnsiString& Why) {
      if (Passed)
        Passed->push_back({Line, Why.empty() ? Why
                                             : "line " + std::to_string(Number) + What + (What.empty() ? " " : ", ") +
                                                   "is not read: " + Why});
    };
    // This must come before the check of the kinds below, which would pass "nocase" over as an
    // unknown word. The search runs backwards, so the nearest earlier index of that name takes the
    // fields.
    if (Parts.size() == 3 && Parts[0] == "nocase") {
      // Follows the line of its index; a reader that knows no such lines keeps the index as it is.
      auto Index = std::find_if(Lines.rbegin(), Lines.rend(), [&](const TIndexLine& L) { return SameTextAscii(L.Name, Parts[1]); });
      if (Index == Lines.rend()) {
        Pass("", "");  // of an index passed over: kept with it
        continue;
      }
      // Only fields that the index itself has are taken; other names in the line are dropped
      // without an entry in Passed.
      for (const AnsiString& F : SplitFieldNames(Parts[2]))
        if (std::any_of(Index->Fields.begin(), Index->Fields.end(), [&](const AnsiString& K) { return SameTextAscii(K, F); }))
          Index->NoCase.push_back(F);
      continue;
    }
    if (Parts.size() != 3 || (Parts[0] != "primary" && Parts[0] != "unique" && Parts[0] != "index")) {
      Pass("", "it is not \"unique\", \"primary\" or \"index\", a tab, a name, a tab and the fields joined by \";\"");
      continue;
    }
    TIndexLine Index{Parts[0], Parts[1], SplitFieldNames(Parts[2]), {}};
    // An index without fields is not plain either, and one field that is not plain passes the
    // whole line over.
    bool Plain = IsPlainSqlName(Index.Name) && !Index.Fields.empty();
    for (const AnsiString& F : Index.Fields) Plain = Plain && IsPlainSqlName(F);
    if (Plain) Lines.push_back(std::move(Index));
    else
      Pass(", the index '" + Parts[1] + "' over '" + Parts[2] + "'",
           "its name and fields are not all plain names (letters, digits, \"_\" and \"$\")");
  }
  return Lines;
}

// Writes what ParseIndexLines reads. An index IX over A and B with B ignoring case gives "index",
// "IX", "A;B" on one line and "nocase", "IX", "B" on the next, joined by tabs.
std::string IndexLinesText(const std::vector<TIndexLine>& Indexes) {
  std::string Text;
  for (const TIndexLine& L : Indexes) {
    AnsiString Fields;
    for (const AnsiString& F : L.Fields) Fields += (Fields.empty() ? "" : ";") + F;
    // MirrorLayout leaves the name of a primary line empty, so the fixed word KEY fills the middle
    // part.
    Text += L.Kind + '\t' + (L.Kind == "primary" ? AnsiString("KEY") : L.Name) + '\t' + Fields + '\n';
    if (L.NoCase.empty() || L.Kind == "primary") continue;
    AnsiString NoCase;
    for (const AnsiString& F : L.NoCase) NoCase += (NoCase.empty() ? "" : ";") + F;
    Text += "nocase\t" + L.Name + '\t' + NoCase + '\n';
  }
  return Text;
}

namespace {
// Names no index of a table's files can have (they are no plain names).
constexpr const char* LookupIndexMark = "ql lookup ";
}  // namespace

// Starts at the second field because the key's own index already serves lookups by the first. The
// key A, B, C gets indexes on B and on C; a key of one field, or none, gets nothing.
void AddLookupIndexes(sqlite3* Db, const AnsiString& Table, const std::vector<AnsiString>& Key) {
  for (size_t I = 1; I < Key.size(); ++I)
    Exec(Db, "CREATE INDEX " + Q(LookupIndexMark + Table + " " + Key[I]) + " ON " + Q(Table) + " (" + Q(Key[I]) + ")");
}

// The table is created first, with its key inside the statement, and the indexes after it, as
// CREATE INDEX needs the table to exist.
void CreateMirror(sqlite3* Db, const TTable& T, TQlTableFormat Format, int KeyCount,
                  const std::vector<TIndexLine>& Indexes) {
  AnsiString Sql = "CREATE TABLE " + Q(T.Name) + " (";
  for (size_t I = 0; I < T.Columns.size(); ++I) {
    const TColumn& C = T.Columns[I];
    const AnsiString Decl = Declaration(C, Format);
    Sql += (I ? ", " : "") + Q(C.Name) + " " + Decl;
    // SQLite does not enforce the length in VARCHAR(n), so the check does. A NULL passes, since a
    // CHECK fails only on a false result.
    if (Decl.rfind("VARCHAR", 0) == 0) Sql += " CHECK (length(" + Q(C.Name) + ") <= " + std::to_string(C.Length) + ")";
  }
  std::vector<AnsiString> Key;
  for (int I = 0; I < KeyCount && I < static_cast<int>(T.Columns.size()); ++I) Key.push_back(T.Columns[I].Name);
  // A key or an index over fields the table no longer has is passed over.
  auto Has = [&](const AnsiString& Field) {
    return std::any_of(T.Columns.begin(), T.Columns.end(), [&](const TColumn& C) { return SameTextAscii(C.Name, Field); });
  };
  // Index lines are asked for a key only when KeyCount gave none. The loop does not stop at the
  // first match, so the last usable primary line wins.
  if (Key.empty())
    for (const TIndexLine& L : Indexes)
      if (L.Kind == "primary" && std::all_of(L.Fields.begin(), L.Fields.end(), Has)) Key = L.Fields;
  if (!Key.empty()) {
    Sql += ", PRIMARY KEY (";
    for (size_t I = 0; I < Key.size(); ++I) Sql += (I ? ", " : "") + Q(Key[I]);
    Sql += ")";
  }
  Exec(Db, Sql + ")");
  AddLookupIndexes(Db, T.Name, Key);
  for (const TIndexLine& L : Indexes) {
    // SQLite would take a quoted name it does not know for a text: the index would be another one.
    if (L.Kind == "primary" || !std::all_of(L.Fields.begin(), L.Fields.end(), Has)) continue;
    AnsiString Index = "CREATE " + AnsiString(L.Kind == "unique" ? "UNIQUE " : "") + "INDEX " +
                       Q(MirrorIndexName(T.Name, L.Name)) + " ON " + Q(T.Name) + " (";
    for (size_t I = 0; I < L.Fields.size(); ++I) {
      // The collation is set on the index column alone; comparisons of the table's column
      // elsewhere keep their own collation.
      const bool NoCase = std::any_of(L.NoCase.begin(), L.NoCase.end(), [&](const AnsiString& F) { return SameTextAscii(F, L.Fields[I]); });
      Index += (I ? ", " : "") + Q(L.Fields[I]) + (NoCase ? " COLLATE NOCASE" : "");
    }
    Exec(Db, Index + ")");
  }
}

// SQLite's index names are one name space for all the tables of the mirror; a table's side file
// names its indexes for itself alone (two tables' "NAME.qlx" may both name "PK").
AnsiString MirrorIndexName(const AnsiString& Table, const AnsiString& Name) { return Table + "." + Name; }
// For the table "Orders", "orders.PK" gives "PK". "Orders." with nothing after the dot comes back
// whole, so the result is not empty for such a name.
AnsiString IndexNameOfMirror(const AnsiString& Table, const AnsiString& Mirror) {
  const size_t Dot = Table.size();
  if (Mirror.size() > Dot + 1 && Mirror[Dot] == '.' && SameTextAscii(Mirror.substr(0, Dot), Table)) return Mirror.substr(Dot + 1);
  return Mirror;
}

// NOCASE finds the table in another spelling of its ASCII letters, and the stored spelling is
// returned. Temporary tables are not found, as SQLite lists them in another schema table.
AnsiString MirrorName(sqlite3* Db, const AnsiString& Name) {
  TStmt S(Db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  sqlite3_bind_text(S.S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
  return S.Step() ? AnsiString(reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0))) : AnsiString();
}

TMirrorLayout MirrorLayout(sqlite3* Db, const TTable& T, const AnsiString& Name, TQlTableFormat Format) {
  TMirrorLayout Layout;
  std::vector<TColumn>& Columns = Layout.Columns;
  std::vector<AnsiString>& Key = Layout.Key;
  {
    TStmt S(Db, "SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid");
    sqlite3_bind_text(S.S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
    // The pk value is the 1-based place in the key, not in the table. PRIMARY KEY (B, A) over the
    // columns A, B gives {1: B, 2: A}, and the map's order makes the key B, A.
    std::map<int, AnsiString> Pk;
    while (S.Step()) {
      const AnsiString Column = reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0));
      const AnsiString Type = sqlite3_column_text(S.S, 1) ? reinterpret_cast<const char*>(sqlite3_column_text(S.S, 1)) : "";
      const int Position = sqlite3_column_int(S.S, 2);
      if (Position > 0) Pk[Position] = Column;
      auto Known = std::find_if(T.Columns.begin(), T.Columns.end(),
                                [&](const TColumn& C) { return SameTextAscii(C.Name, Column); });
      Columns.push_back(Known != T.Columns.end() ? *Known : ColumnOfDeclaration(Column, Type, Format));
    }
    for (auto& [P, N] : Pk) Key.push_back(N);
  }
  // Indexes: a Paradox key over the leading fields stays in the file, the rest beside it.
  if (!Key.empty()) {
    // With columns A, B, C a Paradox key A, B gives KeyCount 2, while B alone or B, A becomes a
    // primary line. A dBase key becomes a primary line whatever its fields.
    bool Leading = Format == TQlTableFormat::Paradox && Key.size() <= Columns.size();
    for (size_t I = 0; Leading && I < Key.size(); ++I) Leading = SameTextAscii(Columns[I].Name, Key[I]);
    if (Leading) Layout.KeyCount = static_cast<int>(Key.size());
    else Layout.Indexes.push_back({"primary", "", Key, {}});
  }
  // SQLite lists the newest index first, so the descending order gives them as they were created.
  TStmt S(Db, "SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC");
  sqlite3_bind_text(S.S, 1, Name.c_str(), -1, SQLITE_TRANSIENT);
  while (S.Step()) {
    const AnsiString Origin = reinterpret_cast<const char*>(sqlite3_column_text(S.S, 2));
    // Origin "c" marks an index made by CREATE INDEX. Those that SQLite makes for constraints are
    // left out; the primary key is already in Layout.Key.
    if (Origin != "c") continue;
    const AnsiString Mirror = reinterpret_cast<const char*>(sqlite3_column_text(S.S, 0));
    // Tested on the full mirror name, before any table prefix is removed. Without it the lookup
    // indexes of AddLookupIndexes would end up in the file's index lines.
    if (Mirror.rfind(LookupIndexMark, 0) == 0) continue;
    TIndexLine L{sqlite3_column_int(S.S, 1) ? "unique" : "index", IndexNameOfMirror(Name, Mirror), {}, {}};
    TStmt F(Db, "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
    sqlite3_bind_text(F.S, 1, Mirror.c_str(), -1, SQLITE_TRANSIENT);
    while (F.Step()) {
      L.Fields.push_back(reinterpret_cast<const char*>(sqlite3_column_text(F.S, 0)));
      const unsigned char* Collation = sqlite3_column_text(F.S, 1);
      if (Collation && SameTextAscii(reinterpret_cast<const char*>(Collation), "NOCASE")) L.NoCase.push_back(L.Fields.back());
    }
    Layout.Indexes.push_back(std::move(L));
  }
  return Layout;
}

// The fields are selected in the order of Layout.Columns, so a result column's position is its
// index there.
AnsiString MirrorRowsSelect(const AnsiString& Name, const TMirrorLayout& Layout) {
  const std::vector<TColumn>& Columns = Layout.Columns;
  AnsiString Select = "SELECT ";
  for (size_t I = 0; I < Columns.size(); ++I) Select += (I ? ", " : "") + Q(Columns[I].Name);
  Select += " FROM " + Q(Name);
  // Rows follow the key only when the file itself holds it; a key kept beside the file leaves them
  // in rowid order.
  if (Layout.KeyCount > 0) {
    Select += " ORDER BY ";
    for (int I = 0; I < Layout.KeyCount; ++I) Select += (I ? ", " : "") + Q(Columns[static_cast<size_t>(I)].Name);
  } else {
    Select += " ORDER BY rowid";
  }
  return Select;
}

// Reads the rows once and tries each text by converting it to the code page and back. It writes
// nothing itself.
void CheckTextsFit(sqlite3* Db, const TTable& T, const AnsiString& Name, const std::vector<TColumn>& Columns,
                   const std::vector<AnsiString>& Key, TQlTableFormat Format) {
  std::vector<const TColumn*> Texts;
  for (const TColumn& C : Columns)
    if (Format == TQlTableFormat::Paradox ? C.Type == pxfAlpha || C.Type == pxfMemoBLOb || C.Type == pxfFmtMemoBLOb
                                          : C.Type == 'C' || C.Type == 'M')
      Texts.push_back(&C);
  if (Texts.empty()) return;
  AnsiString Select = "SELECT rowid";
  for (const AnsiString& K : Key) Select += ", " + Q(K);
  for (const TColumn* C : Texts) Select += ", " + Q(C->Name);
  TStmt Rows(Db, Select + " FROM " + Q(Name) + " ORDER BY rowid");
  // Result column 0 is the rowid, then come the key fields, then the texts. With a key of two
  // fields the first text is column 3.
  const int First = 1 + static_cast<int>(Key.size());
  const uint32_t CodePage = static_cast<uint32_t>(T.CodePage);
  const bool Ascii = KeepsAscii(T.CodePage);
  while (Rows.Step()) {
    for (size_t I = 0; I < Texts.size(); ++I) {
      const int At = First + static_cast<int>(I);
      // SQLite types each value, not the column, so a text column may also hold NULL, numbers or
      // blobs; these are not checked.
      if (sqlite3_column_type(Rows.S, At) != SQLITE_TEXT) continue;
      const AnsiString Text(reinterpret_cast<const char*>(sqlite3_column_text(Rows.S, At)),
                            static_cast<size_t>(sqlite3_column_bytes(Rows.S, At)));
      // Spares plain ASCII texts the two conversions, but only where the code page keeps ASCII
      // unchanged.
      if (Ascii && IsAscii(Text)) continue;
      const WideString Wide = Utf8ToWide(Text);
      // A character the code page lacks comes back as another one, so the texts differ: in 1252
      // "é" survives and "Ж" does not.
      if (AnsiToWide(WideToAnsi(Wide, CodePage), CodePage) == Wide) continue;
      AnsiString Row;
      for (size_t K = 0; K < Key.size(); ++K) {
        const unsigned char* Value = sqlite3_column_text(Rows.S, 1 + static_cast<int>(K));
        Row += (K ? ", " : "") + Key[K] + "=" + (Value ? reinterpret_cast<const char*>(Value) : "NULL");
      }
      // Gives "the row of key Id=4, Lang=de" for a table with a key and "record 17", from the
      // rowid, for one without.
      Row = Key.empty() ? "record " + std::to_string(sqlite3_column_int64(Rows.S, 0)) : "the row of key " + Row;
      Fail("The text '" + Text + "' of the field '" + Texts[I]->Name + "' in " + Row +
           " cannot be kept in the code page " + std::to_string(T.CodePage) + " of the table '" + T.Name +
           "': nothing of the table is written");
    }
  }
}

}  // namespace ql::tablefolder
