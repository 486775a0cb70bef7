// Cultures: a language code, a country code, a variant and a script, written as one culture id
// (de_DE, zh_TW, sr_SP.lat, es__MOD), and everything that follows from them through the locale
// table: Windows language and locale ids, the ANSI code page and font charset, the Windows
// language abbreviation, display names and comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

struct TQlLocaleData;

// MAKELANGID: the sub-language id shifted left by 10, OR the primary id (16 bits).
constexpr int MakeLanguageId(int Primary, int Sub) {
  return static_cast<int>(((static_cast<uint32_t>(Sub) << 10) | static_cast<uint32_t>(Primary)) & 0xFFFF);
}

class TQlCulture : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TQlCulture, TQlXmlObject)

 public:
  using TChangeEvent = std::function<void(TQlCulture* Sender)>;

  TChangeEvent OnChange;
  bool Updating() const { return FUpdating; }

  // --- storage (subclasses) ---
  virtual AnsiString GetLanguage() const = 0;
  virtual void SetLanguage(std::string_view Value) = 0;
  AnsiString GetLanguageCode() const { return GetLanguage(); }
  // Unless updating: the script becomes the default script, computed with the old script still set.
  virtual void LanguageChanged();
  virtual AnsiString GetCountry() const = 0;
  virtual void SetCountry(std::string_view Value) = 0;
  virtual AnsiString GetVariant() const = 0;
  virtual void SetVariant(std::string_view Value) = 0;
  virtual uint8_t GetScript() const = 0;  // 0 is the default script
  virtual void SetScript(uint8_t Value) = 0;
  virtual uint8_t GetDefaultScript() const;

  // --- Windows ids ---
  virtual int GetPrimaryLanguage() const;
  virtual void SetPrimaryLanguage(int Value);
  virtual int GetLocalePrimaryLanguage() const;  // the locale row's; 0 without one
  virtual int GetSubLanguage() const;
  virtual void SetSubLanguage(int Value);
  virtual int GetLocaleSubLanguage() const;
  // The Windows language abbreviation used for this culture (resource-file extensions).
  virtual AnsiString GetWinCode() const = 0;
  virtual void SetWinCode(std::string_view Value) = 0;
  virtual AnsiString GetDefaultWinCode() const;  // the locale row's (DEU); "" without one
  virtual int GetLanguageId() const;
  virtual int GetCodePage() const;
  virtual void SetCodePage(int Value);  // the script of the code page
  virtual int GetCharset() const;
  // Default script when 0, default wincode when empty.
  virtual void ApplyDefaults();
  virtual AnsiString GetDisplayName() const = 0;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int Compare(const TQlObject& Obj) const override;  // the ids, ASCII case ignored
  void Clear() override;

  // Language, country and variant joined with "_" (no script), or with another separator.
  AnsiString GetName() const { return GetJoinedName('_'); }
  AnsiString GetJoinedName(char Separator) const;
  // The culture id; SetId does nothing for the current id, else sets the four parts in one update.
  AnsiString GetId() const;
  void SetId(std::string_view Id);
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();
  void Changed();

  // Conversions in the culture's code page.
  WideString AnsiToWide(std::string_view Text) const;
  AnsiString WideToAnsi(WideStringView Text) const;
  // This culture has no country, Other has one, and both share language code and script.
  bool IsNeutralOf(const TQlCulture& Other) const;
  virtual int GetLocaleId() const;
  // 2 when the ids are equal, 1 when language code and script are, else 0.
  static int MatchLevel(const TQlCulture& A, const TQlCulture& B);

  // The row of the locale table for the current parts; nullptr when none matches.
  const TQlLocaleData* LocaleRow() const;

 protected:
  // The primary id of a language code: the first row of the code (case ignored), else the code
  // read as a decimal number, else 0.
  static int TablePrimaryLanguage(std::string_view Language);
  // The locale-table sub-language rule.
  static int TableSubLanguage(std::string_view Language, std::string_view Country, int Primary,
                              std::string_view Variant, uint8_t Script);
  // The locale id of a language-only culture selects a sub-language by language and variant.
  int LocaleIdOf(int LanguageId) const;

 private:
  bool FUpdating = false;
};

// A language without a country.
class TQlLanguage : public TQlCulture {
  QL_CLASS(TQlLanguage, TQlCulture)

 public:
  TQlLanguage() = default;
  explicit TQlLanguage(std::string_view Id) { SetId(Id); }

  AnsiString GetLanguage() const override { return FLanguage; }
  void SetLanguage(std::string_view Value) override;
  AnsiString GetCountry() const override { return {}; }
  void SetCountry(std::string_view) override {}
  AnsiString GetVariant() const override { return FVariant; }
  void SetVariant(std::string_view Value) override;
  uint8_t GetScript() const override { return FScript; }
  void SetScript(uint8_t Value) override;
  // The stored parts without a copy, for look-ups done per row.
  const AnsiString& LanguageRef() const { return FLanguage; }
  const AnsiString& VariantRef() const { return FVariant; }
  AnsiString GetWinCode() const override { return FWinCode; }
  void SetWinCode(std::string_view Value) override { FWinCode = AnsiString(Value); }
  AnsiString GetDefaultWinCode() const override;  // two letters: DE for DEU
  AnsiString GetDisplayName() const override;

  void Assign(const TQlObject& Source) override;
  void Clear() override;
  WideString GetElementName() const override;  // "language"

 protected:
  AnsiString FLanguage;
  uint8_t FScript = 0;
  AnsiString FVariant;
  AnsiString FWinCode;
};

// Display names. The English names come from the locale table; the optional arguments stand in
// for them (and for the variant code).
WideString LanguageOnlyDisplayName(std::string_view Language, uint8_t Script, std::string_view Variant,
                                   std::optional<WideStringView> BaseName, std::optional<WideStringView> VariantText,
                                   bool Qualifiers);
WideString CultureDisplayName(std::string_view Language, std::string_view Country, uint8_t Script,
                              std::string_view Variant, std::optional<WideStringView> LanguageName,
                              std::optional<WideStringView> CountryName, std::optional<WideStringView> VariantText,
                              bool Qualifiers);

// An installed language with its own list of country cultures.
class TQlSystemLanguage : public TQlLanguage {
  QL_CLASS(TQlSystemLanguage, TQlLanguage)

 public:
  AnsiString Country;
  WideString LocalizedName;
  WideString NativeName;
  int32_t Primary = 0;
  int32_t Sub = 0;
  int32_t CodePage = 0;
  AnsiString LocalizedVariant;
  WideString NativeVariant;
  TQlItems Countries;

  void Assign(const TQlObject& Source) override;
};

// The installed languages. Nothing adds entries here, so look-ups find nothing.
class TQlSystemLanguages : public TQlItems {
  QL_CLASS(TQlSystemLanguages, TQlItems)

 public:
  // The program's file name with the extension ".qll" (no such file is read).
  static std::filesystem::path FileName();
  TQlSystemLanguage* GetItem(int Index) const { return ItemAs<TQlSystemLanguage>(Index); }
  // The first entry with that language code (exact), script and variant; -1 when none.
  int IndexOf(std::string_view Language, uint8_t Script, std::string_view Variant) const;
  TQlSystemLanguage* Find(std::string_view Language, uint8_t Script, std::string_view Variant) const;
  void Sort() override;
};

TQlSystemLanguages& SystemLanguages();

}  // namespace ql
