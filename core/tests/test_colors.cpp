/*
 * Checks how colours become text and turn back, that the table of named colours holds no name or
 * value twice, and how system colours resolve to plain RGB. Writing and reading are tested as a
 * pair over the same rows, then reading alone with forms that writing does not produce. Resolving
 * is tested last, together with the byte accessors.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/colors.h"
#include "core/exceptions.h"

using namespace ql;

TEST(Colors, TextForms) {
  struct TCase {
    const char* Name;
    TColor Color;
    const char* Text;
  } Cases[] = {
      {"plain colour", clRed, "clRed"},
      {"black is a name too", 0, "clBlack"},
      {"system colour", clBtnFace, "clBtnFace"},
      {"alias takes the listed name", clLtGray, "clSilver"},
      {"special value", clNone, "clNone"},
      {"unnamed colour", 0x00123456, "$00123456"},
      {"unnamed system index", SystemColor(25), "$FF000019"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ColorToString(C.Color), C.Text) << C.Name;
    EXPECT_EQ(StringToColor(C.Text), C.Name == std::string("alias takes the listed name") ? clSilver : C.Color)
        << C.Name;
  }
}

TEST(Colors, ReadingIgnoresCaseAndTakesNumbers) {
  EXPECT_EQ(StringToColor("CLRED"), clRed);
  EXPECT_EQ(StringToColor("$FF"), 255);
  EXPECT_EQ(StringToColor("0x8000"), clGreen);
  EXPECT_EQ(StringToColor("65280"), clLime);
  // A system colour is 0xFF000000 plus its index, so index 15 (0x0F) reads as clBtnFace, just as
  // index 25 is written $FF000019.
  EXPECT_EQ(StringToColor("$FF00000F"), clBtnFace);
  for (const char* Bad : {"", "clNoSuchColour", "12ab", "$"}) {
    try {
      StringToColor(Bad);
      // FAIL returns from the test, so the texts after the first wrongly accepted one are not
      // tried.
      FAIL() << Bad;
    } catch (const EConvertError& E) {
      EXPECT_EQ(std::string(E.what()), "'" + std::string(Bad) + "' is not a valid integer value");
    }
  }
}

TEST(Colors, IdentTableHasUniqueNamesAndValues) {
  std::set<std::string> Names;
  std::set<TColor> Values;
  for (const TColorIdent& Row : ColorIdents()) {
    EXPECT_TRUE(Names.insert(Row.Name).second) << Row.Name;
    EXPECT_TRUE(Values.insert(Row.Value).second) << Row.Name;
  }
  // A row added to the table needs this count raised.
  EXPECT_EQ(Names.size(), 52u);
}

TEST(Colors, SystemColoursResolveToTheDefaultScheme) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(SystemColor(200)), 0) << "an index beyond the scheme reads as black";
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}
