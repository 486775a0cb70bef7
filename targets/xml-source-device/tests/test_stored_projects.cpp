/*
 * Checks how projects with XML, source code, XLIFF, Palm and Symbian targets are read from stored
 * text, held in memory and written back. A typical test builds a small project text, loads it into
 * a document, casts the target to its concrete class and compares fields, link classes or row
 * contexts. Some go on to save the document and search the text for what was or was not stored. A
 * few tests need no stored project: they create the target, node or options directly. Load
 * failures are expected as exceptions carrying the project's own message, while lesser problems
 * leave a loaded document.
 */
#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/source_code.h"
#include "core/streams.h"
#include "document/mappings.h"
#include "forms/dialog_pictures.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_target.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"
#include "targets/xml-source-device/tests/xsd_test_support.h"
#include "targets/xml-source-device/xliff_options.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql::xsdtest {

namespace {

// Context paths of every row below Node, children first.
void CollectContexts(const TNode& Node, std::vector<std::string>& Out) {
  for (int I = 0; I < Node.GetNodeCount(); ++I) CollectContexts(*Node.GetNode(I), Out);
  for (int I = 0; I < Node.GetRowCount(); ++I) Out.push_back(WideToUtf8(Node.GetRow(I)->GetContextPath()));
}

// Sorting makes the result independent of the order in which nodes and rows were created, so
// expected lists are written in byte order: "=id" comes before "Value" because '=' sorts before
// 'V'.
std::vector<std::string> Contexts(const TNode& Node) {
  std::vector<std::string> Out;
  CollectContexts(Node, Out);
  std::sort(Out.begin(), Out.end());
  return Out;
}

}  // namespace

class StoredProjects : public XsdTest {};

// The whole text is compared, so an attribute that loading drops, or that saving adds or reorders,
// fails the test. The document date is taken out on both sides first.
TEST_F(StoredProjects, EveryKindLoadsAndSavesBackUnchanged) {
  for (const char* Name : {"projects/xsd_kinds.qpr", "projects/device_kinds.qpr", "../../../../examples/xml_src_device.qpr"}) {
    SCOPED_TRACE(Name);
    const std::string Original = ReadBytes(DataPath(Name));
    // An empty text here would mean the project could not be read, so the test stops before
    // loading it.
    ASSERT_FALSE(Original.empty());
    auto Document = Load(Original);
    // A load can log errors without raising, so the count is checked apart from the saved text.
    EXPECT_EQ(Task->Errors(), 0);
    EXPECT_EQ(WithoutDocumentDate(Save(*Document)), WithoutDocumentDate(Original));
  }
}

TEST_F(StoredProjects, EveryKindReportsItsTypeName) {
  struct Row {
    const char* Class;
    const char* TypeName;
  } Rows[] = {{"TXmlTarget", "XML file"},
              {"TSourceTarget", "Source code file"},
              {"TXliffTarget", "XML Localization Interchange File Format file"},
              {"TPalmPRCTarget", "Palm file"},
              {"TSymbianTarget", "Symbian project file"}};
  // The bare target element is enough: its class attribute alone selects the kind, since name and
  // filename are the same "f" in every row.
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Class);
    auto Document = Load(Project(std::string("  <target name=\"f\" class=\"") + R.Class + "\" filename=\"f\"/>\n"));
    ASSERT_EQ(Document->GetNodeCount(), 1);
    EXPECT_EQ(Document->GetTarget(0)->GetKindName(), R.TypeName);
  }
}

