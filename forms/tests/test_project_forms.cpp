// Projects that hold forms: a stored form with nested components loads, writes back as it was
// read, and gives its rows the context paths of the components and their sub-items.
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "forms_test_support.h"

#include "document/rows.h"
#include "forms/header_controls.h"
#include "forms/image_list.h"
#include "forms/nonvisual_components.h"
#include "forms/standard_controls.h"
#include "forms/list_view.h"
#include "forms/rad_menus.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"

namespace ql::testforms {
namespace {

// The target element of the project, exactly as the writer lays it out.
const char* const TargetElement = R"(<target name="app.frm" class="TFormTestTarget" native="en" filename="app.frm" date="18991230000000">
  <node name="Form1" class="TFormTestNode">
    <form name="Form1" class="TRadForm" type="TForm1" menu="MainMenu1">
      <row name="Caption">
        <native>Main window</native>
        <lang id="de">Hauptfenster</lang>
      </row>
      <row name="Height">300</row>
      <row name="Hint">A generic row</row>
      <row name="Width">400</row>
      <component name="Panel1" class="TRadPanel" type="TPanel" align="alTop">
        <row name="Caption">Panel</row>
        <component name="Button1" class="TRadButton" type="TButton" default="1">
          <row name="Caption">
            <native>&amp;OK</native>
            <lang id="de" status="3">&amp;Ja</lang>
          </row>
          <row name="Left">8</row>
        </component>
      </component>
      <component name="MainMenu1" class="TRadMainMenu" type="TMainMenu" imagesname="ImageList1">
        <component name="File1" class="TRadMenuItem" type="TMenuItem">
          <row name="Caption">&amp;File</row>
          <component name="Open1" class="TRadMenuItem" type="TMenuItem" imageindex="2">
            <row name="Text">&amp;Open	Ctrl+O</row>
          </component>
        </component>
      </component>
      <component name="ListView1" class="TRadListView" type="TListView" viewstyle="vsReport">
        <column name="Columns[0]" class="TRadListColumn">
          <row name="Caption">Name</row>
          <row name="Width">120</row>
        </column>
        <column name="Columns[1]" class="TRadListColumn" alignment="taRightJustify">
          <row name="Caption">Size</row>
        </column>
        <item name="Items[0]" class="TRadListItem" imageindex="1">
          <row name="Caption">First</row>
          <subitems>
            <row name="SubItems[0]">1 KB</row>
          </subitems>
        </item>
      </component>
      <component name="TreeView1" class="TRadTreeView" type="TTreeView">
        <item name="Items[0]" class="TRadTreeNode">
          <row name="Text">Root</row>
          <item name="Items[0]" class="TRadTreeNode">
            <row name="Text">A</row>
          </item>
          <item name="Items[1]" class="TRadTreeNode">
            <row name="Text">B</row>
          </item>
          <item name="Items[2]" class="TRadTreeNode">
            <row name="Text">C</row>
          </item>
        </item>
      </component>
      <component name="StatusBar1" class="TRadStatusBar" type="TStatusBar" simplepanel="0">
        <panel name="Panels[0]" class="TRadStatusPanel" bevel="pbLowered">
          <row name="Text">Ready</row>
          <row name="Width">80</row>
        </panel>
      </component>
      <component name="HeaderControl1" class="TRadHeaderControl" type="THeaderControl">
        <section name="Sections[0]" class="TRadHeaderSection">
          <row name="Text">Column</row>
        </section>
      </component>
      <component name="RadioGroup1" class="TRadRadioGroup" type="TRadioGroup" columns="2">
        <row name="Caption">Choice</row>
        <items>
          <row name="Items.Strings[0]">One</row>
          <row name="Items.Strings[1]">Two</row>
        </items>
      </component>
      <component name="TabSet1" class="TRadTabSet" type="TTabSet">
        <tabs>
          <row name="Tabs[0]">General</row>
        </tabs>
      </component>
      <component name="TabControl1" class="TRadTabControl" type="TTabControl">
        <tabs>
          <row name="Tabs[0]">Page</row>
        </tabs>
      </component>
      <component name="ImageList1" class="TRadImageList" type="TImageList" imagewidth="32">
      </component>
      <component name="Shape1" class="TRadShape" type="TShape" shape="stCircle">
        <pen color="clRed" mode="pmCopy" width="2"/>
        <brush color="clYellow" style="bsClear"/>
      </component>
      <component name="Custom1" class="TRadDefaultControl" type="TMyGrid" kind="rdkFrame">
      </component>
      <component name="Label1" class="TRadLabel" type="TLabel" excluded="1" prefix="cpInherited">
      </component>
    </form>
  </node>
</target>
)";

// The writer ends lines with CR LF.
std::string Unix(std::string Text) {
  for (size_t Pos = 0; (Pos = Text.find("\r\n", Pos)) != std::string::npos;) Text.erase(Pos, 1);
  return Text;
}

std::string ProjectText(const std::string& Target) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n"
         "  <lang id=\"de\"/>\n" +
         Target + "</document>\n";
}

