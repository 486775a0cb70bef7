#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/items.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_links.h"

using namespace ql;

namespace {

class TItemsTestElement : public TElement {
  QL_CLASS(TItemsTestElement, TElement)
};

// Links need a node to belong to: the elements of these tests sit in one.
class TItemsTestNode : public TNode {
  QL_CLASS(TItemsTestNode, TNode)

 public:
  AnsiString GetImage() const override { return "Test"; }
  AnsiString GetXliffDataType() const override { return "test"; }
};

// A text property with a default, the way the form model's typed properties behave.
class TItemsTextProperty : public TProperty {
  QL_CLASS(TItemsTextProperty, TProperty)

 public:
  WideString Value;
  WideString Default;

  void Assign(const TQlObject& Source) override {
    TProperty::Assign(Source);
    if (const auto* Other = dynamic_cast<const TItemsTextProperty*>(&Source)) Value = Other->Value;
  }
  bool IsDefault() const override { return Value == Default; }
  WideString GetText() const override { return Value; }
  void SetText(const WideString& Text) override {
    MarkUsed();
    if (Text == Value) return;
    Value = Text;
    SetUnassigned(false);
    Changed();
  }
  void ClearValue() override { Value.clear(); }
  void ResetValue() override { Value = Default; }
  void RestoreDefault() override { SetText(Default); }
  void WriteToAttributes(TQlXmlAttributes& Attributes) const override {
    Attributes.WriteString(GetXmlName(), Value, true, Default);
  }
  void ReadFromAttributes(const TQlXmlAttributes& Attributes) override {
    SetText(Attributes.ReadString(GetXmlName(), Default));
  }
};

class TItemsOtherProperty : public TItemsTextProperty {
  QL_CLASS(TItemsOtherProperty, TItemsTextProperty)
};

template <class T = TItemsTextProperty>
T* AddProperty(TItem& Item, const WideString& Name, const WideString& Value = {}, const WideString& Default = {}) {
  auto Property = QlCreate<T>();
  Property->SetName(Name);
  Property->Default = Default;
  Property->Value = Value.empty() ? Default : Value;
  if (!Value.empty()) Property->SetUnassigned(false);
  Property->SetParent(&Item);
  return Property.release();  // the item holds it now
}

std::vector<WideString> PropertyNames(const TItem& Item) {
  std::vector<WideString> Names;
  for (int I = 0; I < Item.GetPropertyCount(); ++I) Names.push_back(Item.GetProperty(I)->GetName());
  return Names;
}

std::vector<WideString> LinkNames(const TItem& Item) {
  std::vector<WideString> Names;
  for (int I = 0; I < Item.GetLinkCount(); ++I) Names.emplace_back(Item.GetLink(I)->GetName());
  return Names;
}

// Writes Object as one element and parses it back.
std::unique_ptr<TQlXmlFile> RoundTrip(const TQlXmlObject& Object) {
  TMemoryStream Stream;
  {
    TQlXmlFile Writer;
    Writer.BeginWriteStream(Stream);
    Object.SaveToXml(Writer);
    Writer.EndWrite();
  }
  Stream.SetPosition(0);
  auto Reader = std::make_unique<TQlXmlFile>();
  Reader->LoadFromStream(Stream);
  return Reader;
}

WideString MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return u"(nothing raised)";
}

class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClassRegistry();
    RegisterLinkClasses();
    ClassRegistry().Register<TItemsTestElement>();
    Node = QlCreate<TItemsTestNode>();
    Node->SetName(u"Form1");
    Element = MakeElement();
    Element->SetName(u"Button1");
  }
  void TearDown() override {
    Element.reset();
    Node.reset();
    ResetClassRegistry();
  }
  std::unique_ptr<TItemsTestElement> MakeElement() {
    auto Made = QlCreate<TItemsTestElement>();
    Made->SetNode(Node.get());
    return Made;
  }
  std::unique_ptr<TItemsTestNode> Node;
  std::unique_ptr<TItemsTestElement> Element;
};

}  // namespace

