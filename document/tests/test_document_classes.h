// Small target, node and validation classes that stand in for the real target kinds, and the
// fixture that registers them, for the tests of documents, targets and project files.
#pragma once

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ql_lists.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "core/time_stamp.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/file_targets.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/project_targets.h"
#include "document/rows.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/validation.h"
#include "document/view_coupling.h"

namespace ql::testdoc {

// A text file target: files "*.txt" and "*.text".
class TTestFileTarget : public TFileTarget {
  QL_CLASS(TTestFileTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "String"; }
  int GetFileDataCount() const override { return 2; }
  TTargetFileData GetFileData(int Index) const override {
    return Index == 0 ? TTargetFileData{u"Text files", u"txt"} : TTargetFileData{u"Text files", u"text"};
  }
  AnsiString GetKindName() const override { return "Test text file"; }
  bool PrepareScan(int, int& StepCount) override {
    StepCount = 1;
    return true;
  }
  void Scan(int) override {}
  // Localized copies carry ".loc." in their names.
  bool IsLocalizedFileName(const WideString& Name) const override { return Name.find(u".loc.") != WideString::npos; }
  // Lets a test make writing fail.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override {
    if (OnWrite) OnWrite();
    TFileTarget::WriteAttributes(Attributes);
  }
  static inline std::function<void()> OnWrite;
};

// A binary target whose localized files follow the .NET row of the defaults.
class TTestBinaryTarget : public TFileTarget {
  QL_CLASS(TTestBinaryTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "Custom"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Programs", u"exe"}; }
  AnsiString GetKindName() const override { return "Test binary"; }
  bool PrepareScan(int, int&) override { return false; }
  void Scan(int) override {}
  int GetLocalizedFileDefaults() const override { return 2; }
  TOutputItems GetDefaultOutputItems() const override { return TOutputItems{oiLocalizedFile}; }
  TOutputItems GetOutputItems() const override { return FItems; }
  void SetOutputItems(TOutputItems Value) override {
    if (Value == FItems) return;
    FItems = Value;
    Changed();
  }

 private:
  TOutputItems FItems{oiLocalizedFile};
};

// A files target over a wildcard pattern; remembers what the walk handed it.
class TTestFilesTarget : public TFilesTarget {
  QL_CLASS(TTestFilesTarget, TFilesTarget)

 public:
  AnsiString GetImage() const override { return "FolderOpen"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Sources", u"src"}; }
  AnsiString GetKindName() const override { return "Test source files"; }
  bool IsLocalizedFileName(const WideString& Name) const override { return Name.find(u".loc.") != WideString::npos; }
  void ProcessFile(const AnsiString& AFileName, int Mode) override {
    TFilesTarget::ProcessFile(AFileName, Mode);
    Processed.push_back(AFileName);
  }
  std::vector<AnsiString> Processed;
};

class TTestProjectTarget : public TProjectTarget {
  QL_CLASS(TTestProjectTarget, TProjectTarget)

 public:
  AnsiString GetImage() const override { return "Custom"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Projects", u"proj"}; }
  AnsiString GetKindName() const override { return "Test project"; }
  bool PrepareScan(int, int&) override { return false; }
  void Scan(int) override {}
};

class TTestGroupTarget : public TProjectGroupTarget {
  QL_CLASS(TTestGroupTarget, TProjectGroupTarget)

 public:
  AnsiString GetImage() const override { return "Custom"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Solutions", u"sln"}; }
  AnsiString GetKindName() const override { return "Test solution"; }
  bool PrepareScan(int, int&) override { return false; }
  void Scan(int) override {}
  AnsiString GetMainFileName() const override { return {}; }
};

class TTestProjectFolder : public TProjectFolder {
  QL_CLASS(TTestProjectFolder, TProjectFolder)

 public:
  WideString GetFolderCaption() const override { return GetNameField(); }
  void ProcessProject() override {}
};

// A data-file target and its nodes.
class TTestDataTarget : public TFileTarget {
  QL_CLASS(TTestDataTarget, TFileTarget)

 public:
  AnsiString GetImage() const override { return "String"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int) const override { return {u"Ini files", u"ini"}; }
  AnsiString GetKindName() const override { return "Test ini file"; }
  bool PrepareScan(int, int&) override { return false; }
  void Scan(int) override {}
};

class TTestDataNode : public TDataNode {
  QL_CLASS(TTestDataNode, TDataNode)

 public:
  AnsiString GetImage() const override { return "String"; }
  AnsiString GetXliffDataType() const override { return "x-ini"; }
};

// A target that is no file on disk and a node of a test image, for the tests of rows and links
// below a target.
class TMemoryTestTarget : public TTarget {
  QL_CLASS(TMemoryTestTarget, TTarget)

