// A file-size limit for the life of a scope: writes past it fail as on a full disk (with EFBIG,
// "File too large", where a full disk gives ENOSPC), and the signal the limit sends is ignored
// meanwhile so that it does not end the test.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace qltest {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Limit) {
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &Ignore, &FOldAction);
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    rlimit Small = FSaved;
    Small.rlim_cur = Limit;
    ::setrlimit(RLIMIT_FSIZE, &Small);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
    ::sigaction(SIGXFSZ, &FOldAction, nullptr);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  struct sigaction FOldAction {};
  rlimit FSaved{};
};

}  // namespace qltest
