// A project translated from the embedded memory and stored into it: exact and fuzzy matches with
// their statuses, the overwrite modes with the question answered through the interface, and a
// second project finding what the first stored.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/xml_file.h"
#include "document/import_targets.h"
#include "core/pseudo_translation.h"
#include "document/translation_commands.h"
#include "document/undo.h"
#include "document/tests/test_document_classes.h"
#include "tm/document_memory.h"
#include "tm/machine_translation.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/tm_locks.h"
#include "tm/tm_memory.h"
#include "tm/tm_stemmers.h"
#include "tm/database/tests/sql_test_rows.h"

namespace ql {
namespace {

using testdoc::DocumentTest;
using testdoc::TTestFileTarget;

class TScriptedQuestions : public ITmUserQuestions {
 public:
  TTmOverwriteAnswer AskOverwrite(const WideString& Current, const WideString&, const WideString& Found) override {
    Asked.push_back(Current + u" -> " + Found);
    return Answer;
  }
  void ShowMessage(const WideString& Text) override { Shown.push_back(Text); }
  TTmOverwriteAnswer Answer = oaYes;
  std::vector<WideString> Asked, Shown;
};

class TmDocumentMemory : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    RegisterSnowballStemmers();
    ApplicationFolder() = Folder.string();
    SetTmLockFolder((Folder / "locks").string());
    Memories = QlCreate<TTranslationMemories>();
    Memories->Add(QlCreate<TTranslationMemory>());
    Memories->OpenActive(false);
    ASSERT_TRUE(Memory().IsOpen());
    SetTmUserQuestions(&Questions);
  }
  void TearDown() override {
    SetTmUserQuestions(nullptr);
    Memories.reset();
    SetTmLockFolder({});
    ApplicationFolder().clear();
    DocumentTest::TearDown();
  }
  TTranslationMemory& Memory() { return *Memories->GetActiveMemory(); }
  std::unique_ptr<TDocument> NewDocument(const char* FileName) {
    auto Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    Document->SetFileName((Folder / FileName).string());
    auto Target = QlCreate<TTestFileTarget>();
    Target->SetName(u"a.txt");
    TTestFileTarget* T = Target.get();
    T->SetDocument(Document.get());
    Target.release();
    T->SetFileName("a.txt");
    Targets[Document.get()] = T;
    return Document;
  }
  // A TMX file in the test's folder holding the units' markup.
  std::filesystem::path WriteTmx(const char* Name, const std::string& Units) {
    const std::filesystem::path File = Folder / Name;
    testdoc::WriteBytes(File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\" "
                              "adminlang=\"en\" datatype=\"PlainText\" segtype=\"sentence\"/><body>\n" +
                                  Units + "</body></tmx>\n");
    return File;
  }
  TTranslation& AddRow(TDocument& Document, const WideString& Native, const WideString& German = {},
                       TTranslationStatus Status = tsNotReady) {
    Document.SetState(dsLoading);
    TStringLink* Link = Targets[&Document]->SetStringLink(u"r" + Utf8ToWide(std::to_string(++Rows)), Native);
    if (!Link->GetRow()) Link->CreateRow();
    Link->GetRow()->GetNative()->SetText(Native);
    Document.SetState(dsIdle);
    TTranslation& T = *Link->GetRow()->GetTranslation(0);
    if (!German.empty()) {
      T.CreateValue();
      T.GetValue()->SetText(German);
      T.SetStatus(Status);
    }
    return T;
  }
  static WideString Text(const TTranslation& T) { return T.GetValue() ? T.GetValue()->GetText() : WideString(); }
  // The active memory made anew: an empty file.
  void FreshMemory() {
    Memories.reset();
    std::filesystem::remove_all(Folder / "TM");
    Memories = QlCreate<TTranslationMemories>();
    Memories->Add(QlCreate<TTranslationMemory>());
    Memories->OpenActive(false);
    ASSERT_TRUE(Memory().IsOpen());
  }
  // Every row of every table of the memory, ids included, time stamps and the users (their
  // passwords are salted anew in each memory) left out, the tables' rows in order.
  std::vector<std::string> StoredRows() {
    TQlSqlEngine* Engine = Memory().GetDatabase().GetProvider().GetConnection();
    std::vector<std::string> Rows;
    if (!Engine) return Rows;
    for (const AnsiString& Table : Engine->TableNames()) {
      if (Table == "QLUSER") continue;
      AnsiString Columns;
      for (const TQlColumnInfo& Column : Engine->TableColumns(Table))
        if (Column.DataType != ftDateTime && Column.DataType != ftDate && Column.DataType != ftTime)
          Columns += (Columns.empty() ? "" : ", ") + Engine->QuoteName(Column.Name);
      for (std::string& Line : tmtest::QueryRows(*Engine, "SELECT '" + Table + "', " + Columns + " FROM " +
                                                              Engine->QuoteName(Table) + " ORDER BY " + Columns))
        Rows.push_back(std::move(Line));
    }
    return Rows;
  }

  // File imported into the memory as Project > Import TMX into Memory... imports it.
  struct TImported {
    int Added = 0;
    int Refused = 0;
  };
  TImported ImportTmx(const std::filesystem::path& File) {
    TTmImportMemory Adapter(Memory());
    auto Import = QlCreate<TTmxImportTarget>();
    Import->Memory = &Adapter;
    Import->FileName = File.string();
    Import->Import();
    Adapter.Finish();
    return {Adapter.Added, Adapter.Refused};
  }

  std::unique_ptr<TTranslationMemories> Memories;
  TScriptedQuestions Questions;
  std::map<TDocument*, TTestFileTarget*> Targets;
  int Rows = 0;
};

