// The example projects damaged byte by byte, as a disk, a transfer or a careless edit damages a
// file: each mutant is converted as the console converts it, in this process. None may end with
// status 0 and fewer targets, languages, rows or translations than its original unless a line of
// the output names what was left out; where the file is not well-formed in a way that would lose
// what follows the fault, the conversion fails as xmllint refuses the file, and it never fails
// as not well-formed where xmllint reads the file.
#include <stdio.h>

#include <algorithm>
#include <random>
#include <regex>
#include <set>
#include <span>

#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/exceptions.h"
#include "core/task.h"
#include "document/document.h"
#include "document/project_stream.h"

using namespace ql;

namespace {

// What one conversion gave.
struct TOutcome {
  int Status = -1;
  std::string Out, Err;
  int Targets = 0, Languages = 0, Rows = 0, Translations = 0;
};

int NumberAfter(const std::string& Text, const std::string& Before) {
  const size_t At = Text.find(Before);
  return At == std::string::npos ? 0 : std::atoi(Text.c_str() + At + Before.size());
}

size_t CountOf(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t P = Text.find(Part); P != std::string::npos; P = Text.find(Part, P + 1)) ++N;
  return N;
}

// Written: the new file's bytes but the time of the conversion, when given.
TOutcome Convert(const std::filesystem::path& Project, std::string* Written = nullptr) {
  char* OutText = nullptr;
  char* ErrText = nullptr;
  size_t OutSize = 0, ErrSize = 0;
  std::FILE* Out = open_memstream(&OutText, &OutSize);
  std::FILE* Err = open_memstream(&ErrText, &ErrSize);
  TOutcome Result;
  Result.Status = RunConsoleConverter({Utf8ToWide(Project.string())}, Out, Err);
  std::fclose(Out);
  std::fclose(Err);
  Result.Out.assign(OutText, OutSize);
  Result.Err.assign(ErrText, ErrSize);
  std::free(OutText);
  std::free(ErrText);
  Result.Targets = NumberAfter(Result.Out, "Found: \t");
  Result.Languages = NumberAfter(Result.Out, "targets.\nFound: \t");
  for (size_t At = Result.Out.find("\n#\t"); At != std::string::npos; At = Result.Out.find("\n#\t", At + 1))
    Result.Rows += std::atoi(Result.Out.c_str() + Result.Out.find_last_of('\t', Result.Out.find('\n', At + 1)) + 1);
  std::string* const Kept = Written;
  if (const std::filesystem::path Written = Project.string() + ".q7p"; std::filesystem::exists(Written)) {
    const std::string Bytes = test::ReadBytes(Written);
    Result.Translations = static_cast<int>(CountOf(Bytes, "<lang "));
    if (Kept) *Kept = std::regex_replace(Bytes, std::regex(" datetime=\"[^\"]*\""), " datetime=\"\"");
    std::filesystem::remove(Written);
  }
  return Result;
}

// A project damaged in one byte, and how.
struct TMutantFile {
  std::filesystem::path File;
  std::string Change;
  size_t Original;  // its project's index
};

