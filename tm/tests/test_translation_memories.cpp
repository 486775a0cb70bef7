#include <gtest/gtest.h>

#include "core/ql_lists.h"
#include "document/doc_common.h"
#include "tm/ql_database.h"
#include "tm/tests/tm_test_support.h"
#include "tm/translation_memories.h"

using namespace ql;
using namespace ql::tmtest;

namespace {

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
  M->Name = u"../../etc/x";
  EXPECT_EQ(M->GetMapFileName(), "/opt/quillory/tm.maps/.._.._etc_x.tmm") << "a name stays inside tm.maps";
  M->GetDatabase().SetDatabaseName(u"/OPT/QUILLORY/tm");
  EXPECT_TRUE(M->IsEmbedded()) << "folder compared ignoring case";

  // The login defaults are a setting.
  TmLoginDefaults().UserName = u"site";
  TmLoginDefaults().Password = u"other";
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
  EXPECT_EQ(Xml.substr(0, Xml.find("password")),
            "<tms>\n  <item ");
  // The only child: the database's attributes.
  const size_t Database = Xml.find("<database type=\"DBISAM\" name=\"/opt/quillory/TM\"/>");
  ASSERT_NE(Database, std::string::npos) << Xml;
  EXPECT_NE(Xml.find("</item>\n</tms>", Database), std::string::npos) << Xml;
  EXPECT_EQ(Xml.find("parnovedik"), std::string::npos) << "the password is enciphered";
}

TEST_F(TmSettings, EverySettingRoundTrips) {
  auto Memories = QlCreate<TTranslationMemories>();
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
  Memories->Add(std::move(Server));
  Memories->SetDefaultIndex(1);

  const std::string Xml = WriteXml(*Memories, u"tms");
  EXPECT_EQ(Xml.substr(0, Xml.find('\n')),
            "<tms savemode=\"taAutomatic\" savestatus=\"tsQAed\" maxtranslationcount=\"9\" matchtype=\"fmtCloseToMatch\" "
            "tmstatus=\"tmsReady\" importstatus=\"tsTranslated\" match=\"0.75\" bidirectional=\"0\" "
            "stoponperfect=\"1\" threshold=\"150\" discardequals=\"0\" stripampersands=\"0\" maximportlength=\"300\" "
            "overwrite=\"toPrompt\" status=\"tsBestGuess\" overwritelog=\"1\" default=\"1\">");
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
  EXPECT_EQ(Back->GetActiveMemory(), Back->GetItem(1));
  const TTranslationMemory& S = *Back->GetItem(1);
  EXPECT_EQ(S.GetIndex(), 1);
  EXPECT_EQ(S.GetOwner(), Back.get());
  EXPECT_EQ(S.Name, u"Server");
  EXPECT_EQ(S.Language, "de");
  EXPECT_EQ(S.UserName, u"anna");
  EXPECT_EQ(S.Password, u"Grüße");
  EXPECT_FALSE(S.Mapped);
  EXPECT_EQ(S.GetDatabase().GetDatabaseType(), dtMySQL);
  EXPECT_EQ(S.GetDatabase().GetPassword(), u"dbpw");
  EXPECT_TRUE(S.GetDatabase().SavePassword);
  const TTranslationMemory& E = *Back->GetItem(0);
  EXPECT_EQ(E.Password, u"parnovedik");
  EXPECT_TRUE(E.IsEmbedded());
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
    EXPECT_EQ(M->GetActiveIndex(), R.ActiveIndex);
    EXPECT_EQ(M->GetDefaultIndex(), R.ActiveIndex);
  }
  // An item without a password attribute has an empty password; memories read are appended.
  auto M = Read("<tms><item name=\"x\" username=\"bob\"/></tms>");
  EXPECT_EQ(M->GetItem(0)->Password, u"");
  EXPECT_EQ(M->GetItem(0)->UserName, u"bob");
  auto File = ParseXml("<tms><item name=\"y\"/></tms>");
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
  for (const Row& R : Skipped) EXPECT_TRUE(M->AddTranslation(R.Native, "en", tsReady, "de", R.Translation)) << R.Name;
  // A pair that passes the filter needs an open memory; none can be opened in this build.
  EXPECT_THROW(M->AddTranslation(WideString(150, u'a'), "en", tsReady, "de", u"b"), TmException);
  EXPECT_THROW(M->Open(false), TmException);
  Memories->DiscardEquals = false;
  EXPECT_THROW(M->ImportTranslation(u"Open", "en", "de", u"OPEN"), TmException);

  const std::pair<TTranslationStatus, TTmStatus> Statuses[] = {
      {tsNotReady, tmsInvalid}, {tsBestGuess, tmsInvalid}, {tsAutoTranslated, tmsInvalid},
      {tsTranslated, tmsTranslated}, {tsQAed, tmsQA}, {tsReady, tmsReady}};
  for (const auto& [Status, Expected] : Statuses) EXPECT_EQ(TmStatusOfTranslation(Status), Expected);
}
