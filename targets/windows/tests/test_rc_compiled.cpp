// Resource scripts against the modules windres compiles from them: each dialog the script reader
// makes equals the one the binary's reader makes of the compiled dialog, control by control (its
// component class, text, rectangle and properties), and gives the same texts to translate; the
// script comes back byte for byte from a build that translates nothing, and a translated build
// compiles to the translations. The cases name what they show; the sweep runs over the scripts
// that scripts/dialog-peer/make_sweep_scripts.py generates over every control statement and
// every style bit of each control class.
#include <algorithm>
#include <cstdio>
#include <map>

#include "core/file_utils.h"
#include "core/fonts.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "forms/rad_control.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

// The texts a node gives to translate: its string rows with a native text.
std::vector<TRow*> TextRows(const TNode& Node) {
  std::vector<TRow*> Rows;
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (dynamic_cast<const TStringLink*>(Row->GetLink()) && !Row->GetNative()->GetText().empty()) Rows.push_back(Row);
  }
  return Rows;
}

std::string Hex(uint32_t Value) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%X", Value);
  return Text;
}

// A text in a line of ASCII, every other character as its code.
std::string Shown(const WideString& Text) {
  std::string Out = "\"";
  for (const char16_t C : Text) {
    if (C < 0x20 || C == u'"' || C == u'\\' || C >= 0x7F) {
      char Code[8];
      std::snprintf(Code, sizeof Code, "\\u%04X", static_cast<unsigned>(C));
      Out += Code;
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out + "\"";
}

// Every line feed after no carriage return as CR LF: a script's line break, as the reader gives it.
WideString CrLf(const WideString& Text) {
  WideString Out;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == u'\n' && (I == 0 || Text[I - 1] != u'\r')) Out += u'\r';
    Out += Text[I];
  }
  return Out;
}

struct TControlLine {
  std::string Key;       // the name (generated names as "#") and the rectangle
  std::string TypeName;  // the statement of a script's control, the window class of a binary's
  WideString Text;   // line breaks as CR LF
  bool LineFeeds = false;  // the text had line feeds without a carriage return
  uint32_t Style = 0;  // the window style
  std::string Rest;  // class, rectangle, state and every other property
};

struct TDialogLines {
  std::string Header;
  int Texts = 0;
  std::vector<TControlLine> Controls;  // by key
};

// What a dialog is to the model: its header and its controls, with every property. Control names
// are left out where they are generated: a script names a control without an id by its statement,
// a binary by its class.
TDialogLines Describe(const TNode& Node, const TWinForm& Form) {
  TDialogLines Dialog;
  std::string Font = "none";
  if (Form.GetFontLink() && !Form.GetFontLink()->IsNull())
    if (const TValueFont* Native = Form.GetNativeFont())
      Font = WideToUtf8(Native->GetName()) + " " + std::to_string(Native->GetIntSize()) +
             (Native->GetStyle().Contains(fsBold) ? " bold" : "") +
             (Native->GetStyle().Contains(fsItalic) ? " italic" : "");
  Dialog.Header = "caption=" + Shown(CrLf(Form.GetDisplayText())) + " style=" + Hex(Form.Style) +
                  " exstyle=" + Hex(Form.ExStyle) + " font=" + Font + " rect=" + std::to_string(Form.GetLeft()) + "," +
                  std::to_string(Form.GetTop()) + "," + std::to_string(Form.GetClientWidth()) + "," +
                  std::to_string(Form.GetClientHeight());
  Dialog.Texts = static_cast<int>(TextRows(Node).size());
  for (int I = 0; I < Form.GetChildCount(); ++I) {
    const TRadControl* Control = Form.GetControl(I);
    if (!Control) continue;
    TControlLine Line;
    const WideString Name = Control->GetNameField();
    const std::string Rect = std::to_string(Control->GetLeft()) + "," + std::to_string(Control->GetTop()) + "," +
                             std::to_string(Control->GetWidth()) + "," + std::to_string(Control->GetHeight());
    Line.Key = (Name.rfind(u"#", 0) == 0 ? std::string("#") : WideToUtf8(Name)) + " " + Rect;
    Line.TypeName = Control->GetTypeName();
    Line.Text = CrLf(Control->GetDisplayText());
    Line.LineFeeds = Line.Text != Control->GetDisplayText();
    Line.Rest = std::string(Control->ClassName()) + " rect=" + Rect + (Control->GetEnabled() ? "" : " disabled");
    Line.Style = Control->GetWindowStyle();
    for (int P = 0; P < Control->GetPropertyCount(); ++P) {
      const TProperty* Property = Control->GetProperty(P);
      if (Property->GetName() == u"WindowStyle") continue;
      Line.Rest += " " + WideToUtf8(Property->GetName()) + "=" + WideToUtf8(Property->GetText());
    }
    Dialog.Controls.push_back(Line);
  }
  std::sort(Dialog.Controls.begin(), Dialog.Controls.end(),
            [](const TControlLine& A, const TControlLine& B) { return A.Key < B.Key; });
  return Dialog;
}

