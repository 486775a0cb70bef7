/*
 * Checks how a segment cuts its text into words at separators, gets a stem for each word from its
 * stemmer, and joins the distinct stems into sorted, comma-separated text. SetText does all of
 * this, and the word and stem getters read the result. OnWord can stop the work part-way, and
 * TakeSplit with AdoptSplit moves a finished split to another segment. The fixture fills the
 * shared stemmer factory before each of its tests and empties it afterwards, so stemmers are
 * fetched inside the test. Two echo stemmers hand words back as stems, which shows quoting and
 * ordering without any language rules.
 */
#include <gtest/gtest.h>

#include "tm/tm_segments.h"

using namespace ql;

namespace {

class Segments : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStemmerFactory();
    RegisterSnowballStemmers();
  }
  void TearDown() override { ResetStemmerFactory(); }

  // Joins the words with "|", itself one of the default separators, so with those no word can
  // contain it and the joined text is unambiguous.
  static WideString Words(const TTmSegment& S) {
    WideString Result;
    for (int I = 0; I < S.WordCount(); ++I) Result += (I ? u"|" : u"") + S.WordText(I);
    return Result;
  }
};

TEST_F(Segments, WordsAndStemsInSeveralLanguages) {
  // A word with a character outside the stemmer's letters is kept as a word but gives no stem:
  // "x+y=z" is one word, since + and = do not separate, and its stem list is empty.
  const struct {
    const char* Name;
    const char* Language;
    const char16_t* Text;
    const char16_t* Words;
    // Stems are listed in sorted order, not in text order, and each once: "Print printing PRINTED"
    // is three words and the single stem "print".
    const char16_t* Stems;
  } Rows[] = {
      {"EnglishSentence", "en", u"Open the file.", u"Open|the|file", u"file,open,the"},
      {"Hyphen", "en", u"e-mail", u"e|mail", u"e,mail"},
      {"OperatorsJoin", "en", u"x+y=z", u"x+y=z", u""},
      {"SeparatorRuns", "en", u"  ..Save,, all!! ", u"Save|all", u"all,save"},
      {"SameStemOnce", "en", u"Print printing PRINTED", u"Print|printing|PRINTED", u"print"},
      {"GermanCompound", "de", u"Die Dateien werden gespeichert.", u"Die|Dateien|werden|gespeichert",
       u"datei,die,gespeichert,werd"},
      {"French", "fr", u"Ouvrir les fichiers récents", u"Ouvrir|les|fichiers|récents", u"fichi,le,ouvr,récent"},
      {"Russian", "ru", u"Открыть файлы", u"Открыть|файлы", u"откр,файл"},
      {"Finnish", "fi", u"Tallenna tiedostot", u"Tallenna|tiedostot", u"tallen,tiedosto"},
      {"JapaneseNoSpaces", "ja", u"ファイルを開く。", u"ファイルを開く。", u""},
      {"ChineseWithAsciiComma", "zh", u"打开文件,保存", u"打开文件|保存", u""},
      {"ThaiNoSpaces", "th", u"เปิดไฟล์", u"เปิดไฟล์", u""},
      {"HebrewRightToLeft", "he", u"פתח קובץ", u"פתח|קובץ", u""},
      {"SoftHyphenSplits", "en", u"print\u00ADing", u"print|ing", u"ing,print"},
      {"CombiningMarkStays", "fr", u"re\u0301cents", u"re\u0301cents", u"récent"},
      {"SurrogatePairs", "en", u"\U0001F600 smile", u"\U0001F600|smile", u"smile"},
      {"QuotedStem", "en", u"don't", u"don|t", u"don,t"},
      {"OnlySeparators", "en", u" .,;:!? ", u"", u""},
      {"Empty", "en", u"", u"", u""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TTmSegment S(StemmerFactory().GetStemmer(Row.Language));
    S.SetText(Row.Text);
    EXPECT_EQ(Words(S), WideString(Row.Words));
    EXPECT_EQ(S.GetStemsText(), WideString(Row.Stems));
  }
}

TEST_F(Segments, NeutralStemmerGivesNoStems) {
  TTmSegment S(std::make_shared<TTmNeutralStemmer>("xx"));
  S.SetText(u"Open the file");
  EXPECT_EQ(S.WordCount(), 3);
  EXPECT_EQ(S.Word(2).Stem(), u"");
  EXPECT_EQ(S.GetStemCount(), 0);
  // A segment may have no stemmer at all; it then acts as with the neutral one and simply has no
  // stems.
  TTmSegment None(nullptr);
  None.SetText(u"Open the file");
  EXPECT_EQ(None.GetStemCount(), 0);
}

TEST_F(Segments, WordEventStopsAtTheSecondWord) {
  TTmSegment S(StemmerFactory().GetStemmer("en"));
  S.SetText(u"keep these stems");
  ASSERT_EQ(S.GetStemsText(), u"keep,stem,these");
  std::vector<double> Progress;
  S.OnWord = [&](TTmBaseSegment*, const WideString&, double P) {
    Progress.push_back(P);
    // True for the first word and false for the second, so the third is never reached. The two
    // words stay, but the stems are still those of the text before.
    return Progress.size() < 2;
  };
  S.SetText(u"open all files");
  EXPECT_EQ(S.WordCount(), 2);
  EXPECT_EQ(S.GetStemsText(), u"keep,stem,these");
  // Progress is the position after the word and its separator, divided by the length of 14: "open
  // " ends at 5 and "open all " at 9.
  EXPECT_EQ(Progress, (std::vector<double>{5.0 / 14.0, 9.0 / 14.0}));
  // The last word is reported with the progress 1 and its answer is not used.
  Progress.clear();
  S.OnWord = [&](TTmBaseSegment*, const WideString&, double P) {
    Progress.push_back(P);
    // This answers false exactly at the last word. The stems are renewed all the same, so a stop
    // there is ignored.
    return P < 1.0 ? true : false;
  };
  S.SetText(u"open files");
  EXPECT_EQ(Progress.back(), 1.0);
  EXPECT_EQ(S.GetStemsText(), u"file,open");
}

TEST_F(Segments, StemsTextQuoting) {
  // A stemmer that returns its words as they are shows the quoting rules.
  class Echo : public TTmStemmer {
   public:
    Echo() : TTmStemmer("en") {}
    void Initialize() override {
      std::vector<char16_t> All;
      // Every character below the surrogates counts as a letter, so words with spaces, commas or
      // tabs get a stem too.
      for (char16_t C = 1; C < 0xD800; ++C) All.push_back(C);
      SetWordChars(std::move(All));
    }
   protected:
    void ReleaseTables() override {}
    void GetResult(WideString& Stem) override { Stem = FWord; }
    void DoStem() override {}
  };
  auto Stemmer = std::make_shared<Echo>();
  Stemmer->Initialize();
  TTmSeparators Separators;
  // With "|" as the only separator, the characters that call for quoting stay inside the words.
  Separators.Add(u'|');
  TTmSegment S(Stemmer, &Separators);
  S.SetText(u"plain|say \"hi\"|a,b|tab\there|Plain");
  // A stem with a comma, a quote or a tab is put in quotes, and quotes inside it are doubled.
  // Sorting goes by the stem without its quotes, and "Plain" merges with "plain".
  EXPECT_EQ(S.GetStemsText(), u"\"a,b\",plain,\"say \"\"hi\"\"\",\"tab\there\"");
}

TEST(TmSeparators, TheListedCharacters) {
  const TTmSeparators& S = DefaultSeparators();
  EXPECT_EQ(S.Count(), 85);
  // Looping over a literal also visits its closing zero character, which the test on C skips here
  // and in the next line.
  for (char16_t C : u"$+<=>^`~0aZ\u00A0\u3002\u2015\u2047") EXPECT_FALSE(C && S.Contains(C)) << int(C);
  for (char16_t C : u"\t\n\r !\"#%&'()*,-./:;?@[\\]_{|}\u00AD\u2016\u2029\u2030\u2046") EXPECT_TRUE(!C || S.Contains(C)) << int(C);
  TTmSegment Own(nullptr);
  EXPECT_EQ(Own.Separators().Chars(), S.Chars());
}

TEST(TWCharSet, Factory) {
  auto En = TWCharSetFactory::Create("en");
  // The set lists 26 characters, yet Contains accepts both q and Q, so case is settled in the
  // lookup and not by listing both forms.
  EXPECT_EQ(En->Chars().size(), 26u);
  EXPECT_TRUE(En->Contains(u'q'));
  EXPECT_TRUE(En->Contains(u'Q'));
  EXPECT_FALSE(En->Contains(u'1'));
  auto EnUs = TWCharSetFactory::Create("en_US");
  // A name with a country part gets no letters of its language, only a single zero character.
  EXPECT_EQ(EnUs->Chars(), std::vector<WideChar>{0});
}

}  // namespace

