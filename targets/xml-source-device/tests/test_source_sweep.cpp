// Source files of C++, Java, C#, JavaScript and Perl, scanned and built through a saved project, against the string
// literals GNU xgettext finds in them (tests/data/source/xgettext_strings.py). Only what both read
// alike is compared: xgettext takes no character literals, which the scanner reports as strings.
#include <algorithm>
#include <map>
#include <set>

#include "document/localized_files.h"
#include <sstream>

#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"

namespace ql::xsdtest {

namespace {

using TLiteralTexts = std::set<std::string>;  // escaped as xgettext_strings.py writes them

// Works on the UTF-8 bytes: those of a non-ASCII character are 0x80 or above, so no case matches
// them and they pass unchanged. Doubling the backslash keeps a real tab (shown as \t) apart from a
// backslash followed by t (shown as \\t) when the sets are compared.
std::string ShownLiteral(const WideString& Text) {
  std::string Out;
  for (char C : WideToUtf8(Text)) {
    switch (C) {
      case '\\': Out += "\\\\"; break;
      case '\t': Out += "\\t"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      default: Out += C;
    }
  }
  return Out;
}

// The literals xgettext finds, by path; "E..." when it refused the file.
std::map<std::string, TLiteralTexts> PeerStrings(const std::vector<std::string>& LanguageAndPaths) {
  std::vector<std::string> Arguments = {DataPath("source/xgettext_strings.py").string()};
  Arguments.insert(Arguments.end(), LanguageAndPaths.begin(), LanguageAndPaths.end());
  // One run of the script reads all the paths, each argument being a language and a path joined by
  // a colon.
  const TProcessResult Read = RunTool("/usr/bin/python3", Arguments);
  EXPECT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
  std::map<std::string, TLiteralTexts> Files;
  std::istringstream Lines(Read.Output);
  std::string Line;
  // Points at the set of the latest F line. Inserting into a std::map does not move its elements,
  // so the pointer stays valid while Files grows.
  TLiteralTexts* File = nullptr;
  while (std::getline(Lines, Line)) {
    const size_t Tab = Line.find('\t');
    if (Tab == std::string::npos) continue;
    const std::string Kind = Line.substr(0, Tab), Text = Line.substr(Tab + 1);
    // An F line creates the entry even when no literal follows, so a file without literals is
    // still found by its path. Text before the first F line is dropped.
    if (Kind == "F")
      File = &Files[Text];
    else if (File)
      File->insert(Kind == "E" ? "E" + Text : Text);
  }
  return Files;
}

// Collects a node's natives and, with Translate set, gives each row a bracketed translation for
// language 0 in the same pass, then descends into the child nodes. Equal natives fall into one set
// entry, so the comparison says nothing of how often a text occurs.
void RowsOf(TNode& Node, TLiteralTexts& Texts, bool Translate) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    Texts.insert(ShownLiteral(Row->GetNative()->GetText()));
    if (Translate) ::ql::testrows::Translate(Row, 0, u"[" + Row->GetNative()->GetText() + u"]");
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) RowsOf(*Node.GetNode(I), Texts, Translate);
}

// A case passes when the scanner's texts without OnlyOurs equal xgettext's without OnlyPeer. Name
// is both the file name in the shared folder and the map key, so no two cases may have the same
// one.
struct TSourceCase {
  const char* Name;  // the file's name: its extension selects the language
  const char* Language;  // xgettext's
  std::string Text;
  TLiteralTexts OnlyOurs = {};  // texts only the scanner reads (character literals), or reads so
  TLiteralTexts OnlyPeer = {};  // texts only xgettext reads so
};

}  // namespace

class SourceSweep : public TargetTest {};

