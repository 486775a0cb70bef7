#include "targets/windows/rc_stream.h"

#include <cstdio>
#include <string>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/streams.h"

namespace ql {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Optional minus and decimal digits only: resource scripts write hexadecimal numbers in their
// own "0x" form, which the statement readers take apart themselves.
bool ParseDecimal(std::string_view Text, int32_t& Value) {
  size_t I = 0;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) Negative = Text[I++] == '-';
  if (I >= Text.size()) return false;
  int64_t Result = 0;
  for (; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9') return false;
    Result = Result * 10 + (Text[I] - '0');
    if (Result > int64_t{0x80000000}) return false;
  }
  if (Negative) Result = -Result;
  if (Result > INT32_MAX || Result < INT32_MIN) return false;
  Value = static_cast<int32_t>(Result);
  return true;
}

// The number of a "code_page(N)" pragma operand; false when it is not one this system converts.
bool PragmaCodePage(std::string_view Operand, uint32_t& CodePage) {
  constexpr std::string_view Prefix = "code_page(";
  if (Operand.substr(0, Prefix.size()) != Prefix) return false;
  std::string_view Inner = Operand.substr(Prefix.size());
  const size_t Close = Inner.find(')');
  if (Close == std::string_view::npos) return false;
  Inner = Inner.substr(0, Close);
  if (Inner == "DEFAULT" || Inner == "default") {
    CodePage = 0;
    return true;
  }
  int32_t Value = 0;
  if (!ParseDecimal(Inner, Value) || Value <= 0) return false;
  // A page no converter knows would turn every text into nothing; the script keeps the one before.
  if (CodePageSupport(static_cast<uint32_t>(Value)) == 0) return false;
  CodePage = static_cast<uint32_t>(Value);
  return true;
}

int HexDigit(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// Every line feed not after a carriage return becomes CR LF: a script's line break reads as one.
WideString WithCrLfBreaks(WideString Text) {
  WideString Result;
  Result.reserve(Text.size() + 8);
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\n' && (I == 0 || Text[I - 1] != u'\r')) Result += u'\r';
    Result += Text[I];
  }
  return Result;
}

// How many bytes the character at At of a quoted string takes, as the scanner steps over it: a
// double-byte character two (its second byte may be a backslash, as in Shift-JIS), an escape
// with the character after it two (so "\\"" does not end the string), any other byte one.
size_t StepOf(std::string_view Text, size_t At, const std::array<bool, 256>* Lead) {
  if (At + 1 >= Text.size()) return 1;
  const auto C = static_cast<unsigned char>(Text[At]);
  return (Lead && (*Lead)[C]) || C == '\\' ? 2 : 1;
}

}  // namespace

// ---- TRcTag --------------------------------------------------------------------------------------

int32_t TRcTag::GetInteger() const {
  int32_t Value = 0;
  if (!ParseDecimal(Text, Value)) throw EConvertError(Format(res::SInvalidIntegerValue, {AnsiToWide(Text, CodePage)}));
  return Value;
}

void TRcTag::SetInteger(int32_t Value) { Text = std::to_string(Value); }

bool TRcTag::IsInteger() const {
  int32_t Value = 0;
  return ParseDecimal(Text, Value);
}

WideString TRcTag::GetWideText() const { return AnsiToWide(Text, CodePage); }

void TRcTag::SetWideText(const WideString& Value) { Text = WideToAnsi(Value, CodePage); }

AnsiString TRcTag::GetSource() const {
  if (!Quoted) return LeadingText + Text + TrailingText;
  AnsiString Result = LeadingText;
  Result.reserve(Result.size() + Text.size() + TrailingText.size() + 2);
  // A quote written escaped ("\"") stays so, every other one is doubled.
  const auto* Lead = LeadBytesOf(CodePage);
  for (size_t I = 0; I < Text.size();) {
    const size_t Step = StepOf(Text, I, Lead);
    Result.append(Text, I, Step);
    if (Step == 1 && Text[I] == '"') Result += '"';
    I += Step;
  }
  return Result + TrailingText;
}

TRcTextForm TRcTag::GetTextForm(bool NulEnds) const {
  TRcTextForm Form;
  Form.Wide = Wide;
  Form.CodePage = CodePage;
  Form.NulEnds = NulEnds;
  Form.CrLfBreaks = Text.find("\\r\\n") != AnsiString::npos;
  return Form;
}

// ---- TRcStream -----------------------------------------------------------------------------------

TRcStream::TRcStream() = default;
TRcStream::~TRcStream() = default;

void TRcStream::LoadFromFile(const AnsiString& FileName) {
  TMemoryStream Data;
  Data.LoadFromFile(ToSystemPath(FileName));
  LoadFromString(Data.DataString());
}

