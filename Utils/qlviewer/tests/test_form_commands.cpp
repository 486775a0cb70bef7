// The form commands as the viewer offers them, with the program's own start-up: "Map component..."
// through the mapping dialog (the form rescanned and drawn with the mapped class, or nothing
// changed when the mapping in use is kept), a dialog's controls over a white rectangle, the Delphi form
// node's Select Parent, Select Previous, Select Child..., Select Node... and Components..., and
// Visual Basic code in the source editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/file_utils.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/mappings.h"
#include "document/scan_build.h"
#include "document/typed_fields.h"
#include "forms/form_validations.h"
#include "forms/list_controls.h"
#include "forms/standard_controls.h"
#include "forms/rad_form.h"
#include "forms/ui/component_mapping_dialog.h"
#include "forms/ui/form_editor.h"
#include "platform/process.h"
#include "platform/tests/wait_until.h"
#include "targets/windows/ui/vcl_form_dialogs.h"
#include "targets/windows/vb_targets.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"
#include "targets/windows/win_target.h"
#include "targets/xml-source-device/ui/source_editor.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"
#include "views/ui/grid_search.h"

namespace ql::viewertest {
namespace {

namespace fs = std::filesystem;

const fs::path WindowsFixtures = QL_WINDOWS_FIXTURES;

// Runs Answer on the next modal dialog of class T as soon as it is shown.
template <class T>
void AnswerNextDialog(std::function<void(T&)> Answer) {
  auto* Timer = new QTimer(qApp);
  QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, Answer] {
    if (auto* Dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
      Timer->stop();
      Timer->deleteLater();
      Answer(*Dialog);
    }
  });
  Timer->start(10);
}

// Says yes to every question for the life of the object.
class TYesScope : public ITaskUI {
 public:
  TYesScope() : FOld(&TaskUI()) { SetTaskUI(this); }
  ~TYesScope() override { SetTaskUI(FOld); }
  bool TakeMessage(bool& Escape) override { return FOld->TakeMessage(Escape); }
  void DispatchTaken() override { FOld->DispatchTaken(); }
  bool Confirm(WideStringView Question, bool) override {
    Questions.emplace_back(Question);
    return true;
  }
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  std::unique_ptr<ITaskTimer> CreateTimer(int IntervalMs, std::function<void()> OnTick) override {
    return FOld->CreateTimer(IntervalMs, std::move(OnTick));
  }
  std::vector<WideString> Questions;

 private:
  ITaskUI* FOld;
};

std::string BinaryProject(const char* File, const char* TargetClass) {
  return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name=")") + File + R"(" class=")" + TargetClass + R"(" filename=")" + File + R"("/>
</document>
)";
}

class FormCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    Viewer = std::make_unique<TTestViewer>();
    Viewer->resize(1100, 800);
    Viewer->show();
  }
  void TearDown() override {
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }
  // Opens a project of one Delphi binary (a copy of the fixture Exe) and scans it.
  TTarget& OpenDelphi(const char* Exe) { return OpenBinary(WindowsFixtures / "forms" / Exe, "TDelphiBinaryTarget"); }
  // The same for a binary of any target class.
  TTarget& OpenBinary(const fs::path& Fixture, const char* TargetClass) {
    const std::string Exe = Fixture.filename().string();
    fs::copy_file(Fixture, Folder / Exe);
    WriteBytes(Folder / "project.qpr", BinaryProject(Exe.c_str(), TargetClass));
    EXPECT_TRUE(Viewer->OpenProject(Folder / "project.qpr"));
    TTarget* Target = dynamic_cast<TTarget*>(Document().GetNode(0));
    ScanTargetCommand(*Target);
    return *Target;
  }
  // Dialog 400 of stacking.exe, scanned as a Windows binary; null when it is not there.
  TNode* OpenStackingDialog() {
    TTarget& Target = OpenBinary(WindowsFixtures / "pe" / "stacking.exe", "TWindowsResourceBinaryTarget");
    TNode* Dialogs = Target.FindNode(u"Dialogs", nullptr, false);
    return Dialogs ? Dialogs->FindNode(u"400", nullptr, false) : nullptr;
  }
  TDocument& Document() const { return *Viewer->GetDocument(); }
  TVclFormNode* FormNode(TTarget& Target, const char16_t* Name) const {
    TNode* Forms = Target.FindNode(u"Forms", nullptr, false);
    return Forms ? dynamic_cast<TVclFormNode*>(Forms->FindNode(Name, nullptr, false)) : nullptr;
  }
  TNodeEditor* Editor() const { return Viewer->GetView()->GetNodeEdit()->GetEditor(); }
  // The pages form of pagesapp.exe, scanned and selected in the form editor (null where missing).
  struct TShownForm {
    TTarget& Target;
    TVclFormNode* Node;
    TRadFormEditor* FormEditor;
  };
  TShownForm ShowPagesForm() {
    TTarget& Target = OpenDelphi("pagesapp.exe");
    TVclFormNode* Node = FormNode(Target, u"TPAGESFORM");
    if (Node) Document().SelectNode(Node);
    return {Target, Node, Node ? dynamic_cast<TRadFormEditor*>(Editor()) : nullptr};
  }
  // The node's popup menu as the node tree builds it.
  TQlPopupMenu& NodeMenu(TNode& Node) {
    FMenu = std::make_unique<TQlPopupMenu>();
    Node.FillPopupMenu(*FMenu);
    return *FMenu;
  }

  fs::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
  std::unique_ptr<TQlPopupMenu> FMenu;
};

QRgb Drawn(TColor Colour) {
  const TColor C = ColorToRGB(Colour);
  return static_cast<QRgb>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
}

