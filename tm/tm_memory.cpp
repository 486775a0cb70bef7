/*
 * Carries the logic common to all memories, with storage left to virtual methods that the
 * back-ends implement. A public call checks a right with HasRights, reports a refusal through
 * ReportError and returns a failure value, or passes on to its Do... counterpart. Login or
 * Reconnect has to set FUser before Open, since the user's id is also what new rows are stamped
 * with. The stemmer and word splitter are built for the memory's language when the fuzzy option is
 * on, and rebuilt when that language changes. The free functions at the end choose a memory class,
 * default options and an existence test from the database type.
 */
#include "tm/tm_memory.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/format.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/file_utils.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_provider.h"
#include "tm/tm_common.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_trados_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_schema.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// Both stay empty until SetRemoteTranslationMemory fills them. They are tested before use because
// calling an empty std::function throws std::bad_function_call.
TRemoteMemoryMaker RemoteMaker;
TRemoteMemoryProbe RemoteProbe;

}  // namespace

// Replaces both functions at once, so passing empty ones takes the remote back-end away again:
// creation then ends in the "without memory" exception and the existence test answers false.
void SetRemoteTranslationMemory(TRemoteMemoryMaker Maker, TRemoteMemoryProbe Probe) {
  RemoteMaker = std::move(Maker);
  RemoteProbe = std::move(Probe);
}

// Orders the keys of FLanguages. It must stay a strict ordering that treats codes differing only
// in case as equal, or the map would hold two rows for one language or miss a stored one.
bool TTmTranslationMemory::TNoCaseLess::operator()(const WideString& A, const WideString& B) const {
  // Codes are ASCII: their letters are compared in place; from the first other character on the
  // rests are upper-cased (the ASCII part before it is a whole number of characters of both).
  const size_t Common = std::min(A.size(), B.size());
  for (size_t I = 0; I < Common; ++I) {
    const char16_t X = A[I], Y = B[I];
    if (X >= 0x80 || Y >= 0x80)
      return TmUpperCase(WideStringView(A).substr(I)) < TmUpperCase(WideStringView(B).substr(I));
    // Lower-case ASCII letters lie 32 above their capitals: 'u' (117) becomes 'U' (85), so "en-us"
    // and "EN-US" compare equal and reach the same entry.
    const char16_t UX = (X >= 'a' && X <= 'z') ? X - 32 : X, UY = (Y >= 'a' && Y <= 'z') ? Y - 32 : Y;
    if (UX != UY) return UX < UY;
  }
  // With the common part equal, the shorter code sorts first: "en" comes before "en-US", and two
  // codes of equal length are the same key.
  return A.size() < B.size();
}

TTmTranslationMemory::TTmTranslationMemory(AnsiString Language, uint8_t Options)
    : FOptions(Options), FLanguage(std::move(Language)), FCorrelator(std::make_shared<TTmCorrelator>()) {
  // Mapping starts out on for a fuzzy memory and off otherwise; the "Mapped" property can change
  // it later. The body reads FLanguage because the Language parameter has already been moved from.
  FMapped = IsFuzzy();
  if (IsFuzzy()) PrepareSegmenter(FLanguage);
}

// Drops the old splitter before asking for the new stemmer, so if the factory throws, no splitter
// for the previous language is left behind and MakeSplitter returns null.
void TTmTranslationMemory::PrepareSegmenter(const AnsiString& Language) {
  FSegmenter.reset();
  FStemmer = StemmerFactory().GetStemmer(Language);
  FSegmenter = std::make_unique<TTmSegment>(FStemmer, nullptr, TWCharSetFactory::Create(Language));
}

// Returns null if there is no splitter or stemmer, or if the stemmer cannot be copied. The copy
// gives the other thread a stemmer object of its own, while the character set is the one the
// memory's splitter uses.
std::unique_ptr<TTmSegment> TTmTranslationMemory::MakeSplitter(uint64_t& Version) const {
  if (!FSegmenter || !FStemmer) return nullptr;
  ITmStemmerRef Stemmer = FStemmer->Copy();
  if (!Stemmer) return nullptr;
  Version = FStemmer->Version();
  return std::make_unique<TTmSegment>(std::move(Stemmer), nullptr, FSegmenter->CharSet());
}