// PerProject mutants of each of Projects, written to Dir (each original as Dir/Name).
std::vector<TMutantFile> MakeMutants(const std::filesystem::path& Dir, std::span<const char* const> Projects,
                                     int PerProject, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::vector<TMutantFile> Mutants;
  for (size_t P = 0; P < Projects.size(); ++P) {
    const char* const Name = Projects[P];
    const std::string Bytes = test::ReadBytes(test::ExamplesFolder() / Name);
    if (Bytes.empty()) ADD_FAILURE() << Name;
    if (Bytes.empty()) continue;
    test::WriteBytes(Dir / Name, Bytes);
    static const std::string Structure = "<>/=\"' \n&!?-";
    for (int I = 0; I < PerProject; ++I) {
      std::string Damaged = Bytes;
      const size_t At = std::uniform_int_distribution<size_t>(0, Bytes.size() - 1)(Random);
      const int How = std::uniform_int_distribution<int>(0, 3)(Random);
      const char Structural = Structure[std::uniform_int_distribution<size_t>(0, Structure.size() - 1)(Random)];
      std::string Change;
      switch (How) {
        case 0:
          Damaged[At] = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(Random));
          Change = "byte " + std::to_string(At) + " became " + std::to_string(static_cast<unsigned char>(Damaged[At]));
          break;
        case 1:
          Damaged[At] = Structural;
          Change = "byte " + std::to_string(At) + " became '" + Structural + "'";
          break;
        case 2:
          Damaged.erase(At, 1);
          Change = "byte " + std::to_string(At) + " removed";
          break;
        default:
          Damaged.insert(At, 1, Structural);
          Change = "'" + std::string(1, Structural) + "' inserted at " + std::to_string(At);
          break;
      }
      const std::filesystem::path File = Dir / (std::string(Name) + "." + std::to_string(I) + ".qpr");
      test::WriteBytes(File, Damaged);
      Mutants.push_back({File, std::string(Name) + ": " + Change, P});
    }
  }
  return Mutants;
}

// The lines of Text that say something was passed over or failed, but the counts of them.
std::set<std::string> TellingLines(const std::string& Text) {
  std::set<std::string> Lines;
  for (size_t At = 0; At < Text.size();) {
    const size_t End = std::min(Text.find('\n', At), Text.size());
    const std::string Line = Text.substr(At, End - At);
    if ((Line.find("Warning: ") != std::string::npos || Line.find("Error:") != std::string::npos) &&
        Line.find(" on opening QPR.") == std::string::npos)
      Lines.insert(Line);
    At = End + 1;
  }
  return Lines;
}

// xmllint's messages for the faults that must stop a conversion: what follows them would be lost.
const char* const StoppingFaults[] = {"Opening and ending tag mismatch", "AttValue: \" or ' expected",
                                      "Extra content at the end of the document", "StartTag: invalid element name"};

class DamagedProjects : public test::TTempDirTest {};

}  // namespace

