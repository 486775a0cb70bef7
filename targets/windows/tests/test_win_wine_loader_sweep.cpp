// The modules a build writes, read back by Windows' own loader and user32 as Wine has them: a
// small MinGW program (data/wine/resource_dump.c) run under Wine loads each module as data and
// as an image resource, enumerates its resources and reads them through the API (LoadStringW,
// LoadMenuIndirectW, LoadAcceleratorsW, FormatMessageW, GetFileVersionInfoW, dialog templates).
// The modules: windres modules over every resource kind, and a few of Wine's own as installed,
// each built as a localized copy and as a resource DLL, translated and untranslated. The
// program's reading of each module must be Wine's, the translations must be where they were
// put, every other field as it was, and an untranslated build must read as the original.
#include <algorithm>
#include <map>
#include <set>

#include "core/file_utils.h"
#include "core/tests/test_peer_tools.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "platform/tests/wine_run.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

// Named, not anonymous: the test sources are compiled together.
namespace loadersweep {

const fs::path WineModules = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

WideString Unescaped(const std::string& Text) {
  WideString Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\\' && I + 5 < Text.size() && Text[I + 1] == 'u') {
      Out += static_cast<char16_t>(std::stoul(Text.substr(I + 2, 4), nullptr, 16));
      I += 5;
    } else {
      Out += static_cast<char16_t>(static_cast<unsigned char>(Text[I]));
    }
  }
  return Out;
}

// One line of the peer about a resource: "menu 1 1033 0.2 ... text=Open".
struct TWineLine {
  std::string Resource;  // "menu 1"; a dialog's controls are the dialog's, version lines "version"
  std::string Lang;      // empty where the API chooses (accelerators, version)
  std::string Fields;    // the line with its language as "L" and without its text
  bool HasText = false;
  std::string Text;      // escaped
};

// The peer's reading of one module.
struct TWineModule {
  std::string Loads;                 // the "load" lines
  std::vector<TWineLine> Lines;
  std::set<std::string> Resources;   // "res" lines with their language
  std::string Raw;
};

std::vector<TWineModule> ParseWine(const std::string& Output, size_t Count) {
  std::vector<TWineModule> Modules(Count);
  TWineModule* Module = nullptr;
  std::istringstream Lines(Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (Line.rfind("== ", 0) == 0) {
      const size_t Index = std::stoul(Line.substr(3)) - 1;
      Module = Index < Count ? &Modules[Index] : nullptr;
      continue;
    }
    if (!Module) continue;
    Module->Raw += Line + "\n";
    std::istringstream Words(Line);
    std::vector<std::string> Tokens;
    for (std::string Word; Words >> Word;) Tokens.push_back(Word);
    if (Tokens.empty()) continue;
    const std::string& Kind = Tokens[0];
    if (Kind == "load") {
      Module->Loads += Line + "\n";
    } else if (Kind == "res") {
      Module->Resources.insert(Line);
    } else if (Kind == "note") {
    } else if (Tokens.size() >= 2) {
      TWineLine Read;
      std::string Body = Line;
      if (const size_t At = Line.find(" text="); At != std::string::npos) {
        Read.HasText = true;
        Read.Text = Line.substr(At + 6);
        Body = Line.substr(0, At);
      }
      if (Kind == "version") {
        Read.Resource = "version";
      } else {
        // The program names a resource of a text name by the text alone.
        std::string Name = Tokens[1];
        if (Name.size() > 1 && Name.front() == '\'' && Name.back() == '\'') Name = Name.substr(1, Name.size() - 2);
        Read.Resource = (Kind == "control" ? "dialog" : Kind) + " " + Name;
        if (Kind != "accel" && Tokens.size() >= 3) {
          Read.Lang = Tokens[2];
          const size_t At = Body.find(' ', Body.find(' ') + 1);
          Body = Body.substr(0, At + 1) + "L" + Body.substr(At + 1 + Read.Lang.size());
        }
      }
      Read.Fields = Body;
      Module->Lines.push_back(Read);
    }
  }
  return Modules;
}

