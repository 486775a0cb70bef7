/*
 * Holds the tables that tie the translation enumerations to names, display texts, input method
 * modes and row marks, and two XML-backed settings objects built on them. Names, texts and modes
 * are looked up by ordinal, so parallel tables must change together. The filter keeps status sets,
 * two options and a sorted list of native texts; one attribute table drives both its writing and
 * its reading. The input method settings hold one choice per language and go through the
 * enumeration names when written or read.
 */
#include "core/translation_enums.h"

#include "core/core_strings.h"
#include "core/enum_names.h"
#include "core/xml_tag.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <utility>

namespace ql {

// In these functions the position of a string is the ordinal it names, so the order must follow
// the enumeration. The local static is built on the first call, which keeps it usable from the
// initialisers of other static objects.
const TEnumNames& BooleanFilterNames() {
  static const TEnumNames Names{"bfBoth", "bfTrue", "bfFalse"};
  return Names;
}
const TEnumNames& MessageStringNames() {
  static const TEnumNames Names{"msAutomatic", "msYes", "msNo"};
  return Names;
}
const TEnumNames& TranslationStatusNames() {
  static const TEnumNames Names{"tsNotReady", "tsBestGuess", "tsAutoTranslated", "tsTranslated", "tsQAed", "tsReady"};
  return Names;
}
const TEnumNames& TranslationPriorityNames() {
  static const TEnumNames Names{"tpLow", "tpNormal", "tpHigh"};
  return Names;
}
const TEnumNames& RowStatusNames() {
  static const TEnumNames Names{"rsNew", "rsUnused", "rsInUse", "rsChanged"};
  return Names;
}
const TEnumNames& TranslationOverwriteNames() {
  static const TEnumNames Names{"toNever", "toStatus", "toPrompt", "toAlways"};
  return Names;
}
// The ordinals here also index ImeModeTexts, so a mode added in one place needs its entry at the
// same position in the other.
const TEnumNames& ImeModeNames() {
  static const TEnumNames Names{"imDefault", "imInherit", "imNone", "imOn", "imOff", "imDisable", "imAlphaFull",
                                "imAlphaHalf", "imChinese", "imHiragana", "imKatakanaFull", "imKatakanaHalf",
                                "imHangulFull", "imHangulHalf"};
  return Names;
}
const TEnumNames& ReadingOrderNames() {
  static const TEnumNames Names{"rorDefault", "rorInherit", "rorLeftToRight", "rorRightToLeft"};
  return Names;
}
// TImeModes passes these names to WriteEnum and ReadEnumValue for both simplified and traditional
// Chinese, so a change here touches two attributes.
const TEnumNames& ChineseImeNames() {
  static const TEnumNames Names{"ciIgnore", "ciInherit", "ciNone", "ciOn", "ciOff", "ciDisable", "ciChinese"};
  return Names;
}
const TEnumNames& JapaneseImeNames() {
  static const TEnumNames Names{"jiIgnore", "jiInherit", "jiNone", "jiOn", "jiOff", "jiDisable",
                                "jiHiragana", "jiKatakanaFull", "jiKatakanaHalf", "jiAlphaFull", "jiAlphaHalf"};
  return Names;
}
const TEnumNames& KoreanImeNames() {
  static const TEnumNames Names{"kiIgnore", "kiInherit", "kiNone", "kiOn", "kiOff", "kiDisable",
                                "kiHangulFull", "kiHangulHalf", "kiAlphaFull", "kiAlphaHalf"};
  return Names;
}

// Each text array runs parallel to the names list of its enumeration: RowStatusTexts[1] belongs to
// "rsUnused". An entry inserted in only one of the two would shift the ones after it.
const char16_t* const MessageStringTexts[3] = {res::SMsAutomatic, res::SMsYes, res::SMsNo};
const char16_t* const TranslationStatusTexts[6] = {res::STsNotReady,   res::STsBestGuess, res::STsAutoTranslated,
                                                   res::STsTranslated, res::STsQAed,      res::STsReady};
const char16_t* const TranslationPriorityTexts[3] = {res::STpLow, res::STpNormal, res::STpHigh};
const char16_t* const RowStatusTexts[4] = {res::SRsNew, res::SRsUnused, res::SRsInUse, res::SRsChanged};
const char16_t* const ImeModeTexts[14] = {
    res::SImDefault,   res::SImParent,    res::SImNone,        res::SImOn,           res::SImOff,
    res::SImDisable,   res::SImAlphaFull, res::SImAlphaHalf,   res::SImChinese,      res::SImHiragana,
    res::SImKatakanaFull, res::SImKatakanaHalf, res::SImHangulFull, res::SImHangulHalf};
// The first two texts are shared with the input method modes; only the two directions have texts
// of their own.
const char16_t* const ReadingOrderTexts[4] = {res::SImDefault, res::SImParent, res::SRorLeftToRight,
                                              res::SRorRightToLeft};
// The Ignore value at ordinal 0 is shown with the "do not localize" text in all three language
// arrays.
const char16_t* const ChineseImeTexts[7] = {res::SImDoNotLocalize, res::SImParent, res::SImNone,   res::SImOn,
                                            res::SImOff,           res::SImDisable, res::SImChinese};
const char16_t* const JapaneseImeTexts[11] = {
    res::SImDoNotLocalize, res::SImParent,       res::SImNone,          res::SImOn,
    res::SImOff,           res::SImDisable,      res::SImHiragana,      res::SImKatakanaFull,
    res::SImKatakanaHalf,  res::SImAlphaFull,    res::SImAlphaHalf};
const char16_t* const KoreanImeTexts[10] = {res::SImDoNotLocalize, res::SImParent,     res::SImNone,
                                            res::SImOn,            res::SImOff,        res::SImDisable,
                                            res::SImHangulFull,    res::SImHangulHalf, res::SImAlphaFull,
                                            res::SImAlphaHalf};

namespace {

// These three tables are indexed by the language's own enumeration. Entries 3 and 6 here both give
// imOn, so a mode does not lead back to a single Chinese value.
constexpr TQlImeMode kChineseModes[] = {imDefault, imInherit, imNone, imOn, imOff, imDisable, imOn};
constexpr TQlImeMode kJapaneseModes[] = {imDefault, imInherit,      imNone,         imOn,        imOff,      imDisable,
                                         imHiragana, imKatakanaFull, imKatakanaHalf, imAlphaFull, imAlphaHalf};
constexpr TQlImeMode kKoreanModes[] = {imDefault,    imInherit,    imNone,      imOn,       imOff,
                                       imDisable,    imHangulFull, imHangulHalf, imAlphaFull, imAlphaHalf};

// N comes from the table, so the range test follows its length. Value is unsigned, so a negative
// input turns into a large number and fails the same test. In the Japanese table 6 gives
// imHiragana with Assigned true, 0 gives imDefault with Assigned false, and 1 counts as assigned
// although it means inherit.
template <size_t N>
void LookUpMode(const TQlImeMode (&Table)[N], unsigned Value, TQlImeMode& Mode, bool& Assigned) {
  // A value outside the enumeration (a corrupt byte) maps like the Ignore value.
  Assigned = Value != 0 && Value < N;
  Mode = Value < N ? Table[Value] : imDefault;
}

}  // namespace

void ChineseImeToImeMode(TChineseIme Value, TQlImeMode& Mode, bool& Assigned) {
  LookUpMode(kChineseModes, Value, Mode, Assigned);
}
void JapaneseImeToImeMode(TJapaneseIme Value, TQlImeMode& Mode, bool& Assigned) {
  LookUpMode(kJapaneseModes, Value, Mode, Assigned);
}
void KoreanImeToImeMode(TKoreanIme Value, TQlImeMode& Mode, bool& Assigned) {
  LookUpMode(kKoreanModes, Value, Mode, Assigned);
}

// Draws a small raised disc within a 4 by 4 area: highlight on the upper left edge, shadow on the
// remaining edge and a 2 by 2 fill in the middle.
TRowStatusMark CreateRowStatusMark(TColor Shadow, TColor Highlight, TColor Fill) {
  TRowStatusMark Mark;
  Mark.Empty = false;
  Mark.TransparentColor = clBtnFace;
  // Everything starts in the transparent colour, so the four corners that no later step paints let
  // the background show through.
  for (auto& Row : Mark.Pixels)
    for (auto& P : Row) P = clBtnFace;
  // Pixels is indexed row first, while the calls below give X before Y.
  auto Put = [&](int X, int Y, TColor C) { Mark.Pixels[Y][X] = C; };
  Put(1, 0, Highlight);
  Put(0, 1, Highlight);
  for (auto [X, Y] : {std::pair{2, 0}, {0, 2}, {3, 1}, {3, 2}, {1, 3}, {2, 3}}) Put(X, Y, Shadow);
  for (int Y = 1; Y <= 2; ++Y)
    for (int X = 1; X <= 2; ++X) Put(X, Y, Fill);
  return Mark;
}

const TRowStatusMark& RowStatusMarks(TRowStatus Status) {
  // Indexed by row status, with the colours given as shadow, highlight, fill. The third entry, for
  // rows in use, is a default-constructed mark and does not go through CreateRowStatusMark.
  static const TRowStatusMark Marks[4] = {
      CreateRowStatusMark(RGB(96, 96, 0), RGB(255, 255, 0), RGB(128, 128, 0)),
      CreateRowStatusMark(RGB(0, 0, 96), RGB(0, 0, 255), RGB(0, 0, 128)),
      TRowStatusMark{},
      CreateRowStatusMark(RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128)),
  };
  // The cast makes a negative status large, so one comparison catches both ends; values outside
  // the table get the mark of rsInUse.
  return Marks[static_cast<unsigned>(Status) < 4 ? Status : rsInUse];
}

