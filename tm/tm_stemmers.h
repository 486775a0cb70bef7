// Word stemmers of the translation memory: the stemmer base with its stop-word list, the neutral
// stemmer (no stems), the stemmers over the Snowball algorithms, and the process-wide registry
// that hands out a stemmer for a language.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ql_string.h"

struct sb_stemmer;

namespace ql {

// Stop words: with a negative threshold every listed word; otherwise entries "word=count" and a
// word is a stop word when its count is greater than the threshold.
class TBlockList {
 public:
  // Source lines are copied in. With a threshold of 0 or more each non-empty line must read
  // "word=count" with a decimal count; another line raises TmException naming it.
  explicit TBlockList(int Threshold = -1, const std::vector<WideString>* Source = nullptr);

  int Threshold() const { return FThreshold; }
  bool IsStopWord(WideStringView Word) const;
  void Add(const WideString& Word, int Count);
  int Count() const { return static_cast<int>(FItems.size()); }
  // The stored strings, sorted ("word" or "word=count").
  WideString GetString(int Index) const;

 private:
  void AddEntry(WideString Word, WideString Value);
  int FThreshold;
  // Word (lower-cased key order) and its value text; empty value for a plain word list.
  std::vector<std::pair<WideString, WideString>> FItems;
};

class ITmStemmer {
 public:
  virtual ~ITmStemmer() = default;
  // The stem of a word, empty when the word has none.
  virtual WideString Stem(WideStringView Word) = 0;
  virtual AnsiString GetLanguage() const = 0;
  // The stemmer takes the list over.
  virtual void SetStopWords(std::unique_ptr<TBlockList> List) = 0;
  // A stemmer of its own for another thread, giving the same stems (null when it cannot be made).
  virtual std::shared_ptr<ITmStemmer> Copy() const { return nullptr; }
  // Taken anew whenever the stems it gives may change: a copy stems alike while it stays.
  virtual uint64_t Version() const { return 0; }
};
using ITmStemmerRef = std::shared_ptr<ITmStemmer>;

class TTmStemmer : public ITmStemmer {
 public:
  explicit TTmStemmer(AnsiString Language);
  ~TTmStemmer() override;

  WideString Stem(WideStringView Word) override;
  AnsiString GetLanguage() const override { return FLanguage; }
  void SetStopWords(std::unique_ptr<TBlockList> List) override;
  const TBlockList& StopWords() const { return *FStopWords; }
  ITmStemmerRef Copy() const override;
  uint64_t Version() const override { return FVersion; }

  // False for the lower-case letters a, e, i, o, u at the 1-based Index of the current word.
  virtual bool IsConsonant(int Index) const;
  // Sets up the tables; the registry calls it right after construction.
  virtual void Initialize() = 0;

 protected:
  virtual void ReleaseTables() = 0;
  virtual void GetResult(WideString& Stem) = 0;
  virtual void DoStem() = 0;
  // A new stemmer of the same kind and language, not yet initialized (null: none can be made).
  virtual std::unique_ptr<TTmStemmer> NewOfKind() const { return nullptr; }
  // Characters a word may hold to get a stem; empty: no word gets one.
  void SetWordChars(const std::vector<char16_t>& Chars);
  bool IsWordChar(char16_t C) const { return !FWordBits.empty() && (FWordBits[C >> 6] >> (C & 63) & 1); }

  WideString FWord;  // the current word, lower-cased
  int FLength = 0;
  int FStemEnd = 0;

 private:
  std::unique_ptr<TBlockList> FStopWords;
  AnsiString FLanguage;
  uint64_t FVersion;
  // One bit per UTF-16 code unit (every word is checked character by character); empty when
  // no character is a word character.
  std::vector<uint64_t> FWordBits;
};

// Every word's stem is empty.
class TTmNeutralStemmer : public TTmStemmer {
 public:
  using TTmStemmer::TTmStemmer;
  void Initialize() override {}

 protected:
  void ReleaseTables() override {}
  std::unique_ptr<TTmStemmer> NewOfKind() const override { return std::make_unique<TTmNeutralStemmer>(GetLanguage()); }
  void GetResult(WideString& Stem) override { Stem = FWord; }
  void DoStem() override {
    FWord.clear();
    FLength = 0;
  }
};

// A stemmer class: makes a stemmer for a language code.
using TTmStemmerClass = std::function<std::unique_ptr<TTmStemmer>(const AnsiString& Language)>;

class TTmStemmerFactory {
 public:
  // A new stemmer for the first two characters of Language: of the class registered under that
  // code, else neutral.
  ITmStemmerRef GetStemmer(const AnsiString& Language) const;
  // The class registered under Code (exact comparison), or nullptr.
  const TTmStemmerClass* FindClass(const AnsiString& Code) const;
  void GetLanguages(std::vector<AnsiString>& Strings) const;
  // A later registration under a code replaces the earlier one.
  void Register(const AnsiString& Code, TTmStemmerClass Class);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::pair<AnsiString, TTmStemmerClass>> FItems;
};

// The process-wide registry.
TTmStemmerFactory& StemmerFactory();
void ResetStemmerFactory();

// A stemmer over one Snowball algorithm; its word characters are the letters and marks of the
// language's scripts.
class TTmSnowballStemmer : public TTmStemmer {
 public:
  TTmSnowballStemmer(AnsiString Language, const char* Algorithm);
  ~TTmSnowballStemmer() override;
  void Initialize() override;

 protected:
  void ReleaseTables() override;
  void GetResult(WideString& Stem) override { Stem = FResult; }
  void DoStem() override;
  std::unique_ptr<TTmStemmer> NewOfKind() const override;

 private:
  const char* FAlgorithm;
  ::sb_stemmer* FStemmer = nullptr;
  WideString FResult;
  // The stems of the words met so far: a memory's texts repeat their words again and again.
  std::unordered_map<WideString, WideString> FKnown;
};

// The two-letter codes and Snowball algorithms of the languages libstemmer covers.
const std::vector<std::pair<AnsiString, const char*>>& SnowballLanguages();
// Registers a Snowball stemmer for every language the installed libstemmer covers.
void RegisterSnowballStemmers();

}  // namespace ql