TEST_F(TmDocumentMemory, ExactFuzzyAndOverwriteModes) {
  auto Document = NewDocument("one.qpr");
  // The pairs in the project's own native culture: fuzzy look-ups stay within it.
  const AnsiString Native = Document->GetNativeLanguage()->GetName();
  ASSERT_TRUE(Memory().AddTranslation(u"Open the file", Native, tsReady, "de", u"Datei öffnen"));
  ASSERT_TRUE(Memory().AddTranslation(u"Print", Native, tsReady, "de", u"Drucken"));
  ASSERT_TRUE(Memory().AddTranslation(u"Close all windows", Native, tsReady, "de", u"Alle Fenster schließen"));
  TTranslation& Exact = AddRow(*Document, u"Open the file");
  TTranslation& Kept = AddRow(*Document, u"open the file", u"Alt", tsBestGuess);
  TTranslation& Ready = AddRow(*Document, u"Print", u"Fertig", tsReady);
  TTranslation& Decorated = AddRow(*Document, u"&Print:");
  TTranslation& Fuzzy = AddRow(*Document, u"Close all window");  // an ending differs
  TTranslation& None = AddRow(*Document, u"Something else entirely");

  // Exact only, never overwrite.
  TTmDocumentTranslator Run(*Document, *Memories);
  EXPECT_EQ(Run.TranslateUsingMemory(-1), 2);
  EXPECT_EQ(Text(Exact), u"Datei öffnen");
  EXPECT_EQ(Exact.GetStatus(), tsAutoTranslated);
  EXPECT_EQ(Exact.GetPercent(), 100);
  EXPECT_EQ(Text(Kept), u"Alt");
  EXPECT_EQ(Text(Ready), u"Fertig");
  // The prepared text matched; the row's hotkey and colon come back.
  EXPECT_NE(Text(Decorated).find(u"rucken"), WideString::npos) << WideToUtf8(Text(Decorated));
  EXPECT_EQ(Text(Decorated).back(), u':');
  EXPECT_TRUE(Text(Fuzzy).empty());
  EXPECT_TRUE(Questions.Asked.empty());

  // Fuzzy: a lower score gives the best-guess status; below the minimum nothing.
  Memories->Match = 0.7;
  Memories->Overwrite = toPrompt;
  Questions.Answer = oaNoToAll;
  TTmDocumentTranslator Second(*Document, *Memories);
  Second.TranslateUsingMemory(0);
  EXPECT_EQ(Text(Fuzzy), u"Alle Fenster schließen");
  EXPECT_EQ(Fuzzy.GetStatus(), tsBestGuess);
  EXPECT_GT(Fuzzy.GetPercent(), 70);
  EXPECT_LT(Fuzzy.GetPercent(), 100);
  EXPECT_TRUE(Text(None).empty());
  // No to All: asked once, nothing non-empty overwritten after.
  EXPECT_EQ(Questions.Asked.size(), 1u);
  EXPECT_EQ(Text(Kept), u"Alt");
  EXPECT_EQ(Second.GetOverwrite(), toNever);

  // Status mode: a best guess at or below "status" is overwritten; ready rows never.
  Memories->Match = 1.0;
  Memories->Overwrite = toStatus;
  Memories->Status = tsAutoTranslated;
  TTmDocumentTranslator Third(*Document, *Memories);
  Third.TranslateUsingMemory(0);
  EXPECT_EQ(Text(Kept), u"Datei öffnen");
  EXPECT_EQ(Text(Ready), u"Fertig");
}

TEST_F(TmDocumentMemory, SavedPairsAreFoundByASecondProject) {
  auto First = NewDocument("first.qpr");
  AddRow(*First, u"Save the document", u"Dokument speichern", tsReady);
  AddRow(*First, u"Draft", u"Entwurf", tsBestGuess);  // below "savestatus"
  AddRow(*First, u"OK", u"OK", tsReady);              // equal to the native
  AddRow(*First, u"Empty");
  EXPECT_EQ(SaveToTranslationMemory(*First, *Memories), 1);
  bool Logged = false;
  for (int I = 0; I < Task->Log().Count(); ++I)
    Logged = Logged || Task->Log().GetString(I).find(u"1 translations saved to translation memory") != WideString::npos;
  EXPECT_TRUE(Logged);

  auto Second = NewDocument("second.qpr");
  TTranslation& Same = AddRow(*Second, u"Save the document");
  TTranslation& Draft = AddRow(*Second, u"Draft");
  TTmDocumentTranslator Run(*Second, *Memories);
  EXPECT_EQ(Run.TranslateUsingMemory(0), 1);
  EXPECT_EQ(Text(Same), u"Dokument speichern");
  EXPECT_TRUE(Text(Draft).empty());
}

TEST_F(TmDocumentMemory, SeveralMatchesNeedAUniqueOneOrACountOfOne) {
  ASSERT_TRUE(Memory().AddTranslation(u"Open", "en", tsReady, "de", u"Öffnen"));
  ASSERT_TRUE(Memory().AddTranslation(u"Open", "en", tsReady, "de", u"Aufmachen"));
  auto Document = NewDocument("many.qpr");
  TTranslation& Row = AddRow(*Document, u"Open");
  TTmDocumentTranslator Run(*Document, *Memories);
  EXPECT_EQ(Run.TranslateUsingMemory(0), 0);
  EXPECT_TRUE(Text(Row).empty());
  Memories->MaxTranslationCount = 1;
  TTmDocumentTranslator Again(*Document, *Memories);
  EXPECT_EQ(Again.TranslateUsingMemory(0), 1);
  EXPECT_FALSE(Text(Row).empty());
}

// A TMX that translate-toolkit's po2tmx made from an installed German catalogue (script beside it)
// fills the embedded memory through the import adapter; a project is translated from it.
TEST_F(TmDocumentMemory, TmxFromPo2TmxFillsTheMemory) {
  TTmImportMemory Adapter(Memory());
  auto Import = QlCreate<TTmxImportTarget>();
  Import->Memory = &Adapter;
  Import->FileName = QL_TEST_DATA "/tmx/xdg-user-dirs-de.tmx";
  Import->Import();
  EXPECT_GT(Adapter.Added, 5);
  EXPECT_EQ(Adapter.Refused, 0);
  TTmTranslationList List;
  ASSERT_EQ(Memory().FindTranslations(u"Documents", "en", List, "de"), 1);
  EXPECT_EQ(List.GetItem(0).Translation->GetText(), u"Dokumente");
  // Imported with the import status (QAed by default), which a look-up accepts.
  EXPECT_EQ(List.GetItem(0).Translation->Status, tmsQA);
  // "Downloads" equals its translation: discarded, so never found.
  EXPECT_EQ(Memory().FindTranslations(u"Downloads", "en", List, "de"), 0);
  // A fuzzy look-up scores as translate-toolkit's matcher does here (89 for one letter of nine;
  // compare-with-translate-toolkit.sh beside the TMX).
  Memories->Match = 0.7;
  ASSERT_EQ(Memory().FindTranslations(u"Template", "en", List, "de"), 1);
  EXPECT_EQ(List.GetItem(0).Translation->GetText(), u"Vorlagen");
  EXPECT_NEAR(List.GetItem(0).Score, 88.9, 0.1);

  auto Document = NewDocument("xdg.qpr");
  TTranslation& Exact = AddRow(*Document, u"Music");
  TTranslation& Fuzzy = AddRow(*Document, u"Document");
  Memories->Match = 0.8;
  TTmDocumentTranslator Run(*Document, *Memories);
  Run.TranslateUsingMemory(0);
  EXPECT_EQ(Text(Exact), u"Musik");
  EXPECT_EQ(Exact.GetStatus(), tsAutoTranslated);
  EXPECT_EQ(Text(Fuzzy), u"Dokumente");
  EXPECT_EQ(Fuzzy.GetStatus(), tsBestGuess);
}

