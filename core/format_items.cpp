/*
 * Finds the placeholders of a text and stores them as items that can be counted, compared or
 * located. A style pairs a cheap test with a parser, and the outer functions run the parser only
 * after the test passes. Percent styles share a scanner and a reader that records position and
 * length while it advances; brace styles share one parser that stores just index and type. The
 * position lookups rely on the items being in text order, as the parsers append them.
 */
#include "core/format_items.h"

#include <limits>
#include <string>

#include "core/str_utils.h"

namespace ql {

void TQlFormatItem::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TQlFormatItem*>(&Source)) {
    Index = S->Index;
    TypeText = S->TypeText;
    Position = S->Position;
    Length = S->Length;
  }
}

// The list takes ownership, so the returned pointer is only borrowed. It is fetched before the
// move, which leaves Item empty.
TQlFormatItem* TQlFormatItems::AddItem(int32_t Index, AnsiString TypeText) {
  auto Item = std::make_unique<TQlFormatItem>(Index, std::move(TypeText));
  TQlFormatItem* Result = Item.get();
  Add(std::move(Item));
  return Result;
}

void AppendFormatItemKeys(const TQlFormatItems& Items, std::vector<WideString>& Keys) {
  for (int I = 0; I < Items.Count(); ++I) {
    const TQlFormatItem* Item = Items.GetItem(I);
    WideString Key = u"{" + Utf8ToWide(std::to_string(Item->Index));
    if (!Item->TypeText.empty()) Key += u"," + Utf8ToWide(Item->TypeText);
    Keys.push_back(Key + u"}");
  }
}

namespace {

// Text's placeholders in Style, into Items; false where there are none.
bool ParseStyle(const TFormatItemStyle& Style, WideStringView Text, TQlFormatItems& Items) {
  if (!Style.Has(Text)) return false;
  try {
    Style.Parse(Items, Text);
  } catch (const Exception&) {
    // Items may already hold placeholders parsed before the failing one, as with "{0} {x}". Both
    // callers pass a fresh list and ignore it on false, so such a text counts as having none.
    return false;  // braces that hold no placeholder
  }
  return true;
}

}  // namespace

int CountFormatItemsOf(const TFormatItemStyle& Style, WideStringView Text) {
  TQlFormatItems Items;
  return ParseStyle(Style, Text, Items) ? Items.Count() : 0;
}

void AppendFormatItemKeysOf(const TFormatItemStyle& Style, WideStringView Text, std::vector<WideString>& Keys) {
  TQlFormatItems Items;
  if (ParseStyle(Style, Text, Items)) AppendFormatItemKeys(Items, Keys);
}

int TQlFormatItems::GetLengthAt(WideStringView, int Position) const {
  for (int I = 0; I < Count(); ++I) {
    const TQlFormatItem* Item = GetItem(I);
    // Positions ascend, so no later item can match once this one starts beyond Position.
    if (Item->Position > Position) break;
    if (Item->Position == Position) return Item->Length;
  }
  return 0;
}

bool TQlFormatItems::IsInFormatItem(WideStringView, int Position) const {
  for (int I = 0; I < Count(); ++I) {
    const TQlFormatItem* Item = GetItem(I);
    if (Item->Position > Position) break;
    // The end is exclusive: an item at position 3 with length 2 covers 3 and 4. The sum is made in
    // 64 bits so that it cannot overflow.
    if (Position < static_cast<int64_t>(Item->Position) + Item->Length) return true;
  }
  return false;
}

namespace {

bool Contains(WideStringView Text, WideChar Ch) { return Text.find(Ch) != WideStringView::npos; }
bool IsDigitChar(WideChar Ch) { return Ch >= u'0' && Ch <= u'9'; }

// Reads a percent placeholder character by character; past the end of the text it reads #0.
class TPercentReader {
 public:
  TPercentReader(WideStringView AText, size_t Start, TQlFormatItem& AItem) : Text(AText), I(Start), Item(AItem) {
    Item.Position = static_cast<int32_t>(Start + 1);
    Item.Length = 1;
  }
  WideChar Current() const { return I < Text.size() ? Text[I] : WideChar(0); }
  WideChar Next() {
    ++I;
    Item.IncLength();
    return Current();
  }
  // Reads a run of digits; the value saturates instead of overflowing.
  int32_t ReadNumber() {
    int64_t Value = 0;
    while (IsDigitChar(Current())) {
      Value = Value * 10 + (Current() - u'0');
      // Clamping in every round keeps the next multiplication by ten well within 64 bits.
      if (Value > std::numeric_limits<int32_t>::max()) Value = std::numeric_limits<int32_t>::max();
      Next();
    }
    return static_cast<int32_t>(Value);
  }
  void SkipDigits() {
    while (IsDigitChar(Current())) Next();
  }
  // The type character (0 past the end) as the item's type text; the index after it.
  size_t Finish() {
    WideChar Ch = Current();
    // Type text is narrow, so a character outside ASCII is stored as "?".
    Item.TypeText = AnsiString(1, static_cast<char>(Ch < 0x80 ? Ch : u'?'));
    return I + 1;
  }

