/*
 * Tests the document as the owner of a tree of targets, nodes and rows, together with its
 * languages, undo steps, excluded texts, file paths, bookmark and attached view. The fixture makes
 * a new document for each test and has helpers that add a target or a string row in the order the
 * tree needs. A fake view takes the place of the tree, the grid and the view itself, and keeps
 * what the document asks of it in open fields. Tests that attach it detach it again before it goes
 * out of scope.
 */
#include <gtest/gtest.h>

#include "core/format.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "document/native_index.h"
#include "document/undo.h"
#include "test_document_classes.h"

using namespace ql;
using namespace ql::testdoc;

namespace {

// A view that records what the document asks of it.
class TFakeView : public IDocumentView, public IDocumentViewEx, public INodeTreeView, public IGrid {
 public:
  // Holds the document by reference, so the view must go first. SetView gets the address of a
  // local view, which is why the tests end with SetView(nullptr).
  explicit TFakeView(TDocument& ADocument) : Document(ADocument) {}
  // IDocumentView
  TNodeTree* GetTree() override { return nullptr; }
  // One object answers as view, tree and grid, so a test finds every request in one place.
  IGrid* GetGrid() override { return this; }
  void ShowNode(TNode* Node) override { Shown = Node; }
  void Refresh() override { ++Refreshes; }
  IInfoPage* GetInfoPage() override { return nullptr; }
  void RepaintNodeView() override {}
  IStatusView* GetStatusView() override { return nullptr; }
  // IDocumentViewEx
  INodeTreeView* GetNodeTreeView() override { return this; }
  void Repaint() override { ++Repaints; }
  void SetGridEnabled(bool Value) override { GridEnabled = Value; }
  void ShowInformation(WideStringView Text) override { Information = WideString(Text); }
  // INodeTreeView
  TNode* GetSelectedNode() const override { return Selected; }
  void SelectNode(TNode* Node) override { Selected = Node; }
  std::vector<WideString> GetSelectionPath() const override {
    std::vector<WideString> Path;
    // Climbs from the selection and puts each name in front, stopping below the document. A node D
    // in Strings of a.txt gives {"a.txt", "Strings", "D"}; no selection gives an empty path.
    for (TNode* Node = Selected; Node && Node != &Document; Node = Node->GetParent())
      Path.insert(Path.begin(), Node->GetNameField());
    return Path;
  }
  void SelectPath(const std::vector<WideString>& Path) override {
    TNode* Node = &Document;
    for (const WideString& Name : Path) {
      TNode* Child = Node->FindNode(Name, nullptr, false);
      // Stops at the first name that is gone and selects the deepest node found. With an empty
      // path, or when the first name is missing already, that is the document itself.
      if (!Child) break;
      Node = Child;
    }
    Selected = Node;
  }
  void UpdateContentWidth() override {}
  void SetEnabled(bool Value) override { TreeEnabled = Value; }
  // IGrid: a grid of RowCount rows whose contexts are "r<index>".
  void PostEdit() override { ++PostEdits; }
  void RefreshRows() override {}
  void Reload() override {}
  void RefreshRow(TRow*) override {}
  void SwitchLanguage(TLanguage* OldLanguage, TLanguage* NewLanguage) override {
    Switches.push_back({OldLanguage, NewLanguage});
  }
  int GetCurrentColumn() const override { return Column; }
  void SetCurrentColumn(int Index) override { Column = Index; }
  int GetCurrentRowIndex() const override { return RowIndex; }
  // A negative index becomes 0, but there is no upper limit: keeping within the row count is left
  // to the caller.
  void SetCurrentRow(int Index) override { RowIndex = Index < 0 ? 0 : Index; }
  int GetColumnCount() const override { return 5; }
  int GetRowCount() const override { return RowCount; }
  // A mark that is not null, not a row: it tells the caller that there is a current row and must
  // not be dereferenced.
  TRow* GetCurrentRow() const override { return RowCount > 0 ? reinterpret_cast<TRow*>(1) : nullptr; }
  AnsiString GetCurrentRowContext() const override { return "r" + std::to_string(RowIndex); }
  // A hit also makes the row current. A miss returns -1 and leaves the current row alone, as "r8"
  // does in a grid of 4 rows.
  int FindRowByContext(const AnsiString& Context) override {
    for (int I = 0; I < RowCount; ++I)
      if (Context == "r" + std::to_string(I)) return RowIndex = I;
    return -1;
  }
  int FindRow(TRow*) override { return -1; }
  bool SelectColumnById(int) override { return false; }
  void PrintRows(TMyPrinter&, int) override {}

  TDocument& Document;
  TNode* Selected = nullptr;
  TNode* Shown = nullptr;
  int Refreshes = 0, Repaints = 0, PostEdits = 0, Column = 0, RowIndex = 0, RowCount = 0;
  bool TreeEnabled = true, GridEnabled = true;
  WideString Information;
  std::vector<std::pair<TLanguage*, TLanguage*>> Switches;
};

// Gives each test an empty document of its own. Targets and rows made by the helpers belong to the
// tree, so the pointers returned are for use and not for deletion.
class Documents : public DocumentTest {
 protected:
  void SetUp() override {
    // The base is set up before the document is made and taken down after the document is gone.
    DocumentTest::SetUp();
    Document = QlCreate<TDocument>();
  }
  void TearDown() override {
    // Does nothing when a test has already given the document away, as the closing test does.
    Document.reset();
    DocumentTest::TearDown();
  }
  TTestFileTarget* AddTarget(const char* FileName) {
    // Named after its file once it belongs to the document.
    auto Target = QlCreate<TTestFileTarget>();
    // A provisional name, needed before the target joins the document, where targets are ordered
    // by name and must be unique.
    Target->SetName(Utf8ToWide(FileName));
    TTestFileTarget* Result = Target.get();
    Result->SetDocument(Document.get());
    // Released only after SetDocument has returned: if that throws, as for a duplicate name, the
    // target is still freed here.
    Target.release();
    // Now that the document's folder is known, the name is made again, relative to it: with a
    // project in /data/a, /data/a/src/app.txt becomes "src\app.txt".
    Result->SetFileName(FileName);
    return Result;
  }
  // A string row under a target, bound while the document loads (as the reader does).
  TRow* AddRow(TNode& Node, const WideString& Name, const WideString& Native) {
    // The state is set back to dsIdle below whatever it was before, so this helper is for
    // documents that are idle.
    Document->SetState(dsLoading);
    TStringLink* Link = Node.SetStringLink(Name, Native);
    // SetStringLink may have brought a row with it; a second one is not made.
    if (!Link->GetRow()) Link->CreateRow();
    Link->GetRow()->GetNative()->SetText(Native);
    Document->SetState(dsIdle);
    return Link->GetRow();
  }
  std::unique_ptr<TDocument> Document;
};

}  // namespace

