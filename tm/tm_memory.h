// The translation-memory interface every memory is reached through, the base class that keeps
// what all memories share (the logged-in user, version, options, language cache, properties,
// rights checks and error reporting), and the factory that makes a memory for a database.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/database_types.h"
#include "tm/database/ql_variant.h"
#include "tm/tm_common.h"
#include "tm/tm_correlator.h"
#include "tm/tm_records.h"
#include "tm/tm_segments.h"
#include "tm/tm_stemmers.h"

namespace ql {

class TQlDatabase;
class TQlDataSet;
class TTmTranslationMemory;

// Rights bits of a user's POLICY.
inline constexpr uint8_t tmrRead = 1;
inline constexpr uint8_t tmrModify = 2;
inline constexpr uint8_t tmrAdd = 4;
inline constexpr uint8_t tmrDelete = 8;
inline constexpr uint8_t tmrClear = 128;

// Option bits of a memory.
inline constexpr uint8_t tmoMultiUser = 1;
inline constexpr uint8_t tmoFuzzy = 2;

// The schema version of new memories.
inline constexpr int TmCurrentVersion = 589827;

using TTmErrorEvent = std::function<void(TTmTranslationMemory& Sender, const WideString& Message)>;
using TTmProgressEvent =
    std::function<bool(TTmTranslationMemory& Sender, const WideString& Message, int Position, int Total)>;
using TTmRecordEvent = std::function<bool(TTmTranslationMemory& Sender, TTmBaseObject& Record)>;

// A source segment a look-up found and its score (0 to 1).
struct TTmMatch {
  double Score = 0;
  std::unique_ptr<TTmSegmentObject> Segment;
};
// A translation of a found source segment; false stops the look-up.
using TTmMatchEvent = std::function<bool(TTmTranslationMemory& Sender, const TTmSegmentObject& Source,
                                         const TTmSegmentObject& Translation, double Score)>;
// A source segment found for a text; false stops the search for more.
using TTmSourceMatchEvent =
    std::function<bool(TTmTranslationMemory& Sender, const TTmSegmentObject& Segment, double MinMatch, double Score)>;
using TTmSegmentList = std::vector<std::unique_ptr<TTmSegmentObject>>;

// The reference-counted interface of a memory: the memory lives while references exist.
using IQlTranslationMemory = std::shared_ptr<TTmTranslationMemory>;

class TTmTranslationMemory : public std::enable_shared_from_this<TTmTranslationMemory> {
 public:
  TTmTranslationMemory(AnsiString Language, uint8_t Options);
  virtual ~TTmTranslationMemory();
  TTmTranslationMemory(const TTmTranslationMemory&) = delete;
  TTmTranslationMemory& operator=(const TTmTranslationMemory&) = delete;

