// A text made only when it is asked for: the name a message would give an element, which most
// reads never need. Refers to the callable that makes it (no copy): it must outlive the call it
// is passed to.
#pragma once

#include "core/ql_string.h"

namespace ql {

class TLazyText {
 public:
  template <class TMake>
  TLazyText(const TMake& Make)  // NOLINT(google-explicit-constructor): passed as the callable
      : FMake(&Make), FCall([](const void* M) -> WideString { return (*static_cast<const TMake*>(M))(); }) {}
  WideString operator()() const { return FCall(FMake); }

 private:
  const void* FMake;
  WideString (*FCall)(const void*);
};

}  // namespace ql
