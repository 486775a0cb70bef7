// Fonts in their three roles: a stored font (TQlFont), a font as a translatable value with colour,
// style and text forms of its own (TValueFont), and the font the engine uses for one purpose and
// script (TPurposeFont, TPurposeFonts, TChangeFonts). No display is needed: the installed font
// families come through the font catalogue, which the user interface installs when it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/colors.h"
#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/translation_enums.h"

namespace ql {

class TEnumNames;

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TByteSet<TFontStyle>;
// "Bold", "Italic", "Underline", "StrikeOut".
extern const char16_t* const FontStyleNames[4];

// Size units of .NET fonts: "pt", "px", "mm", "in", "world", "doc".
inline constexpr uint8_t FontUnitCount = 6;
extern const char16_t* const FontUnitNames[FontUnitCount];

enum TFontPurpose : uint8_t {
  fpDisplay, fpWindows, fpCe, fpNet, fpNetVcl, fpVcl, fpPalm, fpSeries60, fpSeries80, fpSeries90, fpUiq
};
inline constexpr int FontPurposeCount = 11;
const TEnumNames& FontPurposeNames();

enum TFontChange : uint8_t { fcNone, fcExactMatch, fcNameMatch, fcAll };
const TEnumNames& FontChangeNames();

// The font of the user interface as the engine hands it over: what TQlFont copies from and to.
struct TFontData {
  WideString Name;
  int Size = 0;  // points
  TColor Color = clWindowText;
  TFontStyles Style;
};

// A set of scripts: bit i stands for script i.
using TScriptSet = uint32_t;
constexpr TScriptSet ScriptSetOf(uint8_t Script) { return Script < 32 ? TScriptSet(1) << Script : 0; }

struct TFontNameItem {
  WideString Name;
  uint8_t Charset = 0;  // the character set the family was found for
};

// Installed font families and the screen resolution. Without a user interface (the headless
// catalogue) no family is installed and the screen has 96 pixels per inch.
class TFontCatalogue {
 public:
  virtual ~TFontCatalogue() = default;
  // Empties List, then adds every family installed for the scripts, each once.
  virtual void GetFontNames(std::vector<TFontNameItem>& List, TScriptSet Scripts) = 0;
  virtual int ScreenPixelsPerInch() = 0;
};
TFontCatalogue& FontCatalogue();
// Installs a catalogue (not owned); nullptr restores the headless one.
void SetFontCatalogue(TFontCatalogue* Catalogue);

// One row per script: the script's code page and a default font name and size per purpose.
struct TDefaultFontRow {
  uint8_t Script;
  uint32_t CodePage;
  const char16_t* Names[FontPurposeCount];
  int Sizes[FontPurposeCount];
};
const TDefaultFontRow& DefaultFonts(uint8_t Script);  // row 0 for a script outside the table

// ---- TQlFont --------------------------------------------------------------------------------

class TQlFont : public TQlXmlObject {
  QL_CLASS(TQlFont, TQlXmlObject)

 public:
  using TChangeEvent = std::function<void(TQlFont* Sender)>;

  TQlFont() = default;

  TChangeEvent OnChange;

  const WideString& GetName() const { return FName; }
  double GetSize() const { return FSize; }
  // Store a different value and fire OnChange.
  void SetName(WideStringView Value);
  void SetSize(double Value);
  // The size rounded to the nearest integer, halves to even.
  int GetIntSize() const;
  // Size := MulDiv(abs(Height), 72, pixels per inch of the screen).
  void SetPixelHeight(int Height);

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int Compare(const TQlObject& Obj) const override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  virtual void AssignFromFont(const TFontData& Font);
  virtual void ClearFont();
  virtual TFontData& AssignToFont(TFontData& Font) const;

 protected:
  void Changed();
  WideString FName;
  double FSize = 0;
};

// ---- TValueFont -----------------------------------------------------------------------------

class TValueFont : public TQlFont {
  QL_CLASS(TValueFont, TQlFont)

 public:
  TValueFont() = default;

  TColor GetColor() const { return FColor; }
  bool ColorIgnored = false;  // the colour takes no part in comparison and change events
  TFontStyles GetStyle() const { return FStyle; }
  uint8_t SizeUnit = 0;       // index into FontUnitNames

