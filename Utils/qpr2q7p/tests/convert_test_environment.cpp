// The engine's start-up for the whole test binary.
#include "Utils/qpr2q7p/tests/convert_test_support.h"

namespace {
[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new ql::test::TConvertEnvironment);
}  // namespace
