// The component tree and its geometry, texts, menus, inheritance and the form's checks.
#include "forms_test_support.h"

#include "document/languages.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "forms/common_controls.h"
#include "forms/graph_figures.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"
#include "forms/tool_status_bars.h"

namespace ql::testforms {
namespace {

// Counts ParentChanged calls.
class TCountingPanel : public TRadPanel {
  QL_CLASS(TCountingPanel, TRadPanel)

 public:
  // The base call runs first, so the count rises after the panel has handled the change itself.
  void ParentChanged() override {
    TRadPanel::ParentChanged();
    ++Changes;
  }
  int Changes = 0;
};

// Builds a component, names it and hands it to Parent. The move into AddChild passes ownership to
// the parent, so the returned pointer is a borrowed one that callers don't delete while the
// component is attached.
template <class T>
T* Child(TGraph& Parent, const char16_t* Name) {
  auto Component = CreateComponent<T>();
  Component->SetName(Name);
  return Parent.AddChild(std::move(Component));
}

TEST(ComponentTree, ParentChangesAndDottedNames) {
  auto Form = CreateComponent<TRadForm>();
  Form->SetName(u"Form1");
  auto* Panel = Child<TCountingPanel>(*Form, u"Panel1");
  auto* Button = Child<TRadButton>(*Panel, u"Button1");
  // Joining the form through AddChild counts as the one change so far.
  EXPECT_EQ(Panel->Changes, 1);
  Panel->SetParent(Form.get());
  EXPECT_EQ(Panel->Changes, 1);  // the same parent again changes nothing

  // GetName gives the path below the form, so the form itself contributes nothing: its name was
  // set to "Form1" and still reads as empty here, while the button gets "Panel1.Button1".
  EXPECT_EQ(Form->GetName(), u"");
  EXPECT_EQ(Panel->GetName(), u"Panel1");
  EXPECT_EQ(Button->GetName(), u"Panel1.Button1");
  // FindDescendant takes the bare name and searches below the direct children; the dotted path is
  // not needed.
  EXPECT_EQ(Form->FindDescendant(u"Button1"), Button);
  EXPECT_EQ(Form->FindChild(u"panel1"), nullptr);  // case-sensitive
  // The optional class narrows the look-up: Panel1 exists but is no TRadButton, so the result is
  // null.
  EXPECT_EQ(Form->FindChild(u"Panel1", &TRadButton::StaticClass()), nullptr);
  EXPECT_EQ(Button->GetForm(), Form.get());

  // A null parent takes the panel out of the form without freeing it. The index falls back to -1,
  // and the form no longer counts it.
  Panel->SetParent(nullptr);
  EXPECT_EQ(Panel->Changes, 2);
  EXPECT_EQ(Panel->GetIndex(), -1);
  EXPECT_EQ(Form->GetChildCount(), 0);
  delete Panel;  // detached: the caller owns it again
}

// Children are created in the order C, A, B with stored orders 2, 0, 1, so the sort in Loaded has
// real work to do and must give A, B, C.
TEST(ComponentTree, StoredZOrderSortsChildrenWhenLoaded) {
  auto Form = CreateComponent<TRadForm>();
  for (int32_t Order : {2, 0, 1}) {
    auto* C = Child<TRadPanel>(*Form, Order == 0 ? u"A" : Order == 1 ? u"B" : u"C");
    C->SetStoredZOrder(Order);
  }
  Form->Loaded();
  // After loading, the stored order and the position in the child list agree again.
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Form->GetChild(I)->GetStoredZOrder(), I);
    EXPECT_EQ(Form->GetChild(I)->GetIndex(), I);
  }
  // The front is the end of the child list: A moves from position 0 to position 2 but keeps its
  // stored order of 0. B slides down to position 0, and its index is renumbered to match.
  Form->GetChild(0)->BringToFront();
  EXPECT_EQ(Form->GetChild(2)->GetStoredZOrder(), 0);
  EXPECT_EQ(Form->GetChild(0)->GetIndex(), 0);
}

