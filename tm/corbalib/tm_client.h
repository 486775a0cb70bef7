// The translation memory on a remote server (back-end type dtQlTMServer): a database memory
// whose operations go to the server's TranslationMemoryC object, found through the naming
// service at the connection's address (host) and database name (port).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tm/database/ql_dataset.h"
#include "tm/remote_memory_module.h"
#include "tm/tm_db_memory.h"

namespace ql {

struct TOrbState;
struct TRemoteObject;

class TTranslationMemoryClient : public TDatabaseTranslationMemory {
 public:
  // Starts (or joins) the ORB thread and finds the server object; Exception when the naming
  // service or the object cannot be reached. The connection stays the caller's.
  TTranslationMemoryClient(const AnsiString& Language, bool CreateIfMissing, uint8_t Options, TQlDatabase& Database);
  ~TTranslationMemoryClient() override;

  void Open() override;
  void Close() override;
  bool IsConnected() override { return FSession.load() != 0; }
  bool Exists() override { return true; }
  void SetDatabase(const TQlDatabase* Database, bool Force) override;
  WideString GetVersionText() const override;
  void DoClear(const TTmProgressEvent& OnProgress) override;
  void GetStemmerLanguages(std::vector<AnsiString>& Strings) override;
  void GetUsers(std::vector<std::unique_ptr<TTmUserObject>>& List);
  void DoEnumAllObjects(const TQlClass& RecordClass, bool GlobalLock, const TTmRecordEvent& OnRecord) override;
  void DoEnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, bool CaseInsensitive,
                     const TTmRecordEvent& OnRecord, const std::vector<TQlVariant>& Values) override;
  std::unique_ptr<TTmBaseObject> DoFindObject(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                              bool CaseInsensitive, const std::vector<TQlVariant>& Values) override;
  void LoadLanguages() override;
  bool AddTranslation(WideStringView Native, WideStringView Translation, int LockId, uint8_t Status,
                      const AnsiString& TranslationLanguage, const TTmDocumentObject* Document) override;
  bool FindTranslations(WideStringView Text, const AnsiString& TargetLanguage, TTmFuzzyType MatchType,
                        double MinMatch, uint8_t MinStatus, const TTmMatchEvent& OnMatch, bool Bidirectional,
                        bool StopOnPerfect) override;
  std::unique_ptr<TTmDocumentObject> AddDocument(WideStringView Name, const AnsiString& LanguageCode,
                                                 WideStringView Description) override;
  void AddStopWord(const AnsiString& Language, WideStringView Text, int Ref) override;
  int InsertObject(TTmBaseObject& Record) override;
  bool UpdateObject(TTmBaseObject& Record) override;
  bool DeleteObject(TTmBaseObject& Record, const TTmProgressEvent& OnProgress) override;
  bool GetProgress(int& Position, int& Total) override;
  std::unique_ptr<TTmUserObject> FindUser(WideStringView UserName, WideStringView Password) override;
  bool HasRights(uint8_t) override { return true; }
  bool DoFirstObject(TTmBaseObject&) override { return false; }
  bool DoNextObject(TTmBaseObject&) override { return false; }
  int CountAllRecords() override { return 0; }
  void CheckVersion() override {}
  void CreateTables() override {}
  void LanguageChanged() override {}
  void LoadStopWords() override {}
  int GetLanguageId(const AnsiString& Code, bool Create) override;
  int FindLanguageByCode(const AnsiString& Code) override;
  std::unique_ptr<TQlDataSet> OpenDocumentSegments(const TTmDocumentObject&, const std::vector<int>&, bool, bool,
                                                   uint8_t, uint8_t) {
    return nullptr;
  }
  TTmSegmentList QueryFuzzyCandidates(const std::vector<int>&, int) { return {}; }
  void ReleaseLocks(int UserId) override;
  void GetLockIds(int UserId, std::vector<int>& List);
  int CountLockedSegments(int UserId);
  int AddSegmentToNode(int Node, int DocumentId, int LockId, uint8_t Status, WideStringView Text,
                       const AnsiString& Language);
  void UpdateSegment(int SegmentId, WideStringView Text, uint8_t Status);
  // What a server's database cannot be asked directly.
  int NewId(const AnsiString& TableName) override;
  void AppendObject(TTmBaseObject& Record) override;
  bool DoUpdateObject(TTmBaseObject& Record) override;
  bool DoDeleteObject(TTmBaseObject& Record, bool NoTransaction, const TTmProgressEvent& OnProgress) override;
  int DoCountObjects(int Kind, const AnsiString& KeyFields, const std::vector<TQlVariant>& Values,
                     const AnsiString& Conjunction) override;
  void DoReassignUser(const TTmUserObject& FromUser, const TTmUserObject& ToUser) override;
  void DoDeleteObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, const TTmProgressEvent& OnProgress,
                       const std::vector<TQlVariant>& Values) override;
  TQlDataSet* GetDataSet(const AnsiString& TableName) override;

  // The plain password the next "add_user" or "update_user" sends (user records keep only a hash
  // of it); wiped once sent. Without one those calls are refused rather than sent with none.
  void SetUserPassword(WideStringView Plain);

  // The callbacks' work, on the broker's threads while a remote call waits (entries are
  // "FIELD_=value").
  bool CollectUser(const std::vector<WideString>& Entries);
  bool CollectDocument(const std::vector<WideString>& Entries);
  bool CollectLanguage(const std::vector<WideString>& Entries);
  bool RelayDocument(const std::vector<WideString>& Entries);
  bool RelayBlockWord(const std::vector<WideString>& Entries);
  bool RelayUser(const std::vector<WideString>& Entries);
  bool RelayMatch(const std::vector<WideString>& Source, const std::vector<WideString>& Translation, double Score);
  bool ProgressChanged(int Position, int Total);
  void ProgressTerminated();

 protected:
  AnsiString GetSubqueryOperator() override { return {}; }
  bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const override { return DatabaseType == dtQlTMServer; }
  bool IsNavigable() override { return false; }

 private:
  std::unique_ptr<TRemoteObject> FRemote;
  TOrbState* FOrb = nullptr;
  std::atomic<int64_t> FSession{0};
  TTmMatchEvent FOnMatch;
  TTmRecordEvent FOnRecord;
  std::mutex FProgressLock;
  int FProgressPosition = 0;
  int FProgressTotal = 0;
  bool FProgressFinished = false;
  std::vector<std::unique_ptr<TTmBaseObject>>* FCollectList = nullptr;
  // The plain password between FindUser and log_in, and the one for the next user written; wiped
  // once sent.
  WideString FLoginPassword;
  WideString FUserPassword;
};

// The client's maker and its test for a remote memory through the naming service: what the
// module beside the program offers.
const TRemoteMemoryCalls& RemoteMemoryCalls();
// Makes the memory factory use them directly (a program that links this library).
void RegisterRemoteTranslationMemory();

}  // namespace ql
