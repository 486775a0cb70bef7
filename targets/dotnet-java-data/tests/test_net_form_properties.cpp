// The values of .NET forms as the component classes read them from ".resx" entries: a table of
// classes and properties, list-view columns moved to their list view, menu items gathered into
// the form's menu, fonts handed down, and a build that writes translated values back (and that
// Mono's resource generator accepts). Serialized list-view items and tree nodes are the ones the
// .NET binary formatter wrote (platform/netscanner/tests/data).
#include <functional>

#include "core/net_scanner.h"
#include "core/time_stamp.h"
#include "document/options.h"
#include "document/typed_links.h"
#include "forms/control_variants.h"
#include "forms/image_list.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/net_property.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tree_view.h"
#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_build.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

// Full assembly names as they appear in ".resx" files. Entries for System.Drawing types use the
// short alias, which Resx binds to the full name, while the ">>name.Type" entries carry the full
// name themselves.
const char* const Forms = "System.Windows.Forms, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const char* const Drawing = "System.Drawing, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b03f5f7f11d50a3a";

// Wraps entries into a complete resource of a localizable form named Form1. The headers and
// assembly aliases are written too because the resource generator reads the built file. Entries go
// in unchanged, so names and values must already be escaped.
std::string Resx(const std::string& Entries) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n") +
         "  <resheader name=\"resmimetype\">\n    <value>text/microsoft-resx</value>\n  </resheader>\n"
         "  <resheader name=\"version\">\n    <value>2.0</value>\n  </resheader>\n"
         "  <resheader name=\"reader\">\n    <value>System.Resources.ResXResourceReader, " + Forms + "</value>\n  </resheader>\n"
         "  <resheader name=\"writer\">\n    <value>System.Resources.ResXResourceWriter, " + Forms + "</value>\n  </resheader>\n"
         "  <assembly alias=\"System.Drawing\" name=\"" + Drawing + "\" />\n"
         "  <assembly alias=\"System.Windows.Forms\" name=\"" + Forms + "\" />\n" +
         "  <data name=\"$this.Localizable\" type=\"System.Boolean, mscorlib\">\n    <value>True</value>\n  </data>\n" +
         Entries + "  <data name=\"&gt;&gt;$this.Name\" xml:space=\"preserve\">\n    <value>Form1</value>\n  </data>\n</root>\n";
}

// A typed entry; Type names the assembly alias after the comma.
std::string Entry(const std::string& Name, const std::string& Type, const std::string& Value) {
  // An entry without a type is a string and gets xml:space instead, which keeps its blanks. Name
  // and Value are inserted as they are: a caller writes "&amp;Save" to obtain the text "&Save".
  const std::string TypeAttribute = Type.empty() ? std::string(" xml:space=\"preserve\"") : " type=\"" + Type + "\"";
  return "  <data name=\"" + Name + "\"" + TypeAttribute + ">\n    <value>" + Value + "</value>\n  </data>\n";
}

// Marks the value with the mimetype of a binary-formatted object. No type attribute is needed,
// since the serialized data names its own class.
std::string Serialized(const std::string& Name, const std::string& Base64) {
  return "  <data name=\"" + Name + "\" mimetype=\"application/x-microsoft.net.object.binary.base64\">\n    <value>" + Base64 +
         "</value>\n  </data>\n";
}

// The ">>name.Type" (and ">>name.Parent") meta entries of a component.
std::string Component(const std::string& Name, const std::string& Class, const std::string& Parent = "$this") {
  // Class is the bare name, and the namespace and assembly are added here. Without a Parent the
  // component belongs to the form, which resources call "$this"; a list-view column passes
  // "listView1" instead.
  return Entry("&gt;&gt;" + Name + ".Type", "", "System.Windows.Forms." + Class + ", " + Forms) +
         Entry("&gt;&gt;" + Name + ".Parent", "", Parent == "$this" ? Parent : Parent);
}

