/*
 * Checks the rules that steer how XML is read: keys looked up by path, their data types and
 * encodings, the splitting of text into segments, and the language of embedded source code. Most
 * tests turn a short XML string into a file in memory, let a rule object read itself from the root
 * tag, and then query the object. Parse and ReadObject do that work and keep no state, so the
 * tests do not depend on each other. Stored settings are also written back and compared with the
 * text they came from.
 */
#include "core/exceptions.h"
#include "core/source_code.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "targets/xml-source-device/tests/xsd_test_support.h"
#include "targets/xml-source-device/xml_keys.h"
#include "targets/xml-source-device/xml_segmentation.h"

namespace ql::xsdtest {

namespace {

// The returned file owns its tags, so a tag taken from Root() is valid only as long as the file is
// held. The stream ends with this function, which means loading has to be finished here.
std::unique_ptr<TQlXmlFile> Parse(const std::string& Xml) {
  auto File = std::make_unique<TQlXmlFile>();
  // Has to be set before loading. Without it the trailing blanks of values such as "? " and "; "
  // in the segmentation test could be lost.
  File->Options = 0;  // as projects are read: texts keep their blanks
  TMemoryStream Stream(Xml);
  File->LoadFromStream(Stream);
  return File;
}

template <class T>
std::unique_ptr<T> ReadObject(const std::string& Xml) {
  // The parsed file is destroyed on return, so the object may keep only what it copied from the
  // tag.
  auto File = Parse(Xml);
  auto Object = QlCreate<T>();
  Object->ReadFromTag(*File->Root());
  return Object;
}

// Two nested levels with one attribute each: tag key 0 of the root is "item", whose attribute key
// 0 is "id". Tests address them by these positions, so the order matters.
const char* kRules = R"(<key name="root">
  <attribute name="lang"/>
  <key name="item">
    <attribute name="id"/>
    <key name="para"/>
  </key>
</key>)";

}  // namespace

