// The example projects damaged byte by byte, as a disk, a transfer or a careless edit damages a
// file: each mutant is converted as the console converts it, in this process. None may end with
// status 0 and fewer targets, languages, rows or translations than its original unless a line of
// the output names what was left out; where the file is not well-formed in a way that would lose
// what follows the fault, the conversion fails as xmllint refuses the file, and it never fails
// as not well-formed where xmllint reads the file.
#include <stdio.h>

#include <algorithm>
#include <random>
#include <set>

#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"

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

TOutcome Convert(const std::filesystem::path& Project) {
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
  const std::filesystem::path Written = Project.string() + ".q7p";
  if (std::filesystem::exists(Written)) {
    Result.Translations = static_cast<int>(CountOf(test::ReadBytes(Written), "<lang "));
    std::filesystem::remove(Written);
  }
  return Result;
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
  std::mt19937 Random(86);
  struct TMutant {
    std::filesystem::path File;
    std::string Change;
    const TOutcome* Original;
    TOutcome Outcome;
  };
  std::vector<TOutcome> Originals;
  Originals.reserve(std::size(Projects));
  std::vector<TMutant> Mutants;
  for (const char* Name : Projects) {
    const std::string Bytes = test::ReadBytes(test::ExamplesFolder() / Name);
    ASSERT_FALSE(Bytes.empty()) << Name;
    const std::filesystem::path Original = Dir / Name;
    test::WriteBytes(Original, Bytes);
    Originals.push_back(Convert(Original));
    ASSERT_EQ(Originals.back().Status, ceDone) << Name << Originals.back().Err;
    ASSERT_GT(Originals.back().Rows, 0) << Name;
    static const std::string Structure = "<>/=\"' \n&!?-";
    for (int I = 0; I < MutantsPerProject; ++I) {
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
      Mutants.push_back({File, std::string(Name) + ": " + Change, &Originals.back(), {}});
    }
  }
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
