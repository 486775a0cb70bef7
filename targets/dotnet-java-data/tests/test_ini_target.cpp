/*
 * Runs TIniTarget over ini files in the test's own folder and checks the rows it reads and the
 * files it writes. A document is made with its target languages, a target is added for a file, the
 * scan turns keys into rows, translations are set by language index, and the build writes a copy
 * into a subfolder named after the language. Rows are compared as "section|key|native" lines,
 * built files byte by byte. Settings that shape the rows, such as the encoding or the key filter,
 * have to be set before the scan, and language encodings before the build.
 */
#include <map>

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/ini_target.h"

namespace ql::dnjdtest {

namespace {

// The golden rows with each native replaced by its translation where Translations has one.
std::string Localized(const std::string& Golden, const std::map<std::string, std::string>& Translations) {
  std::istringstream In(Golden);
  std::string Line, Out;
  while (std::getline(In, Line)) {
    // Only the first two bars count, so a native may hold bars of its own. With Title translated,
    // "Main|Title|Example Application" becomes "Main|Title|Esimerkkisovellus". The section is not
    // looked at: a key of the same name in two sections is replaced in both.
    const size_t First = Line.find('|');
    const size_t Second = Line.find('|', First + 1);
    const std::string Name = Line.substr(First + 1, Second - First - 1);
    const auto It = Translations.find(Name);
    Out += It == Translations.end() ? Line : Line.substr(0, Second + 1) + It->second;
    Out += "\n";
  }
  return Out;
}

}  // namespace

class IniTarget : public DnjdTest {
 protected:
  // Adds and scans in one step, so it suits tests that need no setting before the scan; the others
  // call AddTarget and ScanAll themselves.
  TIniTarget* ScanFile(TDocument& Document, const AnsiString& File) {
    TIniTarget* Target = AddTarget<TIniTarget>(Document, File);
    ScanAll(Document);
    return Target;
  }
};

TEST_F(IniTarget, ScansFixturesIntoSectionsAndRows) {
  for (const char* Name : {"app", "utf8bom"}) {
    SCOPED_TRACE(Name);
    auto Document = NewDocument({});
    TIniTarget* Target = ScanFile(*Document, CopyData(std::string("ini/") + Name + ".ini"));
    EXPECT_EQ(Dump(*Target), ReadBytes(DataPath(std::string("ini/") + Name + ".rows")));
    EXPECT_TRUE(Errors().empty());
  }
}

TEST_F(IniTarget, BuildsTwoLanguagesThatReadBackWithTheTranslations) {
  const AnsiString File = CopyData("ini/app.ini");
  auto Document = NewDocument({"fi", "de"});
  TIniTarget* Target = ScanFile(*Document, File);
  const std::map<std::string, std::string> Fi = {{"Title", "Esimerkkisovellus"}, {"Other", "Toinen osio"}};
  const std::map<std::string, std::string> De = {{"Title", "Beispielanwendung"},
                                                 {"Key With Space", "Wert mit Leerzeichen "}};
  // The index follows the order given to NewDocument: 0 is "fi", 1 is "de". Each language leaves
  // out a key the other translates, so the fallback to the native is tested too.
  for (const auto& [Name, Text] : Fi) Translate(FindRow(*Target, Utf8ToWide(Name)), 0, Utf8ToWide(Text));
  for (const auto& [Name, Text] : De) Translate(FindRow(*Target, Utf8ToWide(Name)), 1, Utf8ToWide(Text));
  // -1 builds both languages in one call; the tests that pass 0 build the language at that index.
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty());

  const std::string Golden = ReadBytes(DataPath("ini/app.rows"));
  for (const auto& [Id, Translations] : {std::pair{"fi", Fi}, std::pair{"de", De}}) {
    SCOPED_TRACE(Id);
    const fs::path Built = Folder / Id / "app.ini";
    ASSERT_TRUE(fs::exists(Built));
    // A fresh document without languages, so the rows can only come from the built file.
    auto Second = NewDocument({});
    TIniTarget* Reread = ScanFile(*Second, Built.string());
    EXPECT_EQ(Dump(*Reread), Localized(Golden, Translations));
  }
  // Lines the scan does not touch keep their place: the "de" copy differs from the original in
  // the two translated values only.
  std::string Expected = ReadBytes(DataPath("ini/app.ini"));
  // 19 and 26 are the lengths of the replaced texts, the second with its trailing space. If the
  // fixture no longer held a text, find would give npos and replace would throw, so the test
  // cannot pass by accident.
  Expected.replace(Expected.find("Example Application"), 19, "Beispielanwendung");
  Expected.replace(Expected.find("Value with trailing space "), 26, "Wert mit Leerzeichen ");
  EXPECT_EQ(ReadBytes(Folder / "de" / "app.ini"), Expected);
}