std::string Full(const TControlLine& Line) {
  char Style[16];
  std::snprintf(Style, sizeof Style, "0x%08x", Line.Style);
  return Line.Key + " " + Line.Rest + " style=" + Style + " text=" + Shown(Line.Text);
}

WideString Upper(WideString Text) {
  for (char16_t& C : Text)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - u'a' + u'A');
  return Text;
}

// Where windres writes what the reader deliberately does not, with the reason (named in the
// README); nullptr for any other difference.
const char* KnownDifference(const TControlLine& Script, const TControlLine& Binary) {
  if (Script.Key != Binary.Key) return nullptr;
  if (Script.TypeName == "PUSHBOX" && (Script.Style & 0xF) == 0xA && Binary.Style == (Script.Style & ~0xFu) + 0xC &&
      Script.Rest == Binary.Rest)
    return "windres writes no text for PUSHBOX (and type 0xC for BS_PUSHBOX)";
  if (Script.Style != Binary.Style || Script.Rest != Binary.Rest) return nullptr;
  if (Script.TypeName == "USERBUTTON" && Upper(Script.Text) == Binary.Text)
    return "windres writes a USERBUTTON's text in capitals";
  return nullptr;
}

struct TComparison {
  int Controls = 0;
  int Same = 0;
  std::map<std::string, int> Explained;  // by reason
  std::vector<std::string> Unexplained;
};

void CompareDialog(const std::string& Name, const TDialogLines& Script, const TDialogLines& Binary,
                   TComparison& Result) {
  int ExplainedTexts = 0;
  const size_t Count = std::max(Script.Controls.size(), Binary.Controls.size());
  for (size_t I = 0; I < Count; ++I) {
    ++Result.Controls;
    const TControlLine* A = I < Script.Controls.size() ? &Script.Controls[I] : nullptr;
    const TControlLine* B = I < Binary.Controls.size() ? &Binary.Controls[I] : nullptr;
    if (A && B && A->Key == B->Key && A->Style == B->Style && A->Rest == B->Rest && A->Text == B->Text) {
      if (B->LineFeeds && !A->LineFeeds)
        ++Result.Explained["a line break reads as CR LF, where windres compiles a line feed alone"];
      else
        ++Result.Same;
      continue;
    }
    if (const char* Reason = A && B ? KnownDifference(*A, *B) : nullptr) {
      ++Result.Explained[Reason];
      ExplainedTexts += (A->Text.empty() ? 0 : 1) - (B->Text.empty() ? 0 : 1);
      continue;
    }
    Result.Unexplained.push_back("dialog " + Name + "\n  script: " + (A ? Full(*A) : "<none>") +
                                 "\n  binary: " + (B ? Full(*B) : "<none>"));
  }
  if (Script.Header != Binary.Header || Script.Texts != Binary.Texts + ExplainedTexts)
    Result.Unexplained.push_back("dialog " + Name + "\n  script: " + Script.Header + " texts=" +
                                 std::to_string(Script.Texts) + "\n  binary: " + Binary.Header +
                                 " texts=" + std::to_string(Binary.Texts));
}

}  // namespace

class RcCompiled : public WinTest {
 protected:
  // Compiles the script with windres into a module beside it and scans both; false when a tool
  // is missing (Missing says which) or windres refused the script.
  bool ScanBoth(const fs::path& Script) {
    Missing = MissingResourceCompiler();
    if (!Missing.empty()) return false;
    const fs::path Module = fs::path(Script).replace_extension(".dll");
    if (!CompileResourceScript(Script, Module)) return false;
    ScriptDocument = NewDocument();
    ScriptTarget = AddTarget<TWinRcTarget>(*ScriptDocument, Script);
    ScanAll(*ScriptDocument);
    BinaryDocument = NewDocument();
    BinaryTarget = AddTarget<TWindowsResourceBinaryTarget>(*BinaryDocument, Module);
    ScanAll(*BinaryDocument);
    return true;
  }

