// One property value parsed from a form file (Delphi or C++Builder form stream, Visual Basic form
// text, .NET resource file), handed to the component it belongs to and written back by the reader
// when a localized file is built. The format classes derive from TRadProperty.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/ql_string.h"
#include "core/translation_enums.h"
#include "document/links.h"

namespace ql {

class TRadComponent;
class TTask;
class TFontLink;
class TImeLink;
class TImeModes;

// Form kinds that GetFormKind answers.
inline constexpr uint8_t fkVclForm = 1;
inline constexpr uint8_t fkNetForm = 2;
inline constexpr uint8_t fkVbForm = 3;

class TRadProperty : public TParameter {
  QL_ABSTRACT_CLASS(TRadProperty, TParameter)

 public:
  // Inherited slots.
  void SetHandled() override { Handled = true; }

  // New virtual operations, in slot order.
  // The own name part, with an item index where the format has one.
  virtual AnsiString GetName() const { return Name; }
  // The GetName parts of this value and the values enclosing it, joined with "." (link names).
  virtual AnsiString GetPathName() const { return GetName(); }
  // The plain names, joined with "." (comparisons and mapping patterns).
  virtual AnsiString GetFullName() const { return Name; }
  virtual bool IsFontProperty() const { return false; }
  // The value is judged by its text when a generic link is decided.
  virtual bool IsText() const = 0;
  // nullptr: the value never becomes a generic link.
  virtual TLinkClass GetLinkClass() const = 0;
  virtual uint8_t GetFormKind() const = 0;
  virtual bool IsLocalizable() const { return !Refused; }
  // The value into a row field (the native value) and back from one (the translation to write).
  virtual void AssignToField(TField* Field) = 0;
  virtual void AssignFromField(const TField* Field) = 0;

  TRadComponent* GetForm() const { return FForm; }
  TRadComponent* GetComponent() const { return FComponent; }
  // Both take any stored object and refuse one that is no component (EInvalidCast).
  void SetForm(TQlObject* Form);
  void SetComponent(TQlObject* Component);
  const AnsiString& GetNameField() const { return Name; }
  void SetName(const AnsiString& Value) { Name = Value; }
  void ClearHandled() { Handled = false; }
  bool IsHandled() const { return Handled; }
  bool IsRefused() const { return Refused; }
  void SetRefused(bool Value) { Refused = Value; }

  TNode* GetNode() const;
  TDocument* GetDocument() const;
  // The document builds localized files (components write translations back only then).
  bool IsBuilding() const;
  // Where what reading the property meets is told: the scan or build of its node's target, or
  // the process-wide task for a property of no node.
  TTask* ScanTask() const;
  // Name ends with Suffix (case-sensitive).
  bool EndsWith(std::string_view Suffix) const;
  // The font set of the component's target; nullptr when the target keeps none.
  TChangeFonts* GetTargetFonts() const;
  // The font a localized form gets for the control of Link; the result may be the program's one
  // work font, valid until the next call.
  TValueFont* GetLocalizedFont(const TFontLink& Link, const TChangeFonts* Fonts) const;
  TQlImeMode GetLocalizedImeMode(const TImeLink& Link, const TImeModes* ImeModes) const;

 protected:
  TRadComponent* FForm = nullptr;       // not owned
  TRadComponent* FComponent = nullptr;  // not owned
  AnsiString Name;
  bool Refused = false;
  bool Handled = false;
};

// The work font that GetLocalizedFont fills, shared by the whole program; freed at the end of
// the component model (and by tests).
void FreeLocalizedWorkFont();

// Pixels per inch of the screen, read once when the component model starts; 96 until then.
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int Value);
void ReadScreenPixelsPerInch();
// -MulDiv(Height, 72, ppi) and -MulDiv(Size, ppi, 72).
int32_t FontHeightToSize(int32_t Height);
int32_t FontSizeToHeight(int32_t Size);
// The product in 64 bits divided and rounded to the nearest, halves away from zero; -1 when
// Denominator is 0.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// Measures the height of the text "0" in Font with a character set (a 100 x 100 bitmap's canvas);
// the user interface installs it. Without one, forms are not scaled by text height.
using TTextHeightMeasure = std::function<int32_t(const TValueFont& Font, uint8_t Charset)>;
void SetFormTextHeightMeasure(TTextHeightMeasure Measure);
const TTextHeightMeasure& FormTextHeightMeasure();

}  // namespace ql
