// Delphi and C++Builder form streams: read into form components and rows, written back untranslated
// byte for byte, written translated; the streams come from Free Pascal's ObjectTextToBinary
// (tests/data/forms, make_fixtures.sh), and the translated ones go back to text through it when
// the compiler is installed.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/streams.h"
#include "document/languages.h"
#include "document/row_validations.h"
#include "document/rows.h"
#include "forms/control_variants.h"
#include "forms/form_validations.h"
#include "forms/image_list.h"
#include "forms/rad_control.h"
#include "forms/rad_menus.h"
#include "forms/rad_property.h"
#include "forms/standard_controls.h"
#include "targets/windows/rb_target.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_target.h"
#include "delphi_form_fixture.h"

namespace ql::vclvbtest {
namespace {

// Checks the way of a form stream through a form node: a scan turns the bytes into components,
// links and rows, and a build reads the same bytes again and writes them with the translations
// found in those rows. Most tests therefore call Process twice on one node, first scanning and
// then building, with Translate in between. Streams come from fixture files or are put together
// from small byte helpers, and results are compared as bytes, read into a second node, or turned
// back into text. Image list data and form validations are checked on the same fixture.
std::string FormData(const char* Name) { return ReadBytes(DataPath(std::string("forms/") + Name)); }

// A short string as the stream holds it.
std::string Short(std::string_view Text) { return std::string(1, static_cast<char>(Text.size())) + std::string(Text); }
// Lowest byte first, as the stream stores its four-byte lengths: 300 becomes 2C 01 00 00.
std::string Le32(uint32_t Value) {
  std::string Bytes(4, '\0');
  for (int I = 0; I < 4; ++I) Bytes[I] = static_cast<char>(Value >> (8 * I));
  return Bytes;
}
// A root component "TForm1 Form1" with the given property records and no children.
std::string Stream(const std::string& Properties) {
  // The first zero ends the property list, the second ends the list of children.
  return "TPF0" + Short("TForm1") + Short("Form1") + Properties + std::string(2, '\0');
}

class VclFormStreams : public DelphiFormTest {
 public:
  void SetUp() override {
    DelphiFormTest::SetUp();
    // Made after the base class has set up, since NewNode is the fixture's own helper and builds
    // on what that prepares.
    Node = NewNode(u"TMAINFORM");
  }

  // Reads Bytes (with signature) into the node's form; building, the localized stream.
  std::string Process(const std::string& Bytes, bool Build, TVclFormNode* On = nullptr) {
    // Without a node of its own a call works on Node. A build must go to the node that was
    // scanned, because that node's rows hold the translations.
    return ProcessStream(On ? *On : *Node, Bytes, Build);
  }

  TRadComponent* Component(const char16_t* Name) {
    // An empty name stands for the root form. The view makes this a comparison of text, not of
    // pointers.
    if (Name == WideStringView(u"")) return &Node->GetForm();
    return dynamic_cast<TRadComponent*>(Node->GetForm().FindInRoot(Name));
  }
  TLink* LinkOf(const char16_t* ComponentName, const char16_t* LinkName) {
    TRadComponent* C = Component(ComponentName);
    return C ? C->FindLink(LinkName, nullptr) : nullptr;
  }
  WideString Native(const char16_t* ComponentName, const char16_t* LinkName) {
    TLink* Link = LinkOf(ComponentName, LinkName);
    // A readable marker instead of a null access, so a missing link shows up in the failure text
    // of the comparison.
    if (!Link || !Link->GetNativeField()) return u"<none>";
    return Link->GetNativeField()->GetText();
  }
  void Translate(const char16_t* ComponentName, const char16_t* LinkName, const WideString& Text) {
    TLink* Link = LinkOf(ComponentName, LinkName);
    // A failed assertion leaves only this helper, not the calling test, which then goes on without
    // the translation.
    ASSERT_NE(Link, nullptr) << WideToUtf8(LinkName);
    ASSERT_NE(Link->GetRow(), nullptr) << WideToUtf8(LinkName);
    // Sets the text in the first language and leaves the status alone; tests that need the status
    // set it themselves.
    Link->GetRow()->GetTranslation(0)->GetValue()->SetText(Text);
  }

