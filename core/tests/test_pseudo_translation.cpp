#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/code_pages.h"
#include "core/format_items.h"
#include "core/locale_tables.h"
#include "core/pseudo_translation.h"
#include "core/streams.h"
#include "core/tests/test_xml_support.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// Wraps the XML in an outer element because an object at its defaults is saved as an empty-element
// tag, which the file reader does not take as a root. The parsed file ends with this function, so
// Object has to hold its own values by then.
void Load(TQlXmlObject& Object, const std::string& Xml) {
  TQlXmlFile File;
  TMemoryStream In("<wrap>" + Xml + "</wrap>");
  File.LoadFromStream(In);
  // A failed ASSERT returns from this helper alone; the calling test runs on with Object as it
  // was.
  ASSERT_NE(File.Root(), nullptr);
  ASSERT_EQ(File.Root()->GetChildCount(), 1);
  Object.ReadFromTag(*File.Root()->GetChild(0));
}

// Far-east code-page flags set for one test and restored afterwards.
struct TFarEastScope {
  // Initialised before the constructor body runs, so it holds the flags as they were before the
  // change.
  TFarEastCodePages Saved = FarEastCodePages();
  explicit TFarEastScope(bool Installed) { FarEastCodePages() = {Installed, Installed, Installed, Installed}; }
  // Runs on early returns too, so a failed ASSERT cannot leave the flags changed for later tests.
  ~TFarEastScope() { FarEastCodePages() = Saved; }
};

struct TCase {
  const char* Name;
  std::function<void(TQlTest&)> Setup;
  uint8_t Script;
  const char16_t* Text;
  TFormatItemsParser Parser;  // nullptr: no format items
  const char16_t* Expected;
};

}  // namespace