TEST(ComponentTree, GeometryWithoutViewIsTheIdentity) {
  auto Form = CreateComponent<TRadForm>();
  auto* Panel = Child<TRadPanel>(*Form, u"Panel1");
  Panel->SetBounds(20, 30, 100, 40);
  auto* Button = Child<TRadButton>(*Panel, u"Button1");
  Button->SetBounds(5, 6, 50, 10);
  // Each parent adds its client origin: the sizeable form's 4-pixel border, the panel's none.
  EXPECT_EQ(Panel->GetClientAbsLeft(), Form->GetLeft() + 4 + 20);
  // The panel has no border, so its client origin adds nothing beyond the button's own Left of 5.
  EXPECT_EQ(Button->GetAbsLeft(), Panel->GetClientAbsLeft() + 5);
  // Without a view there is neither scrolling nor scaling to apply, so view coordinates equal
  // absolute ones.
  EXPECT_EQ(Button->GetViewLeft(), Button->GetAbsLeft());
  EXPECT_EQ(Button->GetViewTop(), Button->GetAbsTop());
  EXPECT_EQ(Button->GetViewWidth(), 50);
  EXPECT_EQ(Button->GetTextWidth(u"measured", 0), 0);  // no look, no measuring

  // A width of -10 from Left 20 spans 10 to 20. Normalize keeps that span but expresses it with a
  // positive width: Left 10, Width 10. The height is already positive and stays 5.
  Button->SetBounds(20, 0, -10, 5);
  Button->Normalize();
  EXPECT_EQ(Button->GetLeft(), 10);
  EXPECT_EQ(Button->GetWidth(), 10);
  EXPECT_EQ(Button->GetHeight(), 5);
  EXPECT_TRUE(Button->IsOutsideParent() == false);
}

// Low is created before High but lies lower (Top 50 against 5), so the test tells stacking by
// position from stacking by creation order.
TEST(ComponentTree, AlignedChildrenStackByNativePosition) {
  auto Panel = CreateComponent<TRadPanel>();
  Panel->SetBounds(0, 0, 200, 100);
  auto* Low = Child<TRadPanel>(*Panel, u"Low");
  Low->SetAlign(alTop);
  Low->SetBounds(0, 50, 10, 10);
  auto* High = Child<TRadPanel>(*Panel, u"High");
  High->SetAlign(alTop);
  High->SetBounds(0, 5, 10, 20);
  auto* Bottom = Child<TRadPanel>(*Panel, u"Bottom");
  Bottom->SetAlign(alBottom);
  Bottom->SetBounds(0, 0, 10, 15);
  // Fill gets no bounds of its own; alClient gives it what the other three leave.
  auto* Fill = Child<TRadPanel>(*Panel, u"Fill");
  Fill->SetAlign(alClient);
  Panel->AlignControls();
  // High takes 0 to 20 and Low 20 to 30, both stretched to the panel's width. Bottom starts at 100
  // - 15 = 85, which leaves Fill the room from 30 to 85, a height of 55.
  EXPECT_EQ(High->GetTop(), 0);
  EXPECT_EQ(Low->GetTop(), 20);
  EXPECT_EQ(Low->GetWidth(), 200);
  EXPECT_EQ(Bottom->GetTop(), 85);
  EXPECT_EQ(Fill->GetTop(), 30);
  EXPECT_EQ(Fill->GetHeight(), 55);
  EXPECT_EQ(Fill->GetWidth(), 200);
}

TEST(ComponentTree, ToolBarPutsItsButtonsInOneRow) {
  auto Bar = CreateComponent<TRadToolBar>();
  auto* First = Child<TRadToolButton>(*Bar, u"B1");
  auto* Separator = Child<TRadToolButton>(*Bar, u"S1");
  // The style is set through the property's text form, by the name of the enumeration value.
  Separator->FindProperty(u"Style", nullptr)->SetText(u"tbsSeparator");
  auto* Last = Child<TRadToolButton>(*Bar, u"B2");
  EXPECT_EQ(First->GetToolBar(), Bar.get());
  Bar->AlignControls();
  // The row runs without gaps: the separator starts at 22 and is 8 wide, so the last button starts
  // at 30.
  EXPECT_EQ(First->GetLeft(), 0);
  EXPECT_EQ(Separator->GetLeft(), 22);
  EXPECT_EQ(Separator->GetWidth(), 8);
  EXPECT_EQ(Last->GetLeft(), 30);
  EXPECT_EQ(Last->GetHeight(), 23);
  EXPECT_EQ(Bar->GetInsetTop(), 2);  // ebTop without a border width
  EXPECT_EQ(Bar->GetInsetLeft(), 0);
}

