#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/latin1_units.h"
#include "core/text_primitives.h"
#include "core/xml_byte_escape.h"

using namespace ql;

namespace latin1_units_test {

constexpr size_t MaxLength = 72;
constexpr size_t Alignments = 4;
constexpr size_t Margin = 16;
constexpr char Untouched = '\x5A';

// Narrowing stops at the first unit above 0xFF (and at the stop unit): for every length to past
// two steps of thirty-two, alignment and place of such a unit (and more of them later), the SSE2 and the plain versions count the same units,
// write their bytes, and write nothing outside the run's room.
TEST(Latin1Units, NarrowingStopsWhereThePlainVersionStops) {
  const struct {
    char16_t Unit;
    bool Stops;  // for NarrowLatin1Prefix
  } Stoppers[] = {{u'\u00FF', false}, {u'\u0100', true}, {u'#', false}, {static_cast<char16_t>(0xD800), true}, {u'\uFFFF', true},
                  {u'\u4E2D', true},  {u'\u01FF', true}};
  for (const auto& S : Stoppers)
    for (size_t Length = 0; Length <= MaxLength; ++Length)
      for (size_t Alignment = 0; Alignment < Alignments; ++Alignment)
        for (size_t At = 0; At <= Length; ++At) {
          SCOPED_TRACE(testing::Message() << "unit " << int(S.Unit) << ", length " << Length << ", alignment "
                                          << Alignment << ", at " << At);
          std::vector<char16_t> Units(Alignment + Length + Margin, S.Unit);
          char16_t* P = Units.data() + Alignment;
          // A second one later (the other half of a step, the next step) leaves the first found.
          for (size_t I = 0; I < Length; ++I)
            P[I] = I == At || I == At + 17 || I == At + 33 ? S.Unit : static_cast<char16_t>(0x20 + (I * 37) % 0xE0);
          const size_t Expected = S.Stops && At < Length ? At : Length;
          const size_t ExpectedUntil = (S.Stops || S.Unit == u'#') && At < Length ? At : Length;
          for (const bool Until : {false, true}) {
            std::string Bytes(Length + 2 * Margin, Untouched), Plain(Bytes);
            char* To = Bytes.data() + Margin;
            const size_t N = Until ? NarrowLatin1Until(P, Length, To, u'#') : NarrowLatin1Prefix(P, Length, To);
            const size_t PlainN = Until ? latin1_plain::NarrowUntil<true>(P, Length, Plain.data() + Margin, u'#')
                                        : latin1_plain::NarrowUntil<false>(P, Length, Plain.data() + Margin, 0);
            EXPECT_EQ(N, Until ? ExpectedUntil : Expected) << Until;
            EXPECT_EQ(N, PlainN) << Until;
            for (size_t I = 0; I < N; ++I) ASSERT_EQ(static_cast<unsigned char>(To[I]), P[I]) << Until << " at " << I;
            EXPECT_EQ(Bytes.substr(0, Margin), std::string(Margin, Untouched));
            EXPECT_EQ(Bytes.substr(Margin + Length), std::string(Margin, Untouched));
          }
          EXPECT_EQ(AllLatin1(P, Length), Expected == Length);
        }
}

// Every byte value widens to the unit of its value and narrows back, at every length and
// alignment; nothing past the run is written.
TEST(Latin1Units, EveryByteWidensAndNarrowsBack) {
  std::string All;
  for (int B = 0; B < 256; ++B) All += static_cast<char>(B);
  for (size_t Length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(31), size_t(33), size_t(256)})
    for (size_t Alignment = 0; Alignment < Alignments; ++Alignment) {
      SCOPED_TRACE(testing::Message() << "length " << Length << ", alignment " << Alignment);
      std::string From(Alignment, '\0');
      for (size_t I = 0; I < Length; ++I) From += All[(I * 7 + Alignment) % 256];
      std::vector<char16_t> Wide(Length + Margin, u'\uFFFF'), Plain(Wide);
      WidenLatin1(From.data() + Alignment, Length, Wide.data());
      latin1_plain::Widen(From.data() + Alignment, Length, Plain.data());
      EXPECT_EQ(Wide, Plain);
      for (size_t I = 0; I < Length; ++I) ASSERT_EQ(Wide[I], static_cast<unsigned char>(From[Alignment + I]));
      for (size_t I = Length; I < Wide.size(); ++I) ASSERT_EQ(Wide[I], u'\uFFFF');
      std::string Back(Length, '\0');
      EXPECT_EQ(NarrowLatin1Prefix(Wide.data(), Length, Back.data()), Length);
      EXPECT_EQ(Back, From.substr(Alignment));
    }
}

// The bytes a value's writer takes as they stand are those its own narrowing takes
// (IsPrintableUncodedXmlUnit), copied: every byte value at every place of texts to past two steps.
TEST(Latin1Units, PrintableBytesAreThoseTheWriterTakesAsTheyStand) {
  for (int B = 0; B < 256; ++B)
    for (size_t Length = 1; Length <= 34; ++Length)
      for (size_t At = 0; At < Length; ++At) {
        std::string Text(Length, 'a');
        Text[At] = static_cast<char>(B);
        const size_t Expected = IsPrintableUncodedXmlUnit(static_cast<char16_t>(B)) ? Length : At;
        std::string Copy(Length + 16, '\0');
        const char* P = Text.data();
        char* To = Copy.data();
        const bool Stopped = xml_bytes::detail::CopyPlainBytes(Text.data(), P, Text.data() + Length, To);
        ASSERT_EQ(static_cast<size_t>(P - Text.data()), Expected) << "byte " << B << " at " << At << " of " << Length;
        ASSERT_EQ(static_cast<size_t>(To - Copy.data()), Expected);
        ASSERT_EQ(Stopped, Expected < Length);
        ASSERT_EQ(Copy.substr(0, Expected), Text.substr(0, Expected));
      }
}

}  // namespace latin1_units_test
