// A translator's daily actions in the viewer's own window (offscreen), on a generated project of
// 200,000 or 1,000,000 rows in 5 languages, beside the converter on the same file. Each figure is
// the CPU time of the process around one action (clock_gettime of the process's CPU clock, every
// thread counted), the events the action posted processed and the window painted, taken in fresh
// processes of this program, round by round, the viewer and the converter one after the other,
// each of the three processes of a round first in its turn:
//   open_ratio    File > Open and the window painted as the program paints it (the events the
//                 open posted processed), against the converter's load plus one painted screen
//                 of a grid on the same node, which has no window and so is grabbed into a
//                 picture (aim: at most 1x); no picture is taken of the viewer's window: that
//                 would paint it a second time, into 3 MB the program never holds
//   peak_ratio    the resident peak of the viewer after the open against that of the converter's
//                 whole conversion of the file (aim: at most 1x); beside the document both hold,
//                 the viewer holds its window (the libraries' pages and the window's picture,
//                 about 16 MB) and its grid's list of rows (16 bytes a row), the converter what
//                 its write of the new file takes (about 20 MB at 200,000 rows)
//   open_instr_ratio  the open against the converter's load plus one painted screen, in
//                 instructions (each run once under callgrind: this shared machine blurs times,
//                 not counts; QL_NO_INSTRUCTIONS=1 leaves it out) (aim: at most 1x)
//   first_commit_ms  the first commit after the open (below), apart (aim: under 16 ms)
//   commit_ms     Return in the cell editor after typing into the German cell of a grid sorted by
//                 that column and filtered by native text, median of five (aim: under 16 ms at
//                 both sizes)
//   undo_ms       Edit > Undo of that edit; redo_ms Edit > Redo (aims as commit_ms)
//   key_ms        a key typed into an open cell editor, the median over a word (its first key,
//                 which opens the editor, apart on the standard error) (aim: under 5 ms)
//   save_ratio    File > Save (backup copy, temporary file renamed over the project) against the
//                 converter's write of the new file after its load (aim: at most 1.2x)
//   validate_cpu_s  Project > Validate over every row (aims: 200,000 rows under 0.5 s; 1,000,000
//                 rows at most 5.5x that, judged by the script)
// The viewer has no filter dialog (its entry is disabled): the filter is set on the grid as the
// dialog would, then the view menu's Refresh applies it.
//
// Costs the engine's algorithms force (instructions counted by callgrind at 1,000,000 rows):
//   - an edit gives its text to every untranslated row of the same native, a walk of the whole
//     project (99 of an edit's 145 million instructions, 70 ms) before the rows were indexed by
//     native text; the index was then made by the first edit (110 million instructions at
//     200,000 rows: the first commit 37 ms, 208 ms at 1,000,000), and is now made as the view
//     shows the document (about 340 instructions a row, 4 bytes a row), so the first edit costs
//     what the later ones do;
//   - a typed key repainted the whole grid (30 of its 32 million instructions); it now repaints
//     the edited row while its height and place stay;
//   - after that the grid refreshed its rows even when no row was translated: every height
//     forgotten and the page around the current row measured again (14 million instructions,
//     about 4 ms of each commit); it now does so only when rows were translated (then every
//     height is forgotten at once, by a count), the edited row being measured again anyway;
//   - an undo finds its cell where it recorded it; before, it mapped every shown row first (238
//     of its 259 million instructions, 100 ms);
//   - a commit, its undo and its redo then repainted the whole grid and the tree (callgrind at
//     20,000 rows: 27 and 6 of a commit's 34 million instructions, 32 million an undo): the end
//     of the document's update repainted the frame with everything in it, Qt's focus handlers the
//     whole grid, the current row's and the selection's moves too, and the scroll of one row at
//     the page's bottom; they now repaint the rows that changed (the old and the new current
//     row, the edited one, the tree's node) and a scroll moves the rows that stay by their
//     pixels, what waits to be painted painted first (a commit 8.2, an undo 3.9, a redo 2.5
//     million);
//   - a save wrote every row through the stored objects and the XML writer's wide strings,
//     converted to UTF-8 line by line (42,000 instructions a row; 6x the converter's write), and
//     copied the old file to its backup (a third of the save's CPU, in the kernel); rows of plain
//     text now go out as bytes (about 3,100 instructions a row, callgrind at 20,000 rows) and the
//     backup is the old file itself under its new name, so the save is 0.5-0.7x the converter's
//     write: the rest is the kernel's write of the file and the freeing of the older backup
//     (half the save's CPU), and the repaints of the window as the save starts and ends, the
//     grid disabled and enabled (two whole grids, 55 of the File > Save step's 137 million
//     instructions at 20,000 rows; now its headers alone, 87 million); the warning of a character
//     without a code later looked at every text of every row a second time (1,250 instructions a
//     row, 4,460 against 3,240): the byte writer now notes a row that may hold one as it writes;
//     when the temporary file's buffer grew from 64 to 256 KB, the rows still went to it in
//     blocks of 64 KB, each copied into that buffer once more (500 instructions a row, 3,754
//     against 3,257): the rows now go in blocks of the file's own size, which it writes as they are;
//     a row's tags and indents then cost a call or a copy each, its translations were listed
//     before they were written, and a text's last units took a window of many cases (2,763
//     instructions a row at 200,000 rows): the tags are now pieces made once a node, the
//     translations written in one pass, the last units after whole blocks one step (2,294); the
//     kernel's write of the 106 MB and its fsync (about 0.035 s of CPU) change with no write size;
//     the texts the document came to hold in one byte a unit were widened on the stack before
//     they were escaped, and each row's parent was checked again (2,490 instructions a row at
//     200,000 rows): the bytes are now escaped as they are, the parent checked once for its
//     rows, and a name or comment of 16 to 32 printable units taken in two steps (2,018); a text
//     with line breaks, "#" or controls was coded into a UTF-16 copy, then escaped (texts of 1 KB:
//     49,000 instructions a row at 10,000 rows): it is now coded as it is escaped, from either
//     form (10,800); a node's rows that made less than the file's block were copied into the
//     temporary file's buffer (nodes of 500 short rows: 2,540 a row): they now go to the system
//     in one call with what the buffer holds (2,073);
//   - a validation runs every enabled check on every row and repaints its results as it goes (at
//     most ten times a second); each check copied the row's two texts (22 copies a row) and
//     scanned them a unit at a time: the checks now read the texts where the fields keep them and
//     scan several units a step, and a result looks up the user's exclusions only when there
//     are some (the checks' 2.35 billion instructions at 200,000 rows became 1.40 billion).
//
// Usage (bench/viewer_scale.sh runs it):
//   bench_viewer_scale --rows=N --work=FOLDER [--rounds=R]   figures, tab-separated
//   bench_viewer_scale --generate=N:FILE                        writes the project only
//   bench_viewer_scale --resave=FILE:OUT                        the document's save of FILE into OUT
//   bench_viewer_scale --child=viewer|viewer-open|converter-open|converter:FILE   one measured process
// A profile of the open, the first commit, undo, redo, a typed key and the save (one callgrind
// file each), of the document's save alone (--resave) and of the converter's write
// (--child=converter):
//   QL_PROFILE_STEPS=1 valgrind --tool=callgrind --instr-atstart=no bench_viewer_scale --child=viewer:COPY
#include <QApplication>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Utils/qlviewer/viewer_strings.h"
#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "CommonLib/QlCore/converter_strings.h"
#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/task.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/rows.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace {

