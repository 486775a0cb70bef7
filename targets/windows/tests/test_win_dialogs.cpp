// Dialog and menu templates of Windows binaries: scanned into forms and menu items from a fixture
// that windres made, written back byte for byte, translated, and cut short.
#include <map>
#include <tuple>

#include "core/file_utils.h"
#include "core/fonts.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "document/typed_links.h"
#include "core/popup_menu.h"
#include "document/row_validations.h"
#include "forms/form_validations.h"
#include "forms/rad_menus.h"
#include "platform/pe_update.h"
#include "platform/process.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_dialog.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_resource_writer.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {


// Gives text as a template stores it: UTF-16, low byte first, closed by a zero word, so "S"
// becomes 53 00 00 00. An empty string is the zero word alone, which is how a template writes an
// empty title.
std::string Wide(const std::u16string& Text) {
  std::string Bytes;
  for (const char16_t C : Text) Bytes += LE16(static_cast<uint16_t>(C));
  return Bytes + LE16(0);
}

std::string Prop(const TItem& Item, const char16_t* Name) {
  const TProperty* Property = Item.FindProperty(Name, nullptr);
  return Property ? WideToUtf8(Property->GetText()) : "<none>";
}

using ::ql::testrows::Translate;

// The data of every dialog and menu resource of a file, by (type, name).
std::map<std::pair<int, int>, std::string> DialogsAndMenus(const fs::path& File) {
  // Type 4 is a menu and type 5 a dialog. The language is not part of the key: of two languages of
  // one resource the later one stays, and a comparison of two maps does not see under which
  // language a resource stands. The data is copied into strings because the map outlives Module.
  std::map<std::pair<int, int>, std::string> Result;
  const pe::TPeModule Module(File);
  for (const auto& T : Module.Tree().Types)
    if (!T.Id.Named && (T.Id.Id == 4 || T.Id.Id == 5))
      for (const auto& N : T.Names)
        for (const auto& L : N.Languages) Result[{T.Id.Id, N.Id.Id}] = std::string(L.Data);
  return Result;
}

}  // namespace

// Works on a private copy of the fixture, because a test may write into the file it scans. SetUp
// leaves a document with one language, "de" at index 0, and one target that has been scanned
// already, so each test starts with filled nodes.
class DialogResources : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    File = (Folder / "dialogs32.exe").string();
    fs::copy_file(PeFixture("dialogs32.exe"), File);
    Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    Document->AddLanguageById("de");
    // Target keeps a plain pointer for the tests, taken before the unique_ptr gives up ownership.
    // The file name has to be set before ScanAll, which reads the file through the target.
    auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
    Target = Owned.get();
    Target->SetDocument(Document.get());
    Owned.release();  // the document owns it now
    Target->SetFileName(File);
    ScanAll(*Document);
  }
  // The document goes first, and the target with it, while the base fixture is still set up.
  // Target dangles from here on.
  void TearDown() override {
    Document.reset();
    WinTest::TearDown();
  }

  // Gives null both when the folder is missing and when the name is missing in it. The
  // dynamic_casts in Dialog and Menu pass that null on, so a missing node and a node of another
  // class end in the same exception there.
  TNode* Resource(const char16_t* Folder, const char16_t* Name) const {
    TNode* Found = Target->FindNode(Folder, nullptr, false);
    return Found ? Found->FindNode(Name, nullptr, false) : nullptr;
  }
  // Throws instead of returning null, so callers can use the reference at once and a missing
  // dialog fails the test with a message. The form belongs to the node; a test must not keep it
  // beyond the document.
  TWinForm& Dialog(const char16_t* Name) const {
    auto* Node = dynamic_cast<TWinBinaryDialogNode*>(Resource(u"Dialogs", Name));
    if (!Node) throw std::runtime_error("no dialog");
    return Node->GetForm();
  }
  TWinBinaryMenuNode& Menu(const char16_t* Name) const {
    auto* Node = dynamic_cast<TWinBinaryMenuNode*>(Resource(u"Menus", Name));
    if (!Node) throw std::runtime_error("no menu");
    return *Node;
  }
  // Takes errors and warnings from the task's log, one per line, and leaves out other kinds of
  // entries. The log is not emptied here, so a test sees what SetUp's scan reported as well as
  // what its own steps added.
  std::string Errors() const {
    std::string Lines;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkError || Task->Log().GetValue(I) == lkWarning)
        Lines += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Lines;
  }
  // The path of the file built for "de", the language at index 0. It only names the file; before
  // BuildDocument has run, nothing needs to exist there.
  fs::path Built() const { return ToSystemPath(Target->OutputFileName(oiLocalizedFile, Document->GetLanguage(0))); }

  AnsiString File;
  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Target = nullptr;
};

TEST_F(DialogResources, DialogHeadersBecomeFormProperties) {
  EXPECT_EQ(Errors(), "");
  // One row per dialog of the fixture. 102 has neither a font nor border icons nor controls, and
  // 103 has no caption, so the empty cases are covered next to the filled ones.
  struct Row {
    const char16_t* Dialog;
    int Left, Top, ClientWidth, ClientHeight;
    const char* Caption;
    const char* Font;  // name and size of the native font, "" for none
    const char* BorderStyle;
    const char* BorderIcons;
    int32_t HelpContext;
    int Controls;
  } Rows[] = {
      {u"100", 10, 20, 240, 160, "Standard", "MS Shell Dlg 8", "bsDialog", "[biSystemMenu]", 0, 16},
      {u"101", 0, 0, 200, 120, "Extended", "Segoe UI 9", "bsDialog", "[biSystemMenu,biHelp]", 7001, 9},
      {u"102", 0, 0, 100, 50, "Fixed", "", "bsDialog", "[]", 0, 0},
      {u"103", 0, 0, 80, 40, "", "", "bsSingle", "[biSystemMenu]", 0, 1},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(WideToUtf8(R.Dialog));
    TWinForm& Form = Dialog(R.Dialog);
    EXPECT_EQ(Form.GetNameField(), R.Dialog);
    EXPECT_EQ(Form.GetLeft(), R.Left);
    EXPECT_EQ(Form.GetTop(), R.Top);
    EXPECT_EQ(Form.GetClientWidth(), R.ClientWidth);
    EXPECT_EQ(Form.GetClientHeight(), R.ClientHeight);
    EXPECT_EQ(WideToUtf8(Form.GetLocalizedText()), R.Caption);
    // A null font link stands for a template without a font block. The native font is asked for
    // only when the link holds one, and the row then expects "".
    const TValueFont* Font = Form.GetFontLink()->IsNull() ? nullptr : Form.GetNativeFont();
    EXPECT_EQ(Font ? WideToUtf8(Font->GetName()) + " " + std::to_string(Font->GetIntSize()) : "", R.Font);
    EXPECT_EQ(Prop(Form, u"BorderStyle"), R.BorderStyle);
    EXPECT_EQ(Prop(Form, u"BorderIcons"), R.BorderIcons);
    EXPECT_EQ(Prop(Form, u"HelpContext"), std::to_string(R.HelpContext));
    EXPECT_EQ(Form.GetChildCount(), R.Controls);
  }
}