  WideStringView Text;
  size_t I;
  TQlFormatItem& Item;
};

// Calls Parse(Start) for every "%" that is no "%%"; Parse returns where the scan goes on.
template <class F>
void ScanPercents(WideStringView Text, F Parse) {
  size_t I = 0;
  while (I < Text.size()) {
    if (Text[I] != u'%') {
      ++I;
    } else if (I + 1 < Text.size() && Text[I + 1] == u'%') {
      I += 2;
    } else {
      I = Parse(I);
    }
  }
}

// Lets "{ 0 , number }" give the same item as "{0,number}".
WideString WithoutBlanks(WideStringView S) {
  WideString Result;
  for (WideChar Ch : S)
    if (Ch != u' ') Result += Ch;
  return Result;
}

void ParseBraces(TQlFormatItems& Items, WideStringView Text, bool FormatStrings) {
  if (Text.size() < 2) return;
  size_t I = 0;
  while (I + 1 < Text.size()) {
    if (Text[I] != u'{') {
      ++I;
      continue;
    }
    size_t Close = Text.find(u'}', I + 1);
    WideString Content = WithoutBlanks(Close == WideStringView::npos ? WideStringView() : Text.substr(I + 1, Close - I - 1));
    WideStringView Rest = Content;
    size_t Comma = Rest.find(u',');
    WideStringView First = Rest.substr(0, Comma);
    WideStringView Second = Comma == WideStringView::npos ? WideStringView() : Rest.substr(Comma + 1);
    // Only the part between the first and second comma is the type: "{0,number,#.##}" yields
    // "number".
    Second = Second.substr(0, Second.find(u','));
    if (FormatStrings) {
      // {index[,alignment][:format]}: the format string belongs to the placeholder.
      First = First.substr(0, First.find(u':'));
    }
    int32_t Index = StrToInt(First);
    Items.AddItem(Index, WideToUtf8(Second));
    if (Close == WideStringView::npos) break;
    I = Close + 1;
  }
}

}  // namespace

// A quick test that may pass for a text without placeholders: "100%%" contains a percent sign, yet
// the parser adds no item.
bool TQlFormatItems::HasDelphiItems(WideStringView Text) { return Contains(Text, u'%'); }

void TQlFormatItems::ParseDelphi(TQlFormatItems& Items, WideStringView Text) {
  ScanPercents(Text, [&](size_t Start) {
    TQlFormatItem* Item = Items.AddItem(0, {});
    TPercentReader R(Text, Start, *Item);
    R.Next();
    if (IsDigitChar(R.Current())) {
      int32_t Number = R.ReadNumber();
      // Only a colon makes the number an index. In "%10s" it is a width, already consumed, and
      // Index stays 0.
      if (R.Current() == u':') {
        Item->Index = Number;
        R.Next();
      }
    }
    if (R.Current() == u'-') R.Next();
    R.SkipDigits();
    if (R.Current() == u'.') {
      R.Next();
      R.SkipDigits();
    }
    return R.Finish();
  });
}

bool TQlFormatItems::HasCItems(WideStringView Text) { return Contains(Text, u'%'); }

void TQlFormatItems::ParseC(TQlFormatItems& Items, WideStringView Text) {
  int32_t Appended = 0;
  ScanPercents(Text, [&](size_t Start) {
    // C placeholders carry no index here, so they are numbered by appearance: "%s %d" gives 0 and
    // 1.
    TQlFormatItem* Item = Items.AddItem(Appended++, {});
    TPercentReader R(Text, Start, *Item);
    WideChar Ch = R.Next();
    while (Ch == u' ' || Ch == u'#' || Ch == u'+' || Ch == u'-') Ch = R.Next();
    if (Ch == u'*')
      R.Next();
    else
      R.SkipDigits();
    if (R.Current() == u'.') {
      if (R.Next() == u'*')
        R.Next();
      else
        R.SkipDigits();
    }
    // Size modifiers are skipped and not stored, so "%ld" and "%d" both have the type "d". They
    // still count in Length: "%-08.3lf" has 8.
    for (Ch = R.Current(); Ch == u'F' || Ch == u'L' || Ch == u'N' || Ch == u'h' || Ch == u'l';) Ch = R.Next();
    return R.Finish();
  });
}

bool TQlFormatItems::HasNoItems(WideStringView) { return false; }

void TQlFormatItems::ParseNone(TQlFormatItems&, WideStringView) {}

// Checks only that both braces occur somewhere; their order and contents are left to the parser.
bool TQlFormatItems::HasJavaItems(WideStringView Text) { return Contains(Text, u'{') && Contains(Text, u'}'); }

void TQlFormatItems::ParseJava(TQlFormatItems& Items, WideStringView Text) { ParseBraces(Items, Text, false); }

bool TQlFormatItems::HasNetItems(WideStringView Text) { return Contains(Text, u'{') && Contains(Text, u'}'); }

void TQlFormatItems::ParseNet(TQlFormatItems& Items, WideStringView Text) { ParseBraces(Items, Text, true); }

}  // namespace ql
