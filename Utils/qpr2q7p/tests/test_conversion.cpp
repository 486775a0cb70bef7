// Whole conversions of hand-written old projects: the new files byte for byte (the time of the
// conversion and the old file's path aside), the log lines, failures and the console front end.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/context_rules.h"
#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/exceptions.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/targets.h"

using namespace ql;

namespace {

const std::filesystem::path DataDir = QL_TEST_DATA;

// Runs a conversion and records its log lines and target events in one list.
struct TConversionRecord {
  std::vector<std::string> Lines;

  void Convert(const std::filesystem::path& OldFile, const std::filesystem::path& NewFile) {
    TQPRProject Project(Utf8ToWide(OldFile.string()));
    Project.OnLog = [this](const WideString& Caption, const WideString& Text) {
      Lines.push_back(WideToUtf8(Caption) + "\t" + WideToUtf8(Text));
    };
    Project.OnTarget = [this](TTargetInfo& Info) {
      Lines.push_back("#" + std::to_string(Info.Converted) + "\t" + WideToUtf8(Info.OldKind) + "\t" +
                      WideToUtf8(Info.NewKind) + "\t" + std::to_string(Info.Rows));
    };
    Project.Save(Utf8ToWide(NewFile.string()));
  }
};

class Conversion : public test::TTempDirTest {
 protected:
  // The fixture copied into the test folder under FileName.
  std::filesystem::path Place(const std::string& Fixture, const std::string& FileName) {
    const std::filesystem::path Target = Dir / FileName;
    std::filesystem::copy_file(DataDir / (Fixture + ".qpr"), Target);
    return Target;
  }
};

struct TGoldenCase {
  const char* Fixture;
  const char* FileName;  // the old file's name in the test folder
};

void PrintTo(const TGoldenCase& Case, std::ostream* Out) { *Out << Case.Fixture; }

class GoldenFile : public Conversion, public ::testing::WithParamInterface<TGoldenCase> {};

}  // namespace

// QL_UPDATE_GOLDEN=1 writes the golden files from the current output; review them before use.
TEST_P(GoldenFile, MatchesByteForByte) {
  const TGoldenCase& Case = GetParam();
  const std::filesystem::path OldFile = Place(Case.Fixture, Case.FileName);
  const std::filesystem::path NewFile = Dir / (std::string(Case.FileName) + ".q7p");
  TConversionRecord Record;
  Record.Convert(OldFile, NewFile);

  const std::string Actual = test::NormalizeProjectFile(test::ReadBytes(NewFile), OldFile);
  const std::filesystem::path Golden = DataDir / (std::string(Case.Fixture) + ".q7p");
  const char* Update = std::getenv("QL_UPDATE_GOLDEN");
  if (Update && *Update == '1') test::WriteBytes(Golden, Actual);
  EXPECT_EQ(Actual, test::ReadBytes(Golden));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenFile,
                         ::testing::Values(TGoldenCase{"statuses", "statuses.qpr"},
                                           TGoldenCase{"merge", "merge.qpr"},
                                           TGoldenCase{"texts", "t\xC3\xABxts \xE6\x97\xA5\xE6\x9C\xAC & co.qpr"},
                                           TGoldenCase{"no_languages", "no_languages.qpr"},
                                           TGoldenCase{"excludes", "excludes.qpr"},
                                           TGoldenCase{"not_convertible", "not_convertible.qpr"},
                                           TGoldenCase{"mixed", "mixed.qpr"},
                                           TGoldenCase{"text_files", "text_files.qpr"}),
                         [](const ::testing::TestParamInfo<TGoldenCase>& Info) { return std::string(Info.param.Fixture); });