  // The helpers above read this pointer on each call, so pointing it at another node redirects all
  // of them.
  TVclFormNode* Node = nullptr;
};

// Gives the lines of the textual form of a binary stream by running the converter on files in
// Folder. Name becomes part of both file names, so two streams of one test need different names or
// the second overwrites the first.
std::vector<std::string> ToTextLines(const std::string& Converter, const fs::path& Folder, const std::string& Bytes,
                                     const char* Name) {
  const fs::path Bin = Folder / (std::string(Name) + ".bin");
  const fs::path Txt = Folder / (std::string(Name) + ".txt");
  WriteBytes(Bin, Bytes);
  const std::string Command = "'" + Converter + "' txt '" + Bin.string() + "' '" + Txt.string() + "'";
  EXPECT_EQ(std::system(Command.c_str()), 0) << Name;
  std::vector<std::string> Lines;
  std::istringstream Text(ReadBytes(Txt));
  for (std::string Line; std::getline(Text, Line);) Lines.push_back(Line);
  return Lines;
}

TEST_F(VclFormStreams, ScanMakesComponentsAndRows) {
  Process(FormData("main.bin"), false);
  TVclForm& Form = Node->GetForm();
  EXPECT_EQ(Form.GetTypeName(), "TMainForm");
  EXPECT_EQ(Form.GetKind(), fkForm) << "PixelsPerInch makes it a form";
  EXPECT_EQ(Form.TextHeight, 13);
  struct Case {
    const char* Name;
    const char16_t* Component;
    const char16_t* Link;
    const char16_t* Expected;
  };
  // Each row names a component, a link and the native text expected there. The items of a memo are
  // joined with line breaks into one text, while the items of a list box keep a link each, counted
  // from 0, so "Items.Strings[1]" is the second country.
  const Case Cases[] = {
      {"form caption", u"", u"Caption", u"Customer details"},
      {"long string", u"", u"Hint", u"A very long hint that is longer than two hundred and fifty-five bytes, so that "
                                    u"the form stream holds it as a long string with a four-byte length in front of "
                                    u"it rather than as a short string with a one-byte length, which is what "
                                    u"happens to every shorter text of this form."},
      {"label caption", u"NameLabel", u"Caption", u"&Name:"},
      {"wide string", u"NameEdit", u"Text", u"Stra\u00dfe \u041c\u043e\u0441\u043a\u0432\u0430"},
      {"memo lines as one text", u"Notes", u"Text", u"First line\r\nSecond line"},
      {"menu item", u"OpenItem", u"Caption", u"&Open..."},
      {"list item named after its index", u"Countries", u"Items.Strings[1]", u"Germany"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Native(C.Component, C.Link), WideString(C.Expected)) << C.Name;
  auto* Button = dynamic_cast<TRadButton*>(Component(u"OkButton"));
  ASSERT_NE(Button, nullptr) << "TButton maps to the button component";
  EXPECT_EQ(Button->GetNativeWidth(), 75);
  EXPECT_EQ(Button->GetTypeName(), "TButton");
  auto* Label = dynamic_cast<TRadControl*>(Component(u"NameLabel"));
  ASSERT_NE(Label, nullptr);
  EXPECT_EQ(Label->GetIndex(), 0);
  EXPECT_EQ(Component(u"OkButton")->GetIndex(), 2);
  EXPECT_NE(dynamic_cast<TRadMenuItem*>(Component(u"OpenItem")), nullptr) << "children of menu items are menu items";
  EXPECT_EQ(LinkOf(u"Status", u"Panels[0].Text"), nullptr) << "the status bar's panels take their texts";
  EXPECT_EQ(LinkOf(u"Picture", u"Picture.Data"), nullptr) << "pictures never become generic links";
  // Every value type of the stream was met.
  for (int Tag : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 18, 19})
    EXPECT_TRUE(Form.ValueTypesMet & (1u << Tag)) << Tag;
}

TEST_F(VclFormStreams, UntranslatedBuildsAreByteIdentical) {
  for (const char* Name : {"main.bin", "derived.bin"}) {
    const std::string Original = FormData(Name);
    // A node for each file, so that the components of the first form are not mixed with those of
    // the second.
    TVclFormNode* On = NewNode(Utf8ToWide(Name));
    Process(Original, false, On);
    // The build reads the original bytes again; with no translation set, nothing may differ, not
    // even the choice of value tags.
    EXPECT_EQ(Process(Original, true, On), Original) << Name;
  }
}

TEST_F(VclFormStreams, InheritedAndInlineComponentsKeepTheirPrefix) {
  Process(FormData("derived.bin"), false);
  ASSERT_NE(Component(u"OkButton"), nullptr);
  EXPECT_EQ(Component(u"OkButton")->GetPrefix(), cpInherited);
  ASSERT_NE(Component(u"AddressFrame"), nullptr);
  EXPECT_EQ(Component(u"AddressFrame")->GetPrefix(), cpInline);
  // A control added in the derived form itself has the plain prefix, unlike the inherited button
  // and the inline frame.
  EXPECT_EQ(Component(u"ExtraCheck")->GetPrefix(), cpObject);
  EXPECT_EQ(Node->GetForm().GetPrefix(), cpInherited);
}

// A prefix byte without flags stays in an untranslated build: a class name of 240 characters or
// more begins with a length byte that reads as a prefix where none is written before it.
TEST_F(VclFormStreams, APrefixWithoutFlagsIsWrittenBack) {
  // 245 characters give the length byte F5, whose upper half F is also the mark of a prefix byte.
  // The explicit F0 in front keeps the two apart.
  const std::string LongClass = "T" + std::string(244, 'x');
  const std::string Original = "TPF0" + std::string(1, '\xF0') + Short(LongClass) + Short("Form1") + std::string(2, '\0');
  Process(Original, false);
  const std::string Built = Process(Original, true);
  EXPECT_EQ(Built, Original);
  TVclFormNode* Again = NewNode(u"AGAIN");
  // If the F0 had been dropped, F5 would be taken for a prefix and the rest of the stream would be
  // read out of step.
  EXPECT_NO_THROW(Process(Built, false, Again));
}

TEST_F(VclFormStreams, TranslatedBuildChangesExactlyTheTranslatedProperties) {
  const std::string Original = FormData("main.bin");
  Process(Original, false);
  // The five translations cover a plain caption, one with letters outside ASCII, a wide string, a
  // line list that grows from two lines to three, and a menu item nested below its parent.
  Translate(u"", u"Caption", u"Kundendaten");
  Translate(u"NameLabel", u"Caption", u"&Name (lang) \u00e4\u00f6\u00fc:");
  Translate(u"NameEdit", u"Text", u"Stra\u00dfe \u041c\u043e\u0441\u043a\u0432\u0430 2");
  Translate(u"Notes", u"Text", u"Erste Zeile\r\nZweite Zeile\r\nDritte");
  Translate(u"OpenItem", u"Caption", u"\u00d6&ffnen...");
  const std::string Built = Process(Original, true);
  ASSERT_NE(Built, Original);

  // Read back, the built stream holds the translations as its natives.
  TVclFormNode* Check = NewNode(u"CHECK");
  // Read into a fresh node, so that the natives come from the built bytes and not from the first
  // scan.
  Process(Built, false, Check);
  TVclForm& Form = Check->GetForm();
  EXPECT_EQ(Form.GetCaptionLink()->GetNative(), u"Kundendaten");
  auto* Edit = dynamic_cast<TRadComponent*>(Form.FindInRoot(u"NameEdit"));
  ASSERT_NE(Edit, nullptr);
  EXPECT_EQ(Edit->GetTextLinkField()->GetNative(), u"Stra\u00dfe \u041c\u043e\u0441\u043a\u0432\u0430 2");

  const std::string Converter = BuildFormConverter(Folder);
  // Skips only the rest: the checks above need no compiler and have already run.
  if (Converter.empty()) GTEST_SKIP() << "fp-compiler is not installed: the text comparison needs it";
  const auto Before = ToTextLines(Converter, Folder, Original, "before");
  const auto After = ToTextLines(Converter, Folder, Built, "after");
  std::vector<std::string> Removed, Added;
  size_t I = 0, J = 0;
  // The lines stay in order: a line by line walk with the changed stretches set apart.
  while (I < Before.size() || J < After.size()) {
    if (I < Before.size() && J < After.size() && Before[I] == After[J]) {
      ++I, ++J;
      continue;
    }
    // Looks for the next pair of equal lines, taking the earliest line of Before that occurs
    // anywhere in the rest of After. For a, b, c against a, x, c the walk stops at b, finds c on
    // both sides, and so reports b as removed and x as added.
    size_t NextI = I, NextJ = J;
    bool Found = false;
    for (size_t A = I; A < Before.size() && !Found; ++A)
      for (size_t B = J; B < After.size(); ++B)
        if (Before[A] == After[B]) {
          NextI = A, NextJ = B, Found = true;
          break;
        }
    // With no equal line left, everything that remains on both sides counts as changed, which also
    // ends the outer loop.
    if (!Found) NextI = Before.size(), NextJ = After.size();
    Removed.insert(Removed.end(), Before.begin() + I, Before.begin() + NextI);
    Added.insert(Added.end(), After.begin() + J, After.begin() + NextJ);
    I = NextI, J = NextJ;
  }
  const std::vector<std::string> ExpectedRemoved = {
      "  Caption = 'Customer details'", "    Caption = '&Name:'", "    Text = 'Stra'#223'e '#1052#1086#1089#1082#1074#1072",
      "      'First line'", "      'Second line'", "        Caption = '&Open...'"};
  EXPECT_EQ(Removed, ExpectedRemoved);
  // Four single-line properties and three memo lines make seven added lines, against six removed,
  // because the memo had only two.
  ASSERT_EQ(Added.size(), 7u) << ::testing::PrintToString(Added);
  EXPECT_EQ(Added[0], "  Caption = 'Kundendaten'");
  EXPECT_NE(Added[1].find("Caption = '&Name (lang) "), std::string::npos) << Added[1];
  // The added " 2" is plain ASCII and so returns to a quoted piece after the character codes.
  EXPECT_NE(Added[2].find("#1074#1072' 2'"), std::string::npos) << Added[2];
  EXPECT_EQ(Added[3], "      'Erste Zeile'");
  EXPECT_EQ(Added[5], "      'Dritte'");
}

// Font names outside ASCII, in a form made by Free Pascal: a Japanese name (a wide string) is
// scanned as it stands, and translated names are written as they were typed, in the Ansi string
// of the selected language's code page or in the wide string the form had.
TEST_F(VclFormStreams, FontNamesKeepEveryCharacter) {
  const WideString Gothic = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";
  const WideString Mincho = u"\uFF2D\uFF33 \u660E\u671D";
  const std::string Original = FormData("fonts.bin");
  Process(Original, false);
  EXPECT_EQ(Native(u"", u"Font.Name"), Gothic);
  EXPECT_EQ(Native(u"NameLabel", u"Font.Name"), u"Tahoma");
  // The form's own font name was a wide string and stays one, so these characters do not depend on
  // the code page.
  Translate(u"", u"Font.Name", Mincho);
  Translate(u"NameLabel", u"Font.Name", u"Tahom\u00e4");
  const std::string Built = Process(Original, true);
  EXPECT_NE(Built.find("\x06Tahom\xe4"), std::string::npos) << "an Ansi string in code page 1252";

  TVclFormNode* Check = NewNode(u"CHECK");
  Process(Built, false, Check);
  auto* Label = dynamic_cast<TRadControl*>(Check->GetForm().FindInRoot(u"NameLabel"));
  ASSERT_NE(Label, nullptr);
  EXPECT_EQ(Label->FindLink(u"Font.Name", nullptr)->GetNativeField()->GetText(), u"Tahom\u00e4");
  EXPECT_EQ(Check->GetForm().FindLink(u"Font.Name", nullptr)->GetNativeField()->GetText(), Mincho);

  const std::string Converter = BuildFormConverter(Folder);
  if (Converter.empty()) GTEST_SKIP() << "fp-compiler is not installed: the text comparison needs it";
  const auto Lines = ToTextLines(Converter, Folder, Built, "fonts");
  // The codes are the characters of the translated name: U+FF2D is 65325, U+FF33 is 65331, U+660E
  // is 26126 and U+671D is 26397.
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "  Font.Name = #65325#65331' '#26126#26397"), Lines.end())
      << ::testing::PrintToString(Lines);
}

