// A Delphi binary made by the MinGW-w64 tools (tests/data/forms/make_fixtures.sh) with two form
// streams and resource strings named through its ".drc" map: scanned, then built as a resource
// DLL and as a localized copy; pefile reads the built files.
#include <map>

#include "core/fonts.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/tests/test_rows.h"
#include "platform/process.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"
#include "win_test_support.h"

namespace ql::wintest {
namespace {

fs::path FormFixture(const std::string& Name) { return fs::path(QL_TEST_DATA) / "forms" / Name; }

using ::ql::testrows::FindRow;

void Translate(TRow* Row, const WideString& Text) {
  ASSERT_NE(Row, nullptr);
  TTranslation* Translation = Row->GetTranslation(0);
  if (!Translation->GetValue()) Translation->CreateValue();
  Translation->GetValue()->SetText(Text);
  Translation->SetStatus(tsTranslated);
}

// The RCDATA and string resources of a file as pefile reads them: "type/name" -> bytes. Skipped
// is set when pefile is not installed.
std::map<std::string, std::string> PeerResources(const fs::path& File, bool& Skipped) {
  static const char* Script =
      "import sys, pefile\n"
      "pe = pefile.PE(sys.argv[1])\n"
      "for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:\n"
      "  for n in t.directory.entries:\n"
      "    for l in n.directory.entries:\n"
      "      d = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)\n"
      "      print('%s/%s %s' % (t.id if t.name is None else t.name, n.id if n.name is None else n.name, d.hex()))\n";
  const TProcessResult Peer = RunProcess({"/usr/bin/python3", {"-c", Script, File.string()}, {}, true, true});
  Skipped = Peer.ExitCode != 0 && Peer.ErrorOutput.find("No module named 'pefile'") != std::string::npos;
  std::map<std::string, std::string> Result;
  if (Skipped) return Result;
  EXPECT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  std::istringstream In(Peer.Output);
  std::string Key, Hex;
  while (In >> Key >> Hex) {
    std::string Bytes;
    for (size_t I = 0; I + 1 < Hex.size(); I += 2) Bytes += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
    Result[Key] = Bytes;
  }
  return Result;
}

class VclBinaries : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    for (const char* Name : {"delphiapp.exe", "delphiapp.drc"})
      fs::copy_file(FormFixture(Name), Folder / Name, fs::copy_options::overwrite_existing);
    Document = QlCreate<TDocument>();
    Document->SetFileName(InFolder("project.qpr"));
    Document->AddLanguageById("de");
    Document->GetLanguage(0)->CodePage = 1252;
    auto Owned = QlCreate<TDelphiBinaryTarget>();
    Target = Owned.get();
    Target->SetDocument(Document.get());
    Owned.release();
    Target->SetFileName(InFolder("delphiapp.exe"));
    Target->SetScaling(vsNone);
    Target->GetFonts().Change = fcNone;
  }
  void TearDown() override {
    TDocument::Close(std::move(Document));
    WinTest::TearDown();
  }

  std::string LogText() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }

  // A ReportBuilder target of the document on "report.rtm", written from the fixture form stream.
  TReportBuilderTarget* AddReport() {
    WriteBytes(Folder / "report.rtm", testfiles::ReadBytes(FormFixture("main.bin")));
    auto Owned = QlCreate<TReportBuilderTarget>();
    TReportBuilderTarget* Report = Owned.get();
    Report->SetDocument(Document.get());
    Owned.release();
    Report->SetFileName(InFolder("report.rtm"));
    Report->GetFonts().Change = fcNone;
    return Report;
  }

  std::unique_ptr<TDocument> Document;
  TDelphiBinaryTarget* Target = nullptr;
};

