// qlviewer: shows a project of the old format (".qpr") in the document view, with its menus, and
// saves it. The project is named on the command line or chosen with File > Open.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Utils/qlviewer/viewer_strings.h"
#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/pending_files.h"
#include "document/languages.h"
#include "views/ui/grid.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("qlviewer"));
  const QStringList Arguments = QApplication::arguments();
  if (Arguments.size() > 2 || (Arguments.size() == 2 && Arguments[1].startsWith(QLatin1Char('-')))) {
    const std::string Usage = ql::WideToUtf8(ql::res::SViewerUsage) + "\n";
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return 2;
  }
  ql::InstallPendingFileCleanup();
  ql::TStartUpScope StartUp;
  ql::TQtTaskUIScope TaskUI;
  ql::TUserInterfaceScope UserInterface;
  ql::InstallTranslationColumns();
  int Result = 0;
  {
    ql::TViewerWindow Window;
    Window.show();
    if (Arguments.size() == 2) Window.OpenProject(std::filesystem::path(Arguments[1].toStdString()));
    Result = App.exec();
  }
  ql::SetTranslationColFactory(nullptr);
  return Result;
}