// Climbs four levels from the test data directory to the root of the source tree. parent_path
// works on the text alone, so QL_TEST_DATA must not end in a separator, or the first step would
// remove only that.
std::string NetscannerData(const std::string& Name) {
  return ReadBytes(fs::path(QL_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "platform" / "netscanner" /
                   "tests" / "data" / Name);
}

// Searches depth first and returns the first match in child order, or null. Root itself is not
// compared, and a child that is no component is passed over together with what lies below it.
TRadComponent* FindComponent(TGraph& Root, const WideString& Name) {
  for (int I = 0; I < Root.GetChildCount(); ++I) {
    auto* Child = dynamic_cast<TRadComponent*>(Root.GetChild(I));
    if (!Child) continue;
    if (Child->GetNameField() == Name) return Child;
    if (TRadComponent* Deeper = FindComponent(*Child, Name)) return Deeper;
  }
  return nullptr;
}

// Throws for a missing component as well as for one of another class, because a reference cannot
// stand for "not found" and a fatal assertion needs a void function. The test framework reports
// the exception as a failure.
template <class T>
T& Get(TNetForm& Form, const char16_t* Name) {
  auto* Found = dynamic_cast<T*>(FindComponent(Form, Name));
  if (!Found) throw std::runtime_error("no component " + WideToUtf8(Name) + " of the expected class");
  return *Found;
}

}  // namespace

class NetFormProperties : public NetScannerTest {
 protected:
  void SetUp() override {
    NetScannerTest::SetUp();
    // Gives each test its own fresh options, so a setting changed by one test does not reach the
    // next.
    SetGlobalOptions(QlCreate<TOptions>());
  }

  // Writes Form1.resx and scans it as a resource target of a German project.
  TNetForm& Scan(const std::string& Entries) {
    WriteBytes(Folder / "Form1.resx", Resx(Entries));
    Document = NewDocument({"de_DE"});
    Target = AddTarget<TNetResourceTarget>(*Document, InFolder("Form1.resx"));
    // Set before ScanAll, and with the compile bit cleared, so that the targets built here stay
    // text resources.
    Target->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource);
    ScanAll(*Document);
    // Stops at the first logged error. A test that gets a form back therefore knows that the scan
    // logged none, though warnings may still be in the log.
    if (!Errors().empty()) throw std::runtime_error(Errors()[0]);
    return FormOf(*Target);
  }

  // Checks every step on the way to the first form node: a resource that was read as plain strings
  // has no such node, and that is reported by a clear message instead of a null access.
  static TNetForm& FormOf(const TNode& Target) {
    const TNode* Forms = Target.FindNode(u"Forms", nullptr, false);
    const auto* FormNode = Forms && Forms->GetNodeCount() ? dynamic_cast<const TNetFormNode*>(Forms->GetNode(0)) : nullptr;
    if (!FormNode) throw std::runtime_error("the resource was not scanned as a form");
    return FormNode->GetForm();
  }

  std::unique_ptr<TDocument> Document;
  // Owned by Document and not to be used once that has been reset; each Scan sets it again.
  TNetResourceTarget* Target = nullptr;
};

