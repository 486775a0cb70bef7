// Which rows of the selected node the translation grid lists: by data type, row status,
// translation status, node priority, the row's enabled flag and text in the native value or the
// current translation. The grid owns one; the project's desktop keeps one as "filter". Besides
// the stored form: the row test and the duplicates mode the grid applies when it loads rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"

namespace ql {

class TDataTypes;
class TEnumNames;
class TRow;

enum TTextOption : uint8_t { toCaseSensitive, toWholeStringOnly };
enum TCustomFilter : uint8_t { cfNone, cfDuplicate };
using TTextOptions = TByteSet<TTextOption>;

const TEnumNames& TextOptionNames();
const TEnumNames& CustomFilterNames();

inline constexpr TRowStatuses AllRowStatuses{rsNew, rsUnused, rsInUse, rsChanged};
inline constexpr TTranslationPriorities AllTranslationPriorities{tpLow, tpNormal, tpHigh};

class TGridFilter : public TQlXmlObject {
  QL_CLASS(TGridFilter, TQlXmlObject)

 public:
  TGridFilter();  // every registered data type, every status and priority
  ~TGridFilter() override;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  // All registered data types and every other field at its default.
  bool IsDefault() const override;
  void Clear() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  TDataTypes& GetDataTypes() const { return *FDataTypes; }

  TBooleanFilter RowEnabled = bfBoth;
  TRowStatuses RowStatuses = AllRowStatuses;
  TTranslationStatuses TranslationStatuses = AllTranslationStatuses;
  TTranslationPriorities Priorities = AllTranslationPriorities;
  WideString NativeText;
  WideString TranslationText;
  TTextOptions TextOptions;
  TCustomFilter Custom = cfNone;

 private:
  std::unique_ptr<TDataTypes> FDataTypes;
};

// Filter text F against a row's text T: equal (by the user's locale, ignoring case unless
// toCaseSensitive) with toWholeStringOnly, else contained (lower-cased first unless
// toCaseSensitive).
bool GridTextMatches(WideStringView F, WideStringView T, TTextOptions Options);

// Whether the grid lists Row: data type, row status, current translation's status, the node's
// priority, the enabled flag, then the native and translation texts (string rows only). Without
// a selected language there is no translation to judge, so the translation status passes.
bool FilterGridRow(const TGridFilter& Filter, const TRow& Row);

// The duplicates mode: Rows sorted by native text, keeping for each native text used by more than
// one translated string row all those rows, but only when their translations disagree.
std::vector<TRow*> KeepInconsistentDuplicates(const std::vector<TRow*>& Rows);

}  // namespace ql
