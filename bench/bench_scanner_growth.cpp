// How each scanner's cost grows with its input: every scanner scans generated inputs of N, 4N and
// 16N items (lines, keys, units, controls; bytes for the one long source line) and the growth
// factor of each step is printed. A linear scanner grows about 4 per step; the aim is at most 4.4.
// The cost is the instruction count of the scan alone (valgrind's callgrind, each scan in a
// process of its own, collecting only while the scan runs), or the process's CPU time of the scan
// with --measure=cpu or when valgrind is absent.
//
// It also scans a PE file of 1,600 dialogs (made with the MinGW-w64 tools) and sets its
// instructions beside llvm-readobj's on the same file (--dialogs, or part of a full run).
//
//   bench_scanner_growth [--only=xml,xliff,...] [--scale=0.1] [--measure=cpu|instructions]
//                        [--dialogs] [--list]
//
// Run it pinned to one core (taskset -c 5 ...): each child inherits the pinning.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "Utils/qpr2q7p/startup.h"
#include "bench_temp_folder.h"
#include "core/task.h"
#include "document/document.h"
#include "document/nodes.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/ini_target.h"
#include "targets/dotnet-java-data/java_targets.h"
#include "targets/dotnet-java-data/key_target.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/vb_targets.h"
#include "targets/windows/win_target.h"
#include "targets/xml-source-device/palm_target.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_keys.h"
#include "targets/xml-source-device/xml_target.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& File, const std::string& Bytes) {
  fs::create_directories(File.parent_path());
  std::ofstream Out(File, std::ios::binary);
  Out << Bytes;
}

std::string N(int Value) { return std::to_string(Value); }

// A fixed shuffle, the same in every run.
std::vector<int> Shuffled(int Count) {
  std::vector<int> Order(static_cast<size_t>(Count));
  for (int I = 0; I < Count; ++I) Order[static_cast<size_t>(I)] = I;
  uint64_t State = 88172645463325252ull;
  for (int I = Count - 1; I > 0; --I) {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    std::swap(Order[static_cast<size_t>(I)], Order[State % static_cast<uint64_t>(I + 1)]);
  }
  return Order;
}

// ---- inputs -----------------------------------------------------------------------------------

std::string XmlSiblings(int Count) {
  std::string S = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
  for (int I = 0; I < Count; ++I) S += "  <item>Item text " + N(I) + "</item>\n";
  return S + "</catalog>\n";
}

std::string Xliff(int Count) {
  std::string S =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xliff xmlns=\"urn:oasis:names:tc:xliff:document:1.1\" "
      "version=\"1.1\">\n  <file original=\"messages.po\" source-language=\"en-US\" datatype=\"plaintext\">\n    <body>\n";
  for (int I = 0; I < Count; ++I)
    S += "      <trans-unit id=\"" + N(I + 1) + "\"><source>Message number " + N(I) + "</source><target></target></trans-unit>\n";
  return S + "    </body>\n  </file>\n</xliff>\n";
}

std::string SourceLines(int Count) {
  std::string S = "#include <cstdio>\n";
  for (int I = 0; I < Count; ++I) S += "static const char* s" + N(I) + " = \"Text number " + N(I) + "\";\n";
  return S;
}

// One line of Bytes bytes (about) of short literals.
std::string SourceLongLine(int Bytes) {
  std::string S = "static const char* all[] = {";
  for (int I = 0; static_cast<int>(S.size()) < Bytes; ++I) S += "\"t" + N(I) + "\", ";
  return S + "};\n";
}

const char* const ResxHeader =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
    "  <resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>\n"
    "  <resheader name=\"version\"><value>2.0</value></resheader>\n"
    "  <resheader name=\"reader\"><value>System.Resources.ResXResourceReader, System.Windows.Forms, "
    "Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>\n"
    "  <resheader name=\"writer\"><value>System.Resources.ResXResourceWriter, System.Windows.Forms, "
    "Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></resheader>\n";