// An ampersand marks the next character, whose case is kept ("Sa&ve" gives a small v). A doubled
// ampersand gives no accelerator, even when a single one follows later as in "A&&B&C", and neither
// does one at the very end.
TEST(ComponentTexts, AccelCharOfTheVisibleText) {
  struct Row {
    const char16_t* Text;
    WideChar Accel;
  } Rows[] = {{u"", 0},        {u"Save", 0},       {u"&Save", u'S'}, {u"Sa&ve", u'v'},
              {u"&&Save", 0},  {u"Save&", 0},      {u"A&&B&C", 0},   {u"&&&X", 0}};
  auto Button = CreateComponent<TRadButton>();
  for (const Row& R : Rows) {
    Button->SetStoredText(R.Text);
    EXPECT_EQ(Button->GetAccelChar(), R.Accel) << WideToUtf8(R.Text);
  }
}

TEST(ComponentTexts, VisibilityOfExcludedAndNonVisualComponents) {
  auto Label = CreateComponent<TRadLabel>();
  auto Timer = CreateComponent<TRadTimer>();
  EXPECT_TRUE(Label->IsVisible());
  EXPECT_TRUE(Timer->IsVisible());
  // Hiding components affects the timer, which has no visual form of its own, but not the label,
  // which is a control.
  GraphSettings().Set(goShowComponents, false);
  EXPECT_FALSE(Timer->IsVisible());
  EXPECT_TRUE(Label->IsVisible());
  // Exclusion hides even a visual control, whatever the setting says.
  Label->SetExcluded(true);
  EXPECT_FALSE(Label->IsVisible());
  // The settings are shared state, so they are put back before another test reads them.
  ResetGraphSettings();
}

// The tab wins over a backspace: "A\bB\tCtrl+X" is cut at the tab and keeps the backspace in its
// caption. A shortcut text that can't be read is still cut off, with 0 as the shortcut. The
// modifiers add up, so Shift+Ctrl is 0x2000 + 0x4000 = 0x6000.
TEST(Menus, SplitCaptionAtTabOrBackspace) {
  struct Row {
    const char16_t* Text;
    const char16_t* Caption;
    uint16_t ShortCut;
  } Rows[] = {
      {u"&Open\tCtrl+O", u"&Open", 0x4000 + 'O'},
      {u"&Help\bF1", u"&Help", 0x70},
      {u"Plain", u"Plain", 0},
      {u"A\bB\tCtrl+X", u"A\bB", 0x4000 + 'X'},
      {u"Save\tShift+Ctrl+S", u"Save", 0x6000 + 'S'},
      {u"Go\tctrl+pgdn", u"Go", 0x4000 + 0x22},
      {u"Odd\tCtrl+", u"Odd", 0},
      {u"Odd\tNonsense", u"Odd", 0},
      {u"Tab at end\t", u"Tab at end", 0},
      // Keys named through the keyboard layout, as the document model's fields read them.
      {u"Equals\tCtrl+=", u"Equals", 0x4000 + 0xBB},
      {u"Plus\tNum +", u"Plus", 0x6B},
      {u"Bracket\tShift+[", u"Bracket", 0x2000 + 0xDB},
  };
  for (const Row& R : Rows) {
    WideString Caption;
    // Starts at a value that no row expects, so a row expecting 0 passes only if the function
    // really writes it.
    uint16_t ShortCut = 1;
    SplitMenuCaption(R.Text, Caption, ShortCut);
    EXPECT_EQ(Caption, R.Caption) << WideToUtf8(R.Text);
    EXPECT_EQ(ShortCut, R.ShortCut) << WideToUtf8(R.Text);
  }
}

