#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/text_primitives.h"

using namespace ql;

namespace {

constexpr size_t MaxLength = 40;
constexpr size_t Alignments = 8;
// Room around every run: the primitives that may read behind or past a run find units there.
constexpr size_t Margin = 24;

// A run of Length units at Alignment units into a buffer, filled with Filler, with Hit at At
// (no hit when At >= Length); the buffer around it holds Hit too, which no primitive may see.
struct TRun {
  std::vector<char16_t> Buffer;
  char16_t* P;
  size_t N;
  TRun(size_t Length, size_t Alignment, char16_t Filler, char16_t Hit, size_t At)
      : Buffer(Margin + Alignments + Length + Margin, Hit), P(Buffer.data() + Margin + Alignment), N(Length) {
    for (size_t I = 0; I < N; ++I) P[I] = I == At ? Hit : Filler;
  }
};

// Every length, alignment and hit position (Length = no hit), and Check called on each.
template <class F>
void ForEveryRun(char16_t Filler, char16_t Hit, F&& Check) {
  for (size_t Length = 0; Length <= MaxLength; ++Length)
    for (size_t Alignment = 0; Alignment < Alignments; ++Alignment)
      for (size_t At = 0; At <= Length; ++At) {
        TRun Run(Length, Alignment, Filler, Hit, At);
        SCOPED_TRACE("length " + std::to_string(Length) + ", alignment " + std::to_string(Alignment) + ", hit at " +
                     std::to_string(At));
        Check(Run, At);
      }
}

TEST(TextPrimitives, FindUnitAgreesWithPlain) {
  for (char16_t Hit : {u'<', u'\u00A0', u'\uFFFF'})
    ForEveryRun(u'a', Hit, [&](TRun& R, size_t At) {
      const char16_t* Found = FindUnit(R.P, R.N, Hit);
      EXPECT_EQ(Found, text_plain::FindUnit(R.P, R.N, Hit));
      EXPECT_EQ(Found, At < R.N ? R.P + At : nullptr);
      // A later hit (in the other half of a step, or the next step) leaves the first found.
      for (const size_t Later : {At + 1, At + 16, At + 17})
        if (Later < R.N) {
          R.P[Later] = Hit;
          EXPECT_EQ(FindUnit(R.P, R.N, Hit), R.P + At) << "and at " << Later;
          R.P[Later] = u'a';
        }
    });
}

// The far search's steps are of sixty-four units: runs past two of them, every place of a hit,
// and a second hit in the same step, the next one, or the one after the hand-over to FindUnit.
TEST(TextPrimitives, FindUnitFarFindsTheFirstHitOfLongRuns) {
  for (char16_t Hit : {u'<', u'\uFFFF'})
    for (size_t Length = 0; Length <= 140; Length += Length < 70 ? 1 : 7)
      for (size_t Alignment : {0, 1, 5})
        for (size_t At = 0; At <= Length; ++At) {
          TRun R(Length, Alignment, u'a', Hit, At);
          SCOPED_TRACE("length " + std::to_string(Length) + ", alignment " + std::to_string(Alignment) + ", hit at " +
                       std::to_string(At));
          EXPECT_EQ(FindUnitFar(R.P, R.N, Hit), At < R.N ? R.P + At : nullptr);
          for (const size_t Later : {At + 1, At + 63, At + 64, At + 65})
            if (Later < R.N) {
              R.P[Later] = Hit;
              EXPECT_EQ(FindUnitFar(R.P, R.N, Hit), R.P + At) << "and at " << Later;
              R.P[Later] = u'a';
            }
        }
}

TEST(TextPrimitives, CountUnitAgreesWithPlain) {
  for (char16_t Hit : {u'\n', u'\u0A0A', u'\u000B'})
    ForEveryRun(u'\n', Hit, [&](TRun& R, size_t At) {
      const size_t Counted = CountUnit(R.P, R.N, u'\n');
      EXPECT_EQ(Counted, text_plain::CountUnit(R.P, R.N, u'\n'));
      EXPECT_EQ(Counted, R.N - (At < R.N && Hit != u'\n'));
    });
}

TEST(TextPrimitives, CountByteAgreesWithPlain) {
  for (size_t Length = 0; Length <= 5000; Length += Length < 70 ? 1 : 331)
    for (size_t Alignment = 0; Alignment < 16; ++Alignment) {
      std::string Bytes(Length + Alignment, '\n');
      for (size_t I = 0; I < Bytes.size(); I += 3) Bytes[I] = static_cast<char>(I % 7 ? 0x8A : 'x');
      const char* P = Bytes.data() + Alignment;
      EXPECT_EQ(CountByte(P, Length, '\n'), text_plain::CountByte(P, Length, '\n')) << Length << " " << Alignment;
    }
  const std::string Lines(64 * 127 * 3 + 9, '\n');
  EXPECT_EQ(CountByte(Lines.data(), Lines.size(), '\n'), Lines.size());
}

// Runs long enough for the sums of each lane to start again, every unit a hit.
TEST(TextPrimitives, CountUnitOfLongRuns) {
  for (const size_t Length : {size_t(32 * 8192), size_t(32 * 8192 + 47), size_t(3 * 32 * 8192 + 5)}) {
    const std::vector<char16_t> Lines(Length, u'\n');
    EXPECT_EQ(CountUnit(Lines.data(), Length, u'\n'), Length);
    EXPECT_EQ(CountUnit(Lines.data(), Length, u'x'), 0u);
  }
}

TEST(TextPrimitives, ContainsUnitAgreesWithPlain) {
  // '#' and units whose lanes hold '#' in the other byte, or one off it.
  for (char16_t Hit : {u'#', u'\u2300', u'\u2323', u'$'})
    ForEveryRun(u'"', Hit, [&](TRun& R, size_t At) {
      EXPECT_EQ(ContainsUnit(R.P, R.N, u'#'), text_plain::ContainsUnit(R.P, R.N, u'#'));
      EXPECT_EQ(ContainsUnit(R.P, R.N, u'#'), At < R.N && Hit == u'#');
    });
}

TEST(TextPrimitives, FindAndSkipFewUnitsAgreeWithPlain) {
  for (char16_t Special : {u'&', u'\'', u'"', u'<', u'>'})
    ForEveryRun(u'x', Special, [&](TRun& R, size_t At) {
      const char16_t* E = R.P + R.N;
      EXPECT_EQ(FindXmlSpecial(R.P, E), (text_plain::FindAnyUnit<u'&', u'\'', u'"', u'<', u'>'>(R.P, E)));
      EXPECT_EQ(FindXmlSpecial(R.P, E), R.P + At);
      EXPECT_EQ(FindAnyUnit<u'>'>(R.P, E), Special == u'>' ? R.P + At : R.P + R.N);
    });
  // Near misses: a unit one off a special, or the special in the high byte, is no hit.
  ForEveryRun(u'%', u'\u2600', [&](TRun& R, size_t) {
    EXPECT_EQ(FindXmlSpecial(R.P, R.P + R.N), R.P + R.N);
  });
  // Units whose bits lie near a special's (the tests that take two specials at once must not
  // take them).
  for (char16_t Near : {u'$', u'.', u'=', u'?', u'\u023C', u'\u0126', u'\u0122', u'\u2200', u'\u3C00'})
    ForEveryRun(u'x', Near, [&](TRun& R, size_t) {
      EXPECT_EQ(FindXmlSpecial(R.P, R.P + R.N), R.P + R.N);
      EXPECT_EQ(FindXmlValueStop(R.P, R.P + R.N), R.P + R.N);
    });
  // A value's stops: the specials, TAB, LF, CR and the controls below CR.
  for (char16_t Stop : {u'&', u'\'', u'"', u'<', u'>', u'\t', u'\n', u'\r', u'\0', u'\u0001', u'\u000B'})
    for (char16_t Filler : {u'x', u'\u000E', u' ', u'='})
      ForEveryRun(Filler, Stop, [&](TRun& R, size_t At) {
        const char16_t* E = R.P + R.N;
        EXPECT_EQ(FindXmlValueStop(R.P, E), text_plain::FindXmlValueStop(R.P, E));
        EXPECT_EQ(FindXmlValueStop(R.P, E), R.P + At);
      });
  for (char16_t Space : {u' ', u'\n', u'\r', u'\t', u'\u00A0'})
    for (char16_t Stop : {u'<', u'\u0120', u'\u000B', u'\u0000'})
      ForEveryRun(Space, Stop, [&](TRun& R, size_t At) {
        const char16_t* E = R.P + R.N;
        EXPECT_EQ(SkipXmlSpaces(R.P, E), (text_plain::SkipUnits<u' ', u'\n', u'\r', u'\t', u'\u00A0'>(R.P, E)));
        EXPECT_EQ(SkipXmlSpaces(R.P, E), R.P + At);
      });
  // Indentation: line ends, then blanks with other white space among them, then the stop.
  for (const std::u16string Lead : {u"", u"\n", u"\r\n", u"\n\n", u"\r\r\n", u"\n\t"})
    for (char16_t Other : {u' ', u'\t', u'\n', u'\u00A0'})
      ForEveryRun(u' ', Other, [&](TRun& R, size_t) {
        std::vector<char16_t> Units(Lead.begin(), Lead.end());
        Units.insert(Units.end(), R.P, R.P + R.N);
        Units.push_back(u'<');
        const char16_t* P = Units.data();
        const char16_t* E = P + Units.size();
        EXPECT_EQ(SkipXmlSpaces(P, E), E - 1);
        EXPECT_EQ(SkipXmlSpaces(P, E - 1), E - 1);
      });
}

TEST(TextPrimitives, FindAtMostOrAgreesWithPlain) {
  // The stops of a name: a unit at most '>' or U+00A0; units above 0x7FFF are no stop.
  for (char16_t Hit : {u'>', u'\0', u' ', u'\u00A0'})
    for (char16_t Filler : {u'a', u'?', u'\u8000', u'\uFFFF'})
      ForEveryRun(Filler, Hit, [&](TRun& R, size_t At) {
        const char16_t* E = R.P + R.N;
        EXPECT_EQ(FindAtMostOr(R.P, E, u'>', u'\u00A0'), text_plain::FindAtMostOr(R.P, E, u'>', u'\u00A0'));
        EXPECT_EQ(FindAtMostOr(R.P, E, u'>', u'\u00A0'), R.P + At);
      });
}

// The bitmap of those stops over 32 units, against the plain form and the search, with stops at
// every offset among units just past '>', in 0x80-0xFF and in the high byte; and the bitmap of
// the units two runs share, against the plain form and the units one by one.
TEST(TextPrimitives, AtMostOrBitsAndSameUnitsAgreeWithPlain) {
  std::mt19937 Random(7);
  const char16_t Units[] = {u'\0', u'\r', u' ', u'"', u'.', u'=', u'>', u'?', u'\u007F', u'\u0080', u'\u00A0',
                            u'\u00A1', u'\u00FF', u'\u013E', u'\u3E00', u'\u8000', u'\uFFFF'};
  std::vector<char16_t> Block(40), Other(40);
  for (int Round = 0; Round < 3000; ++Round) {
    // Mostly no stop, so that a lone one lands at every offset.
    for (char16_t& C : Block) C = Random() % 4 ? u'x' : Units[Random() % std::size(Units)];
    const char16_t* const P = Block.data() + Round % 9;
    const uint32_t Bits = AtMostOrBits32(P, u'>', u'\u00A0');
    ASSERT_EQ(Bits, text_plain::AtMostOrBits32(P, u'>', u'\u00A0'));
    for (unsigned I = 0; I < 32; ++I) {
      const char16_t* const Next = FindAtMostOr(P + I, P + 32, u'>', u'\u00A0');
      const uint32_t From = Bits >> I;
      ASSERT_EQ(Next - P, From ? I + std::countr_zero(From) : 32) << Round << " " << I;
    }
    // Units one bit off, or in the other byte, are not the same.
    for (size_t I = 0; I < Other.size(); ++I)
      Other[I] = Random() % 3 ? Block[I] : char16_t(Block[I] ^ (Random() % 2 ? 1u << (Random() % 16) : 0x0100u));
    const char16_t* const Q = Other.data() + Round % 9;
    uint32_t Same = 0;
    for (unsigned I = 0; I < 32; ++I) Same |= uint32_t(P[I] == Q[I]) << I;
    ASSERT_EQ(SameUnits32(P, Q), Same);
    ASSERT_EQ(text_plain::SameUnits32(P, Q), Same);
  }
}

TEST(TextPrimitives, FindEitherOrNonAsciiAgreesWithPlain) {
  // Either case of the unit, and units just past ASCII and at the top; one off either case, DEL
  // and the unit in the high byte are no hit.
  for (char16_t Hit : {u'n', u'N', u'\u0080', u'\u0130', u'\uFFFF'})
    ForEveryRun(u'x', Hit, [&](TRun& R, size_t At) {
      const char16_t* E = R.P + R.N;
      EXPECT_EQ(FindEitherOrNonAscii(R.P, E, u'n', u'N'), text_plain::FindEitherOrNonAscii(R.P, E, u'n', u'N'));
      EXPECT_EQ(FindEitherOrNonAscii(R.P, E, u'n', u'N'), R.P + At);
    });
  for (char16_t Miss : {u'm', u'O', u'\u007F', u'\u0000'})
    ForEveryRun(u'x', Miss, [&](TRun& R, size_t) {
      EXPECT_EQ(FindEitherOrNonAscii(R.P, R.P + R.N, u'n', u'N'), R.P + R.N);
    });
}

TEST(TextPrimitives, FindXmlControlAgreesWithPlain) {
  // Controls at either end of their range and between TAB and CR, U+FFFE and U+FFFF; TAB, CR,
  // space and U+FFFD next to them are none.
  for (char16_t Hit : {u'\0', u'\u000B', u'\u001F', u'\uFFFE', u'\uFFFF'})
    for (char16_t Filler : {u'\t', u'\r', u' ', u'\uFFFD'})
      ForEveryRun(Filler, Hit, [&](TRun& R, size_t At) {
        const char16_t* E = R.P + R.N;
        EXPECT_EQ(FindXmlControl(R.P, E), text_plain::FindXmlControl(R.P, E));
        EXPECT_EQ(FindXmlControl(R.P, E), R.P + At);
      });
}

TEST(TextPrimitives, AllUnitsWithinAgreesWithPlain) {
  // Just outside the range on either side, and far outside (negative when read signed).
  for (char16_t Out : {u'\u001F', u'\u007F', u'\u8000', u'\uFFFF'})
    ForEveryRun(u'~', Out, [&](TRun& R, size_t At) {
      EXPECT_EQ(AllUnitsWithin(R.P, R.N, 0x20, 0x7E), text_plain::AllUnitsWithin(R.P, R.N, 0x20, 0x7E));
      EXPECT_EQ(AllUnitsWithin(R.P, R.N, 0x20, 0x7E), At >= R.N);
    });
}

TEST(TextPrimitives, ContainsSurrogateAgreesWithPlain) {
  // Both ends of the surrogates' range; the units just outside it are none.
  for (char16_t Hit : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'})
    for (char16_t Filler : {u'a', u'\u07FF', u'\uD7FF', u'\uE000', u'\uFFFF'})
      ForEveryRun(Filler, Hit, [&](TRun& R, size_t At) {
        EXPECT_EQ(ContainsSurrogate(R.P, R.N), text_plain::ContainsSurrogate(R.P, R.N));
        EXPECT_EQ(ContainsSurrogate(R.P, R.N), At < R.N);
      });
}

TEST(TextPrimitives, CommonPrefixAndShortCompareAgreeWithPlain) {
  ForEveryRun(u'n', u'm', [&](TRun& R, size_t At) {
    TRun Other(R.N, 3, u'n', u'n', R.N);
    EXPECT_EQ(CommonPrefix(R.P, Other.P, R.N), text_plain::CommonPrefix(R.P, Other.P, R.N));
    EXPECT_EQ(CommonPrefix(R.P, Other.P, R.N), At);
    // The buffers hold eight units to read past the run's end.
    if (R.N <= 8) {
      EXPECT_EQ(SameShortUnits(R.P, Other.P, R.N), text_plain::SameShortUnits(R.P, Other.P, R.N));
      EXPECT_EQ(SameShortUnits(R.P, Other.P, R.N), At >= R.N);
    }
  });
}

// The five specials stop the copy at every place; units whose byte or low byte looks like one
// (above 0xFF, or one bit away) do not.
TEST(TextPrimitives, CopyUntilXmlSpecialStopsAtTheFiveSpecials) {
  for (char16_t Hit : {u'&', u'\'', u'"', u'<', u'>', u'\u0126', u'\u263C', char16_t(0xFF22), char16_t(0x803E), u'$', u'=',
                       u'?', u'.', u'\x06', u'\x1C'})
    ForEveryRun(u'c', Hit, [&](TRun& R, size_t At) {
      std::vector<char16_t> To(R.N + 1, u'?');
      const size_t Copied = CopyUntilXmlSpecial(R.P, R.N, To.data());
      const bool Stops = Hit == u'&' || Hit == u'\'' || Hit == u'"' || Hit == u'<' || Hit == u'>';
      EXPECT_EQ(Copied, Stops ? At : R.N);
      EXPECT_EQ(Copied, (text_plain::CopyUntilAny<u'&', u'\'', u'"', u'<', u'>'>(R.P, R.N, To.data())));
      EXPECT_EQ(std::u16string_view(To.data(), Copied), std::u16string_view(R.P, Copied));
      EXPECT_EQ(To[R.N], u'?');  // nothing written past the room
      // A later special (in the other half of a step, or the next step) leaves the first found.
      if (Stops)
        for (const size_t Later : {At + 1, At + 16, At + 17})
          if (Later < R.N) {
            R.P[Later] = u'&';
            EXPECT_EQ(CopyUntilXmlSpecial(R.P, R.N, To.data()), At) << "and at " << Later;
            R.P[Later] = u'c';
          }
    });
}

TEST(TextPrimitives, CopyUntilAnyAgreesWithPlain) {
  for (char16_t Stop : {u'&', u'>'})
    ForEveryRun(u'c', Stop, [&](TRun& R, size_t At) {
      std::vector<char16_t> To(R.N + 1, u'?'), PlainTo(R.N + 1, u'?');
      const size_t Copied = CopyUntilAny<u'&', u'\'', u'"', u'<', u'>'>(R.P, R.N, To.data());
      EXPECT_EQ(Copied, (text_plain::CopyUntilAny<u'&', u'\'', u'"', u'<', u'>'>(R.P, R.N, PlainTo.data())));
      std::vector<char16_t> OneTo(R.N + 1, u'?');
      EXPECT_EQ(CopyUntilUnit(R.P, R.N, OneTo.data(), Stop), text_plain::CopyUntilUnit(R.P, R.N, PlainTo.data(), Stop));
      EXPECT_EQ(CopyUntilUnit(R.P, R.N, OneTo.data(), Stop), At);
      EXPECT_EQ(OneTo[R.N], u'?');
      EXPECT_EQ(Copied, At);
      EXPECT_EQ(std::u16string_view(To.data(), Copied), std::u16string_view(R.P, Copied));
      EXPECT_EQ(To[R.N], u'?');  // nothing written past the room
    });
}

TEST(TextPrimitives, WidenAndNarrowAgreeWithPlain) {
  for (char16_t Wide : {u'\u0080', u'\u00FF', u'\u0100', u'\uFFFF'})
    ForEveryRun(u'z', Wide, [&](TRun& R, size_t At) {
      // Bytes: the run's units as bytes (a unit above 0x7F as one byte above 0x7F).
      std::string Bytes(R.N + Margin, '\x80');
      for (size_t I = 0; I < R.N; ++I) Bytes[I] = R.P[I] < 0x80 ? char(R.P[I]) : '\xC3';
      std::vector<char16_t> Units(R.N + 1, u'?'), PlainUnits(R.N + 1, u'?');
      const size_t Widened = WidenAsciiPrefix(Bytes.data(), R.N, Units.data());
      EXPECT_EQ(Widened, text_plain::WidenAsciiPrefix(Bytes.data(), R.N, PlainUnits.data()));
      EXPECT_EQ(Widened, At);
      EXPECT_EQ(std::u16string_view(Units.data(), Widened), std::u16string_view(R.P, Widened));
      EXPECT_EQ(Units[R.N], u'?');
      if (R.N >= 16) {
        char16_t Sixteen[16], PlainSixteen[16];
        EXPECT_EQ(WidenSixteenBytes(Bytes.data(), Sixteen), text_plain::WidenSixteenBytes(Bytes.data(), PlainSixteen));
        EXPECT_EQ(WidenSixteenBytes(Bytes.data(), Sixteen), std::min<size_t>(At, 16));
        EXPECT_EQ(std::memcmp(Sixteen, PlainSixteen, sizeof Sixteen), 0);
      }

      std::string Narrow(R.N + 1, '?'), PlainNarrow(R.N + 1, '?');
      const size_t Narrowed = NarrowAsciiPrefix(R.P, R.N, Narrow.data());
      EXPECT_EQ(Narrowed, text_plain::NarrowAsciiPrefix(R.P, R.N, PlainNarrow.data()));
      EXPECT_EQ(Narrowed, At);
      EXPECT_EQ(Narrow.substr(0, Narrowed), Bytes.substr(0, Narrowed));
      EXPECT_EQ(Narrow[R.N], '?');
    });
  for (uint64_t Bytes : {0ull, 0x3736353433323130ull, 0xFF80007F01020304ull}) {
    char16_t Units[8], PlainUnits[8];
    WidenEightBytes(Bytes, Units);
    text_plain::WidenEightBytes(Bytes, PlainUnits);
    EXPECT_EQ(std::memcmp(Units, PlainUnits, sizeof Units), 0);
    EXPECT_EQ(Units[0], char16_t(Bytes & 0xFF));
  }
}

// The writer's steps over a whole text, as it calls them: the plain units' bytes, then a mark for
// each unit that is not plain (IsPlain).
template <class Step, class Plain>
std::string NarrowTextBy(const char16_t* Begin, const char16_t* End, Step&& NarrowStep, Plain&& IsPlain) {
  std::string Out(size_t(End - Begin) + 16, '\0');
  size_t W = 0;
  const char16_t* P = Begin;
  while (P < End) {
    const TNarrowStep S = NarrowStep(Begin, P, End, Out.data() + W);
    P += S.Plain;
    W += S.Plain;
    if (!S.Stopped) continue;
    EXPECT_FALSE(IsPlain(*P));
    Out[W++] = '#';
    ++P;
  }
  Out.resize(W);
  return Out;
}

template <bool Escape, class Step>
std::string NarrowText(const char16_t* Begin, const char16_t* End, Step&& NarrowStep) {
  return NarrowTextBy(Begin, End, NarrowStep, [](char16_t C) { return IsPlainXmlUnit<Escape>(C); });
}

template <bool Escape>
void CheckNarrowPlainXmlUnits() {
  // The specials, controls and the kept TAB and CR, and units whose bytes, narrowed, read as one.
  for (char16_t Not : {u'&', u'<', u'>', u'\'', u'"', u'\0', u'\t', u'\r', u'\u001F', u'\u007F', u'\u00E9',
                       u'\u0126', u'\u8009', u'\uFF3C', char16_t(0xD800)})
    ForEveryRun(u'p', Not, [&](TRun& R, size_t) {
      const std::string Fast = NarrowText<Escape>(R.P, R.P + R.N, [](auto... A) { return NarrowPlainXmlUnits<Escape>(A...); });
      const std::string Plain =
          NarrowText<Escape>(R.P, R.P + R.N, [](auto... A) { return text_plain::NarrowPlainXmlUnits<Escape>(A...); });
      EXPECT_EQ(Fast, Plain);
    });
}

TEST(TextPrimitives, NarrowPlainXmlUnitsAgreesWithPlain) {
  CheckNarrowPlainXmlUnits<true>();
  CheckNarrowPlainXmlUnits<false>();
}

// Every unit that stops the printable steps, the ones whose bytes (narrowed, or one bit apart)
// resemble a special, at every place of every window; the text is written as the plain version
// writes it, and the units that pass are the printable ones. A step may write bytes past those it
// counts, which the next one writes again.
TEST(TextPrimitives, NarrowPrintableXmlUnitsAgreesWithPlain) {
  const auto Printable = [](char16_t C) { return IsPrintableXmlUnit(C); };
  for (char16_t C = 0; C < 0x80; ++C)
    EXPECT_EQ(IsPrintableXmlUnit(C), IsPlainXmlUnit<true>(C) && C != u'\t' && C != u'\n' && C != u'\r') << int(C);
  for (char16_t Not : {u'&', u'"', u'<', u'>', u'\'', u'\0', u'\t', u'\n', u'\r', u'\u001F', u'\u0080', u'\u00E9',
                       u'\u00A6', u'\u0126', u'\u0122', u'\u8009', u'\uFF3C', char16_t(0xD800)})
    ForEveryRun(u'p', Not, [&](TRun& R, size_t) {
      const std::string Fast = NarrowTextBy(R.P, R.P + R.N, [](auto... A) { return NarrowPrintableXmlUnits(A...); }, Printable);
      const std::string Plain =
          NarrowTextBy(R.P, R.P + R.N, [](auto... A) { return text_plain::NarrowPrintableXmlUnits(A...); }, Printable);
      EXPECT_EQ(Fast, Plain);
    });
  // Units one bit from a special pass: '#', '$', '%', '=', '?', '.', ' ' and DEL among others.
  const std::u16string Near = u"!#$%()*+,-./0123456789:;=?@[\\]^_`{|}~ \u007F";
  ForEveryRun(u'p', u'#', [&](TRun& R, size_t) {
    for (size_t I = 0; I < R.N; ++I) R.P[I] = Near[I % Near.size()];
    EXPECT_EQ(NarrowTextBy(R.P, R.P + R.N, [](auto... A) { return NarrowPrintableXmlUnits(A...); }, Printable),
              std::string(R.P, R.P + R.N));
  });
}

// The same for the steps that stop at "#" too: "#" and the units one bit from it ('"', '!', '+',
// 'c', '\u0123', whose byte saturates) at every place.
TEST(TextPrimitives, NarrowPrintableUncodedXmlUnitsAgreesWithPlain) {
  const auto Printable = [](char16_t C) { return IsPrintableUncodedXmlUnit(C); };
  for (char16_t C = 0; C < 0x80; ++C) EXPECT_EQ(IsPrintableUncodedXmlUnit(C), IsPrintableXmlUnit(C) && C != u'#') << int(C);
  for (char16_t Not : {u'#', u'&', u'"', u'\0', u'\t', u'\n', u'\r', u'\u00A3', u'\u0123', u'\u2323', char16_t(0xD800)})
    ForEveryRun(u'p', Not, [&](TRun& R, size_t) {
      const std::string Fast =
          NarrowTextBy(R.P, R.P + R.N, [](auto... A) { return NarrowPrintableUncodedXmlUnits(A...); }, Printable);
      const std::string Plain = NarrowTextBy(
          R.P, R.P + R.N, [](auto... A) { return text_plain::NarrowPrintableUncodedXmlUnits(A...); }, Printable);
      EXPECT_EQ(Fast, Plain);
    });
  const std::u16string Near = u"!$%()*+,-./0123456789:;=?@[\\]^_`{|}~ c\u007F";
  ForEveryRun(u'p', u'#', [&](TRun& R, size_t) {
    for (size_t I = 0; I < R.N; ++I) R.P[I] = Near[I % Near.size()];
    EXPECT_EQ(NarrowTextBy(R.P, R.P + R.N, [](auto... A) { return NarrowPrintableUncodedXmlUnits(A...); }, Printable),
              std::string(R.P, R.P + R.N));
  });
}

// The sixteen-unit blocks stop where the plain version stops, at a unit that is not printable or
// where fewer than sixteen are left, and write the same bytes for the units they take.
template <bool Uncoded>
void CheckNarrowPrintableXmlBlocks() {
  for (char16_t Not : {u'#', u'&', u'"', u'<', u'>', u'\'', u'\0', u'\t', u'\u007F', u'\u00A3', u'\u0123', char16_t(0xD800)})
    ForEveryRun(u'p', Not, [&](TRun& R, size_t) {
      std::string Fast(R.N + 16, '\0'), Plain(R.N + 16, '\0');
      const TNarrowStep F = NarrowPrintableXmlBlocks<Uncoded>(R.P, R.P + R.N, Fast.data());
      const TNarrowStep P = text_plain::NarrowPrintableXmlBlocks<Uncoded>(R.P, R.P + R.N, Plain.data());
      ASSERT_EQ(F.Plain, P.Plain);
      EXPECT_EQ(F.Stopped, P.Stopped);
      EXPECT_EQ(Fast.substr(0, F.Plain), Plain.substr(0, P.Plain));
    });
}

TEST(TextPrimitives, NarrowPrintableXmlBlocksAgreesWithPlain) {
  CheckNarrowPrintableXmlBlocks<false>();
  CheckNarrowPrintableXmlBlocks<true>();
}

// Every unit there is, each at a place of its own in a block, stops the blocks exactly where the
// plain test does: the blocks compare bytes under masks, which must let no neighbour of a special
// through nor stop at one.
TEST(TextPrimitives, NarrowPrintableXmlBlocksStopAtEveryUnitThePlainTestStopsAt) {
  std::u16string Text(16, u'p');
  char Out[32];
  for (uint32_t C = 0; C <= 0xFFFF; ++C) {
    const size_t At = C % 16;
    Text[At] = static_cast<char16_t>(C);
    const TNarrowStep Coded = NarrowPrintableXmlBlocks<false>(Text.data(), Text.data() + 16, Out);
    const TNarrowStep Uncoded = NarrowPrintableXmlBlocks<true>(Text.data(), Text.data() + 16, Out);
    ASSERT_EQ(Coded.Plain, IsPrintableXmlUnit(char16_t(C)) ? 16 : At) << C;
    ASSERT_EQ(Uncoded.Plain, IsPrintableUncodedXmlUnit(char16_t(C)) ? 16 : At) << C;
    Text[At] = u'p';
  }
}

// A block read whole marks the units that are not plain (TAB, LF and CR are) as the plain version
// does, one or two at every place, and its bytes put from every unit on are those units' bytes.
TEST(TextPrimitives, ReadPlainXmlBlockAgreesWithPlain) {
  const char16_t Nots[] = {u'&', u'<', u'>', u'\'', u'"', u'\0', u'\t', u'\n', u'\r', u'\x0C', u'\x1F', u'\u007F',
                           u'\u0080', u'\u00E9', u'\u0109', u'\u010D', u'\u4E2D', char16_t(0xD800), char16_t(0xFFFF)};
  for (const char16_t Not : Nots)
    for (unsigned At = 0; At < 16; ++At)
      for (unsigned Also : {16u, 0u, 7u, 8u, 15u}) {
        char16_t Units[16];
        for (unsigned I = 0; I < 16; ++I) Units[I] = char16_t(u'!' + 7 * I % 90);
        Units[At] = Not;
        if (Also < 16) Units[Also] = u'&';
        TXmlByteBlock Fast, Plain;
        const unsigned F = ReadPlainXmlBlock(Units, Fast);
        ASSERT_EQ(F, text_plain::ReadPlainXmlBlock(Units, Plain)) << int(Not) << " at " << At;
        unsigned Expected = 0;
        for (unsigned I = 0; I < 16; ++I) Expected |= IsPlainXmlUnit<true>(Units[I]) ? 0 : 1u << I;
        EXPECT_EQ(F, Expected);
        for (unsigned From = 0; From < 16; ++From) {
          char Out[16];
          PutXmlBlockBytes(Fast, From, Out);
          for (unsigned I = From; I < 16; ++I) {
            if (F >> I & 1) continue;
            EXPECT_EQ(Out[I - From], char(Units[I])) << int(Not) << " at " << At << " from " << From;
          }
        }
      }
}

}  // namespace

namespace {

// Eight units with Hit at At (none when At is 8) among units that take three bytes, and the bytes
// both versions write for them, with how many units each took.
TEST(TextPrimitives, EncodeThreeByteXmlUnitsAgreesWithPlain) {
  // The edges of the range and of the surrogates, and the units it leaves to the caller.
  const char16_t Takes[] = {u'\u0800', u'\u4E2D', u'\u7FFF', u'\u8000', u'\uD7FF', u'\uE000', u'\uFF21', u'\uFFFD'};
  for (char16_t Take : Takes) EXPECT_TRUE(IsThreeByteXmlUnit(Take)) << int(Take);
  const char16_t Leaves[] = {u'a', u'\u00E9', u'\u07FF', char16_t(0xD800), char16_t(0xDBFF), char16_t(0xDC00),
                             char16_t(0xDFFF), u'\uFFFE', u'\uFFFF'};
  for (char16_t Leave : Leaves) EXPECT_FALSE(IsThreeByteXmlUnit(Leave)) << int(Leave);
  for (char16_t Filler : Takes)
    for (char16_t Hit : Leaves)
      for (size_t At = 0; At <= 8; ++At) {
        char16_t Units[8];
        for (size_t I = 0; I < 8; ++I) Units[I] = I == At ? Hit : I % 2 ? u'\u4E2D' : Filler;
        char Fast[32] = {}, Plain[32] = {};
        const size_t N = EncodeThreeByteXmlUnits(Units, Fast);
        ASSERT_EQ(N, text_plain::EncodeThreeByteXmlUnits(Units, Plain)) << int(Filler) << " " << int(Hit) << " " << At;
        EXPECT_EQ(N, std::min<size_t>(At, 8));
        EXPECT_EQ(std::string(Fast, 3 * N), std::string(Plain, 3 * N));
      }
  // Against the bytes of a UTF-8 literal.
  const char16_t Text[] = u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8\uFFFD";
  char Bytes[32];
  ASSERT_EQ(EncodeThreeByteXmlUnits(Text, Bytes), 8u);
  EXPECT_EQ(std::string(Bytes, 24), std::string("\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8\uFFFD"));
}

}  // namespace