std::string ResxStrings(int Count) {
  std::string S = ResxHeader;
  for (int I = 0; I < Count; ++I)
    S += "  <data name=\"String" + N(I) + "\" xml:space=\"preserve\"><value>String number " + N(I) + "</value></data>\n";
  return S + "</root>\n";
}

// A form's resources: Controls controls with a text, a location and their designer entries.
std::string ResxForm(int Controls) {
  std::string S = ResxHeader;
  S += "  <data name=\"$this.Localizable\" type=\"System.Boolean, mscorlib\"><value>True</value></data>\n"
       "  <data name=\"$this.Text\" xml:space=\"preserve\"><value>Main window</value></data>\n";
  for (int I = 0; I < Controls; ++I) {
    const std::string C = "label" + N(I);
    S += "  <data name=\"" + C + ".Text\" xml:space=\"preserve\"><value>Label " + N(I) + "</value></data>\n";
    S += "  <data name=\"" + C + ".Location\" type=\"System.Drawing.Point, System.Drawing\"><value>8, " + N(I % 500) +
         "</value></data>\n";
    S += "  <data name=\"&gt;&gt;" + C + ".Name\" xml:space=\"preserve\"><value>" + C + "</value></data>\n";
    S += "  <data name=\"&gt;&gt;" + C +
         ".Type\" xml:space=\"preserve\"><value>System.Windows.Forms.Label, System.Windows.Forms, Version=2.0.0.0, "
         "Culture=neutral, PublicKeyToken=b77a5c561934e089</value></data>\n";
    S += "  <data name=\"&gt;&gt;" + C + ".Parent\" xml:space=\"preserve\"><value>$this</value></data>\n";
  }
  S += "  <data name=\"&gt;&gt;$this.Name\" xml:space=\"preserve\"><value>Main</value></data>\n"
       "  <data name=\"&gt;&gt;$this.Type\" xml:space=\"preserve\"><value>System.Windows.Forms.Form, "
       "System.Windows.Forms, Version=2.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089</value></data>\n";
  return S + "</root>\n";
}

// A project of a string table with half the items and a form with the other half (in entries).
fs::path NetProject(const fs::path& Folder, int Count) {
  const fs::path Project = Folder / "App.csproj";
  WriteFile(Project,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Project DefaultTargets=\"Build\" "
            "xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\n  <PropertyGroup>\n"
            "    <OutputType>WinExe</OutputType>\n    <RootNamespace>App</RootNamespace>\n"
            "    <AssemblyName>App</AssemblyName>\n  </PropertyGroup>\n  <ItemGroup>\n"
            "    <Compile Include=\"Forms\\Main.cs\" />\n  </ItemGroup>\n  <ItemGroup>\n"
            "    <EmbeddedResource Include=\"Strings.resx\" />\n"
            "    <EmbeddedResource Include=\"Forms\\Main.resx\">\n      <DependentUpon>Main.cs</DependentUpon>\n"
            "    </EmbeddedResource>\n  </ItemGroup>\n</Project>\n");
  WriteFile(Folder / "Strings.resx", ResxStrings(Count / 2));
  WriteFile(Folder / "Forms" / "Main.resx", ResxForm(Count / 10));
  WriteFile(Folder / "Forms" / "Main.cs",
            "namespace App.Forms\n{\n    public class Main : System.Windows.Forms.Form\n    {\n    }\n}\n");
  return Project;
}

std::string VbForm(int Controls) {
  std::string S = "VERSION 5.00\r\nBegin VB.Form frmMain \r\n   Caption         =   \"Main\"\r\n"
                  "   ClientHeight    =   4000\r\n   ClientWidth     =   6000\r\n";
  for (int I = 0; I < Controls; ++I)
    S += "   Begin VB.Label lbl" + N(I) + " \r\n      Caption         =   \"Label " + N(I) +
         "\"\r\n      Height          =   255\r\n      Left            =   120\r\n      TabIndex        =   " +
         N(I % 1000) + "\r\n      Top             =   " + N(120 + 10 * (I % 300)) +
         "\r\n      Width           =   1215\r\n   End\r\n";
  return S + "End\r\n";
}

