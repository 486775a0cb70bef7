/*
 * Tests the cutting of source text into code and string literals, the quoting of text in a
 * language's own syntax, and the round trip of a source file through scan, translation and build.
 * The first tests drive the scanner and the quoting directly from memory. The others put a file
 * into the test folder, add it to a document as a target, scan it into rows, translate rows and
 * build the localized copy, in that order, since rows come from the scan and the build writes the
 * translations set by then. The copy is compared byte for byte or compiled and run, so that its
 * output shows the translated values. Where a compiler or interpreter is not installed, the checks
 * before that step still count.
 */
#include <cctype>
#include <cstring>
#include <iostream>
#include <sstream>

#include "core/source_code.h"
#include "document/localized_files.h"
#include "document/source_scanner.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"

namespace ql::xsdtest {

namespace {

// The translation the tests give a row: format strings, separators and line breaks keep their
// native, a letter becomes its capital, anything else is bracketed.
WideString TestTranslation(const WideString& Native) {
  if (Native.find(u'%') != WideString::npos || Native == u"|" || Native == u"\n") return Native;
  // A native of one letter may be a character literal, which has room for one character: 'e'
  // becomes 'E', where FI[e] would not fit.
  if (Native.size() == 1 && std::isalpha(Native[0])) return WideString(1, static_cast<WideChar>(std::toupper(Native[0])));
  return u"FI[" + Native + u"]";
}

// Translates the node's own rows, then those of its child nodes, which is where a wildcard target
// has them. Index 0 is the document's first language, the same one the builds below ask for.
void TranslateAll(TNode& Node) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    Translate(Row, 0, TestTranslation(Row->GetNative()->GetText()));
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAll(*Node.GetNode(I));
}

// Scans Text in Language without a target; the pieces as "c:" or "s<quote>:" lines.
std::string Pieces(TSourceCodeLanguage Language, const std::string& Text) {
  auto Scanner = QlCreate<TSourceScanner>();
  TSourceCode Code;
  Code.Language = Language;
  Scanner->SetSourceCode(Code);
  std::string Out;
  // Both events append to one string, so the result also shows the order in which the pieces were
  // reported. DumpText writes a line break as \n, which keeps each piece on one line of the
  // result.
  Scanner->OnCode = [&](TSourceScanner&, const WideString& Name, const WideString& Piece) {
    Out += WideToUtf8(Name) + " c:" + DumpText(Piece) + "\n";
  };
  Scanner->OnString = [&](TSourceScanner&, const WideString& Name, const WideString& Value, const WideString&,
                          WideChar Quote, int, int, WideString&) {
    Out += WideToUtf8(Name) + " s" + WideToUtf8(WideString(1, Quote)) + ":" + DumpText(Value) + "\n";
  };
  TMemoryStream Input(Text);
  // Input is the only stream passed, so what the scan finds reaches the test through the two
  // events alone. The events are set before Scan, which raises without them.
  Scanner->OpenStream(nullptr, Input, tffUtf8, nullptr, tffUtf8, bomNever);
  Scanner->Scan();
  return Out;
}

}  // namespace

