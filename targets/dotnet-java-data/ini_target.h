// Windows initialization files: sections in square brackets and key=value lines under them. One
// node per section, one string row per key; building writes a copy with every value replaced by
// its translation. An optional list of (section, key) pairs restricts the keys localized.
#pragma once

#include "core/ql_lists.h"
#include "document/file_targets.h"
#include "document/object_pool.h"
#include "document/text_scanner.h"

namespace ql {

class TIniKey : public TQlXmlObject {
  QL_CLASS(TIniKey, TQlXmlObject)

 public:
  TIniKey() = default;
  TIniKey(WideString ASection, WideString AKey) : Section(std::move(ASection)), Key(std::move(AKey)) {}

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  WideString GetElementName() const override { return u"key"; }
  int GetElementKind() const override { return ekEmpty; }
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // "section", "indent"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  WideString Section;
  WideString Key;
};

class TIniKeys : public TQlXmlObject {
  QL_CLASS(TIniKeys, TQlXmlObject)
  QL_POOLED_OBJECTS  // one for each target of its kind

 public:
  TIniKeys();
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  WideString GetElementName() const override { return u"keys"; }
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int Count() const { return FItems.Count(); }
  TIniKey* Items(int Index) const { return FItems.ItemAs<TIniKey>(Index); }
  void Add(const TIniKey& Key);  // a copy
  void AddPair(const WideString& Section, const WideString& Key);
  // Some entry's section is empty or Section and its key empty or Key (exact comparison).
  bool Match(const WideString& Section, const WideString& Key) const;

 private:
  TMyList FItems;  // owning
};

class TIniTarget : public TFileTarget {
  QL_CLASS(TIniTarget, TFileTarget)

 public:
  TIniTarget();
  ~TIniTarget() override;
  void Assign(const TQlObject& Source) override;
  void Clear() override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  AnsiString GetImage() const override { return "Ini"; }
  AnsiString GetXliffDataType() const override { return "ini"; }
  AnsiString GetKindName() const override { return "Ini file"; }
  int GetFileDataCount() const override { return 2; }
  TTargetFileData GetFileData(int Index) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override { return 0; }
  void StartScanTask() override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;

  bool GetIgnoreWhiteSpaces() const { return FIgnoreWhiteSpaces; }
  void SetIgnoreWhiteSpaces(bool Value);
  TIniKeys& GetKeys() const { return *FKeys; }
  void SetKeys(const TIniKeys& Value);

 private:
  bool FIgnoreWhiteSpaces = true;
  std::unique_ptr<TIniKeys> FKeys;
};

// One section of an ini file.
class TIniNode : public TNode {
  QL_CLASS(TIniNode, TNode)

 public:
  AnsiString GetImage() const override { return "Node"; }
  AnsiString GetXliffDataType() const override { return "ini"; }
  void ReadFromTag(const TQlXmlTag& Tag) override;  // an unnamed node takes "section"
  void WriteXliff(TXliffFile& Xliff) const override;
};

class TIniScanner : public TCommentScanner {
  QL_CLASS(TIniScanner, TCommentScanner)

 public:
  bool SkipComment() override;  // ";" to the end of the line, copied
};

}  // namespace ql
