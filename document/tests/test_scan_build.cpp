/*
 * Drives scans and builds of a document against a target that only records what it is asked, then
 * compares the records and the task's log with literal lists. A record reads "mode:language:output
 * item", with mode 0 for a scan and 1 for a build, so a list shows both which passes ran and their
 * order. A test sets the target's public fields, starts a run, and reads Calls and the log
 * afterwards. The scan settings query and hooks live outside the document, so the fixture takes
 * them out again after each test.
 */
#include "document/document_strings.h"
#include "document/scan_build.h"
#include "document/undo.h"
#include "test_document_classes.h"

namespace ql::testdoc {

namespace {

// A target that records every scan it is asked for: mode, language and output item.
class TRecordingTarget : public TTarget {
  QL_CLASS(TRecordingTarget, TTarget)

 public:
  AnsiString GetImage() const override { return "String"; }
  int GetFileDataCount() const override { return 0; }
  TTargetFileData GetFileData(int) const override { return {}; }
  AnsiString GetKindName() const override { return "Recording"; }
  WideString GetFileName() const override { return GetNameField(); }
  TOutputItems GetOutputItems() const override { return Items; }
  bool BuildsWholeMultilingualFile() const override { return WholeMultilingual; }
  // False makes the run log "Scanning cancelled" or "Building cancelled" and skip Scan, so Calls
  // stays empty.
  bool PrepareScan(int, int& StepCount) override {
    StepCount = 3;
    return Prepare;
  }
  // Only the mode is passed in; the run sets the language and output item on the document before
  // each call. Building the second language's multilingual file records "1:1:2", and a scan of a
  // document without languages "0:-1:0".
  void Scan(int Mode) override {
    const TDocument* Document = GetDocument();
    Calls.push_back(std::to_string(Mode) + ":" + std::to_string(Document->GetSelectedLanguageIndex()) + ":" +
                    std::to_string(Document->GetOutputItem()));
    // Thrown after the record is made, so a failed scan still shows in Calls.
    if (Fail) throw Exception(u"scan failed");
    // The node name, link name and text are fixed, so the rows of two such targets have the same
    // native text and count as duplicates.
    if (MakeRow) FindOrCreateNode(u"Strings", &TTestNode::StaticClass())->SetStringLink(u"Text", u"Hello");
  }

  TOutputItems Items{oiLocalizedFile};
  bool WholeMultilingual = false;
  bool Prepare = true;
  bool Fail = false;
  bool MakeRow = false;
  std::vector<std::string> Calls;
};

// The lines the run wrote between the task's own opening ("Scan" or "Build" and an empty line)
// and its closing empty lines.
std::vector<std::string> LogLines(const TTask& Task) {
  std::vector<std::string> Lines;
  for (int I = 0; I < Task.Log().Count(); ++I) Lines.push_back(WideToUtf8(Task.Log().GetString(I)));
  // Both opening lines must match, and they are removed once, at the front only. Empty lines
  // between captions stay, which is why the expected lists contain "".
  if (Lines.size() >= 2 && (Lines[0] == "Scan" || Lines[0] == "Build") && Lines[1].empty())
    Lines.erase(Lines.begin(), Lines.begin() + 2);
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  return Lines;
}

}  // namespace

class ScanBuild : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    RegisterTarget(&TRecordingTarget::StaticClass());
    Document = QlCreate<TDocument>();
  }
  void TearDown() override {
    // Hooks may capture a test's local variables by reference, and those are gone by now, so they
    // are removed before the document is destroyed.
    SetScanSettingsQuery(nullptr);
    SetScanHooks({});
    Document.reset();
    DocumentTest::TearDown();
  }

  // The local pointer lets go of the target only after SetDocument has attached it, so a throw
  // before that still deletes it. The returned pointer is for use only while Document lives.
  TRecordingTarget* Add(const char16_t* Name) {
    auto Target = QlCreate<TRecordingTarget>();
    Target->SetName(Name);
    TRecordingTarget* Raw = Target.get();
    Raw->SetDocument(Document.get());
    Target.release();
    return Raw;
  }

  std::unique_ptr<TDocument> Document;
};

