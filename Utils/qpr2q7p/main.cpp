// qpr2q7p: converts old project files (".qpr") into new project files (".q7p"), in its window,
// or on the console when no window can open.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/window_module.h"
#include "core/file_name_bytes.h"
#include "core/debug_log.h"
#include "core/format.h"
#include "core/pending_files.h"

namespace {

void PrintError(const std::string& Text) {
  const std::string Line = Text + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stderr);
  if (ql::DebugLogRunning()) ql::DebugLog(Text, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that closes the standard output ("| head") ends the log, not the conversions: the
  // writes fail instead, and the console view stops writing there.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<ql::WideString> Arguments;
  for (int I = 1; I < argc; ++I) Arguments.push_back(ql::FileNameToWide(argv[I]));
  const ql::TCommandLine CommandLine = ql::ParseCommandLine(Arguments);
  if (CommandLine.Kind != ql::TCommandLine::ckConvert) return ql::AnswerCommandLine(CommandLine);
  ql::InstallPendingFileCleanup();
  try {
    ql::TStartUpScope StartUp;
    if (const std::string Off = ql::DebugLogOffReason(); !Off.empty())
      PrintError(ql::ConsoleText(ql::Format(ql::res::SDebugLogOff, {ql::Utf8ToWide(Off)})));
    const ql::TDisplayChoice Display = ql::ChooseWindowPlatform();
    std::string Error;
    // A platform is chosen only with the window module loaded.
    if (const ql::TWindowModuleCalls* Window = Display.Platform.empty() ? nullptr : ql::WindowModule(Error)) {
      // Qt tries only the platform that answered.
      ::setenv("QT_QPA_PLATFORM", Display.Platform.c_str(), 1);
      return Window->RunWindow(argc, argv, CommandLine.Projects);
    }
    if (!Display.Reason.empty())
      PrintError(ql::ConsoleText(ql::Format(ql::res::SConsoleNoDisplay, {ql::Utf8ToWide(Display.Reason)})));
    return ql::RunConsoleConverter(Arguments);
  } catch (const std::bad_alloc&) {
    PrintError(ql::ConsoleText(ql::res::SNotEnoughMemoryToStart));
    return ql::ceFailed;
  } catch (const std::system_error& E) {
    // A thread that cannot be started (its stack finds no room under "ulimit -v") is memory too.
    const bool NoRoom = E.code() == std::errc::resource_unavailable_try_again || E.code() == std::errc::not_enough_memory;
    PrintError(ql::ConsoleText(NoRoom ? ql::WideString(ql::res::SNotEnoughMemoryToStart) : ql::Utf8ToWide(E.what())));
    return ql::ceFailed;
  } catch (const std::exception& E) {
    PrintError(ql::ConsoleText(ql::Utf8ToWide(E.what())));
    return ql::ceFailed;
  }
}