TEST_F(DialogResources, ControlsBecomeComponentsOfTheirClasses) {
  // The names follow from the control ids. A control with id 0xFFFF has no usable number and is
  // named "#", its class and a counter, as "#static1". The counter runs per spelling of the class:
  // "static" comes from a class ordinal, "STATIC" from a class given as text, so "#static1" and
  // "#STATIC1" stand side by side. A repeated id gets "#", the id and a counter: the second 1001
  // is "#10011".
  struct Row {
    const char16_t* Dialog;
    const char* Name;
    const char* Class;
    const char* TypeName;
    int Left, Top, Width, Height;
    const char* Text;
    const char16_t* Property;  // one property the class and style set, or nullptr
    const char* Value;
  } Rows[] = {
      {u"100", "1", "TRadButton", "button", 180, 140, 50, 14, "OK", u"Default", "1"},
      {u"100", "2", "TRadButton", "button", 120, 140, 50, 14, "Cancel", u"Enabled", "0"},
      {u"100", "1001", "TRadCheckBox", "button", 10, 10, 60, 10, "Check", nullptr, nullptr},
      {u"100", "1002", "TRadRadioButton", "button", 10, 22, 60, 10, "Radio", nullptr, nullptr},
      {u"100", "#button1", "TRadGroupBox", "button", 5, 2, 100, 40, "Group", nullptr, nullptr},
      {u"100", "1003", "TRadEdit", "edit", 10, 50, 80, 12, "", u"ReadOnly", "1"},
      {u"100", "#static1", "TRadLabel", "static", 10, 66, 40, 8, "Left", u"Alignment", "taLeftJustify"},
      {u"100", "#static2", "TRadLabel", "static", 60, 66, 40, 8, "Centre", u"Alignment", "taCenter"},
      {u"100", "#static3", "TRadLabel", "static", 110, 66, 40, 8, "Right", u"Alignment", "taRightJustify"},
      // windres gives an icon no size: the picture shows the size of its image, and without one
      // (no editor has loaded it here) the template's, as the dialog manager keeps it.
      {u"100", "#static4", "TRadIconPicture", "static", 200, 10, 0, 0, "", u"IconName", "101"},
      {u"100", "1004", "TRadListBox", "listbox", 10, 80, 60, 40, "", u"IntegralHeight", "0"},
      {u"100", "1005", "TRadComboBox", "combobox", 80, 80, 60, 50, "", u"Style", "csDropDownList"},
      {u"100", "1006", "TRadScrollBar", "scrollbar", 150, 80, 10, 40, "", u"Kind", "sbVertical"},
      // A second control with id 1001, of a class given by name.
      {u"100", "#10011", "TRadCheckBox", "BUTTON", 10, 130, 40, 10, "", nullptr, nullptr},
      {u"100", "#STATIC1", "TRadBitmapPicture", "STATIC", 200, 40, 20, 20, "", nullptr, nullptr},
      {u"100", "#STATIC2", "TRadFramePicture", "STATIC", 5, 125, 230, 2, "", u"Kind", "skEtched"},
      {u"101", "2001", "TRadListView", "SYSLISTVIEW32", 5, 5, 90, 50, "List", u"ClientEdge", "1"},
      {u"101", "2002", "TRadTreeView", "SYSTREEVIEW32", 100, 5, 90, 50, "Tree", nullptr, nullptr},
      {u"101", "2003", "TRadProgressBar", "MSCTLS_PROGRESS32", 5, 60, 90, 8, "", u"Position", "70"},
      {u"101", "2004", "TRadTrackBar", "MSCTLS_TRACKBAR32", 100, 60, 90, 15, "", u"TickStyle", "tsAuto"},
      {u"101", "2005", "TRadDateTimePicker", "SYSDATETIMEPICK32", 5, 80, 60, 12, "", u"ShowCheckbox", "1"},
      {u"101", "2006", "TRadTabControl", "SYSTABCONTROL32", 100, 80, 90, 30, "Tabs", nullptr, nullptr},
      {u"101", "2007", "TRadUpDown", "MSCTLS_UPDOWN32", 70, 80, 10, 12, "", nullptr, nullptr},
      {u"101", "2008", "TRadLinkLabel", "SYSLINK", 5, 100, 60, 10, "Link", u"WordWrap", "1"},
      {u"101", "2009", "TRadButton", "BUTTON", 70, 100, 40, 14, "Data", nullptr, nullptr},
      {u"103", "1", "TRadButton", "button", 10, 10, 60, 14, "Go", u"Default", "0"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(WideToUtf8(R.Dialog) + "/" + R.Name);
    TWinForm& Form = Dialog(R.Dialog);
    // Stays null when no child bears the name, and the ASSERT below then stops before the pointer
    // is used.
    TRadControl* Control = nullptr;
    for (int I = 0; I < Form.GetChildCount(); ++I)
      if (Form.GetControl(I)->GetNameField() == Utf8ToWide(R.Name)) Control = Form.GetControl(I);
    ASSERT_NE(Control, nullptr);
    EXPECT_STREQ(Control->ClassName(), R.Class);
    EXPECT_EQ(Control->GetTypeName(), R.TypeName);
    // The four numbers are compared as one vector, so a failure prints the whole rectangle instead
    // of one side of it.
    EXPECT_EQ((std::vector<int>{Control->GetLeft(), Control->GetTop(), Control->GetWidth(), Control->GetHeight()}),
              (std::vector<int>{R.Left, R.Top, R.Width, R.Height}));
    EXPECT_EQ(WideToUtf8(Control->GetLocalizedText()), R.Text);
    if (R.Property) {
      EXPECT_EQ(Prop(*Control, R.Property), R.Value);
    }
  }
  // The group box goes behind the other controls.
  EXPECT_EQ(Dialog(u"100").GetControl(0)->GetNameField(), u"#button1");
}

TEST_F(DialogResources, MenuItemsAreNamedByIdAndPreviewed) {
  // The node lists its items flat, a popup followed by its content. A popup of a standard menu has
  // no id and counts as 0, as a separator does: the first is named "0", later ones "#0_0", "#0_1"
  // and so on. In 200 these are File, the separator, Export and Help. In 201 Export has the id 103
  // of its own, so Help moves up from "#0_2" to "#0_1".
  struct Row {
    const char16_t* Menu;
    const char* Names;
  } Rows[] = {
      {u"200", "0 100 #0_0 102 #0_1 110 101 #0_2 200"},
      {u"201", "0 100 #0_0 102 103 110 101 #0_1 200"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(WideToUtf8(R.Menu));
    TWinBinaryMenuNode& Node = Menu(R.Menu);
    std::string Names;
    for (int I = 0; I < Node.GetItemCount(); ++I)
      Names += (I ? " " : "") + WideToUtf8(Node.GetItem(I)->GetNameField());
    EXPECT_EQ(Names, R.Names);
    EXPECT_EQ(Node.GetItem(0)->GetText()->GetLocalizedText(), u"&File");
    EXPECT_TRUE(Node.GetItem(0)->IsPopup());
    EXPECT_TRUE(Node.GetItem(2)->GetText()->IsNull());  // the separator has no text

    // Two top items; File holds Open, the separator, Recent (greyed), Export (with one item) and
    // Exit; Help holds About.
    Node.BuildPreview();
    // The menu is read after BuildPreview, which turns the flat list into the tree checked below.
    // Index 3 under File is Export and index 2 is Recent, because the separator takes a place of
    // its own.
    TRadMainMenu* Preview = Node.GetMenu();
    ASSERT_NE(Preview, nullptr);
    ASSERT_EQ(Preview->GetChildCount(), 2);
    TGraph* FileItem = Preview->GetChild(0);
    ASSERT_EQ(FileItem->GetChildCount(), 5);
    EXPECT_EQ(FileItem->GetChild(3)->GetChildCount(), 1);
    EXPECT_EQ(Preview->GetChild(1)->GetChildCount(), 1);
    // R.Menu is a pointer, and == with a literal would compare addresses. The string_view makes it
    // compare the characters.
    if (R.Menu == std::u16string_view(u"200")) {
      EXPECT_EQ(Prop(*FileItem->GetChild(2), u"Enabled"), "0");
    }
  }
  EXPECT_EQ(Errors(), "");
}

TEST_F(DialogResources, UntranslatedBuildIsByteIdentical) {
  BuildDocument(*Document, Target, 0);
  ASSERT_EQ(Errors(), "");
  ASSERT_TRUE(fs::exists(Built()));
  const auto Original = DialogsAndMenus(ToSystemPath(File));
  // Four dialogs (100 to 103) and two menus (200 and 201). The count keeps the comparison below
  // from passing on two empty maps.
  EXPECT_EQ(Original.size(), 6u);
  EXPECT_EQ(DialogsAndMenus(Built()), Original);
}

TEST_F(DialogResources, ScannedFormsAndMenusSurviveTheProjectFile) {
  TWinForm& Form = Dialog(u"100");
  // Two translations are set first, one of a dialog and one of a menu item with a letter outside
  // ASCII, so the saved file carries translated values and not just scanned ones.
  Translate(Form.GetTextRow(), 0, u"Standardeinstellungen");
  Translate(Menu(u"200").FindItem(u"100")->GetText()->GetRow(), 0, u"\u00d6ffnen");
  const std::string First = InFolder("first.qpr"), Second = InFolder("second.qpr");
  Document->SaveToFile(First);
  // Loads the first file into a fresh document and saves that again. What loading loses or changes
  // shows as a difference between the two files. The date in them may differ between two saves and
  // is taken out before comparing.
  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile(First);
  Loaded->SaveToFile(Second);
  EXPECT_EQ(WithoutDocumentDate(ReadBytes(Second)), WithoutDocumentDate(ReadBytes(First)));
  EXPECT_EQ(Task->Errors(), 0);
}

TEST_F(DialogResources, CutTemplateInABinaryIsReportedAndBuiltUnchanged) {
  // The first 100 bytes of dialog 101 replace the whole template in the test's copy of the file.
  const std::string Cut = DialogsAndMenus(ToSystemPath(File)).at({5, 101}).substr(0, 100);
  {
    TWinResourceWriter Writer;
    Writer.FileName = File;
    TMemoryStream Data(Cut);
    Writer.AddResource(TResourceValue::Number(5), TResourceValue::Number(101), Data, 1033);
    ASSERT_TRUE(Writer.Apply(1));
  }
  // The second scan meets the cut template on nodes that the scan in SetUp had filled from the
  // whole one.
  ScanAll(*Document);
  EXPECT_NE(Errors().find("The dialog template ends at byte 100, inside one of its fields."), std::string::npos)
      << Errors();
  BuildDocument(*Document, Target, 0);
  // A template that cannot be read is carried over as it stands, all 100 bytes of it, and does not
  // keep its neighbour, dialog 100, from being built.
  EXPECT_EQ(DialogsAndMenus(Built()).at({5, 101}), Cut);
  EXPECT_EQ(DialogsAndMenus(Built()).at({5, 100}), DialogsAndMenus(ToSystemPath(File)).at({5, 100}));
}

// windres decompiles a file's dialogs and menus into resource script text; empty without windres.
std::string Decompiled(const fs::path& File) {
  // The cross tools come first, then a plain windres. The first one that both starts and exits
  // with 0 gives the answer; a tool that is not installed or cannot read the file just passes the
  // turn to the next.
  for (const char* Tool : {"x86_64-w64-mingw32-windres", "i686-w64-mingw32-windres", "windres"}) {
    const TProcessResult Result = RunProcess({Tool, {"-i", File.string(), "-O", "rc"}, {}, true, true});
    if (Result.StartError == 0 && Result.ExitCode == 0) return Result.Output;
  }
  return {};
}

TEST_F(DialogResources, TranslatedCaptionsAndSizesChangeOnlyThoseFields) {
  TWinForm& Form = Dialog(u"100");
  Translate(Form.GetTextRow(), 0, u"Standardeinstellungen");
  // The client width is a row like a text, so its translation is given as text too. It must change
  // cx in the header from 240 to 300 and nothing else there.
  Translate(Form.GetClientWidthLink()->GetRow(), 0, u"300");
  TRadControl* Ok = nullptr;
  for (int I = 0; I < Form.GetChildCount(); ++I)
    if (Form.GetControl(I)->GetNameField() == u"1") Ok = Form.GetControl(I);
  ASSERT_NE(Ok, nullptr);
  Translate(Ok->GetTextRow(), 0, u"Gut");
  Translate(Ok->GetWidthLink()->GetRow(), 0, u"64");
  // A translated font replaces the typeface and point size; weight, italic and character set stay.
  TWinForm& Extended = Dialog(u"101");
  {
    TValueFont Font;
    // Starts from the native font, so that the translated value differs from it in name and size
    // only.
    Font.Assign(*Extended.GetNativeFont());
    Font.SetName(u"Tahoma");
    Font.SetSize(10);
    // Translate takes text, so a font value is put into the translation by hand: create the value,
    // set the font, then mark it translated.
    TTranslation* Translation = Extended.GetFontLink()->GetRow()->GetTranslation(0);
    Translation->CreateValue();
    Translation->GetValue()->SetAsFont(&Font);
    Translation->SetStatus(tsTranslated);
  }
  TWinBinaryMenuNode& Ex = Menu(u"201");
  Translate(Ex.FindItem(u"100")->GetText()->GetRow(), 0, u"&\u00d6ffnen");
  BuildDocument(*Document, Target, 0);
  ASSERT_EQ(Errors(), "");

  // Compares by resource. The three translated ones must differ and are then taken out of both
  // maps; the three left, dialogs 102 and 103 and menu 200, must be equal to the byte.
  auto Before = DialogsAndMenus(ToSystemPath(File));
  auto After = DialogsAndMenus(Built());
  // Only the translated dialog and menu change.
  for (const auto& Key : {std::pair{5, 100}, std::pair{5, 101}, std::pair{4, 201}}) {
    EXPECT_NE(After[Key], Before[Key]);
    After.erase(Key);
    Before.erase(Key);
  }
  EXPECT_EQ(After, Before);

  // As pefile reads the dialog: the header keeps its fields but cx; the title grows in place.
  const TProcessResult Peer = RunProcess(
      {"/usr/bin/python3", {(fs::path(QL_PE_FIXTURES) / "pe_peer_dump.py").string(), "pefile", Built().string()}, {}, true, true});
  // Without the Python module the rest of the test is skipped, the windres comparison included.
  // Another failure of the script goes on to the checks below, which then find nothing in its
  // output.
  if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos)
    GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  const std::string Original = DialogsAndMenus(ToSystemPath(File)).at({5, 100});
  // Offsets in a standard template: style and extended style take 8 bytes, the control count 2, x
  // and y 4, so cx stands at 14. The 6 bytes from 16 are cy and the zero words for no menu and no
  // class; the title starts at 22. The expected bytes end with the title, since the font and the
  // controls after it shift with its length.
  std::string Expected = Original.substr(0, 14) + LE16(300) + Original.substr(16, 6) + Wide(u"Standardeinstellungen");
  std::string Hex;
  // The bytes are read as unsigned, or those from 0x80 on could give a negative index. The new
  // width 300 is 0x012C, stored low byte first, and comes out as "2c01".
  for (const unsigned char C : Expected) {
    static const char* Digits = "0123456789abcdef";
    Hex += Digits[C >> 4];
    Hex += Digits[C & 15];
  }
  EXPECT_NE(Peer.Output.find("res 5 100 0 "), std::string::npos) << Peer.Output;
  // The space in front ties the match to the start of a field in the output, so equal bytes
  // further inside a resource do not count.
  EXPECT_NE(Peer.Output.find(" " + Hex), std::string::npos);

  // As windres decompiles them: the same script but for the translated fields.
  const std::string Old = Decompiled(ToSystemPath(File)), New = Decompiled(Built());
  if (Old.empty()) GTEST_SKIP() << "windres (binutils-mingw-w64) is not installed";
  // The expected script is the old one with each intended change made in it. It is compared as a
  // whole, so a change in a field that is not listed here fails the test as well.
  std::string Expect = Old;
  // The rewritten resources go under the neutral language, as every rewritten one.
  for (size_t At = Expect.find("LANGUAGE 9, 1"); At != std::string::npos; At = Expect.find("LANGUAGE 9, 1"))
    Expect.replace(At, 13, "LANGUAGE 0, 0");
  // Changes the first match only. An ASSERT in a lambda leaves just the lambda, so a text that is
  // not found fails the test while the later replacements still run.
  auto Replace = [&](const std::string& From, const std::string& To) {
    const size_t At = Expect.find(From);
    ASSERT_NE(At, std::string::npos) << From;
    Expect.replace(At, From.size(), To);
  };
  Replace("100 DIALOG 10, 20, 240, 160", "100 DIALOG 10, 20, 300, 160");
  Replace("CAPTION \"Standard\"", "CAPTION \"Standardeinstellungen\"");
  Replace("DEFPUSHBUTTON \"OK\", 1, 180, 140, 50, 14", "DEFPUSHBUTTON \"Gut\", 1, 180, 140, 64, 14");
  // Only the size and the typeface differ; 700, 1 and 204 are the weight, the italic flag and the
  // character set that have to stay.
  Replace("FONT 9, \"Segoe UI\", 700, 1, 204", "FONT 10, \"Tahoma\", 700, 1, 204");
  // The separator line belongs to the searched text because the first match is replaced and menu
  // 200 has an item 100 too; it ties the match to 201. \326 is octal for 0xD6, the code of the
  // capital O with umlaut.
  Replace("    MENUITEM \"&Open\", 100\n    MENUITEM \"\", 0, 2048", "    MENUITEM L\"&\\326ffnen\", 100\n    MENUITEM \"\", 0, 2048");
  EXPECT_EQ(New, Expect);
}

// ---- templates given byte by byte --------------------------------------------------------------

class DialogTemplates : public WinTest {
 protected:
  // No file is scanned here. The target is only a place for nodes to live in, and the tests hand
  // them template bytes through Process. As above, the document owns the target once it is
  // attached.
  void SetUp() override {
    WinTest::SetUp();
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->SetState(dsProcessing);  // links take rows as in a scan
    auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
    Target = Owned.get();
    Target->SetDocument(Document.get());
    Owned.release();
  }
  void TearDown() override {
    Document.reset();
    WinTest::TearDown();
  }

  // Runs Node's ProcessResource over Data; a build pass answers what it wrote.
  static std::string Process(TWinBinaryNode& Node, const std::string& Data, bool Build) {
    // The stream reads through a view of Data, so Data has to outlive it. A temporary such as a
    // substr passed by the caller does, as it lives until the call is over.
    TWinBinaryStream Stream(std::string_view(Data), nullptr, Build ? 1 : 0, 0, TResourceValue::Number(1),
                            TResourceValue::Number(5));
    // BeginScan and EndScan frame the pass, as in a real scan; rows that the pass did not meet
    // come out as unused. An exception from ProcessResource goes to the caller and skips EndScan.
    Node.BeginScan();
    Node.ProcessResource(Stream);
    Node.EndScan();
    // After a scan pass this is empty, since a scan writes nothing.
    return Stream.Output->DataString();
  }
  template <class TNodeClass>
  TNodeClass& NewNode(const char16_t* Name) {
    // A second call with the same name gives the same node back. The cast is unchecked, so a name
    // must stay with one node class within a test; the cut test uses "whole" and "menu" for menus
    // and "dialog" for dialogs.
    return *static_cast<TNodeClass*>(Target->FindOrCreateNode(Name, &TNodeClass::StaticClass()));
  }

  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Target = nullptr;
};

TEST_F(DialogTemplates, EveryCutOfAFixtureTemplateGivesAnError) {
  const auto Resources = DialogsAndMenus(PeFixture("dialogs32.exe"));
  ASSERT_EQ(Resources.size(), 6u);
  for (const auto& [Key, Data] : Resources) {
    const bool IsDialog = Key.first == 5;
    if (!IsDialog) {
      // The whole menu must read without an exception and give items first; otherwise the cuts
      // below would say nothing about where a good template ends.
      auto& Whole = NewNode<TWinBinaryMenuNode>(u"whole");
      Process(Whole, Data, false);
      ASSERT_GT(Whole.GetItemCount(), 0);
    }
    // Tries each length from 0 to one byte short of the whole, on the same node, once as a scan
    // and once as a build.
    for (size_t Size = 0; Size < Data.size(); ++Size) {
      SCOPED_TRACE(std::to_string(Key.second) + " cut at " + std::to_string(Size));
      // The cast gives both arms of the conditional one type, the common base.
      TWinBinaryNode& Node = IsDialog ? static_cast<TWinBinaryNode&>(NewNode<TWinBinaryDialogNode>(u"dialog"))
                                      : NewNode<TWinBinaryMenuNode>(u"menu");
      for (const bool Build : {false, true}) {
        try {
          const std::string Written = Process(Node, Data.substr(0, Size), Build);
          // Only a menu cut between items reads through, and writes back what it read.
          EXPECT_FALSE(IsDialog);
          // A menu cut exactly between two items looks complete to the reader. The build must then
          // write those bytes back and add nothing.
          if (Build) {
            EXPECT_EQ(Written, Data.substr(0, Size));
          }
        } catch (const EStreamError& E) {
          // The message has to name the place where the data ends, not where the field began: a
          // template cut to 37 bytes must report byte 37.
          EXPECT_NE(WideToUtf8(E.Message()).find("template ends at byte " + std::to_string(Size)), std::string::npos)
              << E.what();
        }
      }
    }
  }
}

TEST_F(DialogTemplates, RescannedMenuFindsItsItemsByIdAndDropsLostOnes) {
  auto& Node = NewNode<TWinBinaryMenuNode>(u"1");
  // An item of a standard menu: flags, id, text. The flag 0x80 marks the last item of its level,
  // without which the reader would go on past the data.
  auto Item = [](uint16_t Flags, uint16_t Id, const std::u16string& Text) { return LE16(Flags) + LE16(Id) + Wide(Text); };
  // The four zero bytes are the menu header, a version word of 0 and a header size of 0.
  Process(Node, LE32(0) + Item(0, 100, u"Open") + Item(0x80, 101, u"Exit"), false);
  Translate(Node.FindItem(u"100")->GetText()->GetRow(), 0, u"\u00d6ffnen");
  // Open moves behind a new item; Exit is gone.
  Process(Node, LE32(0) + Item(0, 102, u"New") + Item(0x80, 100, u"Open"), false);
  // The row is found by the id 100 and not by its place, which went from first to second, so the
  // translation stays with it.
  TRow* Open = Node.FindItem(u"100")->GetText()->GetRow();
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(Open->GetTranslation(0)->GetValue()->GetText(), u"\u00d6ffnen");
  EXPECT_NE(Open->GetStatus(), rsUnused);
  // A lost item is not removed. It can still be found by its id, and its row is kept with the
  // status unused.
  EXPECT_EQ(Node.FindItem(u"101")->GetText()->GetRow()->GetStatus(), rsUnused);
  EXPECT_NE(Node.FindItem(u"102")->GetText()->GetRow()->GetStatus(), rsUnused);
}

// One template with what its scan must give. Name becomes part of the test's name, so it may hold
// letters and digits only and must differ from case to case. Menu chooses the class of the node
// that reads Data.
struct TTemplateCase {
  const char* Name;
  bool Menu;
  std::string Data;
  const char* Expect;    // what the scan made, as Describe gives it
  const char* Warning;   // a warning the scan gives, or ""
};

class TemplateCase : public DialogTemplates, public ::testing::WithParamInterface<TTemplateCase> {
 protected:
  // Dialogs: "caption|font name size|" then each control's "name:class:text;"; menus: each
  // item's "name:option:text;".
  static std::string Describe(TWinBinaryNode& Node) {
    // Puts a scanned node into one line that a case can state in full. Without a font nothing
    // stands between the bars, as in "U||". Options are printed in decimal, so the flags 0x90 of a
    // last popup appear as 144.
    std::string Out;
    if (auto* Dialog = dynamic_cast<TWinBinaryDialogNode*>(&Node)) {
      TWinForm& Form = Dialog->GetForm();
      Out = WideToUtf8(Form.GetLocalizedText()) + "|";
      if (!Form.GetFontLink()->IsNull())
        Out += WideToUtf8(Form.GetNativeFont()->GetName()) + " " + std::to_string(Form.GetNativeFont()->GetIntSize());
      Out += "|";
      for (int I = 0; I < Form.GetChildCount(); ++I)
        Out += WideToUtf8(Form.GetControl(I)->GetNameField()) + ":" + Form.GetControl(I)->ClassName() + ":" +
               WideToUtf8(Form.GetControl(I)->GetLocalizedText()) + ";";
    } else if (auto* Menu = dynamic_cast<TWinBinaryMenuNode*>(&Node)) {
      for (int I = 0; I < Menu->GetItemCount(); ++I)
        Out += WideToUtf8(Menu->GetItem(I)->GetNameField()) + ":" + std::to_string(Menu->GetItem(I)->Option) + ":" +
               WideToUtf8(Menu->GetItem(I)->GetText()->GetLocalizedText()) + ";";
    }
    return Out;
  }
};

TEST_P(TemplateCase, ScansAndWritesBackUnchanged) {
  const TTemplateCase& Case = GetParam();
  TWinBinaryNode& Node = Case.Menu ? static_cast<TWinBinaryNode&>(NewNode<TWinBinaryMenuNode>(u"1"))
                                   : NewNode<TWinBinaryDialogNode>(u"1");
  EXPECT_EQ(Process(Node, Case.Data, false), "");
  EXPECT_EQ(Describe(Node), Case.Expect);
  std::string Warnings;
  for (int I = 0; I < Task->Log().Count(); ++I)
    if (Task->Log().GetValue(I) == lkWarning) Warnings += WideToUtf8(Task->Log().GetString(I));
  // Finding "" always succeeds, so for a case without a warning this check proves nothing; the one
  // below then asks for no warnings at all.
  EXPECT_NE(Warnings.find(Case.Warning), std::string::npos) << Warnings;
  if (!*Case.Warning) {
    EXPECT_EQ(Warnings, "");
  }
  // The build runs on the node the scan has filled. Without translations it must give back the
  // input, down to parts that made no item or control.
  EXPECT_EQ(Process(Node, Case.Data, true), Case.Data);
}

// Standard dialog item: style, exstyle, x, y, cx, cy, 16-bit id, class, title, no creation data.
std::string StandardItem(uint32_t Style, uint16_t Id, const std::string& Class, const std::string& Title,
                         const std::string& Extra = LE16(0)) {
  // The fixed fields take 18 bytes, and class, title and creation data follow. Nothing pads the
  // end, so a second item behind this one would first need Pad, as items start at multiples of 4.
  return LE32(Style) + LE32(0) + LE16(1) + LE16(2) + LE16(30) + LE16(10) + LE16(Id) + Class + Title + Extra;
}
// A word of 0xFFFF says that a number follows where a text could stand, for a class, a title or a
// menu.
std::string Ordinal(uint16_t Value) { return LE16(0xFFFF) + LE16(Value); }
// Fills up with zeros to a multiple of 4, where the next item starts. 26 bytes get 2 more; the
// outer % 4 keeps 28 bytes from getting another 4.
std::string Pad(std::string Data) { return Data + std::string((4 - Data.size() % 4) % 4, '\0'); }

// Among the standard dialogs the style 0x80C00040 goes with a size and typeface after the title,
// and 0x80C00000 with none. In the expected warning 134 is the class ordinal 0x86 and 1342177280
// the style 0x50000000. Bytes that contain a zero need std::string with a length, as "\x01\x00"
// does, because a plain literal would end at the zero. The last two cases make fewer items than
// their data holds, or none, and must still be written back whole.
const TTemplateCase TemplateCases[] = {
    {"ExtendedFixedSysReadsTheFontBlock", false,
     LE16(1) + LE16(0xFFFF) + LE32(0) + LE32(0) + LE32(0x80C00008) + LE16(0) + LE16(0) + LE16(0) + LE16(50) + LE16(20) +
         LE16(0) + LE16(0) + Wide(u"Fix") + LE16(10) + LE16(400) + std::string("\x01\x00", 2) + Wide(u"Courier"),
     "Fix|Courier 10|", ""},
    {"StandardFontHasSizeAndNameOnly", false,
     Pad(LE32(0x80C00040) + LE32(0) + LE16(1) + LE16(0) + LE16(0) + LE16(50) + LE16(20) + LE16(0) + LE16(0) +
         Wide(u"S") + LE16(8) + Wide(u"Tahoma")) +
         StandardItem(0x50000003, 0xFFFF, Ordinal(0x82), Ordinal(101)),
     "S|Tahoma 8|#static1:TRadIconPicture:;", ""},
    {"UnknownClassOrdinalWarnsAndMapsTheEmptyClass", false,
     Pad(LE32(0x80C00000) + LE32(0) + LE16(1) + LE16(0) + LE16(0) + LE16(50) + LE16(20) + LE16(0) + LE16(0) +
         Wide(u"U")) +
         StandardItem(0x50000000, 7, Ordinal(0x86), Wide(u"x")),
     "U||7:TRadDefaultControl:x;",
     "Unknown control (id: 7, classId: 134, class: \"\", textId: 0, text: \"x\", style: 1342177280)"},
    {"CreationDataAndOrdinalZeroAreKept", false,
     Pad(LE32(0x80C00000) + LE32(0) + LE16(1) + LE16(0) + LE16(0) + LE16(50) + LE16(20) + Ordinal(0) + LE16(0) +
         Wide(u"C")) +
         StandardItem(0x50010000, 9, Ordinal(0x80), Wide(u"B"), LE16(4) + "\x01\x02\x03\x04"),
     "C||9:TRadButton:B;", ""},
    // Popup File: Open (100), a separator, Exit (101, end); popup Help (end): About (200, end).
    {"StandardMenuNamesRepeatedIds", true,
     LE16(0) + LE16(0) + LE16(0x10) + Wide(u"File") + LE16(0) + LE16(100) + Wide(u"Open") + LE16(0x800) + LE16(0) +
         Wide(u"") + LE16(0x80) + LE16(101) + Wide(u"Exit") + LE16(0x90) + Wide(u"Help") + LE16(0x80) + LE16(200) +
         Wide(u"About"),
     "0:16:File;100:0:Open;#0_0:2048:;101:128:Exit;#0_1:144:Help;200:128:About;", ""},
    {"ExtendedMenuTypeTwoMakesNoItem", true,
     LE16(1) + LE16(4) + LE32(0) + Pad(LE32(0) + LE32(0) + LE32(5) + LE16(0) + Wide(u"A")) +
         Pad(LE32(2) + LE32(0) + LE32(6) + LE16(0x80) + Wide(u"B")),
     "5:0:A;", ""},
    {"UnknownMenuVersionIsKept", true, LE16(7) + "\x01\x02\x03", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Templates, TemplateCase, ::testing::ValuesIn(TemplateCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(DialogTemplates, DialogUnitsFollowTheFont) {
  auto& Node = NewNode<TWinBinaryDialogNode>(u"1");
  TWinForm& Form = Node.GetForm();
  // Without a font the system font's base units (8 x 16 pixels) decide.
  Form.MeasureDialogUnits();
  // Four horizontal dialog units make one base width and eight vertical ones a base height: 4 / 8
  // and 8 / 16 are both 0.5.
  EXPECT_FLOAT_EQ(Form.GetUnitsPerPixelX(), 0.5f);
  EXPECT_FLOAT_EQ(Form.GetUnitsPerPixelY(), 0.5f);
  // A dialog without controls, so no padding is needed after the typeface. The scan gives the form
  // its font, and the units are measured anew before they are read.
  const std::string Template = LE32(0x80C00040) + LE32(0) + LE16(0) + LE16(0) + LE16(0) + LE16(50) + LE16(20) +
                               LE16(0) + LE16(0) + Wide(u"") + LE16(8) + Wide(u"MS Shell Dlg");
  Process(Node, Template, false);
  Form.MeasureDialogUnits();
  // Headless, an 8-point font has base units of 6 x 13 pixels, a dialog unit a quarter and an eighth.
  EXPECT_FLOAT_EQ(Form.GetUnitsPerPixelX(), 4.0f / 6);
  EXPECT_FLOAT_EQ(Form.GetUnitsPerPixelY(), 8.0f / 13);
}

// The form validations alone, run over the scanned dialogs: each result's name, message and the
// node and control it names.
std::vector<std::string> FormValidationResults(TDocument& Document) {
  // InitTypes has to come first, as the loop switches the types it finds on or off by their class.
  // Turning the others off keeps results of row validations out of the list. Results stay in the
  // validator's order, which the tests compare too, and the validator keeps them for use after the
  // call.
  TValidator& Validator = *Document.GetValidator();
  Validator.InitTypes();
  for (int I = 0; I < Validator.GetTypeCount(); ++I)
    Validator.GetType(I)->SetEnabled(Validator.GetType(I)->ValidationClass->InheritsFrom(TNodeValidation::StaticClass()));
  Document.Validate();
  std::vector<std::string> Lines;
  for (int I = 0; I < Validator.GetResultCount(); ++I) {
    const TValidation* Result = Validator.GetResult(I);
    std::string Line = Result->GetName() + ": " + WideToUtf8(Result->GetMessage());
    if (const auto* Control = dynamic_cast<const TControlValidation*>(Result))
      Line += " [" + WideToUtf8(Control->Control->GetNameField()) + "]";
    Lines.push_back(Line);
  }
  return Lines;
}

TEST_F(DialogResources, FormValidationsFindOverlapsUnknownClassesMovesAndHotkeys) {
  // The factory is set up with just the registrations this test needs, and is reset again at the
  // end so that they do not reach other tests.
  ResetValidationFactory();
  RegisterRowValidations();
  RegisterFormValidations();
  // As windres placed them: the combo box's drop-down reaches over the etched line of 100, the
  // button of 101 reaches into the tab control; and a class of the program's own, which no
  // mapping knows, in a free corner of 101.
  TWinForm& Extended = Dialog(u"101");
  // The gauge lies inside the 200 x 120 client area, as 150 + 40 and 112 + 6 stay below these
  // limits. It therefore adds the unknown class and no overlap or out-of-client result.
  Extended.AddControl(Extended.GetChildCount(), "QuilloryGauge", 6, 40, 112, 150, 0, 0x50000000, 0, u"Gauge", 2010,
                      u"");
  Extended.FinishControls();
  // An overlap gives a result for each of its two controls. The combo box 1005 reaches from 80 to
  // 130 and crosses the line at 125; the button 2009 ends at 110, while the tab control 2006
  // starts at 100. The group box around 1001 and 1002 does not count as an overlap.
  const std::vector<std::string> Scanned = {
      "Overlapping controls: The '100' contains overlapping controls [#STATIC2]",
      "Overlapping controls: The '100' contains overlapping controls [1005]",
      "Unknown component: The component 'QuilloryGauge' has not been mapped",
      "Overlapping controls: The '101' contains overlapping controls [2006]",
      "Overlapping controls: The '101' contains overlapping controls [2009]"};
  EXPECT_EQ(FormValidationResults(*Document), Scanned);
  // The unknown class offers its mapping; a result without a row offers no "Exclude".
  TQlPopupMenu Unknown;
  // Index 2 is the unknown component in the list above.
  Document->GetValidator()->GetResult(2)->FillPopupMenu(Unknown);
  ASSERT_EQ(Unknown.Items().Count(), 2);
  EXPECT_EQ(Unknown.Items().GetItem(0)->Caption, u"Map component...");
  EXPECT_EQ(Unknown.Items().GetItem(0)->GetHelpKeyword(), "ComponentMapping");
  EXPECT_FALSE(Unknown.Items().GetItem(0)->Enabled) << "without the user interface no mapping dialog opens";
  EXPECT_TRUE(Unknown.Items().GetItem(1)->IsSeparator());

  // The translator moves OK out of the dialog, widens Cancel over OK and gives both one hotkey.
  TWinForm& Form = Dialog(u"100");
  auto* Ok = dynamic_cast<TRadControl*>(Form.FindInRoot(u"1"));
  auto* Cancel = dynamic_cast<TRadControl*>(Form.FindInRoot(u"2"));
  ASSERT_NE(Ok, nullptr);
  ASSERT_NE(Cancel, nullptr);
  // Taken before the translations, to be compared after the revert.
  const TRect OkBefore = Ok->GetRect();
  const TRect CancelBefore = Cancel->GetRect();
  // OK goes from 180 to 220 and with its width of 50 ends at 270, outside the client width of 240.
  // Cancel starts at 120 and gets the width 220 + 10 - 120 = 110, so it ends at 230 and covers the
  // first 10 units of OK.
  const int32_t OkLeft = Ok->GetNativeLeft() + 40;
  Translate(Ok->GetLeftLink()->GetRow(), 0, Utf8ToWide(std::to_string(OkLeft)));
  Translate(Cancel->GetWidthLink()->GetRow(), 0, Utf8ToWide(std::to_string(OkLeft + 10 - Cancel->GetNativeLeft())));
  Translate(Ok->GetTextRow(), 0, u"&Ok");
  Translate(Cancel->GetTextRow(), 0, u"&Oh nein");
  // The validations look at the controls as they stand, so the form has to show the translation
  // before they run.
  Document->SwitchLanguage(0);
  std::vector<std::string> Translated = FormValidationResults(*Document);
  const std::vector<std::string> Expected = {
      "Duplicate form hotkey: '100' form contains duplicate hotkeys '&Ok'",
      "Duplicate form hotkey: '100' form contains duplicate hotkeys '&Oh nein'",
      "Overlapping controls: The '100' contains overlapping controls [#STATIC2]",
      "Overlapping controls: The '100' contains overlapping controls [1]",
      "Overlapping controls: The '100' contains overlapping controls [2]",
      "Overlapping controls: The '100' contains overlapping controls [1005]",
      "Out of client: The control '1: button' is out of client area [1]",
      "Moved control: The control '1: button' has been moved [1]",
      "Resized control: The control '2: button' has been resized [2]"};
  // The results for 101 follow those of 100 and are left out here. The min keeps the range inside
  // the vector when there are fewer results than expected, so that the comparison fails and not
  // the copy.
  std::vector<std::string> OnDialog100(Translated.begin(), Translated.begin() + std::min(Translated.size(), Expected.size()));
  EXPECT_EQ(OnDialog100, Expected);
  // The duplicate-hotkey results have rows and may be excluded; control results have none.
  TValidator& Validator = *Document->GetValidator();
  EXPECT_EQ(Validator.GetResult(0)->GetRow(), Ok->GetTextRow());
  EXPECT_EQ(Validator.GetResult(1)->GetRow(), Cancel->GetTextRow());
  // Looks for the exact class by the address of its class object; a derived class does not match.
  // It throws when there is none, so the result can be used without a check.
  const auto FirstOf = [&](const TQlClass& Class) {
    for (int I = 0; I < Validator.GetResultCount(); ++I)
      if (&Validator.GetResult(I)->ClassType() == &Class) return Validator.GetResult(I);
    throw std::runtime_error("no result");
  };
  TQlPopupMenu Menu;
  FirstOf(TMovedControlValidation::StaticClass())->FillPopupMenu(Menu);
  ASSERT_EQ(Menu.Items().Count(), 2);
  EXPECT_EQ(Menu.Items().GetItem(0)->GetHelpKeyword(), "ValidationRevert");
  EXPECT_EQ(Menu.Items().GetItem(1)->GetHelpKeyword(), "ValidationRevertAll");

  // "Revert" on the moved and on the resized result puts both controls back; the next run finds
  // what windres made, and the hotkeys.
  Menu.Items().GetItem(0)->Click();
  // Both results come from the same validation run; the test does not validate again between the
  // two reverts.
  TQlPopupMenu Resized;
  FirstOf(TResizedControlValidation::StaticClass())->FillPopupMenu(Resized);
  Resized.Items().GetItem(0)->Click();
  // Compares the edges the translations had moved, the left one of OK and the right one of Cancel.
  EXPECT_EQ(Ok->GetRect().Left, OkBefore.Left);
  EXPECT_EQ(Cancel->GetRect().Right, CancelBefore.Right);
  EXPECT_EQ(Ok->GetTextRow()->GetCurrentTranslationValue()->GetText(), u"&Ok") << "Revert keeps texts";
  std::vector<std::string> Reverted = FormValidationResults(*Document);
  // The two hotkey results come first and remain, since Revert leaves the texts alone. The ASSERT
  // makes sure there are two to erase; what is left must equal the results from before the
  // translation.
  ASSERT_GE(Reverted.size(), 2u);
  Reverted.erase(Reverted.begin(), Reverted.begin() + 2);
  EXPECT_EQ(Reverted, Scanned);
  ResetValidationFactory();
}

}  // namespace ql::wintest