TEST_F(FormCommands, MapComponentChangesTheMappingAndTheFormIsDrawnWithTheMappedClass) {
  auto [Target, Node, FormEditor] = ShowPagesForm();
  ASSERT_NE(Node, nullptr);
  ASSERT_NE(FormEditor, nullptr);
  TRadForm& Form = Node->GetForm();
  auto* Ok = dynamic_cast<TRadControl*>(Form.FindInRoot(u"OkButton"));
  ASSERT_NE(Ok, nullptr);
  const QPoint At(Ok->GetViewCenterX(), Ok->GetViewCenterY());
  const QPoint Square(Ok->GetViewLeft() + 6, Ok->GetViewCenterY());
  EXPECT_EQ(FormEditor->grab().toImage().pixel(Square) & 0xFFFFFF, Drawn(clBtnFace)) << "a button face";

  QTest::mouseClick(FormEditor, Qt::LeftButton, {}, At);
  QTest::mousePress(FormEditor, Qt::RightButton, {}, At);
  TQlMenuItem* Map = FormEditor->BuildPopupMenu(At.x(), At.y()).FindPath({u"Map component..."});
  ASSERT_NE(Map, nullptr);
  EXPECT_EQ(Map->GetHelpKeyword(), "ComponentMapping");
  ASSERT_TRUE(Map->Enabled);
  WideString Shown;
  AnswerNextDialog<TComponentMappingDialog>([&](TComponentMappingDialog& Dialog) {
    Shown = FromQString(Dialog.ClassBox().currentText());
    EXPECT_TRUE(Dialog.ChooseClass("TRadCheckBox"));
    Dialog.accept();
  });
  TYesScope Yes;
  Map->Click();
  EXPECT_EQ(Shown, u"Button (TRadButton)") << "the dialog opens on the class the mapping gives";
  ASSERT_EQ(Yes.Questions.size(), 1u) << "the rescan is asked for";

  const TMapComponent* Mapping = dynamic_cast<TRadTarget&>(Target).GetComponents()->Find("TButton");
  ASSERT_NE(Mapping, nullptr);
  EXPECT_EQ(Mapping->ComponentClass, &TRadCheckBox::StaticClass());
  EXPECT_EQ(Mapping->State, msModified);
  // The rescan made the form's buttons check boxes, drawn as such.
  auto* Checked = dynamic_cast<TRadCheckBox*>(Form.FindInRoot(u"OkButton"));
  ASSERT_NE(Checked, nullptr);
  EXPECT_NE(dynamic_cast<TRadCheckBox*>(Form.FindInRoot(u"ApplyButton")), nullptr);
  EXPECT_EQ(Checked->GetVisibleText(), u"OK");
  QApplication::processEvents();
  // The rescan shows the node again, in an editor of its own.
  FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
  ASSERT_NE(FormEditor, nullptr);
  EXPECT_EQ(FormEditor->grab().toImage().pixel(Square) & 0xFFFFFF, Drawn(clWindow)) << "the check box's square";
  // Saved and read again, the project keeps the mapping.
  ASSERT_TRUE(Viewer->SaveProject());
  EXPECT_NE(ReadBytes(Folder / "project.qpr").find(R"(name="TButton" class="TRadCheckBox")"), std::string::npos);
}

