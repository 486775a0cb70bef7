// Scanning and building real Windows modules (Wine's DLLs and programs, as installed here) through
// the binary target, each compared by pe_corpus_compare.py with what pefile reads of the module
// and of its built copy. The suite runs a small sample chosen for variety; with
// QL_PE_CORPUS=all it sweeps the whole folder (scripts/pe-corpus-sweep.sh), with QL_PE_CORPUS set
// to a file's path it runs that file alone; QL_PE_CORPUS_LANG sets the interface language.
#include <cstdlib>
#include <fstream>

#include "core/file_utils.h"
#include "document/scan_build.h"
#include "platform/process.h"
#include "platform/tests/locale_environment.h"
#include "targets/windows/win_resource_reader.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

// Scans a copy of each chosen module, translates its rows, builds the localized file and has a
// Python script compare the results with the source. What the scan and the build found reaches the
// script through rows.txt: resources, rows and errors are written after the scan, build errors and
// exceptions are appended after the build. A standard exception from either step is recorded there
// instead of ending the test. Output lines that start with diff are gathered over the modules and
// judged once at the end, so one run shows the differences of many files.
const fs::path WineFolder = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
const fs::path PeerPython = "/usr/bin/python3";

// Dialogs, DIALOGEX, menus and menu extensions, string tables in many languages, version
// information, accelerators, message tables, named types and resources.
const char* const CorpusSample[] = {"comdlg32.dll", "comctl32.dll", "notepad.exe", "regedit.exe", "wordpad.exe",
                              "winecfg.exe",  "cmd.exe",      "user32.dll",  "oleaut32.dll", "shdocvw.dll",
                              "msi.dll",      "cryptui.dll",  "winhlp32.exe", "kernelbase.dll", "wininet.dll"};

// The user's interface languages the sample is scanned in, one per file in turn: the scan reads
// each resource's copy in that language where the module has one.
const char* const CorpusLocales[] = {"C",           "de_DE.UTF-8", "ja_JP.UTF-8", "ru_RU.UTF-8", "zh_CN.UTF-8",
                                     "ar_EG.UTF-8", "ko_KR.UTF-8", "pl_PL.UTF-8", "he_IL.UTF-8", "fr_FR.UTF-8",
                                     "zh_TW.UTF-8", "el_GR.UTF-8", "tr_TR.UTF-8", "hu_HU.UTF-8", "pt_BR.UTF-8"};

// Hex keeps spaces and line breaks in a text from splitting a line of the dump; AB becomes 4142.
// An empty text becomes a dash, so the number of fields stays the same.
std::string CorpusHex(const std::string& Bytes) {
  static const char* const Digits = "0123456789abcdef";
  std::string Out;
  for (const unsigned char C : Bytes) {
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
  }
  return Out.empty() ? "-" : Out;
}

// The quotes keep a resource named 4 apart from one numbered 4.
std::string CorpusValue(const TResourceValue& Value) {
  return Value.Named ? "'" + std::string(Value.Name.c_str()) + "'" : std::to_string(Value.Id);
}

// Writes a node's own rows before those of its children. Root is passed down unchanged, so paths
// are relative to the target; the root's own path is empty and appears as a dash.
void CorpusRows(const TNode& Node, const TNode& Root, std::ostream& Out) {
  const std::string Path = &Node == &Root ? "" : WideToUtf8(Node.GetPath(&Root));
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out << "row " << CorpusHex(Path) << " " << CorpusHex(WideToUtf8(Row->GetLink()->GetName())) << " "
        << CorpusHex(WideToUtf8(Row->GetNative()->GetText())) << "\n";
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CorpusRows(*Node.GetNode(I), Root, Out);
}

// The pseudo-translation every row gets: its text between markers the comparison looks for.
void CorpusTranslate(TNode& Node) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    // Index 0 is the one language that the test adds to the document.
    TTranslation* Translation = Row->GetTranslation(0);
    // A translation may have no value object yet, and SetText below needs one.
    if (!Translation->GetValue()) Translation->CreateValue();
    const WideString Native = Row->GetNative()->GetText();
    // Rows of numbers (sizes, positions) keep their value.
    try {
      // An empty text stays empty and gets no markers. A value that cannot take the marked text
      // throws, and the catch then stores the native text.
      Translation->GetValue()->SetText(Native.empty() ? Native : u"\u00ab" + Native + u"\u00bb");
    } catch (const std::exception&) {
      Translation->GetValue()->SetText(Native);
    }
    Translation->SetStatus(tsTranslated);
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CorpusTranslate(*Node.GetNode(I));
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> Files;
  // Unset or empty selects the sample and the word all selects the folder. Other text is taken as
  // a path, without a check that it exists.
  const char* Which = std::getenv("QL_PE_CORPUS");
  if (Which && std::string(Which) == "all") {
    for (const auto& Entry : fs::directory_iterator(WineFolder))
      if (Entry.is_regular_file()) Files.push_back(Entry.path());
    // Directory order is unspecified and the test picks the locale by index, so without sorting a
    // module could get another locale in the next run.
    std::sort(Files.begin(), Files.end());
  } else if (Which && *Which) {
    Files.push_back(Which);
  } else {
    // Sample modules that are not installed are left out, which moves the later ones to other
    // locales.
    for (const char* Name : CorpusSample)
      if (fs::exists(WineFolder / Name)) Files.push_back(WineFolder / Name);
  }
  return Files;
}

}  // namespace

