// Dialog controls becoming form components: classes by window class and style, names from ids
// and counters, rescans that find the same components again, and z-order.
#include <algorithm>
#include <iterator>
#include <string>

#include "forms/control_variants.h"
#include "forms/dialog_pictures.h"
#include "forms/list_controls.h"
#include "forms/standard_controls.h"
#include "targets/windows/win_form.h"
#include "targets/windows/win_nodes.h"
#include "win_test_support.h"

namespace ql::wintest {

// Builds a processing document with one language, one Windows target and one dialog node, then
// lets each test push template controls into that node's form through Add and read back what came
// out. Tests about names and rescans wrap their Add calls in BeginScan and FinishControls, while
// the class table and z-order tests call Add directly. Ownership runs through Document, so Target
// and Node are borrowed pointers that hold only until TearDown.
class DialogControls : public WinTest {
 protected:
  // The base set-up runs first, and "de" is the one language added, so translation index 0 in the
  // tests means German. Owned must be released straight after SetDocument, or both it and the
  // document would delete the target.
  void SetUp() override {
    WinTest::SetUp();
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->SetState(dsProcessing);  // links take rows as in a scan
    auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
    Target = Owned.get();
    Target->SetDocument(Document.get());
    Owned.release();  // the document owns it now
    Node = static_cast<TWinBinaryDialogNode*>(
        Target->FindOrCreateNode(u"100", &TWinBinaryDialogNode::StaticClass()));
  }
  // Resetting Document here destroys it before the base class tears down; left to the fixture's
  // destructor, it would go afterwards.
  void TearDown() override {
    Document.reset();
    WinTest::TearDown();
  }

