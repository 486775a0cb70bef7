#include "targets/windows/rc_stream.h"

#include <string>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/small_utils.h"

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

template <class S>
S Escape(std::basic_string_view<typename S::value_type> Text) {
  S Result;
  Result.reserve(Text.size());
  for (const auto C : Text) {
    if (C == '\t') {
      Result += '\\';
      Result += 't';
    } else if (C == '\n') {
      Result += '\\';
      Result += 'n';
    } else if (C != '\r') {
      Result += C;
    }
  }
  return Result;
}

template <class S>
S Unescape(std::basic_string_view<typename S::value_type> Text) {
  S Result;
  Result.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const auto C = Text[I];
    if (C != '\\' || I + 1 >= Text.size()) {
      Result += C;
      continue;
    }
    const auto Next = Text[I + 1];
    if (Next == 't') {
      Result += '\t';
      ++I;
    } else if (Next == 'n') {
      Result += '\r';
      Result += '\n';
      ++I;
    } else if (Next == '0' && I + 3 < Text.size() && Text[I + 2] == '1' && Text[I + 3] == '2') {
      Result += '\r';
      Result += '\n';
      I += 3;
    } else {
      // The pair stays as written, so "\\n" keeps its backslash and "n".
      Result += C;
      Result += Next;
      ++I;
    }
  }
  return Result;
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
  for (const char C : Text) {
    Result += C;
    if (C == '"') Result += '"';
  }
  return Result + TrailingText;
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
  if (P < N && FSource[P] == '"') {
    Tag->LeadingText += '"';
    Tag->Quoted = true;
    const size_t TextStart = ++P;
    for (; P < N; ++P) {
      const char C = FSource[P];
      if (C == '"') {
        if (P + 1 < N && FSource[P + 1] == '"') {
          ++P;
          continue;
        }
        break;
      }
      if (C == '\n') ++FLine;
    }
    std::string_view Raw(FSource.data() + TextStart, P - TextStart);
    Tag->Text.reserve(Raw.size());
    for (size_t I = 0; I < Raw.size(); ++I) {
      Tag->Text += Raw[I];
      if (Raw[I] == '"' && I + 1 < Raw.size() && Raw[I + 1] == '"') ++I;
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

AnsiString EscapeRcText(std::string_view Text) { return Escape<AnsiString>(Text); }
WideString EscapeRcText(WideStringView Text) { return Escape<WideString>(Text); }
AnsiString UnescapeRcText(std::string_view Text) { return Unescape<AnsiString>(Text); }
WideString UnescapeRcText(WideStringView Text) { return Unescape<WideString>(Text); }

}  // namespace ql
