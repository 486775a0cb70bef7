/*
 * Checks what a project language derives from its id, what it writes to and reads from XML, and
 * how setters, copies, comparison and the language list behave. Names, code page and numeric ids
 * come from the language tables unless a field says otherwise, and writing leaves out what the id
 * alone would give back. Some setters remake the names and raise the change event while others
 * stay silent, so the tests count events and look at the names after each step. Most cases start
 * from an id string or a short XML element.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/project_language.h"
#include "core/pseudo_translation.h"
#include "core/streams.h"
#include "core/tests/test_xml_support.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// The language element has to be a child of the root, hence the wrapper. Unless the root has
// exactly one child, nothing is read and the language comes back as it was created.
std::unique_ptr<TQlProjectLanguage> Read(const std::string& Xml) {
  TQlXmlFile File;
  TMemoryStream In("<wrap>" + Xml + "</wrap>");
  File.LoadFromStream(In);
  auto Language = QlCreate<TQlProjectLanguage>();
  if (File.Root() && File.Root()->GetChildCount() == 1) Language->ReadFromTag(*File.Root()->GetChild(0));
  return Language;
}

}  // namespace

TEST(ProjectLanguage, ElementWithIdOnlyReadsFullAndWritesBackIdOnly) {
  for (const char* Id : {"zh_TW", "sr_SP.lat", "es__MOD", "de_DE", "ar_SA", "no_NO_NYNORSK", "de"}) {
    auto L = Read(std::string("<lang id=\"") + Id + "\"/>");
    EXPECT_EQ(L->GetId(), Id);
    EXPECT_FALSE(L->LocalizedName.empty()) << Id;
    // The names were filled in from the id, yet they must not be written: only what differs from
    // the id's defaults belongs in the file.
    EXPECT_EQ(xmltest::SavedXml(*L, u"lang"), std::string("<lang id=\"") + Id + "\"/>\n");
  }
  auto L = Read("<lang id=\"zh_TW\"/>");
  EXPECT_EQ(L->GetLanguage(), "zh");
  EXPECT_EQ(L->Country, "TW");
  EXPECT_EQ(L->GetScript(), scChineseTraditional);
  EXPECT_EQ(WideToUtf8(L->LocalizedName), "Chinese, Traditional (Taiwan)");
  EXPECT_EQ(L->GetCodePage(), 950) << "the code page of the row's charset";
  EXPECT_EQ(L->GetWinCode(), "CH") << "two letters of CHT";
  EXPECT_EQ(L->Primary, 0x04);
  // The sublanguage sits above the ten bits of the primary language: 1 * 1024 + 4 = 0x0404.
  EXPECT_EQ(L->GetLangId(), 0x0404);
  EXPECT_EQ(WideToUtf8(L->NativeName), "\u4E2D\u6587 (\u53F0\u7063)") << "the locale's own names";
}

TEST(ProjectLanguage, AttributeOrderAndDefaults) {
  auto L = TQlProjectLanguage::CreateCode("de_DE");
  // Written in decimal, so 0x0C appears as primary="12".
  L->Primary = 0x0C;
  L->CodePage = 1250;
  L->SetWinCode("DEU");
  L->LocalizedName = u"Deutsch";
  L->LocalizedVariant = "Var";
  L->NativeName = u"D";
  L->NativeVariant = u"v";
  L->Font->SetName(u"Tahoma");
  L->Font->SetSize(8.4);
  // Index 5 is written as over50; entries left at their defaults do not appear.
  L->Test->Expansion[5] = 25;
  const std::string Xml = xmltest::SavedXml(*L, u"lang");
  EXPECT_EQ(Xml,
            "<lang id=\"de_DE\" primary=\"12\" codepage=\"1250\" wincode=\"DEU\" localized=\"Deutsch\" "
            "localizedvar=\"Var\" native=\"D\" nativevar=\"v\" fontname=\"Tahoma\" fontsize=\"8\">\n"
            "  <test over50=\"25\"/>\n"
            "</lang>\n");
  auto Back = Read(Xml);
  // The file holds the whole number 8 for 8.4, so the original is set to 8 before the two are
  // compared.
  L->Font->SetSize(8);
  EXPECT_TRUE(Back->Equals(*L)) << "all but the font's fraction comes back";
  EXPECT_EQ(Back->GetLanguage(), "de");

  L->CodePage = 0;
  EXPECT_EQ(xmltest::SavedXml(*L, u"lang").find("codepage"), std::string::npos) << "a code page of 0 is never written";
  L->Font->SetName(u"");
  L->Font->SetSize(0);
  EXPECT_EQ(xmltest::SavedXml(*L, u"lang").find("font"), std::string::npos) << "the default font is not written";
  L->Font->SetSize(9);
  EXPECT_NE(xmltest::SavedXml(*L, u"lang").find(" fontsize=\"9\""), std::string::npos);
  EXPECT_EQ(xmltest::SavedXml(*L, u"lang").find("fontname"), std::string::npos) << "an empty name is left out as any default";
}

TEST(ProjectLanguage, LanguageNoRowKnowsAlwaysWritesPrimary) {
  auto L = Read("<lang id=\"xx\"/>");
  // With no table row to supply the number, even a primary of 0 is written, and a second read and
  // write must give the same text.
  EXPECT_EQ(L->GetPrimaryLanguage(), 0);
  EXPECT_EQ(xmltest::SavedXml(*L, u"lang"), "<lang id=\"xx\" primary=\"0\"/>\n");
  EXPECT_EQ(xmltest::SavedXml(*Read(xmltest::SavedXml(*L, u"lang")), u"lang"), xmltest::SavedXml(*L, u"lang"));
}

TEST(ProjectLanguage, EmptyCodeIsTheNativeLanguage) {
  auto L = QlCreate<TQlProjectLanguage>();
  EXPECT_TRUE(L->IsEmpty());
  EXPECT_EQ(WideToUtf8(L->GetEnglishName()), "Native");
  EXPECT_EQ(WideToUtf8(L->GetNativeName()), "Native");
  // Created this way the language has its names stored in the fields, while the one above is asked
  // through its getters.
  auto Applied = TQlProjectLanguage::CreateFull("", 0, "");
  EXPECT_EQ(WideToUtf8(Applied->LocalizedName), "Native");
  EXPECT_EQ(WideToUtf8(Applied->NativeName), "Native");
}

TEST(ProjectLanguage, SpecificNames) {
  // A script suffix turns into a full code where the tables have one: zh.tra becomes zh_TW, but
  // az.lat is plain az. Codes without a suffix stay as they are.
  struct TCase {
    const char* Id;
    const char* Specific;
  } Cases[] = {
      {"zh.sim", "zh_CN"}, {"zh.tra", "zh_TW"}, {"az.lat", "az"}, {"az.cyr", "az_AZ_CYR"},
      {"uz.cyr", "uz_UZ_CYR"}, {"de", "de"}, {"de_AT", "de_AT"}, {"zh_SG", "zh_SG"},
  };
  for (const auto& C : Cases) EXPECT_EQ(TQlProjectLanguage::CreateCode(C.Id)->GetSpecificName(), C.Specific) << C.Id;
}

TEST(ProjectLanguage, SettersAndEvents) {
  auto L = TQlProjectLanguage::CreateCode("de_DE");
  int Events = 0;
  L->OnChange = [&](TQlCulture*) { ++Events; };
  // Going from "DE" to empty is a change and raises one event. Setting an empty country again
  // changes nothing, so the count stays at 1.
  L->SetCountry(" AT");
  EXPECT_EQ(L->Country, "") << "a code that begins with a blank counts as empty";
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(WideToUtf8(L->LocalizedName), "German") << "names follow outside an update";
  L->SetCountry("");
  EXPECT_EQ(Events, 1) << "no event without a change";
  L->SetLanguage("fr");
  EXPECT_EQ(WideToUtf8(L->LocalizedName), "French");
  EXPECT_EQ(L->GetScript(), scLatin);

  auto Silent = TQlProjectLanguage::CreateCode("de_DE");
  Silent->OnChange = [&](TQlCulture*) { ++Events; };
  Events = 0;
  // Sublanguage 3 of German is Austria, so the number is turned into a country code.
  Silent->SetSubLanguage(3);
  EXPECT_EQ(Silent->Country, "AT");
  Silent->SetPrimaryLanguage(0x0C);
  EXPECT_EQ(Silent->GetLanguage(), "fr");
  // A number that the tables know becomes a language code and the explicit field stays 0; only an
  // unknown one, such as 0x3FF below, is kept as a number.
  EXPECT_EQ(Silent->Primary, 0);
  Silent->SetPrimaryLanguage(0x3FF);
  EXPECT_EQ(Silent->Primary, 0x3FF) << "no row has the id";
  EXPECT_EQ(WideToUtf8(Silent->LocalizedName), "German (Germany)") << "silent setters leave the names";
  EXPECT_EQ(Events, 0);

  // Clears the explicit number left by the step above before a whole id is set.
  Silent->Primary = 0;
  Silent->SetLangId(0x0404);
  EXPECT_EQ(Silent->GetLanguage(), "zh");
  EXPECT_EQ(Silent->Country, "TW");
  EXPECT_EQ(Silent->GetScript(), scChineseTraditional);
  EXPECT_EQ(Silent->Font->Script, scChineseTraditional);
  // Here the sublanguage part is 0, so the country taken from the previous id has to be emptied.
  Silent->SetLangId(0x0007);
  EXPECT_EQ(Silent->GetLanguage(), "de");
  EXPECT_EQ(Silent->Country, "");
  // Neither part is in the tables, so both become decimal text: 0x3FF is 1023 and the upper part
  // is 5.
  Silent->SetLangId(0x3FF | (5 << 10));
  EXPECT_EQ(Silent->GetLanguage(), "1023");
  EXPECT_EQ(Silent->Country, "5");
}

TEST(ProjectLanguage, EqualityCopiesAndOrder) {
  auto A = TQlProjectLanguage::CreateFull("de", scLatin, "DE");
  auto B = TQlProjectLanguage::CreateFull("xx", scLatin, "DE");
  // Names and code page are made alike so that the language code is the only difference left.
  B->LocalizedName = A->LocalizedName;
  B->NativeName = A->NativeName;
  A->CodePage = B->CodePage = 1252;
  EXPECT_TRUE(A->Equals(*B)) << "the language code takes no part";
  // The test settings do count in the comparison, unlike the code.
  B->Test->Expansion[4] = 31;
  EXPECT_FALSE(A->Equals(*B));

  B->Stored = false;
  auto C = B->CloneLanguage();
  EXPECT_TRUE(C->Equals(*B));
  EXPECT_TRUE(C->Stored) << "Stored is not copied";
  EXPECT_EQ(C->GetLanguage(), "xx");

  // The order follows the localized name, so "b" comes after "a" although the codes are "de" and
  // "xx".
  A->LocalizedName = u"b";
  B->LocalizedName = u"a";
  EXPECT_GT(A->Compare(*B), 0);
  C->Clear();
  EXPECT_TRUE(C->LocalizedName.empty());
  EXPECT_EQ(C->Test->Expansion[4], 31) << "clear leaves the test settings";
}

TEST(ProjectLanguage, RightToLeft) {
  EXPECT_EQ(TQlProjectLanguage::CreateCode("ar_SA")->GetBiDiMode(), 1);
  EXPECT_TRUE(TQlProjectLanguage::CreateCode("he_IL")->IsRightToLeft());
  EXPECT_FALSE(TQlProjectLanguage::CreateCode("de_DE")->IsRightToLeftLayout());
}

TEST(ProjectLanguages, AddAndFind) {
  TQlProjectLanguages List;
  TQlProjectLanguage* German = List.AddId("de");
  EXPECT_EQ(List.Count(), 1);
  auto Same = TQlProjectLanguage::CreateCode("de");
  // With true, an equal entry already in the list is returned and nothing is added. With false the
  // list grows by a copy, so the caller keeps its own object.
  EXPECT_EQ(List.Add(*Same, true), German);
  EXPECT_EQ(List.Count(), 1);
  TQlProjectLanguage* Copy = List.Add(*Same, false);
  EXPECT_NE(Copy, Same.get());
  EXPECT_EQ(List.Count(), 2);

  // Without an exact match being asked for, "de_AT" falls back to the entry "de"; the exact search
  // returns -1. Serbian has no entry to fall back to in either case.
  EXPECT_EQ(List.IndexOfId("de_AT", false), 0);
  EXPECT_EQ(List.IndexOfId("de_AT", true), -1);
  EXPECT_EQ(List.IndexOfId("de", true), 0);
  EXPECT_EQ(List.IndexOfId("sr_SP.lat", false), -1);
  EXPECT_EQ(List.GetItem(1)->GetId(), "de");
}

// The id follows every change of the fields it comes from, asked again and again as grids ask it,
// and two languages of the same fields answer the same.
TEST(ProjectLanguage, IdFollowsEachChangeOfItsFields) {
  auto L = TQlProjectLanguage::CreateCode("de_DE");
  // Each step builds on the one before, so their order matters. The id is the sublanguage times
  // 1024 plus the primary language: Austria gives 3 * 1024 + 7 = 0x0C07, and an explicit 5 gives
  // 0x1407.
  const struct {
    const char* Name;
    std::function<void(TQlProjectLanguage&)> Change;
    int Id;
  } Steps[] = {
      {"as made", [](TQlProjectLanguage&) {}, 0x0407},
      {"another country", [](TQlProjectLanguage& X) { X.Country = "AT"; }, 0x0C07},
      {"an explicit sublanguage", [](TQlProjectLanguage& X) { X.Sub = 5; }, 0x1407},
      {"the sublanguage back to the table's", [](TQlProjectLanguage& X) { X.Sub = 0; }, 0x0C07},
      {"an explicit primary language", [](TQlProjectLanguage& X) { X.Primary = 0x0C; }, 0x000C},
      {"the primary back to the table's", [](TQlProjectLanguage& X) { X.Primary = 0; }, 0x0C07},
      {"another language", [](TQlProjectLanguage& X) { X.SetLanguage("fr"); X.Country = "FR"; }, 0x040C},
      {"the first again", [](TQlProjectLanguage& X) { X.SetLanguage("de"); X.Country = "DE"; }, 0x0407},
  };
  for (const auto& S : Steps) {
    S.Change(*L);
    // The steps write the fields directly, without a setter that could announce the change. Asking
    // three times shows that repeated calls neither return an earlier step's id nor drift.
    for (int Again = 0; Again < 3; ++Again) EXPECT_EQ(L->GetLangId(), S.Id) << S.Name;
    const auto Same = TQlProjectLanguage::CreateFull(L->GetLanguage(), L->GetScript(), L->Country);
    // CreateFull takes no explicit numbers, so a fresh language can be compared only while both
    // fields are 0.
    if (L->Primary == 0 && L->Sub == 0) {
      EXPECT_EQ(Same->GetLangId(), S.Id) << S.Name;
    }
  }
}

TEST(ProjectLanguage, AnElementReadOverALanguageGivesItTheNamesOfItsOwnId) {
  const struct {
    const char* First;
    const char* Second;
    const char* Localized;  // nullptr: the second id's own
    const char* Native;
  } Cases[] = {
      {"<lang id=\"de_DE\"/>", "<lang id=\"fr_FR\"/>", nullptr, nullptr},
      {"<lang id=\"de_DE\" localized=\"L\" native=\"N\"/>", "<lang id=\"fr_FR\"/>", nullptr, nullptr},
      {"<lang id=\"de_DE\"/>", "<lang id=\"fr_FR\" localized=\"F\"/>", "F", nullptr},
      {"<lang id=\"de_DE\"/>", "<lang id=\"de_DE\" native=\"D\"/>", nullptr, "D"},
      {"<lang id=\"zh_TW\"/>", "<lang id=\"sr_SP.lat\"/>", nullptr, nullptr},
      {"<lang id=\"ar_SA\"/>", "<lang id=\"xx\"/>", nullptr, nullptr},
  };
  // The second element is read into an object that already has the first one's names. Any name the
  // second leaves out must come from its own id and not stay behind from the first.
  for (const auto& C : Cases) {
    auto L = Read(C.First);
    TQlXmlFile File;
    TMemoryStream In(std::string("<wrap>") + C.Second + "</wrap>");
    File.LoadFromStream(In);
    L->ReadFromTag(*File.Root()->GetChild(0));
    // A new object read from the bare id supplies the expected names, so the table above lists
    // only those given in the XML.
    const auto Fresh = Read(std::string("<lang id=\"") + L->GetId() + "\"/>");
    EXPECT_EQ(WideToUtf8(L->LocalizedName), C.Localized ? C.Localized : WideToUtf8(Fresh->LocalizedName)) << C.Second;
    EXPECT_EQ(WideToUtf8(L->NativeName), C.Native ? C.Native : WideToUtf8(Fresh->NativeName)) << C.Second;
    EXPECT_EQ(Fresh->LocalizedName, Fresh->GetEnglishName()) << C.Second;
    EXPECT_EQ(Fresh->NativeName, Fresh->GetNativeName()) << C.Second;
    // Once read, a change of id makes the names it lacks again.
    L->LocalizedName.clear();
    L->NativeName.clear();
    L->SetId("it_IT");
    EXPECT_EQ(WideToUtf8(L->LocalizedName), "Italian (Italy)") << C.Second;
    EXPECT_EQ(L->NativeName, L->GetNativeName()) << C.Second;
  }
}