  TWinForm& Form() const { return Node->GetForm(); }
  // Gives each control the same four numbers 14, 50, 7, 7, so results differ only by class,
  // styles, title, id and name. AddControl takes the extended style before the style and the
  // ordinal before the title, unlike the parameters here, so keep the reordering when changing
  // either list.
  TRadControl* Add(int Index, const char* Class, uint32_t Style, uint32_t Id, const WideString& Title = u"x",
                   int32_t TitleOrdinal = 0, const WideString& Name = {}, uint32_t ExStyle = 0) {
    return Form().AddControl(Index, Class, 14, 50, 7, 7, ExStyle, Style, TitleOrdinal, Title, Id, Name);
  }
  static WideString Prop(const TItem& Item, const char16_t* Name) {
    const TProperty* Property = Item.FindProperty(Name, nullptr);
    return Property ? Property->GetText() : u"<none>";
  }

  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Target = nullptr;
  TWinBinaryDialogNode* Node = nullptr;
};

TEST_F(DialogControls, ClassesAndSettingsByWindowClassAndStyle) {
  struct Row {
    const char* Case;
    const char* Class;
    // The low style bits mean different things per window class: 7 is a group box on a button but
    // a black frame on a static. In the left-text check box row, 0x50010023 holds type 3, an
    // automatic check box, plus 0x20 for text on the left, hence taLeftJustify.
    uint32_t Style;
    const char* Component;
    // Null when the row checks only the component class; Value is then null too and isn't read.
    const char16_t* Property;
    const char16_t* Value;
  } Rows[] = {
      {"default push button", "button", 0x50010001, "TRadButton", u"Default", u"1"},
      {"multiline push button", "Button", 0x50012000, "TRadButton", u"WordWrap", u"1"},
      {"auto radio button", "button", 0x50010009, "TRadRadioButton", u"PushLike", u"0"},
      {"group box by style", "button", 0x50000007, "TRadGroupBox", nullptr, nullptr},
      {"left-text check box", "button", 0x50010023, "TRadCheckBox", u"Alignment", u"taLeftJustify"},
      {"read-only edit", "edit", 0x50810800, "TRadEdit", u"ReadOnly", u"1"},
      {"centred label", "static", 0x50000001, "TRadLabel", u"Alignment", u"taCenter"},
      {"simple label keeps no wrap", "static", 0x5000000C, "TRadLabel", u"WordWrap", u"0"},
      {"etched frame", "static", 0x50000010, "TRadFramePicture", u"Kind", u"skEtched"},
      {"gray rectangle", "static", 0x50000005, "TRadRectanglePicture", u"Kind", u"skGray"},
      {"drop-down list", "COMBOBOX", 0x50010003, "TRadComboBox", u"Style", u"csDropDownList"},
      {"vertical scroll bar", "scrollbar", 0x50000001, "TRadScrollBar", u"Kind", u"sbVertical"},
      {"list view", "SysListView32", 0x50010001, "TRadListView", nullptr, nullptr},
      {"unknown class", "QuilloryGauge", 0x50000000, "TRadDefaultControl", nullptr, nullptr},
      {"link text", "SysLink", 0x50010000, "TRadLinkLabel", u"AutoSize", u"0"},
      {"borderless list view", "SysListView32", 0x50010001, "TRadListView", u"ClientEdge", u"0"},
      {"list view with a border", "SysListView32", 0x50810003, "TRadListView", u"BorderStyle", u"bsSingle"},
      {"report list view", "SysListView32", 0x50010001, "TRadListView", u"ViewStyle", u"vsReport"},
      // The dialog manager gives a control's WS_BORDER a sunken edge (a list view draws its own line).
      {"bordered static", "static", 0x50800000, "TRadLabel", u"ClientEdge", u"1"},
      {"bordered push button", "button", 0x50810000, "TRadButton", u"ClientEdge", u"1"},
      {"bordered check box", "button", 0x50810003, "TRadCheckBox", u"ClientEdge", u"1"},
      {"script push box", "PUSHBOX", 0x50010000, "TRadButton", u"Default", u"0"},
      {"three-state check box", "STATE3", 0x50010005, "TRadCheckBox", nullptr, nullptr},
      {"Borland button", "BorBtn", 0x50010001, "TRadButton", u"Default", u"1"},
      {"Borland check box", "BorCheck", 0x50010003, "TRadCheckBox", nullptr, nullptr},
      {"Borland radio button", "BorRadio", 0x50011004, "TRadRadioButton", u"PushLike", u"1"},
      {"Borland static", "BorStatic", 0x50000002, "TRadLabel", u"Alignment", u"taRightJustify"},
      {"Borland shade", "BorShade", 0x50000000, "TRadShade", nullptr, nullptr},
      {"rich edit", "RICHEDIT", 0x50800000, "TRadEdit", u"ClientEdge", u"1"},
      {"hot key", "msctls_hotkey32", 0x50000000, "TRadEdit", nullptr, nullptr},
      {"extended combo box", "ComboBoxEx32", 0x50010001, "TRadComboBox", u"Style", u"csSimple"},
      {"script icon", "ICON", 0x50000003, "TRadIconPicture", nullptr, nullptr},
      {"animation", "SysAnimate32", 0x50010000, "TRadAnimate", nullptr, nullptr},
      {"IP address", "SysIPAddress32", 0x50010000, "TRadIPAddress", nullptr, nullptr},
      {"black frame", "static", 0x50000007, "TRadFramePicture", u"Kind", u"skBlack"},
      {"metafile", "static", 0x5000000F, "TRadMetafilePicture", nullptr, nullptr},
      {"sunken label", "static", 0x50001000, "TRadLabel", u"StaticEdge", u"1"},
      {"vertical track bar", "msctls_trackbar32", 0x50000012, "TRadTrackBar", u"Orientation", u"trVertical"},
  };
  int Index = 0;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    // Index is both the template position and the offset of the id, so the rows get distinct ids
    // from 1000 upwards, clear of the 2000 and 2001 used below.
    TRadControl* Control = Add(Index, R.Class, R.Style, 1000 + Index);
    ++Index;
    EXPECT_STREQ(Control->ClassName(), R.Component);
    // The window class must survive exactly as spelled in the template, so "Button" and "button"
    // stay different here although both give a TRadButton.
    EXPECT_EQ(Control->GetTypeName(), R.Class);
    if (R.Property) {
      EXPECT_EQ(Prop(*Control, R.Property), R.Value);
    }
  }
  // 0x58000000 is the usual 0x50000000 plus WS_DISABLED, 0x08000000.
  TRadControl* Disabled = Add(Index, "button", 0x58000000, 2000);
  EXPECT_FALSE(Disabled->GetEnabled());
  // The style has no WS_BORDER, so the client edge can come only from the extended style 0x200,
  // WS_EX_CLIENTEDGE.
  TRadControl* Edged = Add(Index + 1, "edit", 0x50000000, 2001, u"", 0, {}, 0x200);
  EXPECT_EQ(Prop(*Edged, u"ClientEdge"), u"1");
}

