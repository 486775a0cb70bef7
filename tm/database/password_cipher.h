// The cipher of passwords kept in stored settings: Blowfish in CBC mode keyed with the MD5 digest
// of a key text that the same record stores (the user name), so no key is kept anywhere.
#pragma once

#include <string_view>

#include "core/ql_string.h"

namespace ql {

// Text (bytes) zero-padded to MinLength rounded up to whole 8-byte blocks (never shorter than
// Text itself), enciphered; with AsHex as two upper-case hexadecimal digits per byte. Empty for
// an empty Text.
AnsiString EncipherString(std::string_view Text, std::string_view KeyText, int MinLength, bool AsHex);
// The reverse: the whole 8-byte blocks deciphered, the result cut at its first zero byte. With
// FromHex the text is read as hexadecimal pairs first (EConvertError for a pair that is no
// hexadecimal number).
AnsiString DecipherString(std::string_view Text, std::string_view KeyText, bool FromHex);

AnsiString BytesToHex(std::string_view Bytes);
// Pairs of hexadecimal digits to bytes; a trailing single digit is ignored.
AnsiString HexToBytes(std::string_view Text);

// The primitives of stored password hashes, from the same libcrypto (loaded at the first use).
// PBKDF2 with HMAC-SHA-256: Size bytes derived from Text and Salt.
AnsiString Pbkdf2Sha256(std::string_view Text, std::string_view Salt, int Iterations, size_t Size);
// Fills Data with bytes of the system's random generator; false when it has none to give.
bool FillRandomBytes(char* Data, size_t Size);
// The two are the same bytes, compared in a time that does not depend on where they differ.
bool SameSecretBytes(std::string_view A, std::string_view B);
// Overwrites the bytes of a secret no longer needed, in a way the compiler does not drop.
void WipeBytes(char* Data, size_t Size);

}  // namespace ql
