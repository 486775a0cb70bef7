// Tests of table folders that run connections in processes of their own (a child, a child in a
// PID namespace of its own) and look at the folder's files as they stand, hashed.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_string.h"
#include "platform/tests/wait_until.h"
#include "tm/database/tests/local_table_peers.h"

namespace ql::dbtest {

namespace fs = std::filesystem;

// The names in the folder that begin with a dot: the files a write-back works in.
// The folder's lock file, which every connection shares, is no file a write left.
inline std::vector<std::string> HiddenFiles(const fs::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Folder))
    if (Entry.path().filename().string()[0] == '.' && Entry.path().filename() != ".ql-tables.lock")
      Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// What Action answers, run in a child process of its own: "aborted" when it ended by a signal,
// "hung" when it did not end in time (it is killed then).
inline std::string InChild(const std::function<std::string()>& Action) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return "no pipe";
  const pid_t Child = fork();
  if (Child == 0) {
    close(Pipe[0]);
    std::string Answer;
    try {
      Answer = Action();
    } catch (const ql::Exception& E) {
      Answer = ql::WideToUtf8(E.Message());
    }
    if (write(Pipe[1], Answer.data(), Answer.size()) < 0) _exit(3);
    _exit(0);
  }
  close(Pipe[1]);
  int Status = 0;
  pid_t Ended = 0;
  const bool Done = ql::test::WaitUntil([&] { return (Ended = waitpid(Child, &Status, WNOHANG)) == Child; }, "the child");
  if (!Done) {
    kill(Child, SIGKILL);
    waitpid(Child, &Status, 0);
    close(Pipe[0]);
    return "hung";
  }
  std::string Answer;
  char Buffer[4096];
  ssize_t Read;
  while ((Read = read(Pipe[0], Buffer, sizeof Buffer)) > 0) Answer.append(Buffer, static_cast<size_t>(Read));
  close(Pipe[0]);
  if (!WIFEXITED(Status)) return "aborted";
  return Answer;
}

// What a file is, as a writer's list of renames names it: inode, size and modification time.
inline std::string FileIdentity(const fs::path& File) {
  struct stat St {};
  if (lstat(File.c_str(), &St) != 0) return "-";
  return std::to_string(St.st_ino) + ":" + std::to_string(St.st_size) + ":" + std::to_string(St.st_mtim.tv_sec) + "." +
         std::to_string(St.st_mtim.tv_nsec);
}

// A file's length and a hash of its bytes, to tell that it did not change.
inline std::string Fingerprint(const fs::path& File) {
  const std::string Bytes = FileBytes(File);
  return std::to_string(Bytes.size()) + "/" + std::to_string(std::hash<std::string>{}(Bytes));
}

// What Action answers when run in a process of its own PID namespace (as `unshare --pid --fork`
// makes one: the first child after unshare is the namespace's first process); "skip: why" when
// this process may not make one.
inline std::string InOtherPidNamespace(const std::function<std::string()>& Action) {
  return InChild([&]() -> std::string {
    if (unshare(CLONE_NEWPID) != 0)
      return std::string("skip: no PID namespace may be made here (") + strerror(errno) + "; it needs root)";
    return InChild(Action);
  });
}

// Every entry under Root (links not followed) as what it is: a link's target, or a file's mode,
// owner and bytes' fingerprint.
inline std::map<std::string, std::string> FolderState(const fs::path& Root) {
  std::map<std::string, std::string> State;
  for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
    struct stat St {};
    lstat(Entry.path().c_str(), &St);
    const std::string Name = fs::relative(Entry.path(), Root).string();
    if (Name == ".ql-tables.lock") continue;  // shared by every connection, no file of a table
    if (S_ISLNK(St.st_mode)) State[Name] = "link to " + fs::read_symlink(Entry.path()).string();
    else if (S_ISREG(St.st_mode))
      State[Name] = std::to_string(St.st_mode & 07777) + " " + std::to_string(St.st_uid) + ":" +
                    std::to_string(St.st_gid) + " " + Fingerprint(Entry.path());
  }
  return State;
}

// Writes Bytes at Offset of File.
inline void Patch(const fs::path& File, size_t Offset, const std::string& Bytes) {
  std::fstream F(File, std::ios::in | std::ios::out | std::ios::binary);
  F.seekp(static_cast<std::streamoff>(Offset));
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

}  // namespace ql::dbtest
