/*
 * Knows the literal and comment syntax of a set of programming languages, stores a choice of
 * language as XML attributes and turns text into a literal of that language. The Language field
 * decides where the syntax comes from: sclCustom uses the object's own fields, while the other
 * values take a row of a fixed table through the getters. ReadFromTag falls back to the same
 * defaults that WriteAttributes is given, so both lists have to change together. QuoteString
 * follows one of three paths: custom, C-like with backslash escapes, or Basic and Pascal with
 * character codes between quoted runs.
 */
#include "core/source_code.h"

#include <string>

#include <algorithm>

#include "core/enum_names.h"
#include "core/xml_tag.h"

namespace ql {

const TEnumNames& SourceCodeLanguageNames() {
  // The order must follow TSourceCodeLanguage, because ReadFromTag casts the position of a name
  // straight to the enum.
  static const TEnumNames Names{"sclCustom", "sclBasic",      "sclCpp",    "sclCSharp",
                                "sclJava",   "sclJavaScript", "sclPascal", "sclPerl"};
  return Names;
}

const char16_t* const SourceLanguageNames[SourceCodeLanguageCount] = {
    u"Custom source", u"Visual Basic and VBScript", u"C++ and C", u"C#", u"Java", u"JavaScript",
    u"Delphi and Pascal", u"Perl"};

namespace {

struct TLanguageSyntax {
  WideChar StringChar;
  WideChar CharChar;
  const char16_t* LineComment;
  const char16_t* StartComment;
  const char16_t* EndComment;
};

// Rows for the fixed languages (sclCustom takes the object's own fields).
const TLanguageSyntax& SyntaxOf(TSourceCodeLanguage Language) {
  // Indexed by the enum value, so rows and enum must keep the same order. A 0 or an empty marker
  // means the language has none: Basic has no character literal, and neither Basic nor Perl has a
  // block comment here.
  static const TLanguageSyntax Rows[SourceCodeLanguageCount] = {
      {u'"', u'\'', u"//", u"/*", u"*/"},  // custom: not used
      {u'"', 0, u"'", u"", u""},
      {u'"', u'\'', u"//", u"/*", u"*/"},
      {u'"', u'\'', u"//", u"/*", u"*/"},
      {u'"', u'\'', u"//", u"/*", u"*/"},
      {u'"', u'\'', u"//", u"/*", u"*/"},
      {u'\'', u'\'', u"//", u"{", u"}"},
      {u'"', u'\'', u"#", u"", u""}};
  // A value outside the table gets the C++ row, which keeps the index in range.
  return Rows[Language < SourceCodeLanguageCount ? Language : sclCpp];
}

// Keeps a missing attribute apart from an empty one: missing gives Default, while present but
// empty gives 0, so a custom syntax can state that it has no such character. Of a longer value
// only the first code unit counts.
WideChar FirstChar(const TQlXmlAttributes& Attributes, WideStringView Name, WideChar Default) {
  const TQlXmlAttribute* Attribute = Attributes.Find(Name);
  if (!Attribute) return Default;
  const WideString Value = Attribute->GetValue();
  return Value.empty() ? WideChar(0) : Value[0];
}

}  // namespace

void TSourceCode::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class passes only through the base Assign and leaves the syntax fields as
  // they are.
  if (const auto* Other = dynamic_cast<const TSourceCode*>(&Source)) {
    Language = Other->Language;
    CharChar = Other->CharChar;
    StringChar = Other->StringChar;
    EscapeChar = Other->EscapeChar;
    LineComment = Other->LineComment;
    StartComment = Other->StartComment;
    EndComment = Other->EndComment;
  }
}

bool TSourceCode::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TSourceCode*>(&Obj);
  // The custom fields count even for a fixed language, so two sclCpp objects that differ only in
  // LineComment are not equal.
  return Other && Language == Other->Language && CharChar == Other->CharChar && StringChar == Other->StringChar &&
         EscapeChar == Other->EscapeChar && LineComment == Other->LineComment &&
         StartComment == Other->StartComment && EndComment == Other->EndComment;
}

void TSourceCode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"language", &SourceCodeLanguageNames(), Language, false, sclCpp);
  if (Language != sclCustom) return;
  Attributes.WriteWideChar(u"charchar", CharChar, true, u'\'');
  Attributes.WriteWideChar(u"stringchar", StringChar, true, u'"');
  Attributes.WriteWideChar(u"escapechar", EscapeChar, true, 0);
  Attributes.WriteString(u"linecomment", LineComment, true, u"//");
  Attributes.WriteString(u"startcomment", StartComment, true, u"/*");
  Attributes.WriteString(u"endcomment", EndComment, true, u"*/");
}

void TSourceCode::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // An unknown or missing name leaves the language as it is (a number is no name).
  if (const TQlXmlAttribute* Attribute = A.Find(u"language")) {
    const int Ordinal = SourceCodeLanguageNames().OrdinalOf(WideToUtf8(Attribute->GetValue()));
    if (Ordinal >= 0) Language = static_cast<TSourceCodeLanguage>(Ordinal);
  }
  // Tests the language as it stands after the attribute was applied, so a tag without one still
  // reads the custom syntax into an object that was already sclCustom. From here on a missing
  // attribute resets its field to the default instead of keeping the old value.
  if (Language != sclCustom) return;
  CharChar = FirstChar(A, u"charchar", u'\'');
  StringChar = FirstChar(A, u"stringchar", u'"');
  EscapeChar = FirstChar(A, u"escapechar", 0);
  LineComment = A.ReadString(u"linecomment", u"//");
  StartComment = A.ReadString(u"startcomment", u"/*");
  EndComment = A.ReadString(u"endcomment", u"*/");
}

