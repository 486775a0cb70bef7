// The text of a Visual Basic form (".frm", ".ctl", ".pag"), read line by line; while building the
// localized copy is written in the same pass. Lines the reader does not change keep their bytes;
// lines it parses are rebuilt from their pieces, white space included.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/code_pages.h"
#include "core/ql_string.h"

namespace ql {

class TStream;
class TMemoryStream;
class TVbProperty;

class TVbStream {
 public:
  // Reads FileName whole (system code page). With an output name the localized copy is written
  // there when the stream finishes. Values go out in the target language's code page, comments
  // in the native language's (0: the system code page). Raises EFOpenError for a missing file.
  TVbStream(const AnsiString& FileName, const AnsiString& OutputFileName, TQlNamedCodePage TargetCodePage = 0,
            TQlNamedCodePage NativeCodePage = 0);
  // Writes what the output holds so far (also after a failed read); errors are swallowed here.
  ~TVbStream();
  TVbStream(const TVbStream&) = delete;
  TVbStream& operator=(const TVbStream&) = delete;

  // Writes the output file; raises when it cannot be written.
  void Finish();
  bool HasOutput() const { return FHasOutput; }

  bool AtEnd() const { return FAtEnd; }
  bool IsAttributeLine() const;
  bool IsBlankLine() const;
  bool IsBeginLine() const;
  bool IsEndLine() const;
  bool IsBeginOrEndLine() const { return IsBeginLine() || IsEndLine(); }
  bool IsBeginPropertyLine() const;
  bool IsEndPropertyLine() const;
  bool HasFileReference() const { return !FFileReference.empty() && FFileReference[0] == u':'; }

  void CopyLine();
  // The class and the name of a "Begin" line; a control array member's "Index" is appended to
  // its name.
  void ReadBegin(WideString& ClassName, WideString& Name);
  void ReadEnd();
  void ReadBeginProperty(WideString& Name);
  void ReadEndProperty();
  // Parses one property line and moves to the next line; writes nothing.
  void ReadProperty(TVbProperty& Property);
  // Writes the line of the last ReadProperty back with Property's (maybe translated) value.
  void WriteProperty(const TVbProperty& Property);
  // The current line and every later one, each with CR LF, into Stream (rewound).
  void ReadRest(TMemoryStream& Stream);
  // The lines of Stream to the output.
  void WriteRest(TStream& Stream);

  int LineNumber() const { return FLineIndex + 1; }  // of the current line

 private:
  void NextLine();
  void TakeIndentation();
  WideString TakeWord();
  WideString TakeGap();
  WideString TakeName();
  // Writes indentation + Text with the line break of line Index; the line's own bytes when
  // the rebuilt text equals what was read.
  void WriteLineOf(int Index, const WideString& Text);
  void WriteRaw(std::string_view Bytes);
  void CopySideFile(const WideString& Value);

  AnsiString FFileName;
  AnsiString FSourceFolder;
  AnsiString FOutputFolder;
  AnsiString FOutputFileName;
  TQlNamedCodePage FTargetCodePage;
  TQlNamedCodePage FNativeCodePage;
  WideString FCurrentLine;
  WideString FTrimmedLine;
  std::vector<AnsiString> FRawLines;   // without line breaks
  std::vector<AnsiString> FBreaks;     // each line's own break ("" after an unended last line)
  std::vector<WideString> FLines;      // decoded
  int FNextLineIndex = 0;
  int FLineIndex = -1;                 // of the current line
  bool FAtEnd = false;
  bool FHasOutput = false;
  bool FFinished = false;
  AnsiString FOutput;
  WideString FIndentation;
  WideString FPropertyIndentation;  // of the last property line read
  WideString FFirstGap;
  WideString FSecondGap;
  WideString FTrailingGap;
  WideString FFileReference;
  WideString FUnparsedRest;  // text after a value that is neither gap nor comment
  int FPropertyLineIndex = -1;
  int FRestStart = -1;  // line of the code section's first line
};

}  // namespace ql