// Code and literals share one running number, the piece's name. Literals that the language joins
// come as one piece, and the operator and line break between them appear in neither kind: "Hello"
// + "world" over two Java lines gives the literal Helloworld between two code pieces. Character
// codes beside a literal count as part of it, so Basic "a" & Chr(13) & "b" is one text with a
// carriage return. An empty literal is reported as a code piece of its own.
TEST(SourceScanner, CutsSourceIntoCodeAndLiterals) {
  struct Row {
    const char* Name;
    TSourceCodeLanguage Language;
    const char* Text;
    const char* Pieces;
  } Rows[] = {
      {"code, literal, code with the line break", sclCpp, "x = a(\"Hello\", b);\n",
       "0 c:x = a(\n1 s\":Hello\n2 c:, b);\\n\n"},
      {"joined across a line break", sclJava, "s = \"Hello\" +\n  \"world\";\n", "0 c:s = \n1 s\":Helloworld\n2 c:;\\n\n"},
      {"empty literal stays code", sclCpp, "a = \"\";\n", "0 c:a = \n1 c:\"\"\n2 c:;\\n\n"},
      {"excluded literal stays code with its operators", sclJava, "a = \"x\" + \"y\"; // NoQlz\n",
       "0 c:a = \n1 s\":xy\n2 c:; // NoQlz\\n\n"},
      {"character literal", sclCpp, "c = 'a';", "0 c:c = \n1 s':a\n2 c:;\n"},
      {"include file name is no literal", sclCpp, "#include \"a.h\"\nx(\"y\");\n",
       "0 c:#include \"a.h\"\\nx(\n1 s\":y\n2 c:);\\n\n"},
      {"include with spaces after the hash", sclCpp, "#   include \"pnglibconf.h\"\n", "0 c:#   include \"pnglibconf.h\"\\n\n"},
      {"include with a tab after the hash", sclCpp, "  #\tinclude \"a.h\"\n", "0 c:  #\\tinclude \"a.h\"\\n\n"},
      {"import names a file too", sclCpp, "# import \"x.tlb\"\n", "0 c:# import \"x.tlb\"\\n\n"},
      {"other directives keep their literals", sclCpp, "#  error \"no\"\n", "0 c:#  error \n1 s\":no\n2 c:\\n\n"},
      {"octal, hexadecimal and unicode escapes", sclCpp, "\"\\101\\x41\\u0041\\q\"", "0 s\":AAA\\\\q\n"},
      {"comments that look like strings", sclCpp, "// \"a\"\n/* 'b'\n\"c\" */ d", "0 c:// \"a\"\\n/* 'b'\\n\"c\" */ d\n"},
      {"unclosed block comment reaches the end", sclCpp, "/* \"a\"\n", "0 c:/* \"a\"\\n\n"},
      {"unclosed literal reaches the end", sclCpp, "x \"abc", "0 c:x \n1 s\":abc\n"},
      {"backslash as the last character", sclCpp, "\"ab\\", "0 s\":ab\n"},
      {"basic character codes", sclBasic, "s = \"a\" & Chr(13) & \"b\"\n", "0 c:s = \n1 s\":a\\rb\n2 c:\\n\n"},
      {"basic doubled quote and comment", sclBasic, "' \"no\"\nt = \"Say \"\"hi\"\"\"", "0 c:' \"no\"\\nt = \n1 s\":Say \"hi\"\n"},
      {"basic Chr(0) starts no literal", sclBasic, "u = Chr(0)", "0 c:u = Chr(0)\n"},
      {"basic continuation", sclBasic, "s = \"a\" & _\n  \"b\"\n", "0 c:s = \n1 s\":ab\n2 c:\\n\n"},
      {"pascal doubled quote and codes", sclPascal, "s := 'It''s'#13#10;", "0 c:s := \n1 s':It's\\r\\n\n2 c:;\n"},
      {"pascal #0 starts no literal", sclPascal, "c := #0;", "0 c:c := #0;\n"},
      {"pascal brace comment", sclPascal, "{ 'x' } s := 'y';", "0 c:{ 'x' } s := \n1 s':y\n2 c:;\n"},
      {"perl hash comment", sclPerl, "# \"x\"\nprint 'y';", "0 c:# \"x\"\\nprint \n1 s':y\n2 c:;\n"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(Pieces(R.Language, R.Text), R.Pieces);
  }
}

TEST(SourceScanner, CustomSyntaxDoublesOrEscapesItsQuote) {
  // Returns each literal's value followed by a bar, so the number of literals shows as well as
  // their text. Escape 0 stands for a syntax without an escape character.
  auto Scan = [](WideChar Escape, const std::string& Text) {
    auto Scanner = QlCreate<TSourceScanner>();
    TSourceCode Code;
    Code.Language = sclCustom;
    Code.StringChar = u'`';
    Code.EscapeChar = Escape;
    Code.LineComment.assign(1, u';');
    Scanner->SetSourceCode(Code);
    std::string Out;
    // The code pieces do not matter here, but the event is set because Scan raises when its events
    // are missing.
    Scanner->OnCode = [](TSourceScanner&, const WideString&, const WideString&) {};
    Scanner->OnString = [&](TSourceScanner&, const WideString&, const WideString& Value, const WideString&, WideChar,
                            int, int, WideString&) { Out += WideToUtf8(Value) + "|"; };
    TMemoryStream Input(Text);
    Scanner->OpenStream(nullptr, Input, tffUtf8, nullptr, tffUtf8, bomNever);
    Scanner->Scan();
    return Out;
  };
  // Without an escape character the doubled quote inside a``b stands for one quote, and `c` lies
  // behind the line comment sign, so it is not reported. With ! as the escape character, !` gives
  // a quote and !! gives one exclamation mark; the second literal then follows as c.
  EXPECT_EQ(Scan(0, "x `a``b` ; `c`\n"), "a`b|");
  EXPECT_EQ(Scan(u'!', "x `a!`b!!` `c`"), "a`b!|c|");
  // The literal is not closed and its last character is the escape with nothing after it: the
  // escape is dropped and the text read so far is still reported.
  EXPECT_EQ(Scan(u'!', "`ab!"), "ab|") << "an escape character at the end of the input";
}

TEST(SourceScanner, RaisesWithoutItsEvents) {
  auto Scanner = QlCreate<TSourceScanner>();
  TMemoryStream Input(std::string("x"));
  // The stream is opened first, so that the missing events are what is left for Scan to raise
  // about.
  Scanner->OpenStream(nullptr, Input, tffUtf8, nullptr, tffUtf8, bomNever);
  EXPECT_THROW(Scanner->Scan(), Exception);
}

// A Quote of 0 takes the language's own quote: double in C and Basic, single in Pascal. A given
// quote is the one that gets escaped, so it's "x" in single quotes keeps its double quotes as they
// are. Basic and Pascal have no escapes for line breaks, so these leave the literal as Chr(13) or
// #13; no empty literal is put in front when the text begins with one, yet an empty text still
// gives a pair of quotes.
TEST(SourceCode, QuotesTextAsTheLanguageWritesIt) {
  struct Row {
    const char* Name;
    TSourceCodeLanguage Language;
    const char16_t* Text;
    WideChar Quote;
    const char16_t* Literal;
  } Rows[] = {
      {"C escapes", sclCpp, u"a\tb\"c\\d\n\r\a\b\f\v", 0, u"\"a\\tb\\\"c\\\\d\\n\\r\\a\\b\\f\\v\""},
      {"C single quote", sclJava, u"it's \"x\"", u'\'', u"'it\\'s \"x\"'"},
      {"basic line breaks", sclBasic, u"Line 1\r\nLine 2", 0, u"\"Line 1\" & Chr(13) & Chr(10) & \"Line 2\""},
      {"basic CR and quote", sclBasic, u"\r\"", 0, u"Chr(13) & \"\"\"\""},
      {"basic empty", sclBasic, u"", 0, u"\"\""},
      {"pascal", sclPascal, u"It's\r\n", 0, u"'It''s'#13#10"},
      {"pascal empty", sclPascal, u"", 0, u"''"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TSourceCode Code;
    Code.Language = R.Language;
    EXPECT_EQ(Code.QuoteString(R.Text, R.Quote), R.Literal);
  }
  // The counterpart of the custom scan above: without an escape character the quote is doubled,
  // and with one both the quote and the escape character itself get it as a prefix. The text a`b!
  // is written as `a!`b!!`, which the scanner reads back as a`b!.
  TSourceCode Custom;
  Custom.Language = sclCustom;
  Custom.StringChar = u'`';
  EXPECT_EQ(Custom.QuoteString(u"a`b", 0), u"`a``b`");
  Custom.EscapeChar = u'!';
  EXPECT_EQ(Custom.QuoteString(u"a`b!", 0), u"`a!`b!!`");
}

// Holds the steps the tests below share: bringing a data file into the test folder as a target,
// and taking that target from scan to built file.
class SourceTarget : public TargetTest {
 protected:
  TSourceTarget* AddSource(TDocument& Document, const std::string& Name) {
    // The target works on a copy in the test folder, not on the test data; overwriting allows the
    // same name to be added again.
    fs::copy_file(DataPath("src/" + Name), Folder / Name, fs::copy_options::overwrite_existing);
    auto* Target = AddTarget<TSourceTarget>(Document, Name);
    return Target;
  }
  // Scans, translates every row, builds the Finnish file; its path.
  fs::path ScanTranslateBuild(TDocument& Document, TSourceTarget& Target) {
    ScanAll(Document);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    TranslateAll(Target);
    // Passing the target limits the build to it; the 0 is the language that TranslateAll filled
    // in, and the path returned below is asked for with the same one.
    BuildDocument(Document, &Target, 0);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    return fs::path(Target.GetLocalizedFile().GetLocalizedFileName(Target.FileName, Document.GetLanguage(0), false));
  }
};

TEST_F(SourceTarget, CppLiteralsCompileAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "main.cpp");
  // The compiler needs the header too: -I names this folder below, because the built file is
  // compiled from its own path.
  fs::copy_file(DataPath("src/app.h"), Folder / "app.h");
  ScanAll(*Document);
  // This scan comes before any translation, so the dump shows what the scanner alone makes. Hello,
  // world is there once although the program prints it twice: equal texts share a row. The first
  // column writes a line feed as #L, the second as \n.
  EXPECT_EQ(Dump(*Target),
            "|Hello, world|Hello, world\n|Tab\\tquote\" back\\\\slash|Tab\\tquote\" back\\\\slash\n"
            "|Joined across lines|Joined across lines\n|ABC|ABC\n|e|e\n"
            "|%s\\|%s\\|%s\\|%s\\|%c\\|%s\\|%s\\|%s#L|%s\\|%s\\|%s\\|%s\\|%c\\|%s\\|%s\\|%s\\n\n");
  const TRow* Twice = FindRowByNative(*Target, u"Hello, world");
  // The comment and the length limit come from the scan, as the test sets neither.
  EXPECT_EQ(Twice->GetComment(), u"shown twice");
  EXPECT_EQ(Twice->GetMaxChars(), 40);
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  // The skip stands after the checks on rows and build, so these run without a compiler too.
  if (!HaveProgram("g++")) GTEST_SKIP() << "g++ is not installed";
  const TProcessResult Compiled = RunTool("g++", {"-o", (Folder / "app").string(), Built.string(), "-I", Folder.string()});
  ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << ReadBytes(Built);
  // The single letter comes out as E, while the empty text and skip me, which have no row in the
  // dump above, print unchanged. Both uses of Hello, world are bracketed from the one row.
  EXPECT_EQ(RunTool((Folder / "app").string(), {}).Output,
            "FI[Hello, world]|FI[Tab\tquote\" back\\slash]|FI[Joined across lines]|FI[ABC]|E||skip me|FI[Hello, world]\n");
}

TEST_F(SourceTarget, JavaLiteralsCompileAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "App.java");
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  if (!HaveProgram("javac")) GTEST_SKIP() << "javac is not installed";
  // The classes go to the folder that java searches below, so the program that runs is the one
  // compiled from the built file.
  const TProcessResult Compiled = RunTool("javac", {"-d", Folder.string(), Built.string()});
  ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << ReadBytes(Built);
  EXPECT_EQ(RunTool("java", {"-cp", Folder.string(), "App"}).Output,
            "FI[Hello, world]|FI[Tab\tquote\" back\\slash A]|FI[Joined across lines]|E|skip me\n");
}

