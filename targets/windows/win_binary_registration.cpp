/*
 * Makes the classes for compiled Windows resources and for resource scripts known to the
 * factories. One function does it all: binary targets come first, then their folders and nodes,
 * the form and menu classes, the resource DLL template, and at last the script nodes with their
 * target. Folders and nodes share one registry, so both pass through the same loops.
 */
#include "document/target_factory.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_resource_dll.h"
#include "targets/windows/windows_registration.h"

namespace ql {

void RegisterWinBinaryClasses() {
  RegisterTarget(&TWindowsResourceBinaryTarget::StaticClass());
  RegisterTarget(&TVisualBasicBinaryTarget::StaticClass());
  // The list holds addresses of static class objects, and a new folder or node class has to be
  // added here to be registered with the others. The manifest folder stands without a node class
  // of its own.
  for (TNodeClass Class :
       {&TWinBinaryAcceleratorFolder::StaticClass(), &TWinBinaryBitmapFolder::StaticClass(),
        &TWinBinaryCursorFolder::StaticClass(), &TWinBinaryDialogFolder::StaticClass(),
        &TWinBinaryIconFolder::StaticClass(), &TWinBinaryMenuFolder::StaticClass(),
        &TWinBinaryMessageFolder::StaticClass(), &TWinBinaryStringFolder::StaticClass(),
        &TWinBinaryVersionFolder::StaticClass(), &TWinBinaryCustomFolder::StaticClass(),
        &TWinBinaryManifestFolder::StaticClass(), &TWinBinaryAcceleratorNode::StaticClass(),
        &TWinBinaryBitmapNode::StaticClass(), &TWinBinaryCursorNode::StaticClass(),
        &TWinBinaryDialogNode::StaticClass(), &TWinBinaryIconNode::StaticClass(),
        &TWinBinaryMenuNode::StaticClass(), &TWinBinaryMessageNode::StaticClass(),
        &TWinBinaryStringNode::StaticClass(), &TWinBinaryVersionNode::StaticClass(),
        &TWinBinaryCustomNode::StaticClass()})
    RegisterNode(Class);
  // These are neither targets nor nodes, so they go to the general class registry.
  RegisterQlClass<TWinForm>();
  RegisterQlClass<TWinMenuItem>();
  RegisterQlClass<TWinAcceleratorItem>();
  RegisterQlClass<TWinAccelerators>();
  RegisterResourceDllTemplate();

  // Resource scripts.
  for (TNodeClass Class :
       {&TWinRcAcceleratorNode::StaticClass(), &TWinRcCursorNode::StaticClass(), &TWinRcBitmapNode::StaticClass(),
        &TWinRcDialogNode::StaticClass(), &TWinRcIconNode::StaticClass(), &TWinRcMenuNode::StaticClass(),
        &TWinRcStringNode::StaticClass(), &TWinRcAcceleratorFolder::StaticClass(),
        &TWinRcBitmapFolder::StaticClass(), &TWinRcCursorFolder::StaticClass(), &TWinRcDialogFolder::StaticClass(),
        &TWinRcIconFolder::StaticClass(), &TWinRcMenuFolder::StaticClass(), &TWinRcStringFolder::StaticClass()})
    RegisterNode(Class);
  RegisterTarget(&TWinRcTarget::StaticClass());
}

}  // namespace ql
