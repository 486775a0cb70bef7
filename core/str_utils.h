// Small text operations on Ansi strings (bytes in a code page) and WideStrings (UTF-16): white
// space, cutting pieces off string variables, quoting, wildcard matching, locale-aware comparison
// and the "#" escapes that keep control characters in one-line text.
//
// Positions are 1-based like the rest of the system; an index or count outside the string gives
// an empty piece and never reads outside it. Operations on a string variable change it and also
// return the result.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

enum TQlQuoteType : uint8_t { qtNone, qtSingle, qtDouble };
// The line break that "#N" stands for when decoded: LF, CR, LF CR, CR LF.
enum TQlNewLine : uint8_t { nlLf, nlCr, nlLfCr, nlCrLf };

// "'" for qtSingle, '"' for qtDouble, #0 for qtNone.
WideChar QuoteCharOf(TQlQuoteType QuoteType);

// ---- ASCII case -----------------------------------------------------------------------------

// Identifiers, codes and extensions: only a-z and A-Z are folded. Compare gives -1, 0 or 1, the
// shorter string first where one begins the other.
int CompareTextAscii(std::string_view A, std::string_view B);
int CompareTextAscii(WideStringView A, WideStringView B);
bool SameTextAscii(std::string_view A, std::string_view B);
bool SameTextAscii(WideStringView A, WideStringView B);
AnsiString UpperCaseAscii(std::string_view Text);
// A name against a literal, exactly: by length, then the units as bytes (a comparison of fixed
// size the compiler unrolls).
template <size_t N>
bool NameIs(WideStringView Name, const char16_t (&Literal)[N]) {
  return Name.size() == N - 1 && std::memcmp(Name.data(), Literal, (N - 1) * sizeof(char16_t)) == 0;
}

// ---- White space ----------------------------------------------------------------------------

// Tab, LF, CR and space.
inline bool IsSpace(AnsiChar Ch) { return Ch == '\t' || Ch == '\n' || Ch == '\r' || Ch == ' '; }
// Tab, LF, CR, space and the no-break space U+00A0.
inline bool IsWideSpace(WideChar Ch) {
  return Ch == u'\t' || Ch == u'\n' || Ch == u'\r' || Ch == u' ' || Ch == u'\u00A0';
}

bool IsWideSpaceOnly(WideStringView S);  // true for an empty string
WideString LeadingWideSpaces(WideStringView S);
WideString TrailingWideSpaces(WideStringView S);
// Remove the leading / trailing white space from S and return it, in its order in S.
WideString CutLeadingWideSpaces(WideString& S);
WideString CutTrailingWideSpaces(WideString& S);

AnsiString& TrimLeftVar(AnsiString& S);
AnsiString& TrimRightVar(AnsiString& S);
AnsiString& TrimVar(AnsiString& S);
WideString& WideTrimLeftVar(WideString& S);
WideString& WideTrimRightVar(WideString& S);
WideString& WideTrimVar(WideString& S);
WideString WideTrimLeft(WideStringView S);

WideString& RemoveWideSpaces(WideString& S);
WideString& RemoveWideChar(WideString& S, WideChar Ch);

// ---- Characters and pieces ------------------------------------------------------------------

// Replace every Old by New; answer how many were replaced.
int ReplaceChar(AnsiString& S, AnsiChar Old, AnsiChar New);
int WideReplaceChar(WideString& S, WideChar Old, WideChar New);
int WideCharCount(WideStringView S, WideChar Ch);

// The rest of S from the 1-based Index (an Index below 1 counts as 1).
AnsiString CopyFrom(std::string_view S, int Index);
WideString WideCopyFrom(WideStringView S, int Index);
AnsiString LeftChars(std::string_view S, int Count);
AnsiString RightChars(std::string_view S, int Count);
WideString WideRightChars(WideStringView S, int Count);

// Copy(S, Index, Count) removed from S and returned. An Index below 1 counts as 1 for both the
// copy and the removal, so what is returned is always what was removed.
AnsiString CutRange(AnsiString& S, int Index, int Count);
WideString WideCutRange(WideString& S, int Index, int Count);
AnsiString CutLeft(AnsiString& S, int Count);
WideString WideCutLeft(WideString& S, int Count);
// Remove the first Count characters; answer what remains.
AnsiString& DeleteLeftVar(AnsiString& S, int Count);
WideString& WideDeleteLeftVar(WideString& S, int Count);

