// Designer-source scanners: the component trees, source-only property values and namespaces read
// from C#, Visual Basic and Delphi designer sources and from ".resx" meta entries; designer
// sources in the shape Visual Studio writes (the C# one compiled by Mono's mcs); and a form
// built from its resource and designer source.
#include <cctype>
#include <fstream>
#include <sstream>

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "net_db_test_support.h"
#include "forms/rad_component.h"
#include "targets/dotnet-java-data/net_designer_scanner.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

// Options are a set of bits indexed by the nbo constants, so clearing one bit keeps every other
// default. The form test below only scans, and it takes this value before ScanAll.
constexpr TNetBuildOptions NoCompile = DefaultNetBuildOptions & ~(1u << nboCompileResource);

// "name:Type(child:Type ...)" of every root, separated by spaces.
void DumpComponent(const TNetComponent& C, std::string& Out) {
  // A component without children returns before the parentheses are written, so a leaf reads
  // "label1:Type" and a parent "panel1:Type(button1:Type)". Children are written in GetChild
  // order, which makes the order of siblings part of each expectation.
  Out += C.Name + ":" + C.TypeName;
  if (!C.Count()) return;
  Out += "(";
  for (int I = 0; I < C.Count(); ++I) {
    if (I) Out += " ";
    DumpComponent(*C.GetChild(I), Out);
  }
  Out += ")";
}

// Walks only what the scanner lists at the top level. A component that was given a parent appears
// inside that parent's parentheses and not a second time as a root, so one string checks both
// membership and nesting.
std::string Tree(const TNetScanner& S) {
  std::string Out;
  for (int I = 0; I < S.GetComponentCount(); ++I) {
    if (I) Out += " ";
    DumpComponent(*S.GetComponent(I), Out);
  }
  return Out;
}

// "component.property=kind:text", one per line; kind c colour, i integer, b boolean.
std::string Values(const TNetScanner& S) {
  std::string Out;
  for (int I = 0; I < S.GetPropertyCount(); ++I) {
    TNetSourceProperty& P = *S.GetProperty(I);
    // A kind outside the three known ones is written as "?", so it shows up as a difference in the
    // compared text. A property of the form itself has an empty component name, and its line
    // therefore starts with the dot, as in ".BackColor=c:16775408".
    const char Kind = P.Kind == nvkColor ? 'c' : P.Kind == nvkInteger ? 'i' : P.Kind == nvkBoolean ? 'b' : '?';
    Out += WideToUtf8(P.ComponentName) + "." + P.GetNameField() + "=" + Kind + ":" + WideToUtf8(P.Text) + "\n";
  }
  return Out;
}

// Only ">" in names is escaped; values and other special characters go in as given, so callers
// must pass text that is already valid XML. ">>button1.Name" becomes "&gt;&gt;button1.Name".
std::string ResxWithMeta(const std::vector<std::pair<std::string, std::string>>& Entries) {
  std::string Text = "<root><resheader name=\"version\"><value>2.0</value></resheader>";
  for (const auto& [Name, Value] : Entries) {
    std::string Escaped = Name;
    // The search resumes at the replaced position. The inserted "&gt;" holds no ">" itself, so the
    // loop ends after the last original one.
    for (size_t At = 0; (At = Escaped.find('>', At)) != std::string::npos;) Escaped.replace(At, 1, "&gt;");
    Text += "<data name=\"" + Escaped + "\"><value>" + Value + "</value></data>";
  }
  return Text + "</root>";
}

// Written with its assembly, as meta entries hold it. The expected trees show just the part before
// the first comma, so the scanner has to cut the rest off.
constexpr const char* Button = "System.Windows.Forms.Button, System.Windows.Forms, Version=2.0.0.0, Culture=neutral";

}  // namespace

