// Java list bundles over the syntax javac accepts, read and built by a user's project (a saved
// project with a Java resource target on a folder of sources: load, scan, translate, build) and
// compared with what the JDK makes of the same sources: each base source and its built copy is
// compiled by javac and its texts printed by the bundle itself (BundleDump). Where the two readings
// differ by design the row names the difference, as the README does.
#include <cstring>
#include <map>

#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql::dnjdtest {

namespace {

// A base source and how our reading stands to Java's. A source without "class <Class>" is the body
// of the contents array in the usual bundle class; "<Class>" stands for the class name. Every row found is
// translated as its native text in angle brackets, so the built bundle read by Java shows which
// keys we found and the texts we read: that must be Java's own reading of the base in brackets.
struct TBaseCase {
  const char* Name;
  const char* Source;
  const char* Differs;  // why our reading differs from Java's, or null
  const char* Built;    // what Java then reads from the built bundle
};

// A translation and what Java must read of it from the built bundle (null: exactly the text).
struct TTextCase {
  const char* Name;
  const char16_t* Text;
};

const TBaseCase BaseCases[] = {
    // string literals
    {"Plain", R"({"k", "v"}, {"j", "w"},)", nullptr, nullptr},
    {"ControlEscapes", R"({"k", "a\tb\nc\rd\fe\bf"},)", nullptr, nullptr},
    {"BlankEscape", R"({"k", "a\sb\s"}, {"j", "x\u005csy"},)", nullptr, nullptr},
    {"QuotesAndBackslash", R"({"k", "\"q\" \'s\' ' \\ end\\"},)", nullptr, nullptr},
    {"OctalEscapes", R"({"a", "\101\102C"}, {"b", "\0x\7y\12z"}, {"c", "\377\400\3777"},)", nullptr, nullptr},
    {"OctalBeforeDecimalDigits", R"({"k", "x\18\19\08"},)", nullptr, nullptr},
    {"UnicodeEscapes", R"({"k", "\u00e9\u20AC\ud83d\ude00\uD800x"},)", nullptr, nullptr},
    {"UnicodeEscapeWithSeveralU", R"({"k", "\uu00e9\uuuu20ac"},)", nullptr, nullptr},
    {"UnicodeEscapedBackslash", R"({"k", "a\u005c\u005cb"}, {"j", "x\u005cty"},)", nullptr, nullptr},
    {"BracesInLiterals", R"({"k", "{0} and }{"}, {"j", "}a{"},)", nullptr, nullptr},
    {"CommentSignsInLiterals", R"({"k", "http://x/*y*/"}, {"j", "// not a comment"},)", nullptr, nullptr},
    // concatenation
    {"Concatenation", R"({"k", "abc" + "def"}, {"j", "a"+"b"+"c"},)", nullptr, nullptr},
    {"ConcatenationOverLines", "{\"k\", \"abc\" +\n            \"def\"},\n{\"j\", \"ghi\"\n            + \"jkl\"},",
     nullptr, nullptr},
    {"ConcatenationAroundComments",
     "{\"k\", \"abc\" + /* c */ \"def\"},\n{\"j\", \"ghi\" + // c\n            \"jkl\"},", nullptr, nullptr},
    {"ConcatenationInParentheses", R"({"k", ("abc" + "def")},)", nullptr, nullptr},
    // keys
    {"ConstantKey", R"({SweepKeys.TITLE, "v"}, {"j", "w"},)", nullptr, nullptr},
    {"ConcatenatedKey", R"({"a" + "b", "v"},)", nullptr, nullptr},
    {"KeyExpressions",
     "{SweepKeys.TITLE + \".x\", \"v\"},\n{\"p.\" + SweepKeys.TITLE, \"w\"},\n"
     "{String.valueOf(\"q,}\".length()) /* , */ + 'c', \"z\"},\n{SweepKeys\n    .TITLE, // key\n \"t\"},",
     nullptr, nullptr},
    {"CommentsInsidePairs", "{\"k\", \"v\" // after the value\n},\n{\"j\" /* c */, /* c */ \"w\" /* c */ },\n"
     "{ // before the key\n\"m\", \"x\"},", nullptr, nullptr},
    {"KeyWithEscapes", R"({"k\t\"\u00e9=", "v"},)", nullptr, nullptr},
    {"EmptyKey", R"({"", "v"}, {"j", "w"},)", "an entry without a key makes no row", "j=<w>\n"},
    {"KeyTwice", R"({"k", "first"}, {"k", "second"}, {"j", "w"},)", nullptr, nullptr},
    {"PairOverLines", "{\n        \"k\",\n        \"v\"\n      },\n{\"j\",\n \"w\"},", nullptr, nullptr},
    // values
    {"EmptyValue", R"({"k", ""}, {"j", "w"},)", "an empty value makes no row", "j=<w>\n"},
    {"NumberValue", R"({"n", 42}, {"k", "v"}, {"d", 1.5e3},)", nullptr, nullptr},
    {"ObjectValue", R"({"i", Integer.valueOf(5)}, {"k", "v"}, {"d", new java.util.Date(0L)},)", nullptr, nullptr},
    {"ArrayValue", R"({"a", new String[] {"x", "y"}}, {"k", "v"}, {"b", new String[][] {{"p"}, {"q"}}}, {"j", "w"},)",
     nullptr, nullptr},
    {"ValueWithOtherParts", R"({"k", "page " + 1}, {"m", "abc".toUpperCase()}, {"j", "w"},)",
     "a value is its string literals, the rest of its expression is passed over", "j=<w>\nk=<page >\nm=<abc>\n"},
    {"TextBlocks",
     "{\"k\", \"\"\"\n            line one\n              line \\\"two\\\" and \"three\"\n            \"\"\"},\n"
     "{\"m\", \"\"\"   \n    a \\s   \n\n    b \\\n    c\t\n      d\\tx\\101\\u00e9\"\"\"},\n"
     "{\"j\", \"\"\"\r\n\t\tcrlf\r\n\t\t  and tabs\r\n\t\"\"\" + \"joined\"},",
     nullptr, nullptr},
    {"UnicodeEscapeOutsideLiterals", R"({\u0022k\u0022, "v"}, {"j", "w"},)", nullptr, nullptr},
    {"CharValue", R"({"c", 'x'}, {"q", '"'}, {"k", "v"}, {"b", '\''},)", nullptr, nullptr},
    // layouts of the contents array
    {"NoTrailingComma", R"({"k", "v"}, {"j", "w"})", nullptr, nullptr},
    {"OnOneLine",
     "import java.util.ListResourceBundle;\n"
     "public class <Class> extends ListResourceBundle { protected Object[][] getContents() { return contents; }"
     " static final Object[][] contents = {{\"k\", \"v\"}, {\"j\", \"w\"}}; }\n",
     nullptr, nullptr},
    {"NewArrayExpression",
     "import java.util.ListResourceBundle;\n\n"
     "public class <Class> extends ListResourceBundle {\n"
     "    private static final Object[][] CONTENTS = new Object[][] {\n"
     "        {\"k\", \"v\"},\n"
     "        {\"j\", \"w\"}\n"
     "    };\n\n"
     "    @Override\n"
     "    public Object[][] getContents() {\n"
     "        return CONTENTS;\n"
     "    }\n"
     "}\n",
     nullptr, nullptr},
    {"CStyleArrayDeclaration",
     "import java.util.*;\n\n"
     "public class <Class> extends ListResourceBundle {\n"
     "    static Object contents[][] = {\n"
     "        {\"k\", \"v\"},\n"
     "    };\n"
     "    public Object[][] getContents() { return contents; }\n"
     "}\n",
     nullptr, nullptr},
    {"ReturnedByGetContents",
     "import java.util.ListResourceBundle;\n\n"
     "public class <Class> extends ListResourceBundle {\n"
     "    protected Object[][] getContents() {\n"
     "        return new Object[][] {\n"
     "            {\"k\", \"v\"},\n"
     "            {\"j\", \"w\"},\n"
     "        };\n"
     "    }\n"
     "}\n",
     nullptr, nullptr},
    {"PackageAndComments",
     "/* Copyright notice\n   over two lines { \" */\n"
     "package sweep;\n\n"
     "import java.util.ListResourceBundle; // the base\n\n"
     "/**\n * The texts; a class {@code public class X} in a comment.\n */\n"
     "public class <Class> extends ListResourceBundle {\n"
     "    // the pairs { follow\n"
     "    static final Object[][] contents = {\n"
     "        // a comment with a brace { and a quote \"\n"
     "        {\"k\", /* \"not this\" */ \"v\"}, // after the pair \"\n"
     "        /* a block { */ {\"j\", \"w\"},\n"
     "    };\n\n"
     "    protected Object[][] getContents() { return contents; }\n"
     "}\n",
     nullptr, nullptr},
    {"CodeAroundTheContents",
     "import java.util.ListResourceBundle;\n\n"
     "public class <Class> extends ListResourceBundle {\n"
     "    static final char QUOTE = '\"';\n"
     "    static final String SEPARATOR = \": \" + \"|\" + QUOTE + '{';\n"
     "    static final String KEY = \"key\";\n"
     "    static int loaded;\n"
     "    static {\n"
     "        loaded = SEPARATOR.length();\n"
     "    }\n\n"
     "    static final Object[][] contents = {\n"
     "        {KEY, \"v\"},\n"
     "        {\"j\", \"w\"},\n"
     "    };\n\n"
     "    protected Object[][] getContents() {\n"
     "        if (loaded < 0) {\n"
     "            throw new IllegalStateException(\"} never\");\n"
     "        }\n"
     "        return contents;\n"
     "    }\n"
     "}\n",
     nullptr, nullptr},
    {"FilledInCode",
     "import java.io.Serializable;\nimport java.util.function.Supplier;\n\n"
     "public class <Class> extends java.util.ListResourceBundle implements Serializable {\n"
     "    private static final Object[][] CONTENTS;\n"
     "    static {\n"
     "        Object[][] pairs = {\n"
     "            {\"k\", \"v\"},\n"
     "            {\"j\", \"w\"}\n"
     "        };\n"
     "        CONTENTS = pairs;\n"
     "    }\n\n"
     "    static class Inner {\n"
     "        String text() { return \"inner {\"; }\n"
     "    }\n\n"
     "    enum Kind { ONE, TWO }\n\n"
     "    protected Object[][] getContents() {\n"
     "        Supplier<Object[][]> s = () -> { return CONTENTS; };\n"
     "        for (int i = 0; i < 1; i++) { new Inner().text(); }\n"
     "        return s.get();\n"
     "    }\n"
     "}\n\n"
     "interface Unused { int[] NUMBERS = {1, 2}; }\n",
     nullptr, nullptr},
    {"FinalClass",
     "import java.util.ListResourceBundle;\n\n"
     "public final class <Class> extends ListResourceBundle {\n"
     "    protected Object[][] getContents() { return new Object[][] {{\"k\", \"v\"}}; }\n"
     "}\n",
     nullptr, nullptr},
    {"CrLfLineEnds",
     "import java.util.ListResourceBundle;\r\n\r\npublic class <Class> extends ListResourceBundle {\r\n"
     "    static final Object[][] contents = {\r\n        {\"k\", \"v\"},\r\n        {\"j\", \"a\" +\r\n \"b\"},\r\n"
     "    };\r\n    protected Object[][] getContents() { return contents; }\r\n}\r\n",
     nullptr, nullptr},
    {"NoFinalLineBreak",
     "import java.util.ListResourceBundle;\npublic class <Class> extends ListResourceBundle {\n"
     "    static final Object[][] contents = {{\"k\", \"v\"}};\n"
     "    protected Object[][] getContents() { return contents; }\n}",
     nullptr, nullptr},
    // text outside ASCII written as it is: in Windows-1252 (compiled so) and in UTF-8
    {"Windows1252Text", "{\"k\", \"caf\xE9 \x80 \x93quoted\x94 \x9F\"}, {\"j\", \"w\"},", nullptr, nullptr},
    {"Utf8Text", "{\"k\", \"caf\xC3\xA9 \xE2\x82\xAC\"}, {\"j\", \"w\"},",
     "a source without a byte-order mark is read in Windows-1252",
     "j=<w>\nk=<caf\\u00c3\\u00a9 \\u00e2\\u201a\\u00ac>\n"},
};

