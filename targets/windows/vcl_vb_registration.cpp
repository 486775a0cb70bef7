#include "document/options.h"
#include "document/target_factory.h"
#include "forms/rad_menus.h"
#include "targets/windows/mvb_nodes.h"
#include "targets/windows/mvb_target.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_options.h"
#include "targets/windows/vb_targets.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_options.h"
#include "targets/windows/vcl_target.h"
#include "targets/windows/windows_registration.h"

namespace ql {

void RegisterVclVbClasses() {
  // Delphi and C++Builder forms, ReportBuilder reports.
  SetOptionsSectionClass("vcl", TVclOptions::StaticClass());
  RegisterQlClass<TVclForm>();
  RegisterTarget(&TDelphiBinaryTarget::StaticClass());
  RegisterTarget(&TCBuilderBinaryTarget::StaticClass());
  RegisterNode(&TVclFormFolder::StaticClass());
  RegisterNode(&TVclFormNode::StaticClass());
  // Menu nodes are never stored now, but older projects hold them (by their old name).
  RegisterNode(&TVclMenuNode::StaticClass());
  RegisterTarget(&TReportBuilderTarget::StaticClass());
  RegisterNode(&TReportBuilderNode::StaticClass());

  // Visual Basic. Its forms are created by name; their menu items sit in a plain menu component.
  RegisterQlClass<TVbForm>();
  RegisterQlClass<TRadMenu>();
  RegisterTarget(&TVisualBasicProjectTarget::StaticClass());
  RegisterTarget(&TEmbeddedVisualBasicProjectTarget::StaticClass());
  RegisterTarget(&TVisualBasicFormTarget::StaticClass());
  RegisterNode(&TVbFolder::StaticClass());
  RegisterNode(&TVbFormNode::StaticClass());
  RegisterNode(&TVbSourceNode::StaticClass());
  RegisterNode(&TVbModuleNode::StaticClass());
  SetOptionsSectionClass("vb", TVbOptions::StaticClass());

  // MobileVB: the target too, so that a project naming it loads.
  RegisterTarget(&TMobileVbTarget::StaticClass());
  RegisterNode(&TMobileVbFormNode::StaticClass());
  RegisterNode(&TMobileVbMenuNode::StaticClass());
  RegisterNode(&TMobileVbStringNode::StaticClass());
  RegisterNode(&TMobileVbFolder::StaticClass());
}

}  // namespace ql
