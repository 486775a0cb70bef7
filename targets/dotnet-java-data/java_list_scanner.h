// List bundles: Java sources whose class derives from ListResourceBundle and holds its texts in
// an array of key and value pairs. The scanner reads the source as a stream of tokens, makes a
// row per pair whose value is a string literal and, while building, writes the localized source:
// the class renamed after the language and the pairs rewritten one per line.
#pragma once

#include <cstdint>

#include "targets/dotnet-java-data/bundle_targets.h"

namespace ql {

class TJavaListScanner : public TBundleScanner {
  QL_CLASS(TJavaListScanner, TBundleScanner)

 public:
  // Comments are the scan's own business: the hook consumes nothing.
  bool SkipComment() override { return true; }

  // The whole scan over an opened scanner: rows of Node, localized text into the output.
  void ScanSource(TNode& Node);

 private:
  bool HaveInput();  // refills an empty buffer from the next lines; false at the input's end
  WideString ReadLiteral();
  WideString ReadTextBlock();  // from its opening quotes through its closing ones
  WideChar ReadLiteralEscape();
  WideChar ReadUnicodeEscape();  // after the backslash: "u"s and four hexadecimal digits
  bool ConcatenationFollows();
  WideString ReadCharLiteral(bool Echo);  // through its closing quote, on its line
  WideString ReadKeyRest();  // the rest of a pair's key up to its comma, as code
  void ReadComment(bool Echo);
  void RenameClass(const TNode& Node);
  void EndPair(TNode& Node);
  void SeparateTokens(WideChar Next);

  int Depth = 0;
  WideString Key;
  WideString Value;
  int Literals = 0;  // string literals read in the current pair
  bool KeyIsExpression = false;
  int Nesting = 0;  // braces open inside the current pair's value
  int Blocks = 0;   // braces of code open at the depth of the contents (method bodies' blocks)
  WideChar LastSignificant = 0;  // the last character of code read outside the pairs
  int ValuesRead = 0;
  int PairsWritten = 0;
  bool AfterContents = false;
  bool PendingSpace = false;  // white space or a comment was dropped since the last copied text
};

// Scans (or, while building, localizes) one list-bundle source into rows of Node (the Java
// resource target itself or a Java node).
void ScanJavaListBundle(TNode& Node, const AnsiString& FileName, TBundleOptions Options, bool IsSubFile);

}  // namespace ql
