#include "views/grid_search_params.h"

#include "core/enum_names.h"
#include "core/xml_tag.h"

namespace ql {

namespace {
constexpr TSearchOptions DefaultSearchOptions{soPromptOnReplace};
}

const TEnumNames& SearchOptionNames() {
  static const TEnumNames Names{"soCaseSensitive", "soWholeStringOnly", "soPromptOnReplace", "soReplaceAll"};
  return Names;
}
const TEnumNames& SearchDirectionNames() {
  static const TEnumNames Names{"sdUp", "sdDown"};
  return Names;
}
const TEnumNames& SearchScopeNames() {
  static const TEnumNames Names{"ssSelectedColumn", "ssAllColumns"};
  return Names;
}
const TEnumNames& SearchOriginNames() {
  static const TEnumNames Names{"soFromCursor", "soEntireScope"};
  return Names;
}

void TGridSearchParams::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TGridSearchParams*>(&Source)) {
    FindText = S->FindText;
    FindList = S->FindList;
    ReplaceText = S->ReplaceText;
    ReplaceList = S->ReplaceList;
    Options = S->Options;
    Direction = S->Direction;
    Scope = S->Scope;
    Origin = S->Origin;
  }
}

bool TGridSearchParams::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TGridSearchParams*>(&Obj);
  return O && TQlXmlObject::Equals(Obj) && FindText == O->FindText && FindList == O->FindList &&
         ReplaceText == O->ReplaceText && ReplaceList == O->ReplaceList && Options == O->Options &&
         Direction == O->Direction && Scope == O->Scope && Origin == O->Origin;
}

void TGridSearchParams::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteString(u"findtext", FindText, true, {});
  A.WriteString(u"replacetext", ReplaceText, true, {});
  if (!(Options == DefaultSearchOptions))
    A.WriteString(u"options", AsciiToWide(SearchOptionNames().SetToText(Options.Bits())), false, {});
  A.WriteEnum(u"direction", &SearchDirectionNames(), Direction, true, sdDown);
  A.WriteEnum(u"scope", &SearchScopeNames(), Scope, true, ssSelectedColumn);
  A.WriteEnum(u"origin", &SearchOriginNames(), Origin, true, soFromCursor);
}

void TGridSearchParams::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  FindText = A.ReadString(u"findtext");
  ReplaceText = A.ReadString(u"replacetext");
  Options = DefaultSearchOptions;
  if (const TQlXmlAttribute* Stored = A.Find(u"options")) {
    uint64_t Set = 0;
    SearchOptionNames().TextToSet(WideToUtf8(Stored->GetValue()), Set);  // unknown names are skipped
    Options = TSearchOptions::FromBits(static_cast<uint8_t>(Set & 0x0F));
  }
  Direction = A.ReadEnumValue(u"direction", SearchDirectionNames(), sdDown);
  Scope = A.ReadEnumValue(u"scope", SearchScopeNames(), ssSelectedColumn);
  Origin = A.ReadEnumValue(u"origin", SearchOriginNames(), soFromCursor);
}

}  // namespace ql
