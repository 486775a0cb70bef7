// What the engine's start-up must have made when a program's own start-up has run: every class a
// project, an options file or a memory may name, every factory in its documented order, the
// options' sections and the settings readers, the program's pictures by name, the memory's
// stemmers by language, the report's style files, the services through which the document reaches
// the memory, the remote memory's module, and the pass that gives a VCL.NET assembly's forms to the
// Windows targets. The tables list what the engine documents, not what
// the code registers, so a class, factory entry or reader that only a test installs fails here.
// Both programs' start-up tests run these after their own start-up (test_converter_startup.cpp,
// the viewer's test_viewer_startup.cpp), each under its own suite name (QL_STARTUP_SUITE).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/tests/startup/startup_lists.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/fonts.h"
#include "core/named_pictures.h"
#include "core/pictures.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/import_targets.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/targets.h"
#include "document/typed_fields.h"
#include "document/validation.h"
#include "forms/palm_fonts.h"
#include "forms/rad_component.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "targets/windows/vcl_nodes.h"
#include "document/view_coupling.h"
#include "tm/tests/remote_memory_probe.h"
#include "tm/tm_stemmers.h"
#include "views/grid_col_factory.h"

namespace ql::startuptest {
namespace {

// Target classes and the kind description each answers (the converter's look-up key).
struct TTargetRow {
  const char* Class;
  const char* Kind;
};
constexpr TTargetRow TargetRows[] = {
    {"TWindowsResourceBinaryTarget", "Windows binary file"},
    {"TVisualBasicBinaryTarget", "Visual Basic binary file"},
    {"TDelphiBinaryTarget", "Delphi binary file"},
    {"TCBuilderBinaryTarget", "C++Builder binary file"},
    {"TReportBuilderTarget", "ReportBuilder file"},
    {"TVisualBasicProjectTarget", "Visual Basic project file"},
    {"TEmbeddedVisualBasicProjectTarget", "Embedded Visual Basic project file"},
    {"TVisualBasicFormTarget", "Visual Basic form file"},
    {"TWinRcTarget", "Windows resource file"},
    {"TVisualStudioNetSolutionTarget", "Visual Studio .NET solution file"},
    {"TVisualStudioNetProjectTarget", "Visual Studio .NET project file"},
    {"TBorlandNetProjectGroupTarget", "Delphi .NET and C#Builder project group file"},
    {"TBorlandNetProjectTarget", "Delphi .NET and C#Builder project file"},
    {"TNetBinaryTarget", ".NET assembly file"},
    {"TNetResourceTarget", ".NET resource file"},
    {"TJavaResourceTarget", "Java resource file"},
    {"TJavaBinaryTarget", "Java archive file"},
    {"TJBuilderTarget", "JBuilder project file"},
    {"TIniTarget", "Ini file"},
    {"TKeyTarget", "Key file"},
    {"TDatabaseTarget", "Database"},
    {"TXmlTarget", "XML file"},
    {"TSourceTarget", "Source code file"},
    {"TXliffTarget", "XML Localization Interchange File Format file"},
    {"TPalmPRCTarget", "Palm file"},
    {"TSymbianTarget", "Symbian project file"},
};

// The field classes in the order of the project format.
constexpr const char* FieldClasses[] = {
    "TBooleanField", "TColorField",        "TCurrencyField", "TFloatField",     "TIntegerField",
    "TShortCutField", "TStringField",      "TImeField",      "TPalmFontField",  "TReadingOrderField",
    "TPointField",   "TSizeField",         "TFontField",     "TFontColorField", "TFontNameField",
    "TFontSizeField", "TFontStyleField",   "TBinaryField",   "TPictureField",
};

// The field classes that are data types (a row's data type, the filters' choices), in the order of
// the project format.
constexpr const char* DataTypeClasses[] = {
    "TColorField",    "TShortCutField", "TStringField",    "TPalmFontField", "TFontField",   "TFontColorField",
    "TFontNameField", "TFontSizeField", "TFontStyleField", "TBinaryField",   "TPictureField",
};

// The validations in the order every validator lists them.
constexpr const char* ValidationClasses[] = {
    "TTranslationValidation",         "TFormatValidation",            "TNewLineValidation",
    "TWhiteSpaceValidation",          "TTabValidation",               "TSymbolValidation",
    "TPeriodValidation",              "TPeriodsValidation",           "TColonValidation",
    "THotkeyCountValidation",         "THotkeyCharacterValidation",   "THotkeyPositionValidation",
    "TDuplicateFormHotkeyValidation", "TUnknownComponentValidation",  "TOverlappingControlValidation",
    "TOutOfClientControlValidation",  "TMovedControlValidation",      "TResizedControlValidation",
};

constexpr const char* ImportTargetClasses[] = {
    "TProjectImportTarget", "TTextImportTarget",      "TTmxImportTarget",   "TCsvImportTarget",
    "TQldImportTarget",     "TBorlandTrImportTarget", "TFieldImportTarget",
};

// Every grid creates one column of each, in this order (the translation columns come per language).
constexpr const char* GridColumnClasses[] = {
    "TIndexCol",       "TDataTypeCol",           "TComponentCol",         "TPropertyCol", "TContextCol",
    "TNativeCol",      "TOldNativeCol",          "TTranslationCommentCol", "TTranslationStatusCol",
    "TMaxCharsCol",    "TMaxPixelsCol",          "TMessageStringCol",     "TRowCommentCol", "TRowStatusCol",
};

// Component classes and their display names; an empty name: the class has no display name of
// its own to check.
struct TComponentRow {
  const char* Class;
  const char16_t* DisplayName;
};
constexpr TComponentRow ComponentRows[] = {
    {"TRadDefaultControl", u""},
    {"TRadBorderControl", u"Border control"},
    {"TRadBasicControl", u"Basic control"},
    {"TRadHiddenComponent", u"Hidden component"},
    {"TRadVisibleComponent", u"Visible component"},
    {"TRadAction", u"Action"},
    {"TRadActionList", u"Action list"},
    {"TRadField", u"Field"},
    {"TRadMenuItem", u"Menu item"},
    {"TRadMainMenu", u"Main menu"},
    {"TRadPopupMenu", u"Popup menu"},
    {"TRadTabControl", u"Tab control"},
    {"TRadPageControl", u"Page control"},
    {"TRadTabSheet", u"Tab sheet"},
    {"TRadNotebook", u"Notebook"},
    {"TRadNotebookPage", u"Notebook page"},
    {"TRadUpDown", u"Up down"},
    {"TRadAnimate", u"Animate"},
    {"TRadDateTimePicker", u"Date time picker"},
    {"TRadMonthCalendar", u"Month calendar"},
    {"TRadCoolBar", u"Cool bar"},
    {"TRadPageScroller", u"Page scroller"},
    {"TRadTimer", u"Timer"},
    {"TRadPaintBox", u"Paint box"},
    {"TRadMediaPlayer", u"Media player"},
    {"TRadOleContainer", u"Ole container"},
    {"TRadTrackBar", u"Track bar"},
    {"TRadOutline", u"Outline"},
    {"TRadFileListBox", u"File list box"},
    {"TRadDirectoryListBox", u"Directory list box"},
    {"TRadDriveComboBox", u"Drive combo box"},
    {"TRadFilterComboBox", u"Filter combo box"},
    {"TRadProgressBar", u"Progress bar"},
    {"TRadFramePicture", u"Frame picture"},
    {"TRadRectanglePicture", u"Rectangle picture"},
    {"TRadIconPicture", u"Icon picture"},
    {"TRadBitmapPicture", u"Bitmap picture"},
    {"TRadMetafilePicture", u"Metafile picture"},
    {"TRadActionMainMenuBar", u"Action main menu bar"},
    {"TRadActionToolBar", u"Action tool bar"},
    {"TRadLabel", u"Label"},
    {"TRadStaticText", u"Static text"},
    {"TRadEdit", u"Edit"},
    {"TRadMemo", u"Memo"},
    {"TRadRichEdit", u"Rich edit"},
    {"TRadButtonEdit", u"Button edit"},
    {"TRadLabeledEdit", u"Labeled edit"},
    {"TRadSpinEdit", u"Spin edit"},
    {"TRadUpDownEdit", u"Up down edit"},
    {"TRadIPAddress", u"IP address"},
    {"TRadPanel", u"Panel"},
    {"TRadGrid", u"Grid"},
    {"TRadShape", u"Shape"},
    {"TRadLine", u"Line"},
    {"TRadBevel", u"Bevel"},
    {"TRadScrollBox", u"Scrollbox"},
    {"TRadCheckListBox", u"Check listbox"},
    {"TRadSplitter", u"Splitter"},
    {"TRadControlBar", u"Control bar"},
    {"TRadValueListEditor", u"Value list editor"},
    {"TRadColorBox", u"Colorbox"},
    {"TRadChart", u"Chart"},
    {"TRadChartComponent", u"Chart component"},
    {"TRadImage", u"Image"},
    {"TRadButton", u"Button"},
    {"TRadFlatButton", u"Flat button"},
    {"TRadPictureButton", u"Picture button"},
    {"TRadSpeedButton", u"Speed button"},
    {"TRadGroupBox", u"Group box"},
    {"TRadShade", u"Shade"},
    {"TRadRadioGroup", u"Radio group"},
    {"TRadListView", u"List view"},
    {"TRadTreeView", u"TreeView"},
    {"TRadToolButton", u"Tool button"},
    {"TRadToolBar", u"Tool bar"},
    {"TRadStatusBar", u"Status bar"},
    {"TRadHeader", u"Header"},
    {"TRadHeaderControl", u"Header control"},
    {"TRadCheckBox", u"Check box"},
    {"TRadRadioButton", u"Radio button"},
    {"TRadListBox", u"List box"},
    {"TRadComboBox", u"Combo box"},
    {"TRadScrollBar", u"Scroll bar"},
    {"TRadHorizontalScrollBar", u"Horizontal scroll bar"},
    {"TRadVerticalScrollBar", u"Vertical scroll bar"},
    {"TRadQuickRep", u"Report"},
    {"TRadQRBand", u"Report Band"},
    {"TRadQRLabel", u"Report Label"},
    {"TRadQRMemo", u"Report Memo"},
    {"TRadQRRichText", u"Report Rich text"},
    {"TRadQRShape", u"Report Shape"},
    {"TRadQRLine", u"Report Line"},
    {"TRadQRVerticalDivider", u"Report Vertical divider"},
    {"TRadQRImage", u"Report Image"},
    {"TRadQRPreview", u"Report Preview"},
    {"TRadImageList", u"Image list"},
    {"TRadDataGrid", u"Data grid"},
    {"TRadDataNavigator", u"Data navigator"},
    {"TRadColorListBox", u"Color list box"},
    {"TRadColorComboBox", u"Color combo box"},
    {"TRadFontComboBox", u"Font combo box"},
    {"TRadComboEdit", u"Combo edit"},
    {"TRadWebBrowser", u"Web browser"},
    {"TRadGauge", u"Gauge"},
    {"TRadColorGrid", u"ColorGrid"},
    {"TRadCalendar", u"Calendar"},
    {"TRadTabSet", u"Tab set"},
    {"TRadPalmTable", u"Table"},
};

// Node and folder classes that projects store by class name.
constexpr const char* NodeClasses[] = {
    // Windows binaries and resource scripts.
    "TWinBinaryAcceleratorFolder", "TWinBinaryAcceleratorNode", "TWinBinaryBitmapFolder", "TWinBinaryBitmapNode",
    "TWinBinaryCursorFolder", "TWinBinaryCursorNode", "TWinBinaryCustomFolder", "TWinBinaryCustomNode",
    "TWinBinaryDialogFolder", "TWinBinaryDialogNode", "TWinBinaryIconFolder", "TWinBinaryIconNode",
    "TWinBinaryMenuFolder", "TWinBinaryMenuNode", "TWinBinaryStringFolder", "TWinBinaryStringNode",
    "TWinBinaryVersionFolder", "TWinBinaryVersionNode", "TWinBinaryMessageFolder", "TWinBinaryMessageNode",
    "TWinBinaryManifestFolder", "TWinRcAcceleratorNode", "TWinRcCursorNode", "TWinRcBitmapNode", "TWinRcDialogNode",
    "TWinRcIconNode", "TWinRcMenuNode", "TWinRcStringNode", "TWinRcAcceleratorFolder", "TWinRcBitmapFolder",
    "TWinRcCursorFolder", "TWinRcDialogFolder", "TWinRcIconFolder", "TWinRcMenuFolder", "TWinRcStringFolder",
    // Delphi and C++Builder forms, ReportBuilder, Visual Basic and MobileVB.
    "TVclFormFolder", "TVclFormNode", "TVclMenuNode", "TReportBuilderNode", "TVbFolder", "TVbFormNode",
    "TVbSourceNode", "TVbModuleNode", "TMobileVbFolder", "TMobileVbFormNode", "TMobileVbMenuNode",
    "TMobileVbStringNode",
    // .NET, Java and databases.
    "TVisualStudioNetProjectFolder", "TBorlandNetProjectFolder", "TNetFormFolder", "TNetStringFolder",
    "TNetTextFolder", "TNetFormNode", "TNetStringNode", "TNetMenuNode", "TJarFolder",
    "TJavaNode", "TJavaImageNode", "TIniNode", "TKeyNode", "TDatabaseNode", "TDatabaseTableNode",
    "TDatabaseFieldNode",
    // XML, source code, XLIFF, Palm and Symbian.
    "TSourceNode", "TXliffNode", "TXliffGroupNode", "TXliffFileNode", "TXliffFormNode", "TXliffMenuNode",
    "TXliffStringNode", "TPalmAlertNode", "TPalmFormNode", "TPalmAppIconBitmapNode", "TPalmIconBitmapNode",
    "TPalmIconNameNode", "TPalmMenuNode", "TPalmAppInfoStringsNode", "TPalmAppDefCatNode", "TPalmStringNode",
    "TPalmStringListNode", "TPalmVersionNode", "TPalmAlertFolder", "TPalmFormFolder", "TPalmAppIconBitmapFolder",
    "TPalmIconBitmapFolder", "TPalmIconNameFolder", "TPalmMenuFolder", "TPalmAppDefCatFolder",
    "TPalmAppInfoStringsFolder", "TPalmStringFolder", "TPalmStringListFolder", "TPalmVersionFolder",
    "TSymbianMenuNode", "TSymbianMenuFolder", "TSymbianArrayNode", "TSymbianArrayFolder", "TSymbianHotkeyNode",
    "TSymbianHotkeyFolder", "TSymbianResourceNode", "TSymbianResourceFolder", "TSymbianResourceFileNode",
};

// Everything else projects, options and memories name: lists, links, the link classes of the
// targets, the translator and the memory's record classes (all but the connected user's).
constexpr const char* OtherClasses[] = {
    "TMyList", "TTextLink", "TRadForm", "TXliffLink", "TNetListViewColumn",
    "TBinaryLink", "TBooleanLink", "TColorLink", "TCurrencyLink", "TFloatLink", "TFontLink", "TFontColorLink",
    "TFontNameLink", "TFontSizeLink", "TFontStyleLink", "TImeLink", "TIntegerLink", "TPictureLink",
    "TPalmFontLink", "TPointLink", "TReadingOrderLink", "TShortCutLink", "TSizeLink", "TStringLink",
    "TPtMachineTranslator",
    "TTmBlockWordObject", "TTmContextObject", "TTmContextLinkObject", "TTmDictionaryObject",
    "TTmDictionaryLanguageObject", "TTmDocumentObject", "TTmDocumentLanguageObject", "TTmInformationObject",
    "TTmLanguageObject", "TTmLockObject", "TTmMapObject", "TTmMapHeaderObject", "TTmRuleObject",
    "TTmRuleListObject", "TTmSegmentObject", "TTmSegmentLinkObject", "TTmSegmentStemObject", "TTmStemLinkObject",
    "TTmStemObject", "TTmUserObject", "TTmWordObject", "TTmWordLinkObject",
};

// The options' sections by element, and the class that reads each.
struct TSectionRow {
  const char* Element;
  const char* Class;
};
constexpr TSectionRow SectionRows[] = {
    {"settings", "TSettingsOptions"},  {"database", "TDatabaseOptions"}, {"environment", "TEnvironment"},
    {"projects", "TProjectsOptions"},  {"languages", "TLanguagesOptions"}, {"net", "TNetOptions"},
    {"vb", "TVbOptions"},              {"vcl", "TVclOptions"},           {"windows", "TWindowsOptions"},
    {"xliff", "TXliffOptions"},        {"java", "TJavaOptions"},         {"palm", "TPalmOptions"},
    {"symbian", "TSymbianOptions"},    {"mobilevb", "TMobileVbOptions"}, {"import", "TImportOptions"},
    {"tms", "TTranslationMemories"},   {"mts", "TMachineTranslators"},
};

// The memory's stemmers: each language code with a word and the stem Snowball's algorithm for that
// language gives it (from the Python implementation of the algorithms, python3-snowballstemmer),
// a word that no other language's algorithm stems the same where one exists.
struct TStemRow {
  const char* Language;
  const char16_t* Word;
  const char16_t* Stem;
};
constexpr TStemRow StemRows[] = {
    {"ar", u"\u0627\u0644\u0645\u0643\u062A\u0628\u0627\u062A", u"\u0645\u0643\u062A\u0628"},  // المكتبات
    {"ca", u"cant\u00E0vem", u"cant"},
    {"da", u"hjemmene", u"hjem"},
    {"de", u"h\u00E4user", u"haus"},
    {"el", u"\u03C5\u03C0\u03BF\u03BB\u03BF\u03B3\u03B9\u03C3\u03C4\u03AD\u03C2", u"\u03C5\u03C0\u03BF\u03BB\u03BF\u03B3"},
    {"en", u"running", u"run"},
    {"es", u"r\u00E1pidamente", u"rapid"},
    {"eu", u"etxeetan", u"etxe"},
    {"fi", u"taloissa", u"talo"},
    {"fr", u"mangeaient", u"mang"},
    {"ga", u"bhfeidhmeanna", u"feidhmeanna"},
    {"hi", u"\u0932\u0921\u093C\u0915\u093F\u092F\u093E\u0901", u"\u0932\u0921\u093C\u0915"},  // लड़कियाँ
    {"hu", u"h\u00E1zakban", u"h\u00E1z"},
    {"hy", u"\u057F\u0576\u0565\u0580\u0578\u0582\u0574", u"\u057F\u0576\u0565\u0580"},  // տներում
    {"id", u"bukunya", u"buku"},
    {"it", u"parlavamo", u"parl"},
    {"lt", u"namuose", u"nam"},
    {"nb", u"snakkede", u"snakk"},
    {"ne", u"\u0918\u0930\u0939\u0930\u0942", u"\u0918\u0930"},  // घरहरू
    {"nl", u"gemakkelijkheid", u"gemak"},
    {"nn", u"snakkede", u"snakk"},
    {"no", u"snakkede", u"snakk"},
    {"pt", u"fal\u00E1vamos", u"fal"},
    {"ro", u"c\u0103r\u021Bile", u"c\u0103r\u021B"},
    {"ru", u"\u043A\u043D\u0438\u0433\u0430\u043C\u0438", u"\u043A\u043D\u0438\u0433"},  // книгами
    {"sr", u"\u043A\u045A\u0438\u0433\u0430\u043C\u0430", u"knjig"},  // књигама: Serbian stems in Latin letters
    {"sv", u"flickorna", u"flick"},
    {"ta", u"\u0BAA\u0BC1\u0BA4\u0BCD\u0BA4\u0B95\u0B99\u0BCD\u0B95\u0BB3\u0BCD",
     u"\u0BAA\u0BC1\u0BA4\u0BCD\u0BA4\u0B95\u0BAE\u0BCD"},  // புத்தகங்கள் -> புத்தகம்
    {"tr", u"kitaplar", u"kitap"},
    {"yi", u"\u05D1\u05D9\u05DB\u05E2\u05E8", u"\u05D1\u05D9\u05DB"},  // ביכער
};

// The validation report's style files, as the program keeps them among its resources, and the
// shipped file each holds.
struct TResourceRow {
  const char* Type;
  const char* Name;
  const char* File;
};
constexpr TResourceRow ResourceRows[] = {
    {"QUILLORY", "ReportCss", "ql60.css"},
    {"QUILLORY", "ReportXsl", "ql60.xsl"},
};

// The services through which the document model reaches the units above it, and whether each is
// installed.
struct TServiceRow {
  const char* Name;
  std::function<bool(const TDocumentServices&)> Installed;
};
const TServiceRow ServiceRows[] = {
    {"SetWorkingFolder", [](const TDocumentServices& S) { return bool(S.SetWorkingFolder); }},
    {"SaveToTranslationMemory", [](const TDocumentServices& S) { return bool(S.SaveToTranslationMemory); }},
    {"BeginTmRowBatch", [](const TDocumentServices& S) { return bool(S.BeginTmRowBatch); }},
    {"TranslateUsingMemory", [](const TDocumentServices& S) { return bool(S.TranslateUsingMemory); }},
    {"TranslateUsingMachineTranslation", [](const TDocumentServices& S) { return bool(S.TranslateUsingMachineTranslation); }},
    {"CanTranslateWithMachine", [](const TDocumentServices& S) { return bool(S.CanTranslateWithMachine); }},
};

std::string ReadFile(const std::filesystem::path& File) {
  std::ifstream Stream(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
}

template <class TList>
std::vector<std::string> NamesOf(const TList& List, int Count) {
  std::vector<std::string> Names;
  for (int I = 0; I < Count; ++I) Names.emplace_back(List(I));
  return Names;
}

template <size_t N>
std::vector<std::string> Expected(const char* const (&Names)[N]) {
  return {std::begin(Names), std::end(Names)};
}

}  // namespace

TEST(QL_STARTUP_SUITE, EveryClassAProjectOrAnOptionsFileNamesIsRegistered) {
  std::vector<const char*> All;
  for (const TTargetRow& Row : TargetRows) All.push_back(Row.Class);
  for (const TComponentRow& Row : ComponentRows) All.push_back(Row.Class);
  All.insert(All.end(), std::begin(NodeClasses), std::end(NodeClasses));
  All.insert(All.end(), std::begin(OtherClasses), std::end(OtherClasses));
  All.insert(All.end(), std::begin(FieldClasses), std::end(FieldClasses));
  All.insert(All.end(), std::begin(ValidationClasses), std::end(ValidationClasses));
  All.insert(All.end(), std::begin(ImportTargetClasses), std::end(ImportTargetClasses));
  All.insert(All.end(), std::begin(GridColumnClasses), std::end(GridColumnClasses));
  for (const char* Name : All) EXPECT_NE(ClassRegistry().Find(Name), nullptr) << Name;
}

TEST(QL_STARTUP_SUITE, TheTargetFactoryHoldsEveryTargetKind) {
  for (const TTargetRow& Row : TargetRows) {
    const TQlClass* Class = ClassRegistry().Find(Row.Class);
    ASSERT_NE(Class, nullptr) << Row.Class;
    EXPECT_TRUE(TargetFactory().Contains(Class)) << Row.Class;
    const auto Target = QlCast<TTarget>(Class->Create());
    EXPECT_EQ(Target->GetKindName(), Row.Kind) << Row.Class;
  }
}

TEST(QL_STARTUP_SUITE, TheFactoriesListTheirClassesInOrder) {
  const TFieldFactory& Fields = FieldFactory();
  EXPECT_EQ(NamesOf([&](int I) { return Fields.GetClass(I)->Name; }, Fields.GetCount()), Expected(FieldClasses));
  const TDataTypes& DataTypes = AllDataTypes();
  EXPECT_EQ(NamesOf([&](int I) { return DataTypes.GetClass(I)->Name; }, DataTypes.GetCount()), Expected(DataTypeClasses));
  const TValidationFactory& Validations = ValidationFactory();
  EXPECT_EQ(NamesOf([&](int I) { return Validations.GetClass(I)->Name; }, Validations.GetCount()),
            Expected(ValidationClasses));
  const TImportTargetFactory& Imports = ImportTargetFactory();
  EXPECT_EQ(NamesOf([&](int I) { return Imports.GetClass(I)->Name; }, Imports.GetCount()),
            Expected(ImportTargetClasses));
  const TGridColFactory& Columns = GridColFactory();
  EXPECT_EQ(NamesOf([&](int I) { return Columns.GetClass(I).Name; }, Columns.GetCount()),
            Expected(GridColumnClasses));
}

TEST(QL_STARTUP_SUITE, TheComponentRegistryHoldsEveryComponentClassWithItsName) {
  const TRadComponentFactory& Components = RadComponentFactory();
  std::vector<std::string> Registered =
      NamesOf([&](int I) { return Components.GetClass(I).Name; }, Components.GetCount());
  for (const TComponentRow& Row : ComponentRows) {
    SCOPED_TRACE(Row.Class);
    EXPECT_NE(std::find(Registered.begin(), Registered.end(), Row.Class), Registered.end());
    if (!*Row.DisplayName) continue;
    const TQlClass* Class = ClassRegistry().Find(Row.Class);
    ASSERT_NE(Class, nullptr);
    EXPECT_EQ(WideToUtf8(QlCast<TRadComponent>(Class->Create())->GetDisplayName()), WideToUtf8(Row.DisplayName));
  }
}

TEST(QL_STARTUP_SUITE, TheOptionsHaveEverySectionOfTheirFile) {
  ASSERT_NE(GlobalOptions(), nullptr);
  for (const TSectionRow& Row : SectionRows) {
    const TQlXmlObject* Section = GlobalOptions()->GetSection(Row.Element);
    ASSERT_NE(Section, nullptr) << Row.Element;
    EXPECT_STREQ(Section->ClassType().Name, Row.Class) << Row.Element;
  }
}

// The debug log writes from the start, and the long tasks report to the program's progress.
TEST(QL_STARTUP_SUITE, TheDebugLogAndTheProgressRun) {
  EXPECT_TRUE(DebugLogRunning()) << DebugLogOffReason();
  EXPECT_NE(GlobalProgress(), nullptr);
}

// The program's pictures (core/data/pictures, built in) load by the name of their file, of the
// size the file's PNG header gives.
TEST(QL_STARTUP_SUITE, EveryPictureOfTheProgramLoadsByItsName) {
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(QL_NAMED_PICTURES))
    if (Entry.path().extension() == ".png") Files.push_back(Entry.path());
  ASSERT_FALSE(Files.empty()) << QL_NAMED_PICTURES;
  EXPECT_EQ(NamedPictureCount(), Files.size());
  for (const std::filesystem::path& File : Files) {
    SCOPED_TRACE(File.filename().string());
    const std::string Png = ReadFile(File);
    ASSERT_GE(Png.size(), 24u);
    const auto Word = [&](size_t At) {
      return int(uint8_t(Png[At])) << 24 | int(uint8_t(Png[At + 1])) << 16 | int(uint8_t(Png[At + 2])) << 8 |
             int(uint8_t(Png[At + 3]));
    };
    const TQlPicture* Picture = LoadNamedBitmap(File.stem().string());
    ASSERT_NE(Picture, nullptr);
    ASSERT_NE(Picture->GetGraphic(), nullptr);
    EXPECT_EQ(Picture->GetGraphic()->GetWidth(), Word(16));
    EXPECT_EQ(Picture->GetGraphic()->GetHeight(), Word(20));
  }
}

// Every language of the table has its Snowball stemmer, and no other language has one.
TEST(QL_STARTUP_SUITE, TheMemoryStemsEachLanguageWithItsOwnAlgorithm) {
  std::vector<AnsiString> Registered;
  StemmerFactory().GetLanguages(Registered);
  std::vector<std::string> Languages(Registered.begin(), Registered.end());
  std::vector<std::string> Expected;
  for (const TStemRow& Row : StemRows) Expected.emplace_back(Row.Language);
  std::sort(Languages.begin(), Languages.end());
  EXPECT_EQ(Languages, Expected);
  for (const TStemRow& Row : StemRows) {
    SCOPED_TRACE(Row.Language);
    ASSERT_NE(StemmerFactory().FindClass(Row.Language), nullptr);
    const ITmStemmerRef Stemmer = StemmerFactory().GetStemmer(Row.Language);
    ASSERT_NE(Stemmer, nullptr);
    EXPECT_EQ(WideToUtf8(Stemmer->Stem(Row.Word)), WideToUtf8(Row.Stem)) << WideToUtf8(Row.Word);
  }
}

// The report's style files come from the program's resources, as shipped.
TEST(QL_STARTUP_SUITE, TheReportStyleFilesAreAmongTheResources) {
  for (const TResourceRow& Row : ResourceRows) {
    SCOPED_TRACE(Row.Name);
    std::string Bytes;
    ASSERT_NO_THROW(Bytes = ModuleResourceBytes(Row.Type, Row.Name));
    const std::string Shipped = ReadFile(std::filesystem::path(QL_REPORT_RESOURCES) / Row.File);
    ASSERT_FALSE(Shipped.empty()) << Row.File;
    EXPECT_TRUE(Bytes == Shipped) << Row.File;
  }
}

TEST(QL_STARTUP_SUITE, TheDocumentReachesTheMemoryThroughItsServices) {
  for (const TServiceRow& Row : ServiceRows) EXPECT_TRUE(Row.Installed(DocumentServices())) << Row.Name;
}

// A remote memory is made by the client in its module (loaded on first use, from beside the
// converter): with no server there, the client's own error (no naming service), not that the
// back-end has no memory.
TEST(QL_STARTUP_SUITE, ARemoteMemoryOpensThroughItsModule) {
  const std::string Said = testremote::OpenWithoutServer();
#ifdef QL_HAVE_REMOTE_TM
  EXPECT_NE(Said.find("name service"), std::string::npos) << Said;
#else
  // Built without the CORBA broker: the module is missing, and the memory says so.
  EXPECT_NE(Said.find("remote translation memory cannot be used here"), std::string::npos) << Said;
#endif
}

// The forms of a VCL.NET assembly become form nodes through the Windows targets, a library beside
// the .NET targets that start-up joins to them.
TEST(QL_STARTUP_SUITE, AVclNetAssemblysFormsScanThroughTheWindowsTargets) {
  const std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("ql_startup_vclnet_" + std::to_string(::getpid()));
  std::filesystem::remove_all(Folder);
  std::filesystem::create_directories(Folder);
  std::filesystem::copy_file(std::filesystem::path(QL_VCLNET_FIXTURES) / "VclApp.dll", Folder / "VclApp.dll");
  // The scan reports to a task of its own; the folder goes however the checks end.
  struct TScanScope {
    std::filesystem::path Folder;
    TTask Task;
    TTask* Before = GlobalTask();
    explicit TScanScope(std::filesystem::path F) : Folder(std::move(F)) { SetGlobalTask(&Task); }
    ~TScanScope() {
      SetGlobalTask(Before);
      std::error_code Error;
      std::filesystem::remove_all(Folder, Error);
    }
  } Scope(Folder);
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "project.qpr").string());
  auto Owned = QlCreate<TNetBinaryTarget>();
  TNetBinaryTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();
  Target->SetFileName((Folder / "VclApp.dll").string());
  ScanAll(*Document);
  const TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr);
  EXPECT_NE(dynamic_cast<const TVclFormNode*>(Forms->FindNode(u"TMainForm", nullptr, false)), nullptr);
}