TEST_F(Documents, NewDocument) {
  EXPECT_EQ(Document->GetNameField(), u"All");
  EXPECT_EQ(Document->GetCaption(), u"All");
  EXPECT_EQ(Document->GetImage(), "Document");
  EXPECT_EQ(Document->GetStatus(), rsInUse);
  EXPECT_TRUE(Document->GetExpanded());
  EXPECT_FALSE(Document->GetModified());
  EXPECT_EQ(Document->GetCurrentLanguage(), nullptr);
  EXPECT_EQ(Document->GetNativeLanguage()->GetId(), "en");
  const WideString Chars = Document->ExcludedChars;
  // Asserted, because back() and the searches below depend on the set being there. The next lines
  // pin its last character and that slash, backslash and question mark stand side by side.
  ASSERT_EQ(Chars.size(), 44u);
  EXPECT_EQ(Chars.back(), u'"');
  EXPECT_EQ(Chars.find(u'\\'), Chars.find(u'/') + 1);
  EXPECT_EQ(Chars.find(u'?'), Chars.find(u'\\') + 1);
  // The default set is not written to the project; a changed one is.
  EXPECT_EQ(ToXml(*Document).find("excludechars"), std::string::npos);
  Document->ExcludedChars = u"-+";
  EXPECT_NE(ToXml(*Document).find("excludechars=\"-+\""), std::string::npos);
}

TEST_F(Documents, ExcludedText) {
  struct Row {
    const char* Case;
    const char16_t* Text;
    bool UseChars, Control, White, Expected;
  } Rows[] = {
      {"EmptyText", u"", true, true, true, true},
      {"Number", u"12.5", true, true, true, true},
      {"Letter", u"a1", true, true, true, false},
      {"ControlAndSpace", u" 1\t\u00a0\x01", true, true, true, true},
      {"ControlNotExcluded", u"1\x01", true, false, true, false},
      {"SpaceNotExcluded", u"1 ", true, true, false, false},
      {"OptionOffControl", u"\x01", false, true, true, false},
      {"OptionOffEmpty", u"", false, true, true, false},
  };
  // A text is excluded when no character speaks against it. "a1" fails at the letter; "1\x01"
  // passes or fails by the control option alone. With the main option off even the empty text is
  // not excluded.
  for (const Row& R : Rows) {
    Document->UseExcludedChars = R.UseChars;
    Document->ExcludeControlChars = R.Control;
    Document->ExcludeWhiteSpaces = R.White;
    EXPECT_EQ(Document->IsExcludedText(R.Text), R.Expected) << R.Case;
  }
  Document->UseExcludedChars = true;
  // The main option is on again here, so the result comes from the empty set.
  Document->ExcludedChars.clear();
  EXPECT_FALSE(Document->IsExcludedText(u"")) << "no characters, nothing excluded";
}

// Every character alone and in texts, against a plain search of the set, while the set and the
// options change between calls (in place too, keeping the set's length).
TEST_F(Documents, ExcludedTextAgreesWithASearchOfTheSetAsTheSetChanges) {
  // The yardstick: it looks at the set and the options afresh for each character and keeps nothing
  // between calls. A character must be in the set or be let through by an option; the first that
  // is neither decides.
  auto Plain = [&](WideStringView Text) {
    for (WideChar C : Text) {
      if (Document->ExcludedChars.find(C) != WideString::npos) continue;
      if (Document->ExcludeControlChars && (C < 32 || C == 127)) continue;
      if (Document->ExcludeWhiteSpaces && IsXmlSpace(C)) continue;
      return false;
    }
    return true;
  };
  // The third set is built with its length, 6, because it starts with a zero character that would
  // end the literal. Its members lie on both sides of 64 and of 128, and other sets hold
  // characters above 0xFF or the same two letters in reverse order.
  const WideString Sets[] = {TDocument::DefaultExcludedChars(), u"aZ", WideString(u"\0\x3f@\x7f\x80\u00e9", 6),
                             u"?", u"@", u"\u20ac\u00a3", u"ab", u"ba", u"\xffff\xd800"};
  const WideString Texts[] = {u"12", u"a1", u"1 a", u"\u20ac5", u"@?", u"\x80", u"\xd800\xffff", u"abba", u"\t1\x01"};
  int Checked = 0;
  // Two bits run through the four combinations: bit 0 is the control option, bit 1 the white space
  // option, so 2 means white space alone.
  for (int Options = 0; Options < 4; ++Options) {
    Document->ExcludeControlChars = Options & 1;
    Document->ExcludeWhiteSpaces = Options & 2;
    for (const WideString& Set : Sets) {
      Document->ExcludedChars = Set;
      for (uint32_t C = 1; C < 0x300; ++C) {
        const WideChar Text[] = {static_cast<WideChar>(C)};
        // The length is given because the array has no terminating zero.
        ASSERT_EQ(Document->IsExcludedText(WideStringView(Text, 1)), Plain(WideStringView(Text, 1))) << C;
      }
      // Zero, which the loop above leaves out, and characters past its end at 0x2FF.
      for (WideChar C : {u'\0', u'\u20ac', u'\u00a3', u'\xffff', u'\xd800'}) {
        const WideString Text(1, C);
        ASSERT_EQ(Document->IsExcludedText(Text), Plain(Text)) << static_cast<int>(C);
      }
      for (const WideString& Text : Texts) {
        EXPECT_EQ(Document->IsExcludedText(Text), Plain(Text));
        ++Checked;
      }
    }
  }
  // The same length, changed in place: "ab" becomes "cb".
  Document->ExcludedChars = u"ab";
  EXPECT_TRUE(Document->IsExcludedText(u"aab"));
  // Written through the string itself, so no setter tells the document. An answer remembered for
  // "ab" would still accept "aab", though a is no longer in the set.
  Document->ExcludedChars[0] = u'c';
  EXPECT_FALSE(Document->IsExcludedText(u"aab"));
  EXPECT_TRUE(Document->IsExcludedText(u"cb"));
  EXPECT_GT(Checked, 0);
}

