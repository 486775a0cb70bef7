/*
 * Covers the small parts a document is made of: languages and their grid columns, the project
 * summary, encoding items, and helpers for names, line breaks, escaping and files. The stored
 * forms are tested by writing an object to memory as one XML element and by reading such an
 * element back from a wrapped string. A language gets its column from a factory that is set
 * globally, so the test that sets one also takes it away.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/enum_names.h"
#include "core/streams.h"
#include "core/view_hooks.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/languages.h"

using namespace ql;

namespace {

// The element as written, without the XML declaration and line ends.
std::string SavedLine(const TQlXmlObject& Object, WideStringView Name) {
  TMemoryStream Out;
  TQlXmlFile File;
  File.BeginWriteStream(Out);
  Object.SaveToXml(File, Name);
  File.EndWrite();
  std::string Text = Out.DataString();
  std::erase(Text, '\r');
  std::erase(Text, '\n');
  // Relies on the writer putting a declaration first; the 2 steps over its closing "?>".
  return Text.substr(Text.find("?>") + 2);
}

// Parses one element (wrapped, so that an empty element is read too); keeps the tree alive.
struct TWrappedXml {
  std::unique_ptr<TQlXmlFile> File = std::make_unique<TQlXmlFile>();
  // The reference points into File, so it is good for as long as this object lives. In a call such
  // as ReadFromTag(ParseWrapped(Xml).Element()) the temporary lasts until the whole statement is
  // done.
  const TQlXmlTag& Element() const { return *File->Root()->GetChild(0); }
};

TWrappedXml ParseWrapped(const std::string& Xml) {
  TMemoryStream In("<wrap>" + Xml + "</wrap>");
  TWrappedXml Result;
  Result.File->LoadFromStream(In);
  return Result;
}

// Keeps what the language passes to its column in open fields, where a test can read it.
class TFakeColumn : public ITranslationCol {
 public:
  void SetVisible(bool Value) override { Visible = Value; }
  int GetWidth() const override { return Width; }
  void SetWidth(int Value) override { Width = Value; }
  bool Visible = true;
  int Width = 64;
};

}  // namespace

TEST(DocumentLanguages, PseudoFlagRoundTrips) {
  for (bool Pseudo : {true, false}) {
    auto Language = QlCreate<TLanguage>();
    Language->ReadFromTag(ParseWrapped("<lang id=\"de_DE\"/>").Element());
    Language->SetPseudo(Pseudo);
    const std::string Xml = SavedLine(*Language, u"lang");
    // The attribute is written for a set flag and left out for a cleared one.
    EXPECT_EQ(Xml.find("pseudo") != std::string::npos, Pseudo) << Xml;

    auto Read = QlCreate<TLanguage>();
    // Starts from the opposite value, so reading must overwrite the flag even when the attribute
    // is missing.
    Read->SetPseudo(!Pseudo);
    Read->ReadFromTag(ParseWrapped(Xml).Element());
    EXPECT_EQ(Read->GetPseudo(), Pseudo);
    EXPECT_EQ(Read->GetId(), "de_DE");

    auto Copy = QlCreate<TLanguage>();
    Copy->SetIndex(5);
    Copy->Assign(*Language);
    EXPECT_EQ(Copy->GetPseudo(), Pseudo);
    EXPECT_EQ(Copy->GetIndex(), 5) << "the list position is not copied";
  }
}

TEST(DocumentLanguages, ColumnIsMadeByTheViewsAndOwned) {
  auto Plain = QlCreate<TLanguage>();
  EXPECT_EQ(Plain->GetColumn(), nullptr);
  EXPECT_EQ(Plain->GetColumnWidth(), 0);
  Plain->SetColumnWidth(10);  // nothing to pass to

  TLanguage* Bound = nullptr;
  SetTranslationColFactory([&](TLanguage& Language) {
    Bound = &Language;
    return std::make_unique<TFakeColumn>();
  });
  auto Language = QlCreate<TLanguage>();
  // The factory is cleared before the column is looked at, which shows that the column was made
  // while the language was created. It also keeps the lambda, which refers to the local Bound,
  // from being called after this test.
  SetTranslationColFactory(nullptr);
  ASSERT_NE(Language->GetColumn(), nullptr);
  EXPECT_EQ(Bound, Language.get());
  // The cast holds because the factory above makes no other kind of column.
  auto* Column = static_cast<TFakeColumn*>(Language->GetColumn());
  Language->SetColumnWidth(0);
  EXPECT_EQ(Column->Width, 1) << "a width below 1 becomes 1";
  Language->SetColumnWidth(120);
  EXPECT_EQ(Language->GetColumnWidth(), 120);
  Language->SetColumnVisible(false);
  EXPECT_FALSE(Column->Visible);
}

TEST(DocumentSummary, StoredForm) {
  TDocumentSummary Summary;
  EXPECT_TRUE(Summary.IsEmpty());
  Summary.Description = "Main project";
  EXPECT_FALSE(Summary.IsEmpty());
  // Empty fields leave no attribute, and the names keep their mixed case.
  EXPECT_EQ(SavedLine(Summary, u"summary"), "<summary Description=\"Main project\"/>");
  Summary.Author = "Ann";
  Summary.Organization = "Acme";
  EXPECT_EQ(SavedLine(Summary, u"summary"),
            "<summary author=\"Ann\" Organization=\"Acme\" Description=\"Main project\"/>");

  TDocumentSummary Read;
  Read.Author = "Before";
  Read.ReadFromTag(ParseWrapped("<summary Organization=\"Org\"/>").Element());
  EXPECT_EQ(Read.Author, "") << "a missing attribute clears the field";
  EXPECT_EQ(Read.Organization, "Org");
  EXPECT_EQ(Read.Description, "");

  TDocumentSummary Copy;
  Copy.Assign(Summary);
  EXPECT_EQ(Copy.Author, "Ann");
  EXPECT_EQ(Copy.Description, "Main project");
}

TEST(EncodingItem, EqualityIsExact) {
  const TEncodingItem A("de_DE", "windows-1252");
  EXPECT_TRUE(A.Equals(TEncodingItem("de_DE", "windows-1252")));
  EXPECT_FALSE(A.Equals(TEncodingItem("de_DE", "Windows-1252"))) << "encoding names compare case-sensitively";
  EXPECT_FALSE(A.Equals(TEncodingItem("de_AT", "windows-1252")));
  // Comparing with an object of another class gives false, while assigning from one throws.
  EXPECT_FALSE(A.Equals(TDocumentSummary()));
  TEncodingItem Copy;
  Copy.Assign(A);
  EXPECT_TRUE(Copy.Equals(A));
  EXPECT_THROW(Copy.Assign(TDocumentSummary()), EInvalidCast);
}

TEST(DocCommon, JoinDottedName) {
  struct Row {
    const char16_t *A, *B, *C, *Expected;
  };
  const Row Rows[] = {
      {u"a", u"b", u"c", u"a.b.c"}, {u"", u"b", u"c", u"b.c"}, {u"a", u"", u"c", u"a.c"},
      {u"a", u"", u"", u"a"},       {u"", u"", u"", u""},       {u"", u"", u"c", u"c"},
  };
  // An empty part takes its dot along: "a", "" and "c" give "a.c".
  for (const Row& R : Rows) EXPECT_EQ(JoinDottedName(R.A, R.B, R.C), R.Expected) << WideToUtf8(R.Expected);
}

TEST(DocCommon, DetectNewLine) {
  struct Row {
    const char* Case;
    const char16_t* Text;
    TQlNewLine Expected;
  };
  const Row Rows[] = {
      {"no break", u"abc", nlLf},          {"CR LF", u"a\r\nb", nlCrLf},
      {"lone CR", u"a\rb", nlCr},          {"LF CR", u"a\n\rb", nlLfCr},
      {"first break decides", u"a\nb\r\nc", nlLf}, {"CR at the end", u"abc\r", nlCr},
  };
  // A CR LF or LF CR pair counts as one break. In "a\nb\r\nc" the lone LF comes first, so the
  // later pair has no say.
  for (const Row& R : Rows) EXPECT_EQ(DetectNewLine(R.Text), R.Expected) << R.Case;
}

TEST(DocCommon, EscapingAndFilesAndNames) {
  // Tab, CR and LF become #T, #C and #L, and # itself is doubled so that it can't be taken for the
  // start of an escape. The second argument names characters to leave as they are.
  EXPECT_EQ(EscapeControlChars(u"a\tb\r\n#", u""), u"a#Tb#C#L##");
  EXPECT_EQ(EscapeControlChars(u"a\tb", u"\t"), u"a\tb");
  // CR LF and a lone LF give the same #N.
  EXPECT_EQ(EscapeControlCharsAndNewLines(u"a\r\nb\nc", u""), u"a#Nb#Nc");

  const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "ql_doc_common_test";
  std::filesystem::create_directories(Dir);
  const std::filesystem::path File = Dir / "f.txt";
  std::ofstream(File) << "x";
  EXPECT_EQ(ExistingFileName(File.string()), File.string());
  EXPECT_EQ(ExistingFileName(Dir.string()), "") << "a folder is not a file";
  EXPECT_EQ(ExistingFileName((Dir / "missing").string()), "");
  EXPECT_EQ(ExistingFolderName(Dir.string()), Dir.string());
  EXPECT_EQ(ExistingFolderName(File.string()), "");
  std::filesystem::remove_all(Dir);

  EXPECT_EQ(TaskActivationNames().NameOf(taPrompt), "taPrompt");
  EXPECT_EQ(WideCompareText(u"Caption", u"caption"), 0);
  EXPECT_NE(WideCompareStr(u"Caption", u"caption"), 0);
  // Letters are ordered without regard to case; by code unit B (66) would come before a (97).
  EXPECT_LT(WideCompareText(u"a", u"B"), 0);
}
