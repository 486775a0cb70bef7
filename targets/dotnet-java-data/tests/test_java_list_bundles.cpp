/*
 * Checks both directions of the Java list bundle target: a source is scanned into rows, and the
 * rows are built back into a localized copy of the source. The tests put a source in the test
 * folder, add a target on it, scan, and then look at the rows or at the built file. Where a JDK is
 * on the PATH, the built bundle is also compiled and loaded, so that Java itself confirms the
 * result.
 */
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/java_list_scanner.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql::dnjdtest {

class ListBundles : public DnjdTest {
 protected:
  // The source has to be on disk before the scan, so it is written first. Callers keep Document
  // alive for as long as they use the returned target.
  TJavaResourceTarget* ScanSource(TDocument& Document, const std::string& Name, const std::string& Source) {
    WriteBytes(Folder / Name, Source);
    TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(Document, InFolder(Name));
    ScanAll(Document);
    return Target;
  }
};

TEST_F(ListBundles, ScansPairsWithStringValues) {
  const AnsiString File = CopyData("java/example/Messages.java", "example/Messages.java");
  auto Document = NewDocument({});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, File);
  ScanAll(*Document);
  EXPECT_TRUE(Errors().empty());
  // A dumped line is node path, key and text; the path is empty here because the target stands on
  // a single file. A key that is no literal keeps its expression, so the row is named Keys.TITLE
  // and not by the constant's value.
  EXPECT_EQ(Dump(*Target),
            "|greeting|Hello, world\n"
            "|Keys.TITLE|Example {0}\n"
            "|long|first part second part\n"
            "|escapes|Tab\\there \"quoted\" é A {brace}\n"
            "|same|Same\n");
  const TRow* Greeting = FindRow(*Target, u"greeting");
  ASSERT_NE(Greeting, nullptr);
  EXPECT_EQ(Greeting->GetComment(), u"Greeting shown first");
  EXPECT_EQ(Greeting->GetMaxChars(), 40);
  EXPECT_EQ(Target->GetXliffDataType(), "javalistresourcebundle");
}

TEST_F(ListBundles, BuildsASourceThatCompilesAndLoads) {
  const AnsiString File = CopyData("java/example/Messages.java", "src/example/Messages.java");
  CopyData("java/example/Keys.java", "src/example/Keys.java");
  auto Document = NewDocument({"fi"});
  TJavaResourceTarget* Target = AddTarget<TJavaResourceTarget>(*Document, File);
  ScanAll(*Document);
  Translate(FindRow(*Target, u"greeting"), 0, u"Hei, maailma");
  Translate(FindRow(*Target, u"Keys.TITLE"), 0, u"Esimerkki {0}");
  Translate(FindRow(*Target, u"escapes"), 0, u"Sarkain\tja \"lainattu\" \u00e4 {aaltosulje}");
  Translate(FindRow(*Target, u"same"), 0, u"Same");  // equal to the native: left out
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  const fs::path Localized = Folder / "src" / "example" / "Messages_fi.java";
  EXPECT_EQ(ReadBytes(Localized),
            "package example;\n"
            "\n"
            "import java.util.ListResourceBundle;\n"
            "\n"
            "/* The texts of the example,\n"
            "   with a block comment over two lines */\n"
            "public class Messages_fi extends ListResourceBundle {\n"
            "    public Object[][] getContents() {return contents;}\n"
            "\n"
            "    static final Object[][] contents = {\n"
            "      {\"greeting\", \"Hei, maailma\"},\n"
            "      {Keys.TITLE, \"Esimerkki {0}\"},\n"
            "      {\"escapes\", \"Sarkain\\tja \\\"lainattu\\\" \\u00e4 {aaltosulje}\"}};\n"
            "\n"
            "    static final String SEPARATOR = \": \";\n"
            "}\n");

  // Placed after the comparison above, so the built text is checked even without a JDK.
  if (!HaveProgram("javac")) GTEST_SKIP() << "no Java compiler on PATH: compiling the localized bundle is skipped";
  const fs::path Classes = Folder / "classes";
  fs::create_directories(Classes);
  // Keys.java is compiled along because both bundles use its constant, and the base bundle because
  // Java falls back to it.
  TProcessResult Compiled = testtools::RunTool("javac", {"-d", Classes.string(), (Folder / "src/example/Keys.java").string(),
                                          File, Localized.string()},
                                Folder);
  ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << Compiled.Output;
  TProcessResult Loaded = testtools::RunTool(
      "java", {"-cp", Classes.string(), DataPath("java/BundleDump.java").string(), "example.Messages", "fi"}, Folder);
  ASSERT_EQ(Loaded.ExitCode, 0) << Loaded.ErrorOutput;
  // Five texts appear although the built source holds three pairs: "long" and "same" come from the
  // parent bundle Messages. Java shows the key as "title", the value of Keys.TITLE.
  EXPECT_EQ(Loaded.Output,
            "count=3\n"
            "escapes=Sarkain\\u0009ja \"lainattu\" \\u00e4 {aaltosulje}\n"
            "greeting=Hei, maailma\n"
            "long=first part second part\n"
            "same=Same\n"
            "title=Esimerkki {0}\n");
}

TEST_F(ListBundles, LiteralsDecode) {
  // An octal escape ends at the first character that is no octal digit, so \7x is U+0007 followed
  // by x. Literals are joined across a line break even without a plus sign, but a doubled plus
  // ends the value, leaving "abc". Braces inside a literal do not count towards the nesting of the
  // array.
  struct {
    const char* Literal;
    const char16_t* Value;
  } const Cases[] = {
      {R"("a\tb\nc")", u"a\tb\nc"},
      {R"("q\"q\'q\\q")", u"q\"q'q\\q"},
      {R"("\101")", u"A"},
      {R"("\7x")", u"\u0007x"},
      {R"("\u00e9\u20AC")", u"\u00e9\u20ac"},
      {"\"abc\" +\n    \"def\"", u"abcdef"},
      {"\"abc\"\n    \"def\"", u"abcdef"},
      {"\"abc\" + + \"def\"", u"abc"},
      {R"("{no depth}")", u"{no depth}"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Literal);
    auto Document = NewDocument({});
    TJavaResourceTarget* Target = ScanSource(
        *Document, "L.java",
        std::string("class L extends ListResourceBundle {\n  static Object[][] c = {\n    {\"k\", ") + Case.Literal +
            "},\n  };\n}\n");
    const TRow* Row = FindRow(*Target, u"k");
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->GetNative()->GetText(), Case.Value);
  }
}

TEST_F(ListBundles, OnlyPublicClassHeadersAreRenamed) {
  // Renamed is compared with the start of the built file only. The blank after M in the unchanged
  // headers matters: without it "class M" would match "class M_de" as well. The last case shows
  // that a brace directly after the name ends it.
  for (const auto& [Header, Renamed] : {std::pair{"public class M", "public class M_de"},
                                        std::pair{"public final class M", "public final class M_de"},
                                        std::pair{"final public class M", "final public class M_de"},
                                        std::pair{"public abstract class M", "public abstract class M "},
                                        std::pair{"class M", "class M "},
                                        std::pair{"public class M{", "public class M_de{"}}) {
    SCOPED_TRACE(Header);
    auto Document = NewDocument({"de"});
    TJavaResourceTarget* Target =
        ScanSource(*Document, "M.java", std::string(Header) + " extends ListResourceBundle {\n}\n");
    BuildDocument(*Document, Target, 0);
    EXPECT_EQ(ReadBytes(Folder / "M_de.java").substr(0, std::string(Renamed).size()), Renamed);
  }
}

}  // namespace ql::dnjdtest
