// The VCL, ReportBuilder, Visual Basic and MobileVB kinds in conversions: which of them the
// look-up table converts, the contexts their rows get, and the log of those it cannot convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/target_tables.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/file_targets.h"
#include "document/target_factory.h"
#include "document/targets.h"

using namespace ql;

namespace {

const std::filesystem::path DataDir = QL_TEST_DATA;

class VclVbKinds : public test::TTempDirTest {};

}  // namespace

// Every kind of these target classes has its row in the look-up table; the row says whether it
// converts.
TEST_F(VclVbKinds, EachKindHasItsLookUpRow) {
  test::ExpectKindRows({
      {"TDelphiBinaryTarget", "Delphi binary file", true},
      {"TCBuilderBinaryTarget", "C++Builder binary file", true},
      {"TReportBuilderTarget", "ReportBuilder file", true},
      {"TVisualBasicProjectTarget", "Visual Basic project file", false},
      {"TEmbeddedVisualBasicProjectTarget", "Embedded Visual Basic project file", false},
      {"TVisualBasicFormTarget", "Visual Basic form file", false},
      {"TMobileVbTarget", "MobileVB project file", false},
  });
}

// QL_UPDATE_GOLDEN=1 writes the golden file from the current output; review it before use.
TEST_F(VclVbKinds, ConvertsWithTheirContextsAndLogsTheOthers) {
  const std::filesystem::path OldFile = Dir / "vcl_vb_kinds.qpr";
  std::filesystem::copy_file(DataDir / "vcl_vb_kinds.qpr", OldFile);
  const std::filesystem::path NewFile = Dir / "vcl_vb_kinds.qpr.q7p";
  const std::vector<std::string> Lines = test::ConvertAndLog(OldFile, NewFile);
  const std::vector<std::string> Expected = {
      "Reading project:\t" + OldFile.string(),
      "Found: \t7 targets.",
      "Found: \t2 languages.",
      "#1\tDelphi binary file\tVCL\t6",
      "#1\tC++Builder binary file\tVCL\t1",
      "Error: Can't convert target.\tMobileVB project file\tmvb\\Palm.vbp",
      "#1\tReportBuilder file\tVCL\t3",
      "Error: Can't convert target.\tVisual Basic form file\tvb\\*.frm",
      "Error: Can't convert target.\tVisual Basic project file\tvb\\App.vbp",
      "Error: Can't convert target.\tEmbedded Visual Basic project file\tvb\\Pocket.ebp",
      "Writing project:\t" + NewFile.string(),
  };
  EXPECT_EQ(Lines, Expected);

  const std::string Actual = test::NormalizeProjectFile(test::ReadBytes(NewFile), OldFile);
  const std::filesystem::path Golden = DataDir / "vcl_vb_kinds.q7p";
  const char* Update = std::getenv("QL_UPDATE_GOLDEN");
  if (Update && *Update == '1') test::WriteBytes(Golden, Actual);
  EXPECT_EQ(Actual, test::ReadBytes(Golden));
}

TEST_F(VclVbKinds, SampleProjectConvertsItsVclKinds) {
  const std::filesystem::path OldFile = Dir / "vcl_vb.qpr";
  std::filesystem::copy_file(DataDir / ".." / ".." / ".." / ".." / "examples" / "vcl_vb.qpr", OldFile);
  const std::filesystem::path NewFile = Dir / "vcl_vb.qpr.q7p";
  const std::vector<std::string> Lines = test::ConvertAndLog(OldFile, NewFile);
  const std::vector<std::string> Expected = {
      "Reading project:\t" + OldFile.string(),
      "Found: \t7 targets.",
      "Found: \t2 languages.",
      "#1\tDelphi binary file\tVCL\t8",
      "#1\tC++Builder binary file\tVCL\t1",
      "Error: Can't convert target.\tMobileVB project file\tmvb\\Palm.vbp",
      "#1\tReportBuilder file\tVCL\t2",
      "Error: Can't convert target.\tVisual Basic form file\tvb\\*.frm",
      "Error: Can't convert target.\tVisual Basic project file\tvb\\App.vbp",
      "Error: Can't convert target.\tEmbedded Visual Basic project file\tvb\\Pocket.ebp",
      "Writing project:\t" + NewFile.string(),
  };
  EXPECT_EQ(Lines, Expected);
  const std::string Written = test::ReadBytes(NewFile);
  for (const char* Context : {"Forms.TForm1.Panel1.Button1.Caption", "Forms.TForm1.MainMenu1.File1.Exit1.Caption",
                              "Forms.TForm2.Panel1.Edit1.Text", "String.65000", "Letter.rtm.ppTitleBand1.ppLabel1.Caption"})
    EXPECT_NE(Written.find(std::string("<row name=\"") + Context + "\""), std::string::npos) << Context;
}

// The Visual Basic code and module nodes keep their source in an item made by the class name
// "TSourceItem", which the program's start-up registers: a project's module gives its strings.
TEST_F(VclVbKinds, VisualBasicModulesGiveTheirStringsAfterTheProgramsStartUp) {
  const std::filesystem::path Vb = DataDir / ".." / ".." / ".." / ".." / "targets" / "windows" / "tests" / "data" / "vb";
  for (const char* Name : {"orders.vbp", "order.frm", "order.frx", "about.frm", "modMain.bas", "clsData.cls"})
    std::filesystem::copy_file(Vb / Name, Dir / Name);
  TTask Task;
  TTask* Previous = GlobalTask();
  SetGlobalTask(&Task);
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Dir / "project.qpr").string());
  Document->AddLanguageById("fi");
  std::unique_ptr<TTarget> Owned = QlCast<TTarget>(TQlObject::CreateByClassName("TVisualBasicProjectTarget"));
  auto* Target = dynamic_cast<TStorageTarget*>(Owned.get());
  ASSERT_NE(Target, nullptr);
  Target->SetDocument(Document.get());
  Owned.release();
  Target->SetFileName((Dir / "orders.vbp").string());
  ScanAll(*Document);
  std::vector<std::string> Natives;
  std::function<void(const TNode&)> Walk = [&](const TNode& Node) {
    for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I));
    if (Node.GetNameField() != u"modMain.bas") return;
    for (int I = 0; I < Node.GetRowCount(); ++I) Natives.push_back(WideToUtf8(Node.GetRow(I)->GetNative()->GetText()));
  };
  Walk(*Target);
  std::sort(Natives.begin(), Natives.end());
  EXPECT_EQ(Natives, (std::vector<std::string>{"Orders", "Something went wrong"}));
  TDocument::Close(std::move(Document));
  SetGlobalTask(Previous);
}
