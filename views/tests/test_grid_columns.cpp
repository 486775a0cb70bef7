/*
 * Checks the grid's column classes: what the factory holds and in which order, what a fresh column
 * reports, and when a column refuses edits. The fixture empties the shared registries and
 * registers the grid classes anew before each test, so columns can be made by class name. A column
 * learns of its document through SetGrid or, for a translation column, through its language, and
 * its read-only state follows that document. The last test looks at the fields and the filter a
 * new desktop starts with.
 */
#include <gtest/gtest.h>

#include "core/ql_lists.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/typed_fields.h"
#include "document/languages.h"
#include "views/grid_col_factory.h"
#include "views/grid_columns.h"
#include "views/grid_filter.h"

using namespace ql;

namespace {

// The registries outlive a single test, so both ends clear them. SetUp must clear before
// RegisterGridClasses, because a column registered a second time is refused with an exception.
class GridColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClassRegistry();
    ResetGridColFactory();
    RegisterGridClasses();
  }
  void TearDown() override {
    ResetDesktopViewServices();
    ResetGridColFactory();
    ResetClassRegistry();
  }
};

}  // namespace

TEST_F(GridColumns, FactoryCreatesEveryKindInOrder) {
  struct Row {
    const char* Class;
    int Kind;
    const char16_t* Caption;
    bool Visible, Fixed, WordWrap, ReadOnly;
    uint8_t Alignment;
  };
  const Row Rows[] = {
      {"TIndexCol", 0, u"Index", false, false, false, true, 1},
      {"TDataTypeCol", 1, u"Data type", false, false, false, true, 0},
      {"TComponentCol", 2, u"Component", false, false, false, true, 0},
      {"TPropertyCol", 3, u"Property", false, false, true, true, 0},
      {"TContextCol", 4, u"Context", true, false, true, true, 0},
      {"TNativeCol", 5, u"Native", true, true, true, true, 0},
      {"TOldNativeCol", 6, u"Old native", false, false, true, true, 0},
      {"TTranslationCommentCol", 8, u"Translation comment", false, false, true, false, 0},
      {"TTranslationStatusCol", 9, u"Translation status", false, false, false, true, 0},
      {"TMaxCharsCol", 10, u"Max characters", false, false, false, false, 0},
      {"TMaxPixelsCol", 11, u"Max pixels", false, false, false, false, 0},
      {"TMessageStringCol", 12, u"Message string", false, false, false, false, 0},
      {"TRowCommentCol", 13, u"Row comment", false, false, true, false, 0},
      {"TRowStatusCol", 14, u"Row status", false, false, false, false, 0},
  };
  const TGridColFactory& Factory = GridColFactory();
  ASSERT_EQ(Factory.GetCount(), 14);
  for (int I = 0; I < Factory.GetCount(); ++I) {
    const Row& R = Rows[I];
    SCOPED_TRACE(R.Class);
    EXPECT_STREQ(Factory.GetClass(I).Name, R.Class);
    EXPECT_EQ(Factory.IsVisibleByDefault(I), R.Visible);
    auto Col = QlCast<TGridCol>(TQlObject::CreateByClassName(R.Class));
    EXPECT_EQ(Col->GetKind(), R.Kind);
    EXPECT_EQ(Col->GetCaption(), R.Caption);
    EXPECT_EQ(Col->IsVisibleByDefault(), R.Visible);
    EXPECT_EQ(Col->GetVisible(), R.Visible) << "a new column starts at its default visibility";
    EXPECT_EQ(Col->IsFixed(), R.Fixed);
    EXPECT_EQ(Col->IsWordWrap(), R.WordWrap);
    EXPECT_EQ(Col->IsReadOnly(), R.ReadOnly);
    EXPECT_EQ(Col->GetAlignment(), R.Alignment);
    EXPECT_EQ(Col->GetWidth(), 100);
  }
  // Fourteen columns give the valid indexes 0 to 13, so 14 is the first one that must throw.
  EXPECT_THROW(Factory.GetClass(14), EListError);
  EXPECT_NE(ClassRegistry().Find("TGridFilter"), nullptr);
  EXPECT_EQ(ClassRegistry().Find("TTranslationCol"), nullptr) << "owned by the languages, not registered";
}