class NetDesignerScanners : public NetDbTest {
 protected:
  // Writes the source into the test's folder, parses the resource text and scans the one with the
  // other. Language indexes Extensions, so it must be 0 to 4; 0 stands for a resource without
  // designer source and asks CreateNetScanner for the scanner that reads the meta entries.
  std::unique_ptr<TNetScanner> ScanText(int Language, const std::string& Source, const std::string& Resx,
                                        bool StopAfterNamespace = false) {
    static const char* const Extensions[] = {"", ".cs", ".vb", ".jsl", ".pas"};
    const std::string Name = std::string("Form1") + Extensions[Language];
    WriteBytes(Folder / Name, Source);
    // Replaces the tree of the previous call, which is freed here. Tests that scan several times
    // therefore finish with one scanner before they ask for the next.
    Parsed = std::make_unique<TParsed>(Resx);
    auto Scanner = CreateNetScanner(Language, Language != 0);
    // Has to be set before Scan, which does the whole reading in one call.
    Scanner->StopAfterNamespace = StopAfterNamespace;
    Scanner->Scan(InFolder(Name), &Parsed->Root());
    return Scanner;
  }

  // Held by the fixture because ScanText hands out a scanner that was given a pointer to this
  // tree's root, and the tree would otherwise end with the call.
  std::unique_ptr<TParsed> Parsed;
};