TEST_F(Conversion, LogLinesInOrder) {
  struct Row {
    const char* Fixture;
    std::vector<std::string> Expected;  // "@QPR@" and "@Q7P@" stand for the two file names
  };
  const Row Rows[] = {
      {"mixed",
       {"Reading project:\t@QPR@", "Found: \t6 targets.", "Found: \t2 languages.",
        "#1\tDelphi binary file\tVCL\t2", "#1\tWindows binary file\tPE\t4", "#1\tXML file\tMSXML\t0",
        "#1\tKey file\tCustomText\t1", "#1\tIni file\tCustomText\t1",
        "Error: Can't convert target.\tSymbian project file\tsym.mmp", "Writing project:\t@Q7P@"}},
      {"not_convertible",
       {"Reading project:\t@QPR@", "Found: \t2 targets.", "Found: \t1 languages.", "Error: Can't convert target.\t\tnotes.txt",
        "Error: Can't convert target.\tSymbian project file\tsym.mmp", "Writing project:\t@Q7P@"}},
      {"noisy",
       {"Reading project:\t@QPR@", "Found: \t1 targets.", "Found: \t1 languages.",
        "Warning: \t2 warnings on opening QPR. Open the project in Quillory 6 to verify.",
        "Warning: \t1 errors on opening QPR. Open the project in Quillory 6 to verify.",
        // Each of them, as the task logged it.
        "Warning: \ttest warning", "Warning: \ttest warning", "Error:\ttest error",
        "#1\tXML file\tMSXML\t1",
        "Writing project:\t@Q7P@"}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Fixture);
    const std::filesystem::path OldFile = Place(R.Fixture, std::string(R.Fixture) + ".qpr");
    const std::filesystem::path NewFile = Dir / (std::string(R.Fixture) + ".qpr.q7p");
    TConversionRecord Record;
    Record.Convert(OldFile, NewFile);
    std::vector<std::string> Expected = R.Expected;
    for (std::string& Line : Expected) {
      if (size_t P = Line.find("@QPR@"); P != std::string::npos) Line.replace(P, 5, OldFile.string());
      if (size_t P = Line.find("@Q7P@"); P != std::string::npos) Line.replace(P, 5, NewFile.string());
    }
    EXPECT_EQ(Record.Lines, Expected);
  }
  // Between two conversions no task object exists.
  EXPECT_EQ(GlobalTask(), nullptr);
}

// Row names are kept in blocks of their own while the rows are indexed: many names spread over
// several blocks, names that do not fit the rest of a block and a name longer than a block all
// reach the new file whole and in order.
TEST_F(Conversion, ManyAndLongRowNamesWrittenWhole) {
  std::vector<std::string> Names;
  for (int I = 0; I < 3000; ++I) {
    char Prefix[16];
    std::snprintf(Prefix, sizeof Prefix, "r%05d-", I);
    Names.push_back(Prefix + std::string(size_t(20 + I % 50), 'x'));
  }
  Names.push_back("s" + std::string(140000, 'y'));
  Names.push_back("t");
  std::string Old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document version=\"6.2.21\">\n  <lang id=\"de_DE\"/>\n"
                    "  <target class=\"TTestXmlTarget\" name=\"names.xml\">\n";
  for (const std::string& Name : Names) Old += "    <row name=\"" + Name + "\">Text</row>\n";
  Old += "  </target>\n</document>\n";
  const std::filesystem::path OldFile = Dir / "names.qpr";
  test::WriteBytes(OldFile, Old);
  TConversionRecord Record;
  Record.Convert(OldFile, Dir / "names.q7p");
  const std::string New = test::ReadBytes(Dir / "names.q7p");
  std::vector<std::string> Written;
  for (size_t P = New.find("<row name=\""); P != std::string::npos; P = New.find("<row name=\"", P)) {
    P += 11;
    Written.push_back(New.substr(P, New.find('"', P) - P));
  }
  EXPECT_TRUE(Written == Names) << Written.size() << " names written";
}