// The TMX file translate-toolkit made, broken the ways files break: each import stops at the
// fault with a message naming the file, what was wrong and how many units came in before it;
// those units stay in the memory, and the task counts the failure.
TEST_F(TmDocumentMemory, BrokenTmxFilesSayWhatWasWrongAndHowFarTheyCame) {
  const std::string Whole = testdoc::ReadBytes(QL_TEST_DATA "/tmx/xdg-user-dirs-de.tmx");
  const auto UnitsBefore = [&](size_t At) {
    int Count = 0;
    for (size_t P = Whole.find("</tu>"); P != std::string::npos && P < At; P = Whole.find("</tu>", P + 1)) ++Count;
    return Count;
  };
  const size_t Public = Whole.find("\xC3\x96" "ffentlich");
  ASSERT_NE(Public, std::string::npos);
  std::string Latin1 = Whole;
  Latin1.replace(Public, 2, "\xD6");
  std::string Utf16 = Whole;
  Utf16.replace(Utf16.find("UTF-8"), 5, "UTF-16");
  const size_t Cut = Whole.find("Public");
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Fault;
    int Units;
  } const Cases[] = {
      {"declared_utf16_written_in_utf8", Utf16, "the file declares the encoding \"UTF-16\" but is written one byte a "
                                                "character", 0},
      {"cut_short", Whole.substr(0, Cut), "the file ends inside an element: it was cut short", UnitsBefore(Cut)},
      {"latin1_bytes_in_utf8", Latin1, "the bytes at offset " + std::to_string(Public) + " are not UTF-8",
       UnitsBefore(Public)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::filesystem::path File = Folder / (std::string(C.Name) + ".tmx");
    testdoc::WriteBytes(File, C.Text);
    const int ErrorsBefore = Task->Errors();
    TTmImportMemory Adapter(Memory());
    auto Import = QlCreate<TTmxImportTarget>();
    Import->Memory = &Adapter;
    Import->FileName = File.string();
    std::string Message;
    try {
      Import->Import();
    } catch (const XMLException& E) {
      Message = WideToUtf8(E.Message());
    }
    Adapter.Finish();
    EXPECT_EQ(Message.rfind("The TMX file \"" + File.string() + "\" was not imported to its end: ", 0), 0u) << Message;
    EXPECT_NE(Message.find(C.Fault), std::string::npos) << Message;
    EXPECT_NE(Message.find("The " + std::to_string(C.Units) + " translation units before the fault were imported."),
              std::string::npos)
        << Message;
    EXPECT_EQ(Task->Errors(), ErrorsBefore + 1);
    // "Documents" is the third unit: in the memory once a file came that far.
    TTmTranslationList List;
    EXPECT_EQ(Memory().FindTranslations(u"Documents", "en", List, "de"), C.Units >= 3 ? 1 : 0);
  }
}

// A memory import reads the file ahead of what it stores: a cancel stops it right after the
// unit it came at, and a failure while storing ends it at once, whatever was read beyond; the
// units before stay, in the file's order.
TEST_F(TmDocumentMemory, TmxImportStopsAtTheUnitItWasCancelledOrFailedAt) {
  constexpr int Units = 1000, StopAt = 300;
  for (const bool Fails : {false, true}) {
    SCOPED_TRACE(Fails ? "failure while storing" : "cancelled");
    const std::string Name = Fails ? "Failed unit " : "Cancelled unit ";
    std::string Tmx;
    for (int I = 1; I <= Units; ++I)
      Tmx += "<tu><tuv xml:lang=\"en\"><seg>" + Name + std::to_string(I) + "</seg></tuv><tuv xml:lang=\"de\"><seg>Einheit " +
             std::to_string(I) + "</seg></tuv></tu>\n";
    const std::filesystem::path File = WriteTmx("many.tmx", Tmx);
    TTmImportMemory Adapter(Memory());
    auto Import = QlCreate<TTmxImportTarget>();
    Import->Memory = &Adapter;
    Import->FileName = File.string();
    int Seen = 0;
    Import->OnProgress = [&](TImportTarget&, bool& Cancel, int64_t, int64_t) {
      if (++Seen < StopAt) return;
      if (Fails) throw Exception(u"storing failed");
      Cancel = true;
    };
    if (Fails)
      EXPECT_THROW(Import->Import(), Exception);
    else
      EXPECT_NO_THROW(Import->Import());
    Adapter.Finish();
    EXPECT_EQ(Seen, StopAt);
    EXPECT_EQ(Adapter.Added, StopAt);
    TTmTranslationList List;
    for (const int I : {1, StopAt - 1, StopAt, StopAt + 1, Units}) {
      const WideString Text = Utf8ToWide(Name + std::to_string(I));
      ASSERT_EQ(Memory().FindTranslations(Text, "en", List, "de"), I <= StopAt ? 1 : 0) << I;
    }
    // The file imported again whole adds the units missing; those stored before are counted apart.
    TTmImportMemory Again(Memory());
    auto Whole = QlCreate<TTmxImportTarget>();
    Whole->Memory = &Again;
    Whole->FileName = File.string();
    Whole->Import();
    Again.Finish();
    EXPECT_EQ(Again.Added, Units - StopAt);
    EXPECT_EQ(Again.Known, StopAt);
    EXPECT_EQ(Again.Refused, 0);
    ASSERT_EQ(Memory().FindTranslations(Utf8ToWide(Name + std::to_string(Units)), "en", List, "de"), 1);
  }
}

// A TMX import splits its natives into stems on the reading thread: they are stored as the
// memory splits them itself, its stop words included; natives of another language are split by
// that language's stemmer.
TEST_F(TmDocumentMemory, TmxNativesSplitAheadAreStoredAsTheMemorySplitsThem) {
  TTmTranslationMemory& Tm = *Memory().GetMemory();
  Tm.AddStopWord("en", u"the", 0);
  Tm.RefreshFuzzyData();
  const std::vector<std::pair<const char*, WideString>> Natives = {
      {"en", u"  Open the recent files "}, {"en", u"Printing, PRINTED and printed"},
      {"fr", u"Ouvrir les fichiers récents"}, {"en", u"the"}, {"en", u"Save all files"}};
  std::string Tmx;
  for (const auto& [Language, Text] : Natives)
    Tmx += "<tu srclang=\"" + std::string(Language) + "\"><tuv xml:lang=\"" + Language + "\"><seg>" +
           WideToUtf8(Text) + "</seg></tuv><tuv xml:lang=\"de\"><seg>Deutsch</seg></tuv></tu>\n";
  ASSERT_EQ(ImportTmx(WriteTmx("stems.tmx", Tmx)).Added, static_cast<int>(Natives.size()));

  TQlDatabase& Db = Memory().GetDatabase();
  auto Stored = Db.CreateQuery("SELECT COALESCE(S.DATA, '') FROM QLSEGMENT G LEFT JOIN QLSEGMENTSTEM S ON "
                               "S.ID=G.STEMID WHERE G.NATIVE=1 ORDER BY G.ID", false);
  Db.OpenDataSet(*Stored);
  for (const auto& [Language, Text] : Natives) {
    SCOPED_TRACE(WideToUtf8(Text));
    ASSERT_FALSE(Stored->Eof());
    TTmSegment Own(Language == std::string("en") ? Tm.GetStemmer() : StemmerFactory().GetStemmer(Language));
    WideString Trimmed = Text;
    Own.SetText(WideTrimVar(Trimmed));
    EXPECT_EQ(Utf8ToWide(Stored->Field(0).Value().AsString()), Own.GetStemsText());
    EXPECT_EQ(Own.GetStemsText().find(u"the"), WideString::npos);
    Stored->Next();
  }
}

