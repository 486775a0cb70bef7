#include "targets/xml-source-device/upgrade_hooks.h"

#include "core/tokenizers.h"
#include "core/xml_tag.h"
#include "document/upgrade.h"
#include "targets/xml-source-device/xml_keys.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {

namespace {

const TQlXmlTag* Child(const TQlXmlTag& Tag, WideStringView Name) {
  for (const TQlXmlTag* C : Tag.Children())
    if ((C->Kind == xkElement || C->Kind == xkEmptyElement) && C->Name() == Name) return C;
  return nullptr;
}

WideString ChildText(const TQlXmlTag& Tag, WideStringView Name) {
  const TQlXmlTag* C = Child(Tag, Name);
  return C ? C->ReadText() : WideString();
}

}  // namespace

void RegisterXsdUpgradeHooks() {
  SetUpgradeSettingsHook("TXmlTarget", [](TTarget& Target, const TQlXmlTag& Element, TDocument&) {
    const TQlXmlTag* Keys = Child(Element, u"KEYS");
    auto* Xml = dynamic_cast<TXmlTarget*>(&Target);
    if (!Keys || !Xml) return;
    TXmlTagKey Root;
    Root.Assign(Xml->GetKeys());
    for (const TQlXmlTag* Key : Keys->Children()) {
      if ((Key->Kind != xkElement && Key->Kind != xkEmptyElement) || Key->Name() != u"KEY") continue;
      // PARENT names the root rule first, then one tag rule per level below it.
      TQlWideParser Parent(ChildText(*Key, u"PARENT"), qtNone, u'.');
      TXmlTagKey* Rule = &Root;
      bool First = true;
      while (!Parent.Eof()) {
        const WideString Name = Parent.ReadToken();
        if (First) {
          Root.Name = Name;
          First = false;
          continue;
        }
        TXmlTagKey* Next = Rule->FindTagKey(Name);
        Rule = Next ? Next : Rule->AddTagKey(Name);
      }
      std::unique_ptr<TXmlKey> New;
      if (ChildText(*Key, u"KIND") == u"2") New = std::make_unique<TXmlAttributeKey>();
      else New = std::make_unique<TXmlTagKey>();
      New->Initialize();
      New->Name = ChildText(*Key, u"NAME");
      Rule->AddKey(std::move(New));
    }
    Xml->SetKeys(Root);
  });
}

}  // namespace ql
