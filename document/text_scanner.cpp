/*
 * Reads source text line by line into a buffer, lets scanners take tokens off its front, and
 * gathers the text to be written in Output while the target's document is in build mode. OpenFile
 * or OpenStream must come first; ReadNextLine then writes out what the previous line left in
 * Output before it fetches the next one. CloseFiles finishes the output, while FreeFiles drops it.
 * Comment directives and exclude tags are found through positions cached per buffer version. The
 * resource scanner at the end builds on these steps to skip comments and to read words, quoted
 * strings and escapes.
 */
#include "document/text_scanner.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/file_targets.h"
#include "document/targets.h"

namespace ql {

namespace {

// Only A to Z change and the length stays the same, so a position found in the result also holds
// in S. TakeLimit and the tag search rely on this.
WideString LowerAscii(WideStringView S) {
  WideString Result(S);
  for (WideChar& C : Result)
    if (C >= u'A' && C <= u'Z') C = static_cast<WideChar>(C + (u'a' - u'A'));
  return Result;
}

// 1-based position of SubStr in S, 0 when absent (also for an empty SubStr).
size_t PosOf(WideStringView SubStr, WideStringView S) {
  if (SubStr.empty()) return 0;
  const size_t P = S.find(SubStr);
  return P == WideStringView::npos ? 0 : P + 1;
}

bool IsWholeDecimal(const AnsiString& Text, int32_t& Value) {
  if (Text.empty()) return false;
  return TryStrToInt(Text, Value);
}

// Reads "Key" followed by a number at the end of Comment into Limit (see ParseCommentDirective).
void TakeLimit(WideString& Comment, WideStringView Key, int32_t& Limit) {
  const size_t K = PosOf(Key, LowerAscii(Comment));
  if (K == 0) return;
  // K is 1-based, hence the K - 1. For "Title maxlen=20", K is 7, After starts at index 6 + 7 = 13
  // and holds "20"; Limit becomes 20 and Comment is cut and trimmed to "Title".
  const WideString After = Comment.substr(K - 1 + Key.size());
  int32_t Value = 0;
  // A tail that TryStrToInt rejects gives the limit 0, yet the key and everything after it are
  // still cut from the comment.
  Limit = IsWholeDecimal(WideToAnsi(After, 0), Value) ? Value : 0;
  Comment.erase(K - 1);
  WideTrimVar(Comment);
}

AnsiString EffectiveEncoding(const TTarget& Target) {
  return Target.GetEncoding().empty() ? Target.GetDefaultNativeEncoding() : Target.GetEncoding();
}

}  // namespace

// ---- TScanner -------------------------------------------------------------------------------

struct TScanner::TTagPlaces {
  uint64_t Version = 0;  // of the buffer's whole text these places are of
  WideString Lower;      // that text with ASCII letters in lower case
  // Each list is in ascending order, since the search runs forward; lower_bound and back() depend
  // on that.
  std::unordered_map<WideString, std::vector<size_t>> Places;  // by tag in lower case
  std::vector<size_t> Breaks;  // every CR and LF
  // Breaks is filled on the first call of LineEndPlace for a version, so a buffer in which no
  // directive tag is found never pays for it.
  bool BreaksMade = false;
  // The directive read last: the place its text starts and what it gave.
  size_t DirectiveAt = WideString::npos;
  WideString DirectiveText;
  int32_t DirectiveMaxChars = 0, DirectiveMaxPixels = 0;
};

// Defined here, where TTagPlaces is a complete type, because FTagPlaces owns one and must be able
// to delete it.
TScanner::TScanner() = default;

TScanner::~TScanner() { FreeFiles(); }

void TScanner::FreeFiles() {
  // A write by name that did not reach CloseFiles is thrown away, never moved into place.
  if (OutputFile) OutputFile->Discard();
  OutputFile.reset();
  InputFile.reset();
}

// The way to keep the output: once the file is closed and reset, a later FreeFiles finds nothing
// to discard. Text still waiting in Output is not written here, so flush it first.
void TScanner::CloseFiles() {
  if (OutputFile) OutputFile->Close();
  OutputFile.reset();
  InputFile.reset();
}

void TScanner::WriteOutput(const WideString& Text, bool NewLine) {
  if (!OutputFile) return;
  OutputFile->WriteText(Text);
  if (NewLine) OutputFile->WriteLineBreak();
}

void TScanner::DoScan() { throw Exception(res::SDoScanNotImplemented); }

void TScanner::OpenFile(TTarget* ATarget, const AnsiString& InputFileName, const AnsiString& OutputFileName,
                        uint8_t ByteOrderMark) {
  // Drops the files of an earlier run, including an output that was never closed.
  FreeFiles();
  Target = ATarget;
  InputFile = std::make_unique<TQlTextFile>();
  if (Target) {
    InputFile->SetFormat(TQlTextFile::FormatOfEncodingName(EffectiveEncoding(*Target)));
    // A code page matters only for the ANSI format. It is set before OpenRead so that reading
    // starts with the right decoding.
    if (InputFile->GetFormat() == tffAnsi) InputFile->SetCodePage(Target->GetNativeBytes());
  }
  InputFile->OpenRead(InputFileName);
  // A file of exactly MaxScannedTextFileSize bytes is still accepted. The check comes before the
  // output is created, so an input that is too large leaves no output file behind.
  if (const int64_t Size = InputFile->GetSize(); Size > MaxScannedTextFileSize) {
    InputFile.reset();
    throw EFOpenError(Format(res::STextFileTooLarge, {Utf8ToWide(InputFileName), Utf8ToWide(std::to_string(Size)),
                                                      Utf8ToWide(std::to_string(MaxScannedTextFileSize))}));
  }
  if (OutputFileName.empty()) return;

  OutputFile = std::make_unique<TQlTextFile>();
  // The input is read in the target's native encoding, but the output is written in its current
  // one.
  const AnsiString Encoding = Target ? Target->GetCurrentEncoding() : AnsiString();
  OutputFile->SetFormat(TQlTextFile::FormatOfEncodingName(Encoding));
  if (Encoding == "unicode-escape")
    OutputFile->UnicodeEscape = true;
  else if (OutputFile->GetFormat() == tffAnsi && Target)
    OutputFile->SetCodePage(Target->GetCurrentBytes());
  OutputFile->ByteOrderMark = ByteOrderMark;
  OutputFile->OpenWrite(OutputFileName);
}

void TScanner::OpenStream(TTarget* ATarget, TStream& InputStream, TQlTextFileFormat InputFormat,
                          TStream* OutputStream, TQlTextFileFormat OutputFormat, uint8_t ByteOrderMark) {
  FreeFiles();
  // Must be set before IsBuilding is called below, which reaches the document through Target.
  Target = ATarget;
  InputFile = std::make_unique<TQlTextFile>();
  InputFile->SetFormat(InputFormat);
  if (InputFormat == tffAnsi && Target) InputFile->SetCodePage(Target->GetNativeBytes());
  InputFile->AttachReadStream(InputStream);
  // Unlike OpenFile, this makes an output only in build mode; a null OutputStream simply means
  // reading without writing.
  if (!IsBuilding() || !OutputStream) return;
  OutputFile = std::make_unique<TQlTextFile>();
  OutputFile->SetFormat(OutputFormat);
  OutputFile->ByteOrderMark = ByteOrderMark;
  if (OutputFormat == tffAnsi && Target) OutputFile->SetCodePage(Target->GetCurrentBytes());
  OutputFile->AttachWriteStream(*OutputStream);
}

// Replaces the buffer, so text not yet taken from the old line is lost unless it was read with
// echo before.
void TScanner::NextLine() { Buffer = ReadNextLine(); }

WideString TScanner::EncodeText(const WideString& Text) { return Text; }

// ---- TScanBuffer ------------------------------------------------------------------------------

TScanBuffer& TScanBuffer::operator+=(WideStringView Text) {
  // Text already taken is removed only now, which keeps TakeFront cheap. All positions shift, so
  // the version must change.
  if (FStart > 0) {
    FText.erase(0, FStart);
    FStart = 0;
  }
  FText.append(Text);
  ++FVersion;
  return *this;
}

// The caller must make sure that unread text is left, as ReadLastChar does.
void TScanBuffer::pop_back() {
  FText.pop_back();
  ++FVersion;
}

void TScanBuffer::clear() {
  FText.clear();
  FStart = 0;
  ++FVersion;
}

// Only moves the start: from "ab,cd", taking 3 gives "ab," and leaves "cd" with FStart at 3. The
// version stays the same because positions in the whole text still hold, so cached tag places
// survive reading. A Count beyond the end takes what is left.
WideString TScanBuffer::TakeFront(size_t Count) {
  const size_t N = std::min(Count, size());
  WideString Taken(FText, FStart, N);
  FStart += N;
  // Once all is taken the text is released, which does change the version. The FStart test keeps
  // an already empty buffer from getting a new version for nothing.
  if (FStart == FText.size() && FStart > 0) clear();
  return Taken;
}

// ---- input ----------------------------------------------------------------------------------

WideString TScanner::ReadNextLine() {
  // The first call has no previous line to write. Later calls flush Output, with a line break only
  // if the old line was fully taken; held output stays until FormatOutput has filled it.
  if (!Started)
    Started = true;
  else if (!OutputHeld && !Output.empty())
    FlushOutput(Buffer.empty());
  WideString Line = ReadInputLine();
  ++LineCount;
  if (OutputFile && InputFile) OutputFile->LineBreaks = InputFile->LineBreaks;
  return Line;
}

WideString TScanner::ReadInputLine() {
  if (!InputFile) return {};
  WideString Line = InputFile->ReadLine(0);
  if (TTask* Task = GlobalTask()) Task->Step();
  return Line;
}

void TScanner::ReadLine() {
  // At the end of the input there is nothing to append; callers that look further stop there.
  if (Eof()) return;
  // Appends to the unread text and flushes nothing, so a token can run over several lines while
  // Output keeps growing.
  Buffer += ReadInputLine();
  IncludeLine = false;
}

bool TScanner::KeepsLineBreaks() const { return InputFile && InputFile->KeepLineBreaks; }

WideString TScanner::GetBuffer() {
  if (KeepsLineBreaks() && Buffer.empty()) ReadLine();
  return Buffer.Str();
}

// Index is 1-based. At most one more line is fetched, so 0 comes back when the text is still too
// short after that.
WideChar TScanner::PeekChar(int Index) {
  if (Index < 1) return 0;
  if (Buffer.size() < static_cast<size_t>(Index)) ReadLine();
  return Buffer.size() < static_cast<size_t>(Index) ? WideChar(0) : Buffer[static_cast<size_t>(Index) - 1];
}

WideString TScanner::ReadChars(int Count, bool Echo) {
  // A negative Count takes everything that is left in the buffer.
  WideString Text = Buffer.TakeFront(Count < 0 ? Buffer.size() : static_cast<size_t>(Count));
  if (Echo) WriteText(Text);
  return Text;
}

WideChar TScanner::ReadChar(bool Echo) {
  if (Buffer.empty()) return 0;
  const WideString Text = ReadChars(1, Echo);
  // Only this method records what it took in Consumed; ReadChars on its own does not.
  Consumed += Text;
  return Text[0];
}

// Takes from the end of the buffer, without echo and without adding to Consumed.
WideChar TScanner::ReadLastChar() {
  if (Buffer.empty()) return 0;
  const WideChar Ch = Buffer.back();
  Buffer.pop_back();
  return Ch;
}

WideString TScanner::ReadWhile(const WideString& Chars, bool Echo) {
  WideString Text;
  for (;;) {
    // When line breaks are kept as text, the run may go on into the following lines; otherwise it
    // ends with the buffer.
    if (KeepsLineBreaks() && Buffer.empty() && !Eof()) ReadLine();
    if (Buffer.empty() || Chars.find(Buffer[0]) == WideString::npos) break;
    Text += ReadChar(Echo);
  }
  return Text;
}

WideString TScanner::ReadToWhiteSpace() {
  WideString Text;
  while (!Buffer.empty() && !IsWhiteSpaceChar(Buffer[0])) Text += ReadChar(true);
  return Text;
}

// PeekChar returns 0 when there is no character, so 0 must never count as white space.
bool TScanner::IsWhiteSpaceChar(WideChar Ch) const { return Ch != 0 && WhiteSpace.find(Ch) != WideString::npos; }

bool TScanner::AtWhiteSpace() { return IsWhiteSpaceChar(PeekChar(1)); }

// Tells only about the input; Buffer may still hold unread text, which is why loops test both.
bool TScanner::Eof() const { return !InputFile || InputFile->Eof(); }

void TScanner::ClearBuffers() {
  Buffer.clear();
  Output.clear();
}

// ---- output ---------------------------------------------------------------------------------

bool TScanner::IsBuilding() const {
  const TDocument* Document = Target ? Target->GetDocument() : nullptr;
  return Document && Document->GetProcessMode() == pmBuild;
}

void TScanner::WriteText(const WideString& Text) {
  // Outside build mode nothing is gathered, so asking for echo in the read methods has no effect.
  if (!IsBuilding()) return;
  if (!OutputHeld) {
    Output += Text;
    return;
  }
  // The held output is a pattern: its own "%" characters are doubled so that they survive.
  for (const WideChar C : Text) {
    Output += C;
    if (C == u'%') Output += u'%';
  }
}

void TScanner::FlushOutput(bool NewLine) {
  // Held output is still a pattern with open "%s" places and must not reach the file.
  if (OutputHeld) return;
  if (OutputFile) WriteOutput(Output, NewLine);
  Output.clear();
}

void TScanner::CopyLine(bool NewLine) {
  ReadRest(true);
  FlushOutput(NewLine);
}

void TScanner::HoldOutput() {
  // Only the first hold doubles the "%" characters; WriteText doubles those added later, and doing
  // it twice would leave extra ones. "50% " becomes "50%% %s", and formatting it with "x" gives
  // "50% x".
  if (!OutputHeld) {
    WideString Escaped;
    for (const WideChar C : Output) {
      Escaped += C;
      if (C == u'%') Escaped += u'%';
    }
    Output = std::move(Escaped);
  }
  OutputHeld = true;
  Output += u"%s";
}

// Args must supply one value for each HoldOutput call, in the same order. Afterwards Output is
// plain text again and can be flushed.
void TScanner::FormatOutput(std::initializer_list<TVarRec> Args) {
  Output = Format(Output, TVarRecs(Args.begin(), Args.size()));
  OutputHeld = false;
}

WideString TScanner::GetOutputLineBreak() const { return OutputFile ? OutputFile->GetLineBreak() : WideString(u"\r\n"); }

WideString TScanner::QuoteText(const WideString& Text, TQlQuoteType QuoteType) {
  if (QuoteType == qtSingle || QuoteType == qtDouble) return WideQuote(EncodeText(Text), QuoteType);
  return Text;
}

// "Items" with index 2 gives "Items[2]"; a negative index means no index and returns the name as
// it is.
WideString TScanner::IndexedName(const WideString& Name, int Index) {
  if (Name.empty() || Index < 0) return Name;
  return Name + u"[" + Utf8ToWide(std::to_string(Index)) + u"]";
}

// ---- comment directives ---------------------------------------------------------------------

void TScanner::ReadCommentDirective() {
  // The first tag that matches wins. If none does, or the target is not a file target, the old
  // directive is cleared so that it does not carry over to the next text.
  if (const auto* FileTarget = dynamic_cast<const TFileTarget*>(Target)) {
    for (int I = 0; I < FileTarget->GetCommentTagCount(); ++I)
      if (ParseCommentDirective(FileTarget->GetCommentTag(I))) return;
  }
  ClearCommentDirective();
}

// ---- where tags stand in the buffer ---------------------------------------------------------


const std::vector<size_t>& TScanner::TagPlaces(WideStringView Tag) const {
  // Places count from the start of the whole text, including the part already taken, so callers
  // compare them with Buffer.Start(). The returned list is valid until the buffer's version
  // changes and the places are rebuilt.
  if (!FTagPlaces || FTagPlaces->Version != Buffer.Version()) {
    if (!FTagPlaces) FTagPlaces = std::make_unique<TTagPlaces>();
    TTagPlaces& P = *FTagPlaces;
    P.Version = Buffer.Version();
    P.Lower = LowerAscii(Buffer.Whole());
    P.Places.clear();
    P.Breaks.clear();
    P.BreaksMade = false;
    P.DirectiveAt = WideString::npos;
  }
  // A tag is searched once per version; later calls get the stored list, even an empty one. An
  // empty tag has no places and so never matches.
  const auto [Found, New] = FTagPlaces->Places.try_emplace(LowerAscii(Tag));
  if (New && !Found->first.empty())
    for (size_t At = FTagPlaces->Lower.find(Found->first); At != WideString::npos; At = FTagPlaces->Lower.find(Found->first, At + 1))
      Found->second.push_back(At);
  return Found->second;
}

size_t TScanner::LineEndPlace() const {
  TTagPlaces& P = *FTagPlaces;  // TagPlaces has made them for this version
  if (!P.BreaksMade) {
    for (size_t I = 0; I < P.Lower.size(); ++I)
      if (P.Lower[I] == u'\r' || P.Lower[I] == u'\n') P.Breaks.push_back(I);
    P.BreaksMade = true;
  }
  // In "a\r\nb" the breaks are at 1 and 2: from start 0 the line ends at 1, from start 3 it ends
  // at the text's length, 4.
  const auto Next = std::lower_bound(P.Breaks.begin(), P.Breaks.end(), Buffer.Start());
  return Next == P.Breaks.end() ? P.Lower.size() : *Next;
}

bool TScanner::ParseCommentDirective(const WideString& Tag) {
  // The tag's first place in the rest of the buffer's first line.
  const std::vector<size_t>& Places = TagPlaces(Tag);
  const auto First = std::lower_bound(Places.begin(), Places.end(), Buffer.Start());
  // The whole tag must lie within the current line; one on a later line belongs to text not
  // reached yet.
  if (First == Places.end() || *First + Tag.size() > LineEndPlace()) return false;
  // The text from the second character after the tag to the end of the buffer.
  const size_t Skip = *First + Tag.size() + 1;
  TTagPlaces& P = *FTagPlaces;
  if (P.DirectiveAt != Skip) {
    // A tag at the very end puts Skip past the text, where substr would throw.
    P.DirectiveText = Skip < Buffer.Whole().size() ? Buffer.Whole().substr(Skip) : WideString();
    WideTrimVar(P.DirectiveText);
    // TakeLimit leaves the limit alone when its key is absent, so it has to start at 0. Each key
    // takes the rest of the text with it: "Name maxpixels=80 maxlen=20" first gives 20 characters,
    // then 80 pixels, and leaves "Name".
    P.DirectiveMaxChars = 0;
    TakeLimit(P.DirectiveText, u"maxlen=", P.DirectiveMaxChars);
    TakeLimit(P.DirectiveText, u"maxchars=", P.DirectiveMaxChars);
    P.DirectiveMaxPixels = 0;
    TakeLimit(P.DirectiveText, u"maxpixels=", P.DirectiveMaxPixels);
    P.DirectiveAt = Skip;
  }
  // Copied even when the parsed directive is reused, since ClearCommentDirective may have emptied
  // these fields in between.
  CommentText = P.DirectiveText;
  MaxChars = P.DirectiveMaxChars;
  MaxPixels = P.DirectiveMaxPixels;
  return true;
}

void TScanner::ClearCommentDirective() {
  CommentText.clear();
  MaxChars = 0;
  MaxPixels = 0;
}

// Unlike a directive, an exclude tag counts on any line of the unread text, not just the first.
bool TScanner::HasExcludeTag() const {
  const auto* FileTarget = dynamic_cast<const TFileTarget*>(Target);
  if (!FileTarget) return false;
  // A tag in the rest of the buffer: its last place is at the rest's start or after.
  for (int I = 0; I < FileTarget->GetExcludeTagCount(); ++I) {
    const std::vector<size_t>& Places = TagPlaces(FileTarget->GetExcludeTag(I));
    if (!Places.empty() && Places.back() >= Buffer.Start()) return true;
  }
  return false;
}

// ---- TCommentScanner ------------------------------------------------------------------------

bool TCommentScanner::SkipComment() { throw Exception(res::SAbstractError); }

void TCommentScanner::SkipBlanks() {
  SkipWhiteSpace(true);
  SkipComment();
}

// Returns at once if text is left; otherwise it fetches lines until one has content after its
// blanks and comment. False means that the input is used up.
bool TCommentScanner::NextContent() {
  while (!Eof() && Buffer.empty()) {
    NextLine();
    SkipBlanks();
  }
  return !Buffer.empty();
}

// ---- TResourceScanner -----------------------------------------------------------------------

bool TResourceScanner::SkipComment() {
  if (Buffer.starts_with(u"//")) {
    ReadRest(true);
    return true;
  }
  if (!Buffer.starts_with(u"/*")) return false;
  ReadChars(2, true);
  // An unclosed comment runs to the end of the input and stops there.
  while (Buffer.find(u"*/") == WideString::npos && !Eof()) {
    // Read directly rather than through NextLine, which would flush Output and replace the buffer
    // in the middle of the comment.
    const WideString Line = ReadInputLine();
    Buffer += GetOutputLineBreak() + Line;
  }
  const size_t End = Buffer.find(u"*/");
  ReadChars(End == WideString::npos ? -1 : static_cast<int>(End + 2), true);
  return true;
}

// Returns the last character skipped, or 0 if there was none; for ", " that is the space, not the
// comma.
WideChar TResourceScanner::SkipDelimiters() {
  const WideString Text = ReadWhile(WhiteSpace + Separators, true);
  return Text.empty() ? WideChar(0) : Text.back();
}

WideString TResourceScanner::ReadWord(bool Echo, bool FetchLine, bool StopAtSpace) {
  SkipDelimiters();
  if (FetchLine && Buffer.empty()) NextContent();
  const auto IsStop = [&](WideChar C) {
    return (StopAtSpace && IsWhiteSpaceChar(C)) || Separators.find(C) != WideString::npos ||
           StopChars.find(C) != WideString::npos;
  };
  WideString Word;
  while (!Buffer.empty() && !IsStop(Buffer[0])) Word += ReadChar(Echo);
  return Word;
}

void TResourceScanner::SkipPast(WideChar Ch) {
  while (PeekChar(1) != Ch) {
    if (Buffer.empty()) return;  // the input has ended without Ch
    ReadChar(true);
  }
  ReadChar(true);
}

void TResourceScanner::ReadValue(WideString& Value, TQlQuoteType& QuoteType) {
  // The quote is looked at before ReadQuoted takes it, as it decides the quote type. A quoted
  // value is not echoed, so the caller has to write its replacement, whereas a bare word is echoed
  // as it is read.
  const WideChar First = PeekChar(1);
  if (First == u'"' || First == u'\'') {
    Value = ReadQuoted();
    QuoteType = First == u'"' ? qtDouble : qtSingle;
    return;
  }
  Value = ReadWord(true, false, false);
  QuoteType = qtNone;
}

WideChar TResourceScanner::ReadEscape() {
  ReadChar(false);  // the backslash
  if (Buffer.empty()) return 0;
  const WideChar C = ReadChar(false);
  switch (C) {
    case u'"': case u'\'': case u'?': case u'\\': return C;
    case u'a': return 7;
    case u'b': return 8;
    case u'f': return 12;
    case u'n': return 10;
    case u'r': return 13;
    case u't': return 9;
    case u'v': return 11;
    case u'x':
    case u'X': {
      uint32_t Value = 0;
      // Takes at most three hex digits: "\x41" gives 4 * 16 + 1 = 65, "A". Setting bit 0x20 turns
      // "F" into "f", so both cases count as 15.
      for (int I = 0; I < 3 && !Buffer.empty() && IsWideHexDigit(Buffer[0]); ++I) {
        const WideChar D = ReadChar(false);
        Value = Value * 16 + static_cast<uint32_t>(D <= u'9' ? D - u'0' : (D | 0x20) - u'a' + 10);
      }
      return static_cast<WideChar>(Value);
    }
    default: {
      if (!IsWideOctalDigit(C)) return 0;  // the character after the backslash is taken
      uint32_t Value = static_cast<uint32_t>(C - u'0');
      // The first octal digit is already in Value, so at most two more follow: "\101" gives 1, 8,
      // then 65.
      for (int I = 1; I < 3 && !Buffer.empty() && IsWideOctalDigit(Buffer[0]); ++I)
        Value = Value * 8 + static_cast<uint32_t>(ReadChar(false) - u'0');
      return static_cast<WideChar>(Value);
    }
  }
}

WideString TResourceScanner::ReadQuoted() {
  WideString Value;
  NextContent();
  if (Buffer.empty() || (Buffer[0] != u'"' && Buffer[0] != u'\'')) return Value;
  const WideChar Quote = ReadChar(false);
  while (!Buffer.empty()) {
    const WideChar C = Buffer[0];
    if (C == u'\\') {
      Value += ReadEscape();
    } else if (C == Quote) {
      // A doubled quote stands for one quote in the value, so "a""b" reads as a"b. A single one
      // ends the string and is left for the ReadChar after the loop.
      if (Buffer.size() == 1 || Buffer[1] != Quote) break;
      Value += Quote;
      ReadChars(2, false);
    } else {
      Value += ReadChar(false);
    }
    // Fetches a new line when the current one ends inside the string, without adding a line break
    // to Value.
    NextContent();
  }
  ReadChar(false);  // the closing quote (nothing at the end of the input)
  return Value;
}

}  // namespace ql
