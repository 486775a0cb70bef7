// The index of a document's language ids for reading many rows at once. A project's load holds
// one for all its rows (TProjectRead::LanguageIndex), so that each row's translations find their
// languages without the document checking every language again.
#pragma once

#include <vector>

#include "core/ql_string.h"

namespace ql {

class TDocument;

class TLanguageIndex {
 public:
  TLanguageIndex() = default;
  explicit TLanguageIndex(const TDocument& Document) { Fill(Document); }
  void Fill(const TDocument& Document);
  const TDocument* GetDocument() const { return FDocument; }
  // The document's number of languages when the index was filled.
  int GetLanguageCount() const { return FLanguageCount; }
  // As the document's IndexOfLanguage(Id), which is asked once per distinct id; Hint is the
  // place where the id is expected among those asked before (the rows of an item usually
  // store their languages in the same order).
  int Find(WideStringView Id, int Hint) const {
    if (Hint >= 0 && static_cast<size_t>(Hint) < FKnown.size()) {
      const TEntry& Expected = FKnown[static_cast<size_t>(Hint)];
      if (SameUnits(Expected.Id, Id)) return Expected.Index;
    }
    return FindAmongKnown(Id);
  }

 private:
  // Find without a hint: the ids asked before, else the document (then remembered).
  int FindAmongKnown(WideStringView Id) const;
  struct TEntry {
    WideString Id;
    int Index;
  };
  const TDocument* FDocument = nullptr;
  int FLanguageCount = 0;
  mutable std::vector<TEntry> FKnown;  // in the order first asked
};

}  // namespace ql