// The split is taken over only if the splitter still uses the memory's current stemmer and that
// stemmer's version is the one MakeSplitter reported. Otherwise it is dropped, since it may no
// longer match what the memory would produce itself.
void TTmTranslationMemory::OfferSplit(uint64_t Version, TTmSegment::TSplit&& Split) {
  if (FSegmenter && FStemmer && FSegmenter->Stemmer() == FStemmer && FStemmer->Version() == Version)
    FSegmenter->AdoptSplit(std::move(Split));
}

void TTmTranslationMemory::GetStemmerLanguages(std::vector<AnsiString>& Strings) {
  StemmerFactory().GetLanguages(Strings);
}

void TTmTranslationMemory::RefreshFuzzyData() { LoadStopWords(); }

// Looks the language up in the cache first and adds a row for it when it is absent. Ref is stored
// as the word's Count.
void TTmTranslationMemory::AddStopWord(const AnsiString& Language, WideStringView Text, int Ref) {
  int LanguageId = -1;
  if (auto It = FLanguages.find(Utf8ToWide(Language)); It != FLanguages.end()) {
    LanguageId = It->second->GetId();
  } else {
    auto Row = CreateTmObject<TTmLanguageObject>();
    Row->SetId(Language);
    LanguageId = InsertObject(*Row);
    // Reloads the cache so that the next stop word of this language finds the new row instead of
    // inserting a second one.
    LoadLanguages();
  }
  auto Word = CreateTmObject<TTmBlockWordObject>();
  Word->Language = LanguageId;
  Word->Data = WideString(Text);
  Word->Count = Ref;
  InsertObject(*Word);
}

TTmTranslationMemory::~TTmTranslationMemory() = default;

// Returns normally when an error event is set, so callers must still return their own failure
// value after it. Without an event it throws, and the caller's next line is not reached.
void TTmTranslationMemory::ReportError(const WideString& Message) {
  if (FOnError) {
    FOnError(*this, Message);
    return;
  }
  throw TmException(Message);
}

// An existing connection is kept as it is, without looking at the name or password. A memory
// without the multi-user option ignores both arguments and logs in as the default user.
bool TTmTranslationMemory::Login(WideStringView UserName, WideStringView Password) {
  if (IsConnected()) return true;
  FUser.reset();
  FUser = IsMultiUser() ? FindUser(UserName, Password) : FindUser(TmDefaultUserName, TmDefaultUserPassword);
  if (!FUser) {
    ReportError(res::STmUnknownUser);
    return IsConnected();
  }
  Open();
  const bool Connected = IsConnected();
  // The language cache is read from the memory, so it is loaded only once Open has produced a
  // connection.
  if (Connected) LoadLanguages();
  return Connected;
}

bool TTmTranslationMemory::Reconnect() {
  if (!Exists()) {
    ReportError(res::STmDoesNotExist);
    return false;
  }
  if (IsConnected()) return true;
  // Needs the user of an earlier Login. A refused reconnect clears FUser, so after one a new Login
  // is needed: another Reconnect on an existing, unconnected memory stops here.
  if (!FUser) throw EAssertionFailed("TM user is not assigned, cannot reconnect", __FILE__, __LINE__);
  // The password is kept nowhere: the user row must still hold the stored form it held at the
  // log-in, so a password changed in between ends the session as a wrong password would.
  std::unique_ptr<TTmUserObject> Again;
  if (IsMultiUser()) {
    std::vector<TQlVariant> Key;
    Key.emplace_back(FUser->GetId());
    std::unique_ptr<TTmBaseObject> Found = FindObject(TTmUserObject::StaticClass(), "ID", false, Key);
    if (auto* User = dynamic_cast<TTmUserObject*>(Found.get())) {
      // Ownership moves over only after the cast has succeeded; a row of another class stays with
      // Found and is freed with it.
      Found.release();
      Again.reset(User);
    }
    // Names are compared without regard to case, the stored password forms exactly. The id alone
    // is not enough, as the row behind it may have changed since the log-in.
    if (Again && (Again->Password != FUser->Password || !WideSameText(Again->Name, FUser->Name))) Again.reset();
  } else {
    Again = FindUser(TmDefaultUserName, TmDefaultUserPassword);
  }
  FUser = std::move(Again);
  if (!FUser) {
    ReportError(res::STmLoginFailed);
    return false;
  }
  Open();
  return IsConnected();
}

