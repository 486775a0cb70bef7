/*
 * Trims, cuts, quotes, compares, matches and parses strings, for byte text and UTF-16 alike.
 * Templates in the unnamed namespace do much of the work, and many public functions only choose
 * the string type for them. Small overloads on the character type, such as IsSpaceOf and SameChar,
 * let one template follow different rules for bytes and UTF-16. Index parameters count from 1, and
 * out-of-range positions and counts are clamped instead of raising an error. The Cut functions
 * shorten the string they are given and return the piece they removed, so a caller can consume a
 * text step by step.
 */
#include "core/str_utils.h"

#include <algorithm>
#include <type_traits>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "platform/locale_services.h"

namespace ql {

namespace {

// Both string kinds share one implementation: Str is std::string or std::u16string.
template <class Str>
using ViewOf = std::basic_string_view<typename Str::value_type>;

inline bool IsSpaceOf(char Ch) { return IsSpace(Ch); }
inline bool IsSpaceOf(char16_t Ch) { return IsWideSpace(Ch); }

template <class Str>
Str& TrimLeftImpl(Str& S) {
  size_t I = 0;
  while (I < S.size() && IsSpaceOf(S[I])) ++I;
  // One erase after the scan moves the remaining text once instead of once for each space.
  S.erase(0, I);
  return S;
}

template <class Str>
Str& TrimRightImpl(Str& S) {
  size_t N = S.size();
  while (N > 0 && IsSpaceOf(S[N - 1])) --N;
  S.resize(N);
  return S;
}

// 0-based start of Copy(S, Index, Count) and its length, clamped to S.
struct TRange {
  size_t Start = 0;
  size_t Length = 0;
};

// An Index below 1 is moved to 1 without shortening Count: Size 5, Index -2, Count 3 gives Start
// 0, Length 3. A Count past the end is cut off: Index 4, Count 10 gives Start 3, Length 2.
TRange ClampRange(size_t Size, int Index, int Count) {
  if (Index < 1) Index = 1;
  // The empty range starts at 0, which substr and erase accept for a string of any size. Leaving
  // early here also keeps Size - Start below from wrapping around.
  if (Count <= 0 || static_cast<size_t>(Index) > Size) return {};
  size_t Start = static_cast<size_t>(Index) - 1;
  size_t Length = std::min(static_cast<size_t>(Count), Size - Start);
  return {Start, Length};
}

template <class Str>
Str CopyFromImpl(ViewOf<Str> S, int Index) {
  if (Index < 1) Index = 1;
  // This test must come before substr, which throws when the start lies beyond the end.
  if (static_cast<size_t>(Index) > S.size()) return {};
  return Str(S.substr(static_cast<size_t>(Index) - 1));
}

template <class Str>
Str RightCharsImpl(ViewOf<Str> S, int Count) {
  if (Count <= 0) return {};
  // Without the limit, S.size() - N would wrap around for a Count longer than the text.
  size_t N = std::min(static_cast<size_t>(Count), S.size());
  return Str(S.substr(S.size() - N));
}

template <class Str>
Str CutRangeImpl(Str& S, int Index, int Count) {
  // The same clamped range serves the copy and the erase, so the piece returned is exactly what
  // leaves S.
  TRange R = ClampRange(S.size(), Index, Count);
  Str Result = S.substr(R.Start, R.Length);
  S.erase(R.Start, R.Length);
  return Result;
}

template <class Str>
Str& DeleteLeftImpl(Str& S, int Count) {
  // A negative Count has to be ruled out before the cast, which would turn it into a huge size and
  // empty the string.
  if (Count > 0) S.erase(0, std::min(static_cast<size_t>(Count), S.size()));
  return S;
}

// Takes the text up to the first space. "ab  cd" returns "ab" and leaves "cd" with TrimAfter, or "
// cd" without it. A text that starts with a space returns an empty word, so without TrimAfter a
// repeated call makes no progress.
template <class Str>
Str CutWordImpl(Str& S, bool TrimAfter) {
  size_t End = 0;
  while (End < S.size() && !IsSpaceOf(S[End])) ++End;
  Str Word = S.substr(0, End);
  size_t Next = End;
  if (TrimAfter)
    while (Next < S.size() && IsSpaceOf(S[Next])) ++Next;
  S.erase(0, Next);
  return Word;
}

template <class Str>
Str AppendImpl(ViewOf<Str> First, ViewOf<Str> Second, ViewOf<Str> Separator) {
  Str Result(First);
  // The separator appears only between two non-empty parts, so joining onto an empty string leaves
  // no stray separator.
  if (!First.empty() && !Second.empty()) Result += Separator;
  Result += Second;
  return Result;
}

// A doubled quote becomes one. A lone quote (malformed input) is kept with the character after it.
template <class Str>
Str UndoubleImpl(ViewOf<Str> S, TQlQuoteType QuoteType) {
  if (QuoteType == qtNone) return Str(S);
  auto Quote = static_cast<typename Str::value_type>(QuoteCharOf(QuoteType));
  Str Result;
  Result.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    Result += S[I];
    // Pairs are taken from left to right, so three quotes in a row become two: one from the pair
    // and the lone one after it.
    if (S[I] == Quote && I + 1 < S.size() && S[I + 1] == Quote) ++I;
  }
  return Result;
}

// ---- wildcards ----

inline char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

// Byte text folds only A to Z; bytes above 127 have to be identical, whatever the code page.
inline bool SameChar(char A, char B, bool IgnoreCase) {
  return A == B || (IgnoreCase && AsciiLower(A) == AsciiLower(B));
}

inline bool SameChar(char16_t A, char16_t B, bool IgnoreCase) {
  if (A == B) return true;
  // Half of a surrogate pair is no character of its own and has no case, so it matches only the
  // identical unit.
  if (!IgnoreCase || IsHighSurrogate(A) || IsLowSurrogate(A) || IsHighSurrogate(B) || IsLowSurrogate(B))
    return false;
  return u_foldCase(A, U_FOLD_CASE_DEFAULT) == u_foldCase(B, U_FOLD_CASE_DEFAULT);
}

bool SameText(std::string_view A, std::string_view B, bool IgnoreCase) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (!SameChar(A[I], B[I], IgnoreCase)) return false;
  return true;
}