// An ini value has no escape for a line break: a translation's breaks go out as spaces, so that
// the keys after it stay in their section, and the build says which row it changed.
TEST_F(IniTarget, LineBreaksOfATranslationAreWrittenAsSpacesAndSaid) {
  const AnsiString File = CopyData("ini/app.ini");
  auto Document = NewDocument({"de"});
  TIniTarget* Target = ScanFile(*Document, File);
  // Written as it is, "[Other]" would begin a line and be read as a section header. The "\r\n"
  // pair gives one space, not two.
  Translate(FindRow(*Target, u"Title"), 0, u"Beispiel\r\n[Other]\nAnwendung");
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(Errors().empty());
  const std::string Built = ReadBytes(Folder / "de" / "app.ini");
  EXPECT_NE(Built.find("Title=Beispiel [Other] Anwendung\n"), std::string::npos) << Built;
  std::vector<std::string> Warnings;
  for (int I = 0; I < Task->Log().Count(); ++I)
    if (Task->Log().GetValue(I) == lkWarning) Warnings.push_back(WideToUtf8(Task->Log().GetString(I)));
  // Stops the test here on any other count, since the next check reads Warnings[0].
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_NE(Warnings[0].find("[Main] Title: "), std::string::npos) << Warnings[0];
  auto Second = NewDocument({});
  TIniTarget* Reread = ScanFile(*Second, (Folder / "de" / "app.ini").string());
  EXPECT_EQ(WideToUtf8(FindRow(*Reread, u"Title")->GetNative()->GetText()), "Beispiel [Other] Anwendung");
}

TEST_F(IniTarget, UntranslatedBuildIsByteIdentical) {
  for (const char* Name : {"app.ini", "utf8bom.ini"}) {
    SCOPED_TRACE(Name);
    const AnsiString File = CopyData(std::string("ini/") + Name);
    auto Document = NewDocument({"fr"});
    TIniTarget* Target = ScanFile(*Document, File);
    // The byte-order mark is kept when the language's file is UTF-8 too.
    if (std::string(Name) == "utf8bom.ini") Target->SetLanguageEncoding("fr", "utf-8");
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty());
    EXPECT_EQ(ReadBytes(Folder / "fr" / Name), ReadBytes(DataPath(std::string("ini/") + Name)));
  }
}

// A file named "gbk" holds GBK: what GBK adds to GB2312 (镕 E946, 丂 8140, 乗 815C whose trail
// byte is a backslash) is read, and written into the copy, as its own bytes; "gb2312" (936) is
// GBK already.
TEST_F(IniTarget, GbkFileKeepsWhatGbkAddsToGb2312) {
  // Trail bytes are escaped even where they are plain characters: an F typed after \xE9 would be
  // taken into the hex escape.
  const std::string Native = "\xD6\xD0\xCE\xC4 \xE9\x46\x81\x40\x81\x5C";  // 中文 镕丂乗
  const std::string Translated = "\x83\xD0\xE9\x46";                        // 冃镕
  for (const char* Encoding : {"gbk", "gb2312"}) {
    SCOPED_TRACE(Encoding);
    const fs::path File = Folder / (std::string(Encoding) + ".ini");
    WriteBytes(File, "[Main]\r\nTitle=" + Native + "\r\nOther=x\r\n");
    auto Document = NewDocument({"de"});
    TIniTarget* Target = AddTarget<TIniTarget>(*Document, File.string());
    // The target's encoding is for reading the original, the language's for writing the copy; both
    // are set so that each direction is tested.
    Target->SetEncoding(Encoding);
    Target->SetLanguageEncoding("de", Encoding);
    ScanAll(*Document);
    TRow* Row = FindRow(*Target, u"Title");
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->GetNative()->GetText(), u"中文 镕丂乗");
    Translate(Row, 0, u"冃镕");
    BuildDocument(*Document, Target, 0);
    // The streamed Errors()[0] is evaluated only when the assertion fails, that is when the list
    // has an entry.
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_EQ(ReadBytes(Folder / "de" / File.filename()), "[Main]\r\nTitle=" + Translated + "\r\nOther=x\r\n");
  }
}

TEST_F(IniTarget, LastLineGetsALineBreakAndBlankLinesStay) {
  // The last line has no line break; the copy ends it with "\r\n", like the lines before it.
  WriteBytes(Folder / "short.ini", "[A]\r\n\r\nk=v");
  auto Document = NewDocument({"fr"});
  TIniTarget* Target = ScanFile(*Document, InFolder("short.ini"));
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(Folder / "fr" / "short.ini"), "[A]\r\n\r\nk=v\r\n");
}

