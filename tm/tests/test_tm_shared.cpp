/*
 * Exercises the translation memory's shared helpers: hotkey markers in captions, binary search
 * over raw arrays, case mapping, the name-sorted dataset list and message texts. The hotkey tests
 * run tables of captions and trace the current row, so a failure names its case. RemoveHotkey and
 * InsertHotkey are tested alone first and then chained, the text and hotkey of the one feeding the
 * other. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tm/database/ql_dataset.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

using namespace ql;

namespace {

// Hotkey is a single UTF-16 unit, with 0 for a caption without a usable marker. For a marked
// surrogate pair it is therefore the lead half alone.
struct HotkeyRow {
  const char* Name;
  const char16_t* Text;
  const char16_t* Result;
  char16_t Hotkey;
};

// An ampersand directly before a space or before the last character is plain text: "A&B" stays
// whole and reports 0. Of several markers the last one wins, so "&File (&X)" loses both and
// reports X.
const HotkeyRow RemoveRows[] = {
    {"Parenthesized", u"Open (&F)", u"Open ", u'F'},
    {"Leading", u"&Open", u"Open", u'O'},
    {"Inner", u"Sa&ve as", u"Save as", u'v'},
    {"TrailingAmpersandKept", u"Open&", u"Open&", 0},
    {"BeforeLastCharacterKept", u"A&B", u"A&B", 0},
    {"BeforeSpaceKept", u"Save & Exit", u"Save & Exit", 0},
    {"PairFirstKeptSecondMarks", u"A&&Bc", u"A&Bc", u'B'},
    {"LaterMarkerWins", u"&File (&X)", u"File ", u'X'},
    {"ParenthesizedAtEnd", u"(&F)", u"", u'F'},
    {"ParenthesisNotClosedAmpersandBeforeLast", u"Open (&F", u"Open (&F", 0},
    {"NoMarker", u"Plain text", u"Plain text", 0},
    {"Empty", u"", u"", 0},
    {"SurrogateLeadMarked", u"&\U0001F600x", u"\U0001F600x", 0xD83D},
    {"RightToLeft", u"\u05E4&\u05EA\u05D7", u"\u05E4\u05EA\u05D7", 0x05EA},
};

TEST(TmHotkeys, RemoveHotkeyTable) {
  for (const HotkeyRow& Row : RemoveRows) {
    SCOPED_TRACE(Row.Name);
    // Both outputs start with values that no row expects, so a call that leaves either of them
    // unwritten fails, even for the empty caption.
    WideChar Hotkey = u'?';
    WideString Result = u"stale";
    RemoveHotkey(Row.Text, Hotkey, Result);
    EXPECT_EQ(Result, WideString(Row.Result));
    EXPECT_EQ(Hotkey, Row.Hotkey);
  }
}

// The search for the hotkey respects case: 'o' does not match the capital in "Open", so "(&o)" is
// appended, without a space before it.
TEST(TmHotkeys, InsertHotkeyTable) {
  const struct {
    const char* Name;
    const char16_t* Text;
    char16_t Hotkey;
    const char16_t* Result;
  } Rows[] = {
      {"FirstOccurrence", u"Open", u'p', u"O&pen"},
      {"ExactCaseOnly", u"Open", u'o', u"Open(&o)"},
      {"Absent", u"Open", u'x', u"Open(&x)"},
      {"FirstOfTwo", u"Save as", u'a', u"S&ave as"},
      {"NoHotkeyLeavesText", u"Open", 0, u"Open"},
      {"EmptyText", u"", u'F', u"(&F)"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    WideString Result;
    InsertHotkey(Row.Text, Row.Hotkey, Result);
    EXPECT_EQ(Result, WideString(Row.Result));
  }
}

// Removing a marker and inserting it again gives the text back when the marked character is the
// first of its kind; a later one moves the marker to the first.
TEST(TmHotkeys, RoundTrips) {
  // "Open (&F)" survives because removal keeps the space: "Open " has no F, so "(&F)" is appended
  // behind that space.
  const struct {
    const char16_t* Text;
    const char16_t* Back;
  } Rows[] = {
      {u"&Open", u"&Open"},           {u"O&pen", u"O&pen"},           {u"Open (&F)", u"Open (&F)"},
      {u"E&xit", u"E&xit"},           {u"Save &as", u"S&ave as"},     {u"Plain", u"Plain"},
      {u"\u0414&\u0430\u043B\u0435\u0435", u"\u0414&\u0430\u043B\u0435\u0435"},
      {u"\u30D5\u30A1\u30A4\u30EB(&F)", u"\u30D5\u30A1\u30A4\u30EB(&F)"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(WideToUtf8(Row.Text));
    // Needs no start value, since RemoveHotkey also writes it when there is no marker. The 0 it
    // gives for "Plain" makes InsertHotkey leave the text alone.
    WideChar Hotkey;
    WideString Plain, Back;
    RemoveHotkey(Row.Text, Hotkey, Plain);
    InsertHotkey(Plain, Hotkey, Back);
    EXPECT_EQ(Back, WideString(Row.Back));
  }
}

// The key comes first and the element second; swapping them would reverse the search. Comparing
// instead of subtracting avoids overflow for distant values.
int CompareInts(const void* Key, const void* Element) {
  const int K = *static_cast<const int*>(Key), E = *static_cast<const int*>(Element);
  return K < E ? -1 : (K > E ? 1 : 0);
}

// The second argument is the last index, not a count: 0 searches one element and -1 an empty
// array.
TEST(TmBinarySearch, FindsEveryElementAndNothingElse) {
  const int One[] = {7};
  int Key = 7;
  EXPECT_EQ(TmBinarySearch(One, 0, &Key, CompareInts, sizeof(int)), &One[0]);
  Key = 6;
  EXPECT_EQ(TmBinarySearch(One, 0, &Key, CompareInts, sizeof(int)), nullptr);
  Key = 8;
  EXPECT_EQ(TmBinarySearch(One, 0, &Key, CompareInts, sizeof(int)), nullptr);
  EXPECT_EQ(TmBinarySearch(One, -1, &Key, CompareInts, sizeof(int)), nullptr);
  // Every length from 1 to 17 is searched with keys from two below the first value to three above
  // the last, covering hits, gaps and both ends.
  for (int N = 1; N <= 17; ++N) {
    std::vector<int> Values;
    for (int I = 0; I < N; ++I) Values.push_back(-20 + 3 * I);
    for (int K = -22; K <= -20 + 3 * N; ++K) {
      const void* Found = TmBinarySearch(Values.data(), N - 1, &K, CompareInts, sizeof(int));
      // For N=2 the array is -20, -17. Key -14 also fits the step of three but lies past the end,
      // hence the upper bound.
      const bool Listed = (K + 20) % 3 == 0 && K >= -20 && K < -20 + 3 * N;
      ASSERT_EQ(Found != nullptr, Listed) << "N=" << N << " K=" << K;
      if (Found) {
        EXPECT_EQ(*static_cast<const int*>(Found), K);
      }
    }
  }
  // Without a compare function: unsigned 32-bit order, so 0xFFFFFFFF sorts last.
  const uint32_t Unsigned[] = {1, 5, 0x80000000u, 0xFFFFFFFFu};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(TmBinarySearch(Unsigned, 3, &Unsigned[I], nullptr, 4), &Unsigned[I]);
  const uint32_t Missing = 2;
  EXPECT_EQ(TmBinarySearch(Unsigned, 3, &Missing, nullptr, 4), nullptr);
}

TEST(TmCase, MappingKeepsLengthAndPairs) {
  EXPECT_EQ(TmUpperCase(u"stra\u00DFe \u00E9t\u00E9"), u"STRA\u00DFE \u00C9T\u00C9");  // ß has no one-letter capital
  // Capital dotted I lower-cases to one letter, not to "i" and a combining dot.
  EXPECT_EQ(TmLowerCase(u"\u0130STANBUL \u03A3\u039F\u03A6"), u"istanbul \u03C3\u03BF\u03C6");
  EXPECT_EQ(TmUpperCase(u"\U00010428x"), u"\U00010400X");  // Deseret: a pair maps as one letter
  EXPECT_EQ(TmUpperCase(u"\xD801x\xDC28"), u"\xD801X\xDC28");  // unpaired halves stay
  // Comparison follows the one-to-one mapping, so ß never equals SS, and unpaired halves differ
  // like ordinary letters.
  EXPECT_TRUE(TmSameText(u"Datei \u00D6ffnen", u"DATEI \u00F6FFNEN"));
  EXPECT_FALSE(TmSameText(u"Stra\u00DFe", u"STRASSE"));
  EXPECT_FALSE(TmSameText(u"a\xD801", u"a\xDC01"));
}

// Add takes ownership and returns a plain pointer that the list still owns, so these pointers must
// not be used after Clear.
TEST(TmDataSetList, SortedByNameIgnoringCaseAndOwning) {
  TTmDataSetList List;
  auto* Segments = List.Add("SEGMENT_NEW_ID", std::make_unique<TQlDataSet>(TQlDataSet::dkQuery));
  auto* Stems = List.Add("STEMLINK_SEGMENT", std::make_unique<TQlDataSet>(TQlDataSet::dkQuery));
  auto* Another = List.Add("ADD_STEM", std::make_unique<TQlDataSet>(TQlDataSet::dkTable));
  EXPECT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Name(0), "ADD_STEM");
  EXPECT_EQ(List.Find("segment_new_id"), Segments);
  EXPECT_EQ(List.Find("STEMLINK_SEGMENT"), Stems);
  EXPECT_EQ(List.Find("Add_Stem"), Another);
  EXPECT_EQ(List.Find("MISSING"), nullptr);
  // A second dataset under a listed name is freed; the first stays.
  EXPECT_EQ(List.Add("Segment_New_Id", std::make_unique<TQlDataSet>(TQlDataSet::dkTable)), Segments);
  EXPECT_EQ(List.Count(), 3);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

TEST(TmMessages, TextsWithLineBreaks) {
  // Line breaks are lone carriage returns, and the placeholder is still unfilled here.
  EXPECT_EQ(WideString(res::STmCannotCreate), u"Translation memory could not be created.\rThe server reported: '%s'");
  EXPECT_TRUE(WideString(res::STmStemTooLong).ends_with(u"to the \rTranslation Memory.\r%s"));
}

}  // namespace
