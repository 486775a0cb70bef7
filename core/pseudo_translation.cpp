/*
 * Turns a native text into an artificial translation and keeps the settings that steer this.
 * MakeTestTranslation chooses a maker by test type and, for pseudo texts, by script; the makers
 * then build on the free transform functions at the end, which take a view and return a new
 * string. Format items are looked up by position in the text a step is given, so a step followed
 * by another lookup must keep the length, and the steps that lengthen a text come last. Settings
 * are written and read against one shared default instance.
 */
#include "core/pseudo_translation.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/format_items.h"
#include "core/locale_tables.h"
#include "core/xml_tag.h"

namespace ql {

// The names stand in the order of the TQlTestType values; a new type needs its name at the same
// place.
const TEnumNames& TestTypeNames() {
  static const TEnumNames Names{"ttNone", "ttCover", "ttMinimum", "ttPseudo"};
  return Names;
}

namespace {

// Indexed by the numeric value of TQlTestOption, so the order must follow that enum: entry 1,
// "enclose", belongs to toEnclose.
constexpr const char16_t* kOptionAttributes[] = {u"expand", u"enclose", u"alternatecase", u"uppercase", u"diacritic"};
// One name for each element of Expansion, shortest texts first, in the same order as the rows
// ExpandText chooses from.
constexpr const char16_t* kExpansionAttributes[TestExpansionCount] = {u"from1to5",   u"from6to10",  u"from11to20",
                                                                      u"from21to30", u"from31to50", u"over50"};
// Built by the default constructor and so filled by Clear: a default changed there also changes
// what reading gives for an absent attribute.
const TQlTest& Defaults() {
  static const TQlTest Instance;
  return Instance;
}

// Position is 0-based here; format items count from 1.
bool InItem(const TQlFormatItems* Items, WideStringView Text, size_t Index) {
  return IsInFormatItem(Items, Text, static_cast<int>(Index + 1));
}

// One unit in, one unit out, so callers can write the result back in place. Half of a surrogate
// pair has no case of its own and is kept, and so is a character whose mapping would not fit in 16
// bits.
WideChar ToUpper(WideChar Ch) {
  if (IsHighSurrogate(Ch) || IsLowSurrogate(Ch)) return Ch;
  UChar32 U = u_toupper(Ch);
  return U <= 0xFFFF ? static_cast<WideChar>(U) : Ch;
}
WideChar ToLower(WideChar Ch) {
  if (IsHighSurrogate(Ch) || IsLowSurrogate(Ch)) return Ch;
  UChar32 U = u_tolower(Ch);
  return U <= 0xFFFF ? static_cast<WideChar>(U) : Ch;
}

bool IsAsciiLetter(unsigned Ch) { return (Ch >= 'a' && Ch <= 'z') || (Ch >= 'A' && Ch <= 'Z'); }

WideString AnsiCharToWide(AnsiChar Ch) { return AnsiToWide(std::string_view(&Ch, 1), 0); }

// Lead byte before every ASCII letter, bytes of 128 and above dropped (format items kept), then
// read in the far-east code page.
WideString PrefixLeadByte(WideStringView Text, uint8_t LeadByte, uint32_t CodePage, const TQlFormatItems* Items) {
  AnsiString Bytes = WideToAnsi(Text, 0);
  AnsiString Out;
  // Worst case: every byte is a letter and gets a lead byte.
  Out.reserve(Bytes.size() * 2);
  for (size_t I = 0; I < Bytes.size(); ++I) {
    unsigned char B = static_cast<unsigned char>(Bytes[I]);
    if (InItem(Items, Text, I)) {
      Out += static_cast<char>(B);
    } else if (IsAsciiLetter(B)) {
      // The letter becomes the trail byte of a double-byte character: with lead byte 0x90, "a"
      // gives the bytes 90 61, which the far-east code page reads as one character.
      Out += static_cast<char>(LeadByte);
      Out += static_cast<char>(B);
    } else if (B < 128) {
      Out += static_cast<char>(B);
    }
  }
  return AnsiToWide(Out, CodePage);
}

}  // namespace

// The values follow the member order of the struct: 936, 950, 932, 949. The reference leads to the
// one shared instance, so a change made through it holds for all later calls.
TFarEastCodePages& FarEastCodePages() {
  static TFarEastCodePages Flags{IsCodePageInstalled(936), IsCodePageInstalled(950), IsCodePageInstalled(932),
                                 IsCodePageInstalled(949)};
  return Flags;
}

// ---- TQlTest ------------------------------------------------------------------------------------

void TQlTest::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class leaves the test settings as they are.
  if (auto* S = dynamic_cast<const TQlTest*>(&Source)) {
    TestType = S->TestType;
    ReplaceChar = S->ReplaceChar;
    ReductionText = S->ReductionText;
    Options = S->Options;
    for (int I = 0; I < TestExpansionCount; ++I) Expansion[I] = S->Expansion[I];
    ExpandChar = S->ExpandChar;
    LastChar = S->LastChar;
    DoubleByte = S->DoubleByte;
  }
}

