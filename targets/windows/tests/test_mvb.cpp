// MobileVB form streams, strings files and the MobileVB target: fixtures made by
// data/mvb/make_fixtures.py are read into components and rows, built translated for two
// languages, and malformed streams stop with the system's messages; the compiler and the linker
// receive their arguments as vectors.
#include "document/tests/test_rows.h"
#include "vcl_vb_test_support.h"

#include <sys/stat.h>

#include "document/languages.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/platform_options.h"
#include "document/rows.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "targets/windows/mvb_nodes.h"
#include "targets/windows/mvb_stream.h"
#include "targets/windows/mvb_target.h"

namespace ql::vclvbtest {

namespace {

// One line per row, nodes depth first: node name | link path | native [| translations].
void DumpRows(const TNode& Node, std::string& Out) {
  // A node's own rows come before those of its child nodes, so rows that follow one another in the
  // dump with the same name mostly belong to one node; the tests search for such runs to check row
  // order as well.
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    Out += WideToUtf8(Node.GetNameField()) + "|" + WideToUtf8(Row->GetLink()->GetName()) + "|" +
           WideToUtf8(Row->GetNative()->GetText());
    // Null translations are skipped without leaving an empty column, so a row with no translation
    // ends right after its native text. An expected "Form1|Text|OK\n" therefore also shows that
    // the row has no translation.
    for (int L = 0; L < Row->GetTranslationCount(); ++L)
      if (const TField* Value = Row->GetTranslation(L)->GetValue(); Value && !Value->IsNull())
        Out += "|" + WideToUtf8(Value->GetText());
    Out += "\n";
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) DumpRows(*Node.GetNode(I), Out);
}

std::string Rows(const TNode& Node) {
  std::string Out;
  DumpRows(Node, Out);
  return Out;
}

// Searches depth first by exact native text, a node's own rows before its children, and gives the
// first match, or null when there is none. If two rows share a text, the later one cannot be
// reached this way. The tests hand the result straight to Translate, so the text has to occur in
// the fixtures.
TRow* FindRow(const TNode& Node, const std::string& Text) {
  for (int I = 0; I < Node.GetRowCount(); ++I)
    if (WideToUtf8(Node.GetRow(I)->GetNative()->GetText()) == Text) return Node.GetRow(I);
  for (int I = 0; I < Node.GetNodeCount(); ++I)
    if (TRow* Row = FindRow(*Node.GetNode(I), Text)) return Row;
  return nullptr;
}

using ::ql::testrows::Translate;

}  // namespace

// Gives each test its own copy of the fixture project, plus helpers that make a document, hang a
// target below it and read the task's log. A test creates the document first, adds the target,
// scans, and then translates or builds. Targets are handed out as raw pointers, so the document
// has to stay alive as long as they are used.
class MobileVb : public VclVbTest {
 protected:
  void SetUp() override {
    VclVbTest::SetUp();
    // The tests work on copies in Folder because builds write language folders and description
    // files next to the project, and some tests add or delete project files there.
    for (const char* Name : {"Orders.vbp", "Orders.rsp", "Orders.0.rpp", "Orders.frmAbout.rpp", "Orders.hsx"})
      fs::copy_file(DataPath(std::string("mvb/") + Name), Folder / Name);
    // New options for each test: the compiler path that one test sets must not reach the build
    // test, which expects the message that no compiler is set.
    SetGlobalOptions(QlCreate<TOptions>());
  }

  // The order of Languages fixes the indexes used later by Translate and BuildDocument: with
  // {"de", "ru"}, 0 is German and 1 is Russian. An empty list gives a document that can scan but
  // has nothing to translate into.
  std::unique_ptr<TDocument> NewDocument(std::initializer_list<const char*> Languages) {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    for (const char* Id : Languages) Document->AddLanguageById(Id);
    return Document;
  }

  TMobileVbTarget* AddTarget(TDocument& Document, const fs::path& File) {
    auto Target = QlCreate<TMobileVbTarget>();
    TMobileVbTarget* Raw = Target.get();
    // The unique_ptr lets go only after the target has been attached to the document, so the
    // target has an owner at each step.
    Raw->SetDocument(&Document);
    Target.release();
    Raw->SetFileName(File.string());
    return Raw;
  }

