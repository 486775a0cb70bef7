/*
 * Runs the rows of a translation document through gtest. The fixture builds a small tree of
 * document, target, node and component. Most tests then scan a string into a link, take the row
 * bound to that link, and edit, share, exclude or free it while checking status, old native,
 * events and ownership. The document's state is shared by these steps: the same call behaves
 * differently under dsProcessing, dsLoading and dsIdle, so a test that changes the state puts it
 * back to dsIdle. The later tests build documents of their own to check moves in the tree,
 * translation storage and the number of live pool blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/pseudo_translation.h"
#include "document/document.h"
#include "document/items.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/undo.h"

using namespace ql;

namespace {

using TRowsTestNode = testdoc::TMemoryTestNode;
using TRowsTestTarget = testdoc::TMemoryTestTarget;

// A document with the languages de and fi (de selected), the target App, its node Form1 and a
// component Button1 of type TButton on that node.
class Rows : public ::testing::Test {
 protected:
  // The registries outlive a single test, so they are emptied before they are filled, and filled
  // before the first document, field or link is made. The tree is then built from the top down:
  // target into document, node into target, component onto node.
  void SetUp() override {
    ResetClassRegistry();
    ResetFieldFactory();
    ResetAllDataTypes();
    RegisterFieldClasses();
    FillAllDataTypes();
    RegisterLinkClasses();
    Document = QlCreate<TDocument>();
    // The order fixes the indexes the tests use throughout: de becomes language 0 and fi language
    // 1. SwitchLanguage(0) therefore selects de.
    Document->AddLanguageById("de");
    Document->AddLanguageById("fi");
    Document->SwitchLanguage(0);
    // release() gives up the smart pointer because ownership passes to the tree. From here on the
    // raw pointers in the fixture are only borrowed, and closing the document ends their life.
    Target = QlCreate<TRowsTestTarget>().release();
    Target->SetName(u"App");
    Target->SetDocument(Document.get());
    Node = QlCreate<TRowsTestNode>().release();
    Node->SetName(u"Form1");
    Node->SetParent(Target);
    Button = QlCreate<TElement>();
    Button->SetName(u"Button1");
    Button->SetTypeName("TButton");
    Button->SetNode(Node);
  }

  // Order matters here. Button belongs to the fixture but refers to Node, so it goes before the
  // document that frees Node. The settings source is taken out so that a lambda set by one test
  // does not act in the next. The class, field and type registries are emptied last, once the
  // objects made through them are gone.
  void TearDown() override {
    Button.reset();
    TDocument::Close(std::move(Document));
    SetTranslationEditSettingsSource(nullptr);
    ResetAllDataTypes();
    ResetFieldFactory();
    ResetClassRegistry();
  }

  // What a scan does with one string it finds.
  TStringLink* Scan(TItem& Item, const WideString& Name, const WideString& Native) {
    // The native has to be set under dsProcessing to count as a scan rather than as an edit by the
    // user. Going back to dsIdle at once means that whatever the test does next to the link or row
    // is treated as an ordinary change.
    Document->SetState(dsProcessing);
    TStringLink* Link = Item.SetStringLink(Name, Native);
    Document->SetState(dsIdle);
    return Link;
  }

  // The name picks the link, so a test that wants several rows on the node must pass different
  // names; a second scan under the same name reaches the link that is already there. A missing row
  // is reported with EXPECT because the ASSERT macros return without a value and cannot stand in a
  // function that returns one.
  TRow* ScanRow(const WideString& Native, const WideString& Name = u"Caption") {
    TStringLink* Link = Scan(*Node, Name, Native);
    EXPECT_NE(Link->GetRow(), nullptr) << WideToUtf8(Native);
    return Link->GetRow();
  }

  std::unique_ptr<TDocument> Document;
  TRowsTestTarget* Target = nullptr;  // owned by the document
  TRowsTestNode* Node = nullptr;      // owned by the target
  // Held by the fixture itself, unlike the target and the node. Links made on it therefore go when
  // TearDown resets it, ahead of the document.
  std::unique_ptr<TElement> Button;
};

TEST_F(Rows, BindingGivesOneTranslationPerLanguage) {
  TRow* Row = ScanRow(u"Hello");
  EXPECT_EQ(Row->GetStatus(), rsNew);
  EXPECT_EQ(Row->GetNative()->GetText(), u"Hello");
  EXPECT_TRUE(Row->IsStringRow());
  EXPECT_EQ(Row->GetDataTypeName(), u"String");
  ASSERT_EQ(Row->GetTranslationCount(), 2);
  // A translation's position in the row is its language index, and the value field points back to
  // both its translation and its row. Other tests reach translations by language number and rely
  // on this.
  for (int I = 0; I < 2; ++I) {
    TTranslation* Translation = Row->GetTranslation(I);
    EXPECT_EQ(Translation->GetLanguageIndex(), I);
    EXPECT_EQ(Translation->GetValue()->GetTranslation(), Translation);
    EXPECT_EQ(Translation->GetValue()->GetRow(), Row);
    EXPECT_TRUE(Translation->IsEmpty());
  }
  EXPECT_EQ(Row->GetTranslation(1)->GetLanguage()->GetId(), "fi");
  ASSERT_EQ(Node->GetRowCount(), 1);
  EXPECT_EQ(Node->GetRow(0), Row);

  // The row existed before fr was added, so it must grow from 2 to 3 translations. Valid indexes
  // are then 0 to 2, which makes 3 the first one to raise.
  Document->AddLanguageById("fr");
  EXPECT_EQ(Row->GetTranslationCount(), 3) << "a new project language reaches every row";
  EXPECT_THROW(Row->GetTranslation(3), EListError);

  auto Unbound = QlCreate<TRow>();
  try {
    // FAIL() returns from the test when nothing is thrown. It is not itself an exception in
    // gtest's default setup, so the handler below sees only what SetData raised.
    Unbound->SetData(nullptr);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Null value of Data in TRow");
  }

  Node->FindLink(u"Caption", nullptr)->FreeRow();
  EXPECT_EQ(Node->GetRowCount(), 0) << "a freed row leaves its node";
}

// A field's owners and its null mark are kept in one word: setting either leaves the other as
// it was, whichever owners the field has (one, none, or several, which take a block of their own).
TEST_F(Rows, FieldOwnersAndNullMarkStayApart) {
  TRow* Row = ScanRow(u"Hello");
  TRow* OtherRow = ScanRow(u"Other", u"Hint");
  TLink* Link = Row->GetLink();
  TTranslation* Translation = Row->GetTranslation(1);
  struct TCase {
    const char* Name;
    TLink* Link;
    TRow* Row;
    TTranslation* Translation;
  };
  // The fifth case is the least obvious one. Setting Translation first makes the field report Row,
  // then SetRow(OtherRow) replaces the row alone. The field must then answer OtherRow for its row
  // and still Translation for its translation.
  const TCase Cases[] = {
      {"none", nullptr, nullptr, nullptr},
      {"link", Link, nullptr, nullptr},
      {"row", nullptr, Row, nullptr},
      {"translation of its row", nullptr, Row, Translation},
      {"translation of another row", nullptr, OtherRow, Translation},
      {"link and row", Link, Row, nullptr},
      {"all three", Link, Row, Translation},
  };
  for (const TCase& Case : Cases)
    for (const bool Null : {true, false}) {
      SCOPED_TRACE(std::string(Case.Name) + (Null ? ", null" : ", set"));
      auto Field = QlCreate<TStringField>();
      EXPECT_TRUE(Field->IsNull());
      // The mark is set before there are any owners, so the first check shows that adding owners
      // did not disturb it. Flipping it further down checks the opposite direction, with the
      // owners in place.
      Field->SetNull(Null);
      // The translation last: it brings its row along, which the case's row then replaces.
      if (Case.Translation) Field->SetTranslation(Case.Translation);
      if (Case.Link) Field->SetLink(Case.Link);
      Field->SetRow(Case.Row);
      const auto Expect = [&](bool IsNull) {
        EXPECT_EQ(Field->GetLink(), Case.Link);
        EXPECT_EQ(Field->GetRow(), Case.Row);
        EXPECT_EQ(Field->GetTranslation(), Case.Translation);
        EXPECT_EQ(Field->IsNull(), IsNull);
      };
      Expect(Null);
      Field->SetNull(!Null);
      Expect(!Null);
      // Put back to the case's own value, because the check after the owners are gone compares
      // with Null again.
      Field->SetNull(Null);
      Expect(Null);
      // Owners given up one by one: the mark stays.
      Field->SetLink(nullptr);
      Field->SetTranslation(nullptr);
      Field->SetRow(nullptr);
      EXPECT_EQ(Field->GetLink(), nullptr);
      EXPECT_EQ(Field->GetRow(), nullptr);
      EXPECT_EQ(Field->GetTranslation(), nullptr);
      EXPECT_EQ(Field->IsNull(), Null);
      // A value stored clears the mark.
      Field->SetText(u"x");
      EXPECT_FALSE(Field->IsNull());
    }
}

TEST_F(Rows, TranslationStatusRules) {
  TRow* Row = ScanRow(u"Hello");
  TTranslation* Translation = Row->GetTranslation(0);
  // A translation with neither a value nor a comment is empty, and an empty one refuses any status
  // above tsNotReady without raising. The comment set next is enough to lift this, even though
  // there is still no value.
  Translation->SetStatus(tsTranslated);
  EXPECT_EQ(Translation->GetStatus(), tsNotReady) << "an empty translation stays not ready";
  Translation->SetComment(u"check");
  Translation->SetStatus(tsReady);
  EXPECT_EQ(Translation->GetStatus(), tsReady);
  // From tsReady, the last status, one step wraps to tsNotReady and the next goes on to
  // tsBestGuess. Cycling passes through the translation's content check too, and the comment set
  // above keeps it from being refused.
  Translation->CycleStatus();
  EXPECT_EQ(Translation->GetStatus(), tsNotReady) << "cycling wraps after the last status";
  Translation->CycleStatus();
  EXPECT_EQ(Translation->GetStatus(), tsBestGuess);

  Translation->GetValue()->SetText(u"Hallo");
  Translation->SetPercent(80);
  // Reset takes away both the value and the comment, as IsEmpty needs both gone, and sets the
  // percentage back from 80 to 100.
  Translation->Reset();
  EXPECT_TRUE(Translation->IsEmpty());
  EXPECT_EQ(Translation->GetPercent(), 100);
  EXPECT_EQ(Translation->GetStatus(), tsNotReady);

  // Assign copies the settings and the value into the translation's own field.
  TTranslation* Other = Row->GetTranslation(1);
  Translation->GetValue()->SetText(u"Hallo");
  Translation->SetStatus(tsQAed);
  // Copy stands alone, outside any row. Assigning to it and then from it shows that the text
  // travels by value: Other ends with its own field holding the text, not with the field of Copy
  // or of the first translation.
  auto Copy = QlCreate<TTranslation>();
  Copy->Assign(*Translation);
  EXPECT_EQ(Copy->GetValue()->GetText(), u"Hallo");
  Other->Assign(*Copy);
  EXPECT_EQ(Other->GetValue()->GetText(), u"Hallo");
  EXPECT_EQ(Other->GetValue()->GetTranslation(), Other) << "the value field stays the translation's own";
  EXPECT_EQ(Other->GetStatus(), tsQAed);
}

TEST_F(Rows, NativeChangesKeepTheOldNative) {
  TRow* Row = ScanRow(u"One");
  // The row starts as rsNew, so it is moved to rsInUse first. From there a different native takes
  // it to rsChanged and the replaced text is kept as the old native.
  Row->SetStatus(rsInUse);
  Row->GetNative()->SetText(u"Two");
  EXPECT_EQ(Row->GetStatus(), rsChanged);
  ASSERT_NE(Row->GetOldNative(), nullptr);
  EXPECT_EQ(Row->GetOldNative()->GetText(), u"One");

  // A rescan that changes the native twice keeps the value before the latest change.
  Document->SetState(dsProcessing);
  Row->GetNative()->SetText(u"Three");
  Row->GetNative()->SetText(u"Four");
  Document->SetState(dsIdle);
  EXPECT_EQ(Row->GetOldNative()->GetText(), u"Three");
  EXPECT_EQ(Row->GetOldNative()->GetRow(), Row);

  // The old native belongs to rsChanged only. A caller that still needs the old text must read it
  // before setting another status.
  Row->SetStatus(rsInUse);
  EXPECT_EQ(Row->GetOldNative(), nullptr) << "leaving rsChanged drops the old native";

  // Under dsLoading the status and the old native are taken as the loader gives them, so a new
  // native text must not derive rsChanged. Here the native becomes Five while the status stays
  // rsInUse.
  Document->SetState(dsLoading);
  Row->GetNative()->SetText(u"Five");
  Document->SetState(dsIdle);
  EXPECT_EQ(Row->GetStatus(), rsInUse) << "loading stores values as they are";
  EXPECT_EQ(Row->GetOldNative(), nullptr);

  Document->BeginUpdate(false);
  Row->GetNative()->SetText(u"Six");
  Document->EndUpdate();
  EXPECT_EQ(Row->GetStatus(), rsInUse) << "nor does an update block";
}

// A row's comment, the links sharing it and its old native live apart from the row, together:
// setting or dropping any one in any order leaves the others as they were.
TEST_F(Rows, CommentSharingAndOldNativeStayApart) {
  // Each step acts on the real row and also on a few local variables that model it. After every
  // step the row is compared with the model in full, so a step that disturbs a part it did not
  // name shows up at once.
  enum TStep { Comment, NoComment, Exchange, Share, Unshare, ChangeNative, LeaveChanged, Clear };
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
  } Cases[] = {
      {"each set, then each dropped", {Comment, Share, ChangeNative, NoComment, Unshare, LeaveChanged}},
      {"dropped in the order set", {Share, Comment, Unshare, ChangeNative, NoComment, LeaveChanged}},
      {"old native first", {ChangeNative, Share, LeaveChanged, Comment, Unshare, Exchange, Exchange}},
      {"a comment exchanged in and out", {Exchange, Share, Exchange, Unshare, Exchange, ChangeNative}},
      {"cleared with all three", {Comment, Share, ChangeNative, Clear, Unshare, Comment}},
      {"nothing but a comment", {Comment, NoComment, NoComment, Comment}},
  };
  // Numbers the link names Row1, Row2 and so on, so that each case starts with a fresh row and
  // nothing is carried over from the case before.
  int Made = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const WideString Name = u"Row" + Utf8ToWide(std::to_string(++Made));
    TRow* Row = ScanRow(u"One", Name);
    // A second link, on the component, that will borrow the row. The row's own link stays on Node
    // under the same name; the two do not clash because they sit in different items.
    TStringLink* Sharing = Button->FindOrCreateStringLink(Name);
    TRareText Outside;  // what ExchangeComment trades with the row
    Outside.Set(u"outside");
    // What the row must show.
    WideString Comment, Old;
    bool Shared = false;
    int Natives = 0;
    for (const TStep Step : C.Steps) {
      // The labels are qualified because the local variable Comment hides the enumerator of the
      // same name inside this loop.
      switch (Step) {
        case TStep::Comment:
          // The text carries the number of native changes so far, so a comment set before the
          // first change reads "note 0" and one set after it reads "note 1".
          Comment = u"note " + Utf8ToWide(std::to_string(Natives));
          Row->SetComment(Comment);
          break;
        case TStep::NoComment:
          Comment.clear();
          Row->SetComment({});
          break;
        // A true swap, checked from both ends. On the first exchange with a row that has no
        // comment, the row takes "outside" and Outside becomes empty; a second exchange puts both
        // back as they were.
        case TStep::Exchange: {
          const WideString Was(Outside.Get());
          Row->ExchangeComment(Outside);
          EXPECT_EQ(Outside.Get(), Comment);
          Comment = Was;
          break;
        }
        case TStep::Share:
          Sharing->ShareRow(Row);
          Shared = true;
          break;
        case TStep::Unshare:
          Sharing->Unshare();
          Shared = false;
          break;
        case TStep::ChangeNative:
          // Going to rsInUse first drops any old native left from an earlier change, so the next
          // one kept is the text read on the following line. In the first change of a case that
          // text is "One" and the native becomes "Native 1".
          Row->SetStatus(rsInUse);
          Old = WideString(Row->GetNative()->GetText());
          Row->GetNative()->SetText(u"Native " + Utf8ToWide(std::to_string(++Natives)));
          break;
        case TStep::LeaveChanged:
          Row->SetStatus(rsInUse);
          Old.clear();
          break;
        // Clearing takes the comment and the old native but not the sharing, so Shared is left
        // alone. The case "cleared with all three" then unshares afterwards to show that the
        // sharing link was still attached.
        case TStep::Clear:
          Row->ClearRow();
          Comment.clear();
          Old.clear();
          break;
      }
      EXPECT_EQ(Row->GetComment(), Comment) << "after step " << Step;
      EXPECT_EQ(Row->GetSharingLinkCount(), Shared ? 1 : 0) << "after step " << Step;
      if (Shared) {
        EXPECT_EQ(Row->GetSharingLink(0), Sharing);
      }
      EXPECT_EQ(Sharing->GetRow(), Shared ? Row : nullptr) << "after step " << Step;
      // ASSERT rather than EXPECT, because the old native is dereferenced next. An empty Old can
      // stand for "none expected" since no native in this test is an empty text.
      ASSERT_EQ(Row->GetOldNative() != nullptr, !Old.empty()) << "after step " << Step;
      if (!Old.empty()) {
        EXPECT_EQ(Row->GetOldNative()->GetText(), Old) << "after step " << Step;
        EXPECT_EQ(Row->GetOldNative()->GetRow(), Row);
      }
    }
    // Freed while shared or not, the row leaves the sharing link without its row.
    Node->FindLink(Name, nullptr)->FreeRow();
    EXPECT_EQ(Sharing->GetRow(), nullptr);
  }
}

TEST_F(Rows, ChangeNotificationOnlyForRealChanges) {
  TStringLink* Link = Scan(*Node, u"Caption", u"Hello");
  TStringLink* Sharing = Button->FindOrCreateStringLink(u"Text");
  Sharing->ShareRow(Link->GetRow());
  int Changes = 0, Changings = 0, Shared = 0;
  // The comparison adds 1 only when the sender is the link itself, so a call made in the name of
  // another object would leave the count short.
  Link->Events().OnChange = [&](TQlObject* Sender) { Changes += Sender == Link; };
  Link->Events().OnChanging = [&](TQlObject*) { ++Changings; };
  Sharing->Events().OnChange = [&](TQlObject* Sender) { Shared += Sender == Sharing; };
  // The scan above has already marked the document, so the flag is cleared here. Otherwise the
  // check after the edit would pass without the edit doing anything.
  Document->SetModified(false);

  // The change is made in a translation's value, below the row, and must travel up to the row's
  // link, to the link that shares the row and to the document. One edit gives one OnChanging and
  // one OnChange on the owning link.
  TField* Value = Link->GetRow()->GetTranslation(0)->GetValue();
  Value->SetText(u"Hallo");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Changings, 1);
  EXPECT_EQ(Shared, 1) << "sharing links hear of the change too";
  EXPECT_TRUE(Document->GetModified());

  Document->SetModified(false);
  // Both calls store what is already there: the same text, and an empty comment over an empty one.
  // Neither the counters nor the modified flag may move, so callers can store values without
  // comparing them first.
  Value->SetText(u"Hallo");
  Link->GetRow()->SetComment({});
  EXPECT_EQ(Changes, 1) << "an equal value is no change";
  EXPECT_FALSE(Document->GetModified());

  Document->SetState(dsProcessing);
  // The value really does change here, and the document is marked, yet Changes stays at 1.
  // Handlers therefore cannot be relied on to hear about what a scan alters.
  Value->SetText(u"Servus");
  Document->SetState(dsIdle);
  EXPECT_EQ(Changes, 1) << "a scan only marks the document modified";
  EXPECT_TRUE(Document->GetModified());
}

TEST_F(Rows, TranslationOfANullNativeRaises) {
  TRow* Row = ScanRow(u"Hello");
  // A translation needs a native to translate. With the native null, storing a translation raises,
  // and the message names the class of the field and the text that was being stored.
  Row->GetNative()->SetToNull();
  TField* Value = Row->GetTranslation(0)->GetValue();
  try {
    Value->SetText(u"x");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Native field of TStringField \"x\" has not been assigned");
  }
  // The exception does not undo the assignment. Code that catches it has to expect the new text in
  // the field.
  EXPECT_EQ(Value->GetText(), u"x") << "the value is stored before the check";

  Document->SetState(dsLoading);
  EXPECT_NO_THROW(Value->SetText(u"y")) << "loading does not check";
  Document->SetState(dsIdle);
}

TEST_F(Rows, StringLengthLimitFromRowOrNode) {
  const WideString Long = u"abcdefghijklmnopqrstu";  // 21 characters
  struct Case {
    int32_t NodeDefault, RowMax;
    size_t Length;
  };
  // A limit of 0 means no limit at that level, and a row's limit other than 0 goes before the
  // node's default. So 10 and 5 cut the text to 5 characters, 10 and 0 to 10, 0 and 12 to 12, and
  // 0 and 0 keep all 21. Text over the limit is cut, not refused.
  const Case Cases[] = {{10, 0, 10}, {10, 5, 5}, {0, 0, 21}, {0, 12, 12}};
  TRow* Row = ScanRow(u"Hello");
  for (const auto& C : Cases) {
    Node->SetDefaultMaxChars(C.NodeDefault);
    Row->SetMaxChars(C.RowMax);
    TField* Value = Row->GetTranslation(1)->GetValue();
    // Emptied between cases so that the text left by the previous limit plays no part in the next
    // result.
    Value->SetToNull();
    Value->SetText(Long);
    EXPECT_EQ(Value->GetText(), Long.substr(0, C.Length)) << C.NodeDefault << "/" << C.RowMax;
  }
}

TEST_F(Rows, EditRules) {
  struct Case {
    const char* Name;
    // Changes a settings object that starts with its default values, so each case states only the
    // option it differs in.
    std::function<void(TTranslationEditSettings&)> Settings;
    TTranslationStatus Status;
    const char16_t* Comment;
    const char16_t* Value;  // nullptr: the user cleared the value
    TTranslationStatus ExpectedStatus;
    const char16_t* ExpectedComment;
  };
  const auto Defaults = [](TTranslationEditSettings&) {};
  const Case Cases[] = {
      {"entering raises to translated", Defaults, tsNotReady, u"", u"Hallo", tsTranslated, u""},
      {"entering keeps a higher status", Defaults, tsQAed, u"", u"Hallo", tsQAed, u""},
      {"clearing keeps the comment", Defaults, tsTranslated, u"note", nullptr, tsNotReady, u"note"},
      {"clearing clears the comment", [](auto& S) { S.AutoClearComment = true; }, tsTranslated, u"note", nullptr,
       tsNotReady, u""},
      {"no automatic status", [](auto& S) { S.AutoModifyStatus = false; }, tsBestGuess, u"", u"Hallo", tsBestGuess,
       u""},
      {"another modify status", [](auto& S) { S.ModifyStatus = tsQAed; }, tsTranslated, u"", u"Hallo", tsQAed, u""},
      // A text edited down to nothing is emptied, as clearing empties it.
      {"emptying the text", Defaults, tsTranslated, u"", u"", tsNotReady, u""},
      {"emptying the text keeps the comment", Defaults, tsReady, u"note", u"", tsNotReady, u"note"},
  };
  TRow* Row = ScanRow(u"Hello");
  for (const auto& C : Cases) {
    TTranslationEditSettings Settings;
    C.Settings(Settings);
    // Settings is captured by value because the source stays installed for later calls, while the
    // variable lives for one turn of the loop.
    SetTranslationEditSettingsSource([Settings] { return Settings; });
    TTranslation* Translation = Row->GetTranslation(0);
    // The order of the set-up counts. Reset clears what the last case left, then the value and
    // comment go in, and the status comes last because an empty translation would refuse it.
    Translation->Reset();
    Translation->GetValue()->SetText(u"Old");
    Translation->SetComment(C.Comment);
    Translation->SetStatus(C.Status);
    if (C.Value) Translation->GetValue()->SetText(C.Value);
    else Translation->GetValue()->SetToNull();
    // Called once the new value is stored, since the rules depend on what the field now holds.
    // Text raises a lower status to the modify status, while a null or empty value brings it down
    // to tsNotReady.
    Translation->GetValue()->Edited();
    EXPECT_EQ(Translation->GetStatus(), C.ExpectedStatus) << C.Name;
    EXPECT_EQ(Translation->GetComment(), C.ExpectedComment) << C.Name;
    // The second half of the test catches the empty text, which must end as null just like a
    // cleared value. The first half has to stand in front of it, as it keeps a null pointer from
    // being dereferenced.
    if (!C.Value || !*C.Value) {
      EXPECT_TRUE(Translation->GetValue()->IsNull()) << C.Name;
      Translation->SetStatus(tsTranslated);
      EXPECT_EQ(Translation->GetStatus(), C.ExpectedComment[0] ? tsTranslated : tsNotReady)
          << C.Name << ": only a comment takes another status";
    }
  }

  // Edited on a native or a field outside rows changes nothing.
  SetTranslationEditSettingsSource(nullptr);
  Row->GetNative()->Edited();
  // This field has no link, row or translation, so Edited has nothing to apply its rules to and
  // must simply return.
  auto Loose = QlCreate<TStringField>();
  Loose->Edited();
  EXPECT_EQ(Row->GetStatus(), rsNew);

  // Selecting a cell applies the select status when that option is on.
  TTranslation* Translation = Row->GetTranslation(0);
  Translation->SetStatus(tsTranslated);
  // With no settings source installed the select option is off, so the status stays as it was. The
  // same call further down takes effect only because the new source turns the option on.
  Translation->ApplySelectStatus();
  EXPECT_EQ(Translation->GetStatus(), tsTranslated);
  SetTranslationEditSettingsSource([] {
    TTranslationEditSettings S;
    S.AutoSelectStatus = true;
    S.SelectStatus = tsQAed;
    return S;
  });
  Translation->ApplySelectStatus();
  EXPECT_EQ(Translation->GetStatus(), tsQAed);
}

// Of the four rows, A, B and D share the native OK, and D is disabled. An edit of A in the
// selected language must therefore fill B alone, and mark it tsAutoTranslated so that it can be
// told from text the user entered.
TEST_F(Rows, EditingTranslatesEqualNatives) {
  TRow* First = ScanRow(u"OK", u"A");
  TRow* Same = ScanRow(u"OK", u"B");
  TRow* Other = ScanRow(u"Cancel", u"C");
  TRow* Disabled = ScanRow(u"OK", u"D");
  Disabled->SetEnabled(false);
  TField* Value = First->GetTranslation(0)->GetValue();
  Value->SetText(u"Gut");
  Value->Edited();
  EXPECT_EQ(Same->GetTranslation(0)->GetValue()->GetText(), u"Gut");
  EXPECT_EQ(Same->GetTranslation(0)->GetStatus(), tsAutoTranslated);
  EXPECT_TRUE(Same->GetTranslation(1)->IsEmpty()) << "only the selected language";
  EXPECT_TRUE(Other->GetTranslation(0)->IsEmpty());
  EXPECT_TRUE(Disabled->GetTranslation(0)->IsEmpty());
  // The edit and the filling of the equal row together leave a single entry on the undo stack.
  ASSERT_EQ(Document->GetUndoStack().GetCount(), 1);

  SetTranslationEditSettingsSource([] {
    TTranslationEditSettings S;
    S.AutoTranslateDuplicates = false;
    return S;
  });
  // Emptied first, since the text filled in earlier would otherwise hide whether the second edit
  // was copied.
  Same->GetTranslation(0)->Reset();
  Value->SetText(u"Prima");
  Value->Edited();
  EXPECT_TRUE(Same->GetTranslation(0)->IsEmpty()) << "switched off";
}

TEST_F(Rows, DisplayAndLocalizedFields) {
  // Takes index 2, after de and fi. The related language is looked up among the project's
  // languages, which is why de has to be there for the fallback below.
  Document->AddLanguageById("de_AT");  // de is its related language
  TRow* Row = ScanRow(u"Hello");
  TField* Native = Row->GetNative();
  Row->GetTranslation(0)->GetValue()->SetText(u"Hallo");
  Row->GetTranslation(1)->GetValue()->SetText(u"Hei");

  EXPECT_EQ(Row->GetDisplayField()->GetText(), u"Hallo");
  EXPECT_EQ(Row->GetLocalizedField()->GetText(), u"Hallo");
  // The display field and the localized field both give the native when natives are shown or the
  // row is disabled, whatever translations exist. Outside those two cases they differ only in how
  // they fall back.
  Document->SetShowNatives(true);
  EXPECT_EQ(Row->GetDisplayField(), Native);
  EXPECT_EQ(Row->GetLocalizedField(), Native);
  Document->SetShowNatives(false);
  Row->SetEnabled(false);
  EXPECT_EQ(Row->GetDisplayField(), Native);
  EXPECT_EQ(Row->GetLocalizedField(), Native);
  EXPECT_FALSE(Row->NeedsTranslation());
  Row->SetEnabled(true);

  // Nothing is translated in de_AT yet. The display field goes straight to the native, while the
  // localized field tries the related language, then the target's default language, and only then
  // the native. The next lines take these sources away or add them one at a time.
  Document->SwitchLanguage(2);
  EXPECT_EQ(Row->GetDisplayField(), Native) << "untranslated in the selected language";
  EXPECT_TRUE(Row->NeedsTranslation());
  EXPECT_EQ(Row->GetLocalizedField()->GetText(), u"Hallo") << "the related language fills in";
  // With de emptied there is no related text, and no default language is set yet, so the native is
  // what remains. Setting fi as the default then brings in "Hei".
  Row->GetTranslation(0)->Reset();
  EXPECT_EQ(Row->GetLocalizedField(), Native);
  Target->SetDefaultLanguage("fi");
  EXPECT_EQ(Row->GetLocalizedField()->GetText(), u"Hei") << "then the target's default language";
  EXPECT_TRUE(Row->IsTranslatedInDefault());
  EXPECT_FALSE(Row->IsTranslatedInRelated());

  // An index of -1 leaves no language selected. The current translation is then null, so callers
  // must test it before use, and the row counts as untranslated.
  Document->SwitchLanguage(-1);
  EXPECT_EQ(Row->GetCurrentTranslation(), nullptr);
  EXPECT_FALSE(Row->IsTranslated());
}

TEST_F(Rows, ContextPathsAndMenuCaptions) {
  // The component's name goes into the context path between the node and the link. The relative
  // context is the same path without the target and the node.
  TRow* OnButton = Scan(*Button, u"Items[2].Text", u"Hello")->GetRow();
  TRow* OnNode = ScanRow(u"Hello");
  EXPECT_EQ(OnButton->GetContextPath(), u"App.Form1.Button1.Items[2].Text");
  EXPECT_EQ(OnButton->GetRelativeContext(), u"Button1.Items[2].Text");
  EXPECT_EQ(OnNode->GetContextPath(), u"App.Form1.Caption") << "a node's own link adds only its name";
  // Only the link's name is dropped. The dot before it stays, so the path ends in "App.Form1." and
  // not in "App.Form1".
  OnNode->GetLink()->SetNameLeftOutOfContext(true);
  EXPECT_EQ(OnNode->GetContextPath(), u"App.Form1.");

  EXPECT_EQ(OnButton->GetTypeName(), "TButton");
  EXPECT_EQ(OnButton->GetComponentPropertyName(), "Items[2].Text");
  // The index is cut out together with its brackets, so Items[2].Text and the same property at
  // another index give one name. The property caption below uses this form, joined to the
  // component's type.
  EXPECT_EQ(OnButton->GetPropertyNameWithoutIndexes(), "Items.Text");
  EXPECT_EQ(OnNode->GetComponentPropertyName(), "") << "plain items have no component property";
  EXPECT_EQ(OnButton->GetExcludeComponentCaption(), u"Exclude Component \"TButton\"");
  EXPECT_EQ(OnButton->GetExcludePropertyCaption(), u"Exclude Property \"TButton.Items.Text\"");
  // The argument is the number of selected rows. Exactly 1 gives a caption that quotes the row's
  // own text; 0 and 2 both give the plural form without a quote.
  EXPECT_EQ(OnButton->GetExcludeContextCaption(2), u"Exclude Contexts");
  EXPECT_EQ(OnButton->GetExcludeNativeCaption(0), u"Exclude Natives");
  EXPECT_FALSE(OnButton->CanExcludeComponent());

  // "App.Form1." is 10 characters: names of 20 and 21 make contexts of 30 and 31.
  const WideString Thirty = u"App.Form1.ABCDEFGHIJKLMNOPQRST";
  // substr(10) takes off "App.Form1." and leaves the 20 letters that serve as the link's name.
  const TRow* Exact = ScanRow(u"Hello", Thirty.substr(10));
  const TRow* Longer = ScanRow(u"Hello", Thirty.substr(10) + u"U");
  EXPECT_EQ(Exact->GetExcludeContextCaption(1), u"Exclude Context \"" + Thirty + u"\"");
  // A context of 30 characters is shown whole. At 31 the front is cut, because the end tells
  // contexts apart: the last 30 characters stay, here from the "p" of "App" on, with three dots
  // before them.
  EXPECT_EQ(Longer->GetExcludeContextCaption(1), u"Exclude Context \"..." + Thirty.substr(1) + u"U\"");
  const TRow* LongNative = ScanRow(u"123456789012345678901234567890X", u"N");
  // A native is cut at the other end: the first 30 characters stay, the X is dropped and the dots
  // follow.
  EXPECT_EQ(LongNative->GetExcludeNativeCaption(1), u"Exclude Native \"123456789012345678901234567890...\"");
  EXPECT_EQ(OnNode->GetExcludeNativeCaption(1), u"Exclude Native \"Hello\"");
}

TEST_F(Rows, ClearRowAndContentQueries) {
  TRow* Row = ScanRow(u"Hello");
  Row->SetStatus(rsInUse);
  EXPECT_TRUE(Row->CanClear()) << "any status but new";
  Row->SetStatus(rsNew);
  EXPECT_FALSE(Row->CanClear());
  // Gives each setting a value other than its default, so that ClearRow has something to undo in
  // every one of them. Only translation 1 gets content, which makes "has content" true and "all
  // have content" false.
  Row->SetComment(u"c");
  Row->SetMaxChars(5);
  Row->SetMaxPixels(50);
  Row->SetMessageString(msYes);
  Row->SetEnabled(false);
  Row->SetHidden(true);
  Row->GetTranslation(1)->SetComment(u"t");
  EXPECT_TRUE(Row->HasTranslationContent());
  EXPECT_FALSE(Row->AllTranslationsHaveContent());
  Row->ClearRow();
  EXPECT_EQ(Row->GetComment(), u"");
  EXPECT_EQ(Row->GetMaxChars(), 0);
  EXPECT_EQ(Row->GetMaxPixels(), 0);
  EXPECT_EQ(Row->GetMessageString(), msAutomatic);
  EXPECT_TRUE(Row->GetEnabled());
  EXPECT_TRUE(Row->GetHidden()) << "Clear leaves the hidden flag";
  EXPECT_FALSE(Row->HasTranslationContent());
  // The row is still hidden, yet there is nothing to clear, so the hidden flag does not count as
  // content.
  EXPECT_FALSE(Row->CanClear());

  // A row that was never bound has no native, link or translations. The queries must answer with
  // null or empty results instead of raising.
  auto Unbound = QlCreate<TRow>();
  EXPECT_TRUE(Unbound->AllTranslationsHaveContent()) << "a row without translations counts as complete";
  EXPECT_EQ(Unbound->GetDisplayField(), nullptr);
  EXPECT_EQ(Unbound->GetDataTypeName(), u"");

  Row->ToggleNewStatus();
  EXPECT_EQ(Row->GetStatus(), rsInUse);
  Row->ToggleNewStatus();
  EXPECT_EQ(Row->GetStatus(), rsNew);
  // The argument is a set of statuses to clear. A row whose status is in the set goes to rsInUse;
  // any other row is left alone, as the rsNew row is when only rsChanged is given.
  Row->ClearStatus({rsChanged});
  EXPECT_EQ(Row->GetStatus(), rsNew);
  Row->ClearStatus({rsNew});
  EXPECT_EQ(Row->GetStatus(), rsInUse);
}

TEST_F(Rows, ExcludedContextBecomesOwnValueOnRescan) {
  TStringLink* Link = Scan(*Node, u"Caption", u"Hello");
  TRow* Row = Link->GetRow();
  Document->SetModified(false);
  Row->ExcludeContext();
  // The path is App.Form1.Caption, so finding it in lower case shows that excluded contexts are
  // compared without regard to case.
  EXPECT_TRUE(Document->IsExcludedContext(u"app.form1.caption"));
  EXPECT_TRUE(Document->GetModified());

  Document->SetState(dsProcessing);
  // A full rescan of one link: BeginScan, the native found again, EndScan, all under dsProcessing.
  // The exclusion takes effect here and not in ExcludeContext itself, which only records the
  // context.
  Link->BeginScan();
  Node->SetStringLink(u"Caption", u"Hello");
  Link->EndScan();
  Document->SetState(dsIdle);
  ASSERT_NE(Link->GetOwnValue(), nullptr);
  EXPECT_EQ(Link->GetOwnValue()->GetText(), u"Hello");
  // Once the context is excluded the text is held by the link and not by a row. Code that wants
  // the link's text should ask for the native field, which now leads to the own value although the
  // old row is still attached.
  EXPECT_EQ(Link->GetNativeField(), Link->GetOwnValue());
  ASSERT_EQ(Link->GetRow(), Row) << "the former row stays until the unused ones are removed";
  EXPECT_EQ(Row->GetStatus(), rsUnused);
  // Deletes the row that was marked rsUnused, so Row must not be used after this call. The link
  // itself stays and simply has no row.
  Node->RemoveUnused();
  EXPECT_EQ(Link->GetRow(), nullptr);
  EXPECT_EQ(Node->GetRowCount(), 0);

  TRow* Second = ScanRow(u"Bye", u"Other");
  Second->ExcludeNative();
  Second->ExcludeNative();
  ASSERT_EQ(Document->GetExcludedNatives().GetCount(), 1) << "an equal native is listed once";
  // The listed field reports no row, so it is not the row's own native field and does not depend
  // on that row staying alive.
  EXPECT_EQ(Document->GetExcludedNatives().GetField(0)->GetRow(), nullptr);
  // Scanned on another item and under another name, so only the text Bye can match. Exclusion of a
  // native works across the whole document, not just where it was requested.
  TStringLink* Third = Scan(*Button, u"Caption", u"Bye");
  EXPECT_NE(Third->GetOwnValue(), nullptr) << "an excluded native is not translated";
}

TEST_F(Rows, RowListSortAndFind) {
  TRow* B = ScanRow(u"b", u"B");
  TRow* A = ScanRow(u"a", u"A");
  TRow* C = ScanRow(u"C", u"C");
  TRowList List;
  for (TRow* Row : {B, A, C}) List.Add(Row);
  // Adding a row leaves the list unsorted, and Find then has to go through it row by row. The flag
  // tells which kind of search applies.
  EXPECT_FALSE(List.Sorted);
  auto Key = QlCreate<TStringField>();
  Key->SetText(u"a");
  EXPECT_EQ(List.Find(*Key), A) << "linear search by Equals";
  List.Sort();
  EXPECT_TRUE(List.Sorted);
  // The sorted order is a, b, C, which puts the small letters before a capital one, so sorting
  // goes by letter and not by character code. Finding is stricter: the key "A" has no match
  // although "a" is in the list.
  EXPECT_EQ(List.GetRow(0), A);
  EXPECT_EQ(List.GetRow(2), C);
  for (TRow* Row : {A, B, C}) EXPECT_EQ(List.Find(*Row->GetNative()), Row);
  Key->SetText(u"A");
  EXPECT_EQ(List.Find(*Key), nullptr) << "case-sensitive";
  List.Clear();
  EXPECT_EQ(List.GetCount(), 0);
  EXPECT_EQ(List.Find(*Key), nullptr);
}

// Natives the collation ties but that differ are different rows in a sorted list.
TEST_F(Rows, RowListFindsOnlyTheSameNative) {
  // Three pairs that differ only in a control character or in how an accented letter is made up.
  // The sort may rank the two of a pair as equal, but the texts are not the same.
  TRow* Plain = ScanRow(u"ab", u"Plain");
  TRow* Backspace = ScanRow(u"a\bb", u"Backspace");
  TRow* Reset = ScanRow(u"\x1b[0m", u"Reset");
  TRow* Bracket = ScanRow(u"[0m", u"Bracket");
  TRow* Composed = ScanRow(u"\u00e9", u"Composed");
  TRow* Decomposed = ScanRow(u"e\u0301", u"Decomposed");
  TRowList List;
  // Within each pair the rows are added in the reverse of the order they are looked up in below. A
  // binary search that stopped at the first row of equal rank would return the wrong partner for
  // one of them, so Find must compare the texts among the tied rows.
  for (TRow* Row : {Backspace, Plain, Bracket, Reset, Decomposed, Composed}) List.Add(Row);
  List.Sort();
  auto Key = QlCreate<TStringField>();
  for (TRow* Row : {Plain, Backspace, Reset, Bracket, Composed, Decomposed}) {
    Key->SetText(Row->GetNative()->GetText());
    EXPECT_EQ(List.Find(*Key), Row) << WideToUtf8(EscapeControlChars(Key->GetText(), u""));
  }
  Key->SetText(u"a\x01b");
  EXPECT_EQ(List.Find(*Key), nullptr);
}

TEST_F(Rows, PseudoTranslations) {
  TRow* Row = ScanRow(u"Hello");
  TLanguage* Finnish = Document->GetLanguage(1);
  Finnish->Test->TestType = ttPseudo;
  TTranslation* Translation = Row->GetTranslation(1);
  Translation->MakeTest();
  EXPECT_TRUE(Translation->GetTest());
  // The expected text comes from the same generator, with the language's own script, so the check
  // holds whatever pattern it produces. The line after it makes sure that the result is not just
  // the native again.
  EXPECT_EQ(Translation->GetValue()->GetText(), Finnish->Test->MakeTestTranslation(u"Hello", Finnish->GetScript()));
  EXPECT_NE(Translation->GetValue()->GetText(), u"Hello");
  Translation->GetValue()->SetText(u"Hei");
  EXPECT_FALSE(Translation->GetTest()) << "a real value ends the pseudo-translation";
  Translation->MakeTest();
  // The pseudo text goes together with its flag. The value ends as null; the earlier "Hei" does
  // not come back.
  Translation->ClearTest();
  EXPECT_FALSE(Translation->GetTest());
  EXPECT_TRUE(Translation->GetValue()->IsNull());

  // Only string rows get pseudo-translations; integers equal to the native are dropped.
  Document->SetState(dsProcessing);
  // The cast holds because the link is asked for with the class TIntegerLink. Its native is set
  // under dsProcessing, so that it is bound to a row like a scanned string.
  auto* Width = static_cast<TIntegerLink*>(Node->FindOrCreateLink(u"Width", &TIntegerLink::StaticClass()));
  Width->SetNative(75);
  Document->SetState(dsIdle);
  TTranslation* Integer = Width->GetRow()->GetTranslation(1);
  Integer->MakeTest();
  EXPECT_FALSE(Integer->GetTest());
  // Against the native 75, a translation of 80 is real content and stays, while 75 says nothing
  // new and is dropped, leaving the translation empty.
  Integer->GetValue()->SetAsInteger(80);
  Integer->DropIntegerSameAsNative();
  EXPECT_FALSE(Integer->IsEmpty());
  Integer->GetValue()->SetAsInteger(75);
  Integer->DropIntegerSameAsNative();
  EXPECT_TRUE(Integer->IsEmpty());
}

TEST_F(Rows, IntegerRowsReadThroughTheLinkHandler) {
  Document->SetState(dsProcessing);
  auto* Width = static_cast<TIntegerLink*>(Button->FindOrCreateLink(u"Width", &TIntegerLink::StaticClass()));
  // The handler gets the value by reference and may replace it. With 75 set as the native, reading
  // gives 75 + 1000 = 1075, both as a number and as text.
  Width->OnGetValue = [](TQlObject*, int32_t& Value) { Value += 1000; };
  Width->SetNative(75);
  Document->SetState(dsIdle);
  EXPECT_EQ(Width->GetRow()->GetNative()->GetAsInteger(), 1075);
  EXPECT_EQ(Width->GetRow()->GetNative()->GetText(), u"1075");
  EXPECT_FALSE(Width->GetRow()->IsStringRow());
  EXPECT_EQ(Width->GetRow()->GetDataTypeName(), u"Integer number");
}

TEST_F(Rows, CurrentRowReachesItemsAndLinks) {
  TStringLink* Owner = Scan(*Node, u"Caption", u"Hello");
  TStringLink* Sharing = Button->FindOrCreateStringLink(u"Caption");
  Sharing->ShareRow(Owner->GetRow());
  std::vector<TQlObject*> Calls;
  Owner->Events().OnCurrentRow = [&](TQlObject* Sender) { Calls.push_back(Sender); };
  Sharing->Events().OnCurrentRow = [&](TQlObject* Sender) { Calls.push_back(Sender); };
  Owner->GetRow()->CurrentRowChanged();
  // The owning link is told first, then the link that shares the row. Each is passed as its own
  // sender, so one handler can serve several links and still tell them apart.
  EXPECT_EQ(Calls, (std::vector<TQlObject*>{Owner, Sharing}));

  // Destroying the row detaches the links that borrow it.
  Owner->FreeRow();
  EXPECT_FALSE(Sharing->IsShared());
  EXPECT_EQ(Sharing->GetRow(), nullptr);
}

}  // namespace

// Rows leave their node's list in any order (a link freed out of the order its row was bound
// in); the others keep their binding order, and rows bound afterwards follow them.
TEST_F(Rows, FreedRowsLeaveTheNodeListInAnyOrder) {
  // The names are deliberately not in numerical order, so a list that came out sorted by name
  // could not pass for one in binding order.
  std::vector<WideString> Expected = {u"N3", u"N1", u"N4", u"N0", u"N2", u"N5"};
  for (const WideString& Name : Expected) ScanRow(u"Text " + Name, Name);
  auto RowNames = [&] {
    std::vector<WideString> Names;
    for (int I = 0; I < Node->GetRowCount(); ++I) Names.push_back(Node->GetRow(I)->GetLinkName());
    return Names;
  };
  ASSERT_EQ(RowNames(), Expected);

  struct Step {
    const char* Name;
    std::vector<const char16_t*> Freed;  // one after another, the list read only at the end
  };
  const Step Steps[] = {{"middle_of_the_list", {u"N4"}},
                        {"first_then_last", {u"N3", u"N5"}},
                        {"backwards_then_a_new_row", {u"N2", u"N0"}}};
  for (const Step& S : Steps) {
    for (const char16_t* Name : S.Freed) {
      Node->FindLink(Name, nullptr)->FreeRow();
      // The expected list loses the same name, and std::vector keeps the order of the rest. After
      // the three steps only N1 is left of the six.
      Expected.erase(std::find(Expected.begin(), Expected.end(), WideString(Name)));
    }
    EXPECT_EQ(RowNames(), Expected) << S.Name;
  }
  // Expected is now N1 followed by N9: a new row goes to the end and does not take a place that
  // was given up earlier.
  TRow* Added = ScanRow(u"Text N9", u"N9");
  Expected.push_back(u"N9");
  EXPECT_EQ(RowNames(), Expected);
  Added->GetLink()->FreeRow();
  Node->FindLink(u"N1", nullptr)->FreeRow();
  EXPECT_EQ(Node->GetRowCount(), 0);
}

namespace {

// What a node finds above it, found the long way: the nearest target, then that target's
// document.
TTarget* TargetAbove(const TNode* Node) {
  // The walk starts at the node itself, so a target answers with itself. A null node, or a branch
  // that hangs under no target, gives null.
  for (; Node; Node = Node->GetParent())
    if (const auto* Target = dynamic_cast<const TTarget*>(Node)) return const_cast<TTarget*>(Target);
  return nullptr;
}

TDocument* DocumentAbove(const TNode* Node) {
  const TTarget* Target = TargetAbove(Node);
  // A target in no document has a null parent, and dynamic_cast turns null into null, so that case
  // needs no test of its own.
  return Target ? dynamic_cast<TDocument*>(Target->GetParent()) : nullptr;
}

}  // namespace

// Nodes remember what is above them; after every move of a branch, of its target or of a node
// inside it, each node, the row and its fields answer what the tree now holds, and a row that
// changes marks the document it now belongs to.
TEST_F(Rows, TargetAndDocumentFollowEveryMoveOfTheTree) {
  auto Other = QlCreate<TDocument>();
  auto* Second = QlCreate<TRowsTestTarget>().release();
  Second->SetName(u"Lib");
  Second->SetDocument(Other.get());
  auto Loose = QlCreate<TRowsTestTarget>();  // a target in no document
  Loose->SetName(u"Loose");
  auto* Inner = QlCreate<TRowsTestNode>().release();
  Inner->SetName(u"Panel");
  // The row sits in Inner, one level below the branch that is moved. Moving Node or the target
  // therefore changes what is above the row without touching Inner directly.
  Inner->SetParent(Node);
  Document->SetState(dsProcessing);
  TStringLink* Link = Inner->SetStringLink(u"Caption", u"Hello");
  Document->SetState(dsIdle);
  TRow* Row = Link->GetRow();
  ASSERT_NE(Row, nullptr);
  std::unique_ptr<TNode> Detached;  // owns Node while it hangs nowhere

  struct TStep {
    const char* Name;
    std::function<void()> Move;
  };
  // Each step works on the tree the previous one left, so their order cannot be changed freely.
  // Inner has to be home before the branch is detached, and both must be clear of Second before it
  // is deleted. Detached takes over Node only while it has no parent and releases it when it goes
  // back, so there is one owner at a time.
  const std::vector<TStep> Steps = {
      {"as made", [] {}},
      {"branch to the other document", [&] { Node->SetParent(Second); }},
      {"branch back", [&] { Node->SetParent(Target); }},
      {"target leaves its document", [&] { Target->SetParent(nullptr); }},
      {"target to the other document", [&] { Target->SetParent(Other.get()); }},
      {"target back", [&] { Target->SetParent(Document.get()); }},
      {"inner node straight under the other target", [&] { Inner->SetParent(Second); }},
      {"inner node under a target in no document", [&] { Inner->SetParent(Loose.get()); }},
      {"inner node home", [&] { Inner->SetParent(Node); }},
      {"branch hangs nowhere", [&] {
         Node->SetParent(nullptr);
         Detached.reset(Node);
       }},
      {"branch back again", [&] { Detached.release()->SetParent(Target); }},
      {"the other target is freed", [&] { delete Second; }},
  };
  for (const TStep& Step : Steps) {
    Step.Move();
    SCOPED_TRACE(Step.Name);
    // The target is checked as well as the nodes below it, since it must name itself as target and
    // follow its own moves between documents.
    for (const TNode* Each : std::initializer_list<const TNode*>{Node, Inner, Target}) {
      EXPECT_EQ(Each->GetTarget(), TargetAbove(Each)) << WideToUtf8(Each->GetNameField());
      EXPECT_EQ(Each->GetDocument(), DocumentAbove(Each)) << WideToUtf8(Each->GetNameField());
    }
    EXPECT_EQ(Row->GetDocument(), DocumentAbove(Inner));
    EXPECT_EQ(Row->GetTarget(), TargetAbove(Inner));
    EXPECT_EQ(Row->GetNative()->GetDocument(), DocumentAbove(Inner));
    EXPECT_EQ(Row->GetTranslation(0)->GetValue()->GetDocument(), DocumentAbove(Inner));
    // A change reaches the document the row is in now, and only that one.
    for (TDocument* Each : {Document.get(), Other.get()}) Each->SetModified(false);
    // Switches between a and b so that each step makes a real change; storing an equal comment
    // would leave the modified flag down. When the row is in no document, DocumentAbove gives
    // null, and neither document may be marked.
    Row->SetComment(Row->GetComment() == u"a" ? u"b" : u"a");
    for (TDocument* Each : {Document.get(), Other.get()})
      EXPECT_EQ(Each->GetModified(), Each == DocumentAbove(Inner)) << (Each == Other.get() ? "other" : "first");
  }
  TDocument::Close(std::move(Other));
}

namespace {

// The target App of Project with its node Form1, which the function returns.
TNode* AddAppAndForm(TDocument& Project) {
  // Both objects are released into the tree, so Project owns them. The node returned is borrowed
  // and is valid only until Project closes or the target is freed.
  auto* App = QlCreate<TRowsTestTarget>().release();
  App->SetName(u"App");
  App->SetDocument(&Project);
  auto* Form = QlCreate<TRowsTestNode>().release();
  Form->SetName(u"Form1");
  Form->SetParent(App);
  return Form;
}

}  // namespace

// A row's translations are made together for text rows (one language alone, or batches of
// several): each is as the one a row adds on its own (AddTranslation), for any number of languages.
TEST_F(Rows, TranslationsMadeTogetherAreAsOneAddedAlone) {
  for (const int Languages : {1, 2, 8, 9, 17}) {
    SCOPED_TRACE(std::to_string(Languages) + " languages");
    auto Project = QlCreate<TDocument>();
    // There are 17 ids, as many as the largest number of languages above. A larger number in that
    // list needs more ids here, or the loop would read past the end.
    const char* Ids[] = {"de", "fi", "fr", "it", "es", "sv", "nl", "pt", "da", "pl", "cs", "hu", "ja", "ru", "tr", "el", "ko"};
    for (int L = 0; L < Languages; ++L) Project->AddLanguageById(Ids[L]);
    TNode* Form = AddAppAndForm(*Project);
    Project->SetState(dsProcessing);
    TStringLink* Link = Form->SetStringLink(u"Caption", u"Hello");
    Project->SetState(dsIdle);
    TRow* Row = Link->GetRow();
    ASSERT_NE(Row, nullptr);
    ASSERT_EQ(Row->GetTranslationCount(), Languages);
    // Added after the count is checked, and therefore placed behind the others. The loop stops at
    // Languages, so it never compares this translation with itself.
    const TTranslation* Alone = Row->AddTranslation();
    for (int I = 0; I < Languages; ++I) {
      const TTranslation* Made = Row->GetTranslation(I);
      EXPECT_EQ(Made->GetLanguageIndex(), I);
      EXPECT_EQ(Made->GetRow(), Alone->GetRow());
      ASSERT_NE(Made->GetValue(), nullptr);
      // Compares addresses: both value fields must share one class object, not merely have classes
      // that look alike.
      EXPECT_EQ(&Made->GetValue()->ClassType(), &Alone->GetValue()->ClassType());
      EXPECT_EQ(Made->GetValue()->GetTranslation(), Made);
      EXPECT_EQ(Made->GetValue()->GetRow(), Row);
      EXPECT_EQ(Made->GetValue()->GetLink(), Alone->GetValue()->GetLink());
      EXPECT_EQ(Made->GetValue()->IsNull(), Alone->GetValue()->IsNull());
      EXPECT_EQ(Made->GetValue()->GetText(), Alone->GetValue()->GetText());
      EXPECT_EQ(Made->IsEmpty(), Alone->IsEmpty());
      EXPECT_EQ(Made->GetStatus(), Alone->GetStatus());
      EXPECT_EQ(Made->GetPercent(), Alone->GetPercent());
      EXPECT_EQ(Made->GetHidden(), Alone->GetHidden());
      EXPECT_EQ(Made->GetTest(), Alone->GetTest());
      EXPECT_EQ(Made->GetComment(), Alone->GetComment());
    }
    TDocument::Close(std::move(Project));
  }
}

// A row's translations live in blocks of the row's own that never move: languages added one by
// one to rows made with none, one or several keep every translation where it was, each finding
// its row and index, its flags apart from its neighbours'; a copy has no row; nothing is left in
// the pool when the project closes.
TEST_F(Rows, TranslationsKeepTheirPlaceAndRowAsLanguagesAreAdded) {
  for (const int Start : {0, 1, 3, 10, 70}) {
    SCOPED_TRACE(std::to_string(Start) + " languages at first");
    // Taken before the project exists and compared after it has closed, so it covers everything
    // the project made. Whatever else is made in between has to be gone by then too.
    const size_t LiveBefore = PoolUsage().LiveBlocks;
    auto Project = QlCreate<TDocument>();
    int Languages = 0;
    auto AddLanguage = [&] { Project->AddLanguageById("x" + std::to_string(Languages++)); };
    for (int L = 0; L < Start; ++L) AddLanguage();
    TNode* Form = AddAppAndForm(*Project);
    Project->SetState(dsProcessing);
    auto* Width = static_cast<TIntegerLink*>(Form->FindOrCreateLink(u"Width", &TIntegerLink::StaticClass()));
    Width->SetNative(75);
    // Two string rows and one integer row, so that both kinds of value field go through the same
    // growth.
    TRow* Rows[] = {Form->SetStringLink(u"Caption", u"Hello")->GetRow(), Form->SetStringLink(u"Hint", u"Hint")->GetRow(),
                    Width->GetRow()};
    Project->SetState(dsIdle);
    std::vector<std::vector<const TTranslation*>> Seen(std::size(Rows));
    // Round 0 checks the rows as they were made; the 40 rounds after it each add one language.
    // Starting from 70, the rows end with 110 translations.
    for (int Round = 0; Round <= 40; ++Round) {
      if (Round) AddLanguage();
      for (size_t R = 0; R < std::size(Rows); ++R) {
        TRow* Row = Rows[R];
        ASSERT_NE(Row, nullptr);
        ASSERT_EQ(Row->GetTranslationCount(), Languages);
        // Each translation's fields told apart from the others': status, flags and percent set
        // from its index.
        for (int I = static_cast<int>(Seen[R].size()); I < Languages; ++I) {
          TTranslation* Newest = Row->GetTranslation(I);
          // The different divisors make neighbours differ in several fields at once. Index 7, for
          // example, gets no comment, 193 percent, the hidden flag, status 1 and no test flag. The
          // highest index is 109, so the percentage does not fall below 91 and fits in uint8_t.
          Newest->SetFields(I % 7 ? WideString(u"c") + Utf8ToWide(std::to_string(I)) : WideString(), uint8_t(200 - I),
                            I % 2, TTranslationStatus(I % 6), I % 3 == 0);
          Seen[R].push_back(Newest);
        }
        for (int I = 0; I < Languages; ++I) {
          const TTranslation* T = Row->GetTranslation(I);
          ASSERT_EQ(T, Seen[R][static_cast<size_t>(I)]) << "translation " << I << " moved";
          EXPECT_EQ(T->GetRow(), Row);
          EXPECT_EQ(T->GetLanguageIndex(), I);
          EXPECT_EQ(T->GetLanguage(), Project->GetLanguage(I));
          ASSERT_NE(T->GetValue(), nullptr);
          EXPECT_EQ(T->GetValue()->GetTranslation(), T);
          EXPECT_EQ(T->GetValue()->GetRow(), Row);
          EXPECT_EQ(T->GetComment(), I % 7 ? WideString(u"c") + Utf8ToWide(std::to_string(I)) : WideString());
          EXPECT_EQ(T->GetPercent(), 200 - I);
          EXPECT_EQ(T->GetHidden(), I % 2 == 1);
          EXPECT_EQ(T->GetStatus(), TTranslationStatus(I % 6));
          EXPECT_EQ(T->GetTest(), I % 3 == 0);
        }
      }
    }
    // A copy takes the fields but no row; a row assigned from one with fewer translations keeps
    // its own beyond them.
    auto Copy = QlCreate<TTranslation>();
    Copy->Assign(*Rows[0]->GetTranslation(Languages - 1));
    EXPECT_EQ(Copy->GetRow(), nullptr);
    EXPECT_EQ(Copy->GetValue()->GetRow(), nullptr);
    EXPECT_EQ(Copy->GetStatus(), Rows[0]->GetTranslation(Languages - 1)->GetStatus());
    EXPECT_EQ(Copy->GetTest(), Rows[0]->GetTranslation(Languages - 1)->GetTest());
    // Freed before the project closes, because its blocks would otherwise still be counted as live
    // in the comparison below.
    Copy.reset();
    // Assigning copies the contents of the translations, not their ties: each one in the target
    // row must still name that row and not the source.
    Rows[1]->Assign(*Rows[0]);
    for (int I = 0; I < Languages; ++I) EXPECT_EQ(Rows[1]->GetTranslation(I)->GetRow(), Rows[1]);
    TDocument::Close(std::move(Project));
    if (PoolUsage().Pooled) {
      EXPECT_EQ(PoolUsage().LiveBlocks, LiveBefore);
    }
  }
}

// While the whole document goes, links and rows leave their items and nodes as they are; a row
// shared by a link of another node must still be freed once, whichever node goes first, and its
// sharing link must not be visited after it went.
TEST_F(Rows, ClosingADocumentFreesEachSharedRowOnce) {
  struct TCase {
    const char* Name;
    bool OwnerNodeFirst;  // the node of the row's own link is made (and laid out) first
    bool TargetFreedFirst;  // the target goes on its own before the document closes
  };
  const TCase Cases[] = {
      {"owner's node first", true, false},
      {"sharing node first", false, false},
      {"target freed on its own", true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const size_t LiveBefore = PoolUsage().LiveBlocks;
    auto Project = QlCreate<TDocument>();
    Project->AddLanguageById("de");
    Project->AddLanguageById("fi");
    auto* App = QlCreate<TRowsTestTarget>().release();
    App->SetName(u"App");
    App->SetDocument(Project.get());
    TNode* Forms[2] = {};
    for (int I = 0; I < 2; ++I) {
      Forms[I] = QlCreate<TRowsTestNode>().release();
      Forms[I]->SetName(I == 0 ? u"Form1" : u"Form2");
      Forms[I]->SetParent(App);
    }
    // Form1 is made first in every case. The flag only decides which of the two nodes holds the
    // row's owner, and so whether the owner or the borrower comes first when the nodes are freed.
    TNode* OwnerNode = Forms[C.OwnerNodeFirst ? 0 : 1];
    TNode* SharingNode = Forms[C.OwnerNodeFirst ? 1 : 0];
    Project->SetState(dsProcessing);
    TStringLink* Owner = OwnerNode->SetStringLink(u"Caption", u"Hello");
    TStringLink* Sharing = SharingNode->SetStringLink(u"Title", u"Other");
    Project->SetState(dsIdle);
    // Sharing was scanned with a text of its own, so it changes here from that text to borrowing
    // the row of Owner. The count of 1 confirms that the row knows its borrower before anything is
    // freed.
    Sharing->ShareRow(Owner->GetRow());
    ASSERT_EQ(Owner->GetRow()->GetSharingLinkCount(), 1);
    // Freeing the target by hand must also take it out of the project, or Close would free it a
    // second time.
    if (C.TargetFreedFirst) delete App;
    TDocument::Close(std::move(Project));
    if (PoolUsage().Pooled) {
      // An equal count shows that every block taken for the project, its rows and its links was
      // given back, in whichever order the nodes went.
      EXPECT_EQ(PoolUsage().LiveBlocks, LiveBefore);
    }
  }
}