void TTmTranslationMemory::Disconnect(bool Release) {
  // Locks go before Close, while the connection that an overriding ReleaseLocks may need is still
  // open. The base version does nothing.
  if (Release) ReleaseLocks(-1);
  Close();
}

void TTmTranslationMemory::ReleaseLocks(int) {}

void TTmTranslationMemory::Clear(const TTmProgressEvent& OnProgress) {
  if (!HasRights(tmrClear)) {
    ReportError(res::STmNoPermission);
    return;
  }
  DoClear(OnProgress);
}

// An empty or unchanged code is ignored, which spares rebuilding the stemmer. LanguageChanged
// comes last so that back-ends see the new language and splitter already in place.
void TTmTranslationMemory::SetLanguage(const AnsiString& Code) {
  if (Code.empty() || Code == FLanguage) return;
  FLanguage = Code;
  if (IsFuzzy()) PrepareSegmenter(Code);
  LanguageChanged();
}

bool TTmTranslationMemory::UsesTables() {
  TQlDatabase* Database = GetDatabase();
  return Database && Database->UsesTables();
}

// Unpacks the version from its lowest byte upwards: bits 0-7, bits 8-15, then the rest.
// TmCurrentVersion, 589827, is 9 * 65536 + 3 and gives "3.00.009".
WideString TTmTranslationMemory::GetVersionText() const {
  const unsigned V = static_cast<unsigned>(FVersion);
  return Format(u"%d.%.2d.%.3d", {static_cast<int>(V & 0xFF), static_cast<int>((V >> 8) & 0xFF),
                                  static_cast<int>(V >> 16)});
}

WideString TTmTranslationMemory::GetUserName() const { return FUser ? FUser->Name : WideString(); }

WideString TTmTranslationMemory::GetOptionsText() {
  if (!IsConnected()) return res::STmNotApplicable;
  if (FOptions == 0) return res::STmOptionsNone;
  if (IsMultiUser() && IsFuzzy()) return Format(u"%s, %s", {res::STmOptionMultiUser, res::STmOptionFuzzy});
  return IsMultiUser() ? res::STmOptionMultiUser : res::STmOptionFuzzy;
}

uint8_t TTmTranslationMemory::GetUserRights() const { return FUser ? FUser->Policy : 0; }

std::unique_ptr<TTmBaseObject> TTmTranslationMemory::CreateObject(const TQlClass& RecordClass) {
  return CreateTmObject(RecordClass);
}

// Returns the row's id, or -1 when the right is missing or the record is of a kind without an id.
int TTmTranslationMemory::InsertObject(TTmBaseObject& Record) {
  if (!HasRights(tmrAdd)) {
    ReportError(res::STmNoPermission);
    return -1;
  }
  // A new id and the row that takes it are made under the record-class lock, so two writers of
  // one memory never hand out the same id.
  TTmLock Lock(&Record.ClassType());
  const int Result = PrepareNewRow(Record);
  AppendObject(Record);
  return Result;
}

int TTmTranslationMemory::PrepareNewRow(TTmBaseObject& Record) {
  int Result = -1;
  if (auto* Id = TmRecordAs<TTmIdObject>(Record)) {
    // An id of -1 means "not yet assigned"; a record that arrives with an id keeps it.
    if (Id->GetId() == -1) Id->SetId(NewId(Record.GetTableName()));
    Result = Id->GetId();
  }
  const int UserId = FUser ? FUser->GetId() : -1;
  // The author is tried first, so a record that fits both classes gets its author set here and not
  // its editor. With nobody logged in the id stored is -1.
  if (auto* Authored = TmRecordAs<TTmAuthoredObject>(Record)) Authored->Author = UserId;
  else if (auto* Edited = TmRecordAs<TTmEditObject>(Record)) Edited->SetEditor(UserId);
  // Must follow the id assignment: a stemmed row without a node becomes its own node, so a row
  // given id 57 gets node 57. A node that is already set is kept.
  if (auto* Stemmed = TmRecordAs<TTmStemmedObject>(Record); Stemmed && Stemmed->Node == -1)
    Stemmed->Node = Stemmed->GetId();
  return Result;
}