TEST_F(Documents, ExcludedContextsAreSortedAndKeptOnceWithoutRegardToCase) {
  // Five contexts, three of them distinct. The spelling added first stays: "b.X" wins over "B.x"
  // and "a.y" over "A.Y".
  for (const char16_t* Context : {u"b.X", u"a.y", u"B.x", u"A.Y", u"c"}) Document->AddExcludedContext(Context);
  EXPECT_EQ(Document->GetExcludedContexts(), (std::vector<WideString>{u"a.y", u"b.X", u"c"}));
  EXPECT_TRUE(Document->IsExcludedContext(u"B.X"));
  // The whole context has to match; the first part of "b.X" is not enough.
  EXPECT_FALSE(Document->IsExcludedContext(u"b"));
}

TEST_F(Documents, LanguagesSelectionAndUndo) {
  Document->AddLanguageById("de");
  Document->AddLanguageById("de_AT");
  Document->AddLanguageById("fr");
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), -1);
  int Changes = 0;
  // Counts the changes reported. Three valid calls follow, one of which repeats the current index,
  // so the count must end at 2.
  Document->OnLanguageChange = [&](TQlObject*) { ++Changes; };

  Document->SelectLanguage(1);
  EXPECT_EQ(Document->GetLanguageCode(), "de_AT");
  EXPECT_EQ(Document->GetRelatedLanguageIndex(), 0) << "de is the neutral culture of de_AT";
  EXPECT_EQ(Document->GetUndoStack().GetCount(), 1);
  Document->SelectLanguage(1);
  EXPECT_EQ(Document->GetUndoStack().GetCount(), 1) << "the same index does nothing";
  Document->SelectLanguage(2);
  EXPECT_EQ(Document->GetRelatedLanguageIndex(), -1);
  EXPECT_EQ(Document->GetUndoStack().GetCount(), 2);
  EXPECT_EQ(Changes, 2);
  EXPECT_THROW(Document->SelectLanguage(3), Exception) << "an index outside the list is refused";
  // The refused call must leave the selection where it was.
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), 2);

  const TLanguage* German = Document->GetLanguage(0);
  try {
    Document->AddLanguageById("de");
    FAIL();
  } catch (const Exception& E) {
    // The message is built from the language already in the list, so the expected text is made
    // from that one's fields.
    EXPECT_EQ(E.Message(), Format(res::SDuplicateLanguage, {German->GetName(), German->GetId(),
                                                           German->GetLanguageId(), German->LocalizedName}));
  }
  // The refused duplicate was not added.
  EXPECT_EQ(Document->GetLanguageCount(), 3);
}

// Ids as a project file holds them (wide) and as the program holds them find the same language,
// and a language whose parts change is found under its new id only.
TEST_F(Documents, LanguagesAreFoundByIdInEitherFormAfterTheirPartsChange) {
  Document->AddLanguageById("de");
  Document->AddLanguageById("de_AT");
  Document->AddLanguageById("sr_SP.lat");
  struct Row {
    const char* Name;
    const char* Id;
    int Expected;
  };
  // Each id is looked up twice, as the program's string and as a wide one, and both must give the
  // same index or -1. Near misses, such as an id cut short, one letter too long or in other case,
  // must not match.
  const auto Check = [&](std::initializer_list<Row> Rows) {
    for (const Row& R : Rows) {
      EXPECT_EQ(Document->IndexOfLanguage(AnsiString(R.Id)), R.Expected) << R.Name;
      EXPECT_EQ(Document->IndexOfLanguage(WideStringView(Utf8ToWide(R.Id))), R.Expected) << R.Name;
    }
  };
  Check({{"neutral", "de", 0},
         {"specific", "de_AT", 1},
         {"script", "sr_SP.lat", 2},
         {"prefix_of_an_id", "de_A", -1},
         {"longer_than_an_id", "de_ATX", -1},
         {"other_case", "DE_at", -1},
         {"non_ascii", "de_\xC3\x84T", -1},
         {"empty", "", -1}});
  // Set as a plain field, so the list gets no notice of it and must still find the language by
  // what it holds now.
  Document->GetLanguage(1)->Country = "CH";
  Check({{"old_id_after_change", "de_AT", -1}, {"new_id_after_change", "de_CH", 1}});
  // This time through a setter, with the same demand: new id found, old one gone.
  Document->GetLanguage(0)->SetLanguage("fr");
  Check({{"renamed_language", "fr", 0}, {"name_before_rename", "de", -1}});
}

