// Writing a stored object to XML text and reading it back, for the view settings tests: the same
// helpers as the translation-memory settings tests.
#pragma once

#include "tm/tests/tm_test_support.h"

namespace ql::viewtest {

using tmtest::ParseXml;
using tmtest::WriteXml;

inline void ReadXml(TQlXmlObject& Target, const std::string& Text) { Target.ReadFromTag(*ParseXml(Text)->Root()); }

}  // namespace ql::viewtest