TEST_F(GridColumns, RegisteringTwiceIsRefused) {
  // Caught by hand rather than with EXPECT_THROW so that the message can be compared as well.
  try {
    GridColFactory().Register(TNativeCol::StaticClass(), true);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Grid column TNativeCol has allready been registered");
  }
  EXPECT_EQ(GridColFactory().GetCount(), 14);
}

TEST_F(GridColumns, WidthSortAndVisibility) {
  auto Col = QlCreate<TContextCol>();
  Col->SetWidth(0);
  EXPECT_EQ(Col->GetWidth(), 1);
  Col->SetWidth(-5);
  EXPECT_EQ(Col->GetWidth(), 1);
  // Four steps prove that the cycle closes: after csNone comes csAscending again.
  const TColumnSort Cycle[] = {csAscending, csDescending, csNone, csAscending};
  for (TColumnSort Expected : Cycle) {
    Col->CycleSort();
    EXPECT_EQ(Col->GetSort(), Expected);
  }
  Col->SetVisible(false);
  EXPECT_FALSE(Col->GetVisible());
}

TEST_F(GridColumns, EditingFollowsTheDocument) {
  auto Document = QlCreate<TDocument>();
  auto Col = QlCreate<TMaxCharsCol>();
  Col->SetGrid(nullptr, Document.get());
  EXPECT_FALSE(Col->IsReadOnly());
  Document->SetExchanged(true);
  EXPECT_TRUE(Col->IsReadOnly()) << "exchanged projects keep their limits";
  // This column was never given a document and still accepts edits.
  EXPECT_FALSE(QlCreate<TTranslationCommentCol>()->IsReadOnly());

  Document->AddLanguageById("de_DE");
  Document->AddLanguageById("ar_SA");
  TTranslationCol German, Arabic;
  German.SetLanguage(Document->GetLanguage(0));
  Arabic.SetLanguage(Document->GetLanguage(1));
  EXPECT_EQ(German.GetKind(), 7);
  EXPECT_EQ(German.GetAlignment(), 0);
  EXPECT_EQ(Arabic.GetAlignment(), 1) << "right to left";
  EXPECT_EQ(German.GetCaption(), Document->GetLanguage(0)->LocalizedName);
  Document->SetCurrentLanguage(0);
  EXPECT_FALSE(German.IsReadOnly()) << "the current language's column edits";
  EXPECT_TRUE(Arabic.IsReadOnly());
  // A width set through the interface must meet the same lower limit: 0 reads back as 1 on the
  // column.
  ITranslationCol& AsLanguageColumn = German;
  AsLanguageColumn.SetWidth(0);
  EXPECT_EQ(German.GetWidth(), 1);
}

TEST_F(GridColumns, EveryDesktopGetsTheDefaultColumnsAndAFilter) {
  ResetAllDataTypes();
  RegisterFieldClasses();
  FillAllDataTypes();
  TDesktop Desktop;
  // The two fields are the two columns marked visible in the factory table above.
  ASSERT_EQ(Desktop.GetFieldCount(), 2);
  EXPECT_EQ(Desktop.GetField(0)->ColumnClass, "TContextCol");
  EXPECT_EQ(Desktop.GetField(1)->ColumnClass, "TNativeCol");
  EXPECT_EQ(Desktop.GetField(0)->Width, 100);
  ASSERT_NE(Desktop.GetFilter(), nullptr);
  EXPECT_TRUE(Desktop.GetFilter()->InheritsFrom(TGridFilter::StaticClass()));
  EXPECT_TRUE(Desktop.GetFilter()->IsDefault());
  // TearDown does not clear the data types or the field factory, so the test that filled them does
  // it itself.
  ResetDesktopViewServices();
  ResetAllDataTypes();
  ResetFieldFactory();
}
