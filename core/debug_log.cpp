#include "core/debug_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "platform/file_replacement.h"

#ifndef QL_PROGRAM_VERSION
#define QL_PROGRAM_VERSION "1.0.0.0"
#endif

// The linker's name for the ELF header of the module it links.
extern "C" const char __ehdr_start;

namespace ql {

namespace fs = std::filesystem;

std::atomic<bool> ImmediateLogging{false};

namespace {

std::atomic<int> GDebugLevel{DefaultDebugLevel};
std::atomic<int64_t> GMaxLogSize{DefaultMaxLogSize};
std::atomic<int> GEventCount{0};

// Guards the writer's existence; DebugLog holds it shared while it posts.
std::shared_mutex& WriterGuard() {
  static std::shared_mutex M;
  return M;
}
std::unique_ptr<TLogEventWriter>& WriterSlot() {
  static std::unique_ptr<TLogEventWriter> W;
  return W;
}
fs::path& FileNameSlot() {
  static fs::path P;
  return P;
}
std::mutex& FileNameLock() {
  static std::mutex M;
  return M;
}
std::string& OffReasonSlot() {
  static std::string R;
  return R;
}

constexpr size_t WriterBatch = 101;
constexpr auto WriterCycle = std::chrono::milliseconds(100);

// The user's formats: short date "M/d/yyyy", long time "h:mm:ss AM".
std::string FormatDateTime(std::chrono::system_clock::time_point Time, int& Millis) {
  const auto Since = Time.time_since_epoch();
  const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Since).count();
  const time_t Secs = static_cast<time_t>(Ms >= 0 ? Ms / 1000 : (Ms - 999) / 1000);
  Millis = static_cast<int>(Ms - int64_t(Secs) * 1000);
  std::tm Tm{};
  localtime_r(&Secs, &Tm);
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%d/%d/%04d", Tm.tm_mon + 1, Tm.tm_mday, Tm.tm_year + 1900);
  std::string R = Buf;
  // The time is left out for a moment of exactly midnight.
  if (Tm.tm_hour || Tm.tm_min || Tm.tm_sec || Millis) {
    const int H12 = Tm.tm_hour % 12 == 0 ? 12 : Tm.tm_hour % 12;
    std::snprintf(Buf, sizeof Buf, " %d:%02d:%02d %s", H12, Tm.tm_min, Tm.tm_sec, Tm.tm_hour < 12 ? "AM" : "PM");
    R += Buf;
  }
  return R;
}

bool WriteLineOnce(const fs::path& FileName, std::string_view Line) {
  // A link at the log's name is not followed: without a home folder the log lies in the shared
  // temporary folder, where another user may have planted one.
  const int Fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (Fd < 0) return false;
  std::string Data(Line);
  Data += "\r\n";
  bool Ok = WriteAllBytes(Fd, Data.data(), Data.size());
  if (::close(Fd) != 0) Ok = false;
  return Ok;
}

bool FolderWritable(const fs::path& Folder) {
  if (Folder.empty()) return false;
  // A real probe: access() says yes to root even on a read-only mount.
  std::string Template = (Folder / ".qlprobeXXXXXX").string();
  const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (Fd < 0) return false;
  ::close(Fd);
  ::unlink(Template.c_str());
  return true;
}

}  // namespace

int DebugLevel() { return GDebugLevel; }
void SetDebugLevel(int Value) { GDebugLevel = Value; }
int64_t MaxLogSize() { return GMaxLogSize; }
void SetMaxLogSize(int64_t Value) { GMaxLogSize = Value; }

fs::path DebugLogFileName() {
  std::lock_guard<std::mutex> Lock(FileNameLock());
  return FileNameSlot();
}

TDebugLogRetry& DebugLogRetry() {
  static TDebugLogRetry R;
  return R;
}

// ---- lines ----------------------------------------------------------------------------------

std::string LogTimeStamp(std::chrono::system_clock::time_point Time) {
  int Millis = 0;
  std::string R = FormatDateTime(Time, Millis);
  char Buf[16];
  std::snprintf(Buf, sizeof Buf, ".%03d: ", Millis);
  return R + Buf;
}

std::string IndentContinuationLines(std::string_view Text, size_t Width) {
  std::string R;
  R.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    R += Text[I];
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
      R += '\n';
      ++I;
      R.append(Width, ' ');
    }
  }
  return R;
}