std::unique_ptr<TTmBaseObject> TTmTranslationMemory::FindObject(const TQlClass& RecordClass,
                                                                const AnsiString& KeyFields, bool CaseInsensitive,
                                                                const std::vector<TQlVariant>& Values) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return nullptr;
  }
  return DoFindObject(RecordClass, KeyFields, CaseInsensitive, Values);
}

void TTmTranslationMemory::EnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, bool CaseInsensitive,
                                       bool GlobalLock, const TTmRecordEvent& OnRecord,
                                       const std::vector<TQlVariant>& Values) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return;
  }
  // Declared outside the condition so that the lock, once taken, is held until the enumeration has
  // ended.
  TTmLockHandle Lock;
  if (GlobalLock) Lock = AcquireTmLock(&RecordClass);
  DoEnumObjects(RecordClass, KeyFields, CaseInsensitive, OnRecord, Values);
}

bool TTmTranslationMemory::FirstObject(TTmBaseObject& Record) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return false;
  }
  return DoFirstObject(Record);
}

bool TTmTranslationMemory::NextObject(TTmBaseObject& Record) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return false;
  }
  return DoNextObject(Record);
}

bool TTmTranslationMemory::UpdateObject(TTmBaseObject& Record) {
  if (!HasRights(tmrModify)) {
    ReportError(res::STmNoPermission);
    return false;
  }
  return DoUpdateObject(Record);
}

bool TTmTranslationMemory::DeleteObject(TTmBaseObject& Record, const TTmProgressEvent& OnProgress) {
  if (!HasRights(tmrDelete)) {
    ReportError(res::STmNoPermission);
    return false;
  }
  return DoDeleteObject(Record, false, OnProgress);
}

void TTmTranslationMemory::DeleteObjects(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                         const TTmProgressEvent& OnProgress, const std::vector<TQlVariant>& Values) {
  if (!HasRights(tmrDelete)) {
    ReportError(res::STmNoPermission);
    return;
  }
  DoDeleteObjects(RecordClass, KeyFields, OnProgress, Values);
}

// The base answer is "finished", 100 of 100; back-ends with work that runs on override it.
bool TTmTranslationMemory::GetProgress(int& Position, int& Total) {
  Position = 100;
  Total = 100;
  return true;
}

// A result of -1 means the count was refused, which callers must tell apart from 0, no matching
// rows.
int TTmTranslationMemory::CountObjects(int Kind, const AnsiString& KeyFields, const std::vector<TQlVariant>& Values,
                                       const AnsiString& Conjunction) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return -1;
  }
  return DoCountObjects(Kind, KeyFields, Values, Conjunction);
}

void TTmTranslationMemory::ReassignUser(const TTmUserObject& FromUser, const TTmUserObject* ToUser) {
  if (!HasRights(tmrRead | tmrModify)) {
    ReportError(res::STmNoPermission);
    return;
  }
  // Without a ToUser the rows go to the logged-in user; if there is none either, nothing is
  // changed and no error is reported.
  const TTmUserObject* Target = ToUser ? ToUser : FUser.get();
  if (!Target) return;
  TTmLock Lock(nullptr);
  DoReassignUser(FromUser, *Target);
}

void TTmTranslationMemory::EnumAllObjects(const TQlClass& RecordClass, bool GlobalLock, const TTmRecordEvent& OnRecord) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return;
  }
  DoEnumAllObjects(RecordClass, GlobalLock, OnRecord);
}

void TTmTranslationMemory::DoEnumAllObjects(const TQlClass& RecordClass, bool GlobalLock,
                                            const TTmRecordEvent& OnRecord) {
  TTmLockHandle Lock;
  if (GlobalLock) Lock = AcquireTmLock(&RecordClass);
  // One record object serves the whole walk and is handed to each callback, so a callback must not
  // keep a reference to it. Returning false ends the walk; with an empty OnRecord the rows are
  // simply run through.
  std::unique_ptr<TTmBaseObject> Record = CreateObject(RecordClass);
  for (bool Found = DoFirstObject(*Record); Found; Found = DoNextObject(*Record))
    if (OnRecord && !OnRecord(*this, *Record)) break;
}