// A timer sits between the two items, so item indexes differ from child indexes: Third is child 2
// but item 1. An index past the last item gives null.
TEST(Menus, ItemsCountOnlyMenuItemChildren) {
  auto Menu = CreateComponent<TRadMainMenu>();
  auto* First = Child<TRadMenuItem>(*Menu, u"First");
  Child<TRadTimer>(*Menu, u"Timer1");
  auto* Third = Child<TRadMenuItem>(*Menu, u"Third");
  EXPECT_EQ(Menu->GetItemCount(), 2);
  EXPECT_EQ(Menu->GetItem(0), First);
  EXPECT_EQ(Menu->GetItem(1), Third);
  EXPECT_EQ(Menu->GetItem(2), nullptr);
  EXPECT_EQ(Third->GetMenu(), Menu.get());
  EXPECT_FALSE(Third->GetVisible());
  EXPECT_TRUE(Menu->GetVisible());
}

// Starts each test with a document holding one target and an empty form node named "Derived";
// tests that need a second form add it under the same target.
class FormDocuments : public FormsTest {
 protected:
  // Reads Xml into Form the way a project load does. Loading state is set anew on every call
  // because the previous one left the document idle, and the parsed XML stays alive until the form
  // has read its tag.
  void ReadForm(TRadForm& Form, const std::string& Xml) {
    F.Document->SetState(dsLoading);
    TParsedXml Parsed = ParseXml(Xml);
    Form.ReadFromTag(Parsed.Root());
    F.Document->SetState(dsIdle);
  }
  TFormFixture F = MakeFormDocument("Derived");
};

// Derived stores Panel1 without any values, while Base has values, a button inside the panel and
// an edit beside it. Merging must supply all of these, and unmerging must leave Derived as it was.
TEST_F(FormDocuments, MergingAnAncestorAndTakingItOutAgain) {
  auto BaseNode = QlCreate<TFormTestNode>();
  BaseNode->SetName(u"Base");
  // The raw pointer is taken before the release. SetParent makes the target the owner, so the
  // unique_ptr must then let go or the node would be freed twice.
  TFormTestNode* Base = BaseNode.get();
  BaseNode->SetParent(F.Target);
  BaseNode.release();
  ReadForm(Base->Form(), R"(<form name="Base" class="TRadForm">
      <component name="Panel1" class="TRadPanel" bevelwidth="3">
        <row name="Caption">Base caption</row>
        <component name="Button1" class="TRadButton"/>
      </component>
      <component name="Edit1" class="TRadEdit"/>
    </form>)");
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm" prefix="cpInherited" ancestor="Base">
      <component name="Panel1" class="TRadPanel" prefix="cpInherited"/>
    </form>)");
  Base->Form().Loaded();
  // Both forms are read before either is loaded, and afterwards the ancestor name "Base" has
  // become a pointer to that form.
  F.Form().Loaded();
  ASSERT_EQ(F.Form().GetAncestor(), &Base->Form());
  // Taken before the merge, as the reference for what saving a merged form must still write.
  const std::string Before = ToXml(F.Form());

  F.Form().MergeAncestors();
  auto* Panel = dynamic_cast<TRadPanel*>(F.Form().FindChild(u"Panel1"));
  ASSERT_NE(Panel, nullptr);
  // Derived stores no bevel width or caption for the panel, so both come from Base.
  EXPECT_EQ(Panel->GetBevelWidth(), 3);
  EXPECT_EQ(Panel->GetCaptionLink()->GetNative(), u"Base caption");
  auto* Edit = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"Edit1"));
  ASSERT_NE(Edit, nullptr);
  // Edit1 and Button1 exist in Base alone, so the merge adds copies and marks them cpCopied.
  EXPECT_EQ(Edit->GetPrefix(), cpCopied);
  auto* Button = dynamic_cast<TRadComponent*>(Panel->FindChild(u"Button1"));
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->GetPrefix(), cpCopied);
  // Copies and borrowed values are never written.
  EXPECT_EQ(ToXml(F.Form()), Before);

  // Copies go away and borrowed values are withdrawn. Panel1 belongs to Derived itself, so the
  // Panel pointer stays valid, with its bevel width back at 1 and a null caption.
  F.Form().UnmergeAncestors();
  EXPECT_EQ(F.Form().FindChild(u"Edit1"), nullptr);
  EXPECT_EQ(Panel->GetChildCount(), 0);
  EXPECT_EQ(Panel->GetBevelWidth(), 1);
  EXPECT_TRUE(Panel->GetCaptionLink()->IsNull());
  // Base keeps its own button under its own panel, which shows that the merge copied components
  // rather than moving them.
  EXPECT_EQ(Base->Form().FindDescendant(u"Button1")->GetParent(), Base->Form().FindChild(u"Panel1"));
}

