/*
 * Checks how stored objects are written to XML, read back, cloned, cast and created by class name.
 * TSample covers the usual value kinds; the smaller classes each bend one rule, such as a missing
 * Assign or a missing class entry. Save writes an object to memory and drops the declaration line,
 * Parse goes the other way and keeps the file alive beside its root, and most tests compare the
 * result of one of them. The tests at the end work on the process-wide class registry, which their
 * fixture empties before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "core/enum_names.h"
#include "core/ql_object.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

enum TSampleKind { skFirst, skSecond, skThird };
// The position of a name is the value of its enumerator, so this list and the enum must keep the
// same order. The flag names below follow the same rule, with the value as a bit number.
const TEnumNames SampleKindNames{"skFirst", "skSecond", "skThird"};
enum TSampleFlag { sfBold, sfItalic, sfUnderline };
const TEnumNames SampleFlagNames{"sfBold", "sfItalic", "sfUnderline"};

// A stored object with one value of each kind the dialect knows.
class TSample : public TQlXmlObject {
  QL_CLASS(TSample, TQlXmlObject)

 public:
  WideString Name;
  // The defaults of these fields are repeated in the write and read calls below. All three places
  // must agree, or a fresh object would write attributes, or an omitted one would come back with
  // another value.
  int64_t Count = 5;
  bool Enabled = true;
  bool Hidden = false;
  double Ratio = 1.5;
  TSampleKind Kind = skSecond;
  uint64_t Flags = SetBit(sfBold);
  std::vector<WideString> Lines;

  WideString GetElementName() const override { return u"sample"; }
  // Attributes added here come out ahead of those from WriteAttributes: the saved text has name
  // before count.
  void AddAttributes(TQlXmlAttributes& A) const override {
    TQlXmlObject::AddAttributes(A);
    A.WriteString(u"name", Name, true, u"");
  }
  void WriteAttributes(TQlXmlAttributes& A) const override {
    TQlXmlObject::WriteAttributes(A);
    // The last argument is the default; a value equal to it is left out of the element.
    A.WriteInteger(u"count", Count, true, 5);
    A.WriteBoolean(u"enabled", Enabled, true, true);
    A.WriteBoolean(u"hidden", Hidden, true, false);
    A.WriteFloat(u"ratio", Ratio, true, 1.5);
    A.WriteEnum(u"kind", &SampleKindNames, Kind, true, skSecond);
    // The set is stored as text, so its default has to be turned into text by the same function
    // for the two to match.
    A.WriteString(u"flags", AsciiToWide(SampleFlagNames.SetToText(Flags)), true,
                  AsciiToWide(SampleFlagNames.SetToText(SetBit(sfBold))));
  }
  void WriteChildren(TQlXmlFile& F) const override {
    TQlXmlObject::WriteChildren(F);
    WriteWideStringListElement(F, u"lines", Lines);
  }
  // Sets the attributes one by one, falling back to the default for those that are absent, so
  // nothing from an earlier load stays in them. Lines is the exception: without a lines element it
  // keeps its contents.
  void ReadFromTag(const TQlXmlTag& Tag) override {
    TQlXmlObject::ReadFromTag(Tag);
    const TQlXmlAttributes& A = Tag.Attributes();
    Name = A.ReadString(u"name", u"");
    Count = A.ReadInteger(u"count", 5);
    Enabled = A.ReadBoolean(u"enabled", true);
    Hidden = A.ReadBoolean(u"hidden", false);
    Ratio = A.ReadFloat(u"ratio", 1.5);
    Kind = A.ReadEnumValue(u"kind", SampleKindNames, skSecond);
    // Starts at the default, which stays in place when the attribute is absent.
    uint64_t Set = SetBit(sfBold);
    if (const TQlXmlAttribute* F = A.Find(u"flags")) SampleFlagNames.TextToSet(WideToUtf8(F->GetValue()), Set);
    Flags = Set;
    ReadWideStringListElement(Tag, u"lines", Lines);
  }
  // Clone depends on this: a field missing here would come back with its default in a copy.
  void Assign(const TQlObject& Source) override {
    TQlXmlObject::Assign(Source);
    if (const auto* S = dynamic_cast<const TSample*>(&Source)) {
      Name = S->Name, Count = S->Count, Enabled = S->Enabled, Hidden = S->Hidden, Ratio = S->Ratio;
      Kind = S->Kind, Flags = S->Flags, Lines = S->Lines;
    }
  }
  bool Equals(const TQlObject& Obj) const override {
    const auto* S = dynamic_cast<const TSample*>(&Obj);
    // S is tested before its fields are read, as the cast gives null for an object of another
    // class. A new field belongs here too, since IsDefault and the round-trip checks rely on this
    // comparison.
    return TQlXmlObject::Equals(Obj) && S && Name == S->Name && Count == S->Count && Enabled == S->Enabled && Hidden == S->Hidden &&
           Ratio == S->Ratio && Kind == S->Kind && Flags == S->Flags && Lines == S->Lines;
  }
};

// Does not override Assign: its clone is a default instance.
class TNoAssign : public TQlXmlObject {
  QL_CLASS(TNoAssign, TQlXmlObject)

 public:
  int Value = 0;
  // Lets IsDefault notice a changed Value, although Assign does not carry it over.
  bool Equals(const TQlObject& Obj) const override {
    const auto* O = dynamic_cast<const TNoAssign*>(&Obj);
    return O && O->Value == Value;
  }
};

// Forgot its QL_CLASS: creating "the same class" would make a TSample.
class TForgotClass : public TSample {};

class TKindObject : public TQlXmlObject {
  QL_CLASS(TKindObject, TQlXmlObject)

 public:
  int Kind = ekMultiLine;
  WideString Value;
  // Returns a plain field, so one class can go through the element kinds in a table.
  int GetElementKind() const override { return Kind; }
  WideString GetElementName() const override { return u"k"; }
  void WriteAttributes(TQlXmlAttributes& A) const override { A.WriteString(u"v", Value, true, u""); }
  void WriteChildren(TQlXmlFile& F) const override {
    // The child follows the layout of its parent: on a line of its own for a multi-line element,
    // inline otherwise.
    if (!Value.empty()) F.WriteStringElement(u"c", Value, Kind == ekMultiLine);
  }
};

class TAbstractThing : public TQlObject {
  QL_ABSTRACT_CLASS(TAbstractThing, TQlObject)

 public:
  // Being pure, this keeps the class from being instantiated; it can be registered by name but not
  // created.
  virtual void Run() = 0;
};

class TThrowingReader : public TQlXmlObject {
  QL_CLASS(TThrowingReader, TQlXmlObject)

 public:
  // Lets a test see whether an error raised while reading reaches the caller of LoadFromXml.
  void ReadFromTag(const TQlXmlTag&) override { throw EConvertError(u"bad value"); }
};

// Writes one object through SaveToXml and gives the lines after the declaration (line ends as
// "\n").
std::string Save(const TQlXmlObject& Object, WideStringView Name = {}) {
  TMemoryStream Out;
  TQlXmlFile File;
  File.BeginWriteStream(Out);
  Object.SaveToXml(File, Name);
  File.EndWrite();
  std::string Text = Out.DataString();
  // Dropping the carriage returns lets the expected texts use "\n" alone.
  std::erase(Text, '\r');
  const size_t Eol = Text.find('\n');
  // Returns the whole text if there is no line end. An object that writes nothing leaves an empty
  // string after the declaration.
  return Eol == std::string::npos ? Text : Text.substr(Eol + 1);
}

// Root points into File, so the two are kept together and must be released together.
struct TParsed {
  TQlXmlFile File;
  const TQlXmlTag* Root = nullptr;
};

std::unique_ptr<TParsed> Parse(const std::string& Xml) {
  // Held on the heap, so the file stays at one address while the caller keeps the pointer to its
  // root.
  auto P = std::make_unique<TParsed>();
  TMemoryStream In(Xml);
  P->File.LoadFromStream(In);
  P->Root = P->File.Root();
  // An exception instead of an ASSERT, because ASSERT macros need a function returning void.
  if (!P->Root) throw std::runtime_error("no root element in " + Xml);  // an empty-element tag is never the root
  return P;
}

}  // namespace

TEST(StoredObject, DefaultsAreOmittedAndRoundTrip) {
  TSample Fresh;
  // The empty Lines list leaves no element behind either.
  EXPECT_EQ(Save(Fresh), "<sample>\n</sample>\n");
  EXPECT_TRUE(Fresh.IsDefault());

  TSample S;
  S.Name = u"n\u00e9";
  S.Count = -7;
  S.Enabled = false;
  S.Hidden = true;
  S.Ratio = 0.25;
  S.Kind = skThird;
  S.Flags = SetBit(sfItalic) | SetBit(sfUnderline);
  // Holds an empty string and characters that XML has to escape, two things a careless round trip
  // would lose.
  S.Lines = {u"a", u"", u"<&>"};
  EXPECT_FALSE(S.IsDefault());
  const std::string Xml = Save(S);
  EXPECT_NE(Xml.find("name=\"n\xc3\xa9\" count=\"-7\" enabled=\"0\" hidden=\"1\" ratio=\"0.25\" kind=\"skThird\" "
                     "flags=\"[sfItalic,sfUnderline]\""),
            std::string::npos)
      << Xml;
  EXPECT_NE(Xml.find("    <item></item>\n"), std::string::npos) << "empty strings are items too\n" << Xml;

  auto P = Parse(Xml);
  TSample Back;
  // An empty name means the given tag itself, not a child of it.
  Back.LoadFromXml(P->Root, u"");
  EXPECT_TRUE(Back.Equals(S));
}

// The readers fall back differently on bad values: integers read 0, Booleans and enumerations
// their default; absent attributes always read the default.
TEST(StoredObject, ReadersFallBackByTheirOwnRules) {
  struct Row {
    const char* Name;
    const char* Attributes;
    int64_t Count;
    bool Enabled;
    bool Hidden;
    TSampleKind Kind;
  };
  // The enumeration has the values 0 to 2, so "2" is read as skThird while "3" and "-1" fall back
  // to skSecond. "12x" gives 0 rather than 12 or the default 5, and 9000000000 does not fit in 32
  // bits. For the Booleans "0" and "1" count, while the words in the last row leave the defaults.
  const Row Rows[] = {
      {"all_absent", "", 5, true, false, skSecond},
      {"enum_by_name", "kind=\"skFirst\"", 5, true, false, skFirst},
      {"enum_name_any_case", "kind=\"SKTHIRD\"", 5, true, false, skThird},
      {"enum_by_number", "kind=\"2\"", 5, true, false, skThird},
      {"enum_number_too_big", "kind=\"3\"", 5, true, false, skSecond},
      {"enum_negative", "kind=\"-1\"", 5, true, false, skSecond},
      {"enum_unknown_name", "kind=\"foo\"", 5, true, false, skSecond},
      {"int_not_a_number", "count=\"12x\"", 0, true, false, skSecond},
      {"int_empty", "count=\"\"", 0, true, false, skSecond},
      {"int_64bit", "count=\"9000000000\"", 9000000000LL, true, false, skSecond},
      {"bool_zero", "enabled=\"0\"", 5, false, false, skSecond},
      {"bool_one", "hidden=\"1\"", 5, true, true, skSecond},
      {"bool_words_read_default", "enabled=\"false\" hidden=\"yes\"", 5, true, false, skSecond},
  };
  for (const Row& R : Rows) {
    // Written with a separate end tag because Parse raises when the element is an empty one.
    auto P = Parse(std::string("<sample ") + R.Attributes + "></sample>");
    TSample S;
    S.LoadFromTag(P->Root);
    EXPECT_EQ(S.Count, R.Count) << R.Name;
    EXPECT_EQ(S.Enabled, R.Enabled) << R.Name;
    EXPECT_EQ(S.Hidden, R.Hidden) << R.Name;
    EXPECT_EQ(S.Kind, R.Kind) << R.Name;
  }
  // A float that cannot be read raises instead of falling back.
  auto P = Parse("<sample ratio=\"1,5\"></sample>");
  TSample S;
  EXPECT_THROW(S.LoadFromTag(P->Root), EConvertError);
}

TEST(StoredObject, SetsAndStringListsReadBack) {
  auto P = Parse("<sample flags=\"[sfUnderline, sfBold]\"><lines><item>x</item><other>y</other></lines></sample>");
  TSample S;
  S.LoadFromTag(P->Root);
  // The names are in another order than the enum and have a space after the comma; neither matters
  // to the result.
  EXPECT_EQ(S.Flags, SetBit(sfUnderline) | SetBit(sfBold));
  EXPECT_EQ(S.Lines, (std::vector<WideString>{u"x", u"y"})) << "every child counts, whatever its name";

  // A missing list element leaves the list as it was.
  auto Q = Parse("<sample></sample>");
  S.Lines = {u"keep"};
  // Called directly, so the check covers this helper without the rest of ReadFromTag.
  ReadWideStringListElement(*Q->Root, u"lines", S.Lines);
  EXPECT_EQ(S.Lines, std::vector<WideString>{u"keep"});
}

TEST(StoredObject, ElementKinds) {
  struct Row {
    const char* Name;
    int Kind;
    const char16_t* Value;
    const char* Expected;
  };
  // The same object shows the layouts side by side: nothing at all, a tag closed in itself, a
  // child inline and a child on its own indented line. An ekEmpty element still carries its
  // attribute but leaves out the child.
  const Row Rows[] = {
      {"not_written", ekNotWritten, u"x", ""},
      {"empty_at_defaults", ekEmpty, u"", "<k/>\n"},
      {"empty_with_attribute", ekEmpty, u"x", "<k v=\"x\"/>\n"},
      {"one_line", ekOneLine, u"x", "<k v=\"x\"><c>x</c></k>\n"},
      {"multi_line", ekMultiLine, u"x", "<k v=\"x\">\n  <c>x</c>\n</k>\n"},
  };
  for (const Row& R : Rows) {
    TKindObject O;
    O.Kind = R.Kind;
    O.Value = R.Value;
    EXPECT_EQ(Save(O), R.Expected) << R.Name;
  }
  TQlXmlObject Base;
  EXPECT_EQ(Save(Base), "<object>\n</object>\n");
  // A name passed to SaveToXml takes the place of the one from GetElementName.
  EXPECT_EQ(Save(Base, u"other"), "<other>\n</other>\n");
}

TEST(StoredObject, LoadFromXmlFindsChildByExactName) {
  auto P = Parse("<root><Item count=\"1\"/><item count=\"2\"/><item count=\"3\"/></root>");
  TSample S;
  // No child has this name, so the object is not touched and Count is still the default 5.
  S.LoadFromXml(P->Root, u"missing");
  EXPECT_EQ(S.Count, 5);
  S.LoadFromXml(P->Root, u"item");
  EXPECT_EQ(S.Count, 2) << "first child, case-sensitive";
  // Null is accepted by both calls and changes nothing, so Count is still 2 from the load before.
  S.LoadFromXml(nullptr, u"item");
  S.LoadFromTag(nullptr);
  EXPECT_EQ(S.Count, 2);

  TThrowingReader T;
  EXPECT_THROW(T.LoadFromXml(P->Root, u""), EConvertError);
}

TEST(StoredObject, StringListElementCountsAndOmission) {
  std::vector<AnsiString> List;
  for (int I = 0; I < 45; ++I) List.push_back("d" + std::to_string(I));
  TMemoryStream Out;
  TQlXmlFile File;
  File.BeginWriteStream(Out);
  // The last argument limits how many strings are written: 40 of the 45 here, none for 0, no limit
  // for -1. An element without items is left out altogether.
  WriteStringListElement(File, u"recent", List, 40);
  WriteStringListElement(File, u"none", {}, -1);
  WriteStringListElement(File, u"zero", List, 0);
  WriteStringListElement(File, u"all", {"", "\xe9"}, -1);
  File.EndWrite();
  std::string Text = Out.DataString();
  std::erase(Text, '\r');
  size_t Items = 0;
  // Moving on by one character after a hit is enough to find the next tag and not the same one
  // again.
  for (size_t Pos = 0; (Pos = Text.find("<item>", Pos)) != std::string::npos; ++Pos) ++Items;
  // 40 from the limited list and 2 from the last one, where the empty string counts as an item.
  EXPECT_EQ(Items, 42u);
  EXPECT_NE(Text.find("<item>d39</item>"), std::string::npos);
  EXPECT_EQ(Text.find("<item>d40</item>"), std::string::npos);
  EXPECT_EQ(Text.find("none"), std::string::npos);
  EXPECT_EQ(Text.find("zero"), std::string::npos);
  EXPECT_NE(Text.find("<all>\n  <item></item>\n  <item>\xc3\xa9</item>\n</all>"), std::string::npos)
      << "8-bit strings are in the system code page";
}

TEST(StoredObject, DirectoryListKeepsExistingFolders) {
  const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "ql_objects_dirlist";
  std::filesystem::create_directories(Dir);
  const std::string Existing = Dir.string();
  // Three entries: the folder, a missing folder below it, and the folder again under another
  // element name.
  auto P = Parse("<o><dirs><item>" + Existing + "</item><item>" + Existing +
                 "/missing</item><x>" + Existing + "</x></dirs></o>");
  std::vector<AnsiString> List{"old"};
  ReadDirectoryListElement(*P->Root, u"dirs", List);
  // The missing folder is dropped, the repeated one is kept, and "old" is gone because the element
  // replaces the list.
  EXPECT_EQ(List, (std::vector<AnsiString>{Existing, Existing}));
  List = {"old"};
  // Without the element the list is left alone instead of being emptied.
  ReadDirectoryListElement(*P->Root, u"absent", List);
  EXPECT_EQ(List, std::vector<AnsiString>{"old"});
  std::filesystem::remove_all(Dir);
}

TEST(StoredObject, FontElement) {
  auto Write = [](const char16_t* Name, int Size) {
    TMemoryStream Out;
    TQlXmlFile File;
    File.BeginWriteStream(Out);
    // The last two arguments are the default size and name. An attribute appears only where the
    // font differs from them, but the element itself is written even when both match.
    WriteFontElement(File, Name, Size, u"font", 8, u"Tahoma");
    File.EndWrite();
    std::string Text = Out.DataString();
    std::erase(Text, '\r');
    return Text.substr(Text.find('\n') + 1);
  };
  EXPECT_EQ(Write(u"Tahoma", 8), "<font/>\n");
  EXPECT_EQ(Write(u"Arial", 10), "<font name=\"Arial\" size=\"10\"/>\n");
  EXPECT_EQ(Write(u"Tahoma", 9), "<font size=\"9\"/>\n");
}

TEST(StoredObject, CloneAndIsDefault) {
  TNoAssign N;
  N.Value = 3;
  auto C = N.Clone();
  ASSERT_NE(dynamic_cast<TNoAssign*>(C.get()), nullptr);
  EXPECT_EQ(static_cast<TNoAssign*>(C.get())->Value, 0) << "no Assign: a default instance";
  // IsDefault compares with a fresh instance through Equals, so the changed Value is noticed.
  EXPECT_FALSE(N.IsDefault());

  TSample S;
  S.Lines = {u"a"};
  auto Copy = QlCast<TSample>(S.Clone());
  EXPECT_TRUE(Copy->Equals(S));
  EXPECT_STREQ(Copy->ClassName(), "TSample");

  TQlObject Plain;
  EXPECT_TRUE(Plain.IsDefault()) << "base Equals is always true";

  TForgotClass Forgot;
  // TForgotClass reports the class entry it inherits from TSample, so the new object would be a
  // TSample. The call raises instead of returning the wrong type.
  EXPECT_THROW(Forgot.CreateOfSameClass(), EAssertionFailed);
  // The clone really is a TSample, so the cast raises rather than giving null.
  EXPECT_THROW(QlCast<TNoAssign>(S.Clone()), EInvalidCast);
}

// A cast remembers the last type it let through: an object of another type, even one that
// reports the same class (a subclass without its own class entry), is searched again.
TEST(StoredObject, CastAfterCastOfAnotherType) {
  struct TCase {
    const char* Name;
    // Makes a new object for each cast, because QlCast takes ownership of what it is given.
    std::function<std::unique_ptr<TQlObject>()> Make;
    bool IsForgot;
  };
  // The order matters: matching and other types alternate, so a cast that trusted the type
  // remembered from the row before would let the wrong object through. The second row is the
  // hardest, as it reports the same class entry as the first.
  const TCase Cases[] = {
      {"forgot", [] { return std::make_unique<TForgotClass>(); }, true},
      {"sample, same class entry", [] { return std::make_unique<TSample>(); }, false},
      {"forgot again", [] { return std::make_unique<TForgotClass>(); }, true},
      {"no assign", [] { return std::make_unique<TNoAssign>(); }, false},
      {"forgot once more", [] { return std::make_unique<TForgotClass>(); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.IsForgot)
      EXPECT_NE(QlCast<TForgotClass>(C.Make()), nullptr);
    else
      EXPECT_THROW(QlCast<TForgotClass>(C.Make()), EInvalidCast);
  }
  // A null pointer passes through; only an object of the wrong type raises.
  EXPECT_EQ(QlCast<TForgotClass>(nullptr), nullptr);
}

// Emptying the registry on both sides keeps these tests independent of the order in which they
// run.
class ClassRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetClassRegistry(); }
  void TearDown() override { ResetClassRegistry(); }
};

TEST_F(ClassRegistryTest, CreatesRegisteredClassesByName) {
  RegisterQlClass<TSample>();
  RegisterQlClass<TSample>();  // the same class again is no error
  auto Obj = TQlObject::CreateByClassName("TSample");
  ASSERT_NE(dynamic_cast<TSample*>(Obj.get()), nullptr);
  EXPECT_TRUE(Obj->IsDefault());
  // InheritsFrom follows the parent entries of the class, so an ancestor matches and an unrelated
  // class does not.
  EXPECT_TRUE(Obj->InheritsFrom(TQlXmlObject::StaticClass()));
  EXPECT_FALSE(Obj->InheritsFrom(TNoAssign::StaticClass()));
  EXPECT_EQ(ClassRegistry().Find("tsample"), nullptr) << "names are matched exactly";
}

TEST_F(ClassRegistryTest, UnknownDuplicateAndAbstractNamesRaise) {
  try {
    TQlObject::CreateByClassName("TNowhere");
    FAIL();
  } catch (const EClassNotFound& E) {
    EXPECT_EQ(E.Message(), u"Class TNowhere not found");
  }
  // Another class under a registered name is refused.
  static const TQlClass Impostor{"TSample", &TQlXmlObject::StaticClass(), &TQlClass::Make<TNoAssign>};
  // Registered first, so the other class meets a name already taken.
  RegisterQlClass<TSample>();
  EXPECT_THROW(ClassRegistry().Register(Impostor), EClassRegistration);
  // The refused registration leaves the first class in place.
  EXPECT_EQ(ClassRegistry().Find("TSample"), &TSample::StaticClass());

  // Registering an abstract class is accepted; creating it fails with EInvalidCast, which tells it
  // apart from an unknown name.
  RegisterQlClass<TAbstractThing>();
  EXPECT_THROW(TQlObject::CreateByClassName("TAbstractThing"), EInvalidCast);
}