// "Map component..." on a component whose class the target has no mapping of its own for starts
// from the mapping in use, and OK without a change changes nothing: a Delphi TButton in a project
// stored without the target's mappings (the platform's mapping is in use), and a dialog's button,
// whose class its window class gives.
TEST_F(FormCommands, MapComponentStartsFromTheMappingInUse) {
  const struct {
    const char* Case;
    std::function<TNode*()> Open;
    const char16_t* Component;
    const char* TypeName;
  } Cases[] = {
      {"DelphiWithoutTargetMappings",
       [this]() -> TNode* {
         OpenDelphi("pagesapp.exe");
         EXPECT_TRUE(Viewer->SaveProject());
         std::string Saved = ReadBytes(Folder / "project.qpr");
         const size_t From = Saved.find("<components>"), To = Saved.find("</components>");
         EXPECT_TRUE(From != std::string::npos && To != std::string::npos);
         if (From != std::string::npos && To != std::string::npos) Saved.erase(From, To + 13 - From);
         WriteBytes(Folder / "project.qpr", Saved);
         EXPECT_TRUE(Viewer->OpenProject(Folder / "project.qpr"));
         return FormNode(*dynamic_cast<TTarget*>(Document().GetNode(0)), u"TPAGESFORM");
       },
       u"OkButton", "TButton"},
      {"DialogButton",
       [this]() -> TNode* { return OpenStackingDialog(); },
       u"1", "button"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    TNode* Node = Case.Open();
    ASSERT_NE(Node, nullptr);
    Document().SelectNode(Node);
    auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
    ASSERT_NE(FormEditor, nullptr);
    auto* Form = dynamic_cast<TRadForm*>(Node->GetRootElement());
    ASSERT_NE(Form, nullptr);
    auto* Button = dynamic_cast<TRadButton*>(Form->FindInRoot(Case.Component));
    ASSERT_NE(Button, nullptr) << "shown as a button";
    ASSERT_EQ(Button->GetTypeName(), Case.TypeName);
    auto& Target = *dynamic_cast<TRadTarget*>(Node->GetTarget());
    ASSERT_EQ(Target.GetComponents()->Find(Case.TypeName), nullptr) << "no mapping of the target's own";
    const bool Modified = Document().GetModified();
    const QPoint At(Button->GetViewCenterX(), Button->GetViewCenterY());
    QTest::mouseClick(FormEditor, Qt::LeftButton, {}, At);
    TQlMenuItem* Map = FormEditor->BuildPopupMenu(At.x(), At.y()).FindPath({u"Map component..."});
    ASSERT_NE(Map, nullptr);
    ASSERT_TRUE(Map->Enabled);
    WideString Shown;
    AnswerNextDialog<TComponentMappingDialog>([&](TComponentMappingDialog& Dialog) {
      Shown = FromQString(Dialog.ClassBox().currentText());
      Dialog.accept();
    });
    TYesScope Yes;
    Map->Click();
    EXPECT_EQ(Shown, u"Button (TRadButton)");
    EXPECT_TRUE(Yes.Questions.empty()) << "no rescan asked for";
    EXPECT_EQ(Target.GetComponents()->Find(Case.TypeName), nullptr) << "no mapping added";
    EXPECT_EQ(Document().GetModified(), Modified);
    EXPECT_NE(dynamic_cast<TRadButton*>(Form->FindInRoot(Case.Component)), nullptr);
  }
}

// A dialog whose white rectangle is declared before the controls laid over it (as Wine's
// certificate dialogs are): the controls of an unknown class and the frame line are drawn over
// the rectangle, in the template's order, as the dialog manager draws them.
TEST_F(FormCommands, ControlsOverAWhiteRectangleAreDrawnOverIt) {
  TNode* Node = OpenStackingDialog();
  ASSERT_NE(Node, nullptr);
  Document().SelectNode(Node);
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
  ASSERT_NE(FormEditor, nullptr);
  TRadForm& Form = *dynamic_cast<TRadForm*>(Node->GetRootElement());
  std::vector<std::string> Order;
  for (int I = 0; I < Form.GetChildCount(); ++I)
    Order.push_back(std::string(Form.GetChild(I)->ClassName()) + " " + WideToUtf8(Form.GetChild(I)->GetNameField()));
  EXPECT_EQ(Order, (std::vector<std::string>{"TRadRectanglePicture #STATIC1", "TRadDefaultControl 4001",
                                             "TRadFramePicture #STATIC2", "TRadDefaultControl 4002", "TRadButton 1"}));
  QApplication::processEvents();
  const QImage Shown = FormEditor->grab().toImage();
  for (const char16_t* Name : {u"4001", u"4002"}) {
    auto* Unknown = dynamic_cast<TRadControl*>(Form.FindInRoot(Name));
    ASSERT_NE(Unknown, nullptr);
    EXPECT_EQ(Shown.pixel(Unknown->GetViewCenterX(), Unknown->GetViewCenterY()) & 0xFFFFFF, Drawn(clInfoBk))
        << WideToUtf8(Name) << ": its box, not the rectangle's white";
  }
  auto* Line = dynamic_cast<TRadControl*>(Form.FindInRoot(u"#STATIC2"));
  ASSERT_NE(Line, nullptr);
  EXPECT_EQ(Shown.pixel(Line->GetViewCenterX(), Line->GetViewTop()) & 0xFFFFFF, Drawn(clBlack)) << "the frame line";
}

// Shift and an arrow resize the selected control down to zero, never below; the grid refuses a
// width typed below zero; a build writes the sizes made, as pefile reads the dialog back. A
// negative size read from an old project stays as it is, keys leave it, and the validation
// reports the control.
TEST_F(FormCommands, NoSizeBelowZeroIsMadeByKeysOrCellsAndTheBuildWritesTheSizesMade) {
  TNode* Node = OpenStackingDialog();
  TTarget& Target = *dynamic_cast<TTarget*>(Document().GetNode(0));
  ASSERT_NE(Node, nullptr);
  Document().SelectNode(Node);
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
  ASSERT_NE(FormEditor, nullptr);
  TRadForm& Form = *dynamic_cast<TRadForm*>(Node->GetRootElement());
  auto* Control = dynamic_cast<TRadControl*>(Form.FindInRoot(u"4001"));
  auto* Other = dynamic_cast<TRadControl*>(Form.FindInRoot(u"4002"));
  ASSERT_NE(Control, nullptr);
  ASSERT_NE(Other, nullptr);
  ASSERT_EQ(Control->GetWidth(), 80);
  ASSERT_EQ(Control->GetHeight(), 24);
  const auto Select = [&](TRadControl& Which) {
    QTest::mouseClick(FormEditor, Qt::LeftButton, {}, QPoint(Which.GetViewCenterX(), Which.GetViewCenterY()));
    ASSERT_EQ(FormEditor->GetSelected(), &Which);
  };
  const auto Press = [&](Qt::Key Key, int Times) {
    for (int I = 0; I < Times; ++I) QTest::keyClick(FormEditor, Key, Qt::ShiftModifier);
  };
  Select(*Control);
  const struct {
    const char* Name;
    Qt::Key Key;
    int Times;
    int Width, Height;
  } Steps[] = {
      {"narrower past zero", Qt::Key_Left, 100, 0, 24},
      {"lower past zero", Qt::Key_Up, 40, 0, 0},
      {"wider from zero", Qt::Key_Right, 3, 3, 0},
      {"taller from zero", Qt::Key_Down, 2, 3, 2},
  };
  for (const auto& Step : Steps) {
    Press(Step.Key, Step.Times);
    EXPECT_EQ(Control->GetWidth(), Step.Width) << Step.Name;
    EXPECT_EQ(Control->GetHeight(), Step.Height) << Step.Name;
  }
  EXPECT_EQ(Control->GetWidthLink()->GetValue(), 3);
  EXPECT_EQ(Control->GetHeightLink()->GetValue(), 2);

  // The mouse drags the OK button's right edge past its left one: the box turns over, its size
  // stays above zero.
  auto* Ok = dynamic_cast<TRadControl*>(Form.FindInRoot(u"1"));
  ASSERT_NE(Ok, nullptr);
  Select(*Ok);
  QPoint Edge(-1, -1);
  for (int X = Ok->GetViewRight() - 4; X <= Ok->GetViewRight() + 4 && Edge.x() < 0; ++X)
    if (Ok->TrackerAt(X, Ok->GetViewCenterY()) != 0) Edge = QPoint(X, Ok->GetViewCenterY());
  ASSERT_GE(Edge.x(), 0) << "no handle on the right edge";
  const int OldLeft = Ok->GetLeft();
  QTest::mousePress(FormEditor, Qt::LeftButton, {}, Edge);
  QTest::mouseMove(FormEditor, QPoint(Ok->GetViewLeft() - 30, Edge.y()));
  QTest::mouseRelease(FormEditor, Qt::LeftButton, {}, QPoint(Ok->GetViewLeft() - 30, Edge.y()));
  EXPECT_GT(Ok->GetWidth(), 0);
  EXPECT_LT(Ok->GetLeft(), OldLeft);
  EXPECT_EQ(Ok->GetHeight(), 14);

  // The width typed into its cell below zero: refused, said, the width kept. The grid lists the
  // number rows of the bounds when its filter names their class (as an options file may).
  TNodeGrid& Grid = *Viewer->GetView()->GetNodeGrid();
  Grid.GetFilter().GetDataTypes().Add(&TIntegerField::StaticClass());
  Grid.Refresh();
  std::vector<WideString> Said;
  Grid.OnError = [&](const WideString& Message) { Said.push_back(Message); };
  int WidthRow = -1;
  for (int R = 0; R < Grid.GetRowCount(); ++R)
    if (Grid.GetRow(R)->GetRow() == Control->GetWidthLink()->GetRow()) WidthRow = R;
  ASSERT_GE(WidthRow, 0);
  Grid.SetCurrentRow(WidthRow);
  ASSERT_TRUE(Grid.SelectColumnKind(ckTranslation));
  Grid.setFocus();
  QTest::keyClicks(&Grid, QStringLiteral("-25"));
  QTest::keyClick(&Grid.GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Said, std::vector<WideString>{u"A width or height cannot be below 0: \"-25\"."});
  EXPECT_EQ(Control->GetWidth(), 3);
  Grid.SetCurrentRow(WidthRow);
  QTest::keyClicks(&Grid, QStringLiteral("7"));
  QTest::keyClick(&Grid.GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Control->GetWidth(), 7) << "a size of zero or more is taken";
  Grid.OnError = nullptr;

  // Built, the dialog's controls as pefile finds them: the sizes made, the others as they were.
  BuildDocument(Document(), &Target, 0);
  const fs::path Built = ToSystemPath(
      dynamic_cast<TWindowsResourceBinaryTarget&>(Target).OutputFileName(oiLocalizedFile, Document().GetLanguage(0)));
  ASSERT_TRUE(fs::exists(Built)) << Built;
  const TProcessResult Peer = RunProcess(
      {"/usr/bin/python3", {(WindowsFixtures / "pe" / "dialog_items.py").string(), Built.string(), "400"}, {}, true, true});
  if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos)
    GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  ASSERT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  const std::string OkLine = "1 " + std::to_string(Ok->GetLeft()) + " 100 " + std::to_string(Ok->GetWidth()) + " 14\n";
  EXPECT_EQ(Peer.Output, "65535 6 6 188 86\n4001 10 10 7 2\n65535 12 40 176 1\n4002 10 46 176 40\n" + OkLine);

  // A negative width as an old project stored it: shown as it is, left by the keys, reported.
  // The build scanned the dialog again: its editor is a new one.
  Node = Target.FindNode(u"Dialogs", nullptr, false)->FindNode(u"400", nullptr, false);
  ASSERT_NE(Node, nullptr);
  Document().SelectNode(Node);
  QApplication::processEvents();
  FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
  ASSERT_NE(FormEditor, nullptr);
  Other = dynamic_cast<TRadControl*>(dynamic_cast<TRadForm*>(Node->GetRootElement())->FindInRoot(u"4002"));
  ASSERT_NE(Other, nullptr);
  Select(*Other);
  Other->GetWidthLink()->SetTranslation(-25);
  Press(Qt::Key_Left, 3);
  Press(Qt::Key_Right, 2);
  Press(Qt::Key_Up, 4);
  EXPECT_EQ(Other->GetWidth(), -25);
  EXPECT_EQ(Other->GetHeight(), 36);
  // The resized controls' validation, which the project turns on.
  TValidator& Validator = *Document().GetValidator();
  for (int I = 0; I < Validator.GetTypeCount(); ++I)
    if (Validator.GetType(I)->ValidationClass == &TResizedControlValidation::StaticClass())
      Validator.GetType(I)->SetEnabled(true);
  Document().Validate();
  bool Reported = false;
  for (int I = 0; I < Document().GetValidator()->GetResultCount(); ++I)
    if (const auto* Resized = dynamic_cast<const TResizedControlValidation*>(Document().GetValidator()->GetResult(I)))
      Reported = Reported || Resized->Control == Other;
  EXPECT_TRUE(Reported);
}