 public:
  AnsiString GetImage() const override { return "Test"; }
  int GetFileDataCount() const override { return 0; }
  TTargetFileData GetFileData(int) const override { return {}; }
  AnsiString GetKindName() const override { return "Test file"; }
  WideString GetFileName() const override { return u"test.txt"; }
  bool PrepareScan(int, int&) override { return false; }
  void Scan(int) override {}
};

class TMemoryTestNode : public TNode {
  QL_CLASS(TMemoryTestNode, TNode)

 public:
  AnsiString GetImage() const override { return "Test"; }
  AnsiString GetXliffDataType() const override { return "test"; }
};

// A plain node and a folder whose caption is fixed by its class.
class TTestNode : public TNode {
  QL_CLASS(TTestNode, TNode)

 public:
  AnsiString GetImage() const override { return "String"; }
  AnsiString GetXliffDataType() const override { return "x-test"; }
};

class TTestFolder : public TFolder {
  QL_CLASS(TTestFolder, TFolder)

 public:
  WideString GetDefaultName() const override { return u"Strings"; }
  WideString GetFolderCaption() const override { return u"Strings"; }
};

// A node that, once loaded, lets its link "Mirror" share the row of its link "Source", as a
// scanner does for one value reached along two paths. Shared links are never written.
class TTestMirrorNode : public TNode {
  QL_CLASS(TTestMirrorNode, TNode)

 public:
  AnsiString GetImage() const override { return "String"; }
  AnsiString GetXliffDataType() const override { return "x-test"; }
  void Loaded() override {
    TNode::Loaded();
    TLink* Source = FindLink(u"Source", nullptr);
    if (!Source || FindLink(u"Mirror", nullptr)) return;
    TLink* Mirror = FindOrCreateLink(u"Mirror", &TStringLink::StaticClass());
    Mirror->ShareWith(Source);
  }
};

// Two validations: one on by default, one off.
class TTestMissingValidation : public TValidation {
  QL_CLASS(TTestMissingValidation, TValidation)

 public:
  TTarget* GetTarget() const override { return Row ? Row->GetTarget() : nullptr; }
  AnsiString GetName() const override { return "Missing translation"; }
  TRow* GetRow() const override { return Row; }
  WideString GetMessage() const override { return u"missing"; }
  bool IsEnabledByDefault() const override { return false; }
  uint8_t GetKind() const override { return 0; }
  void Assign(const TQlObject& Source) override {
    TValidation::Assign(Source);
    if (const auto* Other = dynamic_cast<const TTestMissingValidation*>(&Source)) Row = Other->Row;
  }
  TRow* Row = nullptr;
};

class TTestTabValidation : public TValidation {
  QL_CLASS(TTestTabValidation, TValidation)

 public:
  TTarget* GetTarget() const override { return nullptr; }
  AnsiString GetName() const override { return "Missing tab"; }
  TRow* GetRow() const override { return nullptr; }
  WideString GetMessage() const override { return u"tab"; }
  uint8_t GetKind() const override { return 1; }
};

// Answers questions with a set answer and keeps them.
class TRecordingTaskUI : public ITaskUI {
 public:
  bool TakeMessage(bool& IsEscapeKeyDown) override {
    IsEscapeKeyDown = PressEscape;
    PressEscape = false;
    return IsEscapeKeyDown;
  }
  void DispatchTaken() override {}
  bool Confirm(WideStringView Question, bool) override {
    Questions.emplace_back(Question);
    return Answer;
  }
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  std::unique_ptr<ITaskTimer> CreateTimer(int, std::function<void()>) override { return nullptr; }

