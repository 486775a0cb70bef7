/*
 * Checks how East Asian input settings convert to IME modes, how those settings and the filter are
 * stored as XML, how the filter keeps its native texts, and how the row status marks are drawn.
 * Load parses an element and passes it to ReadFromTag, while xmltest::SavedXml gives the text
 * written for an object. Objects are often given other than default values before a load, so that
 * settings which are kept, reset or read can be told apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/streams.h"
#include "core/tests/test_xml_support.h"
#include "core/translation_enums.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

// The element written for an object, without the declaration line.
// Reads Xml (one element) into Object.
void Load(TQlXmlObject& Object, const std::string& Xml) {
  TQlXmlFile File;
  TMemoryStream In("<wrap>" + Xml + "</wrap>");
  File.LoadFromStream(In);
  // A failed ASSERT leaves this function but not the test that called it, so the caller's checks
  // still run, on an object that was not read.
  ASSERT_NE(File.Root(), nullptr);
  ASSERT_EQ(File.Root()->GetChildCount(), 1);
  Object.ReadFromTag(*File.Root()->GetChild(0));
}

}  // namespace

TEST(ImeModes, ConversionTables) {
  auto Chinese = [](TChineseIme V) {
    // Starts as a mode that none of the expected pairs contains, so a conversion that leaves it
    // unwritten fails.
    TQlImeMode M = imHangulHalf;
    bool A = true;
    ChineseImeToImeMode(V, M, A);
    return std::pair(M, A);
  };
  auto Japanese = [](TJapaneseIme V) {
    TQlImeMode M = imHangulHalf;
    bool A = true;
    JapaneseImeToImeMode(V, M, A);
    return std::pair(M, A);
  };
  auto Korean = [](TKoreanIme V) {
    TQlImeMode M = imHangulHalf;
    bool A = true;
    KoreanImeToImeMode(V, M, A);
    return std::pair(M, A);
  };
  EXPECT_EQ(Chinese(ciIgnore), std::pair(imDefault, false));
  EXPECT_EQ(Chinese(ciChinese), std::pair(imOn, true)) << "not imChinese";
  EXPECT_EQ(Chinese(ciInherit), std::pair(imInherit, true));
  EXPECT_EQ(Japanese(jiKatakanaHalf), std::pair(imKatakanaHalf, true));
  EXPECT_EQ(Japanese(jiAlphaFull), std::pair(imAlphaFull, true));
  EXPECT_EQ(Korean(kiAlphaHalf), std::pair(imAlphaHalf, true));
  EXPECT_EQ(Korean(kiHangulFull), std::pair(imHangulFull, true));
  EXPECT_EQ(Korean(static_cast<TKoreanIme>(200)), std::pair(imDefault, false)) << "a damaged value";
}

TEST(ImeModes, Xml) {
  TImeModes Fresh;
  EXPECT_EQ(xmltest::SavedXml(Fresh, u"ime"), "<ime/>\n");

  TImeModes Modes;
  Modes.Traditional = ciChinese;
  Modes.Japanese = jiHiragana;
  EXPECT_EQ(xmltest::SavedXml(Modes, u"ime"), "<ime traditional=\"ciChinese\" japanese=\"jiHiragana\"/>\n");

  // Korean is preset to show that the load keeps it, and Simplified to show that the load
  // overwrites it.
  TImeModes Read;
  Read.Korean = kiHangulHalf;
  Read.Simplified = ciOn;
  Load(Read, "<ime simplified=\"CIOFF\" japanese=\"6\" traditional=\"kiOn\"/>");
  EXPECT_EQ(Read.Simplified, ciOff) << "names ignore case";
  EXPECT_EQ(Read.Japanese, jiHiragana) << "ordinals are read";
  EXPECT_EQ(Read.Traditional, ciIgnore) << "a value name of another type gives the default, the current value";
  EXPECT_EQ(Read.Korean, kiHangulHalf) << "a missing attribute keeps the setting";

  TImeModes Copy;
  Copy.Assign(Read);
  EXPECT_TRUE(Copy.Equals(Read));
  Copy.Clear();
  EXPECT_TRUE(Copy.IsDefault());
}

TEST(Filter, XmlOmitsDefaultsAndReadsDefaultsForBadValues) {
  TFilter Filter;
  EXPECT_EQ(xmltest::SavedXml(Filter, u"filter"), "<filter>\n</filter>\n");
  // Defaults are left out when writing. A fresh filter lacks rsUnused and contains tsQAed, so
  // including the first writes "1" and excluding the second writes "0".
  Filter.RowStatuses.Include(rsUnused);
  EXPECT_EQ(xmltest::SavedXml(Filter, u"filter"), "<filter unused=\"1\">\n</filter>\n");
  Filter.Statuses.Exclude(tsQAed);
  Filter.DoNotTranslate = true;
  Filter.Duplicates = 2;
  EXPECT_EQ(xmltest::SavedXml(Filter, u"filter"),
            "<filter qaed=\"0\" unused=\"1\" donottranslate=\"1\" duplicates=\"2\">\n</filter>\n");

  TFilter Read;
  Read.RowStatuses.Include(rsUnused);
  // Emptied before the load, yet the statuses without an attribute come back, since a missing
  // attribute gives the filter its default. TImeModes differs: there a missing attribute keeps the
  // current value.
  Read.Statuses = {};
  Load(Read, "<filter unused=\"yes\" ready=\"0\" duplicates=\"1\"/>");
  EXPECT_FALSE(Read.RowStatuses.Contains(rsUnused)) << "an unreadable boolean gives the default, not the old value";
  EXPECT_EQ(Read.Statuses, TTranslationStatuses({tsNotReady, tsBestGuess, tsAutoTranslated, tsTranslated, tsQAed}));
  EXPECT_EQ(Read.Duplicates, 1);
}

TEST(Filter, NativesIgnoreCaseAndAreNotAssigned) {
  TFilter Filter;
  Filter.AddNative(u"Open");
  Filter.AddNative(u"OPEN");
  Filter.AddNative(u"\u00C9t\u00E9");
  Filter.AddNative(u"close");
  // Four texts were added but "OPEN" repeats "Open". Case is ignored beyond ASCII too, as the
  // accented word shows.
  EXPECT_EQ(Filter.Natives().size(), 3u);
  EXPECT_TRUE(Filter.HasNative(u"oPeN"));
  EXPECT_TRUE(Filter.HasNative(u"\u00E9T\u00C9"));
  EXPECT_FALSE(Filter.HasNative(u"Ope"));

  TFilter Other;
  Other.Duplicates = 1;
  Other.AddNative(u"x");
  Filter.Assign(Other);
  EXPECT_EQ(Filter.Duplicates, 1);
  // Still the filter's own three texts, while Duplicates was copied from Other.
  EXPECT_EQ(Filter.Natives().size(), 3u);
  Filter.ClearNatives();
  EXPECT_FALSE(Filter.HasNative(u"open"));
}

TEST(RowStatusMarks, PixelLayout) {
  // Rows of one mark: '.' shows through, H highlight, S shadow, F fill.
  auto Layout = [](const TRowStatusMark& M, TColor Shadow, TColor Highlight, TColor Fill) {
    std::string R;
    for (int Y = 0; Y < 4; ++Y) {
      for (int X = 0; X < 4; ++X) {
        // The transparent colour is tested first, and a colour outside the four expected ones
        // shows as "?". With a slash after each row, a whole mark compares as one string.
        TColor C = M.Pixels[Y][X];
        R += C == M.TransparentColor ? '.' : C == Shadow ? 'S' : C == Highlight ? 'H' : C == Fill ? 'F' : '?';
      }
      R += '/';
    }
    return R;
  };
  EXPECT_EQ(Layout(RowStatusMarks(rsNew), RGB(96, 96, 0), RGB(255, 255, 0), RGB(128, 128, 0)), ".HS./HFFS/SFFS/.SS./");
  // The shape is the same as for rsNew; just the three colours differ.
  EXPECT_EQ(Layout(RowStatusMarks(rsChanged), RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128)),
            ".HS./HFFS/SFFS/.SS./");
  EXPECT_TRUE(RowStatusMarks(rsInUse).Empty);
  EXPECT_FALSE(RowStatusMarks(rsUnused).Empty);
  // In the layouts above row 1, column 1 is a fill pixel.
  EXPECT_EQ(RowStatusMarks(rsUnused).Pixels[1][1], RGB(0, 0, 128));
}
