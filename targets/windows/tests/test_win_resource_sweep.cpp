// Menus, string tables, message tables, version information and accelerator tables against
// windres and pefile: each table of cases is compiled by windres into one module, which a
// project's Windows binary target scans. What the program reads must be what pefile reads from
// that module; the module built with every text translated must read, in pefile, as the same
// resources with the translated texts and every other field as it was; built untranslated, every
// resource keeps its bytes. The resource-script target reads the same script, and its translated
// script compiles to the same translations.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

std::string Hex(uint32_t Value, int Digits = 1) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%0*x", Digits, Value);
  return Text;
}

// One resource kind of the peer's lines ("menu", "string", ...), and the resource name a line is
// about: the third word.
std::string ResourceOf(const std::string& Line) {
  std::istringstream Words(Line);
  std::string Tag, Kind, Name;
  Words >> Tag >> Kind >> Name;
  return Kind + " " + Name;
}

// The lines of one file of the peer's output, by resource ("menu 7"), in order.
struct TPeerFile {
  std::map<std::string, std::vector<std::string>> Read;    // R lines: what a reader must find
  std::map<std::string, std::vector<std::string>> Kept;    // T and D lines: what a build writes
  std::map<std::string, std::string> Bytes;                // B lines: the data in hex
  std::set<int> Languages;
  std::string Warnings;
};

std::map<std::string, TPeerFile> ParsePeer(const std::string& Output) {
  std::map<std::string, TPeerFile> Files;
  TPeerFile* File = nullptr;
  std::istringstream Lines(Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Line.rfind("file ", 0) == 0) {
      File = &Files[fs::path(Line.substr(5)).filename().string()];
    } else if (!File) {
      continue;
    } else if (Line.rfind("warning ", 0) == 0) {
      File->Warnings += Line + "\n";
    } else if (Line.rfind("lang ", 0) == 0) {
      File->Languages.insert(std::stoi(Line.substr(Line.rfind(' ') + 1)));
    } else if (Line.rfind("B ", 0) == 0) {
      File->Bytes[ResourceOf(Line)] += Line.substr(Line.rfind(' ') + 1);
    } else if (Line.rfind("R ", 0) == 0) {
      File->Read[ResourceOf(Line)].push_back(Line);
    } else if (Line.rfind("T ", 0) == 0 || Line.rfind("D ", 0) == 0) {
      File->Kept[ResourceOf(Line)].push_back(Line);
    }
  }
  return Files;
}

// What a build must write of a resource the peer read as Kept: every translated text ("T" lines)
// as "<text>>", a version's table keys and declared translation those of German.
std::vector<std::string> Translated(const std::vector<std::string>& Kept) {
  std::vector<std::string> Out;
  for (std::string Line : Kept) {
    if (Line.rfind("T ", 0) == 0) {
      // "T kind name position text": the text starts after the fourth space.
      size_t At = 0;
      for (int Space = 0; Space < 4; ++Space) At = Line.find(' ', At) + 1;
      Line = Line.substr(0, At) + "<" + Line.substr(At) + ">>";
    } else if (Line.rfind("D version ", 0) == 0) {
      if (const size_t At = Line.find(" key="); At != std::string::npos && Line.find(" table ") != std::string::npos)
        Line = Line.substr(0, At) + " key=040704e4";
      if (const size_t At = Line.find(" var Translation="); At != std::string::npos)
        Line = Line.substr(0, At) + " var Translation=0x0407,0x04e4";
    }
    Out.push_back(Line);
  }
  return Out;
}

// Every CR LF of an escaped text as a line feed alone: a script's line break reads as CR LF,
// where windres compiles "\n" to a line feed (named in the README).
std::string FoldedLineBreaks(std::string Text) {
  for (size_t At = Text.find("\\u000D\\u000A"); At != std::string::npos; At = Text.find("\\u000D\\u000A", At))
    Text.erase(At, 6);
  return Text;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string Out;
  for (const std::string& Line : Lines) Out += "  " + Line + "\n";
  return Out;
}

// The lines of A that B lacks, each once.
std::vector<std::string> Without(std::vector<std::string> A, std::vector<std::string> B) {
  std::sort(A.begin(), A.end());
  std::sort(B.begin(), B.end());
  std::vector<std::string> Out;
  std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(Out));
  return Out;
}

// The program's reading of a target's resources, in the peer's "R" lines, by resource.
using TReading = std::map<std::string, std::vector<std::string>>;

TReading ProgramReading(const TNode& Target) {
  TReading Reading;
  auto Folder = [&](const char16_t* Name) { return Target.FindNode(Name, nullptr, false); };
  if (const TNode* Menus = Folder(u"Menus"))
    for (int N = 0; N < Menus->GetNodeCount(); ++N)
      if (const auto* Menu = dynamic_cast<const TWinBinaryMenuNode*>(Menus->GetNode(N))) {
        const std::string Name = WideToUtf8(Menu->GetNameField());
        for (int I = 0; I < Menu->GetItemCount(); ++I) {
          const TWinMenuItem* Item = Menu->GetItem(I);
          Reading["menu " + Name].push_back("R menu " + Name + " " + std::to_string(I) + " option=" + Hex(Item->Option, 4) +
                                            " id=" + std::to_string(static_cast<uint32_t>(Item->Id)) +
                                            " text=" + Escaped(Item->GetText()->GetNative()));
        }
      }
  // Strings, messages and version strings: a row per text, named by its id or key.
  for (const auto& [FolderName, Kind] : {std::pair{u"Strings", "string"}, std::pair{u"Messages", "message"},
                                         std::pair{u"Versions", "version"}})
    if (const TNode* Resources = Folder(FolderName))
      for (int N = 0; N < Resources->GetNodeCount(); ++N) {
        const TNode* Resource = Resources->GetNode(N);
        const std::string Name = std::string(Kind) + " " + WideToUtf8(Resource->GetNameField());
        for (int I = 0; I < Resource->GetRowCount(); ++I) {
          const TRow* Row = Resource->GetRow(I);
          Reading[Name].push_back("R " + Name + " " + Escaped(Row->GetLink()->GetName()) +
                                  " text=" + Escaped(Row->GetNative()->GetText()));
        }
      }
  if (const TNode* Tables = Folder(u"Accelerators"))
    for (int N = 0; N < Tables->GetNodeCount(); ++N)
      if (const auto* Table = dynamic_cast<const TWinBinaryAcceleratorNode*>(Tables->GetNode(N))) {
        const std::string Name = WideToUtf8(Table->GetNameField());
        const TWinAccelerators& Items = Table->GetAccelerators();
        for (int I = 0; I < Items.GetItemCount(); ++I) {
          const TWinAcceleratorItem* Item = Items.GetItem(I);
          Reading["accel " + Name].push_back("R accel " + Name + " " + std::to_string(I) + " flags=" +
                                             Hex(static_cast<uint32_t>(Item->GetNativeFlags())) +
                                             " key=" + std::to_string(Item->GetNativeKey()) +
                                             " id=" + std::to_string(static_cast<uint32_t>(Item->Id)));
        }
      }
  return Reading;
}

