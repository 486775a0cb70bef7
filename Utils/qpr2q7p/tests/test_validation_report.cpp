// The sample Windows project validated with every check the program registers at start-up, and
// its report read by independent tools: xmllint accepts it, xsltproc renders it through the
// stylesheet the report names, and the page shows every validation with the faults found.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "document/document.h"
#include "document/validation.h"
#include "platform/process.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"

using namespace ql;

namespace {

const std::filesystem::path Examples =
    (std::filesystem::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "examples").lexically_normal();

class ValidationReport : public test::TTempDirTest {};

}  // namespace

TEST_F(ValidationReport, SampleProjectReportPassesXmllintAndXsltproc) {
  const auto Peer = [](const char* Tool, std::vector<std::string> Arguments, const std::filesystem::path& Folder) {
    return RunProcess({.Program = Tool, .Arguments = std::move(Arguments), .WorkingFolder = Folder, .Capture = true});
  };
  if (Peer("xmllint", {"--version"}, {}).StartError || Peer("xsltproc", {"--version"}, {}).StartError)
    GTEST_SKIP() << "xmllint or xsltproc is not installed";
  const std::filesystem::path Project = Dir / "windows.qpr";
  std::filesystem::copy_file(Examples / "windows.qpr", Project);
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(Project.string());
  Document->SwitchLanguage(0);
  TValidator& Validator = *Document->GetValidator();
  // Start-up registered the eighteen validations in their fixed order.
  const char* const Names[] = {"Missing translation", "Inconsistent format string", "Invalid amount of new lines",
                               "Invalid amount of white spaces", "Missing tab", "Missing symbol", "Missing period",
                               "Missing periods", "Missing colon", "Inconsistent hotkey", "Invalid hotkey character",
                               "Invalid hotkey position", "Duplicate form hotkey", "Unknown component",
                               "Overlapping controls", "Out of client", "Moved control", "Resized control"};
  ASSERT_EQ(Validator.GetTypeCount(), 18);
  for (int I = 0; I < 18; ++I) {
    EXPECT_EQ(Validator.GetType(I)->GetName(), Names[I]);
    const bool OffByDefault = I == 0 || I >= 14;
    EXPECT_EQ(Validator.GetType(I)->Enabled, !OffByDefault) << Names[I];
    Validator.GetType(I)->SetEnabled(true);
  }
  Validator.Generate = true;
  Validator.ViewReport = false;
  Validator.FileName = (Dir / "report" / "validation.xml").string();
  Document->Validate();
  ASSERT_GT(Validator.GetResultCount(), 0);
  std::map<std::string, int> Faults;
  for (int I = 0; I < Validator.GetResultCount(); ++I) {
    // The report counts a result under its type's class, whatever name the result shows.
    for (int T = 0; T < Validator.GetTypeCount(); ++T)
      if (Validator.GetResult(I)->InheritsFrom(*Validator.GetType(T)->ValidationClass)) ++Faults[Names[T]];
  }

  const std::filesystem::path Report = Dir / "report" / "validation.xml";
  const TProcessResult Lint = Peer("xmllint", {"--noout", Report.string()}, {});
  EXPECT_EQ(Lint.ExitCode, 0) << Lint.ErrorOutput;
  const TProcessResult Page = Peer("xsltproc", {"validation.xml"}, Report.parent_path());
  ASSERT_EQ(Page.ExitCode, 0) << Page.ErrorOutput;
  const std::string& Html = Page.Output;
  // The summary comes first: each validation's row there carries the project's figures.
  for (const char* Name : Names) {
    const size_t At = Html.find(std::string("<td class=\"name\">") + Name + "</td>");
    ASSERT_NE(At, std::string::npos) << Name;
    const std::string Row = Html.substr(At, Html.find("</tr>", At) - At);
    EXPECT_NE(Row.find("<td class=\"number errorcount\">" + std::to_string(Faults[Name]) + "</td>"), std::string::npos)
        << Name << ": " << Row;
  }
  EXPECT_NE(Html.find("windows.qpr"), std::string::npos);
  TDocument::Close(std::move(Document));
}