class ProjectForms : public FormsTest {
 protected:
  std::unique_ptr<TDocument> LoadProject(const std::string& Target) {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Path = std::filesystem::path(::testing::TempDir()) / (std::string("ql_forms_") + std::to_string(::getpid()) + "_" + Info->name() + ".qpr");
    std::ofstream(Path, std::ios::binary) << ProjectText(Target);
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(Path.string());
    return Document;
  }
  void TearDown() override {
    std::error_code Ec;
    std::filesystem::remove(Path, Ec);
    FormsTest::TearDown();
  }
  static TRadForm& FormOf(TDocument& Document) {
    auto* Node = dynamic_cast<TFormTestNode*>(Document.GetTarget(0)->GetNode(0));
    EXPECT_NE(Node, nullptr);
    return Node->Form();
  }
  std::filesystem::path Path;
};

TEST_F(ProjectForms, NestedComponentsWriteBackAsRead) {
  auto Document = LoadProject(TargetElement);
  EXPECT_EQ(Unix(ToXml(*Document->GetTarget(0))), TargetElement);
}

TEST_F(ProjectForms, RowsTakeTheContextsOfComponentsAndSubItems) {
  auto Document = LoadProject(TargetElement);
  TNode* Node = Document->GetTarget(0)->GetNode(0);
  std::vector<std::string> Contexts;
  for (int I = 0; I < Node->GetRowCount(); ++I) Contexts.push_back(WideToUtf8(Node->GetRow(I)->GetContextPath()));
  std::sort(Contexts.begin(), Contexts.end());
  std::vector<std::string> Expected = {
      "app.frm.Form1.Caption",
      "app.frm.Form1.Height",
      "app.frm.Form1.HeaderControl1.Sections[0].Text",
      "app.frm.Form1.Hint",
      "app.frm.Form1.ListView1.Columns[0].Caption",
      "app.frm.Form1.ListView1.Columns[0].Width",
      "app.frm.Form1.ListView1.Columns[1].Caption",
      "app.frm.Form1.ListView1.Items[0].Caption",
      "app.frm.Form1.ListView1.Items[0].SubItems[0]",
      "app.frm.Form1.MainMenu1.File1.Caption",
      "app.frm.Form1.MainMenu1.File1.Open1.Text",
      "app.frm.Form1.Panel1.Button1.Caption",
      "app.frm.Form1.Panel1.Button1.Left",
      "app.frm.Form1.Panel1.Caption",
      "app.frm.Form1.RadioGroup1.Caption",
      "app.frm.Form1.RadioGroup1.Items.Strings[0]",
      "app.frm.Form1.RadioGroup1.Items.Strings[1]",
      "app.frm.Form1.StatusBar1.Panels[0].Text",
      "app.frm.Form1.StatusBar1.Panels[0].Width",
      "app.frm.Form1.TabControl1.Tabs[0]",
      "app.frm.Form1.TabSet1.Tabs[0]",
      "app.frm.Form1.TreeView1.Items[0].Items[0].Text",
      "app.frm.Form1.TreeView1.Items[0].Items[1].Text",
      "app.frm.Form1.TreeView1.Items[0].Items[2].Text",
      "app.frm.Form1.TreeView1.Items[0].Text",
      "app.frm.Form1.Width",
  };
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Contexts, Expected);
}