// The options file that the start-up found (TStartUpFolders wrote it) reaches every reader
// of its settings: each value below differs from the reader's default.
TEST(QL_STARTUP_SUITE, TheSettingsReadersFollowTheOptionsFile) {
  const TScanSettings Scan = GetScanSettings();
  EXPECT_TRUE(Scan.AutoClearNewStatus);
  EXPECT_TRUE(Scan.AutoClearChangedStatus);
  EXPECT_FALSE(Scan.AutoTranslateDuplicates);
  EXPECT_FALSE(Scan.AutoRescan);
  const TDocumentSettings Document = GetDocumentSettings();
  EXPECT_FALSE(Document.UseBackup);
  EXPECT_FALSE(Document.AutoBuild);
  EXPECT_EQ(Document.LoadStatus, tsReady);
  EXPECT_EQ(Document.NativeLanguage, "de_DE");
  const TTranslationEditSettings Edit = GetTranslationEditSettings();
  EXPECT_TRUE(Edit.AutoClearComment);
  EXPECT_FALSE(Edit.AutoTranslateDuplicates);
  EXPECT_EQ(Edit.ModifyStatus, tsQAed);
  TTask Task;
  EXPECT_FALSE(Task.LiveLog());
}

// The Palm forms take the Palm screen fonts once their files are installed (the environment put
// "PalmText9.fon" into the user's font folder).
TEST(QL_STARTUP_SUITE, PalmFormsFollowTheInstalledPalmFonts) {
  EXPECT_TRUE(PalmFontsInstalled());
  TFontData Font;
  AssignPalmFont(pfLED, Font);
  EXPECT_EQ(WideToUtf8(Font.Name), "PalmLED");
}

