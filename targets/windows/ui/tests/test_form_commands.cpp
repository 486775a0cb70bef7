// The layout editor on a Delphi form with a page control of three sheets (pagesapp.exe, made by
// tests/data/forms/make_pages_fixture.sh) and on a windres dialog with a tab control (tabdialog.exe,
// tests/data/pe/make_tab_dialog.sh): tabs, clicks on tabs, the page commands, the component
// commands of the popup menu, and built files read back by Free Pascal and pefile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <sstream>

#include "core/file_utils.h"
#include "core/popup_menu.h"
#include "core/task_ui.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/editor_factories.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "document/undo.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/painting.h"
#include "forms/ui/windows_look.h"
#include "targets/windows/ui/tests/editor_test_support.h"
#include "targets/windows/ui/vcl_form_dialogs.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"

namespace ql::wintest {
namespace {

// Drives the form editor with simulated mouse and key input, then checks the model, the drawn
// pixels and the written executable against each other. Both fixtures register the Windows look
// and form painting first, scan a program into a document and open editors inside a plain parent
// widget. Tests find their controls, send input at the controls' view centres and read the result
// from links, rows, the undo stack or the popup menu. For built files, a second reader extracts
// the resource, so the writer is not checked by its own code. Teardown destroys the widgets before
// the document they show, and drops the registrations last.
const fs::path WindowsFixtures = QL_WINDOWS_FIXTURES;

// The alpha byte is masked off because Drawn leaves it zero; with it kept, equal colours would
// compare unequal.
QRgb Pixel(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }
// Resolves a system colour such as clBtnFace to its RGB value and swaps the byte order, since a
// TColor keeps red in the lowest byte and QRgb keeps blue there. For example 0x00FF0000, pure blue
// as a TColor, becomes 0x0000FF.
QRgb Drawn(TColor Colour) {
  const TColor C = ColorToRGB(Colour);
  return static_cast<QRgb>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
}

QPoint Centre(const TGraph& G) { return {G.GetViewCenterX(), G.GetViewCenterY()}; }
QPoint Centre(const TRadTabObject& T) { return {T.ViewLeft() + T.Width / 2, T.ViewTop() + T.Height / 2}; }

// The Free Pascal converter of form streams, built into Folder; empty without fpc.
std::string BuildFormConverter(const fs::path& Folder) {
  // The shell's exit status tells whether the compiler is on the path. A failed compilation below
  // gives the same empty string, so callers need only one test before they skip.
  if (std::system("command -v fpc >/dev/null 2>&1") != 0) return {};
  const fs::path Source = WindowsFixtures / "forms" / "formconv.pas";
  const std::string Command = "fpc -O2 -FE'" + Folder.string() + "' '" + Source.string() + "' >/dev/null 2>&1";
  return std::system(Command.c_str()) == 0 ? (Folder / "formconv").string() : std::string();
}

// The RCDATA resource Name of File as pefile reads it, in hex.
std::string PeerRcData(const fs::path& File, const char* Name, bool& Skipped) {
  // Resource type 10 is RT_RCDATA. Entries known only by number have no name and are passed over.
  // Each language of the resource prints one line, and hex keeps the binary data free of line
  // breaks on its way through the script's text output.
  const std::vector<std::string> Lines =
      RunPefileScript("import pefile, sys\n"
                      "pe = pefile.PE(sys.argv[1])\n"
                      "for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
                      "  if t.id != 10: continue\n"
                      "  for n in t.directory.entries:\n"
                      "    if n.name is None or str(n.name) != sys.argv[2]: continue\n"
                      "    for l in n.directory.entries:\n"
                      "      print(pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size).hex())\n",
                      {File.string(), Name}, Skipped);
  // Only the first language's data is used. No lines at all gives an empty string, so callers look
  // at Skipped first to tell a skipped script from an absent resource.
  return Lines.empty() ? std::string() : Lines.front();
}

// Turns each pair of hex digits into one byte: "54504630" becomes "TPF0". The condition I + 1 <
// size drops an odd last digit and also holds for an empty string, where size - 1 would wrap
// around.
std::string FromHex(const std::string& Hex) {
  std::string Bytes;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) Bytes += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return Bytes;
}

// What the fixtures' start-up registered, taken out again.
void UnregisterEditors() {
  ResetEditorFactories();
  UnregisterVclFormCommands();
  UnregisterFormPainting();
  UnregisterWindowsLook();
  UnregisterLooks();
}

// Accepts every question the commands ask.
class TYesTaskUI : public THeadlessTaskUI {
 public:
  bool Confirm(WideStringView Question, bool) override {
    // The question is copied into a string of its own, because the view need not outlive the call.
    // The test later checks both how many questions came and their wording.
    Questions.emplace_back(Question);
    return true;
  }
  std::vector<WideString> Questions;
};

// Gives each test a fresh copy of the Delphi program, a German document scanned from it and an
// open editor on its form. The raw pointers own nothing: the document keeps the target, and the
// parent widget keeps the editor.
class PagesForm : public WinTest {
 protected:
  // A failed ASSERT here ends only this method. Google Test then skips the test body but still
  // runs TearDown, which therefore has to cope with members that were never set.
  void SetUp() override {
    WinTest::SetUp();
    test::EnsureOffscreenApp();
    RegisterWindowsLook();
    RegisterFormPainting();
    ResetEditorFactories();
    RegisterWindowsEditors();
    // Work is done on a copy in the test's folder, which leaves the shared fixture untouched.
    fs::copy_file(WindowsFixtures / "forms" / "pagesapp.exe", Folder / "pagesapp.exe");
    // The VCL options map the form's classes (TPageControl, TButton...) to their components.
    SetGlobalOptions(QlCreate<TOptions>());
    Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    Document->AddLanguageById("de");
    Document->GetLanguage(0)->CodePage = 1252;
    auto Owned = QlCreate<TDelphiBinaryTarget>();
    Target = Owned.release();  // the document owns it
    Target->SetDocument(Document.get());
    Target->SetFileName(InFolder("pagesapp.exe"));
    // With scaling and font changes switched off, the built form is expected to differ from the
    // source only by what a test itself edits.
    Target->SetScaling(vsNone);
    Target->GetFonts().Change = fcNone;
    Target->SetOutputItems(TOutputItems{oiLocalizedFile});
    ScanAll(*Document);
    Document->SetCurrentLanguage(0);
    TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
    ASSERT_NE(Forms, nullptr);
    Node = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TPAGESFORM", nullptr, false));
    ASSERT_NE(Node, nullptr);
    Window = std::make_unique<QWidget>();
    Window->resize(700, 500);
    Editor = dynamic_cast<TRadFormEditor*>(Node->CreateEditor(Window.get()));
    ASSERT_NE(Editor, nullptr);
    Editor->resize(700, 500);
    Pages = dynamic_cast<TRadPageControl*>(Component(u"Pages"));
    ASSERT_NE(Pages, nullptr);
  }
  // The task UI is cleared first because a test may have installed one that lived on its own stack
  // and is already gone. The window goes next, taking the editor with it, while the document and
  // its nodes still exist.
  void TearDown() override {
    SetTaskUI(nullptr);
    Window.reset();
    if (Document) TDocument::Close(std::move(Document));
    SetGlobalOptions(nullptr);
    UnregisterEditors();
    WinTest::TearDown();
  }
  // Searches the whole form, including sheets that are not shown at the moment. The result is null
  // both for an unknown name and for an element that is not a TRadComponent, so tests assert on it
  // before use.
  TRadComponent* Component(const char16_t* Name) const {
    return dynamic_cast<TRadComponent*>(Node->GetForm().FindInRoot(Name));
  }
  void Click(const QPoint& P) { QTest::mouseClick(Editor, Qt::LeftButton, {}, P); }
  // The popup menu of a right click at P.
  TQlPopupMenu& MenuAt(const QPoint& P) {
    // Only the press is sent, and the menu is then fetched by a direct call instead of being
    // shown, so a test can inspect and click items without a popup waiting for input. Tests call
    // this again after a change, since checks and enabled states belong to the moment of building.
    QTest::mousePress(Editor, Qt::RightButton, {}, P);
    return Editor->BuildPopupMenu(P.x(), P.y());
  }
  // Language 0 is the one the tests pass to BuildDocument, so this is the file that call writes.
  fs::path Built() const {
    return ToSystemPath(Target->OutputFileName(oiLocalizedFile, Document->GetLanguage(0)));
  }

