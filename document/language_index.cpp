#include "document/language_index.h"

#include <cstring>

#include "document/document.h"

namespace ql {

namespace {

// A file may hold any number of made-up ids: only so many are remembered, so that a look-up
// stays short.
constexpr size_t MaxKnown = 64;

}  // namespace

void TLanguageIndex::Fill(const TDocument& Document) {
  FDocument = &Document;
  FLanguageCount = Document.GetLanguageCount();
  FKnown.clear();
}

namespace {

// Ids are a few units long: the length first, then the units as bytes.
bool SameId(const WideString& Known, WideStringView Id) {
  return Known.size() == Id.size() && std::memcmp(Known.data(), Id.data(), Id.size() * sizeof(char16_t)) == 0;
}

}  // namespace

int TLanguageIndex::FindAmongKnown(WideStringView Id) const {
  for (const TEntry& Entry : FKnown)
    if (SameId(Entry.Id, Id)) return Entry.Index;
  const int Index = FDocument ? FDocument->IndexOfLanguage(Id) : -1;
  if (FKnown.size() < MaxKnown) FKnown.push_back({WideString(Id), Index});
  return Index;
}

}  // namespace ql
