// Resource scripts scanned into folders, nodes and rows and built in place; MinGW windres compiles
// the built scripts and pefile finds the translations in the compiled resources.
#include <map>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "forms/rad_control.h"
#include "forms/rad_menus.h"
#include "platform/process.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/win_resources.h"
#include "win_test_support.h"

namespace ql::wintest {

namespace {

// Gives "name=native" followed by "|value" for the languages that have a value. A language without
// one leaves no mark, so an untranslated row reads the same however many languages the document
// has.
std::string RowLine(const TRow& Row) {
  std::string Line = WideToUtf8(Row.GetLink()->GetName()) + "=" + WideToUtf8(Row.GetNative()->GetText());
  for (int L = 0; L < Row.GetTranslationCount(); ++L) {
    const TField* Value = Row.GetTranslation(L)->GetValue();
    if (Value && !Value->IsNull()) Line += "|" + WideToUtf8(Value->GetText());
  }
  return Line;
}

// One line per string row: node path, link name and native text.
void DumpNode(const TNode& Node, const TNode& Root, std::string& Out) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    // Rows with another kind of link give a null cast and are left out, so the dumps compare texts
    // alone.
    if (!dynamic_cast<const TStringLink*>(Row->GetLink())) continue;
    // The path is taken relative to Root, which is why a row of the first string table starts with
    // "1:". A node's own rows come before those of its child nodes.
    Out += WideToUtf8(Node.GetPath(&Root)) + ":" + RowLine(*Row) + "\n";
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) DumpNode(*Node.GetNode(I), Root, Out);
}

// Starts at the folder's child nodes, so rows held by the folder itself would not appear.
std::string Dump(const TNode& Folder) {
  std::string Out;
  for (int I = 0; I < Folder.GetNodeCount(); ++I) DumpNode(*Folder.GetNode(I), Folder, Out);
  return Out;
}

using ::ql::testrows::FindRow;
using ::ql::testrows::Translate;

// Replaces the first match only and returns the text unchanged when From is not in it.
std::string Replace(std::string Text, const std::string& From, const std::string& To) {
  const size_t At = Text.find(From);
  if (At != std::string::npos) Text.replace(At, From.size(), To);
  return Text;
}

}  // namespace

// The tests write a script with CopySample or Place, scan it through Scanned, set translations,
// and build. OutputOf then names the built file for a language index, whose bytes are compared,
// and Compile with PeerResources checks what the compiled resources hold.
class RcTargetTest : public WinTest {
 protected:
  // The sample script and the files it names, copied into Sub of the test's folder.
  AnsiString CopySample(const std::string& Sub = "src") {
    const fs::path To = Folder / Sub;
    fs::create_directories(To);
    // The sample folder is read without descending, so it must stay flat: copy_file fails on a
    // directory. Files already there are overwritten, which lets a test copy the sample again.
    for (const auto& Entry : fs::directory_iterator(DataPath("rc")))
      fs::copy_file(Entry.path(), To / Entry.path().filename(), fs::copy_options::overwrite_existing);
    return (To / "sample.rc").string();
  }

  AnsiString Place(const std::string& Name, const std::string& Text) {
    WriteBytes(Folder / Name, Text);
    return InFolder(Name);
  }

  // The order of Languages fixes the indexes used later: with {"de", "fr"} German is 0 and French
  // 1 in Translate, BuildDocument and OutputOf.
  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  TWinRcTarget* AddTarget(TDocument& Document, const AnsiString& FileName) {
    // The base class must be named: this method hides the inherited template of the same name, so
    // an unqualified call would find only this one, which is no template.
    return TargetTest::AddTarget<TWinRcTarget>(Document, ToSystemPath(FileName));
  }

  // Returns the document together with the target, since the target is a plain pointer into what
  // the document holds. A caller must keep the document alive for as long as it uses the target or
  // its nodes.
  std::pair<std::unique_ptr<TDocument>, TWinRcTarget*> Scanned(const AnsiString& File,
                                                                std::initializer_list<const char*> Languages) {
    auto Document = NewDocument(Languages);
    TWinRcTarget* Target = AddTarget(*Document, File);
    ScanAll(*Document);
    // Moving the unique_ptr hands over ownership and leaves the document where it is in memory, so
    // Target stays valid.
    return {std::move(Document), Target};
  }