// A row's name in the new file is its whole context converted, whether its node's path is made
// once for the node's rows or its context is converted whole: rows right under a target, at every
// level of nested nodes, at the bottom of a deep chain and alone in their target, for every kind
// that renames contexts (ini and key files after the file's name, resources by their rules) and
// one that does not.
TEST_F(Conversion, RowsOfNestedNodesNamedByTheirWholeContext) {
  const char* const Classes[] = {"TTestIniTarget", "TTestKeyTarget", "TTestPeTarget", "TTestVclTarget", "TTestXmlTarget"};
  std::string Old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document version=\"6.2.21\">\n  <lang id=\"de\"/>\n";
  const auto Rows = [](const std::string& Tag) {
    std::string Text;
    for (const char* Name : {"Caption", "Hint", "Dialogs.1.Text", "Strings.1.2", "a b"})
      Text += "<row name=\"" + std::string(Name) + "\"><native>" + Tag + "</native><lang id=\"de\">x</lang></row>\n";
    return Text;
  };
  for (const char* Class : Classes) {
    Old += std::string("<target class=\"") + Class + "\" name=\"dir\\" + Class + ".f\">\n" + Rows("top");
    for (const char* Top : {"Form1", "Dialogs", "Strings", "Versions", "my node"}) {
      Old += "<node class=\"TTestNode\" name=\"" + std::string(Top) + "\">\n" + Rows(Top);
      Old += "<node class=\"TTestNode\" name=\"1\">\n" + Rows("1") + "<node class=\"TTestNode\" name=\"Text\">\n" +
             Rows("2") + "</node>\n</node>\n</node>\n";
    }
    for (int I = 0; I < 300; ++I) Old += "<node class=\"TTestNode\" name=\"n" + std::to_string(I) + "\">\n";
    Old += Rows("deep");
    for (int I = 0; I < 300; ++I) Old += "</node>\n";
    Old += "</target>\n";
    // Targets of one row: right under the target, and under a node whose name is longer than a
    // short name's room.
    Old += std::string("<target class=\"") + Class + "\" name=\"one\\" + Class + ".f\">\n" +
           "<row name=\"Caption\"><native>one</native><lang id=\"de\">x</lang></row>\n</target>\n";
    Old += std::string("<target class=\"") + Class + "\" name=\"long\\" + Class + ".f\">\n<node class=\"TTestNode\" name=\"" +
           std::string(150, 'N') + "\">\n<row name=\"Caption\"><native>long</native><lang id=\"de\">x</lang></row>\n" +
           "</node>\n</target>\n";
  }
  Old += "</document>\n";
  const std::filesystem::path OldFile = Dir / "nested.qpr", NewFile = Dir / "nested.q7p";
  test::WriteBytes(OldFile, Old);
  TConversionRecord Record;
  Record.Convert(OldFile, NewFile);

  // The names expected, from the rows' contexts as the loaded project gives them (two contexts
  // that convert alike make one row).
  std::map<std::string, std::set<std::string>> Expected, Written;
  {
    TTask Task;
    TTask* Previous = GlobalTask();
    SetGlobalTask(&Task);
    std::unique_ptr<TDocument> Document = QlCreate<TDocument>();
    Document->LoadFromFile(OldFile.string());
    for (int I = 0; I < Document->GetNodeCount(); ++I) {
      TTarget* Target = Document->GetTarget(I);
      const WideString Name = Target->GetName();
      const ConverterKind Kind = TQPRTarget(*Target).GetKind();
      std::function<void(const TNode&)> Walk = [&](const TNode& Node) {
        for (int N = 0; N < Node.GetNodeCount(); ++N) Walk(*Node.GetNode(N));
        for (int R = 0; R < Node.GetRowCount(); ++R) {
          const WideString Context = Node.GetRow(R)->GetContextPath();
          Expected[WideToUtf8(Name)].insert(WideToUtf8(TranslateContext(Kind, Context.substr(Name.size() + 1), Name)));
        }
      };
      Walk(*Target);
    }
    TDocument::Close(std::move(Document));
    SetGlobalTask(Previous);
  }
  TNativeXml Xml;
  Xml.LoadFromFile(NewFile);
  const TXmlNode* Targets = Xml.GetRoot()->FindChild(u"targets");
  ASSERT_TRUE(Targets);
  for (int I = 0; I < Targets->GetChildCount(); ++I) {
    const TXmlNode* Target = Targets->GetChild(I);
    WideString Name = Target->FindChild(u"options")->FindChild(u"filename")->GetValue();
    if (Name.starts_with(u".\\")) Name.erase(0, 2);  // ini and key files
    const TXmlNode* StringData = Target->FindChild(u"stringdata");
    for (int R = 0; R < StringData->GetChildCount(); ++R)
      EXPECT_TRUE(Written[WideToUtf8(Name)].insert(WideToUtf8(StringData->GetChild(R)->GetAttribute(u"name"))).second);
  }
  ASSERT_EQ(Written.size(), 3 * std::size(Classes));
  EXPECT_EQ(Written, Expected);
  // The deep rows carry every node's name.
  EXPECT_EQ(Written["dir\\TTestXmlTarget.f"].count(
                [] {
                  std::string Path;
                  for (int I = 0; I < 300; ++I) Path += "n" + std::to_string(I) + ".";
                  return Path + "Caption";
                }()),
            1u);
}

TEST_F(Conversion, NoLogHandlerIsNoFault) {
  const std::filesystem::path OldFile = Place("mixed", "mixed.qpr");
  TQPRProject Project(Utf8ToWide(OldFile.string()));
  Project.Save(Utf8ToWide((Dir / "out.q7p").string()));
  EXPECT_TRUE(std::filesystem::exists(Dir / "out.q7p"));
}