// Ignoring case, this compares with full case folding, which can change the length of a text: "ß"
// equals "ss". That is why the sizes are not compared first, as they are in the byte version.
bool SameText(WideStringView A, WideStringView B, bool IgnoreCase) {
  if (!IgnoreCase) return A == B;
  // ICU takes 32-bit lengths; a longer text is reported as different instead of being cut short by
  // the cast.
  if (A.size() > INT32_MAX || B.size() > INT32_MAX) return false;
  UErrorCode Err = U_ZERO_ERROR;
  int32_t R = u_strCaseCompare(reinterpret_cast<const UChar*>(A.data()), static_cast<int32_t>(A.size()),
                               reinterpret_cast<const UChar*>(B.data()), static_cast<int32_t>(B.size()),
                               U_FOLD_CASE_DEFAULT, &Err);
  return U_SUCCESS(Err) && R == 0;
}

// "*" matches any run, "?" one character. Matched left to right with one back-tracking point
// (the last "*"), so long texts and many stars cost at most pattern x text steps; a run of stars
// counts as one star.
template <class Ch>
bool WildcardImpl(std::basic_string_view<Ch> Pattern, std::basic_string_view<Ch> Text, bool IgnoreCase) {
  const Ch Wild[] = {Ch('*'), Ch('?')};
  if (Pattern.find_first_of(Wild, 0, 2) == std::basic_string_view<Ch>::npos) return SameText(Pattern, Text, IgnoreCase);
  size_t P = 0, T = 0;
  size_t Star = std::basic_string_view<Ch>::npos, Mark = 0;
  while (T < Text.size()) {
    if (P < Pattern.size() && Pattern[P] == Ch('*')) {
      while (P < Pattern.size() && Pattern[P] == Ch('*')) ++P;
      // Star remembers the pattern position after the stars, and Mark the text position up to
      // which they have matched so far. At first they match nothing.
      Star = P;
      Mark = T;
    } else if (P < Pattern.size() && (Pattern[P] == Ch('?') || SameChar(Pattern[P], Text[T], IgnoreCase))) {
      // One step covers one code unit, so a character stored as a surrogate pair needs two "?".
      ++P;
      ++T;
    } else if (Star != std::basic_string_view<Ch>::npos) {
      // On a mismatch the last star takes one more unit and the pattern resumes after it. For
      // "a*bc" and "abbc", "b" matches at text position 1 but "c" fails at 2; Mark then goes from
      // 1 to 2, and "bc" matches from there. Earlier stars need no second try, because they
      // already took the shortest run that let the pattern go on.
      P = Star;
      T = ++Mark;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == Ch('*')) ++P;
  // The text is used up, and only stars can still match nothing: "ab*" accepts "ab", while "ab?"
  // does not.
  return P == Pattern.size();
}

// ---- "#" codes ----

inline int HexValue(int C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

template <class Str>
Str DecodeHashImpl(ViewOf<Str> S, TQlNewLine NewLine) {
  using Ch = typename Str::value_type;
  if (S.find(Ch('#')) == ViewOf<Str>::npos) return Str(S);
  // Each code is two or three characters long and yields at most two, as "#N" does for nlCrLf, so
  // Out cannot pass the end of this buffer.
  Str Result(S.size(), Ch(0));  // decoding never lengthens the text
  size_t Out = 0;
  size_t I = 0;
  while (I < S.size()) {
    Ch C = S[I];
    if (C != Ch('#')) {
      Result[Out++] = C;
      ++I;
      continue;
    }
    if (I + 1 >= S.size()) break;  // a "#" at the end is dropped
    Ch Code = S[I + 1];
    I += 2;
    // The letter codes are tested before hexadecimal digits and are case-sensitive. "#CF" is
    // therefore a CR followed by "F", and "#0A" a NUL followed by "A", whereas "#cf" is read as
    // the hexadecimal value 207.
    switch (Code) {
      case Ch('#'): Result[Out++] = Ch('#'); break;
      case Ch('0'): Result[Out++] = Ch(0); break;
      case Ch('C'): Result[Out++] = Ch('\r'); break;
      case Ch('L'): Result[Out++] = Ch('\n'); break;
      case Ch('T'): Result[Out++] = Ch('\t'); break;
      case Ch('N'):
        switch (NewLine) {
          case nlLf: Result[Out++] = Ch('\n'); break;
          case nlCr: Result[Out++] = Ch('\r'); break;
          case nlLfCr: Result[Out++] = Ch('\n'); Result[Out++] = Ch('\r'); break;
          case nlCrLf: Result[Out++] = Ch('\r'); Result[Out++] = Ch('\n'); break;
        }
        break;
      default: {
        // "#" and two hexadecimal digits; Code is the first of them. Fewer than two characters
        // left count as not hexadecimal.
        int Hi = HexValue(static_cast<int>(static_cast<std::make_unsigned_t<Ch>>(Code)));
        int Lo = I < S.size() ? HexValue(static_cast<int>(static_cast<std::make_unsigned_t<Ch>>(S[I]))) : -1;
        if (I < S.size()) ++I;
        // "#41" gives 4 * 16 + 1 = 65, the letter A. A bad pair such as "#4G" becomes a single
        // "?", and its second character has already been consumed.
        Result[Out++] = (Hi < 0 || Lo < 0) ? Ch('?') : static_cast<Ch>(Hi * 16 + Lo);
        break;
      }
    }
  }
  Result.resize(Out);
  return Result;
}

// Accepts leading blanks, one sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Anything after the digits, even a blank, makes it fail. Value is written only on success.
template <class Ch>
bool TryStrToIntImpl(std::basic_string_view<Ch> S, int32_t& Value) {
  size_t I = 0;
  while (I < S.size() && S[I] == Ch(' ')) ++I;
  bool Negative = false;
  if (I < S.size() && (S[I] == Ch('-') || S[I] == Ch('+'))) {
    Negative = S[I] == Ch('-');
    ++I;
  }
  bool Hex = false;
  if (I < S.size() && S[I] == Ch('$')) {
    Hex = true;
    ++I;
  } else if (I + 1 < S.size() && S[I] == Ch('0') && (S[I + 1] == Ch('x') || S[I + 1] == Ch('X'))) {
    Hex = true;
    I += 2;
  }
  // Catches empty text as well as a sign or a hexadecimal prefix with no digits after it.
  if (I >= S.size()) return false;
  uint64_t Acc = 0;
  // The negative decimal limit is one higher, so that -2147483648 is accepted while 2147483648 is
  // not.
  const uint64_t Limit = Hex ? 0xFFFFFFFFull : (Negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; I < S.size(); ++I) {
    int C = static_cast<int>(static_cast<std::make_unsigned_t<Ch>>(S[I]));
    int D = Hex ? HexValue(C) : (C >= '0' && C <= '9' ? C - '0' : -1);
    if (D < 0) return false;
    Acc = Acc * (Hex ? 16 : 10) + static_cast<uint64_t>(D);
    // Checking after each digit keeps Acc within 32 bits before the next multiplication, so the
    // 64-bit value cannot overflow however long the text is.
    if (Acc > Limit) return false;
  }
  // Hexadecimal text may use all 32 bits ($FFFFFFFF is -1).
  uint32_t Bits = static_cast<uint32_t>(Acc);
  // Negating as unsigned is defined for each value: 0x80000000 stays itself and becomes the
  // smallest int32_t below.
  if (Negative) Bits = 0u - Bits;
  Value = static_cast<int32_t>(Bits);
  return true;
}

[[noreturn]] void RaiseInvalidInteger(WideStringView S) {
  throw EConvertError(Format(res::SInvalidIntegerValue, {S}));
}

// Folds towards upper case, which decides the order against the characters between the two
// alphabets: "_" (95) sorts after "a", which counts as 65.
template <typename Char>
Char FoldAscii(Char C) {
  return C >= Char('a') && C <= Char('z') ? Char(C - 32) : C;
}

template <typename View>
int CompareFolded(View A, View B) {
  size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    auto X = FoldAscii(A[I]), Y = FoldAscii(B[I]);
    // Comparing as unsigned puts bytes above 127 after ASCII, also on platforms where char is
    // signed.
    if (X != Y) return std::make_unsigned_t<decltype(X)>(X) < std::make_unsigned_t<decltype(Y)>(Y) ? -1 : 1;
  }
  // When one text is the beginning of the other, the shorter one comes first: "ab" sorts before
  // "ABC".
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

}  // namespace

int CompareTextAscii(std::string_view A, std::string_view B) { return CompareFolded(A, B); }
int CompareTextAscii(WideStringView A, WideStringView B) { return CompareFolded(A, B); }
// Folding never changes the length, so texts of different size can be turned down without looking
// at their characters.
bool SameTextAscii(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareFolded(A, B) == 0; }
bool SameTextAscii(WideStringView A, WideStringView B) { return A.size() == B.size() && CompareFolded(A, B) == 0; }

AnsiString UpperCaseAscii(std::string_view Text) {
  AnsiString Result(Text);
  for (char& C : Result) C = FoldAscii(C);
  return Result;
}

WideChar QuoteCharOf(TQlQuoteType QuoteType) {
  switch (QuoteType) {
    case qtSingle: return u'\'';
    case qtDouble: return u'"';
    default: return 0;
  }
}

// ---- White space ----

bool IsWideSpaceOnly(WideStringView S) {
  for (WideChar C : S)
    if (!IsWideSpace(C)) return false;
  // An empty string also gets here and counts as white space only.
  return true;
}

WideString LeadingWideSpaces(WideStringView S) {
  size_t I = 0;
  while (I < S.size() && IsWideSpace(S[I])) ++I;
  return WideString(S.substr(0, I));
}

WideString TrailingWideSpaces(WideStringView S) {
  size_t N = S.size();
  while (N > 0 && IsWideSpace(S[N - 1])) --N;
  return WideString(S.substr(N));
}

WideString CutLeadingWideSpaces(WideString& S) {
  WideString Result = LeadingWideSpaces(S);
  S.erase(0, Result.size());
  return Result;
}

WideString CutTrailingWideSpaces(WideString& S) {
  WideString Result = TrailingWideSpaces(S);
  S.resize(S.size() - Result.size());
  return Result;
}

AnsiString& TrimLeftVar(AnsiString& S) { return TrimLeftImpl(S); }
AnsiString& TrimRightVar(AnsiString& S) { return TrimRightImpl(S); }
// The right end is trimmed first, so that trailing spaces are not moved when the front is erased.
AnsiString& TrimVar(AnsiString& S) { return TrimLeftImpl(TrimRightImpl(S)); }
WideString& WideTrimLeftVar(WideString& S) { return TrimLeftImpl(S); }
WideString& WideTrimRightVar(WideString& S) { return TrimRightImpl(S); }
WideString& WideTrimVar(WideString& S) { return TrimLeftImpl(TrimRightImpl(S)); }

WideString WideTrimLeft(WideStringView S) {
  WideString Result(S);
  return TrimLeftImpl(Result);
}

WideString& RemoveWideSpaces(WideString& S) {
  std::erase_if(S, [](WideChar C) { return IsWideSpace(C); });
  return S;
}

WideString& RemoveWideChar(WideString& S, WideChar Ch) {
  std::erase(S, Ch);
  return S;
}

// ---- Characters and pieces ----

int ReplaceChar(AnsiString& S, AnsiChar Old, AnsiChar New) {
  int Count = 0;
  for (AnsiChar& C : S)
    if (C == Old) {
      C = New;
      ++Count;
    }
  return Count;
}

int WideReplaceChar(WideString& S, WideChar Old, WideChar New) {
  int Count = 0;
  for (WideChar& C : S)
    if (C == Old) {
      C = New;
      ++Count;
    }
  return Count;
}

int WideCharCount(WideStringView S, WideChar Ch) {
  int Count = 0;
  for (WideChar C : S)
    if (C == Ch) ++Count;
  return Count;
}

size_t CharacterCut(WideStringView Text, size_t Limit) {
  if (Text.size() <= Limit) return Text.size();
  // A boundary of the text's characters (grapheme clusters) at or before the limit; only the
  // units up to one past the limit decide it.
  const size_t Span = std::min(Text.size(), Limit + 32);
  UErrorCode Status = U_ZERO_ERROR;
  UBreakIterator* Breaks = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(Text.data()),
                                     static_cast<int32_t>(Span), &Status);
  if (U_SUCCESS(Status)) {
    // The last boundary at or before the limit, walked to from the start (preceding() of an
    // offset inside a surrogate pair steps back past the whole character before it).
    size_t Cut = 0;
    for (int32_t At = ubrk_next(Breaks); At != UBRK_DONE && static_cast<size_t>(At) <= Limit; At = ubrk_next(Breaks))
      Cut = static_cast<size_t>(At);
    ubrk_close(Breaks);
    // Cut is still 0 when the first character alone is longer than Limit: "e" with a combining
    // accent gives 0 for Limit 1 and 2 for Limit 2 when more text follows. A loop that cuts a text
    // into pieces must be ready for a step of 0.
    return Cut;
  }
  // Without the break rules: at least a surrogate pair stays whole.
  const auto High = [](char16_t C) { return C >= 0xD800 && C <= 0xDBFF; };
  // The test for Limit > 0 keeps the index Limit - 1 from wrapping around.
  return Limit > 0 && High(Text[Limit - 1]) ? Limit - 1 : Limit;
}

