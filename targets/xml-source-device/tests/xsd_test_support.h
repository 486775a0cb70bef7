// The fixture of the XML, source-code and device target tests: the registrations of the engine,
// a task, a folder per test, loading and saving projects.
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

#include "core/task.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/targets.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/validation.h"
#include "document/view_coupling.h"
#include "forms/forms_registration.h"
#include "targets/xml-source-device/xsd_registration.h"

namespace ql::xsdtest {

namespace fs = std::filesystem;

using testfiles::ReadBytes;
using testfiles::WriteBytes;
using testfiles::WithoutDocumentDate;

inline fs::path DataPath(const std::string& Name) { return fs::path(QL_TEST_DATA) / Name; }

// A project of the old format around the given target elements.
inline std::string Project(const std::string& Targets) {
  return "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" "
         "version=\"6.2.21\">\n  <lang id=\"de\"/>\n" +
         Targets + "</document>\n";
}

class XsdTest : public testtargets::TargetTest {
 protected:
  XsdTest()
      : TargetTest(testtargets::clOptionSections | testtargets::clQueries | testtargets::clValidations |
                       testtargets::clFormUnit,
                   "ql_xsd_tests") {}
  void RegisterFamily() override {
    RegisterFormComponents();
    RegisterXsdTargets();
  }

  // Loads the project text from the test's folder.
  std::unique_ptr<TDocument> Load(const std::string& Text, const std::string& Name = "project.qpr") {
    WriteBytes(Folder / Name, Text);
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile((Folder / Name).string());
    return Document;
  }

  // Saves the document beside the loaded file; the saved bytes.
  std::string Save(TDocument& Document) {
    const fs::path Saved = Folder / "saved.qpr";
    Document.SaveToFile(Saved.string());
    return ReadBytes(Saved);
  }
};

}  // namespace ql::xsdtest
