// The sheets of the information page offscreen: the task log, the validation results, the
// statistics and the node information.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTest>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/task.h"
#include "core/ui/widgets/printer.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/nodes.h"
#include "document/row_validations.h"
#include "document/rows.h"
#include "document/validation.h"
#include "views/ui/node_info_view.h"
#include "views/ui/status_view.h"
#include "views/ui/task_view.h"
#include "views/ui/tests/grid_fixture.h"
#include "views/ui/tests/pdf_text.h"
#include "views/ui/validate_view.h"

using namespace ql;
using namespace ql::gridtest;

namespace ql::paneltest {

// The log view with its dialogs answered by the test.
class TTestTaskView : public TTaskView {
 public:
  std::filesystem::path SaveName;
  std::filesystem::path PdfName;
  std::vector<WideString> Errors;

 protected:
  std::filesystem::path AskSaveFileName() override { return SaveName; }
  bool AskPrinter(QPrinter& Printer) override {
    if (PdfName.empty()) return false;
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(PdfName.string()));
    return true;
  }
  void ShowError(const WideString& Message) override { Errors.push_back(Message); }
};

class TStubInfoPage : public IInfoPage {
 public:
  explicit TStubInfoPage(ITaskView* View) : FView(View) {}
  void ShowPage(TPageMode) override {}
  ITaskView* GetTaskView() override { return FView; }

 private:
  ITaskView* FView;
};

std::vector<WideString> MenuCaptions(const TQlPopupMenu& Menu) {
  std::vector<WideString> Captions;
  for (int I = 0; I < Menu.Items().Count(); ++I) Captions.push_back(Menu.Items().GetItem(I)->Caption);
  return Captions;
}

std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// A task log of thousands of lines full of control characters, and one line far wider than the view.
class TaskLog : public GridViewTest {
 protected:
  void SetUp() override {
    GridViewTest::SetUp();
    View = std::make_unique<TTestTaskView>();
    View->resize(400, 200);
    Info = std::make_unique<TStubInfoPage>(View.get());
    Task->InfoPage = Info.get();
    View->SetTask(Task.get());
    View->show();
  }
  void TearDown() override {
    Task->InfoPage = nullptr;
    View.reset();
    GridViewTest::TearDown();
  }
  void RunLongTask(int Lines) {
    Task->Start(u"Long", Lines, true);
    for (int I = 0; I < Lines; ++I) {
      WideString Line = Utf8ToWide("Line " + std::to_string(I)) + u" \u0001bell\u0007 esc\u001b[31m\ttab\u007f\u0085 end";
      if (I == 10) Line += WideString(300, u'W');
      Task->AddLine(Line, lkNormal);
    }
    Task->Stop();
  }
  WideString Joined(const WideString& Separator, bool Trailing) const {
    WideString Text;
    const TQlWideStringList& Log = Task->Log();
    for (int I = 0; I < Log.Count(); ++I) {
      if (I > 0) Text += Separator;
      Text += Log.GetString(I);
    }
    if (Trailing && Log.Count() > 0) Text += Separator;
    return Text;
  }

  std::unique_ptr<TTestTaskView> View;
  std::unique_ptr<TStubInfoPage> Info;
};

TEST_F(TaskLog, AfterALongTaskTheLastLinesShowAndTheWidestLineCanBeReached) {
  RunLongTask(5000);
  const int Count = Task->Log().Count();
  ASSERT_GE(Count, 5000);
  const int Page = View->GetVertPageSize();
  ASSERT_GT(Page, 1);
  EXPECT_EQ(View->GetTopRow(), Count - Page) << "the last page shows without scrolling";
  EXPECT_FALSE(View->GetScrollBarsLocked());
  EXPECT_TRUE(View->GetVertScrollBarVisible());
  View->SetTopRow(0);
  // Painting lines with control characters draws text on white.
  const QImage Image = test::Grab(*View);
  bool Ink = false;
  for (int Y = 0; Y < 40 && !Ink; ++Y)
    for (int X = 0; X < 100 && !Ink; ++X) Ink = RgbAt(Image, X, Y) != 0xFFFFFF;
  EXPECT_TRUE(Ink);

  // The wide line sets the horizontal range; its end is reachable.
  EXPECT_GT(View->GetHorzRange(), View->GetHorzPageSize());
  EXPECT_TRUE(View->GetHorzScrollBarVisible());
  View->SetLeftCol(View->GetHorzRange());
  EXPECT_EQ(View->GetLeftCol(), View->GetHorzRange() - View->GetHorzPageSize());
}