// Each row is one small source with its meta entries and the three results expected from it: the
// component tree, the property values and the namespace. A new rule of the scanners is best
// covered by a new row.
TEST_F(NetDesignerScanners, SourcesGiveTreesValuesAndNamespaces) {
  const std::string Fields3 =
      "private System.Windows.Forms.Panel panel1;\nprivate System.Windows.Forms.Button button1;\n"
      "private System.Windows.Forms.Label label1;\n";
  // A C# field counts as a component only when a ">>name.Name" or ">>name.Type" entry exists for
  // it. These entries admit the three fields of Fields3, so the rows that use them test nesting
  // alone.
  const std::vector<std::pair<std::string, std::string>> Meta3 = {
      {">>panel1.Name", "panel1"}, {">>button1.Name", "button1"}, {">>label1.Name", "label1"}};
  const struct {
    const char* Name;
    int Language;
    std::string Source;
    // Left empty for Visual Basic and Delphi, whose fields are taken without any meta entry. For
    // language 0 these entries are all there is to read, and the nesting then comes from the
    // ".Parent" ones; a parent that is not known leaves the component at the top level.
    std::vector<std::pair<std::string, std::string>> Meta;
    // Adding to the form leaves the tree as it is, adding to an unknown container takes the
    // component out, and an addition that would make a component its own ancestor is ignored. In
    // the loop row button1 stays under panel1, and neither panel1 nor button1 itself goes into
    // button1.
    const char* Tree;
    // Colours are decimal with red in the lowest byte: FromArgb(255, 128, 0) gives 255 + 128 * 256
    // = 33023. An unknown colour name gives 16777215, white, and an unknown system colour
    // -2147483633, the value of Control. Transparent is no colour here but a boolean property of
    // its own.
    const char* Values;
    // A trailing comment is cut off even when it touches the name, so "App.Forms// the forms"
    // gives "App.Forms".
    const char* Namespace;
  } Cases[] = {
      {"CSharpFieldNeedsAMetaEntry", 1,
       "\tprivate System.Windows.Forms.Button button1;\nprivate System.Windows.Forms.Button button2;\n"
       "private System.Windows.Forms.Button button3;\nprivate System.ComponentModel.IContainer components = null;\n",
       {{">>button1.Name", "button1"}, {">>button3.Type", Button}, {">>button2.Text", "x"}},
       "button1:System.Windows.Forms.Button button3:System.Windows.Forms.Button", "", ""},
      {"CSharpShortTypeTakesTheMetaType", 1, "private Button button1;\nprivate Label label1;\n",
       {{">>button1.Type", Button}, {">>label1.Name", "label1"}},
       "button1:System.Windows.Forms.Button label1:Label", "", ""},
      {"CSharpAddRangeOnAPanelJoinsLines", 1,
       Fields3 + "this.panel1.Controls.AddRange(new System.Windows.Forms.Control[] {\n\t\t\t\tthis.button1,\n"
                 "\t\t\t\tthis.label1});\n",
       Meta3, "panel1:System.Windows.Forms.Panel(button1:System.Windows.Forms.Button label1:System.Windows.Forms.Label)",
       "", ""},
      {"CSharpAddRangeOnTheFormChangesNothing", 1,
       Fields3 + "this.Controls.AddRange(new System.Windows.Forms.Control[] {this.button1, this.panel1});\n"
                 "this.Controls.Add(this.label1);\n",
       Meta3, "panel1:System.Windows.Forms.Panel button1:System.Windows.Forms.Button label1:System.Windows.Forms.Label",
       "", ""},
      {"CSharpFieldsAfterInitializeComponent", 1,
       "this.panel1.Controls.Add(this.button1);\npanel1.Controls.Add(label1);\n" + Fields3, Meta3,
       "panel1:System.Windows.Forms.Panel(button1:System.Windows.Forms.Button label1:System.Windows.Forms.Label)",
       "", ""},
      {"CSharpUnknownContainerTakesTheComponentOut", 1,
       Fields3 + "this.tabPage9.Controls.Add(this.button1);\n", Meta3,
       "panel1:System.Windows.Forms.Panel label1:System.Windows.Forms.Label", "", ""},
      {"CSharpLoopIsRefused", 1,
       Fields3 + "this.panel1.Controls.Add(this.button1);\nthis.button1.Controls.Add(this.panel1);\n"
                 "this.button1.Controls.Add(this.button1);\n",
       Meta3, "panel1:System.Windows.Forms.Panel(button1:System.Windows.Forms.Button) label1:System.Windows.Forms.Label",
       "", ""},
      {"CSharpMainViewBelongsToTheGrid", 1,
       "private DevExpress.XtraGrid.GridControl grid;\nprivate DevExpress.XtraGrid.Views.Grid.GridView view;\n"
       "this.grid.MainView = this.view;\n",
       {{">>grid.Name", "grid"}, {">>view.Name", "view"}},
       "grid:DevExpress.XtraGrid.GridControl(view:DevExpress.XtraGrid.Views.Grid.GridView)", "", ""},
      {"CSharpComments", 1,
       "/* moved */ private System.Windows.Forms.Button button1;\n"
       "  // private System.Windows.Forms.Button button2;\n"
       "/* unclosed private System.Windows.Forms.Button button3;\n",
       {{">>button1.Name", ""}, {">>button2.Name", ""}, {">>button3.Name", ""}},
       "button1:System.Windows.Forms.Button", "", ""},
      {"CSharpColoursAndStyles", 1,
       "this.label1.BackColor = System.Drawing.Color.FromArgb(((int)(((byte)(255)))), ((int)(((byte)(128)))), "
       "((int)(((byte)(0)))));\n"
       "this.label2.BackColor = System.Drawing.Color.Transparent;\n"
       "this.label3.ForeColor = System.Drawing.Color.Navy;\n"
       "this.label4.ForeColor = System.Drawing.Color.Ultramarine;\n"
       "this.button1.BackColor = System.Drawing.SystemColors.ControlDark;\n"
       "this.button2.BackColor = System.Drawing.SystemColors.Plaid;\n"
       "this.listView1.View = System.Windows.Forms.View.Details;\n"
       "this.listView2.View = System.Windows.Forms.View.List;\n"
       "this.FormBorderStyle = System.Windows.Forms.FormBorderStyle.FixedDialog;\n"
       "this.BackColor = System.Drawing.Color.AliceBlue;\n"
       "this.panel1.Name = \"panel1\";\n"
       "this.label5.BackColor = System.Drawing.Color.FromArgb(12);\n",
       {},
       "",
       "label1.BackColor=c:33023\nlabel2.Transparent=b:1\nlabel3.ForeColor=c:8388608\n"
       "label4.ForeColor=c:16777215\nbutton1.BackColor=c:-2147483632\nbutton2.BackColor=c:-2147483633\n"
       "listView1.View=i:3\nlistView2.View=i:2\n.FormBorderStyle=i:3\n.BackColor=c:16775408\n"
       "label5.BackColor=c:12\n",
       ""},
      {"CSharpNamespace", 1, "using System;\nnamespace App.Forms// the forms\n{\n", {}, "", "", "App.Forms"},
      {"VisualBasicFieldsAndNesting", 2,
       "Namespace Acme.Forms 'all forms\n"
       "Me.Panel1.Controls.AddRange(New System.Windows.Forms.Control() {Me.Button1, Me.Label1})\n"
       "ME.Panel1.Controls.Add(ME.Label2)\n"
       "Friend WithEvents Panel1 As System.Windows.Forms.Panel\n"
       "    Friend WithEvents Button1 As System.Windows.Forms.Button\n"
       "Private WithEvents Label1 As System.Windows.Forms.Label\n"
       "Friend WithEvents Label2 As System.Windows.Forms.Label\n"
       "// Friend WithEvents Label3 As System.Windows.Forms.Label\n"
       "Me.Panel1.BackColor = System.Drawing.Color.Red\n",
       {},
       "Panel1:System.Windows.Forms.Panel(Button1:System.Windows.Forms.Button Label1:System.Windows.Forms.Label "
       "Label2:System.Windows.Forms.Label)",
       "", "Acme.Forms"},
      {"DelphiRegionsAndSections", 4,
       "unit WinForm;\n\ninterface\n\ntype\n  TWinForm = class(System.Windows.Forms.Form)\n"
       "  {$REGION 'Designer Managed Code'}\n  strict private\n"
       "    Panel1: System.Windows.Forms.Panel;\n    Button1: System.Windows.Forms.Button;\n"
       "    Label1: System.Windows.Forms.Label;\n    procedure InitializeComponent;\n  {$ENDREGION}\n"
       "  private\n    Label9: System.Windows.Forms.Label;\n  end;\n\nimplementation\n\n"
       "{$REGION 'Windows Form Designer generated code'}\nprocedure TWinForm.InitializeComponent;\nbegin\n"
       "  { moved by hand } Self.PANEL1.Controls.Add(Self.button1);\n"
       "  Self.Panel1.Controls.AddRange(TArrayOfControl.Create(\n    Self.Label1));\n"
       "end;\n{$ENDREGION}\n"
       "procedure TWinForm.Other;\nbegin\n  Self.Controls.Add(Self.Panel1);\nend;\n",
       {},
       "Panel1:System.Windows.Forms.Panel(Button1:System.Windows.Forms.Button Label1:System.Windows.Forms.Label)",
       "", ""},
      {"ResxMetaEntries", 0, "",
       {{">>$this.Type", "System.Windows.Forms.Form, System.Windows.Forms"},
        {">>button1.Type", Button},
        {">>button1.Parent", "panel1"},
        {">>panel1.Type", "System.Windows.Forms.Panel, System.Windows.Forms"},
        {">>panel1.Parent", "$this"},
        {">>label1.Type", "System.Windows.Forms.Label, System.Windows.Forms"},
        {">>label1.Parent", "nowhere"}},
       "panel1:System.Windows.Forms.Panel(button1:System.Windows.Forms.Button) label1:System.Windows.Forms.Label", "",
       ""},
  };
  // The checks in the loop are EXPECT ones, so a failing row is reported under its name and the
  // remaining rows still run.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const auto Scanner = ScanText(Case.Language, Case.Source, ResxWithMeta(Case.Meta));
    EXPECT_EQ(Tree(*Scanner), Case.Tree);
    EXPECT_EQ(Values(*Scanner), Case.Values);
    EXPECT_EQ(WideToUtf8(Scanner->Namespace), Case.Namespace);
  }
}