TEST_F(DamagedProjects, NoMutantLosesWhatItHeldUnsaid) {
  const char* const Projects[] = {"sample.qpr", "windows.qpr", "vcl_vb.qpr", "net_db.qpr", "xml_src_device.qpr"};
  constexpr int MutantsPerProject = 80;
  struct TMutant {
    std::filesystem::path File;
    std::string Change;
    const TOutcome* Original;
    TOutcome Outcome;
  };
  std::vector<TMutantFile> Made = MakeMutants(Dir, Projects, MutantsPerProject, 86);
  std::vector<TOutcome> Originals;
  for (const char* Name : Projects) {
    Originals.push_back(Convert(Dir / Name));
    ASSERT_EQ(Originals.back().Status, ceDone) << Name << Originals.back().Err;
    ASSERT_GT(Originals.back().Rows, 0) << Name;
  }
  std::vector<TMutant> Mutants;
  for (TMutantFile& M : Made) Mutants.push_back({std::move(M.File), std::move(M.Change), &Originals[M.Original], {}});
  for (TMutant& M : Mutants) M.Outcome = Convert(M.File);

  const bool HaveXmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;
  std::string Verdicts;
  // A few processes for all: xmllint takes many files, named in the folder (a command line has
  // its limits).
  for (size_t From = 0; HaveXmllint && From < Mutants.size(); From += 200) {
    std::string Command = "cd '" + Dir.string() + "' && xmllint --noout";
    for (size_t I = From; I < std::min(Mutants.size(), From + 200); ++I) Command += " " + Mutants[I].File.filename().string();
    Command += " 2>&1";
    if (std::FILE* Pipe = ::popen(Command.c_str(), "r")) {
      char Buffer[4096];
      for (size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Verdicts.append(Buffer, N);
      ::pclose(Pipe);
    }
  }
  Verdicts.insert(0, "\n");
  // xmllint's messages about File (it names the file at the start of each line of them).
  const auto VerdictOf = [&](const std::filesystem::path& File) {
    std::string Messages;
    const std::string Prefix = "\n" + File.filename().string() + ":";
    for (size_t At = Verdicts.find(Prefix); At != std::string::npos; At = Verdicts.find(Prefix, At + 1))
      Messages += Verdicts.substr(At + 1, Verdicts.find('\n', At + 1) - At - 1) + "\n";
    return Messages;
  };

  int Refused = 0, Warned = 0;
  for (const TMutant& M : Mutants) {
    SCOPED_TRACE(M.Change);
    const TOutcome& O = M.Outcome;
    const TOutcome& Before = *M.Original;
    EXPECT_TRUE(O.Status == ceDone || O.Status == ceFailed) << O.Status << O.Err;
    const bool Lost = O.Targets < Before.Targets || O.Languages < Before.Languages || O.Rows < Before.Rows ||
                      O.Translations < Before.Translations;
    const std::set<std::string> Told = TellingLines(O.Out + O.Err), Known = TellingLines(Before.Out + Before.Err);
    const bool Said = std::any_of(Told.begin(), Told.end(), [&](const std::string& L) { return !Known.count(L); });
    if (O.Status == ceDone && Lost) {
      EXPECT_TRUE(Said) << "lost without a word: targets " << O.Targets << "/" << Before.Targets << ", languages "
                        << O.Languages << "/" << Before.Languages << ", rows " << O.Rows << "/" << Before.Rows
                        << ", translations " << O.Translations << "/" << Before.Translations << "\n"
                        << O.Out << O.Err;
      Warned += Said;
    }
    if (O.Status == ceFailed) {
      ++Refused;
      EXPECT_NE(O.Err, "") << "a failure says why";
    }
    if (!HaveXmllint) continue;
    const std::string Verdict = VerdictOf(M.File);
    const bool NotWellFormed = O.Status == ceFailed && O.Err.find("XML error in line") != std::string::npos;
    if (NotWellFormed) {
      EXPECT_NE(Verdict, "") << "refused as not well-formed, which xmllint reads:\n" << O.Err;
    }
    // xmllint goes on after a fault, and what it says next follows from the first.
    const std::string First = Verdict.substr(0, Verdict.find('\n'));
    for (const char* Fault : StoppingFaults)
      if (First.find(Fault) != std::string::npos) {
        EXPECT_EQ(O.Status, ceFailed) << "xmllint says:\n" << Verdict << O.Out;
      }
  }
  if (!HaveXmllint) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils): its verdicts were not compared";
  // The mutants reach both ends: refusals and conversions that tell what they passed over.
  EXPECT_GT(Refused, 0);
  std::cout << "[          ] " << Mutants.size() << " mutants: " << Refused << " refused, " << Warned
            << " converted with what was passed over named\n";
}

namespace {

// A conversion's console text but its timings.
std::string Untimed(const std::string& Text) {
  return std::regex_replace(Text, std::regex("[0-9]+ ?ms\\b"), "N ms");
}

// A project of one Java archive: Rows are its target's own, Nodes its node elements whole.
std::string JavaProject(const std::string& Rows, const std::string& Nodes) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\r\n"
         "  <lang id=\"de_DE\"/>\r\n"
         "  <target name=\"app.jar\" class=\"TJavaBinaryTarget\" status=\"0\" filename=\"app.jar\">\r\n" +
         Rows + Nodes + "  </target>\r\n</document>\r\n";
}

std::string Row(const std::string& Name, const std::string& Attributes = "status=\"0\"",
                const std::string& Text = "Caption") {
  return "      <row name=\"" + Name + "\" " + Attributes + ">\r\n        <native>" + Text +
         "</native>\r\n        <lang id=\"de_DE\" status=\"1\">" + Text + " r\xC3\xA9sum\xC3\xA9</lang>\r\n      </row>\r\n";
}