  // Lines of one kind in the order they were logged. Tests compare the whole list, so an
  // additional warning fails them as much as a missing one.
  std::vector<std::string> LogLines(TLogKind Kind) const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == Kind) Lines.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Lines;
  }

  // The complete log, streamed into failed assertions so that the reason for a failed scan or
  // build is seen with them.
  std::string LogText() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }

  static TNode& FolderOf(const TNode& Target, const WideString& Name) {
    TNode* Folder = Target.FindNode(Name, nullptr, false);
    // Throwing makes the test fail with the folder's name. A fatal GoogleTest assertion cannot be
    // used here, because those need a function that returns void.
    if (!Folder) throw std::runtime_error("no folder " + WideToUtf8(Name));
    return *Folder;
  }

  // Finds a node by name in a folder and requires it to be of type N. A missing node and a node of
  // another type both give a null pointer from the cast and end in the same exception, so the
  // reference returned is valid.
  template <class N>
  static N& NodeOf(const TNode& Target, const WideString& Folder, const WideString& Name) {
    auto* Node = dynamic_cast<N*>(FolderOf(Target, Folder).FindNode(Name, nullptr, false));
    if (!Node) throw std::runtime_error("no node " + WideToUtf8(Name));
    return *Node;
  }

  // Language is an index into the document's languages, not an identifier.
  static AnsiString OutputOf(const TWinRcTarget& Target, TDocument& Document, int Language) {
    return Target.GetLocalizedFile().GetLocalizedFileName(Target.FileName, Document.GetLanguage(Language), false);
  }

  // Compiles Script with windres (includes and pictures found beside the sample too) and links the
  // resources into a DLL; "" when the tools are absent.
  std::string Compile(const fs::path& Script, const std::string& Name) {
    // An empty path is how callers learn that the tools are absent. They either skip the rest or
    // leave out the comparison with a second compilation.
    if (!MissingResourceCompiler().empty()) return {};
    // Name keeps the libraries of one test apart, so "original" and "de" can both exist in the
    // folder.
    const fs::path Dll = Folder / (Name + ".dll");
    CompileResourceScript(Script, Dll, {Folder / "src"});
    return Dll.string();
  }

  // The resources pefile reads: (type, name) -> data; Skipped when pefile is not installed.
  std::map<std::pair<std::string, std::string>, std::string> PeerResources(const std::string& Dll, bool& Skipped) {
    Skipped = false;
    const TProcessResult Peer = RunProcess(
        {"/usr/bin/python3", {(fs::path(QL_PE_FIXTURES) / "pe_peer_dump.py").string(), "pefile", Dll}, {}, true, true});
    // Only the message about the missing module counts as "not installed". Another non-zero exit
    // code is a test failure, reported below, and what output there is still gets parsed.
    if (Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos) {
      Skipped = true;
      return {};
    }
    EXPECT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
    std::map<std::pair<std::string, std::string>, std::string> Result;
    std::istringstream In(Peer.Output);
    std::string Line;
    while (std::getline(In, Line)) {
      std::istringstream Words(Line);
      std::string Kind, Type, Name, Language, Size, CodePage, Hex;
      Words >> Kind >> Type >> Name >> Language >> Size >> CodePage >> Hex;
      // A line is seven words parted by blanks, the first telling its kind. Lines that are not of
      // kind "res" describe something else and are passed over.
      if (Kind != "res") continue;
      std::string Bytes;
      // Two hexadecimal digits make one byte: "4800" gives 0x48 and 0x00. The bound I + 1 leaves
      // out a single digit at the end instead of reading past it.
      for (size_t I = 0; I + 1 < Hex.size(); I += 2) Bytes += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
      // The language is not in the key, so for a resource present in several languages the last
      // line read is the one kept.
      Result[{Type, Name}] = Bytes;
    }
    return Result;
  }
};

// UTF-16LE bytes of a text, as compiled resources hold it.
std::string Utf16(const std::u16string& Text) {
  // The low byte goes first: U+0416 gives 16 04. No terminator is added, so the result can be
  // searched for inside longer resource data.
  std::string Bytes;
  for (const char16_t C : Text) {
    Bytes += static_cast<char>(C & 0xFF);
    Bytes += static_cast<char>(C >> 8);
  }
  return Bytes;
}