// The texts of a resource-script target's menus and string tables, sorted, by resource as the
// peer names it: "menu <name>" and, string by string, "string <block>".
TReading ScriptTexts(const TNode& Target) {
  TReading Texts;
  std::function<void(const TNode&, const std::string&)> Collect = [&](const TNode& Node, const std::string& Key) {
    for (int I = 0; I < Node.GetRowCount(); ++I) {
      const TRow* Row = Node.GetRow(I);
      const WideString Text = Row->GetNative()->GetText();
      if (Text.empty()) continue;
      if (Key == "string") {
        const unsigned long Id = std::stoul(WideToUtf8(Row->GetLink()->GetName()), nullptr, 0);
        Texts["string " + std::to_string(Id / 16 + 1)].push_back(std::to_string(Id) + " " + Escaped(Text));
      } else {
        Texts[Key].push_back(Escaped(Text));
      }
    }
    for (int I = 0; I < Node.GetNodeCount(); ++I) Collect(*Node.GetNode(I), Key);
  };
  if (const TNode* Menus = Target.FindNode(u"Menus", nullptr, false))
    for (int N = 0; N < Menus->GetNodeCount(); ++N)
      Collect(*Menus->GetNode(N), "menu " + WideToUtf8(Menus->GetNode(N)->GetNameField()));
  if (const TNode* Strings = Target.FindNode(u"Strings", nullptr, false)) Collect(*Strings, "string");
  for (auto& [Key, List] : Texts) std::sort(List.begin(), List.end());
  return Texts;
}

// The same of the peer's T lines of menus and strings: "T menu 7 3 text" gives "text",
// "T string 7 100 text" "100 text".
TReading PeerTexts(const TPeerFile& File) {
  TReading Texts;
  for (const auto& [Resource, Lines] : File.Kept) {
    const bool Strings = Resource.rfind("string ", 0) == 0;
    if (!Strings && Resource.rfind("menu ", 0) != 0) continue;
    for (const std::string& Line : Lines) {
      if (Line.rfind("T ", 0) != 0) continue;
      size_t At = 0;
      for (int Space = 0; Space < (Strings ? 3 : 4); ++Space) At = Line.find(' ', At) + 1;
      Texts[Resource].push_back(Line.substr(At));
    }
    std::sort(Texts[Resource].begin(), Texts[Resource].end());
  }
  return Texts;
}

}  // namespace

// One case of a sweep: resource statements (given their names in the statements) and the
// resources windres makes of them ("menu 7", "string 3" ...).
struct TSweepCase {
  const char* Name;
  std::string Statements;
  std::vector<std::string> Resources;
  // Texts the resource-script target reads beyond those of the compiled module (escaped).
  std::vector<std::string> ScriptOnly = {};
};

class ResourceSweep : public WinTest {
 protected:
  // Compiles the cases into a module, scans it through a project's Windows binary target and the
  // script through a resource-script target, translates every text into German (and each
  // accelerator key to the next code), builds German and, untranslated, French, and compiles the
  // German script; false with Missing set when a tool is missing.
  bool Run(const std::vector<TSweepCase>& Cases) {
    Missing = MissingResourceCompiler();
    if (Missing.empty() && !fs::exists("/usr/bin/python3")) Missing = "python3 is not installed";
    if (!Missing.empty()) return false;
    std::string Script = "#include <windows.h>\r\n";
    for (const TSweepCase& Case : Cases) Script += std::string("// ") + Case.Name + "\r\n" + Case.Statements;
    WriteBytes(Folder / "cases.rc", Script);
    // The cases go into a small program, as users' binaries have them; the translated script
    // into a resource-only module.
    const TProcessResult Compiled = RunProcess(
        {Windres, {"cases.rc", "-O", "coff", "-o", "cases.o"}, Folder, true, true});
    EXPECT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput;
    if (Compiled.ExitCode != 0) return false;
    WriteBytes(Folder / "main.c", "int main(void) { return 0; }\n");
    const TProcessResult Linked =
        RunProcess({WindresPreprocessor, {"-o", "cases.exe", "main.c", "cases.o"}, Folder, true, true});
    EXPECT_EQ(Linked.ExitCode, 0) << Linked.ErrorOutput;
    if (Linked.ExitCode != 0) return false;
    Document = LoadProject(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"Sweep\" class=\"TDocument\" version=\"6.2.21\">\n"
        "  <lang id=\"de\"/>\n  <lang id=\"fr\"/>\n"
        "  <target name=\"cases.exe\" class=\"TWindowsResourceBinaryTarget\" filename=\"cases.exe\"/>\n"
        "  <target name=\"cases.rc\" class=\"TWinRcTarget\" filename=\"cases.rc\"/>\n"
        "</document>\n");
    // Every text is a row, also one without letters ("1.2.3.4"), which a project leaves out by
    // default: the sweep is about the resources, and that option has tests of its own.
    Document->UseExcludedChars = false;
    Binary = dynamic_cast<TWindowsResourceBinaryTarget*>(Document->GetTarget(0));
    Rc = dynamic_cast<TWinRcTarget*>(Document->GetTarget(1));
    if (!Binary || !Rc) {
      ADD_FAILURE() << "the project's targets did not load";
      return false;
    }
    ScanAll(*Document);
    Read = ProgramReading(*Binary);
    ReadScript = ScriptTexts(*Rc);
    TranslateEverything(*Document);
    BuildDocument(*Document, nullptr, -1);
    const fs::path BuiltScript = ToSystemPath(
        Rc->GetLocalizedFile().GetLocalizedFileName(Rc->FileName, Document->GetLanguage(0), false));
    fs::copy_file(BuiltScript, Folder / "built.rc", fs::copy_options::overwrite_existing);
    if (!CompileResourceScript(Folder / "built.rc", Folder / "script.dll")) return false;
    fs::copy_file(ToSystemPath(Binary->OutputFileName(oiLocalizedFile, Document->GetLanguage(0))), Folder / "built.exe",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(ToSystemPath(Binary->OutputFileName(oiLocalizedFile, Document->GetLanguage(1))),
                  Folder / "untranslated.exe", fs::copy_options::overwrite_existing);
    const TProcessResult Peer = RunProcess(
        {"/usr/bin/python3",
         {DataPath("pe/resource_sweep_peer.py").string(), (Folder / "cases.exe").string(),
          (Folder / "built.exe").string(), (Folder / "script.dll").string(), (Folder / "untranslated.exe").string()},
         {},
         true,
         true});
    if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos) {
      Missing = "python3-pefile is not installed (scripts/install-deps.sh installs it)";
      return false;
    }
    EXPECT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
    Files = ParsePeer(Peer.Output);
    return true;
  }

