// The source-code scanner: program source cut into code stretches and string literals, each
// reported in order to its owner; while the document builds, the source is written back with
// every reported literal replaced by its translation in the language's own literal syntax.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/source_code.h"
#include "document/text_scanner.h"

namespace ql {

class TElement;
class TTarget;

// Source kept as a root source item: the source-code targets own that item class and install
// these at start-up, so targets of other libraries can keep source in a root made by class name.
// Unset, such targets copy their source unscanned.
struct TSourceItemScan {
  // Scans Text into Root; while the document builds, answers Text with its strings in the current
  // language ('' otherwise).
  std::function<WideString(TTarget& Target, TElement& Root, const TSourceCode& Code, const WideString& Text)> ScanText;
  // Scans the file Input into Root; while building writes Output.
  std::function<void(TTarget& Target, TElement& Root, const TSourceCode& Code, const AnsiString& Input,
                     const AnsiString& Output)>
      ScanFile;
};
void SetSourceItemScan(TSourceItemScan Hooks);
const TSourceItemScan& GetSourceItemScan();

class TSourceScanner : public TScanner {
  QL_CLASS(TSourceScanner, TScanner)

 public:
  using TCodeEvent = std::function<void(TSourceScanner& Sender, const WideString& IndexName, const WideString& Code)>;
  using TStringEvent =
      std::function<void(TSourceScanner& Sender, const WideString& IndexName, const WideString& Value,
                         const WideString& Comment, WideChar Quote, int MaxChars, int MaxPixels, WideString& Translation)>;
  using THeaderLineEvent = std::function<bool(TSourceScanner& Sender, const WideString& Line)>;

  TSourceScanner();
  ~TSourceScanner() override;
  void DoScan() override;

  void SetSourceCode(const TSourceCode& Value) { Code->Assign(Value); }
  WideString NextIndexName();
  void FlushCode();

  std::unique_ptr<TSourceCode> Code;
  WideString CodeText;
  int32_t Counter = 0;
  TCodeEvent OnCode;
  TStringEvent OnString;
  THeaderLineEvent OnHeaderLine;
  // Lines (with their line break) that are copied as code, unscanned, when it answers true.
  std::function<bool(const WideString& Line)> OnSkipLine;

 private:
  bool AtEnd();
  WideChar PeekSourceChar(size_t Index);  // 1-based; reads further lines as needed; #0 past the end
  bool IsStringStart(size_t Index);
  bool StartsWith(size_t Index, WideStringView Text);
  bool SkipComment();
  void ReadCode();
  void ReadString();
  // Reads one part at Index; its end (the index after it) and the characters it gives.
  size_t ReadPart(size_t Index, WideString& Value, WideChar& Quote);
  size_t ReadCEscape(size_t Index, WideString& Value);
  // A Java text block at Index (its opening quotes): its end and its value, as the compiler
  // makes it (line breaks as LF, incidental indentation and trailing blanks gone, escapes
  // resolved).
  size_t ReadTextBlock(size_t Index, WideString& Value);
  // The C-like literal for Translation, where Value is the literal just read: a backslash the
  // scanner kept with the character after it (an escape it does not resolve, such as Java "\s")
  // stays an escape as written, the k-th such pair of the translation taking the form of the
  // k-th in Value; every other character as QuoteString writes it.
  WideString QuoteTranslation(const WideString& Translation, const WideString& Value, WideChar Quote) const;
  // The Basic character-code call at Index: its length (0 when none) and its number.
  size_t CharCodeCall(size_t Index, long& Number, bool& IsNumber);
  size_t PascalCharCode(size_t Index, long& Number);
  // Takes Count characters off the buffer as ReadChars does, keeping FLine; echoed text is code
  // and is checked against the output's code page.
  WideString Take(size_t Count, bool Echo);
  // True when the output holds every character of Text as it is.
  bool OutputFits(WideStringView Text) const;
  // Warns (once per line) when Text, starting at Line, holds characters the output cannot hold.
  void CheckOutput(const WideString& Text, int32_t Line);
  // The literal with every character the output cannot hold written as the language's escape;
  // where the language has none, the literal as it is, with a warning.
  WideString FitLiteral(const WideString& Literal, int32_t Line);

  bool FLineStart = true;
  // Where, in the value of the literal being read, a backslash begins an escape kept as written.
  std::vector<size_t> FKeptEscapes;
  int32_t FLine = 1;  // the input line of the buffer's front
  int32_t FWarnedLine = 0;
};

// A Java text block's value from its content (the lines between the opening quotes' line and the
// closing quotes, line breaks as LF), as javac makes it: Unicode escapes, incidental white space
// stripped, then the other escapes.
WideString JavaTextBlockValue(const WideString& Content);

}  // namespace ql