std::string Node(const std::string& Name, const std::string& Content, const std::string& Attributes = "status=\"0\"") {
  return "    <node name=\"" + Name + "\" class=\"TJavaNode\" " + Attributes + ">\r\n" + Content + "    </node>\r\n";
}

// The project as the document loads it and saves it back (the document's own save writes what
// the new format leaves out), or why it does not load.
std::string Resaved(const std::filesystem::path& File) {
  TTask Task;
  TTask* const Previous = GlobalTask();
  SetGlobalTask(&Task);
  std::string Result;
  try {
    std::unique_ptr<TDocument> Document = QlCreate<TDocument>();
    Document->LoadFromFile(File.string());
    const std::filesystem::path Saved = File.string() + ".saved.qpr";
    Document->SaveToFile(Saved.string());
    // But the time of the save.
    Result = std::regex_replace(test::ReadBytes(Saved), std::regex("(<document [^>]*) date=\"[0-9]*\""), "$1",
                                std::regex_constants::format_first_only);
    std::filesystem::remove(Saved);
  } catch (const Exception& E) {
    Result = "not loaded: " + WideToUtf8(E.Message());
  }
  SetGlobalTask(Previous);
  return Result;
}

// Text up to and with the first Part of it.
std::string CutAfter(const std::string& Text, const std::string& Part) {
  const size_t At = Text.find(Part);
  return At == std::string::npos ? Text : Text.substr(0, At + Part.size());
}

}  // namespace

