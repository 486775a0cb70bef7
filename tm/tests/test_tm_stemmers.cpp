/*
 * Checks that the stemmer factory hands out the right stemmer for a language code, that stems
 * match reference data, and that stop-word lists are read and applied as expected. Registrations
 * live in a factory shared by the tests, so the fixture clears it around each one, and a test that
 * needs real stemming registers Snowball first. An empty stem is the answer for a word that cannot
 * be stemmed or is a stop word. Reference rows come from a tab-separated file of language code,
 * word and stem.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "tm/tm_common.h"
#include "tm/tm_shared.h"
#include "tm/tm_stemmers.h"

using namespace ql;

namespace {

class StemmerRegistry : public ::testing::Test {
 protected:
  // Reset on both sides: a registration left by an earlier test would break the neutral-stemmer
  // checks, and one left here would reach whatever test runs next.
  void SetUp() override { ResetStemmerFactory(); }
  void TearDown() override { ResetStemmerFactory(); }
};

TEST_F(StemmerRegistry, WithoutRegistrationsEveryLanguageIsNeutral) {
  for (const char* Code : {"en_US", "en", "de-DE"}) {
    ITmStemmerRef S = StemmerFactory().GetStemmer(Code);
    ASSERT_NE(dynamic_cast<TTmNeutralStemmer*>(S.get()), nullptr) << Code;
    EXPECT_EQ(S->GetLanguage(), AnsiString(Code).substr(0, 2));
    EXPECT_EQ(S->Stem(u"files"), u"");
    EXPECT_EQ(S->Stem(u""), u"");
  }
  // A code shorter than two characters is kept whole.
  EXPECT_EQ(StemmerFactory().GetStemmer("x")->GetLanguage(), "x");
  std::vector<AnsiString> Codes;
  StemmerFactory().GetLanguages(Codes);
  EXPECT_TRUE(Codes.empty());
  // Each call makes a new stemmer.
  EXPECT_NE(StemmerFactory().GetStemmer("en"), StemmerFactory().GetStemmer("en"));
}

TEST_F(StemmerRegistry, SnowballLanguagesByTwoLetterCode) {
  RegisterSnowballStemmers();
  std::vector<AnsiString> Codes;
  StemmerFactory().GetLanguages(Codes);
  for (const char* Code : {"en", "de", "fr", "es", "ru", "fi", "no", "nb", "sr", "el", "ar"})
    EXPECT_NE(std::find(Codes.begin(), Codes.end(), Code), Codes.end()) << Code;
  // FindClass wants the exact registered key, so "de_DE" finds nothing, while GetStemmer cuts the
  // code to its first two letters: "de_AT" gives the "de" stemmer.
  EXPECT_NE(StemmerFactory().FindClass("de"), nullptr);
  EXPECT_EQ(StemmerFactory().FindClass("de_DE"), nullptr);
  ITmStemmerRef De = StemmerFactory().GetStemmer("de_AT");
  EXPECT_NE(dynamic_cast<TTmSnowballStemmer*>(De.get()), nullptr);
  EXPECT_EQ(De->GetLanguage(), "de");
  // Languages Snowball has no algorithm for keep the neutral stemmer.
  for (const char* Code : {"ja", "zh_TW", "th", "ko"})
    EXPECT_NE(dynamic_cast<TTmNeutralStemmer*>(StemmerFactory().GetStemmer(Code).get()), nullptr) << Code;
}

// Stems equal those of Snowball's own stemmers (tests/data/stems/make_stems.py).
TEST_F(StemmerRegistry, StemsEqualSnowballsOwn) {
  RegisterSnowballStemmers();
  std::ifstream In(std::string(QL_TEST_DATA) + "/stems/stems.tsv");
  ASSERT_TRUE(In);
  std::string Line;
  int Rows = 0;
  while (std::getline(In, Line)) {
    std::istringstream Fields(Line);
    std::string Code, Word, Stem;
    // All three reads stop at a tab, so further columns would be ignored. A row that ends after
    // the word leaves Stem empty, which then means that no stem is expected.
    std::getline(Fields, Code, '\t');
    std::getline(Fields, Word, '\t');
    std::getline(Fields, Stem, '\t');
    // A new stemmer for each row, so no result can come from a stem kept for an earlier word; the
    // next test covers reuse.
    ITmStemmerRef S = StemmerFactory().GetStemmer(Code);
    EXPECT_EQ(WideToUtf8(S->Stem(Utf8ToWide(Word))), Stem) << Code << " " << Word;
    ++Rows;
  }
  // Guards against a truncated data file, with which the loop would pass after checking little or
  // nothing.
  EXPECT_GE(Rows, 60);
}

// A stemmer keeps the stems it worked out: a word met again, in another case or form, or after
// more other words than it keeps, stems as it did the first time.
TEST_F(StemmerRegistry, StemsStayWhenWordsComeBack) {
  RegisterSnowballStemmers();
  std::ifstream In(std::string(QL_TEST_DATA) + "/stems/stems.tsv");
  ASSERT_TRUE(In);
  struct TRow {
    std::string Code, Word, Stem;
  };
  std::vector<TRow> Rows;
  for (std::string Line; std::getline(In, Line);) {
    std::istringstream Fields(Line);
    TRow Row;
    std::getline(Fields, Row.Code, '\t');
    std::getline(Fields, Row.Word, '\t');
    std::getline(Fields, Row.Stem, '\t');
    Rows.push_back(Row);
  }
  ASSERT_GE(Rows.size(), 60u);
  // One stemmer per language, held for the whole test, so that the later rounds meet the stems
  // kept in the earlier ones.
  std::map<std::string, ITmStemmerRef> Stemmers;
  for (const TRow& Row : Rows)
    if (!Stemmers.count(Row.Code)) Stemmers[Row.Code] = StemmerFactory().GetStemmer(Row.Code);
  auto CheckAll = [&](const char* Round) {
    SCOPED_TRACE(Round);
    for (const TRow& Row : Rows) {
      ITmStemmer& S = *Stemmers[Row.Code];
      const WideString Word = Utf8ToWide(Row.Word);
      EXPECT_EQ(WideToUtf8(S.Stem(Word)), Row.Stem) << Row.Code << " " << Row.Word;
      EXPECT_EQ(WideToUtf8(S.Stem(TmUpperCase(Word))), Row.Stem) << Row.Code << " upper-case " << Row.Word;
    }
    // The map holds only languages read from the file, so the file must have French rows, and
    // English ones for the block below.
    ITmStemmer& Fr = *Stemmers["fr"];
    EXPECT_EQ(Fr.Stem(u"param\u00E8tres"), u"parametr");
    EXPECT_EQ(Fr.Stem(u"parame\u0300tres"), u"parametr");
  };
  CheckAll("first");
  CheckAll("again");
  // Many words, as a long import of rare words brings them: twice, with the same stems.
  ITmStemmer& En = *Stemmers["en"];
  // Parallel lists: Stems[I] is what Words[I] gave the first time.
  std::vector<WideString> Words, Stems;
  for (int I = 0; I < 50000; ++I) {
    WideString Word = u"re";
    for (int N = I; N > 0; N /= 26) Word += static_cast<char16_t>(u'a' + N % 26);
    Words.push_back(Word + (I % 2 ? u"ings" : u"ed"));
    Stems.push_back(En.Stem(Words.back()));
  }
  CheckAll("after many other words");
  // ASSERT rather than EXPECT: the first mismatch ends the test instead of printing up to 50000 of
  // them.
  for (size_t I = 0; I < Words.size(); ++I) ASSERT_EQ(En.Stem(Words[I]), Stems[I]) << WideToUtf8(Words[I]);
  // As Snowball's own Python stemmer has them.
  EXPECT_EQ(Words[3] + u" " + Stems[3], u"redings rede");
  EXPECT_EQ(Words[2] + u" " + Stems[2], u"reced rece");
}

TEST_F(StemmerRegistry, SnowballWordCharactersAndForms) {
  RegisterSnowballStemmers();
  ITmStemmerRef En = StemmerFactory().GetStemmer("en");
  ITmStemmerRef Fr = StemmerFactory().GetStemmer("fr");
  ITmStemmerRef Ru = StemmerFactory().GetStemmer("ru");
  ITmStemmerRef Sr = StemmerFactory().GetStemmer("sr");
  // The rows hold plain pointers, so the four references above must outlive the table. An empty
  // expected stem means the word has a character the language's stemmer does not take, such as a
  // digit, another script or a soft hyphen.
  const struct {
    const char* Name;
    ITmStemmer* Stemmer;
    const char16_t* Word;
    const char16_t* Stem;
  } Rows[] = {
      {"UpperCaseWord", En.get(), u"RUNNING", u"run"},
      {"DigitIsNoLetter", En.get(), u"win32", u""},
      {"OtherScript", En.get(), u"\u0444\u0430\u0439\u043B\u044B", u""},
      {"CyrillicInRussian", Ru.get(), u"\u0424\u0430\u0439\u043B\u044B", u"\u0444\u0430\u0439\u043B"},
      {"LatinInRussian", Ru.get(), u"files", u""},
      {"DecomposedAccentAsComposed", Fr.get(), u"param\u0065\u0300tres", u"parametr"},
      {"SerbianLatin", Sr.get(), u"prozori", u"prozor"},
      {"SurrogatePair", En.get(), u"\U0001D400bc", u""},
      {"UnpairedSurrogate", En.get(), u"ab\xD800", u""},
      {"SoftHyphenInside", En.get(), u"print\u00ADing", u""},
      {"Empty", En.get(), u"", u""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(Row.Stemmer->Stem(Row.Word), WideString(Row.Stem));
  }
}

TEST_F(StemmerRegistry, StopWordsOfTheMemory) {
  RegisterSnowballStemmers();
  ITmStemmerRef En = StemmerFactory().GetStemmer("en");
  // Stemmed once before the list exists, so the check after SetStopWords also shows that this
  // earlier result is not given again.
  EXPECT_EQ(En->Stem(u"the"), u"the");
  // A word is a stop word only when its count is above the limit: with 2, "the" (3) is one and
  // "and" (2) is not.
  auto List = std::make_unique<TBlockList>(2);
  List->Add(u"the", 3);
  List->Add(u"and", 2);
  En->SetStopWords(std::move(List));
  EXPECT_EQ(En->Stem(u"The"), u"");
  EXPECT_EQ(En->Stem(u"and"), u"and");
}

// A copy for another thread stems as its original, stop words included, and keeps them when
// the original's change; a change of stop words gives the original a new version.
TEST_F(StemmerRegistry, ACopyStemsAsItsOriginal) {
  RegisterSnowballStemmers();
  // "xx" has no Snowball algorithm, so the neutral stemmer's copy is covered too.
  for (const char* Language : {"en", "ru", "xx"}) {
    SCOPED_TRACE(Language);
    ITmStemmerRef Original = StemmerFactory().GetStemmer(Language);
    auto List = std::make_unique<TBlockList>(2);
    List->Add(u"the", 3);
    Original->SetStopWords(std::move(List));
    // Read after the list is set, since setting it changes the version; copying and stemming must
    // not.
    const uint64_t Version = Original->Version();
    ITmStemmerRef Copy = Original->Copy();
    ASSERT_TRUE(Copy);
    for (const char16_t* Word : {u"The", u"RUNNING", u"files", u"\u0424\u0430\u0439\u043B\u044B", u"win32"})
      EXPECT_EQ(Copy->Stem(Word), Original->Stem(Word)) << WideToUtf8(Word);
    EXPECT_EQ(Original->Version(), Version);
    Original->SetStopWords(nullptr);
    EXPECT_NE(Original->Version(), Version);
    // Russian and neutral stemmers give an empty stem for this Latin word with or without a list,
    // so the English round is the one that shows the copy kept its own.
    EXPECT_EQ(Copy->Stem(u"the"), u"");
  }
}

TEST(TBlockList, ThresholdsAndEntries) {
  TBlockList Counted(2);
  Counted.Add(u"the", 3);
  Counted.Add(u"and", 2);
  EXPECT_TRUE(Counted.IsStopWord(u"the"));
  EXPECT_TRUE(Counted.IsStopWord(u"THE"));
  EXPECT_FALSE(Counted.IsStopWord(u"and"));
  EXPECT_FALSE(Counted.IsStopWord(u"or"));
  // "and" was added second but is at index 0: entries are in word order, not in order of adding.
  EXPECT_EQ(Counted.GetString(0), u"and=2");
  // The first entry of a word decides.
  Counted.Add(u"and", 9);
  EXPECT_FALSE(Counted.IsStopWord(u"and"));
  // A limit of -1 makes a plain word list: counts play no part, and GetString gives the word
  // without "=count".
  TBlockList Plain(-1);
  Plain.Add(u"the", 0);
  Plain.Add(u"and", 0);
  EXPECT_TRUE(Plain.IsStopWord(u"the"));
  EXPECT_TRUE(Plain.IsStopWord(u"and"));
  EXPECT_EQ(Plain.GetString(1), u"the");
}

TEST(TBlockList, SourceLines) {
  // The blank line is skipped and spaces around word and number are dropped, so three entries
  // remain; "and" with 1 stays under the limit of 2.
  const std::vector<WideString> Good = {u"the=3", u"  ", u"of = 5", u"and=1"};
  TBlockList List(2, &Good);
  EXPECT_EQ(List.Count(), 3);
  EXPECT_TRUE(List.IsStopWord(u"of"));
  EXPECT_FALSE(List.IsStopWord(u"and"));
  const struct {
    const char* Name;
    const char16_t* Line;
  } Bad[] = {
      {"NoEquals", u"the"}, {"NoWord", u"=3"}, {"NoCount", u"the="}, {"NotANumber", u"the=three"},
      {"TooBig", u"the=99999999999"},
  };
  for (const auto& Row : Bad) {
    SCOPED_TRACE(Row.Name);
    const std::vector<WideString> Lines = {u"a=1", Row.Line};
    try {
      TBlockList Broken(0, &Lines);
      ADD_FAILURE() << "accepted";
    } catch (const TmException& E) {
      EXPECT_EQ(E.Message(), u"Line 2 of the stop-word list is not of the form word=count: \"" + WideString(Row.Line) + u"\"");
    }
  }
  // A plain word list takes any line as a word.
  const std::vector<WideString> Words = {u"the", u"a=b", u""};
  TBlockList Plain(-1, &Words);
  EXPECT_EQ(Plain.Count(), 2);
  EXPECT_TRUE(Plain.IsStopWord(u"a=b"));
}

// Opens the inherited consonant check to the test, which sets the current word directly instead of
// stemming one.
class Probe : public TTmNeutralStemmer {
 public:
  using TTmNeutralStemmer::TTmNeutralStemmer;
  bool At(const char16_t* Word, int Index) {
    // IsConsonant looks at the stored word, so it has to be set before the call.
    FWord = Word;
    return IsConsonant(Index);
  }
};

// Positions count from 1: in "above", 1 is 'a' and 2 is 'b'. A leading "y", a capital 'A' and an
// accented 'é' all count as consonants.
TEST(TTmStemmer, IsConsonant) {
  Probe P("en");
  EXPECT_FALSE(P.At(u"above", 1));
  EXPECT_TRUE(P.At(u"above", 2));
  EXPECT_TRUE(P.At(u"y", 1));
  EXPECT_TRUE(P.At(u"A", 1));
  EXPECT_TRUE(P.At(u"\u00E9", 1));
}

}  // namespace