  std::unique_ptr<TDocument> Document;
  TDelphiBinaryTarget* Target = nullptr;
  TVclFormNode* Node = nullptr;
  std::unique_ptr<QWidget> Window;
  TRadFormEditor* Editor = nullptr;  // child of Window
  TRadPageControl* Pages = nullptr;
};

// Follows the tabs from layout to pixels to input: positions first, then the drawing, then a click
// and the menu commands that change the page.
TEST_F(PagesForm, TabsInOneRowAClickShowsItsPageAndThePageCommandsWalkThem) {
  ASSERT_EQ(Pages->GetTabCount(), 3);
  ASSERT_EQ(Pages->GetRowCount(), 1);
  const TRadTab* General = Pages->GetTab(0);
  const TRadTab* View = Pages->GetTab(1);
  const TRadTab* Advanced = Pages->GetTab(2);
  // The first tab starts 2 pixels in, which is the room the active tab grows into when it stands
  // out. The others follow without gaps, each starting at the right edge of the one before.
  EXPECT_EQ(General->Left, 2);
  EXPECT_EQ(View->Left, General->Right());
  EXPECT_EQ(Advanced->Left, View->Right());
  for (const TRadTab* Tab : {General, View, Advanced}) {
    EXPECT_TRUE(Tab->Shown);
    // A tab is its text plus 16 pixels, so a text 40 pixels wide gives a tab of 56.
    EXPECT_EQ(Tab->Width, 16 + Pages->GetTextWidth(Tab->GetText(), 0));
  }
  // With a single row the strip is exactly one tab high. The page's content starts 4 pixels below
  // it.
  EXPECT_EQ(Pages->TotalExtent, General->Height);
  EXPECT_EQ(Pages->GetInsetTop(), 4 + General->Height);
  TRadComponent* GeneralSheet = Component(u"GeneralSheet");
  TRadComponent* ViewSheet = Component(u"ViewSheet");
  ASSERT_NE(GeneralSheet, nullptr);
  ASSERT_NE(ViewSheet, nullptr);
  EXPECT_TRUE(GeneralSheet->IsVisible());
  EXPECT_FALSE(ViewSheet->IsVisible());

  // Each tab is drawn where the layout put it: a raised edge at its left. The active one stands out
  // by the margin and covers the page frame's top edge, which the others leave in place.
  {
    const QImage Shot = test::Grab(*Editor);
    const int32_t PageTop = Pages->GetViewTop() + Pages->TotalExtent;
    const int32_t Middle = General->ViewTop() + General->Height / 2;
    EXPECT_EQ(Pixel(Shot, General->ViewLeft() - 2, Middle), Drawn(clBtnHighlight));
    EXPECT_EQ(Pixel(Shot, General->ViewLeft(), Middle), Drawn(clBtnFace));
    EXPECT_EQ(Pixel(Shot, General->ViewLeft() + General->Width / 2, PageTop), Drawn(clBtnFace));
    // The active tab's right side covers its neighbour's left edge.
    EXPECT_EQ(Pixel(Shot, View->ViewLeft(), Middle), Drawn(clBtnShadow));
    // This tab is not next to the active one, so nothing covers its raised left edge.
    EXPECT_EQ(Pixel(Shot, Advanced->ViewLeft(), Middle), Drawn(clBtnHighlight));
    for (const TRadTab* Tab : {View, Advanced})
      EXPECT_EQ(Pixel(Shot, Tab->ViewLeft() + Tab->Width / 2, PageTop), Drawn(cl3DLight));
  }
  // A click on a tab selects the page control and shows the tab's page.
  Document->SetModified(false);
  Click(Centre(*View));
  EXPECT_EQ(Editor->GetSelected(), Pages);
  EXPECT_EQ(Pages->GetTabIndex(), 1);
  EXPECT_TRUE(ViewSheet->IsVisible());
  EXPECT_FALSE(GeneralSheet->IsVisible());
  EXPECT_FALSE(Document->GetModified()) << "switching pages changes nothing of the project";
  {
    const QImage Shot = test::Grab(*Editor);
    const int32_t PageTop = Pages->GetViewTop() + Pages->TotalExtent;
    // The roles have swapped: the second tab now interrupts the frame's top edge, and the first
    // one leaves it visible.
    EXPECT_EQ(Pixel(Shot, View->ViewLeft() + View->Width / 2, PageTop), Drawn(clBtnFace));
    EXPECT_EQ(Pixel(Shot, General->ViewLeft() + General->Width / 2, PageTop), Drawn(cl3DLight));
    // The second page shows its check box, unchecked: a white square.
    const TGraph* Grid = Component(u"ShowGrid");
    EXPECT_EQ(Pixel(Shot, Grid->GetViewLeft() + 6, Grid->GetViewCenterY()), Drawn(clWindow));
  }

  // The right press lands on the third tab but does not switch to it. The command starts from the
  // shown page, index 1, and reaches 2; had the press switched pages, the result would have been
  // 0.
  TQlMenuItem* Next = MenuAt(Centre(*Advanced)).FindPath({u"Next Page"});
  ASSERT_NE(Next, nullptr);
  EXPECT_EQ(Next->GetHelpKeyword(), "RadPageControlNextPage");
  Next->Click();
  EXPECT_EQ(Pages->GetTabIndex(), 2);
  // From the last page, Next wraps round to the first; below, Previous wraps from the first back
  // to the last.
  MenuAt(Centre(*Advanced)).FindPath({u"Next Page"})->Click();
  EXPECT_EQ(Pages->GetTabIndex(), 0);
  TQlMenuItem* Previous = MenuAt(Centre(*Advanced)).FindPath({u"Previous Page"});
  ASSERT_NE(Previous, nullptr);
  EXPECT_EQ(Previous->GetHelpKeyword(), "RadPageControlPrevPage");
  Previous->Click();
  EXPECT_EQ(Pages->GetTabIndex(), 2);
  EXPECT_TRUE(Component(u"AdvancedSheet")->IsVisible());
}

TEST_F(PagesForm, AControlMovedOnTheSecondPageIsBuiltWhereItWasMoved) {
  // The button lies on the second sheet, which has to be shown before a click can reach it.
  Click(Centre(*Pages->GetTab(1)));
  auto* Apply = dynamic_cast<TRadControl*>(Component(u"ApplyButton"));
  ASSERT_NE(Apply, nullptr);
  ASSERT_TRUE(Apply->IsVisible());
  Click(Centre(*Apply));
  ASSERT_EQ(Editor->GetSelected(), Apply);
  // Ctrl with an arrow key moves by one unit per press: 16 + 5 = 21 from the left and 40 + 3 = 43
  // from the top.
  for (int I = 0; I < 5; ++I) QTest::keyClick(Editor, Qt::Key_Right, Qt::ControlModifier);
  for (int I = 0; I < 3; ++I) QTest::keyClick(Editor, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Apply->GetLeft(), 21);
  EXPECT_EQ(Apply->GetTop(), 43);
  EXPECT_TRUE(Apply->GetLeftLink()->HasTranslation());

  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(fs::exists(Built()));
  bool Skipped = false;
  const std::string Form = FromHex(PeerRcData(Built(), "TPAGESFORM", Skipped));
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  // TPF0 is the signature that opens a binary Delphi form stream. Checking it here separates a
  // wrong resource from a failing converter.
  ASSERT_EQ(Form.substr(0, 4), "TPF0");
  const std::string Converter = BuildFormConverter(Folder);
  if (Converter.empty()) GTEST_SKIP() << "Free Pascal (fp-compiler) is not installed";
  WriteBytes(Folder / "built.bin", Form);
  const std::string Command =
      "'" + Converter + "' txt '" + (Folder / "built.bin").string() + "' '" + (Folder / "built.txt").string() + "'";
  ASSERT_EQ(std::system(Command.c_str()), 0);
  // Free Pascal reads the built stream back as the source form with the button moved.
  std::string Expected = ReadBytes(WindowsFixtures / "forms" / "pages.txt");
  // The object line is part of the pattern so that another control with the same Left and Top
  // cannot match. The indentation has to agree with the text file too, as the search is literal.
  const std::string Moved = "object ApplyButton: TButton\n        Left = 16\n        Top = 40\n";
  const size_t At = Expected.find(Moved);
  ASSERT_NE(At, std::string::npos);
  Expected.replace(At, Moved.size(), "object ApplyButton: TButton\n        Left = 21\n        Top = 43\n");
  // Comparing the whole text also catches an unintended change to any other component or property.
  EXPECT_EQ(ReadBytes(Folder / "built.txt"), Expected);
}

// Checks that a status chosen for a component reaches its caption's row as well, going from new to
// in use and then to changed.
TEST_F(PagesForm, StatusCommandsSetTheComponentAndItsRows) {
  Click(Centre(*Pages->GetTab(1)));
  auto* Grid = dynamic_cast<TRadControl*>(Component(u"ShowGrid"));
  ASSERT_NE(Grid, nullptr);
  TRow* Caption = Grid->GetCaptionLink()->GetRow();
  ASSERT_NE(Caption, nullptr);
  ASSERT_EQ(Grid->GetStatus(), rsNew);
  ASSERT_EQ(Caption->GetStatus(), rsNew);
  Click(Centre(*Grid));
  TQlPopupMenu& Menu = MenuAt(Centre(*Grid));
  TQlMenuItem* NewItem = Menu.FindPath({u"Status", u"New"});
  ASSERT_NE(NewItem, nullptr);
  EXPECT_TRUE(NewItem->Checked);
  EXPECT_FALSE(Menu.FindPath({u"Status", u"Unused"})->Enabled);
  EXPECT_EQ(Menu.FindPath({u"Status"})->GetHelpKeyword(), "ComponentStatus");
  // Properties has no action of its own: offered disabled.
  ASSERT_NE(Menu.FindPath({u"Properties..."}), nullptr);
  EXPECT_FALSE(Menu.FindPath({u"Properties..."})->Enabled);
  TQlMenuItem* Clear = Menu.FindPath({u"Clear New Status"});
  ASSERT_NE(Clear, nullptr);
  EXPECT_EQ(Clear->GetHelpKeyword(), "ComponentClearNewStatus");
  Clear->Click();
  EXPECT_EQ(Grid->GetStatus(), rsInUse);
  EXPECT_EQ(Caption->GetStatus(), rsInUse);

  TQlPopupMenu& Again = MenuAt(Centre(*Grid));
  EXPECT_EQ(Again.FindPath({u"Clear New Status"}), nullptr) << "only for a new component";
  EXPECT_TRUE(Again.FindPath({u"Status", u"In use"})->Checked);
  Again.FindPath({u"Status", u"Changed"})->Click();
  EXPECT_EQ(Grid->GetStatus(), rsChanged);
  EXPECT_EQ(Caption->GetStatus(), rsChanged);
}

// Moves and widens a button, takes that back through the Revert submenu, and walks the undo stack
// both ways.
TEST_F(PagesForm, RevertPutsTheBoundsBackAsOneUndoableStep) {
  TYesTaskUI Answers;
  SetTaskUI(&Answers);
  auto* Ok = dynamic_cast<TRadControl*>(Component(u"OkButton"));
  ASSERT_NE(Ok, nullptr);
  Click(Centre(*Ok));
  ASSERT_EQ(Editor->GetSelected(), Ok);
  TQlPopupMenu& Unchanged = MenuAt(Centre(*Ok));
  ASSERT_NE(Unchanged.FindPath({u"Revert"}), nullptr);
  EXPECT_FALSE(Unchanged.FindPath({u"Revert"})->Enabled) << "nothing to revert yet";
  // Ctrl+Left moves and Shift+Right widens, one unit per press: 309 - 4 = 305 and 75 + 6 = 81.
  for (int I = 0; I < 4; ++I) QTest::keyClick(Editor, Qt::Key_Left, Qt::ControlModifier);
  for (int I = 0; I < 6; ++I) QTest::keyClick(Editor, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(Ok->GetLeft(), 305);
  ASSERT_EQ(Ok->GetWidth(), 81);

  TQlPopupMenu& Menu = MenuAt(Centre(*Ok));
  ASSERT_TRUE(Menu.FindPath({u"Revert"})->Enabled);
  EXPECT_EQ(Menu.FindPath({u"Revert"})->GetHelpKeyword(), "ComponentRevert");
  EXPECT_FALSE(Menu.FindPath({u"Revert", u"Text"})->Enabled);
  EXPECT_FALSE(Menu.FindPath({u"Revert", u"Color"})->Enabled);
  TQlMenuItem* Bounds = Menu.FindPath({u"Revert", u"Bounds"});
  ASSERT_TRUE(Bounds->Enabled);
  EXPECT_EQ(Bounds->GetHelpKeyword(), "ComponentRevertBounds");
  // Remembered so that the growth by exactly one shows that position and width were reverted in a
  // single undo event.
  const int Events = Document->GetUndoStack().GetCount();
  Bounds->Click();
  EXPECT_EQ(Ok->GetLeft(), 309);
  EXPECT_EQ(Ok->GetWidth(), 75);
  EXPECT_FALSE(Ok->GetLeftLink()->HasTranslation());
  ASSERT_EQ(Document->GetUndoStack().GetCount(), Events + 1);
  EXPECT_EQ(Document->GetUndoStack().GetUndoCaption(), u"Revert OkButton");

  Document->GetUndoStack().Undo();
  EXPECT_EQ(Ok->GetLeft(), 305);
  EXPECT_EQ(Ok->GetWidth(), 81);
  Document->GetUndoStack().Redo();
  EXPECT_EQ(Ok->GetLeft(), 309);
  EXPECT_EQ(Ok->GetWidth(), 75);

  // "All" asks first, then takes every translation of the control back, also undoably.
  Ok->GetCaptionLink()->GetRow()->GetTranslation(0)->CreateValue();
  Ok->GetCaptionLink()->GetRow()->GetTranslation(0)->GetValue()->SetText(u"Gut");
  // Moves the top from 236 to 237, so that "All" has both a text and a position to take back.
  QTest::keyClick(Editor, Qt::Key_Down, Qt::ControlModifier);
  TQlMenuItem* All = MenuAt(Centre(*Ok)).FindPath({u"Revert", u"All"});
  ASSERT_NE(All, nullptr);
  All->Click();
  // One question in total also proves that reverting the bounds earlier asked nothing.
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(Answers.Questions[0], u"Revert control OkButton and all children of it?");
  EXPECT_EQ(Ok->GetVisibleText(), u"OK");
  EXPECT_EQ(Ok->GetTop(), 236);
  // A single undo has to bring back both the text and the moved position.
  Document->GetUndoStack().Undo();
  EXPECT_EQ(Ok->GetVisibleText(), u"Gut");
  EXPECT_EQ(Ok->GetTop(), 237);
}

// A tab control of a dialog holds no tabs (they are added at run time): it shows its page frame,
// and the controls over it move as any other.
class TabDialog : public WinEditorTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    RegisterWindowsLook();
    RegisterFormPainting();
    ScanFixture("tabdialog.exe", WindowsFixtures / "pe");
    Window = std::make_unique<QWidget>();
    Window->resize(700, 500);
  }
  // The widget is destroyed before the document, because an editor left in it by a failed
  // assertion still refers to the document's nodes.
  void TearDown() override {
    Window.reset();
    Document.reset();
    UnregisterEditors();
    WinTest::TearDown();
  }
  std::unique_ptr<QWidget> Window;
};

