// Targets that are files on disk: the component-mapping base, the storage target bound to one
// file name (stored relative to the project file) with its scan date.
#pragma once

#include <cstdint>

#include "core/time_stamp.h"
#include "document/targets.h"

namespace ql {

// The base of targets whose forms map control classes to component classes. The mapping list
// joins here with the application options' mapping sections; until then no platform has one,
// so a target keeps no list and reads and writes nothing of its own.
class TRadTarget : public TTarget {
  QL_ABSTRACT_CLASS(TRadTarget, TTarget)
};

class TStorageTarget : public TRadTarget {
  QL_ABSTRACT_CLASS(TStorageTarget, TRadTarget)

 public:
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void EndScan() override;
  WideString GetCaption() const override;  // the file name relative to the project's folder
  bool IsCompatible(const TNode& Other) const override;
  WideString GetDefaultProjectFileName() const override;
  void DocumentRenamed() override;

  // New virtual operations, in slot order.
  virtual AnsiString GetDefaultOutputDir() const;
  virtual void FileNameChanged();
  // A new target of the same class on FileName.
  virtual std::unique_ptr<TStorageTarget> CreateCopy(const AnsiString& AFileName) const;

  AnsiString GetFileDir() const;
  // Stores a different name (case-sensitive) and calls FileNameChanged.
  void SetFileName(const AnsiString& Value);
  const AnsiString& GetFileNameText() const { return FileName; }
  AnsiString MakeRelativePath(const AnsiString& AFileName) const;
  AnsiString MakeAbsolutePath(const AnsiString& AFileName) const;

  AnsiString FileName;    // absolute; a files target: a folder and a wildcard pattern
  TDateTime ScanDate = 0;  // last-write time at the last scan; 0: never scanned
};

}  // namespace ql
