#include "targets/dotnet-java-data/upgrade_hooks.h"

#include "core/xml_tag.h"
#include "document/upgrade.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/key_target.h"
#include "targets/dotnet-java-data/text_file_options.h"

namespace ql {

void RegisterDnjdUpgradeHooks() {
  SetUpgradeSettingsHook("TIniTarget", [](TTarget& Target, const TQlXmlTag& Element, TDocument&) {
    const TQlXmlTag* Keys = UpgradeChild(Element, u"KEYS");
    auto* Ini = dynamic_cast<TIniTarget*>(&Target);
    if (!Keys || !Ini) return;
    TIniKeys Filter;
    Filter.Assign(Ini->GetKeys());
    for (const TQlXmlTag* Key : Keys->Children())
      if ((Key->Kind == xkElement || Key->Kind == xkEmptyElement) && Key->Name() == u"KEY")
        Filter.AddPair(UpgradeChildText(*Key, u"SECTION"), UpgradeChildText(*Key, u"INDENT"));
    Ini->SetKeys(Filter);
  });
  SetUpgradeSettingsHook("TKeyTarget", [](TTarget& Target, const TQlXmlTag& Element, TDocument&) {
    const TQlXmlTag* Options = UpgradeChild(Element, u"OPTIONS");
    auto* Key = dynamic_cast<TKeyTarget*>(&Target);
    if (!Options || !Key) return;
    TBaseTextFileOptions Settings;
    Settings.Assign(Key->GetOptions());
    const WideString Delimiter = UpgradeChildText(*Options, u"DELIMITER");
    // One byte: the first character cut to 8 bits.
    Settings.Delimiter = Delimiter.empty() ? '\t' : static_cast<AnsiChar>(Delimiter[0] & 0xFF);
    Settings.Comment = WideToUtf8(UpgradeChildText(*Options, u"COMMENT"));
    const TQlXmlTag* Ignore = UpgradeChild(*Options, u"IGNORECOUNT");
    Settings.IgnoreCount = Ignore ? static_cast<int32_t>(Ignore->ReadInt64(0)) : 0;
    Key->SetOptions(Settings);
  });
  SetUpgradeSettingsHook("TDatabaseTarget", [](TTarget& Target, const TQlXmlTag& Element, TDocument& Document) {
    auto* Database = dynamic_cast<TDatabaseTarget*>(&Target);
    if (!Database) return;
    // A database in a Windows folder (or file) is looked for as the target files are: where its
    // drive is not there, beside the project by its name.
    const TQlXmlTag* Connection = UpgradeChild(Element, u"DATABASE");
    const WideString Name = Connection ? UpgradeChildText(*Connection, u"NAME") : WideString();
    if (!IsWindowsAbsolutePath(Name)) return Database->ReadOldTag(Element);
    TQlXmlTag Copy;
    Copy.Assign(Element);
    Copy.FindChild(u"DATABASE")->WriteChildText(u"NAME", Utf8ToWide(UpgradeFilePath(Document, Name)), false, {});
    Database->ReadOldTag(Copy);
  });
}

}  // namespace ql
