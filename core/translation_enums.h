// The vocabulary that rows, translations, nodes, grid columns and settings share: translation and
// row states with their display texts, the row status marks, the row filter and the IME settings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "core/colors.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;

// A set of an enumeration of at most 8 values, stored in one byte (bit i = ordinal i).
template <class E>
class TByteSet {
 public:
  constexpr TByteSet() = default;
  constexpr TByteSet(std::initializer_list<E> Values) {
    for (E V : Values) FBits = static_cast<uint8_t>(FBits | Bit(V));
  }
  static constexpr TByteSet FromBits(uint8_t Bits) {
    TByteSet S;
    S.FBits = Bits;
    return S;
  }
  constexpr uint8_t Bits() const { return FBits; }
  constexpr bool Contains(E V) const { return (FBits & Bit(V)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(E V) { FBits = static_cast<uint8_t>(FBits | Bit(V)); }
  constexpr void Exclude(E V) { FBits = static_cast<uint8_t>(FBits & ~Bit(V)); }
  constexpr void Set(E V, bool On) { On ? Include(V) : Exclude(V); }
  friend constexpr bool operator==(TByteSet A, TByteSet B) { return A.FBits == B.FBits; }

 private:
  static constexpr uint8_t Bit(E V) { return static_cast<uint8_t>(1u << static_cast<unsigned>(V)); }
  uint8_t FBits = 0;
};

enum TBooleanFilter : uint8_t { bfBoth, bfTrue, bfFalse };
enum TMessageString : uint8_t { msAutomatic, msYes, msNo };
enum TTranslationStatus : uint8_t { tsNotReady, tsBestGuess, tsAutoTranslated, tsTranslated, tsQAed, tsReady };
enum TTranslationPriority : uint8_t { tpLow, tpNormal, tpHigh };
enum TRowStatus : uint8_t { rsNew, rsUnused, rsInUse, rsChanged };
enum TTranslationOverwrite : uint8_t { toNever, toStatus, toPrompt, toAlways };
enum TQlImeMode : uint8_t {
  imDefault, imInherit, imNone, imOn, imOff, imDisable, imAlphaFull, imAlphaHalf, imChinese,
  imHiragana, imKatakanaFull, imKatakanaHalf, imHangulFull, imHangulHalf
};
enum TReadingOrder : uint8_t { rorDefault, rorInherit, rorLeftToRight, rorRightToLeft };
enum TChineseIme : uint8_t { ciIgnore, ciInherit, ciNone, ciOn, ciOff, ciDisable, ciChinese };
enum TJapaneseIme : uint8_t {
  jiIgnore, jiInherit, jiNone, jiOn, jiOff, jiDisable, jiHiragana, jiKatakanaFull, jiKatakanaHalf,
  jiAlphaFull, jiAlphaHalf
};
enum TKoreanIme : uint8_t {
  kiIgnore, kiInherit, kiNone, kiOn, kiOff, kiDisable, kiHangulFull, kiHangulHalf, kiAlphaFull, kiAlphaHalf
};

using TTranslationStatuses = TByteSet<TTranslationStatus>;
using TTranslationPriorities = TByteSet<TTranslationPriority>;
using TRowStatuses = TByteSet<TRowStatus>;

inline constexpr TTranslationStatuses AllTranslationStatuses =
    TTranslationStatuses{tsNotReady, tsBestGuess, tsAutoTranslated, tsTranslated, tsQAed, tsReady};

// Value names, as stored objects write and read them.
const TEnumNames& BooleanFilterNames();
const TEnumNames& MessageStringNames();
const TEnumNames& TranslationStatusNames();
const TEnumNames& TranslationPriorityNames();
const TEnumNames& RowStatusNames();
const TEnumNames& TranslationOverwriteNames();
const TEnumNames& ImeModeNames();
const TEnumNames& ReadingOrderNames();
const TEnumNames& ChineseImeNames();
const TEnumNames& JapaneseImeNames();
const TEnumNames& KoreanImeNames();

// Display texts indexed by the enumeration (string resources).
extern const char16_t* const MessageStringTexts[3];
extern const char16_t* const TranslationStatusTexts[6];
extern const char16_t* const TranslationPriorityTexts[3];
extern const char16_t* const RowStatusTexts[4];
extern const char16_t* const ImeModeTexts[14];
extern const char16_t* const ReadingOrderTexts[4];
extern const char16_t* const ChineseImeTexts[7];
extern const char16_t* const JapaneseImeTexts[11];
extern const char16_t* const KoreanImeTexts[10];

// The IME mode a form takes for a language group's setting; Assigned is false for the Ignore value.
void ChineseImeToImeMode(TChineseIme Value, TQlImeMode& Mode, bool& Assigned);
void JapaneseImeToImeMode(TJapaneseIme Value, TQlImeMode& Mode, bool& Assigned);
void KoreanImeToImeMode(TKoreanIme Value, TQlImeMode& Mode, bool& Assigned);

// The row filter a document applies when it writes an exchanged project, with the native texts
// already met while writing (case ignored, each once).
class TFilter : public TQlXmlObject {
  QL_CLASS(TFilter, TQlXmlObject)

 public:
  TFilter() = default;

  TTranslationStatuses Statuses = AllTranslationStatuses;
  TRowStatuses RowStatuses{rsNew, rsInUse, rsChanged};
  bool DoNotTranslate = false;  // rows marked not to be translated pass too
  // 0 keeps rows whose native text was already met, 1 drops them unless they carry their own
  // comment or limits, 2 drops them all.
  uint8_t Duplicates = 0;

  const std::vector<WideString>& Natives() const { return FNatives; }
  void ClearNatives() { FNatives.clear(); }
  bool HasNative(WideStringView Text) const;
  void AddNative(WideStringView Text);

  // Copies the settings; the native texts stay.
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

 private:
  std::vector<WideString> FNatives;  // sorted, case ignored
};

// The IME settings a form-based target keeps for Chinese, Japanese and Korean forms.
class TImeModes : public TQlXmlObject {
  QL_CLASS(TImeModes, TQlXmlObject)

 public:
  TImeModes() = default;

  TChineseIme Simplified = ciIgnore;
  TChineseIme Traditional = ciIgnore;
  TJapaneseIme Japanese = jiIgnore;
  TKoreanIme Korean = kiIgnore;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  void Clear() override;
  int GetElementKind() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  // A missing attribute leaves its setting as it is.
  void ReadFromTag(const TQlXmlTag& Tag) override;
};

// A 4 by 4 marker picture of a row status. Pixels[y][x]; pixels of TransparentColor show through.
struct TRowStatusMark {
  bool Empty = true;
  TColor TransparentColor = clBtnFace;
  TColor Pixels[4][4] = {};
};

TRowStatusMark CreateRowStatusMark(TColor Shadow, TColor Highlight, TColor Fill);
// The table indexed by TRowStatus; rsInUse has no picture.
const TRowStatusMark& RowStatusMarks(TRowStatus Status);

}  // namespace ql