// The base class grants everything, whatever the user's Policy says; a back-end that enforces
// rights has to override this.
bool TTmTranslationMemory::HasRights(uint8_t) { return true; }

void TTmTranslationMemory::Repair(const TTmProgressEvent&) { throw TmException(res::STmCannotRepair); }

// Looks up without creating rows, so an unknown code gives -1. A two-letter code finds its base
// through FindLanguageByCode, a longer one through its extracted language part, and a shorter one
// has no base. One known id is enough for true.
bool TTmTranslationMemory::GetLanguageIds(const AnsiString& Code, int& LanguageId, int& BaseLanguageId) {
  LanguageId = GetLanguageId(Code, false);
  if (Code.size() == 2) BaseLanguageId = FindLanguageByCode(Code);
  else if (Code.size() < 2) BaseLanguageId = -1;
  else BaseLanguageId = GetLanguageId(ExtractLanguageCode(Code), false);
  return LanguageId != -1 || BaseLanguageId != -1;
}

// Appends to List without clearing it. The order is fixed, with the optional kinds slotted in
// between: 15 kinds with no options, 16 for multi-user, 21 for fuzzy and 22 for both.
void TTmTranslationMemory::GetTableKinds(std::vector<int>& List) const {
  for (int K : {8, 9, 20, 14, 13, 4, 6}) List.push_back(K);
  if (IsMultiUser()) List.push_back(10);
  if (IsFuzzy())
    for (int K : {17, 19, 12, 11}) List.push_back(K);
  for (int K : {2, 21, 15, 16, 22}) List.push_back(K);
  if (IsFuzzy())
    for (int K : {0, 18}) List.push_back(K);
  for (int K : {3, 5, 7}) List.push_back(K);
}

// Names match without regard to ASCII case, and an unknown name is ignored.
void TTmTranslationMemory::SetProperty(std::string_view Name, const TQlVariant& Value) {
  if (SameTextAscii(Name, "Threshold")) {
    FThreshold = static_cast<int>(Value.AsInteger());
  } else if (SameTextAscii(Name, "Mapped")) {
    FMapped = Value.AsInteger() != 0;
  } else if (SameTextAscii(Name, "Multithreaded")) {
    FMultithreaded = Value.AsInteger() != 0;
  } else if (SameTextAscii(Name, "MapName")) {
    FMapName = Value.AsWide();
    if (!FMapName.empty() && IsFuzzy()) {
      const std::filesystem::path File(WideToUtf8(FMapName));
      std::error_code E;
      // Only a missing file is created, because opening an existing one this way would truncate
      // it. The stream is a temporary, so the new empty file is closed at once. Errors from these
      // file calls are not reported.
      if (!std::filesystem::exists(File, E)) {
        if (File.has_parent_path()) std::filesystem::create_directories(File.parent_path(), E);
        std::ofstream(File, std::ios::binary);
      }
    }
  }
}

// Flags come back as 1 or 0, which SetProperty accepts again; an unknown name gives a
// default-constructed variant.
TQlVariant TTmTranslationMemory::GetProperty(std::string_view Name) const {
  if (SameTextAscii(Name, "Threshold")) return TQlVariant(FThreshold);
  if (SameTextAscii(Name, "Mapped")) return TQlVariant(FMapped ? 1 : 0);
  if (SameTextAscii(Name, "Multithreaded")) return TQlVariant(FMultithreaded ? 1 : 0);
  if (SameTextAscii(Name, "MapName")) return TQlVariant(FMapName);
  return {};
}

// ---- the factory ----