AnsiString CopyFrom(std::string_view S, int Index) { return CopyFromImpl<AnsiString>(S, Index); }
WideString WideCopyFrom(WideStringView S, int Index) { return CopyFromImpl<WideString>(S, Index); }

AnsiString LeftChars(std::string_view S, int Count) {
  if (Count <= 0) return {};
  return AnsiString(S.substr(0, static_cast<size_t>(Count)));
}

AnsiString RightChars(std::string_view S, int Count) { return RightCharsImpl<AnsiString>(S, Count); }
WideString WideRightChars(WideStringView S, int Count) { return RightCharsImpl<WideString>(S, Count); }

AnsiString CutRange(AnsiString& S, int Index, int Count) { return CutRangeImpl(S, Index, Count); }
WideString WideCutRange(WideString& S, int Index, int Count) { return CutRangeImpl(S, Index, Count); }
AnsiString CutLeft(AnsiString& S, int Count) { return CutRangeImpl(S, 1, Count); }
WideString WideCutLeft(WideString& S, int Count) { return CutRangeImpl(S, 1, Count); }
AnsiString& DeleteLeftVar(AnsiString& S, int Count) { return DeleteLeftImpl(S, Count); }
WideString& WideDeleteLeftVar(WideString& S, int Count) { return DeleteLeftImpl(S, Count); }