TEST_F(Items, PropertiesStaySortedAndRefuseDuplicates) {
  AddProperty(*Element, u"Width");
  TItemsTextProperty* Caption = AddProperty(*Element, u"caption");
  AddProperty(*Element, u"Align");
  EXPECT_EQ(PropertyNames(*Element), (std::vector<WideString>{u"Align", u"caption", u"Width"}));

  auto Duplicate = QlCreate<TItemsTextProperty>();
  Duplicate->SetName(u"CAPTION");
  EXPECT_EQ(MessageOf([&] { Duplicate->SetParent(Element.get()); }), u"Property \"CAPTION\" allready exists");
  EXPECT_EQ(Duplicate->GetParent(), nullptr) << "a refused property stays with its caller";
  EXPECT_EQ(Element->GetPropertyCount(), 3);

  // A rename onto an existing name is refused and leaves the property where it was.
  EXPECT_EQ(MessageOf([&] { Caption->SetName(u"align"); }), u"Property \"align\" allready exists");
  EXPECT_EQ(Caption->GetName(), u"caption");
  EXPECT_EQ(Element->FindProperty(u"Caption", nullptr), Caption);
  Caption->SetName(u"Zoom");
  EXPECT_EQ(PropertyNames(*Element), (std::vector<WideString>{u"Align", u"Width", u"Zoom"}));

  EXPECT_EQ(MessageOf([&] { Caption->SetName(u""); }), u"TItemsTextProperty.Name can not be null");
  auto Unnamed = QlCreate<TItemsTextProperty>();
  EXPECT_EQ(MessageOf([&] { Unnamed->SetParent(Element.get()); }), u"TItemsTextProperty: Name is empty");

  // A property freed on its own leaves its item's list.
  delete Caption;
  EXPECT_EQ(PropertyNames(*Element), (std::vector<WideString>{u"Align", u"Width"}));
}

TEST_F(Items, FindPropertyByNameAndClass) {
  AddProperty(*Element, u"Caption");
  AddProperty<TItemsOtherProperty>(*Element, u"Hint");
  struct Row {
    const char* Case;
    const char16_t* Name;
    const TQlClass* Class;
    const char16_t* Expected;  // nullptr: none
  };
  const Row Rows[] = {
      {"any class, other case", u"caption", nullptr, u"Caption"},
      {"match of another class counts as none", u"Caption", &TItemsOtherProperty::StaticClass(), nullptr},
      {"subclass matches its base", u"hint", &TItemsTextProperty::StaticClass(), u"Hint"},
      {"exact class", u"Hint", &TItemsOtherProperty::StaticClass(), u"Hint"},
      {"missing name", u"Text", nullptr, nullptr},
  };
  for (const Row& R : Rows) {
    TProperty* Found = Element->FindProperty(R.Name, R.Class);
    if (!R.Expected)
      EXPECT_EQ(Found, nullptr) << R.Case;
    else
      EXPECT_TRUE(Found && Found->GetName() == R.Expected) << R.Case;
  }
}

TEST_F(Items, PropertyAttributesWriteOnlyOwnValues) {
  AddProperty(*Element, u"Caption", u"OK");
  AddProperty(*Element, u"Hint", u"", u"none");  // unassigned, at its default
  TItemsTextProperty* Color = AddProperty(*Element, u"Color", u"clRed", u"clRed");  // assigned, default
  TItemsTextProperty* Font = AddProperty(*Element, u"Font");
  auto Ancestor = QlCreate<TItemsTextProperty>();
  Ancestor->SetName(u"Font");
  Ancestor->Value = u"Arial";
  Ancestor->SetUnassigned(false);
  Font->Inherit(*Ancestor);
  EXPECT_TRUE(Font->IsInherited());
  EXPECT_EQ(Font->GetText(), u"Arial");
  EXPECT_EQ(Color->GetFullName(), u"Button1.Color");

  auto Xml = RoundTrip(*Element);
  const TQlXmlAttributes& Written = Xml->Root()->Attributes();
  EXPECT_EQ(Written.ReadString(u"caption"), u"OK");
  for (const char16_t* Absent : {u"hint", u"color", u"font", u"Caption"})
    EXPECT_EQ(Written.Find(Absent), nullptr) << WideToUtf8(Absent);

  auto Read = MakeElement();
  TItemsTextProperty* ReadCaption = AddProperty(*Read, u"Caption", u"Old");
  TItemsTextProperty* ReadHint = AddProperty(*Read, u"Hint", u"Kept");
  Read->ReadFromTag(*Xml->Root());
  EXPECT_EQ(ReadCaption->GetText(), u"OK");
  EXPECT_EQ(ReadHint->GetText(), u"Kept") << "an absent attribute leaves the property alone";
  EXPECT_EQ(Read->GetNameField(), u"Button1");
}

