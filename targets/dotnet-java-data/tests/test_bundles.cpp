/*
 * Checks Java resource bundles from the escape rules of single values up to whole files scanned,
 * translated, built and read back. The first tests call the text and file name functions directly;
 * the Bundles fixture then works on files in the test's own folder. Its tests mostly run one path:
 * a document with project languages, a target on a base file, a scan that makes rows, translations
 * put on those rows by language index, and a build whose output is compared byte for byte. Options
 * have to be on the target before the scan, and rows exist to be translated after it.
 */
#include "core/exceptions.h"
#include "core/xml_tag.h"
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/bundle_targets.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql::dnjdtest {

namespace {

// What java.util.Properties makes of a file, in PropDump's form; empty when no JDK runs.
std::string JavaPropertiesDump(const fs::path& File, std::string& Failure) {
  // Runs PropDump straight from its source file. Failure is written when the run goes wrong and
  // otherwise left as it was, so callers pass an empty string and test it afterwards.
  TProcessOptions Options;
  Options.Program = "java";
  Options.Arguments = {DataPath("java/PropDump.java").string(), File.string()};
  Options.Capture = true;
  const TProcessResult Result = RunProcess(Options);
  if (Result.StartError != 0 || Result.ExitCode != 0) Failure = Result.ErrorOutput;
  return Result.Output;
}

}  // namespace

// A digit after the backslash starts an octal escape of three characters: \101BC takes 1*64 + 0*8
// + 1 = 65, which is "A", and leaves "BC" as text. With fewer characters left, as in \1, the digit
// alone is the value. An unknown escape such as \q loses its backslash, and so does a lone
// backslash at the end.
TEST(BundleEscapes, ValuesUnescape) {
  struct {
    const char16_t* Text;
    const char16_t* Value;
  } const Cases[] = {
      {u"plain", u"plain"},
      {u"Caf\\u00e9", u"Caf\u00e9"},
      {u"\\u20AC\\u20ac", u"\u20ac\u20ac"},
      {u"\\101BC", u"ABC"},
      {u"\\7ab", u"\u037a"},  // the two characters after the digit are not checked: 7*64 + 49*8 + 50
      {u"\\\"\\'\\\\", u"\"'\\"},
      {u"a\\tb\\nc\\rd\\fe\\bf", u"a\tb\nc\rd\fe\bf"},
      {u"\\:\\=\\q", u":=q"},
      {u"end\\", u"end"},
      {u"\\1", u"\u0001"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(UnescapeBundleValue(Case.Text), Case.Value) << WideToUtf8(Case.Text);
  for (const char16_t* Bad : {u"\\u00zz", u"\\u12"})
    EXPECT_THROW(UnescapeBundleValue(Bad), EConvertError) << WideToUtf8(Bad);
}

// The e with acute would fit in Latin-1, yet it is escaped like the euro sign. Both kinds of quote
// get a backslash, which the unescape test above shows being removed again.
TEST(BundleEscapes, AnsiOutputEscapesWithLowerCaseHex) {
  EXPECT_EQ(EscapeBundleText(u"Caf\u00e9 \u20AC \"q\" 'a' \\ \t\n\r\f\b"),
            u"Caf\\u00e9 \\u20ac \\\"q\\\" \\'a\\' \\\\ \\t\\n\\r\\f\\b");
}

// A suffix counts when its first part looks like a two-letter language: "_de" splits, while "_abc"
// and "_Long_Name" do not. When nothing splits, Base is still set, to the whole name, and the
// other parts are empty. Underscores in folder names must not take part, hence the my_dir cases.
TEST(BundleFileNames, SplitAtTheCultureSuffix) {
  struct {
    const char* File;
    bool Result;
    const char* Base;
    const char* Language;
    const char* Country;
    const char* Variant;
  } const Cases[] = {
      {"C:\\src\\Messages_fi_FI.properties", true, "C:\\src\\Messages.properties", "fi", "FI", ""},
      {"C:\\my_dir\\Messages_de.properties", true, "C:\\my_dir\\Messages.properties", "de", "", ""},
      {"/work/my_dir/Messages_de_CH_POSIX.java", true, "/work/my_dir/Messages.java", "de", "CH", "POSIX"},
      {"Messages_abc.properties", false, "Messages_abc.properties", "", "", ""},
      {"My_Long_Name.properties", false, "My_Long_Name.properties", "", "", ""},
      {"Messages.properties", false, "Messages.properties", "", "", ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    AnsiString Base, Language, Country, Variant;
    EXPECT_EQ(TBundleTarget::SplitBundleFileName(Case.File, Base, Language, Country, Variant, '_', '_'), Case.Result);
    EXPECT_EQ(Base, Case.Base);
    EXPECT_EQ(Language, Case.Language);
    EXPECT_EQ(Country, Case.Country);
    EXPECT_EQ(Variant, Case.Variant);
  }
  EXPECT_EQ(GetJavaCultureOfFileName("x/Messages_fi_FI.properties"), "fi_FI");
  EXPECT_EQ(GetJavaCultureOfFileName("x/Messages.properties"), "");
}

class Bundles : public DnjdTest {
 protected:
  // Scans a fresh copy of the golden file, so builds write their localized files beside the copy
  // and not into the test data. The document owns the target, so the pointer is good for as long
  // as the document lives.
  TJavaResourceTarget* ScanMessages(TDocument& Document, TBundleOptions Options = {}) {
    TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(Document, CopyData("properties/Messages.properties"));
    Target->Options = Options;
    ScanAll(Document);
    return Target;
  }
};

TEST_F(Bundles, FileKindsAndBaseFiles) {
  // The first entry line decides: a tab before any "=" means jkMe, so "a\tb=c" is jkMe but
  // "a=b\tc" is jkSe. A byte-order mark gives jkMe even with "=", and so does a .properties file
  // without entries. Another extension or a missing file gives jkSe.
  struct {
    const char* Name;
    std::string Bytes;
    TJavaKind Kind;
  } const Kinds[] = {
      {"se.properties", "# c\na=b\n", jkSe},
      {"tab.properties", "# c\na\tb=c\n", jkMe},
      {"tabonly.properties", "a\tb\n", jkMe},
      {"bom.properties", "\xEF\xBB\xBF" "a=b\n", jkMe},
      {"comments.properties", "# only\n# comments\n", jkMe},
      {"empty.properties", "", jkMe},
      {"blank-then-entry.properties", "   \n\n a=b\tc\n", jkSe},
      {"me.txt", "a\tb\n", jkSe},
  };
  for (const auto& Case : Kinds) {
    WriteBytes(Folder / Case.Name, Case.Bytes);
    EXPECT_EQ(GetJavaKindOfFile(InFolder(Case.Name)), Case.Kind) << Case.Name;
  }
  EXPECT_EQ(GetJavaKindOfFile(InFolder("missing.properties")), jkSe);

  // For .java files the content counts: the superclass is found although it is qualified and
  // stands on the next line. List_fi.java has the right superclass too, but its language suffix
  // rules it out. The names starting with "a" are never written here, so they are judged by name
  // alone.
  WriteBytes(Folder / "List.java", "public class List extends\n  java.util.ListResourceBundle {}\n");
  WriteBytes(Folder / "Plain.java", "public class Plain {}\n");
  WriteBytes(Folder / "List_fi.java", "class List_fi extends ListResourceBundle {}\n");
  for (const auto& [Name, Base] : {std::pair{"List.java", true}, std::pair{"Plain.java", false},
                                   std::pair{"List_fi.java", false}, std::pair{"se.properties", true},
                                   std::pair{"a.translations", true}, std::pair{"a_fi.properties", false},
                                   std::pair{"a.txt", false}})
    EXPECT_EQ(IsJavaBundleBaseFile(InFolder(Name)), Base) << Name;
}

TEST_F(Bundles, ScansTheGoldenFile) {
  auto Document = NewDocument({});
  TJavaResourceTarget* Target = ScanMessages(*Document);
  EXPECT_TRUE(Errors().empty());
  // The document has no project languages, so the dump holds just keys and native texts.
  EXPECT_EQ(Dump(*Target), ReadBytes(DataPath("properties/Messages.rows")));
  EXPECT_EQ(Target->GetJavaKind(), jkSe);
  EXPECT_EQ(Target->GetEncoding(), "unicode-escape");
  EXPECT_EQ(Target->GetKindName(), "Java resource file");
}

TEST_F(Bundles, BuildsDifferenceBundlesThatReadBack) {
  auto Document = NewDocument({"fi", "de"});
  TJavaResourceTarget* Target = ScanMessages(*Document);
  Translate(FindRow(*Target, u"greeting"), 0, u"Hei, maailma");
  Translate(FindRow(*Target, u"farewell "), 0, u"N\u00e4kemiin");
  Translate(FindRow(*Target, u"unicode"), 0, u"Kahvila \u00c4\u00d6 \u20ac \u65e5\u672c");
  Translate(FindRow(*Target, u"escapes"), 0, u"Sarkain\tja\nrivi \"lainaus\" 'yksi' \\ kenoviiva");
  Translate(FindRow(*Target, u"duplicate"), 0, u"toinen arvo");
  Translate(FindRow(*Target, u"latin"), 0, u"Gr\u00fc\u00dfe");  // equal to the native: left out
  Translate(FindRow(*Target, u"greeting"), 1, u"Hallo, Welt");
  // No target and index -1 build both languages, as the two files checked below show.
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  const fs::path Fi = Folder / "Messages_fi.properties";
  // The base file's repeated key is one row in the project, but its translation is written for
  // both of its lines. The key "farewell " keeps its trailing space.
  EXPECT_EQ(ReadBytes(Fi),
            "greeting=Hei, maailma\n"
            "farewell =N\\u00e4kemiin\n"
            "unicode=Kahvila \\u00c4\\u00d6 \\u20ac \\u65e5\\u672c\n"
            "escapes=Sarkain\\tja\\nrivi \\\"lainaus\\\" \\'yksi\\' \\\\ kenoviiva\n"
            "duplicate=toinen arvo\n"
            "duplicate=toinen arvo\n");
  EXPECT_EQ(ReadBytes(Folder / "Messages_de.properties"), "greeting=Hallo, Welt\n");

  // A second scan of the localized file finds the same keys with the translations as texts.
  auto Second = NewDocument({});
  TJavaResourceTarget* Reread = AddTarget<TJavaResourceTarget>(*Second, Fi.string());
  ScanAll(*Second);
  // The \t, \n and doubled backslash here are the dump's own escapes; the row's text holds the
  // real characters. The two "duplicate" lines come back as one row.
  EXPECT_EQ(Dump(*Reread),
            "|greeting|Hei, maailma\n"
            "|farewell |Näkemiin\n"
            "|unicode|Kahvila ÄÖ € 日本\n"
            "|escapes|Sarkain\\tja\\nrivi \"lainaus\" 'yksi' \\\\ kenoviiva\n"
            "|duplicate|toinen arvo\n");

  // Java reads the same texts (it trims keys, which the Java form of "farewell " shows).
  if (!HaveProgram("java")) GTEST_SKIP() << "no Java runtime on PATH: the Properties check is skipped";
  std::string Failure;
  const std::string Java = JavaPropertiesDump(Fi, Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;
  // Properties is a map, so "duplicate" appears once, and the lines stand in key order instead of
  // file order.
  EXPECT_EQ(Java,
            "duplicate=toinen arvo\n"
            "escapes=Sarkain\\u0009ja\\u000arivi \"lainaus\" 'yksi' \\u005c kenoviiva\n"
            "farewell=N\\u00e4kemiin\n"
            "greeting=Hei, maailma\n"
            "unicode=Kahvila \\u00c4\\u00d6 \\u20ac \\u65e5\\u672c\n");
}

TEST_F(Bundles, ParentBundleTranslationsAreLeftOut) {
  auto Document = NewDocument({"fi", "fi_FI"});
  TJavaResourceTarget* Target = ScanMessages(*Document);
  Translate(FindRow(*Target, u"greeting"), 0, u"Hei");
  Translate(FindRow(*Target, u"greeting"), 1, u"Hei");  // the parent bundle gives it
  Translate(FindRow(*Target, u"duplicate"), 0, u"kaksi");
  Translate(FindRow(*Target, u"duplicate"), 1, u"kaksi Suomessa");
  // Index 1 is fi_FI. Java looks in the fi bundle for a key that fi_FI lacks, so "greeting", equal
  // in both, can be dropped, while "duplicate" differs and must stay.
  BuildDocument(*Document, Target, 1);
  EXPECT_EQ(ReadBytes(Folder / "Messages_fi_FI.properties"), "duplicate=kaksi Suomessa\nduplicate=kaksi Suomessa\n");
}

// The line without a separator, the "!" line and the untranslated b are absent from all four
// copies. A blank line is copied with its spaces, so "   " stays three spaces.
TEST_F(Bundles, CommentAndBlankLinesFollowTheOptions) {
  WriteBytes(Folder / "Small.properties", "# top\n\na=alpha\n   \nnoseparator\n! bang\nb=beta\n");
  struct {
    const char* Name;
    TBundleOptions Options;
    const char* Copy;
  } const Cases[] = {
      {"neither", {}, "a=alfa\n"},
      {"comments", {boComment}, "# top\na=alfa\n"},
      {"blank lines", {boEmpty}, "\na=alfa\n   \n"},
      {"both", {boComment, boEmpty}, "# top\n\na=alfa\n   \n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case gets a new document, so no options or translations carry over; the copy of the
    // previous case is overwritten.
    auto Document = NewDocument({"fi"});
    TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("Small.properties"));
    Target->Options = Case.Options;
    ScanAll(*Document);
    Translate(FindRow(*Target, u"a"), 0, u"alfa");
    BuildDocument(*Document, Target, 0);
    EXPECT_EQ(ReadBytes(Folder / "Small_fi.properties"), Case.Copy);
  }
}

TEST_F(Bundles, JavaMeFilesUseTabsAndUtf8) {
  WriteBytes(Folder / "Me.properties", "\xEF\xBB\xBF" "title\tCaf\xC3\xA9\nlines\tone\\\n   two\n");
  auto Document = NewDocument({"fi"});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("Me.properties"));
  ScanAll(*Document);
  EXPECT_EQ(Target->GetJavaKind(), jkMe);
  EXPECT_EQ(Target->GetSeparator(), u'\t');
  EXPECT_EQ(Target->GetEncoding(), "utf-8");
  // The continued line loses its backslash and the next line's leading spaces, so "one\" and "
  // two" join to "onetwo".
  EXPECT_EQ(Dump(*Target), "|title|Café\n|lines|onetwo\n");
  Translate(FindRow(*Target, u"title"), 0, u"Kahvila \u20ac\nrivi");
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(Folder / "Me_fi.properties"), "title\tKahvila \xE2\x82\xAC\nrivi\n")
      << "UTF-8 without byte-order mark, texts written as they are";
}

// Joining removes just the last backslash: "a=one\\" and "b=two" become "a=one\b=two". The first
// "=" ends the key a, \b turns into a backspace, and b never becomes a key.
TEST_F(Bundles, ContinuationJoinsEveryLineEndingInABackslash) {
  WriteBytes(Folder / "Cont.properties", "a=one\\\\\nb=two\nc=three\\\n");
  auto Document = NewDocument({});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("Cont.properties"));
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "|a|one\b=two\n|c|three\n")
      << "two backslashes continue too (the joined line reads \\b); the last line has nothing to join";
}

// The error goes to the task's log and does not leave ScanAll. The row read before the bad line
// stays; c, after it, is never reached.
TEST_F(Bundles, BadUnicodeEscapeStopsTheScanWithAnError) {
  WriteBytes(Folder / "Bad.properties", "a=alpha\nb=\\u00gq\nc=gamma\n");
  auto Document = NewDocument({});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("Bad.properties"));
  ScanAll(*Document);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("is not a valid integer value"), std::string::npos) << Errors()[0];
  EXPECT_EQ(Dump(*Target), "|a|alpha\n");
}

