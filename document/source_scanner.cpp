/*
 * Splits source text into stretches of code and string literals, handing each to OnCode or
 * OnString under a running number, and when building writes the text out again with translated
 * literals. DoScan looks at the front of Buffer and sends it to SkipComment, ReadString or
 * ReadCode. Those look ahead through PeekSourceChar, which reads more lines on demand, and remove
 * what they have recognised through Take, which also keeps the line number. Comments and code
 * gather in CodeText until a literal or the end of input flushes them. FKeptEscapes links reading
 * and writing: it holds the places in the current value where an escape was left unresolved, so
 * that QuoteTranslation can write it back the same way. OnCode and OnString must be assigned
 * before DoScan is called.
 */
#include "document/scan_build.h"
#include "document/source_scanner.h"

#include <algorithm>
#include <string>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/task.h"
#include "core/text_file.h"
#include "document/document_strings.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

TSourceItemScan& SourceItemScan() {
  static TSourceItemScan Hooks;
  return Hooks;
}

}  // namespace

void SetSourceItemScan(TSourceItemScan Hooks) { SourceItemScan() = std::move(Hooks); }
const TSourceItemScan& GetSourceItemScan() { return SourceItemScan(); }

namespace {

bool IsCLike(TSourceCodeLanguage Language) {
  return Language == sclCpp || Language == sclCSharp || Language == sclJava || Language == sclJavaScript ||
         Language == sclPerl;
}

// The no-break space 0xA0 counts as white space here, so it may stand between the parts of a
// joined literal.
bool IsSourceSpace(WideChar C) { return C == 9 || C == 10 || C == 13 || C == 32 || C == 0xA0; }
bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }
bool IsOctal(WideChar C) { return C >= u'0' && C <= u'7'; }
bool IsHex(WideChar C) { return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'); }
// Valid only for characters that IsHex accepts. Setting bit 0x20 turns capitals into small
// letters: for 'F', 0x46 becomes 0x66 and the result is 15.
int HexValue(WideChar C) { return IsDigit(C) ? C - u'0' : (C | 0x20) - u'a' + 10; }
bool EndsLine(const WideString& Text) { return !Text.empty() && (Text.back() == 10 || Text.back() == 13); }
// Folds ASCII letters only, which is enough for comparing keywords.
WideChar Lower(WideChar C) { return C >= u'A' && C <= u'Z' ? static_cast<WideChar>(C + 32) : C; }

// A preprocessor line that names a file: "#", any spaces or tabs, "include" or "import".
bool IsFileDirective(WideStringView Text) {
  if (Text.empty() || Text[0] != u'#') return false;
  const size_t Word = Text.find_first_not_of(u" \t", 1);
  if (Word == WideString::npos) return false;
  const WideStringView Rest = WideStringView(Text).substr(Word);
  return Rest.starts_with(u"include") || Rest.starts_with(u"import");
}

// Digits are filled from the right and padded with zeros, so Hex(0xE9, 4) gives 00E9. Bits that do
// not fit into Digits places are dropped.
WideString Hex(uint32_t Value, int Digits) {
  static const char Digit[] = "0123456789ABCDEF";
  WideString Text(static_cast<size_t>(Digits), u'0');
  for (int I = Digits - 1; I >= 0; --I, Value >>= 4) Text[static_cast<size_t>(I)] = static_cast<WideChar>(Digit[Value & 15]);
  return Text;
}

// The escape inside a literal for one character (Units: one code unit or a surrogate pair); empty
// when the language has none. Java, C# and JavaScript spell UTF-16 units; C and C++ take universal
// character names, which the standard refuses below U+00A0 and for lone surrogates: an octal
// escape (at most three digits, so no following character joins it) serves the first.
WideString LiteralEscape(TSourceCodeLanguage Language, WideStringView Units) {
  switch (Language) {
    case sclJava:
    case sclCSharp:
    case sclJavaScript: {
      WideString Text;
      for (const WideChar C : Units) Text += u"\\u" + Hex(C, 4);
      return Text;
    }
    case sclCpp: {
      // The pair is combined into one code point, because C++ does not accept its halves. D83D
      // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as \U0001F600.
      if (Units.size() == 2)
        return u"\\U" + Hex(0x10000 + ((Units[0] - 0xD800u) << 10) + (Units[1] - 0xDC00u), 8);
      const WideChar C = Units[0];
      if (IsHighSurrogate(C) || IsLowSurrogate(C)) return {};
      if (C < 0xA0) {
        WideString Text = u"\\";
        // Three octal digits are always written, the highest first: 0x85 becomes \205.
        for (int Shift = 6; Shift >= 0; Shift -= 3) Text += static_cast<WideChar>(u'0' + ((C >> Shift) & 7));
        return Text;
      }
      return u"\\u" + Hex(C, 4);
    }
    // Languages without a usable escape return nothing, and FitLiteral then keeps the character as
    // it is.
    default: return {};
  }
}

// CR LF counts once, at its LF. Next is the character that follows Text in the input: when a take
// ends between CR and LF, the CR is not counted and the LF is counted with the next take.
size_t LineBreaks(WideStringView Text, WideChar Next) {
  size_t Count = 0;
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] == 10 || (Text[I] == 13 && (I + 1 < Text.size() ? Text[I + 1] : Next) != 10)) ++Count;
  return Count;
}