  // The log stores the kind of a line as the integer value beside its text, so filtering by
  // lkError gives just the error texts, in the order they were logged.
  std::vector<std::string> Lines(int Kind) const {
    std::vector<std::string> Result;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == Kind) Result.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Result;
  }

  std::string AllLines() const {
    std::string Result;
    for (int I = 0; I < Task->Log().Count(); ++I) Result += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Result;
  }

  // Scans one form stream alone into a node below a target of the test's folder.
  void ScanStream(const std::string& Bytes) {
    WriteBytes(Folder / "x.0.rpp", Bytes);
    auto Document = NewDocument({});
    TMobileVbTarget* Target = AddTarget(*Document, Folder / "Orders.vbp");
    auto Node = QlCreate<TMobileVbFormNode>();
    Node->SetParent(Target);
    TMobileVbFormNode* Raw = Node.release();
    // Scan is called directly on the node rather than through ScanAll, so an exception from the
    // stream reader reaches the calling test, which checks its message.
    Raw->Scan((Folder / "x.0.rpp").string());
  }
};

TEST_F(MobileVb, ScanReadsStringsFormsAndMenus) {
  auto Document = NewDocument({"de"});
  TMobileVbTarget* Target = AddTarget(*Document, Folder / "Orders.vbp");
  ScanAll(*Document);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  EXPECT_EQ(Target->Device, "PalmOS");
  const std::string Dump = Rows(*Target);
  // Entries are searched for anywhere in the dump, so the order of the forms is left open, while
  // the order of rows inside one entry is checked.
  for (const char* Expected : {"Strings|0|Order saved\nStrings|1|Delete this order?\n",
                               "Form1|ClientWidth|160\nForm1|ClientHeight|160\nForm1|Color|clWhite\n"
                               "Form1|Text|Orders\nForm1|Tag|main\n",
                               "Form1|Height|12\nForm1|Text|Customer name\n",
                               "Form1|Text|Type here\nForm1|Tag|hint\n", "Form1|Tag|ok\nForm1|Text|OK\n",
                               "Menu|Text|File\nMenu|Text|Exit\nMenu|Tag|quit\n",
                               "frmAbout|Text|About Orders\n"})
    EXPECT_NE(Dump.find(Expected), std::string::npos) << Expected << "\n" << Dump;

  auto* Form = dynamic_cast<TMobileVbFormNode*>(Target->FindNode(u"Form1", nullptr, true));
  ASSERT_NE(Form, nullptr);
  ASSERT_NE(Form->GetForm(), nullptr);
  EXPECT_EQ(Form->GetForm()->GetNameField(), u"Form1");
  EXPECT_NE(Form->GetForm()->FindChildComponent(u"AFTimer1", {}), nullptr) << "no geometry, still read";
  auto* Menu = dynamic_cast<TMobileVbMenuNode*>(Form->FindNode(u"Menu", nullptr, false));
  ASSERT_NE(Menu, nullptr);
  const TRadComponent* File = Menu->GetMenu()->FindChildComponent(u"Item0", {});
  ASSERT_NE(File, nullptr);
  EXPECT_NE(File->FindChildComponent(u"Item1", {}), nullptr) << "parent number 0 puts Exit below File";
}

TEST_F(MobileVb, BuildWritesTranslationsThatReadBack) {
  auto Document = NewDocument({"de", "ru"});
  TMobileVbTarget* Target = AddTarget(*Document, Folder / "Orders.vbp");
  ScanAll(*Document);
  // The texts chosen cover a form, a menu and the strings file; "OK" and "Order saved" stay
  // untranslated to show that the build then writes the native text.
  Translate(FindRow(*Target, "Customer name"), 0, u"Kundenname");
  Translate(FindRow(*Target, "Exit"), 0, u"Beenden");
  Translate(FindRow(*Target, "Delete this order?"), 0, u"Auftrag l\u00f6schen?");
  Translate(FindRow(*Target, "Customer name"), 1, u"\u0418\u043c\u044f");
  // Language index -1 builds for all languages of the document, here both "de" and "ru"; the
  // compiler test passes 0 to build German alone.
  BuildDocument(*Document, Target, -1);
  // A missing compiler is reported in the log, but the localized streams and strings files are
  // still written, as the checks below show.
  EXPECT_NE(AllLines().find("No MobileVB compiler set."), std::string::npos);

  for (const char* Id : {"de", "ru"}) {
    SCOPED_TRACE(Id);
    ASSERT_TRUE(fs::exists(Folder / Id / "Orders.0.rpp"));
    ASSERT_TRUE(fs::exists(Folder / Id / "Orders.rsp"));
  }
  // Built streams scan again, their natives now the translations of the language.
  fs::copy_file(Folder / "Orders.vbp", Folder / "de" / "Orders.vbp");
  // No languages are needed here, since the translations now come back as native texts. The
  // project file was copied into the "de" folder so that the target reads the built files beside
  // it.
  auto Second = NewDocument({});
  TMobileVbTarget* Reread = AddTarget(*Second, Folder / "de" / "Orders.vbp");
  ScanAll(*Second);
  EXPECT_EQ(Lines(lkError), std::vector<std::string>{});
  const std::string Dump = Rows(*Reread);
  for (const char* Expected : {"Form1|Text|Kundenname\n", "Menu|Text|Beenden\n", "Form1|Text|OK\n",
                               "Strings|1|Auftrag l\xc3\xb6schen?\n", "Strings|0|Order saved\n"})
    EXPECT_NE(Dump.find(Expected), std::string::npos) << Expected << "\n" << Dump;

  // Russian is not code page 1252: its strings go out as UTF-16.
  const std::string Russian = ReadBytes(Folder / "ru" / "Orders.0.rpp");
  // The length is a big-endian 32-bit number whose top bit marks UTF-16: 0x80000003 is three
  // characters. They follow high byte first, 0418 043C 044F, and then two zero bytes. The explicit
  // size of 12 is needed because the literal contains zeros.
  EXPECT_NE(Russian.find(std::string("\x80\x00\x00\x03\x04\x18\x04\x3c\x04\x4f\x00\x00", 12)), std::string::npos);
  // The strings file's offsets follow the strings written.
  const std::string Strings = ReadBytes(Folder / "de" / "Orders.rsp");
  // A count of 3 and three big-endian offsets take 16 bytes, so the first string starts at 0x10.
  // "Order saved" with its zero is 12 bytes, which puts the second at 0x1C; "Auftrag löschen?" is
  // 16 bytes in code page 1252 plus a zero, which puts the third, an empty one, at 0x2D. The text
  // part is thus 12 + 17 + 1 = 30 bytes.
  EXPECT_EQ(Strings, std::string("\0\0\0\3\0\0\0\x10\0\0\0\x1c\0\0\0\x2d", 16) +
                         std::string("Order saved\0Auftrag l\xf6schen?\0\0", 30));
}

