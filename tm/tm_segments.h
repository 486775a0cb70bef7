// Splitting a memory text into words and word stems: what a fuzzy memory stores and searches by.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/ql_string.h"
#include "tm/tm_stemmers.h"

namespace ql {

// A sorted set of UTF-16 code units.
class TWCharSet {
 public:
  void Add(WideChar Char);
  // Looks the character up as the system's 8-bit code page sees it, "A" to "Z" lower-cased.
  bool Contains(WideChar Char) const;
  const std::vector<WideChar>& Chars() const { return FChars; }

 private:
  std::vector<WideChar> FChars;
};
using TWCharSetRef = std::shared_ptr<TWCharSet>;

class TWCharSetFactory {
 public:
  // "a" to "z" for "en" (exact), else the set holding only the character 0.
  static TWCharSetRef Create(const AnsiString& Language);
};

// The characters that end a word, sorted.
class TTmSeparators {
 public:
  void Add(WideChar Char);
  bool Contains(WideChar Char) const { return Char < 256 ? FLow[Char] : std::binary_search(FChars.begin(), FChars.end(), Char); }
  int Count() const { return static_cast<int>(FChars.size()); }
  const std::vector<WideChar>& Chars() const { return FChars; }

 private:
  std::vector<WideChar> FChars;
  bool FLow[256] = {};
};

class TTmBaseSegment;
class TTmWord;
// Called for each word found with the progress (0 to 1); false stops the splitting.
using TTmWordEvent = std::function<bool(TTmBaseSegment* Sender, const WideString& Word, double Progress)>;

class TTmBaseSegment {
 public:
  // Stemmer and character set come from Parent when there is one. Separators, when given, are
  // shared and must outlive the segment; otherwise the segment fills its own.
  TTmBaseSegment(TTmBaseSegment* Parent, ITmStemmerRef Stemmer, const TTmSeparators* Separators,
                 TWCharSetRef CharSet);
  virtual ~TTmBaseSegment();
  TTmBaseSegment(const TTmBaseSegment&) = delete;
  TTmBaseSegment& operator=(const TTmBaseSegment&) = delete;

  // Stores Text and splits it again when it differs from the current text.
  void SetText(WideStringView Text);
  const WideString& Text() const { return FText; }
  int WordCount() const { return static_cast<int>(FWords.size()); }
  const WideString& WordText(int Index) const { return FWords.at(Index).Text; }
  TTmWord& Word(int Index) const;
  const ITmStemmerRef& Stemmer() const { return FStemmer; }
  const TWCharSetRef& CharSet() const { return FCharSet; }
  const TTmSeparators& Separators() const { return *FSeparators; }
  TTmWordEvent OnWord;

 protected:
  virtual void FillSeparators() {}
  virtual void Parse() = 0;
  // Fills the separators when none were given; derived constructors call it.
  void PrepareSeparators();

  TTmBaseSegment* FParent;
  ITmStemmerRef FStemmer;
  WideString FText;
  // A word's object is made when it is first asked for: splitting keeps only text and stem.
  struct TWordEntry {
    WideString Text;
    WideString Stem;
    mutable std::unique_ptr<TTmWord> Object;
  };
  std::vector<TWordEntry> FWords;
  TWCharSetRef FCharSet;
  const TTmSeparators* FSeparators;
  std::unique_ptr<TTmSeparators> FOwnSeparators;
};

// One word of a segment with its stem.
class TTmWord : public TTmBaseSegment {
 public:
  explicit TTmWord(TTmBaseSegment* Parent);
  const WideString& Stem() const { return FStem; }

 protected:
  void Parse() override;

 private:
  friend class TTmBaseSegment;
  // A word its segment split and stemmed already.
  TTmWord(TTmBaseSegment* Parent, const WideString& Text, const WideString& Stem);
  WideString FStem;
};

// A text split into words, with the sorted distinct non-empty stems of its words.
class TTmSegment : public TTmBaseSegment {
 public:
  TTmSegment(ITmStemmerRef Stemmer, const TTmSeparators* Separators = nullptr, TWCharSetRef CharSet = nullptr);

  const WideString& GetStem(int Index) const { return FStems.at(Index); }
  int GetStemCount() const { return static_cast<int>(FStems.size()); }
  // The stems joined by ","; one with a character at or below the space, a double quote or a
  // comma in double quotes, its quotes doubled.
  WideString GetStemsText() const;

  // A text as a segment split it: its words with their stems, and its stems.
  struct TSplit {
    WideString Text;
    std::vector<std::pair<WideString, WideString>> Words;
    std::vector<WideString> Stems;
  };
  // The split of the current text, taken out (the segment is left without text), for a segment
  // of a stemmer that stems alike to take over with AdoptSplit instead of splitting again.
  TSplit TakeSplit();
  void AdoptSplit(TSplit&& Split);

 protected:
  void FillSeparators() override;
  void Parse() override;

 private:
  std::vector<WideString> FStems;
};

// The separators a segment fills: white space, punctuation and the general punctuation block.
const TTmSeparators& DefaultSeparators();

}  // namespace ql
