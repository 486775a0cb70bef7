/*
 * Holds the password cipher to two measures: its hex must equal what another implementation
 * produced, and enciphered text must come back at its own length, both as hex and as raw bytes.
 * The later cases cover empty, damaged and too short input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/exceptions.h"
#include "tm/database/password_cipher.h"

using namespace ql;

TEST(PasswordCipher, MatchesAnIndependentBlowfishCbc) {
  // Made by tests/data/make_cipher_fixture.sh with the openssl tool.
  std::ifstream In(std::string(QL_TEST_DATA) + "/cipher_secret_quillory.hex");
  std::stringstream Expected;
  Expected << In.rdbuf();
  // A fixture that did not open leaves this empty and ends the test here. The comparison below is
  // exact, so a newline at the fixture's end would fail it.
  ASSERT_FALSE(Expected.str().empty());
  EXPECT_EQ(EncipherString("secret", "quillory", 48, true), Expected.str());
  EXPECT_EQ(DecipherString(Expected.str(), "quillory", true), "secret");
}

TEST(PasswordCipher, LengthsAndRoundTrips) {
  struct Row {
    const char* Name;
    std::string Text;
    int MinLength;
    size_t HexDigits;
  };
  // Two hex digits a byte, with lengths rounded up to 8-byte blocks: 49 bytes become 56, so 112
  // digits; a minimum of 13 becomes 16, so 32.
  const Row Rows[] = {
      {"short text fills the minimum", "abc", 48, 96},
      {"exactly 48 bytes", std::string(48, 'x'), 48, 96},
      {"longer than the minimum", std::string(49, 'y'), 49, 112},
      {"minimum rounded up to a block", "p", 13, 32},
      {"minimum below the text never cuts it", "0123456789", 4, 32},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const AnsiString Hex = EncipherString(R.Text, "user", R.MinLength, true);
    EXPECT_EQ(Hex.size(), R.HexDigits);
    EXPECT_EQ(Hex.find_first_not_of("0123456789ABCDEF"), AnsiString::npos);
    EXPECT_EQ(DecipherString(Hex, "user", true), R.Text);
    EXPECT_NE(DecipherString(Hex, "other", true), R.Text) << "the key text is the key";
    const AnsiString Raw = EncipherString(R.Text, "user", R.MinLength, false);
    EXPECT_EQ(BytesToHex(Raw), Hex);
    EXPECT_EQ(DecipherString(Raw, "user", false), R.Text);
  }
  // The 48-byte minimum is not applied to empty text.
  EXPECT_EQ(EncipherString("", "user", 48, true), "");
  EXPECT_EQ(DecipherString("", "user", true), "");
}

TEST(PasswordCipher, MalformedStoredText) {
  const AnsiString Hex = EncipherString("pw", "k", 48, true);
  // A trailing odd digit and a partial last block are ignored, not read past.
  EXPECT_EQ(DecipherString(Hex + "A", "k", true), "pw");
  EXPECT_EQ(DecipherString(Hex + "ABCD", "k", true), "pw");
  EXPECT_EQ(HexToBytes("41x"), "A");
  // Bad digits at the front throw, whereas the lone x after a whole pair above is dropped.
  EXPECT_THROW(DecipherString("zz" + Hex, "k", true), EConvertError);
  EXPECT_EQ(DecipherString("0011", "k", true), "") << "shorter than a block: nothing deciphered";
}
