// Ini files over their whole syntax, read and built by a user's project (a saved project with an
// ini target on each file: load, scan, translate, build) and compared with what the Windows
// profile functions read from the same bytes, as Wine gives them. Where the two readers differ
// by design the row names the difference, as the README does.
#include <map>

#include "core/str_utils.h"
#include "platform/tests/wine_run.h"
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/ini_target.h"

namespace ql::dnjdtest {

namespace {

// A base file and how our reading stands to Wine's. Every row found is translated as its native
// text in angle brackets, so the built file read by Wine shows which keys we found and the texts
// we read; that must be Wine's own reading of the base file in angle brackets.
struct TBaseCase {
  const char* Name;
  std::string Bytes;
  const char* Differs;  // why our reading differs from Wine's, or null
  const char* Built;    // what Wine then reads from the built file
  const char* Encoding = nullptr;  // the language's encoding the user set, when not the default
};

// UTF-8 text as UTF-16 with its byte-order mark, little or big endian.
std::string Utf16(const std::string& Text, bool BigEndian = false) {
  std::string Out = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const WideChar C : Utf8ToWide(Text)) {
    const char Low = static_cast<char>(C & 0xFF), High = static_cast<char>(C >> 8);
    Out += BigEndian ? std::string{High, Low} : std::string{Low, High};
  }
  return Out;
}

const std::string LongValue = [] {
  std::string Text;
  for (int I = 0; I < 400; ++I) Text += "long text ";
  return Text + "end";
}();

const TBaseCase BaseCases[] = {
    // sections and keys
    {"Plain", "[S]\nk=v\n", nullptr, nullptr},
    {"TwoSections", "[A]\nk=one\nj=two\n[B]\nk=three\n", nullptr, nullptr},
    {"KeyBeforeAnySection", "top=one\n[S]\nk=v\n", nullptr, nullptr},
    {"SpacedSectionName", "[ S ]\nk=v\n", nullptr, nullptr},
    {"IndentedSection", "  [S]\nk=v\n", nullptr, nullptr},
    {"TextAfterSection", "[S] ; note\nk=v\n", nullptr, nullptr},
    {"BracketInSectionName", "[a]b]\nk=v\n", nullptr, nullptr},
    {"EmptySectionName", "[]\nk=v\n[S]\nj=w\n", nullptr, nullptr},
    {"SectionTwice", "[S]\na=one\n[T]\nc=three\n[S]\nb=two\n", nullptr, nullptr},
    {"SectionTwiceOtherCase", "[S]\na=one\n[s]\nb=two\n", nullptr, nullptr},
    {"KeyTwice", "[S]\nk=first\nk=second\n", "a key read twice is one row with the last value",
     "[S]\nk=<second>\nk=<second>\n"},
    {"KeyTwiceOtherCase", "[S]\nk=first\nK=second\n", "a key read twice is one row with the last value",
     "[S]\nk=<second>\nK=<second>\n"},
    {"SameKeyInTwoSections", "[A]\nk=one\n[B]\nk=two\n", nullptr, nullptr},
    {"KeyWithSpaces", "[S]\nkey with spaces=v\n", nullptr, nullptr},
    {"NonAsciiNames", "[S\xE9]\ncl\xE9=v\n", nullptr, nullptr},
    {"NoLetters", "[S]\nk=12 %\nj=w\n", "a text without letters makes no row", "[S]\nk=12 %\nj=<w>\n"},
    // separators and white space
    {"SpacesAroundEquals", "[S]\n  k  =  v\n", nullptr, nullptr},
    {"TabsAroundEquals", "[S]\n\tk\t=\tv\n", nullptr, nullptr},
    {"TrailingSpaces", "[S]\nk=v  \t\n", "a value keeps its trailing white space", "[S]\nk=<v  \\u0009>\n"},
    {"EqualsInValue", "[S]\nk=a=b\n", nullptr, nullptr},
    {"EmptyValue", "[S]\nk=\nj=w\n", nullptr, nullptr},
    {"OnlySpacesValue", "[S]\nk=   \nj=w\n", nullptr, nullptr},
    {"EmptyKey", "[S]\n=v\n  =x\nj=w\n", nullptr, nullptr},
    {"LineWithoutEquals", "[S]\nkeyonly\nj=w\n", nullptr, nullptr},
    // quotes
    {"DoubleQuotes", "[S]\nk=\"quoted\"\n", "a value keeps its quotes", "[S]\nk=<\"quoted\">\n"},
    {"SingleQuotes", "[S]\nk='quoted'\n", "a value keeps its quotes", "[S]\nk=<'quoted'>\n"},
    {"OpenQuote", "[S]\nk=\"open\n", nullptr, nullptr},
    {"QuotesInside", "[S]\nk=say \"hi\" now\n", nullptr, nullptr},
    // comments and blank lines
    {"SemicolonComments", "[S]\n;k=v\n  ; j=w\nm=x\n", nullptr, nullptr},
    {"HashLine", "[S]\n#k=v\nm=x\n", nullptr, nullptr},
    {"CommentAfterValue", "[S]\nk=v ; note\n", nullptr, nullptr},
    {"CommentBeforeSection", "; about\n[S]\nk=v\n", nullptr, nullptr},
    {"BlankLines", "\n\n[S]\n\n  \t\nk=v\n\n", nullptr, nullptr},
    // line ends
    {"CrLf", "[S]\r\nk=v\r\nj=w\r\n", nullptr, nullptr},
    {"CrOnly", "[S]\rk=v\rj=w\r", nullptr, nullptr},
    {"MixedLineEnds", "[S]\r\nk=v\nj=w\rm=x\n", nullptr, nullptr},
    {"NoFinalLineBreak", "[S]\nk=v\nj=w", nullptr, nullptr},
    // byte-order marks and code pages
    {"Windows1252", "[S]\nk=\x80 \xE9t\xE9 \x9F\n", nullptr, nullptr},
    {"UndefinedIn1252", "[S]\nk=a\x81\x8D\x8F\x90\x9D z\n", nullptr, nullptr},
    {"Utf8WithoutBom", "[S]\nk=caf\xC3\xA9\n", nullptr, nullptr},
    {"Utf8Bom", "\xEF\xBB\xBF[S]\nk=caf\xC3\xA9 \xE2\x82\xAC\n", nullptr, nullptr},
    {"Utf8BomKeyFirst", "\xEF\xBB\xBFk=v\n[S]\nj=w\n", nullptr, nullptr},
    {"Utf8BomBuiltAsUtf8", "\xEF\xBB\xBF[S]\nk=\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n", nullptr, nullptr, "utf-8"},
    {"Utf16LeBom", Utf16("[S]\r\nk=caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC\r\n[\xD0\xAF]\r\n\xD0\xBA=v\r\n"), nullptr,
     nullptr, "unicode"},
    {"Utf16BeBom", Utf16("[S]\r\nk=caf\xC3\xA9 \xE6\x97\xA5\r\n", true), nullptr, nullptr, "unicodeFFFE"},
    {"Utf16SurrogatePair", Utf16("[S]\nk=smile \xF0\x9F\x98\x80\n"), nullptr, nullptr, "unicode"},
    {"Utf16BuiltInAnsi", Utf16("[S]\r\nk=caf\xC3\xA9 \xE6\x97\xA5\r\n"),
     "a file is built in its language's encoding, ANSI unless the user sets another", "[S]\nk=<caf\\u00e9 ?>\n"},
    // odd characters and sizes
    {"ControlCharacters", "[S]\nk=a\x01" "b\x7F" "c\x1B\n", nullptr, nullptr},
    {"Backslashes", "[S]\nk=C:\\dir\\file\\\nj=\\n\\t\n", nullptr, nullptr},
    {"LongLine", "[S]\nk=" + LongValue + "\n", nullptr, nullptr},
    {"LongKey", "[S]\n" + LongValue.substr(0, 1000) + "=v\n", nullptr, nullptr},
    {"ManyKeys", [] {
       std::string Text = "[S]\n";
       for (int I = 0; I < 300; ++I) Text += "key" + std::to_string(I) + "=text " + std::to_string(I) + "\n";
       return Text;
     }(),
     nullptr, nullptr},
};

// A translation and what Wine must read of it from the built file (null: exactly the text).
struct TTextCase {
  const char* Name;
  const char16_t* Text;
  const char* Differs;
  const char16_t* Wine;
};

const TTextCase TextCases[] = {
    {"Plain", u"plain text", nullptr, nullptr},
    {"LeadingSpaces", u"  two spaces before", "a translation's leading white space is passed over", u"two spaces before"},
    {"TrailingSpaces", u"two after  ", "a translation is written as it is", u"two after"},
    {"DoubleQuoted", u"\"in quotes\"", "a translation is written as it is", u"in quotes"},
    {"QuotesInside", u"say \"hi\" and 'bye'", nullptr, nullptr},
    {"SemicolonFirst", u";not a comment", nullptr, nullptr},
    {"BracketFirst", u"[not a section]", nullptr, nullptr},
    {"Separators", u"a=b ; c", nullptr, nullptr},
    {"Backslashes", u"C:\\dir\\ \\n \\", nullptr, nullptr},
    {"Tab", u"tab\there", nullptr, nullptr},
    {"Latin1", u"Gr\u00fc\u00dfe \u00e9t\u00e9", nullptr, nullptr},
    {"Windows1252", u"\u20ac \u2013 \u201cquoted\u201d", nullptr, nullptr},
    {"Scripts", u"\u65e5\u672c\u8a9e \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u0420\u0443\u0441\u0441\u043a\u0438\u0439", nullptr,
     nullptr},
    {"SurrogatePair", u"smile \U0001F600", nullptr, nullptr},
    {"FormatItems", u"%s of %d {0}", nullptr, nullptr},
    {"LineBreak", u"first\nsecond", "a line break is written as a space", u"first second"},
    {"CrLf", u"first\r\nsecond\rthird", "a line break is written as a space", u"first second third"},
    {"SectionInside", u"first\n[Other]\nKey=planted", "a line break is written as a space", u"first [Other] Key=planted"},
    {"Long", nullptr, nullptr, nullptr},  // filled in below
};

// The escaped form ini_dump prints a text in.
std::string DumpForm(WideStringView Text) {
  std::string Out;
  char Escape[8];
  for (const WideChar C : Text) {
    if (C < 32 || C > 126 || C == u'\\' || C == u'=' || C == u'[' || C == u']' || C == u'|') {
      std::snprintf(Escape, sizeof Escape, "\\u%04x", static_cast<unsigned>(C));
      Out += Escape;
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out;
}

// Wine's reading of each file, by its number from 0: "[section]" and "key=value" lines, without
// the raw section lines ("| ") that come with them (kept in Raw for the messages).
std::vector<std::string> WineReadings(const fs::path& Prefix, const std::vector<fs::path>& Files, std::string& Failure,
                                      std::vector<std::string>& Raw) {
  const fs::path Program = Prefix.parent_path() / "ini_dump.exe";
  const TProcessResult Compiled = testtools::RunTool(
      "x86_64-w64-mingw32-gcc", {"-O2", "-municode", "-mconsole", DataPath("wine/ini_dump.c").string(), "-o", Program.string()});
  if (Compiled.StartError != 0 || Compiled.ExitCode != 0) {
    Failure = "the peer does not compile: " + Compiled.Output + Compiled.ErrorOutput;
    return {};
  }
  std::vector<std::string> Arguments;
  for (const fs::path& File : Files) Arguments.push_back(test::WinePath(File));
  const TProcessResult Result = test::RunUnderWine(Prefix, Program, Arguments);
  if (Result.StartError != 0 || Result.ExitCode != 0) Failure = Result.Output + Result.ErrorOutput;
  std::vector<std::string> Readings(Files.size()), RawReadings(Files.size());
  std::string *Current = nullptr, *CurrentRaw = nullptr;
  std::istringstream Lines(Result.Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.rfind("== ", 0) == 0) {
      const size_t Index = std::stoul(Line.substr(3)) - 1;
      Current = Index < Readings.size() ? &Readings[Index] : nullptr;
      CurrentRaw = Index < Readings.size() ? &RawReadings[Index] : nullptr;
    } else if (Current) {
      *CurrentRaw += Line + "\n";
      if (Line.rfind("| ", 0) != 0) *Current += Line + "\n";
    }
  }
  Raw = std::move(RawReadings);
  return Readings;
}

}  // namespace

class IniSweep : public DnjdTest {};

TEST_F(IniSweep, ReadAndBuiltAsWindowsReadsThem) {
  if (!HaveProgram("wine")) GTEST_SKIP() << "no Wine on PATH (scripts/install-deps.sh wine)";
  if (!HaveProgram("x86_64-w64-mingw32-gcc")) GTEST_SKIP() << "no MinGW-w64 compiler (gcc-mingw-w64-x86-64-win32)";
  for (const TBaseCase& Case : BaseCases) WriteBytes(Folder / (std::string(Case.Name) + ".ini"), Case.Bytes);
  std::string Texts = "[Texts]\r\n";
  for (const TTextCase& Case : TextCases) Texts += std::string(Case.Name) + "=source text\r\n";
  Texts += "After=the key after\r\n";
  WriteBytes(Folder / "Texts.ini", Utf16(Texts));
  const WideString Long = [] {
    WideString Text;
    for (int I = 0; I < 300; ++I) Text += u"pitk\u00e4 \u65e5 ";
    return Text + u"end";
  }();
  auto TextOf = [&](const TTextCase& Case) { return Case.Text ? WideString(Case.Text) : Long; };

  // The project a user saved: one ini target on each file.
  {
    auto Made = NewDocument({"fi"});
    for (const TBaseCase& Case : BaseCases) {
      TIniTarget* Target = AddTarget<TIniTarget>(*Made, InFolder(std::string(Case.Name) + ".ini"));
      if (Case.Encoding) Target->SetLanguageEncoding("fi", Case.Encoding);
    }
    AddTarget<TIniTarget>(*Made, InFolder("Texts.ini"))->SetLanguageEncoding("fi", "unicode");
    Made->SaveToFile(InFolder("project.qpr"));
  }
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(InFolder("project.qpr"));
  ASSERT_EQ(Document->GetNodeCount(), static_cast<int>(std::size(BaseCases)) + 1);
  ScanAll(*Document);
  std::map<std::string, const TTarget*> Targets;  // by file name
  for (int T = 0; T < Document->GetNodeCount(); ++T) {
    TTarget* Target = Document->GetTarget(T);
    ASSERT_EQ(Target->GetKindName(), "Ini file");
    Targets[fs::path(Target->GetFileName()).filename().string()] = Target;
    if (fs::path(Target->GetFileName()).filename() == "Texts.ini") continue;
    for (int I = 0; I < Target->GetNodeCount(); ++I) TranslateAsBracketedNatives(Target->GetNode(I));
  }
  const TTarget* TextTarget = Targets["Texts.ini"];
  ASSERT_NE(TextTarget, nullptr);
  for (const TTextCase& Case : TextCases) Translate(FindRow(*TextTarget, Utf8ToWide(Case.Name)), 0, TextOf(Case));
  BuildDocument(*Document, nullptr, 0);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];

