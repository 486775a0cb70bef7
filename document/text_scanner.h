// The line scanners of text-based targets: an input text file read line by line into a buffer
// that the scanner takes characters from, and, while the document builds, an output buffer that
// receives everything taken with echo and goes to the localized file line by line. The base also
// reads the comment directives ("maxlen=", "maxpixels=") and exclude tags of file targets.
// TCommentScanner adds comment skipping; TResourceScanner reads C-style resource texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/format.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "document/document_types.h"

namespace ql {

class TStream;

// The largest text file a scanner reads (64 MiB), far above any real localization file: a line
// is kept whole as UTF-16, so a file of one huge line takes memory several times its size.
// Larger files are refused before anything is read.
inline constexpr int64_t MaxScannedTextFileSize = int64_t{64} << 20;

// The scanner's buffer: the rest of the line (or lines) read. Text taken from the front, a
// character or a token at a time, only moves the start, so that a long line is taken in linear
// time; the taken front goes when the text changes otherwise. Offers the parts of a string's
// interface that scanners use, with positions relative to the rest.
class TScanBuffer {
 public:
  static constexpr size_t npos = WideString::npos;

  TScanBuffer() = default;
  TScanBuffer& operator=(WideString Text) {
    FText = std::move(Text);
    FStart = 0;
    ++FVersion;
    return *this;
  }
  TScanBuffer& operator+=(WideStringView Text);
  TScanBuffer& operator+=(WideChar C) { return *this += WideStringView(&C, 1); }

  WideStringView View() const { return WideStringView(FText).substr(FStart); }
  operator WideStringView() const { return View(); }
  WideString Str() const { return WideString(View()); }
  bool empty() const { return FStart == FText.size(); }
  size_t size() const { return FText.size() - FStart; }
  WideChar operator[](size_t Index) const { return FText[FStart + Index]; }
  WideChar back() const { return FText.back(); }
  void pop_back();
  void clear();
  // Takes Count units off the front (all when fewer remain) and returns them.
  WideString TakeFront(size_t Count);
  size_t find(WideStringView Text, size_t Pos = 0) const { return View().find(Text, Pos); }
  size_t find(WideChar C, size_t Pos = 0) const { return View().find(C, Pos); }
  size_t find_first_of(WideStringView Chars, size_t Pos = 0) const { return View().find_first_of(Chars, Pos); }
  bool starts_with(WideStringView Text) const { return View().starts_with(Text); }
  WideString substr(size_t Pos, size_t Count = npos) const { return WideString(View().substr(Pos, Count)); }
  friend bool operator==(const TScanBuffer& A, WideStringView B) { return A.View() == B; }

  // The text the rest is the end of, and where the rest begins in it; both stay as they are
  // while only the front is taken (Version counts every other change).
  const WideString& Whole() const { return FText; }
  size_t Start() const { return FStart; }
  uint64_t Version() const { return FVersion; }

 private:

  WideString FText;
  size_t FStart = 0;
  uint64_t FVersion = 0;
};

class TScanner : public TQlObject {
  QL_CLASS(TScanner, TQlObject)

 public:
  TScanner();
  ~TScanner() override;

  // Virtual operations, in slot order.
  virtual void WriteOutput(const WideString& Text, bool NewLine);
  virtual void DoScan();  // raises "TScanner.DoScan not implemented"
  // Opens the input and, for a non-empty OutputFileName, the output in the target's encodings.
  // Raises EFOpenError for an input that is not a regular file or is larger than
  // MaxScannedTextFileSize.
  virtual void OpenFile(TTarget* ATarget, const AnsiString& InputFileName, const AnsiString& OutputFileName,
                        uint8_t ByteOrderMark);
  // The same over streams (not owned); the output only while the document builds.
  virtual void OpenStream(TTarget* ATarget, TStream& InputStream, TQlTextFileFormat InputFormat,
                          TStream* OutputStream, TQlTextFileFormat OutputFormat, uint8_t ByteOrderMark);
  virtual void NextLine();
  virtual WideString EncodeText(const WideString& Text);

  void Scan() { DoScan(); }
  // Finishes both files: an output written by name reaches its name here (its errors raise).
  void CloseFiles();

