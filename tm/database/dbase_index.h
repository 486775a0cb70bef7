// The index files of a dBase table, read for what they say about the table: the production index
// (NAME.MDX, which the table's header flags) with its tags, and single-key .NDX files named after
// the table (NAME.NDX, or NAME_ANYTHING.NDX: dBase III keeps no list of a table's .NDX files).
// The index pages themselves are not read: the tags give the table's key and tell which fields a
// write touches; an .NDX of plain fields is then made anew (RebuildNdx), any other index refuses
// the write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ql_string.h"

namespace ql::dbase {

struct TIndexTag {
  std::filesystem::path File;  // the .MDX or .NDX file
  AnsiString Name;             // the tag's name; an .NDX file's stem
  AnsiString Expression;       // as the file keeps it
  bool Unique = false;
  // The table's fields the expression names, as the table spells them; Plain when the expression
  // is nothing but such names joined by "+" (then Fields is the key in its order).
  std::vector<AnsiString> Fields;
  bool Plain = false;
};

// The tags of the table's index files, production index first; FieldNames are the table's fields.
// An index file that cannot be read (cut short, a tag past its end) is an error: a write that
// could not tell whether it stays true would be unsafe.
std::vector<TIndexTag> ReadIndexTags(const std::filesystem::path& Folder, const AnsiString& TableName,
                                     bool ProductionIndex, const std::vector<AnsiString>& FieldNames);

// Whether the folder's entry Name is an index file of the table: its production index NAME.MDX
// (only when the table's header flags one), NAME.NDX or NAME_ANYTHING.NDX.
bool IsIndexFileOf(const AnsiString& Name, const AnsiString& TableName, bool ProductionIndex);

// The key the tags give: the fields of the last unique tag of plain field names; empty when none.
std::vector<AnsiString> KeyOfTags(const std::vector<TIndexTag>& Tags);

// A field of a key: its type letter, length and place in a record.
struct TKeyField {
  char Type = 0;
  int Length = 0;
  size_t Offset = 0;
};

// The .NDX file Old made anew for the table's records (Table: the table file's bytes), its header
// kept: a key of text fields, or of one number field, as dBase III keeps it (a deleted record
// keeps its key; a unique index the first record of each key). Nothing when the key is of
// another kind or does not fit the header.
std::optional<std::string> RebuildNdx(const std::string& Old, const std::vector<TKeyField>& Key, const std::string& Table,
                                      size_t HeaderLength, size_t RecordLength, uint32_t Count);

}  // namespace ql::dbase
