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

int TLanguageIndex::FindAmongKnown(WideStringView Id) const {
  for (const TEntry& Entry : FKnown)
    if (SameUnits(Entry.Id, Id)) return Entry.Index;
  const int Index = FDocument ? FDocument->IndexOfLanguage(Id) : -1;
  if (FKnown.size() < MaxKnown) FKnown.push_back({WideString(Id), Index});
  return Index;
}

}  // namespace ql
