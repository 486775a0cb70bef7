// The database back-ends a connection or the options may name. The options' "database" section
// stores one of them; the translation-memory library connects to them.
#pragma once

#include <cstdint>

namespace ql {

enum TQlDatabaseType : uint8_t {
  dtDbisam, dtInterbase, dtMySql322, dtMySql323, dtOracle, dtDb2, dtAccess, dtAdo, dtParadox, dtDbase,
  dtBde, dtMySQL, dtZeosDriver, dtTradOS, dtQlTMServer
};

}  // namespace ql
