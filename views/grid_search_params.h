// Find and replace settings of the translation grid. The grid owns one; the environment's grid
// part stores one as "searchparams".
#pragma once

#include <cstdint>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"

namespace ql {

class TEnumNames;

enum TSearchOption : uint8_t { soCaseSensitive, soWholeStringOnly, soPromptOnReplace, soReplaceAll };
enum TSearchDirection : uint8_t { sdUp, sdDown };
enum TSearchScope : uint8_t { ssSelectedColumn, ssAllColumns };
enum TSearchOrigin : uint8_t { soFromCursor, soEntireScope };
using TSearchOptions = TByteSet<TSearchOption>;

const TEnumNames& SearchOptionNames();
const TEnumNames& SearchDirectionNames();
const TEnumNames& SearchScopeNames();
const TEnumNames& SearchOriginNames();

class TGridSearchParams : public TQlXmlObject {
  QL_CLASS(TGridSearchParams, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  // Every field, the two lists item by item: a filled list makes the object non-default,
  // although the lists are not stored.
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  WideString FindText;
  std::vector<WideString> FindList;
  WideString ReplaceText;
  std::vector<WideString> ReplaceList;
  TSearchOptions Options{soPromptOnReplace};
  TSearchDirection Direction = sdDown;
  TSearchScope Scope = ssSelectedColumn;
  TSearchOrigin Origin = soFromCursor;
};

}  // namespace ql
