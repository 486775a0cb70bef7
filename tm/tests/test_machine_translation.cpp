/*
 * Checks how a text is stripped before machine translation and dressed again after it, how the
 * PTAPI translator opens its engine and picks a direction, and how a list of translators selects,
 * counts and is stored as XML. No real engine is loaded: the fixture replaces the library loader,
 * and the translator finds the functions of FakeEngine by name. A test sets the fake's static
 * fields, calls the translator and then reads back what reached the engine. That state, the loader
 * and the class registry are shared by the whole process, so SetUp must set them afresh before
 * each fixture test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/project_language.h"
#include "tm/machine_translation.h"
#include "tm/tests/tm_test_support.h"
#include "tm/translation_memories.h"

using namespace ql;
using namespace ql::tmtest;

TEST(MachineTranslationText, Prepare) {
  struct Row {
    const char16_t* Text;
    bool Trim;
    const char16_t* Expected;
  };
  // With Trim, outer spaces, a closing colon and two or three closing dots go, but four dots stay,
  // and so does a colon when the text has another. Just the first accelerator mark is dropped
  // ("A&b&c" gives "Ab&c"); "&&" and a mark with nothing after it are kept.
  const Row Rows[] = {
      {u"&Open...", true, u"Open"},
      {u"Save &&As:", true, u"Save &&As"},
      {u"a: b:", true, u"a: b:"},
      {u"File&", true, u"File&"},
      {u"A&b&c", true, u"Ab&c"},
      {u"  Print..  ", true, u"Print"},
      {u"  Print..  ", false, u"  Print..  "},
      {u"Wait....", true, u"Wait...."},
      {u"", true, u""},
      {u"&", true, u"&"},
      {u":", true, u""},
  };
  for (const Row& R : Rows)
    EXPECT_EQ(PrepareTextForMachineTranslation(R.Text, R.Trim), R.Expected) << WideToUtf8(R.Text);
}

TEST(MachineTranslationText, Restore) {
  struct Row {
    const char16_t* Source;
    const char16_t* Translation;
    const char16_t* Expected;
  };
  // What the source had and the translation lacks is put back. The mark goes before a letter in
  // parentheses if there is one, else to the front, and a translation with its own mark or leading
  // space keeps it. Closing dots are added without counting those present: "Plus.." with three
  // more ends in five.
  const Row Rows[] = {
      {u"&Open...", u"Ouvrir", u"&Ouvrir..."},
      {u"&File", u"Datei (F)", u"Datei (&F)"},
      {u"&File", u"Datei", u"&Datei"},
      {u"&File", u"Da&tei", u"Da&tei"},
      {u"&a", u"(", u"&("},
      {u"  Name:", u"Nom", u"  Nom:"},
      {u"  Name", u" Nom", u" Nom"},
      {u"Name \t", u"Nom", u"Nom \t"},
      {u"More..", u"Plus", u"Plus.."},
      {u"More...", u"Plus..", u"Plus....."},
      {u"x", u"", u""},
  };
  for (const Row& R : Rows)
    EXPECT_EQ(RestoreMachineTranslatedText(R.Source, R.Translation), R.Expected) << WideToUtf8(R.Source);
}

namespace {

// A stand-in for the engine library: entry points that record their calls.
struct FakeEngine {
  // The entry points are plain functions with no object to work on, so their state has to be
  // static, and all translators in a test share it.
  static inline bool Loadable = true;
  static inline std::set<std::string> Missing;
  static inline int32_t Directions[8];
  static inline int Code = 0;
  static inline std::string Output;
  static inline std::string LastInput;
  static inline int LastDirection = -1;
  static inline int Inits = 0;
  static inline int Closes = 0;

  static void Reset(std::initializer_list<int> Installed) {
    Loadable = true;
    Missing.clear();
    for (int32_t& D : Directions) D = 8;
    for (int I : Installed) Directions[I] = I;
    Code = 0;
    Output.clear();
    LastInput.clear();
    LastDirection = -1;
    Inits = Closes = 0;
  }
  static int Init(int, const char*, int) { return ++Inits, 0; }
  static int GetDirs(int32_t* D) { return std::memcpy(D, Directions, sizeof(Directions)), 0; }
  static int Translate(int Direction, const char* Source, char* Out, char*) {
    LastInput = Source;
    LastDirection = Direction;
    // strncpy fills up to 2047 bytes with zeros after a short text, so the caller's buffer needs
    // that room even for an empty one.
    std::strncpy(Out, Output.c_str(), 2047);
    return Code;
  }
  static int Close() { return ++Closes, 0; }
};

class FakeLibrary : public IPtEngineLibrary {
 public:
  void* FindEntry(const char* Name) override {
    // Looked up first, so a test can take away one entry point while the others are still found.
    if (FakeEngine::Missing.count(Name)) return nullptr;
    const std::string N = Name;
    if (N == "PTAPIInit") return reinterpret_cast<void*>(&FakeEngine::Init);
    if (N == "PTAPIGetInstTransDirs") return reinterpret_cast<void*>(&FakeEngine::GetDirs);
    if (N == "PTAPITranslateSentenceT") return reinterpret_cast<void*>(&FakeEngine::Translate);
    if (N == "PTAPIClose") return reinterpret_cast<void*>(&FakeEngine::Close);
    return nullptr;
  }
};

class MachineTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeEngine::Reset({1});
    PtLibraryLoader() = [](const char* Name) -> std::unique_ptr<IPtEngineLibrary> {
      EXPECT_STREQ(Name, "PTApi.dll");
      if (!FakeEngine::Loadable) return nullptr;
      return std::make_unique<FakeLibrary>();
    };
    ResetClassRegistry();
    RegisterMachineTranslators();
  }
  void TearDown() override {
    ResetPtLibraryLoader();
    ResetClassRegistry();
  }

  // Returns a text even when nothing is raised, so a missing exception shows up as a failed
  // comparison.
  static std::string MessageOf(const std::function<void()>& Action) {
    try {
      Action();
    } catch (const Exception& E) {
      return WideToUtf8(E.Message());
    }
    return "no exception";
  }

  std::unique_ptr<TQlProjectLanguage> En = TQlProjectLanguage::CreateCode("en_US");
  std::unique_ptr<TQlProjectLanguage> De = TQlProjectLanguage::CreateCode("de_DE");
  std::unique_ptr<TQlProjectLanguage> Fr = TQlProjectLanguage::CreateCode("fr_FR");
};

}  // namespace

TEST_F(MachineTranslation, SelectingPairs) {
  TPtMachineTranslator T;
  EXPECT_FALSE(T.IsOpen());
  EXPECT_TRUE(T.SupportsPair(*En, *De));
  EXPECT_TRUE(T.IsOpen()) << "asking opens the engine";
  EXPECT_EQ(FakeEngine::Inits, 1);
  EXPECT_FALSE(T.SupportsPair(*De, *En)) << "entry 0 is above 7";
  EXPECT_FALSE(T.SupportsPair(*En, *Fr));
  T.SelectPair(*En, *De);
  EXPECT_EQ(T.GetDirection(), ptdEnglishGerman);
  // SupportsPair answers false to both of these pairs; the messages tell them apart. English to
  // French has no direction at all, German to English has one that is not installed.
  EXPECT_EQ(MessageOf([&] { T.SelectPair(*En, *Fr); }), "en_US to fr_FR translation is not supported");
  EXPECT_EQ(MessageOf([&] { T.SelectPair(*De, *En); }), "Translation direction ptdGermanEnglish has not been installed");

  // Reset also zeroes the counters while T is still open, so the single close counted below is
  // Other's.
  FakeEngine::Reset({1, 2, 5});
  TPtMachineTranslator Other;
  std::vector<TLanguagePair> Pairs;
  Other.GetLanguagePairs(Pairs);
  ASSERT_EQ(Pairs.size(), 2u) << "a reserved direction offers no pair";
  EXPECT_EQ(Pairs[0].Source + ">" + Pairs[0].Target, "en>de");
  EXPECT_EQ(Pairs[1].Source + ">" + Pairs[1].Target, "de>fr");
  Other.Close();
  EXPECT_EQ(FakeEngine::Closes, 1);
  EXPECT_FALSE(Other.IsOpen());
}

TEST_F(MachineTranslation, ResultCodes) {
  struct Row {
    int Code;
    const char* Output;     // code page 1252
    const char16_t* Result;  // nullptr: raises
  };
  // In the first row "&Open..." goes out as "Open", comes back as "Öffnen" in code page 1252 and
  // gets its mark and dots again. An empty output stays empty, and code 5 raises although there is
  // output.
  const Row Rows[] = {
      {0, "\xD6" "ffnen", u"&Öffnen..."},
      {1020, "Ouvrir", u"&Ouvrir..."},
      {42, "Aprire", u"&Aprire..."},
      {42, "", u""},
      {0, "", u""},
      {5, "ignored", nullptr},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Code);
    TPtMachineTranslator T;
    T.Open();
    T.SelectPair(*En, *De);
    FakeEngine::Code = R.Code;
    FakeEngine::Output = R.Output;
    if (R.Result) {
      EXPECT_EQ(T.Translate(u"&Open..."), R.Result);
      EXPECT_EQ(FakeEngine::LastInput, "Open");
      EXPECT_EQ(FakeEngine::LastDirection, ptdEnglishGerman);
    } else {
      EXPECT_EQ(MessageOf([&] { T.Translate(u"&Open..."); }), "Translation error 5 with translation \"&Open...\"");
    }
  }
  // The text goes to the engine in code page 1252.
  FakeEngine::Code = 0;
  // Neither opened nor given a pair, so Translate has to open the engine itself.
  TPtMachineTranslator T;
  T.Translate(u" Größe: ");
  EXPECT_EQ(FakeEngine::LastInput, "Gr\xF6\xDF" "e");
}

TEST_F(MachineTranslation, MissingEngine) {
  FakeEngine::Loadable = false;
  TPtMachineTranslator T;
  EXPECT_EQ(MessageOf([&] { T.SupportsPair(*En, *De); }), "No PTAPI DLL \"PTApi.dll\" found!");
  // The same translator is used again: a failed opening leaves it closed and able to try once
  // more.
  FakeEngine::Loadable = true;
  FakeEngine::Missing = {"PTAPIGetInstTransDirs"};
  EXPECT_EQ(MessageOf([&] { T.Open(); }), "PTAPI DLL does not contain PTAPIGetInstTransDirs function!");
  EXPECT_FALSE(T.IsOpen());
  FakeEngine::Missing = {"PTAPITranslateSentenceT"};
  EXPECT_EQ(MessageOf([&] { T.Translate(u"x"); }), "PTAPI DLL does not contain PTAPITranslateSentenceT function!");
}

TEST_F(MachineTranslation, TranslatorList) {
  TMachineTranslators List;
  auto* Off = List.Add(QlCreate<TPtMachineTranslator>());
  Off->Enabled = false;
  List.Add(QlCreate<TPtMachineTranslator>());
  EXPECT_EQ(List.Translate(u"x"), u"") << "nothing active yet";
  EXPECT_TRUE(List.SupportsPair(*En, *De));
  EXPECT_FALSE(Off->IsOpen()) << "a disabled translator is not asked";
  List.Select(*En, *De);
  EXPECT_EQ(List.GetActiveIndex(), 1);
  FakeEngine::Output = "Datei";
  EXPECT_EQ(List.Translate(u"&File"), u"&Datei");
  FakeEngine::Output = "";
  EXPECT_EQ(List.Translate(u"&File"), u"");
  EXPECT_EQ(List.GetTranslationCount(), 1) << "only non-empty results count";
  List.ResetCount();
  EXPECT_EQ(List.GetTranslationCount(), 0);
  // A pair that no translator takes clears the active one without an error, where SelectPair of
  // the translator itself raises.
  List.Select(*En, *Fr);
  EXPECT_EQ(List.GetActiveIndex(), -1);
  EXPECT_FALSE(List.SupportsPair(*En, *Fr));
}

TEST_F(MachineTranslation, StoredForm) {
  TMachineTranslators List;
  List.Add(QlCreate<TPtMachineTranslator>());
  List.Add(QlCreate<TPtMachineTranslator>())->Enabled = false;
  const std::string Xml = WriteXml(List, u"mts");
  EXPECT_EQ(Xml,
            "<mts>\n"
            "  <item name=\"TPtMachineTranslator\"/>\n"
            "  <item name=\"TPtMachineTranslator\" enabled=\"0\"/>\n"
            "</mts>\n");
  TMachineTranslators Back;
  RoundTrip(List, Back, u"mts");
  ASSERT_EQ(Back.GetCount(), 2);
  EXPECT_TRUE(Back.GetItem(0)->Enabled);
  EXPECT_FALSE(Back.GetItem(1)->Enabled);

  // Makes the fourth item below name a known class that is not a translator, so it is passed over
  // for its type and not for an unknown name.
  ClassRegistry().Register<TTranslationMemory>();
  auto File = ParseXml(
      "<mts><item name=\"TUnknownTranslator\"/><item/><item name=\"\"/><item name=\"TTranslationMemory\"/>"
      "<other name=\"TPtMachineTranslator\"/><item name=\"TPtMachineTranslator\" enabled=\"0\"/></mts>");
  // Back already holds two translators, so the one accepted item becomes number 2.
  Back.ReadFromTag(*File->Root());
  ASSERT_EQ(Back.GetCount(), 3) << "only the last item is a translator; reading appends";
  EXPECT_FALSE(Back.GetItem(2)->Enabled);

  ResetClassRegistry();
  TMachineTranslators Unregistered;
  Unregistered.ReadFromTag(*ParseXml(Xml)->Root());
  EXPECT_EQ(Unregistered.GetCount(), 0) << "no registered class: an empty list, no error";
}
