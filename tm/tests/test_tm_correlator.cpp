/*
 * Checks translation-memory similarity scores in two ways. Tables of text pairs with known scores
 * go through CheckScores, while random pairs compare TmAlignmentDistance with a slow reference
 * kept here. In that reference, LiteralDistance slides the second text along the first and
 * LiteralEditCount counts the repairs at each placement. The table values follow the same
 * distance: one minus the distance over the longer length, with 0.99 where only a hotkey marker,
 * or the marker and case, differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "tm/tm_correlator.h"

using namespace ql;

namespace {

struct ScoreRow {
  const char* Name;
  const char16_t* Text1;
  const char16_t* Text2;
  double Score;
};

void CheckScores(const ScoreRow* Rows, size_t Count) {
  TTmCorrelator Correlator;
  // One correlator serves all rows, so a score that depended on earlier calls would show up here.
  for (size_t I = 0; I < Count; ++I) {
    SCOPED_TRACE(Rows[I].Name);
    EXPECT_NEAR(Correlator.Correlate(Rows[I].Text1, Rows[I].Text2), Rows[I].Score, 1e-12);
  }
}

// The cases the built-in score is defined by.
TEST(TmCorrelator, DefiningCases) {
  const ScoreRow Rows[] = {
      {"CaseOnly", u"Save", u"SAVE", 1.0},
      {"HotkeyOnly", u"&Open", u"Open", 0.99},
      {"ParenthesizedHotkeyLeavesSpace", u"Open (&F)", u"Open", 0.0},
      {"OneLetter", u"Hello", u"Hallo", 0.8},
      {"AddedLetter", u"File", u"Files", 0.8},
      {"MissingLetterOrderMatters", u"Files", u"File", 0.6},
      {"AddedLetterInPhrase", u"Open file", u"Open files", 0.9},
      {"LastLetter", u"ABC", u"ABD", 1.0 - 1.0 / 3.0},
      {"NothingAlike", u"abc", u"xyz", 0.0},
      {"TwoOfFour", u"Exit", u"Quit", 0.5},
      {"EmptyAgainstText", u"", u"abc", 0.0},
  };
  CheckScores(Rows, std::size(Rows));
}

TEST(TmCorrelator, EditsCaseAndHotkeys) {
  // Fractions are written as distance over the longer length in UTF-16 units: the surrogate pair
  // counts as two, so one edit in four gives 0.75.
  const ScoreRow Rows[] = {
      {"BothEmpty", u"", u"", 1.0},
      {"TextAgainstEmpty", u"abc", u"", 0.0},
      {"OnlySeparatorsEqual", u" .,;", u" .,;", 1.0},
      {"OnlySeparatorsDiffer", u"...", u"   ", 0.0},
      {"HotkeysAtOtherLetters", u"&Save", u"Sa&ve", 0.99},
      {"HotkeyAndCase", u"&print", u"PRINT", 0.99},
      {"DeletedLastLetter", u"Delete", u"Delet", 1.0 - 2.0 / 6.0},
      {"InsertedLastLetter", u"Delet", u"Delete", 1.0 - 1.0 / 6.0},
      {"SubstitutedInner", u"Colour", u"Color ", 1.0 - 2.0 / 6.0},
      {"DroppedInnerLetter", u"Colour", u"Color", 1.0 - 3.0 / 6.0},
      {"InsertedWord", u"Open file", u"Open a file", 1.0 - 6.0 / 11.0},
      {"DeletedWord", u"Open a file", u"Open file", 1.0 - 8.0 / 11.0},
      {"MovedWords", u"File open", u"Open file", 1.0 - 5.0 / 9.0},
      {"SwappedLetters", u"Form", u"From", 0.5},
      {"PrefixShift", u"Save file", u"ave file", 1.0 - 2.0 / 9.0},
      {"CaseInsideEdit", u"SAVE FILE", u"save files", 0.9},
      {"GreekCase", u"\u0391\u03C1\u03C7\u03B5\u03AF\u03BF", u"\u0391\u03A1\u03A7\u0395\u038A\u039F", 1.0},
      {"SharpSNotDoubled", u"Stra\u00DFe", u"STRASSE", 1.0 - 3.0 / 7.0},
      {"SurrogatePairLetter", u"\U0001D400bc", u"\U0001D400bd", 0.75},
      {"RightToLeft", u"\u05E7\u05D5\u05D1\u05E5", u"\u05E7\u05D5\u05D1\u05E5\u05D9\u05DD", 1.0 - 2.0 / 6.0},
      {"SoftHyphenCounts", u"Datei\u00ADname", u"Dateiname", 0.7},
      {"CombiningMarkCounts", u"Cafe\u0301", u"Caf\u00E9", 0.4},
  };
  CheckScores(Rows, std::size(Rows));
}

// The alignment distance as defined, step by step: the window is built for every placement and
// the copy of it edited in place, the fillers unique numbers below every character.
int LiteralEditCount(std::vector<int> S, std::vector<int> T) {
  int Filler = -1, Count = 0;
  size_t I = 0;
  for (;;) {
    // Must come before the padding: equal texts read to their end would otherwise get two
    // different fillers and count one edit too many.
    if (S == T) return Count;
    if (I >= S.size()) S.push_back(Filler--);
    if (I >= T.size()) T.push_back(Filler--);
    if (S[I] == T[I]) {
      ++I;
      continue;
    }
    // A mismatch at the last place of either text ends the count, so a leftover tail costs one
    // edit whatever its length.
    if (I + 1 >= S.size() || I + 1 >= T.size()) return Count + 1;
    ++Count;
    if (T[I + 1] == S[I + 1]) {
      T[I] = S[I];
      I += 2;
    } else if (T[I + 1] == S[I]) {
      T.erase(T.begin() + static_cast<long>(I));
      ++I;
    } else if (S[I + 1] == T[I]) {
      // Insertion pushes the rest of the window right. For "Colour" against "Color", the window's
      // final 0 lands past the end and costs a second edit; the length difference makes it 3.
      T.insert(T.begin() + static_cast<long>(I), S[I]);
      I += 2;
    } else {
      T[I] = S[I];
      ++I;
    }
  }
}

int LiteralDistance(const WideString& A, const WideString& B) {
  const int Na = static_cast<int>(A.size()), Nb = static_cast<int>(B.size());
  // No placement can cost more than the longer length, which keeps scores from going below zero.
  int D = std::max(Na, Nb);
  if (Na == 0) return D;
  const std::vector<int> S(A.begin(), A.end());
  // Every placement with at least one character overlapping is tried, negative ones cutting off
  // the start of B. "Save file" against "ave file" is best at P = 1.
  for (int P = Na - 1; P >= -(Nb - 1); --P) {
    std::vector<int> W(Na, 0);
    for (int K = 0; K < Na; ++K)
      if (K - P >= 0 && K - P < Nb) W[K] = B[K - P];
    // The window always has A's length, so the length difference is added separately. "File"
    // against "Files" costs 0 + 1, but "Files" against "File" costs 1 + 1, as the empty place
    // mismatches.
    D = std::min(D, LiteralEditCount(S, W) + std::abs(Na - Nb));
  }
  return D;
}

// Random texts over small alphabets (with the character 0, which the window's empty places
// hold) against the definition followed literally.
TEST(TmCorrelator, DistanceEqualsTheLiteralDefinition) {
  std::mt19937 Random(4711);
  // The explicit length keeps the embedded 0, where a plain literal would end.
  const WideString Alphabets[] = {u"ab", u"abc ", u"abcdefgh", WideString(u"a\0b", 3)};
  for (int Round = 0; Round < 8000; ++Round) {
    const WideString& Alphabet = Alphabets[Round % 4];
    auto Make = [&] {
      // Lengths run from 0 to 12, and to 40 every fifth round, so empty texts occur too.
      WideString S(Random() % (Round % 5 ? 13 : 41), u' ');
      for (auto& C : S) C = Alphabet[Random() % Alphabet.size()];
      return S;
    };
    const WideString A = Make(), B = Make();
    ASSERT_EQ(TmAlignmentDistance(A, B), LiteralDistance(A, B)) << WideToUtf8(A) << " | " << WideToUtf8(B);
  }
}

TEST(TmCorrelator, LongTextsStayInRange) {
  WideString A(3000, u'x'), B(2000, u'y');
  TTmIntCorrelator Correlator;
  EXPECT_EQ(Correlator.Correlate(A, B), 0.0);
  B = A;
  // One changed unit in 3000 must still lower the score.
  B[1500] = u'z';
  EXPECT_NEAR(Correlator.Correlate(A, B), 1.0 - 1.0 / 3000.0, 1e-12);
}

}  // namespace