// A character given by its code: the code modulo 256 in the system's ANSI code page.
WideString AnsiChar256(long Code) {
  // Code must not be negative, which holds for both parsers since they read digits only. A code of
  // 321 wraps to 65, the letter A.
  const char Byte = static_cast<char>(static_cast<unsigned char>(Code % 256));
  return AnsiToWide(std::string_view(&Byte, 1));
}

}  // namespace

TSourceScanner::TSourceScanner() : Code(QlCreate<TSourceCode>()) {}
TSourceScanner::~TSourceScanner() = default;

// Removes up to Count characters from the front of Buffer and moves FLine past their line breaks.
// The line is saved first because CheckOutput needs the one on which Text begins. Without Echo the
// caller has to check and write the text itself, as ReadString does.
WideString TSourceScanner::Take(size_t Count, bool Echo) {
  const int32_t Line = FLine;
  const WideString Text = ReadChars(static_cast<int>(std::min(Count, Buffer.size())), Echo);
  FLine += static_cast<int32_t>(LineBreaks(Text, Buffer.empty() ? WideChar(0) : Buffer[0]));
  if (Echo) CheckOutput(Text, Line);
  return Text;
}

// Only an ANSI output file without Unicode escaping can fail to hold a character. Pure ASCII text
// is accepted without asking the code page.
bool TSourceScanner::OutputFits(WideStringView Text) const {
  if (!OutputFile || OutputFile->GetFormat() != tffAnsi || OutputFile->UnicodeEscape) return true;
  if (std::all_of(Text.begin(), Text.end(), [](WideChar C) { return C < 0x80; })) return true;
  return CodePageHolds(Text, OutputFile->GetNamedCodePage());
}

void TSourceScanner::CheckOutput(const WideString& Text, int32_t Line) {
  if (!IsBuilding() || OutputFits(Text)) return;
  // The line of the first character that does not fit.
  size_t I = 0;
  while (I < Text.size()) {
    // A surrogate pair is tested as one character, since its halves mean nothing to a code page on
    // their own.
    const size_t N = IsHighSurrogate(Text[I]) && I + 1 < Text.size() && IsLowSurrogate(Text[I + 1]) ? 2 : 1;
    if (!OutputFits(WideStringView(Text).substr(I, N))) break;
    I += N;
  }
  Line += static_cast<int32_t>(LineBreaks(WideStringView(Text).substr(0, I), I < Text.size() ? Text[I] : WideChar(0)));
  // Several bad pieces on the same line give one warning, as long as no other line was warned
  // about in between.
  if (Line == FWarnedLine) return;
  FWarnedLine = Line;
  // A code page of 0 stands for the system's ANSI code page, so the warning shows the actual
  // number.
  const uint32_t CodePage = OutputFile->GetCodePage() ? OutputFile->GetCodePage() : SystemSettings().AnsiCodePage;
  if (TTask* T = ScanTaskOf(Target)) T->WriteWarningFmt(res::SSourceTextNotInCodePage, {Line, static_cast<int32_t>(CodePage)});
}

// Replaces only the characters that the output cannot hold and leaves the rest of the literal
// alone. The text must already be quoted, as the escapes have a meaning only inside a literal.
// What has no escape stays in the result, and the closing CheckOutput warns about it.
WideString TSourceScanner::FitLiteral(const WideString& Literal, int32_t Line) {
  if (!IsBuilding() || OutputFits(Literal)) return Literal;
  WideString Result;
  for (size_t I = 0; I < Literal.size();) {
    const size_t N = IsHighSurrogate(Literal[I]) && I + 1 < Literal.size() && IsLowSurrogate(Literal[I + 1]) ? 2 : 1;
    const WideStringView Units = WideStringView(Literal).substr(I, N);
    I += N;
    const WideString Escape = OutputFits(Units) ? WideString() : LiteralEscape(Code->Language, Units);
    if (Escape.empty()) Result += Units;
    else Result += Escape;
  }
  CheckOutput(Result, Line);
  return Result;
}

// Code pieces and literals draw from the same counter, so a name depends on everything reported
// before it. An extra or a missing callback would shift all later names.
WideString TSourceScanner::NextIndexName() { return Utf8ToWide(std::to_string(Counter++)); }

// Empty text returns early and uses up no number. CodeText is emptied before the callback runs, so
// the handler sees the scanner ready for the next piece.
void TSourceScanner::FlushCode() {
  if (CodeText.empty()) return;
  const WideString Text = std::move(CodeText);
  CodeText.clear();
  OnCode(*this, NextIndexName(), Text);
}