TEST_F(ProjectForms, LoadedFormResolvesItsReferencesAndKeepsItsValues) {
  auto Document = LoadProject(TargetElement);
  TRadForm& Form = FormOf(*Document);
  EXPECT_EQ(Form.GetWidth(), 400);
  EXPECT_EQ(Form.GetTypeName(), "TForm1");

  auto* Menu = dynamic_cast<TRadMainMenu*>(Form.FindChild(u"MainMenu1"));
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(Form.GetMainMenu(), Menu);
  EXPECT_EQ(Menu->GetImageList(), Form.FindChild(u"ImageList1"));
  TRadMenuItem* Open = Menu->GetItem(0)->GetItem(0);
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(Open->GetShortCut(), 0x4000 + 'O');
  EXPECT_EQ(Open->GetCaptionText(), u"&Open");
  EXPECT_EQ(Open->GetImageIndex(), 2);
  EXPECT_EQ(Open->GetImage(), nullptr);  // the list holds no image 2

  auto* Button = dynamic_cast<TRadComponent*>(Form.FindDescendant(u"Button1"));
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->GetName(), u"Panel1.Button1");
  EXPECT_EQ(Button->GetTextRow()->GetNative()->GetText(), u"&OK");
  // The editor shows the selected language (the first one after loading): "&Ja".
  EXPECT_EQ(Button->GetAccelChar(), u'J');
  EXPECT_EQ(Button->GetLeft(), 8);

  auto* List = dynamic_cast<TRadListView*>(Form.FindChild(u"ListView1"));
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->GetViewStyle(), vsReport);
  EXPECT_EQ(List->GetColumn(0)->GetWidth(), 120);
  EXPECT_EQ(List->GetColumn(1)->GetWidth(), 50);  // the local default
  EXPECT_EQ(List->GetColumn(1)->GetAlignment(), taRightJustify);
  EXPECT_EQ(List->GetItem(0)->GetSubItem(0)->GetNative(), u"1 KB");
  EXPECT_EQ(List->GetBlockCount(), 3);

  auto* Tree = dynamic_cast<TRadTreeView*>(Form.FindChild(u"TreeView1"));
  ASSERT_NE(Tree, nullptr);
  EXPECT_EQ(Tree->GetNode(0)->GetChild(2)->GetBlockName(), u"Items[0].Items[2]");

  auto* Shape = dynamic_cast<TRadControl*>(Form.FindChild(u"Shape1"));
  ASSERT_NE(Shape, nullptr);
  ASSERT_NE(Shape->GetPen(), nullptr);
  EXPECT_EQ(Shape->GetPen()->Color, clRed);
  EXPECT_EQ(Shape->GetPen()->Width, 2);
  EXPECT_EQ(Shape->GetBrush()->Style, bsClear);

  auto* Custom = dynamic_cast<TRadComponent*>(Form.FindChild(u"Custom1"));
  EXPECT_TRUE(Custom->IsFrame());
  auto* Label = dynamic_cast<TRadComponent*>(Form.FindChild(u"Label1"));
  EXPECT_FALSE(Label->IsVisible());
  EXPECT_EQ(Label->GetPrefix(), cpInherited);
}

// A form read straight from an element while its document loads.
class FormElements : public FormsTest {
 protected:
  void Read(const std::string& FormXml) {
    F.Document->SetState(dsLoading);
    TParsedXml Parsed = ParseXml(FormXml);
    F.Form().ReadFromTag(Parsed.Root());
    F.Document->SetState(dsIdle);
  }
  TFormFixture F = MakeFormDocument();
};

TEST_F(FormElements, ComponentWithoutNameOrClassIsSkipped) {
  Read(R"(<form name="Form1" class="TRadForm">
      <component class="TRadButton"/>
      <component name="NoClass"/>
      <component name="Page1" class="TRadPage"/>
      <component name="Menu1" class="TRadPopupMenu">
        <component name="Item1"/>
      </component>
    </form>)");
  ASSERT_EQ(F.Form().GetChildCount(), 2);
  // An old class name goes through the document's aliases.
  EXPECT_STREQ(F.Form().GetChild(0)->ClassName(), "TRadNotebookPage");
  // Below a menu a child without class is a menu item.
  ASSERT_EQ(F.Form().GetChild(1)->GetChildCount(), 1);
  EXPECT_STREQ(F.Form().GetChild(1)->GetChild(0)->ClassName(), "TRadMenuItem");
  EXPECT_EQ(F.Form().GetChild(1)->GetChild(0)->GetOwnerNode(), F.Node);
}

