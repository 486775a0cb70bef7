/*
 * Splits a text at separator characters into words, stems each word, and keeps the words in text
 * order and the distinct stems sorted. SetText stores the text and starts Parse; Word builds a
 * word object when it is first asked for. TakeSplit and AdoptSplit carry a finished result from
 * one segment to another without a new split. Words borrow stemmer, character set and separators
 * from their parent, so they must not outlive it.
 */
#include "tm/tm_segments.h"

#include <algorithm>

#include "core/code_pages.h"
#include "core/str_utils.h"
#include "platform/locale_services.h"

namespace ql {

namespace {

// The apostrophe and hyphen separate, so "don't" gives "don" and "t", while $ and + stay inside
// words. The two ranges leave out 0x202A to 0x202F. A character listed twice does no harm, since
// Add skips duplicates.
void FillSeparatorChars(TTmSeparators& S) {
  static constexpr char16_t Listed[] = u"\t\n\r !\"#%&'()*,-./:;?@[\\]_{|}"
                                       u"\u00A1\u00A6\u00A7\u00A9\u00AB\u00AD\u00AC\u00AE\u00B0\u00B5\u00AD\u00B6"
                                       u"\u00B7\u00BB\u00BF";
  // The bound stops before the literal's terminating zero, which would otherwise become a
  // separator.
  for (size_t I = 0; I + 1 < std::size(Listed); ++I) S.Add(Listed[I]);
  for (char16_t C = 0x2016; C <= 0x2029; ++C) S.Add(C);
  for (char16_t C = 0x2030; C <= 0x2046; ++C) S.Add(C);
}

// Stems equal under the user locale's case-insensitive order count once.
int CompareStems(const WideString& A, const WideString& B) { return LocaleCompare(A, B, LOCALE_USER_DEFAULT, true); }

// The text without white space at both ends, as WideTrimVar leaves it.
WideStringView TrimSpaces(WideStringView S) {
  while (!S.empty() && IsWideSpace(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsWideSpace(S.back())) S.remove_suffix(1);
  return S;
}

// Adds Stem to the sorted list unless an equal one is there. The stems listed differ from each
// other, so the search ends at an equal stem or at the place of a new one: one comparison a step.
void AddStem(std::vector<WideString>& Stems, const WideString& Stem) {
  size_t Low = 0, High = Stems.size();
  while (Low < High) {
    const size_t Middle = Low + (High - Low) / 2;
    const int Order = CompareStems(Stems[Middle], Stem);
    if (Order == 0) return;
    if (Order < 0) Low = Middle + 1;
    else High = Middle;
  }
  // Low is now the first stem that sorts after the new one. Adding "b" to "a", "c": "c" is
  // greater, High = 1; "a" is less, Low = 1; "b" goes in at 1.
  Stems.insert(Stems.begin() + static_cast<std::ptrdiff_t>(Low), Stem);
}

bool NeedsQuotes(const WideString& Stem) {
  return std::any_of(Stem.begin(), Stem.end(), [](char16_t C) { return C <= u' ' || C == u'"' || C == u','; });
}

}  // namespace

// ---- TWCharSet -----------------------------------------------------------------------------

void TWCharSet::Add(WideChar Char) {
  auto It = std::lower_bound(FChars.begin(), FChars.end(), Char);
  if (It == FChars.end() || *It != Char) FChars.insert(It, Char);
}

// The character passes through the ANSI code page and A to Z become lower case, so 'T' (84) is
// looked up as 't' (116). A capital A to Z put in with Add is therefore not found: fill sets with
// lower case.
bool TWCharSet::Contains(WideChar Char) const {
  AnsiString A = WideToAnsi(WideStringView(&Char, 1));
  for (char& C : A)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  const WideString W = AnsiToWide(A);
  return W.size() == 1 && std::binary_search(FChars.begin(), FChars.end(), W[0]);
}

TWCharSetRef TWCharSetFactory::Create(const AnsiString& Language) {
  auto Set = std::make_shared<TWCharSet>();
  if (Language == "en") {
    for (char16_t C = u'a'; C <= u'z'; ++C) Set->Add(C);
  } else {
    Set->Add(0);
  }
  return Set;
}

// ---- TTmSeparators -------------------------------------------------------------------------

void TTmSeparators::Add(WideChar Char) {
  auto It = std::lower_bound(FChars.begin(), FChars.end(), Char);
  if (It == FChars.end() || *It != Char) FChars.insert(It, Char);
  // FLow repeats the characters below 256 as flags, so it must change together with FChars.
  if (Char < 256) FLow[Char] = true;
}

const TTmSeparators& DefaultSeparators() {
  static const TTmSeparators Separators = [] {
    TTmSeparators S;
    FillSeparatorChars(S);
    return S;
  }();
  return Separators;
}

// ---- TTmBaseSegment ------------------------------------------------------------------------

TTmBaseSegment::TTmBaseSegment(TTmBaseSegment* Parent, ITmStemmerRef Stemmer, const TTmSeparators* Separators,
                               TWCharSetRef CharSet)
    : FParent(Parent),
      FStemmer(Parent ? Parent->FStemmer : std::move(Stemmer)),
      FCharSet(Parent ? Parent->FCharSet : std::move(CharSet)),
      FSeparators(Separators) {}

TTmBaseSegment::~TTmBaseSegment() = default;

// Separators handed to the constructor are borrowed and must outlive the segment; only without
// them is an own set made. The TTmSegment constructor calls this, because during the base
// constructor its FillSeparators could not be reached yet.
void TTmBaseSegment::PrepareSeparators() {
  if (FSeparators) return;
  FOwnSeparators = std::make_unique<TTmSeparators>();
  FSeparators = FOwnSeparators.get();
  FillSeparators();
}

void TTmBaseSegment::SetText(WideStringView Text) {
  // The same text again causes no new split and no OnWord calls.
  if (Text == FText) return;
  FText.assign(Text);
  Parse();
}

// An index out of range throws. The object belongs to the entry, so the reference ends when FWords
// is cleared, as Parse, TakeSplit and AdoptSplit do.
TTmWord& TTmBaseSegment::Word(int Index) const {
  const TWordEntry& Entry = FWords.at(Index);
  if (!Entry.Object)
    Entry.Object.reset(new TTmWord(const_cast<TTmBaseSegment*>(this), Entry.Text, Entry.Stem));
  return *Entry.Object;
}

// ---- TTmWord -------------------------------------------------------------------------------

TTmWord::TTmWord(TTmBaseSegment* Parent)
    : TTmBaseSegment(Parent, nullptr, Parent ? &Parent->Separators() : nullptr, nullptr) {}

// Sets text and stem directly, so the stemmer does not run a second time.
TTmWord::TTmWord(TTmBaseSegment* Parent, const WideString& Text, const WideString& Stem) : TTmWord(Parent) {
  FText = Text;
  FStem = Stem;
}

void TTmWord::Parse() {
  WideString Word = FText;
  WideTrimVar(Word);
  FStem = FStemmer ? FStemmer->Stem(Word) : WideString();
}

// ---- TTmSegment ----------------------------------------------------------------------------

TTmSegment::TTmSegment(ITmStemmerRef Stemmer, const TTmSeparators* Separators, TWCharSetRef CharSet)
    : TTmBaseSegment(nullptr, std::move(Stemmer), Separators, std::move(CharSet)) {
  PrepareSeparators();
}

void TTmSegment::FillSeparators() { FillSeparatorChars(*FOwnSeparators); }

void TTmSegment::Parse() {
  FWords.clear();
  // T is a view into FText, so FText must not change until the splitting ends, not even from an
  // OnWord handler.
  const WideStringView T = TrimSpaces(FText);
  if (T.empty()) {
    FStems.clear();
    return;
  }
  std::vector<WideString> Stems;
  const size_t N = T.size();
  // Returns false when the word event stops the splitting.
  auto Finish = [&](size_t Begin, size_t End, double Progress, bool AskEvent) {
    const WideStringView Word = TrimSpaces(T.substr(Begin, End - Begin));
    if (Word.empty()) return true;
    WideString Stem = FStemmer ? FStemmer->Stem(Word) : WideString();
    if (!Stem.empty()) AddStem(Stems, Stem);
    FWords.push_back({WideString(Word), std::move(Stem), nullptr});
    const bool Go = !OnWord || OnWord(this, FWords.back().Text, Progress);
    return Go || !AskEvent;
  };
  size_t Start = 0;
  for (size_t I = 0; I < N; ++I) {
    if (!FSeparators->Contains(T[I])) continue;
    // I > Start skips empty pieces between adjacent separators. For "a, b" N is 4: the comma at 1
    // ends "a" with progress 2/4, the space at 2 only moves Start to 3, and the last word follows
    // after the loop with 1.0.
    if (I > Start && !Finish(Start, I, static_cast<double>(I + 1) / static_cast<double>(N), true)) return;
    Start = I + 1;
  }
  if (N > Start) Finish(Start, N, 1.0, false);
  FStems = std::move(Stems);
}

TTmSegment::TSplit TTmSegment::TakeSplit() {
  TSplit Split{std::move(FText), {}, std::move(FStems)};
  Split.Words.reserve(FWords.size());
  for (TWordEntry& W : FWords) Split.Words.emplace_back(std::move(W.Text), std::move(W.Stem));
  // A moved-from string or vector has no defined content, so the members are cleared to leave an
  // empty segment.
  FText.clear();
  FWords.clear();
  FStems.clear();
  return Split;
}

// Neither stemmer nor OnWord runs here, so the split should come from a segment with the same
// stemmer and separators.
void TTmSegment::AdoptSplit(TSplit&& Split) {
  FText = std::move(Split.Text);
  FWords.clear();
  for (auto& [Text, Stem] : Split.Words) FWords.push_back({std::move(Text), std::move(Stem), nullptr});
  FStems = std::move(Split.Stems);
}

// Joins the stems with commas, quoting where needed and doubling inner quotes: the stems ab, c d
// and e"f give ab,"c d","e""f".
WideString TTmSegment::GetStemsText() const {
  WideString Result;
  for (size_t I = 0; I < FStems.size(); ++I) {
    if (I > 0) Result += u',';
    const WideString& Stem = FStems[I];
    if (!NeedsQuotes(Stem)) {
      Result += Stem;
      continue;
    }
    Result += u'"';
    for (char16_t C : Stem) {
      if (C == u'"') Result += u'"';
      Result += C;
    }
    Result += u'"';
  }
  return Result;
}

}  // namespace ql
