/*
 * Holds the fixed table of import sources, ties a row to the core file-type table through its
 * extension, and recognizes an old memory by its table names alone.
 */
#include "tm/tm_import_kinds.h"

#include "core/file_types.h"
#include "tm/database/ql_database.h"
#include "tm/tm_strings.h"

namespace ql {

const std::array<TImportItemData, ImportKindCount>& ImportKinds() {
  // Built once, on the first call; all callers share the same rows.
  static const std::array<TImportItemData, ImportKindCount> Kinds = {{
      {res::SImportQuilloryProject, "qpr", {0, 1, 1, 1}, 0, u"qpr"},
      {res::SImportQuilloryDictionary, "qld", {0, 1, 1, 1}, 0, u"qld"},
      {res::SImportText, "txt", {0, 1, 1, 1}, 1, u"txt"},
      {res::SImportTmx, "tmx", {0, 1, 0, 3}, 3, u"tmx"},
      {res::SImportGlossary, "csv", {0, 0, 1, 3}, 0, u"csv"},
      {res::SImportFileTarget, "", {0, 1, 1, 1}, 0, nullptr},
      {res::SImportDatabaseField, "", {1, 1, 1, 3}, 0, nullptr},
      {res::SImportXliff, "xlf", {0, 0, 0, 1}, 0, u"xlf"},
      {res::SImportBorlandRepository, "xml", {0, 1, 1, 2}, 0, u"xml"},
      {res::SImportQtm, "qtm", {0, 1, 1, 0}, 0, u"qtm"},
      {res::SImportOracle, "", {1, 1, 0, 2}, 2, nullptr},
      {res::SImportTbx, "", {0, 1, 0, 0}, 0, u"tbx"},
  }};
  return Kinds;
}

const TFileData* TImportItemData::GetFileType() const {
  // Rows without a file type, such as the database field, end here.
  if (!FileType) return nullptr;
  for (int Row = 0; Row < FileTypeCount; ++Row) {
    // The ql:: is needed: inside this method the plain name finds the member, which takes no row.
    const TFileData& Data = ql::GetFileType(Row);
    if (Data.Extensions == FileType) return &Data;
  }
  return nullptr;
}

const char16_t* ImportFamilyName(bool Database) {
  return Database ? res::SImportFamilyDatabase : res::SImportFamilyFile;
}

bool TTm51Reader::IsOldMemory(TQlDatabase& Database) {
  // One missing table settles it; no rows are read.
  for (const char* Table : {"QLTRANSLATION", "QLIMPORT", "QLNATIVE", "QLTRANSLATIONIMPORT"})
    if (!Database.TableExists(Table)) return false;
  return true;
}

}  // namespace ql