// The rows of an element read and loaded one at a time tell what the element's rows read whole
// before their readers tell: the same warnings and errors in the same order, the same status and
// the same new file, whatever the damage and wherever it stands.
TEST_F(DamagedProjects, RowsReadInTurnTellWhatRowsReadWholeTell) {
  const std::string Long(70000, 'x');  // beyond a decoded block of the reader
  const std::string Longer(300000, 'y');  // rows of texts this long come one at a time
  const std::string Unsure = "chars=\"many\" status=\"0\"";  // told of, and read as no limit
  struct TCase {
    const char* Name;
    std::string Project;
    const char* Told;  // a part of what the conversion must say, where the case is about it
  } Cases[] = {
      {"plain rows", JavaProject(Row("T.A"), Node("F", Row("A.Caption") + Row("B.Caption", "status=\"2\"", Long))), ""},
      {"a row told of, then a fault of the file further on",
       JavaProject("", Node("F", Row("A.Caption", Unsure) + Row("B.Caption") + "      <row name=\"C\"><native>c</lang></row>\r\n")),
       "XML error in line"},
      {"rows of long texts told of, then a fault of the file",
       JavaProject("", Node("F", Row("A.Caption", Unsure, Longer) + Row("B.Caption", Unsure, Longer) + Row("C.Caption") +
                                     "      <row name=\"D\"><native>d</lang></row>\r\n")),
       "XML error in line"},
      {"rows of long texts told of", JavaProject("", Node("F", Row("A.Caption", Unsure, Longer) + Row("B.Caption", Unsure, Longer))),
       "no number"},
      {"a row told of, then text between rows",
       JavaProject("", Node("F", Row("A.Caption", Unsure) + Row("B.Caption") + "      stray text\r\n" + Row("C.Caption"))),
       "stray text"},
      {"a node told of before its rows, text between them",
       JavaProject("", Node("F", Row("A.Caption") + "      stray\r\n" + Row("B.Caption", Unsure), "status=\"odd\"")),
       "stray"},
      {"a row without a name, then a fault of the file",
       JavaProject("", Node("F", Row("A.Caption", Unsure) + Row("", "status=\"0\"") + Row("C.Caption") +
                                     "      <row name=\"D\" status=\"0\"><native>d</native>\r\n    </node>\r\n")),
       "XML error in line"},
      {"a row without a name",
       JavaProject("", Node("F", Row("A.Caption", Unsure) + Row("", "status=\"0\"") + "      stray\r\n" + Row("C.Caption"))),
       "stray"},
      {"a second row of a name", JavaProject(Row("T.A", Unsure), Node("F", Row("A.Caption") + Row("A.Caption", Unsure))), ""},
      {"rows after a node", JavaProject("", Node("F", Row("A.Caption") + Node("G", Row("B.Caption")) + Row("C.Caption", Unsure))),
       ""},
      {"a file cut off in a row",
       CutAfter(JavaProject("", Node("F", Row("A.Caption", Unsure) + Row("B.Caption"))), "B.Caption\" status=\"0\">\r\n        <native>Capt"),
       "XML error in line"},
      {"rows of the target read whole, its node's in turn", JavaProject(Row("T.A", Unsure) + Row("T.B"), Node("F", Row("A.Caption"))), ""},
  };
  const auto BothWays = [&](const std::filesystem::path& File, const std::string& What) {
    SCOPED_TRACE(What);
    TOutcome Outcome[2];
    std::string Written[2], Saved[2];
    for (const bool InTurn : {false, true}) {
      GRowsReadInTurn = InTurn;
      Outcome[InTurn] = Convert(File, &Written[InTurn]);
      Saved[InTurn] = Resaved(File);
    }
    GRowsReadInTurn = true;
    EXPECT_TRUE(Saved[1] == Saved[0]) << "saved back, they differ";
    EXPECT_EQ(Outcome[1].Status, Outcome[0].Status);
    EXPECT_EQ(Untimed(Outcome[1].Out), Untimed(Outcome[0].Out));
    EXPECT_EQ(Untimed(Outcome[1].Err), Untimed(Outcome[0].Err));
    EXPECT_TRUE(Written[1] == Written[0]) << "the new files differ";
    return Outcome[1];
  };
  for (const TCase& C : Cases) {
    const std::filesystem::path File = Dir / "case.qpr";
    test::WriteBytes(File, C.Project);
    const TOutcome Outcome = BothWays(File, C.Name);
    EXPECT_NE((Outcome.Out + Outcome.Err).find(C.Told), std::string::npos) << C.Name << "\n" << Outcome.Out << Outcome.Err;
  }
  // A target's elements of its own after its rows: its reader reads them after the rows (ini
  // keys) or before (resources).
  const std::pair<const char*, const char*> OwnElements[] = {{"sample.qpr", "    <keys>"},
                                                             {"windows.qpr", "    <resources>"}};
  for (const auto& [Example, Own] : OwnElements) {
    std::string Bytes = test::ReadBytes(test::ExamplesFolder() / Example);
    const size_t At = Bytes.find(Own);
    ASSERT_NE(At, std::string::npos) << Example;
    Bytes.insert(At, Row("Own.Caption", Unsure) + Row("Own.Hint"));
    const std::filesystem::path File = Dir / Example;
    test::WriteBytes(File, Bytes);
    const TOutcome Outcome = BothWays(File, std::string(Example) + " with rows before " + Own);
    EXPECT_EQ(Outcome.Status, ceDone) << Outcome.Err;
  }
  const char* const Projects[] = {"sample.qpr", "windows.qpr", "vcl_vb.qpr", "net_db.qpr", "xml_src_device.qpr"};
  for (const TMutantFile& M : MakeMutants(Dir, Projects, 30, 122)) BothWays(M.File, M.Change);
}

