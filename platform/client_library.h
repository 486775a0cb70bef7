// Client libraries bound on first use: a table of a library's functions, filled when the first of
// them is needed, so that a run that never needs the library never loads it (a console
// conversion loads no database client or network library). A table names its functions once:
//
//   #define QL_FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   QL_CLIENT_TABLE(TFooCalls, QL_FOO_FUNCTIONS)
//   const TFooCalls* Calls = BindClientLibrary<TFooCalls>("libfoo.so.1", Error);
//
// The library's header declares the functions; the program does not link the library.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dynamic_library.h"

// A member holding the address of the library's function Name, of its declared type.
#define QL_CLIENT_FUNCTION(Name) decltype(&::Name) Name = nullptr;
// Binds that member by its name.
#define QL_CLIENT_BIND(Name) Binder(Name, #Name);
// The table Type of the functions a list names.
#define QL_CLIENT_TABLE(Type, Functions)                                \
  struct Type {                                                         \
    Functions(QL_CLIENT_FUNCTION)                                       \
    void Bind(::ql::TClientBinder& Binder) { Functions(QL_CLIENT_BIND) } \
  };

namespace ql {

class TClientBinder {
 public:
  explicit TClientBinder(const TDynamicLibrary& Library) : FLibrary(Library) {}
  template <class TFunction>
  void operator()(TFunction*& Function, const char* Name) {
    Function = reinterpret_cast<TFunction*>(FLibrary.Symbol(Name));
    if (!Function && FMissing.empty()) FMissing = Name;
  }
  // The first function the library lacks; empty when it has them all.
  const std::string& Missing() const { return FMissing; }

 private:
  const TDynamicLibrary& FLibrary;
  std::string FMissing;
};

// The table of FileName's functions, bound at the first call and kept for the process. nullptr
// when the library cannot be loaded (Error then holds the loader's reason) or lacks a function;
// each later call tries again, so a library installed meanwhile is found.
template <class TCalls>
const TCalls* BindClientLibrary(const char* FileName, std::string& Error) {
  static std::atomic<const TCalls*> Bound{nullptr};
  static std::mutex Lock;
  if (const TCalls* Calls = Bound.load(std::memory_order_acquire)) return Calls;
  std::lock_guard<std::mutex> Guard(Lock);
  if (const TCalls* Calls = Bound.load(std::memory_order_relaxed)) return Calls;
  // Through the system's library search only.
  std::unique_ptr<TDynamicLibrary> Library = TDynamicLibrary::Load(FileName, {}, Error);
  if (!Library) return nullptr;
  // The table and its library together, kept for the life of the process and reachable through
  // Bound, so that no leak checker counts them (a pointer kept on its own and never read would
  // be optimised away).
  struct TKept {
    TCalls Calls;
    std::unique_ptr<TDynamicLibrary> Library;
  };
  auto Kept = std::make_unique<TKept>();
  TClientBinder Binder(*Library);
  Kept->Calls.Bind(Binder);
  if (!Binder.Missing().empty()) {
    Error = std::string(FileName) + ": undefined symbol: " + Binder.Missing();
    return nullptr;
  }
  Kept->Library = std::move(Library);
  Bound.store(&Kept.release()->Calls, std::memory_order_release);
  return Bound.load(std::memory_order_relaxed);
}

// The same, raising MakeError(Error) when the library cannot serve.
template <class TCalls, class TMakeError>
const TCalls& RequireClientLibrary(const char* FileName, TMakeError MakeError) {
  std::string Error;
  if (const TCalls* Calls = BindClientLibrary<TCalls>(FileName, Error)) return *Calls;
  throw MakeError(Error);
}

}  // namespace ql
