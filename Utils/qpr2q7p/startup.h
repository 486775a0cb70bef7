// The start-up and shut-down of the whole engine, in one place: every unit's initialization in
// dependency order before the window exists, the finalizations in reverse order at the end.
#pragma once

#include <filesystem>

namespace ql {

// The debug log first (an empty name lets it choose its place), then the core's services, the
// document model's classes and the registrations of the subsystems that exist.
void StartUp(const std::filesystem::path& DebugLogFile = {});
// The reverse; the debug log ends last ("Application end.").
void ShutDown();
bool IsStartedUp();

// StartUp for the life of a scope.
class TStartUpScope {
 public:
  explicit TStartUpScope(const std::filesystem::path& DebugLogFile = {}) { StartUp(DebugLogFile); }
  ~TStartUpScope() { ShutDown(); }
  TStartUpScope(const TStartUpScope&) = delete;
  TStartUpScope& operator=(const TStartUpScope&) = delete;
};

}  // namespace ql