const TTextCase TextCases[] = {
    {"Plain", u"plain text"},
    {"ControlCharacters", u"tab\tlf\ncr\rff\fbs\b"},
    {"CrLf", u"one\r\ntwo"},
    {"OtherControls", u"\u0001\u001f\u007f"},
    {"Nul", nullptr},  // "a", NUL, "b": see TextOf
    {"Backslashes", u"C:\\dir\\file \\u0041 \\n \\"},
    {"Quotes", u"\"double\" 'single'"},
    {"CommentSigns", u"*/ /* // end"},
    {"Braces", u"{0} of {1,number} '{' }"},
    {"Latin1", u"Gr\u00fc\u00dfe \u00e9t\u00e9"},
    {"Windows1252", u"\u20ac \u2013 \u201cquoted\u201d"},
    {"C1Controls", u"\u0080\u0085\u009f"},
    {"LineSeparators", u"a\u2028b\u2029c"},
    {"Scripts",
     u"\u65e5\u672c\u8a9e \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
    {"SurrogatePair", u"smile \U0001F600"},
    {"LoneSurrogate", u"half \xD83D here"},
    {"Long", nullptr},  // filled in below
};

const char* const Template =
    "import java.util.ListResourceBundle;\n"
    "\n"
    "public class <Class> extends ListResourceBundle {\n"
    "    protected Object[][] getContents() {\n"
    "        return contents;\n"
    "    }\n"
    "\n"
    "    static final Object[][] contents = {\n"
    "        <Pairs>\n"
    "    };\n"
    "}\n";

std::string Replaced(std::string Text, const std::string& Mark, const std::string& By) {
  for (size_t At = Text.find(Mark); At != std::string::npos; At = Text.find(Mark, At + By.size()))
    Text.replace(At, Mark.size(), By);
  return Text;
}

// A case's source: its class is named after the case.
std::string SourceOf(const TBaseCase& Case) {
  std::string Source = Case.Source;
  if (Source.find("class <Class>") == std::string::npos) Source = Replaced(Template, "<Pairs>", Source);
  return Replaced(Source, "<Class>", Case.Name);
}

// The class name Java loads a case's bundle by.
std::string ClassOf(const TBaseCase& Case, const std::string& Suffix = "") {
  const bool Packaged = std::string_view(Case.Source).find("package sweep;") != std::string_view::npos;
  return (Packaged ? "sweep." : "") + std::string(Case.Name) + Suffix;
}

// Compiles Sources into Classes in one run; on a refusal each source alone, so that the one javac
// refuses is named. Gives what javac said, by source name, of the sources it refused.
std::map<std::string, std::string> Compile(const std::vector<fs::path>& Sources, const fs::path& Classes,
                                           const std::string& Encoding = "UTF-8") {
  auto Run = [&](const std::vector<fs::path>& Files) {
    std::vector<std::string> Arguments = {"-encoding", Encoding, "-nowarn", "-Xlint:none", "-d", Classes.string(),
                                          "-cp", Classes.string()};
    for (const fs::path& File : Files) Arguments.push_back(File.string());
    return testtools::RunTool("javac", Arguments);
  };
  std::map<std::string, std::string> Refused;
  if (Run(Sources).ExitCode == 0) return Refused;
  for (const fs::path& Source : Sources)
    if (const TProcessResult Alone = Run({Source}); Alone.ExitCode != 0)
      Refused[Source.filename().string()] = (Alone.ErrorOutput + Alone.Output).substr(0, 1500);
  return Refused;
}

// Java's reading of each bundle class: its name, then its lines (or "!! " and Java's reason).
std::map<std::string, std::string> JavaReadings(const std::vector<std::string>& Classes, const fs::path& Folder,
                                                std::string& Failure) {
  std::vector<std::string> Arguments = {"-cp", Folder.string(), DataPath("java/BundleDump.java").string(), "--classes"};
  Arguments.insert(Arguments.end(), Classes.begin(), Classes.end());
  return testtools::PeerSections("java", Arguments, Failure);
}

}  // namespace

