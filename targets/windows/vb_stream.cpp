/*
 * Splits a form file into lines, hands them to the caller one at a time and collects the localized
 * copy in memory until Finish writes it. A parsed line is cut from the front of FCurrentLine into
 * words and gaps, which are joined again for output; the line index leads back to the original
 * bytes and line break. The gap fields are shared by all parsing methods, so WriteProperty has to
 * follow its ReadProperty before anything else is parsed. In the same way WriteRest relies on the
 * start line that ReadRest recorded.
 */
#include "targets/windows/vb_stream.h"

#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/task.h"
#include "forms/vb_property.h"
#include "targets/windows/vb_strings.h"

namespace ql {

namespace {

// The no-break space (0xA0) counts as white space here, so it can be part of a gap or an
// indentation.
bool IsWhite(WideChar C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' ' || C == 0xA0; }

WideString TrimLeft(const WideString& S) {
  size_t I = 0;
  while (I < S.size() && IsWhite(S[I])) ++I;
  return S.substr(I);
}

WideString Trim(const WideString& S) {
  WideString R = TrimLeft(S);
  while (!R.empty() && IsWhite(R.back())) R.pop_back();
  return R;
}

AnsiString FolderOf(const AnsiString& FileName) {
  const size_t P = FileName.find_last_of("\\/");
  // The separator stays on the folder, so a file name can follow directly; a name without a folder
  // gives an empty string.
  return P == AnsiString::npos ? AnsiString() : FileName.substr(0, P + 1);
}

bool Contains(const WideString& S, WideStringView Part) { return S.find(Part) != WideString::npos; }

// A side-file name that stays inside its folder: relative, without ".." elements.
bool StaysInFolder(const AnsiString& Name) {
  if (Name.empty() || !IsRelativePath(Name)) return false;
  size_t Start = 0;
  // The <= admits the empty element after a trailing separator; the step to End + 1 then passes
  // the size and ends the loop.
  while (Start <= Name.size()) {
    size_t End = Name.find_first_of("\\/", Start);
    if (End == AnsiString::npos) End = Name.size();
    // Whole elements are compared: "a..b.frx" passes, while "pics\..\b.frx" is refused at its
    // second element.
    if (Name.compare(Start, End - Start, "..") == 0) return false;
    Start = End + 1;
  }
  return true;
}

}  // namespace

TVbStream::TVbStream(const AnsiString& FileName, const AnsiString& OutputFileName, TQlNamedCodePage TargetCodePage,
                     TQlNamedCodePage NativeCodePage)
    : FSourceFolder(FolderOf(FileName)),
      FOutputFolder(FolderOf(OutputFileName)),
      FOutputFileName(OutputFileName),
      FTargetCodePage(TargetCodePage),
      FNativeCodePage(NativeCodePage) {
  FFileName = FileName;
  TMemoryStream Bytes;
  Bytes.LoadFromFile(ToSystemPath(FileName));
  const AnsiString& Data = Bytes.DataString();
  size_t Start = 0;
  while (Start < Data.size()) {
    size_t End = Data.find_first_of("\r\n", Start);
    if (End == AnsiString::npos) {
      FRawLines.push_back(Data.substr(Start));
      FBreaks.emplace_back();
      break;
    }
    // CR LF counts as one break, a lone CR or LF as one each. "a", CR LF, "b" gives two lines with
    // the breaks CR LF and "". A break at the very end of the file adds no empty line after it.
    const size_t BreakLength = Data[End] == '\r' && End + 1 < Data.size() && Data[End + 1] == '\n' ? 2 : 1;
    FRawLines.push_back(Data.substr(Start, End - Start));
    FBreaks.push_back(Data.substr(End, BreakLength));
    Start = End + BreakLength;
  }
  FLines.reserve(FRawLines.size());
  for (const AnsiString& Raw : FRawLines) FLines.push_back(AnsiToWide(Raw, 0));
  // Has to be set before the CopyLine below, or the first line would be missing from the output.
  FHasOutput = !OutputFileName.empty();
  NextLine();
  // The version line goes out as it is.
  CopyLine();
}

TVbStream::~TVbStream() {
  try {
    Finish();
  } catch (...) {
  }
}

void TVbStream::Finish() {
  if (!FHasOutput || FFinished) return;
  // Set before the write, so that after a failed write the destructor does not try again.
  FFinished = true;
  WriteFileReplacing(ToSystemPath(FOutputFileName), FOutput);
}

void TVbStream::NextLine() {
  // WriteLineOf puts FIndentation in front of its text, so an indentation left from the line
  // before would be doubled onto a line copied whole.
  FIndentation.clear();
  if (FNextLineIndex >= static_cast<int>(FLines.size())) {
    FCurrentLine.clear();
    FTrimmedLine.clear();
    // One past the last line, so LineNumber reports the line count plus one in errors raised at
    // the end.
    FLineIndex = static_cast<int>(FLines.size());
    FAtEnd = true;
    return;
  }
  FLineIndex = FNextLineIndex++;
  FCurrentLine = FLines[static_cast<size_t>(FLineIndex)];
  // Stays whole while the Take methods shorten FCurrentLine, so the Begin and End tests on it
  // still see the full line.
  FTrimmedLine = TrimLeft(FCurrentLine);
}

bool TVbStream::IsAttributeLine() const { return FCurrentLine.starts_with(u"Attribute "); }

bool TVbStream::IsBlankLine() const {
  // The current line is also empty at the end of the text; answering false there lets a loop over
  // blank lines stop.
  if (FCurrentLine.empty()) return !FAtEnd;
  for (const WideChar C : FCurrentLine)
    if (!IsWhite(C)) return false;
  return true;
}

bool TVbStream::IsBeginLine() const { return FTrimmedLine.starts_with(u"Begin "); }
// Also true for an "EndProperty" line, so a caller that must tell them apart has to ask
// IsEndPropertyLine first.
bool TVbStream::IsEndLine() const { return FTrimmedLine.starts_with(u"End"); }
bool TVbStream::IsBeginPropertyLine() const { return FTrimmedLine.starts_with(u"BeginProperty"); }
bool TVbStream::IsEndPropertyLine() const { return FTrimmedLine.starts_with(u"EndProperty"); }

// ---- cutting ----------------------------------------------------------------------------------

void TVbStream::TakeIndentation() { FIndentation = TakeGap(); }

WideString TVbStream::TakeWord() {
  // Only a space ends a word, and it stays in the line for the TakeGap that follows.
  const size_t P = FCurrentLine.find(u' ');
  WideString Word;
  if (P == WideString::npos) {
    Word = std::move(FCurrentLine);
    // A moved-from string has no specified content, so it is emptied explicitly.
    FCurrentLine.clear();
  } else {
    Word = FCurrentLine.substr(0, P);
    FCurrentLine.erase(0, P);
  }
  return Word;
}

WideString TVbStream::TakeGap() {
  size_t I = 0;
  while (I < FCurrentLine.size() && IsWhite(FCurrentLine[I])) ++I;
  WideString Gap = FCurrentLine.substr(0, I);
  FCurrentLine.erase(0, I);
  return Gap;
}

// Stops at "=" as well as at white space, so Caption="Hi" yields Caption and leaves ="Hi" in the
// line.
WideString TVbStream::TakeName() {
  size_t I = 0;
  while (I < FCurrentLine.size() && !IsWhite(FCurrentLine[I]) && FCurrentLine[I] != u'=') ++I;
  WideString Name = FCurrentLine.substr(0, I);
  FCurrentLine.erase(0, I);
  return Name;
}

// ---- writing ----------------------------------------------------------------------------------

void TVbStream::WriteRaw(std::string_view Bytes) {
  if (FHasOutput) FOutput.append(Bytes);
}

void TVbStream::WriteLineOf(int Index, const WideString& Text) {
  if (!FHasOutput) return;
  // Callers that cut the indentation off pass the rest; CopyLine passes the whole line while
  // FIndentation is empty.
  const WideString Line = FIndentation + Text;
  if (Index >= 0 && Index < static_cast<int>(FLines.size())) {
    const auto I = static_cast<size_t>(Index);
    // An unchanged line keeps its bytes, also those no code page conversion gives back.
    WriteRaw(Line == FLines[I] ? FRawLines[I] : WideToAnsi(Line, 0));
    WriteRaw(FBreaks[I]);
  } else {
    WriteRaw(WideToAnsi(Line, 0));
  }
}

void TVbStream::CopyLine() {
  if (!FAtEnd) WriteLineOf(FLineIndex, FCurrentLine);
  NextLine();
}

// ---- blocks -----------------------------------------------------------------------------------

void TVbStream::ReadBegin(WideString& ClassName, WideString& Name) {
  while (!IsBeginLine()) {
    // At the end the Begin test stays false and CopyLine no longer moves on, so this exception is
    // what ends the loop.
    if (FAtEnd) throw Exception(Format(res::SVbFormNoBegin, {Utf8ToWide(FFileName), LineNumber()}));
    CopyLine();
  }
  if (!Contains(FCurrentLine, u"Begin"))
    throw Exception(Format(res::SVbFormNoBegin, {Utf8ToWide(FFileName), LineNumber()}));
  TakeIndentation();
  const WideString Keyword = TakeWord();
  FFirstGap = TakeGap();
  ClassName = TakeWord();
  FSecondGap = TakeGap();
  Name = TakeWord();

  // The "Index" of a control array member, looked for up to the next block line.
  WideString Index;
  // Looks ahead in the decoded lines only; the stream's own position does not move.
  for (size_t I = static_cast<size_t>(FNextLineIndex); I < FLines.size(); ++I) {
    const WideString& Line = FLines[I];
    if (Contains(Line, u"End") || Contains(Line, u"Begin ")) break;
    if (TrimLeft(Line).starts_with(u"BeginProperty")) {
      while (I < FLines.size() && !Contains(FLines[I], u"EndProperty")) ++I;
      // The loop's own step now passes the "EndProperty" line, whose "End" would otherwise stop
      // the search.
      continue;
    }
    const WideString Trimmed = TrimLeft(Line);
    const size_t Equal = Trimmed.find(u'=');
    if (Equal == WideString::npos) continue;
    WideString Key = Trimmed.substr(0, Equal);
    while (!Key.empty() && IsWhite(Key.back())) Key.pop_back();
    if (Key == u"Index") {
      Index = Trim(Trimmed.substr(Equal + 1));
      break;
    }
  }
  WriteLineOf(FLineIndex, Keyword + FFirstGap + ClassName + FSecondGap + Name + FCurrentLine);
  NextLine();
  // Appended after the line has been written, so the output keeps the plain name: cmdKey with
  // Index = 2 is returned as cmdKey2 but written as cmdKey.
  Name += Index;
}

void TVbStream::ReadEnd() {
  if (!Contains(FCurrentLine, u"End")) throw Exception(Format(res::SVbFormNoEnd, {Utf8ToWide(FFileName), LineNumber()}));
  TakeIndentation();
  WriteLineOf(FLineIndex, FCurrentLine);
  NextLine();
}

void TVbStream::ReadBeginProperty(WideString& Name) {
  if (!Contains(FCurrentLine, u"BeginProperty")) throw Exception(res::SNoBeginPropertyFound);
  TakeIndentation();
  const WideString Keyword = TakeWord();
  FFirstGap = TakeGap();
  Name = TakeWord();
  // With every gap put back the text equals the line read, so WriteLineOf sends out the original
  // bytes.
  WriteLineOf(FLineIndex, Keyword + FFirstGap + Name + FCurrentLine);
  NextLine();
}

void TVbStream::ReadEndProperty() {
  if (!Contains(FCurrentLine, u"EndProperty")) throw Exception(res::SNoEndPropertyFound);
  TakeIndentation();
  WriteLineOf(FLineIndex, FCurrentLine);
  NextLine();
}

// ---- properties -------------------------------------------------------------------------------

void TVbStream::ReadProperty(TVbProperty& Property) {
  // Both fields are set only for some lines; without the reset WriteProperty would add the text of
  // an earlier property.
  FFileReference.clear();
  FUnparsedRest.clear();
  // The closing NextLine moves FLineIndex on and clears FIndentation, so WriteProperty needs
  // copies of both.
  FPropertyLineIndex = FLineIndex;
  TakeIndentation();
  Property.SetName(WideToUtf8(TakeName()));
  FFirstGap = TakeGap();
  if (FCurrentLine.empty() || FCurrentLine[0] != u'=')
    throw Exception(Format(res::SVbFormNoEqualSign, {Utf8ToWide(FFileName), LineNumber()}));
  FCurrentLine.erase(0, 1);
  FSecondGap = TakeGap();
  WideString Value;
  if (!FCurrentLine.empty() && FCurrentLine[0] == u'"') {
    Property.Kind = vbkQuotedString;
    size_t I = 1;
    while (I < FCurrentLine.size()) {
      if (FCurrentLine[I] == u'"') {
        // A doubled quote stands for one quote in the value: "say ""hi""" is read as say "hi". A
        // single quote ends the value, and without one the value runs to the end of the line.
        if (I + 1 < FCurrentLine.size() && FCurrentLine[I + 1] == u'"') {
          Value += u'"';
          I += 2;
          continue;
        }
        ++I;
        break;
      }
      Value += FCurrentLine[I++];
    }
    FCurrentLine.erase(0, I);
    // From "form1.frx":0000 the value becomes form1.frx and the file reference :0000.
    if (!FCurrentLine.empty() && FCurrentLine[0] == u':') {
      FCurrentLine.erase(0, 1);
      FFileReference = u":" + TakeName();
    }
  } else {
    // Any unquoted value lands here. In 0 'False the value is 0, the trailing gap is the space and
    // the comment is False, without its apostrophe.
    Property.Kind = vbkNumber;
    Value = TakeName();
  }
  FTrailingGap = TakeGap();
  FPropertyIndentation = FIndentation;
  Property.Value = std::move(Value);
  Property.Comment.clear();
  if (!FCurrentLine.empty() && FCurrentLine[0] == u'\'')
    Property.Comment = FCurrentLine.substr(1);
  else
    FUnparsedRest = FCurrentLine;  // kept, so a rewritten line loses nothing
  NextLine();
}

void TVbStream::WriteProperty(const TVbProperty& Property) {
  if (!FHasOutput) return;
  const WideString Head = Utf8ToWide(Property.GetLocalName()) + FFirstGap + u"=" + FSecondGap;
  // The text as read, to tell an unchanged line.
  WideString Text = Head;
  // Built in step with Text, because the parts of one line go out in different code pages: the
  // value in the target one, the comment in the native one and the rest in the system one.
  AnsiString Bytes = WideToAnsi(FPropertyIndentation + Head, 0);
  if (Property.Kind == vbkQuotedString) {
    WideString Quoted;
    for (const WideChar C : Property.Value) {
      // Doubles the quotes again that ReadProperty reduced to one.
      if (C == u'"') Quoted += u'"';
      Quoted += C;
    }
    Text += u"\"" + Quoted + u"\"";
    Bytes += '"';
    Bytes += WideToAnsi(Quoted, FTargetCodePage);
    Bytes += '"';
  } else {
    Text += Property.Value;
    Bytes += WideToAnsi(Property.Value, 0);
  }
  if (!FFileReference.empty()) {
    Text += FFileReference;
    Bytes += WideToAnsi(FFileReference, 0);
    // Runs even when the line itself is unchanged, since the copied form refers to the file as
    // well.
    CopySideFile(Property.Value);
  }
  Text += FTrailingGap;
  Bytes += WideToAnsi(FTrailingGap, 0);
  if (!Property.Comment.empty()) {
    Text += u"'" + Property.Comment;
    Bytes += '\'';
    Bytes += WideToAnsi(Property.Comment, FNativeCodePage);
  }
  Text += FUnparsedRest;
  Bytes += WideToAnsi(FUnparsedRest, 0);
  const auto I = static_cast<size_t>(FPropertyLineIndex);
  if (FPropertyLineIndex >= 0 && I < FLines.size()) {
    // An equal text sends out the bytes as read, without any conversion to the target code page; a
    // changed value or name sends out the rebuilt ones.
    WriteRaw(FPropertyIndentation + Text == FLines[I] ? FRawLines[I] : Bytes);
    WriteRaw(FBreaks[I]);
  } else {
    WriteRaw(Bytes);
  }
}

void TVbStream::CopySideFile(const WideString& Value) {
  const AnsiString Name = WideToUtf8(Value);
  TTask* Task = GlobalTask();
  // The name comes from the file: it may only name a file beside the form.
  if (!StaysInFolder(Name)) {
    if (Task) Task->WriteWarningFmt(res::SVbSideFileOutside, {Value});
    return;
  }
  const AnsiString Source = ExpandPath(Name, FSourceFolder, false);
  const AnsiString Target = ExpandPath(Name, FOutputFolder, false);
  // When both folders are the same the file is already in place and must not be copied onto
  // itself.
  if (ToSystemPath(Source) == ToSystemPath(Target)) return;
  // A failed copy only gives a warning, and the build goes on; without a task it passes silently.
  if (!CopyFileOverwrite(ToSystemPath(Source).string(), ToSystemPath(Target).string()) && Task)
    Task->WriteWarningFmt(res::SVbSideFileNotCopied, {Utf8ToWide(Source), Utf8ToWide(Target)});
}

// ---- the code section -------------------------------------------------------------------------

void TVbStream::ReadRest(TMemoryStream& Stream) {
  Stream.Clear();
  FRestStart = FLineIndex;
  for (int I = FLineIndex; I < static_cast<int>(FRawLines.size()); ++I) {
    const AnsiString& Raw = FRawLines[static_cast<size_t>(I)];
    Stream.Write(Raw.data(), static_cast<int64_t>(Raw.size()));
    // Every line ends alike here, even a last line that had no break; the original breaks stay in
    // FBreaks for WriteRest.
    Stream.Write("\r\n", 2);
  }
  Stream.SetPosition(0);
  // Skips all lines handed over, so that NextLine puts the stream at its end.
  FNextLineIndex = static_cast<int>(FLines.size());
  NextLine();
}

void TVbStream::WriteRest(TStream& Stream) {
  if (!FHasOutput) return;
  // Reads from the stream's current position, so a stream just filled has to be rewound by the
  // caller.
  AnsiString Data(static_cast<size_t>(Stream.Remaining()), '\0');
  Data.resize(static_cast<size_t>(Stream.Read(Data.data(), static_cast<int64_t>(Data.size()))));
  size_t Start = 0;
  // Breaks are matched by line position. A last line read without a break got CR LF in ReadRest
  // and here gets its empty break back; lines beyond the original count get CR LF.
  int Line = FRestStart;
  while (Start < Data.size()) {
    size_t End = Data.find_first_of("\r\n", Start);
    if (End == AnsiString::npos) End = Data.size();
    WriteRaw(std::string_view(Data).substr(Start, End - Start));
    // Each line keeps the break the original line at its place had.
    if (Line >= 0 && Line < static_cast<int>(FBreaks.size()))
      WriteRaw(FBreaks[static_cast<size_t>(Line)]);
    else
      WriteRaw("\r\n");
    ++Line;
    // Steps onto the LF of a CR LF pair, so that the pair is not taken for two line ends.
    if (End < Data.size() && Data[End] == '\r' && End + 1 < Data.size() && Data[End + 1] == '\n') ++End;
    Start = End + 1;
  }
}

}  // namespace ql
