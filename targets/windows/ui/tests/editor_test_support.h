// What the tests of the Windows targets' editors share: a binary fixture scanned into a document
// with a German translation, and scripts on Debian's own Python with python3-pefile, the
// independent reader the built files are checked against.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/file_utils.h"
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

// "id x y cx cy" of every control of dialog Id as pefile finds the template (DIALOG or DIALOGEX).
inline std::vector<std::string> PeerDialogControls(const fs::path& File, int Id, bool& Skipped) {
  return RunPefileScript("import pefile, struct, sys\n"
                         "pe = pefile.PE(sys.argv[1])\n"
                         "want = int(sys.argv[2])\n"
                         "def skip(d, p):\n"
                         "  if struct.unpack_from('<H', d, p)[0] == 0xFFFF: return p + 4\n"
                         "  while struct.unpack_from('<H', d, p)[0] != 0: p += 2\n"
                         "  return p + 2\n"
                         "for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
                         "  if t.id != 5: continue\n"
                         "  for n in t.directory.entries:\n"
                         "    if n.id != want: continue\n"
                         "    for l in n.directory.entries:\n"
                         "      d = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)\n"
                         "      ex = struct.unpack_from('<HH', d, 0) == (1, 0xFFFF)\n"
                         "      if ex:\n"
                         "        style, = struct.unpack_from('<I', d, 12); count, = struct.unpack_from('<H', d, 16); p = 26\n"
                         "      else:\n"
                         "        style, = struct.unpack_from('<I', d, 0); count, = struct.unpack_from('<H', d, 8); p = 18\n"
                         "      p = skip(d, p); p = skip(d, p); p = skip(d, p)\n"
                         "      if style & 0x48:\n"
                         "        p += 6 if ex else 2\n"
                         "        p = skip(d, p)\n"
                         "      for i in range(count):\n"
                         "        p = (p + 3) & ~3\n"
                         "        if ex:\n"
                         "          x, y, cx, cy, cid = struct.unpack_from('<hhhhI', d, p + 12); p += 24\n"
                         "        else:\n"
                         "          x, y, cx, cy, cid = struct.unpack_from('<hhhhH', d, p + 8); p += 18\n"
                         "        p = skip(d, p); p = skip(d, p)\n"
                         "        extra, = struct.unpack_from('<H', d, p); p += 2 + extra\n"
                         "        print(cid, x, y, cx, cy)\n",
                         {File.string(), std::to_string(Id)}, Skipped);
}

// A copy of a PE fixture (platform/tests/data/pe unless said) scanned as a Windows binary target of a document
// with one language, German, selected; the Windows editors registered.
class WinEditorTest : public WinTest {
 protected:
  void ScanFixture(const char* Name, const fs::path& FixtureFolder = QL_PE_FIXTURES) {
    test::EnsureOffscreenApp();
    ResetEditorFactories();
    RegisterWindowsEditors();
    File = (Folder / Name).string();
    fs::copy_file(FixtureFolder / Name, File);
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