// The lines of a module of one language (with the API's own choices), text included.
std::vector<std::string> LinesOf(const TWineModule& Module, const std::string& Resource, const std::string& Lang,
                                 const std::function<std::string(const std::string&)>& Text = nullptr) {
  std::vector<std::string> Out;
  for (const TWineLine& Line : Module.Lines)
    if (Line.Resource == Resource && (Line.Lang.empty() || Line.Lang == Lang))
      Out.push_back(Line.Fields + (Line.HasText ? " text=" + (Text ? Text(Line.Text) : Line.Text) : ""));
  return Out;
}

// The languages a module has a resource in.
std::set<std::string> LangsOf(const TWineModule& Module, const std::string& Resource) {
  std::set<std::string> Langs;
  for (const TWineLine& Line : Module.Lines)
    if (Line.Resource == Resource && !Line.Lang.empty()) Langs.insert(Line.Lang);
  return Langs;
}

// The non-empty texts of a resource in one language, sorted.
std::vector<std::string> TextsOf(const TWineModule& Module, const std::string& Resource, const std::string& Lang) {
  std::vector<std::string> Out;
  for (const TWineLine& Line : Module.Lines)
    if (Line.Resource == Resource && (Line.Lang.empty() || Line.Lang == Lang) && Line.HasText && !Line.Text.empty())
      Out.push_back(Line.Text);
  std::sort(Out.begin(), Out.end());
  return Out;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string Out;
  for (const std::string& Line : Lines) Out += "  " + Line + "\n";
  return Out;
}

// A message as FormatMessageW gives it without inserts: "%0" ends it, "%n" is a line break,
// "%r" a carriage return, "%t" a tab, "%" and another character that character; an insert's
// number is kept as written.
WideString Formatted(const WideString& Text) {
  WideString Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != u'%' || I + 1 == Text.size()) {
      Out += Text[I];
      continue;
    }
    const char16_t Next = Text[++I];
    if (Next == u'0') break;
    if (Next >= u'1' && Next <= u'9') Out += u'%', Out += Next;
    else if (Next == u'n') Out += u"\r\n";
    else if (Next == u'r') Out += u'\r';
    else if (Next == u't') Out += u'\t';
    else Out += Next;
  }
  return Out;
}

// The translations: a text "H<n>" is the hard text n, every other text "<text>>".
const std::vector<WideString> HardTexts = {
    WideString(600, u'w') + u" end",
    u"\u00dcml\u00e4ut \u20ac \u65e5\u672c\u8a9e \u0416 \u0152",
    u"smile \U0001F600 and \U00020BB7",
    u"&Datei && mehr",
    u"&\u00d6ffnen...\tStrg+\u00d6",
    u"tab\tand\ttab",
    u"say \"hi\" C:\\Temp\\ %s %1",
    u"line\r\nbreak",
    u"  spaced  ",
    u"",
};

WideString Translation(const WideString& Native) {
  if (Native.size() > 1 && Native[0] == u'H' &&
      std::all_of(Native.begin() + 1, Native.end(), [](char16_t C) { return C >= u'0' && C <= u'9'; }))
    return HardTexts.at(std::stoul(WideToUtf8(Native.substr(1))) % HardTexts.size());
  return u"<" + Native + u">>";
}

void TranslateAll(const TNode& Node) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (dynamic_cast<const TIntegerLink*>(Row->GetLink()) || dynamic_cast<const TFontLink*>(Row->GetLink())) continue;
    const WideString Native = Row->GetNative()->GetText();
    if (!Native.empty()) testrows::Translate(Row, 0, Translation(Native));
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAll(*Node.GetNode(I));
}

// The program's reading of a target: the texts of its rows by resource, as the peer names and
// shows them, and what the translation of each must show.
struct TProgramReading {
  std::map<std::string, std::vector<std::string>> Texts;               // sorted
  std::map<std::string, std::map<std::string, std::string>> Translated;  // shown text: its translation's
};