bool TQlTest::Equals(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TQlTest*>(&Obj);
  if (!O) return false;
  for (int I = 0; I < TestExpansionCount; ++I)
    if (Expansion[I] != O->Expansion[I]) return false;
  return TestType == O->TestType && ReplaceChar == O->ReplaceChar && ReductionText == O->ReductionText &&
         Options == O->Options && ExpandChar == O->ExpandChar && LastChar == O->LastChar &&
         DoubleByte == O->DoubleByte;
}

// Both constructors run this after the member initializers, so the values here are the ones a new
// object ends up with.
void TQlTest::Clear() {
  TestType = ttNone;
  ReplaceChar = u'.';
  ReductionText.clear();
  Options = TQlTestOptions{toEnclose, toDiacritic};
  const int32_t Default[TestExpansionCount] = {200, 100, 70, 50, 30, 20};
  for (int I = 0; I < TestExpansionCount; ++I) Expansion[I] = Default[I];
  ExpandChar = '_';
  LastChar = 'X';
  DoubleByte = false;
}

int TQlTest::GetElementKind() const { return ekEmpty; }

void TQlTest::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  const TQlTest& D = Defaults();
  A.WriteEnum(u"type", &TestTypeNames(), TestType, true, D.TestType);
  A.WriteWideChar(u"replacechar", ReplaceChar, true, D.ReplaceChar);
  A.WriteString(u"reductionchar", ReductionText, true, D.ReductionText);
  // Runs over the five entries of kOptionAttributes; a new option needs an entry there and a
  // higher bound here and in ReadFromTag.
  for (int I = 0; I < 5; ++I) {
    auto Option = static_cast<TQlTestOption>(I);
    A.WriteBoolean(kOptionAttributes[I], Options.Contains(Option), true, D.Options.Contains(Option));
  }
  for (int I = 0; I < TestExpansionCount; ++I)
    A.WriteInteger(kExpansionAttributes[I], Expansion[I], true, D.Expansion[I]);
  A.WriteChar(u"expandchar", ExpandChar, true, D.ExpandChar);
  A.WriteChar(u"lastchar", LastChar, true, D.LastChar);
  A.WriteInteger(u"doublebyte", DoubleByte ? 1 : 0, true, 0);
}

void TQlTest::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  const TQlTest& D = Defaults();
  TestType = A.ReadEnumValue(u"type", TestTypeNames(), TestType);
  ReplaceChar = A.ReadWideChar(u"replacechar", D.ReplaceChar);
  ReductionText = A.ReadString(u"reductionchar", D.ReductionText);
  // Each option is then set from its attribute or its default, so nothing of the earlier set
  // remains.
  Options = {};
  for (int I = 0; I < 5; ++I) {
    auto Option = static_cast<TQlTestOption>(I);
    Options.Set(Option, A.ReadBoolean(kOptionAttributes[I], D.Options.Contains(Option)));
  }
  for (int I = 0; I < TestExpansionCount; ++I) {
    int64_t V = A.ReadInteger(kExpansionAttributes[I], D.Expansion[I]);
    // A stored percentage outside 32 bits is kept in range rather than wrapped.
    Expansion[I] = static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
  }
  ExpandChar = A.ReadChar(u"expandchar", D.ExpandChar);
  LastChar = A.ReadChar(u"lastchar", D.LastChar);
  DoubleByte = A.ReadInteger(u"doublebyte", 0) != 0;
}

// Each maker finishes its own string before Result is assigned, so Text may be a view of Result
// itself. The script matters only for ttPseudo; scripts without a case of their own go to the
// general maker.
void TQlTest::MakeTestTranslation(WideStringView Text, uint8_t Script, WideString& Result,
                                  const TQlFormatItems* Items) const {
  switch (TestType) {
    case ttCover:
      Result = MakeCover(Text, Items);
      return;
    case ttMinimum:
      Result = MakeMinimum(Text, Items);
      return;
    case ttPseudo:
      switch (Script) {
        case scArabic:
        case scHebrew:
          Result = MakeRightToLeftPseudo(Text, Script, Items);
          return;
        case scJapanese:
        case scChineseTraditional:
        case scChineseSimplified:
        case scKorean:
          Result = MakeFarEastPseudo(Text, Script, Items);
          return;
        default:
          Result = MakeGeneralPseudo(Text, Script, Items);
          return;
      }
    case ttNone:
    default:
      Result = WideString(Text);
      return;
  }
}

