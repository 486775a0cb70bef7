// The debug log: diagnostic lines from any thread, queued and written by one background writer,
// the file opened, appended to and closed for every line. A log grown past MaxLogSize is moved to
// its "_old" name and a new one begins.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

inline constexpr int DefaultDebugLevel = 3;
inline constexpr int64_t DefaultMaxLogSize = 1043576;

int DebugLevel();
void SetDebugLevel(int Value);
int64_t MaxLogSize();
void SetMaxLogSize(int64_t Value);
// Fixed at start-up; empty before it.
std::filesystem::path DebugLogFileName();

// Queues Text (UTF-8) for the debug log when Level <= DebugLevel. Callable from any thread;
// between start-up and shut-down only (an assertion failure otherwise).
void DebugLog(std::string_view Text, int Level);
void DebugLog(WideStringView Text, int Level);
// The writer exists: between InitializeDebugLog and FinalizeDebugLog.
bool DebugLogRunning();

// Retry policy of AppendLogLine; tests shorten the delay and may watch the waits.
struct TDebugLogRetry {
  int Attempts = 10;
  std::chrono::milliseconds Delay{500};
  std::function<void(int FailedAttempts)> BeforeWait;
};
TDebugLogRetry& DebugLogRetry();

class TLogEvent {
 public:
  TLogEvent(std::filesystem::path FileName, std::string Message, int Level);
  ~TLogEvent();
  TLogEvent(const TLogEvent&) = delete;
  TLogEvent& operator=(const TLogEvent&) = delete;

  // Time stamp, "[", level, "] ", message; continuation lines indented under the text.
  std::string Format() const;

  std::string Message;
  int Level;
  std::chrono::system_clock::time_point Time;
  std::filesystem::path FileName;

  static int Count();  // events that exist, for the check at shut-down
};

class TLogEventWriter {
 public:
  TLogEventWriter();
  ~TLogEventWriter();  // Stop
  TLogEventWriter(const TLogEventWriter&) = delete;
  TLogEventWriter& operator=(const TLogEventWriter&) = delete;

  void Start();
  // Written at once while stopping or after ImmediateLogging is set; queued else.
  void Post(const std::filesystem::path& FileName, std::string Text, int Level);
  // Tells the thread to stop; it writes every queued line first. Waits for it.
  void Stop();
  bool Terminated() const;
  size_t QueueLength();

 private:
  struct TImpl;
  void Execute();
  static void WriteEvent(const TLogEvent& Event, int Attempts);

  std::unique_ptr<TImpl> FImpl;  // queue, its lock, the thread
};

// Set when shut-down begins: later lines are written at once.
extern std::atomic<bool> ImmediateLogging;

// Appends Line and CR LF; up to Attempts tries (0: the retry policy's), Delay apart. False when
// the line was dropped.
bool AppendLogLine(const std::filesystem::path& FileName, std::string_view Line, int Attempts = 0);
// Moves a file larger than Limit (when Limit != 0) to its "_old" name, replacing an older one.
void RotateLog(const std::filesystem::path& FileName, int64_t Limit);
int64_t LogFileSize(const std::filesystem::path& FileName);
// A direct line, written by the calling thread at once, with the retry policy's attempts.
void WriteLogLine(const std::filesystem::path& FileName, std::string_view Text, bool WithTimeStamp);
std::string GetVersionText();
// The program's version ("1.0.0.0").
const char* ProgramVersion();
// "c.zzz: " in the user's date and time formats.
std::string LogTimeStamp(std::chrono::system_clock::time_point Time);
// Every CR LF of Text followed by Width blanks.
std::string IndentContinuationLines(std::string_view Text, size_t Width);
// prog -> prog_debug.log beside the program when that folder is writable, else in
// $XDG_STATE_HOME/quillory (or ~/.local/state/quillory; with no home, quillory-UID, the user's
// own, in the temporary folder).
std::filesystem::path ChooseDebugLogFileName(const std::filesystem::path& ProgramFile);
// Why the log must not be written at FileName: its folder in the temporary folder is not this
// user's own (another user made it first, or it is a link or open to others); empty otherwise.
std::string ForeignLogFolder(const std::filesystem::path& FileName);
// name.ext -> name_old.ext
std::filesystem::path OldLogFileName(const std::filesystem::path& FileName);

// Start-up: writes "Application started" and the version lines, starts the writer. An empty
// FileName chooses the place as ChooseDebugLogFileName does. When that first line cannot be
// written the log is off for the whole run (no line is retried later) and DebugLogOffReason says
// why.
void InitializeDebugLog(const std::filesystem::path& FileName = {});
// Why the log is off for this run ("cannot write <file>: <reason>"); empty while it is on.
std::string DebugLogOffReason();
// Shut-down: stops the writer after it wrote every queued line, then "Application end.".
void FinalizeDebugLog();
TLogEventWriter* LogWriter();

}  // namespace ql