// Index counts from 1 and may lie beyond the buffered text, in which case lines are read until it
// is reached or the input ends. The result 0 means past the end, but the input may also contain a
// real 0, so callers that must tell them apart compare the index with Buffer.size().
WideChar TSourceScanner::PeekSourceChar(size_t Index) {
  while (Buffer.size() < Index && !Eof()) ReadLine();
  return Index >= 1 && Index <= Buffer.size() ? Buffer[Index - 1] : WideChar(0);
}

// An empty Text never matches, so a marker the language does not define cannot be found
// everywhere.
bool TSourceScanner::StartsWith(size_t Index, WideStringView Text) {
  if (Text.empty()) return false;
  for (size_t I = 0; I < Text.size(); ++I)
    if (PeekSourceChar(Index + I) != Text[I]) return false;
  return true;
}

// Eof speaks of the input only. Text still waiting in Buffer has to be consumed before the scan is
// over.
bool TSourceScanner::AtEnd() {
  if (!Eof()) return false;
  if (Buffer.empty()) ReadLine();
  return Buffer.empty();
}

// Recognises Basic's Chr(65) and Chr$(65) in any letter case. The result is the length of the
// whole call, 7 for Chr(65), or 0 if there is none. A call whose argument is not a plain number
// still returns its length but clears IsNumber, so callers must test both.
size_t TSourceScanner::CharCodeCall(size_t Index, long& Number, bool& IsNumber) {
  if (Lower(PeekSourceChar(Index)) != u'c' || Lower(PeekSourceChar(Index + 1)) != u'h' ||
      Lower(PeekSourceChar(Index + 2)) != u'r')
    return 0;
  size_t P = Index + 3;
  if (PeekSourceChar(P) == u'$') ++P;
  if (PeekSourceChar(P) != u'(') return 0;
  ++P;
  WideString Digits;
  for (WideChar C; (C = PeekSourceChar(P)) != u')'; ++P) {
    if (C == 0 || C == 10 || C == 13) return 0;  // no closing parenthesis on the line
    Digits += C;
  }
  // Nine digits at most keep Number within a 32-bit long. Spaces or an expression between the
  // parentheses also make the argument no number.
  IsNumber = !Digits.empty() && Digits.size() <= 9;
  Number = 0;
  for (const WideChar C : Digits) {
    if (!IsDigit(C)) {
      IsNumber = false;
      break;
    }
    if (IsNumber) Number = Number * 10 + (C - u'0');
  }
  return P + 1 - Index;
}

// Reads Pascal's #13 or #$0D, both giving 13, and returns the length, here 3 and 4. It takes at
// most three decimal or two hexadecimal digits and returns 0 when no digit follows.
size_t TSourceScanner::PascalCharCode(size_t Index, long& Number) {
  if (PeekSourceChar(Index) != u'#') return 0;
  Number = 0;
  size_t P = Index + 1;
  if (PeekSourceChar(P) == u'$') {
    ++P;
    size_t Count = 0;
    for (; Count < 2 && IsHex(PeekSourceChar(P)); ++Count, ++P) Number = Number * 16 + HexValue(PeekSourceChar(P));
    return Count == 0 ? 0 : P - Index;
  }
  size_t Count = 0;
  for (; Count < 3 && IsDigit(PeekSourceChar(P)); ++Count, ++P) Number = Number * 10 + (PeekSourceChar(P) - u'0');
  return Count == 0 ? 0 : P - Index;
}

// Answers whether a literal begins at Index without consuming anything. A character code of 0 does
// not start a literal, so Chr(0) and #0 stay code.
bool TSourceScanner::IsStringStart(size_t Index) {
  const WideChar C = PeekSourceChar(Index);
  if (C == 0) return false;
  switch (Code->Language) {
    case sclBasic: {
      if (C == u'"') return true;
      long Number = 0;
      bool IsNumber = false;
      // Number is meaningful only when IsNumber is set, hence the order of the tests.
      return CharCodeCall(Index, Number, IsNumber) > 0 && IsNumber && Number != 0;
    }
    case sclPascal: {
      if (C == u'\'') return true;
      long Number = 0;
      return PascalCharCode(Index, Number) > 0 && Number > 0;
    }
    default: {
      const WideChar S = Code->GetStringChar(), Ch = Code->GetCharChar();
      return (S && C == S) || (Ch && C == Ch);
    }
  }
}