class PeCorpusSweep : public WinTest {};

TEST_F(PeCorpusSweep, RealModulesScanAndBuildAsPefileReadsThem) {
  if (!fs::is_directory(WineFolder)) GTEST_SKIP() << WineFolder << " is missing (Wine's modules are not installed)";
  const TProcessResult Probe = RunProcess({PeerPython, {"-c", "import pefile"}, {}, true, true});
  if (Probe.ExitCode != 0) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  const std::vector<fs::path> Files = CorpusFiles();
  if (Files.empty()) GTEST_SKIP() << "none of the sample modules is in " << WineFolder;
  const fs::path Compare = fs::path(QL_TEST_DATA) / "pe_corpus_compare.py";
  // Setting the variable to anything, even to nothing, also keeps the work folders after the run.
  const bool Verbose = std::getenv("QL_PE_CORPUS") != nullptr;
  std::string Differences;
  std::ofstream Table;
  if (const char* Out = std::getenv("QL_PE_CORPUS_TABLE")) Table.open(Out);
  const char* Locale = std::getenv("QL_PE_CORPUS_LANG");
  for (size_t Index = 0; Index < Files.size(); ++Index) {
    const fs::path& Source = Files[Index];
    // The locales repeat after 15 modules, so index 16 gets de_DE.UTF-8 like index 1.
    const std::string Lang = Locale && *Locale ? Locale : CorpusLocales[Index % std::size(CorpusLocales)];
    SCOPED_TRACE(Source.string() + " in " + Lang);
    // Lives until the end of the loop pass, so the scan and the build both run under it.
    const test::TLocaleEnvironment Environment(nullptr, nullptr, Lang.c_str());
    const fs::path Work = Folder / Source.stem();
    fs::create_directories(Work);
    const fs::path File = Work / Source.filename();
    fs::copy_file(Source, File, fs::copy_options::overwrite_existing);
    Task->ClearLog();

    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Work / "project.qpr").string());
    Document->AddLanguageById("de");
    // Owned guards the target until SetDocument has returned. After the release the document is
    // responsible for it, and Target is only a plain pointer for use below.
    auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
    TWindowsResourceBinaryTarget* Target = Owned.get();
    Target->SetDocument(Document.get());
    Owned.release();
    Target->SetFileName(File.string());
    std::string Thrown;
    try {
      ScanAll(*Document);
    } catch (const std::exception& Error) {
      Thrown = std::string("scan: ") + Error.what();
    }

    const fs::path Dump = Work / "rows.txt";
    {
      std::ofstream Out(Dump);
      // A separate reader lists the resources straight from the copy, independent of the rows that
      // the scan produced.
      TWinResourceReader Reader;
      Reader.FileName = File.string();
      if (Reader.Open())
        for (int T = 0; T < Reader.TypeCount(); ++T)
          for (int N = 0; N < Reader.Types(T)->NameCount(); ++N) {
            const TWinResourceNameItem& Name = *Reader.Types(T)->Names(N);
            Out << "res " << CorpusValue(Reader.Types(T)->AsValue()) << " " << CorpusValue(Name.AsValue()) << " "
                << Name.Language << "\n";
          }
      CorpusRows(*Target, *Target, Out);
      for (int I = 0; I < Task->Log().Count(); ++I)
        if (Task->Log().GetValue(I) == lkError) Out << "error " << CorpusHex(WideToUtf8(Task->Log().GetString(I))) << "\n";
    }
    // Without this, errors of the scan would be written again as build errors.
    Task->ClearLog();
    try {
      // Nothing is built after a failed scan, and the text in Thrown then still names the scan as
      // the step that failed.
      if (Thrown.empty()) {
        CorpusTranslate(*Target);
        BuildDocument(*Document, Target, 0);
      }
    } catch (const std::exception& Error) {
      Thrown = std::string("build: ") + Error.what();
    }
    const fs::path Built = ToSystemPath(Target->OutputFileName(oiLocalizedFile, Document->GetLanguage(0)));
    {
      // Appending keeps the lines written after the scan. The inner scope closes the stream, so
      // the script reads a complete file.
      std::ofstream Out(Dump, std::ios::app);
      for (int I = 0; I < Task->Log().Count(); ++I)
        if (Task->Log().GetValue(I) == lkError) Out << "builderror " << CorpusHex(WideToUtf8(Task->Log().GetString(I))) << "\n";
      if (!Thrown.empty()) Out << "exception " << CorpusHex(Thrown) << "\n";
    }
    const TProcessResult Peer = RunProcess(
        {PeerPython, {Compare.string(), Source.string(), Dump.string(), Built.string(), Lang}, {}, true, true});
    // Differences arrive as lines of output; a nonzero exit code ends the whole sweep here.
    ASSERT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
    // Flushed after each module, so the table keeps its lines if a later module ends the run.
    if (Table.is_open()) Table << Peer.Output << std::flush;
    std::istringstream Lines(Peer.Output);
    for (std::string Line; std::getline(Lines, Line);)
      if (Line.rfind("diff ", 0) == 0) Differences += Line + "\n";
    // The document is destroyed before the folder with its project and module is removed.
    Document.reset();
    if (!Verbose) fs::remove_all(Work);
  }
  EXPECT_EQ(Differences, "");
}

}  // namespace ql::wintest