TEST_F(VclBinaries, FormsAndNamedStringsAreScanned) {
  EXPECT_EQ(WideToUtf8(Target->GetDrcFileName()), InFolder("delphiapp.drc")) << "the map beside the binary";
  ScanAll(*Document);
  EXPECT_EQ(Task->Errors(), 0) << LogText();
  TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr) << LogText();
  auto* Main = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TMAINFORM", nullptr, false));
  auto* Derived = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TDERIVEDFORM", nullptr, false));
  ASSERT_NE(Main, nullptr);
  ASSERT_NE(Derived, nullptr);
  EXPECT_EQ(Main->GetForm().GetTypeName(), "TMainForm");
  EXPECT_TRUE(Derived->IsInherited());
  EXPECT_EQ(Main->GetForm().GetCaptionLink()->GetNative(), u"Customer details");
  EXPECT_EQ(Forms->FindNode(u"DVCLAL", nullptr, false), nullptr) << "RCDATA that is no form stays out";
  // An inherited form is linked at the end of the scan; without class information in the binary
  // its line still closes.
  EXPECT_NE(LogText().find("Linking TDerivedForm..."), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("Linking TMainForm"), std::string::npos);

  // The map names the strings after their unit; a repeated name gets an index and a warning.
  TNode* Strings = Target->FindNode(u"Strings", nullptr, false);
  ASSERT_NE(Strings, nullptr);
  TNode* Unit = Strings->FindNode(u"MainUnit", nullptr, false);
  ASSERT_NE(Unit, nullptr);
  ASSERT_NE(FindRow(*Unit, u"SBye"), nullptr);
  EXPECT_EQ(FindRow(*Unit, u"SBye")->GetNative()->GetText(), u"Goodbye");
  ASSERT_NE(FindRow(*Unit, u"SHello"), nullptr);
  ASSERT_NE(FindRow(*Unit, u"SHello[1]"), nullptr);
  EXPECT_NE(LogText().find("Duplicate resource string \"SHello\" in unit \"MainUnit\"."), std::string::npos) << LogText();
}

TEST_F(VclBinaries, AssemblyFormsTakeTheirAncestorsFromTheDelphiProject) {
  // The .NET binary targets live beside this library: the hook stands for them here, naming this
  // target's project file.
  AnsiString ProjectFile = InFolder("src/App.dpr");
  SetVclNetProjectHook([&](const TTarget& Of, AnsiString& File) {
    File = ProjectFile;
    return &Of == Target;
  });
  struct TUnhook {
    ~TUnhook() { SetVclNetProjectHook(nullptr); }
  } Unhook;
  WriteBytes(Folder / "src/App.dpr",
             "program App;\r\nuses\r\n  Main in 'Main.pas' {MainForm},\r\n  Derived in 'Derived.pas' {DerivedForm};\r\n");
  WriteBytes(Folder / "src/Main.pas", "type\r\n  TMainForm = class(TForm)\r\n");
  WriteBytes(Folder / "src/Derived.pas", "type\r\n  TDerivedForm = class(TMainForm)\r\n");
  struct TRow {
    const char* Case;
    const char* ProjectFile;
    const char16_t* Ancestor;
  };
  // Unlinked forms keep an old ancestor: the rows without a project come first.
  const TRow Rows[] = {{"no project file", "", u""},
                       {"project file missing", "src/None.dpr", u""},
                       {"project found", "src/App.dpr", u"TMainForm"}};
  for (const TRow& Row : Rows) {
    ProjectFile = *Row.ProjectFile ? InFolder(Row.ProjectFile) : AnsiString();
    ScanAll(*Document);
    EXPECT_EQ(Task->Errors(), 0) << LogText();
    TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
    ASSERT_NE(Forms, nullptr);
    auto* Derived = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TDERIVEDFORM", nullptr, false));
    ASSERT_NE(Derived, nullptr);
    EXPECT_EQ(Derived->GetForm().GetAncestorName(), Row.Ancestor) << Row.Case;
    EXPECT_EQ(LogText().find("Linking"), std::string::npos) << Row.Case << ": the binary's class information is not asked";
  }
}

