/*
 * Drives typed properties on their own, with no component around them, through typed values, text
 * and XML attributes. Each test names a property, gives it the type info, size or default it
 * relies on, then checks what comes back. Two rules run through them: a value equal to the default
 * isn't written, and an attribute that is absent or out of range reads as the default.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/xml_tag.h"
#include "forms/typed_properties.h"

namespace ql {
namespace {

// The name is needed before use because attributes are found by it in lower case (ParentFont as
// parentfont) and error messages quote it.
template <class P>
std::unique_ptr<P> Named(const char16_t* Name) {
  auto Property = std::make_unique<P>();
  Property->SetName(Name);
  return Property;
}

TEST(TypedProperties, BooleanWrittenOnlyAwayFromDefaultAndReadBackAsDefault) {
  auto P = Named<TBooleanProperty>(u"ParentFont");
  P->SetDefault(true);
  TQlXmlAttributes Written;
  P->WriteToAttributes(Written);
  EXPECT_EQ(Written.Count(), 0);
  P->SetValue(false);
  P->WriteToAttributes(Written);
  ASSERT_NE(Written.Find(u"parentfont"), nullptr);
  EXPECT_EQ(Written.Find(u"parentfont")->GetValue(), u"0");

  auto Fresh = Named<TBooleanProperty>(u"ParentFont");
  Fresh->SetDefault(true);
  // Moved off the default first, so the true seen below can only come from reading the empty
  // attributes.
  Fresh->SetValue(false);
  Fresh->ReadFromAttributes(TQlXmlAttributes());
  EXPECT_TRUE(Fresh->GetValue());
}

TEST(TypedProperties, TextFormsOfEveryClass) {
  auto Enum = Named<TEnumProperty>(u"Align");
  Enum->SetTypeInfo(TypeInfoAlign());
  Enum->SetDefault(alNone);
  auto Set = Named<TSetProperty>(u"BorderIcons");
  Set->SetSize(1);
  Set->SetTypeInfo(TypeInfoBorderIcons());
  auto Integer = Named<TIntegerProperty>(u"TabOrder");
  auto Boolean = Named<TBooleanProperty>(u"Flat");
  auto String = Named<TStringProperty>(u"Menu");

  struct Row {
    const char* Case;
    TProperty* Property;
    const char16_t* Input;
    const char16_t* Text;
  } Rows[] = {
      {"enum name in any case", Enum.get(), u"ALCLIENT", u"alClient"},
      {"unknown enum name keeps the value", Enum.get(), u"alNowhere", u"alClient"},
      {"set with blanks and out of order", Set.get(), u" [ biHelp,  biSystemMenu ]", u"[biSystemMenu,biHelp]"},
      {"set skips unknown names", Set.get(), u"[biMinimize,biNothing]", u"[biMinimize]"},
      {"empty set", Set.get(), u"[]", u"[]"},
      {"integer", Integer.get(), u"-42", u"-42"},
      {"boolean is true only for 1", Boolean.get(), u"true", u"0"},
      {"boolean 1", Boolean.get(), u"1", u"1"},
      {"string", String.get(), u"MainMenu1", u"MainMenu1"},
  };
  // Rows run in order on shared properties, so one may lean on the row before: alNowhere still
  // shows alClient because ALCLIENT was set just above it.
  for (const Row& R : Rows) {
    R.Property->SetText(R.Input);
    EXPECT_EQ(R.Property->GetText(), R.Text) << R.Case;
  }
  // An enum or a set passes over unknown names, but an integer refuses text it can't convert
  // whole.
  EXPECT_THROW(Integer->SetText(u"12a"), EConvertError);
}

TEST(TypedProperties, EnumAttributeAboveTheLastValueReadsAsDefault) {
  auto P = Named<TEnumProperty>(u"Align");
  P->SetTypeInfo(TypeInfoAlign());
  P->SetDefault(alTop);
  TQlXmlAttributes Attributes;
  Attributes.InsertString(u"align", u"99");
  P->ReadFromAttributes(Attributes);
  EXPECT_EQ(P->GetValue(), alTop);
  // The attribute holds the ordinal, not the name: 5 is alClient, while 99 lies past the last
  // value.
  Attributes.GetItem(0)->SetValue(u"5");
  P->ReadFromAttributes(Attributes);
  EXPECT_EQ(P->GetValue(), alClient);
}

TEST(TypedProperties, SetWrittenAsSortedNamesOnlyAwayFromDefault) {
  auto P = Named<TSetProperty>(u"EdgeBorders");
  P->SetSize(1);
  P->SetTypeInfo(TypeInfoEdgeBorders());
  P->SetDefaultBits(SetOf({ebTop}));
  TQlXmlAttributes Attributes;
  P->WriteToAttributes(Attributes);
  EXPECT_EQ(Attributes.Count(), 0);
  // Brackets and commas may be left out on input; on output the names follow enum order, so ebLeft
  // comes before ebBottom.
  P->SetText(u"ebBottom ebLeft");
  P->WriteToAttributes(Attributes);
  EXPECT_EQ(Attributes.ReadString(u"edgeborders"), u"[ebLeft,ebBottom]");
  // An absent attribute restores the default silently.
  P->ReadFromAttributes(TQlXmlAttributes());
  EXPECT_EQ(P->GetBits(), SetOf({ebTop}));
}

TEST(TypedProperties, SettingTheCurrentValueLeavesThePropertyUnassigned) {
  auto P = Named<TIntegerProperty>(u"Tag");
  P->SetDefault(7);
  int Changes = 0;
  P->OnChange = [&](TQlObject*) { ++Changes; };
  P->SetValue(7);
  EXPECT_TRUE(P->IsUnassigned());
  EXPECT_EQ(Changes, 0);
  P->SetValue(8);
  EXPECT_FALSE(P->IsUnassigned());
  EXPECT_EQ(Changes, 1);
  // Going back from 8 to 7 changes the value too, so the handler runs a second time.
  P->RestoreDefault();
  EXPECT_EQ(P->GetValue(), 7);
  EXPECT_EQ(Changes, 2);
}

TEST(TypedProperties, MissingTypeOrSizeRaisesWithTheFullName) {
  auto Enum = Named<TEnumProperty>(u"Align");
  try {
    // Type info must be set before the default, even for a plain ordinal such as 1.
    Enum->SetDefault(1);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"TypeInfo property of Align is unassigned");
  }
  try {
    Enum->SetTypeInfo(TypeInfoBorderIcons());
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Type TBorderIcons is not an enumeration type");
  }
  auto Set = Named<TSetProperty>(u"BorderIcons");
  EXPECT_THROW(Set->SetTypeInfo(TypeInfoAlign()), Exception);
  try {
    Set->SetBits(1);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Size property of BorderIcons is unassigned");
  }
}

}  // namespace
}  // namespace ql