TEST_F(FormElements, UnknownComponentClassStopsTheLoad) {
  try {
    Read(R"(<form name="Form1" class="TRadForm"><component name="X1" class="TRadNoSuchControl"/></form>)");
    FAIL() << "no exception";
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(E.Message(), u"Class TRadNoSuchControl not found");
  }
}

TEST_F(FormElements, DeeplyNestedComponentsAreRefusedNotOverflowed) {
  std::string Xml = "<form name=\"Form1\" class=\"TRadForm\">";
  for (int I = 0; I < 400; ++I) Xml += "<component name=\"P" + std::to_string(I) + "\" class=\"TRadPanel\">";
  for (int I = 0; I < 400; ++I) Xml += "</component>";
  Xml += "</form>";
  EXPECT_THROW(Read(Xml), Exception);
}

TEST_F(FormElements, OmittedAttributesReadAsTheDefaults) {
  struct Row {
    const char* Class;
    int32_t Width, Height;
    TColor Color;
    const char16_t* Property;
    const char16_t* Text;
  } Rows[] = {
      {"TRadLabel", 32, 13, clBtnFace, u"AutoSize", u"1"},
      {"TRadEdit", 121, 21, clWindow, u"ClientEdge", u"1"},
      {"TRadMemo", 185, 89, clWindow, u"ScrollBars", u"ssNone"},
      {"TRadPanel", 185, 41, clBtnFace, u"BevelOuter", u"bvRaised"},
      {"TRadButton", 75, 25, clBtnFace, u"Default", u"0"},
      {"TRadFlatButton", 23, 22, clBtnFace, u"Flat", u"1"},
      {"TRadPictureButton", 75, 25, clBtnFace, u"NumGlyphs", u"1"},
      {"TRadSpeedButton", 23, 22, clBtnFace, u"Layout", u"blGlyphLeft"},
      {"TRadGroupBox", 185, 105, clBtnFace, u"ParentColor", u"1"},
      {"TRadRadioGroup", 185, 105, clBtnFace, u"ItemIndex", u"-1"},
      {"TRadStaticText", 58, 17, clBtnFace, u"BevelEdges", u"[beLeft,beTop,beRight,beBottom]"},
      {"TRadStaticText", 58, 17, clBtnFace, u"BorderStyle", u"sbsNone"},
      {"TRadListView", 250, 150, clWindow, u"ViewStyle", u"vsIcon"},
      {"TRadTreeView", 121, 97, clWindow, u"ClientEdge", u"1"},
      {"TRadToolBar", 150, 34, clBtnFace, u"EdgeBorders", u"[ebTop]"},
      {"TRadToolBar", 150, 34, clBtnFace, u"Align", u"alTop"},
      {"TRadToolButton", 16, 16, clBtnFace, u"Style", u"tbsButton"},
      {"TRadStatusBar", 150, 19, clBtnFace, u"Align", u"alBottom"},
      {"TRadHeaderControl", 200, 17, clBtnFace, u"Style", u"hsButtons"},
      {"TRadHeader", 250, 25, clBtnFace, u"Alignment", u"taCenter"},
      {"TRadCheckBox", 97, 17, clBtnFace, u"Alignment", u"taRightJustify"},
      {"TRadComboBox", 145, 21, clWindow, u"Style", u"csDropDown"},
      {"TRadVerticalScrollBar", 18, 121, clBtnFace, u"Kind", u"sbVertical"},
      {"TRadTrackBar", 150, 45, clBtnFace, u"Position", u"1"},
      {"TRadProgressBar", 150, 16, clBtnFace, u"Step", u"10"},
      {"TRadMediaPlayer", 270, 30, clBtnFace, u"VisibleButtons",
       u"[btPlay,btPause,btStop,btNext,btPrev,btStep,btBack,btRecord,btEject]"},
      {"TRadDataNavigator", 240, 25, clBtnFace, u"VisibleButtons",
       u"[nbFirst,nbPrior,nbNext,nbLast,nbInsert,nbDelete,nbEdit,nbPost,nbCancel,nbRefresh]"},
      {"TRadTabSet", 185, 21, clBtnFace, u"DitherBackground", u"1"},
      {"TRadPageControl", 300, 200, clBtnFace, u"TabPosition", u"tpTop"},
      {"TRadTabSheet", 0, 0, clBtnFace, u"Align", u"alClient"},
      {"TRadNotebook", 150, 150, clBtnFace, u"Align", u"alNone"},
      {"TRadSplitter", 100, 0, clBtnFace, u"Align", u"alLeft"},
      {"TRadBevel", 50, 50, clBtnFace, u"Transparent", u"1"},
      {"TRadShape", 65, 65, clBtnFace, u"Shape", u"stRectangle"},
      {"TRadGrid", 320, 120, clWindow, u"ScrollBars", u"ssBoth"},
      {"TRadDataGrid", 320, 120, clWindow, u"ScrollBars", u"ssNone"},
      {"TRadControlBar", 100, 50, clBtnFace, u"RowSize", u"26"},
      {"TRadQRBand", 640, 480, clBtnFace, u"BandType", u"rbTitle"},
      {"TRadQRLabel", 32, 13, clWhite, u"DataField", u""},
      {"TRadDefaultControl", 28, 28, clBtnFace, u"Ctl3D", u"1"},
      {"TRadBorderControl", 100, 50, clWindow, u"ParentFont", u"1"},
      {"TRadFramePicture", 75, 75, clBlack, u"Kind", u"skBlack"},
      {"TRadDateTimePicker", 186, 21, clWindow, u"ShowCheckbox", u"0"},
      {"TRadMonthCalendar", 191, 154, clWindow, u"Enabled", u"1"},
  };
  for (const Row& R : Rows) {
    std::string Xml = std::string("<form name=\"Form1\" class=\"TRadForm\"><component name=\"C1\" class=\"") +
                      R.Class + "\"/></form>";
    while (F.Form().GetChildCount() > 0) delete F.Form().GetChild(0);
    Read(Xml);
    auto* Control = dynamic_cast<TRadControl*>(F.Form().GetChild(0));
    ASSERT_NE(Control, nullptr) << R.Class;
    EXPECT_EQ(Control->GetWidth(), R.Width) << R.Class;
    EXPECT_EQ(Control->GetHeight(), R.Height) << R.Class;
    EXPECT_EQ(Control->GetColorLink()->GetValue(), R.Color) << R.Class;
    TProperty* Property = Control->FindProperty(R.Property, nullptr);
    ASSERT_NE(Property, nullptr) << R.Class << " has no " << WideToUtf8(R.Property);
    EXPECT_EQ(Property->GetText(), R.Text) << R.Class;
    // Nothing at its default is written back.
    TParsedXml Written = ParseXml(ToXml(*Control, u"component"));
    EXPECT_EQ(Written.Root().Attributes().Count(), 2) << R.Class;
  }
}