TEST_F(SourceTarget, PascalLiteralsCompileAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "app.pas");
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  if (!HaveProgram("fpc")) GTEST_SKIP() << "fpc is not installed (Debian fp-compiler)";
  // The -FE option sends what the compiler writes into the test folder, where the program is then
  // started.
  const TProcessResult Compiled = RunTool("fpc", {"-o" + (Folder / "apppas").string(), "-FE" + Folder.string(), Built.string()});
  ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.Output << ReadBytes(Built);
  // The second line break of Line and Two lies inside the brackets: the translation was written
  // with its character codes between quoted parts and compiled back to one text.
  EXPECT_EQ(RunTool((Folder / "apppas").string(), {}).Output,
            "FI[Hello, world]|FI[It's here]|FI[Line\r\nTwo]|FI[Joined across]\n");
}

TEST_F(SourceTarget, PerlLiteralsPassThePerlCheckAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "app.pl");
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  if (!HaveProgram("perl")) GTEST_SKIP() << "perl is not installed";
  // With -c perl parses the built file without running its main code, so a literal with broken
  // syntax is reported here and not as a difference in the output.
  const TProcessResult Checked = RunTool("perl", {"-c", Built.string()});
  ASSERT_EQ(Checked.ExitCode, 0) << Checked.ErrorOutput << ReadBytes(Built);
  EXPECT_EQ(RunTool("perl", {Built.string()}).Output, "FI[Hello, world]|FI[single quoted]|FI[Tab\there]\n");
}

