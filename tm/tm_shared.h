// Small helpers every translation-memory unit shares: case mapping of memory texts, the hotkey
// helpers that keep a segment's hotkey apart from its text, a binary search over arrays and the
// list of named datasets a memory keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TQlDataSet;

// Simple (one code point to one code point) case mapping, so that a text keeps its length in
// UTF-16 code units: scores and positions are counted in those. A surrogate pair maps as one
// character; an unpaired surrogate stays as it is.
WideString TmUpperCase(WideStringView Text);
WideString TmLowerCase(WideStringView Text);
void TmUpperCaseInPlace(char16_t* Text, size_t Length);
void TmLowerCaseInPlace(char16_t* Text, size_t Length);
// Equal after simple case folding, code point by code point.
bool TmSameText(WideStringView A, WideStringView B);

// The text as a UTF-8 column gives it back: an unpaired surrogate, which UTF-8 cannot carry,
// becomes U+FFFD. Storing and finding go by this form, so that a text is found again and its hash
// is the one a client computes from the stored text. Empty when the text has no such unit.
WideString AsStoredIfChanged(WideStringView Text);

// Result is Text without its hotkey markers ("&x" or "(&x)"); Hotkey is the marked character,
// 0 when the text has none. A later marker overrides an earlier one.
void RemoveHotkey(WideStringView Text, WideChar& Hotkey, WideString& Result);
// Result is Text with a marker for Hotkey: "&" before its first occurrence, else "(&x)"
// appended. Hotkey 0 (none) leaves the text as it is.
void InsertHotkey(WideStringView Text, WideChar Hotkey, WideString& Result);

// Compares Key with an element: negative, zero or positive.
using TTmCompare = int (*)(const void* Key, const void* Element);
// The element of Base[0..High] (ElementSize bytes each, sorted ascending by Compare) equal to
// Key, or nullptr. Without Compare the elements and the key are unsigned 32-bit numbers.
const void* TmBinarySearch(const void* Base, int High, const void* Key, TTmCompare Compare, size_t ElementSize);

// Named datasets, sorted by name without regard to ASCII case; the list owns them.
class TTmDataSetList {
 public:
  TTmDataSetList();
  ~TTmDataSetList();
  TTmDataSetList(const TTmDataSetList&) = delete;
  TTmDataSetList& operator=(const TTmDataSetList&) = delete;

  // Stores DataSet under Name and returns it; a name already listed keeps its dataset and the
  // new one is freed.
  TQlDataSet* Add(const AnsiString& Name, std::unique_ptr<TQlDataSet> DataSet);
  TQlDataSet* Find(const AnsiString& Name) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  const AnsiString& Name(int Index) const { return FItems.at(Index).first; }
  void Clear();

 private:
  std::vector<std::pair<AnsiString, std::unique_ptr<TQlDataSet>>> FItems;
};

}  // namespace ql