TEST_F(NetFormProperties, ComponentClassesReadTheirProperties) {
  // One small picture, 2 by 2 pixels, serves all cases with images. It is encoded once, in the
  // form in which a resource stores it.
  const std::string Png = Base64Encode(ReadBytes(DataPath("net/forms/tiny.png")));
  struct TCase {
    const char* Name;
    std::string Entries;
    // Returns nothing, so that ASSERT checks may be used inside. A failing one leaves this check
    // only, and the loop goes on to the next case.
    std::function<void(TNetForm&)> Check;
  };
  const std::vector<TCase> Cases = {
      {"locationAndSizeBecomeNamedLinks",
       Component("button1", "Button") + Entry("button1.Location", "System.Drawing.Point, System.Drawing", "16, 24") +
           Entry("button1.Size", "System.Drawing.Size, System.Drawing", "75, 23"),
       [](TNetForm& F) {
         auto& Button = Get<TRadPictureButton>(F, u"button1");
         // A single entry feeds two links: "16, 24" becomes Location.X with 16 as the left edge
         // and Location.Y with 24 as the top. The names matter because each half is translated by
         // itself and the build has to join them again.
         EXPECT_EQ(Button.GetLeftLink()->GetName(), u"Location.X");
         EXPECT_EQ(Button.GetTopLink()->GetName(), u"Location.Y");
         EXPECT_EQ(Button.GetWidthLink()->GetName(), u"Size.Width");
         EXPECT_EQ(Button.GetNativeLeft(), 16);
         EXPECT_EQ(Button.GetNativeTop(), 24);
         EXPECT_EQ(Button.GetNativeWidth(), 75);
         EXPECT_EQ(Button.GetNativeHeight(), 23);
       }},
      {"formClientSize",
       Entry("$this.ClientSize", "System.Drawing.Size, System.Drawing", "292, 266"),
       [](TNetForm& F) {
         // The form's size comes from ClientSize, so the links carry that name and fill the client
         // width and height, unlike the button's Size.
         EXPECT_EQ(F.GetClientWidthLink()->GetName(), u"ClientSize.Width");
         EXPECT_EQ(F.GetNativeClientWidth(), 292);
         EXPECT_EQ(F.GetNativeClientHeight(), 266);
       }},
      {"labelMiddleRightWithoutAutoSizeWraps",
       Component("label1", "Label") + Entry("label1.TextAlign", "System.Drawing.ContentAlignment, System.Drawing", "MiddleRight") +
           Entry("label1.AutoSize", "System.Boolean, mscorlib", "False") + Entry("label1.Text", "", "Name:"),
       [](TNetForm& F) {
         auto& Label = Get<TRadLabel>(F, u"label1");
         // One alignment value is split in two: MiddleRight gives right justification across and
         // the centre layout downwards.
         EXPECT_EQ(Label.GetAlignment(), taRightJustify);
         EXPECT_EQ(Label.GetLayout(), tlCenter);
         // No entry asks for wrapping. It follows from AutoSize being False, since a label of
         // fixed size breaks its text over several lines.
         EXPECT_TRUE(Label.GetWordWrap());
         EXPECT_FALSE(Label.GetAutoSize());
         EXPECT_EQ(Label.GetTextLink()->GetNative(), u"Name:");
       }},
      {"labelBottomCenter",
       Component("label1", "Label") + Entry("label1.TextAlign", "System.Drawing.ContentAlignment, System.Drawing", "BottomCenter"),
       [](TNetForm& F) {
         auto& Label = Get<TRadLabel>(F, u"label1");
         EXPECT_EQ(Label.GetAlignment(), taCenter);
         EXPECT_EQ(Label.GetLayout(), tlBottom);
       }},
      {"textBoxReadOnlyImeAndRightToLeft",
       Component("textBox1", "TextBox") + Entry("textBox1.ReadOnly", "System.Boolean, mscorlib", "True") +
           Entry("textBox1.ImeMode", "System.Windows.Forms.ImeMode, System.Windows.Forms", "Hiragana") +
           Entry("textBox1.RightToLeft", "System.Windows.Forms.RightToLeft, System.Windows.Forms", "Yes"),
       [](TNetForm& F) {
         auto& Edit = Get<TRadCustomEdit>(F, u"textBox1");
         EXPECT_TRUE(Edit.GetReadOnly());
         // These links have no getter of their own here and are looked up by property name. The
         // cast answers null both for a missing link and for one of another class, hence the
         // ASSERT before it is used.
         auto* Ime = dynamic_cast<TImeLink*>(Edit.FindLink(u"ImeMode", nullptr));
         ASSERT_NE(Ime, nullptr);
         EXPECT_EQ(Ime->GetNative(), imHiragana);
         auto* Order = dynamic_cast<TReadingOrderLink*>(Edit.FindLink(u"RightToLeft", nullptr));
         ASSERT_NE(Order, nullptr);
         EXPECT_EQ(Order->GetNative(), rorRightToLeft);
       }},
      {"tabControlAlignment",
       Component("tabControl1", "TabControl") +
           Entry("tabControl1.Alignment", "System.Windows.Forms.TabAlignment, System.Windows.Forms", "Left"),
       [](TNetForm& F) { EXPECT_EQ(Get<TRadPageControl>(F, u"tabControl1").GetTabPosition(), tpLeft); }},
      {"pictureBoxImageAndStretch",
       Component("pictureBox1", "PictureBox") +
           Entry("pictureBox1.SizeMode", "System.Windows.Forms.PictureBoxSizeMode, System.Windows.Forms", "StretchImage") +
           Entry("pictureBox1.Image", "System.Drawing.Bitmap, System.Drawing", Png),
       [](TNetForm& F) {
         auto& Image = Get<TRadImage>(F, u"pictureBox1");
         EXPECT_TRUE(Image.GetStretch());
         EXPECT_FALSE(Image.GetCenter());
         // The picture has to be there before its size is read. A width of 2 then proves that the
         // image data was decoded and not merely stored.
         ASSERT_NE(Image.GetPictureLink()->GetNative(), nullptr);
         EXPECT_EQ(Image.GetPictureLink()->GetNative()->GetGraphic()->GetWidth(), 2);
       }},
      {"buttonImageAndBackgroundImage",
       Component("button1", "Button") + Entry("button1.Image", "System.Drawing.Bitmap, System.Drawing", Png) +
           Entry("button1.BackgroundImage", "System.Drawing.Bitmap, System.Drawing", Png) +
           Entry("button1.ImageAlign", "System.Drawing.ContentAlignment, System.Drawing", "TopCenter"),
       [](TNetForm& F) {
         auto& Button = Get<TRadPictureButton>(F, u"button1");
         // The same picture is given to two properties, and each must arrive in a link of its own.
         ASSERT_NE(Button.GetImageLink()->GetNative(), nullptr);
         EXPECT_EQ(Button.GetImageLink()->GetNative()->GetGraphic()->GetHeight(), 2);
         ASSERT_NE(Button.GetBackgroundImageLink()->GetNative(), nullptr);
         EXPECT_EQ(Button.GetBackgroundImageMode(), bimCenter);
       }},
      {"imageListImageSize",
       Component("imageList1", "ImageList") + Entry("imageList1.ImageSize", "System.Drawing.Size, System.Drawing", "32, 24"),
       [](TNetForm& F) {
         // Width and height differ on purpose: swapped halves of "32, 24" would show.
         auto& List = Get<TRadImageList>(F, u"imageList1");
         EXPECT_EQ(List.GetImageWidth(), 32);
         EXPECT_EQ(List.GetImageHeight(), 24);
       }},
      {"menuItemShortcut",
       Component("mainMenu1", "MainMenu") + Component("menuItem1", "MenuItem", "mainMenu1") +
           Entry("menuItem1.Shortcut", "System.Windows.Forms.Shortcut, System.Windows.Forms", "CtrlS") +
           Entry("menuItem1.Text", "", "&amp;Save"),
       [](TNetForm& F) {
         auto& Item = Get<TRadMenuItem>(F, u"menuItem1");
         // The key code of S, 0x53, with 0x4000 added for Ctrl gives 0x4053.
         EXPECT_EQ(Item.GetShortCutLink()->GetValue(), 0x4053);
         EXPECT_EQ(Item.GetTextLink()->GetNative(), u"&Save");
       }},
      {"comboBoxItems",
       Component("comboBox1", "ComboBox") + Entry("comboBox1.Items", "", "Red") + Entry("comboBox1.Items1", "", "Green"),
       [](TNetForm& F) {
         auto& Combo = Get<TRadListControl>(F, u"comboBox1");
         ASSERT_EQ(Combo.GetItemCount(), 2);
         // The first item's entry is plain "Items" and the second is "Items1", yet both get an
         // index in brackets counted from 0.
         EXPECT_EQ(Combo.GetItem(0)->GetName(), u"Items[0]");
         EXPECT_EQ(Combo.GetItem(0)->GetNative(), u"Red");
         EXPECT_EQ(Combo.GetItem(1)->GetName(), u"Items[1]");
         EXPECT_EQ(Combo.GetItem(1)->GetNative(), u"Green");
       }},
      {"listViewSerializedItem",
       Component("listView1", "ListView") + Serialized("listView1.Items", NetscannerData("listviewitem.b64")),
       [](TNetForm& F) {
         auto& View = Get<TRadListView>(F, u"listView1");
         ASSERT_EQ(View.GetItemCount(), 1);
         TRadListItem* Item = View.GetItem(0);
         // The serialized item holds its texts in one row. The first becomes the caption and the
         // rest move up by one, so "Second column" is sub item 0 here.
         EXPECT_EQ(Item->GetCaptionLink()->GetNative(), u"First");
         ASSERT_EQ(Item->GetSubItemCount(), 2);
         EXPECT_EQ(Item->GetSubItem(0)->GetName(), u"SubItems[0]");
         EXPECT_EQ(Item->GetSubItem(0)->GetNative(), u"Second column");
         EXPECT_EQ(Item->GetSubItem(1)->GetNative(), u"Third");
       }},
      {"treeViewSerializedNodes",
       Component("treeView1", "TreeView") + Serialized("treeView1.Nodes", NetscannerData("treenode.b64")),
       [](TNetForm& F) {
         auto& Tree = Get<TRadTreeView>(F, u"treeView1");
         ASSERT_EQ(Tree.GetNodeCount(), 1);
         TRadTreeNode* Root = Tree.GetNode(0);
         EXPECT_EQ(Root->GetTextLink()->GetNative(), u"Root");
         ASSERT_EQ(Root->GetChildCount(), 2);
         EXPECT_EQ(Root->GetChild(0)->GetTextLink()->GetNative(), u"Child one");
         EXPECT_EQ(Root->GetChild(0)->GetChild(0)->GetTextLink()->GetNative(), u"Grandchild");
         EXPECT_EQ(Root->GetChild(1)->GetTextLink()->GetNative(), u"Child two");
         // The block name spells the way from the view down to the node: the first Items[0] is the
         // root, the second its child and the third the grandchild.
         EXPECT_EQ(Root->GetChild(0)->GetChild(0)->GetBlockName(), u"Items[0].Items[0].Items[0]");
       }},
      {"listViewColumnsMoveToTheirListView",
       Component("listView1", "ListView") + Component("columnHeader1", "ColumnHeader", "listView1") +
           Component("columnHeader2", "ColumnHeader", "listView1") + Entry("columnHeader1.Text", "", "Name") +
           Entry("columnHeader1.Width", "System.Int32, mscorlib", "120") +
           Entry("columnHeader2.Text", "", "Size") +
           Entry("columnHeader2.TextAlign", "System.Windows.Forms.HorizontalAlignment, System.Windows.Forms", "Right"),
       [](TNetForm& F) {
         auto& View = Get<TRadListView>(F, u"listView1");
         ASSERT_EQ(View.GetColumnCount(), 2);
         // Columns arrive as components of their own and are turned into columns of the list view,
         // in the order of their entries. Their name and their links, with the property names, go
         // with them.
         EXPECT_EQ(View.GetColumn(0)->GetNameField(), u"columnHeader1");
         EXPECT_EQ(View.GetColumn(0)->GetCaptionLink()->GetName(), u"Text");
         EXPECT_EQ(View.GetColumn(0)->GetCaptionLink()->GetNative(), u"Name");
         EXPECT_EQ(View.GetColumn(0)->GetWidthLink()->GetName(), u"Width");
         EXPECT_EQ(View.GetColumn(0)->GetWidth(), 120);
         // The first column has no TextAlign entry and falls back to left; the second shows that
         // "Right" is read.
         EXPECT_EQ(View.GetColumn(0)->GetAlignment(), taLeftJustify);
         EXPECT_EQ(View.GetColumn(1)->GetAlignment(), taRightJustify);
         EXPECT_EQ(FindComponent(F, u"columnHeader1"), nullptr) << "the column components are freed";
         EXPECT_EQ(FindComponent(F, u"columnHeader2"), nullptr);
       }},
      {"menuItemsGatherIntoTheMainMenu",
       Component("contextMenu1", "ContextMenu") + Component("mainMenu1", "MainMenu") + Component("menuItem1", "MenuItem") +
           Component("menuItem2", "MenuItem") + Entry("menuItem1.Text", "", "&amp;File") + Entry("menuItem2.Text", "", "&amp;Edit"),
       [](TNetForm& F) {
         // Neither item names a parent menu, so both first belong to the form. The context menu
         // comes first in the resource, yet the items go to the main menu and the context menu
         // stays empty.
         auto& Menu = Get<TRadMainMenu>(F, u"mainMenu1");
         ASSERT_EQ(Menu.GetChildCount(), 2);
         EXPECT_EQ(Get<TRadMenuItem>(F, u"menuItem1").GetParent(), &Menu);
         EXPECT_EQ(Get<TRadMenuItem>(F, u"menuItem2").GetParent(), &Menu);
         EXPECT_EQ(Get<TRadPopupMenu>(F, u"contextMenu1").GetChildCount(), 0);
       }},
      {"fontsAreHandedDown",
       Component("panel1", "Panel") + Component("label1", "Label", "panel1") + Component("label2", "Label") +
           Entry("panel1.Font", "System.Drawing.Font, System.Drawing", "Tahoma, 9.75pt, style=Bold") +
           Entry("label1.Text", "", "Inner") + Entry("label2.Text", "", "Outer"),
       [](TNetForm& F) {
         auto& Panel = Get<TRadControl>(F, u"panel1");
         ASSERT_NE(Panel.GetNativeFont(), nullptr);
         EXPECT_EQ(Panel.GetNativeFont()->GetName(), u"Tahoma");
         auto& Inner = Get<TRadControl>(F, u"label1");
         // The label has no Font entry, so name, size and style must all come from the panel that
         // holds it.
         ASSERT_NE(Inner.GetNativeFont(), nullptr);
         EXPECT_EQ(Inner.GetNativeFont()->GetName(), u"Tahoma") << "the panel's font";
         EXPECT_EQ(Inner.GetNativeFont()->GetSize(), Panel.GetNativeFont()->GetSize());
         EXPECT_EQ(Inner.GetNativeFont()->GetStyle(), Panel.GetNativeFont()->GetStyle());
         auto& Outer = Get<TRadControl>(F, u"label2");
         ASSERT_NE(Outer.GetNativeFont(), nullptr);
         // The second label lies on the form, outside the panel, and no entry gives the form a
         // font. It must not pick up the panel's Tahoma.
         EXPECT_EQ(Outer.GetNativeFont()->GetName(), u"Microsoft Sans Serif") << "the form's default";
         EXPECT_EQ(Outer.GetNativeFont()->GetSize(), 8);
       }},
      // A parent that would hold its own ancestor is refused: the second of two components naming
      // each other stays where it was, and nothing loops.
      {"parentsNamingEachOtherMakeNoLoop",
       Component("panel1", "Panel", "panel2") + Component("panel2", "Panel", "panel1") +
           Component("panel3", "Panel", "panel3"),
       [](TNetForm& F) {
         TRadComponent* First = FindComponent(F, u"panel1");
         TRadComponent* Second = FindComponent(F, u"panel2");
         TRadComponent* Third = FindComponent(F, u"panel3");
         ASSERT_TRUE(First && Second && Third);
         // The entries are worked through in order. panel1 moves into panel2; then panel2 asks for
         // panel1, which now lies inside it, and stays on the form. panel3 names itself and stays
         // there too.
         EXPECT_EQ(First->GetParent(), Second);
         EXPECT_EQ(Second->GetParent(), &F);
         EXPECT_EQ(Third->GetParent(), &F);
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TNetForm& Form = Scan(Case.Entries);
    Case.Check(Form);
    // Frees the old document before the next case creates one; the assignment in Scan alone would
    // release it only after the new one exists. Form refers to freed memory from here on.
    Document.reset();
    // All cases share one folder, so the project file must go before the next document is set up.
    // Removing a file that is not there is no error.
    fs::remove(Folder / "project.qpr");
  }
}

// The target's excluded properties keep a value away from its component.
TEST_F(NetFormProperties, ExcludedPropertiesAreNotApplied) {
  // Repeats the steps of Scan by hand because the exclusion has to be added between creating the
  // target and scanning it.
  WriteBytes(Folder / "Form1.resx", Resx(Component("label1", "Label") + Entry("label1.Text", "", "Kept") +
                                         Entry("label1.AutoSize", "System.Boolean, mscorlib", "False")));
  Document = NewDocument({"de_DE"});
  Target = AddTarget<TNetResourceTarget>(*Document, InFolder("Form1.resx"));
  Target->Settings.Options = DefaultNetBuildOptions & ~(1u << nboCompileResource);
  // An exclusion names the full class and the property, so it covers AutoSize of labels and leaves
  // their Text alone.
  Target->Settings.ExcludedProperties->Add("System.Windows.Forms.Label.AutoSize");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  TNetForm& Form = FormOf(*Target);
  auto& Label = Get<TRadLabel>(Form, u"label1");
  EXPECT_EQ(Label.GetTextLink()->GetNative(), u"Kept");
  // The resource says False, which would also switch wrapping on, as the MiddleRight label case
  // shows. Both values staying at their defaults proves that the entry was not applied.
  EXPECT_TRUE(Label.GetAutoSize()) << "AutoSize False was excluded";
  EXPECT_FALSE(Label.GetWordWrap());
}

// Translated values go back into the localized ".resx": moved bounds, list-view texts inside the
// serialized item, tree-node texts, column captions; untouched entries stay out of the file.
TEST_F(NetFormProperties, BuildWritesTranslatedValuesBack) {
  // The form mixes plain, paired and serialized values, so that one build has to pass through
  // every way of writing a value back.
  TNetForm& Form = Scan(Component("button1", "Button") +
                        Entry("button1.Location", "System.Drawing.Point, System.Drawing", "16, 24") +
                        Entry("button1.Size", "System.Drawing.Size, System.Drawing", "75, 23") +
                        Entry("button1.Text", "", "OK") + Component("listView1", "ListView") +
                        Component("columnHeader1", "ColumnHeader", "listView1") + Entry("columnHeader1.Text", "", "Name") +
                        Serialized("listView1.Items", NetscannerData("listviewitem.b64")) + Component("treeView1", "TreeView") +
                        Serialized("treeView1.Nodes", NetscannerData("treenode.b64")));
  auto& Button = Get<TRadPictureButton>(Form, u"button1");
  ASSERT_NE(Button.GetLeftLink()->GetRow(), nullptr);
  // Only the X half is translated. The build has to join it with the untouched Y, which gives "30,
  // 24" in the localized file.
  Translate(Button.GetLeftLink()->GetRow(), 0, u"30");
  auto& View = Get<TRadListView>(Form, u"listView1");
  Translate(View.GetItem(0)->GetSubItem(0)->GetRow(), 0, u"Zweite Spalte");
  Translate(View.GetColumn(0)->GetCaptionLink()->GetRow(), 0, u"Bezeichnung");
  auto& Tree = Get<TRadTreeView>(Form, u"treeView1");
  Translate(Tree.GetNode(0)->GetChild(1)->GetTextLink()->GetRow(), 0, u"Kind zwei");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  // The project's language "de_DE" appears with a hyphen in the file name, as .NET culture names
  // are written.
  const std::string Localized = ReadBytes(Folder / "Form1.de-DE.resx");
  EXPECT_NE(Localized.find("<value>30, 24</value>"), std::string::npos) << Localized;
  EXPECT_NE(Localized.find("<value>Bezeichnung</value>"), std::string::npos) << Localized;
  // Location and Size belong to the same button, but only the changed entry may appear: .NET falls
  // back to the neutral resource for whatever the localized file leaves out.
  EXPECT_EQ(Localized.find("button1.Size"), std::string::npos) << "unchanged";
  EXPECT_EQ(Localized.find("button1.Text"), std::string::npos) << "unchanged";

  // The re-encoded item and tree carry the translations and keep the other texts.
  TQlXmlFile Xml;
  Xml.LoadFromFile(InFolder("Form1.de-DE.resx"));
  std::map<WideString, WideString> Values;
  for (const TQlXmlTag* E : Xml.Root()->Children())
    if (E->Name() == u"data" && E->FindChild(u"value")) Values[E->Attributes().ReadString(u"name")] = E->FindChild(u"value")->ReadText();
  // Checked before the value is read, because the map's index operator would otherwise add an
  // empty text for a missing name.
  ASSERT_TRUE(Values.count(u"listView1.Items"));
  TQlNetScanner& Scanner = NetScanner();
  // The scanner is stateful: this call loads an item, and the getters below read from the one
  // loaded last.
  Scanner.SetListViewItemData(Values[u"listView1.Items"]);
  EXPECT_EQ(Scanner.GetListViewItemSubItem(0), u"First");
  // Counted with the caption as 0, so the translated sub item 0 of the list view is text 1 here.
  EXPECT_EQ(Scanner.GetListViewItemSubItem(1), u"Zweite Spalte");
  EXPECT_EQ(Scanner.GetListViewItemSubItem(2), u"Third");
  ASSERT_TRUE(Values.count(u"treeView1.Nodes"));
  Scanner.SetTreeNodeData(Values[u"treeView1.Nodes"]);
  Scanner.SetSubNode(1);
  EXPECT_EQ(Scanner.GetTreeNodeText(), u"Kind zwei");
  // Goes back to the root first. SetSubNode counts from the current node, so without this step
  // index 0 would be looked up below "Kind zwei".
  Scanner.SetParentNode();
  Scanner.SetSubNode(0);
  EXPECT_EQ(Scanner.GetTreeNodeText(), u"Child one");

  // Comes last because the skip ends the test; the checks above do not need the tool.
  if (!HaveProgram("resgen")) GTEST_SKIP() << "Mono's resgen is not installed";
  TProcessOptions Options;
  Options.Program = "resgen";
  Options.Arguments = {InFolder("Form1.de-DE.resx"), InFolder("Form1.de-DE.resources")};
  Options.Capture = true;
  const TProcessResult Result = RunProcess(Options);
  EXPECT_EQ(Result.ExitCode, 0) << Result.Output << Result.ErrorOutput;
}

// Undecodable item data is reported once and switches the decoding off for the process.
TEST_F(NetFormProperties, BrokenSerializedItemWarnsOnceAndTheFormReadsOn) {
  // Two broken entries are given so that a second warning would have the chance to appear. Scan
  // throws on any logged error, so the failure has to be recorded as a warning and the rest of the
  // form still read.
  TNetForm& Form = Scan(Component("listView1", "ListView") + Serialized("listView1.Items", "AAEAAAD/////AQAAAAAAAAA=") +
                        Serialized("listView1.Items1", "AAEAAAD/////AQAAAAAAAAA=") + Entry("listView1.Text", "", "Kept"));
  // The failure is noted per kind of data, here the list-view items.
  EXPECT_TRUE(NetScanner().HasFailed(nsfListViewItems));
  auto& View = Get<TRadListView>(Form, u"listView1");
  EXPECT_EQ(View.GetItemCount(), 0);
  int Warnings = 0;
  for (int I = 0; I < Task->Log().Count(); ++I)
    if (Task->Log().GetString(I).find(u"Could not scan the System.Windows.Forms.ListView items: ") != WideString::npos) ++Warnings;
  EXPECT_EQ(Warnings, 1);
}

// A read form's components end in the order that bringing the one at each index to the front,
// from the first index to the last, leaves; the one pass gives the order of the moves one by one.
TEST_F(NetFormProperties, ComponentsBroughtToFrontInTurnEndAsMovedOneByOne) {
  // Covers the empty form, a single component, even and odd counts, and two larger lists.
  for (int Count : {0, 1, 2, 3, 4, 5, 8, 13, 64, 101}) {
    SCOPED_TRACE(Count);
    // Two forms with the same children: the first is moved one by one and gives the expected
    // order, the second goes through the single pass.
    std::unique_ptr<TRadDefaultControl> Forms[2] = {QlCreate<TRadDefaultControl>(), QlCreate<TRadDefaultControl>()};
    for (auto& Form : Forms)
      for (int I = 0; I < Count; ++I) {
        auto Child = QlCreate<TRadDefaultControl>();
        Child->SetName(u"c" + IntToWide(I));
        Form->AddChild(std::move(Child));
      }
    // Each move changes the positions, so a later index can meet another component than it held at
    // the start. That is why the result is compared with real moves. The count stays the same, so
    // the loop bound is steady.
    for (int I = 0; I < Forms[0]->GetChildCount(); ++I) dynamic_cast<TRadComponent*>(Forms[0]->GetChild(I))->BringToFront();
    BringComponentsToFrontInTurn(*Forms[1]);
    for (int I = 0; I < Count; ++I) {
      EXPECT_EQ(dynamic_cast<TRadComponent*>(Forms[1]->GetChild(I))->GetNameField(),
                dynamic_cast<TRadComponent*>(Forms[0]->GetChild(I))->GetNameField())
          << I;
      // The single pass rearranges the list as a whole, so the index stored in each child has to
      // be brought up to date as well.
      EXPECT_EQ(Forms[1]->GetChild(I)->GetIndex(), I);
    }
  }
}

TEST(NetPropertyTables, ImeModesAndReadingOrders) {
  // The way there and back must return each number from 0 to 11, which also proves that no two of
  // them share an IME mode.
  for (uint8_t I = 0; I < 12; ++I) EXPECT_EQ(ImeModeToNetImeMode(NetImeModeToImeMode(I)), I);
  EXPECT_EQ(NetImeModeToImeMode(6), imKatakanaFull);
  EXPECT_EQ(NetImeModeToImeMode(9), imAlphaHalf);
  EXPECT_EQ(ImeModeToNetImeMode(imDefault), 0);
  EXPECT_EQ(ImeModeToNetImeMode(imChinese), 2);
  EXPECT_EQ(NetRightToLeftToReadingOrder(0), rorInherit);
  EXPECT_EQ(NetRightToLeftToReadingOrder(1), rorLeftToRight);
  EXPECT_EQ(NetRightToLeftToReadingOrder(2), rorRightToLeft);
  // rorDefault has no number of its own and is written as 0, which reads back as rorInherit. For
  // this value the two tables are not the reverse of each other.
  EXPECT_EQ(ReadingOrderToNetRightToLeft(rorDefault), 0);
  EXPECT_EQ(ReadingOrderToNetRightToLeft(rorRightToLeft), 2);
  // A null target still yields settings. 155 is 128 + 16 + 8 + 2 + 1, so bits 0, 1, 3, 4 and 7 are
  // set.
  EXPECT_EQ(GetNetTargetSettings(nullptr).Options, 155) << "no .NET target: setrighttoleft counts as set";
}

}  // namespace ql::dnjdtest
