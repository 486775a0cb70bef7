// The fixture of the Windows target tests: the document model, the form components and the
// Windows classes registered, a task, a folder per test, and XML helpers.
#pragma once

#include <gtest/gtest.h>

#include "core/tests/test_file_bytes.h"
#include "forms/tests/test_target_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "core/task.h"
#include "core/tests/test_xml_support.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/rows.h"
#include "document/target_factory.h"
#include "document/targets.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/view_coupling.h"
#include "forms/forms_registration.h"
#include "forms/graph_settings.h"
#include "forms/rad_component.h"
#include "platform/process.h"
#include "targets/windows/win_resources.h"
#include "targets/windows/windows_registration.h"

namespace ql::wintest {

namespace fs = std::filesystem;

using testfiles::ReadBytes;
using testfiles::WriteBytes;
using testfiles::WithoutDocumentDate;

inline fs::path DataPath(const std::string& Name) { return fs::path(QL_TEST_DATA) / Name; }
inline fs::path PeFixture(const std::string& Name) { return fs::path(QL_PE_FIXTURES) / Name; }

// Little-endian bytes, for resources written by hand.
inline std::string LE16(uint16_t Value) { return {static_cast<char>(Value & 0xFF), static_cast<char>(Value >> 8)}; }
inline std::string LE32(uint32_t Value) {
  return LE16(static_cast<uint16_t>(Value)) + LE16(static_cast<uint16_t>(Value >> 16));
}

// A text as the peers print it: printable ASCII, a backslash and every other UTF-16 unit as \uXXXX.
inline std::string Escaped(WideStringView Text) {
  std::string Out;
  for (const char16_t C : Text) {
    if (C >= 0x20 && C < 0x7F && C != u'\\') {
      Out += static_cast<char>(C);
    } else {
      char Code[8];
      std::snprintf(Code, sizeof Code, "\\u%04X", static_cast<unsigned>(C));
      Out += Code;
    }
  }
  return Out;
}

// Resource types and names by number and by text.
inline TResourceValue ResId(uint16_t Id) { return TResourceValue::Number(Id); }
inline TResourceValue ResName(const char* Name) { return TResourceValue::Text(Name); }

using ::ql::xmltest::ParseXml;
using ::ql::xmltest::ToXml;
using ::ql::xmltest::TParsedXml;

// The MinGW-w64 tools that make a module of a resource script: windres (binutils-mingw-w64-x86-64)
// with its C preprocessor (gcc-mingw-w64-x86-64-win32), and the linker.
inline const fs::path Windres = "/usr/bin/x86_64-w64-mingw32-windres";
inline const fs::path WindresPreprocessor = "/usr/bin/x86_64-w64-mingw32-gcc";
inline const fs::path MingwLinker = "/usr/bin/x86_64-w64-mingw32-ld";

// What of them is not installed, for a skip; empty when all are.
inline std::string MissingResourceCompiler() {
  for (const fs::path& Tool : {Windres, WindresPreprocessor, MingwLinker})
    if (!fs::exists(Tool)) return Tool.string() + " is not installed (scripts/install-deps.sh installs it)";
  return {};
}

// Compiles Script with windres (in its folder, Includes searched too) and links its resources into
// the DLL Module; a failure of either tool fails the test and returns false.
inline bool CompileResourceScript(const fs::path& Script, const fs::path& Module,
                                  const std::vector<fs::path>& Includes = {}) {
  const fs::path Object = fs::path(Module).replace_extension(".o");
  std::vector<std::string> Arguments = {Script.filename().string()};
  for (const fs::path& Include : Includes) Arguments.insert(Arguments.end(), {"-I", Include.string()});
  Arguments.insert(Arguments.end(), {"-O", "coff", "-o", Object.string()});
  const TProcessResult Rc = RunProcess({Windres, Arguments, Script.parent_path(), true, true});
  EXPECT_EQ(Rc.ExitCode, 0) << Script << "\n" << Rc.ErrorOutput;
  if (Rc.ExitCode != 0) return false;
  const TProcessResult Ld =
      RunProcess({MingwLinker, {"--dll", "-s", "-e", "0", Object.string(), "-o", Module.string()}, {}, true, true});
  EXPECT_EQ(Ld.ExitCode, 0) << Ld.ErrorOutput;
  return Ld.ExitCode == 0;
}

class WinTest : public testtargets::TargetTest {
 protected:
  WinTest() : TargetTest(testtargets::clComponents, "ql_win_tests") {}
  void RegisterFamily() override {
    RegisterFormComponents();
    RegisterWindowsTargets();
  }

  // The errors and warnings of the task's log, a line each.
  std::string Problems() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkError || Task->Log().GetValue(I) == lkWarning)
        Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }

  // Loads the project text Xml (saved as Name in the test's folder).
  std::unique_ptr<TDocument> LoadProject(const std::string& Xml, const std::string& Name = "project.qpr") {
    WriteBytes(Folder / Name, Xml);
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile((Folder / Name).string());
    return Document;
  }

  // Loads the file Source and saves it under another name; the bytes of both files.
  std::pair<std::string, std::string> LoadAndSave(const fs::path& Source) {
    const fs::path Copy = Folder / Source.filename();
    fs::copy_file(Source, Copy, fs::copy_options::overwrite_existing);
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(Copy.string());
    EXPECT_EQ(Task->Errors(), 0);
    EXPECT_EQ(Task->Warnings(), 0);
    const fs::path Saved = Folder / ("saved_" + Source.filename().string());
    Document->SaveToFile(Saved.string());
    return {ReadBytes(Copy), ReadBytes(Saved)};
  }
};

}  // namespace ql::wintest