  std::unique_ptr<TDocument> NewDocument() {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    Document->AddLanguageById("de");
    return Document;
  }

  // Every dialog of the script and of the module, by name.
  template <class N>
  static std::map<std::string, const N*> DialogNodes(const TNode& Target) {
    std::map<std::string, const N*> Nodes;
    if (const TNode* Folder = Target.FindNode(u"Dialogs", nullptr, false))
      for (int I = 0; I < Folder->GetNodeCount(); ++I)
        if (auto* Node = dynamic_cast<const N*>(Folder->GetNode(I))) Nodes[WideToUtf8(Node->GetNameField())] = Node;
    return Nodes;
  }

  TComparison Compare() const {
    TComparison Result;
    const auto Script = DialogNodes<TWinRcDialogNode>(*ScriptTarget);
    const auto Binary = DialogNodes<TWinBinaryDialogNode>(*BinaryTarget);
    for (const auto& [Name, Node] : Script) {
      const auto Found = Binary.find(Name);
      if (Found == Binary.end()) {
        Result.Unexplained.push_back("dialog " + Name + " is not in the module");
        continue;
      }
      CompareDialog(Name, Describe(*Node, Node->GetForm()), Describe(*Found->second, Found->second->GetForm()), Result);
    }
    for (const auto& [Name, Node] : Binary)
      if (!Script.count(Name)) Result.Unexplained.push_back("dialog " + Name + " is not in the script");
    return Result;
  }

  int ScriptTexts() const {
    int Count = 0;
    for (const auto& [Name, Node] : DialogNodes<TWinRcDialogNode>(*ScriptTarget))
      Count += static_cast<int>(TextRows(*Node).size());
    return Count;
  }

  fs::path BuiltScript() const {
    return ToSystemPath(ScriptTarget->GetLocalizedFile().GetLocalizedFileName(
        ScriptTarget->FileName, ScriptDocument->GetLanguage(0), false));
  }

  std::string Missing;
  std::unique_ptr<TDocument> ScriptDocument, BinaryDocument;
  TWinRcTarget* ScriptTarget = nullptr;
  TWindowsResourceBinaryTarget* BinaryTarget = nullptr;
};

// The header of most cases, which the reader has always read as the compiler does.
constexpr const char* CaseHeader = "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU\r\nCAPTION \"Case\"\r\n";

// One dialog's controls, the texts to translate the compiled dialog has (its caption with them).
struct TCompiledCase {
  const char* Name;
  const char* Controls;  // the statements between BEGIN and END
  int Texts;
  const char* Header = CaseHeader;
  const char* Keyword = "DIALOG";
};

class RcCompiledCases : public RcCompiled, public ::testing::WithParamInterface<TCompiledCase> {};

