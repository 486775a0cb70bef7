// What the tests of the Windows targets' editors share: a binary fixture scanned into a document
// with a German translation, and scripts on Debian's own Python with python3-pefile, the
// independent reader the built files are checked against.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "platform/process.h"
#include "targets/windows/tests/win_test_support.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/win_target.h"

namespace ql::wintest {

// The lines the script prints for Arguments; Skipped when pefile is not installed.
inline std::vector<std::string> RunPefileScript(const char* Script, std::vector<std::string> Arguments,
                                                bool& Skipped) {
  TProcessOptions Options;
  Options.Program = "/usr/bin/python3";
  Options.Arguments = {"-c", Script};
  Options.Arguments.insert(Options.Arguments.end(), Arguments.begin(), Arguments.end());
  Options.Capture = true;
  const TProcessResult Peer = RunProcess(Options);
  Skipped = Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos;
  EXPECT_TRUE(Skipped || Peer.ExitCode == 0) << Peer.ErrorOutput;
  std::vector<std::string> Lines;
  std::istringstream In(Peer.Output);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

// A copy of a PE fixture (platform/tests/data/pe) scanned as a Windows binary target of a document
// with one language, German, selected; the Windows editors registered.
class WinEditorTest : public WinTest {
 protected:
  void ScanFixture(const char* Name) {
    test::EnsureOffscreenApp();
    ResetEditorFactories();
    RegisterWindowsEditors();
    File = (Folder / Name).string();
    fs::copy_file(fs::path(QL_PE_FIXTURES) / Name, File);
    Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    Document->AddLanguageById("de");
    auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
    Target = Owned.release();  // the document owns it
    Target->SetDocument(Document.get());
    Target->SetFileName(File);
    ScanAll(*Document);
    Document->SetCurrentLanguage(0);
  }
  // The localized file the last build wrote.
  fs::path Built() const {
    return ToSystemPath(Target->OutputFileName(oiLocalizedFile, Document->GetLanguage(0)));
  }

  AnsiString File;
  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Target = nullptr;
};

}  // namespace ql::wintest