TEST_F(Conversion, FailureWritesNothingAndKeepsAnOldFile) {
  struct Row {
    const char* Name;
    std::string Content;  // of the old project file
    const char* MessageStart;
  };
  const Row Rows[] = {
      // The converter's own output named as a project.
      {"new_format", test::ReadBytes(DataDir / "bad_root.qpr"), " is already a project in the new format"},
      {"wrong_root", "<?xml version=\"1.0\"?>\n<catalog/>\n",
       " is not a valid Quillory project file or it is corrupted!\rIts root element is \"catalog\""},
      {"no_xml", "hello", " is not an XML file: it begins with \"hello\", where an XML file begins with \"<\""},
      {"unknown_class", "<document><target class=\"TNoSuchTarget\" name=\"x\"/></document>", ""},
      {"unknown_class_with_file", "<document><target class=\"TNoSuchTarget\" name=\"x\" filename=\"a\\x.txt\"/></document>", ""},
      {"empty_file", "", " is empty: it holds no project"},
      {"binary_file", std::string("<\x01\x02\x03\0\xff", 6), " is not an XML file: it holds binary data"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::filesystem::path OldFile = Dir / (std::string(R.Name) + ".qpr");
    const std::filesystem::path NewFile = Dir / (std::string(R.Name) + ".qpr.q7p");
    test::WriteBytes(OldFile, R.Content);
    test::WriteBytes(NewFile, "previous conversion");
    TConversionRecord Record;
    try {
      Record.Convert(OldFile, NewFile);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      const std::string Name = R.Name;
      if (*R.MessageStart) {
        EXPECT_EQ(WideToUtf8(E.Message()).rfind(OldFile.string() + R.MessageStart, 0), 0u) << WideToUtf8(E.Message());
      } else if (Name == "unknown_class") {
        EXPECT_EQ(WideToUtf8(E.Message()),
                  "Target \"x\" is of a kind this program does not know (class TNoSuchTarget): the project cannot be read.");
      } else if (Name == "unknown_class_with_file") {
        EXPECT_EQ(WideToUtf8(E.Message()), "Target \"x\" (file \"a\\x.txt\") is of a kind this program does not know "
                                           "(class TNoSuchTarget): the project cannot be read.");
      }
    }
    EXPECT_EQ(Record.Lines, std::vector<std::string>{"Reading project:\t" + OldFile.string()});
    EXPECT_EQ(test::ReadBytes(NewFile), "previous conversion");
    EXPECT_EQ(GlobalTask(), nullptr);
  }
}

TEST_F(Conversion, UnwritableTargetPathRaisesAfterTheLog) {
  const std::filesystem::path OldFile = Place("statuses", "statuses.qpr");
  const std::filesystem::path NewFile = Dir / "missing folder" / "statuses.qpr.q7p";
  TConversionRecord Record;
  EXPECT_THROW(Record.Convert(OldFile, NewFile), std::exception);
  ASSERT_FALSE(Record.Lines.empty());
  EXPECT_EQ(Record.Lines.back(), "Writing project:\t" + NewFile.string());
  EXPECT_FALSE(std::filesystem::exists(NewFile));
}

// A write that fails half-way (here: a file-size limit) must leave the earlier new file whole.
TEST_F(Conversion, WriteFailureLeavesThePreviousFileWhole) {
  const std::filesystem::path OldFile = Place("mixed", "mixed.qpr");
  const std::filesystem::path NewFile = Dir / "mixed.qpr.q7p";
  const std::string Previous(4096, 'p');
  test::WriteBytes(NewFile, Previous);

  rlimit Saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Saved), 0);
  rlimit Small = Saved;
  Small.rlim_cur = 512;
  void (*SavedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
  bool Raised = false;
  try {
    TConversionRecord Record;
    Record.Convert(OldFile, NewFile);
  } catch (const std::exception&) {
    Raised = true;
  }
  setrlimit(RLIMIT_FSIZE, &Saved);
  std::signal(SIGXFSZ, SavedHandler);

  EXPECT_TRUE(Raised);
  EXPECT_EQ(test::ReadBytes(NewFile), Previous);
  // No half-written temporary file stays behind.
  int Files = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir)) ++Files;
  EXPECT_EQ(Files, 2);
}

TEST_F(Conversion, KeyFileSyntaxComesFromTheInstalledReader) {
  SetKeyFileSyntaxReader([](const TTarget&) { return TKeyFileSyntax{',', qtDouble}; });
  const std::filesystem::path OldFile = Place("mixed", "mixed.qpr");
  TConversionRecord Record;
  Record.Convert(OldFile, Dir / "out.q7p");
  SetKeyFileSyntaxReader(nullptr);
  EXPECT_NE(test::ReadBytes(Dir / "out.q7p").find("Begin=\"^([A-Za-z_0-9].+),&quot;\" End=\"&quot;$\""),
            std::string::npos);
}