TEST_F(RcTargetTest, EveryStatementKindBecomesNodesAndRows) {
  auto [Document, Target] = Scanned(CopySample(), {"de"});
  EXPECT_TRUE(LogLines(lkError).empty()) << LogText();
  // Names outside the style table add nothing.
  EXPECT_EQ(LogLines(lkWarning), (std::vector<std::string>{"Warning: Unknown style DS_SETFONT",
                                                           "Warning: Unknown style WS_EX_CLIENTEDGE"}));

  std::vector<std::string> Folders;
  for (int I = 0; I < Target->GetNodeCount(); ++I) Folders.push_back(Target->GetNode(I)->ClassName());
  // Sorting takes the order in which the scan made the folders out of the comparison.
  std::sort(Folders.begin(), Folders.end());
  EXPECT_EQ(Folders, (std::vector<std::string>{"TWinRcAcceleratorFolder", "TWinRcBitmapFolder", "TWinRcCursorFolder",
                                               "TWinRcDialogFolder", "TWinRcIconFolder", "TWinRcMenuFolder",
                                               "TWinRcStringFolder"}));
  // Two tables, named by their order; pieces joined, repeats numbered, escapes read.
  EXPECT_EQ(Dump(FolderOf(*Target, u"Strings")),
            "1:IDS_HELLO=Hello, \"world\"\n"
            "1:IDS_PIECES=First piece, second piece\n"
            "1:IDS_SAME=Caf\xC3\xA9 once\n"
            "1:IDS_SAME_#1=Caf\xC3\xA9 twice\n"
            "1:IDS_TAB=Name:\tValue\r\nNext line\n"
            "2:105=Second table\n");
  // An accelerator row is named by its command, an underscore and its key, so one command can have
  // several keys without a clash of names.
  EXPECT_EQ(Dump(FolderOf(*Target, u"Accelerators")),
            "IDA_MAIN:ID_FILE_OPEN_^O=^O\n"
            "IDA_MAIN:ID_FILE_EXIT_X=X\n"
            "IDA_MAIN:ID_HELP_ABOUT_VK_F1=VK_F1\n");

  // Dialogs: the designer's guidelines name IDD_ABOUT with "DIALOG" but make no node.
  TNode& Dialogs = FolderOf(*Target, u"Dialogs");
  EXPECT_EQ(Dialogs.GetNodeCount(), 2);
  auto& About = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"IDD_ABOUT");
  TWinForm& Form = About.GetForm();
  EXPECT_EQ(Form.GetTypeName(), "DIALOGEX");
  EXPECT_EQ(Form.GetDisplayText(), u"About Sample");
  // DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, and DS_SETFONT for the FONT statement
  // (the name is not in the table).
  EXPECT_EQ(Form.Style, 0x80C800C0u);
  EXPECT_EQ(Form.ExStyle, 0u);
  ASSERT_NE(Form.GetNativeFont(), nullptr);
  EXPECT_EQ(Form.GetNativeFont()->GetName(), u"MS Shell Dlg");
  EXPECT_EQ(Form.GetNativeFont()->GetSize(), 8);
  EXPECT_EQ(Form.GetChildCount(), 17);
  // Controls are looked up by name, so the checks do not depend on their order. The value is the
  // class, a blank and the text, which is why a control without text ends in a blank. Controls
  // that share a name overwrite one another here, so the count is checked separately above.
  std::map<std::string, std::string> Controls;
  for (int I = 0; I < Form.GetChildCount(); ++I) {
    auto* Control = dynamic_cast<TRadComponent*>(Form.GetChild(I));
    ASSERT_NE(Control, nullptr);
    Controls[WideToUtf8(Control->GetNameField())] = std::string(Control->ClassName()) + " " + WideToUtf8(Control->GetDisplayText());
  }
  EXPECT_EQ(Controls.at("IDOK"), "TRadButton OK");
  EXPECT_EQ(Controls.at("IDC_NAME"), "TRadEdit ");
  EXPECT_EQ(Controls.at("IDC_CHECK"), "TRadCheckBox Check");
  EXPECT_EQ(Controls.at("1005"), "TRadRadioButton Radio");
  EXPECT_EQ(Controls.at("1009"), "TRadCheckBox Auto");
  EXPECT_EQ(Controls.at("1010"), "TRadListView ");
  EXPECT_EQ(Controls.at("IDC_LIST"), "TRadListBox ");
  auto* Edit = dynamic_cast<TRadControl*>(Form.FindChild(u"IDC_NAME"));
  ASSERT_NE(Edit, nullptr);
  EXPECT_EQ(Edit->GetLeft(), 40);
  EXPECT_EQ(Edit->GetWidth(), 80);

  // A dialog caption and a control text are read as the compiler reads their escapes.
  TWinForm& Old = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"IDD_OLD").GetForm();
  EXPECT_EQ(Old.GetTypeName(), "DIALOG");
  // The expected caption holds a backslash and the letter t, not a tab.
  EXPECT_EQ(Old.GetDisplayText(), u"Old \\t style");
  EXPECT_EQ(Old.GetLeft(), 10);
  EXPECT_EQ(Old.GetClientHeight(), 40);
  bool LineBreak = false;
  // The text may be in any child, so the loop looks through them without relying on a name.
  // Children that are no TRadComponent are passed over.
  for (int I = 0; I < Old.GetChildCount(); ++I)
    if (auto* Control = dynamic_cast<TRadComponent*>(Old.GetChild(I)))
      LineBreak = LineBreak || Control->GetDisplayText() == u"Line one\r\nLine two";
  EXPECT_TRUE(LineBreak);

  // Menus: popups and unnamed items numbered, commands name the others, "\t" read as a tab.
  TRadMenu& Main = NodeOf<TWinRcMenuNode>(*Target, u"Menus", u"IDM_MAIN").GetMenu();
  ASSERT_EQ(Main.GetItemCount(), 2);
  TRadMenuItem* File = Main.GetItem(0);
  // One counter runs through the whole menu in script order, whatever the depth: the first popup
  // is 1, the one nested in it 2, and the next popup at the top level 3.
  EXPECT_EQ(File->GetNameField(), u"#POPUP1");
  EXPECT_EQ(File->GetTypeName(), "POPUP");
  ASSERT_EQ(File->GetItemCount(), 4);
  EXPECT_EQ(File->GetItem(0)->GetNameField(), u"ID_FILE_OPEN");
  EXPECT_EQ(File->GetItem(0)->GetDisplayText(), u"&Open...\tCtrl+O");
  EXPECT_EQ(File->GetItem(1)->GetNameField(), u"#MENUITEM1");
  EXPECT_EQ(File->GetItem(1)->GetDisplayText(), u"");
  EXPECT_EQ(File->GetItem(2)->GetNameField(), u"#POPUP2");  // nested in the first
  EXPECT_EQ(File->GetItem(2)->GetItem(0)->GetNameField(), u"40010");
  EXPECT_EQ(Main.GetItem(1)->GetNameField(), u"#POPUP3");
  TRadMenu& Ex = NodeOf<TWinRcMenuNode>(*Target, u"Menus", u"IDM_EX").GetMenu();
  ASSERT_EQ(Ex.GetItemCount(), 1);
  EXPECT_EQ(Ex.GetItem(0)->GetItemCount(), 3);

  // Pictures: the file named and its picture.
  for (const auto& [FolderName, Name, File] : {std::tuple{u"Icons", u"IDI_APP", "app.ico"},
                                                std::tuple{u"Bitmaps", u"IDB_LOGO", "logo.bmp"},
                                                std::tuple{u"Cursors", u"IDC_ARROW_CUR", "arrow.cur"}}) {
    auto& Picture = NodeOf<TWinRcPictureNode>(*Target, FolderName, Name);
    // FileName is the name alone, without the folder the script was read from.
    EXPECT_EQ(Picture.FileName, File);
    ASSERT_NE(Picture.GetImageLink(), nullptr);
  }
  // For the bitmap the picture itself must have been loaded too, not just the link that would hold
  // it.
  EXPECT_NE(NodeOf<TWinRcPictureNode>(*Target, u"Bitmaps", u"IDB_LOGO").GetImageLink()->GetNative(), nullptr);
}