TEST_F(Items, StatusAttribute) {
  struct WriteRow {
    TRowStatus Status;
    const char16_t* Written;  // nullptr: no attribute
  };
  for (const WriteRow& R : {WriteRow{rsInUse, nullptr}, WriteRow{rsChanged, u"3"}, WriteRow{rsNew, u"0"},
                            WriteRow{rsUnused, u"1"}}) {
    Element->SetStatus(R.Status);
    auto Xml = RoundTrip(*Element);
    const TQlXmlAttribute* Status = Xml->Root()->Attributes().Find(u"status");
    if (!R.Written)
      EXPECT_EQ(Status, nullptr);
    else
      EXPECT_TRUE(Status && Status->GetValue() == R.Written) << int(R.Status);
    EXPECT_EQ(Xml->Root()->Attributes().ReadString(u"class"), u"TItemsTestElement");
  }
  struct ReadRow {
    const char* Xml;
    TRowStatus Expected;
  };
  const ReadRow Rows[] = {
      {"<e name=\"A\"></e>", rsInUse},
      {"<e name=\"A\" status=\"1\"></e>", rsUnused},
      {"<e name=\"A\" status=\"rsChanged\"></e>", rsChanged},
      {"<e name=\"A\" status=\"9\"></e>", rsInUse},
  };
  for (const ReadRow& R : Rows) {
    auto Read = MakeElement();
    Read->ReadFromTag(*testdoc::LoadXmlText(R.Xml)->Root());
    EXPECT_EQ(Read->GetStatus(), R.Expected) << R.Xml;
  }
}

TEST_F(Items, TypeNameAttribute) {
  Element->SetTypeName("TButton");
  auto Xml = RoundTrip(*Element);
  EXPECT_EQ(Xml->Root()->Attributes().ReadString(u"type"), u"TButton");
  auto Read = MakeElement();
  Read->ReadFromTag(*Xml->Root());
  EXPECT_EQ(Read->GetTypeName(), "TButton");
  Read->ReadFromTag(*testdoc::LoadXmlText("<e name=\"B\" source=\"TLabel\"></e>")->Root());
  EXPECT_EQ(Read->GetTypeName(), "TLabel") << "older files name the type \"source\"";
}

TEST_F(Items, LinksAreFoundWithoutRegardToCase) {
  TLink* Caption = Element->FindOrCreateLink(u"Caption", nullptr);
  ASSERT_NE(Caption, nullptr);
  EXPECT_STREQ(Caption->ClassName(), "TStringLink") << "the item's default link class";
  EXPECT_TRUE(Caption->IsClassStored());
  Element->FindOrCreateLink(u"Width", &TIntegerLink::StaticClass());
  Element->SetStringLink(u"Hint", u"Press");
  EXPECT_EQ(LinkNames(*Element), (std::vector<WideString>{u"Caption", u"Hint", u"Width"}));

  EXPECT_EQ(Element->FindLink(u"caption", nullptr), Caption);
  EXPECT_EQ(Element->FindOrCreateLink(u"CAPTION", &TIntegerLink::StaticClass()), Caption)
      << "an existing link of any class is reused";
  EXPECT_EQ(Element->FindLink(u"Caption", &TIntegerLink::StaticClass()), nullptr);
  EXPECT_EQ(Element->GetLinkCount(), 3);
  EXPECT_THROW(Element->FindOrCreateStringLink(u"width"), EInvalidCast);
}

