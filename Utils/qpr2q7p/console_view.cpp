#include "Utils/qpr2q7p/console_view.h"

#include <string>

#include "CommonLib/QlCore/converter_strings.h"
#include "core/format.h"

namespace ql {

namespace {

void PutLine(std::FILE* File, const WideString& Text) {
  const std::string Line = WideToUtf8(Text) + "\n";
  std::fwrite(Line.data(), 1, Line.size(), File);
}

}  // namespace

void TConsoleConverterView::AppendLogLine(const WideString& Line) { PutLine(FOut, Line); }

void TConsoleConverterView::AddTargetRow(const TTargetInfo& Info) {
  PutLine(FOut, u"#\t" + Info.OldKind + u"\t" + Info.NewKind + u"\t" + IntToWide(Info.Rows));
}

void TConsoleConverterView::ProcessMessages() { std::fflush(FOut); }

void TConsoleConverterView::ShowError(const WideString& Message) {
  std::fflush(FOut);
  PutLine(FErr, Message);
  std::fflush(FErr);
}

void TConsoleConverterView::OpenUrl(const WideString& Url) { PutLine(FOut, Url); }

int RunConsoleConverter(const std::vector<WideString>& Arguments, std::FILE* Out, std::FILE* Err) {
  if (Arguments.empty()) {
    PutLine(Err, res::SConsoleUsage);
    return ceNoProject;
  }
  if (!IsExistingFile(Arguments[0])) {
    PutLine(Err, Format(res::SConsoleNoFile, {Arguments[0]}));
    return ceNoProject;
  }
  TConsoleConverterView View(Out, Err);
  TConverterController Controller(View);
  const TConverterController::TResult Result = Controller.ConvertCommandLine(Arguments);
  std::fflush(Out);
  return Result == TConverterController::crFailed ? ceFailed : ceDone;
}

}  // namespace ql
