/*
 * Keeps one process-wide list of target classes, created on first access, and passes target and
 * node classes on to the class registry. Registering a target goes through the list first, so a
 * duplicate raises before the registry is touched. Start-up fills the data-type set; shut-down
 * frees that set and then the list.
 */
#include "document/target_factory.h"

#include <algorithm>
#include <memory>

#include "core/format.h"
#include "document/document_strings.h"
#include "document/fields.h"

namespace ql {

namespace {
std::unique_ptr<TTargetFactory>& FactoryHolder() {
  static std::unique_ptr<TTargetFactory> Factory;
  return Factory;
}
}  // namespace

bool TTargetFactory::Contains(TTargetClass TargetClass) const {
  return std::find(FClasses.begin(), FClasses.end(), TargetClass) != FClasses.end();
}

void TTargetFactory::Add(TTargetClass TargetClass) {
  if (!TargetClass) return;
  if (Contains(TargetClass)) throw Exception(Format(res::STargetRegistered, {AnsiString(TargetClass->Name)}));
  FClasses.push_back(TargetClass);
}

TTargetFactory& TargetFactory() {
  auto& Factory = FactoryHolder();
  if (!Factory) Factory = std::make_unique<TTargetFactory>();
  return *Factory;
}

// Asks the holder directly, because going through TargetFactory() would create the list and make
// the answer true.
bool HasTargetFactory() { return FactoryHolder() != nullptr; }

void ResetTargetFactory() { FactoryHolder().reset(); }

void RegisterTarget(TTargetClass TargetClass) {
  TargetFactory().Add(TargetClass);
  ClassRegistry().Register(*TargetClass);
}

void RegisterNode(TNodeClass NodeClass) {
  if (NodeClass) ClassRegistry().Register(*NodeClass);
}

void DocumentUnitInitialization() {
  // Tree images are looked up by name in the original; this system stores none under names.
  FillAllDataTypes();
}

void DocumentUnitFinalization() {
  ResetAllDataTypes();
  ResetTargetFactory();
}

}  // namespace ql