TEST_F(Items, ReadsRowAndFieldElements) {
  auto Xml = testdoc::LoadXmlText(
      "<e name=\"Label1\">"
      "<row id=\"X\" name=\"Y\"/>"                   // older layout: MakeLinkName(X, Y) = X
      "<row class=\"TIntegerLink\" id=\"Top\"/>"     // older layout after a class
      "<row property=\"Caption\" name=\"Label1\"/>"  // older files: the property names the link
      "<row class=\"TStringData\" name=\"Hint\"/>"   // an old class name
      "<field name=\"Tag\"/>"                        // no class: the item's link class
      "<other name=\"Z\"/>"
      "</e>");
  Element->ReadFromTag(*Xml->Root());
  struct Row {
    const char16_t* Name;
    const char* Class;
  };
  const Row Expected[] = {{u"Caption", "TStringLink"}, {u"Hint", "TStringLink"}, {u"Tag", "TStringLink"},
                          {u"Top", "TIntegerLink"}, {u"X", "TStringLink"}};
  ASSERT_EQ(Element->GetLinkCount(), 5);
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(Element->GetLink(I)->GetName(), Expected[I].Name);
    EXPECT_STREQ(Element->GetLink(I)->ClassName(), Expected[I].Class);
  }

  // Without a class an existing link reads the element (taking its spelling of the name); with a
  // class a new link is made even beside an equal name, and goes before it.
  TLink* OldHint = Element->FindLink(u"Hint", nullptr);
  Element->ReadFromTag(*testdoc::LoadXmlText("<e name=\"Label1\"><row name=\"hint\"/><row class=\"TStringLink\" name=\"Hint\"/></e>")->Root());
  EXPECT_EQ(LinkNames(*Element), (std::vector<WideString>{u"Caption", u"Hint", u"hint", u"Tag", u"Top", u"X"}));
  EXPECT_EQ(Element->GetLink(2), OldHint);
}

// A link renamed after it was made is stored with its name and the id it keeps; read into an item
// that has no such link it must come back with both, or the next save loses the id.
TEST_F(Items, RenamedRowsKeepTheirIdWhenReadBack) {
  Element->ReadFromTag(*testdoc::LoadXmlText("<e name=\"Label1\">"
                              "<row name=\"About\" id=\"Caption\">About</row>"
                              "<row name=\"Width\" class=\"TIntegerLink\" id=\"Size\">12</row>"
                              "<row name=\"Same\" id=\"Same\">Same</row>"
                              "</e>")
                            ->Root());
  const struct {
    const char16_t* Name;
    const char16_t* Id;
  } Expected[] = {{u"About", u"Caption"}, {u"Same", u"Same"}, {u"Width", u"Size"}};
  ASSERT_EQ(Element->GetLinkCount(), 3);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(Element->GetLink(I)->GetName(), Expected[I].Name);
    EXPECT_EQ(Element->GetLink(I)->GetId(), Expected[I].Id);
  }
}

TEST_F(Items, UnknownLinkClassesRaiseCatchableErrors) {
  struct Row {
    const char* Case;
    const char* Xml;
    const char16_t* Message;
  };
  const Row Rows[] = {
      {"unknown row class", "<e><row class=\"TNoSuchLink\" name=\"A\"/></e>", u"Class TNoSuchLink not found"},
      {"field classes are not aliased", "<e><field class=\"TStringData\" name=\"A\"/></e>",
       u"Class TStringData not found"},
      {"registered class that is no link", "<e><row class=\"TItemsTestElement\" name=\"A\"/></e>",
       u"Invalid class typecast"},
      // Said as the file has it, not by the link class that refuses the empty name.
      {"row without any name", "<e><row class=\"TStringLink\"/></e>", u"a \"row\" element in it has no \"name\""},
      {"field without any name", "<e><field>x</field></e>", u"a \"field\" element in it has no \"name\""},
  };
  for (const Row& R : Rows) {
    auto Item = MakeElement();
    EXPECT_EQ(MessageOf([&] { Item->ReadFromTag(*testdoc::LoadXmlText(R.Xml)->Root()); }), R.Message) << R.Case;
    EXPECT_EQ(Item->GetLinkCount(), 0) << R.Case << ": nothing half-made is left";
  }
  auto Item = MakeElement();
  EXPECT_THROW(Item->ReadFromTag(*testdoc::LoadXmlText(Rows[0].Xml)->Root()), EClassNotFound);
}

TEST_F(Items, ClearContentKeepsTheLinksTheItemMadeItself) {
  auto Own = QlCreate<TStringLink>();
  Own->SetName(u"Caption");
  Own->SetParent(Element.get());
  TLink* OwnLink = Own.release();
  Element->FindOrCreateLink(u"Hint", nullptr);
  Element->ReadFromTag(*testdoc::LoadXmlText("<e name=\"Button1\"><row class=\"TStringLink\" name=\"Text\"/></e>")->Root());
  ASSERT_EQ(Element->GetLinkCount(), 3);
  Element->ClearContent();
  EXPECT_EQ(LinkNames(*Element), (std::vector<WideString>{u"Caption"}));
  EXPECT_EQ(Element->GetLink(0), OwnLink);
  EXPECT_EQ(Element->GetStatus(), rsNew);
}