TEST_F(TaskLog, KeysMoveTheTopLine) {
  RunLongTask(300);
  const int Count = Task->Log().Count();
  const int Page = View->GetVertPageSize();
  struct TCase {
    const char* Name;
    int Key;
    int Expected;
  };
  const TCase Cases[] = {
      {"PageUp", Qt::Key_PageUp, 100 - Page - 1}, {"PageDown", Qt::Key_PageDown, 100 + Page - 1},
      {"Home", Qt::Key_Home, 0},                  {"End", Qt::Key_End, Count - Page},
      {"Up", Qt::Key_Up, 99},                     {"Down", Qt::Key_Down, 101},
      {"OtherKey", Qt::Key_A, 100},
  };
  for (const TCase& Case : Cases) {
    View->SetTopRow(100);
    QTest::keyClick(View.get(), static_cast<Qt::Key>(Case.Key));
    EXPECT_EQ(View->GetTopRow(), Case.Expected) << Case.Name;
  }
}

TEST_F(TaskLog, MenuOffersTheLogCommandsOnlyWithLines) {
  TQlPopupMenu Empty;
  View->FillPopupMenu(Empty);
  EXPECT_EQ(MenuCaptions(Empty), (std::vector<WideString>{u"-", u"Options..."}));
  EXPECT_EQ(Empty.Items().GetItem(1)->GetHelpKeyword(), "TaskViewOptions");
  RunLongTask(3);
  TQlPopupMenu Full;
  View->FillPopupMenu(Full);
  EXPECT_EQ(MenuCaptions(Full), (std::vector<WideString>{u"-", u"Save...", u"Print...", u"Copy to Clipboard", u"Clear",
                                                         u"-", u"Options..."}));
  EXPECT_EQ(Full.Items().GetItem(3)->GetHelpKeyword(), "FileLogCopyToClipboardMenu");
  // Clear empties the task's log and the view.
  EXPECT_TRUE(Full.FindPath({u"Clear"})->Click());
  EXPECT_EQ(Task->Log().Count(), 0);
  EXPECT_EQ(View->GetVertRange(), 0);
  EXPECT_EQ(View->GetTopRow(), 0);
}

TEST_F(TaskLog, SavesEveryLineExactlyAsUtf16WithByteOrderMark) {
  RunLongTask(2000);
  View->SaveName = Folder / "Log1.txt";
  View->SaveCommand();
  EXPECT_TRUE(View->Errors.empty());
  const WideString Expected = Joined(u"\r\n", true);
  std::string Bytes("\xFF\xFE", 2);
  for (char16_t Unit : Expected) {
    Bytes += static_cast<char>(Unit & 0xFF);
    Bytes += static_cast<char>(Unit >> 8);
  }
  const std::string Saved = ReadBytes(View->SaveName);
  EXPECT_EQ(Saved.size(), Bytes.size());
  EXPECT_TRUE(Saved == Bytes) << "control characters and all lines survive";
  // Our own text reader gives the lines back.
  EXPECT_NE(Saved.find(std::string("\x1b\x00[\x00", 4)), std::string::npos);
}

