/*
 * Registers a settings hook that turns the flat KEY list of an upgraded element into a tree of key
 * rules, grown on a local copy of the target's keys and handed back once every KEY is placed.
 */
#include "targets/xml-source-device/upgrade_hooks.h"

#include "core/tokenizers.h"
#include "core/xml_tag.h"
#include "document/upgrade.h"
#include "targets/xml-source-device/xml_keys.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {

void RegisterXsdUpgradeHooks() {
  SetUpgradeSettingsHook("TXmlTarget", [](TTarget& Target, const TQlXmlTag& Element, TDocument&) {
    const TQlXmlTag* Keys = UpgradeChild(Element, u"KEYS");
    auto* Xml = dynamic_cast<TXmlTarget*>(&Target);
    // Without a KEYS child the target keeps the keys it has.
    if (!Keys || !Xml) return;
    TXmlTagKey Root;
    Root.Assign(Xml->GetKeys());
    for (const TQlXmlTag* Key : Keys->Children()) {
      if ((Key->Kind != xkElement && Key->Kind != xkEmptyElement) || Key->Name() != u"KEY") continue;
      // PARENT names the root rule first, then one tag rule per level below it.
      TQlWideParser Parent(UpgradeChildText(*Key, u"PARENT"), qtNone, u'.');
      TXmlTagKey* Rule = &Root;
      bool First = true;
      while (!Parent.Eof()) {
        const WideString Name = Parent.ReadToken();
        if (First) {
          Root.Name = Name;
          First = false;
          continue;
        }
        // With PARENT "a.b.c", b and c are found or added here and the new key lands under c;
        // reusing a found rule gathers keys of one path in one branch.
        TXmlTagKey* Next = Rule->FindTagKey(Name);
        Rule = Next ? Next : Rule->AddTagKey(Name);
      }
      std::unique_ptr<TXmlKey> New;
      // Any KIND text other than "2" gives a tag rule.
      if (UpgradeChildText(*Key, u"KIND") == u"2") New = std::make_unique<TXmlAttributeKey>();
      else New = std::make_unique<TXmlTagKey>();
      New->Initialize();
      New->Name = UpgradeChildText(*Key, u"NAME");
      Rule->AddKey(std::move(New));
    }
    Xml->SetKeys(Root);
  });
}

}  // namespace ql
