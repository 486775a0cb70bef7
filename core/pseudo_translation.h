// Test translations made before real ones exist: cover, minimum and pseudo texts that show
// whether every text is localizable, whether layouts survive longer texts and whether the target
// script renders. TQlTest holds the settings of one project language (its child "test").
#pragma once

#include <cstdint>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"

namespace ql {

class TEnumNames;
class TQlFormatItems;

enum TQlTestType : uint8_t { ttNone, ttCover, ttMinimum, ttPseudo };
const TEnumNames& TestTypeNames();

enum TQlTestOption : uint8_t { toExpand, toEnclose, toAlternateCase, toUpperCase, toDiacritic };
using TQlTestOptions = TByteSet<TQlTestOption>;

inline constexpr int TestExpansionCount = 6;  // 1-5, 6-10, 11-20, 21-30, 31-50, over 50 characters
// Most expansion characters one text gets, whatever percentage a project stores.
inline constexpr int64_t MaxTestExpansion = 1 << 20;

class TQlTest : public TQlXmlObject {
  QL_CLASS(TQlTest, TQlXmlObject)

 public:
  TQlTest() { Clear(); }
  explicit TQlTest(TQlTestType Type) {
    Clear();
    TestType = Type;
  }

  TQlTestType TestType = ttNone;
  WideChar ReplaceChar = u'.';
  WideString ReductionText;
  TQlTestOptions Options{toEnclose, toDiacritic};
  int32_t Expansion[TestExpansionCount] = {200, 100, 70, 50, 30, 20};
  AnsiChar ExpandChar = '_';
  AnsiChar LastChar = 'X';
  bool DoubleByte = false;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // The test text of a native text for a target language of the given script. Characters of the
  // format items (when given) are kept.
  void MakeTestTranslation(WideStringView Text, uint8_t Script, WideString& Result,
                           const TQlFormatItems* Items = nullptr) const;
  WideString MakeTestTranslation(WideStringView Text, uint8_t Script, const TQlFormatItems* Items = nullptr) const {
    WideString Result;
    MakeTestTranslation(Text, Script, Result, Items);
    return Result;
  }

  WideString MakeCover(WideStringView Text, const TQlFormatItems* Items) const;
  WideString MakeMinimum(WideStringView Text, const TQlFormatItems* Items) const;
  WideString MakeRightToLeftPseudo(WideStringView Text, uint8_t Script, const TQlFormatItems* Items) const;
  WideString MakeFarEastPseudo(WideStringView Text, uint8_t Script, const TQlFormatItems* Items) const;
  WideString MakeGeneralPseudo(WideStringView Text, uint8_t Script, const TQlFormatItems* Items) const;
  WideString ExpandText(WideStringView Text) const;
};

// Letters a-z to LowerBase.., A-Z to UpperBase.. (0: LowerBase); the rest and format items kept.
WideString MapLettersToRange(WideStringView Text, WideChar LowerBase, WideChar UpperBase, const TQlFormatItems* Items);
// Letters, digits and "_" to their full-width forms.
WideString MapToFullWidth(WideStringView Text, const TQlFormatItems* Items);
WideString AlternateCase(WideStringView Text, const TQlFormatItems* Items);
WideString UpperCaseText(WideStringView Text, const TQlFormatItems* Items);
WideString AddLatinDiacritics(WideStringView Text, const TQlFormatItems* Items);
WideString EncloseText(WideStringView Text);

// Whether the far-east code pages are installed, noted once on first use; tests may change it.
struct TFarEastCodePages {
  bool Cp936 = false;
  bool Cp950 = false;
  bool Cp932 = false;
  bool Cp949 = false;
};
TFarEastCodePages& FarEastCodePages();

}  // namespace ql