TEST_F(TaskLog, SavingWhereNoFileCanBeWrittenReportsAndKeepsWhatWasThere) {
  RunLongTask(5);
  std::ofstream(Folder / "not-a-folder") << "keep";
  std::filesystem::create_directory(Folder / "a-folder");
  std::ofstream(Folder / "a-folder" / "inside.txt") << "keep";
  for (const std::filesystem::path& Target : {Folder / "not-a-folder" / "Log1.txt", Folder / "a-folder"}) {
    View->Errors.clear();
    View->SaveName = Target;
    View->SaveCommand();
    ASSERT_EQ(View->Errors.size(), 1u) << Target;
    EXPECT_EQ(View->Errors[0].rfind(u"The log could not be saved: ", 0), 0u) << WideToUtf8(View->Errors[0]);
  }
  EXPECT_EQ(ReadBytes(Folder / "not-a-folder"), "keep");
  EXPECT_EQ(ReadBytes(Folder / "a-folder" / "inside.txt"), "keep");
  // A cancelled dialog saves nothing and says nothing.
  View->Errors.clear();
  View->SaveName.clear();
  View->SaveCommand();
  EXPECT_TRUE(View->Errors.empty());
}

TEST_F(TaskLog, CopiesTheLinesJoinedWithCrLf) {
  RunLongTask(1000);
  TQlPopupMenu Menu;
  View->FillPopupMenu(Menu);
  ASSERT_TRUE(Menu.FindPath({u"Copy to Clipboard"})->Click());
  EXPECT_TRUE(WideClipboard().GetAsWideText() == Joined(u"\r\n", false));
}

TEST_F(TaskLog, PrintsEveryLineOnAsManyPagesAsItNeeds) {
  if (!test::HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  RunLongTask(400);
  View->PdfName = Folder / "log.pdf";
  View->PrintCommand();
  const std::string Text = test::PdfText(View->PdfName);
  EXPECT_NE(Text.find("Line 0 "), std::string::npos);
  EXPECT_NE(Text.find("Line 399 "), std::string::npos) << "lines past the first page are not lost";
  EXPECT_NE(Text.find('\f'), Text.rfind('\f')) << "more than one page";
  // A cancelled print dialog prints nothing.
  std::filesystem::remove(View->PdfName);
  View->PdfName.clear();
  View->PrintCommand();
  EXPECT_FALSE(std::filesystem::exists(Folder / "log.pdf"));
}


// ---- Validation results ------------------------------------------------------------------------

inline constexpr char ValidateProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.txt" class="TTestFileTarget" filename="app.txt" native="en">
    <row name="Ok"><native> OK </native><lang id="de">OK</lang></row>
    <row name="Save"><native>Save</native><lang id="de">Speichern</lang></row>
    <row name="Tab"><native>A&#9;B</native><lang id="de">A B</lang></row>
  </target>
</document>
)";

class ValidateSheet : public GridViewTest {
 protected:
  void SetUp() override {
    GridViewTest::SetUp();
    ResetValidationFactory();
    RegisterRowValidations();
    Show(ValidateProject);
    TValidator& Validator = *Document->GetValidator();
    for (int I = 0; I < Validator.GetTypeCount(); ++I) {
      const TValidationClass Class = Validator.GetType(I)->ValidationClass;
      Validator.GetType(I)->SetEnabled(Class == &TWhiteSpaceValidation::StaticClass() ||
                                       Class == &TTabValidation::StaticClass());
    }
    List = std::make_unique<TValidateView>();
    List->resize(700, 200);
    List->SetValidator(&Validator);
    List->show();
    Document->Validate();
  }
  void TearDown() override {
    List.reset();
    GridViewTest::TearDown();
  }
  int ItemY(int Index) const {
    return List->ClientRect().top() + Index * (List->GetItemHeight(0) + 2 * List->MarginY) + List->MarginY + 2;
  }
  QPoint FixPoint(int Index) const { return QPoint(List->ClientRect().left() + List->GetButtonX() + 3, ItemY(Index)); }
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button = Qt::LeftButton) {
    const Qt::MouseButtons Held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent Event(Type, At, List->mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Button, Held,
                      Qt::NoModifier);
    QApplication::sendEvent(List.get(), &Event);
  }
  WideString German(const char* Name) {
    TRow* Row = FindRow(Target(), Utf8ToWide(Name));
    return Row->GetCurrentTranslationValue()->GetText();
  }
  static TRow* FindRow(TNode& Node, const WideString& Name) {
    for (int I = 0; I < Node.GetRowCount(); ++I)
      if (Node.GetRow(I)->GetLink()->GetName() == Name) return Node.GetRow(I);
    return nullptr;
  }

  std::unique_ptr<TValidateView> List;
};

