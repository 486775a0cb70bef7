// Import of one database table: every record gives a native text, a translation and, when a
// comment field is named, a comment. Lives beside the database layer it reads through.
#pragma once

#include <cstdint>

#include "core/ql_string.h"
#include "document/import_targets.h"

namespace ql {

class TQlDatabase;
class TQlDataSet;

// One imported column: a field of the table, its language and the encoding of its text.
struct TImportColumn {
  AnsiString FieldName;     // empty: no column
  AnsiString Language;      // culture id
  AnsiString EncodingName;  // "utf-8", or a code page's name; unknown names read as the system code page
};

// Text of Column's encoding as a wide string.
WideString DecodeColumnText(const TImportColumn& Column, std::string_view Text);
// The current record's value of Column's field, decoded; empty when Column names no field.
WideString ReadColumnText(const TImportColumn& Column, TQlDataSet& Dataset);

class TDatabaseImportTarget : public TImportTarget {
  QL_ABSTRACT_CLASS(TDatabaseImportTarget, TImportTarget)

 public:
  TQlDatabase* Database = nullptr;  // not owned
};

class TFieldImportTarget : public TDatabaseImportTarget {
  QL_CLASS(TFieldImportTarget, TDatabaseImportTarget)

 public:
  int GetFileDataCount() const override { return 0; }
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "Database field"; }
  uint8_t GetAvailableData() override { return CommentColumn.FieldName.empty() ? 0 : adComments; }
  WideString GetSourceName() const override;
  void FindLanguages(std::vector<AnsiString>& List) override;
  void Import() override;

  AnsiString TableName;
  TImportColumn NativeColumn;
  TImportColumn TranslationColumn;
  TImportColumn CommentColumn;
};

// Start-up: the database import target joins the import-target factory and the class registry.
void RegisterFieldImportTarget();

}  // namespace ql
