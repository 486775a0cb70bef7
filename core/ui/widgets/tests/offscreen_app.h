// One offscreen QApplication for the widget tests of a binary.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace ql::test {

inline void EnsureOffscreenApp() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (QCoreApplication::instance()) return;
  static int Argc = 1;
  static char Name[] = "ql_widget_tests";
  static char* Argv[] = {Name, nullptr};
  new QApplication(Argc, Argv);
}

// What the widget shows now.
inline QImage Grab(QWidget& Widget) { return Widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace ql::test