TEST_F(Bundles, LanguagesAndLocalizedFilesNextToTheBaseFile) {
  const AnsiString File = CopyData("properties/Messages.properties");
  WriteBytes(Folder / "Messages_fi.properties", "greeting=Hei\n");
  WriteBytes(Folder / "Messages_de_CH.properties", "greeting=Grüezi\n");
  WriteBytes(Folder / "Messages_xyz.properties", "greeting=?\n");
  auto Document = NewDocument({"fi_FI", "de_CH", "sv"});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, File);

  std::vector<AnsiString> Languages;
  Target->FindLanguages(Languages);
  // The list holds the suffixes found on disk, not the project's languages: "fi" appears although
  // the project has fi_FI, and "xyz" is no language.
  EXPECT_EQ(Languages, (std::vector<AnsiString>{"de_CH", "fi"}));

  TQlWideStringList Localized;
  Target->FindLocalizedFiles(Localized);
  // Entries follow the order of the project's languages, each with its language index as value.
  // Index 2, sv, has no file and so no entry.
  ASSERT_EQ(Localized.Count(), 2);
  EXPECT_EQ(Localized.GetString(0), Utf8ToWide(InFolder("Messages_fi.properties"))) << "fi_FI falls back to fi";
  EXPECT_EQ(Localized.GetValue(0), 0);
  EXPECT_EQ(Localized.GetString(1), Utf8ToWide(InFolder("Messages_de_CH.properties")));
  EXPECT_EQ(Localized.GetValue(1), 1);

  ScanAll(*Document);
  // A target on a single file keeps its rows directly under itself, so a scanned sibling would
  // show up as a node.
  EXPECT_EQ(Target->GetNodeCount(), 0) << "localized siblings are not scanned";
}