void CollectTexts(const TNode& Node, const std::string& Resource, TProgramReading& Reading) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    // Numbers (sizes, keys) and a dialog's font are no texts the API shows.
    if (dynamic_cast<const TIntegerLink*>(Row->GetLink()) || dynamic_cast<const TFontLink*>(Row->GetLink())) continue;
    const WideString Text = Row->GetNative()->GetText();
    if (Text.empty()) continue;
    const bool Message = Resource.rfind("message ", 0) == 0;
    const std::string Shown = Escaped(Message ? Formatted(Text) : Text);
    Reading.Texts[Resource].push_back(Shown);
    Reading.Translated[Resource][Shown] = Escaped(Message ? Formatted(Translation(Text)) : Translation(Text));
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectTexts(*Node.GetNode(I), Resource, Reading);
}

TProgramReading ProgramReading(const TNode& Target) {
  TProgramReading Reading;
  for (const auto& [FolderName, Kind] :
       {std::pair{u"Menus", "menu"}, std::pair{u"Dialogs", "dialog"}, std::pair{u"Strings", "string"},
        std::pair{u"Messages", "message"}, std::pair{u"Versions", "version"}})
    if (const TNode* Folder = Target.FindNode(FolderName, nullptr, false))
      for (int N = 0; N < Folder->GetNodeCount(); ++N) {
        const TNode* Resource = Folder->GetNode(N);
        const std::string Name =
            std::string(Kind) == "version" ? "version" : std::string(Kind) + " " + WideToUtf8(Resource->GetNameField());
        Reading.Texts[Name];
        CollectTexts(*Resource, Name, Reading);
      }
  for (auto& [Name, List] : Reading.Texts) std::sort(List.begin(), List.end());
  return Reading;
}

// The version lines a build must give: every string table under the built language's key, so
// that VerQueryValueW finds a later table's value in the first table (or none), only the first
// table's strings translated, every declared pair the built language's.
std::vector<std::string> BuiltVersion(const TWineModule& Base, const std::string& Key, const std::string& Pair,
                                      const std::map<std::string, std::string>* Translated) {
  std::vector<std::string> Out;
  std::string First;
  std::map<std::string, std::string> FirstValues;  // value name: its text line end
  for (const TWineLine& Line : Base.Lines) {
    if (Line.Resource != "version") continue;
    std::istringstream Words(Line.Fields);
    std::string Kind, What, Table, Name;
    Words >> Kind >> What >> Table >> Name;
    if (What == "var") {
      const size_t Pairs = std::count(Line.Fields.begin(), Line.Fields.end(), ',') / 2 + 1;
      std::string Value;
      for (size_t I = 0; I < Pairs; ++I) Value += (I ? "," : "") + Pair;
      Out.push_back("version var Translation=" + Value);
    } else if (What == "table") {
      if (First.empty()) First = Table;
      std::string End = Line.HasText ? " text=" + Line.Text : " error";
      if (Table == First) {
        if (Line.HasText && Translated && Translated->count(Line.Text)) End = " text=" + Translated->at(Line.Text);
        FirstValues.emplace(Name, End);
      } else {
        End = FirstValues.count(Name) ? FirstValues.at(Name) : " error";
      }
      Out.push_back("version table " + Key + " " + Name + End);
    } else {
      Out.push_back(Line.Fields + (Line.HasText ? " text=" + Line.Text : ""));
    }
  }
  return Out;
}

// Every text of the windres modules; each module also carries a message table 1 of its own.
const char* const Script = R"(#include <windows.h>
STRINGTABLE
BEGIN
  0, "Zero"
  1, "&One"
  15, "Last of the first block"
  16, "H0"
  17, "H1"
  18, "H2"
  19, "H3"
  20, "H4"
  21, "H5"
  22, "H6"
  23, "H7"
  24, "H8"
  25, "H9"
  26, "After the empty one"
  40, "Block three, alone"
  48, "Full block 0"
  49, "Full block 1"
  50, "Full block 2"
  51, "Full block 3"
  52, "Full block 4"
  53, "Full block 5"
  54, "Full block 6"
  55, "Full block 7"
  56, "Full block 8"
  57, "Full block 9"
  58, "Full block 10"
  59, "Full block 11"
  60, "Full block 12"
  61, "Full block 13"
  62, "Full block 14"
  63, "Full block 15"
  65535, "Last id"
