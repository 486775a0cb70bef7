#include "views/grid_search.h"

#include <unicode/uchar.h>

#include "core/text_primitives.h"

#include "document/fields.h"
#include "document/rows.h"
#include "document/typed_fields.h"

namespace ql {

namespace {

// One unit lower-cased; ASCII without a table look-up, as most texts of a project are.
inline char16_t LowerUnit(char16_t C) {
  if (C < 0x80) return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C;
  return static_cast<char16_t>(u_tolower(C));
}

}  // namespace

TGridTextMatcher::TGridTextMatcher(WideStringView FindText, TSearchOptions Options)
    : FFind(FindText),
      FCaseSensitive(Options.Contains(soCaseSensitive)),
      FWhole(Options.Contains(soWholeStringOnly)) {
  if (!FCaseSensitive)
    for (char16_t& C : FFind) C = LowerUnit(C);
  if (FFind.empty()) return;
  FFirst = FFind.front();
  FFirstUpper = FFirst >= u'a' && FFirst <= u'z' ? static_cast<char16_t>(FFirst - 32) : FFirst;
  FLast = FFind.back();
}

inline bool TGridTextMatcher::SameAt(WideStringView Text, size_t At) const {
  for (size_t K = 0; K < FFind.size(); ++K)
    if (LowerUnit(Text[At + K]) != FFind[K]) return false;
  return true;
}

size_t TGridTextMatcher::FindFrom(WideStringView Text, size_t From) const {
  if (FFind.empty() || Text.size() < FFind.size() || From > Text.size() - FFind.size()) return WideStringView::npos;
  if (FWhole)
    return From == 0 && Text.size() == FFind.size() && (FCaseSensitive ? Text == FFind : SameAt(Text, 0))
               ? 0
               : WideStringView::npos;
  // The places where the text may start are found a block of units at a time; the last unit is
  // compared before the rest. A text over two cache lines asks for the second one at once, not
  // after the first.
  const char16_t* const Begin = Text.data();
  __builtin_prefetch(Begin + Text.size() - 1);
  const char16_t* const End = Begin + (Text.size() - FFind.size()) + 1;
  const size_t Tail = FFind.size() - 1;
  if (FCaseSensitive) {
    for (const char16_t* P = Begin + From; P < End && (P = FindUnit(P, static_cast<size_t>(End - P), FFirst)); ++P)
      if (P[Tail] == FLast && WideStringView(P, FFind.size()) == FFind) return static_cast<size_t>(P - Begin);
    return WideStringView::npos;
  }
  // An ASCII unit starts a match only as the first unit or its capital; any other unit is
  // lower-cased first.
  for (const char16_t* P = Begin + From; (P = FindEitherOrNonAscii(P, End, FFirst, FFirstUpper)) < End; ++P) {
    if (*P >= 0x80 && LowerUnit(*P) != FFirst) continue;
    const auto At = static_cast<size_t>(P - Begin);
    if (LowerUnit(P[Tail]) == FLast && SameAt(Text, At)) return At;
  }
  return WideStringView::npos;
}

bool TGridTextMatcher::Matches(WideStringView Text) const { return FindFrom(Text, 0) != WideStringView::npos; }

WideString TGridTextMatcher::Replace(WideStringView Text, WideStringView Replacement, int& Count) const {
  Count = 0;
  WideString Result;
  size_t Done = 0;
  for (size_t At = FindFrom(Text, 0); At != WideStringView::npos; At = FindFrom(Text, At + FFind.size())) {
    Result.append(Text.substr(Done, At - Done));
    Result.append(Replacement);
    Done = At + FFind.size();
    ++Count;
  }
  if (Count == 0) return WideString(Text);
  Result.append(Text.substr(Done));
  return Result;
}

size_t TGridTextMatcher::FindLast(WideStringView Text, size_t End) const {
  size_t Last = WideStringView::npos;
  for (size_t At = FindFrom(Text, 0); At != WideStringView::npos && At + FFind.size() <= End;
       At = FindFrom(Text, At + FFind.size()))
    Last = At;
  return Last;
}

WideStringView FieldDisplayText(const TField* Field, WideString& Buffer) {
  if (!Field) return {};
  if (&Field->ClassType() == &TStringField::StaticClass()) return static_cast<const TStringField*>(Field)->GetTextView(Buffer);
  Buffer = Field->GetDisplayText();
  return Buffer;
}

bool IsTranslationEmpty(const TRow& Row, int LanguageIndex) {
  if (LanguageIndex < 0 || LanguageIndex >= Row.GetTranslationCount()) return true;
  const TField* Value = Row.GetTranslation(LanguageIndex)->GetValue();
  if (!Value || Value->IsNull()) return true;
  // Only a text can be empty and not null; every other kind shows a value.
  if (!Value->IsString()) return false;
  const auto* Text = &Value->ClassType() == &TStringField::StaticClass() ? static_cast<const TStringField*>(Value)
                                                                           : dynamic_cast<const TStringField*>(Value);
  return Text && Text->IsTextEmpty();
}

bool RowNeedsWork(const TRow& Row, int LanguageIndex, TRowWork Work) {
  if (!Row.GetEnabled() || LanguageIndex < 0 || LanguageIndex >= Row.GetTranslationCount()) return false;
  const TTranslation* Translation = Row.GetTranslation(LanguageIndex);
  if (Translation->GetHidden()) return false;
  if (Work == rwUntranslated) return IsTranslationEmpty(Row, LanguageIndex);
  // A translation without text is not translated, whatever status it keeps (a comment's).
  return Translation->GetStatus() < tsTranslated || IsTranslationEmpty(Row, LanguageIndex);
}

}  // namespace ql