TEST_F(DialogControls, NamesFromIdsAndCounters) {
  Form().BeginScan();
  EXPECT_EQ(Add(0, "button", 0x50010000, 1001)->GetNameField(), u"1001");
  // The plain name "1001" is already taken in this scan, so the second control gets "#", the id
  // and a counter: "#" + "1001" + "1".
  EXPECT_EQ(Add(1, "button", 0x50010000, 1001)->GetNameField(), u"#10011");
  // An id of -1 means no id, whether it arrives as 16 bits or, in the next call, as 32. Both fall
  // back to the window class and share its counter, giving 1 and then 2.
  EXPECT_EQ(Add(2, "static", 0x50000000, 0xFFFF)->GetNameField(), u"#static1");
  EXPECT_EQ(Add(3, "static", 0x50000000, 0xFFFFFFFFu)->GetNameField(), u"#static2");
  // The textual name "-1" also counts as no id, and LTEXT has a counter of its own, apart from
  // static.
  EXPECT_EQ(Add(4, "LTEXT", 0x50020000, 0, u"a", 0, u"-1")->GetNameField(), u"#LTEXT1");
  EXPECT_EQ(Add(5, "LTEXT", 0x50020000, 0, u"b", 0, u"IDC_NAMED")->GetNameField(), u"IDC_NAMED");
  // Style type 0xE is a bitmap, and the title ordinal 5 names its resource. The static counter
  // goes on to 3, and the picture is appended to the name.
  TRadControl* Bitmap = Add(6, "static", 0x5000000E, 0xFFFF, u"", 5);
  EXPECT_EQ(Bitmap->GetNameField(), u"#static3<bitmap#5>");
  EXPECT_EQ(Prop(*Bitmap, u"BitmapName"), u"5");
  Form().FinishControls();
  ASSERT_EQ(Form().GetChildCount(), 7);

  // A rescan finds every component again under the same name.
  std::vector<TGraph*> Before;
  // The pointers are kept for comparing addresses only and aren't dereferenced after the rescan.
  for (int I = 0; I < Form().GetChildCount(); ++I) Before.push_back(Form().GetChild(I));
  // The calls repeat in the same order because counter names depend on it: swapping two statics
  // without ids would swap "#static1" and "#static2".
  Form().BeginScan();
  Add(0, "button", 0x50010000, 1001);
  Add(1, "button", 0x50010000, 1001);
  Add(2, "static", 0x50000000, 0xFFFF);
  Add(3, "static", 0x50000000, 0xFFFFFFFFu);
  Add(4, "LTEXT", 0x50020000, 0, u"a", 0, u"-1");
  Add(5, "LTEXT", 0x50020000, 0, u"b", 0, u"IDC_NAMED");
  Add(6, "static", 0x5000000E, 0xFFFF, u"", 5);
  Form().FinishControls();
  // Seven children again, each found in Before, means nothing was added or replaced; their order
  // isn't checked.
  ASSERT_EQ(Form().GetChildCount(), 7);
  for (int I = 0; I < Form().GetChildCount(); ++I)
    EXPECT_NE(std::find(Before.begin(), Before.end(), Form().GetChild(I)), Before.end());
}

TEST_F(DialogControls, ChangedClassKeepsTheTranslation) {
  Form().BeginScan();
  TRadControl* Label = Add(0, "static", 0x50000000, 1001, u"Hello");
  TRow* Row = Label->GetTextRow();
  ASSERT_NE(Row, nullptr);
  TTranslation* German = Row->GetTranslation(0);
  // The value is created before GetValue is used to write the text.
  German->CreateValue();
  German->GetValue()->SetText(u"Hallo");
  Form().FinishControls();

  Form().BeginScan();
  // Same id and title but another window class, so a TRadButton has to take the place of the
  // TRadLabel.
  TRadControl* Button = Add(0, "button", 0x50010000, 1001, u"Hello");
  Form().FinishControls();
  // A single child shows that the old label has left the form, so Label, Row and German aren't
  // used from here on.
  ASSERT_EQ(Form().GetChildCount(), 1);
  EXPECT_EQ(Form().GetChild(0), Button);
  EXPECT_STREQ(Button->ClassName(), "TRadButton");
  EXPECT_EQ(Button->GetNameField(), u"1001");
  ASSERT_NE(Button->GetTextRow(), nullptr);
  // Read through the button's own row, which shows that the translation is reachable from the new
  // component.
  const TField* Moved = Button->GetTextRow()->GetTranslation(0)->GetValue();
  ASSERT_NE(Moved, nullptr);
  EXPECT_EQ(Moved->GetText(), u"Hallo");
}

// Groups, pictures and controls of unknown classes go behind the others, each class in its template
// order: a white rectangle declared first stays under the controls laid over it.
TEST_F(DialogControls, GroupsAndPicturesGoBehindInTheirTemplateOrder) {
  const struct {
    const char* Class;
    uint32_t Style;
  } Template[] = {
      {"edit", 0x50810000},         // 1: in front
      {"static", 0x50800006},       // 2: white rectangle
      {"RichEdit20W", 0x50000800},  // 3: unknown class
      {"static", 0x50000000},       // 4: label, keeps its place
      {"static", 0x50000007},       // 5: black frame
      {"button", 0x50000007},       // 6: group box, behind all
      {"RichEdit20W", 0x50000804},  // 7: unknown class
      {"button", 0x50000007},       // 8: group box
  };
  // Ids run from 1 to 8 in template order, so each name is the number in the table's comments.
  for (int I = 0; I < static_cast<int>(std::size(Template)); ++I)
    Add(I, Template[I].Class, Template[I].Style, static_cast<uint32_t>(I + 1));
  Form().ArrangeZOrder();
  std::string Order;
  // Child 0 lies furthest back and the last child is in front.
  for (int I = 0; I < Form().GetChildCount(); ++I) Order += WideToUtf8(Form().GetChild(I)->GetNameField()) + ",";
  // Group boxes 6 and 8 come first, then pictures and unknown classes together as 2, 3, 5, 7, both
  // in template order. The remaining controls run the other way, 4 before 1, which leaves the
  // first declared control on top.
  EXPECT_EQ(Order, "6,8,2,3,5,7,4,1,");
}

}  // namespace ql::wintest
