// The user interface's start-up fills the look registry and the node editor factories of every
// form and menu node and of the XML and source targets, and its shut-down empties them again.
#include <gtest/gtest.h>

#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "document/editor_factories.h"
#include "forms/ui/look.h"
#include "forms/ui/windows_look.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_targets.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/win_nodes.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {
namespace {

TEST(UserInterfaceStartUp, RegistersTheLooksAndTheNodeEditors) {
  const TNodeClass Nodes[] = {
      &TWinBinaryDialogNode::StaticClass(), &TWinBinaryMenuNode::StaticClass(), &TWinBinaryAcceleratorNode::StaticClass(),
      &TVclFormNode::StaticClass(),         &TVclMenuNode::StaticClass(),       &TVbFormNode::StaticClass(),
      &TVbMenuNode::StaticClass(),          &TVisualBasicFormTarget::StaticClass(), &TWinRcDialogNode::StaticClass(),
      &TWinRcMenuNode::StaticClass(),       &TNetFormNode::StaticClass(),       &TNetWysiwygMenuNode::StaticClass(),
      &TXliffFormNode::StaticClass(),       &TXliffMenuNode::StaticClass(),     &TPalmAlertNode::StaticClass(),
      &TPalmFormNode::StaticClass(),        &TPalmMenuNode::StaticClass(),
      // The content editors of XML and source-code targets.
      &TXmlTarget::StaticClass(),           &TSourceTarget::StaticClass(),      &TSourceNode::StaticClass(),
  };
  {
    TUserInterfaceScope Scope;
    for (const char* Look : {"TLook", "TWindowsLook", "TPalmLook"}) EXPECT_NE(FindLookClass(Look), nullptr) << Look;
    EXPECT_NE(SharedWindowsLook(), nullptr);
    for (TNodeClass Node : Nodes) EXPECT_TRUE(HasEditorFactory(Node)) << Node->Name;
    // A compiled assembly's menus are not shown as menus.
    EXPECT_FALSE(HasEditorFactory(&TNetMenuNode::StaticClass()));
  }
  EXPECT_TRUE(RegisteredLooks().empty());
  EXPECT_EQ(SharedWindowsLook(), nullptr);
  for (TNodeClass Node : Nodes) EXPECT_FALSE(HasEditorFactory(Node)) << Node->Name;
}

}  // namespace
}  // namespace ql