TEST_F(NetDesignerScanners, LookUpsAndChoice) {
  // The button has both a field and a meta entry and would be read as a component in a full scan.
  // An empty component list can thus only come from the stop after the namespace line.
  const auto CSharp = ScanText(1, "namespace A\nprivate System.Windows.Forms.Button button1;\n",
                               ResxWithMeta({{">>button1.Name", ""}}), true);
  EXPECT_EQ(WideToUtf8(CSharp->Namespace), "A");
  EXPECT_EQ(CSharp->GetComponentCount(), 0) << "reading stops at the namespace";
  // An index past the end answers null instead of failing, and with nothing read even index 0 is
  // past the end.
  EXPECT_EQ(CSharp->GetComponent(0), nullptr);
  EXPECT_EQ(CSharp->GetProperty(0), nullptr);

  const auto Delphi = ScanText(4, "interface\n{$REGION 'x'}\nButton1: System.Windows.Forms.Button;\n{$ENDREGION}\n", "<root/>");
  EXPECT_NE(Delphi->FindComponent("BUTTON1"), nullptr) << "Delphi names ignore case";
  // After the scan Current still points at the component read last, here the only one.
  EXPECT_EQ(Delphi->Current, Delphi->FindComponent("Button1"));
  // The language itself ignores case, but the lookup does not: a Visual Basic name has to be given
  // exactly as the source spells it.
  const auto VisualBasic = ScanText(2, "Friend WithEvents Button1 As System.Windows.Forms.Button\n", "<root/>");
  EXPECT_EQ(VisualBasic->FindComponent("button1"), nullptr) << "other names are exact";

  // The line needs an owner in front of the collection, and the collection has to be one that
  // nests components: controls, columns or menu items.
  for (const char* Line : {"this.panel1.Controls.Add(this.b);", "x.Columns.AddRange(y)", "m.MenuItems.Add(z)"})
    EXPECT_TRUE(TNetScanner::IsAddLine(Line)) << Line;
  // Refused in turn for the call to Remove, for the collection Items, and for the missing owner
  // before "Controls".
  for (const char* Line : {"this.Controls.Remove(b);", "this.Items.Add(b);", "Controls.Add(b)"})
    EXPECT_FALSE(TNetScanner::IsAddLine(Line)) << Line;

  EXPECT_NE(dynamic_cast<TCSharpAndJavaScanner*>(CreateNetScanner(3, true).get()), nullptr) << "J#";
  // Without designer source the language does not matter: even Visual Basic gets the scanner that
  // reads the meta entries.
  EXPECT_NE(dynamic_cast<TResxNetScanner*>(CreateNetScanner(2, false).get()), nullptr) << "no designer source";
  try {
    CreateNetScanner(5, true);
    // Reached only when nothing was thrown. It records a failure without throwing, so the handler
    // below is not entered by mistake.
    ADD_FAILURE() << "no scanner for language 5";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u".NET source code scanner not implemented");
  }
  // The first scan reads an empty source that does exist; the second names a file that was never
  // written and must end in an exception, not in an empty result.
  EXPECT_THROW(ScanText(1, "", "<root/>")->Scan(InFolder("Missing.cs"), nullptr), Exception);
}