// ---- the surroundings of the start-up ----------------------------------------------------------

namespace {

const char OptionsFileText[] =
    "<?xml version=\"1.0\"?>\n"
    "<options>\n"
    "  <settings livelog=\"0\" usebackup=\"0\" autobuild=\"0\" autorescan=\"0\" autoclearcomment=\"1\"\n"
    "            autoclearnewstatus=\"1\" autoclearchangedstatus=\"1\" autotranslateduplicates=\"0\"\n"
    "            modifystatus=\"tsQAed\" loadstatus=\"tsReady\"/>\n"
    "  <languages native=\"de_DE\"/>\n"
    "</options>\n";

void WriteFile(const std::filesystem::path& File, const std::string& Text) {
  std::filesystem::create_directories(File.parent_path());
  std::ofstream(File, std::ios::binary) << Text;
}

}  // namespace

TStartUpFolders::TStartUpFolders(const std::string& Name)
    : Root(std::filesystem::temp_directory_path() / (Name + "_" + std::to_string(::getpid()))) {
  std::filesystem::remove_all(Root);
  WriteFile(Root / "config" / "quillory" / "Quillory.qlo", OptionsFileText);
  // Only its name matters: the font table looks for the file.
  WriteFile(Root / "home" / ".fonts" / "PalmText9.fon", "");
  ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (Root / "state").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
  ::setenv("HOME", (Root / "home").c_str(), 1);
}

TStartUpFolders::~TStartUpFolders() {
  std::error_code Error;
  std::filesystem::remove_all(Root, Error);
}

}  // namespace ql::startuptest