// The character found stays at the front of S: "ab,cd" cut at "," returns "ab" and leaves ",cd".
// The caller has to remove it before the next call, which would otherwise return an empty string.
// If none of Chars occurs, the whole text is taken.
AnsiString CutUntilChars(AnsiString& S, std::string_view Chars) {
  size_t P = S.find_first_of(Chars);
  if (P == AnsiString::npos) P = S.size();
  AnsiString Result = S.substr(0, P);
  S.erase(0, P);
  return Result;
}

AnsiString CutWord(AnsiString& S) { return CutWordImpl(S, true); }
WideString WideCutWord(WideString& S, bool TrimAfter) { return CutWordImpl(S, TrimAfter); }

// The separator either goes with the piece returned or stays in S. For "a;b", IncludeSeparator
// returns "a;" and leaves "b"; without it the result is "a" and ";b" remains.
AnsiString CutUpTo(AnsiString& S, std::string_view Separator, bool IncludeSeparator) {
  // An empty separator counts as not found, so the whole text is taken; find would report it at
  // position 0.
  size_t P = Separator.empty() ? AnsiString::npos : S.find(Separator);
  if (P == AnsiString::npos) {
    AnsiString Result = std::move(S);
    // A moved-from string has an unspecified value, so S is emptied explicitly.
    S.clear();
    return Result;
  }
  size_t Cut = IncludeSeparator ? P + Separator.size() : P;
  AnsiString Result = S.substr(0, Cut);
  S.erase(0, Cut);
  return Result;
}