  // ---- input ----
  WideString ReadNextLine();
  WideString ReadInputLine();
  void ReadLine();  // appends the next input line to the buffer (nothing at the end of the input)
  void AppendBuffer(const WideString& Text) { Buffer += Text; }
  WideString GetBuffer();
  WideChar PeekChar(int Index);  // 1-based; #0 past the end
  WideString ReadChars(int Count, bool Echo);  // -1: the whole buffer
  WideChar ReadChar(bool Echo);
  WideString ReadRest(bool Echo) { return ReadChars(-1, Echo); }
  WideChar ReadLastChar();
  WideChar RemoveLastChar() { return ReadLastChar(); }
  WideString ReadWhile(const WideString& Chars, bool Echo);
  WideString SkipWhiteSpace(bool Echo) { return ReadWhile(WhiteSpace, Echo); }
  WideString ReadToWhiteSpace();
  bool IsWhiteSpaceChar(WideChar Ch) const;
  bool AtWhiteSpace();
  bool Eof() const;
  void ClearBuffer() { Buffer.clear(); }
  void ClearBuffers();
  void ClearConsumed() { Consumed.clear(); }

  // ---- output ----
  bool IsBuilding() const;
  void WriteText(const WideString& Text);
  void FlushOutput(bool NewLine);
  void CopyLine(bool NewLine);
  void ClearOutput() { Output.clear(); }
  void DiscardLine() { ClearBuffers(); }
  // Holds the output back with a "%s" where a value is to go; FormatOutput fills it in. Text
  // written while held keeps its own "%" characters.
  void HoldOutput();
  void FormatOutput(std::initializer_list<TVarRec> Args);
  WideString GetOutputLineBreak() const;
  WideString QuoteText(const WideString& Text, TQlQuoteType QuoteType);
  static WideString IndexedName(const WideString& Name, int Index);

  // ---- comment directives and exclude tags ----
  void ReadCommentDirective();
  void ReadDirective() { ReadCommentDirective(); }
  bool ParseCommentDirective(const WideString& Tag);
  void ClearCommentDirective();
  void ClearDirective() { ClearCommentDirective(); }
  bool HasExcludeTag() const;

  TTarget* Target = nullptr;  // not owned
  int32_t LineCount = 0;
  WideString WhiteSpace = u" \t\n\r";
  bool Started = false;
  bool OutputHeld = false;
  WideString Output;
  WideString Consumed;
  std::unique_ptr<TQlTextFile> InputFile;
  std::unique_ptr<TQlTextFile> OutputFile;
  WideString CommentText;
  int32_t MaxChars = 0;
  int32_t MaxPixels = 0;
  bool IncludeLine = false;
  TScanBuffer Buffer;

 private:
  bool KeepsLineBreaks() const;
  void FreeFiles();
  // Where each comment or exclude tag stands in the buffer's whole text, found once for each
  // version of it: the checks made after every literal of a long line look only at positions.
  struct TTagPlaces;
  const std::vector<size_t>& TagPlaces(WideStringView Tag) const;
  size_t LineEndPlace() const;  // of the rest's first line, in the whole text
  mutable std::unique_ptr<TTagPlaces> FTagPlaces;
};

class TCommentScanner : public TScanner {
  QL_CLASS(TCommentScanner, TScanner)

 public:
  // Skips a comment at the front of the buffer; true when it did. The base raises the
  // abstract-call error.
  virtual bool SkipComment();

  void SkipBlanks();
  bool NextContent();
};

class TResourceScanner : public TCommentScanner {
  QL_CLASS(TResourceScanner, TCommentScanner)

 public:
  bool SkipComment() override;
  virtual void ReadValue(WideString& Value, TQlQuoteType& QuoteType);
  virtual WideString ReadQuoted();

  WideChar SkipDelimiters();
  WideString ReadWord(bool Echo, bool FetchLine, bool StopAtSpace);
  void SkipPast(WideChar Ch);

  WideString Separators = u",=:;";
  WideString StopChars;

 private:
  WideChar ReadEscape();
};

}  // namespace ql