  std::vector<fs::path> Files;
  for (const TBaseCase& Case : BaseCases) {
    Files.push_back(Folder / (std::string(Case.Name) + ".ini"));
    Files.push_back(Folder / "fi" / (std::string(Case.Name) + ".ini"));
  }
  Files.push_back(Folder / "fi" / "Texts.ini");
  std::string Failure;
  std::vector<std::string> Raw;
  const std::vector<std::string> Wine = WineReadings(Folder / "wine", Files, Failure, Raw);
  ASSERT_TRUE(Failure.empty()) << Failure;

  for (size_t I = 0; I < std::size(BaseCases); ++I) {
    const TBaseCase& Case = BaseCases[I];
    SCOPED_TRACE(Case.Name);
    SCOPED_TRACE("Wine's section lines of the base file:\n" + Raw[2 * I] + "and of the built file:\n" + Raw[2 * I + 1]);
    ExpectPeerReading("Wine", Targets[std::string(Case.Name) + ".ini"], Wine[2 * I], Wine[2 * I + 1], Case.Differs,
                      Case.Built);
  }

  const std::map<std::string, std::string> WineTexts = KeyValues(Wine.back());
  // Our own scan of the built file reads every translation back.
  auto Reread = NewDocument({});
  TIniTarget* Back = AddTarget<TIniTarget>(*Reread, (Folder / "fi" / "Texts.ini").string());
  ScanAll(*Reread);
  for (const TTextCase& Case : TextCases) {
    SCOPED_TRACE(Case.Name);
    const WideString Text = TextOf(Case);
    const std::string Expected = DumpForm(Case.Wine ? WideString(Case.Wine) : Text);
    EXPECT_EQ(WineTexts.count(Case.Name) ? WineTexts.at(Case.Name) : "(no key)", Expected)
        << (Case.Differs ? Case.Differs : "") << "\nWine reads the built file as\n" << Wine.back();
    if (Case.Differs) {
      EXPECT_NE(DumpForm(Text), Expected) << "no longer differs: " << Case.Differs;
      continue;
    }
    const TRow* Row = FindRow(*Back, Utf8ToWide(Case.Name));
    EXPECT_EQ(Row ? DumpForm(Row->GetNative()->GetText()) : "(no row)", DumpForm(Text)) << "our own reading of the built file";
  }
  EXPECT_EQ(WineTexts.count("After") ? WineTexts.at("After") : "(no key)", "the key after");
  EXPECT_EQ(Wine.back().rfind("\n[") , std::string::npos) << "a translation made a section:\n" << Wine.back();
}

}  // namespace ql::dnjdtest