TEST_F(VclBinaries, ResourceDllAndLocalizedCopyCarryTheTranslatedForms) {
  ScanAll(*Document);
  TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr) << LogText();
  auto* Main = dynamic_cast<TVclFormNode*>(Forms->FindNode(u"TMAINFORM", nullptr, false));
  ASSERT_NE(Main, nullptr);
  Translate(Main->GetForm().GetCaptionLink()->GetRow(), u"Kundendaten");
  Translate(FindRow(*Target, u"SBye"), u"Auf Wiedersehen");
  Target->SetOutputItems(TOutputItems{oiLocalizedFile, oiResourceFile});
  BuildDocument(*Document, Target, -1);
  EXPECT_EQ(Task->Errors(), 0) << LogText();

  for (uint8_t Mode : {uint8_t{oiLocalizedFile}, uint8_t{oiResourceFile}}) {
    const fs::path Built = Target->OutputFileName(Mode, Document->GetLanguage(0));
    SCOPED_TRACE(Built.string());
    ASSERT_TRUE(fs::exists(Built));
    bool Skipped = false;
    const auto Peer = PeerResources(Built, Skipped);
    if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
    ASSERT_EQ(Peer.count("10/TMAINFORM"), 1u);
    const std::string& Form = Peer.at("10/TMAINFORM");
    EXPECT_EQ(Form.substr(0, 4), "TPF0");
    EXPECT_NE(Form.find("\x06\x0bKundendaten"), std::string::npos);
    EXPECT_EQ(Form.find("Customer details"), std::string::npos);
    // The untranslated form is carried over as it was.
    EXPECT_EQ(Peer.at("10/TDERIVEDFORM"), testfiles::ReadBytes(FormFixture("derived.bin")));
    // The re-read copy holds the translation as its native.
    auto Second = QlCreate<TDocument>();
    auto Owned = QlCreate<TDelphiBinaryTarget>();
    TDelphiBinaryTarget* Reread = Owned.get();
    Reread->SetDocument(Second.get());
    Owned.release();
    Reread->SetFileName(Built.string());
    ScanAll(*Second);
    TNode* ReForms = Reread->FindNode(u"Forms", nullptr, false);
    ASSERT_NE(ReForms, nullptr);
    auto* ReMain = dynamic_cast<TVclFormNode*>(ReForms->FindNode(u"TMAINFORM", nullptr, false));
    ASSERT_NE(ReMain, nullptr);
    EXPECT_EQ(ReMain->GetForm().GetCaptionLink()->GetNative(), u"Kundendaten");
    TDocument::Close(std::move(Second));
  }
}

// ReportBuilder templates: form streams in files of their own.
TEST_F(VclBinaries, ReportBuilderFilesAreReadAndBuiltWithATrailingZero) {
  TReportBuilderTarget* Report = AddReport();
  const std::string Stream = testfiles::ReadBytes(FormFixture("main.bin"));
  WriteBytes(Folder / "broken.rtm", "TPX0" + Stream.substr(4));
  ScanAll(*Document);
  EXPECT_EQ(Report->GetForm().GetCaptionLink()->GetNative(), u"Customer details");
  Translate(Report->GetForm().GetCaptionLink()->GetRow(), u"Kundendaten");
  BuildDocument(*Document, Report, -1);
  Document->SelectLanguage(0);
  const AnsiString Output = Report->GetLocalizedFile().GetCurrentLocalizedFileName(InFolder("report.rtm"), false);
  ASSERT_TRUE(fs::exists(Output)) << LogText();
  const std::string Built = testfiles::ReadBytes(Output);
  EXPECT_EQ(Built.substr(0, 4), "TPF0");
  EXPECT_EQ(Built.back(), '\0');
  // The rewritten stream reads again; the trailing zero is the only byte after it.
  auto* Check = dynamic_cast<TReportBuilderNode*>(Report->FindOrCreateNode(u"check", &TReportBuilderNode::StaticClass()));
  ASSERT_NE(Check, nullptr);
  TMemoryStream In(Built.substr(4));
  Document->SetState(dsProcessing);
  Check->GetForm().ProcessFormStream(0, In, nullptr);
  Document->SetState(dsIdle);
  EXPECT_EQ(In.Remaining(), 1);
  EXPECT_EQ(Check->GetForm().GetCaptionLink()->GetNative(), u"Kundendaten");
  // A file that is no form stream is refused with its name.
  try {
    Report->ProcessFile(InFolder("broken.rtm"), 0);
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(WideToUtf8(E.Message()), "\"" + InFolder("broken.rtm") + "\" is not a ReportBuilder file");
  }
}

// A report that no longer reads (an empty file, as fuzzing found) fails its build with an error
// and leaves the copy of the earlier build as it was.
TEST_F(VclBinaries, AReportThatFailsToBuildKeepsTheEarlierCopy) {
  TReportBuilderTarget* Report = AddReport();
  ScanAll(*Document);
  BuildDocument(*Document, Report, -1);
  Document->SelectLanguage(0);
  const AnsiString Output = Report->GetLocalizedFile().GetCurrentLocalizedFileName(InFolder("report.rtm"), false);
  ASSERT_TRUE(fs::exists(Output)) << LogText();
  const std::string Good = testfiles::ReadBytes(Output);
  WriteBytes(Folder / "report.rtm", "");
  const int ErrorsBefore = Task->Errors();
  BuildDocument(*Document, Report, -1);
  EXPECT_GT(Task->Errors(), ErrorsBefore);
  EXPECT_EQ(testfiles::ReadBytes(Output), Good);
}

}  // namespace
}  // namespace ql::wintest