TEST_F(RcTargetTest, UntranslatedBuildReproducesTheScript) {
  const AnsiString Script = CopySample();
  auto [Document, Target] = Scanned(Script, {"de"});
  // No translation is set, so the build for language 0 has to fall back on the native texts
  // throughout.
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(LogLines(lkError).empty()) << LogText();
  const std::string Source = ReadBytes(ToSystemPath(Script));
  const std::string Built = ReadBytes(ToSystemPath(OutputOf(*Target, *Document, 0)));
  // Adjacent string pieces come out as one string; every other byte stays.
  EXPECT_EQ(Built, Replace(Source, "\"First piece, \"\r\n                            \"second piece\"",
                           "\"First piece, second piece\""));
  // The unchanged script is compiled first, since its empty result tells that windres is absent.
  // The byte comparison above has then already been made.
  if (!Compile(ToSystemPath(Script), "original").empty()) Compile(ToSystemPath(OutputOf(*Target, *Document, 0)), "built");
}

// German and French translate different rows on purpose. The built files must then show the
// translated texts of their own language and the native text where that language has none.
TEST_F(RcTargetTest, TranslatedBuildsCarryEachLanguage) {
  const AnsiString Script = CopySample();
  auto [Document, Target] = Scanned(Script, {"de", "fr"});
  TNode& Strings = FolderOf(*Target, u"Strings");
  TNode* Table = Strings.FindNode(u"1", nullptr, false);
  ASSERT_NE(Table, nullptr);
  Translate(FindRow(*Table, u"IDS_HELLO"), 0, u"Hallo, \"Welt\"");
  Translate(FindRow(*Table, u"IDS_PIECES"), 0, u"Erstes und zweites");
  Translate(FindRow(*Table, u"IDS_TAB"), 0, u"Name:\tWert\r\nN\u00e4chste");
  Translate(FindRow(*Table, u"IDS_HELLO"), 1, u"Bonjour");
  auto& About = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"IDD_ABOUT");
  Translate(About.GetForm().GetTextRow(), 0, u"\u00dcber\r\nSample");  // a typed line break
  // A number is translated as text like a caption. Only the width changes: the built line reads
  // "0, 0, 200, 95", with the other three numbers left as they are.
  Translate(About.GetForm().GetClientWidthLink()->GetRow(), 0, u"200");
  auto* Ok = dynamic_cast<TRadControl*>(About.GetForm().FindChild(u"IDOK"));
  ASSERT_NE(Ok, nullptr);
  Translate(Ok->GetTextRow(), 1, u"D'accord");
  TRadMenuItem* Open = NodeOf<TWinRcMenuNode>(*Target, u"Menus", u"IDM_MAIN").GetMenu().GetItem(0)->GetItem(0);
  Translate(Open->GetTextRow(), 0, u"\u00d6&ffnen...\tStrg+O");
  auto& Keys = NodeOf<TWinRcAcceleratorNode>(*Target, u"Accelerators", u"IDA_MAIN");
  Translate(FindRow(Keys, u"ID_FILE_OPEN_^O"), 1, u"^F");
  // Language -1 builds for both languages in one call. Their output files are read right below.
  BuildDocument(*Document, Target, -1);
  ASSERT_TRUE(LogLines(lkError).empty()) << LogText();

  const std::string German = ReadBytes(ToSystemPath(OutputOf(*Target, *Document, 0)));
  const std::string French = ReadBytes(ToSystemPath(OutputOf(*Target, *Document, 1)));
  EXPECT_NE(German.find("IDS_HELLO               \"Hallo, \"\"Welt\"\"\""), std::string::npos);
  // The literal is split after \xE4 because the "c" that follows is a hexadecimal digit and would
  // be taken into the escape. The "b" after \xDC below needs the same split. The CR LF of the
  // translation is written as \n.
  EXPECT_NE(German.find("\"Name:\\tWert\\nN\xE4" "chste\""), std::string::npos);
  EXPECT_NE(German.find("CAPTION \"\xDC" "ber\\nSample\""), std::string::npos);
  EXPECT_NE(German.find("IDD_ABOUT DIALOGEX 0, 0, 200, 95"), std::string::npos);
  EXPECT_NE(German.find("\"\xD6&ffnen...\\tStrg+O\""), std::string::npos);
  EXPECT_NE(French.find("\"Bonjour\""), std::string::npos);
  EXPECT_NE(French.find("\"D'accord\",IDOK"), std::string::npos);
  EXPECT_NE(French.find("\"^F\",           ID_FILE_OPEN"), std::string::npos);
  // The caption was translated into German only, so the French script keeps the native one.
  EXPECT_NE(French.find("CAPTION \"About Sample\""), std::string::npos);

  // The checks on the script texts come before this point, so they are made even where windres is
  // not installed.
  if (Compile(ToSystemPath(Script), "original").empty()) GTEST_SKIP() << "MinGW windres is not installed";
  const std::string GermanDll = Compile(ToSystemPath(OutputOf(*Target, *Document, 0)), "de");
  const std::string FrenchDll = Compile(ToSystemPath(OutputOf(*Target, *Document, 1)), "fr");
  bool Skipped = false;
  const auto De = PeerResources(GermanDll, Skipped);
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  const auto Fr = PeerResources(FrenchDll, Skipped);
  // String block 7 holds ids 96..111; dialogs are type 5, menus 4, accelerators 9.
  EXPECT_NE(De.at({"6", "7"}).find(Utf16(u"Hallo, \"Welt\"")), std::string::npos);
  EXPECT_NE(De.at({"6", "7"}).find(Utf16(u"Name:\tWert\nN\u00e4chste")), std::string::npos);  // "\n" compiles to LF
  EXPECT_NE(De.at({"5", "200"}).find(Utf16(u"\u00dcber")), std::string::npos);
  EXPECT_NE(De.at({"4", "300"}).find(Utf16(u"\u00d6&ffnen...\tStrg+O")), std::string::npos);
  EXPECT_NE(Fr.at({"6", "7"}).find(Utf16(u"Bonjour")), std::string::npos);
  EXPECT_NE(Fr.at({"5", "200"}).find(Utf16(u"D'accord")), std::string::npos);
  // The first two bytes of an accelerator entry are its flags and the next two its key, hence the
  // substring at 2. The length 2 is given because "F\0" taken as a C string would end before its
  // zero byte.
  EXPECT_EQ(Fr.at({"9", "400"}).substr(2, 2), std::string("F\0", 2));  // windres keeps "^F" as Ctrl with "F"
}