TEST_F(Items, ScanMarksTurnWhatWasNotMetUnused) {
  Element->SetStatus(rsInUse);
  TItemsTextProperty* Met = AddProperty(*Element, u"Caption", u"Own", u"Default");
  TItemsTextProperty* NotMet = AddProperty(*Element, u"Hint", u"Own", u"Default");
  TItemsTextProperty* Inherited = AddProperty(*Element, u"Font", u"", u"Default");
  auto Ancestor = QlCreate<TItemsTextProperty>();
  Ancestor->SetName(u"Font");
  Ancestor->Value = u"Arial";
  Ancestor->SetUnassigned(false);
  Inherited->Inherit(*Ancestor);

  Element->BeginScan();
  EXPECT_FALSE(Inherited->IsInherited()) << "a scan starts from the property's own value";
  EXPECT_EQ(Inherited->GetText(), u"Default");
  Met->SetText(u"Scanned");
  Element->EndScan();
  EXPECT_EQ(Element->GetStatus(), rsUnused);
  EXPECT_EQ(Met->GetText(), u"Scanned");
  EXPECT_EQ(NotMet->GetText(), u"Default") << "a property the scan did not meet goes back to its default";

  Element->BeginScan();
  Element->MarkUsed();
  EXPECT_EQ(Element->GetStatus(), rsInUse);
  Element->EndScan();
  EXPECT_EQ(Element->GetStatus(), rsInUse);
}

namespace {

class TItemsCaseSensitiveElement : public TItemsTestElement {
  QL_CLASS(TItemsCaseSensitiveElement, TItemsTestElement)

 public:
  bool IsCaseSensitive() const override { return true; }
};

// Names the collation ties (a control character it ignores, another normal form, an ignorable
// format character) are distinct links: each keeps its own row.
TEST_F(Items, NamesTheCollationTiesAreDistinctLinks) {
  struct TCase {
    const char* Name;
    const char16_t* First;
    const char16_t* Second;
  };
  const TCase Cases[] = {
      {"backspace", u"ab", u"a\bb"},
      {"escape_sequence", u"\x1b[0m", u"[0m"},
      {"control_at_end", u"Caption", u"Caption\x01"},
      {"decomposed", u"\u00e9", u"e\u0301"},
      {"zero_width_space", u"a.b", u"a\u200b.b"},
  };
  for (const bool CaseSensitive : {false, true}) {
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Name) + (CaseSensitive ? " case-sensitive" : ""));
      std::unique_ptr<TItemsTestElement> Item =
          CaseSensitive ? std::unique_ptr<TItemsTestElement>(QlCreate<TItemsCaseSensitiveElement>()) : MakeElement();
      Item->SetNode(Node.get());
      TLink* First = Item->FindOrCreateLink(Case.First, nullptr);
      TLink* Second = Item->FindOrCreateLink(Case.Second, nullptr);
      ASSERT_NE(First, Second);
      EXPECT_EQ(Item->GetLinkCount(), 2);
      EXPECT_EQ(Item->FindLink(Case.First, nullptr), First);
      EXPECT_EQ(Item->FindLink(Case.Second, nullptr), Second);
      EXPECT_EQ(Second->GetName(), Case.Second);
    }
  }
}

}  // namespace