TEST_F(SourceTarget, BasicAttributeLinesStayCodeAndUntranslatedBuildsAreCopies) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "form.bas");
  ScanAll(*Document);
  // Two rows are all the scan makes, so nothing from the attribute lines is offered for
  // translation. The carriage return shows as #C in the first column and as \r in the second.
  EXPECT_EQ(Dump(*Target), "|a#Cb|a\\rb\n|Say \"hi\"|Say \"hi\"\n");
  BuildDocument(*Document, Target, 0);
  const fs::path Built(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false));
  // No row was translated, so the build must give the file back byte for byte.
  EXPECT_EQ(ReadBytes(Built), ReadBytes(Folder / "form.bas"));
}

// A C header laid out as the system's png.h: directives with spaces or a tab after the hash.
TEST_F(SourceTarget, IndentedIncludesStillCompileAfterTranslation) {
  // The one real literal gives the build something to translate. If an include name were taken for
  // a literal, it would be bracketed as well, and gcc would not find libconf.h or other.h.
  WriteBytes(Folder / "lib.h",
             "#ifndef LIB_H\n#define LIB_H\n#   include \"libconf.h\"\n#\tinclude \"other.h\"\n"
             "static const char *kName = \"Library\";\n#endif\n");
  WriteBytes(Folder / "libconf.h", "#define LIB_CONF 1\n");
  WriteBytes(Folder / "other.h", "#define LIB_OTHER 1\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TSourceTarget>(*Document, "lib.h");
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  // The dump shows natives, so it reads the same after translation; a single row means that
  // neither include name was read as a literal.
  EXPECT_EQ(Dump(*Target), "|Library|Library\n");
  if (!HaveProgram("gcc")) GTEST_SKIP() << "gcc is not installed";
  const fs::path Check = Folder / "check.c";
  // The header is compiled through a small file that uses kName, so the translated declaration has
  // to be valid as well as the two includes.
  WriteBytes(Check, "#include \"" + Built.string() + "\"\nconst char *f(void) { return kName; }\n");
  const TProcessResult Compiled = RunTool("gcc", {"-fsyntax-only", "-I", Folder.string(), Check.string()});
  EXPECT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << ReadBytes(Built);
}

// Constants spelled with escapes (as in the JDK's Character.java) and translations holding
// characters that code page 1252 lacks: an untranslated build is a copy, a translated one writes
// those characters as the language's escapes; both compile to the values of the original.
TEST_F(SourceTarget, CharactersOutsideTheCodePageKeepTheirValue) {
  struct Row {
    const char* File;
    const char* Compiler;
    const WideString Greeting;
    const char* GreetingUnits;  // what the translated program prints for it
    const char* Escapes;        // how the built file spells the translation
    const char* Joined;         // a literal of several parts, and the one literal it becomes
    const char* OneLiteral;
  } Rows[] = {
      {"Chars.java", "javac", u"Hei \u263A \U0001F600 \u00e4", "72 101 105 32 9786 32 55357 56832 32 228",
       "\"Hei \\u263A \\uD83D\\uDE00 \xe4\"", "\"\\u263A\" +\n      \"\\uD83D\\uDE00\"", "\"\\u263A\\uD83D\\uDE00\""},
      {"chars.c", "gcc", u"Hei \u263A \U0001F600 \u00e4", "72 101 105 32 9786 32 128512 32 228",
       "L\"Hei \\u263A \\U0001F600 \xe4\"", nullptr, nullptr},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.File);
    auto Document = NewDocument({"fi"});
    TSourceTarget* Target = AddSource(*Document, R.File);
    ScanAll(*Document);
    BuildDocument(*Document, Target, 0);
    const fs::path Built(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false));
    std::string Copy = ReadBytes(Folder / R.File);
    // Even an untranslated build writes a literal of several parts as one, so the expected copy
    // gets the same change; with a null Joined the copy is the file itself. Joined must occur in
    // the file, because replace throws when find returns npos.
    if (R.Joined) Copy.replace(Copy.find(R.Joined), std::strlen(R.Joined), R.OneLiteral);
    EXPECT_EQ(ReadBytes(Built), Copy) << "nothing translated";
    // The second build writes to the same path, so Built is read again below for the translated
    // text.
    Translate(FindRowByNative(*Target, u"Hello"), 0, R.Greeting);
    BuildDocument(*Document, Target, 0);
    EXPECT_TRUE(LogLines(lkWarning).empty()) << LogLines(lkWarning).front();
    const std::string Text = ReadBytes(Built);
    EXPECT_NE(Text.find(R.Escapes), std::string::npos) << Text;

    if (!HaveProgram(R.Compiler)) {
      std::cout << R.Compiler << " is not installed: the compiled values are not compared\n";
      // Moves on to the next row instead of skipping the test, as the other language's compiler
      // may be there.
      continue;
    }
    // Each program gets its own output folder, since both versions compile to the same class or
    // program name and would otherwise overwrite one another. The compilers are told code page
    // 1252 because the built file holds bytes such as E4 unescaped.
    auto Run = [&](const fs::path& Source, const std::string& Name) {
      const fs::path Out = Folder / Name;
      fs::create_directories(Out);
      const bool Java = std::string(R.Compiler) == "javac";
      const TProcessResult Compiled =
          Java ? RunTool("javac", {"-encoding", "windows-1252", "-d", Out.string(), Source.string()})
               : RunTool("gcc", {"-finput-charset=CP1252", "-o", (Out / "chars").string(), Source.string()});
      EXPECT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << ReadBytes(Source);
      return Java ? RunTool("java", {"-cp", Out.string(), "Chars"}).Output : RunTool((Out / "chars").string(), {}).Output;
    };
    std::istringstream Original(Run(Folder / R.File, std::string("original_") + R.File));
    std::istringstream Translated(Run(Built, std::string("built_") + R.File));
    std::string Want, Got;
    // The first two lines print the constants, which were not translated and must agree between
    // both programs. The third line is the greeting; it differs by design, so it is checked
    // against the listed units instead.
    for (int Line = 0; Line < 2; ++Line) {
      std::getline(Original, Want);
      std::getline(Translated, Got);
      EXPECT_EQ(Got, Want) << "constants keep their values";
    }
    std::getline(Translated, Got);
    EXPECT_EQ(Got, R.GreetingUnits);
  }
}

