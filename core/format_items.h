// Placeholders of format strings (printf, Delphi Format, Java MessageFormat, .NET composite
// format): a translation must keep the placeholders of its native text.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_string.h"

namespace ql {

class TQlFormatItem : public TQlObject {
  QL_CLASS(TQlFormatItem, TQlObject)

 public:
  TQlFormatItem() = default;
  TQlFormatItem(int32_t AIndex, AnsiString ATypeText) : Index(AIndex), TypeText(std::move(ATypeText)) {}

  int32_t Index = 0;   // argument index
  AnsiString TypeText; // "d", "s"... for percent placeholders; "number", "" ... for brace ones
  int32_t Position = 0;  // 1-based position of the "%"; 0 for brace placeholders
  int32_t Length = 0;    // characters from the "%" through the type character; 0 for brace ones

  // Same index and same type text.
  bool SameAs(const TQlFormatItem& Other) const { return Index == Other.Index && TypeText == Other.TypeText; }
  void IncLength() { ++Length; }

  void Assign(const TQlObject& Source) override;
};

class TQlFormatItems : public TQlItems {
  QL_CLASS(TQlFormatItems, TQlItems)

 public:
  TQlFormatItem* GetItem(int Index) const { return ItemAs<TQlFormatItem>(Index); }
  TQlFormatItem* AddItem(int32_t Index, AnsiString TypeText);

  // Length of the item that starts at Position (1-based); 0 when none does.
  int GetLengthAt(WideStringView Text, int Position) const;
  // Some item covers Position.
  bool IsInFormatItem(WideStringView Text, int Position) const;

  // Tests (need no list) and parsers (append to Items in text order), one pair per style.
  static bool HasDelphiItems(WideStringView Text);
  static void ParseDelphi(TQlFormatItems& Items, WideStringView Text);
  static bool HasCItems(WideStringView Text);
  static void ParseC(TQlFormatItems& Items, WideStringView Text);
  static bool HasNoItems(WideStringView Text);
  static void ParseNone(TQlFormatItems& Items, WideStringView Text);
  // The brace parsers raise EConvertError "'%s' is not a valid integer value" for brace
  // contents that do not begin with an index.
  static bool HasJavaItems(WideStringView Text);
  static void ParseJava(TQlFormatItems& Items, WideStringView Text);
  // As Java, but a format string after the index ("{0:N2}") is an ordinary placeholder.
  static bool HasNetItems(WideStringView Text);
  static void ParseNet(TQlFormatItems& Items, WideStringView Text);
};

// One text per item, in list order, two texts equal exactly when their items are the same
// (SameAs: index and type): "{0,d}", "{1}". The targets hand these to the format validation.
void AppendFormatItemKeys(const TQlFormatItems& Items, std::vector<WideString>& Keys);

using TFormatItemsTest = bool (*)(WideStringView Text);
using TFormatItemsParser = void (*)(TQlFormatItems& Items, WideStringView Text);

// A style of placeholders: its test and its parser.
struct TFormatItemStyle {
  TFormatItemsTest Has;
  TFormatItemsParser Parse;
};
inline constexpr TFormatItemStyle DelphiFormatItems{&TQlFormatItems::HasDelphiItems, &TQlFormatItems::ParseDelphi};
inline constexpr TFormatItemStyle CFormatItems{&TQlFormatItems::HasCItems, &TQlFormatItems::ParseC};
inline constexpr TFormatItemStyle JavaFormatItems{&TQlFormatItems::HasJavaItems, &TQlFormatItems::ParseJava};
inline constexpr TFormatItemStyle NetFormatItems{&TQlFormatItems::HasNetItems, &TQlFormatItems::ParseNet};

// What a target's CountFormatItems and GetFormatItems answer for a style: the number of Text's
// placeholders, and their keys (AppendFormatItemKeys). None where the style's test finds none, or
// where braces hold no placeholder.
int CountFormatItemsOf(const TFormatItemStyle& Style, WideStringView Text);
void AppendFormatItemKeysOf(const TFormatItemStyle& Style, WideStringView Text, std::vector<WideString>& Keys);

// TQlFormatItems::IsInFormatItem that answers false for a missing list.
inline bool IsInFormatItem(const TQlFormatItems* Items, WideStringView Text, int Position) {
  return Items && Items->IsInFormatItem(Text, Position);
}
inline int GetFormatItemLengthAt(const TQlFormatItems* Items, WideStringView Text, int Position) {
  return Items ? Items->GetLengthAt(Text, Position) : 0;
}

}  // namespace ql
