// The support library's pieces on fixtures Mono made (tests/data/make_fixtures.sh): ".resources"
// files read and written byte for byte as the resource generator writes them, an assembly's
// embedded resources, resources back to ".resx", and serialized list-view items and tree nodes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "platform/net_resources_format.h"
#include "platform/netscanner/resx_convert.h"
#include "platform/netscanner/serialized_items.h"
#include "platform/pe_cli.h"

namespace ql::netscan {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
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
  // An Int32 is stored as four little-endian bytes, so 42 is 0x2A followed by three zeros; the
  // explicit length keeps those zeros in the expected string.
  EXPECT_EQ(ByName[u"Answer"]->Data, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(ByName[u"Blob"]->Data, std::string("\0\1\2\xff", 4));
  EXPECT_EQ(ByName[u"Letter"]->Data, std::string("Q\0", 2));
}

TEST(NetResourcesFile, CompilesResxAsTheGeneratorDoes) {
  EXPECT_EQ(CompileResx(DataPath("Strings.resx")), Data("Strings.resources"));
  // What we read we write back unchanged.
  EXPECT_EQ(netres::WriteNetResources(netres::ReadNetResources(Data("Form1.resources"))), Data("Form1.resources"));
  // Caught by hand instead of with EXPECT_THROW, because the message has to name the type that
  // needs the converter.
  try {
    CompileResx(DataPath("Form1.resx"));
    FAIL() << "a point needs the framework's converter";
  } catch (const EConvert& E) {
    EXPECT_NE(std::string(E.what()).find("System.Drawing.Point"), std::string::npos) << E.what();
  }
}

TEST(NetResourcesFile, CompilesTheDesignersImageEntriesAsTheGeneratorDoes) {
  // A bitmap and a byte array stored as "bytearray.base64", compiled by Mono's resgen.
  EXPECT_EQ(CompileResx(DataPath("Image.resx")), Data("Image.resources"));
  const std::string Resx = ResourcesToResx(Data("Image.resources"));
  EXPECT_NE(Resx.find("<data name=\"pictureBox1.Image\" mimetype=\"application/x-microsoft.net.object.binary.base64\">"),
            std::string::npos)
      << Resx;
}

// The assemblies of Mono's class library hold resources of both format versions: the older one
// names the type of every value in its type table.
TEST(NetResourcesFile, ReadsBothVersionsOfMonosFormsAssembly) {
  const std::string File = "/usr/lib/mono/4.5/System.Windows.Forms.dll";
  const std::string Bytes = [&] {
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }();
  if (Bytes.empty()) GTEST_SKIP() << File << " (Mono) is not installed";
  const pe::TPeImage Image(Bytes);
  std::map<int, size_t> Strings, Objects;  // by format version
  for (const pe::TCliResource& Res : pe::ReadCliResources(Image)) {
    if (!Res.Name.ends_with(".resources")) continue;
    // The number at offset 8 is the length of a header block that starts at 12; the format version
    // follows that block. Reading the low byte of each little-endian number is enough while the
    // length is below 256.
    const uint8_t HeaderLength = static_cast<uint8_t>(Res.Data[8]);
    const int Version = static_cast<uint8_t>(Res.Data[12 + HeaderLength]);
    SCOPED_TRACE(Res.Name);
    std::vector<netres::TNetResource> Resources;
    ASSERT_NO_THROW(Resources = netres::ReadNetResources(Res.Data));
    for (const auto& R : Resources) {
      if (R.TypeCode == netres::rtString) ++Strings[Version];
      if (R.TypeCode == netres::rtUserType) {
        ++Objects[Version];
        EXPECT_TRUE(R.TypeName.find("[]") != std::string::npos) << R.TypeName;
        // Exactly one serialized stream: its header record to its end record.
        ASSERT_FALSE(R.Data.empty());
        // Byte 0 opens the header record and 11 is the end record, the same two marks
        // TNrbfReader::Run looks for.
        EXPECT_EQ(R.Data.front(), '\0');
        EXPECT_EQ(R.Data.back(), '\x0b');
      }
    }
    EXPECT_NO_THROW(ResourcesToResx(Res.Data));
  }
  // A version that did not occur reads as 0 here and fails the comparison. The exact numbers
  // belong to the installed assembly, so another Mono release may need other ones.
  EXPECT_EQ(Strings[2], 44u);
  EXPECT_EQ(Objects[1], 3u) << "the keyboard layouts, serialized arrays";
}

TEST(NetResourcesFile, MalformedFilesAreRefused) {
  const std::string Good = Data("Strings.resources");
  std::string BadMagic = Good;
  BadMagic[0] = 'X';
  // Two names whose values lie on the same bytes: a small file must not copy a large range for each.
  std::string Shared = netres::WriteNetResources(
      {{u"A", netres::rtByteArray, {}, {}, std::string(64, 'a')}, {u"B", netres::rtByteArray, {}, {}, "b"}});
  // In the name table an entry is a length in bytes, the UTF-16 name and the four-byte offset of
  // its value. "A" is 02 41 00, so its offset begins three bytes on. The literal is split because
  // "\x02A" would read as one escape.
  const size_t OffsetOfA = Shared.find(std::string("\x02" "A\0", 3)) + 3;
  const size_t OffsetOfB = Shared.find(std::string("\x02" "B\0", 3)) + 3;
  Shared.replace(OffsetOfB, 4, Shared.substr(OffsetOfA, 4));
  std::string HugeCount = Good;
  const size_t CountAt = 12 + static_cast<uint8_t>(Good[8]) + 4;  // after the header blob and the version
  // The highest byte of the little-endian count: 8 becomes 0x7F000008, over two billion entries in
  // a small file.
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
      {"SharedValue", Shared},
  };
  // The error type matters: a std::bad_alloc or std::out_of_range from an unchecked count or
  // offset would fail the test.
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
    // The part gets a buffer of its own, so a memory checker can notice a read past the cut. Both
    // a result and an EPeError are accepted; another exception fails the test.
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
  // Some of these fragments end inside the type attribute, which leaves the rest of the assembly
  // name open. The anchor is written as the number of its enumeration value: 10 is Bottom (2) plus
  // Right (8).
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
  // Longer in bytes than the old text, 20 against 13, with the last letter counting as two: the
  // length prefix has to change and all later bytes move by seven.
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
  // The text is set on a grandchild and saved through the root, which works because the nodes
  // share one stream.
  Root.Child(0).Child(0).SetText("Enkel");
  TSerializedTreeNode Again;
  Again.Load(Root.Save());
  EXPECT_EQ(Again.Child(0).Child(0).Text(), "Enkel");
  EXPECT_EQ(Again.Child(1).Text(), "Child two");
}

