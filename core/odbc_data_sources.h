// The ODBC data sources the machine defines, from the platform's driver manager (unixODBC), bound
// at run time so a machine without it simply has none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ql_string.h"

namespace ql {

struct TODBCDataSourceInfo {
  AnsiString Name;         // the data-source name
  AnsiString Description;  // the description of its driver
};

class TODBCLibrary;

// One environment of the driver manager and its data sources, in the manager's order.
class TODBCEnvironment {
 public:
  explicit TODBCEnvironment(std::shared_ptr<TODBCLibrary> Library);
  ~TODBCEnvironment();
  TODBCEnvironment(const TODBCEnvironment&) = delete;
  TODBCEnvironment& operator=(const TODBCEnvironment&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  const TODBCDataSourceInfo& Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }

 private:
  std::shared_ptr<TODBCLibrary> FLibrary;
  void* FHandle = nullptr;
  std::vector<TODBCDataSourceInfo> FItems;
};

// Loads the driver manager and resolves its entry points. nullptr when the library cannot be
// loaded; an entry point it lacks raises Exception "<name> function not found".
std::shared_ptr<TODBCLibrary> BindODBCLibrary(const char* LibraryName);

// While it lives, the driver manager reads no user data-source file when the user has none,
// instead of making an empty one. It changes ODBCINI for the process: list on one thread only.
class TODBCUserFileGuard {
 public:
  TODBCUserFileGuard();
  ~TODBCUserFileGuard();
  TODBCUserFileGuard(const TODBCUserFileGuard&) = delete;
  TODBCUserFileGuard& operator=(const TODBCUserFileGuard&) = delete;

 private:
  bool FActive = false, FHadOld = false;
  std::string FOld;
};

// The process-wide list: made at the first call after start-up from "libodbc.so.2" (empty when
// it is absent or incomplete), freed at shut-down; nullptr outside.
TODBCEnvironment* ODBCEnvironment();
void ODBCUnitInitialization(const char* LibraryName = nullptr);
void ODBCUnitFinalization();

}  // namespace ql