// A file in the encoding named "gbk" holds what GBK adds to GB2312 (镕 E946, 丂 8140): a
// translation of them is written as their bytes, not escaped, and nothing is warned.
TEST_F(SourceTarget, AGbkFileHoldsWhatGbkAddsToGb2312) {
  WriteBytes(Folder / "gbk.c", "const char *s = \"Hello\";\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TSourceTarget>(*Document, "gbk.c");
  // The first call sets how the source is read, the second how the Finnish copy is written. Both
  // come before the scan and the build that depend on them.
  Target->SetEncoding("gbk");
  Target->SetLanguageEncoding("fi", "gbk");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  Translate(FindRowByNative(*Target, u"Hello"), 0, u"镕丂");
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_TRUE(LogLines(lkWarning).empty()) << LogLines(lkWarning).front();
  const fs::path Built(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false));
  // Byte 46 is also the letter F and 40 the at sign; here they are second bytes, and the
  // comparison of the whole file shows each pair written together.
  EXPECT_EQ(ReadBytes(Built), "const char *s = \"\xE9\x46\x81\x40\";\n");
}

// Characters of a double-byte code page whose second byte is that of a backslash (Shift_JIS 表
// 955C and ソ 835C, GBK 乗 815C): the scanner reads the file's characters, not its bytes, so such
// a native is read whole, and a translation holding them is written as their bytes, as the file
// holds them. A compiler told the file's code page (gcc -finput-charset, javac -encoding) makes
// of each literal the translator's text; an escape of the second byte would break exactly that.
TEST_F(SourceTarget, DoubleByteCharactersEndingInABackslashByteCompileToTheirText) {
  struct Row {
    const char* Encoding;
    const char* Charset;  // the compilers' name of it
    const char* File;
    const char* Source;       // in the code page
    const char16_t* Native;   // as read
    const char16_t* Translation;
    // In Shift_JIS the translation is 83 5C, 95 5C and a real backslash. That last one alone is
    // doubled; the two 5C second bytes stay single. Compiled, the pair becomes one backslash
    // again, hence 83 5C 95 5C 5C in C and 30BD 8868 005C in Java.
    const char* Literal;      // the translation as the built file spells it
    const char* Printed;      // what the built program prints: bytes in C, UTF-16 units in Java
  } Rows[] = {
      {"shift_jis", "CP932", "sjis.c", "const char *s = \"\x95\x5C\x8E\xA6\";\n", u"\u8868\u793A", u"\u30BD\u8868\\",
       "\"\x83\x5C\x95\x5C\\\\\"", "83 5C 95 5C 5C"},
      {"gbk", "GBK", "gbk.c", "const char *s = \"\x81\x5C\";\n", u"\u4E57", u"\u4E57\u4E02",
       "\"\x81\x5C\x81\x40\"", "81 5C 81 40"},
      {"shift_jis", "Shift_JIS", "Sjis.java", "class Sjis { static String s = \"\x95\x5C\x8E\xA6\"; }\n",
       u"\u8868\u793A", u"\u30BD\u8868\\", "\"\x83\x5C\x95\x5C\\\\\"", "30BD 8868 005C"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.File);
    std::string Program = R.Source;
    const bool Java = std::string(R.File).ends_with(".java");
    // The printing code stands in the scanned file, so its format strings are literals too; they
    // stay untranslated because one row alone is given a translation. The C version reads through
    // unsigned char, since a signed char of 0x80 or above would print as a long negative value in
    // hexadecimal.
    Program += Java ? "class Main { public static void main(String[] a) { StringBuilder b = new StringBuilder();"
                      " for (char c : Sjis.s.toCharArray()) b.append(String.format(\"%s%04X\", b.length() > 0 ? \" \" : \"\", (int) c));"
                      " System.out.println(b); } }\n"
                    : "#include <stdio.h>\nint main(void) { for (const unsigned char *p = (const unsigned char *) s; *p; ++p)"
                      " printf(p == (const unsigned char *) s ? \"%02X\" : \" %02X\", *p); printf(\"\\n\"); return 0; }\n";
    WriteBytes(Folder / R.File, Program);
    auto Document = NewDocument({"fi"});
    auto* Target = AddTarget<TSourceTarget>(*Document, R.File);
    // Must be set before the scan: the bytes 95 5C have to be decoded into one character before
    // anything looks for a backslash.
    Target->SetEncoding(R.Encoding);
    Target->SetLanguageEncoding("fi", R.Encoding);
    ScanAll(*Document);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    // Finding the row by its native is itself a check of the decoding: had the second byte been
    // read as an escape, the text would differ and no row would match.
    TRow* Row = FindRowByNative(*Target, R.Native);
    ASSERT_NE(Row, nullptr) << Dump(*Target);
    Translate(Row, 0, R.Translation);
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_TRUE(LogLines(lkWarning).empty()) << LogLines(lkWarning).front();
    const fs::path Built(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false));
    const std::string Text = ReadBytes(Built);
    // The text before and after the literal is part of the search, so a literal with something
    // extra at either end does not pass.
    EXPECT_NE(Text.find(std::string("s = ") + R.Literal + ";"), std::string::npos) << Text;
    const char* Compiler = Java ? "javac" : "gcc";
    if (!HaveProgram(Compiler)) {
      std::cout << Compiler << " is not installed: the compiled text is not compared\n";
      continue;
    }
    const fs::path Out = Folder / (std::string("out_") + R.File);
    fs::create_directories(Out);
    const TProcessResult Compiled =
        Java ? RunTool("javac", {"-encoding", R.Charset, "-d", Out.string(), Built.string()})
             : RunTool("gcc", {std::string("-finput-charset=") + R.Charset, std::string("-fexec-charset=") + R.Charset, "-o",
                               (Out / "run").string(), Built.string()});
    ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << Text;
    const TProcessResult Ran = Java ? RunTool("java", {"-cp", Out.string(), "Main"}) : RunTool((Out / "run").string(), {});
    EXPECT_EQ(Ran.Output, std::string(R.Printed) + "\n");
  }
}