IQlTranslationMemory CreateTranslationMemory(const AnsiString& Language, TQlDatabase& Database, bool CreateIfMissing,
                                             uint8_t Options) {
  // There are three outcomes: a memory, nullptr for the types listed as having none, or
  // TmCreateException. Callers have to handle both the null and the exception.
  switch (Database.GetDatabaseType()) {
    case dtDbisam:
      return StartTranslationMemory<TDBISAMTranslationMemory>(Language, CreateIfMissing, Options, Database);
    case dtInterbase:
    case dtMySql323:
    case dtOracle:
    case dtDb2:
      return StartTranslationMemory<TDBExpressTranslationMemory>(Language, CreateIfMissing, Options, Database);
    case dtMySQL:
      return StartTranslationMemory<TMySQLTranslationMemory>(Language, CreateIfMissing, Options, Database);
    case dtAccess: {
      // Access files are read here and never written: no memory can be kept in one.
      const AnsiString File = AccessFileOf(dtAccess, Database.GetDatabaseName());
      std::error_code Error;
      // A database name that leads to a regular file is refused here, before the DBMS name is
      // asked for; other Access connections go on to the name check.
      if (!File.empty() && std::filesystem::is_regular_file(ToSystemPath(File), Error))
        throw TmCreateException(Format(res::STmAccessReadOnly, {Utf8ToWide(File)}));
      const AnsiString Dbms = Database.GetDBMSName();
      if (Dbms != "ACCESS" && Dbms != "MS Jet") throw TmCreateException(res::STmNotAccess);
      return StartTranslationMemory<TAccessTranslationMemory>(Language, CreateIfMissing, Options, Database);
    }
    case dtAdo: {
      // One database type covers several engines, so the reported DBMS name decides: SQL Server
      // first, then the platform's ODBC engines, and anything else is refused.
      const AnsiString Dbms = Database.GetDBMSName();
      if (Dbms == "Microsoft SQL Server")
        return StartTranslationMemory<TMSSQLTranslationMemory>(Language, CreateIfMissing, Options, Database);
      // The ODBC drivers this platform has reach their engines as a server memory does.
      if (IsPlatformOdbcDbms(Dbms))
        return StartTranslationMemory<TOdbcTranslationMemory>(Language, CreateIfMissing, Options, Database);
      throw TmCreateException(res::STmNotSqlServer);
    }
    case dtTradOS: return std::make_shared<TTRADOSTranslationMemory>(Language, CreateIfMissing, Options, Database);
    case dtQlTMServer:
      // The maker receives neither CreateIfMissing nor Options. Without a maker the case falls out
      // of the switch to the exception below.
      if (RemoteMaker) return RemoteMaker(Language, Database);
      break;
    case dtParadox:
    case dtDbase:
      return StartTranslationMemory<TBDETranslationMemory>(Language, CreateIfMissing, Options, Database);
    case dtMySql322:
    case dtBde:
    case dtZeosDriver: return nullptr;
    default: break;
  }
  throw TmCreateException(
      Format(res::STmBackEndWithoutMemory, {DatabaseDataOf(Database.GetDatabaseType()).DisplayName}));
}

// Default is used only for types not listed; for the others the caller's value is ignored.
uint8_t DefaultMemoryOptions(TQlDatabaseType DatabaseType, uint8_t Default) {
  switch (DatabaseType) {
    case dtDbisam: return tmoFuzzy;
    case dtInterbase:
    case dtOracle:
    case dtDb2:
    case dtAdo:
    case dtMySQL: return tmoMultiUser | tmoFuzzy;
    case dtAccess:
    case dtQlTMServer: return 0;
    default: return Default;
  }
}

bool TranslationMemoryExists(TQlDatabase& Database) {
  try {
    // What counts as existing depends on the type: the path for dtTradOS, the probe's answer for
    // dtQlTMServer (false without a probe), and the QLINFORMATION table for the rest. Other
    // failures while asking count as "no".
    switch (Database.GetDatabaseType()) {
      case dtTradOS: {
        std::error_code E;
        return std::filesystem::exists(std::filesystem::path(WideToUtf8(Database.GetDatabaseName())), E);
      }
      case dtQlTMServer: return RemoteProbe && RemoteProbe(Database);
      default: return Database.TableExists("QLINFORMATION");
    }
  } catch (const TmCreateException&) {
    throw;  // no way to ask (the remote module cannot load): not an answer that it does not exist
  } catch (...) {
    return false;
  }
}

}  // namespace ql