  bool Answer = false;
  bool PressEscape = false;  // the next look at the messages finds the Escape key
  std::vector<WideString> Questions;
};

inline std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

inline void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream Out(Path, std::ios::binary);
  Out << Bytes;
}

// The element an object writes, as UTF-8 text (with the XML declaration before it).
inline std::string ToXml(const TQlXmlObject& Object, WideStringView Name = {}) {
  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.BeginWriteStream(Stream);
  Object.SaveToXml(Xml, Name);
  Xml.EndWrite();
  return Stream.DataString();
}

// A parsed XML text; Root() is its first top-level element (also an empty one).
struct TParsedXml {
  std::unique_ptr<TQlXmlFile> File;
  const TQlXmlTag* Root() const {
    for (int I = 0; I < File->NodeCount(); ++I) {
      const TQlXmlTag* Node = File->GetNode(I);
      if (Node->Kind == xkElement || Node->Kind == xkEmptyElement) return Node;
    }
    return nullptr;
  }
  const TQlXmlTag* operator->() const { return Root(); }
};

// The whole text read as an XML file, as it stands.
inline std::unique_ptr<TQlXmlFile> LoadXmlText(const std::string& Text) {
  TMemoryStream Stream(Text);
  auto File = std::make_unique<TQlXmlFile>();
  File->LoadFromStream(Stream);
  return File;
}

inline std::unique_ptr<TParsedXml> ParseXml(const std::string& Text) {
  auto Parsed = std::make_unique<TParsedXml>();
  Parsed->File = std::make_unique<TQlXmlFile>();
  Parsed->File->Options = 0;
  TMemoryStream Stream("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Text);
  Parsed->File->LoadFromStream(Stream);
  return Parsed;
}

inline std::filesystem::path ProjectData(const char* Name) {
  return std::filesystem::path(QL_TEST_DATA) / "projects" / Name;
}

// Registers the model's classes and the test classes, installs a task with a fixed clock and a
// recording question interface, and gives each test a folder of its own.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    RegisterFieldClasses();
    RegisterLinkClasses();
    RegisterListClasses();
    DocumentUnitInitialization();
    for (const TQlClass* Class :
         {&TTestFileTarget::StaticClass(), &TTestBinaryTarget::StaticClass(), &TTestFilesTarget::StaticClass(),
          &TTestProjectTarget::StaticClass(), &TTestGroupTarget::StaticClass(), &TTestDataTarget::StaticClass()})
      RegisterTarget(Class);
    for (const TQlClass* Class : {&TTestNode::StaticClass(), &TTestFolder::StaticClass(),
                                  &TTestMirrorNode::StaticClass(), &TTestProjectFolder::StaticClass(),
                                  &TTestDataNode::StaticClass()})
      RegisterNode(Class);
    ValidationFactory().Register(&TTestMissingValidation::StaticClass());
    ValidationFactory().Register(&TTestTabValidation::StaticClass());

    Task = std::make_unique<TTask>();
    Task->Verbose = false;
    Task->OnNow = [] { return EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); };
    SetGlobalTask(Task.get());
    SetTaskUI(&UI);

    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Folder = std::filesystem::path(::testing::TempDir()) / "ql_document_tests" /
             (std::string(Info->test_suite_name()) + "." + Info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  }

  void TearDown() override {
    SetTaskUI(nullptr);
    SetGlobalTask(nullptr);
    Task.reset();
    ResetAll();
    std::error_code Ec;
    std::filesystem::remove_all(Folder, Ec);
  }

  static void ResetAll() {
    ResetDocumentServices();
    ResetDesktopViewServices();
    SetDocumentSettingsQuery(nullptr);
    ResetValidationFactory();
    DocumentUnitFinalization();
    ResetFieldFactory();
    ResetClassRegistry();
  }

  // Copies a project of the test data into the test's folder; its path as the document takes it.
  AnsiString CopyProject(const char* Name) {
    const std::filesystem::path Target = Folder / Name;
    std::filesystem::copy_file(ProjectData(Name), Target, std::filesystem::copy_options::overwrite_existing);
    return Target.string();
  }

  std::unique_ptr<TDocument> Load(const AnsiString& FileName) {
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(FileName);
    return Document;
  }

  std::unique_ptr<TTask> Task;
  TRecordingTaskUI UI;
  std::filesystem::path Folder;
};


// Sets an environment variable for the life of the object.
class TScopedVariable {
 public:
  TScopedVariable(const char* Name, const char* Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    if (Value)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  }
  ~TScopedVariable() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// Stand-ins for the form model's component classes: only their names and ancestry matter.
namespace fakes {
inline const TQlClass FakeComponent{"TRadComponent", &TQlXmlObject::StaticClass(), nullptr};
inline const TQlClass FakeControl{"TRadControl", &FakeComponent, nullptr};
inline const TQlClass FakeDefaultControl{"TRadDefaultControl", &FakeControl, nullptr};
inline const TQlClass FakeButton{"TRadButton", &FakeControl, nullptr};
inline const TQlClass FakeLabel{"TRadLabel", &FakeControl, nullptr};
inline const TQlClass FakeEdit{"TRadEdit", &FakeControl, nullptr};
inline const TQlClass FakeHidden{"TRadHiddenComponent", &FakeComponent, nullptr};
inline const TQlClass FakeVisible{"TRadVisibleComponent", &FakeComponent, nullptr};
inline const TQlClass FakeForm{"TRadForm", &FakeControl, nullptr};
inline const TQlClass FakeTimer{"TRadTimer", &FakeComponent, nullptr};
}  // namespace fakes

}  // namespace ql::testdoc