void Be16(std::string& S, uint32_t V) {
  S += static_cast<char>((V >> 8) & 0xFF);
  S += static_cast<char>(V & 0xFF);
}
void Be32(std::string& S, uint32_t V) {
  Be16(S, V >> 16);
  Be16(S, V & 0xFFFF);
}

// A Palm OS resource database of Count strings (ids 1000 on, in key order).
std::string PalmStrings(int Count) {
  std::string Header(78, '\0');
  std::memcpy(Header.data(), "BenchApp", 8);
  Header[33] = 1;  // a resource database
  Header[35] = 1;
  std::memcpy(Header.data() + 60, "applBNCH", 8);
  Header[76] = static_cast<char>((Count >> 8) & 0xFF);
  Header[77] = static_cast<char>(Count & 0xFF);
  std::string Entries, Data;
  const uint32_t Start = 78 + 10 * static_cast<uint32_t>(Count);
  for (int I = 0; I < Count; ++I) {
    Entries += "tSTR";
    Be16(Entries, static_cast<uint32_t>(1000 + I));
    Be32(Entries, Start + static_cast<uint32_t>(Data.size()));
    Data += "String number " + N(I);
    Data += '\0';
  }
  return Header + Entries + Data;
}

std::string IniUnsorted(int Count) {
  std::string S = "[Main]\n";
  for (int I : Shuffled(Count)) S += "Key" + N(I) + "=Value number " + N(I) + "\n";
  return S;
}

std::string IniSections(int Count) {
  std::string S;
  for (int I = 0; I < Count; ++I) {
    if (I % 10 == 0) S += "[Section" + N(100000 + I / 10) + "]\n";
    S += "Key" + N(10 + I % 10) + "=Value number " + N(I) + "\n";
  }
  return S;
}

std::string KeyFile(int Count) {
  std::string S;
  for (int I = 0; I < Count; ++I) S += "KEY" + N(I) + "\tKey text " + N(I) + "\n";
  return S;
}

std::string Properties(int Count) {
  std::string S = "# generated\n";
  for (int I = 0; I < Count; ++I) S += "key." + N(I) + "=Property text " + N(I) + "\n";
  return S;
}

// A resource script: Strings strings, and dialogs of ten controls, Controls in all.
std::string ResourceScript(int Strings, int Controls) {
  std::string S = "LANGUAGE 9, 1\n";
  if (Strings > 0) {
    S += "STRINGTABLE\nBEGIN\n";
    for (int I = 0; I < Strings; ++I) S += "  " + N(I + 1) + ", \"String number " + N(I) + "\"\n";
    S += "END\n";
  }
  const char* const Kinds[] = {"DEFPUSHBUTTON \"OK\", 1",    "PUSHBUTTON \"Cancel\", 2", "CHECKBOX \"Check %\", 1001",
                               "LTEXT \"Label %\", -1",      "EDITTEXT 1003",            "GROUPBOX \"Group %\", -1",
                               "AUTORADIOBUTTON \"Radio %\", 1002", "CTEXT \"Centre %\", -1", "LISTBOX 1004",
                               "COMBOBOX 1005"};
  for (int D = 0; D * 10 < Controls; ++D) {
    S += N(100 + D) + " DIALOGEX 0, 0, 240, 160\nSTYLE 0x80C800C0\nCAPTION \"Dialog " + N(D) +
         "\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
    for (int K = 0; K < 10 && D * 10 + K < Controls; ++K) {
      std::string Line = Kinds[K];
      if (const size_t P = Line.find('%'); P != std::string::npos) Line.replace(P, 1, N(D));
      S += "  " + Line + ", " + N(5 + K) + ", " + N(5 + 12 * K) + ", 60, 10\n";
    }
    S += "END\n";
  }
  return S;
}