size_t TSourceScanner::ReadCEscape(size_t P, WideString& Value) {
  // P is the index of the backslash; the result is the index after the sequence.
  const WideChar C = PeekSourceChar(P + 1);
  switch (C) {
    case u'"': case u'\'': case u'?': case u'\\': Value += C; return P + 2;
    case u'a': Value += WideChar(7); return P + 2;
    case u'b': Value += WideChar(8); return P + 2;
    case u'f': Value += WideChar(12); return P + 2;
    case u'n': Value += WideChar(10); return P + 2;
    case u'r': Value += WideChar(13); return P + 2;
    case u't': Value += WideChar(9); return P + 2;
    case u'v': Value += WideChar(11); return P + 2;
    case u'u': {
      unsigned Code = 0;
      for (size_t I = 0; I < 4; ++I) {
        const WideChar H = PeekSourceChar(P + 2 + I);
        if (!IsHex(H)) {
          FKeptEscapes.push_back(Value.size());
          Value += u"\\u";
          return P + 2;
        }
        Code = Code * 16 + static_cast<unsigned>(HexValue(H));
      }
      Value += static_cast<WideChar>(Code);
      return P + 6;
    }
    case u'x': {
      size_t Q = P + 2;
      unsigned Code = 0;
      // Takes at most four hexadecimal digits: \x41 gives A, and a fifth digit is ordinary text.
      for (size_t I = 0; I < 4 && IsHex(PeekSourceChar(Q)); ++I, ++Q) Code = Code * 16 + HexValue(PeekSourceChar(Q));
      if (Q == P + 2) {
        FKeptEscapes.push_back(Value.size());
        Value += u"\\x";
        return P + 2;
      }
      Value += static_cast<WideChar>(Code);
      return Q;
    }
    default:
      if (IsOctal(C)) {
        size_t Q = P + 1;
        unsigned Code = 0;
        // Up to three octal digits are read, starting at the character after the backslash: \101
        // is 65, the letter A.
        for (size_t I = 0; I < 3 && IsOctal(PeekSourceChar(Q)); ++I, ++Q) Code = Code * 8 + (PeekSourceChar(Q) - u'0');
        Value += static_cast<WideChar>(Code);
        return Q;
      }
      // An escape the scanner does not resolve (Java "\s", C "\e", Perl "\$"): as written.
      FKeptEscapes.push_back(Value.size());
      Value += u'\\';
      Value += C;
      return P + 2;
  }
}

namespace {

// White space as Java's String.strip sees it.
bool IsJavaSpace(WideChar C) {
  return C == 9 || C == 10 || C == 11 || C == 12 || C == 13 || (C >= 0x1C && C <= 0x20) || C == 0x1680 ||
         (C >= 0x2000 && C <= 0x200A && C != 0x2007) || C == 0x2028 || C == 0x2029 || C == 0x205F || C == 0x3000;
}

// String.stripIndent of a text block's content (line breaks already LF).
WideString StripIndent(const WideString& Content) {
  // These views point into Content, which must stay unchanged while they are in use.
  std::vector<WideStringView> Lines;
  for (size_t From = 0;;) {
    const size_t Lf = Content.find(u'\n', From);
    if (Lf == WideString::npos) {
      if (From < Content.size()) Lines.emplace_back(WideStringView(Content).substr(From));
      break;
    }
    Lines.emplace_back(WideStringView(Content).substr(From, Lf - From));
    From = Lf + 1;
  }
  // A final line break means that the closing quotes stood at the very start of their line, so
  // there is no indentation to remove.
  const bool OptOut = !Content.empty() && Content.back() == u'\n';
  auto FirstNonSpace = [](WideStringView Line) {
    size_t I = 0;
    while (I < Line.size() && IsJavaSpace(Line[I])) ++I;
    return I;
  };
  // The common indentation is the smallest among lines with visible text. A blank last line counts
  // as well, since it shows where the closing quotes stood. For lines indented by 4 and 6 and a
  // last line of 4 spaces, 4 is removed and the second line keeps 2.
  size_t Outdent = 0;
  if (!OptOut && !Lines.empty()) {
    Outdent = WideString::npos;
    for (const WideStringView Line : Lines)
      if (FirstNonSpace(Line) != Line.size()) Outdent = std::min(Outdent, FirstNonSpace(Line));
    if (FirstNonSpace(Lines.back()) == Lines.back().size()) Outdent = std::min(Outdent, Lines.back().size());
  }
  WideString Result;
  for (size_t I = 0; I < Lines.size(); ++I) {
    const WideStringView Line = Lines[I];
    const size_t First = FirstNonSpace(Line);
    size_t Last = Line.size();
    while (Last > 0 && IsJavaSpace(Line[Last - 1])) --Last;
    if (I > 0) Result += u'\n';
    // Blank lines come out empty, and the others also lose their trailing white space.
    if (First < Last) Result += Line.substr(std::min(Outdent, First), Last - std::min(Outdent, First));
  }
  if (OptOut) Result += u'\n';
  return Result;
}

// Java's Unicode escapes ("\u" with one or more "u", four hexadecimal digits), which the compiler
// resolves before anything else: each whose backslash does not follow another backslash of an
// odd run.
WideString ResolveUnicodeEscapes(const WideString& Text) {
  WideString Result;
  size_t Run = 0;  // backslashes just before I
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\\' && Run % 2 == 0 && I + 1 < Text.size() && Text[I + 1] == u'u') {
      size_t U = I + 1;
      while (U < Text.size() && Text[U] == u'u') ++U;
      unsigned Code = 0;
      size_t N = 0;
      for (; N < 4 && U + N < Text.size() && IsHex(Text[U + N]); ++N) Code = Code * 16 + HexValue(Text[U + N]);
      if (N == 4) {
        Result += static_cast<WideChar>(Code);
        // Continues after the four digits once the loop has added one. With fewer digits the
        // backslash is copied as ordinary text instead.
        I = U + 3;
        Run = 0;
        continue;
      }
    }
    Run = Text[I] == u'\\' ? Run + 1 : 0;
    Result += Text[I];
  }
  return Result;
}

