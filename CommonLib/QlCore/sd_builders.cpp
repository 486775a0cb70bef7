#include "CommonLib/QlCore/sd_builders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ql {

namespace {
// Files are written in whole pages at page-aligned places: a write that ends inside a page makes
// the kernel handle that page twice, which cost about as much as the copy itself. Much larger
// writes made the kernel's own copy erratic (up to 10x) on large page-cache folios.
constexpr size_t kFlushSize = size_t(256) << 10;
constexpr size_t kCapacity = kFlushSize * 2;
constexpr size_t kPageBytes = 4096;

std::string Utf16LeBytes(WideStringView Text) {
  std::string Bytes;
  Bytes.reserve(Text.size() * 2);
  for (WideChar Ch : Text) {
    Bytes.push_back(static_cast<char>(Ch & 0xFF));
    Bytes.push_back(static_cast<char>(Ch >> 8));
  }
  return Bytes;
}
}  // namespace

TsdStringBuilder::TsdStringBuilder() { FText.reserve(64); }

void TsdStringBuilder::AddChar(WideChar Ch) { FText.push_back(Ch); }

void TsdStringBuilder::AddText(WideStringView Text) { FText.append(Text); }

WideString TsdStringBuilder::CopyText(int Index, int Count) const {
  if (Index < 1) {
    Count += Index - 1;
    Index = 1;
  }
  if (Count <= 0 || Index > Length()) return {};
  return FText.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(std::min(Count, Length() - Index + 1)));
}

WideChar TsdStringBuilder::CharAt(int Index) const {
  if (Index < 1 || Index > Length()) return 0;
  return FText[static_cast<size_t>(Index - 1)];
}

TsdStreamBuilder::TsdStreamBuilder(TStream& Stream, bool Utf8)
    : FStream(Stream), FUtf8(Utf8), FBuffer(new char[kCapacity]), FCapacity(kCapacity) {}

TsdStreamBuilder::~TsdStreamBuilder() {
  try {
    if (FPendingHigh) PutCodePoint(0xFFFD);
    FPendingHigh = 0;
    Flush();
  } catch (...) {
  }
}

void TsdStreamBuilder::PutCodePoint(uint32_t Code) {
  if (Code < 0x80) {
    Put(static_cast<char>(Code));
  } else if (Code < 0x800) {
    Put(static_cast<char>(0xC0 | (Code >> 6)));
    Put(static_cast<char>(0x80 | (Code & 0x3F)));
  } else if (Code < 0x10000) {
    Put(static_cast<char>(0xE0 | (Code >> 12)));
    Put(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Put(static_cast<char>(0x80 | (Code & 0x3F)));
  } else {
    Put(static_cast<char>(0xF0 | (Code >> 18)));
    Put(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
    Put(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Put(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

void TsdStreamBuilder::AddChar(WideChar Ch) {
  if (!FUtf8) {
    Put(static_cast<char>(Ch & 0xFF));
    Put(static_cast<char>(Ch >> 8));
  } else if (FPendingHigh) {
    if (IsLowSurrogate(Ch)) {
      PutCodePoint(0x10000 + ((uint32_t(FPendingHigh) - 0xD800) << 10) + (uint32_t(Ch) - 0xDC00));
      FPendingHigh = 0;
    } else {
      PutCodePoint(0xFFFD);
      FPendingHigh = 0;
      AddChar(Ch);
      return;
    }
  } else if (IsHighSurrogate(Ch)) {
    FPendingHigh = Ch;
  } else if (IsLowSurrogate(Ch)) {
    PutCodePoint(0xFFFD);
  } else {
    PutCodePoint(Ch);
  }
  if (FUsed >= kFlushSize) FlushPages();
}

void TsdStreamBuilder::AddText(WideStringView Text) {
  const size_t N = Text.size();
  size_t I = 0;
  while (I < N) {
    const WideChar First = Text[I];
    if (!FUtf8 || FPendingHigh || (First >= 0xD800 && First <= 0xDFFF)) {
      AddChar(Text[I++]);
      continue;
    }
    // A run without surrogates, encoded straight into the buffer: at most three bytes a unit,
    // and FUsed is below the flush size here, so the room holds a third of the buffer at least.
    const size_t Limit = std::min(N, I + (FCapacity - FUsed) / 3);
    char* Out = FBuffer.get() + FUsed;
    for (; I < Limit; ++I) {
      // Four ASCII units at a time: most text of a project file is ASCII.
      while (I + 4 <= Limit) {
        uint64_t Four;
        std::memcpy(&Four, Text.data() + I, sizeof Four);
        if (Four & 0xFF80FF80FF80FF80ull) break;
        Out[0] = static_cast<char>(Text[I]);
        Out[1] = static_cast<char>(Text[I + 1]);
        Out[2] = static_cast<char>(Text[I + 2]);
        Out[3] = static_cast<char>(Text[I + 3]);
        Out += 4;
        I += 4;
      }
      if (I >= Limit) break;
      const uint32_t Code = Text[I];
      if (Code < 0x80) {
        *Out++ = static_cast<char>(Code);
      } else if (Code < 0x800) {
        *Out++ = static_cast<char>(0xC0 | (Code >> 6));
        *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
      } else if (Code >= 0xD800 && Code <= 0xDFFF) {
        break;
      } else {
        *Out++ = static_cast<char>(0xE0 | (Code >> 12));
        *Out++ = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
      }
    }
    FUsed = static_cast<size_t>(Out - FBuffer.get());
    if (FUsed >= kFlushSize) FlushPages();
  }
}

void TsdStreamBuilder::AddUtf8(std::string_view Bytes) {
  // Large pieces go through the buffer too, so that every write but the last stays whole pages.
  while (!Bytes.empty()) {
    const size_t Room = std::min(Bytes.size(), FCapacity - FUsed);
    std::memcpy(FBuffer.get() + FUsed, Bytes.data(), Room);
    FUsed += Room;
    Bytes.remove_prefix(Room);
    if (FUsed >= kFlushSize) FlushPages();
  }
}

char* TsdStreamBuilder::Utf8Room(size_t Count) {
  if (!AcceptsUtf8()) return nullptr;
  if (FCapacity - FUsed < Count) {
    FlushPages();
    if (FCapacity - FUsed < Count) {
      // Room for a value larger than the buffer (a long text escaped in place): the buffer grows
      // to it, left unfilled, so the bytes are written once and never copied out of another.
      const size_t Capacity = std::max(FCapacity * 2, FUsed + Count);
      std::unique_ptr<char[]> Larger(new char[Capacity]);
      std::memcpy(Larger.get(), FBuffer.get(), FUsed);
      FBuffer = std::move(Larger);
      FCapacity = Capacity;
    }
  }
  return FBuffer.get() + FUsed;
}

void TsdStreamBuilder::Utf8Written(const char* End) {
  FUsed = static_cast<size_t>(End - FBuffer.get());
  if (FUsed >= kFlushSize) FlushPages();
}

void TsdStreamBuilder::Flush() {
  if (FUsed) FStream.WriteBytes(std::string_view(FBuffer.get(), FUsed));
  FUsed = 0;
}

void TsdStreamBuilder::FlushPages() {
  const size_t Whole = FUsed & ~(kPageBytes - 1);
  if (Whole == 0) return;
  FStream.WriteBytes(std::string_view(FBuffer.get(), Whole));
  std::memmove(FBuffer.get(), FBuffer.get() + Whole, FUsed - Whole);
  FUsed -= Whole;
}

TsdStringStream::TsdStringStream(WideStringView Text) : TMemoryStream(Utf16LeBytes(Text)) {}

}  // namespace ql