TEST_F(Documents, AddingALanguageGivesEveryRowATranslation) {
  Document->AddLanguageById("de");
  TTestFileTarget* Target = AddTarget("a.txt");
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  TRow* Row = AddRow(*Node, u"Caption", u"Hello");
  // One row sits in a node and one on the target itself, so both levels of the tree have to be
  // reached.
  TRow* Top = AddRow(*Target, u"Title", u"Hello");
  ASSERT_EQ(Row->GetTranslationCount(), 1);
  Document->AddLanguageById("fr");
  EXPECT_EQ(Row->GetTranslationCount(), 2);
  EXPECT_EQ(Top->GetTranslationCount(), 2);
  EXPECT_EQ(Row->GetTranslation(1)->GetLanguageIndex(), 1);

  // Auto-translation fills every untranslated string row with that native text, in one event.
  Document->SelectLanguage(1);
  // Taken after SelectLanguage, which adds an undo step of its own. The difference of 1 below is
  // then the auto-translation, although it fills two rows.
  const int Events = Document->GetUndoStack().GetCount();
  Document->AutoTranslate(u"Hello", u"Bonjour");
  EXPECT_EQ(Row->GetCurrentTranslation()->GetValue()->GetText(), u"Bonjour");
  EXPECT_EQ(Top->GetCurrentTranslation()->GetStatus(), tsAutoTranslated);
  EXPECT_EQ(Document->GetUndoStack().GetCount(), Events + 1);
  EXPECT_TRUE(Row->GetTranslation(0)->GetValue()->IsNull()) << "other languages stay";
}

// Every auto-translation finds the rows of its native text as they are now: after a native is
// changed, a row is added or freed, a node leaves, the rows of the earlier one are not those.
TEST_F(Documents, AutoTranslateFindsTheRowsOfANativeAsTheyAreNow) {
  Document->AddLanguageById("de");
  TTestFileTarget* Target = AddTarget("a.txt");
  TNode* Node = Target->FindOrCreateNode(u"N", &TTestNode::StaticClass());
  TRow* First = AddRow(*Node, u"First", u"Hello");
  TRow* Second = AddRow(*Target, u"Second", u"Hello");
  TRow* World = AddRow(*Node, u"World", u"World");
  Document->SwitchLanguage(0);
  // "(null)" sets a row without a translation apart from one whose translation is empty.
  const auto Text = [](const TRow* Row) {
    const TField* Value = Row->GetCurrentTranslationValue();
    return Value && !Value->IsNull() ? WideToUtf8(Value->GetText()) : std::string("(null)");
  };
  // Auto-translation fills untranslated rows, so rows used before are emptied before the next
  // round.
  const auto Reset = [](TRow* Row) { Row->GetCurrentTranslation()->Reset(); };
  // The first search makes the index.
  Document->AutoTranslate(u"Hello", u"Hallo");
  EXPECT_EQ(Text(First), "Hallo");
  EXPECT_EQ(Text(Second), "Hallo");
  EXPECT_EQ(Text(World), "(null)");

  // A native changed to the text, and one changed away from it.
  Reset(First);
  Reset(Second);
  // The two rows change sides: World now has the text searched for and First no longer has it. An
  // index kept from the first search would fill First and miss World.
  World->GetNative()->SetText(u"Hello");
  First->GetNative()->SetText(u"Goodbye");
  Document->AutoTranslate(u"Hello", u"Servus");
  EXPECT_EQ(Text(World), "Servus");
  EXPECT_EQ(Text(Second), "Servus");
  EXPECT_EQ(Text(First), "(null)");

  // A row added since, and a disabled row, which is passed over.
  TRow* Added = AddRow(*Target, u"Added", u"Goodbye");
  Second->SetEnabled(false);
  Document->AutoTranslate(u"Goodbye", u"Tschüss");
  EXPECT_EQ(Text(Added), "Tschüss");
  EXPECT_EQ(Text(First), "Tschüss");

  // A row freed with its link, and a node taken out of the document with its rows.
  Reset(Added);
  // Both rows are untranslated again, so they would be filled if the search still reached them.
  Reset(First);
  delete Added->GetLink();  // it leaves its item and frees its row
  Node->SetParent(nullptr);
  // The node has no parent any more, so the test owns it. First lives in it and can still be read
  // below.
  std::unique_ptr<TNode> Detached(Node);
  Document->AutoTranslate(u"Goodbye", u"Ade");
  EXPECT_EQ(Text(First), "(null)") << "its node left the document";
  // The caption is still that of the step before, so the last search added nothing to the undo
  // stack.
  EXPECT_EQ(Document->GetUndoStack().GetUndoCaption(), u"Auto Translate \"Goodbye\" to \"Tschüss\"")
      << "no row translated, no step";
}

