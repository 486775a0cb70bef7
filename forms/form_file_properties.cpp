// How parsed form-file properties reach components: the entry points of the form readers, the
// generic link that turns any localizable value into a row, the font parts of Delphi forms and the
// property tables of the component and control bases.
#include <cstdlib>

#include "core/enum_names.h"
#include "core/fonts.h"
#include "core/str_utils.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/storage_targets.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "forms/rad_control.h"
#include "forms/rad_form.h"
#include "forms/vcl_property.h"

namespace ql {

namespace {

// Null when the component has no owner node or its target is of another kind, so callers have to
// test the result.
TRadTarget* RadTargetOf(const TRadComponent& Component) {
  TNode* Node = Component.GetOwnerNode();
  return Node ? dynamic_cast<TRadTarget*>(Node->GetTarget()) : nullptr;
}

// Without a node or a target nothing is excluded.
bool TargetExcludes(const TRadComponent& Component, TFieldClass FieldClass) {
  TNode* Node = Component.GetOwnerNode();
  TTarget* Target = Node ? Node->GetTarget() : nullptr;
  return Target && Target->ExcludesDataType(FieldClass);
}

// Splits Text at tab characters.
std::vector<WideString> SplitTabs(const WideString& Text) {
  std::vector<WideString> Fields;
  size_t Start = 0;
  for (;;) {
    const size_t Tab = Text.find(u'\t', Start);
    // Empty fields are kept, since callers address fields by position: "a", tab, tab, "b" gives
    // "a", "" and "b". An empty text gives one empty field, so the result has at least one entry.
    Fields.push_back(Text.substr(Start, Tab == WideString::npos ? WideString::npos : Tab - Start));
    if (Tab == WideString::npos) break;
    Start = Tab + 1;
  }
  return Fields;
}

// Format must take exactly one int. The result is cut off at 63 characters.
WideString IndexedName(const char* Format, int32_t Index) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, Format, Index);
  return Utf8ToWide(Buffer);
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------------

void TRadComponent::ApplyVclProperty(TVclProperty& Property) {
  // Font.Charset goes on even for an excluded component or a property that is not localizable,
  // because a build may have to change the charset together with the language. Everything else
  // that fails the check goes to ReadUnlocalizedVclProperty and gets no link.
  if (!CanApplyProperty(Property) && Property.GetFullName() != "Font.Charset") {
    ReadUnlocalizedVclProperty(Property);
    return;
  }
  // The class's own table runs first. What it marks as handled is skipped by NeedsGenericLink, so
  // a property does not get two links.
  ReadVclProperty(Property);
  if (NeedsGenericLink(Property)) {
    if (Property.IsFontProperty())
      ApplyFontProperty(Property);
    else
      ApplyGenericLink(Property);
  }
}

// Same order as for VCL forms, but without a hook for unlocalized properties and without the split
// into font parts: a font property that is still open gets a generic link.
void TRadComponent::ApplyVbProperty(TRadProperty& Property) {
  if (!CanApplyProperty(Property)) return;
  ReadVbProperty(Property);
  if (NeedsGenericLink(Property)) ApplyGenericLink(Property);
}

void TRadComponent::ApplyNetProperty(TRadProperty& Property) {
  if (!CanApplyProperty(Property)) return;
  ReadNetProperty(Property);
  if (NeedsGenericLink(Property)) ApplyGenericLink(Property);
}

bool TRadComponent::CanApplyProperty(TRadProperty& Property) {
  // The target's answer is recorded on the property before the component's exclusion is looked at,
  // so the flag is also current for excluded components. Without a RAD target it stays as it was.
  if (TRadTarget* Target = RadTargetOf(*this))
    Property.SetRefused(!Target->AcceptsProperty(GetTypeName(), Property.GetFullName()));
  if (GetExcluded()) return false;
  return Property.IsLocalizable();
}

bool TRadComponent::NeedsGenericLink(TRadProperty& Property) {
  // Without a link class there is no kind of link to create, so ApplyGenericLink relies on this
  // test.
  if (Property.IsHandled() || !Property.GetLinkClass()) return false;
  // A link that already exists under this path and is not class-stored takes care of the property
  // itself. A class-stored one is let through, to be found again and refreshed by
  // ApplyGenericLink.
  if (TLink* Own = FindLink(Utf8ToWide(Property.GetPathName()), nullptr); Own && !Own->IsClassStored()) return false;
  // Font properties skip the text and inclusion tests below. For VCL forms ApplyFontProperty
  // checks the target's excluded data types for each part instead.
  if (Property.IsFontProperty()) return true;
  if (Property.IsText()) {
    const WideString Text = Property.GetAsText();
    // Empty text gets no row, nor does text the document excludes.
    if (Text.empty()) return false;
    TDocument* Document = Property.GetDocument();
    return !(Document && Document->IsExcludedText(Text));
  }
  TRadTarget* Target = RadTargetOf(*this);
  // Values other than text are opt-in: the target has to include this property for this type, and
  // without a RAD target none qualifies.
  return Target && Target->IsPropertyIncluded(GetTypeName(), Property.GetNameField());
}

void TRadComponent::ApplyGenericLink(TRadProperty& Property) {
  // The path name is the key, so reading the form again finds the same link, with its translation,
  // instead of making a second one.
  TLink* Link = FindOrCreateLink(Utf8ToWide(Property.GetPathName()), Property.GetLinkClass());
  // Only string links are judged by their text; for other values the exclusion gets an empty
  // string.
  Link->ApplyExclusion(Link->GetFieldClass() == &TStringField::StaticClass() ? Property.GetAsText() : WideString());
  // The native value has to be stored before the next line, which overwrites the property with the
  // localized one.
  Property.AssignToField(Link->GetNativeField());
  if (Link->BuildsTranslation()) Property.AssignFromField(Link->GetLocalizedField());
}

// ---- font parts ---------------------------------------------------------------------------------

void TRadComponent::ApplyFontProperty(TVclProperty& Property) {
  const WideString Path = Utf8ToWide(Property.GetPathName());
  // The tests look at the end of the name, so fonts nested in other properties match too, for
  // example "TitleFont.Charset". No font is passed along, so the fixed-charset test does not apply
  // to them.
  if (Property.EndsWith("Font.Charset")) {
    ApplyFontCharset(Property, nullptr);
  } else if (Property.EndsWith("Font.Color")) {
    // When the target excludes this data type the property is neither linked nor marked as
    // handled, and keeps the value it was read with. The other parts below work the same way.
    if (!TargetExcludes(*this, &TFontColorField::StaticClass()))
      if (auto* Link = dynamic_cast<TFontColorLink*>(FindOrCreateLink(Path, &TFontColorLink::StaticClass())))
        ApplyFontColor(Property, *Link);
  } else if (Property.EndsWith("Font.Height")) {
    if (!TargetExcludes(*this, &TFontSizeField::StaticClass()))
      if (auto* Link = dynamic_cast<TFontSizeLink*>(FindOrCreateLink(Path, &TFontSizeLink::StaticClass())))
        ApplyFontSize(Property, *Link);
  } else if (Property.EndsWith("Font.Name")) {
    if (!TargetExcludes(*this, &TFontNameField::StaticClass())) {
      TLink* Old = FindLink(Path, nullptr);
      // A link of another class under this path would make the cast below fail, and the name would
      // then be neither linked nor translated. It is removed so that a font-name link can take its
      // place.
      if (Old && !dynamic_cast<TFontNameLink*>(Old)) delete Old;
      if (auto* Link = dynamic_cast<TFontNameLink*>(FindOrCreateLink(Path, &TFontNameLink::StaticClass())))
        ApplyFontName(Property, *Link);
    }
  } else if (Property.EndsWith("Font.Pitch")) {
    // Marked as handled without a link, so the pitch stays as the form has it.
    Property.SetHandled();
  } else if (Property.EndsWith("Font.Style")) {
    if (!TargetExcludes(*this, &TFontStyleField::StaticClass()))
      if (auto* Link = dynamic_cast<TFontStyleLink*>(FindOrCreateLink(Path, &TFontStyleLink::StaticClass())))
        ApplyFontStyle(Property, *Link);
  }
}

void TRadComponent::ApplyFontCharset(TVclProperty& Property, const TValueFont* Font) {
  TChangeFonts* Fonts = Property.GetTargetFonts();
  TDocument* Document = Property.GetDocument();
  // The charset is changed only while building, and only if the target's font settings ask for a
  // change.
  if (Property.IsBuilding() && Fonts && Fonts->Change != fcNone && Document) {
    const TLanguage* Native = Document->GetNativeLanguage();
    const uint8_t Charset = Property.GetCharset();
    // Charset 1 is the Windows default charset and fits any language. Any other value that differs
    // from the native language's was chosen on purpose and stays: with native 0 and current 204,
    // fonts with 0 or 1 become 204, while a symbol font with 2 is kept.
    const bool OtherScript = Charset != 1 && Native && Charset != static_cast<uint8_t>(Native->GetCharset());
    TRadTarget* Target = RadTargetOf(*this);
    const bool Fixed = Font && Target && Target->IsFixedCharsetFont(Font->GetName());
    if (!OtherScript && !Fixed)
      if (const TLanguage* Current = Document->GetCurrentLanguage())
        Property.SetCharset(static_cast<uint8_t>(Current->GetCharset()));
  }
  // Also marked as handled when the charset stays, so it does not become a row to translate.
  Property.SetHandled();
}

void TRadComponent::ApplyFontColor(TRadProperty& Property, TFontColorLink& Link) {
  // The native value is taken before a build replaces it in the property; the other way round the
  // translation would be recorded as native. The methods for name, size and style keep the same
  // order.
  Link.SetNative(Property.GetAsColor());
  if (Property.IsBuilding() && Link.HasTranslation()) Property.SetAsColor(Link.GetValue());
  Property.SetHandled();
}

void TRadComponent::ApplyFontName(TRadProperty& Property, TFontNameLink& Link) {
  Link.SetNative(WideToUtf8(Property.GetAsText()));
  if (Property.IsBuilding() && Link.HasTranslation()) Property.SetAsText(Utf8ToWide(Link.GetValue()));
  Property.SetHandled();
}

void TRadComponent::ApplyFontSize(TRadProperty& Property, TFontSizeLink& Link) {
  // Delphi writes Height as a negative number for the character height and a positive one for the
  // cell height. The link keeps a size without sign, and a build converts a translated size back
  // to a height.
  Link.SetNative(std::abs(FontHeightToSize(static_cast<int32_t>(Property.GetAsInteger()))));
  if (Property.IsBuilding() && Link.HasTranslation()) Property.SetAsInteger(FontSizeToHeight(Link.GetValue()));
  Property.SetHandled();
}

void TRadComponent::ApplyFontStyle(TVclProperty& Property, TFontStyleLink& Link) {
  Link.SetNativeFromStrings(Property.GetElements());
  if (Property.IsBuilding() && Link.HasTranslation())
    if (std::vector<AnsiString>* Elements = Property.GetElementList()) {
      // Emptied first, so that a native style the translation drops, such as fsBold, does not stay
      // in the set.
      Elements->clear();
      Link.WriteStyleToStrings(*Elements);
    }
  Property.SetHandled();
}

// ---- component base tables ----------------------------------------------------------------------

void TRadComponent::ReadVclProperty(TVclProperty& Property) {
  const AnsiString Name = Property.GetFullName();
  if (Name == "Left" || Name == "Top") {
    // For components without a window these are only the place of the icon in the designer, so
    // they are stored and not linked. Controls use links of their own for the same names in
    // TRadControl::ReadVclProperty.
    if (IsNonVisual()) (Name == "Left" ? FLeft : FTop)->SetValue(static_cast<int32_t>(Property.GetAsInteger()));
  } else if (Name == "caption" || Name == "Caption" || Name == "Text") {
    // Empty or non-plain text is passed over here and stays unhandled, so NeedsGenericLink decides
    // about it.
    if (!Property.GetAsText().empty() && Property.IsPlain()) (Name == "Text" ? FText : FCaption)->HandleProperty(Property);
  } else if (Name == "Action") {
    FActionName->SetValue(Property.GetAsText());
  } else if (Name == "Enabled") {
    FEnabled->SetValue(Property.BooleanValue);
  }
}

// Does nothing by default. A class that needs a property in spite of its being excluded or not
// localizable overrides this.
void TRadComponent::ReadUnlocalizedVclProperty(TVclProperty&) {}

// ---- control base table -------------------------------------------------------------------------

void TRadControl::ReadVclProperty(TVclProperty& Property) {
  // The inherited table comes first and takes caption, text, action and the enabled state. Names
  // it knows can be looked at again below.
  TRadComponent::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  const bool Building = Property.IsBuilding();
  // The shared course for a position or client size: keep the native number, write the translation
  // into the property when building, and mark it as handled so no generic link follows.
  const auto Bound = [&](TIntegerLink* Link) {
    Link->SetNative(static_cast<int32_t>(Property.GetAsInteger()));
    if (Building && Link->HasTranslation()) Property.SetAsInteger(Link->GetValue());
    Property.SetHandled();
  };
  if (Name == "Left") {
    FLeft->SetNative(static_cast<int32_t>(Property.GetAsInteger()));
    // With this option bit set, a build writes the link's value even when Left has no translation
    // of its own.
    if (Building && (FLeft->HasTranslation() || (GetTargetFormOptions() & 4) != 0))
      Property.SetAsInteger(FLeft->GetValue());
    Property.SetHandled();
  } else if (Name == "Top") {
    Bound(FTop);
  } else if (Name == "ClientLeft") {
    Bound(FClientLeft);
  } else if (Name == "ClientTop") {
    Bound(FClientTop);
  } else if (Name == "ClientWidth") {
    Bound(FClientWidth);
  } else if (Name == "ClientHeight") {
    Bound(FClientHeight);
  } else if (Name == "Width" || Name == "Height") {
    TIntegerLink* Link = Name == "Width" ? FWidth : FHeight;
    const int32_t Native = static_cast<int32_t>(Property.GetAsInteger());
    Link->SetNative(Native);
    if (Building) {
      if (Link->HasTranslation()) {
        Property.SetAsInteger(Link->GetValue());
      } else {
        int32_t FormHeight = 0, TargetHeight = 0;
        // A translated size goes before scaling. Otherwise the form grows with its text: a native
        // 300 with text heights 13 and 16 becomes 300 * 16 / 13, rounded to 369.
        if (GetTextHeightScaling(Property, FormHeight, TargetHeight))
          Property.SetAsInteger(MulDiv(Native, TargetHeight, FormHeight));
      }
    }
    Property.SetHandled();
  } else if (Name == "Align") {
    // This and the plain settings that follow are stored without being marked as handled, so
    // ApplyVclProperty can still give them a generic link if the target includes them.
    FAlign->SetText(Property.GetAsText());
  } else if (Name == "AutoSize") {
    FAutoSize->SetValue(Property.BooleanValue);
  } else if (Name == "Ctl3D") {
    FCtl3D->SetValue(Property.BooleanValue);
  } else if (Name == "ParentColor") {
    FParentColor->SetValue(Property.BooleanValue);
  } else if (Name == "ParentFont") {
    FParentFont->SetValue(Property.BooleanValue);
  } else if (Name == "Transparent") {
    FTransparent->SetValue(Property.BooleanValue);
  } else if (Name == "BiDiMode") {
    // Only this value is taken over; any other leaves the reading order as it is.
    if (Property.GetAsText() == u"bdLeftToRight") FReadingOrder->SetNative(rorLeftToRight);
  } else if (Name == "BorderStyle") {
    FBorderStyle->SetText(Property.GetAsText());
  } else if (Name == "BorderWidth") {
    FBorderWidth->SetValue(static_cast<int32_t>(Property.GetAsInteger()));
  } else if (Name == "TabOrder") {
    FTabOrder->SetValue(static_cast<int32_t>(Property.GetAsInteger()));
  } else if (Name == "Color") {
    FColor->HandleProperty(Property);
  } else if (Name == "Brush.Color") {
    // The brush exists only for some controls; for the rest the property is ignored here. The pen
    // works the same way.
    if (FBrush) FBrush->Color = Property.GetAsColor();
  } else if (Name == "Brush.Style") {
    if (FBrush)
      if (const int Style = BrushStyleNames().OrdinalOf(WideToUtf8(Property.GetAsText())); Style >= 0)
        FBrush->Style = static_cast<TBrushStyle>(Style);
  } else if (Name == "Pen.Color") {
    if (FPen) FPen->Color = Property.GetAsColor();
  } else if (Name == "Pen.Mode") {
    if (FPen)
      if (const int Mode = PenModeNames().OrdinalOf(WideToUtf8(Property.GetAsText())); Mode >= 0)
        FPen->Mode = static_cast<TPenMode>(Mode);
  } else if (Name == "Pen.Style") {
    if (FPen)
      if (const int Style = PenStyleNames().OrdinalOf(WideToUtf8(Property.GetAsText())); Style >= 0)
        FPen->Style = static_cast<TPenStyle>(Style);
  } else if (Name == "Pen.Width") {
    if (FPen) FPen->Width = static_cast<int32_t>(Property.GetAsInteger());
  } else if (Name == "Font.Charset") {
    // Passes the control's own font, so that a font the target lists as having a fixed charset
    // keeps it.
    ApplyFontCharset(Property, FFont.get());
  } else if (Name == "Font.Color") {
    ApplyFontColor(Property, *FFontColor);
    // A translation of the single part goes before the one in the font link, which only fills the
    // gap. Height, name and style follow the same rule.
    if (!FFontColor->HasTranslation() && FFontLink->HasTranslation()) FFontColor->TakeFromFontLink(*FFontLink);
  } else if (Name == "Font.Height") {
    ApplyFontSize(Property, *FFontSize);
    if (!FFontSize->HasTranslation() && FFontLink->HasTranslation()) FFontSize->TakeFromFontLink(*FFontLink);
  } else if (Name == "Font.Name") {
    ApplyFontName(Property, *FFontName);
    if (!FFontName->HasTranslation() && FFontLink->HasTranslation()) FFontName->TakeFromFontLink(*FFontLink);
  } else if (Name == "Font.Style") {
    ApplyFontStyle(Property, *FFontStyle);
    if (!FFontStyle->HasTranslation() && FFontLink->HasTranslation()) FFontStyle->TakeFromFontLink(*FFontLink);
  } else if (Name == "Font.Pitch") {
    Property.SetHandled();
  } else if (Name == "Selected.Strings") {
    const AnsiString Type = GetTypeName();
    // The tab-separated format belongs to these types. The same property on another type is left
    // to the generic link, which treats the line as plain text.
    if (Type == "TwwLookupDialog" || Type == "TwwDBGrid" || Type == "TwwDBLookupComboDlg" || Type == "TwwRecordViewPanel")
      ReadSelectedFieldLine(Property);
  } else if (Name == "CustomColors.Strings") {
    const AnsiString Type = GetTypeName();
    if (Type == "TfcColorList" || Type == "TfcColorCombo") ReadCustomColorLine(Property);
  }
}

bool TRadControl::GetTextHeightScaling(TVclProperty& Property, int32_t& FormHeight, int32_t& TargetHeight) {
  // Only the form itself is scaled here, so for any other control this returns false and the
  // native size stays. The output values count only when the result is true.
  auto* Form = dynamic_cast<TRadForm*>(this);
  if (!Form || GetTargetScaling() != vsScaleForm || !FormTextHeightMeasure()) return false;
  FormHeight = Form->GetScalingTextHeight();
  // The caller divides by this height, so zero must not get through.
  if (FormHeight == 0) return false;
  TValueFont Font;
  // Without a localized font the measurement uses a default-constructed one.
  if (const TValueFont* Localized = Property.GetLocalizedFont(*FFontLink)) Font.Assign(*Localized);
  Font.SetSize(static_cast<double>(Font.GetIntSize()));
  TDocument* Document = Property.GetDocument();
  const TLanguage* Current = Document ? Document->GetCurrentLanguage() : nullptr;
  // Without a current language the text is measured with charset 1, the Windows default.
  TargetHeight = FormTextHeightMeasure()(Font, static_cast<uint8_t>(Current ? Current->GetCharset() : 1));
  return true;
}

// One line of "Selected.Strings": five tab-separated fields, the third the caption, the fifth the
// group; what follows the fifth field is kept as read.
void TRadControl::ReadSelectedFieldLine(TVclProperty& Property) {
  const WideString Line = Property.GetAsText();
  std::vector<WideString> Fields = SplitTabs(Line);
  // Pads short lines so that fields 2 and 4 can be read without a check; longer lines keep all
  // their fields.
  Fields.resize(std::max<size_t>(Fields.size(), 5));
  TStringLink* Caption = nullptr;
  TStringLink* Group = nullptr;
  // An empty caption gets no link and is written back empty. The line's index makes the name
  // unique: the first line gives "Selected[0].Caption".
  if (!Fields[2].empty()) Caption = SetStringLink(IndexedName("Selected[%d].Caption", Property.ItemIndex), Fields[2]);
  if (!Fields[4].empty()) Group = SetStringLink(IndexedName("Selected[%d].Group", Property.ItemIndex), Fields[4]);
  if (Property.IsBuilding()) {
    if (Caption && Caption->HasTranslation()) Fields[2] = Caption->GetLocalizedText();
    if (Group && Group->HasTranslation()) Fields[4] = Group->GetLocalizedText();
    // The rest of the line from the separator after the fifth field.
    size_t Rest = WideString::npos;
    // Counts tabs in the original line, so that everything from the fifth one on is copied
    // unchanged, however many fields follow. With fewer than five tabs Rest stays npos and nothing
    // is added.
    for (size_t I = 0, Tabs = 0; I < Line.size(); ++I)
      if (Line[I] == u'\t' && ++Tabs == 5) {
        Rest = I;
        break;
      }
    WideString Text = Fields[0];
    // A build writes five fields even if fewer were read, so a line with three fields gains two
    // tabs at its end.
    for (size_t I = 1; I < 5; ++I) Text += u'\t' + Fields[I];
    if (Rest != WideString::npos) Text += Line.substr(Rest);
    Property.SetAsText(Text);
  }
  Property.SetHandled();
}

// One line of "CustomColors.Strings": the colour's name up to "=", then its value.
void TRadControl::ReadCustomColorLine(TVclProperty& Property) {
  const WideString Line = Property.GetAsText();
  const size_t Equals = Line.find(u'=');
  // Without "=" the whole line is the name, since substr then takes everything.
  const WideString Name = Line.substr(0, Equals);
  TStringLink* Link = SetStringLink(IndexedName("CustomColor[%d]", Property.ItemIndex), Name);
  if (Property.IsBuilding() && Link->HasTranslation())
    Property.SetAsText(Link->GetLocalizedText() + (Equals == WideString::npos ? WideString() : Line.substr(Equals)));
  Property.SetHandled();
}

}  // namespace ql
