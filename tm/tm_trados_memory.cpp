/*
 * Stands in for a Workbench memory that can be configured but not used. Close and SetDatabase do
 * real work on the inherited connection, and Login reports an error and answers false. Operations
 * that would need an open memory throw through Refuse, so a caller that gets past the failed login
 * stops at once.
 */
#include "tm/tm_trados_memory.h"

#include "tm/tm_strings.h"

namespace ql {

namespace {

// Being noreturn lets the methods with a result end in this call without a return statement. The
// line passed in is the caller's, so the exception tells which method was reached.
[[noreturn]] void Refuse(const char* Message, int Line) { throw EAssertionFailed(Message, "TmTRADOS", Line); }

}  // namespace

TTRADOSTranslationMemory::TTRADOSTranslationMemory(const AnsiString& Language, bool CreateIfMissing, uint8_t Options,
                                                   TQlDatabase& Database)
    : TDatabaseTranslationMemory(Language, CreateIfMissing, Options, Database) {
  FVersion = TmCurrentVersion;
}

void TTRADOSTranslationMemory::Open() { Refuse("Shouldn't call this method", __LINE__); }

void TTRADOSTranslationMemory::Close() {
  // Tables, queries and the language object go while the connection still exists; only then is it
  // disconnected.
  FTables.reset();
  FQueries.reset();
  FLanguageObject.reset();
  if (FDatabase && FDatabase->IsConnected()) FDatabase->Disconnect();
}

void TTRADOSTranslationMemory::CreateTables() { Refuse("Shouldn't call this method", __LINE__); }

void TTRADOSTranslationMemory::LoadLanguages() {
  // The languages come from the Workbench memory, which is never open here.
  FLanguages.clear();
}

// The copy is probed before anything is replaced, so a null or refused database leaves the current
// connection as it was. The second argument has no effect.
void TTRADOSTranslationMemory::SetDatabase(const TQlDatabase* Database, bool) {
  if (!Database) return;
  auto Copy = std::make_unique<TQlDatabase>();
  Copy->Assign(*Database);
  if (!TranslationMemoryExists(*Copy)) {
    ReportError(res::STmDoesNotExist);
    return;
  }
  // The move destroys any database owned before, so FDatabase must be pointed at the new one right
  // after it.
  FOwnedDatabase = std::move(Copy);
  FDatabase = FOwnedDatabase.get();
}

bool TTRADOSTranslationMemory::Login(WideStringView, WideStringView) {
  ReportError(res::STmTradosMissing);
  return false;
}

bool TTRADOSTranslationMemory::AddTranslation(WideStringView, WideStringView, int, uint8_t, const AnsiString&,
                                              const TTmDocumentObject*) {
  Refuse("Shouldn't call this method", __LINE__);
}

std::unique_ptr<TTmDocumentObject> TTRADOSTranslationMemory::AddDocument(WideStringView, const AnsiString&,
                                                                         WideStringView) {
  Refuse("Shouldn't call this method", __LINE__);
}

bool TTRADOSTranslationMemory::UpdateObject(TTmBaseObject&) { Refuse("Shouldn't call this method", __LINE__); }

bool TTRADOSTranslationMemory::DeleteObject(TTmBaseObject&, const TTmProgressEvent&) {
  Refuse("Shouldn't call this method", __LINE__);
}

int TTRADOSTranslationMemory::CountAllRecords() { Refuse("Shouldn't call this method", __LINE__); }

TTmSegmentList TTRADOSTranslationMemory::QueryFuzzyCandidates(const std::vector<int>&, int, int) {
  Refuse("Shouldn't call this method", __LINE__);
}

AnsiString TTRADOSTranslationMemory::GetSubqueryOperator() { Refuse("Shouldn't call this method", __LINE__); }

bool TTRADOSTranslationMemory::IsNavigable() { Refuse("Shouldn't call this method", __LINE__); }

}  // namespace ql