TEST_F(IniTarget, WhiteSpaceAfterTheEqualSign) {
  for (const bool Ignore : {true, false}) {
    SCOPED_TRACE(Ignore);
    WriteBytes(Folder / "ws.ini", "[S]\nkey =  value \n");
    auto Document = NewDocument({"fr"});
    TIniTarget* Target = AddTarget<TIniTarget>(*Document, InFolder("ws.ini"));
    Target->SetIgnoreWhiteSpaces(Ignore);
    ScanAll(*Document);
    // Only the blanks after the equal sign are affected: the trailing one stays in the native
    // either way, and the one before the sign is never part of the key.
    EXPECT_EQ(Dump(*Target), Ignore ? "S|key|value \n" : "S|key|  value \n");
    Translate(FindRow(*Target, u"key"), 0, u"arvo");
    BuildDocument(*Document, Target, 0);
    // Ignored blanks are not part of the value, so they stay in front of the translation;
    // otherwise they belong to the native and are replaced with it.
    EXPECT_EQ(ReadBytes(Folder / "fr" / "ws.ini"), Ignore ? "[S]\nkey =  arvo\n" : "[S]\nkey =arvo\n");
  }
}

TEST_F(IniTarget, KeyFilterChoosesTheRows) {
  struct {
    const char* Name;
    // Section and key pairs; a row is made when at least one pair matches. The rows keep the order
    // of the file, not of the pairs, as the "both" case shows.
    std::vector<std::pair<const char16_t*, const char16_t*>> Keys;
    const char* Rows;
  } const Cases[] = {
      {"no filter", {}, "A|x|1x\nA|y|1y\nB|x|2x\n"},
      {"empty section matches every section", {{u"", u"x"}}, "A|x|1x\nB|x|2x\n"},
      {"empty key matches the whole section", {{u"A", u""}}, "A|x|1x\nA|y|1y\n"},
      {"both", {{u"B", u"x"}, {u"A", u"y"}}, "A|y|1y\nB|x|2x\n"},
      {"case counts", {{u"a", u"x"}}, ""},
      {"nothing matches", {{u"C", u""}}, ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WriteBytes(Folder / "k.ini", "[A]\nx=1x\ny=1y\n[B]\nx=2x\n");
    auto Document = NewDocument({"fr"});
    TIniTarget* Target = AddTarget<TIniTarget>(*Document, InFolder("k.ini"));
    for (const auto& [Section, Key] : Case.Keys) Target->GetKeys().AddPair(Section, Key);
    ScanAll(*Document);
    EXPECT_EQ(Dump(*Target), Case.Rows);
    BuildDocument(*Document, Target, 0);
    EXPECT_EQ(ReadBytes(Folder / "fr" / "k.ini"), "[A]\nx=1x\ny=1y\n[B]\nx=2x\n") << "filtered values stay";
  }
}

TEST_F(IniTarget, SectionWithoutClosingBracketStopsTheScan) {
  WriteBytes(Folder / "bad.ini", "[A]\nx=one\n[B\ny=two\n");
  auto Document = NewDocument({});
  TIniTarget* Target = ScanFile(*Document, InFolder("bad.ini"));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("Invalid ini file: Missing ] character at line 3"), std::string::npos) << Errors()[0];
  EXPECT_EQ(Dump(*Target), "A|x|one\n") << "rows made before it stay";
}

TEST_F(IniTarget, KeysWithoutNameAndEmptySectionsMakeNoRows) {
  WriteBytes(Folder / "odd.ini", "[]\na=one\n[S]\n=value\n  =x\nb=two\n");
  auto Document = NewDocument({"fr"});
  TIniTarget* Target = ScanFile(*Document, InFolder("odd.ini"));
  EXPECT_TRUE(Errors().empty());
  // a=one has an empty section name, and "=value" and "  =x" have no key name, blanks not counting
  // as one. The build still writes these lines back.
  EXPECT_EQ(Dump(*Target), "S|b|two\n");
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(Folder / "fr" / "odd.ini"), "[]\na=one\n[S]\n=value\n  =x\nb=two\n");
}

TEST_F(IniTarget, StoresItsSettingsAndKeyFilter) {
  auto Document = NewDocument({});
  // The ini file itself is not created: saving and loading the project need only its name.
  TIniTarget* Target = AddTarget<TIniTarget>(*Document, InFolder("app.ini"));
  Target->SetIgnoreWhiteSpaces(false);
  Target->GetKeys().AddPair(u"Main", u"Title");
  Target->GetKeys().AddPair(u"", u"Path");
  Document->SaveToFile(InFolder("ini.qpr"));
  const std::string Saved = ReadBytes(Folder / "ini.qpr");
  EXPECT_NE(Saved.find("ignorewhitespaces=\"0\""), std::string::npos);
  EXPECT_NE(Saved.find("<key section=\"Main\" indent=\"Title\"/>"), std::string::npos) << Saved;
  // An empty section is left out of the element, and has to come back as empty for the filters to
  // compare equal below.
  EXPECT_NE(Saved.find("<key indent=\"Path\"/>"), std::string::npos) << Saved;

  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile(InFolder("ini.qpr"));
  auto* Read = dynamic_cast<TIniTarget*>(Loaded->GetTarget(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_FALSE(Read->GetIgnoreWhiteSpaces());
  EXPECT_TRUE(Read->GetKeys().Equals(Target->GetKeys()));
  EXPECT_EQ(Read->GetKindName(), "Ini file");
}

}  // namespace ql::dnjdtest