  // Every text row translated as "<text>>": three units longer, an odd number, so that what the
  // layouts align to 4 bytes moves; every accelerator key as the next code.
  // A script's accelerator key as the key of the next code: "^C" as "^D", "a" as "b", VK_F1 as
  // VK_F2, 65 as 66.
  static WideString NextKey(const WideString& Key) {
    if (Key.rfind(u"VK_F", 0) == 0 && Key.size() > 4 && std::all_of(Key.begin() + 4, Key.end(), [](char16_t C) {
          return C >= u'0' && C <= u'9';
        }))
      return u"VK_F" + Utf8ToWide(std::to_string(std::stoi(WideToUtf8(Key.substr(4))) + 1));
    if (!Key.empty() && Key[0] >= u'0' && Key[0] <= u'9')
      return Utf8ToWide(std::to_string(std::stoul(WideToUtf8(Key), nullptr, 0) + 1));
    if (Key.size() == 2 && Key[0] == u'^') return WideString(u"^") + static_cast<char16_t>(Key[1] + 1);
    if (Key.size() == 1) return WideString(1, static_cast<char16_t>(Key[0] + 1));
    return Key;
  }

  void TranslateEverything(const TNode& Node) {
    const bool Keys = dynamic_cast<const TWinRcAcceleratorNode*>(&Node) != nullptr;
    for (int I = 0; I < Node.GetRowCount(); ++I) {
      TRow* Row = Node.GetRow(I);
      const WideString Native = Row->GetNative()->GetText();
      if (Keys) {
        testrows::Translate(Row, 0, NextKey(Native));
      } else if (dynamic_cast<const TIntegerLink*>(Row->GetLink())) {
        if (Row->GetLink()->GetName() == u"Ansi")
          testrows::Translate(Row, 0, Utf8ToWide(std::to_string(std::stoi(WideToUtf8(Native)) + 1)));
      } else if (!Native.empty()) {
        testrows::Translate(Row, 0, Translation ? Translation(Native) : u"<" + Native + u">>");
      }
    }
    for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateEverything(*Node.GetNode(I));
  }

  // Every case: the binary target's reading against pefile's of the windres module, pefile's
  // reading of the built module against that of the windres module with the texts translated,
  // and the script target's texts and its rebuilt script the same way. Accelerator keys are the
  // next code in the built module (Keys).
  // The untranslated script must come back byte for byte but for Rewritten (what a script has,
  // what the build writes instead).
  void Judge(const std::vector<TSweepCase>& Cases, bool Keys = false,
             const std::vector<std::pair<std::string, std::string>>& Rewritten = {}) {
    EXPECT_EQ(Problems(), "");
    const TPeerFile& Base = Files["cases.exe"];
    const TPeerFile& Built = Files["built.exe"];
    const TPeerFile& Script = Files["script.dll"];
    const TPeerFile& Untranslated = Files["untranslated.exe"];
    EXPECT_EQ(Built.Languages, std::set<int>{0}) << "a build writes every resource in the neutral language";
    ASSERT_FALSE(Untranslated.Bytes.empty()) << "the French build wrote nothing";
    for (const TPeerFile* File : {&Built, &Untranslated}) EXPECT_EQ(File->Warnings, "");
    std::set<std::string> Covered;
    int Lines = 0, Texts = 0;
    for (const TSweepCase& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      std::vector<std::string> Ours, Peer;
      for (const std::string& Resource : Case.Resources) {
        Covered.insert(Resource);
        EXPECT_TRUE(Base.Read.count(Resource) || Base.Kept.count(Resource)) << "windres made no " << Resource;
        const auto Mine = Read.find(Resource);
        const auto Theirs = Base.Read.find(Resource);
        const std::vector<std::string> A = Mine == Read.end() ? std::vector<std::string>{} : Mine->second;
        const std::vector<std::string> B = Theirs == Base.Read.end() ? std::vector<std::string>{} : Theirs->second;
        Lines += static_cast<int>(B.size());
        for (const std::string& Line : Without(A, B)) Ours.push_back(Line);
        for (const std::string& Line : Without(B, A)) Peer.push_back(Line);

        // Built untranslated (French), every byte is windres's; a version resource differs in
        // its table keys and declared translation only, which keep their sizes.
        const auto Original = Base.Bytes.find(Resource), Copy = Untranslated.Bytes.find(Resource);
        if (Original != Base.Bytes.end()) {
          const std::string Built = Copy == Untranslated.Bytes.end() ? "(none)" : Copy->second;
          if (Resource.rfind("version ", 0) == 0)
            EXPECT_EQ(Built.size(), Original->second.size()) << Resource;
          else
            EXPECT_EQ(Built, Original->second) << Resource << " built untranslated";
        }

        // The built module: the texts translated, everything else as windres wrote it.
        const auto Kept = Base.Kept.find(Resource);
        if (Kept != Base.Kept.end()) {
          std::vector<std::string> Expected = Translated(Kept->second);
          Texts += static_cast<int>(std::count_if(Expected.begin(), Expected.end(),
                                                  [](const std::string& Line) { return Line.rfind("T ", 0) == 0; }));
          const auto Written = Built.Kept.find(Resource);
          std::vector<std::string> Found = Written == Built.Kept.end() ? std::vector<std::string>{} : Written->second;
          if (Resource.rfind("version ", 0) == 0) {
            // A build writes the strings before the declared translation, in whichever order they came.
            std::stable_partition(Expected.begin(), Expected.end(),
                                  [](const std::string& Line) { return Line.find(" var ") == std::string::npos; });
            std::stable_partition(Found.begin(), Found.end(),
                                  [](const std::string& Line) { return Line.find(" var ") == std::string::npos; });
          }
          EXPECT_EQ(Joined(Found), Joined(Expected)) << Resource;
        }
        if (Keys) {
          // Each key one code on, its flags and command as read.
          std::vector<std::string> Expected;
          for (std::string Line : B) {
            const size_t At = Line.find(" key="), End = Line.find(' ', At + 1);
            Expected.push_back(Line.substr(0, At) + " key=" + std::to_string(std::stoi(Line.substr(At + 5, End - At - 5)) + 1) +
                               Line.substr(End));
          }
          const auto Written = Built.Read.find(Resource);
          EXPECT_EQ(Written == Built.Read.end() ? "" : Joined(Written->second), Joined(Expected)) << Resource;
          // The script's keys so translated compile to the same.
          const auto Compiled = Script.Read.find(Resource);
          EXPECT_EQ(Compiled == Script.Read.end() ? "" : Joined(Compiled->second), Joined(Expected))
              << "the translated script's " << Resource;
        }
      }
      EXPECT_TRUE(Ours.empty() && Peer.empty())
          << "the program reads\n" << Joined(Ours) << "where pefile reads\n" << Joined(Peer);
    }
    for (const auto& [Resource, Read] : Base.Read)
      EXPECT_TRUE(Covered.count(Resource)) << Resource << " belongs to no case";
    std::cout << Covered.size() << " resources, " << Lines << " entries read, " << Texts << " texts translated\n";
    EXPECT_GT(Lines, 0);

    // The script target reads the texts windres compiled (and ScriptOnly), and its translated
    // script compiles to them in brackets.
    const fs::path French = ToSystemPath(
        Rc->GetLocalizedFile().GetLocalizedFileName(Rc->FileName, Document->GetLanguage(1), false));
    std::string Untouched = ReadBytes(Folder / "cases.rc");
    for (const auto& [From, To] : Rewritten) {
      const size_t At = Untouched.find(From);
      ASSERT_NE(At, std::string::npos) << From;
      Untouched.replace(At, From.size(), To);
    }
    EXPECT_EQ(ReadBytes(French), Untouched) << "the untranslated script changed";
    const TReading Compiled = PeerTexts(Base), Rebuilt = PeerTexts(Script);
    for (const TSweepCase& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      for (const std::string& Resource : Case.Resources) {
        if (Resource.rfind("menu ", 0) != 0 && Resource.rfind("string ", 0) != 0) continue;
        const auto Texts = Compiled.find(Resource);
        std::vector<std::string> Wanted = Texts == Compiled.end() ? std::vector<std::string>{} : Texts->second;
        std::vector<std::string> Expected;
        for (const std::string& Text : Wanted) {
          const size_t At = Resource.rfind("string ", 0) == 0 ? Text.find(' ') + 1 : 0;
          Expected.push_back(Text.substr(0, At) + "<" + Text.substr(At) + ">>");
        }
        Wanted.insert(Wanted.end(), Case.ScriptOnly.begin(), Case.ScriptOnly.end());
        std::sort(Wanted.begin(), Wanted.end());
        std::sort(Expected.begin(), Expected.end());
        const auto Mine = ReadScript.find(Resource);
        EXPECT_EQ(FoldedLineBreaks(Mine == ReadScript.end() ? "" : Joined(Mine->second)), FoldedLineBreaks(Joined(Wanted)))
            << "the script's " << Resource;
        const auto Again = Rebuilt.find(Resource);
        EXPECT_EQ(FoldedLineBreaks(Again == Rebuilt.end() ? "" : Joined(Again->second)), FoldedLineBreaks(Joined(Expected)))
            << "the translated script's " << Resource;
      }
    }
  }