// A script of unusual but readable statements: a NOT in a style, a number with an L suffix, an
// unknown style name, a control with an empty text and a picture name without quotes. They must
// scan without an error and come back byte for byte.
TEST_F(RcTargetTest, StylesAndEdgeStatements) {
  const AnsiString Script = Place("edge.rc",
                                  "D1 DIALOG 0, 0, 10, 10\r\n"
                                  "STYLE DS_MODALFRAME | WS_POPUP | NOT WS_SYSMENU\r\n"
                                  "EXSTYLE 0x20L|WS_EX_NOSUCH\r\n"
                                  "BEGIN\r\n"
                                  "  CONTROL \"\",1,\"SysListView32\",LVS_REPORT | WS_BORDER | WS_TABSTOP,1,2,3,4\r\n"
                                  "  AUTOCHECKBOX \"x\",2,1,2,3,4\r\n"
                                  "END\r\n"
                                  "M MENU\r\nBEGIN\r\n  MENUITEM \"A\", 7\r\n  MENUITEM \"B\", 7\r\nEND\r\n"
                                  "I ICON res\\app.ico\r\n"
                                  "STRINGTABLE\r\nBEGIN\r\n  1 \"kept\"\r\nEND\r\n");
  auto [Document, Target] = Scanned(Script, {"de"});
  EXPECT_TRUE(LogLines(lkError).empty()) << LogText();
  EXPECT_EQ(LogLines(lkWarning), (std::vector<std::string>{"Warning: Unknown style WS_EX_NOSUCH"}));
  TWinForm& Form = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"D1").GetForm();
  EXPECT_EQ(Form.Style, 0x80000080u);  // WS_POPUP | DS_MODALFRAME: a STYLE replaces the default
  // The 0x20L counts with its suffix ignored, and the unknown name beside it adds no bit, just the
  // warning checked above.
  EXPECT_EQ(Form.ExStyle, 0x20u);
  ASSERT_EQ(Form.GetChildCount(), 2);
  auto* List = dynamic_cast<TRadComponent*>(Form.FindChild(u"1"));
  ASSERT_NE(List, nullptr);
  EXPECT_STREQ(List->ClassName(), "TRadListView");
  EXPECT_EQ(List->GetDisplayText(), u"");
  // A command met twice keeps both texts.
  TRadMenu& Menu = NodeOf<TWinRcMenuNode>(*Target, u"Menus", u"M").GetMenu();
  ASSERT_EQ(Menu.GetItemCount(), 2);
  EXPECT_EQ(Menu.GetItem(0)->GetDisplayText(), u"A");
  // The second item with command 7 gets "_#1" after its name, as repeated string ids do, so that
  // both rows can be found by name.
  EXPECT_EQ(Menu.GetItem(1)->GetNameField(), u"7_#1");
  EXPECT_EQ(Menu.GetItem(1)->GetDisplayText(), u"B");
  // An unquoted picture name is an option word; the statement still ends with its line.
  EXPECT_EQ(NodeOf<TWinRcPictureNode>(*Target, u"Icons", u"I").FileName, "");
  // The string table comes after the icon statement. Finding its row shows that the unquoted file
  // name did not swallow what follows.
  EXPECT_NE(FindRow(*FolderOf(*Target, u"Strings").FindNode(u"1", nullptr, false), u"1"), nullptr);

  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(ReadBytes(ToSystemPath(OutputOf(*Target, *Document, 0))), ReadBytes(ToSystemPath(Script)));
}

