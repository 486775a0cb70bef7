/*
 * Checks how fonts are turned into text and XML and back, which defaults they take by purpose and
 * script, and how sets of fonts record and write their changes. The helpers write an object to a
 * memory stream or read it from a short piece of XML, so no file is involved. A fake catalogue
 * stands in for the installed families where display fonts are tested. It is installed
 * process-wide and must be gone before a test that expects none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// Runs the callback between the start and end of an XML document and returns what it wrote. The
// first line is dropped and carriage returns are erased, so expected texts hold plain line feeds.
// An empty result means that the callback wrote nothing.
std::string Written(const std::function<void(TQlXmlFile&)>& Write) {
  TMemoryStream Out;
  TQlXmlFile File;
  File.BeginWriteStream(Out);
  Write(File);
  File.EndWrite();
  std::string Text = Out.DataString();
  std::erase(Text, '\r');
  return Text.substr(Text.find('\n') + 1);
}

// Without a name the object chooses its own element name, as the "object" and "fonts" elements
// further down show.
std::string SavedFont(const TQlXmlObject& Object, WideStringView Name = {}) {
  return Written([&](TQlXmlFile& F) { Object.SaveToXml(F, Name); });
}

// The wrapper supplies the root, so the XML passed in must be exactly one element. A failed ASSERT
// only leaves this function and the calling test goes on.
void Load(TQlXmlObject& Object, const std::string& Xml) {
  TQlXmlFile File;
  TMemoryStream In("<wrap>" + Xml + "</wrap>");
  File.LoadFromStream(In);
  ASSERT_NE(File.Root(), nullptr);
  ASSERT_EQ(File.Root()->GetChildCount(), 1);
  // Reading has to finish while File is alive, since the tag comes out of its tree.
  Object.ReadFromTag(*File.Root()->GetChild(0));
}

// A catalogue with a fixed list of installed families, installed for one test.
class TFakeCatalogue : public TFontCatalogue {
 public:
  // The catalogue is registered by address, so the object has to live as long as fonts ask for
  // families.
  explicit TFakeCatalogue(std::vector<WideString> Families) : FFamilies(std::move(Families)) {
    SetFontCatalogue(this);
  }
  // Sets the catalogue back to none and not to an earlier one, so two of these must not overlap.
  ~TFakeCatalogue() override { SetFontCatalogue(nullptr); }
  void GetFontNames(std::vector<TFontNameItem>& List, TScriptSet Scripts) override {
    // Recorded so that a test can see which scripts a font asked for.
    LastScripts = Scripts;
    List.clear();
    for (const auto& F : FFamilies) List.push_back({F, 0});
  }
  int ScreenPixelsPerInch() override { return 120; }
  TScriptSet LastScripts = 0;

 private:
  std::vector<WideString> FFamilies;
};

}  // namespace

TEST(ValueFont, ValueTextRoundTrips) {
  struct TCase {
    const char* Name;
    const char16_t* Font;
    double Size;
    TColor Color;
    TFontStyles Style;
    const char* Text;
  } Cases[] = {
      {"plain", u"Arial", 10, 0, {}, "Arial,10"},
      {"styles", u"Arial", 10, 0, {fsBold, fsUnderline}, "Arial,10,style=Bold,Underline"},
      {"named colour", u"Tahoma", 8, clRed, {fsBold, fsItalic}, "Tahoma,8,clRed,style=Bold,Italic"},
      {"system colour", u"Tahoma", 8, clBtnText, {}, "Tahoma,8,clBtnText"},
      {"unnamed colour", u"Tahoma", 8, 0x00123456, {fsStrikeOut}, "Tahoma,8,$00123456,style=StrikeOut"},
      {"fractional size", u"Tahoma", 8.25, 0, {}, "Tahoma,8.25"},
      {"no name", u"", 12, 0, {}, "12"},
  };
  // The parts come in the order name, size, colour, style; an empty name and the colour 0 are left
  // out. Style is last because its own items are separated by commas as well. Each text is read
  // into a fresh font to show that the omitted parts return as defaults.
  for (const auto& C : Cases) {
    TValueFont Font;
    Font.SetName(C.Font);
    Font.SetSize(C.Size);
    Font.SetColor(C.Color);
    Font.SetStyle(C.Style);
    EXPECT_EQ(WideToUtf8(Font.GetValueText()), C.Text) << C.Name;
    TValueFont Read;
    Read.SetValueText(Utf8ToWide(C.Text));
    EXPECT_TRUE(Read.Equals(Font)) << C.Name << ": read back as " << WideToUtf8(Read.GetValueText());
  }
}

TEST(ValueFont, SetValueTextReadingRules) {
  TValueFont Font;
  int Events = 0;
  Font.OnChange = [&](TQlFont*) { ++Events; };
  // Keywords are matched without regard to case, and the unknown style Wavy is skipped without
  // ending the list, so underline still counts.
  Font.SetValueText(u"Courier,CLRED,STYLE=bold,italic,Wavy,underline");
  EXPECT_EQ(Events, 1) << "one change event for the whole text";
  EXPECT_EQ(WideToUtf8(Font.GetName()), "Courier");
  EXPECT_EQ(Font.GetColor(), clRed);
  EXPECT_EQ(Font.GetStyle(), TFontStyles({fsBold, fsItalic, fsUnderline}));

  Font.SetValueText(u"0000FF,First,9,Second");
  EXPECT_EQ(Font.GetColor(), clRed) << "six hexadecimal digits in the library's byte order";
  EXPECT_EQ(WideToUtf8(Font.GetName()), "Second") << "a later name replaces an earlier one";
  EXPECT_EQ(Font.GetSize(), 9);

  // Because of its space " 10" is no number and becomes the name. The size falls from 9 to 0, so
  // each text starts from defaults and not from the font's previous state.
  Font.SetValueText(u"Arial, 10");
  EXPECT_EQ(WideToUtf8(Font.GetName()), " 10") << "items are not trimmed";
  EXPECT_EQ(Font.GetSize(), 0);
}

TEST(ValueFont, NetFontString) {
  struct TCase {
    const char* Name;
    const char16_t* Text;
    const char* Font;
    double Points;
    uint8_t Unit;
    TFontStyles Style;
    const char* Written;
  } Cases[] = {
      {"points rounded", u"Microsoft Sans Serif, 8.25pt, style=Bold", "Microsoft Sans Serif", 8, 0, {fsBold},
       "Microsoft Sans Serif, 8pt, style=Bold"},
      {"pixels at 96 dpi", u"Arial, 12px", "Arial", 9, 1, {}, "Arial, 12px"},
      {"inches", u"Arial,1in", "Arial", 72, 3, {}, "Arial, 1in"},
      {"world units", u"Arial, 100world", "Arial", 72, 4, {}, "Arial, 100world"},
      {"no unit", u"Arial, 10", "Arial", 10, 0, {}, "Arial, 10pt"},
      {"size that is no number", u"Arial, bigpt", "Arial", 0, 0, {}, "Arial, 0pt"},
      {"several styles", u"Arial, 8pt, style=Bold, Italic, strikeout", "Arial", 8, 0,
       {fsBold, fsItalic, fsStrikeOut}, "Arial, 8pt, style=Bold,Italic,Strikeout"},
      {"name only", u"Arial", "Arial", 0, 0, {}, "Arial, 0pt"},
  };
  // Sizes are kept in points and SizeUnit remembers how they were given: 12px is 12 * 72 / 96 = 9
  // points, 1in is 72, and 100world is 72. Writing converts back to the remembered unit, which is
  // why 12px returns unchanged, while 8.25pt was rounded to 8 on reading.
  for (const auto& C : Cases) {
    TValueFont Font;
    // A colour is set first to show that reading the string resets it; this format carries none.
    Font.SetColor(clRed);
    Font.SetNetFontString(C.Text);
    EXPECT_EQ(WideToUtf8(Font.GetName()), C.Font) << C.Name;
    EXPECT_EQ(Font.GetSize(), C.Points) << C.Name;
    EXPECT_EQ(Font.SizeUnit, C.Unit) << C.Name;
    EXPECT_EQ(Font.GetStyle(), C.Style) << C.Name;
    EXPECT_EQ(Font.GetColor(), 0) << C.Name;
    EXPECT_TRUE(Font.ColorIgnored) << C.Name;
    EXPECT_EQ(WideToUtf8(Font.GetNetFontString()), C.Written) << C.Name;
  }
  TValueFont Kept;
  Kept.SetStyle({fsUnderline});
  Kept.SetNetFontString(u"Arial, 8pt, style=Bold");
  EXPECT_EQ(Kept.GetStyle(), TFontStyles({fsBold, fsUnderline})) << "styles are added to those already set";
}

TEST(ValueFont, EqualityAndEvents) {
  TValueFont A, B;
  A.SetValueText(u"Arial,10,clRed");
  B.SetValueText(u"Arial,10,clBlue");
  EXPECT_FALSE(A.Equals(B));
  // The flag on one of the two fonts is enough, whichever side asks.
  B.ColorIgnored = true;
  EXPECT_TRUE(A.Equals(B));
  EXPECT_TRUE(B.Equals(A));

  int Events = 0;
  B.OnChange = [&](TQlFont*) { ++Events; };
  B.SetColor(clGreen);
  EXPECT_EQ(Events, 0) << "an ignored colour fires no event";
  B.SetSize(10);
  EXPECT_EQ(Events, 0) << "an equal value fires no event";
  B.SetName(u"Tahoma");
  EXPECT_EQ(Events, 1);

  TQlFont Plain;
  Plain.SetName(u"Arial");
  Plain.SetSize(10);
  EXPECT_FALSE(A.Equals(Plain)) << "a value font equals only value fonts";
  // Compare called on the plain font looks at what both kinds share, so the red of A does not
  // count.
  EXPECT_EQ(Plain.Compare(A), 0);
}

TEST(QlFont, SizesAndXml) {
  TQlFont Font;
  // 13 * 72 / 96 is 9.75, which becomes 10.
  Font.SetPixelHeight(-13);
  EXPECT_EQ(Font.GetSize(), 10) << "13 pixels at 96 per inch";
  // Halves go to the even neighbour: 8.5 gives 8 and 9.5 gives 10, while 8.51 is past the half and
  // gives 9.
  for (auto [Size, Rounded] : {std::pair(8.5, 8), {9.5, 10}, {8.51, 9}, {-0.5, 0}}) {
    Font.SetSize(Size);
    EXPECT_EQ(Font.GetIntSize(), Rounded) << Size;
  }
  TQlFont Empty;
  EXPECT_EQ(SavedFont(Empty, u"font"), "<font/>\n");
  TValueFont Value;
  Value.SetValueText(u"Arial,9.5,style=Italic");
  // A value font writes its colour even when it is black.
  EXPECT_EQ(SavedFont(Value, u"font"), "<font name=\"Arial\" size=\"9.5\" style=\"Italic\" color=\"clBlack\"/>\n");
  TValueFont Read;
  // Starts from other values so that anything reading fails to reset shows up; the element names
  // no colour, and red has to turn to black.
  Read.SetValueText(u"Other,3,clRed,style=Bold");
  Load(Read, "<font name=\"Arial\" size=\"9.5\" style=\"Italic\"/>");
  EXPECT_TRUE(Read.Equals(Value)) << WideToUtf8(Read.GetValueText());
  EXPECT_THROW(Load(Read, "<font color=\"reddish\"/>"), EConvertError);
}

TEST(PurposeFont, DefaultFontTable) {
  struct TCase {
    uint8_t Script;
    TFontPurpose Purpose;
    const char* Name;
    int Size;
  } Cases[] = {
      {scLatin, fpWindows, "MS Sans Serif", 8},     {scLatin, fpPalm, "PalmText9B", 8},
      {scCyrillic, fpNet, "Microsoft Sans Serif", 8}, {scJapanese, fpWindows, "MS UI Gothic", 9},
      {scJapanese, fpPalm, "MS UI Gothic", 8},      {scChineseTraditional, fpVcl, "PMingLiU", 9},
      {scChineseSimplified, fpNetVcl, "Simsun", 9}, {scKorean, fpCe, "Gulim", 9},
      {scThai, fpPalm, "MS Sans Serif", 8},         {scArmenian, fpWindows, "Arial Unicode", 8},
      {scBengali, fpVcl, "Mangal", 8},              {scTamil, fpWindows, "Latha", 8},
      {scGujarati, fpNetVcl, "Tahoma", 8},          {scLatin, fpUiq, "", 0},
      {scDefault, fpWindows, "", 0},
  };
  // The constructor fills in name and size from the table. A purpose or script without a default,
  // such as fpUiq or scDefault, gives an empty name and size 0.
  for (const auto& C : Cases) {
    TPurposeFont Font(C.Purpose, C.Script);
    EXPECT_EQ(WideToUtf8(Font.GetName()), C.Name) << GetScriptCode(C.Script) << " " << TPurposeFont::PurposeName(C.Purpose);
    EXPECT_EQ(Font.GetSize(), C.Size) << GetScriptCode(C.Script) << " " << TPurposeFont::PurposeName(C.Purpose);
  }
  EXPECT_EQ(DefaultFonts(scGreek).CodePage, 1253u);
  EXPECT_EQ(DefaultFonts(scTamil).CodePage, 0u);
  EXPECT_EQ(DefaultFonts(200).Script, scDefault) << "a script outside the table";
}

TEST(PurposeFont, DisplayFontNameFollowsTheInstalledFamilies) {
  {
    // The block ends this catalogue before the next is installed. Arial is listed second to show
    // that it is preferred over the first family.
    TFakeCatalogue Catalogue({u"Noto Sans", u"Arial"});
    TPurposeFont Font;
    EXPECT_EQ(WideToUtf8(Font.GetName()), "Arial");
    EXPECT_EQ(Font.GetSize(), 10);
    EXPECT_EQ(Catalogue.LastScripts, ScriptSetOf(scLatin));
  }
  {
    TFakeCatalogue Catalogue({u"Noto Sans", u"Mine"});
    TPurposeFont Font;
    EXPECT_EQ(WideToUtf8(Font.GetName()), "Noto Sans") << "the first family";
    Font.SetName(u"Mine");
    EXPECT_EQ(WideToUtf8(Font.DisplayFontName()), "Mine") << "the current name when installed";
  }
  TPurposeFont Headless;
  EXPECT_EQ(WideToUtf8(Headless.GetName()), "") << "no family is installed without a user interface";
}

TEST(PurposeFont, PurposesAndXml) {
  EXPECT_EQ(TPurposeFont::PurposeOfName("FPWINDOWS"), fpWindows);
  EXPECT_EQ(TPurposeFont::PurposeOfName("fpNothing"), fpDisplay);
  TPurposeFont Beyond;
  // FontPurposeCount is one past the last purpose, so no default exists for it.
  Beyond.Purpose = static_cast<TFontPurpose>(FontPurposeCount);
  try {
    Beyond.GetDefaultName();
    FAIL();
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "TPurposeFont.GetDefaultName for the purpose not implemented");
  }
  EXPECT_THROW(Beyond.GetDefaultSize(), Exception);

  auto Empty = TPurposeFont::CreateEmpty(fpVcl);
  EXPECT_EQ(Empty->Purpose, fpVcl);
  EXPECT_EQ(Empty->Script, scLatin);
  EXPECT_TRUE(Empty->GetName().empty());
  EXPECT_EQ(Empty->GetSize(), 0);
  EXPECT_EQ(SavedFont(*Empty), "<object purpose=\"fpVcl\" script=\"lat\"/>\n") << "the script is always written";

  TPurposeFont Read(fpPalm, scKorean);
  // Attributes that are missing or not recognised fall back to defaults and do not keep the font's
  // earlier values: purpose becomes fpDisplay, script becomes scLatin and size 0.
  Load(Read, "<object script=\"XYZ\" name=\"N\"/>");
  EXPECT_EQ(Read.Purpose, fpDisplay);
  EXPECT_EQ(Read.Script, scLatin);
  EXPECT_EQ(Read.GetSize(), 0);
}

TEST(PurposeFonts, WriteChangedWritesOnlyWhatDiffers) {
  TPurposeFonts Fonts(fpWindows);
  EXPECT_TRUE(Fonts.AnyModified()) << "new fonts start modified";
  // Compares each font with the defaults of fpWindows and writes those that differ. Writing also
  // clears the modified marks, as the check after the first call shows.
  auto Write = [&] { return Written([&](TQlXmlFile& F) { Fonts.WriteChanged(F, u"fonts", fpWindows); }); };
  EXPECT_EQ(Write(), "");
  EXPECT_FALSE(Fonts.AnyModified());

  // The Japanese default size is 9, so 10 makes this the one font to be written.
  Fonts.GetFont(scJapanese)->SetSize(10);
  const std::string Xml = Write();
  EXPECT_EQ(Xml,
            "<fonts>\n"
            "  <object purpose=\"fpWindows\" script=\"jap\" name=\"MS UI Gothic\" size=\"10\"/>\n"
            "</fonts>\n");

  TPurposeFonts Read(fpWindows);
  // New fonts start modified, so the marks are cleared first; otherwise the checks below could not
  // tell which fonts the XML touched.
  Read.ClearModified();
  Read.GetFont(scKorean)->SetName(u"Kept");
  Load(Read, Xml);
  EXPECT_TRUE(Read.GetFont(scJapanese)->Modified);
  EXPECT_EQ(Read.GetFont(scJapanese)->GetSize(), 10);
  // Setting a name directly does not mark a font; reading it from XML does.
  EXPECT_FALSE(Read.GetFont(scKorean)->Modified);
  EXPECT_EQ(WideToUtf8(Read.GetFont(scKorean)->GetName()), "Kept");
  EXPECT_FALSE(Read.GetFont(scLatin)->Modified);

  EXPECT_EQ(Written([&](TQlXmlFile& F) { Fonts.WriteChanged(F, u"fonts", fpVcl); }).substr(0, 8), "<fonts>\n")
      << "against another purpose every font differs";
  Read.ResetFonts();
  EXPECT_EQ(Read.GetFont(scJapanese)->GetSize(), 9);
  // An index past the last font gives a null pointer and no exception, so callers have to check
  // for it.
  EXPECT_EQ(Read.GetFont(static_cast<uint8_t>(PurposeFontCount)), nullptr);
}

TEST(PurposeFonts, CopiesAndEquality) {
  TPurposeFonts A(fpNet);
  TPurposeFonts B(A);
  EXPECT_TRUE(B.Equals(A));
  // The copy owns its fonts: changing one in B leaves A as it was.
  B.GetFont(scGreek)->SetName(u"Other");
  EXPECT_FALSE(B.Equals(A));
  B.Assign(A);
  EXPECT_TRUE(B.Equals(A));
  // The new purpose is passed on to the fonts in the set, not just stored with the set.
  B.SetPurpose(fpVcl);
  EXPECT_EQ(B.GetFont(scThai)->Purpose, fpVcl);
  EXPECT_FALSE(B.Equals(A));
}

TEST(ChangeFonts, RuleAloneWritesAnEmptyElement) {
  TChangeFonts Fonts(fpWindows);
  Fonts.ClearModified();
  EXPECT_EQ(SavedFont(Fonts), "");
  // A rule other than the default is reason enough to write the element, although no font is
  // marked as modified.
  Fonts.Change = fcAll;
  EXPECT_EQ(SavedFont(Fonts), "<fonts change=\"fcAll\"/>\n");

  TChangeFonts Read(fpWindows);
  Read.ClearModified();
  Load(Read, "<fonts change=\"fcNameMatch\"><x purpose=\"fpWindows\" script=\"gre\" size=\"11\"/></fonts>");
  EXPECT_EQ(Read.Change, fcNameMatch);
  EXPECT_EQ(Read.GetFont(scGreek)->GetSize(), 11) << "children of any name are read";
  // The child gave no name, so the font is left without one and does not keep its default.
  EXPECT_TRUE(Read.GetFont(scGreek)->GetName().empty());

  TChangeFonts Copy(Read);
  EXPECT_EQ(Copy.Change, fcExactMatch) << "a copy starts with the default rule";
  EXPECT_FALSE(Copy.Equals(Read));
  Copy.Assign(Read);
  EXPECT_TRUE(Copy.Equals(Read));
  // Clear resets both the rule and the fonts, which return to the defaults of their purpose.
  Copy.Clear();
  EXPECT_EQ(Copy.Change, fcExactMatch);
  EXPECT_EQ(WideToUtf8(Copy.GetFont(scGreek)->GetName()), "MS Sans Serif");
}