  // The translation of a text, "<text>>" when not set.
  std::function<WideString(const WideString&)> Translation;
  std::string Missing;
  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Binary = nullptr;
  TWinRcTarget* Rc = nullptr;
  TReading Read, ReadScript;
  std::map<std::string, TPeerFile> Files;
};

TEST_F(ResourceSweep, MenusReadAndBuildAsPefileReadsThem) {
  const std::string Long(300, 'x');
  const std::vector<TSweepCase> Cases = {
      {"EveryItemFlag",
       "1 MENU\r\nBEGIN\r\n  POPUP \"&File\"\r\n  BEGIN\r\n    MENUITEM \"&Open\", 100\r\n"
       "    MENUITEM \"Grayed\", 101, GRAYED\r\n    MENUITEM \"Inactive\", 102, INACTIVE\r\n"
       "    MENUITEM \"Checked\", 103, CHECKED\r\n    MENUITEM \"BarBreak\", 104, MENUBARBREAK\r\n"
       "    MENUITEM \"Break\", 105, MENUBREAK\r\n    MENUITEM \"Help\", 106, HELP\r\n"
       "    MENUITEM \"Owner\", 107, OWNERDRAW\r\n    MENUITEM \"All\", 108, CHECKED, GRAYED, HELP, MENUBREAK\r\n"
       "  END\r\n  POPUP \"Grayed popup\", GRAYED, HELP\r\n  BEGIN\r\n    MENUITEM \"In\", 109\r\n  END\r\n"
       "  MENUITEM \"Top\", 200, GRAYED\r\nEND\r\n",
       {"menu 1"}},
      // Separators, an id twice, ids 0 and 65535; popups have no id, so they share the name of id 0.
      {"SeparatorsAndIds",
       "2 MENU\r\nBEGIN\r\n  POPUP \"&Edit\"\r\n  BEGIN\r\n    MENUITEM \"Cut\", 300\r\n    MENUITEM SEPARATOR\r\n"
       "    MENUITEM \"Cut again\", 300\r\n    MENUITEM SEPARATOR\r\n    MENUITEM \"Zero\", 0\r\n"
       "    MENUITEM \"Last\", 65535\r\n    MENUITEM \"Hex\", 0x7FFF\r\n  END\r\n  POPUP \"&View\"\r\n  BEGIN\r\n"
       "    MENUITEM \"Cut\", 300\r\n  END\r\nEND\r\n",
       {"menu 2"}},
      // Five levels, an empty popup inside and at the end, a popup as the last item of its level.
      {"NestingAndEmptyPopups",
       "3 MENU\r\nBEGIN\r\n  POPUP \"L1\"\r\n  BEGIN\r\n    POPUP \"L2\"\r\n    BEGIN\r\n      POPUP \"L3\"\r\n"
       "      BEGIN\r\n        POPUP \"L4\"\r\n        BEGIN\r\n          POPUP \"L5\"\r\n          BEGIN\r\n"
       "            MENUITEM \"Deep\", 401\r\n          END\r\n        END\r\n      END\r\n"
       "      POPUP \"Empty inside\"\r\n      BEGIN\r\n      END\r\n      MENUITEM \"After\", 402\r\n    END\r\n"
       "  END\r\n  POPUP \"Empty last\"\r\n  BEGIN\r\n  END\r\nEND\r\n",
       {"menu 3"}},
      {"TextsAndEscapes",
       "4 MENU\r\nBEGIN\r\n  POPUP \"&&Amp && \" L\"&File\"\r\n  BEGIN\r\n    MENUITEM \"&Open\\tCtrl+O\", 500\r\n"
       "    MENUITEM \"Say \"\"hi\"\" \\\"ho\\\"\", 501\r\n    MENUITEM \"C:\\\\Temp\\\\\", 502\r\n"
       "    MENUITEM \"\\x41\\x42 \\101 \\374 \\a\\b\", 503\r\n    MENUITEM \"one \" \"two\" \"\", 504\r\n"
       "    MENUITEM L\"\\x263A \\x6587\\x4ef6\", 505\r\n    MENUITEM \"Line\\nbreak\\r\\n\", 506\r\n"
       "    MENUITEM \"" + Long + "\", 507\r\n    MENUITEM \"Cut\\0hidden\", 508\r\n    MENUITEM \"Tab\\tRight\\aAlign\", 509\r\n"
       "    MENUITEM \" spaced \", 510\r\n    MENUITEM \"%s of %d\", 511\r\n  END\r\nEND\r\n",
       {"menu 4"}},
      // Bytes of the script's code page, under a LANGUAGE statement of their own.
      {"GermanCodePage1252",
       "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\r\n#pragma code_page(1252)\r\n5 MENU\r\nBEGIN\r\n"
       "  POPUP \"\xC4nderungen\"\r\n  BEGIN\r\n    MENUITEM \"\xD6\x66\x66nen \x80 \x85\", 600\r\n  END\r\nEND\r\n"
       "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n",
       {"menu 5"}},
      {"NamedMenuInRussian",
       "LANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT\r\n#pragma code_page(1251)\r\nMAINMENU MENU\r\nBEGIN\r\n"
       "  POPUP \"\xD4\xE0\xE9\xEB\"\r\n  BEGIN\r\n    MENUITEM \"\xC2\xFB\xF5\xEE\xE4\", 700\r\n  END\r\nEND\r\n"
       "#pragma code_page(1252)\r\nLANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n",
       {"menu MAINMENU"}},
      {"Utf8Script",
       "#pragma code_page(65001)\r\n6 MENU\r\nBEGIN\r\n  POPUP \"\xC3\x84nderungen\"\r\n  BEGIN\r\n"
       "    MENUITEM \"\xC3\x96\x66\x66nen \xE2\x82\xAC \xF0\x9F\x98\x80\", 650\r\n  END\r\nEND\r\n#pragma code_page(1252)\r\n",
       {"menu 6"}},
      {"SymbolsAndDigits",
       "7 MENU\r\nBEGIN\r\n  MENUITEM \"&OK\", IDOK\r\n  MENUITEM \"1.2.3\", IDCANCEL\r\n  MENUITEM \"...\", 0x8000 + 1\r\nEND\r\n",
       {"menu 7"}},
      {"StatementForms",
       "11 MENU DISCARDABLE LANGUAGE LANG_FRENCH, SUBLANG_FRENCH\r\n{\r\n  POPUP \"&Fichier\" // comment\r\n  {\r\n"
       "    MENUITEM \"&Ouvrir\", 1100 /* c */\r\n    MENUITEM \"Fermer\",\r\n      1101\r\n  }\r\n}\r\n",
       {"menu 11"}},
      // The extended layout: every type and state, ids above 65535, help ids of popups. windres
  // writes a MENUEX that needs none of them in the standard layout, so each case has one.
      {"ExtendedTypesAndStates",
       "8 MENUEX\r\nBEGIN\r\n  POPUP \"&File\", 800, MFT_STRING, MFS_ENABLED, 77\r\n  BEGIN\r\n"
       "    MENUITEM \"Radio\", 801, MFT_RADIOCHECK, MFS_CHECKED\r\n    MENUITEM \"\", 0, MFT_SEPARATOR\r\n"
       "    MENUITEM \"Big\", 70000, MFT_STRING, MFS_GRAYED | MFS_DEFAULT\r\n"
       "    MENUITEM \"Hilite\", 802, MFT_STRING, MFS_HILITE\r\n    MENUITEM \"Owner\", 803, MFT_OWNERDRAW\r\n"
       "    MENUITEM \"BarBreak\", 804, MFT_MENUBARBREAK\r\n    MENUITEM \"Break\", 805, MFT_MENUBREAK\r\n"
       "    MENUITEM \"Bitmap\", 806, MFT_BITMAP\r\n    MENUITEM \"Disabled\", 807, 0, MFS_DISABLED\r\n"
       "    POPUP \"Sub\", 808, 0, 0, 0x12345678\r\n    BEGIN\r\n      MENUITEM \"Odd length\", 809\r\n"
       "      MENUITEM \"Odd\", 810\r\n    END\r\n  END\r\n"
       "  MENUITEM \"Right\", 811, MFT_RIGHTJUSTIFY | MFT_RIGHTORDER\r\nEND\r\n",
       {"menu 8"}},
      {"ExtendedWithoutIdsAndEmptyPopups",
       "9 MENUEX\r\nBEGIN\r\n  POPUP \"NoId\"\r\n  BEGIN\r\n    MENUITEM \"A\"\r\n    MENUITEM \"B\", 900\r\n"
       "    POPUP \"Empty\", 901, 0, 0, 99\r\n    BEGIN\r\n    END\r\n  END\r\n  MENUITEM \"Escapes \\t\\\\ \"\"q\"\"\", 902\r\n"
       "  MENUITEM L\"\\x263A\", 4294967295\r\nEND\r\n",
       {"menu 9"}},
      // An item of type 2 makes no item and is written back as it was.
      {"ExtendedTypeTwo",
       "10 MENUEX\r\nBEGIN\r\n  MENUITEM \"Two\", 1000, 2\r\n  MENUITEM \"After\", 70001, MFT_STRING, MFS_DEFAULT\r\nEND\r\n",
       {"menu 10"}, {"Two"}},
  };
  if (!Run(Cases)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "a tool refused the cases";
  }
  Judge(Cases);
}