TSourceCodeLanguage TSourceCode::LanguageOfFile(std::string_view FileName) {
  // The folder part goes first, so that a dot in a folder name is not taken for an extension:
  // "lib.cs/readme" leaves "readme", which has no dot and gives sclCustom.
  const size_t Slash = FileName.find_last_of("\\/:");
  const std::string_view Name = Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1);
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string_view::npos) return sclCustom;
  std::string Ext(Name.substr(Dot + 1));
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  if (Ext == "bas" || Ext == "vb" || Ext == "vbs") return sclBasic;
  if (Ext == "c" || Ext == "cpp" || Ext == "h" || Ext == "hpp") return sclCpp;
  if (Ext == "cs") return sclCSharp;
  if (Ext == "java") return sclJava;
  if (Ext == "js") return sclJavaScript;
  if (Ext == "pas") return sclPascal;
  if (Ext == "pl") return sclPerl;
  return sclCustom;
}

bool TSourceCode::IsStored(std::string_view FileName) const {
  // A custom syntax must be stored because no file extension can bring its fields back.
  return Language == sclCustom || Language != LanguageOfFile(FileName);
}

WideChar TSourceCode::GetStringChar() const { return Language == sclCustom ? StringChar : SyntaxOf(Language).StringChar; }
WideChar TSourceCode::GetCharChar() const { return Language == sclCustom ? CharChar : SyntaxOf(Language).CharChar; }
WideString TSourceCode::GetLineComment() const {
  return Language == sclCustom ? LineComment : WideString(SyntaxOf(Language).LineComment);
}
WideString TSourceCode::GetStartComment() const {
  return Language == sclCustom ? StartComment : WideString(SyntaxOf(Language).StartComment);
}
WideString TSourceCode::GetEndComment() const {
  return Language == sclCustom ? EndComment : WideString(SyntaxOf(Language).EndComment);
}

namespace {

bool IsCLike(TSourceCodeLanguage Language) {
  return Language == sclCpp || Language == sclCSharp || Language == sclJava || Language == sclJavaScript ||
         Language == sclPerl;
}

WideString DecimalCode(WideChar C) { return Utf8ToWide(std::to_string(static_cast<unsigned>(C))); }

}  // namespace

WideString TSourceCode::QuoteString(const WideString& Text, WideChar Quote) const {
  WideString Literal;
  if (Language == sclCustom) {
    const WideChar Q = Quote ? Quote : GetStringChar();
    Literal += Q;
    for (const WideChar C : Text) {
      // With an escape character, both the quote and the escape character itself get it as a
      // prefix; without one, a quote is doubled. For a"b this gives "a\"b" with a backslash as
      // EscapeChar and "a""b" with none.
      if (EscapeChar && (C == Q || C == EscapeChar))
        Literal += EscapeChar;
      else if (!EscapeChar && C == Q)
        Literal += Q;
      Literal += C;
    }
    Literal += Q;
    return Literal;
  }
  if (IsCLike(Language)) {
    const WideChar Q = Quote ? Quote : u'"';
    Literal += Q;
    for (const WideChar C : Text) {
      switch (C) {
        case 0: Literal += u"\\0"; break;
        case 7: Literal += u"\\a"; break;
        case 8: Literal += u"\\b"; break;
        case 9: Literal += u"\\t"; break;
        case 10: Literal += u"\\n"; break;
        case 11: Literal += u"\\v"; break;
        case 12: Literal += u"\\f"; break;
        case 13: Literal += u"\\r"; break;
        case u'\\': Literal += u"\\\\"; break;
        default:
          // Only the quote that encloses the literal is escaped, so an apostrophe stays plain
          // between double quotes.
          if (C == Q) Literal += u'\\';
          Literal += C;
      }
    }
    Literal += Q;
    return Literal;
  }
  // Basic and Pascal write tab, LF and CR as character codes between quoted runs.
  const bool Basic = Language == sclBasic;
  const WideChar Q = Basic ? u'"' : u'\'';
  // The loop below would produce nothing for empty text, so the empty literal is made here.
  if (Text.empty()) return WideString(2, Q);
  WideString Run;
  bool InRun = false;
  auto Join = [&] {
    if (Basic && !Literal.empty()) Literal += u" & ";
  };
  // Closes the pending quoted run, if there is one. It has to be called before each character code
  // and once after the loop, or the collected text would land in the wrong place or be lost. For
  // a, TAB, b the result is "a" & Chr(9) & "b" in Basic and 'a'#9'b' in Pascal, where the pieces
  // need no operator.
  auto EndRun = [&] {
    if (!InRun) return;
    Join();
    Literal += Q;
    Literal += Run;
    Literal += Q;
    Run.clear();
    InRun = false;
  };
  for (const WideChar C : Text) {
    if (C == 9 || C == 10 || C == 13) {
      EndRun();
      Join();
      Literal += Basic ? u"Chr(" + DecimalCode(C) + u")" : u"#" + DecimalCode(C);
      continue;
    }
    InRun = true;
    Run += C;
    // Both languages write a quote inside a literal twice: it's becomes 'it''s' in Pascal.
    if (C == Q) Run += Q;
  }
  EndRun();
  return Literal;
}

}  // namespace ql
