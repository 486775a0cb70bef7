#include "targets/dotnet-java-data/java_list_scanner.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/task.h"
#include "core/text_file.h"
#include "document/document.h"
#include "document/file_targets.h"
#include "document/languages.h"
#include "document/scan_build.h"

namespace ql {

namespace {

constexpr char16_t LiteralEscapes[] = u"\\\"'\b\t\n\f\r";

WideString EscapeLiteral(WideStringView Text) {
  return Utf8ToWide(TQlTextFile::EscapeUnicodeText(Text, LiteralEscapes));
}

bool IsIdentifierPart(WideChar C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_' ||
         C == u'$' || C > 127;
}

}  // namespace

void TJavaListScanner::ReadComment(bool Echo) {
  if (Buffer.starts_with(u"//")) {
    ReadRest(Echo);  // the line break is part of the buffer here
    return;
  }
  ReadChars(2, Echo);
  while (Buffer.find(u"*/") == WideString::npos && !Eof()) ReadLine();
  const size_t End = Buffer.find(u"*/");
  ReadChars(End == WideString::npos ? -1 : static_cast<int>(End + 2), Echo);
}

WideChar TJavaListScanner::ReadLiteralEscape() {
  ReadChar(false);  // the backslash
  const WideChar E = ReadChar(false);
  switch (E) {
    case u'"': case u'\'': case u'\\': return E;
    case u'b': return 8;
    case u'f': return 12;
    case u'n': return 10;
    case u'r': return 13;
    case u't': return 9;
    case u'u': {
      const WideString Digits = ReadChars(4, false);
      int32_t Value = 0;
      bool Valid = Digits.size() == 4;
      for (const WideChar D : Digits) {
        int H = -1;
        if (D >= u'0' && D <= u'9') H = D - u'0';
        else if (D >= u'a' && D <= u'f') H = D - u'a' + 10;
        else if (D >= u'A' && D <= u'F') H = D - u'A' + 10;
        if (H < 0) Valid = false;
        Value = Value * 16 + (H < 0 ? 0 : H);
      }
      if (!Valid) throw EConvertError(Format(res::SInvalidIntegerValue, {u"$" + Digits}));
      return static_cast<WideChar>(Value);
    }
    default: {
      // Octal: the character itself and up to two decimal digits after it.
      int32_t Value = static_cast<int32_t>(E) - u'0';
      for (int I = 0; I < 2 && !Buffer.empty() && Buffer[0] >= u'0' && Buffer[0] <= u'9'; ++I)
        Value = Value * 8 + (static_cast<int32_t>(ReadChar(false)) - u'0');
      return static_cast<WideChar>(Value & 0xFFFF);
    }
  }
}

bool TJavaListScanner::ConcatenationFollows() {
  size_t I = 0;
  int Plus = 0;
  for (;;) {
    while (I >= Buffer.size() && !Eof()) ReadLine();
    if (I >= Buffer.size()) return false;
    const WideChar C = Buffer[I];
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

WideString TJavaListScanner::ReadLiteral() {
  WideString Result;
  do {
    ReadChar(false);  // the opening quote
    for (;;) {
      if (Buffer.empty()) {
        if (Eof()) break;
        ReadLine();
        continue;
      }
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
  const WideString First = ReadToWhiteSpace();
  SkipWhiteSpace(true);
  const WideString Second = ReadToWhiteSpace();
  SkipWhiteSpace(true);
  // The class name ends where the identifier ends ("Messages{" has its brace after the name).
  WideString Third;
  while (!Buffer.empty() && !IsWhiteSpaceChar(Buffer[0]) && (First != u"public" || Second != u"class" ||
                                                             IsIdentifierPart(Buffer[0])))
    Third += ReadChar(true);
  if (First != u"public" || Second != u"class") return;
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
    if (Buffer.empty()) {
      if (Eof()) break;
      ReadLine();
      continue;
    }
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
    if (C == u'"') {
      const WideString Literal = ReadLiteral();
      if (Depth != 3) {
        // Code outside the pairs keeps its literals (as one literal where several were joined).
        SeparateTokens(u'"');
        WriteText(u"\"" + EscapeLiteral(Literal) + u"\"");
        continue;
      }
      if (!KeySet) {
        Key = Literal;
        KeySet = true;
      } else if (!ValueSet) {
        Value = Literal;
        ValueSet = true;
        ++ValuesRead;
      }
      continue;
    }
    if (Depth == 3) {
      if (C == u'}') {
        if (!ValueSet) Value.clear();
        EndPair(Node);
        continue;
      }
      if (!KeySet) {
        while (!Buffer.empty() && !IsWhiteSpaceChar(Buffer[0]) && Buffer[0] != u',' && Buffer[0] != u'}')
          Key += ReadChar(false);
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
    if (Next == u'{') {
      ReadChar(Depth != 2);
      if (++Depth == 3) {
        Key.clear();
        Value.clear();
        KeySet = ValueSet = false;
        KeyIsExpression = false;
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