TEST_F(ValidateSheet, ListsTheResultsWithTypeNameButtonAndMessage) {
  ASSERT_EQ(List->GetItemCount(), 2);
  EXPECT_EQ(List->GetItemIndex(), 0);
  TValidation* Spaces = List->GetResult(0);
  TValidation* Tab = List->GetResult(1);
  EXPECT_EQ(Spaces->GetName(), "Invalid amount of white spaces");
  EXPECT_TRUE(Spaces->CanFix());
  EXPECT_FALSE(Tab->CanFix());
  // Columns: type names, then the button as wide as "Fixed", then the message.
  EXPECT_EQ(List->GetTypeX(), 4);
  EXPECT_GT(List->GetButtonX(), List->GetTypeX());
  EXPECT_GT(List->GetMessageX(), List->GetButtonX() + List->GetButtonWidth());
  // The open results' type names are red; the second line's name sits on white.
  List->SetItemIndex(-1);
  const QImage Image = test::Grab(*List);
  bool Red = false;
  for (int X = List->GetTypeX(); X < List->GetButtonX() && !Red; ++X)
    for (int Y = ItemY(1) - 2; Y < ItemY(1) + List->GetItemHeight(1) - 2 && !Red; ++Y) {
      const QColor C(Image.pixel(X, Y));
      Red = C.red() > 150 && C.green() < 100 && C.blue() < 100;
    }
  EXPECT_TRUE(Red);
}

TEST_F(ValidateSheet, FixButtonFixesTheRowOnlyWhenReleasedOnIt) {
  struct TCase {
    const char* Name;
    std::vector<QPoint> Moves;  // pointer moves between press and release
    bool ReleaseOnButton;
    bool Fixed;
  };
  const QPoint Away(List->ClientRect().left() + List->GetMessageX() + 40, ItemY(0));
  const TCase Cases[] = {
      {"ReleasedOutside", {Away}, false, false},
      {"MovedAwayAndBack", {Away, FixPoint(0)}, true, true},
  };
  for (const TCase& Case : Cases) {
    Document->Validate();
    ASSERT_EQ(List->GetItemCount(), 2) << Case.Name;
    ASSERT_EQ(German("Ok"), u"OK") << Case.Name;
    Mouse(QEvent::MouseButtonPress, FixPoint(0));
    EXPECT_EQ(List->GetPressedValidation(), List->GetResult(0)) << Case.Name;
    EXPECT_TRUE(List->GetPressedLook()) << Case.Name;
    for (const QPoint& At : Case.Moves) Mouse(QEvent::MouseMove, At);
    EXPECT_EQ(List->GetPressedLook(), Case.ReleaseOnButton) << Case.Name;
    Mouse(QEvent::MouseButtonRelease, Case.ReleaseOnButton ? FixPoint(0) : Away);
    EXPECT_EQ(List->GetPressedValidation(), nullptr) << Case.Name;
    EXPECT_EQ(List->GetResult(0)->Fixed, Case.Fixed) << Case.Name;
    EXPECT_EQ(German("Ok"), Case.Fixed ? u" OK " : u"OK") << Case.Name;
  }
  // The grid shows the fixed text, and the line says "Fixed" in green where the button was.
  TGridCol* Column = Grid().FindColumnOfKind(7);
  ASSERT_NE(Column, nullptr);
  EXPECT_EQ(Grid().GetCellText(*Column, *Grid().GetRow(0)), u" OK ");
  List->SetItemIndex(1);
  const QImage Image = test::Grab(*List);
  bool Green = false;
  for (int X = List->GetButtonX(); X < List->GetButtonX() + List->GetButtonWidth() && !Green; ++X)
    for (int Y = ItemY(0) - 2; Y < ItemY(0) + List->GetItemHeight(0) - 2 && !Green; ++Y) {
      const QColor C(Image.pixel(X, Y));
      Green = C.green() > 100 && C.red() < 60 && C.blue() < 60;
    }
  EXPECT_TRUE(Green);
}

