// Printing, sorting, opening and saving in the viewer's own window (offscreen) on a generated
// project (200,000 rows in 5 languages by default), one figure a line, tab-separated (name,
// rows, value, unit, aim): the CPU time of the process around each action, its posted events
// processed:
//   print_pdf_s   File > Print to PDF of every row of the project (aim: at most 5 s)
//   print_pdf_wall_s  the same print's wall-clock time, what the user waits
//   sort_s        Sort Ascending on the German column through its header menu, then Sort
//                 Descending, then No Sorting, each (the median of the two sorts)
//   open_s        File > Open of the project while another one is shown
//   save_s        File > Save
//   validate_s    Project > Validate over every row
//   tree_key_ms   Down in the project tree, which shows the next node's rows (the median of ten)
// It also writes the same rows for the peers (bench/viewer_peers.sh measures them there): a Qt
// Linguist file (".ts", German) and a gettext file (".po", German) beside the project.
//   bench_viewer_tasks --rows=N --work=FOLDER
// For the peers' harness, the viewer on the display (the platform the environment names), that
// project open, every row shown, the German column's first cell current, until the window closes:
//   bench_viewer_tasks --show=PROJECT
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Utils/qlviewer/viewer_strings.h"
#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/startup.h"
#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/ui/node_tree.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace {

using namespace ql;

// The viewer with its dialogs answered.
class TTaskViewer : public TViewerWindow {
 public:
  std::filesystem::path OpenAnswer, PdfAnswer;
  int Errors = 0;

 protected:
  std::filesystem::path AskOpenFileName() override { return OpenAnswer; }
  std::filesystem::path AskPdfFileName() override { return PdfAnswer; }
  void ShowError(const WideString& Message) override {
    std::fprintf(stderr, "viewer: %s\n", WideToUtf8(Message).c_str());
    ++Errors;
  }
};

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "bench_viewer_tasks: %s\n", What);
  std::exit(1);
}

double Cpu(const std::function<void()>& Action) {
  const double Start = qlbench::CpuSeconds();
  Action();
  QApplication::processEvents();
  return qlbench::CpuSeconds() - Start;
}

QAction* FindAction(QMenu& Menu, const WideString& Caption) {
  emit Menu.aboutToShow();
  for (QAction* Action : Menu.actions())
    if (Action->text() == ToQString(Caption)) return Action;
  return nullptr;
}

std::string Xml(WideStringView Text) {
  std::string Out;
  for (const char C : WideToUtf8(Text)) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

std::string Po(WideStringView Text) {
  std::string Out;
  for (const char C : WideToUtf8(Text)) {
    if (C == '"' || C == '\\') Out += '\\';
    Out += C;
  }
  return Out;
}

// The German rows of the shown grid for the peers: in the Linguist file a context per node of the
// project (a row's path without its component and property) holding its rows, the row's name as the message's
// comment; in the gettext file each row's whole path as its context; the native and its translation.
void WritePeerFiles(TGrid& Grid, const std::filesystem::path& Base) {
  std::ofstream Ts(Base.string() + ".ts", std::ios::binary), Gettext(Base.string() + ".po", std::ios::binary);
  Ts << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de_DE\">\n";
  Gettext << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: de\\n\"\n\n";
  WideString Open;  // the context written last
  for (int R = 0; R < Grid.GetRowCount(); ++R) {
    TGridRow& Row = *Grid.GetRow(R);
    const WideString Context = Row.GetContextPath(Grid.GetNode()), Native = Row.GetNativeText();
    // The path without the row's own name (the component and its property).
    size_t Dot = Context.rfind(u'.');
    if (Dot != WideString::npos && Dot > 0) Dot = Context.rfind(u'.', Dot - 1);
    const WideString Node = Dot == WideString::npos ? WideString() : Context.substr(0, Dot);
    const TTranslation* German = Row.GetRow()->GetTranslation(0);
    const WideString Translation = German && German->GetValue() ? German->GetValue()->GetDisplayText() : WideString();
    if (R == 0 || Node != Open) {
      if (R > 0) Ts << "</context>\n";
      Ts << "<context>\n    <name>" << Xml(Node) << "</name>\n";
      Open = Node;
    }
    Ts << "    <message>\n        <source>" << Xml(Native) << "</source>\n        <comment>" << Xml(Context)
       << "</comment>\n        <translation>" << Xml(Translation) << "</translation>\n    </message>\n";
    Gettext << "msgctxt \"" << Po(Context) << "\"\nmsgid \"" << Po(Native) << "\"\nmsgstr \"" << Po(Translation)
            << "\"\n\n";
  }
  if (Grid.GetRowCount() > 0) Ts << "</context>\n";
  Ts << "</TS>\n";
}

void Line(const char* Name, int Rows, double Value, const char* Unit, const char* Aim) {
  std::printf("%s\t%d\t%.3f\t%s\t%s\n", Name, Rows, Value, Unit, Aim);
  std::fflush(stdout);
}

}  // namespace

// The viewer as a user has it, for xdotool to drive.
int Show(QApplication& App, const std::filesystem::path& Project) {
  TTaskViewer Window;
  Window.resize(1100, 720);
  Window.show();
  if (!Window.OpenProject(Project) || Window.Errors) Fail("the project did not open");
  TDocument& Document = *Window.GetDocument();
  Document.SelectNode(&Document);
  TGrid& Grid = *Window.GetView()->GetNodeGrid();
  if (!Grid.SelectColumnKind(ckTranslation)) Fail("no translation column");
  Grid.SetCurrentRow(0);
  Grid.setFocus();
  return App.exec();
}