// Pairs of a TMX import that make every kind of row: natives with shared and new words, the
// same native again in other cases and languages, a hotkey, a text too long for the text column,
// a native of another language, a unit skipped as its own translation. Native, its language, translation, its language.
struct TImportPair {
  std::string Native, NativeLanguage, Translation, Language;
};
std::vector<TImportPair> VariedImportPairs() {
  std::vector<TImportPair> Pairs;
  const char* const Words[] = {"open", "close", "window", "file", "zebra", "print", "recent", "project", "saving"};
  for (int I = 0; I < 120; ++I) {
    const std::string Native = std::string(Words[I % 9]) + " the " + Words[(I / 9) % 9] + " " + std::to_string(I % 40);
    Pairs.push_back({Native, "en", "Übersetzung " + std::to_string(I), I % 4 == 3 ? "fr" : "de"});
  }
  Pairs.push_back({"OPEN THE OPEN 0", "en", "Öffnen", "de"});
  Pairs.push_back({"&Save all", "en", "&Alle speichern", "de"});
  std::string Long;
  for (int I = 0; I < 34; ++I) Long += "日本語 ";
  Pairs.push_back({Long, "en", "Lang", "de"});
  Pairs.push_back({"Ouvrir le fichier", "fr", "Datei öffnen", "de"});
  Pairs.push_back({"Same", "en", "same", "de"});
  Pairs.push_back({"zebra crossing", "en", "Boom", "de"});
  Pairs.push_back({"open the file 1", "en", "Datei eins", "it"});
  return Pairs;
}
std::string XmlEscaped(const std::string& Text) {
  std::string Escaped;
  for (const char C : Text)
    Escaped += C == '&' ? std::string("&amp;") : C == '<' ? std::string("&lt;") : std::string(1, C);
  return Escaped;
}
std::string TmxUnits(const std::vector<TImportPair>& Pairs) {
  std::string Units;
  for (const TImportPair& P : Pairs)
    Units += "<tu srclang=\"" + P.NativeLanguage + "\"><tuv xml:lang=\"" + P.NativeLanguage + "\"><seg>" +
             XmlEscaped(P.Native) + "</seg></tuv><tuv xml:lang=\"" + P.Language + "\"><seg>" +
             XmlEscaped(P.Translation) + "</seg></tuv></tu>\n";
  return Units;
}

// What the import stored, what it said and counted, next to the same pairs stored one by one
// outside any batch, into a new memory each, the document selected. A trigger made before
// (Trigger, if any) fails some pair's write.
struct TImportOutcome {
  int Added = 0, Refused = 0;
  std::vector<std::string> Errors, Rows;
};