namespace {

// Gives every word without surrogates its lower-cased self as its stem.
class TEchoStemmer : public TTmStemmer {
 public:
  TEchoStemmer() : TTmStemmer("en") {}
  void Initialize() override {
    std::vector<char16_t> All;
    // The counter is wider than the characters it makes: a char16_t would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (char32_t C = 1; C <= 0xFFFF; ++C)
      if (C < 0xD800 || C > 0xDFFF) All.push_back(static_cast<char16_t>(C));
    SetWordChars(All);
  }

 protected:
  void ReleaseTables() override {}
  void GetResult(WideString& Stem) override { Stem = FWord; }
  void DoStem() override {}
};

TEST_F(Segments, StemsEqualUnderTheLocaleCountOnceTheFirstKept) {
  auto Stemmer = std::make_shared<TEchoStemmer>();
  Stemmer->Initialize();
  // Stems are compared by the rules of the locale, under which the ligature U+FB01 equals "fi" and
  // full-width letters equal plain ones. The spelling met first is the one listed.
  const struct {
    const char* Name;
    const char16_t* Text;
    const char16_t* Stems;
  } Rows[] = {
      {"LigatureAfterLetters", u"file \uFB01le", u"file"},
      {"LettersAfterLigature", u"\uFB01le file", u"\uFB01le"},
      {"FullWidthFirst", u"\uFF41\uFF42 ab AB", u"\uFF41\uFF42"},
      {"ReverseOrder", u"zeta eta delta gamma beta alpha", u"alpha,beta,delta,eta,gamma,zeta"},
      {"RepeatsEverywhere", u"b a c b d a e c f", u"a,b,c,d,e,f"},
      {"PrefixesSortFirst", u"abc ab abcd a", u"a,ab,abc,abcd"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TTmSegment S(Stemmer);
    S.SetText(Row.Text);
    EXPECT_EQ(S.GetStemsText(), WideString(Row.Stems));
  }
}

TEST_F(Segments, WordObjectsCarryTextAndStem) {
  ITmStemmerRef Stemmer = StemmerFactory().GetStemmer("en");
  TTmSegment S(Stemmer);
  // The no-break space is trimmed from a word's ends, not split at.
  S.SetText(u"  Printing\u00A0files,\u00A0PRINTED\u00A0 files ");
  ASSERT_EQ(Words(S), u"Printing\u00A0files|PRINTED|files");
  // The no-break space inside the first word is not an English letter, so that word has no stem.
  const WideString Expected[][2] = {{u"Printing\u00A0files", u""}, {u"PRINTED", u"print"}, {u"files", u"file"}};
  for (int I = 0; I < S.WordCount(); ++I) {
    SCOPED_TRACE(I);
    TTmWord& Word = S.Word(I);
    EXPECT_EQ(&S.Word(I), &Word);
    EXPECT_EQ(Word.Text(), Expected[I][0]);
    EXPECT_EQ(Word.Stem(), Expected[I][1]);
    EXPECT_EQ(Word.Stemmer(), Stemmer);
    EXPECT_EQ(Word.WordCount(), 0);
    // A word set again stems as its segment did.
    Word.SetText(u"opened");
    // Setting a word's text stems that word alone: the segment's list further down is still
    // "file,print", without "open".
    EXPECT_EQ(Word.Stem(), u"open");
  }
  EXPECT_EQ(S.GetStemsText(), u"file,print");
}

// A split taken out of one segment and taken over by another is the split that one makes.
TEST_F(Segments, ASplitTakenOverIsTheSplitMade) {
  const WideString Text = u"Printing files, PRINTED \u0444\u0430\u0439\u043B\u044B files";
  TTmSegment Maker(StemmerFactory().GetStemmer("en")), Taker(StemmerFactory().GetStemmer("en")),
      Own(StemmerFactory().GetStemmer("en"));
  Maker.SetText(Text);
  // The taker starts with a text of its own, so the checks also show that adopting replaces its
  // words and stems.
  Taker.SetText(u"Something else");
  Taker.AdoptSplit(Maker.TakeSplit());
  Own.SetText(Text);
  EXPECT_EQ(Taker.Text(), Text);
  EXPECT_EQ(Words(Taker), Words(Own));
  EXPECT_EQ(Taker.GetStemsText(), Own.GetStemsText());
  EXPECT_EQ(Taker.Word(2).Stem(), u"print");
  // Words taken over answer with the stemmer of the segment that now holds them.
  EXPECT_EQ(Taker.Word(2).Stemmer(), Taker.Stemmer());
  // The maker is left as a segment without text.
  EXPECT_EQ(Maker.Text(), u"");
  EXPECT_EQ(Maker.WordCount(), 0);
  EXPECT_EQ(Maker.GetStemCount(), 0);
}

}  // namespace
