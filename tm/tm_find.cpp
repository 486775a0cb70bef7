// The search every memory shares: exact natives, texts stored as translations, fuzzy candidates
// scored by the correlator, and the report of their translations best first.
#include <algorithm>

#include "core/debug_log.h"
#include "core/str_utils.h"
#include "tm/tm_memory.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

// Base-class default that stores nothing and says so with false.
bool TTmTranslationMemory::AddTranslation(WideStringView, WideStringView, int, uint8_t, const AnsiString&,
                                          const TTmDocumentObject*) {
  return false;
}

// True means "go on", so a memory without translations of its own never ends the loop in
// FindTranslations early.
bool TTmTranslationMemory::EnumTranslations(const TTmMatch&, int, uint8_t, const TTmMatchEvent&) { return true; }

std::unique_ptr<TTmSegmentObject> TTmTranslationMemory::FindSegment(WideStringView, int, int, bool, int) {
  return nullptr;
}

TTmSegmentList TTmTranslationMemory::FindFuzzyCandidates(int, double) { return {}; }

TTmSegmentList TTmTranslationMemory::FindStemCandidates(int) { return {}; }

// The fuzzy flag alone is not enough: a missing stemmer or the neutral one also rules fuzzy
// matching out.
bool TTmTranslationMemory::CanMatchFuzzily() const {
  return IsFuzzy() && FStemmer && !dynamic_cast<const TTmNeutralStemmer*>(FStemmer.get());
}

// Collects source matches in FMatches, sorts them, then reports their translations. The result
// tells whether a source text was found, even if OnMatch was never called.
bool TTmTranslationMemory::FindTranslations(WideStringView Text, const AnsiString& TargetLanguage,
                                            TTmFuzzyType MatchType, double MinMatch, uint8_t MinStatus,
                                            const TTmMatchEvent& OnMatch, bool Bidirectional, bool StopOnPerfect) {
  if (MinMatch < 1.0 && IsRemapping() && !SearchesWhileRemapping()) throw TmException(res::STmBusyRemapping);
  int LanguageId = -1, BaseLanguageId = -1;
  if (!GetLanguageIds(TargetLanguage, LanguageId, BaseLanguageId)) return false;
  // FindFuzzyMatches reads this list to skip segments already collected, so it must start empty.
  FMatches.clear();
  bool Found = false;
  try {
    Found = FindSourceMatches(
        Text, MatchType, MinMatch,
        [this](TTmTranslationMemory&, const TTmSegmentObject& Segment, double Min, double Score) {
          // FindSegmentMatch reports without checking the minimum, so the check is made here: a
          // text found as a translation scores at most 0.99 and is dropped when Min is 1.0.
          // Returning true keeps the search going.
          if (Score < Min) return true;
          TTmMatch Match;
          Match.Score = Score;
          // The segment belongs to the search and goes when its method returns, hence the copy.
          Match.Segment = CreateTmObject<TTmSegmentObject>();
          Match.Segment->Assign(Segment);
          FMatches.push_back(std::move(Match));
          return true;
        },
        Bidirectional, StopOnPerfect);
    // Stable, so equal scores keep the order found, exact hits before fuzzy ones.
    std::stable_sort(FMatches.begin(), FMatches.end(),
                     [](const TTmMatch& A, const TTmMatch& B) { return A.Score > B.Score; });
    if (Found)
      for (const TTmMatch& Match : FMatches) {
        // False from EnumTranslations ends the whole report, not just this match.
        if (LanguageId != -1 && !EnumTranslations(Match, LanguageId, MinStatus, OnMatch)) break;
        // The base language's translations too, unless it is the same language.
        if (BaseLanguageId != -1 && BaseLanguageId != LanguageId &&
            !EnumTranslations(Match, BaseLanguageId, MinStatus, OnMatch))
          break;
      }
  } catch (...) {
    FMatches.clear();
    throw;
  }
  FMatches.clear();
  return Found;
}