TEST_F(SourceSweep, LiteralsAsXgettextFindsThem) {
  if (!HaveProgram("xgettext")) GTEST_SKIP() << "xgettext is not installed (Debian gettext)";
  if (RunTool("/usr/bin/python3", {"-c", "import translate.storage.po"}).ExitCode != 0)
    GTEST_SKIP() << "translate-toolkit is not installed (Debian translate-toolkit)";
  // Expected texts are in the form ShownLiteral gives. In unknownescape.cpp the source holds x\qy:
  // the scanner keeps the backslash, shown doubled as x\\qy, while xgettext reads xqy, so each
  // side names its own reading and nothing is left to compare.
  const std::vector<TSourceCase> Cases = {
      {"plain.cpp", "C++", "const char* a = \"Hello\";\n"},
      {"adjacent.cpp", "C++", "const char* a = \"Hello, \" \"world\";\n"},
      {"adjacentlines.cpp", "C++", "const char* a = \"one \"\n    \"two \"\n\t\"three\";\n"},
      {"escapes.cpp", "C++",
       "const char* a = \"tab\\tnl\\ncr\\rq\\\"bs\\\\ap\\'qm\\?\";\nconst char* b = \"\\a\\b\\f\\v end\";\n"},
      {"octalhex.cpp", "C++", "const char* a = \"\\101\\60\\x41\\x4a B \\u0041\";\n"},
      {"unknownescape.cpp", "C++", "const char* a = \"x\\qy\";\n", {"x\\\\qy"}, {"xqy"}},
      {"comments.cpp", "C++", "// \"line comment\"\n/* \"block\n comment\" */\nint x; // it's\nconst char* a = \"after\";\n"},
      {"include.cpp", "C++", "#include \"header.h\"\n#include <stdio.h>\nconst char* a = \"used\";\n"},
      {"define.cpp", "C++", "#define GREETING \"macro text\"\nint x;\n"},
      {"charliteral.cpp", "C++", "char c = 'x'; char q = '\"'; const char* a = \"text\";\n", {"x"}},
      {"wide.cpp", "C++", "const wchar_t* a = L\"wide\"; const char* u = u8\"utf8\";\n"},
      {"raw.cpp", "C++", "const char* a = R\"(raw\\n)\";\n", {"(raw\\n)"}, {"raw\\\\n"}},
      {"continuation.cpp", "C++", "const char* a = \"line \\\ncont\";\n", {"line \\\\\\ncont"}, {"line cont"}},
      {"empty.cpp", "C++", "const char* a = \"\"; const char* b = \"x\";\n", {}, {""}},
      {"twice.cpp", "C++", "f(\"same\"); g(\"same\"); h(\"other\");\n"},
      {"crlf.cpp", "C++", "const char* a = \"one\";\r\nconst char* b = \"two\";\r\n"},
      {"quoteincomment.cpp", "C++", "/* \" */ const char* a = \"real\"; /* \" */\n"},
      {"Plain.java", "Java", "class A { String a = \"Hello\"; }\n"},
      {"Plus.java", "Java", "class A { String a = \"Hello, \" +\n  \"world\"; }\n"},
      {"Escapes.java", "Java", "class A { String a = \"t\\tn\\nq\\\"b\\\\ \\u0041\\101\"; }\n"},
      {"Chars.java", "Java", "class A { char c = 'x'; String a = \"text\"; }\n", {"x"}},
      {"Comments.java", "Java", "/** \"doc\" */ class A { // \"line\"\n String a = \"kept\"; }\n"},
      {"plain.js", "JavaScript", "var a = \"double\"; var b = 'single'; // \"comment\"\n"},
      {"plus.js", "JavaScript", "var a = \"one \" +\n  'two';\n"},
      {"escapes.js", "JavaScript", "var a = \"\\x41\\u0042\\t\"; var b = 'it\\'s';\n"},
      {"template.js", "JavaScript", "var a = `tpl`; var b = \"after\";\n", {}, {"tpl"}},
      {"plain.pl", "Perl", "print \"double\";\nprint 'single';\n# \"comment\"\nprint \"tab\\tnl\\n\";\n"},
      // Perl joins with ".", the scanner with "+"; and it reads single-quoted texts with C escapes.
      {"dot.pl", "Perl", "my $x = \"one\" . \"two\";\n", {"one", "two"}, {"onetwo"}},
      {"singleescape.pl", "Perl", "print 'a\\tb';\n", {"a\\tb"}, {"a\\\\tb"}},
      {"plain.cs", "C#", "class A { string a = \"Hello\"; }\n"},
      {"plus.cs", "C#", "class A { string a = \"Hello, \" + \"world\"; }\n"},
      {"escapes.cs", "C#", "class A { string a = \"t\\tn\\nq\\\"b\\\\\"; }\n"},
      // A verbatim string is read with C escapes: an unknown escape keeps its backslash, so a path
      // reads alike, but a doubled quote ends the literal.
      {"verbatim.cs", "C#", "class A { string a = @\"C:\\dir\"; }\n"},
      {"verbatimquote.cs", "C#", "class A { string a = @\"say \"\"hi\"\"\"; }\n", {"say hi"}, {"say \"hi\""}},
  };
  std::string Targets;
  for (const TSourceCase& C : Cases) {
    WriteBytes(Folder / C.Name, C.Text);
    // The name goes into the XML attributes as it is, so a case name must hold no quote, ampersand
    // or angle bracket.
    Targets += std::string("  <target name=\"") + C.Name + "\" class=\"TSourceTarget\" filename=\"" + C.Name + "\"/>\n";
  }
  auto Document = Load(Project(Targets));
  ASSERT_EQ(Document->GetNodeCount(), int(Cases.size()));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  std::map<std::string, TLiteralTexts> Ours;
  std::vector<std::string> Peers;
  std::map<std::string, std::string> BuiltOf;
  for (int T = 0; T < Document->GetNodeCount(); ++T) {
    auto* Target = dynamic_cast<TSourceTarget*>(Document->GetTarget(T));
    ASSERT_NE(Target, nullptr);
    const std::string Name = fs::path(Target->FileName).filename().string();
    // Natives are read and translated here, after the scan that makes the rows and before the
    // build that writes the translations.
    RowsOf(*Target, Ours[Name], true);
    // Matched by name, so the order of the targets in the document does not matter.
    const auto Case = std::find_if(Cases.begin(), Cases.end(), [&](const TSourceCase& C) { return Name == C.Name; });
    ASSERT_NE(Case, Cases.end());
    // This works out the path alone; the file is there once BuildDocument has run, which is why
    // xgettext is started after it.
    const std::string Built =
        fs::path(Target->GetLocalizedFile().GetLocalizedFileName(Target->FileName, Document->GetLanguage(0), false)).string();
    BuiltOf[Name] = Built;
    Peers.push_back(std::string(Case->Language) + ":" + Target->FileName);
    Peers.push_back(std::string(Case->Language) + ":" + Built);
  }
  // With a null target one call builds the whole document: the checks below expect a copy of each
  // case.
  BuildDocument(*Document, nullptr, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  const std::map<std::string, TLiteralTexts> Peer = PeerStrings(Peers);
  for (const TSourceCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Base = (Folder / C.Name).string();
    // Stops here when the script reported nothing for a path, before at() would throw.
    ASSERT_TRUE(Peer.count(Base) && Peer.count(BuiltOf[C.Name]));
    TLiteralTexts Mine = Ours[C.Name], Theirs = Peer.at(Base);
    // Erase must remove exactly one entry, so a named difference that no longer occurs fails the
    // test instead of going unnoticed.
    for (const std::string& T : C.OnlyOurs) EXPECT_EQ(Mine.erase(T), 1u) << "named difference: " << T;
    for (const std::string& T : C.OnlyPeer) EXPECT_EQ(Theirs.erase(T), 1u) << "named difference: " << T;
    EXPECT_EQ(Mine, Theirs);
    // The copy holds every agreed literal with its translation, as xgettext reads it.
    TLiteralTexts Bracketed;
    for (const std::string& T : Ours[C.Name]) Bracketed.insert("[" + T + "]");
    // For charliteral.cpp the rows x and text give [x] and [text]; [x] is taken out because
    // xgettext does not read character literals, so [text] alone must be in the copy.
    for (const std::string& T : C.OnlyOurs) Bracketed.erase("[" + T + "]");
    TLiteralTexts BuiltTexts = Peer.at(BuiltOf[C.Name]);
    // What remains in BuiltTexts is not checked: it may hold texts that the scanner made no row
    // for, such as tpl in template.js.
    for (const std::string& T : Bracketed) EXPECT_EQ(BuiltTexts.erase(T), 1u) << "translated literal " << T;
  }
}

}  // namespace ql::xsdtest