// Other names Derived as its ancestor and Derived names Other, so following ancestors without a
// check would never end. Reaching the last line is the main proof.
TEST_F(FormDocuments, FormInheritingFromItselfThroughAnotherDoesNotLoop) {
  auto OtherNode = QlCreate<TFormTestNode>();
  OtherNode->SetName(u"Other");
  TFormTestNode* Other = OtherNode.get();
  OtherNode->SetParent(F.Target);
  OtherNode.release();
  ReadForm(Other->Form(), R"(<form name="Other" class="TRadForm" prefix="cpInherited" ancestor="Derived"/>)");
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm" prefix="cpInherited" ancestor="Other"/>)");
  Other->Form().Loaded();
  F.Form().Loaded();
  F.Form().MergeAncestors();
  F.Form().UnmergeAncestors();
  EXPECT_EQ(F.Form().GetChildCount(), 0);
}

TEST_F(FormDocuments, RightToLeftLanguageMirrorsNativeLeft) {
  F.Document->AddLanguageById("ar");
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm">
      <component name="Panel1" class="TRadPanel">
        <row name="Width">300</row>
        <component name="Button1" class="TRadButton">
          <row name="Left">10</row>
          <row name="Width">50</row>
        </component>
      </component>
    </form>)");
  auto* Button = dynamic_cast<TRadControl*>(F.Form().FindDescendant(u"Button1"));
  ASSERT_NE(Button, nullptr);
  F.Document->SelectLanguage(0);
  // Mirroring depends on a current language that reads right to left, so the test stops here if
  // that is not the case.
  ASSERT_TRUE(F.Document->GetCurrentLanguage() && F.Document->GetCurrentLanguage()->GetBiDiMode() == 1);
  // The left edge is measured from the other side of the panel: 300 - 10 - 50 = 240.
  EXPECT_EQ(Button->GetNativeLeft(), 240);
  // Mirroring is for display: the project stores the value it read, save after save.
  const TRow* LeftRow = Button->GetLeftLink()->GetRow();
  ASSERT_NE(LeftRow, nullptr);
  EXPECT_EQ(LeftRow->GetNative()->GetStoredText(), u"10");
  const std::string Saved = ToXml(F.Form());
  EXPECT_NE(Saved.find(">10<"), std::string::npos) << Saved;
  EXPECT_EQ(Saved.find(">240<"), std::string::npos) << Saved;
  // Showing natives turns the mirroring off although the Arabic language is still selected.
  F.Document->SetShowNatives(true);
  EXPECT_EQ(Button->GetNativeLeft(), 10);
}

TEST_F(FormDocuments, ClientWidthDecidesTheWidth) {
  F.Document->AddLanguageById("de");
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm">
      <component name="Panel1" class="TRadPanel" borderwidth="5">
        <row name="ClientWidth">200</row>
        <row name="Width">999</row>
      </component>
    </form>)");
  // With a language selected, the later change of bounds is kept as a translation and leaves the
  // native values alone.
  F.Document->SelectLanguage(0);
  auto* Panel = dynamic_cast<TRadControl*>(F.Form().FindChild(u"Panel1"));
  ASSERT_NE(Panel, nullptr);
  // The stored Width of 999 loses to the client width: 200 plus a border of 5 on both sides is
  // 210.
  EXPECT_EQ(Panel->GetWidth(), 210);  // client width + the insets of the border
  EXPECT_EQ(Panel->GetNativeClientWidth(), 200);
  EXPECT_FALSE(Panel->HasClientHeight());
  // The new width is stored where the old one came from. 260 less the insets of 10 becomes a
  // translated client width of 250, and the Width link stays untranslated.
  Panel->SetBounds(Panel->GetLeft(), Panel->GetTop(), 260, Panel->GetHeight());
  EXPECT_TRUE(Panel->GetClientWidthLink()->IsTranslated());
  EXPECT_FALSE(Panel->GetWidthLink()->IsTranslated());
  EXPECT_EQ(Panel->GetClientWidth(), 250);
  // Dropping the translation brings back the native client width of 200.
  Panel->RevertBounds(false);
  EXPECT_EQ(Panel->GetClientWidth(), 200);
}