bool TTmTranslationMemory::FindSourceMatches(WideStringView Text, TTmFuzzyType MatchType, double MinMatch,
                                             const TTmSourceMatchEvent& OnFound, bool Bidirectional,
                                             bool StopOnPerfect) {
  if (IsRemapping() && !SearchesWhileRemapping()) throw TmException(res::STmBusyRemapping);
  int SourceId = -1, SourceBaseId = -1;
  if (!GetLanguageIds(FLanguage, SourceId, SourceBaseId)) return false;
  if (!FSegmenter) {
    DebugLog("Created fuzzy elements. Shouldn't need to do that here.", 3);
    PrepareSegmenter(FLanguage);
  }
  WideString Trimmed(Text);
  WideTrimVar(Trimmed);
  // An empty result means the stored form is the same as the trimmed text.
  if (WideString Stored = AsStoredIfChanged(Trimmed); !Stored.empty()) Trimmed = std::move(Stored);
  // FindSegmentMatch and FindFuzzyMatches take the text from the segmenter, so it must be set
  // before either runs.
  FSegmenter->SetText(Trimmed);
  // Counted in UTF-8 bytes, not characters: "Größe" has 5 characters but gives 7.
  const int Utf8Length = static_cast<int>(WideToUtf8(FSegmenter->Text()).size());
  bool Found = false;
  if (SourceId != -1) Found = FindSegmentMatch(SourceId, true, Utf8Length, MinMatch, OnFound);
  if (!Found && SourceBaseId != -1 && SourceBaseId != SourceId)
    Found = FindSegmentMatch(SourceBaseId, true, Utf8Length, MinMatch, OnFound);
  // Any native hit stops the search here, whatever its score.
  if (Found && StopOnPerfect) return true;
  if (MinMatch >= 1.0 && !Bidirectional) return Found;
  // Translations are searched only when neither source language has the text as a native.
  if (!Found && Bidirectional) {
    if (SourceId != -1) Found = FindSegmentMatch(SourceId, false, Utf8Length, MinMatch, OnFound);
    if (!Found && SourceBaseId != -1 && SourceBaseId != SourceId)
      Found = FindSegmentMatch(SourceBaseId, false, Utf8Length, MinMatch, OnFound);
  }
  if (IsFuzzy()) {
    // The call stands before "|| Found" so that it runs even after an exact hit; the other way
    // round it would be skipped. The base language serves only when there is no specific language
    // id.
    if (SourceId != -1) Found = FindFuzzyMatches(SourceId, MatchType, MinMatch, OnFound) || Found;
    else if (SourceBaseId != SourceId) Found = FindFuzzyMatches(SourceBaseId, MatchType, MinMatch, OnFound) || Found;
  }
  return Found;
}

bool TTmTranslationMemory::FindSegmentMatch(int LanguageId, bool Native, int Utf8Length, double MinMatch,
                                            const TTmSourceMatchEvent& OnFound) {
  std::unique_ptr<TTmSegmentObject> Segment = FindSegment(FSegmenter->Text(), LanguageId, Utf8Length, Native, -1);
  if (!Segment) return false;
  // Without a correlator an exact hit counts as 1.0, while a fuzzy candidate gets 0.0 and fails
  // any positive minimum.
  double Score = FCorrelator ? FCorrelator->Correlate(FSegmenter->Text(), Segment->GetText()) : 1.0;
  // A text found as a translation never counts as perfect.
  if (!Native && Score == 1.0) Score = 0.99;
  if (OnFound) OnFound(*this, *Segment, MinMatch, Score);
  return true;
}

bool TTmTranslationMemory::FindFuzzyMatches(int LanguageId, TTmFuzzyType MatchType, double MinMatch,
                                            const TTmSourceMatchEvent& OnFound) {
  const TTmSegmentList Candidates =
      MatchType == fmtPercentage ? FindFuzzyCandidates(LanguageId, MinMatch) : FindStemCandidates(LanguageId);
  bool Result = false;
  for (const auto& Candidate : Candidates) {
    // Compares by node, since an exact hit can come back as a candidate. Matches collected during
    // this loop count too.
    const bool Collected = std::any_of(FMatches.begin(), FMatches.end(), [&](const TTmMatch& Match) {
      return Match.Segment->Node == Candidate->Node;
    });
    if (Collected) continue;
    const double Score = FCorrelator ? FCorrelator->Correlate(FSegmenter->Text(), Candidate->GetText()) : 0.0;
    if (Score < MinMatch) continue;
    // Set before the event, so a caller that stops at the first candidate still gets true.
    Result = true;
    if (OnFound && !OnFound(*this, *Candidate, MinMatch, Score)) break;
  }
  return Result;
}

}  // namespace ql
