/*
 * Checks how the links of a document's items hold, write, read and share the values to be
 * translated. The fixture builds a document with a target and a node, and its helpers scan a
 * string into a link, write an object as XML text or load XML elements into a fresh node. A link
 * given a value while the document processes gets a row with a native and its translations; an
 * excluded one gets an own value instead. Several tests do the same work in two or more ways, sum
 * up each outcome in one string and require equal strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>

#include "core/fonts.h"
#include "core/latin1_units.h"
#include "core/pictures.h"
#include "core/pseudo_translation.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/items.h"
#include "document/language_index.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/object_pool.h"
#include "document/pool_batch.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"

using namespace ql;

namespace {

using TLinksTestNode = testdoc::TMemoryTestNode;

// With the data types it excludes and whether it localizes pictures set by the test.
class TLinksTestTarget : public testdoc::TMemoryTestTarget {
  QL_CLASS(TLinksTestTarget, testdoc::TMemoryTestTarget)

 public:
  // Classes are compared by address, so a class derived from the excluded one does not match, and
  // the nullptr default matches no real field class.
  bool ExcludesDataType(TFieldClass FieldClass) const override { return FieldClass == ExcludedClass; }
  bool LocalizesPictures() const override { return Pictures; }

  TFieldClass ExcludedClass = nullptr;
  bool Pictures = true;
};

// A parameter whose picture cannot be read, recording what the build writes back.
class TLinksTestParameter : public TParameter {
  QL_CLASS(TLinksTestParameter, TParameter)

 public:
  TColor GetAsColor() override { return Color; }
  int64_t GetAsInteger() override { return Integer; }
  // Throws in place of returning null, so that a picture link handling this parameter has to deal
  // with the exception itself; PicturesThatCannotBeRead depends on this.
  const TQlPicture* GetAsPicture() override { throw EInvalidGraphic(u"broken"); }
  WideString GetAsText() override { return Text; }
  void SetAsColor(TColor Value) override { Color = Value; }
  void SetAsInteger(int64_t Value) override { Integer = Value; }
  // The flag is kept apart from the pointer so that writing a null picture can be told from
  // writing none. The pointer is only stored and stays the caller's.
  void SetAsPicture(const TQlPicture* Value) override {
    PictureWritten = true;
    Picture = Value;
  }
  void SetAsText(const WideString& Value) override { Text = Value; }
  void SetHandled() override { Handled = true; }

  TColor Color = 0;
  int64_t Integer = 0;
  WideString Text;
  bool PictureWritten = false;
  const TQlPicture* Picture = nullptr;
  bool Handled = false;
};

// The element an object writes, without the XML declaration and with "\n" line ends.
AnsiString Write(const TQlXmlObject& Object) {
  // Goes through a whole write to a memory stream, because the writer puts the XML declaration
  // before the element. The text is then reduced to the element alone, which lets the tests
  // compare it with literals.
  TMemoryStream Stream;
  TQlXmlFile Writer;
  Writer.BeginWriteStream(Stream);
  Object.SaveToXml(Writer);
  Writer.EndWrite();
  AnsiString Text = Stream.DataString();
  // Relies on the declaration being there: the text is cut just after its closing "?>".
  Text.erase(0, Text.find("?>") + 2);
  // Dropping the carriage returns loses nothing of a value, since a value's own CR is written as
  // the code #C. Line breaks are trimmed at both ends only, so those between child elements stay
  // part of the comparison.
  AnsiString Result;
  for (char C : Text)
    if (C != '\r') Result += C;
  while (!Result.empty() && Result.front() == '\n') Result.erase(0, 1);
  while (!Result.empty() && Result.back() == '\n') Result.pop_back();
  return Result;
}

// A document with the languages de and fi (de selected), the target App and its node Form1.
class Links : public ::testing::Test {
 protected:
  // The resets come before the registrations so that a test does not depend on what an earlier one
  // registered. The document is made last, when the field and link classes its items work with are
  // known.
  void SetUp() override {
    ResetClassRegistry();
    ResetFieldFactory();
    ResetAllDataTypes();
    RegisterFieldClasses();
    FillAllDataTypes();
    RegisterLinkClasses();
    NewDocument({"de", "fi"});
  }

  // A new document of these languages (the first selected), its target App and node Form1.
  void NewDocument(std::initializer_list<const char*> Languages) {
    // Assigning replaces the document held before, so a test that wants a second one closes the
    // first itself. Target and Node are set anew here; pointers taken from the earlier document
    // must not be used afterwards.
    Document = QlCreate<TDocument>();
    for (const char* Language : Languages) Document->AddLanguageById(Language);
    // Languages are addressed by the order they were added in. With {"de", "fi"}, index 0 is de
    // and index 1 is fi, which is also what GetTranslation(0) and GetTranslation(1) mean in the
    // tests.
    Document->SwitchLanguage(0);
    // Released from its smart pointer because the document becomes the owner in SetDocument. The
    // same holds for a node and its target.
    Target = QlCreate<TLinksTestTarget>().release();
    Target->SetName(u"App");
    Target->SetDocument(Document.get());
    Node = NewNode(u"Form1");
  }

  void TearDown() override {
    // The document goes first, while the registries its objects were made from are still filled;
    // these are then emptied in the opposite order to SetUp.
    TDocument::Close(std::move(Document));
    ResetAllDataTypes();
    ResetFieldFactory();
    ResetClassRegistry();
  }

  // The result belongs to Target, so a test may simply leave it. One that needs the node gone
  // earlier, for instance to use its name again, deletes it or holds it in a unique_ptr that dies
  // before the document is closed.
  TLinksTestNode* NewNode(const WideString& Name) {
    auto* Result = QlCreate<TLinksTestNode>().release();
    Result->SetName(Name);
    Result->SetParent(Target);
    return Result;
  }

  template <class L = TStringLink>
  L* Link(TItem& Item, const WideString& Name) {
    // The cast is unchecked. A name that already has a link on the item must therefore be asked
    // for with that link's class.
    return static_cast<L*>(Item.FindOrCreateLink(Name, &L::StaticClass()));
  }

  // What a scan does with one string it finds.
  TStringLink* Scan(TItem& Item, const WideString& Name, const WideString& Native) {
    // The processing state is what makes SetStringLink give the link a row; outside it a native
    // stays a local value. The new row has the status rsNew, written as status="0", which is why
    // many expected elements carry that attribute.
    Document->SetState(dsProcessing);
    TStringLink* Result = Item.SetStringLink(Name, Native);
    Document->SetState(dsIdle);
    return Result;
  }

  // Reads the link elements into a fresh node, as loading a project does; the node's links.
  TLinksTestNode* Load(const AnsiString& Elements) {
    // Wrapping the elements in a node element gives the reader one root whose children are the
    // rows, so a case may hold several of them.
    auto File = testdoc::LoadXmlText("<node name=\"Loaded\">" + Elements + "</node>");
    TLinksTestNode* Loaded = NewNode(u"Loaded");
    // Cleared after the node was added and before the reading, so that GetModified afterwards
    // tells about the reading alone.
    Document->SetModified(false);
    Document->SetState(dsLoading);
    try {
      // The qualified call runs TItem's own reader even if the node class overrides it.
      Loaded->TItem::ReadFromTag(*File->Root());
    } catch (...) {
      // A failed load must not leave the document in the loading state or a half-read node named
      // "Loaded" behind, because ReadingBadInputFailsCleanly goes on to load more elements into
      // the same document.
      Document->SetState(dsIdle);
      delete Loaded;
      throw;
    }
    Document->SetState(dsIdle);
    return Loaded;
  }

  std::unique_ptr<TDocument> Document;
  TLinksTestTarget* Target = nullptr;  // owned by the document
  TLinksTestNode* Node = nullptr;      // owned by the target
};

// ---- writing ----------------------------------------------------------------------------------

TEST_F(Links, GoldenRowElements) {
  // Make builds the link, Xml is the exact text it must write. ReadBack is set only where reading
  // loses something on purpose, so that the second writing differs from the first.
  struct Case {
    const char* Name;
    std::function<TLink*()> Make;
    const char* Xml;
    const char* ReadBack = nullptr;  // what the element read back writes, when not Xml
  };
  const Case Cases[] = {
      {"native only: the element's text", [&] { return Scan(*Node, u"Caption", u"Hello"); },
       R"(<row name="Caption" status="0">Hello</row>)"},
      {"line breaks and # of a native",
       [&] { return Scan(*Node, u"Caption", u"a\r\nb#\tc"); },
       "<row name=\"Caption\" status=\"0\">a#C#Lb##\tc</row>"},
      {"translated: native and lang children",
       [&] {
         // The native has a bare LF, written as #L, and the translation has CR LF, written as #N.
         // Read back, #N takes the form of the native's break, so the translation then holds a
         // bare LF, and that too must be written as #N for the round trip to give the same text.
         TStringLink* L = Scan(*Node, u"Caption", u"One\nTwo");
         TTranslation* T = L->GetRow()->GetTranslation(0);
         T->GetValue()->SetText(u"Eins\r\nZwei");
         T->SetStatus(tsTranslated);
         return L;
       },
       "<row name=\"Caption\" status=\"0\">\n"
       "  <native>One#LTwo</native>\n"
       "  <lang id=\"de\" status=\"3\">Eins#NZwei</lang>\n"
       "</row>"},
      {"ready status, percent and comment",
       [&] {
         TStringLink* L = Scan(*Node, u"Caption", u"Hello");
         TTranslation* T = L->GetRow()->GetTranslation(1);
         T->GetValue()->SetText(u"Hei");
         // A lang element without a status reads as ready, so tsReady is left out of the element.
         // The percentage is written because it differs from 100, the value assumed when the
         // attribute is absent.
         T->SetStatus(tsReady);
         T->SetPercent(80);
         T->SetComment(u"fuzzy");
         return L;
       },
       "<row name=\"Caption\" status=\"0\">\n"
       "  <native>Hello</native>\n"
       "  <lang id=\"fi\" comment=\"fuzzy\" percent=\"80\">Hei</lang>\n"
       "</row>"},
      {"empty translation: an element with no text",
       [&] {
         TStringLink* L = Scan(*Node, u"Caption", u"Hello");
         // An empty text is set explicitly here, so the translation is written although there is
         // nothing to show. Reading cannot tell this from an absent text, hence the separate
         // ReadBack text without any lang element.
         TTranslation* T = L->GetRow()->GetTranslation(0);
         T->GetValue()->SetText(u"");
         T->SetStatus(tsTranslated);
         return L;
       },
       "<row name=\"Caption\" status=\"0\">\n"
       "  <native>Hello</native>\n"
       "  <lang id=\"de\" status=\"3\"></lang>\n"
       "</row>",
       // Read back, it is no translation, and "Not ready".
       R"(<row name="Caption" status="0">Hello</row>)"},
      {"hidden translation without value, comment without value",
       [&] {
         TStringLink* L = Scan(*Node, u"Caption", u"Hello");
         // Neither translation has a value; the comment and the hidden flag alone are enough to
         // have them written. Status 0 has to be spelled out, since leaving it away would make the
         // element read as ready.
         L->GetRow()->GetTranslation(0)->SetComment(u"later");
         L->GetRow()->GetTranslation(1)->SetHidden(true);
         return L;
       },
       "<row name=\"Caption\" status=\"0\">\n"
       "  <native>Hello</native>\n"
       "  <lang id=\"de\" comment=\"later\" status=\"0\"></lang>\n"
       "  <lang id=\"fi\" hidden=\"1\" status=\"0\"></lang>\n"
       "</row>"},
      {"pseudo-translation: empty element marked test",
       [&] {
         TStringLink* L = Scan(*Node, u"Caption", u"Hello");
         // The generated text is not stored, only the mark test="1". Reading makes the text again
         // from the native, so it cannot go out of step with it.
         L->GetRow()->GetTranslation(1)->MakeTest();
         return L;
       },
       "<row name=\"Caption\" status=\"0\">\n"
       "  <native>Hello</native>\n"
       "  <lang id=\"fi\" status=\"0\" test=\"1\"/>\n"
       "</row>"},
      {"row attributes as numbers",
       [&] {
         TStringLink* L = Scan(*Node, u"Caption", u"Hello");
         // Each setter is given a value other than the default, since defaults are not written.
         // Enumerations come out as their numbers, as with msNo, which is written as 2.
         TRow* R = L->GetRow();
         R->SetComment(u"note");
         R->SetMaxChars(10);
         R->SetMaxPixels(120);
         R->SetMessageString(msNo);
         R->SetEnabled(false);
         R->SetHidden(true);
         return L;
       },
       R"(<row name="Caption" comment="note" chars="10" pixels="120" messagestring="2" enabled="0" hidden="1" status="0">Hello</row>)"},
      {"changed native keeps the old one",
       [&] {
         TStringLink* L = Scan(*Node, u"Caption", u"One");
         // Changing the native of an existing row turns its status from new, 0, to changed, 3, and
         // keeps "One" as the old native. The row then needs child elements, although it has no
         // translation.
         L->GetRow()->GetNative()->SetText(u"Two");
         return L;
       },
       "<row name=\"Caption\" status=\"3\">\n"
       "  <native>Two</native>\n"
       "  <old>One</old>\n"
       "</row>"},
      {"excluded value: field element",
       [&] {
         // The context has to be excluded before the scan: the link then takes the text as its own
         // value, gets no row, and is written as a field element. The node read back has another
         // name, so there it is the field element itself that brings the own value about.
         Document->AddExcludedContext(u"App.Form1.Caption");
         return Scan(*Node, u"Caption", u"Hello");
       },
       R"(<field name="Caption">Hello</field>)"},
      {"typed link created by class names its class",
       [&] {
         // The typed setter makes a row only while the document processes, just as Scan does it
         // for strings.
         Document->SetState(dsProcessing);
         auto* L = Link<TIntegerLink>(*Node, u"Width");
         L->SetNative(75);
         // rsInUse is what a row without a status attribute reads as. Setting it keeps the
         // attribute out of the expected text.
         L->GetRow()->SetStatus(rsInUse);
         Document->SetState(dsIdle);
         return L;
       },
       R"(<row name="Width" class="TIntegerLink">75</row>)"},
      {"renamed link keeps its first name as id",
       [&] {
         TStringLink* L = Scan(*Node, u"Old", u"Hello");
         // The id stays "Old", the name the link was created with, and is written only because it
         // now differs from the name.
         L->SetName(u"New");
         L->GetRow()->SetStatus(rsInUse);
         return L;
       },
       R"(<row name="New" id="Old">Hello</row>)"},
      {"binary native: thumbnail, no data",
       [&] {
         Document->SetState(dsProcessing);
         auto* L = Link<TBinaryLink>(*Node, u"Data");
         // The length is passed along with the bytes. They come out as two hexadecimal digits
         // each, 01 02 FF as "0102FF", in the thumbnail attribute, and the element has no text.
         L->SetNative(AnsiString("\x01\x02\xFF", 3));
         L->GetRow()->SetStatus(rsInUse);
         Document->SetState(dsIdle);
         return L;
       },
       R"(<row name="Data" class="TBinaryLink" thumbnail="0102FF"></row>)"},
  };
  for (const auto& C : Cases) {
    // One case excludes a context, and the document is shared by all of them; without this the
    // later links named Caption would come out as field elements too.
    Document->ClearExcludedContexts();
    TLink* L = C.Make();
    ASSERT_NE(L, nullptr) << C.Name;
    EXPECT_EQ(Write(*L), C.Xml) << C.Name;
    // Reading the element back and writing it again gives the same text.
    TLinksTestNode* Loaded = Load(Write(*L));
    // Looked up by name without asking for a class, so that the class can be compared on its own
    // in the next check.
    TLink* Read = Loaded->FindLink(L->GetName(), nullptr);
    ASSERT_NE(Read, nullptr) << C.Name;
    EXPECT_EQ(Read->ClassType().Name, L->ClassType().Name) << C.Name;
    // (The id only finds a link at reading; a link read back takes the name as its id.)
    if (C.Name != std::string("renamed link keeps its first name as id")) {
      EXPECT_EQ(Write(*Read), C.ReadBack ? C.ReadBack : C.Xml) << C.Name << " (read back)";
    }
    // Both go at once, since the cases use the same names again. A Caption left on Node would be
    // found by the next scan, and its old native would turn the new row into a changed one.
    delete Loaded;
    delete L;
  }
}

TEST_F(Links, WritingChecksTheLink) {
  // A link without a parent, held by Owned for the length of the test. The cases change it in
  // turn: the first needs it still unattached, and the second gives it a name.
  TStringLink* Loose = QlCreate<TStringLink>().release();
  std::unique_ptr<TStringLink> Owned(Loose);
  struct Case {
    const char* Name;
    std::function<void()> Run;
    const char16_t* Message;
  };
  const Case Cases[] = {
      {"no parent", [&] { Loose->CheckNative(); }, u"TStringLink Parent is nil"},
      {"parent without node",
       [&] {
         TElement Element;
         Element.SetName(u"Lost");
         Loose->SetName(u"Caption");
         Loose->SetParent(&Element);
         try {
           Loose->CheckNative();
         } catch (...) {
           // Element is a local variable, while the link lives on until the test ends. The link
           // has to let go of it before the exception leaves the scope, or it would keep the
           // address of a destroyed parent.
           Loose->SetParent(nullptr);
           throw;
         }
       },
       u"Parent.Node is nil"},
      {"no native",
       [&] {
         // Created outside a scan and never given a value, so the link has no native to check.
         TStringLink* L = Link(*Node, u"Caption");
         L->CheckNative();
       },
       u"Native \"Caption\" has not been assigned"},
      {"empty name", [&] { Loose->SetName({}); }, u"TStringLink.Name can not be null"},
  };
  for (const auto& C : Cases) {
    try {
      C.Run();
      ADD_FAILURE() << C.Name;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.Name;
    }
  }
  // A link without value writes nothing at all, and the item leaves it out.
  EXPECT_EQ(Link(*Node, u"Caption")->GetElementKind(), ekNotWritten);
  // Gives the node one link worth writing, so the absence of Caption is seen in an output that is
  // not simply empty.
  Scan(*Node, u"Title", u"Hello");
  EXPECT_EQ(Write(*Node).find("Caption"), AnsiString::npos);
}

// ---- reading ----------------------------------------------------------------------------------

TEST_F(Links, ReadingRowElements) {
  // Fixes the way test translations are made for Finnish, so that the case about them can work out
  // the expected text with the same generator.
  Document->GetLanguage(1)->Test->TestType = ttPseudo;
  struct Case {
    const char* Name;
    const char* Xml;
    std::function<void(TLinksTestNode&)> Check;
  };
  // Throws when the link or its row is absent. The loop below catches that and reports it under
  // the case's name, so one wrong case does not stop the others.
  auto Row = [](TItem& Item, const char16_t* Name) -> TRow& {
    TLink* L = Item.FindLink(Name, nullptr);
    if (!L || !L->GetRow()) throw std::runtime_error("no row " + WideToUtf8(Name));
    return *L->GetRow();
  };
  auto Value = [&](TItem& Item, int Index) { return Row(Item, u"Caption").GetTranslation(Index)->GetValue()->GetText(); };
  // #N is a line break without a fixed form. In a native it reads as CR LF; in a translation it
  // copies the break its native uses. With the native "x#L#Cy" the translation "p#Nq" becomes p,
  // LF, CR, q, and with the native "xy", which has no break to copy, it becomes p, LF, q.
  const Case Cases[] = {
      {"#N in a native reads as CR LF", R"(<row name="Caption">a#Nb</row>)",
       [&](TLinksTestNode& N) { EXPECT_EQ(Row(N, u"Caption").GetNative()->GetText(), u"a\r\nb"); }},
      {"#N in a translation follows the native's LF",
       R"(<row name="Caption"><native>x#Ly</native><lang id="de">p#Nq</lang></row>)",
       [&](TLinksTestNode& N) { EXPECT_EQ(Value(N, 0), u"p\nq"); }},
      {"... CR LF", R"(<row name="Caption"><native>x#C#Ly#Lz</native><lang id="de">p#Nq</lang></row>)",
       [&](TLinksTestNode& N) { EXPECT_EQ(Value(N, 0), u"p\r\nq"); }},
      {"... LF CR", R"(<row name="Caption"><native>x#L#Cy</native><lang id="de">p#Nq</lang></row>)",
       [&](TLinksTestNode& N) { EXPECT_EQ(Value(N, 0), u"p\n\rq"); }},
      {"... CR", R"(<row name="Caption"><native>x#Cy</native><lang id="de">p#Nq</lang></row>)",
       [&](TLinksTestNode& N) { EXPECT_EQ(Value(N, 0), u"p\rq"); }},
      {"... a native without break gives LF", R"(<row name="Caption"><native>xy</native><lang id="de">p#Nq</lang></row>)",
       [&](TLinksTestNode& N) { EXPECT_EQ(Value(N, 0), u"p\nq"); }},
      {"lang without status is ready", R"(<row name="Caption"><native>x</native><lang id="de">p</lang></row>)",
       [&](TLinksTestNode& N) {
         const TTranslation* T = Row(N, u"Caption").GetTranslation(0);
         EXPECT_EQ(T->GetStatus(), tsReady);
         EXPECT_EQ(T->GetPercent(), 100);
         // The element names de alone, yet the row has a translation for fi as well; it is merely
         // empty. Code working with a row can therefore index by language without asking first.
         EXPECT_TRUE(Row(N, u"Caption").GetTranslation(1)->IsEmpty());
       }},
      {"status by number or value name, out of range as default",
       R"(<row name="Caption"><native>x</native><lang id="de" status="tsQAed">p</lang><lang id="fi" status="9">q</lang></row>)",
       [&](TLinksTestNode& N) {
         EXPECT_EQ(Row(N, u"Caption").GetTranslation(0)->GetStatus(), tsQAed);
         // 9 lies outside the enumeration and gives the default, ready; it is not cut to the
         // highest status.
         EXPECT_EQ(Row(N, u"Caption").GetTranslation(1)->GetStatus(), tsReady);
       }},
      {"unknown and empty language ids are skipped",
       R"(<row name="Caption"><native>x</native><lang id="xx">p</lang><lang>q</lang><lang id="DE">r</lang></row>)",
       [&](TLinksTestNode& N) { EXPECT_FALSE(Row(N, u"Caption").HasTranslationContent()); }},
      {"translation attributes",
       R"(<row name="Caption"><native>x</native><lang id="fi" comment="c" percent="300" hidden="1" status="1"/></row>)",
       [&](TLinksTestNode& N) {
         // Without any text the translation still keeps its attributes, because the comment and
         // the hidden flag count as content of their own.
         const TTranslation* T = Row(N, u"Caption").GetTranslation(1);
         EXPECT_EQ(T->GetComment(), u"c");
         EXPECT_EQ(T->GetPercent(), 255) << "a percentage is one byte";
         EXPECT_TRUE(T->GetHidden());
         EXPECT_EQ(T->GetStatus(), tsBestGuess);
         EXPECT_TRUE(T->GetValue()->GetText().empty());
       }},
      {"test translations are made again",
       R"(<row name="Caption"><native>Hello</native><lang id="fi" status="0" test="1">stale</lang></row>)",
       [&](TLinksTestNode& N) {
         const TTranslation* T = Row(N, u"Caption").GetTranslation(1);
         const TLanguage* Finnish = Document->GetLanguage(1);
         EXPECT_TRUE(T->GetTest());
         // The stored "stale" is thrown away: the text must equal what the generator makes of the
         // native "Hello" for the language's script.
         EXPECT_EQ(T->GetValue()->GetText(), Finnish->Test->MakeTestTranslation(u"Hello", Finnish->GetScript()));
       }},
      {"readonly 0 without enabled: disabled", R"(<row name="Caption" readonly="0">x</row>)",
       [&](TLinksTestNode& N) { EXPECT_FALSE(Row(N, u"Caption").GetEnabled()); }},
      {"readonly 1 without enabled: enabled", R"(<row name="Caption" readonly="1">x</row>)",
       [&](TLinksTestNode& N) { EXPECT_TRUE(Row(N, u"Caption").GetEnabled()); }},
      {"enabled wins over readonly", R"(<row name="Caption" enabled="0" readonly="1">x</row>)",
       [&](TLinksTestNode& N) { EXPECT_FALSE(Row(N, u"Caption").GetEnabled()); }},
      {"row attributes", R"(<row name="Caption" comment="n" chars="7" pixels="70" messagestring="1" hidden="1">x</row>)",
       [&](TLinksTestNode& N) {
         const TRow& R = Row(N, u"Caption");
         EXPECT_EQ(R.GetComment(), u"n");
         EXPECT_EQ(R.GetMaxChars(), 7);
         EXPECT_EQ(R.GetMaxPixels(), 70);
         EXPECT_EQ(R.GetMessageString(), msYes);
         EXPECT_TRUE(R.GetHidden());
         EXPECT_EQ(R.GetStatus(), rsInUse) << "a row without status is in use";
       }},
      {"changed row with old native", R"(<row name="Caption" status="3"><native>b</native><old>a</old></row>)",
       [&](TLinksTestNode& N) {
         const TRow& R = Row(N, u"Caption");
         EXPECT_EQ(R.GetStatus(), rsChanged);
         ASSERT_NE(R.GetOldNative(), nullptr);
         EXPECT_EQ(R.GetOldNative()->GetText(), u"a");
       }},
      {"property names the value in older files", R"(<row property="Caption" name="Label1">x</row>)",
       [&](TLinksTestNode& N) {
         // Both attributes are present, and property decides the link's name; "Label1" does not
         // name a link.
         ASSERT_EQ(N.GetLinkCount(), 1);
         EXPECT_EQ(N.GetLink(0)->GetName(), u"Caption");
       }},
      {"older layout: the id is the link's name", R"(<row id="X" name="Y">t</row><row class="TStringLink" id="Z">u</row>)",
       [&](TLinksTestNode& N) {
         // The id written ahead of the name makes the link X, and nothing is called Y. Compare the
         // element with name="New" first and id="Old" second in GoldenRowElements, which is found
         // again as New.
         ASSERT_EQ(N.GetLinkCount(), 2);
         EXPECT_EQ(Row(N, u"X").GetNative()->GetText(), u"t");
         EXPECT_EQ(Row(N, u"Z").GetNative()->GetText(), u"u");
         EXPECT_EQ(N.FindLink(u"Y", nullptr), nullptr);
       }},
      {"excluded marks the context", R"(<row name="Caption" excluded="1">x</row>)",
       [&](TLinksTestNode&) { EXPECT_TRUE(Document->IsExcludedContext(u"App.Loaded.Caption")); }},
      {"excluded on rows of every shape and on a field, the first of two counting",
       R"(<row name="Title" chars="5" excluded="1"><native>t</native><lang id="xx">u</lang></row>)"
       R"(<row name="Hint" excluded="0" excluded="1">y</row><row name="Tip" excluded="1" excluded="0">z</row>)"
       R"(<field name="Value" excluded="1">v</field>)",
       [&](TLinksTestNode&) {
         // A context is the path from the target through the node to the link, joined by dots. Of
         // an attribute given twice the first counts: Hint has 0 and then 1 and stays included,
         // Tip has 1 and then 0 and is excluded.
         EXPECT_TRUE(Document->IsExcludedContext(u"App.Loaded.Title"));
         EXPECT_FALSE(Document->IsExcludedContext(u"App.Loaded.Hint"));
         EXPECT_TRUE(Document->IsExcludedContext(u"App.Loaded.Tip"));
         EXPECT_TRUE(Document->IsExcludedContext(u"App.Loaded.Value"));
       }},
      {"own value of an excluded link", R"(<field name="Caption">a#Lb</field>)",
       [&](TLinksTestNode& N) {
         // The field element alone makes this an own value, with no row, and the codes for line
         // breaks are decoded in it as in a native.
         TLink* L = N.FindLink(u"Caption", nullptr);
         ASSERT_NE(L->GetOwnValue(), nullptr);
         EXPECT_EQ(L->GetRow(), nullptr);
         EXPECT_EQ(L->GetOwnValue()->GetText(), u"a\nb");
       }},
      {"binary thumbnail without text", R"(<row name="Data" class="TBinaryLink" thumbnail="0102...FF"/>)",
       [&](TLinksTestNode& N) {
         const TField* Native = Row(N, u"Data").GetNative();
         // The thumbnail is all that is known of the data here. It is enough for the field to
         // count as set and to have something to display.
         EXPECT_FALSE(Native->IsNull());
         EXPECT_EQ(Native->GetDisplayText(), u"0102...FF");
       }},
      {"typed values", R"(<row name="Color" class="TColorLink">clRed</row><row name="Style" class="TFontStyleLink">[fsBold]</row>)",
       [&](TLinksTestNode& N) {
         EXPECT_EQ(static_cast<TColorLink*>(N.FindLink(u"Color", nullptr))->GetNative(), clRed);
         EXPECT_EQ(static_cast<TFontStyleLink*>(N.FindLink(u"Style", nullptr))->GetValue(), TFontStyles{fsBold});
       }},
  };
  for (const auto& C : Cases) {
    // Some cases exclude contexts through the elements they load; these marks live in the document
    // and not in the node, so deleting the node does not remove them.
    Document->ClearExcludedContexts();
    // Stays null when Load throws, since Load has then freed the node itself. The delete below
    // does nothing in that case.
    TLinksTestNode* Loaded = nullptr;
    try {
      Loaded = Load(C.Xml);
      C.Check(*Loaded);
    } catch (const std::exception& E) {
      ADD_FAILURE() << C.Name << ": " << E.what();
    }
    EXPECT_FALSE(Document->GetModified()) << C.Name << ": loading stores values without notification";
    delete Loaded;
    // Deleting the node comes after the check and may count as a change, so the flag is cleared
    // for the next case.
    Document->SetModified(false);
  }
}

// While a project loads, rows are read by a faster path: each element's attributes in one pass,
// plain text values stored without their change protocol. Every case is read once so and once
// through the plain path (the document busy in an update, where the change protocol runs but
// notifies nobody), and the rows must come out the same; the translation attributes must also be
// what the look-ups by name give on the same element.
TEST_F(Links, LoadingReadsRowsAsThePlainPathDoes) {
  const AnsiString Long = "<row name=\"R\"><native>" + AnsiString(600, 'n') + "</native><lang id=\"de\">" +
                          AnsiString(300, 'a') + "</lang></row>";
  // Builds a long text from a short piece. The pieces may contain references, which stay undecoded
  // until the XML is read.
  const auto Repeat = [](const char* Piece, int Count) {
    AnsiString Text;
    for (int I = 0; I < Count; ++I) Text += Piece;
    return Text;
  };
  // One piece decodes to 11 units: c, a, f, é, a space, &, a space, <, b, > and a line feed. Forty
  // of them make 440 units, each below 0x100, so the decoded text is long and still fits one byte
  // a unit.
  const AnsiString Decoded = Repeat("caf\xC3\xA9 &amp; &lt;b&gt;\n", 40);
  // The German text has one reference before and one after the long part, 442 units in all. Its
  // last one, U+263A, takes it beyond Latin-1, whereas the native stays within it.
  const AnsiString LongDecoded = "<row name=\"R\"><native>" + Decoded + "</native><lang id=\"de\">&quot;" + Decoded +
                                 "&#x263A;</lang><lang id=\"fi\">" + Repeat("&apos;", 300) + "</lang></row>";
  // Puts codes at the end, at the start and in the middle of long texts. Such a text has to be
  // changed after decoding and cannot be kept as it was decoded.
  const AnsiString LongCoded = "<row name=\"R\"><native>" + Decoded + "#N" + "</native><lang id=\"de\">#L" + Decoded +
                               "</lang><lang id=\"fi\">" + Decoded + "##" + Decoded + "</lang></row>";
  // Decoded to 256, 257 and 258 units: on the stack and copied, the smallest in a block (514
  // bytes, just past the pool's largest), one more.
  const AnsiString AroundBlock = "<row name=\"R\"><native>" + AnsiString(251, 'n') + "&amp;" + "</native><lang id=\"de\">" +
                                 AnsiString(252, 'd') + "&amp;" + "</lang><lang id=\"fi\">" + AnsiString(253, 'f') +
                                 "&amp;" + "</lang></row>";
  // Beyond Latin-1: kept in UTF-16, where it was decoded.
  const AnsiString WideNative = "<row name=\"R\"><native>" + Decoded + "&#x263A;</native><lang id=\"de\">" + Decoded +
                                "</lang></row>";
  // The second native and the second German text begin with a digit of their own, so the summary
  // shows which of the two a path has kept.
  const AnsiString LongTwice = "<row name=\"R\"><native>" + Decoded + "</native><native>2" + Decoded +
                               "</native><lang id=\"de\">" + Decoded + "</lang><lang id=\"de\">3" + Decoded +
                               "</lang></row>";
  // DefaultMaxChars is set on the node before reading and cuts the values; 0 stands for no limit.
  const struct {
    const char* Name;
    int32_t DefaultMaxChars;
    const char* Xml;
  } Cases[] = {
      {"attributes in any order, unknown ones between",
       0, R"(<row x="1" name="R" chars="5" y="2" comment="c"><native>abc</native>)"
          R"(<lang status="2" z="3" id="fi" percent="40">def</lang><lang hidden="1" id="de"></lang></row>)"},
      {"languages out of order, unknown, empty, upper case and non-ASCII ids",
       0, "<row name=\"R\"><native>n</native><lang id=\"fi\">b</lang><lang id=\"xx\">c</lang><lang>d</lang>"
          "<lang id=\"DE\">e</lang><lang id=\"d\xC3\xA9\">f</lang><lang id=\"de\">a</lang></row>"},
      {"values cut to the node's maximum, also with codes",
       4, R"(<row name="R"><native>abcdefgh</native><lang id="de">#N#N#N#N#N</lang><lang id="fi">xyzxyzxyz</lang></row>)"},
      {"codes read against the native's line breaks", 0,
       R"(<row name="R"><native>a#Lb</native><lang id="de">c#Nd</lang><lang id="fi">##e</lang></row>)"},
      {"a native without elements", 3, R"(<row name="R" hidden="1" enabled="0">plain text</row>)"},
      {"status, percent and flags in every form", 0,
       R"(<row name="R" status="rsChanged" messagestring="msNo" readonly="0"><native>n</native>)"
       R"(<lang id="de" status="TSQAED" percent="abc" hidden="yes" test="0">a</lang>)"
       R"(<lang id="fi" status="-1" percent="-5" hidden="0" comment="">b</lang></row>)"},
      {"numbers out of range and signs", 0,
       R"(<row name="R" status="+2" chars="99999999999" pixels="-7" messagestring="9"><native>n</native>)"
       R"(<lang id="de" status="5" percent="256">a</lang><lang id="fi" status="6" percent="+7">b</lang></row>)"},
      {"numbers of nine digits and more, leading zeros, spaces and empty values", 0,
       R"(<row name="R" chars="007" pixels="999999999" status="0003" messagestring=""><native>n</native>)"
       R"(<lang id="de" percent="0000000255" status=" 1">a</lang><lang id="fi" percent="099" status="">b</lang></row>)"},
      {"numbers past the 32 bits of a row's limits", 0,
       R"(<row name="R" chars="2147483648" pixels="1000000000" status="2 "><native>n</native></row>)"},
      {"empty values with and without comment or hidden flag", 0,
       R"(<row name="R"><native>n</native><lang id="de" comment="later"/><lang id="fi"></lang></row>)"},
      {"test translations", 0, R"(<row name="R"><native>Hello</native><lang id="fi" test="1" status="0">old</lang></row>)"},
      {"old native and a second native element", 0,
       R"(<row name="R" status="3"><native>b</native><old>a</old><native>c</native><lang id="de">x</lang></row>)"},
      {"a long value", 0, Long.c_str()},
      // Long texts with references, decoded into blocks of their own that a loading row takes over.
      {"long decoded values", 0, LongDecoded.c_str()},
      {"long decoded values with codes", 0, LongCoded.c_str()},
      {"long decoded values cut to the node's maximum", 300, LongDecoded.c_str()},
      {"long decoded values around the size kept in a block of its own", 0, AroundBlock.c_str()},
      {"a second long native and translation", 0, LongTwice.c_str()},
      {"a long decoded native beyond Latin-1", 0, WideNative.c_str()},
  };
  Document->GetLanguage(1)->Test->TestType = ttPseudo;
  // Puts the native, the old native, the row's settings and its translations into one string. The
  // two paths can then be compared in a single check, and a failure shows the whole row on both
  // sides.
  const auto Describe = [](const TRow& R) {
    std::ostringstream Out;
    const auto Field = [&](const TField* F) {
      if (!F) return std::string("none");
      // A null field and one holding an empty text both give an empty string, so the prefix keeps
      // them apart.
      return (F->IsNull() ? std::string("null:") : std::string("value:")) + WideToUtf8(F->GetText());
    };
    Out << "native=" << Field(R.GetNative()) << " old=" << Field(R.GetOldNative()) << " comment="
        << WideToUtf8(R.GetComment()) << " chars=" << R.GetMaxChars() << " pixels=" << R.GetMaxPixels()
        << " msg=" << R.GetMessageString() << " enabled=" << R.GetEnabled() << " hidden=" << R.GetHidden()
        << " status=" << R.GetStatus();
    for (int I = 0; I < R.GetTranslationCount(); ++I) {
      const TTranslation* T = R.GetTranslation(I);
      // The percentage is one byte wide and would be streamed as a character without the
      // conversion to int.
      Out << " | " << I << ": " << Field(T->GetValue()) << " comment=" << WideToUtf8(T->GetComment())
          << " percent=" << int(T->GetPercent()) << " hidden=" << T->GetHidden() << " status=" << T->GetStatus()
          << " test=" << T->GetTest();
    }
    return Out.str();
  };
  for (const auto& C : Cases) {
    const AnsiString Xml = C.Xml;
    // Index 0 holds the outcome of the loading path, index 1 that of the plain one.
    std::string Read[2];
    for (int Plain = 0; Plain < 2; ++Plain) {
      auto File = testdoc::LoadXmlText("<node name=\"Loaded\">" + Xml + "</node>");
      // The pointer frees the node at the end of each pass, before its name is used again. Target,
      // its parent, must still be alive then.
      std::unique_ptr<TLinksTestNode> Loaded(NewNode(u"Loaded"));
      Loaded->SetDefaultMaxChars(C.DefaultMaxChars);
      // A long native the reader decoded into a block of its own: kept whole while loading (no
      // code, no cut), its units stay where they were decoded.
      const TQlXmlTag* FirstRow = File->Root()->FindChild(u"row");
      const TQlXmlTag* NativeTag = FirstRow ? FirstRow->FindChild(u"native") : nullptr;
      // The address has to be noted before the node is read, because the row may take the block
      // over from the tag. It stays null wherever the text is expected to be stored anew: on the
      // plain path, for short texts, with a maximum, or with a "#" in it.
      const WideChar* DecodedAt =
          !Plain && NativeTag && NativeTag->HasAdoptedText() && C.DefaultMaxChars == 0 &&
                  NativeTag->TextView().find(u'#') == WideStringView::npos
              ? NativeTag->TextView().data()
              : nullptr;
      // Also worked out ahead of the reading, while the tag's text can still be looked at.
      const bool DecodedLatin1 = DecodedAt && AllLatin1(DecodedAt, NativeTag->TextView().size());
      Document->SetState(Plain ? dsProcessing : dsLoading);
      if (Plain) Document->BeginUpdate(false);
      Loaded->TItem::ReadFromTag(*File->Root());
      if (Plain) Document->EndUpdate();
      Document->SetState(dsIdle);
      const TLink* L = Loaded->FindLink(u"R", nullptr);
      ASSERT_TRUE(L && L->GetRow()) << C.Name;
      Read[Plain] = Describe(*L->GetRow());
      if (DecodedAt) {
        const auto* Native = dynamic_cast<const TStringField*>(L->GetRow()->GetNative());
        ASSERT_TRUE(Native) << C.Name;
        // Units all below 0x100 go to a block of one byte a unit; any other text stays where it was decoded.
        const TCompactText::TUnits Units = Native->GetTextUnits();
        // Narrow is set when the text is held in one byte a unit. For a wider text, equal
        // addresses prove that the units were not copied.
        if (DecodedLatin1) EXPECT_TRUE(Units.Narrow) << C.Name;
        else EXPECT_EQ(Units.Wide, DecodedAt) << C.Name;
      }
      // The attribute checks below are made once, on the row from the loading path; the plain path
      // is covered by comparing the two summaries.
      if (Plain) continue;
      // The row and translation attributes as the look-ups by name read them.
      const TQlXmlTag* RowTag = File->Root()->FindChild(u"row");
      const TRow& Row = *L->GetRow();
      const TQlXmlAttributes& RowAttributes = RowTag->Attributes();
      // ReadInteger works in 64 bits and the row in 32. A value such as 2147483648 must end as
      // 2147483647 and not wrap round to a negative number.
      const auto Int32 = [](int64_t V) { return std::clamp<int64_t>(V, INT32_MIN, INT32_MAX); };
      EXPECT_EQ(Row.GetMaxChars(), Int32(RowAttributes.ReadInteger(u"chars", 0))) << C.Name;
      EXPECT_EQ(Row.GetMaxPixels(), Int32(RowAttributes.ReadInteger(u"pixels", 0))) << C.Name;
      EXPECT_EQ(Row.GetMessageString(), RowAttributes.ReadEnumValue(u"messagestring", MessageStringNames(), msAutomatic))
          << C.Name;
      EXPECT_EQ(Row.GetStatus(), RowAttributes.ReadEnumValue(u"status", RowStatusNames(), rsInUse)) << C.Name;
      // Each lang element is held against the translation of its language, so a case that names a
      // language twice has to give both elements the same attributes.
      for (const TQlXmlTag* Child : RowTag->Children()) {
        if (Child->Name() != u"lang") continue;
        const TQlXmlAttributes& A = Child->Attributes();
        const int Index = Document->IndexOfLanguage(A.ReadView(u"id"));
        // Elements without an id or with an unknown one have no translation to compare with; the
        // loading path must have passed over them as well.
        if (A.ReadView(u"id").empty() || Index < 0) continue;
        const TTranslation* T = L->GetRow()->GetTranslation(Index);
        EXPECT_EQ(T->GetComment(), A.ReadString(u"comment")) << C.Name;
        EXPECT_EQ(T->GetHidden(), A.ReadBoolean(u"hidden", false)) << C.Name;
        // The clamp mirrors the byte the percentage is stored in: -5 becomes 0 and 256 becomes
        // 255. An absent attribute means 100.
        EXPECT_EQ(T->GetPercent(), std::clamp<int64_t>(A.ReadInteger(u"percent", 100), 0, 255)) << C.Name;
        // An element without text holds no translation: "Not ready" unless a comment keeps a status.
        const bool NoText = !T->GetTest() && T->GetValue()->IsNull() && T->GetComment().empty();
        // A status given in the element is not enough by itself. With no text, no comment and no
        // test mark, the translation falls back to not ready whatever the attribute says.
        EXPECT_EQ(T->GetStatus(), NoText ? tsNotReady : A.ReadEnumValue(u"status", TranslationStatusNames(), tsReady))
            << C.Name;
        EXPECT_EQ(T->GetTest(), A.ReadBoolean(u"test", false)) << C.Name;
      }
    }
    EXPECT_EQ(Read[0], Read[1]) << C.Name;
  }
  // A code at every place of texts of several lengths (shorter than a block of eight units, one
  // block and more), and neighbours of "#" that are no code.
  for (const AnsiString Base : {"ab", "abcdefghi", "abcdefghijklmnopqrstu"}) {
    // The upper bound is included, so the code is tried before the first unit and after the last
    // one as well as between them. The three texts have 2, 9 and 21 units.
    for (size_t At = 0; At <= Base.size(); ++At) {
      AnsiString Text = Base;
      Text.insert(At, "#N");
      // The appended characters are U+2300, U+0123 and "$". "#" is 0x23, so the first has that
      // value in its high byte, the second in its low byte, and "$" is the next code, 0x24. A
      // search over several units at once must not take any of them for a "#".
      auto File = testdoc::LoadXmlText("<node name=\"Loaded\"><row name=\"R\">" + Text + "\xE2\x8C\x80\xC4\xA3$</row></node>");
      std::unique_ptr<TLinksTestNode> Loaded(NewNode(u"Loaded"));
      Document->SetState(dsLoading);
      Loaded->TItem::ReadFromTag(*File->Root());
      Document->SetState(dsIdle);
      WideString Expected = AsciiToWide(Base);
      // In a native #N reads as CR LF, whichever place it has in the text.
      Expected.insert(At, u"\r\n");
      EXPECT_EQ(Loaded->FindLink(u"R", nullptr)->GetRow()->GetNative()->GetText(), Expected + u"\u2300\u0123$")
          << Base << " " << At;
    }
  }
}

// The language index that rows are read with answers as the document's own look-up, for every
// id and every expected place, also once two languages have come to share an id.
// A row's first native text set while the document processes skips the change protocol; in
// every state the field, the row and the document must end as the protocol (the field reading
// its element) leaves them.
TEST_F(Links, NativeTextSetAsTheChangeProtocolSetsIt) {
  struct Case {
    const char* Name;
    uint8_t State;
    bool Updating;
    const char16_t* Before;  // the native's text before, or none
    int MaxChars;
  };
  const Case Cases[] = {
      {"processing, fresh native", dsProcessing, false, nullptr, 0},
      {"processing, fresh native cut to the node's maximum", dsProcessing, false, nullptr, 3},
      {"processing while updating", dsProcessing, true, nullptr, 0},
      {"processing, native set before", dsProcessing, false, u"Old", 0},
      {"processing, same native again", dsProcessing, false, u"Hello", 0},
      {"idle, fresh native", dsIdle, false, nullptr, 0},
      {"idle while updating", dsIdle, true, nullptr, 0},
      {"idle, native set before", dsIdle, false, u"Old", 0},
      {"loading, fresh native", dsLoading, false, nullptr, 0},
  };
  // One parsed element serves all the cases, as reading a field from it leaves it unchanged.
  auto File = testdoc::LoadXmlText("<native>Hello</native>");
  int Made = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Results[2];
    // Way 0 sets the text directly, way 1 lets the field read it from the element. Each way gets a
    // node of its own, since the first would otherwise leave a native behind for the second.
    for (int Way = 0; Way < 2; ++Way) {
      TLinksTestNode* Item = NewNode(u"N" + Utf8ToWide(std::to_string(++Made)));
      Item->SetDefaultMaxChars(C.MaxChars);
      // The row is always prepared in the processing state, in which links are given rows. The
      // state the case is about is set only after that.
      Document->SetState(dsProcessing);
      auto* L = Link(*Item, u"Caption");
      L->CreateRow();
      TRow* Row = L->GetRow();
      ASSERT_NE(Row, nullptr);
      if (C.Before) Row->GetNative()->SetText(C.Before);
      // Setting the earlier text may have moved the status, so it is put on a known value. A
      // change seen later then comes from the step being compared.
      Row->SetStatus(rsInUse);
      Document->SetState(C.State);
      if (C.Updating) Document->BeginUpdate(false);
      // The flag is cleared last, after the state and the update, so none of the preparation
      // counts as a modification.
      Document->SetModified(false);
      TField* Native = Row->GetNative();
      if (Way == 0) Native->SetText(u"Hello");
      else Native->ReadFromTag(*File->Root());
      // Taken while the state and the update are still in force: ending the update first could add
      // effects that do not belong to the step.
      Results[Way] = WideToUtf8(Native->GetText()) + (Native->IsNull() ? "|null" : "|set") +
                     (Document->GetModified() ? "|modified" : "|unmodified") + "|status " +
                     std::to_string(Row->GetStatus()) + "|old " +
                     (Row->GetOldNative() ? WideToUtf8(Row->GetOldNative()->GetText()) : std::string("none"));
      if (C.Updating) Document->EndUpdate();
      Document->SetState(dsIdle);
    }
    EXPECT_EQ(Results[0], Results[1]);
    // Equal results could still be equally wrong, so the text itself is looked at too. With a
    // maximum of 3 it must begin with "Hel", otherwise with the whole "Hello".
    EXPECT_EQ(Results[0].substr(0, C.MaxChars ? 3 : 5), C.MaxChars ? "Hel" : "Hello");
  }
}

// A link's first native text set with its node's exclusion checks taken once must leave the
// link, its row, the node and the document as SetNative leaves them, in every state; also while
// the thread cuts its blocks from a run, wherever the run's rest starts: blocks of sizes a
// multiple of the full alignment start on it, and every block goes back when the row is freed.
TEST_F(Links, FirstNativeSetAsSetNativeSetsIt) {
  // A case first changes settings of the document or the target, then the link, and only then sets
  // the native. OtherParent hands SetFirstNative checks that were made for Form1 although the link
  // belongs to another node.
  struct Case {
    const char* Name;
    uint8_t State;
    const char16_t* Native;
    std::function<void()> Settings;  // before the checks are taken
    std::function<void(TStringLink&)> Before;  // the link before its native is set
    bool OtherParent = false;  // the checks were taken for another node
  };
  // Switches the rule on with two characters. Under it "-.-" holds nothing worth translating,
  // whereas "-a-" has a letter among them.
  auto ExcludeChars = [&] {
    Document->UseExcludedChars = true;
    Document->ExcludedChars = u"-.";
  };
  const Case Cases[] = {
      {"processing, fresh link", dsProcessing, u"Hello", nullptr, nullptr},
      {"processing, cut to the node's maximum", dsProcessing, u"Hello world", nullptr, nullptr},
      {"processing, a text of two granules", dsProcessing, u"Four", nullptr, nullptr},
      {"processing, empty", dsProcessing, u"", nullptr, nullptr},
      {"idle, fresh link", dsIdle, u"Hello", nullptr, nullptr},
      {"loading, fresh link", dsLoading, u"Hello", nullptr, nullptr},
      {"closing, fresh link", dsClosing, u"Hello", nullptr, nullptr},
      {"excluded characters only", dsProcessing, u"-.-", ExcludeChars, nullptr},
      {"excluded characters among others", dsProcessing, u"-a-", ExcludeChars, nullptr},
      {"excluded characters, rule off", dsProcessing, u"-.-",
       [&] {
         ExcludeChars();
         Document->UseExcludedChars = false;
       },
       nullptr},
      {"control characters", dsProcessing, u"\t\x01", nullptr, nullptr},
      {"excluded native", dsProcessing, u"Cancel", [&] { Document->GetExcludedNatives().AddString(u"Cancel"); },
       nullptr},
      {"excluded context of the link", dsProcessing, u"Hello",
       [&] { Document->AddExcludedContext(u"App.N@.Caption"); }, nullptr},
      {"excluded context of another link", dsProcessing, u"Hello",
       [&] { Document->AddExcludedContext(u"App.Form1.Caption"); }, nullptr},
      {"text class excluded by the target", dsProcessing, u"Hello",
       [&] { Target->ExcludedClass = &TStringField::StaticClass(); }, nullptr},
      {"another class excluded by the target", dsProcessing, u"Hello",
       [&] { Target->ExcludedClass = &TColorField::StaticClass(); }, nullptr},
      {"row made before", dsProcessing, u"Hello", nullptr, [](TStringLink& L) { L.SetNative(u"Old"); }},
      {"own value made before (excluded then)", dsProcessing, u"Hello",
       [&] { Document->GetExcludedNatives().AddString(u"Old"); }, [](TStringLink& L) { L.SetNative(u"Old"); }},
      {"unused before", dsProcessing, u"Hello", nullptr,
       [](TStringLink& L) {
         // Scanning begins and ends without the link being met, which leaves it marked as unused.
         // The native under test is then set on such a link.
         L.SetNative(u"Old");
         L.BeginScan();
         L.EndScan();
       }},
      {"checks of another node", dsProcessing, u"Hello", nullptr, nullptr, true},
      // The excluded-text rule as the checks take it for units below 128, and past them.
      {"excluded characters with one past ASCII, only those", dsProcessing, u"-\u00e9.",
       [&] {
         // With é added to the list, the text "-é." consists of excluded characters only. The next
         // case has è instead, which is not in the list, so a check that lumps together what lies
         // past ASCII would show up.
         ExcludeChars();
         Document->ExcludedChars = u"-.\u00e9";
       },
       nullptr},
      {"excluded characters with one past ASCII, another past ASCII", dsProcessing, u"-\u00e8",
       [&] {
         ExcludeChars();
         Document->ExcludedChars = u"-.\u00e9";
       },
       nullptr},
      {"white space and control characters with excluded characters", dsProcessing, u" \t\x01\u00a0-", ExcludeChars,
       nullptr},
      {"white space not excluded", dsProcessing, u" -",
       [&] {
         ExcludeChars();
         Document->ExcludeWhiteSpaces = false;
       },
       nullptr},
      {"control characters not excluded", dsProcessing, u"\x7f-",
       [&] {
         ExcludeChars();
         Document->ExcludeControlChars = false;
       },
       nullptr},
      {"no excluded characters", dsProcessing, u" \t",
       [&] {
         ExcludeChars();
         Document->ExcludedChars.clear();
       },
       nullptr},
      {"a letter after excluded characters", dsProcessing, u"--.-a", ExcludeChars, nullptr},
  };
  // In a project of two languages, and of one (whose rows' one translation is made apart).
  for (const int Languages : {2, 1}) {
    SCOPED_TRACE(Languages == 1 ? "one language" : "two languages");
    if (Languages == 1) {
      // The document is closed before a new one is made, as its items must go while it still
      // exists. NewDocument then sets Target and Node to the new objects.
      TDocument::Close(std::move(Document));
      NewDocument({"de"});
    }
    // Kept because several cases replace or clear the characters; it is read from the document now
    // in use.
    const WideString DefaultChars = Document->ExcludedChars;
    int Made = 0;
    for (const Case& C : Cases) {
      SCOPED_TRACE(C.Name);
      // SetNative; SetFirstNative; SetFirstNative cutting from a run whose rest starts on the
      // full alignment, and half a granule past it.
      std::string Results[4];
      // Way 0 is the reference and the other three have to match it. The last two differ from way
      // 1 only in where their memory comes from.
      for (int Way = 0; Way < 4; ++Way) {
        SCOPED_TRACE(Way);
        // The settings belong to the document and the target, which all the rounds share, so each
        // round starts by taking back what the one before it changed.
        Document->ClearExcludedContexts();
        Document->GetExcludedNatives().RemoveAll();
        Document->UseExcludedChars = false;
        Document->ExcludedChars = DefaultChars;
        Document->ExcludeControlChars = Document->ExcludeWhiteSpaces = true;
        Target->ExcludedClass = nullptr;
        const WideString Number = Utf8ToWide(std::to_string(++Made));
        TLinksTestNode* Item = NewNode(u"N" + Number);
        // A maximum of 8 cuts "Hello world" to "Hello wo", while "Hello" passes unchanged.
        Item->SetDefaultMaxChars(8);
        if (C.Settings) {
          C.Settings();
          // A context names the node of this round.
          std::vector<WideString> Contexts;
          // The case table cannot know the node's name, so it writes N@ for it. In the third round
          // "App.N@.Caption" turns into "App.N3.Caption", while a context of Form1 stays as it is.
          // The list is copied first and only then cleared and filled again, so it is not changed
          // while being walked.
          for (const WideString& Context : Document->GetExcludedContexts()) {
            WideString Named = Context;
            if (const size_t At = Named.find(u"N@"); At != WideString::npos) Named.replace(At, 2, u"N" + Number);
            Contexts.push_back(Named);
          }
          Document->ClearExcludedContexts();
          for (const WideString& Context : Contexts) Document->AddExcludedContext(Context);
        }
        Document->SetState(dsProcessing);
        TStringLink* L = Item->AppendStringLink(u"Caption");
        if (C.Before) C.Before(*L);
        Document->SetState(C.State);
        Document->SetModified(false);
        // Taken after the settings are in place, since the checks hold what was true at this
        // moment; a later change of the exclusions would not be seen by them.
        const TLink::TExclusionChecks Checks =
            TLink::ExclusionChecksFor(C.OtherParent ? static_cast<TItem&>(*Node) : *Item, &TStringField::StaticClass());
        // Done for each way, so that the link is marked as met before its native arrives and an
        // unused mark from before does not tell the ways apart.
        L->MarkUsed();
        std::optional<TPoolAllocateBatch> Batch;
        void* Shift = nullptr;
        TPoolUsage Before;
        // Only a link that had neither row nor own value gives back the whole of what it is given
        // here; otherwise some of its blocks were there before the count was taken.
        const bool Fresh = !L->GetRow() && !L->GetOwnValue();
        if (Way >= 2) {
          Item->ReserveRows(4);  // the node's list does not grow meanwhile
          Batch.emplace();
          // Asks for enough room in advance, so that the row, its fields and its text are cut from
          // one run. Where no pool is used there is no run to prepare.
          ASSERT_TRUE(!PoolUsage().Pooled || PoolMakeRoom(1024));
          constexpr uintptr_t Full = alignof(std::max_align_t);
          // Where the full alignment is 16 and a pointer has 8 bytes, the rest starts at a
          // remainder of 0 or 8. If that is not the start wanted, one block of a pointer's size
          // moves it by 8 to the other.
          if (reinterpret_cast<uintptr_t>(pool_detail::Cutting.Next) % Full != (Way == 2 ? 0 : Full / 2))
            Shift = PoolAllocate(sizeof(void*));
          // Counted after the shifting block was taken, so that block is no part of the difference
          // looked at later.
          Before = PoolUsage();
        }
        if (Way == 0) L->SetNative(C.Native);
        else L->SetFirstNative(C.Native, Checks);
        Document->SetState(dsIdle);
        const TRow* Row = L->GetRow();
        if (Way >= 2 && Row) {
          const auto Aligned = [](const void* Block, size_t Size) {
            // A block whose size is no multiple of the full alignment cannot hold a type that
            // needs it, and passes. The others must start on that alignment.
            return Size % alignof(std::max_align_t) || reinterpret_cast<uintptr_t>(Block) % alignof(std::max_align_t) == 0;
          };
          EXPECT_TRUE(Aligned(Row, sizeof(TRow)));
          EXPECT_TRUE(Aligned(Row->GetNative(), sizeof(TStringField)));
          EXPECT_TRUE(Aligned(Row->GetTranslation(0)->GetValue(), sizeof(TStringField)));
          const auto* Native = static_cast<const TStringField*>(Row->GetNative());
          // An empty text has no units and is passed over, as there is no stored block to look at.
          if (const TCompactText::TUnits Units = Native->GetTextUnits(); Units.Size) {
            const char* Stored = Units.Narrow ? Units.Narrow : reinterpret_cast<const char*>(Units.Wide);
            // The units come after a head in their block, so the start of the block lies HeadBytes
            // before them.
            EXPECT_TRUE(Aligned(Stored - TCompactText::HeadBytes, TCompactText::BlockBytes(Native->GetText())));
          }
        }
        // Takes in what a caller can see: the native, the marks, the number of rows and the node
        // as it is written.
        Results[Way] = WideToUtf8(L->GetNative()) + (L->IsUnused() ? "|unused" : "|used") +
                       (L->GetOwnValue() ? "|own value" : "") + (Document->GetModified() ? "|modified" : "|unmodified") +
                       "|rows " + std::to_string(Item->GetRowCount()) + "|" + Write(*Item);
        // Each way has a node of its own: its name aside, the two must be written alike.
        const std::string NodeName = "name=\"N" + WideToUtf8(Number) + "\"";
        // The nodes are numbered through, so their names alone would make equal outcomes look
        // different.
        if (const size_t At = Results[Way].find(NodeName); At != std::string::npos) Results[Way].replace(At, NodeName.size(), "name=\"N\"");
        if (Row) {
          Results[Way] += "|status " + std::to_string(Row->GetStatus()) + "|translations " +
                          std::to_string(Row->GetTranslationCount()) + "|old " +
                          (Row->GetOldNative() ? WideToUtf8(Row->GetOldNative()->GetText()) : std::string("none")) +
                          (Row->GetNative()->IsNull() ? "|null" : "|set");
          // Each translation: its language, its value's class and its owner.
          for (int T = 0; T < Row->GetTranslationCount(); ++T) {
            // The written XML leaves out empty translations. They are therefore looked at one by
            // one, with their language, the class of their value and the pointers back to the
            // owner.
            const TTranslation* Translation = Row->GetTranslation(T);
            const TField* Value = Translation->GetValue();
            Results[Way] += "|language " + std::to_string(Translation->GetLanguageIndex()) +
                            (Translation->GetRow() == Row ? "" : " of another row") + " " +
                            (Value ? std::string(Value->ClassName()) : std::string("no value")) +
                            (Value && Value->GetTranslation() == Translation ? "" : " not owned");
          }
        }
        if (Way >= 2) {
          // What a fresh link was given goes back whole (a text it keeps itself, without a
          // row, goes with the link).
          if (Fresh) {
            // Freeing the value drops the row or own value, and clearing the local text drops what
            // a link without a row keeps itself. After both the number of live blocks has to be
            // back where it was.
            L->FreeValue();
            L->SetLocalText(WideStringView());
            if (Before.Pooled) {
              EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
            }
          }
          // Shift is null when the run already started where it was wanted. A block goes back with
          // the size it was taken with.
          PoolFree(Shift, sizeof(void*));
        }
      }
      EXPECT_EQ(Results[0], Results[1]);
      EXPECT_EQ(Results[0], Results[2]);
      EXPECT_EQ(Results[0], Results[3]);
    }
  }
}

// Links appended by the batch are the links AppendStringLink makes one after another: names,
// ids, classes, places, parent, and the document marked modified; with the item's link keys
// kept meanwhile, and with a name that SetName refuses. Also while the thread cuts its blocks
// from a run: each on the full alignment its size asks for, all given back when freed.
TEST_F(Links, AppendedTogetherAsAppendedOneByOne) {
  // Before lists the links made one by one in each of the ways, Names those added by the way being
  // compared. KeyScope holds the item's link keys meanwhile, and Fails says that an exception is
  // expected.
  struct Case {
    const char* Name;
    std::vector<WideString> Before, Names;
    bool KeyScope = false;
    bool Fails = false;
  };
  const Case Cases[] = {
      {"none", {}, {}},
      {"one into an empty item", {}, {u"a"}},
      {"many after links there", {u"A", u"b"}, {u"c", u"C1", u"d", u"e.f", u"\u00e9t\u00e9"}},
      {"long names", {}, {WideString(40, u'x'), WideString(41, u'x') + u"y"}},
      {"with the item's link keys kept", {u"a"}, {u"b", u"c"}, true},
      {"an empty name", {u"a"}, {u"b", u"", u"c"}, false, true},
  };
  int Made = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Results[3];
    for (int Way = 0; Way < 3; ++Way) {
      TLinksTestNode* Item = NewNode(u"A" + Utf8ToWide(std::to_string(++Made)));
      std::optional<TPoolAllocateBatch> Batch;
      void* Shift = nullptr;  // the run's rest starts half a granule past the full alignment
      // Way 2 repeats the batch with blocks cut from a run that starts off the full alignment, so
      // links that need it must skip ahead.
      if (Way == 2) {
        Batch.emplace();
        ASSERT_TRUE(!PoolUsage().Pooled || PoolMakeRoom(4096));
        if (reinterpret_cast<uintptr_t>(pool_detail::Cutting.Next) % alignof(std::max_align_t) == 0)
          Shift = PoolAllocate(sizeof(void*));
      }
      const TPoolUsage Before = PoolUsage();
      Document->SetState(dsProcessing);
      for (const WideString& Name : C.Before) Item->AppendStringLink(Name);
      Document->SetModified(false);
      std::string& R = Results[Way];
      {
        // Lives in an inner block so that the kept keys are gone before the links are looked up by
        // name and deleted.
        std::optional<TItem::TLinkKeyScope> Scope;
        if (C.KeyScope) Scope.emplace(*Item);
        // Filled with nullptr so that the entries a failed call did not reach can be recognized.
        // With the names b, an empty one and c, the loop gives link 0 and then throws, and the
        // batch must leave the same entries filled.
        std::vector<TStringLink*> Links(C.Names.size(), nullptr);
        try {
          if (Way == 0) {
            for (size_t I = 0; I < C.Names.size(); ++I) Links[I] = Item->AppendStringLink(C.Names[I]);
          } else {
            // The views point into the names of the case, which outlive the call.
            std::vector<WideStringView> Views(C.Names.begin(), C.Names.end());
            Item->AppendStringLinks(Views.data(), Views.size(), Links.data());
          }
        } catch (const Exception& E) {
          R += "failed: " + WideToUtf8(E.Message()) + "|";
        }
        for (size_t I = 0; I < Links.size(); ++I)
          if (Links[I]) R += std::to_string(I) + "=" + WideToUtf8(Links[I]->GetName()) + "|";
      }
      R += Document->GetModified() ? "modified|" : "unmodified|";
      for (int I = 0; I < Item->GetLinkCount(); ++I) {
        TLink* L = Item->GetLink(I);
        // The links are listed in the item's own order and each one is looked up by its name, so a
        // link put in the wrong place or missing from the look-up changes the string.
        R += WideToUtf8(L->GetName()) + "/" + WideToUtf8(L->GetId()) + "/" + L->ClassName() +
             (L->IsClassStored() ? "/stored" : "") + (L->GetParent() == Item ? "" : "/other parent") +
             (Item->FindLink(L->GetName(), nullptr) == L ? "" : "/not found") + "|";
      }
      // The size test stands in the loop condition, so nothing is checked if a link's size is no
      // multiple of the full alignment.
      for (int I = 0; I < Item->GetLinkCount() && sizeof(TStringLink) % alignof(std::max_align_t) == 0; ++I)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(Item->GetLink(I)) % alignof(std::max_align_t), 0u);
      // Each link leaves the item when freed.
      while (Item->GetLinkCount()) delete Item->GetLink(Item->GetLinkCount() - 1);
      if (Before.Pooled) {
        EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
      }
      PoolFree(Shift, sizeof(void*));
      Document->SetState(dsIdle);
    }
    EXPECT_EQ(Results[0], Results[1]);
    EXPECT_EQ(Results[0], Results[2]);
    // Guards the comparison itself: three ways that all failed, or that all accepted the empty
    // name, would be equal as well.
    EXPECT_EQ(Results[0].find("failed") != std::string::npos, C.Fails) << Results[0];
  }
}

TEST_F(Links, LanguageIndexFindsAsTheDocumentDoes) {
  Document->AddLanguageById("fr_FR");
  // Next to real ids there are ones that nearly match: another case, a prefix, one unit too many,
  // a unit past ASCII, and both an empty and a null view.
  const WideStringView Ids[] = {u"de", u"fi", u"fr_FR", u"DE", u"fr", u"fr_FRx", u"xx", u"", WideStringView(), u"d\u00E9", u"f"};
  for (int Round = 0; Round < 2; ++Round) {
    if (Round == 1) {  // the third language becomes a second "fi"
      Document->GetLanguage(2)->SetCountry("");
      Document->GetLanguage(2)->SetLanguage("fi");
      ASSERT_EQ(Document->GetLanguage(2)->GetId(), "fi");
    }
    // Made anew in each round, since it is built from the document's languages and their ids have
    // changed in between.
    const TLanguageIndex Index(*Document);
    // The hint is the place where the id is expected and must not influence the answer. There are
    // three languages, so -1, 3 and 4 lie outside the valid places.
    for (const WideStringView Id : Ids)
      for (int Hint = -1; Hint <= 4; ++Hint)
        EXPECT_EQ(Index.Find(Id, Hint), Document->IndexOfLanguage(Id)) << WideToUtf8(Id) << " " << Hint << " " << Round;
    // More made-up ids than it remembers, then the real ones again.
    for (int I = 0; I < 100; ++I) EXPECT_EQ(Index.Find(Utf8ToWide("x" + std::to_string(I)), I), -1);
    for (const WideStringView Id : Ids) EXPECT_EQ(Index.Find(Id, 0), Document->IndexOfLanguage(Id)) << WideToUtf8(Id);
  }
}

TEST_F(Links, ReadingBadInputFailsCleanly) {
  // The two failures differ: the first class is not registered at all, whereas the second one is
  // known but is a field and not a link.
  EXPECT_THROW(Load(R"(<row name="X" class="TNoSuchLink">x</row>)"), EClassNotFound);
  EXPECT_THROW(Load(R"(<row name="X" class="TStringField">x</row>)"), EInvalidCast);
  // A value that does not read says which row it is.
  try {
    // "12x" starts with a valid number, so reading only the leading digits would let it pass. The
    // message puts the row's context in front of the field's own error.
    Load(R"(<row name="X" class="TIntegerLink">12x</row>)");
    ADD_FAILURE() << "read";
  } catch (const EElementNotRead& E) {
    EXPECT_EQ(E.Message(), u"Row \"App.Loaded.X\" could not be read: '12x' is not a valid integer value");
  }
  // Rows of hostile sizes are read within their types.
  TLinksTestNode* Loaded = Load(R"(<row name="X" chars="99999999999" pixels="-99999999999">x</row>)");
  EXPECT_EQ(Loaded->FindLink(u"X", nullptr)->GetRow()->GetMaxChars(), 2147483647);
  EXPECT_EQ(Loaded->FindLink(u"X", nullptr)->GetRow()->GetMaxPixels(), -2147483647 - 1);
}

// ---- structure, scan marks and sharing --------------------------------------------------------

TEST_F(Links, NamesOrderAndContext) {
  // Added out of order and in mixed case. Compared by their codes, "b" would come after "B2" and
  // "A"; the expected order ignores the case.
  for (const char16_t* Name : {u"b", u"A", u"c", u"B2"}) Link(*Node, Name);
  std::vector<WideString> Names;
  for (int I = 0; I < Node->GetLinkCount(); ++I) Names.emplace_back(Node->GetLink(I)->GetName());
  EXPECT_EQ(Names, (std::vector<WideString>{u"A", u"b", u"B2", u"c"})) << "sorted without regard to case";
  EXPECT_EQ(Node->FindLink(u"B2", nullptr)->GetAttributeName(), u"b2");
  TLink* Renamed = Node->FindLink(u"A", nullptr);
  // The list is kept sorted, so a new name changes the link's index. An index must not be held
  // across a renaming; the pointer stays good, and so does the id.
  Renamed->SetName(u"z");
  EXPECT_EQ(Node->GetLink(Node->GetLinkCount() - 1), Renamed) << "renaming moves the link";
  EXPECT_EQ(Renamed->GetId(), u"A");
}

// A link's id apart from its name, its events and a string link's own text live apart from the
// link, together: setting or dropping any one in any order leaves the others as they were.
TEST_F(Links, IdEventsAndOwnTextStayApart) {
  enum TStep { Rename, NameBack, Event, NoEvent, Text, NoText, Copy };
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
  } Cases[] = {
      {"each set, then each dropped", {Rename, Event, Text, NameBack, NoEvent, NoText}},
      {"dropped in the order set", {Text, Rename, NoText, Event, NameBack, NoEvent}},
      {"the id kept while the rest goes", {Event, Rename, Text, NoEvent, NoText, Rename, Copy}},
      {"copied with each", {Text, Copy, Rename, Copy, Event, NoText, Copy}},
      {"nothing but a text", {Text, NoText, NoText, Text, Copy}},
  };
  int Made = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A fresh name for each case, which is at the same time the id the link must show after every
    // step.
    const WideString First = u"L" + Utf8ToWide(std::to_string(++Made));
    TStringLink* L = Link(*Node, First);
    // What the link must show.
    WideString Name = First, Own;
    bool Evented = false;
    int Calls = 0, Renames = 0;
    for (const TStep Step : C.Steps) {
      switch (Step) {
        case TStep::Rename:
          // The counter makes a repeated renaming a real change, as L1x1 is followed by L1x2.
          Name = First + u"x" + Utf8ToWide(std::to_string(++Renames));
          L->SetName(Name);
          break;
        case TStep::NameBack:
          // With its first name back, the link's id and name are equal again, and the id must
          // still be right without being stored apart.
          Name = First;
          L->SetName(Name);
          break;
        case TStep::Event:
          L->Events().OnChange = [&Calls](TQlObject*) { ++Calls; };
          Evented = true;
          break;
        case TStep::NoEvent:
          L->Events().OnChange = nullptr;
          Evented = false;
          break;
        case TStep::Text:
          Own = u"own " + Utf8ToWide(std::to_string(Renames));
          // The document is idle, so the text becomes the link's own and no row is made, as the
          // checks after each step confirm.
          L->SetNative(Own);
          break;
        case TStep::NoText:
          Own.clear();
          L->SetNative({});
          break;
        case TStep::Copy: {
          auto Copied = QlCreate<TStringLink>();
          // The copy has to bring along the own text, and an empty one when there is none,
          // whatever else the link holds at this time.
          Copied->Assign(*L);
          EXPECT_EQ(Copied->GetLocalText(), Own) << "copy after step " << Step;
          break;
        }
      }
      EXPECT_EQ(L->GetName(), Name) << "after step " << Step;
      EXPECT_EQ(L->GetId(), First) << "after step " << Step;
      EXPECT_EQ(Node->FindLink(Name, nullptr), L) << "after step " << Step;
      EXPECT_EQ(L->GetRow(), nullptr);
      EXPECT_EQ(L->GetLocalText(), Own) << "after step " << Step;
      EXPECT_EQ(L->GetNative(), Own) << "after step " << Step;
      // Setting a text may have called the event already, so only the increase caused by Changed
      // is compared.
      const int Before = Calls;
      L->Changed();
      EXPECT_EQ(Calls, Before + (Evented ? 1 : 0)) << "after step " << Step;
    }
    delete L;
  }
}

TEST_F(Links, ScanMarks) {
  TStringLink* Kept = Scan(*Node, u"Kept", u"One");
  TStringLink* Gone = Scan(*Node, u"Gone", u"Two");
  Gone->GetRow()->GetNative()->SetText(u"Three");  // rsChanged with an old native
  Document->SetState(dsProcessing);
  Kept->BeginScan();
  Gone->BeginScan();
  // Only Kept is met between the beginning and the end of the scan, so only Gone may be marked as
  // unused.
  Node->SetStringLink(u"Kept", u"One");
  Kept->EndScan();
  Gone->EndScan();
  Document->SetState(dsIdle);
  // Being met again with the same text does not change the status: the row is still new.
  EXPECT_EQ(Kept->GetRow()->GetStatus(), rsNew);
  EXPECT_EQ(Gone->GetRow()->GetStatus(), rsUnused);
  EXPECT_NE(Gone->GetRow()->GetOldNative(), nullptr) << "the unused mark keeps the old native";
  EXPECT_FALSE(Gone->IsUnused());

  // Met again: in use.
  Gone->MarkUsed();
  EXPECT_EQ(Gone->GetRow()->GetStatus(), rsInUse);
  // Puts the status back behind the link's back. The link itself still counts as met, so the end
  // of the scan corrects the row to in use.
  Gone->GetRow()->SetStatusField(rsUnused);
  Gone->EndScan();
  EXPECT_EQ(Gone->GetRow()->GetStatus(), rsInUse);

  Gone->GetRow()->SetStatus(rsUnused);
  Kept->RemoveIfUnused();
  Gone->RemoveIfUnused();
  EXPECT_NE(Kept->GetRow(), nullptr);
  EXPECT_EQ(Gone->GetRow(), nullptr);
  // Called on both links, the removal took away only the row with the unused status, and the
  // node's count of rows follows.
  EXPECT_EQ(Node->GetRowCount(), 1);
}

TEST_F(Links, SharedRows) {
  TStringLink* Owner = Scan(*Node, u"Caption", u"Hello");
  TLinksTestNode* Other = NewNode(u"Form2");
  TStringLink* Borrower = Link(*Other, u"Caption");
  int Shares = 0;
  Borrower->Events().OnShare = [&](TQlObject*) { ++Shares; };
  Borrower->ShareWith(Owner);
  EXPECT_TRUE(Borrower->IsShared());
  EXPECT_EQ(Borrower->GetRow(), Owner->GetRow());
  // Counts the borrowers and not the owner, so a row used by two links has a count of 1.
  EXPECT_EQ(Owner->GetRow()->GetSharingLinkCount(), 1);
  EXPECT_EQ(Shares, 1);
  Borrower->ShareWith(Scan(*Node, u"Other", u"x"));
  EXPECT_EQ(Borrower->GetRow(), Owner->GetRow()) << "a link with a value shares nothing more";

  EXPECT_EQ(Write(*Other).find("<row"), AnsiString::npos) << "a shared link is not written";
  // The row belongs to the link that made it. A borrower only points to it, so it has to sign off
  // when destroyed and must not free it.
  delete Other;  // destroying the borrower leaves the row intact
  EXPECT_EQ(Owner->GetRow()->GetSharingLinkCount(), 0);
  EXPECT_EQ(Owner->GetRow()->GetNative()->GetText(), u"Hello");

  TStringLink* Scanned = Link(*NewNode(u"Form4"), u"Caption");
  Scanned->ShareRow(Owner->GetRow());
  // Starting a scan cuts the tie, as the link may be about to get a value of its own.
  Scanned->BeginScan();
  EXPECT_FALSE(Scanned->IsShared()) << "a rescan unshares";
  EXPECT_EQ(Owner->GetRow()->GetSharingLinkCount(), 0);
}

// Freeing a node frees every link, row, translation and value of it, whatever order its links
// were made in, and a link elsewhere that shares one of its rows is left unshared.
TEST_F(Links, FreeingANodeFreesAllItsRowsWhateverTheOrderOfItsLinks) {
  const struct {
    const char* Name;
    std::vector<WideString> Names;
    bool Share;
  } Cases[] = {
      {"in name order", {u"A", u"B", u"C", u"D", u"E", u"F"}, false},
      {"out of name order", {u"E", u"B", u"F", u"A", u"D", u"C"}, false},
      {"out of name order, rows shared inside and outside", {u"E", u"B", u"F", u"A", u"D", u"C"}, true},
  };
  for (const auto& C : Cases) {
    // Counted before either node exists; both are deleted before the comparison, so nothing of
    // them may remain.
    const TPoolUsage Before = PoolUsage();
    TLinksTestNode* Other = NewNode(u"Other");
    TStringLink* Outside = Link(*Other, u"Outside");
    TLinksTestNode* Freed = NewNode(u"Freed");
    for (const WideString& Name : C.Names)
      Scan(*Freed, Name, u"native " + Name)->GetRow()->GetTranslation(1)->SetComment(u"c");
    if (C.Share) {
      // One borrower sits in the node being freed and one outside it. The inner one may go before
      // or after its owner, and the outer one must not be left pointing to a freed row.
      Link(*Freed, u"Shared")->ShareWith(Freed->FindLink(u"F", nullptr));
      Outside->ShareWith(Freed->FindLink(u"B", nullptr));
      ASSERT_TRUE(Outside->IsShared()) << C.Name;
    }
    // The borrowing link adds no row, so the count equals the number of names in either case.
    EXPECT_EQ(Freed->GetRowCount(), static_cast<int>(C.Names.size())) << C.Name;
    delete Freed;
    EXPECT_FALSE(Outside->IsShared()) << C.Name;
    EXPECT_EQ(Outside->GetRow(), nullptr) << C.Name;
    delete Other;
    if (Before.Pooled) {
      EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks) << C.Name;
    }
  }
}

TEST_F(Links, TranslationState) {
  TStringLink* L = Scan(*Node, u"Caption", u"Hello");
  EXPECT_FALSE(L->IsTranslated());
  // Without a translation the link shows its native, which makes the two equal although nothing
  // has been translated.
  EXPECT_TRUE(L->IsSameAsNative());
  EXPECT_TRUE(L->NeedsTranslation());
  EXPECT_FALSE(L->HasTranslationData());
  TTranslation* German = L->GetRow()->GetTranslation(0);
  German->GetValue()->SetText(u"Hello");
  // A text equal to the native is still a translation; that is why this is asked separately from
  // IsSameAsNative.
  EXPECT_TRUE(L->IsTranslated());
  EXPECT_TRUE(L->IsSameAsNative());
  German->GetValue()->SetText(u"Hallo");
  EXPECT_FALSE(L->IsSameAsNative());
  EXPECT_EQ(L->GetDisplayText(), u"Hallo");
  EXPECT_EQ(L->GetLocalizedText(), u"Hallo");
  EXPECT_EQ(L->GetNative(), u"Hello");
  EXPECT_FALSE(L->BuildsTranslation()) << "only while building";
  Document->SetShowNatives(true);
  // While natives are shown, there is no language to translate into, so nothing is reported as
  // missing.
  EXPECT_FALSE(L->NeedsTranslation());
  Document->SetShowNatives(false);
  L->ClearTranslation();
  EXPECT_TRUE(German->IsEmpty());
  L->GetRow()->GetTranslation(1)->SetHidden(true);
  EXPECT_TRUE(L->HasTranslationData()) << "a hidden translation is data";
  EXPECT_EQ(L->GetEditOptions(), eoInline | eoEditCommand | eoLoadSave);
}

TEST_F(Links, StringLinkHandlesFormProperties) {
  TStringLink* L = Link(*Node, u"Caption");
  TLinksTestParameter Parameter;
  Parameter.Text = u"Hello";
  Document->SetState(dsProcessing);
  // The first pass takes the parameter's text as the native and makes the row. Only after it is
  // there a translation to fill in.
  L->HandleProperty(Parameter);
  L->GetRow()->GetTranslation(0)->GetValue()->SetText(u"Hallo");
  EXPECT_TRUE(Parameter.Handled);
  EXPECT_EQ(Parameter.Text, u"Hello") << "a scan writes nothing back";
  Document->SetProcessMode(pmBuild);
  // In build mode the same call reads the native and then puts the value for the selected
  // language, de, into the parameter.
  L->HandleProperty(Parameter);
  Document->SetState(dsIdle);
  EXPECT_EQ(Parameter.Text, u"Hallo") << "a build puts the localized value back";
}

// ---- typed links ------------------------------------------------------------------------------

TEST_F(Links, Registration) {
  const char* const Expected[] = {"TBinaryLink",    "TBooleanLink",   "TColorLink",        "TCurrencyLink",
                                  "TFloatLink",     "TFontLink",      "TFontColorLink",    "TFontNameLink",
                                  "TFontSizeLink",  "TFontStyleLink", "TImeLink",          "TIntegerLink",
                                  "TPictureLink",   "TPalmFontLink",  "TPointLink",        "TReadingOrderLink",
                                  "TShortCutLink",  "TSizeLink",      "TStringLink"};
  for (const char* Name : Expected) {
    // Created by name, the way the class attribute of a row element asks for it. Each link class
    // must also name a field class that can be created.
    auto Created = QlCast<TLink>(ClassRegistry().Create(Name));
    const auto Field = QlCast<TField>(Created->GetFieldClass()->Create());
    EXPECT_TRUE(Field) << Name;
    EXPECT_EQ(Created->IsDataLink(), Name == std::string("TBinaryLink") || Name == std::string("TPictureLink"))
        << Name;
  }
}

TEST_F(Links, LocalValuesUntilAFieldExists) {
  auto* Color = Link<TColorLink>(*Node, u"Color");
  // Stands in for the native and the value as long as there is neither a row nor an own value.
  Color->LocalValue = clBtnFace;
  EXPECT_EQ(Color->GetNative(), clBtnFace);
  EXPECT_EQ(Color->GetValue(), clBtnFace);
  TQlXmlAttributes Attributes;
  Color->WriteValueAttribute(Attributes);
  EXPECT_EQ(Attributes.Count(), 0) << "nothing differs from the local value";
  Color->SetNative(clRed);
  EXPECT_EQ(Color->GetRow(), nullptr) << "outside a scan no row is made";
  EXPECT_EQ(Color->LocalValue, clRed);

  Document->SetState(dsProcessing);
  Color->LocalValue = clBtnFace;
  // With the document processing, the native goes to a row. LocalValue stays at clBtnFace, so the
  // value now differs from it and is written as an attribute under the link's name in lower case.
  Color->SetNative(clRed);
  Document->SetState(dsIdle);
  ASSERT_NE(Color->GetRow(), nullptr);
  Color->WriteValueAttribute(Attributes);
  EXPECT_EQ(Attributes.ReadString(u"color"), u"clRed");
  Color->SetTranslation(clBlue);
  EXPECT_EQ(Color->GetValue(), clBlue);

  auto Copy = QlCreate<TColorLink>();
  Copy->Assign(*Color);
  EXPECT_EQ(Copy->LocalValue, clBtnFace);
  EXPECT_EQ(Copy->GetRow(), nullptr) << "Assign copies settings, not values";

  auto* Flag = Link<TBooleanLink>(*Node, u"Visible");
  Flag->LocalValue = true;
  Flag->ReadValueAttribute(u"0");
  EXPECT_FALSE(Flag->GetNative());
  Flag->ReadValueAttribute(u"yes");
  EXPECT_TRUE(Flag->GetNative());
}

TEST_F(Links, IntegerOverridesAndTranslations) {
  Document->SetState(dsProcessing);
  auto* Width = Link<TIntegerLink>(*Node, u"Width");
  Width->SetNative(75);
  Document->SetState(dsIdle);
  Width->SetTranslation(90);
  EXPECT_EQ(Width->GetValue(), 90);
  Width->SetOverride(120);
  // The override applies at once and takes the place of the current translation, which is cleared.
  EXPECT_EQ(Width->GetValue(), 120);
  EXPECT_FALSE(Width->IsTranslated()) << "an override clears the current translation";
  Width->SetTranslation(95);
  EXPECT_EQ(Width->GetValue(), 120) << "the override wins over a translation";
  // The 95 set under the override was stored all the same and shows as soon as the override is
  // gone.
  Width->ClearOverride();
  EXPECT_EQ(Width->GetValue(), 95);

  Width->SetReadOnly(true);
  Width->SetTranslation(50);
  EXPECT_EQ(Width->GetValue(), 95) << "read-only";
  Width->SetReadOnly(false);
  auto* Borrower = Link<TIntegerLink>(*NewNode(u"Form2"), u"Width");
  Borrower->ShareRow(Width->GetRow());
  // A borrower must not write into a row that belongs to another link, so the owner's value stays
  // 95.
  Borrower->SetTranslation(50);
  EXPECT_EQ(Width->GetValue(), 95) << "shared";

  TLinksTestParameter Parameter;
  Parameter.Integer = 80;
  Document->SetState(dsProcessing);
  Document->SetProcessMode(pmBuild);
  // Does both halves of a build: 80 becomes the native, and the German 95 goes back into the
  // parameter.
  Width->HandleProperty(Parameter);
  Document->SetState(dsIdle);
  EXPECT_EQ(Width->GetNative(), 80);
  EXPECT_EQ(Parameter.Integer, 95);
}

TEST_F(Links, PicturesThatCannotBeRead) {
  auto* Picture = Link<TPictureLink>(*Node, u"Picture");
  // Set beforehand, so that the check below proves the failed reading has reset it.
  Picture->Loaded = true;
  TLinksTestParameter Parameter;
  Document->SetState(dsProcessing);
  Document->SetProcessMode(pmBuild);
  EXPECT_NO_THROW(Picture->HandleProperty(Parameter));
  Document->SetState(dsIdle);
  EXPECT_FALSE(Picture->Loaded);
  EXPECT_TRUE(Parameter.Handled);
  EXPECT_FALSE(Parameter.PictureWritten) << "nothing translated, nothing to build";

  // Targets that do not localize pictures keep them as own values.
  Target->Pictures = false;
  TQlPicture Tiny;
  Document->SetState(dsProcessing);
  auto* Icon = Link<TPictureLink>(*Node, u"Icon");
  Icon->SetNative(Tiny);
  // Excluded only after the icon was dealt with, so the icon's own value is owed to the picture
  // setting alone.
  Target->ExcludedClass = &TColorField::StaticClass();
  auto* Color = Link<TColorLink>(*Node, u"Color");
  Color->SetNative(clRed);
  Document->SetState(dsIdle);
  EXPECT_NE(Icon->GetOwnValue(), nullptr);
  EXPECT_NE(Color->GetOwnValue(), nullptr) << "a data type the target excludes";
  EXPECT_EQ(Color->GetNative(), clRed);
}

TEST_F(Links, FontParts) {
  Document->SetState(dsProcessing);
  auto* Font = Link<TFontLink>(*Node, u"Font");
  TValueFont Native;
  Native.SetValueText(u"Tahoma,8,clBlack");
  Font->SetNative(Native);
  auto* Color = Link<TFontColorLink>(*Node, u"Font.Color");
  Color->SetNative(clBlack);
  auto* Name = Link<TFontNameLink>(*Node, u"Font.Name");
  Name->SetNative("Tahoma");
  auto* Size = Link<TFontSizeLink>(*Node, u"Font.Size");
  Size->SetNative(8);
  auto* Style = Link<TFontStyleLink>(*Node, u"Font.Style");
  // The unknown name is left out without an error, and the order given does not matter: at the end
  // the names come back as fsBold, fsUnderline.
  Style->SetNativeFromNames({"fsUnderline", "Bogus", "fsBold"});
  Document->SetState(dsIdle);

  TValueFont German;
  // Differs from the native in each part. The size 10.6 is no whole number, so the size link has
  // to round it to 11.
  German.SetValueText(u"Arial,10.6,clRed,style=Italic");
  Font->GetRow()->GetTranslation(0)->GetValue()->SetAsFont(&German);
  Font->GetRow()->GetTranslation(1)->SetComment(u"only a comment");
  // Each link takes its own part of the font's translations. The Finnish one holds just a comment
  // and no font, so nothing may be made up for it.
  Color->CopyFromFontLink(*Font);
  Name->CopyFromFontLink(*Font);
  Size->CopyFromFontLink(*Font);
  Style->CopyFromFontLink(*Font);
  EXPECT_EQ(Color->GetValue(), clRed);
  EXPECT_EQ(Name->GetValue(), "Arial");
  EXPECT_EQ(Size->GetValue(), 11) << "rounded";
  EXPECT_EQ(Style->GetValue(), TFontStyles{fsItalic});
  EXPECT_TRUE(Color->GetRow()->GetTranslation(1)->IsEmpty()) << "a comment holds no font";

  std::vector<AnsiString> Names{"stale"};
  // With no language selected the values are the natives again, which is how the two style names
  // from the scan are seen. The stale entry must be replaced and not added to.
  Document->SwitchLanguage(-1);
  Style->GetValueNames(Names);
  EXPECT_EQ(Names, (std::vector<AnsiString>{"fsBold", "fsUnderline"}));
  EXPECT_EQ(Font->GetValue()->GetName(), u"Tahoma");
}

TEST_F(Links, OtherTypedLinks) {
  Document->SetState(dsProcessing);
  auto* Ime = Link<TImeLink>(*Node, u"ImeMode");
  Ime->SetNative(imHiragana);
  auto* Order = Link<TReadingOrderLink>(*Node, u"ReadingOrder");
  Order->SetNative(rorRightToLeft);
  auto* Palm = Link<TPalmFontLink>(*Node, u"PalmFont");
  Palm->SetNative(pfLED);
  auto* Key = Link<TShortCutLink>(*Node, u"ShortCut");
  // The key sits in the low byte and the modifier above it: 0x4053 is 0x4000 for Ctrl plus 0x53
  // for S, shown as "Ctrl+S".
  Key->SetNative(0x4053);
  auto* Data = Link<TBinaryLink>(*Node, u"Data");
  Data->SetNative("abc");
  Document->SetState(dsIdle);
  EXPECT_EQ(Ime->GetValue(), imHiragana);
  EXPECT_EQ(Ime->GetRow()->GetNative()->GetText(), u"imHiragana");
  EXPECT_EQ(Order->GetNative(), rorRightToLeft);
  EXPECT_EQ(Palm->GetValue(), pfLED);
  EXPECT_EQ(Key->GetValue(), 0x4053);
  EXPECT_EQ(Key->GetRow()->GetNative()->GetText(), u"Ctrl+S");
  EXPECT_EQ(Data->GetNative(), "abc");
  EXPECT_EQ(Data->GetValue(), "abc");

  TLinksTestParameter Parameter;
  Parameter.Integer = 0x2041;  // Shift+A
  // Handled while the document is idle. The row made by the scan is already there, so the new
  // shortcut goes into its native.
  Key->HandleProperty(Parameter);
  EXPECT_EQ(Key->GetRow()->GetNative()->GetText(), u"Shift+A");
}

}  // namespace
