// A component's properties and links, placed where names took their places before, in the same
// order as when each is searched for one by one: for every component class, across a change of
// collation, and for a case rule that orders names otherwise.
#include "forms_test_support.h"

#include <vector>

#include "forms/forms_registration.h"
#include "forms/typed_properties.h"
#include "platform/system_settings.h"

namespace ql::testforms {
namespace {

struct TNameLists {
  std::vector<WideString> Properties, Links;
  bool operator==(const TNameLists&) const = default;
};

TNameLists ListsOf(const TItem& Item) {
  TNameLists Lists;
  for (int I = 0; I < Item.GetPropertyCount(); ++I) Lists.Properties.push_back(Item.GetProperty(I)->GetName());
  for (int I = 0; I < Item.GetLinkCount(); ++I) Lists.Links.emplace_back(Item.GetLink(I)->GetName());
  return Lists;
}

TNameLists MadeLists(const TQlClass& Class) {
  std::unique_ptr<TQlObject> Object = TQlObject::CreateByClassName(Class.Name);
  return ListsOf(dynamic_cast<const TItem&>(*Object));
}

// Each property after the one before, each link not before the one before, as the item orders them.
void ExpectSorted(const TItem& Item, const char* ClassName) {
  for (int I = 1; I < Item.GetPropertyCount(); ++I)
    EXPECT_LT(Item.CompareNames(Item.GetProperty(I - 1)->GetName(), Item.GetProperty(I)->GetName()), 0) << ClassName;
  for (int I = 1; I < Item.GetLinkCount(); ++I)
    EXPECT_LE(Item.CompareNames(Item.GetLink(I - 1)->GetName(), Item.GetLink(I)->GetName()), 0) << ClassName;
}

class LocaleSetting {
 public:
  explicit LocaleSetting(uint32_t Lcid) : FSaved(SystemSettings().UserDefaultLcid) {
    SystemSettings().UserDefaultLcid = Lcid;
  }
  ~LocaleSetting() { SystemSettings().UserDefaultLcid = FSaved; }
  LocaleSetting(const LocaleSetting&) = delete;
  LocaleSetting& operator=(const LocaleSetting&) = delete;

 private:
  uint32_t FSaved;
};

using NamePlaces = FormsTest;

TEST_F(NamePlaces, EveryComponentClassGetsTheListsOfTheOneByOneSearchAcrossACollationChange) {
  std::vector<const TQlClass*> Classes(FormComponentClasses().begin(), FormComponentClasses().end());
  Classes.push_back(&TRadForm::StaticClass());
  // Czech sorts "ch" after "h": "Checked" and "Hint" change places, and a place taken under
  // English must not be taken again.
  const uint32_t English = 0x0409, Czech = 0x0405;
  bool OrderChanged = false;
  for (const TQlClass* Class : Classes) {
    TNameLists OneByOne[2];
    for (int L = 0; L < 2; ++L) {
      const LocaleSetting Locale(L == 0 ? English : Czech);
      ForgetNamePlaces();
      std::unique_ptr<TQlObject> Object = TQlObject::CreateByClassName(Class->Name);
      ExpectSorted(dynamic_cast<const TItem&>(*Object), Class->Name);
      OneByOne[L] = ListsOf(dynamic_cast<const TItem&>(*Object));
    }
    OrderChanged = OrderChanged || !(OneByOne[0] == OneByOne[1]);
    ForgetNamePlaces();
    // English places taken, then every instance in turn under each collation.
    for (const uint32_t Lcid : {English, English, Czech, Czech, English}) {
      const LocaleSetting Locale(Lcid);
      EXPECT_EQ(MadeLists(*Class), OneByOne[Lcid == English ? 0 : 1]) << Class->Name << " lcid " << Lcid;
    }
  }
  EXPECT_TRUE(OrderChanged) << "no class orders its names otherwise in Czech";
}

// An element whose case rule can be switched: "text" and "Text" are one name, in the order they
// came, without case, and lower case first with it.
class TCaseElement : public TElement {
 public:
  bool CaseSensitive = false;
  bool IsCaseSensitive() const override { return CaseSensitive; }
};

TEST_F(NamePlaces, ACaseRuleTakesNoPlaceTakenUnderTheOther) {
  const std::vector<WideString> Added = {u"Width", u"Text", u"text", u"Alpha", u"TEXT", u"Zoom"};
  auto Lists = [&](bool CaseSensitive) {
    TCaseElement Element;
    Element.CaseSensitive = CaseSensitive;
    for (const WideString& Name : Added) AddItemLink<TStringLink>(Element, Name.c_str());
    for (const WideString& Name : Added)
      if (Name != u"text" && Name != u"TEXT") AddItemProperty<TStringProperty>(Element, Name.c_str());
    if (CaseSensitive) AddItemProperty<TStringProperty>(Element, u"text");
    ExpectSorted(Element, "TCaseElement");
    return ListsOf(Element);
  };
  TNameLists OneByOne[2];
  for (int C = 0; C < 2; ++C) {
    ForgetNamePlaces();
    OneByOne[C] = Lists(C == 1);
  }
  ASSERT_FALSE(OneByOne[0] == OneByOne[1]);
  ForgetNamePlaces();
  for (const bool CaseSensitive : {false, false, true, true, false, true})
    EXPECT_EQ(Lists(CaseSensitive), OneByOne[CaseSensitive ? 1 : 0]) << CaseSensitive;
}

}  // namespace
}  // namespace ql::testforms
