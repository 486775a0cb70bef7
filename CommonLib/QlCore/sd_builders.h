// Text builders and the string stream under the XML document writer and reader.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/ql_string.h"
#include "core/streams.h"

namespace ql {

// A growable buffer of UTF-16 code units.
class TsdStringBuilder {
 public:
  TsdStringBuilder();
  virtual ~TsdStringBuilder() = default;
  TsdStringBuilder(const TsdStringBuilder&) = delete;
  TsdStringBuilder& operator=(const TsdStringBuilder&) = delete;

  virtual void AddChar(WideChar Ch);
  virtual void AddText(WideStringView Text);
  // Whether the builder takes UTF-8 bytes of whole characters through AddUtf8 now, as AddText
  // would write their text (a builder of UTF-8 that waits for no low surrogate half).
  virtual bool AcceptsUtf8() const { return false; }
  virtual void AddUtf8(std::string_view /*Bytes*/) {}
  // Or room for Count such bytes in the builder's own buffer, written in place up to the end
  // given to Utf8Written; nullptr when the builder has no such room (then AddUtf8 or AddText).
  virtual char* Utf8Room(size_t /*Count*/) { return nullptr; }
  virtual void Utf8Written(const char* /*End*/) {}
  void Reset() { FText.clear(); }
  // The characters used so far.
  const WideString& GetText() const { return FText; }
  int Length() const { return static_cast<int>(FText.size()); }
  // Count characters from the 1-based Index, clipped to the characters used.
  WideString CopyText(int Index, int Count) const;
  // The character at the 1-based Index; #0 outside the characters used.
  WideChar CharAt(int Index) const;

 private:
  WideString FText;
};

// Writes every character straight to a stream, UTF-8 encoded or as UTF-16 little-endian code
// units, and keeps nothing. A surrogate pair split over two calls is still written as one
// character; an unpaired surrogate becomes U+FFFD in UTF-8.
class TsdStreamBuilder : public TsdStringBuilder {
 public:
  TsdStreamBuilder(TStream& Stream, bool Utf8);
  ~TsdStreamBuilder() override;

  void AddChar(WideChar Ch) override;
  void AddText(WideStringView Text) override;
  bool AcceptsUtf8() const override { return FUtf8 && !FPendingHigh; }
  void AddUtf8(std::string_view Bytes) override;
  char* Utf8Room(size_t Count) override;
  void Utf8Written(const char* End) override;
  // Hands the buffered bytes to the stream (also done when the builder is destroyed).
  void Flush();

 private:
  void PutCodePoint(uint32_t Code);
  // Hands on the buffer's whole pages and keeps the rest.
  void FlushPages();

  void Put(char Byte) { FBuffer[FUsed++] = Byte; }

  TStream& FStream;
  bool FUtf8;
  WideChar FPendingHigh = 0;  // a high surrogate waiting for its low half
  // Bytes waiting for the stream: once FUsed reaches the flush size its whole pages are handed
  // on (the rest waits), so the buffer, twice that size, always has room for what one call adds
  // before its check.
  std::unique_ptr<char[]> FBuffer;
  size_t FCapacity;  // twice the flush size, or more once Utf8Room asked for more
  size_t FUsed = 0;
};

// A memory stream holding the UTF-16 little-endian bytes of a text, positioned at 0.
class TsdStringStream : public TMemoryStream {
 public:
  explicit TsdStringStream(WideStringView Text);
};

}  // namespace ql