TEST_F(ValidateSheet, ClickingALineGoesToItsRow) {
  Grid().SetCurrentRow(0);
  Mouse(QEvent::MouseButtonPress, QPoint(List->ClientRect().left() + List->GetMessageX() + 10, ItemY(1)));
  Mouse(QEvent::MouseButtonRelease, QPoint(List->ClientRect().left() + List->GetMessageX() + 10, ItemY(1)));
  EXPECT_EQ(List->GetItemIndex(), 1);
  ASSERT_NE(Grid().GetCurrentGridRow(), nullptr);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetRow(), List->GetResult(1)->GetRow());
}

TEST_F(ValidateSheet, MenuAddsTheViewCommandsAfterTheResults) {
  TQlPopupMenu Menu;
  List->FillPopupMenuAt(Menu, 10, ItemY(0));
  EXPECT_EQ(MenuCaptions(Menu), (std::vector<WideString>{u"Fix", u"Fix All", u"Exclude", u"-", u"Validate",
                                                         u"Validate Options...", u"Report...", u"Clear", u"-",
                                                         u"Options..."}));
  EXPECT_FALSE(Menu.FindPath({u"Report..."})->Enabled) << "no report file";
  EXPECT_EQ(Menu.FindPath({u"Validate"})->GetHelpKeyword(), "ProjectValidateMenu");
  EXPECT_TRUE(Menu.FindPath({u"Clear"})->Click());
  EXPECT_EQ(List->GetItemCount(), 0);
  EXPECT_EQ(List->GetItemIndex(), -1);
  TQlPopupMenu Again;
  List->FillPopupMenuAt(Again, 10, ItemY(0));
  EXPECT_FALSE(Again.FindPath({u"Clear"})->Enabled);
  EXPECT_TRUE(Again.FindPath({u"Validate"})->Click());
  EXPECT_EQ(List->GetItemCount(), 2);
  // Without validator the list is empty and Clear is off.
  List->SetValidator(nullptr);
  EXPECT_EQ(List->GetItemCount(), 0);
  EXPECT_EQ(Document->GetValidator()->View, nullptr);
  TQlPopupMenu None;
  List->FillPopupMenuAt(None, 10, 10);
  EXPECT_FALSE(None.FindPath({u"Clear"})->Enabled);
}

TEST(ValidationMessage, PartsAndTheClosingFullStop) {
  struct TCase {
    const char* Name;
    WideString Message;
    std::vector<TMessagePart> Parts;
  };
  const TCase Cases[] = {
      {"Empty", u"", {}},
      {"EndsWithStop", u"Done.", {{u"Done.", false}}},
      {"GetsStop", u"Done", {{u"Done.", false}}},
      {"QuotedPart", u"'%d' is odd", {{u"'%d'", true}, {u" is odd.", false}}},
      {"QuoteAtEnd", u"no 'x'", {{u"no ", false}, {u"'x'", true}, {u".", false}}},
      {"LineBreaksDropped", u"a\r\nb", {{u"ab.", false}}},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(ValidationMessageParts(Case.Message), Case.Parts) << Case.Name;
}

// ---- Statistics --------------------------------------------------------------------------------

inline constexpr char StatusProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.txt" class="TTestFileTarget" filename="app.txt" native="en">
    <row name="A"><native>  ab cd</native><lang id="de">x</lang></row>
    <row name="B">Two words</row>
    <row name="C" enabled="0">Off</row>
    <row name="D" status="0">New one</row>
  </target>
</document>
)";

