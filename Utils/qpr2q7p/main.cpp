// qpr2q7p: converts old project files (".qpr") into new project files (".q7p"), in its window,
// or on the console when no window can open.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/startup.h"
#include "core/debug_log.h"
#include "core/format.h"
#include "core/pending_files.h"

#ifdef QL_HAVE_WINDOW
#include <QApplication>
#include <QTimer>

#include "Utils/qpr2q7p/ui/display_probe.h"
#include "Utils/qpr2q7p/ui/main_form.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#endif

namespace {

#ifdef QL_HAVE_WINDOW
int RunWindow(int argc, char** argv, const std::vector<ql::WideString>& Projects) {
  QApplication App(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("qpr2q7p"));
  ql::TQtTaskUIScope TaskUI;
  ql::TMainForm MainForm;
  MainForm.show();
  // Undocumented: saves a picture of the window once the conversion is done, and ends
  // (scripts/screenshot.sh).
  const char* Screenshot = std::getenv("QPR2Q7P_SCREENSHOT");
  const QString Picture = Screenshot ? QString::fromLocal8Bit(Screenshot) : QString();
  // The window is on the screen before a long conversion starts.
  QTimer::singleShot(0, &MainForm, [&MainForm, Projects, Picture] {
    MainForm.FormCreate(Projects);
    if (Picture.isEmpty()) return;
    QTimer::singleShot(500, &MainForm, [&MainForm, Picture] {
      MainForm.grab().save(Picture, "PNG");
      QApplication::quit();
    });
  });
  return App.exec();
}
#endif

void PrintError(const std::string& Text) {
  const std::string Line = Text + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<ql::WideString> Arguments;
  for (int I = 1; I < argc; ++I) Arguments.push_back(ql::Utf8ToWide(argv[I]));
  const ql::TCommandLine CommandLine = ql::ParseCommandLine(Arguments);
  if (CommandLine.Kind != ql::TCommandLine::ckConvert) return ql::AnswerCommandLine(CommandLine);
  ql::InstallPendingFileCleanup();
  try {
    ql::TStartUpScope StartUp;
    if (const std::string Off = ql::DebugLogOffReason(); !Off.empty())
      PrintError(ql::ConsoleText(ql::Format(ql::res::SDebugLogOff, {ql::Utf8ToWide(Off)})));
#ifdef QL_HAVE_WINDOW
    const ql::TDisplayChoice Display = ql::ChooseWindowPlatform();
    if (!Display.Platform.empty()) {
      // Qt tries only the platform that answered.
      ::setenv("QT_QPA_PLATFORM", Display.Platform.c_str(), 1);
      return RunWindow(argc, argv, CommandLine.Projects);
    }
    if (!Display.Reason.empty())
      PrintError(ql::ConsoleText(ql::Format(ql::res::SConsoleNoDisplay, {ql::Utf8ToWide(Display.Reason)})));
#endif
    return ql::RunConsoleConverter(Arguments);
  } catch (const std::exception& E) {
    PrintError(ql::ConsoleText(ql::Utf8ToWide(E.what())));
    return ql::ceFailed;
  }
}