AnsiString CutUpTo(AnsiString& S, AnsiChar Separator, bool IncludeSeparator) {
  return CutUpTo(S, std::string_view(&Separator, 1), IncludeSeparator);
}

AnsiString AppendWithSeparator(std::string_view First, std::string_view Second, std::string_view Separator) {
  return AppendImpl<AnsiString>(First, Second, Separator);
}

WideString AppendWithSeparator(WideStringView First, WideStringView Second, WideStringView Separator) {
  return AppendImpl<WideString>(First, Second, Separator);
}

// ---- Quoting ----

WideString WideQuote(WideStringView S, TQlQuoteType QuoteType) {
  if (QuoteType == qtNone) return WideString(S);
  WideChar Q = QuoteCharOf(QuoteType);
  WideString Result;
  Result.reserve(S.size() + 2);
  Result += Q;
  Result += S;
  Result += Q;
  return Result;
}

AnsiString UndoubleQuotes(std::string_view S, TQlQuoteType QuoteType) { return UndoubleImpl<AnsiString>(S, QuoteType); }
WideString WideUndoubleQuotes(WideStringView S, TQlQuoteType QuoteType) { return UndoubleImpl<WideString>(S, QuoteType); }

// ---- Wildcards ----

bool ContainsWildcards(std::string_view S) { return S.find_first_of("*?") != std::string_view::npos; }
bool WideContainsWildcards(WideStringView S) { return S.find_first_of(u"*?") != WideStringView::npos; }

