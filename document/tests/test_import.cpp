#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/tmx_file.h"
#include "document/document_strings.h"
#include "document/import_data.h"
#include "document/import_readers.h"
#include "document/import_targets.h"
#include "document/options.h"
#include "test_document_classes.h"

namespace ql::testdoc {
namespace {

std::filesystem::path ImportData(const char* Name) { return std::filesystem::path(QL_TEST_DATA) / "import" / Name; }

// Two languages, one node of string rows; the "Done" row is translated already.
const char* const ImportProject = R"(<?xml version="1.0" encoding="utf-8"?>
<document version="6.2.21">
  <lang id="de_DE"/>
  <lang id="ru_RU"/>
  <target class="TTestDataTarget" filename="app.ini" date="20230101120000" native="en">
    <node name="Main" class="TTestDataNode" filename="app.ini">
      <row name="Open"><native>Open</native></row>
      <row name="SaveAs"><native>Save as</native></row>
      <row name="Menu"><native>&amp;Open...</native></row>
      <row name="Lines"><native>Line one#N Line two</native></row>
      <row name="Done" comment="mine"><native>Done</native><lang id="de_DE" status="tsTranslated">Fertig</lang></row>
    </node>
  </target>
</document>
)";

class ImportTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    const auto Path = Folder / "import.qpr";
    WriteBytes(Path, ImportProject);
    Document = Load(Path.string());
  }

  TRow* Row(const char* Name) {
    TNode* Node = Document->GetNode(0)->GetNode(0);
    for (int I = 0; I < Node->GetRowCount(); ++I)
      if (Node->GetRow(I)->GetContextPath().ends_with(Utf8ToWide(std::string(".") + Name))) return Node->GetRow(I);
    ADD_FAILURE() << "no row " << Name;
    return nullptr;
  }
  std::string Value(const char* Name, int Language) {
    TField* Field = Row(Name)->GetTranslation(Language)->GetValue();
    return Field && !Field->IsNull() ? WideToUtf8(Field->GetText()) : std::string();
  }
  TImportLanguages Map() {
    TImportLanguages Languages;
    for (int I = 0; I < Document->GetLanguageCount(); ++I) Languages.Add(Document->GetLanguage(I), I);
    return Languages;
  }
  TImportData* Add(TImportDatas& Datas, const char16_t* Native, const char16_t* Context, const char16_t* De,
                   const char16_t* Ru = u"") {
    auto Data = std::make_unique<TImportData>(2);
    Data->Native = Native;
    Data->Context = Context;
    Data->Translations[0].Value = De;
    Data->Translations[1].Value = Ru;
    return Datas.Add(std::move(Data));
  }
  std::string Log() {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }

  std::unique_ptr<TDocument> Document;
};

TEST_F(ImportTest, ContextPassIsExactAndValuePassAdaptsDecoratedNatives) {
  const WideString Context = Row("Open")->GetContextPath();
  TImportDatas Datas;
  Add(Datas, u"not the native", Context.c_str(), u"per Kontext");
  WideString Upper = Context;
  Upper[Upper.size() - 1] = u'N';
  Add(Datas, u"x", Upper.c_str(), u"falscher Fall");
  Add(Datas, u"Open", u"", u"Öffnen");
  Add(Datas, u"Open", u"", u"zweites");  // the first entry of a native wins
  Add(Datas, u"Line oneLine two", u"", u"Zeile eins\r\nZeile zwei");
  const TImportLanguages Languages = Map();

  TImportOptions Options;
  Options.Method = imContext;
  TImporter::ImportRows(*Document, Datas, Languages, Options);
  EXPECT_EQ(Value("Open", 0), "per Kontext");
  EXPECT_EQ(Value("Menu", 0), "");

  Options.Method = imValue;
  Options.Overwrite = ioAlways;
  TImporter::ImportRows(*Document, Datas, Languages, Options);
  EXPECT_EQ(Value("Open", 0), "Öffnen");
  EXPECT_EQ(Value("Menu", 0), "&Öffnen...");
  EXPECT_EQ(Value("Lines", 0), "Zeile eins\r\nZeile zwei");
  EXPECT_EQ(Row("Open")->GetTranslation(0)->GetStatus(), tsAutoTranslated);
  EXPECT_NE(Log().find("was overwritten with"), std::string::npos) << Log();
}