// A PE file of the script, made with the MinGW-w64 tools; empty when they are absent.
fs::path CompiledScript(const fs::path& Folder, const std::string& Script) {
  const fs::path Rc = Folder / "res.rc";
  WriteFile(Rc, Script);
  // The script needs no C preprocessor: it goes to windres as it stands.
  WriteFile(Folder / "pp.sh", "#!/bin/sh\nfor A; do L=\"$A\"; done\ncat \"$L\"\n");
  WriteFile(Folder / "start.s", "  .text\n  .globl _start\n_start:\n  ret\n");
  const std::string F = Folder.string();
  const std::string Command = "cd '" + F + "' && chmod +x pp.sh && x86_64-w64-mingw32-windres --preprocessor='" + F +
                              "/pp.sh' res.rc -O coff -o res.o && x86_64-w64-mingw32-as start.s -o start.o && "
                              "x86_64-w64-mingw32-ld -s --no-insert-timestamp -e _start start.o res.o -o res.exe";
  if (std::system(Command.c_str()) != 0) return {};
  return Folder / "res.exe";
}

// ---- scanners ---------------------------------------------------------------------------------

struct TKind {
  const char* Name;
  const char* What;  // what the size counts
  int Base;          // N
  // Writes the input for Size into Folder; the file the target scans.
  std::function<fs::path(const fs::path& Folder, int Size)> Make;
  // Adds the target of File to the document.
  std::function<void(TDocument& Document, const fs::path& File)> Add;
};

template <class T>
T* AddTarget(TDocument& Document, const fs::path& File) {
  auto Target = QlCreate<T>();
  T* Raw = Target.get();
  Raw->SetDocument(&Document);
  Target.release();  // the document owns it now
  Raw->SetFileName(File.string());
  return Raw;
}

fs::path Written(const fs::path& File, const std::string& Bytes) {
  WriteFile(File, Bytes);
  return File;
}

