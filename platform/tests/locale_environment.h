// The locale variables (LC_ALL, LC_MESSAGES, LANG) set for one test and restored afterwards.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace ql::test {

// nullptr leaves a variable unset.
class TLocaleEnvironment {
 public:
  TLocaleEnvironment(const char* LcAll, const char* LcMessages, const char* Lang) {
    const char* Values[] = {LcAll, LcMessages, Lang};
    for (size_t I = 0; I < std::size(Names); ++I) {
      if (const char* Old = std::getenv(Names[I])) FOld[I] = Old;
      if (Values[I]) ::setenv(Names[I], Values[I], 1);
      else ::unsetenv(Names[I]);
    }
  }
  ~TLocaleEnvironment() {
    for (size_t I = 0; I < std::size(Names); ++I) {
      if (FOld[I]) ::setenv(Names[I], FOld[I]->c_str(), 1);
      else ::unsetenv(Names[I]);
    }
  }

 private:
  static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> FOld[3];
};

}  // namespace ql::test