void TRcStream::LoadFromString(std::string_view Source) {
  FSource = AnsiString(Source);
  FReadPosition = 1;
  FCurrentIndex = -1;
  FLine = 1;
  FCodePage = 0;
  FPragma = false;
}

bool TRcStream::AtEnd() const {
  return FReadPosition > static_cast<int32_t>(FSource.size()) && FCurrentIndex >= GetCount() - 1;
}

TRcTag* TRcStream::Current() const {
  if (FCurrentIndex < 0 || FCurrentIndex >= GetCount()) return nullptr;
  return FTokens[static_cast<size_t>(FCurrentIndex)].get();
}

int32_t TRcStream::CurrentLine() const {
  const TRcTag* Tag = Current();
  return Tag ? Tag->Line : FLine;
}

TRcTag* TRcStream::NextTag() {
  if (FCurrentIndex < GetCount() - 1) return FTokens[static_cast<size_t>(++FCurrentIndex)].get();
  // Past the end every read returns the one empty token cut there, so careless readers cannot
  // grow the list without bound.
  if (FReadPosition > static_cast<int32_t>(FSource.size()) && !FTokens.empty()) {
    TRcTag* Last = FTokens.back().get();
    if (Last->Text.empty() && !Last->Quoted && Last->LeadingText.empty() && Last->TrailingText.empty()) return Last;
  }
  return CutToken();
}

TRcTag* TRcStream::CutToken() {
  auto Tag = std::make_unique<TRcTag>();
  Tag->Stream = this;
  Tag->CodePage = FCodePage;
  const size_t N = FSource.size();
  size_t P = static_cast<size_t>(FReadPosition - 1);
  const size_t Start = P;
  for (; P < N && IsBlank(FSource[P]); ++P)
    if (FSource[P] == '\n') ++FLine;
  Tag->LeadingText = FSource.substr(Start, P - Start);
  Tag->Line = FLine;
  // L"..." (or l"...") is a wide string; its prefix goes with the opening quote.
  const bool Wide = P + 1 < N && (FSource[P] == 'L' || FSource[P] == 'l') && FSource[P + 1] == '"';
  if (Wide) Tag->LeadingText += FSource[P++];
  if (P < N && FSource[P] == '"') {
    Tag->LeadingText += '"';
    Tag->Quoted = true;
    Tag->Wide = Wide;
    const size_t TextStart = ++P;
    const auto* Lead = LeadBytesOf(FCodePage);
    const std::string_view Source(FSource);
    while (P < N) {
      const size_t Step = StepOf(Source, P, Lead);
      const char C = FSource[P];
      if (Step == 1 && C == '"') {
        if (P + 1 < N && FSource[P + 1] == '"') {
          P += 2;
          continue;
        }
        break;
      }
      if (FSource[P + Step - 1] == '\n') ++FLine;
      P += Step;
    }
    const std::string_view Raw = Source.substr(TextStart, P - TextStart);
    Tag->Text.reserve(Raw.size());
    for (size_t I = 0; I < Raw.size();) {
      const size_t Step = StepOf(Raw, I, Lead);
      Tag->Text.append(Raw, I, Step);
      I += Step == 1 && Raw[I] == '"' && I + 1 < Raw.size() && Raw[I + 1] == '"' ? 2 : Step;
    }
    if (P < N) {
      Tag->TrailingText.push_back('"');
      ++P;
    }
  } else {
    const size_t TextStart = P;
    while (P < N && !IsBlank(FSource[P]) && FSource[P] != ',') ++P;
    // A comment is one token up to its line break, so quotes and commas in it stay comment text.
    if (P - TextStart >= 2 && FSource.compare(TextStart, 2, "//") == 0)
      while (P < N && FSource[P] != '\r' && FSource[P] != '\n') ++P;
    Tag->Text = FSource.substr(TextStart, P - TextStart);
  }
  if (P < N && FSource[P] == ',') {
    Tag->TrailingText += ',';
    Tag->Comma = true;
    ++P;
  }
  FReadPosition = static_cast<int32_t>(P + 1);

  if (!Tag->Quoted) {
    uint32_t CodePage = 0;
    if (FPragma && PragmaCodePage(Tag->Text, CodePage)) FCodePage = CodePage;
    FPragma = Tag->Text == "#pragma";
  } else {
    FPragma = false;
  }
  FTokens.push_back(std::move(Tag));
  FCurrentIndex = GetCount() - 1;
  return FTokens.back().get();
}

TRcTag* TRcStream::NextToken() {
  while (!AtEnd()) {
    TRcTag* Tag = NextTag();
    if (!Tag->IsComment()) return Tag;
  }
  return nullptr;
}

