// Visual Basic 6 and eMbedded Visual Basic projects, and loose Visual Basic form files. A project
// groups the nodes of the files it lists in one folder per kind of project line.
#pragma once

#include <cstdint>
#include <memory>

#include "document/file_targets.h"
#include "document/project_targets.h"

namespace ql {

class TEnumNames;
class TVbForm;

// The kind of a project line.
enum TVbResource : uint8_t { vrUnknown, vrForm, vrUserControl, vrPropertyPage, vrDesigner, vrModule, vrClass };
const TEnumNames& VbResourceNames();
using TVbResources = uint8_t;  // bit i: TVbResource i

// "vrForm;vrModule": the members in ordinal order; names that are no value names are skipped.
AnsiString VbResourcesToText(TVbResources Set);
TVbResources TextToVbResources(std::string_view Text);

class TVbFolder : public TFolder {
  QL_CLASS(TVbFolder, TFolder)

 public:
  WideString GetFolderCaption() const override { return GetNameField(); }
};

class TVbTarget : public TProjectTarget {
  QL_ABSTRACT_CLASS(TVbTarget, TProjectTarget)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsCompatible(const TNode& Other) const override;
  int GetMappingPlatform() const override { return 3; }
  // One step per line of the project file.
  bool PrepareScan(int Mode, int& StepCount) override;
  // The project pass: every file the project lists is scanned; while building, the project file
  // is written again with its file references pointing at the localized files.
  void Scan(int Mode) override;
  // The localized project's ".exe" when it exists.
  AnsiString GetRunFileName() const override;
  int CountFormatItems(const WideString&) const override { return 0; }
  void GetFormatItems(const WideString&, std::vector<WideString>&) const override {}

  // New virtual operation: compiles the localized project; nothing here.
  virtual void Compile(const AnsiString& OutputProjectFile);

  TVbResources GetDisabledResources() const { return FDisabledResources; }
  void SetDisabledResources(TVbResources Value);
  bool GetShowWysiwyg() const { return FShowWysiwyg; }
  void SetShowWysiwyg(bool Value);
  bool GetCompile() const { return FCompile; }
  void SetCompile(bool Value);

 private:
  TVbResources FDisabledResources = 0;
  bool FShowWysiwyg = true;
  bool FCompile = true;
};

class TVisualBasicProjectTarget : public TVbTarget {
  QL_CLASS(TVisualBasicProjectTarget, TVbTarget)

 public:
  AnsiString GetImage() const override { return "VisualBasic"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "Visual Basic project file"; }
  // A MobileVB project is left to the MobileVB target.
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Loose) const override;
  void Compile(const AnsiString& OutputProjectFile) override;
};

class TEmbeddedVisualBasicProjectTarget : public TVbTarget {
  QL_CLASS(TEmbeddedVisualBasicProjectTarget, TVbTarget)

 public:
  AnsiString GetImage() const override { return "EmbeddedVisualBasic"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "Embedded Visual Basic project file"; }
  void Compile(const AnsiString& OutputProjectFile) override;
};

// Runs Tool with "/make" and the project's bare name in the project's folder, reporting on the
// Task; a missing tool is the hint Missing.
void CompileVbProject(const AnsiString& Tool, const AnsiString& OutputProjectFile, WideStringView Missing, TTask* Task);

// A set of form files: the target's own file is its own form; every other file is a form node
// named by its path relative to the target's folder.
class TVisualBasicFormTarget : public TFilesTarget {
  QL_CLASS(TVisualBasicFormTarget, TFilesTarget)

 public:
  TVisualBasicFormTarget();
  ~TVisualBasicFormTarget() override;
  void Initialize() override;
  AnsiString GetImage() const override { return "VisualBasic"; }
  TElement* GetRootElement() const override;
  int GetMappingPlatform() const override { return 3; }
  int GetFileDataCount() const override { return 3; }
  // EListError for an index other than 0 to 2.
  TTargetFileData GetFileData(int Index) const override;
  AnsiString GetKindName() const override { return "Visual Basic form file"; }
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Loose) const override;
  // One step per file.
  void CountFile(const AnsiString& AFileName, int Mode) override;
  // The target's own file goes into its own form, any other into a form node.
  void ProcessFile(const AnsiString& AFileName, int Mode) override;

  TVbForm& GetForm() const { return *FForm; }

 private:
  std::unique_ptr<TVbForm> FForm;
};

}  // namespace ql