// For every native text the index finds the rows a walk of the document finds (rows of a node
// before those of its children), in the walk's order; a change that can move a row in it leaves
// it out of date, and the index made then finds them again.
TEST_F(Documents, TheNativeIndexFindsTheRowsAWalkFinds) {
  Document->AddLanguageById("de");
  // Every length from none to past two steps of the hash, cases and near misses; long texts in
  // one byte a unit (hashed in parts) and in UTF-16, one differing from another in its last unit.
  const WideString Long = WideString(1029, u'\u00E9') + u"x";
  const std::vector<WideString> Texts = {u"",      u"O",          u"OK",          u"Yes",          u"Open",
                                         u"Close", u"Cancel",     u"Abbruch",     u"Save as",      u"Save as…",
                                         u"Hello world", u"hello world", u"Hello World!", Long,
                                         Long.substr(0, 1029) + u"y", Long + u"\u2026"};
  TTestFileTarget* Target = AddTarget("a.txt");
  // The target is Nodes[0], and each new node goes under Nodes[I / 2]. That puts N0 and N1 under
  // the target, N2 and N3 under N0, N4 and N5 under N1, so Nodes[5] is N4.
  std::vector<TNode*> Nodes{Target};
  for (int I = 0; I < 6; ++I)
    Nodes.push_back(Nodes[static_cast<size_t>(I / 2)]->FindOrCreateNode(u"N" + Utf8ToWide(std::to_string(I)),
                                                                        &TTestNode::StaticClass()));
  std::vector<TRow*> Rows;
  for (TNode* Node : Nodes)
    for (int I = 0; I < 15; ++I) {
      const size_t N = Rows.size();
      // Seven nodes with 15 rows give 105 rows over 16 texts. As 7 and 16 have no common factor,
      // any 16 rows in sequence use every text once, so each text occurs 6 or 7 times, spread over
      // the nodes. Row 3 gets text 5, "Close".
      Rows.push_back(AddRow(*Node, u"R" + Utf8ToWide(std::to_string(N)), Texts[(N * 7) % Texts.size()]));
    }
  const auto Walk = [&](WideStringView Text) {
    std::vector<TRow*> Found;
    // The lambda is passed to itself, because it can't be called by name inside its own body.
    const auto Visit = [&](const auto& Self, const TNode& Node) -> void {
      for (int I = 0; I < Node.GetRowCount(); ++I)
        if (TRow* Row = Node.GetRow(I); Row && Row->IsStringRow() && Row->GetNative() && Row->GetNative()->GetText() == Text)
          Found.push_back(Row);
      // Children come after the node's own rows; the index must give the same order, as the lists
      // are compared item by item.
      for (int I = 0; I < Node.GetNodeCount(); ++I) Self(Self, *Node.GetNode(I));
    };
    Visit(Visit, *Document);
    return Found;
  };
  const auto Check = [&](const TNativeIndex& Index) {
    std::vector<WideString> Asked = Texts;
    // A text that no row has must give an empty list.
    Asked.push_back(u"Absent");
    for (const WideString& Text : Asked) {
      SCOPED_TRACE(WideToUtf8(Text));
      std::vector<TRow*> Found = Index.Candidates(Text);
      // Candidates may include rows of other texts, so those are dropped first. A row that is
      // missing or out of order still fails the comparison.
      std::erase_if(Found, [&](TRow* Row) { return Row->GetNative()->GetText() != Text; });
      EXPECT_EQ(Found, Walk(Text));
    }
  };
  Check(TNativeIndex(*Document));

  // Owns the node taken out by the last step, until the test ends.
  std::unique_ptr<TNode> Detached;
  // The steps run one after another on the same document, so each starts from the tree the one
  // before left. Row 40 is freed by the third step and must not be used in a later one.
  const struct {
    const char* Name;
    std::function<void()> Change;
  } Changes[] = {
      {"ANativeChanged", [&] { Rows[3]->GetNative()->SetText(u"OK"); }},
      {"ARowAdded", [&] { AddRow(*Nodes[4], u"Added", u"Cancel"); }},
      {"ARowFreed", [&] { delete Rows[40]->GetLink(); }},
      {"ANodeMovedBeforeOthers", [&] { Nodes[6]->SetParent(Target); }},
      {"ANodeLeft", [&] {
         Nodes[5]->SetParent(nullptr);
         Detached.reset(Nodes[5]);
       }},
  };
  for (const auto& Step : Changes) {
    SCOPED_TRACE(Step.Name);
    // Made before the change and afterwards asked only whether it is current, not for its rows.
    // The rows are looked up in a new index.
    const TNativeIndex Before(*Document);
    ASSERT_TRUE(Before.IsCurrent());
    Step.Change();
    EXPECT_FALSE(Before.IsCurrent());
    Check(TNativeIndex(*Document));
  }
}

// The index is made as a view attaches and as a project loads under a view, so that the first
// edit walks no rows; edits of translations, their undo and redo keep it.
TEST_F(Documents, TheNativeIndexIsMadeForAViewAndOutlivesEdits) {
  Document->AddLanguageById("de");
  TTestFileTarget* Target = AddTarget("a.txt");
  TRow* First = AddRow(*Target, u"First", u"Hello");
  TRow* Second = AddRow(*Target, u"Second", u"Hello");
  // Adding rows makes no index by itself.
  EXPECT_FALSE(Document->HasCurrentNativeIndex());
  TFakeView View(*Document);
  Document->SetView(&View);
  EXPECT_TRUE(Document->HasCurrentNativeIndex());
  Document->AutoTranslate(u"Hello", u"Hallo");
  EXPECT_EQ(First->GetCurrentTranslationValue()->GetText(), u"Hallo");
  EXPECT_EQ(Second->GetCurrentTranslationValue()->GetText(), u"Hallo");
  // One step back takes the translation away again, and Redo below returns it. Neither touches a
  // native text or the tree, so the index stays current.
  Document->GetUndoStack().Undo();
  EXPECT_TRUE(First->GetCurrentTranslationValue()->IsNull());
  Document->GetUndoStack().Redo();
  EXPECT_EQ(Second->GetCurrentTranslationValue()->GetText(), u"Hallo");
  EXPECT_TRUE(Document->HasCurrentNativeIndex());

  // A load under the view: the new rows are indexed at once.
  const AnsiString Saved = (Folder / "indexed.qpr").string();
  Document->SaveToFile(Saved);
  // Loads into the same document with the view still attached. First and Second belong to the tree
  // as it was before and are not used from here on.
  Document->LoadFromFile(Saved);
  EXPECT_TRUE(Document->HasCurrentNativeIndex());
  Document->SetView(nullptr);
}