TEST_F(MobileVb, MalformedStreamsStopWithTheSystemsMessages) {
  const std::string Good = ReadBytes(Folder / "Orders.0.rpp");
  const size_t FirstBool = 4;  // after the unused I32
  const size_t EndMark = Good.rfind("\xaf\xde\xca\xde");
  const size_t ButtonClass = Good.find(std::string("\x20\xd1\x0c\xda", 4));
  ASSERT_NE(ButtonClass, std::string::npos);
  // Each case spoils one place of a good stream. Class ids are replaced by 16 other bytes, so
  // later offsets stay put and the reader fails on the class itself. The huge length, 0x7FFFFFF0,
  // overwrites the four bytes from 0x1F and keeps the top bit clear, so it does not count as a
  // UTF-16 mark.
  struct {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } Cases[] = {
      {"Boolean byte 0x01", Good.substr(0, FirstBool) + "\x01" + Good.substr(FirstBool + 1), "Invalid .RPP file"},
      {"missing end mark", Good.substr(0, EndMark) + std::string(4, '\0'), "Invalid .RPP file"},
      {"unknown class",
       Good.substr(0, ButtonClass) + std::string(16, '\x11') + Good.substr(ButtonClass + 16),
       "Unknown ignot: CLSID=11111111-1111-1111-1111-111111111111"},
      {"kind not read", Good.substr(0, ButtonClass) + std::string("\x26\x42\x2f\xb0\xf5\xd5\x4c\xa5\x88\x3b\x16\x81\x53\x9e\xb6\xd1", 16) +
                            Good.substr(ButtonClass + 16),
       "Ignot scanning not implemented for AFTimePicker!"},
      {"huge string length", Good.substr(0, 0x1f) + "\x7f\xff\xff\xf0" + Good.substr(0x23), "Invalid .RPP file"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    try {
      ScanStream(Case.Bytes);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(WideToUtf8(E.Message()), Case.Message);
    }
  }
  // Every truncation stops with the message, never reading past the end.
  for (size_t Length = 0; Length < Good.size(); ++Length) {
    SCOPED_TRACE(Length);
    try {
      // Lengths run from 0, an empty file, to one byte short of the whole stream, which is itself
      // valid and would not throw.
      ScanStream(Good.substr(0, Length));
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(WideToUtf8(E.Message()), "Invalid .RPP file");
    }
  }
}

TEST_F(MobileVb, FormNamesFromFileNames) {
  const struct {
    const char* File;
    const char16_t* Name;
  } Cases[] = {
      {"Orders.0.rpp", u"Form1"},       {"C:\\p\\Orders.9.rpp", u"Form10"}, {"Orders.frmAbout.rpp", u"frmAbout"},
      {"Orders.frmAbout", u"frmAbout"}, {"Orders", u"Orders"},
  };
  // A numeric part counts from zero while form names count from one, so "0" gives Form1 and "9"
  // gives Form10; other parts are taken as they are. Backslash folders are dropped, the ".rpp"
  // ending is optional, and a name without a dot is returned whole.
  for (const auto& Case : Cases) EXPECT_EQ(MobileVbFormName(Case.File), Case.Name) << Case.File;
}

TEST_F(MobileVb, CompilerAndLinkerGetTheirArguments) {
  const fs::path Script = Folder / "afvbc";
  // The script appends its working directory, one argument per line and an empty line to
  // calls.txt, so successive calls add up in order. When the first argument is /hs, the link call,
  // it writes to standard error and exits with 3; otherwise it succeeds.
  WriteBytes(Script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; echo; } >> \"" +
                         (Folder / "calls.txt").string() + "\"\n[ \"$1\" = /hs ] && { echo link broke >&2; exit 3; }\nexit 0\n");
  chmod(Script.c_str(), 0755);
  GlobalOptions()->GetMobileVb().Compiler = Script.string();
  auto Document = NewDocument({"de"});
  TMobileVbTarget* Target = AddTarget(*Document, Folder / "Orders.vbp");
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  const std::string Hsx = (Folder / "Orders_de.hsx").string();
  // One compile call comes first, then one link call for German, both run in the project folder.
  // An option and its value on separate lines show that they were passed as separate arguments,
  // not as one joined string.
  EXPECT_EQ(ReadBytes(Folder / "calls.txt"), Folder.string() +
                                                 "\n/vbp\nOrders.vbp\n/platform\nPalmOS\n/cpu\nDragonBall\n/hsx\nOrders."
                                                 "hsx\n/nopackage\n\n" +
                                                 Folder.string() + "\n/hs\n" + Hsx + "\n\n");
  // The failing link is reported with its code and error output; the build goes on.
  const std::vector<std::string> Errors = Lines(lkError);
  // An assertion, because the next line reads the first element.
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "Linking German application file(s) ... Could not link the files. Error code 3: link broke");
  // The description points at the localized files that exist, and at the localized ".prc" of
  // a Palm bundle even before it exists.
  const std::string Localized = ReadBytes(Hsx);
  EXPECT_NE(Localized.find("outputpath=\"de\\Orders.prc\""), std::string::npos) << Localized;
  EXPECT_NE(Localized.find("sourcepath=\"de\\Orders.0.rpp\""), std::string::npos) << Localized;
  // Setup puts no logo.bmp into the "de" folder, so this path keeps pointing at the original file.
  EXPECT_NE(Localized.find("sourcepath=\"logo.bmp\""), std::string::npos) << Localized;
  EXPECT_NE(Localized.find("<file sourcepath=\"de\\Orders.prc\""), std::string::npos) << Localized;
  EXPECT_NE(Localized.find("<other outputpath=\"keep.bin\""), std::string::npos) << Localized;
}

