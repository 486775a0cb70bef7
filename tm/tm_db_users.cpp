// Who works in a database memory: password changes, the user list, and the locks that reserve a
// document's segments for one user in multi-user memories.
#include "tm/database/ql_dataset.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// The user a lock operation means: -1 is the logged-in user.
int LockUserOf(int UserId, const TTmUserObject* Current) { return UserId == -1 && Current ? Current->GetId() : UserId; }

}  // namespace

// The old password has to match before anything changes, and with no logged-in user the call fails
// with the same error as a wrong password.
bool TDatabaseTranslationMemory::ChangePassword(WideStringView OldPassword, WideStringView NewPassword) {
  if (!FUser || !FUser->CheckPassword(OldPassword)) {
    ReportError(res::STmInvalidPassword);
    return false;
  }
  // StorePassword changes the in-memory user before the database is written, so the previous value
  // is kept here. Both a false result and an exception from UpdateObject put it back, so that
  // FUser does not hold a password that was not saved.
  const AnsiString Old = FUser->Password;
  StorePassword(*FUser, NewPassword);
  try {
    if (!UpdateObject(*FUser)) {
      FUser->Password = Old;
      return false;
    }
  } catch (...) {
    FUser->Password = Old;
    throw;
  }
  return true;
}

// Appends to List in ID order without clearing it, so entries already there stay.
void TDatabaseTranslationMemory::GetUsers(std::vector<std::unique_ptr<TTmUserObject>>& List) {
  auto Query = OpenQuery("SELECT * FROM QLUSER ORDER BY ID", {});
  for (Query->First(); !Query->Eof(); Query->Next()) {
    auto User = CreateTmObject<TTmUserObject>();
    User->ReadFromDataSet(*Query);
    List.push_back(std::move(User));
  }
}

int TDatabaseTranslationMemory::CreateLock() {
  auto Lock = CreateTmObject<TTmLockObject>();
  return InsertObject(*Lock);
}

// Segments are detached first, so none is left pointing at a lock row that is gone.
void TDatabaseTranslationMemory::DeleteLock(int LockId) {
  Execute("UPDATE QLSEGMENT SET LOCKID=NULL WHERE LOCKID=:LOCKID", {LockId});
  Execute("DELETE FROM QLLOCK WHERE ID=:ID", {LockId});
}

// Returns the lowest lock ID of the user, or -1 if there is none or the memory is not multi-user.
// LockDocumentSegments takes -1 as the signal to create a lock.
int TDatabaseTranslationMemory::FindLock(int UserId) {
  if (!IsMultiUser()) return -1;
  return static_cast<int>(ScalarQuery("SELECT MIN(ID) FROM QLLOCK WHERE AUTHORID=:AUTHORID",
                                      {LockUserOf(UserId, FUser.get())}, -1));
}

// Collects the IDs before deleting, so no query is still reading QLLOCK while its rows are
// removed.
void TDatabaseTranslationMemory::ReleaseLocks(int UserId) {
  if (!IsMultiUser() || !IsConnected()) return;
  std::vector<int> Ids;
  GetLockIds(UserId, Ids);
  for (const int Id : Ids) DeleteLock(Id);
}

void TDatabaseTranslationMemory::GetLockIds(int UserId, std::vector<int>& List) {
  if (!IsMultiUser()) return;
  auto Query = OpenQuery("SELECT ID FROM QLLOCK WHERE AUTHORID=:AUTHORID ORDER BY ID", {LockUserOf(UserId, FUser.get())});
  for (Query->First(); !Query->Eof(); Query->Next()) List.push_back(static_cast<int>(Query->Field(0).Value().AsInteger()));
}

// Counts through the join, so the total covers segments under all locks of the user, whatever
// document they belong to.
int TDatabaseTranslationMemory::CountLockedSegments(int UserId) {
  if (!IsMultiUser()) return 0;
  return static_cast<int>(ScalarQuery("SELECT COUNT(QLSEGMENT.LOCKID) FROM QLSEGMENT,QLLOCK WHERE "
                                      "QLLOCK.AUTHORID=:AUTHORID AND QLSEGMENT.LOCKID=QLLOCK.ID",
                                      {LockUserOf(UserId, FUser.get())}, 0));
}

