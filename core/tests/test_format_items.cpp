/*
 * Checks how placeholders are found in texts of the Delphi, C, Java and .NET styles. The parser
 * tests fill an item list from a UTF-16 text, flatten it through Describe into one string and
 * compare that with a literal, so index, type, position and length are checked together. The
 * remaining tests ask the style objects, the yes/no probes, the position queries and a cloned list
 * about similar texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/format_items.h"

using namespace ql;

namespace {

// "index:type@position+length" per item, joined by blanks; "type" shows #0 as "\0".
std::string Describe(const TQlFormatItems& Items) {
  std::string R;
  for (int I = 0; I < Items.Count(); ++I) {
    const TQlFormatItem* Item = Items.GetItem(I);
    if (I) R += ' ';
    // The NUL is built with an explicit length because the literal "\0" would convert to an empty
    // string and match items without a type.
    std::string Type = Item->TypeText == std::string(1, '\0') ? "\\0" : Item->TypeText;
    R += std::to_string(Item->Index) + ":" + Type + "@" + std::to_string(Item->Position) + "+" +
         std::to_string(Item->Length);
  }
  return R;
}

std::string Parsed(TFormatItemsParser Parser, const char16_t* Text) {
  TQlFormatItems Items;
  Parser(Items, Text);
  return Describe(Items);
}

struct TPercentCase {
  const char* Name;
  const char16_t* Text;
  const char* Delphi;
  const char* C;
};

}  // namespace

TEST(FormatItems, PercentParsers) {
  // Positions count from 1: in "%d of %s" the second percent is character 7. Delphi gives both
  // items without an index 0, while C numbers them 0 and 1. In "50%" the item starts at 3 and has
  // length 2 because the terminating #0 is taken as its type.
  const TPercentCase Cases[] = {
      {"literal percent", u"100%% done", "", ""},
      {"two items", u"%d of %s", "0:d@1+2 0:s@7+2", "0:d@1+2 1:s@7+2"},
      {"width", u"%5d", "0:d@1+3", "0:d@1+3"},
      {"delphi index", u"%0:s", "0:s@1+4", "0::@1+3"},
      {"delphi index, flags, precision", u"%1:-10.2f", "1:f@1+9", "0::@1+3"},
      {"c flags and size prefix", u"%-5.2lf", "0:l@1+6", "0:f@1+7"},
      {"c star width", u"%*d", "0:*@1+2", "0:d@1+3"},
      {"lone percent at the end", u"50%", "0:\\0@3+2", "0:\\0@3+2"},
      {"percent then end after flags", u"%-", "0:\\0@1+3", "0:\\0@1+3"},
      {"literal then item", u"%%%d", "0:d@3+2", "0:d@3+2"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Parsed(&TQlFormatItems::ParseDelphi, C.Text), C.Delphi) << C.Name;
    EXPECT_EQ(Parsed(&TQlFormatItems::ParseC, C.Text), C.C) << C.Name;
  }
}

TEST(FormatItems, DelphiIndexThatOverflowsIsKeptInRange) {
  TQlFormatItems Items;
  // Twenty nines exceed 32 bits; the index is expected to stop at the largest signed value, and
  // the type after the colon must still be found.
  TQlFormatItems::ParseDelphi(Items, u"%99999999999999999999:s");
  ASSERT_EQ(Items.Count(), 1);
  EXPECT_EQ(Items.GetItem(0)->Index, 2147483647);
  EXPECT_EQ(Items.GetItem(0)->TypeText, "s");
}

TEST(FormatItems, BraceParsers) {
  // One expected column serves both parsers, which must agree as long as the braces hold no colon.
  // Brace items report position 0 and length 0.
  struct TCase {
    const char* Name;
    const char16_t* Text;
    const char* Java;
  } Cases[] = {
      {"two plain items", u"{0} and {1}", "0:@0+0 1:@0+0"},
      {"type after comma, blanks removed", u"{1, number, integer}", "1:number@0+0"},
      {"brace in last place is not examined", u"}{", ""},
      {"no braces", u"plain", ""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Parsed(&TQlFormatItems::ParseJava, C.Text), C.Java) << C.Name;
    EXPECT_EQ(Parsed(&TQlFormatItems::ParseNet, C.Text), C.Java) << C.Name;
  }
}

TEST(FormatItems, BraceContentWithoutIndexRaises) {
  // "a}{b" raises although "}{" above yields no items, since here a character follows the opening
  // brace.
  for (const char16_t* Text : {u"a}{b", u"{x}", u"{}", u"{ , number}"}) {
    TQlFormatItems Items;
    EXPECT_THROW(TQlFormatItems::ParseJava(Items, Text), EConvertError) << WideToUtf8(Text);
  }
  TQlFormatItems Items;
  try {
    TQlFormatItems::ParseJava(Items, u"{0:N2}");
    FAIL() << "a Java text has no format strings";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'0:N2' is not a valid integer value");
  }
}

TEST(FormatItems, NetPlaceholderWithFormatString) {
  // Read "1:10:C" as index 1 with type "10:C": after a comma the format string stays in the type,
  // while "{0:N2}" drops it and leaves the type empty.
  EXPECT_EQ(Parsed(&TQlFormatItems::ParseNet, u"{0:N2} of {1,10:C}"), "0:@0+0 1:10:C@0+0");
  EXPECT_EQ(Parsed(&TQlFormatItems::ParseNet, u"Total: {0 : N2}"), "0:@0+0");
  TQlFormatItems Items;
  EXPECT_THROW(TQlFormatItems::ParseNet(Items, u"{:N2}"), EConvertError);
}

// What the targets answer for their style: a text whose braces hold no placeholder has none.
TEST(FormatItems, StylesCountAndKeyTheirPlaceholders) {
  // A text that ParseJava rejects counts as having no items, so "{0} and {x}" loses its valid
  // "{0}" too.
  struct TCase {
    const char* Name;
    const TFormatItemStyle& Style;
    const char16_t* Text;
    int Count;
    const char* Keys;
  } Cases[] = {
      {"c items by place", CFormatItems, u"%s of %5d", 2, "{0,s} {1,d}"},
      {"c literal percent only", CFormatItems, u"100%%", 0, ""},
      {"delphi items", DelphiFormatItems, u"%1:s of %0:d", 2, "{1,s} {0,d}"},
      {"java index and type", JavaFormatItems, u"{0} of {1,number}", 2, "{0} {1,number}"},
      {"java braces without index", JavaFormatItems, u"{0} and {x}", 0, ""},
      {"java format string is no index", JavaFormatItems, u"{0:N2}", 0, ""},
      {"net format string belongs to the item", NetFormatItems, u"{0} of {1,5:N2}", 2, "{0} {1,5:N2}"},
      {"net braces without index", NetFormatItems, u"{x}", 0, ""},
      {"net no closing brace", NetFormatItems, u"{0", 0, ""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(CountFormatItemsOf(C.Style, C.Text), C.Count) << C.Name;
    std::vector<WideString> Keys{u"kept"};
    AppendFormatItemKeysOf(C.Style, C.Text, Keys);
    std::string Joined;
    for (size_t I = 1; I < Keys.size(); ++I) Joined += (I > 1 ? " " : "") + WideToUtf8(Keys[I]);
    EXPECT_EQ(Keys[0], u"kept") << C.Name << ": keys are appended";
    EXPECT_EQ(Joined, C.Keys) << C.Name;
  }
}

TEST(FormatItems, Tests) {
  // The probes look at less than the parsers do: "}{" answers true although parsing it gives no
  // item.
  EXPECT_TRUE(TQlFormatItems::HasCItems(u"a%"));
  EXPECT_FALSE(TQlFormatItems::HasDelphiItems(u"abc"));
  EXPECT_TRUE(TQlFormatItems::HasJavaItems(u"}{"));
  EXPECT_FALSE(TQlFormatItems::HasNetItems(u"{0"));
  EXPECT_FALSE(TQlFormatItems::HasNoItems(u"%d {0}"));
  TQlFormatItems Items;
  TQlFormatItems::ParseNone(Items, u"%d {0}");
  EXPECT_EQ(Items.Count(), 0);
}

TEST(FormatItems, PositionQueries) {
  TQlFormatItems Items;
  TQlFormatItems::ParseC(Items, u"%d items %-3s");
  const std::u16string Text = u"%d items %-3s";
  std::string Covered;
  for (int P = 1; P <= static_cast<int>(Text.size()) + 1; ++P) Covered += Items.IsInFormatItem(Text, P) ? 'x' : '.';
  EXPECT_EQ(Covered, "xx.......xxxx.");
  EXPECT_EQ(Items.GetLengthAt(Text, 1), 2);
  // A length is given at the item's first position; 2 lies inside "%d" and gives 0.
  EXPECT_EQ(Items.GetLengthAt(Text, 2), 0);
  EXPECT_EQ(Items.GetLengthAt(Text, 10), 4);
  EXPECT_FALSE(IsInFormatItem(nullptr, Text, 1)) << "a missing list answers false";
}

TEST(FormatItems, SameAsAndClone) {
  TQlFormatItems Items;
  TQlFormatItems::ParseDelphi(Items, u"%s %1:d");
  auto Copy = QlCast<TQlFormatItems>(Items.Clone());
  ASSERT_EQ(Copy->Count(), 2);
  EXPECT_EQ(Describe(*Copy), Describe(Items));
  EXPECT_TRUE(Copy->GetItem(1)->SameAs(TQlFormatItem(1, "d")));
  EXPECT_FALSE(Copy->GetItem(0)->SameAs(TQlFormatItem(0, "d")));
}
