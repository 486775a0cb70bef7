// The converter window, offscreen: its layout, a command-line conversion that fills the list and
// the log, the close guard while a conversion runs, failures, and Escape during a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "Utils/qpr2q7p/ui/main_form.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"

using namespace ql;

namespace {

const std::filesystem::path DataDir = QL_CONVERT_TEST_DATA;

// The window with its error box replaced by a record.
class TTestForm : public TMainForm {
 public:
  // Kept as UTF-8 so that the tests can compare a message with plain string literals; an empty
  // Errors after a run means that no error was shown.
  void ShowError(const WideString& Message) override { Errors.push_back(WideToUtf8(Message)); }
  void ShowProgress(int Percent) override {
    // Recorded before the base class acts on it, so Progress holds the values in call order while
    // the real bar still follows them.
    Progress.push_back(Percent);
    TMainForm::ShowProgress(Percent);
  }
  std::vector<std::string> Errors;
  std::vector<int> Progress;
};

// One string for each text block of the log. A Qt text document keeps at least one block, so an
// untouched log gives one empty string, not an empty vector; HelpWithoutBrowserLogsTheAddress
// allows for that.
std::vector<std::string> LogLines(const QPlainTextEdit& Memo) {
  std::vector<std::string> Lines;
  for (QTextBlock Block = Memo.document()->begin(); Block.isValid(); Block = Block.next())
    Lines.push_back(Block.text().toStdString());
  return Lines;
}

// Each test works on copies in its own temporary folder. The task interface is a member, so it is
// in place before the test body creates its window and is taken down only after that window is
// gone.
class MainForm : public test::TTempDirTest {
 protected:
  // Copies a fixture into the temporary folder, because the conversion writes its result beside
  // the project: Place("mixed") gives Dir/mixed.qpr, whose output is Dir/mixed.qpr.q7p. Without
  // the copy the output would land among the test data.
  std::filesystem::path Place(const std::string& Fixture) {
    const std::filesystem::path Target = Dir / (Fixture + ".qpr");
    // With no copy options this throws when the target exists, so a test can place a fixture only
    // once.
    std::filesystem::copy_file(DataDir / (Fixture + ".qpr"), Target);
    return Target;
  }
  TQtTaskUIScope TaskUI;
};

}  // namespace

TEST_F(MainForm, LaidOutAsDeclared) {
  TTestForm Form;
  EXPECT_EQ(Form.windowTitle().toStdString(), "Convert QPR (Quillory 6 project) to Q7P (Quillory 2010 project)");
  // The height is exact, but the width is only a lower bound, since it depends on how wide the
  // font in use draws the title.
  EXPECT_EQ(Form.height(), 527);
  // The whole title fits beside the title bar's buttons.
  EXPECT_GE(Form.width(), std::max(570, Form.fontMetrics().horizontalAdvance(Form.windowTitle()) + 100));
  struct Row { QWidget* Widget; QRect Geometry; const char* Text; };
  const Row Rows[] = {
      {Form.ConvertButton(), QRect(8, 8, 129, 49), "&Convert..."},
      {Form.HelpButton(), QRect(144, 8, 129, 49), "Help..."},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(R.Widget->geometry(), R.Geometry) << R.Text;
    // The cast holds because both rows are push buttons; a row for another kind of widget would
    // need its own check.
    EXPECT_EQ(static_cast<QPushButton*>(R.Widget)->text().toStdString(), R.Text);
  }
  EXPECT_EQ(Form.ConvertButton()->toolTip().toStdString(), "Open the file and convert it!");
  EXPECT_EQ(Form.LogMemo()->lineWrapMode(), QPlainTextEdit::NoWrap);
  QTableWidget& List = *Form.TargetList();
  ASSERT_EQ(List.columnCount(), 4);
  const char* Headers[] = {"#", "Quillory 6 Target", "Quillory 7 Target", "Rows"};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(List.horizontalHeaderItem(I)->text().toStdString(), Headers[I]);
  EXPECT_EQ(List.horizontalHeader()->sectionSize(0), 32);
  // The tab control is looked up by its object name, so renaming that object breaks this test.
  auto* Pages = Form.findChild<QTabWidget*>(QStringLiteral("pgcMain"));
  ASSERT_NE(Pages, nullptr);
  EXPECT_EQ(Pages->tabText(Pages->currentIndex()).toStdString(), "Log");
}