using namespace ql;

// After the program's start-up, which registered the rest.
void RegisterClasses() { qlbench::RegisterBenchBinaryClasses(); }

void Generate(int Rows, const std::filesystem::path& File) {
  if (qlbench::WriteCaptionRowsProject(File, Rows, "TBenchBinaryTarget")) return;
  std::fprintf(stderr, "bench_viewer_scale: the rows must be a multiple of 20 (not %d)\n", Rows);
  std::exit(2);
}

using qlbench::StatusKb;

// CPU seconds of Action, with what it posted processed. Under callgrind started with
// --instr-atstart=no and QL_PROFILE_STEPS set, the actions named Profiled (the first commit, undo
// and redo) are counted, each into a profile of its own.
double Cpu(const std::function<void()>& Action, const char* Profiled = nullptr) {
  if (!std::getenv("QL_PROFILE_STEPS")) Profiled = nullptr;
#ifdef CALLGRIND_START_INSTRUMENTATION
  if (Profiled) CALLGRIND_START_INSTRUMENTATION;
#endif
  const double Start = qlbench::CpuSeconds();
  Action();
  QApplication::processEvents();
  const double Seconds = qlbench::CpuSeconds() - Start;
#ifdef CALLGRIND_START_INSTRUMENTATION
  if (Profiled) {
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(Profiled);
  }
#endif
  return Seconds;
}

