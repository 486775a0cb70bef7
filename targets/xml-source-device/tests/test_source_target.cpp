#include <cctype>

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
  if (Native.size() == 1 && std::isalpha(Native[0])) return WideString(1, static_cast<WideChar>(std::toupper(Native[0])));
  return u"FI[" + Native + u"]";
}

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
  Scanner->OnCode = [&](TSourceScanner&, const WideString& Name, const WideString& Piece) {
    Out += WideToUtf8(Name) + " c:" + DumpText(Piece) + "\n";
  };
  Scanner->OnString = [&](TSourceScanner&, const WideString& Name, const WideString& Value, const WideString&,
                          WideChar Quote, int, int, WideString&) {
    Out += WideToUtf8(Name) + " s" + WideToUtf8(WideString(1, Quote)) + ":" + DumpText(Value) + "\n";
  };
  TMemoryStream Input(Text);
  Scanner->OpenStream(nullptr, Input, tffUtf8, nullptr, tffUtf8, bomNever);
  Scanner->Scan();
  return Out;
}

}  // namespace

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
  auto Scan = [](WideChar Escape, const std::string& Text) {
    auto Scanner = QlCreate<TSourceScanner>();
    TSourceCode Code;
    Code.Language = sclCustom;
    Code.StringChar = u'`';
    Code.EscapeChar = Escape;
    Code.LineComment.assign(1, u';');
    Scanner->SetSourceCode(Code);
    std::string Out;
    Scanner->OnCode = [](TSourceScanner&, const WideString&, const WideString&) {};
    Scanner->OnString = [&](TSourceScanner&, const WideString&, const WideString& Value, const WideString&, WideChar,
                            int, int, WideString&) { Out += WideToUtf8(Value) + "|"; };
    TMemoryStream Input(Text);
    Scanner->OpenStream(nullptr, Input, tffUtf8, nullptr, tffUtf8, bomNever);
    Scanner->Scan();
    return Out;
  };
  EXPECT_EQ(Scan(0, "x `a``b` ; `c`\n"), "a`b|");
  EXPECT_EQ(Scan(u'!', "x `a!`b!!` `c`"), "a`b!|c|");
  EXPECT_EQ(Scan(u'!', "`ab!"), "ab|") << "an escape character at the end of the input";
}

TEST(SourceScanner, RaisesWithoutItsEvents) {
  auto Scanner = QlCreate<TSourceScanner>();
  TMemoryStream Input(std::string("x"));
  Scanner->OpenStream(nullptr, Input, tffUtf8, nullptr, tffUtf8, bomNever);
  EXPECT_THROW(Scanner->Scan(), Exception);
}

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
  TSourceCode Custom;
  Custom.Language = sclCustom;
  Custom.StringChar = u'`';
  EXPECT_EQ(Custom.QuoteString(u"a`b", 0), u"`a``b`");
  Custom.EscapeChar = u'!';
  EXPECT_EQ(Custom.QuoteString(u"a`b!", 0), u"`a!`b!!`");
}

class SourceTarget : public TargetTest {
 protected:
  TSourceTarget* AddSource(TDocument& Document, const std::string& Name) {
    fs::copy_file(DataPath("src/" + Name), Folder / Name, fs::copy_options::overwrite_existing);
    auto* Target = AddTarget<TSourceTarget>(Document, Name);
    return Target;
  }
  // Scans, translates every row, builds the Finnish file; its path.
  fs::path ScanTranslateBuild(TDocument& Document, TSourceTarget& Target) {
    ScanAll(Document);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    TranslateAll(Target);
    BuildDocument(Document, &Target, 0);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    return fs::path(Target.GetLocalizedFile().GetLocalizedFileName(Target.FileName, Document.GetLanguage(0), false));
  }
};

TEST_F(SourceTarget, CppLiteralsCompileAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "main.cpp");
  fs::copy_file(DataPath("src/app.h"), Folder / "app.h");
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target),
            "|Hello, world|Hello, world\n|Tab\\tquote\" back\\\\slash|Tab\\tquote\" back\\\\slash\n"
            "|Joined across lines|Joined across lines\n|ABC|ABC\n|e|e\n"
            "|%s\\|%s\\|%s\\|%s\\|%c\\|%s\\|%s\\|%s#L|%s\\|%s\\|%s\\|%s\\|%c\\|%s\\|%s\\|%s\\n\n");
  const TRow* Twice = FindRowByNative(*Target, u"Hello, world");
  EXPECT_EQ(Twice->GetComment(), u"shown twice");
  EXPECT_EQ(Twice->GetMaxChars(), 40);
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  if (!HaveProgram("g++")) GTEST_SKIP() << "g++ is not installed";
  const TProcessResult Compiled = RunTool("g++", {"-o", (Folder / "app").string(), Built.string(), "-I", Folder.string()});
  ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput << ReadBytes(Built);
  EXPECT_EQ(RunTool((Folder / "app").string(), {}).Output,
            "FI[Hello, world]|FI[Tab\tquote\" back\\slash]|FI[Joined across lines]|FI[ABC]|E||skip me|FI[Hello, world]\n");
}

TEST_F(SourceTarget, JavaLiteralsCompileAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "App.java");
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  if (!HaveProgram("javac")) GTEST_SKIP() << "javac is not installed";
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
  const TProcessResult Compiled = RunTool("fpc", {"-o" + (Folder / "apppas").string(), "-FE" + Folder.string(), Built.string()});
  ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.Output << ReadBytes(Built);
  EXPECT_EQ(RunTool((Folder / "apppas").string(), {}).Output,
            "FI[Hello, world]|FI[It's here]|FI[Line\r\nTwo]|FI[Joined across]\n");
}

TEST_F(SourceTarget, PerlLiteralsPassThePerlCheckAndPrintTheirTranslations) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "app.pl");
  const fs::path Built = ScanTranslateBuild(*Document, *Target);
  if (!HaveProgram("perl")) GTEST_SKIP() << "perl is not installed";
  const TProcessResult Checked = RunTool("perl", {"-c", Built.string()});
  ASSERT_EQ(Checked.ExitCode, 0) << Checked.ErrorOutput << ReadBytes(Built);
  EXPECT_EQ(RunTool("perl", {Built.string()}).Output, "FI[Hello, world]|FI[single quoted]|FI[Tab\there]\n");
}

TEST_F(SourceTarget, BasicAttributeLinesStayCodeAndUntranslatedBuildsAreCopies) {
  auto Document = NewDocument({"fi"});
  TSourceTarget* Target = AddSource(*Document, "form.bas");
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "|a#Cb|a\\rb\n|Say \"hi\"|Say \"hi\"\n");
  BuildDocument(*Document, Target, 0);
  const fs::path Built(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false));
  EXPECT_EQ(ReadBytes(Built), ReadBytes(Folder / "form.bas"));
}

TEST_F(SourceTarget, WildcardMakesOneNodePerFile) {
  for (const char* Name : {"a.cpp", "b.cpp", "c.cpp"}) WriteBytes(Folder / Name, std::string("s = \"") + Name + "\";\n");
  auto Document = NewDocument({"fi"});
  auto* Target = AddTarget<TSourceTarget>(*Document, "*.cpp");
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(Target->GetNodeCount(), 3);
  EXPECT_EQ(Target->GetRootElement(), nullptr);
  EXPECT_EQ(Dump(*Target), "a.cpp|a.cpp|a.cpp\nb.cpp|b.cpp|b.cpp\nc.cpp|c.cpp|c.cpp\n");
}

}  // namespace ql::xsdtest