// String.translateEscapes: the escapes of Java, "\s" and a backslash before a line break
// included; any other stays as written.
WideString TranslateJavaEscapes(const WideString& Text) {
  WideString Result;
  for (size_t I = 0; I < Text.size(); ++I) {
    // A backslash that is the last character has nothing to escape and is kept.
    if (Text[I] != u'\\' || I + 1 == Text.size()) {
      Result += Text[I];
      continue;
    }
    const WideChar C = Text[++I];
    switch (C) {
      case u'b': Result += WideChar(8); break;
      case u't': Result += WideChar(9); break;
      case u'n': Result += WideChar(10); break;
      case u'f': Result += WideChar(12); break;
      case u'r': Result += WideChar(13); break;
      case u's': Result += u' '; break;
      case u'\n': break;
      case u'"': case u'\'': case u'\\': Result += C; break;
      default:
        if (IsOctal(C)) {
          // Three digits only when the first is 0 to 3.
          unsigned Code = C - u'0';
          // Keeps the value within 255: \377 is one character, while \477 is \47 followed by the
          // digit 7.
          const size_t Most = C <= u'3' ? 2 : 1;
          for (size_t N = 0; N < Most && I + 1 < Text.size() && IsOctal(Text[I + 1]); ++N) Code = Code * 8 + (Text[++I] - u'0');
          Result += static_cast<WideChar>(Code);
        } else {
          Result += u'\\';
          Result += C;
        }
    }
  }
  return Result;
}

}  // namespace

// The order matters. Indentation is stripped while \t, \n and \s are still written as escapes, so
// white space that the programmer spelled out is not removed along with the layout.
WideString JavaTextBlockValue(const WideString& Content) {
  return TranslateJavaEscapes(StripIndent(ResolveUnicodeEscapes(Content)));
}

// P is the index of the first of the three opening quotes, and the result is the index after the
// closing ones. The content is collected raw, with escapes untouched, because JavaTextBlockValue
// has to see them in their written form.
size_t TSourceScanner::ReadTextBlock(size_t P, WideString& Value) {
  P += 3;
  // The opening quotes end their line: blanks up to the line break are no content.
  size_t Q = P;
  while (PeekSourceChar(Q) == u' ' || PeekSourceChar(Q) == u'\t' || PeekSourceChar(Q) == u'\f') ++Q;
  // Only a line break moves P past the blanks. If other text follows the opening quotes, the
  // blanks remain part of the content.
  if (PeekSourceChar(Q) == u'\r') {
    P = PeekSourceChar(Q + 1) == u'\n' ? Q + 2 : Q + 1;
  } else if (PeekSourceChar(Q) == u'\n') {
    P = Q + 1;
  }
  WideString Content;
  for (;;) {
    const WideChar C = PeekSourceChar(P);
    // Tested by position, since a character of 0 could also come from the input itself.
    if (P > Buffer.size()) break;  // the input ends inside the block
    if (C == u'"' && PeekSourceChar(P + 1) == u'"' && PeekSourceChar(P + 2) == u'"') {
      P += 3;
      break;
    }
    if (C == u'\r') {  // line breaks as LF
      Content += u'\n';
      P += PeekSourceChar(P + 1) == u'\n' ? 2 : 1;
      continue;
    }
    Content += C;
    ++P;
    // Copying the escaped character together with its backslash also keeps an escaped backslash
    // from hiding the quotes after it. A CR is left to the next round, which turns it into LF.
    if (C == u'\\' && PeekSourceChar(P) != 0 && PeekSourceChar(P) != u'\r') {
      Content += PeekSourceChar(P);  // an escaped quote does not close the block
      ++P;
    }
  }
  Value += JavaTextBlockValue(Content);
  return P;
}