// A TMX import into a new memory stores its pairs in a batch whose writes run on the engine's
// writer thread while the next pairs go on: it stores, counts and reports what the same pairs
// stored one by one (each at once, in a transaction of its own) do, rows and ids alike; and so
// when a write of a pair fails (a trigger): at the pair's first write, in its middle or at its
// last, whether the failure is met within the pair, by a later pair or at the commit, the pair is
// refused with the message it has one by one (counted as refused), and the pairs before and
// after it are stored.
TEST_F(TmDocumentMemory, ATmxImportStoresWhatPairsStoredOneByOneStore) {
  const std::vector<TImportPair> Pairs = VariedImportPairs();
  const std::filesystem::path File = WriteTmx("varied.tmx", TmxUnits(Pairs));
  struct TCase {
    const char* Name;
    const char* Trigger;
  } const Cases[] = {
      {"no failure", nullptr},
      {"segment stem, first write", "BEFORE INSERT ON QLSEGMENTSTEM WHEN instr(NEW.DATA, 'zebra') > 0 AND "
                                    "instr(NEW.DATA, 'window') > 0"},
      {"stem", "BEFORE INSERT ON QLSTEM WHEN NEW.DATA = 'recent'"},
      {"stem link", "BEFORE INSERT ON QLSTEMLINK WHEN NEW.STEMID IN (SELECT ID FROM QLSTEM WHERE DATA = 'print') AND "
                    "NEW.SEGMENTSTEMID IN (SELECT ID FROM QLSEGMENTSTEM WHERE instr(DATA, 'file') > 0)"},
      {"segment", "BEFORE INSERT ON QLSEGMENT WHEN NEW.DATA = 'Boom'"},
      {"segment link, last write", "BEFORE INSERT ON QLSEGMENTLINK WHEN NEW.SEGMENTID IN (SELECT ID FROM QLSEGMENT "
                                   "WHERE DATA = 'Datei eins')"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Run = [&](bool Import) {
      TImportOutcome Outcome;
      FreshMemory();
      Memory().SelectDocument(u"/work/imported.qpr", "en");
      if (C.Trigger)
        Memory().GetDatabase().GetProvider().GetConnection()->ExecDirect(
            AnsiString("CREATE TRIGGER FAILS ") + C.Trigger + " BEGIN SELECT RAISE(ABORT, 'refused here'); END");
      Memory().SetOnError(
          [&](TTmTranslationMemory&, const WideString& Message) { Outcome.Errors.push_back(WideToUtf8(Message)); });
      if (Import) {
        const TImported Imported = ImportTmx(File);
        Outcome.Added = Imported.Added;
        Outcome.Refused = Imported.Refused;
      } else {
        for (const TImportPair& P : Pairs)
          ++(Memory().ImportTranslation(Utf8ToWide(P.Native), P.NativeLanguage, P.Language, Utf8ToWide(P.Translation))
                 ? Outcome.Added
                 : Outcome.Refused);
      }
      Outcome.Rows = StoredRows();
      return Outcome;
    };
    const TImportOutcome OneByOne = Run(false), Imported = Run(true);
    // The pairs the trigger refuses, each with its message.
    EXPECT_EQ(OneByOne.Refused > 0, C.Trigger != nullptr);
    EXPECT_EQ(OneByOne.Errors, std::vector<std::string>(OneByOne.Refused, "refused here"));
    EXPECT_EQ(Imported.Added, OneByOne.Added);
    EXPECT_EQ(Imported.Refused, OneByOne.Refused);
    EXPECT_EQ(Imported.Errors, OneByOne.Errors);
    EXPECT_GT(Imported.Rows.size(), 500u);
    // The rows that differ, if any (both lists are sorted).
    std::vector<std::string> OnlyImported, OnlyOneByOne;
    std::set_difference(Imported.Rows.begin(), Imported.Rows.end(), OneByOne.Rows.begin(), OneByOne.Rows.end(),
                        std::back_inserter(OnlyImported));
    std::set_difference(OneByOne.Rows.begin(), OneByOne.Rows.end(), Imported.Rows.begin(), Imported.Rows.end(),
                        std::back_inserter(OnlyOneByOne));
    EXPECT_EQ(OnlyImported, std::vector<std::string>{});
    EXPECT_EQ(OnlyOneByOne, std::vector<std::string>{});
    EXPECT_EQ(Imported.Rows.size(), OneByOne.Rows.size());
  }
}

// Fails the last write (the links) of the eighth of VariedImportPairs.
const char* const FailsEighthPairsLinks = "CREATE TRIGGER FAILS BEFORE INSERT ON QLSEGMENTLINK WHEN NEW.SEGMENTID IN "
                                          "(SELECT ID FROM QLSEGMENT WHERE DATA = 'Übersetzung 7') BEGIN SELECT "
                                          "RAISE(ABORT, 'refused here'); END";

// A deferred write that failed and was first met by a statement of someone else's on the
// connection (which gets the failure) still takes its pair back: the batch is stored again at
// its end, and stores, counts and reports what the pairs stored one by one do.
TEST_F(TmDocumentMemory, AFailedDeferredWriteMetElsewhereStillTakesItsPairBack) {
  const std::vector<TImportPair> Pairs = VariedImportPairs();
  auto Run = [&](bool Batch) {
    TImportOutcome Outcome;
    FreshMemory();
    Memory().SelectDocument(u"/work/imported.qpr", "en");
    TQlSqlEngine* Engine = Memory().GetDatabase().GetProvider().GetConnection();
    Engine->ExecDirect(FailsEighthPairsLinks);
    Memory().SetOnError(
        [&](TTmTranslationMemory&, const WideString& Message) { Outcome.Errors.push_back(WideToUtf8(Message)); });
    auto Add = [&](const TImportPair& P, TTmImportMemory* Adapter) {
      if (Adapter) {
        Adapter->ImportTranslation(Utf8ToWide(P.Native), P.NativeLanguage, P.Language, Utf8ToWide(P.Translation));
      } else {
        ++(Memory().ImportTranslation(Utf8ToWide(P.Native), P.NativeLanguage, P.Language, Utf8ToWide(P.Translation))
               ? Outcome.Added
               : Outcome.Refused);
      }
    };
    if (Batch) {
      TTmImportMemory Adapter(Memory());
      for (size_t I = 0; I < Pairs.size(); ++I) {
        Add(Pairs[I], &Adapter);
        // The pair's last write (its links) is the one that fails: nothing of the pair met it.
        if (I == 7) {
          EXPECT_THROW(Engine->ExecDirect("SELECT 1"), QlDBException);
        }
      }
      Adapter.Finish();
      Outcome.Added = Adapter.Added;
      Outcome.Refused = Adapter.Refused;
    } else {
      for (const TImportPair& P : Pairs) Add(P, nullptr);
    }
    Outcome.Rows = StoredRows();
    return Outcome;
  };
  const TImportOutcome OneByOne = Run(false), Imported = Run(true);
  EXPECT_EQ(OneByOne.Refused, 1);
  EXPECT_EQ(OneByOne.Errors, std::vector<std::string>{"refused here"});
  EXPECT_EQ(Imported.Added, OneByOne.Added);
  EXPECT_EQ(Imported.Refused, OneByOne.Refused);
  EXPECT_EQ(Imported.Errors, OneByOne.Errors);
  EXPECT_GT(Imported.Rows.size(), 500u);
  EXPECT_TRUE(Imported.Rows == OneByOne.Rows);
}

// Where no one handles the memory's errors, a pair refused late raises its error once, from a
// later call of the import, when the memory is whole again: every other pair is stored and
// committed, as one by one, and no transaction is left open.
TEST_F(TmDocumentMemory, APairRefusedLateRaisesItsErrorOnceWhereNoOneHandlesErrors) {
  const std::vector<TImportPair> Pairs = VariedImportPairs();
  auto Fresh = [&] {
    FreshMemory();
    Memory().SelectDocument(u"/work/imported.qpr", "en");
    Memory().GetDatabase().GetProvider().GetConnection()->ExecDirect(FailsEighthPairsLinks);
  };
  Fresh();
  std::vector<std::string> Reported;
  Memory().SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Reported.push_back(WideToUtf8(Message)); });
  for (const TImportPair& P : Pairs)
    Memory().ImportTranslation(Utf8ToWide(P.Native), P.NativeLanguage, P.Language, Utf8ToWide(P.Translation));
  const std::vector<std::string> OneByOne = StoredRows();
  ASSERT_EQ(Reported, std::vector<std::string>{"refused here"});

  Fresh();
  std::vector<std::string> Raised;
  {
    TTmImportMemory Adapter(Memory());
    for (const TImportPair& P : Pairs) {
      try {
        Adapter.ImportTranslation(Utf8ToWide(P.Native), P.NativeLanguage, P.Language, Utf8ToWide(P.Translation));
      } catch (const Exception& E) {
        Raised.push_back(WideToUtf8(E.Message()));
      }
    }
    try {
      Adapter.Finish();
    } catch (const Exception& E) {
      Raised.push_back(WideToUtf8(E.Message()));
    }
  }
  EXPECT_EQ(Raised, std::vector<std::string>{"refused here"});
  EXPECT_FALSE(Memory().GetDatabase().GetProvider().GetConnection()->InTransaction());
  EXPECT_TRUE(StoredRows() == OneByOne);
}

// The embedded memory's new file has pages of 16 KiB, which any SQLite reader reads as they are.
TEST_F(TmDocumentMemory, ANewMemoryFileHasLargePages) {
  ASSERT_TRUE(Memory().AddTranslation(u"Open the file", "en", tsReady, "de", u"Datei öffnen"));
  TQlDatabase& Db = Memory().GetDatabase();
  auto Size = Db.CreateQuery("PRAGMA page_size", false);
  Db.OpenDataSet(*Size);
  EXPECT_EQ(Size->Field(0).Value().AsInteger(), 16384);
}

// A split made ahead is taken while the memory splits as the splitter it came from does; one
// made before the stop words changed is not.
TEST_F(TmDocumentMemory, ASplitMadeAheadIsTakenOnlyWhileTheMemorySplitsAlike) {
  TTmTranslationMemory& Tm = *Memory().GetMemory();
  uint64_t Version = 0;
  std::unique_ptr<TTmSegment> Splitter = Tm.MakeSplitter(Version);
  ASSERT_TRUE(Splitter);
  for (const bool Changed : {false, true}) {
    SCOPED_TRACE(Changed ? "stop words changed" : "as made");
    const WideString Text = Changed ? u"Close the window" : u"Open the window";
    if (Changed) Tm.GetStemmer()->SetStopWords(std::make_unique<TBlockList>());
    Splitter->SetText(Text);
    Tm.OfferSplit(Version, Splitter->TakeSplit());
    EXPECT_EQ(Tm.GetSegmenter()->Text() == Text, !Changed);
  }
}

