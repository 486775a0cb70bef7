/*
 * Creates form components through their class names and checks what comes out: a concrete class
 * gives an object with a display name, an abstract base raises an error. Names are looked up in
 * one registry reached through free and static functions, so the test that unregisters the
 * components registers them again before it ends. The remaining tests look at objects after
 * creation, mainly at how the caption link takes over settings from the text link.
 */
#include "forms_test_support.h"

#include "forms/control_variants.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"

namespace ql::testforms {
namespace {

using ComponentRegistry = FormsTest;

TEST_F(ComponentRegistry, EveryRegisteredNameCreatesItsClassWithADisplayName) {
  std::vector<const TQlClass*> Classes(FormComponentClasses().begin(), FormComponentClasses().end());
  // TRadForm is added by hand to the classes tried below, while the factory's count is compared
  // with the component list without it.
  Classes.push_back(&TRadForm::StaticClass());
  EXPECT_EQ(RadComponentFactory().GetCount(), static_cast<int>(FormComponentClasses().size()));
  for (const TQlClass* Class : Classes) {
    std::unique_ptr<TQlObject> Object = TQlObject::CreateByClassName(Class->Name);
    ASSERT_NE(Object, nullptr) << Class->Name;
    EXPECT_STREQ(Object->ClassName(), Class->Name);
    auto* Component = dynamic_cast<TRadComponent*>(Object.get());
    ASSERT_NE(Component, nullptr) << Class->Name;
    EXPECT_FALSE(Component->GetDisplayName().empty()) << Class->Name;
  }
  EXPECT_STREQ(TQlObject::CreateByClassName("TTextLink")->ClassName(), "TTextLink");
}

TEST_F(ComponentRegistry, AbstractBasesAreNotCreatableByName) {
  for (const char* Name :
       {"TRadComponent", "TRadControl", "TRadBlockControl", "TRadWindowControl", "TRadCaptionControl",
        "TRadTemporaryComponent", "TRadCustomHiddenComponent", "TRadMenu", "TRadEdgeBar", "TRadActionBar",
        "TRadCustomEdit", "TRadCustomPanel", "TRadCustomTabControl", "TRadCustomPicture", "TRadShapePicture",
        "TRadImagePicture", "TRadButtonControl", "TRadListControl", "TRadCustomListBox", "TRadCustomComboBox",
        "TRadQRControl", "TRadQRCustomText", "TRadBlock", "TRadListColumn", "TRadTreeNode"})
    EXPECT_THROW(TQlObject::CreateByClassName(Name), EClassNotFound) << Name;
}

TEST_F(ComponentRegistry, SecondRegistrationIsRefused) {
  try {
    // The components are registered already at this point, so the call has to throw, and the
    // message names the clashing class.
    RegisterFormComponents();
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Component TRadDefaultControl has allready been registered");
  }
  // One call is enough to make the label vanish, so the refused registration left no second entry
  // behind. Registering again restores the classes for whatever runs later.
  UnregisterFormComponents();
  EXPECT_EQ(ClassRegistry().Find("TRadLabel"), nullptr);
  RegisterFormComponents();
  EXPECT_NE(ClassRegistry().Find("TRadLabel"), nullptr);
}

// A base constructor runs before those of its subclasses and can't see what they set, so the
// caption link is filled in after construction.
TEST_F(ComponentRegistry, CaptionLinkTakesWhatSubclassConstructorsGaveTheTextLink) {
  auto Label = QlCast<TRadComponent>(TQlObject::CreateByClassName("TRadLabel"));
  EXPECT_TRUE(Label->GetCaptionLink()->Painted);
  auto Timer = QlCast<TRadComponent>(TQlObject::CreateByClassName("TRadTimer"));
  EXPECT_FALSE(Timer->GetCaptionLink()->Painted);
  auto GroupBox = QlCast<TRadComponent>(TQlObject::CreateByClassName("TRadGroupBox"));
  EXPECT_EQ(GroupBox->GetCaptionLink()->BrushStyle, bsSolid);

  auto Form = QlCast<TRadForm>(TQlObject::CreateByClassName("TRadForm"));
  const auto& Font = Form->GetCaptionLink()->GetFont();
  ASSERT_NE(Font, nullptr);
  EXPECT_EQ(Font, Form->GetTextLinkField()->GetFont());  // one font object for both links
  EXPECT_TRUE(Font->GetStyle().Contains(fsBold));
  EXPECT_EQ(Font->GetColor(), clCaptionText);
  EXPECT_EQ(Font->GetName(), u"MS Sans Serif");
  // A copy made by class description runs the same second step.
  auto Copy = QlCast<TRadForm>(Form->Clone());
  ASSERT_NE(Copy->GetCaptionLink()->GetFont(), nullptr);
  EXPECT_TRUE(Copy->GetCaptionLink()->GetFont()->GetStyle().Contains(fsBold));
}

TEST_F(ComponentRegistry, ClassesWithoutDisplayNameRaiseTheAbstractError) {
  // Creation by name refuses this class, so the object is made directly.
  auto Temporary = CreateComponent<TRadTemporaryComponent>();
  EXPECT_THROW(Temporary->GetDisplayName(), EAbstractError);
  EXPECT_TRUE(Temporary->IsTemporary());
  EXPECT_FALSE(Temporary->GetVisible());
}

}  // namespace
}  // namespace ql::testforms
