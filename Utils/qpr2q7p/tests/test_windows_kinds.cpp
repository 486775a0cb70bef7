// Windows binaries and resource scripts through the converter: their kinds map to the new
// scanners, their rows come out under the new format's contexts, and a project of every such
// kind converts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"

using namespace ql;

namespace {

struct TConverted {
  std::vector<std::string> Targets;  // "converted|old kind|new kind|rows"
  std::string File;
};

TConverted Convert(const std::filesystem::path& OldFile, const std::filesystem::path& NewFile) {
  TConverted Result;
  TQPRProject Project(Utf8ToWide(OldFile.string()));
  Project.OnLog = [&](const WideString& Caption, const WideString& Text) {
    if (Caption.find(u"Error") != WideString::npos)
      Result.Targets.push_back("0|" + WideToUtf8(Text) + "||");
  };
  Project.OnTarget = [&](TTargetInfo& Info) {
    Result.Targets.push_back(std::to_string(Info.Converted) + "|" + WideToUtf8(Info.OldKind) + "|" +
                             WideToUtf8(Info.NewKind) + "|" + std::to_string(Info.Rows));
  };
  Project.Save(Utf8ToWide(NewFile.string()));
  Result.File = test::ReadBytes(NewFile);
  return Result;
}

class WindowsKinds : public test::TTempDirTest {
 protected:
  std::filesystem::path Write(const std::string& Name, const std::string& Targets) {
    const std::filesystem::path File = Dir / Name;
    test::WriteBytes(File,
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" "
                     "version=\"6.2.21\">\n  <lang id=\"de\"/>\n" +
                         Targets + "</document>\n");
    return File;
  }
};

}  // namespace

// Every row of the look-up table whose kind this unit registers.
TEST_F(WindowsKinds, LookUpTableRows) {
  struct Row {
    const char* Case;
    const char* Element;
    const char* Expected;
  } Rows[] = {
      {"windows binary", "class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\"", "1|Windows binary file|PE|1"},
      {"windows ce binary", "class=\"TWindowsResourceBinaryTarget\" filename=\"a.exe\" platform=\"CE\"",
       "1|Windows CE binary file|PE|1"},
      {"visual basic binary", "class=\"TVisualBasicBinaryTarget\" filename=\"a.exe\"", "1|Visual Basic binary file|VB|1"},
      {"resource script", "class=\"TWinRcTarget\" filename=\"a.rc\"", "1|Windows resource file|RC|1"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::filesystem::path Old =
        Write(std::string(R.Case) + ".qpr", std::string("  <target name=\"t\" ") + R.Element +
                                                ">\n    <row name=\"Only\">Text</row>\n  </target>\n");
    const TConverted Result = Convert(Old, Dir / (std::string(R.Case) + ".q7p"));
    ASSERT_EQ(Result.Targets.size(), 1u);
    EXPECT_EQ(Result.Targets[0], R.Expected);
  }
}

// The sample project's rows come out under the contexts of the new scanners.
TEST_F(WindowsKinds, SampleProjectContexts) {
  const std::filesystem::path Old = Dir / "windows.qpr";
  std::filesystem::copy_file(test::ExamplesFolder() / "windows.qpr", Old);
  const TConverted Result = Convert(Old, Dir / "windows.qpr.q7p");
  for (const char* Context :
       {"String.96", "String.97", "Version.FileDescription", "Version.CompanyName", "Dialog.100.Caption",
        "Dialog.100.ID1001.Caption", "Dialog.100.ID1.Caption", "Menu.MAINMENU.100.Text", "Menu.MAINMENU.0.Text",
        "Messages.1.1", "Strings.1.IDS_HELLO", "Menus.IDR_MAIN.#POPUP1.Text", "Menus.IDR_MAIN.#POPUP1.ID_FILE_OPEN.Text", "Dialogs.IDD_ABOUT.IDOK.Text"})
    EXPECT_NE(Result.File.find(std::string("<row name=\"") + Context + "\""), std::string::npos) << Context;
  // Integer rows (accelerator keys) are no string rows.
  EXPECT_EQ(Result.File.find("Ansi"), std::string::npos);
  for (const std::string& Target : Result.Targets) EXPECT_EQ(Target.rfind("1|", 0), 0u) << Target;
}
