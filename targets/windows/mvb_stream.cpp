/*
 * Reads big-endian values from a byte buffer through one cursor and, when an output string is
 * given, rebuilds the file alongside. Fixed-size fields pass through Take and are appended byte
 * for byte, so the copy keeps pace with the cursor. Strings differ: ReadStr only moves the cursor,
 * and the caller must follow it with WriteStr or the output lacks that string. A separate function
 * derives a form's name from its stream's file name.
 */
#include "targets/windows/mvb_stream.h"

#include <cstdio>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "targets/windows/vb_strings.h"

namespace ql {

TMobileVbReader::TMobileVbReader(std::string_view Data, AnsiString* Out, bool AnsiOut)
    : FData(Data), FOut(Out), FAnsiOut(AnsiOut) {}

const char* TMobileVbReader::Take(size_t Count) {
  // The check comes before the cursor moves, so FPos never passes the end and Remaining() cannot
  // wrap below zero.
  if (Count > Remaining()) throw Exception(res::SInvalidRppFile);
  const char* P = FData.data() + FPos;
  FPos += Count;
  return P;
}

void TMobileVbReader::Skip(size_t Count) {
  const char* P = Take(Count);
  if (FOut) FOut->append(P, Count);
}

int32_t TMobileVbReader::I32() {
  const auto* P = reinterpret_cast<const uint8_t*>(Take(4));
  if (FOut) FOut->append(reinterpret_cast<const char*>(P), 4);
  return static_cast<int32_t>(uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3]);
}

int16_t TMobileVbReader::I16() {
  const auto* P = reinterpret_cast<const uint8_t*>(Take(2));
  if (FOut) FOut->append(reinterpret_cast<const char*>(P), 2);
  return static_cast<int16_t>(uint16_t(P[0] << 8 | P[1]));
}

uint8_t TMobileVbReader::U8() {
  const char* P = Take(1);
  if (FOut) FOut->push_back(*P);
  return static_cast<uint8_t>(*P);
}

bool TMobileVbReader::Bool() {
  const uint8_t B = U8();
  if (B != 0 && B != 0xFF) throw Exception(res::SInvalidRppFile);
  return B == 0xFF;
}

// The mask touches only the returned value; I32 has already copied the original four bytes, top
// bit included.
int32_t TMobileVbReader::Color() { return I32() & 0x7FFFFFFF; }

AnsiString TMobileVbReader::Guid() {
  const uint32_t A = static_cast<uint32_t>(I32());
  const uint16_t B = static_cast<uint16_t>(I16()), C = static_cast<uint16_t>(I16()), D = static_cast<uint16_t>(I16());
  const auto* E = reinterpret_cast<const uint8_t*>(Take(6));
  if (FOut) FOut->append(reinterpret_cast<const char*>(E), 6);
  char Text[40];
  std::snprintf(Text, sizeof Text, "%.8X-%.4X-%.4X-%.4X-%.2X%.2X%.2X%.2X%.2X%.2X", A, B, C, D, E[0], E[1], E[2], E[3],
                E[4], E[5]);
  return Text;
}

WideString TMobileVbReader::ReadStr() {
  const auto* P = reinterpret_cast<const uint8_t*>(Take(4));
  const uint32_t Length = uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
  if (Length & 0x80000000u) {
    const size_t Units = Length & 0x7FFFFFFFu;
    // Dividing what is left avoids multiplying an untrusted count. With 7 bytes left, (7 - 2) / 2
    // allows 2 units, which with the two-byte terminator take 6.
    if (Units > (Remaining() - std::min<size_t>(Remaining(), 2)) / 2) throw Exception(res::SInvalidRppFile);
    const auto* U = reinterpret_cast<const uint8_t*>(Take(Units * 2 + 2));
    WideString Text(Units, u'\0');
    for (size_t I = 0; I < Units; ++I) Text[I] = static_cast<WideChar>(U[2 * I] << 8 | U[2 * I + 1]);
    return Text;
  }
  // Equality fails too, because the terminating zero needs one byte more: with 5 bytes left, the
  // longest text is 4.
  if (Length >= Remaining() + 0ull) throw Exception(res::SInvalidRppFile);
  const char* Bytes = Take(Length + 1);
  return AnsiToWide(std::string_view(Bytes, Length), 0);
}

void TMobileVbReader::WriteStr(const WideString& Text) {
  if (!FOut) return;
  auto Put32 = [this](uint32_t V) {
    const char B[4] = {char(V >> 24), char(V >> 16), char(V >> 8), char(V)};
    FOut->append(B, 4);
  };
  if (FAnsiOut) {
    const AnsiString Bytes = WideToAnsi(Text, 1252);
    Put32(static_cast<uint32_t>(Bytes.size()));
    FOut->append(Bytes);
    FOut->push_back('\0');
    return;
  }
  // The set top bit is what makes ReadStr take the text as UTF-16; the count is in units and
  // leaves out the terminator.
  Put32(static_cast<uint32_t>(Text.size()) | 0x80000000u);
  for (const WideChar C : Text) {
    FOut->push_back(char(C >> 8));
    FOut->push_back(char(C));
  }
  FOut->append(2, '\0');
}

void TMobileVbReader::CopyRest() { Skip(Remaining()); }

WideString MobileVbFormName(std::string_view FileName) {
  const size_t Slash = FileName.find_last_of("\\/");
  const std::string_view Bare = Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1);
  const size_t First = Bare.find('.');
  if (First == std::string_view::npos) return Utf8ToWide(Bare);
  const size_t Second = Bare.find('.', First + 1);
  const std::string_view Part =
      Bare.substr(First + 1, Second == std::string_view::npos ? std::string_view::npos : Second - First - 1);
  // At most nine digits are taken as a number, so stol and the added 1 fit a 32-bit long:
  // "App.0.rpp" gives "Form1", "App.Main.rpp" gives "Main".
  bool Number = !Part.empty() && Part.size() < 10;
  for (const char C : Part) Number = Number && C >= '0' && C <= '9';
  if (Number) return u"Form" + Utf8ToWide(std::to_string(std::stol(std::string(Part)) + 1));
  return Utf8ToWide(Part);
}

}  // namespace ql
