// Component mappings: keyword matching, mapping a class for a target, property rules, and the
// stored form of a platform's mappings as differences from its built-in ones.
#include <unistd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "document/platform_options.h"
#include "document/tests/test_document_classes.h"

namespace ql {
namespace {

using namespace testdoc::fakes;
using testdoc::ParseXml;
using testdoc::ToXml;


// A parent component of a given class.
class TFakeParent : public TQlObject {
 public:
  // Keeps the address of the class, not a copy, so the class must outlive this object.
  explicit TFakeParent(const TQlClass& AClass) : FClass(&AClass) {}
  // Reports the class handed in, so a single C++ type can stand for a form, a hidden component or
  // a visible one.
  const TQlClass& ClassType() const override { return *FClass; }

 private:
  const TQlClass* FClass;
};

// A platform with built-in component mappings: TButton (Hint excluded, Tag* included), TLabel,
// TTimer (excluded), and the keywords "Button" and "Label".
class TTestRadOptions : public TRadOptions {
  QL_CLASS(TTestRadOptions, TRadOptions)

 public:
  TFontPurpose GetFontPurpose() const override { return fpVcl; }
  // These entries are the baseline that stored mappings are compared with. Changing one here
  // changes what the tests below expect to be written, left out or deleted.
  void AddDefaultMappings(TRadMappings& Mappings) const override {
    Mappings.SetGroup("Standard");
    Mappings.GetKeywords().AddKeyword("Button", &FakeButton);
    Mappings.GetKeywords().AddKeyword("Label", &FakeLabel);
    // The list takes ownership and hands back a plain pointer for filling in the entry; it is
    // valid as long as the entry stays in the list.
    TMapComponent* Button = Mappings.GetComponents().Add(std::make_unique<TMapComponent>("TButton", &FakeButton));
    Button->GetProperties().AddProperty("Hint", pmExcluded);
    Button->GetProperties().AddProperty("Tag*", pmIncluded);
    Mappings.GetComponents().Add(std::make_unique<TMapComponent>("TLabel", &FakeLabel));
    TMapComponent* Timer = Mappings.GetComponents().Add(std::make_unique<TMapComponent>("TTimer", &FakeTimer));
    // The entry still names its class, so mapping TTimer yields FakeTimer together with the
    // exclusion.
    Timer->Excluded = true;
  }
};

class MappingsTest : public ::testing::Test {
 protected:
  // The class registry is shared by the whole process, so it is reset on both sides of a test to
  // keep registrations from leaking into others.
  void SetUp() override {
    ResetClassRegistry();
    // Stored mappings name their class as text, such as TRadLabel for FakeLabel. Reading resolves
    // that text through the registry and raises EClassNotFound for a name that is not registered.
    for (const TQlClass* C : {&FakeComponent, &FakeControl, &FakeDefaultControl, &FakeButton, &FakeLabel, &FakeHidden,
                              &FakeVisible, &FakeForm, &FakeTimer})
      ClassRegistry().Register(*C);
    Options = QlCreate<TTestRadOptions>();
  }
  void TearDown() override { ResetClassRegistry(); }

  // The "mappings" element the options write, or "" when they write none.
  std::string WrittenMappings() const {
    // The options are written as a "vcl" element, and the part from "<mappings" up to its closing
    // tag is cut out, without that tag.
    const std::string Xml = ToXml(*Options, u"vcl");
    const size_t Start = Xml.find("<mappings");
    // Without a closing tag the subtraction gives a huge count, which substr clips to the rest of
    // the text.
    return Start == std::string::npos ? std::string() : Xml.substr(Start, Xml.find("</mappings>") - Start);
  }
  // Reads the options' element back into fresh options.
  std::unique_ptr<TTestRadOptions> ReadBack() const {
    // Parsing starts at "<vcl", dropping what precedes it. The element has to be there, since
    // substr throws when find returns npos.
    auto Parsed = ParseXml(ToXml(*Options, u"vcl").substr(ToXml(*Options, u"vcl").find("<vcl")));
    // Fresh options already hold the built-in mappings, so the stored differences are applied on
    // top of them. Reading into an empty list could not show that deletions work.
    auto Copy = QlCreate<TTestRadOptions>();
    Copy->LoadFromTag(Parsed->Root());
    return Copy;
  }

