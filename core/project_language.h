// A language of a localization project (its native language or a target language) with what the
// project keeps about it: country, Windows ids, code page, English and native names, the font
// of its texts and its pseudo-translation settings; and the owning list of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/cultures.h"
#include "core/fonts.h"
#include "core/pseudo_translation.h"
#include "core/ql_lists.h"

namespace ql {

// A part an object always has, held in place (not a block of its own, made and freed with every
// language), used as through the pointer it once was.
template <class T>
class TInPlacePart {
 public:
  TInPlacePart() = default;
  TInPlacePart(const TInPlacePart&) = delete;
  TInPlacePart& operator=(const TInPlacePart&) = delete;

  T* operator->() { return &FPart; }
  const T* operator->() const { return &FPart; }
  T& operator*() { return FPart; }
  const T& operator*() const { return FPart; }
  T* get() { return &FPart; }
  const T* get() const { return &FPart; }
  explicit operator bool() const { return true; }
  friend bool operator==(const TInPlacePart&, std::nullptr_t) { return false; }

 private:
  T FPart;
};

class TQlProjectLanguage : public TQlLanguage {
  QL_CLASS(TQlProjectLanguage, TQlLanguage)

 public:
  TQlProjectLanguage();
  ~TQlProjectLanguage() override;

  // A language from a culture id / from its parts stored as they are (defaults applied).
  static std::unique_ptr<TQlProjectLanguage> CreateCode(std::string_view Id);
  static std::unique_ptr<TQlProjectLanguage> CreateFull(std::string_view Language, uint8_t Script,
                                                        std::string_view Country);

  bool Stored = true;           // the document writes only stored languages
  AnsiString Country;
  WideString LocalizedName;     // English display name
  WideString NativeName;        // display name in the language itself
  TInPlacePart<TPurposeFont> Font;  // its script follows the language's script
  TInPlacePart<TQlTest> Test;
  int32_t Primary = 0;          // explicit Windows ids; 0: the locale table decides
  int32_t Sub = 0;
  int32_t CodePage = 0;         // 0: none set
  AnsiString LocalizedVariant;
  WideString NativeVariant;

  std::unique_ptr<TQlProjectLanguage> CloneLanguage() const;
  void AssignSystemLanguage(const TQlSystemLanguage& Entry);
  // Language, country and variant; a language without a country gets the usual one (zh_TW,
  // zh_CN, az_AZ_CYR, uz_UZ_CYR).
  AnsiString GetSpecificName() const;
  int GetLangId() const;
  void SetLangId(int LanguageId);
  bool IsEmpty() const { return FLanguage.empty(); }
  bool IsNeutral() const { return Country.empty(); }
  bool IsFontDefault() const;
  int GetBiDiMode() const;  // 1 right to left, else 0
  bool IsRightToLeft() const { return GetBiDiMode() == 1; }
  bool IsRightToLeftLayout() const { return GetBiDiMode() == 1; }

  // Defaults of the stored values.
  WideString GetEnglishName() const;
  WideString GetNativeName() const;
  int GetDefaultCodePage() const;
  AnsiString GetDefaultLocalizedVariant() const;
  WideString GetDefaultNativeVariant() const;
  void UpdateNames(bool OnlyEmpty);
  void UpdateFontScript();
  void ClearFields();
  int GetTablePrimaryLanguage() const { return TablePrimaryLanguage(FLanguage); }

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int Compare(const TQlObject& Obj) const override;
  void Clear() override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  void SetLanguage(std::string_view Value) override;
  AnsiString GetCountry() const override { return Country; }
  void SetCountry(std::string_view Value) override;
  void SetScript(uint8_t Value) override;
  int GetPrimaryLanguage() const override;
  void SetPrimaryLanguage(int Value) override;
  int GetSubLanguage() const override;
  void SetSubLanguage(int Value) override;
  int GetCodePage() const override { return CodePage; }
  void SetCodePage(int Value) override;
  void ApplyDefaults() override;
  AnsiString GetDisplayName() const override;
  int GetLocaleId() const override;

 private:
  // While ReadFromTag sets the id: both names are read or made again right after it.
  bool FNamesFollow = false;
};

class TQlProjectLanguages : public TQlItems {
  QL_CLASS(TQlProjectLanguages, TQlItems)

 public:
  TQlProjectLanguage* GetItem(int Index) const { return ItemAs<TQlProjectLanguage>(Index); }
  TQlProjectLanguage* AddId(std::string_view Id);
  // With Unique, a listed language of the same culture id is returned instead of a new clone.
  TQlProjectLanguage* Add(const TQlProjectLanguage& Language, bool Unique);
  // The first language of the same culture id; else, unless Exact, the first of the same
  // language code and script; -1 when none.
  int IndexOf(const TQlProjectLanguage& Language, bool Exact) const;
  int IndexOfId(std::string_view Id, bool Exact) const;
};

}  // namespace ql