// Quotes Translation but writes the escapes that ReadCEscape left unresolved as they are, rather
// than passing them through QuoteString. With nothing kept, or in a language without such escapes,
// plain quoting is enough.
WideString TSourceScanner::QuoteTranslation(const WideString& Translation, const WideString& Value, WideChar Quote) const {
  if (FKeptEscapes.empty() || !(Code->Language == sclCpp || Code->Language == sclCSharp || Code->Language == sclJava ||
                                Code->Language == sclJavaScript || Code->Language == sclPerl))
    return Code->QuoteString(Translation, Quote);
  // Per character after a backslash, in order: whether each such pair of Value was kept.
  std::vector<std::vector<bool>> Kinds;
  std::vector<std::pair<WideChar, size_t>> Index;  // character, its list in Kinds
  auto ListOf = [&](WideChar C) -> std::vector<bool>* {
    for (const auto& [Char, List] : Index)
      if (Char == C) return &Kinds[List];
    return nullptr;
  };
  size_t Kept = 0;
  for (size_t I = 0; I + 1 < Value.size(); ++I) {
    if (Value[I] != u'\\') continue;
    while (Kept < FKeptEscapes.size() && FKeptEscapes[Kept] < I) ++Kept;
    // FKeptEscapes is in ascending order because positions are recorded while Value grows, so a
    // single forward walk finds each match.
    const bool IsKept = Kept < FKeptEscapes.size() && FKeptEscapes[Kept] == I;
    std::vector<bool>* List = ListOf(Value[I + 1]);
    if (!List) {
      Index.emplace_back(Value[I + 1], Kinds.size());
      Kinds.emplace_back();
      List = &Kinds.back();
    }
    List->push_back(IsKept);
    if (IsKept) ++I;  // the pair is one escape
  }
  std::vector<std::pair<WideChar, size_t>> Used;  // pairs of the translation met so far, per character
  auto Body = [&](WideStringView Text) {
    const WideString Literal = Code->QuoteString(WideString(Text), Quote);
    // Drops the surrounding quotes that QuoteString adds, taking each to be one character, so the
    // pieces can be joined inside a single pair.
    return Literal.substr(1, Literal.size() - 2);
  };
  const WideString Whole = Code->QuoteString(WideString(), Quote);
  WideString Result(1, Whole.front());
  size_t From = 0;
  for (size_t I = 0; I + 1 < Translation.size(); ++I) {
    if (Translation[I] != u'\\') continue;
    const WideChar C = Translation[I + 1];
    const std::vector<bool>* List = ListOf(C);
    size_t* Count = nullptr;
    for (auto& [Char, N] : Used)
      if (Char == C) Count = &N;
    if (!Count) Count = &Used.emplace_back(C, 0).second;
    const size_t K = (*Count)++;
    // A pair whose character never followed a backslash in Value is ordinary text and is quoted
    // with its surroundings.
    if (!List || List->empty() || !(*List)[std::min(K, List->size() - 1)]) continue;
    Result += Body(WideStringView(Translation).substr(From, I - From));
    Result += Translation.substr(I, 2);
    // Moves past both characters of the pair, so that neither is written a second time by the next
    // Body call.
    From = I + 2;
    ++I;
  }
  Result += Body(WideStringView(Translation).substr(From));
  Result += Whole.back();
  return Result;
}

// Reads one piece of a literal at P, appends its value and returns the index after it.
// IsStringStart must have accepted P, because the character code branches do not check for
// failure. Quote is set only by quoted pieces, so a caller can tell whether one occurred.
size_t TSourceScanner::ReadPart(size_t P, WideString& Value, WideChar& Quote) {
  const TSourceCodeLanguage Language = Code->Language;
  const WideChar First = PeekSourceChar(P);
  if (Language == sclBasic && First != u'"') {
    long Number = 0;
    bool IsNumber = false;
    const size_t Length = CharCodeCall(P, Number, IsNumber);
    if (IsNumber) Value += AnsiChar256(Number);
    return P + Length;
  }
  if (Language == sclPascal && First == u'#') {
    long Number = 0;
    const size_t Length = PascalCharCode(P, Number);
    Value += AnsiChar256(Number);
    return P + Length;
  }
  if (Language == sclJava && First == u'"' && PeekSourceChar(P + 1) == u'"' && PeekSourceChar(P + 2) == u'"') {
    Quote = First;
    return ReadTextBlock(P, Value);
  }
  const WideChar Q = First;
  Quote = Q;
  ++P;
  // In these languages a doubled quote stands for one quote: Pascal's 'it''s' has the value it's.
  const bool Doubling = Language == sclBasic || Language == sclPascal || Language == sclCustom;
  // A custom language may define its own escape character and still allow doubled quotes. A value
  // of 0 turns escapes off.
  const WideChar Escape = Language == sclCustom ? Code->EscapeChar : WideChar(IsCLike(Language) ? u'\\' : 0);
  auto AtInputEnd = [this](size_t I) {
    // This call is made for its effect: it reads further lines, so that the size compared next is
    // up to date.
    PeekSourceChar(I);
    return I > Buffer.size();
  };
  for (;;) {
    if (AtInputEnd(P)) return P;  // the input ends inside the literal
    // P counts from 1 and Buffer from 0. A line break found here is part of the value, so only the
    // quote or the end of input closes the literal.
    const WideChar C = Buffer[P - 1];
    if (Escape && C == Escape) {
      if (AtInputEnd(P + 1)) return P + 1;  // an escape character as the last character ends it
      if (Language == sclCustom) {
        // A custom escape simply stands for the character after it, with no special codes such as
        // \n.
        Value += PeekSourceChar(P + 1);
        P += 2;
      } else {
        P = ReadCEscape(P, Value);
      }
      continue;
    }
    if (C == Q) {
      if (Doubling && PeekSourceChar(P + 1) == Q) {
        Value += Q;
        P += 2;
        continue;
      }
      return P + 1;
    }
    Value += C;
    ++P;
  }
}