bool WildcardMatch(std::string_view Pattern, std::string_view Text, bool IgnoreCase) {
  return WildcardImpl<char>(Pattern, Text, IgnoreCase);
}

bool WideWildcardMatch(WideStringView Pattern, WideStringView Text, bool IgnoreCase) {
  return WildcardImpl<char16_t>(Pattern, Text, IgnoreCase);
}

// ---- Comparison ----

namespace {
int CompareOrRaise(WideStringView S1, WideStringView S2, uint32_t Locale, bool IgnoreCase) {
  int R = PlatformCompareString(Locale, IgnoreCase ? 1u : 0u, S1, S2);
  // A result of 0 means that the comparison itself failed. Other results are shifted down by 2, so
  // that 2 becomes 0 for equal texts.
  if (R == 0) throw Exception(Format(res::SLocaleSortFailed, {Locale, S1, S2}));
  return R - 2;
}
}  // namespace

int LocaleCompare(WideStringView S1, WideStringView S2, uint32_t Locale, bool IgnoreCase) {
  return CompareOrRaise(S1, S2, Locale, IgnoreCase);
}

int AnsiLocaleCompare(std::string_view S1, std::string_view S2, uint32_t Locale, bool IgnoreCase) {
  uint32_t CodePage = LcidToAnsiCodePage(Locale);
  // Both byte strings are decoded with the code page of the same locale that then orders them.
  return CompareOrRaise(AnsiToWide(S1, CodePage), AnsiToWide(S2, CodePage), Locale, IgnoreCase);
}