TEST(PseudoTranslation, MakeTestTranslation) {
  auto Pseudo = [](TQlTest& T) { T.TestType = ttPseudo; };
  // Replaces the whole option set, defaults included, while Pseudo above keeps the defaults. The
  // options are copied into a set of their own because an initializer_list does not keep its
  // elements alive until Setup is called.
  auto Only = [](std::initializer_list<TQlTestOption> Options) {
    return [Set = TQlTestOptions(Options)](TQlTest& T) {
      T.TestType = ttPseudo;
      T.Options = Set;
    };
  };
  // With the flags off, the Japanese and Korean rows expect fixed letters; with them on, the
  // result goes through a code page, as the next test shows.
  TFarEastScope NoFarEastCodePages(false);
  // Expansion counts the braces: "Open" grows by 8 characters, 2 braces, 5 underscores and the X.
  // A lone "a" grows by 2, "_X"; braces use up both, yet the X is still added, giving "{aX}". The
  // long text has 62 characters, and 20 percent of that is 12: 11 underscores and the X. In the
  // cover rows "Save %s" gives 7 dots without a parser, but 5 dots and the untouched "%s" with
  // one.
  const TCase Cases[] = {
      {"none keeps the text", [](TQlTest&) {}, scLatin, u"Open", nullptr, u"Open"},
      {"latin defaults: diacritics, braces", Pseudo, scLatin, u"Open", nullptr, u"{\u00D6p\u00EAn}"},
      {"expanded, braces counted", [](TQlTest& T) { T.TestType = ttPseudo, T.Options.Include(toExpand); }, scLatin,
       u"Open", nullptr, u"{\u00D6p\u00EAn_____X}"},
      {"one character, expand only", Only({toExpand}), scLatin, u"a", nullptr, u"a_X"},
      {"braces leave no room: the last char only", Only({toExpand, toEnclose}), scLatin, u"a", nullptr, u"{aX}"},
      {"over 50 characters: 20 percent", Only({toExpand}),
       scLatin, u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz", nullptr,
       u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz___________X"},
      {"alternate case", Only({toAlternateCase}), scLatin, u"abcd \u00E9\u00C9", nullptr, u"AbCd \u00E9\u00C9"},
      {"upper case keeps format items", Only({toUpperCase}), scLatin, u"a %s b", &TQlFormatItems::ParseC,
       u"A %s B"},
      {"diacritics keep format items", Pseudo, scLatin, u"Save %d files", &TQlFormatItems::ParseC,
       u"{S\u00E4v\u00EA %d f\u00EFl\u00EAs}"},
      {"greek maps letters without diacritic", Only({}), scGreek, u"ab AB", nullptr, u"\u03B1\u03B2 \u0391\u0392"},
      {"cyrillic", Only({}), scCyrillic, u"ab Z", nullptr, u"\u0430\u0431 \u0429"},
      {"other scripts get no diacritics", Pseudo, scThai, u"Open", nullptr, u"{Open}"},
      {"arabic", Pseudo, scArabic, u"az AZ %s", &TQlFormatItems::ParseC, u"\u0621\u063A \u0621\u063A %s"},
      {"hebrew", Pseudo, scHebrew, u"b", nullptr, u"\u05D1"},
      {"far east ignores the other options", Pseudo, scJapanese, u"Open", nullptr,
       u"\u304E\u304F\u3044\u304D"},
      {"korean", Pseudo, scKorean, u"a", nullptr, u"\uAC00"},
      {"double byte", [](TQlTest& T) { T.TestType = ttPseudo, T.DoubleByte = true; }, scJapanese, u"A1_ %d",
       &TQlFormatItems::ParseC, u"\uFF21\uFF11\uFF3F %d"},
      {"cover", [](TQlTest& T) { T.TestType = ttCover; }, scLatin, u"Save %s", nullptr, u"......."},
      {"cover keeps format items", [](TQlTest& T) { T.TestType = ttCover; }, scLatin, u"Save %s",
       &TQlFormatItems::ParseC, u".....%s"},
      {"minimum skips the accelerator", [](TQlTest& T) { T.TestType = ttMinimum; }, scLatin, u"&File", nullptr, u"F"},
      {"minimum of a lone ampersand", [](TQlTest& T) { T.TestType = ttMinimum; }, scLatin, u"&", nullptr, u"&"},
      {"minimum of an empty text", [](TQlTest& T) { T.TestType = ttMinimum; }, scLatin, u"", nullptr, u""},
      {"minimum reduction text", [](TQlTest& T) { T.TestType = ttMinimum, T.ReductionText = u"~"; }, scLatin,
       u"File", nullptr, u"~"},
      {"minimum keeps texts with format items", [](TQlTest& T) { T.TestType = ttMinimum; }, scLatin, u"%d files",
       &TQlFormatItems::ParseC, u"%d files"},
  };
  for (const auto& C : Cases) {
    TQlTest Test;
    C.Setup(Test);
    TQlFormatItems Items;
    if (C.Parser) C.Parser(Items, C.Text);
    // Both sides are compared as UTF-8, which keeps failure messages readable.
    EXPECT_EQ(WideToUtf8(Test.MakeTestTranslation(C.Text, C.Script, C.Parser ? &Items : nullptr)),
              WideToUtf8(C.Expected))
        << C.Name;
  }
}

TEST(PseudoTranslation, FarEastLeadBytesWhenTheCodePageIsInstalled) {
  TFarEastScope Installed(true);
  TQlTest Test(ttPseudo);
  // Letters get the lead byte, other ASCII stays, bytes of 128 and above are dropped.
  ASSERT_EQ(AnsiToWide("\x90" "A-", 932).size(), 2u) << "code page 932 converts here";
  EXPECT_EQ(Test.MakeTestTranslation(u"A-\u00E9", scJapanese), AnsiToWide("\x90" "A-", 932));
  EXPECT_EQ(Test.MakeTestTranslation(u"b", scChineseSimplified), AnsiToWide("\xB0" "b", 936));
}

TEST(PseudoTranslation, HugeStoredExpansionIsCapped) {
  TQlTest Test(ttPseudo);
  Test.Options = {toExpand};
  // A text of three characters takes its expansion from entry 0. Multiplying 3 by this value
  // already exceeds a 32-bit int.
  Test.Expansion[0] = 2000000000;
  WideString Result = Test.MakeTestTranslation(u"abc", scLatin);
  // The sum is the text, the capped filler and the closing X; expansion is the sole option set, so
  // no braces add to it.
  EXPECT_EQ(Result.size(), 3u + static_cast<size_t>(MaxTestExpansion) + 1u);
  EXPECT_EQ(Result.back(), u'X');
}

TEST(PseudoTranslation, Xml) {
  TQlTest Fresh;
  EXPECT_TRUE(Fresh.IsDefault());
  EXPECT_EQ(xmltest::SavedXml(Fresh, u"test"), "<test/>\n");

  TQlTest Changed;
  Changed.Expansion[4] = 31;
  EXPECT_FALSE(Changed.IsDefault()) << "from31to50 alone makes the settings differ";
  Changed.TestType = ttPseudo;
  // Against the defaults this adds toExpand and drops toDiacritic, while toEnclose stays on. The
  // XML below therefore has expand="1" and diacritic="0" but no attribute for the braces.
  Changed.Options = {toExpand, toEnclose};
  Changed.ReductionText = u"<r>";
  Changed.DoubleByte = true;
  Changed.LastChar = '!';
  EXPECT_EQ(xmltest::SavedXml(Changed, u"test"),
            "<test type=\"ttPseudo\" reductionchar=\"&lt;r&gt;\" expand=\"1\" diacritic=\"0\" from31to50=\"31\" "
            "lastchar=\"!\" doublebyte=\"1\"/>\n");

  TQlTest Read;
  Load(Read, xmltest::SavedXml(Changed, u"test"));
  EXPECT_TRUE(Read.Equals(Changed));

  // Starts from values that differ from the defaults, so the checks show which ones a sparse
  // element resets and which it keeps.
  TQlTest Partial(ttCover);
  Partial.Options = {toUpperCase};
  Partial.ReplaceChar = u'#';
  Load(Partial, "<test alternatecase=\"1\"/>");
  EXPECT_EQ(Partial.TestType, ttCover) << "the type's default is the current type";
  EXPECT_EQ(Partial.Options, TQlTestOptions({toEnclose, toAlternateCase, toDiacritic}))
      << "options are cleared, then each read with its default";
  EXPECT_EQ(Partial.ReplaceChar, u'.');
}