void TRcStream::StepBack(int Count) {
  FCurrentIndex -= Count;
  if (FCurrentIndex < -1) FCurrentIndex = -1;
}

bool TRcStream::CurrentHasComma() const {
  const TRcTag* Tag = Current();
  return Tag && Tag->Comma;
}

void TRcStream::DeleteCurrent() {
  if (FCurrentIndex <= 0 || FCurrentIndex >= GetCount()) return;
  FTokens.erase(FTokens.begin() + FCurrentIndex);
  --FCurrentIndex;
}

AnsiString TRcStream::GetSource() const {
  AnsiString Result;
  Result.reserve(FSource.size() + 64);
  for (const auto& Tag : FTokens) Result += Tag->GetSource();
  return Result;
}

void TRcStream::WriteToFile(const AnsiString& FileName) const {
  const std::filesystem::path Path = ToSystemPath(FileName);
  if (Path.has_parent_path()) CreateFolderPath(Path.parent_path().string());
  WriteFileReplacing(Path, GetSource());
}

// ---- text operations -----------------------------------------------------------------------------

WideString UnescapeRcText(WideStringView Text, const TRcTextForm& Form) {
  WideString Result;
  Result.reserve(Text.size());
  AnsiString Bytes;  // a narrow string's escaped bytes, read in its code page together
  auto FlushBytes = [&] {
    if (Bytes.empty()) return;
    Result += AnsiToWide(Bytes, Form.CodePage);
    Bytes.clear();
  };
  for (size_t I = 0; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C != u'\\' || I + 1 >= Text.size()) {
      FlushBytes();
      if (C == 0 && Form.NulEnds) break;
      Result += C;
      continue;
    }
    const char16_t Next = Text[++I];
    uint32_t Value = 0;
    bool Numeric = false;
    if (Next == u'x') {
      // No digit at all is a zero, as the compiler takes it.
      const size_t Most = Form.Wide ? 4 : 2;
      for (size_t N = 0; N < Most && I + 1 < Text.size() && HexDigit(Text[I + 1]) >= 0; ++N)
        Value = Value * 16 + static_cast<uint32_t>(HexDigit(Text[++I]));
      Numeric = true;
    } else if (Next >= u'0' && Next <= u'7') {
      Value = Next - u'0';
      for (size_t N = 1; N < 3 && I + 1 < Text.size() && Text[I + 1] >= u'0' && Text[I + 1] <= u'7'; ++N)
        Value = Value * 8 + (Text[++I] - u'0');
      Numeric = true;
    } else {
      switch (Next) {
        case u'n': C = u'\n'; break;
        case u'r': C = u'\r'; break;
        case u't': C = u'\t'; break;
        case u'b': C = 0x08; break;
        case u'f': C = 0x0C; break;
        case u'v': C = 0x0B; break;
        case u'a': C = 0x08; break;  // as windres compiles it: a backspace, not BEL
        case u'\\': C = u'\\'; break;
        case u'"': C = u'"'; break;
        default:
          // Unknown escapes keep their backslash, "\q" stays "\q".
          FlushBytes();
          Result += u'\\';
          Result += Next;
          continue;
      }
    }
    if (Numeric && !Form.Wide) {
      Value &= 0xFF;
      if (Value == 0 && Form.NulEnds) break;
      Bytes += static_cast<char>(Value);
      continue;
    }
    FlushBytes();
    if (Numeric) C = static_cast<char16_t>(Value & 0xFFFF);
    if (C == 0 && Form.NulEnds) break;
    Result += C;
  }
  FlushBytes();
  return WithCrLfBreaks(std::move(Result));
}

WideString EscapeRcText(WideStringView Text, const TRcTextForm& Form) {
  WideString Result;
  Result.reserve(Text.size() + 8);
  auto Code = [&](const char* Pattern, unsigned Value) {
    char Digits[8];
    std::snprintf(Digits, sizeof Digits, Pattern, Value);
    for (const char* D = Digits; *D; ++D) Result += static_cast<char16_t>(*D);
  };
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') {
      Result += Form.CrLfBreaks ? u"\\r\\n" : u"\\n";
      ++I;
    } else if (C == u'\n') {
      Result += u"\\n";
    } else if (C == u'\r') {
      Result += u"\\r";
    } else if (C == u'\t') {
      Result += u"\\t";
    } else if (C == u'\\') {
      Result += u"\\\\";
    } else if (C < 0x20) {
      Code("\\%03o", C);
    } else if (Form.Wide && C >= 0x80) {
      // Not as a byte of the code page: windres widens each byte of a wide string on its own.
      Code("\\x%04x", C);
    } else {
      Result += C;
    }
  }
  return Result;
}

}  // namespace ql