WideString TQlTest::MakeCover(WideStringView Text, const TQlFormatItems* Items) const {
  WideString Result(Text);
  size_t I = 0;
  while (I < Result.size()) {
    // A format item is skipped as a whole, other units are replaced one by one. With "." as the
    // replacement and an item of length 2 at position 4, "Hi %s" becomes "...%s". The length never
    // changes, so positions in Text hold for Result too.
    int Length = GetFormatItemLengthAt(Items, Text, static_cast<int>(I + 1));
    if (Length > 0) {
      I += static_cast<size_t>(Length);
    } else {
      Result[I] = ReplaceChar;
      ++I;
    }
  }
  return Result;
}

WideString TQlTest::MakeMinimum(WideStringView Text, const TQlFormatItems* Items) const {
  // Shortening could cut a format item away, so a text that has one is returned whole.
  if (Items && Items->Count() > 0) return WideString(Text);
  // Tested before ReductionText, so an empty text stays empty whatever the settings say.
  if (Text.empty()) return {};
  if (!ReductionText.empty()) return ReductionText;
  // Skips a leading accelerator mark: "&File" gives "F", while a lone "&" is kept.
  if (Text[0] == u'&' && Text.size() > 1) return WideString(1, Text[1]);
  return WideString(1, Text[0]);
}

WideString TQlTest::MakeRightToLeftPseudo(WideStringView Text, uint8_t Script, const TQlFormatItems* Items) const {
  // Upper and lower case share one base, as these scripts have no case. The 26 letters stay within
  // the letters of the block: "z" is 25 above the base, U+05E9 for Hebrew and U+063A for Arabic.
  WideChar Base = Script == scHebrew ? u'\u05D0' : u'\u0621';
  return MapLettersToRange(Text, Base, Base, Items);
}

WideString TQlTest::MakeFarEastPseudo(WideStringView Text, uint8_t Script, const TQlFormatItems* Items) const {
  // The full-width setting comes first; neither the script nor the installed code pages matter
  // then.
  if (DoubleByte) return MapToFullWidth(Text, Items);
  const TFarEastCodePages& Installed = FarEastCodePages();
  uint32_t CodePage = 0;
  bool HasCodePage = false;
  // Kept for both Chinese scripts; Japanese and Korean set their own lead byte.
  uint8_t LeadByte = 0xB0;
  WideChar Base = 0;
  switch (Script) {
    case scJapanese:
      CodePage = 932, HasCodePage = Installed.Cp932, LeadByte = 0x90, Base = u'\u3040';
      break;
    case scChineseTraditional:
      CodePage = 950, HasCodePage = Installed.Cp950, Base = u'\u6000';
      break;
    case scChineseSimplified:
      CodePage = 936, HasCodePage = Installed.Cp936, Base = u'\u5000';
      break;
    // MakeTestTranslation sends only the four far-east scripts here, but a direct call with
    // another script is handled as Korean as well.
    default:  // Korean
      CodePage = 949, HasCodePage = Installed.Cp949, LeadByte = 0x90, Base = u'\uAC00';
      break;
  }
  if (HasCodePage) return PrefixLeadByte(Text, LeadByte, CodePage, Items);
  // Without the code page the letters are moved straight into a range of the script: for Korean
  // both "b" and "B" become U+AC01.
  return MapLettersToRange(Text, Base, Base, Items);
}

WideString TQlTest::MakeGeneralPseudo(WideStringView Text, uint8_t Script, const TQlFormatItems* Items) const {
  WideString Result(Text);
  // The order counts. Upper-casing after alternating overrides it, and the letter replacement
  // comes after both because its result depends on the case it finds: with upper case on, "a"
  // becomes "A" and then U+00C4.
  if (Options.Contains(toAlternateCase)) Result = AlternateCase(Result, Items);
  if (Options.Contains(toUpperCase)) Result = UpperCaseText(Result, Items);
  // Greek and Cyrillic letters are replaced even without the diacritic option, since this step is
  // what brings the text into the script.
  if (Options.Contains(toDiacritic) || Script == scGreek || Script == scCyrillic) {
    switch (Script) {
      case scLatin:
        Result = AddLatinDiacritics(Result, Items);
        break;
      case scGreek:
        Result = MapLettersToRange(Result, u'\u03B1', u'\u0391', Items);
        break;
      case scCyrillic:
        Result = MapLettersToRange(Result, u'\u0430', u'\u0410', Items);
        break;
      default:
        break;
    }
  }
  // From here on the length changes and item positions no longer have to match. Expanding goes
  // before enclosing so that the filling ends up inside the braces.
  if (Options.Contains(toExpand)) Result = ExpandText(Result);
  if (Options.Contains(toEnclose)) Result = EncloseText(Result);
  return Result;
}