TEST_F(ResourceSweep, StringTablesReadAndBuildAsPefileReadsThem) {
  const std::string Long(2000, 'y');
  const std::vector<TSweepCase> Cases = {
      // Ids 0 to 15 make block 1; 15 is its last id, 16 the first of block 2.
      {"BlocksOfSixteenWithGaps",
       "STRINGTABLE\r\nBEGIN\r\n  0, \"Zero\"\r\n  1, \"One\"\r\n  7, \"Seven\"\r\n  15, \"Last of the first\"\r\n"
       "  16, \"First of the second\"\r\n  40, \"Block three\"\r\nEND\r\n",
       {"string 1", "string 2", "string 3"}},
      {"HighIdsInBlocksOfTheirOwn",
       "STRINGTABLE\r\nBEGIN\r\n  65535, \"Last id\"\r\n  65520, \"First of the last block\"\r\n  32768, \"Half\"\r\n"
       "  0x1001, \"Hex id\"\r\nEND\r\n",
       {"string 4096", "string 2049", "string 257"}},
      // An empty string is an empty entry, which has no row.
      {"EmptyStrings", "STRINGTABLE\r\nBEGIN\r\n  80, \"\"\r\n  81, \"Between\"\r\n  82, \"\"\r\nEND\r\n", {"string 6"}},
      {"Escapes",
       "STRINGTABLE\r\nBEGIN\r\n  96, \"Tab\\there\"\r\n  97, \"Line\\nbreak\\r\\n\"\r\n  98, \"Say \"\"hi\"\" \\\"ho\\\"\"\r\n"
       "  99, \"C:\\\\Temp\\\\\"\r\n  100, \"\\x41\\x42 \\101 \\374 \\a\"\r\n  101, \"Cut\\0hidden\"\r\n"
       "  102, \"one \" \"two\"\r\n  103, L\"\\x263A \\x6587\\x4ef6\"\r\n  104, \"%s of %d %%\"\r\n"
       "  105, \"  spaced  \"\r\n  106, \"mixed \" L\"\\x263A\" \"\\xe9\"\r\nEND\r\n",
       {"string 7"}},
      {"LongString", "STRINGTABLE\r\nBEGIN\r\n  112, \"" + Long + "\"\r\n  113, \"After\"\r\nEND\r\n", {"string 8"}},
      // Tables of other languages, each with blocks of its own, in the script's code page.
      {"SeveralLanguages",
       "LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\r\nSTRINGTABLE\r\nBEGIN\r\n  128, \"\xD6\x66\x66nen \x80\"\r\nEND\r\n"
       "LANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT\r\n#pragma code_page(1251)\r\nSTRINGTABLE\r\nBEGIN\r\n"
       "  144, \"\xC2\xFB\xF5\xEE\xE4\"\r\nEND\r\n#pragma code_page(1252)\r\n"
       "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\r\nSTRINGTABLE\r\nBEGIN\r\n  160, L\"\\x958b\\x304f\"\r\nEND\r\n"
       "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n",
       {"string 9", "string 10", "string 11"}},
      // Memory options, LANGUAGE as an option, braces, comments, no comma, an entry over two lines.
      {"StatementForms",
       "STRINGTABLE DISCARDABLE LANGUAGE LANG_GERMAN, SUBLANG_GERMAN\r\n{\r\n  192 \"No comma\" // a comment\r\n"
       "  /* a block\r\n     comment */ 193, \"After comment\"\r\n  194,\r\n    \"Next line\"\r\n}\r\n",
       {"string 13"}},
      // Two tables may fill one block.
      {"OneBlockFromTwoTables",
       "STRINGTABLE\r\nBEGIN\r\n  176, \"First table\"\r\nEND\r\nSTRINGTABLE\r\nBEGIN\r\n  177, \"Second table\"\r\nEND\r\n",
       {"string 12"}},
  };
  if (!Run(Cases)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "a tool refused the cases";
  }
  // A string of adjacent pieces is written as one, also when nothing is translated; a wide one
  // when a piece is wide.
  Judge(Cases, false,
        {{"102, \"one \" \"two\"", "102, \"one two\""},
         {"106, \"mixed \" L\"\\x263A\" \"\\xe9\"", "106, L\"mixed \\x263a\\x00e9\""}});
}