// Where a caption left ink on the form: the box round every pixel inside Area that none of the
// look's body colours explain (text, its anti-aliased edge, the untranslated colour).
struct TInk {
  int Left = 0, Top = 0, Right = 0, Bottom = 0, Count = 0;  // Right and Bottom excluded
};
TInk InkIn(const QImage& Image, const TRect& Area) {
  static const std::set<QRgb> Body = {Drawn(clBtnFace), Drawn(clBtnShadow), Drawn(clBtnHighlight),
                                      Drawn(cl3DDkShadow), Drawn(cl3DLight), Drawn(clWindow)};
  TInk Ink;
  for (int Y = Area.Top; Y < Area.Bottom; ++Y)
    for (int X = Area.Left; X < Area.Right; ++X) {
      if (Body.count(Image.pixel(X, Y) & 0xFFFFFF)) continue;
      if (Ink.Count++ == 0) Ink = {X, Y, X + 1, Y + 1, 1};
      Ink.Left = std::min(Ink.Left, X);
      Ink.Top = std::min(Ink.Top, Y);
      Ink.Right = std::max(Ink.Right, X + 1);
      Ink.Bottom = std::max(Ink.Bottom, Y + 1);
    }
  return Ink;
}

// A Delphi form whose buttons, check boxes, radio button, panels, group box and edit name an action
// of an action list (actionsapp.exe, made by tests/data/forms/make_actions_fixture.sh): a control
// without a caption of its own shows the action's caption, one with its own shows that one, and
// either is drawn once, where the control lays out its text; so again once the project was saved
// and opened.
TEST_F(FormCommands, CaptionFromAnActionIsDrawnOnceWhereTheControlLaysOutItsText) {
  static const struct {
    const char16_t* Name;
    const char16_t* Text;
  } Rows[] = {{u"LinkedButton", u"Save"}, {u"OwnButton", u"Keep"},  {u"PlainButton", u"Keep"},
              {u"BrowseButton", u"..."},  {u"LinkedCheck", u"Save"}, {u"OwnCheck", u"Keep"},
              {u"LinkedRadio", u"Save"},  {u"LinkedPanel", u"Save"}, {u"OwnPanel", u"Keep"},
              {u"LinkedGroup", u"Save"},
              // Its own text goes to the Text link; the action's caption to the Caption link, which
              // carries the visible text.
              {u"LinkedEdit", u"Save"}};
  const auto CheckCaptions = [&](TTarget& Target, const char* When) {
    SCOPED_TRACE(When);
    TVclFormNode* Node = FormNode(Target, u"TACTIONSFORM");
    ASSERT_NE(Node, nullptr);
    Document().SelectNode(Node);
    auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
    ASSERT_NE(FormEditor, nullptr);
    QApplication::processEvents();
    const QImage Shown = FormEditor->grab().toImage();
    for (const auto& Row : Rows) {
      SCOPED_TRACE(WideToUtf8(Row.Name));
      auto* Control = dynamic_cast<TRadControl*>(Node->GetForm().FindInRoot(Row.Name));
      ASSERT_NE(Control, nullptr);
      EXPECT_EQ(Control->GetVisibleText(), Row.Text);
      // The edges (two pixels) are the look's; everything else inked lies in the text's own box.
      const TTextLink& Text = *Control->GetTextLink();
      const TRect R = Control->GetViewRect();
      const TInk Ink = InkIn(Shown, {R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2});
      EXPECT_GT(Ink.Count, 0) << "the caption is drawn";
      EXPECT_GE(Ink.Left, Text.GetTextLeft());
      EXPECT_GE(Ink.Top, Text.GetTextTop());
      EXPECT_LE(Ink.Right, Text.GetTextRight());
      EXPECT_LE(Ink.Bottom, Text.GetTextBottom());
    }
  };
  CheckCaptions(OpenDelphi("actionsapp.exe"), "scanned");
  ASSERT_TRUE(Viewer->SaveProject());
  ASSERT_TRUE(Viewer->OpenProject(Folder / "project.qpr"));
  CheckCaptions(*dynamic_cast<TTarget*>(Document().GetNode(0)), "opened again");
}

