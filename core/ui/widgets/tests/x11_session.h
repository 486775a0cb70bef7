// Tests that share the clipboard with another program: a private Xvfb server that picks its own
// display, a child run of the same test binary on it, and programs (xclip) run while this
// process keeps answering X requests.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/tests/xvfb_server.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ql::test {

inline bool HaveProgram(const char* Name) {
  for (const char* Folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (std::filesystem::exists(std::string(Folder) + Name)) return true;
  return false;
}

// Runs a program while this process keeps answering X requests (it may own the selection the
// program asks for). Answers its exit code (-1 when it did not start or end); Output gets its
// standard output.
inline int RunPumping(const QString& Program, const QStringList& Arguments, const QByteArray& Input,
                      QByteArray* Output) {
  QProcess Process;
  if (!Output) {
    // A program that stays to serve the selection keeps no pipe of ours open.
    Process.setStandardOutputFile(QProcess::nullDevice());
    Process.setStandardErrorFile(QProcess::nullDevice());
  }
  Process.start(Program, Arguments);
  if (!Process.waitForStarted(20000)) return -1;
  if (!Input.isNull()) {
    Process.write(Input);
    Process.closeWriteChannel();
  }
  QElapsedTimer Timer;
  Timer.start();
  while (Process.state() != QProcess::NotRunning && Timer.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Process.waitForFinished(10);
  }
  if (Process.state() != QProcess::NotRunning) {
    Process.kill();
    Process.waitForFinished();
    return -1;
  }
  if (Output) *Output = Process.readAllStandardOutput();
  return Process.exitCode();
}

// Keeps answering X requests (and running this process's events) until Condition holds; a
// failure saying what was waited for when DeadlineMs passes first. Another program, a server or
// a daemon takes its own time, all the more on a loaded machine: never a fixed pause.
inline ::testing::AssertionResult PumpUntil(const std::function<bool()>& Condition, const std::string& What,
                                            int DeadlineMs = 20000) {
  QElapsedTimer Timer;
  Timer.start();
  while (!Condition()) {
    if (Timer.elapsed() > DeadlineMs)
      return ::testing::AssertionFailure() << "waited " << DeadlineMs / 1000 << " s for " << What;
    QEventLoop Loop;
    QTimer::singleShot(20, &Loop, &QEventLoop::quit);
    Loop.exec();
  }
  return ::testing::AssertionSuccess();
}

inline const QStringList XclipClipboard = {QStringLiteral("-selection"), QStringLiteral("clipboard")};

// Starts a private Xvfb (TXvfbServer) and runs this binary's tests matching Filter on it, with
// ChildFlag and Extra set in the environment; a Wrapper (program and arguments) runs the child as
// its last arguments. Answers '' when the child passed, else what went wrong with the child's and
// the server's logs.
inline std::string RunChildOnXvfb(const char* Filter, const char* ChildFlag,
                                  const std::vector<std::pair<QString, QString>>& Extra = {},
                                  const QStringList& Wrapper = {}) {
  const TXvfbServer Server;
  if (Server.Display().empty()) return Server.Error();
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  Environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(Server.Display()));
  Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // The server asks for no authority: a file the environment names is for another display.
  Environment.remove(QStringLiteral("XAUTHORITY"));
  Environment.insert(QString::fromLatin1(ChildFlag), QStringLiteral("1"));
  for (const auto& [Name, Value] : Extra) Environment.insert(Name, Value);
  QProcess Child;
  Child.setProcessEnvironment(Environment);
  Child.setProcessChannelMode(QProcess::MergedChannels);
  QStringList Command = Wrapper;
  Command << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + QString::fromLatin1(Filter);
  Child.start(Command.takeFirst(), Command);
  const bool Finished = Child.waitForFinished(120000);
  const QByteArray Log = Child.readAll();
  if (!Finished) return "the child did not finish:\n" + Log.toStdString() + "\n-- Xvfb:\n" + Server.Log();
  if (Child.exitCode() != 0 || !Log.contains("[  PASSED  ]") || Log.contains("SKIPPED") || Log.contains("FAILED"))
    return "the child failed:\n" + Log.toStdString() + "\n-- Xvfb:\n" + Server.Log();
  return {};
}

}  // namespace ql::test