// A DIALOGEX font's weight and italic flag are its style; a size of 0x7FFF with a face, which
// the dialog manager refuses, is no size, with a warning. The script is written back as it was.
TEST_F(RcTargetTest, DialogFontStyleAndRefusedSize) {
  const AnsiString Script = Place("fonts.rc",
                                  "D1 DIALOGEX 0, 0, 10, 10\r\n"
                                  "FONT 8, \"MS Shell Dlg\", 700, 1, 0\r\n"
                                  "BEGIN\r\n"
                                  "  PUSHBUTTON \"Bold\", 1, 1, 2, 3, 4\r\n"
                                  "END\r\n"
                                  "D2 DIALOGEX 0, 0, 10, 10\r\n"
                                  "FONT 8, \"MS Shell Dlg\", 400, 0\r\n"
                                  "BEGIN\r\n"
                                  "END\r\n"
                                  "D3 DIALOG 0, 0, 10, 10\r\n"
                                  "FONT 32767, \"Arial\"\r\n"
                                  "BEGIN\r\n"
                                  "  PUSHBUTTON \"Go\", 1, 1, 2, 3, 4\r\n"
                                  "END\r\n");
  auto [Document, Target] = Scanned(Script, {"de"});
  EXPECT_TRUE(LogLines(lkError).empty()) << LogText();
  // D1 gives weight 700 and italic 1, read as bold and italic. D2 has 400 and 0 and also leaves
  // out the character set, which must not stop its font from being read.
  const TValueFont* Bold = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"D1").GetForm().GetNativeFont();
  ASSERT_NE(Bold, nullptr);
  EXPECT_TRUE(Bold->GetStyle().Contains(fsBold));
  EXPECT_TRUE(Bold->GetStyle().Contains(fsItalic));
  EXPECT_EQ(Bold->GetIntSize(), 8);
  const TValueFont* Plain = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"D2").GetForm().GetNativeFont();
  ASSERT_NE(Plain, nullptr);
  EXPECT_FALSE(Plain->GetStyle().Contains(fsBold));
  EXPECT_FALSE(Plain->GetStyle().Contains(fsItalic));
  TWinForm& Refused = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"D3").GetForm();
  ASSERT_NE(Refused.GetNativeFont(), nullptr);
  EXPECT_EQ(Refused.GetNativeFont()->GetIntSize(), 0);
  // The refused size ends neither the FONT statement nor the dialog: the button after it is still
  // read.
  EXPECT_EQ(Refused.GetChildCount(), 1);
  EXPECT_EQ(LogLines(lkWarning),
            (std::vector<std::string>{"Warning: Dialog D3: the font size 0x7FFF asks for the message-box font, which "
                                      "takes no face, yet the template names \"Arial\": Windows refuses to make this "
                                      "dialog. It is shown in the system font and written as it is."}));
  BuildDocument(*Document, Target, 0);
  // The size is 0 in the scanned font, yet the built script must still say 32767. Writing the
  // scanned value back would change a dialog nobody translated.
  EXPECT_EQ(ReadBytes(ToSystemPath(OutputOf(*Target, *Document, 0))), ReadBytes(ToSystemPath(Script)));
}