// Message files compiled by windmc: ANSI and UTF-16 texts, gaps that make blocks, ids with the
// severity bits, an empty message, texts with and without their line break, lengths at the edges
// of the 4-byte padding, bytes of code page 1252 and a long text.
TEST_F(ResourceSweep, MessageTablesReadAndBuildAsPefileReadsThem) {
  const fs::path Windmc = "/usr/bin/x86_64-w64-mingw32-windmc";
  if (!fs::exists(Windmc)) GTEST_SKIP() << Windmc.string() << " is not installed (scripts/install-deps.sh installs it)";
  const std::string Messages =
      "MessageIdTypedef=DWORD\r\nSeverityNames=(Success=0x0 Error=0x3)\r\n"
      "LanguageNames=(English=0x409:MSG00409)\r\n"
      "MessageId=1\r\nLanguage=English\r\nHello %1.\r\n.\r\n"
      "MessageId=2\r\nLanguage=English\r\nTwo lines\r\nof text\r\n.\r\n"
      "MessageId=5\r\nLanguage=English\r\nAfter a gap \xE4 \x80\r\n.\r\n"
      "MessageId=6\r\nLanguage=English\r\n%0\r\n.\r\n"
      "MessageId=7\r\nLanguage=English\r\nNo line break at the end%0\r\n.\r\n"
      "MessageId=0x100\r\nSeverity=Error\r\nLanguage=English\r\nSevere\r\n.\r\n"
      "MessageId=0x101\r\nSeverity=Error\r\nLanguage=English\r\nabc%0\r\n.\r\n"
      "MessageId=0x102\r\nSeverity=Error\r\nLanguage=English\r\nabcd%0\r\n.\r\n"
      "MessageId=0x103\r\nSeverity=Error\r\nLanguage=English\r\n" + std::string(1000, 'm') + "\r\n.\r\n";
  WriteBytes(Folder / "ansi.mc", Messages);
  WriteBytes(Folder / "wide.mc", Messages);
  for (const auto& [File, Output] : {std::pair{"ansi.mc", "-A"}, std::pair{"wide.mc", "-U"}}) {
    const TProcessResult Made = RunProcess({Windmc, {Output, "-b", "-C", "1252", File}, Folder, true, true});
    ASSERT_EQ(Made.ExitCode, 0) << File << "\n" << Made.ErrorOutput;
  }
  const std::vector<TSweepCase> Cases = {
      {"Ansi", "1 MESSAGETABLE \"ansi_MSG00409.bin\"\r\n", {"message 1"}},
      {"Utf16", "2 MESSAGETABLE \"wide_MSG00409.bin\"\r\n", {"message 2"}},
  };
  if (!Run(Cases)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "a tool refused the cases";
  }
  Judge(Cases);
}

