// Text-file decoding in every format and many code pages, line and stop-character reading, the UTF-8 round trip and
// the strict UTF-8 read;
// also the length-prefixed stream strings and the module-resource look-up on the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/streams.h"
#include "core/text_file.h"

using namespace ql;

namespace {

void ReadAllLines(const std::string& Bytes, uint8_t Mode) {
  TMemoryStream S(Bytes);
  TQlTextFile F;
  switch (Mode & 3) {
    case 0: {
      // Single-byte, double-byte and the odd ones (EBCDIC, UTF-7, a page nothing knows).
      static const uint32_t Pages[] = {1252, 932, 936, 949, 950, 1250, 1251, 1253,
                                       1255, 1256, 874, 437, 20866, 37, 65000, 12345};
      F.SetCodePage(Pages[((Mode >> 2) & 1) | ((Mode >> 4) & 0xE)]);
      break;
    }
    case 1: F.SetFormat(tffUtf8); break;
    case 2: F.SetFormat(tffUtf16Le); break;
    default: F.SetFormat(tffUtf16Be); break;
  }
  F.KeepLineBreaks = (Mode & 8) != 0;
  F.AttachReadStream(S);
  const WideChar Stop = (Mode & 16) ? u'<' : 0;
  size_t Total = 0;
  int Guard = 0;
  while (!F.Eof()) {
    const WideString Line = F.ReadLine(Stop);
    Total += Line.size();
    if (Mode & 32) F.SetEncoding((Mode & 64) ? "UTF-16" : "utf-8");  // switching formats mid-stream
    if (++Guard > int(Bytes.size()) + 2) abort();  // every line but the last consumes a byte
  }
  if (F.GetProgress() != 100 && !Bytes.empty()) abort();
  (void)Total;
}

void Utf8RoundTrip(const std::string& Bytes) {
  WideString Text;
  if (!TQlTextFile::TryUtf8Decode(Bytes, Text)) return;
  TMemoryStream Out;
  TQlTextFile W;
  W.SetFormat(tffUtf8);
  W.ByteOrderMark = bomNever;
  W.AttachWriteStream(Out);
  W.WriteText(Text);
  W.Close();
  WideString Back;
  if (!TQlTextFile::TryUtf8Decode(Out.DataString(), Back) || Back != Text) abort();
}

// UTF-8 read as the XML reader reads it (blocks of chunks, single chunks where blocks give none):
// strictly, the text up to the first bytes that are not UTF-8 and then EEncodingError; that text
// begins what the lenient read gives, and UTF-8 throughout reads the same both ways.
WideString ChunkedRead(const std::string& Bytes, bool Strict, bool& Raised) {
  TMemoryStream S(Bytes);
  TQlTextFile F;
  F.SetFormat(tffUtf8);
  F.StrictEncoding = Strict;
  F.AttachReadStream(S);
  WideString All, Block;
  Raised = false;
  try {
    for (size_t Guard = 0; !F.Eof(); ++Guard) {
      if (Guard > Bytes.size() + 2) abort();
      const size_t N = F.ReadChunks('<', 4096, "<?xml", Block);
      if (N > 0)
        All.append(Block, 0, N);
      else
        All += F.ReadLine(u'<');
    }
  } catch (const EEncodingError&) {
    Raised = true;
  }
  return All;
}

void StrictUtf8(const std::string& Bytes) {
  bool StrictRaised = false, LenientRaised = false;
  const WideString Strict = ChunkedRead(Bytes, true, StrictRaised);
  const WideString Lenient = ChunkedRead(Bytes, false, LenientRaised);
  if (LenientRaised) abort();
  if (Lenient.compare(0, Strict.size(), Strict) != 0) abort();
  if (!StrictRaised && Strict != Lenient) abort();
  WideString Whole;
  if (StrictRaised && TQlTextFile::TryUtf8Decode(Bytes, Whole)) abort();
}

void StreamStrings(const std::string& Bytes) {
  TMemoryStream S(Bytes);
  try {
    while (S.Remaining() > 0) {
      ReadStreamWideString(S);
      ReadStreamAnsiString(S);
    }
  } catch (const EReadError&) {
  }
}

void ModuleResources(const std::string& Bytes) {
  const int Fd = ::memfd_create("module", MFD_CLOEXEC);
  if (Fd < 0) return;
  if (::write(Fd, Bytes.data(), Bytes.size()) == ssize_t(Bytes.size())) {
    const std::string Path = "/proc/self/fd/" + std::to_string(Fd);
    HasResource(Path, 6, 1, 0x0407);
    HasResource(Path, u"CSS", u"MYDATA", 0x0409);
  }
  ::close(Fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  ReadAllLines(Bytes, Mode);
  Utf8RoundTrip(Bytes);
  StrictUtf8(Bytes);
  if (Mode & 128) {
    StreamStrings(Bytes);
    ModuleResources(Bytes);
  }
  return 0;
}