TEST_P(RcCompiledCases, ScriptReadsAsTheCompiledDialog) {
  const TCompiledCase& Case = GetParam();
  const std::string Source = std::string("#include <windows.h>\r\n100 ") + Case.Keyword + " 0, 0, 200, 120\r\n" +
                             Case.Header + "BEGIN\r\n" + Case.Controls + "END\r\n";
  const fs::path Script = Folder / "case.rc";
  WriteBytes(Script, Source);
  if (!ScanBoth(Script)) {
    if (!Missing.empty()) GTEST_SKIP() << Missing;
    FAIL() << "windres refused the case";
  }
  EXPECT_EQ(Problems(), "");
  const TComparison Result = Compare();
  for (const std::string& Difference : Result.Unexplained) ADD_FAILURE() << Difference;
  EXPECT_TRUE(Result.Explained.empty());
  EXPECT_EQ(ScriptTexts(), Case.Texts);

  // Built untranslated, the script comes back byte for byte.
  BuildDocument(*ScriptDocument, ScriptTarget, 0);
  EXPECT_EQ(ReadBytes(BuiltScript()), Source);

  // Translated, each text is written so that the compiler reads the translation.
  const TNode* Node = DialogNodes<TWinRcDialogNode>(*ScriptTarget).at("100");
  std::vector<WideString> Expected;
  for (TRow* Row : TextRows(*Node)) {
    const WideString Translation = u"\u00dc\"\\\t" + Row->GetNative()->GetText();
    testrows::Translate(Row, 0, Translation);
    Expected.push_back(Translation);
  }
  BuildDocument(*ScriptDocument, ScriptTarget, 0);
  EXPECT_EQ(Problems(), "");
  const fs::path Built = Folder / "built.rc";
  fs::copy_file(BuiltScript(), Built);
  const fs::path Module = Folder / "built.dll";
  ASSERT_TRUE(CompileResourceScript(Built, Module)) << ReadBytes(Built);
  auto Document = NewDocument();
  auto* Compiled = AddTarget<TWindowsResourceBinaryTarget>(*Document, Module);
  ScanAll(*Document);
  std::vector<WideString> Read;
  for (const TRow* Row : TextRows(*DialogNodes<TWinBinaryDialogNode>(*Compiled).at("100")))
    Read.push_back(CrLf(Row->GetNative()->GetText()));
  std::sort(Expected.begin(), Expected.end());
  std::sort(Read.begin(), Read.end());
  EXPECT_EQ(Read, Expected) << ReadBytes(Built);
}

