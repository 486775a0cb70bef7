/*
 * Tests an undo stack, first with a small text event on single fields, then with the document's
 * own events on real rows. An event is built, its change is made, and it is then pushed; from
 * there Undo and Redo move an index over the list, which is -1 when nothing is left to undo. A
 * push behind that index drops the events after it, and an event that reports itself empty is not
 * kept. The last test follows how the document's modified mark depends on the position in the
 * stack.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/undo.h"

using namespace ql;

namespace {

// Records one change of a field's text, the way the grid's typing events do.
class TTextEditEvent : public TUndoEvent {
 public:
  // Reads the old text from the field right away, so the event must be created before the field
  // changes.
  TTextEditEvent(TField& Field, WideString NewText) : FField(Field), FOld(Field.GetText()), FNew(std::move(NewText)) {}
  WideString GetCaption() const override { return u"Typing \"" + ShortenText(FNew) + u"\""; }
  // The stack asks this on a push, so typing the text that is already there leaves no step.
  bool IsEmpty() const override { return FOld == FNew; }
  // Writes to the field directly and not through Edit, which would push a new event in the middle
  // of an undo.
  void Undo() override { FField.SetText(FOld); }
  void Redo() override { FField.SetText(FNew); }

 private:
  // Only a reference, so the field must still exist whenever the event is undone or redone.
  TField& FField;
  WideString FOld, FNew;
};

// Edits the field and records the edit, as an editor does.
void Edit(TUndoStack& Stack, TField& Field, const WideString& Text) {
  // The order matters: if the text were set first, the event would take the new text for the old
  // one, count as empty and be dropped.
  auto Event = std::make_unique<TTextEditEvent>(Field, Text);
  Field.SetText(Text);
  Stack.Push(std::move(Event));
}

using TUndoTestTarget = testdoc::TMemoryTestTarget;

}  // namespace

TEST(UndoStack, UndoAndRedoFieldChanges) {
  TUndoStack Stack;
  auto Field = QlCreate<TStringField>();
  for (const char16_t* Text : {u"a", u"b", u"c", u"d", u"e"}) Edit(Stack, *Field, Text);
  ASSERT_EQ(Stack.GetCount(), 5);
  EXPECT_EQ(Stack.GetCurrentIndex(), 4);
  EXPECT_EQ(Stack.GetEvent(0)->GetStack(), &Stack);

  Stack.Undo();
  Stack.Undo();
  EXPECT_EQ(Field->GetText(), u"c");
  // Five edits put the index at 4 and two undos bring it to 2, the event for "c". Redo would
  // repeat the event after it, hence the caption with "d".
  EXPECT_EQ(Stack.GetCurrentIndex(), 2);
  EXPECT_EQ(Stack.GetRedoCaption(), u"Typing \"d\"");
  Stack.Redo();
  EXPECT_EQ(Field->GetText(), u"d");
  Stack.Undo();

  // A new edit cuts the redo tail: four events, the new one last and current.
  Edit(Stack, *Field, u"x");
  // The index was back at 2, so events 0 to 2 stay, "d" and "e" go, and "x" takes position 3.
  ASSERT_EQ(Stack.GetCount(), 4);
  EXPECT_EQ(Stack.GetCurrentIndex(), 3);
  EXPECT_EQ(Stack.GetUndoCaption(), u"Typing \"x\"");
  EXPECT_FALSE(Stack.CanRedo());
  Stack.Redo();  // nothing to redo
  EXPECT_EQ(Field->GetText(), u"x");

  while (Stack.CanUndo()) Stack.Undo();
  EXPECT_EQ(Field->GetText(), u"");
  EXPECT_EQ(Stack.GetCurrentIndex(), -1);
  EXPECT_EQ(Stack.GetUndoCaption(), u"");
  Stack.Undo();  // nothing to undo
  while (Stack.CanRedo()) Stack.Redo();
  EXPECT_EQ(Field->GetText(), u"x");

  Stack.Clear();
  EXPECT_EQ(Stack.GetCount(), 0);
  EXPECT_EQ(Stack.GetCurrentIndex(), -1);
  EXPECT_THROW(Stack.GetEvent(0), EListError);
}

// Uses the stack of a document, so that the change notice can be counted: one for the real edit
// and none for the three empty events.
TEST(UndoStack, EmptyEventsAreDroppedQuietly) {
  auto Document = QlCreate<TDocument>();
  int Changes = 0;
  Document->OnChange = [&](TQlObject*) { ++Changes; };
  TUndoStack& Stack = Document->GetUndoStack();
  auto Field = QlCreate<TStringField>();
  Edit(Stack, *Field, u"a");
  EXPECT_EQ(Changes, 1) << "a push tells the document";
  EXPECT_EQ(Stack.GetEvent(0)->GetDocument(), Document.get());

  Stack.Push(std::make_unique<TAutoTranslateEvent>(u"Yes", u"Ja"));  // no row recorded
  Stack.Push(std::make_unique<TTranslateDuplicatesEvent>());
  Edit(Stack, *Field, u"a");  // no change
  EXPECT_EQ(Stack.GetCount(), 1);
  EXPECT_EQ(Stack.GetCurrentIndex(), 0);
  EXPECT_EQ(Changes, 1);
}

TEST(UndoEvent, ShortenTextAndCaptions) {
  struct Row {
    const char16_t* Text;
    const char16_t* Expected;
  };
  // The limit is 20 characters: a text of exactly 20 stays whole, one of 21 keeps its first 20 and
  // gets three dots.
  const Row Rows[] = {
      {u"", u""},
      {u"12345678901234567890", u"12345678901234567890"},
      {u"123456789012345678901", u"12345678901234567890..."},
  };
  for (const Row& R : Rows) EXPECT_EQ(TUndoEvent::ShortenText(R.Text), R.Expected);

  EXPECT_EQ(TAutoTranslateEvent(u"Yes", u"Ja").GetCaption(), u"Auto Translate \"Yes\" to \"Ja\"");
  EXPECT_EQ(TTranslateDuplicatesEvent().GetCaption(), u"Translate Duplicates");
  auto German = QlCreate<TLanguage>();
  German->LocalizedName = u"German";
  EXPECT_EQ(TSelectLanguageEvent(nullptr, German.get()).GetCaption(), u"Select \"German\"");
}

// The document's own events over real rows: one project language, one string row.
class DocumentUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registries are shared by the whole process, so they are emptied before the classes are
    // registered, and the document is created only after that.
    ResetClassRegistry();
    ResetFieldFactory();
    RegisterFieldClasses();
    RegisterLinkClasses();
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->AddLanguageById("fr");
    auto Owned = QlCreate<TUndoTestTarget>();
    Owned->SetName(u"Target");
    Owned->SetParent(Document.get());
    // The parent has the target from here on, so the local owner must let go of it.
    Target = Owned.release();
    Document->SetState(dsLoading);  // rows are made while the document loads or scans
    Yes = Target->SetStringLink(u"Yes", u"Yes")->GetRow();
    // Another link name with the same native gives a second row, so an event can act on two rows
    // at once.
    Other = Target->SetStringLink(u"Other", u"Yes")->GetRow();
    Document->SetState(dsIdle);
    // Selects German, the language that "current translation" means in the tests until one of them
    // switches.
    Document->SwitchLanguage(0);
  }
  void TearDown() override {
    // The document goes first, while its classes are still registered.
    TDocument::Close(std::move(Document));
    ResetFieldFactory();
    ResetClassRegistry();
  }
  std::unique_ptr<TDocument> Document;
  TTarget* Target = nullptr;
  TRow* Yes = nullptr;
  TRow* Other = nullptr;
};

TEST_F(DocumentUndo, AutoTranslateEventUndoesAndRedoesInTheSelectedLanguage) {
  ASSERT_NE(Yes, nullptr);
  ASSERT_NE(Yes->GetCurrentTranslation(), nullptr);
  auto Event = std::make_unique<TAutoTranslateEvent>(u"Yes", u"Ja");
  Event->AddRow(Yes);
  Event->AddRow(Other);
  Event->Redo();  // what the document did before it pushed the event
  Document->GetUndoStack().Push(std::move(Event));
  for (TRow* Row : {Yes, Other}) {
    EXPECT_EQ(Row->GetCurrentTranslationValue()->GetText(), u"Ja");
    EXPECT_EQ(Row->GetCurrentTranslation()->GetStatus(), tsAutoTranslated);
  }
  Document->GetUndoStack().Undo();
  for (TRow* Row : {Yes, Other}) {
    const TField* Value = Row->GetCurrentTranslationValue();
    // Undo may leave no value object or one that is null; both count as having no translation.
    EXPECT_TRUE(!Value || Value->IsNull());
    EXPECT_EQ(Row->GetCurrentTranslation()->GetStatus(), tsNotReady);
  }
  // The event remembers its rows and the text but not the language. After the switch, redo writes
  // "Ja" into French, and German stays as the undo left it.
  Document->SwitchLanguage(1);
  Document->GetUndoStack().Redo();
  EXPECT_EQ(Yes->GetCurrentTranslationValue()->GetText(), u"Ja") << "redo acts on the language selected now";
  const TField* German = Yes->GetTranslation(0)->GetValue();
  EXPECT_TRUE(!German || German->IsNull());
}

TEST_F(DocumentUndo, TranslateDuplicatesEventRestoresRecordedCopies) {
  TTranslation* Translation = Other->GetTranslation(0);
  if (!Translation->GetValue()) Translation->CreateValue();
  Translation->GetValue()->SetText(u"Ja");
  Translation->SetComment(u"from Yes");
  // The record is made after the translation was filled, because it takes over text and comment as
  // they are now. Undo then clears both in the row, and redo can restore them only from this copy.
  auto Record = QlCreate<TDuplicateRow>();
  Record->Row = Other;
  Record->Add(0, *Translation);
  Record->Add(7, *Translation);  // an index the row does not have is passed over
  auto Event = std::make_unique<TTranslateDuplicatesEvent>();
  Event->AddRow(std::move(Record));
  Document->GetUndoStack().Push(std::move(Event));
  ASSERT_EQ(Document->GetUndoStack().GetCount(), 1);

  Document->GetUndoStack().Undo();
  EXPECT_TRUE(!Translation->GetValue() || Translation->GetValue()->IsNull());
  EXPECT_EQ(Translation->GetComment(), u"");
  Document->GetUndoStack().Redo();
  ASSERT_NE(Translation->GetValue(), nullptr);
  EXPECT_EQ(Translation->GetValue()->GetText(), u"Ja");
  EXPECT_EQ(Translation->GetComment(), u"from Yes");
}

TEST_F(DocumentUndo, SelectLanguageEventSwitchesBack) {
  // SelectLanguage records a step, whereas the SwitchLanguage call in SetUp did not: the stack
  // holds one event here, not two.
  Document->SelectLanguage(1);
  TUndoStack& Stack = Document->GetUndoStack();
  ASSERT_EQ(Stack.GetCount(), 1);
  EXPECT_EQ(Stack.GetUndoCaption(), u"Select \"" + Document->GetLanguage(1)->LocalizedName + u"\"");
  Stack.Undo();
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), 0);
  EXPECT_EQ(Stack.GetCount(), 1) << "undoing a selection pushes nothing";
  Stack.Redo();
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), 1);
}

// The modified mark follows the stack's saved state: undo and redo to it clear the mark, away
// from it set it; a change no step recorded (found where the next action begins), the steps after
// the saved state dropped by a new edit, and a clear of a modified document make it unreachable.
TEST_F(DocumentUndo, TheModifiedMarkFollowsTheSavedState) {
  TUndoStack& Stack = Document->GetUndoStack();
  TTranslation& German = *Yes->GetTranslation(0);
  // The values are created before the document is marked unmodified, so creating them cannot count
  // as a change in the steps below.
  if (!German.GetValue()) German.CreateValue();
  TTranslation& Unrecorded = *Other->GetTranslation(0);
  if (!Unrecorded.GetValue()) Unrecorded.CreateValue();
  TField& Field = *German.GetValue();
  Document->SetModified(false);
  // Each step starts from what the one before left, so they cannot be reordered. The saved state
  // is lost like this: it lies after the "Ja" step, two undos go back before it, and the "Nein"
  // edit replaces that step. Undoing "Nein" then reaches the state before "Ja", which was not the
  // one saved, so the mark stays. Clearing keeps a saved state only if the document was unmodified
  // at that moment, which is why the two clears end differently.
  const struct {
    const char* Name;
    std::function<void()> Do;
    bool Modified;
  } Steps[] = {
      {"edited", [&] { Edit(Stack, Field, u"Ja"); }, true},
      {"undone to the state saved", [&] { Stack.Undo(); }, false},
      {"redone", [&] { Stack.Redo(); }, true},
      {"saved there", [&] { Document->SetModified(false); }, false},
      {"edited after the save", [&] { Edit(Stack, Field, u"Jawohl"); }, true},
      {"undone to the save", [&] { Stack.Undo(); }, false},
      {"undone before the save", [&] { Stack.Undo(); }, true},
      {"redone to the save", [&] { Stack.Redo(); }, false},
      {"undone before it again", [&] { Stack.Undo(); }, true},
      {"an edit in place of the step saved", [&] { Edit(Stack, Field, u"Nein"); }, true},
      {"undone: the saved state is gone", [&] { Stack.Undo(); }, true},
      {"saved again", [&] { Document->SetModified(false); }, false},
      {"a change no step records",
       [&] {
         Unrecorded.GetValue()->SetText(u"Anders");
         // Stands for the start of the next action, where the stack finds the change that was made
         // without an event.
         Stack.SealChanges();
       },
       true},
      {"edited after it", [&] { Edit(Stack, Field, u"Doch"); }, true},
      {"undone: the change stays", [&] { Stack.Undo(); }, true},
      {"saved and cleared", [&] { Document->SetModified(false), Stack.Clear(); }, false},
      {"edited after the clear", [&] { Edit(Stack, Field, u"Ja!"); }, true},
      {"undone to the clear", [&] { Stack.Undo(); }, false},
      {"edited, then cleared", [&] { Edit(Stack, Field, u"Ja?"), Stack.Clear(); }, true},
      {"edited after that clear", [&] { Edit(Stack, Field, u"Ja."); }, true},
      {"undone to that clear", [&] { Stack.Undo(); }, true},
  };
  for (const auto& Step : Steps) {
    Step.Do();
    // Does not stop at a failure, so the names printed show from which step on the mark is wrong.
    EXPECT_EQ(Document->GetModified(), Step.Modified) << Step.Name;
  }
}