TEST_F(MobileVb, DevicesOfTheProjectFile) {
  WriteBytes(Folder / "Ppc.vbp", "[AppForge Global]\r\nTargetDevice=PocketPC-ARM\r\n");
  auto Document = NewDocument({"de"});
  TMobileVbTarget* Target = AddTarget(*Document, Folder / "Ppc.vbp");
  // The device entry is split at its hyphen: "PocketPC-ARM" gives the device PocketPC and the
  // processor ARM.
  Target->InitDefaults();
  EXPECT_EQ(Target->Device, "PocketPC");
  EXPECT_EQ(Target->Cpu, "ARM");
  // A Palm project is of another device kind than this Pocket PC target.
  fs::remove(Folder / "Ppc.vbp");
  // With Ppc.vbp deleted, Orders.vbp is the project left in the folder. It is a Palm project, so
  // the lookup gives an empty name until the target's device is changed to PalmOS below.
  EXPECT_EQ(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), {}, false), u"");
  Target->Device = "PalmOS";
  EXPECT_EQ(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), {}, false),
            Utf8ToWide((Folder / "Orders.vbp").string()));
  // The same folder and device give no name once the last argument is true.
  EXPECT_EQ(Target->GetLocalizedFileName(Utf8ToWide(Folder.string()), {}, true), u"");

  // Only Palm OS projects have a file to run.
  Target->Device = "NokiaSeries60";
  EXPECT_EQ(Target->GetRunFileName(), "");
  EXPECT_FALSE(Target->CanRun());
  Target->Device = "PalmOS";
  // The name comes from the target's own project name: Ppc.vbp is already deleted and no Ppc.prc
  // was made, yet the result ends in "Ppc.prc".
  EXPECT_TRUE(Target->GetRunFileName().ends_with("Ppc.prc")) << Target->GetRunFileName();
}

}  // namespace ql::vclvbtest
