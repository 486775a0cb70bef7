// A Windows binary target scanned from a MinGW-built program and saved in an old project converts
// like any other target: its strings, messages and version texts come out under the new contexts
// with their translations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "targets/windows/win_target.h"

using namespace ql;

namespace {

const std::filesystem::path PeFixtures =
    (std::filesystem::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "platform" / "tests" / "data" / "pe")
        .lexically_normal();

using ::ql::testrows::FindRow;

class WinBinaryConversion : public test::TTempDirTest {};

TEST_F(WinBinaryConversion, ScannedBinaryConvertsWithItsContexts) {
  const std::filesystem::path Binary = Dir / "bin" / "localize32.exe";
  std::filesystem::create_directories(Binary.parent_path());
  std::filesystem::copy_file(PeFixtures / "localize32.exe", Binary);

  const std::filesystem::path OldFile = Dir / "app.qpr";
  {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(OldFile.string());
    Document->AddLanguageById("de");
    auto Target = QlCreate<TWindowsResourceBinaryTarget>();
    TWindowsResourceBinaryTarget* Raw = Target.get();
    Raw->SetDocument(Document.get());
    Target.release();
    Raw->SetFileName(Binary.string());
    ScanAll(*Document);
    TNode* Strings = Raw->FindNode(u"Strings", nullptr, false);
    ASSERT_NE(Strings, nullptr);
    TRow* Row = FindRow(*Strings, u"1");
    ASSERT_NE(Row, nullptr);
    TTranslation* Translation = Row->GetTranslation(0);
    Translation->CreateValue();
    Translation->GetValue()->SetText(u"Hallo Welt");
    Translation->SetStatus(tsTranslated);
    Document->SaveToFile(OldFile.string());
  }

  std::vector<std::string> Lines;
  TQPRProject Project(Utf8ToWide(OldFile.string()));
  Project.OnTarget = [&](TTargetInfo& Info) {
    Lines.push_back(std::to_string(Info.Converted) + "|" + WideToUtf8(Info.OldKind) + "|" + WideToUtf8(Info.NewKind));
  };
  const std::filesystem::path NewFile = Dir / "app.q7p";
  Project.Save(Utf8ToWide(NewFile.string()));
  EXPECT_EQ(Lines, (std::vector<std::string>{"1|Windows binary file|PE"}));
  const std::string Converted = test::ReadBytes(NewFile);
  for (const char* Context : {"String.1", "String.3", "String.96", "String.111", "Version.CompanyName",
                              "Version.FileDescription", "Messages.1.1", "Messages.1.256"})
    EXPECT_NE(Converted.find(std::string("<row name=\"") + Context + "\""), std::string::npos) << Context;
  EXPECT_NE(Converted.find("Hallo Welt"), std::string::npos);
  EXPECT_NE(Converted.find("Last of block seven"), std::string::npos);
}

}  // namespace
