#include "core/odbc_data_sources.h"

#include <dlfcn.h>

#include <cstring>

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
  while (FLibrary->DataSources(FHandle, Direction, Name, sizeof Name, &NameLength, Description, sizeof Description,
                               &DescriptionLength) == SqlSuccess) {
    Direction = SqlFetchNext;
    FItems.push_back({reinterpret_cast<const char*>(Name), reinterpret_cast<const char*>(Description)});
  }
}

TODBCEnvironment::~TODBCEnvironment() {
  if (FHandle) FLibrary->FreeEnv(FHandle);
}

TODBCEnvironment* ODBCEnvironment() { return Global().get(); }

void ODBCUnitInitialization(const char* LibraryName) {
  try {
    Global() = std::make_unique<TODBCEnvironment>(BindODBCLibrary(LibraryName ? LibraryName : "libodbc.so.2"));
  } catch (const Exception& E) {
    // An incomplete driver manager leaves the list empty rather than stopping the program.
    if (DebugLogRunning()) DebugLog(WideStringView(E.Message()), 1);
    Global() = std::make_unique<TODBCEnvironment>(nullptr);
  }
}

void ODBCUnitFinalization() { Global().reset(); }

}  // namespace ql