// ---- "#" escapes ----

WideString WideEncodeHashCodes(WideStringView S, WideStringView KeepChars, bool UseNewLineCode) {
  auto Keep = [&](WideChar C) { return KeepChars.find(C) != WideStringView::npos; };
  // Only NUL, "#", TAB, LF and CR are coded: the runs between them go over whole (most texts are
  // one run).
  const auto Plain = [](WideChar C) { return C > u'#' || (C != 0 && C != u'#' && C != u'\t' && C != u'\n' && C != u'\r'); };
  WideString Result;
  size_t I = 0;
  while (I < S.size() && Plain(S[I])) ++I;
  if (I == S.size()) return WideString(S);
  Result.reserve(S.size() + S.size() / 8 + 4);
  Result.append(S.data(), I);
  for (; I < S.size(); ++I) {
    WideChar C = S[I];
    if (Plain(C)) {
      size_t End = I + 1;
      while (End < S.size() && Plain(S[End])) ++End;
      Result.append(S.data() + I, End - I);
      I = End - 1;
      continue;
    }
    switch (C) {
      // KeepChars has no say over NUL and "#": an uncoded "#" would be taken for the start of a
      // code when the text is decoded.
      case 0: Result += u"#0"; break;
      case u'#': Result += u"##"; break;
      case u'\t':
        if (Keep(C)) Result += C;
        else Result += u"#T";
        break;
      case u'\n':
      case u'\r': {
        if (Keep(C)) {
          Result += C;
        } else if (UseNewLineCode) {
          Result += u"#N";
          WideChar Partner = C == u'\n' ? u'\r' : u'\n';
          // A CR LF or LF CR pair becomes one "#N", while two equal characters such as LF LF
          // become two. The order of a pair is not recorded; the NewLine argument chooses it on
          // decoding.
          if (I + 1 < S.size() && S[I + 1] == Partner) ++I;
        } else {
          Result += C == u'\n' ? u"#L" : u"#C";
        }
        break;
      }
      default: Result += C;
    }
  }
  return Result;
}

WideString WideDecodeHashCodes(WideStringView S, TQlNewLine NewLine) { return DecodeHashImpl<WideString>(S, NewLine); }
AnsiString DecodeHashCodes(std::string_view S, TQlNewLine NewLine) { return DecodeHashImpl<AnsiString>(S, NewLine); }

// ---- Numbers ----

bool TryStrToInt(std::string_view S, int32_t& Value) { return TryStrToIntImpl<char>(S, Value); }
bool TryStrToInt(WideStringView S, int32_t& Value) { return TryStrToIntImpl<char16_t>(S, Value); }

int32_t StrToInt(std::string_view S) {
  int32_t V = 0;
  if (!TryStrToInt(S, V)) RaiseInvalidInteger(AnsiToWide(S));
  return V;
}

int32_t StrToInt(WideStringView S) {
  int32_t V = 0;
  if (!TryStrToInt(S, V)) RaiseInvalidInteger(S);
  return V;
}

int32_t StrToIntDef(std::string_view S, int32_t Default) {
  int32_t V = 0;
  // Default stands in for a number out of range as well as for malformed text.
  return TryStrToInt(S, V) ? V : Default;
}

int32_t StrToIntDef(WideStringView S, int32_t Default) {
  int32_t V = 0;
  return TryStrToInt(S, V) ? V : Default;
}

template <class S>
static void SplitHeadImpl(S& Text, int Count, S& Head) {
  const size_t N = Count <= 0 ? 0 : std::min(static_cast<size_t>(Count), Text.size());
  // Head is assigned before Text is shortened, so the two must be different strings; passing the
  // same one twice would leave it empty. "abcdef" with Count 2 gives Head "ab" and leaves "cdef".
  Head = Text.substr(0, N);
  Text.erase(0, N);
}

void SplitHead(AnsiString& S, int Count, AnsiString& Head) { SplitHeadImpl(S, Count, Head); }
void SplitHead(WideString& S, int Count, WideString& Head) { SplitHeadImpl(S, Count, Head); }

}  // namespace ql