// Links read from a file find their places by collation keys; links made one by one collate at
// each step. Both orders, the duplicates among them included, are the same.
TEST_F(Items, ReadLinksTakeTheOrderOfLinksMadeOneByOne) {
  const std::vector<WideString> Names = {u"Label2.Caption", u"b",  u"label10.caption", u"\u00E4", u"A",
                                         u"Z",              u"a",  u"e\u0301",         u"\u00E9", u"10",
                                         u"9",              u"_x", u"LABEL2.CAPTION",  u"Hint",   u"hint"};
  struct Row {
    const char* Name;
    bool CaseSensitive;
  };
  for (const Row& R : {Row{"case_insensitive", false}, Row{"case_sensitive", true}}) {
    auto Read = R.CaseSensitive ? std::unique_ptr<TItemsTestElement>(QlCreate<TItemsCaseSensitiveElement>())
                                : MakeElement();
    auto Made = R.CaseSensitive ? std::unique_ptr<TItemsTestElement>(QlCreate<TItemsCaseSensitiveElement>())
                                : MakeElement();
    for (TItemsTestElement* Item : {Read.get(), Made.get()}) {
      Item->SetNode(Node.get());
      Item->SetName(u"Button1");
    }
    AnsiString Xml = "<e name=\"Button1\">";
    for (const WideString& Name : Names) {
      Xml += "<row class=\"TStringLink\" name=\"" + WideToUtf8(Name) + "\"/>";
      auto Link = QlCreate<TStringLink>();
      Link->SetName(Name);
      Link->SetParent(Made.get());
      Link->SetClassStored(true);
      Link.release();  // the item holds it now
    }
    Read->ReadFromTag(*testdoc::LoadXmlText(Xml + "</e>")->Root());
    EXPECT_EQ(LinkNames(*Read), LinkNames(*Made)) << R.Name;
    for (const WideString& Name : Names) {
      const TLink* Found = Read->FindLink(Name, nullptr);
      ASSERT_NE(Found, nullptr) << R.Name;
      EXPECT_EQ(Made->FindLink(Name, nullptr)->GetName(), Found->GetName()) << R.Name;
    }
    // A scan finds or creates each name once, with keys and without: the same links, in the same
    // places, each one found again.
    auto Scanned = R.CaseSensitive ? std::unique_ptr<TItemsTestElement>(QlCreate<TItemsCaseSensitiveElement>())
                                   : MakeElement();
    auto Plain = R.CaseSensitive ? std::unique_ptr<TItemsTestElement>(QlCreate<TItemsCaseSensitiveElement>())
                                 : MakeElement();
    for (TItemsTestElement* Item : {Scanned.get(), Plain.get()}) {
      Item->SetNode(Node.get());
      Item->SetName(u"Button1");
    }
    {
      TItem::TLinkKeyScope Keys(*Scanned);
      for (int Round = 0; Round < 2; ++Round)
        for (const WideString& Name : Names) {
          TLink* Link = Scanned->FindOrCreateLink(Name, &TStringLink::StaticClass());
          EXPECT_EQ(Scanned->FindLink(Name, nullptr), Link) << R.Name;
        }
    }
    for (int Round = 0; Round < 2; ++Round)
      for (const WideString& Name : Names) Plain->FindOrCreateLink(Name, &TStringLink::StaticClass());
    EXPECT_EQ(LinkNames(*Scanned), LinkNames(*Plain)) << R.Name;
    for (int I = 1; I < Plain->GetLinkCount(); ++I)
      EXPECT_LT(Plain->CompareNames(Plain->GetLink(I - 1)->GetName(), Plain->GetLink(I)->GetName()), 0) << R.Name;
    for (const WideString& Name : Names) EXPECT_NE(Scanned->FindLink(Name, nullptr), nullptr) << R.Name;
  }
}

