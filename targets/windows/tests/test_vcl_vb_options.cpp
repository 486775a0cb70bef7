// The "vcl" and "vb" sections of the options file and the VCL component table: the built-in
// mappings a target copies (exact names, keywords, excluded property patterns), and the sections
// at and away from their defaults read and written back.
#include "vcl_vb_test_support.h"

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/mappings.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vb_options.h"
#include "targets/windows/vcl_default_mappings.h"
#include "targets/windows/vcl_options.h"

namespace ql::vclvbtest {

// The tests work on option objects made afresh, either straight at their defaults or read by Load
// from a file in the test folder, so no test depends on options another one changed.
class VclVbOptions : public VclVbTest {
 protected:
  // The options object with the sections this library names, read from Body when given.
  std::unique_ptr<TOptions> Load(const fs::path& File) {
    auto Options = QlCreate<TOptions>();
    // Reading a file adds this folder to the recent folders, so it is set before Load and points
    // into the test folder.
    Options->ProgramFolder = Folder.string();
    Options->FileName = File.string();
    // Any result other than olRead fails the test here, but the object is still returned and the
    // caller's own checks go on.
    EXPECT_EQ(Options->Load(), olRead);
    return Options;
  }
};

TEST_F(VclVbOptions, DefaultTableHasEveryRowWithARegisteredClass) {
  auto Options = QlCreate<TVclOptions>();
  const TRadMappings& Mappings = Options->GetDefaultMappings();
  // Comparing with the table's own counts shows that no row is lost on its way into the mappings.
  EXPECT_EQ(Mappings.GetComponents().GetCount(), VclDefaultMappingCount);
  EXPECT_EQ(Mappings.GetKeywords().GetCount(), VclDefaultKeywordCount);
  for (int I = 0; I < Mappings.GetComponents().GetCount(); ++I)
    EXPECT_NE(Mappings.GetComponents().GetItem(I)->ComponentClass, nullptr) << Mappings.GetComponents().GetItem(I)->Name;
  for (int I = 0; I < Mappings.GetKeywords().GetCount(); ++I)
    EXPECT_NE(Mappings.GetKeywords().GetItem(I)->ComponentClass, nullptr) << Mappings.GetKeywords().GetItem(I)->Name;
  EXPECT_EQ(Mappings.Group, "Quillory") << "the page of the last row";
}

struct TMapCase {
  const char* Name;
  const char* ClassName;
  const char* Component;  // the form-model class the target gets
  bool Auto;              // made by a keyword
};

// A ReportBuilder target maps through the VCL section of the process-wide options.
TEST_F(VclVbOptions, MapComponentClassOnTheDefaultTable) {
  SetGlobalOptions(QlCreate<TOptions>());
  // The global options are installed before the target is made, because the target reaches its
  // mappings through them.
  auto Target = QlCreate<TReportBuilderTarget>();
  ASSERT_NE(Target->GetRadOptions(), nullptr);
  // TFooRadioButton ends in both "RadioButton" and "Button", so the longer keyword has to be tried
  // first. TFoobutton misses the keyword by the case of one letter and falls back to
  // TRadDefaultControl.
  const TMapCase Cases[] = {
      {"exactName", "TLMDSpeedButton", "TRadPictureButton", false},
      {"exactStandard", "TButton", "TRadButton", false},
      {"exactBeatsKeyword", "TDBLookupComboBox", "TRadComboBox", false},
      {"keywordRadioButtonBeforeButton", "TFooRadioButton", "TRadRadioButton", true},
      {"keywordQuery", "TMyQuery", "TRadVisibleComponent", true},
      {"keywordField", "TMyCalcField", "TRadHiddenComponent", true},
      {"keywordIsCaseSensitive", "TFoobutton", "TRadDefaultControl", false},
      {"noRowNoKeyword", "TFooWidget", "TRadDefaultControl", false},
  };
  for (const TMapCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starts as true so that the check below proves the call sets it to false.
    bool Excluded = true;
    const TQlClass* Class = Target->MapComponentClass(nullptr, C.ClassName, Excluded);
    ASSERT_NE(Class, nullptr);
    EXPECT_STREQ(Class->Name, C.Component);
    EXPECT_FALSE(Excluded);
    const TMapComponent* Entry = Target->GetComponents()->Find(C.ClassName);
    // For classes that fall back to the default control nothing is claimed about an entry, so the
    // Auto column of those cases is not compared.
    if (std::string_view(C.Component) != "TRadDefaultControl") {
      ASSERT_NE(Entry, nullptr);
      EXPECT_EQ(Entry->Auto, C.Auto);
    }
  }
}

// Whether a property is accepted depends on the list of the row its class maps to. Category is
// refused for TAction but accepted for TFileOpen, whose own list refuses DefaultExt instead.
struct TPropertyCase {
  const char* Name;
  const char* ClassName;
  const char* Property;
  bool Accepted;
};

TEST_F(VclVbOptions, ExcludedPropertyPatternsOfTheDefaultTable) {
  SetGlobalOptions(QlCreate<TOptions>());
  auto Target = QlCreate<TReportBuilderTarget>();
  const TPropertyCase Cases[] = {
      {"tntSuffixPattern", "TTntLabel", "Caption_UTF7", false},
      {"tntPlainCaption", "TTntLabel", "Caption", true},
      {"tntDataControlOwnList", "TTntDBEdit", "DataField", false},
      {"tntDialogFilter", "TTntOpenDialog", "Filter", false},
      {"actionsCategory", "TEditCopy", "Category", false},
      {"fileOpenDefaultExtNotCategory", "TFileOpen", "Category", true},
      {"fileOpenDefaultExt", "TFileOpen", "DefaultExt", false},
      {"standardActionCategory", "TAction", "Category", false},
      {"fieldsOrigin", "TStringField", "Origin", false},
      {"aggregateFieldOwnList", "TAggregateField", "Origin", true},
      {"aggregateFieldExpression", "TAggregateField", "Expression", false},
      {"leadingStarPattern", "TUpdateSQL", "InsertSQL.Strings", false},
      {"exactDataField", "TDBText", "DataField", false},
      {"exactUserName", "TppLabel", "UserName", false},
      {"exactFieldName", "TdxDBGridColumn", "FieldName", false},
      {"otherRowsList", "TEdit", "PasswordChar", false},
      {"patternMatchIgnoresCase", "TEdit", "passwordchar", false},
      {"rowWithoutExclusions", "TButton", "Caption", true},
  };
  for (const TPropertyCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    bool Excluded = false;
    // The class is mapped before its property is asked about. Excluded is only there to receive
    // the result and is not checked.
    Target->MapComponentClass(nullptr, C.ClassName, Excluded);
    EXPECT_EQ(Target->AcceptsProperty(C.ClassName, C.Property), C.Accepted);
  }
}

TEST_F(VclVbOptions, FixedCharsetFontsAreWrittenAsDifferences) {
  auto Options = QlCreate<TVclOptions>();
  EXPECT_TRUE(Options->IsDefault());
  EXPECT_TRUE(Options->IsFixedCharsetFont(u"wingdings"));
  EXPECT_FALSE(Options->IsFixedCharsetFont(u"Symbol"));

  // Against the defaults this list gains Symbol and loses Webdings. The three Wingdings fonts are
  // in both, so the section holds one add and one delete and mentions none of them.
  Options->FixedCharsetFonts = {u"WingDings", u"Wingdings 2", u"Wingdings 3", u"Symbol"};
  EXPECT_FALSE(Options->IsDefault());
  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.WriteEncoding = false;
  Xml.BeginWriteStream(Stream);
  Options->SaveToXml(Xml, u"vcl");
  Xml.EndWrite();
  const std::string Text = Stream.DataString();
  EXPECT_NE(Text.find("<fixedcharsetfonts>\r\n    <add>Symbol</add>\r\n    <delete>Webdings</delete>\r\n  </fixedcharsetfonts>"),
            std::string::npos)
      << Text;

  TQlXmlFile Read;
  TMemoryStream In(Text);
  Read.LoadFromStream(In);
  // The differences are applied to a fresh object at its defaults, which has to arrive at the
  // complete list again.
  auto Again = QlCreate<TVclOptions>();
  // Only elements are handed on; other nodes of the document carry no section.
  for (int I = 0; I < Read.NodeCount(); ++I)
    if (Read.GetNode(I)->Kind == xkElement) Again->ReadFromTag(*Read.GetNode(I));
  EXPECT_EQ(Again->FixedCharsetFonts, Options->FixedCharsetFonts);
}

TEST_F(VclVbOptions, SectionsAtTheirDefaultsAndChangedLoadAndSaveBack) {
  // At the defaults "vb" is written as an empty element and "vcl" not at all.
  const fs::path Defaults = Folder / "defaults.qlo";
  QlCreate<TOptions>()->SaveToFile(Defaults);
  const std::string DefaultText = ReadBytes(Defaults);
  EXPECT_NE(DefaultText.find("<vb/>"), std::string::npos);
  EXPECT_EQ(DefaultText.find("<vcl"), std::string::npos);
  // (A file read adds the program's folder to the recent folders: compare two saves of reads.)
  const fs::path Once = Folder / "once.qlo", Twice = Folder / "twice.qlo";
  Load(Defaults)->SaveToFile(Once);
  Load(Once)->SaveToFile(Twice);
  EXPECT_EQ(ReadBytes(Twice), ReadBytes(Once));
  EXPECT_NE(ReadBytes(Once).find("<vb/>"), std::string::npos);
  EXPECT_EQ(ReadBytes(Once).find("<vcl"), std::string::npos);

  // Away from the defaults every change comes back.
  const fs::path Changed = Folder / "changed.qlo";
  // The copy keeps the shared data file out of reach of anything the test does to its options
  // file.
  fs::copy_file(DataPath("options/changed.qlo"), Changed);
  std::unique_ptr<TOptions> Options = Load(Changed);
  auto* Vb = dynamic_cast<TVbOptions*>(Options->GetSection("vb"));
  auto* Vcl = dynamic_cast<TVclOptions*>(Options->GetSection("vcl"));
  ASSERT_NE(Vb, nullptr);
  ASSERT_NE(Vcl, nullptr);
  EXPECT_EQ(Vb->VbPath, "C:\\VB98\\VB6.EXE");
  EXPECT_EQ(Vb->EvbPath, "C:\\EVB\\EVB3.EXE");
  EXPECT_EQ(Vb->GetMappings().GetComponents().Find("VB.Line"), nullptr);
  EXPECT_FALSE(Vcl->GetMappings().AutoMap);
  // The default row of TEdit excludes PasswordChar. The changed file keeps the row but empties its
  // list, so the entry must be found and hold no properties.
  EXPECT_EQ(Vcl->GetMappings().GetComponents().Find("TEdit")->GetProperties().GetCount(), 0);
  EXPECT_TRUE(Vcl->IsFixedCharsetFont(u"Symbol"));
  EXPECT_FALSE(Vcl->IsFixedCharsetFont(u"Webdings"));
  const fs::path Saved = Folder / "saved.qlo";
  Options->SaveToFile(Saved);
  const std::string SavedText = ReadBytes(Saved);
  const std::string Original = ReadBytes(Changed);
  // The vb element carries attributes, hence the blank after its name, while vcl opens without
  // any.
  for (const char* Section : {"<vb ", "<vcl>"}) {
    const size_t Begin = Original.find(Section);
    const std::string End = std::string("</") + (Section + 1);
    // End first becomes "</vb " or "</vcl>"; dropping its last character leaves a text that finds
    // the closing tag in both cases. The part cut out runs from the opening tag up to that closing
    // tag and is compared as raw text, so indentation and line ends count too.
    const std::string Element = Original.substr(Begin, Original.find(End.substr(0, End.size() - 1), Begin) - Begin);
    EXPECT_NE(SavedText.find(Element), std::string::npos) << Section << "\n" << SavedText;
  }
}

}  // namespace ql::vclvbtest
