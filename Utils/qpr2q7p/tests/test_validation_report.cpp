// The sample Windows project validated with every check the program registers at start-up, and
// its report read by independent tools: xmllint accepts it, xsltproc renders it through the
// stylesheet the report names, and the page shows every validation with the faults found.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/row_validations.h"
#include "document/rows.h"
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

// The format check on every real target kind that reads placeholders, as start-up registers them:
// a translation keeps the native text's placeholders when it holds the same items, by index and
// type. Delphi's Format items carry an explicit index or 0, so width, precision and "0:" change
// nothing; printf items are numbered by their place, so a reordering is a change; Java and .NET
// items are their braces' index and type. A text without the target's placeholders is not checked.
TEST_F(ValidationReport, FormatCheckComparesItemsByIndexAndTypeOnEveryTargetKind) {
  const char* const Classes[] = {"TDelphiBinaryTarget", "TWindowsResourceBinaryTarget", "TWinRcTarget",
                                 "TJavaResourceTarget", "TNetResourceTarget"};
  struct TRowCase {
    const char* Name;
    const char16_t* Native;
    const char16_t* Translation;
    const char* Reported;  // per class above: "x" reported, "." not
  } const Rows[] = {
      {"width_and_precision", u"%8.2f EUR", u"%.2f EUR", "....."},
      {"explicit_index_zero", u"Name: %0:s", u"Name: %s", ".xx.."},
      {"left_justified_width", u"[%-10s]", u"[%s]", "....."},
      {"width_only", u"%5d files", u"%d Dateien", "....."},
      {"printf_reordered", u"%d of %s", u"%s von %d", ".xx.."},
      {"type_changed", u"%s items", u"%d Elemente", "xxx.."},
      {"placeholder_lost", u"%d files", u"Dateien", "xxx.."},
      {"percent_sign_only", u"100%% done", u"100%% fertig", "....."},
      {"braces_reordered", u"{0} of {1}", u"{1} von {0}", "....."},
      {"brace_type_lost", u"{0,number} files", u"{0} Dateien", "...xx"},
      {"brace_lost", u"{0} files", u"Dateien", "...xx"},
  };
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Dir / "formats.qpr").string());
  Document->AddLanguageById("de");
  Document->SwitchLanguage(0);
  std::vector<TTarget*> Targets;
  std::map<const TRow*, std::pair<size_t, size_t>> Cells;  // row -> (class, case)
  for (size_t C = 0; C < std::size(Classes); ++C) {
    const TQlClass* Class = ClassRegistry().Find(Classes[C]);
    ASSERT_NE(Class, nullptr) << Classes[C];
    std::unique_ptr<TTarget> Made = QlCast<TTarget>(Class->Create());
    Made->SetName(Utf8ToWide(Classes[C]));
    TTarget* Target = Made.release();
    Target->SetDocument(Document.get());
    ASSERT_EQ(Target->GetDocument(), Document.get());
    for (size_t R = 0; R < std::size(Rows); ++R) {
      Document->SetState(dsLoading);
      TStringLink* Link = Target->SetStringLink(u"R" + Utf8ToWide(std::to_string(R)), Rows[R].Native);
      if (!Link->GetRow()) Link->CreateRow();
      TRow* Row = Link->GetRow();
      Row->GetNative()->SetText(Rows[R].Native);
      Document->SetState(dsIdle);
      TTranslation* Translation = Row->GetCurrentTranslation();
      if (!Translation->GetValue()) Translation->CreateValue();
      Translation->GetValue()->SetText(Rows[R].Translation);
      Cells[Row] = {C, R};
    }
  }
  TValidator& Validator = *Document->GetValidator();
  for (int I = 0; I < Validator.GetTypeCount(); ++I)
    Validator.GetType(I)->SetEnabled(Validator.GetType(I)->ValidationClass == &TFormatValidation::StaticClass());
  Document->Validate();
  std::vector<std::string> Found(std::size(Rows), std::string(std::size(Classes), '.'));
  for (int I = 0; I < Validator.GetResultCount(); ++I) {
    const auto Cell = Cells.find(Validator.GetResult(I)->GetRow());
    ASSERT_NE(Cell, Cells.end());
    Found[Cell->second.second][Cell->second.first] = 'x';
  }
  for (size_t R = 0; R < std::size(Rows); ++R) EXPECT_EQ(Found[R], Rows[R].Reported) << Rows[R].Name;
  TDocument::Close(std::move(Document));
}