class JavaListSweep : public DnjdTest {};

TEST_F(JavaListSweep, ReadAndBuiltAsJavaCompilesAndReadsThem) {
  if (!HaveProgram("javac") || !HaveProgram("java"))
    GTEST_SKIP() << "no Java compiler and runtime on PATH (Debian default-jdk-headless)";
  const fs::path Bundles = Folder / "bundles";
  const fs::path Classes = Folder / "classes";
  fs::create_directories(Classes);
  for (const TBaseCase& Case : BaseCases) WriteBytes(Bundles / (std::string(Case.Name) + ".java"), SourceOf(Case));
  // Key names the bundles share: a source without "ListResourceBundle" is no bundle.
  WriteBytes(Bundles / "SweepKeys.java",
             "public final class SweepKeys {\n    public static final String TITLE = \"title\";\n}\n");
  const WideString Long = [] {
    WideString Text;
    for (int I = 0; I < 200; ++I) Text += u"pitk\u00e4 \\ \" ";
    return Text;
  }();
  std::string Pairs;
  for (const TTextCase& Case : TextCases) Pairs += std::string("{\"") + Case.Name + "\", \"source text\"},\n        ";
  const TBaseCase TextsCase = {"Texts", Pairs.c_str(), nullptr, nullptr};
  WriteBytes(Bundles / "Texts.java", SourceOf(TextsCase));

  // The project a user saved: one target on every source of the folder.
  TTarget* Target = nullptr;
  auto Document = LoadSavedProject<TJavaResourceTarget>(InFolder("bundles/*.java"), Target);
  ASSERT_NE(Target, nullptr);
  ASSERT_EQ(Target->GetKindName(), "Java resource file");
  ScanAll(*Document);
  EXPECT_EQ(NodeAtPath(*Target, "SweepKeys.java"), nullptr) << "a source that is no bundle is no node";

  for (const TBaseCase& Case : BaseCases)
    TranslateAsBracketedNatives(NodeAtPath(*Target, std::string(Case.Name) + ".java"));
  const TNode* TextNode = NodeAtPath(*Target, "Texts.java");
  ASSERT_NE(TextNode, nullptr);
  auto TextOf = [&](const TTextCase& Case) {
    if (std::string_view(Case.Name) == "Nul") return WideString(u"a\0b", 3);
    return Case.Text ? WideString(Case.Text) : Long;
  };
  for (const TTextCase& Case : TextCases) Translate(FindRow(*TextNode, Utf8ToWide(Case.Name)), 0, TextOf(Case));
  BuildDocument(*Document, Target, 0);
  for (const std::string& Error : Errors()) ADD_FAILURE() << Error;

  std::vector<fs::path> Sources = {Bundles / "SweepKeys.java"};
  std::vector<std::string> ClassNames;
  for (const TBaseCase& Case : BaseCases) {
    ClassNames.push_back(ClassOf(Case));
    if (std::string_view(Case.Name) == "Windows1252Text") continue;  // compiled in its own code page
    Sources.push_back(Bundles / (std::string(Case.Name) + ".java"));
  }
  std::map<std::string, std::string> BaseRefused = Compile(Sources, Classes);
  BaseRefused.merge(Compile({Bundles / "Windows1252Text.java"}, Classes, "windows-1252"));
  for (const auto& [Name, Said] : BaseRefused)
    ADD_FAILURE() << "javac refuses the base source " << Name << ":\n" << Said;
  Sources.clear();
  for (const TBaseCase& Case : BaseCases) {
    Sources.push_back(Bundles / (std::string(Case.Name) + "_fi.java"));
    ClassNames.push_back(ClassOf(Case, "_fi"));
  }
  Sources.push_back(Bundles / "Texts_fi.java");
  ClassNames.push_back("Texts_fi");
  const std::map<std::string, std::string> BuiltRefused = Compile(Sources, Classes);

  std::string Failure;
  const std::map<std::string, std::string> Java = JavaReadings(ClassNames, Classes, Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;

  for (const TBaseCase& Case : BaseCases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = Case.Name;
    if (BuiltRefused.count(Name + "_fi.java")) {
      ADD_FAILURE() << "javac refuses the built source:\n" << BuiltRefused.at(Name + "_fi.java")
                    << ReadBytes(Bundles / (Name + "_fi.java"));
      continue;
    }
    const std::string Base = Java.count(ClassOf(Case)) ? Java.at(ClassOf(Case)) : "(not read)";
    const std::string Built = Java.count(ClassOf(Case, "_fi")) ? Java.at(ClassOf(Case, "_fi")) : "(not built)";
    ExpectPeerReading("Java", NodeAtPath(*Target, Name + ".java"), Base, Built, Case.Differs, Case.Built);
  }

  ASSERT_EQ(BuiltRefused.count("Texts_fi.java"), 0u) << BuiltRefused.at("Texts_fi.java")
                                                     << ReadBytes(Bundles / "Texts_fi.java");
  std::map<std::string, std::string> JavaTexts = KeyValues(Java.count("Texts_fi") ? Java.at("Texts_fi") : "");
  // Our own scan of the built source reads every translation back.
  auto Reread = NewDocument({});
  TJavaResourceTarget* Back = AddTarget<TJavaResourceTarget>(*Reread, (Bundles / "Texts_fi.java").string());
  ScanAll(*Reread);
  for (const TTextCase& Case : TextCases) {
    SCOPED_TRACE(Case.Name);
    const WideString Text = TextOf(Case);
    EXPECT_EQ(JavaTexts[Case.Name], testtools::EscapedForm(Text)) << "Java's reading of the built source";
    // A text without a letter or digit makes no row, as in any file.
    if (Reread->IsExcludedText(Text)) continue;
    const TRow* Row = FindRow(*Back, Utf8ToWide(Case.Name));
    EXPECT_EQ(Row ? testtools::EscapedForm(Row->GetNative()->GetText()) : "(no row)", testtools::EscapedForm(Text))
        << "our own reading of the built source";
  }
}

// The sources cut short anywhere (a literal, a text block, a comment or a pair left open) scan and
// build to their end, with rows or an error in the log.
TEST_F(JavaListSweep, SourcesCutShortScanAndBuild) {
  int Count = 0;  // every third such place: a few hundred sources
  for (const TBaseCase& Case : BaseCases) {
    const std::string Source = SourceOf(Case);
    // Cut just after the characters that open or close a token, a comment or a brace, in the
    // case's own text (the pairs, where the class around them is the common one).
    const size_t Own = Source.find(Case.Source);
    const size_t From = Own == std::string::npos ? 1 : Own + 1;
    const size_t To = Own == std::string::npos ? Source.size() : Own + std::strlen(Case.Source) + 1;
    for (size_t Cut = From; Cut < To; ++Cut) {
      if (std::string_view("\"'\\/*{}+\n").find(Source[Cut - 1]) == std::string_view::npos || Count++ % 3 != 0)
        continue;
      SCOPED_TRACE(std::string(Case.Name) + " cut at " + std::to_string(Cut));
      WriteBytes(Folder / "Cut.java", Source.substr(0, Cut));
      auto Document = NewDocument({"fi"});
      TTarget* Target = AddTarget<TJavaResourceTarget>(*Document, InFolder("Cut.java"));
      ScanAll(*Document);
      TranslateAsBracketedNatives(Target);
      BuildDocument(*Document, Target, 0);
      EXPECT_FALSE(Document->IsBusy());
    }
  }
}

}  // namespace ql::dnjdtest