// Texts the selected language's code page cannot hold are written with its default character,
// as in resource scripts and message tables, and with the same warning, naming the property.
TEST_F(VclFormStreams, TextsOutsideTheCodePageAreWarned) {
  const std::string Original = FormData("main.bin");
  Process(Original, false);
  // Collects the warnings of the whole log so far, not just those of the last build, so the check
  // for an empty list has to come before the first translated build.
  auto Warnings = [&] {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkWarning) Lines.push_back(WideToUtf8(Task->Log().GetString(I)));
    return Lines;
  };
  EXPECT_EQ(Process(Original, true), Original);
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  Translate(u"", u"Caption", u"Kundendaten \u263A");
  Translate(u"NameLabel", u"Caption", u"&Name \u00e4");
  Translate(u"Notes", u"Text", u"Erste Zeile\r\nZweite \u263A");
  const std::string Built = Process(Original, true);
  EXPECT_NE(Built.find("Kundendaten ?"), std::string::npos);
  // The memo is named by its stream property, Lines.Strings, although its link is called Text, and
  // gets one warning for the whole list.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "Warning: TMainForm.Caption: the text holds characters that code page 1252 cannot represent.",
                            "Warning: Notes.Lines.Strings: the text holds characters that code page 1252 cannot represent."}));
}