TEST(SerializedItems, MalformedStreamsAreRefused) {
  const std::string Bytes = Base64Decode(Data("listviewitem.b64"));
  // The first 17 bytes are exactly the header record, one kind byte and 16 more, so that case
  // fails for lack of an end record. The last case drops only the final byte, the end record
  // itself.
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

// Streams whose counts would make the reader loop or nest far beyond their size: each is refused
// after reading no more than its bytes.
TEST(SerializedItems, CountsAreCheckedAgainstTheStream) {
  const std::string Header("\0\1\0\0\0\xff\xff\xff\xff\1\0\0\0\0\0\0\0", 17);
  auto Int = [](int32_t V) { return std::string(reinterpret_cast<const char*>(&V), 4); };
  auto Str = [](const std::string& S) { return std::string(1, static_cast<char>(S.size())) + S; };
  // Libraries before libraries: a chain as long as the stream.
  std::string Libraries = Header;
  // Each library record takes 7 bytes here, 1.4 million in all. The reader passes them in a loop;
  // the end record straight after them is then refused, because a library has to precede another
  // kind of record.
  for (int I = 0; I < 200000; ++I) Libraries += "\x0c" + Int(I + 2) + Str("L");
  Libraries += "\x0b";
  // A tree node whose ten children are one node, whose ten children are one node ...
  const std::string Node = "System.Windows.Forms.TreeNode";
  // Eleven members, "Text" and children0 to children9; the type bytes below match them with one 1
  // for the string and ten 2 for the objects.
  std::string Members = Str("Text");
  for (int I = 0; I < 10; ++I) Members += Str("children" + std::to_string(I));
  std::string Shared = Header + "\x0c" + Int(100) + Str("System.Windows.Forms") + "\x05" + Int(1) + Str(Node) + Int(11) +
                       Members + "\x01" + std::string(10, '\x02') + Int(100) + "\x06" + Int(1000) + Str("t");
  for (int Level = 1; Level <= 40; ++Level) {
    // Node Level, begun by the record before, gets ten references to node Level + 1, which the
    // next record then defines with the class metadata of node 1. Unfolded, forty levels would
    // make 10^40 leaves.
    for (int I = 0; I < 10; ++I) Shared += "\x09" + Int(Level + 1);
    Shared += "\x01" + Int(Level + 1) + Int(1) + "\x06" + Int(1000 + Level) + Str("t");
  }
  // Node 41 closes the chain with ten nulls. The chain is 40 deep, below the limit of 64, so it is
  // the second reference to one node that gets refused.
  for (int I = 0; I < 10; ++I) Shared += "\x0a";
  Shared += "\x0b";
  // The three array cases are stopped by their count before an element is read; NullMember has a
  // valid count and fails on the type of its value.
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      // 2^31 elements of the type null, which has no bytes.
      {"NullElements", Header + "\x0f" + Int(1) + Int(0x7fffffff) + "\x11\x0b"},
      {"ElementsBeyondTheEnd", Header + "\x0f" + Int(1) + Int(1000) + "\x02" + std::string(10, 'x') + "\x0b"},
      {"ObjectElementsBeyondTheEnd", Header + "\x10" + Int(1) + Int(1000) + std::string(10, '\x0a') + "\x0b"},
      {"NullMember", Header + "\x05" + Int(1) + Str("C") + Int(1) + Str("M") + "\x00\x11" + Int(2) + "\x0b"},
      {"LibraryChain", Libraries},
      {"SharedChildren", Shared},
  };
  for (const auto& Case : Cases) {
    TSerializedTreeNode Tree;
    EXPECT_THROW(Tree.Load(Case.Bytes), std::runtime_error) << Case.Name;
  }
}

}  // namespace
}  // namespace ql::netscan
