// How a table folder's files are written: each new file is made beside the one it replaces, under
// a lock its writer holds until it is in place, and the files of one write (a table, its blob or
// memo file, its indexes) are put in place as one through a list of their renames, so that a
// writer killed on the way is completed by the next connection, never left half done.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ql_string.h"
#include <cstdint>

namespace ql::tablefolder {

namespace fs = std::filesystem;

// Files this engine writes beside a table while it writes it back: "." + the file's name + "." +
// the writer's process id (and "-n" when taken) + ".tmp", then the extension some writers insist
// on. A connection never takes them for tables, and removes those whose writer is gone.
constexpr const char* TempMark = ".tmp";
// A write-back of two files (a table and its blob file) lists their renames in a file of this
// ending before it makes them, so that a writer killed between them is completed, not half done.
constexpr const char* CommitMark = ".commit";

bool EndsWith(const std::string& Text, const char* End);

// The writer's process id of such a file; 0 when the name is none of ours. Older writers named
// them "." + table + "." + six random characters + extension: those are no tables either (-1).
long TempFileWriter(const std::string& Name);

// The descriptor this writer holds a file of its own open and locked with; -1 when it holds none.
int HeldFd(const fs::path& File);

// A link at the name of a table's file is never replaced by a file of our own (the file it leads
// to would keep the old rows, nothing said): the message that refuses the write, naming the link;
// empty when no link stands there.
AnsiString LinkAt(const fs::path& File);

// A file beside Final that nobody else can have made (a link planted at the name is not
// followed), with Final's mode, owner and group where the system lets them be given (a new file
// gets what the umask leaves), so that the file put in Final's place keeps who may use it. The
// writer holds its lock on it until it is put in place or removed.
fs::path ReserveBeside(const fs::path& Final, const char* Extension);

// Removes a file this engine wrote or a table's file; never a folder, and a link only itself.
void RemoveQuietly(const fs::path& File);

// Removes a file that ReserveBeside gave and that a failed write did not put in place, unless a
// list of renames that stands names it: the write it belongs to is then kept, its files the only
// whole copy, for the next connection that can complete it.
void RemoveUnlessKept(const fs::path& File);

// Puts a file that ReserveBeside gave and that is now complete in Final's place.
void PutInPlace(const fs::path& Temp, const fs::path& Final);

// Puts several complete files (from, to) in place as one.
void PutInPlaceTogether(const std::vector<std::pair<fs::path, fs::path>>& Files);

class TFolderLock;
// While one stands, the files put in place on this thread go under the exclusive lock of the
// folder's files (readers wait for the renames, never read between them).
struct TCommitUnder {
  explicit TCommitUnder(TFolderLock& Lock);
  ~TCommitUnder();
  TFolderLock* Saved;
};

// Removes a file a gone writer left; a running writer's file stays, and so does one that Keep
// (asked once the writer is known gone, so its list of renames, if it made one, is there) wants.
void RemoveIfWriterGone(const fs::path& File, const std::function<bool()>& Keep = {});

// Completes the renames that the list CommitFile in Folder names for a writer that died between
// them (only MayWrite: a connection that may not write the folder only tells what the list asks).
// Waits: the list stays, its renames not made (its writer runs, a file cannot be written, or the
// connection may not write); Done: its files are in place; Dropped: a later write won.
enum class TCompletion : uint8_t { Done, Dropped, Waits };
TCompletion CompleteCommit(const fs::path& Folder, const fs::path& CommitFile, bool MayWrite);
// The final names (in the folder) that a list of renames puts in place.
std::vector<std::string> ListedFinals(const fs::path& CommitFile);

// Whether a list of renames in the folder names the file Name as one to put in place.
bool ListedForCommit(const fs::path& Folder, const std::string& Name);

}  // namespace ql::tablefolder

namespace ql::tablefolder {

// The folder's lock file ".ql-tables.lock", which every connection to the folder shares: its first
// byte is held by the one writer of the folder (from its first write to the end of the write-back
// or transaction), its second by those who read a table's files (shared) or put them in place
// (exclusive), so that nobody reads between a write's renames, and its third by the writer that
// waits for the first (so that writers take turns). It also counts the writes of each
// table, so that a connection tells a later write of another from a time stamp it cannot trust.
class TFolderLock {
 public:
  explicit TFolderLock(fs::path Folder);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Why nothing is written in the folder here (no locks there, the lock file not writable), as
  // the last TakeWriter found; empty when tables may be written.
  const AnsiString& NoWrites() const { return FNoWrites; }
  // Takes the writer's byte, waiting up to WaitMs; false when another still holds it then, or
  // when nothing can be written here (NoWrites says why).
  bool TakeWriter(int WaitMs);
  void DropWriter();
  bool HoldsWriter() const { return FWriter; }
  // The files' byte, shared or exclusive; nested takes count, an exclusive one wins. A shared
  // one is waited for up to WaitMs (a writer stopped between its renames holds it): false when
  // it is not had then.
  bool LockFiles(bool Exclusive, int WaitMs = -1);
  void UnlockFiles();
  // The writes counted for a table (by its upper-case name); CountWrite under the exclusive lock.
  uint64_t Writes(const AnsiString& Key);
  uint64_t CountWrite(const AnsiString& Key);

 private:
  void Open(bool Create);
  fs::path FFolder;
  int FFd = -1;
  bool FSaid = false;
  bool FCanLock = false;
  bool FWriter = false;
  int FFiles = 0;
  bool FFilesExclusive = false;
  AnsiString FNoWrites;
};

}  // namespace ql::tablefolder