TEST(XmlKeys, FindKeyByPath) {
  // Path components are separated by full stops, "=" marks an attribute and "#" a text item. The
  // first component has to name the root itself, hence nullptr for "book". An attribute ends the
  // walk, so "root.=lang.item" gives "lang" and ignores the rest, whereas an unknown tag in the
  // middle gives nullptr.
  const auto Root = ReadObject<TXmlTagKey>(kRules);
  struct Row {
    const char* Name;
    const char16_t* Path;
    const char16_t* Found;  // the rule's name; nullptr for none
    bool Attribute;
  } Rows[] = {
      {"root itself", u"root", u"root", false},
      {"root of another name", u"book", nullptr, false},
      {"nested tag", u"root.item.para", u"para", false},
      {"attribute of a nested tag", u"root.item.=id", u"id", true},
      {"attribute of the root", u"root.=lang", u"lang", true},
      {"attribute in the middle ends the walk", u"root.=lang.item", u"lang", true},
      {"middle component without rule", u"root.missing.para", nullptr, false},
      {"text item takes its element's rule", u"root.item.para.#2", u"para", false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const TXmlKey* Key = Root->FindKeyByPath(R.Path);
    if (!R.Found) {
      EXPECT_EQ(Key, nullptr);
      continue;
    }
    ASSERT_NE(Key, nullptr);
    EXPECT_EQ(Key->Name, R.Found);
    // Tags and attributes come back through the same base class, so the name alone would not show
    // which kind of rule was found.
    EXPECT_EQ(dynamic_cast<const TXmlAttributeKey*>(Key) != nullptr, R.Attribute);
  }
}

TEST(XmlKeys, ReadsTypeAndEncoding) {
  // Without an encoding, images and binaries fall back to hexadecimal and text to none. A type may
  // be given by name or by number. A language attribute outranks the type: "xdtImage" with
  // "sclJava" becomes source.
  struct Row {
    const char* Name;
    const char* Xml;
    TXmlDataType Type;
    TXmlDataEncoding Encoding;
  } Rows[] = {
      {"text by default", R"(<key name="a"/>)", TXmlDataType::xdtText, TXmlDataEncoding::xdeNone},
      {"image defaults to hexadecimal", R"(<key name="a" type="xdtImage"/>)", TXmlDataType::xdtImage,
       TXmlDataEncoding::xdeHex},
      {"image in Base64", R"(<key name="a" type="xdtImage" encoding="xdeBase64"/>)", TXmlDataType::xdtImage,
       TXmlDataEncoding::xdeBase64},
      {"binary by number", R"(<key name="a" type="1"/>)", TXmlDataType::xdtBinary, TXmlDataEncoding::xdeHex},
      {"language makes source and type is ignored", R"(<key name="a" type="xdtImage" language="sclJava"/>)",
       TXmlDataType::xdtSource, TXmlDataEncoding::xdeNone},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const auto Key = ReadObject<TXmlTagKey>(R.Xml);
    EXPECT_EQ(Key->GetData().GetDataType(), R.Type);
    EXPECT_EQ(Key->GetData().GetEncoding(), R.Encoding);
  }
  const auto Source = ReadObject<TXmlTagKey>(R"(<key name="a" type="xdtImage" language="sclJava"/>)");
  EXPECT_EQ(Source->GetData().GetSourceCode().Language, sclJava);
}

// An encoding left out becomes hexadecimal, so only an explicit xdeNone reaches this error. The
// message is compared character for character; change it in both places.
TEST(XmlKeys, BinaryWithoutEncodingFails) {
  try {
    ReadObject<TXmlTagKey>(R"(<key name="a" type="xdtBinary" encoding="xdeNone"/>)");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Invalid data tpe/encoding combination");
  }
}

TEST(XmlKeys, CopiesCompareEqual) {
  const auto Root = ReadObject<TXmlTagKey>(kRules);
  auto Copy = QlCreate<TXmlTagKey>();
  Copy->Assign(*Root);
  EXPECT_TRUE(Copy->Equals(*Root));
  // Changes "id" two levels down in the copy only. If Assign shared the nested keys, the original
  // would change too and both would still be equal; the same line shows that Equals descends to
  // attributes.
  Copy->GetTagKey(0)->GetAttributeKey(0)->Name = u"key";
  EXPECT_FALSE(Copy->Equals(*Root));
}

TEST(XmlSegmentation, SplitsAtTheEarliestDelimiter) {
  struct Row {
    const char* Name;
    // The delimiter stays at the end of the segment it closes, so joining the segments gives the
    // text back. In the exception case "e.g." puts the full stop out of play for that round, even
    // the one after "this"; the first cut is therefore at "? ". When two delimiters start at the
    // same place, list order decides, not length.
    std::vector<WideString> Delimiters;  // empty: the defaults
    std::vector<WideString> Exceptions;
    const char16_t* Text;
    std::vector<WideString> Segments;
  } Rows[] = {
      {"two sentences", {}, {}, u"One. Two.", {u"One. ", u"Two."}},
      {"no delimiter", {}, {}, u"Just one", {u"Just one"}},
      {"exception skips the full stop for the round",
       {},
       {u"e.g."},
       u"Use e.g. this. Or? That",
       {u"Use e.g. this. Or? ", u"That"}},
      {"earlier delimiter wins a tie", {u". ", u"."}, {}, u"A. B", {u"A. ", u"B"}},
      {"later delimiter in the list at the same place loses", {u".", u". "}, {}, u"A. B", {u"A.", u" B"}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TXmlSegmentation Segmentation;
    // An empty list in the table means the built-in delimiters, so it must not be assigned.
    if (!R.Delimiters.empty()) Segmentation.Delimiters = R.Delimiters;
    Segmentation.Exceptions = R.Exceptions;
    EXPECT_EQ(Segmentation.Split(R.Text), R.Segments);
  }
}

TEST(XmlSegmentation, StoredForm) {
  struct Row {
    const char* Name;
    // Serves as both input and expected output, so each text has to be in the exact form the
    // writer produces, indentation included.
    const char* Xml;  // as read and written again
    int Kind;
  } Rows[] = {
      {"defaults are not written", "", ekNotWritten},
      {"attributes only", R"(<segmentation enabled="1" uppercase="0"/>)", ekEmpty},
      {"changed delimiters and exceptions",
       "<segmentation matchcase=\"1\">\n  <disabled>? </disabled>\n  <delimiter>; </delimiter>\n"
       "  <exception>Dr.</exception>\n</segmentation>",
       ekMultiLine},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto Segmentation = QlCreate<TXmlSegmentation>();
    // An empty string has no root tag to read, so the object keeps its defaults, and these must
    // then write nothing.
    if (*R.Xml) Segmentation->ReadFromTag(*Parse(R.Xml)->Root());
    EXPECT_EQ(Segmentation->GetElementKind(), R.Kind);
    TMemoryStream Stream;
    TQlXmlFile Writer;
    Writer.BeginWriteStream(Stream);
    Segmentation->SaveToXml(Writer);
    Writer.EndWrite();
    // Taken after EndWrite, when the output is complete. The steps below cut off the XML
    // declaration, carriage returns and outer line breaks; line breaks and indentation between the
    // elements stay and are compared.
    std::string Text = Stream.DataString();
    Text = Text.substr(Text.find("?>") == std::string::npos ? 0 : Text.find("?>") + 2);
    Text = std::regex_replace(Text, std::regex("\r"), "");
    Text = std::regex_replace(Text, std::regex("^\n+|\n+$"), "");
    EXPECT_EQ(Text, R.Xml);
  }
}

TEST(SourceCode, LanguageOfFileAndStoring) {
  // Case does not matter, and only the extension of the last path component counts: the dot in
  // "dir.x" is passed over. Unknown and missing extensions both give sclCustom.
  struct Row {
    const char* File;
    TSourceCodeLanguage Language;
  } Rows[] = {{"a.CPP", sclCpp}, {"dir.x\\b.h", sclCpp}, {"m.bas", sclBasic}, {"m.vbs", sclBasic},
              {"p.pas", sclPascal}, {"s.cs", sclCSharp}, {"j.java", sclJava}, {"w.js", sclJavaScript},
              {"x.pl", sclPerl},   {"t.txt", sclCustom}, {"noext", sclCustom}};
  for (const Row& R : Rows) EXPECT_EQ(TSourceCode::LanguageOfFile(R.File), R.Language) << R.File;

  TSourceCode Code;
  Code.Language = sclCpp;
  // A language that the file name already implies need not be stored: sclCpp for "main.cpp" is
  // left out, but for "main.pas" it is kept. Custom is stored even for "x.txt", which maps to
  // custom by itself, as its syntax fields cannot be derived from a name.
  EXPECT_FALSE(Code.IsStored("src\\main.cpp"));
  EXPECT_TRUE(Code.IsStored("src\\main.pas"));
  Code.Language = sclCustom;
  EXPECT_TRUE(Code.IsStored("x.txt"));
}

TEST(SourceCode, CustomSyntaxAttributes) {
  auto Code = ReadObject<TSourceCode>(R"(<sourcecode language="sclCustom" stringchar="`" linecomment="--"/>)");
  EXPECT_EQ(Code->GetStringChar(), u'`');
  EXPECT_EQ(Code->GetLineComment(), u"--");
  EXPECT_EQ(Code->GetStartComment(), u"/*");
  // The custom fields are read only for the custom language.
  auto Fixed = ReadObject<TSourceCode>(R"(<sourcecode language="sclPascal" stringchar="`"/>)");
  // The getter answers with Pascal's own quote while the field still has its default, so the
  // backquote in the XML was not read at all, rather than read and hidden.
  EXPECT_EQ(Fixed->GetStringChar(), u'\'');
  EXPECT_EQ(Fixed->StringChar, u'"');
  EXPECT_EQ(Fixed->GetStartComment(), u"{");
}

}  // namespace ql::xsdtest
