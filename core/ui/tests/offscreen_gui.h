// One offscreen Qt application for a whole test binary of drawing code.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace ql::test {

// Starts it unless the binary has one; a display named in QT_QPA_PLATFORM is kept.
inline void EnsureOffscreenGui(const char* BinaryName) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (QCoreApplication::instance()) return;
  static int Argc = 1;
  static char* Argv[] = {const_cast<char*>(BinaryName), nullptr};
  new QGuiApplication(Argc, Argv);
}

}  // namespace ql::test