const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> List = {
      {"xml", "sibling elements", 6250, [](const fs::path& F, int S) { return Written(F / "catalog.xml", XmlSiblings(S)); },
       [](TDocument& D, const fs::path& File) {
         TQlXmlFile Rules;
         Rules.Options = 0;
         TMemoryStream Stream(std::string("<key name=\"catalog\"><key name=\"item\"/></key>"));
         Rules.LoadFromStream(Stream);
         auto Key = QlCreate<TXmlTagKey>();
         Key->ReadFromTag(*Rules.Root());
         AddTarget<TXmlTarget>(D, File)->SetKeys(*Key);
       }},
      {"xliff", "units", 6250, [](const fs::path& F, int S) { return Written(F / "messages.xlf", Xliff(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TXliffTarget>(D, File); }},
      {"source-lines", "lines", 6250, [](const fs::path& F, int S) { return Written(F / "main.cpp", SourceLines(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TSourceTarget>(D, File); }},
      {"source-long-line", "bytes of one line", 65536,
       [](const fs::path& F, int S) { return Written(F / "line.cpp", SourceLongLine(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TSourceTarget>(D, File); }},
      {"resx", "strings", 6250, [](const fs::path& F, int S) { return Written(F / "Strings.resx", ResxStrings(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TNetResourceTarget>(D, File); }},
      {"net-project", "resource entries", 6250, [](const fs::path& F, int S) { return NetProject(F, S); },
       [](TDocument& D, const fs::path& File) { AddTarget<TVisualStudioNetProjectTarget>(D, File); }},
      {"vb-form", "controls", 6250, [](const fs::path& F, int S) { return Written(F / "main.frm", VbForm(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TVisualBasicFormTarget>(D, File); }},
      // Resource ids are 16 bits: 64,000 strings at 16N.
      {"palm", "string resources", 4000, [](const fs::path& F, int S) { return Written(F / "app.prc", PalmStrings(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TPalmPRCTarget>(D, File); }},
      {"ini-unsorted", "keys in one section", 6250,
       [](const fs::path& F, int S) { return Written(F / "app.ini", IniUnsorted(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TIniTarget>(D, File); }},
      {"ini", "keys, ten a section", 6250, [](const fs::path& F, int S) { return Written(F / "app.ini", IniSections(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TIniTarget>(D, File); }},
      {"key-file", "lines", 6250, [](const fs::path& F, int S) { return Written(F / "strings.txt", KeyFile(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TKeyTarget>(D, File); }},
      {"properties", "keys", 6250,
       [](const fs::path& F, int S) { return Written(F / "Messages.properties", Properties(S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TJavaResourceTarget>(D, File); }},
      // String ids are 16 bits: 64,000 strings at 16N.
      {"pe-strings", "strings", 4000, [](const fs::path& F, int S) { return CompiledScript(F, ResourceScript(S, 0)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TWindowsResourceBinaryTarget>(D, File); }},
      {"pe-dialogs", "dialog controls, ten a dialog", 6250,
       [](const fs::path& F, int S) { return CompiledScript(F, ResourceScript(0, S)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TWindowsResourceBinaryTarget>(D, File); }},
      {"rc-script", "strings and dialog controls, half each", 6250,
       [](const fs::path& F, int S) { return Written(F / "app.rc", ResourceScript(S / 2, S / 2)); },
       [](TDocument& D, const fs::path& File) { AddTarget<TWinRcTarget>(D, File); }},
  };
  return List;
}

const TKind* FindKind(const std::string& Name) {
  for (const TKind& K : Kinds())
    if (Name == K.Name) return &K;
  return nullptr;
}

int CountRows(const TNode& Node) {
  int Rows = Node.GetRowCount();
  for (int I = 0; I < Node.GetNodeCount(); ++I) Rows += CountRows(*Node.GetNode(I));
  return Rows;
}

double CpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// In the child: makes the input (not measured), scans it once (measured) and prints the CPU
// seconds, the rows made and the errors logged.
int RunChild(const std::string& Name, int Size, const fs::path& Folder, const fs::path& Ready) {
  StartUp(Folder / "debug.log");
  TTask Task;
  Task.Verbose = false;
  SetGlobalTask(&Task);
  int Rows = 0;
  double Seconds = 0;
  {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    Document->AddLanguageById("de");
    fs::path File = Ready;
    if (File.empty()) {
      const TKind* Kind = FindKind(Name);
      if (!Kind) return 2;
      File = Kind->Make(Folder, Size);
      if (File.empty()) return 3;
      Kind->Add(*Document, File);
    } else {
      AddTarget<TWindowsResourceBinaryTarget>(*Document, File);
    }
    const double Start = CpuSeconds();
    CALLGRIND_TOGGLE_COLLECT;
    ScanAll(*Document);
    CALLGRIND_TOGGLE_COLLECT;
    Seconds = CpuSeconds() - Start;
    for (int I = 0; I < Document->GetNodeCount(); ++I) Rows += CountRows(*Document->GetNode(I));
  }
  int Errors = 0;
  for (int I = 0; I < Task.Log().Count(); ++I)
    if (Task.Log().GetValue(I) == lkError) ++Errors;
  std::printf("%.6f %d %d\n", Seconds, Rows, Errors);
  SetGlobalTask(nullptr);
  return 0;
}

struct TMeasure {
  double Cost = 0;  // instructions or seconds; 0 when the run failed
  int Rows = 0;
  int Errors = 0;
};

std::string Quoted(const std::string& S) { return "'" + S + "'"; }

// The instruction total of a callgrind output file.
double CallgrindTotal(const fs::path& File) {
  std::ifstream In(File);
  std::string Line;
  double Total = 0;
  while (std::getline(In, Line))
    if (Line.rfind("summary:", 0) == 0 || Line.rfind("totals:", 0) == 0) Total = std::atof(Line.c_str() + Line.find(':') + 1);
  return Total;
}

bool HaveProgram(const char* Name) { return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0; }

TMeasure Measure(const std::string& Self, const std::string& Kind, int Size, bool Instructions, const fs::path& Ready = {}) {
  const qlbench::TTempFolder Folder("ql_bench_growth");
  const fs::path Out = Folder.Path() / "callgrind.out";
  std::string Command;
  if (Instructions)
    Command = "valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=" + Quoted(Out.string()) + " ";
  Command += Quoted(Self) + " --child=" + Kind + " --size=" + N(Size) + " --folder=" + Quoted(Folder.Path().string());
  if (!Ready.empty()) Command += " --file=" + Quoted(Ready.string());
  Command += " 2>" + Quoted((Folder.Path() / "stderr.txt").string());
  TMeasure M;
  std::FILE* P = popen(Command.c_str(), "r");
  if (!P) return M;
  double Seconds = 0;
  if (std::fscanf(P, "%lf %d %d", &Seconds, &M.Rows, &M.Errors) != 3) Seconds = 0;
  const int Status = pclose(P);
  if (Status != 0 || Seconds <= 0) return M;
  M.Cost = Instructions ? CallgrindTotal(Out) : Seconds;
  return M;
}

std::string Cost(double Value, bool Instructions) {
  char Text[64];
  if (Instructions)
    std::snprintf(Text, sizeof Text, "%.1f M", Value / 1e6);
  else
    std::snprintf(Text, sizeof Text, "%.3f s", Value);
  return Text;
}

// Growth per 4x of each kind; false when one is over the aim.
bool RunGrowth(const std::string& Self, const std::vector<const TKind*>& Selected, double Scale, bool Instructions) {
  std::printf("cost: %s of the scan alone\n", Instructions ? "instructions (callgrind)" : "CPU time");
  std::printf("%-17s %-38s %9s %12s %12s %12s %8s %8s\n", "scanner", "size N counts", "N", "cost N", "cost 4N",
              "cost 16N", "4N/N", "16N/4N");
  bool AllWithin = true;
  for (const TKind* Kind : Selected) {
    const int Base = std::max(1, static_cast<int>(std::lround(Kind->Base * Scale)));
    TMeasure M[3];
    for (int Step = 0; Step < 3; ++Step) {
      M[Step] = Measure(Self, Kind->Name, Base << (2 * Step), Instructions);
      std::fflush(stdout);
    }
    const bool Ok = M[0].Cost > 0 && M[1].Cost > 0 && M[2].Cost > 0;
    const double G1 = Ok ? M[1].Cost / M[0].Cost : 0, G2 = Ok ? M[2].Cost / M[1].Cost : 0;
    const bool Within = Ok && G1 <= 4.4 && G2 <= 4.4;
    AllWithin = AllWithin && Within;
    std::printf("%-17s %-38s %9d %12s %12s %12s %8.2f %8.2f  %s  rows %d/%d/%d%s\n", Kind->Name, Kind->What, Base,
                Cost(M[0].Cost, Instructions).c_str(), Cost(M[1].Cost, Instructions).c_str(),
                Cost(M[2].Cost, Instructions).c_str(), G1, G2, !Ok ? "FAILED" : Within ? "ok" : "OVER", M[0].Rows,
                M[1].Rows, M[2].Rows, M[0].Errors + M[1].Errors + M[2].Errors ? "  (errors logged)" : "");
    std::fflush(stdout);
  }
  return AllWithin;
}

// The scan of 1,600 dialogs beside llvm-readobj's dump of the same file's resources.
bool RunDialogs(const std::string& Self, bool Instructions) {
  constexpr int Dialogs = 1600;
  if (!HaveProgram("x86_64-w64-mingw32-windres")) {
    std::printf("dialogs: skipped, the MinGW-w64 tools are not installed (binutils-mingw-w64-x86-64)\n");
    return true;
  }
  const qlbench::TTempFolder Folder("ql_bench_dialogs");
  const fs::path File = CompiledScript(Folder.Path(), ResourceScript(0, Dialogs * 10));
  if (File.empty()) {
    std::printf("dialogs: the MinGW-w64 tools could not make the file\n");
    return false;
  }
  const TMeasure Ours = Measure(Self, "pe-file", 0, Instructions, File);
  double Theirs = 0;
  const bool HaveReadobj = HaveProgram("llvm-readobj");
  if (HaveReadobj) {
    const fs::path Out = Folder.Path() / "readobj.callgrind";
    const std::string Command =
        Instructions ? "valgrind --tool=callgrind --callgrind-out-file=" + Quoted(Out.string()) +
                           " llvm-readobj --coff-resources " + Quoted(File.string()) + " >/dev/null 2>&1"
                     : "llvm-readobj --coff-resources " + Quoted(File.string()) + " >/dev/null 2>&1";
    rusage Before{}, After{};
    ::getrusage(RUSAGE_CHILDREN, &Before);
    if (std::system(Command.c_str()) == 0) {
      ::getrusage(RUSAGE_CHILDREN, &After);
      auto Seconds = [](const rusage& U) {
        return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
      };
      Theirs = Instructions ? CallgrindTotal(Out) : Seconds(After) - Seconds(Before);
    }
  }
  std::printf("dialogs: %d dialogs of 10 controls (%.0f KB): scan %s, %d rows", Dialogs,
              static_cast<double>(fs::file_size(File)) / 1024.0, Cost(Ours.Cost, Instructions).c_str(), Ours.Rows);
  if (Theirs > 0) {
    std::printf("; llvm-readobj --coff-resources %s; ratio %.2f (aim at most 2)\n", Cost(Theirs, Instructions).c_str(),
                Ours.Cost / Theirs);
    return Ours.Cost > 0 && Ours.Cost / Theirs <= 2.0;
  }
  std::printf("; llvm-readobj %s\n", HaveReadobj ? "failed" : "is not installed (Debian llvm)");
  return Ours.Cost > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string Child, Only, Measured, FileArg;
  fs::path Folder;
  int Size = 0;
  double Scale = 1.0;
  bool Dialogs = false, List = false;
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    auto Value = [&](const char* Prefix) -> const char* {
      const size_t L = std::strlen(Prefix);
      return A.compare(0, L, Prefix) == 0 ? argv[I] + L : nullptr;
    };
    if (const char* V = Value("--child=")) Child = V;
    else if (const char* V = Value("--size=")) Size = std::atoi(V);
    else if (const char* V = Value("--folder=")) Folder = V;
    else if (const char* V = Value("--file=")) FileArg = V;
    else if (const char* V = Value("--only=")) Only = V;
    else if (const char* V = Value("--scale=")) Scale = std::atof(V);
    else if (const char* V = Value("--measure=")) Measured = V;
    else if (A == "--dialogs") Dialogs = true;
    else if (A == "--list") List = true;
    else {
      std::fprintf(stderr, "unknown argument %s\n", argv[I]);
      return 2;
    }
  }
  if (!Child.empty()) return RunChild(Child, Size, Folder, FileArg);
  if (List) {
    for (const TKind& K : Kinds()) std::printf("%-17s N = %d %s\n", K.Name, K.Base, K.What);
    return 0;
  }
  const std::string Self = fs::canonical("/proc/self/exe").string();
  const bool Instructions = Measured == "cpu" ? false : Measured == "instructions" ? true : HaveProgram("valgrind");
  std::vector<const TKind*> Selected;
  if (Only.empty() && !Dialogs)
    for (const TKind& K : Kinds()) Selected.push_back(&K);
  for (size_t Start = 0; !Only.empty() && Start <= Only.size();) {
    const size_t End = std::min(Only.find(',', Start), Only.size());
    const std::string Name = Only.substr(Start, End - Start);
    if (const TKind* K = FindKind(Name)) Selected.push_back(K);
    else if (Name == "dialogs") Dialogs = true;
    else {
      std::fprintf(stderr, "no scanner %s (--list names them)\n", Name.c_str());
      return 2;
    }
    Start = End + 1;
  }
  bool Ok = true;
  if (!Selected.empty()) Ok = RunGrowth(Self, Selected, Scale, Instructions) && Ok;
  if (Dialogs || Only.empty()) Ok = RunDialogs(Self, Instructions) && Ok;
  return Ok ? 0 : 1;
}
