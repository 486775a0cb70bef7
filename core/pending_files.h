// Files that exist only while they are written (temporary files that replace a target once
// complete). A signal that ends the process (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT) removes them first,
// so no half-written file stays behind; a file-size limit makes the write fail instead of killing
// the process, and the writer's own failure path removes its file.
#pragma once

#include <filesystem>
#include <string_view>

namespace ql {

// Notes a file to remove should a signal end the process; the slot for UnregisterPendingFile,
// -1 when every slot is taken (the file is then not guarded).
int RegisterPendingFile(const std::filesystem::path& FileName);
void UnregisterPendingFile(int Slot);
// Notes work that a signal would leave undone: the handler writes Before, the signal's name
// ("SIGHUP") and After to the standard error (Before "a.qpr: stopped by ", After ": a.qpr.q7p was
// not written\n"). The slot is freed with UnregisterPendingFile; -1 when none is free.
int RegisterPendingWork(std::string_view Before, std::string_view After);
// Removes every noted file; safe inside a signal handler.
void RemovePendingFiles();
// Installs the handlers (once per process) and ignores SIGXFSZ.
void InstallPendingFileCleanup();

}  // namespace ql