TEST_F(FormElements, OlderRowLayoutsAndFontRowsFindTheirLinks) {
  Read(R"(<form name="Form1" class="TRadForm">
      <component name="Label1" class="TRadLabel">
        <row id="Text" name="Caption">Old caption</row>
      </component>
      <component name="Timer1" class="TRadTimer">
        <row name="Font">Tahoma,8</row>
      </component>
    </form>)");
  auto* Label = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"Label1"));
  EXPECT_EQ(Label->GetCaptionLink()->GetNative(), u"Old caption");
  EXPECT_EQ(Label->GetLinkCount(), CreateComponent<TRadLabel>()->GetLinkCount());  // no link added
  auto* Timer = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"Timer1"));
  EXPECT_NE(Timer->FindLink(u"Font", &TFontLink::StaticClass()), nullptr);
}

TEST_F(FormElements, LoadedResolvesActionsPagesAndKinds) {
  Read(R"(<form name="Form1" class="TRadForm">
      <component name="ActionList1" class="TRadActionList">
        <component name="Action1" class="TRadAction">
          <row name="Caption">Do it</row>
        </component>
      </component>
      <component name="Button1" class="TRadButton" action="Action1"/>
      <component name="OK1" class="TRadPictureButton" kind="bkOK"/>
      <component name="Label1" class="TRadLabel" alignment="taRightJustify" showaccelchar="0"/>
      <component name="Pages1" class="TRadPageControl" tabindex="1">
        <component name="Sheet1" class="TRadTabSheet"><row name="Caption">One</row></component>
        <component name="Sheet2" class="TRadTabSheet"><row name="Caption">Two</row></component>
      </component>
      <component name="Book1" class="TRadNotebook" pageindex="1">
        <component name="P0" class="TRadNotebookPage"/>
        <component name="P1" class="TRadNotebookPage"/>
      </component>
    </form>)");
  F.Form().Loaded();
  auto* Button = dynamic_cast<TRadComponent*>(F.Form().FindChild(u"Button1"));
  ASSERT_NE(Button->GetAction(), nullptr);
  EXPECT_EQ(Button->GetVisibleText(), u"Do it");
  EXPECT_EQ(Button->GetAction()->GetActionList(), F.Form().FindChild(u"ActionList1"));

  auto* OK = dynamic_cast<TRadPictureButton*>(F.Form().FindChild(u"OK1"));
  EXPECT_EQ(OK->GetKindCaption(), u"OK");
  EXPECT_EQ(OK->GetNumGlyphs(), 2);

  auto* Label = dynamic_cast<TRadLabel*>(F.Form().FindChild(u"Label1"));
  EXPECT_EQ(Label->GetTextLink()->Alignment, taRightJustify);
  EXPECT_FALSE(Label->GetTextLink()->ShowAccelChar);

  auto* Pages = dynamic_cast<TRadPageControl*>(F.Form().FindChild(u"Pages1"));
  ASSERT_EQ(Pages->GetTabCount(), 2);
  EXPECT_EQ(Pages->GetActiveSheet()->GetNameField(), u"Sheet2");
  EXPECT_EQ(Pages->GetTab(1)->GetText(), u"Two");
  EXPECT_TRUE(Pages->GetTab(1)->IsActive());
  Pages->NextPage();
  EXPECT_EQ(Pages->GetTabIndex(), 0);
  EXPECT_TRUE(Pages->GetSheet(0)->GetVisible());
  EXPECT_FALSE(Pages->GetSheet(1)->GetVisible());
  Pages->PreviousPage();
  EXPECT_EQ(Pages->GetTabIndex(), 1);

  auto* Book = dynamic_cast<TRadNotebook*>(F.Form().FindChild(u"Book1"));
  EXPECT_FALSE(Book->GetPage(0)->GetVisible());
  EXPECT_TRUE(Book->GetPage(1)->GetVisible());
  Book->NextPage();
  EXPECT_EQ(Book->GetPageIndex(), 0);
}

