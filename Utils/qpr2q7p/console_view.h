// The converter without a display: the window's logic with its log lines and list rows on the
// standard output, its questions on the terminal (or answered safely) and its error messages on
// the standard error.
#pragma once

#include <cstdio>
#include <vector>

#include "Utils/qpr2q7p/converter_controller.h"

namespace ql {

class TConsoleConverterView : public IConverterView {
 public:
  explicit TConsoleConverterView(std::FILE* Out = stdout, std::FILE* Err = stderr) : FOut(Out), FErr(Err) {}

  void ClearResults() override {}
  void SetConvertEnabled(bool) override {}
  // The line as the log memo shows it.
  void AppendLogLine(const WideString& Line) override;
  // "#", old kind, new kind and rows, separated by TAB.
  void AddTargetRow(const TTargetInfo& Info) override;
  void ProcessMessages() override;
  void ShowError(const WideString& Message) override;
  bool AskProjectFile(WideString&) override { return false; }
  void OpenUrl(const WideString& Url) override;

 private:
  std::FILE* FOut;
  std::FILE* FErr;
};

// Exit statuses of the console converter.
inline constexpr int ceDone = 0;       // converted, or the overwrite question answered No
inline constexpr int ceFailed = 1;     // the conversion raised
inline constexpr int ceNoProject = 2;  // no argument, or it names no existing file

// Converts the project that the first argument names, as the window does at start-up.
int RunConsoleConverter(const std::vector<WideString>& Arguments, std::FILE* Out = stdout, std::FILE* Err = stderr);

}  // namespace ql