// Two_fi.properties matches the wildcard but is a localized copy, so it gets no node. Subdirs is
// set before the scan to take in the file in "a", whose node path is written with a backslash.
TEST_F(Bundles, WildcardTargetsMakeANodePerBaseFile) {
  WriteBytes(Folder / "a" / "One.properties", "k=one\n");
  WriteBytes(Folder / "Two.properties", "k=two\n");
  WriteBytes(Folder / "Two_fi.properties", "k=kaksi\n");
  auto Document = NewDocument({});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("*.properties"));
  Target->Subdirs = true;
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "a\\One.properties|k|one\nTwo.properties|k|two\n");
}

// Messages.properties is not created here: saving and loading the project need no scan.
TEST_F(Bundles, StoresItsOptions) {
  auto Document = NewDocument({});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("Messages.properties"));
  Target->Options = {boComment, boEmpty};
  Document->SaveToFile(InFolder("bundle.qpr"));
  const std::string Saved = ReadBytes(Folder / "bundle.qpr");
  EXPECT_NE(Saved.find("comment=\"1\" empty=\"1\""), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("<localizedfile kind=\"lfkBundle\"/>"), std::string::npos) << Saved;
  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile(InFolder("bundle.qpr"));
  // The cast also checks that loading made a target of the same class; it gives null for another
  // one, so the test must stop before Read is used.
  auto* Read = dynamic_cast<TJavaResourceTarget*>(Loaded->GetTarget(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_TRUE(Read->Options == (TBundleOptions{boComment, boEmpty}));
  EXPECT_EQ(Read->GetLocalizedFile().Kind, lfkBundle);
}

}  // namespace ql::dnjdtest