QAction* FindAction(QMenu& Menu, const WideString& Caption) {
  emit Menu.aboutToShow();
  for (QAction* Action : Menu.actions())
    if (Action->text() == ToQString(Caption)) return Action;
  return nullptr;
}

// Errors go to the standard error; the dialogs answer from the program.
class TScaleViewer : public TViewerWindow {
 public:
  std::filesystem::path OpenAnswer;
  int Errors = 0;

 protected:
  std::filesystem::path AskOpenFileName() override { return OpenAnswer; }
  void ShowError(const WideString& Message) override {
    ++Errors;
    std::fprintf(stderr, "viewer: %s\n", WideToUtf8(Message).c_str());
  }
  int AskSaveChanges() override { return QMessageBox::No; }
};

void Fail(const char* What) {
  std::fprintf(stderr, "viewer: %s\n", What);
  std::exit(1);
}

// The viewer's figures, one "name value" per line; OpenOnly: the open alone (profiled as "open"
// under callgrind, for its count of instructions).
int ViewerChild(const std::filesystem::path& File, bool OpenOnly = false) {
  TScaleViewer Window;
  Window.resize(1100, 720);
  Window.show();
  QApplication::processEvents();
  Window.OpenAnswer = File;
  QAction* Open = FindAction(*Window.GetFileMenu(), res::SViewerOpen);
  if (!Open) Fail("no File > Open");
  const double OpenSeconds = Cpu([&] {
    Open->trigger();
    QApplication::processEvents();
  }, "open");
  if (!Window.GetDocument() || Window.Errors) Fail("the project did not open");
  if (OpenOnly) return 0;
  std::printf("open_s %.6f\npeak_kb %ld\n", OpenSeconds, StatusKb("VmHWM:"));

  TGrid& Grid = *Window.GetView()->GetNodeGrid();
  int German = -1;
  for (int C = 0; C < Grid.GetColCount(); ++C)
    if (Grid.GetCol(C)->GetKind() == ckTranslation) German = C;
  if (German < 0) Fail("no translation column");
  // Sorted by the German column through its header menu; filtered by native text.
  QMenu* Header = Grid.BuildColumnMenu(German);
  QAction* Ascending = nullptr;
  for (QAction* Action : Header->actions())
    if (Action->text() == QStringLiteral("Sort Ascending")) Ascending = Action;
  if (!Ascending) Fail("no Sort Ascending");
  Ascending->trigger();
  Grid.GetFilter().NativeText = u"1";
  QMenu* View = Grid.BuildViewMenu();
  for (QAction* Action : View->actions())
    if (Action->text() == QStringLiteral("Refresh")) Action->trigger();
  QApplication::processEvents();
  const int Rows = Grid.GetRowCount();
  std::printf("grid_rows %d\n", Rows);
  if (Rows < 100) Fail("the filter left too few rows");

  std::vector<double> Commits, Undos, Redos;
  QAction* Undo = FindAction(*Window.GetEditMenu(), res::SViewerUndo);
  QAction* Redo = FindAction(*Window.GetEditMenu(), res::SViewerRedo);
  for (int I = 0; I < 5; ++I) {
    Grid.SetCurrentCol(German);
    Grid.SetCurrentRow(Rows / 3 + I * 1111);
    TRow* Row = Grid.GetCurrentGridRow()->GetRow();
    const WideString Before = Row->GetTranslation(0)->GetValue()->GetText();
    const QString Typed = QStringLiteral("Neu %1").arg(I);
    Grid.setFocus();
    QTest::keyClicks(&Grid, Typed);
    QApplication::processEvents();
    if (!Grid.IsEditing()) Fail("typing opened no editor");
    Commits.push_back(Cpu([&] { QTest::keyClick(&Grid.GetCellEdit(), Qt::Key_Return); }, I == 0 ? "commit" : nullptr));
    if (Row->GetTranslation(0)->GetValue()->GetText() != FromQString(Typed)) Fail("the edit was not written");
    // The menu's entries carry the step's name: found again as the menu shows.
    Undos.push_back(Cpu([&] {
      emit Window.GetEditMenu()->aboutToShow();
      Undo->trigger();
    }, I == 0 ? "undo" : nullptr));
    if (Row->GetTranslation(0)->GetValue()->GetText() != Before) Fail("undo did not bring the text back");
    Redos.push_back(Cpu([&] {
      emit Window.GetEditMenu()->aboutToShow();
      Redo->trigger();
    }, I == 0 ? "redo" : nullptr));
    if (Row->GetTranslation(0)->GetValue()->GetText() != FromQString(Typed)) Fail("redo did not write the text");
  }
  // The first commit after the open, apart: the median of five would hide its cost.
  std::printf("commit_s %.6f\nundo_s %.6f\nredo_s %.6f\nfirst_commit_s %.6f\n", qlbench::Median(Commits),
              qlbench::Median(Undos), qlbench::Median(Redos), Commits.front());

  // A word typed into a cell: its first key opens the editor, each later key is measured.
  {
    Grid.SetCurrentCol(German);
    Grid.SetCurrentRow(Rows / 2);
    Grid.setFocus();
    const QString Word = QStringLiteral("Stichwort");
    std::vector<double> Keys;
    const double Opening = Cpu([&] { QTest::keyClicks(&Grid, Word.left(1)); });
    if (!Grid.IsEditing()) Fail("typing opened no editor");
    for (int I = 1; I < Word.size(); ++I)
      Keys.push_back(Cpu([&] { QTest::keyClicks(&Grid.GetCellEdit(), Word.mid(I, 1)); }, I == 1 ? "key" : nullptr));
    if (Grid.GetCellEdit().GetText() != FromQString(Word)) Fail("the typed word is not in the editor");
    QTest::keyClick(&Grid.GetCellEdit(), Qt::Key_Escape);
    QApplication::processEvents();
    std::printf("key_s %.6f\nkey_open_s %.6f\n", qlbench::Median(Keys), Opening);
  }

  QAction* Save = FindAction(*Window.GetFileMenu(), res::SViewerSave);
  if (!Save) Fail("no File > Save");
  const auto WallStart = std::chrono::steady_clock::now();
  const double SaveSeconds = Cpu([&] { Save->trigger(); }, "save");
  const double SaveWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - WallStart).count();
  if (Window.Errors || Window.GetDocument()->GetModified()) Fail("the save failed");
  std::printf("save_s %.6f\nsave_wall_s %.6f\nsave_bytes %lld\n", SaveSeconds, SaveWall,
              static_cast<long long>(std::filesystem::file_size(File)));

  QAction* Validate = FindAction(*Window.GetProjectMenu(), res::SViewerValidate);
  if (!Validate) Fail("no Project > Validate");
  std::printf("validate_s %.6f\n", Cpu([&] { Validate->trigger(); }));
  return 0;
}