// Rows and fields read without a class find or make their link by one search, whose place the
// new link then takes; the links end as finding each name and attaching a new link one by one
// (a search of its own for every link) leaves them: the same names and ids in the same order. A
// second row of a name in one element is left out (its link made by that element keeps its name);
// a link the item held before takes the name of the row read into it.
TEST_F(Items, LinksReadWithoutAClassEndAsLinksFoundOrAttachedOneByOne) {
  struct TElementRow {
    bool Field;
    std::string Name, Id;
  };
  struct Row {
    const char* Name;
    std::vector<std::vector<TElementRow>> Reads;  // each read into the same item, in turn
  };
  auto Rows = [](std::initializer_list<const char*> Names) {
    std::vector<TElementRow> Result;
    for (const char* N : Names) Result.push_back({false, N, ""});
    return Result;
  };
  std::vector<Row> Cases = {
      {"in_order", {Rows({"a", "b", "c", "Label2.Caption", "Label10.Caption"})}},
      {"reversed", {Rows({"z", "y", "x", "b", "a"})}},
      {"same_names_in_other_cases", {Rows({"Hint", "b", "hint", "a", "HINT", "\u00E4", "A", "b"})}},
      {"fields_and_rows", {{{true, "Tag", ""}, {false, "Caption", ""}, {true, "caption", ""}, {false, "Hint", ""}, {true, "A", ""}}}},
      {"renamed_ids",
       {{{false, "About", "Caption"}, {false, "Same", "Same"}, {false, "Caption", ""}, {false, "B", "About"},
         {false, "Zed", ""}, {false, "Other", "Zed"}}}},
      {"ids_that_sort_elsewhere_than_names",
       {Rows({"a", "m", "z"}), {{false, "b", "y"}, {false, "n", "c"}, {true, "d", ""}, {false, "o", "o"}}}},
      {"read_again_into_the_links",
       {Rows({"b", "d", "f"}), Rows({"a", "b", "c", "D", "e", "f", "g"}), Rows({"g", "A", "h"})}},
  };
  Row Many{"many_shuffled_read_twice", {{}, {}}};
  for (int I = 0; I < 400; ++I) Many.Reads[0].push_back({false, "Label" + std::to_string(I * 7919 % 400) + ".Caption", ""});
  for (int I = 0; I < 400; ++I) Many.Reads[1].push_back({I % 3 == 0, "label" + std::to_string(I * 37 % 450) + ".caption", ""});
  Cases.push_back(std::move(Many));
  for (const Row& C : Cases) {
    auto Read = MakeElement();
    auto Plain = MakeElement();
    for (TItemsTestElement* Item : {Read.get(), Plain.get()}) Item->SetName(u"Button1");
    for (const auto& Elements : C.Reads) {
      std::vector<const TLink*> MadeHere;
      AnsiString Xml = "<e name=\"Button1\">";
      for (const TElementRow& E : Elements) {
        const WideString Name = Utf8ToWide(E.Name), Id = Utf8ToWide(E.Id);
        Xml += std::string(E.Field ? "<field" : "<row") + " name=\"" + E.Name + "\"" +
               (E.Id.empty() ? "" : " id=\"" + E.Id + "\"") + "/>";
        const WideString& Key = Id.empty() ? Name : Id;
        if (TLink* Found = Plain->FindLink(Key, nullptr)) {
          if (std::find(MadeHere.begin(), MadeHere.end(), Found) == MadeHere.end()) Found->SetName(Name);
          continue;
        }
        auto Link = QlCreate<TStringLink>();
        if (!Id.empty() && Id != Name) Link->SetName(Id);
        Link->SetName(Name);
        Link->SetParent(Plain.get());
        Link->SetClassStored(true);
        MadeHere.push_back(Link.release());  // the item holds it now
      }
      Read->ReadFromTag(*testdoc::LoadXmlText(Xml + "</e>")->Root());
    }
    ASSERT_EQ(Read->GetLinkCount(), Plain->GetLinkCount()) << C.Name;
    for (int I = 0; I < Plain->GetLinkCount(); ++I) {
      const TLink* Expected = Plain->GetLink(I);
      const TLink* Got = Read->GetLink(I);
      EXPECT_EQ(Got->GetName(), Expected->GetName()) << C.Name << " " << I;
      EXPECT_EQ(Got->GetId(), Expected->GetId()) << C.Name << " " << I;
      EXPECT_EQ(Read->FindLink(Expected->GetName(), nullptr), Got) << C.Name << " " << I;
    }
  }
}