TEST_F(RcTargetTest, DisabledTypesAreReadAsTextButStillCountTables) {
  const AnsiString Script = Place("disabled.rc",
                                  "STRINGTABLE\r\nBEGIN\r\n  1 \"a\"\r\nEND\r\n"
                                  "STRINGTABLE\r\nBEGIN\r\n  2 \"b\"\r\nEND\r\n"
                                  "D DIALOG 0, 0, 9, 9\r\nBEGIN\r\n  ICON \"APP\", -1, 1, 2, 3, 4\r\nEND\r\n");
  auto Document = NewDocument({"de"});
  TWinRcTarget* Target = AddTarget(*Document, Script);
  // Types are given by their Windows resource numbers, 5 for dialogs and 6 for string tables. The
  // setting has to be in place before ScanAll, which is when the statements are read.
  Target->GetDisabledResources().AddValue(TResourceValue::Number(5));
  ScanAll(*Document);
  EXPECT_TRUE(LogLines(lkError).empty()) << LogText();
  EXPECT_EQ(Dump(FolderOf(*Target, u"Strings")), "1:1=a\n2:2=b\n");
  // The dialog's icon line reads as an icon statement named after the token in front of it.
  EXPECT_EQ(NodeOf<TWinRcPictureNode>(*Target, u"Icons", u"BEGIN").FileName, "APP");

  // Disabled string tables: their blocks pass as text, nothing is read from them.
  auto Second = NewDocument({"de"});
  TWinRcTarget* Strings = AddTarget(*Second, Script);
  Strings->GetDisabledResources().AddValue(TResourceValue::Number(6));
  ScanAll(*Second);
  EXPECT_TRUE(LogLines(lkError).empty()) << LogText();
  // A type that yields nothing leaves no folder at all, not an empty one.
  EXPECT_EQ(Strings->FindNode(u"Strings", nullptr, false), nullptr);
  EXPECT_NE(Strings->FindNode(u"Dialogs", nullptr, false), nullptr);
}

// A narrow string of a code page without the translation's characters becomes L"..." with
// escapes, which compiles to the same text; one in UTF-8 stays narrow. A dialog's face name takes
// the same form; an accelerator's key, where windres takes no L"...", becomes the character's
// code, a number key. windres compiles each to what was given, as pefile reads it.
TEST_F(RcTargetTest, TranslationsOutsideTheCodePageAreWrittenAsWideStrings) {
  const AnsiString Script = Place("cp.rc",
                                  "STRINGTABLE\r\nBEGIN\r\n  1 \"Caf\xE9\"\r\nEND\r\n"
                                  "3 ACCELERATORS\r\nBEGIN\r\n  \"a\", 100\r\n  \"b\", 101, ALT\r\n  \"c\", 102\r\nEND\r\n"
                                  "4 DIALOGEX 0, 0, 10, 10\r\nFONT 8, \"MS Shell Dlg\", 400, 0, 1\r\nBEGIN\r\nEND\r\n"
                                  "#pragma code_page(65001)\r\n"
                                  "STRINGTABLE\r\nBEGIN\r\n  2 \"Caf\xC3\xA9\"\r\nEND\r\n");
  auto [Document, Target] = Scanned(Script, {"ru"});
  TNode& Strings = FolderOf(*Target, u"Strings");
  EXPECT_EQ(Dump(Strings), "1:1=Caf\xC3\xA9\n2:2=Caf\xC3\xA9\n");
  Translate(FindRow(*Strings.FindNode(u"1", nullptr, false), u"1"), 0, u"\u041a\u0430\u0444\u0435");
  Translate(FindRow(*Strings.FindNode(u"2", nullptr, false), u"2"), 0, u"\u041a\u0430\u0444\u0435");
  auto& Keys = NodeOf<TWinRcAcceleratorNode>(*Target, u"Accelerators", u"3");
  Translate(FindRow(Keys, u"100_a"), 0, u"\u0416");
  Translate(FindRow(Keys, u"101_b"), 0, u"\u00e9");  // in the page: stays a quoted key
  Translate(FindRow(Keys, u"102_c"), 0, u"\u0416\u0416");  // two characters: no number says it
  TWinForm& Form = NodeOf<TWinRcDialogNode>(*Target, u"Dialogs", u"4").GetForm();
  {
    TValueFont Font;
    // Starting from a copy of the native font keeps its size and style, so the name is the only
    // difference to be written. The rest of the FONT line must come out unchanged.
    Font.Assign(*Form.GetNativeFont());
    Font.SetName(u"\u65e5\u672c Sans");
    TTranslation* Translation = Form.GetFontLink()->GetRow()->GetTranslation(0);
    // A translation has no value until one is created, so CreateValue comes before GetValue is
    // used.
    Translation->CreateValue();
    Translation->GetValue()->SetAsFont(&Font);
    Translation->SetStatus(tsTranslated);
  }
  BuildDocument(*Document, Target, 0);
  EXPECT_TRUE(LogLines(lkError).empty()) << LogText();
  EXPECT_EQ(LogLines(lkWarning).size(), 1u) << "only the key of two characters is written with \"?\"\n" << LogText();
  const std::string Built = ReadBytes(ToSystemPath(OutputOf(*Target, *Document, 0)));
  EXPECT_EQ(Built,
            "STRINGTABLE\r\nBEGIN\r\n  1 L\"\\x041a\\x0430\\x0444\\x0435\"\r\nEND\r\n"
            "3 ACCELERATORS\r\nBEGIN\r\n  1046, 100\r\n  \"\xE9\", 101, ALT\r\n  \"??\", 102\r\nEND\r\n"
            "4 DIALOGEX 0, 0, 10, 10\r\nFONT 8, L\"\\x65e5\\x672c Sans\", 400, 0, 1\r\nBEGIN\r\nEND\r\n"
            "#pragma code_page(65001)\r\n"
            "STRINGTABLE\r\nBEGIN\r\n  2 \"\xD0\x9A\xD0\xB0\xD1\x84\xD0\xB5\"\r\nEND\r\n");

  if (Compile(ToSystemPath(Script), "original").empty()) GTEST_SKIP() << "MinGW windres is not installed";
  const std::string Dll = Compile(ToSystemPath(OutputOf(*Target, *Document, 0)), "ru");
  ASSERT_FALSE(Dll.empty());
  bool Skipped = false;
  const auto Ru = PeerResources(Dll, Skipped);
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  // An accelerator entry: flags, key, command, padding (16 bits each); a character key has no flags.
  ASSERT_TRUE(Ru.count({"9", "3"}));
  // The bytes are flags 0, key 0x0416 and command 0x64, which is 100, with the low byte first in
  // each. The length is given because the string starts with zero bytes.
  EXPECT_EQ(Ru.at({"9", "3"}).substr(0, 6), std::string("\0\0\x16\x04\x64\0", 6));
  ASSERT_TRUE(Ru.count({"5", "4"}));
  EXPECT_NE(Ru.at({"5", "4"}).find(Utf16(u"\u65e5\u672c Sans")), std::string::npos);
}