  // ---- the interface ----
  virtual TQlDatabase* GetDatabase() = 0;
  const ITmStemmerRef& GetStemmer() const { return FStemmer; }
  virtual void GetStemmerLanguages(std::vector<AnsiString>& Strings);
  virtual void SetDatabase(const TQlDatabase* Database, bool Force) = 0;
  virtual bool Login(WideStringView UserName, WideStringView Password);
  bool Reconnect();
  void Disconnect(bool ReleaseLocks);
  // The stop words again (maps are started by their own operations).
  void RefreshFuzzyData();
  // Empties the memory down to its first rows (right 128).
  void Clear(const TTmProgressEvent& OnProgress);
  const AnsiString& GetLanguage() const { return FLanguage; }
  void SetLanguage(const AnsiString& Code);
  virtual bool IsConnected() { return true; }
  virtual bool UsesTables();
  int GetVersion() const { return FVersion; }
  virtual WideString GetVersionText() const;
  WideString GetUserName() const;
  uint8_t GetOptions() const { return FOptions; }
  WideString GetOptionsText();
  uint8_t GetUserRights() const;
  void SetOnError(TTmErrorEvent Event) { FOnError = std::move(Event); }
  const TTmErrorEvent& GetOnError() const { return FOnError; }
  virtual void ReleaseLocks(int UserId);
  virtual std::unique_ptr<TTmBaseObject> CreateObject(const TQlClass& RecordClass);
  virtual std::unique_ptr<TTmDocumentObject> AddDocument(WideStringView Name, const AnsiString& LanguageCode,
                                                         WideStringView Description) = 0;
  virtual int InsertObject(TTmBaseObject& Record);
  virtual void AddStopWord(const AnsiString& Language, WideStringView Text, int Ref);
  std::unique_ptr<TTmBaseObject> FindObject(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                            bool CaseInsensitive, const std::vector<TQlVariant>& Values);
  void EnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, bool CaseInsensitive, bool GlobalLock,
                   const TTmRecordEvent& OnRecord, const std::vector<TQlVariant>& Values);
  bool FirstObject(TTmBaseObject& Record);
  bool NextObject(TTmBaseObject& Record);
  virtual bool UpdateObject(TTmBaseObject& Record);
  virtual bool DeleteObject(TTmBaseObject& Record, const TTmProgressEvent& OnProgress);
  void DeleteObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, const TTmProgressEvent& OnProgress,
                     const std::vector<TQlVariant>& Values);
  virtual bool GetProgress(int& Position, int& Total);
  int CountObjects(int Kind, const AnsiString& KeyFields, const std::vector<TQlVariant>& Values,
                   const AnsiString& Conjunction);
  virtual int CountAllRecords() = 0;
  void ReassignUser(const TTmUserObject& FromUser, const TTmUserObject* ToUser);
  void EnumAllObjects(const TQlClass& RecordClass, bool GlobalLock, const TTmRecordEvent& OnRecord);
  virtual std::unique_ptr<TTmUserObject> FindUser(WideStringView UserName, WideStringView Password) = 0;
  void GetTableKinds(std::vector<int>& List) const;
  void SetProperty(std::string_view Name, const TQlVariant& Value);
  TQlVariant GetProperty(std::string_view Name) const;
  virtual TQlDataSet* GetDataSet(const AnsiString& TableName) = 0;
  virtual void Repair(const TTmProgressEvent& OnProgress);

  // ---- for the back-ends ----
  virtual bool Exists() = 0;
  virtual int NewId(const AnsiString& TableName) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void AppendObject(TTmBaseObject& Record) = 0;
  // What InsertObject gives a new row before it is written, under the record class's lock held
  // by the caller: its id (a new one when it has none), its author or editor, its node. The id, or -1.
  int PrepareNewRow(TTmBaseObject& Record);
  virtual std::unique_ptr<TTmBaseObject> DoFindObject(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                                      bool CaseInsensitive, const std::vector<TQlVariant>& Values) = 0;
  virtual void DoEnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, bool CaseInsensitive,
                             const TTmRecordEvent& OnRecord, const std::vector<TQlVariant>& Values) = 0;
  virtual bool DoUpdateObject(TTmBaseObject& Record) = 0;
  virtual bool DoDeleteObject(TTmBaseObject& Record, bool NoTransaction, const TTmProgressEvent& OnProgress) = 0;
  virtual bool DoFirstObject(TTmBaseObject& Record) = 0;
  virtual bool DoNextObject(TTmBaseObject& Record) = 0;
  virtual void DoEnumAllObjects(const TQlClass& RecordClass, bool GlobalLock, const TTmRecordEvent& OnRecord);
  virtual int DoCountObjects(int Kind, const AnsiString& KeyFields, const std::vector<TQlVariant>& Values,
                             const AnsiString& Conjunction) = 0;
  virtual void DoReassignUser(const TTmUserObject& FromUser, const TTmUserObject& ToUser) = 0;
  virtual void DoDeleteObjects(const TQlClass& RecordClass, const AnsiString& KeyFields,
                               const TTmProgressEvent& OnProgress, const std::vector<TQlVariant>& Values) = 0;
  virtual void DoClear(const TTmProgressEvent& OnProgress) = 0;
  virtual bool HasRights(uint8_t Rights);
  virtual void CreateTables() = 0;
  virtual void CheckVersion() = 0;
  virtual int GetLanguageId(const AnsiString& Code, bool Create) = 0;
  virtual int FindLanguageByCode(const AnsiString& Code) = 0;
  virtual void LoadLanguages() = 0;
  virtual void LanguageChanged() = 0;
  virtual void LoadStopWords() = 0;
  // The stemmer and word splitter of a language, FLanguage unchanged.
  void PrepareSegmenter(const AnsiString& Language);
  TTmSegment* GetSegmenter() const { return FSegmenter.get(); }
  // A word splitter of its own that splits as the memory's does now, for another thread to split
  // texts ahead (null when the memory splits none); Version tells OfferSplit what it split with.
  std::unique_ptr<TTmSegment> MakeSplitter(uint64_t& Version) const;
  // A split made ahead by a splitter of Version: the memory's splitter takes it over while it
  // still splits alike, and does not split that text again.
  void OfferSplit(uint64_t Version, TTmSegment::TSplit&& Split);
  // LanguageId of Code and the id of its base language (see the two-letter rule); false when
  // neither is known.
  bool GetLanguageIds(const AnsiString& Code, int& LanguageId, int& BaseLanguageId);

  // ---- storing and finding translations ----
  // Stores Native (in the memory's language) with its translation; false, with the error
  // reported, when it cannot.
  virtual bool AddTranslation(WideStringView Native, WideStringView Translation, int LockId, uint8_t Status,
                              const AnsiString& TranslationLanguage, const TTmDocumentObject* Document);
  // Pairs added between the two are stored as one unit where the back-end can keep each pair's
  // work apart within it (a failed pair still leaves nothing behind), and committed together;
  // elsewhere every pair stays a unit of its own. Look-ups in between see the pairs stored.
  // A caller that takes late refusals (TakeLateRefusals) lets a pair count as added before all of
  // its work is done; elsewhere a pair's verdict is final when AddTranslation returns.
  virtual void BeginBatch(bool /*LateRefusals*/ = false) {}
  virtual void EndBatch() {}
  // The pairs of a batch begun with LateRefusals that AddTranslation counted as added and that
  // failed after (each reported with its error), since the last call.
  virtual int TakeLateRefusals() { return 0; }
  // How many pairs AddTranslation found stored already (their native with that translation), since
  // the memory was made; a back-end that cannot tell counts none.
  int64_t GetKnownPairCount() const { return FKnownPairs; }
  // Reports the translations into TargetLanguage of the segments matching Text, best first.
  virtual bool FindTranslations(WideStringView Text, const AnsiString& TargetLanguage, TTmFuzzyType MatchType,
                                double MinMatch, uint8_t MinStatus, const TTmMatchEvent& OnMatch, bool Bidirectional,
                                bool StopOnPerfect);
  // The source segments matching Text: exact natives, then (Bidirectional) the text stored as a
  // translation, then fuzzy candidates.
  bool FindSourceMatches(WideStringView Text, TTmFuzzyType MatchType, double MinMatch,
                         const TTmSourceMatchEvent& OnFound, bool Bidirectional, bool StopOnPerfect);
  virtual bool EnumTranslations(const TTmMatch& Match, int LanguageId, uint8_t MinStatus, const TTmMatchEvent& OnMatch);
  virtual std::unique_ptr<TTmSegmentObject> FindSegment(WideStringView Text, int LanguageId, int Utf8Length,
                                                        bool Native, int Node);
  virtual TTmSegmentList FindFuzzyCandidates(int LanguageId, double MinMatch);
  virtual TTmSegmentList FindStemCandidates(int LanguageId);
  // Whether the logical map is being rebuilt (searches are refused meanwhile).
  virtual bool IsRemapping() const { return false; }
  // Whether searches go on while the map is rebuilt (on a connection of the rebuild's own, the
  // stem links answer meanwhile); else they are refused.
  virtual bool SearchesWhileRemapping() const { return false; }
  void SetCorrelator(ITmCorrelatorRef Correlator) { FCorrelator = std::move(Correlator); }
  const ITmCorrelatorRef& GetCorrelator() const { return FCorrelator; }
  // Whether the memory has a stemmer that gives stems, so that fuzzy look-ups can find anything.
  bool CanMatchFuzzily() const;

  // Calls the error event, or raises TmException when none is set.
  void ReportError(const WideString& Message);
  const TTmUserObject* GetUser() const { return FUser.get(); }
  bool IsMultiUser() const { return (FOptions & tmoMultiUser) != 0; }
  bool IsFuzzy() const { return (FOptions & tmoFuzzy) != 0; }

 protected:
  std::unique_ptr<TTmUserObject> FUser;
  int FVersion = 0;
  uint8_t FOptions = 0;
  int FStopWordLevel = -1;
  int FThreshold = 0;
  bool FMultithreaded = false;
  AnsiString FLanguage;
  bool FMapped = false;
  WideString FMapName;
  // The language cache: culture code (case ignored) → language row.
  struct TNoCaseLess {
    bool operator()(const WideString& A, const WideString& B) const;
  };
  std::map<WideString, std::unique_ptr<TTmLanguageObject>, TNoCaseLess> FLanguages;
  TTmErrorEvent FOnError;
  ITmStemmerRef FStemmer;
  std::unique_ptr<TTmSegment> FSegmenter;
  ITmCorrelatorRef FCorrelator;
  std::vector<TTmMatch> FMatches;
  int64_t FKnownPairs = 0;

 private:
  bool FindSegmentMatch(int LanguageId, bool Native, int Utf8Length, double MinMatch,
                        const TTmSourceMatchEvent& OnFound);
  bool FindFuzzyMatches(int LanguageId, TTmFuzzyType MatchType, double MinMatch, const TTmSourceMatchEvent& OnFound);
};

// A new memory of the class of the database's type, on a database the memory does not own;
// nullptr for types without a memory. TmCreateException when the back-end does not suit.
IQlTranslationMemory CreateTranslationMemory(const AnsiString& Language, TQlDatabase& Database,
                                             bool CreateIfMissing, uint8_t Options);
// The options a new memory gets on a back-end.
uint8_t DefaultMemoryOptions(TQlDatabaseType DatabaseType, uint8_t Default);
// Whether the database holds a memory (never raises).
bool TranslationMemoryExists(TQlDatabase& Database);
// The remote memory (dtQlTMServer) lives in a library of its own that sets its maker and its
// existence test here; without them that back-end has no memory.
using TRemoteMemoryMaker = std::function<IQlTranslationMemory(const AnsiString& Language, TQlDatabase& Database)>;
using TRemoteMemoryProbe = std::function<bool(TQlDatabase& Database)>;
void SetRemoteTranslationMemory(TRemoteMemoryMaker Maker, TRemoteMemoryProbe Probe);

}  // namespace ql
