// A Delphi for .NET assembly (made by Mono from a Free Pascal form stream): its "_VCLForms"
// resources become VCL form nodes through the Windows targets, its resource strings rows; a
// translated build links a satellite whose form stream carries the translation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/net_scanner.h"
#include "document/tests/test_rows.h"
#include "platform/process.h"
#include "core/task.h"
#include "core/time_stamp.h"
#include "core/xml_file.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"

using namespace ql;

namespace {

const std::filesystem::path Fixtures = std::filesystem::path(QL_TEST_DATA) / "vclnet";

using ::ql::testrows::FindRow;

bool HaveProgram(const char* Name) {
  TProcessOptions Options;
  Options.Program = "sh";
  Options.Arguments = {"-c", std::string("command -v ") + Name};
  Options.Capture = true;
  return RunProcess(Options).ExitCode == 0;
}

class VclNetAssembly : public test::TTempDirTest {
 protected:
  void SetUp() override {
    test::TTempDirTest::SetUp();
    ResetNetScanner();
    NetScanner().LibraryName = QL_NET_SCANNER_LIBRARY;
    SetGlobalTask(&Task);
  }
  void TearDown() override {
    SetGlobalTask(nullptr);
    ResetNetScanner();
    test::TTempDirTest::TearDown();
  }
  std::vector<std::string> Log(TLogKind Kind) const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task.Log().Count(); ++I)
      if (Task.Log().GetValue(I) == Kind) Lines.push_back(WideToUtf8(Task.Log().GetString(I)));
    return Lines;
  }
  TTask Task;
};

TEST_F(VclNetAssembly, FormStreamsScanAndBuildIntoTheSatellite) {
  std::filesystem::copy_file(Fixtures / "VclApp.dll", Dir / "VclApp.dll");
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Dir / "project.qpr").string());
  Document->AddLanguageById("de_DE");
  auto Owned = QlCreate<TNetBinaryTarget>();
  TNetBinaryTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();
  Target->SetFileName((Dir / "VclApp.dll").string());
  ScanAll(*Document);
  ASSERT_TRUE(Log(lkError).empty()) << Log(lkError)[0];
  EXPECT_TRUE(Target->VclProject);

  const TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr);
  ASSERT_EQ(Forms->GetNodeCount(), 2);
  const auto* Main = dynamic_cast<const TVclFormNode*>(Forms->FindNode(u"TMainForm", nullptr, false));
  ASSERT_NE(Main, nullptr);
  ASSERT_NE(Main->GetForm().GetCaptionLink(), nullptr);
  TRow* Caption = Main->GetForm().GetCaptionLink()->GetRow();
  ASSERT_NE(Caption, nullptr);
  EXPECT_EQ(Caption->GetNative()->GetText(), u"Customer details");
  // A value that is no form stream keeps its node and gives no rows.
  const TNode* Plain = Forms->FindNode(u"TNotAForm", nullptr, false);
  ASSERT_NE(Plain, nullptr);
  EXPECT_EQ(Plain->GetRowCount(), 0);
  TRow* Greeting = FindRow(*Target, u"SGreeting");
  ASSERT_NE(Greeting, nullptr);
  EXPECT_EQ(Greeting->GetNative()->GetText(), u"Good morning");

  for (const char* Tool : {"resgen", "al"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  TTranslation* Translation = Caption->GetTranslation(0);
  Translation->CreateValue();
  Translation->GetValue()->SetText(u"Kundendaten");
  Translation->SetStatus(tsTranslated);
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Log(lkError).empty()) << Log(lkError)[0];
  const std::filesystem::path Satellite = Dir / "de-DE" / "VclApp.resources.dll";
  ASSERT_TRUE(std::filesystem::exists(Satellite));

  // Read the satellite back through the support library: the form stream holds the translation.
  const std::filesystem::path Out = Dir / "extracted";
  std::filesystem::create_directories(Out);
  ASSERT_TRUE(NetScanner().ExtractResourceFiles(Satellite.string(), Out.string(), Dir.string()))
      << WideToUtf8(NetScanner().GetLastError());
  std::string Streams;
  for (const auto& Entry : std::filesystem::directory_iterator(Out)) {
    if (Entry.path().filename().string().find("_VCLForms") != 0) continue;
    TQlXmlFile Resx;
    Resx.LoadFromFile(Entry.path().string());
    for (TQlXmlTag* Data : Resx.Root()->Children())
      if (Data->Kind == xkElement && Data->Name() == u"data")
        if (const TQlXmlTag* Value = Data->FindChild(u"value")) {
          const std::vector<uint8_t> Bytes = Base64Decode(WideStringView(Value->ReadText()));
          Streams.append(Bytes.begin(), Bytes.end());
        }
  }
  // The forms of a .NET assembly keep their texts as wide strings.
  const auto Wide = [](std::u16string_view Text) {
    std::string Bytes;
    for (char16_t C : Text) Bytes += {static_cast<char>(C & 0xFF), static_cast<char>(C >> 8)};
    return Bytes;
  };
  EXPECT_EQ(Streams.rfind("TPF0", 0), 0u);
  EXPECT_NE(Streams.find(Wide(u"Kundendaten")), std::string::npos);
  EXPECT_EQ(Streams.find("Customer details"), std::string::npos);
  EXPECT_EQ(Streams.find(Wide(u"Customer details")), std::string::npos);
}

}  // namespace
