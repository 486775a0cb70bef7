// Parsed form-file values reaching components: names of nested values, the generic link, the font
// parts of Delphi forms and the tables of the component and control bases.
#include <gtest/gtest.h>

#include "core/fonts.h"
#include "core/translation_enums.h"
#include "document/languages.h"
#include "document/rows.h"
#include "forms/rad_control.h"
#include "forms/rad_property.h"
#include "forms/header_controls.h"
#include "forms/list_view.h"
#include "forms/tree_view.h"
#include "forms/standard_controls.h"
#include "forms/vcl_property.h"
#include "forms_test_support.h"

namespace ql::testforms {
namespace {

// The exact quotients show the rule: 10 * 72 / 96 is 7.5 and gives 8, -1 * 3 / 2 is -1.5 and gives
// -2, and 3 * 1 / -2 gives -2 as well. A zero divisor returns -1 instead of trapping. In the last
// case the product is 6000000000, beyond 32 bits, so it has to be formed in a wider type before
// the division.
TEST(FormPropertyArithmetic, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    const char* Name;
    int32_t Number, Numerator, Denominator, Expected;
  };
  const Case Cases[] = {
      {"half_of_seven_and_a_half", 10, 72, 96, 8},
      {"half_up", 1, 3, 2, 2},
      {"half_negative_away", -1, 3, 2, -2},
      {"below_half", 1, 1, 3, 0},
      {"negative_divisor", 3, 1, -2, -2},
      {"zero_divisor", 5, 5, 0, -1},
      {"wide_product", 2000000000, 3, 4, 1500000000},
  };
  for (const Case& C : Cases) EXPECT_EQ(MulDiv(C.Number, C.Numerator, C.Denominator), C.Expected) << C.Name;
}

TEST(FormPropertyArithmetic, FontHeightAndSizeAt96PixelsPerInch) {
  // The conversions depend on this global resolution. At 96 pixels per inch, 11 * 72 / 96 is 8.25
  // and rounds to 8; back again, 10 * 96 / 72 is 13.33 and gives 13, and 9 * 96 / 72 is exactly
  // 12. Sizes become negative heights.
  SetScreenPixelsPerInch(96);
  EXPECT_EQ(std::abs(FontHeightToSize(-11)), 8);
  EXPECT_EQ(FontSizeToHeight(10), -13);
  EXPECT_EQ(FontSizeToHeight(9), -12);
}

// The suffix is matched as plain characters, without regard to dots: "TitleFont.Name" ends with
// "Font.Name" although its last two parts are "TitleFont" and "Name". Letter case counts, and a
// name shorter than the suffix fails.
TEST(VclPropertyValues, EndsWithComparesTheOwnNameOnly) {
  struct Case {
    const char* Name;
    const char* Suffix;
    bool Expected;
  };
  const Case Cases[] = {
      {"Font.Name", "Font.Name", true},
      {"TitleFont.Name", "Font.Name", true},
      {"Name", "Font.Name", false},
      {"Font.Name.Other", "Font.Name", false},
      {"font.name", "Font.Name", false},
  };
  for (const Case& C : Cases) {
    TVclProperty P;
    P.SetName(C.Name);
    EXPECT_EQ(P.EndsWith(C.Suffix), C.Expected) << C.Name;
  }
}

TEST(VclPropertyValues, NestedNamesCarryTheirItemIndex) {
  TVclProperty Panels;
  Panels.SetName("Panels");
  // The index starts at zero when the collection begins, so two NextItem calls lead to [2]. The
  // full name leaves the index out; the path name puts it after the enclosing value's name, which
  // it reaches through Enclosing.
  Panels.BeginCollection();
  Panels.NextItem();
  Panels.NextItem();
  TVclProperty Text;
  Text.SetName("Text");
  Text.Enclosing = &Panels;
  EXPECT_EQ(Text.GetFullName(), "Panels.Text");
  EXPECT_EQ(Text.GetPathName(), "Panels[2].Text");

  TVclProperty Items;
  Items.SetName("Items.Strings");
  Items.BeginList();
  // Begin and end calls are counted. After the inner EndList the value still isn't plain; after
  // the outer one it is, and the index disappears from the path. A missing EndList would therefore
  // leave later paths with an index.
  Items.BeginList();  // a nested list keeps the outer numbering
  Items.NextItem();
  EXPECT_EQ(Items.GetPathName(), "Items.Strings[1]");
  Items.EndList();
  EXPECT_FALSE(Items.IsPlain());
  Items.EndList();
  EXPECT_TRUE(Items.IsPlain());
  EXPECT_EQ(Items.GetPathName(), "Items.Strings");
}

TEST(VclPropertyValues, RefusedEnclosingValueRefusesItsItems) {
  TVclProperty Columns;
  Columns.SetName("Columns");
  Columns.BeginCollection();
  TVclProperty Caption;
  Caption.SetName("Caption");
  Caption.Enclosing = &Columns;
  EXPECT_TRUE(Caption.IsLocalizable());
  // The refusal is set after Caption was tied to Columns and still takes effect, so IsLocalizable
  // has to ask the enclosing value at each call and can't keep an earlier answer.
  Columns.SetRefused(true);
  EXPECT_FALSE(Caption.IsLocalizable());
}

TEST(VclPropertyValues, ColoursAndCharsetsByIdentifier) {
  TVclProperty P;
  P.Kind = vkIdent;
  P.Text = u"clWindow";
  EXPECT_EQ(P.GetAsColor(), clWindow);
  // Setting a colour clears the identifier text and raises ColorSet, so the old "clWindow" can't
  // win over the new value when the colour is read back.
  P.SetAsColor(clRed);
  EXPECT_TRUE(P.ColorSet);
  EXPECT_TRUE(P.Text.empty());
  EXPECT_EQ(P.GetAsColor(), clRed);

  P.Text = u"RUSSIAN_CHARSET";
  EXPECT_EQ(P.GetCharset(), 204);
  // An unknown identifier reads as 0, the same number as ANSI_CHARSET, so a caller can't tell the
  // two apart by the result.
  P.Text = u"NO_SUCH_CHARSET";
  EXPECT_EQ(P.GetCharset(), 0);
  P.SetCharset(128);
  EXPECT_EQ(P.Text, u"SHIFTJIS_CHARSET");
  // For an identifier value the number is turned back into a name, and a number without one leaves
  // the text empty. An integer value, as below, takes the number as it is and needs no name.
  P.SetCharset(3);  // no identifier
  EXPECT_TRUE(P.Text.empty());
  P.Kind = vkInteger;
  P.SetCharset(161);
  EXPECT_EQ(P.IntegerValue, 161);
}

TEST(VclPropertyValues, FieldTransfersNeedAField) {
  TVclProperty P;
  EXPECT_THROW(P.AssignToField(nullptr), Exception);
  EXPECT_THROW(P.AssignFromField(nullptr), Exception);
}

TEST(VclPropertyValues, LinkClassFollowsTheKind) {
  TVclProperty P;
  // Identifiers and strings share TStringLink, as both carry their content as text.
  const std::pair<uint8_t, const char*> Cases[] = {{vkBinary, "TBinaryLink"},     {vkBoolean, "TBooleanLink"},
                                                   {vkCurrency, "TCurrencyLink"}, {vkFloat, "TFloatLink"},
                                                   {vkIdent, "TStringLink"},      {vkInteger, "TIntegerLink"},
                                                   {vkString, "TStringLink"}};
  for (const auto& [Kind, Class] : Cases) {
    P.Kind = Kind;
    ASSERT_NE(P.GetLinkClass(), nullptr) << Class;
    EXPECT_STREQ(P.GetLinkClass()->Name, Class);
  }
  // A kind without a link class gives null and no exception, so callers have to check the result
  // before using it.
  P.Kind = 7;
  EXPECT_EQ(P.GetLinkClass(), nullptr);
}

TEST(VclStreams, ShortStringsAndIntegers) {
  TVclStream Stream;
  Stream.WriteShortWideString(u"abc");
  // One length byte and three characters of two bytes each make 7.
  EXPECT_EQ(Stream.GetSize(), 7);
  Stream.WriteShortString("xy");
  Stream.WriteInteger(-2);
  Stream.Rewind();
  EXPECT_EQ(Stream.ReadShortWideString(), u"abc");
  EXPECT_EQ(Stream.ReadShortString(), "xy");
  EXPECT_EQ(Stream.ReadInteger(), -2);
  // The reads above have used up the stream, so even a single further byte must raise an error.
  EXPECT_THROW(Stream.ReadByte(), Exception);
  // The first byte announces 5 characters but only 2 follow. The literal is split because "\x05ab"
  // would be read as one long hexadecimal escape.
  TVclStream Cut(AnsiString("\x05" "ab", 3));
  EXPECT_THROW(Cut.ReadShortString(), Exception) << "a length beyond the data";
}

// A form target with a font set and a fixed-charset font of its own.
class TFontFormTarget : public TFormTestTarget {
  QL_CLASS(TFontFormTarget, TFormTestTarget)

