/*
 * Ties a parsed form value to its component and, through the component's owner node, to a
 * document, target and task. The localized font and the IME mode are chosen in the same order: a
 * translation first, then the target's settings for the current language, last the native value.
 * The work font, the screen's pixels per inch and the text height measure are process-wide values
 * kept behind accessor functions. The font size conversions read that pixel count, so it has to be
 * set before they run for a screen that is not at 96.
 */
#include "forms/rad_property.h"

#include <cmath>
#include <memory>

#include "core/fonts.h"
#include "core/ql_object.h"
#include "core/core_strings.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "document/typed_links.h"
#include "forms/rad_component.h"

namespace ql {

namespace {

std::unique_ptr<TValueFont>& WorkFont() {
  static std::unique_ptr<TValueFont> Font;
  return Font;
}

int& PixelsPerInch() {
  static int Value = 96;
  return Value;
}

// Null passes through, so SetForm and SetComponent can clear their pointer; an object of another
// type throws before anything is stored.
TRadComponent* AsComponent(TQlObject* Object) {
  if (!Object) return nullptr;
  auto* Component = dynamic_cast<TRadComponent*>(Object);
  if (!Component) throw EInvalidCast(res::SInvalidCast);
  return Component;
}

// The font the set gives for Script (script 1, Latin, for 0).
const TPurposeFont* FontOfScript(const TChangeFonts& Fonts, uint8_t Script) {
  return Fonts.GetFont(Script == 0 ? 1 : Script);
}

}  // namespace

void TRadProperty::SetForm(TQlObject* Form) { FForm = AsComponent(Form); }

void TRadProperty::SetComponent(TQlObject* Component) { FComponent = AsComponent(Component); }

// The lookups below start from this node, so a property without a component has no document,
// counts as not building and has no target fonts.
TNode* TRadProperty::GetNode() const { return FComponent ? FComponent->GetOwnerNode() : nullptr; }

TDocument* TRadProperty::GetDocument() const {
  TNode* Node = GetNode();
  return Node ? Node->GetDocument() : nullptr;
}

bool TRadProperty::IsBuilding() const {
  TDocument* Document = GetDocument();
  return Document && Document->IsBuilding();
}

TTask* TRadProperty::ScanTask() const { return ScanTaskOf(GetNode()); }

bool TRadProperty::EndsWith(std::string_view Suffix) const {
  // The length test comes first because the subtraction would wrap around for a suffix longer than
  // the name.
  return Name.size() >= Suffix.size() && std::string_view(Name).substr(Name.size() - Suffix.size()) == Suffix;
}

TChangeFonts* TRadProperty::GetTargetFonts() const {
  TNode* Node = GetNode();
  auto* Target = Node ? dynamic_cast<TRadTarget*>(Node->GetTarget()) : nullptr;
  return Target ? Target->GetFormFonts() : nullptr;
}

TValueFont* TRadProperty::GetLocalizedFont(const TFontLink& Link, const TChangeFonts* Fonts) const {
  if (Link.HasTranslation()) return Link.GetValue();
  TValueFont* Native = Link.GetNative();
  TDocument* Document = GetDocument();
  // A control without a native font comes through here even under fcNone, as it has no font of its
  // own to keep.
  if (Fonts && Document && (Fonts->Change != fcNone || !Native)) {
    const TLanguage* NativeLanguage = Document->GetNativeLanguage();
    const TLanguage* Current = Document->GetCurrentLanguage();
    const TPurposeFont* Source = FontOfScript(*Fonts, NativeLanguage ? NativeLanguage->GetScript() : 1);
    const TPurposeFont* Target = FontOfScript(*Fonts, Current ? Current->GetScript() : 1);
    if (Source && Target) {
      bool Replace = true;
      if (Native) {
        // The two match modes replace the native font only while it equals the set's font for the
        // native language; a control that was given a different font keeps it.
        switch (Fonts->Change) {
          case fcExactMatch:
            Replace = Native->GetName() == Source->GetName() && Native->GetSize() == Source->GetSize();
            break;
          case fcNameMatch: Replace = Native->GetName() == Source->GetName(); break;
          case fcAll: Replace = true; break;
          case fcNone: Replace = false; break;
        }
      }
      if (Replace) {
        if (!WorkFont()) WorkFont() = std::make_unique<TValueFont>();
        TValueFont& Work = *WorkFont();
        // Starting from a copy of the native font keeps what is not name or size, and leaves the
        // native font itself unchanged.
        if (Native) Work.Assign(*Native);
        Work.SetName(Target->GetName());
        Work.SetSize(Target->GetSize());
        return &Work;
      }
    }
  }
  return Native;
}

TQlImeMode TRadProperty::GetLocalizedImeMode(const TImeLink& Link, const TImeModes* ImeModes) const {
  if (Link.HasTranslation()) return Link.GetValue();
  TDocument* Document = GetDocument();
  const TLanguage* Current = Document ? Document->GetCurrentLanguage() : nullptr;
  if (ImeModes && Current) {
    TQlImeMode Mode = imDefault;
    bool Assigned = false;
    const AnsiString Code = Current->GetLanguageCode();
    if (Code == "zh")
      ChineseImeToImeMode(Current->GetScript() == 8 ? ImeModes->Simplified : ImeModes->Traditional, Mode, Assigned);
    else if (Code == "ja")
      JapaneseImeToImeMode(ImeModes->Japanese, Mode, Assigned);
    else if (Code == "ko")
      KoreanImeToImeMode(ImeModes->Korean, Mode, Assigned);
    // imDefault alone could not tell a chosen mode from no choice, so the flag decides whether the
    // native mode is used instead.
    if (Assigned) return Mode;
  }
  return Link.GetNative();
}

static TTextHeightMeasure& TextHeightMeasure() {
  static TTextHeightMeasure Measure;
  return Measure;
}

void SetFormTextHeightMeasure(TTextHeightMeasure Measure) { TextHeightMeasure() = std::move(Measure); }

const TTextHeightMeasure& FormTextHeightMeasure() { return TextHeightMeasure(); }

void FreeLocalizedWorkFont() { WorkFont().reset(); }

int ScreenPixelsPerInch() { return PixelsPerInch(); }

// Zero and negative values become 96, which also keeps the divisor in FontHeightToSize above zero.
void SetScreenPixelsPerInch(int Value) { PixelsPerInch() = Value > 0 ? Value : 96; }

void ReadScreenPixelsPerInch() { SetScreenPixelsPerInch(FontCatalogue().ScreenPixelsPerInch()); }

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  const int64_t Product = static_cast<int64_t>(Number) * Numerator;
  // Integer division cuts toward zero and the remainder then decides on one more step: 7 * 1 / 2
  // gives 3 with remainder 1, and twice 1 reaches 2, so the result is 4; -7 gives -4.
  int64_t Quotient = Product / Denominator;
  const int64_t Remainder = Product % Denominator;
  // Halves away from zero: compare twice the remainder with the divisor, by magnitude.
  if (Remainder != 0 && 2 * std::llabs(Remainder) >= std::llabs(static_cast<int64_t>(Denominator)))
    Quotient += ((Product < 0) != (Denominator < 0)) ? -1 : 1;
  // A quotient that does not fit 32 bits gives the same -1 as a zero denominator, and -1 can also
  // be a true result.
  if (Quotient > INT32_MAX || Quotient < INT32_MIN) return -1;
  return static_cast<int32_t>(Quotient);
}

// At 96 pixels per inch a height of -11 gives size 8, and FontSizeToHeight turns 8 back into -11
// (768 / 72 rounds to 11).
int32_t FontHeightToSize(int32_t Height) { return -MulDiv(Height, 72, ScreenPixelsPerInch()); }

int32_t FontSizeToHeight(int32_t Size) { return -MulDiv(Size, ScreenPixelsPerInch(), 72); }

}  // namespace ql
