// Waiting in tests for what another process, thread or server does: the condition, polled, up to
// a deadline far above what it takes on a busy machine, never a fixed pause; a failure says what
// was waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ql::test {

inline constexpr std::chrono::milliseconds WaitDeadline{20000};

inline ::testing::AssertionResult WaitUntil(const std::function<bool()>& Condition, const std::string& What,
                                            std::chrono::milliseconds Deadline = WaitDeadline) {
  const auto End = std::chrono::steady_clock::now() + Deadline;
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > End)
      return ::testing::AssertionFailure() << "waited " << Deadline.count() / 1000 << " s for " << What;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ql::test