 public:
  // Null until a test fills Fonts, so a form under this target has no font set by default.
  TChangeFonts* GetFormFonts() const override { return Fonts.get(); }
  bool IsFixedCharsetFont(const WideString& Name) const override { return Name == u"Webdings"; }
  std::unique_ptr<TChangeFonts> Fonts;
};

// A form node below that target, with the document scanning or building.
class FormFileProperties : public FormsTest {
 protected:
  // Builds the tree that the tests work on: document, target, form node and a label on the node's
  // form. Language 0 is German and selected; language 1 is Russian. The target class is registered
  // before the first one is created.
  void SetUp() override {
    FormsTest::SetUp();
    RegisterTarget(&TFontFormTarget::StaticClass());
    Document = QlCreate<TDocument>();
    auto OwnTarget = QlCreate<TFontFormTarget>();
    Target = OwnTarget.get();
    Target->SetName(u"app.frm");
    Target->SetParent(Document.get());
    // The pointer gives up ownership only after the parent has been set, so an exception from
    // SetParent would still free the target. The node below follows the same order.
    OwnTarget.release();
    auto OwnNode = QlCreate<TFormTestNode>();
    Node = OwnNode.get();
    Node->SetName(u"Form1");
    Node->SetParent(Target);
    OwnNode.release();
    Document->AddLanguageById("de");
    Document->AddLanguageById("ru");
    Document->GetLanguage(1)->CodePage = 1251;  // a loaded project stores it
    Document->SelectLanguage(0);
    Label = Node->Form().AddChild(QlCreate<TRadLabel>());
    Label->SetNode(Node);
    Label->SetName(u"Label1");
    Label->SetTypeName("TLabel");
    // Font heights in the form values are converted with this resolution, so the numbers expected
    // in the font tests hold for 96 only.
    SetScreenPixelsPerInch(96);
  }
  void TearDown() override {
    // Scan and Build leave the document in the processing state, so it goes back to idle before it
    // is closed. The document goes before the base fixture is torn down.
    Document->SetState(dsIdle);
    TDocument::Close(std::move(Document));
    FormsTest::TearDown();
  }