TEST_F(ScanBuild, BuildingEveryLanguageRunsOnePassEach) {
  for (const char* Id : {"de", "fi", "sv"}) Document->AddLanguageById(Id);
  // The last pass runs with language 2, so finding 1 selected afterwards shows that the run put
  // the selection back.
  Document->SelectLanguage(1);
  TRecordingTarget* Target = Add(u"one");
  // The null target and the -1 stand for every target and every language.
  BuildDocument(*Document, nullptr, -1);
  EXPECT_EQ(Target->Calls, (std::vector<std::string>{"1:0:0", "1:1:0", "1:2:0"}));
  EXPECT_EQ(LogLines(*Task), (std::vector<std::string>{"Building target \"one\"", "", "Building target \"one\"", "",
                                                        "Building target \"one\""}));
  EXPECT_EQ(Document->GetSelectedLanguageIndex(), 1) << "the selection is restored";
  EXPECT_EQ(Document->GetState(), dsIdle);
  EXPECT_FALSE(Task->Running());
}

TEST_F(ScanBuild, WholeMultilingualFilesAreBuiltInTheFirstPassOnly) {
  for (const char* Id : {"de", "fi"}) Document->AddLanguageById(Id);
  TRecordingTarget* Whole = Add(u"whole");
  Whole->Items = TOutputItems{oiLocalizedFile, oiMultilingualFile};
  Whole->WholeMultilingual = true;
  TRecordingTarget* Parts = Add(u"parts");
  Parts->Items = TOutputItems{oiMultilingualFile};
  BuildDocument(*Document, nullptr, -1);
  // Whole writes its multilingual file (item 2) during language 0 and has only the localized file
  // left for language 1. Parts does not build the whole file at once, so it is called for item 2
  // in both passes.
  EXPECT_EQ(Whole->Calls, (std::vector<std::string>{"1:0:0", "1:0:2", "1:1:0"}));
  EXPECT_EQ(Parts->Calls, (std::vector<std::string>{"1:0:2", "1:1:2"}));
}

TEST_F(ScanBuild, BuildAllBuildsEveryLanguageForAMultilingualOnlyTarget) {
  for (const char* Id : {"de", "fi"}) Document->AddLanguageById(Id);
  Document->SelectLanguage(1);
  TRecordingTarget* Target = Add(u"only");
  BuildAll(*Document);
  // With a localized file among the items, only the selected language 1 is built; the
  // multilingual-only case below ignores the selection.
  EXPECT_EQ(Target->Calls, (std::vector<std::string>{"1:1:0"}));
  Target->Calls.clear();
  Target->Items = TOutputItems{oiMultilingualFile};
  BuildAll(*Document);
  EXPECT_EQ(Target->Calls, (std::vector<std::string>{"1:0:2", "1:1:2"}));
}

TEST_F(ScanBuild, BuildCommandWithoutSelectionBuildsEveryLanguage) {
  TRecordingTarget* Target = Add(u"t");
  BuildTargetCommand(*Target);
  EXPECT_TRUE(Target->Calls.empty());
  EXPECT_TRUE(LogLines(*Task).empty()) << "no languages: no caption at all";
  Document->AddLanguageById("de");
  Document->AddLanguageById("fi");
  // No language was selected, so the command builds both in turn.
  BuildTargetCommand(*Target);
  EXPECT_EQ(Target->Calls, (std::vector<std::string>{"1:0:0", "1:1:0"}));
}

TEST_F(ScanBuild, FailuresAreLoggedAndTheRunGoesOn) {
  TRecordingTarget* First = Add(u"a");
  First->Fail = true;
  TRecordingTarget* Second = Add(u"b");
  Second->Prepare = false;
  TRecordingTarget* Third = Add(u"c");
  ScanAll(*Document);
  EXPECT_EQ(Third->Calls, (std::vector<std::string>{"0:-1:0"}));
  EXPECT_TRUE(Second->Calls.empty());
  EXPECT_EQ(LogLines(*Task), (std::vector<std::string>{"Scanning target \"a\"", "Exception: scan failed", "",
                                                        "Scanning target \"b\"", "Scanning cancelled", "",
                                                        "Scanning target \"c\""}));
  // Only the exception counts as an error; the cancelled target does not.
  EXPECT_EQ(Task->Errors(), 1);
  EXPECT_THROW(ScanOrBuildTarget(*Third, 0), Exception) << "outside a run";
  // A Build that cannot start says so in its own word.
  Document->AddLanguageById("de");
  // The scan above logged "Scanning cancelled", which would fail the last check.
  Task->ClearLog();
  BuildTargetCommand(*Second);
  const std::vector<std::string> Lines = LogLines(*Task);
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Building cancelled"), Lines.end());
  EXPECT_EQ(std::find(Lines.begin(), Lines.end(), "Scanning cancelled"), Lines.end());
}