// Error is looked for as a part of the first logged error, so a row may leave out the line number
// or the words around it.
struct TMalformed {
  const char* Name;
  const char* Script;
  const char* Error;
};

// The fixture already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in that class a second time.
class RcMalformed : public RcTargetTest, public ::testing::WithParamInterface<TMalformed> {};

// Scanning does not throw on a malformed script: it logs the error and the build is still called.
// The build must then leave no output file, so that a half-read script is not written as a
// finished one.
TEST_P(RcMalformed, GivesAnErrorWithTheLineAndWritesNothing) {
  const AnsiString Script = Place("bad.rc", GetParam().Script);
  auto [Document, Target] = Scanned(Script, {"de"});
  BuildDocument(*Document, Target, 0);
  const std::vector<std::string> Errors = LogLines(lkError);
  // Fatal on purpose, since front() on an empty list is undefined.
  ASSERT_FALSE(Errors.empty()) << LogText();
  EXPECT_NE(Errors.front().find(GetParam().Error), std::string::npos) << LogText();
  EXPECT_FALSE(fs::exists(ToSystemPath(OutputOf(*Target, *Document, 0))));
}

const TMalformed MalformedCases[] = {
    {"UnclosedStringTable", "STRINGTABLE\r\nBEGIN\r\n  1 \"a\"\r\n", "The block that begins at line 2 is not closed."},
    {"StrayEnd", "STRINGTABLE\r\nBEGIN\r\n  1 \"a\"\r\nEND\r\nEND\r\n", "\"END\" at line 5 closes no block."},
    {"UnclosedVersionInfo", "1 VERSIONINFO\r\nBEGIN\r\n  BLOCK \"x\"\r\n  BEGIN\r\n  END\r\n",
     "The block that begins at line 2 is not closed."},
    {"DialogCutInControl", "D DIALOG 0, 0, 9, 9\r\nBEGIN\r\n  LTEXT \"a\", 1, 2,", "is not closed."},
    {"DialogWithoutBlock", "D DIALOG 0, 0, 9, 9\r\nCAPTION \"x\"\r\n", "The block that begins at line 1 is not closed."},
    {"CoordinateNotANumber", "D DIALOG 0, 0, 9, 9\r\nBEGIN\r\n  LTEXT \"a\", 1, 2, x, 3, 4\r\nEND\r\n",
     "'x' is not a valid integer value (line 1)"},
    {"MalformedStyle", "D DIALOG 0, 0, 9, 9\r\nSTYLE 12ab\r\nBEGIN\r\nEND\r\n", "'12ab' is not a valid integer value"},
    {"MenuCut", "M MENU\r\nBEGIN\r\n  POPUP \"a\"\r\n  BEGIN\r\n", "The block that begins at line 4 is not closed."},
    {"AcceleratorsCut", "A ACCELERATORS\r\nBEGIN\r\n  \"a\",", "is not closed."},
};

INSTANTIATE_TEST_SUITE_P(Scripts, RcMalformed, ::testing::ValuesIn(MalformedCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace ql::wintest
