/*
 * Hands the class descriptors of the ini, key, Java, .NET and database targets, with their nodes
 * and folders, to the program's registries. One function does this in a straight run, group by
 * group, and keeps no state of its own. The .NET group also ties an options class to its section
 * and installs a query hook; the upgrade hooks come last, when the target classes are already
 * registered.
 */
#include "targets/dotnet-java-data/dnjd_registration.h"

#include "document/options.h"
#include "document/target_factory.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/java_archive.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/jbuilder_target.h"
#include "targets/dotnet-java-data/key_target.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "targets/dotnet-java-data/upgrade_hooks.h"

namespace ql {

void RegisterDnjdTargets() {
  // The argument is the static class descriptor, so these lines construct no target or node
  // themselves. A class added to a group needs a line of its own here.
  RegisterTarget(&TIniTarget::StaticClass());
  RegisterTarget(&TKeyTarget::StaticClass());
  RegisterTarget(&TJavaResourceTarget::StaticClass());
  RegisterTarget(&TJavaBinaryTarget::StaticClass());
  RegisterTarget(&TJBuilderTarget::StaticClass());
  RegisterNode(&TIniNode::StaticClass());
  RegisterNode(&TKeyNode::StaticClass());
  RegisterNode(&TJavaNode::StaticClass());
  RegisterNode(&TJavaImageNode::StaticClass());
  RegisterNode(&TJarFolder::StaticClass());

  // .NET: targets, project and resource folders, then the nodes of the node unit; the form and
  // the list-view column are made by name from form data.
  RegisterTarget(&TVisualStudioNetSolutionTarget::StaticClass());
  RegisterTarget(&TVisualStudioNetProjectTarget::StaticClass());
  RegisterTarget(&TBorlandNetProjectGroupTarget::StaticClass());
  RegisterTarget(&TBorlandNetProjectTarget::StaticClass());
  RegisterTarget(&TNetBinaryTarget::StaticClass());
  RegisterTarget(&TNetResourceTarget::StaticClass());
  RegisterNode(&TVisualStudioNetProjectFolder::StaticClass());
  RegisterNode(&TBorlandNetProjectFolder::StaticClass());
  RegisterNode(&TNetFormFolder::StaticClass());
  RegisterNode(&TNetStringFolder::StaticClass());
  RegisterNode(&TNetTextFolder::StaticClass());
  RegisterNode(&TNetFormNode::StaticClass());
  RegisterNode(&TNetMenuNode::StaticClass());
  RegisterNode(&TNetStringNode::StaticClass());
  RegisterQlClass<TNetForm>();
  RegisterQlClass<TNetListViewColumn>();
  // The section is named by a plain string: the compiler cannot tell when another use of "net" is
  // spelled differently.
  SetOptionsSectionClass("net", TNetOptions::StaticClass());
  InstallNetTargetQuery();

  // Databases.
  RegisterTarget(&TDatabaseTarget::StaticClass());
  // Declared with QL_ABSTRACT_CLASS: it is the common base of the table and field nodes registered
  // next.
  RegisterNode(&TDatabaseNode::StaticClass());
  RegisterNode(&TDatabaseTableNode::StaticClass());
  RegisterNode(&TDatabaseFieldNode::StaticClass());
  // Settings the upgrade of older projects gives these targets.
  RegisterDnjdUpgradeHooks();
}

}  // namespace ql
