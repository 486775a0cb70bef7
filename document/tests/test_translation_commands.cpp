// Translating duplicates: which rows give, which receive, per language and status, and the one
// undo step that takes it all back.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/tests/test_document_classes.h"
#include "document/translation_commands.h"
#include "document/undo.h"

namespace ql {
namespace {

using testdoc::DocumentTest;
using testdoc::TTestFileTarget;

// A document with German at language index 0 and French at index 1, and one target that holds the
// rows. The tests pass these indexes as plain numbers.
class TranslateDuplicatesTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->AddLanguageById("fr");
    auto Owned = QlCreate<TTestFileTarget>();
    Target = Owned.get();
    Target->SetName(u"a.txt");
    Target->SetDocument(Document.get());
    // The target must outlive SetUp, because Target and the document still refer to it; without
    // the release it would be deleted at the end of this block.
    Owned.release();
  }
  void TearDown() override {
    Document.reset();
    DocumentTest::TearDown();
  }
  // A row with its German and French texts (empty: none).
  TRow& AddRow(const WideString& Native, const WideString& German = {}, const WideString& French = {},
               TRowStatus Status = rsNew) {
    Document->SetState(dsLoading);
    // The running number gives each row a link name of its own (r1, r2, ...), so several rows can
    // share the native "Open".
    TStringLink* Link = Target->SetStringLink(u"r" + Utf8ToWide(std::to_string(++Rows)), Native);
    if (!Link->GetRow()) Link->CreateRow();
    TRow& Row = *Link->GetRow();
    Row.GetNative()->SetText(Native);
    Document->SetState(dsIdle);
    const WideString* Texts[] = {&German, &French};
    for (int I = 0; I < 2; ++I) {
      if (Texts[I]->empty()) continue;
      TTranslation& T = *Row.GetTranslation(I);
      T.CreateValue();
      T.GetValue()->SetText(*Texts[I]);
      T.SetStatus(tsTranslated);
    }
    // Comes last, so that the row ends up with the status asked for, whatever happened while its
    // texts were set.
    Row.SetStatusField(Status);
    return Row;
  }
  static WideString Text(const TRow& Row, int Language) {
    const TTranslation& T = *Row.GetTranslation(Language);
    return T.GetValue() && !T.GetValue()->IsNull() ? T.GetValue()->GetText() : WideString();
  }

  std::unique_ptr<TDocument> Document;
  TTestFileTarget* Target = nullptr;
  int Rows = 0;
};

// Source is the only row that can give. Empty and Unused share its native and can receive;
// OtherCase differs only in its first letter and must stay empty, as natives are compared by case.
TEST_F(TranslateDuplicatesTest, FillsOnlyEmptyTranslationsFromTheSameNative) {
  TRow& Source = AddRow(u"Open", u"Öffnen", u"Ouvrir");
  TRow& Empty = AddRow(u"Open");
  TRow& OtherCase = AddRow(u"open");
  TRow& Unused = AddRow(u"Open", {}, {}, rsUnused);

  struct TCase {
    const char* Name;
    // -1 stands for both languages.
    int Language;
    // An empty set does not filter by status, so the unused row receives as well.
    TRowStatuses Statuses;
    // Counts translations, not rows: both languages in two rows make 4, French alone in the same
    // rows makes 2.
    int Filled;
    const char16_t* EmptyGerman;
    const char16_t* EmptyFrench;
    const char16_t* UnusedGerman;
  } const Cases[] = {
      // French only: the German of the empty row stays empty.
      {"one_language", 1, {}, 2, u"", u"Ouvrir", u""},
      // New rows only: the unused row receives nothing.
      {"new_rows_only", -1, TRowStatuses{rsNew}, 2, u"Öffnen", u"Ouvrir", u""},
      {"every_language", -1, {}, 4, u"Öffnen", u"Ouvrir", u"Öffnen"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TranslateDuplicates(*Document, C.Language, C.Statuses), C.Filled);
    EXPECT_EQ(Text(Empty, 0), C.EmptyGerman);
    EXPECT_EQ(Text(Empty, 1), C.EmptyFrench);
    EXPECT_EQ(Text(Source, 0), u"Öffnen");
    EXPECT_EQ(Text(Unused, 0), C.UnusedGerman);
    EXPECT_TRUE(Text(OtherCase, 0).empty());
    // Checks French because it is filled in all three cases, while German stays empty in the
    // first.
    EXPECT_EQ(Empty.GetTranslation(1)->GetStatus(), tsAutoTranslated);
    EXPECT_FALSE(Document->GetUpdating());
    // One step takes the whole run back.
    ASSERT_TRUE(Document->GetUndoStack().CanUndo());
    // Also brings the rows back to their starting state, on which the next case depends.
    Document->GetUndoStack().Undo();
    EXPECT_FALSE(Document->GetUndoStack().CanUndo());
    EXPECT_TRUE(Text(Empty, 0).empty());
    EXPECT_TRUE(Text(Empty, 1).empty());
    EXPECT_TRUE(Text(Unused, 0).empty());
    EXPECT_EQ(Text(Source, 1), u"Ouvrir");
  }
}

// Three ways to fill nothing: a valid language without a row to copy from, an index past the two
// languages, and one below the -1 that means both.
TEST_F(TranslateDuplicatesTest, NoSourceOrBadLanguageChangesNothing) {
  TRow& Row = AddRow(u"Alone");
  EXPECT_EQ(TranslateDuplicates(*Document, 0, {}), 0);
  EXPECT_EQ(TranslateDuplicates(*Document, 7, {}), 0);
  EXPECT_EQ(TranslateDuplicates(*Document, -2, {}), 0);
  EXPECT_TRUE(Text(Row, 0).empty());
  EXPECT_FALSE(Document->GetUpdating());
}

}  // namespace
}  // namespace ql
