// The sentence-splitting settings of an XML target: delimiters that end a sentence and
// exceptions (abbreviations) around which a delimiter does not split.
#pragma once

#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TXmlSegmentation : public TQlXmlObject {
  QL_CLASS(TXmlSegmentation, TQlXmlObject)

 public:
  enum TFlag : uint8_t { sfWhiteSpace, sfNumber, sfUpperCase, sfLowerCase };
  static constexpr uint8_t AllFlags = 0x0F;

  TXmlSegmentation();
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  WideString GetElementName() const override { return u"segmentation"; }
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  // On an object that holds the defaults.
  void ReadFromTag(const TQlXmlTag& Tag) override;

  static const std::vector<WideString>& DefaultDelimiters();
  // The segments of Text: each ends with the earliest delimiter whose exception test passes.
  std::vector<WideString> Split(WideStringView Text) const;

  bool Enabled = false;
  bool MatchCase = false;
  uint8_t Flags = AllFlags;  // stored and compared; the splitting does not consult it
  std::vector<WideString> Delimiters;
  std::vector<WideString> Exceptions;
};

}  // namespace ql
