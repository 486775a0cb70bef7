#include "targets/dotnet-java-data/java_list_scanner.h"

#include <algorithm>
#include <vector>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_file.h"
#include "document/document.h"
#include "document/file_targets.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/source_scanner.h"

namespace ql {

namespace {

constexpr char16_t LiteralEscapes[] = u"\\\"'\b\t\n\f\r";

WideString EscapeLiteral(WideStringView Text) {
  return Utf8ToWide(TQlTextFile::EscapeUnicodeText(Text, LiteralEscapes));
}

// The character of a one-letter escape ("\\n", "\\s" a blank as in every literal since Java 15),
// -1 for another.
int SimpleEscape(WideChar E) {
  switch (E) {
    case u'"': case u'\'': case u'\\': return E;
    case u'b': return 8;
    case u'f': return 12;
    case u'n': return 10;
    case u'r': return 13;
    case u's': return 32;
    case u't': return 9;
    default: return -1;
  }
}

// The value of four hexadecimal digits, -1 when they are not.
int HexValue(WideStringView Digits) {
  if (Digits.size() != 4) return -1;
  int Value = 0;
  for (const WideChar D : Digits) {
    const int H = D >= u'0' && D <= u'9'   ? D - u'0'
                  : D >= u'a' && D <= u'f' ? D - u'a' + 10
                  : D >= u'A' && D <= u'F' ? D - u'A' + 10
                                           : -1;
    if (H < 0) return -1;
    Value = Value * 16 + H;
  }
  return Value;
}

// An escape of a backslash and First that is no letter, read as octal as Java reads it: up to
// three octal digits, three only from a first digit of 0 to 3 (backslash 400 is a blank and "0",
// backslash 18 is U+0001 and "8"). Used gets how many characters of After it takes.
WideChar OctalEscape(WideChar First, WideStringView After, size_t& Used) {
  int32_t Value = static_cast<int32_t>(First) - u'0';
  const size_t More = First >= u'0' && First <= u'3' ? 2 : 1;
  Used = 0;
  while (Used < More && Used < After.size() && After[Used] >= u'0' && After[Used] <= u'7')
    Value = Value * 8 + (After[Used++] - u'0');
  return static_cast<WideChar>(Value & 0xFFFF);
}

bool IsIdentifierPart(WideChar C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_' ||
         C == u'$' || C > 127;
}

}  // namespace

bool TJavaListScanner::HaveInput() {
  while (Buffer.empty()) {
    if (Eof()) return false;
    ReadLine();
  }
  return true;
}

void TJavaListScanner::ReadComment(bool Echo) {
  if (Buffer.starts_with(u"//")) {
    // Through the line break: the buffer may hold the lines after it already (read ahead).
    size_t End = Buffer.find_first_of(u"\r\n");
    if (End != WideString::npos && Buffer[End] == u'\r' && End + 1 < Buffer.size() && Buffer[End + 1] == u'\n') ++End;
    ReadChars(End == WideString::npos ? -1 : static_cast<int>(End + 1), Echo);
    return;
  }
  ReadChars(2, Echo);
  while (Buffer.find(u"*/") == WideString::npos && !Eof()) ReadLine();
  const size_t End = Buffer.find(u"*/");
  ReadChars(End == WideString::npos ? -1 : static_cast<int>(End + 2), Echo);
}

WideChar TJavaListScanner::ReadUnicodeEscape() {
  // Java allows any number of "u"s after the backslash ("uuu00e9").
  while (!Buffer.empty() && Buffer[0] == u'u') ReadChar(false);
  const WideString Digits = ReadChars(4, false);
  const int Value = HexValue(Digits);
  if (Value < 0) throw EConvertError(Format(res::SInvalidIntegerValue, {u"$" + Digits}));
  return static_cast<WideChar>(Value);
}

WideChar TJavaListScanner::ReadLiteralEscape() {
  ReadChar(false);  // the backslash
  WideChar E = ReadChar(false);
  if (E == u'u') {
    const WideChar Escaped = ReadUnicodeEscape();
    if (Escaped != u'\\' || Buffer.empty()) return Escaped;
    // A backslash written as the Unicode escape of U+005C starts an escape as a plain one does,
    // and the character after it may be written so too (two such escapes are one backslash).
    E = ReadChar(false);
    if (E == u'\\' && !Buffer.empty() && Buffer[0] == u'u') E = ReadUnicodeEscape();
  }
  if (const int Simple = SimpleEscape(E); Simple >= 0) return static_cast<WideChar>(Simple);
  size_t Used = 0;
  const WideChar Octal = OctalEscape(E, Buffer.View(), Used);
  if (Used > 0) ReadChars(static_cast<int>(Used), false);
  return Octal;
}

WideString TJavaListScanner::ReadCharLiteral(bool Echo) {
  WideString Literal(1, ReadChar(Echo));
  while (!Buffer.empty() && Buffer[0] != u'\n' && Buffer[0] != u'\r') {
    const WideChar C = ReadChar(Echo);
    Literal += C;
    if (C == u'\'') break;
    if (C == u'\\' && !Buffer.empty()) Literal += ReadChar(Echo);
  }
  return Literal;
}

WideString TJavaListScanner::ReadKeyRest() {
  // The key's expression through the pair's comma: literals as they are written back, comments
  // and line breaks as blanks, so that it stays code on one line.
  WideString Text;
  int Open = 0;
  for (;;) {
    if (!HaveInput()) break;
    const WideChar C = Buffer[0];
    if (Open == 0 && (C == u',' || C == u'}')) break;
    if (C == u'"') {
      Text += u"\"" + EscapeLiteral(ReadLiteral()) + u"\"";
    } else if (C == u'\'') {
      Text += ReadCharLiteral(false);
    } else if (C == u'/' && Buffer.size() > 1 && (Buffer[1] == u'/' || Buffer[1] == u'*')) {
      ReadComment(false);
      Text += u' ';
    } else {
      if (C == u'(' || C == u'[' || C == u'{') ++Open;
      if ((C == u')' || C == u']' || C == u'}') && Open > 0) --Open;
      Text += IsWhiteSpaceChar(C) ? u' ' : C;
      ReadChar(false);
    }
  }
  WideTrimVar(Text);
  return Text;
}

bool TJavaListScanner::ConcatenationFollows() {
  size_t I = 0;
  int Plus = 0;
  for (;;) {
    while (I >= Buffer.size() && !Eof()) ReadLine();
    if (I >= Buffer.size()) return false;
    const WideChar C = Buffer[I];
    if (C == u'/' && Depth >= 2 && I + 1 < Buffer.size() && (Buffer[I + 1] == u'/' || Buffer[I + 1] == u'*')) {
      // A comment between the parts (never copied at this depth) is passed over with them.
      if (Buffer[I + 1] == u'/') {
        while (I < Buffer.size() && Buffer[I] != u'\n' && Buffer[I] != u'\r') ++I;
        continue;
      }
      size_t End = Buffer.find(u"*/", I + 2);
      while (End == WideString::npos && !Eof()) {
        ReadLine();
        End = Buffer.find(u"*/", I + 2);
      }
      if (End == WideString::npos) return false;
      I = End + 2;
      continue;
    }
    if (C == u'+') {
      ++Plus;
    } else if (!IsWhiteSpaceChar(C)) {
      break;
    }
    ++I;
  }
  if (Plus > 1 || Buffer[I] != u'"') return false;
  ReadChars(static_cast<int>(I), false);
  return true;
}

WideString TJavaListScanner::ReadTextBlock() {
  ReadChars(3, false);
  // The text begins on the line after the opening quotes.
  for (;;) {
    if (!HaveInput()) return {};
    const WideChar C = ReadChar(false);
    if (C == u'\n') break;
    if (C == u'\r') {
      if (Buffer.empty() && !Eof()) ReadLine();
      if (!Buffer.empty() && Buffer[0] == u'\n') ReadChar(false);
      break;
    }
  }
  // Its content through the closing quotes, line ends as LF.
  WideString Content;
  for (;;) {
    if (Buffer.size() < 3 && !Eof()) {
      ReadLine();
      continue;
    }
    if (Buffer.empty()) break;
    if (Buffer.starts_with(u"\"\"\"")) {
      ReadChars(3, false);
      break;
    }
    const WideChar C = ReadChar(false);
    if (C == u'\r' || C == u'\n') {
      if (C == u'\r' && !Buffer.empty() && Buffer[0] == u'\n') ReadChar(false);
      Content += u'\n';
      continue;
    }
    Content += C;
    if (C == u'\\' && !Buffer.empty() && Buffer[0] != u'\r' && Buffer[0] != u'\n') Content += ReadChar(false);
  }
  return JavaTextBlockValue(Content);
}

WideString TJavaListScanner::ReadLiteral() {
  WideString Result;
  do {
    while (Buffer.size() < 3 && !Eof()) ReadLine();
    if (Buffer.starts_with(u"\"\"\"")) {
      Result += ReadTextBlock();
      continue;
    }
    ReadChar(false);  // the opening quote
    for (;;) {
      if (!HaveInput()) break;
      const WideChar C = Buffer[0];
      if (C == u'"') {
        ReadChar(false);
        break;
      }
      if (C != u'\\') {
        Result += ReadChar(false);
        continue;
      }
      if (Buffer.size() == 1) {  // a backslash at the end joins the next line
        ReadChar(false);
        if (Eof()) break;
        ReadLine();
        continue;
      }
      Result += ReadLiteralEscape();
    }
  } while (ConcatenationFollows());
  return Result;
}

void TJavaListScanner::RenameClass(const TNode& Node) {
  // A public class's header: its modifiers in any order ("public final class"), then "class" and
  // the name, which must become the localized file's own name for the source to compile.
  bool Public = false;
  WideString Word = ReadToWhiteSpace();
  SkipWhiteSpace(true);
  while (Word == u"public" || Word == u"final" || Word == u"strictfp") {
    Public = Public || Word == u"public";
    Word = ReadToWhiteSpace();
    SkipWhiteSpace(true);
  }
  if (!Public || Word != u"class") return;
  // The class name ends where the identifier ends ("Messages{" has its brace after the name).
  while (!Buffer.empty() && IsIdentifierPart(Buffer[0])) ReadChar(true);
  const TDocument* Document = Node.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (Language) WriteText(u"_" + Utf8ToWide(Language->GetName()));
}

void TJavaListScanner::EndPair(TNode& Node) {
  ReadChar(false);  // "}"
  if (!Buffer.empty() && Buffer[0] == u',') ReadChar(false);
  WideString Text;
  UpdateBundleEntry(Node, Key, Value, Text, true, MaxPixels, MaxChars, CommentText);
  if (IsBuilding() && !Text.empty()) {
    if (PairsWritten > 0) WriteText(u",");
    WriteText(InputFile->GetLineBreak());
    WriteText(u"      {");
    WriteText(KeyIsExpression ? Key : u"\"" + EscapeLiteral(Key) + u"\"");
    WriteText(u", \"" + EscapeLiteral(Text) + u"\"}");
    ++PairsWritten;
  }
  Depth = 2;
  LastSignificant = u',';
}

void TJavaListScanner::SeparateTokens(WideChar Next) {
  // White space that was dropped between two words must leave one blank ("return contents").
  if (PendingSpace && !Output.empty() && IsIdentifierPart(Output.back()) && IsIdentifierPart(Next)) WriteText(u" ");
  PendingSpace = false;
}

void TJavaListScanner::ScanSource(TNode& Node) {
  bool KeySet = false;
  bool ValueSet = false;
  for (;;) {
    if (!HaveInput()) break;
    const WideChar C = Buffer[0];
    if (IsWhiteSpaceChar(C)) {
      const bool Copy = Depth < 2 || AfterContents;
      ReadChar(Copy);
      if (!Copy) PendingSpace = true;
      continue;
    }
    if (C == u'/' && Buffer.size() > 1 && (Buffer[1] == u'/' || Buffer[1] == u'*')) {
      ReadComment(Depth < 2);
      if (Depth >= 2) PendingSpace = true;
      continue;
    }
    if (C == u'\'' && Depth != 3) {
      // A character literal may hold a quote or a brace: one token, copied as it stands.
      SeparateTokens(C);
      ReadCharLiteral(true);
      LastSignificant = C;
      continue;
    }
    if (C == u'"') {
      const WideString Literal = ReadLiteral();
      if (Depth != 3) {
        // Code outside the pairs keeps its literals (as one literal where several were joined).
        SeparateTokens(u'"');
        WriteText(u"\"" + EscapeLiteral(Literal) + u"\"");
        LastSignificant = C;
        continue;
      }
      if (Nesting > 0) continue;  // inside a value's own braces (an array): no text
      if (!KeySet) {
        Key = Literal;
        KeySet = true;
        // A literal that starts an expression ("a." + NAME) makes the key that expression.
        if (const WideString Rest = ReadKeyRest(); !Rest.empty()) {
          Key = u"\"" + EscapeLiteral(Literal) + u"\" " + Rest;
          KeyIsExpression = true;
        }
      } else if (!ValueSet) {
        Value = Literal;
        ValueSet = true;
        ++ValuesRead;
      }
      continue;
    }
    if (Depth == 3) {
      if (C == u'\'') {
        ReadCharLiteral(false);  // a character as the value: no text
        KeySet = true;
        continue;
      }
      if (C == u'{' || (C == u'}' && Nesting > 0)) {
        // The braces of a value's array initializer ({"k", new String[] {"a", "b"}}).
        Nesting += C == u'{' ? 1 : -1;
        KeySet = true;
        ReadChar(false);
        continue;
      }
      if (C == u'}') {
        if (!ValueSet) Value.clear();
        EndPair(Node);
        continue;
      }
      if (!KeySet) {
        Key = ReadKeyRest();
        KeySet = true;
        KeyIsExpression = true;
      } else {
        ReadChar(false);  // commas and values that are no string literal
      }
      continue;
    }
    SeparateTokens(C);
    if (IsBuilding() && Buffer.find(u"public") != WideString::npos && Buffer.find(u"class") != WideString::npos) {
      RenameClass(Node);
      if (Buffer.empty()) continue;
    }
    const WideChar Next = Buffer[0];
    const WideChar Before = LastSignificant;
    LastSignificant = Next;
    if (Next == u'{' && (Blocks > 0 || Depth == 2) && Before != u'{' && Before != u',') {
      // A block or an array of a method or initializer ("if (x) {", "return new Object[][] {"):
      // code, copied; a pair's brace follows the array's own brace or a comma.
      ++Blocks;
      ReadChar(true);
    } else if (Next == u'}' && Blocks > 0) {
      --Blocks;
      if (ValuesRead > 0) AfterContents = true;
      ReadChar(true);
    } else if (Next == u'{') {
      ReadChar(Depth != 2);
      if (++Depth == 3) {
        Key.clear();
        Value.clear();
        KeySet = ValueSet = false;
        KeyIsExpression = false;
        Nesting = 0;
        ClearDirective();
        ReadDirective();
      }
    } else if (Next == u'}') {
      if (Depth > 0) --Depth;
      if (ValuesRead > 0) AfterContents = true;
      ReadChar(true);
    } else {
      ReadChar(true);
    }
  }
}

void ScanJavaListBundle(TNode& Node, const AnsiString& FileName, TBundleOptions Options, bool IsSubFile) {
  TTarget* Target = Node.GetTarget();
  const TDocument* Document = Node.GetDocument();
  const bool Building = DocumentBuilds(Node);
  TTask* Task = ScanTaskOf(Node);

  AnsiString OutputFileName;
  if (Building) {
    if (const auto* FileTarget = dynamic_cast<const TFileTarget*>(Target))
      OutputFileName = FileTarget->GetLocalizedFile().GetLocalizedFileNameOfKind(
          FileName, Document->GetCurrentLanguage(), false, lfkBundle);
  }
  TellBundleFile(Task, Node, FileName, OutputFileName, Building, IsSubFile);

  auto Scanner = QlCreate<TJavaListScanner>();
  Scanner->Options = Options;
  Scanner->OpenFile(Target, FileName, OutputFileName, bomUtf8AndUtf16);
  Scanner->InputFile->KeepLineBreaks = true;  // tokens run on across lines
  Scanner->ScanSource(Node);
  Scanner->FlushOutput(false);
  Scanner->CloseFiles();
  if (Task) Task->WriteOK();
}

}  // namespace ql