TEST_F(VclFormStreams, OutlineNodesAreTranslatedBehindTheirIndent) {
  const std::string Original = FormData("outline.bin");
  Process(Original, false);
  struct TRow {
    const char16_t* Link;
    const char16_t* Native;
  };
  // The native texts come without the indent that the stream holds in front of them, so a
  // translator sees only the words.
  const TRow Rows[] = {{u"Node0", u"Documents"}, {u"Node1", u"Letters"}, {u"Node2", u"Files"}, {u"Node3", u"Pictures"}};
  for (const TRow& Row : Rows) EXPECT_EQ(Native(u"Outline1", Row.Link), Row.Native) << WideToUtf8(Row.Link);
  EXPECT_EQ(LinkOf(u"DirOutline1", u"Node0"), nullptr) << "another class's nodes are left to the tree view";
  EXPECT_EQ(Process(Original, true), Original) << "untranslated: byte for byte";

  Translate(u"Outline1", u"Node2", u"Dateien");
  Translate(u"Outline1", u"Node3", u"Bilder");
  const std::string Built = Process(Original, true);
  TVclFormNode* Check = NewNode(u"CHECK");
  // Finding the translation under Node2 again shows that the rewritten list still gives each node
  // its old position.
  Process(Built, false, Check);
  auto* Outline = dynamic_cast<TRadComponent*>(Check->GetForm().FindInRoot(u"Outline1"));
  ASSERT_NE(Outline, nullptr);
  EXPECT_EQ(Outline->FindLink(u"Node2", nullptr)->GetNativeField()->GetText(), u"Dateien");

  const std::string Converter = BuildFormConverter(Folder);
  if (Converter.empty()) GTEST_SKIP() << "fp-compiler is not installed: the text comparison needs it";
  auto Before = ToTextLines(Converter, Folder, Original, "before");
  const auto After = ToTextLines(Converter, Folder, Built, "after");
  // Translating a node changes its line but adds none, so the two texts can be compared index by
  // index.
  ASSERT_EQ(Before.size(), After.size());
  size_t Changed = 0;
  for (size_t I = 0; I < Before.size(); ++I) {
    if (Before[I] == After[I]) continue;
    ++Changed;
    // #9#9 is the indent of two tabs, put back in front of the translation; the other node has
    // none and is written as plain text.
    if (Before[I].find("Files") != std::string::npos) EXPECT_EQ(After[I], "      #9#9'Dateien'");
    else EXPECT_EQ(After[I], "      'Bilder'");
  }
  EXPECT_EQ(Changed, 2u);
}

// The extended values of the "Size.Values" list that follows Name in a stream, in order.
std::vector<long double> SizeValues(const std::string& Bytes, const std::string& Name) {
  size_t At = Bytes.find(Short(Name));
  EXPECT_NE(At, std::string::npos) << Name;
  // Starts at the component's name, so the first list after it belongs to that component and not
  // to one earlier in the stream.
  At = Bytes.find(Short("Size.Values"), At);
  std::vector<long double> Values;
  // The name takes one length byte and 11 characters, so the value tag is 12 bytes further on.
  if (At == std::string::npos || Bytes[At + 12] != 1) return Values;  // vaList
  // An item is one tag byte and ten data bytes, hence steps of 11. The loop ends at the first byte
  // that is not this tag, such as the zero that closes the list, and never reads an item that
  // would pass the end of the data.
  for (size_t P = At + 13; P + 11 <= Bytes.size() && Bytes[P] == 5; P += 11) {  // vaExtended
    // Cleared first because only ten bytes are copied, while a long double may take more room in
    // memory. The copy relies on a platform whose long double is the 80-bit extended type.
    long double Value = 0;
    std::memcpy(&Value, Bytes.data() + P + 1, 10);
    Values.push_back(Value);
  }
  return Values;
}

TEST_F(VclFormStreams, ReportSizeValuesFollowTranslatedSizesOnlyWhileBuilding) {
  const std::string Original = FormData("report.bin");
  Process(Original, false);
  const auto Band = SizeValues(Original, "TitleBand"), Label = SizeValues(Original, "CustLabel");
  // The counts are asserted before the items are indexed; a list that was not found comes back
  // empty.
  ASSERT_EQ(Band.size(), 2u);
  ASSERT_EQ(Label.size(), 4u);
  EXPECT_EQ(Process(Original, true), Original) << "nothing translated: byte for byte";

  const auto TranslateSize = [&](const char16_t* Component, const char16_t* Link, const char16_t* Value) {
    Translate(Component, Link, Value);
    // The size tests mark the row as translated too, which Translate alone does not do.
    LinkOf(Component, Link)->GetRow()->GetTranslation(0)->SetStatus(tsTranslated);
  };
  TranslateSize(u"TitleBand", u"Height", u"120");
  TranslateSize(u"CustLabel", u"Left", u"15");
  TranslateSize(u"EmptyBand", u"Height", u"10");  // native 0: no ratio, the item stays
  const std::string Built = Process(Original, true);
  const auto BuiltBand = SizeValues(Built, "TitleBand"), BuiltLabel = SizeValues(Built, "CustLabel");
  ASSERT_EQ(BuiltBand.size(), 2u);
  ASSERT_EQ(BuiltLabel.size(), 4u);
  // The stored measure is scaled by translated size over native size, here 120 over 100; 26.458
  // times 1.2 is 31.7496.
  EXPECT_EQ(BuiltBand[0], Band[0] * 120 / 100) << "item 0 of a band follows its height";
  EXPECT_NEAR(static_cast<double>(BuiltBand[0]), 31.7496, 1e-12) << "26.458 at 100 pixels, built at 120";
  EXPECT_EQ(BuiltBand[1], Band[1]) << "the width is not translated";
  EXPECT_EQ(BuiltLabel[0], Label[0]);
  // The left edge moves from 10 to 15, so its measure grows by one half while the other three
  // items keep their exact values.
  EXPECT_EQ(BuiltLabel[1], Label[1] * 15 / 10) << "item 1 of a printable control follows its left";
  EXPECT_EQ(BuiltLabel[2], Label[2]);
  EXPECT_EQ(BuiltLabel[3], Label[3]);
  EXPECT_EQ(SizeValues(Built, "EmptyBand"), SizeValues(Original, "EmptyBand"));
}

// Pixels of the image-list fixture (make_imagelist.sh): red, green and blue 16 x 16 images, the
// left half of the red one transparent through the mask.
constexpr uint32_t Olive = 0xFF808000, Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

std::string PatchedImageList(size_t Offset, std::string_view Bytes) {
  std::string Data = FormData("imagelist.dat");
  // Replaces as many bytes as it inserts, so the length and all later offsets stay the same and
  // patches cannot shift the rest of the header.
  Data.replace(Offset, Bytes.size(), Bytes);
  return Data;
}