END
1 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open\tCtrl+O", 100
    MENUITEM SEPARATOR
    MENUITEM "Grayed", 101, GRAYED
    MENUITEM "Checked", 102, CHECKED
    MENUITEM "Inactive", 103, INACTIVE
    MENUITEM "BarBreak", 104, MENUBARBREAK
    MENUITEM "Break", 105, MENUBREAK
    MENUITEM "Help", 106, HELP
    POPUP "Sub"
    BEGIN
      MENUITEM "H4", 107
      MENUITEM "H5", 108
      POPUP "Empty"
      BEGIN
      END
    END
  END
  MENUITEM "H3", 200, GRAYED
END
2 MENUEX
BEGIN
  POPUP "&Extended", 300, MFT_STRING, MFS_ENABLED, 77
  BEGIN
    MENUITEM "Radio", 301, MFT_RADIOCHECK, MFS_CHECKED
    MENUITEM "", 0, MFT_SEPARATOR
    MENUITEM "Big id", 70000, MFT_STRING, MFS_GRAYED | MFS_DEFAULT
    MENUITEM "Hilite", 302, MFT_STRING, MFS_HILITE
    POPUP "Sub with help", 303, 0, 0, 0x12345678
    BEGIN
      MENUITEM "H1", 304
      MENUITEM "H2", 305
    END
    POPUP "H1", 307, 0, 0, 5
    BEGIN
      POPUP "H6", 308, 0, 0, 6
      BEGIN
        MENUITEM "Deep", 309
      END
      MENUITEM "After", 310
    END
  END
  MENUITEM "Right", 306, MFT_RIGHTJUSTIFY
END
1 ACCELERATORS
BEGIN
  "^C", 100
  "a", 101
  "A", 102, ALT
  VK_F1, 103, VIRTKEY
  "S", 104, VIRTKEY, CONTROL, SHIFT
  VK_F5, 105, VIRTKEY, ALT, NOINVERT
END
10 DIALOG 0, 0, 200, 120
STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "H3"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "&OK", IDOK, 5, 5, 40, 14
  PUSHBUTTON "H0", IDCANCEL, 50, 5, 40, 14
  CHECKBOX "H4", 1001, 5, 25, 60, 10
  AUTORADIOBUTTON "Radio", 1002, 70, 25, 60, 10
  GROUPBOX "H1", 1003, 5, 40, 100, 30
  LTEXT "Left", 1004, 5, 75, 40, 8
  LTEXT "H9", 1012, 5, 110, 40, 8
  CTEXT "Center", 1005, 50, 75, 40, 8
  RTEXT "H2", 1006, 95, 75, 40, 8
  EDITTEXT 1007, 5, 90, 60, 12
  LISTBOX 1008, 70, 90, 40, 20
  COMBOBOX 1009, 115, 90, 40, 40, CBS_DROPDOWNLIST
  SCROLLBAR 1010, 160, 5, 10, 60, SBS_VERT
  ICON 1, 1011, 160, 70, 0, 0
END
11 DIALOGEX 0, 0, 200, 100
STYLE DS_SHELLFONT | WS_POPUP | WS_CAPTION
EXSTYLE WS_EX_CONTEXTHELP
CAPTION "Extended dialog"
FONT 9, "Tahoma", 700, 1, 0
BEGIN
  CONTROL "H5", 2001, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 60, 12
  CONTROL "Static text", 2002, "Static", SS_LEFT, 5, 20, 60, 8, WS_EX_TRANSPARENT, 99
  CONTROL "", 2003, "Edit", ES_AUTOHSCROLL | WS_BORDER, 5, 30, 60, 12
  CONTROL "H6", 2004, "SysLink", 0, 5, 45, 60, 12
  CONTROL "", 2005, "msctls_progress32", 0, 5, 60, 60, 8
  CONTROL "H7", 70000, "Button", BS_PUSHBUTTON, 5, 70, 60, 14
END
1 VERSIONINFO
FILEVERSION 1,2,3,4
PRODUCTVERSION 5,6,7,8
FILEFLAGSMASK 0x3f
FILEFLAGS 0x1
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "CompanyName", "Quill Works"
      VALUE "FileDescription", "H2"
      VALUE "Comments", "H0"
      VALUE "FileVersion", "1.2.3.4"
      VALUE "LegalTrademarks", "H9"
    END
    BLOCK "040704b0"
    BEGIN
      VALUE "FileDescription", "Zweite Tabelle"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200, 0x407, 1200
  END