TEST_F(FormDocuments, TranslatedSizesAndTheirRevert) {
  F.Document->AddLanguageById("de");
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm">
      <component name="Button1" class="TRadButton">
        <row name="Caption"><native>Go</native><lang id="de">Los</lang></row>
        <row name="Left">10</row>
        <row name="Width">80</row>
      </component>
    </form>)");
  F.Document->SelectLanguage(0);
  auto* Button = dynamic_cast<TRadButton*>(F.Form().FindChild(u"Button1"));
  ASSERT_NE(Button, nullptr);
  // A smaller size is dropped at once unless the editor may reduce sizes.
  GraphSettings().Set(goCanReduce, false);
  // 60 is below the native 80, so the button keeps 80; the 90 set next is larger and is accepted.
  Button->GetWidthLink()->SetTranslation(60);
  EXPECT_EQ(Button->GetWidth(), 80);
  Button->GetWidthLink()->SetTranslation(90);
  EXPECT_EQ(Button->GetWidth(), 90);
  Button->GetLeftLink()->SetTranslation(12);
  EXPECT_TRUE(Button->IsPositionChanged());
  // The caption back at its native text takes the bounds back too.
  Button->GetCaptionLink()->ClearTranslation();
  EXPECT_TRUE(Button->AreBoundsUnchanged());
  EXPECT_EQ(Button->GetWidth(), 80);
  EXPECT_EQ(Button->GetLeft(), 10);
}

// The two components differ in name and class and share only the native caption "Name", so the
// translation has to find its new home by text.
TEST_F(FormDocuments, StaleComponentsHandTheirTranslationsToNewOnes) {
  F.Document->AddLanguageById("de");
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm">
      <component name="Old1" class="TRadLabel">
        <row name="Caption"><native>Name</native><lang id="de">Name (de)</lang></row>
      </component>
      <component name="New1" class="TRadEdit" status="0">
        <row name="Caption">Name</row>
      </component>
    </form>)");
  F.Document->SelectLanguage(0);
  auto* Old = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"Old1"));
  auto* New = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"New1"));
  ASSERT_TRUE(Old && New);
  // Status "0" in the XML reads as rsNew, which marks the component as a candidate for taking over
  // translations.
  ASSERT_EQ(New->GetStatus(), rsNew);
  Old->SetStale(true);
  // Translations are handed over before the stale component leaves the form, so Old must not be
  // used after this call.
  F.Form().RemoveStaleComponents();
  EXPECT_EQ(F.Form().FindChild(u"Old1"), nullptr);
  ASSERT_NE(New->GetCaptionLink()->GetRow(), nullptr);
  EXPECT_TRUE(New->GetCaptionLink()->IsTranslated());
  EXPECT_EQ(New->GetVisibleText(), u"Name (de)");
}

// A rescan has three steps: BeginScan, a MarkUsed for every component met, and EndScan, which
// turns the rest to rsUnused. Removal is a separate call.
TEST_F(FormDocuments, RescanFreesComponentsItDidNotMeet) {
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm">
      <component name="Panel1" class="TRadPanel">
        <component name="Button1" class="TRadButton"/>
        <component name="Button2" class="TRadButton"/>
      </component>
    </form>)");
  F.Form().BeginScan();
  auto* Panel = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"Panel1"));
  // The panel needs its own mark; here both it and Button2 are marked explicitly.
  Panel->MarkUsed();
  Panel->FindChildComponent(u"Button2", {})->MarkUsed();
  F.Form().EndScan();
  // Button1 is flagged but still present, so it can be inspected until RemoveUnused runs.
  EXPECT_EQ(Panel->FindChildComponent(u"Button1", {})->GetStatus(), rsUnused);
  F.Form().RemoveUnused();
  ASSERT_EQ(Panel->GetChildCount(), 1);
  EXPECT_EQ(Panel->GetChild(0)->GetNameField(), u"Button2");
  // Button2 moves up from index 1 to 0 once its neighbour is gone.
  EXPECT_EQ(Panel->GetChild(0)->GetIndex(), 0);
}