TEST_F(TabDialog, TheTabControlShowsItsPageAndAControlOverItMovesIntoTheBuiltFile) {
  bool Skipped = false;
  // Each entry lists a control's id, left, top, width and height as stored in the dialog template.
  const std::vector<std::string> Source = PeerDialogControls(File, 300, Skipped);
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  ASSERT_EQ(Source.size(), 6u);
  EXPECT_EQ(Source[3], "3004 15 50 80 10");
  TNode* Dialogs = Target->FindNode(u"Dialogs", nullptr, false);
  ASSERT_NE(Dialogs, nullptr);
  TNode* Node = Dialogs->FindNode(u"300", nullptr, false);
  ASSERT_NE(Node, nullptr);
  auto* Editor = dynamic_cast<TRadFormEditor*>(Node->CreateEditor(Window.get()));
  ASSERT_NE(Editor, nullptr);
  Editor->resize(700, 500);
  TRadForm* Form = Editor->GetForm();
  TRadTabControl* Tabs = nullptr;
  TRadControl* Recurse = nullptr;
  // The check box is a child of the dialog, not of the tab control it lies over, so both turn up
  // among the form's direct children. They are told apart by type alone.
  for (int I = 0; I < Form->GetChildCount(); ++I) {
    if (auto* T = dynamic_cast<TRadTabControl*>(Form->GetChild(I))) Tabs = T;
    if (auto* C = dynamic_cast<TRadCheckBox*>(Form->GetChild(I))) Recurse = C;
  }
  ASSERT_NE(Tabs, nullptr);
  ASSERT_NE(Recurse, nullptr);
  EXPECT_EQ(Tabs->GetTabCount(), 0);
  EXPECT_EQ(Tabs->TotalExtent, 0);
  // The page frame takes the whole control: no strip above it.
  const QImage Shot = test::Grab(*Editor);
  // With no tabs the frame's corner sits at the control's own top left: the light outer line
  // first, the highlight one pixel further in.
  EXPECT_EQ(Pixel(Shot, Tabs->GetViewLeft(), Tabs->GetViewTop()), Drawn(cl3DLight));
  EXPECT_EQ(Pixel(Shot, Tabs->GetViewLeft() + 1, Tabs->GetViewTop() + 1), Drawn(clBtnHighlight));

  // The click hits the tab control's area as well, and the check box on top must be the one
  // selected.
  QTest::mouseClick(Editor, Qt::LeftButton, {}, Centre(*Recurse));
  ASSERT_EQ(Editor->GetSelected(), Recurse);
  for (int I = 0; I < 5; ++I) QTest::keyClick(Editor, Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(Editor, Qt::Key_Up, Qt::ControlModifier);
  BuildDocument(*Document, Target, 0);
  std::vector<std::string> Expected = Source;
  // Five steps right and one up: 15 becomes 20 and 50 becomes 49, while the size stays. The other
  // five controls must come back unchanged.
  Expected[3] = "3004 20 49 80 10";
  EXPECT_EQ(PeerDialogControls(Built(), 300, Skipped), Expected);
  // Deleting the editor also detaches it from its parent widget. If an assertion returns earlier,
  // the parent deletes it instead.
  delete Editor;
}

}  // namespace
}  // namespace ql::wintest