// File read as the converter reads it (a document with a quiet task, no view), given to Use, then
// closed.
void WithLoadedDocument(const std::filesystem::path& File, const std::function<void(TDocument&)>& Use) {
  TTask Task;
  Task.Verbose = false;
  TTask* Before = GlobalTask();
  SetGlobalTask(&Task);
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(File.string());
  Use(*Document);
  TDocument::Close(std::move(Document));
  SetGlobalTask(Before);
}

// The converter's load and a grid of the viewer's size on the node the viewer shows, painted once
// (profiled as "open").
int ConverterOpenChild(const std::filesystem::path& File) {
  const double Seconds = Cpu([&] {
    WithLoadedDocument(File, [](TDocument& Document) {
      TGrid Grid;
      Grid.resize(820, 520);
      Grid.SetDocument(&Document);
      if (Document.GetLanguageCount() > 0) Document.SelectLanguage(0);
      Grid.SetNode(Document.GetFirstTarget());
      (void)Grid.grab();
      Grid.SetDocument(nullptr);
    });
  }, "open");
  std::printf("open_s %.6f\n", Seconds);
  return 0;
}

double Seconds(const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; }

// The conversion: its write (after the load, user and system apart) and its resident peak.
int ConverterChild(const std::filesystem::path& File) {
  const WideString Name = Utf8ToWide(File.string());
  const bool Profiled = std::getenv("QL_PROFILE_STEPS") != nullptr;
  double Loaded = 0;
  rusage UsageLoaded{}, UsageEnd{};
  const double Start = qlbench::CpuSeconds();
  {
    TQPRProject Project(Name);
    Project.OnLog = [&](const WideString& Caption, const WideString&) {
      if (Loaded == 0 && Caption != WideString(res::SReadingProject)) {
        Loaded = qlbench::CpuSeconds();
        getrusage(RUSAGE_SELF, &UsageLoaded);
#ifdef CALLGRIND_START_INSTRUMENTATION
        if (Profiled) CALLGRIND_START_INSTRUMENTATION;
#endif
      }
    };
    Project.Save(Name + u".q7p");
  }
  const double End = qlbench::CpuSeconds();
  getrusage(RUSAGE_SELF, &UsageEnd);
#ifdef CALLGRIND_START_INSTRUMENTATION
  if (Profiled) {
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT("write");
  }
#endif
  std::printf("load_s %.6f\nwrite_s %.6f\nwrite_user_s %.6f\nwrite_system_s %.6f\npeak_kb %ld\nwrite_bytes %lld\n",
              Loaded - Start, End - Loaded, Seconds(UsageEnd.ru_utime) - Seconds(UsageLoaded.ru_utime),
              Seconds(UsageEnd.ru_stime) - Seconds(UsageLoaded.ru_stime), StatusKb("VmHWM:"),
              static_cast<long long>(std::filesystem::file_size(File.string() + ".q7p")));
  std::filesystem::remove(File.string() + ".q7p");
  return 0;
}