TEST_F(MainForm, CommandLineConversionFillsTheListAndTheLog) {
  const std::filesystem::path OldFile = Place("mixed");
  TTestForm Form;
  Form.FormCreate({Utf8ToWide(OldFile.string())});
  EXPECT_TRUE(Form.Errors.empty());
  EXPECT_TRUE(std::filesystem::exists(Dir / "mixed.qpr.q7p"));

  const QTableWidget& List = *Form.TargetList();
  struct Row { const char* Old; const char* New; const char* Rows; };
  const Row Expected[] = {{"Delphi binary file", "VCL", "2"}, {"Windows binary file", "PE", "4"},
                          {"XML file", "MSXML", "0"},         {"Key file", "CustomText", "1"},
                          {"Ini file", "CustomText", "1"}};
  // Fatal on purpose: the loop below dereferences the items of five rows.
  ASSERT_EQ(List.rowCount(), 5);
  for (int I = 0; I < 5; ++I) {
    SCOPED_TRACE(I);
    // The first column shows a picture only. The number of that picture sits under Qt::UserRole,
    // which lets the test check the state without comparing icons.
    EXPECT_EQ(List.item(I, 0)->text().toStdString(), "");
    EXPECT_EQ(List.item(I, 0)->data(Qt::UserRole).toInt(), 0);  // image 0: converted
    EXPECT_FALSE(List.item(I, 0)->icon().isNull());
    EXPECT_EQ(List.item(I, 1)->text().toStdString(), Expected[I].Old);
    EXPECT_EQ(List.item(I, 2)->text().toStdString(), Expected[I].New);
    EXPECT_EQ(List.item(I, 3)->text().toStdString(), Expected[I].Rows);
    // Tested as a bit, since the alignment may also carry a vertical flag.
    EXPECT_TRUE(List.item(I, 3)->textAlignment() & Qt::AlignRight);
  }
  const std::vector<std::string> Lines = LogLines(*Form.LogMemo());
  // Guards the indexing below, which reaches Lines[3] from the front and the third line from the
  // end.
  ASSERT_GE(Lines.size(), 6u);
  EXPECT_EQ(Lines[0], "Reading project:\t" + OldFile.string());
  // The Symbian target is reported here and has no row in the list, which is why Expected holds
  // five entries.
  EXPECT_EQ(Lines[3], "Error: Can't convert target.\tSymbian project file\tsym.mmp");
  EXPECT_EQ(Lines[Lines.size() - 3], "Writing project:\t" + OldFile.string() + ".q7p");
  EXPECT_EQ(Lines[Lines.size() - 2], "");
  EXPECT_TRUE(QString::fromStdString(Lines.back()).contains(QRegularExpression("^Total processing time: \\d+ms$")))
      << Lines.back();
  EXPECT_TRUE(Form.ConvertButton()->isEnabled());
}

TEST_F(MainForm, ClosingIsRefusedWhileAConversionRuns) {
  const std::filesystem::path OldFile = Place("mixed");
  TTestForm Form;
  Form.show();
  int Attempts = 0;
  // Both start as true, the values that fail the checks below, so a timer that never fires cannot
  // let the test pass.
  bool ClosedDuringRun = true, ButtonEnabledDuringRun = true;
  // Delivered by the events that the conversion's log lines pump.
  QTimer::singleShot(0, &Form, [&] {
    ++Attempts;
    ButtonEnabledDuringRun = Form.ConvertButton()->isEnabled();
    ClosedDuringRun = Form.close();
  });
  EXPECT_EQ(Form.Controller().ConvertCommandLine({Utf8ToWide(OldFile.string())}), TConverterController::crConverted);
  // ConvertCommandLine returns only when the run is over, and nothing pumps events between it and
  // this line, so a count of 1 proves that the close was tried during the run.
  EXPECT_EQ(Attempts, 1);
  EXPECT_FALSE(ClosedDuringRun);
  EXPECT_FALSE(ButtonEnabledDuringRun);
  EXPECT_TRUE(Form.isVisible());
  // Idle again: the window closes.
  EXPECT_TRUE(Form.close());
  EXPECT_FALSE(Form.isVisible());
}

