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
  explicit TClientBinder(void* Handle) : FHandle(Handle) {}
  template <class TFunction>
  void operator()(TFunction*& Function, const char* Name) {
    Function = reinterpret_cast<TFunction*>(Symbol(Name));
    if (!Function && FMissing.empty()) FMissing = Name;
  }
  // The first function the library lacks; empty when it has them all.
  const std::string& Missing() const { return FMissing; }

 private:
  void* Symbol(const char* Name) const;
  void* FHandle;
  std::string FMissing;
};

// Loads FileName through the system's library search; nullptr with the loader's reason in Error.
void* OpenClientLibrary(const char* FileName, std::string& Error);
void CloseClientLibrary(void* Handle);

// The table of FileName's functions, bound at the first call and kept for the process. nullptr
// when the library cannot be loaded or lacks a function, with the reason in Error; each later
// call tries again, so a library installed meanwhile is found.
template <class TCalls>
const TCalls* BindClientLibrary(const char* FileName, std::string& Error) {
  static std::atomic<const TCalls*> Bound{nullptr};
  static std::mutex Lock;
  if (const TCalls* Calls = Bound.load(std::memory_order_acquire)) return Calls;
  std::lock_guard<std::mutex> Guard(Lock);
  if (const TCalls* Calls = Bound.load(std::memory_order_relaxed)) return Calls;
  void* Handle = OpenClientLibrary(FileName, Error);
  if (!Handle) return nullptr;
  auto Calls = std::make_unique<TCalls>();
  TClientBinder Binder(Handle);
  Calls->Bind(Binder);
  if (!Binder.Missing().empty()) {
    Error = std::string(FileName) + ": undefined symbol: " + Binder.Missing();
    CloseClientLibrary(Handle);
    return nullptr;
  }
  // Kept, with its library, for the life of the process.
  Bound.store(Calls.release(), std::memory_order_release);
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