// How much of Text a limit of Limit units keeps: all of it when it fits, else the longest start
// that ends between two characters as a reader sees them (never inside a surrogate pair, nor
// between a letter and its combining marks or an emoji and its modifiers); 0 when the first
// character alone is longer than Limit.
size_t CharacterCut(WideStringView Text, size_t Limit);
// Text cut so, for a limit above 0 (0 and below: no limit).
inline WideStringView CutToLimit(WideStringView Text, int32_t Limit) {
  return Limit > 0 ? Text.substr(0, CharacterCut(Text, static_cast<size_t>(Limit))) : Text;
}

// Removes and returns the start of S up to, not including, the first character that occurs in
// Chars (all of S when none does).
AnsiString CutUntilChars(AnsiString& S, std::string_view Chars);
// Removes and returns the characters up to the first white space, then drops the white space
// that follows (the wide form only when TrimAfter).
AnsiString CutWord(AnsiString& S);
WideString WideCutWord(WideString& S, bool TrimAfter);
// Returns the text before the first Separator and leaves S from the separator on; with
// IncludeSeparator the result ends with the separator and S starts after it. Without a separator
// the whole of S is returned and S becomes empty.
AnsiString CutUpTo(AnsiString& S, std::string_view Separator, bool IncludeSeparator);
AnsiString CutUpTo(AnsiString& S, AnsiChar Separator, bool IncludeSeparator);

// First, Separator, Second; the separator only when both parts are non-empty.
AnsiString AppendWithSeparator(std::string_view First, std::string_view Second, std::string_view Separator);
WideString AppendWithSeparator(WideStringView First, WideStringView Second, WideStringView Separator);

// ---- Quoting --------------------------------------------------------------------------------

// S between the quotes of QuoteType (inner quotes are not doubled); qtNone returns S.
WideString WideQuote(WideStringView S, TQlQuoteType QuoteType);
// A doubled quote character of QuoteType becomes one.
AnsiString UndoubleQuotes(std::string_view S, TQlQuoteType QuoteType);
WideString WideUndoubleQuotes(WideStringView S, TQlQuoteType QuoteType);

// ---- Wildcards ("*" any run of characters, "?" any one character) ----------------------------

bool ContainsWildcards(std::string_view S);
bool WideContainsWildcards(WideStringView S);
// The Ansi form ignores the case of ASCII letters only; the wide form folds case the
// locale-independent Unicode way.
bool WildcardMatch(std::string_view Pattern, std::string_view Text, bool IgnoreCase);
bool WideWildcardMatch(WideStringView Pattern, WideStringView Text, bool IgnoreCase);

// ---- Comparison -----------------------------------------------------------------------------

// Locale-aware order of two strings: negative, 0 or positive. Raises Exception "Locale (%0:d)
// based sorting of "%1:s" and "%2:s" failed" for a locale the platform cannot sort by. The Ansi
// form reads its bytes in the ANSI code page of the locale.
int LocaleCompare(WideStringView S1, WideStringView S2, uint32_t Locale, bool IgnoreCase);
int AnsiLocaleCompare(std::string_view S1, std::string_view S2, uint32_t Locale, bool IgnoreCase);

// ---- "#" escapes ----------------------------------------------------------------------------

// #0 -> "#0", "#" -> "##", tab -> "#T", LF -> "#L", CR -> "#C" (with UseNewLineCode a CR LF or
// LF CR pair, or a lone CR or LF, -> "#N"). Characters in KeepChars stay as they are.
WideString WideEncodeHashCodes(WideStringView S, WideStringView KeepChars, bool UseNewLineCode);
// The reverse: "##", "#0", "#C", "#L", "#T", "#N" (NewLine) and "#" with two hexadecimal digits
// ("?" when they are not); a "#" at the end is dropped.
WideString WideDecodeHashCodes(WideStringView S, TQlNewLine NewLine);
AnsiString DecodeHashCodes(std::string_view S, TQlNewLine NewLine);

// ---- Numbers --------------------------------------------------------------------------------

// Integer text as the system's number parser reads it: optional blanks before, a sign, decimal
// digits or "$"/"0x" and hexadecimal digits, nothing after; must fit 32 bits.
bool TryStrToInt(std::string_view S, int32_t& Value);
bool TryStrToInt(WideStringView S, int32_t& Value);
// Raise EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view S);
int32_t StrToInt(WideStringView S);
int32_t StrToIntDef(std::string_view S, int32_t Default);
int32_t StrToIntDef(WideStringView S, int32_t Default);

// Head := the first Count characters of S; S := the rest. A Count past the end takes everything,
// a negative Count takes nothing.
void SplitHead(AnsiString& S, int Count, AnsiString& Head);
void SplitHead(WideString& S, int Count, WideString& Head);

}  // namespace ql
