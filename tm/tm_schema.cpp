/*
 * Holds the fixed description of a memory's tables and queries and hands out read-only views of
 * it. MakeTables assembles the table list from helpers for columns and recurring layouts;
 * TmTableDefs keeps that list, and FindTmTableDef and FindColumn search it by name. Option bits
 * travel with tables, indexes, foreign keys and queries, so a caller can leave out what a memory's
 * options do not cover.
 */
#include "tm/tm_schema.h"

#include <array>

#include "core/str_utils.h"
#include "tm/tm_memory.h"

namespace ql {

namespace {

// F and M belong in Needs slots, U and CI in the Options slot of an index, which comes first:
// {{"STEMID"}, 0, F} is a plain index that needs tmoFuzzy, {{"DATA"}, CI, 0} a case-insensitive
// one without a condition. Swapped values may still compile.
constexpr uint8_t F = tmoFuzzy, M = tmoMultiUser;
constexpr int U = ixUnique, CI = ixCaseInsensitive;

TTmColumnDef Int(const char* Name, bool Required = true) { return {Name, ftInteger, Required, 0}; }
// Size is a count of characters or a TTmSize such as tsMaxData (-1), which has to be resolved to a
// real size before it goes into a statement.
TTmColumnDef Text(const char* Name, int Size, bool Required = true) { return {Name, ftString, Required, Size}; }
TTmColumnDef Date(const char* Name) { return {Name, ftDateTime, true, 0}; }

// QLRULELIST and QLDICTIONARY share their layout.
TTmTableDef NamedListTable(const char* Name) {
  return {Name,
          0,
          {Int("ID"), Int("AUTHORID"), Date("CREATED"), Text("NAME", 100), Int("LANGID"), Text("DESCR", 200, false)},
          {"ID"},
          false,
          {{{"NAME"}, U, 0}, {{"AUTHORID"}, 0, 0}, {{"LANGID"}, 0, 0}},
          {{{"AUTHORID"}, "QLUSER", {"ID"}, 0}, {{"LANGID"}, "QLLANGUAGE", {"ID"}, 0}}};
}

// Both columns form the primary key, so a pair can be linked once while either side may recur in
// other pairs. Needs must cover the options of both linked tables, or the link table could exist
// without its target.
TTmTableDef LinkTable(const char* Name, const char* Left, const char* LeftTable, const char* Right,
                      const char* RightTable, uint8_t Needs, bool LinkKey) {
  return {Name,   Needs, {Int(Left), Int(Right)}, {Left, Right}, LinkKey, {},
          {{{Left}, LeftTable, {"ID"}, 0}, {{Right}, RightTable, {"ID"}, 0}}};
}

// A table is added after the tables its foreign keys name, so creating them front to back finds
// each target in place: QLUSER, then QLMAPSHEADER, then QLMAP. New tables must keep to this.
std::vector<TTmTableDef> MakeTables() {
  std::vector<TTmTableDef> T;
  T.push_back({"QLINFORMATION", 0, {Text("NAME", 100), Text("DATA", 200)}, {"NAME"}, false, {}, {}});
  T.push_back({"QLLANGUAGE",
               0,
               {Int("ID"), Text("LANG", 3), Text("COUNTRY", 3), Text("SCRIPT", 3), Text("VARIANT", 30)},
               {"ID"},
               false,
               {{{"LANG", "COUNTRY", "SCRIPT", "VARIANT"}, U, 0}},
               {}});
  T.push_back({"QLSEGMENTSTEM", F, {Int("ID"), Text("DATA", tsMaxData)}, {"ID"}, false, {{{"DATA"}, U | CI, 0}}, {}});
  T.push_back({"QLSTEM", F, {Int("ID"), Text("DATA", 100)}, {"ID"}, false, {{{"DATA"}, U | CI, 0}}, {}});
  T.push_back({"QLUSER",
               0,
               {Int("ID"), Text("NAME", 100), Text("FULLNAME", 100), Text("PASS2", 200), Int("ACTIVESTAT"), Int("POLICY")},
               {"ID"},
               false,
               {{{"NAME"}, U, 0}},
               {}});
  T.push_back({"QLMAPSHEADER",
               F,
               {Int("ID"), Int("EDITORID"), Date("CHANGED"), Int("N_PAGES")},
               {"ID"},
               false,
               {},
               {{{"EDITORID"}, "QLUSER", {"ID"}, 0}}});
  T.push_back({"QLMAP",
               F,
               {Int("ID"), Int("HEADERID"), {"DATA", ftBlob, true, tsMapBlob}},
               {"ID"},
               false,
               {{{"HEADERID"}, 0, 0}},
               {{{"HEADERID"}, "QLMAPSHEADER", {"ID"}, 0}}});
  T.push_back(NamedListTable("QLRULELIST"));
  T.push_back({"QLRULE",
               0,
               {Int("ID"), Text("NAME", 100), Int("RULELISTID"), Int("STOPCHAR"), Int("LEADINGCHARS", false),
                Int("LEADINGWORDS", false), Int("TRAILINGSPACES", false), Int("FLAGS", false)},
               {"ID"},
               false,
               {{{"NAME", "STOPCHAR", "RULELISTID"}, U, 0}},
               {{{"RULELISTID"}, "QLRULELIST", {"ID"}, 0}}});
  T.push_back({"QLLOCK",
               M,
               {Int("ID"), Int("AUTHORID"), Date("CREATED")},
               {"ID"},
               false,
               {{{"AUTHORID"}, 0, 0}},
               {{{"AUTHORID"}, "QLUSER", {"ID"}, 0}}});
  // The key pairs the user with a time, so one user can hold several rows with different CREATED
  // values.
  T.push_back({"QLCONNECTEDUSER",
               M,
               {Int("USERID"), Date("CREATED")},
               {"USERID", "CREATED"},
               false,
               {},
               {{{"USERID"}, "QLUSER", {"ID"}, 0}}});
  T.push_back(NamedListTable("QLDICTIONARY"));
  // Same columns as NamedListTable, but LANGID stands before NAME and only NAME is indexed, so the
  // helper does not fit.
  T.push_back({"QLCONTEXT",
               0,
               {Int("ID"), Int("AUTHORID"), Date("CREATED"), Int("LANGID"), Text("NAME", 100), Text("DESCR", 200, false)},
               {"ID"},
               false,
               {{{"NAME"}, U, 0}},
               {{{"AUTHORID"}, "QLUSER", {"ID"}, 0}, {{"LANGID"}, "QLLANGUAGE", {"ID"}, 0}}});
  T.push_back({"QLDOCUMENT",
               0,
               {Int("ID"), Int("AUTHORID"), Date("CREATED"), Text("NAME", 100), Int("LANGID"), Text("DESCR", 200, false),
                Int("RULELISTID", false)},
               {"ID"},
               false,
               {{{"NAME"}, U, 0}, {{"AUTHORID"}, 0, 0}},
               {{{"AUTHORID"}, "QLUSER", {"ID"}, 0},
                {{"LANGID"}, "QLLANGUAGE", {"ID"}, 0},
                {{"RULELISTID"}, "QLRULELIST", {"ID"}, 0}}});
  // LOCKID and STEMID are columns in any memory, but their foreign keys carry M and F: without
  // those options there is no QLLOCK or QLSTEM to refer to.
  T.push_back({"QLWORD",
               0,
               {Int("ID"), Int("EDITORID"), Date("CHANGED"), Text("DATA", 100), Int("NODE"), Int("STEMID", false),
                Int("LANGID"), Int("STATUS"), Int("LOCKID", false), Int("NATIVE")},
               {"ID"},
               false,
               {{{"DATA", "LANGID"}, U | CI, 0}, {{"NODE"}, 0, 0}, {{"LANGID"}, 0, 0}, {{"STATUS"}, 0, 0}, {{"LOCKID"}, 0, 0}},
               {{{"EDITORID"}, "QLUSER", {"ID"}, 0},
                {{"LANGID"}, "QLLANGUAGE", {"ID"}, 0},
                {{"LOCKID"}, "QLLOCK", {"ID"}, M},
                {{"STEMID"}, "QLSTEM", {"ID"}, F}}});
  // The named queries find a row by DATA or by HASHVALUE. Neither index is unique, so a lookup can
  // return several rows. STEMID refers to QLSEGMENTSTEM here, not to QLSTEM as in QLWORD.
  T.push_back({"QLSEGMENT",
               0,
               {Int("ID"), Int("EDITORID"), Date("CHANGED"), Int("NODE"), Int("STEMID", false), Int("LANGID"),
                Text("DATA", tsMaxData, false), Int("STATUS"), Int("LOCKID", false), Int("NATIVE"),
                Text("HOTKEY", 2, false), Int("MAPPED"), Int("HASHVALUE"), {"DATA_L", ftMemo, false, tsLongData}},
               {"ID"},
               false,
               {{{"LANGID"}, 0, 0},
                {{"NODE"}, 0, 0},
                {{"DATA"}, CI, 0},
                {{"HASHVALUE"}, 0, 0},
                {{"STEMID"}, 0, F},
                {{"STATUS"}, 0, 0},
                {{"LOCKID"}, 0, M}},
               {{{"EDITORID"}, "QLUSER", {"ID"}, 0},
                {{"LANGID"}, "QLLANGUAGE", {"ID"}, 0},
                {{"LOCKID"}, "QLLOCK", {"ID"}, M},
                {{"STEMID"}, "QLSEGMENTSTEM", {"ID"}, F}}});
  T.push_back(LinkTable("QLSEGMENTLINK", "DOCUMENTID", "QLDOCUMENT", "SEGMENTID", "QLSEGMENT", 0, true));
  // Despite its name, WORD holds the integer ID of a QLWORD row, not the text.
  T.push_back(LinkTable("QLWORDLINK", "DICTIONARYID", "QLDICTIONARY", "WORD", "QLWORD", 0, false));
  T.push_back({"QLBLOCKWORD",
               F,
               {Int("LANGID"), Text("DATA", 100), Int("REF")},
               {"LANGID", "DATA"},
               false,
               {},
               {{{"LANGID"}, "QLLANGUAGE", {"ID"}, 0}}});
  T.push_back(LinkTable("QLSTEMLINK", "STEMID", "QLSTEM", "SEGMENTSTEMID", "QLSEGMENTSTEM", F, true));
  T.push_back(LinkTable("QLCONTEXTLINK", "CONTEXTID", "QLCONTEXT", "DOCUMENTID", "QLDOCUMENT", 0, false));
  T.push_back(LinkTable("QLDICTIONARYLANGUAGE", "DICTIONARYID", "QLDICTIONARY", "LANGID", "QLLANGUAGE", 0, false));
  T.push_back(LinkTable("QLDOCUMENTLANGUAGE", "DOCUMENTID", "QLDOCUMENT", "LANGID", "QLLANGUAGE", 0, false));
  return T;
}

}  // namespace

const TTmColumnDef* TTmTableDef::FindColumn(std::string_view Column) const {
  for (const TTmColumnDef& C : Columns)
    if (SameTextAscii(C.Name, Column)) return &C;
  return nullptr;
}

std::span<const TTmTableDef> TmTableDefs() {
  // Built on the first call and kept from then on, so spans and pointers into it stay valid; the
  // language runs this initialisation once even when several threads arrive together.
  static const std::vector<TTmTableDef> Tables = MakeTables();
  return Tables;
}

const TTmTableDef* FindTmTableDef(std::string_view Name) {
  for (const TTmTableDef& T : TmTableDefs())
    if (SameTextAscii(T.Name, Name)) return &T;
  return nullptr;
}

std::span<const int> TmSchemaVersions() {
  // Each entry is 65536 above the one before: 3, then 3 + 65536 = 65539, up to 3 + 9 * 65536 =
  // 589827. A new version goes at the end, with the array size raised.
  static constexpr std::array<int, 10> Versions = {3,      65539,  131075, 196611, 262147,
                                                   327683, 393219, 458755, 524291, 589827};
  return Versions;
}

std::span<const TTmNamedQuery> TmNamedQueries() {
  // Queries on QLSTEM, QLSEGMENTSTEM or QLSTEMLINK carry tmoFuzzy because those tables need it.
  // The MAX(ID) queries give the highest ID in use, not a free one, and NULL on an empty table.
  // The %s must be replaced before SEGMENT_MINIMAL is prepared. An array size larger than the
  // number of rows would leave entries with null Name and Sql.
  static constexpr std::array<TTmNamedQuery, 11> Queries = {{
      {"SEGMENT_NEW_ID", "SELECT MAX(ID) FROM QLSEGMENT", 0},
      {"STEM_NEW_ID", "SELECT MAX(ID) FROM QLSTEM", tmoFuzzy},
      {"SEGMENTSTEM_NEW_ID", "SELECT MAX(ID) FROM QLSEGMENTSTEM", tmoFuzzy},
      {"SEGMENT_DATALANGUAGE", "SELECT * FROM QLSEGMENT WHERE DATA=:DATA AND LANGID=:LANGID AND NATIVE=:NATIVE", 0},
      {"SEGMENT_DATANODELANGUAGE",
       "SELECT * FROM QLSEGMENT WHERE DATA=:DATA AND NODE=:NODE AND LANGID=:LANGID AND NATIVE=:NATIVE", 0},
      {"SEGMENT_BLOBLANGUAGE",
       "SELECT * FROM QLSEGMENT WHERE HASHVALUE=:HASHVALUE AND LANGID=:LANGID AND NATIVE=:NATIVE", 0},
      {"SEGMENT_BLOBNODELANGUAGE",
       "SELECT * FROM QLSEGMENT WHERE HASHVALUE=:HASHVALUE AND NODE=:NODE AND LANGID=:LANGID AND NATIVE=:NATIVE", 0},
      // "+LANGID": the language's index holds nearly every row; the node's finds a handful.
      {"SEGMENT_NODELANGUAGE", "SELECT * FROM QLSEGMENT WHERE NODE=:NODE AND +LANGID=:LANGID", 0},
      {"SEGMENT_NODE_LNAGUGESTATUS",
       "SELECT * FROM QLSEGMENT WHERE NODE=:NODE AND +LANGID=:LANGID AND +STATUS>=:STATUS", 0},
      {"SEGMENT_MINIMAL",
       "SELECT QLSEGMENT.* FROM QLSEGMENT WHERE STEMID %s (SELECT ID FROM QLSEGMENTSTEM WHERE DATA=:DATA) AND "
       "+LANGID=:LANGID",
       tmoFuzzy},
      {"STEMLINK_SEGMENT", "SELECT * FROM QLSTEMLINK WHERE SEGMENTSTEMID=:SEGMENTSTEMID", tmoFuzzy},
  }};
  return Queries;
}

}  // namespace ql