// Same-named siblings are numbered; a lone link leaves its name out of the context unless the
// target splits texts into segments.
TEST_F(StoredProjects, XmlRowContexts) {
  // The key elements are the rules and the tag elements the stored content. The text starts inside
  // the target element and also closes it, so both loads below can put their own opening in front
  // of the same tree.
  const std::string Tree = R"(
    <key name="root">
      <key name="item">
        <attribute name="id"/>
      </key>
    </key>
    <tag name="root">
      <tag name="item">
        <attribute name="id">
          <row name="Value">A</row>
        </attribute>
      </tag>
      <tag name="other"/>
      <tag name="item">
        <row name="Value">Text</row>
        <attribute name="id">
          <row name="Value">B</row>
        </attribute>
      </tag>
    </tag>
  </target>
)";
  // The second "item" gets index 1 although "other" stands between the two, because the count runs
  // per name. An attribute takes a "=" and no index. The text of item[1] ends at the tag itself,
  // as its link "Value" is alone there.
  auto Plain = Load(Project("  <target name=\"a.xml\" class=\"TXmlTarget\" filename=\"a.xml\">" + Tree));
  EXPECT_EQ(Contexts(*Plain->GetTarget(0)),
            (std::vector<std::string>{"a.xml.root[0].item[0].=id", "a.xml.root[0].item[1]",
                                      "a.xml.root[0].item[1].=id"}));
  // With segmentation on, the link's name is kept, so the same rows now end in ".Value", for
  // example item[1] becomes item[1].Value.
  auto Split = Load(Project("  <target name=\"a.xml\" class=\"TXmlTarget\" filename=\"a.xml\">\n"
                            "    <segmentation enabled=\"1\"/>" + Tree));
  EXPECT_EQ(Contexts(*Split->GetTarget(0)),
            (std::vector<std::string>{"a.xml.root[0].item[0].=id.Value", "a.xml.root[0].item[1].=id.Value",
                                      "a.xml.root[0].item[1].Value"}));
}

