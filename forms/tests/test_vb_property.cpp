// Visual Basic property values: colours in "&H...&" notation, numbers, link classes by kind and
// the names without their group path.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "document/links.h"
#include "document/typed_links.h"
#include "forms/vb_property.h"

namespace ql {
namespace {

// Each text is read as a colour and written back. The notation is kept except for decimal input:
// 255 comes back as &H000000FF&, padded to eight digits.
TEST(VbProperty, ColoursReadAndWriteInTheirNotation) {
  const struct {
    const char* Name;
    const char16_t* Text;
    TColor Color;
  } Cases[] = {
      {"system colour, high bit set", u"&H8000000F&", static_cast<TColor>(0x8000000F)},
      {"plain colour", u"&H00C0C0C0&", 0xC0C0C0},
      {"decimal", u"255", 255},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TVbProperty P;
    P.Value = Case.Text;
    EXPECT_EQ(P.GetAsColor(), Case.Color);
    P.SetAsColor(Case.Color);
    EXPECT_EQ(P.Value, Case.Color == 255 ? u"&H000000FF&" : Case.Text);
  }
  for (const char16_t* Bad : {u"&HFF&", u"&H", u"red"}) {
    TVbProperty P;
    P.Value = Bad;
    EXPECT_THROW(P.GetAsColor(), EConvertError) << WideToUtf8(Bad) << ": fewer than eight digits take the \"&\" along";
  }
}

TEST(VbProperty, NumbersKindsAndNames) {
  TVbProperty P;
  P.Value = u"-1";
  EXPECT_EQ(P.GetAsInteger(), -1);
  P.Value = u"8.25";
  EXPECT_EQ(P.GetAsInteger(), 0) << "no number: 0";
  // This is -2^32, outside the 32-bit range, so a value cut to 32 bits on the way would come out
  // as 0.
  P.SetAsInteger(-4294967296LL);
  EXPECT_EQ(P.Value, u"-4294967296");
  P.SetBooleanValue(true);
  EXPECT_EQ(P.Value, u"1");

  // Quoted and plain strings share a link class, and only IsText tells them apart. Kind 9 has no
  // link class and gives null.
  const struct {
    uint8_t Kind;
    const TQlClass* Link;
    bool Text;
  } Kinds[] = {{vbkBoolean, &TBooleanLink::StaticClass(), false},
               {vbkColor, &TColorLink::StaticClass(), false},
               {vbkString, &TStringLink::StaticClass(), false},
               {vbkNumber, &TIntegerLink::StaticClass(), false},
               {vbkQuotedString, &TStringLink::StaticClass(), true},
               {9, nullptr, false}};
  for (const auto& K : Kinds) {
    P.Kind = K.Kind;
    EXPECT_EQ(P.GetLinkClass(), K.Link) << int(K.Kind);
    EXPECT_EQ(P.IsText(), K.Text) << int(K.Kind);
  }
  // The loop has left Kind at 9, so this is the form kind for a value with no link class.
  EXPECT_EQ(P.GetFormKind(), 3);

  // The group path and its dot are cut from the front of the name; with an empty path the whole
  // name stays.
  P.SetName("Font.Name");
  P.GroupPath = "Font";
  EXPECT_EQ(P.GetLocalName(), "Name");
  P.GroupPath.clear();
  EXPECT_EQ(P.GetLocalName(), "Font.Name");
}

}  // namespace
}  // namespace ql