TEST_F(ScanBuild, StatusClearingAndSummary) {
  SetScanSettingsQuery([] {
    TScanSettings Settings;
    Settings.AutoClearNewStatus = true;
    return Settings;
  });
  TRecordingTarget* Target = Add(u"t");
  Target->MakeRow = true;
  ScanAll(*Document);
  EXPECT_EQ(LogLines(*Task),
            (std::vector<std::string>{"Scanning target \"t\"", "",
                                      "Rows by status in the whole project (not only what this run found):", "New items: 1"}));
  // The second scan clears the new status first (the target now has a child node): no summary.
  Task->ClearLog();
  ScanAll(*Document);
  EXPECT_EQ(LogLines(*Task), (std::vector<std::string>{"Scanning target \"t\""}));
}

TEST_F(ScanBuild, NativeLanguageComesFromTheOptionsWhenMissing) {
  SetDocumentSettingsQuery([] {
    TDocumentSettings Settings;
    Settings.NativeLanguage = "en_GB";
    return Settings;
  });
  TRecordingTarget* Target = Add(u"t");
  Target->GetNativeLanguage()->SetId("");
  ScanAll(*Document);
  EXPECT_EQ(Target->GetNativeLanguage()->GetId(), "en_GB");
}

TEST_F(ScanBuild, HooksAndTheRescanQuestion) {
  int Reported = 0;
  std::vector<int> Commands;
  SetScanHooks({[&](TDocument&) { ++Reported; }, [&](uint16_t Id) { Commands.push_back(Id); }});
  Add(u"t");
  ScanAll(*Document);
  EXPECT_EQ(Reported, 1);

  // Answering yes is what sends the command to the second hook.
  UI.Answer = true;
  AskRescan();
  EXPECT_EQ(Commands, (std::vector<int>{0}));
  ASSERT_EQ(UI.Questions.size(), 1u);
  EXPECT_EQ(UI.Questions[0], res::SAskRescan);
  SetScanSettingsQuery([] {
    TScanSettings Settings;
    Settings.AutoRescan = false;
    Settings.AutoTranslateDuplicates = false;
    return Settings;
  });
  AskRescan();
  EXPECT_EQ(UI.Questions.size(), 1u) << "not asked with the setting off";
}

// After its passes a scan (and a build) gives the new rows whose native text already has a
// translation elsewhere that translation, as one undo step, while "autotranslateduplicates" is
// on (the default).
TEST_F(ScanBuild, NewRowsTakeTheTranslationsOfTheirDuplicates) {
  // The round with the setting on must come first: it relies on the defaults, and the query
  // installed by the other round stays until TearDown.
  for (const bool On : {true, false}) {
    SCOPED_TRACE(On ? "on" : "off");
    // Replaces the previous round's document, so none of its translations or undo steps can affect
    // this one.
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("fi");
    if (!On)
      SetScanSettingsQuery([] {
        TScanSettings Settings;
        Settings.AutoTranslateDuplicates = false;
        return Settings;
      });
    TRecordingTarget* First = Add(u"a");
    First->MakeRow = true;
    ScanAll(*Document);
    ASSERT_EQ(First->GetNodeCount(), 1);
    TTranslation& Given = *First->GetNode(0)->GetRow(0)->GetTranslation(0);
    Given.CreateValue();
    Given.GetValue()->SetText(u"Hei");
    Given.SetStatus(tsTranslated);
    TRecordingTarget* Second = Add(u"b");
    Second->MakeRow = true;
    ScanAll(*Document);
    ASSERT_EQ(Second->GetNodeCount(), 1);
    const TRow& Row = *Second->GetNode(0)->GetRow(0);
    const TTranslation& Taken = *Row.GetTranslation(0);
    EXPECT_EQ(Row.GetStatus(), rsNew);
    // The value may be null when nothing was filled in; that reads as empty text here.
    EXPECT_EQ(Taken.GetValue() ? Taken.GetValue()->GetText() : WideString(), On ? u"Hei" : u"");
    EXPECT_EQ(Taken.GetStatus(), On ? tsAutoTranslated : tsNotReady);
    // The translation set by hand above leaves no undo step, as the round with the setting off
    // shows, so a step can only come from filling the duplicate.
    EXPECT_EQ(Document->GetUndoStack().CanUndo(), On);
  }
}

}  // namespace ql::testdoc
