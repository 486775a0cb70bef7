// Java property files over their whole syntax, read and built by a user's project (a saved
// project with a Java resource target on a folder of bundles: load, scan, translate, build) and
// compared with what java.util.Properties reads from the same bytes. Where the two readers
// differ by design the row names the difference, as the README does.
#include <map>

#include "core/str_utils.h"
#include "dnjd_test_support.h"
#include "targets/dotnet-java-data/java_targets.h"

namespace ql::dnjdtest {

namespace {

// A base file and how our reading stands to Java's. Every row found is translated as its native
// text in angle brackets, so the built file read by Java shows which keys we found and the
// texts we read; that must be Java's own reading of the base file in angle brackets.
struct TBaseCase {
  const char* Name;
  std::string Bytes;
  const char* Differs;  // why our reading differs from Java's, or null
  const char* Built;    // what Java then reads from the built file
};

// A translation and what Java must read of it from the built file (null: exactly the text).
struct TTextCase {
  const char* Name;
  const char16_t* Text;
  const char* Differs;
  const char16_t* Java;
};

const TBaseCase BaseCases[] = {
    // separators
    {"Equals", "k=v\n", nullptr, nullptr},
    {"EqualsTwice", "k==v=w\n", nullptr, nullptr},
    {"SpacesAroundEquals", "k = v\n", "the native keeps the white space after the separator", "k=< v>\n"},
    {"ColonSeparator", "a=b\nk:v\n", "only \"=\" separates a key", "a=<b>\n"},
    {"ColonBeforeEquals", "k:v=w\n", "only \"=\" separates a key", "k=v=<w>\n"},
    {"SpaceSeparator", "a=b\nk v\n", "only \"=\" separates a key", "a=<b>\n"},
    {"TabBeforeEquals", "a=b\nk\tv=x\n", "only \"=\" separates a key", "a=<b>\nk=v=<x>\n"},
    {"KeyOnly", "a=b\nk\n", "only \"=\" separates a key", "a=<b>\n"},
    {"EmptyValue", "k=\nj=w\n", "an empty value makes no row", "j=<w>\n"},
    {"EmptyKey", "=v\n", "an entry without a key makes no row", ""},
    // keys
    {"LeadingWhiteSpace", "   k=v\n\t\fj=w\n", nullptr, nullptr},
    {"EscapedSpaceInKey", "k\\ ey=v\n", nullptr, nullptr},
    {"EscapedEqualsInKey", "a\\=b=c\n", "a key ends at its first \"=\", escaped or not", "a\\u003d<b=c>\n"},
    {"UnicodeKey", "cl\\u00e9=v\n", nullptr, nullptr},
    {"DuplicateKey", "k=first\nk=second\n", nullptr, nullptr},
    // comments and blank lines
    {"HashComment", "# k=v\n  # j=w\nm=x\n", nullptr, nullptr},
    {"BangComment", "! k=v\nm=x\n", "a comment begins with \"#\" only", "m=<x>\n"},
    {"CommentEndingInBackslash", "# a comment \\\nk=v\n", nullptr, nullptr},
    {"BlankLines", "\n   \n\t\nk=v\n\n", nullptr, nullptr},
    // continuation lines
    {"Continuation", "k=first \\\n    second \\\n\tthird\n", nullptr, nullptr},
    {"ContinuationInKey", "a=b\nke\\\n   y=v\n", nullptr, nullptr},
    {"ContinuationInTheFirstKey", "ke\\\n   y=v\n", "a first entry line without \"=\" makes a Java ME file", ""},
    {"ContinuationIntoBlankLine", "k=a\\\n\nj=b\n", nullptr, nullptr},
    {"ContinuationOfHash", "k=a\\\n  # not a comment\n", nullptr, nullptr},
    {"TwoBackslashesAtTheEnd", "k=a\\\\\nj=b\n", "a line ending in two backslashes continues", "k=<aj=b>\n"},
    {"BackslashOnTheLastLine", "k=a\\", nullptr, nullptr},
    // escapes
    {"ControlEscapes", "k=a\\tb\\nc\\rd\\fe\n", nullptr, nullptr},
    {"BackspaceEscape", "k=a\\bc\n", "\"\\b\" is a backspace", "k=<a\\u0008c>\n"},
    {"QuotesAndBackslash", "k=\\\"q\\\" \\'s\\' \\\\ end\n", nullptr, nullptr},
    {"OtherEscapes", "k=\\q\\:\\=\\ \\#\\!\n", nullptr, nullptr},
    {"UnicodeEscapes", "k=\\u00e9\\u20AC\\u20ac\\ud83d\\ude00\\u0000\n", nullptr, nullptr},
    {"OctalEscape", "k=\\101BC\n", "a backslash and a digit is an octal escape", "k=<ABC>\n"},
    {"ValueWithTrailingSpaces", "k=v  \t\n", nullptr, nullptr},
    // line ends
    {"CrLf", "k=v\r\nj=w\r\n", nullptr, nullptr},
    {"CrOnly", "k=v\rj=w\r", nullptr, nullptr},
    {"CrLfContinuation", "k=a\\\r\n   b\r\nj=w\r\n", nullptr, nullptr},
    {"NoFinalLineBreak", "k=v\nj=w", nullptr, nullptr},
    // bytes beyond ASCII, which Java reads as ISO 8859-1 (a UTF-8 file too)
    {"Latin1Bytes", "k=Gr\xFC\xDF" "e\n\xE9t\xE9=v\n", nullptr, nullptr},
    {"C1ControlBytes", "k=\x80\x85\x9F\n", "bytes beyond ASCII are read in Windows-1252", "k=<\\u20ac\\u2026\\u0178>\n"},
    {"Utf8Bytes", "k=\xE2\x82\xAC caf\xC3\xA9\n", "bytes beyond ASCII are read in Windows-1252",
     "k=<\\u00e2\\u201a\\u00ac caf\\u00c3\\u00a9>\n"},
};

const TTextCase TextCases[] = {
    {"Plain", u"plain text", nullptr, nullptr},
    {"LeadingSpaces", u"  two spaces before", "a translation's leading white space is passed over", u"two spaces before"},
    {"TrailingSpaces", u"two after  ", nullptr, nullptr},
    {"OnlySpaces", u"   ", "a translation's leading white space is passed over", u""},
    {"ControlCharacters", u"tab\tlf\ncr\rff\fbs\b", nullptr, nullptr},
    {"CrLf", u"one\r\ntwo", nullptr, nullptr},
    {"OtherControls", u"\u0001\u001f\u007f", nullptr, nullptr},
    {"Nul", u"a\0b", nullptr, nullptr},  // the text runs on past the NUL: see TextOf
    {"Backslashes", u"C:\\dir\\file \\u00e9 \\", nullptr, nullptr},
    {"Quotes", u"\"double\" 'single'", nullptr, nullptr},
    {"HashFirst", u"#not a comment", nullptr, nullptr},
    {"BangFirst", u"!not a comment", nullptr, nullptr},
    {"Separators", u"a=b: c d", nullptr, nullptr},
    {"Latin1", u"Gr\u00fc\u00dfe \u00e9t\u00e9", nullptr, nullptr},
    {"Windows1252", u"\u20ac \u2013 \u201cquoted\u201d", nullptr, nullptr},
    {"C1Controls", u"\u0080\u0085\u009f", nullptr, nullptr},
    {"Scripts", u"\u65e5\u672c\u8a9e \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u0420\u0443\u0441\u0441\u043a\u0438\u0439", nullptr, nullptr},
    {"SurrogatePair", u"smile \U0001F600", nullptr, nullptr},
    {"LoneSurrogate", u"half \xD83D here", nullptr, nullptr},
    {"FormatItems", u"{0} of {1,number} '{'", nullptr, nullptr},
    {"Long", nullptr, nullptr, nullptr},  // filled in below
};

// PropDump's form of a text.
using testtools::EscapedForm;

// Java's reading of each file: its name, then its lines (or "!! " and Java's reason).
std::map<std::string, std::string> JavaReadings(const std::vector<fs::path>& Files, std::string& Failure) {
  std::vector<std::string> Arguments = {DataPath("java/PropDump.java").string()};
  for (const fs::path& File : Files) Arguments.push_back(File.string());
  return testtools::PeerSections("java", Arguments, Failure);
}

}  // namespace

class PropertiesSweep : public DnjdTest {};

TEST_F(PropertiesSweep, ReadAndBuiltAsJavaReadsThem) {
  if (!HaveProgram("java")) GTEST_SKIP() << "no Java runtime on PATH (Debian default-jdk-headless)";
  const fs::path Bundles = Folder / "bundles";
  for (const TBaseCase& Case : BaseCases) WriteBytes(Bundles / (std::string(Case.Name) + ".properties"), Case.Bytes);
  const WideString Long = [] {
    WideString Text;
    for (int I = 0; I < 200; ++I) Text += u"pitk\u00e4 \\ ";
    return Text;
  }();
  std::string Texts;
  for (size_t I = 0; I < std::size(TextCases); ++I) Texts += std::string(TextCases[I].Name) + "=source text\n";
  WriteBytes(Bundles / "Texts.properties", Texts);

  // The project a user saved: one target on every bundle of the folder.
  TTarget* Target = nullptr;
  auto Document = LoadSavedProject<TJavaResourceTarget>(InFolder("bundles/*.properties"), Target);
  ASSERT_NE(Target, nullptr);
  ASSERT_EQ(Target->GetKindName(), "Java resource file");
  ScanAll(*Document);

  for (const TBaseCase& Case : BaseCases)
    TranslateAsBracketedNatives(NodeAtPath(*Target, std::string(Case.Name) + ".properties"));
  const TNode* TextNode = NodeAtPath(*Target, "Texts.properties");
  ASSERT_NE(TextNode, nullptr);
  auto TextOf = [&](const TTextCase& Case) {
    if (!Case.Text) return Long;
    return std::string_view(Case.Name) == "Nul" ? WideString(u"a\0b", 3) : WideString(Case.Text);
  };
  for (const TTextCase& Case : TextCases) Translate(FindRow(*TextNode, Utf8ToWide(Case.Name)), 0, TextOf(Case));
  BuildDocument(*Document, Target, 0);

  std::vector<fs::path> Files;
  for (const TBaseCase& Case : BaseCases) {
    Files.push_back(Bundles / (std::string(Case.Name) + ".properties"));
    Files.push_back(Bundles / (std::string(Case.Name) + "_fi.properties"));
  }
  Files.push_back(Bundles / "Texts_fi.properties");
  std::string Failure;
  const std::map<std::string, std::string> Java = JavaReadings(Files, Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;

  for (const TBaseCase& Case : BaseCases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = Case.Name;
    const std::string Base = Java.count(Name + ".properties") ? Java.at(Name + ".properties") : "(not read)";
    const std::string Built = Java.count(Name + "_fi.properties") ? Java.at(Name + "_fi.properties") : "(not built)";
    ExpectPeerReading("Java", NodeAtPath(*Target, Name + ".properties"), Base, Built, Case.Differs, Case.Built);
  }

  std::map<std::string, std::string> JavaTexts =
      KeyValues(Java.count("Texts_fi.properties") ? Java.at("Texts_fi.properties") : "");
  // Our own scan of the built file reads every translation back.
  auto Reread = NewDocument({});
  TJavaResourceTarget* Back = AddTarget<TJavaResourceTarget>(*Reread, (Bundles / "Texts_fi.properties").string());
  ScanAll(*Reread);
  for (const TTextCase& Case : TextCases) {
    SCOPED_TRACE(Case.Name);
    const WideString Text = TextOf(Case);
    const std::string Expected = EscapedForm(Case.Java ? WideString(Case.Java) : Text);
    EXPECT_EQ(JavaTexts[Case.Name], Expected) << (Case.Differs ? Case.Differs : "");
    if (Case.Differs) {
      EXPECT_NE(EscapedForm(Text), Expected) << "no longer differs: " << Case.Differs;
    }
    // A text without a letter or digit makes no row, as in any file.
    if (Reread->IsExcludedText(Text)) continue;
    const TRow* Row = FindRow(*Back, Utf8ToWide(Case.Name));
    EXPECT_EQ(Row ? EscapedForm(Row->GetNative()->GetText()) : "(no row)", EscapedForm(Text))
        << "our own reading of the built file";
  }
}

}  // namespace ql::dnjdtest