  // Sets state and mode only and reads nothing, so a test may switch between scanning and building
  // as often as it needs. The values themselves arrive through ApplyVclProperty.
  void Scan() {
    Document->SetState(dsProcessing);
    Document->SetProcessMode(pmScan);
  }
  void Build() {
    Document->SetState(dsProcessing);
    Document->SetProcessMode(pmBuild);
  }
  // Makes a value as if it had just been read for the component. The content (Text, IntegerValue,
  // Data or elements) is still empty and must be filled in before the value is applied. Tests use
  // a fresh value for each pass, because building overwrites the content and the handled mark
  // stays from the pass before.
  std::unique_ptr<TVclProperty> Value(TRadComponent* Component, const char* Name, uint8_t Kind) {
    auto P = std::make_unique<TVclProperty>();
    P->SetForm(&Node->Form());
    P->SetComponent(Component);
    P->SetName(Name);
    P->Kind = Kind;
    return P;
  }
  // Stores a translation for language 0, German. ASSERT needs a function returning void, and a
  // failure leaves only this helper, so the calling test goes on. The link must have its row
  // already, which means that a scan has to come first.
  static void Translate(TLink* Link, const WideString& Text) {
    ASSERT_NE(Link, nullptr);
    ASSERT_NE(Link->GetRow(), nullptr);
    Link->GetRow()->GetTranslation(0)->GetValue()->SetText(Text);
  }