END
)";

const char* const Messages =
    "MessageIdTypedef=DWORD\r\nSeverityNames=(Success=0x0 Error=0x3)\r\n"
    "LanguageNames=(English=0x409:MSG00409)\r\n"
    "MessageId=1\r\nLanguage=English\r\nHello %1.\r\n.\r\n"
    "MessageId=2\r\nLanguage=English\r\nTwo lines\r\nof text\r\n.\r\n"
    "MessageId=5\r\nLanguage=English\r\nAfter a gap%0\r\n.\r\n"
    "MessageId=6\r\nLanguage=English\r\nH0%0\r\n.\r\n"
    "MessageId=7\r\nLanguage=English\r\nH3%0\r\n.\r\n"
    "MessageId=8\r\nLanguage=English\r\nH9\r\n.\r\n"
    "MessageId=0x100\r\nSeverity=Error\r\nLanguage=English\r\nSevere\r\n.\r\n";

// One module of the sweep: its file, and for a windres module the message file's output.
struct TModuleCase {
  const char* File;
  const char* MessageOutput;  // "-A" or "-U"; none for Wine's modules
};

const TModuleCase ModuleCases[] = {
    {"ansi.exe", "-A"},       {"wide.exe", "-U"},       {"notepad.exe", nullptr},
    {"winhlp32.exe", nullptr}, {"regedit.exe", nullptr}, {"comdlg32.dll", nullptr},
};

}  // namespace loadersweep

using namespace loadersweep;

class WineLoaderSweep : public WinTest {};

