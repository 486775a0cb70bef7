// Building blocks of the target kinds over development projects: the project target, the project
// group target with one project folder per project, and the data node of data-file targets.
#pragma once

#include <memory>

#include "core/source_code.h"
#include "document/file_targets.h"
#include "document/localized_files.h"

namespace ql {

class TProjectFolder;

class TProjectTarget : public TExcludeTarget {
  QL_ABSTRACT_CLASS(TProjectTarget, TExcludeTarget)

 public:
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  WideString GetFilesLabel() const override;  // "&Project files:"
  int GetFileCountKind() const override;      // 0

  // New virtual operations, in slot order.
  virtual int GetFileTypeCount() const;  // 0 here
  // The row of the file-type table for that index; -1 here.
  virtual int GetFileType(int Index) const;
  // The language of the project's source files; sclCustom here.
  virtual TSourceCodeLanguage GetSourceCodeLanguage() const { return sclCustom; }

  WideString InitializationFunction;
};

class TProjectGroupTarget : public TStorageTarget {
  QL_ABSTRACT_CLASS(TProjectGroupTarget, TStorageTarget)

 public:
  bool CanOpenOriginal() const override;
  bool CanRun() const override;
  TDateTime GetBuildTime() const override;
  WideString GetFileName() const override;  // the bare file name

  // New virtual operation: the file that opens or runs for the whole group.
  virtual AnsiString GetMainFileName() const = 0;

  int GetFolderCount() const { return GetNodeCount(); }
  // EInvalidCast for a child of another class.
  TProjectFolder* GetFolder(int Index) const;
  // The first folder whose file name equals AFileName without regard to case.
  TProjectFolder* FindFolder(const AnsiString& AFileName) const;
};

class TProjectFolder : public TFolder {
  QL_ABSTRACT_CLASS(TProjectFolder, TFolder)

 public:
  TProjectFolder();
  ~TProjectFolder() override;
  void Initialize() override;

  void Clear() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // New virtual operations, in slot order.
  virtual AnsiString GetDirectory() const;
  virtual int GetLocalizedFileDefaults() const;  // 0 here
  virtual void ProcessProject() = 0;

  AnsiString GetFileDir() const;
  // The nearest target above as a project group target; EInvalidCast for another kind.
  TProjectGroupTarget* GetGroupTarget() const;
  // Stores a different name, renames the node after it (relative to the group's folder) and
  // points the rule's output folder at the project's folder.
  void SetFileName(const AnsiString& Value);
  AnsiString MakeRelativePath(const AnsiString& AFileName) const;
  void ResetFileSettings();
  TLocalizedFile& GetLocalizedFile() const { return *FLocalizedFile; }

  AnsiString FileName;  // absolute

 private:
  std::unique_ptr<TLocalizedFile> FLocalizedFile;
};

// A node of a data-file target holding string links looked up by exact name.
class TDataNode : public TNode {
  QL_ABSTRACT_CLASS(TDataNode, TNode)

 public:
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // One unit per link, no group around them.
  void WriteXliff(TXliffFile& Xliff) const override;

  int GetStringLinkCount() const { return GetLinkCount(); }
  // EInvalidCast for a link of another class.
  TStringLink* GetStringLink(int Index) const;
  TStringLink* FindStringLink(const WideString& Name) const;
  TStringLink* SetString(const WideString& Name, const WideString& Native);

  AnsiString FileName;  // kept as held: neither relative nor expanded
};

}  // namespace ql
