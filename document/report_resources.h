// The validation report's style sheet and XSL transformation (resources/ql60.css, ql60.xsl),
// compiled into the program.
#pragma once

#include <string_view>

namespace ql {

std::string_view ReportCssText();
std::string_view ReportXslText();

}  // namespace ql