// The program without a display: the memo's lines and one "#" row per converted target on the
// standard output, the error message on the standard error, and the exit status.
namespace {

// The texts of one target as the new product sees them: each set holds every distinct text.
struct TTargetTexts {
  std::set<std::string> Natives, Translations, Comments;
};

void Escaped(std::string& Out, const WideString& Text) {
  for (const char C : WideToUtf8(Text)) {
    if (static_cast<unsigned char>(C) < 0x20) {
      char Code[8];
      std::snprintf(Code, sizeof Code, "\\x%02X", static_cast<unsigned char>(C));
      Out += Code;
    } else {
      Out += C;
    }
  }
}

std::string Shown(const WideString& Text) {
  std::string Out;
  Escaped(Out, Text);
  return Out;
}

// The texts of every target of the old project that converts, by target name, as the engine
// loads them.
std::map<std::string, TTargetTexts> OldTexts(const std::filesystem::path& File, std::set<std::string>& ExcludedNatives) {
  TTask Task;
  TTask* Previous = GlobalTask();
  SetGlobalTask(&Task);
  std::unique_ptr<TDocument> Document = QlCreate<TDocument>();
  Document->LoadFromFile(File.string());
  std::map<std::string, TTargetTexts> Texts;
  std::function<void(const TNode&, TTargetTexts&)> Walk = [&](const TNode& Node, TTargetTexts& Into) {
    for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I), Into);
    for (int I = 0; I < Node.GetRowCount(); ++I) {
      const TRow* Row = Node.GetRow(I);
      if (!Row || !Row->IsStringRow()) continue;
      Into.Natives.insert(Shown(Row->GetNative() ? Row->GetNative()->GetStoredText() : WideString()));
      if (!Row->GetComment().empty()) Into.Comments.insert(Shown(WideString(Row->GetComment())));
      for (int L = 0; L < Row->GetTranslationCount(); ++L) {
        const TTranslation& Translation = *Row->GetTranslation(L);
        if (Translation.GetValue() && !Translation.GetValue()->GetStoredText().empty())
          Into.Translations.insert(Shown(Translation.GetValue()->GetStoredText()));
        if (!Translation.GetComment().empty()) Into.Comments.insert(Shown(WideString(Translation.GetComment())));
      }
    }
  };
  for (int I = 0; I < Document->GetNodeCount(); ++I) {
    TTarget* Target = Document->GetTarget(I);
    if (!Target || TQPRTarget(*Target).GetKind() == ckNone) continue;
    Walk(*Target, Texts[Shown(Target->GetName())]);
  }
  const TFieldList& Natives = Document->GetExcludedNatives();
  for (int I = 0; I < Natives.GetCount(); ++I)
    if (Natives.GetField(I) && Natives.GetField(I)->IsString()) ExcludedNatives.insert(Shown(Natives.GetField(I)->GetText()));
  TDocument::Close(std::move(Document));
  SetGlobalTask(Previous);
  return Texts;
}

// A quoted text of the new file ("&quot;" ... "&quot;"), read back and unquoted.
WideString Unquoted(const WideString& Text) {
  EXPECT_TRUE(Text.size() >= 2 && Text.front() == u'"' && Text.back() == u'"') << Shown(Text);
  return Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : Text;
}

// The texts of the new file as the new format's reader gives them back (values and attributes
// unescaped), by the target's file name.
std::map<std::string, TTargetTexts> NewTexts(const std::filesystem::path& File, std::set<std::string>& ExcludedNatives) {
  TNativeXml Xml;
  Xml.LoadFromFile(File);
  std::map<std::string, TTargetTexts> Texts;
  const TXmlNode* Root = Xml.GetRoot();
  if (const TXmlNode* Targets = Root->FindChild(u"targets"))
    for (int I = 0; I < Targets->GetChildCount(); ++I) {
      const TXmlNode* Target = Targets->GetChild(I);
      WideString Name = Target->FindChild(u"options")->FindChild(u"filename")->GetValue();
      if (Name.starts_with(u".\\")) Name.erase(0, 2);  // ini and key files
      TTargetTexts& Into = Texts[Shown(Name)];
      const TXmlNode* Rows = Target->FindChild(u"stringdata");
      for (int R = 0; R < Rows->GetChildCount(); ++R) {
        const TXmlNode* Row = Rows->GetChild(R);
        if (!Row->GetAttribute(u"comment").empty()) Into.Comments.insert(Shown(Row->GetAttribute(u"comment")));
        for (int C = 0; C < Row->GetChildCount(); ++C) {
          const TXmlNode* Child = Row->GetChild(C);
          if (Child->GetName() == u"native") Into.Natives.insert(Shown(Unquoted(Child->GetValue())));
          if (Child->GetName() != u"lang") continue;
          Into.Translations.insert(Shown(Unquoted(Child->GetValue())));
          if (!Child->GetAttribute(u"comment").empty()) Into.Comments.insert(Shown(Child->GetAttribute(u"comment")));
        }
      }
    }
  if (const TXmlNode* Excludes = Root->FindChild(u"excludes"))
    for (int I = 0; I < Excludes->GetChildCount(); ++I)
      if (Excludes->GetChild(I)->GetAttribute(u"type") == u"native") ExcludedNatives.insert(Shown(Excludes->GetChild(I)->GetValue()));
  return Texts;
}

}  // namespace