// Children that are figures, not components, are passed over by the look-ups of components.
TEST_F(FormDocuments, FiguresAmongChildrenAreNoComponents) {
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm">
      <component name="Panel1" class="TRadPanel">
        <component name="Button1" class="TRadButton"/>
      </component>
    </form>)");
  auto* Panel = F.Form().GetChildComponent(0);
  ASSERT_NE(Panel, nullptr);
  TGraph* Shape = Panel->AddChild(std::make_unique<TGraphRectangle>());
  // Puts the figure ahead of the button, so look-ups that walk the children meet it first.
  Shape->SetIndex(0);
  ASSERT_EQ(Panel->GetChild(0), Shape);
  // The index counts all children, figures included, and a figure's position gives null. The
  // button is therefore found at 1, unlike menu items, which are numbered among themselves.
  EXPECT_EQ(Panel->GetChildComponent(0), nullptr);
  EXPECT_EQ(Shape->AsControl(), nullptr);
  TRadComponent* Button = Panel->GetChildComponent(1);
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->AsControl(), static_cast<TGraph*>(Button));
  EXPECT_EQ(Panel->FindChildComponent(u"Button1", {}), Button);
  EXPECT_EQ(Button->GetName(), u"Panel1.Button1");
  // The finder must agree with FindChildComponent and get past the figure as well.
  TChildComponentFinder Finder;
  EXPECT_EQ(Finder.Find(*Panel, u"Button1", {}), Button);
}

// The type names of A1 and A2 differ only in case and count as one, so a single hint is expected.
// The frame is an inline component (cpInline) and is not reported, although its class is the same
// default control.
TEST_F(FormDocuments, UnknownComponentsAreReportedOncePerTypeName) {
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm" type="TDerivedForm">
      <component name="A1" class="TRadDefaultControl" type="TFancyGrid"/>
      <component name="A2" class="TRadDefaultControl" type="TFANCYGRID"/>
      <component name="Frame1" class="TRadDefaultControl" type="TMyFrame" prefix="cpInline"/>
    </form>)");
  TRadForm::ReportUnknownComponents(*F.Document);
  EXPECT_EQ(Task->Hints(), 1);
  bool Found = false;
  // Searches the whole log, since the position of the message among other lines is not fixed.
  for (int I = 0; I < Task->Log().Count(); ++I)
    Found = Found || Task->Log().GetString(I).find(u"Unknown component TFancyGrid in form TDerivedForm") !=
                         WideString::npos;
  EXPECT_TRUE(Found);
  EXPECT_EQ(Task->Messages().Count(), 1);
}

// The registration of the form components installs the report at the end of every scan.
TEST_F(FormDocuments, ScanEndsWithTheUnknownComponentReport) {
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm" type="TDerivedForm">
      <component name="A1" class="TRadDefaultControl" type="TFancyGrid"/>
    </form>)");
  // Without the hook the scan has nothing to call, so this is checked before the scan runs.
  ASSERT_TRUE(GetScanHooks().ReportUnknownComponents);
  ScanAll(*F.Document);
  EXPECT_EQ(Task->Messages().Count(), 1);
  bool Found = false;
  for (int I = 0; I < Task->Log().Count(); ++I)
    Found = Found || Task->Log().GetString(I).find(u"Unknown component TFancyGrid") != WideString::npos;
  EXPECT_TRUE(Found);
  // Unregistering must also clear the hook, or a later scan would still call into the form
  // components. It comes last because the test needs the registration until then.
  UnregisterFormComponents();
  EXPECT_FALSE(GetScanHooks().ReportUnknownComponents);
}

// TRadButton is a class of its own rather than the default control, so nothing is logged and no
// message appears.
TEST_F(FormDocuments, NoUnknownComponentsNoReport) {
  ReadForm(F.Form(), R"(<form name="Derived" class="TRadForm"><component name="B1" class="TRadButton"/></form>)");
  TRadForm::ReportUnknownComponents(*F.Document);
  EXPECT_EQ(Task->Log().Count(), 0);
  EXPECT_EQ(Task->Messages().Count(), 0);
}

}  // namespace
}  // namespace ql::testforms
