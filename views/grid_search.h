// Finding and replacing text in the translation grid's cells, and the rows a translator still has
// to work on: the engine's side, on texts and rows. The grid walks its cells with these.
#pragma once

#include "core/ql_string.h"
#include "document/document_types.h"
#include "views/grid_search_params.h"

namespace ql {

class TField;

// A find text with the options that decide what matches it. Letter case is compared unit by unit
// (each UTF-16 unit lower-cased on its own, as the row filter does), so a match found in a text
// has the same length in it as the find text, and replacing keeps every other unit as it was.
class TGridTextMatcher {
 public:
  TGridTextMatcher(WideStringView FindText, TSearchOptions Options);
  // An empty find text matches nothing. Whole string only: the text equals the find text;
  // otherwise it holds it.
  bool Matches(WideStringView Text) const;
  // Text with every match replaced by Replacement, left to right without overlaps (whole string
  // only: the whole text); Count receives the number of matches replaced (0: Text unchanged).
  WideString Replace(WideStringView Text, WideStringView Replacement, int& Count) const;
  // The first match that starts at or after From; npos when there is none.
  size_t Find(WideStringView Text, size_t From) const { return FindFrom(Text, From); }
  // The last of the matches Replace would take that ends at or before End; npos when none does.
  size_t FindLast(WideStringView Text, size_t End) const;
  // A match's length in the text.
  size_t Length() const { return FFind.size(); }

 private:
  // The first match at or after From; npos when there is none.
  size_t FindFrom(WideStringView Text, size_t From) const;
  bool SameAt(WideStringView Text, size_t At) const;
  WideString FFind;  // lower-cased unless case-sensitive
  char16_t FFirst = 0, FFirstUpper = 0, FLast = 0;  // of FFind; the first one's ASCII capital
  bool FCaseSensitive;
  bool FWhole;
};

// The text a field shows, read in place for plain texts (Buffer untouched) and through a copy in
// Buffer for every other kind.
WideStringView FieldDisplayText(const TField* Field, WideString& Buffer);

// What a row still needs in one language, for the grid's "next row" commands.
enum TRowWork : uint8_t {
  rwUntranslated,   // the translation shows no text
  rwNotTranslated,  // the translation's status is below tsTranslated, or it shows no text
};

// The translation of Row at LanguageIndex shows no text: there is none, it is null, or it is an
// empty text.
bool IsTranslationEmpty(const TRow& Row, int LanguageIndex);
// Row waits for Work in the language at LanguageIndex. Rows marked "Do not translate" and
// translations hidden from the translator wait for nothing: the grid shows them read-only.
bool RowNeedsWork(const TRow& Row, int LanguageIndex, TRowWork Work);

}  // namespace ql