// What the new product reads back from a converted file (the reader and unescaping of the new
// format) is every text and file name of the old project as it was: control characters
// included, NUL too.
TEST_F(Conversion, TextsAndFileNamesReadBackUnchanged) {
  std::vector<std::filesystem::path> Projects;
  for (const auto& Entry : std::filesystem::directory_iterator(test::ExamplesFolder()))
    if (Entry.path().extension() == ".qpr") Projects.push_back(Entry.path());
  std::sort(Projects.begin(), Projects.end());
  ASSERT_GE(Projects.size(), 5u);
  // The sample with ESC, U+0001, a vertical tab and NUL in a target's file name, in texts,
  // translations, a comment and an excluded native.
  std::string Controls = test::ReadBytes(test::ExamplesFolder() / "sample.qpr");
  for (const auto& [From, To] :
       {std::pair<std::string, std::string>{"\"app.ini\"", "\"a&#27;p&#1;p&#11;.in&#0;i\""},
        {"<native>Cancel</native>", "<native>Can&#27;[1mcel&#1;&#11;&#0;!</native>"},
        {"<lang id=\"de\" status=\"3\">Abbrechen</lang>", "<lang id=\"de\" status=\"3\">Ab&#0;bre&#11;chen&#27;</lang>"},
        {"comment=\"Button caption\"", "comment=\"Button&#1; cap&#0;tion&#11;\""},
        {"<item>OK</item>", "<item>O&#0;K&#27;</item>"}})
    for (size_t P = Controls.find(From); P != std::string::npos; P = Controls.find(From, P + To.size()))
      Controls.replace(P, From.size(), To);
  test::WriteBytes(Dir / "controls.qpr", Controls);
  Projects.push_back(Dir / "controls.qpr");

  for (const std::filesystem::path& Old : Projects) {
    SCOPED_TRACE(Old.filename().string());
    const std::filesystem::path New = Dir / (Old.filename().string() + ".q7p");
    TConversionRecord Record;
    Record.Convert(Old, New);
    // Each row whose texts hold controls is named once: the four of the target whose name holds
    // them, one of another target whose native, translation and comment hold them, and the
    // excluded text that holds them.
    const auto Warned = std::count_if(Record.Lines.begin(), Record.Lines.end(), [](const std::string& Line) {
      return Line.find("control characters written as they are") != std::string::npos;
    });
    EXPECT_EQ(Warned, Old.filename() == "controls.qpr" ? 6 : 0);
    std::set<std::string> OldExcluded, NewExcluded;
    const std::map<std::string, TTargetTexts> Before = OldTexts(Old, OldExcluded);
    const std::map<std::string, TTargetTexts> After = NewTexts(New, NewExcluded);
    ASSERT_FALSE(Before.empty());
    std::vector<std::string> OldNames, NewNames;
    for (const auto& Each : Before) OldNames.push_back(Each.first);
    for (const auto& Each : After) NewNames.push_back(Each.first);
    EXPECT_EQ(NewNames, OldNames);
    for (const auto& [Name, Texts] : Before) {
      SCOPED_TRACE(Name);
      const auto Found = After.find(Name);
      if (Found == After.end()) continue;
      EXPECT_EQ(Found->second.Natives, Texts.Natives);
      EXPECT_EQ(Found->second.Translations, Texts.Translations);
      EXPECT_EQ(Found->second.Comments, Texts.Comments);
    }
    EXPECT_EQ(NewExcluded, OldExcluded);
  }
}

// Each conversion tells of every row whose texts hold controls or a lone surrogate once, with
// its target: rows of one name in several targets each, and a project saved twice twice. The
// second new file is the first one again.
TEST_F(Conversion, EachSaveTellsOfEachRowOnce) {
  std::string Project =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n"
      "  <lang id=\"de_DE\"/>\n";
  for (const char* File : {"a.ini", "b.ini", "c.ini"})
    Project += std::string("  <target name=\"") + File + "\" class=\"TIniTarget\" status=\"0\" filename=\"" + File +
               "\">\n    <node name=\"Form\" class=\"TIniNode\" status=\"0\">\n"
               "      <row name=\"Label.Caption\" status=\"0\"><native>O&#27;K</native>"
               "<lang id=\"de_DE\" status=\"0\">x&#xD800;y</lang></row>\n"
               "    </node>\n  </target>\n";
  Project += "</document>\n";
  test::WriteBytes(Dir / "same.qpr", Project);
  std::vector<std::string> Lines;
  TQPRProject Converter(Utf8ToWide((Dir / "same.qpr").string()));
  Converter.OnLog = [&](const WideString&, const WideString& Text) { Lines.push_back(WideToUtf8(Text)); };
  for (const char* New : {"first.q7p", "second.q7p"}) {
    SCOPED_TRACE(New);
    Lines.clear();
    Converter.Save(Utf8ToWide((Dir / New).string()));
    std::vector<std::string> Controls, Lone;
    for (const std::string& Line : Lines) {
      if (Line.find("control characters written as they are") != std::string::npos) Controls.push_back(Line);
      if (Line.find("surrogate") != std::string::npos) Lone.push_back(Line);
    }
    ASSERT_EQ(Controls.size(), 3u);
    ASSERT_EQ(Lone.size(), 3u);
    for (size_t I = 0; I < 3; ++I) {
      const std::string Target = std::string("\"") + "abc"[I] + ".ini\"";
      EXPECT_NE(Controls[I].find(Target), std::string::npos) << Controls[I];
      EXPECT_NE(Lone[I].find(Target), std::string::npos) << Lone[I];
    }
  }
  EXPECT_EQ(test::NormalizeProjectFile(test::ReadBytes(Dir / "second.q7p"), Dir / "same.qpr"),
            test::NormalizeProjectFile(test::ReadBytes(Dir / "first.q7p"), Dir / "same.qpr"));
}

