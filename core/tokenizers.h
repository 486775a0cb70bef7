// Tokenizers of one-line texts: the field tokenizer (TQlAnsiParser, TQlWideParser), tokens
// between runs of separator characters (TMyParser), enumeration sets written as "[a,b]"
// (TMySetParser) and a text cut into quoted and unquoted pieces (TStringParser).
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/str_utils.h"

namespace ql {

class TEnumNames;

// ---- Field tokenizer ------------------------------------------------------------------------

// Fields split at a separator character (or at any white space in WhiteSpaceMode), optionally
// quoted (doubled quotes inside stand for one), optionally with "#" escapes and trimming.
class TQlParser {
 public:
  virtual ~TQlParser() = default;

  int32_t Position = 1;  // 1-based read position
  int32_t Size = 1;      // length of the text plus one
  bool DecodeHashCodes = false;
  bool Trim = false;
  bool WhiteSpaceMode = false;
  TQlQuoteType QuoteType = qtNone;

  // Position is past the last character.
  bool Eof() const { return Position >= Size; }
  // Moves past tab, LF, CR and space.
  virtual void SkipWhiteSpace() = 0;

 protected:
  bool FRead = false;         // a field has been read since the text was set
  size_t FLastEnd = 0;        // 0-based index where the last field read ended
};

class TQlAnsiParser : public TQlParser {
 public:
  TQlAnsiParser(AnsiString Text, TQlQuoteType QuoteType, AnsiChar Separator);
  // The same with the other argument order, as some callers write it.
  TQlAnsiParser(AnsiString Text, AnsiChar Separator, TQlQuoteType QuoteType)
      : TQlAnsiParser(std::move(Text), QuoteType, Separator) {}
  // WhiteSpaceMode on, no quoting.
  static std::unique_ptr<TQlAnsiParser> CreateSpaceSeparated(AnsiString Text);

  AnsiString Text;
  AnsiChar Separator = ',';

  void SetText(AnsiString NewText);
  void SetSeparator(AnsiChar Ch);  // also turns WhiteSpaceMode off

  AnsiString ReadToken();
  // Raises EConvertError when the field is no integer.
  int32_t ReadInteger();
  int32_t ReadIntegerDef(int32_t Default);
  AnsiChar ReadChar();  // #0 at the end
  AnsiChar PeekChar() const;
  void SkipWhiteSpace() override;
  AnsiString GetRest() const;
};

class TQlWideParser : public TQlParser {
 public:
  TQlWideParser(WideString Text, TQlQuoteType QuoteType, WideChar Separator);
  TQlWideParser(WideString Text, WideChar Separator, TQlQuoteType QuoteType)
      : TQlWideParser(std::move(Text), QuoteType, Separator) {}
  static std::unique_ptr<TQlWideParser> CreateSpaceSeparated(WideString Text);

  WideString Text;
  WideChar Separator = u',';
  uint32_t CodePage = 0;  // code page of ReadAnsiToken; 0 = the system's ANSI code page

  void SetText(WideString NewText);
  void SetSeparator(WideChar Ch);

  WideString ReadToken();
  // The next field converted to CodePage.
  AnsiString ReadAnsiToken();
  int32_t ReadInteger();
  WideChar ReadChar();
  WideChar PeekChar() const;
  void SkipWhiteSpace() override;
  WideString GetRest() const;
  // The whole text before the first field is read; afterwards the text from the separator that
  // ended the last field read (empty when that field ran to the end).
  WideString GetRestWithSeparator() const;
};

// ---- Tokens between separator characters -----------------------------------------------------

class TMyParser {
 public:
  TMyParser();
  virtual ~TMyParser() = default;

  int32_t Position = 1;
  AnsiString Text;
  AnsiString Token;                   // the last token
  std::bitset<256> Separators;        // default LF, CR and space

  void SetText(AnsiString NewText);
  // Skips separators and answers the token up to the next one; empty when the text is used up.
  const AnsiString& NextToken();
  bool NextToken(AnsiString& Result);
  void SetSeparators(std::string_view Chars);
};

// Set values written as "[a,b]" with the value names of an enumeration.
class TMySetParser : public TMyParser {
 public:
  explicit TMySetParser(const TEnumNames* TypeInfo = nullptr);

  const TEnumNames* TypeInfo;

  // Clears the values and reads names separated by blanks, ",", "[" and "]", without regard to
  // case; unknown names are skipped.
  void SetText(AnsiString NewText);
  // "[", the names of the held values in their order joined by ",", "]".
  AnsiString GetText() const;
  void Add(int32_t Value) { FValues.push_back(Value); }
  void Clear() { FValues.clear(); }
  int GetCount() const { return static_cast<int>(FValues.size()); }
  int32_t GetValue(int Index) const;  // an index outside the list raises EAssertionFailed
  // Set when SetText met a name the enumeration lacks.
  bool HadUnknownNames() const { return FUnknown; }

 private:
  std::vector<int32_t> FValues;
  bool FUnknown = false;
};

// The text of a set value of Size bytes (bit n = ordinal n) / its reverse: members not named are
// cleared, values outside Size bytes ignored.
AnsiString SetValueToText(const void* Value, int Size, const TEnumNames& SetType);
void TextToSetValue(void* Value, int Size, const TEnumNames& SetType, std::string_view Text);

// ---- Quoted pieces --------------------------------------------------------------------------

class TStringItem : public TQlObject {
  QL_CLASS(TStringItem, TQlObject)

 public:
  TStringItem() = default;
  TStringItem(WideString AText, bool AQuoted) : Text(std::move(AText)), Quoted(AQuoted) {}
  WideString Text;
  bool Quoted = false;
};

// A text cut into pieces: each single-quoted stretch (quotes included) is a quoted piece, the
// stretches between are unquoted; CR and LF are dropped; empty pieces are not kept.
class TStringParser {
 public:
  void SetText(WideStringView NewText);
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // nullptr for an index outside the list.
  const TStringItem* GetItem(int Index) const;

 private:
  WideString FText;
  std::vector<std::unique_ptr<TStringItem>> FItems;
};

}  // namespace ql
