/*
 * Reads one database table from its first record to its last and turns each record into a native
 * text and its translation, decoding every field with its own column's encoding. The pairs go to a
 * translation memory when one is set, and otherwise become import entries for a document's
 * language list. The caller sets the database, the table name, the columns and the destination
 * before Import, which connects and disconnects by itself.
 */
#include "tm/field_import_target.h"

#include <algorithm>

#include "core/code_pages.h"
#include "document/document.h"
#include "document/import_data.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"

namespace ql {

WideString DecodeColumnText(const TImportColumn& Column, std::string_view Text) {
  return AnsiToWide(Text, NamedCodePage(std::string_view(Column.EncodingName)));
}

WideString ReadColumnText(const TImportColumn& Column, TQlDataSet& Dataset) {
  if (Column.FieldName.empty()) return {};
  return DecodeColumnText(Column, Dataset.FieldByName(Column.FieldName).AsString());
}

TTargetFileData TFieldImportTarget::GetFileData(int) const { return {}; }

WideString TFieldImportTarget::GetSourceName() const {
  const WideString Name = Database ? Database->GetDatabaseName() : WideString();
  return Name + u"." + Utf8ToWide(TableName);
}

void TFieldImportTarget::FindLanguages(std::vector<AnsiString>& List) {
  const AnsiString& Id = TranslationColumn.Language;
  // An empty language id adds nothing, and an id already in List is not repeated.
  if (!Id.empty() && std::find(List.begin(), List.end(), Id) == List.end()) List.push_back(Id);
}

void TFieldImportTarget::Import() {
  if (!Database) return;
  int Column = -1;
  if (!Memory) {
    if (!Datas || !Languages) return;
    // A language outside the list ends the import here, before the database is touched.
    Column = Languages->IndexOfId(TranslationColumn.Language);
    if (Column < 0) return;
  }
  // The table is opened by its catalogue name and its fields are read by name: nothing of
  // TableName or the field names is put into a statement as it stands.
  struct TDisconnect {
    TQlDatabase& Database;
    ~TDisconnect() {
      try {
        Database.Disconnect();
      } catch (...) {
        // The import's own error, if any, is the one to show.
      }
    }
  } Disconnect{*Database};
  // The disconnecting guard already exists, so even a failed Connect is followed by Disconnect.
  // Table is declared after the guard and is therefore destroyed before the database disconnects.
  Database->Connect();
  std::unique_ptr<TQlDataSet> Table = Database->CreateTable(TableName, true);
  Database->OpenDataSet(*Table);
  const int DocumentColumns = ImportDocument ? ImportDocument->GetLanguageCount() : Languages ? Languages->GetCount() : 0;
  for (Table->First(); !Table->Eof(); Table->Next()) {
    const WideString Native = ReadColumnText(NativeColumn, *Table);
    const WideString Translation = ReadColumnText(TranslationColumn, *Table);
    if (Memory) {
      Memory->ImportTranslation(Native, NativeColumn.Language, TranslationColumn.Language, Translation);
    } else {
      // At least Column + 1 slots are asked for: 3 document languages and Column 4 give 5, which
      // keeps the index below in range.
      auto Entry = std::make_unique<TImportData>(std::max(DocumentColumns, Column + 1));
      Entry->Native = Native;
      Entry->Comment = ReadColumnText(CommentColumn, *Table);
      Entry->Translations[static_cast<size_t>(Column)].Value = Translation;
      Datas->Add(std::move(Entry));
    }
  }
}

void RegisterFieldImportTarget() {
  ImportTargetFactory().Register(TFieldImportTarget::StaticClass());
  ClassRegistry().Register(TFieldImportTarget::StaticClass());
}

}  // namespace ql