TEST_F(FormCommands, FormNodesWalkBetweenAncestorAndInheritedForms) {
  TTarget& Scanned = OpenDelphi("delphiapp.exe");
  // The binary has no class information: the ancestor is stored as a scan with it would store it.
  ASSERT_NE(FormNode(Scanned, u"TDERIVEDFORM"), nullptr);
  FormNode(Scanned, u"TDERIVEDFORM")->GetForm().SetAncestorName(u"TMainForm");
  ASSERT_TRUE(Viewer->SaveProject());
  ASSERT_TRUE(Viewer->OpenProject(Folder / "project.qpr"));
  TTarget& Target = *dynamic_cast<TTarget*>(Document().GetNode(0));
  TVclFormNode* Main = FormNode(Target, u"TMAINFORM");
  TVclFormNode* Derived = FormNode(Target, u"TDERIVEDFORM");
  ASSERT_NE(Main, nullptr);
  ASSERT_NE(Derived, nullptr);
  ASSERT_EQ(Derived->GetAncestorNode(), Main);
  TVclFormFolder* Folder = Derived->GetFolder();
  ASSERT_NE(Folder, nullptr);

  Document().SelectNode(Derived);
  EXPECT_EQ(NodeMenu(*Derived).FindPath({u"Select Previous"}), nullptr) << "no history yet";
  EXPECT_EQ(NodeMenu(*Derived).FindPath({u"Select Child..."}), nullptr) << "no form inherits from it";
  TQlMenuItem* Parent = NodeMenu(*Derived).FindPath({u"Select Parent"});
  ASSERT_NE(Parent, nullptr);
  EXPECT_EQ(Parent->GetHelpKeyword(), "VclFormNodeSelectParent");
  Parent->Click();
  EXPECT_EQ(Document().GetSelectedNode(), Main);
  EXPECT_EQ(Folder->GetHistoryCount(), 1);
  EXPECT_NE(dynamic_cast<TRadFormEditor*>(Editor()), nullptr) << "the parent form is shown";

  // Select Child... lists the forms that inherit from this one.
  std::vector<WideString> Listed;
  AnswerNextDialog<TNodeChoiceDialog>([&](TNodeChoiceDialog& Dialog) {
    for (int I = 0; I < Dialog.List().count(); ++I) Listed.push_back(FromQString(Dialog.List().item(I)->text()));
    Dialog.List().setCurrentRow(0);
    Dialog.accept();
  });
  TQlMenuItem* Child = NodeMenu(*Main).FindPath({u"Select Child..."});
  ASSERT_NE(Child, nullptr);
  ASSERT_TRUE(Child->Enabled);
  Child->Click();
  EXPECT_EQ(Listed, std::vector<WideString>{Derived->GetCaption()});
  EXPECT_EQ(Document().GetSelectedNode(), Derived);
  EXPECT_EQ(Folder->GetHistoryCount(), 2);

  // Select Previous goes back along the history.
  TQlMenuItem* Previous = NodeMenu(*Derived).FindPath({u"Select Previous"});
  ASSERT_NE(Previous, nullptr);
  EXPECT_EQ(Previous->GetHelpKeyword(), "VclFormNodeSelectPrevious");
  Previous->Click();
  EXPECT_EQ(Document().GetSelectedNode(), Main);
  NodeMenu(*Main).FindPath({u"Select Previous"})->Click();
  EXPECT_EQ(Document().GetSelectedNode(), Derived);
  EXPECT_FALSE(Folder->HasHistory());

  // Select Node... offers the folder's other forms; a cancelled choice selects nothing.
  AnswerNextDialog<TNodeChoiceDialog>([](TNodeChoiceDialog& Dialog) { Dialog.reject(); });
  NodeMenu(*Derived).FindPath({u"Select Node..."})->Click();
  EXPECT_EQ(Document().GetSelectedNode(), Derived);
  AnswerNextDialog<TNodeChoiceDialog>([](TNodeChoiceDialog& Dialog) { Dialog.accept(); });
  NodeMenu(*Derived).FindPath({u"Select Node..."})->Click();
  EXPECT_EQ(Document().GetSelectedNode(), Main);

  // Components... lists the form's components with their classes.
  int Rows = 0;
  QString FirstType;
  AnswerNextDialog<TFormComponentsDialog>([&](TFormComponentsDialog& Dialog) {
    Rows = Dialog.Tree().topLevelItemCount();
    FirstType = Dialog.Tree().topLevelItem(0)->text(1);
    Dialog.reject();
  });
  TQlMenuItem* Components = NodeMenu(*Main).FindPath({u"Components..."});
  ASSERT_NE(Components, nullptr);
  EXPECT_EQ(Components->GetHelpKeyword(), "VclFormNodeComponents");
  Components->Click();
  EXPECT_EQ(Rows, Main->GetForm().GetChildCount());
  EXPECT_EQ(FirstType, QStringLiteral("TLabel"));

  // The history keeps nodes by their names: a menu node that a scan freed and made again is the
  // one Select Previous goes back to.
  TNode* MenuNode = Main->FindNode(u"MainMenu1", nullptr, false);
  ASSERT_NE(MenuNode, nullptr);
  Document().SelectNode(MenuNode);
  NodeMenu(*Derived).FindPath({u"Select Parent"})->Click();
  ScanTargetCommand(Target);
  ASSERT_EQ(FormNode(Target, u"TMAINFORM"), Main);
  Document().SelectNode(Derived);
  TQlMenuItem* Back = NodeMenu(*Derived).FindPath({u"Select Previous"});
  ASSERT_NE(Back, nullptr);
  Back->Click();
  ASSERT_NE(Document().GetSelectedNode(), nullptr);
  EXPECT_EQ(Document().GetSelectedNode(), Main->FindNode(u"MainMenu1", nullptr, false));
  EXPECT_EQ(Document().GetSelectedNode()->GetParent(), Main);
}

TEST_F(FormCommands, VisualBasicCodeOpensInTheSourceEditor) {
  for (const char* File : {"orders.vbp", "order.frm", "order.frx", "about.frm", "modMain.bas", "clsData.cls"})
    fs::copy_file(WindowsFixtures / "vb" / File, Folder / File);
  WriteBytes(Folder / "project.qpr", R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="orders.vbp" class="TVisualBasicProjectTarget" filename="orders.vbp"/>
</document>
)");
  ASSERT_TRUE(Viewer->OpenProject(Folder / "project.qpr"));
  auto& Target = *dynamic_cast<TVbTarget*>(Document().GetNode(0));
  ScanTargetCommand(Target);
  TNode* Source = Target.FindNode(u"order.frm", nullptr, true);
  ASSERT_NE(Source, nullptr);
  Source = Source->FindNode(u"Source", nullptr, false);
  TNode* Module = Target.FindNode(u"modMain.bas", nullptr, true);
  ASSERT_NE(Source, nullptr);
  ASSERT_NE(Module, nullptr);
  for (TNode* Node : {Source, Module}) {
    Document().SelectNode(Node);
    auto* Code = dynamic_cast<TSourceEditor*>(Editor());
    ASSERT_NE(Code, nullptr) << WideToUtf8(Node->GetName());
    EXPECT_EQ(static_cast<TElement*>(Code->GetItem()), Node->GetRootElement());
    Code->grab();
    EXPECT_GT(Code->DrawnPieceCount(), 0) << WideToUtf8(Node->GetName());
  }
  // An exchanged project whose target hides its sources shows no code.
  Document().SelectNode(&Target);
  Document().SetExchanged(true);
  Target.SetShowWysiwyg(false);
  Document().SelectNode(Module);
  EXPECT_EQ(Editor(), nullptr);
  Document().SetExchanged(false);
}


// The log's lines that hold Part.
std::vector<WideString> LogLinesWith(TTask& Task, WideStringView Part) {
  std::vector<WideString> Lines;
  const TQlWideStringList& Log = Task.Log();
  for (int I = 0; I < Log.Count(); ++I)
    if (Log.GetString(I).find(Part) != WideString::npos) Lines.push_back(Log.GetString(I));
  return Lines;
}

