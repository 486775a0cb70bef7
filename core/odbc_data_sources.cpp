#include "core/odbc_data_sources.h"

#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "core/debug_log.h"
#include "core/exceptions.h"

namespace ql {

namespace {

using SQLRETURN = short;
constexpr SQLRETURN SqlSuccess = 0;
constexpr unsigned short SqlFetchNext = 1;
constexpr unsigned short SqlFetchFirst = 2;

// Every entry point the driver manager must have, as the old binding asked for them.
const char* const EntryPoints[] = {
    "SQLAllocEnv",   "SQLFreeEnv",     "SQLAllocConnect",  "SQLFreeConnect",   "SQLAllocStmt",  "SQLFreeStmt",
    "SQLGetInfo",    "SQLBindCol",     "SQLBindParameter", "SQLConnect",       "SQLDataSources", "SQLDescribeCol",
    "SQLDescribeParam", "SQLError",    "SQLExecDirect",    "SQLExecute",       "SQLExtendedFetch", "SQLFetch",
    "SQLGetData",    "SQLNumParams",   "SQLNumResultCols", "SQLPrepare",       "SQLSetConnectOption", "SQLTables",
    "SQLTransact"};

std::unique_ptr<TODBCEnvironment>& Global() {
  static std::unique_ptr<TODBCEnvironment> Environment;
  return Environment;
}

// Set between start-up and shut-down: the list is made at the first ask.
std::optional<std::string>& LibraryToList() {
  static std::optional<std::string> Name;
  return Name;
}

// The user's own data-source file as the driver manager finds it: ODBCINI, else ".odbc.ini" in
// the home folder of the account (not HOME).
std::string UserDataSourceFile() {
  if (const char* Named = getenv("ODBCINI"); Named && *Named) return Named;
  if (const passwd* Account = getpwuid(getuid()); Account && Account->pw_dir) return std::string(Account->pw_dir) + "/.odbc.ini";
  return {};
}

}  // namespace

class TODBCLibrary {
 public:
  explicit TODBCLibrary(void* Handle) : FHandle(Handle) {}
  ~TODBCLibrary() { dlclose(FHandle); }
  void* Symbol(const char* Name) const { return dlsym(FHandle, Name); }

  SQLRETURN (*AllocEnv)(void**) = nullptr;
  SQLRETURN (*FreeEnv)(void*) = nullptr;
  SQLRETURN (*DataSources)(void*, unsigned short, unsigned char*, short, short*, unsigned char*, short,
                           short*) = nullptr;

 private:
  void* FHandle;
};

std::shared_ptr<TODBCLibrary> BindODBCLibrary(const char* LibraryName) {
  void* Handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!Handle) return nullptr;
  auto Library = std::make_shared<TODBCLibrary>(Handle);
  for (const char* Name : EntryPoints)
    if (!Library->Symbol(Name)) throw Exception(Utf8ToWide(std::string(Name) + " function not found"));
  Library->AllocEnv = reinterpret_cast<decltype(Library->AllocEnv)>(Library->Symbol("SQLAllocEnv"));
  Library->FreeEnv = reinterpret_cast<decltype(Library->FreeEnv)>(Library->Symbol("SQLFreeEnv"));
  Library->DataSources = reinterpret_cast<decltype(Library->DataSources)>(Library->Symbol("SQLDataSources"));
  return Library;
}

TODBCEnvironment::TODBCEnvironment(std::shared_ptr<TODBCLibrary> Library) : FLibrary(std::move(Library)) {
  if (!FLibrary || FLibrary->AllocEnv(&FHandle) != SqlSuccess) {
    FHandle = nullptr;
    return;
  }
  unsigned char Name[256];
  unsigned char Description[256];
  short NameLength = 0, DescriptionLength = 0;
  unsigned short Direction = SqlFetchFirst;
  const TODBCUserFileGuard Guard;
  while (FLibrary->DataSources(FHandle, Direction, Name, sizeof Name, &NameLength, Description, sizeof Description,
                               &DescriptionLength) == SqlSuccess) {
    Direction = SqlFetchNext;
    FItems.push_back({reinterpret_cast<const char*>(Name), reinterpret_cast<const char*>(Description)});
  }
}

TODBCEnvironment::~TODBCEnvironment() {
  if (FHandle) FLibrary->FreeEnv(FHandle);
}

TODBCUserFileGuard::TODBCUserFileGuard() {
  const std::string File = UserDataSourceFile();
  std::error_code Error;
  if (File.empty() || std::filesystem::exists(File, Error)) return;
  // Listing opens the user's file for appending, which makes it: an empty file lists the same.
  if (const char* Old = getenv("ODBCINI")) FOld = Old;
  FHadOld = getenv("ODBCINI") != nullptr;
  FActive = true;
  setenv("ODBCINI", "/dev/null", 1);
}

TODBCUserFileGuard::~TODBCUserFileGuard() {
  if (!FActive) return;
  if (FHadOld) setenv("ODBCINI", FOld.c_str(), 1);
  else unsetenv("ODBCINI");
}

TODBCEnvironment* ODBCEnvironment() {
  if (!Global() && LibraryToList()) {
    try {
      Global() = std::make_unique<TODBCEnvironment>(BindODBCLibrary(LibraryToList()->c_str()));
    } catch (const Exception& E) {
      // An incomplete driver manager leaves the list empty rather than stopping the program.
      if (DebugLogRunning()) DebugLog(WideStringView(E.Message()), 1);
      Global() = std::make_unique<TODBCEnvironment>(nullptr);
    }
  }
  return Global().get();
}

void ODBCUnitInitialization(const char* LibraryName) {
  // Nothing is loaded or read until someone asks for the list.
  Global().reset();
  LibraryToList() = LibraryName ? LibraryName : "libodbc.so.2";
}

void ODBCUnitFinalization() {
  Global().reset();
  LibraryToList().reset();
}

}  // namespace ql