TEST_F(ResourceSweep, VersionResourcesReadAndBuildAsPefileReadsThem) {
  const std::string Long(1000, 'v');
  const std::vector<TSweepCase> Cases = {
      {"OneLanguage",
       "1 VERSIONINFO\r\nFILEVERSION 1,2,3,4\r\nPRODUCTVERSION 5,6,7,8\r\nFILEFLAGSMASK 0x3f\r\nFILEFLAGS 0x1\r\n"
       "FILEOS VOS_NT_WINDOWS32\r\nFILETYPE VFT_APP\r\nFILESUBTYPE 0\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n"
       "  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n      VALUE \"CompanyName\", \"Quill Works\"\r\n"
       "      VALUE \"FileDescription\", \"Sweep case\"\r\n      VALUE \"Comments\", \"\"\r\n"
       "      VALUE \"FileVersion\", \"1.2.3.4\"\r\n    END\r\n  END\r\n  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n"
       "    VALUE \"Translation\", 0x409, 1200\r\n  END\r\nEND\r\n",
       {"version 1"}},
      // Only the first table's strings are translated; the second keeps its texts.
      {"SeveralLanguagesAndCodePages",
       "2 VERSIONINFO\r\nFILEVERSION 2,0,0,0\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n"
       "    BLOCK \"040904e4\"\r\n    BEGIN\r\n      VALUE \"FileDescription\", \"English\"\r\n    END\r\n"
       "    BLOCK \"040704b0\"\r\n    BEGIN\r\n      VALUE \"FileDescription\", L\"Deutsch \\x00e4\"\r\n    END\r\n"
       "    BLOCK \"041103a4\"\r\n    BEGIN\r\n      VALUE \"FileDescription\", L\"\\x65e5\\x672c\"\r\n    END\r\n  END\r\n"
       "  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n    VALUE \"Translation\", 0x409, 1252, 0x407, 1200, 0x411, 932\r\n"
       "  END\r\nEND\r\n",
       {"version 2"}},
      // A value with its own terminator, one without, an empty one, one of adjacent pieces.
      {"TerminatorsAndEmptyValues",
       "3 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
       "      VALUE \"WithZero\", \"abc\\0\"\r\n      VALUE \"WithoutZero\", \"abc\"\r\n      VALUE \"Empty\", \"\"\r\n"
       "      VALUE \"Odd\", \"abcd\"\r\n      VALUE \"Pieces\", \"one \" \"two\"\r\n"
       "      VALUE \"Escapes\", \"Tab\\t\\\"q\\\" \\\\ \\374\"\r\n    END\r\n  END\r\nEND\r\n",
       {"version 3"}},
      {"LongValuesAndNoTranslation",
       "4 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
       "      VALUE \"LegalCopyright\", \"" + Long + "\"\r\n      VALUE \"Key with spaces\", \"x\"\r\n"
       "      VALUE \"K\", L\"\\x263A\"\r\n    END\r\n  END\r\nEND\r\n",
       {"version 4"}},
      // A table without strings; when it comes first, no string is translated.
      {"EmptyFirstTable",
       "6 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
       "    END\r\n    BLOCK \"040704b0\"\r\n    BEGIN\r\n      VALUE \"FileDescription\", \"Zweite\"\r\n    END\r\n"
       "  END\r\n  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n    VALUE \"Translation\", 0x409, 1200\r\n  END\r\nEND\r\n",
       {"version 6"}},
      {"TranslationFirst",
       "7 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n    VALUE \"Translation\", 0x409, 1200\r\n"
       "  END\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
       "      VALUE \"FileDescription\", \"After the translation\"\r\n    END\r\n  END\r\nEND\r\n",
       {"version 7"}},
      // A table whose last value ends off a 4-byte bound (windres counts no padding after it),
      // then another table and the declared translation.
      {"UnpaddedTablesBeforeTheTranslation",
       "8 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n"
       "      VALUE \"LegalTrademarks\", \"ab\"\r\n    END\r\n    BLOCK \"040704b0\"\r\n    BEGIN\r\n"
       "      VALUE \"Comments\", \"abcd\"\r\n    END\r\n  END\r\n  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n"
       "    VALUE \"Translation\", 0x409, 1200, 0x407, 1200\r\n  END\r\nEND\r\n",
       {"version 8"}},
      {"OnlyTheTranslation",
       "5 VERSIONINFO\r\nFILEVERSION 9,9,9,9\r\nBEGIN\r\n  BLOCK \"VarFileInfo\"\r\n  BEGIN\r\n"
       "    VALUE \"Translation\", 0x40c, 1252\r\n  END\r\nEND\r\n",
       {"version 5"}},
  };
  if (!Run(Cases)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "a tool refused the cases";
  }
  Judge(Cases);
}

TEST_F(ResourceSweep, AcceleratorTablesReadAndBuildAsPefileReadsThem) {
  const std::vector<TSweepCase> Cases = {
      {"EveryFlag",
       "1 ACCELERATORS\r\nBEGIN\r\n  \"^C\", 100\r\n  \"a\", 101\r\n  \"A\", 102, ALT\r\n  VK_F1, 103, VIRTKEY\r\n"
       "  \"S\", 104, VIRTKEY, CONTROL, SHIFT\r\n  VK_F5, 105, VIRTKEY, ALT, NOINVERT\r\n"
       "  65, 106, ASCII\r\n  0x46, 107, VIRTKEY, CONTROL, SHIFT, ALT\r\nEND\r\n",
       {"accel 1"}},
      {"RepeatedCommands",
       "2 ACCELERATORS\r\nBEGIN\r\n  \"^O\", 200\r\n  \"^P\", 200\r\n  VK_F2, 200, VIRTKEY\r\n  \"x\", 0\r\nEND\r\n",
       {"accel 2"}},
      {"Named", "KEYS ACCELERATORS\r\nBEGIN\r\n  VK_F23, 65535, VIRTKEY\r\nEND\r\n", {"accel KEYS"}},
      // Keys of punctuation, a quote and a space; windres makes "^Y" a virtual key with CONTROL.
      {"OddKeys",
       "3 ACCELERATORS\r\nBEGIN\r\n  \",\", 120\r\n  \"\"\"\", 121\r\n  \" \", 122\r\n  \"^Y\", 123\r\n"
       "  \"}\", 124, ALT\r\nEND\r\n",
       {"accel 3"}},
  };
  if (!Run(Cases)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "a tool refused the cases";
  }
  Judge(Cases, true);
}