// A control or a lone surrogate in the node's name alone (the head of its rows' names) is told for
// each row, in a target of one row as in a target of several.
TEST_F(Conversion, TextsOfTheNodesNameAreToldForEachRow) {
  struct TCase {
    const char* Node;  // as the old file holds it
    const char* Told;  // what the report says
    int Rows;
  };
  const TCase Cases[] = {
      {"Fo&#xD800;rm", "a lone surrogate (U+D800)", 1},
      {"Fo&#xD800;rm", "a lone surrogate (U+D800)", 2},
      {"Fo&#27;rm", "control characters written as they are", 1},
      {"Fo&#27;rm", "control characters written as they are", 2},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Node) + ", " + std::to_string(Case.Rows) + " rows");
    std::string Project =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n"
        "  <lang id=\"de_DE\"/>\n  <target name=\"a.ini\" class=\"TIniTarget\" status=\"0\" filename=\"a.ini\">\n"
        "    <node name=\"" + std::string(Case.Node) + "\" class=\"TIniNode\" status=\"0\">\n";
    for (int R = 0; R < Case.Rows; ++R)
      Project += "      <row name=\"L" + std::to_string(R) +
                 ".Caption\" status=\"0\"><native>OK</native><lang id=\"de_DE\" status=\"0\">x</lang></row>\n";
    Project += "    </node>\n  </target>\n</document>\n";
    test::WriteBytes(Dir / "node.qpr", Project);
    std::vector<std::string> Told;
    TQPRProject Converter(Utf8ToWide((Dir / "node.qpr").string()));
    Converter.OnLog = [&](const WideString&, const WideString& Text) {
      if (const std::string Line = WideToUtf8(Text); Line.find(Case.Told) != std::string::npos) Told.push_back(Line);
    };
    Converter.Save(Utf8ToWide((Dir / "node.q7p").string()));
    ASSERT_EQ(Told.size(), size_t(Case.Rows));
    for (int R = 0; R < Case.Rows; ++R)
      EXPECT_NE(Told[size_t(R)].find(".L" + std::to_string(R) + ".Caption\""), std::string::npos) << Told[size_t(R)];
  }
}