// The document's own save of File into Out (load, then save, no window): for comparing what two
// builds write, and, under callgrind, for the save's profile ("save").
int ResaveChild(const std::filesystem::path& File, const std::filesystem::path& Out) {
  WithLoadedDocument(File, [&](TDocument& Document) {
    rusage UsageBefore{}, UsageAfter{};
    getrusage(RUSAGE_SELF, &UsageBefore);
    const double SaveCpu = Cpu([&] { Document.SaveToFile(Out.string()); }, "save");
    getrusage(RUSAGE_SELF, &UsageAfter);
    std::printf("save_s %.6f\nsave_user_s %.6f\nsave_system_s %.6f\nsave_page_faults %ld\n", SaveCpu,
                Seconds(UsageAfter.ru_utime) - Seconds(UsageBefore.ru_utime),
                Seconds(UsageAfter.ru_stime) - Seconds(UsageBefore.ru_stime),
                UsageAfter.ru_minflt - UsageBefore.ru_minflt);
  });
  return 0;
}

using TFigures = std::map<std::string, std::vector<double>>;

// Runs this program as a child and adds what it printed.
bool RunChild(const std::string& Self, const std::string& Which, const std::filesystem::path& File,
              TFigures& Figures, const std::string& Prefix) {
  const std::string Command = "'" + Self + "' --child=" + Which + ":'" + File.string() + "'";
  std::FILE* P = popen(Command.c_str(), "r");
  if (!P) return false;
  char Name[64];
  double Value = 0;
  std::map<std::string, double> Got;
  while (std::fscanf(P, "%63s %lf", Name, &Value) == 2) Got[Name] = Value;
  if (pclose(P) != 0) return false;
  for (const auto& [Key, V] : Got) Figures[Prefix + Key].push_back(V);
  return true;
}

// The instructions of the step profiled as "open" in a child run under callgrind (a count this
// shared machine does not blur as it blurs times); 0 when valgrind is missing or the run failed.
double OpenInstructions(const std::string& Self, const std::string& Which, const std::filesystem::path& File,
                        const std::filesystem::path& Work) {
  const std::filesystem::path Out = Work / ("open_" + Which + ".callgrind");
  std::filesystem::remove(Out);
  const std::string Command = "QL_PROFILE_STEPS=1 valgrind --tool=callgrind --instr-atstart=no --dump-line=no "
                              "--combine-dumps=yes --callgrind-out-file='" + Out.string() + "' '" + Self +
                              "' --child=" + Which + ":'" + File.string() + "' >/dev/null 2>&1";
  if (std::system(Command.c_str()) != 0) return 0;
  std::ifstream In(Out);
  std::string Line;
  double Total = 0;
  // One "totals:" line per dump: the open's, then the rest of the run's (nothing, not instrumented).
  while (std::getline(In, Line))
    if (Line.rfind("totals:", 0) == 0) Total += std::atof(Line.c_str() + 7);
  std::filesystem::remove(Out);
  return Total;
}

