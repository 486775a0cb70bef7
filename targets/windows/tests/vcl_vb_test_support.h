// The fixture of the VCL, ReportBuilder, Visual Basic and MobileVB tests: the document model, the
// form components and the Windows target classes registered, a task, and a folder per test.
#pragma once

#include <gtest/gtest.h>

#include "core/tests/test_file_bytes.h"
#include "forms/tests/test_target_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "core/ql_lists.h"
#include "core/task.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/validation.h"
#include "document/view_coupling.h"
#include "forms/forms_registration.h"
#include "forms/graph_settings.h"
#include "forms/rad_component.h"
#include "targets/windows/windows_registration.h"

namespace ql::vclvbtest {

namespace fs = std::filesystem;

using testfiles::ReadBytes;
using testfiles::WriteBytes;
using testfiles::WithoutDocumentDate;

inline fs::path DataPath(const std::string& Name) { return fs::path(QL_TEST_DATA) / Name; }

class VclVbTest : public testtargets::TargetTest {
 protected:
  VclVbTest()
      : TargetTest(testtargets::clOptions | testtargets::clOptionSections | testtargets::clQueries |
                       testtargets::clValidations | testtargets::clComponents,
                   "ql_vcl_vb_tests") {}
  void RegisterFamily() override {
    RegisterFormComponents();
    RegisterWindowsTargets();
  }

  // Copies a project of the test data into the test's folder, loads it and saves it under
  // another name; the bytes of both files and the loaded document.
  struct TRoundTrip {
    std::string Original;
    std::string Saved;
    std::unique_ptr<TDocument> Document;
  };
  TRoundTrip LoadAndSave(const fs::path& Source) {
    TRoundTrip Result;
    const fs::path Copy = Folder / Source.filename();
    fs::copy_file(Source, Copy, fs::copy_options::overwrite_existing);
    Result.Document = QlCreate<TDocument>();
    Result.Document->LoadFromFile(Copy.string());
    EXPECT_EQ(Task->Errors(), 0);
    EXPECT_EQ(Task->Warnings(), 0);
    const fs::path Saved = Folder / ("saved_" + Source.filename().string());
    Result.Document->SaveToFile(Saved.string());
    Result.Original = WithoutDocumentDate(ReadBytes(Copy));
    Result.Saved = WithoutDocumentDate(ReadBytes(Saved));
    return Result;
  }
};

}  // namespace ql::vclvbtest
