#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/streams.h"
#include "core/tests/test_guarded_pages.h"
#include "core/text_file.h"
#include "core/xml_byte_escape.h"
#include "core/xml_byte_writer.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

using namespace ql;

namespace {

using W = TQlXmlByteWriter;

// What X writes through Body into memory.
std::string Written(TQlXmlFile& X, const std::function<void(TQlXmlFile&)>& Body) {
  TMemoryStream S;
  X.BeginWriteStream(S);
  Body(X);
  X.EndWrite();
  return S.DataString();
}

// An element "e" whose attribute "a" and text both hold Value, Depth elements deep, by the file's
// element writers.
std::string ByElementWriters(TQlXmlFile& X, WideStringView Value, int Depth) {
  return Written(X, [&](TQlXmlFile& X) {
    for (int I = 0; I < Depth; ++I) X.WriteStartTag(u"d");
    const TQlXmlFile::TPair Pairs[] = {{u"a", Value}};
    X.WriteStringElementWithPairs(u"e", Value, Pairs);
    X.WriteStringElement(u"after", u"x");
    for (int I = 0; I < Depth; ++I) X.WriteEndTag();
  });
}

// The same element as bytes, between the same elements written by the file.
std::string ByBytes(TQlXmlFile& X, WideStringView Value, int Depth) {
  return Written(X, [&](TQlXmlFile& X) {
    for (int I = 0; I < Depth; ++I) X.WriteStartTag(u"d");
    EXPECT_TRUE(X.WritesUtf8Directly());
    W Bytes(X);
    char* Out = Bytes.Reserve(W::IndentRoom(X.Depth()) + 2 * W::TextRoom(Value.size()) + 32);
    Out = W::PutAscii(W::PutIndent(Out, X.Depth()), "<e");
    Out = W::PutAttributeValue(W::PutAttributeStart(Out, "a"), Value);
    Out = W::PutAscii(Out, "\">");
    Out = W::PutAscii(W::PutText(Out, Value), "</e>");
    Bytes.Commit(Bytes.PutLineBreak(Out));
    Bytes.Flush();
    X.WriteStringElement(u"after", u"x");
    for (int I = 0; I < Depth; ++I) X.WriteEndTag();
  });
}

// The units a project's stored values code: every control character, and "#".
bool HasCodes(WideStringView Value) {
  return std::any_of(Value.begin(), Value.end(), [](char16_t C) { return C < 0x20 || C == u'#'; });
}

// Texts and attribute values as bytes are what the element writers make of them, whatever they
// hold: the escapes of each special character, controls, every length of UTF-8 form, surrogates
// paired and alone, runs that the writers take sixteen or eight units at a time.
TEST(XmlByteWriter, TextsAndValuesAreWhatTheElementWritersWrite) {
  const struct {
    const char* Case;
    WideString Value;
  } Values[] = {
      {"empty", u""},
      {"plain", u"Label0001.Caption"},
      {"specials", u"a < b & \"c\" 'd' > e &amp; &#65;"},
      {"controls", WideString(u"tab\there\nline\r\nend \u0001\u001F\u007F nul") + WideString(1, u'\0') + u"!"},
      {"codes", u"##0 #N #T # end#"},
      {"other_controls", u"vertical\u000Btab, form\u000Cfeed, unit\u001Fseparator"},
      {"nbsp", u"\u00A0a\u00A0\u00A0"},
      {"two_bytes", u"caf\u00E9 \u00FC\u07FF\u0080"},
      {"three_bytes", u"\u0800\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8\u4E2D\u6587 x \uFFFD\uFFFE\uFFFF"},
      {"pair", u"a\U0001F600b\U00020000"},
      {"lone_high_at_end", WideString(u"abc") + char16_t(0xD800)},
      {"lone_high_before_ascii", WideString(u"a") + char16_t(0xDBFF) + u"b"},
      {"lone_low", WideString(u"a") + char16_t(0xDC00) + u"\u00E9"},
      {"reversed_pair", WideString(1, char16_t(0xDC00)) + char16_t(0xD800)},
      {"long", WideString(100, u'x') + u"&" + WideString(37, u'\u00E9') + u"<" + WideString(23, u'\u4E2D') + u"\"'"},
  };
  for (const auto& V : Values) {
    SCOPED_TRACE(V.Case);
    TQlXmlFile A, B;
    EXPECT_EQ(ByBytes(B, V.Value, 2), ByElementWriters(A, V.Value, 2));
    // The variant for coded values gives the same, or nothing at all for a value that holds codes.
    char Plain[1024], Uncoded[1024];
    ASSERT_LT(W::TextRoom(V.Value.size()), sizeof Plain);
    char* const End = W::PutTextWithoutCodes(Uncoded, V.Value);
    if (HasCodes(V.Value)) {
      EXPECT_EQ(End, nullptr);
    } else {
      ASSERT_NE(End, nullptr);
      EXPECT_EQ(std::string(Uncoded, End), std::string(Plain, W::PutText(Plain, V.Value)));
    }
  }
  // Deeper than the indentation written at once.
  TQlXmlFile A, B;
  EXPECT_EQ(ByBytes(B, u"deep", 70), ByElementWriters(A, u"deep", 70));
}

// Every character that is not plain, at every place of texts of every length up to forty units:
// the windows of the narrowing start and end everywhere around it. The variant for coded values
// stops at every code there, and gives the same bytes elsewhere.
TEST(XmlByteWriter, SpecialUnitsAtEveryPlace) {
  const char16_t Units[] = {u'&', u'"', u'\'', u'<', u'\t', u'\n', u'#', u'\u00A0', u'\u00E9', u'\u4E2D', char16_t(0xD83D)};
  for (const char16_t Unit : Units)
    for (size_t Length = 1; Length <= 40; ++Length)
      for (size_t At = 0; At < Length; ++At) {
        WideString Value(Length, u'p');
        Value[At] = Unit;
        if (Unit == 0xD83D && At + 1 < Length) Value[At + 1] = char16_t(0xDE00);
        TQlXmlFile A, B;
        ASSERT_EQ(ByBytes(B, Value, 1), ByElementWriters(A, Value, 1))
            << "unit " << int(Unit) << " at " << At << " of " << Length;
        char Plain[512], Uncoded[512];
        char* const End = W::PutTextWithoutCodes(Uncoded, Value);
        if (HasCodes(Value))
          ASSERT_EQ(End, nullptr) << "unit " << int(Unit) << " at " << At << " of " << Length;
        else
          ASSERT_EQ(std::string(Uncoded, End ? End : Uncoded), std::string(Plain, W::PutText(Plain, Value)))
              << "unit " << int(Unit) << " at " << At << " of " << Length;
      }
}

TEST(XmlByteWriter, NumbersInDecimal) {
  for (const int64_t Value : {int64_t{0}, int64_t{7}, int64_t{10}, int64_t{99}, int64_t{100}, int64_t{-1}, int64_t{-10},
                              std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
    char Out[W::NumberRoom];
    EXPECT_EQ(std::string(Out, W::PutNumber(Out, Value)), std::to_string(Value));
  }
}

// The files that can take bytes: UTF-8 in the usual layout with the escapes of a new file.
// Anything else is written by the element writers, and the line break follows the text file's.
TEST(XmlByteWriter, WhichFilesTakeBytes) {
  const struct {
    const char* Case;
    std::function<void(TQlXmlFile&)> Set;
    bool Takes;
  } Files[] = {
      {"new_file", [](TQlXmlFile&) {}, true},
      {"line_feeds_only", [](TQlXmlFile& X) { X.TextFile().LineBreaks = lbLf; }, true},
      {"code_page", [](TQlXmlFile& X) { X.SetEncoding("windows-1252"); }, false},
      {"utf16", [](TQlXmlFile& X) { X.SetEncoding("UTF-16"); }, false},
      {"unicode_escapes", [](TQlXmlFile& X) { X.TextFile().UnicodeEscape = true; }, false},
      {"preserved_white_space", [](TQlXmlFile& X) { X.Options = xoPreserveWhiteSpace; }, false},
      {"no_escapes", [](TQlXmlFile& X) { X.ExpandEntities = 0; }, false},
      {"above_128", [](TQlXmlFile& X) { X.EntityMode = XmlEscapeAbove128; }, false},
      {"declared_entity", [](TQlXmlFile& X) { X.Entities().AddNew(u"co", u"Company", xekInternal); }, false},
      {"forms_read", [](TQlXmlFile& X) { X.Entities().RecordForm(1, xfNamed); }, false},
  };
  for (const auto& F : Files) {
    SCOPED_TRACE(F.Case);
    TQlXmlFile X;
    F.Set(X);
    TMemoryStream S;
    X.BeginWriteStream(S);
    EXPECT_EQ(X.WritesUtf8Directly(), F.Takes);
    X.EndWrite();
  }
  TQlXmlFile A, B;
  A.TextFile().LineBreaks = B.TextFile().LineBreaks = lbLf;
  const std::string Lf = ByBytes(B, u"x\ny", 1);
  EXPECT_EQ(Lf, ByElementWriters(A, u"x\ny", 1));
  EXPECT_EQ(Lf.find('\r'), std::string::npos);
}

using qltest::TGuardedPages;

// The one-byte form of a text of units below 0x100 escapes to what its UTF-16 units escape to:
// the same bytes, nullptr at the same codes, the same units told of as suspect. Every unit 00-FF
// at every place of texts of up to forty units (before, on and after the sixteen-byte blocks and
// the window that ends a text), two specials at every two places, and whole texts of every unit;
// each text read from the very start and the very end of readable memory, and written so that
// its room ends where that memory does.
TEST(XmlByteWriter, ByteUnitsEscapeAsTheirUtf16Units) {
  TGuardedPages In, Out;
  std::string Failures;
  int Failed = 0;
  WideString Wide;
  std::string Expected;
  // Case names the text, asked only when it fails.
  const auto Check = [&](std::string_view Bytes, const std::function<std::string()>& Case) {
    Wide.assign(Bytes.size(), u'\0');
    for (size_t I = 0; I < Bytes.size(); ++I) Wide[I] = static_cast<unsigned char>(Bytes[I]);
    Expected.resize(W::TextRoom(Wide.size()));
    bool ExpectedSuspect = false;
    char* const ExpectedEnd = W::PutTextWithoutCodes(Expected.data(), Wide, &ExpectedSuspect);
    const size_t Room = W::TextRoom(Bytes.size());
    ASSERT_LE(std::max(Room, Bytes.size()), In.Size());
    char* const To = Out.End() - Room;
    for (char* const From : {In.Begin(), In.End() - Bytes.size()}) {
      std::memcpy(From, Bytes.data(), Bytes.size());
      bool Suspect = false;
      char* const End = xml_bytes::EncodeUncodedBytes(From, From + Bytes.size(), To, &Suspect);
      const bool Same = (End == nullptr) == (ExpectedEnd == nullptr) && Suspect == ExpectedSuspect &&
                        (!End || std::string_view(To, static_cast<size_t>(End - To)) ==
                                     std::string_view(Expected.data(), static_cast<size_t>(ExpectedEnd - Expected.data())));
      if (!Same && ++Failed <= 10)
        Failures += Case() + (From == In.Begin() ? " (at the start)" : " (at the end)") + ": " +
                    (End ? std::string(To, End) : "null") + (Suspect ? " suspect" : "") + " against " +
                    (ExpectedEnd ? std::string(Expected.data(), ExpectedEnd) : "null") +
                    (ExpectedSuspect ? " suspect" : "") + "\n";
    }
  };
  for (unsigned Unit = 0; Unit < 0x100; ++Unit)
    for (size_t Length = 1; Length <= 40; ++Length)
      for (size_t At = 0; At < Length; ++At) {
        std::string Text(Length, 'p');
        Text[At] = static_cast<char>(Unit);
        Check(Text, [&] { return "unit " + std::to_string(Unit) + " at " + std::to_string(At) + " of " + std::to_string(Length); });
      }
  const unsigned char Specials[] = {'&', '>', 0xE9, 0xA0, '\t'};
  for (const unsigned char First : Specials)
    for (const unsigned char Second : Specials)
      for (size_t Length = 2; Length <= 40; ++Length)
        for (size_t A = 0; A < Length; ++A)
          for (size_t B = A + 1; B < Length; ++B) {
            std::string Text(Length, 'q');
            Text[A] = static_cast<char>(First);
            Text[B] = static_cast<char>(Second);
            Check(Text, [&] {
              return std::to_string(First) + " at " + std::to_string(A) + ", " + std::to_string(Second) + " at " +
                     std::to_string(B) + " of " + std::to_string(Length);
            });
          }
  std::string Every, Uncoded;
  for (unsigned Unit = 0; Unit < 0x100; ++Unit) Every += static_cast<char>(Unit);
  for (unsigned Unit = 0x20; Unit < 0x100; ++Unit)
    if (Unit != '#') Uncoded += static_cast<char>(Unit);
  const struct {
    const char* Case;
    std::string Text;
  } Texts[] = {
      {"empty", ""},
      {"every_unit", Every},
      {"every_uncoded_unit", Uncoded},
      {"every_uncoded_unit_reversed", std::string(Uncoded.rbegin(), Uncoded.rend())},
      {"high_run", std::string(37, '\xFC') + "end"},
      {"nbsp_run", std::string(33, '\xA0')},
      {"long", std::string(511, 'x') + "&\xE9" + std::string(510, 'y') + "<\xA0" + std::string(300, 'z') + "\"'>"},
      {"code_at_end", std::string(100, 'x') + "#"},
  };
  for (const auto& T : Texts) Check(T.Text, [&] { return std::string(T.Case); });
  EXPECT_EQ(Failed, 0) << Failures;
}

}  // namespace