// Units whose languages are missing, empty or malformed are refused with an error (the import
// goes on); a well-formed code the culture table lacks is kept under that code; empty and
// identical pairs are passed over; a hotkey is kept with its text.
TEST_F(TmDocumentMemory, TmxUnitsWithBadLanguagesAreRefusedTheRestStored) {
  std::vector<WideString> Errors;
  Memory().SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  TTmImportMemory Adapter(Memory());
  auto Import = QlCreate<TTmxImportTarget>();
  Import->Memory = &Adapter;
  Import->FileName = QL_TEST_DATA "/tmx/bad-languages.tmx";
  ASSERT_NO_THROW(Import->Import());
  EXPECT_EQ(Adapter.Refused, 3);
  ASSERT_EQ(Errors.size(), 3u);
  for (const WideString& E : Errors) EXPECT_NE(E.find(u"language"), WideString::npos) << WideToUtf8(E);
  struct TRow {
    const char16_t* Text;
    const char* Target;
    const char16_t* Found;  // nullptr: nothing
  } const Rows[] = {
      {u"Good unit", "de", u"Gute Einheit"},
      {u"Target without language", "de", nullptr},
      {u"Target with empty language", "de", nullptr},
      {u"Malformed language", "de", nullptr},
      {u"Unknown language", "qx_QQ", u"Unbekannt"},
      {u"Same", "de", nullptr},
      {u"&Open", "de", u"Ö&ffnen"},
  };
  TTmTranslationList List;
  for (const TRow& Row : Rows) {
    const int Count = Memory().FindTranslations(Row.Text, "en", List, Row.Target);
    if (!Row.Found) {
      EXPECT_EQ(Count, 0) << WideToUtf8(Row.Text);
      continue;
    }
    ASSERT_EQ(Count, 1) << WideToUtf8(Row.Text);
    EXPECT_EQ(List.GetItem(0).Translation->GetText(), Row.Found) << WideToUtf8(Row.Text);
  }
  // No language row without a code was made.
  auto Empty = Memory().GetMemory()->FindObject(TTmLanguageObject::StaticClass(), "LANG", false, {TQlVariant(u"")});
  EXPECT_EQ(Empty, nullptr);
}

