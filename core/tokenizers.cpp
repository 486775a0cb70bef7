/*
 * Cuts one-line texts into parts with readers that keep a 1-based Position between calls. The two
 * field tokenizers are thin wrappers over shared templates, so the Ansi and wide forms behave
 * alike; SetText, which their constructors call, brings Size, Position and the last-field
 * bookkeeping in step with the text. The set parser builds on the separator-run parser by turning
 * each token into an ordinal, and the two set functions use it to go between bit masks and text.
 * The quoted-piece parser instead cuts its whole text at once and hands out stored items.
 */
#include "core/tokenizers.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/code_pages.h"
#include "core/enum_names.h"
#include "core/exceptions.h"

namespace ql {

namespace {

// Overloads on the character or string type, here and below, pick the Ansi or the wide routine, so
// that ReadField is written once for both.
inline bool IsFieldSpace(char Ch) { return IsSpace(Ch); }
inline bool IsFieldSpace(char16_t Ch) { return IsWideSpace(Ch); }
// SkipWhiteSpace moves past these four in both forms.
template <class Ch>
inline bool IsSkipSpace(Ch C) { return C == Ch('\t') || C == Ch('\n') || C == Ch('\r') || C == Ch(' '); }

inline std::string_view ViewOf(const AnsiString& S) { return S; }
inline WideStringView ViewOf(const WideString& S) { return S; }
inline AnsiString Undouble(std::string_view S, TQlQuoteType Q) { return UndoubleQuotes(S, Q); }
inline WideString Undouble(WideStringView S, TQlQuoteType Q) { return WideUndoubleQuotes(S, Q); }
inline AnsiString DecodeHash(std::string_view S) { return DecodeHashCodes(S, nlCrLf); }
inline WideString DecodeHash(WideStringView S) { return WideDecodeHashCodes(S, nlCrLf); }
inline AnsiString& TrimBoth(AnsiString& S) { return TrimVar(S); }
inline WideString& TrimBoth(WideString& S) { return WideTrimVar(S); }

// Texts longer than this could not be addressed by the 32-bit position.
constexpr size_t MaxParserText = static_cast<size_t>(INT32_MAX) - 8;

// One field from Parser.Position on; shared by the Ansi and the wide form. Parser is the tokenizer,
// LastEnd and Read its bookkeeping for GetRestWithSeparator.
template <class Str>
Str ReadField(TQlParser& P, const Str& Text, typename Str::value_type Separator, size_t& LastEnd, bool& Read) {
  using Ch = typename Str::value_type;
  const size_t Length = Text.size();
  // Size is the length plus one, so Position == Size still reads one empty field. In a, (one
  // trailing comma) the first read leaves Position at 3, equal to Size, and the next call answers
  // the empty field after the comma.
  if (Length == 0 || P.Size < P.Position) return {};
  const Ch Quote = static_cast<Ch>(QuoteCharOf(P.QuoteType));
  size_t Start = P.Position < 1 ? 0 : static_cast<size_t>(P.Position) - 1;
  // The first field's opening quote; later fields had theirs skipped with the separator.
  if (Quote != 0 && P.Position == 1 && Text[0] == Quote) Start = 1;

  // In WhiteSpaceMode each single white space ends a field, so two blanks in a row enclose an
  // empty field; TMyParser treats such a run as one gap.
  auto IsSeparator = [&](Ch C) { return P.WhiteSpaceMode ? IsFieldSpace(C) : C == Separator; };
  size_t End = Length;
  if (Quote == 0) {
    for (size_t I = Start; I < Length; ++I)
      if (IsSeparator(Text[I])) {
        End = I;
        break;
      }
  } else {
    // A quoted field ends at a separator with a quote on both sides. The field holds at least its
    // closing quote, so the search starts one past its first character.
    for (size_t I = Start + 1; I + 1 < Length; ++I)
      if (IsSeparator(Text[I]) && Text[I - 1] == Quote && Text[I + 1] == Quote) {
        End = I;
        break;
      }
  }

  Str Field = Start < End ? Text.substr(Start, End - Start) : Str();
  if (Quote != 0) {
    // The closing quote goes before undoubling, so that it cannot be taken for half of a doubled
    // quote.
    if (!Field.empty() && Field.back() == Quote) Field.pop_back();
    Field = Undouble(ViewOf(Field), P.QuoteType);
    // End is 0-based and Position 1-based, so this lands past the separator and the next opening
    // quote. In "a","b" End is 3 and Position becomes 6, the letter b.
    P.Position = static_cast<int32_t>(End + 3);
  } else {
    // In a,b End is 1 and Position becomes 3, the b. A field that ran to the end leaves Position
    // above Size, which makes later calls answer an empty string.
    P.Position = static_cast<int32_t>(End + 2);
  }
  LastEnd = End;
  Read = true;
  // Escapes are decoded after the cut, so a decoded separator cannot split the field. Trimming
  // comes last and therefore also sees the decoded characters.
  if (P.DecodeHashCodes && Field.find(Ch('#')) != Str::npos) Field = DecodeHash(ViewOf(Field));
  if (P.Trim) TrimBoth(Field);
  return Field;
}

template <class Str>
typename Str::value_type CharAt(const Str& Text, int32_t Position) {
  // Answers 0 outside the text, which looks the same as a zero character within it.
  if (Position < 1 || static_cast<size_t>(Position) > Text.size()) return 0;
  return Text[static_cast<size_t>(Position) - 1];
}

template <class Str>
Str RestFrom(const Str& Text, int32_t Position) {
  size_t Start = Position < 1 ? 0 : static_cast<size_t>(Position) - 1;
  // After the last field Position can lie beyond the end, where substr would throw
  // std::out_of_range.
  if (Start >= Text.size()) return {};
  return Text.substr(Start);
}

template <class Str>
void SkipSpaces(const Str& Text, int32_t& Position) {
  if (Position < 1) Position = 1;
  while (static_cast<size_t>(Position) <= Text.size() && IsSkipSpace(Text[static_cast<size_t>(Position) - 1]))
    ++Position;
}

}  // namespace

// ---- TQlAnsiParser ----

TQlAnsiParser::TQlAnsiParser(AnsiString AText, TQlQuoteType AQuoteType, AnsiChar ASeparator) : Separator(ASeparator) {
  QuoteType = AQuoteType;
  SetText(std::move(AText));
}

std::unique_ptr<TQlAnsiParser> TQlAnsiParser::CreateSpaceSeparated(AnsiString AText) {
  auto P = std::make_unique<TQlAnsiParser>(std::move(AText), qtNone, ' ');
  // While this is on, Separator is ignored; SetSeparator switches back to it.
  P->WhiteSpaceMode = true;
  return P;
}

void TQlAnsiParser::SetText(AnsiString NewText) {
  // The limit stays 8 below the 32-bit maximum, which leaves room for the End + 3 that ReadField
  // stores.
  QL_ASSERT(NewText.size() <= MaxParserText);
  Text = std::move(NewText);
  // Text is a public field, but assigning it directly would leave Size, Position and FLastEnd
  // describing the old text.
  Size = static_cast<int32_t>(Text.size()) + 1;
  Position = 1;
  FRead = false;
  FLastEnd = 0;
}

void TQlAnsiParser::SetSeparator(AnsiChar Ch) {
  Separator = Ch;
  WhiteSpaceMode = false;
}

AnsiString TQlAnsiParser::ReadToken() { return ReadField(*this, Text, Separator, FLastEnd, FRead); }
int32_t TQlAnsiParser::ReadInteger() { return StrToInt(ReadToken()); }
// The field is used up even when Default is the answer.
int32_t TQlAnsiParser::ReadIntegerDef(int32_t Default) { return StrToIntDef(ReadToken(), Default); }

AnsiChar TQlAnsiParser::ReadChar() {
  // Decided by position, not by the character read, so a zero character in the text is stepped
  // over while the end is not.
  bool Inside = Position >= 1 && static_cast<size_t>(Position) <= Text.size();
  AnsiChar C = CharAt(Text, Position);
  if (Inside) ++Position;
  return C;
}

AnsiChar TQlAnsiParser::PeekChar() const { return CharAt(Text, Position); }
void TQlAnsiParser::SkipWhiteSpace() { SkipSpaces(Text, Position); }
AnsiString TQlAnsiParser::GetRest() const { return RestFrom(Text, Position); }

// ---- TQlWideParser ----

TQlWideParser::TQlWideParser(WideString AText, TQlQuoteType AQuoteType, WideChar ASeparator) : Separator(ASeparator) {
  QuoteType = AQuoteType;
  SetText(std::move(AText));
}

std::unique_ptr<TQlWideParser> TQlWideParser::CreateSpaceSeparated(WideString AText) {
  auto P = std::make_unique<TQlWideParser>(std::move(AText), qtNone, u' ');
  P->WhiteSpaceMode = true;
  return P;
}

void TQlWideParser::SetText(WideString NewText) {
  QL_ASSERT(NewText.size() <= MaxParserText);
  Text = std::move(NewText);
  Size = static_cast<int32_t>(Text.size()) + 1;
  Position = 1;
  FRead = false;
  FLastEnd = 0;
}

void TQlWideParser::SetSeparator(WideChar Ch) {
  Separator = Ch;
  WhiteSpaceMode = false;
}

WideString TQlWideParser::ReadToken() { return ReadField(*this, Text, Separator, FLastEnd, FRead); }
AnsiString TQlWideParser::ReadAnsiToken() { return WideToAnsi(ReadToken(), CodePage); }
int32_t TQlWideParser::ReadInteger() { return StrToInt(ReadAnsiToken()); }

WideChar TQlWideParser::ReadChar() {
  bool Inside = Position >= 1 && static_cast<size_t>(Position) <= Text.size();
  WideChar C = CharAt(Text, Position);
  if (Inside) ++Position;
  return C;
}

WideChar TQlWideParser::PeekChar() const { return CharAt(Text, Position); }
void TQlWideParser::SkipWhiteSpace() { SkipSpaces(Text, Position); }
WideString TQlWideParser::GetRest() const { return RestFrom(Text, Position); }

// In "a","b" after reading a, this answers ,"b" while GetRest answers b" because Position has
// already passed the opening quote. ReadChar and SkipWhiteSpace do not move FLastEnd.
WideString TQlWideParser::GetRestWithSeparator() const {
  if (!FRead) return Text;
  if (FLastEnd >= Text.size()) return {};
  return Text.substr(FLastEnd);
}

// ---- TMyParser ----

TMyParser::TMyParser() { SetSeparators("\n\r "); }

void TMyParser::SetText(AnsiString NewText) {
  QL_ASSERT(NewText.size() <= MaxParserText);
  Text = std::move(NewText);
  Position = 1;
}

void TMyParser::SetSeparators(std::string_view Chars) {
  Separators.reset();
  // The cast keeps characters above 127 from becoming negative, hence huge, indexes where char is
  // signed.
  for (char C : Chars) Separators.set(static_cast<uint8_t>(C));
}

// Runs of separators yield no empty tokens, so an empty token means the end. The reference is to
// Token, which the next call overwrites.
const AnsiString& TMyParser::NextToken() {
  Token.clear();
  if (Position < 1) Position = 1;
  if (static_cast<size_t>(Position) <= Text.size()) {
    size_t I = static_cast<size_t>(Position) - 1;
    while (I < Text.size() && Separators.test(static_cast<uint8_t>(Text[I]))) ++I;
    size_t Start = I;
    while (I < Text.size() && !Separators.test(static_cast<uint8_t>(Text[I]))) ++I;
    Token = Text.substr(Start, I - Start);
    Position = static_cast<int32_t>(I) + 1;  // on the separator that ended the token
  }
  return Token;
}

bool TMyParser::NextToken(AnsiString& Result) {
  Result = NextToken();
  return !Result.empty();
}

// ---- TMySetParser ----

TMySetParser::TMySetParser(const TEnumNames* ATypeInfo) : TypeInfo(ATypeInfo) { SetSeparators(" ,[]"); }

void TMySetParser::SetText(AnsiString NewText) {
  Clear();
  FUnknown = false;
  // Restores the separators in case SetSeparators changed them; with the brackets among them,
  // [a,b] simply yields a and b.
  SetSeparators(" ,[]");
  // Needs the qualified name, since a plain SetText would call this method again.
  TMyParser::SetText(std::move(NewText));
  for (;;) {
    const AnsiString& Name = NextToken();
    if (Name.empty()) break;
    // Without TypeInfo each name counts as unknown. A name given twice is added twice.
    int Ordinal = TypeInfo ? TypeInfo->OrdinalOf(Name) : -1;
    if (Ordinal >= 0) Add(Ordinal);
    else FUnknown = true;
  }
}

AnsiString TMySetParser::GetText() const {
  AnsiString Result = "[";
  for (size_t I = 0; I < FValues.size(); ++I) {
    if (I > 0) Result += ',';
    if (TypeInfo) Result += TypeInfo->NameOf(FValues[I]);
  }
  return Result + "]";
}

int32_t TMySetParser::GetValue(int Index) const {
  QL_ASSERT(Index >= 0 && static_cast<size_t>(Index) < FValues.size());
  return FValues[static_cast<size_t>(Index)];
}

// A set of at most 256 members in at most 32 bytes.
constexpr int MaxSetBytes = 32;

AnsiString SetValueToText(const void* Value, int Size, const TEnumNames& SetType) {
  const auto* Bytes = static_cast<const uint8_t*>(Value);
  // A negative Size counts as 0 and gives "[]".
  int Bits = std::clamp(Size, 0, MaxSetBytes) * 8;
  TMySetParser Parser(&SetType);
  // Ordinal 10 is bit 2 of byte 1. Ordinals past the given bytes are not looked at, and the names
  // come out in ascending order.
  for (int Ordinal = 0; Ordinal < SetType.Count() && Ordinal < Bits; ++Ordinal)
    if (Bytes[Ordinal / 8] & (1u << (Ordinal % 8))) Parser.Add(Ordinal);
  return Parser.GetText();
}

void TextToSetValue(void* Value, int Size, const TEnumNames& SetType, std::string_view Text) {
  // Built at full set size first, so an ordinal beyond Size is simply not copied, and repeated
  // names set the same bit again.
  uint8_t Bytes[MaxSetBytes] = {};
  TMySetParser Parser(&SetType);
  Parser.SetText(AnsiString(Text));
  for (int I = 0; I < Parser.GetCount(); ++I) {
    int32_t V = Parser.GetValue(I);
    if (V >= 0 && V <= 255) Bytes[V / 8] |= static_cast<uint8_t>(1u << (V % 8));
  }
  // Must precede the cast, which would turn a negative Size into a huge count.
  if (Size <= 0) return;
  // Members beyond the 256 a set can hold do not exist: clear whatever lies past them.
  size_t N = static_cast<size_t>(Size);
  std::memcpy(Value, Bytes, std::min<size_t>(N, MaxSetBytes));
  if (N > MaxSetBytes) std::memset(static_cast<uint8_t*>(Value) + MaxSetBytes, 0, N - MaxSetBytes);
}

// ---- TStringParser ----

void TStringParser::SetText(WideStringView NewText) {
  // The same text keeps the present items, so pointers from GetItem stay valid; a different text
  // destroys them.
  if (NewText == FText) return;
  FText = WideString(NewText);
  FItems.clear();
  WideString Piece;
  bool InQuote = false;
  auto EndPiece = [&](bool Quoted) {
    if (!Piece.empty()) FItems.push_back(std::make_unique<TStringItem>(std::move(Piece), Quoted));
    Piece.clear();
  };
  for (WideChar C : NewText) {
    if (C == u'\r' || C == u'\n') continue;
    if (C == u'\'') {
      // The text a'b'c gives a, 'b' and c. A doubled quote ends one piece and opens the next, so
      // 'it''s' gives 'it' and 's'.
      if (InQuote) {
        Piece += C;
        EndPiece(true);
        InQuote = false;
      } else {
        EndPiece(false);
        Piece += C;
        InQuote = true;
      }
      continue;
    }
    Piece += C;
  }
  // An unclosed quote keeps the rest of the text as a quoted piece without a closing quote.
  EndPiece(InQuote);
}

const TStringItem* TStringParser::GetItem(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FItems.size()) return nullptr;
  return FItems[static_cast<size_t>(Index)].get();
}

}  // namespace ql