TEST_F(FormElements, FormDefaults) {
  Read(R"(<form name="Form1" class="TRadForm"/>)");
  TRadForm& Form = F.Form();
  EXPECT_EQ(Form.GetWidth(), 185);
  EXPECT_EQ(Form.GetHeight(), 145);
  EXPECT_EQ(Form.GetFormBorderStyle(), bsSizeable);
  EXPECT_EQ(Form.GetBorderIcons(), SetOf({biSystemMenu, biMinimize, biMaximize}));
  EXPECT_EQ(Form.GetKind(), fkForm);
  EXPECT_TRUE(Form.GetShowCaption());
  EXPECT_FALSE(Form.GetParentFont());
  EXPECT_TRUE(Form.GetLeftLink()->GetReadOnly());
  EXPECT_EQ(Form.GetDefaultBorderWidth(), 4);
  Form.SetKind(fkFrame);
  EXPECT_EQ(Form.GetDefaultBorderWidth(), 1);
}

// The style byte of a form file may carry the top bit: the style is its low seven bits.
TEST_F(FormElements, BorderStyleDropsTheTopBit) {
  struct TCase {
    const char* Name;
    int Raw;
    TFormBorderStyle Style;
    int32_t BorderWidth;
  };
  const TCase Cases[] = {
      {"plain dialog", bsDialog, bsDialog, 3},
      {"dialog with top bit", 0x80 | bsDialog, bsDialog, 3},
      {"none with top bit", 0x80 | bsNone, bsNone, 0},
      {"size tool window with top bit", 0x80 | bsSizeToolWin, bsSizeToolWin, 4},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Read(R"(<form name="Form1" class="TRadForm"/>)");
    TRadForm& Form = F.Form();
    Form.SetBorderStyle(static_cast<TFormBorderStyle>(Case.Raw));
    EXPECT_EQ(Form.GetBorderStyle(), Case.Style);
    EXPECT_EQ(Form.GetFormBorderStyle(), Case.Style);
    EXPECT_EQ(Form.GetDefaultBorderWidth(), Case.BorderWidth);
    Form.SetDefaultBorderStyle(static_cast<TFormBorderStyle>(Case.Raw));  // default and value
    EXPECT_EQ(Form.GetBorderStyle(), Case.Style);
  }
}

}  // namespace
}  // namespace ql::testforms