// Escapes of the language that the scanner does not resolve (C "\e" and "\U0001F600", a line
// splice, Java "\s", Perl "\x{263A}", "\$x", "\@y") keep their spelling in translated literals,
// beside literal backslashes; a Java text block is one literal (its value as the compiler makes
// it). The untranslated copy is the file itself; translated, each program prints the values of
// the original, bracketed.
TEST_F(SourceTarget, EscapesTheScannerKeepsCompileToTheOriginalValues) {
  struct Row {
    const char* File;
    const char* Tool;
  } Rows[] = {{"escapes.c", "gcc"}, {"Escapes.java", "javac"}, {"escapes.pl", "perl"}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.File);
    auto Document = NewDocument({"fi"});
    TSourceTarget* Target = AddSource(*Document, R.File);
    ScanAll(*Document);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    BuildDocument(*Document, Target, 0);
    const fs::path Built(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false));
    // Checked before the tool is looked for, so the copy is compared on a machine without the
    // compilers as well.
    EXPECT_EQ(ReadBytes(Built), ReadBytes(Folder / R.File)) << "nothing translated";
    const std::string Tool = R.Tool;
    if (!HaveProgram(Tool)) {
      std::cout << Tool << " is not installed: the values are not compared\n";
      continue;
    }
    // Perl runs the file directly; the other two compile into a folder of their own, because the
    // original and the translated version give the same class or program name.
    auto Run = [&](const fs::path& Source, const std::string& Name) {
      const fs::path Out = Folder / Name;
      fs::create_directories(Out);
      if (Tool == "perl") return RunTool("perl", {Source.string()}).Output;
      const TProcessResult Compiled = Tool == "javac" ? RunTool("javac", {"-d", Out.string(), Source.string()})
                                                      : RunTool("gcc", {"-o", (Out / "run").string(), Source.string()});
      EXPECT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << ReadBytes(Source);
      return Tool == "javac" ? RunTool("java", {"-cp", Out.string(), "Escapes"}).Output
                             : RunTool((Out / "run").string(), {}).Output;
    };
    // The untranslated copy is the file: the translated one is compiled.
    const std::string Original = Run(Folder / R.File, "original");
    // Without output the expected text would be empty too, and the comparison below would pass
    // without comparing anything.
    ASSERT_FALSE(Original.empty());
    // The expectation below holds for natives that TestTranslation brackets; a printed text with a
    // percent sign or of one letter would not fit it, so the data files must not print one.
    TranslateAll(*Target);
    BuildDocument(*Document, Target, 0);
    ASSERT_TRUE(Errors().empty()) << Errors().front();
    // "FI[" and "]" around each value.
    std::string Bracketed;
    std::istringstream Lines(Original);
    for (std::string Line; std::getline(Lines, Line);) Bracketed += "70 73 91 " + Line + " 93\n";
    EXPECT_EQ(Run(Built, "translated"), Bracketed) << ReadBytes(Built);
  }
}