const TCompiledCase CompiledCases[] = {
    // The statements that check boxes and radio buttons are written with today.
    {"AutoCheckBox", "  AUTOCHECKBOX \"&Remember me\", 101, 7, 7, 100, 10\r\n  PUSHBUTTON \"OK\", 1, 7, 30, 50, 14\r\n", 3},
    {"AutoRadioButtons",
     "  AUTORADIOBUTTON \"&One\", 101, 7, 7, 100, 10, WS_GROUP\r\n  AUTORADIOBUTTON \"&Two\", 102, 7, 20, 100, 10\r\n",
     3},
    {"Auto3StateAndState3", "  AUTO3STATE \"&Maybe\", 101, 7, 7, 100, 10\r\n  STATE3 \"&Perhaps\", 102, 7, 20, 100, 10\r\n", 3},
    {"CheckBoxStatementsWithStyles",
     "  AUTOCHECKBOX \"Left\", 101, 7, 7, 100, 10, BS_LEFTTEXT | NOT WS_TABSTOP\r\n"
     "  CHECKBOX \"Push\", 102, 7, 20, 100, 10, BS_PUSHLIKE | BS_MULTILINE\r\n"
     "  RADIOBUTTON \"Check\", 103, 7, 33, 100, 10, BS_CHECKBOX\r\n",
     4},
    {"EditStatementsOfPenWindows",
     "  BEDIT \"b\", 101, 7, 7, 100, 10\r\n  HEDIT \"h\", 102, 7, 20, 100, 10\r\n  IEDIT \"i\", 103, 7, 33, 100, 10\r\n", 4,
     CaseHeader, "DIALOGEX"},
    // L"..." texts, a space inside one too: the operands after them stay where they are.
    {"WideTextWithSpace",
     "  LTEXT L\"\\x6587\\x4ef6 \\x00f6ffnen\", 101, 7, 7, 100, 10\r\n  PUSHBUTTON \"OK\", 1, 7, 30, 50, 14\r\n", 3},
    {"WideTextsMixed", "  LTEXT \"Datei: \" L\"\\x6587\", 101, 7, 7, 100, 10\r\n  LTEXT l\"x\", 102, 7, 20, 100, 10\r\n", 3},
    // Escapes as the compiler reads them.
    {"OctalEscapes", "  LTEXT \"f\\374r \\344\", 101, 7, 7, 100, 10\r\n", 2},
    {"Backslashes", "  LTEXT \"C:\\\\Documents\\\\\", 101, 7, 7, 100, 10\r\n", 2},
    {"HexEscapes", "  LTEXT \"\\x41\\xe9\\x80\", 101, 7, 7, 100, 10\r\n", 2},
    {"Quotes", "  LTEXT \"say \"\"hi\"\"\", 101, 7, 7, 100, 10\r\n  LTEXT \"say \\\"ho\\\"\", 102, 7, 20, 100, 10\r\n", 3},
    {"TextEndsAtNul", "  LTEXT \"shown\\0hidden\", 101, 7, 7, 100, 10\r\n", 2},
    {"AdjacentStrings", "  LTEXT \"one \" \"two\", 101, 7, 7, 100, 10\r\n  LTEXT \"three\", 102, 7, 20, 100, 10\r\n", 3},
    // Operands the statements may leave out or add.
    {"IconWithoutSize", "  ICON \"APPICON\", 101, 7, 7\r\n  LTEXT \"After\", 102, 40, 7, 100, 10\r\n", 3},
    {"HelpIdsAndControlData",
     "  LTEXT \"Help\", 101, 7, 7, 100, 10, SS_CENTER, WS_EX_STATICEDGE, 55\r\n"
     "  CONTROL \"Data\", 102, \"static\", SS_RIGHT, 7, 20, 100, 10, 0, 56\r\n  BEGIN\r\n    1, \"x\"\r\n  END\r\n"
     "  LTEXT \"After\", 103, 7, 33, 100, 10\r\n",
     4, CaseHeader, "DIALOGEX"},
    {"NumbersAreNoTexts",
     "  CONTROL 2, 101, \"static\", SS_ICON, 7, 7, 20, 20\r\n  LTEXT 7, 102, 40, 7, 20, 20\r\n"
     "  CONTROL \"2\", 103, \"static\", SS_ICON, 70, 7, 20, 20\r\n",
     1},
    {"ClassByNumber", "  CONTROL \"Check\", 101, 0x80, BS_AUTOCHECKBOX, 7, 7, 100, 10\r\n", 2},
    // Dialog headers as the compiler makes them.
    {"CaptionWithoutWsCaption", "  LTEXT \"x\", 101, 7, 7, 100, 10\r\n", 2, "STYLE WS_POPUP\r\nCAPTION \"Case\"\r\n"},
    {"CaptionEscapes", "  LTEXT \"x\", 101, 7, 7, 100, 10\r\n", 2,
     "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU\r\nCAPTION \"C:\\\\Temp \\374\" L\"\\x6587\"\r\n"},
    {"StyleWithoutDefault", "  LTEXT \"x\", 101, 7, 7, 100, 10\r\n", 1, "STYLE WS_POPUP | NOT WS_SYSMENU\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RcCompiledCases, ::testing::ValuesIn(CompiledCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The sweep: every control statement windres knows in each of its forms, texts with every escape,
// and every style bit of each control class. Differences fail, but for those the README names.
TEST_F(RcCompiled, SweepOverEveryStatementAndStyle) {
  const fs::path Python = "/usr/bin/python3";
  if (!fs::exists(Python)) GTEST_SKIP() << "python3 is not installed";
  if (const std::string Tools = MissingResourceCompiler(); !Tools.empty()) GTEST_SKIP() << Tools;
  const fs::path Scripts = Folder / "sweep";
  const TProcessResult Made = RunProcess({Python, {QL_SWEEP_GENERATOR, Scripts.string()}, {}, true, true});
  ASSERT_EQ(Made.ExitCode, 0) << Made.ErrorOutput;
  TComparison Total;
  int Texts = 0;
  for (const char* Name : {"statements", "texts", "styles"}) {
    SCOPED_TRACE(Name);
    const fs::path Script = Scripts / (std::string(Name) + ".rc");
    ASSERT_TRUE(ScanBoth(Script)) << Missing;
    EXPECT_EQ(Problems(), "");
    const TComparison Result = Compare();
    Total.Controls += Result.Controls;
    Total.Same += Result.Same;
    for (const auto& [Reason, Count] : Result.Explained) Total.Explained[Reason] += Count;
    for (const std::string& Difference : Result.Unexplained) ADD_FAILURE() << Difference;
    Texts += ScriptTexts();
    BuildDocument(*ScriptDocument, ScriptTarget, 0);
    EXPECT_EQ(ReadBytes(BuiltScript()), ReadBytes(Script)) << "the untranslated build changed " << Name;
    Task->ClearLog();
  }
  std::string Explained;
  for (const auto& [Reason, Count] : Total.Explained) Explained += "\n  " + std::to_string(Count) + " " + Reason;
  std::cout << "resource-script sweep: " << Total.Controls << " controls, " << Total.Same << " the same, " << Texts
            << " texts to translate; explained:" << Explained << "\n";
  EXPECT_GT(Total.Controls, 1000);
}

}  // namespace ql::wintest
