/*
 * Checks the XLIFF names of data types and the exact markup that TXliffFile writes. Written runs a
 * callback against a file bound to a memory stream and returns the text without its declaration,
 * so the tests can compare whole strings. Calls that open an element are paired with calls that
 * close it, innermost first, while a trans-unit is written by one call.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/streams.h"
#include "core/xliff_types.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// Runs Write on an XLIFF file writing to memory; the lines after the declaration.
template <class F>
std::string Written(uint8_t Options, F Write) {
  TMemoryStream Out;
  TXliffFile Xliff;
  Xliff.Options = Options;
  Xliff.Writer().BeginWriteStream(Out);
  Write(Xliff);
  Xliff.Writer().EndWrite();
  std::string Text = Out.DataString();
  // Without carriage returns the expected strings can use \n alone.
  std::erase(Text, '\r');
  // If there is no line feed at all, npos + 1 wraps to 0 and the whole text is returned.
  return Text.substr(Text.find('\n') + 1);
}

}  // namespace

TEST(Xliff, DataTypeNames) {
  std::set<std::u16string> Names;
  for (int I = 0; I < XliffDataTypeCount; ++I) {
    // A null entry must stop the test here, since the next line builds a string from it.
    ASSERT_NE(XliffDataTypeNames[I], nullptr) << I;
    EXPECT_TRUE(Names.insert(XliffDataTypeNames[I]).second) << WideToUtf8(XliffDataTypeNames[I]);
    // The index is itself the data type's value, so the table must keep the order of the xdt
    // constants.
    EXPECT_EQ(TXliffFile::StrToDataType(XliffDataTypeNames[I]), I);
  }
  EXPECT_EQ(TXliffFile::StrToDataType(u"resx"), xdtResx);
  EXPECT_EQ(TXliffFile::StrToDataType(u"RESX"), xdtUnknown);
  EXPECT_EQ(TXliffFile::StrToDataType(u"javapropertyresourcebundle"), xdtJavaPropertyreSourceBundle);
  EXPECT_EQ(TXliffFile::StrToDataType(u"xul"), xdtXul);
  EXPECT_EQ(TXliffFile::StrToDataType(u""), xdtUnknown);
}

TEST(Xliff, Elements) {
  // With no options the note is left out, and a target appears only where its text is not empty,
  // as in unit 2. BeginFile takes the target language before the source language.
  EXPECT_EQ(Written(0,
                    [](TXliffFile& X) {
                      X.BeginFile(u"a.rc", u"", u"de-DE", u"en-US");
                      X.BeginBody();
                      X.BeginNamedGroup(u"g1", u"winres");
                      X.WriteTransUnit(u"1", u"Open", u"a note", u"");
                      X.EndGroup();
                      TQlXmlAttributes A;
                      A.WriteString(u"id", u"g2", false, u"");
                      X.BeginGroup(A);
                      X.WriteTransUnit(u"2", u"<&>", u"", u"\u00D6ffnen");
                      X.EndGroup();
                      X.EndBody();
                      X.EndFile();
                    }),
            "<file original=\"a.rc\" source-language=\"en-US\" target-language=\"de-DE\">\n"
            "  <body>\n"
            "    <group id=\"g1\" datatype=\"winres\">\n"
            "      <trans-unit id=\"1\">\n"
            "        <source>Open</source>\n"
            "      </trans-unit>\n"
            "    </group>\n"
            "    <group id=\"g2\">\n"
            "      <trans-unit id=\"2\">\n"
            "        <source>&lt;&amp;&gt;</source>\n"
            "        <target>\xC3\x96" "ffnen</target>\n"
            "      </trans-unit>\n"
            "    </group>\n"
            "  </body>\n"
            "</file>\n");
}

TEST(Xliff, TransUnitOptions) {
  auto Unit = [](uint8_t Options, const char16_t* Comment) {
    return Written(Options, [&](TXliffFile& X) { X.WriteTransUnit(u"7", u"s", Comment, u""); });
  };
  EXPECT_EQ(Unit(0, u"c"), "<trans-unit id=\"7\">\n  <source>s</source>\n</trans-unit>\n");
  EXPECT_EQ(Unit(xfoWriteEmptyTarget, u"c"),
            "<trans-unit id=\"7\">\n  <source>s</source>\n  <target></target>\n</trans-unit>\n");
  EXPECT_EQ(Unit(xfoWriteNote, u"c"), "<trans-unit id=\"7\">\n  <source>s</source>\n  <note>c</note>\n</trans-unit>\n");
  // A note needs both its option and a comment that is not empty.
  EXPECT_EQ(Unit(xfoWriteNote, u""), "<trans-unit id=\"7\">\n  <source>s</source>\n</trans-unit>\n");
}
