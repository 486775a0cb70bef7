/*
 * Sends the grid filter through XML and back, and checks what it writes, what it leaves out and
 * what reading does with missing or unknown parts. Single settings travel as attributes of the
 * filter tag, while sets and the data types are child elements. Settings at their default are not
 * written, apart from the data types, so reading has to restore the default of whatever it does
 * not find.
 */
#include <gtest/gtest.h>

#include "document/fields.h"
#include "document/typed_fields.h"
#include "views/grid_filter.h"
#include "views/tests/views_test_support.h"

using namespace ql;
using namespace ql::viewtest;

namespace {

class GridFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClassRegistry();
    ResetFieldFactory();
    ResetAllDataTypes();
    RegisterFieldClasses();
    FillAllDataTypes();
  }
  void TearDown() override {
    ResetAllDataTypes();
    ResetFieldFactory();
    ResetClassRegistry();
  }
};

// The text between the filter's start tag and its "datatypes" child, and after that child.
std::string AfterDataTypes(const std::string& Xml) {
  // The closing tag has 12 characters and the line break after it is one more, hence 13. Without
  // the tag the whole text comes back, so a failed comparison shows what was written.
  const size_t End = Xml.find("</datatypes>");
  return End == std::string::npos ? Xml : Xml.substr(End + 13);
}

}  // namespace

TEST_F(GridFilter, DefaultFilterWritesOnlyTheDataTypes) {
  TGridFilter F;
  EXPECT_TRUE(F.IsDefault());
  const std::string Xml = WriteXml(F, u"filter");
  EXPECT_EQ(Xml.substr(0, Xml.find('\n')), "<filter>");
  EXPECT_NE(Xml.find("<datatypes>"), std::string::npos);
  EXPECT_EQ(AfterDataTypes(Xml), "</filter>\n");
}

TEST_F(GridFilter, EveryFieldRoundTrips) {
  TGridFilter F;
  // The list starts with the default types; emptying it first is what makes the count of 1 below
  // hold.
  F.GetDataTypes().RemoveAll();
  F.GetDataTypes().Add(&TStringField::StaticClass());
  F.RowEnabled = bfFalse;
  F.RowStatuses = TRowStatuses{rsNew, rsChanged};
  F.TranslationStatuses = TTranslationStatuses{tsNotReady};
  F.Priorities = TTranslationPriorities{tpHigh};
  F.NativeText = u"Open";
  F.TranslationText = u"Öffnen";
  F.TextOptions = TTextOptions{toCaseSensitive};
  F.Custom = cfDuplicate;
  EXPECT_FALSE(F.IsDefault());
  const std::string Xml = WriteXml(F, u"filter");
  EXPECT_EQ(Xml.substr(0, Xml.find('\n')),
            "<filter rowenabled=\"bfFalse\" nativetext=\"Open\" translationtext=\"Öffnen\" custom=\"cfDuplicate\">");
  EXPECT_EQ(AfterDataTypes(Xml),
            "  <rowstatuses>[rsNew,rsChanged]</rowstatuses>\n"
            "  <translationstatuses>[tsNotReady]</translationstatuses>\n"
            "  <priorities>[tpHigh]</priorities>\n"
            "  <textoptions>[toCaseSensitive]</textoptions>\n"
            "</filter>\n");
  TGridFilter Back;
  ReadXml(Back, Xml);
  EXPECT_TRUE(Back.Equals(F));
  EXPECT_EQ(Back.TextOptions, TTextOptions{toCaseSensitive});
  EXPECT_EQ(Back.GetDataTypes().GetCount(), 1);
  Back.Clear();
  EXPECT_TRUE(Back.IsDefault());
}

TEST_F(GridFilter, ReadingSetsAndDataTypes) {
  struct Row {
    const char* Name;
    const char* Xml;
    TRowStatuses RowStatuses;
    TTextOptions TextOptions;
  };
  // An absent or empty element means the default, which is every status for rows and no option for
  // texts, while [] is an explicit empty set. Unknown names drop out singly: [rsBogus, rsInUse]
  // leaves rsInUse.
  const Row Rows[] = {
      {"absent children", "<filter></filter>", AllRowStatuses, TTextOptions()},
      {"empty children", "<filter><rowstatuses/><textoptions></textoptions></filter>", AllRowStatuses, TTextOptions()},
      {"brackets only", "<filter><rowstatuses>[]</rowstatuses></filter>", TRowStatuses(), TTextOptions()},
      {"unknown names skipped",
       "<filter><rowstatuses>[rsBogus, rsInUse]</rowstatuses><textoptions>[toWholeStringOnly,toX]</textoptions></filter>",
       TRowStatuses{rsInUse}, TTextOptions{toWholeStringOnly}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TGridFilter F;
    // The filter is made non-default first, so the checks fail if reading keeps what was there.
    F.GetDataTypes().RemoveAll();
    F.NativeText = u"stale";
    ReadXml(F, R.Xml);
    EXPECT_EQ(F.RowStatuses, R.RowStatuses);
    EXPECT_EQ(F.TextOptions, R.TextOptions);
    EXPECT_TRUE(F.GetDataTypes().IsDefault()) << "data types reset before reading";
    EXPECT_EQ(F.NativeText, u"");
  }
}
