// The benchmarks' private folders: the one helper the tests use too.
#pragma once

#include "core/tests/test_temp_folder.h"

namespace qlbench {

using qltest::TTempFolder;

}  // namespace qlbench