TEST_F(StoredProjects, XmlRulesGiveLinkClassesAndOlderEncodingFamily) {
  auto Document = Load(Project(R"(  <target name="a.xml" class="TXmlTarget" filename="a.xml" encodingfamily="efWindows" keepformat="0" removewhitespaces="1" predefined="0">
    <key name="root">
      <attribute name="icon" type="xdtImage"/>
      <key name="blob" type="xdtBinary"/>
    </key>
    <tag name="root">
      <attribute name="icon"/>
      <tag name="blob"/>
      <tag name="#1"/>
    </tag>
  </target>
)"));
  auto* Target = dynamic_cast<TXmlTarget*>(Document->GetTarget(0));
  ASSERT_NE(Target, nullptr);
  // The stored name efWindows is still accepted and read as efAnsi.
  EXPECT_EQ(Target->EncodingFamily, efAnsi);
  // The enumerators are bit positions, hence the shifts. Comparing the whole mask also proves that
  // keepformat="0" left its bit off.
  EXPECT_EQ(Target->XmlOptions, 1 << TXmlTarget::xoRemoveWhiteSpaces);
  // Turning predefined off leaves the string bit, which the project text does not mention and
  // which is therefore on by default.
  EXPECT_EQ(Target->EntityOptions, 1 << TXmlTarget::eoString);
  const TXmlTag& Root = Target->GetRoot();
  ASSERT_EQ(Root.GetAttributeCount(), 1);
  ASSERT_EQ(Root.GetTagCount(), 2);
  // The stored attribute has no type of its own. Its link class comes from the rule at the same
  // path, root then icon, whose type is xdtImage.
  EXPECT_EQ(Root.GetAttribute(0)->GetLinkClass(), &TPictureLink::StaticClass());
  EXPECT_EQ(Root.GetTag(0)->GetLinkClass(), &TBinaryLink::StaticClass());
  EXPECT_EQ(Root.GetTag(1)->GetPathName(), u"#1");
  // No rule names "#1", so it falls back to a string link.
  EXPECT_EQ(Root.GetTag(1)->GetLinkClass(), &TStringLink::StaticClass());
}

// The type xdtBinary cannot go with the encoding xdeNone. The rule is refused while loading, and
// the caller sees the general project file message.
TEST_F(StoredProjects, XmlRuleWithoutEncodingFailsTheLoad) {
  try {
    Load(Project(R"(  <target name="a.xml" class="TXmlTarget" filename="a.xml">
    <key name="root" type="xdtBinary" encoding="xdeNone"/>
  </target>
)"));
    // FAIL leaves the test by returning, so it does not land in the catch block below.
    FAIL() << "no exception";
  } catch (const Exception& E) {
    // The rule's own failure ("Invalid data tpe/encoding combination") ends the load.
    EXPECT_NE(std::string(E.what()).find("is not a valid Quillory project file"), std::string::npos) << E.what();
  }
}

TEST_F(StoredProjects, SourceSettingsAreStoredOnlyWhenTheExtensionDoesNotTellThem) {
  auto Document = Load(Project(R"(  <target name="m.cpp" class="TSourceTarget" filename="m.cpp">
    <segments>
      <row name="Hi">Hi</row>
      <segment string="Hi"/>
    </segments>
  </target>
)"));
  auto* Target = dynamic_cast<TSourceTarget*>(Document->GetTarget(0));
  ASSERT_NE(Target, nullptr);
  // The project has no sourcecode element, so the language can have come from nothing but the .cpp
  // extension.
  EXPECT_EQ(Target->GetSourceCode().Language, sclCpp);
  // The row "Hi" is a link of the root and not a child, so the first child is the segment. Its
  // string attribute names that link, from which the localized text below is taken.
  const auto* Piece = dynamic_cast<TSourceItem*>(Target->GetRoot().GetChild(0));
  ASSERT_NE(Piece, nullptr);
  EXPECT_EQ(Piece->Separator, u'"');  // the language's quote
  EXPECT_EQ(Piece->GetLocalizedText(), u"Hi");
  // The settings still equal those the extension gives, so nothing is written for them.
  EXPECT_EQ(Save(*Document).find("<sourcecode"), std::string::npos);

  // A custom language with a backtick as its quote cannot be told from ".cpp", so from here on
  // saving has to store the settings.
  TSourceCode Custom;
  Custom.Language = sclCustom;
  Custom.StringChar = u'`';
  Target->SetSourceCode(Custom);
  const std::string Saved = Save(*Document);
  EXPECT_NE(Saved.find("<sourcecode language=\"sclCustom\" stringchar=\"`\"/>"), std::string::npos) << Saved;
  // The piece keeps its own quote, which now differs from the language's.
  EXPECT_NE(Saved.find("<segment string=\"Hi\" separator=\"&quot;\"/>"), std::string::npos) << Saved;
}

// The same text counts differently by language: "%d of %s" holds two placeholders for C++ and none
// for Basic. Braces count for C# and Java, and a custom language counts neither form.
TEST_F(StoredProjects, SourcePlaceholdersFollowTheLanguage) {
  struct Row {
    TSourceCodeLanguage Language;
    const char16_t* Text;
    int Count;
  } Rows[] = {{sclCpp, u"%d of %s", 2},   {sclCSharp, u"{0} of {1}", 2}, {sclJava, u"{0} files", 1},
              {sclPascal, u"%s: %d", 2},  {sclBasic, u"%d of %s", 0},    {sclPerl, u"%s", 0},
              {sclCustom, u"{0} %d", 0}};
  // One target serves all rows, as setting the source code replaces the language of the row
  // before.
  auto Target = QlCreate<TSourceTarget>();
  for (const Row& R : Rows) {
    TSourceCode Code;
    Code.Language = R.Language;
    Target->SetSourceCode(Code);
    EXPECT_EQ(Target->CountFormatItems(R.Text), R.Count) << SourceCodeLanguageNames().NameOf(R.Language);
  }
}

// Older projects kept a string's link on its piece: the link moves to the root, equal strings
// share one.
TEST_F(StoredProjects, SourcePiecesGiveUpTheirLinks) {
  auto Document = Load(Project(R"(  <target name="m.cpp" class="TSourceTarget" filename="m.cpp">
    <segments>
      <segment>
        <row name="Value">Same</row>
      </segment>
      <segment code=" + "/>
      <segment>
        <row name="Value">Same</row>
      </segment>
    </segments>
  </target>
)"));
  auto* Target = dynamic_cast<TSourceTarget*>(Document->GetTarget(0));
  ASSERT_NE(Target, nullptr);
  const TSourceItem& Root = Target->GetRoot();
  // Moving the links leaves the three pieces in place: two strings with the code " + " between
  // them. The two equal strings end up with one link and one row.
  ASSERT_EQ(Root.GetChildCount(), 3);
  ASSERT_EQ(Root.GetLinkCount(), 1);
  EXPECT_EQ(Root.GetLink(0)->GetName(), u"Same");
  EXPECT_EQ(Target->GetRowCount(), 1);
  // Index 1 is the code piece and is left out. The string pieces keep their text but no longer
  // hold a link.
  for (int I : {0, 2}) {
    const auto* Piece = static_cast<const TSourceItem*>(Root.GetChild(I));
    EXPECT_EQ(Piece->Text, u"Same");
    EXPECT_EQ(Piece->GetLinkCount(), 0);
  }
  // The context is built from the text and has no piece number, which is what lets both places
  // share one row.
  EXPECT_EQ(Contexts(*Target), std::vector<std::string>{"m.cpp.Same"});
}

TEST_F(StoredProjects, XliffDataTypes) {
  auto Document = Load(Project(R"(  <target name="a.xlf" class="TXliffTarget" filename="a.xlf">
    <node name="old.rc" class="TXliffFileNode" datatype="48">
      <node name="D" class="TXliffFormNode"/>
      <node name="S" class="TXliffStringNode" datatype="xdtHtml" datatypevalue="ignored"/>
    </node>
    <node name="x.txt" class="TXliffFileNode" datatypevalue="x-mine">
      <node name="D" class="TXliffFormNode"/>
    </node>
  </target>
)"));
  TTarget* Target = Document->GetTarget(0);
  auto* Old = dynamic_cast<TXliffFileNode*>(Target->FindNode(u"old.rc", nullptr, false));
  ASSERT_NE(Old, nullptr);
  // The stored number 48 is the older form of this type and is translated on loading.
  EXPECT_EQ(Old->DataType, xdtWinRes);
  auto* Strings = dynamic_cast<TXliffNode*>(Old->FindNode(u"S", nullptr, false));
  ASSERT_NE(Strings, nullptr);
  // The free text value counts just where no known type is given. Here datatype="xdtHtml" wins and
  // "ignored" is dropped.
  EXPECT_EQ(Strings->DataTypeValue, u"");
  auto* WinForm = dynamic_cast<TXliffFormNode*>(Old->FindNode(u"D", nullptr, false));
  ASSERT_NE(WinForm, nullptr);
  // The form node stores no type, so the effective one is inherited from the file node above it.
  EXPECT_EQ(WinForm->GetEffectiveDataType(), xdtWinRes);
  // The expected value is a float widened to double. The double literal 0.6666667 would differ
  // from it by more than EXPECT_DOUBLE_EQ allows.
  EXPECT_DOUBLE_EQ(WinForm->GetForm().GetUnitsPerPixelX(), static_cast<double>(0.6666667f));
  auto* Custom = dynamic_cast<TXliffFileNode*>(Target->FindNode(u"x.txt", nullptr, false));
  ASSERT_NE(Custom, nullptr);
  EXPECT_EQ(Custom->DataTypeValue, u"x-mine");
  auto* Form = dynamic_cast<TXliffFormNode*>(Custom->FindNode(u"D", nullptr, false));
  ASSERT_NE(Form, nullptr);
  // A data type of the user's own has no dialog units, so one unit is one pixel.
  EXPECT_DOUBLE_EQ(Form->GetForm().GetUnitsPerPixelY(), 1.0);
  // Saved by name: the number of older projects does not come back.
  EXPECT_NE(Save(*Document).find("datatype=\"xdtWinRes\""), std::string::npos);
}

TEST_F(StoredProjects, XliffUnitsAndDataTypeValues) {
  auto Node = QlCreate<TXliffGroupNode>();
  Node->SetName(u"G");
  TXliffLink* Link = Node->SetUnit(u"1", u"string", u"Hello");
  // Units are keyed by their id: setting "1" again returns the same link and overwrites its type
  // and text, so no second link appears.
  EXPECT_EQ(Node->SetUnit(u"1", u"label", u"Hi"), Link);
  EXPECT_EQ(Link->ResType, u"label");
  EXPECT_EQ(Link->GetNative(), u"Hi");
  // Looking up an unknown id gives null and does not create a unit.
  EXPECT_EQ(Node->FindUnitLink(u"2"), nullptr);
  Node->SetDataTypeValue(u"winres");
  EXPECT_EQ(Node->DataType, xdtWinRes);
  // An unknown value resets the type and does not keep xdtWinRes from the call before.
  Node->SetDataTypeValue(u"nothing known");
  EXPECT_EQ(Node->DataType, xdtUnknown);
}

TEST_F(StoredProjects, XliffOptionsMapDialogResourceTypes) {
  auto Options = QlCreate<TXliffOptions>();
  const TMapComponents& Components = Options->GetMappings().GetComponents();
  // The exact count makes a mapping that is added or lost show up here, even if none of the
  // lookups below touches it.
  EXPECT_EQ(Components.GetCount(), 23);
  EXPECT_EQ(Components.Find("caption"), nullptr);
  ASSERT_NE(Components.Find("label"), nullptr);
  ASSERT_NE(Components.Find("ltext"), nullptr);
  // The XLIFF name and the Windows resource statement must lead to the same component, so a form
  // looks alike whichever of the two a file uses.
  EXPECT_EQ(Components.Find("label")->ComponentClass, Components.Find("ltext")->ComponentClass);
  EXPECT_EQ(Components.Find("radio")->ComponentClass, Components.Find("autoradiobutton")->ComponentClass);
  ASSERT_NE(Components.Find("icon")->ComponentClass, nullptr);
  EXPECT_STREQ(Components.Find("icon")->ComponentClass->Name, "TRadIconPicture");
  // The options give it out as the section of the XLIFF platform.
  auto Global = QlCreate<TOptions>();
  EXPECT_TRUE(dynamic_cast<TXliffOptions*>(Global->GetRadOptions(5)) != nullptr);
}

// A form's picture button shows the preferred depth of the bitmap family its Tag names; the
// rows stay the bitmap node's own.
TEST_F(StoredProjects, PalmFormPicturesShareBitmapRows) {
  auto Document = QlCreate<TDocument>();
  Document->SetFileName((Folder / "palm.qpr").string());
  // Joining the document passes ownership to it. The smart pointer must then let go, or the target
  // would be destroyed twice.
  auto Owned = QlCreate<TPalmPRCTarget>();
  TPalmPRCTarget* Target = Owned.get();
  Target->SetDocument(Document.get());
  Owned.release();
  Target->SetFileName((Folder / "app.prc").string());
  Document->SetState(dsProcessing);  // rows are made while the document scans
  TNode* Bitmaps = Target->FindOrCreateNode(u"Bitmaps", &TPalmIconBitmapFolder::StaticClass());
  // The node's name is the link to the form: the button below finds this family through its Tag of
  // 2000.
  TNode* Family = Bitmaps->FindOrCreateNode(u"2000", &TPalmIconBitmapNode::StaticClass());
  // A 1x1 bitmap, 24 bits.
  std::string Bmp = std::string("BM") + std::string("\x3a\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                    std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0') +
                    std::string("\xff\0\0\0", 4);
  // The bytes above are joined with explicit lengths, because a plain C string would end at its
  // first zero.
  TMemoryStream Stream(Bmp);
  TBitmap Bitmap;
  Bitmap.LoadFromStream(Stream);
  ASSERT_FALSE(Bitmap.Empty());
  TQlPicture Picture;
  Picture.SetGraphic(&Bitmap);
  // Both depths get the same picture, so the rows can be told apart by their link names "1" and
  // "8" alone.
  for (const char16_t* Depth : {u"1", u"8"})
    static_cast<TPictureLink*>(Family->FindOrCreateLink(Depth, &TPictureLink::StaticClass()))->SetNative(Picture);
  auto* FormNode = static_cast<TPalmFormNode*>(
      Target->FindOrCreateNode(u"Forms", &TPalmFormFolder::StaticClass())
          ->FindOrCreateNode(u"1000", &TPalmFormNode::StaticClass()));
  TPalmForm& Form = FormNode->GetForm();
  Form.SetName(u"1000");
  auto Button = QlCreate<TRadPictureButton>();
  Button->SetName(u"PushGraphicButton.1001");
  Button->SetNode(FormNode);
  Button->SetTag(2000);
  // The form owns the button from here on, and the raw pointer released below is kept for the
  // checks.
  Button->SetParent(&Form);
  TRadPictureButton* Raw = Button.release();
  Document->SetState(dsIdle);
  // By now the button has its node, tag and parent, and both bitmap rows exist, so its picture can
  // be resolved.
  Form.Loaded();
  ASSERT_EQ(Family->GetRowCount(), 2);
  TRow* Preferred = nullptr;
  for (int I = 0; I < Family->GetRowCount(); ++I)
    if (Family->GetRow(I)->GetLink()->GetName() == u"8") Preferred = Family->GetRow(I);
  // Rows are compared by address: the button must point at the family's own row for depth 8, not
  // at a copy.
  EXPECT_EQ(Raw->GetImageLink()->GetRow(), Preferred);
  EXPECT_EQ(FormNode->GetRowCount(), 0);  // shared, not the form node's own
}

TEST_F(StoredProjects, PalmAndSymbianSettings) {
  auto Document = Load(Project(R"(  <target name="app.prc" class="TPalmPRCTarget" filename="app.prc" overlayoptions="7" emulator="C:\Palm\Emulator.exe" emulatorclose="0"/>
  <target name="app.mmp" class="TSymbianTarget" filename="app.mmp" define="MY_SYMBOL" copyrsc="0" createpkg="0">
    <node name="data\app.rss" class="TSymbianResourceFileNode">
      <node name="Other" class="TSymbianResourceFolder"/>
    </node>
  </target>
)"));
  auto* Palm = dynamic_cast<TPalmPRCTarget*>(Document->FindNode(u"app.prc", nullptr, false));
  ASSERT_NE(Palm, nullptr);
  // Bits beyond the two lowest are dropped: 7 is binary 111 and comes back as 3.
  EXPECT_EQ(Palm->OverlayOptions, 3);
  EXPECT_EQ(Palm->GetEmulator().ProgramFile, "C:\\Palm\\Emulator.exe");
  EXPECT_FALSE(Palm->GetEmulator().Close);
  EXPECT_EQ(Palm->GetFileData(1).Extension, u"oprc");
  auto* Symbian = dynamic_cast<TSymbianTarget*>(Document->FindNode(u"app.mmp", nullptr, false));
  ASSERT_NE(Symbian, nullptr);
  EXPECT_EQ(Symbian->Define, "MY_SYMBOL");
  // The project turns off copyrsc and createpkg. The two options left are not mentioned in it, so
  // a missing attribute means on.
  EXPECT_EQ(Symbian->Options, TSymbianTarget::soCompile | TSymbianTarget::soCreateAif);
  // The backslash is part of one node name and does not separate two levels.
  TNode* File = Symbian->FindNode(u"data\\app.rss", nullptr, false);
  ASSERT_NE(File, nullptr);
  auto* Folder = dynamic_cast<TSymbianResourceFolder*>(File->FindNode(u"Other", nullptr, false));
  ASSERT_NE(Folder, nullptr);
  // A folder whose name matches no known resource type still loads and gets a type and a node
  // class to create.
  EXPECT_EQ(Folder->ResourceType, u"Unknown");
  EXPECT_EQ(Folder->GetNodeClass(), &TSymbianResourceNode::StaticClass());
}

// Damaged stored forms load with defaults where a value is out of range, or fail with the
// project's own message; none crashes.
TEST_F(StoredProjects, DamagedStoredFormsLoadOrFailCleanly) {
  struct Row {
    const char* Name;
    const char* Target;
    bool Loads;
  } Rows[] = {
      {"XLIFF data type out of range",
       R"(<target name="a.xlf" class="TXliffTarget" filename="a.xlf"><node name="f" class="TXliffFileNode" datatype="999"/></target>)",
       true},
      {"XML rule type out of range", R"(<target name="a.xml" class="TXmlTarget" filename="a.xml"><key name="r" type="77"/></target>)",
       true},
      {"source piece whose link is a picture",
       R"(<target name="m.cpp" class="TSourceTarget" filename="m.cpp"><segments><segment><row name="x" class="TPictureLink"/></segment></segments></target>)",
       true},
      {"source piece whose link has no text",
       R"(<target name="m.cpp" class="TSourceTarget" filename="m.cpp"><segments><segment><row name="x"></row></segment></segments></target>)",
       true},
      {"unnamed XML tags and attributes",
       R"(<target name="a.xml" class="TXmlTarget" filename="a.xml"><tag><tag><attribute/></tag><tag/></tag></target>)",
       true},
      {"Palm overlay options out of range",
       R"(<target name="a.prc" class="TPalmPRCTarget" filename="a.prc" overlayoptions="-1"/>)", true},
      {"XML node below a source target",
       R"(<target name="m.cpp" class="TSourceTarget" filename="m.cpp"><node name="n" class="TXliffFileNode"/></target>)",
       true},
      {"target below a node",
       R"(<target name="a.xlf" class="TXliffTarget" filename="a.xlf"><node name="n" class="TXmlTarget"/></target>)",
       false},
  };
  // A row passes in one of two ways. If Loads is true, both loading and saving must finish, since
  // an exception from Save also reaches the catch block and fails there. If it is false, the load
  // must raise with the project message.
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    try {
      auto Document = Load(Project(std::string("  ") + R.Target + "\n"));
      EXPECT_TRUE(R.Loads);
      Save(*Document);
    } catch (const Exception& E) {
      EXPECT_FALSE(R.Loads) << E.what();
      EXPECT_NE(std::string(E.what()).find("is not a valid Quillory project file"), std::string::npos) << E.what();
    }
  }
}

TEST(PalmTexts, QuotingOfResourceDescriptions) {
  struct Row {
    const char* Name;
    const char16_t* Text;
    bool Quoted;
    const char16_t* Unquoted;
  } Rows[] = {{"database text keeps quotes", u"Say \"hi\"", false, u"Say \"hi\""},
              {"line break escape", u"One\\nTwo", false, u"One\rTwo"},
              {"description keeps what is quoted", u"  \"Hello\\n\" ", true, u"Hello\r"}};
  // An escaped \n becomes a carriage return. With quoting on, blanks outside the quotes go away
  // together with the quotes; with it off, quotes are ordinary text.
  for (const Row& R : Rows) EXPECT_EQ(UnquoteXrdText(R.Text, R.Quoted), R.Unquoted) << R.Name;
  EXPECT_EQ(QuoteXrdText(u"a", true), u"\"a\"");
  EXPECT_EQ(QuoteXrdText(u"a", false), u"a");
}

}  // namespace ql::xsdtest