// A negative width or height that an older project holds is built as it is, and the build's log
// names the dialog, the control, the value and what Windows makes of it.
TEST_F(FormCommands, BuildSaysWhenItWritesASizeBelowZero) {
  TNode* Node = OpenStackingDialog();
  ASSERT_NE(Node, nullptr);
  TTarget& Target = *dynamic_cast<TTarget*>(Document().GetNode(0));
  TRadForm& Form = *dynamic_cast<TRadForm*>(Node->GetRootElement());
  auto* Wide = dynamic_cast<TRadControl*>(Form.FindInRoot(u"4002"));
  auto* High = dynamic_cast<TRadControl*>(Form.FindInRoot(u"4001"));
  ASSERT_NE(Wide, nullptr);
  ASSERT_NE(High, nullptr);
  Wide->GetWidthLink()->SetTranslation(-25);
  High->GetHeightLink()->SetTranslation(-3);
  BuildDocument(Document(), &Target, 0);
  EXPECT_EQ(LogLinesWith(Viewer->GetTask(), u"below 0"),
            (std::vector<WideString>{
                u"Warning: Dialog 400, control 4001: the height -3 written is below 0; Windows shows the control 0 "
                u"pixels high.",
                u"Warning: Dialog 400, control 4002: the width -25 written is below 0; Windows shows the control 0 "
                u"pixels wide."}));
}

// Bring to Front and Send to Back on a dialog's control change the order shown; the dialog takes
// the template's order again at the next scan, and the log says so when the command is used.
TEST_F(FormCommands, BringToFrontOnADialogSaysTheOrderIsNotKept) {
  TNode* Node = OpenStackingDialog();
  ASSERT_NE(Node, nullptr);
  Document().SelectNode(Node);
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
  ASSERT_NE(FormEditor, nullptr);
  TRadForm& Form = *dynamic_cast<TRadForm*>(Node->GetRootElement());
  auto* Control = dynamic_cast<TRadControl*>(Form.FindInRoot(u"4001"));
  ASSERT_NE(Control, nullptr);
  const int Before = Control->GetIndex();
  ASSERT_LT(Before, Form.GetChildCount() - 1) << "the control is in front already";
  const QPoint At(Control->GetViewCenterX(), Control->GetViewCenterY());
  QTest::mouseClick(FormEditor, Qt::LeftButton, {}, At);
  ASSERT_EQ(FormEditor->GetSelected(), Control);
  TQlMenuItem* Front = FormEditor->BuildPopupMenu(At.x(), At.y()).FindPath({u"Bring to Front"});
  ASSERT_NE(Front, nullptr);
  Front->Click();
  EXPECT_EQ(Control->GetIndex(), Form.GetChildCount() - 1);
  EXPECT_EQ(LogLinesWith(Viewer->GetTask(), u"changes the order shown only"),
            std::vector<WideString>{u"Hint: Bring to Front changes the order shown only: the form 400 takes its order "
                                    u"from its source again at the next scan or build, and the built file keeps that "
                                    u"order."});
  // What the log said: the scan takes the template's order again.
  ScanTargetCommand(*dynamic_cast<TTarget*>(Document().GetNode(0)));
  EXPECT_EQ(Control->GetIndex(), Before);
}

// Escape while a control's text is typed in the grid, the dialog shown in the form editor: the
// text drawn, the translated count and the title's mark are as they were, and there is nothing to
// undo.
TEST_F(FormCommands, EscapeWhileTypingAControlsTextLeavesEverythingAsItWas) {
  TNode* Node = OpenStackingDialog();
  ASSERT_NE(Node, nullptr);
  ASSERT_TRUE(Viewer->SaveProject());
  Document().SelectNode(Node);
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor());
  ASSERT_NE(FormEditor, nullptr);
  TRadForm& Form = *dynamic_cast<TRadForm*>(Node->GetRootElement());
  auto* Ok = dynamic_cast<TRadControl*>(Form.FindInRoot(u"1"));
  ASSERT_NE(Ok, nullptr);
  QTest::mouseClick(FormEditor, Qt::LeftButton, {}, QPoint(Ok->GetViewCenterX(), Ok->GetViewCenterY()));
  ASSERT_EQ(FormEditor->GetSelected(), Ok);
  TNodeGrid& Grid = *Viewer->GetView()->GetNodeGrid();
  ASSERT_NE(Grid.GetCurrentGridRow(), nullptr);
  ASSERT_EQ(Grid.GetCurrentGridRow()->GetRow(), Ok->GetTextLink()->GetRow()) << "the grid follows the form";
  ASSERT_TRUE(Grid.SelectColumnKind(ckTranslation));
  QApplication::processEvents();
  const WideString TextBefore = Ok->GetTextLink()->GetDisplayText();
  const int CountBefore = Grid.GetSearch().CountTranslatedRows();
  const QString StatusBefore = Viewer->GetTranslatedStatus()->text();
  ASSERT_FALSE(Viewer->isWindowModified());
  ASSERT_FALSE(Document().GetUndoStack().CanUndo());
  Grid.setFocus();
  QApplication::processEvents();
  const QImage FormBefore = FormEditor->grab().toImage();

  QTest::keyClicks(&Grid, QStringLiteral("Abbruch"));
  ASSERT_TRUE(Grid.GetCellEdit().isVisible());
  QApplication::processEvents();
  ASSERT_NE(FormEditor->grab().toImage(), FormBefore) << "the form shows the text as it is typed";
  QTest::keyClick(&Grid.GetCellEdit(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(Grid.GetCellEdit().isVisible());
  EXPECT_EQ(Ok->GetTextLink()->GetDisplayText(), TextBefore);
  EXPECT_TRUE(FormEditor->grab().toImage() == FormBefore) << "the form shows the text as it was";
  EXPECT_EQ(Grid.GetSearch().CountTranslatedRows(), CountBefore);
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        QApplication::processEvents();
        return Viewer->GetTranslatedStatus()->text() == StatusBefore;
      },
      "the status bar's count as before the edit"))
      << Viewer->GetTranslatedStatus()->text().toStdString();
  EXPECT_FALSE(Viewer->isWindowModified());
  EXPECT_FALSE(Document().GetModified());
  EXPECT_FALSE(Document().GetUndoStack().CanUndo());
}

}  // namespace
}  // namespace ql::viewertest