// ---- TFilter ----------------------------------------------------------------------------------

namespace {

// Folds case by the Unicode default rules, independent of the user's language, and answers a
// negative, zero or positive number. Full folding can change lengths: "ß" equals "ss". The list of
// natives is sorted by this order, so searching and inserting must both use it.
int CompareNoCase(WideStringView A, WideStringView B) {
  UErrorCode Err = U_ZERO_ERROR;
  return u_strCaseCompare(reinterpret_cast<const UChar*>(A.data()), static_cast<int32_t>(A.size()),
                          reinterpret_cast<const UChar*>(B.data()), static_cast<int32_t>(B.size()),
                          U_FOLD_CASE_DEFAULT, &Err);
}

// std::lower_bound passes the list element first and the sought text second, so this one argument
// order is enough, and the text need not be copied into a WideString.
struct TNoCaseLess {
  bool operator()(const WideString& A, WideStringView B) const { return CompareNoCase(A, B) < 0; }
};

// Member holds an ordinal of one of two enumerations; RowStatus tells which one to cast it to.
struct TFilterAttribute {
  const char16_t* Name;
  bool RowStatus;  // else a translation status
  int Member;
  bool Default;
};

// A row added here is both written and read without further code. "unused" is the one status that
// is off by default.
constexpr TFilterAttribute kFilterAttributes[] = {
    {u"notready", false, tsNotReady, true},         {u"bestguess", false, tsBestGuess, true},
    {u"autotranslated", false, tsAutoTranslated, true}, {u"translated", false, tsTranslated, true},
    {u"qaed", false, tsQAed, true},                 {u"ready", false, tsReady, true},
    {u"new", true, rsNew, true},                    {u"unused", true, rsUnused, false},
    {u"inuse", true, rsInUse, true},                {u"changed", true, rsChanged, true},
};

}  // namespace