// Reads a literal with all the parts joined to it as one value, so "Hello " + "World" is reported
// once as Hello World. The code gathered so far is flushed first, which keeps the numbers in
// source order.
void TSourceScanner::ReadString() {
  FlushCode();
  ClearConsumed();
  FKeptEscapes.clear();
  WideChar Quote = Code->GetStringChar();
  const TSourceCodeLanguage Language = Code->Language;
  WideString Joining;
  if (Language == sclBasic)
    Joining = u"&+_";
  else if (Language != sclCustom)
    Joining = u"+";

  WideString Value;
  WideChar PartQuote = 0;
  size_t End = ReadPart(1, Value, PartQuote);
  int Parts = 1;
  for (;;) {
    // The run of white space and joining characters after the part.
    size_t P = End;
    WideString Operators;
    for (WideChar C; (C = PeekSourceChar(P)) != 0; ++P) {
      if (IsSourceSpace(C)) continue;
      if (Joining.find(C) == WideString::npos) break;
      if (C != u'_') Operators += C;
    }
    if (P > Buffer.size()) P = Buffer.size() + 1;
    // Parts of a custom language belong together only when they touch, with not even a space
    // between them.
    if (Language == sclCustom && P != End) break;
    // Two operators in a row, or an operator followed by something other than a literal, end the
    // joining. End still lies after the last part, so the operator and the spaces stay in Buffer
    // and are read as code.
    if (Operators.size() > 1 || !IsStringStart(P)) break;
    End = ReadPart(P, Value, PartQuote);
    ++Parts;
  }
  // The new literal takes the quote of the last part that had one. Basic and Pascal keep the
  // language's string quote.
  if (Language == sclCustom || IsCLike(Language)) Quote = PartQuote ? PartQuote : Quote;
  const int32_t Line = FLine;
  // End is one past the last character, counted from 1, so the length is End - 1. Nothing is
  // echoed, because the literal may yet be replaced by its translation.
  const WideString Source = Take(End - 1, false);
  Consumed += Source;
  FLineStart = EndsLine(Source);

  // An empty or excluded literal is reported as a code piece of its own and written back
  // unchanged. CheckOutput is called directly because the take above did not echo.
  if (Value.empty() || HasExcludeTag()) {
    CodeText = Source;
    FlushCode();
    CheckOutput(Source, Line);
    WriteText(Source);
    return;
  }
  ReadCommentDirective();
  WideString Translation;
  OnString(*this, NextIndexName(), Value, CommentText, Quote, MaxChars, MaxPixels, Translation);
  // A scan ends here, with nothing to write.
  if (!IsBuilding()) return;
  // A literal of one part left as it was keeps its own spelling, so escapes the scanner does not
  // resolve keep their value; joined parts still become one literal.
  if (Translation == Value && Parts == 1 && OutputFits(Source))
    WriteText(Source);
  else
    WriteText(FitLiteral(QuoteTranslation(Translation, Value, Quote), Line));
}

// Consumes a comment at the front of Buffer, adds it to CodeText and returns true, or returns
// false and leaves everything in place. The line comment marker is tried first.
bool TSourceScanner::SkipComment() {
  const WideString Line = Code->GetLineComment();
  if (!Line.empty() && Buffer.starts_with(Line)) {
    // The rest of the line with its line break.
    size_t End = Buffer.find_first_of(u"\r\n");
    if (End == WideString::npos)
      End = Buffer.size();
    else
      End += Buffer[End] == u'\r' && End + 1 < Buffer.size() && Buffer[End + 1] == u'\n' ? 2 : 1;
    CodeText += Take(End, true);
    IncludeLine = false;
    FLineStart = true;
    return true;
  }
  const WideString Start = Code->GetStartComment();
  if (Start.empty() || !Buffer.starts_with(Start)) return false;
  const WideString EndMark = Code->GetEndComment();
  size_t Found = WideString::npos;
  if (!EndMark.empty()) {
    // Each line read is searched once, with the marker's length before it.
    size_t From = Start.size();
    while ((Found = Buffer.find(EndMark, From)) == WideString::npos && !Eof()) {
      // Backs up one character less than the marker's length, so a marker split between two reads
      // is found. With 100 characters buffered and a marker of 2, the search resumes at 99.
      From = std::max(From, Buffer.size() >= EndMark.size() ? Buffer.size() - EndMark.size() + 1 : size_t(0));
      ReadLine();
    }
  }
  // A comment never closed runs to the end of the input and stays code.
  const size_t Length = Found == WideString::npos ? Buffer.size() : Found + EndMark.size();
  const WideString Comment = Take(Length, true);
  // A comment that spans lines has left the directive's line, so literals are recognised again.
  if (Comment.find_first_of(u"\r\n") != WideString::npos) IncludeLine = false;
  FLineStart = EndsLine(Comment);
  CodeText += Comment;
  return true;
}