TEST_F(VclFormStreams, ImageListStreamsDecodeAsTheControlsDrawThem) {
  struct TRow {
    const char* Case;
    std::string Data;
    int32_t Width, Height;
    // Per image: the pixel at (0, 0), at (15, 15), and at (Width - 1, 0).
    std::vector<std::array<uint32_t, 3>> Pixels;
  };
  const std::string Fixture = FormData("imagelist.dat");
  // The patches change the image count at offset 4, the background colour at 14 and the flags at
  // 18. Bytes 10 20 30 are red, green and blue, so the expected pixel is FF102030. At a width of
  // 20 the images stay 16 wide, and the pixel at (19, 0) shows the fill. The strings carry
  // explicit lengths because they contain zero bytes.
  const TRow Rows[] = {
      {"masked on olive", Fixture, 16, 16, {{Olive, Red, Red}, {Green, Green, Green}, {Blue, Blue, Blue}}},
      {"wider pictures keep the fill", Fixture, 20, 16, {{Olive, Red, Olive}, {Green, Green, Olive}, {Blue, Blue, Olive}}},
      {"list background behind the mask", PatchedImageList(14, std::string("\x10\x20\x30\x00", 4)), 16, 16,
       {{0xFF102030, Red, Red}, {Green, Green, Green}, {Blue, Blue, Blue}}},
      {"no mask flag: drawn whole", PatchedImageList(18, std::string("\x18\x00", 2)), 16, 16,
       {{Red, Red, Red}, {Green, Green, Green}, {Blue, Blue, Blue}}},
      {"no images", PatchedImageList(4, std::string("\x00\x00", 2)), 16, 16, {}},
  };
  for (const TRow& Row : Rows) {
    const std::vector<TRgbaImage> Images = DecodeImageListStream(Row.Data, Row.Width, Row.Height, clOlive);
    ASSERT_EQ(Images.size(), Row.Pixels.size()) << Row.Case;
    for (size_t I = 0; I < Images.size(); ++I) {
      const TRgbaImage& Image = Images[I];
      ASSERT_EQ(Image.Width, Row.Width) << Row.Case;
      ASSERT_EQ(Image.Height, Row.Height) << Row.Case;
      // Pixels are stored row by row, so (15, 15) is at 15 * 16 + 15 = 255 in a 16-wide image and
      // at 315 in a 20-wide one.
      const std::array<uint32_t, 3> Seen = {Image.Pixels[0], Image.Pixels[15 * Image.Width + 15], Image.Pixels[Image.Width - 1]};
      EXPECT_EQ(Seen, Row.Pixels[I]) << Row.Case << ", image " << I;
    }
  }
}

TEST_F(VclFormStreams, MalformedImageListStreamsGiveErrors) {
  const std::string Fixture = FormData("imagelist.dat");
  // The intact data has to be recognized first; otherwise the refusals below would prove nothing.
  EXPECT_TRUE(IsImageListStream(Fixture));
  struct THeader {
    const char* Case;
    std::string Data;
  };
  // Recognition looks at the first two four-byte values: the magic must be in the first, the
  // second must differ from it, and both must be present. The decoder refuses the same data with
  // an exception.
  const THeader NotLists[] = {
      {"first two values equal", "IL\x01\x01IL\x01\x01" + Fixture.substr(8)},
      {"magic in the second value only", std::string(4, '\x10') + Fixture},
      {"shorter than two values", "IL\x01\x01"},
  };
  for (const THeader& Row : NotLists) {
    EXPECT_FALSE(IsImageListStream(Row.Data)) << Row.Case;
    EXPECT_THROW(DecodeImageListStream(Row.Data, 16, 16, clOlive), EInvalidGraphic) << Row.Case;
  }
  // Cut at every offset: a clear error, never a read beyond the data.
  for (size_t Size = 0; Size < Fixture.size(); ++Size)
    EXPECT_THROW(DecodeImageListStream(Fixture.substr(0, Size), 16, 16, clOlive), EInvalidGraphic) << Size;
  // These keep a valid start but contradict themselves further on: the count at offset 4, the
  // image width at 10, the bitmap signature at 28 and the bitmap size at 30. The sizes are
  // little-endian, so FF FF FF 7F is the largest positive 32-bit number and 10 00 00 00 is 16.
  const THeader Forged[] = {
      {"more images than the bitmap holds", PatchedImageList(4, std::string("\x05\x00", 2))},
      {"image width 0", PatchedImageList(10, std::string("\x00\x00", 2))},
      {"image wider than the bitmap", PatchedImageList(10, std::string("\x41\x00", 2))},
      {"bitmap size beyond the data", PatchedImageList(30, std::string("\xFF\xFF\xFF\x7F", 4))},
      {"bitmap size below its headers", PatchedImageList(30, std::string("\x10\x00\x00\x00", 4))},
      {"no bitmap signature", PatchedImageList(28, "XX")},
  };
  for (const THeader& Row : Forged) EXPECT_THROW(DecodeImageListStream(Row.Data, 16, 16, clOlive), EInvalidGraphic) << Row.Case;
  EXPECT_THROW(DecodeImageListStream(Fixture, 0, 16, clOlive), EInvalidGraphic) << "picture width 0";
  // The picture size is a parameter, not part of the stream, so it needs limits of its own at both
  // ends.
  EXPECT_THROW(DecodeImageListStream(Fixture, 100000, 16, clOlive), EInvalidGraphic) << "picture too wide";
}

TEST_F(VclFormStreams, ImageListBitmapBecomesPictureLinksAndIsWrittenBackAsItWas) {
  const std::string Original = FormData("imagelist.bin");
  Process(Original, false);
  auto* List = dynamic_cast<TRadImageList*>(Component(u"ImageList1"));
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->GetImageCount(), 3);
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(List->GetImage(I)->GetName(), Utf8ToWide("Items[" + std::to_string(I) + "]"));
    // Picture and graphic are both asserted before decoding, since either may be null.
    const TQlPicture* Picture = List->GetImage(I)->GetNative();
    ASSERT_TRUE(Picture && Picture->GetGraphic()) << I;
    const TRgbaImage Pixels = Picture->GetGraphic()->Decode();
    ASSERT_EQ(Pixels.Width, 16);
    ASSERT_EQ(Pixels.Height, 16);
    // Pixel 15 is the top right corner. It lies in the half of the red image that the mask leaves
    // visible, so the plain colour is expected and not the fill.
    EXPECT_EQ(Pixels.Pixels[15], I == 0 ? Red : I == 1 ? Green : Blue) << I;
  }
  EXPECT_EQ(Process(Original, true), Original) << "the image data is never rewritten";

  // A target that does not localize pictures makes no links; the data still passes through.
  Target->SetFormOptions(0);
  // A new node, because the first one already has its picture links from the scan under the former
  // options.
  TVclFormNode* Plain = NewNode(u"PLAIN");
  Process(Original, false, Plain);
  auto* PlainList = dynamic_cast<TRadImageList*>(Plain->GetForm().FindInRoot(u"ImageList1"));
  ASSERT_NE(PlainList, nullptr);
  EXPECT_EQ(PlainList->GetImageCount(), 0);
  EXPECT_EQ(Process(Original, true, Plain), Original);
}