TEST_F(Documents, TargetsAreSortedByNameAndUnique) {
  std::vector<WideString> Events;
  // Both handlers write to one list, with a sign in front, so the order of adding and removing can
  // be read from it.
  Document->OnTargetAdded = [&](TTarget* T) { Events.push_back(u"+" + T->GetNameField()); };
  Document->OnTargetRemoving = [&](TTarget* T) { Events.push_back(u"-" + T->GetNameField()); };
  for (const char* Name : {"b.txt", "A.txt", "c.txt"}) AddTarget(Name);
  std::vector<WideString> Names;
  for (int I = 0; I < Document->GetNodeCount(); ++I) Names.push_back(Document->GetTarget(I)->GetNameField());
  EXPECT_EQ(Names, (std::vector<WideString>{u"A.txt", u"b.txt", u"c.txt"}));
  EXPECT_EQ(Document->GetFirstTarget()->GetNameField(), u"A.txt");
  EXPECT_EQ(Document->GetLastTarget()->GetNameField(), u"c.txt");
  EXPECT_EQ(Document->GetTarget(1)->GetIndex(), 1);

  try {
    AddTarget("B.TXT");
    FAIL() << "names that differ only in case are the same name";
  } catch (const Exception& E) {
    // The path in the message starts with the document's own name, "All", whereas GetName further
    // down leaves the document out.
    EXPECT_EQ(E.Message(), u"Node \"All.B.TXT\" allready exists");
  }
  // The refused target has left nothing behind in the tree.
  EXPECT_EQ(Document->GetNodeCount(), 3);

  // The scanners build trees with FindOrCreateNode: an existing node is found, not added twice.
  TTarget* Target = Document->GetTarget(0);
  TNode* Folder = Target->FindOrCreateNode(u"Strings", &TTestFolder::StaticClass());
  // Found without regard to case, and the name given first stays, as the path below shows.
  EXPECT_EQ(Target->FindOrCreateNode(u"strings", &TTestFolder::StaticClass()), Folder);
  TNode* Node = Folder->FindOrCreateNode(u"Dialog", &TTestNode::StaticClass());
  EXPECT_EQ(Node->GetTarget(), Target);
  EXPECT_EQ(Node->GetDocument(), Document.get());
  EXPECT_EQ(Node->GetName(), u"A.txt.Strings.Dialog");

  // Owned by the test before it leaves: SetDocument(nullptr) takes the target out of the tree and
  // doesn't delete it.
  std::unique_ptr<TTarget> Detached(Document->GetTarget(2));
  Detached->SetDocument(nullptr);
  EXPECT_EQ(Document->GetNodeCount(), 2);
  // The event still sees the target's name, here "c.txt".
  EXPECT_EQ(Events.back(), u"-c.txt");
  // Events follow the order of adding, b.txt first, and not the sorted order of the tree.
  EXPECT_EQ(Events.front(), u"+b.txt");
}

// A node's path joins the captions from the top down: nodes without a caption below the last one
// that has one add nothing, not even a dot; above it they keep their dots. A caption of
// characters beyond the BMP stays as it is.
TEST_F(Documents, NodePathsJoinTheCaptionsFromTheTop) {
  TTarget* Target = AddTarget("A.txt");
  const auto Add = [](TNode* Parent, const char16_t* Name) {
    auto Node = std::make_unique<TTestNode>();
    // A node given no name stays without a caption, which is the case under test.
    if (*Name) Node->SetName(Name);
    Node->SetParent(Parent);
    // The parent has the node by now, so the unique pointer lets go of it.
    return Node.release();
  };
  TNode* Unnamed = Add(Target, u"");
  TNode* Emoji = Add(Unnamed, u"\U0001F600x");
  TNode* Last = Add(Add(Emoji, u""), u"");
  EXPECT_EQ(Unnamed->GetName(), u"A.txt");
  // The unnamed node lies between two captions, so its empty part stays and gives two dots in a
  // row. The two unnamed nodes under Emoji lie below the last caption and add nothing, which is
  // why Last has the same path.
  EXPECT_EQ(Emoji->GetName(), u"A.txt..\U0001F600x");
  EXPECT_EQ(Last->GetName(), u"A.txt..\U0001F600x");
  // The path starts below the node given. Seen from Target the unnamed node is still on the way
  // and leaves its dot; seen from Unnamed it is not.
  EXPECT_EQ(Emoji->GetPath(Target), u".\U0001F600x");
  EXPECT_EQ(Last->GetPath(Unnamed), u"\U0001F600x");
  EXPECT_EQ(Last->GetPath(Last), u"");
}

TEST_F(Documents, PathsRelativeToTheProjectFolder) {
  struct Row {
    const char* Case;
    const char* Project;
    const char* Stored;    // as the file holds it
    const char* Absolute;  // as the document holds it
  } Rows[] = {
      {"SameFolder", "C:\\proj\\p.qpr", "a.exe", "C:\\proj\\a.exe"},
      {"Subfolder", "C:\\proj\\p.qpr", "sub\\a.exe", "C:\\proj\\sub\\a.exe"},
      {"Sibling", "C:\\proj\\p.qpr", "..\\other\\b.exe", "C:\\other\\b.exe"},
      {"OtherDrive", "C:\\proj\\p.qpr", "D:\\x.exe", "D:\\x.exe"},
      {"ThisSystemsFolder", "/home/u/p/p.qpr", "bin\\tool.exe", "/home/u/p/bin/tool.exe"},
      {"ThisSystemsParent", "/home/u/p/p.qpr", "..\\shared\\x.qpr", "/home/u/shared/x.qpr"},
      {"ElsewhereOnThisSystem", "/home/u/p/p.qpr", "..\\..\\..\\opt\\x.exe", "/opt/x.exe"},
  };
  // Each row is checked in both directions. Stored names have backslashes on either system, while
  // absolute ones follow the project's own form: beside /home/u/p/p.qpr, "bin\tool.exe" is
  // /home/u/p/bin/tool.exe. Three steps up from /home/u/p reach the root, and a file on another
  // drive stays absolute.
  for (const Row& R : Rows) {
    Document->SetFileName(R.Project);
    EXPECT_EQ(Document->AbsolutePath(AnsiString(R.Stored)), R.Absolute) << R.Case;
    EXPECT_EQ(Document->RelativePath(AnsiString(R.Absolute)), R.Stored) << R.Case;
  }
  // "." and ".." of an absolute name are resolved first, so the stored name is read back to the
  // same file and stored the same way again.
  const Row Dotted[] = {
      {"DotInWindowsName", "C:\\proj\\p.qpr", "sub\\a.exe", "C:\\proj\\.\\sub\\a.exe"},
      {"DotsInThisSystemsName", "/home/u/p/p.qpr", "a.exe", "/home/u/./p/sub/../a.exe"},
      {"MixedSeparators", "/tmp/x/p.qpr", "..\\..\\shared\\fr.qpr", "/.\\shared\\fr.qpr"},
  };
  for (const Row& R : Dotted) {
    Document->SetFileName(R.Project);
    EXPECT_EQ(Document->RelativePath(AnsiString(R.Absolute)), R.Stored) << R.Case;
    // The stored name is made absolute and stored again. A difference would mean that the name
    // changes with every save.
    const AnsiString Again = Document->AbsolutePath(AnsiString(R.Stored));
    EXPECT_EQ(Document->RelativePath(Again), R.Stored) << R.Case;
  }
  Document->SetFileName("C:\\proj\\p.qpr");
  // Windows folders compare without regard to case.
  EXPECT_EQ(Document->RelativePath(AnsiString("C:\\PROJ")), "") << "the folder itself";
  EXPECT_EQ(Document->AbsolutePath(AnsiString()), "");
  // The wide form must keep a character beyond ASCII.
  EXPECT_EQ(Document->AbsolutePath(WideString(u"sub\\\u00e4.exe")), u"C:\\proj\\sub\\\u00e4.exe");
}