  void SetStyle(TFontStyles Value);
  void SetColor(TColor Value);
  // A colour name (clRed) or "$" and eight hexadecimal digits; "" reads as colour 0. Other
  // texts raise EConvertError.
  AnsiString GetColorText() const;
  void SetColorText(std::string_view Text);
  // Style names joined by ","; reading ignores case, a leading "style=" and unknown names.
  WideString GetStyleText() const;
  void SetStyleText(WideStringView Text);
  // The value text of rows and translations: Tahoma,8,clRed,style=Bold,Italic
  WideString GetValueText() const;
  void SetValueText(WideStringView Text);
  // The .NET font text: Microsoft Sans Serif, 8.25pt, style=Bold
  WideString GetNetFontString() const;
  void SetNetFontString(WideStringView Text);

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void AssignFromFont(const TFontData& Font) override;
  void ClearFont() override;
  TFontData& AssignToFont(TFontData& Font) const override;

 private:
  TColor FColor = 0;
  TFontStyles FStyle;
};

// Size conversions of .NET fonts.
double PointsToUnit(double Points, uint8_t Unit);
int UnitToPoints(double Value, uint8_t Unit);

// ---- TPurposeFont ---------------------------------------------------------------------------

class TPurposeFont : public TQlFont {
  QL_CLASS(TPurposeFont, TQlFont)

 public:
  // Purpose fpDisplay, script Latin, default name and size, modified.
  TPurposeFont();
  TPurposeFont(TFontPurpose APurpose, uint8_t AScript);
  // The purpose with no name and size 0 (modified; the script stays Latin).
  static std::unique_ptr<TPurposeFont> CreateEmpty(TFontPurpose APurpose);
  // This font becomes such an empty one.
  void MakeEmpty(TFontPurpose APurpose);

  TFontPurpose Purpose = fpDisplay;
  uint8_t Script = 1;
  bool Modified = true;

  uint32_t GetCodePage() const;
  // Raise "TPurposeFont.GetDefaultName/GetDefaultSize for the purpose not implemented" for a
  // purpose beyond fpUiq.
  WideString GetDefaultName() const;
  double GetDefaultSize() const;
  // The display font: the default one when installed for the script, else the current name
  // when installed, else the first installed family.
  WideString DisplayFontName() const;
  static AnsiString PurposeName(TFontPurpose Value);
  static TFontPurpose PurposeOfName(std::string_view Name);  // fpDisplay when unknown

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
};

// ---- TPurposeFonts, TChangeFonts ------------------------------------------------------------

inline constexpr int PurposeFontCount = 24;

class TPurposeFonts : public TQlXmlObject {
  QL_CLASS(TPurposeFonts, TQlXmlObject)

 public:
  TPurposeFonts() : TPurposeFonts(fpDisplay) {}
  explicit TPurposeFonts(TFontPurpose APurpose);
  // Its purpose and a clone of its font list.
  explicit TPurposeFonts(const TPurposeFonts& Source);

  TFontPurpose GetPurpose() const { return FPurpose; }
  void SetPurpose(TFontPurpose Value);
  TPurposeFont* GetFont(uint8_t Script) const;  // nullptr outside the 24 scripts
  void SetFont(uint8_t Script, const TPurposeFont& Font);
  bool AnyModified() const;
  void ClearModified();
  void ResetFonts();
  // Marks exactly the fonts that differ from a fresh set of Purpose as modified and writes the
  // set under ElementName when any does.
  void WriteChanged(TQlXmlFile& XmlFile, WideStringView ElementName, TFontPurpose Purpose);

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  WideString GetElementName() const override;
  int GetElementKind() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

 protected:
  TFontPurpose FPurpose = fpDisplay;
  TQlObjectList FFonts;
};

class TChangeFonts : public TPurposeFonts {
  QL_CLASS(TChangeFonts, TPurposeFonts)

 public:
  TChangeFonts() = default;
  explicit TChangeFonts(TFontPurpose APurpose) : TPurposeFonts(APurpose) {}
  // A copy of the fonts; the rule starts at fcExactMatch.
  explicit TChangeFonts(const TPurposeFonts& Source) : TPurposeFonts(Source) {}
  explicit TChangeFonts(const TChangeFonts& Source) : TPurposeFonts(Source) {}

  TFontChange Change = fcExactMatch;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
};

}  // namespace ql
