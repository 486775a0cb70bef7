#include "targets/dotnet-java-data/dnjd_registration.h"

#include "document/target_factory.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/java_archive.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/jbuilder_target.h"
#include "targets/dotnet-java-data/key_target.h"

namespace ql {

void RegisterDnjdTargets() {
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
}

}  // namespace ql