// Both lookups answer an empty optional for a name they do not know, which keeps "unknown" apart
// from a colour whose value is 0. Names are matched with their case, so "aliceblue" is unknown.
TEST(NetDesignerColours, NamedAndSystemColours) {
  const struct {
    const char* Name;
    // The bytes stand in the order blue, green, red, the reverse of web notation: AliceBlue is
    // F0F8FF on the web and 0xFFF8F0 here.
    std::optional<TColor> Named;
    // The top bit marks a system colour and the low byte is its index, so ScrollBar with index 0
    // is 0x80000000 and Control with index 15 is 0x8000000F.
    std::optional<TColor> System;
  } Cases[] = {
      {"AliceBlue", 0xFFF8F0, std::nullopt}, {"Red", 0x0000FF, std::nullopt},
      {"YellowGreen", 0x32CD9A, std::nullopt}, {"Gray", 0x808080, std::nullopt},
      {"aliceblue", std::nullopt, std::nullopt}, {"Transparent", std::nullopt, std::nullopt},
      {"Grey", std::nullopt, std::nullopt}, {"Control", std::nullopt, static_cast<TColor>(0x8000000Fu)},
      {"ScrollBar", std::nullopt, static_cast<TColor>(0x80000000u)},
      {"HotTrack", std::nullopt, static_cast<TColor>(0x8000001Au)},
      {"Menu", std::nullopt, static_cast<TColor>(0x80000004u)},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(NetNamedColor(Case.Name), Case.Named) << Case.Name;
    EXPECT_EQ(NetSystemColor(Case.Name), Case.System) << Case.Name;
  }
  // X11's colour list agrees with the web colours but for four names the web redefined.
  std::ifstream Rgb("/usr/share/X11/rgb.txt");
  // The skip leaves the test at this point; the table above has been checked by then.
  if (!Rgb) GTEST_SKIP() << "/usr/share/X11/rgb.txt (x11-common) is not installed";
  int Matched = 0;
  for (std::string Line; std::getline(Rgb, Line);) {
    std::istringstream Fields(Line);
    int R = 0, G = 0, B = 0;
    std::string Name, More;
    // Names with spaces are the other spellings of the same colours.
    if (Line.empty() || Line[0] == '!' || !(Fields >> R >> G >> B >> Name) || (Fields >> More)) continue;
    // X11 gives these four other values than the web does. Its gray is 190 190 190, for instance,
    // while the table above expects 0x808080, which is 128 for each part.
    if (Name == "gray" || Name == "green" || Name == "maroon" || Name == "purple") continue;
    // The lookup respects case, so a lower-case X11 name such as "navy" is tried as written and
    // then as "Navy". The break after the first hit keeps a line from counting twice.
    for (std::string Ours : {Name, std::string(1, static_cast<char>(std::toupper(Name[0]))) + Name.substr(1)}) {
      if (const auto Value = NetNamedColor(Ours)) {
        // The shifts bind tighter than the bitwise or: 240 248 255 becomes 240 | 248 << 8 | 255 <<
        // 16, which is 0xFFF8F0.
        EXPECT_EQ(*Value, R | G << 8 | B << 16) << Ours;
        ++Matched;
        break;
      }
    }
  }
  // Without a lower bound the test would pass even if no line of the file could be read or no name
  // matched.
  EXPECT_GE(Matched, 60);
}

