// Database targets: text columns of relational tables, named by a connection and per-table
// settings (which columns hold native text, where translations go, the key columns and the
// localization method). This is their stored side, with the older 5.x form; reading and writing
// the tables come with the database providers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_lists.h"
#include "document/targets.h"
#include "tm/database/ql_database.h"

namespace ql {

class TQlDatabaseObject : public TQlXmlObject {
  QL_CLASS(TQlDatabaseObject, TQlXmlObject)

 public:
  TQlDatabaseObject();
  ~TQlDatabaseObject() override;

  void Assign(const TQlObject& Source) override;  // with a deep copy of the items
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return Items.Count() == 0 ? ekEmpty : ekMultiLine; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // New virtual operations, in slot order.
  virtual void WriteElement(TQlXmlFile& XmlFile) const;
  // The 5.x form: the text of the child "NAME" ("EXCLUDED": the element's own text).
  virtual void ReadOldTag(const TQlXmlTag& Tag);

  int GetItemCount() const { return Items.Count(); }
  TQlDatabaseObject* GetItem(int Index) const { return Items.ItemAs<TQlDatabaseObject>(Index); }
  void AddItem(std::unique_ptr<TQlDatabaseObject> Item) { Items.Add(std::move(Item)); }
  // The first item whose language is Value (exact); nullptr.
  TQlDatabaseObject* FindByLang(const AnsiString& Value) const;

  AnsiString Name;
  AnsiString Lang;
  TMyList Items;  // owning
};

// A column: localized (Tagged), the parameter type of written translations, and for method 1
// its language columns as items.
class TQlDatabaseField : public TQlDatabaseObject {
  QL_CLASS(TQlDatabaseField, TQlDatabaseObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void WriteElement(TQlXmlFile& XmlFile) const override;  // "field"
  void ReadOldTag(const TQlXmlTag& Tag) override;

  bool Tagged = false;
  TFieldType FieldType = ftUnknown;
};

// A table: its localization method (0 none, 1 column per language, 2 table per language, 3 row
// per language, 4 localized copy of a file database), key columns, comment and language columns;
// columns and (method 2) language tables as items.
class TQlDatabaseTable : public TQlDatabaseObject {
  QL_CLASS(TQlDatabaseTable, TQlDatabaseObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void WriteElement(TQlXmlFile& XmlFile) const override;  // "table"
  void ReadOldTag(const TQlXmlTag& Tag) override;

  const AnsiString& GetKey() const { return FKey; }
  // Splits at ";" and, outside double quotes, at blanks too.
  void SetKey(const AnsiString& Value);
  const std::vector<AnsiString>& GetKeyFields() const { return FKeyFields; }

  uint8_t Method = 0;
  AnsiString Comment;
  AnsiString LangId;

 private:
  AnsiString FKey;
  std::vector<AnsiString> FKeyFields;
};

// The tables of a target, sorted by name without regard to case; a second name is dropped.
class TQlDatabaseTables {
 public:
  int Count() const { return static_cast<int>(FTables.size()); }
  TQlDatabaseTable* Get(int Index) const { return FTables.at(static_cast<size_t>(Index)).get(); }
  // False (and the table freed) when a table of that name is there already.
  bool Add(std::unique_ptr<TQlDatabaseTable> Table);
  TQlDatabaseTable* FindTable(const AnsiString& Name) const;
  void Clear() { FTables.clear(); }
  void Assign(const TQlDatabaseTables& Source);
  bool Equals(const TQlDatabaseTables& Other) const;

 private:
  std::vector<std::unique_ptr<TQlDatabaseTable>> FTables;
};

class TDatabaseTarget : public TTarget {
  QL_CLASS(TDatabaseTarget, TTarget)