TEST_F(WineLoaderSweep, BuiltModulesReadInWineAsTheProgramReadsThem) {
  if (!testtools::HaveProgram("wine")) GTEST_SKIP() << "no Wine on PATH (scripts/install-deps.sh wine)";
  if (const std::string Missing = MissingResourceCompiler(); !Missing.empty()) GTEST_SKIP() << Missing;
  const fs::path Windmc = "/usr/bin/x86_64-w64-mingw32-windmc";
  if (!fs::exists(Windmc)) GTEST_SKIP() << Windmc.string() << " is not installed (scripts/install-deps.sh installs it)";

  // The modules, and a project with a binary target on each: German translated, French not.
  WriteBytes(Folder / "main.c", "int main(void) { return 0; }\n");
  std::string Project = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"Sweep\" class=\"TDocument\" "
                        "version=\"6.2.21\">\n  <lang id=\"de\"/>\n  <lang id=\"fr\"/>\n";
  std::vector<std::string> Names;
  for (const TModuleCase& Case : ModuleCases) {
    const std::string Stem = fs::path(Case.File).stem().string();
    std::string File = Case.File;
    if (Case.MessageOutput) {
      WriteBytes(Folder / (Stem + ".mc"), Messages);
      const TProcessResult Made = RunProcess({Windmc, {Case.MessageOutput, "-b", Stem + ".mc"}, Folder, true, true});
      ASSERT_EQ(Made.ExitCode, 0) << Made.ErrorOutput;
      WriteBytes(Folder / (Stem + ".rc"), std::string(Script) + "1 MESSAGETABLE \"" + Stem + "_MSG00409.bin\"\n");
      const TProcessResult Compiled =
          RunProcess({Windres, {Stem + ".rc", "-O", "coff", "-o", Stem + ".o"}, Folder, true, true});
      ASSERT_EQ(Compiled.ExitCode, 0) << Compiled.ErrorOutput;
      const TProcessResult Linked =
          RunProcess({WindresPreprocessor, {"-o", Case.File, "main.c", Stem + ".o"}, Folder, true, true});
      ASSERT_EQ(Linked.ExitCode, 0) << Linked.ErrorOutput;
    } else {
      if (!fs::exists(WineModules / Case.File)) continue;
      // Under a name of its own: Wine gives its built-in module for a file of a built-in's name.
      File = "copy_" + File;
      fs::copy_file(WineModules / Case.File, Folder / File);
    }
    Names.push_back(File);
    Project += "  <target name=\"" + File + "\" class=\"TWindowsResourceBinaryTarget\" filename=\"" + File + "\"/>\n";
  }
  auto Document = LoadProject(Project + "</document>\n");
  // Every text is a row, also one without letters: the sweep is about the resources.
  Document->UseExcludedChars = false;
  std::vector<TWindowsResourceBinaryTarget*> Targets;
  for (int I = 0; I < static_cast<int>(Names.size()); ++I) {
    auto* Target = dynamic_cast<TWindowsResourceBinaryTarget*>(Document->GetTarget(I));
    ASSERT_NE(Target, nullptr);
    Target->SetOutputItems(TOutputItems{oiLocalizedFile, oiResourceFile});
    Targets.push_back(Target);
    // The project lists its targets in its own order.
    Names[I] = fs::path(ToSystemPath(Target->GetOriginalFileName())).filename().string();
  }
  ScanAll(*Document);
  std::vector<TProgramReading> Read;
  for (TWindowsResourceBinaryTarget* Target : Targets) {
    Read.push_back(ProgramReading(*Target));
    TranslateAll(*Target);
  }
  BuildDocument(*Document, nullptr, -1);
  EXPECT_EQ(Problems(), "");

  // Per module: the original, then German and French as a localized copy and as a resource DLL.
  enum { Original, CopyDe, DllDe, CopyFr, DllFr, Builds };
  std::vector<fs::path> Files;
  for (size_t M = 0; M < Targets.size(); ++M) {
    Files.push_back(Folder / Names[M]);
    for (const auto& [Mode, Lang] : {std::pair{oiLocalizedFile, 0}, std::pair{oiResourceFile, 0},
                                     std::pair{oiLocalizedFile, 1}, std::pair{oiResourceFile, 1}})
      Files.push_back(ToSystemPath(Targets[M]->OutputFileName(Mode, Document->GetLanguage(Lang))));
  }

  // The peer, once for every file; a resource DLL also loaded as a module.
  const fs::path Peer = Folder / "resource_dump.exe";
  const TProcessResult Compiled = RunProcess({WindresPreprocessor,
                                              {"-O2", "-municode", "-mconsole", DataPath("wine/resource_dump.c").string(),
                                               "-o", Peer.string(), "-lversion"},
                                              {},
                                              true,
                                              true});
  ASSERT_EQ(Compiled.ExitCode, 0) << "the peer does not compile: " << Compiled.ErrorOutput;
  std::vector<std::string> Arguments;
  for (size_t I = 0; I < Files.size(); ++I)
    Arguments.push_back((I % Builds == DllDe || I % Builds == DllFr ? "+" : "") + test::WinePath(Files[I]));
  const TProcessResult Result = test::RunUnderWine(Folder / "wine", Peer, Arguments);
  ASSERT_EQ(Result.ExitCode, 0) << Result.Output << Result.ErrorOutput;
  const std::vector<TWineModule> Wine = ParseWine(Result.Output, Files.size());
  // Without a display user32 makes no dialog: the peer says so, and reads the templates.
  if (const size_t Note = Result.Output.find("note "); Note != std::string::npos)
    std::cout << Result.Output.substr(Note, Result.Output.find('\n', Note) - Note) << "\n";

  int Resources = 0, Lines = 0, TranslatedLines = 0;
  const char* const BuiltKeys[] = {"040704e4", "040c04e4"};
  const char* const BuiltPairs[] = {"0x0407,0x04e4", "0x040c,0x04e4"};
  for (size_t M = 0; M < Targets.size(); ++M) {
    SCOPED_TRACE(Names[M]);
    const TWineModule& Base = Wine[M * Builds];
    ASSERT_EQ(Base.Loads, "load data ok\n") << Base.Raw;
    for (int B = CopyDe; B < Builds; ++B)
      EXPECT_EQ(Wine[M * Builds + B].Loads, B == DllDe || B == DllFr ? "load plain ok\nload data ok\n" : "load data ok\n")
          << Files[M * Builds + B];

    // Every resource Wine reads texts of is one the program reads.
    const TProgramReading& Program = Read[M];
    for (const TWineLine& Line : Base.Lines) {
      if (Line.Resource.rfind("accel ", 0) != 0 && Line.HasText && !Line.Text.empty()) {
        EXPECT_TRUE(Program.Texts.count(Line.Resource)) << "the program does not read " << Line.Resource;
      }
    }

    // Every resource the program read: the program's texts are those of one of the resource's
    // languages in Wine (the one the scan chose), which the builds write as the neutral one.
    // Built, German has each text translated and every other field as it was; French reads as
    // the original.
    for (const auto& [Resource, Texts] : Program.Texts) {
      SCOPED_TRACE(Resource);
      std::string Lang;
      for (const std::string& Candidate : LangsOf(Base, Resource))
        if (TextsOf(Base, Resource, Candidate) == Texts) Lang = Candidate;
      if (Resource == "version") {
        // The program reads the first string table only.
        std::vector<std::string> First;
        std::string Key;
        for (const TWineLine& Line : Base.Lines)
          if (Line.Resource == "version" && Line.Fields.rfind("version table ", 0) == 0) {
            const std::string Table = Line.Fields.substr(14, Line.Fields.find(' ', 14) - 14);
            if (Key.empty()) Key = Table;
            if (Table == Key && Line.HasText && !Line.Text.empty()) First.push_back(Line.Text);
          }
        std::sort(First.begin(), First.end());
        EXPECT_EQ(Joined(Texts), Joined(First)) << "the first string table";
      } else if (Lang.empty()) {
        const std::set<std::string> Langs = LangsOf(Base, Resource);
        ADD_FAILURE() << "the program reads\n" << Joined(Texts) << "where Wine reads\n"
                      << (Langs.empty() ? "nothing" : Joined(TextsOf(Base, Resource, *Langs.begin())));
        continue;
      }
      const auto Translated = Program.Translated.find(Resource);
      for (int B = CopyDe; B < Builds; ++B) {
        SCOPED_TRACE(Files[M * Builds + B].filename().string());
        const TWineModule& Built = Wine[M * Builds + B];
        const bool German = B == CopyDe || B == DllDe;
        std::vector<std::string> Expected;
        if (Resource == "version") {
          Expected = BuiltVersion(Base, BuiltKeys[German ? 0 : 1], BuiltPairs[German ? 0 : 1],
                                  German && Translated != Program.Translated.end() ? &Translated->second : nullptr);
        } else {
          EXPECT_EQ(LangsOf(Built, Resource), std::set<std::string>{"0"});
          Expected = LinesOf(Base, Resource, Lang, [&](const std::string& Text) {
            if (!German || Translated == Program.Translated.end()) return Text;
            const auto To = Translated->second.find(Text);
            if (To == Translated->second.end()) return Text;
            ++TranslatedLines;
            return To->second;
          });
          // A string translated as empty is no string: the block holds it as an empty entry.
          if (Resource.rfind("string ", 0) == 0)
            std::erase_if(Expected, [](const std::string& Line) { return Line.ends_with(" text="); });
        }
        EXPECT_EQ(Joined(LinesOf(Built, Resource, "0")), Joined(Expected));
        Lines += static_cast<int>(Expected.size());
      }
      ++Resources;
    }
    // Accelerators have no texts: every build reads as the original.
    std::set<std::string> Tables;
    for (const TWineLine& Line : Base.Lines)
      if (Line.Resource.rfind("accel ", 0) == 0) Tables.insert(Line.Resource);
    for (const std::string& Table : Tables)
      for (int B = CopyDe; B < Builds; ++B)
        EXPECT_EQ(Joined(LinesOf(Wine[M * Builds + B], Table, "")), Joined(LinesOf(Base, Table, "")))
            << Table << " in " << Files[M * Builds + B].filename();
  }
  std::cout << Targets.size() << " modules, " << Resources << " resources, " << Lines << " lines read in the builds, "
            << TranslatedLines << " of them translated\n";
  EXPECT_GT(TranslatedLines, 0);
}

}  // namespace ql::wintest
