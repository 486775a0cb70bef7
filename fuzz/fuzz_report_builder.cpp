// libFuzzer target: ReportBuilder report files from untrusted bytes. The bytes are the target's
// ".rtm", scanned and built as the program does it, with every row translated; a localized copy
// the build wrote must read again as a report. Only the system's exceptions may leave.
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/exceptions.h"
#include "core/fonts.h"
#include "core/streams.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "fuzz_support.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vcl_form.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_report_builder");
  if (Size > (1u << 16)) return 0;
  GlobalTask()->ClearLog();
  const fs::path Case = Folder / "case";
  std::error_code Ec;
  fs::remove_all(Case, Ec);
  fs::create_directories(Case);
  fuzz::WriteBytes(Case / "report.rtm", Data, Size);

  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Case / "project.qpr").string());
  Document->AddLanguageById("de");
  auto* Report = fuzz::AddTarget<TReportBuilderTarget>(*Document, Case / "report.rtm");
  Report->GetFonts().Change = fcNone;
  try {
    ScanAll(*Document);
    fuzz::TranslateTree(*Report, 0, u"\u00e9\u65e5 xyz");
    BuildDocument(*Document, Report, -1);
  } catch (const Exception&) {
    return 0;
  }
  Document->SelectLanguage(0);
  const AnsiString Output = Report->GetLocalizedFile().GetCurrentLocalizedFileName((Case / "report.rtm").string(), false);
  if (!fs::exists(Output)) return 0;
  const std::string Built = fuzz::ReadBytes(Output);
  if (Built.size() < 5 || Built.compare(0, 4, "TPF0") != 0 || Built.back() != '\0') __builtin_trap();
  auto* Check = dynamic_cast<TReportBuilderNode*>(Report->FindOrCreateNode(u"check", &TReportBuilderNode::StaticClass()));
  if (!Check) return 0;
  TMemoryStream In(Built.substr(4));
  Document->SetState(dsProcessing);
  try {
    Check->GetForm().ProcessFormStream(0, In, nullptr);
  } catch (const Exception& E) {
    std::fprintf(stderr, "the built report does not read again: %s\n", WideToUtf8(E.Message()).c_str());
    __builtin_trap();
  }
  Document->SetState(dsIdle);
  return 0;
}