 public:
  TDatabaseTarget();
  ~TDatabaseTarget() override;

  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  // "filename", "rescan_a", "incomplete_row_a".
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  // "connection", the tables, then the inherited children.
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Its reader looks at elements of its own before the rows: they must all be there.
  bool ReadsRowsInTurn() const override { return false; }
  AnsiString GetImage() const override { return "Database"; }
  AnsiString GetKindName() const override { return "Database"; }
  int GetFileDataCount() const override { return 0; }
  TTargetFileData GetFileData(int) const override { return {}; }
  WideString GetFileName() const override { return {}; }
  WideString GetDefaultProjectFileName() const override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;

  // The connection of the localized copy of a file database (its file copied from the
  // database's), for method-4 tables.
  std::unique_ptr<TQlDatabase> CreateLocalizedDatabase();
  // The 5.x target element: "DATABASE" and "TABLES".
  void ReadOldTag(const TQlXmlTag& Tag);

  TQlDatabase& GetDatabase() const { return *FDatabase; }
  // Takes Value's settings unless they are equal; marks the document modified.
  void SetDatabase(const TQlDatabase& Value);
  TQlDatabaseTables& GetTables() { return FTables; }
  const TQlDatabaseTables& GetTables() const { return FTables; }
  int GetTableCount() const { return FTables.Count(); }
  TQlDatabaseTable* GetTable(int Index) const { return FTables.Get(Index); }
  TQlDatabaseTable* FindTable(const AnsiString& Name) const { return FTables.FindTable(Name); }
  bool HasLocalizedCopyTables() const;
  // The table's node, marked used; a new one for a table that is localized; nullptr.
  TNode* GetTableNode(const WideString& Name);

  AnsiString FileName;
  uint8_t RescanAction = 0;
  uint8_t IncompleteRowAction = 0;

 private:
  TQlDatabaseTables FTables;
  std::unique_ptr<TQlDatabase> FDatabase;
};

class TDatabaseFieldNode;
class TTask;

class TDatabaseNode : public TNode {
  QL_ABSTRACT_CLASS(TDatabaseNode, TNode)

 public:
  AnsiString GetXliffDataType() const override { return {}; }
  using TNode::GetLink;
  // The string link named by a row's key text.
  TLink* GetLink(const WideString& Key);
};

class TDatabaseTableNode : public TDatabaseNode {
  QL_CLASS(TDatabaseTableNode, TDatabaseNode)

 public:
  AnsiString GetImage() const override { return "Table"; }
  TQlDatabaseTable* GetTable() const;

  // Method 1: one translation column per language.
  void ProcessColumnsPerLanguage(int Mode, TQlDatabase& Database, int RescanAction, TQlDatabaseTable& Table);
  // Method 2: one translation table per language, and reading its translations back.
  void ProcessTablePerLanguage(int Mode, TQlDatabase& Database, TQlDatabaseTable& Table);
  void ReadLanguageTables(TQlDatabase& Database, TQlDatabaseTable& Table, int RescanAction);
  // Method 3: one row per language, told apart by the language-id column.
  void ProcessRowsPerLanguage(int Mode, TQlDatabase& Database, TQlDatabaseTable& Table);
  void ReadLanguageRows(TQlDatabase& Database, TQlDatabaseTable& Table, int RescanAction);
  // Method 4: every column of a file database, written into its localized copy.
  void ProcessLocalizedCopy(int Mode, TQlDatabase& Database, TQlDatabaseTable& Table, TQlDatabase* Copy);

  // The child node of a column, marked used, or a new one.
  TDatabaseFieldNode* GetFieldNode(const WideString& Name);
  // Every field node and every link below the table marked used.
  void MarkAllUsed();
  // The same for what is in use now; what is unused stays so.
  void KeepUsed();

  bool UsesTableDataset = false;  // not stored
  // Not stored: while a build's writes to a folder of tables wait for the end of each table's
  // run, so does the run's summary, gathered here; the target writes it once the table is written
  // back, never before a refusal.
  WideString* HeldSummary = nullptr;
};

class TDatabaseFieldNode : public TDatabaseNode {
  QL_CLASS(TDatabaseFieldNode, TDatabaseNode)

 public:
  AnsiString GetImage() const override { return "Field"; }
};

}  // namespace ql