TEST_F(ImportTest, OverwriteConditionsAndComments) {
  struct TCase {
    const char* Name;
    TImportOverwrite Overwrite;
    bool Differs;
    TImportComment Comment;
    const char16_t* DoneValue;
    std::string ExpectedDone;
    std::string ExpectedRowComment;
    bool HintLogged;
  } Cases[] = {
      {"GreaterStatusOverwritesWhateverTheStatus", ioGreaterStatus, true, icEmpty, u"Erledigt", "Erledigt", "mine",
       false},
      {"NeverKeepsATranslatedRowAndHints", ioNever, true, icEmpty, u"Erledigt", "Fertig", "mine", true},
      {"DiffersOnRefusesTheNative", ioAlways, true, icEmpty, u"Done", "Fertig", "mine", false},
      {"DiffersOffTakesTheNative", ioAlways, false, icEmpty, u"Done", "Done", "mine", false},
      {"EmptyValueNeverTaken", ioAlways, false, icAll, u"", "Fertig", "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    TImportDatas Datas;
    Add(Datas, u"Done", Row("Done")->GetContextPath().c_str(), C.DoneValue, u"Готово");
    TImportOptions Options;
    Options.Overwrite = C.Overwrite;
    Options.Differs = C.Differs;
    Options.Comment = C.Comment;
    TImporter::ImportRows(*Document, Datas, Map(), Options);
    EXPECT_EQ(Value("Done", 0), C.ExpectedDone);
    EXPECT_EQ(Value("Done", 1), "Готово");
    EXPECT_EQ(WideToUtf8(Row("Done")->GetComment()), C.ExpectedRowComment);
    EXPECT_EQ(Log().find("Turn overwrite on") != std::string::npos, C.HintLogged) << Log();
    TearDown();
  }
  SetUp();
}

TEST_F(ImportTest, SkippedColumnAndUpgradeFlags) {
  TImportDatas Datas;
  TImportData* Data = Add(Datas, u"Open", Row("Open")->GetContextPath().c_str(), u"Öffnen", u"Открыть");
  Data->DoNotTranslate = true;
  Data->MaxChars = 12;
  Data->Translations[1].Status = tsReady;
  TImportLanguages Languages;
  Languages.Add(Document->GetLanguage(0), -1);
  Languages.Add(Document->GetLanguage(1), 1);
  TImportOptions Options;
  Options.Upgrade = true;
  TImporter::ImportRows(*Document, Datas, Languages, Options);
  EXPECT_EQ(Value("Open", 0), "");
  EXPECT_EQ(Value("Open", 1), "Открыть");
  EXPECT_EQ(Row("Open")->GetTranslation(1)->GetStatus(), tsReady);  // the higher of entry and option
  EXPECT_FALSE(Row("Open")->GetEnabled());
  EXPECT_EQ(Row("Open")->GetMaxChars(), 12);
  for (const char* Name : {"Open", "SaveAs", "Menu", "Lines", "Done"}) EXPECT_EQ(Row(Name)->GetStatus(), rsInUse) << Name;
}

TEST(ImportOptionsStore, DefaultsAreOmittedAndNamesRead) {
  TImportOptions Options;
  EXPECT_EQ(ToXml(Options, u"import").find("method"), std::string::npos);
  Options.Method = imContextFirstThenValue;
  Options.NotEmpty = false;
  Options.Comment = icAll;
  const std::string Xml = ToXml(Options, u"import");
  EXPECT_NE(Xml.find("method=\"imContextFirstThenValue\""), std::string::npos) << Xml;
  EXPECT_NE(Xml.find("notempty=\"0\""), std::string::npos) << Xml;
  TImportOptions Read;
  Read.ReadFromTag(*ParseXml(Xml)->Root());
  EXPECT_TRUE(Read.Equals(Options));
  Read.ReadFromTag(*ParseXml("<import overwrite=\"3\" status=\"isSet\"/>")->Root());
  EXPECT_EQ(Read.Overwrite, ioAlways);
  EXPECT_EQ(Read.Status, isSet);
  EXPECT_EQ(Read.Method, imContext);
}

// ---- Readers ----

TEST(CsvFile, ParseLineRules) {
  struct TCase {
    const char* Name;
    uint8_t Mode;
    const char* Line;
    const char* Native;
    const char* Translation;
  } Cases[] = {
      {"Plain", 0, "Hello,Hallo", "Hello", "Hallo"},
      {"Quoted", 0, "\"Hello\",\"Hallo\"", "Hello", "Hallo"},
      {"DoubledQuotesWithComma", 2, "\"Say \"\"Hi\"\"\",Sag", "Say \"Hi\"", "Sag"},
      {"DoubledQuotesDetectedAsNoSeparator", 0, "\"Say \"\"Hi\"\"\",Sag", "Say ", "Hi"},
      {"NoSeparatorQuotedPair", 0, "\"Hello\"\"Hallo\"", "Hello", "Hallo"},
      {"EmptySecondTakesThird", 0, "key,,Wert", "key", "Wert"},
      {"OneCharSecondTakesThird", 0, "key,x,Wert", "key", "Wert"},
      {"MoreSemicolonsThanCommas", 0, "ab;cd;e,f", "ab", "cd"},
      {"UnclosedQuoteKeepsTheRest", 2, "\"open,rest", "open,rest", ""},
  };
  for (const TCase& C : Cases) {
    TQlCsvFile Csv;
    Csv.SeparatorMode = C.Mode;
    AnsiString Native, Translation;
    EXPECT_TRUE(Csv.ParseLine(C.Line, Native, Translation));
    EXPECT_EQ(Native, C.Native) << C.Name;
    EXPECT_EQ(Translation, C.Translation) << C.Name;
  }
}

TEST_F(ImportTest, CsvFilesByTheirNames) {
  struct TCase {
    const char* Name;
    const char* File;
    std::map<std::string, std::string> Expected;  // native -> translation
    const char* Language;
  } Cases[] = {
      {"GermanByPrefix", "gestrings.csv", {{"Open", "Öffnen"}, {"Save as", "Speichern unter"}, {"Say", "Hi"}}, "de"},
      {"SemicolonsLastLineWithoutBreak", "frsemicolon.csv", {{"Open", "Ouvrir"}, {"Save as", "Enregistrer sous"}}, "fr"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCsvImportTarget Target;
    Target.FileName = ImportData(C.File).string();
    TImportDatas Datas;
    TImportLanguages Languages;
    auto Language = QlCreate<TLanguage>();
    Language->SetId(C.Language);
    Languages.Add(Language.get(), 0);
    Target.Datas = &Datas;
    Target.Languages = &Languages;
    Target.Import();
    EXPECT_EQ(Target.Language, C.Language);
    std::map<std::string, std::string> Got;
    for (int I = 0; I < Datas.GetCount(); ++I)
      Got[WideToUtf8(Datas.GetItem(I)->Native)] = WideToUtf8(Datas.GetItem(I)->Translations[0].Value);
    EXPECT_EQ(Got, C.Expected);
  }
  EXPECT_EQ(TQlCsvFile::LanguageFromFileName(ImportData("gestrings.csv")), "de");
  EXPECT_EQ(TQlCsvFile::LanguageFromFileName(Folder / "brmissing.csv"), "");
  WriteBytes(Folder / "BRtexts.csv", "h\n");
  WriteBytes(Folder / "FRtexts.csv", "h\n");
  EXPECT_EQ(TQlCsvFile::LanguageFromFileName(Folder / "BRtexts.csv"), "pt_BR");
  EXPECT_EQ(TQlCsvFile::LanguageFromFileName(Folder / "FRtexts.csv"), "fr");
  // A header only gives nothing.
  WriteBytes(Folder / "xx.csv", "English,German\n");
  TQlCsvFile Csv(Folder / "xx.csv");
  AnsiString N, T;
  EXPECT_FALSE(Csv.ReadPair(N, T, true));
}

TEST(BtrFile, LanguagesAndQuotedStrings) {
  TQlBtrFile File;
  std::vector<std::string> Got;
  File.OnString = [&](TQlBtrFile&, int Column, bool&, const AnsiString& Target, const WideString& Translation,
                      const AnsiString& Source, const WideString& Native) {
    Got.push_back(Source + ">" + Target + ":" + std::to_string(Column) + ":" + WideToUtf8(Native) + "=" +
                  WideToUtf8(Translation));
  };
  EXPECT_TRUE(File.Read(ImportData("repository.xml"), false));
  ASSERT_EQ(File.Languages().Count(), 3);  // "DE de" twice is added once
  EXPECT_EQ(File.GetLanguage(0)->GetLanguage(), "en");
  EXPECT_EQ(File.GetLanguage(1)->GetCountry(), "DE");
  const std::vector<std::string> Expected = {
      "en_US>de_DE:1:Open=Öffnen",         "en_US>ru_RU:2:Open=Открыть", "en_US>de_DE:1:Save as=Speichern unter",
      "en_US>ru_RU:2:Save as=Сохранить как", "en_US>de_DE:1:Quoted=Zitiert"};
  EXPECT_EQ(Got, Expected);
  EXPECT_EQ(TQlBtrFile::Unquote(u"#39'Hello'#39"), u"Hello");
}

TEST(QldFile, EveryLayoutReadsTheSameLanguagesAndEntries) {
  const char* Files[] = {"v3_utf16_le.qld", "v3_utf16_be.qld",   "v3_ansi_le.qld",
                         "v3_ansi_be_padded.qld", "v2_utf16_le_second_optional.qld", "v2_ansi_be_both_optional.qld"};
  for (const char* Name : Files) {
    SCOPED_TRACE(Name);
    TQldImportTarget Target;
    Target.FileName = ImportData(Name).string();
    std::vector<AnsiString> Native, Others;
    Target.FindNativeLanguages(Native);
    Target.FindLanguages(Others);
    EXPECT_EQ(Native, std::vector<AnsiString>{"en_US"});
    EXPECT_EQ(Others, (std::vector<AnsiString>{"de_DE", "ru_RU"}));
    auto De = QlCreate<TLanguage>();
    De->SetId("de_DE");
    auto Ru = QlCreate<TLanguage>();
    Ru->SetId("ru_RU");
    TImportLanguages Languages;
    Languages.Add(De.get(), 0);
    Languages.Add(Ru.get(), 1);
    TImportDatas Datas;
    Target.Datas = &Datas;
    Target.Languages = &Languages;
    Target.Import();
    ASSERT_EQ(Datas.GetCount(), 3);
    EXPECT_EQ(Datas.GetItem(0)->Translations[0].Value, u"Öffnen");
    EXPECT_EQ(Datas.GetItem(1)->Translations[1].Value, u"Сохранить как");
    EXPECT_EQ(Datas.GetItem(2)->Native, u"Line one\r\nLine two");
    TQlQldFile File;
    File.Open(ImportData(Name));
    EXPECT_EQ(File.GotoLanguage(2).NativeName, u"Русский");
  }
}

TEST(QldFile, VersionOneHasNoCodesAndTakesItsCharacterFormFromByteSeven) {
  TQlQldFile File;
  File.Open(ImportData("v1_ansi_le.qld"));
  EXPECT_TRUE(File.IsAnsi());
  EXPECT_EQ(File.Header[7], 0);
  TQlProjectLanguage& Second = File.GotoLanguage(1);
  EXPECT_EQ(Second.GetLanguage(), "");
  EXPECT_EQ(Second.GetCountry(), "");
  EXPECT_EQ(Second.GetCodePage(), 1252);
}

TEST(QldFile, MalformedFilesGiveClearErrors) {
  const std::string Good = ReadBytes(ImportData("v3_utf16_le.qld"));
  auto Patched = [&](size_t Offset, std::string Bytes) {
    std::string S = Good;
    S.replace(Offset, Bytes.size(), Bytes);
    return S;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Message;  // part of the error text
  } Cases[] = {
      {"WrongSignature", "QLX" + Good.substr(3), "not a valid QLD stream"},
      {"CutInsideHeader", Good.substr(0, 20), "ends before"},
      {"ZeroLanguageOffset", Patched(14, std::string(4, '\0')), "Invalid language offset"},
      {"OffsetBeyondTheEnd", Patched(14, "\xff\xff\x00\x00"), "ends before"},
      {"CutInsideEntries", Good.substr(0, Good.size() - 7), "ends before"},
      {"ForgedEntryCount", Patched(18, "\xff\xff"), "more than its"},
      {"ForgedLanguageCount", Patched(12, "\xff\xff"), "more than its"},
      {"ForgedTextLength", Patched(42 + 2 + 2 + 4 + 2 + 4, "\xff\xff"), "ends before"},
      {"WrongByteOrderFlag", Patched(4, std::string(1, '\0')), ""},
  };
  const auto Folder = std::filesystem::path(::testing::TempDir()) / ("ql_qld_malformed_" + std::to_string(::getpid()));
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Path = Folder / (std::string(C.Name) + ".qld");
    WriteBytes(Path, C.Bytes);
    TQldImportTarget Target;
    Target.FileName = Path.string();
    TImportDatas Datas;
    TImportLanguages Languages;
    Target.Datas = &Datas;
    Target.Languages = &Languages;
    try {
      Target.Import();
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(C.Message), std::string::npos) << WideToUtf8(E.Message());
    }
  }
  std::filesystem::remove_all(Folder);
}