TEST_F(Documents, FileNameReachesDesktopWorkingFolderAndTargets) {
  // Starts with a value no call would pass, so a missing call shows.
  AnsiString WorkingFolder = "unset";
  // The lambda writes to the local variable above, and each SetFileName in this test may call it.
  DocumentServices().SetWorkingFolder = [&](const AnsiString& Folder) { WorkingFolder = Folder; };
  Document->SetFileName("/data/a/project.qpr");
  TTestFileTarget* Target = AddTarget("/data/a/src/app.txt");
  EXPECT_EQ(Target->GetNameField(), u"src\\app.txt");
  // The desktop file lies beside the project, with the same name and the extension qds.
  EXPECT_EQ(Document->GetDesktop()->FileName, "/data/a/project.qds");
  EXPECT_EQ(WorkingFolder, "/data/a");

  // The project moves one folder up. The target's file stays where it is, so its name gains the
  // folder: "src\app.txt" becomes "a\src\app.txt".
  Document->SetFileName("/data/project.qpr");
  EXPECT_EQ(Target->GetNameField(), u"a\\src\\app.txt") << "targets are renamed after the new folder";
  EXPECT_EQ(Target->GetCaption(), u"a\\src\\app.txt");
  Document->SetFileName("");
  EXPECT_EQ(Document->GetDesktop()->FileName, "");
}

// The caption is made once and kept: it must follow every change it is made from.
TEST_F(Documents, TargetCaptionFollowsItsFileItsFolderAndItsDocument) {
  Document->SetFileName("/data/a/project.qpr");
  TTestFileTarget* Target = AddTarget("/data/a/src/app.txt");
  EXPECT_EQ(Target->GetCaption(), u"src\\app.txt");
  // The field is written past SetFileName, so a kept caption has to be checked against the file
  // name it was made from.
  Target->FileName = "/data/a/other.txt";  // set as Assign sets it, without a rename
  EXPECT_EQ(Target->GetCaption(), u"other.txt");
  EXPECT_EQ(Target->GetName(), u"other.txt") << "the path is made from the caption";
  Document->SetFileName("/data/project.qpr");
  EXPECT_EQ(Target->GetCaption(), u"a\\other.txt");
  // The file name is the same but the folder has changed twice, so the caption for /data must not
  // be kept.
  Document->SetFileName("/data/a/project.qpr");
  EXPECT_EQ(Target->GetCaption(), u"other.txt") << "back in the first folder";

  // Another document in another folder, each its own.
  auto Other = QlCreate<TDocument>();
  Other->SetFileName("/data/b/project.qpr");
  auto Moved = QlCreate<TTestFileTarget>();
  TTestFileTarget* Second = Moved.get();
  // Named first and released after joining the document, as in AddTarget.
  Second->SetName(u"x");
  Second->SetDocument(Other.get());
  Moved.release();
  Second->SetFileName("/data/a/other.txt");
  // From /data/b the file is one folder up and then down into a.
  EXPECT_EQ(Second->GetCaption(), u"..\\a\\other.txt");
  // The caption made for the other document must not show up here, though both targets have the
  // same file name.
  EXPECT_EQ(Target->GetCaption(), u"other.txt");
  // Moves the target straight from one document to the other; the file name stays and the folder
  // it is seen from changes.
  Second->SetDocument(Document.get());
  EXPECT_EQ(Second->GetCaption(), u"other.txt") << "in the first document's folder";
  Second->SetDocument(nullptr);
  EXPECT_EQ(Second->GetCaption(), u"/data/a/other.txt") << "without a document: the file name itself";
  // It belongs to no document now, so the test has to free it.
  delete Second;
}

TEST_F(Documents, WithoutAViewEverythingIsIdle) {
  AddTarget("a.txt");
  TDocumentBookmark& Bookmark = Document->GetBookmark();
  // Filled by hand: without a view, saving must not overwrite these values and restoring must not
  // use them up.
  Bookmark.Path = {u"a.txt"};
  Bookmark.Row = 7;
  Document->SaveBookmark();
  Document->RestoreBookmark();
  EXPECT_EQ(Bookmark.Row, 7);
  EXPECT_EQ(Bookmark.Path.size(), 1u);
  EXPECT_FALSE(Document->GotoRow(nullptr, true, 1, true));
  EXPECT_EQ(Document->GetSelectedNode(), nullptr);
  EXPECT_EQ(Document->GetActiveTarget(), Document->GetTarget(0)) << "the only target is active without a view";
  // These calls have nothing to pass to and must return without touching a view.
  Document->InvalidateView();
  Document->RefreshGrid();
  Document->ReloadGrid();
  Document->NodeSelected();
  Document->UpdateStatusRow();
  Document->RunActiveTarget();  // never saved: says so in the log, builds nothing
  AddTarget("b.txt");
  // With two targets and no selection there is no telling which one is meant.
  EXPECT_EQ(Document->GetActiveTarget(), nullptr);
}

