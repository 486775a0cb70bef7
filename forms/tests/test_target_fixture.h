// The set-up every target family's tests share: the document model and its fields, links and lists
// registered, the family's own classes on top, a quiet task, a folder per test; and the tear-down
// that clears what the family's tests may have filled. Families differ only in which registries
// they clear and what they register.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/task.h"
#include "core/tests/test_file_bytes.h"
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

namespace ql::testtargets {

// What a fixture clears besides the document services, the document unit, the field factory and
// the class registry, which every one clears.
enum TClears : unsigned {
  clOptions = 1u << 0,         // the global options object
  clOptionSections = 1u << 1,  // the registered option section classes
  clQueries = 1u << 2,         // the document and scan settings queries
  clValidations = 1u << 3,     // the validation factory
  clFormUnit = 1u << 4,        // the form unit's registrations (component classes, hooks, fonts)
  clComponents = 1u << 5,      // the component factory and the graph settings
};

class TargetTest : public ::testing::Test {
 protected:
  // FolderPrefix names the per-test folder; empty for none.
  TargetTest(unsigned Clears, std::string FolderPrefix) : FClears(Clears), FFolderPrefix(std::move(FolderPrefix)) {}

  // The family's own classes, registered after the document model's.
  virtual void RegisterFamily() = 0;

  // A new target of class T for File, owned by Document.
  template <class T>
  static T* AddTarget(TDocument& Document, const std::filesystem::path& File) {
    auto Target = QlCreate<T>();
    T* Raw = Target.get();
    Raw->SetDocument(&Document);
    Target.release();  // the document owns it now
    Raw->SetFileName(File.string());
    return Raw;
  }

  void SetUp() override {
    ClearRegistries(FClears);
    RegisterFieldClasses();
    RegisterLinkClasses();
    RegisterListClasses();
    DocumentUnitInitialization();
    RegisterFamily();
    Task = std::make_unique<TTask>();
    Task->Verbose = false;
    SetGlobalTask(Task.get());
    if (!FFolderPrefix.empty()) Folder = testfiles::MakeTestFolder(FFolderPrefix);
  }

  void TearDown() override {
    SetGlobalTask(nullptr);
    Task.reset();
    ClearRegistries(FClears);
    if (!Folder.empty()) testfiles::RemoveTestFolder(Folder);
  }

  static void ClearRegistries(unsigned Clears) {
    if (Clears & clOptions) SetGlobalOptions(nullptr);
    if (Clears & clOptionSections) ResetOptionsSectionClasses();
    ResetDocumentServices();
    ResetDesktopViewServices();
    if (Clears & clQueries) {
      SetDocumentSettingsQuery(nullptr);
      SetScanSettingsQuery(nullptr);
    }
    if (Clears & clValidations) ResetValidationFactory();
    if (Clears & clFormUnit) UnregisterFormComponents();
    DocumentUnitFinalization();
    ResetFieldFactory();
    if (Clears & clComponents) ResetRadComponentFactory();
    ResetClassRegistry();
    if (Clears & clComponents) ResetGraphSettings();
  }

  AnsiString InFolder(const std::string& Name) const { return (Folder / Name).string(); }

  std::unique_ptr<TTask> Task;
  std::filesystem::path Folder;

 private:
  unsigned FClears;
  std::string FFolderPrefix;
};

}  // namespace ql::testtargets