// Where the language has no escape for a character the output's code page lacks, or the
// character stands outside a literal, the build says on which line it was lost.
TEST_F(SourceTarget, CharactersWithoutAnEscapeAreWarnedWithTheirLine) {
  struct Row {
    const char* Name;
    const char* File;
    const char* Source;  // in code page 1252
    const char* Language;
    const char16_t* Native;
    const char16_t* Translation;
    const char* Expected;  // the built file, in the language's code page
    const char* Warning;
  } Rows[] = {
      {"pascal literal", "a.pas", "x := 'a';\ny := 'b';\n", "fi", u"b", u"\u263A", "x := 'a';\ny := '?';\n",
       "Warning: Line 2: the text holds characters that code page 1252 cannot represent."},
      {"basic literal", "a.bas", "s = \"a\"\n", "fi", u"a", u"x\u263A", "s = \"x?\"\n",
       "Warning: Line 1: the text holds characters that code page 1252 cannot represent."},
      {"perl literal", "a.pl", "print \"a\";\n", "fi", u"a", u"\u263A", "print \"?\";\n",
       "Warning: Line 1: the text holds characters that code page 1252 cannot represent."},
      {"java comment, literal escaped", "A.java", "/* x\n   caf\xe9 */ String s = \"caf\xe9\";\n", "ja", nullptr, nullptr,
       "/* x\n   caf? */ String s = \"caf\\u00E9\";\n",
       "Warning: Line 2: the text holds characters that code page 932 cannot represent."},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The rows share one log, and the last check compares all its warnings, so those of the row
    // before must be gone.
    Task->ClearLog();
    WriteBytes(Folder / R.File, R.Source);
    auto Document = NewDocument({R.Language});
    auto* Target = AddTarget<TSourceTarget>(*Document, R.File);
    ScanAll(*Document);
    if (R.Native) Translate(FindRowByNative(*Target, R.Native), 0, R.Translation);
    BuildDocument(*Document, Target, 0);
    EXPECT_EQ(ReadBytes(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false)),
              R.Expected);
    EXPECT_EQ(LogLines(lkWarning), std::vector<std::string>{R.Warning});
  }
}

TEST_F(SourceTarget, WildcardMakesOneNodePerFile) {
  // Each file's literal is its own name, so the dump shows whether a row hangs under the node of
  // the file it came from.
  for (const char* Name : {"a.cpp", "b.cpp", "c.cpp"}) WriteBytes(Folder / Name, std::string("s = \"") + Name + "\";\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TSourceTarget>(*Document, "*.cpp");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(Target->GetNodeCount(), 3);
  // The rows lie in the three child nodes, one for each matching file, and the target itself has
  // no root element.
  EXPECT_EQ(Target->GetRootElement(), nullptr);
  // The first column is the node's name, so this also fixes the order of the nodes: a, b, c.
  EXPECT_EQ(Dump(*Target), "a.cpp|a.cpp|a.cpp\nb.cpp|b.cpp|b.cpp\nc.cpp|c.cpp|c.cpp\n");
}

}  // namespace ql::xsdtest