// The memory's text column holds texts whose UTF-8 form is shorter than 200 bytes; longer ones go
// to the long column by their hash. Both sides of the border (multi-byte letters included) are
// stored and found again; texts over the import length are passed over; a native whose stems
// alone are too long for their column is refused and nothing of the pair is stored.
TEST_F(TmDocumentMemory, TextsAtAndOverTheColumnLengths) {
  Memories->MaxImportLength = 1000;
  const AnsiString Native = "en";
  struct TRow {
    const char* Name;
    WideString Text;
  } const Rows[] = {
      {"199 bytes", WideString(198, u'a') + u"."},
      {"200 bytes", WideString(199, u'b') + u"."},
      {"201 bytes", WideString(200, u'c') + u"."},
      {"200 bytes of two-byte letters", WideString(100, u'ä')},
      {"199 bytes ending in a two-byte letter", WideString(197, u'd') + u"ä"},
      {"a four-byte letter across the border", WideString(197, u'e') + u"\U0001F600"},
      {"1000 characters of one word repeated", [] {
         WideString T;
         while (T.size() < 995) T += u"Text ";
         return T + u"end.";
       }()},
  };
  for (const TRow& Row : Rows) {
    Memory().GetCache().Clear();
    ASSERT_TRUE(Memory().AddTranslation(Row.Text, Native, tsReady, "de", u"Übersetzt " + Utf8ToWide(Row.Name)))
        << Row.Name;
    TTmTranslationList List;
    ASSERT_EQ(Memory().FindTranslations(Row.Text, Native, List, "de"), 1) << Row.Name;
    EXPECT_EQ(List.GetItem(0).Translation->GetText(), u"Übersetzt " + Utf8ToWide(Row.Name)) << Row.Name;
    EXPECT_EQ(List.GetItem(0).Source->GetText(), Row.Text) << Row.Name;
  }
  // Over the import length: answered true, nothing stored.
  Memories->MaxImportLength = 150;
  const WideString Long(151, u'g');
  EXPECT_TRUE(Memory().AddTranslation(Long, Native, tsReady, "de", u"Lang"));
  TTmTranslationList List;
  EXPECT_EQ(Memory().FindTranslations(Long, Native, List, "de"), 0);

  // Sixty different words: their stems joined are longer than the stem column.
  Memories->MaxImportLength = 1000;
  WideString Words;
  for (int I = 0; I < 60; ++I) Words += WideString(u"wordy") + char16_t(u'a' + I / 26) + char16_t(u'a' + I % 26) + u" ";
  std::vector<WideString> Errors;
  Memory().SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  EXPECT_FALSE(Memory().AddTranslation(Words, Native, tsReady, "de", u"Viele Wörter"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find(u"too long stem"), WideString::npos) << WideToUtf8(Errors[0]);
  EXPECT_EQ(Memory().FindTranslations(Words, Native, List, "de"), 0);
}

// Another process holds the memory's file locked for writing: storing a pair fails with a clear
// error after the busy wait, the memory file stays whole, and once the lock is given back the
// memory stores again and still holds what it held before.
TEST_F(TmDocumentMemory, AMemoryFileLockedByAnotherProcess) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is needed to hold the lock";
  ASSERT_TRUE(Memory().AddTranslation(u"Before the lock", "en", tsReady, "de", u"Vor der Sperre"));
  const std::string File = (std::filesystem::path(TTranslationMemory::GetEmbeddedFolder()) / DbisamFileName).string();
  ASSERT_TRUE(std::filesystem::exists(File)) << File;
  const std::string Command = "/usr/bin/python3 -c \"import os,sqlite3,sys,time\n"
                              "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                              "c.execute('BEGIN EXCLUSIVE')\nprint(os.getpid(),flush=True)\ntime.sleep(30)\" '" +
                              File + "'";
  std::FILE* Holder = popen(Command.c_str(), "r");
  ASSERT_NE(Holder, nullptr);
  int HolderPid = 0;
  ASSERT_EQ(std::fscanf(Holder, "%d", &HolderPid), 1);
  ASSERT_GT(HolderPid, 0);

  std::vector<WideString> Errors;
  Memory().SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  EXPECT_FALSE(Memory().AddTranslation(u"During the lock", "en", tsReady, "de", u"Während der Sperre"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find(u"locked"), WideString::npos) << WideToUtf8(Errors[0]);
  // Reading goes on meanwhile.
  TTmTranslationList List;
  EXPECT_EQ(Memory().FindTranslations(u"Before the lock", "en", List, "de"), 1);

  // The holder ends without committing.
  kill(HolderPid, SIGTERM);
  pclose(Holder);
  Errors.clear();
  EXPECT_TRUE(Memory().AddTranslation(u"After the lock", "en", tsReady, "de", u"Nach der Sperre"));
  EXPECT_TRUE(Errors.empty());
  for (const char16_t* Text : {u"Before the lock", u"After the lock"})
    EXPECT_EQ(Memory().FindTranslations(Text, "en", List, "de"), 1) << WideToUtf8(Text);
  EXPECT_EQ(Memory().FindTranslations(u"During the lock", "en", List, "de"), 0);
  Memories.reset();
  std::FILE* Check = popen(("/usr/bin/python3 -c \"import sqlite3,sys\n"
                            "print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])\" '" +
                            File + "'")
                               .c_str(),
                           "r");
  ASSERT_NE(Check, nullptr);
  char Result[64] = {};
  ASSERT_NE(std::fgets(Result, sizeof Result, Check), nullptr);
  pclose(Check);
  EXPECT_STREQ(Result, "ok\n");
}

// Rows that share a native text are answered from the translations cache after the first look-up;
// a pair added to the memory empties the cache, and so does the next run.
TEST_F(TmDocumentMemory, TheCacheAnswersRowsThatShareANativeText) {
  ASSERT_TRUE(Memory().AddTranslation(u"Open the file", "en", tsReady, "de", u"Datei öffnen"));
  auto Document = NewDocument("cache.qpr");
  std::vector<TTranslation*> Rows;
  for (int I = 0; I < 3; ++I) Rows.push_back(&AddRow(*Document, u"Open the file"));
  TTmDocumentTranslator Run(*Document, *Memories);
  EXPECT_EQ(Run.TranslateUsingMemory(0), 3);
  for (TTranslation* Row : Rows) EXPECT_EQ(Text(*Row), u"Datei öffnen");
  ASSERT_EQ(Memory().GetCache().Count(), 1);
  double Score = 0;
  WideString Found;
  EXPECT_TRUE(Memory().GetCache().Find(u"OPEN THE FILE", "en", "DE", Score, Found));
  EXPECT_EQ(Found, u"Datei öffnen");
  EXPECT_EQ(Score, 100);
  ASSERT_TRUE(Memory().AddTranslation(u"Print", "en", tsReady, "de", u"Drucken"));
  EXPECT_EQ(Memory().GetCache().Count(), 0);
}

// Saving routes the memory's errors to its task log only while it runs: afterwards the memory
// has the handler it had before (none here), so no later error reaches a task that is gone.
TEST_F(TmDocumentMemory, SavingGivesTheErrorHandlerBack) {
  auto Document = NewDocument("handler.qpr");
  AddRow(*Document, u"Save the document", u"Dokument speichern", tsReady);
  EXPECT_EQ(SaveToTranslationMemory(*Document, *Memories), 1);
  EXPECT_FALSE(Memory().GetMemory()->GetOnError());
  bool Called = false;
  Memory().SetOnError([&](TTmTranslationMemory&, const WideString&) { Called = true; });
  AddRow(*Document, u"Another text", u"Anderer Text", tsReady);
  EXPECT_EQ(SaveToTranslationMemory(*Document, *Memories), 2);
  ASSERT_TRUE(Memory().GetMemory()->GetOnError());
  Memory().GetMemory()->GetOnError()(*Memory().GetMemory(), u"after the save");
  EXPECT_TRUE(Called);
}

// A segment whose document link cannot be stored fails the whole pair: nothing is left in the
// memory without the document it came from, and the error is reported.
TEST_F(TmDocumentMemory, AFailingDocumentLinkFailsThePair) {
  Memory().SelectDocument(u"/work/linked.qpr", "en");
  TQlSqlEngine* Engine = Memory().GetDatabase().GetProvider().GetConnection();
  ASSERT_NE(Engine, nullptr);
  Engine->ExecDirect("CREATE TRIGGER NoLinks BEFORE INSERT ON QLSEGMENTLINK BEGIN SELECT RAISE(ABORT, 'no links'); END");
  std::vector<WideString> Errors;
  Memory().SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  EXPECT_FALSE(Memory().AddTranslation(u"Unlinked", "en", tsReady, "de", u"Ohne Verweis"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find(u"no links"), WideString::npos) << WideToUtf8(Errors[0]);
  TTmTranslationList List;
  EXPECT_EQ(Memory().FindTranslations(u"Unlinked", "en", List, "de"), 0);
  Engine->ExecDirect("DROP TRIGGER NoLinks");
  EXPECT_TRUE(Memory().AddTranslation(u"Unlinked", "en", tsReady, "de", u"Ohne Verweis"));
  EXPECT_EQ(Memory().FindTranslations(u"Unlinked", "en", List, "de"), 1);
}

// A pair that fails in a language the memory meets for the first time takes that language's row
// with it: the next pair in the language stores it again, never an id that points at nothing.
TEST_F(TmDocumentMemory, AFailedPairLeavesNoLanguageIdBehind) {
  Memory().SelectDocument(u"/work/linked.qpr", "en");
  TQlDatabase& Db = Memory().GetDatabase();
  TQlSqlEngine* Engine = Db.GetProvider().GetConnection();
  ASSERT_NE(Engine, nullptr);
  Engine->ExecDirect("CREATE TRIGGER NoLinks BEFORE INSERT ON QLSEGMENTLINK BEGIN SELECT RAISE(ABORT, 'no links'); END");
  Memory().SetOnError([](TTmTranslationMemory&, const WideString&) {});
  EXPECT_FALSE(Memory().AddTranslation(u"Hello", "en", tsReady, "fi", u"Hei"));
  Engine->ExecDirect("DROP TRIGGER NoLinks");
  EXPECT_TRUE(Memory().AddTranslation(u"Hello", "en", tsReady, "fi", u"Hei"));
  auto Orphans = Db.CreateQuery("SELECT COUNT(*) FROM QLSEGMENT WHERE LANGID NOT IN (SELECT ID FROM QLLANGUAGE)", false);
  Db.OpenDataSet(*Orphans);
  EXPECT_EQ(Orphans->Field(0).Value().AsInteger(), 0);
}

// Esc, confirmed, at the task's first look at its messages once When holds.
class TEscapeWhen : public testdoc::TRecordingTaskUI {
 public:
  explicit TEscapeWhen(std::function<bool()> When) : FWhen(std::move(When)) { Answer = true; }
  bool TakeMessage(bool& IsEscapeKeyDown) override {
    IsEscapeKeyDown = !FDone && FWhen();
    FDone = FDone || IsEscapeKeyDown;
    return IsEscapeKeyDown;
  }

 private:
  std::function<bool()> FWhen;
  bool FDone = false;
};

// Cancelled between two targets, the memory run keeps what it did: every row it reached has its
// text, percent and status together, the rows after it are untouched, the document leaves its
// update block, the task stops, and the undo stack is as it was (the run records no undo event,
// and none half made).
TEST_F(TmDocumentMemory, CancelInTheMiddleLeavesRowsAndUndoConsistent) {
  ASSERT_TRUE(Memory().AddTranslation(u"Open the file", "en", tsReady, "de", u"Datei öffnen"));
  ASSERT_TRUE(Memory().AddTranslation(u"Print", "en", tsReady, "de", u"Drucken"));
  auto Document = NewDocument("cancel.qpr");
  // Two more targets: the walk steps the task at the document and at each target.
  std::vector<TTranslation*> Rows;
  for (const char16_t* Name : {u"b.txt", u"c.txt"}) {
    auto Target = QlCreate<TTestFileTarget>();
    Target->SetName(Name);
    TTestFileTarget* T = Target.release();
    T->SetDocument(Document.get());
    T->SetFileName(WideToUtf8(Name));
  }
  ASSERT_EQ(Document->GetNodeCount(), 3);
  for (int N = 0; N < 3; ++N) {
    Targets[Document.get()] = static_cast<TTestFileTarget*>(Document->GetNode(N));
    Rows.push_back(&AddRow(*Document, u"Open the file"));
    Rows.push_back(&AddRow(*Document, u"Print"));
  }
  std::vector<int> Percents;
  for (TTranslation* T : Rows) Percents.push_back(T->GetPercent());
  const int UndoCount = Document->GetUndoStack().GetCount();
  const bool CanUndo = Document->GetUndoStack().CanUndo();

  // Esc once the first target's rows are done: at the step of the second target.
  TEscapeWhen Escape([&] { return !Text(*Rows[1]).empty(); });
  SetTaskUI(&Escape);
  TTmDocumentTranslator Run(*Document, *Memories);
  EXPECT_NO_THROW(Run.TranslateUsingMemory(0));
  SetTaskUI(&UI);

  EXPECT_EQ(Run.GetTranslatedCount(), 2);
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TTranslation& T = *Rows[I];
    if (I < 2) {
      EXPECT_FALSE(Text(T).empty()) << I;
      EXPECT_EQ(T.GetStatus(), tsAutoTranslated) << I;
      EXPECT_EQ(T.GetPercent(), 100) << I;
    } else {
      EXPECT_TRUE(Text(T).empty()) << I;
      EXPECT_EQ(T.GetStatus(), tsNotReady) << I;
      EXPECT_EQ(T.GetPercent(), Percents[I]) << I;
    }
  }
  EXPECT_FALSE(Document->GetUpdating());
  EXPECT_FALSE(Task->Running());
  EXPECT_EQ(Document->GetUndoStack().GetCount(), UndoCount);
  EXPECT_EQ(Document->GetUndoStack().CanUndo(), CanUndo);
  bool Counted = false;
  for (int I = 0; I < Task->Log().Count(); ++I)
    Counted = Counted || Task->Log().GetString(I).find(u"2 translations") != WideString::npos;
  EXPECT_TRUE(Counted);
  // A second run, not cancelled, finishes the rest.
  TTmDocumentTranslator Again(*Document, *Memories);
  EXPECT_EQ(Again.TranslateUsingMemory(0), 4);
}

// A translator that serves English to German only and answers "[de] " + the text; "fail" raises.
class TBracketTranslator : public TMachineTranslator {
  QL_CLASS(TBracketTranslator, TMachineTranslator)

 public:
  bool IsOpen() const override { return FOpen; }
  void Open() override { FOpen = true; }
  void Close() override { FOpen = false; }
  bool SupportsPair(const TQlCulture& Source, const TQlCulture& Target) override {
    return Source.GetLanguage() == "en" && Target.GetLanguage() == "de";
  }
  void SelectPair(const TQlCulture&, const TQlCulture&) override {}
  WideString Translate(WideStringView Text) override {
    if (Text == u"fail") throw Exception(u"engine failure");
    return u"[de] " + WideString(Text);
  }
  void GetLanguagePairs(std::vector<TLanguagePair>&) override {}

 private:
  bool FOpen = false;
};

// The machine walk fills empty translations of string rows with the best-guess status, leaves
// translated rows alone, logs an engine failure and goes on, and leaves languages that no
// translator serves untouched.
TEST_F(TmDocumentMemory, MachineTranslationFillsEmptyRows) {
  auto Document = NewDocument("machine.qpr");
  Document->AddLanguageById("fr");
  Document->GetNativeLanguage()->SetId("en_US");
  TTranslation& Empty = AddRow(*Document, u"Open");
  TTranslation& Done = AddRow(*Document, u"Close", u"Schließen", tsTranslated);
  TTranslation& Failing = AddRow(*Document, u"fail");
  TTranslation& After = AddRow(*Document, u"Print");
  TMachineTranslators Translators;
  Translators.Add(std::make_unique<TBracketTranslator>());
  EXPECT_EQ(TranslateUsingMachineTranslation(*Document, Translators, -1), 2);
  EXPECT_EQ(Text(Empty), u"[de] Open");
  EXPECT_EQ(Empty.GetStatus(), tsBestGuess);
  EXPECT_EQ(Text(Done), u"Schließen");
  EXPECT_EQ(Done.GetStatus(), tsTranslated);
  EXPECT_TRUE(Text(Failing).empty());
  EXPECT_EQ(Text(After), u"[de] Print");
  // French: no translator serves the pair.
  const TRow* Row = Empty.GetRow();
  ASSERT_NE(Row, nullptr);
  EXPECT_TRUE(Row->GetTranslation(1)->IsEmpty());
  bool Logged = false, Counted = false;
  for (int I = 0; I < Task->Log().Count(); ++I) {
    Logged = Logged || Task->Log().GetString(I).find(u"engine failure") != WideString::npos;
    Counted = Counted || Task->Log().GetString(I).find(u"2 translations") != WideString::npos;
  }
  EXPECT_TRUE(Logged);
  EXPECT_TRUE(Counted);
  EXPECT_FALSE(Document->GetUpdating());
}

// Removing the pseudo translation clears the selected language's pseudo rows (and only those),
// its pseudo settings and flag; without a selected language nothing happens.
TEST_F(TmDocumentMemory, RemovePseudoTranslationOfTheSelectedLanguage) {
  auto Document = NewDocument("pseudo.qpr");
  TTranslation& Pseudo = AddRow(*Document, u"Open");
  TTranslation& Real = AddRow(*Document, u"Close", u"Schließen", tsTranslated);
  RemovePseudoTranslation(*Document);  // no language selected yet
  Document->SwitchLanguage(0);
  TLanguage* German = Document->GetLanguage(0);
  ASSERT_NE(German->Test, nullptr);
  German->Test->DoubleByte = true;
  German->SetPseudo(true);
  Pseudo.CreateValue();
  Pseudo.MakeTest();
  ASSERT_TRUE(Pseudo.GetTest());
  ASSERT_FALSE(Text(Pseudo).empty());
  Document->SetModified(false);
  RemovePseudoTranslation(*Document);
  EXPECT_FALSE(Pseudo.GetTest());
  EXPECT_TRUE(Text(Pseudo).empty());
  EXPECT_EQ(Text(Real), u"Schließen");
  EXPECT_FALSE(German->GetPseudo());
  EXPECT_FALSE(German->Test->DoubleByte);
  EXPECT_TRUE(Document->GetModified());
  EXPECT_FALSE(Document->GetUpdating());
  EXPECT_FALSE(Task->Running());
}

}  // namespace
}  // namespace ql