TEST_F(VclFormStreams, BuildingRulesOfTheRoot) {
  // Scaled is added after the last root property when the target asks for Scaled False.
  const std::string Plain = Stream(Short("PixelsPerInch") + "\x02\x60");
  // Set before the scan. In the streams below, tag 02 with 60 is the one-byte integer 96, 08 is
  // False and 09 is True.
  Target->SetScaling(vsSetScaledFalse);
  Process(Plain, false);
  EXPECT_EQ(Process(Plain, true), Stream(Short("PixelsPerInch") + "\x02\x60" + Short("Scaled") + "\x08"));
  // An existing Scaled True turns False unless the form is a dialog.
  const std::string Scaled = Stream(Short("PixelsPerInch") + "\x02\x60" + Short("Scaled") + "\x09");
  // Only the Boolean tag changes from 09 to 08; the property keeps its place and no second Scaled
  // is added.
  EXPECT_EQ(Process(Scaled, true), Stream(Short("PixelsPerInch") + "\x02\x60" + Short("Scaled") + "\x08"));
  const std::string Dialog =
      Stream(Short("BorderStyle") + "\x07" + Short("bsDialog") + Short("PixelsPerInch") + "\x02\x60" + Short("Scaled") + "\x09");
  // BorderStyle comes before Scaled in the stream, so the form is already known to be a dialog
  // when Scaled is reached.
  EXPECT_EQ(Process(Dialog, true), Dialog);

  // A right-to-left language: BiDiMode added, or an existing bdLeftToRight turned round.
  Target->SetScaling(vsNone);
  Document->AddLanguageById("ar");
  // Index 1 is the Arabic language just added after the first one. Scaling was turned off above,
  // so only the reading direction can change the stream.
  Document->SelectLanguage(1);
  // Both properties are added after the last one of the root: the direction itself, and
  // ParentBiDiMode as False.
  EXPECT_EQ(Process(Plain, true), Stream(Short("PixelsPerInch") + "\x02\x60" + Short("BiDiMode") + "\x07" +
                                         Short("bdRightToLeft") + Short("ParentBiDiMode") + "\x08"));
  const std::string LeftToRight = Stream(Short("PixelsPerInch") + "\x02\x60" + Short("BiDiMode") + "\x07" + Short("bdLeftToRight"));
  // An existing value is replaced where it stands, and ParentBiDiMode is not added in this case.
  EXPECT_EQ(Process(LeftToRight, true),
            Stream(Short("PixelsPerInch") + "\x02\x60" + Short("BiDiMode") + "\x07" + Short("bdRightToLeft")));
  const std::string NoAlign =
      Stream(Short("PixelsPerInch") + "\x02\x60" + Short("BiDiMode") + "\x07" + Short("bdRightToLeftNoAlign"));
  // This value is already a right-to-left one, so it is kept rather than replaced by
  // bdRightToLeft.
  EXPECT_EQ(Process(NoAlign, true), NoAlign);
}

TEST_F(VclFormStreams, UntranslatedFormSizesFollowTheLocalizedTextHeight) {
  // The localized font's "0" is 16 pixels high where the form was laid out for 13.
  SetFormTextHeightMeasure([](const TValueFont&, uint8_t) { return 16; });
  // Width is 0x82 = 130, stored in two bytes because a signed byte ends at 127; Height is 0x41 =
  // 65 and TextHeight 0x0D = 13.
  const std::string Form = Stream(Short("Width") + "\x03" + std::string("\x82\x00", 2) + Short("Height") + "\x02\x41" +
                                  Short("PixelsPerInch") + "\x02\x60" + Short("TextHeight") + "\x02\x0d");
  Target->SetScaling(vsScaleForm);
  Process(Form, false);
  EXPECT_EQ(Node->GetForm().TextHeight, 13);
  // Both sizes are multiplied by 16 / 13: 130 becomes 160 = 0xA0 and 65 becomes 80 = 0x50.
  // TextHeight itself is written as it was.
  EXPECT_EQ(Process(Form, true), Stream(Short("Width") + "\x03" + std::string("\xa0\x00", 2) + Short("Height") + "\x02\x50" +
                                        Short("PixelsPerInch") + "\x02\x60" + Short("TextHeight") + "\x02\x0d"));
  // A form that has its own "Scaled" keeps its sizes.
  const std::string Scaled = Stream(Short("Scaled") + "\x09" + Short("Width") + "\x03" + std::string("\x82\x00", 2) +
                                    Short("PixelsPerInch") + "\x02\x60" + Short("TextHeight") + "\x02\x0d");
  TVclFormNode* Other = NewNode(u"SCALED");
  Process(Scaled, false, Other);
  EXPECT_EQ(Process(Scaled, true, Other), Scaled);
  // The measure is not tied to this form, so it is taken out again; left in place, it would give
  // 16 pixels to later tests as well.
  SetFormTextHeightMeasure(nullptr);
}