// Links added while keys are kept wait out of order and are sorted in when the list is next read
// by place; whatever happens meanwhile (look-ups, duplicates, reads, renames, links leaving), the
// list ends as adding the links one by one leaves it.
TEST_F(Items, LinksAddedInAKeyScopeEndInTheOrderOfLinksAddedOneByOne) {
  // "+N" attaches a new link N (duplicates stay), "?N" finds or creates N, "#" reads the list by
  // place, "-N" frees the link found for N, "N>M" renames the link found for N.
  struct Row {
    const char* Name;
    std::vector<std::string> Steps;
  };
  std::vector<Row> Rows = {
      {"in_order", {"+a", "+b", "+c", "?d", "?b"}},
      {"reversed", {"?e", "?d", "?c", "?b", "?a", "?c"}},
      {"numbers_in_table_order", {"?1", "?2", "?9", "?10", "?11", "?100", "?20", "?3", "?10"}},
      {"duplicates_sorted_and_waiting", {"+b", "+Hint", "+a", "+hint", "+HINT", "+a", "+A", "?hint"}},
      {"read_by_place_between", {"?m", "?c", "#", "?x", "?b", "#", "?a", "?c"}},
      {"renamed_while_waiting", {"?m", "?c", "?b", "b>z", "?a", "c>A", "#"}},
      {"freed_while_waiting", {"?m", "?c", "?b", "-c", "?a", "-m", "?c"}},
      {"decomposed_and_composed", {"?z", "?e\xCC\x81", "?\xC3\xA9", "+\xC3\xA9", "?e"}},
      // Names apart only by control characters the collation ignores.
      {"control_characters", {"?ab", "?a\bb", "?\x1b[0m", "?[0m", "+a\bb", "?AB", "#", "?[0m\x1b", "?a\bb"}},
      // Punctuation and spaces, names equal under the collation in other cases or through an
      // ignorable unit (a zero-width space) or a full-width letter.
      {"punctuation_and_equal_names",
       {"?x", "?a_b", "?a.b", "?a-b", "?a b", "?A.B", "+a.B", "?a\xE2\x80\x8B.b", "?_a", "?~", "?a~", "?a__b", "#",
        "?a.b", "?A_B", "?\xEF\xBC\xA1.b", "+A_b", "?a. b", "?a.b ", "?a.b", "#"}},
  };
  // A scan's many links: numbers in a shuffled order, names alike in their first characters,
  // names the collator keys among them, duplicates in other cases, each name met twice.
  Row Many{"many_shuffled", {}};
  for (int Round = 0; Round < 2; ++Round) {
    for (int I = 0; I < 600; ++I) Many.Steps.push_back("?" + std::to_string(I * 7919 % 600));
    for (int I = 0; I < 300; ++I) Many.Steps.push_back("?Label" + std::to_string(I * 37 % 300) + ".Caption");
    for (int I = 0; I < 40; ++I) Many.Steps.push_back("?\xC3\xA4" + std::to_string(I * 13 % 40));
    if (Round == 0)
      Many.Steps.insert(Many.Steps.end(), {"+label17.caption", "+LABEL17.CAPTION", "?label17.CAPTION", "+5", "+\xC3\x84" "7", "#"});
  }
  Rows.push_back(std::move(Many));
  // Many short names, and letters met again in the other case while both wait: equal short keys.
  Row Short{"many_short_alike", {}};
  for (int I = 0; I < 300; ++I) Short.Steps.push_back("?" + std::to_string(I * 7 % 300));
  for (char C = 'a'; C <= 't'; ++C) Short.Steps.insert(Short.Steps.end(), {std::string("?") + C, "?" + std::to_string(1000 + C)});
  for (char C = 'A'; C <= 'T'; ++C) Short.Steps.push_back(std::string("+") + C);
  Short.Steps.push_back("#");
  Rows.push_back(std::move(Short));
  for (const Row& R : Rows) {
    auto Scoped = MakeElement();
    auto Plain = MakeElement();
    std::vector<std::vector<WideString>> ScopedReads, PlainReads;
    auto Run = [&](TItemsTestElement& Item, std::vector<std::vector<WideString>>& Reads) {
      for (const std::string& S : R.Steps) {
        const WideString Arg = Utf8ToWide(S.substr(1));
        if (S[0] == '+') {
          auto Link = QlCreate<TStringLink>();
          Link->SetName(Arg);
          Link->SetParent(&Item);
          Link.release();  // the item holds it now
        } else if (S[0] == '?') {
          TLink* Link = Item.FindOrCreateLink(Arg, &TStringLink::StaticClass());
          EXPECT_EQ(Item.FindLink(Arg, nullptr), Link) << R.Name << " " << S;
        } else if (S[0] == '#') {
          Reads.push_back(LinkNames(Item));
        } else if (S[0] == '-') {
          delete Item.FindLink(Arg, nullptr);
        } else {
          const size_t To = S.find('>');
          Item.FindLink(Utf8ToWide(S.substr(0, To)), nullptr)->SetName(Utf8ToWide(S.substr(To + 1)));
        }
      }
    };
    {
      TItem::TLinkKeyScope Keys(*Scoped);
      Run(*Scoped, ScopedReads);
    }
    Run(*Plain, PlainReads);
    EXPECT_EQ(LinkNames(*Scoped), LinkNames(*Plain)) << R.Name;
    EXPECT_EQ(ScopedReads, PlainReads) << R.Name;
    for (int I = 0; I < Plain->GetLinkCount(); ++I) {
      const WideStringView Name = Plain->GetLink(I)->GetName();
      const TLink* Found = Scoped->FindLink(Name, nullptr);
      ASSERT_NE(Found, nullptr) << R.Name;
      EXPECT_EQ(Scoped->CompareNames(Found->GetName(), Name), 0) << R.Name;
      if (I > 0) {
        EXPECT_LE(Plain->CompareNames(Plain->GetLink(I - 1)->GetName(), Name), 0) << R.Name;
      }
    }
  }
}
