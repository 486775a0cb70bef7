// The reader on hand-made project files in several encodings, checked against the element trees
// that Python's XML parser read from the same bytes (data/xml/*.canon, made by make_fixtures.py).
#include <gtest/gtest.h>

#include <string>

#include "core/text_file.h"
#include "core/xml_file.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

// The canonical form make_fixtures.py writes: name, attributes, |direct text| per element.
void Canonical(const TQlXmlTag& T, int Depth, std::string& Out) {
  std::string Line(static_cast<size_t>(Depth) * 2, ' ');
  Line += WideToUtf8(T.Name());
  for (int I = 0; I < T.Attributes().Count(); ++I) {
    const TQlXmlAttribute* A = T.Attributes().GetItem(I);
    Line += " " + WideToUtf8(A->Name()) + "=\"" + WideToUtf8(A->GetValue()) + "\"";
  }
  auto Meaningful = [](const WideString& S) {
    for (WideChar C : S)
      if (C != u' ' && C != u'\t' && C != u'\r' && C != u'\n') return true;
    return false;
  };
  WideString Text;
  if (Meaningful(T.Text())) Text += T.Text();
  for (int I = 0; I < T.GetChildCount(); ++I) {
    const TQlXmlTag* C = T.GetChild(I);
    if ((C->Kind == xkText || C->Kind == xkCData) && Meaningful(C->Text())) Text += C->Text();
  }
  std::string Utf8 = WideToUtf8(Text);
  for (size_t P; (P = Utf8.find("\r\n")) != std::string::npos;) Utf8.erase(P, 1);
  if (!Utf8.empty()) Line += " |" + Utf8 + "|";
  Out += Line + "\n";
  for (int I = 0; I < T.GetChildCount(); ++I) {
    const TQlXmlTag* C = T.GetChild(I);
    if (C->Kind == xkElement || C->Kind == xkEmptyElement) Canonical(*C, Depth + 1, Out);
  }
}

struct TFileRow {
  const char* File;
  const char* Encoding;  // what the text file reports afterwards
};

const TFileRow FileRows[] = {
    {"project_utf8.qpr", "utf-8"},           {"project_utf8_bom.qpr", "utf-8"},
    {"project_utf16le.qpr", "UTF-16"},       {"project_utf16be.qpr", "UTF-16"},
    {"project_1252.qpr", "windows-1252"},    {"project_sjis.qpr", "shift_jis"},
    {"doctype_entities.xml", "utf-8"},
};

class FileTest : public testing::TestWithParam<TFileRow> {};

TEST_P(FileTest, TreeMatchesIndependentParser) {
  const std::filesystem::path Path = DataDir() / GetParam().File;
  TQlXmlFile F(u"document");
  F.Options = 0;  // as the project loader reads
  ASSERT_TRUE(F.LoadFromFile(Path));
  ASSERT_NE(F.Root(), nullptr);
  std::string Ours;
  Canonical(*F.Root(), 0, Ours);
  std::filesystem::path Canon = Path;
  Canon.replace_extension(".canon");
  EXPECT_EQ(Ours, ReadFileBytes(Canon));
  EXPECT_EQ(F.GetEncoding(), GetParam().Encoding);
}

// In per-element mode the same file hands over its top-level elements one by one.
TEST_P(FileTest, PerElementModeSeesTheSameRows) {
  const std::filesystem::path Path = DataDir() / GetParam().File;
  TQlXmlFile Tree(u"document");
  Tree.Options = 0;
  ASSERT_TRUE(Tree.LoadFromFile(Path));
  std::string Expected;
  for (int I = 0; I < Tree.Root()->GetChildCount(); ++I) {
    const TQlXmlTag* C = Tree.Root()->GetChild(I);
    if (C->Kind == xkElement || C->Kind == xkEmptyElement) Canonical(*C, 0, Expected);
  }
  TQlXmlFile F;
  F.Options = 0;
  std::string Seen;
  F.OnElement = [&](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
    if (Tag.Name() == u"document") return;  // into the root
    Canonical(*Sender.GetCurrentTag(), 0, Seen);
    Action = xeaReadContent;
  };
  ASSERT_TRUE(F.LoadFromFile(Path));
  EXPECT_EQ(Seen, Expected);
}

INSTANTIATE_TEST_SUITE_P(Xml, FileTest, testing::ValuesIn(FileRows), [](const testing::TestParamInfo<TFileRow>& I) {
  std::string N = I.param.File;
  for (char& C : N)
    if (!isalnum(static_cast<unsigned char>(C))) C = '_';
  return N;
});

TEST(XmlFiles, TruncatedUtf16FileGivesNoCrash) {
  std::string Bytes = ReadFileBytes(DataDir() / "project_utf16le.qpr");
  TTempDir Dir;
  for (size_t Cut : {Bytes.size() - 1, Bytes.size() / 2 + 1, size_t(3), size_t(1)}) {
    WriteFileBytes(Dir.Path / "cut.qpr", Bytes.substr(0, Cut));
    TQlXmlFile F(u"document");
    F.Options = 0;
    try {
      F.LoadFromFile(Dir.Path / "cut.qpr");
    } catch (const XMLException&) {
    }
  }
}

TEST(XmlFiles, MissingFileRaises) {
  TQlXmlFile F;
  EXPECT_THROW(F.LoadFromFile(DataDir() / "no_such_file.qpr"), Exception);
}

}  // namespace
