#include <gtest/gtest.h>

#include "core/project_language.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "targets/dotnet-java-data/text_file_options.h"

namespace ql {

namespace {

// The attributes an object writes onto an element "o", and the element read back.
std::string Attributes(const TQlXmlObject& Object) {
  TQlXmlAttributes A;
  Object.WriteAttributes(A);
  TMemoryStream Stream;
  TQlXmlFile Xml;
  Xml.BeginWriteStream(Stream);
  Xml.WriteEmptyElement(u"o", &A);
  Xml.EndWrite();
  std::string Text = Stream.DataString();
  Text = Text.substr(Text.find("<o"));
  return Text.substr(0, Text.find('>') + 1);
}

void ReadElement(TQlXmlObject& Object, const std::string& Element) {
  TQlXmlFile Xml;
  Xml.Options = 0;
  TMemoryStream Stream("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Element);
  Xml.LoadFromStream(Stream);
  for (int I = 0; I < Xml.NodeCount(); ++I)
    if (Xml.GetNode(I)->Kind == xkElement || Xml.GetNode(I)->Kind == xkEmptyElement) {
      Object.ReadFromTag(*Xml.GetNode(I));
      return;
    }
  FAIL() << "no element in " << Element;
}

}  // namespace

TEST(TextFileOptions, DefaultsWriteNothingAndReadBack) {
  TTextFileOptions Options;
  EXPECT_EQ(Attributes(Options), "<o/>");
  ReadElement(Options, "<o/>");
  EXPECT_EQ(Options.Delimiter, '\t');
  EXPECT_EQ(Options.Quote, qtNone);
  EXPECT_EQ(Options.Comment, "");
  EXPECT_EQ(Options.IgnoreCount, 0);
  EXPECT_TRUE(Options.IsDefault());
}

TEST(TextFileOptions, ReadsTheStoredForms) {
  struct {
    const char* Element;
    AnsiChar Delimiter;
    TQlQuoteType Quote;
    int IgnoreCount;
  } const Cases[] = {
      {R"(<o delimiter=";" quote="qtDouble"/>)", ';', qtDouble, 0},
      {R"(<o quote="2"/>)", '\t', qtDouble, 0},
      {R"(<o quote="7"/>)", '\t', qtNone, 0},
      {R"(<o delimiter=""/>)", '\0', qtNone, 0},
      {R"(<o delimiter="&#233;x" ignorecount="3"/>)", '\xE9', qtNone, 3},
      {R"(<o delimiter="&#8364;"/>)", '\xAC', qtNone, 0},  // cut to 8 bits
      {R"(<o ignorecount="lots"/>)", '\t', qtNone, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Element);
    TBaseTextFileOptions Options;
    ReadElement(Options, Case.Element);
    EXPECT_EQ(Options.Delimiter, Case.Delimiter);
    EXPECT_EQ(Options.Quote, Case.Quote);
    EXPECT_EQ(Options.IgnoreCount, Case.IgnoreCount);
  }
}

TEST(TextFileOptions, EveryFieldRoundTrips) {
  TTextFileOptions Options;
  Options.Delimiter = ',';
  Options.Quote = qtSingle;
  Options.Comment = "//";
  Options.IgnoreCount = 2;
  Options.Format = tffUtf16Be;
  Options.Encoding = efIso;
  const std::string Written = Attributes(Options);
  EXPECT_EQ(Written,
            "<o delimiter=\",\" quote=\"qtSingle\" comment=\"//\" ignorecount=\"2\" format=\"tffUtf16Be\" "
            "encoding=\"efIso\"/>");
  TTextFileOptions Read;
  ReadElement(Read, Written);
  EXPECT_TRUE(Read.Equals(Options));
  Read.Encoding = efAnsi;
  EXPECT_FALSE(Read.Equals(Options));
  Read.Clear();
  EXPECT_TRUE(Read.IsDefault());
}

TEST(TextColumns, KindsAndIndependentCopies) {
  auto Columns = std::make_unique<TTextColumns>();
  Columns->AddEmpty();
  Columns->AddCode(2);
  Columns->AddCulture(*TQlProjectLanguage::CreateCode("de_DE"));
  Columns->AddCulture(*TQlProjectLanguage::CreateCode(""));
  Columns->AddCode(3);
  const int Kinds[] = {ckNative, ckSecondText, ckTranslation, ckNative, ckIgnored};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Columns->GetColumnKind(I), Kinds[I]) << I;
  EXPECT_EQ(Columns->IndexOfKind(ckTranslation), 2);
  EXPECT_EQ(Columns->IndexOfKind(ckFirstText), -1);

  TTextColumns Copy;
  Copy.Assign(*Columns);
  const TQlCulture* Source = Columns->GetColumn(2).Culture.get();
  Columns.reset();  // the copy's cultures are its own
  ASSERT_EQ(Copy.GetCount(), 5);
  EXPECT_NE(Copy.GetColumn(2).Culture.get(), Source);
  EXPECT_EQ(Copy.GetColumn(2).Culture->GetId(), "de_DE");
  EXPECT_EQ(Copy.GetColumnKind(4), ckIgnored);
}

}  // namespace ql