class StatisticsSheet : public GridViewTest {
 protected:
  void SetUp() override {
    GridViewTest::SetUp();
    Show(StatusProject);
    Sheet = std::make_unique<TStatusView>();
    Sheet->resize(800, 150);
    Sheet->SetGrid(&Grid());
    Sheet->UpdateStatistics();
  }
  void TearDown() override {
    Sheet.reset();
    GridViewTest::TearDown();
  }
  std::vector<TStatusText> Texts() {
    QFont Bold = Sheet->font();
    Bold.setBold(true);
    return Sheet->Layout(QFontMetrics(Sheet->font()), QFontMetrics(Bold), 800);
  }
  // The value drawn right of a label, or "?" when the label is not drawn.
  WideString ValueOf(const std::vector<TStatusText>& Texts, const WideString& Label) {
    for (size_t I = 0; I + 1 < Texts.size(); ++I)
      if (Texts[I].Text == Label && Texts[I + 1].Y == Texts[I].Y && Texts[I + 1].X > Texts[I].X) return Texts[I + 1].Text;
    return u"?";
  }

  std::unique_ptr<TStatusView> Sheet;
};

TEST_F(StatisticsSheet, CountsTheGridsRows) {
  const TStatusCounts& C = Sheet->GetCounts();
  EXPECT_EQ(C.Rows, 4);
  EXPECT_EQ(C.Translated, 2) << "the disabled row and the translated row";
  EXPECT_EQ(C.Disabled, 1);
  EXPECT_EQ(C.Percent, 50);
  EXPECT_EQ(C.Strings, 3) << "enabled string rows";
  EXPECT_EQ(C.Words, 3 + 2 + 2) << "two leading spaces and two words count 3";
  EXPECT_EQ(C.Characters, 7 + 9 + 7);
  EXPECT_EQ(C.Keys, 4 + 8 + 6);
  EXPECT_EQ(C.Status[0], 1);
  EXPECT_EQ(C.LanguageName, Document->GetLanguage(0)->LocalizedName);
  const auto T = Texts();
  EXPECT_EQ(ValueOf(T, u"Translated rows:"), u"2");
  EXPECT_EQ(ValueOf(T, u"Untranslated rows:"), u"2");
  EXPECT_EQ(ValueOf(T, u"\"Do not translate\" rows:"), u"1");
  EXPECT_EQ(ValueOf(T, u"Word count:"), u"7");
  // Four columns from x = 4, a quarter of the width less 8 apart; the bar in the second.
  const int Column = (800 - 8) / 4;
  EXPECT_EQ(T[0].X, 4);
  EXPECT_EQ(T[0].Y, 4);
  EXPECT_TRUE(T[0].Bold);
  const auto Bar = std::find_if(T.begin(), T.end(), [](const TStatusText& X) { return X.Bar; });
  ASSERT_NE(Bar, T.end());
  EXPECT_EQ(Bar->X, 4 + Column);
  EXPECT_EQ(Bar->Text, u"50%");
  EXPECT_EQ(Bar->BarWidth, Column - 8);
  EXPECT_EQ(Bar->BarFill, static_cast<int>(std::nearbyint(0.5 * (Column - 8))));
  // The painted bar: silver in its filled half, white beyond.
  Sheet->show();
  const QImage Image = test::Grab(*Sheet);
  EXPECT_EQ(RgbAt(Image, Bar->X + 2, Bar->Y + 2), 0xC0C0C0u);
  EXPECT_EQ(RgbAt(Image, Bar->X + Bar->BarWidth - 3, Bar->Y + 2), 0xFFFFFFu);
}

TEST_F(StatisticsSheet, TheSelectedRowColumn) {
  // Row A is current: a translated string row.
  Grid().SetCurrentRow(0);
  Sheet->UpdateCurrentRow();
  EXPECT_EQ(Sheet->GetNativeLength(), 7);
  EXPECT_EQ(Sheet->GetTranslationLength(), 1);
  auto T = Texts();
  EXPECT_NE(ValueOf(T, u"Data type:"), u"?");
  EXPECT_EQ(ValueOf(T, u"Native length:"), u"7");
  EXPECT_EQ(ValueOf(T, u"Translation length:"), u"1");
  // Row B is not translated: no translation length.
  Grid().SetCurrentRow(1);
  Sheet->UpdateCurrentRow();
  T = Texts();
  EXPECT_EQ(ValueOf(T, u"Native length:"), u"9");
  EXPECT_EQ(ValueOf(T, u"Translation length:"), u"?");
  // Without a current row the column shows only its title.
  Grid().SetNode(nullptr);
  Sheet->UpdateStatistics();
  Sheet->UpdateCurrentRow();
  T = Texts();
  const int Fourth = 4 + 3 * ((800 - 8) / 4);
  int InFourth = 0;
  for (const TStatusText& X : T) InFourth += X.X >= Fourth;
  EXPECT_EQ(InFourth, 1);
  EXPECT_EQ(Sheet->GetCounts().Percent, 0) << "no rows";
}