TEST_F(NetDesignerScanners, VisualStudioDesignerSources) {
  const fs::path Data = DataPath("net/designer");
  // One resource serves both languages. Its meta entries admit the C# fields, while the Visual
  // Basic scanner does without them.
  TParsed Resx(ReadBytes(Data / "Form1.resx"));
  const char* const FormTree =
      "panel1:System.Windows.Forms.Panel(groupBox1:System.Windows.Forms.GroupBox(checkBox1:System.Windows.Forms.CheckBox) "
      "button1:System.Windows.Forms.Button) "
      "label1:System.Windows.Forms.Label "
      "listView1:System.Windows.Forms.ListView(columnHeader1:System.Windows.Forms.ColumnHeader "
      "columnHeader2:System.Windows.Forms.ColumnHeader) "
      "mainMenu1:System.Windows.Forms.MainMenu(menuItem1:System.Windows.Forms.MenuItem("
      "menuItem2:System.Windows.Forms.MenuItem menuItem3:System.Windows.Forms.MenuItem))";
  const struct {
    const char* File;
    int Language;
    std::string Tree;
    // The lines follow the order in which the properties are read. Visual Basic sources give no
    // values at all, only components and the namespace.
    const char* Values;
    const char* Namespace;
  } Cases[] = {
      {"Form1.Designer.cs", 1, FormTree,
       "panel1.BackColor=c:33023\nbutton1.BackColor=c:-2147483632\nlabel1.Transparent=b:1\n"
       "label1.ForeColor=c:8388608\nlistView1.View=i:3\n.BackColor=c:16775408\n.FormBorderStyle=i:3\n",
       "DesignerApp"},
      {"Form1.Designer.vb", 2,
       "Panel1:System.Windows.Forms.Panel(GroupBox1:System.Windows.Forms.GroupBox(CheckBox1:System.Windows.Forms.CheckBox) "
       "Button1:System.Windows.Forms.Button) "
       "Label1:System.Windows.Forms.Label "
       "ListView1:System.Windows.Forms.ListView(ColumnHeader1:System.Windows.Forms.ColumnHeader "
       "ColumnHeader2:System.Windows.Forms.ColumnHeader) "
       "MainMenu1:System.Windows.Forms.MainMenu(MenuItem1:System.Windows.Forms.MenuItem("
       "MenuItem2:System.Windows.Forms.MenuItem MenuItem3:System.Windows.Forms.MenuItem))",
       "", ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    // Made directly and not through ScanText, because the sources are read where they lie among
    // the test data.
    auto Scanner = CreateNetScanner(Case.Language, true);
    Scanner->Scan((Data / Case.File).string(), &Resx.Root());
    EXPECT_EQ(Tree(*Scanner), Case.Tree);
    EXPECT_EQ(Values(*Scanner), Case.Values);
    EXPECT_EQ(WideToUtf8(Scanner->Namespace), Case.Namespace);
  }

  // The C# fixture is real C#: Mono's compiler builds it against Windows Forms.
  if (!HaveProgram("mcs")) GTEST_SKIP() << "Mono's mcs is not installed";
  TProcessOptions Options;
  Options.Program = "mcs";
  // Built as a library, so the sources need no entry point. The output goes to the test's own
  // folder and leaves the test data as it is.
  Options.Arguments = {"-target:library", "-out:" + InFolder("Form1.dll"), "-r:System.Windows.Forms.dll",
                       "-r:System.Drawing.dll", (Data / "Form1.cs").string(), (Data / "Form1.Designer.cs").string()};
  Options.Capture = true;
  const TProcessResult Result = RunProcess(Options);
  EXPECT_EQ(Result.ExitCode, 0) << Result.Output << Result.ErrorOutput;
}

namespace {

// "name(child ...)" of the form's components.
void DumpRad(const TGraph& Parent, std::string& Out) {
  // A flag decides about the separating space because children that are no components are skipped;
  // with the index, a skipped first child would leave a leading space.
  bool First = true;
  for (int I = 0; I < Parent.GetChildCount(); ++I) {
    const auto* C = dynamic_cast<const TRadComponent*>(Parent.GetChild(I));
    if (!C) continue;
    Out += First ? "" : " ";
    First = false;
    Out += WideToUtf8(C->GetNameField());
    if (C->GetChildCount()) {
      std::string Inner;
      DumpRad(*C, Inner);
      // A component may have only children of other classes. Inner is then empty and no
      // parentheses are written.
      if (!Inner.empty()) Out += "(" + Inner + ")";
    }
  }
}

}  // namespace

TEST_F(NetDesignerScanners, FormTakesItsStructureFromTheDesignerSource) {
  // The designer source has to lie beside the resource: only "Form1.resx" is added as a target,
  // and the scan finds the source from there.
  for (const char* File : {"Form1.resx", "Form1.cs", "Form1.Designer.cs"})
    fs::copy_file(DataPath("net/designer") / File, Folder / File);
  auto Document = NewDocument({});
  TNetResourceTarget* Target = AddTarget<TNetResourceTarget>(*Document, InFolder("Form1.resx"));
  Target->Settings.Options = NoCompile;
  ScanAll(*Document);
  // The message is evaluated only when the check fails, so Errors()[0] is not touched while the
  // list is empty.
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr);
  ASSERT_EQ(Forms->GetNodeCount(), 1);
  const TNetForm& Form = static_cast<const TNetFormNode*>(Forms->GetNode(0))->GetForm();
  std::string Out;
  DumpRad(Form, Out);
  // Menu items and list-view columns have no ">>name.Parent" entries: only the designer source
  // says where they belong.
  EXPECT_NE(Out.find("menuItem1(menuItem2 menuItem3)"), std::string::npos) << Out;
  EXPECT_NE(Out.find("groupBox1(checkBox1)"), std::string::npos) << Out;
  // In the right dump menuItem3 is followed by the closing parenthesis. A space after it would
  // mean that the items lie loose among other components.
  EXPECT_EQ(Out.find("menuItem2 menuItem3 "), std::string::npos) << Out;
}

}  // namespace ql::dnjdtest