bool AppendLogLine(const fs::path& FileName, std::string_view Line, int Attempts) {
  if (FileName.empty()) return false;
  const TDebugLogRetry& Retry = DebugLogRetry();
  if (Attempts < 1) Attempts = Retry.Attempts < 1 ? 1 : Retry.Attempts;
  for (int I = 0; I < Attempts; ++I) {
    if (WriteLineOnce(FileName, Line)) return true;
    if (I + 1 < Attempts) {
      if (Retry.BeforeWait) Retry.BeforeWait(I + 1);
      std::this_thread::sleep_for(Retry.Delay);
    }
  }
  return false;
}

int64_t LogFileSize(const fs::path& FileName) {
  struct stat St;
  if (::stat(FileName.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return 0;
  return static_cast<int64_t>(St.st_size);
}

fs::path OldLogFileName(const fs::path& FileName) {
  fs::path R = FileName;
  R.replace_filename(FileName.stem().string() + "_old" + FileName.extension().string());
  return R;
}

void RotateLog(const fs::path& FileName, int64_t Limit) {
  if (Limit == 0 || LogFileSize(FileName) <= Limit) return;
  // rename replaces an older file of that name in one step.
  ::rename(FileName.c_str(), OldLogFileName(FileName).c_str());
}

void WriteLogLine(const fs::path& FileName, std::string_view Text, bool WithTimeStamp) {
  if (!WithTimeStamp) {
    AppendLogLine(FileName, Text);
    return;
  }
  const std::string Prefix = LogTimeStamp(std::chrono::system_clock::now());
  AppendLogLine(FileName, Prefix + IndentContinuationLines(Text, Prefix.size()));
}

const char* ProgramVersion() { return QL_PROGRAM_VERSION; }

std::string GetVersionText() {
  const fs::path Program = ProgramFileName();
  // Where this module's ELF header is mapped: the base dladdr would name, without its walk over
  // every symbol of the program.
  const uintptr_t Base = reinterpret_cast<uintptr_t>(&__ehdr_start);
  utsname Uts{};
  std::string Os;
  if (::uname(&Uts) == 0) Os = std::string(Uts.sysname) + " " + Uts.release + " " + Uts.version;
  char Addr[32];
  std::snprintf(Addr, sizeof Addr, "%08llX", static_cast<unsigned long long>(Base));
  return "Filename: " + Program.string() + "\r\nversion: " QL_PROGRAM_VERSION "\r\nInstance address: " + Addr +
         "\r\nOS version: " + Os;
}

namespace {

std::string DebugLogName(const fs::path& ProgramFile) {
  return (ProgramFile.empty() ? std::string("quillory") : ProgramFile.stem().string()) + "_debug.log";
}

// The second of the log's places, where it goes when the program's folder cannot take it.
fs::path StateDebugLogFileName(const fs::path& ProgramFile) {
  const std::string Name = DebugLogName(ProgramFile);
  fs::path State;
  if (const char* X = std::getenv("XDG_STATE_HOME"); X && *X == '/') {
    State = X;
  } else if (const char* H = std::getenv("HOME"); H && *H) {
    State = fs::path(H) / ".local" / "state";
  } else {
    // The temporary folder is everybody's: a folder of this user's own, which only it may enter.
    const fs::path Own = fs::path(GetTempFolder()) / ("quillory-" + std::to_string(::geteuid()));
    ::mkdir(Own.c_str(), 0700);
    return Own / Name;
  }
  State /= "quillory";
  std::error_code Ec;
  fs::create_directories(State, Ec);
  return State / Name;
}

}  // namespace

fs::path ChooseDebugLogFileName(const fs::path& ProgramFile) {
  const std::string Name = DebugLogName(ProgramFile);
  if (!ProgramFile.empty() && FolderWritable(ProgramFile.parent_path())) return ProgramFile.parent_path() / Name;
  return StateDebugLogFileName(ProgramFile);
}

std::string ForeignLogFolder(const fs::path& FileName) {
  const fs::path Folder = FileName.parent_path();
  if (Folder.filename() != "quillory-" + std::to_string(::geteuid()) || Folder.parent_path() != GetTempFolder()) return {};
  struct stat St {};
  if (::lstat(Folder.c_str(), &St) != 0) return {};
  if (S_ISDIR(St.st_mode) && St.st_uid == ::geteuid() && (St.st_mode & 077) == 0) return {};
  return "the folder " + Folder.string() + " is not this user's own (another user's, a link, or open to others)";
}

// ---- events and the writer ------------------------------------------------------------------

TLogEvent::TLogEvent(fs::path AFileName, std::string AMessage, int ALevel)
    : Message(std::move(AMessage)), Level(ALevel), Time(std::chrono::system_clock::now()), FileName(std::move(AFileName)) {
  ++GEventCount;
}

TLogEvent::~TLogEvent() { --GEventCount; }

int TLogEvent::Count() { return GEventCount; }

std::string TLogEvent::Format() const {
  const std::string Prefix = LogTimeStamp(Time);
  return Prefix + "[" + std::to_string(Level) + "] " + IndentContinuationLines(Message, Prefix.size());
}

struct TLogEventWriter::TImpl {
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::unique_ptr<TLogEvent>> FQueue;
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};

TLogEventWriter::TLogEventWriter() : FImpl(std::make_unique<TImpl>()) {}

TLogEventWriter::~TLogEventWriter() { Stop(); }

bool TLogEventWriter::Terminated() const { return FImpl->FTerminated; }

void TLogEventWriter::Start() {
  if (FImpl->FThread.joinable()) return;
  FImpl->FTerminated = false;
  FImpl->FThread = std::thread([this] { Execute(); });
}

void TLogEventWriter::WriteEvent(const TLogEvent& Event, int Attempts) {
  AppendLogLine(Event.FileName, Event.Format(), Attempts);
  RotateLog(Event.FileName, MaxLogSize());
}

void TLogEventWriter::Post(const fs::path& FileName, std::string Text, int Level) {
  auto Event = std::make_unique<TLogEvent>(FileName, std::move(Text), Level);
  {
    std::lock_guard<std::mutex> Lock(FImpl->FLock);
    if (!ImmediateLogging && !FImpl->FTerminated) {
      FImpl->FQueue.push_back(std::move(Event));
      return;
    }
  }
  WriteEvent(*Event, DebugLogRetry().Attempts);
}

size_t TLogEventWriter::QueueLength() {
  std::lock_guard<std::mutex> Lock(FImpl->FLock);
  return FImpl->FQueue.size();
}

void TLogEventWriter::Execute() {
  // The lowest priority of this platform: a nice value of 19 for this thread alone.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
  try {
    for (;;) {
      {
        std::unique_lock<std::mutex> Lock(FImpl->FLock);
        if (FImpl->FTerminated && FImpl->FQueue.empty()) break;
        if (!(FImpl->FTerminated && !FImpl->FQueue.empty())) FImpl->FWake.wait_for(Lock, WriterCycle, [this] { return FImpl->FTerminated.load(); });
      }
      for (size_t Handled = 0; Handled < WriterBatch; ++Handled) {
        TLogEvent* Event = nullptr;
        {
          std::lock_guard<std::mutex> Lock(FImpl->FLock);
          if (FImpl->FQueue.empty()) break;
          Event = FImpl->FQueue.front().get();
        }
        try {
          // Once told to stop, a line that cannot be written is not retried: shut-down must not stall.
          WriteEvent(*Event, FImpl->FTerminated ? 1 : DebugLogRetry().Attempts);
        } catch (const std::exception& E) {
          WriteLogLine(Event->FileName, std::string("Error writing to file: ") + E.what(), true);
        }
        std::lock_guard<std::mutex> Lock(FImpl->FLock);
        FImpl->FQueue.pop_front();
      }
    }
  } catch (const std::exception& E) {
    WriteLogLine(DebugLogFileName(), std::string("TLogEventDispatcher.execute failed: ") + E.what(), true);
  }
}

void TLogEventWriter::Stop() {
  {
    std::lock_guard<std::mutex> Lock(FImpl->FLock);
    FImpl->FTerminated = true;
  }
  FImpl->FWake.notify_all();
  if (FImpl->FThread.joinable() && FImpl->FThread.get_id() != std::this_thread::get_id()) FImpl->FThread.join();
  // Lines still queued (the thread never ran) are written here.
  std::deque<std::unique_ptr<TLogEvent>> Left;
  {
    std::lock_guard<std::mutex> Lock(FImpl->FLock);
    Left.swap(FImpl->FQueue);
  }
  for (const auto& E : Left) WriteEvent(*E, 1);
}

// ---- the process-wide log -------------------------------------------------------------------

TLogEventWriter* LogWriter() {
  std::shared_lock<std::shared_mutex> Lock(WriterGuard());
  return WriterSlot().get();
}

bool DebugLogRunning() { return LogWriter() != nullptr; }

void DebugLog(std::string_view Text, int Level) {
  std::shared_lock<std::shared_mutex> Lock(WriterGuard());
  TLogEventWriter* Writer = WriterSlot().get();
  QL_ASSERT(Writer != nullptr);
  if (DebugLevel() >= Level) Writer->Post(DebugLogFileName(), std::string(Text), Level);
}

void DebugLog(WideStringView Text, int Level) { DebugLog(WideToUtf8(Text), Level); }

void InitializeDebugLog(const fs::path& FileName) {
  std::unique_lock<std::shared_mutex> Lock(WriterGuard());
  QL_ASSERT(!WriterSlot());
  GDebugLevel = DefaultDebugLevel;
  GMaxLogSize = DefaultMaxLogSize;
  ImmediateLogging = false;
  GEventCount = 0;
  fs::path Name = FileName.empty() ? ChooseDebugLogFileName(ProgramFileName()) : FileName;
  // One try decides: a log that cannot be written would otherwise stall every line by its retries.
  const std::string First = LogTimeStamp(std::chrono::system_clock::now()) + "Application started";
  const auto TryLog = [&First](const fs::path& Log) {
    struct stat Before {};
    const bool Existed = ::lstat(Log.c_str(), &Before) == 0;
    errno = 0;
    const bool Written = AppendLogLine(Log, First, 1);
    const int Error = errno;
    // A log this try made and could not fill (a full disk) is not left behind empty.
    struct stat After {};
    if (!Written && !Existed && ::lstat(Log.c_str(), &After) == 0 && S_ISREG(After.st_mode) && After.st_size == 0)
      ::unlink(Log.c_str());
    errno = Error;
    return Written;
  };
  std::string Reason = ForeignLogFolder(Name);
  bool On = Reason.empty() && TryLog(Name);
  int Error = errno;
  // The program's folder that takes no line after all (a full disk) leaves the log to the state
  // folder, as a folder that cannot be written does.
  if (!On && FileName.empty() && Name.parent_path() == ProgramFileName().parent_path()) {
    const fs::path State = StateDebugLogFileName(ProgramFileName());
    if (std::string Foreign = ForeignLogFolder(State); !Foreign.empty()) {
      Reason = std::move(Foreign);
      Name = State;
    } else if (TryLog(State)) {
      On = true;
      Name = State;
    } else {
      Error = errno;
      Name = State;
    }
  }
  if (!On && Reason.empty()) {
    Reason = "cannot write " + Name.string() + ": " + (Error ? SystemErrorText(Error) : "no file");
    // A folder missing because it cannot be made (a read-only home) is the cause to name, not
    // the file then missing in it.
    if (Error == ENOENT) {
      const fs::path Folder = Name.parent_path();
      fs::path Existing = Folder;
      std::error_code Ec;
      while (!Existing.empty() && !fs::exists(Existing, Ec) && Existing != Existing.parent_path())
        Existing = Existing.parent_path();
      if (!Existing.empty() && Existing != Folder && ::access(Existing.c_str(), W_OK) != 0)
        Reason = "cannot create the folder " + Folder.string() + ": " + SystemErrorText(errno);
    }
  }
  {
    std::lock_guard<std::mutex> L(FileNameLock());
    FileNameSlot() = On ? Name : fs::path();
    OffReasonSlot() = Reason;
  }
  if (On) WriteLogLine(Name, "Version: " + GetVersionText(), true);
  WriterSlot() = std::make_unique<TLogEventWriter>();
  WriterSlot()->Start();
}

std::string DebugLogOffReason() {
  std::lock_guard<std::mutex> Lock(FileNameLock());
  return OffReasonSlot();
}

void FinalizeDebugLog() {
  ImmediateLogging = true;
  const fs::path Name = DebugLogFileName();
  TLogEventWriter* Writer = LogWriter();
  // Stopped while still reachable: lines posted meanwhile are written at once.
  if (Writer) Writer->Stop();
  {
    std::unique_lock<std::shared_mutex> Lock(WriterGuard());
    WriterSlot().reset();
  }
  if (const int Left = TLogEvent::Count(); Left != 0)
    WriteLogLine(Name, Format("Warning not all TLogEvents freed. LogEventCount %d", {Left}), true);
  WriteLogLine(Name, "Application end.", true);
  if (LogWriter()) throw EAssertionFailed("LogEventWriter not freed", __FILE__, __LINE__);
}

}  // namespace ql