int main(int argc, char** argv) {
  int Rows = 200000;
  std::filesystem::path Work, Shown;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    if (A.rfind("--rows=", 0) == 0) Rows = std::atoi(A.c_str() + 7);
    else if (A.rfind("--work=", 0) == 0) Work = A.substr(7);
    else if (A.rfind("--show=", 0) == 0) Shown = A.substr(7);
  }
  if (!Shown.empty()) {
    QApplication App(argc, argv);
    TViewerStartUp StartUp;
    qlbench::RegisterBenchBinaryClasses();
    return Show(App, Shown);
  }
  if (Work.empty() || Rows < 1000) {
    std::fprintf(stderr, "usage: %s --rows=N --work=FOLDER\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication App(argc, argv);
  TViewerStartUp StartUp;
  qlbench::RegisterBenchBinaryClasses();
  std::filesystem::create_directories(Work);
  const std::filesystem::path Project = Work / ("tasks_" + std::to_string(Rows) + ".qpr");
  const std::filesystem::path Other = Work / "other.qpr";
  if (!qlbench::WriteCaptionRowsProject(Project, Rows, "TBenchBinaryTarget")) Fail("the rows must be a multiple of 20");
  qlbench::WriteGeneratedProject(Other, 1, 10, qlbench::WriteCaptionRow, "TBenchBinaryTarget");

  TTaskViewer Window;
  Window.resize(1100, 720);
  Window.show();
  QApplication::processEvents();
  QAction* Open = FindAction(*Window.GetFileMenu(), res::SViewerOpen);
  if (!Open) Fail("no File > Open");
  Window.OpenAnswer = Other;
  Open->trigger();
  QApplication::processEvents();
  Window.OpenAnswer = Project;
  const double OpenSeconds = Cpu([&] { Open->trigger(); });
  if (!Window.GetDocument() || Window.Errors) Fail("the project did not open");
  TDocument& Document = *Window.GetDocument();
  Document.SelectNode(&Document);
  QApplication::processEvents();
  TGrid& Grid = *Window.GetView()->GetNodeGrid();
  if (Grid.GetRowCount() != Rows) Fail("the grid does not show every row");
  WritePeerFiles(Grid, Project.parent_path() / ("tasks_" + std::to_string(Rows)));

  int German = -1;
  for (int C = 0; C < Grid.GetColCount(); ++C)
    if (Grid.GetCol(C)->GetKind() == ckTranslation) German = C;
  if (German < 0) Fail("no translation column");
  const auto SortBy = [&](const char* Caption) {
    QMenu* Header = Grid.BuildColumnMenu(German);
    for (QAction* Action : Header->actions())
      if (Action->text() == QString::fromLatin1(Caption)) return Cpu([&] { Action->trigger(); });
    Fail("no sort entry");
  };
  const double Ascending = SortBy("Sort Ascending"), Descending = SortBy("Sort Descending");
  const double Unsorted = SortBy("No Sorting");

  QAction* Pdf = FindAction(*Window.GetFileMenu(), res::SViewerPrintPdf);
  if (!Pdf) Fail("no File > Print to PDF");
  Window.PdfAnswer = Work / "tasks.pdf";
  const auto WallStart = std::chrono::steady_clock::now();
  const double PrintSeconds = Cpu([&] { Pdf->trigger(); });
  const double PrintWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - WallStart).count();
  if (Window.Errors || !std::filesystem::exists(Window.PdfAnswer)) Fail("nothing was printed");

  Document.SetModified(true);
  QAction* Save = FindAction(*Window.GetFileMenu(), res::SViewerSave);
  if (!Save) Fail("no File > Save");
  const double SaveSeconds = Cpu([&] { Save->trigger(); });
  if (Window.Errors) Fail("the save failed");

  QAction* Validate = FindAction(*Window.GetProjectMenu(), res::SViewerValidate);
  if (!Validate) Fail("no Project > Validate");
  const double ValidateSeconds = Cpu([&] { Validate->trigger(); });

  TNodeTree& Tree = *Window.GetView()->GetTree();
  Tree.setFocus();
  Document.SelectNode(&Document);
  QApplication::processEvents();
  std::vector<double> Keys;
  for (int I = 0; I < 10; ++I)
    Keys.push_back(Cpu([&] {
      QKeyEvent Press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier), Release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(&Tree, &Press);
      QApplication::sendEvent(&Tree, &Release);
    }));

  Line("print_pdf_s", Rows, PrintSeconds, "s", "<=5");
  Line("print_pdf_wall_s", Rows, PrintWall, "s", "<=5");
  Line("sort_s", Rows, (Ascending + Descending) / 2, "s", "<=peer");
  Line("unsort_s", Rows, Unsorted, "s", "<=peer");
  Line("open_s", Rows, OpenSeconds, "s", "<=peer");
  Line("save_s", Rows, SaveSeconds, "s", "<=peer");
  Line("validate_s", Rows, ValidateSeconds, "s", "<=peer");
  Line("tree_key_ms", Rows, qlbench::Median(Keys) * 1000, "ms", "<=peer");
  std::fprintf(stderr, "pdf: %lld bytes\n", static_cast<long long>(std::filesystem::file_size(Window.PdfAnswer)));
  return 0;
}
