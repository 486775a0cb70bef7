// The support library's pieces on fixtures Mono made (tests/data/make_fixtures.sh): ".resources"
// files read and written byte for byte as the resource generator writes them, an assembly's
// embedded resources, resources back to ".resx", and serialized list-view items and tree nodes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/net_resources_format.h"
#include "platform/netscanner/resx_convert.h"
#include "platform/netscanner/serialized_items.h"
#include "platform/pe_cli.h"

namespace ql::netscan {
namespace {

std::string Data(const std::string& Name) {
  std::ifstream In(std::string(QL_TEST_DATA) + "/" + Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::string DataPath(const std::string& Name) { return std::string(QL_TEST_DATA) + "/" + Name; }

TEST(NetResourcesFile, ReadsTheGeneratorsFile) {
  const auto Resources = netres::ReadNetResources(Data("Strings.resources"));
  std::map<std::u16string, const netres::TNetResource*> ByName;
  for (const auto& R : Resources) ByName[R.Name] = &R;
  ASSERT_EQ(ByName.size(), 8u);
  EXPECT_EQ(ByName[u"Greeting"]->Text, u"Hello, world");
  EXPECT_EQ(ByName[u"Farewell"]->Text, u"N\u00e4kemiin \u2013 \u65e5\u672c \U0001F600");
  EXPECT_EQ(ByName[u"Zebra"]->TypeCode, netres::rtString);
  EXPECT_EQ(ByName[u"Answer"]->TypeCode, netres::rtInt32);
  EXPECT_EQ(ByName[u"Answer"]->Data, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(ByName[u"Blob"]->Data, std::string("\0\1\2\xff", 4));
  EXPECT_EQ(ByName[u"Letter"]->Data, std::string("Q\0", 2));
}

TEST(NetResourcesFile, CompilesResxAsTheGeneratorDoes) {
  EXPECT_EQ(CompileResx(DataPath("Strings.resx")), Data("Strings.resources"));
  // What we read we write back unchanged.
  EXPECT_EQ(netres::WriteNetResources(netres::ReadNetResources(Data("Form1.resources"))), Data("Form1.resources"));
  try {
    CompileResx(DataPath("Form1.resx"));
    FAIL() << "a point needs the framework's converter";
  } catch (const EConvert& E) {
    EXPECT_NE(std::string(E.what()).find("System.Drawing.Point"), std::string::npos) << E.what();
  }
}

TEST(NetResourcesFile, MalformedFilesAreRefused) {
  const std::string Good = Data("Strings.resources");
  std::string BadMagic = Good;
  BadMagic[0] = 'X';
  std::string HugeCount = Good;
  const size_t CountAt = 12 + static_cast<uint8_t>(Good[8]) + 4;  // after the header blob and the version
  HugeCount[CountAt + 3] = '\x7f';
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"Empty", ""},
      {"BadSignature", BadMagic},
      {"CutInTheHeader", Good.substr(0, 20)},
      {"CutInTheNames", Good.substr(0, Good.size() - 120)},
      {"CutInTheData", Good.substr(0, Good.size() - 3)},
      {"HugeCount", HugeCount},
  };
  for (const auto& Case : Cases) EXPECT_THROW(netres::ReadNetResources(Case.Bytes), netres::ENetResourcesError) << Case.Name;
}

TEST(NetAssemblyResources, EmbeddedResourcesOfAnMcsAssembly) {
  const std::string Bytes = Data("Fixture.dll");
  const pe::TPeImage Image(Bytes);
  ASSERT_TRUE(pe::IsCliImage(Image));
  EXPECT_EQ(pe::ReadCliAssemblyName(Image), "Fixture");
  const auto Resources = pe::ReadCliResources(Image);
  ASSERT_EQ(Resources.size(), 3u);
  std::map<std::string, std::string_view> ByName;
  for (const auto& R : Resources) ByName[R.Name] = R.Data;
  EXPECT_EQ(ByName["Fixture.Strings.resources"], Data("Strings.resources"));
  EXPECT_EQ(ByName["Fixture.Form1.resources"], Data("Form1.resources"));
  EXPECT_EQ(ByName["readme.txt"], Data("Fixture.cs"));

  // A cut or damaged image never reads outside its bytes.
  for (const size_t Cut : {size_t(200), Bytes.size() / 2, Bytes.size() - 1}) {
    const std::string Part = Bytes.substr(0, Cut);
    try {
      const pe::TPeImage Short(Part);
      (void)pe::ReadCliResources(Short);
    } catch (const pe::EPeError&) {
    }
  }
}

TEST(NetAssemblyResources, FormResourcesBackToResx) {
  const std::string Resx = ResourcesToResx(Data("Form1.resources"));
  for (const char* Expected : {
           "<data name=\"button1.Location\" type=\"System.Drawing.Point, System.Drawing, Version=4.0.0.0",
           "<value>16, 24</value>",
           "<data name=\"button1.Size\" type=\"System.Drawing.Size, System.Drawing",
           "<value>75, 23</value>",
           "<data name=\"button1.Anchor\" type=\"System.Windows.Forms.AnchorStyles, System.Windows.Forms",
           "<value>10</value>",
           "<data name=\"$this.Localizable\" type=\"System.Boolean, mscorlib\">",
           "$this.Name\" xml:space=\"preserve\">",
           "<value>2.0</value>",
       })
    EXPECT_NE(Resx.find(Expected), std::string::npos) << Expected << "\n" << Resx;
}

TEST(SerializedItems, ListViewItemTextsChangeAndTheRestStays) {
  const std::string Bytes = Base64Decode(Data("listviewitem.b64"));
  TSerializedListViewItem Item;
  Item.Load(Bytes);
  ASSERT_EQ(Item.Texts().size(), 3u);
  EXPECT_EQ(Item.Text(0), "First");
  EXPECT_EQ(Item.Text(1), "Second column");
  EXPECT_EQ(Item.Text(2), "Third");
  EXPECT_EQ(Item.Save(), Bytes) << "unchanged texts give the same bytes";
  Item.SetText(1, "Zweite Spalte mit \xC3\xA4");
  TSerializedListViewItem Again;
  Again.Load(Item.Save());
  EXPECT_EQ(Again.Text(0), "First");
  EXPECT_EQ(Again.Text(1), "Zweite Spalte mit \xC3\xA4");
  EXPECT_EQ(Again.Text(2), "Third");
  EXPECT_THROW(Item.Text(3), std::runtime_error);
}

TEST(SerializedItems, TreeNodesWithChildren) {
  TSerializedTreeNode Root;
  Root.Load(Base64Decode(Data("treenode.b64")));
  EXPECT_EQ(Root.Text(), "Root");
  ASSERT_EQ(Root.ChildCount(), 2u);
  EXPECT_EQ(Root.Child(0).Text(), "Child one");
  ASSERT_EQ(Root.Child(0).ChildCount(), 1u);
  EXPECT_EQ(Root.Child(0).Child(0).Text(), "Grandchild");
  EXPECT_EQ(Root.Child(1).Text(), "Child two");
  Root.Child(0).Child(0).SetText("Enkel");
  TSerializedTreeNode Again;
  Again.Load(Root.Save());
  EXPECT_EQ(Again.Child(0).Child(0).Text(), "Enkel");
  EXPECT_EQ(Again.Child(1).Text(), "Child two");
}

TEST(SerializedItems, MalformedStreamsAreRefused) {
  const std::string Bytes = Base64Decode(Data("listviewitem.b64"));
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"Empty", ""},
      {"HeaderOnly", Bytes.substr(0, 17)},
      {"CutShort", Bytes.substr(0, Bytes.size() / 2)},
      {"NoEndRecord", Bytes.substr(0, Bytes.size() - 1)},
  };
  for (const auto& Case : Cases) {
    TSerializedListViewItem Item;
    EXPECT_THROW(Item.Load(Case.Bytes), std::runtime_error) << Case.Name;
  }
  TSerializedTreeNode Node;
  EXPECT_THROW(Node.Load(Bytes), std::runtime_error) << "a list-view item is no tree node";
}

}  // namespace
}  // namespace ql::netscan