namespace ql::viewertest {
namespace {

// Every node of the sample projects opens in the viewer, as a click in the tree opens it, the
// Visual Basic form of vcl_vb.qpr (whose button is translated) in the form editor.
TEST_F(FormCommands, EveryNodeOfTheSamplesOpens) {
  fs::copy(QL_EXAMPLES, Folder / "examples", fs::copy_options::recursive);
  for (const char* Example : {"sample.qpr", "net_db.qpr", "vcl_vb.qpr", "windows.qpr", "xml_src_device.qpr"}) {
    SCOPED_TRACE(Example);
    ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / Example));
    std::function<void(TNode&)> Visit = [&](TNode& Node) {
      SCOPED_TRACE(WideToUtf8(Node.GetPath(nullptr)));
      EXPECT_NO_THROW(Document().SelectNode(&Node));
      for (int I = 0; I < Node.GetNodeCount(); ++I) Visit(*Node.GetNode(I));
    };
    Visit(Document());
  }
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "vcl_vb.qpr"));
  TNode* Main = Document().FindNode(u"Main.frm", nullptr, true);
  ASSERT_NE(Main, nullptr);
  Document().SelectNode(Main);
  EXPECT_NE(Editor(), nullptr) << "the form is shown";
}

}  // namespace
}  // namespace ql::viewertest
namespace ql::viewertest {
namespace {

// A Delphi form takes its children's order from its stream at every scan and build as a dialog
// does from its template: Bring to Front and Send to Back say so there too, and the build shows
// why.
TEST_F(FormCommands, SendToBackOnADelphiFormSaysTheOrderIsNotKept) {
  auto [Target, Node, FormEditor] = ShowPagesForm();
  ASSERT_NE(Node, nullptr);
  ASSERT_NE(FormEditor, nullptr);
  auto* Ok = dynamic_cast<TRadControl*>(Node->GetForm().FindInRoot(u"OkButton"));
  ASSERT_NE(Ok, nullptr);
  const int Before = Ok->GetIndex();
  ASSERT_GT(Before, 0) << "the button is at the back already";
  const QPoint At(Ok->GetViewCenterX(), Ok->GetViewCenterY());
  QTest::mouseClick(FormEditor, Qt::LeftButton, {}, At);
  ASSERT_EQ(FormEditor->GetSelected(), Ok);
  TQlMenuItem* Back = FormEditor->BuildPopupMenu(At.x(), At.y()).FindPath({u"Send to Back"});
  ASSERT_NE(Back, nullptr);
  Back->Click();
  EXPECT_EQ(Ok->GetIndex(), 0);
  EXPECT_EQ(LogLinesWith(Viewer->GetTask(), u"changes the order shown only"),
            std::vector<WideString>{u"Hint: Send to Back changes the order shown only: the form PagesForm takes its "
                                    u"order from its source again at the next scan or build, and the built file keeps "
                                    u"that order."});
  BuildDocument(Document(), &Target, 0);
  EXPECT_EQ(Ok->GetIndex(), Before) << "the build read the stream's order again";
}

}  // namespace
}  // namespace ql::viewertest
namespace ql::viewertest {
namespace {

// The component of that dotted path (the form for an empty one) on a sample's node, the node
// selected and shown in the form editor.
struct TSampleForm {
  TRadFormEditor* Editor = nullptr;
  TRadForm* Form = nullptr;
  TGraph* Control = nullptr;
};

class SampleForms : public FormCommands {
 protected:
  void SetUp() override {
    FormCommands::SetUp();
    fs::copy(QL_EXAMPLES, Folder / "examples", fs::copy_options::recursive);
  }
  TSampleForm Show(const char* Project, const char16_t* NodeName, const char16_t* Path = u"") {
    TSampleForm Shown;
    if (!Viewer->GetDocument() || fs::path(Viewer->GetDocument()->GetFileName()).filename() != Project) {
      EXPECT_TRUE(Viewer->OpenProject(Folder / "examples" / Project));
    }
    TNode* Node = Viewer->GetDocument() ? Document().FindNode(NodeName, nullptr, true) : nullptr;
    if (!Node) return Shown;
    Document().SelectNode(Node);
    QApplication::processEvents();
    Shown.Editor = dynamic_cast<TRadFormEditor*>(Editor());
    Shown.Form = dynamic_cast<TRadForm*>(Node->GetRootElement());
    if (!Shown.Form) return Shown;
    std::function<void(TGraph&)> Find = [&](TGraph& Graph) {
      if (const TRadComponent* C = Graph.AsComponent(); C && C->GetName() == Path) Shown.Control = &Graph;
      for (int I = 0; I < Graph.GetChildCount(); ++I) Find(*Graph.GetChild(I));
    };
    if (*Path) Find(*Shown.Form);
    else Shown.Control = Shown.Form;
    return Shown;
  }
  QString Notice() const { return Viewer->statusBar()->currentMessage(); }
};

// Every dialog and form of the samples opens as its program shows it, laid out from the bounds
// its binary or form file gives: a form of a dialog's size, every control inside its parent with
// room for its text, no two controls of a parent over each other (a panel's own caption aside).
TEST_F(SampleForms, DialogsAndFormsOpenLaidOutFromTheirBounds) {
  const struct {
    const char* Project;
    const char16_t* Node;
    int MinWidth, MinHeight;  // the form in the editor's pixels
  } Forms[] = {
      {"windows.qpr", u"100", 200, 100},        {"windows.qpr", u"IDD_ABOUT", 200, 100},
      {"vcl_vb.qpr", u"TFORM1", 300, 150},      {"vcl_vb.qpr", u"TFORM2", 300, 150},
      {"vcl_vb.qpr", u"TABOUTBOX", 290, 110},   {"vcl_vb.qpr", u"Other.frm", 200, 100},
      {"vcl_vb.qpr", u"Main.frm", 250, 150},    {"net_db.qpr", u"MainForm", 280, 130},
      {"xml_src_device.qpr", u"1000", 150, 150}, {"xml_src_device.qpr", u"IDD_ABOUT", 170, 60},
  };
  for (const auto& Row : Forms) {
    SCOPED_TRACE(std::string(Row.Project) + " " + WideToUtf8(Row.Node));
    const TSampleForm Shown = Show(Row.Project, Row.Node);
    ASSERT_NE(Shown.Editor, nullptr);
    ASSERT_NE(Shown.Form, nullptr);
    TRadForm& Form = *Shown.Form;
    EXPECT_GE(Form.GetViewWidth(), Row.MinWidth);
    EXPECT_GE(Form.GetViewHeight(), Row.MinHeight);
    std::function<void(TGraph&)> Check = [&](TGraph& Parent) {
      std::vector<TGraph*> Shown;
      for (int I = 0; I < Parent.GetChildCount(); ++I)
        if (TGraph* Child = Parent.GetChild(I); Child->IsVisible() && Child->AsControl()) Shown.push_back(Child);
      for (TGraph* Child : Shown) {
        const TRadControl& Control = *Child->AsControl();
        SCOPED_TRACE(WideToUtf8(Control.GetName()));
        EXPECT_GT(Control.GetWidth(), 0);
        EXPECT_GT(Control.GetHeight(), 0);
        EXPECT_GE(Control.GetLeft(), 0);
        EXPECT_GE(Control.GetTop(), 0);
        EXPECT_LE(Control.GetRight(), Parent.GetClientWidth());
        EXPECT_LE(Control.GetBottom(), Parent.GetClientHeight());
        if (const TTextLink* Text = Control.GetTextLink(); Text && !Control.GetVisibleText().empty()) {
          EXPECT_LE(Text->TextHeight, Control.GetViewHeight()) << "the text's descenders cut";
        }
        for (TGraph* Other : Shown)
          if (Other != Child) {
            const TRect A = Child->GetRect(), B = Other->GetRect();
            EXPECT_TRUE(A.Right <= B.Left || B.Right <= A.Left || A.Bottom <= B.Top || B.Bottom <= A.Top)
                << "over " << WideToUtf8(Other->AsControl()->GetName());
          }
        Check(*Child);
      }
    };
    Check(Form);
  }
  // The Visual Basic form with a frame and a button is no empty editor: the frame and the button
  // are drawn where they stand.
  const TSampleForm Main = Show("vcl_vb.qpr", u"Main.frm", u"Frame1.Command1");
  ASSERT_NE(Main.Control, nullptr);
  const QImage Picture = Main.Editor->grab().toImage();
  EXPECT_EQ(Picture.pixel(Main.Control->GetViewLeft() + 3, Main.Control->GetViewCenterY()) & 0xFFFFFF, Drawn(clBtnFace));
}

// Ctrl+arrow moves, Shift+arrow sizes and a drag moves the samples' controls; where the form keeps
// a control's bounds (a component without a window, a control its parent aligns, a width that
// follows a translated text, a label that sizes itself, a read-only editor) the status bar says
// why, and the next change made takes the message back.
TEST_F(SampleForms, KeysAndDragsMoveAndSizeOrSayWhyNot) {
  enum TAction { Move, Widen, Drag };
  const struct {
    const char* Name;
    const char* Project;
    const char16_t* Node;
    const char16_t* Control;
    TAction Action;
    const char* Said;  // empty: the bounds change
  } Rows[] = {
      {"a dialog's label moves", "windows.qpr", u"100", u"1001", Move, ""},
      {"a dialog's label widens", "windows.qpr", u"100", u"1001", Widen, ""},
      {"a dialog's button is dragged", "windows.qpr", u"100", u"1", Drag, ""},
      {"a translated button's width follows its text", "windows.qpr", u"100", u"1", Widen,
       "The width of Button 1 follows its translated text while the form editor fits controls to their texts (option "
       "\"autobounds\")."},
      {"a script's dialog button widens", "windows.qpr", u"IDD_ABOUT", u"IDOK", Widen, ""},
      {"a Visual Basic button moves", "vcl_vb.qpr", u"Main.frm", u"Frame1.Command1", Move, ""},
      {"a Visual Basic button widens", "vcl_vb.qpr", u"Main.frm", u"Frame1.Command1", Widen, ""},
      {"a Visual Basic frame is dragged", "vcl_vb.qpr", u"Main.frm", u"Frame1", Drag, ""},
      {"a menu component stays", "vcl_vb.qpr", u"TFORM1", u"MainMenu1", Move,
       "Main menu MainMenu1 is a component without a window: the form editor shows it where its form file puts it."},
      {"an aligned panel stays", "vcl_vb.qpr", u"TFORM1", u"Panel1", Drag,
       "Panel Panel1 is aligned to its parent (alTop): the parent sets its position."},
      {"an inherited form's edit moves", "vcl_vb.qpr", u"TFORM2", u"Panel1.Edit1", Move, ""},
      {"a .NET button moves", "net_db.qpr", u"MainForm", u"okButton", Move, ""},
      {"a Palm label sizes itself", "xml_src_device.qpr", u"1000", u"Label.1001", Widen,
       "Label Label.1001 sizes itself to its text (AutoSize): its width follows the text."},
      {"an XLIFF button widens", "xml_src_device.qpr", u"IDD_ABOUT", u"IDOK", Widen, ""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const TSampleForm Shown = Show(Row.Project, Row.Node, Row.Control);
    ASSERT_NE(Shown.Editor, nullptr);
    ASSERT_NE(Shown.Control, nullptr);
    TRadFormEditor& FormEditor = *Shown.Editor;
    TGraph& Control = *Shown.Control;
    const QPoint Centre(Control.GetViewCenterX(), Control.GetViewCenterY());
    QTest::mouseClick(&FormEditor, Qt::LeftButton, {}, Centre);
    ASSERT_EQ(FormEditor.GetSelected(), &Control);
    const TRect Before = Control.GetRect();
    switch (Row.Action) {
      case Move:
        QTest::keyClick(&FormEditor, Qt::Key_Right, Qt::ControlModifier);
        break;
      case Widen:
        QTest::keyClick(&FormEditor, Qt::Key_Right, Qt::ShiftModifier);
        break;
      case Drag:
        QTest::mousePress(&FormEditor, Qt::LeftButton, {}, Centre);
        QTest::mouseMove(&FormEditor, Centre + QPoint(8, 6));
        QTest::mouseMove(&FormEditor, Centre + QPoint(16, 12));
        QTest::mouseRelease(&FormEditor, Qt::LeftButton, {}, Centre + QPoint(16, 12));
        break;
    }
    const TRect After = Control.GetRect();
    if (*Row.Said) {
      EXPECT_EQ(After.Left, Before.Left);
      EXPECT_EQ(After.Right, Before.Right);
      EXPECT_EQ(Notice().toStdString(), Row.Said);
    } else {
      EXPECT_EQ(Notice(), QString());
      if (Row.Action == Widen) {
        EXPECT_EQ(After.Left, Before.Left);
        EXPECT_EQ(After.Right, Before.Right + 1);
      } else {
        EXPECT_GT(After.Left, Before.Left);
        EXPECT_EQ(After.Right - After.Left, Before.Right - Before.Left);
      }
    }
  }

  // A move made after a refusal takes its message back; a read-only editor says why it moves nothing.
  const TSampleForm Shown = Show("windows.qpr", u"100", u"1");
  ASSERT_NE(Shown.Control, nullptr);
  QTest::mouseClick(Shown.Editor, Qt::LeftButton, {}, QPoint(Shown.Control->GetViewCenterX(), Shown.Control->GetViewCenterY()));
  QTest::keyClick(Shown.Editor, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_FALSE(Notice().isEmpty());
  QTest::keyClick(Shown.Editor, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Notice(), QString()) << "the height was made";
  Shown.Editor->SetReadOnly(true);
  const TRect Before = Shown.Control->GetRect();
  QTest::keyClick(Shown.Editor, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Shown.Control->GetRect().Left, Before.Left);
  EXPECT_EQ(Notice().toStdString(), "The form editor shows this form read-only: its controls are not moved or sized here.");
}

}  // namespace
}  // namespace ql::viewertest