bool TFilter::HasNative(WideStringView Text) const {
  // Relies on FNatives being sorted by CompareNoCase, which AddNative keeps up. lower_bound finds
  // the first entry not less than Text, so equality still has to be tested.
  auto It = std::lower_bound(FNatives.begin(), FNatives.end(), Text, TNoCaseLess());
  return It != FNatives.end() && CompareNoCase(*It, Text) == 0;
}

void TFilter::AddNative(WideStringView Text) {
  auto It = std::lower_bound(FNatives.begin(), FNatives.end(), Text, TNoCaseLess());
  // The first spelling stays: after "Open", adding "OPEN" changes nothing.
  if (It != FNatives.end() && CompareNoCase(*It, Text) == 0) return;
  // It is the first entry greater than Text, so inserting before it keeps the list sorted.
  FNatives.insert(It, WideString(Text));
}

void TFilter::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class gives a null pointer, and then only the base class part is assigned.
  // FNatives is not among the copied fields, nor is it written or read as an attribute.
  if (auto* S = dynamic_cast<const TFilter*>(&Source)) {
    Statuses = S->Statuses;
    RowStatuses = S->RowStatuses;
    DoNotTranslate = S->DoNotTranslate;
    Duplicates = S->Duplicates;
  }
}

void TFilter::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  for (const TFilterAttribute& F : kFilterAttributes) {
    bool Value = F.RowStatus ? RowStatuses.Contains(static_cast<TRowStatus>(F.Member))
                             : Statuses.Contains(static_cast<TTranslationStatus>(F.Member));
    // The default passed here is the one ReadFromTag falls back on. The two must agree, or an
    // attribute left out of the file would read back as a different value.
    A.WriteBoolean(F.Name, Value, true, F.Default);
  }
  A.WriteBoolean(u"donottranslate", DoNotTranslate, true, false);
  A.WriteInteger(u"duplicates", Duplicates, true, 0);
}

