#include "document/language_index.h"

#include <algorithm>

#include "document/document.h"
#include "document/languages.h"

namespace ql {

namespace {

thread_local TLanguageIndexScope* CurrentScope = nullptr;

bool SameAscii(WideStringView Id, const AnsiString& Stored) {
  return Stored.size() == Id.size() && std::equal(Id.begin(), Id.end(), Stored.begin(), [](char16_t W, char A) {
           return W == static_cast<unsigned char>(A);
         });
}

}  // namespace

void TLanguageIndex::Fill(const TDocument& Document) {
  FDocument = &Document;
  FIds.clear();
  FIds.reserve(static_cast<size_t>(std::max(Document.GetLanguageCount(), 0)));
  for (int I = 0; I < Document.GetLanguageCount(); ++I) FIds.push_back(Document.GetLanguage(I)->GetId());
  std::vector<AnsiString> Sorted = FIds;
  std::sort(Sorted.begin(), Sorted.end());
  FDistinct = std::adjacent_find(Sorted.begin(), Sorted.end()) == Sorted.end();
}

int TLanguageIndex::Find(WideStringView Id, int Hint) const {
  for (char16_t C : Id)
    if (C >= 0x80) return FDocument ? FDocument->IndexOfLanguage(Id) : -1;
  // With every id distinct, the one expected is also the first that matches.
  if (FDistinct && Hint >= 0 && static_cast<size_t>(Hint) < FIds.size() && SameAscii(Id, FIds[static_cast<size_t>(Hint)]))
    return Hint;
  for (size_t I = 0; I < FIds.size(); ++I)
    if (SameAscii(Id, FIds[I])) return static_cast<int>(I);
  return -1;
}

TLanguageIndexScope::TLanguageIndexScope(const TDocument* Document) : FDocument(Document), FOuter(CurrentScope) {
  CurrentScope = this;
}

TLanguageIndexScope::~TLanguageIndexScope() { CurrentScope = FOuter; }

const TLanguageIndex* TLanguageIndexScope::Current(const TDocument* Document) {
  TLanguageIndexScope* Scope = CurrentScope;
  if (!Scope || !Document || Scope->FDocument != Document) return nullptr;
  if (!Scope->FIndex.GetDocument()) Scope->FIndex.Fill(*Document);
  return &Scope->FIndex;
}

}  // namespace ql