  std::unique_ptr<TDocument> Document;
  // Plain pointers into the tree below Document; they must not be used once TearDown has closed
  // it.
  TFontFormTarget* Target = nullptr;
  TFormTestNode* Node = nullptr;
  TRadLabel* Label = nullptr;
};

TEST_F(FormFileProperties, CaptionGoesToTheCaptionLinkAndBackWhenBuilding) {
  Scan();
  auto P = Value(Label, "Caption", vkString);
  P->Text = u"&Name:";
  Label->ApplyVclProperty(*P);
  EXPECT_TRUE(P->IsHandled());
  EXPECT_EQ(Label->GetCaptionLink()->GetNative(), u"&Name:");
  Translate(Label->GetCaptionLink(), u"&Name (de):");
  Build();
  auto Again = Value(Label, "Caption", vkString);
  // The build pass gets the native text once more, as the form file still holds it, and the
  // component replaces it in the value with the translation.
  Again->Text = u"&Name:";
  Label->ApplyVclProperty(*Again);
  EXPECT_EQ(Again->Text, u"&Name (de):");
}

TEST_F(FormFileProperties, GenericLinksByValueKind) {
  Scan();
  struct Case {
    const char* Name;
    const char* Property;
    uint8_t Kind;
    WideString Text;
    bool Link;
  };
  Document->UseExcludedChars = true;
  // With "-" excluded, a text made up of nothing else, such as "--", counts as having nothing to
  // translate.
  Document->ExcludedChars = u"-";
  const Case Cases[] = {
      {"unknown string becomes a row", "Hint", vkString, u"Press here", true},
      {"empty string stays out", "HelpKeyword", vkString, u"", false},
      {"excluded characters stay out", "Separator", vkString, u"--", false},
      {"integer without mapping stays out", "HelpContext", vkInteger, u"", false},
      {"identifier without mapping stays out", "Cursor", vkIdent, u"crHandPoint", false},
  };
  for (const Case& C : Cases) {
    auto P = Value(Label, C.Property, C.Kind);
    P->Text = C.Text;
    Label->ApplyVclProperty(*P);
    EXPECT_EQ(Label->FindLink(Utf8ToWide(C.Property), nullptr) != nullptr, C.Link) << C.Name;
  }
  // The elements of a set are kept apart from Text, which stays empty, so the value falls under
  // the same rule as the empty string above.
  auto Set = Value(Label, "Anchors", vkString);
  Set->BeginElements();
  Set->AddElement("akLeft");
  Label->ApplyVclProperty(*Set);
  EXPECT_EQ(Label->FindLink(u"Anchors", nullptr), nullptr) << "a set has an empty text";
}

TEST_F(FormFileProperties, ListItemsBecomeLinksNamedAfterTheirPath) {
  Scan();
  auto Items = Value(Label, "Hints.Strings", vkString);
  Items->BeginList();
  for (const char16_t* Text : {u"one", u"two"}) {
    // One value object serves the whole list. Each text is applied first and the index advanced
    // afterwards, so "one" belongs to [0] and "two" to [1]; the other order would shift the names
    // of the links.
    Items->Text = Text;
    Label->ApplyVclProperty(*Items);
    Items->NextItem();
  }
  Items->EndList();
  auto* Second = dynamic_cast<TStringLink*>(Label->FindLink(u"Hints.Strings[1]", nullptr));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->GetNative(), u"two");
}

// The link keeps a point size where the form file has a pixel height: -11 becomes 8 and is found
// as Font.Size. That is why no link named Font.Height may exist.
TEST_F(FormFileProperties, FontPartsOfAControl) {
  Scan();
  auto Height = Value(Label, "Font.Height", vkInteger);
  Height->IntegerValue = -11;
  Label->ApplyVclProperty(*Height);
  auto Name = Value(Label, "Font.Name", vkString);
  Name->Text = u"Tahoma";
  Label->ApplyVclProperty(*Name);
  auto Style = Value(Label, "Font.Style", vkString);
  Style->BeginElements();
  Style->AddElement("fsBold");
  // An unknown style name is skipped without an error and without spoiling the others, so the link
  // ends up with bold alone.
  Style->AddElement("fsNoSuchStyle");
  Label->ApplyVclProperty(*Style);
  auto* Size = dynamic_cast<TFontSizeLink*>(Label->FindLink(u"Font.Size", nullptr));
  ASSERT_NE(Size, nullptr);
  EXPECT_EQ(Size->GetValue(), 8);
  EXPECT_TRUE(Height->IsHandled() && Name->IsHandled() && Style->IsHandled());
  EXPECT_EQ(Label->FindLink(u"Font.Height", nullptr), nullptr) << "the control's own link took it";
  auto* StyleLink = dynamic_cast<TFontStyleLink*>(Label->FindLink(u"Font.Style", nullptr));
  ASSERT_NE(StyleLink, nullptr);
  EXPECT_EQ(StyleLink->GetValue(), TFontStyles{fsBold});

  Build();
  // The translated size travels the other way: 9 points become 9 * 96 / 72 = 12 pixels, written
  // back as -12 with the sign of the original.
  Size->GetRow()->GetTranslation(0)->GetValue()->SetAsInteger(9);
  auto Again = Value(Label, "Font.Height", vkInteger);
  Again->IntegerValue = -11;
  Label->ApplyVclProperty(*Again);
  EXPECT_EQ(Again->IntegerValue, -12);
}