TEST_F(ImportTest, EachFormatMergesIntoTheDocument) {
  struct TCase {
    const char* Name;
    std::function<std::unique_ptr<TImportTarget>()> Make;
    bool HasRussian;
  } Cases[] = {
      {"Tmx",
       [] {
         auto T = std::make_unique<TTmxImportTarget>();
         T->FileName = ImportData("po2tmx_de.tmx").string();
         return T;
       },
       false},
      {"Csv",
       [] {
         auto T = std::make_unique<TCsvImportTarget>();
         T->FileName = ImportData("gestrings.csv").string();
         T->Language = "de_DE";
         return T;
       },
       false},
      {"Qld",
       [] {
         auto T = std::make_unique<TQldImportTarget>();
         T->FileName = ImportData("v3_utf16_be.qld").string();
         return T;
       },
       true},
      {"Btr",
       [] {
         auto T = std::make_unique<TBorlandTrImportTarget>();
         T->FileName = ImportData("repository.xml").string();
         return T;
       },
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    auto Target = C.Make();
    TImportOptions Options;
    Options.Method = imValue;
    ImportIntoDocument(*Document, *Target, Options);
    EXPECT_EQ(Value("Open", 0), "Öffnen");
    EXPECT_EQ(Value("Menu", 0), "&Öffnen...");
    EXPECT_EQ(Value("SaveAs", 0), "Speichern unter");
    EXPECT_EQ(Value("Open", 1), C.HasRussian ? "Открыть" : "");
    TearDown();
  }
  SetUp();
}

TEST_F(ImportTest, AFileThatCannotBeReadChangesNothing) {
  const auto Path = Folder / "cut.tmx";
  const std::string Tmx = ReadBytes(ImportData("po2tmx_de.tmx"));
  WriteBytes(Path, Tmx.substr(0, Tmx.find("Speichern")) + "&broken;");
  TTmxImportTarget Target;
  Target.FileName = Path.string();
  TImportOptions Options;
  Options.Method = imValue;
  EXPECT_THROW(ImportIntoDocument(*Document, Target, Options), XMLException);
  EXPECT_EQ(Value("Open", 0), "");
  EXPECT_FALSE(Document->GetModified());
}

TEST_F(ImportTest, TmxUnitWithContextMatchesByContext) {
  const WideString Context = Row("SaveAs")->GetContextPath();
  const auto Path = Folder / "context.tmx";
  WriteBytes(Path, "<?xml version=\"1.0\"?><tmx version=\"1.4\"><header/><body><tu><prop type=\"context\">" +
                       WideToUtf8(Context) +
                       "</prop><tuv xml:lang=\"en\"><seg>Other native</seg></tuv><tuv xml:lang=\"ru-RU\">"
                       "<note>n</note><prop type=\"status\">tsQAed</prop><seg>Сохранить</seg></tuv></tu></body></tmx>");
  TTmxImportTarget Target;
  Target.FileName = Path.string();
  EXPECT_EQ(Target.GetAvailableData(), adContexts);  // the status is the variant's, not the unit's
  TImportOptions Options;
  ImportIntoDocument(*Document, Target, Options);
  EXPECT_EQ(Value("SaveAs", 1), "Сохранить");
  EXPECT_EQ(Row("SaveAs")->GetTranslation(1)->GetStatus(), tsQAed);
  EXPECT_EQ(WideToUtf8(Row("SaveAs")->GetTranslation(1)->GetComment()), "n");
}

TEST_F(ImportTest, TextFileColumnsIgnoreCountAndComments) {
  const auto Path = Folder / "columns.txt";
  WriteBytes(Path,
             "\xEF\xBB\xBFheader\tline\n// a comment\nOpen\t\tÖffnen\tОткрыть\n\tctx\tSpeichern unter\tСохранить как\n");
  TTextImportTarget Target;
  Target.FileName = Path.string();
  Target.Format = tffUtf8;
  Target.QuoteType = qtNone;
  Target.IgnoreCount = 1;
  Target.CommentMarker = u"//";
  Target.Columns = {{tckNative, ""}, {tckContext, ""}, {tckTranslation, "de_DE"}, {tckTranslation, "ru_RU"}};
  EXPECT_EQ(Target.GetAvailableData(), adContexts);
  TImportDatas Datas;
  TImportLanguages Languages = Map();
  Target.Datas = &Datas;
  Target.Languages = &Languages;
  Target.Import();
  ASSERT_EQ(Datas.GetCount(), 2);
  EXPECT_EQ(Datas.GetItem(0)->Translations[0].Value, u"Öffnen");
  EXPECT_EQ(Datas.GetItem(0)->Translations[1].Value, u"Открыть");
  // An empty native takes the first language value; the next value keeps its own column.
  EXPECT_EQ(Datas.GetItem(1)->Native, u"Speichern unter");
  EXPECT_EQ(Datas.GetItem(1)->Context, u"ctx");
  EXPECT_EQ(Datas.GetItem(1)->Translations[0].Value, u"");
  EXPECT_EQ(Datas.GetItem(1)->Translations[1].Value, u"Сохранить как");
}

TEST_F(ImportTest, OlderProjectFileGivesItsTranslationsByNative) {
  const auto Path = Folder / "v5.qpr";
  WriteBytes(Path,
             "<?xml version=\"1.0\"?>\n<PROJECT>\n<DATA><LANGUAGES><LANGUAGE language=\"ru_RU\"/>"
             "<LANGUAGE language=\"de_DE\"/></LANGUAGES><ROWS>"
             "<ROW><NATIVE>Save as</NATIVE><TRANSLATION language=\"de_DE\"><VALUE>Speichern unter</VALUE>"
             "</TRANSLATION><TRANSLATION language=\"ru\"><VALUE>Сохранить как</VALUE></TRANSLATION></ROW>"
             "</ROWS></DATA></PROJECT>\n");
  TProjectImportTarget Target;
  Target.FileName = Path.string();
  Target.CheckFile();
  EXPECT_EQ(Target.GetAvailableData(), 0);
  std::vector<AnsiString> Languages;
  Target.FindLanguages(Languages);
  EXPECT_EQ(Languages, (std::vector<AnsiString>{"ru_RU", "de_DE"}));
  // Import column j is file language j: the map follows the file's order here.
  TImportDatas Datas;
  TImportLanguages Map;
  Map.Add(Document->GetLanguage(1), 1);
  Map.Add(Document->GetLanguage(0), 0);
  Target.Datas = &Datas;
  Target.Languages = &Map;
  Target.Import();
  TImportOptions Options;
  Options.Method = imValue;
  TImporter::ImportRows(*Document, Datas, Map, Options);
  EXPECT_EQ(Value("SaveAs", 0), "Speichern unter");
  EXPECT_EQ(Value("SaveAs", 1), "Сохранить как");  // "ru" found by its language code

  WriteBytes(Path, "<?xml version=\"1.0\"?>\n<PROJECT><DATA><LANGUAGES/></DATA></PROJECT>\n");
  EXPECT_THROW(Target.Import(), Exception);
}

TEST(ImportTargetFactory, RegistersEachClassOnce) {
  ResetImportTargetFactory();
  ResetOptionsSectionClasses();
  RegisterImportTargets();
  EXPECT_EQ(ImportTargetFactory().GetCount(), 6);
  EXPECT_STREQ(ImportTargetFactory().GetClass(2)->Name, "TTmxImportTarget");
  try {
    ImportTargetFactory().Register(TCsvImportTarget::StaticClass());
    ADD_FAILURE();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Import target TCsvImportTarget has allready been registered");
  }
  ResetImportTargetFactory();
  ResetOptionsSectionClasses();
}

}  // namespace
}  // namespace ql::testdoc