// Reuses the user's existing lock, so segments of several documents can share one lock and are
// freed together by DeleteLock. Without Force, segments that already carry a lock keep it; with
// Force, they move to this one, even from another user.
void TDatabaseTranslationMemory::LockDocumentSegments(const TTmDocumentObject& Document, bool Force) {
  if (!IsMultiUser()) return;
  int Lock = FindLock(-1);
  if (Lock == -1) Lock = CreateLock();
  AnsiString Sql = "UPDATE QLSEGMENT SET LOCKID=:LOCKID WHERE ";
  if (!Force) Sql += "LOCKID IS NULL AND ";
  Sql += "ID IN (SELECT SEGMENTID FROM QLSEGMENTLINK WHERE DOCUMENTID=:DOCUMENTID)";
  Execute(Sql, {Lock, Document.GetId()});
}

std::unique_ptr<TQlDataSet> TDatabaseTranslationMemory::OpenDocumentSegments(const TTmDocumentObject& Document,
                                                                             const std::vector<int>& Languages,
                                                                             bool Lock, bool Force, uint8_t LockFilter,
                                                                             uint8_t Statuses) {
  // Locking comes before the SELECT so that the LOCKID column and the lock filter see the new
  // state.
  if (Lock) LockDocumentSegments(Document, Force);
  AnsiString Sql =
      "SELECT QLSEGMENT.ID,NODE,LANGID,DATA,NATIVE,STATUS,DATA_L,EDITORID,CHANGED,LOCKID,HOTKEY,DOCUMENTID FROM "
      "QLSEGMENT,QLSEGMENTLINK WHERE QLSEGMENTLINK.DOCUMENTID=:DOCUMENTID AND QLSEGMENT.ID=QLSEGMENTLINK.SEGMENTID";
  // Values follow the order of the placeholders in the text: the document first, then one entry
  // per language.
  std::vector<TQlVariant> Values{Document.GetId()};
  constexpr uint8_t AllStatuses = 0x0F;  // bit n: status n
  // Native segments pass this group whatever their language or status. Languages {7, 9} add :L0
  // and :L1, bound to 7 and 9.
  if (!Languages.empty() || (Statuses & AllStatuses) != AllStatuses) {
    Sql += " AND (QLSEGMENT.NATIVE=1 ";
    for (size_t I = 0; I < Languages.size(); ++I) {
      Sql += " OR QLSEGMENT.LANGID=:L" + std::to_string(I);
      Values.emplace_back(Languages[I]);
    }
    if ((Statuses & AllStatuses) != AllStatuses) {
      // The terms are joined with AND because a row must differ from each excluded status.
      // Statuses 0x09 has bits 1 and 2 clear and gives STATUS<>1 AND STATUS<>2.
      AnsiString Excluded;
      for (int N = 0; N < 4; ++N)
        if (!(Statuses & (1 << N))) Excluded += (Excluded.empty() ? "STATUS<>" : " AND STATUS<>") + std::to_string(N);
      Sql += " OR (" + Excluded + ")";
    }
    Sql += ")";
  }
  // Zero adds no lock condition; any other value lets unlocked segments through. With LockFilter 2
  // and a single own lock 4, the clause becomes LOCKID IS NULL OR LOCKID=4.
  if (LockFilter) {
    Sql += " AND(LOCKID IS NULL";
    if ((LockFilter & 3) != 3) {
      std::vector<int> Ids;
      GetLockIds(-1, Ids);
      for (const int Id : Ids) {
        if (LockFilter & 1) Sql += " OR LOCKID<>" + std::to_string(Id);
        if (LockFilter & 2) Sql += " OR LOCKID=" + std::to_string(Id);
      }
    }
    Sql += ")";
  }
  Sql += " ORDER BY NODE";
  try {
    return OpenQuery(Sql, Values);
  } catch (...) {
    // A failed open leaves the caller no data set to work on, so the reservation is dropped before
    // rethrowing. The release goes by user, so it also covers locks held for other documents.
    ReleaseLocks(-1);
    throw;
  }
}

}  // namespace ql
