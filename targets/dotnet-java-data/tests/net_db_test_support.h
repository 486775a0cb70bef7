// The fixture of the .NET and database target tests: the form components join the registries
// too, and stored objects are compared as the XML text they write.
#pragma once

#include "dnjd_test_support.h"
#include "core/net_scanner.h"
#include "core/tests/test_xml_support.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/options.h"
#include "forms/forms_registration.h"
#include "targets/dotnet-java-data/net_options.h"

namespace ql::dnjdtest {

class NetDbTest : public DnjdTest {
 protected:
  void SetUp() override {
    DnjdTest::SetUp();
    RegisterFormComponents();
  }
  void TearDown() override {
    UnregisterFormComponents();
    ResetOptionsSectionClasses();
    DnjdTest::TearDown();
  }

  // Loads a project text written into the test's folder.
  std::unique_ptr<TDocument> LoadText(const std::string& Text, const std::string& Name = "project.qpr") {
    WriteBytes(Folder / Name, Text);
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(InFolder(Name));
    return Document;
  }

  // The bytes a document writes.
  std::string Saved(TDocument& Document, const std::string& Name = "saved.qpr") {
    Document.SaveToFile(InFolder(Name));
    return ReadBytes(Folder / Name);
  }
};

#ifdef QL_NET_SCANNER_LIBRARY
// The tests that scan through our support library; the options they set are dropped after each.
class NetScannerTest : public NetDbTest {
 protected:
  void SetUp() override {
    NetDbTest::SetUp();
    ResetNetScanner();
    NetScanner().LibraryName = QL_NET_SCANNER_LIBRARY;
  }
  void TearDown() override {
    ResetNetScanner();
    SetGlobalOptions(nullptr);
    NetDbTest::TearDown();
  }
  // Options whose resource generator and assembly linker are Mono's.
  void UseMonoTools() {
    SetGlobalOptions(QlCreate<TOptions>());
    auto* Options = dynamic_cast<TNetOptions*>(GlobalOptions()->GetRadOptions(2));
    ASSERT_NE(Options, nullptr);
    Options->AlPath = FindToolOnPath("al");
    Options->ResGenPath = FindToolOnPath("resgen");
  }
};
#endif

// The element an object writes, as UTF-8 text with LF line ends and without the declaration.
inline std::string ToXml(const TQlXmlObject& Object, WideStringView Name = {}) {
  std::string Text = xmltest::ToXml(Object, Name);
  for (size_t Pos = 0; (Pos = Text.find("\r\n", Pos)) != std::string::npos;) Text.erase(Pos, 1);
  return Text;
}

// A parsed XML text; Root() is its first element.
struct TParsed {
  explicit TParsed(const std::string& Text) {
    TMemoryStream Stream(Text);
    File.LoadFromStream(Stream);
  }
  const TQlXmlTag& Root() const { return *File.Root(); }
  TQlXmlFile File;
};

}  // namespace ql::dnjdtest
