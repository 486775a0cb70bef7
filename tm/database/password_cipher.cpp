/*
 * Turns text into Blowfish-CBC ciphertext and back under a key derived from a key text, and offers
 * password hashing, random bytes, comparison and wiping for secrets. Enciphering pads the text
 * with zero bytes to whole 8-byte blocks and can give the result as hex; deciphering runs the same
 * steps backwards and ends the text at the first zero byte. The OpenSSL functions are reached
 * through one table, so a call can throw when libcrypto cannot be loaded.
 */
#include "tm/database/password_cipher.h"

// The low-level Blowfish and MD5 calls are deprecated in OpenSSL 3 but remain the plain block
// primitive this stored format needs (no provider set-up, no padding rules of their own).
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "platform/client_library.h"

namespace ql {

namespace {

// A libcrypto function called through Crypto() needs its name in this list.
#define QL_CRYPTO_FUNCTIONS(X)                                                    \
  X(BF_cbc_encrypt) X(BF_set_key) X(MD5) X(OPENSSL_cleanse) X(PKCS5_PBKDF2_HMAC) \
  X(EVP_sha256) X(RAND_bytes) X(CRYPTO_memcmp)

QL_CLIENT_TABLE(TCryptoCalls, QL_CRYPTO_FUNCTIONS)

// libcrypto, loaded at the first password ciphered or deciphered.
const TCryptoCalls& Crypto() {
  return RequireClientLibrary<TCryptoCalls>("libcrypto.so.3",
                                            [](const std::string& Error) { return Exception(Utf8ToWide(Error)); });
}

// Hashes a key text of any length to the 16 bytes given to Blowfish. The digest is wiped here, but
// the key schedule belongs to the caller, who must wipe it after use.
void MakeKey(std::string_view KeyText, BF_KEY& Key) {
  unsigned char Digest[MD5_DIGEST_LENGTH];
  Crypto().MD5(reinterpret_cast<const unsigned char*>(KeyText.data()), KeyText.size(), Digest);
  Crypto().BF_set_key(&Key, MD5_DIGEST_LENGTH, Digest);
  Crypto().OPENSSL_cleanse(Digest, sizeof(Digest));
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

}  // namespace

AnsiString BytesToHex(std::string_view Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  AnsiString Result;
  Result.reserve(Bytes.size() * 2);
  // The unsigned type matters: a negative char shifted right would index before Digits.
  for (unsigned char B : Bytes) {
    Result += Digits[B >> 4];
    Result += Digits[B & 15];
  }
  return Result;
}

// Takes digits in pairs, in either case: "3F" gives 3 * 16 + 15 = 63. An odd last digit is
// ignored, while a pair with a non-hex character throws.
AnsiString HexToBytes(std::string_view Text) {
  AnsiString Result;
  Result.reserve(Text.size() / 2);
  for (size_t I = 0; I + 1 < Text.size(); I += 2) {
    const int High = HexDigit(Text[I]);
    const int Low = HexDigit(Text[I + 1]);
    if (High < 0 || Low < 0)
      throw EConvertError(Format(res::SInvalidIntegerValue, {AnsiString("$") + AnsiString(Text.substr(I, 2))}));
    Result += static_cast<char>(High * 16 + Low);
  }
  return Result;
}

AnsiString EncipherString(std::string_view Text, std::string_view KeyText, int MinLength, bool AsHex) {
  if (Text.empty()) return {};
  size_t Length = MinLength > 0 ? static_cast<size_t>(MinLength) : 0;
  Length = std::max(Length, Text.size());  // a short MinLength must not cut the text
  // Rounds up to whole blocks: 5 characters with MinLength 20 give 24 bytes, or 48 hex digits.
  Length = (Length + 7) / 8 * 8;
  std::vector<unsigned char> Plain(Length, 0), Cipher(Length, 0);
  std::memcpy(Plain.data(), Text.data(), Text.size());
  BF_KEY Key;
  MakeKey(KeyText, Key);
  // BF_cbc_encrypt changes the vector as it runs, so each call needs a fresh one, and both
  // directions must start from the same value.
  unsigned char Vector[8] = {};
  Crypto().BF_cbc_encrypt(Plain.data(), Cipher.data(), static_cast<long>(Length), &Key, Vector, BF_ENCRYPT);
  Crypto().OPENSSL_cleanse(Plain.data(), Plain.size());
  Crypto().OPENSSL_cleanse(&Key, sizeof(Key));
  AnsiString Bytes(reinterpret_cast<const char*>(Cipher.data()), Cipher.size());
  return AsHex ? BytesToHex(Bytes) : Bytes;
}

AnsiString DecipherString(std::string_view Text, std::string_view KeyText, bool FromHex) {
  if (Text.empty()) return {};
  const AnsiString Bytes = FromHex ? HexToBytes(Text) : AnsiString(Text);
  // Only whole blocks are deciphered; leftover bytes stay zero in Plain, so input under 8 bytes
  // gives an empty result.
  const size_t Whole = Bytes.size() / 8 * 8;
  std::vector<unsigned char> Plain(Bytes.size(), 0);
  if (Whole > 0) {
    BF_KEY Key;
    MakeKey(KeyText, Key);
    unsigned char Vector[8] = {};
    Crypto().BF_cbc_encrypt(reinterpret_cast<const unsigned char*>(Bytes.data()), Plain.data(),
                            static_cast<long>(Whole), &Key, Vector, BF_DECRYPT);
    Crypto().OPENSSL_cleanse(&Key, sizeof(Key));
  }
  // Drops the zero padding; text that filled its blocks has none, and End is then the end of
  // Plain.
  const auto End = std::find(Plain.begin(), Plain.end(), 0);
  AnsiString Result(Plain.begin(), End);
  Crypto().OPENSSL_cleanse(Plain.data(), Plain.size());
  return Result;
}

AnsiString Pbkdf2Sha256(std::string_view Text, std::string_view Salt, int Iterations, size_t Size) {
  AnsiString Out(Size, '\0');
  const TCryptoCalls& Calls = Crypto();
  if (Calls.PKCS5_PBKDF2_HMAC(Text.data(), static_cast<int>(Text.size()),
                              reinterpret_cast<const unsigned char*>(Salt.data()), static_cast<int>(Salt.size()),
                              Iterations, Calls.EVP_sha256(), static_cast<int>(Size),
                              reinterpret_cast<unsigned char*>(Out.data())) != 1)
    throw Exception(u"The password hash could not be computed");
  return Out;
}

// On false, Data must not be used as random bytes.
bool FillRandomBytes(char* Data, size_t Size) {
  return Crypto().RAND_bytes(reinterpret_cast<unsigned char*>(Data), static_cast<int>(Size)) == 1;
}

// Sizes are compared first because CRYPTO_memcmp reads the same count from both; its time does not
// depend on where the bytes differ.
bool SameSecretBytes(std::string_view A, std::string_view B) {
  return A.size() == B.size() && Crypto().CRYPTO_memcmp(A.data(), B.data(), A.size()) == 0;
}

// Unlike a plain memset before a buffer is released, this clearing is not optimized away.
void WipeBytes(char* Data, size_t Size) { Crypto().OPENSSL_cleanse(Data, Size); }

}  // namespace ql