TEST_F(VclFormStreams, ValueEncodingsOfTheWriter) {
  struct Case {
    const char* Name;
    std::string Properties;  // as read
    // Runs between scan and build to set a translation; null means that the value is only read and
    // written back.
    std::function<void(VclFormStreams&)> Change;
    std::string Expected;  // as written
  };
  // 1.5 as a ten-byte extended value: the same number that the single 00 00 C0 3F holds.
  const std::string Extended = std::string("\x05") + std::string("\x00\x00\x00\x00\x00\x00\x00\xc0\xff\x3f", 10);
  // Some tags change even without a translation: a single is widened, and the identifier True
  // becomes the tag 09. Once UTF-8 has been met, the shorter encoding is chosen: "ab" takes two
  // bytes against four in UTF-16, while the Chinese character takes three against two and is
  // written wide. A text of 300 bytes no longer fits a one-byte length, so it gets tag 0C and a
  // four-byte length.
  const Case Cases[] = {
      {"single widened to extended", Short("Ratio") + "\x0f" + std::string("\x00\x00\xc0\x3f", 4), nullptr,
       Short("Ratio") + Extended},
      {"currency kept", Short("Money") + "\x10" + std::string("\x50\xc3\x00\x00\x00\x00\x00\x00", 8), nullptr,
       Short("Money") + "\x10" + std::string("\x50\xc3\x00\x00\x00\x00\x00\x00", 8)},
      {"date copied", Short("When") + "\x11" + std::string("\x00\x00\x00\x00\x00\xd6\xe1\x40", 8), nullptr,
       Short("When") + "\x11" + std::string("\x00\x00\x00\x00\x00\xd6\xe1\x40", 8)},
      {"identifier True as a Boolean tag", Short("Value") + "\x07" + Short("True"), nullptr, Short("Value") + "\x09"},
      {"wide string without UTF-8 met", Short("Hint") + "\x12" + Le32(2) + std::string("a\0b\0", 4), nullptr,
       Short("Hint") + "\x12" + Le32(2) + std::string("a\0b\0", 4)},
      {"UTF-8 met: shorter UTF-8 wins", Short("Hint") + "\x14" + Le32(2) + "ab", nullptr, Short("Hint") + "\x14" + Le32(2) + "ab"},
      {"UTF-8 met: CJK stays wide", Short("Hint") + "\x14" + Le32(3) + "\xe4\xb8\xad", nullptr,
       Short("Hint") + "\x12" + Le32(1) + std::string("\x2d\x4e", 2)},
      {"caption translated beyond 255 bytes", Short("Caption") + "\x06" + Short("Hi"),
       [](VclFormStreams& T) { T.Translate(u"", u"Caption", WideString(300, u'x')); },
       Short("Caption") + "\x0c" + Le32(300) + std::string(300, 'x')},
      {"colour link: system colour by name", Short("Color") + "\x07" + Short("clWindow"),
       [](VclFormStreams& T) {
         auto* Link = dynamic_cast<TColorLink*>(T.LinkOf(u"", u"Color"));
         ASSERT_NE(Link, nullptr);
         // Set through the colour value and not as text; a system colour has a name in the stream
         // and is written as an identifier.
         Link->GetRow()->GetTranslation(0)->GetValue()->SetAsColor(clBtnFace);
       },
       Short("Color") + "\x07" + Short("clBtnFace")},
      {"colour link: plain colour as a number", Short("Color") + "\x07" + Short("clWindow"),
       [](VclFormStreams& T) {
         auto* Link = dynamic_cast<TColorLink*>(T.LinkOf(u"", u"Color"));
         ASSERT_NE(Link, nullptr);
         // clRed is 255. It is written as a number, and needs the two-byte form because a signed
         // byte ends at 127.
         Link->GetRow()->GetTranslation(0)->GetValue()->SetAsColor(clRed);
       },
       Short("Color") + "\x03" + std::string("\xff\x00", 2)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TVclFormNode* On = NewNode(Utf8ToWide(C.Name));
    // Makes the case's node the current one, so that Process and the helpers used by Change work
    // on it. The second swap restores the fixture's node before the next case.
    std::swap(On, Node);
    Process(Stream(C.Properties), false);
    if (C.Change) C.Change(*this);
    EXPECT_EQ(Process(Stream(C.Properties), true), Stream(C.Expected));
    std::swap(On, Node);
  }
}

TEST_F(VclFormStreams, EmptyLinesListStaysEmpty) {
  // After the list tag 01 come three zeros, which end the empty list, the memo's properties and
  // the memo's children; the last zero ends the children of the form.
  const std::string Memo = "TPF0" + Short("TForm1") + Short("Form1") + std::string(1, '\0') + Short("TMemo") +
                           Short("Memo1") + Short("Lines.Strings") + "\x01" + std::string(3, '\0') + std::string(1, '\0');
  Process(Memo, false);
  EXPECT_EQ(Process(Memo, true), Memo);
}

TEST_F(VclFormStreams, UnknownClassesAreMappedByKeywordAndReportedOnce) {
  // A child with a single caption; its two zeros end its properties and its own, empty, list of
  // children.
  auto Child = [](const char* Class, const char* Name) {
    return Short(Class) + Short(Name) + Short("Caption") + "\x06" + Short("x") + std::string(2, '\0');
  };
  const std::string Form = "TPF0" + Short("TForm1") + Short("Form1") + std::string(1, '\0') +
                           Child("TFancyButton", "Fancy1") + Child("TWidgetThing", "Widget1") +
                           Child("TWIDGETTHING", "Widget2") + std::string(1, '\0');
  Process(Form, false);
  EXPECT_NE(dynamic_cast<TRadButton*>(Component(u"Fancy1")), nullptr) << "the keyword Button maps it";
  EXPECT_NE(dynamic_cast<TRadDefaultControl*>(Component(u"Widget1")), nullptr);
  // The report is made for the whole document after reading, which is how two components of one
  // class can be joined into a single line.
  TRadForm::ReportUnknownComponents(*Document);
  std::string Log;
  for (int I = 0; I < Task->Log().Count(); ++I) Log += WideToUtf8(Task->Log().GetString(I)) + "\n";
  int Reported = 0;
  // Moves on by one character after each hit to count them all. The search text fits any class
  // starting with T, so a count of 1 also means that the mapped TFancyButton was not reported.
  for (size_t At = Log.find("Unknown component T"); At != std::string::npos; At = Log.find("Unknown component T", At + 1))
    ++Reported;
  EXPECT_EQ(Reported, 1) << "two spellings of one class are one report\n" << Log;
}

TEST_F(VclFormStreams, MalformedStreamsGiveErrors) {
  const std::string Original = FormData("main.bin");
  // Cut at every offset: an error each time, never a crash or a hang.
  for (size_t Length = 4; Length < Original.size(); ++Length) {
    // A form that was only partly read stays with its own node and cannot influence the next cut.
    TVclFormNode* On = NewNode(u"CUT" + Utf8ToWide(std::to_string(Length)));
    EXPECT_THROW(Process(Original.substr(0, Length), false, On), Exception) << Length;
  }
  struct Case {
    const char* Name;
    std::string Properties;
    const char* Message;
  };
  // Each case is a property whose value breaks one rule. 0x15 is the 21 of the message. The size
  // 0xFFFFFFF0 is negative as a signed number. 0x40000000 wide characters take twice as many
  // bytes, more than a signed 32-bit count can hold. In the last case each 01 opens a further
  // list, so the depth needs a limit before the call stack runs out.
  const Case Cases[] = {
      {"unknown tag", Short("X") + "\x15", "Unknown value 21"},
      {"long string beyond the data", Short("X") + "\x0c" + Le32(0x7fffffff) + "ab", "Stream read error"},
      {"negative binary size", Short("X") + "\x0a" + Le32(0xfffffff0), "Stream read error"},
      {"wide string beyond the data", Short("X") + "\x12" + Le32(0x40000000) + "ab", "Stream read error"},
      {"lines item that is no text", Short("Lines.Strings") + "\x01\x02\x05\x00", "Lines.Strings holds a value"},
      {"lists nested without end", Short("X") + std::string(100000, '\x01'), "nested too deeply"},
  };
  for (const Case& C : Cases) {
    TVclFormNode* On = NewNode(Utf8ToWide(C.Name));
    // Caught by hand because the message is checked as well as the type.
    try {
      Process(Stream(C.Properties), false, On);
      ADD_FAILURE() << C.Name << ": no error";
    } catch (const Exception& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(C.Message), std::string::npos) << C.Name << ": " << WideToUtf8(E.Message());
    }
  }
}