  std::unique_ptr<TTestRadOptions> Options;
};

// The first keyword in the list that ends the class name wins, not the longest. TRadioButton ends
// in both Button and RadioButton, so the two orders give different answers.
TEST_F(MappingsTest, KeywordMatchIsACaseSensitiveSuffixFirstInListOrder) {
  struct TCase {
    const char* Name;
    std::vector<const char*> Keywords;
    const char* ClassName;
    const char* Expected;  // nullptr: no match
  };
  // Each name ends in the empty string, so an empty keyword placed first hides "Button" behind it.
  const TCase Cases[] = {
      {"ButtonBeforeRadioButton", {"Button", "RadioButton"}, "TRadioButton", "Button"},
      {"RadioButtonBeforeButton", {"RadioButton", "Button"}, "TRadioButton", "RadioButton"},
      {"SuffixMatches", {"Edit"}, "TMaskEdit", "Edit"},
      {"OtherCaseDoesNot", {"Edit"}, "TEDIT", nullptr},
      {"NotASuffix", {"Edit"}, "TEditor", nullptr},
      {"WholeName", {"Edit"}, "Edit", "Edit"},
      {"LongerThanClassName", {"LongKeyword"}, "Word", nullptr},
      {"EmptyKeywordMatchesAll", {"", "Button"}, "TButton", ""},
      {"EmptyClassName", {"Edit"}, "", nullptr},
  };
  for (const TCase& C : Cases) {
    TMapKeywords Keywords;
    // All keywords get the same class, so the result is told apart by the keyword's name alone.
    for (const char* K : C.Keywords) Keywords.AddKeyword(K, &FakeButton);
    const TMapKeyword* Found = Keywords.FindForClassName(C.ClassName);
    if (!C.Expected)
      EXPECT_EQ(Found, nullptr) << C.Name;
    else
      EXPECT_TRUE(Found && Found->Name == C.Expected) << C.Name;
  }
}

// The lookup stops at the first source that answers: the target's own entry, the platform's entry,
// a keyword, then the parent's class. What is found is stored in the target, while the last
// resort, the default control, is not.
TEST_F(MappingsTest, MapComponentClassFollowsTargetThenPlatformThenKeywordsThenParent) {
  const TFakeParent Form(FakeForm), Hidden(FakeHidden), Visible(FakeVisible);
  struct TCase {
    const char* Name;
    const char* ClassName;
    const TQlObject* Parent;
    const TQlClass* Forced;
    bool AutoMap;
    const TQlClass* Expected;
    bool Excluded;
    bool Added;  // a new entry in the target's list (and the target changed)
    bool AddedAuto;
  };
  // TBitButton has no platform entry but ends in the keyword Button, so it maps to FakeButton with
  // an automatic entry. With automatic mapping off the same name gets the default control and
  // leaves no entry. TDataSource matches no keyword, so there the parent decides: below a hidden
  // or visible component it becomes FakeHidden, below a form the default control.
  const TCase Cases[] = {
      {"PlatformMappingIsCopied", "TButton", &Form, nullptr, true, &FakeButton, false, true, false},
      {"PlatformExclusionIsCopied", "TTimer", &Form, nullptr, true, &FakeTimer, true, true, false},
      {"PlatformNameIgnoresCase", "tlabel", &Form, nullptr, true, &FakeLabel, false, true, false},
      {"KeywordGivesAutoEntry", "TBitButton", &Form, nullptr, true, &FakeButton, false, true, true},
      {"KeywordsNeedAutoMap", "TBitButton", &Form, nullptr, false, &FakeDefaultControl, false, false, false},
      {"BelowHiddenComponent", "TDataSource", &Hidden, nullptr, true, &FakeHidden, false, true, true},
      {"BelowVisibleComponent", "TDataSource", &Visible, nullptr, true, &FakeHidden, false, true, true},
      {"UnknownBelowForm", "TDataSource", &Form, nullptr, true, &FakeDefaultControl, false, false, false},
      {"UnknownWithoutParent", "TDataSource", nullptr, nullptr, true, &FakeDefaultControl, false, false, false},
      {"ForcedClassMakesEntry", "TDataSource", &Form, &FakeLabel, true, &FakeLabel, false, true, false},
  };
  for (const TCase& C : Cases) {
    // The options are shared by all rows, so each row has to set this flag anew.
    Options->GetMappings().AutoMap = C.AutoMap;
    // A new list for each row; an entry left by an earlier TDataSource row would otherwise answer
    // for the next one.
    TMapComponents Target;
    const TComponentMapping M = MapComponentClass(Target, Options.get(), C.Parent, C.ClassName, C.Forced);
    EXPECT_EQ(M.ComponentClass, C.Expected) << C.Name;
    EXPECT_EQ(M.Excluded, C.Excluded) << C.Name;
    EXPECT_EQ(M.Changed, C.Added) << C.Name;
    // This has to be an ASSERT, because the checks below read item 0.
    ASSERT_EQ(Target.GetCount(), C.Added ? 1 : 0) << C.Name;
    if (C.Added) {
      EXPECT_EQ(Target.GetItem(0)->Auto, C.AddedAuto) << C.Name;
      // Entries made by guessing are marked msCustom, while those copied from the platform or
      // forced by the caller stay msPlain.
      EXPECT_EQ(Target.GetItem(0)->State, C.AddedAuto ? msCustom : msPlain) << C.Name;
      // Met again: the target's own entry answers, nothing changes.
      const TComponentMapping Again = MapComponentClass(Target, Options.get(), C.Parent, C.ClassName, nullptr);
      // The second call forces no class, so the forced row also shows that its FakeLabel was
      // remembered in the entry.
      EXPECT_EQ(Again.ComponentClass, C.Expected) << C.Name;
      EXPECT_FALSE(Again.Changed) << C.Name;
      EXPECT_EQ(Target.GetCount(), 1) << C.Name;
    }
  }
}

TEST_F(MappingsTest, TargetEntryWinsAndForcedClassReplacesIt) {
  TMapComponents Target;
  // The flag is set beforehand so that the check below can see that mapping a class clears it.
  Target.Add(std::make_unique<TMapComponent>("TButton", &FakeLabel))->UnusedFlag = true;
  TComponentMapping M = MapComponentClass(Target, Options.get(), nullptr, "TButton", nullptr);
  EXPECT_EQ(M.ComponentClass, &FakeLabel) << "the target's own entry, not the platform's";
  EXPECT_FALSE(Target.GetItem(0)->UnusedFlag);
  // A forced class overwrites the entry in place, so the new choice also holds for later calls.
  M = MapComponentClass(Target, Options.get(), nullptr, "TButton", &FakeHidden);
  EXPECT_EQ(M.ComponentClass, &FakeHidden);
  EXPECT_EQ(Target.GetItem(0)->ComponentClass, &FakeHidden);

  // A target without platform section maps what it does not know to the default control.
  M = MapComponentClass(Target, nullptr, nullptr, "TOther", nullptr);
  EXPECT_EQ(M.ComponentClass, &FakeDefaultControl);
  // The default control given to TOther is not recorded; the one entry is still TButton.
  EXPECT_EQ(Target.GetCount(), 1);
}

// MapControlClass narrows the result to visual controls. The platform maps TTimer to FakeTimer,
// which is not one, so the default control takes its place.
TEST_F(MappingsTest, ControlClassFallsBackToDefaultControl) {
  TMapComponents Target;
  EXPECT_EQ(MapControlClass(Target, Options.get(), nullptr, "TTimer").ComponentClass, &FakeDefaultControl)
      << "a non-visual component is no control";
  EXPECT_EQ(MapControlClass(Target, Options.get(), nullptr, "TButton").ComponentClass, &FakeButton);
  // An entry that names no class (older files exclude classes so) still creates something.
  Target.Add(std::make_unique<TMapComponent>("TNoClass", nullptr))->Excluded = true;
  // A caller gets a usable class even when the entry holds null; the exclusion is reported
  // separately in Excluded.
  const TComponentMapping M = MapComponentClass(Target, Options.get(), nullptr, "TNoClass", nullptr);
  EXPECT_EQ(M.ComponentClass, &FakeDefaultControl);
  EXPECT_TRUE(M.Excluded);
}

TEST_F(MappingsTest, PropertyRulesMatchWildcardsWithoutCase) {
  TMapComponents Target;
  TMapComponent* Button = Target.Add(std::make_unique<TMapComponent>("TButton", &FakeButton));
  // The star also stands for no characters at all, so this rule excludes both ShowHint and plain
  // hint.
  Button->GetProperties().AddProperty("*Hint", pmExcluded);
  // The question mark stands for exactly one character: items.a matches, Items.ab does not.
  Button->GetProperties().AddProperty("Items.?", pmIncluded);
  struct TCase {
    const char* ClassName;
    const char* Property;
    bool Accepted;
    bool Included;
  };
  // Accepted and included are separate answers. A property that no rule matches, such as Caption,
  // is accepted but not included, and so is any property of a class without an entry.
  const TCase Cases[] = {{"TButton", "ShowHint", false, false}, {"TButton", "hint", false, false},
                         {"tbutton", "Caption", true, false},   {"TButton", "items.a", true, true},
                         {"TButton", "Items.ab", true, false},  {"TUnmapped", "Hint", true, false}};
  for (const TCase& C : Cases) {
    EXPECT_EQ(AcceptsProperty(&Target, C.ClassName, C.Property), C.Accepted) << C.ClassName << "." << C.Property;
    EXPECT_EQ(IsPropertyIncluded(&Target, C.ClassName, C.Property), C.Included) << C.ClassName << "." << C.Property;
  }
  EXPECT_TRUE(AcceptsProperty(nullptr, "TButton", "Hint")) << "a target without mappings accepts everything";
}

TEST_F(MappingsTest, BuiltInMappingsWriteNothingAndDifferencesReadBack) {
  // This is the baseline for the rest of the test: whatever is written later comes from the
  // changes made below.
  EXPECT_EQ(WrittenMappings(), "") << "mappings equal to the built-in ones are not written";
  EXPECT_TRUE(Options->IsDefault());

  // Remove a built-in mapping, change one, add one, drop a keyword, switch automatic mapping off.
  TMapComponents& Components = Options->GetMappings().GetComponents();
  // Delete takes a position, so the name is looked up first.
  Components.Delete(Components.IndexOf("TLabel"));
  Components.Find("TTimer")->Excluded = false;
  Components.Add(std::make_unique<TMapComponent>("TMyGrid", &FakeControl))->GetProperties().AddProperty("Cells*",
                                                                                                         pmIncluded);
  TMapKeywords& Keywords = Options->GetMappings().GetKeywords();
  Keywords.Delete(Keywords.IndexOf("Label"));
  Options->GetMappings().AutoMap = false;

  const std::string Written = WrittenMappings();
  EXPECT_NE(Written.find("automap=\"0\""), std::string::npos) << Written;
  // A removed built-in entry needs a "delete" element, because a missing entry already means
  // unchanged.
  EXPECT_NE(Written.find("<delete>TLabel</delete>"), std::string::npos) << Written;
  EXPECT_NE(Written.find("<delete>Label</delete>"), std::string::npos) << Written;
  EXPECT_NE(Written.find("name=\"TTimer\""), std::string::npos) << Written;
  // The class is stored under its registered name, TRadControl for FakeControl.
  EXPECT_NE(Written.find("name=\"TMyGrid\" class=\"TRadControl\""), std::string::npos) << Written;
  EXPECT_EQ(Written.find("TButton"), std::string::npos) << "an unchanged entry is left out: " << Written;
  // The quotes limit the search to a whole attribute value, here the unchanged keyword Button.
  EXPECT_EQ(Written.find("\"Button\""), std::string::npos) << Written;

  auto Copy = ReadBack();
  // Equality covers the changed TTimer and the added TMyGrid; the checks after it name the parts
  // that depend on deletions being applied.
  EXPECT_TRUE(Copy->Equals(*Options));
  EXPECT_FALSE(Copy->GetMappings().AutoMap);
  EXPECT_EQ(Copy->GetMappings().GetComponents().Find("TLabel"), nullptr);
  EXPECT_EQ(Copy->GetMappings().GetKeywords().Find("Label"), nullptr);
}

TEST_F(MappingsTest, RemovedPropertiesOfAMappingStayRemoved) {
  // Every property of TButton removed: the entry needs its children to say so.
  TMapProperties& Properties = Options->GetMappings().GetComponents().Find("TButton")->GetProperties();
  while (Properties.GetCount() > 0) Properties.Delete(0);
  const std::string Written = WrittenMappings();
  // Both rules of the built-in TButton entry are listed as deleted. An entry written without
  // children would read as one whose properties did not change.
  EXPECT_NE(Written.find("<delete>Hint</delete>"), std::string::npos) << Written;
  EXPECT_NE(Written.find("<delete>Tag*</delete>"), std::string::npos) << Written;
  // The copy starts with the two built-in rules, so reaching zero proves that both deletions were
  // applied.
  EXPECT_EQ(ReadBack()->GetMappings().GetComponents().Find("TButton")->GetProperties().GetCount(), 0);

  // A changed mode of one property: only that property is written.
  Options = QlCreate<TTestRadOptions>();
  // The mode is changed in place, so the list still holds the same two names and just one of them
  // differs from the built-in entry.
  Options->GetMappings().GetComponents().Find("TButton")->GetProperties().Find("Hint")->Mode = pmIncluded;
  const std::string Changed = WrittenMappings();
  EXPECT_NE(Changed.find("name=\"Hint\" mode=\"pmIncluded\""), std::string::npos) << Changed;
  EXPECT_EQ(Changed.find("Tag*"), std::string::npos) << Changed;
  EXPECT_TRUE(ReadBack()->Equals(*Options));
}

TEST_F(MappingsTest, OlderStoredFormsStillRead) {
  // Two older forms are mixed here: property names in "excluded" and "included" lists of add and
  // remove steps, and excluded classes in an element beside "mappings". The steps apply in order,
  // so Tag is added and then removed again.
  auto Parsed = ParseXml(R"(<vcl>
  <mappings>
    <component name="TOldGrid" class="TRadControl">
      <excluded><add>Hint</add><add>Tag</add><remove>Tag</remove></excluded>
      <included><add>Cells</add></included>
    </component>
  </mappings>
  <excludedcomponents><add>TButton</add><add>TNotMapped</add><remove>TTimer</remove></excludedcomponents>
</vcl>)");
  // The options hold the built-in mappings at this point, which is why TButton and TTimer can be
  // changed by name.
  Options->LoadFromTag(Parsed->Root());
  const TMapComponents& Components = Options->GetMappings().GetComponents();
  const TMapComponent* Grid = Components.Find("TOldGrid");
  ASSERT_NE(Grid, nullptr);
  EXPECT_EQ(Grid->ComponentClass, &FakeControl);
  // The stored name is Hint; matching ignores case.
  EXPECT_TRUE(Grid->GetProperties().HasMatch("hint", pmExcluded));
  EXPECT_EQ(Grid->GetProperties().Find("Tag"), nullptr);
  EXPECT_TRUE(Grid->GetProperties().HasMatch("Cells", pmIncluded));
  // The older exclusion list just switches the flag of entries that exist: on for TButton, off for
  // TTimer. TNotMapped has no entry and gets none.
  EXPECT_TRUE(Components.Find("TButton")->Excluded);
  EXPECT_FALSE(Components.Find("TTimer")->Excluded);
  EXPECT_EQ(Components.Find("TNotMapped"), nullptr);
}

TEST_F(MappingsTest, ItemReadsOverExistingEntryAndDeleteRemoves) {
  TMapComponents List;
  TMapComponent* Button = List.Add(std::make_unique<TMapComponent>("TButton", &FakeButton));
  // Set so that the reading below has something to reset: the item for this entry has no such
  // attribute.
  Button->Excluded = true;
  Button->GetProperties().AddProperty("Hint", pmExcluded);
  List.Add(std::make_unique<TMapComponent>("TLabel", &FakeLabel));
  // The names differ in case from the entries in the list and still find them. Deleting an unknown
  // name and meeting an unknown element are both passed over without an exception.
  auto Parsed = ParseXml(R"(<components>
  <item name="tbutton" class="TRadLabel"/>
  <delete>TLABEL</delete>
  <delete>TMissing</delete>
  <item name="TAdded" class="TRadButton" auto="1" unused="1"/>
  <other name="TIgnored"/>
</components>)");
  // Reading merges into the filled list instead of replacing it: TButton is updated, TLabel
  // deleted and TAdded inserted, which leaves two entries.
  List.LoadFromTag(Parsed->Root());
  ASSERT_EQ(List.GetCount(), 2);
  EXPECT_EQ(List.GetItem(0)->Name, "TAdded") << "kept sorted by name";
  EXPECT_TRUE(List.GetItem(0)->Auto);
  EXPECT_TRUE(List.GetItem(0)->UnusedFlag);
  const TMapComponent* Read = List.Find("TButton");
  ASSERT_NE(Read, nullptr);
  // The item spelled tbutton updated the existing entry; a second one would have made the count
  // three.
  EXPECT_EQ(Read->ComponentClass, &FakeLabel);
  EXPECT_FALSE(Read->Excluded) << "an attribute the element lacks takes its default";
  EXPECT_EQ(Read->GetProperties().GetCount(), 1) << "properties without a \"properties\" child stay";
}

TEST_F(MappingsTest, TargetListIsWrittenInFullAndUnusedMarksRoundTrip) {
  TMapComponents Target;
  // This copies the platform's entry with its two property rules; the next call makes an automatic
  // entry from the keyword Button.
  MapComponentClass(Target, Options.get(), nullptr, "TButton", nullptr);
  MapComponentClass(Target, Options.get(), nullptr, "TBitButton", nullptr);
  // Unused entries are found in this order: mark all of them, then map each class that still
  // occurs, which clears its mark. TBitButton is mapped again and TButton is not, so TButton alone
  // stays marked.
  MarkComponentsUnused(Target);
  MapComponentClass(Target, Options.get(), nullptr, "TBitButton", nullptr);

  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.BeginWriteStream(Stream);
  // WriteTargetComponents adds its list to the element that is open, so the test supplies the
  // surrounding "target" tag.
  Xml.WriteStartTag(u"target");
  WriteTargetComponents(Target, Xml);
  Xml.WriteEndTag();
  Xml.EndWrite();
  const std::string Written = Stream.DataString();
  EXPECT_NE(Written.find("name=\"TButton\" class=\"TRadButton\" unused=\"1\""), std::string::npos) << Written;
  // Hint is excluded, and that mode is left out of the element. The pmIncluded mode is written as
  // an attribute.
  EXPECT_NE(Written.find("<item name=\"Hint\"/>"), std::string::npos) << "in full, properties too: " << Written;

  TMapComponents Read;
  // The parsed document is a temporary that lives to the end of this statement, long enough for
  // the entries to be read from it.
  ReadTargetComponents(Read, *ParseXml(Written.substr(Written.find("<target")))->Root());
  EXPECT_TRUE(Read.Equals(Target));
  EXPECT_TRUE(Read.Find("TButton")->UnusedFlag);
  EXPECT_FALSE(Read.Find("TBitButton")->UnusedFlag);

  // Older projects keep the list below "mappings".
  TMapComponents Old;
  // Both places hold a list here. The one below "mappings" is taken and the other is not added to
  // it, so TX is the single entry.
  ReadTargetComponents(Old, *ParseXml(R"(<target><mappings><components><item name="TX"/></components></mappings>
<components><item name="TY"/></components></target>)")->Root());
  ASSERT_EQ(Old.GetCount(), 1);
  EXPECT_EQ(Old.GetItem(0)->Name, "TX");

  TMapComponents Empty;
  TMemoryStream None;
  TQlXmlFile NoneXml;
  NoneXml.BeginWriteStream(None);
  // An empty list writes no element at all, not even an empty one.
  WriteTargetComponents(Empty, NoneXml);
  NoneXml.EndWrite();
  EXPECT_EQ(None.DataString().find("components"), std::string::npos);
}

TEST_F(MappingsTest, DuplicatesUnknownClassesAndWrongFilesRaise) {
  TMapComponents Components;
  Components.Add(std::make_unique<TMapComponent>("TButton", &FakeButton));
  // Component names clash without regard to case, and a null class does not matter for that.
  EXPECT_THROW(Components.Add(std::make_unique<TMapComponent>("tbutton", nullptr)), Exception);
  TMapProperties Properties;
  Properties.AddProperty("Hint", pmExcluded);
  try {
    // FAIL follows the call so that the test cannot pass when nothing is raised. The whole message
    // is compared, and it shows the name as the caller spelled it, not as stored.
    Properties.AddProperty("HINT", pmIncluded);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Property 'HINT' allready exists");
  }
  TMapKeywords Keywords;
  Keywords.AddKeyword("Edit", nullptr);
  EXPECT_THROW(Keywords.AddKeyword("Edit", nullptr), Exception);

  // TNoSuchClass was not registered in SetUp, so the lookup by name fails with its own exception
  // type.
  EXPECT_THROW(Components.LoadFromTag(ParseXml(R"(<components><item name="T" class="TNoSuchClass"/></components>)")->Root()),
               EClassNotFound);

  const std::filesystem::path Folder = std::filesystem::path(::testing::TempDir()) / ("ql_mappings_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Folder);
  // Puts an XML declaration before the text, writes the file and returns its path, so it can stand
  // directly in the load calls below.
  const auto File = [&Folder](const char* Name, const std::string& Text) {
    testdoc::WriteBytes(Folder / Name, "<?xml version=\"1.0\"?>\n" + Text);
    return Folder / Name;
  };
  try {
    // The root element decides whether a file fits the list: each of these three is well formed
    // but belongs to another kind of list.
    Properties.LoadFromFile(File("p.xml", "<keywords/>"));
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"The file does not contain properties");
  }
  EXPECT_THROW(Keywords.LoadFromFile(File("k.xml", "<properties/>")), Exception);
  EXPECT_THROW(Components.LoadFromFile(File("c.xml", "<keywords/>")), Exception);
  // A component list accepts the root "mappings" with "component" children as well as its present
  // form.
  Components.LoadFromFile(File("old.xml", R"(<mappings><component name="TOld" class="TRadLabel"/></mappings>)"));
  EXPECT_NE(Components.Find("TOld"), nullptr) << "the older root of a component file";

  // A list file round-trips.
  Options->GetMappings().GetComponents().SaveToFile(Folder / "saved.xml");
  // The list starts empty, so the equality below rests on the saved file alone and not on built-in
  // entries.
  TMapComponents Loaded;
  Loaded.LoadFromFile(Folder / "saved.xml");
  EXPECT_TRUE(Loaded.Equals(Options->GetMappings().GetComponents()));
  std::filesystem::remove_all(Folder);
}

}  // namespace
}  // namespace ql
