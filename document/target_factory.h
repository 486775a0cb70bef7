// The registry of target classes and the registration of target and node classes by name; the
// start-up and shut-down of the document unit.
#pragma once

#include <vector>

#include "document/document_types.h"

namespace ql {

// Target classes in registration order (not owned: class descriptions are static).
class TTargetFactory {
 public:
  // Raises "Target %s has allready been registered" for a class listed already.
  void Add(TTargetClass TargetClass);
  int GetCount() const { return static_cast<int>(FClasses.size()); }
  TTargetClass GetClass(int Index) const { return FClasses.at(static_cast<size_t>(Index)); }
  bool Contains(TTargetClass TargetClass) const;

 private:
  std::vector<TTargetClass> FClasses;
};

// The process-wide factory; created by the first RegisterTarget (or the first call here).
TTargetFactory& TargetFactory();
// True once a target class has been registered.
bool HasTargetFactory();
void ResetTargetFactory();
// Enters the class in the factory, then in the class-by-name registry.
void RegisterTarget(TTargetClass TargetClass);
// Enters a node or folder class in the class-by-name registry only.
void RegisterNode(TNodeClass NodeClass);

// Start-up of the document unit, before the target units register: the global data-type set is
// filled from the registered field classes. Shut-down frees it and the target factory.
void DocumentUnitInitialization();
void DocumentUnitFinalization();

}  // namespace ql
