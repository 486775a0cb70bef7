// Key files: delimited text files whose lines hold a key, the delimiter and a text, optionally
// followed by more fields; "//" lines are comments. One string row per key (rows of the target
// itself, shared by every file its wildcard name matches); building replaces each text by its
// translation.
#pragma once

#include <memory>

#include "document/file_targets.h"
#include "document/project_targets.h"
#include "document/text_scanner.h"
#include "targets/dotnet-java-data/text_file_options.h"

namespace ql {

class TKeyTarget : public TFilesTarget {
  QL_CLASS(TKeyTarget, TFilesTarget)

 public:
  TKeyTarget();
  ~TKeyTarget() override;
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Key"; }
  AnsiString GetXliffDataType() const override { return "key"; }
  AnsiString GetKindName() const override { return "Key file"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override { return 0; }
  void StartScanTask() override;
  // A file of the target's types in Dir for the extension kind (Skip set); '' otherwise.
  WideString GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Skip) const override;
  void ProcessFile(const AnsiString& AFileName, int Mode) override;

  // Delimiter, quote, comment marker and leading lines; the converter reads the first two.
  TBaseTextFileOptions& GetOptions() const { return *FOptions; }
  void SetOptions(const TBaseTextFileOptions& Value);

 private:
  std::unique_ptr<TBaseTextFileOptions> FOptions;
};

// A node class that projects may hold below a key-file target; the scan makes none.
class TKeyNode : public TDataNode {
  QL_CLASS(TKeyNode, TDataNode)

 public:
  AnsiString GetImage() const override { return "Key"; }
  AnsiString GetXliffDataType() const override { return "key"; }
};

class TKeyScanner : public TCommentScanner {
  QL_CLASS(TKeyScanner, TCommentScanner)

 public:
  bool SkipComment() override;  // "//" to the end of the line, copied
};

// What the converter writes for a key-file target: its delimiter and quote. False for a target
// of another kind.
bool GetKeyFileSyntax(const TTarget& Target, AnsiChar& Delimiter, TQlQuoteType& Quote);

}  // namespace ql