TEST_F(MainForm, FailureIsShownAndTheWindowGoesOn) {
  const std::filesystem::path OldFile = Place("bad_root");
  // An existing output file brings up the overwrite question, and its known content shows at the
  // end whether anything was written to it.
  test::WriteBytes(Dir / "bad_root.qpr.q7p", "kept");
  // The overwrite question is answered by the test: Yes, once the box is up.
  QTimer Answer;
  int Asked = 0;
  QObject::connect(&Answer, &QTimer::timeout, [&] {
    // The window creates the box itself, so the test has no pointer to it and searches the visible
    // top-level widgets.
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
      auto* Box = qobject_cast<QMessageBox*>(Widget);
      if (!Box || !Box->isVisible()) continue;
      ++Asked;
      // Stopped before the click, so that no later tick can answer or count the same box again.
      Answer.stop();
      Box->button(QMessageBox::Yes)->click();
    }
  });
  // Started before FormCreate, which does not return until the question is answered. A tick that
  // comes before the box is up finds nothing, and the next one tries again 10 ms later.
  Answer.start(10);
  TTestForm Form;
  Form.FormCreate({Utf8ToWide(OldFile.string())});
  EXPECT_EQ(Asked, 1);
  ASSERT_EQ(Form.Errors.size(), 1u);
  // The fixture is a project of the new format: the message says so.
  const std::string Message = OldFile.string() +
                              " is already a project in the new format (root element \"xml\"): this program reads only "
                              "old projects (root element \"document\", or \"PROJECT\" before version 6), so there is "
                              "nothing to convert.";
  EXPECT_EQ(Form.Errors[0], Message);
  // The message stays in the log once its box is closed.
  EXPECT_EQ(LogLines(*Form.LogMemo()),
            (std::vector<std::string>{"Reading project:\t" + OldFile.string(), "Error:\t" + Message}));
  EXPECT_EQ(Form.TargetList()->rowCount(), 0);
  EXPECT_TRUE(Form.ConvertButton()->isEnabled());
  // Yes was clicked, yet the old file is intact: a project that fails to be read leaves the
  // existing output alone.
  EXPECT_EQ(test::ReadBytes(Dir / "bad_root.qpr.q7p"), "kept");
}

TEST_F(MainForm, DecliningTheOverwriteSaysWhyNothingWasConverted) {
  const std::filesystem::path OldFile = Place("mixed");
  test::WriteBytes(Dir / "mixed.qpr.q7p", "kept");
  QTimer Answer;
  QObject::connect(&Answer, &QTimer::timeout, [&] {
    for (QWidget* Widget : QApplication::topLevelWidgets())
      if (auto* Box = qobject_cast<QMessageBox*>(Widget); Box && Box->isVisible()) {
        Answer.stop();
        // Answering No is not a failure, so the checks below expect an empty Errors and a line in
        // the log.
        Box->button(QMessageBox::No)->click();
      }
  });
  Answer.start(10);
  TTestForm Form;
  Form.FormCreate({Utf8ToWide(OldFile.string())});
  EXPECT_TRUE(Form.Errors.empty());
  // The log is compared as a whole. It has no "Reading project:" line, so the question is asked
  // before the project is read.
  EXPECT_EQ(LogLines(*Form.LogMemo()),
            (std::vector<std::string>{"Not converted:\t" + OldFile.string() + ": \"" + OldFile.string() +
                                      ".q7p\" exists and was not overwritten."}));
  EXPECT_EQ(Form.TargetList()->rowCount(), 0);
  EXPECT_EQ(test::ReadBytes(Dir / "mixed.qpr.q7p"), "kept");
}

// A link planted at the new name while the window's overwrite question is up is replaced, never
// followed: the file it leads to was never named by the question.
TEST_F(MainForm, LinkPlantedWhileTheQuestionIsUpIsReplacedNotFollowed) {
  namespace fs = std::filesystem;
  // Outside stands for a place that the user never agreed to overwrite; its file must keep its
  // content.
  const fs::path OldFile = Place("mixed"), Output = Dir / "mixed.qpr.q7p", Outside = Dir / "outside";
  fs::create_directories(Outside);
  test::WriteBytes(Outside / "precious.q7p", "precious");
  test::WriteBytes(Output, "old");
  QTimer Answer;
  int Asked = 0;
  QObject::connect(&Answer, &QTimer::timeout, [&] {
    for (QWidget* Widget : QApplication::topLevelWidgets())
      if (auto* Box = qobject_cast<QMessageBox*>(Widget); Box && Box->isVisible()) {
        ++Asked;
        Answer.stop();
        // The swap has to happen after the question appears and before Yes is clicked. The old
        // file goes first, because create_symlink fails on a name that exists.
        fs::remove(Output);
        fs::create_symlink(Outside / "precious.q7p", Output);
        Box->button(QMessageBox::Yes)->click();
      }
  });
  Answer.start(10);
  TTestForm Form;
  Form.FormCreate({Utf8ToWide(OldFile.string())});
  EXPECT_EQ(Asked, 1);
  EXPECT_TRUE(Form.Errors.empty());
  EXPECT_EQ(test::ReadBytes(Outside / "precious.q7p"), "precious");
  // symlink_status looks at the name itself and not at what it leads to, so a surviving link would
  // be seen here.
  ASSERT_FALSE(fs::is_symlink(fs::symlink_status(Output)));
  // Shows that a real conversion reached the output name, so the test cannot pass merely because
  // nothing was written.
  EXPECT_NE(test::ReadBytes(Output).find("<xml version=\"7.5.0.0\">"), std::string::npos);
}