double MedianOf(const TFigures& Figures, const std::string& Key) {
  const auto It = Figures.find(Key);
  return It == Figures.end() ? 0 : qlbench::Median(It->second);
}

// The median of the rounds' ratios of A to B.
double RatioOf(const TFigures& Figures, const std::string& A, const std::string& B) {
  const auto IA = Figures.find(A), IB = Figures.find(B);
  if (IA == Figures.end() || IB == Figures.end()) return 0;
  return qlbench::MedianRatio(IA->second, IB->second);
}

int Orchestrate(int Rows, const std::filesystem::path& Work, int Rounds) {
  const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::filesystem::create_directories(Work);
  const std::filesystem::path Base = Work / ("scale_" + std::to_string(Rows) + ".qpr");
  if (!std::filesystem::exists(Base)) Generate(Rows, Base);
  const std::filesystem::path Copy = Work / "viewer.qpr";
  TFigures Figures;
  // The three children, each first in its turn: the first process after the project's copy
  // (hundreds of MB just written) was often the slowest here, by up to a second of CPU at
  // 1,000,000 rows, whichever it was.
  const std::function<bool()> Children[] = {
      [&] { return RunChild(Self, "viewer", Copy, Figures, "viewer."); },
      [&] { return RunChild(Self, "converter-open", Base, Figures, "converter."); },
      [&] { return RunChild(Self, "converter", Base, Figures, "converter."); }};
  for (int Round = 0; Round < Rounds; ++Round) {
    // The viewer saves over its own copy of the project.
    std::filesystem::copy_file(Base, Copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(Work / "viewer.~qpr");
    bool Ok = true;
    for (int Child = 0; Child < 3 && Ok; ++Child) Ok = Children[(Round + Child) % 3]();
    if (!Ok) {
      std::fprintf(stderr, "round %d failed\n", Round + 1);
      return 1;
    }
  }
  // The open in instructions, once each (a count does not vary from round to round): the viewer
  // opening its copy, the converter loading and painting one screen.
  std::filesystem::copy_file(Base, Copy, std::filesystem::copy_options::overwrite_existing);
  const bool Counted = std::getenv("QL_NO_INSTRUCTIONS") == nullptr;
  const double ViewerOpen = Counted ? OpenInstructions(Self, "viewer-open", Copy, Work) : 0;
  const double ConverterOpen = Counted ? OpenInstructions(Self, "converter-open", Base, Work) : 0;
  std::filesystem::remove(Copy);
  std::filesystem::remove(Work / "viewer.~qpr");
  const auto Line = [Rows](const char* Name, double Value, const char* Unit, const char* Aim) {
    std::printf("%s\t%d\t%.3f\t%s\t%s\n", Name, Rows, Value, Unit, Aim);
  };
  Line("open_ratio", RatioOf(Figures, "viewer.open_s", "converter.open_s"), "x", "<=1");
  Line("peak_ratio", RatioOf(Figures, "viewer.peak_kb", "converter.peak_kb"), "x", "<=1");
  if (ViewerOpen > 0 && ConverterOpen > 0)
    Line("open_instr_ratio", ViewerOpen / ConverterOpen, "x", "<=1");
  else
    std::fprintf(stderr, "open_instr_ratio: not counted (no valgrind, or QL_NO_INSTRUCTIONS set)\n");
  Line("first_commit_ms", MedianOf(Figures, "viewer.first_commit_s") * 1000, "ms", "<16");
  Line("commit_ms", MedianOf(Figures, "viewer.commit_s") * 1000, "ms", "<16");
  Line("undo_ms", MedianOf(Figures, "viewer.undo_s") * 1000, "ms", "<16");
  Line("redo_ms", MedianOf(Figures, "viewer.redo_s") * 1000, "ms", "<16");
  Line("key_ms", MedianOf(Figures, "viewer.key_s") * 1000, "ms", "<5");
  Line("save_ratio", RatioOf(Figures, "viewer.save_s", "converter.write_s"), "x", "<=1.2");
  Line("validate_cpu_s", MedianOf(Figures, "viewer.validate_s"), "s", Rows <= 200000 ? "<0.5" : "<=5.5x 200000");
  // What stands behind the ratios, for the reader.
  const double SaveBytes = MedianOf(Figures, "viewer.save_bytes");
  std::fprintf(stderr,
               "%d rows, %d rounds: grid %.0f rows after the filter; first key (opening the editor) %.1f ms; "
               "open %.0f / %.0f million instructions; viewer open %.3f s, "
               "converter load + screen %.3f s; peak %.0f MB / %.0f MB; save %.3f s CPU (%.3f s wall, %.0f MB, "
               "%.0f MB/s of CPU, %.0f MB/s of wall), converter write %.3f s (%.0f MB)\n",
               Rows, Rounds, MedianOf(Figures, "viewer.grid_rows"), MedianOf(Figures, "viewer.key_open_s") * 1000,
               ViewerOpen / 1e6, ConverterOpen / 1e6,
               MedianOf(Figures, "viewer.open_s"),
               MedianOf(Figures, "converter.open_s"), MedianOf(Figures, "viewer.peak_kb") / 1024,
               MedianOf(Figures, "converter.peak_kb") / 1024, MedianOf(Figures, "viewer.save_s"),
               MedianOf(Figures, "viewer.save_wall_s"), SaveBytes / 1048576,
               SaveBytes / 1048576 / MedianOf(Figures, "viewer.save_s"),
               SaveBytes / 1048576 / MedianOf(Figures, "viewer.save_wall_s"), MedianOf(Figures, "converter.write_s"),
               MedianOf(Figures, "converter.write_bytes") / 1048576);
  return 0;
}

// "--name=" followed by the rest of the argument; empty when absent.
std::string Option(int argc, char** argv, const char* Name) {
  const size_t N = std::strlen(Name);
  for (int I = 1; I < argc; ++I)
    if (std::strncmp(argv[I], Name, N) == 0) return argv[I] + N;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string Generating = Option(argc, argv, "--generate="); !Generating.empty()) {
    const size_t Colon = Generating.find(':');
    if (Colon == std::string::npos) return 2;
    Generate(std::atoi(Generating.c_str()), Generating.substr(Colon + 1));
    return 0;
  }
  if (const std::string Resaving = Option(argc, argv, "--resave="); !Resaving.empty()) {
    const size_t Colon = Resaving.find(':');
    if (Colon == std::string::npos) return 2;
    TStartUpScope StartUp;
    RegisterClasses();
    return ResaveChild(Resaving.substr(0, Colon), Resaving.substr(Colon + 1));
  }
  const std::string Child = Option(argc, argv, "--child=");
  if (Child.empty()) {
    const int Rows = std::atoi(Option(argc, argv, "--rows=").c_str());
    const std::string Work = Option(argc, argv, "--work=");
    const std::string Rounds = Option(argc, argv, "--rounds=");
    if (Rows <= 0 || Work.empty()) {
      std::fprintf(stderr, "usage: %s --rows=N --work=FOLDER [--rounds=R]\n", argv[0]);
      return 2;
    }
    return Orchestrate(Rows, Work, Rounds.empty() ? 3 : std::max(1, std::atoi(Rounds.c_str())));
  }
  const size_t Colon = Child.find(':');
  if (Colon == std::string::npos) return 2;
  const std::string Which = Child.substr(0, Colon);
  const std::filesystem::path File = Child.substr(Colon + 1);
  // The converter runs on the console, without a window.
  if (Which == "converter") {
    TStartUpScope StartUp;
    RegisterClasses();
    return ConverterChild(File);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int Argc = 1;
  char* Argv[] = {argv[0], nullptr};
  QApplication App(Argc, Argv);
  TViewerStartUp StartUp;
  RegisterClasses();
  if (Which == "viewer" || Which == "viewer-open") return ViewerChild(File, Which == "viewer-open");
  return ConverterOpenChild(File);
}