TEST_F(FormFileProperties, FontNameOfAComponentWithoutFontLinksReplacesAnOlderLink) {
  Scan();
  TRadComponent* Hidden = Node->Form().AddChild(QlCreate<TRadHiddenComponent>());
  Hidden->SetNode(Node);
  Hidden->SetName(u"Dialog1");
  // Plants a link of the general string class under the same name first. Applying the font name
  // has to put a TFontNameLink in its place, since FindLink would otherwise return an object that
  // the cast below turns into null.
  Hidden->FindOrCreateLink(u"TitleFont.Name", &TStringLink::StaticClass());
  auto Name = Value(Hidden, "TitleFont.Name", vkString);
  Name->Text = u"Arial";
  Hidden->ApplyVclProperty(*Name);
  auto* Link = dynamic_cast<TFontNameLink*>(Hidden->FindLink(u"TitleFont.Name", nullptr));
  ASSERT_NE(Link, nullptr);
  EXPECT_EQ(Link->GetValue(), "Arial");
}

// A font name goes into its link and back through one 8-bit form, whatever its script.
TEST_F(FormFileProperties, FontNamesOutsideAsciiSurviveScanAndBuild) {
  TRadComponent* Hidden = Node->Form().AddChild(QlCreate<TRadHiddenComponent>());
  Hidden->SetNode(Node);
  Hidden->SetName(u"Dialog1");
  struct Case {
    const char* Name;
    TRadComponent* Component;
    const char* Property;
    const char16_t* Native;
    const char16_t* Translation;
  };
  const Case Cases[] = {
      {"Japanese name of a control", Label, "Font.Name", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF",
       u"Tahom\u00e4"},
      {"Japanese name without font links", Hidden, "TitleFont.Name", u"\uFF2D\uFF33 \u660E\u671D", u"Tahom\u00e4"},
      {"Latin name translated to Japanese", Hidden, "HeaderFont.Name", u"Tahom\u00e4", u"\uFF2D\uFF33 \u660E\u671D"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Back to scanning in each round, because the previous one ended in building mode. Native text
    // and translation are both outside ASCII in every case, so a loss in either direction shows
    // up.
    Scan();
    auto P = Value(C.Component, C.Property, vkString);
    P->Text = C.Native;
    C.Component->ApplyVclProperty(*P);
    auto* Link = dynamic_cast<TFontNameLink*>(C.Component->FindLink(Utf8ToWide(C.Property), nullptr));
    ASSERT_NE(Link, nullptr);
    ASSERT_NE(Link->GetNativeField(), nullptr);
    EXPECT_EQ(Link->GetNativeField()->GetText(), C.Native);
    Translate(Link, C.Translation);
    Build();
    auto Again = Value(C.Component, C.Property, vkString);
    Again->Text = C.Native;
    C.Component->ApplyVclProperty(*Again);
    EXPECT_EQ(Again->Text, C.Translation);
  }
  TValueFont Font;
  // The label's own font name was translated in the first case, and the effective font has to
  // reflect it while the document is still building.
  EXPECT_TRUE(Label->GetEffectiveFont("", Font));
  EXPECT_EQ(Font.GetName(), u"Tahom\u00e4") << "the control draws with the translated name";
}

TEST_F(FormFileProperties, CharsetFollowsTheProjectLanguageWhileBuilding) {
  struct Case {
    const char* Name;
    const char* Property;
    const char16_t* Value;
    const char16_t* Font;
    TFontChange Change;
    const char16_t* Expected;
  };
  const Case Cases[] = {
      {"default set takes the language's", "Font.Charset", u"DEFAULT_CHARSET", u"Tahoma", fcAll, u"RUSSIAN_CHARSET"},
      {"native set takes the language's", "Font.Charset", u"ANSI_CHARSET", u"Tahoma", fcAll, u"RUSSIAN_CHARSET"},
      {"another script's set stays", "Font.Charset", u"GREEK_CHARSET", u"Tahoma", fcAll, u"GREEK_CHARSET"},
      {"fixed-charset font stays", "Font.Charset", u"DEFAULT_CHARSET", u"Webdings", fcAll, u"DEFAULT_CHARSET"},
      {"no font change keeps it", "Font.Charset", u"DEFAULT_CHARSET", u"Tahoma", fcNone, u"DEFAULT_CHARSET"},
  };
  // Without a font set the target would return null from GetFormFonts. The change mode is set anew
  // for each case.
  Target->Fonts = std::make_unique<TChangeFonts>(fpVcl);
  Document->SelectLanguage(1);
  Build();
  for (const Case& C : Cases) {
    Target->Fonts->Change = C.Change;
    TValueFont Font;
    Font.SetName(C.Font);
    // The font goes to the label before its charset is applied, because the decision looks at the
    // font's name: with the same DEFAULT_CHARSET, Tahoma gets the Russian set and Webdings keeps
    // its own. The value counts as handled even where the text stays unchanged.
    Label->SetFont(Font);
    auto P = Value(Label, C.Property, vkIdent);
    P->Text = C.Value;
    Label->ApplyVclProperty(*P);
    EXPECT_EQ(P->Text, WideString(C.Expected)) << C.Name;
    EXPECT_TRUE(P->IsHandled()) << C.Name;
  }
}

TEST_F(FormFileProperties, ExcludedComponentStillGetsItsCharset) {
  Target->Fonts = std::make_unique<TChangeFonts>(fpVcl);
  Target->Fonts->Change = fcAll;
  Document->SelectLanguage(1);
  // Exclusion stops the texts but not the charset: the caption below reaches no link and stays
  // unhandled, while the charset still follows the Russian language.
  Label->SetExcluded(true);
  Build();
  auto Charset = Value(Label, "Font.Charset", vkIdent);
  Charset->Text = u"DEFAULT_CHARSET";
  Label->ApplyVclProperty(*Charset);
  EXPECT_EQ(Charset->Text, u"RUSSIAN_CHARSET");
  auto Caption = Value(Label, "Caption", vkString);
  Caption->Text = u"Ignored";
  Label->ApplyVclProperty(*Caption);
  EXPECT_TRUE(Label->GetCaptionLink()->GetNative().empty()) << "an excluded component reads nothing else";
  EXPECT_FALSE(Caption->IsHandled());
}

TEST_F(FormFileProperties, LocalizedFontByChangeMode) {
  Document->SelectLanguage(1);
  const uint8_t Script = Document->GetCurrentLanguage()->GetScript();
  // The source font is stored under script 1 and the replacement under the language's script. If
  // both were the same, the second SetFont would address the first entry and the cases would prove
  // nothing.
  ASSERT_NE(Script, 1);
  TChangeFonts Fonts(fpVcl);
  TPurposeFont Source(fpVcl, 1);
  Source.SetName(u"MS Sans Serif");
  Source.SetSize(8);
  Fonts.SetFont(1, Source);
  TPurposeFont Cyrillic(fpVcl, Script);
  Cyrillic.SetName(u"Arial Cyr");
  Cyrillic.SetSize(9);
  Fonts.SetFont(Script, Cyrillic);
  struct Case {
    const char* Name;
    TFontChange Change;
    const char16_t* Native;
    double Size;
    const char16_t* Expected;
  };
  // A name match ignores the size, so 10 points still match the source's 8, while an exact match
  // needs both. Under fcAll even Courier New is replaced, though it matches no source font.
  // Without a match the native font comes back, not null.
  const Case Cases[] = {
      {"name match, any size", fcNameMatch, u"MS Sans Serif", 10, u"Arial Cyr"},
      {"name match, other name", fcNameMatch, u"Arial", 8, u"Arial"},
      {"exact match, other size", fcExactMatch, u"MS Sans Serif", 10, u"MS Sans Serif"},
      {"exact match", fcExactMatch, u"MS Sans Serif", 8, u"Arial Cyr"},
      {"all", fcAll, u"Courier New", 8, u"Arial Cyr"},
  };
  Scan();
  TFontLink* Link = Label->GetFontLink();
  auto P = Value(Label, "Font", vkString);
  for (const Case& C : Cases) {
    Fonts.Change = C.Change;
    TValueFont Native;
    Native.SetName(C.Native);
    Native.SetSize(C.Size);
    Link->SetNative(Native);
    const TValueFont* Result = P->GetLocalizedFont(*Link, &Fonts);
    ASSERT_NE(Result, nullptr) << C.Name;
    EXPECT_EQ(Result->GetName(), WideString(C.Expected)) << C.Name;
  }
}

TEST_F(FormFileProperties, LocalizedImeModeIgnoredSettingKeepsTheNative) {
  Document->AddLanguageById("ko");
  // Korean comes after German and Russian and so has index 2.
  Document->SelectLanguage(2);
  Scan();
  TImeModes Modes;
  auto P = Value(Label, "ImeMode", vkIdent);
  TImeLink* Link = dynamic_cast<TImeLink*>(Label->FindLink(u"Ime", nullptr));
  ASSERT_NE(Link, nullptr);
  Link->SetNative(imHangulFull);
  // The settings are still at their defaults, which leave the native mode alone. Once Korean has a
  // mode of its own, that one replaces the native.
  EXPECT_EQ(P->GetLocalizedImeMode(*Link, &Modes), imHangulFull);
  Modes.Korean = kiAlphaHalf;
  EXPECT_EQ(P->GetLocalizedImeMode(*Link, &Modes), imAlphaHalf);
}

TEST_F(FormFileProperties, PackedAndTabbedListLinesKeepTheirLayout) {
  struct Case {
    const char* Name;
    const char* Class;      // the form file's class
    const char* Property;
    WideString Line;        // as read
    const char16_t* Link;   // the link that takes the text
    const char16_t* Native;
    WideString Built;       // written back with the translation "T"
  };
  // A string made from a literal ends at the first zero character, so the separators of the packed
  // header line have to be joined on as a string object.
  const WideString Zero(1, u'\0');
  // In each line a single part is text and the rest must return unchanged: the piece after the
  // second zero, the third of six tabbed columns, or the name before the equals sign.
  const Case Cases[] = {
      {"packed header section", "THeader", "Sections.Sections", Zero + u"64" + Zero + u"Name", u"Sections[0]", u"Name",
       Zero + u"64" + Zero + u"T"},
      {"selected field caption", "TwwDBGrid", "Selected.Strings", u"Field\t10\tCaption\tF\tGroup\tRest",
       u"Selected[0].Caption", u"Caption", u"Field\t10\tT\tF\tGroup\tRest"},
      {"custom colour name", "TfcColorList", "CustomColors.Strings", u"Sky=$00FF8000", u"CustomColor[0]", u"Sky",
       u"T=$00FF8000"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The cast gives both branches one common pointer type. A panel stands for the two classes
    // without a component of their own here; the type name set below is what selects the line
    // layout.
    TRadComponent* Component =
        std::string_view(C.Class) == "THeader" ? static_cast<TRadComponent*>(Node->Form().AddChild(QlCreate<TRadHeader>()))
                                                 : Node->Form().AddChild(QlCreate<TRadPanel>());
    Component->SetNode(Node);
    Component->SetName(Utf8ToWide(C.Name));
    Component->SetTypeName(C.Class);
    Scan();
    auto P = Value(Component, C.Property, vkString);
    // Opens the list without advancing, so the line is item 0, which matches the [0] in the link
    // names.
    P->BeginList();
    P->Text = C.Line;
    Component->ApplyVclProperty(*P);
    EXPECT_TRUE(P->IsHandled());
    auto* Link = dynamic_cast<TStringLink*>(Component->FindLink(C.Link, nullptr));
    ASSERT_NE(Link, nullptr);
    EXPECT_EQ(Link->GetNative(), WideString(C.Native));
    Translate(Link, u"T");
    Build();
    auto Again = Value(Component, C.Property, vkString);
    Again->BeginList();
    Again->Text = C.Line;
    Component->ApplyVclProperty(*Again);
    EXPECT_EQ(Again->Text, C.Built);
  }
}

TEST_F(FormFileProperties, ListViewItemDataTakesItsTranslations) {
  auto Le32 = [](int32_t V) {
    std::string B(4, '\0');
    for (int I = 0; I < 4; ++I) B[I] = static_cast<char>(static_cast<uint32_t>(V) >> (8 * I));
    return B;
  };
  // Packs one item: five 32-bit numbers, then caption and sub-item, each with a length byte in
  // front. The first number is the image index and the fourth the count of sub-items, as the
  // checks below confirm.
  auto Item = [&](const std::string& Caption, const std::string& Sub) {
    return Le32(2) + Le32(-1) + Le32(-1) + Le32(1) + Le32(0) + std::string(1, static_cast<char>(Caption.size())) + Caption +
           std::string(1, static_cast<char>(Sub.size())) + Sub;
  };
  const std::string Tail = "\x07\x00";  // sub-item image indexes, kept as they are
  const std::string Data = Le32(40) + Le32(1) + Item("Row", "Cell") + Tail;
  auto* View = Node->Form().AddChild(QlCreate<TRadListView>());
  View->SetNode(Node);
  View->SetName(u"View1");
  View->SetTypeName("TListView");
  Scan();
  auto P = Value(View, "Items.Data", vkBinary);
  P->Data = Data;
  View->ApplyVclProperty(*P);
  EXPECT_TRUE(P->IsHandled());
  EXPECT_EQ(P->Data, Data) << "a scan leaves the data alone";
  ASSERT_EQ(View->GetItemCount(), 1);
  EXPECT_EQ(View->GetItem(0)->GetCaptionLink()->GetNative(), u"Row");
  EXPECT_EQ(View->GetItem(0)->GetImageIndex(), 2);
  ASSERT_EQ(View->GetItem(0)->GetSubItemCount(), 1);
  EXPECT_EQ(View->GetItem(0)->GetSubItem(0)->GetNative(), u"Cell");
  Translate(View->GetItem(0)->GetCaptionLink(), u"Zeile");
  Build();
  auto Again = Value(View, "Items.Data", vkBinary);
  Again->Data = Data;
  View->ApplyVclProperty(*Again);
  // "Zeile" is two bytes longer than "Row", so the leading number grows from 40 to 42. The
  // sub-item has no translation and keeps its native text.
  EXPECT_EQ(Again->Data, Le32(42) + Le32(1) + Item("Zeile", "Cell") + Tail);
  auto Cut = Value(View, "Items.Data", vkBinary);
  // Twenty bytes hold the two leading numbers and only three of the item's five, so reading has to
  // fail within the item.
  Cut->Data = Data.substr(0, 20);
  EXPECT_THROW(View->ApplyVclProperty(*Cut), Exception) << "item data cut short";
}

TEST_F(FormFileProperties, TreeViewNodeDataTakesItsTranslations) {
  auto Le32 = [](int32_t V) {
    std::string B(4, '\0');
    for (int I = 0; I < 4; ++I) B[I] = static_cast<char>(static_cast<uint32_t>(V) >> (8 * I));
    return B;
  };
  // Packs one node with its size in front, not counting the four bytes of the size itself: "Root"
  // gives 24 + 1 + 4 = 29. The last number is the count of children, which follow directly after
  // their parent. The name hides the fixture's Node, hence this->Node below.
  auto Node = [&](const std::string& Text, int32_t Children) {
    const std::string Info = Le32(1) + Le32(1) + Le32(-1) + Le32(-1) + Le32(0) + Le32(Children) +
                             std::string(1, static_cast<char>(Text.size())) + Text;
    return Le32(static_cast<int32_t>(Info.size())) + Info;
  };
  const std::string Data = Le32(1) + Node("Root", 1) + Node("Leaf", 0);
  auto* Tree = this->Node->Form().AddChild(QlCreate<TRadTreeView>());
  Tree->SetNode(this->Node);
  Tree->SetName(u"Tree1");
  Tree->SetTypeName("TTreeView");
  Scan();
  auto P = Value(Tree, "Items.Data", vkBinary);
  P->Data = Data;
  Tree->ApplyVclProperty(*P);
  EXPECT_TRUE(P->IsHandled());
  ASSERT_EQ(Tree->GetNodeCount(), 1);
  EXPECT_EQ(Tree->GetNode(0)->GetTextLink()->GetNative(), u"Root");
  ASSERT_EQ(Tree->GetNode(0)->GetChildCount(), 1);
  EXPECT_EQ(Tree->GetNode(0)->GetChild(0)->GetTextLink()->GetNative(), u"Leaf");
  Translate(Tree->GetNode(0)->GetTextLink(), u"Wurzel");
  Build();
  auto Again = Value(Tree, "Items.Data", vkBinary);
  Again->Data = Data;
  Tree->ApplyVclProperty(*Again);
  // A longer text changes the node's own size as well, from 29 to 31 for "Wurzel". The leaf
  // without a translation is written as it was read.
  EXPECT_EQ(Again->Data, Le32(1) + Node("Wurzel", 1) + Node("Leaf", 0));
  // Forged data: a node nesting itself without end stops with an error.
  std::string Deep = Le32(1);
  // Each node announces one child, so the nodes nest 300 deep, and the child announced by the last
  // one is absent from the data.
  for (int I = 0; I < 300; ++I) Deep += Node("x", 1);
  auto Forged = Value(Tree, "Items.Data", vkBinary);
  Forged->Data = Deep;
  EXPECT_THROW(Tree->ApplyVclProperty(*Forged), Exception);
}

}  // namespace
}  // namespace ql::testforms
