/*
 * Exercises the TMX reader, which hands translations to a callback while it loads a file. Tmx
 * wraps unit markup in a complete document, the fixture's Write puts it in a test folder, and Read
 * loads it and returns the reported variants as UTF-8 text. Options and callbacks have to be set
 * before LoadFromFile, because reporting happens during the load. The tests cover which variants
 * are reported against which native text, what travels with them, and what has been reported when
 * a load is cancelled or raises.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/project_language.h"
#include "core/tmx_file.h"
#include "test_file_bytes.h"

namespace ql {
namespace {

using testfiles::MakeTestFolder;
using testfiles::WriteBytes;

// Holds copies in UTF-8 so that expectations can use plain literals. Read fills it by position, so
// the order of these fields must match the list there.
struct TReport {
  std::string Native, NativeLanguage, Text, Language, Context, UnitNote, UnitStatus, VariantNote, VariantStatus;
};

// Loads File and returns one entry for each OnUnit call. It replaces the callback on Tmx with one
// that refers to this call's local vector, so another load of the same object needs a new
// callback, as a second Read provides. If the load raises, the reports are lost with the vector;
// tests that expect an error set their own callback.
std::vector<TReport> Read(TTmxFile& Tmx, const std::filesystem::path& File, int CancelAfter = -1) {
  std::vector<TReport> Reports;
  Tmx.OnUnit = [&](const TTmxFile::TUnitData& D, bool& Cancel) {
    Reports.push_back({WideToUtf8(D.NativeText), D.NativeLanguage, WideToUtf8(D.Text), D.Language,
                       WideToUtf8(D.Context), WideToUtf8(D.UnitNote), WideToUtf8(D.UnitStatus),
                       WideToUtf8(D.VariantNote), WideToUtf8(D.VariantStatus)});
    // The size is cast to a signed int, so the default of -1 never matches and nothing is
    // cancelled.
    if (static_cast<int>(Reports.size()) == CancelAfter) Cancel = true;
  };
  Tmx.LoadFromFile(File);
  return Reports;
}

std::filesystem::path Fixture(const char* Name) { return std::filesystem::path(QL_TEST_DATA) / "tmx" / Name; }

// The broken-file test searches this text for "UTF-8", "</body>" and "</tmx>" to find where to
// alter or cut it, so those pieces must stay.
std::string Tmx(const std::string& Header, const std::string& Body, const std::string& Version = "1.4") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<tmx version=\"" + Version +
         "\">\n" + Header + "\n<body>\n" + Body + "</body>\n</tmx>\n";
}

// With "en" as the native language this unit gives exactly one report. The broken-file test relies
// on that, and on the length of this text, to work out how many units to expect.
const char* const EnDeUnit =
    "<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"de\"><seg>Oeffnen</seg></tuv></tu>\n";
// The same unit with a context property, which decides whether the first variant is reported when
// the native language is missing.
const char* const EnDeContextUnit =
    "<tu><prop type=\"context\">app.Open</prop><tuv xml:lang=\"en\"><seg>Open</seg></tuv>"
    "<tuv xml:lang=\"de\"><seg>Oeffnen</seg></tuv></tu>\n";

// Googletest builds a new fixture object for each test, so the folder is made anew each time, and
// TearDown runs even after a failed assertion. Write uses one file name, so a test that calls it
// repeatedly works on the same path.
class TmxFileTest : public ::testing::Test {
 protected:
  std::filesystem::path Write(const std::string& Text) {
    const auto Path = Folder / "file.tmx";
    WriteBytes(Path, Text);
    return Path;
  }
  void TearDown() override { testfiles::RemoveTestFolder(Folder); }
  std::filesystem::path Folder = MakeTestFolder("ql_tmx");
};

TEST_F(TmxFileTest, Po2TmxOutputReportsEveryTranslationWithTheSourceAsNative) {
  TTmxFile File;
  File.NativeLanguage = "en";
  const auto Reports = Read(File, Fixture("po2tmx_de.tmx"));
  ASSERT_EQ(Reports.size(), 3u);
  EXPECT_EQ(Reports[0].Native, "Open");
  EXPECT_EQ(Reports[0].Text, "Öffnen");
  EXPECT_EQ(Reports[0].Language, "de_DE");
  EXPECT_EQ(Reports[2].Native, "Tab <b>bold</b> & more");
  EXPECT_EQ(Reports[2].Text, "Reiter <b>fett</b> & mehr");
  EXPECT_EQ(File.Header.CreationTool, u"Translate Toolkit");
  EXPECT_EQ(File.Header.DataType, u"PlainText");
  EXPECT_EQ(File.Header.SrcLang, "en");
  EXPECT_EQ(File.Version, 4);
  // No bit is set, as this file yields no context, note or status.
  EXPECT_EQ(File.FoundData, 0);
  ASSERT_EQ(File.Languages().Count(), 2);
  EXPECT_EQ(File.Languages().GetItem(1)->GetId(), "de_DE");
}

TEST_F(TmxFileTest, NativeLanguageAndContextDecideWhichVariantsAreReported) {
  struct TCase {
    const char* Name;
    const char* Unit;
    const char* NativeLanguage;
    bool ReportSource;
    std::vector<std::string> Expected;  // "native>text@language"
  };
  // A variant in the native language supplies the native text wherever it stands and is not
  // reported itself, so "de" gives "Oeffnen>Open@en". If the native language is absent or not set,
  // the first variant supplies the text instead. That first variant is then reported as well, as
  // "Open>Open@en", on two conditions: the unit has a context and ReportSourceVariant is on.
  const TCase Cases[] = {
      {"NativeFoundReportsOnlyTheOther", EnDeUnit, "en", true, {"Open>Oeffnen@de"}},
      {"NativeMissingWithoutContextSkipsFirst", EnDeUnit, "fi", true, {"Open>Oeffnen@de"}},
      {"NativeMissingWithContextReportsFirstToo", EnDeContextUnit, "fi", true,
       {"Open>Open@en", "Open>Oeffnen@de"}},
      {"SourceVariantOffSkipsFirst", EnDeContextUnit, "fi", false, {"Open>Oeffnen@de"}},
      {"NoNativeLanguageReportsAllButTheFirst", EnDeUnit, "", true, {"Open>Oeffnen@de"}},
      {"NativeSecondBecomesTheNative", EnDeUnit, "de", true, {"Oeffnen>Open@en"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTmxFile File;
    File.NativeLanguage = C.NativeLanguage;
    File.ReportSourceVariant = C.ReportSource;
    std::vector<std::string> Got;
    for (const TReport& R : Read(File, Write(Tmx("<header/>", C.Unit))))
      Got.push_back(R.Native + ">" + R.Text + "@" + R.Language);
    EXPECT_EQ(Got, C.Expected);
  }
}

TEST_F(TmxFileTest, NotesStatusesAndContextsTravelWithTheVariant) {
  // The German variant has two statuses and two segments to show which one wins; the French one
  // has neither note nor status, to show what carries over from the variant before.
  const std::string Unit =
      "<tu><note>unit note</note><prop type=\"status\">tsReady</prop><prop type=\"context\">a.b</prop>"
      "<tuv xml:lang=\"en\"><seg>One</seg></tuv>"
      "<tuv xml:lang=\"de\"><note>de note</note><prop type=\"status\">x</prop><prop type=\"status\">tsQAed</prop>"
      "<seg>first</seg><seg>Eins</seg></tuv>"
      "<tuv xml:lang=\"fr\"><seg>Un</seg></tuv></tu>\n";
  TTmxFile File;
  File.NativeLanguage = "en";
  const auto Reports = Read(File, Write(Tmx("<header/>", Unit)));
  ASSERT_EQ(Reports.size(), 2u);
  EXPECT_EQ(Reports[0].Text, "Eins");  // the last "seg"
  EXPECT_EQ(Reports[0].Context, "a.b");
  EXPECT_EQ(Reports[0].UnitNote, "unit note");
  EXPECT_EQ(Reports[0].UnitStatus, "tsReady");
  EXPECT_EQ(Reports[0].VariantNote, "de note");
  EXPECT_EQ(Reports[0].VariantStatus, "tsQAed");  // the last status property
  // A variant without a note keeps the note of the variant before it.
  EXPECT_EQ(Reports[1].VariantNote, "de note");
  // Unlike the note, the status does not carry over from the German variant.
  EXPECT_EQ(Reports[1].VariantStatus, "");
  // The flags add up over the whole load, one for each kind of extra data met.
  EXPECT_EQ(File.FoundData, tfdContext | tfdNote | tfdStatus);
}

TEST_F(TmxFileTest, SegmentWithInlineElementsIsEmpty) {
  // "Fett" stands between two inline elements. Neither it nor the escaped tags reach the report,
  // yet the variant is still reported, with empty text.
  const std::string Unit =
      "<tu><tuv xml:lang=\"en\"><seg>Plain</seg></tuv><tuv xml:lang=\"de\"><seg><bpt i=\"1\">&lt;b&gt;</bpt>"
      "Fett<ept i=\"1\">&lt;/b&gt;</ept></seg></tuv></tu>\n";
  TTmxFile File;
  File.NativeLanguage = "en";
  const auto Reports = Read(File, Write(Tmx("<header/>", Unit)));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Text, "");
}

TEST_F(TmxFileTest, HeaderVersionAndSegmentTypeFallBack) {
  TTmxFile File;
  // A missing datatype becomes "unknown", "word" is not a segment type that TMX defines and gives
  // 2, and version 2.0 gives 4.
  Read(File, Write(Tmx("<header segtype=\"word\" creationtool=\"x\"/>", "", "2.0")));
  EXPECT_EQ(File.Header.DataType, u"unknown");
  EXPECT_EQ(File.Header.SegType, 2);
  EXPECT_EQ(File.Version, 4);
  // The second load on the same object must replace the header values of the first. An empty
  // datatype that is present stays empty, and "1.1" gives its minor number, 1.
  Read(File, Write(Tmx("<header segtype=\"phrase\" datatype=\"\"/>", "", "1.1")));
  EXPECT_EQ(File.Header.DataType, u"");
  EXPECT_EQ(File.Header.SegType, 3);
  EXPECT_EQ(File.Version, 1);
}

// The part before the first separator is lower-cased and the rest is kept: "sr-Latn-RS" keeps its
// second hyphen and becomes "sr_Latn-RS".
TEST(TmxLanguageCode, OnlyTheFirstSeparatorBecomesAnUnderscore) {
  struct TCase {
    const char* Name;
    const char16_t* Lang;
    const char* Code;
  } Cases[] = {{"UpperCaseWithHyphen", u"EN-US", "en_US"},
               {"LanguageOnlyUpper", u"DE", "de"},
               {"ThreeParts", u"sr-Latn-RS", "sr_Latn-RS"},
               {"UnderscoreSeparator", u"pt_BR", "pt_BR"},
               {"Empty", u"", ""}};
  for (const TCase& C : Cases) EXPECT_EQ(TTmxFile::LanguageCode(C.Lang), C.Code) << C.Name;
}

TEST_F(TmxFileTest, LangAttributeServesWhenXmlLangIsEmpty) {
  TTmxFile File;
  File.NativeLanguage = "en";
  // The second variant has an xml:lang that is present but empty, and its language still comes
  // from lang: "fr-CA" is reported as "fr_CA".
  const auto Reports = Read(File, Write(Tmx("<header/>",
                                            "<tu><tuv lang=\"EN\"><seg>A</seg></tuv>"
                                            "<tuv xml:lang=\"\" lang=\"fr-CA\"><seg>B</seg></tuv></tu>\n",
                                            "1.1")));
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Native, "A");
  EXPECT_EQ(Reports[0].Language, "fr_CA");
}

TEST_F(TmxFileTest, CancelInTheFirstCallStopsAfterThatUnit) {
  TTmxFile File;
  File.NativeLanguage = "en";
  bool LanguagesCalled = false;
  File.OnLanguages = [&](TQlProjectLanguages&) { LanguagesCalled = true; };
  // Three units would give three reports; the cancel set during the first leaves one. OnLanguages
  // has to be called all the same.
  const auto Reports = Read(File, Write(Tmx("<header/>", std::string(EnDeUnit) + EnDeUnit + EnDeUnit)), 1);
  EXPECT_EQ(Reports.size(), 1u);
  EXPECT_TRUE(LanguagesCalled);
}

TEST_F(TmxFileTest, MalformedFileRaisesAfterTheUnitsBeforeTheError) {
  TTmxFile File;
  File.NativeLanguage = "en";
  // The callback is set here and not through Read, because the reports gathered before the
  // exception must outlive it.
  std::vector<TReport> Reports;
  File.OnUnit = [&](const TTmxFile::TUnitData& D, bool&) { TReport R;
    R.Native = WideToUtf8(D.NativeText);
    Reports.push_back(R); };
  // The entity is not declared anywhere, so the parser fails inside the second unit, after the
  // first has been reported.
  const auto Path = Write(Tmx("<header/>", std::string(EnDeUnit) + "<tu><tuv xml:lang=\"de\"><seg>&bogus;</seg></tuv></tu>"));
  EXPECT_THROW(File.LoadFromFile(Path), XMLException);
  EXPECT_EQ(Reports.size(), 1u);
}

// Files broken in the ways files break: each raises with what was wrong, after the whole units
// before the fault; nothing after it is reported, nor a unit the fault cuts.
TEST_F(TmxFileTest, BrokenFilesRaiseAfterTheWholeUnitsBeforeTheFault) {
  const std::string Units = std::string(EnDeUnit) + EnDeUnit;
  // The third unit holds the one "Speichern" in the document, which serves as the place to cut
  // inside a unit.
  const std::string Body = Units + "<tu><tuv xml:lang=\"en\"><seg>Save</seg></tuv><tuv xml:lang=\"de\"><seg>Speichern"
                                   "</seg></tuv></tu>\n";
  const std::string Whole = Tmx("<header/>", Body);
  // The byte D6 is a capital O with umlaut in Latin-1 but starts a two-byte sequence in UTF-8, and
  // the "f" behind it cannot continue one. The literal is split because the hex escape would
  // otherwise take in the "ff" that follows.
  const std::string Latin1Unit = "<tu><tuv xml:lang=\"en\"><seg>Open</seg></tuv><tuv xml:lang=\"de\"><seg>\xD6" "ffnen"
                                 "</seg></tuv></tu>\n";
  std::string Utf16Declared = Whole;
  // Just the declared name changes; the bytes of the file remain UTF-8.
  Utf16Declared.replace(Utf16Declared.find("UTF-8"), 5, "UTF-16");
  // A file past 64 KiB, so that the bad bytes lie in a later block of the reader.
  std::string Padding;
  while (Padding.size() < 70000) Padding += EnDeUnit;
  // A cut after the last unit still raises, with all three units reported. For the bad byte in a
  // later block the expected count is the padding's size divided by the length of EnDeUnit, since
  // the padding is whole copies of it. The same Latin-1 unit loads without error when the
  // declaration names ISO-8859-1.
  struct TCase {
    const char* Name;
    std::string Text;
    size_t Reported;        // units reported (each of these reports one variant)
    const char* Message;    // part of the error's message; nullptr: no error
  } const Cases[] = {
      {"whole_file", Whole, 3, nullptr},
      {"cut_inside_a_unit", Whole.substr(0, Whole.find("Speichern") + 4), 2, "cut short"},
      {"cut_between_units", Whole.substr(0, Whole.find("</body>")), 3, "cut short"},
      {"cut_inside_an_end_tag", Whole.substr(0, Whole.find("</tmx>") + 3), 3, "cut short"},
      {"declared_utf16_written_in_utf8", Utf16Declared, 0, "declares the encoding \"UTF-16\""},
      {"latin1_bytes_in_utf8", Tmx("<header/>", Units + Latin1Unit + EnDeUnit), 2, "are not UTF-8"},
      {"latin1_bytes_after_a_block", Tmx("<header/>", Padding + Latin1Unit), Padding.size() / std::strlen(EnDeUnit),
       "are not UTF-8"},
      {"latin1_declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tmx version=\"1.4\"><header/><body>" +
                              Latin1Unit + "</body></tmx>", 1, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTmxFile File;
    File.NativeLanguage = "en";
    std::vector<std::string> Texts;
    File.OnUnit = [&](const TTmxFile::TUnitData& D, bool&) { Texts.push_back(WideToUtf8(D.Text)); };
    // Stays empty when nothing is thrown, so the checks after the try block serve both the rows
    // that expect an error and those that don't.
    WideString Message;
    try {
      File.LoadFromFile(Write(C.Text));
    } catch (const XMLException& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Texts.size(), C.Reported);
    // UnitsRead must be right after an exception too, and must leave out the unit that the fault
    // cuts.
    EXPECT_EQ(File.UnitsRead, static_cast<int>(C.Reported));
    if (C.Message)
      EXPECT_NE(WideToUtf8(Message).find(C.Message), std::string::npos) << WideToUtf8(Message);
    else
      EXPECT_TRUE(Message.empty()) << WideToUtf8(Message);
    for (const std::string& T : Texts) EXPECT_NE(T, "Speicher") << "a unit the file ends inside";
  }
}

TEST_F(TmxFileTest, ExternalDtdIsNeverLoaded) {
  TTmxFile File;
  File.NativeLanguage = "en";
  // The DTD names a file beside the TMX that would define the entity; it must stay unread.
  WriteBytes(Folder / "evil.dtd", "<!ENTITY secret \"leaked\">");
  // Written out here and not built with Tmx, because the DOCTYPE has to name the DTD that lies in
  // the same folder as the file.
  const std::string Text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE tmx SYSTEM \"evil.dtd\">\n<tmx version=\"1.4\"><header/><body>"
      "<tu><tuv xml:lang=\"en\"><seg>A</seg></tuv><tuv xml:lang=\"de\"><seg>x&secret;</seg></tuv></tu></body></tmx>";
  std::vector<std::string> Texts;
  File.OnUnit = [&](const TTmxFile::TUnitData& D, bool&) { Texts.push_back(WideToUtf8(D.Text)); };
  // A load that raises and one that succeeds are both accepted; in either case no reported text
  // may contain the entity's value.
  try {
    File.LoadFromFile(Write(Text));
  } catch (const XMLException&) {
  }
  for (const std::string& T : Texts) EXPECT_EQ(T.find("leaked"), std::string::npos);
}

}  // namespace
}  // namespace ql