// A Delphi form as the translator left it: a button's hotkey clashes with the label's, the memo
// moved over the list box, the edit widened over the picture. Revert puts the bounds back.
TEST_F(VclFormStreams, FormValidationsOnATranslatedDelphiForm) {
  // The registered validations are shared between tests, so the set is emptied first and filled
  // with just the two groups used here; the reset at the end clears them again.
  ResetValidationFactory();
  RegisterRowValidations();
  RegisterFormValidations();
  Process(FormData("main.bin"), false);
  TValidator& Validator = *Document->GetValidator();
  // Comes after the registration, since the list of types walked below is built from what is
  // registered.
  Validator.InitTypes();
  // Only validations of nodes stay enabled, so the results hold messages about the form and none
  // about single rows.
  for (int I = 0; I < Validator.GetTypeCount(); ++I)
    Validator.GetType(I)->SetEnabled(Validator.GetType(I)->ValidationClass->InheritsFrom(TNodeValidation::StaticClass()));
  // Validates the document anew and gives the results as "name: message" in the validator's order,
  // which the comparisons below rely on.
  const auto Run = [&] {
    Document->Validate();
    std::vector<std::string> Lines;
    for (int I = 0; I < Validator.GetResultCount(); ++I)
      Lines.push_back(Validator.GetResult(I)->GetName() + ": " + WideToUtf8(Validator.GetResult(I)->GetMessage()));
    return Lines;
  };
  // Reads the results left by the latest Run, so it has to be called after it. The names are
  // sorted so that the order of the findings does not matter.
  const auto OverlappingControls = [&] {
    std::vector<std::string> Names;
    for (int I = 0; I < Validator.GetResultCount(); ++I)
      if (const auto* Result = dynamic_cast<const TOverlappingControlValidation*>(Validator.GetResult(I)))
        Names.push_back(WideToUtf8(Result->Control->GetNameField()));
    std::sort(Names.begin(), Names.end());
    return Names;
  };
  // The message names only the form, so equal lines say nothing about the controls concerned;
  // these are taken from the result objects.
  const std::string Overlap = "Overlapping controls: The 'TMainForm' contains overlapping controls";
  // As designed, the status bar at the bottom already covers the lower edge of the OK button.
  const std::vector<std::string> AsDesigned = Run();
  // One result for each control of the overlapping pair, hence two equal lines.
  EXPECT_EQ(AsDesigned, (std::vector<std::string>{Overlap, Overlap}));
  EXPECT_EQ(OverlappingControls(), (std::vector<std::string>{"OkButton", "Status"}));

  const auto Set = [&](const char16_t* Component, const char16_t* Link, const WideString& Text) {
    TLink* Found = LinkOf(Component, Link);
    ASSERT_NE(Found, nullptr) << WideToUtf8(Link);
    ASSERT_NE(Found->GetRow(), nullptr) << WideToUtf8(Link);
    TTranslation* Translation = Found->GetRow()->GetTranslation(0);
    // The row may not have a value yet, so one is created before the text is set.
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(Text);
  };
  // "&Nein" and the label's "&Name:" both claim the letter N, and each of the two controls gets
  // its own message.
  Set(u"OkButton", u"Caption", u"&Nein");
  Set(u"Notes", u"Left", u"100");
  Set(u"NameEdit", u"Width", u"300");
  const std::vector<std::string> Hotkeys = {
      "Duplicate form hotkey: 'TMainForm' form contains duplicate hotkeys '&Name:'",
      "Duplicate form hotkey: 'TMainForm' form contains duplicate hotkeys '&Nein'"};
  std::vector<std::string> Expected = Hotkeys;
  // Three overlapping pairs with no control in common give six lines: the original pair, the memo
  // with the list box, and the edit with the picture.
  Expected.insert(Expected.end(), 6, Overlap);
  Expected.push_back("Moved control: The control 'Notes: TMemo' has been moved");
  Expected.push_back("Resized control: The control 'NameEdit: TEdit' has been resized");
  EXPECT_EQ(Run(), Expected);
  // Each overlapping control once: the edit over the picture, the memo over the list box.
  EXPECT_EQ(OverlappingControls(),
            (std::vector<std::string>{"Countries", "NameEdit", "Notes", "OkButton", "Picture", "Status"}));

  Validator.RevertAll();
  // A null value means that there is no translated position any more, so the native one applies
  // again.
  EXPECT_TRUE(LinkOf(u"Notes", u"Left")->GetRow()->GetCurrentTranslationValue()->IsNull());
  std::vector<std::string> Reverted = Hotkeys;
  // The captions are not reverted, so the two hotkey messages stay; the overlaps shrink back to
  // the pair that the design already had.
  Reverted.insert(Reverted.end(), AsDesigned.begin(), AsDesigned.end());
  EXPECT_EQ(Run(), Reverted) << "Revert moves and resizes back and leaves the texts";
  ResetValidationFactory();
}

}  // namespace
}  // namespace ql::vclvbtest