// Translations that need escapes or another encoding, written into menus of both layouts, a
// string table, version information and message tables: pefile reads each from the built module
// and from the compiled translated script exactly as it was given.
TEST_F(ResourceSweep, HardTranslationsReadBackAsWritten) {
  const std::vector<WideString> Translations = {
      u"say \"hi\"",
      u"C:\\Temp\\",
      u"tab\there",
      u"line\r\nbreak",
      u"\u00dcml\u00e4ut \u20ac \u0152",
      u"\u65e5\u672c\u8a9e \u0416",
      u"smile \U0001F600",
      u"%s of %d %%",
      u"&& and & alone",
      u"  spaced  ",
      u"\\x41 not an escape \\n",
      u"trailing backslash \\",
      WideString(3000, u'w'),
  };
  std::string Menu = "1 MENU\r\nBEGIN\r\n  POPUP \"T0\"\r\n  BEGIN\r\n";
  std::string Extended = "2 MENUEX\r\nBEGIN\r\n  POPUP \"T0\", 200, 0, 0, 7\r\n  BEGIN\r\n";
  std::string Strings = "STRINGTABLE\r\nBEGIN\r\n";
  std::string Version =
      "1 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"StringFileInfo\"\r\n  BEGIN\r\n    BLOCK \"040904b0\"\r\n    BEGIN\r\n";
  for (size_t I = 1; I < Translations.size(); ++I) {
    const std::string Text = "\"T" + std::to_string(I) + "\"";
    Menu += "    MENUITEM " + Text + ", " + std::to_string(100 + I) + "\r\n";
    Extended += "    MENUITEM " + Text + ", " + std::to_string(70000 + I) + ", MFT_STRING, MFS_DEFAULT\r\n";
    Strings += "  " + std::to_string(16 + I) + ", " + Text + "\r\n";
    Version += "      VALUE \"Key" + std::to_string(I) + "\", " + Text + "\r\n";
  }
  std::string Messages = "MessageIdTypedef=DWORD\r\nLanguageNames=(English=0x409:MSG00409)\r\n";
  for (size_t I = 1; I < Translations.size(); ++I)
    Messages += "MessageId=" + std::to_string(I) + "\r\nLanguage=English\r\nT" + std::to_string(I) + "%0\r\n.\r\n";
  const fs::path Windmc = "/usr/bin/x86_64-w64-mingw32-windmc";
  const bool HaveWindmc = fs::exists(Windmc);
  std::vector<TSweepCase> Cases = {
      {"Menu", Menu + "  END\r\nEND\r\n", {"menu 1"}},
      {"ExtendedMenu", Extended + "  END\r\nEND\r\n", {"menu 2"}},
      {"Strings", Strings + "END\r\n", {"string 2"}},
      {"Version", Version + "    END\r\n  END\r\nEND\r\n", {"version 1"}},
  };
  if (HaveWindmc) {
    for (const auto& [File, Output] : {std::pair{"ansi.mc", "-A"}, std::pair{"wide.mc", "-U"}}) {
      WriteBytes(Folder / File, Messages);
      const TProcessResult Made = RunProcess({Windmc, {Output, "-b", File}, Folder, true, true});
      ASSERT_EQ(Made.ExitCode, 0) << File << "\n" << Made.ErrorOutput;
    }
    Cases.push_back({"AnsiMessages", "3 MESSAGETABLE \"ansi_MSG00409.bin\"\r\n", {"message 3"}});
    Cases.push_back({"Utf16Messages", "4 MESSAGETABLE \"wide_MSG00409.bin\"\r\n", {"message 4"}});
  }
  Translation = [&](const WideString& Native) {
    return Native.size() > 1 && Native[0] == u'T' ? Translations.at(std::stoul(WideToUtf8(Native.substr(1)))) : Native;
  };
  if (!Run(Cases)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "a tool refused the cases";
  }
  // An ANSI message is written in the built language's code page, with "?" for the characters
  // it lacks (one for each UTF-16 unit, two for a surrogate pair), and the build says so.
  const std::map<size_t, WideString> InCodePage1252 = {{5, u"??? ?"}, {6, u"smile ??"}};
  EXPECT_EQ(Problems(), HaveWindmc ? "Warning: Message 5 holds characters that code page 1252 cannot represent.\n"
                                     "Warning: Message 6 holds characters that code page 1252 cannot represent.\n"
                                   : "");
  // Every "T<n>" text of windres's module, as the translation n escaped, in the built module and
  // (menus and strings) in the module of the translated script.
  for (const char* File : {"built.exe", "script.dll"}) {
    SCOPED_TRACE(File);
    const TPeerFile& Built = Files[File];
    EXPECT_EQ(Built.Warnings, "");
    for (const TSweepCase& Case : Cases) {
      const std::string& Resource = Case.Resources.front();
      if (std::string(File) == "script.dll" && Resource.rfind("menu ", 0) != 0 && Resource.rfind("string ", 0) != 0)
        continue;
      std::vector<std::string> Expected, Found;
      for (const std::string& Line : Files["cases.exe"].Kept.at(Resource)) {
        if (Line.rfind("T ", 0) != 0) continue;
        const size_t At = Line.rfind(" T") + 2, Index = std::stoul(Line.substr(At));
        const bool Ansi = Resource == "message 3" && InCodePage1252.count(Index);
        Expected.push_back(Line.substr(0, At - 1) + Escaped(Ansi ? InCodePage1252.at(Index) : Translations.at(Index)));
      }
      const auto Written = Built.Kept.find(Resource);
      ASSERT_NE(Written, Built.Kept.end()) << Resource;
      for (const std::string& Line : Written->second)
        if (Line.rfind("T ", 0) == 0) Found.push_back(Line);
      if (std::string(File) == "script.dll")
        EXPECT_EQ(FoldedLineBreaks(Joined(Found)), FoldedLineBreaks(Joined(Expected))) << Resource;
      else
        EXPECT_EQ(Joined(Found), Joined(Expected)) << Resource;
    }
  }
}

}  // namespace ql::wintest
