// qpr2q7p: converts an old project file (".qpr") into the new project file (".q7p"), in its
// window, or on the console when there is no display.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/startup.h"

#ifdef QL_HAVE_WINDOW
#include <QApplication>
#include <QTimer>

#include "Utils/qpr2q7p/ui/main_form.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#endif

namespace {

#ifdef QL_HAVE_WINDOW
bool HasDisplay() {
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* Value = std::getenv(Name);
    if (Value && *Value) return true;
  }
  return false;
}

int RunWindow(int argc, char** argv, const std::vector<ql::WideString>& Arguments) {
  QApplication App(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("qpr2q7p"));
  ql::TQtTaskUIScope TaskUI;
  ql::TMainForm MainForm;
  MainForm.FormCreate(Arguments);
  MainForm.show();
  // Undocumented: saves a picture of the window and ends (scripts/screenshot.sh).
  const char* Screenshot = std::getenv("QPR2Q7P_SCREENSHOT");
  if (Screenshot && *Screenshot) {
    const QString FileName = QString::fromLocal8Bit(Screenshot);
    QTimer::singleShot(500, &MainForm, [&MainForm, FileName] {
      MainForm.grab().save(FileName, "PNG");
      QApplication::quit();
    });
  }
  return App.exec();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<ql::WideString> Arguments;
  for (int I = 1; I < argc; ++I) Arguments.push_back(ql::Utf8ToWide(argv[I]));
  try {
    ql::TStartUpScope StartUp;
#ifdef QL_HAVE_WINDOW
    if (HasDisplay()) return RunWindow(argc, argv, Arguments);
#endif
    return ql::RunConsoleConverter(Arguments);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return ql::ceFailed;
  }
}