// Text beside a project's elements (in a target, a node) is passed over with a word however the
// project is read: element by element, as a whole tree (a project with a document type), or read
// again whole once a row after a node stops the reading element by element (text past that point
// is told by the whole tree).
TEST_F(DamagedProjects, TextBesideTheElementsIsToldHoweverTheProjectIsRead) {
  const std::string Stray = "      stray\r\n";
  struct TCase {
    const char* Name;
    std::string Rows, Nodes;  // the target's rows, its nodes
  } Cases[] = {
      {"between a row and a child node", "", Node("F", Row("A.Caption") + Stray + Node("G", Row("B.Caption")))},
      {"between two child nodes", "", Node("F", Node("G", Row("A.Caption")) + Stray + Node("H", Row("B.Caption")))},
      {"after a row that follows a child node", "",
       Node("F", Node("G", Row("A.Caption")) + Row("Z.Caption") + Stray + Row("Y.Caption"))},
      {"between the target's rows and its node", Row("T.A") + Stray, Node("F", Row("A.Caption"))},
  };
  for (const TCase& C : Cases)
    for (const bool Whole : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Whole ? ", as a whole tree" : ", element by element"));
      std::string Project = JavaProject(C.Rows, C.Nodes);
      if (Whole) Project.insert(Project.find("<document "), "<!DOCTYPE document>\r\n");
      const std::filesystem::path File = Dir / "stray.qpr";
      test::WriteBytes(File, Project);
      const TOutcome Outcome = Convert(File);
      const std::string Told = Outcome.Out + Outcome.Err;
      EXPECT_EQ(Outcome.Status, ceDone) << Told;
      EXPECT_EQ(CountOf(Told, "is no part of a project and was passed over: \"stray\""), 1u) << Told;
      EXPECT_NE(Told.find("1 warnings on opening"), std::string::npos) << Told;
    }
}

// A project whose elements stand where only the whole tree reads them is read again whole: what
// the first reading told before it met them is told once, as the whole reading tells it.
TEST_F(DamagedProjects, AProjectReadAgainWholeTellsEachWarningOnce) {
  const std::string Unsure = "chars=\"many\" status=\"0\"";
  const std::string Late = Row("Z.Caption");  // a row after a child node: only the whole tree takes it
  const std::string SecondTarget =
      "  <target name=\"b.jar\" class=\"TJavaBinaryTarget\" status=\"0\" filename=\"b.jar\">\r\n" +
      Node("H", Row("A.Caption") + Node("I", Row("B.Caption")) + Late) + "  </target>\r\n";
  struct TCase {
    const char* Name;
    std::string Project;
    const char* Told;  // said once
  } Cases[] = {
      {"a row told of in the node", JavaProject("", Node("F", Row("A.Caption", Unsure) + Node("G", Row("B.Caption")) + Late)),
       "\"many\""},
      {"a row told of in a node before", JavaProject("", Node("E", Row("A.Caption", Unsure)) + Node("F", Node("G", Row("B.Caption")) + Late)),
       "\"many\""},
      {"a row of the target told of", JavaProject(Row("T.A", Unsure), Node("F", Node("G", Row("B.Caption")) + Late)), "\"many\""},
      {"text passed over", JavaProject("", Node("F", Row("A.Caption") + "      stray\r\n" + Node("G", Row("B.Caption")) + Late)),
       "stray"},
      {"a target told of before the one read again",
       CutAfter(JavaProject("", Node("F", Row("A.Caption", Unsure))), "  </target>\r\n") + SecondTarget + "</document>\r\n",
       "\"many\""},
  };
  for (const TCase& C : Cases)
    for (const bool InTurn : {true, false}) {
      SCOPED_TRACE(std::string(C.Name) + (InTurn ? ", rows in turn" : ", rows whole"));
      const std::filesystem::path File = Dir / "again.qpr";
      test::WriteBytes(File, C.Project);
      GRowsReadInTurn = InTurn;
      const TOutcome Outcome = Convert(File);
      GRowsReadInTurn = true;
      const std::string Told = Outcome.Out + Outcome.Err;
      EXPECT_EQ(Outcome.Status, ceDone) << Told;
      EXPECT_EQ(CountOf(Told, C.Told), 1u) << Told;
      EXPECT_NE(Told.find("1 warnings on opening"), std::string::npos) << Told;
    }
}
