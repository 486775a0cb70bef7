/*
 * Compares a string row's native text with its translation, one rule per class. ValidateRow points
 * FNative and FTranslation at the row's two texts, calls the rule's CheckRow, and passes the
 * object to the Validator when the rule clears OK. The views hold only for that check, so messages
 * read the texts again through Row. Fix fills the views anew from the row, lets FixText edit a
 * separate string, and hands the old and new text to the Validator. Rules that need more than the
 * row for their message keep it in a member (Symbol, Fault, HotkeyChar), which CheckRow sets and
 * Assign must copy.
 */
#include "document/row_validations.h"

#include "core/exceptions.h"
#include "core/format.h"
#include "core/text_primitives.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "document/targets.h"

namespace ql {

namespace {

// Every check scans the texts of every row: the scans below take several units a step.

// 1-based position of the first occurrence, 0 when absent (1 for an empty Sub).
size_t Pos(WideStringView Sub, WideStringView Text) {
  if (Sub.empty()) return 1;
  const char16_t* const Start = Text.data();
  const char16_t* P = Start;
  const char16_t* const Last = Start + Text.size();  // past the last place Sub may start, plus its size
  // This test keeps the unsigned subtraction below from wrapping, and the search covers only
  // starts where Sub still fits. For "..." in "Wait..." there are 7 - 3 + 1 = 5 such starts; the
  // dot at index 4 matches and the result is 5.
  while (size_t(Last - P) >= Sub.size()) {
    P = FindUnit(P, size_t(Last - P) - Sub.size() + 1, Sub[0]);
    if (!P) return 0;
    if (WideStringView(P, Sub.size()) == Sub) return size_t(P - Start) + 1;
    ++P;
  }
  return 0;
}

// The first Ch's index, npos when absent.
size_t Find(WideStringView Text, char16_t Ch) {
  const char16_t* P = FindUnit(Text.data(), Text.size(), Ch);
  // Callers may add 1 to the result: npos + 1 wraps to 0, which THotkeyPositionValidation relies
  // on.
  return P ? size_t(P - Text.data()) : WideStringView::npos;
}

bool Contains(WideStringView Text, char16_t Ch) { return ContainsUnit(Text.data(), Text.size(), Ch); }

size_t CountChar(WideStringView Text, char16_t Ch) { return CountUnit(Text.data(), Text.size(), Ch); }

// Only the plain space counts, not tabs or other white space. A text of nothing but spaces counts
// in full here and again in TrailingBlanks.
size_t LeadingBlanks(WideStringView Text) {
  size_t Count = 0;
  while (Count < Text.size() && Text[Count] == u' ') ++Count;
  return Count;
}

size_t TrailingBlanks(WideStringView Text) {
  size_t Count = 0;
  while (Count < Text.size() && Text[Text.size() - 1 - Count] == u' ') ++Count;
  return Count;
}

// Asked several times for every row: the code is compared where it is kept.
bool IsJapanese(const TLanguage* Language) { return Language && Language->LanguageRef() == "ja"; }

// The text of a string row's field; empty for any other row.
WideString StringRowText(const TRow* Row, const TField* Field) {
  if (!Row || !Field || Row->IsNativeMissing() || !Row->IsStringRow()) return {};
  return Field->GetText();
}

// Where a field's text is read: the string field's own (widened into Copy when held in one byte a
// unit), else a copy in Copy (whose room is used again); an absent field reads as empty.
WideStringView TakeText(WideString& Copy, const TField* Field) {
  // The class must be exactly TStringField; a field of a derived class goes through GetText below.
  // The returned view may look into the field or into Copy, so neither may change while it is in
  // use.
  if (Field && &Field->ClassType() == &TStringField::StaticClass())
    return static_cast<const TStringField*>(Field)->GetTextView(Copy);
  if (!Field)
    Copy.clear();
  else
    Copy = Field->GetText();
  return Copy;
}

}  // namespace

// ---- TRowValidation -------------------------------------------------------------------------

void TRowValidation::Assign(const TQlObject& Source) {
  TValidation::Assign(Source);
  // Only the row pointer is copied. The views stay behind, since they could point into the other
  // object's copies.
  if (const auto* Other = dynamic_cast<const TRowValidation*>(&Source)) Row = Other->Row;
}

TTarget* TRowValidation::GetTarget() const { return Row ? Row->GetTarget() : nullptr; }

WideString TRowValidation::GetNativeText() const { return Row ? StringRowText(Row, Row->GetNative()) : WideString(); }

WideString TRowValidation::GetTranslationText() const {
  return Row ? StringRowText(Row, Row->GetCurrentTranslationValue()) : WideString();
}

WideString TRowValidation::GetTranslationPreview() const {
  const WideString Text = GetTranslationText();
  if (Text.empty()) return {};
  // Without a line break find_first_of gives npos and substr takes the whole text. "Save\r\nfile"
  // becomes "Save...", and a text that starts with a break becomes just "...".
  WideString Line = Text.substr(0, Text.find_first_of(u"\r\n"));
  if (Line.size() > 80) Line.resize(80);
  return Line + u"...";
}

TLanguage* TRowValidation::GetNativeLanguage() const {
  TDocument* Document = GetDocument();
  return Document ? Document->GetNativeLanguage() : nullptr;
}

TLanguage* TRowValidation::GetCurrentLanguage() const {
  TDocument* Document = GetDocument();
  return Document ? Document->GetCurrentLanguage() : nullptr;
}

void TRowValidation::ValidateRow(TRow& ARow) {
  // Set before the tests below, because CheckRow and the text getters work on Row; it therefore
  // changes for skipped rows too.
  Row = &ARow;
  if (Row->IsNativeMissing() || !Row->IsStringRow()) return;
  FNative = TakeText(FNativeCopy, Row->GetNative());
  // A row with an empty native text is never checked, so the rules can count on a non-empty
  // RowNative here.
  if (!FNative.empty()) {
    FTranslation = TakeText(FTranslationCopy, Row->GetCurrentTranslationValue());
    bool OK = true;
    CheckRow(OK);
    if (!OK && Validator) Validator->AddResult(*this);
  }
  // The views may point into the row's fields, whose texts can change after the check, so they are
  // dropped. The copies keep their room for the next row.
  FNative = FTranslation = {};
}

// The view is made to look at the copy, whose room serves the next rows too.
const WideString& TRowValidation::RowNativeString() {
  // Equal data and size mean the view already looks at the copy, so a second call in the same
  // check copies nothing.
  if (FNative.data() != FNativeCopy.data() || FNative.size() != FNativeCopy.size()) FNative = FNativeCopy.assign(FNative);
  return FNativeCopy;
}

const WideString& TRowValidation::RowTranslationString() {
  if (FTranslation.data() != FTranslationCopy.data() || FTranslation.size() != FTranslationCopy.size())
    FTranslation = FTranslationCopy.assign(FTranslation);
  return FTranslationCopy;
}

void TRowValidation::FixText(WideString&) {}

// With no row or no document there is nothing to look exclusions up in, so the fix is allowed.
// Otherwise three things can forbid it: this rule excluded for the row's relative context, the
// row's full context path, or its native text.
bool TRowValidation::MayFix() const {
  const TDocument* Document = GetDocument();
  if (!Row || !Document) return true;
  const WideString Context = Row->GetRelativeContext();
  if (Document->GetExcludedValidations()->Find(&ClassType(), Context)) return false;
  return !Document->IsExcludedContext(Row->GetContextPath()) && !Document->IsExcludedText(GetNativeText());
}

void TRowValidation::Fix() {
  if (Fixed || !CanFix() || !Row || !MayFix()) return;
  // ValidateRow left the views empty, and the FixText overrides read RowNative. The string is
  // assigned first and the view then taken from it, so both stay valid while FixText runs.
  FNative = FNativeCopy = GetNativeText();
  FTranslation = FTranslationCopy = GetTranslationText();
  // An empty translation is left alone and the result is not marked as fixed.
  if (FTranslationCopy.empty()) return;
  // FixText gets its own string, so FTranslationCopy still holds the old text that
  // WriteTranslation takes beside the new one.
  WideString Text = FTranslationCopy;
  FixText(Text);
  if (Validator) Validator->WriteTranslation(*Row, FTranslationCopy, Text, Utf8ToWide(GetName()));
  MarkFixed();
  InvalidateView();
}

void TRowValidation::Show() {
  if (TDocument* Document = GetDocument()) Document->GotoRow(Row, true, 7, true);
}

// ---- The rules ------------------------------------------------------------------------------

AnsiString TTranslationValidation::GetName() const { return res::SValTranslationName; }
WideString TTranslationValidation::GetMessage() const { return Format(res::SValTranslationMessage, {GetNativeText()}); }

void TTranslationValidation::CheckRow(bool& OK) {
  // A disabled row may stay untranslated. This is the one rule here that reports an empty
  // translation as such; the others pass over it.
  if (Row->GetEnabled() && RowTranslation().empty()) OK = false;
}

AnsiString TFormatValidation::GetName() const { return res::SValFormatName; }
WideString TFormatValidation::GetMessage() const { return Format(res::SValFormatMessage, {GetTranslationText()}); }

void TFormatValidation::CheckRow(bool& OK) {
  if (RowTranslation().empty() || Row->GetMessageString() == msNo) return;
  const TTarget* Target = Row->GetTarget();
  if (!Target) return;
  const WideString& Native = RowNativeString();
  const WideString& Translation = RowTranslationString();
  std::vector<WideString> NativeItems;
  std::vector<WideString> TranslationItems;
  // A native text the target's syntax cannot read has no placeholders to compare; a translation
  // it cannot read is inconsistent with a native text it can.
  try {
    // With msAutomatic a native text without placeholders ends the check. With any other setting
    // that gets this far the comparison goes on, so placeholders found only in the translation are
    // reported.
    if (Row->GetMessageString() == msAutomatic && Target->CountFormatItems(Native) <= 0) return;
    Target->GetFormatItems(Native, NativeItems);
  } catch (const Exception&) {
    return;
  }
  try {
    Target->GetFormatItems(Translation, TranslationItems);
  } catch (const Exception&) {
    OK = false;
    return;
  }
  if (NativeItems.size() != TranslationItems.size()) {
    OK = false;
    return;
  }
  // Items are compared without regard to order, but each translation item can be used once. "%s",
  // "%d" against "%d", "%s" passes; "%s", "%s" against "%s", "%d" fails, because the second "%s"
  // finds its only partner taken. As the counts are equal, a full match leaves no extra item over.
  std::vector<bool> Matched(TranslationItems.size(), false);
  for (const WideString& Item : NativeItems) {
    bool Found = false;
    for (size_t I = 0; I < TranslationItems.size() && !Found; ++I) {
      if (Matched[I] || TranslationItems[I] != Item) continue;
      Matched[I] = true;
      Found = true;
    }
    if (!Found) {
      OK = false;
      return;
    }
  }
}

AnsiString TNewLineValidation::GetName() const { return res::SValNewLineName; }
WideString TNewLineValidation::GetMessage() const { return Format(res::SValNewLineMessage, {GetTranslationPreview()}); }

void TNewLineValidation::CheckRow(bool& OK) {
  if (RowTranslation().empty()) return;
  // Carriage returns and line feeds are counted apart, so "\r\n" against "\n" is reported: one 13
  // against none. Where the breaks stand is not compared.
  if (CountChar(RowNative(), 13) != CountChar(RowTranslation(), 13) ||
      CountChar(RowNative(), 10) != CountChar(RowTranslation(), 10))
    OK = false;
}

AnsiString TWhiteSpaceValidation::GetName() const { return res::SValWhiteSpaceName; }
WideString TWhiteSpaceValidation::GetMessage() const { return Format(res::SValWhiteSpaceMessage, {GetTranslationText()}); }

void TWhiteSpaceValidation::CheckRow(bool& OK) {
  if (RowTranslation().empty()) return;
  if (LeadingBlanks(RowNative()) != LeadingBlanks(RowTranslation()) ||
      TrailingBlanks(RowNative()) != TrailingBlanks(RowTranslation()))
    OK = false;
}

// Brings the blanks at both ends to the native's counts. With native "  Name " and text "Nom  ",
// two spaces go in front and one of the two at the end is cut, giving "  Nom ".
void TWhiteSpaceValidation::FixText(WideString& Text) {
  const size_t NativeLeading = LeadingBlanks(RowNative());
  const size_t Leading = LeadingBlanks(Text);
  if (Leading < NativeLeading)
    Text.insert(0, NativeLeading - Leading, u' ');
  else
    Text.erase(0, Leading - NativeLeading);
  const size_t NativeTrailing = TrailingBlanks(RowNative());
  // Counted only after the leading blanks are settled. In an all-blank text the same spaces count
  // at both ends, and an earlier count could exceed the size left and make the resize below wrap.
  const size_t Trailing = TrailingBlanks(Text);
  if (Trailing < NativeTrailing)
    Text.append(NativeTrailing - Trailing, u' ');
  else
    Text.resize(Text.size() - (Trailing - NativeTrailing));
}

AnsiString TTabValidation::GetName() const { return res::SValTabName; }
WideString TTabValidation::GetMessage() const {
  return Format(res::SValTabMessage, {GetNativeText(), GetTranslationText()});
}

void TTabValidation::CheckRow(bool& OK) {
  // Works one way and only on presence: a tab that only the translation has, or a different number
  // of tabs, passes.
  if (!RowTranslation().empty() && Contains(RowNative(), u'\t') && !Contains(RowTranslation(), u'\t')) OK = false;
}

void TSymbolValidation::Assign(const TQlObject& Source) {
  TRowValidation::Assign(Source);
  if (const auto* Other = dynamic_cast<const TSymbolValidation*>(&Source)) Symbol = Other->Symbol;
}

AnsiString TSymbolValidation::GetName() const { return res::SValSymbolName; }
WideString TSymbolValidation::GetMessage() const {
  return Format(res::SValSymbolMessage, {GetTranslationText(), WideString(1, Symbol)});
}

void TSymbolValidation::CheckRow(bool& OK) {
  const TDocument* Document = GetDocument();
  if (RowTranslation().empty() || !Document) return;
  // The loop does not stop at the first hit. When several symbols are missing, Symbol ends as the
  // last of them in SymbolChars order, and the row still gives one result.
  for (char16_t Ch : Document->SymbolChars) {
    if (Contains(RowNative(), Ch) && !Contains(RowTranslation(), Ch)) {
      Symbol = Ch;
      OK = false;
    }
  }
}

// ---- Endings --------------------------------------------------------------------------------

void TMissingStringValidation::Assign(const TQlObject& Source) {
  TRowValidation::Assign(Source);
  if (const auto* Other = dynamic_cast<const TMissingStringValidation*>(&Source)) Fault = Other->Fault;
}

AnsiString TMissingStringValidation::GetName() const {
  // One class reports under two names; Fault tells which, and a value above 1 gives an empty name
  // and message.
  if (Fault == 0) return GetMissingName();
  if (Fault == 1) return GetExtraName();
  return {};
}

WideString TMissingStringValidation::GetMessage() const {
  if (Fault > 1) return {};
  // Index 0 is the language's preferred ending, the same one FixText appends.
  const WideString Ending = GetEnding(GetCurrentLanguage(), 0);
  return Format(Fault == 0 ? res::SValMissingEndingMessage : res::SValExtraEndingMessage,
                {GetTranslationText(), Ending});
}

bool TMissingStringValidation::HasEnding(WideStringView Text, const TLanguage* Language,
                                         const TLanguage* OtherLanguage, WideStringView OtherText) const {
  for (int I = 0; I < GetEndingCount(Language); ++I) {
    const WideString Ending = GetEnding(Language, I);
    // Pos finds the first occurrence, and that one must stand at the very end. "Wait..." has its
    // first "." at 5, not 7, so the period rule ignores it, while "..." is found at 5 = 7 - 3 + 1
    // and the periods rule accepts it. "Save. Close." fails the period test the same way.
    const size_t P = Pos(Ending, Text);
    if (P == 0) continue;
    if (P != Text.size() - Ending.size() + 1) return false;
    // Any ending of the other language, anywhere in the other text, is enough to call the pair
    // consistent.
    for (int J = 0; J < GetEndingCount(OtherLanguage); ++J)
      if (Pos(GetEnding(OtherLanguage, J), OtherText) != 0) return false;
    return true;
  }
  return false;
}

void TMissingStringValidation::CheckRow(bool& OK) {
  if (RowTranslation().empty()) return;
  const TLanguage* Native = GetNativeLanguage();
  const TLanguage* Current = GetCurrentLanguage();
  // Fault is set together with OK, because the name and the message depend on it. At most one
  // branch can apply: each needs the other text to hold no ending at all.
  if (HasEnding(RowNative(), Native, Current, RowTranslation())) {
    Fault = 0;
    OK = false;
  } else if (HasEnding(RowTranslation(), Current, Native, RowNative())) {
    Fault = 1;
    OK = false;
  }
}

void TMissingStringValidation::FixText(WideString& Text) {
  const TLanguage* Native = GetNativeLanguage();
  const TLanguage* Current = GetCurrentLanguage();
  const WideString Ending = GetEnding(Current, 0);
  // The texts are judged again instead of trusting Fault. Native "Name:" with "Nom" gives "Nom:";
  // native "Name" with "Nom:" gives "Nom".
  if (HasEnding(RowNative(), Native, Current, Text))
    Text += Ending;
  else if (HasEnding(Text, Current, Native, RowNative()))
    Text.resize(Text.size() >= Ending.size() ? Text.size() - Ending.size() : 0);
}

AnsiString TPeriodValidation::GetMissingName() const { return res::SValPeriodName; }
AnsiString TPeriodValidation::GetExtraName() const { return res::SValExtraPeriodName; }
int TPeriodValidation::GetEndingCount(const TLanguage* Language) const { return IsJapanese(Language) ? 2 : 1; }
// Japanese lists the full-width mark first and the ASCII one second, so both are recognised but
// the full-width one is added by a fix. Other languages have only the ASCII mark.
WideString TPeriodValidation::GetEnding(const TLanguage* Language, int Index) const {
  return IsJapanese(Language) && Index == 0 ? u"\u3002" : u".";
}

AnsiString TPeriodsValidation::GetMissingName() const { return res::SValPeriodsName; }
AnsiString TPeriodsValidation::GetExtraName() const { return res::SValExtraPeriodsName; }
int TPeriodsValidation::GetEndingCount(const TLanguage*) const { return 1; }
// Three separate full stops; the single character U+2026 does not match.
WideString TPeriodsValidation::GetEnding(const TLanguage*, int) const { return u"..."; }

AnsiString TColonValidation::GetMissingName() const { return res::SValColonName; }
AnsiString TColonValidation::GetExtraName() const { return res::SValExtraColonName; }
int TColonValidation::GetEndingCount(const TLanguage* Language) const { return IsJapanese(Language) ? 2 : 1; }
WideString TColonValidation::GetEnding(const TLanguage* Language, int Index) const {
  return IsJapanese(Language) && Index == 0 ? u"\uFF1A" : u":";
}

// ---- Hotkeys --------------------------------------------------------------------------------

size_t HotkeyAmpersand(WideStringView Text) {
  // In "Save & E&xit" the "&" at 5 is skipped for the space after it and 8 is returned. A doubled
  // "&&" is returned too, so callers that care must look at the next character.
  for (size_t P = Text.find(u'&'); P != WideStringView::npos; P = Text.find(u'&', P + 1))
    if (P + 1 < Text.size() && Text[P + 1] != u' ') return P;
  return WideStringView::npos;
}

bool HasUnmatchedHotkey(WideStringView Text, WideStringView Other) {
  const size_t P = HotkeyAmpersand(Text);
  if (P == WideString::npos) return false;
  // P + 1 is in range, since HotkeyAmpersand returns only an "&" with something after it. "&&" in
  // Other counts as a possible marker, so "&Save" against "A && B" is not reported.
  return Text[P + 1] != u'&' && HotkeyAmpersand(Other) == WideStringView::npos;
}

AnsiString THotkeyCountValidation::GetName() const { return res::SValHotkeyCountName; }

WideString THotkeyCountValidation::GetMessage() const {
  const WideString Native = GetNativeText();
  // A reported row has a possible marker on one side only, so looking at the native text tells
  // which side lacks it.
  return Format(HotkeyAmpersand(Native) != WideStringView::npos ? res::SValNoHotkeyMessage : res::SValExtraHotkeyMessage,
                {Native, GetTranslationText()});
}

void THotkeyCountValidation::CheckRow(bool& OK) {
  if (RowTranslation().empty()) return;
  if (HasUnmatchedHotkey(RowNative(), RowTranslation()) || HasUnmatchedHotkey(RowTranslation(), RowNative()))
    OK = false;
}

WideString THotkeyCountValidation::AddHotkey(const WideString& Text) {
  const size_t P = Text.find(u'(');
  // Only the first "(" is tried, and it must enclose exactly one character. "Open (all)" has "l"
  // two places on, so it becomes "&Open (all)". The size test keeps P + 2 inside the text.
  if (P != WideString::npos && P + 2 < Text.size() && Text[P + 2] == u')') {
    WideString Result = Text;
    Result.insert(P + 1, 1, u'&');
    return Result;
  }
  return u"&" + Text;
}

void THotkeyCountValidation::FixText(WideString& Text) {
  if (HasUnmatchedHotkey(RowNative(), Text)) {
    Text = AddHotkey(Text);
  } else if (HasUnmatchedHotkey(Text, RowNative())) {
    // "&&" is a literal ampersand and stays; any other marker goes. An "&" before a space and
    // one at the end (not scanned) mark nothing and stay.
    WideString Result;
    size_t I = 0;
    // The loop needs a following character to judge each "&". Pairs are copied in one step, so the
    // second half of "&&" is not taken for a marker: "&Save && E&xit" becomes "Save && Exit".
    while (I + 1 < Text.size()) {
      if (Text[I] == u'&' && (Text[I + 1] == u'&' || Text[I + 1] == u' ')) {
        Result += Text.substr(I, 2);
        I += 2;
      } else if (Text[I] == u'&') {
        ++I;
      } else {
        Result += Text[I++];
      }
    }
    if (I < Text.size()) Result += Text[I];
    Text = std::move(Result);
  }
}

void THotkeyCharacterValidation::Assign(const TQlObject& Source) {
  TRowValidation::Assign(Source);
  if (const auto* Other = dynamic_cast<const THotkeyCharacterValidation*>(&Source)) HotkeyChar = Other->HotkeyChar;
}

AnsiString THotkeyCharacterValidation::GetName() const { return res::SValHotkeyCharacterName; }

WideString THotkeyCharacterValidation::GetMessage() const {
  // Control characters cannot be shown as such, so a tab appears as "#9".
  const WideString Shown = HotkeyChar > 31 ? WideString(1, HotkeyChar) : Format(u"#%d", {static_cast<int>(HotkeyChar)});
  return Format(res::SValHotkeyCharacterMessage, {Shown, GetTranslationText()});
}

void THotkeyCharacterValidation::CheckRow(bool& OK) {
  // Only a native with a hotkey asks for one ("& " marks none); the translation's marker is its
  // first "&" that may mark one, else its first "&" at all (a blank after it is the fault).
  if (RowTranslation().empty() || HotkeyAmpersand(RowNative()) == WideStringView::npos) return;
  size_t P = HotkeyAmpersand(RowTranslation());
  // Catches a translation such as "File & Edit", whose only "&" marks nothing: Find gives 5, the
  // next character is a space, and the row is reported.
  if (P == WideStringView::npos) P = Find(RowTranslation(), u'&');
  // An "&" at the very end has no character to judge; THotkeyPositionValidation looks for that
  // case.
  if (P == WideString::npos || P + 1 >= RowTranslation().size()) return;
  HotkeyChar = RowTranslation()[P + 1];
  if (HotkeyChar == u' ' || HotkeyChar == u'_' || HotkeyChar < 32) OK = false;
}

AnsiString THotkeyPositionValidation::GetName() const { return res::SValHotkeyPositionName; }

WideString THotkeyPositionValidation::GetMessage() const {
  const WideString Translation = GetTranslationText();
  if (!Translation.empty()) return Format(res::SValTranslationHotkeyPositionMessage, {Translation});
  return Format(res::SValNativeHotkeyPositionMessage, {GetNativeText()});
}

void THotkeyPositionValidation::CheckRow(bool& OK) {
  const size_t P = Find(RowNative(), u'&');
  if (P == WideString::npos) return;
  // The native text is judged even when there is no translation. Only its first "&" counts, and
  // without one the translation is not looked at either.
  if (P + 1 == RowNative().size()) {
    OK = false;
    return;
  }
  // When the translation has no "&", npos + 1 wraps to 0 and cannot equal the size of a non-empty
  // text. "Salva&" gives 5 + 1 = 6, its size, and is reported.
  if (!RowTranslation().empty() && Find(RowTranslation(), u'&') + 1 == RowTranslation().size()) OK = false;
}

void RegisterRowValidations() {
  // Only concrete classes are listed; the abstract bases TRowValidation, TMissingStringValidation
  // and THotkeyValidation stay out. The list's order is the order of registration.
  for (const TQlClass* Class :
       {&TTranslationValidation::StaticClass(), &TFormatValidation::StaticClass(), &TNewLineValidation::StaticClass(),
        &TWhiteSpaceValidation::StaticClass(), &TTabValidation::StaticClass(), &TSymbolValidation::StaticClass(),
        &TPeriodValidation::StaticClass(), &TPeriodsValidation::StaticClass(), &TColonValidation::StaticClass(),
        &THotkeyCountValidation::StaticClass(), &THotkeyCharacterValidation::StaticClass(),
        &THotkeyPositionValidation::StaticClass()})
    ValidationFactory().Register(Class);
}

}  // namespace ql