TEST_F(MainForm, EscapeWhilePumpingIsACancelRequest) {
  TQtTaskUI UI;
  TTestForm Form;
  Form.show();
  // The events are created with new because postEvent takes ownership of them. They wait in the
  // queue until TakeMessage pumps it, Escape ahead of the letter.
  QCoreApplication::postEvent(&Form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::postEvent(&Form, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
  bool IsEscape = false;
  EXPECT_TRUE(UI.TakeMessage(IsEscape));
  EXPECT_TRUE(IsEscape);
  // The second call reports nothing and clears the flag, so the letter key leaves no request
  // behind and one Escape is not reported twice.
  EXPECT_FALSE(UI.TakeMessage(IsEscape));
  EXPECT_FALSE(IsEscape);
}

TEST_F(MainForm, LogPaneGrowsWithTheWindow) {
  TTestForm Form;
  Form.show();
  // Lets the layout settle, so that the heights taken next are those of the window as shown.
  QCoreApplication::processEvents();
  const int Before = Form.LogMemo()->height();
  const int ListBefore = Form.TargetList()->height();
  Form.resize(Form.width(), Form.height() + 300);
  QCoreApplication::processEvents();
  // The 300 added pixels are shared between the log and the list. Each must gain more than 50, so
  // a layout that gives all of them to one pane fails.
  EXPECT_GT(Form.LogMemo()->height(), Before + 50);
  EXPECT_GT(Form.TargetList()->height(), ListBefore + 50);
}

TEST_F(MainForm, ConversionShowsProgressAndRemembersTheFolder) {
  const std::filesystem::path OldFile = Place("mixed");
  TTestForm Form;
  EXPECT_TRUE(Form.DialogFolder().isEmpty());
  // second.qpr is never created; it only has to be named in the log.
  Form.FormCreate({Utf8ToWide(OldFile.string()), u"second.qpr"});
  ASSERT_FALSE(Form.Progress.empty());
  // At least one real percentage must have been shown; 0 and the hiding value -1 do not count.
  EXPECT_TRUE(std::any_of(Form.Progress.begin(), Form.Progress.end(), [](int P) { return P > 0 && P <= 100; }));
  EXPECT_EQ(Form.Progress.back(), -1);  // hidden once done
  // isHidden is asked because this form is never shown: isVisible would be false for the bar
  // whether or not it had been hidden.
  EXPECT_TRUE(Form.ProgressBar()->isHidden());
  EXPECT_EQ(Form.DialogFolder().toStdString(), Dir.string());
  // Only the first project is converted; the others are named in the log.
  EXPECT_EQ(LogLines(*Form.LogMemo()).back(),
            "The window converts the first project only (\"QT_QPA_PLATFORM=offscreen qpr2q7p PROJECT.qpr...\" converts "
            "every project named, on the console); not converted:\tsecond.qpr");
  EXPECT_FALSE(std::filesystem::exists(Dir / "second.qpr.q7p"));
}

TEST_F(MainForm, HelpWithoutBrowserLogsTheAddress) {
  struct Row { const char* Name; bool Opens; size_t Lines; };
  for (const Row& R : {Row{"browser_opens", true, 0}, Row{"no_browser", false, 1}}) {
    SCOPED_TRACE(R.Name);
    TTestForm Form;
    std::vector<std::string> Opened;
    // Stands in for the browser start. Its result decides whether the log gets the address:
    // nothing for true, one line for false.
    Form.UrlOpener = [&](const QUrl& Url) {
      Opened.push_back(Url.toString().toStdString());
      return R.Opens;
    };
    Form.HelpButton()->click();
    EXPECT_EQ(Opened, std::vector<std::string>{"https://help.quillory.com/qpr2q7p"});
    const std::vector<std::string> Lines = LogLines(*Form.LogMemo());
    // Counts an untouched log, which is one empty block, as 0 lines.
    const size_t Written = Lines.size() == 1 && Lines[0].empty() ? 0 : Lines.size();
    ASSERT_EQ(Written, R.Lines);
    if (R.Lines) {
      EXPECT_EQ(Lines[0], "No web browser could be started; the help is at:\thttps://help.quillory.com/qpr2q7p");
    }
  }
}
