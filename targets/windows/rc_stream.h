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

  TRcStream* Stream = nullptr;  // not owned
  bool Comma = false;
  bool Quoted = false;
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

// Tab and line feed become "\t" and "\n"; carriage returns go.
AnsiString EscapeRcText(std::string_view Text);
WideString EscapeRcText(WideStringView Text);
// "\t" becomes a tab, "\n" and "\012" a line break (CR LF); other backslashes stay with the
// character after them.
AnsiString UnescapeRcText(std::string_view Text);
WideString UnescapeRcText(WideStringView Text);

}  // namespace ql
