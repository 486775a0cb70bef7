// File targets: storage targets localized into output files named by a localized-file rule, with
// the comment and exclude tags of their text scanners; exclude targets with a list of excluded
// file patterns; files targets over a wildcard pattern in a folder and its subfolders.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/localized_files.h"
#include "document/storage_targets.h"

namespace ql {

class TFileTarget : public TStorageTarget {
  QL_ABSTRACT_CLASS(TFileTarget, TStorageTarget)

 public:
  TFileTarget();
  ~TFileTarget() override;
  // The rule's defaults row is a virtual query of the concrete class.
  void Initialize() override;

  void Assign(const TQlObject& Source) override;
  void Clear() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsCompatible(const TNode& Other) const override;
  WideString GetScanCaption() const override;
  bool CanOpenOriginal() const override;
  bool CanRun() const override;
  TDateTime GetBuildTime() const override;
  WideString GetFileName() const override;  // the bare file name
  void OpenOriginal() override;
  void Run() override;
  void FindLocalizedFiles(TQlWideStringList& List) override;
  void AddCurrentFiles(std::vector<WideString>& List) override;

  // New virtual operations, in slot order.
  virtual AnsiString GetOutputFileName() const;
  virtual AnsiString GetRunFileName() const;
  virtual int GetLocalizedFileDefaults() const;  // row of the localized-file defaults

  void ResetFileSettings();
  const WideString& GetCommentTags() const { return FCommentTags; }
  void SetCommentTags(const WideString& Value);
  const WideString& GetExcludeTags() const { return FExcludeTags; }
  void SetExcludeTags(const WideString& Value);
  TLocalizedFile& GetLocalizedFile() const { return *FLocalizedFile; }
  void SetLocalizedFile(const TLocalizedFile& Rule);
  AnsiString GetOriginalFileName() const { return FileName; }
  // The tags are the ";"-separated parts of the text; an empty text holds one empty tag.
  int GetCommentTagCount() const;
  WideString GetCommentTag(int Index) const;
  int GetExcludeTagCount() const;
  WideString GetExcludeTag(int Index) const;
  // Copies Source over Dest (folders made as needed), logging to the task; false on failure.
  bool CopyFile(const AnsiString& Source, const AnsiString& Dest);

  AnsiString CurrentFile;  // the file the files walk is handling

 private:
  WideString FExcludeTags = u"noqlz";
  WideString FCommentTags = u"qlz";
  std::unique_ptr<TLocalizedFile> FLocalizedFile;
};

class TExcludeTarget : public TFileTarget {
  QL_ABSTRACT_CLASS(TExcludeTarget, TFileTarget)

 public:
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Its reader looks at elements of its own before the rows: they must all be there.
  bool ReadsRowsInTurn() const override { return false; }
  // A localized copy, or a name that matches an exclude pattern (case ignored).
  bool IsExcluded(const AnsiString& AFileName) const;

  std::vector<AnsiString> ExcludeFiles;  // patterns with "*" and "?"
};

class TFilesTarget : public TExcludeTarget {
  QL_ABSTRACT_CLASS(TFilesTarget, TExcludeTarget)

 public:
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;

  // New virtual operations, in slot order.
  virtual void CountFile(const AnsiString& AFileName, int Mode);
  virtual void ProcessFile(const AnsiString& AFileName, int Mode);

  void AddScanCount(int Count) { ScanTotal += Count; }
  // Files of a folder before those of its subfolders, depth first; names in order.
  void WalkFiles(int Mode, bool Counting);
  AnsiString FindFirstFile();

  int32_t ScanTotal = 0;
  bool Subdirs = false;

 private:
  void WalkFolder(const AnsiString& Folder, const AnsiString& Pattern, int Mode, bool Counting);
  AnsiString FindFirstIn(const AnsiString& Folder, const AnsiString& Pattern);
};

}  // namespace ql
