// The literal and comment syntax of a programming language: which characters open string and
// character literals, the escape character and the comment markers of a custom language. Stored
// by its owner (a source-code target, an XML rule for embedded source) as attributes.
#pragma once

#include <cstdint>

#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

class TEnumNames;

enum TSourceCodeLanguage : uint8_t { sclCustom, sclBasic, sclCpp, sclCSharp, sclJava, sclJavaScript, sclPascal, sclPerl };
inline constexpr int SourceCodeLanguageCount = 8;
const TEnumNames& SourceCodeLanguageNames();
// Display names, indexed by the language.
extern const char16_t* const SourceLanguageNames[SourceCodeLanguageCount];

class TSourceCode : public TQlXmlObject {
  QL_CLASS(TSourceCode, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  int GetElementKind() const override { return ekEmpty; }
  // "language" always; the custom syntax only for sclCustom, each left out at its default.
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // The language of the extension (lower-cased, without dot); sclCustom for any other.
  static TSourceCodeLanguage LanguageOfFile(std::string_view FileName);
  void SetLanguageOfFile(std::string_view FileName) { Language = LanguageOfFile(FileName); }
  // False when the language is a fixed one and the one the file's extension selects.
  bool IsStored(std::string_view FileName) const;
  // The literal that stands for Text in the language (Quote #0: the language's own quote).
  WideString QuoteString(const WideString& Text, WideChar Quote) const;

  // The syntax of the object's language (0 or empty for none).
  WideChar GetStringChar() const;
  WideChar GetCharChar() const;
  WideString GetLineComment() const;
  WideString GetStartComment() const;
  WideString GetEndComment() const;

  TSourceCodeLanguage Language = sclCpp;
  WideChar CharChar = u'\'';
  WideChar StringChar = u'"';
  WideChar EscapeChar = 0;
  WideString LineComment = u"//";
  WideString StartComment = u"/*";
  WideString EndComment = u"*/";
};

}  // namespace ql
