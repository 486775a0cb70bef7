// Start-up and shut-down of the form component model: every component class enters the
// component registry and the class-by-name registry, in dependency order.
#pragma once

#include <span>

#include "core/ql_object.h"

namespace ql {

// Raises "Component %s has allready been registered" when called twice without finalization.
// Also installs the unknown-component report that ends every scan.
void RegisterFormComponents();
// Takes the classes out of both registries again, last registered first.
void UnregisterFormComponents();
// The component classes RegisterFormComponents registers, in registration order (TRadForm and
// TTextLink, which enter the class-by-name registry only, are not among them).
std::span<const TQlClass* const> FormComponentClasses();

}  // namespace ql
