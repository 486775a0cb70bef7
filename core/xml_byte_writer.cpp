/*
 * Backs the byte writer with a buffer borrowed from the XML file, whose whole size serves as
 * capacity while FUsed marks the committed part. Bytes are put through raw pointers without bounds
 * checks, so callers reserve the worst case first, commit the end, and finally call Flush, as
 * nothing here does so for them.
 */
#include "core/xml_byte_writer.h"

#include <algorithm>

#include "core/text_file.h"
#include "core/xml_byte_escape.h"
#include "core/xml_file.h"

namespace ql {

using xml_bytes::EncodeEscaped;

TQlXmlByteWriter::TQlXmlByteWriter(TQlXmlFile& File) : FFile(File), FBuffer(File.FByteBuffer) {
  if (FBuffer.size() < 4096) FBuffer.resize(4096);
  FData = FBuffer.data();
  FCapacity = FBuffer.size();
  const TQlLineBreaks Breaks = File.TextFile().LineBreaks;
  // No flag set means both characters, CR before LF.
  if (Breaks == 0 || (Breaks & lbCr)) FBreak[FBreakSize++] = '\r';
  if (Breaks == 0 || (Breaks & lbLf)) FBreak[FBreakSize++] = '\n';
}

// Resizing may move the buffer, so pointers from an earlier Reserve go stale. With 4096 bytes,
// 4000 used and 5000 wanted, the new size is 9256, not 8192.
void TQlXmlByteWriter::Grow(size_t Bytes) {
  FBuffer.resize(std::max(FBuffer.size() * 2, FUsed + Bytes + 256));
  FData = FBuffer.data();
  FCapacity = FBuffer.size();
}

void TQlXmlByteWriter::Flush() {
  if (FUsed == 0) return;
  const size_t N = FUsed;
  // Reset before the write, so an exception there does not leave the same bytes to be sent again.
  FUsed = 0;
  FFile.WriteEncodedLines(std::string_view(FData, N));
}

char* TQlXmlByteWriter::PutText(char* Out, WideStringView Value, bool* Suspect) {
  return EncodeEscaped<false, false>(Value.data(), Value.data() + Value.size(), Out, Suspect);
}

char* TQlXmlByteWriter::PutTextWithoutCodes(char* Out, WideStringView Value, bool* Suspect) {
  return EncodeEscaped<false, true>(Value.data(), Value.data() + Value.size(), Out, Suspect);
}

char* TQlXmlByteWriter::PutAttributeValue(char* Out, WideStringView Value, bool* Suspect) {
#if defined(__SSE2__)
  // Most names and comments: sixteen to thirty-two units, all printable, in two windows.
  if (const size_t N = Value.size(); N >= 16 && N <= 32) {
    using namespace text_sse2;
    const char16_t* const P = Value.data();
    __m128i First, Last;
    // For 20 units the windows cover 0 to 15 and 4 to 19; the overlap is stored twice with equal
    // bytes.
    if (!(NotPrintable(Load8(P), Load8(P + 8), First) | NotPrintable(Load8(P + N - 16), Load8(P + N - 8), Last))) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), First);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + N - 16), Last);
      return Out + N;
    }
  }
#endif
  return EncodeEscaped<true, false>(Value.data(), Value.data() + Value.size(), Out, Suspect);
}

std::string TQlXmlByteWriter::AttributeValueBytes(WideStringView Value) {
  std::string Bytes(TextRoom(Value.size()), '\0');
  Bytes.resize(static_cast<size_t>(PutAttributeValue(Bytes.data(), Value) - Bytes.data()));
  return Bytes;
}

char* TQlXmlByteWriter::PutLongNumber(char* Out, int64_t Value) {
  char Digits[24];
  char* const End = Digits + sizeof Digits;
  char* D = End;
  // Negated as unsigned, so the lowest int64_t does not overflow.
  uint64_t U = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  do {
    *--D = static_cast<char>('0' + U % 10);
    U /= 10;
  } while (U);
  if (Value < 0) *--D = '-';
  return PutBytes(Out, std::string_view(D, static_cast<size_t>(End - D)));
}

}  // namespace ql
