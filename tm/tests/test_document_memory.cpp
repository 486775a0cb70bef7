// A project translated from the embedded memory and stored into it: exact and fuzzy matches with
// their statuses, the overwrite modes with the question answered through the interface, and a
// second project finding what the first stored.
#include <gtest/gtest.h>

#include "document/import_targets.h"
#include "document/tests/test_document_classes.h"
#include "tm/document_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_memory.h"
#include "tm/tm_stemmers.h"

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

}  // namespace
}  // namespace ql
