/*
 * Checks the settings of translation memories from their defaults through XML and back, then opens
 * real memories on disk and looks texts up in them. Both fixtures set the program folder and the
 * login defaults, which are shared by the whole process, so each test must find them freshly set
 * and leave the folder cleared. The settings tests work mostly on unopened memories, where an
 * exception shows that a call got as far as the memory. The opening tests run in a temporary
 * folder of their own. The last test covers the cache of found translations and the copying of
 * list entries.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/ql_lists.h"
#include "document/doc_common.h"
#include "tm/database/ql_database.h"
#include "tm/tests/tm_test_support.h"
#include "tm/tm_locks.h"
#include "tm/tm_memory.h"
#include "tm/tm_stemmers.h"
#include "tm/translation_memories.h"

using namespace ql;
using namespace ql::tmtest;

namespace {

// The folder set here is only a fixed prefix for the paths the tests compare; no test with this
// fixture needs it to exist.
class TmSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplicationFolder() = "/opt/quillory";
    ResetTmLoginDefaults();
  }
  void TearDown() override {
    ApplicationFolder().clear();
    ResetTmLoginDefaults();
  }
};

// Goes through the same ReadFromTag that a second read uses to append, but starts from a fresh
// list. The parsed file is local and gone on return, so a caller can only look at what the list
// took over from it.
std::unique_ptr<TTranslationMemories> Read(const std::string& Xml) {
  auto File = ParseXml(Xml);
  auto Memories = QlCreate<TTranslationMemories>();
  Memories->ReadFromTag(*File->Root());
  return Memories;
}

}  // namespace

TEST_F(TmSettings, NewMemoryIsTheEmbeddedOne) {
  auto M = QlCreate<TTranslationMemory>();
  EXPECT_EQ(M->Name, u"Embedded");
  EXPECT_EQ(M->GetDatabase().GetDatabaseType(), dtDbisam);
  EXPECT_EQ(M->GetDatabase().GetDatabaseName(), u"/opt/quillory/TM");
  EXPECT_FALSE(M->GetDatabase().SavePassword);
  EXPECT_TRUE(M->IsEmbedded());
  EXPECT_EQ(M->Options, 2);
  EXPECT_EQ(M->Language, "en");
  EXPECT_EQ(M->UserName, u"quillory");
  EXPECT_EQ(M->Password, u"parnovedik");
  EXPECT_TRUE(M->Mapped);
  EXPECT_EQ(M->GetMapFileName(), "/opt/quillory/tm.maps/Embedded.tmm");
  // Only the slashes are replaced, the dots stay: "../../etc/x" becomes ".._.._etc_x". Without a
  // separator the dots can no longer climb out of the folder.
  M->Name = u"../../etc/x";
  EXPECT_EQ(M->GetMapFileName(), "/opt/quillory/tm.maps/.._.._etc_x.tmm") << "a name stays inside tm.maps";
  // Embedded is worked out from the current database name, not fixed at creation, so changing the
  // name can change the answer.
  M->GetDatabase().SetDatabaseName(u"/OPT/QUILLORY/tm");
  EXPECT_TRUE(M->IsEmbedded()) << "folder compared ignoring case";

  // The login defaults are a setting.
  TmLoginDefaults().UserName = u"site";
  TmLoginDefaults().Password = u"other";
  // The defaults are taken when a memory is created, so they have to be set before this line.
  auto Site = QlCreate<TTranslationMemory>();
  EXPECT_EQ(Site->UserName, u"site");
  EXPECT_EQ(Site->Password, u"other");
}

TEST_F(TmSettings, DefaultOptionsByDatabaseType) {
  const std::pair<TQlDatabaseType, int> Rows[] = {
      {dtInterbase, 3}, {dtOracle, 3}, {dtDb2, 3}, {dtAdo, 3}, {dtMySQL, 3},
      {dtAccess, 0},    {dtQlTMServer, 0}, {dtDbisam, 2}, {dtTradOS, 0},
  };
  for (const auto& [Type, Options] : Rows) {
    auto M = QlCreate<TTranslationMemory>();
    // The folder "elsewhere" keeps even the dtDbisam row from being embedded. Its options of 2
    // therefore come from the database type and not from the folder.
    M->GetDatabase().CreateConnection(Type, {}, u"elsewhere", {}, {}, {}, {}, false);
    EXPECT_FALSE(M->IsEmbedded());
    EXPECT_EQ(M->GetDefaultOptions(), Options) << DatabaseDataOf(Type).ShortName;
  }
}

TEST_F(TmSettings, DefaultsWriteNothing) {
  auto Memories = QlCreate<TTranslationMemories>();
  EXPECT_EQ(WriteXml(*Memories, u"tms"), "<tms>\n</tms>\n");
  Memories->Add(QlCreate<TTranslationMemory>());
  const std::string Xml = WriteXml(*Memories, u"tms");
  // Compares everything before the password attribute. Nothing stands between "<item " and it, so
  // name, language, user name and mapped are left out at their defaults, while the password is
  // written even when it is the default one.
  EXPECT_EQ(Xml.substr(0, Xml.find("password")),
            "<tms>\n  <item ");
  // The only child: the database's attributes.
  const size_t Database = Xml.find("<database type=\"DBISAM\" name=\"/opt/quillory/TM\"/>");
  // Must hold before going on, because the next search starts from this position.
  ASSERT_NE(Database, std::string::npos) << Xml;
  EXPECT_NE(Xml.find("</item>\n</tms>", Database), std::string::npos) << Xml;
  EXPECT_EQ(Xml.find("parnovedik"), std::string::npos) << "the password is enciphered";
}

TEST_F(TmSettings, EverySettingRoundTrips) {
  auto Memories = QlCreate<TTranslationMemories>();
  // Each value set here differs from its default. One that matched would be left out of the XML,
  // and the attribute line expected below would not come out.
  Memories->SaveMode = taAutomatic;
  Memories->SaveStatus = tsQAed;
  Memories->MaxTranslationCount = 9;
  Memories->MatchType = fmtCloseToMatch;
  Memories->TmStatus = tmsReady;
  Memories->ImportStatus = tsTranslated;
  Memories->Match = 0.75;
  Memories->Bidirectional = false;
  Memories->StopOnPerfect = true;
  Memories->Threshold = 150;
  Memories->DiscardEquals = false;
  Memories->StripAmpersands = false;
  Memories->MaxImportLength = 300;
  Memories->Overwrite = toPrompt;
  Memories->Status = tsBestGuess;
  Memories->OverwriteLog = true;
  Memories->Add(QlCreate<TTranslationMemory>());
  auto Server = QlCreate<TTranslationMemory>();
  Server->Name = u"Server";
  Server->Language = "de";
  Server->UserName = u"anna";
  Server->Password = u"Grüße";
  Server->Mapped = false;
  Server->GetDatabase().CreateConnection(dtMySQL, {}, u"tm", u"host", u"dbuser", u"dbpw", {}, true);
  // The list takes ownership and Server is empty from here on, so the memory is reached through
  // the list afterwards.
  Memories->Add(std::move(Server));
  Memories->SetDefaultIndex(1);

  const std::string Xml = WriteXml(*Memories, u"tms");
  EXPECT_EQ(Xml.substr(0, Xml.find('\n')),
            "<tms savemode=\"taAutomatic\" savestatus=\"tsQAed\" maxtranslationcount=\"9\" matchtype=\"fmtCloseToMatch\" "
            "tmstatus=\"tmsReady\" importstatus=\"tsTranslated\" match=\"0.75\" bidirectional=\"0\" "
            "stoponperfect=\"1\" threshold=\"150\" discardequals=\"0\" stripampersands=\"0\" maximportlength=\"300\" "
            "overwrite=\"toPrompt\" status=\"tsBestGuess\" overwritelog=\"1\" default=\"1\">");
  // The searched text ends at the opening quote of the password, since the value that follows is
  // enciphered.
  EXPECT_NE(Xml.find("<item name=\"Server\" language=\"de\" username=\"anna\" mapped=\"0\" password=\""), std::string::npos)
      << Xml;

  auto Back = Read(Xml);
  EXPECT_EQ(Back->SaveMode, taAutomatic);
  EXPECT_EQ(Back->SaveStatus, tsQAed);
  EXPECT_EQ(Back->MaxTranslationCount, 9);
  EXPECT_EQ(Back->MatchType, fmtCloseToMatch);
  EXPECT_EQ(Back->TmStatus, tmsReady);
  EXPECT_EQ(Back->ImportStatus, tsTranslated);
  EXPECT_DOUBLE_EQ(Back->Match, 0.75);
  EXPECT_FALSE(Back->Bidirectional);
  EXPECT_TRUE(Back->StopOnPerfect);
  EXPECT_EQ(Back->Threshold, 150);
  EXPECT_FALSE(Back->DiscardEquals);
  EXPECT_FALSE(Back->StripAmpersands);
  EXPECT_EQ(Back->MaxImportLength, 300);
  EXPECT_EQ(Back->Overwrite, toPrompt);
  EXPECT_EQ(Back->Status, tsBestGuess);
  EXPECT_TRUE(Back->OverwriteLog);
  ASSERT_EQ(Back->GetCount(), 2);
  EXPECT_EQ(Back->GetDefaultIndex(), 1);
  // Reading makes the default memory the active one as well: default="1" selects the second item.
  EXPECT_EQ(Back->GetActiveMemory(), Back->GetItem(1));
  const TTranslationMemory& S = *Back->GetItem(1);
  EXPECT_EQ(S.GetIndex(), 1);
  EXPECT_EQ(S.GetOwner(), Back.get());
  EXPECT_EQ(S.Name, u"Server");
  EXPECT_EQ(S.Language, "de");
  EXPECT_EQ(S.UserName, u"anna");
  // The umlaut and the ß check that text outside ASCII survives both the enciphering and the XML.
  EXPECT_EQ(S.Password, u"Grüße");
  EXPECT_FALSE(S.Mapped);
  EXPECT_EQ(S.GetDatabase().GetDatabaseType(), dtMySQL);
  EXPECT_EQ(S.GetDatabase().GetPassword(), u"dbpw");
  // The last argument of CreateConnection was true, and the database password came back with it.
  EXPECT_TRUE(S.GetDatabase().SavePassword);
  const TTranslationMemory& E = *Back->GetItem(0);
  EXPECT_EQ(E.Password, u"parnovedik");
  EXPECT_TRUE(E.IsEmbedded());
  // Covers what the checks above pass over, such as the host and user of the database. It also
  // needs the enciphering to give the same output for the same password; a random part in it would
  // break this comparison.
  EXPECT_EQ(WriteXml(*Back, u"tms"), Xml) << "written again unchanged";
}

TEST_F(TmSettings, ReadingOddValues) {
  struct Row {
    const char* Name;
    const char* Xml;
    TTaskActivation SaveMode;
    TTmFuzzyType MatchType;
    int ActiveIndex;
  };
  // An enum attribute may hold a name or a number: "1" gives taPrompt, while an unknown name falls
  // back to the default. A default index outside the list, negative, or too large for a 32-bit int
  // becomes 0.
  const Row Rows[] = {
      {"min_diff wins over matchtype", "<tms min_diff=\"1\" matchtype=\"fmtPercentage\"></tms>", taManual, fmtCloseToMatch, 0},
      {"min_diff 0 reads matchtype", "<tms min_diff=\"0\" matchtype=\"fmtCloseToMatch\"></tms>", taManual, fmtCloseToMatch, 0},
      {"unknown savemode name", "<tms savemode=\"taSometimes\"></tms>", taManual, fmtPercentage, 0},
      {"savemode by number", "<tms savemode=\"1\"></tms>", taPrompt, fmtPercentage, 0},
      {"default beyond the list", "<tms default=\"3\"><item name=\"a\"/><item name=\"b\"/></tms>", taManual,
       fmtPercentage, 0},
      {"negative default", "<tms default=\"-1\"><item name=\"a\"/></tms>", taManual, fmtPercentage, 0},
      {"huge default", "<tms default=\"99999999999\"><item name=\"a\"/></tms>", taManual, fmtPercentage, 0},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto M = Read(R.Xml);
    EXPECT_EQ(M->SaveMode, R.SaveMode);
    EXPECT_EQ(M->MatchType, R.MatchType);
    // The rows without items expect 0 too, so an active index of 0 does not prove that there is a
    // memory.
    EXPECT_EQ(M->GetActiveIndex(), R.ActiveIndex);
    EXPECT_EQ(M->GetDefaultIndex(), R.ActiveIndex);
  }
  // An item without a password attribute has an empty password; memories read are appended.
  auto M = Read("<tms><item name=\"x\" username=\"bob\"/></tms>");
  // Unlike a newly created memory, one that is read does not keep the default password when the
  // attribute is missing. That is why the writer cannot leave a default password out.
  EXPECT_EQ(M->GetItem(0)->Password, u"");
  EXPECT_EQ(M->GetItem(0)->UserName, u"bob");
  auto File = ParseXml("<tms><item name=\"y\"/></tms>");
  // The second read keeps the first item and numbers on from it, so "y" gets index 1. Valid
  // indexes are then 0 and 1, and 2 throws.
  M->ReadFromTag(*File->Root());
  ASSERT_EQ(M->GetCount(), 2);
  EXPECT_EQ(M->GetItem(1)->GetIndex(), 1);
  EXPECT_THROW(M->GetItem(2), EListError);
}

TEST_F(TmSettings, AssignCopiesTheLoginButNotMapped) {
  auto Source = QlCreate<TTranslationMemory>();
  Source->Name = u"N";
  Source->Options = 3;
  Source->Language = "fr";
  Source->UserName = u"u";
  Source->Password = u"p";
  // Set against the default of true, so that a copied value would show in the check below.
  Source->Mapped = false;
  Source->GetDatabase().CreateConnection(dtOracle, {}, u"orcl", {}, {}, {}, {}, false);
  auto Copy = QlCreate<TTranslationMemory>();
  Copy->Assign(*Source);
  EXPECT_EQ(Copy->Name, u"N");
  EXPECT_EQ(Copy->Options, 3);
  EXPECT_EQ(Copy->Language, "fr");
  EXPECT_EQ(Copy->UserName, u"u");
  EXPECT_EQ(Copy->Password, u"p");
  EXPECT_TRUE(Copy->Mapped);
  EXPECT_EQ(Copy->GetDatabase().GetDatabaseType(), dtOracle);
}

// The memory is deliberately not opened. A skipped pair returns true without needing it, whereas a
// pair that passes the filter throws, which tells the two cases apart.
TEST_F(TmSettings, AddTranslationFiltersBeforeTheMemory) {
  auto Memories = QlCreate<TTranslationMemories>();
  TTranslationMemory* M = Memories->Add(QlCreate<TTranslationMemory>());
  struct Row {
    const char* Name;
    WideString Native;
    WideString Translation;
  };
  const Row Skipped[] = {
      {"empty native", u"", u"x"},
      {"empty translation", u"x", u""},
      {"native of 151 characters", WideString(151, u'a'), u"x"},
      {"translation of 151 characters", u"x", WideString(151, u'a')},
      {"equal ignoring case", u"Open", u"OPEN"},
  };
  // True therefore does not mean that the pair was stored, only that the call did not fail.
  for (const Row& R : Skipped) EXPECT_TRUE(M->AddTranslation(R.Native, "en", tsReady, "de", R.Translation)) << R.Name;
  // A pair that passes the filter needs an open memory; the embedded folder here does not exist.
  EXPECT_THROW(M->AddTranslation(WideString(150, u'a'), "en", tsReady, "de", u"b"), TmException);
  EXPECT_THROW(M->Open(false), Exception);  // the folder names what is missing
  Memories->DiscardEquals = false;
  // Importing goes through the equality check as well. With DiscardEquals off, "Open" and "OPEN"
  // pass it and the call fails on the closed memory instead.
  EXPECT_THROW(M->ImportTranslation(u"Open", "en", "de", u"OPEN"), TmException);

  // The three lowest statuses all become tmsInvalid, so the original status cannot be recovered
  // from the stored one.
  const std::pair<TTranslationStatus, TTmStatus> Statuses[] = {
      {tsNotReady, tmsInvalid}, {tsBestGuess, tmsInvalid}, {tsAutoTranslated, tmsInvalid},
      {tsTranslated, tmsTranslated}, {tsQAed, tmsQA}, {tsReady, tmsReady}};
  for (const auto& [Status, Expected] : Statuses) EXPECT_EQ(TmStatusOfTranslation(Status), Expected);
}

namespace {

// Memories opened for real in a folder of their own, which stands for the program's folder.
class TmSettingsOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSnowballStemmers();
    // Has to be a writable array, because mkdtemp replaces the six X characters in place.
    char Pattern[] = "/tmp/qpr2q7p-tms-XXXXXX";
    // A failed assertion in SetUp ends it and skips the test body, so no test runs against a
    // folder that was not made.
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    ApplicationFolder() = Folder.string();
    // The locks live inside the temporary folder, apart from those of other processes, and are
    // removed with it.
    SetTmLockFolder((Folder / "locks").string());
    ResetTmLoginDefaults();
  }
  void TearDown() override {
    // Goes first, so that the memories are released while their files and the lock folder still
    // exist.
    Memories.reset();
    ApplicationFolder().clear();
    SetTmLockFolder({});
    std::error_code E;
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::filesystem::remove_all(Folder, E);
  }
  std::filesystem::path Folder;
  // Created with the fixture, before SetUp names the folder. That works because the memories
  // themselves are created later, in the test bodies.
  std::unique_ptr<TTranslationMemories> Memories = QlCreate<TTranslationMemories>();
};

}  // namespace

TEST_F(TmSettingsOpen, EmbeddedMemoryOpensStoresAndFinds) {
  TTranslationMemory* M = Memories->Add(QlCreate<TTranslationMemory>());
  ASSERT_TRUE(M->IsEmbedded());
  EXPECT_FALSE(M->IsOpen());
  EXPECT_THROW(M->Open(false), Exception);  // not there yet, and not made unless asked
  EXPECT_FALSE(M->IsOpen());
  Memories->OpenActive(false);  // the embedded memory is made when missing
  ASSERT_TRUE(M->IsOpen());
  EXPECT_EQ(M->Options, 2);
  EXPECT_EQ(M->GetMemory()->GetProperty("Threshold").AsInteger(), 200);
  // Mapped is on by default, and the temporary folder started empty, so the map file was made
  // during the opening.
  EXPECT_TRUE(std::filesystem::exists(Folder / "tm.maps" / "Embedded.tmm"));

  M->SelectDocument(u"/projects/sample/app.qpr", "en");
  ASSERT_NE(M->GetDocument(), nullptr);
  EXPECT_EQ(M->GetDocument()->Name, u"app.qpr");
  const int DocumentId = M->GetDocument()->GetId();
  // Only the file name identifies a document, and both kinds of path separator are understood:
  // both paths reduce to "app.qpr". Files of the same name from different folders thus share one
  // document.
  M->SelectDocument(u"C:\\other\\app.qpr", "en");  // the same document again
  EXPECT_EQ(M->GetDocument()->GetId(), DocumentId);

  // Statuses map onto the memory's; a pair filtered out is not stored.
  ASSERT_TRUE(M->AddTranslation(u"Open the file", "en", tsReady, "de", u"Datei öffnen"));
  // A best guess is stored as tmsInvalid, which the status limits further down rely on.
  ASSERT_TRUE(M->AddTranslation(u"Open the files", "en", tsBestGuess, "de", u"Dateien öffnen"));
  ASSERT_TRUE(M->AddTranslation(WideString(151, u'x'), "en", tsReady, "de", u"lang"));
  TTmTranslationList List;
  // Lets even the best guess through by status, so the single result below is due to the match
  // limit alone.
  Memories->TmStatus = tmsInvalid;
  EXPECT_EQ(M->FindTranslations(u"open the file", "en", List, "de"), 1);
  EXPECT_DOUBLE_EQ(List.GetItem(0).Score, 100.0);
  EXPECT_EQ(List.GetItem(0).Translation->GetText(), u"Datei öffnen");
  EXPECT_EQ(List.GetItem(0).Translation->Status, tmsReady);
  // Fuzzy: both, best first, in percent; the count is capped.
  Memories->Match = 0.7;
  // Match is a fraction while scores are percentages, so 0.7 admits scores from about 70. The list
  // is refilled by each look-up: had the results been appended, the second entry would be another
  // 100.
  EXPECT_EQ(M->FindTranslations(u"Open the file", "en", List, "de"), 2);
  EXPECT_DOUBLE_EQ(List.GetItem(0).Score, 100.0);
  EXPECT_GT(List.GetItem(1).Score, 70.0);
  EXPECT_LT(List.GetItem(1).Score, 100.0);
  EXPECT_EQ(List.GetItem(1).Translation->Status, tmsInvalid);
  Memories->MaxTranslationCount = 1;
  EXPECT_EQ(M->FindTranslations(u"Open the file", "en", List, "de"), 1);
  // The lowest memory status a look-up returns.
  Memories->MaxTranslationCount = 5;
  // The cap is raised again first, so that the single result comes from the status: tmsReady ranks
  // above tmsQA and stays, tmsInvalid drops out.
  Memories->TmStatus = tmsQA;
  EXPECT_EQ(M->FindTranslations(u"Open the file", "en", List, "de"), 1);

  M->Close();
  EXPECT_FALSE(M->IsOpen());
  EXPECT_THROW(M->FindTranslations(u"Open the file", "en", List, "de"), TmException);
  // Open again: what was stored is there.
  M->Open(false);
  ASSERT_TRUE(M->IsOpen());
  // Still one result, because the limits belong to the list of memories and outlast closing and
  // reopening.
  EXPECT_EQ(M->FindTranslations(u"Open the file", "en", List, "de"), 1);
}

TEST_F(TmSettingsOpen, OpenActiveFallsBackToTheFirst) {
  TTranslationMemory* First = Memories->Add(QlCreate<TTranslationMemory>());
  auto Broken = QlCreate<TTranslationMemory>();
  // Same database type as the embedded memory but a different folder, so it is not embedded and is
  // not made when missing. Even its parent folder does not exist.
  Broken->GetDatabase().CreateConnection(dtDbisam, {}, Utf8ToWide((Folder / "missing" / "deeper").string()), {}, {},
                                         {}, {}, false);
  TTranslationMemory* Second = Memories->Add(std::move(Broken));
  Memories->SetActiveIndex(1);
  Memories->OpenActive(false);  // the failure is dropped, its message kept
  EXPECT_FALSE(Second->IsOpen());
  EXPECT_EQ(Memories->GetActiveIndex(), 1);
  EXPECT_NE(WideToUtf8(Memories->GetOpenError()).find((Folder / "missing" / "deeper").string()), std::string::npos)
      << WideToUtf8(Memories->GetOpenError());
  // With true, the failure at index 1 moves the active index to 0 and opens that memory, which is
  // embedded and so is made on the spot.
  Memories->OpenActive(true);
  EXPECT_EQ(Memories->GetActiveIndex(), 0);
  EXPECT_TRUE(First->IsOpen());
  // Index 0 is active and already open by now, so this call has nothing to fail on.
  Memories->OpenActive(true);
  EXPECT_EQ(Memories->GetOpenError(), u"") << "an open that does not fail leaves no message";
  // No active memory: nothing happens.
  Memories->SetActiveIndex(7);
  EXPECT_NO_THROW(Memories->OpenActive(true));
}

TEST(TmTranslationsCache, KeysIgnoreCaseAndEntriesAreReplaced) {
  TTmTranslationsCache Cache;
  Cache.Add({u"Open", u"Öffnen", "en", "de", 100});
  // The key is the native text with both languages, compared without case. This entry replaces the
  // first, even with a lower score, so four additions leave three entries.
  Cache.Add({u"open", u"Öffnen!", "EN", "DE", 90});  // the same key
  Cache.Add({u"Open", u"Ouvrir", "en", "fr", 95});
  Cache.Add({u"ÄPFEL", u"apples", "de", "en", 80});
  EXPECT_EQ(Cache.Count(), 3);
  double Score = 0;
  WideString Text;
  ASSERT_TRUE(Cache.Find(u"OPEN", "en", "de", Score, Text));
  EXPECT_EQ(Text, u"Öffnen!");
  EXPECT_DOUBLE_EQ(Score, 90);
  // Ignoring case has to work beyond ASCII too: "äpfel" finds "ÄPFEL".
  ASSERT_TRUE(Cache.Find(u"äpfel", "de", "en", Score, Text));
  EXPECT_EQ(Text, u"apples");
  EXPECT_FALSE(Cache.Find(u"Open", "en", "it", Score, Text));
  TTmTranslationList List;
  auto A = CreateTmObject<TTmSegmentObject>();
  A->SetData(u"&Open");
  List.Add(*A, *A, 50);
  // Copying an entry copies its segments as well. The copy keeps "&Open" after A changes, and its
  // source is a different object from the one in the list.
  TTmTranslation Copy = List.GetItem(0);
  A->SetData(u"changed");
  EXPECT_EQ(Copy.Source->GetText(), u"&Open");
  EXPECT_NE(Copy.Source.get(), List.GetItem(0).Source.get());
}