void TSourceScanner::ReadCode() {
  if (Buffer.empty()) return;
  const TSourceCodeLanguage Language = Code->Language;
  // Marks the line so that DoScan does not take the file name in #include "a.h" for a literal. The
  // test needs the # at the front of Buffer, which is why the run below stops before that
  // character in C++.
  if (Language == sclCpp && IsFileDirective(Buffer)) IncludeLine = true;
  // At least one character is always consumed, even one that could begin a comment or literal but
  // did not. DoScan depends on this to move forward.
  size_t N = 1;
  if (Buffer[0] == 10 || Buffer[0] == 13) {
    IncludeLine = false;
    if (Buffer[0] == 13 && Buffer.size() > 1 && Buffer[1] == 10) N = 2;
  } else {
    // A run of characters that cannot begin a comment or a literal goes at once.
    const WideString Line = Code->GetLineComment(), Start = Code->GetStartComment();
    const WideChar S = Code->GetStringChar(), Ch = Code->GetCharChar();
    while (N < Buffer.size()) {
      const WideChar C = Buffer[N];
      // Basic also stops at every c, because Chr may begin there. In a word like Count the C is
      // then tested, found to start no literal, and taken as the first character of the next run.
      if (C == 10 || C == 13 || (S && C == S) || (Ch && C == Ch) || (!Line.empty() && C == Line[0]) ||
          (!Start.empty() && C == Start[0]) || (Language == sclBasic && (C == u'"' || C == u'c' || C == u'C')) ||
          ((Language == sclPascal || Language == sclCpp) && C == u'#'))
        break;
      ++N;
    }
  }
  const WideString Text = Take(N, true);
  FLineStart = EndsLine(Text);
  CodeText += Text;
}

void TSourceScanner::DoScan() {
  if (!OnCode) throw Exception(u"TSourceScanner.OnCode has not been assigned");
  if (!OnString) throw Exception(u"TSourceScanner.OnString has not been assigned");
  // The scanner recognises line ends by the CR and LF in Buffer and copies them to the output, so
  // the file must not strip them.
  if (InputFile) InputFile->KeepLineBreaks = true;
  // Names and line numbers start afresh with each scan.
  Counter = 0;
  FLine = 1;
  FWarnedLine = 0;
  CodeText.clear();
  if (OnHeaderLine)
    while (!Eof()) {
      const WideString Line = ReadInputLine();
      // Header lines are shown to the handler but stay in Buffer, so the main loop still scans and
      // counts them.
      Buffer += Line;
      if (!OnHeaderLine(*this, Line)) break;
    }
  FLineStart = true;
  while (!AtEnd()) {
    if (Buffer.empty()) ReadLine();
    if (Buffer.empty()) continue;
    const WideString Line = Code->GetLineComment(), Start = Code->GetStartComment();
    if (FLineStart && OnSkipLine) {
      // The handler must see a complete line, so reading goes on until a line break or the end of
      // input turns up.
      size_t End = Buffer.find_first_of(u"\r\n");
      while (End == WideString::npos && !Eof()) {
        ReadLine();
        End = Buffer.find_first_of(u"\r\n");
      }
      End = End == WideString::npos ? Buffer.size()
                                    : End + (Buffer[End] == u'\r' && End + 1 < Buffer.size() && Buffer[End + 1] == u'\n' ? 2 : 1);
      if (OnSkipLine(Buffer.substr(0, End))) {
        // A skipped line is passed through as code, with any literals in it untouched. FLineStart
        // stays true, so the next line is offered as well.
        CodeText += Take(End, true);
        continue;
      }
      // Cleared so that the handler is asked once per line and not again for each piece of the
      // same line.
      FLineStart = false;
    }
    // Comments are tested before literals, so quotes inside a comment never start one.
    if ((!Line.empty() && Buffer.starts_with(Line)) || (!Start.empty() && Buffer.starts_with(Start)))
      SkipComment();
    else if (!IncludeLine && IsStringStart(1))
      ReadString();
    else
      ReadCode();
  }
  // Code after the last literal has not been reported yet, since otherwise only ReadString flushes
  // it.
  FlushCode();
  FlushOutput(false);
}

}  // namespace ql
