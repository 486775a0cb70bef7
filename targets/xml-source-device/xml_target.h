// The XML target: one XML file localized by its key rules. The file is mirrored in a tree of
// content items stored with the project; the rules, the segmentation and the reader's options are
// stored as the target's own attributes and children.
#pragma once

#include <cstdint>
#include <memory>

#include "document/file_targets.h"
#include "targets/xml-source-device/xml_items.h"
#include "targets/xml-source-device/xml_keys.h"
#include "targets/xml-source-device/xml_segmentation.h"

namespace ql {

const TEnumNames& XmlEncodingFamilyNames();

class TXmlTarget : public TFileTarget {
  QL_CLASS(TXmlTarget, TFileTarget)

 public:
  enum TXmlOption : uint8_t { xoKeepFormat, xoRemoveWhiteSpaces };
  enum TEntityOption : uint8_t { eoPredefined, eoString, eoFile };

  TXmlTarget();
  ~TXmlTarget() override;
  void Assign(const TQlObject& Source) override;
  bool IsCompatible(const TNode& Other) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // Its reader looks at elements of its own before the rows: they must all be there.
  bool ReadsRowsInTurn() const override { return false; }
  AnsiString GetImage() const override { return "Xml"; }
  AnsiString GetKindName() const override { return "XML file"; }
  int GetFileDataCount() const override { return 1; }
  TTargetFileData GetFileData(int Index) const override;
  TQlEncodingFamilies GetEncodingFamilies() const override;
  TQlEncodingFamily GetEncodingFamily() const override { return EncodingFamily; }
  bool BuildsWholeMultilingualFile() const override { return true; }
  TElement* GetRootElement() const override { return FRoot.get(); }
  void StartScanTask() override;
  bool PrepareScan(int Mode, int& StepCount) override;
  void Scan(int Mode) override;
  AnsiString GetOutputFileName() const override;
  TOutputItems GetOutputItems() const override { return FOutputItems; }
  void SetOutputItems(TOutputItems Value) override;
  AnsiString GetRunFileName() const override;

  TXmlTagKey& GetKeys() const { return *FKeys; }
  // Takes a copy of Value when it differs and gives every item its rule's data again.
  void SetKeys(const TXmlTagKey& Value);
  TXmlSegmentation& GetSegmentation() const { return *FSegmentation; }
  void SetSegmentation(const TXmlSegmentation& Value);
  TXmlTag& GetRoot() const { return *FRoot; }

  uint8_t XmlOptions = 1 << xoKeepFormat;
  uint8_t EntityOptions = (1 << eoPredefined) | (1 << eoString);
  TQlEncodingFamily EncodingFamily = efUtf8;
  bool Multilingual = false;

 private:
  std::unique_ptr<TXmlTagKey> FKeys;
  std::unique_ptr<TXmlSegmentation> FSegmentation;
  std::unique_ptr<TXmlTag> FRoot;
  TOutputItems FOutputItems{oiLocalizedFile};
};

}  // namespace ql
