/*
 * Enters the XML, source-code, XLIFF, Palm and Symbian classes into the registries that find them
 * by class, and installs the callbacks through which other code scans source text. It works on
 * static class descriptors and creates no targets or nodes. The upgrade hooks come last, when the
 * classes above are registered.
 */
#include "targets/xml-source-device/xsd_registration.h"

#include "core/ql_object.h"
#include "document/options.h"
#include "document/source_scanner.h"
#include "document/target_factory.h"
#include "forms/rad_component.h"
#include "targets/xml-source-device/palm_forms.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_target.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"
#include "targets/xml-source-device/xliff_options.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"
#include "targets/xml-source-device/upgrade_hooks.h"

namespace ql {

void RegisterXsdTargets() {
  RegisterTarget(&TXmlTarget::StaticClass());
  RegisterTarget(&TSourceTarget::StaticClass());
  RegisterNode(&TSourceNode::StaticClass());
  // Visual Basic code and module nodes create their root source item by this class's name.
  ClassRegistry().Register(TSourceItem::StaticClass());
  // These two callbacks let code that knows just TElement scan with TSourceItem. The first works
  // on text in memory and returns the result of the scan; the second takes an input and an output
  // file name. The cast is to a reference, so a root of another class throws std::bad_cast instead
  // of passing a null on.
  SetSourceItemScan({[](TTarget& Target, TElement& Root, const TSourceCode& Code, const WideString& Text) {
                       return ScanSourceText(Target, dynamic_cast<TSourceItem&>(Root), Code, Text, -1);
                     },
                     [](TTarget& Target, TElement& Root, const TSourceCode& Code, const AnsiString& Input,
                        const AnsiString& Output) {
                       ScanSourceFile(Target, dynamic_cast<TSourceItem&>(Root), Code, Input, Output);
                     }});

  RegisterTarget(&TXliffTarget::StaticClass());
  // The node classes' common ancestor too, as projects may name it.
  RegisterNode(&TXliffNode::StaticClass());
  RegisterNode(&TXliffGroupNode::StaticClass());
  RegisterNode(&TXliffFileNode::StaticClass());
  RegisterNode(&TXliffFormNode::StaticClass());
  RegisterNode(&TXliffMenuNode::StaticClass());
  RegisterNode(&TXliffStringNode::StaticClass());
  ClassRegistry().Register(TXliffLink::StaticClass());
  // The string is the key that ties the options section to its class, so it has to stay equal to
  // the name the section is looked up by.
  SetOptionsSectionClass("xliff", TXliffOptions::StaticClass());

  RegisterRadComponentClass(TRadPalmTable::StaticClass());
  // Item nodes and their folders share one list. A new Palm node class needs an entry here, and
  // its folder class a second one.
  for (TNodeClass Class :
       {&TPalmAlertNode::StaticClass(), &TPalmFormNode::StaticClass(), &TPalmAppIconBitmapNode::StaticClass(),
        &TPalmIconBitmapNode::StaticClass(), &TPalmIconNameNode::StaticClass(), &TPalmMenuNode::StaticClass(),
        &TPalmAppInfoStringsNode::StaticClass(), &TPalmAppDefCatNode::StaticClass(), &TPalmStringNode::StaticClass(),
        &TPalmStringListNode::StaticClass(), &TPalmVersionNode::StaticClass(), &TPalmAlertFolder::StaticClass(),
        &TPalmFormFolder::StaticClass(), &TPalmAppIconBitmapFolder::StaticClass(),
        &TPalmIconBitmapFolder::StaticClass(), &TPalmIconNameFolder::StaticClass(), &TPalmMenuFolder::StaticClass(),
        &TPalmAppDefCatFolder::StaticClass(), &TPalmAppInfoStringsFolder::StaticClass(),
        &TPalmStringFolder::StaticClass(), &TPalmStringListFolder::StaticClass(), &TPalmVersionFolder::StaticClass()})
    RegisterNode(Class);
  RegisterTarget(&TPalmPRCTarget::StaticClass());

  // Same scheme as for Palm, except that TSymbianResourceFileNode stands in the list without a
  // folder class of its own.
  for (TNodeClass Class :
       {&TSymbianMenuNode::StaticClass(), &TSymbianMenuFolder::StaticClass(), &TSymbianArrayNode::StaticClass(),
        &TSymbianArrayFolder::StaticClass(), &TSymbianHotkeyNode::StaticClass(),
        &TSymbianHotkeyFolder::StaticClass(), &TSymbianResourceNode::StaticClass(),
        &TSymbianResourceFolder::StaticClass(), &TSymbianResourceFileNode::StaticClass()})
    RegisterNode(Class);
  RegisterTarget(&TSymbianTarget::StaticClass());
  RegisterXsdUpgradeHooks();
}

}  // namespace ql