// ---- Node information --------------------------------------------------------------------------

class TPanelCustomNode : public TCustomNode {
  QL_CLASS(TPanelCustomNode, TCustomNode)

 public:
  AnsiString GetImage() const override { return "Dialog"; }
  AnsiString GetXliffDataType() const override { return "x-test"; }
};

class NodeInfoSheet : public GridViewTest {
 protected:
  void SetUp() override {
    GridViewTest::SetUp();
    Show();
    Sheet = std::make_unique<TNodeInfoView>();
    Sheet->SetDocument(Document.get());
  }
  void TearDown() override {
    Sheet.reset();
    GridViewTest::TearDown();
  }
  std::vector<WideString> Lines() {
    QFont Bold = Sheet->font();
    Bold.setBold(true);
    std::vector<WideString> Texts;
    for (const auto& T : Sheet->Layout(QFontMetrics(Sheet->font()), QFontMetrics(Bold))) Texts.push_back(T.Text);
    return Texts;
  }
  std::unique_ptr<TNodeInfoView> Sheet;
};

TEST_F(NodeInfoSheet, ShowsTheCustomNodesTextsAsTheFlagsSay) {
  auto* Node = new TPanelCustomNode();
  Node->SetName(u"IDD_ABOUT");
  Node->SetParent(&Target());
  const TNodeViewOptions All{nvoShowOriginal, nvoShowCaption, nvoShowDescription};
  struct TCase {
    const char* Name;
    WideString Caption, Description;
    TTranslationPriority Priority;
    TNodeViewOptions Options;
    std::vector<WideString> Lines;
  };
  const TCase Cases[] = {
      {"NoCaptionNoLines", u"", u"", tpNormal, All, {u"IDD_ABOUT"}},
      {"CaptionShowsOriginalAndCaption", u"About", u"", tpNormal, All,
       {u"About", u"Original:", u"IDD_ABOUT", u"Caption:", u"About"}},
      {"OnlyCaptionFlag", u"About", u"", tpNormal, TNodeViewOptions{nvoShowCaption}, {u"About", u"Caption:", u"About"}},
      {"DescriptionAndLowPriority", u"", u"The box", tpLow, All,
       {u"IDD_ABOUT", u"Description:", u"The box", u"Priority:", u"Low"}},
      {"DescriptionHidden", u"", u"The box", tpHigh, TNodeViewOptions{nvoShowOriginal},
       {u"IDD_ABOUT", u"Priority:", u"High"}},
  };
  for (const TCase& Case : Cases) {
    Node->Caption = Case.Caption;
    Node->Description = Case.Description;
    Node->SetPriority(Case.Priority);
    Sheet->Options = Case.Options;
    Document->SelectNode(Node);
    EXPECT_EQ(Lines(), Case.Lines) << Case.Name;
  }
}

TEST_F(NodeInfoSheet, PlainNodeShowsItsCaptionOnlyAndNoSelectionNothing) {
  TNode* Dialog = Target().FindOrCreateNode(u"Dup", nullptr);
  ASSERT_NE(Dialog, nullptr);
  Document->SelectNode(Dialog);
  EXPECT_EQ(Lines(), (std::vector<WideString>{Dialog->GetCaption()})) << "a plain node, even of low priority";
  Document->SelectNode(nullptr);
  EXPECT_TRUE(Lines().empty());
  Sheet->resize(300, 100);
  Sheet->show();
  EXPECT_EQ(RgbAt(test::Grab(*Sheet), 10, 10), 0xFFFFFFu);
}

}  // namespace ql::paneltest
