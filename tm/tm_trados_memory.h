// A read-only memory of TRADOS Translator's Workbench, reached through the Workbench's
// automation server. That server does not exist on this platform: the memory is built as it
// stands, and its login answers that the memory does not exist here.
#pragma once

#include "tm/tm_db_memory.h"

namespace ql {

class TTRADOSTranslationMemory : public TDatabaseTranslationMemory {
 public:
  // Keeps the connection object; schema version current. Nothing is connected here.
  TTRADOSTranslationMemory(const AnsiString& Language, bool CreateIfMissing, uint8_t Options, TQlDatabase& Database);

  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override { return DatabaseType == dtTradOS; }
  void Open() override;
  void Close() override;
  void LoadStopWords() override {}
  std::unique_ptr<TTmBaseObject> DoFindObject(const TQlClass&, const AnsiString&, bool,
                                              const std::vector<TQlVariant>&) override {
    return nullptr;
  }
  void DoEnumObjects(const TQlClass&, const AnsiString&, bool, const TTmRecordEvent&,
                     const std::vector<TQlVariant>&) override {}
  bool DoFirstObject(TTmBaseObject&) override { return false; }
  bool DoNextObject(TTmBaseObject&) override { return false; }
  void CreateTables() override;
  void LoadLanguages() override;
  void SetDatabase(const TQlDatabase* Database, bool Force) override;
  // No Workbench automation object exists here: the error is reported, the answer false.
  bool Login(WideStringView UserName, WideStringView Password) override;
  bool IsConnected() override { return false; }
  WideString GetVersionText() const override { return {}; }
  void ReleaseLocks(int) override {}
  bool AddTranslation(WideStringView, WideStringView, int, uint8_t, const AnsiString&,
                      const TTmDocumentObject*) override;
  std::unique_ptr<TTmDocumentObject> AddDocument(WideStringView, const AnsiString&, WideStringView) override;
  bool UpdateObject(TTmBaseObject&) override;
  bool DeleteObject(TTmBaseObject&, const TTmProgressEvent&) override;
  int CountAllRecords() override;
  std::unique_ptr<TTmUserObject> FindUser(WideStringView, WideStringView) override { return nullptr; }
  TTmSegmentList QueryFuzzyCandidates(const std::vector<int>&, int, int) override;

 protected:
  AnsiString GetSubqueryOperator() override;
  bool IsNavigable() override;
};

}  // namespace ql