TEST_F(Documents, AttachedViewSelectsTheFirstLanguageAndExpandsTargets) {
  Document->AddLanguageById("de");
  Document->AddLanguageById("fr");
  TTestFileTarget* Target = AddTarget("a.txt");
  Target->FindOrCreateNode(u"Strings", &TTestFolder::StaticClass())->FindOrCreateNode(u"D", &TTestNode::StaticClass());
  TFakeView View(*Document);
  int Attached = 0;
  Document->OnViewAttach = [&](TQlObject*) { ++Attached; };
  Document->SetView(&View);
  EXPECT_EQ(Attached, 1);
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), 0);
  // Attaching selects the first language by itself, and the grid hears of it exactly once.
  ASSERT_EQ(View.Switches.size(), 1u);
  EXPECT_EQ(View.Switches[0].second, Document->GetLanguage(0));
  EXPECT_TRUE(Target->GetExpanded());
  // The target is opened, but the folder under it stays closed.
  EXPECT_FALSE(Target->GetNode(0)->GetExpanded()) << "one level only";

  // Tree and grid are disabled while the document loads, as rows and nodes may change under them,
  // and the tree is enabled again when it is idle.
  Document->SetState(dsLoading);
  EXPECT_FALSE(View.TreeEnabled);
  EXPECT_FALSE(View.GridEnabled);
  Document->SetState(dsIdle);
  EXPECT_TRUE(View.TreeEnabled);

  // The document has no file name yet, so the view is given the message that the project must be
  // saved first.
  Document->RunActiveTarget();
  EXPECT_EQ(View.Information, res::SSaveProjectFirst);
  Document->SetView(nullptr);
}

TEST_F(Documents, BookmarkFallsBackToWhatSurvives) {
  TTestFileTarget* Target = AddTarget("a.txt");
  TNode* Node = Target->FindOrCreateNode(u"Strings", &TTestFolder::StaticClass())->FindOrCreateNode(u"D", &TTestNode::StaticClass());
  TFakeView View(*Document);
  Document->SetView(&View);
  // Sets up what a user would have selected: node D, row 8 of 10, column 3.
  View.Selected = Node;
  View.RowCount = 10;
  View.RowIndex = 8;
  View.Column = 3;
  Document->SaveBookmark();
  EXPECT_EQ(View.Selected, nullptr) << "nothing stays selected while the tree changes";
  EXPECT_EQ(Document->GetBookmark().Path, (std::vector<WideString>{u"a.txt", u"Strings", u"D"}));
  EXPECT_EQ(Document->GetBookmark().Context, u"r8");

  // The node is gone and the grid has fewer rows: the deepest ancestor and the last row.
  Node->GetParent()->ClearNodes();
  View.RowCount = 4;
  // The path ends at Strings, since D is gone. No row has the context "r8" among r0 to r3, so the
  // row falls back from 8 to 3, the last one. The column still exists and is kept.
  Document->RestoreBookmark();
  EXPECT_EQ(View.Selected, Target->GetNode(0));
  EXPECT_EQ(View.RowIndex, 3);
  EXPECT_EQ(View.Column, 3);

  // Nothing selected at saving: the first target is selected afterwards.
  View.Selected = nullptr;
  Document->SaveBookmark();
  Document->RestoreBookmark();
  // For an empty path the fake view's SelectPath would pick the document, so the first target is
  // the document's own choice.
  EXPECT_EQ(View.Selected, Document->GetFirstTarget());
  Document->SetView(nullptr);
}

TEST_F(Documents, DeletingTargetsSelectsTheNeighbour) {
  for (const char* Name : {"a.txt", "b.txt", "c.txt"}) AddTarget(Name);
  TFakeView View(*Document);
  Document->SetView(&View);
  std::vector<WideString> Removed;
  Document->OnTargetRemoving = [&](TTarget* T) { Removed.push_back(T->GetNameField()); };

  // Nothing follows the last target, so the selection goes to the one before it, now at index 1.
  Document->DeleteTarget(2);
  EXPECT_EQ(View.Selected, Document->GetTarget(1)) << "the new last target";
  EXPECT_EQ(Removed, std::vector<WideString>{u"c.txt"});
  EXPECT_TRUE(Document->GetModified());
  // Here a target follows: b.txt moves from index 1 to 0 and is selected there.
  Document->DeleteTarget(0);
  EXPECT_EQ(View.Selected, Document->GetTarget(0)) << "the one that took its place";
  EXPECT_EQ(Document->GetTarget(0)->GetIndex(), 0);
  Document->DeleteTarget(0);
  // No neighbour is left after the last target.
  EXPECT_EQ(View.Selected, nullptr);
  EXPECT_EQ(Document->GetNodeCount(), 0);

  AddTarget("d.txt");
  // The fixture's UI answers the question with no and records its text. DeleteTarget above asked
  // nothing, as the count of one question shows.
  UI.Answer = false;
  View.Selected = Document->GetTarget(0);
  Document->RemoveSelectedTarget();
  EXPECT_EQ(Document->GetNodeCount(), 1) << "the question was answered no";
  ASSERT_EQ(UI.Questions.size(), 1u);
  EXPECT_EQ(UI.Questions[0], u"Are you sure that you want to remove the target \"d.txt\"?");
  Document->SetView(nullptr);
}

TEST_F(Documents, ClosingFreesTheTreeWithoutTargetEvents) {
  Document->AddLanguageById("de");
  TTestFileTarget* Target = AddTarget("a.txt");
  AddRow(*Target->FindOrCreateNode(u"N", &TTestNode::StaticClass()), u"X", u"x");
  // Declared before closing, so the handler could still write to it if it were called.
  int Removing = 0;
  Document->OnTargetRemoving = [&](TTarget*) { ++Removing; };
  // Close takes the document over, so the fixture's pointer is null from here on. Unlike
  // DeleteTarget, it must not report the targets as removed one by one.
  TDocument::Close(std::move(Document));
  EXPECT_EQ(Removing, 0);
}
