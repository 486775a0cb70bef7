// The token stream of a Windows resource script. Every token keeps the exact text in front of it
// and behind it, so writing the token list back reproduces the script byte for byte; localizing
// changes the text of single tokens only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_object.h"

namespace ql {

// A broken script (a block not closed, an "END" without its block); the message names the line.
QL_EXCEPTION_CLASS(ERcScriptError, Exception);

class TRcStream;

// How the resource compiler reads a quoted text, and how a text is written back into one.
struct TRcTextForm {
  // An L"..." string: "\x" takes up to four hexadecimal digits and gives a UTF-16 unit; in a
  // narrow string it takes two and, as an octal escape does, gives a byte of the code page.
  bool Wide = false;
  uint32_t CodePage = 0;  // 0: the system ANSI code page
  // A "\0" ends the text, as in the zero-terminated texts of dialogs and menus.
  bool NulEnds = false;
  // A line break goes back as "\r\n" instead of "\n" (the script wrote its breaks so).
  bool CrLfBreaks = false;
};

class TRcTag : public TQlObject {
  QL_CLASS(TRcTag, TQlObject)

 public:
  // Raises EConvertError when the text is not a decimal integer.
  int32_t GetInteger() const;
  void SetInteger(int32_t Value);
  bool IsInteger() const;
  const AnsiString& GetText() const { return Text; }
  void SetText(const AnsiString& Value) { Text = Value; }
  // The text in the code page in force where the token stands.
  WideString GetWideText() const;
  void SetWideText(const WideString& Value);
  // A quoted "END" (a string, an accelerator on "}") closes nothing.
  bool IsBegin() const { return !Quoted && (Text == "BEGIN" || Text == "{"); }
  bool IsEnd() const { return !Quoted && (Text == "END" || Text == "}"); }
  bool IsComment() const { return !Quoted && Text.rfind("//", 0) == 0; }
  // The bytes the token stands for in the file.
  AnsiString GetSource() const;
  // How this token's text is read and written; NulEnds as the statement's text needs it.
  TRcTextForm GetTextForm(bool NulEnds) const;

  TRcStream* Stream = nullptr;  // not owned
  bool Comma = false;
  bool Quoted = false;
  bool Wide = false;  // written L"..." (or l"..."): the "L" is part of the leading text
  AnsiString LeadingText;
  AnsiString TrailingText;
  AnsiString Text;
  // Where the token starts (1-based line), for messages.
  int32_t Line = 1;
  // 0 for the system ANSI code page; a "#pragma code_page" sets it for the tokens after it.
  uint32_t CodePage = 0;
};

class TRcStream {
 public:
  TRcStream();
  ~TRcStream();
  TRcStream(const TRcStream&) = delete;
  TRcStream& operator=(const TRcStream&) = delete;

  // Raises the platform's file error when the file cannot be read.
  void LoadFromFile(const AnsiString& FileName);
  void LoadFromString(std::string_view Source);
  // Nothing is left to read: the source is used up and no stepped-back token waits.
  bool AtEnd() const;
  TRcTag* NextTag();
  // NextTag without comments; nullptr when the stream was at its end before the first read.
  TRcTag* NextToken();
  void StepBack(int Count);
  bool CurrentHasComma() const;
  TRcTag* Current() const;
  void DeleteCurrent();
  int GetCurrentIndex() const { return FCurrentIndex; }
  int GetCount() const { return static_cast<int>(FTokens.size()); }
  TRcTag* GetTag(int Index) const { return FTokens.at(static_cast<size_t>(Index)).get(); }
  // Creates the missing folders of FileName and writes every token in list order.
  void WriteToFile(const AnsiString& FileName) const;
  AnsiString GetSource() const;  // what WriteToFile writes
  const AnsiString& GetSourceText() const { return FSource; }
  int32_t GetReadPosition() const { return FReadPosition; }
  // The line of the current token (or of the read position before the first one).
  int32_t CurrentLine() const;

 private:
  TRcTag* CutToken();

  AnsiString FSource;
  int32_t FReadPosition = 1;  // 1-based
  int32_t FCurrentIndex = -1;
  std::vector<std::unique_ptr<TRcTag>> FTokens;
  int32_t FLine = 1;           // line of the read position
  uint32_t FCodePage = 0;      // code page of the tokens being cut
  bool FPragma = false;        // the last token cut was "#pragma"
};

// The text a quoted token's text stands for, as the resource compiler reads its escapes: "\t",
// "\r", "\b", "\f", "\v", "\a", "\\", "\"", octal and hexadecimal; a backslash before any other
// character stays with it. Every line break comes out as CR LF ("\n", "\012" and "\r\n" alike).
WideString UnescapeRcText(WideStringView Text, const TRcTextForm& Form = {});
// The script text of Text: tab, line break, lone carriage return, backslash and other control
// characters as escapes; in a wide string every character beyond ASCII as "\x" and four digits.
// Double quotes stay: the token doubles them when it is written.
WideString EscapeRcText(WideStringView Text, const TRcTextForm& Form = {});

}  // namespace ql
