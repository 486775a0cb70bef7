/*
 * Holds the menu of a menu node, resolves a script node's name to a file path, and copies, writes
 * and reads back the resource type that captions a folder.
 */
#include "targets/xml-source-device/symbian_nodes.h"

#include "core/xml_tag.h"
#include "document/storage_targets.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

TSymbianMenuNode::~TSymbianMenuNode() { FMenu.reset(); }

// GetMenu dereferences FMenu, so a menu node must be initialized before its menu is used;
// GetRootElement gives null until then.
void TSymbianMenuNode::Initialize() {
  TSymbianNode::Initialize();
  FMenu = QlCreate<TRadMenu>();
  FMenu->SetNode(this);
  // An item's text is its "txt" field, and its row goes by that name.
  FMenu->ItemTextLinkName = u"txt";
}

TElement* TSymbianMenuNode::GetRootElement() const { return FMenu.get(); }

AnsiString TSymbianResourceFileNode::GetFileName() const {
  // Without a storage target the name comes back as it is stored.
  const auto* Target = dynamic_cast<const TStorageTarget*>(GetTarget());
  const AnsiString Name = WideToUtf8(GetNameField());
  return Target ? Target->MakeAbsolutePath(Name) : Name;
}

void TSymbianResourceFolder::Assign(const TQlObject& Source) {
  TSymbianFolder::Assign(Source);
  if (const auto* Other = dynamic_cast<const TSymbianResourceFolder*>(&Source)) ResourceType = Other->ResourceType;
}

void TSymbianResourceFolder::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TSymbianFolder::WriteAttributes(Attributes);
  Attributes.WriteString(u"resourcetype", ResourceType, true, {});
}

void TSymbianResourceFolder::ReadFromTag(const TQlXmlTag& Tag) {
  TSymbianFolder::ReadFromTag(Tag);
  // A tag without the attribute gets this default type.
  ResourceType = Tag.Attributes().ReadString(u"resourcetype", res::SSymbianUnknown);
}

}  // namespace ql