void TFilter::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  for (const TFilterAttribute& F : kFilterAttributes) {
    // Each listed status is set or cleared outright, so members held before the read do not
    // linger.
    bool Value = A.ReadBoolean(F.Name, F.Default);
    if (F.RowStatus)
      RowStatuses.Set(static_cast<TRowStatus>(F.Member), Value);
    else
      Statuses.Set(static_cast<TTranslationStatus>(F.Member), Value);
  }
  DoNotTranslate = A.ReadBoolean(u"donottranslate", false);
  // Only the low 8 bits are kept: 300 becomes 44.
  Duplicates = static_cast<uint8_t>(A.ReadInteger(u"duplicates", 0));
}

// ---- TImeModes --------------------------------------------------------------------------------

void TImeModes::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TImeModes*>(&Source)) {
    Simplified = S->Simplified;
    Traditional = S->Traditional;
    Japanese = S->Japanese;
    Korean = S->Korean;
  }
}

bool TImeModes::Equals(const TQlObject& Obj) const {
  // An object of another class is unequal, not an error. Just the four modes are compared, without
  // asking the base class.
  auto* O = dynamic_cast<const TImeModes*>(&Obj);
  return O && Simplified == O->Simplified && Traditional == O->Traditional && Japanese == O->Japanese &&
         Korean == O->Korean;
}

void TImeModes::Clear() {
  TQlXmlObject::Clear();
  // The Ignore values have ordinal 0, for which the conversions above report Assigned as false.
  Simplified = ciIgnore;
  Traditional = ciIgnore;
  Japanese = jiIgnore;
  Korean = kiIgnore;
}

// The four modes travel as attributes, so the element needs no content.
int TImeModes::GetElementKind() const { return ekEmpty; }

void TImeModes::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteEnum(u"simplified", &ChineseImeNames(), Simplified, true, ciIgnore);
  A.WriteEnum(u"traditional", &ChineseImeNames(), Traditional, true, ciIgnore);
  A.WriteEnum(u"japanese", &JapaneseImeNames(), Japanese, true, jiIgnore);
  A.WriteEnum(u"korean", &KoreanImeNames(), Korean, true, kiIgnore);
}

void TImeModes::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The fallback is the value the field holds at this point, while WriteAttributes passes the
  // Ignore values as defaults. The fields must therefore hold Ignore by now if an omitted
  // attribute is to read back as it was written.
  Simplified = A.ReadEnumValue(u"simplified", ChineseImeNames(), Simplified);
  Traditional = A.ReadEnumValue(u"traditional", ChineseImeNames(), Traditional);
  Japanese = A.ReadEnumValue(u"japanese", JapaneseImeNames(), Japanese);
  Korean = A.ReadEnumValue(u"korean", KoreanImeNames(), Korean);
}

}  // namespace ql