WideString TQlTest::ExpandText(WideStringView Text) const {
  const int64_t L = static_cast<int64_t>(Text.size());
  // The upper bounds are inclusive: 5 characters use row 0, 6 characters use row 1.
  int Row = L <= 5 ? 0 : L <= 10 ? 1 : L <= 20 ? 2 : L <= 30 ? 3 : L <= 50 ? 4 : 5;
  // "Hello" at 200 percent: 5 + 10 = 15, less 2 for the braces is 13. That leaves 13 - 5 - 1 = 7
  // fill characters and the last one, and EncloseText brings the total back to 15.
  int64_t Target = L + L * Expansion[Row] / 100;
  if (Options.Contains(toEnclose)) Target -= 2;
  WideString Result(Text);
  // One place is taken by LastChar, so fill characters need a difference of at least 2.
  if (Target - L >= 2) {
    WideString Fill = AnsiCharToWide(ExpandChar);
    // A percentage from a damaged project must not make a gigantic text.
    int64_t Count = std::min<int64_t>(Target - L - 1, MaxTestExpansion);
    for (int64_t I = 0; I < Count; ++I) Result += Fill;
  }
  // Added even when there is no room for filling: an empty text becomes just this character.
  Result += AnsiCharToWide(LastChar);
  return Result;
}

// ---- text transforms --------------------------------------------------------------------------

WideString MapLettersToRange(WideStringView Text, WideChar LowerBase, WideChar UpperBase, const TQlFormatItems* Items) {
  if (UpperBase == 0) UpperBase = LowerBase;
  WideString Result(Text);
  for (size_t I = 0; I < Result.size(); ++I) {
    WideChar Ch = Result[I];
    // Result keeps the length of Text, so one index serves both.
    if (InItem(Items, Text, I)) continue;
    // The distance from the start of the alphabet is kept: "c" with the base U+0430 gives U+0432.
    if (Ch >= u'a' && Ch <= u'z')
      Result[I] = static_cast<WideChar>(LowerBase + (Ch - u'a'));
    else if (Ch >= u'A' && Ch <= u'Z')
      Result[I] = static_cast<WideChar>(UpperBase + (Ch - u'A'));
  }
  return Result;
}

WideString MapToFullWidth(WideStringView Text, const TQlFormatItems* Items) {
  WideString Result(Text);
  for (size_t I = 0; I < Result.size(); ++I) {
    WideChar Ch = Result[I];
    if (InItem(Items, Text, I)) continue;
    // These full-width forms lie at a fixed distance from ASCII: "A", U+0041, becomes U+FF21.
    // Blanks and other punctuation stay narrow.
    if (IsAsciiLetter(Ch) || (Ch >= u'0' && Ch <= u'9') || Ch == u'_') Result[I] = static_cast<WideChar>(Ch + 0xFEE0);
  }
  return Result;
}

WideString AlternateCase(WideStringView Text, const TQlFormatItems* Items) {
  WideString Result(Text);
  for (size_t I = 0; I < Result.size(); ++I) {
    // Skipped units and blanks still count as positions, so case alternates by index and not by
    // letter: "ab cd" becomes "Ab cD".
    if (InItem(Items, Text, I)) continue;
    // 1-based odd positions are upper-cased.
    Result[I] = (I % 2 == 0) ? ToUpper(Result[I]) : ToLower(Result[I]);
  }
  return Result;
}

WideString UpperCaseText(WideStringView Text, const TQlFormatItems* Items) {
  WideString Result(Text);
  for (size_t I = 0; I < Result.size(); ++I)
    if (!InItem(Items, Text, I)) Result[I] = ToUpper(Result[I]);
  return Result;
}

WideString AddLatinDiacritics(WideStringView Text, const TQlFormatItems* Items) {
  // From and To are parallel and must stay equally long, as the search ends at the end of From:
  // "a" at index 6 becomes U+00E4.
  static constexpr char16_t From[] = u"AEIOUYaeiouy";
  static constexpr char16_t To[] = u"\u00C4\u00CA\u00CF\u00D6\u00DC\u00DD\u00E4\u00EA\u00EF\u00F6\u00FC\u00FF";
  WideString Result(Text);
  for (size_t I = 0; I < Result.size(); ++I) {
    if (InItem(Items, Text, I)) continue;
    for (size_t K = 0; From[K]; ++K) {
      if (Result[I] == From[K]) {
        Result[I] = To[K];
        break;
      }
    }
  }
  return Result;
}

// A brace missing on the screen shows that the text was cut off. ExpandText has already allowed
// for these two characters.
WideString EncloseText(WideStringView Text) {
  WideString Result;
  Result.reserve(Text.size() + 2);
  Result += u'{';
  Result += Text;
  Result += u'}';
  return Result;
}

}  // namespace ql
