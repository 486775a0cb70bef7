// User-visible texts of the VCL, ReportBuilder, Visual Basic and MobileVB targets, beside those
// of the Windows binaries they share.
#pragma once

#include "targets/windows/win_strings.h"

namespace ql::res {

inline constexpr char16_t SVisualBasicProjectFiles[] = u"Visual Basic project files";
inline constexpr char16_t SEmbeddedVisualBasicProjectFiles[] = u"Embedded Visual Basic project files";
inline constexpr char16_t SVisualBasicFormFiles[] = u"Visual Basic form files";
inline constexpr char16_t SVisualBasicCtlFiles[] = u"Visual Basic CTL files";
inline constexpr char16_t SVisualBasicPagFiles[] = u"Visual Basic PAG files";
inline constexpr char16_t SReportBuilderFiles[] = u"ReportBuilder files";
inline constexpr char16_t SForms[] = u"Forms";

}  // namespace ql::res