TEST_F(Conversion, ConsoleFrontEnd) {
  struct Row {
    const char* Name;
    const char* Fixture;  // "" no file
    bool PassArgument;
    int Status;
    std::vector<std::string> Out;  // "@QPR@", "@Q7P@"; the time line is checked by its form
    std::string Err;
  };
  const Row Rows[] = {
      // A kind the new format lacks is an error line: on the standard error, and the project converts;
      // when no target is left, the new project holds none of its texts, which is said.
      {"converts", "not_convertible", true, ceIncomplete,
       {"Reading project:\t@QPR@", "Found: \t2 targets.", "Found: \t1 languages.", "Writing project:\t@Q7P@", "",
        "@TIME@"},
       "@QPR@: Error: Can't convert target.\t\tnotes.txt\n@QPR@: Error: Can't convert target.\tSymbian project file\tsym.mmp\n"
       "@QPR@: Error:\tThe new format has no kind for any target of the project (2: a kind this program does not name, "
       "Symbian project file): the new project holds none of its texts\n"},
      // An error line of the loading: the project is written, but something was left behind. The
      // warnings go with the errors, in their order.
      {"lists_targets", "noisy", true, ceIncomplete,
       {"Reading project:\t@QPR@", "Found: \t1 targets.", "Found: \t1 languages.", "#\tXML file\tMSXML\t1",
        "Writing project:\t@Q7P@", "", "@TIME@"},
       "@QPR@: Warning: \t2 warnings on opening QPR. Open the project in Quillory 6 to verify.\n"
       "@QPR@: Warning: \t1 errors on opening QPR. Open the project in Quillory 6 to verify.\n"
       "@QPR@: Warning: \ttest warning\n@QPR@: Warning: \ttest warning\n@QPR@: Error:\ttest error\n"},
      {"raises", "bad_root", true, ceFailed, {"Reading project:\t@QPR@"},
       "@QPR@: @QPR@ is already a project in the new format (root element \"xml\"): this program reads only old "
       "projects (root element \"document\", or \"PROJECT\" before version 6), so there is nothing to convert.\n"},
      {"no_argument", "", false, ceNoProject, {}, ConsoleText(res::SConsoleUsage) + "\n"},
      {"missing_file", "", true, ceNoProject, {}, "@QPR@: No such project file: @QPR@\n"},
      {"folder", "", true, ceNoProject, {}, "@QPR@: @QPR@ is a folder, not a project file\n"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::filesystem::path OldFile = Dir / (std::string(R.Name) + ".qpr");
    const std::filesystem::path NewFile = Dir / (std::string(R.Name) + ".qpr.q7p");
    if (*R.Fixture) std::filesystem::copy_file(DataDir / (std::string(R.Fixture) + ".qpr"), OldFile);
    if (std::string(R.Name) == "folder") std::filesystem::create_directory(OldFile);
    std::vector<WideString> Arguments;
    if (R.PassArgument) Arguments.push_back(Utf8ToWide(OldFile.string()));

    std::FILE* Out = std::tmpfile();
    std::FILE* Err = std::tmpfile();
    ASSERT_TRUE(Out && Err);
    EXPECT_EQ(RunConsoleConverter(Arguments, Out, Err), R.Status);
    auto Text = [](std::FILE* File) {
      std::string Result;
      std::rewind(File);
      for (int C; (C = std::fgetc(File)) != EOF;) Result.push_back(char(C));
      std::fclose(File);
      return Result;
    };
    const std::string OutText = Text(Out), ErrText = Text(Err);
    auto Expand = [&](std::string Line) {
      for (const auto& [Mark, Value] : {std::pair<std::string, std::string>{"@QPR@", OldFile.string()},
                                        std::pair<std::string, std::string>{"@Q7P@", NewFile.string()}})
        for (size_t P = Line.find(Mark); P != std::string::npos; P = Line.find(Mark, P + Value.size()))
          Line.replace(P, Mark.size(), Value);
      return Line;
    };
    std::vector<std::string> Lines;
    for (size_t Start = 0, End; (End = OutText.find('\n', Start)) != std::string::npos; Start = End + 1)
      Lines.push_back(OutText.substr(Start, End - Start));
    ASSERT_EQ(Lines.size(), R.Out.size()) << OutText;
    for (size_t I = 0; I < Lines.size(); ++I) {
      if (R.Out[I] == "@TIME@")
        EXPECT_TRUE(std::regex_match(Lines[I], std::regex("Total processing time: [0-9]+ms"))) << Lines[I];
      else
        EXPECT_EQ(Lines[I], Expand(R.Out[I]));
    }
    EXPECT_EQ(ErrText, Expand(R.Err));
    EXPECT_EQ(std::filesystem::exists(NewFile), R.Status == ceDone || R.Status == ceIncomplete);
  }
}

// Every project of the tree (the examples, the upgrade fixtures, the test projects of every
// subsystem) was written as the old product writes its projects: none holds an attribute its
// readers would name as unknown, whether or not its target kinds are registered here.
TEST_F(Conversion, ProjectsOfTheTreeHoldNoUnknownAttribute) {
  const std::filesystem::path Root = (test::ExamplesFolder() / "..").lexically_normal();
  int Projects = 0;
  for (auto It = std::filesystem::recursive_directory_iterator(Root); It != std::filesystem::recursive_directory_iterator();
       ++It) {
    if (It->is_directory() && (It->path().filename() == "build" || It->path().filename().string().starts_with("."))) {
      It.disable_recursion_pending();
      continue;
    }
    if (It->path().extension() != ".qpr") continue;
    SCOPED_TRACE(It->path().string());
    ++Projects;
    // Converted where it lies (an upgrade reads its target files there), into a file of this test.
    const std::filesystem::path NewFile = Dir / ("p" + std::to_string(Projects) + ".q7p");
    std::string Told;
    TQPRProject Project(Utf8ToWide(It->path().string()));
    Project.OnLog = [&](const WideString& Caption, const WideString& Text) {
      Told += WideToUtf8(Caption) + WideToUtf8(Text) + "\n";
    };
    try {
      Project.Save(Utf8ToWide(NewFile.string()));
    } catch (const std::exception& E) {
      Told += E.what();
    }
    EXPECT_EQ(Told.find("which no row has"), std::string::npos) << Told;
    EXPECT_EQ(Told.find("which no translation has"), std::string::npos) << Told;
  }
  EXPECT_GT(Projects, 30);
}
